// Netlists a generated hierarchy of 10 000 instances (a top schematic with 100 sub-schematics
// of 99 resistors each, in the editor's format) both ways, through the tool libraries' exported
// entries as the project manager calls them, and prints each time beside reading the hierarchy
// alone with the reading library. Usage: bench_Netlisters [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plat/module.h"
#include "plat/registry.h"
#include "pnl/pnl.h"

namespace fs = std::filesystem;

// Writes a schematic hierarchy into a temporary directory, makes that the current directory and
// times three things on it: a read through the pnl calls, then the "main" entry of each of two
// netlister libraries. The three go through best_of, so each figure is the shortest of the runs,
// and the read is the divisor of both printed ratios. The directory change must come before
// generate and the timings, since the files are named by relative paths. NetlistExit here hands
// its code back instead of ending the process.
int NetlistExit(int code) { return code; }

namespace {
// 100 cells in the top and 100 x 99 = 9900 resistors inside them make the 10000 instances, the
// hierarchy connectors not counted.
const int kCells = 100, kLeaves = 99;

// A two-pin symbol with a on the left edge and b on the right. props lands inside the attributes
// section with [layers] straight after it, so it must be empty or end in a newline.
std::string symbol(const std::string& name, const std::string& props) {
    return "[symbol2]\nbbox -20 -10 20 10\nport -20 0 100 0 a symbol 1 -20 0 0\nport 20 0 100 0 b symbol 2 20 0 0\n"
           "uniq 0\n[tools]\n[attributes]\np 1 1 50 1792 -1 Inst_name\n" +
           props + "[layers]\n<symbol>\nr 0 -20 -10 20 10\nl 100 7 0 0 0 " + name + "\n";
}

std::string connector(const char* io) {
    return std::string(
               "[symbol2]\nbbox -10 -10 10 10\nport 10 0 100 0 p symbol 1 10 0 0\nuniq 0\n[tools]\n[attributes]\n"
               "p 1 1 50 1792 -1 Inst_name\np 0 20 50 0 0 model:connector\np 0 30 50 0 0 IO:") +
           io + "\n[layers]\n<symbol>\nr 0 -10 -10 10 10\nl 100 7 0 0 0 hier\n";
}

// Writes to the current directory. The top stream stays open while the cell files are written and
// is flushed when the function returns, so nothing may read top.sch before then.
void generate() {
    std::ofstream("inhier.sym") << connector("input");
    std::ofstream("outhier.sym") << connector("output");
    std::ofstream("rfres.sym") << symbol("rfres", "p 0 20 50 0 1 primitive:res\np 0 10 50 0 1 type:ideal\n");
    std::ofstream top("top.sch");
    top << "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n";
    top << "w 0 0 100 0 n0 inhier.in.p 0 0 10 0 free\nw 0 0 100 0 n" << kCells << " outhier.out.p 0 0 10 0 free\n";
    // Puts the cells in series: cell c lies between nets n<c> and n<c+1>, one pin to a line. Net
    // n5 is therefore named twice, for C4.b and C5.a, while n0 and n100 also carry the input and
    // output connectors written above.
    for (int c = 0; c < kCells; ++c)
        top << "w 0 0 100 0 n" << c << " cell" << c << ".C" << c << ".a 0 0 10 0 free\n"
            << "w 0 0 100 0 n" << c + 1 << " cell" << c << ".C" << c << ".b 0 0 10 0 free\n";
    top << "[cell use]\nuse inhier 0 12 100 0 in\nxform 0 0 0\nuse outhier 0 12 100 0 out\nxform 0 0 0\n";
    for (int c = 0; c < kCells; ++c) top << "use cell" << c << " 0 14 100 0 C" << c << "\nxform 0 0 0\n";
    top << "[comments]\n";
    for (int c = 0; c < kCells; ++c) {
        std::ofstream("cell" + std::to_string(c) + ".sym") << symbol("cell" + std::to_string(c), "");
        std::ofstream sch("cell" + std::to_string(c) + ".sch");
        sch << "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n"
               "w 0 0 100 0 x0 inhier.a.p 0 0 10 0 free\nw 0 0 100 0 x"
            << kLeaves << " outhier.b.p 0 0 10 0 free\n";
        // The same series chain inside a cell, x0 to x99 through R0 to R98. The connector
        // instances at its ends are called a and b, like the pins of the cell's symbol.
        for (int r = 0; r < kLeaves; ++r)
            sch << "w 0 0 100 0 x" << r << " rfres.R" << r << ".a 0 0 10 0 free\nw 0 0 100 0 x" << r + 1 << " rfres.R"
                << r << ".b 0 0 10 0 free\n";
        sch << "[cell use]\nuse inhier 0 12 100 0 a\nxform 0 0 0\nuse outhier 0 12 100 0 b\nxform 0 0 0\n";
        for (int r = 0; r < kLeaves; ++r)
            sch << "use rfres 0 14 100 0 R" << r << "\nxform 0 0 0\np 0 0 50 0 1 R:" << r + 1 << "k\n";
        sch << "[comments]\n";
    }
}

// Shortest time of the runs in seconds, or -1 as soon as one run fails; main tells failure by a
// value that is not positive.
double best_of(int runs, const std::function<bool()>& once) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (!once()) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

double netlist(const char* library, int runs) {
    plat::HMODULE lib = plat::LoadLibrary(library);
    auto entry = lib ? reinterpret_cast<int (*)(int, char**)>(plat::GetProcAddress(lib, "main")) : nullptr;
    if (!entry) {
        fprintf(stderr, "%s: %s\n", library, plat::LastLoadError().c_str());
        return -1;
    }
    // Loading and unloading the library stay outside the timing. The argument arrays are built
    // anew for each run, writable and ended by a null pointer as a main expects, so a run that
    // alters them does not affect the next.
    double t = best_of(runs, [&] {
        char prog[] = "netlister", file[] = "top.sch";
        char* argv[] = {prog, file, nullptr};
        return entry(2, argv) == 0;
    });
    plat::FreeLibrary(lib);
    return t;
}
}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? atoi(argv[1]) : 5;
    char templ[] = "/tmp/nlbenchXXXXXX";
    const fs::path dir = mkdtemp(templ);
    const fs::path old = fs::current_path();
    // The netlisters record their result in a home folder of the benchmark's own.
    setenv("BREVINOR_CONFIG_HOME", dir.c_str(), 1);
    plat::SetRegistryFiles((dir / "machine.reg").string(), (dir / "user.reg").string());
    fs::current_path(dir);
    generate();

    FILE* log = fopen("read.log", "w");
    xxlog = log;
    int instances = 0;
    // The timed span takes in setting the path, counting and freeing as well as the read itself.
    // Freeing within each run lets the next one start from the files again.
    const double read = best_of(runs, [&] {
        if (PSetPath(".") != 0) return false;
        PnlHandle top = xxreadfile(nullptr, "top", nullptr, 0);
        if (!top) return false;
        PnlHandle* nets = nullptr;
        const int n = xxnettbl(nullptr, &nets, nullptr, 0);
        instances = 0;
        for (int k = 0; k < n; ++k) instances += xxsymtbl(nets[k], nullptr, nullptr, 0);
        xxfree(nets);
        PathFree();
        xxfreeall();
        xxfreestatic();
        return true;
    });
    fclose(log);
    xxlog = nullptr;
    const double ckt = netlist("Sch2Yq", runs), sph = netlist("Sch2Wz", runs);
    // Returns without removing the directory, so that the logs named in the message are still
    // there to be read.
    if (read <= 0 || ckt <= 0 || sph <= 0) {
        fprintf(stderr, "a run failed; see the logs in %s\n", dir.c_str());
        return 1;
    }
    printf("Netlisters: %d instances (best of %d)\n", instances, runs);
    printf("  reading alone        %.4f s\n", read);
    printf("  circuit netlist      %.4f s  %.2f x the reading\n", ckt, ckt / read);
    printf("  system netlist       %.4f s  %.2f x the reading\n", sph, sph / read);
    fs::current_path(old);
    fs::remove_all(dir);
    return 0;
}
