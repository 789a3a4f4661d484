// A functional MATLAB user model, run by GNU Octave, against the same block built in: a gain of
// two between a bit source and a probe, from the netlist through the engine's interface. Prints
// the model's calls per second and samples per second beside the built-in block's (RSCALE), with
// the ratio. MAX_BLOCK_SIZE samples travel at each call, so the figure is given for two sizes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dataflow.h"
#include "enginerun.h"

namespace {

long g_calls = 0;
void (*g_model)(ElementRecord*) = nullptr;
void counted(ElementRecord* e) {
    ++g_calls;
    g_model(e);
}

// The chain with `gain` between the source (node 1) and the probe (node 2).
std::string netlist(const char* gain, long bits, int max_block) {
    return "MAX_BLOCK_SIZE: " + std::to_string(max_block) + "\nSYS\nB: BSRC 1 NB=" + std::to_string(bits) +
           " BR=1KHZ SEED=1\nG: " + gain + "\nP: SP 2 NAME=OUT\nSYS_NAME: S\nEND\n";
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / ("bench_matlab_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "MATLAB");
    std::ofstream(dir / "MATLAB" / "gain2.m")
        << "% FUNCTIONAL_MODEL(gain2, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")\n"
           "function [SIG_OUT, QSTATE, status_out] = gain2(SIG_IN, QSTATE, Status)\n"
           "  global TS_IN CF_IN NS_IN TS_OUT CF_OUT NS_OUT\n"
           "  n = NS_IN(1); status_out = 0;\n"
           "  if n == 0, SIG_OUT = []; status_out = 2; return; end\n"
           "  SIG_OUT = 2 * real(SIG_IN(1, 1:n));\n"
           "  NS_OUT = n; TS_OUT = TS_IN; CF_OUT = CF_IN; NS_IN = 0;\n"
           "end\n";
    if (!SysInitializeEngine(dir.c_str(), bench_quiet)) {
        std::fprintf(stderr, "the engine does not start\n");
        return 1;
    }
    g_model = blk_matlab_call;
    blk_matlab_call = counted;
    const long bits = 5000;  // each bit is one call: the source gives one bit per call
    std::printf("%-10s %14s %16s %16s %8s\n", "block size", "model calls/s", "model samples/s", "built-in samples/s",
                "ratio");
    for (int size : {64, 1024}) {
        g_calls = 0;
        const double tm = bench_time_analysis(dir, "m.ckt", netlist("GAIN2 1 2", bits, size));
        const long calls = g_calls;
        const double tb = bench_time_analysis(dir, "b.ckt", netlist("RSCALE 1 2 GAIN=2", bits, size));
        if (tm <= 0 || tb <= 0) return 1;
        std::printf("%-10d %14.0f %16.0f %16.0f %8.4f\n", size, calls / tm, bits / tm, bits / tb, tb / tm);
    }
    MatLab_D_DLL();
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    return 0;
}
