// Report files: saving the report windows, and reading, evaluating and showing saved reports.
#include "plat/plat.h"
#include "plat/casename.h"
#include "reportfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphglue.h"
#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "plat/casename.h"
#include "plat/savefile.h"
#include "report.h"
#include "reportwin.h"
#include "services.h"
#include "tableload.h"
#include "winmain.h"
#include "tracevector.h"
#include "xrdio.h"

using namespace plat;

namespace jq {

namespace {

// The special report's refusal: histograms and oscillator-design graphs are not saved.
void RefuseSpecial(const GraphReport* r) {
    // Only a rectangular plot whose first trace carries limit lines counts as a histogram; every
    // other special report gets the second message. The tests run left to right, so a report
    // without traces is never dereferenced.
    const bool histogram =
        r->plotKind == kPlotRect && r->traceCount > 0 && r->traces[0] && r->traces[0]->limitLines != nullptr;
    MessageBox(
        S().FrameWindow,
        histogram ? "Statistical Analysis histograms cannot be saved." : "Osciallator Design graphs cannot be saved.",
        "Graph cannot be saved", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// A file that cannot be opened gives an empty string, which ecw_savereports then replaces with the
// header.
std::string ReadAll(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The data marker and the tags of a report brought back stay where the traces evaluated again
// still have their points; the others go.
void KeepMarksOnTheirPoints(GraphReport* r) {
    // Both indexes must lie in range: a trace of 201 points accepts points 0 to 200. A selected
    // trace of -1 fails here too.
    const auto onPoint = [r](int trace, int point) {
        return trace >= 0 && trace < r->traceCount && r->traces[trace] && point >= 0 &&
               point < r->traces[trace]->pointCount;
    };
    if (r->markerMode == 1 && !onPoint(r->selectedTrace, r->selectedPoint)) r->markerMode = 0;
    for (TagNode* n = r->tagHead; n;) {
        // Read before the node may be freed below.
        TagNode* next = n->next;
        const TagRecord* t = n->tag;
        // A tag of kind 1 joins two points and needs both; other kinds need just the first.
        // Unlinking mends both directions, and where a neighbour is null the list's head or tail
        // takes its place, so removing the sole node leaves both null.
        if (!t || !onPoint(t->trace1, t->point1) || (t->kind == 1 && !onPoint(t->trace2, t->point2))) {
            (n->previous ? n->previous->next : r->tagHead) = next;
            (next ? next->previous : r->tagTail) = n->previous;
            // The texts belong to the tag record, so they go before it; a node without a record
            // has only itself to free.
            if (n->tag)
                for (char* text : {n->tag->text1, n->tag->text2, n->tag->text3}) FreeMem(text);
            FreeMem(n->tag);
            FreeMem(n);
        }
        n = next;
    }
}

}  // namespace

RECT ReportPlacement(HWND frame) {
    RECT p{};
    if (IsZoomed(frame)) {
        p.left = p.right = -1;
    } else if (IsIconic(frame)) {
        p.top = p.bottom = -1;
    } else {
        GetWindowRect(frame, &p);
        // A RECT is handled as two points, moving it from screen to the parent's client
        // coordinates: left 300, top 200 in a client area starting at 100, 150 becomes 200, 50.
        MapWindowPoints(nullptr, GetParent(frame), reinterpret_cast<POINT*>(&p), 2);
    }
    return p;
}

int WriteReportFile(const std::string& file, GraphReport* report, const RECT& placement, int command) {
    StatusText("Writing Report File");
    BeginBusyCursor();
    // Any command other than kAppendReport makes this a plain write, and the writer's result goes
    // back to the caller unchanged.
    const int written = XRDIOWrite(file.c_str(), report, &placement, command == kAppendReport ? 1 : 0);
    EndBusyCursor();
    StatusText("");
    return written;
}

int ecw_savereports(int kind, int append) {
    if (kind != kKindGraph && kind != kKindTable && kind != kKindGraphsAndTables) return 0;
    // The reports file the circuit names, replacing one whose name differs only in case when
    // the user agrees.
    if (!plat::CaseTarget(S().ReportFileName).Claim(S().FrameWindow, kCaption)) return 0;
    const std::vector<HWND> list = ReportWindows(kind);
    // Every report goes into one text, and the file is replaced once at the end: a failure half
    // way keeps the reports saved before.
    std::string text = append ? ReadAll(S().ReportFileName) : std::string();
    // Text that does not begin with the header, an empty one included, is replaced by the bare
    // header, so appending to an absent file starts a new one.
    if (text.compare(0, XRDIOHeader().size(), XRDIOHeader()) != 0) text = XRDIOHeader();
    // The length before any report is added; the same length after the loop means that nothing was
    // encoded.
    const size_t empty = text.size();
    StatusText("Writing Report File");
    BeginBusyCursor();
    // The windows are listed from the top of the stacking order down, so going backwards puts the
    // topmost report last in the file.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        GraphReport* r = ReportOfWindow(*it);
        if (!r) {
            ErrorBox("Unable to get pgraphdata in ecw_savereports");
            continue;
        }
        if (r->specialFlag) {
            RefuseSpecial(r);
            continue;
        }
        const RECT p = ReportPlacement(*it);
        XRDIOEncode(r, &p, &text);
    }
    std::string error;
    // A save anew that encoded no report counts as done without touching the file; an append
    // writes its text in either case.
    const bool saved = text.size() == empty && !append ? true : SaveFileContents(S().ReportFileName, text, &error);
    EndBusyCursor();
    StatusText("");
    if (!saved) WarningBox(("Error During Report Writing\n" + error).c_str());
    return 1;
}

int SaveTableReport(GraphReport* report) {
    // A table's report window is its grid, below its view and its frame.
    if (!ValidPointer(report) || report->plotKind != kPlotTable || !report->frame || !IsWindow(report->frame)) return 0;
    HWND frame = GetParent(GetParent(report->frame));
    if (!frame || !IsWindow(frame)) return 0;
    if (!plat::CaseTarget(S().ReportFileName).Claim(S().FrameWindow, kCaption)) return 0;
    const int written = WriteReportFile(S().ReportFileName, report, ReportPlacement(frame), kAppendReport);
    if (!written) WarningBox("Error During Report Writing");
    return written;
}

// Builds the traces again from the stored responses, then lays the saved styles, axis titles,
// selection and marks over them. On failure the report is only partly built but still belongs to
// the caller, who must release it with FreeSavedReport.
int RestoreReport(GraphReport* r) {
    if (!ValidPointer(r)) return 0;
    const int labels = r->labelCount;
    const int n = r->responseCount;
    // The labels are out of the count while the traces are built; each later way out puts the
    // number back.
    r->labelCount = 0;
    if (r->reportKind == 0) r->reportKind = 20;
    // These two values come from the current defaults and replace whatever was read with the
    // report.
    r->refTermRe = S().DefaultTermRe;
    r->refTermIm = S().DefaultTermIm;
    const bool table = r->plotKind == kPlotTable;
    if (table && !ParkTraceMap(r, n)) {
        r->labelCount = labels;
        return 0;
    }
    // The table's frame field holds the parked map here, not a window. It must not be used as a
    // window handle until the table window has been opened.
    auto* map = table ? reinterpret_cast<TraceMapEntry*>(r->frame) : nullptr;
    // Copied before the build, which works on the same axes. Entries 1 to 4 match the axis numbers
    // and 0 stays unused; at most 23 characters are taken, so a title without a terminator is not
    // overrun.
    std::string titles[5];
    if (r->plotKind == kPlotRect)
        for (int a = 1; a <= 4; ++a)
            if (r->axes[a] && r->axes[a]->axisNumber != GRAPH_UNUSED_AXIS && r->axes[a]->title[0])
                titles[a].assign(r->axes[a]->title, strnlen(r->axes[a]->title, 23));
    const int savedCount = r->traceCount;
    // The saved traces move aside because their styles are needed after the build. The slots and
    // both counts are then cleared, so that the new traces fill the report from index 0.
    std::vector<TraceVector*> saved(r->traces, r->traces + savedCount);
    for (int i = 0; i < savedCount; ++i) r->traces[i] = nullptr;
    r->traceCount = 0;
    r->responseCount = 0;
    auto freeSaved = [&saved] {
        for (TraceVector*& t : saved) FreeMem(t), t = nullptr;
    };
    for (int i = 0; i < n; ++i) {
        const int t0 = r->traceCount;
        // The response count passed is the index of the response being built, and it grows only
        // after success. A failure therefore leaves it at the number of responses built so far.
        const int built = BuildResponseTraces(r, r->responses[i].words[1], r->responseCount);
        r->responses[i].words[0] = built;
        if (!built) {
            freeSaved();
            FreeMem(TakeParkedTraceMap(r));
            r->labelCount = labels;
            return 0;
        }
        ++r->responseCount;
        // Records how many traces this response gave. If 3 traces stood before response 1 and 5
        // after it, map[1] holds 2 and 1.
        if (map) map[i] = TraceMapEntry{std::uint16_t(r->traceCount - t0), i};
    }
    // Old and new traces are paired by position: with 2 saved and 4 built, traces 0 and 1 take the
    // saved styles and the others keep their own. A saved draw kind of 999 leaves the new trace's
    // kind in place.
    for (int k = 0; k < savedCount; ++k) {
        if (k < r->traceCount && r->traces[k] && saved[k]) {
            if (saved[k]->drawKind != 999) r->traces[k]->drawKind = saved[k]->drawKind;
            r->traces[k]->style = saved[k]->style;
        }
    }
    freeSaved();
    for (int a = 1; a <= 4; ++a)
        if (!titles[a].empty() && r->axes[a])
            std::snprintf(r->axes[a]->title, sizeof r->axes[a]->title, "%s", titles[a].c_str());
    r->labelCount = labels;
    // Done before the marks are checked: a selection reset to -1 is on no point, so
    // KeepMarksOnTheirPoints also switches off marker mode 1.
    if (r->selectedTrace >= r->traceCount) {
        r->selectedTrace = -1;
        r->selectedPoint = 0;
    }
    KeepMarksOnTheirPoints(r);
    r->creationTraceCount = r->traceCount;
    return 1;
}

void FreeSavedReport(GraphReport* report, RECT* placement) {
    // The parked map is taken out of the report first, while the report still exists to give it
    // up.
    FreeMem(TakeParkedTraceMap(report));
    FreeReport(report);
    FreeMem(placement);
}

// Both arrays need room for kReportFileSlots entries. The reports kept are packed at the front,
// each with its placement at the same index.
int ReadReportFile(const std::string& file, GraphReport** reports, RECT** placements) {
    BeginBusyCursor();
    StatusText("Reading Report File");
    int n = XRDIORead(file.c_str(), kReportFileSlots, reports, placements);
    if (n < 0) n = 0;
    int failed = 0;
    for (int i = 0; i < n;) {
        if (RestoreReport(reports[i])) {
            ++i;
            continue;
        }
        FreeSavedReport(reports[i], placements[i]);
        // The later entries close the gap and i stays where it is, so the moved report is tried
        // next. With 3 reports and a failure at 1, report 2 moves to slot 1 and n becomes 2.
        for (int j = i; j + 1 < n; ++j) reports[j] = reports[j + 1], placements[j] = placements[j + 1];
        // The last slot still repeats the pointer that was moved down; clearing it leaves each
        // report one owner.
        reports[n - 1] = nullptr;
        placements[n - 1] = nullptr;
        --n;
        ++failed;
    }
    EndBusyCursor();
    if (!failed)
        StatusText("");
    else
        StatusText(n ? "Some reports could not be loaded due to simulator mismatch\n and/or data extraction failure."
                     : "Reports could not be loaded due to simulator mismatch\n and/or data extraction failure.");
    return n;
}

namespace {

constexpr int kSegmentColour = 0;  // the graph library's attribute code of a segment's colour

// The selected trace of a graph brought back shows in the highlight colour, as it was picked.
void HighlightSelection(GraphReport* r) {
    if (r->selectedTrace < 0 || r->selectedTrace >= r->traceCount || !r->traces[r->selectedTrace]) return;
    // The drawing hangs on the graph's child window, so this works only once that window has been
    // created.
    auto* d = reinterpret_cast<GraphDrawing*>(GetWindowLongPtr(r->graphicChild, GRAPH_LONG_14));
    if (!d) return;
    const TraceVector* t = r->traces[r->selectedTrace];
    const COLORREF colour = GetHighlightColor();
    auto light = [&](int segment) {
        // A trace need not have every kind of segment.
        if (segment == GRAPH_NO_SEGMENT) return;
        SetSegmentAttribute(d, segment, kSegmentColour, std::intptr_t(colour));
        DrawRealtimeSegment(d, segment, 0, 1);
    };
    if (r->plotKind == kPlotPolar) {
        light(t->segments[kSegPolarA]);
        light(t->segments[kSegPolarB]);
    } else {
        // The picked segment of a selection is its trace's curve; the saved one named a segment of
        // the old drawing.
        light(t->segments[kSegRect]);
    }
    if (r->symbols == 1) light(t->segments[kSegSymbol]);
}

}  // namespace

// On failure the report stays with the caller, who frees it; on success it belongs to its window.
// The placement is only read and remains the caller's in both cases.
int ShowSavedReport(GraphReport* r, const RECT* placement) {
    if (!ValidPointer(r)) return 0;
    BeginBusyCursor();
    // Kept across the creation of the window and put back before the frame is shown.
    const int linear = r->linearFlag;
    if (r->plotKind == kPlotTable) {
        if (!OpenTableWindow(r)) {
            EndBusyCursor();
            return 0;
        }
    } else {
        // Without a first trace, or with colour 0 in it, there is no saved style to keep, and the
        // window is created with the defaults flag set.
        const bool defaults = r->traceCount == 0 || !r->traces[0] || r->traces[0]->style.colour == 0;
        if (!CreateGraphWindowHidden(r, defaults ? 1 : 0)) {
            EndBusyCursor();
            return 0;
        }
    }
    r->linearFlag = linear;
    if (r->frame && IsWindow(r->frame)) ShowMDIChild(r->frame, placement);
    // After the showing, which sets every segment's own attributes again.
    if (r->plotKind != kPlotTable) HighlightSelection(r);
    EndBusyCursor();
    return 1;
}

void LoadSavedReports() {
    GraphReport* reports[kReportFileSlots] = {};
    RECT* placements[kReportFileSlots] = {};
    const int n = ReadReportFile(S().ReportFileName, reports, placements);
    HWND maximised = nullptr;
    for (int i = 0; i < n; ++i) {
        // Left and right both -1 is the mark ReportPlacement gives a maximised frame.
        const bool zoomed = placements[i] && placements[i]->left == -1 && placements[i]->right == -1;
        if (ShowSavedReport(reports[i], placements[i])) {
            if (zoomed) maximised = reports[i]->frame;
        } else {
            // The placement is left out here because the line after the branch frees it for shown
            // and failed reports alike.
            FreeSavedReport(reports[i], nullptr);
        }
        FreeMem(placements[i]);
    }
    // Maximising waits until all reports are shown; of several maximised ones the last in the file
    // gets it.
    if (maximised && IsWindow(maximised)) ShowMDIChild(maximised, nullptr), ShowWindow(maximised, SW_MAXIMIZE);
}

bool SavedReportsNeedARun() {
    GraphReport* reports[kReportFileSlots] = {};
    RECT* placements[kReportFileSlots] = {};
    // As stored: evaluating them is what a reloaded budget cannot do.
    const int n = XRDIORead(S().ReportFileName.c_str(), kReportFileSlots, reports, placements);
    bool budget = false;
    for (int i = 0; i < n; ++i) {
        // Once a budget is found the comparison is skipped, but the loop runs on because every
        // report read must still be freed.
        budget = budget || (reports[i] && reports[i]->reportKind == ReportKindOfDomain("Budget"));
        FreeSavedReport(reports[i], placements[i]);
    }
    return budget;
}

namespace {

enum : int { IDC_SAVED_LIST = 100, IDC_LOAD_ALL = 1344 };
constexpr int kHelpReportDisplay = 10020;
constexpr unsigned kDialogKeyReportDisplay = 10020;

// The reports of the file while the dialog shows them; a report handed to a window leaves it.
struct SavedReports {
    GraphReport* reports[kReportFileSlots] = {};
    RECT* placements[kReportFileSlots] = {};
    int count = 0;
    int failures = 0;
};
// Points at the local of ShowReportDisplayDialog while the dialog runs, and is null otherwise.
SavedReports* g_saved = nullptr;

const char* PlotTypeTag(int type) {
    switch (type) {
    case kPlotRect: return " [Rect] ";
    case kPlotPolar: return " [Polar] ";
    case kPlotTable: return " [Table] ";
    default: return "";
    }
}

// The reports of the dialog restored and shown, those of the list's selection or all; the frame of
// the last maximised one, or null.
HWND LoadFromDialog(HWND dlg, bool all) {
    HWND maximised = nullptr;
    for (int i = 0; i < g_saved->count; ++i) {
        // The list index serves as the slot number, so the list box must keep the order in which
        // the lines were added. LB_GETSEL gives a negative value on error, which counts as not
        // selected.
        if (!all && SendDlgItemMessage(dlg, IDC_SAVED_LIST, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
        // A reference to the slot, so that setting it to null below takes the report out of the
        // dialog's ownership.
        GraphReport*& r = g_saved->reports[i];
        if (!r) continue;
        const RECT* p = g_saved->placements[i];
        if (RestoreReport(r) && ShowSavedReport(r, p)) {
            if (p && p->left == -1 && p->right == -1) maximised = r->frame;
            r = nullptr;
        } else {
            // The failed report stays in its slot and is freed after the dialog closes.
            ++g_saved->failures;
        }
    }
    return maximised;
}

void TellFailures(int failures) {
    if (failures == 1)
        ErrorBox("Failed to load report due to simulator mismatch\n and/or data extraction failure.");
    else if (failures > 1)
        ErrorBox("Some reports could not be loaded due to simulator mismatch\n and/or data extraction failure.");
}

std::intptr_t HandleReportDisplay(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_saved->count =
            std::max(0, XRDIORead(S().ReportFileName.c_str(), kReportFileSlots, g_saved->reports, g_saved->placements));
        // With nothing to offer the dialog ends at once, with the same result as Cancel.
        if (g_saved->count == 0) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        HWND list = GetDlgItem(dlg, IDC_SAVED_LIST);
        HDC dc = GetDC(list);
        int widest = 0;
        for (int i = 0; i < g_saved->count; ++i) {
            GraphReport* r = g_saved->reports[i];
            char title[160] = "";
            if (r->title[0])
                std::snprintf(title, sizeof title, "%s", r->title);
            else
                CreateReportTitle(r, title);
            const std::string line = std::string(title) + PlotTypeTag(r->plotKind);
            SendMessage(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
            SIZE size{};
            GetTextExtentPoint32(dc, line.c_str(), int(line.size()), &size);
            // The list scrolls sideways as far as its widest line: widths of 180, 240 and 210
            // pixels give 240.
            widest = std::max(widest, int(size.cx));
        }
        ReleaseDC(list, dc);
        SendMessage(list, LB_SETHORIZONTALEXTENT, WPARAM(widest), 0);
        IniDialogPos(dlg, kDialogKeyReportDisplay, 1);
        g_saved->failures = 0;
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            LoadFromDialog(dlg, false);
            S().ReportsOffered = 1;
            TellFailures(g_saved->failures);
            EndDialog(dlg, 1);
            return TRUE;
        case IDC_LOAD_ALL:
            if (HWND maximised = LoadFromDialog(dlg, true); maximised && IsWindow(maximised))
                ShowMDIChild(maximised, nullptr), ShowWindow(maximised, SW_MAXIMIZE);
            TellFailures(g_saved->failures);
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY: IniDialogPos(dlg, kDialogKeyReportDisplay, 0); return FALSE;
    default: return FALSE;
    }
}

std::intptr_t ReportDisplayDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // The last argument closes the dialog with 0, as Cancel does.
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpReportDisplay, HandleReportDisplay,
                             [](HWND d) { EndDialog(d, 0); });
}

}  // namespace

int ShowReportDisplayDialog() {
    SavedReports saved;
    g_saved = &saved;
    const int result = int(DialogBoxParam(S().Instance, "REPORTDISPLAY", S().FrameWindow, ReportDisplayDlgProc, 0));
    // What no window took goes with the dialog.
    for (int i = 0; i < kReportFileSlots; ++i) {
        if (saved.reports[i]) FreeSavedReport(saved.reports[i], nullptr);
        FreeMem(saved.placements[i]);
    }
    g_saved = nullptr;
    return result;
}

int SaveReportWindows(int kind) {
    StatusText("Saving reports...");
    // The result is not passed on; ecw_savereports tells the user itself when writing fails.
    ecw_savereports(kind, 0);
    StatusText("");
    return 1;
}

}  // namespace jq
