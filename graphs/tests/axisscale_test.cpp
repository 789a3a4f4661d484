// Axis scaling: nice extents and intervals of linear axes, whole decades of logarithmic ones,
// the small-range factor, and the switch to a linear axis when a log axis reaches zero.
#include "graphfixture.h"

namespace {

using namespace gt;
using namespace gw;

class AxisScaling : public GraphHost {
protected:
    // Scales a report of one trace whose x and y values run over the given data.
    GraphReport* Scaled(std::vector<double> x, std::vector<double> y, bool logX = false, bool logY = false) {
        GraphReport* r = NewReport();
        AddTrace(r, {x, y});
        r->axes[0]->logarithmic = logX;
        r->axes[1]->logarithmic = logY;
        double* xs[1] = {r->traces[0]->xValues};
        double* ys[1] = {r->traces[0]->yValues};
        EXPECT_EQ(SetMinMaxExtAndXYUnits(r, xs, ys), 1);
        return r;
    }
    void TearDown() override {
        for (GraphReport* r : reports) {
            for (int i = 0; i < r->traceCount; ++i) FreeTrace(r->traces[i]);
            FreeGraph(r);
        }
        GraphHost::TearDown();
    }
    std::vector<GraphReport*> reports;
};

// Stored intervals: majors between the major ticks, minors per major interval.
TEST_F(AxisScaling, LinearAxesTakeNiceExtents) {
    struct {
        std::vector<double> x, y;
        double xlo, xhi;
        int xmaj, xmin;
        double ylo, yhi;
        int ymaj, ymin;
    } cases[] = {
        {{0, 1}, {0, 1}, 0, 1, 5, 4, 0, 1, 5, 4},
        // Flat data open by a tenth each way; the X axis has room for twice the intervals.
        {{3.2, 3.2},
         {3.2, 3.2},
         2.8000000000000003,
         3.6000000000000001,
         8,
         5,
         2.8000000000000003,
         3.6000000000000001,
         4,
         5},
        {{0, 0}, {0, 0}, -1, 1, 4, 5, -1, 1, 4, 5},
        {{-3.7, 12.2}, {-3.7, 12.2}, -5, 12.5, 7, 5, -5, 15, 4, 5},
        // A narrow range is scaled by a power of ten first, then back.
        {{5, 5.0003}, {5, 5.0003}, 5, 5.0003, 6, 5, 5, 5.0003, 3, 5},
        {{0, 1}, {1, 1000}, 0, 1, 5, 4, 0, 1000, 5, 4},
    };
    for (auto& c : cases) {
        GraphReport* r = Scaled(c.x, c.y);
        reports.push_back(r);
        const AxisRecord* x = r->axes[0];
        const AxisRecord* y = r->axes[1];
        SCOPED_TRACE(testing::Message() << c.x[0] << ".." << c.x[1]);
        EXPECT_DOUBLE_EQ(x->minimum, c.xlo);
        EXPECT_DOUBLE_EQ(x->maximum, c.xhi);
        EXPECT_EQ(x->majorIntervals, c.xmaj);
        EXPECT_EQ(x->minorIntervals, c.xmin);
        EXPECT_DOUBLE_EQ(y->minimum, c.ylo);
        EXPECT_DOUBLE_EQ(y->maximum, c.yhi);
        EXPECT_EQ(y->majorIntervals, c.ymaj);
        EXPECT_EQ(y->minorIntervals, c.ymin);
    }
}

TEST_F(AxisScaling, FlatDataDependsOnTheExactLowerEnd) {
    // 3.2 - 0.32 rounds to 2.8800000000000003, whose nice floor is 2.8000000000000003.
    double lo, hi;
    int majors, minors;
    NiceAxisDivisions(1, 3.2, 3.2, &lo, &hi, &majors, &minors);
    EXPECT_EQ(lo, 2.8000000000000003);
    EXPECT_NE(lo, 2.8);
    EXPECT_EQ(majors, 5);
    EXPECT_EQ(SmallRangeFactor(5, 5.0003), 1000);
    EXPECT_EQ(SmallRangeFactor(0, 0.003), 100);
    EXPECT_EQ(SmallRangeFactor(-1, 1), 1);
    EXPECT_EQ(SmallRangeFactor(0, 0), 1);
}

TEST_F(AxisScaling, LogAxesTakeWholeDecades) {
    GraphReport* r = Scaled({0.03, 700}, {1, 2}, true, false);
    reports.push_back(r);
    const AxisRecord* x = r->axes[0];
    EXPECT_EQ(x->logarithmic, 1);
    EXPECT_DOUBLE_EQ(x->minimum, 0.01);
    EXPECT_DOUBLE_EQ(x->maximum, 1000);
    EXPECT_EQ(x->majorIntervals, 5);
    EXPECT_EQ(x->minorIntervals, 9);
    double lo, hi;
    ASSERT_EQ(GetLogAxisValues(20, 30, &lo, &hi), 1);  // within one decade: the decade
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 100);
    ASSERT_EQ(GetLogAxisValues(0, 500, &lo, &hi), 1);  // a start at zero: four decades down
    EXPECT_DOUBLE_EQ(lo, 0.1);
    EXPECT_EQ(hi, 1000);
}

TEST_F(AxisScaling, LogAxisReachingZeroTurnsLinearWithScientificSetting) {
    ASSERT_TRUE(IniWriteInt("GlobalSettings", "DisplayScientific", 1));
    GraphReport* r = Scaled({1, 2}, {0, 50}, false, true);
    reports.push_back(r);
    const AxisRecord* y = r->axes[1];
    EXPECT_EQ(y->logarithmic, 0);
    EXPECT_EQ(y->format.scientific, 1);
    EXPECT_DOUBLE_EQ(y->minimum, 0);
    EXPECT_DOUBLE_EQ(y->maximum, 50);
}

TEST_F(AxisScaling, UnitsAndPrecisionFollowTheRange) {
    GraphReport* r = NewReport();
    reports.push_back(r);
    AddTrace(r, {{1e9, 3e9}, {0, 0.004}});
    r->axes[0]->format.unit = 2;  // Hz
    r->axes[1]->format.unit = 3;  // V
    double* xs[1] = {r->traces[0]->xValues};
    double* ys[1] = {r->traces[0]->yValues};
    ASSERT_EQ(SetMinMaxExtAndXYUnits(r, xs, ys), 1);
    EXPECT_EQ(r->axes[0]->format.prefix, 8);  // giga
    EXPECT_EQ(r->axes[1]->format.prefix, 5);  // milli
    // A plain quantity within one: digits enough to tell the tick values apart.
    GraphReport* plain = Scaled({0, 1}, {0, 0.004});
    reports.push_back(plain);
    EXPECT_EQ(plain->axes[1]->format.prefix, 0);
    EXPECT_EQ(plain->axes[1]->format.precision, 3);
}

}  // namespace
