/*
 * Runs the shell's modal dialogs and builds the texts some of them show. A Run function puts a
 * dialog object on the stack, registers what it needs, calls DoModal and then reads the members
 * that the dialog's OnOK filled while its controls still existed. Quick Start goes further: its
 * runner stores the choice in the profile and opens the session or document. InstalledComponents,
 * MakeSystemInfo and AcceptHomeDirectory need no dialog window; the dialogs hand them text and
 * display or keep the result. The picture button keeps its bitmap as a window property shared by
 * its window procedure and SetPictureBitmap.
 */
#include "dialogs.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "brevinor.h"
#include "docopen.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"
#include "utility.h"

using namespace plat;

namespace shell {

namespace {

// GetDlgItem and LoadStringText find controls and strings by these numbers, so a value changed
// here must change in the resources too.
enum : int {
    IDD_QUICKSTART = 25792,
    IDC_QS_LIST = 25793,
    IDC_QS_EXISTING = 25794,
    IDC_QS_LASTDOC = 25795,
    IDC_QS_SHOW = 25796,
    IDC_QS_CLOSE = 25797,
    IDC_QS_HELP = 25798,
    IDC_QS_OK = 25799,
    IDC_QS_LASTPROJ = 25800,
    IDC_QS_EXAMPLES = 25801,
    IDD_WINDOWS = 25728,
    IDC_WIN_LIST = 25730,
    IDC_WIN_ACTIVATE = 25731,
    IDC_WIN_CLOSE = 25732,
    IDD_CHOOSEDIR = 26889,
    IDC_CD_PATH = 26887,
    IDC_CD_DEFAULT = 26888,
    IDD_HOMEDIR = 27136,
    IDC_HD_EDIT = 27137,
    IDC_HD_BROWSE = 26823,
    IDD_ABOUT = 26656,
    IDC_AB_LIST = 26674,
    IDC_AB_VERSION = 26672,
    IDC_AB_DATE = 26670,
    IDC_AB_TEXT1 = 26673,
    IDC_AB_TEXT2 = 26685,
    IDC_AB_PICTURE = 26657,
    IDC_AB_SYSINFO = 26675,
    IDB_ABOUT = 26658,
    IDC_AB_LINK = 26677,
    IDD_SYSINFO = 26676,
    IDC_SI_TOTALPHYS = 26678,
    IDC_SI_DISK = 26679,
    IDC_SI_FREEPHYS = 26680,
    IDC_SI_OS = 26681,
    IDC_SI_BUILD = 26682,
    IDC_SI_TOTALSWAP = 26683,
    IDC_SI_SWAPUSE = 26684,
    IDS_KB = 26669,
    IDS_UNAVAILABLE = 26666,
    IDS_OS_VERSION = 26690,
    IDS_OS_BUILD = 26691,
    IDHELP_ = 9,
};
constexpr unsigned kAboutHelpContext = 12293;
const char* const kPictureButtonClass = "BrvPictureButton";
// The property under this name owns the bitmap: whoever removes it from the window must also
// delete the bitmap.
const char* const kPictureProp = "PictureBitmap";

// Draws its bitmap over the whole client area; no background is erased under it.
LRESULT PictureButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        // Without a bitmap nothing is drawn, but BeginPaint and EndPaint still run as a pair,
        // which validates the area; otherwise WM_PAINT would keep coming.
        if (auto bmp = static_cast<HBITMAP>(GetProp(w, kPictureProp))) {
            BITMAP bm;
            GetObject(bmp, sizeof bm, &bm);
            RECT r;
            plat::GetClientRect(w, &r);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, bmp);
            // A plain copy when the sizes agree; scaling is needed only if the control was resized
            // after SetPictureBitmap fitted it to the bitmap.
            if (r.width() == bm.bmWidth && r.height() == bm.bmHeight)
                BitBlt(dc, 0, 0, r.width(), r.height(), mem, 0, 0, SRCCOPY);
            else
                StretchBlt(dc, 0, 0, r.width(), r.height(), mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
            // The bitmap must be out of the memory DC before the DC goes, as the property still
            // owns it and a later paint selects it again.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONUP:
        // Reports a click to the parent in the form a standard button uses: the control id in the
        // low word, BN_CLICKED in the high word and the window handle in lp.
        if (HWND parent = plat::GetParent(w))
            plat::SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), BN_CLICKED), LPARAM(w));
        return 0;
    case WM_DESTROY:
        // Last point at which the property can be reached, so the bitmap is freed here.
        if (auto bmp = static_cast<HBITMAP>(RemoveProp(w, kPictureProp))) DeleteObject(bmp);
        return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// The format comes from the string resource and must take exactly one unsigned long; text beyond
// 63 characters is cut.
std::string Kb(unsigned long kb) {
    char buf[64];
    std::snprintf(buf, sizeof buf, LoadStringText(IDS_KB).c_str(), kb);
    return buf;
}

void ContextHelp(unsigned context) {
    if (HWND main = GetMainHwnd()) plat::SendMessage(main, WM_SHELL_CONTEXT_HELP, context, 0);
}

// stat follows symbolic links, so a link to a directory counts as one; a path that can't be read
// counts as no directory.
bool IsDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Lists the visible children of the client window and activates or closes the selected one. The
// selected row number is used directly as an index into m_windows, so the list must keep insertion
// order, and rows and handles must be added and removed together. A null client gives an empty
// list.
class CWindowsDlg : public Dialog {
public:
    explicit CWindowsDlg(HWND client) : Dialog(UINT(IDD_WINDOWS), GetMainWnd()), m_client(client) {}
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        HWND list = GetDlgItem(IDC_WIN_LIST);
        for (HWND c = m_client ? GetWindow(m_client, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!plat::IsWindowVisible(c)) continue;
            const std::string t = GetWindowTextString(c);
            // Leaves out windows whose title is empty or starts with a space or an unprintable
            // character. The cast matters because isprint is undefined for negative char values.
            if (t.empty() || t[0] == ' ' || !std::isprint(static_cast<unsigned char>(t[0]))) continue;
            plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(t.c_str()));
            m_windows.push_back(c);
        }
        return TRUE;
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        // Only a real command is handled here; a call that carries an info pointer goes on to the
        // base class.
        if (code == CN_COMMAND && !info) {
            HWND list = GetDlgItem(IDC_WIN_LIST);
            const int sel = int(plat::SendMessage(list, LB_GETCURSEL, 0, 0));
            if (id == UINT(IDC_WIN_ACTIVATE) || (id == UINT(IDC_WIN_LIST) && false)) {
                if (sel >= 0 && size_t(sel) < m_windows.size()) {
                    // The handle is copied out first, then the dialog ends, and an iconic window
                    // is restored before its frame is activated.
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

// Asks for a directory. m_box carries the state of the default check box in and out: 0 or 1 shows
// it with that state, any other value hides it and comes back unchanged.
class CChooseDirDlg : public Dialog {
public:
    CChooseDirDlg(std::string dir, int box)
        : Dialog(UINT(IDD_CHOOSEDIR), GetMainWnd()), m_dir(std::move(dir)), m_box(box) {}
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        SetDlgItemText(m_hWnd, IDC_CD_PATH, m_dir.c_str());
        HWND box = GetDlgItem(IDC_CD_DEFAULT);
        if (m_box == 0 || m_box == 1)
            CheckDlgButton(m_hWnd, IDC_CD_DEFAULT, UINT(m_box));
        else
            plat::ShowWindow(box, SW_HIDE);
        return TRUE;
    }
    void OnOK() override {
        const std::string path = GetDlgItemTextString(m_hWnd, IDC_CD_PATH);
        // Only an existing directory is accepted.
        if (path.empty() || !IsDir(NormalizePath(path))) {
            // The dialog stays open with the whole text selected for retyping, and m_dir keeps its
            // earlier value.
            MessageBeep(0);
            plat::SendDlgItemMessage(m_hWnd, IDC_CD_PATH, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(IDC_CD_PATH));
            return;
        }
        // Keeps the text as typed; the normalized form served only for the directory test.
        m_dir = path;
        if (m_box == 0 || m_box == 1) m_box = int(IsDlgButtonChecked(m_hWnd, IDC_CD_DEFAULT));
        EndDialog(IDOK);
    }
    std::string m_dir;
    int m_box;
};

// Offers the document templates in a list beside four buttons for other ways to start. It only
// records the choice in its members; RunQuickStart acts on them after the dialog has closed.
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
                // Pushed in step with the list rows, because RunQuickStart uses the selected row
                // as an index into m_templates.
                m_templates.push_back(t);
                // If several names contain "Project", the last one becomes the fallback row.
                if (name.find("Project") != std::string::npos) m_projectIndex = i;
                ++i;
            }
        if (app) {
            // An empty first entry means the recent list has nothing to reopen, so its button is
            // disabled.
            if (app->GetProfileString("Recent File List", "File1", "").empty())
                plat::EnableWindow(GetDlgItem(IDC_QS_LASTDOC), FALSE);
            if (app->GetProfileString("Recent Project List", "Project1", "").empty())
                plat::EnableWindow(GetDlgItem(IDC_QS_LASTPROJ), FALSE);
        }
        // The stored value is either a list row (0 to 20) or a negative code for a button, the
        // same codes that Choice returns. Anything else, such as -4 or 21, selects the project
        // row.
        const int open = app ? int(app->GetProfileInt("Quick Start", "Open", 0)) : 0;
        if (open >= 0 && open <= 20)
            plat::SendMessage(list, LB_SETCURSEL, WPARAM(open), 0);
        else if (open == -1)
            CheckDlgButton(m_hWnd, IDC_QS_EXISTING, 1);
        else if (open == -2)
            CheckDlgButton(m_hWnd, IDC_QS_LASTDOC, 1);
        else if (open == -3)
            CheckDlgButton(m_hWnd, IDC_QS_LASTPROJ, 1);
        else if (open == -5)
            CheckDlgButton(m_hWnd, IDC_QS_EXAMPLES, 1);
        else
            plat::SendMessage(list, LB_SETCURSEL, WPARAM(m_projectIndex), 0);
        return TRUE;
    }
    // A checked button wins over the list; 0 means that none is checked and the list selection
    // decides.
    int Choice() const {
        const struct {
            int id;
            int kind;
        } buttons[] = {{IDC_QS_EXISTING, -1}, {IDC_QS_LASTDOC, -2}, {IDC_QS_LASTPROJ, -3}, {IDC_QS_EXAMPLES, -5}};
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
        // Read before EndDialog, so a cleared "show" box counts even when the dialog is cancelled.
        m_show = IsDlgButtonChecked(m_hWnd, IDC_QS_SHOW) != 0;
        EndDialog(IDCANCEL);
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        // The dialog's own Close and OK buttons don't use IDCANCEL and IDOK, so they are routed
        // here. Close ends with its own id, which RunQuickStart treats like a cancel because it
        // isn't IDOK.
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

// Asks for the home directory. m_text is the proposal shown at first; m_result is set by
// AcceptHomeDirectory and is meaningful only after IDOK.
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
        // Blank input is ignored: no message, and the dialog stays open.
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
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (code == CN_COMMAND && !info && id == UINT(IDC_HD_BROWSE)) {
            std::string dir = GetDlgItemTextString(m_hWnd, IDC_HD_EDIT);
            char cwd[4096] = {0};
            GetCurrentDirectory(sizeof cwd, cwd);
            // The edit keeps its text unless BrowseForDirectory returns true; the current folder
            // is put back in both cases.
            if (BrowseForDirectory(dir)) SetDlgItemText(m_hWnd, IDC_HD_EDIT, dir.c_str());
            (void)SetCurrentDirectory(cwd);  // back to the folder that was current a moment ago
            return TRUE;
        }
        return Dialog::OnCmdMsg(id, code, extra, info);
    }
    std::string m_text, m_result;
};

class CSystemInfoDlg : public Dialog {
public:
    CSystemInfoDlg() : Dialog(UINT(IDD_SYSINFO), nullptr) {}
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        // Zeroed first, so a failing uname leaves empty strings rather than random bytes.
        struct utsname u {};
        ::uname(&u);
        std::ifstream in("/proc/meminfo");
        std::stringstream mem;
        mem << in.rdbuf();
        // The "." measures the disk that holds the current folder. If /proc/meminfo can't be read,
        // its text is empty, the memory figures become 0 and the swap usage "Unknown".
        const SystemInfoTexts t = MakeSystemInfo(u.sysname, u.release, mem.str(), ".");
        // The table holds references into t, so t has to outlive the loop below.
        const struct {
            int id;
            const std::string& text;
        } fields[] = {{IDC_SI_OS, t.system},         {IDC_SI_BUILD, t.build},         {IDC_SI_TOTALPHYS, t.totalPhys},
                      {IDC_SI_FREEPHYS, t.freePhys}, {IDC_SI_TOTALSWAP, t.totalSwap}, {IDC_SI_SWAPUSE, t.swapUsage},
                      {IDC_SI_DISK, t.freeDisk}};
        for (const auto& f : fields) SetDlgItemText(m_hWnd, f.id, f.text.c_str());
        return TRUE;
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (code == CN_COMMAND && !info && id == UINT(IDHELP_)) {
            ContextHelp(kAboutHelpContext);
            return TRUE;
        }
        return Dialog::OnCmdMsg(id, code, extra, info);
    }
};

}  // namespace

void RunWindowsDialog(HWND client) {
    CWindowsDlg dlg(client);
    dlg.DoModal();
}

// An empty dir starts at the current folder, and a null box passes 2, which hides the check box.
// dir and *box are written only after OK.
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
    // Written only when the box was cleared; this function never turns the setting back on.
    if (!dlg.m_show) app->WriteProfileInt("Quick Start", "Initialize", 0);
    // Cancel and Close still start a session, so the shell isn't left without one.
    if (r != IDOK) {
        app->OpenSession(1);
        return;
    }
    switch (dlg.m_choice) {
    case -1:
        app->WriteProfileInt("Quick Start", "Open", -1);
        app->OpenSession(1);
        // Posted rather than sent, so the open command runs from the message loop after this
        // function has returned.
        if (HWND main = GetMainHwnd()) PostMessage(main, WM_COMMAND, ID_SHELL_OPEN, 0);
        break;
    case -2:
    case -3:
    case -5:
        app->WriteProfileInt("Quick Start", "Open", dlg.m_choice);
        app->OpenSession(dlg.m_choice);
        break;
    default: {
        // The session comes first, then the new document is made inside it.
        app->OpenSession(1);
        app->WriteProfileInt("Quick Start", "Open", dlg.m_selection);
        DocTemplate* t = nullptr;
        // The row from the list picks the template. With no selection (-1) or a row out of range,
        // the last template is taken; with no templates, no document is made.
        if (dlg.m_selection >= 0 && size_t(dlg.m_selection) < dlg.m_templates.size())
            t = dlg.m_templates[size_t(dlg.m_selection)];
        else if (!dlg.m_templates.empty())
            t = dlg.m_templates.back();
        if (t) t->OpenDocumentFile(nullptr, TRUE);
    }
    }
}

// Turns the setup ini text into lines, showing depth by leading spaces: none for Setup values,
// four for components, eight for the parts of a library. Numbered entries are read from Line1 to
// at most Line15 and stop at the first empty one, so a gap hides what follows it. For example,
// Line1=S-Parameter Library in Components, with Line1=Set A in that library's own section, gives "
// S-Parameter Library" and then "        Set A".
std::string InstalledComponents(const std::string& ini) {
    std::string out;
    auto value = [&](const char* sec, const std::string& key) {
        std::string v = ProfileText(ini, sec, key.c_str(), "");
        // Values are cut to 39 characters, before the library names are compared; a name added to
        // that list must therefore be no longer than this.
        if (v.size() > 39) v.resize(39);
        return v;
    };
    for (const char* k : {"brvyq", "brvmw"}) {
        const std::string v = value("Setup", k);
        // An empty first value ends the loop, so the second key isn't looked up at all.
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

void RegisterPictureButton() {
    WNDCLASS wc;
    wc.lpfnWndProc = &PictureButtonProc;
    wc.lpszClassName = kPictureButtonClass;
    RegisterClass(wc);  // already there from an earlier About box: nothing to do
}

// Gives the button a new bitmap and fits the window to it. The old bitmap is taken off and deleted
// first, so calling this again leaks nothing. If the resource can't be loaded, the button stays
// blank at twice the icon size plus 8: 72 by 72 for 32-pixel icons.
void SetPictureBitmap(HWND button, UINT bitmapId) {
    if (!button) return;
    if (auto old = static_cast<HBITMAP>(RemoveProp(button, kPictureProp))) DeleteObject(old);
    int cx = 2 * GetSystemMetrics(11) + 8, cy = 2 * GetSystemMetrics(12) + 8;  // SM_CXICON, SM_CYICON
    if (HBITMAP bmp = LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId))) {
        BITMAP bm;
        GetObject(bmp, sizeof bm, &bm);
        cx = bm.bmWidth;
        cy = bm.bmHeight;
        // From here the window owns the bitmap, which is deleted at WM_DESTROY or by the next
        // call.
        SetProp(button, kPictureProp, bmp);
    }
    SetWindowPos(button, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    plat::InvalidateRect(button, nullptr, FALSE);
}

SystemInfoTexts MakeSystemInfo(const std::string& sysname, const std::string& release, const std::string& meminfo,
                               const std::string& diskFolder) {
    SystemInfoTexts t;
    // "6.1.0-18-amd64": version 6.1, build 0, and the rest in place of the service pack.
    unsigned long major = 0, minor = 0, build = 0;
    int used = 0;
    // %n is stored only when everything before it matched, so used tells whether the three-part
    // form fitted. "6.1.0-18-amd64" gives used = 5, leaving "-18-amd64".
    std::sscanf(release.c_str(), "%lu.%lu.%lu%n", &major, &minor, &build, &used);
    // Two-part releases such as "6.1-rc2" get here: used becomes 3, build stays 0 and the rest is
    // "rc2" once its dash is stripped. If this fails too, used is 0 and the whole release text is
    // kept as the rest.
    if (used == 0) std::sscanf(release.c_str(), "%lu.%lu%n", &major, &minor, &used);
    std::string rest = release.substr(size_t(used));
    while (!rest.empty() && (rest[0] == '-' || rest[0] == '.' || rest[0] == '+')) rest.erase(0, 1);
    char buf[512];
    std::snprintf(buf, sizeof buf, LoadStringText(IDS_OS_VERSION).c_str(), sysname.c_str(), major, minor);
    t.system = buf;
    std::snprintf(buf, sizeof buf, LoadStringText(IDS_OS_BUILD).c_str(), build);
    t.build = buf + rest;

    // Finds a line that starts with the key and a colon and reads the number after it; strtoul
    // skips the padding and stops at the unit, so "MemTotal:   16384256 kB" gives 16384256. A
    // missing key leaves *out alone, hence the zeros below.
    auto field = [&](const char* key, unsigned long* out) {
        std::istringstream in(meminfo);
        std::string line;
        const std::string k = std::string(key) + ":";
        while (std::getline(in, line))
            if (line.compare(0, k.size(), k) == 0) {
                *out = std::strtoul(line.c_str() + k.size(), nullptr, 10);
                return true;
            }
        return false;
    };
    unsigned long total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    field("MemTotal", &total);
    // Older kernels don't report MemAvailable; MemFree then stands in for it.
    if (!field("MemAvailable", &avail)) field("MemFree", &avail);
    field("SwapTotal", &swapTotal);
    field("SwapFree", &swapFree);
    t.totalPhys = Kb(total);
    t.freePhys = Kb(avail);
    t.totalSwap = Kb(swapTotal);
    // A hundredth of the swap space as the unit; none (or too little to divide) is unknown.
    const unsigned long hundredth = swapTotal / 100;
    // With 2097148 KB in total and 1572861 free, a hundredth is 20971, the free part 75 and the
    // text "25%". The 101 marks an unusable total.
    const unsigned long freePart = hundredth ? swapFree / hundredth : 101;
    // The upper limit also keeps the unsigned subtraction below from wrapping when rounding pushes
    // the quotient past 100.
    if (hundredth && freePart <= 100) {
        std::snprintf(buf, sizeof buf, "%u%%", unsigned(100 - freePart));
        t.swapUsage = buf;
    } else {
        t.swapUsage = "Unknown";
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. It is widened
    // before multiplying so that large disks don't overflow a 32-bit type: 2621440 blocks of 4096
    // bytes give 10485760 KB.
    struct statvfs fs {};
    if (::statvfs(diskFolder.c_str(), &fs) == 0)
        t.freeDisk =
            Kb(static_cast<unsigned long>((static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize) / 1024));
    else
        t.freeDisk = LoadStringText(IDS_UNAVAILABLE);
    return t;
}

void RunSystemInfo() {
    CSystemInfoDlg dlg;
    dlg.DoModal();
}

void RunAbout() {
    class CAboutDlg : public Dialog {
    public:
        CAboutDlg() : Dialog(UINT(IDD_ABOUT), GetMainWnd()) {}
        BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
            if (code == CN_COMMAND && !info && id == UINT(IDC_AB_SYSINFO)) {
                // Opens a second modal dialog on top of this one, which stays open beneath it.
                RunSystemInfo();
                return TRUE;
            }
            return Dialog::OnCmdMsg(id, code, extra, info);
        }
        BOOL OnInitDialog() override {
            Dialog::OnInitDialog();
            SetPictureBitmap(GetDlgItem(IDC_AB_PICTURE), IDB_ABOUT);
            SetDlgItemText(m_hWnd, IDC_AB_VERSION, LoadStringText(26661).c_str());
            // The time at which this source file was compiled, so it moves only when this file is
            // rebuilt.
            SetDlgItemText(m_hWnd, IDC_AB_DATE, (std::string(__DATE__) + " " + __TIME__).c_str());
            SetDlgItemText(m_hWnd, IDC_AB_TEXT1, LoadStringText(26663).c_str());
            SetDlgItemText(m_hWnd, IDC_AB_TEXT2, LoadStringText(26664).c_str());
            // One column as wide as the list less its scroll bar, then a row per line.
            HWND list = GetDlgItem(IDC_AB_LIST);
            RECT rc;
            plat::GetClientRect(list, &rc);
            // A writable array, because pszText is a pointer to non-const char.
            char head[] = "Installed Components";
            LVCOLUMN col;
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.pszText = head;
            col.cx = rc.width() - GetSystemMetrics(SM_CXVSCROLL);
            plat::SendMessage(list, LVM_INSERTCOLUMN, 0, LPARAM(&col));
            const std::string lines = InstalledComponents(PathJoin(ProgramFolder(), "ktisetup.ini"));
            for (std::string& l : SplitText(lines, '\n')) {
                // The text ends in a newline, so splitting can leave an empty last piece.
                if (l.empty()) continue;
                LVITEM it;
                it.mask = LVIF_TEXT;
                // The current row count as index appends the line, which keeps the order of the
                // ini.
                it.iItem = int(plat::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
                it.pszText = l.data();
                plat::SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&it));
            }
            // The home page, opened in the browser by a click.
            m_link.AttachControl(GetDlgItem(IDC_AB_LINK));
            return TRUE;
        }
        // A member, so the link object lives as long as the dialog whose control it is attached
        // to.
        CHyperLink m_link;
    } dlg;
    // Must come before DoModal, which creates the controls: the picture control needs its window
    // class by then.
    RegisterPictureButton();
    dlg.DoModal();
}

// Cleans the typed path and makes sure the directory exists. " /data/kt// " becomes "/data/kt",
// while a lone "/" is kept by the length test. Only the last level is created, so a missing parent
// fails, as does a plain file of that name. *out receives the cleaned text, not the normalized
// path, and is written only on success.
bool AcceptHomeDirectory(const std::string& text, std::string* out) {
    std::string t = Trim(text);
    while (t.size() > 1 && (t.back() == '/' || t.back() == '\\')) t.pop_back();
    if (t.empty()) return false;
    const std::string p = NormalizePath(t);
    if (!IsDir(p) && ::mkdir(p.c_str(), 0777) != 0) return false;
    // Checked again after mkdir, so that true is returned only for a path that is now seen as a
    // directory.
    if (!IsDir(p)) return false;
    *out = t;
    return true;
}

// Proposes a "brevinor" folder under the user's home; dir changes only after OK.
bool RunHomeDirectoryDialog(std::string& dir) {
    CHomeDirDlg dlg(PathJoin(UserHomeFolder(), "brevinor"));
    if (dlg.DoModal() != IDOK) return false;
    dir = dlg.m_result;
    return true;
}

}  // namespace shell
