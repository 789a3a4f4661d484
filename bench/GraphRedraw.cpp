// Redraws a graph of 501 traces of 1001 points each, as a window repaints it, and prints the
// time per frame against the display's 16 ms (the budget over the median frame: above 1 is within
// it), with the machine's load beside it. The graph is built once through the library's exports
// on an offscreen display. Usage: bench_GraphRedraw [frames]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "benchload.h"
#include "graphbench.h"

using namespace plat;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTraces = 501, kPoints = 1001;
constexpr double kTargetMs = 16.0;

TraceVector* MakeTrace(int k) {
    TraceVector* t = bench_ripple_trace(k, kPoints);
    std::snprintf(t->name, sizeof t->name, "trace %d", k + 1);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    GraphBenchHost host("Graph Benchmark");
    if (!host.ok()) return 1;
    GraphCallbacks cb{};
    cb.freeTraceVectors = bench_free_traces;
    InitializeGraphicCallBacks(&cb);

    GraphReport* r = bench_rect_report();
    for (int k = 0; k < kTraces; ++k) r->traces[r->traceCount++] = MakeTrace(k);

    const auto b0 = Clock::now();
    HWND frame = CreateGraph(r, 1);
    const auto b1 = Clock::now();
    if (!frame) {
        std::fprintf(stderr, "the graph was not made\n");
        return 1;
    }
    bench_place_graph(frame);
    HWND child = r->graphicChild;

    std::vector<double> times;
    for (int i = 0; i < frames + 1; ++i) {
        const double ms = bench_redraw_ms(child);
        if (i > 0) times.push_back(ms);  // the first frame warms the caches
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2], best = times.front();
    std::printf("graph of %d traces x %d points: built in %.1f ms\n", kTraces, kPoints, bench_ms(b1 - b0));
    std::printf("redraw: median %.2f ms, best %.2f ms per frame over %d frames (budget %.0f ms: %.2fx; %s)\n", median,
                best, frames, kTargetMs, kTargetMs / median, bench_load().c_str());
    return 0;
}
