// Math functions, integrators, the correlator, the repeater, the frequency divider, the VCA and the
// data-driven FIR filter on the cases that define them.
#include "chain.h"

namespace {

class General : public Chain {};

TEST_F(General, MathFunctions) {
    // Each id reaches its own function.
    const Values x = {0.5, -0.25};
    struct Case {
        const char* name;
        double (*f)(double);
    } cases[] = {
        {"ABS", std::fabs},  {"ACOS", std::acos}, {"ASIN", std::asin}, {"ATAN", std::atan},
        {"COS", std::cos},   {"COSH", std::cosh}, {"EXP", std::exp},   {"SIN", std::sin},
        {"SINH", std::sinh}, {"TAN", std::tan},   {"TANH", std::tanh}, {"SQR", [](double v) { return v * v; }},
    };
    for (const Case& c : cases) check({(std::string(c.name) + " 1 9").c_str(), {x}, {c.f(x[0]), c.f(x[1])}});
    check({"LOG10 1 9", {{100, 0.5}}, {2, std::log10(0.5)}});
    check({"LN 1 9", {{1, 0.5}}, {0, std::log(0.5)}});
    // The domain's edges belong to it, -0 among them.
    check({"SQRT 1 9", {{4, -0.0, 0}}, {2, 0, 0}});
    check({"ACOS 1 9", {{1, -1}}, {0, M_PI}});
    check({"ASIN 1 9", {{1}}, {M_PI / 2}});
    // No lower clamp for EXP.
    check({"EXP 1 9", {{-1000}}, {0}});
    EXPECT_TRUE(g_blk_msgs.empty()) << all();
}

TEST_F(General, MathDomainStopsTheRun) {
    struct Case {
        const char* block;
        Values in, before;
        const char* value;
    } cases[] = {
        {"ACOS", {0, 1.0000001}, {M_PI / 2}, "1.000000"},
        {"ASIN", {-1.5}, {}, "-1.500000"},
        {"LN", {1, 0, 2}, {0}, "0.000000"},
        {"LOG10", {-3}, {}, "-3.000000"},
        {"SQRT", {-0.25}, {}, "-0.250000"},
        // A NaN is outside every domain.
        {"ACOS", {NAN}, {}, "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        ASSERT_TRUE(parse_with({c.in}, false, std::string("M: ") + c.block + " 1 9\nP: SP 9 NAME=X\n")) << all();
        EXPECT_EQ(analyse(), 0);
        EXPECT_TRUE(has(std::string("An out-of-range input value of ") + c.value +
                        " was detected at the input of the math function element " + c.block + "."))
            << all();
        expect_near(probe("P(X)"), c.before, 1e-7);
    }
}

TEST_F(General, MathClampsAndWarns) {
    struct Case {
        const char* block;
        Values in, want;
        std::vector<const char*> warnings;
    } cases[] = {
        {"COSH",
         {60, -60},
         {std::cosh(50.0), std::cosh(50.0)},
         {"larger than 50, the math function element COSH just took 50 ",
          "smaller than -50, the math function element COSH just took -50 "}},
        {"SINH", {-60}, {std::sinh(-50.0)}, {"smaller than -50, the math function element SINH just took -50 "}},
        {"EXP",
         {51},
         {std::exp(50.0)},
         {"large than 50, the math function element EXP just took 50 as input value. The results may not be accurate."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const Values v = run_block({(std::string(c.block) + " 1 9").c_str(), {c.in}, {}});
        expect_near(v, c.want, 1e-12 * std::fabs(c.want[0]));
        for (const char* w : c.warnings)
            EXPECT_TRUE(has(std::string("==> Some input values were detected as ") + w)) << all();
        EXPECT_EQ(g_blk_msgs.size(), c.warnings.size()) << all();
        for (const std::string& m : g_blk_msgs) EXPECT_EQ(m.rfind("WARNING>>", 0), 0u) << m;
    }
}

TEST_F(General, IntegratorsCorrelatorRepeater) {
    const BlockCase cases[] = {
        {"INTDUMP 1 9 NUM_OF_SAMPLES=4", {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, {2.5, 6.5}, false, 4},
        {"CRLTR 1 2 9 CORRELATION_LENGTH=2", {{1, 2}, {3, 4}}, {0, 4, 11, 6, 0}},
        {"SAMPREP 1 9 NOR=3", {{1, 2}}, {1, 1, 1, 2, 2, 2}, false, 1.0 / 3},
    };
    for (const BlockCase& c : cases) check(c);
    // The running sum of x Ts at Ts = 0.5 s.
    ASSERT_TRUE(
        parse_system("C: CCONST 1 REAL_CONST=1 IMAG_CONST=0 NSAMP=3 SAMPLE_RATE=2HZ\nI: CINTG 1 9\nP: SP 9 NAME=X\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    expect_near(probe("P(X)"), {0.5, 0, 1, 0, 1.5, 0});
}

TEST_F(General, IntegrateAndDumpTakesBurstsAndWaitsForRoom) {
    // Bursts of eight samples reach INTDUMP, whose consumer takes one sample a call: the output
    // fills up, and the dumps must wait without losing a sample.
    ASSERT_TRUE(
        parse_system("A: RCONST 1 CONSTANT=1 NSAMP=200 SAMPLE_RATE=1KHZ\nR: SAMPREP 1 2 NOR=8\n"
                     "I: INTDUMP 2 3 NUM_OF_SAMPLES=2\nB: RCONST 4 CONSTANT=1 NSAMP=800 SAMPLE_RATE=4KHZ\n"
                     "S: RADD 3 4 9\nP: SP 9 NAME=X\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    expect_near(probe("P(X)"), Values(800, 2.0));
}

TEST_F(General, FrequencyDivider) {
    // A phasor turning by 1 rad a sample comes out turning by 0.5 rad from its first phase.
    Values in;
    for (int n = 0; n < 6; ++n) in.insert(in.end(), {2 * std::cos(0.25 + n), 2 * std::sin(0.25 + n)});
    const Values v = run_block({"FREQ_DIV 1 9 N=2", {in}, {}, true});
    ASSERT_EQ(v.size(), 12u);
    for (int n = 0; n < 6; ++n) {
        EXPECT_NEAR(v[2 * n], 2 * std::cos(0.25 + 0.5 * n), 1e-6) << n;
        EXPECT_NEAR(v[2 * n + 1], 2 * std::sin(0.25 + 0.5 * n), 1e-6) << n;
    }
    // The carrier is divided too.
    ASSERT_TRUE(
        parse_system("O: OSC 1 NSAMP=2 SAMPLE_RATE=1KHZ PLO=10DBM FLO=1MHZ\nD: FREQ_DIV 1 9 N=4\nP: SP 9 NAME=X\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(record("P(X)")->carrier, 250e3);
}

TEST_F(General, AmplifierGainFollowsTheControl) {
    // G given by the control through _V2; in decibels a zero control leaves the signal as it is.
    struct Case {
        const char* gain;
        Values control, want;
    } cases[] = {
        {"G=_V2", {2, 0, 0, 0, -3, 0}, {2, 2, 0, 0, -3, -3}},
        {"G=6 FORMAT_G=DB", {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
        {"G=20 FORMAT_G=DB", {1, 0, 1, 0, 1, 0}, {10, 10, 10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        expect_near(
            run_block({(std::string("VCA 1 2 9 ") + c.gain).c_str(), {{1, 1, 1, 1, 1, 1}, c.control}, {}, true}),
            c.want, 1e-12);
    }
}

TEST_F(General, FirTapsFromTheDataBlock) {
    write("pulse.mat", "1\n0\n0\n0\n");
    const std::string data = "DAT\nF1: FILE=pulse.mat\nH:\nXY\n0 0.5\n1 -0.25\n2 0.125\nN: FILE=pulse.mat\nEND\n";
    ASSERT_TRUE(parse_system("F1: RFILESRC 1 F1 NSAMP=4 SAMPLE_RATE=1KHZ\nF: FIR 1 9 H\nP: SP 9 NAME=X\n", data))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    expect_near(probe("P(X)"), {0.5, -0.25, 0.125, 0});
    // A data block without a table gives no taps.
    ASSERT_TRUE(parse_system("F1: RFILESRC 1 F1 NSAMP=4 SAMPLE_RATE=1KHZ\nF: FIR 1 9 N\nP: SP 9 NAME=X\n", data))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("An error was encountered while reading the FIR tap coefficients data.")) << all();
}

}  // namespace
