// Grids of polar and Smith charts: constant-resistance and -conductance circles, reactance
// and susceptance arcs, constant-Q arcs, VSWR circles, magnitude circles and angle lines, each
// a grid record in the report's list with a segment of its own. Standard grids take default
// values chosen by the chart's scale; user grids keep the values they were made with.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"

namespace gw {

namespace {

// CreateGrid links a copy of a template into the report's list, and BuildGrid gives the record its
// values, opens its segment and hands each value to the drawing routine of its kind. StyleGrid
// must follow, because it needs the segment number that BuildGrid stores. RebuildAllGrids sends
// the listed grids through the same path again, so standard grids pick up the current scale.
// Coordinates are world units around the chart's centre at 0,0, and a per-build context carries
// the radii, clip rectangle and label font. CircleIntersectAngles supplies most of the trimming of
// circles to the rim.
constexpr float kPi = 3.14159f, k2Pi = 6.28318f, kHalfPi = 1.570795f, k3HalfPi = 4.712385f;

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6; }
// The margin lets a scale that rounding left a hair above a bound still count as that bound.
bool Upto(double s, double bound) { return s <= bound + 1e-6; }
bool Finite(double v) { return std::isfinite(v); }

// Values of one grid and, for X and B arcs, the R (or G) circle each arc ends at (0: the rim).
struct Values {
    std::vector<float> v;
    std::vector<float> ends;
};

Values DefaultRG(double s) {
    static const struct {
        double upto;
        std::vector<float> v;
    } rows[] = {
        {0.02, {1.04f, 1.03f, 1.02f, 1.01f, 1.0f, 0.99f, 0.98f, 0.97f, 0.96f}},
        {0.09, {}},
        {0.4, {2.0f, 1.8f, 1.6f, 1.4f, 1.2f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f}},
        {1.0, {5, 2, 1, 0.5f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1.3, {2, 1, 0.5f, 0.2f, 0, -0.2f, -20, -10, -5, -3, -2, -1, 0, 0}},
        {1.7, {3, 1, 0.2f, -0.1f, -0.3f, -0.5f, -6, -4, -3, -2, -1.5f, 0, 0, 0}},
        {2.5, {2, 0.5f, 0, -0.3f, -0.5f, -0.7f, -6, -4, -3, -2, -1.5f, -1.2f, -1, 0}},
        {3.5, {1, 0, -0.3f, -0.5f, -0.7f, -0.9f, -3, -2.5f, -2, -1.8f, -1.5f, -1.2f, -1, 0}},
        {4.5, {1, 0, -0.4f, -0.6f, -0.7f, -0.9f, -3, -2, -1.8f, -1.5f, -1.2f, -1, 0, 0}},
        {5.5, {0.5f, -0.2f, -0.5f, -0.7f, -0.8f, -0.9f, -3, -2, -1.6f, -1.5f, -1.3f, -1.1f, -1, 0}},
    };
    Values out;
    for (const auto& row : rows)
        if (Upto(s, row.upto)) {
            out.v = row.v;
            // The empty row is filled here with 21 values, 1.20, 1.18 and so on down to 0.80. The
            // exact comparison holds because both sides are the same literal.
            if (row.upto == 0.09)
                for (int i = 0; i <= 20; ++i) out.v.push_back(float(1.2 - 0.02 * i));
            return out;
        }
    out.v = {0, -0.5f, -0.7f, -0.8f, -0.9f, -2, -1.5f, -1.3f, -1.2f, -1.15f, -1.1f, -1.05f, -1, 0};
    return out;
}

// Picks magnitudes by scale, then mirrors them into plus and minus pairs. Both vectors of the
// result must stay the same length, as an arc finds its end circle by index.
Values DefaultXB(double s) {
    Values out;
    std::vector<float> mags, ends;
    // Counts down from the first value: 0.04 with step 0.005 and count 8 ends at 0.005, so zero is
    // not reached here and is added once at the end.
    auto stepped = [&](double from, double step, int count) {
        for (int i = 0; i < count; ++i) mags.push_back(float(from - step * i));
    };
    if (Upto(s, 0.02))
        stepped(0.04, 0.005, 8);
    else if (Upto(s, 0.09))
        stepped(0.2, 0.02, 10);
    else if (Upto(s, 0.4))
        mags = {1.2f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
    else if (Upto(s, 1.0)) {
        mags = {5, 2, 1, 0.5f, 0.2f};
        // Pairs by position with the magnitudes: 5 and 2 run their full length, 1 and 0.5 stop at
        // the circle of 5, and 0.2 stops at the circle of 2.
        ends = {0, 0, 5, 5, 2};
    } else if (Upto(s, 1.5))
        mags = {4, 2, 1, 0.5f, 0.2f};
    else if (Upto(s, 2.5))
        mags = {2, 1, 0.7f, 0.4f, 0.2f};
    else if (Upto(s, 3.5))
        mags = {2, 1, 0.5f, 0.3f, 0.1f};
    else if (Upto(s, 4.5))
        mags = {1, 0.6f, 0.4f, 0.2f, 0.1f};
    else if (Upto(s, 5.5))
        mags = {1, 0.5f, 0.3f, 0.2f, 0.1f};
    else
        for (int k = 1; k <= 5; ++k) {
            // Above 5.5 the values come from angles in steps of 30 degrees and shrink as the scale
            // grows. For s = 7 and k = 3 this gives 2 * 1 / (8 * 1) = 0.25.
            const double th = k * 3.14159 / 6, c = 1 - std::cos(th);
            if (c > 1e-5) mags.push_back(float(2 * std::sin(th) / ((s + 1) * c)));
        }
    for (size_t i = 0; i < mags.size(); ++i) {
        const float e = i < ends.size() ? ends[i] : 0;
        out.v.insert(out.v.end(), {mags[i], -mags[i]});
        out.ends.insert(out.ends.end(), {e, e});
    }
    // Zero stands for the real axis, which XBArc draws as a straight line.
    out.v.push_back(0);
    out.ends.push_back(0);
    return out;
}

// Spaces values evenly. Angles start at 0 and leave out 360, which would repeat the first line: 12
// gives 0, 30 up to 330. Circles start at the first step and end on the scale itself: 4 at scale 1
// gives 0.25, 0.5, 0.75 and 1.
Values CountedValues(int count, int fallback, int limit, double scale, bool angles) {
    if (count < 1) count = fallback;
    if (count == 0) count = fallback;
    if (count > limit) count = limit;
    Values out;
    for (int i = angles ? 0 : 1; angles ? i < count : i <= count; ++i)
        out.v.push_back(float(angles ? i * 360.0 / count : i * scale / count));
    return out;
}

// The values a grid is built with: its own, or the defaults of its kind for this scale.
Values Settle(GraphReport* r, GridRecord* g) {
    Values out;
    // A grid's own values are used unchanged at every scale, and its X or B arcs get no end
    // circle.
    if (g->valueCount > 0 && g->values) {
        out.v.assign(g->values, g->values + g->valueCount);
        if (g->kind == kGridX || g->kind == kGridB) out.ends.assign(out.v.size(), 0);
        return out;
    }
    const double s = r->polarScale;
    const int majors = r->axes[0] ? r->axes[0]->majorIntervals : 0;
    switch (g->kind) {
    case kGridR:
    case kGridG: out = DefaultRG(s); break;
    case kGridX:
    case kGridB: out = DefaultXB(s); break;
    // Half as many circles as major intervals: 10 intervals give 5 circles, while 0 or 1 interval
    // falls back to 3.
    case kGridC: out = CountedValues(majors / 2 < 1 ? 3 : majors / 2, 3, 24, s, false); break;
    case kGridA: out = CountedValues(majors < 1 ? 12 : majors, 12, 90, 0, true); break;
    case kGridQ: out.v = {0.5f, 1, 2}; break;     // a Q grid made without values
    case kGridV: out.v = {1.5f, 2, 3, 5}; break;  // a VSWR grid made without values
    default: break;
    }
    // Taking defaults is what marks a record as standard. From then on RebuildAllGrids drops its
    // values and chooses them anew.
    g->standard = 1;
    FreeMem(g->values);
    // The size is at least one float, so an empty list does not ask for zero bytes. If the
    // allocation fails the count stays 0, yet the returned values are still drawn.
    g->values = static_cast<float*>(GetMem(unsigned(std::max<size_t>(out.v.size(), 1)) * 4u));
    if (g->values) std::copy(out.v.begin(), out.v.end(), g->values);
    g->valueCount = g->values ? int(out.v.size()) : 0;
    return out;
}

struct Ctx {
    GraphReport* r;
    GraphDrawing* d;
    // R is the rim's radius, s the reflection magnitude at the rim, and Rs the length of magnitude
    // 1. With R = 3000 and s = 2, Rs is 1500.
    double R, s, Rs;
    const int* clip;
    bool labels;
    LOGFONT font;  // labels: the drawing's font, four fifths high, normal weight
    int h, w;
};

// The initialisers follow the field order of Ctx. A scale that is not positive becomes 1, because
// the drawing code divides by it.
Ctx MakeCtx(GraphReport* r, GraphDrawing* d, int kind) {
    Ctx c{r,
          d,
          double(Lib().polarRadius),
          r->polarScale > 0 ? r->polarScale : 1.0,
          0,
          r->plotRect,
          Lib().gridLabels != 0,
          d->font,
          0,
          0};
    c.Rs = (kind == kGridQ || kind == kGridV) ? ChartUnit(r) : c.R / c.s;
    c.font.lfHeight = Trunc(0.8 * d->font.lfHeight);
    c.font.lfWeight = 400;
    // A LOGFONT height may be negative, so the absolute value is taken for use as a distance. The
    // width must be measured after height and weight are set.
    c.h = std::abs(c.font.lfHeight);
    c.w = int(WorldMetrics(d, c.font).tmAveCharWidth);
    return c;
}

void Label(const Ctx& c, const char* text, int x, int y, int align, bool clip) {
    if (c.labels) AddText(c.d, text, x, y, &c.font, align, clip ? c.clip : nullptr);
}

// Builds the format first, so p = 2 gives "%.2f" and 0.5 becomes "0.50".
std::string Fixed(double v, int p) {
    char fmt[16], out[64];
    std::snprintf(fmt, sizeof fmt, "%c.%df", '%', p);
    std::snprintf(out, sizeof out, fmt, v);
    return out;
}

std::string ValueText(double v, int p, int gPrecision) {
    if (std::pow(10.0, -p) < std::fabs(v) && std::fabs(v) < std::pow(10.0, p)) return Fixed(v, p);
    char out[64];
    FormatGridValueG(v, out, gPrecision);
    return out;
}

// Without a rim crossing the whole circle goes out and the clip rectangle alone limits it. Results
// that are not finite, such as those of a division by zero, are dropped before they are turned
// into integers.
void ArcOrCircle(const Ctx& c, double cx, double cy, double radius, bool found, float a0, float a1) {
    if (!Finite(cx) || !Finite(cy) || !Finite(radius)) return;
    if (found)
        AddArc(c.d, Trunc(cx), Trunc(cy), Trunc(radius), a0, a1, c.clip);
    else
        AddCircle(c.d, Trunc(cx), Trunc(cy), Trunc(radius), c.clip);
}

// In units of Rs the circle of value v has its centre at v / (v + 1) on the real axis and radius 1
// / |v + 1|. For v = 1 both are a half; for v = -3 they are 1.5 and 0.5. Conductance is the mirror
// image, through sign.
void RGCircle(const Ctx& c, double rv, bool g) {
    const double sign = g ? -1 : 1;
    if (c.s > 1 && Near(rv, -1)) {
        // At -1 the circle becomes a vertical line through magnitude 1, cut where it meets the
        // rim. With s = 2 it stands at R / 2 and reaches 0.866 R up and down. It gets no label.
        const double x = sign * c.R / c.s, y = c.R * std::sin(std::acos(1 / c.s));
        AddLine(c.d, Trunc(x), Trunc(y), Trunc(x), Trunc(-y), c.clip);
        return;
    }
    if (Near(rv, -1)) return;  // a circle of infinite radius
    if (c.s < 0.02) {
        // So close to the centre the circles look straight, so each is drawn as a vertical line
        // where it crosses the real axis. For s = 0.01 and value 1.01 that is 290000 * 0.01 /
        // 2.01, cut to 1442.
        const double x = sign * std::trunc(2900 / c.s * (rv - 1) / (rv + 1));
        if (Finite(x)) AddLine(c.d, Trunc(x), -2750, Trunc(x), 2750, c.clip);
    } else {
        const double cx = sign * c.Rs * rv / (rv + 1), radius = std::trunc(std::fabs(c.Rs / (rv + 1)));
        float a0 = 0, a1 = 0;
        // The grid circle is passed first because AddArc needs angles around that circle's own
        // centre. The label code below passes the rim first, to get angles around the chart's
        // centre.
        const bool found = c.s > 1.1 && CircleIntersectAngles(float(cx), 0, float(radius), 0, 0, float(c.R), &a0, &a1);
        ArcOrCircle(c, cx, 0, radius, found, a0, a1);
    }
    if (!c.labels) return;
    char text[64];
    if (0.01 < std::fabs(rv) && std::fabs(rv) < 100) {
        int p = 2;
        if (c.s < 0.02) {
            // Values here differ from 1 only in late decimals, so the number of decimals follows
            // the size of the difference from 1.
            p = std::abs(DecimalExponent(float(rv - 1)));
            if (p < 2) p = 1;
        }
        std::snprintf(text, sizeof text, "%s", Fixed(rv, p).c_str());
    } else {
        FormatGridValueG(rv, text, 2);
    }
    const double cx = sign * c.Rs * rv / (rv + 1), radius = std::fabs(c.Rs / (rv + 1));
    float a0 = 0, a1 = 0;
    const bool crosses = c.s >= 1 && CircleIntersectAngles(0, 0, float(c.R), float(cx), 0, float(radius), &a0, &a1);
    if (!crosses) {
        // With no rim crossing the label stands beside the circle's crossing of the real axis at
        // (v - 1) / (v + 1), mirrored for conductance. It is left out when less than about one
        // character remains to the rim.
        const double x = g ? -c.Rs * (rv - 1) / (rv + 1) + c.w + c.h / 3.0 : c.Rs * (rv - 1) / (rv + 1) + c.h / 3.0;
        if (!Finite(x) || c.R - std::fabs(x) <= c.w) return;
        Label(c, text, Trunc(x), 0, g ? TA_RIGHT | TA_TOP : TA_LEFT | TA_BOTTOM, false);
        return;
    }
    const double a = g ? a0 : a1, rl = c.R - 45;
    // The circle meets the rim at two points mirrored across the real axis, and each gets the same
    // text, placed on a radius 45 units short of the rim.
    for (int k = 0; k < 2; ++k) {
        const double angle = k == 0 ? a : 6.28318 - a;
        const int dx = angle >= kHalfPi && angle <= k3HalfPi ? Trunc(-0.25 * c.w) : Trunc(-double(c.w));
        const int dy = Trunc(-0.5 * (std::sin(angle) + 1) * c.h);
        if (k == 0)
            Label(c, text, Trunc(std::cos(angle) * rl + dx), Trunc(-std::fabs(std::sin(angle)) * rl - dy),
                  TA_CENTER | TA_BOTTOM, true);
        else
            Label(c, text, Trunc(std::cos(angle) * rl + dx), Trunc(std::fabs(std::sin(angle)) * rl + dy),
                  TA_CENTER | TA_TOP, true);
    }
}

// In units of Rs the circle of value x has its centre at (1, 1 / x) and radius 1 / |x|;
// susceptance moves the centre to -1 and swaps the halves. Zero has to be handled first, since
// everything after it divides by xv.
void XBArc(const Ctx& c, double xv, double endCircle, bool b) {
    const int p = c.s <= 0.02 + 1e-6 ? 3 : 2;
    const std::string text = ValueText(xv, p, c.s >= 5 ? 2 : p);
    if (Near(xv, 0)) {
        AddLine(c.d, Trunc(-c.R), 0, Trunc(c.R), 0, c.clip);
        if (c.labels && c.s >= 1) {
            const double x = (b ? c.R : -c.R) + (Near(c.s, 1) ? (b ? -25 : 25) : 0);
            Label(c, "0.0", Trunc(x), 0, x < 0 ? TA_LEFT : (x > 0 ? TA_RIGHT : TA_CENTER), false);
        }
        return;
    }
    if (c.s < 0.02) {
        const double root = 1 / (xv * xv) - 1;
        if (root < 0) return;  // no such line on this scale
        const double sign = (xv > 0) != b ? 1 : -1;
        // The height is where the arc crosses the vertical axis, 1 / |x| - sqrt(1 / x^2 - 1). For
        // x = 0.01 and s = 0.01 that is about 0.005 * 290000 = 1450. Beyond |x| = 1 there is no
        // crossing and the root would be negative.
        const double y = sign * std::trunc((1 / std::fabs(xv) - std::sqrt(root)) * 2900 / c.s);
        if (!Finite(y)) return;
        AddLine(c.d, -2900, Trunc(y), 2900, Trunc(y), c.clip);
        Label(c, text.c_str(), -2200, Trunc(y), b ? TA_LEFT | TA_BOTTOM : TA_LEFT | TA_TOP, true);
        return;
    }
    const bool upper = b ? xv < 0 : xv > 0;
    // Angles are worked out for the upper half only and mirrored afterwards for arcs in the lower
    // half.
    const double radius = c.Rs / std::fabs(xv), cx = b ? -c.Rs : c.Rs, cyUpper = c.Rs / std::fabs(xv);
    float a0 = 0, a1 = 0;
    bool found = true;
    if (c.s >= 1) {
        found = CircleIntersectAngles(float(cx), float(cyUpper), float(radius), 0, 0, float(c.R), &a0, &a1);
    } else if (c.s >= 0.5) {
        // Below scale 1 fixed angles replace the rim crossing. 3 pi / 2 is the point where the arc
        // touches the real axis; the arc is a quarter circle up to scale 0.65 and a half circle
        // above it.
        const bool low = c.s <= 0.65;
        if (!b) {
            a0 = low ? kPi : kHalfPi;
            a1 = k3HalfPi;
        } else {
            a0 = k3HalfPi;
            a1 = low ? 0 : kHalfPi;
        }
    } else {
        a0 = 0;
        a1 = k2Pi;
    }
    if (found && !Near(endCircle, 0)) {
        // The end circle is that of R or G value endCircle: for 5 its centre is at 0.833 Rs and
        // its radius 0.167 Rs. The arc stops where it enters this circle instead of running on to
        // the point on the real axis where all the arcs meet.
        const double ex = b ? std::trunc(0.5 - c.Rs * endCircle / (endCircle + 1))
                            : std::trunc(c.Rs * endCircle / (endCircle + 1) + 0.5);
        const double er = c.Rs / (endCircle + 1) + 0.5;
        float e0, e1;
        if (CircleIntersectAngles(float(cx), float(cyUpper), float(radius), float(ex), 0, float(er), &e0, &e1)) {
            // The real-axis end of the arc is its start for susceptance and its end for reactance,
            // so only that angle is replaced.
            if (b)
                a0 = e1;
            else
                a1 = e0;
        }
    }
    float s0 = a0, s1 = a1;
    if (!upper) {
        // Mirroring turns an angle t into 2 pi - t and reverses the direction, so start and end
        // change places: pi to 3 pi / 2 becomes pi / 2 to pi.
        s0 = k2Pi - a1;
        s1 = k2Pi - a0;
    }
    const double cy = upper ? cyUpper : -cyUpper;
    ArcOrCircle(c, cx, cy, radius, found, s0, s1);
    if (!c.labels) return;
    float r0, r1;
    const bool rim = CircleIntersectAngles(0, 0, float(c.R), float(cx), float(cy), float(radius), &r0, &r1);
    if (rim && c.s >= 1) {
        // Of the two places where the arc meets the rim, the one off the real axis.
        const double p0x = c.R * std::cos(r0), p0y = c.R * std::sin(r0);
        const double p1x = c.R * std::cos(r1), p1y = c.R * std::sin(r1);
        const bool first = std::fabs(p0y) >= std::fabs(p1y);
        const double px = first ? p0x : p1x, py = first ? p0y : p1y;
        const double a = std::atan2(py, px);
        // The label is pulled in from the rim by up to one and a half characters sideways and one
        // text height vertically.
        const double lx = px - 1.5 * c.w * std::cos(a), ly = py - c.h * std::sin(a);
        int align;
        if (std::fabs(py) < c.h)
            align = lx > 0 ? TA_RIGHT | TA_BASELINE : TA_BASELINE;
        else if (lx > 0)
            align = b ? TA_RIGHT | TA_BOTTOM : TA_RIGHT | TA_TOP;
        else
            align = b ? TA_LEFT | TA_BOTTOM : TA_LEFT | TA_TOP;
        Label(c, text.c_str(), Trunc(lx), Trunc(ly), align, true);
    } else {
        // The arc's point nearest the chart's centre.
        const double dist = std::sqrt(cx * cx + cy * cy);
        // Moves from the arc's centre towards the chart's centre by one radius. The distance
        // cannot be less than Rs, because cx is plus or minus Rs.
        const double lx = cx - radius * cx / dist, ly = cy - radius * cy / dist;
        Label(c, text.c_str(), Trunc(lx), Trunc(ly), b && upper ? TA_CENTER | TA_BOTTOM : TA_CENTER | TA_TOP, true);
    }
}

void QArc(const Ctx& c, double q) {
    if (q < 0) return;
    // Towards zero the radius grows without limit and the arcs flatten into the real axis, so a
    // line replaces them.
    if (Near(q, 0) || q < 0.001) {
        AddLine(c.d, Trunc(-c.Rs), 0, Trunc(c.Rs), 0, c.clip);
        return;
    }
    const double a = 1 / q, radius = std::sqrt(a * a + 1) * c.Rs;
    const int p = c.s >= 0.03 ? 2 : 3;
    const std::string text = ValueText(q, p, 1);
    for (int sign : {1, -1}) {
        const double cy = sign * std::trunc(a * c.Rs);
        float a0, a1;
        // Keeps just the part inside the rim; a circle that does not cross the rim adds neither
        // arc nor label.
        if (!CircleIntersectAngles(0, float(cy), float(radius), 0, 0, float(c.R), &a0, &a1)) continue;
        AddArc(c.d, 0, Trunc(cy), Trunc(radius), a0, a1, c.clip);
        Label(c, text.c_str(), 0, Trunc(cy - sign * radius), TA_CENTER | TA_TOP, true);
    }
}

// A ratio v lies at magnitude (v - 1) / (v + 1), so 3 gives a circle of half Rs. A ratio of 1 is
// the centre point itself and anything lower has no circle.
void VCircle(const Ctx& c, double v) {
    if (v <= 1 || Near(v, 1)) return;
    const int radius = Trunc(c.Rs * (v - 1) / (v + 1));
    AddCircle(c.d, 0, 0, radius, c.clip);
    const std::string text = ValueText(v, c.s >= 0.03 ? 2 : 3, 1);
    // The text sits one height inside the circle, or one height outside when the radius is no more
    // than four text heights.
    Label(c, text.c_str(), 0, 4 * c.h >= radius ? radius + c.h : radius - c.h, TA_CENTER | TA_TOP, true);
}

void RhoCircles(const Ctx& c, const Values& vals) {
    const int count = int(vals.v.size());
    // Limits the labels to three at most: 5 circles give a step of 2 and label the first, third
    // and fifth.
    const int every = count / 3 + 1;
    const int p = c.s >= 0.03 ? 2 : 3;
    const int legend = std::abs(c.r->items[kItemGridLegend].font.lfHeight);
    for (int i = 0; i < count; ++i) {
        const double v = vals.v[size_t(i)];
        AddCircle(c.d, 0, 0, Trunc(c.R / c.s * v), c.clip);
        if (!c.labels || (i != 0 && i % every != 0)) continue;
        const int x = Trunc(std::fabs(c.R / c.s * v) - double(legend) * p);
        // A label is written only if it starts more than 66 units short of magnitude 1.
        if (c.R / c.s - x > 66) AddText(c.d, ValueText(v, p, 1).c_str(), x, -legend, nullptr, TA_BASELINE, c.clip);
    }
}

// The innermost magnitude circle of a visible standard grid starting below 0.2, or 0.
double InnerRho(const GraphReport* r) {
    // The list runs from newest to oldest, so the latest matching grid decides. The angle lines
    // see a circle grid only once it is in the list with its values.
    for (const GridNode* n = r->gridList; n; n = n->next)
        if (n->grid && n->grid->kind == kGridC && n->grid->visible && n->grid->valueCount > 0 &&
            n->grid->values[0] < 0.2f)
            return n->grid->values[0];
    return 0;
}

void AngleLines(const Ctx& c, const Values& vals) {
    // Lines begin at the innermost circle, which keeps the centre from filling up. Below scale 1
    // they run to magnitude 1, beyond the rim, and are cut by the clip rectangle: at s = 0.5 they
    // reach 2 R.
    const double ri = c.R * InnerRho(c.r) / c.s, ro = c.s >= 1 ? c.R : c.R / c.s;
    const int count = int(vals.v.size());
    for (float deg : vals.v) {
        const double a = deg * 0.01745328;
        if (c.s >= 1 && ri >= c.R) continue;
        AddLine(c.d, Trunc(ri * std::cos(a)), Trunc(ri * std::sin(a)), Trunc(ro * std::cos(a)), Trunc(ro * std::sin(a)),
                c.clip);
        if (!c.labels) continue;
        char text[16];
        // The fraction is cut off, so with 7 lines the second, at 51.43 degrees, reads "51".
        std::snprintf(text, sizeof text, "%d", int(deg));
        const double lr = deg == 0 ? c.R + 55 : c.R + 25;
        int align = a <= kPi ? TA_BOTTOM : TA_TOP;
        if (Near(a, kHalfPi) || Near(a, k3HalfPi))
            align |= TA_CENTER;
        else if (a > kHalfPi && a < k3HalfPi)
            align |= TA_RIGHT;
        AddText(c.d, text, Trunc(lr * std::cos(a)), Trunc(lr * std::sin(a)), nullptr, align, nullptr);
    }
    // If the number of lines divides by four, evenly spaced lines include the two axes, and these
    // are carried through the open centre as a cross.
    if (count > 0 && count % 4 == 0 && ri > 0) {
        AddLine(c.d, Trunc(ri), 0, Trunc(-ri), 0, c.clip);
        AddLine(c.d, 0, Trunc(ri), 0, Trunc(-ri), c.clip);
    }
}

// Builds one grid into its segment: a standard grid a new one, a user grid its own again.
void BuildGrid(GraphReport* r, GraphDrawing* d, GridRecord* g) {
    // This must be read before Settle, which can change both the standard mark and the value
    // count.
    const bool ownSegment = g->standard == 0 && g->valueCount > 0;
    Values vals = Settle(r, g);
    // The scope has to stay open until the function returns, since everything drawn below goes
    // into it. The pointer lets the branches choose between a new segment and an existing one.
    std::unique_ptr<SegmentScope> seg;
    if (ownSegment || g->kind == kGridQ || g->kind == kGridV) {
        if (g->segment == 0 || g->segment == kNoSegment) {
            seg = std::make_unique<SegmentScope>(d);
            g->segment = seg->id();
        } else {
            seg = std::make_unique<SegmentScope>(d, g->segment);
        }
    } else {
        seg = std::make_unique<SegmentScope>(d);
        g->segment = seg->id();
        // Standard grids other than Q and VSWR also record their segment in the report under their
        // kind.
        if (g->kind >= 0 && g->kind < 8) r->gridSegments[g->kind] = g->segment;
    }
    if (!seg->ok()) return;
    const Ctx c = MakeCtx(r, d, g->kind);
    // A value that is not a number or infinite has no circle, line or label.
    std::vector<size_t> keep;
    for (size_t i = 0; i < vals.v.size(); ++i)
        if (Finite(vals.v[i])) keep.push_back(i);
    if (keep.size() != vals.v.size()) {
        Values finite;
        // Values and end circles are filtered together, so the arcs that remain keep their own
        // ends.
        for (size_t i : keep) {
            finite.v.push_back(vals.v[i]);
            if (i < vals.ends.size()) finite.ends.push_back(vals.ends[i]);
        }
        vals = finite;
    }
    switch (g->kind) {
    case kGridR:
        for (float v : vals.v) RGCircle(c, v, false);
        break;
    case kGridG:
        for (float v : vals.v) RGCircle(c, v, true);
        break;
    case kGridX:
    case kGridB:
        for (size_t i = 0; i < vals.v.size(); ++i)
            XBArc(c, vals.v[i], i < vals.ends.size() ? vals.ends[i] : 0, g->kind == kGridB);
        break;
    case kGridQ:
        for (float v : vals.v) QArc(c, v);
        break;
    case kGridV:
        for (float v : vals.v) VCircle(c, v);
        break;
    case kGridC: RhoCircles(c, vals); break;
    case kGridA: AngleLines(c, vals); break;
    default: break;
    }
}

void StyleGrid(GraphReport* r, GraphDrawing* d, GridRecord* g) {
    if (g->segment == kNoSegment || g->kind < 0 || g->kind > 7) return;
    // The report holds one set of attributes per grid kind, and the check above keeps the index
    // within the eight kinds.
    const GraphAttributes& a = r->items[kItemGridKind0 + g->kind];
    SetSegmentAttribute(d, g->segment, kColour, a.colour);
    SetSegmentAttribute(d, g->segment, kFont, reinterpret_cast<std::intptr_t>(&a.font));
}

// Frees the memory only; the grid's segment in the drawing is left to the caller.
void FreeGrid(GridRecord* g) {
    if (!g) return;
    FreeMem(g->values);
    FreeMem(g->second);
    FreeMem(g);
}

// Sets just kind and visibility. The other fields need to come zeroed from GetMem, because a value
// count of 0 is what makes CreateGrid end up with defaults.
GridRecord* Template(int kind) {
    auto* t = static_cast<GridRecord*>(GetMem(sizeof(GridRecord)));
    if (!t) return nullptr;
    t->kind = kind;
    t->visible = 1;
    return t;
}

int CreateStandard(GraphReport* r, GraphDrawing* d, int kind) {
    GridRecord* t = Template(kind);
    if (!t) return -1;
    const int result = CreateGrid(r, d, t);
    FreeMem(t);
    return result;
}

// The family of a grid kind: 0 impedance, 1 admittance, 2 polar, -1 none.
int Family(int kind) {
    if (kind == kGridR || kind == kGridX) return 0;
    if (kind == kGridG || kind == kGridB) return 1;
    if (kind == kGridC || kind == kGridA) return 2;
    // Q and VSWR grids belong to no family, so the family switches leave them alone.
    return -1;
}

}  // namespace

// Finds the part of the first circle that lies inside the second, as angles around the first
// centre. The law of cosines gives half the opening, laid to both sides of the direction to the
// other centre. Two circles of radius 1 with centres (0,0) and (1,0) give 60 degrees each way, so
// start is 5.236 and end 1.047.
int CircleIntersectAngles(float x1, float y1, float r1, float x2, float y2, float r2, float* start, float* end) {
    const float d = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
    // Circles that are apart, nested, touching or concentric have no such part, and both angles
    // become 0.
    if (!(r1 + r2 > d && d + r2 > r1 && d + r1 > r2) || d == 0 || r1 == 0) {
        *start = *end = 0;
        return 0;
    }
    // Rounding can push the quotient just past 1, where acos would give not-a-number.
    const float ca = std::clamp((d * d + r1 * r1 - r2 * r2) / (2 * d * r1), -1.0f, 1.0f);
    const float alpha = std::acos(ca);
    float theta = std::acos(std::clamp(-(x1 - x2) / d, -1.0f, 1.0f));
    // acos covers only 0 to pi, so a second centre lying lower needs the angle from the other half
    // turn.
    if (y1 > y2) theta = k2Pi - theta;
    float s = theta - alpha, e = theta + alpha;
    // Both angles are brought back to 0 to 2 pi, so start may be larger than end when the arc
    // passes angle 0.
    if (s < 0) s += k2Pi;
    if (e > k2Pi) e -= k2Pi;
    *start = s;
    *end = e;
    return 1;
}

// The buffer must hold at least 32 characters. Zero is written with fixed decimals, "0.00" for
// precision 2, where the G form would give a bare "0".
void FormatGridValueG(double value, char* buffer, int precision) {
    char fmt[16];
    std::snprintf(fmt, sizeof fmt, value != 0 ? "%%.%dG" : "%%.%df", precision);
    std::snprintf(buffer, 32, fmt, value);
}

int CreateRGGrid(GraphReport* r, GraphDrawing* d, int flag) {
    return CreateStandard(r, d, flag == 1 ? kGridR : kGridG);
}
int CreateXBGrid(GraphReport* r, GraphDrawing* d, int flag) {
    return CreateStandard(r, d, flag == 1 ? kGridX : kGridB);
}
int CreateRhoCircleGrid(GraphReport* r, GraphDrawing* d) { return CreateStandard(r, d, kGridC); }
int CreateAngleLineGrid(GraphReport* r, GraphDrawing* d) { return CreateStandard(r, d, kGridA); }

void RebuildAllGrids(GraphReport* r, GraphDrawing* d) {
    for (GridNode* n = r->gridList; n; n = n->next) {
        GridRecord* g = n->grid;
        if (!g) continue;
        if (g->standard == 0) {
            // Opening and closing an empty segment only obtains a number. The scope ends with this
            // block, before BuildGrid opens the same segment again to draw.
            SegmentScope fresh(d);
            g->segment = fresh.id();
        } else {
            FreeMem(g->values);
            // Settle frees this pointer again, so it must be null by then. With the count at 0,
            // Settle chooses defaults for the present scale.
            g->values = nullptr;
            g->valueCount = 0;
        }
        BuildGrid(r, d, g);
        StyleGrid(r, d, g);
        // The grid may have moved to a new segment, so its visibility has to be set again.
        SetSegmentAttribute(d, g->segment, kVisible, g->visible);
    }
}

// Only visible standard grids count, and a caller may pass null for an answer it does not need.
void GetDefGridType(const GridNode* head, int* impedance, int* admittance, int* polar) {
    int flags[3] = {0, 0, 0};
    for (const GridNode* n = head; n; n = n->next)
        if (n->grid && n->grid->standard && n->grid->visible && Family(n->grid->kind) >= 0)
            flags[Family(n->grid->kind)] = 1;
    if (impedance) *impedance = flags[0];
    if (admittance) *admittance = flags[1];
    if (polar) *polar = flags[2];
}

void DeleteAllGrids(GraphReport* r) {
    if (!r) return;
    // The head is the newest node; the older ones follow it.
    for (GridNode* n = r->gridList; n;) {
        // The next node is read first because the current one is freed. Segments in the drawing
        // are not touched.
        GridNode* next = n->next;
        FreeGrid(n->grid);
        FreeMem(n);
        n = next;
    }
    r->gridList = nullptr;
}

void DeleteAllUserDefGrids(GraphReport* r, GraphDrawing* d) {
    for (GridNode* n = r ? r->gridList : nullptr; n;) {
        // Deleting the grid unlinks and frees this node, so its successor has to be fetched
        // beforehand.
        GridNode* next = n->next;
        if (n->grid && n->grid->standard == 0) DeleteUserGridBySegment(r, d, n->grid->segment);
        n = next;
    }
}

int IsImpedanceGrid(const GridRecord* g) { return g && Family(g->kind) == 0; }
int IsAdmittanceGrid(const GridRecord* g) { return g && Family(g->kind) == 1; }
int IsPolarGrid(const GridRecord* g) { return g && Family(g->kind) == 2; }

}  // namespace gw

using namespace gw;

// Copies the template and its values, so the caller keeps ownership of both. Missing arguments or
// failed allocations answer -1, an exception answers 0.
BRV_C_API int CreateGrid(GraphReport* r, GraphDrawing* d, const GridRecord* tmpl) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d || !tmpl) return -1;
        auto* g = static_cast<GridRecord*>(GetMem(sizeof(GridRecord)));
        auto* node = static_cast<GridNode*>(GetMem(sizeof(GridNode)));
        if (!g || !node) {
            FreeMem(g);
            FreeMem(node);
            return -1;
        }
        g->kind = tmpl->kind;
        g->visible = tmpl->visible;
        g->segment = kNoSegment;
        // Only a grid with values of its own answers its segment number. A grid built from
        // defaults answers -1 even though it has been made.
        int result = -1;
        if (tmpl->valueCount > 0 && tmpl->values) {
            {
                SegmentScope seg(d);
                // The number is obtained from an empty segment that closes at once; BuildGrid
                // later reopens it by this number.
                g->segment = seg.id();
            }
            g->values = static_cast<float*>(GetMem(unsigned(tmpl->valueCount) * 4u));
            if (g->values) {
                std::memcpy(g->values, tmpl->values, size_t(tmpl->valueCount) * 4);
                g->valueCount = tmpl->valueCount;
            }
            result = g->segment;
        }
        node->grid = g;
        node->next = r->gridList;
        if (r->gridList) r->gridList->previous = node;
        // The grid joins the list before it is built, so DeleteAllGrids can still free it if
        // building throws.
        r->gridList = node;
        BuildGrid(r, d, g);
        StyleGrid(r, d, g);
        if (!g->visible) SetSegmentAttribute(d, g->segment, kVisible, 0);
        return result;
    });
}

// Looks only at user grids, so the segment of a standard grid answers 0 and nothing is removed.
BRV_C_API int DeleteUserGridBySegment(GraphReport* r, GraphDrawing* d, int segment) {
    return Guard<int>(0, [&]() -> int {
        if (!r) return 0;
        for (GridNode* n = r->gridList; n; n = n->next) {
            if (!n->grid || n->grid->standard != 0 || n->grid->segment != segment) continue;
            // A node without a predecessor is the head, so the list's own pointer moves on
            // instead.
            if (n->previous)
                n->previous->next = n->next;
            else
                r->gridList = n->next;
            if (n->next) n->next->previous = n->previous;
            FreeGrid(n->grid);
            FreeMem(n);
            DeleteSegment(d, segment, 0);
            return 1;
        }
        return 0;
    });
}

BRV_C_API void SetGridsVisibility(GraphReport* r, GraphDrawing* d, int impedance, int admittance, int polar,
                                  int redraw) {
    Guard([&] {
        if (!r) return;
        // Reduced to 0 or 1, so that the comparison with the stored flag works for any nonzero
        // argument.
        const int wanted[3] = {impedance ? 1 : 0, admittance ? 1 : 0, polar ? 1 : 0};
        for (GridNode* n = r->gridList; n; n = n->next) {
            GridRecord* g = n->grid;
            // User grids, and Q and VSWR grids, keep the visibility they have.
            if (!g || !g->standard || Family(g->kind) < 0) continue;
            const int v = wanted[Family(g->kind)];
            if (g->visible == v) continue;
            g->visible = v;
            SetSegmentAttribute(d, g->segment, kVisible, v);
        }
        if (redraw) DrawRealtimeDrawing(d, 0, 1);
    });
}
