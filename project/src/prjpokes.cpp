// The poke items of the link (a property update, the import of a filter schematic, a
// transmission line read into the open schematic) and the layout link: the layout application
// and AutoCAD in step, AutoCAD started with the layout overlay, and Auto-generate.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linkmsg.h"
#include "plat/plat.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plugkit/plugnotify.h"
#include "prjdde.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "prjview.h"
#include "siminfo.h"

using namespace plat;

namespace prj {

namespace {

constexpr const char* kLayoutCaption = "Brevinor - Layout";

// The poke functions are not members of the document, so they find the project's window through
// the "Project" property of the main window. IsWindow drops a handle whose window has been
// destroyed since.
HWND ProjectWindowOfMain() {
    HWND main = GetMainHwnd();
    auto* w = main ? static_cast<HWND>(GetProp(main, "Project")) : nullptr;
    return w && IsWindow(w) ? w : nullptr;
}

void Status(const std::string& text) {
    if (HWND main = GetMainHwnd()) SendMessage(main, plat::WM_SETMESSAGESTRING, 0, LPARAM(text.c_str()));
}

void RestoreMainWindow() {
    if (HWND main = GetMainHwnd(); main && IsIconic(main)) ShowWindow(main, SW_RESTORE);
}

// The default value of a key below HKEY_CLASSES_ROOT: false when the key is missing; *value
// empty when the key has no text there.
bool ClassesDefault(const std::string& key, std::string* value) {
    HKEY k = nullptr;
    value->clear();
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    char buf[1024] = "";
    DWORD size = sizeof buf, type = 0;
    // Registry text may be stored without its final null, so the length is bounded by the buffer.
    // A value of another type, or one too long for the 1024 bytes, leaves the text empty while the
    // function still returns true; StartLayoutInAutoCAD has separate messages for the two cases.
    if (RegQueryValueEx(k, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS && type == REG_SZ)
        *value = std::string(buf, strnlen(buf, sizeof buf));
    RegCloseKey(k);
    return true;
}

}  // namespace

// ---- Poke items.

int OnPropertyUpdatePoke(const std::string& argument) {
    // The property text is handed to the project's window as if the front end had sent it, and the
    // handler's result is returned. Without a project window the answer is 0.
    HWND project = ProjectWindowOfMain();
    if (!project) return 0;
    PluginNotify n{project, SENDER_FRONT_END, PN_RUN_COMMAND, nullptr, 0, argument.c_str(), 0, 0};
    SendMessage(project, WM_NOTIFY, 0, LPARAM(&n));
    Status(argument);
    return int(n.result);
}

// An empty result means either that no project window exists, which the user is told, or that the
// handler gave back no path.
std::optional<std::string> OnImportFilterSchPoke(const std::string& argument) {
    HWND project = ProjectWindowOfMain();
    if (!project) {
        MessageBox(GetMainHwnd(), "Brevinor is not running", nullptr, MB_OK);
        return std::nullopt;
    }
    PluginNotify n{project, SENDER_IMPORT, PN_IMPORT_FILTER, nullptr, 0, argument.c_str(), 0, 0};
    SendMessage(project, WM_NOTIFY, 0, LPARAM(&n));
    Status(argument);
    // The result field carries a pointer to a C string that this function must release. It is
    // copied first and released with free, so the handler has to allocate it with malloc or its
    // kin.
    auto* path = reinterpret_cast<char*>(n.result);
    if (!path) return std::nullopt;
    std::string out = path;
    std::free(path);
    return out;
}

void OpenImportedProject(const std::string& projectFile) {
    Status(projectFile);
    if (HWND main = GetMainHwnd()) SendMessage(main, WM_SHELL_OPEN_FILE, 0, LPARAM(projectFile.c_str()));
}

int OnTrlExportImportPoke(const std::string& argument) {
    // The partner names a file of the user's home folder, and nothing more.
    if (argument.empty() || argument.find_first_of("/\\\"") != std::string::npos || argument == "." ||
        argument == ".." || !SafeForCommands(argument)) {
        Status("Transmission line import refused: \"" + argument + "\" is not a file name of the home folder");
        return 0;
    }
    // The file is always looked for below "~/": the argument "line1" is turned into "~/line1"
    // before EditorWord prepares it for the command.
    const std::string file = EditorWord("~/" + argument);
    RestoreMainWindow();
    auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    MDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    if (View* v = child ? child->GetActiveView() : nullptr) {
        // One text holds three commands, so that cpyinst is 1 just for the read and 0 again
        // afterwards. With no active view nothing is sent, yet the function still returns 1.
        const std::string command = ":set cpyinst 1;:read " + file + ";:set cpyinst 0";
        SendMessage(v->m_hWnd, WM_SHELL_TEXT_COMMAND, 0, LPARAM(command.c_str()));
    }
    return 1;
}

// ---- The layout link.

int CProjectDoc::IsLayoutInStep() {
    // In step means that both were found: the AutoCAD text window, and a layout application that
    // takes the poke. Either one alone gives 0.
    bool autocad = false, layout = false;
    if (FindWindow(nullptr, "AutoCAD Text Window")) {
        ShowStatus("\nFound AutoCAD window !!! ");
        autocad = true;
    }
    // The poke doubles as the test, with 0 meaning success. It carries "FALSE"; OnAutoGenerate
    // sends "TRUE" once both sides are there.
    if (ProjectDdePoke(kLayoutService, "SYNC_APPLICATION", "FALSE") == 0) {
        ShowStatus("\nFound Layout window!");
        layout = true;
    } else {
        ShowStatus("Layout not found!");
    }
    if (!autocad || !layout) return 0;
    ShowStatus("Ready");
    return 1;
}

int CProjectDoc::StartLayoutInAutoCAD() {
    // Shows the message and returns 0, so that each check below can leave in a single statement.
    auto fail = [this](const char* text) {
        MessageBox(m_pView ? m_pView->m_hWnd : MainWindow(), text, kLayoutCaption, MB_OK | MB_ICONSTOP);
        return 0;
    };
    std::string documentClass, command;
    // The command is found in two steps: the default value of ".dwg" names a document class, and
    // that class's "shell\open\command" key holds the command. A missing key and an empty value
    // get different messages.
    if (!ClassesDefault(".dwg", &documentClass)) return fail("AutoCAD not installed or Registry is corrupted");
    if (documentClass.empty()) return fail("Could not find AutoCAD Document in Registry");
    if (!ClassesDefault(documentClass + "\\shell\\open\\command", &command))
        return fail("AutoCAD not installed or Registry is corrupted");
    if (command.empty()) return fail("Could not find AutoCAD command in Registry");
    if (command.front() == '"') command.erase(0, 1);
    if (!command.empty() && command.back() == '"') command.pop_back();
    const std::string overlay = GetMachineSetting("Template List", "Layout");
    if (overlay.empty()) return fail("Could not find Layout data in Registry");
    ShowStatus("Starting AutoCAD... ");
    ProcessInfo started;
    if (!StartProcess(SplitCommandLine(command + " /c " + overlay), &started))
        return fail("Failed to start AutoCAD with Layout overlay.");
    CloseProcess(&started);
    // 1 says only that the process was started. Whether AutoCAD and the layout are ready is found
    // out by the polling in OnAutoGenerate.
    return 1;
}

int CProjectDoc::OnAutoGenerate() {
    if (!IsLayoutInStep()) {
        // Cleared first, so that any activity seen in the loop below comes from after this point.
        ClearProjectDdeActivity();
        bool started = false, ready = false;
        // Up to 30 attempts are made. AutoCAD is started at most once, and a failed start ends the
        // wait because its message has been shown already. Without link activity the sleeps are 10
        // seconds and then 5 seconds each, together at most 10 + 29 * 5 = 155 seconds, during
        // which this thread is blocked.
        for (int attempt = 0; attempt < 30 && !ready; ++attempt) {
            ShowStatus("Waiting for the layout application (" + std::to_string(attempt + 1) + " of 30) ...");
            if (!ProjectDdeActivity()) {
                if (!started && !StartLayoutInAutoCAD()) return 0;
                started = true;
                Sleep(attempt == 0 ? 10000 : 5000);
            }
            ready = IsLayoutInStep() != 0;
        }
        if (!ready) {
            MessageBox(m_pView ? m_pView->m_hWnd : MainWindow(), "Layout is not running, cannot Auto-Generate.",
                       kLayoutCaption, MB_OK | MB_ICONSTOP);
            return 0;
        }
    }
    if (ProjectDdePoke(kLayoutService, "SYNC_APPLICATION", "TRUE") != 0) {
        ShowStatus("Layout not found!");
        return 0;
    }
    ShowStatus("Ready");
    // Changes to the project are written before AutoCAD is pointed at the netlist.
    if (IsModified()) UpdateProjectFile(0);
    const std::string netlist = m_netlistPath.empty() ? DefaultNetlistPath() : m_netlistPath;
    const std::optional<std::string> command = AutoGenerateCommand(netlist);
    if (!command) {
        ShowStatus("The netlist path " + netlist + " holds a double quote: it cannot be sent to AutoCAD");
        return 0;
    }
    // Success or failure shows in the status text alone; the return value is 1 either way.
    ShowStatus(ProjectDdeExecute(kAutoCadService, *command) == 0 ? "Starting to Auto-Generate... "
                                                                 : "Failed to send ACAD message !!! ");
    return 1;
}

}  // namespace prj
