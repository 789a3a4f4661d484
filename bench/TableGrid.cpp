// A data table's grid with 40 columns and 100 000 rows, as the table window makes it: the grid
// given its rows as a source whose cells are formatted when the grid draws or reads them, shown,
// then scrolled a screen at a time to its end, each screen painted before the next. Prints the
// time to open (filled and first screen painted) and per screen of scrolling (median and worst),
// each beside the limit of 100 ms, with the machine's load; the cells of the last screen are
// read back and checked against their values. Usage: bench_TableGrid [rows]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchload.h"
#include "plat/app.h"
#include "plat/app/gadgets.h"
#include "plat/app/grid.h"
#include "plat/plat.h"

using namespace plat;

namespace {

constexpr int kColumns = 40, kCell = 125;
constexpr double kLimitMs = 100;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value of a cell, as a data table's cells are formatted.
void Cell(void*, int row, int column, char* text, int size) {
    std::snprintf(text, size_t(size), "%.6g", (row + 1) * 1e-3 * (column + 1));
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!InitGuiDefault()) {
        std::fprintf(stderr, "bench_TableGrid: no GUI\n");
        return 1;
    }
    RegisterGadgetControls();  // the grid among them
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchTableHost";
    RegisterClass(wc);
    HWND top = CreateWindowEx(0, "BenchTableHost", "Table", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 800, nullptr,
                              nullptr, nullptr, nullptr);
    if (!top) return 1;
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
    const GridSource source{Cell, nullptr};
    SendMessage(grid, GRM_SETSOURCE, WPARAM(rows), LPARAM(&source));
    SendMessage(grid, GRM_REDRAW, 0, 0);
    UpdateWindow(grid);
    PumpMessages();
    const double open = Ms(std::chrono::steady_clock::now() - t0);

    // A screen's rows, from the grid's client height and its row height.
    RECT rc;
    GetClientRect(grid, &rc);
    const int page = std::max(1, int(rc.bottom) / 18 - 1), count = rows / page + 1;
    std::vector<double> screens;
    for (int k = 0; k < count; ++k) {
        const auto s0 = std::chrono::steady_clock::now();
        SendMessage(grid, WM_VSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(grid);
        PumpMessages();
        screens.push_back(Ms(std::chrono::steady_clock::now() - s0));
    }
    // The last row as the grid holds it, cell by cell.
    bool ok = int(SendMessage(grid, GRM_ROWCOUNT, 0, 0)) == rows;
    std::vector<char> record(size_t(kColumns * kCell));
    ok = ok && SendMessage(grid, GRM_GETROW, WPARAM(rows - 1), LPARAM(record.data()));
    for (int c = 0; ok && c < kColumns; ++c) {
        char want[kCell];
        Cell(nullptr, rows - 1, c, want, kCell);
        ok = std::strcmp(&record[size_t(c * kCell)], want) == 0;
    }
    std::vector<double> sorted = screens;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2], worst = sorted.back();
    std::printf("%d rows x %d columns (%s)\n", rows, kColumns, bench_load().c_str());
    std::printf("open (fill and first screen): %9.1f ms   open / limit %.3f (limit %.0f ms)\n", open, open / kLimitMs,
                kLimitMs);
    std::printf("scroll, %zu screens: median %7.2f ms   worst %7.2f ms   worst / limit %.3f (limit %.0f ms a screen)\n",
                screens.size(), median, worst, worst / kLimitMs, kLimitMs);
    std::printf("%s\n", ok ? "every row in the grid, scrolled to its end, its last row's cells as formatted"
                           : "THE GRID DID NOT HOLD OR SCROLL ITS ROWS OR CELLS");
    DestroyWindow(top);
    return ok ? 0 : 1;
}
