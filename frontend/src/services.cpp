// The front end's small services.
#include "plat/plat.h"
#include "services.h"

#include <cstdarg>
#include <ctime>
#include <cstdio>

#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "ktitools.h"
#include "panekit.h"

using namespace plat;

namespace jq {

namespace {
// Passes small requests on to the main window, the circuit template and the application, and
// mostly does nothing when the target is absent. Text goes to the window as a pointer into the
// caller's string, which is enough because SendMessage returns after the message has been handled;
// posting it instead would leave the pointer dangling. The three variables here are the state of
// the busy cursor, whose Begin and End calls must come in pairs.
int g_busyCursor = 0;
HCURSOR g_cursorBefore = nullptr;
HWND g_captureBefore = nullptr;
}  // namespace

HWND GetMainWindowHandle() { return GetMainHwnd(); }

HMENU GetSharedMenu() { return S().CircuitTemplate ? S().CircuitTemplate->m_hMenuShared : nullptr; }

void RefreshShellCommandUI() {
    if (Wnd* main = GetMainWnd()) main->SendMessageToDescendants(plat::WM_IDLEUPDATECMDUI, 1, 0, TRUE);
}

void EnableDesktopTools(int flag) { EnableToolGroup("Desktop", flag); }

int ShowMessage(const char* title, const std::string& text, UINT flags) {
    std::string caption = kCaption;
    if (title && *title) caption += std::string(" - ") + title;
    // Flags of 0, which is also the value of MB_OK, are replaced by the information icon; Box
    // passes its flags on unchanged.
    return plat::MessageBox(nullptr, text.c_str(), caption.c_str(), flags ? flags : UINT(MB_ICONINFORMATION));
}

int Box(const std::string& text, UINT flags) { return plat::MessageBox(nullptr, text.c_str(), kCaption, flags); }

void ClearErrorLog() {
    if (HWND main = GetMainHwnd()) plat::SendMessage(main, WM_SHELL_LOG_CLEAR, 0, 0);
}

void AppendErrorLog(const std::string& text) {
    if (HWND main = GetMainHwnd()) plat::SendMessage(main, WM_SHELL_LOG_TEXT, WPARAM(-1), LPARAM(text.c_str()));
    if (S().ErrorBeep) MessageBeep(MB_ICONEXCLAMATION);
}

void ShowStatusText(const std::string& text) {
    if (HWND main = GetMainHwnd()) plat::SendMessage(main, plat::WM_SETMESSAGESTRING, 0, LPARAM(text.c_str()));
}

void SetStatusPane(int index, const std::string& text) {
    if (S().CircuitTemplate) S().CircuitTemplate->SetStatusText(index, 0, text.c_str());
}

void SetViewDocumentTitle(HWND view, const std::string& title) {
    auto* v = dynamic_cast<View*>(Wnd::FromHandle(view));
    if (v && v->GetDocument()) v->GetDocument()->SetTitle(title.c_str());
}

Document* OpenThroughApplication(const std::string& path) {
    WinApp* app = GetApp();
    return app ? app->OpenDocumentFile(path.c_str()) : nullptr;
}

std::string LoadResString(UINT id) { return LoadStringText(id, S().Instance); }

void CurrentDateAndTime(std::string* date, std::string* time) {
    char d[16], t[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(d, sizeof d, "%m/%d/%y", &tm);
    std::strftime(t, sizeof t, "%H:%M:%S", &tm);
    if (date) *date = d;
    if (time) *time = t;
}

void StatusText(const std::string& text) {
    S().StatusText = text;
    ShowStatusText(text);
}

int StatusPrintf(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    // Text beyond 1023 characters is cut here, and the length returned is that of the text kept. A
    // null format gives an empty text.
    std::vsnprintf(buf, sizeof buf, format ? format : "", ap);
    va_end(ap);
    StatusText(buf);
    return int(S().StatusText.size());
}

void BeginBusyCursor() {
    // The outermost call alone saves the cursor and capture; an inner one would save the hourglass
    // as the cursor to go back to.
    if (g_busyCursor++) return;
    g_captureBefore = GetCapture();
    // While the frame holds the mouse capture, windows under the pointer get no WM_SETCURSOR and
    // so do not replace the hourglass.
    if (S().FrameWindow) SetCapture(S().FrameWindow);
    g_cursorBefore = SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void EndBusyCursor() {
    // After two Begin calls the first End leaves the count at 1 and returns, and the second
    // restores. The test for 0 keeps an unmatched End from making the count negative.
    if (g_busyCursor == 0 || --g_busyCursor) return;
    SetCursor(g_cursorBefore ? g_cursorBefore : LoadCursor(nullptr, IDC_ARROW));
    if (g_captureBefore)
        SetCapture(g_captureBefore);
    else
        ReleaseCapture();
}

int IsActiveChildMaximized() {
    BOOL max = FALSE;
    if (auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd())) mdi->MDIGetActiveHwnd(&max);
    return max ? 1 : 0;
}

void ShowHelp(unsigned context) {
    // The help file is the suite's; the shell shows it, or says that it cannot be found.
    if (HWND main = GetMainHwnd()) plat::SendMessage(main, WM_SHELL_CONTEXT_HELP, 0, LPARAM(context));
}

}  // namespace jq
