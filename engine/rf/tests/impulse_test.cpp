// Impulse responses of an RF subsystem: a known filter against the inverse FFT of its analog
// prototype, noise sequences, the point-count rules and their messages, the kept length.
#include <cmath>

#include "rfimpulse.h"
#include "rftest.h"

namespace {

class ImpulseTest : public RfTest {
protected:
    ImpulseResult result{};
    void TearDown() override {
        rf_impulse_free(&result);
        RfTest::TearDown();
    }
};

TEST_F(ImpulseTest, LowPassResponseIsTheInverseTransformOfItsPrototype) {
    const std::vector<RefLine> lines = ref_lines("impulse.txt");
    const std::vector<double> c = lines[0].values();  // Ts, MIN_BW, order, FC, N
    const std::vector<Cd> want = lines[1].complex_values();
    SystemRecord* s = build("SYS\nF: BLPF 1 2 N=3 FC=100MHz\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    rf_set_var(EQ_MIN_BW, c[1]);
    ASSERT_EQ(rf_impulse_response(s, &result, c[0], 0.0), 0) << all();
    ASSERT_EQ(result.inputs, 1);
    ASSERT_EQ(result.outputs, 1);
    const SampledResponse* h = result.out[0]->responses[0];
    ASSERT_GT(h->count, 8);
    double peak = 0;
    for (const Cd& v : want) peak = std::max(peak, cmod(v));
    // The transform multiplies by single-precision twiddles: agreement to a few 1e-8 of the peak.
    for (int m = 0; m < h->count && m < static_cast<int>(want.size()); ++m)
        EXPECT_LT(cmod(h->samples[m] - want[m]) / peak, 2e-7) << m;
    // The output node is named after its element; the kept length ends before the tail's ripple.
    EXPECT_STREQ(result.out[0]->name, "F");
    EXPECT_EQ(result.out[0]->probe_name, nullptr);
    EXPECT_LT(h->count, static_cast<int>(c[4]) / 2);
}

TEST_F(ImpulseTest, FrequencyIndependentSubsystemIsSolvedOnceWithWhiteNoiseOfItsDensity) {
    SystemRecord* s = build("SYS\nA: ATTE* 1 2 ATTENUATION=6dB\nP: VP 2 NAME=OUT\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    const double ts = 1e-6;
    rf_set_var(EQ_MIN_BW, 1e4);
    ASSERT_EQ(rf_impulse_response(s, &result, ts, 0.0), 0) << all();
    // N = 1024: a flat spectrum is one sample, the response itself.
    const SampledResponse* h = result.out[0]->responses[0];
    ASSERT_EQ(h->count, 1);
    EXPECT_LT(cmod(h->samples[0] - Cd{std::pow(10.0, -0.3), 0}), 1e-9);
    EXPECT_STREQ(result.out[0]->probe_name, "OUT");
    EXPECT_STREQ(result.out[0]->name, "P");
    // Noise: the amplitude spectrum sqrt(N_out R N df) with N_out = k T F G = k T for the pad.
    const SampledResponse* nz = result.out[0]->noise;
    ASSERT_EQ(nz->count, 1);
    const double n = 1024, df = 1 / (n * ts);
    const double want = std::sqrt(rf_kboltz() * rf_var(EQ_TEMP) * 50 * n * df);
    EXPECT_NEAR(nz->samples[0].re / want, 1.0, 1e-9);
    EXPECT_EQ(nz->samples[0].im, 0.0);
    EXPECT_NE(nz->second[0].re, 0.0);
    EXPECT_EQ(nz->second[0].im, 0.0);
}

TEST_F(ImpulseTest, PointCountRulesRefuseWithTheirMessages) {
    SystemRecord* s = build("SYS\nA: ATTE* 1 2 ATTENUATION=6dB\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    struct Case {
        double min_bw, ts;
        const char* text;
    } cases[] = {
        {1e6, 1e-6, "may result in aliasing"},  // MIN_BW above 0.5 / Ts
        {0.0, 1e-6, "may result in aliasing"},  // no bandwidth at all
        {-5.0, 1e-6, "may result in aliasing"},
        {1e-3, 1e-6, "maximum allowed limit of 524288 samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min_bw);
        sys_msglist_clear();
        rf_set_var(EQ_MIN_BW, c.min_bw);
        ImpulseResult r{};
        EXPECT_EQ(rf_impulse_response(s, &r, c.ts, 0.0), 1);
        EXPECT_TRUE(has_message(c.text));
        EXPECT_EQ(r.out, nullptr);
    }
}

TEST_F(ImpulseTest, KeptLengthFollowsTheLastSignificantMaximum) {
    ASSERT_EQ(parse("SYS\nA: ATTE* 1 2\nC: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0);
    rf_set_var(EQ_MAX_RATIO, 0.1);
    // Peak at 3, nothing after it: kept up to and with the peak, with message 191 (the first
    // maximum met from the middle is already significant).
    std::vector<Cd> h(16, Cd{0, 0});
    h[2] = {0.5, 0};
    h[3] = {1, 0};
    sys_msglist_clear();
    EXPECT_EQ(rf_impulse_length(h.data(), 16, 1, "X"), 4);
    EXPECT_TRUE(has_message("MAX_RATIO"));
    // Small ripples after the peak suppress the message.
    h[5] = {0.05, 0};
    h[7] = {0.04, 0};
    sys_msglist_clear();
    EXPECT_EQ(rf_impulse_length(h.data(), 16, 1, "X"), 4);
    EXPECT_FALSE(has_message("MAX_RATIO"));
    // No strict local maximum: one sample.
    std::vector<Cd> flat(16, Cd{1, 0});
    EXPECT_EQ(rf_impulse_length(flat.data(), 16, 1, "X"), 1);
}

// A line of 150 ohms between 50-ohm ends, one sample long: its echoes arrive every second sample,
// each (Gs Gl) = 1/4 of the one before; the first is 2 Z0/(Z0 + Rs) (1 + Gl) = 3/4 of the source's
// open-circuit 2 V. Every echo above MAX_RATIO of the first is kept, and nothing after it.
TEST_F(ImpulseTest, MismatchedLineKeepsItsEchoesDownToMaxRatio) {
    SystemRecord* s = build("SYS\nT: TRL 1 2 Z=150 E=360 F=1MHZ\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    const double ts = 1e-6;
    rf_set_var(EQ_MIN_BW, 10 / (64 * ts));  // 64 points
    const struct {
        double max_ratio;
        int kept;  // up to and with the last echo above the ratio
    } cases[] = {{0.3, 2}, {0.2, 4}, {0.05, 6}, {0.01, 8}, {0.002, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max_ratio);
        rf_set_var(EQ_MAX_RATIO, c.max_ratio);
        rf_impulse_free(&result);
        result = ImpulseResult{};
        ASSERT_EQ(rf_impulse_response(s, &result, ts, 0.0), 0) << all();
        const SampledResponse* h = result.out[0]->responses[0];
        ASSERT_EQ(h->count, c.kept);
        for (int m = 0; m < h->count; ++m) {
            const double want = m % 2 ? 0.75 * std::pow(0.25, m / 2) : 0.0;
            EXPECT_NEAR(h->samples[m].re, want, 1e-6) << m;
            EXPECT_NEAR(h->samples[m].im, 0.0, 1e-6) << m;
        }
    }
}

}  // namespace
