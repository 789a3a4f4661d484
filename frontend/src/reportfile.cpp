// Report files: saving the report windows, and reading, evaluating and showing saved reports.
#include "plat/plat.h"
#include "reportfile.h"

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
#include "plat/savefile.h"
#include "report.h"
#include "reportwin.h"
#include "services.h"
#include "xrdio.h"

using namespace plat;

namespace jq {

namespace {

// The special report's refusal: histograms and oscillator-design graphs are not saved.
void RefuseSpecial(const GraphReport* r) {
    const bool histogram =
        r->plotKind == kPlotRect && r->traceCount > 0 && r->traces[0] && r->traces[0]->limitLines != nullptr;
    MessageBox(
        S().FrameWindow,
        histogram ? "Statistical Analysis histograms cannot be saved." : "Osciallator Design graphs cannot be saved.",
        "Graph cannot be saved", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

std::string ReadAll(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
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
        MapWindowPoints(nullptr, GetParent(frame), reinterpret_cast<POINT*>(&p), 2);
    }
    return p;
}

int WriteReportFile(const std::string& file, GraphReport* report, const RECT& placement, int command) {
    StatusText("Writing Report File");
    BeginBusyCursor();
    const int written = XRDIOWrite(file.c_str(), report, &placement, command == kAppendReport ? 1 : 0);
    EndBusyCursor();
    StatusText("");
    return written;
}

int ecw_savereports(int kind, int append) {
    if (kind != kKindGraph && kind != kKindTable && kind != kKindGraphsAndTables) return 0;
    const std::vector<HWND> list = ReportWindows(kind);
    // Every report goes into one text, and the file is replaced once at the end: a failure half
    // way keeps the reports saved before.
    std::string text = append ? ReadAll(S().ReportFileName) : std::string();
    if (text.compare(0, XRDIOHeader().size(), XRDIOHeader()) != 0) text = XRDIOHeader();
    const size_t empty = text.size();
    StatusText("Writing Report File");
    BeginBusyCursor();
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
    const bool saved = text.size() == empty && !append ? true : SaveFileContents(S().ReportFileName, text, &error);
    EndBusyCursor();
    StatusText("");
    if (!saved) WarningBox(("Error During Report Writing\n" + error).c_str());
    return 1;
}

int SaveTableReport(GraphReport* report) {
    if (!ValidPointer(report) || report->plotKind != kPlotTable || !report->graphicChild) return 0;
    HWND frame = GetParent(GetParent(report->graphicChild));
    if (!frame || !IsWindow(frame)) return 0;
    return WriteReportFile(S().ReportFileName, report, ReportPlacement(frame), kAppendReport);
}

int RestoreReport(GraphReport* r) {
    if (!ValidPointer(r)) return 0;
    const int labels = r->labelCount;
    const int n = r->responseCount;
    r->labelCount = 0;
    if (r->reportKind == 0) r->reportKind = 20;
    std::string titles[5];
    if (r->plotKind == kPlotRect)
        for (int a = 1; a <= 4; ++a)
            if (r->axes[a] && r->axes[a]->axisNumber != GRAPH_UNUSED_AXIS && r->axes[a]->title[0])
                titles[a].assign(r->axes[a]->title, strnlen(r->axes[a]->title, 23));
    const int savedCount = r->traceCount;
    std::vector<TraceVector*> saved(r->traces, r->traces + savedCount);
    for (int i = 0; i < savedCount; ++i) r->traces[i] = nullptr;
    r->traceCount = 0;
    r->responseCount = 0;
    auto freeSaved = [&saved] {
        for (TraceVector*& t : saved) FreeMem(t), t = nullptr;
    };
    for (int i = 0; i < n; ++i) {
        const int built = BuildResponseTraces(r, r->responses[i].words[1], r->responseCount);
        r->responses[i].words[0] = built;
        if (!built) {
            freeSaved();
            r->labelCount = labels;
            return 0;
        }
        ++r->responseCount;
    }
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
    if (r->selectedTrace >= r->traceCount) {
        r->selectedTrace = -1;
        r->selectedPoint = 0;
    }
    r->creationTraceCount = r->traceCount;
    return 1;
}

void FreeSavedReport(GraphReport* report, RECT* placement) {
    FreeReport(report);
    FreeMem(placement);
}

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
        for (int j = i; j + 1 < n; ++j) reports[j] = reports[j + 1], placements[j] = placements[j + 1];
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

int ShowSavedReport(GraphReport* r, const RECT* placement) {
    if (!ValidPointer(r)) return 0;
    BeginBusyCursor();
    const int linear = r->linearFlag;
    const bool defaults = r->traceCount == 0 || !r->traces[0] || r->traces[0]->style.colour == 0;
    if (r->plotKind == kPlotTable || !CreateGraphWindowHidden(r, defaults ? 1 : 0)) {
        EndBusyCursor();
        return 0;
    }
    r->linearFlag = linear;
    if (r->frame && IsWindow(r->frame)) ShowMDIChild(r->frame, placement);
    EndBusyCursor();
    return 1;
}

void LoadSavedReports() {
    GraphReport* reports[kReportFileSlots] = {};
    RECT* placements[kReportFileSlots] = {};
    const int n = ReadReportFile(S().ReportFileName, reports, placements);
    HWND maximised = nullptr;
    for (int i = 0; i < n; ++i) {
        const bool zoomed = placements[i] && placements[i]->left == -1 && placements[i]->right == -1;
        if (ShowSavedReport(reports[i], placements[i])) {
            if (zoomed) maximised = reports[i]->frame;
        } else {
            FreeReport(reports[i]);
        }
        FreeMem(placements[i]);
    }
    if (maximised && IsWindow(maximised)) ShowMDIChild(maximised, nullptr), ShowWindow(maximised, SW_MAXIMIZE);
}

int SaveReportWindows(int kind) {
    StatusText("Saving reports...");
    ecw_savereports(kind, 0);
    StatusText("");
    return 1;
}

}  // namespace jq
