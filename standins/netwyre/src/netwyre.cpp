#include "netwyre.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/app/dialog.h"
#include "plat/messages.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/window.h"

namespace {

// A program started from the editor shows its boxes on the user's display; without one (or
// under a headless platform) boxes fall back to the standard error stream.
void StartGuiWhenShown() {
    if (plat::GuiAvailable()) return;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && (std::strcmp(qpa, "offscreen") == 0 || std::strcmp(qpa, "minimal") == 0)) return;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    plat::InitGuiDefault();
}

std::string SettingsFile() {
    std::string home = plat::ProductHomeDir();
    return home.empty() ? std::string("durodid4.ini") : plat::PathJoin(home, "durodid4.ini");
}

}  // namespace

extern "C" {

int32_t SCH_OPENDLG(void* owner, const char* caption, const char* filter, const char* folder, int32_t mustExist,
                    char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    StartGuiWhenShown();
    plat::FileDialog dlg(
        1, "sch", nullptr, plat::OFN_HIDEREADONLY | (mustExist ? plat::OFN_FILEMUSTEXIST | plat::OFN_PATHMUSTEXIST : 0),
        filter ? filter : "Schematic Files (*.sch)|*.sch|All Files (*.*)|*.*|", static_cast<plat::HWND>(owner));
    dlg.m_title = caption ? caption : "";
    if (folder) dlg.m_initialDir = folder;
    if (dlg.DoModal() != plat::IDOK) return 0;
    const std::string path = dlg.GetPathName();
    if (path.empty() || path.size() >= static_cast<size_t>(size)) return 0;
    if (mustExist && !plat::FileExists(path)) return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

int32_t SCH_MSGBOX(void* owner, const char* caption, int32_t icon, const char* text, int32_t buttons,
                   int32_t defaultButton, int32_t fromCommandLine) {
    (void)buttons;
    (void)defaultButton;
    (void)fromCommandLine;
    StartGuiWhenShown();
    const plat::UINT type = plat::MB_OK | (icon == 1   ? plat::MB_ICONWARNING
                                           : icon == 2 ? plat::MB_ICONERROR
                                                       : plat::MB_ICONINFORMATION);
    return plat::MessageBox(static_cast<plat::HWND>(owner), text ? text : "", caption ? caption : "", type);
}

int32_t SCH_WRITEINI(int32_t count) {
    const char* result = count == 0 ? "0" : count > 0 ? "1" : "2";
    return plat::WritePrivateProfileString("Netlist", "Result", result, SettingsFile().c_str()) ? 1 : 0;
}
}
