// Contour plots: the traces a contour set gives, against surfaces whose contours are known
// exactly (planes, x² + y² and its circles, two separate wells), the repair of missing grid
// values, the merge of one level's lines, and the levels of the Contour Values dialog.
#include <cmath>
#include <cstring>

#include "graphfixture.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

// The host's allocator of contour traces: a zeroed record in the slot numbered by the trace
// count, with its value arrays; the count is the library's to raise.
int AllocTrace(GraphReport* r, int points) {
    if (r->traceCount >= GRAPH_MAX_TRACES) return 0;
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    for (std::int32_t& s : t->segments) s = GRAPH_NO_SEGMENT;
    t->style.width = -1;
    t->pointCount = points;
    const unsigned bytes = unsigned(sizeof(double) * size_t(std::max(1, points)));
    t->xValues = static_cast<double*>(GetMem(bytes));
    t->yValues = static_cast<double*>(GetMem(bytes));
    t->yValues2 = static_cast<double*>(GetMem(bytes));
    t->screenPoints = static_cast<std::int32_t*>(GetMem(unsigned(8 * std::max(1, points))));
    r->traces[r->traceCount] = t;
    return 1;
}

// A contour set over a grid, owning its arrays as the front end's would.
struct Surface {
    std::vector<double> x, y;
    std::vector<std::vector<double>> z;
    std::vector<double> offsets;
    std::vector<double*> rows;
    ContourSet set{};
    ContourSet* sets[1] = {&set};

    template <class F>
    Surface(std::vector<double> xs, std::vector<double> ys, F f) : x(std::move(xs)), y(std::move(ys)) {
        for (double xi : x) {
            z.emplace_back();
            for (double yj : y) z.back().push_back(f(xi, yj));
        }
    }
    // The levels as values: the set keeps them as offsets below its largest value (a missing
    // value is none).
    void Levels(std::vector<double> values) {
        double top = -1e300;
        for (const auto& row : z)
            for (double v : row)
                if (v < 3.99e36) top = std::max(top, v);
        offsets.clear();
        for (double v : values) offsets.push_back(top - v);
    }
    void Attach(GraphReport* r) {
        rows.clear();
        for (auto& row : z) rows.push_back(row.data());
        set.x = x.data();
        set.xCount = int(x.size());
        set.y = y.data();
        set.yCount = int(y.size());
        set.z = rows.data();
        set.unit = 4;
        set.yAxis = 1;
        std::snprintf(set.name, sizeof set.name, "%s", "surface");
        std::snprintf(set.secondText, sizeof set.secondText, "%s", "x");
        set.levelCount = int(offsets.size());
        set.levels = offsets.data();
        r->contourSetCount = 1;
        r->contourSets = sets;
    }
};

std::vector<double> Steps(double from, double to, double step) {
    std::vector<double> v;
    for (int i = 0; from + i * step <= to + 1e-9; ++i) v.push_back(from + i * step);
    return v;
}

class Contours : public GraphHost {
protected:
    void SetUp() override {
        GraphHost::SetUp();
        GraphCallbacks cb = Lib().callbacks;
        cb.allocContourTrace = AllocTrace;
        InitializeGraphicCallBacks(&cb);
    }
    GraphReport* Report(Surface& s, int kind = kPlotRect) {
        GraphReport* r = NewReport(kind);
        s.Attach(r);
        return r;
    }
    // The report's traces go before the surface that the report points to.
    void Release(GraphReport* r) {
        for (int i = 0; i < r->traceCount; ++i) FreeTrace(r->traces[i]);
        r->traceCount = 0;
        r->contourSets = nullptr;
        r->contourSetCount = 0;
        FreeGraph(r);
    }
    // The points of one part of a merged trace.
    static std::vector<Pt> Part(const TraceVector* t, int part) {
        int from = 0;
        for (int k = 0; k < part; ++k) from += t->contourPieceLengths[k];
        const int n = t->contourPieces ? t->contourPieceLengths[part] : t->pointCount;
        std::vector<Pt> out;
        for (int p = from; p < from + n; ++p) out.push_back(Pt{t->xValues[p], t->yValues[p]});
        return out;
    }
};

// z = 2x + y is a plane: its level lines are straight, crossing the cell's edges where the
// linear interpolation puts them.
TEST_F(Contours, APlaneGivesItsLineOnTheCellEdges) {
    Surface s({0, 1}, {0, 1}, [](double x, double y) { return 2 * x + y; });
    s.offsets = {1.5};  // level 3 - 1.5 = 1.5
    GraphReport* r = Report(s);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 1);
    const TraceVector* t = r->traces[0];
    ASSERT_EQ(t->pointCount, 2);
    EXPECT_DOUBLE_EQ(t->xValues[0], 0.75);
    EXPECT_DOUBLE_EQ(t->yValues[0], 0.0);
    EXPECT_DOUBLE_EQ(t->xValues[1], 0.25);
    EXPECT_DOUBLE_EQ(t->yValues[1], 1.0);
    EXPECT_STREQ(t->name, "surface");
    EXPECT_STREQ(t->sweepText, "1.500e+00");
    EXPECT_STREQ(t->noteText, "x");
    EXPECT_EQ(t->unitCode, 4);
    EXPECT_EQ(r->creationTraceCount, 1);
    Release(r);
}

// x² + y² on a grid of 81 by 81: the levels 1 and 2.25 are the circles of radius 1 and 1.5,
// each one closed line. Linear interpolation across a cell of 0.05 puts its points within
// h²/(8r) of the circle.
TEST_F(Contours, ParaboloidGivesItsExactCircles) {
    const std::vector<double> g = Steps(-2, 2, 0.05);
    Surface s(g, g, [](double x, double y) { return x * x + y * y; });
    s.Levels({1.0, 2.25});
    GraphReport* r = Report(s);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 2);
    const double radius[2] = {1.0, 1.5};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const TraceVector* t = r->traces[k];
        EXPECT_EQ(t->contourPieces, 0);  // one line
        ASSERT_GT(t->pointCount, 100);
        double turned = 0;
        for (int p = 0; p < t->pointCount; ++p) {
            EXPECT_NEAR(std::hypot(t->xValues[p], t->yValues[p]), radius[k], 0.05 * 0.05 / (8 * radius[k]) + 1e-12);
            if (p > 0) {
                double a = std::atan2(t->yValues[p], t->xValues[p]) - std::atan2(t->yValues[p - 1], t->xValues[p - 1]);
                if (a > M_PI) a -= 2 * M_PI;
                if (a < -M_PI) a += 2 * M_PI;
                turned += a;
            }
        }
        // The line closes on itself after one whole turn.
        EXPECT_NEAR(t->xValues[0], t->xValues[t->pointCount - 1], 1e-9);
        EXPECT_NEAR(t->yValues[0], t->yValues[t->pointCount - 1], 1e-9);
        EXPECT_NEAR(std::fabs(turned), 2 * M_PI, 1e-9);
    }
    Release(r);
}

// Two wells: one level crosses both, two closed lines merged into one trace of two parts.
TEST_F(Contours, TwoSeparateContoursOfOneLevelBecomeOneTraceOfTwoParts) {
    const std::vector<double> g = Steps(-2, 2, 0.1);
    Surface s(g, g, [](double x, double y) { return std::min((x - 1) * (x - 1), (x + 1) * (x + 1)) + y * y; });
    s.Levels({0.25});
    GraphReport* r = Report(s);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 1);
    const TraceVector* t = r->traces[0];
    ASSERT_EQ(t->contourPieces, 2);
    EXPECT_EQ(t->contourPieceLengths[0] + t->contourPieceLengths[1], t->pointCount);
    double centres[2];
    for (int part = 0; part < 2; ++part) {
        const std::vector<Pt> pts = Part(t, part);
        double sx = 0;
        for (const Pt& p : pts) sx += p.x;
        centres[part] = sx / double(pts.size());
        for (const Pt& p : pts) EXPECT_NEAR(std::hypot(p.x - (centres[part] > 0 ? 1 : -1), p.y), 0.5, 0.01);
    }
    EXPECT_NEAR(std::fabs(centres[0] - centres[1]), 2.0, 0.05);
    Release(r);
}

// Twelve wells in a row: ten lines fill the record's table of part lengths; the other two stay
// a trace of their own, and no point is lost.
TEST_F(Contours, MoreLinesThanTheTableHoldsStayApart) {
    const std::vector<double> x = Steps(0, 24, 0.1), y = Steps(-1, 1, 0.1);
    Surface s(x, y, [](double xv, double yv) {
        const double c = 2 * std::floor(xv / 2) + 1;
        return (xv - c) * (xv - c) + yv * yv;
    });
    s.Levels({0.25});
    GraphReport* r = Report(s);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 2);
    EXPECT_EQ(r->traces[0]->contourPieces, 10);
    EXPECT_EQ(r->traces[1]->contourPieces, 2);
    int sum = 0;
    for (int k = 0; k < 10; ++k) sum += r->traces[0]->contourPieceLengths[k];
    EXPECT_EQ(sum, r->traces[0]->pointCount);
    EXPECT_STREQ(r->traces[0]->sweepText, r->traces[1]->sweepText);
    Release(r);
}

// A 4 × 4 grid whose first row is missing: the row goes, the other three stay.
TEST_F(Contours, AMissingRowIsDropped) {
    ContourGrid g;
    g.x = {0, 1, 2, 3};
    g.y = {0, 1, 2, 3};
    for (double xi : g.x) {
        g.z.emplace_back();
        for (double yj : g.y) g.z.back().push_back(xi == 0 ? 4e36 : xi + yj);
    }
    ASSERT_TRUE(RepairContourGrid(g));
    EXPECT_EQ(g.x, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(g.y, (std::vector<double>{0, 1, 2, 3}));
    ASSERT_EQ(g.z.size(), 3u);
    EXPECT_EQ(g.z[0], (std::vector<double>{1, 2, 3, 4}));
}

// A value missing here and there is estimated along its column: on a plane the spline gives the
// plane's own value.
TEST_F(Contours, AMissingValueIsEstimated) {
    ContourGrid g;
    g.x = {0, 1, 2, 3, 4};
    g.y = {0, 1, 2, 3};
    for (double xi : g.x) {
        g.z.emplace_back();
        for (double yj : g.y) g.z.back().push_back(3 * xi - yj);
    }
    g.z[2][1] = std::nan("");
    ASSERT_TRUE(RepairContourGrid(g));
    EXPECT_EQ(g.x.size(), 5u);
    EXPECT_NEAR(g.z[2][1], 5.0, 1e-12);
    // A grid with no valid value to estimate from cannot be repaired.
    ContourGrid empty{{0, 1}, {0, 1}, {{4e36, 4e36}, {4e36, 4e36}}};
    EXPECT_FALSE(RepairContourGrid(empty));
}

// The set keeps its grid: contours made twice from a set with a missing row are the same.
TEST_F(Contours, ASetGivesTheSameContoursEveryTime) {
    const std::vector<double> g = Steps(-2, 2, 0.25);
    Surface s(g, g, [](double x, double y) { return x * x + y * y; });
    for (double& v : s.z[0]) v = 4e36;
    s.Levels({1.0});
    GraphReport* r = Report(s);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 1);
    const std::vector<Pt> first = Part(r->traces[0], 0);
    FreeTrace(r->traces[0]);
    r->traces[0] = nullptr;
    r->traceCount = 0;
    EXPECT_EQ(s.z[0][0], 4e36);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 1);
    const std::vector<Pt> second = Part(r->traces[0], 0);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_DOUBLE_EQ(second[i].x, first[i].x);
        EXPECT_DOUBLE_EQ(second[i].y, first[i].y);
    }
    Release(r);
}

// On a polar chart the grid's x is a radius and its y an angle in degrees.
TEST_F(Contours, PolarChartTakesRadiusAndAngle) {
    Surface s({0, 1}, {80, 90, 100}, [](double x, double) { return x; });
    s.Levels({0.5});
    GraphReport* r = Report(s, kPlotPolar);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 1);
    const TraceVector* t = r->traces[0];
    bool found = false;
    for (int p = 0; p < t->pointCount; ++p) {
        EXPECT_DOUBLE_EQ(t->xValues[p], 0.5);
        if (std::fabs(t->yValues2[p] - 0.5) < 1e-7) {
            found = true;
            EXPECT_NEAR(t->yValues[p], 0.0, 1e-7);
        }
    }
    EXPECT_TRUE(found);
    Release(r);
}

TEST_F(Contours, RefusedDataAndAMissingAllocator) {
    ModalRecorder boxes;
    Surface s({0, 1}, {0, 1}, [](double, double) { return 4e36; });
    s.offsets = {0};
    GraphReport* r = Report(s);
    EXPECT_EQ(GetContourTraces(r, 0), 0);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Invalid Data For Contour Plot");
    EXPECT_EQ(r->traceCount, 0);
    // A set index out of range adds nothing and succeeds.
    EXPECT_EQ(GetContourTraces(r, 3), 1);
    // Without the host's allocator no trace is made.
    Surface plane({0, 1}, {0, 1}, [](double x, double y) { return x + y; });
    plane.offsets = {1};
    plane.Attach(r);
    GraphCallbacks cb = Lib().callbacks;
    cb.allocContourTrace = nullptr;
    InitializeGraphicCallBacks(&cb);
    EXPECT_EQ(GetContourTraces(r, 0), 0);
    EXPECT_EQ(r->traceCount, 0);
    Release(r);
}

// The levels of Contour Values: one more than the times the interval fits from start to end.
TEST_F(Contours, ContourValuesLevelList) {
    struct Case {
        double start, end, interval;
        std::vector<double> levels;
    } cases[] = {
        {0, 1, 0.25, {0, 0.25, 0.5, 0.75, 1}},
        {2, 1, 0.5, {2}},
        {-1, 1, 1, {-1, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> got;
        ASSERT_TRUE(ContourLevelList(c.start, c.end, c.interval, &got));
        EXPECT_EQ(got, c.levels);
    }
    // An interval that gives no end, or more levels than a graph holds traces, is refused.
    ModalRecorder boxes;
    std::vector<double> got;
    for (double bad : {0.0, -0.5, std::nan("")}) EXPECT_FALSE(ContourLevelList(0, 1, bad, &got)) << bad;
    EXPECT_FALSE(ContourLevelList(0, 501, 1, &got));
    EXPECT_TRUE(ContourLevelList(0, 500, 1, &got));
    EXPECT_EQ(got.size(), 501u);
    EXPECT_EQ(boxes.requests.size(), 4u);
}

}  // namespace
