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
char g_userFileName[264];
int g_graphicsData[12];
unsigned char g_nonLin[KTI_NONLIN_BLOCK_SIZE];
unsigned char g_option[KTI_OPTION_BLOCK_SIZE];
unsigned char g_linOpt[KTI_LIN_OPT_BLOCK_SIZE];
unsigned char g_nonLinOpt[KTI_NONLIN_OPT_BLOCK_SIZE];
unsigned char g_yOpt[KTI_YOPT_BLOCK_SIZE];
plat::ProcessInfo g_simulator;

void CopyText(char* dst, size_t size, const char* src) {
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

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
    if (processId == KTI_SLOT_FRAME && g_slots[KTI_SLOT_COMMAND_MODE].window)
        plat::PostMessage(g_slots[KTI_SLOT_COMMAND_MODE].window, plat::WM_COMMAND, kCommandModeReady, 0);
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
    return kti::SendToolsCommand(1127, reinterpret_cast<plat::LPARAM>(g_status));
}

BRV_C_API int GetNonLinParas(void* dest) { return GiveBack(g_nonLin, dest); }
BRV_C_API int GetNonLinOptionParas(void* dest) { return GiveBack(g_option, dest); }
BRV_C_API int GetLinOptParas(void* dest) { return GiveBack(g_linOpt, dest); }
BRV_C_API int GetNonLinOptParas(void* dest) { return GiveBack(g_nonLinOpt, dest); }
BRV_C_API int GetYOptParas(void* dest) { return GiveBack(g_yOpt, dest); }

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

KTI_QUERY(ISbAutoScale, 1128)
KTI_QUERY(ISbAutoUnits, 1130)
KTI_QUERY(ISbReadOnly, 1152)
KTI_QUERY(ISbCircuitTile, 1153)
KTI_QUERY(ISbAutoOutput, 1165)
KTI_QUERY(ISbAutoDataLoad, 1166)
KTI_QUERY(ISbAutoReportToggle, 1167)
KTI_QUERY(ISbMinimizeReporter, 1168)
KTI_QUERY(ISbSaveScreen, 1169)
KTI_QUERY(ISbUseWorkingDir, 1170)
KTI_QUERY(ISbEnable3dControls, 1171)
KTI_QUERY(ISbFFTPrompt, 1172)
KTI_QUERY(ISbClosePrompt, 1173)
KTI_QUERY(GETToolFlag, 1174)
KTI_QUERY(ISLinearMode, 1184)
KTI_QUERY(ISVoltageProbe, 1194)
KTI_QUERY(bISSchematic, 1201)
KTI_QUERY(ISbFloatDataCursor, 1203)

BRV_C_API int bISAutoUnits(int* answer) { return ISbAutoUnits(answer); }

KTI_SETTER(SETEditorFontPointSize, 1146)
KTI_SETTER(SETGraphFontPointSize, 1148)
KTI_SETTER(SETbAutoOutput, 1154)
KTI_SETTER(SETbSaveScreen, 1155)
KTI_SETTER(SETbUseWorkingDir, 1156)
KTI_SETTER(SETbAutoDataLoad, 1157)
KTI_SETTER(SETbAutoReportToggle, 1158)
KTI_SETTER(SETbMinimizeReporter, 1159)
KTI_SETTER(SETbEnable3dControls, 1160)
KTI_SETTER(SETbAutoScale, 1161)
KTI_SETTER(SETbAutoUnits, 1162)
KTI_SETTER(SETbFFTPrompt, 1163)
KTI_SETTER(SETbClosePrompt, 1164)
KTI_SETTER(SETbReadOnly, 1175)
KTI_SETTER(SETbAutoClose, 1176)
KTI_SETTER(SETbCircuitTile, 1177)
KTI_SETTER(SETAutoReportToggle, 1178)
KTI_SETTER(SETToolFlag, 1179)
KTI_SETTER(SETbFloatDataCursor, 1202)

KTI_COMMAND(FRAMEPrintSaveFontsInfo, 1180, 0)
KTI_COMMAND(FRAMEMDIMenuAdjust, 1181, 0)
KTI_COMMAND(FrameMDIMenuAdjust, 1185, 0)

KTI_COMMAND(StartAnalysis, 1196, 0)
KTI_COMMAND(OpenAnalysisDialogBox, 1196, 0)
KTI_COMMAND(OpenStabilityAnalysisDialogBox, 1197, 0)
KTI_COMMAND(OpenBrodOptDialogBox, 1208, 0)
KTI_COMMAND(OpenOscAnaDialogBox, 1210, 0)
KTI_COMMAND(OpenOscDesignDialogBox, 1211, 0)
KTI_COMMAND(OpenSPOptDialogBox, 1212, 0)
KTI_COMMAND(OpenLinOptDialogBox, 1213, 0)
KTI_COMMAND(OpenYOptDialogBox, 1214, 0)
KTI_COMMAND(StartOpt, 1221, 0)
KTI_COMMAND(StartAna, 1222, 0)
KTI_COMMAND(StartStabAna, 1223, 0)
KTI_COMMAND(CloseAna, 1236, 1)
KTI_COMMAND(CloseOpt, 1236, 0)

BRV_C_API int SetGlobalPathName(const char* path) {
    return kti::SendToolsCommand(1144, reinterpret_cast<plat::LPARAM>(path));
}

BRV_C_API int GetFrameFileMenuHandle(plat::HMENU* menu) {
    return kti::SendToolsCommand(1186, reinterpret_cast<plat::LPARAM>(menu));
}

BRV_C_API int bTOOLSExtractReportData(void* report, int a, int b) {
    // High word: a in its low byte, the low byte of b in its high byte.
    unsigned high = ((unsigned(b) & 0xFFu) << 8) | (unsigned(a) & 0xFFu);
    return kti::SendToolsCommand(1200, reinterpret_cast<plat::LPARAM>(report), high);
}

BRV_C_API int SetAuditFileName(const char* name) { return KeepUserFileName(1215, name); }
BRV_C_API int SaveUserFileName(const char* name) { return KeepUserFileName(1237, name); }

BRV_C_API int SetVoltageProbe(int value) { return kti::SendToolsCommand(1216, value); }

BRV_C_API int SetGraphicsData(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11,
                              int v12) {
    const int values[12] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12};
    std::memcpy(g_graphicsData, values, sizeof values);
    return kti::SendToolsCommand(1217, 0);
}

BRV_C_API int SetLinOptParas(const void* block) {
    Keep(g_linOpt, block);
    return kti::SendToolsCommand(1219, 0);
}

BRV_C_API int SetNonLinOptParas(const void* block) {
    Keep(g_nonLinOpt, block);
    return kti::SendToolsCommand(1219, 0);
}

BRV_C_API int SetYOptParas(const void* block) {
    Keep(g_yOpt, block);
    return kti::SendToolsCommand(1224, 0);
}

BRV_C_API int SetNonLinOptionParas(const void* block, int value) {
    Keep(g_option, block);
    return kti::SendToolsCommand(1225, value);
}

BRV_C_API int SetNonLinParas(const void* block, int value) {
    Keep(g_nonLin, block);
    return kti::SendToolsCommand(1227, value);
}

BRV_C_API int SetSmiTypeToQY70(int type, int extra) {
    return kti::SendToolsCommand(1226, type, unsigned(extra) & 0xFFFFu);
}

BRV_C_API int EnableVNA(int flag) {
    kti::SendToolsCommand(1229, plat::LPARAM(flag));
    return kti::WriteSwitch("Settings", "EnableVNA", flag);
}

namespace {
int AskExactlyOne(unsigned code) {
    int answer = 0;
    kti::SendToolsCommand(code, reinterpret_cast<plat::LPARAM>(&answer));
    return answer == 1 ? 1 : 0;
}
}  // namespace

BRV_C_API int IsVNAEnabled(void) { return AskExactlyOne(1231); }
BRV_C_API int IsErrorBeep(void) { return AskExactlyOne(1233); }

BRV_C_API std::intptr_t GetVNAFunctionPointer(std::intptr_t value) {
    std::intptr_t word = value;
    kti::SendToolsCommand(1235, reinterpret_cast<plat::LPARAM>(&word));
    return word;
}

// ---- Other window and process operations.
BRV_C_API int SendMsgToCmdApp(int commandId) {
    plat::HWND w = g_slots[KTI_SLOT_COMMAND_MODE].window;
    if (!w) return 0;
    return int(plat::SendMessage(w, plat::WM_COMMAND, plat::WPARAM(unsigned(commandId) & 0xFFFFu), 0));
}

BRV_C_API int IsInCommandTestMode(void) {
    if (!g_slots[KTI_SLOT_COMMAND_MODE].window) return 0;
    return kti::ReadSwitch("GlobalSettings", "OutputFile", "FALSE", true) ? 1 : 0;
}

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
    cds.cbData = plat::DWORD(n + 1);
    cds.lpData = path;
    plat::SendMessage(g_slots[KTI_SLOT_FRAME].window, plat::WM_COPYDATA, wParam, reinterpret_cast<plat::LPARAM>(&cds));
    return 1;
}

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
    g_simulator = started;
    return 1;
}

BRV_C_API int CloseSimulator(void) {
    if (!g_slots[KTI_SLOT_MAIN].window || g_simulator.pid == 0) return 0;
    plat::TerminateProcess(g_simulator, 0);
    // A simulator that has not ended in time is let go: CloseProcess releases it either way.
    (void)plat::WaitForProcess(g_simulator, 5000, nullptr);
    plat::CloseProcess(&g_simulator);
    return 1;
}
