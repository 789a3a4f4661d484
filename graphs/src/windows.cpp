// Graph windows on the class library: the graph document, the MDI child frame, the graphic
// and legend views, the template that makes them, the three window classes, the host's
// callback table and the manager that applies one action to every open graph window.
#include <cstring>
#include <typeinfo>
#include <vector>

#include "gwbase.h"
#include "gwstate.h"
#include "gwbuild.h"
#include "gwwindows.h"
#include "plugkit/plugmsg.h"

namespace gw {

namespace {

// Both views are created with this same id, so a lookup by id cannot tell them apart; the frame
// keeps a pointer to each and a window property for each.
constexpr UINT kGraphViewId = 36862;

class CYQGraphDoc;
class CYQGraphics;
class CYQGraphText;

class CYQGraphDoc : public Document {
public:
    // Null until the frame's OnCreateClient fills it in; OpenGraphDocument hands it out as the
    // result, and OnCloseDocument clears it.
    HWND frameWindow = nullptr;
    void OnCloseDocument() override;
};

class CYQGraphics : public View {
public:
    // The style given to CreateEx is replaced here, which is where the scroll bars come from.
    // InitializeYQGraphics must have registered the class name first.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.lpszClass = "GraphChild";
        cs.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnActivateView(BOOL activate, View* activated, View* deactivated) override;
    // The device context travels in wParam. WindowProc sends WM_PAINT to the base class only, so
    // the handler sees the message from here with a context already prepared.
    void OnDraw(HDC dc) override { GraphChildHandler(m_hWnd, WM_PAINT, WPARAM(dc), 0); }
};

class CYQGraphText : public View {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.lpszClass = "GraphTextChild";
        cs.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnDraw(HDC dc) override { GraphLegendProc(m_hWnd, WM_PAINT, WPARAM(dc), 0); }
};

class CYQGraphMDI : public MDIChildWnd {
public:
    CYQGraphics* graphicView = nullptr;
    CYQGraphText* legendView = nullptr;
    // Set once CloseGraph really starts. From then on WM_SIZE goes past the graph's frame handler,
    // which has already been told to close.
    int closing = 0;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        MDIChildWnd::PreCreateWindow(cs);
        cs.lpszClass = "MDIGraphChild";
        // Cleared after the base call, so that an edge the base class may have added is taken off
        // as well.
        cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
        // Beside a maximised child the graph is shown maximised: made so while hidden, it is built
        // once, at the size it is shown at.
        if (ChildrenMaximised(cs.hwndParent)) cs.style |= WS_MAXIMIZE;
        return TRUE;
    }
    BOOL OnCreateClient(CREATESTRUCT* cs, CreateContext* context) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* m) override;
    // Read from the library state at every key, so a table the host gives later serves the windows
    // already open.
    HACCEL GetDefaultAccelerator() override { return Lib().hostAccel; }
    void OnMDIActivate(BOOL activate, HWND activated, HWND deactivated) override {
        MDIChildWnd::OnMDIActivate(activate, activated, deactivated);
        if (auto cb = Lib().callbacks.onGraphMDIActivate)
            cb(activate, Wnd::FromHandle(activated), Wnd::FromHandle(deactivated));
    }
    void CloseGraph();
};

MultiDocTemplate* Template() {
    // Made on first use, not in the host's template list; it leaves the process with the
    // library (a host that unloads it has closed its graphs; one still open keeps it).
    struct Kept {
        // The view class named here does not decide the frame's content:
        // CYQGraphMDI::OnCreateClient makes both views itself without calling the base.
        MultiDocTemplate* t =
            new MultiDocTemplate(110, DocumentOf<CYQGraphDoc>(), FrameOf<CYQGraphMDI>(), ViewOf<CYQGraphics>());
        ~Kept() {
            if (!t->GetFirstDocPosition()) delete t;
        }
    };
    static Kept kept;
    return kept.t;
}

// Null when the main window is not a frame, or when no frame or view is active. A result other
// than null therefore also proves that the main window has an active frame.
View* MainActiveView() {
    FrameWnd* main = dynamic_cast<FrameWnd*>(GetMainWnd());
    if (!main) return nullptr;
    FrameWnd* active = main->GetActiveFrame();
    return active ? active->GetActiveView() : nullptr;
}

// Destroying the frame destroys its views, and a document with auto-delete on may be deleted with
// its last view. The flag is off meanwhile, so this object survives until the base call. It is put
// back before that call, which may delete the document, so nothing may touch a member afterwards.
void CYQGraphDoc::OnCloseDocument() {
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    if (frameWindow && Wnd::FromHandle(frameWindow)) ::plat::DestroyWindow(frameWindow);
    frameWindow = nullptr;
    m_bAutoDelete = autoDelete;
    DeleteContents();
    Document::OnCloseDocument();
}

// Runs inside OpenDocumentFile, while the frame is being created. The report pointer and the
// frame's properties are stored before the views are made, because each view handles WM_CREATE
// inside its CreateEx. Returning FALSE makes the creation of the frame fail.
BOOL CYQGraphMDI::OnCreateClient(CREATESTRUCT*, CreateContext* context) {
    if (context && context->currentDoc)
        if (auto* doc = dynamic_cast<CYQGraphDoc*>(context->currentDoc)) doc->frameWindow = m_hWnd;
    Lib().mdiClient = ::plat::GetParent(m_hWnd);
    SetProp(m_hWnd, KTI_PROP_HWND, m_hWnd);
    // The value 5 marks a graph frame: IsGraphFrame looks for it, and GraphWindowKind returns it.
    SetProp(m_hWnd, KTI_PROP_MDICHILD_TYPE, reinterpret_cast<HANDLE>(5));
    // Set by OpenGraphDocument just for the length of the opening, so it must be read here and not
    // kept.
    const GraphCreateRecord* rec = Lib().pendingCreate;
    GraphReport* report = rec ? rec->report : nullptr;
    if (ValidPointer(report))
        SetWindowLongPtr(m_hWnd, GRAPH_LONG_REPORT, reinterpret_cast<std::intptr_t>(report));
    else
        ErrorBox("Invalid GraphicsReport Pointer At Create");
    // Any first word other than zero becomes 1, so the property stored on the graphic view below
    // is 0 or 1.
    const int mapMode = rec && rec->words[0] ? 1 : 0;
    SetWindowLongPtr(m_hWnd, GRAPH_LONG_14, 0);
    SetWindowLongPtr(m_hWnd, GRAPH_LONG_6, 0);
    graphicView = new CYQGraphics;
    if (!graphicView->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{}, m_hWnd, kGraphViewId,
                               context)) {
        // A view that could not be created must not stay in the member, since CloseGraph takes any
        // pointer other than null for a usable view.
        graphicView = nullptr;
        return FALSE;
    }
    legendView = new CYQGraphText;
    if (!legendView->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{}, m_hWnd, kGraphViewId,
                              context)) {
        legendView = nullptr;
        return FALSE;
    }
    if (graphicView->m_hWnd && legendView->m_hWnd) {
        // With these properties the views can be found from the frame's handle alone, without the
        // C++ objects.
        SetProp(m_hWnd, KTI_PROP_GRAPHIC_CHILD, graphicView->m_hWnd);
        SetProp(m_hWnd, KTI_PROP_GRAPH_TEXT_CHILD, legendView->m_hWnd);
        SetProp(graphicView->m_hWnd, KTI_PROP_MAPMODE, reinterpret_cast<HANDLE>(std::intptr_t(mapMode)));
    } else {
        ErrorBox("Unable to Create Graphic or Graphic text Grandchild");
    }
    m_hMenuShared = Lib().hostMenu;
    return TRUE;
}

// The single way to close a graph, used by WM_CLOSE and by the shell's close command. The handlers
// of both views run before the frame's, while all windows still exist. They are called directly,
// because the views' WindowProc passes WM_CLOSE to the base class only.
void CYQGraphMDI::CloseGraph() {
    // A graph being printed stays until its job has ended; the close comes then.
    if (PrintingFrame(m_hWnd)) {
        DeferClose(m_hWnd);
        return;
    }
    closing = 1;
    GraphChildHandler(graphicView ? graphicView->m_hWnd : nullptr, WM_CLOSE, 0, 0);
    GraphLegendProc(legendView ? legendView->m_hWnd : nullptr, WM_CLOSE, 0, 0);
    GraphFrameHandler(m_hWnd, WM_CLOSE, 0, 0);
    Document* doc = GetActiveDocument();
    // Without an active view the frame reports no active document, so the graphic view is asked
    // instead.
    if (!doc && graphicView) doc = graphicView->GetDocument();
    // Kept last: closing the document destroys this frame, so no member may be used after it.
    CloseWithDocument(doc);
}

// The graph's handler sees a message first; a result other than zero ends it with 1, and zero
// passes it to the class library. WM_CREATE skips the handler, and WM_CLOSE does not reach the
// base class, so a close put off by printing leaves the window standing.
LRESULT CYQGraphMDI::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: return MDIChildWnd::WindowProc(msg, wp, lp);
    case WM_CLOSE: CloseGraph(); return 0;
    case WM_DESTROY: GraphFrameHandler(m_hWnd, WM_DESTROY, wp, lp); return MDIChildWnd::WindowProc(msg, wp, lp);
    case WM_SIZE:
        if (closing) return MDIChildWnd::WindowProc(msg, wp, lp);
        break;
    default: break;
    }
    if (GraphFrameHandler(m_hWnd, msg, wp, lp)) return 1;
    return MDIChildWnd::WindowProc(msg, wp, lp);
}

BOOL CYQGraphMDI::OnCommand(WPARAM wp, LPARAM lp) {
    // Tested before the host's callback, so the host cannot take over or block this command.
    if (LOWORD(wp) == ID_SHELL_CLOSE) {
        CloseGraph();
        return TRUE;
    }
    if (auto cb = Lib().callbacks.onGraphCommand; cb && cb(m_hWnd, LOWORD(wp), lp)) return TRUE;
    return MDIChildWnd::OnCommand(wp, lp);
}

BOOL CYQGraphMDI::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    if (auto cb = Lib().callbacks.onGraphCmdMsg) {
        // Starts as 1, so a callback that claims the command without writing a result still counts
        // as having handled it.
        int result = 1;
        if (cb(id, code, extra, info, m_hWnd, &result)) return result;
    }
    return MDIChildWnd::OnCmdMsg(id, code, extra, info);
}

BOOL CYQGraphMDI::PreTranslateMessage(MSG* m) {
    if (auto cb = Lib().callbacks.getActiveGraphDialog) {
        HWND dlg = nullptr;
        cb(&dlg);
        // While such a dialog is on screen its answer is final and the accelerators below are not
        // tried. A hidden or minimised dialog does not hold them back.
        if (dlg && IsWindow(dlg) && plat::IsWindowVisible(dlg) && !IsIconic(dlg)) return IsDialogMessage(dlg, m);
    }
    if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST)
        if (HACCEL a = GetDefaultAccelerator(); a && TranslateAccelerator(m_hWnd, a, m)) return TRUE;
    return FALSE;
}

LRESULT CYQGraphics::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A right click in a graph makes its view the active one when a view of another kind was
    // active, so that commands which follow go to this graph. The click then continues to the
    // handler below.
    if (msg == WM_RBUTTONDOWN) {
        View* active = MainActiveView();
        if (active && !dynamic_cast<CYQGraphics*>(active))
            if (FrameWnd* main = dynamic_cast<FrameWnd*>(GetMainWnd())) main->GetActiveFrame()->SetActiveView(this);
    }
    switch (msg) {
    case WM_CREATE: {
        const LRESULT r = View::WindowProc(msg, wp, lp);
        GraphChildHandler(m_hWnd, WM_CREATE, 0, 0);
        // FALSE suppresses the activation notice, so OnActivateView is not run while the window is
        // still being created.
        if (FrameWnd* f = GetParentFrame()) f->SetActiveView(this, FALSE);
        return r;
    }
    case WM_DESTROY: GraphChildHandler(m_hWnd, WM_DESTROY, 0, 0); return View::WindowProc(msg, wp, lp);
    case WM_CLOSE: return View::WindowProc(msg, wp, lp);
    case WM_PAINT: return View::WindowProc(msg, wp, lp);  // painted once, through OnDraw
    case WM_HELP: {
        // F1 is passed to the host as if the help command had been chosen, and the host's answer
        // is returned. Without a callback the key is swallowed.
        auto cb = Lib().callbacks.graphDialogHelpFilter;
        if (!cb) return 0;
        MSG rec;
        rec.hwnd = m_hWnd;
        rec.message = WM_COMMAND;
        rec.wParam = plat::ID_HELP;
        rec.lParam = 0;
        return cb(&rec, plat::ID_HELP, 8100);
    }
    case WM_MENUSELECT: {
        // A high word of 0xFFFF with no menu handle means that the menu has closed, and is stored
        // as item 0. Only the low word of the host's long changes: with 0x00050003 stored, item
        // 300 (0x12C) gives 0x0005012C.
        const WORD item = (HIWORD(wp) == 0xFFFF && lp == 0) ? 0 : LOWORD(wp);
        if (HWND host = GetHWNDFrame()) SetWindowLong(host, 4, (GetWindowLong(host, 4) & ~0xFFFF) | item);
        return 0;
    }
    default: break;
    }
    if (GraphChildHandler(m_hWnd, msg, wp, lp)) return 1;
    return View::WindowProc(msg, wp, lp);
}

// Keeps the main window's active frame in step. On activation this view replaces another graphic
// view there; on deactivation it is removed only if it is still the current one. Both calls pass
// FALSE, since a notice would lead back into this method.
void CYQGraphics::OnActivateView(BOOL activate, View* activated, View* deactivated) {
    if (FrameWnd* main = dynamic_cast<FrameWnd*>(GetMainWnd())) {
        FrameWnd* f = main->GetActiveFrame();
        View* current = f ? f->GetActiveView() : nullptr;
        if (activate && current && dynamic_cast<CYQGraphics*>(current))
            f->SetActiveView(this, FALSE);
        else if (!activate && current == this && f)
            f->SetActiveView(nullptr, FALSE);
    }
    View::OnActivateView(activate, activated, deactivated);
}

LRESULT CYQGraphText::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        const LRESULT r = View::WindowProc(msg, wp, lp);
        GraphLegendProc(m_hWnd, WM_CREATE, 0, 0);
        return r;
    }
    case WM_DESTROY: GraphLegendProc(m_hWnd, WM_DESTROY, 0, 0); return View::WindowProc(msg, wp, lp);
    case WM_CLOSE:
    case WM_PAINT: return View::WindowProc(msg, wp, lp);
    case WM_ERASEBKGND:
        // The graph's handler may erase the background itself. Otherwise it is filled here and 1
        // is returned, so that Windows does not erase it again; if no brush can be made, the base
        // class does the work.
        if (GraphLegendProc(m_hWnd, msg, wp, lp)) return 1;
        {
            RECT rc;
            plat::GetClientRect(m_hWnd, &rc);
            HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
            if (!face) return View::WindowProc(msg, wp, lp);
            FillRect(reinterpret_cast<HDC>(wp), &rc, face);
            DeleteObject(face);
            return 1;
        }
    default: break;
    }
    if (GraphLegendProc(m_hWnd, msg, wp, lp)) return 1;
    return View::WindowProc(msg, wp, lp);
}

bool IsGraphFrame(HWND w) {
    return w && IsWindow(w) && !GetWindow(w, GW_OWNER) &&
           reinterpret_cast<std::intptr_t>(GetProp(w, KTI_PROP_MDICHILD_TYPE)) == 5;
}

// The enumeration also visits windows inside the children, so each one is tested by its property.
// The result is a snapshot, which lets a caller close windows while walking it. A client window
// that is unset or gone gives an empty list.
std::vector<HWND> GraphFrames() {
    std::vector<HWND> out;
    HWND client = Lib().mdiClient;
    if (!client || !IsWindow(client)) return out;
    EnumChildWindows(
        client,
        [](HWND w, LPARAM lp) -> BOOL {
            if (IsGraphFrame(w)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

// Kept between calls, but each call takes as many steps as there are frames and wraps at the end:
// three frames fill slots 0, 1 and 2, and the index is back at 0.
int g_collectIndex = 0;

}  // namespace

std::vector<HWND> GraphFrameList() { return GraphFrames(); }

// The template offers no way to pass the record, so it goes through pendingCreate, which
// OnCreateClient reads before OpenDocumentFile returns. It is cleared at once, so no later frame
// picks up an old record. The window is created hidden, and null is returned when no document was
// made.
HWND OpenGraphDocument(const GraphCreateRecord* record, const char* title) {
    Lib().pendingCreate = record;
    Document* doc = Template()->OpenDocumentFile(nullptr, FALSE);
    Lib().pendingCreate = nullptr;
    auto* gd = dynamic_cast<CYQGraphDoc*>(doc);
    if (!gd) return nullptr;
    gd->SetTitle(title ? title : "");
    // The caption was made before the document had this title, so it is refreshed.
    if (gd->frameWindow)
        if (auto* f = dynamic_cast<FrameWnd*>(Wnd::FromHandle(gd->frameWindow))) f->OnUpdateFrameTitle(TRUE);
    return gd->frameWindow;
}

// The result 1 means that the message was sent, not that the window is gone: a graph being printed
// closes later.
int CloseGraphWindow(HWND frame) {
    if (!frame) return 0;
    SendMessage(frame, WM_CLOSE, 0, 9999);
    return 1;
}

int CountGraphWindows() { return int(GraphFrames().size()); }

// The caller's array must have room for as many handles as CountGraphWindows reports.
int CollectGraphWindows(HWND* out) {
    const std::vector<HWND> frames = GraphFrames();
    for (HWND w : frames) {
        if (g_collectIndex < 0 || g_collectIndex >= int(frames.size())) g_collectIndex = 0;
        out[g_collectIndex++] = w;
        if (g_collectIndex >= int(frames.size())) g_collectIndex = 0;
    }
    return int(frames.size());
}

// The meaning of the argument depends on the action: an address for 0, 7, 16, 17 and 18, a switch
// for 15, and unused for the window actions. Actions above 18 return 0 at once; other numbers
// without a case change nothing and return 1.
int ForEachGraphWindow(int action, std::intptr_t argument) {
    if (action > 18) return 0;
    for (HWND w : GraphFrames()) {
        // An action on an earlier window may have closed this one since the list was taken.
        if (!IsWindow(w)) continue;
        GraphReport* r = ReportOfFrame(w);
        switch (action) {
        case 0: {
            using Visitor = BOOL (*)(HWND, std::intptr_t);
            // The argument points to a visitor and its own argument. A visitor that returns FALSE
            // stops the walk, and the whole call then returns 0.
            const auto* v = reinterpret_cast<const std::pair<Visitor, std::intptr_t>*>(argument);
            if (v && !v->first(w, v->second)) return 0;
            break;
        }
        case 1: SendMessage(w, WM_CLOSE, 0, 0); break;
        case 2: ShowWindow(w, SW_SHOW); break;
        case 3: ShowWindow(w, SW_HIDE); break;
        case 4:
            // Restoring is limited to minimised windows, because SW_RESTORE would also shrink a
            // maximised one.
            if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
            break;
        case 5:
            if (!IsIconic(w)) ShowWindow(w, SW_MINIMIZE);
            break;
        case 6: ShowWindow(w, SW_MAXIMIZE); break;
        case 7:
            if (r) {
                ApplyColourSet(r, reinterpret_cast<const COLORREF*>(argument));
                PaintTraceLegendWin(r);
            }
            break;
        case 15:
            if (IsPolar(r) && r->graphicChild)
                if (HWND fw = static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FLOAT_CURSOR_WIN)))
                    ShowWindow(fw, argument ? SW_SHOWNORMAL : SW_HIDE);
            break;
        case 16:
            if (r) ApplyFontSet(r, reinterpret_cast<const LOGFONT*>(argument));
            break;
        case 17:
            if (r && argument) {
                // Two integers in a row are read, so the argument must point to at least that
                // many.
                const int* words = reinterpret_cast<const int*>(argument);
                SetSymbols(r, words[0], words[1]);
            }
            break;
        case 18:
            if (r) {
                ApplyLineStyles(r, reinterpret_cast<const int*>(argument));
                PaintTraceLegendWin(r);
            }
            break;
        default: break;
        }
    }
    return 1;
}

// Climbs from the window through its parents to the first one that carries a kind. A graphic view
// has none set at creation, so it answers with its frame's 5. The MDI client and windows outside
// it without a kind give 0.
int GraphWindowKind(HWND w) {
    HWND client = Lib().mdiClient;
    if (!w || w == client) return 0;
    for (HWND p = w; p && p != client; p = GetParent(p))
        if (const auto kind = reinterpret_cast<std::intptr_t>(GetProp(p, KTI_PROP_MDICHILD_TYPE))) return int(kind);
    return 0;
}

// The answer for "none" is -1 and not null, so callers must compare with that. The flag is left
// alone when there is no client window, but it is written when the active child is not a graph.
HWND ActiveGraphWindow(BOOL* maximized) {
    HWND client = Lib().mdiClient;
    if (!client || !IsWindow(client)) return reinterpret_cast<HWND>(-1);
    HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    return IsGraphFrame(active) ? active : reinterpret_cast<HWND>(-1);
}

}  // namespace gw

using namespace gw;

// May be called again: the cursors are loaded once, and a class that already exists is left as it
// is and counted as a success.
BRV_C_API int InitializeYQGraphics(void) {
    return Guard<int>(0, [&]() -> int {
        RegisterClassLibraryClasses();
        // The classes belong to the program and not to this library, which is why they can outlive
        // it.
        const HINSTANCE self = GetModuleHandle(nullptr);
        HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        Library& g = Lib();
        if (!g.cursors[0]) {
            g.cursors[0] = LoadCursor(nullptr, "GRPHCURSOR");
            g.cursors[1] = LoadCursor(nullptr, "Zoom");
            // The cursors leave the process with the library, but for the one that a window
            // class, which outlives it, still names (and the one on the screen).
            struct Loaded {
                ~Loaded() {
                    WNDCLASS wc{};
                    const HINSTANCE self = GetModuleHandle(nullptr);
                    const HCURSOR named = GetClassInfo(self, "MDIGraphChild", &wc) ? wc.hCursor : nullptr;
                    // A cursor that the class still names, or that is showing, is left alone;
                    // destroying it would leave a dead handle in use.
                    for (int i = 0; i < 2; ++i)
                        if (HCURSOR& c = Lib().cursors[i]; c && c != named && c != GetCursor()) {
                            DestroyIcon(c);
                            c = nullptr;
                        }
                }
            };
            static Loaded loaded;
        }
        const struct {
            const char* name;
            UINT style;
            HICON icon;
            HCURSOR cursor;
        } classes[] = {
            {"MDIGraphChild", 0x84B, GraphIcon(), g.cursors[0]},
            {"GraphChild", 0x88B, nullptr, nullptr},
            {"GraphTextChild", 0x88B, nullptr, nullptr},
        };
        int result = 0;
        for (const auto& c : classes) {
            WNDCLASS wc;
            // Asked first, because registering a name a second time fails.
            if (GetClassInfo(self, c.name, &wc)) {
                result = 1;
                continue;
            }
            wc = WNDCLASS{};
            wc.style = c.style;
            wc.lpfnWndProc = ClassLibraryWndProc;
            // Room in each window for the GRAPH_LONG_ slots; OnCreateClient writes the report
            // pointer there.
            wc.cbWndExtra = GRAPH_EXTRA_BYTES;
            wc.hInstance = self;
            wc.hIcon = c.icon;
            wc.hCursor = c.cursor;
            wc.hbrBackground = grey;
            wc.lpszClassName = c.name;
            result = RegisterClass(wc);
        }
        return result;
    });
}

BRV_C_API const void* CGraphClass(void) { return &typeid(CYQGraphics); }
BRV_C_API const void* CGraphMDIClass(void) { return &typeid(CYQGraphMDI); }

BRV_C_API int CloseYQGraphicsWindows(void) {
    return Guard<int>(0, [&]() -> int {
        // Closes each document through its OnCloseDocument, which destroys its frame; CloseGraph
        // and its check for printing are not on this path.
        Template()->CloseAllDocuments(FALSE);
        return 1;
    });
}

BRV_C_API HMENU M_NotifyMenuToGraphics(HMENU menu) { return Lib().hostMenu = menu; }
BRV_C_API HACCEL M_NotifyAccToGraphics(HACCEL table) { return Lib().hostAccel = table; }

BRV_C_API void InitializeGraphicCallBacks(const GraphCallbacks* callbacks) {
    Guard([&] {
        // The table is copied as a whole, so the caller's may go away afterwards, and entries it
        // leaves null replace those set before.
        if (callbacks) Lib().callbacks = *callbacks;
    });
}

// Empties both the caller's table and the library's. With null only the library's is cleared, and
// null is returned.
BRV_C_API GraphCallbacks* ClearGraphCallbacks(GraphCallbacks* callbacks) {
    return Guard<GraphCallbacks*>(nullptr, [&]() -> GraphCallbacks* {
        if (callbacks) *callbacks = GraphCallbacks{};
        Lib().callbacks = GraphCallbacks{};
        return callbacks;
    });
}
