// Opens a schematic of 10 000 instances (two wires each, labels and a property on every tenth)
// in the schematic editor as the desktop shell binds it, under the offscreen platform, and
// times full redraws of the view into its window image. Target: under 100 ms per redraw; the
// budget over the median redraw (above 1 is within it) and the machine's load are printed.
// Usage: bench_SchematicRedraw [redraws]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "benchload.h"
#include "schematic_shell.h"

using namespace plat;

namespace {
const int kInstances = 10000;
}  // namespace

int main(int argc, char** argv) {
    const int redraws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    SchematicInShell shell("redraw", kInstances, 1);
    if (!shell.ok()) return 1;
    auto t0 = std::chrono::steady_clock::now();
    HWND view = shell.Open();
    const double open = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!view) {
        std::fprintf(stderr, "the schematic did not open\n");
        return 1;
    }
    RECT rc{};
    GetClientRect(view, &rc);
    std::vector<double> times;
    for (int i = 0; i < redraws; ++i) {
        InvalidateRect(view, nullptr, TRUE);
        t0 = std::chrono::steady_clock::now();
        UpdateWindow(view);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf(
        "%d instances opened in %.2f s; full redraw of a %ldx%ld view: best %.1f ms, median %.1f ms "
        "(budget 100 ms: %.2fx; %s)\n",
        kInstances, open, long(rc.right), long(rc.bottom), times.front() * 1e3, median * 1e3, 0.1 / median,
        bench_load().c_str());
    return 0;
}
