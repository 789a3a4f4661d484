// The System Analysis dialog and the run.
#include "plat/plat.h"
#include "analysis.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "audit.h"
#include "busy.h"
#include "editor.h"
#include "runguard.h"
#include "graphglue.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "notify.h"
#include "plat/app.h"
#include "reportdlg.h"
#include "reportfile.h"
#include "reportwin.h"
#include "scanner.h"
#include "services.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

enum : int {
    IDC_ANALYZE = 1,
    IDC_CLOSE = 2,
    IDC_ABORT = 1575,
    IDC_STAGE = 1760,
    IDC_VALUE1 = 1761,
    IDC_VALUE2 = 1762,
    IDC_BAR_PLACE = 1763,
    IDC_LABEL1 = 1765,
    IDC_PERCENT = 1766,
    IDC_LABEL2 = 1767,
    IDC_EXTRA = 1768,
};

// ms between the pumps of the stop poll: about a frame of a 60 Hz display, so that no pump
// paints what the screen never shows.
constexpr DWORD kPumpInterval = 16;
constexpr const char* kFpWarning =
    "Warning: A floating-point error has occurred, your analysis results may be corrupted.";

HWND g_dialog = nullptr;  // the dialog the progress is shown in
DWORD g_lastPump = 0;

// The run's progress bar, and whether Abort was clicked during the run.
struct RunState {
    HWND AnalysisProgressBar = nullptr;
    int AbortRequested = 0;
};
RunState& Run() { return OwnState<RunState>(); }

// A control's text is written only when it changes: the engine reports often.
void Show(int id, const char* text) {
    HWND c = g_dialog ? GetDlgItem(g_dialog, id) : nullptr;
    if (!c) return;
    const char* t = text ? text : "";
    if (GetWindowTextString(c) != t) SetWindowText(c, t);
}

void Buttons(HWND dlg, bool running) {
    EnableWindow(GetDlgItem(dlg, IDC_ANALYZE), running ? FALSE : TRUE);
    EnableWindow(GetDlgItem(dlg, IDC_CLOSE), running ? FALSE : TRUE);
    EnableWindow(GetDlgItem(dlg, IDC_ABORT), running ? TRUE : FALSE);
    SetFocus(GetDlgItem(dlg, running ? IDC_ABORT : IDC_ANALYZE));
}

void Failed() {
    S().StopRequested = 0;
    S().RunFailed = 1;
}

void WarnFloatingPoint() {
    AppendAuditMessage(kFpWarning);
    if (S().ProjectMode)
        FormatEngineMessage(kFpWarning);
    else
        AppendErrorLog(kFpWarning);
}

void AfterRun(HWND dlg, int result) {
    if (result != 1 && result != 2) {
        StatusText("Warning: The analysis did not complete.");
        SetDlgItemText(dlg, IDC_STAGE, "The Analysis did not Complete.");
        SetDlgItemText(dlg, IDC_VALUE1, "");
        SetDlgItemText(dlg, IDC_VALUE2, "");
    } else {
        S().CircuitChanged = S().ResultsOutdated = 0;
        S().ResultsReloaded = 0;
        StatusText("Ready To Display Reports");
        SetStatusPane(0, S().StatusText);
        SetDlgItemText(dlg, IDC_STAGE, result == 1 ? "The Analysis is Complete." : "The Analysis has been aborted.");
        SetDlgItemText(dlg, IDC_VALUE1, result == 1 ? "" : "Interim results are available through report editor.");
        SetDlgItemText(dlg, IDC_VALUE2, "");
        RefreshReportWindows(S().AccumulateMode);
        // The reports saved with the circuit come back after its first complete run. Asking is
        // kept to a complete run: an aborted one would load nothing on Yes.
        if (!S().ReportsOffered && result == 1 && plat::FileExists(S().ReportFileName)) {
            if (S().AutoDataLoad ||
                (S().ClosePrompt && Box("Would you like to load reports?", MB_YESNO | MB_ICONQUESTION) == IDYES))
                LoadSavedReports();
        }
        if (ReadINIOutputFileFlag()) {
            LoadAuditReports();
            AppendTableWindowsToAudit();
        }
        S().ReportsOffered = 1;
        if (S().AutoReport) plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_REPORT_EDITOR, kInternal);
    }
    if (IsInCommandTestMode())
        SendMsgToCmdApp(KTI_COMMAND_DONE);
    else if (result == 1 && IsWindow(dlg))
        PostMessage(dlg, WM_COMMAND, IDC_CLOSE, 0);
}

void Start(HWND dlg) {
    CloseReportDialog();
    if (strcasecmp(S().CircuitFileName.c_str(), kUntitled) == 0) {
        if (plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_FILE_SAVE_AS_CIRCUIT, kInternal) == kSaveAsCancelled)
            return Failed();
    }
    if (!SaveCircuitOrRefresh()) {
        plat::SendMessage(dlg, WM_COMMAND, IDC_CLOSE, 0);
        return Failed();
    }
    CloseResultsStore(true);
    OpenResultsStore(S().CircuitFileName);
    S().AnalysisRunning = 1;
    SetBusyState(kBusyAnalysis, 1);
    PumpMessages();
    if (!IsWindow(dlg)) return;
    Buttons(dlg, true);
    SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
    Run().AbortRequested = 0;
    MaskAnalysisFpExceptions();
    const int result = RunSystemAnalysis();
    if (FpErrorOccurred()) WarnFloatingPoint();
    RestoreFpExceptions();
    if (IsWindow(dlg)) Buttons(dlg, false);
    SetBusyState(kBusyAnalysis, 0);
    S().AnalysisRunning = 0;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    PumpMessages();
    S().StopRequested = 0;
    S().RunFailed = result == 1 || result == 2 ? 0 : 1;
    if (IsWindow(dlg)) AfterRun(dlg, result);
}

std::intptr_t Handle(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        g_dialog = dlg;
        if (S().ProjectMode) NotifyProject(PN_ANALYZING, 1, nullptr);
        IniDialogPos(dlg, kDialogKeyAnalysis, 1);
        if (HMENU sys = GetSystemMenu(dlg, FALSE)) {
            EnableMenuItem(sys, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(sys, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
        }
        EnableWindow(GetDlgItem(dlg, IDC_ANALYZE), TRUE);
        EnableWindow(GetDlgItem(dlg, IDC_CLOSE), TRUE);
        EnableWindow(GetDlgItem(dlg, IDC_ABORT), FALSE);
        PostMessage(dlg, WM_COMMAND, IDC_ANALYZE, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_ANALYZE:
            if (!S().AnalysisRunning) Start(dlg);
            return TRUE;
        case IDC_CLOSE:
            if (!S().AnalysisRunning) DestroyWindow(dlg);
            return TRUE;
        case IDC_ABORT: Run().AbortRequested = 1; return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        if (!S().AnalysisRunning) DestroyWindow(dlg);
        return TRUE;
    case WM_DESTROY:
        if (S().ProjectMode) NotifyProject(PN_ANALYZING, 0, nullptr);
        IniDialogPos(dlg, kDialogKeyAnalysis, 0);
        if (S().AnalysisDialog == dlg) S().AnalysisDialog = nullptr;
        if (g_dialog == dlg) g_dialog = nullptr;
        if (S().ActiveModelessDialog == dlg) S().ActiveModelessDialog = nullptr;
        return TRUE;
    case WM_ACTIVATE: S().ActiveModelessDialog = LOWORD(wp) ? dlg : nullptr; return FALSE;
    case WM_SETCURSOR:
        if (!S().AnalysisRunning) return FALSE;
        SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
        return TRUE;
    case WM_ENTERIDLE:
        if (S().AnalysisRunning && S().ProjectMode) EnableWindow(GetDlgItem(dlg, IDC_ANALYZE), FALSE);
        return FALSE;
    case WM_SHOWWINDOW:
        if (lp == 3 && IsIconic(dlg)) ShowWindow(dlg, SW_SHOWMINNOACTIVE);
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

HWND OpenAnalysisDialog(HINSTANCE instance) {
    CloseModelessWindow(S().AnalysisDialog);
    return CreateDialogParam(instance, "SYSANA", GetMainHwnd(), AnalysisDlgProc, 0);
}

std::intptr_t AnalysisDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // After a fault the run is abandoned where it stopped: the user is told and can save and close.
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpAnalysisDialog, Handle, [](HWND d) {
        if (IsWindow(d)) DestroyWindow(d);
        S().AnalysisRunning = 0;
    });
}

int RunSystemAnalysis() {
    std::string text = GetEditorText();
    if (SysParsing(text.c_str(), S().CircuitFileName.c_str(), EngineMessageCallback) != 0) return 0;
    text.clear();
    text.shrink_to_fit();
    SysAnalysisCallbacks callbacks{AnalysisProgressCallback, AnalysisAbortCallback, EngineMessageCallback};
    HWND dlg = g_dialog;
    if (dlg) {
        RECT r{};
        GetWindowRect(GetDlgItem(dlg, IDC_BAR_PLACE), &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(dlg, &tl);
        ScreenToClient(dlg, &br);
        Run().AnalysisProgressBar = CreateWindowEx(0, kProgressClass, "", WS_CHILD | WS_VISIBLE, tl.x, tl.y,
                                                   br.x - tl.x, br.y - tl.y, dlg, nullptr, S().Instance, nullptr);
        plat::SendMessage(Run().AnalysisProgressBar, PBM_SETPOS, 0, 0);
        Show(IDC_STAGE, "Analyzing ....");
    }
    g_lastPump = 0;
    // Threads for the batched stretches of a time-domain run: the profile's [Settings]
    // AnalysisThreads, one unless the user asks for more (the results are the same).
    WinApp* app = GetApp();
    SysSetWorkerThreads(app ? int(app->GetProfileInt("Settings", "AnalysisThreads", 1)) : 1);
    const int result = SysAnalysis(&callbacks);
    if (Run().AnalysisProgressBar && IsWindow(Run().AnalysisProgressBar)) DestroyWindow(Run().AnalysisProgressBar);
    Run().AnalysisProgressBar = nullptr;
    return result;
}

void RunAnalysisToItsEnd() {
    // The dialog starts its run from a posted command; the run returns when it has ended.
    PumpMessages();
}

int PercentDone(double fraction) { return int(fraction * 100); }

int AnalysisProgressCallback(const char* stage, const char* label1, const char* value1, const char* label2,
                             const char* value2, double fraction, const char* extra) {
    if (stage) Show(IDC_STAGE, stage);  // a run without a stage of its own keeps "Analyzing ...."
    const bool one = label1 && *label1, two = label2 && *label2;
    Show(IDC_LABEL1, one ? label1 : "");
    Show(IDC_VALUE1, one ? value1 : "");
    Show(IDC_LABEL2, two ? label2 : "");
    Show(IDC_VALUE2, two ? value2 : "");
    Show(IDC_EXTRA, extra);
    const int percent = PercentDone(fraction);
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", percent);
    Show(IDC_PERCENT, text);
    if (Run().AnalysisProgressBar) plat::SendMessage(Run().AnalysisProgressBar, PBM_SETPOS, WPARAM(percent), 0);
    // Shown at the next pump of the stop poll, which comes within a few milliseconds.
    AnalysisAbortCallback();
    return 0;
}

int AnalysisAbortCallback() {
    // The engine asks after every point; the pump runs every few milliseconds, so that the
    // desktop stays alive and Abort is seen at once without costing the run its speed.
    const DWORD now = GetTickCount();
    if (g_lastPump == 0 || now - g_lastPump >= kPumpInterval) {
        g_lastPump = now == 0 ? 1 : now;
        PumpMessages();
    }
    return Run().AbortRequested == 1 ? 1 : 0;
}

int EngineMessageCallback(SysMessageList* messages) {
    if (!IsInCommandTestMode()) ShowEngineMessages(messages);
    return 0;
}

}  // namespace jq
