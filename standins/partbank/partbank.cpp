// The stand-in of the device-library browser: the devices kept as files in the "devices" folder
// of the user's home set, one a file, listed in a window that stays open beside the editors.
// Placing one sends its device text to the editor's view, which places it.
#include "partbank.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "plat/app.h"
#include "plat/clipboard.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/window.h"

using namespace plat;

namespace {

namespace fs = std::filesystem;

constexpr int kList = 101, kFolder = 102, kPlace = IDOK, kClose = IDCANCEL;

struct Device {
    std::string name, model, file, layout, description;
};

struct Browser {
    HWND window = nullptr;
    HWND view = nullptr;   // the view it was opened for
    HWND frame = nullptr;  // the editor frame last made active
    std::vector<Device> devices;
} g;

// The user's devices folder; a first use fills it from the installation's.
std::string DevicesFolder() {
    const std::string home = ProductHomeDir();
    const fs::path mine = fs::path(home.empty() ? "." : home) / "devices";
    std::error_code ec;
    if (!fs::exists(mine, ec)) {
        const fs::path shipped = fs::path(InstallDataFolder()) / "support" / "kvd" / "homeset" / "devices";
        if (fs::is_directory(shipped, ec)) fs::copy(shipped, mine, fs::copy_options::recursive, ec);
    }
    return mine.string();
}

std::string Key(const std::string& file, const char* key) {
    char buf[1024] = "";
    GetPrivateProfileString("Device", key, "", buf, sizeof buf, file.c_str());
    return buf;
}

std::vector<Device> ReadDevices(const std::string& folder) {
    std::vector<Device> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec) || e.path().extension() != ".dev") continue;
        const std::string f = e.path().string();
        Device d{Key(f, "Name"), Key(f, "Model"), Key(f, "File"), Key(f, "Layout"), Key(f, "Description")};
        // A device needs a symbol to place and a model to name; its file is its library's.
        if (d.name.empty() || d.model.empty() || d.name.find_first_of(" \t\"") != std::string::npos ||
            d.model.find_first_of(" \t\"") != std::string::npos)
            continue;
        if (d.file.empty()) d.file = f;
        if (fs::path(d.file).is_relative()) d.file = (fs::path(folder) / d.file).lexically_normal().string();
        out.push_back(d);
    }
    std::sort(out.begin(), out.end(), [](const Device& a, const Device& b) { return a.model < b.model; });
    return out;
}

// The device as the editor reads it: the library file and the layout in double quotes, the
// device and model names between them.
std::string DeviceText(const Device& d) {
    std::string t = "\"" + d.file + "\" " + d.name + " " + d.model;
    if (!d.layout.empty()) t += " \"" + d.layout + "\"";
    return t;
}

// The view to place in: the one the browser was opened for, else the active editor's.
HWND TargetView() {
    if (g.view && IsWindow(g.view)) return g.view;
    HWND frame = g.frame && IsWindow(g.frame) ? g.frame : nullptr;
    if (!frame)
        if (auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd())) frame = main->MDIGetActiveHwnd();
    auto* f = dynamic_cast<FrameWnd*>(Wnd::FromHandle(frame));
    View* v = f ? f->GetActiveView() : nullptr;
    return v ? v->m_hWnd : nullptr;
}

void Place(HWND dlg) {
    const int row = int(SendDlgItemMessage(dlg, kList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (row < 0 || row >= int(g.devices.size())) {
        MessageBox(dlg, "Choose a device to place.", "Device Library", MB_OK | MB_ICONINFORMATION);
        return;
    }
    HWND view = TargetView();
    if (!view) {
        MessageBox(dlg, "Open a schematic to place the device in.", "Device Library", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string text = DeviceText(g.devices[size_t(row)]);
    SendMessage(view, PARTBANK_DEVICE_PICKED, 0, LPARAM(text.c_str()));
}

void Fill(HWND dlg) {
    const std::string folder = DevicesFolder();
    g.devices = ReadDevices(folder);
    SetDlgItemText(dlg, kFolder, ("Devices in " + folder).c_str());
    HWND list = GetDlgItem(dlg, kList);
    ListViewAddColumns(list, {{"Model", 90}, {"Device", 70}, {"Layout", 60}, {"Description", 200}, {"Library", 300}});
    for (const Device& d : g.devices) ListViewAddRow(list, {d.model, d.name, d.layout, d.description, d.file});
    if (!g.devices.empty()) {
        LVITEM first;
        first.stateMask = first.state = LVIS_SELECTED;
        SendMessage(list, LVM_SETITEMSTATE, 0, LPARAM(&first));
    }
}

std::intptr_t BrowserProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: Fill(dlg); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == kPlace) Place(dlg);
        if (LOWORD(wp) == kClose) DestroyWindow(dlg);
        return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lp)->code == NM_DBLCLK) Place(dlg);
        return TRUE;
    case WM_COPY: {
        // Ctrl+C in an editor while the browser is active: the chosen device's text.
        const int row = int(SendDlgItemMessage(dlg, kList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
        if (row >= 0 && row < int(g.devices.size())) (void)SetClipboardText(DeviceText(g.devices[size_t(row)]).c_str());
        return TRUE;
    }
    case PARTBANK_ACTIVE_FRAME:
        g.frame = reinterpret_cast<HWND>(wp);
        g.view = nullptr;  // from now on the active editor's view
        return TRUE;
    case WM_DESTROY: g = Browser{}; return FALSE;
    default: return FALSE;
    }
}

DialogTemplate BrowserTemplate() {
    DialogTemplate t;
    t.caption = "Device Library";
    t.cx = 360;
    t.cy = 190;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.AddItem("Static", kFolder, "", 6, 6, 348, 10, 0);
    t.AddItem(kListViewClass, kList, "", 6, 20, 348, 140,
              WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER);
    t.AddItem("Button", kPlace, "&Place", 230, 168, 58, 14, DWORD(WS_TABSTOP) | BS_DEFPUSHBUTTON);
    t.AddItem("Button", kClose, "&Close", 296, 168, 58, 14, DWORD(WS_TABSTOP) | BS_PUSHBUTTON);
    return t;
}

}  // namespace

HWND GetPartbankHandle() { return g.window && IsWindow(g.window) ? g.window : nullptr; }

int SelectDevice(const char*, HWND view) {
    if (!GetPartbankHandle()) {
        static const DialogTemplate t = BrowserTemplate();
        g.window = CreateDialogIndirectParam(t, GetMainHwnd(), BrowserProc, 0);
        if (!g.window) return 0;
    }
    g.view = view;
    ShowWindow(g.window, SW_SHOW);
    SetForegroundWindow(g.window);
    return 1;
}
