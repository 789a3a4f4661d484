#pragma once
// The shell's small dialogs.
#include <string>

#include "plat/types.h"

namespace shell {

// Windows dialog over the MDI client's children.
void RunWindowsDialog(plat::HWND mdiClient);
// Choose Directory: `box` is the "Save as Default" state (0 or 1 shown, 2 hidden); true after OK.
bool RunChooseDirectory(std::string& dir, int* box);
// Quick Start; the choice is carried out by the dialog.
void RunQuickStart();
// About, with the installed components of "ktisetup.ini".
void RunAbout();
// Home Directory Setup; false when cancelled.
bool RunHomeDirectoryDialog(std::string& dir);
// The OK rule of that dialog: trimmed, without trailing separators, created one level deep.
bool AcceptHomeDirectory(const std::string& text, std::string* out);
// The installed-components lines of the About box.
std::string InstalledComponents(const std::string& setupIni);

// The texts of the System Information dialog, from the kernel's name and release, the text of
// /proc/meminfo and the folder whose disk is measured.
struct SystemInfoTexts {
    std::string system, build, totalPhys, freePhys, totalSwap, swapUsage, freeDisk;
};
SystemInfoTexts MakeSystemInfo(const std::string& sysname, const std::string& release, const std::string& meminfo,
                               const std::string& diskFolder);
// The System Information dialog of this machine.
void RunSystemInfo();
// Makes the window class of the owner-drawn picture button (the About box's picture).
void RegisterPictureButton();
// Shows a bitmap resource in a picture button, sized to it.
void SetPictureBitmap(plat::HWND button, plat::UINT bitmapId);

}  // namespace shell
