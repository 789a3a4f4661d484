// The command message of the shared tools.
#include "plat/plat.h"
#include "toolcmd.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "circuit.h"
#include "editor.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "ktitools.h"
#include "plat/app.h"
#include "report.h"
#include "services.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

// The settings copies by their set and query codes.
struct Setting {
    // Zero means there is no code for that direction: the handler skips it, so a row with set 0
    // can only be queried and one with query 0 only set.
    int set, query;
    int FrontEndState::*flag;
};
// The first matching row wins, so codes must not repeat between rows, though two set codes may
// share a flag, as both do for AutoReport.
const Setting kSettings[] = {
    {KTI_SET_AUTO_OUTPUT, KTI_IS_AUTO_OUTPUT, &FrontEndState::AutoOutput},
    {KTI_SET_SAVE_SCREEN, KTI_IS_SAVE_SCREEN, &FrontEndState::SaveScreen},
    {KTI_SET_USE_WORKING_DIR, KTI_IS_USE_WORKING_DIR, &FrontEndState::UseWorkingDir},
    {KTI_SET_AUTO_DATA_LOAD, KTI_IS_AUTO_DATA_LOAD, &FrontEndState::AutoDataLoad},
    {KTI_SET_AUTO_REPORT, KTI_IS_AUTO_REPORT, &FrontEndState::AutoReport},
    {KTI_SET_MINIMIZE_REPORTER, KTI_IS_MINIMIZE_REPORTER, &FrontEndState::AutoMinimize},
    {KTI_SET_AUTO_SCALE, KTI_IS_AUTO_SCALE, &FrontEndState::AutoScale},
    {KTI_SET_AUTO_UNITS, KTI_IS_AUTO_UNITS, &FrontEndState::AutoUnits},
    {KTI_SET_FFT_PROMPT, KTI_IS_FFT_PROMPT, &FrontEndState::FFTParamPrompt},
    {KTI_SET_CLOSE_PROMPT, KTI_IS_CLOSE_PROMPT, &FrontEndState::ClosePrompt},
    {KTI_ENABLE_VNA, KTI_IS_VNA_ENABLED, &FrontEndState::EnableVNA},
    {KTI_SET_ERROR_BEEP, KTI_IS_ERROR_BEEP, &FrontEndState::ErrorBeep},
    {KTI_SET_AUTO_REPORT_TOGGLE, 0, &FrontEndState::AutoReport},
    {KTI_SET_AUTO_CLOSE, 0, &FrontEndState::AutoClose},
    {KTI_SET_TOOL_FLAG, KTI_GET_TOOL_FLAG, &FrontEndState::ToolFlag},
    {KTI_SET_READ_ONLY, 0, &FrontEndState::EditorLocked},
    {KTI_SET_WORD_1151, KTI_GET_WORD_1151, &FrontEndState::KeptValue},
    {KTI_SET_WORD_1145, 0, &FrontEndState::EchoedValue},
    {0, KTI_IS_ACCUMULATE, &FrontEndState::AccumulateMode},
    {0, KTI_IS_LINEAR_MODE, &FrontEndState::LinearMode},
    {0, KTI_IS_VOLTAGE_PROBE, &FrontEndState::VoltageProbe},
    {0, KTI_IS_SCHEMATIC, &FrontEndState::ProjectMode},
    {0, KTI_IS_FLOAT_DATA_CURSOR, &FrontEndState::FloatDataCursor},
};

// A null lp is allowed and drops the answer; otherwise it must point to a writable int.
void Answer(LPARAM lp, int value) {
    if (auto* out = reinterpret_cast<int*>(lp)) *out = value;
}

// Without a user file name the text goes to the circuit's own file. The backup is removed before
// that, because ConfirmClosing copies an existing backup over the circuit when edits are dropped.
void SaveUserFile() {
    if (S().ProjectMode) return;
    char name[600] = "";
    GetUserFileName(name);
    std::string path = name;
    if (path.empty()) {
        if (!S().BackupFileName.empty()) std::remove(S().BackupFileName.c_str());
        path = S().CircuitFileName;
    }
    WriteCircuitFile(path);
}

}  // namespace

// The cast is unchecked: report must really point to a GraphReport.
int ExtractResponseTraces(void* report, int axis, int index) {
    return BuildResponseTraces(static_cast<GraphReport*>(report), axis, index);
}

// The settings table is searched before the switch, so a code listed there never reaches a case
// below. JQFrameProc discards the returned value and passes on only the unknown code, so a sender
// going through the frame gets its answer through lp.
int ToolCommandHandler(HWND, WPARAM wp, LPARAM lp, bool* unknown) {
    const int code = LOWORD(wp);
    for (const Setting& s : kSettings) {
        if (code == s.set && s.set) {
            // Stored as given, not reduced to 0 or 1.
            S().*s.flag = int(lp);
            return 0;
        }
        if (code == s.query && s.query) {
            Answer(lp, S().*s.flag);
            return S().*s.flag;
        }
    }
    switch (code) {
    case KTI_STATUS_TEXT: StatusText(lp ? reinterpret_cast<const char*>(lp) : ""); return 0;
    case KTI_SET_EDITOR_FONT_SIZE: S().EditorSettings.font.lfHeight = LONG(lp); return 0;
    case KTI_GET_WORD_1145: return S().EchoedValue;
    // These codes do nothing but are listed so that they do not count as unknown.
    case KTI_SET_3D_CONTROLS:
    case KTI_IS_3D_CONTROLS:
    case KTI_PRINT_SAVE_FONTS:
    case KTI_MDI_MENU_ADJUST:
    case KTI_SET_AUDIT_FILE:
    case KTI_SET_NONLIN_OPTION_PARAS: return 0;
    case KTI_COPY_STATE:
        // The caller's block must hold at least KTI_STATE_BLOCK_SIZE bytes.
        if (lp) std::memset(reinterpret_cast<void*>(lp), 0, KTI_STATE_BLOCK_SIZE);  // the exchange block nothing writes
        return 0;
    case KTI_GET_FILE_MENU: {
        HMENU file = GetFileMenu();
        if (auto* out = reinterpret_cast<HMENU*>(lp)) *out = file;
        return 0;
    }
    case KTI_START_ANALYSIS: plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_ANALYSIS, kInternal); return 0;
    case KTI_OPEN_CIRCUIT: {
        CircuitOpenRequest r;
        r.kind = kOpenNamed;
        r.path = lp ? reinterpret_cast<const char*>(lp) : "";
        PostOpenRequest(r);
        return 0;
    }
    case KTI_EXTRACT_REPORT_DATA:
        // The high word of wp carries two bytes, each 0 to 255: a high word of 0x0302 gives axis 2
        // and index 3.
        return ExtractResponseTraces(reinterpret_cast<void*>(lp), int((wp >> 16) & 0xFF), int((wp >> 24) & 0xFF));
    case KTI_SET_FLOAT_DATA_CURSOR:
        // The command toggles the cursor, so it is sent only when the wanted value differs from
        // the current one.
        if (int(lp) != S().FloatDataCursor) plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_FLOAT_CURSOR, kInternal);
        S().FloatDataCursor = int(lp);
        return 0;
    // Answers 1 or 0 for whether the dialog exists, not its handle.
    case KTI_GET_ANALYSIS_DIALOG: Answer(lp, int(std::intptr_t(S().AnalysisDialog) != 0)); return 0;
    case KTI_GET_WORD_1209: Answer(lp, 0); return 0;
    case KTI_SET_GRAPHICS_DATA: plat::MessageBox(nullptr, "SETX Y Z DIV", "Not implemented yet", MB_OK); return 0;
    case KTI_START_ANA:
    case KTI_START_STAB_ANA:
        // Works as if OK were pressed in the open dialog; without one nothing starts.
        if (S().AnalysisDialog) plat::SendMessage(S().AnalysisDialog, WM_COMMAND, IDOK, 0);
        return 0;
    case KTI_CLOSE_ANALYSIS:
        if (lp == 1 && S().AnalysisDialog) plat::SendMessage(S().AnalysisDialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case KTI_SAVE_USER_FILE: SaveUserFile(); return 0;
    default: {
        char text[80];
        // Prints the whole of wp, not just the code: code 5 with a high word of 1 shows as 65541.
        std::snprintf(text, sizeof text, "Unknown Message :%d: in Tool Command Handler", int(wp));
        StatusText(text);
        // Only ever set here, so the caller must start it at false.
        if (unknown) *unknown = true;
        return KTI_TOOLS_UNKNOWN_CODE;
    }
    }
}

}  // namespace jq
