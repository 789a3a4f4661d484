// The circuit document, frame and view.
#include "plat/plat.h"
#include "jqdoc.h"

#include <strings.h>

#include <cstring>

#include "editor.h"
#include "graphglue.h"
#include "graphwin.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "notify.h"
#include "panekit.h"
#include "plugkit/plugnotify.h"
#include "reportwin.h"
#include "services.h"
#include "winmain.h"
#include "xrdio.h"

using namespace plat;

namespace jq {

namespace {

// Ties the circuit's document, frame and view to the command, frame and editor procedures, with
// the window handles and close flags kept in the shared state. Opening and saving go from the
// document through the template, and a new document closes the current one first. The frame
// records its handles before it creates the view, which in turn starts the editor. Closing asks
// once, through ConfirmClose, and the answer is remembered. With the property ProjectCmdUI set,
// closing the frame only hides it.
CJQIMDITemplate* Tmpl() { return S().CircuitTemplate; }

// Set while the shell's close-simulators command is being handled, so that it runs once.
struct ShellClose {
    int closing = 0;
};
// Once set, the flag stays set until ResetFrontEndState clears the state OwnState registered.
int& ClosingForShell() { return OwnState<ShellClose>().closing; }

// The characters a circuit's file name may not hold.
bool BadFileName(const std::string& path) {
    std::string name = PathFileName(path);
    // Takes the last four characters for the extension, without looking at them. "amp.sph" is
    // tested as "amp" and passes; "amp.v2.sph" is tested as "amp.v2" and is refused for its dot.
    // Shorter names are tested whole.
    if (name.size() >= 4) name.resize(name.size() - 4);
    return name.find_first_of("*?+.# ") != std::string::npos;
}

}  // namespace

// ---- Document.

void CJQIDoc::SetTitle(const char* title) {
    // The title comes from the document's path, then from the untitled text in the resources; the
    // argument is used only when both are empty.
    std::string name = GetPathName();
    if (name.empty()) {
        std::string untitled = LoadResString(IDS_UNTITLED);
        name = untitled.empty() ? (title ? title : "") : untitled;
    }
    HWND project = ProjectProperty("Project");
    if (!project) {
        Document::SetTitle(name.c_str());
        return;
    }
    PluginNotify n;
    n.window = S().FrameWindow;
    n.sender = SENDER_FRONT_END;
    n.code = PN_TITLE;
    n.document = this;
    n.text = name.c_str();
    // Must be sent, not posted: the notice and the text it points to live on this stack frame.
    plat::SendMessage(project, WM_NOTIFY, 0, LPARAM(&n));
}

BOOL CJQIDoc::OnNewDocument() {
    // Only one circuit is held at a time, so the current one is closed before this one starts. The
    // comparison keeps a document that is being reused from closing itself.
    if (S().CurrentCircuitDocument && S().CurrentCircuitDocument != this) S().CurrentCircuitDocument->OnCloseDocument();
    if (!Document::OnNewDocument()) return FALSE;
    S().CurrentCircuitDocument = this;
    // Sent only while the lock is on, so that a lock left by the circuit before is not simply
    // carried over.
    if (S().EditorLocked) plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_LOCK, kInternal);
    return TRUE;
}

BOOL CJQIDoc::OnOpenDocument(const char* path) {
    if (S().CurrentCircuitDocument && S().CurrentCircuitDocument != this) S().CurrentCircuitDocument->OnCloseDocument();
    if (!Document::OnOpenDocument(path)) return FALSE;
    const std::string folder = PathDirectory(path ? path : "");
    // Done before the load, so that relative names met while loading are looked up beside the
    // circuit. A relative path leaves the current directory alone.
    if (path && PathIsAbsolute(path) && !folder.empty()) static_cast<void>(SetCurrentDirectory(folder.c_str()));
    S().CurrentCircuitDocument = this;
    return Tmpl() && Tmpl()->LoadThroughCommand(path) ? TRUE : FALSE;
}

BOOL CJQIDoc::OnSaveDocument(const char* path) {
    const std::string p = path ? path : "";
    // The bare pattern is no file name, and it is refused without a message. This has to come
    // before BadFileName, which would cut it to "*" and show the box.
    if (strcasecmp(p.c_str(), "*.sph") == 0) return FALSE;
    if (BadFileName(p)) {
        Box("Filename must not contain spaces or the characters \n*(asterisk), ?(question mark), .(period), #(pound "
            "sign), +(plus sign).\n",
            MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A nonzero result is an errno value, which gives the text of the message; it is asked for
    // before anything is written.
    if (const int refusal = SaveRefusal(ResolvePath(p))) {
        Box("Unable to save the file " + p + ": " + std::strerror(refusal), MB_ICONEXCLAMATION);
        return FALSE;
    }
    BeginBusyCursor();
    const bool written = Tmpl() && Tmpl()->SaveThroughCommand(p.c_str());
    EndBusyCursor();
    if (!written) return FALSE;
    // Reached only after a successful write, so a failed save leaves the circuit marked as
    // modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CJQIDoc::OnCloseDocument() {
    // While the template reports the close as blocked, the document stays open and nothing has
    // been changed yet.
    if (Tmpl() && Tmpl()->IsSaveAsBlocked(ID_SHELL_CLOSE)) return;
    if (Tmpl()) Tmpl()->OnDocumentClosing(this);
    // Cleared before the base call, so that code reached from there does not find the closing
    // document as the current one.
    if (S().CurrentCircuitDocument == this) S().CurrentCircuitDocument = nullptr;
    Document::OnCloseDocument();
}

// The argument is only tested for null; the frame that is asked is the one recorded in
// OnCreateClient. If that is gone or of another class, nothing stands against closing.
BOOL CJQIDoc::CanCloseFrame(FrameWnd* frame) {
    if (!frame) return TRUE;
    auto* f = dynamic_cast<CJQIFrame*>(Wnd::FromHandle(m_frameWindow));
    return f ? f->ConfirmClose() : TRUE;
}

BOOL CJQIDoc::SaveModified() {
    View* v = GetFirstView();
    return v ? CanCloseFrame(v->GetParentFrame()) : TRUE;
}

int CJQIDoc::AskToSave(BOOL exiting) { return GetFirstView() ? AskClosing(exiting != 0) : 0; }

void CJQIDoc::PreCloseFrame(FrameWnd* frame) {
    if (!frame) return;
    if (auto* f = dynamic_cast<CJQIFrame*>(Wnd::FromHandle(m_frameWindow))) f->PrepareClose();
}

// ---- Frame.

BOOL CJQIFrame::PreCreateWindow(CREATESTRUCT& cs) {
    MDIChildWnd::PreCreateWindow(cs);
    // Set after the base call, so that the class chosen there does not replace this one.
    cs.lpszClass = "YQIFrame";
    cs.style |= 0x02CF0000;
    return TRUE;
}

BOOL CJQIFrame::OnCreateClient(CREATESTRUCT*, CreateContext* context) {
    m_document = context ? dynamic_cast<CJQIDoc*>(context->currentDoc) : nullptr;
    if (m_document) m_document->m_frameWindow = m_hWnd;
    // The handles are stored before the view is created, because its creation starts the editor,
    // whose code shares this state.
    S().FrameWindow = m_hWnd;
    S().MDIClientWindow = plat::GetParent(m_hWnd);
    // A confirmation left by the circuit before would make ConfirmClose let this one go without
    // asking.
    S().CloseConfirmed = 0;
    View* v = context && context->newView ? context->newView() : nullptr;
    // The empty rectangle is enough, since OnSize stretches the view over the frame's client area.
    if (!v || !v->CreateEx(0, nullptr, "", 0x50800000, RECT{0, 0, 0, 0}, m_hWnd, ID_VIEW, context)) return FALSE;
    SetupJQSettings();
    InstallGraphCallbacks();
    return TRUE;
}

void CJQIFrame::InitialUpdateFrame(Document* doc, BOOL) {
    const BOOL visible = ProjectProperty("ProjectCmdUI") ? FALSE : TRUE;
    MDIChildWnd::InitialUpdateFrame(doc, visible);
    if (!visible) return;
    RECT r;
    GetWindowRect(&r);
    // Takes two pixels off each side length, 600 by 400 becoming 598 by 398. The change of size
    // brings a WM_SIZE, through which OnSize fits the view.
    SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left - 2, r.bottom - r.top - 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Under a project the stored value ShowYQ decides whether the frame appears at all; OnClose writes
// 0 there when the user hides it.
void CJQIFrame::ActivateFrame(int cmdShow) {
    WinApp* app = GetApp();
    const int show = app ? int(app->GetProfileInt("Project", "ShowYQ", 1)) : 1;
    if (ProjectProperty("ProjectCmdUI")) {
        // The project's netlist is locked while it is shown there: not the user's choice, so not
        // stored for the circuits opened later.
        JQFrameProc(m_hWnd, WM_COMMAND, ID_LOCK, kInternal);
        if (show == 0) {
            MDIChildWnd::ActivateFrame(SW_HIDE);
            return;
        }
    } else {
        m_firstActivation = 0;
    }
    // Under a project the flag is still 1 on the first shown activation, so the base call is
    // skipped that once. Outside a project it was cleared above, and the first call already goes
    // through.
    if (m_firstActivation == 0) MDIChildWnd::ActivateFrame(cmdShow);
    m_firstActivation = 0;
    if (auto* mdi = GetMDIFrame()) {
        mdi->OnUpdateFrameMenu(m_hMenuShared);
        DrawMenuBar(mdi->m_hWnd);
    }
}

// Several paths ask this during one close: OnClose, CanCloseFrame and, through it, SaveModified. A
// yes is stored in both flags, so the user is not asked again; a no leaves them 0, and the next
// attempt asks afresh.
int CJQIFrame::ConfirmClose() {
    if (Tmpl() && Tmpl()->IsSaveAsBlocked(ID_SHELL_CLOSE)) return 0;
    if (!m_closeAsked && !S().CloseConfirmed) {
        S().CloseConfirmed = MayCloseCircuit(m_hWnd);
        m_closeAsked = S().CloseConfirmed;
    }
    return S().CloseConfirmed;
}

// Does the frame procedure's close work, with an lParam of 1 setting it apart from CloseForShell,
// and only then takes the document out of the template.
void CJQIFrame::PrepareClose() {
    JQFrameProc(m_hWnd, WM_CLOSE, 0, 1);
    if (Tmpl()) {
        EnableToolGroup(Tmpl()->GetDocString(DocTemplate::docName).c_str(), 0);
        if (m_document) Tmpl()->RemoveDocument(m_document);
    }
}

void CJQIFrame::OnClose() {
    if (ProjectProperty("ProjectCmdUI")) {
        // Under the project manager the circuit is hidden, not closed.
        CloseModelessDialogs();
        if (auto* mdi = GetMDIFrame()) {
            mdi->OnUpdateFrameMenu(nullptr);
            DrawMenuBar(mdi->m_hWnd);
        }
        // Hands activation to the next child before this one is hidden.
        plat::SendMessage(S().MDIClientWindow, WM_MDINEXT, 0, 0);
        // Takes the frame out of a minimized or maximized state before it is hidden.
        if (IsWindowEnabled(m_hWnd)) ShowWindow(SW_SHOWNORMAL);
        ShowWindow(SW_HIDE);
        if (WinApp* app = GetApp()) app->WriteProfileInt("Project", "ShowYQ", 0);
        return;
    }
    if (!ConfirmClose()) return;
    // ConfirmClose leaves this flag alone when the shared one was already set, so it is set here
    // for the checks made while the document closes.
    m_closeAsked = 1;
    if (m_document) m_document->OnCloseDocument();
}

void CJQIFrame::OnDestroy() {
    // Graph and table windows go first, while the frame's own state is still there; the frame
    // procedure gets its WM_DESTROY after them.
    CloseYQGraphicsWindows();
    CloseReportWindows(kKindTable);
    JQFrameProc(m_hWnd, WM_DESTROY, 0, 0);
    MDIChildWnd::OnDestroy();
}

void CJQIFrame::OnSize(UINT type, int cx, int cy) {
    MDIChildWnd::OnSize(type, cx, cy);
    if (View* v = GetActiveView()) v->MoveWindow(0, 0, cx, cy, TRUE);
}

// The casts give null for a window that is not a frame, so the template has to accept null here.
// The project hears of activation only.
void CJQIFrame::OnMDIActivate(BOOL activate, HWND activated, HWND deactivated) {
    if (Tmpl())
        Tmpl()->OnFrameActivate(activate, dynamic_cast<FrameWnd*>(Wnd::FromHandle(activated)),
                                dynamic_cast<FrameWnd*>(Wnd::FromHandle(deactivated)));
    MDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    if (activate) NotifyProject(PN_DEVICE_FRAME, 0, nullptr);
}

void CJQIFrame::CloseForShell() {
    // The shell has already decided to quit, so the closing question is skipped.
    S().CloseConfirmed = 1;
    JQFrameProc(m_hWnd, WM_CLOSE, 0, ID_SHELL_QUIT);
    if (m_document) m_document->OnCloseDocument();
    // Posted, so the shell goes on quitting after this handler has returned. It uses no member of
    // the frame, whose document has just been closed.
    if (HWND main = GetMainHwnd()) plat::PostMessage(main, WM_COMMAND, ID_SHELL_QUIT, 0);
}

// Messages pass three stages: those answered here, then the frame procedure, then the base class
// if that procedure returned 0.
LRESULT CJQIFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // These go straight to the base class, which calls the handlers above. OnDestroy passes its
    // message to the frame procedure itself, so sending it there from here too would run that work
    // twice.
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_NCLBUTTONDOWN:
    case WM_SYSCOMMAND:
    case WM_MOUSEMOVE:
    case WM_MDIACTIVATE: return MDIChildWnd::WindowProc(msg, wp, lp);
    case WM_MENUSELECT:
    case WM_INITMENUPOPUP: JQFrameProc(m_hWnd, msg, wp, lp); return 0;
    case plat::WM_COMMANDHELP: return 1;
    case WM_JQ_ANALYSIS_RUNNING:
        if (auto* out = reinterpret_cast<int*>(lp)) *out = S().AnalysisRunning;
        return 0;
    case WM_FRONT_END_REPORT_FILES:
        if (wp && lp)
            XRDIOGetDataFileList(reinterpret_cast<const char*>(wp), 50,
                                 reinterpret_cast<std::vector<std::string>*>(lp));
        return 0;
    case WM_JQ_FATAL:
        // After a fatal error the close must not stop to ask a question.
        S().CloseConfirmed = 1;
        NotifyProject(PN_EXCEPTION, 0, S().LastErrorText.c_str());
        return 1;
    case WM_COMMAND:
        if (LOWORD(wp) == ID_SHELL_QUIT) {
            if (ClosingForShell()) return 1;
            // Set before the close starts, because the messages sent during it can bring the same
            // command back in.
            ClosingForShell() = 1;
            CloseForShell();
            return 1;
        }
        if (LOWORD(wp) == ID_COPY && lp == 0 && ProjectProperty("Project")) {
            // The message number serves as the mark for no answer. If the project leaves it there,
            // the normal copy below runs; if it writes another value, even 0, that is returned as
            // the result.
            int result = WM_COMMAND;
            NotifyProject(PN_COPY_DEVICE, 0, &result);
            if (result != int(WM_COMMAND)) return result;
        }
        break;
    default: break;
    }
    // The open request answers 0 when the circuit did not open: it is not run a second time
    // through the command routing, which would say its failure twice.
    if (msg == WM_COMMAND && LOWORD(wp) == ID_OPEN_REQUEST) return JQFrameProc(m_hWnd, msg, wp, lp);
    if (LRESULT r = JQFrameProc(m_hWnd, msg, wp, lp)) return r;
    return MDIChildWnd::WindowProc(msg, wp, lp);
}

// Only the command id is passed on; the notification code in the high word is dropped.
BOOL CJQIFrame::OnCommand(WPARAM wp, LPARAM lp) { return OnGraphCommand(m_hWnd, UINT(LOWORD(wp)), lp) ? TRUE : FALSE; }

BOOL CJQIFrame::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    if (code == CN_UPDATE_COMMAND_UI && extra) {
        auto* ui = static_cast<CmdUI*>(extra);
        const BOOL shown = IsWindowVisible() ? TRUE : FALSE;
        // Commands that change the text need a visible frame, no lock and no project, while
        // copying and finding need only the visible frame.
        const BOOL editable = shown && !S().EditorLocked && !S().ProjectMode;
        switch (id) {
        case ID_COPY:
        case ID_FIND: ui->Enable(shown); return TRUE;
        case ID_CUT:
        case ID_PASTE:
        case ID_UNDO:
        case ID_REPLACE:
        case ID_INCLUDE_CIRCUIT:
        case ID_RELOAD_CIRCUIT: ui->Enable(editable); return TRUE;
        case ID_LOCK:
            UpdateFromCommandState(id, ui);
            // Comes after the update from the command state, so that it has the last word: under a
            // project the lock cannot be switched by hand.
            if (S().ProjectMode) ui->Enable(FALSE);
            return TRUE;
        case ID_REFRESH_GRAPHS: ui->Enable(CountReportWindows(kKindGraph) > 0); return TRUE;
        default: break;
        }
    }
    // Higher ids belong to the shell and go to the base class, for example ID_SHELL_EXIT at 57665.
    // So does id 0, and so does the whole range when there is no template.
    if (id >= 1 && id <= 57343 && Tmpl()) return Tmpl()->OnCmdMsg(id, code, extra, info);
    return FrameWnd::OnCmdMsg(id, code, extra, info);
}

HACCEL CJQIFrame::GetDefaultAccelerator() { return Tmpl() ? Tmpl()->m_hAccelTable : nullptr; }

// ---- View.

int CJQIView::OnCreate(CREATESTRUCT* cs) {
    if (View::OnCreate(cs) == -1) return -1;
    // The frame's OnSize finds the view through GetActiveView, so it has to be made the active one
    // early.
    if (FrameWnd* f = GetParentFrame()) f->SetActiveView(this, FALSE);
    // Stored before the editor gets its WM_CREATE, because the paint, destroy and activation
    // handlers address the editor through this handle.
    S().ViewWindow = m_hWnd;
    if (auto* d = dynamic_cast<CJQIDoc*>(GetDocument())) d->m_viewWindow = m_hWnd;
    CircuitEditorProc(m_hWnd, WM_CREATE, 0, 0);
    if (S().EditorWindow)
        SetWindowLongPtr(S().EditorWindow, GWL_EXSTYLE,
                         GetWindowLongPtr(S().EditorWindow, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
    ModifyStyle(0, 0);
    return 0;
}

void CJQIView::OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint validates the area even though the editor is not given the paint structure;
    // without it Windows would keep sending WM_PAINT.
    BeginPaint(m_hWnd, &ps);
    CircuitEditorProc(S().ViewWindow, WM_PAINT, 0, 0);
    EndPaint(m_hWnd, &ps);
}

void CJQIView::OnSize(UINT type, int cx, int cy) {
    View::OnSize(type, cx, cy);
    // The new size is not passed on: the message carries zeros, so the editor cannot take it from
    // the parameters.
    CircuitEditorProc(m_hWnd, WM_SIZE, 0, 0);
}

void CJQIView::OnDestroy() {
    // The editor is closed before it is destroyed, and only while a view is still recorded.
    if (S().ViewWindow) CircuitEditorProc(m_hWnd, WM_CLOSE, 0, 0);
    CircuitEditorProc(S().ViewWindow, WM_DESTROY, 0, 0);
    View::OnDestroy();
}

void CJQIView::OnActivateView(BOOL activate, View* activated, View* deactivated) {
    View::OnActivateView(activate, activated, deactivated);
    if (activate) {
        SetFocus(m_hWnd);
        CircuitEditorProc(S().ViewWindow, WM_MDIACTIVATE, WPARAM(activate), LPARAM(S().EditorWindow));
    }
}

LRESULT CJQIView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Kept from the editor here because OnCreate and OnDestroy call it themselves, in their own
    // order.
    case WM_CREATE:
    case WM_DESTROY:
    case WM_CLOSE: return View::WindowProc(msg, wp, lp);
    case WM_HELP: {
        // Dressed up as a help command, so that the filter takes its WM_COMMAND branch and opens
        // context kHelpView at once.
        MSG m{m_hWnd, WM_COMMAND, plat::ID_HELP, 0, 0, {}};
        GraphDialogHelpFilter(&m, plat::ID_HELP, kHelpView);
        return 1;
    }
    case WM_MENUSELECT:
        if (S().FrameWindow) {
            // Flags of 0xFFFF with no menu handle mean that the menu was closed, and the help
            // context goes back to 0; otherwise it is the id of the highlighted item.
            const bool closing = HIWORD(wp) == 0xFFFF && lp == 0;
            SetWindowLongPtr(S().FrameWindow, kHelpContextWord, closing ? 0 : std::intptr_t(LOWORD(wp)));
        }
        return JQFrameProc(m_hWnd, msg, wp, lp);
    default: break;
    }
    if (CircuitEditorProc(m_hWnd, msg, wp, lp)) return 1;
    return View::WindowProc(msg, wp, lp);
}

BOOL CJQIView::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* n = reinterpret_cast<PluginNotify*>(lp);
    // A plug-in notice carries its sender's id where a control's notice has its own.
    if (n && wp == 0 && AcceptedSender(n->sender)) {
        // The answer travels back inside the notice; the 1 in *result only says that it was taken.
        n->result = OnProjectNotice(int(n->code), n->argument, n->text);
        if (result) *result = 1;
        return TRUE;
    }
    return View::OnNotify(wp, lp, result);
}

}  // namespace jq
