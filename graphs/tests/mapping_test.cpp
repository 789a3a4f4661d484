// Data to world and back on linear and logarithmic axes, the polar read-out, the cursor
// read-outs on the status line, and vector ranges without flagged points.
#include <cmath>
#include <cstring>

#include "graphfixture.h"

namespace {

using namespace gt;
using namespace gw;

const int kRect[4] = {1000, 5000, 5800, 1000};  // left x, lower edge y, right x, upper edge y

TEST(Mapping, LinearAndLogRoundTrips) {
    struct {
        double x, y;
    } points[] = {{0, -1}, {2.5, 0}, {7.25, 3.5}, {10, 4}, {-3, 9}};
    for (auto& p : points) {
        int w[2];
        MapDataLinear(kRect, p.x, p.y, 0, 10, -1, 4, w);
        // One world unit of truncation, read back through the same axis extents.
        EXPECT_NEAR(WorldToLinearX(kRect, w[0], 0, 10), p.x, 10.0 / 4800);
        EXPECT_NEAR(WorldToLinearY(kRect, w[1], -1, 4), p.y, 5.0 / 4000);
    }
    int w[2];
    MapDataLinear(kRect, 0, -1, 0, 10, -1, 4, w);
    EXPECT_EQ(w[0], 1000);
    EXPECT_EQ(w[1], 5000);
    MapDataLinear(kRect, 10, 4, 0, 10, -1, 4, w);
    EXPECT_EQ(w[0], 5800);
    EXPECT_EQ(w[1], 1000);

    for (double v : {1e6, 3.3e6, 1e7, 4.2e8, 1e9}) {
        MapDataLogXY(kRect, v, v, 1e6, 1e9, 1e6, 1e9, w);
        EXPECT_NEAR(WorldToLogX(kRect, w[0], 1e6, 1e9) / v, 1, 3 * 2.302585 / 4800) << v;
        EXPECT_NEAR(WorldToLogY(kRect, w[1], 1e6, 1e9) / v, 1, 3 * 2.302585 / 4000) << v;
    }
    MapDataLogX(kRect, 1e3, 0, 1, 1e6, 0, 1, w);
    EXPECT_EQ(w[0], 3400);  // half the decades
}

TEST(Mapping, LogAxisEdgeCases) {
    int w[2];
    // Values at or below zero sit 50 units outside the end they pass.
    MapDataLogX(kRect, 0, 0, 1, 100, 0, 1, w);
    EXPECT_EQ(w[0], 950);
    MapDataLogY(kRect, 0, -5, 0, 1, 1, 100, w);
    EXPECT_EQ(w[1], 5050);
    // No span, or a range through zero: the largest float, saturated into 32 bits.
    MapDataLogX(kRect, 5, 0, 5, 5, 0, 1, w);
    EXPECT_EQ(w[0], INT32_MAX);
    MapDataLogX(kRect, 5, 0, -1, 10, 0, 1, w);
    EXPECT_EQ(w[0], INT32_MAX);
    // Not-a-number and infinite values do not wrap around.
    MapDataLinear(kRect, std::nan(""), INFINITY, 0, 1, 0, 1, w);
    EXPECT_EQ(w[0], INT32_MIN);
    EXPECT_EQ(w[1], INT32_MIN);
    MapDataLinear(kRect, 1e300, -1e300, 0, 1, 0, 1, w);
    EXPECT_EQ(w[0], INT32_MAX);
    EXPECT_EQ(w[1], INT32_MAX);
}

TEST(Mapping, PolarPointToMagnitudeAndPhase) {
    Lib().polarRadius = 2750;
    double m, p;
    // The degree constant as written: 90 degrees read as 90.00007.
    PolarPointToMagPhase(0, -2900, 0.5f, &m, &p);
    EXPECT_DOUBLE_EQ(m, 0.5);
    EXPECT_DOUBLE_EQ(p, -std::acos(0.0) * 57.29582574928754);
    EXPECT_NEAR(p, -90.00007, 1e-5);
    PolarPointToMagPhase(-1375, 0, 1.0f, &m, &p);
    EXPECT_DOUBLE_EQ(m, 0.5);
    EXPECT_NEAR(p, 180.00014, 1e-5);
    PolarPointToMagPhase(0, 0, 1.0f, &m, &p);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(p, 0);
    // Zoomed in (scale 2): the chart radius is half a unit of reflection.
    PolarPointToMagPhase(2750, 0, 2.0f, &m, &p);
    EXPECT_DOUBLE_EQ(m, 2.0);
}

TEST(Conversions, ReflectionToImpedanceAdmittanceQAndVswr) {
    struct {
        double m, a, r, x, g, b, q, s;
    } cases[] = {
        {0.5, 0, 3, 0, 1.0 / 3, 0, 0, 3},
        {0.5, 90, 0.6, 0.8, 0.6, -0.8, 4.0 / 3, 3},
        {0.5, -90, 0.6, -0.8, 0.6, 0.8, 4.0 / 3, 3},
        {0, 0, 1, 0, 1, 0, 0, 1},
        {0.2, 180, 2.0 / 3, 0, 1.5, 0, 0, 1.5},
    };
    for (auto& c : cases) {
        double r, x, g, b, q, s;
        EXPECT_EQ(GammaToImpedance(c.m, c.a, &r, &x), 1);
        EXPECT_NEAR(r, c.r, 2e-6) << c.m << "@" << c.a;
        EXPECT_NEAR(x, c.x, 2e-6) << c.m << "@" << c.a;
        EXPECT_EQ(GammaToAdmittance(c.m, c.a, &g, &b), 1);
        EXPECT_NEAR(g, c.g, 2e-6) << c.m << "@" << c.a;
        EXPECT_NEAR(b, c.b, 2e-6) << c.m << "@" << c.a;
        GammaToQ(c.m, c.a, &q);
        EXPECT_NEAR(q, c.q, 2e-6) << c.m << "@" << c.a;
        GammaToVSWR(c.m, &s);
        EXPECT_NEAR(s, c.s, 2e-6) << c.m << "@" << c.a;
    }
    // The open and short circuits and the rim.
    double r, x, s, q;
    EXPECT_EQ(GammaToImpedance(1, 0, &r, &x), 0);
    EXPECT_EQ(r, 1e7);
    EXPECT_EQ(GammaToAdmittance(1, 180, &r, &x), 0);
    EXPECT_EQ(r, 1e7);
    EXPECT_EQ(GammaToVSWR(1, &s), 0);
    EXPECT_EQ(s, 1e7);
    EXPECT_EQ(GammaToQ(1, 90, &q), 0);
    EXPECT_EQ(q, 1e7);
}

class Readout : public GraphHost {};

TEST_F(Readout, PolarStatusLineByMarkerScale) {
    GraphReport* r = NewReport(kPlotPolar);
    r->polarScale = 1;
    Lib().polarRadius = 2750;
    struct {
        int scale;
        int x, y;
        const char* text;
    } cases[] = {
        {0, 1375, 0, "Mag : 0.500  Phase : 0.000"},
        {1, 1375, 0, "RX : 3.000 + j0.000"},
        {1, 0, 1375, "RX : 0.600 + j0.800"},
        {1, 0, -1375, "RX : 0.600 - j0.800"},
        {2, 0, 1375, "GB : 0.600 - j0.800"},
        {2, 1375, 0, "GB : 0.333 + j0.000"},
        {3, 0, 1375, "Q: 1.333"},
        {4, 0, 1375, "VSWR : 3.000  "},
    };
    for (auto& c : cases) {
        statusTexts.clear();
        r->markerScale = c.scale;
        ShowCursorReadout(r, MAKELPARAM(c.x, c.y), 0, 1);
        ASSERT_EQ(statusTexts.size(), 1u);
        EXPECT_EQ(statusTexts[0], c.text) << c.scale << " at " << c.x << "," << c.y;
    }
    FreeGraph(r);
}

TEST_F(Readout, RectangularStatusLineNamesEveryAxis) {
    GraphReport* r = NewReport();
    std::memcpy(r->plotRect, kRect, sizeof kRect);
    r->axes[0]->minimum = 0;
    r->axes[0]->maximum = 10;
    r->axes[1]->minimum = -1;
    r->axes[1]->maximum = 4;
    r->axes[2]->orientation = 1;
    r->axes[2]->axisNumber = 2;
    r->axes[2]->logarithmic = 1;
    r->axes[2]->minimum = 1;
    r->axes[2]->maximum = 1000;
    ShowCursorReadout(r, MAKELPARAM(3400, 3000), 0, 1);
    ASSERT_EQ(statusTexts.size(), 1u);
    EXPECT_EQ(statusTexts[0], "X : 5.00  Y1 : 1.50  Y2 : 31.62  ");
    // Library text is passed to the host's format as an argument: a per cent sign stays.
    statusTexts.clear();
    ShowGraphStatus("100% done");
    ASSERT_EQ(statusTexts.size(), 1u);
    EXPECT_EQ(statusTexts[0], "100% done");
    FreeGraph(r);
}

TEST(VectorRange, FlaggedPointsAreLeftOut) {
    const double none[] = {1e30, 9e36};
    const double mixed[] = {1e30, 3, -2, 7e36, 5};
    EXPECT_EQ(flMAXVector(mixed, 5), 5);
    EXPECT_EQ(flMINVector(mixed, 5), -2);
    EXPECT_EQ(flMAXVector(none, 2), 1.0);
    EXPECT_EQ(flMINVector(none, 2), 0.0);
    EXPECT_EQ(flMAXVector(nullptr, 3), 1.0);
    EXPECT_EQ(flMINVector(mixed + 1, 0), 3);
}

// The builders' quick test of a point answers as the results' own rule does, markers and the
// values around its bounds included.
TEST(VectorRange, QuickPointTestAgreesWithTheMarkerRule) {
    const double values[] = {0,       -0.0,   1e-300, 5e-39,         -3.5,      1e29, -1e29, 1.0000001e29,
                             9.99e29, 1e30,   -1e30,  1.00000001e30, 4e36,      6e36, 7e36,  8e36,
                             9e36,    9.1e36, -9e36,  HUGE_VAL,      -HUGE_VAL, NAN};
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(IsDataPoint(v), ValidDataPoint(v) == 0);
    }
}

}  // namespace
