// Selects every one of 10 000 instances (two wires each, a property on every tenth) with a
// rubber rectangle, moves the selection and undoes the move, in the schematic editor as the
// desktop shell binds it under the offscreen platform, on the view a user has: the program over a
// 1600 x 1000 screen, the schematic maximised in it, the whole design in view (Zoom All). Each
// step as the view's text command, with the redraw it leaves, timed. Target: each step under
// 100 ms; the view's size, the budget over each step's median time (above 1 is within it) and the
// machine's load are printed. Usage: bench_SchematicEditing [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchload.h"
#include "edio.h"
#include "schematic_shell.h"

using namespace plat;

namespace {

const int kInstances = 10000;

// A command line run in the view and the redraw it asks for, in seconds.
double Timed(HWND view, const std::string& line) {
    const auto t0 = std::chrono::steady_clock::now();
    SendMessage(view, WM_SHELL_TEXT_COMMAND, 0, LPARAM(line.c_str()));
    UpdateWindow(view);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    SchematicInShell shell("editing", kInstances, 1);
    if (!shell.ok()) return 1;
    HWND view = shell.Open();
    if (!view) {
        std::fprintf(stderr, "the schematic did not open\n");
        return 1;
    }
    const SIZE size = shell.Maximise(view, 1600, 1000);
    // The whole design on view (Zoom All), as a user sees it before the rectangle is dragged round it.
    Timed(view, ":zoom .98");
    std::vector<double> select, move, undo;
    for (int i = 0; i < runs; ++i) {
        Timed(view, ":unselect");
        select.push_back(Timed(view, ":point -100 -100;:point 9700 6500;:areaselect"));
        move.push_back(Timed(view, ":point 0 0;:point 64 32;:move"));
        undo.push_back(Timed(view, ":undo"));
    }
    std::printf("%d instances on a %ldx%ld view after Zoom All, %d runs (budget 100 ms per step; %s):\n", kInstances,
                long(size.cx), long(size.cy), runs, bench_load().c_str());
    for (const auto& [name, t] : {std::pair{"select all", &select}, std::pair{"move", &move}, std::pair{"undo", &undo}})
        std::printf("  %-10s best %7.1f ms, median %7.1f ms (%.2fx)\n", name,
                    *std::min_element(t->begin(), t->end()) * 1e3, Median(*t) * 1e3, 0.1 / Median(*t));
    return 0;
}
