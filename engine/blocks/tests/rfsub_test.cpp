// An RF group inside a time-domain system: the filter acting on a modulated carrier gives the
// convolution of its input with the group's impulse response; an ideal delay of whole samples
// gives its input back, late by those samples.
#include <cmath>

#include "blktest.h"
#include "rfimpulse.h"

namespace {

TEST_F(BlockTest, RfFilterOnAModulatedCarrierIsTheConvolutionWithItsImpulseResponse) {
    // Nearly noise-free (1e-12 K) so that the comparison is exact; the carrier sits on the filter's edge, so
    // the response is complex.
    ASSERT_TRUE(parse(
        "TEMP: 1E-12\nMAX_RATIO: 1E-6\nSYS\nB: BSRC 1 NB=300 BR=10MHZ SEED=2\nM: AMMOD 1 2 FC=10MHZ P=10MW REF=1 TYPE=2\n"
        "F: BLPF 2 3 N=3 FC=10MHZ\nQ: SP 2 NAME=IN\nP: SP 3 NAME=X\nSYS_NAME: S\nEND\n"))
        << all();
    SystemRecord* s = sys();
    ASSERT_EQ(s->nsubs, 1);
    ASSERT_EQ(analyse(), 1) << all();
    const std::vector<double> in = probe("Q(IN)"), out = probe("P(X)");
    ASSERT_EQ(in.size(), 600u);
    ASSERT_EQ(out.size(), 600u);
    EXPECT_EQ(record("P(X)")->carrier, 1e7);
    ImpulseResult r{};
    ASSERT_EQ(rf_impulse_response(s->subs[0], &r, 1e-7, 1e7), 0) << all();
    const SampledResponse* h = r.out[0]->responses[0];
    ASSERT_GT(h->count, 2);
    double peak = 0;
    for (int m = 0; m < 300; ++m) {
        Cd y{0, 0};
        for (int j = 0; j < h->count && j <= m; ++j) y = y + h->samples[j] * Cd{in[2 * (m - j)], in[2 * (m - j) + 1]};
        peak = std::max(peak, cmod(y));
        EXPECT_NEAR(out[2 * m], y.re, 1e-12) << m;
        EXPECT_NEAR(out[2 * m + 1], y.im, 1e-12) << m;
    }
    EXPECT_GT(peak, 0.1);
    rf_impulse_free(&r);
}

TEST_F(BlockTest, WholeSampleDelayInAnRfGroupGivesItsInputLate) {
    // Nearly noise-free (1e-12 K): the delay adds only the sources' thermal noise.
    ASSERT_TRUE(
        parse("TEMP: 1E-12\nSYS\nB: BSRC 1 NB=40 BR=1MHZ SEED=3\nD: DELAY 1 2 T=3US\nQ: SP 1 NAME=IN\n"
              "P: SP 2 NAME=X\nSYS_NAME: S\nEND\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    const std::vector<double> in = probe("Q(IN)"), out = probe("P(X)");
    ASSERT_EQ(in.size(), 40u);
    ASSERT_EQ(out.size(), 2 * in.size());  // the group's output is complex
    double moved = 0;
    for (size_t m = 0; m < in.size(); ++m) {
        const double want = m >= 3 ? in[m - 3] : 0.0;
        EXPECT_NEAR(out[2 * m], want, 1e-6) << m;
        EXPECT_NEAR(out[2 * m + 1], 0.0, 1e-6) << m;
        moved += std::fabs(want);
    }
    EXPECT_GT(moved, 5.0);  // the bits are there to move
}

}  // namespace
