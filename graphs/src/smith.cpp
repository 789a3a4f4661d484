// Smith-chart conversions of a reflection coefficient (impedance, admittance, Q, VSWR), the
// grid value under a chart point, the two gain circles with the gamma cursor sliding on the
// first, and markers at a point's admittance image and at its conjugate.
#include <cmath>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"

namespace gw {

namespace {

// Rounded conversion factors. The gain circle code pairs kGainDegToRad with kRadToDeg, whose
// product is 1 to about seven digits, so an angle survives the trip to degrees and back.
constexpr double kDegToRad = 0.01745328, kGainDegToRad = 0.017453278, kRadToDeg = 57.295826;

double Snap(double v) { return std::fabs(v) < 1e-6 ? 0 : v; }

// The one gamma cursor of the process, remembered with the drawing it was begun in.
struct GammaCursor {
    GraphDrawing* owner = nullptr;
    int circleSegment = kNoSegment, cursorSegment = kNoSegment;
    float cx[2] = {}, cy[2] = {}, radius[2] = {};
    float lastX = 0, lastY = 0;
} g_cursor;

void Reflection(GraphReport* r, float x, float y, double* m, double* a) {
    PolarPointToMagPhase(x, y, r->polarScale, m, a);
}

// The chart point of a reflection coefficient given by magnitude and angle in degrees.
void ChartPointOf(GraphReport* r, double m, double degrees, double toRad, float* x, float* y) {
    const double rs = ChartUnit(r);
    *x = float(rs * m * std::cos(degrees * toRad));
    *y = float(rs * m * std::sin(degrees * toRad));
}

// Goes through magnitude and angle to reach ChartPointOf. For 0, 0 the angle is arbitrary, but the
// zero magnitude still puts the point at the centre.
void ChartPointOfComponents(GraphReport* r, double gr, double gi, float* x, float* y) {
    const double m = std::sqrt(gr * gr + gi * gi);
    const double a = VectorAngle(float(gr), float(gi)) * kRadToDeg;
    ChartPointOf(r, m, a, kGainDegToRad, x, y);
}

// The point of gain circle 1 in the direction of a chart point, as reflection components.
void Project(GraphReport* r, float px, float py, float* gx, float* gy, float* cx, float* cy) {
    // Takes the direction from the circle's centre to the point and walks one radius along it. A
    // point on the centre itself has no direction and gets VectorAngle's 4.712385. With no cursor
    // begun, centre and radius are 0 and the result is the chart's origin.
    const float phi = VectorAngle(px - g_cursor.cx[0], py - g_cursor.cy[0]);
    const float x = g_cursor.cx[0] + g_cursor.radius[0] * std::cos(phi);
    const float y = g_cursor.cy[0] + g_cursor.radius[0] * std::sin(phi);
    double m, a;
    Reflection(r, x, y, &m, &a);
    *gx = float(m * std::cos(a * kGainDegToRad));
    *gy = float(m * std::sin(a * kGainDegToRad));
    if (cx) *cx = x;
    if (cy) *cy = y;
}

void EraseSegment(GraphDrawing* d, int* segment) {
    if (*segment == kNoSegment) return;
    // The cursor squares are drawn with an XOR pen, so drawing them a second time removes them
    // from the screen. That has to happen while the segment still exists.
    DrawRealtimeSegment(d, *segment, 0, 0);
    DeleteSegment(d, *segment, 0);
    *segment = kNoSegment;
}

// The caller picks the pen mode: XOR for the moving cursor, which must be erasable, and copy for a
// mark that stays. The result is null if the symbol could not be added.
DrawingObject* Square(GraphReport* r, GraphDrawing* d, float x, float y, int rop) {
    DrawingObject* o = AddSymbol(d, Trunc(x), Trunc(y), 2, -1);
    if (!o) return nullptr;
    SetObjectAttribute(d, o, kColour, r->items[kItemContrast].colour);
    SetObjectAttribute(d, o, kWidth, 1);
    SetObjectAttribute(d, o, kPenStyle, 0);
    SetObjectAttribute(d, o, kRop, rop);
    return o;
}

void CircleMarkerAt(GraphDrawing* d, float x, float y) {
    if (DrawingObject* o = AddSymbol(d, Trunc(x), Trunc(y), 0, -1)) DrawObjectNow(d, o);
}

bool OwnedHere(GraphDrawing* d) { return g_cursor.owner == d; }

}  // namespace

// Angle in radians from 0 up to a full turn, built from the quadrant and the atan of the absolute
// slope: -1, 1 gives 3.14159 - 0.7854 = 2.3562. Components under 1e-6 count as zero, which avoids
// dividing by a tiny dx; a zero vector gives 4.712385.
float VectorAngle(float dx, float dy) {
    if (std::fabs(dx) < 1e-6f) return dy > 0 ? 1.570795f : 4.712385f;
    if (std::fabs(dy) < 1e-6f) return dx > 0 ? 0.0f : 3.14159f;
    const float t = std::atan(std::fabs(dy / dx));
    if (dx > 0 && dy > 0) return t;
    if (dx < 0 && dy > 0) return 3.14159f - t;
    if (dx < 0) return 3.14159f + t;
    return 6.28318f - t;
}

void ImpedanceToChartPoint(double rs, double r, double x, float* cx, float* cy) {
    const double den = (r + 1) * (r + 1) + x * x;
    *cx = float((r * r + x * x - 1) / den * rs);
    *cy = float(2 * x / den * rs);
}

// The codes follow GrPointToGridVal: resistance, reactance, conductance, susceptance, Q, VSWR and
// magnitude. A radius of 0 means there is no circle to draw, as for reactance 0, whose circle is a
// straight line.
void CircleOfGridValue(double rs, int code, double v, float* cx, float* cy, float* radius) {
    *cx = *cy = *radius = 0;
    switch (code) {
    // Resistance 1 gives centre 0.5 rs and radius 0.5 rs, a circle through the chart's centre and
    // its right edge.
    case 0:
        *cx = float(rs * v / (v + 1));
        *radius = float(std::fabs(rs / (v + 1)));
        break;
    case 1:
        if (std::fabs(v) >= 1e-6) {
            *cx = float(rs);
            *cy = float(rs / v);
            *radius = float(std::fabs(rs / v));
        }
        break;
    // Conductance and susceptance circles are those of resistance and reactance turned half round
    // the chart's centre, hence the negated centres.
    case 2:
        *cx = float(-rs * v / (v + 1));
        *radius = float(std::fabs(rs / (v + 1)));
        break;
    case 3:
        if (std::fabs(v) >= 1e-6) {
            *cx = float(-rs);
            *cy = float(-rs / v);
            *radius = float(std::fabs(rs / v));
        }
        break;
    // Q of 1 gives centre 0, rs and radius 1.414 rs, which passes through both ends of the
    // horizontal axis. The matching arc on the other side has cy negated.
    case 4:
        if (v >= 0 && v != 0) {
            *cy = float(rs / v);
            *radius = float(rs * std::sqrt(1 / (v * v) + 1));
        }
        break;
    // VSWR 3 gives 2 / 4, so half of rs. Values below 1 or practically 1 leave the radius 0.
    case 5:
        if (v >= 1 && !FloatsClose(float(v), 1.0f, 1e-6f)) *radius = float(rs * (v - 1) / (v + 1));
        break;
    // The magnitude is taken as a radius already in chart units, so rs is not applied.
    case 6: *radius = float(v); break;
    default: break;
    }
    // A value of -1 divides by zero in the resistance and conductance cases; the infinite result
    // becomes no circle.
    if (!std::isfinite(*cx) || !std::isfinite(*cy) || !std::isfinite(*radius)) *cx = *cy = *radius = 0;
}

int GammaToImpedance(double m, double a, double* r, double* x) {
    const double gr = Snap(m * std::cos(a * kDegToRad)), gi = Snap(m * std::sin(a * kDegToRad));
    const double d = (1 - gr) * (1 - gr) + gi * gi;
    if (std::fabs(d) <= 1e-9) {
        *r = *x = gr >= 0 ? 1e7 : 0;
        return 0;
    }
    *r = (1 - m * m) / d;
    *x = 2 * gi / d;
    return 1;
}

// The reciprocal of the impedance: 0.5 at angle 0 gives 0.75 / 2.25 = 0.333. Here the limit lies
// at gamma = -1, a short circuit.
int GammaToAdmittance(double m, double a, double* g, double* b) {
    const double gr = Snap(m * std::cos(a * kDegToRad)), gi = Snap(m * std::sin(a * kDegToRad));
    const double d = (1 + gr) * (1 + gr) + gi * gi;
    if (std::fabs(d) <= 1e-9) {
        *g = *b = gr <= 0 ? 1e7 : 0;
        return 0;
    }
    *g = (1 - m * m) / d;
    *b = -2 * gi / d;
    return 1;
}

// The ratio of reactance to resistance without its sign, in which the shared denominator cancels.
// 0.5 at 90 degrees gives 1 / 0.75 = 1.333. On the rim the resistance vanishes, so the result is 0
// or 1e7 and the return is 0.
int GammaToQ(double m, double a, double* q) {
    const double gi = Snap(m * std::sin(a * kDegToRad));
    const double den = 1 - m * m;
    if (std::fabs(den) > 1e-7) {
        *q = std::fabs(2 * gi / den);
        return 1;
    }
    *q = gi == 0 ? 0 : 1e7;
    return 0;
}

// Magnitude 0.5 gives 1.5 / 0.5 = 3. Above 1 the absolute value keeps the ratio positive.
int GammaToVSWR(double m, double* s) {
    if (std::fabs(1 - m) <= 1e-5) {
        *s = 1e7;
        return 0;
    }
    *s = std::fabs((m + 1) / (1 - m));
    return 1;
}

}  // namespace gw

using namespace gw;

BRV_C_API int GrPointToGridVal(GraphReport* r, float x, float y, int code, float* out) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !out) return 0;
        double m, a, v1 = 0, v2 = 0;
        Reflection(r, x, y, &m, &a);
        int ok = 1;
        switch (code) {
        case 0:
        case 1:
            ok = GammaToImpedance(m, a, &v1, &v2);
            *out = float(code == 0 ? v1 : v2);
            break;
        case 2:
        case 3:
            ok = GammaToAdmittance(m, a, &v1, &v2);
            *out = float(code == 2 ? v1 : v2);
            break;
        case 4:
            ok = GammaToQ(m, a, &v1);
            *out = float(v1);
            break;
        case 5:
            ok = GammaToVSWR(m, &v1);
            *out = float(v1);
            break;
        case 6: *out = float(m); break;
        // Grid type 3 counts angles from 0 to 360, so -90 is reported as 270.
        case 7: *out = float(a < 0 && r->smithGridType == 3 ? a + 360 : a); break;
        default: return 0;
        }
        return ok;
    });
}

BRV_C_API int GrBeginGammaCursor(GraphReport* r, GraphDrawing* d, float radius1, float magnitude1, float angle1,
                                 float radius2, float magnitude2, float angle2, float* gammaX, float* gammaY) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d) return 0;
        if (OwnedHere(d)) {
            EraseSegment(d, &g_cursor.cursorSegment);
            EraseSegment(d, &g_cursor.circleSegment);
        } else {
            g_cursor = GammaCursor{};  // a cursor of another graph is left to that graph
        }
        g_cursor.owner = d;
        const double rs = ChartUnit(r);
        const float radii[2] = {radius1, radius2}, mags[2] = {magnitude1, magnitude2}, angles[2] = {angle1, angle2};
        {
            SegmentScope seg(d);
            g_cursor.circleSegment = seg.id();
            for (int k = 0; k < 2; ++k) {
                // Centre and radius are stored even if no segment could be opened, since Project
                // needs the numbers and not the drawing.
                ChartPointOf(r, std::max(0.0f, mags[k]), angles[k], kGainDegToRad, &g_cursor.cx[k], &g_cursor.cy[k]);
                // Rounded to a whole number because AddCircle takes one; keeping the rounded
                // radius puts projected points on the circle as drawn.
                g_cursor.radius[k] = float(std::lround(rs * std::max(0.0f, radii[k])));
                if (!seg.ok()) continue;
                if (DrawingObject* o =
                        AddCircle(d, Trunc(g_cursor.cx[k]), Trunc(g_cursor.cy[k]), int(g_cursor.radius[k]), nullptr)) {
                    SetObjectAttribute(d, o, kRop, R2_COPYPEN);
                    SetObjectAttribute(d, o, kWidth, 1);
                    SetObjectAttribute(d, o, kPenStyle, 0);
                }
            }
        }
        // Drawn after the block above, so that the segment scope has ended first.
        if (g_cursor.circleSegment != kNoSegment) DrawRealtimeSegment(d, g_cursor.circleSegment, 0, 0);
        r->gainCircleRadius = int(g_cursor.radius[0]);
        r->gainCentreX = g_cursor.cx[0];
        r->gainCentreY = g_cursor.cy[0];
        // The starting gamma is the middle of the plot rectangle projected onto circle 1.
        const float px = float(r->plotRect[0] + r->plotRect[2]) / 2, py = float(r->plotRect[1] + r->plotRect[3]) / 2;
        float gx, gy;
        Project(r, px, py, &gx, &gy, nullptr, nullptr);
        if (gammaX) *gammaX = gx;
        if (gammaY) *gammaY = gy;
        return 1;
    });
}

// The first square goes at the gamma as passed, without projecting it, so the caller supplies a
// value already on the circle, as GrPointToGainGammaVal gives. The second square goes at
// magnitude2 and angle2.
BRV_C_API int GrMoveGammaCursor(GraphReport* r, GraphDrawing* d, float gammaX, float gammaY, float magnitude2,
                                float angle2) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d || !OwnedHere(d)) return 0;
        EraseSegment(d, &g_cursor.cursorSegment);
        float x, y, x2, y2;
        ChartPointOfComponents(r, gammaX, gammaY, &x, &y);
        ChartPointOf(r, magnitude2, angle2, kGainDegToRad, &x2, &y2);
        {
            SegmentScope seg(d);
            g_cursor.cursorSegment = seg.id();
            if (seg.ok()) {
                Square(r, d, x, y, R2_XORPEN);
                Square(r, d, x2, y2, R2_XORPEN);
            }
        }
        if (g_cursor.cursorSegment != kNoSegment) DrawRealtimeSegment(d, g_cursor.cursorSegment, 0, 0);
        g_cursor.lastX = x;
        g_cursor.lastY = y;
        r->gammaMagnitude = std::sqrt(gammaX * gammaX + gammaY * gammaY);
        r->gammaAngle = float(VectorAngle(gammaX, gammaY) * kRadToDeg);
        return 1;
    });
}

BRV_C_API int GrEndGammaCursor(GraphReport* r, GraphDrawing* d, float, float, int keep) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d || !OwnedHere(d)) return 0;
        EraseSegment(d, &g_cursor.cursorSegment);
        if (g_cursor.circleSegment != kNoSegment) {
            DeleteSegment(d, g_cursor.circleSegment, 0);
            g_cursor.circleSegment = kNoSegment;
            // The circles were drawn with a copy pen, which a second drawing cannot undo, so the
            // window is repainted instead.
            InvalidateRect(d->window, nullptr, TRUE);
        }
        // A kept mark joins the last trace's segment and takes over its colour, width and style,
        // replacing those set by Square.
        if (keep && r->traceCount > 0) {
            const TraceVector* t = TraceAt(r, r->traceCount - 1);
            const int seg = t ? (IsPolar(r) ? t->segments[kSegPolarB] : t->segments[kSegRect]) : kNoSegment;
            if (seg != kNoSegment) {
                const int colour = GetSegmentAttribute(d, seg, kColour), width = GetSegmentAttribute(d, seg, kWidth);
                const int style = GetSegmentAttribute(d, seg, kPenStyle);
                SegmentScope reopen(d, seg);
                if (reopen.ok())
                    if (DrawingObject* o = Square(r, d, g_cursor.lastX, g_cursor.lastY, R2_COPYPEN)) {
                        SetObjectAttribute(d, o, kColour, colour);
                        SetObjectAttribute(d, o, kWidth, width);
                        SetObjectAttribute(d, o, kPenStyle, style);
                        // Closed by hand because the scope would otherwise last past the drawing
                        // below.
                        reopen.close();
                        DrawRealtimeSegment(d, seg, 0, 0);
                    }
            }
        }
        g_cursor = GammaCursor{};
        return 1;
    });
}

// Uses the circle of the cursor begun last, whatever report is passed, so it belongs between begin
// and end.
BRV_C_API int GrPointToGainGammaVal(GraphReport* r, float x, float y, float* gammaX, float* gammaY) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !gammaX || !gammaY) return 0;
        Project(r, x, y, gammaX, gammaY, nullptr, nullptr);
        return 1;
    });
}

BRV_C_API int GrPointToGainGammaPoint(GraphReport* r, float x, float y, float* gammaX, float* gammaY, float* chartX,
                                      float* chartY) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !gammaX || !gammaY) return 0;
        Project(r, x, y, gammaX, gammaY, chartX, chartY);
        return 1;
    });
}

namespace {

// A circle marker at the chart point of a point's admittance read as an impedance, or of its
// conjugate impedance.
int MarkImage(GraphReport* r, GraphDrawing* d, int x, int y, bool conjugate) {
    if (!ValidPointer(r) || !d) return 0;
    double m, a, re, im;
    PolarPointToMagPhase(x, y, r->polarScale, &m, &a);
    if (conjugate) {
        GammaToImpedance(float(m), float(a), &re, &im);
        im = -im;
    } else {
        GammaToAdmittance(float(m), float(a), &re, &im);
    }
    float cx, cy;
    ImpedanceToChartPoint(ChartUnit(r), re, im, &cx, &cy);
    CircleMarkerAt(d, cx, cy);
    return 1;
}

}  // namespace

BRV_C_API int GrDrawImpAdmMarker(GraphReport* r, GraphDrawing* d, int x, int y) { return MarkImage(r, d, x, y, false); }

// Negating the reactance mirrors the point in the horizontal axis.
BRV_C_API int GrDrawConjugateMarker(GraphReport* r, GraphDrawing* d, int x, int y) {
    return Guard<int>(0, [&]() -> int { return MarkImage(r, d, x, y, true); });
}
