// Tag end dragging: a picked tag's end follows the mouse along its trace, jumping to the nearest
// visible data point, with an exclusive-or marker in its place and the tag window's text kept
// up to date; on release the tag is drawn again where it ends, highlighted.
#include "gwbase.h"
#include "gwdrawing.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"

namespace gw {

namespace {

constexpr int kNoTag = -9999;

// One drag at a time for the whole library.
struct TagDrag {
    int mode = 0;
    int end = 1;  // 1 the first end, 0 the second
    int tag = kNoTag;
} g_drag;

int& EndTrace(TagRecord* t) { return g_drag.end == 1 ? t->trace1 : t->trace2; }
int& EndPoint(TagRecord* t) { return g_drag.end == 1 ? t->point1 : t->point2; }

void SetDisplaySegment(TagRecord* t, int segment) {
    t->segment = segment;
    if (TagRecord* shown = TagDisplayRecord(t->window)) shown->segment = segment;
}

// The drag marker: a white exclusive-or pointer drawn straight onto the window, so that
// drawing it again erases it.
void DrawDragMarker(GraphReport* r, GraphDrawing* d, HWND w, int point, int trace) {
    const TraceVector* t = TraceAt(r, trace);
    if (point == -1 || trace == -1 || !t || t->pointCount <= 0 || !t->screenPoints || point >= t->pointCount) return;
    HDC dc = GetDC(w);
    RECT rc;
    GetClientRect(w, &rc);
    SetFullExtents(w, dc, rc);
    {
        SegmentScope seg(d);
        r->markerSegment = seg.id();
        if (seg.ok())
            if (DrawingObject* o = AddSymbol(d, t->screenPoints[2 * point], t->screenPoints[2 * point + 1], 8, -1)) {
                SetObjectAttribute(d, o, kColour, 0xFFFFFF);
                SetObjectAttribute(d, o, kRop, R2_XORPEN);
                SetObjectAttribute(d, o, kWidth, 10);
                DrawRealtimeObject(dc, d, o, 0);
            }
    }
    ReleaseFullExtents(dc);
    ReleaseDC(w, dc);
}

void MoveDragMarker(GraphReport* r, GraphDrawing* d, int point, int trace) {
    EraseMarkerCursor(r, d);
    DrawDragMarker(r, d, r->graphicChild, point, trace);
}

}  // namespace

bool TagDragging() { return g_drag.mode == 1; }

void TagDragBegin(int end) {
    g_drag.mode = 1;
    g_drag.end = end;
}

// 0 when the trace has no visible point; otherwise 1, *point moved to the point the search
// finds from it, or left where it is while the mouse is off the trace or no nearer point
// (a drag starts on the tag's mark, above its point, and goes on).
int SnapToTracePoint(GraphReport* r, GraphDrawing*, int trace, int x, int y, int* point) {
    const TraceVector* t = TraceAt(r, trace);
    if (!t || t->pointCount <= 0) return 0;
    bool visible = false;
    for (int p = 0; p < t->pointCount && !visible; ++p) visible = bPointInBoundingRect(r, trace, p) != 0;
    if (!visible) return 0;
    // The search starts at the end's own point; the report's selected point is left as it was.
    const int selected = r->selectedPoint;
    r->selectedPoint = *point;
    int found = *point;
    if (FindMarkerTarget(r, trace, x, y, &found)) *point = found;
    r->selectedPoint = selected;
    return 1;
}

int TagDragMove(GraphReport* r, GraphDrawing* d, int x, int y) {
    if (g_drag.mode != 1) return 1;
    TagRecord* tag = nullptr;
    if (g_drag.tag == kNoTag) {
        if (r->pickedSegment == kNoSegment) return 1;
        tag = TagOfSegment(r, r->pickedSegment);
        if (!tag) return 1;
        g_drag.tag = tag->id;
        DeleteSegment(d, tag->segment, 0);
        SetDisplaySegment(tag, kNoSegment);
        DrawDragMarker(r, d, r->graphicChild, EndPoint(tag), EndTrace(tag));
        SetDisplaySegment(tag, r->markerSegment);
    } else {
        tag = GmrGetTagData(r, g_drag.tag, nullptr);
        if (!tag) return 1;
    }
    const POINT world = ClientToWorld(d->window, POINT{x, y});
    int point = EndPoint(tag);
    if (!SnapToTracePoint(r, d, EndTrace(tag), world.x, world.y, &point)) return 0;
    EndPoint(tag) = point;
    MoveDragMarker(r, d, point, EndTrace(tag));
    SetDisplaySegment(tag, r->markerSegment);
    r->pickedSegment = r->markerSegment;
    UpdateTagText(r, tag);
    CopyTagTexts(TagDisplayRecord(tag->window), tag);
    if (tag->window && IsWindow(tag->window)) InvalidateRect(tag->window, nullptr, TRUE);
    return 1;
}

void TagDragEnd(GraphReport* r, GraphDrawing* d) {
    if (g_drag.mode != 1) return;
    if (g_drag.tag != kNoTag)
        if (TagRecord* tag = GmrGetTagData(r, g_drag.tag, nullptr)) {
            EraseMarkerCursor(r, d);
            const int seg = DrawTagSegment(r, d, tag);
            SetDisplaySegment(tag, seg);
            r->pickedSegment = seg;
            if (seg != kNoSegment) {
                SetSegmentAttribute(d, seg, kColour, GetHighlightColor());
                DrawRealtimeSegment(d, seg, 0, 0);
            }
            InvalidateRect(d->window, nullptr, TRUE);
        }
    g_drag = TagDrag{};
}

}  // namespace gw
