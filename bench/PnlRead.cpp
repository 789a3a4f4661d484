// Reads a generated hierarchy of 10 000 instances (a top schematic with 100 sub-schematics of
// 99 resistors each) through the schematic-netlist reading library and prints instances per
// second. Usage: bench_PnlRead [runs]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pnl/pnl.h"

namespace fs = std::filesystem;

// Generates a ring of cells, each holding a chain of resistors, in a temporary directory and reads
// it from there several times with xxreadfile. Only that call is timed; counting the instances
// through the net table and freeing the library's data follow after the clock has stopped. The
// rate printed is the instance count of the last run over the shortest time.
int NetlistExit(int code) { return code; }

namespace {
const int kCells = 100, kLeaves = 99;

// Writes to the current directory and not to dir, so the caller must have changed into dir first.
void generate(const fs::path& dir) {
    std::ofstream("res.sym") << "[symbol2]\nport 0 0 100 0 a 1 1 0 0 0\nport 0 0 100 0 b 1 2 40 0 0\n"
                                "bbox 0 0 40 20\n[attributes]\np 0 0 100 0 1 primitive:R\np 0 0 100 0 1 R:*req*\n"
                                "[layers]\n[comments]\n";
    std::ofstream top("top.sch");
    top << "[schematic2]\nport 0 0 100 0 in 1 0 0 0\nver 40\n[detail]\n";
    // Each net joins pin a of one cell to pin b of the next, and the modulo closes the ring: n99
    // joins C99.a to C0.b. 100 cells thus give 100 nets of two pins.
    for (int c = 0; c < kCells; ++c)
        top << "w 0 0 100 0 n" << c << " cell" << c << ".C" << c << ".a 0 0 1 0 cell" << (c + 1) % kCells << ".C"
            << (c + 1) % kCells << ".b\n";
    top << "[cell use]\n";
    for (int c = 0; c < kCells; ++c) {
        top << "use cell" << c << " 0 0 100 0 C" << c << "\n";
        std::ofstream sym("cell" + std::to_string(c) + ".sym");
        sym << "[symbol2]\nport 0 0 100 0 a 1 1 0 0 0\nport 0 0 100 0 b 1 2 40 0 0\n[attributes]\n"
               "p 0 0 100 0 1 gain:1\n[layers]\n[comments]\n";
        std::ofstream sch("cell" + std::to_string(c) + ".sch");
        sch << "[schematic2]\nport 0 0 100 0 a 1 0 0 0\nport 0 0 100 0 b 2 0 0 0\nver 40\n[detail]\n"
               "w 0 0 100 0 a SELF.a 0 0 1 0 res.R0.a\n";
        // Net x<r> joins R<r>.b to the next resistor's a; the last, x98, ends at the cell's own
        // port SELF.b. With net a, written above, a cell has 100 nets.
        for (int r = 0; r < kLeaves; ++r)
            sch << "w 0 0 100 0 x" << r << " res.R" << r << ".b 0 0 1 0 "
                << (r + 1 < kLeaves ? "res.R" + std::to_string(r + 1) + ".a" : std::string("SELF.b")) << "\n";
        sch << "[cell use]\n";
        for (int r = 0; r < kLeaves; ++r) sch << "use res 0 0 100 0 R" << r << "\np 0 0 100 0 1 R:" << r + 1 << "k\n";
        sch << "[comments]\n";
    }
    (void)dir;
}
}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    char templ[] = "/tmp/pnlbenchXXXXXX";
    fs::path dir = mkdtemp(templ);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    generate(dir);
    FILE* log = fopen("bench.log", "w");
    xxlog = log;
    double best = 1e30;
    int instances = 0;
    for (int i = 0; i < runs; ++i) {
        if (PSetPath(".") != 0) {
            std::printf("the data path could not be set\n");
            return 1;
        }
        auto t0 = std::chrono::steady_clock::now();
        PnlHandle top = xxreadfile(nullptr, "top", nullptr, 0);
        auto t1 = std::chrono::steady_clock::now();
        if (!top) {
            fprintf(stderr, "reading failed; see %s/bench.log\n", dir.c_str());
            return 1;
        }
        // Set back to zero in each run, or the sum over the nets would grow with the number of
        // runs.
        instances = 0;
        PnlHandle* nets = nullptr;
        int n = xxnettbl(nullptr, &nets, nullptr, 0);
        for (int k = 0; k < n; ++k) instances += xxsymtbl(nets[k], nullptr, nullptr, 0);
        xxfree(nets);
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        // Everything read is released before the next round, which sets the path and reads the
        // files again.
        PathFree();
        xxfreeall();
        xxfreestatic();
    }
    fclose(log);
    xxlog = nullptr;
    printf("PnlRead: %d instances in %.4f s (best of %d): %.0f instances per second\n", instances, best, runs,
           instances / best);
    // Steps out of the temporary directory before it is deleted, so the process is not left in a
    // directory that no longer exists.
    fs::current_path(old);
    fs::remove_all(dir);
    return 0;
}
