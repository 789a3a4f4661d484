#pragma once
// The Simulator Preferences dialog: the front end's behaviour switches as the user settings
// file holds them, changed in working copies and written back on OK.
#include <cstdint>

#include "plat/app.h"

namespace jq {

std::intptr_t ProgramSettingsDlgProc(plat::HWND dlg, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
// Re-reads the settings file into the front end's copies, shows them in the dialog's boxes and
// copies them into the eleven working copies (in the order of the dialog's boxes).
void LoadProgramSettings(plat::HWND dlg, int* working[11]);
// Settings > Simulator Preferences: the dialog, modal over the frame.
int SimulatorPreferencesCommand();

}  // namespace jq
