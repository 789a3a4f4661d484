// Smith-chart geometry against the analytic circles, the grid value under a chart point, arc
// paths moving an impedance along its circles, and the gamma cursor on a gain circle.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "graphfixture.h"

namespace {

using namespace gt;
using namespace gw;

class Smith : public GraphHost {
protected:
    void SetUp() override {
        GraphHost::SetUp();
        r = NewReport(kPlotPolar);
        AddTrace(r, Reflections({0.2, 0.5, -0.3}, {0.1, -0.4, 0.6}));
        ASSERT_NE(Open(r), nullptr);
        d = Drawing(r);
        ASSERT_EQ(r->polarScale, 1.0f);
        R = Lib().polarRadius;
    }
    std::vector<DrawingObject*> Objects(int segment, int kind) const {
        std::vector<DrawingObject*> out;
        for (DrawingObject* o = d->first; o; o = o->next)
            if (o->segment == segment && o->kind == kind) out.push_back(o);
        return out;
    }
    // A user grid of the kind with the values; its segment.
    int UserGrid(int kind, std::vector<float> values) const {
        GridRecord g{};
        g.kind = kind;
        g.visible = 1;
        g.valueCount = int(values.size());
        g.values = values.data();
        return CreateGrid(r, d, &g);
    }
    GraphReport* r = nullptr;
    GraphDrawing* d = nullptr;
    double R = 0;  // the chart radius: one unit of reflection at scale 1
};

// Constant-resistance circles: centre R r/(r+1) on the real axis, radius R/(r+1), all through
// the open circuit (R, 0).
TEST_F(Smith, ResistanceCirclesAreTheAnalyticCircles) {
    const std::vector<DrawingObject*> circles = Objects(r->gridSegments[kGridR], kCircle);
    ASSERT_GE(circles.size(), 6u);
    const float values[] = {5, 2, 1, 0.5f, 0.2f, 0};  // the grid's own single-precision values
    for (double v : values) {
        bool found = false;
        for (DrawingObject* o : circles) {
            const int radius = static_cast<CirclePayload*>(o->payload)->radius;
            if (radius != int(std::trunc(R / (v + 1)))) continue;
            found = true;
            EXPECT_NEAR(o->x, R * v / (v + 1), 1) << v;
            EXPECT_EQ(o->y, 0) << v;
            EXPECT_NEAR(o->x + radius, R, 1.5) << v;
        }
        EXPECT_TRUE(found) << v;
    }
    // Conductance circles are their mirror images.
    for (DrawingObject* o : Objects(r->gridSegments[kGridG], kCircle)) {
        const int radius = static_cast<CirclePayload*>(o->payload)->radius;
        EXPECT_NEAR(o->x - radius, -R, 1.5);
    }
}

// Reactance arcs: centre (R, R/x), radius R/|x|; each end on the chart's rim or on the
// resistance circle the arc is cut at (x = 1 and 0.5 at r = 5, x = 0.2 at r = 2).
TEST_F(Smith, ReactanceArcsEndOnTheRimOrTheirResistanceCircle) {
    const std::vector<DrawingObject*> arcs = Objects(r->gridSegments[kGridX], kArc);
    ASSERT_EQ(arcs.size(), 10u);
    const struct { double x, cut; } values[] = {{5, 0}, {2, 0}, {1, 5}, {0.5, 5}, {0.2, 2}};
    int matched = 0;
    for (DrawingObject* o : arcs) {
        const auto* a = static_cast<ArcPayload*>(o->payload);
        const double cx = (a->left + a->right) / 2.0, cy = (a->top + a->bottom) / 2.0;
        const double radius = (a->right - a->left) / 2.0;
        EXPECT_NEAR(cx, R, 1);
        for (auto& v : values) {
            if (std::fabs(radius - R / v.x) > 1) continue;
            ++matched;
            EXPECT_NEAR(std::fabs(cy), R / v.x, 1) << v.x;
            for (POINT p : {POINT{o->x, o->y}, POINT{a->ex, a->ey}}) {
                EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), radius, 2) << v.x;
                const double rim = std::hypot(p.x, p.y);
                const double cut = std::hypot(p.x - R * v.cut / (v.cut + 1), p.y) - R / (v.cut + 1);
                EXPECT_TRUE(std::fabs(rim - R) < 2 || (v.cut > 0 && std::fabs(cut) < 3))
                    << v.x << " end " << p.x << "," << p.y;
            }
        }
    }
    EXPECT_EQ(matched, 10);
    // x = 0 is the real axis.
    const std::vector<DrawingObject*> lines = Objects(r->gridSegments[kGridX], kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->y, 0);
    EXPECT_NEAR(lines[0]->x, -R, 1);
}

TEST_F(Smith, ImpedancePointsLieOnTheirCirclesAndReadBack) {
    const struct { double re, im; } points[] = {{1, 0}, {0.5, 1.2}, {2, -0.7}, {0.2, 0.2}, {3.3, 4}};
    for (auto& p : points) {
        float x, y, cx, cy, radius;
        ImpedanceToChartPoint(R, p.re, p.im, &x, &y);
        CircleOfGridValue(R, kGridR, p.re, &cx, &cy, &radius);
        EXPECT_NEAR(std::hypot(x - cx, y - cy), radius, 1e-3 * R) << p.re << "," << p.im;
        if (p.im != 0) {
            CircleOfGridValue(R, kGridX, p.im, &cx, &cy, &radius);
            EXPECT_NEAR(std::hypot(x - cx, y - cy), radius, 1e-3 * R) << p.re << "," << p.im;
        }
        float re, im, vswr, q;
        ASSERT_EQ(GrPointToGridVal(r, x, y, 0, &re), 1);
        ASSERT_EQ(GrPointToGridVal(r, x, y, 1, &im), 1);
        EXPECT_NEAR(re, p.re, 1e-4 * (1 + p.re));
        EXPECT_NEAR(im, p.im, 1e-4 * (1 + std::fabs(p.im)));
        GrPointToGridVal(r, x, y, 4, &q);
        EXPECT_NEAR(q, std::fabs(p.im) / p.re, 1e-3 * (1 + q));
        // VSWR from the reflection magnitude of the impedance.
        const double gm = std::hypot(p.re * p.re + p.im * p.im - 1, 2 * p.im) / ((p.re + 1) * (p.re + 1) + p.im * p.im);
        GrPointToGridVal(r, x, y, 5, &vswr);
        EXPECT_NEAR(vswr, (1 + gm) / (1 - gm), 1e-3 * vswr);
    }
}

TEST_F(Smith, QArcsAndVswrCirclesAreTheAnalyticCircles) {
    const int qSeg = UserGrid(kGridQ, {1, 2});
    ASSERT_NE(qSeg, -1);
    const std::vector<DrawingObject*> arcs = Objects(qSeg, kArc);
    ASSERT_EQ(arcs.size(), 4u);
    for (DrawingObject* o : arcs) {
        const auto* a = static_cast<ArcPayload*>(o->payload);
        const double cy = (a->top + a->bottom) / 2.0, radius = (a->right - a->left) / 2.0;
        EXPECT_EQ(a->left + a->right, 0);
        const double value = R / std::fabs(cy);  // centre at R/q
        EXPECT_NEAR(radius, R * std::sqrt(1 / (value * value) + 1), 1.5);
        // Both ends at the short and open circuits.
        EXPECT_NEAR(std::fabs(o->x), R, 2);
        EXPECT_NEAR(std::fabs(a->ex), R, 2);
        EXPECT_NEAR(std::abs(o->y) + std::abs(a->ey), 0, 4);
    }
    const int vSeg = UserGrid(kGridV, {2, 3});
    const std::vector<DrawingObject*> circles = Objects(vSeg, kCircle);
    ASSERT_EQ(circles.size(), 2u);
    std::vector<int> radii;
    for (DrawingObject* o : circles) radii.push_back(static_cast<CirclePayload*>(o->payload)->radius);
    std::sort(radii.begin(), radii.end());
    EXPECT_EQ(radii[0], Trunc(R / 3));
    EXPECT_EQ(radii[1], Trunc(R / 2));
}

// Grid values that divide by zero or have no root are left out, not drawn at huge sizes.
TEST_F(Smith, UserGridValuesWithoutACircleAreSkipped) {
    for (int kind : {kGridR, kGridX, kGridQ, kGridV}) {
        const int seg = UserGrid(kind, {-1, 0, INFINITY, NAN, 0.5f});
        for (DrawingObject* o = d->first; o; o = o->next)
            if (o->segment == seg && o->kind != kText) {
                EXPECT_LT(std::abs(o->x), 40000) << kind;
                EXPECT_LT(std::abs(o->y), 40000) << kind;
                if (o->kind == kCircle) { EXPECT_LT(static_cast<CirclePayload*>(o->payload)->radius, 40000) << kind; }
            }
    }
}

// A path from z = 1 through a series reactance, a shunt susceptance and a line: each element's
// data, and where the next element starts.
TEST_F(Smith, ArcPathElementsByValueMoveTheImpedance) {
    ElementData start{1, 0, {1, 0, 0, 0}};
    ElementData* e = GrAddStrtPtByVal(r, d, &start);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->values[0], 1, 1e-4);
    EXPECT_NEAR(e->values[1], 0, 1e-4);
    struct {
        int kind;
        float v0, v1;
        double re, im;
    } steps[] = {
        {2, 0, 0.5f, 1, 0.5},       // series reactance +0.5
        {6, 0.4f, 0.4f, 1.25, 0},   // shunt susceptance: y = 0.8 - j0.4 + j0.4
        {5, 3.14159f, 50, 0.8, 0},  // half a turn of a matched line
    };
    for (auto& s : steps) {
        ElementData el{s.kind, 0, {s.v0, s.v1, 0, 0}};
        ASSERT_NE(GrAddElemByVal(r, d, &el), nullptr) << s.kind;
        // A unit Q step after it reads the impedance where it ended.
        ElementData probe{11, 0, {1, 0, 0, 0}};
        ElementData* p = GrAddElemByVal(r, d, &probe);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->values[2], s.re, 2e-3) << s.kind;
        EXPECT_NEAR(p->values[3], s.im, 2e-3) << s.kind;
        GrDeleteLastArcPathLink(r, d);
    }
    std::int32_t* count = GrGetArcPathData(r);
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(*count, 3);
    EXPECT_EQ(r->arcPathData[0].kind, 2);
    EXPECT_NEAR(r->arcPathData[0].values[1], 0.5, 1e-3);
    EXPECT_NEAR(r->arcPathData[1].values[1], 0.4, 1e-3);  // susceptances in the second value
    EXPECT_NEAR(r->arcPathData[2].values[0], 3.14159, 1e-3);
    EXPECT_NEAR(r->arcPathData[2].values[2], 1.25, 2e-3);  // the line starts at z = 1.25
    EXPECT_EQ(GrDeleteAllArcPaths(r, d), 1);
    EXPECT_EQ(GrGetArcPathData(r), nullptr);
}

// Circle traces (stability and gain circles) and arc traces: each point is a centre in
// reflection units with its radius; a dot for radius 0, the chord inside the chart for a circle
// too large to draw, an arc between its angles, a whole turn as one closed arc.
TEST_F(Smith, CircleAndArcTracesDrawTheirCirclesOnTheChart) {
    GraphReport* c = NewReport(kPlotPolar);
    AddTrace(c, Reflections({0.2, 0.5}, {0.1, -0.4}));
    auto circles = [&](std::vector<double> re, std::vector<double> im, std::vector<double> radii, int kind) {
        TraceVector* t = AddTrace(c, Reflections(re, im, "circles"));
        t->circleRadii = static_cast<double*>(GetMem(sizeof(double) * radii.size()));
        std::copy(radii.begin(), radii.end(), t->circleRadii);
        t->drawKind = kind;
        return t;
    };
    TraceVector* round = circles({0.5, 0, 0}, {0, -0.4, 200.5}, {0.3, 0, 200}, 10);
    TraceVector* arcs = circles({-0.5, 0.1}, {0, 0.1}, {0.25, 0.2}, 12);
    arcs->arcStarts = static_cast<double*>(GetMem(2 * sizeof(double)));
    arcs->arcEnds = static_cast<double*>(GetMem(2 * sizeof(double)));
    arcs->arcStarts[0] = arcs->arcStarts[1] = 0;
    arcs->arcEnds[0] = 1.570795;  // a quarter, counter-clockwise
    arcs->arcEnds[1] = 6.28318;   // a whole turn
    ASSERT_NE(Open(c), nullptr);
    GraphDrawing* cd = Drawing(c);
    ASSERT_EQ(c->polarScale, 1.0f);
    auto objects = [&](const TraceVector* t, int kind) {
        std::vector<DrawingObject*> out;
        for (DrawingObject* o = cd->first; o; o = o->next)
            if (o->segment == t->segments[kSegPolarB] && o->kind == kind) out.push_back(o);
        return out;
    };
    const std::vector<DrawingObject*> drawn = objects(round, kCircle);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0]->x, 0.5 * R, 1);
    EXPECT_NEAR(drawn[0]->y, 0, 1);
    EXPECT_NEAR(static_cast<CirclePayload*>(drawn[0]->payload)->radius, 0.3 * R, 1);
    // The dot and the chord: x^2 + y^2 = 1 and x^2 + (y - 200.5)^2 = 200^2 meet at
    // y = (1 + 200.5^2 - 200^2) / 401, x = +-sqrt(1 - y^2).
    const double cy = (1 + 200.5 * 200.5 - 200.0 * 200.0) / 401, cx = std::sqrt(1 - cy * cy);
    const std::vector<DrawingObject*> lines = objects(round, kLine);
    ASSERT_EQ(lines.size(), 2u);
    bool dot = false, chord = false;
    for (DrawingObject* o : lines) {
        const auto* p = static_cast<LinePayload*>(o->payload);
        if (o->x == 0 && std::abs(o->y - int(-0.4 * R)) <= 1 && p->x2 == o->x + 1 && p->y2 == o->y + 1) dot = true;
        if (std::abs(std::abs(o->x) - cx * R) <= 3 && std::abs(o->y - cy * R) <= 3 && std::abs(p->x2 + o->x) <= 3 &&
            std::abs(p->y2 - o->y) <= 3)
            chord = true;
    }
    EXPECT_TRUE(dot);
    EXPECT_TRUE(chord);
    EXPECT_EQ(c->symbols, 1);
    std::vector<DrawingObject*> arcObjects = objects(arcs, kArc);
    ASSERT_EQ(arcObjects.size(), 2u);
    // The quarter about (-0.5, 0) first, the turn about (0.1, 0.1) second.
    std::sort(arcObjects.begin(), arcObjects.end(), [](DrawingObject* a, DrawingObject* b) { return a->x < b->x; });
    const auto* quarter = static_cast<ArcPayload*>(arcObjects[0]->payload);
    EXPECT_NEAR(arcObjects[0]->x, -0.25 * R, 2);  // starts at angle 0
    EXPECT_NEAR(arcObjects[0]->y, 0, 2);
    EXPECT_NEAR(quarter->ex, -0.5 * R, 3);  // ends at angle pi/2
    EXPECT_NEAR(quarter->ey, 0.25 * R, 3);
    EXPECT_NEAR(quarter->right - quarter->left, 2 * 0.25 * R, 2);
    const auto* turn = static_cast<ArcPayload*>(arcObjects[1]->payload);
    EXPECT_NEAR(arcObjects[1]->x, 0.3 * R, 2);
    EXPECT_NEAR(arcObjects[1]->y, 0.1 * R, 2);
    EXPECT_EQ(turn->ex, arcObjects[1]->x);
    EXPECT_EQ(turn->ey, arcObjects[1]->y);
    EXPECT_NEAR(turn->right - turn->left, 2 * 0.2 * R, 2);
}

// Dragging points of a path: the start point carries every element's value with it; an
// element's point slides along its own circle, changes its value, moves the points after it,
// and stops where its arc ends. Impedances worked by hand: z' = z + jx for the series step,
// 1/z' = 1/z + jb for the shunt one.
TEST_F(Smith, DraggedArcPathPointsKeepTheValuesAfterThem) {
    // The chart point of a normalised impedance: R (z - 1) / (z + 1).
    auto at = [&](std::complex<double> z) {
        const std::complex<double> g = (z - 1.0) / (z + 1.0) * R;
        return std::pair<float, float>(float(g.real()), float(g.imag()));
    };
    // The impedance where the path ends, read by a unit Q step appended and removed again.
    auto end = [&]() -> std::complex<double> {
        ElementData probe{11, 0, {1, 0, 0, 0}};
        ElementData* p = GrAddElemByVal(r, d, &probe);
        EXPECT_NE(p, nullptr);
        if (!p) return {};
        const std::complex<double> z(p->values[2], p->values[3]);
        GrDeleteLastArcPathLink(r, d);
        return z;
    };
    auto drag = [&](std::pair<float, float> from, std::pair<float, float> to) {
        ASSERT_NE(GrStrtArcPtMove(r, d, from.first, from.second), nullptr);
        ASSERT_NE(GrArcPtMove(r, d, (from.first + to.first) / 2, (from.second + to.second) / 2, 0), nullptr);
        ASSERT_NE(GrEndArcPtMove(r, d, to.first, to.second), nullptr);
    };
    ElementData start{1, 0, {1, 0, 0, 0}};
    ASSERT_NE(GrAddStrtPtByVal(r, d, &start), nullptr);
    ElementData series{3, 0, {0, 0.5f, 0, 0}}, shunt{6, 0, {0, 0.4f, 0, 0}};
    ASSERT_NE(GrAddElemByVal(r, d, &series), nullptr);
    ASSERT_NE(GrAddElemByVal(r, d, &shunt), nullptr);
    auto values = [&] {
        std::int32_t* count = GrGetArcPathData(r);
        EXPECT_NE(count, nullptr);
        EXPECT_EQ(count ? *count : 0, 2);
        return std::pair<float, float>(r->arcPathData[0].values[1], r->arcPathData[1].values[1]);
    };
    auto shuntAfter = [](std::complex<double> z) { return 1.0 / (1.0 / z + std::complex<double>(0, 0.4)); };
    const struct {
        const char* what;
        std::complex<double> from, to;  // the point pressed and where it is let go
        double reactance;               // the series element's value afterwards
        std::complex<double> seriesEnd;
    } moves[] = {
        {"the start point from z = 1 to z = 0.5", 1.0, 0.5, 0.5, {0.5, 0.5}},
        {"the series point up its r = 0.5 circle", {0.5, 0.5}, {0.5, 1}, 1, {0.5, 1}},
        // Past the open circuit into negative reactance: back to where the element starts.
        {"the series point past the end of its arc", {0.5, 1}, {0.5, -1}, 0, 0.5},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        drag(at(m.from), at(m.to));
        const auto [x, b] = values();
        EXPECT_NEAR(x, m.reactance, 2e-3);
        EXPECT_NEAR(b, 0.4, 1e-4);  // the shunt element keeps its value
        const std::complex<double> want = shuntAfter(m.seriesEnd), got = end();
        EXPECT_NEAR(got.real(), want.real(), 3e-3);
        EXPECT_NEAR(got.imag(), want.imag(), 3e-3);
    }
    // A press away from every point starts no drag.
    const auto far = at({0.2, -3});
    ElementData* none = GrStrtArcPtMove(r, d, far.first, far.second);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->kind, 0);
}

// The gamma cursor slides on gain circle 1: a point in any direction projects onto it.
TEST_F(Smith, GammaCursorProjectsOntoTheFirstGainCircle) {
    float gx, gy;
    ASSERT_EQ(GrBeginGammaCursor(r, d, 0.2f, 0.3f, 0, 0.1f, 0.5f, 90, &gx, &gy), 1);
    EXPECT_NEAR(gx, 0.1, 2e-3);  // from the chart's centre: the circle's nearest point
    EXPECT_NEAR(gy, 0, 2e-3);
    const struct {
        float x, y;
        double gx, gy;
    } cases[] = {
        {float(2 * R), 0, 0.5, 0}, {float(0.3 * R), float(R), 0.3, 0.2}, {float(0.3 * R), float(-R), 0.3, -0.2}};
    for (auto& c : cases) {
        ASSERT_EQ(GrPointToGainGammaVal(r, c.x, c.y, &gx, &gy), 1);
        EXPECT_NEAR(gx, c.gx, 2e-3) << c.x << "," << c.y;
        EXPECT_NEAR(gy, c.gy, 2e-3) << c.x << "," << c.y;
    }
    ASSERT_EQ(GrMoveGammaCursor(r, d, 0.3f, 0.2f, 0.5f, 90), 1);
    EXPECT_NEAR(r->gammaMagnitude, std::hypot(0.3, 0.2), 1e-5);
    EXPECT_NEAR(r->gammaAngle, std::atan2(0.2, 0.3) * 180 / M_PI, 1e-3);
    const int before = ObjectCount(d);
    ASSERT_EQ(GrEndGammaCursor(r, d, 0, 0, 0), 1);
    EXPECT_LT(ObjectCount(d), before);  // circles and squares gone
}

// The cursors belong to the drawing they were begun in: another graph's calls leave them.
TEST_F(Smith, CursorsStayWithTheirOwnDrawing) {
    GraphReport* other = NewReport(kPlotPolar);
    AddTrace(other, Reflections({0.1}, {0.1}));
    ASSERT_NE(Open(other), nullptr);
    GraphDrawing* od = Drawing(other);
    float gx, gy;
    ASSERT_EQ(GrBeginGammaCursor(r, d, 0.2f, 0.3f, 0, 0.1f, 0.5f, 90, &gx, &gy), 1);
    const int mine = ObjectCount(d), theirs = ObjectCount(od);
    EXPECT_EQ(GrMoveGammaCursor(other, od, 0.3f, 0.2f, 0.5f, 90), 0);
    EXPECT_EQ(GrEndGammaCursor(other, od, 0, 0, 0), 0);
    EXPECT_EQ(ObjectCount(d), mine);
    EXPECT_EQ(ObjectCount(od), theirs);
    // The point cursor of arc paths likewise.
    ASSERT_EQ(GrDrawArcPathCursor(r, d, 100, 100, 0), 1);
    const int withCursor = ObjectCount(d);
    ASSERT_EQ(GrDrawArcPathCursor(other, od, 50, 50, 0), 1);
    EXPECT_EQ(ObjectCount(d), withCursor);
    EXPECT_EQ(ObjectCount(od), theirs + 1);
    GrDrawArcPathCursor(other, od, 0, 0, 1);
    EXPECT_EQ(ObjectCount(od), theirs);
}

}  // namespace
