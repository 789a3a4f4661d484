// The tool runner: a tool library loaded from the suite's library folder, its exported main
// called in-process with the project's argument vector, its log handed to the Error Log.
// Netlisting, the tree build, the project copy and the schematic upgrade run through it.
#include <cstdio>

#include "edmem.h"
#include "edpath.h"
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "textfile.h"
#include "toolargs.h"

using namespace plat;

namespace prj {

namespace {

// The system's error code for a library that cannot be found, which the failure's box shows.
constexpr unsigned kModuleNotFound = 0x7E;
// The argument of the tuning command that asks the netlist's frame for a netlist.
constexpr LPARAM kTuningNetlistRequest = 9998;

using ToolMain = int (*)(int, char**);


}  // namespace

HMODULE LoadToolLibrary(const std::string& library) {
    const std::string file = ResolveModulePath(library.c_str());
    return file.empty() ? nullptr : LoadLibrary(file.c_str());
}

int CallToolMain(HMODULE lib, const std::vector<std::string>& args) {
    auto entry = lib ? reinterpret_cast<ToolMain>(GetProcAddress(lib, "main")) : nullptr;
    if (!entry) return -2;
    std::vector<std::string> owned = args;  // the tool may not keep pointers past its return
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    return entry(int(owned.size()), argv.data());
}

std::string CProjectDoc::ToolInputFile() {
    if (!m_workDir.empty()) {
        const std::string work = WorkFileOf(m_workDir, m_topLevel);
        if (PathExists(work)) return work;
    }
    return m_topLevel;
}

// Without a netlist path the netlist takes the simulator's own extension (".ckt" or ".sph").
std::string CProjectDoc::DefaultNetlistPath() const {
    const std::string ext = m_simInfo && !m_simInfo->GetExtension().empty() ? m_simInfo->GetExtension() : ".ckt";
    return m_location + m_name + ext;
}

namespace {

// The schematic editor's symbol folders as its option file gives them (its "durodid" entry of
// "cad.rc", found as the editor finds it), made absolute.
std::vector<std::string> EditorSymbolFolders() {
    int count = 0;
    char** words = nullptr;
    char* full = nullptr;
    if (path_read_rc_options("durodid", &count, &words, &full) != nullptr) return {};
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.emplace_back(words[i]);
    nu_free(words);
    nu_free(full);
    std::vector<std::string> out;
    for (const std::string& item : SymbolPathOption(list)) {
        char* dir = nullptr;
        path_canon(item.c_str(), nullptr, &dir, 0);
        if (dir && *dir) out.emplace_back(dir);
        nu_free(dir);
    }
    return out;
}

}  // namespace

int CProjectDoc::RunTool(const std::string& library, unsigned flags, const std::vector<std::string>& extraArgs) {
    if (!m_canRunTools) return 1;
    int result = -2;
    if (!m_topLevel.empty()) {
        const std::string work = WorkFile(m_topLevel);
        if (!PathExists(work)) CopyToWorkFile(m_topLevel);
        m_workFiles.emplace(work, m_topLevel);
    }
    SearchListParts parts;
    parts.workDir = m_workDir;
    parts.currentDir = CurrentDir();
    parts.topLevelDir = m_topLevel.empty() ? std::string() : DirectoryOf(m_topLevel);
    parts.location = m_location;
    parts.projectPaths = ReadSearchPaths();
    parts.editorPaths = EditorSymbolFolders();
    if (WinApp* app = GetApp()) parts.p3 = app->GetProfileString("Brevinor", "~p3", "");
    // Only the suite's own library folder: never a file of that name where the project lies.
    HMODULE lib = LoadToolLibrary(library);
    if (!lib) {
        char text[600];
        std::snprintf(text, sizeof text, "Unable to load DLL: '%s' \n\nerror code: %x\n", library.c_str(),
                      kModuleNotFound);
        Alert(text, "", MB_ICONEXCLAMATION);
        ShowStatus("Ready");
        return -2;
    }
    ToolRun run;
    run.library = library;
    run.flags = flags;
    run.window = std::uintptr_t(MainWindow());
    run.searchList = BuildSearchList(parts);
    run.output = m_netlistPath.empty() ? DefaultNetlistPath() : m_netlistPath;
    run.extra = extraArgs;
    run.input = ToolInputFile();
    const std::string log = ToolLogPath(run.input, flags);
    m_logPath = log;
    result = IsReadOnlyFile(log) ? -1 : CallToolMain(lib, ToolArguments(run));
    if (result != 0 && !(flags & kToolQuiet)) {
        if (PathExists(log) && m_logToErrorLog)
            if (HWND main = MainWindow()) SendMessage(main, WM_SHELL_LOG_FILE, 0, LPARAM(log.c_str()));
        m_logToErrorLog = true;
    }
    FreeLibrary(lib);
    ShowStatus("Ready");
    return result;
}

int CProjectDoc::Netlist() {
    if (m_tuning) {
        if (Document* n = NetlistDocument(); n && n->GetFirstView())
            if (FrameWnd* f = n->GetFirstView()->GetParentFrame())
                f->SendMessage(WM_COMMAND, ID_FILE_SAVE_CIRCUIT, kTuningNetlistRequest);
        return 0;
    }
    const std::string netlist = m_netlistPath.empty() ? DefaultNetlistPath() : m_netlistPath;
    const std::string backup = netlist.size() > 4 ? netlist.substr(0, netlist.size() - 4) + ".scf" : netlist + ".scf";
    CopyFileOver(netlist, backup);
    ShowStatus("Netlisting...");
    const std::string library = m_simInfo ? m_simInfo->GetLibrary() : std::string();
    const int result = RunTool(library, kToolWindow | kToolPaths | kToolOutput, {});
    if (result == 0) SetModifiedFlag(FALSE);
    if (Document* n = NetlistDocument(); n && !FilesEqual(netlist, backup))
        n->OnCmdMsg(ID_NETLIST_RELOAD, CN_COMMAND, nullptr, nullptr);
    DeletePath(backup);
    return result;
}

int CProjectDoc::UpdateNetlist() {
    HWND main = MainWindow();
    if (main) SendMessage(main, WM_COMMAND, ID_BUSY_BEGIN, 0);
    if (!m_topLevel.empty() && m_valid && m_autoOpenFile && m_netlistPath.empty() && !NetlistDocument()) {
        const int opened = OpenNetlistDocument();
        if (opened == 0) {
            if (main) SendMessage(main, WM_COMMAND, ID_BUSY_END, 0);
            return opened;
        }
    }
    for (Document* d : ProjectDocuments())
        if (d != NetlistDocument()) SetDocumentTitle(d, IsProjectItemDocument(d), d->GetTitle());
    m_rebuildNeeded = false;
    if (NetlistDocument()) Netlist();
    if (main) SendMessage(main, WM_COMMAND, ID_BUSY_END, 0);
    return 1;
}

int CProjectDoc::RunTreeBuilder(const std::string& projectName, const std::string& given) {
    m_valid = false;
    if (m_topLevel.empty()) return 0;
    ShowStatus("Building Schematic Tree...");
    if (!PathIsAbsolute(NormalizePath(m_topLevel)) || !PathExists(m_topLevel)) {
        m_topLevel = m_location + FileNameOf(m_topLevel);
        WriteProjectKey(GetPathName(), "Project", "TopLevelSchematic", m_topLevel.c_str());
    }
    std::string tree = given.empty() ? TreeFilePath(projectName) : given;
    DeletePath(tree);
    // With tools switched off there is no tree builder: the tree is the top level alone.
    if (!m_canRunTools) return WriteFallbackTree(projectName, &tree, 1);
    const int run =
        IsReadOnlyFile(tree) ? -1 : RunTool("Arbolyn", kToolDebugLog | kToolPaths, {"-l", "-sh", "-o" + tree});
    if (run == 0 && (HasContent(tree) || HasContent(m_topLevel))) {
        m_valid = true;
        return 1;
    }
    WriteFallbackTree(projectName, &tree, 0);
    if (!m_commandTestMode) Alert("Unable to build project tree for:\n\n" + m_topLevel, "", MB_ICONEXCLAMATION);
    return 0;
}

int CProjectDoc::RunProjectCopy(const std::string& target, int mode) {
    if (m_topLevel.empty()) return 0;
    ShowStatus("Copying Project: " + m_location + m_name + ".ssp -> " + target + m_name + ".ssp...");
    std::vector<std::string> args{"-l", "-sh", "-o" + m_name + ".st%", "-a" + target};
    if (mode == 0) args.push_back("-c" + m_location);
    return RunTool("Arbolyn", kToolDebugLog | kToolPaths, args);
}

int CProjectDoc::UpgradeFile(const std::string& path) { return RunTool("Versiq", kToolPaths, {"-f" + path}); }

int CProjectDoc::ParkWorkFiles(const std::string& name) {
    int moved = 0;
    for (const char* ext : {".sch", ".sym"}) {
        const std::string file = name + ext;
        if (PathExists(file) && MoveFileOver(file, WorkFile(file))) ++moved;
    }
    return moved == 2 ? 1 : 0;
}

void CProjectDoc::RestoreWorkFiles(const std::string& name) {
    for (const char* ext : {".sch", ".sym"}) {
        const std::string work = WorkFile(name + ext);
        if (!PathExists(work)) continue;
        bool found = false;
        const std::string back = MapWorkFileBack(m_workFiles, work, &found);
        MoveFileOver(work, found ? back : name + ext);
    }
}

}  // namespace prj
