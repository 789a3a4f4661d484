// Result readers on tables written straight into the results store: the output functions, the
// RF-source network quantities, mixer spurs and output tones; and the constant that links the
// 1 dB compression point and the third-order intercept.
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engstate.h"
#include "engtest.h"
#include "englists.h"
#include "extract.h"
#include "fft.h"
#include "queries.h"
#include "runhooks.h"
#include "sigstore.h"
#include "srcread.h"
#include "system.h"

namespace {

class ReaderTest : public EngineTest {
protected:
    std::filesystem::path dir;
    SysStringList* systems = nullptr;
    double freqs[3] = {1e9, 2e9, 3e9};
    Sweep var{0, 0, 3, freqs};  // FREQ with three values
    SweepRecord run{1, &var, nullptr};
    ExpressionContext c{};

    void SetUp() override {
        EngineTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("jqeng_readers_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        systems = eng_new_string_list(0);
        ASSERT_EQ(eng_string_list_append(systems, "TOP", -1), 0);
        ASSERT_EQ(fm_store_open((dir / "r.ckt").c_str(), false), 0);
        ASSERT_EQ(fm_reset(), 0);
        FmRun r{"SRC", 1, &var};
        ASSERT_EQ(fm_build_model(systems, 1, &r), 0);
        std::vector<const char*> names;
        for (int k = 0; k < TOTALS_COUNT; ++k) names.push_back(eng_totals_name(k));
        ASSERT_EQ(fm_begin_block("TOP", "SRC", TOTALS_COUNT, names.data()), 0);
        c.system = "TOP";
        c.run_name = "SRC";
        c.flags = SF_RF | 0x11;
        c.ports = 2;
        c.reloaded = &run;
        c.domain = DOM_SWEEP;
        c.var1 = c.var2 = -1;
        eng_set_selection(SEL_KIND, "Rectangular Plot");
    }
    void TearDown() override {
        eng_free_selection();
        EXPECT_EQ(fm_store_close(true), 0);
        eng_free_string_list(systems);
        std::filesystem::remove_all(dir);
        EngineTest::TearDown();
    }
    static void write(int block, const std::vector<double>& v, double carrier = 0) {
        int64_t pos = 0;
        ASSERT_EQ(fm_store_write(block, static_cast<int64_t>(v.size()), v.data(), &pos, 0, carrier, 8), 0);
    }
    // One point of a two-port: S, Y, noise, loads and port records.
    void network_point(int i, std::complex<double> s11, std::complex<double> s21, double ip3) {
        const int idx[1] = {i};
        ASSERT_EQ(fm_set_point(1, idx), 0);
        write(TOTALS_SPARAMS, {s11.real(), s11.imag(), 0, 0, s21.real(), s21.imag(), 0, 0});
        write(TOTALS_YPARAMS, std::vector<double>(8, 0.0));
        write(TOTALS_NOISE, std::vector<double>(8, 0.0));
        write(TOTALS_LOADS, {50, 0, 50, 0});
        std::vector<double> others;
        for (int p = 1; p <= 2; ++p) {
            const double rec[PORT_RECORD_DOUBLES] = {double(p), double(p - 1),     290, p == 2 ? ip3 : 2e38,
                                                     2e38,      freqs[i],          0,   0,
                                                     1e-3,      p == 1 ? 1e-3 : 0, 0,   1};
            others.insert(others.end(), rec, rec + PORT_RECORD_DOUBLES);
        }
        write(TOTALS_OTHERS, others);
    }
    std::vector<double> extract() {
        double* list = nullptr;
        const int n = ExtractResult(&c, &list);
        std::vector<double> v;
        if (n > 0) v.assign(list, list + eng_list_length());
        std::free(list);
        return v;
    }
    void select_point0() {
        static int32_t zero = 0;
        c.var1 = 0;
        c.n1 = 1;
        c.sel1 = &zero;
    }
};

TEST_F(ReaderTest, OutputFunctions) {
    struct Case {
        double re, im;
        int fn, unit;
        double want;
    } cases[] = {
        {3, 4, FN_MAG, 0, 5},       {0.001, 0, FN_DBM, 0, 0},     {10, 0, FN_DB, UNIT_R, 20},
        {10, 0, FN_DB, UNIT_W, 10}, {0, 0, FN_DB, UNIT_R, 9e36},  {2e38, 0, FN_DB, UNIT_R, 2e38},
        {1, 2, FN_NEGATIVE, 0, -2}, {-3e38, 0, FN_NONE, 0, 9e36}, {0, 1, FN_DEG, 0, 90},
    };
    for (const Case& k : cases) EXPECT_DOUBLE_EQ(ApplyFunction(k.re, k.im, k.fn, k.unit), k.want) << k.fn;
    // The continued phase goes on past 180 degrees and ends when the raw phase turns positive.
    eng_reset_phase();
    std::vector<double> rad;
    for (double deg : {170.0, -170.0, -150.0, 10.0})
        rad.push_back(ApplyFunction(std::cos(deg * M_PI / 180), std::sin(deg * M_PI / 180), FN_RAD, 0));
    EXPECT_NEAR(rad[0], 2.967, 1e-3);
    EXPECT_NEAR(rad[1], 3.316, 1e-3);
    EXPECT_NEAR(rad[2], 3.665, 1e-3);
    EXPECT_NEAR(rad[3], 10 * M_PI / 180, 1e-9);
}

TEST_F(ReaderTest, NetworkQuantitiesOfAnRfSourceRun) {
    for (int i = 0; i < 3; ++i) network_point(i, {0.1 * (i + 1), 0}, std::polar(0.5, -0.3 * i), i == 2 ? 2e38 : 0.1);
    c.response = RESP_S;
    c.first_index = 2;
    c.second_index = 1;
    c.function = FN_MAG;
    EXPECT_EQ(extract(), (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(c.last_kind, 8);
    // VSWR1 reads the same element as S11.
    c.response = RESP_VSWR;
    c.first_index = c.second_index = 1;
    c.function = FN_NONE;
    const std::vector<double> vswr = extract();
    ASSERT_EQ(vswr.size(), 3u);
    EXPECT_NEAR(vswr[1], (1 + 0.2) / (1 - 0.2), 1e-12);
    // P1dB is the intercept over the constant; the marker of no value stays.
    c.response = RESP_P1DB;
    c.first_index = 2;
    const std::vector<double> p1 = extract();
    ASSERT_EQ(p1.size(), 3u);
    EXPECT_NEAR(p1[0], 0.1 / eq_ip3_over_p1db(), 1e-15);
    EXPECT_EQ(p1[2], 2e38);
    c.response = RESP_XAXIS;
    c.function = FN_NONE;
    c.unit = UNIT_HZ;
    EXPECT_EQ(extract(), (std::vector<double>{1e9, 2e9, 3e9}));
    c.response = RESP_GMAX;  // no table holds it
    EXPECT_TRUE(extract().empty());
}

// The noise factor reads the whole Y and noise matrices and every port's load, as the RF
// library's own does.
static double whole_matrices_noise_factor(const Cd* y, const Cd* n, const Cd* z, int, int, int ports) {
    const size_t last = static_cast<size_t>(ports) * ports - 1;
    return 1 + std::fabs(y[last].re) + std::fabs(n[last].re) + std::fabs(z[ports - 1].re);
}

// A reloaded point whose Y, noise or load block is shorter than its S matrix gives no noise
// figure instead of reading past the block.
TEST_F(ReaderTest, NoiseOfAPointWithShortMatricesGivesNoPoint) {
    EngRfServices svc{};
    svc.noise_factor = whole_matrices_noise_factor;
    eng_set_rf_services(&svc);
    const struct {
        int block;
        size_t keep;
    } cases[] = {{TOTALS_YPARAMS, 2}, {TOTALS_NOISE, 6}, {TOTALS_LOADS, 2}};
    int point = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.block);
        const int idx[1] = {point};
        ASSERT_EQ(fm_set_point(1, idx), 0);
        for (int b = 0; b < 5; ++b) {
            std::vector<double> v = b == TOTALS_LOADS ? std::vector<double>{50, 0, 50, 0} : std::vector<double>(8, 0.0);
            if (b == TOTALS_OTHERS) {
                v.clear();
                for (int p = 1; p <= 2; ++p) {
                    const double rec[PORT_RECORD_DOUBLES] = {
                        double(p), double(p - 1), 290, 2e38, 2e38, 1e9, 0, 0, 0, 0, 0, 1};
                    v.insert(v.end(), rec, rec + PORT_RECORD_DOUBLES);
                }
            }
            if (b == k.block) v.resize(k.keep);
            write(b, v);
        }
        select_point0();
        c.sel1[0] = point++;
        c.response = RESP_NF;
        c.first_index = 2;
        c.second_index = 1;
        c.function = FN_NONE;
        EXPECT_TRUE(extract().empty());
    }
    c.sel1[0] = 0;
    eng_set_rf_services(nullptr);
}

TEST_F(ReaderTest, SpursMergeInPlotsDropInsignificantOnesAndNameHigherOrders) {
    // Two mixers; four spurs at the port: two share a frequency, one is below 1e-30.
    const int idx[1] = {0};
    ASSERT_EQ(fm_set_point(1, idx), 0);
    // Four (frequency, power) pairs, then per spur the (NRF, NLO) of each mixer.
    std::vector<double> v = {1e9, 1e-3, 1e9, 2e-3, 2e9, 1e-31, 3e9, 5e-4};
    const int orders[4][4] = {{1, -1, 1, -1}, {1, -1, 2, -1}, {1, -1, 1, -1}, {1, -1, 0, 0}};
    for (const auto& o : orders) v.insert(v.end(), o, o + 4);
    write(TOTALS_SPURS, v, 2);  // the block keeps the mixer count
    c.domain = DOM_SPURS;
    c.response = RESP_POUT;
    c.function = FN_NONE;
    EXPECT_EQ(extract(), (std::vector<double>{2, 3e-3, 5e-4}));
    eng_set_selection(SEL_KIND, "Data Table");
    EXPECT_EQ(extract(), (std::vector<double>{3, 1e-3, 2e-3, 5e-4}));
    c.function = FN_INDICES;
    int columns = 0;
    SysStringList** names = SpurNameLists(&c, &columns);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(columns, 1);
    ASSERT_EQ(names[0]->count, 3);
    // Only the second mixer made a product other than the fundamental ones.
    EXPECT_STREQ(names[0]->items[0], "MIXER2(1, -1)");
    EXPECT_STREQ(names[0]->items[1], "MIXER2(2, -1)");
    EXPECT_STREQ(names[0]->items[2], "MIXER2(0, 0)");
    eng_free_string_list(names[0]);
    std::free(names);
}

// The mixer count a reloaded spur table keeps must be a whole number whose orders fit in the
// table; any other gives no spurs instead of a negative or huge count.
TEST_F(ReaderTest, SpurTablesWithAMixerCountTheyCannotHoldGiveNoSpurs) {
    int point = 0;
    for (const double mixers : {3e9, 1e8, 1.5}) {
        SCOPED_TRACE(mixers);
        const int idx[1] = {point};
        ASSERT_EQ(fm_set_point(1, idx), 0);
        write(TOTALS_SPURS, {1e9, 1e-3, 2e9, 2e-3, 1, -1, 2, -1}, mixers);
        select_point0();
        c.sel1[0] = point++;
        c.domain = DOM_SPURS;
        c.response = RESP_POUT;
        c.function = FN_NONE;
        eng_set_selection(SEL_KIND, "Data Table");
        EXPECT_TRUE(extract().empty());
        c.function = FN_INDICES;
        int columns = 0;
        SysStringList** names = SpurNameLists(&c, &columns);
        ASSERT_NE(names, nullptr);
        ASSERT_EQ(columns, 1);
        EXPECT_EQ(names[0]->count, 0);
        eng_free_string_list(names[0]);
        std::free(names);
    }
    c.sel1[0] = 0;
}

TEST_F(ReaderTest, TonesBelowZeroHertzAreDropped) {
    const int idx[1] = {0};
    ASSERT_EQ(fm_set_point(1, idx), 0);
    write(TOTALS_MULTITONE, {1e9, 1e-3, -1e9, 1e-6, 3e9, 1e-6});
    c.domain = DOM_MULTITONE;
    c.response = RESP_XAXIS;
    EXPECT_EQ(extract(), (std::vector<double>{2, 1e9, 3e9}));
    c.response = RESP_POUT;
    c.function = FN_DBM;
    const std::vector<double> p = extract();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[1], 0, 1e-12);
    EXPECT_NEAR(p[2], -30, 1e-12);
    // An empty table has no result.
    const int one[1] = {1};
    ASSERT_EQ(fm_set_point(1, one), 0);
    write(TOTALS_MULTITONE, {});
    select_point0();
    c.sel1[0] = 1;
    EXPECT_TRUE(extract().empty());
    EXPECT_TRUE(has_message("No result is available at Pout for display due to Abort."));
    c.sel1[0] = 0;
}

// The cubic compression y = a x - (4/3) a^3 x^3 / IP3 of a sinusoid, computed sample by sample:
// its 1 dB compression output power against the intercept it was made with.
TEST(Compression, InterceptOverOneDbPointFromTheWaveform) {
    const int n = 64;
    const double a = 2.0, ip3 = 1.0;
    auto fundamental = [&](double amp) {
        std::vector<Cd> y(n);
        for (int k = 0; k < n; ++k) {
            const double x = amp * std::cos(2 * M_PI * k / n);
            y[k] = {a * x - (4.0 / 3.0) * a * a * a * x * x * x / ip3, 0};
        }
        const int dir = 1;
        CFFT2(y.data(), &n, &dir);
        return 2 * cmod(y[1]) / n;  // the amplitude at the fundamental
    };
    double lo = 1e-6, hi = std::sqrt(ip3) / a;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (20 * std::log10(fundamental(mid) / (a * mid)) > -1.0 ? lo : hi) = mid;
    }
    const double out = fundamental(lo);
    // With the coefficient above, the extrapolated intercept's output amplitude squared is IP3.
    EXPECT_NEAR(ip3 / (out * out), eq_ip3_over_p1db(), 1e-5);
    EXPECT_NEAR(10 * std::log10(eq_ip3_over_p1db()), 10.636, 1e-3);
}

}  // namespace
