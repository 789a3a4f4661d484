// Start-up, the frame procedure, the message pump, the closing dialogs and the shut-down.
#include "plat/app/gadgets.h"
#include "plat/plat.h"
#include "winmain.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "analysis.h"
#include "audit.h"
#include "busy.h"
#include "circuit.h"
#include "cmdproc.h"
#include "cmdstate.h"
#include "editor.h"
#include "runguard.h"
#include "graphglue.h"
#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "jqdoc.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "printing.h"
#include "ktitools.h"
#include "reportdlg.h"
#include "reportfile.h"
#include "reportwin.h"
#include "scanner.h"
#include "services.h"
#include "toolcmd.h"

using namespace plat;

namespace jq {

namespace {

enum : int {
    IDC_PRODUCT = 1099,
    IDC_CIRCUIT = 1096,
    IDC_SAVE_CIRCUIT = 1095,
    IDC_SAVE_REPORTS = 1098,
    IDC_ERROR_TEXT = 1691,
};

// What start-up keeps for the settings that follow it, and the closing dialog's answer taken
// ahead of the close that acts on it (while its document's save answer is IDYES).
struct StartAndClose {
    std::string CommandLine;
    int TileEditor = 0;
    std::optional<ClosingChoice> ClosingAnswer;
};
StartAndClose& Own() { return OwnState<StartAndClose>(); }

std::string ModuleFolder(HINSTANCE instance) {
    char path[4096] = "";
    if (!GetModuleFileName(instance, path, sizeof path)) return ProgramFolder();
    return PathDirectory(path);
}

// The system simulator's user models: the installation's bin/MarrowelUDM folder beside the
// folder the application profile names "~p3", where the schematic editor and the project look
// for their symbols too, so that a model dropped into its MATLAB folder is found by all of them.
// Without that setting, beside the library.
std::string UserModelFolder(const std::string& libraryFolder) {
    WinApp* app = GetApp();
    std::string p3 = app ? app->GetProfileString("Brevinor", "~p3", "") : std::string();
    while (!p3.empty() && (p3.back() == '/' || p3.back() == '\\')) p3.pop_back();
    const size_t sep = p3.find_last_of("/\\");
    if (sep == std::string::npos) return PathJoin(libraryFolder, "MarrowelUDM");
    return PathJoin(PathJoin(p3.substr(0, sep), "bin"), "MarrowelUDM");
}

// A toggle's state brought to its stored setting through its command.
void ApplyToggle(UINT id, int state, int setting) {
    if ((state != 0) != (setting != 0)) plat::SendMessage(S().FrameWindow, WM_COMMAND, id, kInternal);
}

// The closing dialogs: what they show, and what OK does.
void FillClosingDialog(HWND dlg, bool moveFocus) {
    SetDlgItemText(dlg, IDC_CIRCUIT, ClosingCircuitLabel(S().CircuitFileName).c_str());
    const bool changed = IsEditorModified() != 0;
    if (changed && !ReadINIOutputFileFlag()) CheckDlgButton(dlg, IDC_SAVE_CIRCUIT, BST_CHECKED);
    if (!changed || S().ProjectMode) {
        EnableWindow(GetDlgItem(dlg, IDC_SAVE_CIRCUIT), FALSE);
        if (moveFocus) SetFocus(GetDlgItem(dlg, IDC_SAVE_REPORTS));
    }
    // Saving reports is offered when some report can be saved.
    if (CountReportWindows(kKindTable) > 0 || CountSaveableGraphs() > 0) {
        CheckDlgButton(dlg, IDC_SAVE_REPORTS, BST_CHECKED);
    } else {
        CheckDlgButton(dlg, IDC_SAVE_REPORTS, BST_UNCHECKED);
        EnableWindow(GetDlgItem(dlg, IDC_SAVE_REPORTS), FALSE);
    }
    if (moveFocus && IsWindowEnabled(GetDlgItem(dlg, IDC_SAVE_CIRCUIT))) SetFocus(GetDlgItem(dlg, IDC_SAVE_CIRCUIT));
    SetDlgItemText(dlg, IDC_PRODUCT, kCaption);
    cwCenter(dlg, 0);
}

ClosingChoice ChoiceOf(HWND dlg) {
    return {IsDlgButtonChecked(dlg, IDC_SAVE_REPORTS) == BST_CHECKED,
            IsDlgButtonChecked(dlg, IDC_SAVE_CIRCUIT) == BST_CHECKED};
}

// OK: the reports saved when asked; the circuit saved, or its edits dropped.
int ConfirmClosing(const ClosingChoice& choice) {
    if (choice.saveReports) ecw_savereports(kKindGraphsAndTables, 0);
    if (!choice.saveCircuit) {
        if (IsEditorModified() && FileExists(S().BackupFileName))
            static_cast<void>(SaveFileCopy(S().BackupFileName, S().CircuitFileName));
        return 1;
    }
    const LRESULT r = plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_FILE_SAVE_CIRCUIT, kInternalSaveNoBackup);
    return r == kSaveFailed ? 0 : 1;
}

// A closing dialog asked ahead of its close keeps what OK chose here and does nothing yet.
bool g_answerOnly = false;

// OK of a closing dialog: done now, or kept for the close when asked ahead.
int TakeClosing(HWND dlg) {
    if (!g_answerOnly) return ConfirmClosing(ChoiceOf(dlg));
    Own().ClosingAnswer = ChoiceOf(dlg);
    return 1;
}

// The answer given ahead for the close under way, taken once; null when none was.
std::optional<ClosingChoice> TakeClosingAnswer() {
    std::optional<ClosingChoice> answer;
    answer.swap(Own().ClosingAnswer);
    const CJQIDoc* doc = S().CurrentCircuitDocument;
    if (!doc || doc->m_saveAnswer != IDYES) answer.reset();
    return answer;
}

std::intptr_t ShutdownDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{dlg, msg, wp, lp, 0, {}};
    if (GraphDialogHelpFilter(&m, plat::ID_HELP, kHelpFileDialog)) return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        if (IsInCommandTestMode()) {
            PostMessage(dlg, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        if (S().AnalysisRunning) {
            WarningBox("Cannot close circuit when engine is running.");
            PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        FillClosingDialog(dlg, true);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            if (TakeClosing(dlg)) EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

std::intptr_t FatalDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{dlg, msg, wp, lp, 0, {}};
    if (GraphDialogHelpFilter(&m, plat::ID_HELP, kHelpFileDialog)) return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        CloseModelessDialogs();
        SetDlgItemText(dlg, IDC_ERROR_TEXT,
                       S().LastErrorText.empty() ? "An Error Has Occurred." : S().LastErrorText.c_str());
        FillClosingDialog(dlg, false);
        if (IsInCommandTestMode()) PostMessage(dlg, WM_COMMAND, IDOK, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            TakeClosing(dlg);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

int InitSystemSimulator(HINSTANCE instance, const char* commandLine) {
    S().Instance = instance;
    SetSimulatorName("Marrowel 8.5");
    InitCommonControls();
    const std::string folder = ModuleFolder(instance);
    Own().CommandLine = commandLine ? commandLine : "";
    S().NormalAccelerators = LoadAccelerators(instance, "Accelerators");
    S().BlockedAccelerators = LoadAccelerators(instance, "BLOCKEDACCELS");
    S().CurrentAccelerators = S().NormalAccelerators;
    if (S().CircuitTemplate) S().CircuitTemplate->LoadAccelerators("Accelerators");
    S().CircuitFileName = kUntitled;
    if (!SysInitializeEngine(UserModelFolder(folder).c_str(), EngineMessageCallback))
        ErrorBox(LoadResString(IDS_ENGINE_START).c_str());
    INIReadDefaultTerms(&S().DefaultTermRe, &S().DefaultTermIm);
    FreeElementMap();
    S().AccumulateMode = 0;
    Own().TileEditor = 0;
    S().EditorLocked = 0;
    S().FloatDataCursor = 0;
    S().GridLabels = 1;
    InitCommandStates(S().AccumulateMode, S().EditorLocked);
    if (HWND main = GetMainHwnd()) InitializeKTITools(main, KTI_SLOT_MAIN);
    IniReadEditorColors(S().EditorSettings.colours);
    WindowPositionIni(S().FrameWindow, 0);
    return 0;
}

int SetupJQSettings() {
    InitializeKTITools(S().FrameWindow, KTI_SLOT_FRAME);
    InitializeWinGraphics();
    SetEditorModified(0);
    SetINICktFileName(Own().CommandLine.c_str());
    if (!SetupINIFile()) ErrorBox("error setting up initialization file");
    ReadINISettings();
    ReadINIStates();
    COLORREF highlight = 0;
    if (IniReadHighlightColor(&highlight)) SetHighlightColor(highlight);
    S().LinearMode = 1;
    ApplyToggle(ID_ACCUMULATE, S().AccumulateMode, INIReadAccumulateFlag());
    ApplyToggle(ID_TILE, Own().TileEditor, INIReadCircuitTileFlag());
    ApplyToggle(ID_FLOAT_CURSOR, S().FloatDataCursor, ReadIniFloatDataCursorFlag());
    ApplyToggle(ID_GRID_LABELS, S().GridLabels, ReadIniGridLabelFlag());
    // The lock is sent once whatever its state, so that the new editor is read-only exactly when
    // the circuit is locked, and once more when it still differs from the setting.
    plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_LOCK, kInternal);
    ApplyToggle(ID_LOCK, S().EditorLocked, S().ProjectMode ? 1 : INIReadEditorLockFlag());
    SetCommandState(ID_LOCK, 3);
    S().CircuitChanged = S().ResultsOutdated = 1;
    RegisterGadgetControls();
    if (!Own().CommandLine.empty()) {
        S().CircuitFileName = Own().CommandLine;
        CircuitOpenRequest r;
        r.kind = 0;
        r.path = S().CircuitFileName;
        PostOpenRequest(r);
    }
    ResetBusyState();
    RegisterStandardBusyCommands();
    DragAcceptFiles(S().FrameWindow, TRUE);
    ReadINIFont("EditorFont", &S().EditorSettings.font, &S().EditorPointSize);
    return 1;
}

int CloseSystemSimulator() {
    CloseResultsStoreAsSet();
    MatLab_D_DLL();
    SavePrinterSettings();
    SysCloseEngine();
    FreeElementMap();
    return 18;
}

void WindowPositionIni(HWND window, int mode) {
    if (!window) return;
    if (mode == 0) {
        if (!IniIsSectionExist("Window")) return;
        char text[80] = "";
        IniReadString("Window", "WindowMax", "TRUE", text, sizeof text);
        if (strcasecmp(text, "TRUE") == 0) {
            plat::SendMessage(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            return;
        }
        IniReadString("Window", "WindowPosition", "", text, sizeof text);
        RECT r{};
        if (!*text || std::sscanf(text, "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) != 4) return;
        r = PlacementOnScreen(r, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        ShowWindow(window, SW_RESTORE);
    } else if (mode == 1) {
        if (IsIconic(window)) return;
        const bool max = IsZoomed(window) != 0;
        static_cast<void>(IniWriteString("Window", "WindowMax", max ? "TRUE" : "FALSE"));
        if (max) return;
        RECT r{};
        GetWindowRect(window, &r);
        char text[80];
        std::snprintf(text, sizeof text, "%d,%d,%u,%u", r.left, r.top, unsigned(r.right), unsigned(r.bottom));
        static_cast<void>(IniWriteString("Window", "WindowPosition", text));
    }
}

RECT PlacementOnScreen(RECT r, int width, int height) {
    if (r.left >= width) {
        r.right -= r.left;
        r.left = 0;
    }
    if (r.top >= height) {
        r.bottom -= r.top;
        r.top = 0;
    }
    return r;
}

LRESULT JQFrameProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_DESTROY:
        ResetBusyState();
        SaveINIFile();
        WriteINIToggles();
        WindowPositionIni(window, 1);
        S().CircuitFileName = kUntitled;
        S().MDIClientWindow = nullptr;
        return 0;
    case WM_CLOSE:
        if (lp == 0) {
            S().CloseConfirmed = MayCloseCircuit(window);
            return 0;
        }
        if (const std::optional<ClosingChoice> answer = TakeClosingAnswer()) {
            static_cast<void>(ConfirmClosing(*answer));
        } else if (lp == ID_SHELL_QUIT) {
            CloseModelessDialogs();
            // After a fault the fatal dialog offers the saves; on an ordinary exit the usual question.
            if (!S().LastErrorText.empty())
                FatalShutdownDialog(window);
            else if (IsEditorModified() && !S().ProjectMode)
                CloseCircuitDialog(window);
        }
        ShowWindow(window, SW_HIDE);
        CloseReportWindows(kKindGraphsAndTables);
        if (S().CircuitFileName != kUntitled) WriteAuditHeader("", false);
        RemoveAllWindowProperties(window);
        CloseModelessDialogs();
        if (!S().BackupFileName.empty()) std::remove(S().BackupFileName.c_str());
        return 0;
    case WM_QUERYENDSESSION: return plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_EXIT, kInternal);
    case WM_COPYDATA: {
        const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // A path from another process: taken only as long as its record says, and ended there.
        if (cd && cd->dwData == 1 && cd->lpData && cd->cbData > 0) {
            const auto* p = static_cast<const char*>(cd->lpData);
            const std::string path(p, strnlen(p, cd->cbData));
            if (!path.empty()) OpenThroughApplication(path);
        }
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == ID_HELP_SEARCH || LOWORD(wp) == ID_HELP_INDEX || LOWORD(wp) == ID_HELP_ON_HELP) {
            SetWindowLongPtr(window, kHelpContextWord, LOWORD(wp));
            PostMessage(window, WM_JQ_HELP_REQUEST, 0, 0);
            return 0;
        }
        return JQCommandProc(window, wp, lp);
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_CLOSE) {
            plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_EXIT, kInternal);
            return 0;
        }
        return 0;
    case KTI_TOOLS_COMMAND_MESSAGE: {
        // Only "unknown code" reaches the sender: command mode ends its wait on it.
        bool unknown = false;
        ToolCommandHandler(window, wp, lp, &unknown);
        return unknown ? KTI_TOOLS_UNKNOWN_CODE : 0;
    }
    case WM_JQ_HELP_REQUEST: ShowHelp(unsigned(GetWindowLongPtr(window, kHelpContextWord))); return 0;
    default: return 0;
    }
}

int PumpMessages() {
    if (S().QuitRequested) {
        S().StopRequested = 1;
        return WM_QUIT;
    }
    UINT last = 0;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            S().QuitRequested = 1;
            S().StopRequested = 1;
            // The loop that called us ends the program when it sees the request again.
            PostQuitMessage(int(m.wParam));
            return WM_QUIT;
        }
        last = m.message;
        HWND d = S().ActiveModelessDialog;
        if (d && IsWindow(d) && IsDialogMessage(d, &m)) continue;
        if (S().FrameWindow && S().CurrentAccelerators &&
            TranslateAccelerator(S().FrameWindow, S().CurrentAccelerators, &m))
            continue;
        TranslateMessage(m);
        DispatchMessage(m);
    }
    return S().QuitRequested ? int(WM_QUIT) : int(last & 0xFFFF);
}

int MayCloseCircuit(HWND window) {
    // Asked before the close began: its answer is acted on, and nothing asked again.
    if (const std::optional<ClosingChoice> answer = TakeClosingAnswer()) return ConfirmClosing(*answer);
    if (S().AnalysisRunning) {
        // The run is inside this frame's commands: it cannot go from under them.
        WarningBox("Cannot close circuit when engine is running.");
        return 0;
    }
    if ((IsEditorModified() && !S().ProjectMode) || CountReportWindows(kKindGraphsAndTables) > 0)
        return CloseCircuitDialog(window) == IDOK ? 1 : 0;
    return 1;
}

int CloseCircuitDialog(HWND owner) { return int(DialogBoxParam(S().Instance, "SHUTDOWN", owner, ShutdownDlgProc, 0)); }

int FatalShutdownDialog(HWND owner) {
    return int(DialogBoxParam(S().Instance, "FATALSHUTDOWN", owner, FatalDlgProc, 0));
}

int AskClosing(bool exiting) {
    Own().ClosingAnswer.reset();
    if (!S().FrameWindow) return 0;
    int answer = 0;
    g_answerOnly = true;
    if (exiting) {
        // As the shell's close-simulators command asks.
        if (!S().LastErrorText.empty())
            answer = FatalShutdownDialog(S().FrameWindow);
        else if (IsEditorModified() && !S().ProjectMode)
            answer = CloseCircuitDialog(S().FrameWindow);
    } else if (S().AnalysisRunning) {
        WarningBox("Cannot close circuit when engine is running.");
        answer = IDCANCEL;
    } else if ((IsEditorModified() && !S().ProjectMode) || CountReportWindows(kKindGraphsAndTables) > 0) {
        answer = CloseCircuitDialog(S().FrameWindow);
    }
    g_answerOnly = false;
    if (answer == IDOK) return IDYES;
    return answer == IDCANCEL ? int(IDCANCEL) : 0;
}

void ExceptionHandlerMessage(unsigned code) {
    S().LastErrorText = ExceptionText(code);
    StatusText(S().LastErrorText);
    Box(S().LastErrorText, MB_ICONSTOP);
}

void ReportFault(unsigned code) {
    ExceptionHandlerMessage(code);
    PostMessage(S().FrameWindow, WM_JQ_FATAL, 0, 0);
}

std::intptr_t GuardedDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, int helpContext, DialogHandler handle,
                                void (*cleanup)(HWND)) {
    MSG m{dlg, msg, wp, lp, 0, {}};
    if (GraphDialogHelpFilter(&m, plat::ID_HELP, helpContext)) return TRUE;
    std::intptr_t r = FALSE;
    const unsigned fault = RunGuarded([&] { r = handle(dlg, msg, wp, lp); });
    if (!fault) return r;
    if (cleanup) cleanup(dlg);
    ReportFault(fault);
    return TRUE;
}

void CloseModelessWindow(HWND window) {
    if (!window || !IsWindow(window)) return;
    if (GetDlgItem(window, IDCANCEL))
        plat::SendMessage(window, WM_COMMAND, IDCANCEL, 0);
    else
        DestroyWindow(window);
}

void CloseModelessDialogs() {
    CloseModelessWindow(S().ActiveModelessDialog);
    CloseModelessWindow(S().ReportDialog);
    CloseModelessWindow(S().AnalysisDialog);
    ClosePropertyDlg();
}

HMENU GetFileMenu() {
    // The File pop-up of the shared menu is the shell's: it starts with the shell's New.
    HMENU shared = GetSharedMenu();
    for (int i = 0; shared && i < 2; ++i)
        if (HMENU p = GetSubMenu(shared, i);
            p && (GetMenuItemID(p, 0) == ID_FILE_OPEN_CIRCUIT || GetMenuItemID(p, 0) == ID_SHELL_NEW))
            return p;
    ErrorBox("Cannot Get Frame FILE Menu Handle");
    return nullptr;
}

int SaveCircuitOrRefresh() {
    // The run needs the file to hold the text it analyses, not a new copy of the same bytes.
    if (!S().ProjectMode) return WriteCircuitFile(S().CircuitFileName, true);
    return S().CircuitTemplate ? S().CircuitTemplate->RefreshNetlist() : 1;
}

std::string OutputFileName(const std::string& circuit) {
    const CircuitNames n = NamesOf(circuit);
    const size_t at = n.backup.rfind(".bak");
    return n.backup.substr(0, at) + ".OUT";
}

std::string ClosingCircuitLabel(const std::string& circuit) {
    const std::string name = PathFileName(circuit);
    const size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (base.size() > 30) base = base.substr(0, 30) + "...";
    return "Circuit: " + base + ext;
}

}  // namespace jq
