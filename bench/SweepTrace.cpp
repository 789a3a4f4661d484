// One trace of a long one-variable sweep, as the front end builds it: a pad and a delay between two
// ports swept over a list of 10^3 to 10^6 frequencies, then the S21 trace of every point built into
// a report. Prints, for each length, the time of the analysis and the best of three builds of the
// trace, each per point, the trace's cost of each point added since the shorter sweep before it
// (flat when the building is linear), and the best of three reads of the whole results file
// (which the trace reads from, so no trace can take less). Each trace is checked against the pad's
// loss and the delay's phase. Last, the traces of 10^5 and 10^6 points against their limits: a few
// milliseconds (5 ms) and well under a second (1 s).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// The time of one read of a file from its start to its end, in the 1 MiB pieces the store reads
// a trace in; negative when it cannot be read.
double read_through(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    std::vector<char> piece(size_t{1} << 20);
    const auto t0 = std::chrono::steady_clock::now();
    off_t at = 0;
    for (ssize_t n; (n = ::pread(fd, piece.data(), piece.size(), at)) > 0;) at += n;
    const double t = since(t0);
    ::close(fd);
    return at > 0 ? t : -1;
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
    std::printf("SweepTrace (%s)\n%10s %14s %10s %12s %12s %14s\n", bench_load().c_str(), "points", "analysis us/pt",
                "trace ms", "trace us/pt", "added us/pt", "file read ms");
    long shorter = 0;
    double before = 0, at_1e5 = -1, at_1e6 = -1;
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
        double file = 1e30;
        for (int round = 0; round < 3; ++round) file = std::min(file, read_through((dir / "sweep.sig").string()));
        if (file < 0) {
            std::printf("the results file of %ld points could not be read\n", points);
            return 1;
        }
        std::printf("%10ld %14.2f %10.2f %12.3f", points, analysis / points * 1e6, best * 1e3, best / points * 1e6);
        if (shorter > 0)
            std::printf(" %12.3f", (best - before) / static_cast<double>(points - shorter) * 1e6);
        else
            std::printf(" %12s", "");
        std::printf(" %14.2f\n", file * 1e3);
        if (points == 100000) at_1e5 = best;
        if (points == 1000000) at_1e6 = best;
        shorter = points;
        before = best;
        std::fflush(stdout);
    }
    if (at_1e5 >= 0)
        std::printf("10^5 points: trace %.1f ms, %.2f times the limit of a few milliseconds (5 ms)\n", at_1e5 * 1e3,
                    at_1e5 / 5e-3);
    if (at_1e6 >= 0)
        std::printf("10^6 points: trace %.0f ms, %.2f times the limit of well under a second (1 s)\n", at_1e6 * 1e3,
                    at_1e6 / 1.0);
    if (fm_close() != 0) std::printf("the results store did not close cleanly\n");
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    std::printf("%s\n", ok ? "every trace holds the pad's loss and the delay's phase at its listed frequencies"
                           : "A TRACE DID NOT HOLD THE SWEEP'S VALUES");
    return ok ? 0 : 1;
}
