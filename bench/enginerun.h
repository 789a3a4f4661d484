#pragma once
// What the engine benchmarks share: one analysis of a netlist through the engine's interface,
// timed from the start of the analysis, or from the start of reading the netlist.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "jqeng/jqeng.h"

inline int bench_quiet(SysMessageList*) { return 0; }

// Seconds of the analysis of `text`, read as dir/name (with the reading when `with_parse`); 0
// when it was not accepted or failed.
inline double bench_time_analysis(const std::filesystem::path& dir, const char* name, const std::string& text,
                                  bool with_parse = false) {
    const std::string path = (dir / name).string();
    if (fm_open(path.c_str()) != 0) {
        std::fprintf(stderr, "no results store for %s\n", path.c_str());
        return 0;
    }
    auto t0 = std::chrono::steady_clock::now();
    if (SysParsing(text.c_str(), path.c_str(), bench_quiet) != 0) {
        std::fprintf(stderr, "not accepted:\n%s", text.c_str());
        (void)fm_close();  // nothing was written
        return 0;
    }
    SysAnalysisCallbacks cb{nullptr, nullptr, bench_quiet};
    if (!with_parse) t0 = std::chrono::steady_clock::now();
    const int r = SysAnalysis(&cb);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (fm_close() != 0) std::fprintf(stderr, "the results store did not close cleanly\n");
    if (r != 1) std::fprintf(stderr, "the run failed:\n%s", text.c_str());
    return r == 1 ? s : 0;
}

// Twenty stages between two ports (pads, delays, filters, phase shifters and amplifiers of
// gain G), swept by the RF source `source`.
inline std::string bench_chain_netlist(const char* source) {
    std::string t = "G: 1\nSYS\n";
    const char* kinds[] = {"ATTE* %d %d ATTENUATION=1dB VSWR1=1.2", "DELAY %d %d T=0.1ns", "BLPF %d %d N=3 FC=15GHz",
                           "PHAS* %d %d PH=10", "TWO %d %d MS21=G NF=1dB"};
    for (int k = 0; k < 20; ++k) {
        char line[128];
        std::snprintf(line, sizeof line, kinds[k % 5], k + 1, k + 2);
        t += "E" + std::to_string(k) + ": " + line + "\n";
    }
    return t + "C: 2POR 1 21\nEND\nSOURCE\nSRC: " + source + "\nEND\n";
}
