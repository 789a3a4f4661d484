// Makes the seed corpus of the report-file fuzz target: report files as the front end saves
// them, a graph and a table of the response the target's analysis has. Run by hand:
// make_report_seeds OUTPUT_FOLDER.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "graphreport.h"
#include "graphwin.h"
#include "ktitools.h"
#include "xrdio.h"

namespace {

GraphReport* Report(int plot, const char* expression, int traces) {
    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(r, 1);
    r->plotKind = plot;
    r->reportKind = 20;
    std::snprintf(r->title, sizeof r->title, "%s", expression);
    r->responseCount = 1;
    std::snprintf(r->responses[0].expression, sizeof r->responses[0].expression, "%s", expression);
    std::snprintf(r->responses[0].source, sizeof r->responses[0].source, "%s", "SRC");
    r->responses[0].words[1] = 99;
    std::snprintf(r->axes[0]->title, sizeof r->axes[0]->title, "%s", "FREQ");
    for (int i = 0; i < traces; ++i) {
        auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
        t->style.colour = plat::COLORREF(0x2040 + i);
        t->style.width = 2;
        r->traces[i] = t;
    }
    r->traceCount = traces;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_report_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    const plat::RECT placed{10, 20, 310, 220}, maximised{-1, 0, -1, 0};
    GraphReport* graph = Report(kPlotRect, "S21 dB;", 1);
    GraphReport* table = Report(kPlotTable, "S11 Mag;S21 Deg;", 2);
    GraphReport* polar = Report(kPlotPolar, "S11;", 1);
    const std::string one = (out / "seed-graph").string(), all = (out / "seed-three").string();
    int ok = XRDIOWrite(one.c_str(), graph, &placed, 0);
    ok &= XRDIOWrite(all.c_str(), graph, &placed, 0);
    ok &= XRDIOWrite(all.c_str(), table, &maximised, 1);
    ok &= XRDIOWrite(all.c_str(), polar, &placed, 1);
    for (GraphReport* r : {graph, table, polar}) {
        for (int i = 0; i < r->traceCount; ++i) FreeMem(r->traces[i]), r->traces[i] = nullptr;
        r->traceCount = 0;
        FreeGraph(r);
    }
    return ok ? 0 : 1;
}
