// Polar and Smith charts: the builder (layout under the title block, the radius scale, the
// grids, axes, traces, symbols and labels), the circular axis with its degree scale, the rho
// scale, and the trace curves clipped to the chart circle, with circle and arc traces.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"

namespace gw {

namespace {

// Builds a polar or Smith chart as drawing segments in world units that run from -3000 to 3000
// with y upwards and the chart centred on 0,0. BuildPolarGraph drives it: the title height fixes
// the chart radius, the traces fix the rim scale, and then the frame, circular axis, grids, rho
// axis, traces, symbols and labels follow in that order. The radius lives in Lib().polarRadius and
// is read through ChartRadius, so it must be set before anything else here draws. A rim scale of 1
// or more gives a round chart, a smaller one a rectangular plot area. The exported calls at the
// end change the grid type or the circular axis of a chart already built.
constexpr double kRadPerDeg = 0.017453278;

int ChartRadius() { return Lib().polarRadius; }

// Draws one tick along the radius through its foot (fx, fy). The slope is taken without sign and
// the quadrant supplies the direction, so one formula serves the whole circle. Side 1 points the
// tick at the centre, any other value away from it. With centre 0,0, foot 300,400 and length 50,
// dx is 30 and dy 40, so an outward tick ends at 330,440.
void TickedTick(GraphDrawing* d, int cx, int cy, double fx, double fy, double length, int side) {
    // A foot straight above or below the centre would divide by zero. It gets slope 100 instead,
    // which is also the cap for steep feet, so such ticks lean by about half a degree at most.
    double slope = std::fabs(fx - cx) < 1e-6 ? 100 : (fy - cy) / (fx - cx);
    slope = std::min(std::fabs(slope), 100.0);
    const double dx = length / std::sqrt(slope * slope + 1), dy = slope * dx;
    const double away = side == 1 ? -1 : 1;
    const double sx = (fx >= cx ? 1 : -1) * away, sy = (fy >= cy ? 1 : -1) * away;
    AddLine(d, Trunc(fx), Trunc(fy), Trunc(fx + sx * dx), Trunc(fy + sy * dy), nullptr);
}

// Writes a label every 10 degrees just outside the rim. The radius factor 1.05 matches the tick
// length of 0.05 that BuildCircularAxis uses, so the text starts where the outward ticks end.
void DegreeLabels(GraphReport* r, GraphDrawing* d) {
    LOGFONT f = d->font;
    const int h = std::abs(f.lfHeight);
    f.lfHeight = Trunc(0.8 * f.lfHeight);
    f.lfWeight = 400;
    const double R = ChartRadius() * 1.05;
    for (int i = 0; i < 36; ++i) {
        // The lower half counts in negative degrees: i = 18 gives 180, i = 19 gives -170 and i =
        // 35 gives -10.
        const int deg = i <= 18 ? i * 10 : (i - 36) * 10;
        const double a = deg * kRadPerDeg;
        const int x = Trunc(R * std::cos(a));
        // Labels at 0 and 180 are bottom-aligned, so they are lowered by half the font height to
        // sit about level with the horizontal axis.
        const int y = (deg == 0 || deg == 180) ? Trunc(R * std::sin(a) - h / 2.0) : Trunc(R * std::sin(a));
        // The text grows away from the circle: upwards in the upper half, downwards in the lower
        // one, to the left on the left side, and centred at 90 and -90.
        int align = deg >= 0 ? TA_BOTTOM : TA_TOP;
        if (deg == 90 || deg == -90)
            align |= TA_CENTER;
        else if (deg >= 90 || deg <= -90)
            align |= TA_RIGHT;
        char text[16];
        std::snprintf(text, sizeof text, "%d", deg);
        AddText(d, text, x, y, &f, align, nullptr);
    }
}

// The scale at the rim: the largest magnitude of the point traces, rounded up to a whole
// number from 1 to 300.
void ComputePolarScale(GraphReport* r) {
    // A scale fixed by the report or set by the user on the axis is left alone. This function
    // never yields less than 1, so the rectangular form of the chart depends on a scale that was
    // set elsewhere.
    if (r->scaleFixed || (r->axes[0] && r->axes[0]->userScaled)) return;
    double m = 0;
    bool any = false;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        const TraceVector* t = r->traces[i];
        // Circle and arc traces (kinds 10 to 12) hold centres, which may lie far outside the
        // chart, so they take no part in the scale.
        if (!t || t->pointCount <= 0 || t->drawKind == 10 || t->drawKind == 11 || t->drawKind == 12) continue;
        std::vector<double> mag(size_t(t->pointCount));
        ComplexToMagnitudeVector(t->yValues, t->yValues2, t->pointCount, mag.data());
        const double tm = flMAXVector(mag.data(), t->pointCount);
        m = any ? std::max(m, tm) : tm;
        any = true;
    }
    if (!any || m == 0) m = 1;
    // A maximum less than 0.01 above a whole number drops to it, so 2.005 gives a rim of 2 and not
    // 3. Otherwise the value is rounded up: 2.3 gives 3, and 0.4 gives 1.
    if (std::fabs(m - std::floor(m)) < 0.01) m = std::floor(m);
    r->polarScale = float(std::clamp(std::ceil(m), 1.0, 300.0));
    if (r->axes[0]) {
        r->axes[0]->majorIntervals = 12;
        r->axes[0]->minorIntervals = 4;
    }
}

// Stores each trace's own x range in the trace and picks the unit prefix of the axis from the
// range over all of them. With no x values at all, lo stays above hi and the prefix becomes 0.
void SetXAxisUnits(GraphReport* r) {
    if (!ValidPointer(r)) {
        ErrorBox("Invalid Parameter Pointer in SetXAxisUnits");
        return;
    }
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        TraceVector* t = r->traces[i];
        if (!t || !t->xValues) continue;
        const Extent xs = DataExtent(t->xValues, t->pointCount);
        t->xMin = xs.lo;
        t->xMax = xs.hi;
        if (t->xMin <= lo) lo = t->xMin;
        if (t->xMax >= hi) hi = t->xMax;
    }
    if (r->axes[0]) r->axes[0]->format.prefix = lo <= hi ? GetNiceAxisUnits(lo, hi) : 0;
}

// The small allowance keeps points that lie on the rim, such as the maximum that set the scale,
// from counting as outside through rounding.
bool Inside(double magnitude, double s) { return magnitude - s < 0.001; }

// Replaces the outside end of a run by the point where it meets the chart circle.
bool ClipPieceEnd(std::int32_t* inside, std::int32_t* outside) {
    float x, y;
    if (!LineCircIntercept(float(inside[0]), float(inside[1]), float(outside[0]), float(outside[1]), 0, 0,
                           float(ChartRadius()), &x, &y))
        return false;
    outside[0] = Trunc(x);
    outside[1] = Trunc(y);
    return true;
}

struct PolarData {
    std::vector<double> mag, phase;
};

// Magnitudes and phases for the whole trace, computed once so that placing the points and clipping
// them use the same numbers. The phase is in degrees; callers multiply by kRadPerDeg.
PolarData MagPhase(const TraceVector* t) {
    PolarData p;
    p.mag.resize(size_t(t->pointCount));
    p.phase.resize(size_t(t->pointCount));
    ComplexToMagnitudeVector(t->yValues, t->yValues2, t->pointCount, p.mag.data());
    ComplexToPhaseVector(t->yValues, t->yValues2, t->pointCount, p.phase.data());
    return p;
}

// Draws every second two-point piece of a run, starting at `first`. For a run of points 0 to 4,
// pass 0 draws 0-1 and 2-3, and pass 1 draws 1-2 and 3-4, so the two passes together cover the
// curve without drawing a piece twice.
void PiecePass(GraphReport* r, GraphDrawing* d, TraceVector* t, const PolarData& pd, int first, int from, int to,
               const int* clip) {
    const double s = r->polarScale;
    std::int32_t* pts = t->screenPoints;
    for (int p = from + first; p + 1 < to; p += 2) {
        const int q = p + 1;
        const bool pin = Inside(pd.mag[size_t(p)], s), qin = Inside(pd.mag[size_t(q)], s);
        // Below a scale of 1 the plot area is a rectangle, so there is no circle to cut at and
        // every piece goes out with the clip rectangle alone. On a round chart a piece with both
        // ends outside is dropped, and one with a single end inside is cut at the rim.
        bool draw = (pin && qin) || s < 1;
        if (!draw && pin)
            draw = ClipPieceEnd(pts + 2 * p, pts + 2 * q);
        else if (!draw && qin)
            draw = ClipPieceEnd(pts + 2 * q, pts + 2 * p);
        if (draw) AddPolyline(d, pts + 2 * p, 2, clip);
    }
}

// Splits the curve's pieces over two segments, kSegPolarA and kSegPolarB, by the two passes of
// PiecePass. A lone point has no pieces, so it leaves the first segment empty and puts a 5-unit
// dash in the second.
void ClippedCurve(GraphReport* r, GraphDrawing* d, TraceVector* t, const PolarData& pd, const int* clip) {
    const int n = t->pointCount;
    std::int32_t* pts = t->screenPoints;
    if (n == 1) {
        {
            SegmentScope a(d);
            t->segments[kSegPolarA] = a.id();
        }
        SegmentScope b(d);
        t->segments[kSegPolarB] = b.id();
        AddLine(d, pts[0], pts[1], pts[0] + 5, pts[1], clip);
        return;
    }
    // Contour runs are kept apart: no run joins two of them.
    std::vector<std::pair<int, int>> runs;
    if (bIsContourPlot(r) && t->contourPieces > 0) {
        int start = 0;
        for (int k = 0; k < t->contourPieces && k < 10 && start < n; ++k) {
            // Run lengths are cut to the points that remain, so a bad total cannot reach past the
            // arrays. At most ten runs are read; with lengths 4 and 9 and n = 10 the runs are 0 to
            // 4 and 4 to 10, the end not included.
            const int len = std::min(t->contourPieceLengths[k], n - start);
            if (len > 0) runs.emplace_back(start, start + len);
            start += len;
        }
    } else {
        runs.emplace_back(0, n);
    }
    for (int pass = 0; pass < 2; ++pass) {
        SegmentScope seg(d);
        t->segments[pass == 0 ? kSegPolarA : kSegPolarB] = seg.id();
        if (!seg.ok()) continue;
        for (const auto& run : runs) PiecePass(r, d, t, pd, pass, run.first, run.second, clip);
    }
    if (bIsContourPlot(r)) {
        SegmentScope label(d);
        t->segments[kSegContourLabel] = label.id();
        const LOGFONT font = DefaultTextFont();
        for (const auto& run : runs)
            AddText(d, t->sweepText, pts[2 * run.first], pts[2 * run.first + 1], &font, TA_BASELINE, nullptr);
    }
}

// Places a trace's second name on its circle at a chosen angle. An arc uses the middle of its
// sweep. A full circle uses the middle between its crossings with the rim or, if they do not
// cross, the point a quarter turn from the direction of its centre. An empty name draws nothing.
void CircleLabel(GraphReport* r, GraphDrawing* d, const TraceVector* t, double cx, double cy, double rho, bool arc,
                 double a0, double a1) {
    if (!t->secondName[0]) return;
    double angle;
    if (arc) {
        // An arc that passes angle 0 has its end below its start, so a full turn is added before
        // halving. From 5.5 to 0.5 the end becomes 6.78 and the middle 6.14, not 3.0 on the
        // opposite side.
        if (a1 < a0) a1 += 6.28318;
        angle = (a0 + a1) / 2;
    } else {
        float s0, s1;
        if (CircleIntersectAngles(float(cx), float(cy), float(rho), 0, 0, float(ChartRadius()), &s0, &s1)) {
            if (s1 < s0) s1 += 6.28318f;
            angle = (s0 + s1) / 2.0;
        } else {
            angle = std::atan2(cy, cx) + 1.570795;
        }
    }
    const TEXTMETRIC tm = WorldMetrics(d, r->items[kItemGridLegend].font);
    double x = cx + rho * std::cos(angle), y = cy + rho * std::sin(angle);
    if (arc) {
        const double half = tm.tmAveCharWidth * std::strlen(t->secondName) / 2.0;
        x -= half * std::cos(angle);
        y -= half * std::sin(angle);
    }
    AddText(d, t->secondName, Trunc(x), Trunc(y), &r->items[kItemGridLegend].font, TA_CENTER | TA_BOTTOM, nullptr);
}

// Draws one circle or arc per point, with the point as the centre and circleRadii as the radius,
// both multiplied by ChartUnit. The centres also go into screenPoints. The first segment is left
// empty and everything is drawn in the second.
void CircleTrace(GraphReport* r, GraphDrawing* d, TraceVector* t, const PolarData& pd, bool arcs) {
    if (!t->circleRadii) return;
    const double R = ChartRadius(), Rs = ChartUnit(r);
    {
        SegmentScope a(d);
        t->segments[kSegPolarA] = a.id();
    }
    SegmentScope seg(d);
    t->segments[kSegPolarB] = seg.id();
    if (!seg.ok()) return;
    const int* clip = r->plotRect;
    for (int i = 0; i < t->pointCount; ++i) {
        const double dist = std::max(0.0, pd.mag[size_t(i)] * Rs), a = pd.phase[size_t(i)] * kRadPerDeg;
        const double cx = std::cos(a) * dist, cy = std::sin(a) * dist;
        t->screenPoints[2 * i] = Trunc(cx);
        t->screenPoints[2 * i + 1] = Trunc(cy);
        const double rho = std::max(0.0, Rs * t->circleRadii[i]);
        const int x = Trunc(cx), y = Trunc(cy);
        // A zero radius is drawn as a one-unit line, and symbols are switched on for the whole
        // report. BuildPolarGraph builds the symbols after the traces, so the flag takes effect in
        // the same build.
        if (std::fabs(rho) < 1e-6) {
            AddLine(d, x, y, x + 1, y + 1, nullptr);
            r->symbols = 1;
            CircleLabel(r, d, t, cx, cy, rho, false, 0, 0);
            continue;
        }
        if (arcs) {
            double a0 = t->arcStarts ? t->arcStarts[i] : 0, a1 = t->arcEnds ? t->arcEnds[i] : 0;
            // A sweep within 0.0349 radians (2 degrees) of a full turn is passed on with equal
            // start and end angles. From 0 to 6.27, for example, both become 6.27.
            if (std::fabs(std::fabs(a1 - a0) - 6.28318) < 0.0349) a0 = a1;
            // With a centre this far out the arc is nearly straight, so a line between its two end
            // points replaces it.
            if (pd.mag[size_t(i)] <= 9999.99) {
                AddArc(d, x, y, Trunc(rho), float(a0), float(a1), clip);
            } else {
                AddLine(d, Trunc(cx + rho * std::cos(a0)), Trunc(cy + rho * std::sin(a0)),
                        Trunc(cx + rho * std::cos(a1)), Trunc(cy + rho * std::sin(a1)), clip);
            }
            CircleLabel(r, d, t, cx, cy, rho, true, a0, a1);
            continue;
        }
        if (rho <= 100 * R) {
            if (!t->tickSides) {
                AddCircle(d, x, y, Trunc(rho), clip);
            } else {
                // The tick count grows with the circle, 18 at the chart's own radius and 9 at half
                // of it, but never under 3. The factor 0.05 * R / rho cancels the radius inside
                // DrawTickedCircle, so ticks are 0.05 R long on every circle. A zero in tickSides
                // points them outwards, other values inwards.
                DrawTickedCircle(d, x, y, rho, 0, std::max(3, Trunc(18 * rho / R)), 0, t->tickSides[i] == 0 ? 0 : 1,
                                 0.05 * R / rho);
            }
        } else {
            float s0, s1;
            // A circle of more than 100 chart radii looks straight inside the chart. The chart
            // circle is passed first here because the angles returned are used on it; the line
            // joins the two crossings, and nothing is drawn if there are none.
            if (CircleIntersectAngles(0, 0, float(R), float(cx), float(cy), float(rho), &s0, &s1))
                AddLine(d, Trunc(R * std::cos(s0)), Trunc(R * std::sin(s0)), Trunc(R * std::cos(s1)),
                        Trunc(R * std::sin(s1)), clip);
        }
        CircleLabel(r, d, t, cx, cy, rho, false, 0, 0);
    }
}

}  // namespace

int FloatIsZero(float v) { return EQUAL_float(v, 0, 1e-6f); }

// Compares relative to the sum of the sizes, so the tolerance is about twice as wide as a
// comparison with one value: 100 and 101 are close at 0.01, since 1 < 2.01. The earlier tests
// settle small values, where a relative test would be too strict; 0.004 and -0.004 are close at
// 0.01.
int FloatsClose(float a, float b, float tolerance) {
    const float aa = std::fabs(a), ab = std::fabs(b);
    if (std::fabs((aa + ab) * tolerance) < 1e-6f) return 1;
    if (aa < tolerance && ab < tolerance) return 1;
    return std::fabs(a - b) < (aa + ab) * tolerance ? 1 : 0;
}

// Finds where the line from point 1 to point 2 meets the circle. Point 1 must lie within the
// square around the circle, or an error box appears and 0 is returned with x and y untouched.
// ClipPieceEnd therefore passes the inside end first.
int LineCircIntercept(float x1, float y1, float x2, float y2, float cx, float cy, float radius, float* x, float* y) {
    if (x1 < cx - radius || x1 > cx + radius) {
        ErrorBox("LineCircIntercept x1");
        return 0;
    }
    if (y1 < cy - radius || y1 > cy + radius) {
        ErrorBox("LineCircIntercept y1");
        return 0;
    }
    // The line is solved along its longer direction, so the slope is at most 1 in size and a
    // vertical line does not divide by zero. The two points must differ.
    const bool alongX = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    // The solved coordinate u, the other w, with the circle's centre in the same roles.
    const double u1 = alongX ? x1 : y1, u2 = alongX ? x2 : y2, w1 = alongX ? y1 : x1, w2 = alongX ? y2 : x2;
    const double cu = alongX ? cx : cy, cw = alongX ? cy : cx;
    const double a = (w2 - w1) / (u2 - u1), b = w1 - a * u1;
    // The absolute value keeps the square root real when rounding pushes a line that only touches
    // the circle slightly below zero.
    const double root = std::sqrt(
        std::fabs((a * a + 1) * radius * radius - (b - cw) * (b - cw) - (2 * a * (b - cw) + a * a * cu) * cu));
    const double plus = (a * (cw - b) + cu + root) / (a * a + 1);
    // Of the two crossings, the one between the end points is wanted. From 0,0 to 20,0 with radius
    // 10 the plus root gives 10 and is taken; towards -20,0 that 10 lies outside the range, so the
    // minus root gives -10.
    const double u =
        (plus > std::min(u1, u2) && plus < std::max(u1, u2)) ? plus : (a * (cw - b) + cu - root) / (a * a + 1);
    const double w = a * u + b;
    *x = float(alongX ? u : w);
    *y = float(alongX ? w : u);
    return 1;
}

// Draws a circle, as one primitive or as 360 short lines, with optional ticks. Tick feet are
// interpolated between points one degree apart, so they sit on the drawn outline. Without grid
// labels, or with no majors, the circle stays bare. `tickFactor` gives the tick length as a share
// of the radius.
void DrawTickedCircle(GraphDrawing* d, int cx, int cy, double radius, int primitive, int majors, int minors,
                      int tickSide, double tickFactor) {
    std::vector<POINT> pts(361);
    const double step = 0.01745328, cs = std::cos(step), sn = std::sin(step);
    double vx = radius, vy = 0;
    for (int i = 0; i < 360; ++i) {
        pts[size_t(i)] = POINT{Trunc(cx + vx), Trunc(cy + vy)};
        const double nx = vx * cs - vy * sn, ny = vy * cs + vx * sn;
        vx = nx;
        vy = ny;
    }
    // The last point is computed directly and not by another rotation, so accumulated rounding
    // leaves no gap where the outline closes.
    pts[360] = POINT{Trunc(cx + radius * std::cos(6.28318)), Trunc(cy + radius * std::sin(6.28318))};
    if (primitive)
        AddCircle(d, cx, cy, Trunc(radius), nullptr);
    else
        for (int i = 0; i < 360; ++i)
            AddLine(d, pts[size_t(i)].x, pts[size_t(i)].y, pts[size_t(i) + 1].x, pts[size_t(i) + 1].y, nullptr);
    if (!Lib().gridLabels || majors <= 0) return;
    const double length = tickFactor * radius;
    auto foot = [&](double f, double* fx, double* fy) {
        // The index stops at 359 because the interpolation also reads the point after it.
        const int i = std::clamp(int(std::floor(f)), 0, 359);
        const double frac = f - i;
        *fx = std::trunc(pts[size_t(i)].x + frac * (pts[size_t(i) + 1].x - pts[size_t(i)].x));
        *fy = std::trunc(pts[size_t(i)].y + frac * (pts[size_t(i) + 1].y - pts[size_t(i)].y));
    };
    const double majorStep = 360.0 / majors;
    for (int k = 0; k < majors; ++k) {
        double fx, fy;
        foot(k * majorStep, &fx, &fy);
        TickedTick(d, cx, cy, fx, fy, length, tickSide);
        // `minors` counts the ticks between two majors, so they make minors + 1 gaps. With 12
        // majors and 3 minors a major comes every 30 degrees and a minor every 7.5.
        const double minorStep = 360.0 / ((minors + 1) * majors);
        for (int m = 1; m <= minors; ++m) {
            foot(k * majorStep + m * minorStep, &fx, &fy);
            TickedTick(d, cx, cy, fx, fy, length / 2, tickSide);
        }
    }
}

// Builds the rim with its scale, for a round chart only. Grid type 3 takes its tick counts from
// the axis and points the ticks inwards; the other types get a major tick every 10 degrees, a
// minor one every 2, and degree labels.
void BuildCircularAxis(GraphReport* r, GraphDrawing* d) {
    if (r->polarScale < 1.0f || !r->axes[0]) return;
    SegmentScope seg(d);
    r->axes[0]->segment = seg.id();
    if (!seg.ok()) return;
    const double R = ChartRadius();
    if (r->smithGridType == 3) {
        // minorIntervals counts gaps while DrawTickedCircle expects ticks between majors, hence
        // one less.
        DrawTickedCircle(d, 0, 0, R, 1, r->axes[0]->majorIntervals, std::max(0, r->axes[0]->minorIntervals - 1), 1,
                         0.05);
    } else {
        DrawTickedCircle(d, 0, 0, R, 1, 36, 4, 0, 0.05);
        if (Lib().gridLabels) DegreeLabels(r, d);
    }
}

// Draws the magnitude scale as a line below the chart, with zero in the middle and the rim value
// at both ends. Its half length H is the chart radius, or half the plot width when the chart is a
// rectangle.
void BuildRhoAxis(GraphReport* r, GraphDrawing* d) {
    SegmentScope seg(d);
    r->rhoAxisSegment = seg.id();
    if (!seg.ok()) return;
    const double s = r->polarScale;
    const int R = ChartRadius();
    const int y = Trunc(-R - 281.25);
    const int H = s >= 1 ? R : (r->plotRect[2] - r->plotRect[0]) / 2;
    AddLine(d, -H, y, H, y, nullptr);
    double m = s;
    while (m > 10) m *= 0.1;
    while (m < 2) m *= 10;
    // T is the scale in tenths of the leading unit, S the tenths per tick and E the ticks per long
    // tick, so a long tick falls on each whole unit. A scale of 3 gives 30 ticks a side with every
    // tenth long; a scale of 8 gives 40 a side with every fifth long.
    const int n = int(m), T = 10 * n;
    const int S = n >= 5 ? 2 : 1, E = n >= 5 ? 5 : 10;
    auto tick = [&](int x, int len) { AddLine(d, x, y - len, x, y + len, nullptr); };
    tick(0, 48);
    for (int k = 1; k <= T / S; ++k) {
        const int dist = (k * S * H) / T;
        const bool major = k % E == 0;
        if (!major && dist >= H) continue;
        tick(dist, major ? 48 : 24);
        tick(-dist, major ? 48 : 24);
    }
    if (s >= 1) {
        tick(H, 48);
        tick(-H, 48);
    }
    char text[32];
    AddText(d, "0.0", 0, y - 55, nullptr, TA_CENTER | TA_TOP, nullptr);
    if (std::fabs(s) < 0.01)
        FormatGridValueG(s, text, 1);
    else
        std::snprintf(text, sizeof text, s >= 1 ? "%.1f" : "%.2f", s);
    // On the rectangular form the end labels move 80 units inwards from the ends of the line.
    const int in = s < 1 ? 80 : 0;
    AddText(d, text, -H + in, y - 55, nullptr, TA_CENTER | TA_TOP, nullptr);
    AddText(d, text, H - in, y - 55, nullptr, TA_CENTER | TA_TOP, nullptr);
}

// Turns one trace into screen points and draws it by its kind: circles and arcs, dots (1), spokes
// from the centre (4), or a clipped curve.
void BuildPolarTrace(GraphReport* r, GraphDrawing* d, int i) {
    TraceVector* t = TraceAt(r, i);
    if (!t || t->pointCount <= 0 || !t->yValues) return;
    // Two 32-bit coordinates per point. A buffer already there is reused as it is, so it must hold
    // the current number of points.
    if (!t->screenPoints) t->screenPoints = static_cast<std::int32_t*>(GetMem(unsigned(t->pointCount) * 8u));
    if (!t->screenPoints) return;
    const PolarData pd = MagPhase(t);
    if (t->drawKind == 10 || t->drawKind == 11 || t->drawKind == 12) {
        CircleTrace(r, d, t, pd, t->drawKind == 12);
        return;
    }
    // World units per unit of magnitude: with radius 2400 and a rim value of 3, a magnitude of 1.5
    // lands 1200 from the centre.
    const double scale = ChartRadius() / double(r->polarScale);
    for (int p = 0; p < t->pointCount; ++p) {
        const double rr = std::max(0.0, pd.mag[size_t(p)] * scale), a = pd.phase[size_t(p)] * kRadPerDeg;
        t->screenPoints[2 * p] = Trunc(std::cos(a) * rr);
        t->screenPoints[2 * p + 1] = Trunc(std::sin(a) * rr);
    }
    const int* clip = t->noClip ? nullptr : r->plotRect;
    const std::int32_t* pts = t->screenPoints;
    if (t->drawKind == 1 || t->drawKind == 4) {
        t->segments[kSegPolarA] = kNoSegment;
        SegmentScope seg(d);
        t->segments[kSegPolarB] = seg.id();
        for (int p = 0; p < t->pointCount && seg.ok(); ++p) {
            if (t->drawKind == 1)
                AddLine(d, pts[2 * p], pts[2 * p + 1], pts[2 * p] + 5, pts[2 * p + 1], clip);
            else
                AddLine(d, 0, 0, pts[2 * p], pts[2 * p + 1], clip);
        }
        return;
    }
    ClippedCurve(r, d, t, pd, clip);
    if (t->drawKind == 0 && t->pointCount >= 2) DrawTraceArrows(r, d, i, t->screenPoints);
}

// Builds the whole chart, for the window when dc is null, otherwise for the printer, which must
// bring its rectangle. Returns 1 when built and 0 when the report, the trace kinds or the
// rectangle rule it out.
int BuildPolarGraph(GraphReport* r, int singlePointSymbols, HDC dc, const RECT* printRect) {
    GraphDrawing* d = DrawingOrError(r, "Invalid Pointer Parameter To BuildPolarGraph",
                                     "Unable to extract drawing structures in BuildPolarGraph");
    if (!d) return 0;
    const BuildScope building(d, ReportOf(d));
    if (HasConstellationTrace(r) || HasEyeDiagramTrace(r)) {
        ErrorBox("A polar plot cannot display Constellation plot or Eye diagram.");
        return 0;
    }
    HDC own = nullptr;
    RECT target{};
    if (!dc) {
        own = dc = GetDC(r->graphicChild);
        GetClientRect(r->frame, &target);
    } else {
        if (!printRect) {
            ErrorBox("Invalid rect for printing.");
            return 0;
        }
        target = *printRect;
    }
    if (!r->zoomed) {
        r->fullExtents[0] = -3000;
        r->fullExtents[1] = 3000;
        r->fullExtents[2] = 3000;
        r->fullExtents[3] = -3000;
    }
    SetFullExtents(r->graphicChild, dc, target);
    // The first call only supplies the title height H, since its rectangle is empty; the second
    // draws into the area derived from H. With H = 350 the area spans -2550 to 2550 across and
    // 2400 to -2400 down, and the radius is 2400.
    const int H = DrawTitleText(d, r, 1, RECT{}, dc);
    const RECT titleRect{H - 2900, 2750 - H, 2900 - H, H - 2750};
    DrawTitleText(d, r, 0, titleRect, dc);
    r->plotRect[0] = titleRect.left;
    r->plotRect[1] = titleRect.top;
    r->plotRect[2] = titleRect.right;
    r->plotRect[3] = titleRect.bottom;
    const int R = 2750 - H;
    Lib().polarRadius = R;
    // The scale must be known before the frame is built, as it decides between circle and
    // rectangle.
    ComputePolarScale(r);
    SetXAxisUnits(r);
    {
        SegmentScope frame(d);
        r->polarContrastSegment = frame.id();
        if (frame.ok()) {
            if (r->polarScale >= 1.0f) {
                AddCircle(d, 0, 0, R, r->plotRect);
                // From here on the clip area of a round chart is the square around the circle, not
                // the wider area under the title.
                r->plotRect[0] = -R;
                r->plotRect[1] = R;
                r->plotRect[2] = R;
                r->plotRect[3] = -R;
            } else {
                AddRectangle(d, r->plotRect[0], r->plotRect[1], r->plotRect[2], r->plotRect[3], nullptr);
            }
        }
    }
    BuildCircularAxis(r, d);
    ShowGraphStatus("Constructing Grids");
    // The first build makes all the grids and then shows those of the chosen type, so a later
    // change of type only has to switch visibility.
    if (!r->gridList) {
        CreateRhoCircleGrid(r, d);
        CreateAngleLineGrid(r, d);
        CreateRGGrid(r, d, 1);
        CreateXBGrid(r, d, 1);
        CreateRGGrid(r, d, 2);
        CreateXBGrid(r, d, 2);
        SetGridsVisibility(r, d, r->smithGridType == 1, r->smithGridType == 2, r->smithGridType == 3, 0);
    } else {
        RebuildAllGrids(r, d);
    }
    if (Lib().gridLabels) BuildRhoAxis(r, d);
    ShowGraphStatus("Constructing Trace Curves");
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        TraceVector* t = r->traces[i];
        if (!t) continue;
        BuildPolarTrace(r, d, i);
        // This must come before BuildTraceSymbols below, so that a trace of one point gets its
        // symbol in this build.
        if (singlePointSymbols && t->pointCount == 1 && (t->drawKind == 0 || t->drawKind == 1) && t->noClip == 0)
            r->symbols = 1;
    }
    PlaceAllTagsAgain(r, d);
    BuildTraceSymbols(r, d);
    DrawAllLabels(d, r);
    ReleaseFullExtents(dc);
    if (own) ReleaseDC(r->graphicChild, own);
    return 1;
}

}  // namespace gw

using namespace gw;

BRV_C_API int SetPlotType(GraphReport* r, int kind) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || kind < 1 || kind > 3) return 0;
        r->plotKind = kind;
        return 1;
    });
}

// Type 4 shows the grids of types 1 and 2 together but is stored as 1. Before a drawing exists the
// type is just stored for the first build to use.
BRV_C_API void SetInitGridType(GraphReport* r, int type) {
    Guard([&] {
        if (!ValidPointer(r) || type < 1 || type > 4) return;
        r->smithGridType = type == 4 ? 1 : type;
        GraphDrawing* d = DrawingOf(r);
        if (!d) return;
        SetGridsVisibility(r, d, type == 1 || type == 4, type == 2 || type == 4, type == 3, 0);
        if (r->axes[0]) {
            DeleteSegment(d, r->axes[0]->segment, 0);
            // BuildCircularAxis can return without storing a segment, so the deleted id is cleared
            // first; the test below then knows whether there is a new segment to style.
            r->axes[0]->segment = kNoSegment;
            BuildCircularAxis(r, d);
            if (r->axes[0]->segment != kNoSegment) SetSegmentStyle(d, r->axes[0]->segment, r->axes[0]->attributes);
        }
        InvalidateRect(r->graphicChild, nullptr, TRUE);
        UpdateWindow(r->graphicChild);
    });
}

BRV_C_API void SetCircularAxisVisibility(GraphDrawing* d, GraphReport* r, int visible, int rebuild) {
    Guard([&] {
        if (!ValidPointer(r) || !d) return;
        // The rebuild comes first so that the segment id read on the next line belongs to the new
        // drawing.
        if (rebuild) RecreateGraph(r);
        if (r->axes[0]) SetSegmentAttribute(d, r->axes[0]->segment, kVisible, visible);
        UpdateGraphicWindowAttributes(r, r->frame, 1);
    });
}
