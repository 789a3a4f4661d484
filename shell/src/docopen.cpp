#include "docopen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>

#include "plat/app.h"
#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"

using namespace plat;

namespace shell {

namespace {

enum : int {
    IDD_SELECTPATH = 1536,
    IDC_SP_NAME = 1152,
    IDC_SP_DIRTEXT = 1088,
    IDC_SP_DIRS = 1121,
    IDC_SP_TYPES = 1136,
    IDC_SP_DRIVES = 1137,
    IDC_SP_READONLY = 1040,
    IDC_SP_HELP = 1038,
};
constexpr unsigned kFolderHelpContext = 159748;

bool IsFile(const std::string& p) { return !p.empty() && FileExists(p) && !DirectoryExists(p); }

void ReaderBox(const char* text) { ShellBox(text, MB_ICONEXCLAMATION); }

std::string CurrentDir() {
    char cwd[4096] = {0};
    GetCurrentDirectory(sizeof cwd, cwd);
    return cwd;
}

// The old-style open-file dialog with the template "Select Search Path": a file-name field,
// the directory list (the path from the root down, then the subfolders), file types and the
// one Linux root as the drive. It walks folders on its own and leaves the process's current
// directory alone.
class CSelectPathDlg : public Dialog {
public:
    enum Mode { Browse, Folder };
    CSelectPathDlg(Mode mode, std::string start, std::string title)
        : Dialog(UINT(IDD_SELECTPATH), GetMainWnd()), m_mode(mode), m_title(std::move(title)) {
        start = NormalizePath(start);
        m_dir = DirectoryExists(start) ? FindPathNoCase(start) : CurrentDir();
    }
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        if (!m_title.empty()) SetWindowText(m_title.c_str());
        plat::ShowWindow(GetDlgItem(IDC_SP_READONLY), SW_HIDE);
        plat::SendDlgItemMessage(m_hWnd, IDC_SP_TYPES, CB_ADDSTRING, 0, LPARAM("All Files (*.*)"));
        plat::SendDlgItemMessage(m_hWnd, IDC_SP_TYPES, CB_SETCURSEL, 0, 0);
        plat::SendDlgItemMessage(m_hWnd, IDC_SP_DRIVES, CB_ADDSTRING, 0, LPARAM("/"));
        plat::SendDlgItemMessage(m_hWnd, IDC_SP_DRIVES, CB_SETCURSEL, 0, 0);
        Fill();
        return TRUE;
    }
    // Lists m_dir: each level from the root, then its subfolders in name order.
    void Fill() {
        HWND list = GetDlgItem(IDC_SP_DIRS);
        plat::SendMessage(list, LB_RESETCONTENT, 0, 0);
        m_paths.clear();
        std::string path = "/";
        auto add = [&](const std::string& label, const std::string& full) {
            plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(label.c_str()));
            m_paths.push_back(full);
        };
        add("/", "/");
        int current = 0;
        for (const std::string& part : SplitText(m_dir, '/')) {
            if (part.empty()) continue;
            path = PathJoin(path, part);
            add(part, path);
            ++current;
        }
        std::vector<std::string> subs;
        if (DIR* d = ::opendir(m_dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n == "." || n == ".." || !DirectoryExists(PathJoin(m_dir, n))) continue;
                subs.push_back(n);
            }
            ::closedir(d);
        }
        std::sort(subs.begin(), subs.end());
        for (const std::string& s : subs) add(s, PathJoin(m_dir, s));
        plat::SendMessage(list, LB_SETCURSEL, WPARAM(current), 0);
        SetDlgItemText(m_hWnd, IDC_SP_DIRTEXT, m_dir.c_str());
    }
    void GoTo(const std::string& dir) {
        if (!DirectoryExists(dir)) {
            MessageBeep(0);
            return;
        }
        m_dir = dir;
        Fill();
    }
    std::string SelectedDir() const {
        const int sel = int(plat::SendDlgItemMessage(m_hWnd, IDC_SP_DIRS, LB_GETCURSEL, 0, 0));
        return sel >= 0 && size_t(sel) < m_paths.size() ? m_paths[size_t(sel)] : std::string();
    }
    void OnOK() override {
        const std::string typed = Trim(GetDlgItemTextString(m_hWnd, IDC_SP_NAME));
        if (m_mode == Folder) {
            if (!typed.empty() && typed.find("..") == std::string::npos)
                m_result = PathIsAbsolute(typed) ? typed : PathJoin(m_dir, typed);
            else
                m_result = m_dir;
            EndDialog(IDOK);
            return;
        }
        if (typed.empty()) {
            // The open-file dialog's own OK: into the folder chosen in the list.
            const std::string sel = SelectedDir();
            if (!sel.empty() && sel != m_dir) GoTo(sel);
            return;
        }
        if (!DirectoryExists(m_dir)) {
            MessageBeep(0);
            return;
        }
        m_result = m_dir;
        EndDialog(IDOK);
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (!info && id == UINT(IDC_SP_DIRS) && code == LBN_DBLCLK) {
            const std::string sel = SelectedDir();
            if (!sel.empty()) GoTo(sel);
            return TRUE;
        }
        if (!info && id == UINT(IDC_SP_DRIVES) && code == CBN_SELCHANGE) {
            GoTo("/");
            return TRUE;
        }
        if (!info && id == UINT(IDC_SP_HELP) && code == CN_COMMAND) {
            if (HWND main = GetMainHwnd()) plat::SendMessage(main, WM_SHELL_CONTEXT_HELP, kFolderHelpContext, 0);
            return TRUE;
        }
        return Dialog::OnCmdMsg(id, code, extra, info);
    }
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->message == WM_KEYDOWN && m->wParam == VK_F1) {
            OnCmdMsg(UINT(IDC_SP_HELP), CN_COMMAND, nullptr, nullptr);
            return TRUE;
        }
        return Dialog::PreTranslateMessage(m);
    }
    Mode m_mode;
    std::string m_title, m_dir, m_result;
    std::vector<std::string> m_paths;
};


}  // namespace

// An executable of that name on PATH, or empty.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    for (const std::string& dir : SplitText(path ? path : "", ':')) {
        if (dir.empty()) continue;
        const std::string full = dir + "/" + name;
        if (::access(full.c_str(), X_OK) == 0 && !DirectoryExists(full)) return full;
    }
    return {};
}

bool ChooseFolder(const char* title, std::string& folder) {
    CSelectPathDlg dlg(CSelectPathDlg::Folder, CurrentDir(), title ? title : "");
    if (dlg.DoModal() != IDOK) return false;
    folder = dlg.m_result.substr(0, MAX_PATH - 1);
    return true;
}

bool BrowseForDirectory(std::string& dir) {
    CSelectPathDlg dlg(CSelectPathDlg::Browse, dir, "");
    if (dlg.DoModal() != IDOK) return false;
    dir = dlg.m_result;
    return true;
}

int RunProgram(const std::vector<std::string>& argv, int) {
    // The show command is the started program's own business on this desktop.
    ProcessInfo p;
    if (argv.empty() || !StartProcess(argv, &p)) return 0;
    CloseProcess(&p);
    return 1;
}

std::string FindPdfReaderCommand(const char*) {
    // The desktop's opener is the program registered for every document type here.
    const std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) ReaderBox("Either Acrobat is not installed or the Registry Key is corrupted.");
    return opener;
}

void ShowPdf(const std::string& path) {
    // The opener shows the file itself, so no conversation with the reader follows.
    const std::string reader = FindPdfReaderCommand(".pdf");
    if (reader.empty()) return;
    if (!RunProgram({reader, path}, SW_SHOWMAXIMIZED)) ReaderBox("Failed to start Acrobat Reader.");
}

void OpenPdfDocument(const std::string& folder, const std::string& name) {
    const std::string path = PathJoin(folder, name);
    if (!IsFile(path)) {
        char buf[1200];
        std::snprintf(buf, sizeof buf, "PDF file %s does not exist.", path.c_str());
        ShellBox(buf, 0);
        return;
    }
    ShowPdf(ResolvePath(path));
}

void OpenOnlineDocumentation(const char* name) {
    WinApp* app = GetApp();
    if (!app) return;
    std::string doc = name && *name ? name : app->GetProfileString("BREVINOR", "PDFDocument", "");
    if (doc.empty()) doc = "main_toc.pdf";
    std::string folder = app->GetProfileString("BREVINOR", "OnLineDocumentationPath", "");
    if (folder.empty() || !IsFile(PathJoin(folder, doc))) {
        std::string chosen;
        if (!ChooseFolder("Choose Online Documentation Directory", chosen) || chosen.empty()) return;
        folder = chosen;
        app->WriteProfileString("BREVINOR", "OnLineDocumentationPath", folder.c_str());
    }
    const std::string path = PathJoin(folder, doc);
    if (!IsFile(path)) {
        ShellBox("Online Documentation file does not exist.", 0);
        return;
    }
    ShowPdf(ResolvePath(path));
}

}  // namespace shell
