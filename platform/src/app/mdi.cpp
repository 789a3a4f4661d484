// The MDI client window, the MDI frame and MDI child frames.
#include <algorithm>
#include <unordered_map>
#include "app/app_internal.h"
#include "window_internal.h"

namespace plat {

namespace {

// Keeps MDI state in one record per client window and moves activation between its children. Frame
// and child methods mostly send WM_MDI messages to the client, whose MDIClientProc updates the
// record and arranges windows. Activate then sends WM_MDIACTIVATE to the children losing and
// gaining activation, and their OnMDIActivate switches the frame's menu and title. The record is
// made in WM_CREATE and erased in WM_DESTROY, so messages that use it belong between the two.
struct ClientState {
    HMENU windowMenu = nullptr;
    HWND active = nullptr;
    bool maximized = false;
};

// Indexing with [] inserts a default record for an unknown handle, while find does not. References
// to a record survive later insertions but not its own erasure, which matters to Activate, as it
// holds one across calls that can send messages.
std::unordered_map<HWND, ClientState>& Clients() {
    static std::unordered_map<HWND, ClientState> m;
    return m;
}

void NotifyBackend(HWND client) {
    if (WindowBackend* b = Backend()) b->mdiChanged(client);
}

// Children of the client in z-order (top first); visible ones only when asked.
std::vector<HWND> Children(HWND client, bool visibleOnly) {
    std::vector<HWND> v;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT goes down from there, so index 0 is the
    // front window. WM_MDINEXT and the Window menu rely on this order.
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (!visibleOnly || IsWindowVisible(c)) v.push_back(c);
    return v;
}

// `stayMaximised`: the maximised child went; the one that comes to the front takes its place.
void Activate(HWND client, HWND child, bool stayMaximised = false) {
    ClientState& st = Clients()[client];
    // Activating the child that is already active ends here, so no messages go out twice.
    if (child == st.active) return;
    HWND old = st.active;
    if (old && !IsWindow(old)) old = nullptr;
    // Maximisation passes from one child to the next only if there is a live old child to take it
    // from, or if ChildGone says the destroyed one was zoomed.
    const bool wasMax = st.maximized && (old || stayMaximised);
    // Recorded before any window call below, so a nested request for the same child, for example
    // through WM_CHILDACTIVATE, stops at the equality test above instead of recursing.
    st.active = child;
    if (wasMax) ShowWindow(old, SW_RESTORE);
    if (child) {
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (wasMax) ShowWindow(child, SW_MAXIMIZE);
    }
    // Both messages carry the old child in wParam and the new one in lParam. Each receiver
    // compares lParam with its own handle to tell whether it gains or loses activation.
    if (old) SendMessage(old, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
    if (child) {
        SendMessage(child, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
        SetFocus(child);
    }
    NotifyBackend(client);
}

void ArrangeCascade(HWND client) {
    RECT rc;
    GetClientRect(client, &rc);
    std::vector<HWND> kids = Children(client, true);
    std::reverse(kids.begin(), kids.end());  // the active one ends on top
    const int step = GetSystemMetrics(SM_CYCAPTION) + 4;
    int k = 0;
    for (HWND c : kids) {
        if (IsIconic(c)) continue;
        if (IsZoomed(c)) ShowWindow(c, SW_RESTORE);
        // k advances only for children that are placed, so minimised ones leave no gap. With a
        // caption height of 20 the step is 24, giving offsets 0, 24, 48.
        const int off = step * k++;
        MoveWindow(c, off, off, rc.right * 3 / 4, rc.bottom * 3 / 4, TRUE);
    }
}

// Horizontal gives full-width rows stacked downwards, otherwise full-height columns side by side.
// Edges are multiplied before dividing, so neighbours share an edge and the remainder is spread: a
// width of 100 for three children gives edges 0, 33, 66, 100.
void ArrangeTile(HWND client, bool horizontal) {
    RECT rc;
    GetClientRect(client, &rc);
    std::vector<HWND> kids;
    for (HWND c : Children(client, true))
        if (!IsIconic(c)) kids.push_back(c);
    if (kids.empty()) return;
    const int n = int(kids.size());
    for (int i = 0; i < n; ++i) {
        HWND c = kids[size_t(i)];
        if (IsZoomed(c)) ShowWindow(c, SW_RESTORE);
        // Each tile is the child's whole frame: its client area is what the frame leaves.
        RECT t = horizontal ? RECT{0, rc.bottom * i / n, rc.right, rc.bottom * (i + 1) / n}
                            : RECT{rc.right * i / n, 0, rc.right * (i + 1) / n, rc.bottom};
        // The backend may report extra size around the child; it is taken off the tile, and the
        // result is held at zero when the tile is smaller than that.
        const SIZE extra = Backend() ? Backend()->mdiFrameExtra(c) : SIZE{0, 0};
        MoveWindow(c, t.left, t.top, std::max<int>(0, t.width() - extra.cx), std::max<int>(0, t.height() - extra.cy),
                   TRUE);
    }
}

}  // namespace

// What the client does when a child goes: the next visible child becomes active.
static void ChildGone(HWND client, HWND child) {
    // find is used so that a client whose record is already erased does not get a new one. A child
    // that was not active needs no successor.
    auto it = Clients().find(client);
    if (it == Clients().end() || it->second.active != child) return;
    // Cleared first so that Activate sees no old child and sends no deactivation message to the
    // window being destroyed.
    it->second.active = nullptr;
    HWND next = nullptr;
    for (HWND c : Children(client, true))
        if (c != child) {
            next = c;
            break;
        }
    if (next)
        Activate(client, next, IsZoomed(child) != 0);
    else {
        // With no visible child left, the next one starts unmaximised, and the frame goes back to
        // its default menu and plain title.
        it->second.maximized = false;
        if (auto* f = dynamic_cast<MDIFrameWnd*>(Wnd::FromHandle(GetParent(client)))) {
            f->OnUpdateFrameMenu(nullptr);
            f->OnUpdateFrameTitle(TRUE);
        }
    }
    NotifyBackend(client);
}

LRESULT MDIClientProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        ClientState st;
        // The create parameter points to a menu handle, not the handle itself. It is copied here
        // because CreateClient passes the address of a local variable.
        if (cs && cs->lpCreateParams) st.windowMenu = *static_cast<HMENU*>(cs->lpCreateParams);
        Clients()[w] = st;
        return 0;
    }
    case WM_DESTROY: Clients().erase(w); break;
    case WM_MDIACTIVATE: Activate(w, reinterpret_cast<HWND>(wp)); return 0;
    case WM_MDIGETACTIVE: {
        auto it = Clients().find(w);
        HWND a = it == Clients().end() ? nullptr : it->second.active;
        // A handle whose window no longer exists is reported as no active child.
        if (a && !IsWindow(a)) a = nullptr;
        if (lp) *reinterpret_cast<BOOL*>(lp) = a && IsZoomed(a);
        return LRESULT(a);
    }
    case WM_MDINEXT: {
        std::vector<HWND> kids = Children(w, true);
        if (kids.size() < 2) return 0;
        HWND cur = wp ? reinterpret_cast<HWND>(wp) : Clients()[w].active;
        HWND next = lp ? kids.back() : kids[1];
        // Going forward, the front child drops to the bottom so that repeated calls visit every
        // child. From A, B, C the order becomes B, C, A; without this step it would be B, A, C and
        // the next call would return to A. Going backward, the bottom child is simply raised.
        if (cur == kids.front() && !lp)
            SetWindowPos(cur, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Activate(w, next);
        return 0;
    }
    case WM_MDIMAXIMIZE:
        ShowWindow(reinterpret_cast<HWND>(wp), SW_MAXIMIZE);
        // Activate reads this flag to decide whether the next child takes over the maximised
        // state.
        Clients()[w].maximized = true;
        NotifyBackend(w);
        return 0;
    case WM_MDIRESTORE:
        ShowWindow(reinterpret_cast<HWND>(wp), SW_RESTORE);
        Clients()[w].maximized = false;
        NotifyBackend(w);
        return 0;
    case WM_MDIDESTROY: DestroyWindow(reinterpret_cast<HWND>(wp)); return 0;
    case WM_MDICASCADE:
        ArrangeCascade(w);
        NotifyBackend(w);
        return TRUE;
    case WM_MDITILE:
        ArrangeTile(w, (wp & 1) != 0);
        NotifyBackend(w);
        return TRUE;
    case WM_MDIICONARRANGE: NotifyBackend(w); return 0;
    // A zero wParam or lParam leaves the frame menu or the recorded Window menu as it is. The
    // previous frame menu is read before the change because it is the return value.
    case WM_MDISETMENU: {
        HWND frame = GetParent(w);
        HMENU old = GetMenu(frame);
        if (wp) SetMenu(frame, reinterpret_cast<HMENU>(wp));
        if (lp) Clients()[w].windowMenu = reinterpret_cast<HMENU>(lp);
        DrawMenuBar(frame);
        return LRESULT(old);
    }
    case WM_MDIREFRESHMENU: DrawMenuBar(GetParent(w)); return 0;
    case WM_SIZE: {
        auto it = Clients().find(w);
        // A maximised child has to follow the client's size. lParam packs the new width in the low
        // word and the height in the high word.
        if (it != Clients().end() && it->second.active && IsZoomed(it->second.active))
            MoveWindow(it->second.active, 0, 0, LOWORD(std::uintptr_t(lp)), HIWORD(std::uintptr_t(lp)), TRUE);
        break;
    }
    default: break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

// The MDI frame.

MDIFrameWnd::MDIFrameWnd() = default;

const MessageMap* MDIFrameWnd::GetMessageMap() const {
    static const MessageMap map{
        FrameWnd::GetMessageMap(),
        {
            MapCommand(ID_WINDOW_CASCADE, &MDIFrameWnd::OnWindowCascade),
            MapCommand(ID_WINDOW_TILE_HORZ, &MDIFrameWnd::OnWindowTileHorz),
            MapCommand(ID_WINDOW_TILE_VERT, &MDIFrameWnd::OnWindowTileVert),
            MapCommand(ID_WINDOW_ARRANGE, &MDIFrameWnd::OnWindowArrange),
            MapCommand(ID_WINDOW_NEW, &MDIFrameWnd::OnWindowNew),
            MapUpdateRange(ID_WINDOW_NEW, ID_WINDOW_TILE_VERT, &MDIFrameWnd::OnUpdateMDIWindowCmd),
        }};
    return &map;
}

// The default class is used only when the caller has not chosen one. WS_CLIPCHILDREN keeps the
// frame's painting off the client window.
BOOL MDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = kMDIFrameClass;
    cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

BOOL MDIFrameWnd::OnCreateClient(CREATESTRUCT* cs, CreateContext*) {
    // The Window popup is looked up in the menu the frame has now, so the menu must be attached
    // before this runs for the popup to be found.
    return CreateClient(cs, GetWindowMenuPopup(GetMenu()));
}

BOOL MDIFrameWnd::CreateClient(CREATESTRUCT*, HMENU windowMenu) {
    RegisterClassLibraryClasses();
    HMENU wm = windowMenu;
    // For a child window the menu argument carries its control ID, here IDW_PANE_FIRST. The
    // address of wm reaches WM_CREATE in MDIClientProc.
    m_hWndMDIClient =
        CreateWindowEx(WS_EX_CLIENTEDGE, kMDIClientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                       m_hWnd, reinterpret_cast<HMENU>(std::uintptr_t(IDW_PANE_FIRST)), nullptr, &wm);
    return m_hWndMDIClient != nullptr;
}

// Recognises the Window popup by its commands, not its caption: any item with an ID from
// ID_WINDOW_NEW to ID_WINDOW_NEW + 15 is enough. The search runs from the right, so the rightmost
// match wins, and null means there is none.
HMENU MDIFrameWnd::GetWindowMenuPopup(HMENU bar) {
    if (!bar) return nullptr;
    for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
        HMENU pop = GetSubMenu(bar, i);
        if (!pop) continue;
        for (int k = 0; k < GetMenuItemCount(pop); ++k) {
            const UINT id = GetMenuItemID(pop, k);
            if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_NEW + 15) return pop;
        }
    }
    return nullptr;
}

// Without a client window the result is null and the maximised flag is FALSE. The out parameter
// may be null.
HWND MDIFrameWnd::MDIGetActiveHwnd(BOOL* maximized) const {
    BOOL max = FALSE;
    HWND h = m_hWndMDIClient
                 ? reinterpret_cast<HWND>(::plat::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, LPARAM(&max)))
                 : nullptr;
    if (maximized) *maximized = max;
    return h;
}

MDIChildWnd* MDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    // Gives null also when the active window has no MDIChildWnd object behind it.
    return dynamic_cast<MDIChildWnd*>(Wnd::FromHandle(MDIGetActiveHwnd(maximized)));
}

void MDIFrameWnd::MDIActivate(HWND child) { ::plat::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, WPARAM(child), 0); }
void MDIFrameWnd::MDINext() { ::plat::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void MDIFrameWnd::MDIMaximize(HWND child) { ::plat::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, WPARAM(child), 0); }
void MDIFrameWnd::MDIRestore(HWND child) { ::plat::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, WPARAM(child), 0); }
void MDIFrameWnd::MDITile(UINT how) { ::plat::SendMessage(m_hWndMDIClient, WM_MDITILE, how, 0); }
void MDIFrameWnd::MDICascade() { ::plat::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void MDIFrameWnd::MDIIconArrange() { ::plat::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }

// The Window popup of the new menu goes along, so that OnInitMenuPopup can recognise it when it
// opens.
void MDIFrameWnd::MDISetMenu(HMENU menu) {
    ::plat::SendMessage(m_hWndMDIClient, WM_MDISETMENU, WPARAM(menu), LPARAM(GetWindowMenuPopup(menu)));
}

// Null asks for the frame's default menu. A menu already in place is not set again.
void MDIFrameWnd::OnUpdateFrameMenu(HMENU alternate) {
    HMENU menu = alternate ? alternate : m_hMenuDefault;
    if (menu && GetMenu() != menu) MDISetMenu(menu);
}

FrameWnd* MDIFrameWnd::GetActiveFrame() {
    MDIChildWnd* c = MDIGetActive();
    return c ? static_cast<FrameWnd*>(c) : this;
}

BOOL MDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // The active child gets the first chance at a command, and the frame handles only what the
    // child declines.
    if (MDIChildWnd* c = MDIGetActive(); c && c->OnCmdMsg(id, code, extra, info)) return TRUE;
    return FrameWnd::OnCmdMsg(id, code, extra, info);
}

BOOL MDIFrameWnd::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // A zero lParam means a menu or accelerator, not a control. The ID is an index into the
    // visible children in z-order, the same list OnInitMenuPopup numbers: FIRST_MDICHILD_ID + 2
    // picks the third.
    if (lp == 0 && id >= FIRST_MDICHILD_ID && id < FIRST_MDICHILD_ID + 9) {
        std::vector<HWND> kids = Children(m_hWndMDIClient, true);
        const size_t k = id - FIRST_MDICHILD_ID;
        if (k < kids.size()) {
            if (IsIconic(kids[k])) MDIRestore(kids[k]);
            MDIActivate(kids[k]);
        }
        // IDs in this range are used up here even when no child has that index.
        return TRUE;
    }
    // The active child sees the command first (its accelerators come here from the frame).
    if (MDIChildWnd* c = MDIGetActive(); c && c->OnCommand(wp, lp)) return TRUE;
    return FrameWnd::OnCommand(wp, lp);
}

BOOL MDIFrameWnd::PreTranslateMessage(MSG* m) {
    if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) {
        if (MDIChildWnd* c = MDIGetActive()) {
            HACCEL a = c->GetDefaultAccelerator();
            // The child's table is tried before the frame's, but the command goes to the frame
            // window, whose OnCommand then offers it to the active child.
            if (a && TranslateAccelerator(m_hWnd, a, m)) return TRUE;
        }
        if (m_hAccelTable && TranslateAccelerator(m_hWnd, m_hAccelTable, m)) return TRUE;
    }
    return FALSE;
}

LRESULT MDIFrameWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) { return FrameWnd::WindowProc(msg, wp, lp); }

void MDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    BOOL max = FALSE;
    MDIChildWnd* c = MDIGetActive(&max);
    Document* doc = c ? c->GetActiveDocument() : nullptr;
    std::string t = m_strTitle;
    // The document name is added only while the child is maximised: "App" becomes "App -
    // [Report]".
    if (addToTitle && doc && max) t += " - [" + doc->GetTitle() + "]";
    SetWindowText(t.c_str());
}

void MDIFrameWnd::RecalcLayout(BOOL notify) { FrameWnd::RecalcLayout(notify); }

void MDIFrameWnd::OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu) {
    // The list is rebuilt each time the popup recorded for the client opens, so it follows the
    // current children, titles and z-order.
    if (!sysMenu && popup && popup == Clients()[m_hWndMDIClient].windowMenu) {
        // The Window menu lists the visible children: "&1 title", the active one checked.
        for (UINT k = 0; k < 9; ++k) DeleteMenu(popup, FIRST_MDICHILD_ID + k, MF_BYCOMMAND);
        // Once the old entries are gone, the separator above them is last and is removed too.
        // Otherwise each opening would add another one.
        const int n = GetMenuItemCount(popup);
        // A submenu's state holds its item count in the high byte, which can look like MF_SEPARATOR.
        if (n > 0 && !GetSubMenu(popup, n - 1) && (GetMenuState(popup, UINT(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
            DeleteMenu(popup, UINT(n - 1), MF_BYPOSITION);
        std::vector<HWND> kids = Children(m_hWndMDIClient, true);
        HWND active = MDIGetActiveHwnd();
        // Limited to nine entries, matching the IDs deleted above and those OnCommand accepts. The
        // separator is added only when there is at least one child.
        for (size_t k = 0; k < kids.size() && k < 9; ++k) {
            if (k == 0) AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
            const std::string text = "&" + std::to_string(k + 1) + " " + GetWindowTextString(kids[k]);
            AppendMenu(popup, MF_STRING | (kids[k] == active ? UINT(MF_CHECKED) : 0u), FIRST_MDICHILD_ID + k,
                       text.c_str());
        }
    }
    FrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

// Opens another frame on the active child's document through the document's template. Without a
// child, document or template it does nothing.
void MDIFrameWnd::OnWindowNew() {
    MDIChildWnd* c = MDIGetActive();
    Document* doc = c ? c->GetActiveDocument() : nullptr;
    DocTemplate* t = doc ? doc->GetDocTemplate() : nullptr;
    if (!t) return;
    if (FrameWnd* f = t->CreateNewFrame(doc, c)) t->InitialUpdateFrame(f, doc, TRUE);
}

void MDIFrameWnd::OnUpdateMDIWindowCmd(CmdUI* ui) { ui->Enable(MDIGetActiveHwnd() != nullptr); }

// MDI children.

MDIChildWnd::MDIChildWnd() = default;

// The child's parent is the client window, so the frame is two levels up.
MDIFrameWnd* MDIChildWnd::GetMDIFrame() const {
    HWND client = ::plat::GetParent(m_hWnd);
    return dynamic_cast<MDIFrameWnd*>(Wnd::FromHandle(client ? ::plat::GetParent(client) : nullptr));
}

BOOL MDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = kFrameClass;
    cs.style |= WS_CHILD | WS_CLIPSIBLINGS;
    // Created hidden, so the window appears only when it is shown explicitly, as ActivateFrame
    // does.
    cs.style &= ~WS_VISIBLE;
    cs.dwExStyle |= WS_EX_MDICHILD;
    return TRUE;
}

BOOL MDIChildWnd::LoadFrame(UINT resourceId, DWORD style, Wnd* parent, CreateContext* context) {
    if (style == 0) style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    // Falls back to the main window when no parent is given. Loading fails unless that is an MDI
    // frame whose client already exists.
    auto* frame = dynamic_cast<MDIFrameWnd*>(parent ? parent : GetMainWnd());
    if (!frame || !frame->m_hWndMDIClient) return FALSE;
    m_nIDHelp = resourceId;
    if (context && context->newDocTemplate) {
        // These come from the template: the menu is handed to the frame on activation, and the
        // accelerators are returned by GetDefaultAccelerator.
        m_hMenuShared = context->newDocTemplate->m_hMenuShared;
        m_hAccelShared = context->newDocTemplate->m_hAccelTable;
    }
    RECT client;
    ::plat::GetClientRect(frame->m_hWndMDIClient, &client);
    // Hidden children count too, and the offset starts over after eight. With ten children and a
    // caption height of 20, n is 2 and the offset 48. The size is three quarters of the client,
    // but at least 100 by 80.
    const int n = int(Children(frame->m_hWndMDIClient, false).size() % 8);
    const int off = n * (GetSystemMetrics(SM_CYCAPTION) + 4);
    const RECT rc{off, off, off + std::max(100, client.right * 3 / 4), off + std::max(80, client.bottom * 3 / 4)};
    m_pendingContext = context;
    if (!CreateEx(WS_EX_MDICHILD, nullptr, "", style, rc, frame->m_hWndMDIClient, 0, context)) return FALSE;
    m_pendingContext = nullptr;
    return TRUE;
}

HACCEL MDIChildWnd::GetDefaultAccelerator() {
    return m_hAccelShared ? m_hAccelShared : FrameWnd::GetDefaultAccelerator();
}

void MDIChildWnd::MDIDestroy() { ::plat::SendMessage(::plat::GetParent(m_hWnd), WM_MDIDESTROY, WPARAM(m_hWnd), 0); }
void MDIChildWnd::MDIActivate() { ::plat::SendMessage(::plat::GetParent(m_hWnd), WM_MDIACTIVATE, WPARAM(m_hWnd), 0); }
void MDIChildWnd::MDIMaximize() { ::plat::SendMessage(::plat::GetParent(m_hWnd), WM_MDIMAXIMIZE, WPARAM(m_hWnd), 0); }
void MDIChildWnd::MDIRestore() { ::plat::SendMessage(::plat::GetParent(m_hWnd), WM_MDIRESTORE, WPARAM(m_hWnd), 0); }

void MDIChildWnd::ActivateFrame(int cmdShow) {
    BOOL max = FALSE;
    MDIFrameWnd* frame = GetMDIFrame();
    HWND active = frame ? frame->MDIGetActiveHwnd(&max) : nullptr;
    // -1 lets the state be chosen here: maximised if another child is active and maximised,
    // restored if this one is minimised, otherwise just shown.
    if (cmdShow == -1)
        cmdShow = (max && active != m_hWnd) ? SW_SHOWMAXIMIZED : (IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW);
    ShowWindow(cmdShow);
    MDIActivate();
    // ShowWindow alone does not set the client's maximised flag; this message does.
    if (frame && cmdShow == SW_SHOWMAXIMIZED) MDIMaximize();
}

void MDIChildWnd::OnMDIActivate(BOOL activate, HWND, HWND) {
    MDIFrameWnd* frame = GetMDIFrame();
    View* v = GetActiveView();
    if (activate) {
        // A null m_hMenuShared makes the frame use its default menu. Deactivation leaves the menu
        // alone, since the next child's activation or ChildGone sets it.
        if (frame) frame->OnUpdateFrameMenu(m_hMenuShared);
        if (v) v->OnActivateView(TRUE, v, v);
    } else if (v) {
        v->OnActivateView(FALSE, v, v);
    }
    if (frame) frame->OnUpdateFrameTitle(TRUE);
}

LRESULT MDIChildWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MDIACTIVATE: {
        HWND activated = reinterpret_cast<HWND>(lp);
        OnMDIActivate(activated == m_hWnd, activated, reinterpret_cast<HWND>(wp));
        return 0;
    }
    case WM_DESTROY: {
        // The parent is read before the base class handles the destruction, and ChildGone then
        // uses it to pick a successor.
        HWND client = ::plat::GetParent(m_hWnd);
        const LRESULT r = FrameWnd::WindowProc(msg, wp, lp);
        ChildGone(client, m_hWnd);
        return r;
    }
    // Goes through the client so that its record stays in step; if this child is already active,
    // Activate returns at once.
    case WM_CHILDACTIVATE: MDIActivate(); return 0;
    default: break;
    }
    return FrameWnd::WindowProc(msg, wp, lp);
}

LRESULT MDIChildWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) { return FrameWnd::DefWindowProc(msg, wp, lp); }

void MDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    Document* doc = GetActiveDocument();
    if (addToTitle && doc) SetWindowText(doc->GetTitle().c_str());
    // The frame's title can contain this document's name, so it is refreshed as well.
    if (MDIFrameWnd* f = GetMDIFrame()) f->OnUpdateFrameTitle(TRUE);
}

// Destruction goes through the client, which destroys the window; the child's WM_DESTROY handler
// then leads to ChildGone.
BOOL MDIChildWnd::DestroyWindow() {
    HWND client = ::plat::GetParent(m_hWnd);
    if (!m_hWnd) return FALSE;
    ::plat::SendMessage(client, WM_MDIDESTROY, WPARAM(m_hWnd), 0);
    return TRUE;
}

int MDIChildWnd::OnMouseActivate(HWND top, UINT hit, UINT msg) {
    // A click anywhere that reaches this handler activates the child before the base class decides
    // how to treat the click.
    MDIActivate();
    return FrameWnd::OnMouseActivate(top, hit, msg);
}

BOOL MDIChildWnd::PreTranslateMessage(MSG*) { return FALSE; }  // the MDI frame translates its keys

}  // namespace plat
