// Axis scaling: extents, major and minor intervals, unit prefix and precision of every axis in
// use, from the data when scaled automatically and from the stored extents otherwise. Linear
// axes take nice extents built from the mantissas 1, 2, 2.5, 5 and 10; logarithmic axes whole
// decades.
#include <cfloat>
#include <cmath>

#include "gwbase.h"
#include "gwoutput.h"
#include "gwbuild.h"

namespace gw {

namespace {

// The outer entries are bounds for the search: a mantissa from 1 to 10 lands on positions 1 to 5,
// and kMinorsOfNice gives the minor steps for the same position.
const double kNice[7] = {-9e10, 1, 2, 2.5, 5, 10, 9e10};
const int kMinorsOfNice[7] = {5, 5, 2, 5, 5, 5, 5};
constexpr int kInterval = 384;

bool Zeroish(double v) { return std::fabs(v) < 1e-38; }

// The smallest power of ten, from 10 up, that lifts `big` to at least `target`.
double LiftFactor(double big, double target) {
    // The factor starts at 10 even if less would do. Lifting 0.0004 to 0.1 tries 10 and 100 and
    // settles on 1000. The cap ends the loop when `big` is too small to get there.
    double f = 10;
    while (big * f < target && f < 1e300) f *= 10;
    return f;
}

// Rounds up to the first nice mantissa not below the value: 3 gives 5 at position 4, and an exact
// 2 stays 2.
double NextNiceMantissa(double value, int* position) {
    int i = 0;
    while (i < 6 && kNice[i] < value) ++i;
    *position = i;
    return kNice[i];
}

// Starts from the first value, so the count must be at least 1.
void ValueRange(int count, const double* values, double* lo, double* hi) {
    *lo = values[0];
    *hi = values[0];
    for (int i = 1; i < count; ++i) {
        if (values[i] <= *lo) *lo = values[i];
        if (values[i] >= *hi) *hi = values[i];
    }
}

// Stores the scaling of one axis: extents, holders and intervals.
void StoreScale(AxisRecord* a, double lo, double hi, int majors, int minors) {
    a->minimum = lo;
    a->maximum = hi;
    if (a->minHolder) *a->minHolder = lo;
    if (a->maxHolder) *a->maxHolder = hi;
    // The counts come in as marks and are stored as intervals: 5 major marks bound 4 intervals,
    // and 4 minor marks split one of those into 5.
    a->majorIntervals = majors - 1;
    a->minorIntervals = minors + 1;
}

void ScaleFromExtents(AxisRecord* a, int k, double lo, double hi) {
    double nlo, nhi;
    int majors, minors;
    if (a->logarithmic) {
        // Without a positive extent the axis keeps its former scaling.
        if (!GetLogAxisValues(lo, hi, &nlo, &nhi)) return;
        majors = LogDecadeCount(nlo, nhi);
        // Eight minor marks, at 2 to 9 times the start of the decade.
        minors = 8;
    } else {
        NiceAxisDivisions(k, lo, hi, &nlo, &nhi, &majors, &minors);
    }
    StoreScale(a, nlo, nhi, majors, minors);
}

// Works from the extents and major intervals already stored, so it has to follow the scaling. The
// prefix is in the format record before the width and precision are worked out into it.
void ChooseUnits(AxisRecord* a) {
    a->format.prefix = GetNiceUnits(a->minimum, a->maximum, a->format.unit, 0);
    CalFieldWidthPrecision(a->minimum, a->maximum, &a->format, a->majorIntervals);
}

}  // namespace

// A power of ten that lifts a narrow range before it is divided, as NiceScale takes a span below
// 0.001 for no span. Returns 1 where no lift is made; NiceAxisDivisions divides the factor out
// again.
double SmallRangeFactor(double minimum, double maximum) {
    double a = std::fabs(minimum), b = std::fabs(maximum);
    if (Zeroish(a)) a = 0;
    if (Zeroish(b)) b = 0;
    const double big = std::max(a, b), small = std::min(a, b);
    if (big == 0) return 1;
    if (small == 0) return big < 0.1 ? LiftFactor(big, 0.1) : 1;
    // The span relative to the larger end. The magnitudes are added when the range straddles zero
    // and subtracted otherwise.
    const double r = (minimum < 0 && maximum > 0) ? (big + small) / big : (big - small) / big;
    if (r == 0) return 1;
    // The second test means a span below 0.1, and the lift brings it to at least that. For 1 to
    // 1.002, r is about 0.002 and the target about 50, so the factor is 100 and the span becomes
    // 0.2.
    if (r < 0.1 && big < 0.1 / r) return LiftFactor(big, 0.1 / r);
    return 1;
}

double FloorToStep(double v, double s) {
    double q = std::trunc(v / s);
    // Truncation goes towards zero, so a negative value with a remainder needs one step more: -7
    // with step 5 goes from -1 to -2 steps, giving -10. An eighth of the remainder must still
    // change v, or it counts as rounding noise.
    if (v < 0 && (v - q * s) * 0.125 + v != v) q -= 1;
    return q * s > v ? v : q * s;
}

double CeilToStep(double v, double s) {
    double q = std::trunc(v / s);
    if (v > 0 && (v - q * s) * 0.125 + v != v) q += 1;
    return q * s < v ? v : q * s;
}

void NiceScale(char, int count, const double* values, int start, int end, double* outMin, double* outMax,
               double* minorStep, int* minorsPerInterval) {
    double lo, hi;
    ValueRange(count, values, &lo, &hi);
    // Equal or nearly equal values are spread by a tenth of their size, so 5 and 5 become 4.5 and
    // 5.5; two zeros become -1 and 1. Without a span the logarithm below would have no finite
    // result.
    if (hi - lo == 0 || std::fabs(hi - lo) < 0.001) {
        lo -= 0.1 * std::fabs(lo);
        hi += 0.1 * std::fabs(hi);
        if (lo == 0 && hi == 0) {
            lo = -1;
            hi = 1;
        }
    }
    // With the lengths NiceAxisDivisions passes, this aims at 7 intervals for x (3000 / 384) and 5
    // for y (2200 / 384).
    const int n = std::max(1, (end - start) / std::max(kInterval, 20));
    const double raw = std::fabs(hi - lo) / n;
    // Flooring also works for steps below 1: a raw step of 0.03 has the logarithm -1.52, so e is
    // -2, the mantissa 3, and the step 0.05.
    const int e = int(std::trunc(FloorToStep(std::log10(raw), 1.0)));
    const double p = std::pow(10.0, e);
    int position;
    const double step = NextNiceMantissa(raw / p, &position) * p;
    lo = FloorToStep(lo, step);
    hi = CeilToStep(hi, step);
    // The small addition keeps a quotient such as 3.99999 from being truncated to 3.
    int k = int(std::trunc(std::fabs(hi - lo) / step + 0.0001));
    if (k == 0) k = 5;
    const int u = kMinorsOfNice[position];
    *outMin = lo;
    *outMax = hi;
    *minorStep = (hi - lo) / (u * k);
    *minorsPerInterval = u;
}

// Picks the number of minor marks from the leading digits of the major step and from how crowded
// the axis is. For 0 to 10 with 6 marks the step is 2, which selects row 1, column 1: 3 marks.
int ChooseMinorDivisions(double minimum, double maximum, int majors) {
    double d = std::fabs((maximum - minimum) / (majors - 1));
    // A single mark or an empty range gives no usable step and would keep the loops below from
    // ending.
    if (!(d > 0) || !std::isfinite(d)) return 1;
    while (d < 1) d *= 10;
    while (d > 100) d *= 0.1;
    int k = int(std::trunc(d));
    if (k % 10 == 0) k /= 10;
    const int column = majors < 5 ? 0 : (majors <= 9 ? 1 : 2);
    static const int table[3][3] = {{5, 2, 2}, {7, 3, 1}, {9, 4, 1}};
    const int row = k % 3 == 0 ? 0 : (k % 2 == 0 ? 1 : 2);
    return table[row][column];
}

// For y values 0 to 37 the step is 10, the extents 0 to 40 and the minor step 2. That is t = 20
// minor steps with u = 5, so M = 5 major marks and m = 4 minor marks between two of them.
void NiceAxisDivisions(int axis, double minimum, double maximum, double* outMin, double* outMax, int* majors,
                       int* minors) {
    const double f = SmallRangeFactor(minimum, maximum);
    const double values[2] = {minimum * f, maximum * f};
    double lo, hi, s;
    int u;
    if (axis == 0)
        NiceScale('x', 2, values, 600, 3600, &lo, &hi, &s, &u);
    else
        NiceScale('y', 2, values, 600, 2800, &lo, &hi, &s, &u);
    const int t = int(std::trunc((hi - lo) / s + 0.5));
    const int M = t / u + 1;
    int m = M > 1 ? (t + 1 - M) / (M - 1) : 1;
    // One minor mark arises from the steps with mantissa 2, which are halved; the table then
    // offers a finer division.
    if (m == 1 && M > 1) m = ChooseMinorDivisions(lo, hi, M);
    *outMin = lo / f;
    *outMax = hi / f;
    *majors = M;
    *minors = m;
}

// Widens the range to whole decades, so 3 to 200 gives 1 to 1000. Returns 0, leaving the outputs
// unset, if neither end is positive.
int GetLogAxisValues(double a, double b, double* outMin, double* outMax) {
    double lo = std::min(a, b), hi = std::max(a, b);
    bool marked = false;
    if (lo <= 0) {
        lo = 1e-7;
        marked = true;
    }
    if (hi <= 0) {
        ErrorBox("GetLogAxisValues");
        return 0;
    }
    double dlo = std::floor(std::log10(lo)), dhi = std::ceil(std::log10(hi));
    // A lower end at or below zero has no logarithm, so four decades below the top are shown: 0 to
    // 500 gives 0.1 to 1000.
    if (marked) dlo = dhi - 4;
    if (dlo == dhi) dhi += 1;
    *outMin = std::pow(10.0, dlo);
    *outMax = std::pow(10.0, dhi);
    return 1;
}

int LogDecadeCount(double minimum, double maximum) {
    return int(std::trunc(std::log10(maximum) - std::log10(minimum))) + 1;
}

// Turns a logarithmic axis linear when an extent is not positive and returns 0 for just that case.
// A linear or absent axis returns 1.
int CheckLogAxisRange(GraphReport* r, int axis) {
    AxisRecord* a = r ? r->axes[axis] : nullptr;
    if (!a || !a->logarithmic) return 1;
    if (a->minimum <= 0 || a->maximum <= 0) {
        a->logarithmic = 0;
        INIReadScientificDisplay(&a->format.scientific);
        return 0;
    }
    return 1;
}

// First takes the extents of the traces, then scales the axes from them. The arrays x and y are
// indexed by trace slot, so they need an entry for the slots in use, gaps between traces included.
int SetMinMaxExtAndXYUnits(GraphReport* r, double** x, double** y) {
    if (!ValidPointer(r) || !ValidPointer(x) || !ValidPointer(y)) {
        ErrorBox("Invalid Parameter Pointer in SetMinMaxExtAndXYUnits");
        return 0;
    }
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        TraceVector* t = r->traces[i];
        if (!t) continue;
        const Extent xs = DataExtent(x[i], t->pointCount), ys = DataExtent(y[i], t->pointCount);
        t->xMin = xs.lo;
        t->xMax = xs.hi;
        t->yMin = ys.lo;
        t->yMax = ys.hi;
    }
    for (int k = 0; k < 5; ++k) {
        AxisRecord* a = AxisInUse(r, k);
        if (!a) continue;
        const bool automatic = r->scaleFixed == 0 && a->userScaled == 0;
        int linearised = 0;
        if (automatic) {
            double lo = DBL_MAX, hi = -DBL_MAX;
            bool any = false;
            for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
                const TraceVector* t = r->traces[i];
                // Axis 0 orientation takes the x range of the traces; other axes take the y range
                // of those assigned to their number.
                if (!t || (a->orientation != 0 && t->yAxis != a->axisNumber)) continue;
                const double tlo = a->orientation == 0 ? t->xMin : t->yMin;
                const double thi = a->orientation == 0 ? t->xMax : t->yMax;
                if (tlo <= lo) lo = tlo;
                if (thi >= hi) hi = thi;
                any = true;
            }
            // An axis no trace reaches shows the range of no data.
            if (!any) {
                lo = 0;
                hi = 1;
            }
            a->minimum = lo;
            a->maximum = hi;
            // The check has to come after the raw extents are stored, which it reads, and before
            // the scaling, which branches on whether the axis is still logarithmic.
            linearised = !CheckLogAxisRange(r, k);
            ScaleFromExtents(a, k, lo, hi);
        } else {
            if (a->minHolder) *a->minHolder = a->minimum;
            if (a->maxHolder) *a->maxHolder = a->maximum;
            linearised = !CheckLogAxisRange(r, k);
            // Fixed extents are rounded just while zoomed; otherwise they and the stored intervals
            // stay exactly as set.
            if (r->zoomed) ScaleFromExtents(a, k, a->minimum, a->maximum);
        }
        if (!a->logarithmic && (a->autoUnits || (automatic && linearised))) ChooseUnits(a);
    }
    return 1;
}

}  // namespace gw
