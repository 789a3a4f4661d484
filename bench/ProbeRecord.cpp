// A waveform probe of a run that moves one pass at a time: a constant source into a feedback loop
// (x[n] = 1 + conj(x[n - 1])), probed as a waveform (SP) and, in a second run, by its RMS value,
// for 10^3 to 10^6 samples (or up to the length given). Prints the best of three runs' time per sample and
// the waveform run's cost of each sample added since the shorter run before it (flat when a
// probe's writes take constant time). The waveform is read back as the front end reads it and checked: its
// sample n is n + 1. Usage: bench_ProbeRecord [LONGEST]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchload.h"
#include "enginerun.h"
#include "graphreport.h"
#include "ktitools.h"

namespace {

std::string netlist(long samples, const char* probe) {
    return "SYS\nC: CCONST 1 REAL_CONST=1 IMAG_CONST=0 NSAMP=" + std::to_string(samples) +
           " SAMPLE_RATE=1KHZ\nA: CADD 1 3 2\nJ: CONJ 2 3\n" + probe + "\nSYS_NAME: S\nEND\n";
}

// The waveform as a trace of the time domain: sample n is 1 + n, its magnitude on the plot.
bool waveform_right(long samples) {
    auto* report = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(report, 1);
    report->plotKind = kPlotRect;
    SysSetSourceDomainOutputType("", "Time", "Rectangular Plot");
    bool ok = JQParseExpression("P(X)", report, 1, 99, 1, 0, bench_quiet) && report->traceCount == 1;
    const TraceVector* t = ok ? report->traces[0] : nullptr;
    ok = ok && t->pointCount == samples;
    for (long n = 0; ok && n < samples; ++n) ok = t->yValues[n] == static_cast<double>(n + 1);
    FreeTraceVectors(report);
    for (AxisRecord* a : report->axes) FreeMem(a);
    FreeMem(report);
    return ok;
}

// Seconds of the run of `text`, its results checked by `check` before the store closes; 0 when it
// failed.
template <class Check>
double timed_run(const std::filesystem::path& dir, const std::string& text, Check check) {
    const std::string path = (dir / "loop.ckt").string();
    if (fm_open(path.c_str()) != 0 || SysParsing(text.c_str(), path.c_str(), bench_quiet) != 0) return 0;
    SysAnalysisCallbacks cb{nullptr, nullptr, bench_quiet};
    const auto t0 = std::chrono::steady_clock::now();
    const int r = SysAnalysis(&cb);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool ok = r == 1 && check();
    return fm_close() == 0 && ok ? s : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long longest = argc > 1 ? std::atol(argv[1]) : 1000000;
    const auto dir = std::filesystem::temp_directory_path() / ("brv_bench_probe_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (!SysInitializeEngine(dir.c_str(), bench_quiet)) {
        std::printf("the engine did not start\n");
        return 1;
    }
    std::printf("ProbeRecord, pass by pass (%s)\n%10s %14s %14s %14s %10s\n", bench_load().c_str(), "samples",
                "SP run s", "SP us/sample", "RMS us/sample", "added us/sample");
    long shorter = 0;
    double before = 0;
    bool ok = true;
    for (long n = 1000; n <= longest; n = n < longest && n * 10 > longest ? longest : n * 10) {
        // The best of three runs of each: a run that ends waiting for the disk says little.
        double sp = 1e30, rms = 1e30;
        for (int round = 0; round < 3 && ok; ++round) {
            const double a = timed_run(dir, netlist(n, "P: SP 2 NAME=X"), [n] { return waveform_right(n); });
            const double b = timed_run(dir, netlist(n, "R: RMSP 2 NAME=X"), [] { return true; });
            ok = a > 0 && b > 0;
            sp = std::min(sp, a);
            rms = std::min(rms, b);
        }
        if (!ok) break;
        std::printf("%10ld %14.3f %14.3f %14.3f", n, sp, sp / n * 1e6, rms / n * 1e6);
        if (shorter > 0) std::printf(" %16.3f", (sp - before) / static_cast<double>(n - shorter) * 1e6);
        std::printf("\n");
        shorter = n;
        before = sp;
        std::fflush(stdout);
    }
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    std::printf("%s\n", ok ? "every waveform read back holds sample n as n + 1"
                           : "A RUN FAILED OR ITS WAVEFORM DID NOT READ BACK");
    return ok ? 0 : 1;
}
