// Marker point search: the displayable point a click designates, the trace segment under a
// dragged point searched outward from the marker, the marker's walk to it in halving steps,
// and the points with the smallest and largest value over all traces.
#include <cmath>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"

namespace gw {

namespace {

// The two y bounds have no fixed order: SegmentPickBox fills them the other way round when the
// report isn't polar. Compare y through StrictlyInside, which sorts them first.
struct Box {
    int lowX, lowY, highX, highY;
};

// The box around a segment grown by 40 units; the point must lie strictly inside it.
Box SegmentPickBox(const GraphReport* r, int x1, int y1, int x2, int y2) {
    // A segment from (100, 200) to (160, 180) gives x 60 to 200 and y 140 to 240, so x = 61 can
    // hit and x = 60 can't.
    const int lx = std::min(x1, x2) - 40, hx = std::max(x1, x2) + 40;
    const int ly = std::min(y1, y2) - 40, hy = std::max(y1, y2) + 40;
    return IsPolar(r) ? Box{lx, ly, hx, hy} : Box{lx, hy, hx, ly};
}

bool StrictlyInside(const Box& b, int x, int y) {
    return x > b.lowX && x < b.highX && y > std::min(b.lowY, b.highY) && y < std::max(b.lowY, b.highY);
}

// Polar values are magnitudes worked back from the screen point, so screenPoints must exist;
// otherwise a trace without yValues counts as 0 at every point.
double ValueOf(GraphReport* r, const TraceVector* t, int p) {
    if (IsPolar(r)) {
        double m, ph;
        PolarPointToMagPhase(t->screenPoints[2 * p], t->screenPoints[2 * p + 1], r->polarScale, &m, &ph);
        return m;
    }
    return t->yValues ? t->yValues[p] : 0;
}

}  // namespace

// A polar report searches the one trace in *trace by straight distance; other reports search all
// traces by x distance and write the owner back to *trace. With nothing displayable the polar
// branch returns 0, the other -1.
int NearestMarkerPoint(GraphReport* r, GraphDrawing*, LPARAM packed, int* trace) {
    int x = GET_X_LPARAM(packed);
    const int y = GET_Y_LPARAM(packed);
    if (IsPolar(r)) {
        const TraceVector* t = trace ? TraceAt(r, *trace) : nullptr;
        if (!t || !t->screenPoints) return 0;
        int best = 0;
        double bestDist = -1;
        for (int i = 0; i < t->pointCount; ++i) {
            if (!bPointInBoundingRect(r, *trace, i)) continue;
            const double d = std::hypot(double(x - t->screenPoints[2 * i]), double(y - t->screenPoints[2 * i + 1]));
            // The negative start lets the first displayable point in, and <= gives a tie to the
            // later index.
            if (bestDist < 0 || d <= bestDist) {
                bestDist = d;
                best = i;
            }
        }
        return best;
    }
    const int left = std::min(r->plotRect[0], r->plotRect[2]), right = std::max(r->plotRect[0], r->plotRect[2]);
    x = std::clamp(x, left, right);
    int best = 6000, index = -1, owner = trace ? *trace : -1;
    for (int k = 0; k < r->traceCount && k < GRAPH_MAX_TRACES; ++k) {
        const TraceVector* t = r->traces[k];
        if (!t || !t->screenPoints) continue;
        for (int i = 0; i + 1 < t->pointCount; ++i) {
            if (!bPointInBoundingRect(r, k, i)) continue;
            const int a = t->screenPoints[2 * i], b = t->screenPoints[2 * i + 2];
            // With x = 105 and points at 100 and 110 both distances are 5; the strict comparison
            // keeps the first, and likewise the lower trace.
            if (std::abs(x - a) < best) {
                best = std::abs(x - a);
                index = i;
                owner = k;
            }
            if (std::abs(b - x) < best) {
                best = std::abs(b - x);
                index = i + 1;
                owner = k;
            }
        }
    }
    if (index < 0) {
        // No trace offers a point: the first index, from the trace's end nearer the click, at
        // which some trace has a displayable point. A trace out of range offers none.
        const TraceVector* t = trace ? TraceAt(r, *trace) : nullptr;
        if (!t || !t->screenPoints || t->pointCount <= 0) return -1;
        const int n = t->pointCount;
        // The scan below runs upward, so a start at n - 1 tests that single index.
        const int start = x >= t->screenPoints[2 * (n - 1)] ? n - 1 : 0;
        for (int j = start; j < n; ++j)
            for (int k = 0; k < r->traceCount && k < GRAPH_MAX_TRACES; ++k)
                if (r->traces[k] && bPointInBoundingRect(r, k, j)) {
                    *trace = k;
                    return j;
                }
        return -1;
    }
    if (trace) *trace = owner;
    return index;
}

int FindMarkerTarget(GraphReport* r, int trace, int x, int y, int* out) {
    const TraceVector* t = TraceAt(r, trace);
    if (!t || !t->screenPoints || t->pointCount <= 0) return 0;
    const int last = t->pointCount - 1;
    const int m = std::clamp(r->selectedPoint, 0, last);
    *out = m;
    const std::int32_t* p = t->screenPoints;
    int i = m, j = m;
    int candidate = -1, from = -1;
    bool forward = false;
    // The search alternates, forward first: from m = 5 it tries segments 5-6, 5-4, 6-7, 4-3 and so
    // on. The first box holding the pointer wins, and the segment's far end becomes the candidate.
    while (i < last || j > 0) {
        if (i < last) {
            if (StrictlyInside(SegmentPickBox(r, p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3]), x, y)) {
                candidate = i + 1;
                from = i;
                forward = true;
                break;
            }
            ++i;
        }
        if (j > 0) {
            if (StrictlyInside(SegmentPickBox(r, p[2 * j], p[2 * j + 1], p[2 * j - 2], p[2 * j - 1]), x, y)) {
                candidate = j - 1;
                from = j;
                break;
            }
            --j;
        }
    }
    if (candidate < 0) return 0;
    if (!PointInRectMargin(p[2 * candidate], p[2 * candidate + 1], r->plotRect, 0)) return 0;
    const int x1 = p[2 * from], y1 = p[2 * from + 1], x2 = p[2 * candidate], y2 = p[2 * candidate + 1];
    // A segment that starts at the marker needs the pointer nearer its far end on both axes:
    // between (0, 0) and (20, 20), a pointer at (8, 8) leaves the marker and (12, 12) moves it.
    // Segments farther out skip this test.
    const bool nearer = std::abs(x - x2) < std::abs(x - x1) && std::abs(y - y2) < std::abs(y - y1);
    const bool elsewhere = forward ? from > m : from < m;
    if (!nearer && !elsewhere) return 0;
    *out = candidate;
    return 1;
}

int MoveMarkerToward(GraphReport* r, GraphDrawing* d, int trace, int x, int y) {
    const TraceVector* t = ValidPointer(r) ? TraceAt(r, trace) : nullptr;
    if (!t || t->pointCount <= 0) return 0;
    bool any = false;
    for (int i = 0; i < t->pointCount && !any; ++i) any = bPointInBoundingRect(r, trace, i) != 0;
    if (!any) return 0;
    int target = r->selectedPoint;
    // The result can be ignored: when no segment qualifies, target holds the marker's own index,
    // clamped into the trace.
    FindMarkerTarget(r, trace, x, y, &target);
    int m = r->selectedPoint;
    if (target == m) return 1;
    while (m != target) {
        // A distance of 10 is covered in steps of 6, 3 and 1. Half plus one never exceeds the
        // distance left, so the walk can't overshoot and the loop ends.
        m += target > m ? (target - m) / 2 + 1 : -((m - target) / 2 + 1);
        r->selectedPoint = m;
        MoveMarkerCursor(r, d, m);
    }
    return 1;
}

int FindExtremePoints(GraphReport* r, int* minPoint, int* maxPoint, int* minTrace, int* maxTrace) {
    int ft = -1, fp = -1;
    // The first displayable point seeds both extremes, so no artificial start value is needed.
    // Without one the function returns 0 and leaves the four outputs unwritten.
    for (int k = 0; k < r->traceCount && k < GRAPH_MAX_TRACES && ft < 0; ++k) {
        const TraceVector* t = r->traces[k];
        for (int i = 0; t && t->screenPoints && i < t->pointCount; ++i)
            if (bPointInBoundingRect(r, k, i)) {
                ft = k;
                fp = i;
                break;
            }
    }
    if (ft < 0) return 0;
    double lo = ValueOf(r, r->traces[ft], fp), hi = lo;
    *minPoint = *maxPoint = fp;
    *minTrace = *maxTrace = ft;
    // Polar reports find both extremes in pass 2 alone; others take the minimum in pass 0 and the
    // maximum in pass 1. Strict comparisons keep the first of equal values, in trace order and
    // then point order.
    for (int pass = IsPolar(r) ? 2 : 0; pass < 3; ++pass) {
        if (!IsPolar(r) && pass == 2) break;
        for (int k = 0; k < r->traceCount && k < GRAPH_MAX_TRACES; ++k) {
            const TraceVector* t = r->traces[k];
            for (int i = 0; t && t->screenPoints && i < t->pointCount; ++i) {
                if (!bPointInBoundingRect(r, k, i)) continue;
                const double v = ValueOf(r, t, i);
                if ((pass == 0 || pass == 2) && v < lo) {
                    lo = v;
                    *minPoint = i;
                    *minTrace = k;
                }
                if ((pass == 1 || pass == 2) && v > hi) {
                    hi = v;
                    *maxPoint = i;
                    *maxTrace = k;
                }
            }
        }
    }
    return 1;
}

}  // namespace gw
