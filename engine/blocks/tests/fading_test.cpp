// The fading channel's statistics against the closed forms of Rayleigh fading with the classical
// (Jakes) Doppler spectrum: a constant envelope through one path of unit power comes out as the
// fading coefficient itself, whose envelope has the Rayleigh distribution and level-crossing rate
// and whose spectrum has the U shape, band-limited at FD. Tolerances follow from the number of
// independent samples in the run.
#include <cmath>
#include <vector>

#include "blktest.h"
#include "fft.h"

namespace {

constexpr double kTs = 1e-4;
constexpr int kSamples = 200000;

class FadingChannel : public BlockTest {
protected:
    // The fading coefficient sample by sample: the channel's output over its input, a 1 MHz carrier
    // at 10 kHz, which keeps its envelope (0.5 for 10 mW).
    std::vector<Cd> run(double fd) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "O: OSC 1 NSAMP=%d SAMPLE_RATE=10KHZ PLO=10MW FLO=1MHZ\nM: MRFC 1 2 FD=%gHZ SEED=7 T1=0 RP1=1\n"
                      "P: SP 2 NAME=X\n",
                      kSamples, fd);
        EXPECT_TRUE(parse_system(text)) << all();
        EXPECT_EQ(analyse(), 1) << all();
        const std::vector<double> v = probe("P(X)");
        std::vector<Cd> c;
        for (size_t i = 0; i + 1 < v.size(); i += 2) c.push_back({v[i] / 0.5, v[i + 1] / 0.5});
        return c;
    }
};

// Samples that count as independent for a mean over the run: the run over the sum of the squared
// correlation J0(2 pi FD tau)^2 of the fading power across the lags.
double independent_samples(double fd) {
    double s = 1;
    for (int m = 1; m < kSamples / 10; ++m) s += 2 * std::pow(std::cyl_bessel_j(0.0, 2 * M_PI * fd * m * kTs), 2);
    return kSamples / s;
}

TEST_F(FadingChannel, RayleighEnvelopeAndJakesSpectrum) {
    for (double fd : {100.0, 20.0}) {
        SCOPED_TRACE(fd);
        const std::vector<Cd> c = run(fd);
        ASSERT_EQ(c.size(), static_cast<size_t>(kSamples));
        const double n_eff = independent_samples(fd);

        // Envelope: mean power 1, and P(|c|^2 < x) = 1 - exp(-x).
        double power = 0;
        for (const Cd& x : c) power += cabsq(x);
        power /= kSamples;
        EXPECT_NEAR(power, 1, 4.5 / std::sqrt(n_eff)) << n_eff;
        for (double x : {0.1, 1.0, 2.0}) {
            double below = 0;
            for (const Cd& y : c) below += cabsq(y) < x;
            const double p = 1 - std::exp(-x);
            EXPECT_NEAR(below / kSamples, p, 4.5 * std::sqrt(p * (1 - p) / n_eff)) << x;
        }
        // Level crossings of the rms envelope: sqrt(2 pi) FD rho exp(-rho^2) at rho = 1.
        int crossings = 0;
        for (int i = 1; i < kSamples; ++i) crossings += cabsq(c[i - 1]) < 1 && cabsq(c[i]) >= 1;
        const double rate = crossings / (kSamples * kTs), lcr = std::sqrt(2 * M_PI) * fd * std::exp(-1.0);
        EXPECT_NEAR(rate, lcr, 4.5 * lcr / std::sqrt(crossings)) << crossings;

        // Doppler spectrum by averaged periodograms (Hann windows of 2^14 samples, 0.61 Hz apart).
        const int seg = 16384, segments = kSamples / seg;
        std::vector<double> psd(seg, 0.0), inner(segments);
        for (int s = 0; s < segments; ++s) {
            std::vector<Cd> x(seg);
            for (int i = 0; i < seg; ++i) x[i] = c[s * seg + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / seg));
            const int one = 1;
            CFFT2(x.data(), &seg, &one);
            double total = 0, in = 0;
            for (int k = 0; k < seg; ++k) {
                const double fk = (k < seg / 2 ? k : k - seg) / (seg * kTs), p = cabsq(x[k]);
                psd[k] += p;
                total += p;
                if (std::fabs(fk) < fd / 2) in += p;
            }
            inner[s] = in / total;
        }
        double total = 0, in = 0, outside = 0;
        for (int k = 0; k < seg; ++k) {
            const double fk = std::fabs((k < seg / 2 ? k : k - seg) / (seg * kTs));
            total += psd[k];
            if (fk < fd / 2) in += psd[k];
            if (fk > 1.1 * fd) outside += psd[k];
        }
        // Band-limited at FD.
        EXPECT_LT(outside / total, 0.01);
        // U shape: P(|f| < FD / 2) = (2 / pi) asin(1 / 2) = 1 / 3, the rest towards the edges. Beside
        // the scatter of the segments, the Doppler filter samples the spectrum in steps of up to FD / 10,
        // which moves that share by up to (2 / pi) / sqrt(3 / 4) / 10.
        double mean = 0, var = 0;
        for (double v : inner) mean += v / segments;
        for (double v : inner) var += (v - mean) * (v - mean) / (segments - 1);
        EXPECT_NEAR(in / total, 1.0 / 3, 4.5 * std::sqrt(var / segments) + 2 / M_PI / std::sqrt(0.75) / 10);
    }
}

}  // namespace
