// The user settings file: where it lies, its creation and stamp, the generic readers and
// writers, remembered dialog and window positions, and the pick list.
#include <cstdio>
#include <cstring>
#include <string>

#include "plat/menu.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "tools_internal.h"

namespace kti {
namespace {

// Finds the settings file, caches its path and reads or writes typed values in it through the
// platform's profile calls. Reads and writes go through SettingsPath, which rebuilds the cached
// path when the user's folder has changed. SetupINIFile accepts an existing file or has
// CreateINIFile write the defaults. Dialog and window positions are stored as comma-separated text
// under a key made from an id, and are clamped to the screen or parent when restored.
const char* const kVersion = "8.5";
const char* const kFileName = "brvt85.ini";
std::string g_settingsPath;
// The user's folder the path was built in: a new user folder (another HOME in one process)
// builds it again rather than keep writing to the last one's.
std::string g_builtFor;

void BuildSettingsPath() {
    char keyName[128];
    std::snprintf(keyName, sizeof keyName, "Software\\Tolvex\\Brevinor\\%s\\Directories", kVersion);
    std::string dir;
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, keyName, 0, plat::KEY_QUERY_VALUE, &key) == plat::ERROR_SUCCESS) {
        // One byte more than the size offered to the registry, so the text is ended by a zero even
        // if the stored value has none.
        char home[261] = {};
        plat::DWORD size = 260, type = 0;
        if (plat::RegQueryValueEx(key, "Home Dir", nullptr, &type, reinterpret_cast<plat::BYTE*>(home), &size) ==
                plat::ERROR_SUCCESS &&
            type == plat::REG_SZ)
            dir.assign(home, strnlen(home, 260));
        plat::RegCloseKey(key);
    } else {
        dir = plat::WindowsDirectory();
    }
    g_settingsPath = dir + "/" + kFileName;
    // The user folder is recorded even when the path came from the registry, because SettingsPath
    // compares against it to decide whether the cache still holds.
    g_builtFor = plat::WindowsDirectory();
}

// The pointer belongs to g_settingsPath and stays good only until the path is rebuilt, so fetch it
// anew for each call.
const char* Path() { return SettingsPath().c_str(); }

int WriteVersionStamp() { return plat::WritePrivateProfileString("VERSION", "VERSION_STAMP", kVersion, Path()); }

}  // namespace

const std::string& SettingsPath() {
    if (g_settingsPath.empty() || g_builtFor != plat::WindowsDirectory()) BuildSettingsPath();
    return g_settingsPath;
}

// A non-zero flag is stored as TRUE in capitals, the spelling that the exact form of ReadSwitch
// demands.
int WriteSwitch(const char* section, const char* key, int flag) {
    return IniWriteString(section, key, flag ? "TRUE" : "FALSE");
}

}  // namespace kti

using kti::Path;

BRV_C_API int SetINICktFileName(const char*) {
    kti::BuildSettingsPath();
    return 0;
}

// The file must also open for reading, so one that is present but unreadable counts as missing.
BRV_C_API int bFileExists(const char* path) {
    if (!path || !*path || !plat::FileExists(path)) return 0;
    std::FILE* f = std::fopen(plat::ResolvePath(path).c_str(), "r");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

BRV_C_API int SetupINIFile(void) {
    if (bFileExists(Path())) {
        if (!INIAppendPickList(0)) {
            ErrorBox("Could not load pick list");
            return 0;
        }
        return 1;
    }
    if (!CreateINIFile()) {
        ErrorBox("could not create .ini file");
        return 0;
    }
    return 1;
}

BRV_C_API int CreateINIFile(void) {
    // A file that cannot be written (a read-only home) is reported by the caller.
    if (!kti::WriteVersionStamp()) return 0;
    char key[32];
    for (int i = 0; i < 56; ++i) {
        std::snprintf(key, sizeof key, "GraphicsColor%d", i + 1);
        kti::PutLong("GraphicsColorSet", key, kti::kDefaultGraphicsColors[i]);
    }
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "CustomColor%d", i + 1);
        kti::PutLong("CustomColorSet", key, kti::kDefaultCustomColors[i]);
    }
    kti::PutInt("Window", "ToolType", 3);
    CreateINIToggles(1);
    return 1;
}

BRV_C_API int CreateCktINIFile(void) {
    if (bFileExists(Path())) return 1;
    char key[32];
    int colors[56];
    for (int i = 0; i < 56; ++i) {
        std::snprintf(key, sizeof key, "GraphicsColor%d", i + 1);
        colors[i] = IniReadLong("GraphicsColorSet", key, 0, nullptr);
    }
    for (int i = 0; i < 56; ++i) {
        std::snprintf(key, sizeof key, "GraphicsColor%d", i + 1);
        kti::PutLong("GraphicsColorSet", key, colors[i]);
    }
    CreateINIToggles(0);
    return 1;
}

BRV_C_API int SaveINIFile(void) {
    kti::WriteVersionStamp();
    FRAMEPrintSaveFontsInfo();
    return 1;
}

BRV_C_API int IniReadInt(const char* section, const char* key, int def, int* out) {
    int v = int(plat::GetPrivateProfileInt(section, key, def, Path()));
    if (out) *out = v;
    return v;
}

BRV_C_API int IniWriteInt(const char* section, const char* key, int value) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%d", value);
    return plat::WritePrivateProfileString(section, key, buf, Path());
}

BRV_C_API int IniReadLong(const char* section, const char* key, int def, int* out) {
    int v = kti::ReadLongFrom(kti::SettingsPath(), section, key, def);
    if (out) *out = v;
    return v;
}

BRV_C_API int IniWriteLong(const char* section, const char* key, int value) {
    char buf[80];
    // The cast to 32 bits comes first because unsigned long may be 64 bits wide: -1 is then
    // written as 0xffffffff, not as sixteen f digits. ReadLongFrom cuts the value to 32 bits again
    // and gives back -1.
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
    return plat::WritePrivateProfileString(section, key, buf, Path());
}

BRV_C_API int IniReadString(const char* section, const char* key, const char* def, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    return int(plat::GetPrivateProfileString(section, key, def, buf, plat::DWORD(size), Path()));
}

BRV_C_API int IniWriteString(const char* section, const char* key, const char* text) {
    return plat::WritePrivateProfileString(section, key, text, Path());
}

BRV_C_API int IniIsSectionExist(const char* section) {
    if (!section) return 0;
    char keys[79] = {};
    // With a null key the profile call lists the section's key names, so the first byte tells
    // whether there is one. A list cut off by the small buffer does no harm, and a section without
    // keys counts as absent.
    plat::GetPrivateProfileString(section, nullptr, "", keys, sizeof keys, Path());
    return keys[0] != 0;
}

namespace kti {

void CenterOnDesktop(plat::HWND w, int offset) {
    plat::RECT desk, r;
    plat::GetClientRect(plat::GetDesktopWindow(), &desk);
    plat::GetWindowRect(w, &r);
    int x = desk.left + (desk.width() - r.width()) / 2;
    int y = desk.top + (desk.height() - r.height()) / 2 + offset;
    plat::MoveWindow(w, x, y, r.width(), r.height(), 0);
}

}  // namespace kti

namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Non-zero restore moves the dialog to its saved place, zero saves the current one. The answer is
// 1 on every path.
BRV_C_API int IniDialogPos(plat::HWND dialog, unsigned int id, int restore) {
    char key[40];
    std::snprintf(key, sizeof key, "%s%u", "Dialog", id);
    if (restore) {
        char text[81];
        IniReadString("Dialog", key, "", text, sizeof text);
        int x = 0, y = 0;
        // Nothing saved, or nothing readable: centred.
        if (!text[0] || std::sscanf(text, "%d,%d", &x, &y) != 2) {
            kti::CenterOnDesktop(dialog, 0);
            return 1;
        }
        plat::RECT r;
        plat::GetWindowRect(dialog, &r);
        int sw = plat::GetSystemMetrics(plat::SM_CXSCREEN), sh = plat::GetSystemMetrics(plat::SM_CYSCREEN);
        if (x < 0) x = 0;
        // The upper limit is applied after the lower one and wins: on a 1000 wide screen a 300
        // wide dialog saved at 900 lands at 699, and one wider than the screen gets a negative x.
        if (x > sw - r.width() - 1) x = sw - r.width() - 1;
        if (y < 0) y = 0;
        if (y > sh - r.height() - 1) y = sh - r.height() - 1;
        plat::SetWindowPos(dialog, nullptr, x, y, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOZORDER | plat::SWP_NOACTIVATE);
    } else if (!plat::IsIconic(dialog)) {
        // A minimized dialog is skipped because its rectangle is not the place the user gave it,
        // so the earlier entry stays.
        plat::RECT r;
        plat::GetWindowRect(dialog, &r);
        char text[40];
        std::snprintf(text, sizeof text, "%d,%d", int(r.left), int(r.top));
        kti::PutString("Dialog", key, text);
    }
    return 1;
}

// Action 1 restores, 3 and 5 save, and other values do nothing. The answer is 0 on every path, so
// it tells nothing about success.
BRV_C_API int IniWindowPos(IniWindowPosRecord* record, unsigned int id) {
    if (!record) return 0;
    plat::HWND w = record->window;
    char key[40], maxKey[44];
    std::snprintf(key, sizeof key, "%s%u", "Window", id);
    std::snprintf(maxKey, sizeof maxKey, "%s%uMax", "Window", id);
    if (record->action == 1) {
        if (plat::IsIconic(w)) return 0;
        // A window saved as maximized is maximized again and its stored rectangle is left unread.
        if (IniReadInt("Window", maxKey, 0, nullptr)) {
            plat::SendMessage(w, plat::WM_SYSCOMMAND, plat::SC_MAXIMIZE, 0);
            return 0;
        }
        char text[81];
        IniReadString("Window", key, "", text, sizeof text);
        int l, t, r, b;
        if (!text[0] || std::sscanf(text, "%d,%d,%d,%d", &l, &t, &r, &b) != 4) return 0;
        plat::RECT bounds;
        plat::HWND parent = plat::GetParent(w);
        if (parent) {
            plat::GetWindowRect(parent, &bounds);
        } else {
            bounds.right = plat::GetSystemMetrics(plat::SM_CXSCREEN);
            bounds.bottom = plat::GetSystemMetrics(plat::SM_CYSCREEN);
        }
        // Each edge is clamped on its own, so a window reaching past the bounds is cut down, not
        // shifted. With a parent spanning 100 to 900, saved edges 700 and 1000 become 700 and 900,
        // and the width falls from 300 to 200.
        l = Clamp(l, bounds.left, bounds.right);
        r = Clamp(r, bounds.left, bounds.right);
        t = Clamp(t, bounds.top, bounds.bottom);
        b = Clamp(b, bounds.top, bounds.bottom);
        // Saved edges are screen coordinates, but a child window is placed relative to its parent;
        // in the example above 700 becomes 600.
        if (parent) {
            l -= bounds.left;
            r -= bounds.left;
            t -= bounds.top;
            b -= bounds.top;
        }
        plat::SetWindowPos(w, nullptr, l, t, r - l, b - t, plat::SWP_NOZORDER | plat::SWP_NOACTIVATE);
    } else if (record->action == 3 || record->action == 5) {
        plat::RECT r;
        plat::GetWindowRect(w, &r);
        char text[80];
        std::snprintf(text, sizeof text, "%d,%d,%d,%d", int(r.left), int(r.top), int(r.right), int(r.bottom));
        kti::PutString("Window", key, text);
        kti::PutInt("Window", maxKey, plat::IsZoomed(w) ? 1 : 0);
    }
    return 0;
}

BRV_C_API int IniReadFileOpenPath(char* buf) {
    if (buf) IniReadString("Paths", "FileOpen", "", buf, 256);
    return 0;
}

BRV_C_API int IniWriteFileOpenPath(const char* path) {
    kti::PutString("Paths", "FileOpen", path);
    return 0;
}

BRV_C_API int WriteINIPicklistCount(int n) { return IniWriteInt("PickList", "PickListCount", n); }

BRV_C_API int ReadINIPicklistCount(void) { return IniReadInt("PickList", "PickListCount", 0, nullptr); }

// buf must hold 264 characters. Index 3 reads the key PickList_3, and a missing entry gives an
// empty string; the second argument is not used.
BRV_C_API char* GetPickList(int index, int, char* buf) {
    if (!buf) return buf;
    char key[40];
    std::snprintf(key, sizeof key, "%s_%d", "PickList", index);
    IniReadString("PickList", key, "", buf, 264);
    return buf;
}

BRV_C_API int INIAppendPickList(int) { return 1; }

BRV_C_API int INILoadPickList(int unused) { return INIAppendPickList(unused); }

BRV_C_API void INIDeletePicklist(void) {}

BRV_C_API int ReadINIStates(void) {
    // A missing entry counts as on. The comparison is exact, so a value written as "true" leaves
    // the menu item unchecked.
    bool on = kti::ReadSwitch("Window", "UpdateOpenFileList", "TRUE", true);
    plat::CheckMenuItem(plat::GetMenu(GetHWNDFrame()), 1022,
                        plat::MF_BYCOMMAND | (on ? plat::MF_CHECKED : plat::MF_UNCHECKED));
    return 0;
}
