// The command procedure.
#include "plat/plat.h"
#include "cmdproc.h"

#include "analysis.h"
#include "cmdstate.h"
#include "editdlg.h"
#include "editor.h"
#include "runguard.h"
#include "graphwin.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "ktitools.h"
#include "plat/app.h"
#include "prefsdlg.h"
#include "printing.h"
#include "reportdlg.h"
#include "reportfile.h"
#include "reportwin.h"
#include "services.h"
#include "tablewin.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

// The kind of the active MDI child or of its parents; for the circuit's frame, of its view,
// which carries the circuit editor's kind.
int ActiveKind(HWND* active) {
    // When the main window is not an MDI frame, or no child is active, w stays null. The loop and
    // the fallback are then skipped, *active becomes null and the answer is 0.
    auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    HWND w = mdi ? mdi->MDIGetActiveHwnd() : nullptr;
    if (active) *active = w;
    // The kind is a window property whose value is the number itself. The walk starts at the
    // active child and goes up through its parents, and the first non-zero property wins.
    for (HWND p = w; p; p = GetParent(p))
        if (const int k = int(std::intptr_t(GetProp(p, "gwwmdichildtye")))) return k;
    // The circuit's frame carries no kind of its own when this line is reached, so the property is
    // read from the view inside it.
    if (w && w == S().FrameWindow && S().ViewWindow)
        return int(std::intptr_t(GetProp(S().ViewWindow, "gwwmdichildtye")));
    return 0;
}

// Any non-zero value becomes 0, so a flag that held something other than 1 still ends as a plain 0
// or 1.
void Toggle(int& flag) { flag = flag ? 0 : 1; }

// The table background from the colour dialog, as the screen can show it.
int TableBackgroundCommand() {
    // The kind is not needed here. ActiveKind is called for the window handle, which may come back
    // null.
    HWND active = nullptr;
    ActiveKind(&active);
    int cancelled = 0;
    // A cancelled dialog leaves before the setting or any window is touched.
    const COLORREF chosen = GetCommDlgColor(S().TableBackground, 0, &cancelled, S().FrameWindow);
    if (cancelled) return 1;
    // The colour is matched to what the active window's device can show. With no active window,
    // GetDC(nullptr) gives the screen's context, so the match still works. If there is no context
    // at all, the chosen colour is taken as it is.
    HDC dc = GetDC(active);
    S().TableBackground = dc ? GetNearestColor(dc, chosen) : chosen;
    if (dc) ReleaseDC(active, dc);
    plat::SendMessage(S().FrameWindow, WM_SYSCOLORCHANGE, 0, 0);
    // The new background is stored before this loop, which then brings the tables already open
    // into line with it.
    for (HWND frame : ReportWindows(kKindTable)) ApplyTableBackground(TableGridOf(frame));
    if (active) InvalidateRect(active, nullptr, TRUE);
    return 1;
}

// The font or the colours of the active window's kind: the graphs' dialogs for a graph, the
// editor's for the circuit, the table's font or background for a table.
int ActiveWindowStyle(bool font) {
    // Graph, editor and background choices go back through JQCommandProc as their own commands, so
    // each has one implementation whichever command started it. The table font is the exception:
    // it is chosen for the active table's grid alone, while ID_TABLE_DEFAULT_FONT sets the
    // default. With no active window, or one of another kind, nothing happens and the command
    // still counts as handled.
    HWND active = nullptr;
    switch (ActiveKind(&active)) {
    case kKindGraph: return JQCommandProc(S().FrameWindow, font ? ID_GRAPH_FONTS : ID_GRAPH_COLOURS, kInternal);
    case kKindEditor: return JQCommandProc(S().FrameWindow, font ? ID_EDITOR_FONT : ID_EDITOR_COLOURS, kInternal);
    case kKindTable:
        if (!font) return JQCommandProc(S().FrameWindow, ID_TABLE_BACKGROUND, kInternal);
        ChooseTableFont(TableGridOf(active), nullptr);
        return 1;
    default: return 1;
    }
}

// Flips accumulate mode and keeps four places in step: the setting, the command state table, the
// indicator and the INI file. Turning the mode off also refreshes the report windows; turning it
// on leaves them as they are.
int Accumulate() {
    if (S().AccumulateMode) {
        S().AccumulateMode = 0;
        RefreshReportWindows(0);
        SetCommandState(ID_ACCUMULATE, 0);
    } else {
        S().AccumulateMode = 1;
        SetCommandState(ID_ACCUMULATE, 1);
    }
    ShowAccumulateState(S().AccumulateMode);
    static_cast<void>(INIWriteAccumulateFlag(S().AccumulateMode));
    return 1;
}

int ModifyReports() {
    // An open report dialog is cancelled first, through its own Cancel handling, so that the
    // dialog opened below does not meet an earlier one.
    if (S().ReportDialog) plat::SendMessage(S().ReportDialog, WM_COMMAND, IDCANCEL, kInternal);
    // The wording depends on why the results are not current: a run that was stopped, or no run
    // since the last change.
    if (!ResultsAreCurrent()) {
        Box(S().StopRequested ? "Results cannot be modified because the previous analysis was aborted."
                              : "An analysis must be performed before results can be modified.",
            MB_ICONSTOP);
        return 1;
    }
    HWND active = nullptr;
    const int kind = ActiveKind(&active);
    GraphReport* r = nullptr;
    // The active window may lie inside a report's frame, so the parents are tried in turn until
    // one belongs to a report. r stays null if none does, and the advisory at the end is shown.
    for (HWND w = active; w && !r; w = GetParent(w)) r = ReportOfWindow(w);
    if (kind == kKindGraph && r) {
        // A marker mode that is on gets its own command sent to the graph's frame before the
        // dialog opens. markerMode is read again for the second test because the first message may
        // have changed it.
        if (r->markerMode == 1) plat::SendMessage(r->frame, WM_COMMAND, ID_DATA_MARKER, 0);
        if (r->markerMode == 2) plat::SendMessage(r->frame, WM_COMMAND, ID_MARK_ALL_TRACES, 0);
        OpenReportDialog(r);
        return 1;
    }
    if (kind == kKindTable && r) {
        OpenReportDialog(r);
        return 1;
    }
    AdvisoryBox("A report should be active for Modify Report capability.");
    return 1;
}

int ReportEditor(LPARAM lp) {
    // A caller that passes kInternal skips the question and goes straight to the dialog, whether
    // or not the results are current.
    if (!ResultsAreCurrent() && lp != kInternal) {
        const char* ask = S().StopRequested ? "Results cannot be displayed because the previous analysis was "
                                              "aborted.\nWould you like to perform a new analysis?"
                                            : "An analysis must be performed before the report editor can be "
                                              "launched.\nWould you like to perform an analysis?";
        if (Box(ask, MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
        // The message opens the analysis dialog and returns; RunAnalysisToItsEnd then waits for
        // the run, so the flags tested below describe that run.
        plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_ANALYSIS, kInternal);
        RunAnalysisToItsEnd();
        if (S().StopRequested) {
            // After a stopped run the command is posted to itself with lp 0. This call returns
            // first, and the next one, if the results are still not current, asks again with the
            // wording for an aborted analysis.
            PostMessage(S().FrameWindow, WM_COMMAND, ID_REPORT_EDITOR, 0);
            return 1;
        }
        // A failed run ends the command without opening the report dialog.
        if (S().RunFailed) return 1;
    }
    OpenReportDialog(nullptr);
    return 1;
}

// Three conditions are met in order before anything loads: the report file exists, the results are
// not outdated, and reloaded results are enough for the saved reports. The flag selected then
// picks between a dialog of reports and loading them all.
int DisplayReports(bool selected) {
    if (!FileExists(S().ReportFileName)) {
        WarningBox("Report file does not exist.");
        return 1;
    }
    if (S().ResultsOutdated &&
        Box("An analysis must be performed before results can be loaded.\nWould you like to perform an analysis?",
            MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Here the analysis dialog is just opened. The command ends without waiting, and the
        // reports are not loaded by this call.
        plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_ANALYSIS, 0);
        return 1;
    }
    // Reached with outdated results when the user declined the analysis: nothing is loaded.
    if (S().ResultsOutdated) return 1;
    // Declining this question is different from declining the one above: the code goes on and
    // loads the reports from the reloaded results.
    if (S().ResultsReloaded && SavedReportsNeedARun() &&
        Box("An analysis must be performed before results can be loaded.\nWould you like to perform an analysis?",
            MB_YESNO | MB_ICONQUESTION) == IDYES) {
        S().ReportsOffered = 1;  // the reports are loaded here, once the run has ended
        plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_ANALYSIS, kInternal);
        RunAnalysisToItsEnd();
        // ResultsReloaded still being set means that no run replaced the reloaded results, so
        // loading stops just as it does after a failure.
        if (S().RunFailed || S().ResultsReloaded) return 1;
    }
    if (selected) {
        ShowReportDisplayDialog();
        return 1;
    }
    LoadSavedReports();
    S().ReportsOffered = 1;
    return 1;
}

// Save Reports: the high word picks graphs, graphs and tables (also 0) or tables.
enum : unsigned { kSaveGraphs = 7030, kSaveGraphsAndTables = 7070 };
int SaveReports(unsigned high) {
    // These checks apply when no table is open. One graph that cannot be saved refuses the whole
    // command: with three graphs of which two are saveable, 2 < 3 gives the warning and nothing is
    // written.
    if (CountReportWindows(kKindTable) == 0) {
        if (CountReportWindows(kKindGraph) == 0) {
            WarningBox("There is no active graph or table to save.");
            return 1;
        }
        if (CountSaveableGraphs() < CountReportWindows(kKindGraph)) {
            WarningBox("Reports cannot be saved for either Statistical or Oscillator Design graphs.");
            return 1;
        }
    }
    // The report file's name is derived from the circuit's path, so an untitled circuit has to be
    // given a name first.
    if (S().CircuitFileName == kUntitled) {
        const LRESULT r = plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_FILE_SAVE_AS_CIRCUIT, kInternal);
        // The name is tested as well as the answer, because a save that did not cancel may still
        // have left the circuit untitled.
        if (r == kSaveAsCancelled || S().CircuitFileName == kUntitled) return 1;
    }
    // 0 and kSaveGraphsAndTables save both kinds, kSaveGraphs saves graphs, and any other high
    // word means tables.
    SaveReportWindows(high == 0 || high == kSaveGraphsAndTables ? kKindGraphsAndTables
                      : high == kSaveGraphs                     ? kKindGraph
                                                                : kKindTable);
    // Whether Display Reports is offered follows from the file on disk, not from the assumption
    // that the save worked.
    EnableDisplayReports(FileExists(S().ReportFileName));
    return 1;
}

// Batch analysis: every chosen circuit opened and analysed to its end before the next one.
int Batch() {
    // Opening the first circuit would replace the text in the editor, so unsaved changes are
    // settled before files are chosen.
    if (IsEditorModified() && !SaveBeforeContinue()) return 1;
    std::string filter = LoadResString(IDS_OPEN_FILTER);
    // The resource string separates its parts with bars, while the file dialog expects null
    // characters between them. std::string keeps these embedded nulls.
    for (char& c : filter)
        if (c == '|') c = '\0';
    FileDialog dlg(TRUE, nullptr, nullptr,
                   OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, nullptr,
                   S().FrameWindow);
    dlg.m_title = "Select Circuit Files For Batch Mode";
    dlg.m_filter = filter;
    char folder[300] = "";
    IniReadFileOpenPath(folder);
    // With the working directory setting on, no initial folder is given and the stored path is not
    // used.
    if (!S().UseWorkingDir) dlg.m_initialDir = folder;
    if (dlg.DoModal() != IDOK) return 1;
    const std::vector<std::string> paths = dlg.GetPathNames();
    if (paths.size() < 2) {
        AdvisoryBox("Please Select At Least Two Files For Batch Mode");
        return 1;
    }
    for (const std::string& path : paths) {
        CircuitOpenRequest r;
        r.kind = kOpenNamed;
        r.path = path;
        // The first circuit that does not open ends the batch. Those before it have already been
        // analysed, and those after it are not tried.
        if (PostOpenRequest(r) != kOpenDone) {
            ErrorBox(("File " + path + " Failed").c_str());
            return 1;
        }
        plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_ANALYSIS, kInternal);
        // The dialog starts its run from a posted command: the run ends before the next circuit.
        RunAnalysisToItsEnd();
        // The program may be asked to close while a run is going on, so no further circuit is
        // opened after that.
        if (S().QuitRequested) return 1;
    }
    return 1;
}

// Maps one command to its handler. lp is a pointer for ID_OPEN_REQUEST and otherwise mostly
// carries kInternal, the mark of a command sent by the program itself; high matters to Save
// Reports alone. A handler's answer is passed back unchanged, and 0 is kept for an unknown id.
int Dispatch(UINT id, LPARAM lp, unsigned high) {
    switch (id) {
    case ID_OPEN_REQUEST: return OpenRequestCommand(reinterpret_cast<const CircuitOpenRequest*>(lp));
    case ID_FILE_OPEN_CIRCUIT: return FileOpenCommand();
    case ID_FILE_SAVE_CIRCUIT: return SaveCommand(lp);
    case ID_FILE_SAVE_AS_CIRCUIT: return SaveAsCommand(lp);
    case ID_FILE_NEW_CIRCUIT: return NewCommand(lp);
    case ID_INCLUDE_CIRCUIT: return IncludeCommand();
    case ID_RELOAD_CIRCUIT: return ReloadCommand();
    case ID_COPY:
    case ID_CUT:
    case ID_PASTE:
    case ID_UNDO: return EditCommand(id);
    case ID_LOCK: return LockCommand(lp != kInternal);
    case IDC_AUTO_REPORT: Toggle(S().AutoReport); return 1;
    case IDC_AUTO_OUTPUT: Toggle(S().AutoOutput); return 1;
    case IDC_AUTO_MINIMIZE: Toggle(S().AutoMinimize); return 1;
    case IDC_AUTO_DATA_LOAD: Toggle(S().AutoDataLoad); return 1;
    case IDC_USE_WORKING_DIR: Toggle(S().UseWorkingDir); return 1;
    case IDC_SAVE_SCREEN: Toggle(S().SaveScreen); return 1;
    case ID_FLOAT_CURSOR: {
        Toggle(S().FloatDataCursor);
        SetCommandState(ID_FLOAT_CURSOR, S().FloatDataCursor);
        HWND active = nullptr;
        ActiveKind(&active);
        SetFloatCursor(active, S().FloatDataCursor);
        return 1;
    }
    case ID_GRID_LABELS:
        Toggle(S().GridLabels);
        // The check mark is the reverse of the setting: labels shown (1) give state 0, unchecked,
        // and labels hidden give state 1, checked.
        SetCommandState(ID_GRID_LABELS, S().GridLabels ? 0 : 1);
        SetGridLabelVisibility(S().GridLabels);
        return 1;
    case ID_CLIPBOARD_SETTINGS: GraphicsClipboardSettings(S().FrameWindow); return 1;
    case ID_TABLE_UNIT_FORMAT: return TableUnitFormatCommand();
    case ID_TABLE_DEFAULT_FONT: return ChooseDefaultTableFont(S().FrameWindow);
    case ID_EXIT:
        StatusText("Shutting Down Program");
        // The close is posted rather than sent, so this command returns before the frame starts to
        // go.
        PostMessage(S().FrameWindow, WM_CLOSE, 0, 0);
        return 1;
    case ID_MODIFY_REPORTS: return ModifyReports();
    case ID_REFRESH_GRAPHS: RefreshAllGraphs(); return 1;
    case ID_ACCUMULATE: return Accumulate();
    case ID_FIND:
    case ID_REPLACE: return SearchCommand(id);
    case ID_EDITOR_FONT: return EditorFontCommand();
    case ID_EDITOR_COLOURS: return EditorColoursCommand();
    case ID_SIMULATOR_PREFERENCES: return SimulatorPreferencesCommand();
    case ID_GRAPH_COLOURS: {
        int cancelled = 0;
        GetCommDlgColor(S().EditorSettings.colours[kColourBackground], 1, &cancelled, S().FrameWindow);
        return 1;
    }
    case ID_DATA_SYMBOLS: GraphicsDataSymbolDialog(S().FrameWindow); return 1;
    case ID_GRAPH_FONTS: GraphicsFontDialog(S().FrameWindow); return 1;
    case ID_LINE_STYLE: GraphicsLineStyleDialog(S().FrameWindow); return 1;
    case ID_TABLE_BACKGROUND: return TableBackgroundCommand();
    case ID_ACTIVE_WINDOW_FONT:
    case ID_ACTIVE_WINDOW_COLOURS: return ActiveWindowStyle(id == ID_ACTIVE_WINDOW_FONT);
    case ID_ANALYSIS:
        // The error log is emptied before the dialog opens, so what it holds afterwards belongs to
        // this analysis.
        ClearErrorLog();
        S().AnalysisDialog = OpenAnalysisDialog(S().Instance);
        return 1;
    case ID_REPORT_EDITOR: return ReportEditor(lp);
    case ID_DISPLAY_REPORTS: return DisplayReports(false);
    case ID_DISPLAY_SELECTED_REPORTS: return DisplayReports(true);
    case ID_SAVE_REPORTS: return SaveReports(high);
    case ID_CLOSE_REPORTS: CloseReportWindows(kKindGraphsAndTables); return 1;
    case ID_PRINT: PrintReports(S().FrameWindow, nullptr); return 1;
    case ID_PRINT_SETUP:
        StatusText("Setup Printer(s) ...");
        PrintSetupDialog(S().FrameWindow);
        StatusText("");
        return 1;
    case ID_PRINT_ACTIVE: PrintReports(S().FrameWindow, GetActiveReportWindow()); return 1;
    case ID_HELP_ON_HELP: ShowHelp(0); return 1;
    case ID_BATCH: return Batch();
    default: return 0;
    }
}

}  // namespace

// Either flag alone makes the results stale. The editor's font and colour commands put
// CircuitChanged back after restyling, so a change of looks does not cost the user the results.
bool ResultsAreCurrent() { return !S().CircuitChanged && !S().ResultsOutdated; }

int JQCommandProc(HWND, WPARAM wp, LPARAM lp) {
    if (!S().FrameWindow || !IsWindow(S().FrameWindow)) return 0;
    int result = 0;
    // result is used when no fault came back. After a fault it is ignored, the fault is reported
    // and the answer is 1, so the caller treats the command as handled.
    const unsigned fault = RunGuarded([&] { result = Dispatch(LOWORD(wp), lp, HIWORD(wp)); });
    if (!fault) return result;
    ReportFault(fault);
    return 1;
}

}  // namespace jq
