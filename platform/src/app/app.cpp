// The application object: start-up, the message loop with idle processing, the profile.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "app/app_internal.h"
#include "window_internal.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/profile.h"

namespace plat {

namespace {
// The WinApp constructor sets this pointer and the destructor clears it. The free functions here
// and RecentFileList reach the application through it, so they answer null or do nothing while no
// WinApp exists. Constructing a second WinApp replaces the first one here.
WinApp* g_app = nullptr;
}

WinApp* GetApp() { return g_app; }
Wnd* GetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HWND GetMainHwnd() {
    Wnd* w = GetMainWnd();
    return w ? w->m_hWnd : nullptr;
}

// A live `parent` is used as given. Otherwise the active window is the owner only if it is enabled
// and belongs to the main window. In the remaining cases the main window is answered, which may be
// null.
HWND GetSafeOwner(HWND parent) {
    if (parent && IsWindow(parent)) return parent;
    HWND main = GetMainHwnd();
    HWND active = GetActiveWindow();
    if (!active || active == main || !IsWindowEnabled(active)) return main;
    if (!main) return active;  // no main window yet: the dialog of the start-up
    // Follows the owner chain up from the active window. If dialog B is owned by dialog A and A by
    // the main window, the walk from B passes A, meets `main` and answers B. A window whose chain
    // never reaches `main` is passed over.
    for (HWND o = GetWindow(active, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
        if (o == main) return active;
    return main;
}

int AppMessageBox(const char* text, UINT type, UINT) {
    const char* caption = g_app && !g_app->m_pszAppName.empty() ? g_app->m_pszAppName.c_str() : "";
    return MessageBox(GetSafeOwner(), text, caption, type);
}

int AppMessageBox(UINT stringId, UINT type, UINT helpId) {
    return AppMessageBox(LoadStringText(stringId).c_str(), type, helpId);
}

// Command line.

void CommandLineInfo::ParseParam(const char* param, BOOL isFlag, BOOL) {
    if (isFlag) {
        const std::string p = app::Lower(param);
        if (p == "p")
            m_nShellCommand = FilePrint;
        else if (p == "pt")
            m_nShellCommand = FilePrintTo;
        else if (p == "dde")
            m_nShellCommand = FileDDE;
        else if (p == "nologo")
            m_bShowSplash = FALSE;
        // A switch that matches none of the names is ignored and never becomes the file name.
        return;
    }
    if (m_strFileName.empty()) {
        m_strFileName = param;
        // Only FileNew turns into FileOpen, so a command already chosen by a switch survives: "-p
        // a.txt" still prints. In the order "a.txt -p" the switch simply overwrites FileOpen.
        if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FilePrintTo) {
        // Words after the file name are kept only once "-pt" has been seen: "-pt a.txt x y" opens
        // a.txt and stores x and y here. For other commands they are dropped.
        m_printTo.push_back(param);
    }
}

// Recent files.

RecentFileList::RecentFileList(UINT startId, const char* section, const char* entryFormat, int size, int maxDisplay)
    : m_nStart(startId), m_section(section), m_entryFormat(entryFormat), m_nMaxSize(size),
      m_nMaxDisplayLength(maxDisplay) {}

// Keeps the newest path first. Adding "b" to {A, B, C} removes B, since case is ignored, and gives
// {b, A, C}.
void RecentFileList::Add(const char* path) {
    if (!path || !*path) return;
    for (size_t i = 0; i < m_names.size(); ++i)
        if (app::EqualNoCase(m_names[i], path)) {
            m_names.erase(m_names.begin() + long(i));
            break;
        }
    m_names.insert(m_names.begin(), path);
    // The oldest entries are at the end, so the cut drops those.
    if (int(m_names.size()) > m_nMaxSize) m_names.resize(size_t(m_nMaxSize));
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < GetSize()) m_names.erase(m_names.begin() + index);
}

// `format` must hold exactly one int conversion: "File%d" with 3 gives "File3". A key longer than
// 63 characters is cut.
static std::string EntryKey(const std::string& format, int n) {
    char key[64];
    std::snprintf(key, sizeof key, format.c_str(), n);
    return key;
}

void RecentFileList::ReadList() {
    m_names.clear();
    if (!g_app) return;
    for (int i = 1; i <= m_nMaxSize; ++i) {
        std::string v = g_app->GetProfileString(m_section.c_str(), EntryKey(m_entryFormat, i).c_str(), "");
        // Empty or missing keys are skipped and the list closes up: File1 and File3 alone become
        // entries 0 and 1, and the next WriteList numbers them 1 and 2.
        if (!v.empty()) m_names.push_back(v);
    }
}

void RecentFileList::WriteList() {
    if (!g_app) return;
    // A null key removes the whole section, as in the Windows profile call, so a list that has
    // become shorter leaves no old entries behind.
    g_app->WriteProfileString(m_section.c_str(), nullptr, nullptr);
    for (int i = 0; i < GetSize(); ++i)
        g_app->WriteProfileString(m_section.c_str(), EntryKey(m_entryFormat, i + 1).c_str(),
                                  m_names[size_t(i)].c_str());
}

void RecentFileList::UpdateMenu(CmdUI* ui) {
    // Without a menu there is nothing to list, so only the enabled state is set.
    if (!ui->m_pMenu) {
        ui->Enable(GetSize() > 0);
        return;
    }
    // Drop the entries listed before, then list the current ones in place of the first.
    for (int i = 1; i < m_nMaxSize; ++i) DeleteMenu(ui->m_pMenu, m_nStart + UINT(i), MF_BYCOMMAND);
    // The first item stays in the menu, disabled, because later updates need it as the anchor for
    // the list.
    if (m_names.empty()) {
        ui->SetText("Recent File");
        ui->Enable(FALSE);
        return;
    }
    for (int i = 0; i < GetSize(); ++i) {
        std::string name = m_names[size_t(i)];
        if (int(name.size()) > m_nMaxDisplayLength) {
            // Keep the tail that fits beside the ellipsis; a tiny limit keeps none of it.
            const size_t keep = m_nMaxDisplayLength > 3 ? size_t(m_nMaxDisplayLength - 3) : 0;
            // With a limit of 10, a name of 25 bytes keeps its last 7 after the three dots. A
            // limit of 3 or less leaves the dots alone.
            name = "..." + name.substr(name.size() - keep);
        }
        const std::string text = "&" + std::to_string(i + 1) + " " + name;
        if (i == 0) {
            ui->SetText(text.c_str());
            ui->Enable(TRUE);
        } else {
            // The first entry reuses the existing item and the others go in directly after it.
            // With `m_nIndex` 4, entry 2 lands at position 6 with id `m_nStart` + 2, the id
            // OnOpenRecentFile turns back into an index.
            InsertMenu(ui->m_pMenu, ui->m_nIndex + UINT(i), MF_BYPOSITION | MF_STRING, m_nStart + UINT(i),
                       text.c_str());
        }
    }
}

// The application.

WinApp::WinApp(const char* appName) {
    g_app = this;
    m_hInstance = GetModuleHandle(nullptr);
    const std::string prog = PathFileName(ProgramPath());
    const std::string ext = PathExtension(prog);
    m_pszExeName = prog.substr(0, prog.size() - ext.size());
    // A null `appName` falls back to the program's file name without extension. The profile is
    // always named after the program file, whatever `appName` says.
    m_pszAppName = appName ? appName : m_pszExeName;
    m_pszProfileName = m_pszExeName + ".ini";
}

WinApp::~WinApp() {
    delete m_pDocManager;
    m_pDocManager = nullptr;
    delete m_pRecentFileList;
    // A WinApp constructed later may have taken the pointer over, and it must then stay
    // registered.
    if (g_app == this) g_app = nullptr;
    DropRunLeftovers();
}

// The map is built at the first call and chained to the one of CmdTarget. Commands cover the whole
// range of recent file ids, but only the first id has an update handler, because that one call
// rebuilds the whole list.
const MessageMap* WinApp::GetMessageMap() const {
    static const MessageMap map{CmdTarget::GetMessageMap(),
                                {
                                    MapCommand(ID_FILE_NEW, &WinApp::OnFileNew),
                                    MapCommand(ID_FILE_OPEN, &WinApp::OnFileOpen),
                                    MapCommand(ID_APP_EXIT, &WinApp::OnAppExit),
                                    MapCommandEx(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, &WinApp::OnOpenRecentFile),
                                    MapUpdate(ID_FILE_MRU_FILE1, &WinApp::OnUpdateRecentFileMenu),
                                }};
    return &map;
}

BOOL WinApp::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    return CmdTarget::OnCmdMsg(id, code, extra, info);
}

BOOL WinApp::InitApplication() {
    RegisterClassLibraryClasses();
    return TRUE;
}

BOOL WinApp::InitInstance() { return TRUE; }

// While the queue is empty, OnIdle is called with 0, 1 and so on until it answers FALSE; then
// GetMessage blocks. PM_NOREMOVE leaves the message found in the queue for GetMessage to take.
int WinApp::Run() {
    long count = 0;
    bool idle = true;
    for (;;) {
        MSG m;
        while (idle && !PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(count++)) idle = false;
        if (!GetMessage(&m)) return ExitInstance();
        // A message taken by PreTranslateMessage is neither translated nor dispatched, yet it
        // still restarts idle processing below.
        if (!PreTranslateMessage(&m)) {
            TranslateMessage(m);
            DispatchMessage(m);
        }
        // Mouse moves and paints alone do not restart idle processing.
        if (m.message != WM_MOUSEMOVE && m.message != WM_PAINT && m.message != WM_TIMER) {
            // Timers are left out as well, so a repeating timer does not bring on a full command
            // update at each tick.
            idle = true;
            count = 0;
        }
    }
}

// Works in two rounds: count 0 updates the command state of the main window and its descendants
// and asks for another call, count 1 gives the document manager its turn and ends the idle calls.
BOOL WinApp::OnIdle(long count) {
    if (count <= 0) {
        if (HWND main = GetMainHwnd(); main && IsWindow(main)) {
            ::plat::SendMessage(main, WM_IDLEUPDATECMDUI, TRUE, 0);
            // The main window is fetched again, as handlers of the message just sent may have
            // changed it.
            if (Wnd* w = GetMainWnd()) w->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        }
        return TRUE;
    }
    if (count == 1) {
        if (m_pDocManager) m_pDocManager->OnIdle();
    }
    return FALSE;
}

// Both ways out of RunApplication after start-up pass through here, the end of Run and a failed
// start-up. An override that skips this one loses the recent file list.
int WinApp::ExitInstance() {
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
    return 0;
}

// Offers the message to each wrapped window from its target upwards, and the first that answers
// TRUE ends the walk. GetParent gives the owner of a top-level window, so the walk also passes
// from a dialog to its owner.
BOOL WinApp::PreTranslateMessage(MSG* m) {
    HWND main = GetMainHwnd();
    for (HWND h = m->hwnd; h; h = GetParent(h)) {
        if (Wnd* w = Wnd::FromHandle(h))
            if (w->PreTranslateMessage(m)) return TRUE;
        if (h == main) return FALSE;
    }
    // Reached when the chain did not include the main window, for example for a message without a
    // window. The main window still gets to see it.
    if (Wnd* w = GetMainWnd(); w && w->m_hWnd && m->hwnd != main) return w->PreTranslateMessage(m);
    return FALSE;
}

Document* WinApp::OpenDocumentFile(const char* path) {
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(path) : nullptr;
}

void WinApp::AddToRecentFileList(const char* path) {
    if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

BOOL WinApp::OnDDECommand(const char* command) { return m_pDocManager ? m_pDocManager->OnDDECommand(command) : FALSE; }

BOOL WinApp::DoPromptFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL open, DocTemplate* tmpl) {
    // The manager is created on demand, so the file prompt also works before a template has been
    // added.
    if (!m_pDocManager) m_pDocManager = new DocManager;
    return m_pDocManager->DoPromptFileName(fileName, titleId, flags, open, tmpl);
}

namespace {

// The program moves to its work folder while it starts, so a file or folder that a word of the
// command line names relative to the folder the program was started in is taken by its full
// path. Switches, absolute paths and words that name nothing there are kept as given.
std::string StartRelative(const std::string& word) {
    namespace fs = std::filesystem;
    if (word.empty() || word[0] == '-' || PathIsAbsolute(word)) return word;
    std::error_code ec;
    // A word that names nothing here, such as a printer name, passes unchanged.
    if (!fs::exists(word, ec)) return word;
    const fs::path full = fs::absolute(word, ec);
    // Started in /work/in, an existing "../a.txt" becomes "/work/a.txt". The dots are resolved in
    // the text only, without following symbolic links.
    return ec ? word : full.lexically_normal().string();
}

}  // namespace

// Must run before the current folder changes, since relative words are resolved against it.
// `m_lpCmdLine` joins the words with spaces and no quotes, so only `m_argv` keeps a path
// containing a space apart from two words.
void WinApp::SetCommandLine(int argc, char** argv) {
    m_argv.clear();
    m_lpCmdLine.clear();
    for (int i = 1; i < argc; ++i) {
        m_argv.push_back(StartRelative(argv[i]));
        if (i > 1) m_lpCmdLine += ' ';
        m_lpCmdLine += m_argv.back();
    }
}

void WinApp::ParseCommandLine(CommandLineInfo& info) {
    for (size_t i = 0; i < m_argv.size(); ++i) {
        const std::string& a = m_argv[i];
        // Only "-" starts a switch: a word starting with "/" is an absolute path.
        const bool flag = a.size() > 1 && a[0] == '-';
        // A switch is passed without its dash. A lone "-" counts as an ordinary word, and the last
        // argument is true for the final word only.
        info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == m_argv.size());
    }
}

BOOL WinApp::ProcessShellCommand(CommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CommandLineInfo::FileNew:
        // The command route comes first, so a handler in a derived class's map takes precedence.
        // OnFileNew is called directly only when nothing handled the command.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
        return TRUE;
    case CommandLineInfo::FileOpen: return OpenDocumentFile(info.m_strFileName.c_str()) != nullptr;
    case CommandLineInfo::FilePrint:
    case CommandLineInfo::FilePrintTo:
        if (!OpenDocumentFile(info.m_strFileName.c_str())) return FALSE;
        // SendMessage returns after the handler has run, so the print command is carried out
        // before the caller learns that the program is to end.
        if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        return FALSE;  // printing from the command line ends the program
    case CommandLineInfo::FileDDE: m_nCmdShow = SW_HIDE; return TRUE;
    case CommandLineInfo::FileNothing: return TRUE;
    }
    return TRUE;
}

void WinApp::AddDocTemplate(DocTemplate* t) {
    if (!m_pDocManager) m_pDocManager = new DocManager;
    m_pDocManager->AddDocTemplate(t);
}

// Without a document manager there are no documents to save, so TRUE lets the caller go on.
BOOL WinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }
void WinApp::CloseAllDocuments(BOOL endSession) {
    if (m_pDocManager) m_pDocManager->CloseAllDocuments(endSession);
}
int WinApp::GetOpenDocumentCount() { return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0; }
void WinApp::OnFileNew() {
    if (m_pDocManager) m_pDocManager->OnFileNew();
}
void WinApp::OnFileOpen() {
    if (m_pDocManager) m_pDocManager->OnFileOpen();
}

void WinApp::OnAppExit() {
    // Sent as WM_CLOSE rather than destroying the window, so the main window's own close handling
    // decides.
    if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, WM_CLOSE, 0, 0);
}

bool WinApp::OnOpenRecentFile(UINT id) {
    if (!m_pRecentFileList) return false;
    // An id below `m_nStart` gives a negative index, which the range check rejects.
    const int index = int(id - m_pRecentFileList->m_nStart);
    if (index < 0 || index >= m_pRecentFileList->GetSize()) return false;
    // A copy, so the path stays valid if the list is reordered during opening.
    const std::string path = (*m_pRecentFileList)[index];
    // A file that cannot be opened leaves the list. The command still counts as handled.
    if (!OpenDocumentFile(path.c_str())) m_pRecentFileList->Remove(index);
    return true;
}

void WinApp::OnUpdateRecentFileMenu(CmdUI* ui) {
    if (m_pRecentFileList)
        m_pRecentFileList->UpdateMenu(ui);
    else
        ui->Enable(FALSE);
}

// Affects later profile calls only. A recent file list already loaded is not read again, so the
// folder should be set before LoadStdProfileSettings.
void WinApp::SetProfileFolder(const std::string& folder) {
    m_pszProfileName = folder.empty() ? m_pszExeName + ".ini" : PathJoin(folder, m_pszExeName + ".ini");
}

std::string WinApp::GetProfileString(const char* section, const char* key, const char* def) {
    return ProfileString(section, key, def ? def : "", m_pszProfileName.c_str());
}

UINT WinApp::GetProfileInt(const char* section, const char* key, int def) {
    return GetPrivateProfileInt(section, key, def, m_pszProfileName.c_str());
}

BOOL WinApp::WriteProfileString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileString(section, key, value, m_pszProfileName.c_str());
}

BOOL WinApp::WriteProfileInt(const char* section, const char* key, int value) {
    return WriteProfileString(section, key, std::to_string(value).c_str());
}

// Replaces an existing list without writing it first; 0 leaves things as they are. Ids count up
// from ID_FILE_MRU_FILE1, and those past ID_FILE_MRU_LAST have no command handler, so `maxMRU`
// must fit that range.
void WinApp::LoadStdProfileSettings(UINT maxMRU) {
    if (maxMRU == 0) return;
    delete m_pRecentFileList;
    m_pRecentFileList = new RecentFileList(ID_FILE_MRU_FILE1, "Recent File List", "File%d", int(maxMRU));
    m_pRecentFileList->ReadList();
}

// Calls nest by counting; a surplus EndWaitCursor at zero is ignored.
void WinApp::BeginWaitCursor() { ++m_waitCursor; }
void WinApp::EndWaitCursor() {
    if (m_waitCursor > 0) --m_waitCursor;
}

// The WinApp object must exist before this call, otherwise it answers 1 at once.
int RunApplication(int argc, char** argv) {
    WinApp* a = GetApp();
    if (!a) return 1;
    if (!InitGui(argc, argv)) {
        // Nothing can be shown: say so rather than end without a word.
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open display %s\n", a->m_pszExeName.c_str(),
                     display && *display ? display : "(DISPLAY is not set)");
        return 1;
    }
    // Comes after InitGui, which takes `argc` by reference because the toolkit may remove its own
    // switches, and before InitInstance, which may want the command line.
    a->SetCommandLine(argc, argv);
    // If InitApplication fails, InitInstance is not called, but ExitInstance still runs and must
    // cope with that.
    if (!a->InitApplication() || !a->InitInstance()) {
        // Start-up ended: the main window goes, and what InitInstance began is ended.
        if (Wnd* w = a->m_pMainWnd; w && w->m_hWnd) w->DestroyWindow();
        return a->ExitInstance();
    }
    return a->Run();
}

}  // namespace plat
