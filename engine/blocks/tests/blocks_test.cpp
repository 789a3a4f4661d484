// The blocks on the cases their behaviour is defined by: each system runs once and its waveform
// probes give what the block under test produced.
#include <cmath>
#include <complex>

#include "blktest.h"

namespace {

using Values = std::vector<double>;

void expect_near(const Values& got, const Values& want, double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

class Blocks : public BlockTest {
protected:
    // Runs S and gives the waveform of probe P (NAME X).
    Values run(const std::string& body, const std::string& before = "") {
        EXPECT_TRUE(parse_system(body, before)) << all();
        EXPECT_EQ(analyse(), 1) << all();
        return probe("P(X)");
    }
};

TEST_F(Blocks, Waveforms) {
    struct Case {
        const char* source;
        Values want;
    } cases[] = {
        // Pulses of the period 5 ms between T1 and T2.
        {"W: STEP 1 NSAMP=10 SAMPLE_RATE=1KHZ PERIOD=5MS A=1 T1=1MS T2=2MS", {0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},
        // P' / 2 is 2.25 sample times: t = 2 Ts is still in the first half.
        {"W: SQRSRC 1 NSAMP=8 SAMPLE_RATE=1KHZ PERIOD=4MS A=2", {2, 2, 2, -2, 2, 2, 2, -2}},
        {"W: BGEN 1 BIT_PATTERN=6 PERIOD=3 NB=7 BR=1KHZ", {0, 1, 1, 0, 1, 1, 0}},
        {"W: RCONST 1 CONSTANT=2.5 NSAMP=3 SAMPLE_RATE=1KHZ", {2.5, 2.5, 2.5}},
        {"W: SAWTOOTH 1 NSAMP=4 SAMPLE_RATE=1KHZ PERIOD=4MS A=1", {0, 1 / 4.5, 2 / 4.5, 3 / 4.5}},
        {"W: TRIANGLE 1 NSAMP=4 SAMPLE_RATE=1KHZ PERIOD=4MS A=1", {0, 2 / 4.5, 4 / 4.5, 2 - 6 / 4.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        expect_near(run(std::string(c.source) + "\nP: SP 1 NAME=X\n"), c.want);
    }
}

TEST_F(Blocks, SourcesAnnounceTheirLengthAndEnd) {
    ASSERT_TRUE(parse_system("B: BSRC 1 NB=3 BR=2KHZ SEED=4\nP: SP 1 NAME=X\n")) << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(blk_run_counters.sources_announced, 1);
    EXPECT_EQ(blk_run_counters.samples_announced, 3);
    EXPECT_EQ(blk_run_counters.source_samples, 3);
    const Values v = probe("P(X)");
    ASSERT_EQ(v.size(), 3u);
    for (double b : v) EXPECT_TRUE(b == 0.0 || b == 1.0);
    EXPECT_DOUBLE_EQ(record("P(X)")->ts, 0.5e-3);
}

TEST_F(Blocks, OscillatorBelowAndAboveHalfTheRate) {
    // Below: the loop turns the envelope into passband samples; above: half amplitude, carrier kept.
    const double a = std::sqrt(2 * 50 * 0.01);
    Values below = run("O: OSC 1 NSAMP=4 SAMPLE_RATE=10KHZ PLO=10DBM FLO=1KHZ PHASE=30\nP: SP 1 NAME=X\n");
    ASSERT_EQ(below.size(), 8u);
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(below[2 * n], a * std::cos(2 * M_PI * 1000 * n * 1e-4 + M_PI / 6), 1e-12);
    EXPECT_EQ(record("P(X)")->carrier, 0);
    Values above = run("O: OSC 1 NSAMP=2 SAMPLE_RATE=1KHZ PLO=10DBM FLO=1KHZ PHASE=30\nP: SP 1 NAME=X\n");
    expect_near(above, {a / 2 * std::cos(M_PI / 6), a / 2 * std::sin(M_PI / 6), a / 2 * std::cos(M_PI / 6),
                        a / 2 * std::sin(M_PI / 6)});
    EXPECT_EQ(record("P(X)")->carrier, 1000);
}

TEST_F(Blocks, EnvelopeArithmetic) {
    struct Case {
        const char* body;
        Values want;
        double carrier;
    } cases[] = {
        // Carrier-free inputs multiply on the real axis.
        {"A: CCONST 1 REAL_CONST=1 IMAG_CONST=5 NSAMP=1 SAMPLE_RATE=1KHZ\n"
         "B: CCONST 2 REAL_CONST=2 IMAG_CONST=7 NSAMP=1 SAMPLE_RATE=1KHZ\nM: CMULT 1 2 3 TYPE=1\nP: SP 3 NAME=X\n",
         {2, 0},
         0},
        {"A: CCONST 1 REAL_CONST=1 IMAG_CONST=2 NSAMP=2 SAMPLE_RATE=1KHZ\nF: CFORK 1 2 3\nC: CSUB 2 3 4\nP: SP 4 NAME=X\n",
         {0, 0, 0, 0},
         0},
        {"A: CCONST 1 REAL_CONST=3 IMAG_CONST=4 NSAMP=2 SAMPLE_RATE=1KHZ\nC: CONJ 1 2\nP: SP 2 NAME=X\n",
         {3, -4, 3, -4},
         0},
        {"A: CCONST 1 REAL_CONST=3 IMAG_CONST=4 NSAMP=2 SAMPLE_RATE=1KHZ\nC: MAG 1 2\nP: SP 2 NAME=X\n", {5, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        expect_near(run(c.body), c.want);
        EXPECT_EQ(record("P(X)")->carrier, c.carrier);
    }
}

TEST_F(Blocks, ProductOfTwoCarriers) {
    // Carriers 1 kHz and 2 kHz give 3 kHz: kept above half the rate, passband below it.
    const char* body =
        "A: OSC 1 NSAMP=3 SAMPLE_RATE=%s PLO=10DBM FLO=1KHZ\nB: OSC 2 NSAMP=3 SAMPLE_RATE=%s PLO=10DBM FLO=2KHZ\n"
        "M: CMULT 1 2 3 TYPE=1\nP: SP 3 NAME=X\n";
    char text[512];
    std::snprintf(text, sizeof text, body, "1KHZ", "1KHZ");
    // Both oscillators are above half of 1 kHz: each sample is (0.5, 0), the product 0.25.
    expect_near(run(text), {0.25, 0, 0.25, 0, 0.25, 0});
    EXPECT_EQ(record("P(X)")->carrier, 3000);
    std::snprintf(text, sizeof text, body, "10KHZ", "10KHZ");
    // At 10 kHz each input reached CMULT as passband: the product of two real cosines on carrier 0.
    const Values v = run(text);
    ASSERT_EQ(v.size(), 6u);
    for (int m = 0; m < 3; ++m)
        EXPECT_NEAR(v[2 * m], std::cos(2 * M_PI * 1000 * m * 1e-4) * std::cos(2 * M_PI * 2000 * m * 1e-4), 1e-12);
}

TEST_F(Blocks, AddersRefuseCarriersFartherThanHalfTheRate) {
    ASSERT_TRUE(parse_system(
        "A: CCONST 1 REAL_CONST=1 IMAG_CONST=0 NSAMP=2 SAMPLE_RATE=1KHZ\nB: OSC 2 NSAMP=2 SAMPLE_RATE=1KHZ PLO=10DBM FLO=800HZ\n"
        "C: CADD 1 2 3\nP: SP 3 NAME=X\n"))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(
        has("The input carriers have a frequency separation of 8.00e+02Hz which exceeds half the inputs "
            "sampling rate 1.00e+03Hz"))
        << all();
}

TEST_F(Blocks, AngleUnwrapsPastPi) {
    // A phasor stepping by 0.5 rad: the phase goes on past pi.
    std::string data = "DAT\nPH: FILE=phasor.mat\nEND\n";
    std::string text;
    for (int n = 1; n <= 8; ++n)
        text += std::to_string(std::cos(0.5 * n)) + " " + std::to_string(std::sin(0.5 * n)) + "\n";
    write("phasor.mat", text);
    const Values v = run("F: CFILESRC 1 PH NSAMP=8 SAMPLE_RATE=1KHZ\nA: ANGLE 1 2\nP: SP 2 NAME=X\n", data);
    ASSERT_EQ(v.size(), 8u);
    for (int n = 0; n < 8; ++n) EXPECT_NEAR(v[n], 0.5 * (n + 1), 1e-5);
}

TEST_F(Blocks, FileSourcesPlayAgainFromTheStart) {
    write("s.mat", "1 2\n3\n");
    write("d.mat", "7 -2\n");
    const std::string data = "DAT\nS: FILE=s.mat\nD: FILE=d.mat\nEND\n";
    expect_near(run("F: RFILESRC 1 S NSAMP=5 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n", data), {1, 2, 3, 1, 2});
    expect_near(run("F: CFILESRC 1 S NSAMP=2 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n", data), {1, 2, 3, 1});
    expect_near(run("F: DFILESRC 1 D NSAMP=3 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n", data), {7, -2, 7});
}

TEST_F(Blocks, SampleFilesOfAnyName) {
    // A file that is no network data and names no device is plain text: the file sources play it,
    // an element that needs network data from it is refused.
    for (const char* file : {"s.txt", "s.dat", "s.flp", "samples"}) {
        SCOPED_TRACE(file);
        write(file, "1 2\n3\n");
        const std::string data = std::string("DAT\nS: FILE=") + file + "\nEND\n";
        expect_near(run("F: RFILESRC 1 S NSAMP=4 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n", data), {1, 2, 3, 1});
        EXPECT_FALSE(parse(data + "SYS\nT: ONE 1 S\nC: 1POR 1\nEND\n"));
        EXPECT_TRUE(has(std::string(file) == "s.txt" || std::string(file) == "samples"
                            ? "For parse SnP file - " + std::string(file) + " - Device name not specified."
                            : "Cannot find device  in file " + std::string(file) + "."))
            << all();
    }
    // A missing file is refused when read; one that went missing before the run stops it with its name.
    EXPECT_FALSE(
        parse_system("F: RFILESRC 1 S NSAMP=4 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n", "DAT\nS: FILE=gone.txt\nEND\n"));
    ASSERT_TRUE(parse_system("F: RFILESRC 1 S NSAMP=4 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n", "DAT\nS: FILE=s.txt\nEND\n"))
        << all();
    std::filesystem::remove(dir / "s.txt");
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("Cannot find file " + (dir / "s.txt").string() + ".")) << all();
}

TEST_F(Blocks, FileSourceStopsAtATextThatIsNoNumber) {
    write("bad.mat", "1\n2\nx3\n");
    write("empty.mat", "  \n");
    std::filesystem::permissions(dir / "bad.mat", std::filesystem::perms::owner_read);
    for (const char* file : {"bad", "empty"}) {
        SCOPED_TRACE(file);
        const std::string data = std::string("DAT\nS: FILE=") + file + ".mat\nEND\n";
        ASSERT_TRUE(parse_system("F: RFILESRC 1 S NSAMP=5 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n", data)) << all();
        EXPECT_EQ(analyse(), 0);
        const std::string line = std::string(file) == "bad" ? "3" : "2";
        EXPECT_TRUE(has("holds no readable number at line " + line + ".")) << all();
        EXPECT_TRUE(has("Error in processing the element F inside the system S.")) << all();
    }
}

TEST_F(Blocks, PskMapping) {
    struct Case {
        int m;
        std::vector<int> symbols;
        Values iq;
    } cases[] = {
        {2, {0, 1}, {1, 0, -1, 0}},
        {4, {0, 3}, {std::cos(M_PI / 4), std::sin(M_PI / 4), std::cos(7 * M_PI / 4), std::sin(7 * M_PI / 4)}},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int s : c.symbols) text += std::to_string(s) + "\n";
        write("sym.mat", text);
        ASSERT_TRUE(parse_system("F: DFILESRC 1 D NSAMP=2 SAMPLE_RATE=1KHZ\nM: PSKMOD 1 2 3 M=" + std::to_string(c.m) +
                                     "\nI: SP 2 NAME=I\nQ: SP 3 NAME=Q\n",
                                 "DAT\nD: FILE=sym.mat\nEND\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        const Values i = probe("I(I)"), q = probe("Q(Q)");
        ASSERT_EQ(i.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(i[k], c.iq[2 * k], 1e-15);
            EXPECT_NEAR(q[k], c.iq[2 * k + 1], 1e-15);
        }
    }
}

TEST_F(Blocks, PskAndQamDecisions) {
    struct Case {
        const char* demod;
        Values i, q, want;
    } cases[] = {
        {"PSKDEM 1 2 3 M=4", {0.7, 0.1}, {-0.7, 0.1}, {3, 0}},
        // Equally far from both points: the lower index wins.
        {"PSKDEM 1 2 3 M=2", {0}, {0}, {0}},
        {"QAMDEM 1 2 3 M=16", {-1.2}, {2.7}, {1, 0, 1, 1}},
        // Between two grid points: the lower i, then the lower j.
        {"QAMDEM 1 2 3 M=16", {0, -1}, {2, 0}, {1, 0, 0, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demod);
        std::string i, q;
        for (double v : c.i) i += std::to_string(v) + "\n";
        for (double v : c.q) q += std::to_string(v) + "\n";
        write("i.mat", i);
        write("q.mat", q);
        const std::string n = std::to_string(c.i.size());
        expect_near(run("A: RFILESRC 1 I NSAMP=" + n + " SAMPLE_RATE=1KHZ\nB: RFILESRC 2 Q NSAMP=" + n +
                            " SAMPLE_RATE=1KHZ\nD: " + c.demod + "\nP: SP 3 NAME=X\n",
                        "DAT\nI: FILE=i.mat\nQ: FILE=q.mat\nEND\n"),
                    c.want);
    }
}

TEST_F(Blocks, QamDecisionComparesDistancesNotTheirSquares) {
    // (0, 1) and (1, 1) lie at distances that round to one value, the second's square a little
    // smaller: the first of the shortest distances is (0, 1), bits 0 1.
    const Values v = run(
        "A: RCONST 1 CONSTANT=1.3877787807814457e-16 NSAMP=1 SAMPLE_RATE=1KHZ\n"
        "B: RCONST 2 CONSTANT=5.449567522321428e-07 NSAMP=1 SAMPLE_RATE=1KHZ\nD: QAMDEM 1 2 3 M=4\nP: SP 3 NAME=X\n");
    EXPECT_EQ(v, (Values{0, 1}));
}

TEST_F(Blocks, QamLevelsAndBack) {
    write("bits.mat", "1 0 1 1 0 0 1 0\n");
    ASSERT_TRUE(
        parse_system("F: DFILESRC 1 B NSAMP=8 SAMPLE_RATE=4KHZ\nM: QAMMOD 1 2 3 M=16\nI: SP 2 NAME=I\n"
                     "Q: SP 3 NAME=Q\n",
                     "DAT\nB: FILE=bits.mat\nEND\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    expect_near(probe("I(I)"), {-1, -3});
    expect_near(probe("Q(Q)"), {3, -1});
    EXPECT_DOUBLE_EQ(record("I(I)")->ts, 1e-3);
    // Levels to bits again, the four bits of each symbol at a quarter of the symbol time.
    expect_near(run("F: DFILESRC 1 B NSAMP=8 SAMPLE_RATE=4KHZ\nM: QAMMOD 1 2 3 M=16\nD: QAMDEM 2 3 4 M=16\n"
                    "P: SP 4 NAME=X\n",
                    "DAT\nB: FILE=bits.mat\nEND\n"),
                {1, 0, 1, 1, 0, 0, 1, 0});
    EXPECT_DOUBLE_EQ(record("P(X)")->ts, 0.25e-3);
}

TEST_F(Blocks, AnalogModulatorsFollowTheirFormulas) {
    // A real message m[k] = k / 4 at 1 kHz, carrier 1 MHz (above half the rate: envelopes kept).
    write("m.mat", "0 0.25 0.5 0.75\n");
    const std::string data = "DAT\nM: FILE=m.mat\nEND\n";
    const std::string src = "F: RFILESRC 1 M NSAMP=4 SAMPLE_RATE=1KHZ\n";
    const double a = std::sqrt(100 * 1e-3) / 2;  // 0 dBm, halved above half the rate
    struct Case {
        const char* block;
        std::complex<double> (*f)(double m, double phase_sum, double a);
    } cases[] = {
        {"AMMOD 1 2 FC=1MHZ P=0DBM REF=2 TYPE=1",
         [](double m, double, double a) { return std::complex<double>(a * (1 + m / 2), 0); }},
        {"AMMOD 1 2 FC=1MHZ P=0DBM REF=2 TYPE=3",
         [](double m, double, double a) { return std::complex<double>(a * m / 4, a * m / 4); }},
        {"FMMOD 1 2 FC=1MHZ P=0DBM SEN=6283.185307179586",
         [](double, double s, double a) { return std::polar(a, s * 6283.185307179586e-3); }},
        {"PMMOD 1 2 FC=1MHZ P=0DBM SEN=2", [](double m, double, double a) { return std::polar(a, 2 * m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const Values v = run(src + "X: " + c.block + "\nP: SP 2 NAME=X\n", data);
        ASSERT_EQ(v.size(), 8u);
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            const double m = k / 4.0;
            sum += m;
            const std::complex<double> want = c.f(m, sum, a);
            EXPECT_NEAR(v[2 * k], want.real(), 1e-12);
            EXPECT_NEAR(v[2 * k + 1], want.imag(), 1e-12);
        }
        EXPECT_EQ(record("P(X)")->carrier, 1e6);
    }
}

TEST_F(Blocks, DemodulatorsRecoverTheMessage) {
    // FM: a phase step of 2 pi 100 Ts per sample reads SEN sin(2 pi 100 Ts) / (2 pi Ts).
    std::string text;
    const double ts = 1e-3;
    for (int k = 0; k < 5; ++k)
        text += std::to_string(std::cos(2 * M_PI * 100 * ts * k)) + " " +
                std::to_string(std::sin(2 * M_PI * 100 * ts * k)) + "\n";
    write("fm.mat", text);
    const Values v = run("F: CFILESRC 1 E NSAMP=5 SAMPLE_RATE=1KHZ\nD: FMDEM 1 2 SEN=1\nP: SP 2 NAME=X\n",
                         "DAT\nE: FILE=fm.mat\nEND\n");
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0], 0);
    for (int k = 1; k < 5; ++k) EXPECT_NEAR(v[k], std::sin(2 * M_PI * 100 * ts) / (2 * M_PI * ts), 1e-3);
    // AM, PM and I/Q: the in-phase part, the angle in degrees and the quadrature pair turned back.
    write("iq.mat", "0.6 0.8\n");
    const std::string data = "DAT\nE: FILE=iq.mat\nEND\n";
    const std::string src = "F: CFILESRC 1 E NSAMP=1 SAMPLE_RATE=1KHZ\n";
    // The file's values are read in single precision.
    expect_near(run(src + "D: AMDEM 1 2 SEN=2 PHAS=0 TYPE=1\nP: SP 2 NAME=X\n", data), {1.2}, 1e-7);
    expect_near(run(src + "D: PMDEM 1 2 SEN=1 PHAS=0\nP: SP 2 NAME=X\n", data), {std::atan2(0.8, 0.6) * 180 / M_PI},
                1e-5);
    ASSERT_TRUE(parse_system(src + "D: IQDEM 1 2 3 S=1 P=90DEG PHIQ=0\nI: SP 2 NAME=I\nQ: SP 3 NAME=Q\n", data))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    expect_near(probe("I(I)"), {-0.8}, 1e-7);
    expect_near(probe("Q(Q)"), {0.6}, 1e-7);
}

TEST_F(Blocks, IqModulatorRefusesACarrierOnItsInput) {
    ASSERT_TRUE(
        parse_system("A: OSC 1 NSAMP=1 SAMPLE_RATE=1KHZ PLO=10DBM FLO=2KHZ\nC: MAG 1 2\n"
                     "M: IQMOD 2 2 4 FC=0 CP=10MW\nP: SP 4 NAME=X\n"))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("Non-zero frequency was detected at the input of the IQMOD.")) << all();
}

TEST_F(Blocks, GaussianNoiseOfTheAskedVariance) {
    // SNR 10 dB, PIN 1 W: variance 0.1 on a real wire, 0.05 on each part of a complex one.
    const Values r =
        run("C: RCONST 1 CONSTANT=0 NSAMP=20000 SAMPLE_RATE=1KHZ\nN: AWGN 1 2 SNR=10DB PIN=1 SEED=3\n"
            "P: SP 2 NAME=X\n");
    double s = 0;
    for (double x : r) s += x * x;
    EXPECT_NEAR(s / r.size(), 0.1, 0.004);
    const Values again =
        run("C: RCONST 1 CONSTANT=0 NSAMP=20000 SAMPLE_RATE=1KHZ\nN: AWGN 1 2 SNR=10DB PIN=1 SEED=3\n"
            "P: SP 2 NAME=X\n");
    EXPECT_EQ(again, r);
    const Values c =
        run("C: CCONST 1 REAL_CONST=0 IMAG_CONST=0 NSAMP=20000 SAMPLE_RATE=1KHZ\n"
            "N: CAWGN 1 2 SNR=10DB PIN=1 SEED=3\nP: SP 2 NAME=X\n");
    double re = 0, im = 0;
    for (size_t k = 0; k < c.size(); k += 2) re += c[k] * c[k], im += c[k + 1] * c[k + 1];
    EXPECT_NEAR(re / 20000, 0.05, 0.002);
    EXPECT_NEAR(im / 20000, 0.05, 0.002);
}

TEST_F(Blocks, ConvolutionalCoder) {
    write("b.mat", "1 0 1 1\n");
    expect_near(run("F: DFILESRC 1 B NSAMP=4 SAMPLE_RATE=1KHZ\nC: CCOD 1 2 N=2 K=1 L=3 G1=7 G2=5\nP: SP 2 NAME=X\n",
                    "DAT\nB: FILE=b.mat\nEND\n"),
                {1, 1, 1, 0, 0, 0, 0, 1});
    EXPECT_DOUBLE_EQ(record("P(X)")->ts, 0.5e-3);
    // K = 2 with three bits: one step coded, one bit left waiting.
    write("c.mat", "1 1 1\n");
    expect_near(run("F: DFILESRC 1 B NSAMP=3 SAMPLE_RATE=1KHZ\nC: CCOD 1 2 N=2 K=2 L=2 G1=15 G2=9\nP: SP 2 NAME=X\n",
                    "DAT\nB: FILE=c.mat\nEND\n"),
                {0, 1});  // the register 1100: G1 1111 gives parity 0, G2 1001 parity 1
}

TEST_F(Blocks, ViterbiDecoderCorrectsAFlippedBit) {
    // The (7, 5) code of 40 random bits; one coded bit flipped in the middle of the stream.
    const char* chain =
        "B: BSRC 1 NB=40 BR=1KHZ SEED=9\nC: CCOD 1 2 N=2 K=1 L=3 G1=7 G2=5\n%s"
        "D: VDHD %s N=2 K=1 L=3 G1=7 G2=5 VD_DEPTH=15 MEMORY_RESET=40\nR: SP 1 NAME=R\nP: SP %s NAME=X\n";
    char text[1024];
    std::snprintf(text, sizeof text, chain, "", "2 3", "3");
    ASSERT_TRUE(parse_system(text)) << all();
    ASSERT_EQ(analyse(), 1) << all();
    const Values bits = probe("R(R)");
    EXPECT_EQ(probe("P(X)"), bits);
    // The flip: a CSUB of the code with a one-sample pulse at position 41 would need complex wires;
    // a file of the code with the flip stands in.
    std::snprintf(text, sizeof text, chain, "K: SP 2 NAME=K\n", "2 3", "3");
    ASSERT_TRUE(parse_system(text)) << all();
    ASSERT_EQ(analyse(), 1);
    Values code = probe("K(K)");
    ASSERT_EQ(code.size(), 80u);
    code[41] = 1 - code[41];
    std::string file;
    for (double c : code) file += std::to_string(static_cast<int>(c)) + "\n";
    write("code.mat", file);
    ASSERT_TRUE(
        parse_system("F: DFILESRC 1 K NSAMP=80 SAMPLE_RATE=2KHZ\n"
                     "D: VDHD 1 2 N=2 K=1 L=3 G1=7 G2=5 VD_DEPTH=15 MEMORY_RESET=40\nP: SP 2 NAME=X\n",
                     "DAT\nK: FILE=code.mat\nEND\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    EXPECT_EQ(probe("P(X)"), bits);
}

TEST_F(Blocks, FadingChannelRefusesDelaysBeyond512Samples) {
    ASSERT_TRUE(parse_system(
        "C: CCONST 1 REAL_CONST=1 IMAG_CONST=0 NSAMP=2000 SAMPLE_RATE=10KHZ\nM: MRFC 1 2 FD=10HZ SEED=1 T1=0 RP1=0DB "
        "T2=60MS RP2=0DB\nP: SP 2 NAME=X\n"))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("the specified maximum path delay is too large")) << all();
    ASSERT_TRUE(parse_system(
        "C: CCONST 1 REAL_CONST=1 IMAG_CONST=0 NSAMP=2000 SAMPLE_RATE=10KHZ\nM: MRFC 1 2 FD=6KHZ SEED=1 T1=0 RP1=0DB\nP: SP 2 NAME=X\n"))
        << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("The specified Doppler Frequency (FD) is larger than half the input signal sampling frequency."));
}

TEST_F(Blocks, FadingChannelWorksOffAnEndedInput) {
    // 1500 samples: 1024 in one call, the other 476 once the input has ended.
    const Values v = run(
        "C: OSC 1 NSAMP=1500 SAMPLE_RATE=10KHZ PLO=10DBM FLO=1MHZ\nM: MRFC 1 2 FD=10HZ SEED=1 T1=0 RP1=0DB\nP: SP 2 NAME=X\n");
    EXPECT_EQ(v.size(), 3000u);
}

TEST_F(Blocks, Probes) {
    struct Case {
        const char* body;
        Values want;
    } cases[] = {
        {"A: DFILESRC 1 A NSAMP=4 SAMPLE_RATE=1KHZ\nB: DFILESRC 2 B NSAMP=4 SAMPLE_RATE=1KHZ\nP: BERP 1 2 NAME=X\n",
         {0.25}},
        {"A: CFILESRC 1 C NSAMP=1 SAMPLE_RATE=1KHZ\nP: RMSP 1 NAME=X\n", {5}},
        {"A: CFILESRC 1 C NSAMP=2 SAMPLE_RATE=1KHZ\nP: RMSP 1 NAME=X\n", {std::sqrt(12.5)}},
        {"A: CFILESRC 1 C NSAMP=2 SAMPLE_RATE=1KHZ\nP: AVGPP 1 NAME=X\n", {12.5}},
        {"A: CFILESRC 1 C NSAMP=2 SAMPLE_RATE=1KHZ\nF: CFORK 1 2 3\nP: SNRP 2 3 NAME=X\n", {1e20}},
    };
    write("a.mat", "0 1 1 0\n");
    write("b.mat", "0 1 0 0\n");
    write("c.mat", "3 4 0 0\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        expect_near(run(c.body, "DAT\nA: FILE=a.mat\nB: FILE=b.mat\nC: FILE=c.mat\nEND\n"), c.want);
    }
}

TEST_F(Blocks, SignalToNoiseRatio) {
    // Signal 1 on input 1, signal plus noise on input 0: S1 / (S0 - S1) near the AWGN's SNR.
    const Values v =
        run("C: RCONST 1 CONSTANT=1 NSAMP=20000 SAMPLE_RATE=1KHZ\n"
            "N: AWGN 1 4 SNR=20 PIN=1 SEED=5\nP: SNRP 4 1 NAME=X\n");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0], 20, 1.5);
}

TEST_F(Blocks, FrequencyTrajectory) {
    // A 110 Hz phasor on a 1 kHz carrier reads 1110 Hz from the second sample on, across pi.
    std::string text;
    for (int k = 0; k < 12; ++k)
        text += std::to_string(std::cos(2 * M_PI * 110 * k * 1e-3)) + " " +
                std::to_string(std::sin(2 * M_PI * 110 * k * 1e-3)) + "\n";
    write("e.mat", text);
    const Values v =
        run("F: CFILESRC 1 E NSAMP=12 SAMPLE_RATE=1KHZ\nO: OSC 2 NSAMP=12 SAMPLE_RATE=1KHZ FLO=1KHZ PLO=5MW\n"
            "M: CMULT 1 2 3 TYPE=1\nP: FTRAJP 3 NAME=X\n",
            "DAT\nE: FILE=e.mat\nEND\n");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0], 1000, 1e-9);
    for (int k = 1; k < 12; ++k) EXPECT_NEAR(v[k], 1110, 0.1) << k;
}

TEST_F(Blocks, WaveformProbeOfAComplexWireAdvancesByTwo) {
    const Values v = run("A: CCONST 1 REAL_CONST=1 IMAG_CONST=-1 NSAMP=3 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n");
    expect_near(v, {1, -1, 1, -1, 1, -1});
    EXPECT_EQ(record("P(X)")->kind, 8);
    EXPECT_EQ(record("P(X)")->writes, 3);
}

TEST_F(Blocks, ProbeRefusedByTheStoreStopsTheRun) {
    fm_set_probe_writer([](int, int64_t, const double*, int64_t*, double, double, int) { return 1; });
    ASSERT_TRUE(parse_system("A: RCONST 1 CONSTANT=1 NSAMP=3 SAMPLE_RATE=1KHZ\nP: RMSP 1 NAME=X\n")) << all();
    EXPECT_EQ(analyse(), 0);
    EXPECT_TRUE(has("Error in processing the element P inside the system S.")) << all();
}

}  // namespace
