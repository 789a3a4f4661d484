/*
 * Runs the child window around a schematic view and the start and end of the editor behind it.
 * Initialize starts the editor core, loads the symbol descriptions and registers the window class
 * that PreCreateWindow names, so it must come before the first frame. Each frame has its own
 * canvas, which becomes the editor's frame context on activation and is released in OnDestroy.
 * Menu commands and accelerators pass through OnCommand to the active view's MenuCommand. Messages
 * from the shell arrive in WindowProc, where some only set flags that PreCreateWindow and OnSize
 * use later.
 */
#include "symframe.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "cmedit.h"
#include "edstart.h"
#include "menufile.h"
#include "plugapp/mixtmpl.h"
#include "partbank.h"
#include "plugnotify.h"
#include "symdoc.h"
#include "symview.h"
#include "panekit.h"
#include "tooltab.h"

using namespace plat;

// Shared by all frames. Initialize fills in the main frame and the template, and methods that need
// the template test it for null first.
MDIFrameWnd* CSymbolFrame::m_pMDIFrame = nullptr;
HINSTANCE CSymbolFrame::m_hInstance = nullptr;
void* CSymbolFrame::m_pDLL = nullptr;
CMixMDITemplate* CSymbolFrame::m_pDocTemplate = nullptr;
HMENU CSymbolFrame::m_hMenu = nullptr;
int CSymbolFrame::m_iInitialized = 0;
int CSymbolFrame::m_bCreateInvisible = 0;
// PreCreateWindow asks for the class by this name, so it must be the one Initialize registers.
const char* CSymbolFrame::s_frameClass = "SchematicFrame";

namespace {

// Command numbers that ProcessAcceleratorCmd recognises. They must agree with the accelerator
// tables; kNextWindow is handled by the frame, the others go to the view.
enum : UINT {
    kAccelUndo = 1058,
    kAccelDelete = 1004,
    kAccelPaste = 1070,
    kAccelCopy = 1021,
    kAccelCut = 1003,
    kAccelWire = 9026,
    kAccelProperty = 1026,
    kAccelZoomAll = 1060,
    kAccelZoomIn = 1062,
    kAccelZoomOut = 1064,
    kNextWindow = 57680
};

std::map<std::string, std::string>& Descriptions() {
    static std::map<std::string, std::string> m;
    return m;
}

bool ProjectHolds() { return project_window("ProjectCmdUI") != nullptr; }

}  // namespace

// The result points into one static buffer and holds only until the next successful look-up, so a
// caller that keeps the text must copy it. Null means no name, an empty table or an unknown
// symbol.
const char* symbol_description(const char* name) {
    static std::string buf;
    if (!name || Descriptions().empty()) return nullptr;
    auto it = Descriptions().find(name);
    if (it == Descriptions().end()) return nullptr;
    buf = it->second;
    return buf.c_str();
}

CSymbolFrame::CSymbolFrame() {
    // A 0 from the profile suppresses only the first zoom, because OnSize sets the value back to
    // 1.
    if (WinApp* app = GetApp()) m_zoomOnMax = int(app->GetProfileInt("Setting", "ZoomOnMax", 1));
}

CSymbolFrame::~CSymbolFrame() = default;

void CSymbolFrame::OnDestroy() {
    // A frame that goes while another stays active (a design the project opened for a check)
    // must not stay the editor's frame: the next menu lock would draw through it.
    if (frame_context() == &m_canvas) set_frame_context(nullptr);
    // The canvas is a member bound to this window, so it is released while the window still
    // exists, before the base class handles the destruction.
    io_release_window_canvas(&m_canvas);
    MDIChildWnd::OnDestroy();
}

void CSymbolFrame::Initialize(CMixMDITemplate* tmpl) {
    WinApp* app = GetApp();
    // editor_init reports success as 0, which is turned round here so that 1 means ready.
    m_iInitialized = editor_init(app ? app->m_lpCmdLine.c_str() : "") == 0 ? 1 : 0;
    m_pMDIFrame = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    m_pDocTemplate = tmpl;
    BuildSymbolDescriptionMap();
    WNDCLASS wc;
    // Terminate leaves the class registered, so a second Initialize must find it and not register
    // it again.
    if (!GetClassInfo(nullptr, s_frameClass, &wc)) {
        wc = WNDCLASS{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = ClassLibraryWndProc;
        wc.hInstance = m_hInstance;
        wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(32512));
        wc.hIcon = LoadIcon(m_hInstance, MAKEINTRESOURCE(IDR_SCHEMATIC));
        wc.lpszClassName = s_frameClass;
        RegisterClass(wc);
    }
}

void CSymbolFrame::Terminate() {
    DestroySymbolDescriptionMap();
    editor_cleanup();
    m_iInitialized = 0;
}

void CSymbolFrame::SetDllHandle(void* dll) {
    m_pDLL = dll;
    // Passes on m_hInstance and not the argument, so that member must be set before this call.
    io_set_module(m_hInstance);
}

void CSymbolFrame::BuildSymbolDescriptionMap() {
    std::string base;
    if (WinApp* app = GetApp()) base = app->GetProfileString("Brevinor", "~p3", "");
    // Without a configured installation folder the table is looked for below the program's own
    // folder.
    if (base.empty()) base = PathDirectory(ProgramPath());
    std::ifstream in(ResolvePath(PathJoin(base, "kvd/lib/symdesc.tbl")));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t end = line.find_first_of(" \t");
        // The name must start in the first column, have at most 275 characters and be followed by
        // a blank or tab. Other lines are skipped silently.
        if (end == 0 || end == std::string::npos || end > 275) continue;
        const std::size_t rest = line.find_first_not_of(" \t", end);
        if (rest == std::string::npos || line[rest] != '"') continue;
        const std::size_t close = line.find('"', rest + 1);
        if (close == std::string::npos || close == rest + 1) continue;
        // For the line res "Resistor" the name ends at 3 and the quotes stand at 4 and 13, which
        // leaves 13 - 4 - 1 = 8 characters. Empty or unclosed quotes were skipped above.
        std::string text = line.substr(rest + 1, close - rest - 1);
        if (text.size() > 151) text.resize(151);
        // A name that occurs twice keeps the later description.
        Descriptions()[line.substr(0, end)] = text;
    }
}

void CSymbolFrame::DestroySymbolDescriptionMap() { Descriptions().clear(); }

const MessageMap* CSymbolFrame::GetMessageMap() const {
    static const MessageMap map{MDIChildWnd::GetMessageMap(),
                                {
                                    MapCommand(ID_PAINT_PASS_ON, &CSymbolFrame::OnRepaintIgnore),
                                    MapCommand(ID_PAINT_PASS_OFF, &CSymbolFrame::OnRepaintRestore),
                                    MapCommand(ID_SHELL_CLOSE, &CSymbolFrame::OnCloseCommand),
                                }};
    return &map;
}

BOOL CSymbolFrame::PreCreateWindow(CREATESTRUCT& cs) {
    cs.lpszClass = s_frameClass;
    // The flag is static, so every frame made while it is set becomes a bare window of one by one
    // at -1,-1, until WM_EDITOR_INVISIBLE clears it.
    if (m_bCreateInvisible) {
        cs.style &= ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        cs.x = cs.y = -1;
        cs.cx = cs.cy = 1;
    }
    return MDIChildWnd::PreCreateWindow(cs);
}

int CSymbolFrame::OnCreate(CREATESTRUCT* cs) {
    // The canvas is bound to the window first, so whatever the base handler sets going finds it
    // ready.
    CreateFrame();
    return MDIChildWnd::OnCreate(cs) == -1 ? -1 : 0;
}

int CSymbolFrame::CreateFrame() {
    io_init_frame_canvas(m_hInstance, m_hWnd, &m_canvas);
    io_set_main_window(GetMainHwnd());
    return 0;
}

CSymbolView* CSymbolFrame::EditorView() const { return dynamic_cast<CSymbolView*>(GetActiveView()); }

// m_activationHold swallows a single activation and is then cleared. Without a project window it
// is dropped beforehand, so a hold left behind cannot block the frame.
void CSymbolFrame::ActivateFrame(int cmdShow) {
    if (!ProjectHolds()) m_activationHold = 0;
    if (!m_activationHold) {
        if (cmdShow == -1 || cmdShow == 1) BringWindowToTop(m_hWnd);
        MDIChildWnd::ActivateFrame(cmdShow);
    }
    m_activationHold = 0;
}

void CSymbolFrame::OnMDIActivate(BOOL activate, HWND activated, HWND deactivated) {
    if (m_pDocTemplate) {
        auto* a = dynamic_cast<FrameWnd*>(Wnd::FromHandle(activated));
        auto* d = dynamic_cast<FrameWnd*>(Wnd::FromHandle(deactivated));
        // The frame gaining or losing activation always comes first and the other one second,
        // which is why the two are swapped when activate is false.
        m_pDocTemplate->OnFrameActivate(activate ? 1 : 0, activate ? a : d, activate ? d : a);
    }
    MDIFrameWnd* mdi = GetMDIFrame();
    CSymbolView* v = EditorView();
    if (activate) {
        // Set before the canvas is activated and the part bank is told, so that both work with
        // this frame and not the previous one.
        set_frame_context(&m_canvas);
        if (v) {
            if (mdi) mdi->SetActiveView(v, FALSE);
            if (HWND main = GetMainHwnd()) plat::SendMessage(main, plat::WM_SETMESSAGESTRING, 0, LPARAM("Ready"));
            v->ActivateCanvas();
            if (HWND pb = GetPartbankHandle())
                plat::SendMessage(pb, PARTBANK_ACTIVE_FRAME, WPARAM(m_hWnd), LPARAM("-s"));
        }
    } else if (v && mdi && mdi->GetActiveView() == v) {
        // Cleared only if it is still this frame's view; otherwise the view that another frame has
        // just made active would be lost.
        mdi->SetActiveView(nullptr, FALSE);
    }
    MDIChildWnd::OnMDIActivate(activate, activated, deactivated);
}

BOOL CSymbolFrame::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // A high word of 1 marks an accelerator. One that is not recognised goes to the base class,
    // even if its number lies in the menu range below.
    if (HIWORD(wp) == 1) {
        if (ProcessAcceleratorCmd(id)) return TRUE;
    } else if (id >= 0x4000 && id <= 0x5FFE) {
        if (CSymbolView* v = EditorView()) v->MenuCommand(id);
        // Commands in this range end here even without a view, so the base class never sees them.
        return TRUE;
    }
    return MDIChildWnd::OnCommand(wp, lp);
}

LRESULT CSymbolFrame::ProcessAcceleratorCmd(UINT id) {
    CSymbolView* v = EditorView();
    if (id == kAccelCopy) {
        // When the part bank is the active window, the copy key belongs to it and not to the
        // schematic.
        if (HWND pb = GetPartbankHandle(); pb && GetActiveWindow() == pb) {
            plat::SendMessage(pb, WM_COPY, 0, 0);
            return 1;
        }
    }
    switch (id) {
    case kAccelCut:
    case kAccelDelete:
    case kAccelCopy:
    case kAccelProperty:
    case kAccelUndo:
    case kAccelZoomAll:
    case kAccelZoomIn:
    case kAccelZoomOut:
    case kAccelPaste:
    case kAccelWire:
    case 57669:
    case 57670:
        if (v) v->MenuCommand(id);
        // Counts as handled even when there is no view to receive it.
        return 1;
    case kNextWindow:
        if (MDIFrameWnd* f = GetMDIFrame()) f->MDINext();
        return 1;
    default: return 0;
    }
}

BOOL CSymbolFrame::PreTranslateMessage(MSG* m) {
    // FALSE leaves the message to normal dispatch; only the base class's pre-processing is
    // bypassed while repainting is held.
    if (m_repaintIgnore && (m->message == WM_PAINT || m->message == WM_NCPAINT || m->message == WM_NCACTIVATE))
        return FALSE;
    if (MDIChildWnd::PreTranslateMessage(m)) return TRUE;
    if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) {
        if (HWND p = project_window()) {
            CSymbolView* v = EditorView();
            PluginNotify n{m_hWnd,
                           SENDER_SCHEMATIC,
                           PN_MENU_HANDLE,
                           v ? static_cast<void*>(v->GetDocument()) : nullptr,
                           0,
                           nullptr,
                           0,
                           0};
            // The call is synchronous, so the notice can live on the stack and the project can
            // answer in it. Its answer in text is not a string but an accelerator table handle, or
            // null when it has none.
            plat::SendMessage(p, WM_NOTIFY, 0, LPARAM(&n));
            if (n.text)
                return TranslateAccelerator(GetMainHwnd(), reinterpret_cast<HACCEL>(const_cast<char*>(n.text)), m);
        }
    }
    return FALSE;
}

void CSymbolFrame::OnSize(UINT type, int cx, int cy) {
    // The title update and the zoom below can cause another size message, which must not start
    // this work again.
    if (m_inSize) return;
    m_inSize = true;
    const bool max = type == SIZE_MAXIMIZED;
    RECT r{0, 0, cx, cy};
    MDIChildWnd::OnSize(type, cx, cy);
    // A minimised frame has no useful client size, so the view keeps its last one.
    if (type != SIZE_MINIMIZED)
        if (HWND view = GetDlgItem(int(IDW_PANE_FIRST))) plat::MoveWindow(view, r.left, r.top, r.right, r.bottom, 1);
    if (MDIFrameWnd* f = GetMDIFrame()) f->OnUpdateFrameTitle(max ? FALSE : TRUE);
    if (max) {
        // Skips the zoom for this one maximising and arms it for the next, whether the 0 came from
        // the profile or from WM_SHELL_BEFORE_CLIENT.
        if (m_zoomOnMax == 0 || m_bCreateInvisible) {
            m_zoomOnMax = 1;
        } else if (CSymbolView* v = EditorView()) {
            v->ActivateCanvas();
            v->ExecuteCommand(":zoom .99");
        }
    }
    m_inSize = false;
}

int CSymbolFrame::OnMouseActivate(HWND top, UINT hit, UINT msg) {
    // Windows sends this before the button message, so the click already finds this frame's canvas
    // active.
    if (CSymbolView* v = EditorView()) v->ActivateCanvas();
    return MDIChildWnd::OnMouseActivate(top, hit, msg);
}

// Called by CSymbolDoc::RefreshFrameMenu after the template has built its menu. Returns 0 when an
// old menu was destroyed here, otherwise 1.
int CSymbolFrame::ReloadMenu() {
    if (!m_pDocTemplate) return 1;
    // A menu of its own that the template did not take away goes (the template's is kept).
    int result = 1;
    // The template may already have destroyed the old handle, hence IsMenu, and a handle equal to
    // the template's is still in use.
    if (m_hMenuShared && IsMenu(m_hMenuShared) && m_hMenuShared != m_pDocTemplate->m_hMenuShared) {
        DestroyMenu(m_hMenuShared);
        result = 0;
    }
    m_hMenuShared = m_pDocTemplate->m_hMenuShared;
    // Only the active child's menu shows in the main window; other frames just keep the new handle
    // for later.
    if (MDIFrameWnd* f = GetMDIFrame(); f && f->MDIGetActive() == this) f->OnUpdateFrameMenu(m_hMenuShared);
    return result;
}

void CSymbolFrame::OnClose() {
    CSymbolView* v = EditorView();
    if (!GetActiveView()) {
        MDIChildWnd::OnClose();
        return;
    }
    Document* doc = v ? v->GetDocument() : nullptr;
    // An active view of another kind, or one without a document, leaves the frame open.
    if (!v || !doc) return;
    // Fetched before the close, since the document may be gone afterwards. The code after it uses
    // only this pointer and static members.
    DocTemplate* t = doc->GetDocTemplate();
    if (v->SaveDesign(doc->GetPathName().c_str(), 0)) {
        // CSymbolDoc::IsModified reads this state from the view, so the base class finds nothing
        // left to save.
        v->SetDesignModified(0);
        MDIChildWnd::OnClose();
    }
    // When the last document of this template has gone, the other templates whose document name
    // equals the tool group are told so with a null document.
    if (t && !t->GetFirstDocPosition() && m_pDocTemplate) {
        if (WinApp* app = GetApp(); app && app->m_pDocManager)
            for (DocTemplate* other : app->m_pDocManager->GetTemplates())
                if (other != t && other->GetDocString(DocTemplate::docName) == m_pDocTemplate->m_toolGroup)
                    other->RemoveDocument(nullptr);
    }
}

int CSymbolFrame::OnFlyOutToolBar(UINT id, void* tool_info) {
    const std::vector<unsigned> ids = flyout_buttons(int(id));
    // 0 tells the sender that this button has no fly-out.
    if (ids.empty() || !m_pDocTemplate) return 0;
    CreateFlyOutToolPane(m_pDocTemplate->m_toolGroup.c_str(), ids.data(), unsigned(ids.size()), tool_info);
    return 1;
}

int CSymbolFrame::CreateDummy() {
    static bool made = false;
    if (made || !m_pDocTemplate) return 1;
    // Set before the document is opened, so a call that comes in meanwhile returns at once. The
    // empty document is made hidden and closed again, once per run.
    made = true;
    if (Document* d = m_pDocTemplate->OpenDocumentFile(nullptr, FALSE)) {
        if (MDIFrameWnd* f = GetMDIFrame(); f && !IsZoomed(m_hWnd)) f->MDIRestore(m_hWnd);
        d->OnCloseDocument();
    }
    return 1;
}

LRESULT CSymbolFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SHELL_TEXT_COMMAND:
        if (lp) {
            // Copied first, so that the commands do not depend on the sender's buffer while they
            // run.
            const std::string text = reinterpret_cast<const char*>(lp);
            run_commands(text.c_str());
        }
        return 1;
    case WM_FRAME_FLYOUT: return OnFlyOutToolBar(UINT(wp), reinterpret_cast<void*>(lp));
    // Acts once: the next maximising goes without a zoom and OnSize then restores the value.
    case WM_SHELL_BEFORE_CLIENT: m_zoomOnMax = 0; return 1;
    case WM_EDITOR_INVISIBLE: m_bCreateInvisible = int(wp); return 1;
    case WM_CANVAS_PRIVATE: {
        // The DDE link's notices go to the core's frame handler.
        CanvasEvent e{EV_PRIVATE, std::int16_t(wp), 0, 0, reinterpret_cast<void*>(lp)};
        if (m_canvas.event) m_canvas.event(&m_canvas, &e);
        return 0;
    }
    case WM_GETMINMAXINFO:
        // Allows frames down to 10 by 10; the base class is not asked, so it cannot raise the
        // limit again.
        if (auto* mm = reinterpret_cast<MINMAXINFO*>(lp)) mm->ptMinTrackSize = POINT{10, 10};
        return 0;
    default: break;
    }
    return MDIChildWnd::WindowProc(msg, wp, lp);
}
