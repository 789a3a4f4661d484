// Picking and highlighting: the object under a world point, the graph element it belongs to, and
// the highlight of that element's segment(s) in the library's highlight colour. The pick stays in
// the report so that commands and rebuilds know what is selected.
#include <cmath>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwmarks.h"
#include "gwwindows.h"

namespace gw {

namespace {

// The second constant is exactly twice the first, so the quadrant formulas in AngleAroundCentre
// use one consistent full turn.
constexpr float kPiF = 3.141590118408203f, k2PiF = 6.283180236816406f;

// Second stage of a pick. PickObject has already checked the point against the object's box, so
// several kinds below test only one property and rely on the box to bound the rest.
bool HitsKind(GraphReport* r, const DrawingObject* o, int x, int y) {
    switch (o->kind) {
    case kLine: {
        auto* p = static_cast<const LinePayload*>(o->payload);
        // Only the direction from the line's start is compared. How far along the line the point
        // may lie is bounded by the box test in PickObject.
        return SlopesMatch(x, y, o->x, o->y, p->x2, p->y2);
    }
    case kPolyline: {
        auto* p = static_cast<const PolylinePayload*>(o->payload);
        if (!p->points) return false;
        // Accepts v between the two ends or within 4 units of either. Without the second part a
        // level or upright piece, whose span in one axis is 0, would need an exact hit in that
        // axis.
        auto near = [](int v, int a, int b) {
            return (v >= std::min(a, b) && v <= std::max(a, b)) || std::abs(v - a) < 5 || std::abs(v - b) < 5;
        };
        // Points are stored as x, y pairs and joined in order, with no closing piece, so a
        // polyline of one point can't be hit.
        for (int i = 0; i + 1 < p->count; ++i) {
            const int px = p->points[2 * i], py = p->points[2 * i + 1];
            const int qx = p->points[2 * i + 2], qy = p->points[2 * i + 3];
            if (near(x, px, qx) && near(y, py, qy) && SlopesMatch(x, y, px, py, qx, qy)) return true;
        }
        return false;
    }
    case kCircle: {
        const double dist = std::hypot(double(x - o->x), double(y - o->y));
        // Only the ring counts, not the inside: a radius of 100 is hit at distances above 80 and
        // below 120.
        return std::fabs(dist - static_cast<const CirclePayload*>(o->payload)->radius) < 20;
    }
    case kEllipse: return false;
    // The box test in PickObject is the whole test for these two kinds.
    case kText:
    case kSymbol: return true;
    case kRectangle: {
        auto* p = static_cast<const CornerPayload*>(o->payload);
        // Being near one edge's x or y is enough here, because the box test already keeps the
        // point from lying far out along that edge's extension.
        return std::abs(x - o->x) < 10 || std::abs(y - o->y) < 10 || std::abs(x - p->x2) < 10 ||
               std::abs(y - p->y2) < 10;
    }
    case kArc: {
        auto* p = static_cast<const ArcPayload*>(o->payload);
        const int kx = (p->left + p->right) / 2, ky = (p->top + p->bottom) / 2;
        // The distance from the centre to the start point serves as the radius. The clicked point
        // must lie within 20 units of it before the angles matter.
        const double ds = std::hypot(double(o->x - kx), double(o->y - ky)),
                     dp = std::hypot(double(x - kx), double(y - ky));
        if (std::fabs(ds - dp) >= 20) return false;
        const float as = AngleAroundCentre(float(o->x), float(o->y), float(kx), float(ky));
        const float ae = AngleAroundCentre(float(p->ex), float(p->ey), float(kx), float(ky));
        const float ap = AngleAroundCentre(float(x), float(y), float(kx), float(ky));
        if (as < ae) return as <= ap && ap <= ae;
        // A start angle above the end angle means the sweep crosses angle 0, so the two ranges are
        // joined with "or". With start 5.5 and end 0.5, the angles 6.0 and 0.2 hit and 3.0 does
        // not.
        if (as > ae) return ap >= as || ap <= ae;
        return ap >= as;
    }
    default: return false;
    }
}

// The attribute is set before the redraw so that the segment is drawn in the new colour. It
// overwrites the current colour, so callers must save that first.
void Highlight(GraphDrawing* d, int segment) {
    SetSegmentAttribute(d, segment, kColour, Lib().highlight);
    DrawRealtimeSegment(d, segment, 0, 0);
}

// The redraw comes last, so a caller that also restores width and pen style must set them before
// calling this.
void Restore(GraphDrawing* d, int segment, COLORREF colour) {
    SetSegmentAttribute(d, segment, kColour, colour);
    DrawRealtimeSegment(d, segment, 0, 0);
}

// Searches the labels for one that owns the segment. The index is written only on a match, so
// callers must not read it after a false result.
bool LabelSegment(const GraphReport* r, int segment, int* index = nullptr) {
    for (int j = 0; j < r->labelCount && j < GRAPH_MAX_LABELS; ++j)
        if (r->labels[j] && r->labels[j]->segment == segment) {
            if (index) *index = j;
            return true;
        }
    return false;
}

}  // namespace

// The corners may come in either order, and the limits are inclusive. A rect of 10, 50, 100, 20
// with margin 2 accepts x from 8 to 102 and y from 18 to 52.
bool PointInRectMargin(int x, int y, const int* rect, int margin) {
    const int l = std::min(rect[0], rect[2]), rr = std::max(rect[0], rect[2]);
    const int t = std::max(rect[1], rect[3]), b = std::min(rect[1], rect[3]);
    return l - margin <= x && x <= rr + margin && b - margin <= y && y <= t + margin;
}

// The radius is half the rect's width; the height only places the centre. For 0, 0, 200, 200 the
// centre is 100, 100 and the radius 100, so truncated distances up to 109 are accepted.
bool PointInChartCircle(int x, int y, const int* rect) {
    const int cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
    const int radius = std::abs(cx - rect[2]);
    // The squares are formed in long long, since large offsets could overflow an int.
    const long long dx = x - cx, dy = y - cy;
    const int d = int(std::sqrt(double(dx * dx + dy * dy)));
    return d < radius + 10;
}

// Compares absolute slopes measured from (x1, y1). For a line from 0, 0 to 100, 50 the slope is
// 0.5: the point 40, 30 gives 0.75 and matches, while 40, 45 gives 1.125 and does not.
bool SlopesMatch(int px, int py, int x1, int y1, int x2, int y2) {
    // An x distance under 5 counts as vertical and gets a fixed large slope. This avoids a
    // division by zero and lets two nearly vertical directions compare equal.
    const float m1 = std::abs(x1 - x2) < 5 ? 2900.0f : std::fabs(float(y1 - y2) / float(x1 - x2));
    const float m2 = std::abs(x1 - px) < 5 ? 2900.0f : std::fabs(float(y1 - py) / float(x1 - px));
    return std::fabs(m1 - m2) < 0.5f;
}

// The angle starts at 0 on the positive x side and grows towards positive y through a full turn.
// The acos of the absolute x offset gives an angle within one quadrant, which the signs then
// unfold: the offset -1, 1 gives 0.785 and returns about 2.356, and 1, -1 returns about 5.498.
float AngleAroundCentre(float px, float py, float cx, float cy) {
    const float d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
    // At the centre itself there is no direction, and dividing by d would fail.
    if (d < 0.000001f) return 0;
    const float a = std::acos(std::fabs(px - cx) / d);
    if (px >= cx && py >= cy) return a;
    if (px < cx && py >= cy) return kPiF - a;
    if (px < cx && py < cy) return kPiF + a;
    return k2PiF - a;
}

// The first visible object in list order that passes both tests wins, so list order decides
// between overlapping objects. A null drawing gives no hit.
DrawingObject* PickObject(GraphReport* r, GraphDrawing* d, int x, int y) {
    for (DrawingObject* o = d ? d->first : nullptr; o; o = o->next) {
        if (!o->visible) continue;
        if (o->kind == 0) {
            ErrorBox("Unknown Object Type ");
            continue;
        }
        if (o->kind > kSymbol) continue;
        Rect4 box{{o->box[0], o->box[1], o->box[2], o->box[3]}};
        Rect4 cut;
        // When the clip flag is set and the two rectangles intersect, only the common part is
        // tested, so a click on the clipped-off part of the box misses.
        if (o->clipFlag && IntersectRects(o->clip, o->box, &cut)) box = cut;
        if (!PointInRectMargin(x, y, box.v, 2)) continue;
        if (HitsKind(r, o, x, y)) return o;
    }
    return nullptr;
}

int PickSegment(GraphReport* r, GraphDrawing* d, int x, int y) {
    const DrawingObject* o = PickObject(r, d, x, y);
    return o ? o->segment : -1;
}

// A hit also changes the report: SelectTraceBySegment stores the trace in selectedTrace. Only the
// first object found is considered, so a trace beneath another hit object gives -1.
int PickTraceSegment(GraphReport* r, GraphDrawing* d, int x, int y) {
    const DrawingObject* o = PickObject(r, d, x, y);
    return o && SelectTraceBySegment(r, o->segment) ? o->segment : -1;
}

// Finds the owner of a curve or symbol segment without changing the report. A polar trace owns two
// curve segments and either one identifies it.
int TraceOfSegment(const GraphReport* r, int id) {
    if (!r || id == kNoSegment) return -1;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        const TraceVector* t = r->traces[i];
        if (!t) continue;
        if (IsPolar(r)
                ? (t->segments[kSegPolarB] == id || t->segments[kSegPolarA] == id || t->segments[kSegSymbol] == id)
                : (t->segments[kSegRect] == id || t->segments[kSegSymbol] == id))
            return i;
    }
    return -1;
}

// Unlike TraceOfSegment this ignores symbol segments and records the match in selectedTrace. On
// failure the earlier selection stays, so a 0 result doesn't mean that nothing is selected.
int SelectTraceBySegment(GraphReport* r, int id) {
    if (!r || id == kNoSegment) return 0;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        const TraceVector* t = r->traces[i];
        if (!t) continue;
        if (IsPolar(r) ? (t->segments[kSegPolarB] == id || t->segments[kSegPolarA] == id)
                       : t->segments[kSegRect] == id) {
            r->selectedTrace = i;
            return 1;
        }
    }
    return 0;
}

int IsTraceSymbolSegment(const GraphReport* r, int id) {
    if (!r || id == kNoSegment) return 0;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i] && r->traces[i]->segments[kSegSymbol] == id) return 1;
    return 0;
}

int IsTraceSelected(const GraphReport* r) { return r && r->selectedTrace != -1; }

int IsTagPicked(const GraphReport* r) {
    return r && r->pickedSegment != kNoSegment && TagOfSegment(r, r->pickedSegment) != nullptr;
}

int IsLabelPicked(const GraphReport* r) {
    return r && r->pickedSegment != kNoSegment && LabelSegment(r, r->pickedSegment);
}

// Grids whose standard flag is set are skipped, so only the others in the list count as user
// grids.
int IsUserGridPicked(const GraphReport* r) {
    if (!r || r->pickedSegment == kNoSegment) return 0;
    for (const GridNode* n = r->gridList; n; n = n->next)
        if (n->grid && n->grid->standard == 0 && n->grid->segment == r->pickedSegment) return 1;
    return 0;
}

// Returns 1 when the point is nearer the tag's first trace point and 0 for the second, with a tie
// going to the second. Tags of another kind, missing traces and point numbers out of range all
// fall back to 1. The report must not be null.
int NearerTagEnd(const GraphReport* r, int x, int y) {
    const TagRecord* t = TagOfSegment(r, r->pickedSegment);
    if (!t || t->kind != 1) return 1;
    const TraceVector* a = TraceAt(r, t->trace1);
    const TraceVector* b = TraceAt(r, t->trace2);
    if (!a || !b || !a->screenPoints || !b->screenPoints || t->point1 < 0 || t->point2 < 0 ||
        t->point1 >= a->pointCount || t->point2 >= b->pointCount)
        return 1;
    const double d1 =
        std::hypot(double(x - a->screenPoints[2 * t->point1]), double(y - a->screenPoints[2 * t->point1 + 1]));
    const double d2 =
        std::hypot(double(x - b->screenPoints[2 * t->point2]), double(y - b->screenPoints[2 * t->point2 + 1]));
    return d1 < d2 ? 1 : 0;
}

// Returns the kind of what is selected and puts its segments into segs, which must have room for
// two. A selected trace comes first, then the picked segment, and last the position of the point.
// Unused entries stay at kNoSegment.
int DescribePick(GraphReport* r, int x, int y, int* segs) {
    segs[0] = segs[1] = kNoSegment;
    if (const TraceVector* t = TraceAt(r, r->selectedTrace)) {
        ShowGraphStatus("Trace Selected.");
        if (IsPolar(r)) {
            segs[0] = t->segments[kSegPolarB];
            segs[1] = t->segments[kSegPolarA];
        } else {
            segs[0] = t->segments[kSegRect];
        }
        return 0;
    }
    const int p = r->pickedSegment;
    if (p != kNoSegment) {
        // A null status leaves the status text as it is, which is how labels are reported.
        auto found = [&](const char* status, int kind) {
            if (status) ShowGraphStatus(status);
            segs[0] = p;
            return kind;
        };
        if (p == r->titleSegment) return found("Title Selected.", 3);
        if (p == r->subTitleSegment) return found("Sub-title Selected.", 4);
        if (!IsPolar(r)) {
            // Entry 8 holds the major grid of a rectangular plot, while entries 0 to 7 are the
            // ones checked for a polar plot.
            if (p == r->gridSegments[8]) return found("Major grid Selected.", 1);
            if (p == r->minorGridSegment) return found("Minor Grid Selected.", 2);
            if (LabelSegment(r, p)) return found(nullptr, 8);
            for (int k = 0; k < 5; ++k)
                if (const AxisRecord* a = AxisInUse(r, k); a && a->segment == p) return found("Axis Selected.", 5);
        } else {
            if (p == r->rhoAxisSegment) return found("Rho axis selected.", 5);
            if (r->axes[0] && p == r->axes[0]->segment) return found("Circular axis selected.", 5);
            if (LabelSegment(r, p)) return found(nullptr, 8);
            for (int k = 0; k < 8; ++k)
                if (p == r->gridSegments[k]) return found("Grid selected.", 1);
        }
    }
    // A polar plot scaled below 1 is tested against its plot rectangle like a rectangular plot;
    // otherwise the chart circle is the boundary.
    const bool inside = (!IsPolar(r) || r->polarScale < 1.0f) ? PointInRectMargin(x, y, r->plotRect, 20)
                                                              : PointInChartCircle(x, y, r->plotRect);
    if (inside) {
        ShowGraphStatus("Contrast color.");
        segs[0] = IsPolar(r) ? r->polarContrastSegment : r->rectContrastSegment;
        return 7;
    }
    ShowGraphStatus("Background color.");
    return 6;
}

void RefreshTagWindows(GraphReport* r) {
    for (TagNode* n = r ? r->tagHead : nullptr; n; n = n->next)
        if (n->tag && n->tag->window && IsWindow(n->tag->window)) {
            // Invalidating and then updating makes a tag window repaint at once instead of waiting
            // for its next paint message.
            InvalidateRect(n->tag->window, nullptr, FALSE);
            UpdateWindow(n->tag->window);
        }
}

// The id may be a curve or a symbol segment, but pickedSegment always becomes a curve segment.
// Returns 0 and changes nothing in marker mode 2 or when no trace owns the id.
int HighlightTrace(GraphReport* r, GraphDrawing* d, int id) {
    if (r->markerMode == 2) return 0;
    const int i = TraceOfSegment(r, id);
    const TraceVector* t = TraceAt(r, i);
    if (!t) return 0;
    // A curve id was normally stored by SelectTraceBySegment already; a symbol id arrives without
    // that, so the trace is set here.
    if (r->selectedTrace == -1) r->selectedTrace = i;
    if (IsPolar(r)) {
        r->pickedSegment = t->segments[kSegPolarB];
        r->secondPickedSegment = t->segments[kSegPolarA];
        // All saved values must be read before the first Highlight call, or the highlight colour
        // itself would be saved as the original.
        r->savedColour = COLORREF(GetSegmentAttribute(d, r->pickedSegment, kColour));
        r->savedSecondColour = COLORREF(GetSegmentAttribute(d, r->secondPickedSegment, kColour));
        r->savedWidth = GetSegmentAttribute(d, r->pickedSegment, kWidth);
        r->savedStyle = GetSegmentAttribute(d, r->pickedSegment, kPenStyle);
        Highlight(d, r->pickedSegment);
        Highlight(d, r->secondPickedSegment);
    } else {
        r->pickedSegment = t->segments[kSegRect];
        r->savedColour = COLORREF(GetSegmentAttribute(d, r->pickedSegment, kColour));
        r->savedWidth = GetSegmentAttribute(d, r->pickedSegment, kWidth);
        r->savedStyle = GetSegmentAttribute(d, r->pickedSegment, kPenStyle);
        Highlight(d, r->pickedSegment);
    }
    // The symbol and contour label colours are not saved separately; UnhighlightTrace gives them
    // the curve's saved colour.
    if (r->symbols) Highlight(d, t->segments[kSegSymbol]);
    if (r->traceLabels && bIsContourPlot(r)) Highlight(d, t->segments[kSegContourLabel]);
    HighlightLegendEntry(r);
    return 1;
}

// Undoes HighlightTrace from the values saved in the report. Nothing picked counts as success; a
// pick that belongs to no trace returns 0 and leaves the state alone.
int UnhighlightTrace(GraphReport* r, GraphDrawing* d) {
    if (r->pickedSegment == kNoSegment) return 1;
    const TraceVector* t = TraceAt(r, TraceOfSegment(r, r->pickedSegment));
    if (!t) return 0;
    // Width and style go in first because Restore redraws the segment, which then appears with all
    // three old values.
    SetSegmentAttribute(d, r->pickedSegment, kWidth, r->savedWidth);
    SetSegmentAttribute(d, r->pickedSegment, kPenStyle, r->savedStyle);
    Restore(d, r->pickedSegment, r->savedColour);
    if (IsPolar(r) && r->secondPickedSegment != kNoSegment) Restore(d, r->secondPickedSegment, r->savedSecondColour);
    if (r->symbols) Restore(d, t->segments[kSegSymbol], r->savedColour);
    if (r->traceLabels && bIsContourPlot(r)) Restore(d, t->segments[kSegContourLabel], r->savedColour);
    UnhighlightLegendEntry(r);
    // The pick is cleared only now, since the steps above still need the segment ids.
    r->pickedSegment = r->secondPickedSegment = kNoSegment;
    r->selectedTrace = -1;
    return 1;
}

// Returns 1 if there was a pick to undo, which UnHiliteSegment uses to decide whether tag windows
// need a refresh. Trace picks go through UnhighlightTrace, because symbols, contour labels and the
// legend entry must be restored too.
int UnhighlightPicked(GraphReport* r, GraphDrawing* d) {
    if (r->pickedSegment == kNoSegment) return 0;
    if (SelectTraceBySegment(r, r->pickedSegment) || IsTraceSymbolSegment(r, r->pickedSegment)) {
        UnhighlightTrace(r, d);
        return 1;
    }
    SetSegmentAttribute(d, r->pickedSegment, kWidth, r->savedWidth);
    SetSegmentAttribute(d, r->pickedSegment, kPenStyle, r->savedStyle);
    if (r->secondPickedSegment != kNoSegment)
        SetSegmentAttribute(d, r->secondPickedSegment, kColour, r->savedSecondColour);
    Restore(d, r->pickedSegment, r->savedColour);
    r->pickedSegment = r->secondPickedSegment = kNoSegment;
    r->selectedTrace = -1;
    return 1;
}

// Turns the report's current pick into a kind and an index, using the same kind numbers as
// SegmentOfSelection. The index stays -1 for kinds that have only one element. On a 0 result the
// kind is not written.
int SelectionOfSegment(GraphReport* r, int* kind, int* index) {
    *index = -1;
    // A selected trace takes priority over the picked segment.
    if (r->selectedTrace != -1) {
        *kind = 0;
        *index = r->selectedTrace;
        return 1;
    }
    const int p = r->pickedSegment;
    if (p == kNoSegment) return 0;
    int j;
    if (p == r->titleSegment) {
        *kind = 3;
        return 1;
    }
    if (p == r->subTitleSegment) {
        *kind = 4;
        return 1;
    }
    if (!IsPolar(r)) {
        if (p == r->gridSegments[8]) {
            *kind = 1;
            return 1;
        }
        if (p == r->minorGridSegment) {
            *kind = 2;
            return 1;
        }
        if (LabelSegment(r, p, &j)) {
            *kind = 8;
            *index = j;
            return 1;
        }
        for (int k = 0; k < 5; ++k)
            if (const AxisRecord* a = AxisInUse(r, k); a && a->segment == p) {
                *kind = 5;
                *index = k;
                return 1;
            }
    } else {
        // In a polar plot the axis index is 1 for the rho axis and 0 for the circular one.
        if (p == r->rhoAxisSegment) {
            *kind = 5;
            *index = 1;
            return 1;
        }
        if (r->axes[0] && p == r->axes[0]->segment) {
            *kind = 5;
            *index = 0;
            return 1;
        }
        if (LabelSegment(r, p, &j)) {
            *kind = 8;
            *index = j;
            return 1;
        }
        for (int k = 0; k < 8; ++k)
            if (p == r->gridSegments[k]) {
                *kind = 1;
                *index = k;
                return 1;
            }
    }
    // Tags are tried last for both plot types, and the index is the tag's own number, not its
    // place in the list.
    if (const TagRecord* t = TagOfSegment(r, p)) {
        *kind = 9;
        *index = t->number;
        return 1;
    }
    return 0;
}

// Looks up the segment for a kind and index, so that a selection can be found again by number
// rather than by segment id. An unknown kind, or a trace, label or tag that doesn't exist, gives
// kNoSegment.
int SegmentOfSelection(GraphReport* r, int kind, int index) {
    if (!r) return kNoSegment;
    const bool polar = IsPolar(r);
    switch (kind) {
    case 0: {
        const TraceVector* t = index >= 0 ? TraceAt(r, index) : nullptr;
        return t ? t->segments[kSegRect] : kNoSegment;
    }
    case 1:
        if (!polar) return r->gridSegments[8];
        return index >= 0 && index < 8 ? r->gridSegments[index] : kNoSegment;
    case 2: return polar ? kNoSegment : r->minorGridSegment;
    case 3: return r->titleSegment;
    case 4: return r->subTitleSegment;
    case 5:
        if (polar) return kNoSegment;
        if (const AxisRecord* a = AxisInUse(r, index)) return a->segment;
        if (index == 0 && r->axes[0]) return r->axes[0]->segment;
        return r->rhoAxisSegment;
    case 8: return index >= 0 && index < r->labelCount && r->labels[index] ? r->labels[index]->segment : kNoSegment;
    case 9:
        for (const TagNode* n = r->tagHead; n; n = n->next)
            if (n->tag && n->tag->number == index) return n->tag->segment;
        return kNoSegment;
    default: return kNoSegment;
    }
}

}  // namespace gw

using namespace gw;

// Moves the highlight to the given segment. Asking for the one already picked returns 1 without
// drawing; passing kNoSegment while something is picked only clears the highlight and returns 0.
BRV_C_API int HiliteSegment(GraphReport* r, GraphDrawing* d, int id) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d) return 0;
        if (id == r->pickedSegment) return 1;
        // The report has room for one set of saved values, so the old pick must be restored before
        // the new one overwrites them.
        if (r->pickedSegment != kNoSegment) UnhighlightPicked(r, d);
        int result = 1;
        if (id == kNoSegment) {
            result = 0;
        } else if (SelectTraceBySegment(r, id) || IsTraceSymbolSegment(r, id)) {
            HighlightTrace(r, d, id);
        } else if (id != r->rectContrastSegment && id != r->polarContrastSegment) {
            r->pickedSegment = id;
            r->savedColour = COLORREF(GetSegmentAttribute(d, id, kColour));
            r->savedWidth = GetSegmentAttribute(d, id, kWidth);
            r->savedStyle = GetSegmentAttribute(d, id, kPenStyle);
            Highlight(d, id);
        }
        RefreshTagWindows(r);
        return result;
    });
}

// Returns 1 even when the arguments are unusable or nothing was picked, so the result doesn't tell
// whether a highlight was removed.
BRV_C_API int UnHiliteSegment(GraphReport* r, GraphDrawing* d) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !d) return 1;
        if (UnhighlightPicked(r, d)) RefreshTagWindows(r);
        return 1;
    });
}
