// The Preferences dialog: the tab control, its pages made as their tabs are first chosen, and
// OK, Save and Cancel handed to every page that exists.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "optpage.h"
#include "plat/app.h"
#include "plat/app/gadgets.h"

using namespace plat;

namespace {

// Runs the Preferences dialog as one modal window whose state sits in a Preferences on the stack
// of io_options_dialog and is reached by the dialog procedure through g_prefs. A tab number
// indexes kTemplates, pages and objects alike. MakePage creates a page window when its tab is
// first shown, and PageProc finds the page object behind that window through PageObjects(). OK and
// Save go out as WM_COMMAND to the page windows, while Cancel goes to the page objects. Close
// destroys a page window before its object, since the map holds plain pointers.
enum { IDC_TABS = 104, IDC_SAVE = 102, IDC_HELP = 57670 };
constexpr int kHelpIndex = 2;
constexpr int kTemplates[] = {107, 105, 106, 108, 109, 110, 111, 112, 114};
constexpr int kTabs = int(sizeof kTemplates / sizeof kTemplates[0]);
constexpr int kViewTemplate = 112;

// With a null maker the tab of template 112 stays empty, because optpage::MakePage returns null
// for that template.
OptionPageMaker g_view_page = io_make_view_options_page;

struct Preferences {
    HWND dialog = nullptr, tabs = nullptr;
    HWND pages[kTabs] = {};
    std::unique_ptr<optpage::Page> objects[kTabs];
    int count = 0;
};
Preferences* g_prefs = nullptr;

std::map<HWND, optpage::Page*>& PageObjects() {
    static std::map<HWND, optpage::Page*> m;
    return m;
}

std::intptr_t PageProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* p = reinterpret_cast<optpage::Page*>(lp);
        if (!p) return FALSE;
        // The handle must be in place before Init, which passes it on to the bindings.
        p->m_hWnd = w;
        PageObjects()[w] = p;
        p->Init();
        return FALSE;
    }
    // Messages sent before WM_INITDIALOG or after WM_DESTROY find no entry and are left to the
    // default handling.
    auto found = PageObjects().find(w);
    if (found == PageObjects().end()) return FALSE;
    optpage::Page* p = found->second;
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case OPTION_PAGE_OK: p->Ok(); return TRUE;
        case OPTION_PAGE_SAVE: p->Save(); return TRUE;
        default: return p->Command(LOWORD(wp), HIWORD(wp)) ? TRUE : FALSE;
        }
    case WM_OPTION_MNEMONIC: p->Mnemonic(char(wp)); return TRUE;
    case WM_DESTROY: PageObjects().erase(found); return FALSE;
    default: return FALSE;
    }
}

HWND FirstTabStop(HWND page) {
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c)) return c;
    return nullptr;
}

int CurrentTab(const Preferences& d) { return int(SendMessage(d.tabs, TABM_GETCURRENT, 0, 0)); }

void PlacePage(const Preferences& d, int tab) {
    RECT rc;
    SendMessage(d.tabs, TABM_GETPAGERECT, 0, LPARAM(&rc));
    MoveWindow(d.pages[tab], rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void MakePage(Preferences& d, int tab) {
    // A page that exists is kept, so what the user entered there survives a change of tabs.
    if (tab < 0 || tab >= d.count || d.pages[tab]) return;
    const int id = kTemplates[tab];
    if (id == kViewTemplate && g_view_page) {
        // This page has a window but no entry in objects: OK and Save reach it, Cancelled does
        // not.
        d.pages[tab] = g_view_page(d.tabs);
    } else {
        d.objects[tab] = optpage::MakePage(id);
        if (!d.objects[tab]) return;
        d.pages[tab] =
            CreateDialogParam(io_module(), MAKEINTRESOURCE(UINT(id)), d.tabs, PageProc, LPARAM(d.objects[tab].get()));
    }
    if (d.pages[tab]) PlacePage(d, tab);
}

void ShowCurrent(const Preferences& d) {
    const int current = CurrentTab(d);
    for (int t = 0; t < d.count; ++t)
        if (d.pages[t]) ShowWindow(d.pages[t], t == current ? SW_SHOW : SW_HIDE);
    if (current >= 0 && current < d.count && d.pages[current]) {
        PlacePage(d, current);
        if (HWND first = FirstTabStop(d.pages[current])) SetFocus(first);
    }
}

void ToPages(const Preferences& d, int command) {
    for (int t = 0; t < d.count; ++t)
        if (d.pages[t] && IsWindow(d.pages[t])) SendMessage(d.pages[t], WM_COMMAND, WPARAM(command), 0);
}

void Open(Preferences& d, HWND dlg) {
    d.dialog = dlg;
    d.tabs = GetDlgItem(dlg, IDC_TABS);
    io_editor_settings().register_help(kHelpIndex, dlg);
    // The labels, each followed by ";".
    const std::string labels = GetWindowTextString(d.tabs);
    // "A;B;C;" counts as three tabs; a last label without its ";" would not count. The cap below
    // keeps tab numbers inside the arrays.
    for (char c : labels) d.count += c == ';';
    if (d.count > kTabs) d.count = kTabs;
    MakePage(d, 0);
    ShowCurrent(d);
}

void Close(Preferences& d) {
    for (int t = 0; t < d.count; ++t) {
        if (d.pages[t] && IsWindow(d.pages[t])) DestroyWindow(d.pages[t]);
        d.pages[t] = nullptr;
        d.objects[t].reset();
    }
    io_editor_settings().register_help(kHelpIndex, nullptr);
}

std::intptr_t PreferencesProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (!g_prefs) return FALSE;
    Preferences& d = *g_prefs;
    switch (msg) {
    // FALSE tells the dialog manager to leave the focus where ShowCurrent put it.
    case WM_INITDIALOG: Open(d, dlg); return FALSE;
    case WM_DESTROY: Close(d); return FALSE;
    case WM_MENUCHAR: {
        const int current = CurrentTab(d);
        if (current >= 0 && current < d.count && d.pages[current])
            SendMessage(d.pages[current], WM_OPTION_MNEMONIC, WPARAM(LOWORD(wp)), 0);
        return TRUE;
    }
    case WM_COMMAND: break;
    default: return FALSE;
    }
    switch (LOWORD(wp)) {
    case IDC_TABS:
        // The page is made here so that ShowCurrent finds it when TABN_CHANGED arrives.
        if (HIWORD(wp) == TABN_SHOWING) MakePage(d, CurrentTab(d));
        if (HIWORD(wp) == TABN_CHANGED) ShowCurrent(d);
        return TRUE;
    case IDOK:
        ToPages(d, OPTION_PAGE_OK);
        EndDialog(dlg, IDOK);
        return TRUE;
    // The dialog stays open after Save, and a later Cancel does not take back what was written.
    case IDC_SAVE: ToPages(d, OPTION_PAGE_SAVE); return TRUE;
    case IDCANCEL:
        for (auto& p : d.objects)
            if (p) p->Cancelled();
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case IDC_HELP: io_editor_settings().help(dlg); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void io_set_view_options_page(OptionPageMaker make) { g_view_page = make; }

int io_options_dialog(Canvas* canvas) {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    RegisterGadgetControls();
    Preferences d;
    // Kept so that a dialog opened while another is running gives the outer one its state back.
    Preferences* outer = g_prefs;
    g_prefs = &d;
    io_release_capture();
    const std::intptr_t r =
        DialogBoxParam(io_module(), MAKEINTRESOURCE(103), canvas ? canvas->window : nullptr, PreferencesProc, 0);
    g_prefs = outer;
    // Restored only if the directory could be read at the start; otherwise cwd is empty.
    if (!ec) std::filesystem::current_path(cwd, ec);
    // Any other result, a dialog that could not be created included, counts as cancelled.
    return r == IDOK ? IDOK : IDCANCEL;
}
