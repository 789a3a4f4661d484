#pragma once
// The Simulator Preferences dialog: the front end's behaviour switches as the user settings
// file holds them, changed in working copies and written back on OK.
#include <cstdint>

#include "plat/app.h"

namespace jq {

// The switches' boxes; the six that the command handler also toggles are commands of their own.
enum : plat::UINT {
    IDC_AUTO_REPORT = 185,
    IDC_AUTO_OUTPUT = 208,
    IDC_AUTO_MINIMIZE = 230,
    IDC_AUTO_DATA_LOAD = 267,
    IDC_USE_WORKING_DIR = 268,
    IDC_AUTO_SCALE = 270,
    IDC_AUTO_UNITS = 271,
    IDC_FFT_PROMPT = 1355,
    IDC_CLOSE_PROMPT = 1425,
    IDC_ERROR_BEEP = 1475,
    IDC_SAVE_SCREEN = 3030,
};

std::intptr_t ProgramSettingsDlgProc(plat::HWND dlg, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
// Re-reads the settings file into the front end's copies, shows them in the dialog's boxes and
// copies them into the eleven working copies (in the order of the dialog's boxes).
void LoadProgramSettings(plat::HWND dlg, int* working[11]);
// Settings > Simulator Preferences: the dialog, modal over the frame.
int SimulatorPreferencesCommand();

}  // namespace jq
