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

}  // namespace shell
