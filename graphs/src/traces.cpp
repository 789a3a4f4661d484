// What the builders do for every trace besides its curve: data symbols, arrows' visibility, the
// test whether a data point lies in the visible plot area, the pruning of flagged points, and
// the rebuild of one trace (DrawTrace) and of every trace after new data (UpdateTraces).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwbuild.h"

namespace gw {

namespace {

// World to device under the screen mapping of the drawing child.
bool DeviceInsideChild(GraphReport* r, int x, int y, const char* missing) {
    // The child is looked up through the frame's window property; a missing one raises the given
    // message and counts as outside.
    HWND child = r->frame ? static_cast<HWND>(GetProp(r->frame, KTI_PROP_GRAPHIC_CHILD)) : nullptr;
    if (!child || !IsWindow(child)) {
        ErrorBox(missing);
        return false;
    }
    RECT rc;
    GetClientRect(child, &rc);
    const POINT p = WorldToClient(child, POINT{x, y});
    return p.x >= rc.left && p.x <= rc.right && p.y >= rc.top && p.y <= rc.bottom;
}

// The symbols of one trace: every n-th point inside the plot area; in accumulate mode numbers
// and symbols alternate, the numbers counting the trace families.
void TraceSymbols(GraphReport* r, GraphDrawing* d, int i, bool accumulate, int& alternation, int family) {
    TraceVector* t = r->traces[i];
    SegmentScope seg(d);
    t->segments[kSegSymbol] = seg.id();
    // An interval of 0 or less would keep the loop from advancing, so it leaves the segment empty.
    if (!seg.ok() || r->symbolInterval <= 0 || !t->screenPoints) return;
    const LOGFONT font = DefaultTextFont();
    for (int p = 0; p < t->pointCount; p += r->symbolInterval) {
        if (!bPointInBoundingRect(r, i, p)) continue;
        const int x = t->screenPoints[2 * p], y = t->screenPoints[2 * p + 1];
        // alternation runs on from one trace to the next and counts drawn points, so skipped ones
        // do not disturb the sequence of number, symbol, number, symbol.
        if (accumulate && alternation % 2 == 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", family);
            AddText(d, text, x, y, &font, TA_CENTER | TA_BASELINE, nullptr);
        } else {
            AddSymbol(d, x, y, i % 6, -1);
        }
        if (accumulate) ++alternation;
    }
}

}  // namespace

// Three tests, by kind of graph. Polar points must lie in the chart's circle and in the child's
// client area; a zoomed rectangular graph with viewGeometry 2 checks the client area alone; other
// rectangular graphs compare the data with the axis limits and need no screen points. Bad indexes
// and missing arrays give 0.
int bPointInBoundingRect(GraphReport* r, int trace, int point) {
    const TraceVector* t = TraceAt(r, trace);
    if (!t || point < 0 || point >= t->pointCount) return 0;
    if (!IsRect(r) || (r->zoomed && r->viewGeometry == 2)) {
        if (!t->screenPoints) return 0;
        const int x = t->screenPoints[2 * point], y = t->screenPoints[2 * point + 1];
        if (!IsRect(r)) {
            // The radius is measured to the right edge of plotRect. With corners at -2000 and 2000
            // the point (1500, 1500) has a squared distance of 4500000 against 4000000 and is
            // outside; long long keeps such squares from overflowing.
            const long long cx = (r->plotRect[0] + r->plotRect[2]) / 2, cy = (r->plotRect[1] + r->plotRect[3]) / 2;
            const long long rad = r->plotRect[2] - cx;
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > rad * rad) return 0;
            return DeviceInsideChild(r, x, y, "Unable to extract graphic child window handle in DrawPolarGraph");
        }
        return DeviceInsideChild(r, x, y, "Unable to extract graphic child window handle in bPointInBoundingRect");
    }
    const AxisRecord* xa = AxisInUse(r, 0);
    if (!xa || !t->xValues || !t->yValues) return 0;
    const double x = t->xValues[point], y = t->yValues[point];
    // Several y axes may be in use, so the point is tested against the one carrying the trace's
    // yAxis number. Limits are inclusive, and a NaN fails the comparisons and counts as outside.
    for (int k = 1; k <= 4; ++k) {
        const AxisRecord* a = AxisInUse(r, k);
        if (a && a->axisNumber == t->yAxis && xa->minimum <= x && x <= xa->maximum && a->minimum <= y &&
            y <= a->maximum)
            return 1;
    }
    return 0;
}

void BuildTraceSymbols(GraphReport* r, GraphDrawing* d) {
    int accumulate = 0;
    bISAccumulate(&accumulate);
    int alternation = 0, family = 0;
    // This is the number of traces in one family: with 2, traces 0 to 3 belong to families 1, 1,
    // 2, 2. The fallback of 1 avoids a division by zero.
    const int creation = r->creationTraceCount > 0 ? r->creationTraceCount : 1;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        if (!r->traces[i]) continue;
        if (i % creation == 0) ++family;
        TraceSymbols(r, d, i, accumulate != 0, alternation, family);
    }
}

void SetSymbols(GraphReport* r, int interval, int flag) {
    if (!ValidPointer(r)) return;
    GraphDrawing* d = DrawingOf(r);
    // A new interval changes which points carry symbols, so the segments are deleted and built
    // anew; a changed flag alone keeps them and leaves the rest to UpdateGraphicWindowAttributes.
    if (interval != r->symbolInterval) {
        r->symbolInterval = interval;
        r->symbols = flag;
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
            if (TraceVector* t = r->traces[i]) {
                DeleteSegment(d, t->segments[kSegSymbol], 0);
                t->segments[kSegSymbol] = kNoSegment;
            }
        if (d) BuildTraceSymbols(r, d);
    } else if (flag != r->symbols) {
        r->symbols = flag;
    }
    UpdateGraphicWindowAttributes(r, r->frame, 1);
}

void SetArrows(GraphReport* r, int flag) {
    if (!ValidPointer(r)) return;
    GraphDrawing* d = DrawingOf(r);
    // Arrows are not rebuilt; the existing segments are switched visible or hidden. Without a
    // drawing the flag is not stored.
    if (flag != r->arrows && d) {
        r->arrows = flag;
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
            if (const TraceVector* t = r->traces[i]; t && t->segments[kSegArrow] != kNoSegment) {
                SetSegmentAttribute(d, t->segments[kSegArrow], kWidth, 15);
                SetSegmentAttribute(d, t->segments[kSegArrow], kVisible, flag);
            }
    }
    InvalidateRect(r->graphicChild, nullptr, TRUE);
    UpdateWindow(r->graphicChild);
}

// Drops points in place by copying later ones down; kept never passes i, so no unread value is
// overwritten. With point 2 of five flagged, points 3 and 4 move to 2 and 3 and the count becomes
// 4.
void PruneTracePoints(TraceVector* t) {
    if (!t || !t->xValues) return;
    // A flagged value in xValues or yValues2 does not drop a point, but both move along so the
    // arrays stay parallel.
    double* const tested[4] = {t->yValues, t->circleRadii, t->arcStarts, t->arcEnds};
    double* const moved[6] = {t->xValues, t->yValues, t->yValues2, t->circleRadii, t->arcStarts, t->arcEnds};
    // With none of the tested arrays present the loop is skipped and the trace ends with no
    // points.
    const bool anyTested = tested[0] || tested[1] || tested[2] || tested[3];
    int kept = 0;
    for (int i = 0; anyTested && i < t->pointCount; ++i) {
        bool ok = true;
        for (const double* a : tested)
            if (a && !IsDataPoint(a[i])) ok = false;
        if (!ok) continue;
        if (kept != i) {
            for (double* a : moved)
                if (a) a[kept] = a[i];
            if (t->tickSides) t->tickSides[kept] = t->tickSides[i];
        }
        ++kept;
    }
    t->pointCount = kept;
    // IsZero's tiny values become zero; the test before it spares the call for the rest.
    for (double* a : {t->xValues, t->yValues, t->circleRadii, t->arcStarts, t->arcEnds})
        for (int i = 0; a && i < kept; ++i)
            if (std::fabs(a[i]) < 1e-30 && IsZero(a[i])) a[i] = 0;
}

}  // namespace gw

using namespace gw;

// The order matters: old segments go first, then curves and their screen points are made, then the
// symbols that read those points, and attributes last, because they are set on the new segments.
BRV_C_API int UpdateTraces(GraphReport* r) {
    return Guard(0, [&] {
        GraphDrawing* d = ValidPointer(r) ? DrawingOf(r) : nullptr;
        if (!d) return 0;
        std::unordered_set<int> ids;
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
            if (r->traces[i]) TakeTraceSegments(r, r->traces[i], ids);
        DeleteSegments(d, ids);
        if (IsPolar(r)) {
            for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
                TraceVector* t = r->traces[i];
                if (!t) continue;
                BuildPolarTrace(r, d, i);
                // One point makes no line, so symbols are switched on to keep it visible.
                if (t->pointCount == 1 && (t->drawKind == 0 || t->drawKind == 1) && t->noClip == 0) r->symbols = 1;
            }
            PlaceAllTagsAgain(r, d);
        } else {
            std::vector<double*> x(size_t(std::max(r->traceCount, 1)), nullptr), y(x.size(), nullptr);
            for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
                if (TraceVector* t = r->traces[i]) x[size_t(i)] = t->xValues, y[size_t(i)] = t->yValues;
            TransformPoints(r, x.data(), y.data());
            ConstructTraceCurves(r, d, 0);
        }
        BuildTraceSymbols(r, d);
        if (!IsPolar(r)) {
            // The plot area's frame, filled with the contrast colour, goes to the end of the
            // list: it is painted first, under the curves.
            DeleteSegment(d, r->rectContrastSegment, 0);
            SegmentScope seg(d);
            r->rectContrastSegment = seg.id();
            if (seg.ok())
                if (DrawingObject* o =
                        AddRectangle(d, r->plotRect[0], r->plotRect[1], r->plotRect[2], r->plotRect[3], nullptr)) {
                    // The segment is closed first, so that its object is taken out and appended
                    // again outside the open segment.
                    seg.close();
                    RemoveDrawingObject(d, o, 0);
                    AppendObjectToDrawing(d, o);
                }
        }
        ApplyTraceAttributes(r, d, true);
        ApplyContrastAttributes(r, d);
        // The mapping may turn an axis round, so the corners are sorted after conversion. The + 1
        // is needed because a RECT excludes its right and bottom edges: y corners of 400 and 50
        // give 50 to 401, which still repaints row 400.
        POINT corners[2] = {{r->plotRect[0], r->plotRect[1]}, {r->plotRect[2], r->plotRect[3]}};
        corners[0] = WorldToClient(r->graphicChild, corners[0]);
        corners[1] = WorldToClient(r->graphicChild, corners[1]);
        const RECT area{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                        std::max(corners[0].x, corners[1].x) + 1, std::max(corners[0].y, corners[1].y) + 1};
        InvalidateRect(r->graphicChild, &area, TRUE);
        UpdateWindow(r->graphicChild);
        return 1;
    });
}

// Replaces the curve and symbols of one trace and leaves the others alone. With update 0 the
// window attributes are not refreshed, so a caller drawing several traces can do that once at the
// end.
BRV_C_API int DrawTrace(GraphReport* r, int trace, int update) {
    return Guard<int>(0, [&]() -> int {
        TraceVector* t = TraceAt(r, trace);
        GraphDrawing* d = DrawingOf(r);
        if (!t || !d) return 0;
        DeleteTraceFromGraphList(r, d, trace, 0);
        if (IsPolar(r))
            BuildPolarTrace(r, d, trace);
        else
            BuildRectTrace(r, d, trace, 0);
        if (t->pointCount == 1 && (t->drawKind == 0 || t->drawKind == 1)) r->symbols = 1;
        int accumulate = 0;
        bISAccumulate(&accumulate);
        // A graph made without traces has a creation count of 0: every trace starts a family.
        const int creation = r->creationTraceCount > 0 ? r->creationTraceCount : 1;
        int alternation = 0;
        {
            SegmentScope seg(d);
            t->segments[kSegSymbol] = seg.id();
            if (seg.ok() && r->symbolInterval > 0 && t->screenPoints) {
                const LOGFONT font = DefaultTextFont();
                for (int p = 0; p < t->pointCount; p += r->symbolInterval) {
                    if (!bPointInBoundingRect(r, trace, p)) continue;
                    const int x = t->screenPoints[2 * p], y = t->screenPoints[2 * p + 1];
                    // alternation advances in accumulate mode alone, and here it starts at 0 for
                    // each trace, so the first visible point gets the text.
                    if (accumulate && alternation++ % 2 == 0)
                        AddText(d, trace % creation == 0 ? "1" : "0", x, y, &font, TA_CENTER | TA_BASELINE, nullptr);
                    else
                        AddSymbol(d, x, y, trace % 6, -1);
                }
            }
        }
        if (update) UpdateGraphicWindowAttributes(r, r->frame, 1);
        return 1;
    });
}
