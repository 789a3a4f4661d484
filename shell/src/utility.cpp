/*
 * Turns menu command ids into programs and starts them, and opens web pages and a PDF document.
 * ResolveUtility works out the path for both UtilityEnabled and LaunchUtility, which then check
 * that the file exists. OpenUrl serves OpenWebPage and the CHyperLink control alike. The project's
 * windows are found through properties on the main window, and they can refuse a start of the
 * layout utility or supply its argument.
 */
#include "utility.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "docopen.h"
#include "homedir.h"
#include "plat/plat.h"
#include "shellutil.h"

using namespace plat;

namespace shell {

namespace {

constexpr int kMaxPath = 260;
constexpr const char* kDefaultHomePage = "https://www.tolvex.example/brevinor";

// The query is told one byte less than the buffer holds, so the last zero byte ends the text in
// every case. A value over 260 bytes fails the query and gives an empty string instead of a cut
// path.
std::string RegistryText(const char* key, const char* value) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
    char buf[kMaxPath + 1] = {};
    DWORD size = kMaxPath;
    DWORD type = 0;
    const LSTATUS st = RegQueryValueEx(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return st == ERROR_SUCCESS ? std::string(buf) : std::string();
}

bool KeyOpens(const char* key) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

HWND LiveProp(const char* name) {
    HWND main = GetMainHwnd();
    HWND w = main ? static_cast<HWND>(GetProp(main, name)) : nullptr;
    // The property can outlast the window it names, so a stale handle is treated as no window.
    return w && IsWindow(w) ? w : nullptr;
}

// The path of the active document window's document.
std::string ActiveDocumentPath() {
    auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    MDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    View* view = child ? child->GetActiveView() : nullptr;
    Document* doc = view ? view->GetDocument() : nullptr;
    return doc ? doc->GetPathName() : std::string();
}

bool LayoutUtilityAvailable() {
    const std::string path = ActiveDocumentPath();
    const bool ckt = path.size() >= 3 && EqualNoCase(path.substr(path.size() - 3), "ckt");
    HWND cmdUI = LiveProp("ProjectCmdUI");
    if (!ckt && !cmdUI) return false;
    if (cmdUI) {
        char ext[kMaxPath] = {};
        // Only an answer that names another extension refuses; a zero answer leaves the utility
        // available. An active "amp.ckt" is thus refused when the project replies ".net".
        if (SendMessage(cmdUI, WM_PROJECT_NETLIST_EXT, 0, LPARAM(ext)) && !EqualNoCase(ext, ".ckt")) return false;
    }
    return true;
}

void Report(const char* text) { AppMessageBox(text, MB_ICONEXCLAMATION); }

}  // namespace

std::string ReadLayoutInstallDir() {
    const std::string home = ReadHomeDir();
    const std::string ini = home.empty() ? std::string("brvt85.ini") : PathJoin(home, "brvt85.ini");
    std::string stamp = ProfileString("VERSION", "VERSION_STAMP", "", ini.c_str());
    if (stamp.size() > 20) stamp.resize(20);
    const char* product = "SOFTWARE\\Tolvex\\Brevinor\\8.5\\Q7L\\Setup";
    const char* vendor = "SOFTWARE\\QXW\\Q7L\\Setup";
    // The product key counts only with a stamp of exactly "8.5" and when it opens; otherwise the
    // vendor key is used, which may be missing too.
    const char* key = stamp == "8.5" && KeyOpens(product) ? product : vendor;
    if (!KeyOpens(key)) return {};
    return RegistryText(key, "Install Dir");
}

bool ResolveUtility(UINT id, std::string* path) {
    if (path) path->clear();
    std::string dir, name;
    switch (id) {
    case ID_LAYOUT_UTILITY:
    case ID_LAYOUT_UTILITY2:
        if (!LayoutUtilityAvailable()) return false;
        dir = ReadLayoutInstallDir();
        name = "q7l";
        break;
    case ID_TLINE_UTILITY: name = "tzq85"; break;
    case ID_PARTS_MENU: name = "PIKMENU"; break;
    case ID_CROSS_REFERENCE: name = "XREFSCH"; break;
    default: return false;
    }
    // The layout utility has no fallback: without this test an unknown install directory would
    // become the program folder below.
    if (dir.empty() && (id == ID_LAYOUT_UTILITY || id == ID_LAYOUT_UTILITY2)) return false;
    if (dir.empty()) dir = ProgramFolder();
    if (dir.empty()) return false;
    // Programs here carry no ".EXE": the name alone, found without regard to case.
    if (path) *path = ResolvePath(PathJoin(dir, name));
    // True means a path was worked out, not that the program is installed; callers test the file
    // themselves.
    return true;
}

bool UtilityEnabled(UINT id) {
    // This id has no program in ResolveUtility; a live "ProjectCmdUI" window alone enables it.
    if (id == ID_PROJECT_UTILITY) return LiveProp("ProjectCmdUI") != nullptr;
    std::string path;
    return ResolveUtility(id, &path) && FileExists(path);
}

int LaunchUtility(UINT id) {
    std::string path;
    char text[kMaxPath + 64];
    if (!ResolveUtility(id, &path)) {
        std::snprintf(text, sizeof text, "Invalid path or file name\n%s", path.c_str());
        Report(text);
        return 0;
    }
    std::vector<std::string> argv{path};
    if (id == ID_LAYOUT_UTILITY || id == ID_LAYOUT_UTILITY2) {
        if (HWND project = LiveProp("Project")) {
            char arg[kMaxPath + 1] = {};
            // SendMessage returns only after the project has handled the request, so a local
            // buffer will do; it takes 260 characters and a terminator. A zero answer ends the
            // start without a message.
            if (!SendMessage(project, WM_PROJECT_NETLIST_REQUEST, WPARAM(id), LPARAM(arg))) return 0;
            // The argument goes to the program as one word; a quote in it could only be a
            // mistake of the project's.
            if (std::strchr(arg, '"')) {
                std::snprintf(text, sizeof text, "Invalid path or file name\n%s \"%s\"", path.c_str(), arg);
                Report(text);
                return 0;
            }
            argv.push_back(arg);
        }
    }
    if (!FileExists(path) || !RunProgram(argv, SW_RESTORE)) {
        std::snprintf(text, sizeof text, "Invalid path or file name\n%s", path.c_str());
        Report(text);
        return 0;
    }
    return 33;
}

std::string FindBrowserCommand() {
    // The desktop's opener shows web pages here.
    return FindOnPath("xdg-open");
}

int OpenUrl(std::string& command, const std::string& address) {
    // The command found is written back to the caller, so CHyperLink searches again on a click
    // only while its own is still empty.
    if (command.empty()) command = FindBrowserCommand();
    if (command.empty()) return 0;
    return RunProgram({command, address}, SW_SHOW) ? 33 : 0;
}

std::string HomePageAddress() {
    WinApp* app = GetApp();
    std::string a = app ? app->GetProfileString("Brevinor", "WebAddress", "") : std::string();
    return a.empty() ? std::string(kDefaultHomePage) : a;
}

void OpenWebPage() {
    std::string cmd = FindBrowserCommand();
    if (cmd.empty() || !OpenUrl(cmd, HomePageAddress())) {
        if (Wnd* main = GetMainWnd())
            MessageBox(main->m_hWnd, "Cannot find or open Web browser.", GetApp() ? GetApp()->m_pszAppName.c_str() : "",
                       MB_ICONEXCLAMATION);
    }
}

void OpenCapabilities() {
    WinApp* app = GetApp();
    std::string folder = app ? app->GetProfileString("Brevinor", "ElementDocumentationPath", "") : std::string();
    if (folder.empty()) folder = ProgramFolder();
    // The document is looked for in the folder above the configured one, or above the program
    // folder when none is set.
    OpenPdfDocument(PathJoin(folder, ".."), "capable.pdf");
}

// ---- The hyperlink.

CHyperLink::CHyperLink(const std::string& address) : m_address(address.empty() ? HomePageAddress() : address) {}

CHyperLink::~CHyperLink() {
    if (m_hWnd) Detach();
    if (m_underlined) DeleteObject(m_underlined);
}

bool CHyperLink::AttachControl(HWND control) {
    // Subclassing comes first because the calls below that name no window act on the attached one.
    if (!control || !SubclassWindow(control)) return false;
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    LOGFONT lf{};
    // A control without a readable font gets an underlined copy of the default GUI font instead.
    if (!font || GetObject(font, sizeof lf, &lf) != int(sizeof lf))
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfUnderline = 1;
    m_underlined = CreateFontIndirect(lf);
    m_command = FindBrowserCommand();
    // The underline appears only if a browser command was found; the address text is set either
    // way.
    if (!m_command.empty() && m_underlined) SendMessage(WM_SETFONT, WPARAM(m_underlined), TRUE);
    SetWindowText(m_address.c_str());
    return true;
}

LRESULT CHyperLink::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) {
        // The base class handles the press first, and its result is returned whether or not the
        // address opens. The link opens on the press; the release only passes through.
        const LRESULT r = Wnd::WindowProc(msg, wp, lp);
        if (msg == WM_LBUTTONDOWN && (wp & MK_LBUTTON) && !OpenUrl(m_command, m_address)) MessageBeep(0);
        return r;
    }
    return Wnd::WindowProc(msg, wp, lp);
}

}  // namespace shell
