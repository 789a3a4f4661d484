// Element data at the operating point: interpolation, blending of data sets, noise, IP3 and
// saturated power from power-swept tables.
#include <cmath>
#include <string>

#include "cnum.h"
#include "datblock.h"
#include "netlisttest.h"

namespace {

// k = 1/((1 - v) v^2), v = 10^-0.05: IP3 over the output power at 1 dB compression.
constexpr double kIp3PerP1dB = 11.576425489927102;

class DataLookupTest : public NetlistTest {
protected:
    void parse_data(const std::string& data) {
        parse("DATA\n" + data + "END\nSYS\nA: TWO 1 2\nS: 2POR 1 2\nEND\nSOURCE\nEND\n");
        ASSERT_TRUE(g_msgs.empty()) << g_msgs[0];
        sys_msglist_clear();
    }
    static const DataBlock* block(const char* label) {
        return static_cast<const DataBlock*>(eng_names_find(NAMES_DATA, label));
    }
    static void set(int var, double v) { eq_set_value(EQ_IDX_FREQ + var, v); }
    static double get(int var) { return eq_value(EQ_IDX_FREQ + var); }
    static bool pending(const std::string& text) {
        for (const std::string& m : pending_messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DataLookupTest, SParametersFollowFrequencyWithoutExtrapolation) {
    parse_data(
        "AMP1: 2PORT\nSPARAMETERS MA\nFREQ GHZ\n"
        "1 0.5 0 2 90 0.1 0 0.4 0\n"
        "2 0.6 0 3 90 0.2 0 0.5 0\n"
        "3 0.7 0 4 90 0.3 0 0.6 0\n");
    const DataBlock* b = block("AMP1");
    ASSERT_NE(b, nullptr);
    struct Case {
        double freq;
        double s11, s12, s21im, s22;
    } cases[] = {
        {1.5e9, 0.55, 0.15, 2.5, 0.45},  {5e9, 0.7, 0.3, 4.0, 0.6},
        {0.5e9, 0.5, 0.1, 2.0, 0.4},     {0.0, 0.5, 0.1, 2.0, 0.4},  // taken as 1 Hz
        {-2.5e9, 0.65, 0.25, 3.5, 0.55},                             // below -1 Hz: its magnitude
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        set(EQ_FREQ, c.freq);
        Cd s[4] = {};
        EXPECT_EQ(dat_get_element_data(1, b, s, nullptr, nullptr, nullptr, 0, 0), 1);
        EXPECT_NEAR(s[0].re, c.s11, 1e-6);
        EXPECT_NEAR(s[1].re, c.s12, 1e-6);
        EXPECT_NEAR(s[2].re, 0.0, 1e-6);
        EXPECT_NEAR(s[2].im, c.s21im, 1e-6);
        EXPECT_NEAR(s[3].re, c.s22, 1e-6);
        EXPECT_EQ(get(EQ_FREQ), c.freq);  // restored
    }
}

TEST_F(DataLookupTest, DataSetsAreBlendedBetweenFixedValues) {
    parse_data(
        "AMP: 2PORT\n"
        "NF\nFREQ GHZ TEMP 290\n1 2\n"
        "NF\nFREQ GHZ TEMP=310KEL\n1 4\n"
        "SPARAMETERS RI\nFREQ GHZ TEMP 290\n1 0 0 1 0 0 0 0 0\n"
        "SPARAMETERS RI\nFREQ GHZ TEMP 310\n1 0 0 3 0 0 0 0 0\n"
        "BIASED: 1PORT\n"
        "NF\nFREQ GHZ BIAS 1\n1 10\n2 20\n"
        "NF\nFREQ GHZ BIAS 3\n1 30\n2 40\n");
    const DataBlock* b = block("AMP");
    ASSERT_NE(b, nullptr);
    set(EQ_FREQ, 1e9);
    set(EQ_TEMP, 290);
    // Within the fixed values the sets are blended; at one of them that set is taken; beyond
    // them the first set is the second point.
    struct Case {
        double temp, nf, s21;
    } cases[] = {{300, 3, 2}, {310, 4, 3}, {290, 2, 1}, {295, 2.5, 1.5}, {280, 2, 1}, {320, 5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temp);
        EXPECT_NEAR(dat_interpolate(b, c.temp, 0), c.nf, 1e-6);
        Cd s[4] = {};
        EXPECT_EQ(dat_get_element_data(1, b, s, nullptr, nullptr, nullptr, c.temp, 0), 1);
        EXPECT_NEAR(s[2].re, c.s21, 1e-6);
        EXPECT_EQ(get(EQ_TEMP), 290.0);
    }
    // TEMP itself when no temperature is given.
    set(EQ_TEMP, 300);
    EXPECT_NEAR(dat_interpolate(b, 0, 0), 3.0, 1e-6);
    // The bias stands in for RS's slot during the lookup.
    set(EQ_RS, 50);
    set(EQ_FREQ, 1.5e9);
    EXPECT_NEAR(dat_interpolate(block("BIASED"), 0, 2.0), 25.0, 1e-5);
    EXPECT_EQ(get(EQ_RS), 50.0);
    EXPECT_TRUE(pending_messages().empty());
}

TEST_F(DataLookupTest, NoiseGoesThroughTheCorrelationForm) {
    parse_data("LNA: 2PORT\nNOISE\nFREQ GHZ\n1 1.2 0.01 0.02 10\n3 1.6 0.03 0.04 30\n");
    set(EQ_FREQ, 2e9);
    Cd n[4] = {};
    Cd s[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    EXPECT_EQ(dat_get_element_data(1, block("LNA"), s, n, nullptr, nullptr, 0, 0), 0);
    // Fmin 1.4, Gopt 0.02, Bopt 0.03, Rn 20.
    EXPECT_NEAR(n[0].re, 20.0, 1e-5);
    EXPECT_NEAR(n[1].re, 0.2 - 20 * 0.02, 1e-6);
    EXPECT_NEAR(n[1].im, 20 * 0.03, 1e-6);
    EXPECT_NEAR(n[2].im, -20 * 0.03, 1e-6);
    EXPECT_NEAR(n[3].re, 20 * (0.02 * 0.02 + 0.03 * 0.03), 1e-6);
    EXPECT_EQ(s[2].re, 9.0);  // no S data: the port matrix stays
    EXPECT_EQ(dat_interpolate(block("LNA"), 0, 0), 0.0);
}

TEST_F(DataLookupTest, Ip3AndSaturationFromOutputPowerTables) {
    parse_data(
        // Gain 1 until 1 mW in, then 10 dB down at 10 mW: 1 dB compression at 10^0.1 mW in, 1 mW out.
        "P1DB: 2PORT\nPOUT\nP1\n1e-4 1 0\n1e-3 1 0\n1e-2 0.316227766 0\n"
        // The output power stops at 1 mW from 1 mW in to 4 mW in.
        "SAT: 2PORT\nPOUT\nP1\n0.001 1 0\n0.004 0.5 0\n0.016 0.4 0\n"
        // Too few points for IP3: the IP3 table gives it.
        "SHORT: 2PORT\nPOUT\nP1\n0.001 2 90\n0.002 2 90\nIP3\n1 0.05\n"
        // S-parameters over the input power give the same.
        "STAB: 2PORT\nSPARAMETERS RI\nP1\n1e-4 0 0 1 0 0 0 0 0\n1e-3 0 0 1 0 0 0 0 0\n"
        "1e-2 0 0 0.316227766 0 0 0 0 0\n");
    struct Case {
        const char* label;
        double p1;
        int result;
        double ip3, psat, out;  // out: the output power |S21|^2 P1
    } cases[] = {
        {"P1DB", 1e-3, 1, 1e-3 * kIp3PerP1dB, 1e-3, 1e-3},
        {"P1DB", 4e-2, 1, 1e-3 * kIp3PerP1dB, 1e-3, 1e-3},  // beyond the table: the last point's
        {"SAT", 2e-3, 1, 1e-3 * kIp3PerP1dB, 1e-3, 2e-3 * (5.0 / 6) * (5.0 / 6)},
        {"SAT", 0.064, 1, 1e-3 * kIp3PerP1dB, 1e-3, 0.016 * 0.16},
        {"SHORT", 1.5e-3, 0, 0.05, 2 * 2 * 2e-3, 4 * 1.5e-3},
        {"STAB", 1e-3, 1, 1e-3 * kIp3PerP1dB, 1e-3, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.p1));
        set(EQ_P1, c.p1);
        Cd s[4] = {};
        double ip3 = -1, psat = -1;
        EXPECT_EQ(dat_get_element_data(1, block(c.label), s, nullptr, &ip3, &psat, 0, 0), c.result);
        EXPECT_NEAR(ip3, c.ip3, 1e-8 * std::max(1.0, c.ip3 * 1e3));
        EXPECT_NEAR(psat, c.psat, 1e-9);
        EXPECT_NEAR(cabsq(s[2]) * c.p1, c.out, 1e-9);
    }
    // Output power values are magnitude and angle.
    set(EQ_P1, 1.5e-3);
    Cd s[4] = {};
    dat_get_element_data(1, block("SHORT"), s, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_NEAR(s[2].re, 0.0, 1e-6);
    EXPECT_NEAR(s[2].im, 2.0, 1e-6);
}

TEST_F(DataLookupTest, TwoPowerTablesSplitByPort) {
    // Points (P1, P2): S11 and S21 follow P1, S12 and S22 follow P2.
    parse_data(
        "PP: 2PORT\nSPARAMETERS RI\nP1P2\n"
        "1e-3 3e-3 0.1 0 1 0 0.3 0 0.7 0\n"
        "2e-3 1e-3 0.2 0 2 0 0.1 0 0.5 0\n");
    set(EQ_P1, 1.5e-3);
    set(EQ_P2, 2e-3);
    Cd s[4] = {};
    EXPECT_EQ(dat_get_element_data(1, block("PP"), s, nullptr, nullptr, nullptr, 0, 0), 1);
    EXPECT_NEAR(s[0].re, 0.15, 1e-6);
    EXPECT_NEAR(s[2].re, 1.5, 1e-6);
    EXPECT_NEAR(s[1].re, 0.2, 1e-6);
    EXPECT_NEAR(s[3].re, 0.6, 1e-6);
}

TEST_F(DataLookupTest, RefusedAndDiscordantDataAreReported) {
    parse_data(
        "AMP: 2PORT\nSPARAMETERS RI\n1GHZ 0 0 1 0 0 0 0 0\nIP3\nP1\n1 0.1\n"
        "NOISE\n1GHZ 1.2 0.01 0.02 10\n"
        "MIXED: 2PORT\nNF\nFREQ GHZ\n1 2\nNF\nFREQ GHZ TEMP 290\n1 3\n");
    set(EQ_FREQ, 1e9);
    Cd s[4] = {{7, 0}, {7, 0}, {7, 0}, {7, 0}};
    Cd n[4] = {};
    double ip3 = -1;
    EXPECT_EQ(dat_get_element_data(183, block("AMP"), s, n, &ip3, nullptr, 0, 0), 0);
    EXPECT_TRUE(
        pending("SPARAMETERS or YPARAMETERS data in the datablock AMP is ignored because MIXER3P doesn't support it."));
    EXPECT_TRUE(pending("IP3 data in the datablock AMP is ignored because MIXER3P"));
    EXPECT_EQ(s[2].re, 7.0);
    EXPECT_EQ(ip3, -1.0);
    EXPECT_NEAR(n[0].re, 10.0, 1e-6);  // noise data are still taken
    sys_msglist_clear();
    EXPECT_EQ(dat_interpolate(block("MIXED"), 0, 0), 0.0);
    EXPECT_TRUE(pending("The format of the datasections under label as MIXED are not concordant."));
}

}  // namespace
