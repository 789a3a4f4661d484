// Bit-error rates over white Gaussian noise against their closed forms: the measured rate within
// five standard deviations of the run's binomial spread.
#include <cmath>
#include <random>

#include "blktest.h"

namespace {

double q(double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); }

// Natural-binary levels of one axis of square QAM with L levels (spacing 2): the bit-error rate
// for noise of deviation sigma, decisions at the midpoints.
double pam_ber(int levels, int bits, double sigma) {
    double errors = 0;
    for (int sent = 0; sent < levels; ++sent)
        for (int got = 0; got < levels; ++got) {
            const double lo = got == 0 ? -1e300 : 2 * got - levels,
                         hi = got == levels - 1 ? 1e300 : 2 * got + 2 - levels;
            const double x = 2 * sent + 1 - levels;
            const double p = q((lo - x) / sigma) - q((hi - x) / sigma);
            errors += p * __builtin_popcount(static_cast<unsigned>(sent ^ got));
        }
    return errors / (levels * bits);
}

// The phase density of a unit point in complex noise of sigma per part (gamma = 1 / (2 sigma^2)).
double phase_density(double theta, double gamma) {
    return std::exp(-gamma) / (2 * M_PI) + 0.5 * std::sqrt(gamma / M_PI) * std::cos(theta) *
                                               std::exp(-gamma * std::sin(theta) * std::sin(theta)) *
                                               std::erfc(-std::sqrt(gamma) * std::cos(theta));
}

// M-PSK with natural-binary symbols: the bit-error rate from the probability of each decision
// sector, integrated over the phase density.
double psk_ber(int m, int bits, double sigma) {
    const double gamma = 1 / (2 * sigma * sigma);
    double ber = 0;
    for (int k = 0; k < m; ++k) {
        const double a = 2 * M_PI * k / m - M_PI / m, b = a + 2 * M_PI / m;
        const int steps = 4000;
        double p = 0;
        for (int i = 0; i <= steps; ++i) {
            const double w = (i == 0 || i == steps) ? 1 : (i % 2 ? 4 : 2);
            p += w * phase_density(a + (b - a) * i / steps, gamma);
        }
        p *= (b - a) / (3 * steps);
        double ham = 0;
        for (int s = 0; s < m; ++s) ham += __builtin_popcount(static_cast<unsigned>(s ^ ((s + k) % m)));
        ber += p * ham / m;
    }
    return ber / bits;
}

class Ber : public BlockTest {
protected:
    void check(double measured, double expected, double n) {
        const double bound = 5 * std::sqrt(expected * (1 - expected) / n);
        EXPECT_NEAR(measured, expected, bound) << "expected " << expected;
    }
};

constexpr int kBits = 24000;

TEST_F(Ber, BinaryAndQuadraturePhaseShiftKeying) {
    for (double ebn0_db : {0.0, 2.0, 4.0}) {
        SCOPED_TRACE(ebn0_db);
        const double ebn0 = std::pow(10, ebn0_db / 10), snr = 2 * ebn0;
        const std::string noise = " PIN=1 SNR=" + std::to_string(snr);
        const std::string n = std::to_string(kBits);
        // BPSK: one bit a symbol on the real axis.
        ASSERT_TRUE(parse_system("B: BSRC 1 NB=" + n + " BR=1KHZ SEED=7\nM: PSKMOD 1 2 3 M=2\nN: AWGN 2 4 SEED=11" +
                                 noise + "\nO: AWGN 3 5 SEED=13" + noise +
                                 "\nD: PSKDEM 4 5 6 M=2\nE: BERP 6 1 NAME=BER\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        ASSERT_EQ(probe("E(BER)").size(), 1u);
        check(probe("E(BER)")[0], 0.5 * std::erfc(std::sqrt(ebn0)), kBits);
        // QPSK: two bits a symbol, one on each axis (Es = 2 Eb).
        ASSERT_TRUE(parse_system("B: BSRC 1 NB=" + n + " BR=1KHZ SEED=7\nM: QAMMOD 1 2 3 M=4\nN: AWGN 2 4 SEED=11" +
                                 noise + "\nO: AWGN 3 5 SEED=13" + noise +
                                 "\nD: QAMDEM 4 5 6 M=4\nE: BERP 6 1 NAME=BER\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        check(probe("E(BER)")[0], 0.5 * std::erfc(std::sqrt(ebn0)), kBits);
    }
}

TEST_F(Ber, SixteenQam) {
    // Levels -3, -1, 1, 3 on each axis: Es = 10, Eb = 2.5; natural binary on each axis.
    for (double ebn0_db : {4.0, 6.0, 8.0}) {
        SCOPED_TRACE(ebn0_db);
        const double ebn0 = std::pow(10, ebn0_db / 10), sigma = std::sqrt(2.5 / (2 * ebn0));
        const std::string noise = " PIN=1 SNR=" + std::to_string(1 / (sigma * sigma));
        ASSERT_TRUE(parse_system("B: BSRC 1 NB=" + std::to_string(kBits) +
                                 " BR=1KHZ SEED=3\nM: QAMMOD 1 2 3 M=16\n"
                                 "N: AWGN 2 4 SEED=5" +
                                 noise + "\nO: AWGN 3 5 SEED=9" + noise +
                                 "\nD: QAMDEM 4 5 6 M=16\nE: BERP 6 1 NAME=BER\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        // Bit errors come in symbols of four bits: the spread is that of the symbol count.
        check(probe("E(BER)")[0], pam_ber(4, 2, sigma), kBits / 4.0);
    }
}

TEST_F(Ber, EightPsk) {
    // Random symbols from a file; the decided symbols are compared bit by bit here.
    const int n = 8000;
    std::mt19937 gen(42);
    std::vector<int> symbols(n);
    std::string text;
    for (int& s : symbols) {
        s = static_cast<int>(gen() % 8);
        text += std::to_string(s) + "\n";
    }
    write("sym.mat", text);
    for (double ebn0_db : {4.0, 6.0, 8.0}) {
        SCOPED_TRACE(ebn0_db);
        const double ebn0 = std::pow(10, ebn0_db / 10), sigma = std::sqrt(1 / (2 * 3 * ebn0));
        const std::string noise = " PIN=1 SNR=" + std::to_string(1 / (sigma * sigma));
        ASSERT_TRUE(parse_system("F: DFILESRC 1 S NSAMP=" + std::to_string(n) +
                                     " SAMPLE_RATE=1KHZ\nM: PSKMOD 1 2 3 M=8\n"
                                     "N: AWGN 2 4 SEED=5" +
                                     noise + "\nO: AWGN 3 5 SEED=9" + noise + "\nD: PSKDEM 4 5 6 M=8\nP: SP 6 NAME=X\n",
                                 "DAT\nS: FILE=sym.mat\nEND\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        const std::vector<double> got = probe("P(X)");
        ASSERT_EQ(got.size(), static_cast<size_t>(n));
        int errors = 0;
        for (int i = 0; i < n; ++i)
            errors += __builtin_popcount(static_cast<unsigned>(symbols[i] ^ static_cast<int>(got[i])));
        check(errors / (3.0 * n), psk_ber(8, 3, sigma), n);
    }
}

}  // namespace

// Bits compared out of step (one stream delayed by a bit) differ half the time: the run says so,
// naming what mends it; bits in step through noise, or too few of them to tell, say nothing.
TEST_F(Ber, ARateNearOneHalfSaysTheStreamsAreOutOfStep) {
    struct Case {
        const char* system;
        bool told;
    } const cases[] = {
        {"B: BSRC 1 NB=4000 BR=1KHZ SEED=7\nR: RDELAY 1 2 D=1\nE: BERP 2 1 NAME=BER\n", true},
        // BPSK at an Eb/N0 of 0 dB: a rate of 0.08, in step.
        {"B: BSRC 1 NB=4000 BR=1KHZ SEED=7\nM: PSKMOD 1 2 3 M=2\nN: AWGN 2 4 SEED=11 PIN=1 SNR=2\n"
         "O: AWGN 3 5 SEED=13 PIN=1 SNR=2\nD: PSKDEM 4 5 6 M=2\nE: BERP 6 1 NAME=BER\n",
         false},
        {"B: BSRC 1 NB=200 BR=1KHZ SEED=7\nR: RDELAY 1 2 D=1\nE: BERP 2 1 NAME=BER\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        ASSERT_TRUE(parse_system(c.system)) << all();
        ASSERT_EQ(analyse(), 1) << all();
        EXPECT_EQ(has("likely out of step"), c.told) << all();
        EXPECT_EQ(has("RDELAY element (its parameter D)"), c.told) << all();
    }
}
