// Walsh codes, the long-code generator's data, interleavers and NRZ levels; logic gates,
// flip-flops, the clock divider and the clock source.
#include <algorithm>
#include <filesystem>

#include "chain.h"

namespace {

class Codes : public Chain {};

TEST_F(Codes, WalshRowsAreOrthogonal) {
    // All sixteen rows of N = 4 at once, as +-1 chips: distinct rows have a zero inner product.
    std::string body;
    for (int r = 0; r < 16; ++r)
        body += "G" + std::to_string(r) + ": WALSHGEN " + std::to_string(r + 1) + " N=4 WF_NUM=" + std::to_string(r) +
                " NUM_SYMBOLS=2 BR=1KHZ\nP" + std::to_string(r) + ": SP " + std::to_string(r + 1) + " NAME=W" +
                std::to_string(r) + "\n";
    ASSERT_TRUE(parse_system(body)) << all();
    ASSERT_EQ(analyse(), 1) << all();
    std::vector<Values> rows;
    for (int r = 0; r < 16; ++r) rows.push_back(probe("P" + std::to_string(r) + "(W" + std::to_string(r) + ")"));
    for (int a = 0; a < 16; ++a) {
        ASSERT_EQ(rows[a].size(), 32u);
        EXPECT_EQ(Values(rows[a].begin(), rows[a].begin() + 16), Values(rows[a].begin() + 16, rows[a].end()));
        for (int b = 0; b < 16; ++b) {
            double dot = 0;
            for (int c = 0; c < 16; ++c) dot += (1 - 2 * rows[a][c]) * (1 - 2 * rows[b][c]);
            EXPECT_EQ(dot, a == b ? 16 : 0) << a << " " << b;
        }
    }
    // Row 5 of the doubling from (0) starts 0, 1, 0, 1.
    EXPECT_EQ(Values(rows[5].begin(), rows[5].begin() + 4), (Values{0, 1, 0, 1}));
}

TEST_F(Codes, WalshSymbolsAndLevels) {
    const BlockCase cases[] = {
        {"WALSHGEN 9 N=2 WF_NUM=3 NUM_SYMBOLS=1 BR=1KHZ", {}, {0, 1, 1, 0}, false, 1},
        // Bits 1, 1 choose row 3 at half the input's sampling time.
        {"WALSHMOD 1 9 N=2", {{1, 1}}, {0, 1, 1, 0}, false, 0.5},
        // Samples other than 0 or 1 give their integer part's lowest bit: 2 is 0, 3 and -1 are 1.
        {"WALSHMOD 1 9 N=2", {{2, 3, -1, 0.9}}, {0, 0, 1, 1, 0, 1, 0, 1}},
        {"WALSHDEM 1 9 N=2", {{0, 1, 0, 1}}, {1, 0}, false, 2},
        // No row matches: N zeros.
        {"WALSHDEM 1 9 N=2", {{1, 1, 1, 1, 0, 0, 1, 1}}, {0, 0, 0, 1}},
        {"BTONRZ 1 9", {{0, 1, 0.49}}, {1, -1, 1}},
        {"NRZTOB 1 9", {{1, -1, 0}}, {0, 1, 0}},
    };
    for (const BlockCase& c : cases) check(c);
}

TEST_F(Codes, LongCodeNeedsAMaskOf42Values) {
    ASSERT_TRUE(parse_system("G: LONGCD95 9 M NB=4 BR=1KHZ INITIAL_CONTENT=1\nP: SP 9 NAME=X\n",
                             "DAT\nM:\nXY\n0 1\n1 1\nEND\n"))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("An error was encountered while processing the mask data for the LONGCD95 component.")) << all();
}

TEST_F(Codes, InterleaversAndTheirPermutations) {
    Values x;
    for (int i = 0; i < 40; ++i) x.push_back(i);
    // A random permutation of blocks of 8, and its inverse, restore the order block by block.
    ASSERT_TRUE(run_with({x}, false,
                         "I: INTLV 1 2 BLOCK_SIZE=8 RANDOM_SEED=5\nD: DEILV 2 9 BLOCK_SIZE=8 RANDOM_SEED=5\n"
                         "P: SP 9 NAME=X\nQ: SP 2 NAME=Y\n"))
        << all();
    EXPECT_EQ(probe("P(X)"), x);
    const Values mixed = probe("Q(Y)");
    ASSERT_EQ(mixed.size(), 40u);
    EXPECT_NE(mixed, x);
    for (int b = 0; b < 5; ++b) {
        Values block(mixed.begin() + 8 * b, mixed.begin() + 8 * b + 8);
        std::sort(block.begin(), block.end());
        EXPECT_EQ(block, Values(x.begin() + 8 * b, x.begin() + 8 * b + 8));
    }
    // The table from a file, which needs no write permission.
    write("perm.mat", "2\n3\n1\n");
    std::filesystem::permissions(dir / "perm.mat", std::filesystem::perms::owner_read);
    ASSERT_TRUE(parse_with({{10, 11, 12}}, false, "I: INTLV 1 9 P BLOCK_SIZE=3 RANDOM_SEED=-1\nQ: SP 9 NAME=X\n",
                           "P: FILE=perm.mat\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(probe("Q(X)"), (Values{11, 12, 10}));
}

TEST_F(Codes, PermutationFileMustHoldEachPositionOnce) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"2 3\n", "entry 3 is missing or no whole number."},
        {"2 x 1\n", "entry 2 is missing or no whole number."},
        {"0 1 2\n", "entry 1 is 0."},
        {"1 4 2\n", "entry 2 is 4."},
        {"2 2 1\n", "entry 2 repeats 2."},
    };
    for (const char* block : {"INTLV", "DEILV"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(block) + " " + c.text);
            write("perm.mat", c.text);
            ASSERT_TRUE(parse_with({{10, 11, 12}}, false,
                                   std::string("I: ") + block + " 1 9 P BLOCK_SIZE=3 RANDOM_SEED=-1\nQ: SP 9 NAME=X\n",
                                   "P: FILE=perm.mat\n"))
                << all();
            EXPECT_EQ(analyse(), 0);
            EXPECT_TRUE(has("perm.mat must hold 3 different whole numbers from 1 to 3: " + std::string(c.fault)))
                << all();
        }
}

TEST_F(Codes, GatesAndSelectorsAsOneTruthTable) {
    // Levels: high from 0.5 on. Every combination of inputs, one per sample.
    struct Case {
        const char* block;
        std::vector<Values> in;
        Values want;
        Values second = {};  // TBDMUX's y1
    } cases[] = {
        {"XOR 1 2 9", {{0, 0, 1, 1, 0.49, 0.7}, {0, 1, 0, 1, 0.5, 1.0}}, {0, 1, 1, 0, 1, 0}},
        {"OR 1 2 9", {{0, 0, 1, 1}, {0, 1, 0, 1}}, {0, 1, 1, 1}},
        {"AND 1 2 9", {{0, 0, 1, 1}, {0, 1, 0, 1}}, {0, 0, 0, 1}},
        {"NOR 1 2 9", {{0, 0, 1, 1}, {0, 1, 0, 1}}, {1, 0, 0, 0}},
        {"NAND 1 2 9", {{0, 0, 1, 1}, {0, 1, 0, 1}}, {1, 1, 1, 0}},
        {"INV 1 9", {{0, 1, 0.5, NAN}}, {1, 0, 0, 1}},
        {"TBMUX 1 2 3 9",
         {{0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1}},
         {0, 0, 0, 1, 1, 0, 1, 1}},
        {"TBDMUX 1 2 9 8", {{0, 0, 1, 1}, {0, 1, 0, 1}}, {0, 1, 1, 1}, {1, 0, 1, 1}},
        // The latch (d, enable) follows d while enabled and holds otherwise.
        {"LATCH 1 2 9", {{1, 0, 1, 0, 1}, {0, 1, 1, 0, 0}}, {0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const std::string second = c.second.empty() ? "" : "Q: SP 8 NAME=Y\n";
        ASSERT_TRUE(run_with(c.in, false, std::string("B: ") + c.block + "\nP: SP 9 NAME=X\n" + second)) << all();
        EXPECT_EQ(probe("P(X)"), c.want);
        EXPECT_EQ(probe("Q(Y)"), c.second);
    }
}

TEST_F(Codes, FlipFlopsOnRisingEdges) {
    struct Case {
        const char* block;
        std::vector<Values> in;
        Values q, qbar;
    } cases[] = {
        // DFF (clear, clock, d, preset): d taken only where the clock rises; a clock that starts
        // high takes nothing on its first sample.
        {"DFF 1 2 3 4 9 8",
         {{1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 0, 1}, {1, 1, 0, 1, 1, 0}, {1, 1, 1, 1, 1, 1}},
         {0, 0, 0, 0, 0, 0},
         {1, 1, 1, 1, 1, 1}},
        {"DFF 1 2 3 4 9 8",
         {{1, 1, 1, 1, 1, 1}, {0, 1, 0, 1, 1, 0}, {1, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}},
         {0, 1, 1, 0, 0, 0},
         {1, 0, 0, 1, 1, 1}},
        // Clear and preset, active low: both low set both outputs; the forced value is kept.
        {"DFF 1 2 3 4 9 8",
         {{0, 1, 0, 1, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 1, 1}},
         {1, 1, 0, 0, 0},
         {1, 0, 1, 1, 1}},
        // JKFF (clear, k, clock, j, preset) toggles with j = k = 1 at every rising edge.
        {"JKFF 1 2 3 4 5 9 8",
         {{1, 1, 1, 1, 1, 1, 1},
          {1, 1, 1, 1, 1, 1, 1},
          {0, 1, 0, 1, 1, 0, 1},
          {1, 1, 1, 1, 1, 1, 1},
          {1, 1, 1, 1, 1, 1, 1}},
         {0, 1, 1, 0, 0, 0, 1},
         {1, 0, 0, 1, 1, 1, 0}},
        // j = 1, k = 0 sets; j = 0, k = 1 resets; both 0 hold.
        {"JKFF 1 2 3 4 5 9 8",
         {{1, 1, 1, 1, 1, 1, 1},
          {0, 0, 1, 1, 0, 0, 0},
          {0, 1, 0, 1, 0, 1, 1},
          {1, 1, 0, 0, 0, 0, 0},
          {1, 1, 1, 1, 1, 1, 1}},
         {0, 1, 1, 0, 0, 0, 0},
         {1, 0, 0, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        ASSERT_TRUE(run_with(c.in, false, std::string("B: ") + c.block + "\nP: SP 9 NAME=X\nQ: SP 8 NAME=Y\n"))
            << all();
        EXPECT_EQ(probe("P(X)"), c.q);
        EXPECT_EQ(probe("Q(Y)"), c.qbar);
    }
}

TEST_F(Codes, ClockDividerAndClockSource) {
    // DIVN at successive rising edges of a clock rising every other sample.
    Values clock;
    for (int k = 0; k < 9; ++k) clock.insert(clock.end(), {0, 1});
    const Values y = run_block({"DIVN 1 9 N=4 N0=1", {clock}, {}});
    Values at_edges;
    for (size_t k = 1; k < y.size(); k += 2) at_edges.push_back(y[k]);
    EXPECT_EQ(at_edges, (Values{1, 0, 0, 1, 1, 0, 0, 1, 1}));
    // DCLK writes nothing in its first call, then high for half of each period of 4 samples.
    ASSERT_TRUE(parse_system("C: DCLK 9 PERIOD=4MS DELAY=0 DUTY=0.5 NSAMP=10 SAMPLE_RATE=1KHZ\nP: SP 9 NAME=X\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(probe("P(X)"), (Values{1, 1, 0, 0, 1, 1, 0, 0, 1, 1}));
    // After a delay of 2.5 ms: two low samples, then the clock.
    ASSERT_TRUE(parse_system("C: DCLK 9 PERIOD=4MS DELAY=2.5MS DUTY=0.25 NSAMP=8 SAMPLE_RATE=1KHZ\nP: SP 9 NAME=X\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(probe("P(X)"), (Values{0, 0, 1, 0, 0, 0, 1, 0}));
}

TEST_F(Codes, CountsTheBlocksCannotUseAreRefused) {
    // A modulus that truncates to 0, and Walsh tables of no row or of more chips than any wire holds.
    struct Case {
        const char* block;
        const char* message;
    } cases[] = {
        {"DIVN 1 9 N=0.5 N0=0",
         "For the element DIVN, the value 5.000e-01 assigned to the parameter N is out of range."},
        {"WALSHMOD 1 9 N=0.5",
         "For the element WALSHMOD, the value 5.000e-01 assigned to the parameter N is out of range."},
        {"WALSHDEM 1 9 N=0",
         "For the element WALSHDEM, the value 0.000e+00 assigned to the parameter N is out of range."},
        {"WALSHDEM 1 9 N=31",
         "For the element WALSHDEM, the value 3.100e+01 assigned to the parameter N is out of range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_FALSE(parse_system(std::string("C: DCLK 1 PERIOD=4MS DELAY=0 DUTY=0.5 NSAMP=10 SAMPLE_RATE=1KHZ\nD: ") +
                                  c.block + "\nP: SP 9 NAME=X\n"));
        EXPECT_TRUE(has(c.message)) << all();
    }
}

}  // namespace
