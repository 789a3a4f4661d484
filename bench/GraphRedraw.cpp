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
#include "graphwin.h"
#include "ktitools.h"
#include "plat/app.h"
#include "plat/registry.h"

using namespace plat;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTraces = 501, kPoints = 1001;
constexpr double kTargetMs = 16.0;

TraceVector* MakeTrace(int k) {
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    t->pointCount = kPoints;
    t->xValues = static_cast<double*>(GetMem(sizeof(double) * kPoints));
    t->yValues = static_cast<double*>(GetMem(sizeof(double) * kPoints));
    t->screenPoints = static_cast<std::int32_t*>(GetMem(sizeof(std::int32_t) * 2 * kPoints));
    for (int i = 0; i < kPoints; ++i) {
        t->xValues[i] = 1e9 + 1e6 * i;
        t->yValues[i] = -20 * std::exp(-0.002 * i) + 0.05 * k + std::sin(0.02 * i + 0.1 * k);
    }
    std::snprintf(t->name, sizeof t->name, "trace %d", k + 1);
    t->yAxis = 1;
    for (std::int32_t& s : t->segments) s = GRAPH_NO_SEGMENT;
    t->style.width = 1;
    t->style.fillMode = 600;
    return t;
}

int FreeTraces(GraphReport* r) {
    for (int i = 0; i < r->traceCount; ++i)
        if (TraceVector* t = r->traces[i]) {
            FreeMem(t->xValues);
            FreeMem(t->yValues);
            FreeMem(t->screenPoints);
            FreeMem(t);
            r->traces[i] = nullptr;
        }
    return 1;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char tmpl[] = "/tmp/brv-graph-bench-XXXXXX";
    const std::filesystem::path home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    setenv("BREVINOR_CONFIG_HOME", (home / "config").c_str(), 1);
    SetRegistryFiles((home / "machine.reg").string(), (home / "config/user.reg").string());
    SetINICktFileName(nullptr);
    if (!SetupINIFile()) return 1;

    WinApp app("Graph Benchmark");
    auto* main = new MDIFrameWnd;
    if (!main->Create(nullptr, "Graph Benchmark", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1280, 1024})) {
        std::fprintf(stderr, "no main window\n");
        return 1;
    }
    app.m_pMainWnd = main;
    main->ShowWindow(SW_SHOW);
    InitializeWinGraphics();
    InitializeYQGraphics();
    GraphCallbacks cb{};
    cb.freeTraceVectors = FreeTraces;
    InitializeGraphicCallBacks(&cb);

    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(r, 1);
    r->plotKind = kPlotRect;
    r->axes[0]->orientation = 0;
    r->axes[0]->axisNumber = 0;
    r->axes[1]->orientation = 1;
    r->axes[1]->axisNumber = 1;
    for (int k = 0; k < kTraces; ++k) r->traces[r->traceCount++] = MakeTrace(k);

    const auto b0 = Clock::now();
    HWND frame = CreateGraph(r, 1);
    const auto b1 = Clock::now();
    if (!frame) {
        std::fprintf(stderr, "the graph was not made\n");
        return 1;
    }
    const RECT place{0, 0, 1200, 900};
    ShowMDIChild(frame, &place);
    PumpMessages();
    HWND child = r->graphicChild;

    std::vector<double> times;
    for (int i = 0; i < frames + 1; ++i) {
        const auto t0 = Clock::now();
        InvalidateRect(child, nullptr, TRUE);
        UpdateWindow(child);
        const auto t1 = Clock::now();
        if (i > 0) times.push_back(Ms(t1 - t0));  // the first frame warms the caches
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2], best = times.front();
    std::printf("graph of %d traces x %d points: built in %.1f ms\n", kTraces, kPoints, Ms(b1 - b0));
    std::printf("redraw: median %.2f ms, best %.2f ms per frame over %d frames (budget %.0f ms: %.2fx; %s)\n", median,
                best, frames, kTargetMs, kTargetMs / median, bench_load().c_str());
    CloseYQGraphicsWindows();
    main->DestroyWindow();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
