#include "dialogs.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "brevinor.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"

using namespace plat;

namespace shell {

namespace {

enum : int {
    IDD_QUICKSTART = 25792, IDC_QS_LIST = 25793, IDC_QS_EXISTING = 25794, IDC_QS_LASTDOC = 25795,
    IDC_QS_SHOW = 25796, IDC_QS_CLOSE = 25797, IDC_QS_HELP = 25798, IDC_QS_OK = 25799, IDC_QS_LASTPROJ = 25800,
    IDC_QS_EXAMPLES = 25801,
    IDD_WINDOWS = 25728, IDC_WIN_LIST = 25730, IDC_WIN_ACTIVATE = 25731, IDC_WIN_CLOSE = 25732,
    IDD_CHOOSEDIR = 26889, IDC_CD_PATH = 26887, IDC_CD_DEFAULT = 26888,
    IDD_HOMEDIR = 27136, IDC_HD_EDIT = 27137, IDC_HD_BROWSE = 26823,
    IDD_ABOUT = 26656, IDC_AB_LIST = 26674, IDC_AB_VERSION = 26672, IDC_AB_DATE = 26670,
    IDC_AB_TEXT1 = 26673, IDC_AB_TEXT2 = 26685,
};

bool IsDir(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class CWindowsDlg : public Dialog {
public:
    explicit CWindowsDlg(HWND client) : Dialog(UINT(IDD_WINDOWS), GetMainWnd()), m_client(client) {}
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        HWND list = GetDlgItem(IDC_WIN_LIST);
        for (HWND c = m_client ? GetWindow(m_client, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!plat::IsWindowVisible(c)) continue;
            const std::string t = GetWindowTextString(c);
            if (t.empty() || t[0] == ' ' || !std::isprint(static_cast<unsigned char>(t[0]))) continue;
            plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(t.c_str()));
            m_windows.push_back(c);
        }
        return TRUE;
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (code == CN_COMMAND && !info) {
            HWND list = GetDlgItem(IDC_WIN_LIST);
            const int sel = int(plat::SendMessage(list, LB_GETCURSEL, 0, 0));
            if (id == UINT(IDC_WIN_ACTIVATE) || (id == UINT(IDC_WIN_LIST) && false)) {
                if (sel >= 0 && size_t(sel) < m_windows.size()) {
                    HWND w = m_windows[size_t(sel)];
                    EndDialog(IDOK);
                    if (IsIconic(w)) plat::ShowWindow(w, SW_RESTORE);
                    if (auto* f = dynamic_cast<FrameWnd*>(Wnd::FromHandle(w))) f->ActivateFrame(SW_SHOWNORMAL);
                }
                return TRUE;
            }
            if (id == UINT(IDC_WIN_CLOSE)) {
                if (sel >= 0 && size_t(sel) < m_windows.size()) {
                    plat::SendMessage(m_windows[size_t(sel)], WM_CLOSE, 0, 0);
                    plat::SendMessage(list, LB_DELETESTRING, WPARAM(sel), 0);
                    m_windows.erase(m_windows.begin() + sel);
                }
                return TRUE;
            }
        }
        return Dialog::OnCmdMsg(id, code, extra, info);
    }
    std::vector<HWND> m_windows;

private:
    HWND m_client;
};

class CChooseDirDlg : public Dialog {
public:
    CChooseDirDlg(std::string dir, int box) : Dialog(UINT(IDD_CHOOSEDIR), GetMainWnd()), m_dir(std::move(dir)), m_box(box) {}
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        SetDlgItemText(m_hWnd, IDC_CD_PATH, m_dir.c_str());
        HWND box = GetDlgItem(IDC_CD_DEFAULT);
        if (m_box == 0 || m_box == 1) CheckDlgButton(m_hWnd, IDC_CD_DEFAULT, UINT(m_box));
        else plat::ShowWindow(box, SW_HIDE);
        return TRUE;
    }
    void OnOK() override {
        const std::string path = GetDlgItemTextString(m_hWnd, IDC_CD_PATH);
        // Only an existing directory is accepted.
        if (path.empty() || !IsDir(NormalizePath(path))) {
            MessageBeep(0);
            plat::SendDlgItemMessage(m_hWnd, IDC_CD_PATH, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(IDC_CD_PATH));
            return;
        }
        m_dir = path;
        if (m_box == 0 || m_box == 1) m_box = int(IsDlgButtonChecked(m_hWnd, IDC_CD_DEFAULT));
        EndDialog(IDOK);
    }
    std::string m_dir;
    int m_box;
};

class CQuickStartDlg : public Dialog {
public:
    CQuickStartDlg() : Dialog(UINT(IDD_QUICKSTART), GetMainWnd()) {}
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        WinApp* app = GetApp();
        CheckDlgButton(m_hWnd, IDC_QS_SHOW, 1);
        HWND list = GetDlgItem(IDC_QS_LIST);
        int i = 0;
        if (app && app->m_pDocManager)
            for (DocTemplate* t : app->m_pDocManager->GetTemplates()) {
                const std::string name = t->GetDocString(DocTemplate::fileNewName);
                plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
                m_templates.push_back(t);
                if (name.find("Project") != std::string::npos) m_projectIndex = i;
                ++i;
            }
        if (app) {
            if (app->GetProfileString("Recent File List", "File1", "").empty())
                plat::EnableWindow(GetDlgItem(IDC_QS_LASTDOC), FALSE);
            if (app->GetProfileString("Recent Project List", "Project1", "").empty())
                plat::EnableWindow(GetDlgItem(IDC_QS_LASTPROJ), FALSE);
        }
        const int open = app ? int(app->GetProfileInt("Quick Start", "Open", 0)) : 0;
        if (open >= 0 && open <= 20) plat::SendMessage(list, LB_SETCURSEL, WPARAM(open), 0);
        else if (open == -1) CheckDlgButton(m_hWnd, IDC_QS_EXISTING, 1);
        else if (open == -2) CheckDlgButton(m_hWnd, IDC_QS_LASTDOC, 1);
        else if (open == -3) CheckDlgButton(m_hWnd, IDC_QS_LASTPROJ, 1);
        else if (open == -5) CheckDlgButton(m_hWnd, IDC_QS_EXAMPLES, 1);
        else plat::SendMessage(list, LB_SETCURSEL, WPARAM(m_projectIndex), 0);
        return TRUE;
    }
    int Choice() const {
        const struct { int id; int kind; } buttons[] = {
            {IDC_QS_EXISTING, -1}, {IDC_QS_LASTDOC, -2}, {IDC_QS_LASTPROJ, -3}, {IDC_QS_EXAMPLES, -5}};
        for (auto b : buttons)
            if (IsDlgButtonChecked(m_hWnd, b.id)) return b.kind;
        return 0;
    }
    void OnOK() override {
        m_choice = Choice();
        m_selection = int(plat::SendMessage(GetDlgItem(IDC_QS_LIST), LB_GETCURSEL, 0, 0));
        m_show = IsDlgButtonChecked(m_hWnd, IDC_QS_SHOW) != 0;
        EndDialog(IDOK);
    }
    void OnCancel() override {
        m_show = IsDlgButtonChecked(m_hWnd, IDC_QS_SHOW) != 0;
        EndDialog(IDCANCEL);
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (code == CN_COMMAND && !info && id == UINT(IDC_QS_CLOSE)) {
            m_show = IsDlgButtonChecked(m_hWnd, IDC_QS_SHOW) != 0;
            EndDialog(IDC_QS_CLOSE);
            return TRUE;
        }
        if (code == CN_COMMAND && !info && id == UINT(IDC_QS_OK)) {
            OnOK();
            return TRUE;
        }
        return Dialog::OnCmdMsg(id, code, extra, info);
    }
    std::vector<DocTemplate*> m_templates;
    int m_projectIndex = 0;
    int m_choice = 0;
    int m_selection = -1;
    bool m_show = true;
};

class CHomeDirDlg : public Dialog {
public:
    explicit CHomeDirDlg(std::string proposal) : Dialog(UINT(IDD_HOMEDIR), nullptr), m_text(std::move(proposal)) {}
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        SetDlgItemText(m_hWnd, IDC_HD_EDIT, m_text.c_str());
        return TRUE;
    }
    void OnOK() override {
        const std::string text = GetDlgItemTextString(m_hWnd, IDC_HD_EDIT);
        if (Trim(text).empty()) return;
        if (!AcceptHomeDirectory(text, &m_result)) {
            MessageBeep(0);
            ShellBox("Failed to create directory\n" + Trim(text), 0);
            plat::SendDlgItemMessage(m_hWnd, IDC_HD_EDIT, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(IDC_HD_EDIT));
            return;
        }
        EndDialog(IDOK);
    }
    std::string m_text, m_result;
};

}  // namespace

void RunWindowsDialog(HWND client) {
    CWindowsDlg dlg(client);
    dlg.DoModal();
}

bool RunChooseDirectory(std::string& dir, int* box) {
    char cwd[4096] = {0};
    GetCurrentDirectory(sizeof cwd, cwd);
    CChooseDirDlg dlg(dir.empty() ? std::string(cwd) : dir, box ? *box : 2);
    if (dlg.DoModal() != IDOK) return false;
    dir = dlg.m_dir;
    if (box) *box = dlg.m_box;
    return true;
}

void RunQuickStart() {
    CQuickStartDlg dlg;
    const std::intptr_t r = dlg.DoModal();
    auto* app = dynamic_cast<CBrevinor*>(GetApp());
    if (!app) return;
    if (!dlg.m_show) app->WriteProfileInt("Quick Start", "Initialize", 0);
    if (r != IDOK) {
        app->OpenSession(1);
        return;
    }
    switch (dlg.m_choice) {
    case -1:
        app->WriteProfileInt("Quick Start", "Open", -1);
        app->OpenSession(1);
        if (HWND main = GetMainHwnd()) PostMessage(main, WM_COMMAND, ID_FILE_OPEN_, 0);
        break;
    case -2: case -3: case -5:
        app->WriteProfileInt("Quick Start", "Open", dlg.m_choice);
        app->OpenSession(dlg.m_choice);
        break;
    default: {
        app->OpenSession(1);
        app->WriteProfileInt("Quick Start", "Open", dlg.m_selection);
        DocTemplate* t = nullptr;
        if (dlg.m_selection >= 0 && size_t(dlg.m_selection) < dlg.m_templates.size()) t = dlg.m_templates[size_t(dlg.m_selection)];
        else if (!dlg.m_templates.empty()) t = dlg.m_templates.back();
        if (t) t->OpenDocumentFile(nullptr, TRUE);
    }
    }
}

std::string InstalledComponents(const std::string& ini) {
    std::string out;
    auto value = [&](const char* sec, const std::string& key) {
        std::string v = ProfileText(ini, sec, key.c_str(), "");
        if (v.size() > 39) v.resize(39);
        return v;
    };
    for (const char* k : {"brvyq", "brvmw"}) {
        const std::string v = value("Setup", k);
        if (v.empty()) break;
        out += v + "\n";
    }
    for (int i = 1; i <= 15; ++i) {
        const std::string c = value("Components", "Line" + std::to_string(i));
        if (c.empty()) break;
        out += "    " + c + "\n";
        for (const char* lib : {"Active Model Library", "Passive Model Library", "S-Parameter Library"}) {
            if (!EqualNoCase(c, lib)) continue;
            for (int j = 1; j <= 15; ++j) {
                const std::string s = value(lib, "Line" + std::to_string(j));
                if (s.empty()) break;
                out += "        " + s + "\n";
            }
        }
    }
    return out;
}

void RunAbout() {
    class CAboutDlg : public Dialog {
    public:
        CAboutDlg() : Dialog(UINT(IDD_ABOUT), GetMainWnd()) {}
        BOOL OnInitDialog() override {
            Dialog::OnInitDialog();
            SetDlgItemText(m_hWnd, IDC_AB_VERSION, LoadStringText(26661).c_str());
            SetDlgItemText(m_hWnd, IDC_AB_DATE, (std::string(__DATE__) + " " + __TIME__).c_str());
            SetDlgItemText(m_hWnd, IDC_AB_TEXT1, LoadStringText(26663).c_str());
            SetDlgItemText(m_hWnd, IDC_AB_TEXT2, LoadStringText(26664).c_str());
            HWND list = GetDlgItem(IDC_AB_LIST);
            const std::string lines = InstalledComponents(PathJoin(ProgramFolder(), "ktisetup.ini"));
            for (const std::string& l : SplitText(lines, '\n'))
                if (!l.empty()) plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(l.c_str()));
            return TRUE;
        }
    } dlg;
    dlg.DoModal();
}

bool AcceptHomeDirectory(const std::string& text, std::string* out) {
    std::string t = Trim(text);
    while (t.size() > 1 && (t.back() == '/' || t.back() == '\\')) t.pop_back();
    if (t.empty()) return false;
    const std::string p = NormalizePath(t);
    if (!IsDir(p) && ::mkdir(p.c_str(), 0777) != 0) return false;
    if (!IsDir(p)) return false;
    *out = t;
    return true;
}

bool RunHomeDirectoryDialog(std::string& dir) {
    CHomeDirDlg dlg(PathJoin(UserHomeFolder(), "brevinor"));
    if (dlg.DoModal() != IDOK) return false;
    dir = dlg.m_result;
    return true;
}

}  // namespace shell
