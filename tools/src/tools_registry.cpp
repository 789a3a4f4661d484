// The window registry, the command message to the window of slot 0, and the other window
// and process operations of the library.
#include <cstdio>
#include <cstring>
#include <string>

#include "plat/messages.h"
#include "plat/process.h"
#include "plat/window.h"
#include "tools_internal.h"

namespace {

// Keeps one window per slot and turns library calls into messages to the window in the frame slot.
// InitializeKTITools must fill that slot first; until then SendToolsCommand answers 0 without
// sending. Setters of option blocks copy the caller's data into static storage and then send a
// code, and the matching getters copy it back out. A few calls go to other slots, and the
// simulator process is started, remembered and ended here.
constexpr unsigned kCommandModeReady = 1232;
constexpr unsigned kExitApplication = 57665;
constexpr int kMaxPath = 260;
constexpr int kMaxCommandLine = 259;

struct Slot {
    plat::HWND window = nullptr;
    char className[260] = {};
};
Slot g_slots[KTI_SLOT_COUNT];

char g_simulatorName[82];
char g_status[257];
// Shared by the user file and audit file calls, so the name set last is what both getters return.
char g_userFileName[264];
int g_graphicsData[12];
unsigned char g_nonLin[KTI_NONLIN_BLOCK_SIZE];
unsigned char g_option[KTI_OPTION_BLOCK_SIZE];
unsigned char g_linOpt[KTI_LIN_OPT_BLOCK_SIZE];
unsigned char g_nonLinOpt[KTI_NONLIN_OPT_BLOCK_SIZE];
unsigned char g_yOpt[KTI_YOPT_BLOCK_SIZE];
plat::ProcessInfo g_simulator;

// Copies at most size - 1 characters and always ends the text, so size must be at least 1. Null
// gives an empty string. strnlen keeps a long source from being read past what fits.
void CopyText(char* dst, size_t size, const char* src) {
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

// N comes from the destination array, so the caller's block must hold at least that many bytes. A
// null block leaves the copy from the earlier call in place.
template <size_t N>
void Keep(unsigned char (&kept)[N], const void* block) {
    if (block) std::memcpy(kept, block, N);
}

template <size_t N>
int GiveBack(const unsigned char (&kept)[N], void* dest) {
    if (dest) std::memcpy(dest, kept, N);
    return 0;
}

// Keeps a user file name, then sends it: the name's length plus 1 when nothing is registered.
int KeepUserFileName(unsigned code, const char* name) {
    CopyText(g_userFileName, sizeof g_userFileName, name);
    if (!kti::FrameRegistered()) return int(std::strlen(g_userFileName)) + 1;
    return kti::SendToolsCommand(code, reinterpret_cast<plat::LPARAM>(g_userFileName));
}

}  // namespace

namespace kti {

bool FrameRegistered() { return g_slots[KTI_SLOT_FRAME].window != nullptr; }

int SendToolsCommand(unsigned code, plat::LPARAM lp, unsigned high) {
    // An empty slot is refused, as the platform refuses a send to no window.
    if (!FrameRegistered()) return 0;
    // The code fills the low 16 bits and high the upper 16: code 5 with high 2 gives 0x00020005.
    plat::WPARAM wp = plat::WPARAM(std::uint32_t((code & 0xFFFFu) | (high << 16)));
    return int(plat::SendMessage(g_slots[KTI_SLOT_FRAME].window, KTI_TOOLS_COMMAND_MESSAGE, wp, lp));
}

}  // namespace kti

BRV_C_API int InitializeKTITools(plat::HWND window, int processId) {
    if (processId < 0 || processId >= KTI_SLOT_COUNT) {
        ErrorBox("Unknown Process ID Code");
        return 0;
    }
    Slot& s = g_slots[processId];
    s.window = window;
    // The command window is told only if it registered before the frame; registering it afterwards
    // posts nothing. The message is posted, so this call does not wait for it to be handled.
    if (processId == KTI_SLOT_FRAME && g_slots[KTI_SLOT_COMMAND_MODE].window)
        plat::PostMessage(g_slots[KTI_SLOT_COMMAND_MODE].window, plat::WM_COMMAND, kCommandModeReady, 0);
    // Cleared first so that a failed class name lookup does not leave the former window's name
    // behind. An answer of 0 then refers to that lookup alone: the window is already registered.
    s.className[0] = 0;
    return plat::GetClassName(window, s.className, sizeof s.className) > 0 ? 1 : 0;
}

BRV_C_API plat::HWND GetHWNDFrame(void) { return g_slots[KTI_SLOT_FRAME].window; }
BRV_C_API plat::HWND GetHWNDBrevinor(void) { return g_slots[KTI_SLOT_MAIN].window; }
BRV_C_API plat::HWND GetHWNDKTITestShell(void) { return g_slots[KTI_SLOT_COMMAND_MODE].window; }

BRV_C_API const char* GetProgramLogo(void) { return KTI_PROGRAM_LOGO; }

BRV_C_API int SetSimulatorName(const char* name) {
    CopyText(g_simulatorName, sizeof g_simulatorName, name);
    return 0;
}

BRV_C_API const char* GetSimulatorName(void) { return g_simulatorName; }

BRV_C_API int ToolsSLprintf(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    // Texts longer than the buffer's 256 characters keep their first 255.
    CopyText(g_status, n > 256 ? 256 : sizeof g_status, text);
    return kti::SendToolsCommand(KTI_STATUS_TEXT, reinterpret_cast<plat::LPARAM>(g_status));
}

BRV_C_API int GetNonLinParas(void* dest) { return GiveBack(g_nonLin, dest); }
BRV_C_API int GetNonLinOptionParas(void* dest) { return GiveBack(g_option, dest); }
BRV_C_API int GetLinOptParas(void* dest) { return GiveBack(g_linOpt, dest); }
BRV_C_API int GetNonLinOptParas(void* dest) { return GiveBack(g_nonLinOpt, dest); }
BRV_C_API int GetYOptParas(void* dest) { return GiveBack(g_yOpt, dest); }

// The answer counts the terminating zero, so a call with null dest tells how much room is needed,
// at most 264 bytes.
BRV_C_API int GetUserFileName(char* dest) {
    size_t n = std::strlen(g_userFileName);
    if (dest) std::memcpy(dest, g_userFileName, n + 1);
    return int(n) + 1;
}

BRV_C_API int GetAuditFileName(char* dest) { return GetUserFileName(dest); }

// ---- Senders of the command message.
#define KTI_QUERY(name, code) \
    BRV_C_API int name(int* answer) { return kti::SendToolsCommand(code, reinterpret_cast<plat::LPARAM>(answer)); }
#define KTI_SETTER(name, code) \
    BRV_C_API int name(int value) { return kti::SendToolsCommand(code, plat::LPARAM(value)); }
#define KTI_COMMAND(name, code, lp) \
    BRV_C_API int name(void) { return kti::SendToolsCommand(code, lp); }

// The answer's address goes to the frame window. With none registered the call returns 0 and the
// int is left untouched, so set it beforehand.
KTI_QUERY(ISbAutoScale, KTI_IS_AUTO_SCALE)
KTI_QUERY(ISbAutoUnits, KTI_IS_AUTO_UNITS)
KTI_QUERY(ISbReadOnly, KTI_IS_READ_ONLY)
KTI_QUERY(ISbCircuitTile, KTI_IS_CIRCUIT_TILE)
KTI_QUERY(ISbAutoOutput, KTI_IS_AUTO_OUTPUT)
KTI_QUERY(ISbAutoDataLoad, KTI_IS_AUTO_DATA_LOAD)
KTI_QUERY(ISbAutoReportToggle, KTI_IS_AUTO_REPORT)
KTI_QUERY(ISbMinimizeReporter, KTI_IS_MINIMIZE_REPORTER)
KTI_QUERY(ISbSaveScreen, KTI_IS_SAVE_SCREEN)
KTI_QUERY(ISbUseWorkingDir, KTI_IS_USE_WORKING_DIR)
KTI_QUERY(ISbEnable3dControls, KTI_IS_3D_CONTROLS)
KTI_QUERY(ISbFFTPrompt, KTI_IS_FFT_PROMPT)
KTI_QUERY(ISbClosePrompt, KTI_IS_CLOSE_PROMPT)
KTI_QUERY(GETToolFlag, KTI_GET_TOOL_FLAG)
KTI_QUERY(ISLinearMode, KTI_IS_LINEAR_MODE)
KTI_QUERY(ISVoltageProbe, KTI_IS_VOLTAGE_PROBE)
KTI_QUERY(bISSchematic, KTI_IS_SCHEMATIC)
KTI_QUERY(ISbFloatDataCursor, KTI_IS_FLOAT_DATA_CURSOR)

BRV_C_API int bISAutoUnits(int* answer) { return ISbAutoUnits(answer); }

KTI_SETTER(SETEditorFontPointSize, KTI_SET_EDITOR_FONT_SIZE)
KTI_SETTER(SETGraphFontPointSize, KTI_SET_GRAPH_FONT_SIZE)
KTI_SETTER(SETbAutoOutput, KTI_SET_AUTO_OUTPUT)
KTI_SETTER(SETbSaveScreen, KTI_SET_SAVE_SCREEN)
KTI_SETTER(SETbUseWorkingDir, KTI_SET_USE_WORKING_DIR)
KTI_SETTER(SETbAutoDataLoad, KTI_SET_AUTO_DATA_LOAD)
KTI_SETTER(SETbAutoReportToggle, KTI_SET_AUTO_REPORT)
KTI_SETTER(SETbMinimizeReporter, KTI_SET_MINIMIZE_REPORTER)
KTI_SETTER(SETbEnable3dControls, KTI_SET_3D_CONTROLS)
KTI_SETTER(SETbAutoScale, KTI_SET_AUTO_SCALE)
KTI_SETTER(SETbAutoUnits, KTI_SET_AUTO_UNITS)
KTI_SETTER(SETbFFTPrompt, KTI_SET_FFT_PROMPT)
KTI_SETTER(SETbClosePrompt, KTI_SET_CLOSE_PROMPT)
KTI_SETTER(SETbReadOnly, KTI_SET_READ_ONLY)
KTI_SETTER(SETbAutoClose, KTI_SET_AUTO_CLOSE)
KTI_SETTER(SETbCircuitTile, KTI_SET_CIRCUIT_TILE)
KTI_SETTER(SETAutoReportToggle, KTI_SET_AUTO_REPORT_TOGGLE)
KTI_SETTER(SETToolFlag, KTI_SET_TOOL_FLAG)
KTI_SETTER(SETbFloatDataCursor, KTI_SET_FLOAT_DATA_CURSOR)

KTI_COMMAND(FRAMEPrintSaveFontsInfo, KTI_PRINT_SAVE_FONTS, 0)
KTI_COMMAND(FRAMEMDIMenuAdjust, KTI_FRAME_MENU_ADJUST, 0)
KTI_COMMAND(FrameMDIMenuAdjust, KTI_MDI_MENU_ADJUST, 0)

KTI_COMMAND(StartAnalysis, KTI_START_ANALYSIS, 0)
KTI_COMMAND(OpenAnalysisDialogBox, KTI_START_ANALYSIS, 0)
KTI_COMMAND(OpenStabilityAnalysisDialogBox, KTI_OPEN_STABILITY_ANALYSIS, 0)
KTI_COMMAND(OpenBrodOptDialogBox, KTI_OPEN_BROADBAND_OPT, 0)
KTI_COMMAND(OpenOscAnaDialogBox, KTI_OPEN_OSC_ANALYSIS, 0)
KTI_COMMAND(OpenOscDesignDialogBox, KTI_OPEN_OSC_DESIGN, 0)
KTI_COMMAND(OpenSPOptDialogBox, KTI_OPEN_SP_OPT, 0)
KTI_COMMAND(OpenLinOptDialogBox, KTI_OPEN_LIN_OPT, 0)
KTI_COMMAND(OpenYOptDialogBox, KTI_OPEN_Y_OPT, 0)
KTI_COMMAND(StartOpt, KTI_START_OPT, 0)
KTI_COMMAND(StartAna, KTI_START_ANA, 0)
KTI_COMMAND(StartStabAna, KTI_START_STAB_ANA, 0)
KTI_COMMAND(CloseAna, KTI_CLOSE_ANALYSIS, 1)
KTI_COMMAND(CloseOpt, KTI_CLOSE_ANALYSIS, 0)

BRV_C_API int SetGlobalPathName(const char* path) {
    return kti::SendToolsCommand(KTI_SET_GLOBAL_PATH, reinterpret_cast<plat::LPARAM>(path));
}

BRV_C_API int GetFrameFileMenuHandle(plat::HMENU* menu) {
    return kti::SendToolsCommand(KTI_GET_FILE_MENU, reinterpret_cast<plat::LPARAM>(menu));
}

// Each number is cut to 8 bits: a = 3 and b = 2 give a high word of 0x0203, and 256 would arrive
// as 0.
BRV_C_API int bTOOLSExtractReportData(void* report, int a, int b) {
    // High word: a in its low byte, the low byte of b in its high byte.
    unsigned high = ((unsigned(b) & 0xFFu) << 8) | (unsigned(a) & 0xFFu);
    return kti::SendToolsCommand(KTI_EXTRACT_REPORT_DATA, reinterpret_cast<plat::LPARAM>(report), high);
}

BRV_C_API int SetAuditFileName(const char* name) { return KeepUserFileName(KTI_SET_AUDIT_FILE, name); }
BRV_C_API int SaveUserFileName(const char* name) { return KeepUserFileName(KTI_SAVE_USER_FILE, name); }

BRV_C_API int SetVoltageProbe(int value) { return kti::SendToolsCommand(KTI_SET_VOLTAGE_PROBE, value); }

BRV_C_API int SetGraphicsData(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11,
                              int v12) {
    const int values[12] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12};
    std::memcpy(g_graphicsData, values, sizeof values);
    return kti::SendToolsCommand(KTI_SET_GRAPHICS_DATA, 0);
}

// The copy is made before the send because the message carries only a code; a window that calls
// GetLinOptParas while handling it gets the new block. SetNonLinOptParas sends the same code, so
// the message does not tell which of the two changed.
BRV_C_API int SetLinOptParas(const void* block) {
    Keep(g_linOpt, block);
    return kti::SendToolsCommand(KTI_SET_OPT_PARAS, 0);
}

BRV_C_API int SetNonLinOptParas(const void* block) {
    Keep(g_nonLinOpt, block);
    return kti::SendToolsCommand(KTI_SET_OPT_PARAS, 0);
}

BRV_C_API int SetYOptParas(const void* block) {
    Keep(g_yOpt, block);
    return kti::SendToolsCommand(KTI_SET_Y_OPT_PARAS, 0);
}

BRV_C_API int SetNonLinOptionParas(const void* block, int value) {
    Keep(g_option, block);
    return kti::SendToolsCommand(KTI_SET_NONLIN_OPTION_PARAS, value);
}

BRV_C_API int SetNonLinParas(const void* block, int value) {
    Keep(g_nonLin, block);
    return kti::SendToolsCommand(KTI_SET_NONLIN_PARAS, value);
}

BRV_C_API int SetSmiTypeToQY70(int type, int extra) {
    return kti::SendToolsCommand(KTI_SET_SMITH_TYPE, type, unsigned(extra) & 0xFFFFu);
}

// The frame window is told first, then the choice is stored in the settings file, even when no
// such window is registered. The answer is that of the file write; the send's result is dropped.
BRV_C_API int EnableVNA(int flag) {
    kti::SendToolsCommand(KTI_ENABLE_VNA, plat::LPARAM(flag));
    return kti::WriteSwitch("Settings", "EnableVNA", flag);
}

namespace {
int AskExactlyOne(unsigned code) {
    // Starting from 0 makes an unanswered question a no, and an answer other than 1, such as 2,
    // counts as no too.
    int answer = 0;
    kti::SendToolsCommand(code, reinterpret_cast<plat::LPARAM>(&answer));
    return answer == 1 ? 1 : 0;
}
}  // namespace

BRV_C_API int IsVNAEnabled(void) { return AskExactlyOne(KTI_IS_VNA_ENABLED); }
BRV_C_API int IsErrorBeep(void) { return AskExactlyOne(KTI_IS_ERROR_BEEP); }

// The word goes out holding value and may be overwritten through its address during the send. If
// nothing writes to it, as with no frame window, the caller gets value back.
BRV_C_API std::intptr_t GetVNAFunctionPointer(std::intptr_t value) {
    std::intptr_t word = value;
    kti::SendToolsCommand(KTI_GET_VNA_FUNCTION, reinterpret_cast<plat::LPARAM>(&word));
    return word;
}

// ---- Other window and process operations.
BRV_C_API int SendMsgToCmdApp(int commandId) {
    plat::HWND w = g_slots[KTI_SLOT_COMMAND_MODE].window;
    if (!w) return 0;
    // The id is cut to 16 bits because the upper word of a WM_COMMAND parameter carries a
    // notification code, which must stay 0 here.
    return int(plat::SendMessage(w, plat::WM_COMMAND, plat::WPARAM(unsigned(commandId) & 0xFFFFu), 0));
}

BRV_C_API int IsInCommandTestMode(void) {
    if (!g_slots[KTI_SLOT_COMMAND_MODE].window) return 0;
    return kti::ReadSwitch("GlobalSettings", "OutputFile", "FALSE", true) ? 1 : 0;
}

// The command goes to the main slot's window, not to the frame; with that slot empty nothing is
// sent and the answer is 0.
BRV_C_API int CleanUpQY70(void) {
    plat::HWND w = g_slots[KTI_SLOT_MAIN].window;
    if (!w) return 0;
    return int(plat::SendMessage(w, plat::WM_COMMAND, kExitApplication, 0));
}

BRV_C_API int LoadCircuitFile(plat::WPARAM wParam, const char* path) {
    if (!path) {
        ErrorBox("LoadCircuitFile called with NULL string parameter");
        return 0;
    }
    size_t n = std::strlen(path);
    if (n > size_t(kMaxPath)) {
        ErrorBox("LoadCircuitFile called with string parameter length > _MAX_PATH");
        return 0;
    }
    plat::COPYDATASTRUCT cds;
    cds.dwData = 1;
    // The terminating zero is counted so that it is handed over with the path: "a.ckt" is 6 bytes.
    cds.cbData = plat::DWORD(n + 1);
    cds.lpData = path;
    // SendMessage returns only after the message is handled, so the structure on the stack and the
    // caller's path outlive their use; posting would break this. Its result is dropped, so the 1
    // below means sent, not loaded.
    plat::SendMessage(g_slots[KTI_SLOT_FRAME].window, plat::WM_COPYDATA, wParam, reinterpret_cast<plat::LPARAM>(&cds));
    return 1;
}

// The program name takes 12 characters and the space one, which leaves 246 for the arguments.
// Longer ones fail with the same box as a process that did not start.
BRV_C_API int LaunchSimulator(const char* arguments) {
    const char* program = "brevinor.exe";
    std::string args = arguments ? arguments : "";
    // The command line "brevinor.exe <arguments>" is held to 259 characters.
    bool ok = std::strlen(program) + 1 + args.size() <= size_t(kMaxCommandLine);
    plat::ProcessInfo started;
    if (ok) {
        std::vector<std::string> argv = plat::SplitCommandLine(args);
        argv.insert(argv.begin(), program);
        ok = plat::StartProcess(argv, &started);
    }
    if (!ok) {
        ErrorBox("Create process of simulator failed");
        return 0;
    }
    // Only the last one is kept; an earlier one is released, not ended.
    plat::CloseProcess(&g_simulator);
    // Assigned only after the old record is released, since overwriting it first would lose the
    // hold on the earlier process.
    g_simulator = started;
    return 1;
}

// Needs both a window in the main slot and a simulator started by LaunchSimulator; otherwise it
// answers 0 and ends nothing.
BRV_C_API int CloseSimulator(void) {
    if (!g_slots[KTI_SLOT_MAIN].window || g_simulator.pid == 0) return 0;
    plat::TerminateProcess(g_simulator, 0);
    // A simulator that has not ended in time is let go: CloseProcess releases it either way.
    (void)plat::WaitForProcess(g_simulator, 5000, nullptr);
    plat::CloseProcess(&g_simulator);
    return 1;
}
