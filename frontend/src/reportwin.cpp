// The report windows: listing by kind, closing, and the refresh of graph reports after a run.
#include "plat/plat.h"
#include "reportwin.h"

#include <cstring>
#include <set>
#include <string>

#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "plat/app.h"
#include "report.h"
#include "services.h"
#include "tablewin.h"

using namespace plat;

namespace jq {

namespace {

std::set<const GraphReport*> g_invalid;  // reports whose last refresh failed

// The kind is stored as a window property; a window without it gives 0, which Wanted refuses.
int KindOf(HWND w) { return int(std::intptr_t(GetProp(w, KTI_PROP_MDICHILD_TYPE))); }

bool Wanted(int kind, int want) {
    return kind != 0 && (kind == want || (want == kKindGraphsAndTables && (kind == kKindGraph || kind == kKindTable)));
}

// What a trace keeps of its look while its data is built again.
struct Kept {
    GraphAttributes style;
    std::int32_t drawKind;
};

std::string TitleOf(GraphReport* r, bool invalid) {
    char title[160] = "";
    CreateReportTitle(r, title);
    return invalid ? std::string(title) + " [Invalid data]" : std::string(title);
}

}  // namespace

std::vector<HWND> ReportWindows(int kind) {
    std::vector<HWND> out;
    if (!S().MDIClientWindow || !IsWindow(S().MDIClientWindow)) return out;
    // Walks the MDI client's direct children from the top of the stacking order down.
    for (HWND c = GetWindow(S().MDIClientWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (Wanted(KindOf(c), kind)) out.push_back(c);
    return out;
}

int CountReportWindows(int kind) { return int(ReportWindows(kind).size()); }

int CountSaveableGraphs() {
    int n = 0;
    // Leaves out the special graphs, which ecw_savereports refuses to save.
    for (HWND w : ReportWindows(kKindGraph))
        if (GraphReport* r = ReportOfWindow(w); r && !r->specialFlag) ++n;
    return n;
}

void CloseReportWindow(HWND frame) {
    if (frame && IsWindow(frame)) plat::SendMessage(frame, WM_CLOSE, 0, kInternal);
}

void CloseReportWindows(int kind) {
    // Listed first: closing changes the set.
    const std::vector<HWND> list = ReportWindows(kind);
    for (auto it = list.rbegin(); it != list.rend(); ++it) CloseReportWindow(*it);
}

GraphReport* ReportOfWindow(HWND w) {
    if (!w) return nullptr;
    // A table's frame keeps its report in a window property, other windows in a window long, so
    // the kind decides where to look.
    void* p = KindOf(w) == kKindTable ? GetProp(w, KTI_PROP_TABLE_DATA_OFFSET)
                                      : reinterpret_cast<void*>(GetWindowLongPtr(w, GRAPH_LONG_REPORT));
    return ValidPointer(p) ? static_cast<GraphReport*>(p) : nullptr;
}

// Evaluates the graph's responses again and redraws it in the same window. With accumulate the new
// traces follow the old ones; without it they replace them, and the old ones are held until the
// build has succeeded.
int RebuildGraphWindow(HWND window, int accumulate) {
    GraphReport* r = ReportOfWindow(window);
    if (!r || r->specialFlag) return 0;
    BeginBusyCursor();
    const int oldCount = r->traceCount;
    std::vector<Kept> kept;
    // Copies, because the traces themselves may be freed before their looks are put back.
    for (int i = 0; i < oldCount; ++i)
        if (r->traces[i]) kept.push_back({r->traces[i]->style, r->traces[i]->drawKind});
    std::string titles[5];
    const bool polar = bIsPolarPlot(r) != 0;
    for (int a = 1; a <= 4 && !polar; ++a)
        if (r->axes[a] && r->axes[a]->axisNumber != GRAPH_UNUSED_AXIS) titles[a] = r->axes[a]->title;
    TraceVector* old[GRAPH_MAX_TRACES] = {};
    if (!accumulate) {
        for (int i = 0; i < oldCount; ++i) {
            if (r->traces[i]) r->traces[i]->noteText[0] = 0;
            // Set aside rather than freed, so that a failed build can restore them.
            old[i] = r->traces[i];
            r->traces[i] = nullptr;
        }
        r->traceCount = 0;
    }
    bool built = true;
    // Stops at the first response that fails; one failure makes the whole refresh fail.
    for (int i = 0; i < r->responseCount && built; ++i)
        built = BuildResponseTraces(r, r->responses[i].words[1], i) != 0;
    // Only traces added by this attempt are freed: accumulating onto 3 old traces with 2 built
    // frees indexes 3 and 4, otherwise freeing starts at 0.
    if (!built) {
        // What was built goes; the old traces come back, the title says they are stale.
        for (int i = accumulate ? oldCount : 0; i < r->traceCount; ++i) {
            FreeSingleTraceVector(r->traces[i]);
            r->traces[i] = nullptr;
        }
        if (!accumulate)
            for (int i = 0; i < oldCount; ++i) r->traces[i] = old[i];
        r->traceCount = oldCount;
        g_invalid.insert(r);
        SetViewDocumentTitle(r->graphicChild, TitleOf(r, true));
    } else {
        if (!accumulate)
            for (int i = 0; i < oldCount; ++i) FreeSingleTraceVector(old[i]);
        // erase returns 1 only if the last refresh had failed, so the title is rewritten just when
        // it carries the invalid mark.
        if (g_invalid.erase(r)) SetViewDocumentTitle(r->graphicChild, TitleOf(r, false));
        if (r->traceCount < oldCount) r->creationTraceCount = r->traceCount;
    }
    for (int a = 1; a <= 4; ++a)
        if (!titles[a].empty() && r->axes[a])
            std::snprintf(r->axes[a]->title, sizeof r->axes[a]->title, "%s", titles[a].c_str());
    // Looks go back by position; traces beyond the kept number retain what the build gave them.
    for (size_t i = 0; i < kept.size() && int(i) < r->traceCount; ++i)
        if (r->traces[i]) {
            r->traces[i]->style = kept[i].style;
            r->traces[i]->drawKind = kept[i].drawKind;
        }
    // Runs after a failed build too, redrawing the old traces. If the update itself fails the
    // window is closed, and the report must not be used after that.
    const int shown = UpdateGraphicsMDIWindow(r, 0);
    if (!shown)
        plat::SendMessage(window, WM_CLOSE, 0, kInternal);
    else
        PaintTraceLegendWin(r);
    EndBusyCursor();
    return built ? 1 : 0;
}

void RefreshReportWindows(int accumulate) {
    const std::vector<HWND> graphs = ReportWindows(kKindGraph);
    // The list is a snapshot and a rebuild may close its window, so each handle is checked before
    // use.
    for (auto it = graphs.rbegin(); it != graphs.rend(); ++it)
        if (IsWindow(*it)) RebuildGraphWindow(*it, accumulate);
    const std::vector<HWND> tables = ReportWindows(kKindTable);
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        if (IsWindow(*it)) RefillDataTable(*it, accumulate);
}

int GetReportKind(HWND w) {
    // Climbs from a child window to the first ancestor with a kind, stopping at the MDI client; 0
    // means that none was found.
    for (; w && w != S().MDIClientWindow; w = GetParent(w))
        if (const int k = KindOf(w)) return k;
    return 0;
}

}  // namespace jq
