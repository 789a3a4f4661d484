// The defaults a new settings file starts with: its colour table and the switches sent to
// the front end and written back.
#include "tools_internal.h"

namespace kti {

const int kDefaultGraphicsColors[56] = {
    // general graph colours 1 to 23
    0xf0c8a4,
    0x000000,
    0x808080,
    0xc0c0c0,
    0x000000,
    0x000000,
    0x000000,
    0xffffff,
    0x000000,
    0x000000,
    0x000000,
    0x000000,
    0x000000,
    0x000000,
    0x000000,
    0x000000,
    0xb91900,
    0x000000,
    0xb91900,
    0x000000,
    0xb91900,
    0x000000,
    0xb91900,
    // trace pairs 0 to 7, then the same eight again
    0xff0000,
    0x208010,
    0x0000ff,
    0x800080,
    0x00ff00,
    0x808000,
    0x8000ff,
    0x00ff00,
    0x000000,
    0x0000ff,
    0x008000,
    0xff0000,
    0xffff00,
    0x800080,
    0xb91900,
    0xffff00,
    0xff0000,
    0x208010,
    0x0000ff,
    0x800080,
    0x00ff00,
    0x808000,
    0x8000ff,
    0x00ff00,
    0x000000,
    0x0000ff,
    0x008000,
    0xff0000,
    0xffff00,
    0x800080,
    0xb91900,
    0xffff00,
    // highlight colour with 16 trace colours
    0x00ffff,
};

const int kDefaultCustomColors[16] = {
    0x0000ff, 0x004080, 0x008080, 0x808000, 0x00ffff, 0xff8080, 0xff0000, 0xffffff,
    0x000080, 0x4080ff, 0x008000, 0x80ff80, 0xffff80, 0xf0c8a4, 0xff0080, 0x000000,
};

}  // namespace kti

BRV_C_API int WriteINISettings(void) {
    // Each switch as the front end has it now: the query's answer, 0 when nothing answers.
    struct {
        const char* key;
        unsigned code;
    } const rows[] = {
        {"AutoMinimize", KTI_IS_MINIMIZE_REPORTER}, {"AutoReport", KTI_IS_AUTO_REPORT},
        {"AutoDataLoad", KTI_IS_AUTO_DATA_LOAD},    {"EnableVNA", KTI_IS_VNA_ENABLED},
        {"ErrorBeep", KTI_IS_ERROR_BEEP},
    };
    for (const auto& r : rows) {
        int answer = 0;
        kti::SendToolsCommand(r.code, reinterpret_cast<plat::LPARAM>(&answer));
        kti::WriteSwitch("Settings", r.key, answer);
    }
    return 0;
}

BRV_C_API int WriteINIToggles(void) {
    int tool = 0;
    GETToolFlag(&tool);
    kti::PutInt("Window", "ToolType", tool);
    WriteINISettings();
    return 0;
}

BRV_C_API int CreateINIToggles(int full) {
    SETbAutoClose(1);
    SETbCircuitTile(1);
    SETAutoReportToggle(0);
    SETbMinimizeReporter(0);
    SETbAutoScale(1);
    SETbAutoUnits(1);
    SETbEnable3dControls(1);
    SETbClosePrompt(1);
    SETbAutoDataLoad(1);
    if (full) {
        SETbReadOnly(0);
        SETToolFlag(3);
        SETbSaveScreen(1);
        SETbUseWorkingDir(0);
        SETbFloatDataCursor(1);
        kti::WriteSwitch("GlobalSettings", "FloatDataCursor", 1);
        WriteINIToggles();
        kti::WriteSwitch("EditorFont", "SaveFont", 1);
    } else {
        WriteINISettings();
    }
    return 0;
}
