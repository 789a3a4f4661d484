// The Simulator Preferences dialog.
#include "plat/plat.h"
#include "prefsdlg.h"

#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

enum : int { IDC_RESET = 1002 };

// Each switch with its box; only four of the boxes are in the dialog, the others keep their
// value through it.
struct Switch {
    int box;
    int FrontEndState::*copy;
};
// The position in this table is also the index into g_working and into the pointers
// LoadProgramSettings receives, so the order and the count of 11 must agree with the loops below.
constexpr Switch kSwitches[11] = {
    {IDC_AUTO_OUTPUT, &FrontEndState::AutoOutput},    {IDC_AUTO_MINIMIZE, &FrontEndState::AutoMinimize},
    {IDC_SAVE_SCREEN, &FrontEndState::SaveScreen},    {IDC_USE_WORKING_DIR, &FrontEndState::UseWorkingDir},
    {IDC_AUTO_REPORT, &FrontEndState::AutoReport},    {IDC_AUTO_DATA_LOAD, &FrontEndState::AutoDataLoad},
    {IDC_AUTO_SCALE, &FrontEndState::AutoScale},      {IDC_AUTO_UNITS, &FrontEndState::AutoUnits},
    {IDC_FFT_PROMPT, &FrontEndState::FFTParamPrompt}, {IDC_CLOSE_PROMPT, &FrontEndState::ClosePrompt},
    {IDC_ERROR_BEEP, &FrontEndState::ErrorBeep},
};

// Clicks change these copies, and OK moves them into the front end's state. Being static they
// outlast the dialog, so they are loaded anew when it opens.
int g_working[11] = {};

void Load(HWND dlg) {
    int* working[11];
    for (int i = 0; i < 11; ++i) working[i] = &g_working[i];
    LoadProgramSettings(dlg, working);
}

std::intptr_t Handle(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        IniDialogPos(dlg, kDialogKeyPreferences, 1);
        Load(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // Reset reads the settings file again, which drops the clicks made since the dialog
        // opened.
        if (id == IDC_RESET) {
            Load(dlg);
            return TRUE;
        }
        if (id == IDOK) {
            // The state is filled first because WriteINISettings takes no values of its own.
            // Cancel skips both steps.
            for (int i = 0; i < 11; ++i) S().*kSwitches[i].copy = g_working[i];
            WriteINISettings();
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        for (int i = 0; i < 11; ++i)
            if (kSwitches[i].box == id) {
                // The copy is flipped without looking at the box. The two agree because Load sets
                // both from the same value; a stored 5 becomes 0, then 1.
                g_working[i] = g_working[i] ? 0 : 1;
                return TRUE;
            }
        return FALSE;
    }
    case WM_DESTROY: IniDialogPos(dlg, kDialogKeyPreferences, 0); return FALSE;
    default: return FALSE;
    }
}

}  // namespace

void LoadProgramSettings(HWND dlg, int* working[11]) {
    // The file's values replace the ones in memory, so a switch changed but not yet written is
    // lost here. A null list, or a null entry in it, just leaves out the copying.
    ReadINISettings();
    for (int i = 0; i < 11; ++i) {
        const int value = S().*kSwitches[i].copy;
        CheckDlgButton(dlg, kSwitches[i].box, value ? BST_CHECKED : BST_UNCHECKED);
        if (working && working[i]) *working[i] = value;
    }
}

std::intptr_t ProgramSettingsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpSettingsDialog, Handle, nullptr);
}

// Returns 1 for OK and Cancel alike.
int SimulatorPreferencesCommand() {
    DialogBoxParam(S().Instance, "PROGRAMSETTINGS", S().FrameWindow, ProgramSettingsDlgProc, 0);
    return 1;
}

}  // namespace jq
