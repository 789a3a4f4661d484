// Converters, arithmetic and routing blocks on the cases that define them, and what they do at the
// limits of a wire.
#include "chain.h"

namespace {

class Convert : public Chain {};

TEST_F(Convert, ConvertersArithmeticAndRouting) {
    const double r2 = std::sqrt(2.0);
    const BlockCase cases[] = {
        // The first bit is the least significant; a fourth bit waits for its group.
        {"BMEN 1 9 NB=3", {{1, 0, 1, 1}}, {5}, false, 3},
        {"MBEN 1 9 NB=3", {{6, 2.5, -1}}, {0, 1, 1, 1, 1, 0, 1, 1, 1}, false, 1.0 / 3},
        {"SRER 1 9 EF=4", {{1, 2}}, {1, 0, 0, 0, 2, 0, 0, 0}, false, 0.25},
        {"SRDR 1 9 DF=3", {{1, 2, 3, 4, 5, 6, 7}}, {1, 4}, false, 3},
        {"RTOC 1 9 PHASE=45", {{2}}, {r2, r2}},
        {"CTOR 1 9 PHASE=90", {{1, 2}}, {2}, true},
        {"RADD 1 2 9", {{1, 2, 3, 4}, {10, 20}}, {11, 22}},
        {"RSUB 1 2 9", {{1, 2}, {10, 30}}, {-9, -28}},
        {"CINT 1 2 9", {{1, 1}, {1, 1.0000001}}, {0, 1}},
        {"CSCALE 1 9 GAIN=2 PHASE=90", {{1, 0}}, {0, 2}, true},
        {"RSCALE 1 9 GAIN=-3", {{1, 0.5}}, {-3, -1.5}},
        {"RDELAY 1 9 D=3", {{1, 2}}, {0, 0, 0, 1, 2}},
        {"RDELAY 1 9 D=0", {{1, 2}}, {1, 2}},
        {"CDELAY 1 9 D=1", {{1, 2}}, {0, 0, 1, 2}, true},
        {"RTOGGLE 1 2 9 NS=2", {{1, 2, 3, 4}, {5, 6, 7, 8}}, {1, 2, 7, 8}},
        {"RMUX 1 2 9 NSAMP_FROM_INPUT1=2 NSAMP_FROM_INPUT2=1", {{1, 2, 3, 4}, {-1, -2}}, {1, 2, -1, 3, 4, -2}},
        {"CMUX 1 2 9 NSAMP_FROM_INPUT1=1 NSAMP_FROM_INPUT2=1",
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         {1, 2, 5, 6, 3, 4, 7, 8},
         true},
    };
    for (const BlockCase& c : cases) check(c, 1e-7);
}

TEST_F(Convert, ForkAndDemultiplexerOutputs) {
    struct Case {
        const char* block;
        Values in, first, second;
    } cases[] = {
        {"RFORK 1 8 9", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"RDMUX 1 8 9 NSAMP_TO_OUTPUT1=1 NSAMP_TO_OUTPUT2=2", {1, 2, 3, 4, 5, 6}, {1, 4}, {2, 3, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        ASSERT_TRUE(run_with({c.in}, false, std::string("B: ") + c.block + "\nP: SP 8 NAME=A\nQ: SP 9 NAME=B\n"))
            << all();
        expect_near(probe("P(A)"), c.first);
        expect_near(probe("Q(B)"), c.second);
    }
}

TEST_F(Convert, SinkTakesEverything) {
    // More samples than a wire holds: they pass only if the sink empties its input every call.
    ASSERT_TRUE(parse_system("A: RCONST 1 CONSTANT=1 NSAMP=3000 SAMPLE_RATE=1KHZ\nS: SINK 1\n")) << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(blk_run_counters.source_samples, 3000);
    EXPECT_TRUE(g_blk_msgs.empty()) << all();
}

TEST_F(Convert, TwoInputsMustShareRateAndCarrier) {
    struct Case {
        const char* second;
        const char* message;
    } cases[] = {
        {"B: RCONST 2 CONSTANT=1 NSAMP=2 SAMPLE_RATE=2KHZ\n", "due to different input sampling rates."},
        // CTOR keeps the carrier: far above the rate, the loop leaves it on the real wire.
        {"O: OSC 3 NSAMP=2 SAMPLE_RATE=1KHZ PLO=10DBM FLO=1MHZ\nB: CTOR 3 2 PHASE=0\n",
         "due to different input center frequencies."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        ASSERT_TRUE(parse_system(std::string("A: RCONST 1 CONSTANT=1 NSAMP=2 SAMPLE_RATE=1KHZ\n") + c.second +
                                 "R: RADD 1 2 4\nP: SP 4 NAME=X\n"))
            << all();
        EXPECT_EQ(analyse(), 0);
        EXPECT_TRUE(has(c.message)) << all();
    }
}

TEST_F(Convert, CarrierOfTheProjectionIsUpconverted) {
    // 1 kHz at 10 kHz: the real projection of a constant envelope becomes a passband cosine.
    const Values v = [&] {
        EXPECT_TRUE(
            parse_system("O: OSC 1 NSAMP=4 SAMPLE_RATE=10KHZ PLO=10DBM FLO=1KHZ\nC: CTOR 1 2 PHASE=0\n"
                         "P: SP 2 NAME=X\n"))
            << all();
        EXPECT_EQ(analyse(), 1) << all();
        return probe("P(X)");
    }();
    const double a = std::sqrt(2 * 50 * 0.01);
    ASSERT_EQ(v.size(), 4u);
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(v[n], a * std::cos(2 * M_PI * 1000 * n * 1e-4), 1e-12);
    EXPECT_EQ(record("P(X)")->carrier, 0);
}

TEST_F(Convert, DelayLongerThanOneCallStillDelaysFully) {
    // 1500 zeros cannot come in one call of 1025 samples; the rest follow before the input.
    ASSERT_TRUE(run_with({{7, 8}}, false, "D: RDELAY 1 9 D=1500\nP: SP 9 NAME=X\n")) << all();
    const Values v = probe("P(X)");
    ASSERT_EQ(v.size(), 1502u);
    for (size_t i = 0; i < 1500; ++i) ASSERT_EQ(v[i], 0) << i;
    EXPECT_EQ(v[1500], 7);
    EXPECT_EQ(v[1501], 8);
}

TEST_F(Convert, RateFactorBeyondTheBlockSizeEndsTheBlock) {
    // 2000 zeros per sample can never fit a wire of MAX_BLOCK_SIZE samples.
    ASSERT_TRUE(parse_system("A: RCONST 1 CONSTANT=1 NSAMP=2 SAMPLE_RATE=1KHZ\nE: SRER 1 2 EF=2000\nP: SP 2 NAME=X\n"))
        << all();
    analyse();
    EXPECT_TRUE(has("The element E inside the system S requires a minimum number of input samples which exceeds 1025"))
        << all();
}

}  // namespace
