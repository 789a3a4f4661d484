// One trace of a long one-variable sweep, as the front end builds it: a pad and a delay between two
// ports swept over a list of 10^3 to 10^6 frequencies, then the S21 trace of every point built into
// a report. Prints, for each length, the time of the analysis and the best of three builds of the
// trace, each per point, and the trace's cost of each point added since the shorter sweep before
// it (flat when the building is linear). Each trace is checked against the pad's loss and the delay's phase.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "benchload.h"
#include "graphreport.h"
#include "jqeng/jqeng.h"
#include "ktitools.h"

namespace {

int quiet(SysMessageList*) { return 0; }

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

constexpr double kStart = 1e9, kStep = 1000, kDelay = 0.2e-9, kLossDb = 2;

std::string netlist(long points) {
    std::string t = "SYS\nA: ATTE* 1 2 ATTENUATION=2dB\nD: DELAY 2 3 T=0.2ns\nF: 2POR 1 3\nEND\nSOURCE\nSRC: FREQ";
    t.reserve(t.size() + 12 * static_cast<size_t>(points));
    for (long j = 0; j < points; ++j) t += " " + std::to_string(static_cast<long long>(kStart + kStep * j));
    return t + "\nEND\n";
}

// The S21 trace's points against the pad and the delay: the frequencies as listed, the magnitude
// of a matched 2 dB pad, the phase of 0.2 ns (single precision in the lumped models, so 1e-4).
bool trace_right(const TraceVector* t, long points) {
    if (!t || t->pointCount != points || !t->yValues2) return false;
    const double magnitude = std::pow(10.0, -kLossDb / 20);
    for (long j = 0; j < points; ++j) {
        const double f = kStart + kStep * j;
        double phase = std::remainder(-360.0 * f * kDelay, 360.0);
        double got = std::remainder(t->yValues2[j], 360.0);
        if (t->xValues[j] != f || std::fabs(t->yValues[j] - magnitude) > 1e-6 ||
            std::fabs(std::remainder(got - phase, 360.0)) > 1e-3)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long longest = argc > 1 ? std::atol(argv[1]) : 1000000;
    const auto dir = std::filesystem::temp_directory_path() / ("brv_bench_trace_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sweep.ckt").string();
    if (!SysInitializeEngine(dir.c_str(), quiet)) {
        std::printf("the engine did not start\n");
        return 1;
    }
    std::printf("SweepTrace (%s)\n%10s %14s %16s %16s %10s\n", bench_load().c_str(), "points", "analysis us/pt",
                "trace ms", "trace us/pt", "added us/pt");
    long shorter = 0;
    double before = 0;
    bool ok = true;
    for (long points = 1000; points <= longest;
         points = points < longest && points * 10 > longest ? longest : points * 10) {
        const std::string text = netlist(points);
        if (fm_close() != 0 || fm_open(path.c_str()) != 0 || SysParsing(text.c_str(), path.c_str(), quiet) != 0) {
            std::printf("the netlist of %ld points was not accepted\n", points);
            return 1;
        }
        SysAnalysisCallbacks cb{nullptr, nullptr, quiet};
        auto t0 = std::chrono::steady_clock::now();
        if (SysAnalysis(&cb) != 1) {
            std::printf("the analysis of %ld points failed\n", points);
            return 1;
        }
        const double analysis = since(t0);
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            auto* report = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
            InitializeGraphicsStructure(report, 1);
            report->plotKind = kPlotRect;
            t0 = std::chrono::steady_clock::now();
            SysSetSourceDomainOutputType("SRC", "Sweep", "Rectangular Plot");
            const bool built = JQParseExpression("FREQ", report, 0, 99, 1, 0, quiet) &&
                               JQParseExpression("S21", report, 1, 99, 0, 0, quiet);
            best = std::min(best, since(t0));
            if (!built || report->traceCount != 1 || !trace_right(report->traces[0], points)) ok = false;
            FreeTraceVectors(report);
            for (AxisRecord* a : report->axes) FreeMem(a);
            FreeMem(report);
        }
        std::printf("%10ld %14.2f %16.2f %16.3f", points, analysis / points * 1e6, best * 1e3, best / points * 1e6);
        if (shorter > 0) std::printf(" %14.3f", (best - before) / static_cast<double>(points - shorter) * 1e6);
        std::printf("\n");
        shorter = points;
        before = best;
        std::fflush(stdout);
    }
    if (fm_close() != 0) std::printf("the results store did not close cleanly\n");
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    std::printf("%s\n", ok ? "every trace holds the pad's loss and the delay's phase at its listed frequencies"
                           : "A TRACE DID NOT HOLD THE SWEEP'S VALUES");
    return ok ? 0 : 1;
}
