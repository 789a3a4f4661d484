// Delete Project: the dialog lists the files that make up a project (the tree tool lists them),
// the user ticks what goes, and the ticked files go with the project's own output files and
// its work folder.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "plat/plat.h"
#include "prjdoc.h"
#include "prjfile.h"
#include "prjids.h"
#include "prjutil.h"
#include "textfile.h"
#include "workfiles.h"

using namespace plat;

namespace prj {

namespace {

enum : int { IDC_PROJECT_FILE = 495, IDC_BROWSE = 496, IDC_ITEMS = 497, IDC_CHECK_ALL = 498 };

// The path without its last four characters (a name shorter than that stays whole).
std::string Stem(const std::string& path) { return path.size() > 4 ? path.substr(0, path.size() - 4) : path; }

// Deletes a file and tells the user only when access was refused. A missing file and other
// failures pass silently, and the caller goes on with its next file in either case.
void DeleteFileReporting(const std::string& path) {
    const std::string real = ResolvePath(path);
    if (::unlink(real.c_str()) == 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return;
    MessageBox(GetMainHwnd(), ("Can not delete " + path + " : Access is denied.").c_str(), kCaption,
               MB_OK | MB_ICONEXCLAMATION);
}

// The files of a folder that match name + ".*" ("*.*": every file); without everything only
// the output files of a project; with it the folder goes too.
void DeleteFilesIn(const std::string& directory, const std::string& pattern, bool everything) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string dir = FindPathNoCase(WithoutSeparator(directory));
    if (dir.empty()) return;
    // The pattern has to end in ".*", which is cut off here: "amp.*" leaves "amp". With the dot
    // put back below, "AMP.log" matches and "amp2.log" does not.
    const std::string base = pattern == "*.*" ? std::string() : pattern.substr(0, pattern.size() - 2);
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // The first test follows a link to its target, so the second is needed to take in links
        // whose target is missing or is a folder. Subfolders are left alone.
        if (!e.is_regular_file(ec) && !e.is_symlink(ec)) continue;
        if (!base.empty() && !StartsWithNoCase(name, base + ".")) continue;
        if (!everything && !IsDeletedOutput(name)) continue;
        DeleteFileReporting(WithSeparator(dir) + name);
    }
    // Removes the folder only if it is empty by now: a subfolder or a file that could not be
    // deleted keeps it, without a message.
    if (everything) fs::remove(dir, ec);
}

// The dialog's work runs from Choose through LoadProject, which reads the project, has the tool
// write the component list and fills the list box from it. OnOK then deletes what is ticked.
// m_listed is the link between the two halves: row i of the list box stands for m_listed[i].
class CDeleteProjectDlg : public Dialog {
public:
    CDeleteProjectDlg() : Dialog(UINT(IDD_DELETE_PROJECT), GetMainWnd()) {}

    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        EnableButtons(false);
        HWND main = GetMainHwnd();
        // The main window's property holds the project window's handle. It is checked with
        // IsWindow before use, and without an open project m_openProject stays empty and nothing
        // is preselected.
        auto* project = main ? static_cast<HWND>(GetProp(main, "ProjectCmdUI")) : nullptr;
        auto* view = project && IsWindow(project) ? dynamic_cast<View*>(Wnd::FromHandle(project)) : nullptr;
        m_openProject = view && view->GetDocument() ? view->GetDocument()->GetPathName() : std::string();
        if (!m_openProject.empty()) Choose(m_openProject);
        return TRUE;
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        // Only plain commands and clicks are handled here; calls that carry handler information or
        // extra data go to the base class.
        if (info || extra || (code != CN_COMMAND && code != BN_CLICKED)) return Dialog::OnCmdMsg(id, code, extra, info);
        if (id == UINT(IDC_BROWSE)) {
            Browse();
            return TRUE;
        }
        if (id == UINT(IDC_CHECK_ALL)) {
            // Rows that FillList disabled, for files missing or read-only, are passed over and
            // stay unticked.
            const int n = int(SendDlgItemMessage(m_hWnd, IDC_ITEMS, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i)
                if (SendDlgItemMessage(m_hWnd, IDC_ITEMS, CLB_ISENABLED, WPARAM(i), 0))
                    SendDlgItemMessage(m_hWnd, IDC_ITEMS, CLB_SETCHECK, WPARAM(i), BST_CHECKED);
            return TRUE;
        }
        return Dialog::OnCmdMsg(id, code, extra, info);
    }
    void OnOK() override;

private:
    int Say(const std::string& text, UINT type = MB_OK | MB_ICONEXCLAMATION) {
        return MessageBox(m_hWnd, text.c_str(), kCaption, type);
    }
    void EnableButtons(bool on) {
        for (int id : {int(IDOK), int(IDC_CHECK_ALL)}) ::plat::EnableWindow(::plat::GetDlgItem(m_hWnd, id), on);
    }
    // Empties the list before loading. LoadProject reports no result, so a project that could not
    // be loaded shows only as an empty m_listed, which keeps both buttons off.
    void Choose(const std::string& projectFile) {
        m_projectFile = projectFile;
        SetDlgItemText(m_hWnd, IDC_PROJECT_FILE, projectFile.c_str());
        SendDlgItemMessage(m_hWnd, IDC_ITEMS, LB_RESETCONTENT, 0, 0);
        m_listed.clear();
        LoadProject();
        EnableButtons(!m_listed.empty());
    }
    void Browse() {
        FileDialog dlg(TRUE, "ssp", "*.ssp", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr, m_hWnd);
        dlg.m_title = "Select Project File";
        dlg.m_filter = std::string("Project Files (*.ssp)") + '\0' + "*.ssp" + '\0';
        if (dlg.DoModal() == IDOK) Choose(dlg.GetPathName());
    }
    bool ReadProject() {
        ProjectFileContents c;
        if (!ReadProjectFile(m_projectFile, &c)) return false;
        m_name = c.name.empty() ? BaseNameOf(m_projectFile) : c.name;
        m_topLevel = c.topLevel;
        // An empty location stays empty here, without a separator added, because LoadProject tests
        // for it and puts the project file's folder in its place.
        m_location = c.location.empty() ? std::string() : WithSeparator(c.location);
        m_relativePath = c.relativePath;
        m_searchPaths = ReadSearchPaths(m_projectFile);
        return true;
    }
    void LoadProject();
    int ListComponents();
    void FillList();

    std::string m_projectFile, m_openProject, m_name, m_topLevel, m_location, m_relativePath, m_listFile;
    std::vector<std::string> m_searchPaths, m_listed;
};

void CDeleteProjectDlg::LoadProject() {
    if (IsReadOnlyFile(m_projectFile)) {
        Say("Can not delete " + m_projectFile +
            " : Access is denied.\n Make sure the disk is not write protected and "
            "that the file is not currently in use.");
        return;
    }
    if (!ReadProject()) return;
    // A project moved to another folder has its location corrected in its file.
    const std::string dir = DirectoryWithSeparator(ResolvePath(m_projectFile));
    // Case and the kind of slash do not count as a move. The correction is written as soon as the
    // project is chosen, before the user has confirmed anything.
    if (!m_location.empty() && !EqualNoCase(Slashes(m_location), Slashes(dir))) {
        m_location = dir;
        WriteProjectKey(m_projectFile, "Project", "Location", m_location.c_str());
    }
    // A location the file does not give is filled in for this dialog only and not written back.
    if (m_location.empty()) m_location = dir;
    if (m_topLevel.empty()) {
        Say("Can not delete: Top level schematic is not specified");
        return;
    }
    if (!PathExists(m_topLevel)) {
        // A second try for a project that was moved: location "/w/amp/", relative path "sch" and
        // top level "/old/sch/top.sch" give "/w/amp/sch/top.sch".
        const std::string below = m_location + WithSeparator(m_relativePath) + FileNameOf(m_topLevel);
        if (m_relativePath.empty() || !PathExists(below)) {
            Say("Can not delete " + m_projectFile + " : Project is corrupt!\n Top level schematic " + m_topLevel +
                " does not exist.");
            return;
        }
        m_topLevel = below;
    }
    ListComponents();
    FillList();
}

// Has the tree tool write the project's files to m_listFile. Returns -2 when its library cannot be
// loaded, -1 when the tool was not run, else the tool's own result.
int CDeleteProjectDlg::ListComponents() {
    const char* library = "Arbolyn";
    HMODULE lib = LoadToolLibrary(library);
    if (!lib) {
        char text[300];
        std::snprintf(text, sizeof text, "Unable to load DLL: '%s' \n\nerror code: %x\n", library, 0x7Eu);
        Say(text);
        ::plat::EnableWindow(::plat::GetDlgItem(m_hWnd, IDOK), FALSE);
        return -2;
    }
    const std::string cwd = WithoutSeparator(CurrentDir()), topDir = DirectoryOf(m_topLevel);
    const std::string location = WithoutSeparator(m_location);
    // Folders are joined with a plus after each, the current one first and none of these three
    // twice. With "/w" current, the top level in "/w/sch" and the location "/w/", the text is
    // "/w+/w/sch+".
    std::string paths = cwd + "+";
    if (!EqualNoCase(topDir, cwd)) paths += topDir + "+";
    if (!EqualNoCase(location, topDir) && !EqualNoCase(location, cwd)) paths += location + "+";
    for (const std::string& p : m_searchPaths)
        if (!EqualNoCase(WithoutSeparator(p), cwd)) paths += p + "+";
    m_listFile = m_location + m_name + ".del";
    char window[32];
    std::snprintf(window, sizeof window, "-h%u", unsigned(std::uintptr_t(GetMainHwnd())));
    int result = -1;
    // With a read-only ".dbg" file beside the top level the tool is not started, and the -1 leads
    // to the message below. Stem takes off four characters, so "top.sch" is passed as "top".
    if (!IsReadOnlyFile(Stem(m_topLevel) + ".dbg"))
        result = CallToolMain(lib, {library, window, "-p" + paths, "-r", "-l", "-sh", "-o" + m_listFile,
                                    "-c" + m_location, Stem(m_topLevel)});
    // LoadProject calls FillList even after this message, so whatever the list file holds is still
    // shown.
    if (result != 0) Say("Could not list all components of selected project.Project may be corrupt.");
    FreeLibrary(lib);
    return result;
}

void CDeleteProjectDlg::FillList() {
    HWND list = ::plat::GetDlgItem(m_hWnd, IDC_ITEMS);
    ::plat::SendMessage(list, LB_SETHORIZONTALEXTENT, 600, 0);
    ::plat::SendMessage(list, LB_RESETCONTENT, 0, 0);
    m_listed.clear();
    std::vector<std::string> lines;
    // An unreadable list leaves m_listed empty, without even the project file, and so nothing can
    // be deleted.
    if (!ReadTextLines(m_listFile, &lines, kLineLimit)) return;
    // The tool may name a file that is added here as well; paths differing only in case or kind of
    // slash are one entry.
    auto add = [this](const std::string& path) {
        for (const std::string& known : m_listed)
            if (EqualNoCase(Slashes(known), Slashes(path))) return;
        m_listed.push_back(path);
    };
    add(m_projectFile);
    for (const std::string& l : lines)
        if (!TrimBlanks(l).empty()) add(l);
    // These two are added only when they exist, while a file the tool names is listed even if
    // missing and then disabled.
    for (const char* ext : {".sym", ".sr7"})
        if (PathExists(Stem(m_topLevel) + ext)) add(Stem(m_topLevel) + ext);
    for (const std::string& path : m_listed) {
        // The rows must stay in the order they are added, since OnOK looks up row i in
        // m_listed[i]; a list box that sorts would have the wrong files deleted.
        const int at = int(::plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(path.c_str())));
        // What cannot be written (missing, or read-only) cannot be ticked.
        if (!PathExists(path) || IsReadOnlyFile(path)) ::plat::SendMessage(list, CLB_ENABLE, WPARAM(at), FALSE);
    }
    DeletePath(m_listFile);
}

void CDeleteProjectDlg::OnOK() {
    if (m_projectFile.empty()) {
        Say("Select a project to delete");
        return;
    }
    if (!m_openProject.empty() &&
        EqualNoCase(Slashes(ResolvePath(m_openProject)), Slashes(ResolvePath(m_projectFile)))) {
        Say("You have selected currently opened project to delete. Delete\nProject operation will close the project "
            "and then delete.",
            MB_OK | MB_ICONINFORMATION);
        // SendMessage returns after the close command has been handled, so the project that is
        // current afterwards shows whether the close went through.
        if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, WM_COMMAND, ID_CLOSE_PROJECT, 0);
        // A close that was refused (a save question cancelled) leaves the project whole.
        CProjectDoc* still = CurrentProject();
        if (still && EqualNoCase(Slashes(ResolvePath(still->GetPathName())), Slashes(ResolvePath(m_projectFile))))
            return;
        m_openProject.clear();
    }
    if (Say("This operation will delete all checked items and all output \nfiles "
            "(.aud,.ckt,.sph,.log,.por,.var,.dbg,.xrdio,.out,.dsp,.erc) related to\nselected project.\n\nIf "
            "schematics, symbols or data files are used in other projects,\nthen deleting them will cause unresolved "
            "elements in other projects.\n\nAre you sure you want to proceed with delete project operation?",
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The ticks are all read before the first file is deleted, so the messages deletion may show
    // cannot change the choice.
    std::vector<std::string> ticked;
    for (size_t i = 0; i < m_listed.size(); ++i)
        if (SendDlgItemMessage(m_hWnd, IDC_ITEMS, CLB_GETCHECK, WPARAM(i), 0) == BST_CHECKED)
            ticked.push_back(m_listed[i]);
    for (const std::string& path : ticked) DeleteFileReporting(path);
    const std::string work = WorkDirectoryFor(m_location, m_name);
    // The work folder is emptied whatever its files are called and then removed itself.
    if (IsDirectoryPath(work)) DeleteFilesIn(work + "/", "*.*", true);
    // Only this project's outputs: the files of other projects beside it stay.
    DeleteFilesIn(m_location, m_name + ".*", false);
    // The dialog closes even if some files could not be deleted; the user has had a message for
    // each one refused.
    EndDialog(IDOK);
}

}  // namespace

void CProjectDoc::OnDeleteProject() {
    // The dialog may close this project: nothing here is used after it.
    CDeleteProjectDlg dlg;
    dlg.DoModal();
}

}  // namespace prj
