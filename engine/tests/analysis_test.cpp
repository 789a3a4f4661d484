// Analyses through the engine's exported interface: runs per RF source and per sweep, progress,
// stop requests, what the queries then offer, reloads and a results store that cannot be written.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosttest.h"

namespace {

class Analysis : public HostTest {};

TEST_F(Analysis, RfSourceRunOffersItsSweepAndResponses) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    EXPECT_TRUE(g_host_msgs.empty()) << all();
    EXPECT_EQ(texts(SysGetSources()), std::vector<std::string>{"SRC"});
    EXPECT_EQ(texts(SysGetSweeps()), std::vector<std::string>{});
    EXPECT_EQ(texts(SysGetDomains("SRC")), std::vector<std::string>{"Sweep"});  // eleven points: no budget
    const std::vector<std::string> two_port{"K",     "NF",  "Noise", "SNR", "Fout",  "GD",  "Pout", "V1",
                                            "VSWR1", "S11", "S12",   "V2",  "VSWR2", "S21", "S22"};
    EXPECT_EQ(texts(SysGetResponse("SRC", "Sweep", "Rectangular Plot")), two_port);
    EXPECT_EQ(texts(SysGetResponse("NONE", "Sweep", "Rectangular Plot")), std::vector<std::string>{});
    EXPECT_EQ(texts(SysGetFirstSweep("SRC", "Sweep")), std::vector<std::string>{"FREQ [HZ]"});
    EXPECT_EQ(texts(SysGetSecondSweep("SRC", "Sweep", "FREQ [HZ]")), std::vector<std::string>{});
    SysSetSourceDomainOutputType("SRC", "Sweep", "Rectangular Plot");
    SysValueList* v = SysGetSweepValues("FREQ [HZ]");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->count, 11);
    EXPECT_DOUBLE_EQ(v->values[0], 0.5e9);
    EXPECT_DOUBLE_EQ(v->values[10], 3e9);
    SysFreeValuesList(v);
    EXPECT_EQ(SysGetSweepValues("TEMP"), nullptr);
    // Progress reaches the end in steps of at least two points of a hundred.
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.back().fraction, 1.0);
    for (size_t i = 1; i < g_progress.size(); ++i) EXPECT_GE(g_progress[i].fraction - g_progress[i - 1].fraction, 0.02);
}

TEST_F(Analysis, SinglePointSourceOffersTheBudget) {
    ASSERT_EQ(analyse("SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nB: TWO 2 3 MS21=3 NF=2dB\nC: 2POR 1 3\nEND\n"
                      "SOURCE\nONE: FREQ 1GHZ\nEND\n"),
              1)
        << all();
    EXPECT_EQ(texts(SysGetDomains("ONE")), (std::vector<std::string>{"Sweep", "Budget"}));
    // Nine noise, frequency and power names, twelve S names, two SNR names.
    const std::vector<std::string> budget = texts(SysGetResponse("ONE", "Budget", "Data Table"));
    ASSERT_EQ(budget.size(), 23u);
    EXPECT_EQ(budget.front(), "NF cum");
    EXPECT_EQ(budget[9], "S11 cum");
    EXPECT_EQ(budget.back(), "SNR delta");
}

TEST_F(Analysis, SweepOfTwoVariablesRunsTheFirstFastest) {
    ASSERT_EQ(analyse(kSwept), 1) << all();
    // Two reports per point, the first before it runs.
    std::vector<std::string> points;
    for (const Progress& p : g_progress) {
        EXPECT_EQ(p.run, "SW");
        EXPECT_EQ(p.var1, "K");
        EXPECT_EQ(p.var2, "A");
        const std::string pair = p.value1 + "/" + p.value2;
        if (points.empty() || points.back() != pair) points.push_back(pair);
    }
    const std::vector<std::string> want{"1 /10 ", "2 /10 ", "3 /10 ", "1 /20 ", "2 /20 ", "3 /20 ",
                                        "1 /30 ", "2 /30 ", "3 /30 ", "1 /40 ", "2 /40 ", "3 /40 "};
    EXPECT_EQ(points, want);
    EXPECT_EQ(texts(SysGetSweeps()), std::vector<std::string>{"SW"});
    EXPECT_EQ(texts(SysGetDomains("SW")), (std::vector<std::string>{"Sweep", "Time", "Spectral"}));
    EXPECT_EQ(texts(SysGetResponse("SW", "Sweep", "Rectangular Plot")), std::vector<std::string>{"R(RM)"});
    EXPECT_EQ(texts(SysGetResponse("SW", "Time", "Rectangular Plot")), std::vector<std::string>{"P(X)"});
    EXPECT_EQ(texts(SysGetFirstSweep("SW", "Sweep")), (std::vector<std::string>{"K", "A"}));
    EXPECT_EQ(texts(SysGetSecondSweep("SW", "Sweep", "K")), std::vector<std::string>{"A"});
}

TEST_F(Analysis, OneRunWithoutSweepOrSource) {
    ASSERT_EQ(analyse("SYS\nC: RCONST 1 CONSTANT=1 NSAMP=4 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\nSYS_NAME: S\nEND\n"), 1)
        << all();
    ASSERT_FALSE(g_progress.empty());
    for (const Progress& p : g_progress) {
        EXPECT_EQ(p.run, "<none>");
        EXPECT_EQ(p.var1 + p.value1 + p.var2 + p.value2, "");
    }
    EXPECT_EQ(texts(SysGetDomains("")), (std::vector<std::string>{"Time", "Spectral"}));
}

TEST_F(Analysis, StopInTheSecondOfThreeRuns) {
    std::string text = "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nC: 2POR 1 2\nEND\nSOURCE\n";
    for (const char* s : {"R1", "R2", "R3"}) text += std::string(s) + ": FREQ STEP 1GHZ 2GHZ 0.01GHZ\n";
    text += "END\n";
    int polls = 0;
    g_stop = [&] { return ++polls > 150 ? 1 : 0; };  // one poll per point of a run
    EXPECT_EQ(analyse(text), 2) << all();
    EXPECT_EQ(SysRemoveSigFile(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "design.sig"));                        // a stopped run writes no summary
    EXPECT_EQ(texts(SysGetSources()), (std::vector<std::string>{"R1", "R2", "R3"}));  // queries still answer
}

TEST_F(Analysis, RunLimitAndRfSystemWithoutSource) {
    std::string text = "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nC: 2POR 1 2\nEND\nSOURCE\n";
    for (int i = 0; i < 31; ++i) text += "S" + std::to_string(i) + ": FREQ 1GHZ\n";
    EXPECT_EQ(analyse(text + "END\n"), 0);
    EXPECT_TRUE(has("The number of SOURCE or SWEEP is limited to 30.")) << all();
    EXPECT_EQ(analyse("SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nC: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0);
    EXPECT_TRUE(has("The system C needs at least one RF source for RF analysis.")) << all();
}

TEST_F(Analysis, ReloadedRunAnswersAsTheAnalysedOne) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    const auto domains = texts(SysGetDomains("SRC"));
    const auto responses = texts(SysGetResponse("SRC", "Sweep", "Polar Plot"));
    ASSERT_EQ(reload(), 1) << all();
    EXPECT_EQ(texts(SysGetSources()), std::vector<std::string>{"SRC"});
    EXPECT_EQ(texts(SysGetDomains("SRC")), domains);
    EXPECT_EQ(texts(SysGetResponse("SRC", "Sweep", "Polar Plot")), responses);
    EXPECT_EQ(texts(SysGetFirstSweep("SRC", "Sweep")), std::vector<std::string>{"FREQ [HZ]"});
    SysSetSourceDomainOutputType("SRC", "Sweep", "Rectangular Plot");
    SysValueList* v = SysGetSweepValues("FREQ");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->count, 11);
    SysFreeValuesList(v);
}

TEST_F(Analysis, FullStoreReportsAndKeepsTheEarlierResults) {
    ASSERT_EQ(analyse(kSwept), 1) << all();
    EXPECT_EQ(fm_closer(), 0);
    const auto earlier = std::filesystem::file_size(dir / "design.sig");
    // A file-size limit below what the next run writes.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big =
        "SYS\nC: RCONST 1 CONSTANT=1 NSAMP=50000 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\nSYS_NAME: S\nEND\n";
    const int state = analyse(big);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(has("Error in data storage.")) << all();
    EXPECT_EQ(SysRemoveSigFile(), 1);
    EXPECT_EQ(fm_closer(), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "design.sig"), earlier);
    ASSERT_EQ(fm_openr(net.c_str()), 0);
    ASSERT_EQ(SysGetDataFromSigFile(net.c_str(), host_collect), 1) << all();
    EXPECT_EQ(texts(SysGetSweeps()), std::vector<std::string>{"SW"});
}

// The port count a results file keeps for its RF system must be that of the S matrices it
// stores: a file naming far more ports is refused instead of offering their responses.
TEST_F(Analysis, ReloadOfAnRfRunWithMorePortsThanItsMatricesIsRefused) {
    for (const int32_t ports : {3000, -1, 3}) {
        SCOPED_TRACE(ports);
        ASSERT_EQ(analyse(kChain), 1) << all();
        const int state = reload_changed([&](std::string& bytes) {
            // The summary: the snapshot's size and two probe counts, then the snapshot, its port count
            // second.
            const int32_t size = 1344;  // the snapshot of the run state
            const size_t at = bytes.rfind(std::string(reinterpret_cast<const char*>(&size), 4));
            ASSERT_NE(at, std::string::npos);
            int32_t was = 0;
            std::memcpy(&was, &bytes[at + 16], 4);
            ASSERT_EQ(was, 2);
            std::memcpy(&bytes[at + 16], &ports, 4);
        });
        EXPECT_EQ(state, 0);
        EXPECT_EQ(texts(SysGetResponse("SRC", "Sweep", "Rectangular Plot")), std::vector<std::string>{});
        EXPECT_EQ(fm_closer(), 0);
    }
}

TEST_F(Analysis, NetlistOfMoreSystemsThanTheResultsFileNames) {
    // The file names at most 10 000 systems; the simulated one, the last, is among those kept.
    std::string text;
    for (int i = 0; i <= 10000; ++i)
        text += "SYS\nA: ATTE* 1 2 ATTENUATION=1dB\nS" + std::to_string(i) + ": 2POR 1 2\nEND\n";
    ASSERT_EQ(analyse(text + "SOURCE\nSRC: FREQ 1GHZ\nEND\n"), 1) << all();
    ASSERT_EQ(reload(), 1) << all();
    EXPECT_EQ(texts(SysGetDomains("SRC")), (std::vector<std::string>{"Sweep"}));
}

TEST_F(Analysis, AnExportMetByAnExceptionAnswersItsFailureAndTheHostGoesOn) {
    struct HostFault {};
    // A host callback that throws is the exception inside the export.
    const SysMessageCallback throwing = [](SysMessageList*) -> int { throw HostFault{}; };
    ASSERT_EQ(fm_open(net.c_str()), 0);
    EXPECT_EQ(SysParsing("SYS\nA: TWO 1 2\nEND\n", net.c_str(), throwing), 1);  // a warning to deliver
    EXPECT_EQ(SysRemoveSigFile(), 1);
    g_stop = []() -> int { throw HostFault{}; };
    EXPECT_EQ(analyse(kSwept), 0);
    EXPECT_EQ(SysRemoveSigFile(), 1);  // nothing to keep
    EXPECT_EQ(SysGetSweeps(), nullptr);
    // The same engine parses, runs and reloads again.
    g_stop = nullptr;
    ASSERT_EQ(analyse(kSwept), 1) << all();
    EXPECT_EQ(texts(SysGetSweeps()), std::vector<std::string>{"SW"});
    ASSERT_EQ(reload(), 1) << all();
    EXPECT_EQ(texts(SysGetSweeps()), std::vector<std::string>{"SW"});
}

}  // namespace
