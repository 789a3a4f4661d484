// A data table's grid with 40 columns and 100 000 rows, as the table window makes it: the rows
// appended as 40 cells of 125 characters, the grid shown, then scrolled a screen at a time to
// its end, each screen painted before the next. Prints the time to open (fill and first screen)
// and per screen of scrolling (median and worst), each beside the limit of 100 ms a screen, with
// the machine's load. Usage: bench_TableGrid [rows]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchload.h"
#include "plat/app.h"
#include "plat/app/grid.h"
#include "plat/plat.h"

using namespace plat;

namespace {

constexpr int kColumns = 40, kCell = 125;
constexpr double kLimitMs = 100;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!InitGuiDefault()) {
        std::fprintf(stderr, "bench_TableGrid: no GUI\n");
        return 1;
    }
    RegisterStandardControls();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchTableHost";
    RegisterClass(wc);
    HWND top = CreateWindowEx(0, "BenchTableHost", "Table", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 800, nullptr,
                              nullptr, nullptr, nullptr);
    std::string layout;
    for (int c = 0; c < kColumns; ++c) layout += (c ? "," : "") + std::to_string(kCell);
    PumpMessages();

    const auto t0 = std::chrono::steady_clock::now();
    HWND grid = CreateWindowEx(0, kGridClass, layout.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 1200, 800, top,
                               nullptr, nullptr, nullptr);
    for (int c = 0; c < kColumns; ++c) {
        const std::string h = "S" + std::to_string(c) + " [dB]";
        SendMessage(grid, GRM_SETHEADING, WPARAM(c), LPARAM(h.c_str()));
        SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(c), 90);
    }
    std::vector<char> record(size_t(kColumns * kCell));
    for (int r = 0; r < rows; ++r) {
        std::fill(record.begin(), record.end(), '\0');
        for (int c = 0; c < kColumns; ++c)
            std::snprintf(&record[size_t(c * kCell)], kCell, "%.6g", (r + 1) * 1e-3 * (c + 1));
        SendMessage(grid, GRM_APPENDROW, 0, LPARAM(record.data()));
    }
    SendMessage(grid, GRM_REDRAW, 0, 0);
    UpdateWindow(grid);
    PumpMessages();
    const double open = Ms(std::chrono::steady_clock::now() - t0);

    std::vector<double> screens;
    int last = -1;
    for (;;) {
        const auto s0 = std::chrono::steady_clock::now();
        SendMessage(grid, WM_VSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(grid);
        PumpMessages();
        screens.push_back(Ms(std::chrono::steady_clock::now() - s0));
        const int pos = GetScrollPos(grid, SB_VERT);
        if (pos == last) break;
        last = pos;
    }
    const bool ok = int(SendMessage(grid, GRM_ROWCOUNT, 0, 0)) == rows && last > 0;
    std::vector<double> sorted = screens;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2], worst = sorted.back();
    std::printf("%d rows x %d columns (%s)\n", rows, kColumns, bench_load().c_str());
    std::printf("open (fill and first screen): %9.1f ms\n", open);
    std::printf("scroll, %zu screens: median %7.2f ms   worst %7.2f ms   worst / limit %.3f (limit %.0f ms a screen)\n",
                screens.size(), median, worst, worst / kLimitMs, kLimitMs);
    std::printf("%s\n", ok ? "every row in the grid, scrolled to its end" : "THE GRID DID NOT HOLD OR SCROLL ITS ROWS");
    DestroyWindow(top);
    return ok ? 0 : 1;
}
