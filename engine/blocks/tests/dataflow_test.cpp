// The dataflow run: checks of a system when it is read, fan-outs, feedback loops, nested systems
// and their probe names, and the protocol's limits.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "blktest.h"
#include "dfbatch.h"
#include "element.h"

namespace {

class Dataflow : public BlockTest {
protected:
    std::vector<double> run(const std::string& body, const std::string& before = "") {
        EXPECT_TRUE(parse_system(body, before)) << all();
        EXPECT_EQ(analyse(), 1) << all();
        return probe("P(X)");
    }
};

TEST_F(Dataflow, ChecksWhenTheSystemIsRead) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"B: BSRC 1 NB=3 BR=1KHZ SEED=1\nC: CONJ 1 2\nP: SP 2 NAME=X\n",
         "The output and input(s) connected at node 1 in system S must have the same type."},
        {"B: BSRC 1 NB=3 BR=1KHZ SEED=1\nC: BSRC 1 NB=3 BR=1KHZ SEED=2\nP: SP 1 NAME=X\n",
         "Multiple functional/DSP output connections were detected at node 1 in the system S."},
        {"B: BSRC 1 NB=3 BR=1KHZ SEED=1\nM: PSKMOD 1 2 3 M=2\nP: SP 2 NAME=X\n",
         "The chain for system S is broken at node 3."},
        {"M: PSKDEM 1 2 3 M=2\nP: SP 3 NAME=X\n", "No source elements are used in the system S."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_FALSE(parse_system(c.body));
        EXPECT_TRUE(has(c.message)) << all();
    }
}

TEST_F(Dataflow, FanOutServesEveryConsumer) {
    // Thirty consumers of one node: one fan-out with thirty outputs, each sample copied to all.
    std::string body = "C: RCONST 1 CONSTANT=2 NSAMP=4 SAMPLE_RATE=1KHZ\n";
    for (int k = 0; k < 30; ++k) body += "P" + std::to_string(k) + ": SP 1 NAME=X" + std::to_string(k) + "\n";
    ASSERT_TRUE(parse_system(body)) << all();
    int fanouts = 0;
    for (int i = 0; i < sys()->nfunc; ++i) fanouts += sys()->func[i]->id == ELT_ID_FANOUT;
    EXPECT_EQ(fanouts, 1);
    ASSERT_EQ(analyse(), 1) << all();
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(probe("P" + std::to_string(k) + "(X" + std::to_string(k) + ")"), (std::vector<double>{2, 2, 2, 2}));
}

TEST_F(Dataflow, FeedbackLoopStartsFromOnePreloadedZero) {
    // x[n] = 1 + conj(x[n-1]) around the loop, x[-1] the preloaded zero.
    const std::vector<double> v =
        run("C: CCONST 1 REAL_CONST=1 IMAG_CONST=0 NSAMP=5 SAMPLE_RATE=1KHZ\nA: CADD 1 3 2\n"
            "J: CONJ 2 3\nP: SP 2 NAME=X\n");
    EXPECT_EQ(v, (std::vector<double>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0}));
    EXPECT_TRUE(sys()->flags & SF_FEEDBACK);
    // The next run starts again from one zero sample.
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(probe("P(X)"), v);
}

TEST_F(Dataflow, NestedSystemsAndTheirProbeNames) {
    // A subsystem with one input and one output, used twice: two instances, two qualified names.
    const std::string sub = "SYS\nN: CONJ 1 2\nQ: SP 2 NAME=IN\nU: 2POR 1 2\nEND\n";
    ASSERT_TRUE(
        parse_system("C: CCONST 1 REAL_CONST=1 IMAG_CONST=2 NSAMP=3 SAMPLE_RATE=1KHZ\nX1: U 1 2\nX2: U 2 3\n"
                     "P: SP 3 NAME=X\n",
                     sub))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(probe("P(X)"), (std::vector<double>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(probe("Q(X1.IN)"), (std::vector<double>{1, -2, 1, -2, 1, -2}));
    EXPECT_EQ(probe("Q(X2.IN)"), (std::vector<double>{1, 2, 1, 2, 1, 2}));
}

TEST_F(Dataflow, QualifiedProbeName) {
    ElementRecord e{};
    char name[] = "P1";
    e.probe = static_cast<char*>(std::malloc(9));
    std::strcpy(e.probe, name);
    const char* path[] = {"TOP", "SUB  "};
    blk_probe_qualified_name(&e, "X       ", path, 2);
    EXPECT_STREQ(e.probe, "X(TOP.SUB.P1)");
    // Qualifying again starts from the probe's own name.
    blk_probe_qualified_name(&e, "Y", nullptr, 0);
    EXPECT_STREQ(e.probe, "Y(P1)");
    std::free(e.probe);
}

TEST_F(Dataflow, ElementWithoutRoutineStopsTheRun) {
    ASSERT_TRUE(parse_system(
        "B: BSRC 1 NB=4 BR=1KHZ SEED=1\nG: GMSK* 1 2 3 NB=1 MODULATION_INDEX=0.5 NUM_SAMPLES=8 NORMALIZED_BW=0.3 RESPONSE_LENGTH=4\nP: SP 2 NAME=X\nQ: SP 3 NAME=Y\n"))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("No calc routine for this element!")) << all();
    EXPECT_TRUE(has("Error in processing the element G inside the system S.")) << all();
}

TEST_F(Dataflow, DifferentSamplingTimesAtATwoInputBlock) {
    ASSERT_TRUE(parse_system(
        "A: RCONST 1 CONSTANT=1 NSAMP=3 SAMPLE_RATE=1KHZ\nB: RCONST 2 CONSTANT=1 NSAMP=3 SAMPLE_RATE=2KHZ\n"
        "D: PSKDEM 1 2 3 M=2\nP: SP 3 NAME=X\n"))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("Error processing the element D inside the system S due to different input sampling rates."))
        << all();
}

TEST_F(Dataflow, InputRequestBeyondMaxBlockSize) {
    // QAMMOD of 2^12 levels asks for 12 bits at once; with MAX_BLOCK_SIZE 8 it never can.
    ASSERT_TRUE(
        parse("MAX_BLOCK_SIZE: 8\nSYS\nB: BSRC 1 NB=40 BR=1KHZ SEED=1\nM: QAMMOD 1 2 3 M=4096\nP: SP 2 NAME=X\n"
              "Q: SP 3 NAME=Y\nSYS_NAME: S\nEND\n"))
        << all();
    analyse();
    EXPECT_TRUE(has("requires a minimum number of input samples which exceeds 8 samples = MAX_BLOCK_SIZE.")) << all();
}

TEST_F(Dataflow, UpconversionOfCarrierOutputs) {
    // A 1 kHz envelope at 0.1 ms becomes real passband samples; at 1 ms it keeps its carrier.
    std::vector<double> v = run("O: OSC 1 NSAMP=3 SAMPLE_RATE=10KHZ PLO=10DBM FLO=1KHZ\nP: SP 1 NAME=X\n");
    for (int m = 0; m < 3; ++m) {
        EXPECT_NEAR(v[2 * m], std::cos(2 * M_PI * 1000 * m * 1e-4), 1e-12);
        EXPECT_EQ(v[2 * m + 1], 0);
    }
    EXPECT_EQ(record("P(X)")->carrier, 0);
    v = run("O: OSC 1 NSAMP=3 SAMPLE_RATE=1KHZ PLO=10DBM FLO=1KHZ\nP: SP 1 NAME=X\n");
    EXPECT_EQ(record("P(X)")->carrier, 1000);
}

TEST_F(Dataflow, RunsRepeatBitForBit) {
    const std::string body =
        "B: BSRC 1 NB=500 BR=1KHZ SEED=3\nM: PSKMOD 1 2 3 M=2\nN: AWGN 2 4 SNR=2 PIN=1 SEED=4\n"
        "O: AWGN 3 5 SNR=2 PIN=1 SEED=6\nD: PSKDEM 4 5 6 M=2\nP: SP 6 NAME=X\n";
    const std::vector<double> first = run(body);
    ASSERT_EQ(first.size(), 500u);
    EXPECT_EQ(run(body), first);
}

// Filters on both axes, and noise channels drawing from the generator the bit source draws from,
// against the values worked from the blocks' definitions and the loop's calling order
// (data/make_chain_refs.py): a change in the order of the draws, in a tap or in a decision shows.
TEST_F(Dataflow, FilterAndNoiseChainsGiveTheValuesOfTheirDefinitions) {
    std::map<std::string, std::vector<double>> want;
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/blocks/tests/data/chains.txt");
    ASSERT_TRUE(in.good());
    for (std::string text; std::getline(in, text);) {
        std::istringstream s(text);
        std::string name, word;
        s >> name;
        while (s >> word) want[name].push_back(std::strtod(word.c_str(), nullptr));
    }
    auto expect = [&](const std::string& name, double tolerance) {
        SCOPED_TRACE(name);
        const std::vector<double> got = probe("P" + name + "(" + name + ")");
        const std::vector<double>& w = want[name];
        ASSERT_EQ(got.size(), w.size());
        ASSERT_FALSE(w.empty());
        int off = 0;
        for (size_t i = 0; i < w.size(); ++i)
            if (!(std::fabs(got[i] - w[i]) <= tolerance) && off++ < 5)
                ADD_FAILURE() << i << ": " << got[i] << " " << w[i];
        EXPECT_EQ(off, 0);
    };
    const std::string source = "B: BSRC 1 NB=400 BR=1KHZ SEED=1\nM: QAMMOD 1 2 3 M=4\n";
    const std::string rrc = " FC=250HZ BETA=0.35 FILT_LENGTH=33\n";
    // Filters straight into probes.
    ASSERT_TRUE(
        parse_system(source + "T1: RRCF 2 4" + rrc + "T2: RRCF 3 5" + rrc + "PTI: SP 4 NAME=TI\nPTQ: SP 5 NAME=TQ\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    expect("TI", 1e-12);
    expect("TQ", 1e-12);
    // Filters of two lengths before the noise and matched ones after it, as far as the decisions.
    ASSERT_TRUE(parse_system(source + "T1: RRCF 2 4" + rrc + "T2: GLPF 3 5 FB=300HZ FILT_LENGTH=17\n" +
                             "N1: AWGN 4 6 SNR=1 PIN=1 SEED=2\nN2: AWGN 5 7 SNR=1 PIN=1 SEED=3\nR1: RRCF 6 8" + rrc +
                             "R2: RRCF 7 9" + rrc + "D: QAMDEM 8 9 10 M=4\nPRI: SP 8 NAME=RI\nPRQ: SP 9 NAME=RQ\n" +
                             "PD: SP 10 NAME=D\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    expect("RI", 1e-11);
    expect("RQ", 1e-11);
    expect("D", 0);
}

// Where the passes come round with the same counts, the loop runs many rounds at once; every probe
// value and message must be what the passes alone give, bit for bit, whatever stops the batches (a
// source's end, a second source ending first, MAX_BLOCK_SIZE, a delay's zeros) and however long a
// round is.
TEST_F(Dataflow, BatchesGiveWhatThePassesGive) {
    const std::string rrc = " FC=250HZ BETA=0.35 FILT_LENGTH=33\n";
    const std::string modem = "M: QAMMOD 1 2 3 M=4\nT1: RRCF 2 4" + rrc + "T2: RRCF 3 5" + rrc +
                              "N1: AWGN 4 6 SNR=2 PIN=1 SEED=2\nN2: AWGN 5 7 SNR=2 PIN=1 SEED=3\nR1: RRCF 6 8" + rrc +
                              "R2: RRCF 7 9" + rrc + "D: QAMDEM 8 9 10 M=4\nE: BERP 10 1 NAME=BER\n";
    const std::string probes = "P8: SP 8 NAME=I\nP10: SP 10 NAME=D\n";
    const std::string taps = "DAT\nH:\nXY\n0 0.5\n1 -0.25\n2 0.125\nEND\n";
    struct Case {
        const char* what;
        std::string before, body;
        std::vector<std::string> probes;
    } cases[] = {
        {"the modem chain, its last bit in passes",
         "",
         "B: BSRC 1 NB=1001 BR=1KHZ SEED=1\n" + modem + probes,
         {"E(BER)", "P8(I)", "P10(D)"}},
        {"the run's own seed, no reseeding",
         "RAND_SEED: 7\n",
         "B: BSRC 1 NB=600 BR=1KHZ SEED=1\n" + modem + probes,
         {"E(BER)", "P8(I)", "P10(D)"}},
        {"small wires",
         "MAX_BLOCK_SIZE: 8\n",
         "B: BSRC 1 NB=301 BR=1KHZ SEED=1\n" + modem + probes,
         {"E(BER)", "P8(I)", "P10(D)"}},
        {"sixteen levels, rounds of four passes, a Gaussian filter and taps from data",
         taps,
         "B: BSRC 1 NB=1003 BR=1KHZ SEED=4\nM: QAMMOD 1 2 3 M=16\nT1: GLPF 2 4 FB=300HZ FILT_LENGTH=17\n"
         "T2: FIR 3 5 H\nN1: AWGN 4 6 SNR=3 PIN=1 SEED=5\nN2: AWGN 5 7 SNR=3 PIN=1 SEED=6\n"
         "D: QAMDEM 6 7 8 M=16\nP6: SP 6 NAME=I\nP8: SP 8 NAME=D\n",
         {"P6(I)", "P8(D)"}},
        {"the bits delayed to meet their decisions",
         "",
         "B: BSRC 1 NB=1201 BR=1KHZ SEED=1\n" + modem.substr(0, modem.find("E: BERP")) +
             "DL: RDELAY 1 11 D=64\nE: BERP 10 11 NAME=BER\n" + probes,
         {"E(BER)", "P10(D)"}},
        {"two sources, the shorter ending first",
         "",
         "B: BSRC 1 NB=250 BR=1KHZ SEED=1\nP1: SP 1 NAME=B\nC: BSRC 2 NB=700 BR=1KHZ SEED=8\n"
         "N: AWGN 2 3 SNR=1 PIN=1 SEED=9\nP3: SP 3 NAME=N\n",
         {"P1(B)", "P3(N)"}},
    };
    auto bits = [](const std::vector<double>& v) {
        std::vector<uint64_t> b(v.size());
        if (!v.empty()) std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint64_t>> want, got;
        std::string want_messages;
        for (const bool batches : {false, true}) {
            df_set_batches(batches);
            ASSERT_TRUE(parse_system(c.body, c.before)) << all();
            const int result = analyse();
            df_set_batches(true);
            ASSERT_EQ(result, 1) << all();
            for (const std::string& p : c.probes) {
                (batches ? got : want).push_back(bits(probe(p)));
                EXPECT_FALSE((batches ? got : want).back().empty()) << p;
            }
            if (batches) {
                EXPECT_GT(df_batched_passes(), 0);
                EXPECT_EQ(all(), want_messages);
            } else {
                EXPECT_EQ(df_batched_passes(), 0);
                want_messages = all();
            }
        }
        EXPECT_EQ(got, want);
    }
}

// Worker threads run the batches as a pipeline; every probe value, message and progress report is
// what one core gives, bit for bit, in long runs of many batches and when the host stops the run.
TEST_F(Dataflow, WorkerThreadsGiveWhatOneCoreGives) {
    const std::string rrc = " FC=250HZ BETA=0.35 FILT_LENGTH=33\n";
    const std::string chain =
        "B: BSRC 1 NB=400001 BR=1KHZ SEED=1\nM: QAMMOD 1 2 3 M=4\nT1: RRCF 2 4" + rrc + "T2: RRCF 3 5" + rrc +
        "N1: AWGN 4 6 SNR=2 PIN=1 SEED=2\nN2: AWGN 5 7 SNR=2 PIN=1 SEED=3\n" + "R1: RRCF 6 8" + rrc + "R2: RRCF 7 9" +
        rrc + "D: QAMDEM 8 9 10 M=4\nE: BERP 10 1 NAME=BER\nP8: SP 8 NAME=I\nP10: SP 10 NAME=D\n";
    const std::vector<std::string> probes = {"E(BER)", "P8(I)", "P10(D)"};
    struct Run {
        std::vector<std::vector<double>> values;
        std::string messages;
        std::vector<double> progress;
        int64_t pipelined = 0;
    };
    // The host's callbacks, which must all come from this thread.
    static std::vector<double> reported;
    static int polls = 0, stop_after = 0;
    static std::thread::id host;
    static bool elsewhere = false;
    host = std::this_thread::get_id();
    auto run = [&](int workers, const char* before, int stop) {
        Run r;
        df_set_workers(workers);
        polls = 0;
        stop_after = stop;
        reported.clear();
        elsewhere = false;
        EXPECT_TRUE(parse_system(chain, before)) << all();
        g_blk_msgs.clear();
        SysAnalysisCallbacks cb{
            [](const char*, const char*, const char*, const char*, const char*, double f, const char*) {
                elsewhere = elsewhere || std::this_thread::get_id() != host;
                reported.push_back(f);
                return 0;
            },
            [] {
                elsewhere = elsewhere || std::this_thread::get_id() != host;
                return stop_after > 0 && ++polls > stop_after ? 1 : 0;
            },
            blk_collect};
        const int result = SysAnalysis(&cb);
        df_set_workers(1);
        EXPECT_EQ(result, stop > 0 ? 2 : 1) << all();
        EXPECT_FALSE(elsewhere) << "a callback from another thread";
        for (const std::string& p : probes) r.values.push_back(probe(p));
        r.messages = all();
        r.progress = reported;
        r.pipelined = df_pipelined_batches();
        return r;
    };
    for (const char* before : {"", "MAX_BLOCK_SIZE: 64\n"})
        for (const int stop_after : {0, 300}) {
            SCOPED_TRACE(testing::Message() << before << " stop after " << stop_after);
            const Run one = run(1, before, stop_after);
            EXPECT_EQ(one.pipelined, 0);
            for (int workers : {2, 4}) {
                const Run many = run(workers, before, stop_after);
                EXPECT_GT(many.pipelined, 0) << workers;
                EXPECT_EQ(many.values, one.values) << workers;
                EXPECT_EQ(many.messages, one.messages) << workers;
                EXPECT_EQ(many.progress, one.progress) << workers;
            }
        }
}

}  // namespace
