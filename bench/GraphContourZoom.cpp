// Two timings of the graph window a user works in, through the library's exports on an
// offscreen display: a contour plot of a 501 x 501 grid with 20 levels, its traces computed and
// the graph drawn (target 100 ms); and a 501-trace graph zoomed into a window of its plot and
// redrawn (target: the display's 16 ms a frame). Usage: bench_GraphContourZoom [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "graphbench.h"

using namespace plat;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kGrid = 501, kLevels = 20, kTraces = 501, kPoints = 1001;
constexpr double kContourTargetMs = 100.0, kFrameTargetMs = 16.0;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int FreeOne(TraceVector* t) {
    bench_free_trace(t);
    return 1;
}
// The host's allocator of contour traces: the record in the slot after the last.
int AllocContour(GraphReport* r, int points) {
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    t->pointCount = points;
    t->style.width = -1;
    for (std::int32_t& s : t->segments) s = GRAPH_NO_SEGMENT;
    r->traces[r->traceCount] = t;
    return 1;
}

// A surface of twenty contour levels: a paraboloid with a ripple.
struct Surface {
    std::vector<double> x;
    std::vector<std::vector<double>> z;
    std::vector<double*> rows;
    std::vector<double> offsets;
    ContourSet set{};
    ContourSet* sets[1] = {&set};
    Surface() {
        for (int i = 0; i < kGrid; ++i) x.push_back(-2.5 + 5.0 * i / (kGrid - 1));
        double top = 0;
        for (double xi : x) {
            z.emplace_back();
            for (double yj : x) {
                z.back().push_back(xi * xi + yj * yj + 0.3 * std::sin(3 * xi) * std::cos(2 * yj));
                top = std::max(top, z.back().back());
            }
        }
        for (auto& row : z) rows.push_back(row.data());
        for (int k = 1; k <= kLevels; ++k) offsets.push_back(top - 0.6 * k);
        set.x = x.data();
        set.xCount = kGrid;
        set.y = x.data();
        set.yCount = kGrid;
        set.z = rows.data();
        set.yAxis = 1;
        set.levelCount = kLevels;
        set.levels = offsets.data();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    GraphBenchHost host("Graph Benchmark");
    if (!host.ok()) return 1;
    GraphCallbacks cb{};
    cb.freeTraceVectors = bench_free_traces;
    cb.freeSingleTraceVector = FreeOne;
    cb.allocContourTrace = AllocContour;
    InitializeGraphicCallBacks(&cb);

    // Contours: the traces computed, then the graph rebuilt and drawn, as the host does.
    Surface s;
    GraphReport* c = bench_rect_report();
    c->contourSetCount = 1;
    c->contourSets = s.sets;
    if (!GetContourTraces(c, 0)) return 1;
    HWND contourFrame = bench_show_graph(c);
    if (!contourFrame) return 1;
    std::vector<double> contour, compute;
    for (int i = 0; i < rounds; ++i) {
        bench_free_traces(c);
        c->traceCount = 0;
        const auto t0 = Clock::now();
        GetContourTraces(c, 0);
        const auto t1 = Clock::now();
        UpdateGraphicsMDIWindow(c, 1);
        bench_redraw_ms(c->graphicChild);
        const auto t2 = Clock::now();
        compute.push_back(bench_ms(t1 - t0));
        contour.push_back(bench_ms(t2 - t0));
    }
    int points = 0;
    for (int i = 0; i < c->traceCount; ++i) points += c->traces[i]->pointCount;
    std::printf("contour plot of a %d x %d grid, %d levels: %d traces of %d points\n", kGrid, kGrid, kLevels,
                c->traceCount, points);
    std::printf("  computed in %.1f ms, computed and drawn in %.1f ms (median of %d; target %.0f ms: %.2fx)\n",
                Median(compute), Median(contour), rounds, kContourTargetMs, Median(contour) / kContourTargetMs);
    c->contourSets = nullptr;
    c->contourSetCount = 0;

    // Zoom: 501 traces; a window zoom into the middle quarter of the plot, redrawn.
    GraphReport* r = bench_rect_report();
    for (int k = 0; k < kTraces; ++k) r->traces[r->traceCount++] = bench_ripple_trace(k, kPoints);
    HWND frame = bench_show_graph(r);
    if (!frame) return 1;
    bench_redraw_ms(r->graphicChild);
    std::vector<double> plain, zoomed;
    for (int i = 0; i < rounds; ++i) plain.push_back(bench_redraw_ms(r->graphicChild));
    r->zoomed = 1;
    r->viewGeometry = 2;
    r->fullExtents[0] = 1500, r->fullExtents[1] = 1500, r->fullExtents[2] = 4500, r->fullExtents[3] = 4500;
    bench_redraw_ms(r->graphicChild);
    for (int i = 0; i < rounds; ++i) zoomed.push_back(bench_redraw_ms(r->graphicChild));
    std::printf("graph of %d traces x %d points: plain redraw %.2f ms, zoomed redraw %.2f ms a frame\n", kTraces,
                kPoints, Median(plain), Median(zoomed));
    std::printf("  zoomed against the %.0f ms frame: %.2fx; against the plain redraw: %.2fx\n", kFrameTargetMs,
                Median(zoomed) / kFrameTargetMs, Median(zoomed) / Median(plain));
    return 0;
}
