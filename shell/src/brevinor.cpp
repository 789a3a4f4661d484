/*
 * Drives the life of an MDI desktop application, from its command-line switches to its exit
 * status. PrepareRun comes first; InitInstance then finds the home directory, loads the document
 * templates, keeps a second start out, builds the main frame and hands over to OpenFirstDocuments.
 * Later opens mostly meet in OpenDocumentFile, which judges a path before a template sees it,
 * while OpenSession puts a project behind the documents. Splash and command-mode libraries are
 * loaded on demand, and their file-level handles double as state. Choices that outlast a run live
 * in profile entries, and ExitInstance unwinds the libraries, lists and callbacks.
 */
#include "brevinor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dialogs.h"
#include "homedir.h"
#include "instance.h"
#include "mainfrm.h"
#include "plat/plat.h"
#include "plat/unattended.h"
#include "recent.h"
#include "shellhooks.h"
#include "shellids.h"
#include "shellutil.h"
#include "utility.h"

using namespace plat;

namespace shell {

namespace {

// Non-null means the splash phase is still on: OnIdle, PreTranslateMessage and DismissSplash all
// test this handle, so it must return to null when the library is freed.
HMODULE g_splashLib = nullptr;
HMODULE g_commandLib = nullptr;
// PreTranslateMessage records the latest message and command id here; AddToRecentFileList reads
// them to learn what led to an open.
UINT g_lastMessage = 0;
UINT g_lastCommand = 0;

using CreateSplashFn = int (*)(int);
using VoidFn = void (*)();
using LoadCmdFn = int (*)(const char*);
using ActivateFn = int (*)();

bool IsDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The wait cursor for the length of a scope.
struct WaitCursor {
    // Not owned; the application must outlive the scope. Begin and end calls stay paired on every
    // early return because the destructor makes the second one.
    WinApp* app;
    explicit WaitCursor(WinApp* a) : app(a) { app->BeginWaitCursor(); }
    ~WaitCursor() { app->EndWaitCursor(); }
};

}  // namespace

// Joins the arguments with single spaces, so "prog -c a.sch" is searched as "-c a.sch". The
// fallback for c is set before InitGui so that it is already in force when the GUI starts. A GUI
// that starts but shows nothing makes the run unattended even without switch u.
void PrepareRun(int& argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
    if (HasSwitch(line, 'c')) SetOffscreenFallback(true);
    if (HasSwitch(line, 'u')) SetUnattended(true);
    if (InitGui(argc, argv) && ShowsNothing()) SetUnattended(true);
}

CBrevinor::CBrevinor() : WinApp("Brevinor") {}

// Drops the sink and the server here as well as in ExitInstance, so neither callback stays
// registered once the object is gone.
CBrevinor::~CBrevinor() {
    SetStatusSink(nullptr);
    StopInstanceServer();
}

// Gives null both when there is no main window and when it is of another type, so callers have to
// test the result.
CMainFrame* CBrevinor::MainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

// The map is built once, on the first call, and shared from then on. Range entries pass the
// command id to their handler, which subtracts the first id of the range to get a list index.
const MessageMap* CBrevinor::GetMessageMap() const {
    static const MessageMap map{
        WinApp::GetMessageMap(),
        {
            MapCommand(ID_ABOUT, &CBrevinor::OnAppAbout),
            MapCommand(ID_SHELL_OPEN, &CBrevinor::OnShellFileOpen),
            MapCommand(ID_SHELL_NEW, &CBrevinor::OnShellFileNew),
            MapCommand(ID_COMMAND_MODE, &CBrevinor::OnActivateCommandMode),
            MapCommand(ID_PRELOAD_TEXT, &CBrevinor::OnPreloadTextTemplate),
            MapCommand(ID_NEW_PROJECT, &CBrevinor::OnFreshSession),
            MapCommand(ID_OPEN_PROJECT, &CBrevinor::OnOpenProject),
            MapCommand(ID_OPEN_EXAMPLES, &CBrevinor::OnOpenExamples),
            MapUpdate(ID_OPEN_EXAMPLES, &CBrevinor::OnUpdateOpenExamples),
            MapCommand(ID_SAVING_ON, &CBrevinor::OnRecentOn),
            MapCommand(ID_SAVING_OFF, &CBrevinor::OnRecentOff),
            MapCommand(26696, &CBrevinor::OnNothing),
            MapCommand(26697, &CBrevinor::OnNothing),
            MapCommand(26698, &CBrevinor::OnNothing),
            MapCommand(26699, &CBrevinor::OnNothing),
            MapCommand(ID_DISMISS_SPLASH, &CBrevinor::OnDismiss),
            MapCommandRange(ID_RECENT_FILE_FIRST, ID_RECENT_FILE_LAST, &CBrevinor::OnRecentFile),
            MapCommandRange(ID_RECENT_PROJECT_FIRST, ID_RECENT_PROJECT_LAST, &CBrevinor::OnRecentProject),
            MapUpdate(ID_RECENT_FILE_FIRST, &CBrevinor::OnUpdateRecentFile),
            MapUpdate(ID_RECENT_PROJECT_FIRST, &CBrevinor::OnUpdateRecentProject),
        }};
    return &map;
}

BOOL CBrevinor::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // A non-null info means the caller only asks for a handler, so the orientation changes on real
    // commands alone. The message still goes on to the base class, whatever the id.
    if (code == CN_COMMAND && !info && (id == 1 || id == 2)) {
        m_printer.orientation = id == 2 ? 2 : 1;
        m_printer.orientationSet = true;
    }
    return WinApp::OnCmdMsg(id, code, extra, info);
}

// Registers the frame's window class as a copy of the stock MDI frame class with its own name and
// icon. A class that is already registered is left as it is; a missing stock class ends the start.
BOOL CBrevinor::InitApplication() {
    if (!WinApp::InitApplication()) return FALSE;
    WNDCLASS wc;
    if (!GetClassInfo(nullptr, "BrevinorMainFrame", &wc)) {
        if (!GetClassInfo(nullptr, kMDIFrameClass, &wc)) return FALSE;
        wc.lpszClassName = "BrevinorMainFrame";
        wc.hIcon = LoadIcon(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME));
        if (!RegisterClass(wc)) return FALSE;
    }
    return TRUE;
}

// Replaces the base class's document manager. The new one is held twice, as m_pDocManager for the
// framework and as m_pShellDocManager for the derived members, so both pointers must change
// together. The templates load before the installation check, which reads the manager's store.
bool CBrevinor::LoadTemplateList() {
    auto* mgr = new CShellDocManager;
    delete m_pDocManager;
    m_pDocManager = mgr;
    m_pShellDocManager = mgr;
    if (!mgr->LoadTemplates(m_pszProfileName, m_pszExeName)) return false;
    m_pHiddenProject = mgr->m_pHiddenProject;
    if (InstallationCheck(*mgr->Store(), m_pszProfileName)) {
        m_nFlags |= kInstalled;
    } else {
        const int r = ShellBox(std::string("Brevinor is not installed properly.\n\n") +
                                   "Either run the setup program or contact your system administrator.\n",
                               MB_ICONSTOP | MB_OK);
        // An answer other than OK lets the start go on without kInstalled: OpenDocumentFile then
        // refuses every path, and ExitInstance turns a status of 0 into 2.
        if (r == IDOK) return false;
        WriteProfileString("Template List", "Template1", kDefaultTemplateEntry);
    }
    StampLastAccessed(m_pszProfileName);
    LoadStdProfileSettings(10);
    // Entries are stored under names made from "Project%d"; OpenSession reads "Project1" of the
    // same section directly, so the section and the pattern have to match there.
    m_pProjectList = new CRecentPathList(ID_RECENT_PROJECT_FIRST, "Recent Project List", "Project%d", 10, 30);
    m_pProjectList->ReadList();
    return true;
}

// A nonzero MultiInstance skips all checks. Otherwise a running instance is signalled first, and
// if it answers, this start ends without a box. Only when none answers does the recorded process
// id decide, through JudgeMarker, between starting, taking the marker over and refusing with a
// message.
bool CBrevinor::CheckSingleInstance() {
    if (GetProfileInt("Brevinor", "MultiInstance", 0) != 0) return true;
    const int self = GetCurrentProcessId();
    int recorded = int(GetProfileInt("Brevinor", "ProcessID", 0));
    // With no marker recorded, this process claims it and is then judged against its own id.
    if (recorded == 0) {
        WriteProfileInt("Brevinor", "ProcessID", self);
        recorded = self;
    }
    if (SignalRunningInstance()) return false;
    switch (JudgeMarker(recorded, self)) {
    case MarkerVerdict::Allowed: return true;
    case MarkerVerdict::TakeOver:
        // The marker of a process that ended (or of another program) does not hold a start back.
        WriteProfileInt("Brevinor", "ProcessID", self);
        return true;
    case MarkerVerdict::Refused: break;
    }
    ShellBox("The process to start the Brevinor application already exists on your computer! Wait!",
             MB_ICONINFORMATION);
    return false;
}

void CBrevinor::ClearInstanceMarker() {
    // Clears the marker only if it holds this process's id, so an instance that ends cannot wipe
    // the marker of another one that is starting.
    if (int(GetProfileInt("Brevinor", "ProcessID", 0)) == GetCurrentProcessId())
        WriteProfileInt("Brevinor", "ProcessID", 0);
}

// The order matters: SetupHomeDirectory fills in the profile name that LoadTemplateList uses, and
// the instance check reads profile entries. The process marker covers only the stretch up to the
// finished frame and is cleared on both outcomes of LoadFrame. Returning FALSE at any step ends
// the start.
BOOL CBrevinor::InitInstance() {
    WaitCursor wait(this);
    // No viewer reads Windows help here: the help is a PDF document beside the program.
    m_pszHelpFilePath = PathJoin(ProgramFolder(), "brevinor.pdf");
    // An asker installed earlier is kept; the dialog is only the default.
    if (!HasHomeDirAsker()) SetHomeDirAsker(RunHomeDirectoryDialog);
    if (!SetupHomeDirectory(m_pszExeName, &m_pszProfileName)) return FALSE;
    if (!LoadTemplateList()) return FALSE;
    char temp[1024] = {0};
    // Creates the TEMP folder when the variable names one that is missing. The result is not
    // checked, so a failure does not stop the start.
    if (GetEnvironmentVariable("TEMP", temp, sizeof temp) && temp[0] && !IsDir(temp)) ::mkdir(temp, 0777);
    if (!CheckSingleInstance()) return FALSE;

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, 0xCF8000)) {
        ClearInstanceMarker();
        return FALSE;
    }
    m_pMainWnd = frame;
    ClearInstanceMarker();
    // Looks the main window up at each call instead of capturing the frame, so text that arrives
    // without a window is dropped. SendMessage returns only after the text is handled, which keeps
    // the pointer valid for the receiver.
    SetStatusSink([](const std::string& text) {
        if (HWND main = GetMainHwnd()) plat::SendMessage(main, WM_SETMESSAGESTRING, 0, LPARAM(text.c_str()));
    });
    // The boxes of a run nobody watches are kept with the run's other diagnostics.
    SetUnattendedLog([](const std::string& text) {
        if (HWND main = GetMainHwnd()) plat::SendMessage(main, WM_SHELL_LOG_TEXT, 0, LPARAM(text.c_str()));
    });
    // Without the server a second start runs beside this one instead of raising it.
    (void)StartInstanceServer([] {
        // Runs when a second start signals this one. A minimized window is restored first, because
        // bringing it to the top would leave it minimized.
        HWND main = GetMainHwnd();
        if (!main) return;
        if (IsIconic(main)) plat::ShowWindow(main, SW_RESTORE);
        BringWindowToTop(main);
        SetForegroundWindow(main);
    });

    CommandLineInfo info;
    // With switch c the arguments are not treated as documents: info keeps its defaults, and the
    // raw line is left for LoadCommandMode.
    if (!HasSwitch(m_lpCmdLine, 'c')) ParseShellCommandLine(info);
    if (GetProfileInt("Brevinor", "Debug", 0) != 0)
        if (!CreateWindowEx(0, kListBoxClass, "List Output", 0x50CF0000, 250, 0, 350, 300, frame->m_hWnd, nullptr,
                            nullptr, nullptr))
            ShellBox("Failed to create ClassView Window", 0);
    if (GetProfileInt("Brevinor", "SkipSplash", 0) == 0) ShowSplash();
    frame->RestoreWindowPos(SW_SHOW);

    std::string sims;
    const int n = ReadSimulatorList(sims);
    for (int i = 0; i < n; ++i)
        if (CProxyDocTemplate* t = m_pShellDocManager->SimulatorTemplate(i)) {
            // Publishes each template on the frame window under its position in the simulator
            // list. Positions without a template get no property, so the numbers can have gaps:
            // with three simulators and none for the second, only SimulatorTemplate0 and
            // SimulatorTemplate2 exist.
            char name[32];
            std::snprintf(name, sizeof name, "SimulatorTemplate%d", i);
            SetProp(frame->m_hWnd, name, t);
        }

    const std::string work = GetProfileString("Brevinor", "WorkPath", "");
    // A work folder that is gone leaves the program in the folder it started in.
    if (!work.empty()) (void)SetCurrentDirectory(work.c_str());
    m_strFileOpenPath = GetProfileString("Brevinor", "FileOpenPath", "");
    // Until a file dialog has stored a folder, dialogs start in the work folder.
    if (m_strFileOpenPath.empty()) m_strFileOpenPath = work;
    m_nFilterIndex = int(GetProfileInt("Brevinor", "FileFilter", 0));
    // Sets the starting orientation; OnCmdMsg overwrites it when command 1 or 2 arrives.
    m_printer.orientation = 2;
    m_printer.orientationSet = true;
    OpenFirstDocuments(info);
    return TRUE;
}

void CBrevinor::ParseShellCommandLine(CommandLineInfo& info) {
    // A file named relative to the directory the program was started in: start-up changes to
    // the work directory before it opens the file.
    char cwd[4096] = {0};
    GetCurrentDirectory(sizeof cwd, cwd);
    // Absolute paths begin with "/" here: only a short word such as "/p" or "/dde" is a switch.
    for (size_t i = 0; i < m_argv.size(); ++i) {
        const std::string& a = m_argv[i];
        // A leading "-" with more text is a switch. A leading "/" is one only if the word has at
        // most four characters, no second "/" and no file of that name: "/p" is a switch, "/home"
        // is too long, and "/tmp" is a path wherever it exists. A lone "-" is taken as a file
        // name.
        const bool flag =
            a.size() > 1 &&
            (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string::npos && a.size() <= 4 && !FileExists(a)));
        // Started in /work, "a.sch" becomes "/work/a.sch", while "~/a.sch" and absolute paths pass
        // unchanged.
        const bool relative = !flag && !a.empty() && a[0] != '~' && !PathIsAbsolute(NormalizePath(a));
        const std::string file = relative ? PathJoin(cwd, a) : a;
        // Switches are handed over without their first character, and the last argument is marked
        // as such.
        info.ParseParam(flag ? a.c_str() + 1 : file.c_str(), flag, i + 1 == m_argv.size());
    }
}

// Splits on the parsed command. Anything but FileNew opens a session and then carries out the
// command; FileNew picks between command mode, the last session and the quick start.
void CBrevinor::OpenFirstDocuments(CommandLineInfo& info) {
    HWND main = GetMainHwnd();
    if (info.m_nShellCommand != CommandLineInfo::FileNew) {
        CProxyDocTemplate* hidden = m_pHiddenProject;
        // The hidden project template is set aside while the command runs, so OpenDocumentFile
        // sends an .ssp file down the general route. It is put back at the end of this branch,
        // whether the open worked or not.
        if (hidden) {
            plat::SendMessage(main, WM_COMMAND, ID_LOCK_OPENING, 0);
            m_pHiddenProject = nullptr;
        }
        // While this is set, DismissSplash does nothing. Without it, the OpenSession call below
        // would close the splash and could bring up the quick start in the middle of the open.
        m_bHandlingCommandLine = true;
        OpenSession(1);
        // Must exist before the command runs, since the box texts it gathers become the detail
        // lines of the log entry.
        ShellBoxLog told;
        const bool opened = ProcessShellCommand(info);
        m_bHandlingCommandLine = false;
        if (!opened) {
            // The summary sends the user to the Error Log: the entry is there first.
            std::string entry = "Error occurred while opening: " + m_lpCmdLine;
            for (const std::string& t : told.Texts()) entry += "\n" + t;
            if (main) plat::SendMessage(main, WM_SHELL_LOG_TEXT, 0, LPARAM(entry.c_str()));
            ShellBox("Error occurred while opening:\n\n" + m_lpCmdLine + "\n\nSee Error Log for detail.",
                     MB_ICONEXCLAMATION);
        }
        m_pHiddenProject = hidden;
        return;
    }
    // A choice of 0 means no session is asked for, but a pending recovery, or a hidden project
    // together with m_pSim1, raises it to 1. A command line that is not blank takes precedence
    // over the choice.
    int choice = int(GetProfileInt("Brevinor", "OpenLastSession", 0));
    if (choice == 0 && GetProfileInt("Brevinor", "DoRecovery", 0) != 0) choice = 1;
    if (choice == 0 && m_pHiddenProject && m_pShellDocManager->m_pSim1) choice = 1;
    if (!Trim(m_lpCmdLine).empty()) {
        OpenSession(1);
        LoadCommandMode(m_lpCmdLine.c_str(), true);
    } else if (choice != 0) {
        StatusText("Opening Last Session...");
        // Choice 1 reopens the remembered project through kind 0; other nonzero values start with
        // kind 1. If the first attempt fails, kind 1 is tried as the fallback.
        if (!OpenSession(choice == 1 ? 0 : 1)) OpenSession(1);
    } else if (GetProfileInt("Brevinor", "SkipSplash", 0) != 0) {
        // Reached only when the splash is skipped; otherwise DismissSplash brings up the quick
        // start once the splash goes.
        ShowQuickStart();
    }
}

int CBrevinor::ReadSimulatorList(std::string& out) {
    // The qualified name reaches the free function; unqualified, the call would look up this
    // member instead. Before a manager exists, a null store is passed.
    return shell::ReadSimulatorList(out, m_pShellDocManager ? m_pShellDocManager->Store() : nullptr);
}

// Splash.

bool CBrevinor::SplashShown() const { return g_splashLib != nullptr; }

// If the library loads but lacks the create function, the handle stays set, so the idle wait still
// runs and the quick start still follows.
void CBrevinor::ShowSplash() {
    g_splashLib = LoadLibrary("splash.dll");
    if (!g_splashLib) {
        StatusText("Failed to load splash DLL ...");
        return;
    }
    if (auto create = reinterpret_cast<CreateSplashFn>(GetProcAddress(g_splashLib, "_CreateSplash@4")))
        create(144);
    else
        StatusText("Failed to display Splash window ...");
}

// Does nothing when no splash library is loaded, so it can be called repeatedly. The destroy
// function lives in the library and has to run before the library is freed. Unlike DismissSplash,
// this does not lead to the quick start.
void CBrevinor::CloseSplash() {
    if (!g_splashLib) return;
    if (auto destroy = reinterpret_cast<VoidFn>(GetProcAddress(g_splashLib, "_DestroySplash@0"))) destroy();
    FreeLibrary(g_splashLib);
    g_splashLib = nullptr;
}

void CBrevinor::DismissSplash() {
    if (!g_splashLib || m_bHandlingCommandLine) return;
    m_dwSplashIdleStart = 0;
    // Nulls g_splashLib before ShowQuickStart runs. That call can reach OpenSession, which calls
    // DismissSplash again; the null handle makes the inner call return at once.
    CloseSplash();
    if (HWND main = GetMainHwnd()) InvalidateRect(main, nullptr, TRUE);
    ShowQuickStart();
}

BOOL CBrevinor::OnIdle(long count) {
    BOOL more = WinApp::OnIdle(count);
    if (g_splashLib) {
        const DWORD now = GetTickCount();
        // Zero means the wait has not begun, so the clock starts at the first idle pass with the
        // splash up, not when the splash is created.
        if (m_dwSplashIdleStart == 0) m_dwSplashIdleStart = now ? now : 1;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x100 is 0x200, or 512 ms. Returning TRUE asks for another idle pass, so the wait is
        // checked even if no message arrives.
        if (now - m_dwSplashIdleStart < 5001) {
            Sleep(5);  // the wait for the splash should not spin the processor
            return TRUE;
        }
        DismissSplash();
    }
    return more;
}

BOOL CBrevinor::PreTranslateMessage(MSG* m) {
    // Recorded before the base class sees the message, so the values are current for whatever its
    // handling sets off.
    g_lastMessage = m->message;
    if (m->message == WM_COMMAND) g_lastCommand = LOWORD(m->wParam);
    const BOOL done = WinApp::PreTranslateMessage(m);
    if (!done && g_splashLib) {
        switch (m->message) {
        // These messages end the splash early. They are not swallowed: done is still false and is
        // returned as such, so normal dispatch follows.
        case 256:
        case 260:
        case 513:
        case 516:
        case 519:
        case 161:
        case 164:
        case 167: DismissSplash(); break;
        default: break;
        }
    }
    return done;
}

// Does nothing once a document is open. The dialog runs only if Initialize is nonzero and the main
// window is not minimized; in the other cases a plain session is opened instead.
void CBrevinor::ShowQuickStart() {
    if (GetOpenDocumentCount() > 0) return;
    if (GetProfileInt("Quick Start", "Initialize", 0) != 0) {
        HWND main = GetMainHwnd();
        if (main && IsIconic(main))
            OpenSession(1);
        else
            RunQuickStart();
    } else {
        OpenSession(1);
    }
}

// Sessions and recent lists.

int CBrevinor::OpenSession(int kind) {
    // Kind 0 reuses the remembered project and writes one only if none is remembered. Kinds 1, -2
    // and -5 write the session project first, and -3 takes the newest recent project if its file
    // exists. Other values use the remembered path as it is. After the project opens, -2 goes on
    // to a recent file and -5 to the examples. Returns 1 once the project is open, otherwise 0.
    WaitCursor wait(this);
    CMainFrame* frame = MainFrame();
    const bool hidden = frame && frame->HiddenProjectMode();
    if (hidden) plat::SendMessage(frame->m_hWnd, WM_COMMAND, ID_LOCK_OPENING, 0);
    std::string path = GetProfileString("Brevinor", "LastOpenProject", "");
    bool usable = true;
    switch (kind) {
    case 0:
        if (path.empty()) usable = WriteSessionProject(m_pszProfileName, path, false) != 0;
        break;
    case 1:
    case -2:
    case -5: usable = WriteSessionProject(m_pszProfileName, path, true) != 0; break;
    case -3:
        path = GetProfileString("Recent Project List", "Project1", "");
        usable = !path.empty() && FileExists(path);
        break;
    default: break;
    }
    // Common fallback for the kinds above: a missing recent project or a failed write gets one
    // more try with a new session project. If that fails too, the empty path ends the call with 0.
    if (!usable || path.empty()) {
        StatusText("Attempting to create a new session project...");
        if (!WriteSessionProject(m_pszProfileName, path, true)) path.clear();
    }
    if (path.empty()) return 0;
    Document* doc = nullptr;
    // Going straight to the project template skips the extension and file checks of
    // OpenDocumentFile; without that template, the path takes the checked route.
    if (m_pShellDocManager && m_pShellDocManager->m_pProject)
        doc = m_pShellDocManager->m_pProject->OpenDocumentFile(path.c_str(), TRUE);
    else
        doc = OpenDocumentFile(path.c_str());
    DismissSplash();
    if (!doc) {
        CloseAllDocuments(FALSE);
        return 0;
    }
    if (hidden) doc->OnCmdMsg(ID_LOCK_OPENING, CN_COMMAND, nullptr, nullptr);
    if (kind == -2) {
        for (int i = 1; i <= 4; ++i) {
            const std::string f = GetProfileString("Recent File List", ("File" + std::to_string(i)).c_str(), "");
            // Stops at the first of the four recent files that really opens, not merely the first
            // that exists.
            if (!f.empty() && FileExists(f) && OpenDocumentFile(f.c_str())) break;
        }
    } else if (hidden && m_pShellDocManager && m_pShellDocManager->GetOpenDocumentCount() == 0 &&
               m_pShellDocManager->m_pSim1) {
        // A null path asks the template for a new document. This branch comes before the one for
        // -5, so when it applies the examples are not offered.
        m_pShellDocManager->m_pSim1->OpenDocumentFile(nullptr, TRUE);
    } else if (kind == -5) {
        OnOpenExamples();
    }
    return 1;
}

void CBrevinor::AddToRecentFileList(const char* given) {
    if (!given) return;
    const std::string path = given;
    // Accepts network paths, paths starting with a letter or digit, and rooted paths; an empty
    // path or one starting with another character is ignored.
    const bool unc = path.find("\\\\") != std::string::npos || path.find("//") != std::string::npos;
    const bool letter = !path.empty() && std::isalnum(static_cast<unsigned char>(path[0]));
    // Paths of this system begin with a separator; they count as rooted like a drive path.
    const bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (!unc && !letter && !rooted) return;
    if (EqualNoCase(PathExtension(NormalizePath(path)), ".ssp")) {
        AddToRecentProjectList(given);
        return;
    }
    if (path.find(".~PT") != std::string::npos) return;
    // Stored before the tests below, so the last opened file is remembered even if it never enters
    // the recent list.
    WriteProfileString("Brevinor", "LastOpenFile", given);
    if (!m_pRecentFileList) return;
    // A file picked in the open dialog qualifies through kFileOpen, which OnShellFileOpen holds
    // set during the open. Otherwise a .ckt extension, or a last message showing a close or one of
    // four commands, is enough.
    bool add = (m_nFlags & (kFileOpen | kRecentFlag)) != 0;
    if (!add) {
        for (int i = 0; i + 1 < m_pRecentFileList->GetSize(); ++i)
            if (EqualNoCase((*m_pRecentFileList)[i], path)) add = true;
        if (EqualNoCase(PathExtension(NormalizePath(path)), ".ckt")) add = true;
        if (g_lastMessage == WM_CLOSE) add = true;
        if (g_lastMessage == WM_COMMAND &&
            (g_lastCommand == 25602 || g_lastCommand == 25603 || g_lastCommand == 25604 || g_lastCommand == 26480))
            add = true;
    }
    if (add) m_pRecentFileList->Add(given);
}

// Receives .ssp paths from AddToRecentFileList. The session project is not listed: its file is
// deleted and LastOpenProject emptied, so the next OpenSession(0) finds no path and writes a new
// project. Other projects are listed and become the remembered one.
void CBrevinor::AddToRecentProjectList(const char* path) {
    if (!m_pProjectList || !path) return;
    // Only the session file itself goes, never a project whose path merely mentions it.
    if (IsSessionProjectPath(path)) {
        WriteProfileString("Brevinor", "LastOpenProject", "");
        ::unlink(NormalizePath(path).c_str());
        return;
    }
    m_pProjectList->Add(path);
    WriteProfileString("Brevinor", "LastOpenProject", path);
}

namespace {
// Opens entry `index` of a recent list through the application's own open.
void OpenRecentEntry(CBrevinor* app, RecentFileList* list, int index) {
    // The menu's id range can be wider than the list is long, so the index is checked against the
    // current size.
    if (!list || index < 0 || index >= list->GetSize()) return;
    // A copy, because opening the file may reorder the list and put another path in this slot.
    const std::string path = (*list)[index];
    app->OpenDocumentFile(path.c_str());
}
}  // namespace

// The first id of the range gives index 0, so the first id plus 2 opens the third entry.
void CBrevinor::OnRecentFile(UINT id) { OpenRecentEntry(this, m_pRecentFileList, int(id - ID_RECENT_FILE_FIRST)); }

void CBrevinor::OnRecentProject(UINT id) { OpenRecentEntry(this, m_pProjectList, int(id - ID_RECENT_PROJECT_FIRST)); }

void CBrevinor::OnUpdateRecentFile(CmdUI* ui) {
    if (!m_pRecentFileList) {
        ui->Enable(FALSE);
        return;
    }
    // Static, so whatever UpdateRecentMenu keeps in it lasts from one menu update to the next.
    static std::string original;
    UpdateRecentMenu(*m_pRecentFileList, ui, original);
}

void CBrevinor::OnUpdateRecentProject(CmdUI* ui) {
    if (!m_pProjectList)
        ui->Enable(FALSE);
    else
        m_pProjectList->UpdateMenu(ui);
}

// Opening.

Document* CBrevinor::OpenDocumentFile(const char* path) {
    // Checks run from cheap to costly: installation, extension, base name, existence, read access.
    // A null path means File New, and null is returned even if that created a document.
    WaitCursor wait(this);
    if (!(m_nFlags & kInstalled)) return nullptr;
    if (!path) {
        SaveChildMaximized();
        if (m_pDocManager) m_pDocManager->OnFileNew();
        RestoreChildMaximized();
        return nullptr;
    }
    const std::string p = path;
    std::string sims;
    ReadSimulatorList(sims);
    // Every entry must be four characters long, dot included, because it is compared with the last
    // four characters of the path. The two simulator extensions join only when the simulator list
    // contains the matching name.
    std::vector<std::string> known = {".ssp", ".dat", ".sch", ".sym"};
    if (sims.find("Pellucane") != std::string::npos) known.push_back(".ckt");
    if (sims.find("Marrowel") != std::string::npos) known.push_back(".sph");
    HWND main = GetMainHwnd();
    const bool projectUI = main && GetProp(main, "ProjectCmdUI");
    const std::string last4 = p.size() >= 4 ? p.substr(p.size() - 4) : p;
    std::string ext;
    for (const std::string& k : known) {
        // While the main window carries this property, .dat is not recognized, so such a file goes
        // to the text template further down.
        if (k == ".dat" && projectUI) continue;
        if (EqualNoCase(last4, k)) {
            ext = k;
            break;
        }
    }
    // These two extensions get here only when their simulator is not in the list, which is why the
    // message blames the simulator and not the file.
    if (ext.empty() && (EqualNoCase(last4, ".ckt") || EqualNoCase(last4, ".sph"))) {
        ShellBox("Simulator used is not installed or not correct.", 0);
        return nullptr;
    }
    std::string base = PathFileName(NormalizePath(p));
    // Cuts at the last dot only: "amp.v2.sch" is checked as "amp.v2". An invalid base name ends
    // the open without a box.
    if (size_t dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    if (!IsValidFileName(base.c_str())) return nullptr;
    // An unknown extension is first offered to the text template; the message appears only if that
    // yields no document.
    if (ext.empty()) {
        if (m_pShellDocManager && m_pShellDocManager->m_pTextFiles)
            if (Document* d = m_pShellDocManager->m_pTextFiles->OpenDocumentFile(path, TRUE)) return d;
        ShellBox("File '" + p + "' does not have a valid extension.\n", MB_ICONEXCLAMATION);
        return nullptr;
    }
    const std::string found = FindPathNoCase(p);
    if (found.empty()) {
        ShellBox("File '" + p + "' was not found.", MB_ICONEXCLAMATION);
        return nullptr;
    }
    if (::access(found.c_str(), R_OK) != 0) {
        ShellBox("File '" + p + "' was not found.\nMay be path or filename is truncated.\n", MB_ICONEXCLAMATION);
        return nullptr;
    }
    // Paired with RestoreChildMaximized below. No return may come between the two, or the child
    // window would stay restored and the paint pass left on.
    SaveChildMaximized();
    // The document is the file found, under its own name: saving it writes that file.
    Document* doc = nullptr;
    if (ext == ".ssp" && m_pHiddenProject)
        doc = m_pHiddenProject->OpenDocumentFile(found.c_str(), TRUE);
    else
        doc = WinApp::OpenDocumentFile(found.c_str());
    RestoreChildMaximized();
    return doc;
}

BOOL CBrevinor::OnDDECommand(const char* command) {
    // With a hidden project and nothing open, a session is opened first so that the command's
    // document has a project to join.
    if (m_pHiddenProject && GetOpenDocumentCount() == 0) OpenSession(1);
    return WinApp::OnDDECommand(command);
}

// Takes a maximized active child back to normal size before an open and notes it in
// m_bChildMaximized. With no child, the stored ShowCmd decides, so the state survives until the
// next document: 3 stands for maximized, 9 is written otherwise.
void CBrevinor::SaveChildMaximized() {
    auto* mdi = dynamic_cast<MDIFrameWnd*>(m_pMainWnd);
    if (!mdi) return;
    BOOL maximized = FALSE;
    m_bChildMaximized = false;
    if (MDIChildWnd* c = mdi->MDIGetActive(&maximized)) {
        if (maximized) {
            mdi->MDIRestore(c->m_hWnd);
            mdi->SendMessage(WM_COMMAND, ID_PAINT_PASS_ON, 0);
            c->SendMessage(WM_COMMAND, ID_PAINT_PASS_ON, 0);
            m_bChildMaximized = true;
        }
    } else if (GetProfileInt("Settings", "ShowCmd", 0) == 3) {
        m_bChildMaximized = true;
    }
    WriteProfileInt("Settings", "ShowCmd", m_bChildMaximized ? 3 : 9);
}

// Switches the paint pass off even if it was never switched on. The active child is fetched again
// at the end because the open may have made the new document's window active; that one is
// maximized.
void CBrevinor::RestoreChildMaximized() {
    auto* mdi = dynamic_cast<MDIFrameWnd*>(m_pMainWnd);
    if (!mdi) return;
    if (MDIChildWnd* c = mdi->MDIGetActive(); c && IsWindow(c->m_hWnd))
        c->OnCmdMsg(ID_PAINT_PASS_OFF, CN_COMMAND, nullptr, nullptr);
    mdi->OnCmdMsg(ID_PAINT_PASS_OFF, CN_COMMAND, nullptr, nullptr);
    if (m_bChildMaximized)
        if (MDIChildWnd* c = mdi->MDIGetActive()) mdi->MDIMaximize(c->m_hWnd);
    mdi->Invalidate();
}

// Commands.

void CBrevinor::OnAppAbout() { RunAbout(); }

BOOL CBrevinor::ShellPromptFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL open, DocTemplate* tmpl) {
    FileDialog dlg(open, nullptr, nullptr, flags | OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr,
                   GetMainHwnd());
    dlg.m_title = LoadStringText(titleId);
    std::string filter;
    int count = 0;
    // A single template limits the filter to its own type. Otherwise all templates are listed, and
    // the first one also supplies the default extension.
    if (tmpl) {
        AppendTemplateFilter(tmpl, filter, count, nullptr, nullptr);
    } else if (m_pDocManager) {
        bool first = true;
        for (DocTemplate* t : m_pDocManager->GetTemplates()) {
            int index = 0;
            AppendTemplateFilter(t, filter, count, first ? &dlg.m_defExt : nullptr, first ? &index : nullptr);
            first = false;
        }
    }
    // The filter is a run of description and pattern pairs, each ended by a null character. The
    // char '\0' is needed: appending the literal "\0" would add nothing. The string must be passed
    // on whole, since a C string copy would stop at the first null.
    filter += LoadStringText(IDS_ALLFILTER) + '\0' + "*.*" + '\0';
    dlg.m_filter = filter;
    // The remembered index counts positions in the full template list, so it is neither used nor
    // updated when only one template is shown.
    dlg.m_filterIndex = tmpl ? 0 : m_nFilterIndex;
    dlg.m_initialDir = m_strFileOpenPath;
    const std::intptr_t r = dlg.DoModal();
    fileName = dlg.GetPathName();
    const int offset = dlg.GetFileOffset();
    if (r == IDOK && offset >= 1) {
        // The offset marks where the file name starts: "/work/a.sch" with offset 6 leaves "/work/"
        // as the next starting folder.
        m_strFileOpenPath = fileName.substr(0, size_t(offset));
        if (!tmpl) m_nFilterIndex = dlg.m_filterIndex;
        WriteProfileString("Brevinor", "FileOpenPath", m_strFileOpenPath.c_str());
        WriteProfileInt("Brevinor", "FileFilter", m_nFilterIndex);
    } else if (r != IDOK) {
        if (Wnd* w = m_pMainWnd) w->ShowWindow(SW_SHOW);
    }
    return r == IDOK;
}

void CBrevinor::OnShellFileOpen() {
    DismissSplash();
    std::string name;
    if (ShellPromptFileName(name, IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) {
        // Set only around the open, so that AddToRecentFileList treats the file as the user's
        // choice; left on, it would let later opens into the list too.
        m_nFlags |= kFileOpen;
        OpenDocumentFile(name.c_str());
        m_nFlags &= ~unsigned(kFileOpen);
    } else if (HWND main = GetMainHwnd()) {
        SetForegroundWindow(main);
        plat::SendMessage(main, WM_NCACTIVATE, TRUE, 0);
    }
}

void CBrevinor::OnShellFileNew() {
    DismissSplash();
    m_nFlags |= kFileNew;
    if (m_pDocManager) m_pDocManager->OnFileNew();
    m_nFlags &= ~unsigned(kFileNew);
}

// Opens through the project template itself, so the checks in OpenDocumentFile do not apply here.
void CBrevinor::OnOpenProject() {
    CProxyDocTemplate* project = m_pShellDocManager ? m_pShellDocManager->m_pProject : nullptr;
    if (!project) return;
    std::string name;
    if (ShellPromptFileName(name, IDS_OPEN_PROJECT, OFN_FILEMUSTEXIST, TRUE, project))
        project->OpenDocumentFile(name.c_str(), TRUE);
    else if (HWND main = GetMainHwnd())
        SetForegroundWindow(main);
}

// Borrows m_strFileOpenPath to start the project dialog in the examples folder, then puts the old
// value back so that later dialogs in this run start where they did before.
void CBrevinor::OnOpenExamples() {
    const std::string saved = m_strFileOpenPath;
    m_strFileOpenPath = GetProfileString("Brevinor", "ExamplesPath", "");
    OnOpenProject();
    m_strFileOpenPath = saved;
}

void CBrevinor::OnUpdateOpenExamples(CmdUI* ui) {
    ui->Enable(IsDir(NormalizePath(GetProfileString("Brevinor", "ExamplesPath", ""))));
}

void CBrevinor::OnPreloadTextTemplate() {
    if (m_bTextPreloaded || !m_pShellDocManager || !m_pShellDocManager->m_pTextFiles) return;
    // Set before the attempt, so the preload is tried once even if it fails. The new document is
    // created invisible and closed right away.
    m_bTextPreloaded = true;
    if (Document* d = m_pShellDocManager->m_pTextFiles->OpenDocumentFile(nullptr, FALSE)) d->OnCloseDocument();
}

// Command mode.

int CBrevinor::LoadCommandMode(const char* cmdLine, bool fromCommandLine) {
    // A loaded library counts as success, so repeated calls do not run the loader again. From the
    // command line, DecideCommandMode chooses between running scripts, starting empty and doing
    // nothing; other callers skip that decision and pass a null argument to the library.
    if (g_commandLib) return 1;
    const char* arg = nullptr;
    std::string line = cmdLine ? cmdLine : "";
    if (fromCommandLine) {
        switch (DecideCommandMode(line, int(GetProfileInt("Settings", "CommandMode", 0))).kind) {
        case CommandModeDecision::RunScripts:
            StatusText("Running Batch processor with " + line);
            arg = cmdLine;
            break;
        case CommandModeDecision::StartEmpty:
            // Overwrites the line with as many spaces, so later readers find it blank. The text
            // was copied into line beforehand, since cmdLine can point into this very string.
            m_lpCmdLine.assign(m_lpCmdLine.size(), ' ');
            StatusText("Loading Batch processor ...");
            break;
        case CommandModeDecision::Nothing: return 0;
        }
    }
    g_commandLib = LoadLibrary("YQCMD.DLL");
    if (!g_commandLib) {
        StatusText("Failed to load Batch processor ...");
        return 0;
    }
    auto load = reinterpret_cast<LoadCmdFn>(GetProcAddress(g_commandLib, "_LoadYQCmdDll@4"));
    if (!load) {
        StatusText("Failed to invoke Batch processor ...");
        return 0;
    }
    load(arg);
    // CloseSplash rather than DismissSplash, so command mode does not bring up the quick start.
    CloseSplash();
    return 1;
}

// Loads the library on first use, without script arguments. Both a failed load and a missing entry
// point end in the same status text.
void CBrevinor::ActivateCommandMode() {
    if (!g_commandLib) LoadCommandMode(nullptr, false);
    auto activate =
        g_commandLib ? reinterpret_cast<ActivateFn>(GetProcAddress(g_commandLib, "_ActivateBatch@0")) : nullptr;
    if (activate)
        activate();
    else
        StatusText("Failed to Activate Batch processor ...");
}

// Resetting the handle lets a later LoadCommandMode load the library afresh.
void CBrevinor::FreeCommandMode() {
    if (g_commandLib) FreeLibrary(g_commandLib);
    g_commandLib = nullptr;
}

bool CBrevinor::BrowserRegistered() { return !FindBrowserCommand().empty(); }

int CBrevinor::ExitInstance() {
    FreeCommandMode();
    CloseSplash();
    // The project list is written before it is deleted; it is null if start-up ended before
    // LoadTemplateList created it.
    if (m_pProjectList) m_pProjectList->WriteList();
    delete m_pProjectList;
    m_pProjectList = nullptr;
    int code = WinApp::ExitInstance();
    // Only a status of 0 is replaced, so a code from the base class is kept. The installation test
    // comes first: a run that is not installed and also had failures ends with 2, not 1.
    if (code == 0 && !(m_nFlags & kInstalled)) code = 2;
    // A run nobody watched says by its status that something went wrong.
    if (code == 0 && Unattended() && UnattendedFailures() > 0) code = 1;
    // Callbacks are removed only after the failure count has been read and the base class has
    // finished, so messages raised until then can still be delivered.
    SetUnattendedLog(nullptr);
    ClearInstanceMarker();
    StopInstanceServer();
    SetStatusSink(nullptr);
    m_nExitCode = code;
    return code;
}

}  // namespace shell
