// An RF analysis end to end as the front end drives it: the netlist parsed, a source of two swept
// variables (91 frequencies by 11 gains, 1001 points) run over a chain of twenty stages, and the
// S21 traces of every point built into a report. Prints the time of each step, the time per
// point of the whole, and its ratio to the limit of 100 microseconds per point.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "enginerun.h"
#include "jqeng/jqeng.h"
#include "graphreport.h"
#include "ktitools.h"

namespace {

constexpr int kPoints = 91 * 11;
constexpr double kLimit = 100e-6;

int quiet(SysMessageList*) { return 0; }
int no_progress(const char*, const char*, const char*, const char*, const char*, double, const char*) { return 0; }
int no_stop() { return 0; }

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / ("brv_bench_analysis_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "chain.ckt").string();
    const std::string text = bench_chain_netlist("FREQ STEP 1GHZ 10GHZ 0.1GHZ G STEP 1 2 0.1");
    if (!SysInitializeEngine(dir.c_str(), quiet)) {
        std::printf("the engine did not start\n");
        return 1;
    }
    double best[3] = {1e30, 1e30, 1e30};
    int traces = 0;
    for (int round = 0; round < 3; ++round) {
        if (fm_close() != 0 || fm_open(path.c_str()) != 0) {
            std::printf("no results store\n");
            return 1;
        }
        auto t0 = std::chrono::steady_clock::now();
        if (SysParsing(text.c_str(), path.c_str(), quiet) != 0) {
            std::printf("the netlist was not accepted\n");
            return 1;
        }
        const double parse = since(t0);
        SysAnalysisCallbacks cb{no_progress, no_stop, quiet};
        t0 = std::chrono::steady_clock::now();
        if (SysAnalysis(&cb) != 1) {
            std::printf("the analysis failed\n");
            return 1;
        }
        const double analysis = since(t0);
        double build = 0;
        auto* report = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
        InitializeGraphicsStructure(report, 1);
        t0 = std::chrono::steady_clock::now();
        SysSetSourceDomainOutputType("SRC", "Sweep", "Rectangular Plot");
        const bool built = JQParseExpression("FREQ", report, 0, 99, 1, 0, quiet) &&
                           JQParseExpression("G", report, 0, 99, 0, 0, quiet) &&
                           JQParseExpression("S21 dB", report, 1, 99, 0, 0, quiet);
        build = since(t0);
        if (!built) std::printf("the traces were not built\n");
        traces = report->traceCount;
        FreeTraceVectors(report);
        for (AxisRecord* a : report->axes) FreeMem(a);
        FreeMem(report);
        const double steps[3] = {parse, analysis, build};
        for (int k = 0; k < 3; ++k) best[k] = std::min(best[k], steps[k]);
    }
    if (fm_close() != 0) std::printf("the results store did not close cleanly\n");
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    const double total = best[0] + best[1] + best[2];
    std::printf("AnalysisTraces: %d points, %d traces; best of 3: parse %.4f s, analysis %.4f s, traces %.4f s\n",
                kPoints, traces, best[0], best[1], best[2]);
    std::printf("  %.1f us per point end to end (%.2fx the limit of %.0f us)\n", total / kPoints * 1e6,
                total / kPoints / kLimit, kLimit * 1e6);
    return 0;
}
