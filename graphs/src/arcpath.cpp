// Smith-chart arc paths: a path starts at an impedance point and each element moves the point
// along one circle family (constant resistance, reactance, conductance or susceptance, a line
// circle, a constant-Q circle). Elements keep their values when an earlier point moves; the
// caller drags points along their circles and reads every element's data.
#include <cmath>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"

// One node of a path. x and y are where the node ends, and the previous node's x and y are where
// it begins, so its circle and angles must be worked out again whenever the node before it moves.
// Kind 1 is the start point and has no circle; kinds 2 to 11 are elements.
struct ArcElement {
    int id;
    int kind;
    int number;
    // The quantity held constant along the circle, read at the previous point by BuildCircle.
    // Kinds 5 and 11 do not set it.
    float gridValue;
    // What the element contributes: a change in reactance for kinds 2 and 3, in resistance for 4,
    // in susceptance for 6, 7, 9 and 10, in conductance for 8; a swept angle in radians for 5; an
    // impedance ratio for 11.
    float value;
    // Shapes the geometry of kind 5, where it is the line impedance in the unit of refTermRe.
    // Kinds 9 and 10 just store it and report it back.
    float value2;
    // A radius of zero or less means there is no usable circle; the element is then drawn as a
    // straight line and dragged by position instead of by angle.
    float centreX, centreY, radius;
    // 2 runs from startAngle towards larger angles, 1 towards smaller ones.
    int direction;
    float startAngle, endAngle;
    float x, y;
    // Used on the start node, where it holds the drawing segment of the whole path.
    int segment;
    // Set by MoveCurrent and GrUpdateLinkData to tell Recompute where the stale part of the path
    // begins.
    int moved;
    ArcElement* previous;
    ArcElement* next;
};

struct ArcPath {
    // Equals the id of the first node; CurrentPath compares it with the report's arcPathStartId.
    int startId;
    ArcElement* first;
    ArcPath* previous;
    ArcPath* next;
};

namespace gw {

bool NodeBelongs(const ArcPath* p, const ArcElement* e);

namespace {

constexpr float kPi = 3.14159f, k2Pi = 6.28318f, kHalfPi = 1.570795f, k3HalfPi = 4.712385f;

// The point cursor: one per process, remembered with the drawing it is shown in.
struct PointCursor {
    GraphDrawing* owner = nullptr;
    int segment = kNoSegment;
} g_cursor;

// Radius of the chart's outer circle in drawing units: the zero-resistance circle in EndFromValue
// has its centre at 0 and exactly this radius.
float Rs(const GraphReport* r) { return float(ChartUnit(r)); }

// Grid code of the circle an element moves along: 0 constant resistance, 1 reactance, 2
// conductance, 3 susceptance. Code 5 is given to kind 5, whose circle BuildCircle works out
// itself, and kinds 1 and 11 get -1.
int FamilyCode(int kind) {
    switch (kind) {
    case 2:
    case 3: return 0;
    case 4: return 1;
    case 5: return 5;
    case 6:
    case 7:
    case 9:
    case 10: return 2;
    case 8: return 3;
    default: return -1;
    }
}

// Kinds that share one running number. A dragged kind 2 lowers reactance and a dragged kind 6
// raises susceptance, as a capacitor does in series and in shunt, so both count in family 0; kinds
// 3 and 7 do the opposite and share family 1.
int NumberingFamily(int kind) {
    switch (kind) {
    case 2:
    case 6: return 0;
    case 3:
    case 7: return 1;
    case 4:
    case 8: return 2;
    case 5:
    case 9:
    case 10: return 3;
    case 11: return 4;
    default: return -1;
    }
}

// Kinds 4 and 8 start at 2 here, but Place and EndFromValue change it according to the sign of the
// grid value.
int DefaultDirection(int kind) {
    switch (kind) {
    case 2:
    case 4:
    case 7:
    case 8:
    case 9: return 2;
    default: return 1;
    }
}

float GridValueAt(GraphReport* r, float x, float y, int code) {
    float v = 0;
    GrPointToGridVal(r, x, y, code, &v);
    return v;
}

void ImpedanceAt(GraphReport* r, float x, float y, double* zr, double* zx) {
    double m, a;
    PolarPointToMagPhase(x, y, r->polarScale, &m, &a);
    GammaToImpedance(float(m), float(a), zr, zx);
}

bool At(float a, float v) { return FloatsClose(a, v, 0.0001f) != 0; }

// Adds a single turn to a negative angle; angles above a full turn pass through unchanged.
float Wrap(float a) { return a < 0 ? a + k2Pi : a; }

float AngleAbout(const ArcElement* e, float x, float y) { return VectorAngle(x - e->centreX, y - e->centreY); }

// Needs centre, radius and endAngle to be current, as it derives the end point from them.
void PlaceOnCircle(ArcElement* e) {
    e->x = e->centreX + e->radius * std::cos(e->endAngle);
    e->y = e->centreY + e->radius * std::sin(e->endAngle);
}

// The path new elements are appended to. Gives null when the remembered start id matches no path,
// as after the current path was deleted.
ArcPath* CurrentPath(GraphReport* r) {
    for (ArcPath* p = r->arcPaths; p; p = p->next)
        if (p->startId == r->arcPathStartId) return p;
    return nullptr;
}

// Accepts null and returns null for it, so callers can pass CurrentPath's result straight in.
ArcElement* LastOf(ArcPath* p) {
    ArcElement* e = p ? p->first : nullptr;
    while (e && e->next) e = e->next;
    return e;
}

// The element's circle through the previous point.
void BuildCircle(GraphReport* r, ArcElement* e) {
    const ArcElement* prev = e->previous;
    const double rs = Rs(r);
    // Scaling an impedance keeps R/X constant, which is a circle through both ends of the real
    // axis. With R = X the centre is (0, -rs) and the radius about 1.414 rs. A value of 0, or a
    // point on the real axis, has no such circle and gets radius 0.
    if (e->kind == 11) {
        double R, X;
        ImpedanceAt(r, prev->x, prev->y, &R, &X);
        if (e->value == 0) {
            e->centreX = -1;
            e->centreY = 0;
            e->radius = 0;
        } else if (std::fabs(X) < 1e-9) {
            e->centreX = e->centreY = 0;
            e->radius = 0;
        } else if (std::fabs(R) < 1e-9) {
            e->centreX = e->centreY = 0;
            e->radius = 1;
        } else {
            e->centreX = 0;
            e->centreY = float(-(R / X) * rs);
            e->radius = float(std::sqrt((R / X) * (R / X) + 1) * rs);
        }
        return;
    }
    // The centre lies on the real axis, shifted by how far the line impedance differs from the
    // reference. When value2 equals refTermRe the shift is 0 and the point turns about the chart
    // centre. The impedances from ImpedanceAt are normalised, hence the multiplication by r0.
    if (e->kind == 5) {
        double zr, zx;
        ImpedanceAt(r, prev->x, prev->y, &zr, &zx);
        const double r0 = r->refTermRe, R = zr * r0, X = zx * r0, z0 = e->value2;
        const double den = (R * r0 + z0 * z0) * (R + r0) + X * r0 * X;
        e->centreX = den != 0 ? float((z0 * z0 - r0 * r0) * R / den * rs) : 0;
        e->centreY = 0;
        e->radius = std::hypot(prev->x - e->centreX, prev->y - e->centreY);
        return;
    }
    // gridValue has to be read before the circle is asked for, and later the sign tests in Place,
    // EndFromValue and ClampAngle use it too.
    e->gridValue = GridValueAt(r, prev->x, prev->y, FamilyCode(e->kind));
    CircleOfGridValue(rs, FamilyCode(e->kind), e->gridValue, &e->centreX, &e->centreY, &e->radius);
}

// The target value's circle crossed with the element's: the end angle the value gives.
void EndFromValue(GraphReport* r, ArcElement* e) {
    const ArcElement* prev = e->previous;
    const float rs = Rs(r);
    double zr, zx;
    ImpedanceAt(r, prev->x, prev->y, &zr, &zx);
    double g, b;
    {
        double m, a;
        PolarPointToMagPhase(prev->x, prev->y, r->polarScale, &m, &a);
        GammaToAdmittance(float(m), float(a), &g, &b);
    }
    // A reactance or susceptance circle has radius rs / |v|, which is infinite at 0. Values within
    // 1e-4 of zero are pushed out to that distance with their sign kept; exactly 0 becomes +1e-4.
    auto raised = [](double v) { return std::fabs(v) < 1e-4 ? (v < 0 ? -1e-4 : 1e-4) : v; };
    float tx = 0, ty = 0, tr = 0, s = 0, en = 0;
    switch (e->kind) {
    case 2:
    case 3: {
        // The target reactance circle. From zx = 0.5 with value 0.5, xt is 1, so the centre is
        // (rs, rs) and the radius rs.
        const double xt = raised(zx + e->value);
        tx = rs;
        ty = float(rs / xt);
        tr = float(std::fabs(rs / xt));
        if (CircleIntersectAngles(e->centreX, e->centreY, e->radius, tx, ty, tr, &s, &en))
            e->endAngle = (At(s, 0) || At(s, k2Pi)) ? en : s;
        break;
    }
    case 6:
    case 7:
    case 9:
    case 10: {
        // The mirrored case: susceptance circles all pass through (-rs, 0), which is angle pi on a
        // constant-conductance circle, so the crossing at pi is passed over.
        const double bt = raised(b + e->value);
        tx = -rs;
        ty = float(-rs / bt);
        tr = float(std::fabs(rs / bt));
        if (CircleIntersectAngles(e->centreX, e->centreY, e->radius, tx, ty, tr, &s, &en))
            e->endAngle = At(s, kPi) ? en : s;
        break;
    }
    case 4:
    case 8: {
        const double v = (e->kind == 4 ? zr : g) + e->value;
        const double cx = e->kind == 4 ? rs * v / (v + 1) : -rs * v / (v + 1);
        const double rad = std::fabs(rs / (v + 1));
        // With no reactance or susceptance the element runs along the real axis, and the end is
        // where the target circle cuts it. For kind 4 and v = 3 that is 0.75 rs - 0.25 rs = 0.5
        // rs; kind 8 gives the mirror image, -0.5 rs. Returning here keeps the code at the end
        // from resetting the point.
        if (e->radius <= 0) {
            e->x = float(e->kind == 4 ? cx - rad : rad + cx);
            e->y = 0;
            return;
        }
        const bool positive = e->kind == 4 ? e->gridValue >= 0 : e->gridValue > 0;
        const float avoided = positive ? k3HalfPi : kHalfPi;
        if (CircleIntersectAngles(e->centreX, e->centreY, e->radius, float(cx), 0, float(rad), &s, &en))
            e->endAngle = At(s, avoided) ? en : s;
        e->direction = e->gridValue >= 0 ? 2 : 1;
        break;
    }
    // The value is the swept angle itself, so no crossing is needed. Wrap brings a negative result
    // back by one turn.
    case 5: e->endAngle = Wrap(e->direction == 2 ? e->startAngle + e->value : e->startAngle - e->value); break;
    case 11: {
        float px, py;
        // Resistance and reactance are both multiplied by the value, so 0.5 + j0.5 with value 2
        // ends at 1 + j1, still on the circle.
        ImpedanceToChartPoint(rs, zr * e->value, zx * e->value, &px, &py);
        // On the real axis, or for a value of 0, the reactance is dropped and the end point is set
        // directly.
        if (e->radius <= 0) {
            ImpedanceToChartPoint(rs, zr * e->value, 0, &e->x, &e->y);
            return;
        }
        e->endAngle = AngleAbout(e, px, py);
        break;
    }
    default: break;
    }
    if (e->radius > 0)
        PlaceOnCircle(e);
    else {
        // Without a circle the remaining kinds cannot move, so the element ends where it began.
        e->x = prev->x;
        e->y = prev->y;
    }
}

// The inverse of EndFromValue, used when the end point was chosen by position. It needs x, y and,
// for kind 5, both angles to be up to date.
void ValueFromGeometry(GraphReport* r, ArcElement* e) {
    const ArcElement* prev = e->previous;
    switch (e->kind) {
    case 5: {
        // Measured in the direction of travel. With direction 1, start 0.5 and end 6.0 the
        // difference is -5.5, which Wrap turns into about 0.78.
        const float swept = e->direction == 2 ? e->endAngle - e->startAngle : e->startAngle - e->endAngle;
        e->value = Wrap(swept);
        break;
    }
    case 11: {
        double r1, x1, r2, x2;
        ImpedanceAt(r, prev->x, prev->y, &r1, &x1);
        ImpedanceAt(r, e->x, e->y, &r2, &x2);
        // Zero resistance at the start leaves the ratio undefined, so 0 is stored.
        e->value = r1 != 0 ? float(std::fabs(r2 / r1)) : 0;
        break;
    }
    default: {
        // Moving along one family changes the other quantity of the pair: resistance pairs with
        // reactance, conductance with susceptance. The value is the difference in that partner
        // between the end and the start.
        static const int complementary[4] = {1, 0, 3, 2};
        const int code = FamilyCode(e->kind);
        if (code < 0 || code > 3) break;
        const int c = complementary[code];
        e->value = GridValueAt(r, e->x, e->y, c) - GridValueAt(r, prev->x, prev->y, c);
        break;
    }
    }
}

// Places an element after its previous point: its circle, its start and its end.
void Place(GraphReport* r, ArcElement* e, bool byValue) {
    BuildCircle(r, e);
    // Has to follow BuildCircle, which sets gridValue, and come before the end angle is chosen,
    // which depends on the direction.
    if ((e->kind == 4 || e->kind == 8) && e->gridValue < 0) e->direction = 1;
    e->startAngle = AngleAbout(e, e->previous->x, e->previous->y);
    if (byValue) {
        EndFromValue(r, e);
        return;
    }
    if (e->radius <= 0) {
        // With no circle the step is three units along the real axis, to the left for kind 8 and
        // to the right for the rest.
        e->x = e->previous->x + (FamilyCode(e->kind) == 3 ? -3 : 3);
        e->y = e->previous->y;
    } else {
        // The step has a fixed length along the arc, whatever the circle's size: at radius 1000
        // the angle is about 0.314, at radius 500 about 0.628.
        e->endAngle =
            Wrap(e->direction == 2 ? e->startAngle + 314.159f / e->radius : e->startAngle - 314.159f / e->radius);
        PlaceOnCircle(e);
    }
    ValueFromGeometry(r, e);
}

// Brings the nodes after the first moved one up to date. Each gets a new circle through its
// predecessor's new end, and its kept value then fixes its own end, so the order must run from
// front to back. The moved node's point is taken as given, and nothing happens if no node is
// marked.
void Recompute(GraphReport* r, ArcPath* path) {
    ArcElement* e = path ? path->first : nullptr;
    while (e && !e->moved) e = e->next;
    if (!e) return;
    e->moved = 0;
    for (; e && e->next; e = e->next) {
        // Puts the angle in line with the point just set, as x and y are what the next element is
        // built from.
        if (e->kind != 1 && e->radius > 0) e->endAngle = AngleAbout(e, e->x, e->y);
        ArcElement* n = e->next;
        n->moved = 0;
        BuildCircle(r, n);
        n->startAngle = AngleAbout(n, e->x, e->y);
        EndFromValue(r, n);
    }
}

// Slots follow TakeValues, so what is read here can be handed back to set the element. A null
// element gives all zeros, including kind 0. Kinds 5, 9, 10 and 11 also report the impedance they
// begin at in slots 2 and 3.
ElementData DataOf(GraphReport* r, const ArcElement* e) {
    ElementData d{};
    if (!e) return d;
    d.kind = e->kind;
    d.number = e->number;
    double zr, zx;
    if (e->kind == 1) {
        ImpedanceAt(r, e->x, e->y, &zr, &zx);
        d.values[0] = float(zr);
        d.values[1] = float(zx);
        return d;
    }
    switch (e->kind) {
    case 2:
    case 3:
    case 6:
    // Rounding noise below 1e-5 from the geometry is reported as a plain zero.
    case 7: d.values[1] = std::fabs(e->value) < 1e-5f ? 0 : e->value; break;
    case 4:
    case 8: d.values[0] = e->value; break;
    case 5:
    case 9:
    case 10:
    case 11:
        d.values[0] = e->value;
        d.values[1] = e->kind == 11 ? 0 : e->value2;
        ImpedanceAt(r, e->previous->x, e->previous->y, &zr, &zx);
        d.values[2] = float(zr);
        d.values[3] = float(zx);
        break;
    default: break;
    }
    return d;
}

// The result lives inside the report and is overwritten by the next call, so a caller that needs
// it longer has to copy it.
ElementData* Current(GraphReport* r) {
    r->arcElementData = DataOf(r, r->arcCurrentElement);
    return &r->arcElementData;
}

void Style(GraphDrawing* d, DrawingObject* o, COLORREF colour, int width) {
    if (!o) return;
    SetObjectAttribute(d, o, kColour, colour);
    SetObjectAttribute(d, o, kWidth, width);
    SetObjectAttribute(d, o, kPenStyle, 0);
}

// Swaps the two angles for direction 1, so the arc covers the same sweep in increasing order. A
// sweep below 1e-4 returns null, which Style accepts.
DrawingObject* ArcOf(GraphDrawing* d, const ArcElement* e, float from, float to) {
    if (std::fabs(to - from) < 1e-4f) return nullptr;
    DrawingObject* o = e->direction == 2
                           ? AddArc(d, Trunc(e->centreX), Trunc(e->centreY), Trunc(e->radius), from, to, nullptr)
                           : AddArc(d, Trunc(e->centreX), Trunc(e->centreY), Trunc(e->radius), to, from, nullptr);
    if (!o) ErrorBox("DrawCircleArc : Could not build an arc.");
    return o;
}

// Draws the whole path into one segment, whose id is kept on the start node. The earlier segment
// is deleted first, so a stored id must belong to this drawing; RedrawArcPaths clears the ids
// after a rebuild for this reason.
void DrawPath(GraphReport* r, GraphDrawing* d, ArcPath* p) {
    ArcElement* start = p->first;
    if (!start) return;
    if (start->segment != kNoSegment) DeleteSegment(d, start->segment, 0);
    SegmentScope seg(d);
    start->segment = seg.id();
    if (!seg.ok()) return;
    const COLORREF colour = r->items[kItemGridKind0].colour;
    auto symbol = [&](float x, float y, int kind) {
        DrawingObject* o = AddSymbol(d, Trunc(x), Trunc(y), kind, -1);
        if (!o) ErrorBox("DrawSymbol : Could not build a symbol.");
        Style(d, o, colour, 30);
    };
    float sx = start->x, sy = start->y;
    // The start symbol is placed from the next element's circle and start angle, so it sits where
    // that arc begins.
    if (start->next && start->next->radius > 0) {
        sx = start->next->centreX + start->next->radius * std::cos(start->next->startAngle);
        sy = start->next->centreY + start->next->radius * std::sin(start->next->startAngle);
    }
    symbol(sx, sy, 2);
    for (ArcElement* e = start->next; e; e = e->next) {
        if (e->radius <= 0) {
            DrawingObject* o =
                AddLine(d, Trunc(e->x), Trunc(e->y), Trunc(e->previous->x), Trunc(e->previous->y), nullptr);
            if (!o) ErrorBox("DrawLine : Could not build a line.");
            Style(d, o, colour, 30);
        } else {
            Style(d, ArcOf(d, e, e->startAngle, e->endAngle), colour, 30);
        }
        symbol(e->x, e->y, 2);
    }
    // Other paths are drawn with the same report, so the highlight is added just for the path that
    // holds the current element.
    if (r->arcCurrentElement && LastOf(p) && NodeBelongs(p, r->arcCurrentElement))
        symbol(r->arcCurrentElement->x, r->arcCurrentElement->y, 1);
}

void FreePath(ArcPath* p) {
    for (ArcElement* e = p->first; e;) {
        // The link has to be read before the node is freed.
        ArcElement* n = e->next;
        FreeMem(e);
        e = n;
    }
    FreeMem(p);
}

// The limits of a drag along an element's circle.
float ClampAngle(const ArcElement* e, float t, float a1, float a2) {
    const float S = e->startAngle;
    switch (e->kind) {
    case 2:
        if (t >= S) return t;
        // The allowed range is S up to a full turn, and 0 is the same point as the full turn. With
        // S = 2, an angle of 0.5 becomes 0 and 1.5 becomes 2.
        return t < S / 2 ? 0 : S;
    case 3:
        if (t <= S) return t;
        // The opposite range, 0 to S. With S = 2 the split is at about 4.14, so 3 goes to 2 and 5
        // goes to a full turn.
        return t < (S + k2Pi) / 2 ? S : k2Pi;
    case 4:
        // The limit is the infinite-resistance point (rs, 0). It lies straight above the centre,
        // at pi/2, when the reactance is negative, and straight below, at 3pi/2, when it is
        // positive.
        if (e->gridValue <= 0) return std::clamp(t, std::min(kHalfPi, S), std::max(kHalfPi, S));
        return std::clamp(t, std::min(S, k3HalfPi), std::max(S, k3HalfPi));
    case 6: {
        // Travel is towards smaller angles, ending at pi. From S above pi the range is simply pi
        // to S, and anything else returns to S.
        if (S >= kPi) return t >= kPi && t <= S ? t : S;
        // From S below pi the allowed part runs down through 0 and on to pi, leaving S to pi
        // forbidden. With S = 1 the split is near 2.07, so 1.5 goes to 1 and 3 goes to pi.
        const float m = (S + kPi) / 2;
        if (t > S && t < m) return S;
        if (t >= m && t < kPi) return kPi;
        return t;
    }
    case 7: {
        // Kind 6 mirrored: travel is towards larger angles, and from S above pi it passes through
        // the full turn before reaching pi.
        if (S <= kPi) return t >= S && t <= kPi ? t : S;
        const float m = (S + kPi) / 2;
        if (t > kPi && t <= m) return kPi;
        if (t > m && t < S) return S;
        return t;
    }
    case 8: {
        const float m = (S + kHalfPi) / 2;
        if (e->gridValue >= 0) {
            // The range wraps through zero, from S up to a full turn and on to pi/2. With S = 5.5
            // the split is about 3.54, so 3 goes to pi/2 and 4 goes to 5.5.
            if (S > k3HalfPi) {
                if (t > kHalfPi && t <= m) return kHalfPi;
                if (t > m && t < S) return S;
                return t;
            }
            if (S <= kHalfPi) return std::clamp(t, S, kHalfPi);
            return t;
        }
        if (S > k3HalfPi) {
            if (t > S || t < m) return S;
            if (t < k3HalfPi) return k3HalfPi;
            return t;
        }
        // Here the range goes down from S through zero to 3pi/2, so the forbidden part is S to
        // 3pi/2.
        if (S <= kHalfPi) {
            if (t > S && t <= kHalfPi) return S;
            if (t > kHalfPi && t < k3HalfPi) return k3HalfPi;
            return t;
        }
        return t;
    }
    case 11: {
        // a1 and a2 are the angles where the circle crosses the chart's edge, with a1 the smaller.
        // The split is opposite the middle of the allowed arc: for 3.93 and 5.50 it is about 1.57,
        // so 2 goes to a1 while 1, reached past the full turn, goes to a2.
        if (e->centreY >= 0) {
            const float m = (a1 + a2) / 2 - kPi;
            if (t > a2) return a2;
            if (t < a1 && t > m) return a1;
            if (t < m) return a2;
            return t;
        }
        // With the centre below the chart the arc lies around pi/2, so the opposite point is found
        // by adding pi instead.
        const float m = (a1 + a2) / 2 + kPi;
        if (t > a2 && t < m) return a2;
        if (t > m || t < a1) return a1;
        return t;
    }
    default: return t;
    }
}

// Shows where the element may be dragged, in the contrast colour and a thinner pen than the path.
// Kinds 5, 9 and 10 get a full circle, matching ClampAngle, which does not limit them.
void GuideArcs(GraphReport* r, GraphDrawing* d, const ArcElement* e) {
    const COLORREF colour = r->items[kItemContrast].colour;
    const float rs = Rs(r);
    if (e->radius <= 0) {
        // Without a circle the range is the real axis from the previous point to the chart's edge,
        // on the right for kind 4 and on the left for kind 8.
        if (e->kind == 4)
            Style(d,
                  AddLine(d, Trunc(e->previous->x), Trunc(e->previous->y), Trunc(rs), Trunc(e->previous->y), nullptr),
                  colour, 10);
        if (e->kind == 8)
            Style(d,
                  AddLine(d, Trunc(e->previous->x), Trunc(e->previous->y), Trunc(-rs), Trunc(e->previous->y), nullptr),
                  colour, 10);
        return;
    }
    if (e->kind == 5 || e->kind == 9 || e->kind == 10) {
        Style(d, AddCircle(d, Trunc(e->centreX), Trunc(e->centreY), Trunc(e->radius), nullptr), colour, 10);
        return;
    }
    float a1 = 0, a2 = kPi;
    if (e->kind == 11 && !CircleIntersectAngles(e->centreX, e->centreY, e->radius, 0, 0, rs, &a1, &a2)) {
        a1 = 0;
        a2 = kPi;
    }
    if (e->kind == 11) {
        Style(d, AddArc(d, Trunc(e->centreX), Trunc(e->centreY), Trunc(e->radius), a1, a2, nullptr), colour, 10);
        return;
    }
    // Asks ClampAngle about an angle at the far end of the sweep to find the limit. For kind 4
    // with positive reactance the answer is 3pi/2; for kind 2 it is the probe angle itself, just
    // short of a full turn.
    const float limit = e->direction == 2 ? ClampAngle(e, k2Pi - 1e-3f, 0, 0) : ClampAngle(e, 1e-3f, 0, 0);
    Style(d, ArcOf(d, e, e->startAngle, limit), colour, 10);
}

// Moves the current node alone and marks it. Later nodes keep their old geometry until Recompute
// runs, which GrEndArcPtMove does when the drag finishes.
void MoveCurrent(GraphReport* r, float x, float y) {
    ArcElement* e = r->arcCurrentElement;
    if (!e) return;
    const float rs = Rs(r);
    if (e->kind == 1) {
        double m, a;
        PolarPointToMagPhase(x, y, r->polarScale, &m, &a);
        // A start point dragged outside the chart is put on its edge in the same direction; the
        // phase is in degrees, so it is converted first.
        if (m > r->polarScale) {
            x = float(rs * std::cos(a * 0.017453278));
            y = float(rs * std::sin(a * 0.017453278));
        }
        e->x = x;
        e->y = y;
    } else if (e->radius > 0) {
        float a1 = 0, a2 = kPi;
        if (e->kind == 11 && !CircleIntersectAngles(e->centreX, e->centreY, e->radius, 0, 0, rs, &a1, &a2)) {
            a1 = 0;
            a2 = kPi;
        }
        // Just the direction of the pointer from the centre counts; its distance from the circle
        // is ignored, so the point stays on the circle.
        e->endAngle = ClampAngle(e, AngleAbout(e, x, y), a1, a2);
        PlaceOnCircle(e);
        ValueFromGeometry(r, e);
    } else {
        const float px = e->previous->x;
        // On the real axis, resistance grows to the right and conductance to the left. Stopping at
        // the previous point keeps the added value from going negative.
        if (e->kind == 4)
            x = std::max(x, px);
        else if (e->kind == 8)
            x = std::min(x, px);
        if (e->kind == 4 || e->kind == 8 || e->kind == 5) {
            x = std::clamp(x, -rs, rs);
            y = e->previous->y;
        }
        e->x = x;
        e->y = y;
        ValueFromGeometry(r, e);
    }
    e->moved = 1;
}

// Links a new element to the current path and makes it current, with its geometry still unset, so
// Place has to follow. Null means there is no path or no memory. The links and angles not assigned
// here depend on GetMem returning cleared memory.
ArcElement* Append(GraphReport* r, int kind) {
    ArcPath* p = CurrentPath(r);
    ArcElement* last = LastOf(p);
    if (!last) return nullptr;
    auto* e = static_cast<ArcElement*>(GetMem(sizeof(ArcElement)));
    if (!e) return nullptr;
    e->kind = kind;
    e->id = last->id + 1;
    e->direction = DefaultDirection(kind);
    e->value2 = r->refTermRe;
    // The value of kind 11 is a factor, so 1 is its "no change"; for the other kinds it is 0.
    e->value = kind == 11 ? 1.0f : 0;
    e->segment = kNoSegment;
    int count = 1;
    // Numbers run per family within the path, skipping the start point: after one kind 2 and one
    // kind 6, the next of either gets 3.
    for (const ArcElement* q = p->first->next; q; q = q->next)
        if (NumberingFamily(q->kind) == NumberingFamily(kind)) ++count;
    e->number = count;
    e->previous = last;
    last->next = e;
    r->arcCurrentElement = e;
    return e;
}

// An element's value(s) from the caller's pair: some kinds keep the second,
// some the first, the rest both.
void TakeValues(ArcElement* e, const ElementData* v) {
    switch (e->kind) {
    case 2:
    case 3:
    case 6:
    case 7: e->value = v->values[1]; break;
    case 4:
    case 8:
    case 11: e->value = v->values[0]; break;
    default:
        e->value = v->values[0];
        e->value2 = v->values[1];
        break;
    }
}

int CursorOwnedElsewhere(GraphDrawing* d) { return g_cursor.owner && g_cursor.owner != d; }

}  // namespace

int RedrawArcPaths(GraphReport* r, GraphDrawing* d) {
    if (!r || !d) return 0;
    for (ArcPath* p = r->arcPaths; p; p = p->next) {
        // The stored ids refer to segments that are gone, so they are cleared rather than passed
        // to DrawPath, which would delete them.
        if (p->first) p->first->segment = kNoSegment;  // the drawing was built again
        DrawPath(r, d, p);
    }
    return 1;
}

// Compares addresses without reading through e, so it can test a handle received from a caller.
bool NodeBelongs(const ArcPath* p, const ArcElement* e) {
    for (const ArcElement* q = p ? p->first : nullptr; q; q = q->next)
        if (q == e) return true;
    return false;
}

// Also releases the array filled by GrGetArcPathData. It leaves arcPathStartId and the drawing
// segments alone; GrDeleteAllArcPaths deletes the segments beforehand, while the paths still hold
// their ids.
void FreeArcPaths(GraphReport* r) {
    for (ArcPath* p = r ? r->arcPaths : nullptr; p;) {
        ArcPath* n = p->next;
        FreePath(p);
        p = n;
    }
    if (r) {
        r->arcPaths = nullptr;
        r->arcCurrentElement = nullptr;
        FreeMem(r->arcPathData);
        r->arcPathData = nullptr;
        r->arcPathDataCount = 0;
    }
}

}  // namespace gw

using namespace gw;

namespace {

void RedrawAll(GraphReport* r, GraphDrawing* d) {
    for (ArcPath* p = r->arcPaths; p; p = p->next) DrawPath(r, d, p);
    InvalidateRect(d->window, nullptr, TRUE);
    // Paints at once instead of waiting for the message loop.
    UpdateWindow(d->window);
}

}  // namespace

BRV_C_API int GrDrawArcPathCursor(GraphReport* r, GraphDrawing* d, float x, float y, int remove) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d) return 0;
        if (CursorOwnedElsewhere(d)) g_cursor = PointCursor{};  // that graph keeps its own marks
        if (g_cursor.segment != kNoSegment) {
            // The cursor is drawn with an XOR pen, so drawing it a second time restores the pixels
            // beneath. This has to happen before the segment is deleted.
            DrawRealtimeSegment(d, g_cursor.segment, 0, 0);
            DeleteSegment(d, g_cursor.segment, 0);
            g_cursor.segment = kNoSegment;
        }
        if (remove) {
            g_cursor = PointCursor{};
            return 1;
        }
        g_cursor.owner = d;
        {
            SegmentScope seg(d);
            g_cursor.segment = seg.id();
            if (seg.ok()) {
                DrawingObject* o = AddSymbol(d, Trunc(x), Trunc(y), 2, -1);
                if (!o) {
                    ErrorBox("DrawCursor : Invalid object");
                } else {
                    SetObjectAttribute(d, o, kColour, r->items[kItemContrast].colour);
                    SetObjectAttribute(d, o, kRop, R2_XORPEN);
                }
            }
        }
        if (g_cursor.segment != kNoSegment) DrawRealtimeSegment(d, g_cursor.segment, 0, 0);
        return 1;
    });
}

BRV_C_API ElementData* GrAddArcPath(GraphReport* r, GraphDrawing* d, float x, float y) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !d) return nullptr;
        auto* p = static_cast<ArcPath*>(GetMem(sizeof(ArcPath)));
        auto* e = static_cast<ArcElement*>(GetMem(sizeof(ArcElement)));
        if (!p || !e) {
            FreeMem(p);
            FreeMem(e);
            ErrorBox("GrAddArcPath: GetMem failed");
            return nullptr;
        }
        // Searches upwards from the library's id until no node of any path has it: with 1 and 2
        // taken and a start of 1, the result is 3.
        int id = Lib().objectIds;
        for (bool taken = true; taken;) {
            taken = false;
            for (const ArcPath* q = r->arcPaths; q; q = q->next)
                for (const ArcElement* k = q->first; k; k = k->next) taken = taken || k->id == id;
            if (taken) ++id;
        }
        e->id = id;
        e->kind = 1;
        e->x = x;
        e->y = y;
        e->value2 = r->refTermRe;
        e->segment = kNoSegment;
        p->startId = id;
        p->first = e;
        int position = 1;
        // Walks to the end of the list. link ends on the null pointer to fill in, previous on the
        // last path, and position on the new path's place, so a third path gets 3.
        ArcPath** link = &r->arcPaths;
        while (*link) {
            p->previous = *link;
            link = &(*link)->next;
            ++position;
        }
        *link = p;
        e->number = position;
        r->arcPathStartId = id;
        r->arcCurrentElement = e;
        GrDrawArcPathCursor(r, d, 0, 0, 1);
        RedrawAll(r, d);
        return Current(r);
    });
}

BRV_C_API ElementData* GrAddStrtPtByVal(GraphReport* r, GraphDrawing* d, const ElementData* values) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !values) return nullptr;
        float x, y;
        ImpedanceToChartPoint(ChartUnit(r), values->values[0], values->values[1], &x, &y);
        return GrAddArcPath(r, d, x, y);
    });
}

BRV_C_API ElementData* GrAddArcPathLink(GraphReport* r, GraphDrawing* d, int kind) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        // Kind 1 is refused because a start point can only begin a path, through GrAddArcPath.
        if (!ValidPointer(r) || !d || kind < 2 || kind > 11 || !CurrentPath(r)) return nullptr;
        ArcElement* e = Append(r, kind);
        if (!e) {
            ErrorBox("GrAddArcPathLink: GetMem");
            return nullptr;
        }
        Place(r, e, false);
        RedrawAll(r, d);
        return Current(r);
    });
}

BRV_C_API ElementData* GrAddElemByVal(GraphReport* r, GraphDrawing* d, const ElementData* v) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !d || !v || v->kind < 2 || v->kind > 11 || !CurrentPath(r)) return nullptr;
        ArcElement* e = Append(r, v->kind);
        if (!e) {
            ErrorBox("GrAddArcPathLink: GetMem");
            return nullptr;
        }
        TakeValues(e, v);
        Place(r, e, true);
        RedrawAll(r, d);
        return Current(r);
    });
}

BRV_C_API ElementData* GrStrtArcPtMove(GraphReport* r, GraphDrawing* d, float x, float y) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !d) return nullptr;
        ArcElement* hit = nullptr;
        ArcPath* owner = nullptr;
        for (ArcPath* p = r->arcPaths; p; p = p->next)
            for (ArcElement* e = p->first; e; e = e->next)
                if (std::fabs(e->x - x) <= 30 && std::fabs(e->y - y) <= 30) {
                    hit = e;
                    owner = p;
                }
        if (!hit) {
            // A miss returns a zeroed record, recognisable by kind 0, or null if there is no
            // current element. The selection stays as it was.
            r->arcElementData = ElementData{};
            return r->arcCurrentElement ? &r->arcElementData : nullptr;
        }
        r->arcCurrentElement = hit;
        // The hit node's path becomes current as well, so later additions and the Recompute at the
        // end of the drag work on it.
        r->arcPathStartId = owner->startId;
        if (hit->kind != 1) {
            if (r->arcGuideSegment != kNoSegment) DeleteSegment(d, r->arcGuideSegment, 0);
            {
                SegmentScope guide(d);
                r->arcGuideSegment = guide.id();
                if (guide.ok()) GuideArcs(r, d, hit);
            }
            DrawRealtimeSegment(d, r->arcGuideSegment, 0, 0);
        }
        return GrArcPtMove(r, d, x, y, 0);
    });
}

BRV_C_API ElementData* GrArcPtMove(GraphReport* r, GraphDrawing* d, float x, float y, int flag) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !d || !r->arcCurrentElement) return nullptr;
        MoveCurrent(r, x, y);
        // A nonzero flag removes the cursor instead of drawing it at the new point.
        GrDrawArcPathCursor(r, d, r->arcCurrentElement->x, r->arcCurrentElement->y, flag);
        return Current(r);
    });
}

BRV_C_API ElementData* GrEndArcPtMove(GraphReport* r, GraphDrawing* d, float x, float y) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !d || !r->arcCurrentElement) return nullptr;
        // The XOR cursor must be erased before the repaint changes the pixels under it.
        GrDrawArcPathCursor(r, d, 0, 0, 1);
        MoveCurrent(r, x, y);
        if (r->arcGuideSegment != kNoSegment) {
            DeleteSegment(d, r->arcGuideSegment, 0);
            r->arcGuideSegment = kNoSegment;
        }
        // Must come after MoveCurrent, which sets the mark Recompute looks for.
        Recompute(r, CurrentPath(r));
        RedrawAll(r, d);
        return Current(r);
    });
}

BRV_C_API int GrDrawArcPath(GraphReport* r, GraphDrawing* d) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d) return 0;
        RedrawAll(r, d);
        return 1;
    });
}

BRV_C_API ElementData* GrDeleteLastArcPathLink(GraphReport* r, GraphDrawing* d) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !d) return nullptr;
        ArcPath* p = CurrentPath(r);
        ArcElement* last = LastOf(p);
        if (!last) return nullptr;
        // The last node is the start point when no elements remain, and then the whole path is
        // unlinked and freed. The segment goes first, since its id is stored in the node.
        if (last->kind == 1) {
            if (last->segment != kNoSegment) DeleteSegment(d, last->segment, 0);
            if (p->previous)
                p->previous->next = p->next;
            else
                r->arcPaths = p->next;
            if (p->next) p->next->previous = p->previous;
            FreePath(p);
            r->arcCurrentElement = nullptr;
            r->arcPathStartId = 0;
            r->arcElementData = ElementData{};
            RedrawAll(r, d);
            return &r->arcElementData;
        }
        last->previous->next = nullptr;
        r->arcCurrentElement = last->previous;
        FreeMem(last);
        RedrawAll(r, d);
        return Current(r);
    });
}

BRV_C_API int GrDeleteAllArcPaths(GraphReport* r, GraphDrawing* d) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !r->arcPaths) return 0;
        for (ArcPath* p = r->arcPaths; p; p = p->next)
            if (p->first && p->first->segment != kNoSegment && d) DeleteSegment(d, p->first->segment, 0);
        FreeArcPaths(r);
        r->arcPathStartId = 0;
        r->arcElementData = ElementData{};
        if (d) {
            InvalidateRect(d->window, nullptr, TRUE);
            UpdateWindow(d->window);
        }
        return 1;
    });
}

BRV_C_API std::int32_t* GrGetArcPathData(GraphReport* r) {
    return Guard<std::int32_t*>(nullptr, [&]() -> std::int32_t* {
        ArcPath* p = ValidPointer(r) ? CurrentPath(r) : nullptr;
        if (!p) return nullptr;
        std::vector<ElementData> data;
        for (const ArcElement* e = p->first->next; e; e = e->next) data.push_back(DataOf(r, e));
        // The previous array is freed on each call, so a caller must not keep pointers into it.
        FreeMem(r->arcPathData);
        r->arcPathData = nullptr;
        r->arcPathDataCount = 0;
        if (!data.empty()) {
            r->arcPathData = static_cast<ElementData*>(GetMem(unsigned(data.size() * sizeof(ElementData))));
            if (!r->arcPathData) {
                ErrorBox("GrGetArcPathData: GetMem");
                return nullptr;
            }
            std::copy(data.begin(), data.end(), r->arcPathData);
            r->arcPathDataCount = int(data.size());
        }
        // Points at the count inside the report. The start point is not included, so a path
        // without elements gives a count of 0, not null.
        return &r->arcPathDataCount;
    });
}

BRV_C_API ArcElement* GrUpdateLinkData(GraphReport* r, ArcElement* e, const ElementData* v) {
    return Guard<ArcElement*>(nullptr, [&]() -> ArcElement* {
        if (!ValidPointer(r) || !e || !v) return e;
        ArcPath* owner = nullptr;
        for (ArcPath* p = r->arcPaths; p && !owner; p = p->next)
            if (NodeBelongs(p, e)) owner = p;
        // An element found in no path is returned untouched, before any of its fields are read.
        if (!owner) return e;
        if (e->kind == 1) {
            ImpedanceToChartPoint(ChartUnit(r), v->values[0], v->values[1], &e->x, &e->y);
        } else {
            TakeValues(e, v);
            // Kind 5 takes its circle from value2 and kind 11 tests for a value of 0, so the
            // circle is rebuilt after the values are stored and before the end is worked out.
            BuildCircle(r, e);
            e->startAngle = AngleAbout(e, e->previous->x, e->previous->y);
            EndFromValue(r, e);
        }
        e->moved = 1;
        // Later elements keep their values and shift with the new end point. Nothing is redrawn
        // here; GrSetElemData does that for its callers.
        Recompute(r, owner);
        return e;
    });
}

BRV_C_API ElementData* GrSetElemData(GraphReport* r, GraphDrawing* d, const ElementData* v) {
    return Guard<ElementData*>(nullptr, [&]() -> ElementData* {
        if (!ValidPointer(r) || !d || !v || !r->arcCurrentElement) return nullptr;
        // The slots mean different things for different kinds, so data of another kind is refused.
        if (v->kind != r->arcCurrentElement->kind) return nullptr;
        GrUpdateLinkData(r, r->arcCurrentElement, v);
        RedrawAll(r, d);
        return Current(r);
    });
}

BRV_C_API int GrGetElemData(GraphReport* r, const ArcElement* e, ElementData* out) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !e || !out) return 0;
        *out = DataOf(r, e);
        return 1;
    });
}
