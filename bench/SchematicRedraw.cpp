// Opens a schematic of 10 000 instances (two wires each, labels and a property on every tenth)
// in the schematic editor as the desktop shell binds it, under the offscreen platform, on the view
// a user has (the program over a 1600 x 1000 screen, the schematic maximised in it), and times
// full redraws of the view into its window image as it opens and after Zoom All. Target: under
// 100 ms per redraw; the view's size, the budget over the median redraw (above 1 is within it)
// and the machine's load are printed. Usage: bench_SchematicRedraw [redraws]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "benchload.h"
#include "edio.h"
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
    const SIZE size = shell.Maximise(view, 1600, 1000);
    // Full redraws of the view as it is, then with the whole design in it.
    auto redraws_of = [&](const char* what) {
        std::vector<double> times;
        for (int i = 0; i < redraws; ++i) {
            InvalidateRect(view, nullptr, TRUE);
            t0 = std::chrono::steady_clock::now();
            UpdateWindow(view);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("  full redraw %-15s best %6.1f ms, median %6.1f ms (budget 100 ms: %.2fx)\n", what,
                    times.front() * 1e3, median * 1e3, 0.1 / median);
    };
    std::printf("%d instances opened in %.2f s; a %ldx%ld view (%s):\n", kInstances, open, long(size.cx), long(size.cy),
                bench_load().c_str());
    redraws_of("as opened:");
    SendMessage(view, WM_SHELL_TEXT_COMMAND, 0, LPARAM(":zoom .98"));
    UpdateWindow(view);
    redraws_of("after Zoom All:");
    return 0;
}
