// Frame windows, control bars and the status bar.
#include <algorithm>
#include "app/app_internal.h"
#include "plat/app/dock.h"
#include "plat/gdi.h"

namespace plat {

namespace app {

// Runs frame windows: their creation, active view, layout, docking of bars, menu prompts and
// closing, together with the base control bar and the status bar. A frame creates its view, then
// RecalcLayout offers the client rectangle to each bar with WM_SIZEPARENT; each visible bar takes
// a slice and the view's pane gets what is left. Commands go to the active view first, then the
// frame, then the application. Menu items and status panes get their state by sending an update
// object along that route. Bars register with their frame and leave it when their windows are
// destroyed.
void UpdateMenuPopup(FrameWnd* frame, HMENU popup, BOOL autoEnable) {
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(popup, i);
        if (id == 0 || id == UINT(-1)) continue;  // separators and submenus
        CmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(count);
        ui.m_pMenu = popup;
        // Ids from 0xF000 up are still updated, but with the automatic enabling switched off.
        ui.DoUpdate(frame, autoEnable && id < 0xF000);
        // An update may have added items after this one (the recent-file list).
        const int now = GetMenuItemCount(popup);
        // Skips the items an update inserted. With 3 items, if the one at index 1 turns into four,
        // the count goes from 3 to 6 and i from 1 to 4, so the loop goes on at 5, the old last
        // item.
        i += now - count;
        count = now;
    }
}

}  // namespace app

FrameWnd::FrameWnd() = default;
FrameWnd::~FrameWnd() = default;

const MessageMap* FrameWnd::GetMessageMap() const {
    static const MessageMap map{Wnd::GetMessageMap(), {}};
    return &map;
}

BOOL FrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = kFrameClass;
    return TRUE;
}

// Takes title, menu and accelerators from one resource id and then creates the window. A style of
// 0 means an overlapped window whose caption also shows the document title.
BOOL FrameWnd::LoadFrame(UINT resourceId, DWORD style, Wnd* parent, CreateContext* context) {
    if (style == 0) style = DWORD(WS_OVERLAPPEDWINDOW) | FWS_ADDTOTITLE;
    m_nIDHelp = resourceId;
    const ResourceCaller caller(ClassAddress(this));
    m_strTitle = app::Field(LoadStringText(resourceId), 0);
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(resourceId));
    m_hMenuDefault = menu;
    // An accelerator table set before the call is kept.
    if (!m_hAccelTable) m_hAccelTable = LoadAccelerators(nullptr, MAKEINTRESOURCE(resourceId));
    const RECT rc{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    if (!Create(nullptr, m_strTitle.c_str(), style, rc, parent, menu, 0, context)) return FALSE;
    return TRUE;
}

BOOL FrameWnd::Create(const char* cls, const char* title, DWORD style, const RECT& rc, Wnd* parent, HMENU menu,
                      DWORD exStyle, CreateContext* context) {
    // LoadFrame has set the title already; for a direct call the caption given here becomes the
    // base to which OnUpdateFrameTitle adds the document's title.
    if (m_strTitle.empty() && title) m_strTitle = title;
    m_pendingContext = context;
    const BOOL ok =
        CreateEx(exStyle, cls, title, style, rc, parent ? parent->m_hWnd : nullptr, UINT_PTR(menu), context);
    // Cleared on success only: PostNcDestroy deletes the frame, so after a failed creation the
    // object may no longer be there to write to.
    if (ok) m_pendingContext = nullptr;
    return ok;
}

int FrameWnd::OnCreate(CREATESTRUCT* cs) {
    if (Wnd::OnCreate(cs) == -1) return -1;
    auto* ctx = static_cast<CreateContext*>(cs->lpCreateParams);
    // The client view must exist before the layout below, which sizes it. Returning -1 makes the
    // system give up creating the window.
    if (!OnCreateClient(cs, ctx)) return -1;
    RecalcLayout();
    return 0;
}

BOOL FrameWnd::OnCreateClient(CREATESTRUCT*, CreateContext* context) {
    if (context && context->newView) return CreateView(context) != nullptr;
    return TRUE;
}

// Needs a context whose newView is set. The view starts with an empty rectangle and gets its size
// from RecalcLayout, which looks for a child with the id IDW_PANE_FIRST. The context travels on to
// View::OnCreate, which attaches the view to the document.
View* FrameWnd::CreateView(CreateContext* context, UINT id) {
    View* v = context->newView();
    if (!v) return nullptr;
    if (!v->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, m_hWnd, id, context)) return nullptr;
    return v;
}

void FrameWnd::SetActiveView(View* v, BOOL notify) {
    View* old = m_pViewActive;
    if (v == old) return;
    // Stored before the notifications, so a handler that asks for the active view gets the new
    // one.
    m_pViewActive = v;
    if (notify) {
        // The old view is told only while its window handle still maps to it; one whose window is
        // gone gets no call.
        if (old && Wnd::FromHandle(old->m_hWnd) == old) old->OnActivateView(FALSE, v, old);
        if (v) v->OnActivateView(TRUE, v, old);
    }
}

Document* FrameWnd::GetActiveDocument() {
    View* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void FrameWnd::ActivateFrame(int cmdShow) {
    // -1 means show as suits the state: a minimized frame is restored, another just shown.
    if (cmdShow == -1) cmdShow = IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW;
    ShowWindow(cmdShow);
    BringWindowToTop(m_hWnd);
    // Child frames are left out, as only a top-level window can be the active window.
    if (!(GetStyle() & WS_CHILD)) SetActiveWindow(m_hWnd);
}

void FrameWnd::InitialUpdateFrame(Document* doc, BOOL makeVisible) {
    // A frame without an active view takes its main pane, silently; the activation notice follows
    // below, after the views have had their initial update.
    if (!GetActiveView())
        if (auto* v = dynamic_cast<View*>(Wnd::FromHandle(GetDlgItem(int(IDW_PANE_FIRST))))) SetActiveView(v, FALSE);
    // Sent, not posted, so the views have done their first update before the frame is shown.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    if (makeVisible) {
        if (View* v = GetActiveView()) v->OnActivateView(TRUE, v, v);
        ActivateFrame();
    }
    (void)doc;
    OnUpdateFrameTitle(TRUE);
}

void FrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    Document* doc = GetActiveDocument();
    std::string t = m_strTitle;
    // A frame titled "App" with the document "Notes" shows "App - Notes". An empty frame title
    // gives "Notes" alone, and an untitled document leaves the frame title as it is.
    if (addToTitle && doc && !doc->GetTitle().empty()) t = t.empty() ? doc->GetTitle() : t + " - " + doc->GetTitle();
    SetWindowText(t.c_str());
}

void FrameWnd::RecalcLayout(BOOL) {
    // Moving bars can lead back here through size messages or SetBarSize; such nested calls are
    // dropped, since the layout under way is already placing the children.
    if (m_inRecalc || !m_hWnd) return;
    m_inRecalc = true;
    RepositionBars(0, 0xFFFF, IDW_PANE_FIRST);
    m_inRecalc = false;
}

// Offers the rectangle to the children in z-order, so a bar earlier in that order takes its edge
// first and later ones fit inside what remains. The child with the leftOver id is kept for last,
// even when its id lies in the range. With queryOnly nothing is moved and the remaining rectangle
// is handed back.
void FrameWnd::RepositionBars(UINT first, UINT last, UINT leftOver, BOOL queryOnly, RECT* clientRect) {
    LayoutRecord lr;
    ::plat::GetClientRect(m_hWnd, &lr.rect);
    lr.queryOnly = queryOnly;
    HWND rest = nullptr;
    for (HWND c = GetWindow(m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const UINT id = UINT(::plat::GetDlgCtrlID(c));
        if (id == leftOver)
            rest = c;
        else if (id >= first && id <= last)
            ::plat::SendMessage(c, WM_SIZEPARENT, 0, LPARAM(&lr));
    }
    if (queryOnly) {
        if (clientRect) *clientRect = lr.rect;
        return;
    }
    if (rest) ::plat::MoveWindow(rest, lr.rect.left, lr.rect.top, lr.rect.width(), lr.rect.height(), TRUE);
}

// The frame's own table wins; the template's serves a frame that has none, and depends on the
// active document.
HACCEL FrameWnd::GetDefaultAccelerator() {
    if (m_hAccelTable) return m_hAccelTable;
    Document* d = GetActiveDocument();
    return d && d->GetDocTemplate() ? d->GetDocTemplate()->m_hAccelTable : nullptr;
}

void FrameWnd::GetMessageString(UINT id, std::string& out) const {
    const ResourceCaller caller(ClassAddress(this));
    out = app::Field(LoadStringText(id), 0);
}

void FrameWnd::AddControlBar(ControlBar* bar) {
    // Docking, floating and creation each add the bar, so repeats are expected and must not
    // produce a second entry.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) == m_listControlBars.end())
        m_listControlBars.push_back(bar);
}

void FrameWnd::RemoveControlBar(ControlBar* bar) {
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), bar),
                            m_listControlBars.end());
}

ControlBar* FrameWnd::GetControlBar(UINT id) const {
    // Bars without a window are passed over, as their id can't be asked for.
    for (ControlBar* b : m_listControlBars)
        if (b->m_hWnd && UINT(b->GetDlgCtrlID()) == id) return b;
    return nullptr;
}

StatusBar* FrameWnd::GetStatusBar() const { return dynamic_cast<StatusBar*>(GetControlBar(IDW_STATUS_BAR)); }

void FrameWnd::EnableDocking(DWORD sides) {
    m_dwDockStyle = sides & CBRS_ALIGN_ANY;
    // Each side its dock bar, once, with its border on the inner edge.
    const struct {
        DWORD align;
        UINT id;
        DWORD border;
    } map[] = {{CBRS_ALIGN_TOP, IDW_DOCKBAR_TOP, CBRS_BORDER_BOTTOM},
               {CBRS_ALIGN_BOTTOM, IDW_DOCKBAR_BOTTOM, CBRS_BORDER_TOP},
               {CBRS_ALIGN_LEFT, IDW_DOCKBAR_LEFT, CBRS_BORDER_RIGHT},
               {CBRS_ALIGN_RIGHT, IDW_DOCKBAR_RIGHT, CBRS_BORDER_LEFT}};
    for (const auto& e : map) {
        // A side that already has its dock bar is skipped, so calling this again adds only the
        // missing sides.
        if (!(sides & e.align) || GetControlBar(e.id)) continue;
        auto* bar = new DockBar;
        // No pointer to the bar is kept here: it is found again by id through GetControlBar and is
        // meant to go with its window.
        bar->m_bAutoDelete = TRUE;
        if (!bar->Create(this, e.align | e.border | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, e.id))
            delete bar;
    }
}

namespace {

// The dock bar a bar goes to when none is named: the first side both allow.
UINT DefaultDockBarId(const ControlBar* bar, DWORD frameSides) {
    // Zero on either side means no limit. A bar allowing left and right in a frame allowing top
    // and left goes left; when they share no side, the result is the top.
    const DWORD allowed =
        (bar->m_dwDockStyle ? bar->m_dwDockStyle : CBRS_ALIGN_ANY) & (frameSides ? frameSides : CBRS_ALIGN_ANY);
    const struct {
        DWORD align;
        UINT id;
    } order[] = {{CBRS_ALIGN_TOP, IDW_DOCKBAR_TOP},
                 {CBRS_ALIGN_BOTTOM, IDW_DOCKBAR_BOTTOM},
                 {CBRS_ALIGN_LEFT, IDW_DOCKBAR_LEFT},
                 {CBRS_ALIGN_RIGHT, IDW_DOCKBAR_RIGHT}};
    for (const auto& o : order)
        if (allowed & o.align) return o.id;
    return IDW_DOCKBAR_TOP;
}

}  // namespace

// Resolves an id to a dock bar and hands over to the overload below. An id of 0 picks the first
// side that both the bar and the frame allow.
void FrameWnd::DockControlBar(ControlBar* bar, UINT dockBarId, const RECT* screenRect) {
    if (!bar) return;
    if (dockBarId == 0) dockBarId = DefaultDockBarId(bar, m_dwDockStyle);
    if (auto* db = dynamic_cast<DockBar*>(GetControlBar(dockBarId))) {
        DockControlBar(bar, db, screenRect);
        return;
    }
    // A frame without dock bars lays the bar along its edge itself.
    DWORD align = CBRS_ALIGN_TOP;
    if (dockBarId == IDW_DOCKBAR_BOTTOM)
        align = CBRS_ALIGN_BOTTOM;
    else if (dockBarId == IDW_DOCKBAR_LEFT)
        align = CBRS_ALIGN_LEFT;
    else if (dockBarId == IDW_DOCKBAR_RIGHT)
        align = CBRS_ALIGN_RIGHT;
    // Only the side bits are replaced; borders and the other style bits stay. OnSizeParent reads
    // the side from here at the next layout.
    bar->SetBarStyle((bar->GetBarStyle() & ~CBRS_ALIGN_ANY) | align);
    AddControlBar(bar);
    RecalcLayout();
}

void FrameWnd::DockControlBar(ControlBar* bar, DockBar* dockBar, const RECT* screenRect) {
    if (!bar || !dockBar) return;
    // Read before the move, because docking gives the bar a new dock bar and the old one is needed
    // to see whether it came from a floating frame.
    DockBar* old = bar->m_pDockBar;
    const bool wasFloating = old && old->m_bFloating;
    dockBar->DockControlBar(bar, screenRect);
    bar->SetDockingFrame(this);
    AddControlBar(bar);
    if (wasFloating && old != dockBar)
        if (auto* mf = dynamic_cast<MiniDockFrameWnd*>(old->GetParent()); mf && mf->m_hWnd) mf->RecalcLayout();
    RecalcLayout();
}

// Puts a bar into a small frame of its own at a screen position. A bar already floating alone
// keeps its frame, which is just moved; one that shares a floating frame gets a new one.
void FrameWnd::FloatControlBar(ControlBar* bar, POINT screen, DWORD style) {
    if (!bar) return;
    MiniDockFrameWnd* frame = nullptr;
    if (bar->m_pDockBar && bar->m_pDockBar->m_bFloating)
        frame = dynamic_cast<MiniDockFrameWnd*>(bar->m_pDockBar->GetParent());
    if (frame && frame->m_wndDockBar.GetDockedCount() > 1) frame = nullptr;  // it leaves the others
    if (!frame) {
        // The factory, when set, lets an application supply its own kind of floating frame.
        frame = m_newMiniFrame ? m_newMiniFrame() : new MiniDockFrameWnd;
        if (!frame || !frame->Create(this, style, screen)) {
            delete frame;
            return;
        }
    }
    DockBar* old = bar->m_pDockBar;
    // Noted before the bar moves: only a bar that leaves a docked place changes this frame's own
    // layout, which is redone at the end.
    const bool wasDocked = old && !old->m_bFloating;
    const DWORD align = style & CBRS_ALIGN_ANY;
    if (bar->m_pDockBar != &frame->m_wndDockBar) frame->m_wndDockBar.DockControlBar(bar, nullptr);
    // A style that names no side is laid out like a top bar, that is, horizontally.
    bar->SetBarStyle((bar->GetBarStyle() & ~CBRS_ALIGN_ANY) | (align ? align : DWORD(CBRS_ALIGN_TOP)) | CBRS_FLOATING);
    bar->SetDockingFrame(this);
    AddControlBar(bar);
    ::plat::SetWindowPos(frame->m_hWnd, nullptr, screen.x, screen.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->RecalcLayout();
    // The style bit is tested too, because IsWindowVisible answers no for a shown bar while the
    // floating frame around it is still hidden.
    if (bar->IsWindowVisible() || (bar->GetStyle() & WS_VISIBLE)) frame->ShowWindow(SW_SHOWNA);
    if (wasDocked) RecalcLayout();
}

// Finds the first visible, non-floating dock bar that the rectangle overlaps and whose side
// dockStyle allows. Returns that side's bits, or 0 with *dockBar set to null when there is none.
DWORD FrameWnd::CanDock(const RECT& screenRect, DWORD dockStyle, DockBar** dockBar) {
    if (dockBar) *dockBar = nullptr;
    for (ControlBar* b : m_listControlBars) {
        auto* db = dynamic_cast<DockBar*>(b);
        if (!db || !db->m_hWnd || db->m_bFloating || !db->IsWindowVisible()) continue;
        if (!(db->m_dwStyle & dockStyle & CBRS_ALIGN_ANY)) continue;
        RECT r;
        db->GetWindowRect(&r);
        // An empty dock bar is a line along its side: it still catches a rectangle there.
        if (r.right == r.left) ++r.right;
        // A top dock bar with no height at y 50 becomes 50 to 51, so a rectangle whose top is
        // exactly 50 now overlaps it.
        if (r.bottom == r.top) ++r.bottom;
        if (r.left < screenRect.right && screenRect.left < r.right && r.top < screenRect.bottom &&
            screenRect.top < r.bottom) {
            if (dockBar) *dockBar = db;
            return db->m_dwStyle & dockStyle & CBRS_ALIGN_ANY;
        }
    }
    return 0;
}

// Shows or hides a bar and repairs the layout around it. With delay set, a docked bar's frame is
// not laid out, so the caller must call RecalcLayout after its last change.
void FrameWnd::ShowControlBar(ControlBar* bar, BOOL show, BOOL delay) {
    if (!bar || !bar->m_hWnd) return;
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    if (bar->IsFloating()) {
        if (auto* mf = dynamic_cast<MiniDockFrameWnd*>(bar->m_pDockBar->GetParent()); mf && mf->m_hWnd) {
            // A floating frame is visible only while at least one of its bars is; hiding the last
            // one hides the frame as well.
            const bool any = mf->m_wndDockBar.GetDockedVisibleCount() > 0;
            if (any) mf->RecalcLayout();
            mf->ShowWindow(any ? SW_SHOWNA : SW_HIDE);
        }
        return;
    }
    if (!delay) RecalcLayout();
}

// The message is sent, so the text needs to live only until this call returns. A null text empties
// the pane.
void FrameWnd::SetMessageText(const char* text) { SendMessage(WM_SETMESSAGESTRING, 0, LPARAM(text)); }
void FrameWnd::SetMessageText(UINT id) { SendMessage(WM_SETMESSAGESTRING, id, 0); }

// Sets the first status pane from a text or, without one, from a string id, and returns the
// previous id. A text set directly through SetMessageText records id 0. With no status bar the
// recorded ids stay unchanged.
LRESULT FrameWnd::OnSetMessageString(WPARAM wp, LPARAM lp) {
    const UINT prev = m_nIDLastMessage;
    StatusBar* sb = GetStatusBar();
    if (!sb) return 0;
    std::string text;
    if (lp)
        text = reinterpret_cast<const char*>(lp);
    else if (wp)
        GetMessageString(UINT(wp), text);
    sb->SetPaneText(0, text.c_str(), TRUE);
    m_nIDLastMessage = UINT(wp);
    m_nIDTracking = UINT(wp);
    return LRESULT(prev);
}

void FrameWnd::OnIdleUpdateCmdUI() {
    // Walks a copy of the list, because an update handler may add or remove bars and so invalidate
    // an iterator into the original.
    for (ControlBar* b : std::vector<ControlBar*>(m_listControlBars))
        if (b->m_hWnd && (b->GetStyle() & WS_VISIBLE)) b->OnUpdateCmdUI(this, TRUE);
}

void FrameWnd::OnDropFiles(HDROP drop) {
    std::vector<std::string> files(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0));
    for (UINT i = 0; i < files.size(); ++i) {
        // The first query gives the length without the closing null, so one byte is added for the
        // copy and taken off again: "a.txt" goes from 5 to 6 and back to 5.
        files[i].resize(DragQueryFile(drop, i, nullptr, 0) + 1);
        files[i].resize(DragQueryFile(drop, i, files[i].data(), UINT(files[i].size())));
    }
    // Frees the drop handle, so the names have to be copied before this.
    DragFinish(drop);
    HWND top = m_hWnd;
    while (::plat::GetParent(top)) top = ::plat::GetParent(top);
    SetActiveWindow(top);
    // Opening a document may close this frame's own: nothing of the frame is used after.
    WinApp* app = GetApp();
    for (const std::string& f : files)
        if (app) app->OpenDocumentFile(f.c_str());
}

LRESULT FrameWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    // A map entry that handles the message ends it here, before the built-in cases.
    if (DispatchMapMessage(msg, wp, lp, &r)) return r;
    switch (msg) {
    case WM_SETMESSAGESTRING: return OnSetMessageString(wp, lp);
    case WM_IDLEUPDATECMDUI: OnIdleUpdateCmdUI(); return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wp)); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE)
            if (View* v = GetActiveView()) v->OnActivateFrame(LOWORD(wp), this);
        // Leaves the switch so that the base class also sees the activation.
        break;
    default: break;
    }
    return Wnd::WindowProc(msg, wp, lp);
}

BOOL FrameWnd::OnCommand(WPARAM wp, LPARAM lp) {
    // A chosen menu item ends its prompt in the status bar.
    if (lp == 0 && m_nIDTracking && m_nIDTracking != IDS_IDLEMESSAGE) {
        m_nIDTracking = IDS_IDLEMESSAGE;
        // Sets the tracked and last ids too, so OnMenuSelect won't send the idle text again when
        // it reports the closed menu.
        SetMessageText(IDS_IDLEMESSAGE);
    }
    return Wnd::OnCommand(wp, lp);
}

// The active view comes first and passes on to its document and template, so these can take a
// command before the frame does; the application is asked last.
BOOL FrameWnd::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    if (View* v = GetActiveView(); v && v->OnCmdMsg(id, code, extra, info)) return TRUE;
    if (Wnd::OnCmdMsg(id, code, extra, info)) return TRUE;
    WinApp* a = GetApp();
    return a && a->OnCmdMsg(id, code, extra, info);
}

// Only key messages are tried against the accelerators. A translated key returns TRUE, since its
// command has been sent already.
BOOL FrameWnd::PreTranslateMessage(MSG* m) {
    if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST)
        if (HACCEL a = GetDefaultAccelerator(); a && TranslateAccelerator(m_hWnd, a, m)) return TRUE;
    return FALSE;
}

void FrameWnd::OnDestroy() {
    // The main frame's end is the program's: it posts the quit message and clears the
    // application's pointer before the object is deleted.
    if (WinApp* a = GetApp(); a && a->m_pMainWnd == this) {
        PostQuitMessage(0);
        a->m_pMainWnd = nullptr;
    }
    Wnd::OnDestroy();
}

void FrameWnd::OnClose() {
    Document* doc = GetActiveDocument();
    // A Cancel or a failed save stops the close before any window is touched.
    if (doc && !doc->CanCloseFrame(this)) return;
    WinApp* a = GetApp();
    if (a && a->m_pMainWnd == this) {
        // The main frame takes the other documents with it, so any of them can still refuse the
        // close here.
        if (!a->SaveAllModified()) return;
        a->CloseAllDocuments(FALSE);
        if (IsWindow(m_hWnd)) DestroyWindow();
        return;
    }
    CloseWithDocument(doc);
}

// Closes the frame and, when this frame holds all its views, the document too. The result says
// which way it went. The frame deletes itself with its window, so callers must not use it
// afterwards.
FrameWnd::Closed FrameWnd::CloseWithDocument(Document* doc) {
    if (doc && doc->m_bAutoDelete) {
        bool allHere = true;
        for (View* v : doc->GetViews()) allHere = allHere && v->GetParentFrame() == this;
        if (allHere) {
            // Destroys this frame from inside the document and may delete the document as well;
            // nothing of either is used after it.
            doc->OnCloseDocument();  // which tells the document of each frame that goes
            return Closed::Document;
        }
        // The document stays open in other frames, so it is told of this one here; in the branch
        // above OnCloseDocument does that.
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
    return Closed::Frame;
}

void FrameWnd::OnSize(UINT type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    // A minimized frame has no useful client area, and laying out in it would squeeze the bars and
    // the view to nothing.
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void FrameWnd::OnSetFocus(HWND old) {
    // The frame passes keyboard focus on, so keys reach the active view after the frame is
    // activated.
    if (View* v = GetActiveView(); v && v->m_hWnd)
        SetFocus(v->m_hWnd);
    else
        Wnd::OnSetFocus(old);
}

void FrameWnd::OnInitMenuPopup(HMENU popup, UINT, BOOL sysMenu) {
    // The system menu's items are left to the system.
    if (sysMenu) return;
    app::UpdateMenuPopup(this, popup, m_bAutoMenuEnable);
}

void FrameWnd::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    if (flags == 0xFFFF && !menu) {
        m_nIDTracking = IDS_IDLEMESSAGE;  // the menu closed
    } else if (item == 0 || (flags & (MF_SEPARATOR | MF_POPUP))) {
        // Separators and submenus have no prompt. Id 0 empties the pane, and for a submenu the
        // item value is a position, not a command id.
        m_nIDTracking = 0;
    } else {
        m_nIDTracking = item;
    }
    // Moving within the same item sends nothing, so the pane is not set again.
    if (m_nIDTracking != m_nIDLastMessage) SetMessageText(m_nIDTracking);
}

// Frames delete themselves with their window, so they must be made with new.
void FrameWnd::PostNcDestroy() { delete this; }

// Control bars.

ControlBar::ControlBar() = default;

ControlBar::~ControlBar() {
    if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite && Wnd::FromHandle(m_pDockSite->m_hWnd) == m_pDockSite) m_pDockSite->RemoveControlBar(this);
    delete m_pDockContext;
}

void ControlBar::EnableDocking(DWORD sides) {
    m_dwDockStyle = sides;
    // The drag context is made once and kept, even if a later call allows no side; the destructor
    // frees it.
    if ((sides & CBRS_ALIGN_ANY) && !m_pDockContext) m_pDockContext = new DockContext(this);
}

BOOL ControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

SIZE ControlBar::CalcDynamicLayout(int, DWORD mode) {
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

// The low 16 bits of style are the bar's own and go to m_dwStyle; the high ones are window styles.
// WS_VISIBLE therefore reaches the window, while the side bits stay with the bar for OnSizeParent.
BOOL ControlBar::Create(FrameWnd* parent, DWORD style, UINT id, SIZE size, const char* title) {
    m_dwStyle = style & 0xFFFF;
    m_size = size;
    // Set before the window exists, so messages that arrive during creation already find the
    // frame.
    m_pDockSite = parent;
    const DWORD ws = (style & 0xFFFF0000u) | WS_CHILD | WS_CLIPSIBLINGS;
    if (!CreateEx(0, kControlBarClass, title ? title : "", ws, RECT{}, parent ? parent->m_hWnd : nullptr, id))
        return FALSE;
    if (parent) {
        parent->AddControlBar(this);
        parent->RecalcLayout();
    }
    return TRUE;
}

SIZE ControlBar::CalcFixedLayout(BOOL, BOOL) { return m_size; }
void ControlBar::OnUpdateCmdUI(FrameWnd*, BOOL) {}
void ControlBar::SetBarStyle(DWORD style) {
    const DWORD old = m_dwStyle;
    m_dwStyle = style;
    // The new style is stored first, so the handler can lay out by it; setting the same style
    // again calls nothing.
    if (old != style) OnBarStyleChange(old, style);
}
// Looks at the bar's own style, so a shown bar in a hidden frame counts as visible.
BOOL ControlBar::IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE); }

void ControlBar::SetBarSize(SIZE s) {
    m_size = s;
    if (m_pDockSite) m_pDockSite->RecalcLayout();
}

// Makes a child window fill the bar; OnSize keeps it filling. Null only forgets the previous child
// and does not destroy it.
void ControlBar::SetContent(HWND child) {
    m_hContent = child;
    if (!child) return;
    if (::plat::GetParent(child) != m_hWnd) SetParent(child, m_hWnd);
    RECT rc;
    GetClientRect(&rc);
    ::plat::MoveWindow(child, 0, 0, rc.right, rc.bottom, TRUE);
}

void ControlBar::OnSize(UINT type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    // The child can be destroyed without the bar hearing of it, hence the handle check.
    if (m_hContent && IsWindow(m_hContent)) ::plat::MoveWindow(m_hContent, 0, 0, cx, cy, TRUE);
}

// Cuts the bar's slice off one edge of the shared rectangle and leaves the rest for the next bar.
// In a 400 by 300 area a top bar 30 high takes 0 to 30 and the next one starts at 30. The slice is
// clamped, so a bar taller than the space left gets just that space.
void ControlBar::OnSizeParent(LayoutRecord* lr) {
    if (!(GetStyle() & WS_VISIBLE)) return;  // its own state: the frame may be hidden still
    const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    // A bar without a side counts as horizontal and falls into the last branch, at the top.
    const BOOL horizontal = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0 || align == 0;
    const SIZE s = CalcFixedLayout(lr->bStretch, horizontal);
    RECT r = lr->rect;
    if (align & CBRS_ALIGN_BOTTOM) {
        r.top = std::max(r.top, r.bottom - s.cy);
        lr->rect.bottom = r.top;
        lr->sizeTotal.cy += s.cy;
    } else if (align & CBRS_ALIGN_LEFT) {
        r.right = std::min(r.right, r.left + s.cx);
        lr->rect.left = r.right;
        lr->sizeTotal.cx += s.cx;
    } else if (align & CBRS_ALIGN_RIGHT) {
        r.left = std::max(r.left, r.right - s.cx);
        lr->rect.right = r.left;
        lr->sizeTotal.cx += s.cx;
    } else {
        r.bottom = std::min(r.bottom, r.top + s.cy);
        lr->rect.top = r.bottom;
        lr->sizeTotal.cy += s.cy;
    }
    // A query still shrinks the shared rectangle, so the result is true for the bars after this
    // one; only the move is left out.
    if (!lr->queryOnly) MoveWindow(r, TRUE);
}

LRESULT ControlBar::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZEPARENT: OnSizeParent(reinterpret_cast<LayoutRecord*>(lp)); return 0;
    case WM_IDLEUPDATECMDUI:
        // Updates run against the top-level frame when there is one, so commands start at its
        // active view; otherwise the bar's own frame serves.
        if (FrameWnd* f = m_pDockSite) OnUpdateCmdUI(f->GetTopLevelFrame() ? f->GetTopLevelFrame() : f, BOOL(wp));
        return 0;
    case WM_DESTROY:
        // Both lists drop the bar while its window is being destroyed, so no later layout or
        // lookup reaches it; the base class then finishes the message.
        if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
        if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
        break;
    case WM_LBUTTONDOWN: {
        const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Dragging needs docking to be enabled, a dock bar to leave and a start point the bar
        // accepts. Other clicks go on to the base class.
        if (m_pDockContext && m_pDockBar && DragStartsAt(pt)) {
            POINT s = pt;
            ClientToScreen(m_hWnd, &s);
            m_pDockContext->StartDrag(s);
            return 0;
        }
        break;
    }
    case WM_LBUTTONDBLCLK:
        if (m_pDockContext && m_pDockBar && DragStartsAt(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) {
            m_pDockContext->ToggleDocking();
            return 0;
        }
        break;
    default: break;
    }
    return Wnd::WindowProc(msg, wp, lp);
}

void ControlBar::PostNcDestroy() {
    // The bar object may outlive its window and its frame, so it lets go of the frame here.
    m_pDockSite = nullptr;
    if (m_bAutoDelete) delete this;
}

// The status bar.

StatusBar::StatusBar() = default;
StatusBar::~StatusBar() = default;

BOOL StatusBar::Create(FrameWnd* parent, DWORD style, UINT id) {
    m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Used only if no text metrics can be had; otherwise a font 13 pixels high gives a bar of 21.
    m_height = 20;
    if (HDC dc = ::plat::GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, m_font);
        TEXTMETRIC tm;
        if (GetTextMetrics(dc, &tm)) m_height = tm.tmHeight + 8;
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    // One stretching pane exists from the start, so messages can be shown before SetIndicators is
    // called. Panes and height are set before the base Create, because that lays out the frame and
    // asks for this bar's size.
    m_panes.assign(1, Pane{ID_SEPARATOR, SBPS_STRETCH | SBPS_NOBORDERS, 0, {}});
    return ControlBar::Create(parent, style, id, SIZE{32767, m_height});
}

// Builds the new panes aside and swaps them in at the end. Null ids make every pane a separator; a
// count below 1 changes nothing and returns FALSE.
BOOL StatusBar::SetIndicators(const UINT* ids, int count) {
    if (count < 1) return FALSE;
    std::vector<Pane> panes;
    HDC dc = ::plat::GetDC(m_hWnd);
    HGDIOBJ old = dc ? SelectObject(dc, m_font) : nullptr;
    for (int i = 0; i < count; ++i) {
        Pane p;
        p.id = ids ? ids[i] : ID_SEPARATOR;
        if (p.id != ID_SEPARATOR) {
            p.text = app::Field(LoadStringText(p.id), 0);
            SIZE s;
            // Measured text gets 6 pixels extra; if it can't be measured, 7 per character are
            // assumed, so three characters give 21.
            p.width = dc && GetTextExtentPoint32(dc, p.text.c_str(), int(p.text.size()), &s) ? s.cx + 6
                                                                                             : int(p.text.size()) * 7;
        } else if (i == 0) {
            // A leading separator is the message pane and takes the free width; later separators
            // get a fixed 100.
            p.style = SBPS_STRETCH | SBPS_NOBORDERS;
        } else {
            p.width = 100;
        }
        // The message on show survives a change of indicators if the first pane keeps its id.
        if (i == 0 && m_panes.size() && m_panes[0].id == p.id) p.text = m_panes[0].text;
        panes.push_back(p);
    }
    if (dc) {
        SelectObject(dc, old);
        ReleaseDC(m_hWnd, dc);
    }
    m_panes = std::move(panes);
    Invalidate();
    return TRUE;
}

void StatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount()) return;
    Pane& p = m_panes[size_t(index)];
    // The shell sets every pane's width again before each text: the same layout repaints nothing.
    if (p.id == id && p.style == style && p.width == width) return;
    p.id = id;
    p.style = style;
    p.width = width;
    Invalidate();
}

// An index out of range leaves the three outputs untouched, so callers should set them beforehand.
void StatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    if (index < 0 || index >= GetCount()) return;
    const Pane& p = m_panes[size_t(index)];
    id = p.id;
    style = p.style;
    width = p.width;
}

UINT StatusBar::GetItemID(int index) const { return index >= 0 && index < GetCount() ? m_panes[size_t(index)].id : 0; }
UINT StatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].style : 0;
}
void StatusBar::SetPaneStyle(int index, UINT style) {
    // Updates run at idle time, so an unchanged style must not cause a repaint each time.
    if (index < 0 || index >= GetCount() || m_panes[size_t(index)].style == style) return;
    m_panes[size_t(index)].style = style;
    Invalidate();
}

// Returns the first pane with that id, or -1; with several separators only the first can be found
// this way.
int StatusBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[size_t(i)].id == id) return i;
    return -1;
}

BOOL StatusBar::SetPaneText(int index, const char* text, BOOL update) {
    if (index < 0 || index >= GetCount()) return FALSE;
    const std::string t = text ? text : "";
    Pane& p = m_panes[size_t(index)];
    // The same text again is a success without a repaint, which keeps frequent updates from
    // flickering.
    if (p.text == t) return TRUE;
    p.text = t;
    if (update && m_hWnd) {
        RECT r;
        GetItemRect(index, &r);
        // Only this pane's rectangle is repainted, and at once, so the text shows even if the
        // program is busy afterwards. With update off the text is stored and appears at the next
        // paint.
        InvalidateRect(m_hWnd, &r, TRUE);
        UpdateWindow();
    }
    return TRUE;
}

std::string StatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].text : std::string();
}

namespace {
constexpr int kPaneTextMargin = 3;  // between a pane's border and its text
}  // namespace

void StatusBar::Layout(std::vector<RECT>& rects) const {
    RECT rc{};
    if (m_hWnd) ::plat::GetClientRect(m_hWnd, &rc);
    constexpr int gap = 2;
    // A pane's width is its text's: the border and the text's margins come on top, as the
    // common control adds them, so a pane sized to a text shows all of it.
    auto outer = [&](const Pane& p) { return p.width + 2 * (kPaneTextMargin + 1); };
    int fixed = 0;
    for (const Pane& p : m_panes)
        if (!(p.style & SBPS_STRETCH)) fixed += outer(p) + gap;
    // In a bar 400 wide with a stretching pane and one of width 100, the fixed pane takes 108 plus
    // a gap, 110 in all. The stretch is 400 - 4 - 110 = 286, so the panes lie at 2 to 288 and 290
    // to 398. A bar too narrow gives 0, not a negative width.
    const int stretch = std::max(0, rc.right - 2 * gap - fixed);
    rects.clear();
    int x = gap;
    for (const Pane& p : m_panes) {
        const int w = (p.style & SBPS_STRETCH) ? stretch : outer(p);
        rects.push_back(RECT{x, 2, x + w, rc.bottom - 1});
        x += w + gap;
    }
}

void StatusBar::GetItemRect(int index, RECT* r) const {
    std::vector<RECT> rects;
    // Computed afresh from the current client size, so no stored rectangles can go stale; an
    // unknown index yields an empty one.
    Layout(rects);
    *r = index >= 0 && index < int(rects.size()) ? rects[size_t(index)] : RECT{};
}

// The width is just a large number: a bar along the top or bottom is as wide as the frame, and
// OnSizeParent uses the height alone.
SIZE StatusBar::CalcFixedLayout(BOOL, BOOL) { return SIZE{32767, m_height}; }

void StatusBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
    FillRect(dc, &ps.rcPaint, face);
    DeleteObject(face);
    HPEN shadow = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HPEN light = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, shadow);
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    std::vector<RECT> rects;
    Layout(rects);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& p = m_panes[i];
        // Layout returns one rectangle per pane in the same order, so the index serves both lists.
        RECT r = rects[i];
        // A pane's text set alone repaints that pane alone.
        const RECT& u = ps.rcPaint;
        if (r.right <= u.left || u.right <= r.left || r.bottom <= u.top || u.bottom <= r.top) continue;
        if (!(p.style & SBPS_NOBORDERS)) {
            // A sunken pane: dark top and left edges, light bottom and right.
            SelectObject(dc, (p.style & SBPS_POPOUT) ? light : shadow);
            MoveToEx(dc, r.left, r.bottom - 1, nullptr);
            LineTo(dc, r.left, r.top);
            LineTo(dc, r.right - 1, r.top);
            // A pane that pops out swaps the two pens, which turns the sunken edge into a raised
            // one.
            SelectObject(dc, (p.style & SBPS_POPOUT) ? shadow : light);
            LineTo(dc, r.right - 1, r.bottom - 1);
            LineTo(dc, r.left, r.bottom - 1);
        }
        // A disabled pane keeps its border but shows no text; this is how an indicator such as a
        // key state is switched off.
        if (p.style & SBPS_DISABLED) continue;
        RECT t{r.left + 1 + kPaneTextMargin, r.top + 1, r.right - 1 - kPaneTextMargin, r.bottom - 1};
        DrawText(dc, p.text.c_str(), int(p.text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The old objects go back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(shadow);
    DeleteObject(light);
    EndPaint(m_hWnd, &ps);
}

namespace {

// Update-UI of one status pane: enabling shows its text, SetText sets it, checking pops it out.
class StatusCmdUI : public CmdUI {
public:
    StatusBar* bar = nullptr;
    void Enable(BOOL on) override {
        m_bEnableChanged = true;
        const UINT s = bar->GetPaneStyle(int(m_nIndex));
        // Changes only the disabled bit, so a popped-out or borderless pane keeps its look.
        bar->SetPaneStyle(int(m_nIndex), on ? (s & ~SBPS_DISABLED) : (s | SBPS_DISABLED));
    }
    void SetCheck(int check) override {
        const UINT s = bar->GetPaneStyle(int(m_nIndex));
        bar->SetPaneStyle(int(m_nIndex), check ? (s | SBPS_POPOUT) : (s & ~SBPS_POPOUT));
    }
    void SetText(const char* text) override { bar->SetPaneText(int(m_nIndex), text, TRUE); }
};

}  // namespace

void StatusBar::OnUpdateCmdUI(FrameWnd* target, BOOL) {
    for (int i = 0; i < GetCount(); ++i) {
        const UINT id = m_panes[size_t(i)].id;
        if (id == ID_SEPARATOR) continue;
        // A new object for each pane, so what one handler set does not carry over to the next.
        StatusCmdUI ui;
        ui.bar = this;
        ui.m_nID = id;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(GetCount());
        ui.m_pOther = this;
        // FALSE keeps the automatic disabling off for panes, unlike in menus, where the frame's
        // setting decides.
        ui.DoUpdate(target, FALSE);
    }
}

LRESULT StatusBar::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // The window's text is the first pane's, so setting or reading the text of the bar works on
    // the message.
    case WM_SETTEXT: SetPaneText(0, reinterpret_cast<const char*>(lp), TRUE); return TRUE;
    case WM_GETTEXT: {
        const std::string t = GetPaneText(0);
        auto* buf = reinterpret_cast<char*>(lp);
        if (!buf || wp == 0) return 0;
        // Leaves room for the closing null: "Ready!" into a buffer of 5 copies 4 characters,
        // "Read", and returns 4.
        const size_t n = std::min(t.size(), size_t(wp) - 1);
        t.copy(buf, n);
        buf[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(GetPaneText(0).size());
    default: break;
    }
    return ControlBar::WindowProc(msg, wp, lp);
}

}  // namespace plat
