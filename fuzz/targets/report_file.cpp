// Report files: the input is the file as the report-file library reads it; each report read is
// encoded again, and the file those records make reads back to the same records. Then the front
// end restores the reports of the input against the results of an analysis.
#include <cstdlib>
#include <string>

#include "engine_env.h"
#include "fuzz_util.h"
#include "graphreport.h"
#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "ktitools.h"
#include "reportfile.h"
#include "xrdio.h"

namespace {

constexpr int kMax = 16;

// A chain of a filter and a line analysed: the results the reports are restored against. The
// engine is started and closed for each input, so that nothing it holds outlives the input.
bool Analyse() {
    const std::string dir = fuzz::Folder().string(), net = dir + "/chain.sph";
    static const char kChain[] =
        "SYS\nL1: IND 1 2 L=8nH\nC1: CAP 2 0 C=3.2pF\nD: DELAY 2 3 T=0.2ns\nF: 2POR 1 3\nEND\n"
        "SOURCE\nSRC: FREQ STEP 0.5GHZ 3GHZ 0.25GHZ\nEND\n";
    SysAnalysisCallbacks cb{nullptr, nullptr, fuzz::IgnoreMessages};
    return SysInitializeEngine(dir.c_str(), fuzz::IgnoreMessages) && fm_open(net.c_str()) == 0 &&
           SysParsing(kChain, net.c_str(), fuzz::IgnoreMessages) == 0 && SysAnalysis(&cb) == 1;
}

// The records of a file, encoded again; how many there were in *count.
std::string Reencoded(const std::string& file, int* count) {
    GraphReport* reports[kMax] = {};
    plat::RECT* placements[kMax] = {};
    const int n = XRDIORead(file.c_str(), kMax, reports, placements);
    std::string out;
    for (int i = 0; i < n; ++i) {
        XRDIOEncode(reports[i], placements[i], &out);
        FreeTraceVectors(reports[i]);
        FreeGraph(reports[i]);
        FreeMem(placements[i]);
    }
    *count = n < 0 ? 0 : n;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = fuzz::WriteFile("in.xrdio", data, size);
    int n = 0, again = 0;
    const std::string first = Reencoded(file, &n);
    const std::string header = XRDIOHeader() + first;
    const std::string copy =
        fuzz::WriteFile("again.xrdio", reinterpret_cast<const uint8_t*>(header.data()), header.size());
    const std::string second = Reencoded(copy, &again);
    if (again != n || second != first) std::abort();

    if (Analyse()) {
        GraphReport* reports[jq::kReportFileSlots] = {};
        plat::RECT* placements[jq::kReportFileSlots] = {};
        const int restored = jq::ReadReportFile(file, reports, placements);
        for (int i = 0; i < restored; ++i) jq::FreeSavedReport(reports[i], placements[i]);
    }
    (void)fm_close();
    SysCloseEngine();
    return 0;
}
