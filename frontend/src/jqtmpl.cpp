// The circuit template: its menus, tool group and status panes, opening and closing with the
// project manager, and the routing of commands and their enable requests.
#include "plat/plat.h"
#include "jqtmpl.h"

#include <strings.h>

#include <cstring>

#include "cmdproc.h"
#include "cmdstate.h"
#include "graphglue.h"
#include "graphwin.h"
#include "editor.h"
#include "jqdoc.h"
#include "jqeng/jqeng.h"
#include "jqids.h"
#include "notify.h"
#include "panekit.h"
#include "plugkit/plugnotify.h"
#include "reportwin.h"
#include "services.h"

using namespace plat;

namespace jq {

namespace {

// The shell's ids of the commands the front end has its own ids for.
UINT MapCommandId(UINT id) {
    // An id from 36865 to 53246 carries an offset of 36864, which comes off before the switch:
    // 36865 becomes 1 and 53246 becomes 16382. Ids outside that range are compared as they are.
    if (id >= 36865 && id <= 53246) id -= 36864;
    switch (id) {
    case ID_SHELL_SAVE: return ID_FILE_SAVE_CIRCUIT;
    case ID_SHELL_SAVE_AS: return ID_FILE_SAVE_AS_CIRCUIT;
    case ID_SHELL_PRINT_SETUP: return ID_PRINT_SETUP;
    case ID_SHELL_PRINT:
    case plat::ID_FILE_PRINT: return ID_PRINT;
    default: return id;
    }
}

// Refused while the Save As dialog runs, in this order.
const UINT kBlockedBySaveAs[] = {ID_ANALYSIS,      ID_FILE_SAVE_CIRCUIT, ID_FILE_SAVE_AS_CIRCUIT, ID_EXIT,
                                 ID_SHELL_SAVE_AS, ID_SHELL_SAVE,        ID_SHELL_CLOSE,          0};

// Indexed together with the pane widths in StatusPaneTable, which counts to 5 by itself; a pane
// added here has to be added there too.
const char* const kPaneSamples[5] = {"(Message)", " Accum ", " Linear ", " Lock ", " 000:000 * "};
const unsigned kStandardButtons[5] = {ID_ACCUMULATE, ID_ANALYSIS, ID_REPORT_EDITOR, ID_CLOSE_REPORTS, ID_LOCK};

// The length test keeps path + n - 4 from pointing before the string. A null path counts as length
// 0 and fails, "A.SPH" passes whatever its case, and so does a bare ".sph".
bool IsSph(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    return n >= 4 && strcasecmp(path + n - 4, ".sph") == 0;
}

}  // namespace

// ---- The circuit template.

CJQIMDITemplate::CJQIMDITemplate()
    : ::CMixMDITemplate(IDR_CIRCUIT, DocumentOf<CJQIDoc>(), FrameOf<CJQIFrame>(), ViewOf<CJQIView>()) {
    // Reads the string through S().Instance, so the instance must be set before a template is
    // constructed; LinkYQIDll does it in that order.
    m_strDocStrings = LoadStringText(IDR_CIRCUIT, S().Instance);
}

// Frees the extra menu if one is still loaded. After OnDocumentClosing has run ResetMenu the
// handle is null and this does nothing.
CJQIMDITemplate::~CJQIMDITemplate() { ResetMenu(); }

// Raises just one answer of the base class: a foreign match becomes a native one when the path
// ends in ".sph". Other answers, such as that of a document already open, pass through unchanged
// along with match.
DocTemplate::Confidence CJQIMDITemplate::MatchDocType(const char* path, Document*& match) {
    const Confidence c = MultiDocTemplate::MatchDocType(path, match);
    return c == yesAttemptForeign && IsSph(path) ? yesAttemptNative : c;
}

// Tells the user and returns true when the project's command mode forbids another circuit. Outside
// that mode, or when path is the current document's own path, it returns false in silence. It
// relies on m_projectUI, which OpenDocumentFile reads afresh before asking.
bool CJQIMDITemplate::RefusedInProjectUI(const char* path) {
    if (!m_projectUI) return false;
    if (path && m_currentDoc && m_currentDoc->GetPathName() == path) return false;
    // A path too long for the 600 bytes is cut by snprintf, and the text still ends in a null.
    char text[600];
    std::snprintf(text, sizeof text, "Please close the current project first before opening\n%s.\n",
                  path ? path : "a new circuit");
    Box(text, MB_ICONSTOP);
    return true;
}

// Opens one circuit at a time. The project state is read first, the current document is asked to
// close, the menus are rebuilt, and then the base class opens the file and reaches
// InitialUpdateFrame. Each refusal returns null before the menus are touched.
Document* CJQIMDITemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    HWND main = GetMainHwnd();
    // The property holds the address of a slot in the main window's keeping. Storing the address
    // of ActiveModelessDialog there, not its value, lets the slot's reader see later changes;
    // OnDocumentClosing takes it out again.
    if (main)
        if (auto** slot = static_cast<HWND**>(GetProp(main, "ModelessHandle"))) *slot = &S().ActiveModelessDialog;
    m_projectWindow = ProjectProperty("Project");
    m_projectUI = ProjectProperty("ProjectCmdUI") ? 1 : 0;
    if (m_currentDoc) {
        if (RefusedInProjectUI(path)) return nullptr;
        if (!m_currentDoc->CanCloseFrame(m_currentFrame)) return nullptr;
        m_currentDoc->OnCloseDocument();
    }
    // Tested afresh and not as an else, because closing the old document can clear m_currentDoc
    // through OnDocumentClosing. Without a project window there is nobody to ask, and nothing is
    // opened.
    if (!m_currentDoc) {
        if (!m_projectWindow) return nullptr;
        PluginNotify n;
        n.window = main;
        n.sender = SENDER_OPEN_QUERY;
        n.code = PN_MAY_CLOSE_NETLIST;
        // SendMessage returns after the record has been handled, so n can live on the stack and
        // its result can be read at once. A result of 1 refuses outright; another non-zero result
        // refuses when the project's command mode is on; 0 lets the opening go on.
        plat::SendMessage(m_projectWindow, WM_NOTIFY, 0, LPARAM(&n));
        if (n.result == 1) return nullptr;
        if (n.result && RefusedInProjectUI(nullptr)) return nullptr;
    }
    // InitialUpdateFrame takes the new document only if this pointer is null, so an old one must
    // not survive into the base class's opening.
    m_currentDoc = nullptr;
    LoadSharedMenu();
    if (m_hMenuShared) DeleteMenu(m_hMenuShared, plat::ID_FILE_PRINT_PREVIEW, MF_BYCOMMAND);
    // Loaded again after ResetMenu has cleared the handle; otherwise the menu already held is
    // used.
    if (!m_extraMenu) m_extraMenu = LoadMenu(S().Instance, MAKEINTRESOURCE(IDR_CIRCUIT));
    InsertPopups("", m_extraMenu, 2, MF_BYPOSITION | MF_POPUP);
    // Cleared before the base class opens the document, since InitialUpdateFrame sets it to 1
    // during that call when the project's command mode is on.
    S().ProjectMode = 0;
    m_currentDoc = static_cast<CJQIDoc*>(::CMixMDITemplate::OpenDocumentFile(path, makeVisible));
    return m_currentDoc;
}

// Runs inside the base class's opening, before OpenDocumentFile has its return value. The document
// is therefore recorded here first: NotifyProject puts m_currentDoc in the records it sends below.
void CJQIMDITemplate::InitialUpdateFrame(FrameWnd* frame, Document* doc, BOOL makeVisible) {
    if (!m_currentDoc) m_currentDoc = static_cast<CJQIDoc*>(doc);
    m_currentFrame = static_cast<CJQIFrame*>(frame);
    NotifyProject(PN_OPENED, 0, m_hMenuShared);
    if (m_extraMenu && m_projectWindow) {
        NotifyProject(PN_MENU_BAR, 0, m_hMenuShared);
        NotifyProject(PN_MENU_HANDLE, 0, frame ? frame->GetDefaultAccelerator() : nullptr);
    }
    if (m_projectUI) S().ProjectMode = 1;
    // The frame pointer stays on the main window until OnDocumentClosing removes it, so it does
    // not outlast the current document.
    if (HWND main = GetMainHwnd()) SetProp(main, "Marrowel", frame);
    if (m_currentFrame) m_currentFrame->InitialUpdateFrame(doc, makeVisible);
    M_NotifyMenuToGraphics(m_hMenuShared);
    M_NotifyAccToGraphics(m_hAccelTable);
}

// PN_CLOSED goes out while m_currentDoc is still set, so the record names the document that is
// closing. Clearing the pointers first would send null instead.
void CJQIMDITemplate::OnDocumentClosing(Document* doc) {
    NotifyProject(PN_CLOSED, 0, nullptr);
    if (doc == m_currentDoc) {
        m_currentDoc = nullptr;
        m_currentFrame = nullptr;
        if (HWND main = GetMainHwnd()) {
            // The slot is emptied only if it still holds this front end's address, so an address
            // that someone else has stored there since is left alone.
            if (auto** slot = static_cast<HWND**>(GetProp(main, "ModelessHandle"));
                slot && *slot == &S().ActiveModelessDialog)
                *slot = nullptr;
            RemoveProp(main, "Marrowel");
        }
    }
    ResetMenu();
    CloseResultsStoreAsSet();
    MatLab_D_ENG();
}

// Asks the documents in turn whether they can close and stops at the first that refuses; with no
// documents it answers TRUE.
BOOL CJQIMDITemplate::SaveAllModified() {
    for (POSITION pos = GetFirstDocPosition(); pos;)
        if (Document* d = GetNextDoc(pos); d && !d->CanCloseFrame(nullptr)) return FALSE;
    return TRUE;
}

// IsMenu skips a handle that was already destroyed. Clearing the member makes a second call
// harmless and has the next opening load the menu again.
int CJQIMDITemplate::ResetMenu() {
    if (m_extraMenu && IsMenu(m_extraMenu)) DestroyMenu(m_extraMenu);
    m_extraMenu = nullptr;
    return 1;
}

// The first pane gets width 0 and the other four 50, with the sample texts given for measuring;
// the layout call must follow, as it works on the filled table.
int CJQIMDITemplate::StatusPaneTable() {
    m_panes.count = 5;
    for (int i = 0; i < 5; ++i) {
        m_panes.widths[i] = i ? 50 : 0;
        m_panes.measure[i] = kPaneSamples[i];
    }
    StatusPaneLayout(1);
    return 1;
}

// A null name returns 0 and leaves the present table in place. The call below needs its plat::
// prefix, since this method hides the free function of the same name.
int CJQIMDITemplate::LoadAccelerators(const char* name) {
    if (!name) return 0;
    m_hAccelTable = plat::LoadAccelerators(S().Instance, name);  // the module's own table
    return 1;
}

int CJQIMDITemplate::RegisterToolGroups() {
    const SIZE size{20, 20};
    RegisterToolGroup(m_toolGroup.c_str(), "Standard", S().Instance, kStandardButtons, 5, &size);
    return 1;
}

// ---- Routing.

BOOL CJQIMDITemplate::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // Commands and notifications are dealt with in this block; what follows it answers enable
    // requests. The two halves use different id forms: a plain command goes on unmapped, because
    // OnTemplateCommand does its own mapping.
    if (code != CN_UPDATE_COMMAND_UI) {
        if (id == 0 || id >= ID_FIRST_SHELL_COMMAND || HIWORD(unsigned(code)) == WM_NOTIFY)
            return DocTemplate::OnCmdMsg(id, code, extra, info);
        if (code != 0) return DocTemplate::OnCmdMsg(MapCommandId(id), code, extra, info);
        // With info set the caller is asking whether the command has a handler, so the answer is
        // given without running it.
        if (info) return TRUE;
        return OnTemplateCommand(S().FrameWindow, id, 0) != 0;
    }
    auto* ui = static_cast<CmdUI*>(extra);
    // These requests are settled by the id as it came and by what is open or on disk, without the
    // command state table. A null ui still counts as handled.
    switch (id) {
    case ID_SHELL_NEW:
    case ID_SHELL_OPEN:
    case ID_SHELL_CLOSE:
    case ID_SHELL_EXIT:
    case ID_FIND:
    case ID_COPY:
        if (ui) ui->Enable(TRUE);
        return TRUE;
    case ID_CLOSE_REPORTS:
        if (ui) ui->Enable(CountReportWindows(kKindGraphsAndTables) > 0);
        return TRUE;
    case ID_DISPLAY_REPORTS:
    case ID_DISPLAY_SELECTED_REPORTS:
        if (ui) ui->Enable(FileExists(S().ReportFileName));
        return TRUE;
    case ID_MODIFY_REPORTS:
        if (ui) ui->Enable(FALSE);
        return TRUE;
    case ID_SAVE_REPORTS:
        if (ui) ui->Enable(CountReportWindows(kKindTable) > 0 || CountSaveableGraphs() > 0);
        return TRUE;
    default: break;
    }
    // The mapped id decides who answers, but the base class is handed the original one, because
    // the message map is keyed by the shell's ids.
    const UINT mapped = MapCommandId(id);
    if (mapped == 0 || mapped >= ID_FIRST_SHELL_COMMAND) return DocTemplate::OnCmdMsg(id, code, extra, info);
    if (!ui) return FALSE;
    // In the project's command mode the active window does not matter: both saves are disabled,
    // printing is enabled, and the rest follows the command state table.
    if (m_projectUI) {
        if (mapped == ID_FILE_SAVE_CIRCUIT || mapped == ID_FILE_SAVE_AS_CIRCUIT)
            ui->Enable(FALSE);
        else if (mapped == ID_PRINT || mapped == ID_PRINT_SETUP)
            ui->Enable(TRUE), ui->SetCheck(0);
        else
            UpdateFromCommandState(mapped, ui);
        return TRUE;
    }
    auto* mainFrame = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    HWND active = mainFrame ? mainFrame->MDIGetActiveHwnd() : nullptr;
    // The kind is stored as a number in the property's handle value. A window without the property
    // gives null and so kind 0, and is then accepted only if it is the circuit's own frame.
    const int kind = active ? int(std::intptr_t(GetProp(active, "gwwmdichildtye"))) : 0;
    if (!active) {
        ui->Enable(FALSE);
    } else if (kind == kKindGraph || kind == kKindTable) {
        if (mapped == ID_FILE_SAVE_CIRCUIT || mapped == ID_FILE_SAVE_AS_CIRCUIT)
            ui->Enable(FALSE);
        else
            UpdateFromCommandState(mapped, ui);
    } else if (m_currentFrame && active == m_currentFrame->m_hWnd) {
        UpdateFromCommandState(mapped, ui);
    } else {
        ui->Enable(FALSE);
    }
    return TRUE;
}

// Non-zero means handled. A 0 lets the caller go on to other command targets, so refusals that
// have already been shown to the user return 1.
int CJQIMDITemplate::OnTemplateCommand(HWND, UINT id, LPARAM argument) {
    if (LOWORD(id) == 0) return 0;
    // From 57345 up, two ids are served here: printing, which goes on to the mapping below, and
    // the next pane command, which steps to the next MDI child.
    if (id >= 57345 && id != plat::ID_FILE_PRINT) {
        if (id != plat::ID_NEXT_PANE) return 0;
        if (auto* f = dynamic_cast<MDIFrameWnd*>(GetMainWnd())) f->MDINext();
        return 1;
    }
    // Only printing has ids of its own here: the shell's Save and Save As go on to the template's
    // own handlers (its Save As dialog), which reach the front end's save through the document.
    if (id >= 36865 && id <= 53246) id -= 36864;
    // MapCommandId may take the offset off a second time without effect: an id already brought
    // down to between 1 and 16382 lies below its range.
    if (id != ID_SHELL_SAVE && id != ID_SHELL_SAVE_AS) id = MapCommandId(id);
    if (IsSaveAsBlocked(id)) return 1;
    switch (id) {
    case ID_FILE_NEW_CIRCUIT:
        if (!FirstDocument()) return 0;
        // Handled whatever the reading came to: a failed read has told the user already.
        static_cast<void>(LoadThroughCommand(nullptr));
        return 1;
    case ID_ANALYSIS:
        // Refused by the project, the command is still handled: passed on, it would reach this
        // template again through the frame's other command targets, and ask again.
        if (!NotifyProject(PN_OUTPUTS_WRITABLE, 0, nullptr)) return 1;
        // A 0 ends the command here, and 0 is also what NotifyProject gives without a project
        // window. The rules check is asked for in project mode alone.
        if (S().ProjectMode && !NotifyProject(PN_RULES_CHECK, 0, nullptr)) return 1;
        JQCommandProc(S().FrameWindow, ID_ANALYSIS, argument);
        return 1;
    case ID_REPORT_EDITOR:
        // The project is asked to update before the editor command runs, not after it.
        if (m_projectUI) RefreshNetlist();
        JQCommandProc(S().FrameWindow, ID_REPORT_EDITOR, argument);
        return 1;
    default: return JQCommandProc(S().FrameWindow, id, argument);
    }
}

// The list ends at its 0, so id 0 is not found. A match also shows the message box, so callers
// should ask once per command and simply stop on 1.
int CJQIMDITemplate::IsSaveAsBlocked(UINT id) {
    if (!m_saveAsOpen) return 0;
    for (const UINT* p = kBlockedBySaveAs; *p; ++p)
        if (*p == id) {
            Box("Please close the current opened SaveAs dialog, and\nthen retry the current operation.\n",
                MB_ICONEXCLAMATION);
            return 1;
        }
    return 0;
}

// Runs the document's save with its dialog. Meanwhile m_saveAsOpen blocks the listed commands, and
// m_pendingSave tells SaveThroughCommand which command to use; it replaces the plain save that
// OnSave may have set.
int CJQIMDITemplate::SaveAs(const char* name) {
    if (!m_currentDoc) return 0;
    m_saveAsOpen = 1;
    m_pendingSave = ID_FILE_SAVE_AS_CIRCUIT;
    const std::string title = name ? name : m_currentDoc->GetTitle();
    BOOL done = FALSE;
    if (strcasecmp(title.c_str(), kUntitled) != 0 && !m_currentDoc->GetPathName().empty()) {
        done = m_currentDoc->DoSave(nullptr, TRUE);
    } else {
        // An untitled circuit carries the pattern as its path while the dialog runs. If the save
        // does not go through, the path is emptied again so that the circuit still counts as
        // untitled.
        m_currentDoc->SetPathName("*.sph", FALSE);
        done = m_currentDoc->DoSave(nullptr, TRUE);
        if (!done) m_currentDoc->SetPathName("", FALSE);
    }
    m_pendingSave = 0;
    m_saveAsOpen = 0;
    return done;
}

// Called by the document's save to do the writing. With nothing pending, a path means Save As and
// no path means there is nothing to write, which counts as success. The untitled name is refused
// as a file name.
bool CJQIMDITemplate::SaveThroughCommand(const char* path) {
    if (m_pendingSave == 0 && path) m_pendingSave = ID_FILE_SAVE_AS_CIRCUIT;
    if (m_pendingSave == 0) return true;
    if (path && std::strcmp(path, kUntitled) == 0) return false;
    m_saveAsOpen = 0;
    if (m_pendingSave == ID_FILE_SAVE_CIRCUIT) {
        const int r = JQCommandProc(S().FrameWindow, ID_FILE_SAVE_CIRCUIT, 0);
        // An untitled circuit goes through the Save As dialog, which the user may cancel.
        return r && r != kSaveFailed && r != kSaveAsCancelled;
    }
    // The copy keeps the text alive for the command, which receives only its address, and turns a
    // null path into an empty string.
    const std::string target = path ? path : "";
    const int r = JQCommandProc(S().FrameWindow, ID_FILE_SAVE_AS_CIRCUIT, LPARAM(target.c_str()));
    if (r && m_currentDoc) m_currentDoc->SetPathName(target.c_str(), TRUE);
    return r != 0;
}

Document* CJQIMDITemplate::FirstDocument() {
    POSITION pos = GetFirstDocPosition();
    return pos ? GetNextDoc(pos) : nullptr;
}

// Without a name it falls back on the document's path, then on the untitled name. For an untitled
// document, null thus gives kUntitled with kOpenClear, while a given name uses kOpenNamed.
bool CJQIMDITemplate::LoadThroughCommand(const char* name) {
    Document* doc = FirstDocument();
    if (!doc) return false;
    CircuitOpenRequest r;
    r.path = name ? name : (!doc->GetPathName().empty() ? doc->GetPathName() : std::string(kUntitled));
    r.kind = name ? kOpenNamed : kOpenClear;
    return PostOpenRequest(r) != kOpenNotRead;
}

int CJQIMDITemplate::RefreshNetlist() {
    if (WinApp* app = GetApp()) app->BeginWaitCursor();
    // The first call's return value is handed back at the end, so the setting found here is the
    // one left behind.
    const int customizing = IsCustomizingToolPane(1);
    if (m_projectUI && m_currentDoc && GetApp() && GetApp()->GetProfileInt("Project", "SkipNetlist", 0) == 0) {
        HWND project = ProjectProperty("Project");
        View* v = dynamic_cast<View*>(Wnd::FromHandle(project));
        Document* pd = v ? v->GetDocument() : nullptr;
        const int autoLoad = S().AutoDataLoad, prompt = S().ClosePrompt;
        // Both switches are off just while the project handles PN_UPDATE. The notice is sent
        // synchronously, so restoring them right after it covers the whole update.
        S().AutoDataLoad = S().ClosePrompt = 0;
        // An unmodified project document needs no update. If no document can be reached through
        // the window, the update is requested anyway.
        if (!pd || pd->IsModified()) NotifyProject(PN_UPDATE, 0, nullptr);
        S().AutoDataLoad = autoLoad;
        S().ClosePrompt = prompt;
    }
    IsCustomizingToolPane(customizing);
    if (WinApp* app = GetApp()) app->EndWaitCursor();
    return 1;
}

// Built once, on the first call, and chained to the base class's map, which serves the ids not
// listed here.
const MessageMap* CJQIMDITemplate::GetMessageMap() const {
    static const MessageMap map{CMixMDITemplate::GetMessageMap(),
                                {
                                    MapCommand(ID_SHELL_CLOSE, &CJQIMDITemplate::OnClose),
                                    MapCommand(ID_SHELL_SAVE, &CJQIMDITemplate::OnSave),
                                    MapCommand(ID_SHELL_SAVE_AS, &CJQIMDITemplate::OnSaveAs),
                                    MapCommand(ID_SHELL_PRINT_SETUP, &CJQIMDITemplate::OnPrintSetup),
                                    MapCommand(ID_SHELL_PRINT, &CJQIMDITemplate::OnPrint),
                                    MapCommand(ID_SHELL_RELOAD, &CJQIMDITemplate::OnReload),
                                    MapCommand(ID_NETLIST_RELOAD, &CJQIMDITemplate::OnReloadFromFile),
                                    MapCommand(plat::ID_HELP, &CJQIMDITemplate::OnHelp),
                                    MapUpdate(ID_SHELL_SAVE, &CJQIMDITemplate::OnUpdateSave),
                                    MapUpdate(ID_SHELL_SAVE_AS, &CJQIMDITemplate::OnUpdateSave),
                                    MapUpdate(ID_SHELL_PRINT_SETUP, &CJQIMDITemplate::OnUpdatePrint),
                                    MapUpdate(ID_SHELL_PRINT, &CJQIMDITemplate::OnUpdatePrint),
                                }};
    return &map;
}

void CJQIMDITemplate::OnClose() {
    if (!IsSaveAsBlocked(ID_SHELL_CLOSE)) JQCommandProc(S().FrameWindow, ID_EXIT, 0);
}

void CJQIMDITemplate::OnSave() {
    // SaveThroughCommand reads this to choose the plain save. A circuit without a title or path
    // goes through SaveAs instead, which changes the value to the Save As command.
    m_pendingSave = ID_FILE_SAVE_CIRCUIT;
    if (m_currentDoc && m_currentDoc->GetTitle() != kUntitled && !m_currentDoc->GetPathName().empty())
        m_currentDoc->DoFileSave();
    else
        SaveAs(nullptr);
    m_pendingSave = 0;
}

void CJQIMDITemplate::OnSaveAs() {
    SaveAs(nullptr);
    NotifyProject(PN_SAVED, 0, nullptr);
}

void CJQIMDITemplate::OnPrint() { JQCommandProc(S().FrameWindow, ID_PRINT, 0); }
void CJQIMDITemplate::OnPrintSetup() { JQCommandProc(S().FrameWindow, ID_PRINT_SETUP, 0); }

// An unmodified editor is read again directly. With changes in it, or with no document, the reload
// command is run instead.
void CJQIMDITemplate::OnReload() {
    if (m_currentDoc && !IsEditorModifiedNow())
        OnReloadFromFile();
    else
        JQCommandProc(S().FrameWindow, ID_RELOAD_CIRCUIT, 0);
}

void CJQIMDITemplate::OnReloadFromFile() {
    if (!m_currentDoc) return;
    CircuitOpenRequest r;
    r.kind = kOpenClear;
    r.path = m_currentDoc->GetPathName();
    PostOpenRequest(r);
}

void CJQIMDITemplate::OnHelp() {
    const int context = S().FrameWindow ? int(GetWindowLongPtr(S().FrameWindow, kHelpContextWord)) : 0;
    // Contexts from 1 to 24576 are rounded down to their thousand, so 3412 shows topic 3000. Zero
    // shows the view's topic, and negative or larger values go to the main window.
    if (context > 0 && context < 24577)
        ShowHelp(unsigned(context / 1000 * 1000));
    else if (context == 0)
        ShowHelp(kHelpView);
    else if (HWND main = GetMainHwnd())
        plat::SendMessage(main, WM_SHELL_CONTEXT_HELP, 0, LPARAM(context));
}

void CJQIMDITemplate::OnUpdateSave(CmdUI* ui) { ui->Enable(m_projectUI ? FALSE : TRUE); }

void CJQIMDITemplate::OnUpdatePrint(CmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(0);
}

CJQIMDITemplate* CircuitTemplate() { return S().CircuitTemplate; }

// IsWindow weeds out a handle whose window is gone, so callers can send to the result after a null
// test alone. OpenDocumentFile also uses it as a yes or no for the project's command mode.
HWND ProjectProperty(const char* name) {
    HWND main = GetMainHwnd();
    auto* w = main ? static_cast<HWND>(GetProp(main, name)) : nullptr;
    return w && IsWindow(w) ? w : nullptr;
}

int UpdateFromCommandState(UINT id, CmdUI* ui) {
    int enabled = 1, checked = 0;
    GetCommandState(id, &enabled, &checked);
    ui->SetCheck(checked);
    ui->Enable(enabled);
    return 1;
}

int PostOpenRequest(const CircuitOpenRequest& request) {
    // Cleared per request, so a confirmation given for an earlier one does not carry over. The
    // request is sent, not posted, which is why callers can pass one from their stack and use the
    // answer.
    S().CloseConfirmed = 0;
    if (!S().FrameWindow) return kOpenNotRead;
    return int(plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_OPEN_REQUEST, LPARAM(&request)));
}

}  // namespace jq
