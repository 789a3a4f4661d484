#pragma once
// The front end's module-wide state: one circuit, one frame and its editor, the run, the report
// dialog and the settings copies the shared tools keep current. Texts that come from outside
// (paths, messages, titles) are strings, never fixed buffers.
#include <optional>
#include <string>

#include "plat/app.h"

namespace jq {

class CJQIMDITemplate;
class CJQIDoc;

// The circuit editor's colours and font, kept in the user settings.
struct EditorSettingsRecord {
    plat::COLORREF colours[8] = {};  // 5 variables, 6 background, 7 text; 0 to 4 kept only
    int syntaxColouring = 1;
    plat::LOGFONT font;
    int spare[4] = {};
    int variablesColourChanged = 0, backgroundChanged = 0, textColourChanged = 0;
};
enum : int { kColourVariables = 5, kColourBackground = 6, kColourText = 7 };

// How the circuit file ended its lines when it was read: it is written back the same way.
enum class LineEnds { LF, CRLF };

// What the closing dialog was answered before the close that acts on it.
struct ClosingChoice {
    bool saveReports = false, saveCircuit = false;
};

// The open request of command 1001.
struct CircuitOpenRequest {
    int pickList = 0;
    int reserved = 0;
    int clearing = 0;
    int kind = 0;  // kOpenNamed or kOpenClear
    std::string path;
};

struct FrontEndState {
    // Plug-in and windows.
    CJQIMDITemplate* CircuitTemplate = nullptr;
    CJQIDoc* CurrentCircuitDocument = nullptr;
    plat::HINSTANCE Instance = nullptr;
    plat::HWND FrameWindow = nullptr;
    plat::HWND MDIClientWindow = nullptr;
    plat::HWND ViewWindow = nullptr;
    plat::HWND EditorWindow = nullptr;
    plat::HWND ActiveModelessDialog = nullptr;
    plat::HWND AnalysisDialog = nullptr;
    plat::HWND ReportDialog = nullptr;
    // Accelerators: the normal table, the one of the busy state, the one in use.
    plat::HACCEL NormalAccelerators = nullptr;
    plat::HACCEL BlockedAccelerators = nullptr;
    plat::HACCEL CurrentAccelerators = nullptr;
    // The circuit.
    std::string CircuitFileName = "[Untitled]";
    std::string ShortCircuitName, BackupFileName, ReportFileName;
    int CircuitChanged = 1, ResultsOutdated = 1;
    int ResultsReloaded = 0;  // the results were read back from the store, not made by a run
    int EditorLocked = 0;
    int ProjectMode = 0;
    int CloseConfirmed = 0;
    EditorSettingsRecord EditorSettings;
    int EditorPointSize = 10;
    std::string StatusText, LastErrorText;
    // The run.
    int AnalysisRunning = 0, RunFailed = 0, ReportsOffered = 0;
    int StopRequested = 0, QuitRequested = 0;
    // Settings copies.
    int AutoOutput = 0, SaveScreen = 1, UseWorkingDir = 0, AutoDataLoad = 1, AutoReport = 0, AutoMinimize = 0;
    int AutoScale = 1, AutoUnits = 1, FFTParamPrompt = 0, ClosePrompt = 1, EnableVNA = 0, ErrorBeep = 1;
    int AccumulateMode = 0, FloatDataCursor = 0, GridLabels = 1;
    plat::COLORREF TableBackground = 0xFFFFFF;  // the cells of every table, for the session
    // Kept only to be answered back to the shared tools (toolcmd.cpp): the value code 1145 sets
    // is the handler's own result of 1149, the one 1151 sets is queried by 1150.
    int AutoClose = 0, ToolFlag = 0, EchoedValue = 0, KeptValue = 0;
    int LinearMode = 1, VoltageProbe = 0;
    float DefaultTermRe = 50, DefaultTermIm = 0;  // [GlobalSettings] ReDefaultTerm and ImDefaultTerm at start-up
};

FrontEndState& S();
// Back to the start values (tests, and a new link of the library), the modules' own state too.
void ResetFrontEndState();

// Registers a module's own state for ResetFrontEndState.
void AddStateReset(void (*reset)());

// The state one module keeps to itself (T declared in that module), reset with the rest.
template <class T>
T& OwnState() {
    static T state;
    static const bool registered = (AddStateReset([] { state = T{}; }), true);
    static_cast<void>(registered);
    return state;
}

constexpr const char* kUntitled = "[Untitled]";
constexpr const char* kCaption = "Brevinor";

}  // namespace jq
