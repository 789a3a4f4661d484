// The retained drawing of a graph window: objects in a doubly linked list, newest first,
// grouped into numbered segments; attributes by object, segment and drawing; text boxes and
// bounding boxes in world coordinates. One segment may be open in the whole library.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"

namespace gw {

namespace {

// Keeps the list of objects drawn in a graph window and the numbered segments that group them.
// Each Add function builds an object through Make, fills its payload and hands it to
// AddObjectToDrawing, which links it at the head and works out its box; while a segment is open,
// new objects take its number. The open flag is shared by the whole library, and segments cannot
// be deleted while it is set. Attribute setters for an object, a segment or the whole drawing end
// in SetObjectAttribute, which measures a text again when its font or the window's mapping has
// changed. The report behind the drawing's window decides whether y grows upward, as on polar
// graphs, or downward.
LOGFONT MakeTextFont(int outPrecision) { return ArialFont(Lib().defaultTextHeight, 700, outPrecision); }

// CreateObject reserves this many bytes behind the object, so a new kind needs its entry here.
// Unknown kinds give 0, but CreateObject turns them away before asking.
size_t PayloadSize(int kind) {
    switch (kind) {
    case kLine: return sizeof(LinePayload);
    case kPolyline: return sizeof(PolylinePayload);
    case kCircle: return sizeof(CirclePayload);
    case kEllipse:
    case kRectangle: return sizeof(CornerPayload);
    case kText: return sizeof(TextPayload);
    case kArc: return sizeof(ArcPayload);
    case kSymbol: return sizeof(SymbolPayload);
    default: return 0;
    }
}

// Neighbours are not touched, so a linked object must be taken out of the list first.
void FreeObject(DrawingObject* o) {
    if (!o) return;
    // A polyline only borrows its points from the caller of AddPolyline, so they are let go and
    // not freed; a text owns the copy AddText made.
    if (o->kind == kPolyline && o->payload) static_cast<PolylinePayload*>(o->payload)->points = nullptr;
    if (o->kind == kText && o->payload) std::free(static_cast<TextPayload*>(o->payload)->text);
    std::free(o);  // the payload lives in the object's own block
}

// Top and bottom of a box as seen on screen: the upper edge is the smaller y on rectangular
// graphs, the larger on polar ones.
void OrderY(bool polar, int a, int b, std::int32_t* top, std::int32_t* bottom) {
    *top = polar ? std::max(a, b) : std::min(a, b);
    *bottom = polar ? std::min(a, b) : std::max(a, b);
}

// Writes the object's own box as left, top, right, bottom in world coordinates, from a payload
// that must already be complete. Without a valid report the box stays as it was, since the
// direction of y is unknown.
bool InsertInBoundingRectList(GraphDrawing* d, DrawingObject* o) {
    GraphReport* r = ReportOf(d);
    if (!ValidPointer(r)) return false;
    const bool polar = IsPolar(r);
    std::int32_t* b = o->box;
    switch (o->kind) {
    case kLine: {
        auto* p = static_cast<LinePayload*>(o->payload);
        b[0] = std::min(o->x, p->x2);
        b[2] = std::max(o->x, p->x2);
        OrderY(polar, o->y, p->y2, &b[1], &b[3]);
        break;
    }
    case kPolyline: {
        auto* p = static_cast<PolylinePayload*>(o->payload);
        // Points lie in pairs, point i at 2i and 2i + 1. The search starts from the object's x and
        // y, which AddPolyline took from the first point.
        int minx = o->x, maxx = o->x, miny = o->y, maxy = o->y;
        for (int i = 0; i < p->count; ++i) {
            minx = std::min(minx, p->points[2 * i]);
            maxx = std::max(maxx, p->points[2 * i]);
            miny = std::min(miny, p->points[2 * i + 1]);
            maxy = std::max(maxy, p->points[2 * i + 1]);
        }
        b[0] = minx;
        b[2] = maxx;
        OrderY(polar, miny, maxy, &b[1], &b[3]);
        break;
    }
    case kCircle: {
        // A circle at y 50 with radius 10 gets top 40 and bottom 60 on a rectangular graph, top 60
        // and bottom 40 on a polar one.
        const int rad = static_cast<CirclePayload*>(o->payload)->radius;
        b[0] = o->x - rad;
        b[2] = o->x + rad;
        OrderY(polar, o->y - rad, o->y + rad, &b[1], &b[3]);
        break;
    }
    case kEllipse: {
        auto* p = static_cast<CornerPayload*>(o->payload);
        b[0] = o->x;
        b[2] = p->x2;
        OrderY(polar, o->y, p->y2, &b[1], &b[3]);
        break;
    }
    case kText: {
        auto* p = static_cast<TextPayload*>(o->payload);
        // ComputeTextBox has already placed the text for the kind of plot, so its edges are copied
        // without ordering.
        b[0] = p->left;
        b[1] = p->top;
        b[2] = p->right;
        b[3] = p->bottom;
        break;
    }
    case kRectangle: {
        auto* p = static_cast<CornerPayload*>(o->payload);
        b[0] = o->x;
        b[1] = o->y;
        b[2] = p->x2;
        b[3] = p->y2;
        break;
    }
    case kArc: {
        auto* p = static_cast<ArcPayload*>(o->payload);
        // AddArc chose top and bottom by the kind of plot when it filled the payload.
        b[0] = p->left;
        b[1] = p->top;
        b[2] = p->right;
        b[3] = p->bottom;
        break;
    }
    case kSymbol:
        b[0] = o->x - 32;
        b[2] = o->x + 32;
        OrderY(polar, o->y - 32, o->y + 32, &b[1], &b[3]);
        break;
    default: ErrorBox("InsertInBoundingRectList: Unknown Object Type Code"); return false;
    }
    return true;
}

// The clip rectangle is copied, so the caller's array need not outlive the call. Without one only
// the flag is cleared, and the flag decides whether the array means anything.
void SetClip(DrawingObject* o, const int* clip) {
    if (ValidPointer(clip)) {
        std::memcpy(o->clip, clip, sizeof o->clip);
        o->clipFlag = 1;
    } else {
        o->clipFlag = 0;
    }
}

// The object comes back unlinked on purpose: the caller fills the payload before
// AddObjectToDrawing derives the box from it.
DrawingObject* Make(GraphDrawing* d, int kind, int x, int y, const int* clip) {
    DrawingObject* o = CreateObject(d, kind);
    if (!o) return nullptr;
    InitializeObject(d, o, kind);
    o->x = x;
    o->y = y;
    SetClip(o, clip);
    return o;
}

// Segment -1 matches no object here, whereas GetSegmentAttribute takes -1 to mean the first object
// of the list.
bool Matches(const DrawingObject* o, int segment) { return segment != -1 && o->segment == segment; }

// Applies an attribute code by the kind rules of the segment and drawing setters.
void ApplyByKind(GraphDrawing* d, DrawingObject* o, int code, std::intptr_t value, bool drawingWide) {
    switch (code) {
    case kFill:
        if (o->kind == kLine || o->kind == kPolyline || o->kind == kArc) return;
        break;
    case kFillMode:
        // The limit to closed shapes holds only for a change to the whole drawing; through a
        // segment the fill mode of any kind can be set.
        if (drawingWide && o->kind != kCircle && o->kind != kEllipse && o->kind != kRectangle) return;
        break;
    case kFont:
        if (o->kind != kText) return;
        break;
    default: break;
    }
    SetObjectAttribute(d, o, code, value);
}

}  // namespace

int ObjectCount(const GraphDrawing* d) {
    int n = 0;
    for (const DrawingObject* o = d ? d->first : nullptr; o; o = o->next) ++n;
    return n;
}

int DefaultFontHeight() { return Lib().defaultTextHeight; }
LOGFONT DefaultTextFont() { return MakeTextFont(7); }

// These attributes describe the drawing itself. New objects do not inherit them: InitializeObject
// takes its values from its own table.
GraphDrawing* NewDrawing(HWND window) {
    auto* d = static_cast<GraphDrawing*>(GetMem(sizeof(GraphDrawing)));
    if (!d) return nullptr;
    d->window = window;
    d->segmentCounter = 1;
    d->openSegment = kNoSegment;
    d->colour = 0;
    d->fill = 0x808080;
    d->penStyle = 0;
    d->width = 2;
    d->fillMode = kFillSolid;
    d->font = MakeTextFont(0);
    d->monoPrint = 0;
    return d;
}

// ---- Segments.
int StartSegment(GraphDrawing* d) {
    if (!d) return kNoSegment;
    if (Lib().segmentOpen) {
        ErrorBox("StartSegment: A segment is already open");
        return kNoSegment;
    }
    // The counter stays one above the number of listed segments, so this limits how many exist at
    // once and not how high their numbers go.
    if (d->segmentCounter > kMaxSegments) {
        ErrorBox("StartSegment: Maximum no. of segments reached");
        return kNoSegment;
    }
    auto* n = static_cast<SegmentNode*>(std::malloc(sizeof(SegmentNode)));
    if (!n) return kNoSegment;
    // Numbering goes on from the newest listed segment, which keeps the list in falling order.
    // With 3, 2, 1 listed the counter is 4; once 2 is deleted it is 3, and taking the counter
    // would repeat a number in use, so the next segment becomes 4.
    n->id = d->segments ? d->segments->id + 1 : d->segmentCounter;
    n->next = d->segments;
    d->segments = n;
    Lib().segmentOpen = true;
    d->openSegment = n->id;
    ++d->segmentCounter;
    return n->id;
}

// Reopening lets further objects join an existing segment; its earlier objects are left as they
// are.
int OpenSegment(GraphDrawing* d, int id) {
    if (!d) return 0;
    if (Lib().segmentOpen) {
        ErrorBox("OpenSegment: A segment is already open");
        return 0;
    }
    // Numbers fall along the list, so the walk can stop at the first one below the number sought.
    for (SegmentNode* n = d->segments; n && n->id >= id; n = n->next)
        if (n->id == id) {
            Lib().segmentOpen = true;
            d->openSegment = id;
            return 1;
        }
    ErrorBox("Segment does not exist");
    return 0;
}

// Pass the drawing whose segment is open: the library's flag is cleared in either case, but only
// the drawing given forgets its open segment.
void CloseSegment(GraphDrawing* d) {
    if (!Lib().segmentOpen) {
        ErrorBox("Segment not open.");
        return;
    }
    Lib().segmentOpen = false;
    if (d) d->openSegment = kNoSegment;
}

// Removes the segment's entry and frees its objects. It returns 0 for an unknown number, without a
// message, and the repaint is left to the caller when redraw is 0.
int DeleteSegment(GraphDrawing* d, int id, int redraw) {
    if (!d) return 0;
    if (Lib().segmentOpen) {
        ErrorBox("DeleteSegment: Cannot delete while a segment is open");
        return 0;
    }
    if (id == kNoSegment) return 0;
    // The walk holds the address of the pointer to be rewritten, so removing the head needs no
    // case of its own.
    SegmentNode** link = &d->segments;
    while (*link && (*link)->id > id) link = &(*link)->next;
    if (!*link || (*link)->id != id) return 0;
    SegmentNode* gone = *link;
    *link = gone->next;
    std::free(gone);
    --d->segmentCounter;
    DeleteSegmentObjects(d, id, 1);
    if (redraw) {
        // Repaints without erasing the background; UpdateWindow has the paint done before the call
        // returns instead of waiting for the message queue.
        InvalidateRect(d->window, nullptr, FALSE);
        UpdateWindow(d->window);
    }
    return 1;
}

namespace {
// Frees every object of the given segments in one walk over the objects.
void FreeObjectsOfSegments(GraphDrawing* d, const std::unordered_set<int>& ids) {
    for (DrawingObject* o = d->first; o;) {
        // The successor is read first because the object may be freed before the loop moves on.
        DrawingObject* next = o->next;
        if (ids.count(o->segment)) {
            if (o->previous)
                o->previous->next = o->next;
            else
                d->first = o->next;
            if (o->next)
                o->next->previous = o->previous;
            else
                d->last = o->previous;
            FreeObject(o);
        }
        o = next;
    }
}
}  // namespace

// Numbers that are not listed do not count toward the result, and nothing is repainted: that is
// the caller's part, as in DeleteTraceFromGraphList.
int DeleteSegments(GraphDrawing* d, const std::unordered_set<int>& ids) {
    if (!d) return 0;
    if (Lib().segmentOpen) {
        ErrorBox("DeleteSegment: Cannot delete while a segment is open");
        return 0;
    }
    int gone = 0;
    for (SegmentNode** link = &d->segments; *link;) {
        SegmentNode* n = *link;
        if (!ids.count(n->id)) {
            // The link moves on only when the node stays; after a removal it already points at the
            // next one.
            link = &n->next;
            continue;
        }
        *link = n->next;
        std::free(n);
        --d->segmentCounter;
        ++gone;
    }
    // One walk over the objects serves however many segments went, where repeated calls of
    // DeleteSegment would walk the list once for each.
    if (gone) FreeObjectsOfSegments(d, ids);
    return gone;
}

// Objects whose number is not in the segment list, such as those added while no segment was open,
// stay in the drawing; ClearDrawing takes those too.
int DeleteAllSegments(GraphDrawing* d, int redraw) {
    if (!d) return 0;
    if (Lib().segmentOpen) {
        ErrorBox("DeleteAllSegments: Cannot delete while a segment is open");
        return 0;
    }
    // One walk over the objects removes those of every listed segment.
    std::unordered_set<int> ids;
    while (SegmentNode* n = d->segments) {
        ids.insert(n->id);
        d->segments = n->next;
        std::free(n);
        --d->segmentCounter;
    }
    FreeObjectsOfSegments(d, ids);
    d->openSegment = kNoSegment;
    if (redraw) {
        InvalidateRect(d->window, nullptr, FALSE);
        UpdateWindow(d->window);
    }
    return 1;
}

void ClearDrawing(GraphDrawing* d) {
    if (!ValidPointer(d)) return;
    DeleteAllSegments(d, 0);
    // What is left after the segments are objects outside them. The whole list goes, so the back
    // links need no repair on the way.
    while (DrawingObject* o = d->first) {
        d->first = o->next;
        FreeObject(o);
    }
    d->first = d->last = nullptr;
    // Numbering starts again at 1, as in a new drawing. The drawing itself is not freed.
    d->segmentCounter = 1;
    d->openSegment = kNoSegment;
}

// ---- Objects.
DrawingObject* CreateObject(GraphDrawing*, int kind) {
    if (kind < kLine || kind > kSymbol) {
        ErrorBox("CreateObject: Unknown Object Type Code");
        return nullptr;
    }
    // One block for the object and its payload: a graph makes thousands of them.
    static_assert(sizeof(DrawingObject) % std::max({alignof(LinePayload), alignof(PolylinePayload),
                                                    alignof(TextPayload), alignof(ArcPayload)}) ==
                  0);
    // Zeroed memory matters: a text whose string could not be copied still goes through
    // FreeObject, which then frees a null pointer harmlessly.
    auto* o = static_cast<DrawingObject*>(std::calloc(1, sizeof(DrawingObject) + PayloadSize(kind)));
    if (!o) return nullptr;
    // The payload begins directly behind the object, where the assertion above keeps it aligned.
    // It must never be freed on its own.
    o->payload = o + 1;
    o->kind = kind;
    return o;
}

// For objects not yet linked: the list pointers are reset here, and on a linked object that would
// cut the list.
void InitializeObject(GraphDrawing* d, DrawingObject* o, int kind) {
    struct Defaults {
        COLORREF colour;
        int width, fillMode;
    };
    // Indexed by kind, so any change to the kind codes must move the rows with them.
    static const Defaults table[9] = {
        {0, 0, 0},
        {0, 2, kFillSolid},
        {255, 10, kFillSolid},
        {0, 2, kFillNone},
        {0xffff00, 2, kFillNone},
        {0, 0, kFillNone},
        {0xff0000, 2, kFillNone},
        {0, 2, kFillSolid},
        {0xff0000, 6, kFillNone},
    };
    if (kind < kLine || kind > kSymbol) {
        ErrorBox("InitializeObject: Unknown Object Type Code");
        return;
    }
    o->kind = kind;
    // Numbers come from one counter for the library, so they run on across drawings.
    o->id = Lib().objectIds++;
    o->next = o->previous = nullptr;
    o->visible = 1;
    o->rop = kRopNone;
    // The shared flag is tested before the drawing's own number, so the object joins a segment
    // only while one is open, and then the one recorded in this drawing.
    o->segment = Lib().segmentOpen && d ? d->openSegment : kNoSegment;
    o->colour = table[kind].colour;
    o->fill = 0x808080;
    o->penStyle = 0;
    o->width = table[kind].width;
    o->fillMode = table[kind].fillMode;
    if (kind == kText) {
        auto* t = static_cast<TextPayload*>(o->payload);
        // This is the font a text keeps when AddText is given none, the same as DefaultTextFont.
        t->font = MakeTextFont(7);
        t->align = 0;
    } else if (kind == kSymbol) {
        static_cast<SymbolPayload*>(o->payload)->kind = 1;
    }
}

// New objects go to the head, so a walk from first meets the newest first. The payload must be
// complete by now, because the box is worked out from it at the end.
void AddObjectToDrawing(GraphDrawing* d, DrawingObject* o) {
    if (!o) {
        ErrorBox("NULL object in add object to system");
        return;
    }
    o->previous = nullptr;
    o->next = d->first;
    if (d->first)
        d->first->previous = o;
    else
        d->last = o;
    d->first = o;
    InsertInBoundingRectList(d, o);
}

// Links at the old end of the list, behind everything already there. Unlike AddObjectToDrawing it
// works out no box, so the object keeps the one it has.
void AppendObjectToDrawing(GraphDrawing* d, DrawingObject* o) {
    if (!d || !o) return;
    o->next = nullptr;
    o->previous = d->last;
    if (d->last)
        d->last->next = o;
    else
        d->first = o;
    d->last = o;
}

// Takes one object out of the list and frees it only on request; with free 0 the caller becomes
// its owner.
void RemoveDrawingObject(GraphDrawing* d, DrawingObject* o, int free) {
    if (!ValidPointer(d) || !d->first || !o) return;
    if (o == d->first) {
        d->first = o->next;
        if (d->first)
            d->first->previous = nullptr;
        else
            d->last = nullptr;
    } else {
        // The search proves that the object is in this drawing. Without it, an object of another
        // drawing would have its neighbours there relinked while this drawing's ends were changed.
        DrawingObject* p = d->first;
        while (p && p != o) p = p->next;
        if (!p) {
            WarningBox("Attempt To Delete Unknown Object From A Drawing List");
            return;
        }
        o->previous->next = o->next;
        if (o->next)
            o->next->previous = o->previous;
        else
            d->last = o->previous;
    }
    // With its links cleared, an object that was kept can be added to a drawing again.
    o->next = o->previous = nullptr;
    if (free) FreeObject(o);
}

// Works on the objects only: the segment stays listed and the counter unchanged, which
// DeleteSegment sees to itself. With free 0 the objects are unlinked but not handed back, so the
// caller needs its own pointers to them.
void DeleteSegmentObjects(GraphDrawing* d, int segment, int free) {
    if (!d) return;
    for (DrawingObject* o = d->first; o;) {
        DrawingObject* next = o->next;
        if (o->segment == segment) {
            if (o->previous)
                o->previous->next = o->next;
            else
                d->first = o->next;
            if (o->next)
                o->next->previous = o->previous;
            else
                d->last = o->previous;
            o->next = o->previous = nullptr;
            if (free) FreeObject(o);
        }
        o = next;
    }
}

DrawingObject* AddLine(GraphDrawing* d, int x1, int y1, int x2, int y2, const int* clip) {
    if (!d) return nullptr;
    // A line with any coordinate beyond 32768 in size is dropped whole, not clipped: an end at x
    // 40000 gives null, one at 32768 is still taken.
    if (std::abs(x1) > 32768 || std::abs(y1) > 32768 || std::abs(x2) > 32768 || std::abs(y2) > 32768) return nullptr;
    DrawingObject* o = Make(d, kLine, x1, y1, clip);
    if (!o) return nullptr;
    auto* p = static_cast<LinePayload*>(o->payload);
    p->x2 = x2;
    p->y2 = y2;
    AddObjectToDrawing(d, o);
    return o;
}

// The array of 2 * count integers is not copied. It must stay in place for as long as the object
// is in the drawing.
DrawingObject* AddPolyline(GraphDrawing* d, const std::int32_t* points, int count, const int* clip) {
    if (!d || !points || count < 1) return nullptr;
    DrawingObject* o = Make(d, kPolyline, points[0], points[1], clip);
    if (!o) return nullptr;
    auto* p = static_cast<PolylinePayload*>(o->payload);
    p->points = points;
    p->count = count;
    AddObjectToDrawing(d, o);
    return o;
}

DrawingObject* AddCircle(GraphDrawing* d, int x, int y, int radius, const int* clip) {
    if (!d || radius < 1) return nullptr;
    DrawingObject* o = Make(d, kCircle, x, y, clip);
    if (!o) return nullptr;
    static_cast<CirclePayload*>(o->payload)->radius = radius;
    AddObjectToDrawing(d, o);
    return o;
}

DrawingObject* AddRectangle(GraphDrawing* d, int x1, int y1, int x2, int y2, const int* clip) {
    if (!d) return nullptr;
    DrawingObject* o = Make(d, kRectangle, x1, y1, clip);
    if (!o) return nullptr;
    auto* p = static_cast<CornerPayload*>(o->payload);
    p->x2 = x2;
    p->y2 = y2;
    AddObjectToDrawing(d, o);
    return o;
}

// A report is required because the text is measured under its mapping, and the kind of plot
// decides on which side of the point the box lies.
DrawingObject* AddText(GraphDrawing* d, const char* text, int x, int y, const LOGFONT* font, int align,
                       const int* clip) {
    if (!d || !ValidPointer(ReportOf(d))) return nullptr;
    DrawingObject* o = Make(d, kText, x, y, clip);
    if (!o) return nullptr;
    auto* t = static_cast<TextPayload*>(o->payload);
    t->text = strdup(text ? text : "");
    if (!t->text) {
        // The object is not linked yet, so freeing it is all the cleanup needed.
        FreeObject(o);
        return nullptr;
    }
    if (font) t->font = *font;
    t->align = align;
    // The measurement has to come before the object is added, since adding copies the payload's
    // edges into the object's box.
    ComputeTextBox(d, o);
    AddObjectToDrawing(d, o);
    return o;
}

DrawingObject* AddArc(GraphDrawing* d, int cx, int cy, int radius, float a0, float a1, const int* clip) {
    GraphReport* r = ReportOf(d);
    if (!d || !ValidPointer(r)) return nullptr;
    const double rad = radius;
    // An arc of so large a radius is replaced by its chord, a single line between the two end
    // points, and is then subject to AddLine's limits.
    if (radius > 99999)
        return AddLine(d, Trunc(cx + rad * std::cos(a0)), Trunc(cy + rad * std::sin(a0)),
                       Trunc(cx + rad * std::cos(a1)), Trunc(cy + rad * std::sin(a1)), clip);
    const bool polar = IsPolar(r);
    const int left = cx - radius, right = cx + radius;
    // With centre y 0 and radius 50, top is 50 on a polar graph and -50 on a rectangular one,
    // matching the direction in which y grows.
    const int top = polar ? cy + radius : cy - radius, bottom = polar ? cy - radius : cy + radius;
    // A true arc needs twice each centre coordinate, and twice their sum, below 32768 in size. A
    // centre of 10000, 7000 passes the first two tests with 20000 and 14000 but fails the third
    // with 34000, so it is drawn as lines.
    if (std::abs(2 * cx) < 32768 && std::abs(2 * cy) < 32768 && std::abs(2 * cx + 2 * cy) < 32768) {
        // The width is twice the radius, so this turns away a radius of zero or less.
        if (right - left < 2 || std::abs(top - bottom) < 2) return nullptr;
        // The object's x and y are the arc's starting point; the end point goes into the payload
        // beside the enclosing box.
        DrawingObject* o = Make(d, kArc, Trunc(cx + rad * std::cos(a0)), Trunc(cy + rad * std::sin(a0)), clip);
        if (!o) return nullptr;
        auto* p = static_cast<ArcPayload*>(o->payload);
        *p = ArcPayload{left, top, right, bottom, Trunc(cx + rad * std::cos(a1)), Trunc(cy + rad * std::sin(a1))};
        AddObjectToDrawing(d, o);
        return o;
    }
    return AddArcAsLines(d, cx, cy, radius, a0, a1, clip);
}

DrawingObject* AddArcAsLines(GraphDrawing* d, int cx, int cy, int radius, float a0, float a1, const int* clip) {
    if (!d || !ValidPointer(ReportOf(d))) return nullptr;
    // An end angle below the start means going on through the full turn: from 6.0 to 1.0 the sweep
    // is 6.28318 - 5.0 = 1.28318 radians.
    const float sweep = a1 >= a0 ? a1 - a0 : 6.28318f - (a0 - a1);
    // About one line per degree: a sweep of 1.28318 is 73.5 degrees and gives 73 lines. Less than
    // one degree still gets two.
    int n = int(std::fabs(sweep * 57.295826f));
    if (n == 0) n = 2;
    const float step = std::fabs(sweep) / float(n);
    // Turning the radius vector by a fixed step needs the sine and cosine only once, instead of at
    // every point.
    const float cs = std::cos(step), sn = std::sin(step);
    float vx = float(radius) * std::cos(a0), vy = float(radius) * std::sin(a0);
    std::vector<POINT> pts;
    pts.reserve(size_t(n) + 1);
    for (int k = 0; k < n; ++k) {
        pts.push_back(POINT{Trunc(cx + vx), Trunc(cy + vy)});
        const float nx = vx * cs - vy * sn, ny = vy * cs + vx * sn;
        vx = nx;
        vy = ny;
    }
    // Rounding adds up over the repeated turns, so the last point is computed from the end angle
    // itself and the arc ends where it should.
    pts.push_back(POINT{Trunc(cx + double(radius) * std::cos(a1)), Trunc(cy + double(radius) * std::sin(a1))});
    DrawingObject* last = nullptr;
    // Each piece is an object of its own and only the last is returned, null if AddLine refused
    // that one. To style or delete the whole arc, draw it inside a segment.
    for (int k = 0; k < n; ++k)
        last = AddLine(d, pts[size_t(k)].x, pts[size_t(k)].y, pts[size_t(k) + 1].x, pts[size_t(k) + 1].y, clip);
    return last;
}

DrawingObject* AddSymbol(GraphDrawing* d, int x, int y, int kind, int half) {
    if (!d) return nullptr;
    // The half size is library state, not part of the object: each call puts it back to 32 before
    // an explicit size, anything but -1, replaces it.
    Lib().symbolHalf = 32;
    if (half != -1) Lib().symbolHalf = half;
    DrawingObject* o = Make(d, kSymbol, x, y, nullptr);
    if (!o) return nullptr;
    static_cast<SymbolPayload*>(o->payload)->kind = kind;
    AddObjectToDrawing(d, o);
    return o;
}

// ---- Text boxes.
namespace {
// Gathers what the mapping depends on: the client size in pixels, the spans of the report's
// extents and whether the plot is polar. Two equal results mean that a font measures the same.
TextMeasure MeasureOf(const GraphReport* r, const RECT& client) {
    const int* e = r->fullExtents;
    return {int(client.right - client.left), int(client.bottom - client.top), std::abs(e[2] - e[0]),
            std::abs(e[1] - e[3]), IsPolar(r) ? 1 : 0};
}

// A text's box measured with its font under the window's mapping as it is now: measured again
// it would come out the same.
bool TextBoxCurrent(GraphDrawing* d, const DrawingObject* o) {
    const GraphReport* r = ReportOf(d);
    if (!ValidPointer(r)) return false;
    const auto* t = static_cast<const TextPayload*>(o->payload);
    RECT rc;
    GetClientRect(d->window, &rc);
    return t->measured == MeasureOf(r, rc) && SameFont(t->measuredFont, t->font);
}
}  // namespace

// Measures the text under the graph's mapping and places its box around the object's point by
// alignment. Only the payload is written; copying the edges into the object's box is left to the
// callers.
void ComputeTextBox(GraphDrawing* d, DrawingObject* o) {
    GraphReport* r = ReportOf(d);
    if (!ValidPointer(r) || o->kind != kText) return;
    auto* t = static_cast<TextPayload*>(o->payload);
    HDC dc = GetDC(d->window);
    RECT rc;
    GetClientRect(d->window, &rc);
    // Mapping and font are recorded with the measurement, so that TextBoxCurrent can tell later
    // whether it still holds.
    t->measured = MeasureOf(r, rc);
    t->measuredFont = t->font;
    SetFullExtents(d->window, dc, rc);
    HFONT f = CreateFontIndirect(t->font);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE ext;
    GetTextExtentPoint32(dc, t->text, int(std::strlen(t->text)), &ext);
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseFullExtents(dc);
    ReleaseDC(d->window, dc);
    const int cx = std::abs(int(ext.cx));
    // The sign carries the direction of y. For a text of height 20 aligned to its top at y 100,
    // the bottom is 120 on a rectangular graph and 80 on a polar one.
    const int cy = IsPolar(r) ? -std::abs(int(ext.cy)) : std::abs(int(ext.cy));
    // The Win32 flags overlap: TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of
    // TA_BOTTOM. Each group is therefore masked out and compared as a whole, not tested bit by
    // bit.
    const int h = t->align & (TA_CENTER | TA_RIGHT), v = t->align & TA_BASELINE;
    if ((h != TA_LEFT && h != TA_RIGHT && h != TA_CENTER) || (v != TA_TOP && v != TA_BOTTOM && v != TA_BASELINE))
        return;
    // Any flag outside the two groups leaves the edges as they were.
    if (t->align & ~(TA_CENTER | TA_BASELINE)) return;
    switch (h) {
    case TA_LEFT:
        t->left = o->x;
        t->right = o->x + cx;
        break;
    case TA_RIGHT:
        t->left = o->x - cx;
        t->right = o->x;
        break;
    default:
        // Integer halves: a width of 15 reaches 7 units to either side.
        t->left = o->x - cx / 2;
        t->right = o->x + cx / 2;
        break;
    }
    if (v == TA_TOP) {
        t->top = o->y;
        t->bottom = o->y + cy;
    } else {
        // Bottom and baseline alignment share this branch: the whole height lies above the point.
        t->top = o->y - cy;
        t->bottom = o->y;
    }
}

// ---- Attributes.
int GetObjectAttribute(GraphDrawing* d, const DrawingObject* o, int code) {
    if (!ValidPointer(d) || !o) return 0;
    switch (code) {
    case kColour: return int(o->colour);
    case kFill: return int(o->fill);
    case kPenStyle: return o->penStyle;
    case kWidth: return o->width;
    case kFillMode: return o->fillMode;
    case kVisible: return o->visible;
    case kRop: return o->rop;
    case kFont: AdvisoryBox("Fonts can only be obtained using function GetObjectFont"); return 0;
    default: ErrorBox("GetObjectAttribute:Unknown Object Attribute"); return 0;
    }
}

// The value is a colour or a number, except for kFont, where it carries a pointer to a LOGFONT
// that is copied. Only an unknown code returns 0; a null object counts as done.
int SetObjectAttribute(GraphDrawing* d, DrawingObject* o, int code, std::intptr_t value) {
    if (!o) return 1;
    switch (code) {
    case kColour: o->colour = COLORREF(value); return 1;
    case kFill: o->fill = COLORREF(value); return 1;
    case kPenStyle: o->penStyle = int(value); return 1;
    case kWidth: o->width = int(value); return 1;
    case kFillMode: o->fillMode = int(value); return 1;
    case kVisible: o->visible = int(value); return 1;
    case kRop: o->rop = int(value); return 1;
    case kFont: {
        const auto* f = reinterpret_cast<const LOGFONT*>(value);
        if (o->kind != kText || !f) return 1;
        auto* t = static_cast<TextPayload*>(o->payload);
        // The new font goes in first, because TextBoxCurrent compares the payload's font with the
        // one last measured.
        t->font = *f;
        // Styling a graph sets every text's font again, mostly the one it has.
        if (!TextBoxCurrent(d, o)) ComputeTextBox(d, o);
        // The object's box is otherwise set only when it is added, so it has to follow the text's
        // new edges here.
        o->box[0] = t->left;
        o->box[1] = t->top;
        o->box[2] = t->right;
        o->box[3] = t->bottom;
        return 1;
    }
    default: ErrorBox("SetObjectAttribute:Unknown Object Attribute"); return 0;
    }
}

// The output is left untouched when the object is not a text, so the caller should fill it
// beforehand if it reads it regardless.
void GetObjectFont(GraphDrawing*, const DrawingObject* o, LOGFONT* out) {
    if (!o || !out) return;
    if (o->kind != kText) {
        AdvisoryBox("attempt to extract a font from a non-text drawing object");
        return;
    }
    *out = static_cast<const TextPayload*>(o->payload)->font;
}

// The newest text of the segment answers for all of it; with no text there, the output stays
// unchanged and no message appears.
void GetSegmentFont(GraphDrawing* d, int segment, LOGFONT* out) {
    for (const DrawingObject* o = d ? d->first : nullptr; o; o = o->next)
        if (o->segment == segment && o->kind == kText) {
            GetObjectFont(d, o, out);
            return;
        }
}

// A value of -1 leaves width, line style or fill mode as it is, but the colour is applied in every
// case.
void StyleObject(GraphDrawing* d, DrawingObject* o, const GraphAttributes& a) {
    o->colour = a.colour;
    if (a.width != -1) o->width = a.width;
    if (a.lineStyle != -1) o->penStyle = a.lineStyle;
    if (a.fillMode != -1 && (o->kind == kCircle || o->kind == kEllipse || o->kind == kRectangle))
        o->fillMode = a.fillMode;
    // The font goes through the setter and not straight into the payload, so that the text's box
    // is brought up to date with it.
    if (o->kind == kText) SetObjectAttribute(d, o, kFont, reinterpret_cast<std::intptr_t>(&a.font));
}

void SetAttributeOfObject(GraphDrawing* d, DrawingObject* o, int code, std::intptr_t value) {
    ApplyByKind(d, o, code, value, false);
}

int SetSegmentStyle(GraphDrawing* d, int segment, const GraphAttributes& a) {
    for (DrawingObject* o = d ? d->first : nullptr; o; o = o->next)
        if (Matches(o, segment)) StyleObject(d, o, a);
    return 1;
}

int SetDrawingAttribute(GraphDrawing* d, int code, std::intptr_t value) {
    if (!d) return 0;
    // Raster operations cannot be set for a whole drawing; kRop is refused here but accepted by
    // SetSegmentAttribute.
    if (code >= kRop || code < 0) {
        ErrorBox("Unknown Object Type in SetDrawingAttribute");
        return 0;
    }
    // Existing objects are changed first, each by the rules for its kind, and then the drawing's
    // own value is stored for GetDrawingAttribute. Visibility has no such value, so it reaches the
    // objects only.
    for (DrawingObject* o = d->first; o; o = o->next) ApplyByKind(d, o, code, value, true);
    switch (code) {
    case kColour: d->colour = COLORREF(value); break;
    case kFill: d->fill = COLORREF(value); break;
    case kPenStyle: d->penStyle = int(value); break;
    case kWidth: d->width = int(value); break;
    case kFillMode: d->fillMode = int(value); break;
    case kFont:
        if (value) d->font = *reinterpret_cast<const LOGFONT*>(value);
        break;
    default: break;
    }
    return 1;
}

int GetDrawingAttribute(GraphDrawing* d, int code) {
    if (!d) return 0;
    switch (code) {
    case kColour: return int(d->colour);
    case kFill: return int(d->fill);
    case kPenStyle: return d->penStyle;
    case kWidth: return d->width;
    case kFillMode: return d->fillMode;
    case kFont: ErrorBox("Use function GetDrawingFont"); return 0;
    default: return 0;
    }
}

void RefreshTextExtents(GraphDrawing* d, GraphReport* r) {
    if (!d) return;
    for (DrawingObject* o = d->first; o; o = o->next) {
        if (o->kind != kText || o->segment == kNoSegment) continue;
        // A copy, because the setter assigns to the very font that a pointer into the payload
        // would refer to.
        const LOGFONT f = static_cast<TextPayload*>(o->payload)->font;
        // Setting the same font again is enough after a resize or a change of extents: the
        // recorded mapping no longer matches, so the box is measured anew.
        SetObjectAttribute(d, o, kFont, reinterpret_cast<std::intptr_t>(&f));
    }
    // Axis titles come after the loop, when the texts of their segments already have their new
    // boxes.
    for (int k = 1; k <= 4; ++k)
        if (AxisRecord* a = AxisInUse(r, k)) RotateAxisTitle(d, a->segment);
}

}  // namespace gw

using namespace gw;

BRV_C_API int GetSegmentAttribute(GraphDrawing* d, int segment, int code) {
    return Guard<int>(0, [&]() -> int {
        if (code == kFont) {
            AdvisoryBox("Fonts can only be obtained using function GetSegmentFont");
            return 0;
        }
        // The first match in the list, and so normally the newest object, answers for the segment.
        for (const DrawingObject* o = d ? d->first : nullptr; o; o = o->next)
            if (segment == -1 || o->segment == segment) return GetObjectAttribute(d, o, code);
        return 0;
    });
}

BRV_C_API int SetSegmentAttribute(GraphDrawing* d, int segment, int code, std::intptr_t value) {
    return Guard<int>(0, [&]() -> int {
        if (!d) return 0;
        for (DrawingObject* o = d->first; o; o = o->next) {
            if (!Matches(o, segment)) continue;
            if (code > kRop || code < 0) {
                ErrorBox("Unknown Object Type in SetSegmentAttribute");
                return 0;
            }
            SetAttributeOfObject(d, o, code, value);
        }
        // A new font changes the boxes of the segment's texts, so RotateAxisTitle is run for it
        // once all of them have been set.
        if (code == kFont && segment != -1) RotateAxisTitle(d, segment);
        return 1;
    });
}

namespace gw {
// The segments of a trace that leave the drawing with it (its curve as the plot draws it, its
// symbols, contour labels and arrows), all forgotten by the trace.
void TakeTraceSegments(GraphReport* r, TraceVector* t, std::unordered_set<int>& ids) {
    // A polar curve takes up two segments and a rectangular one only one; kNoSegment fills the
    // spare place and is passed over below.
    const int kinds[] = {IsPolar(r) ? kSegPolarA : kSegRect, IsPolar(r) ? kSegPolarB : kNoSegment, kSegSymbol,
                         kSegContourLabel, kSegArrow};
    for (int k : kinds)
        if (k != kNoSegment && t->segments[k] != kNoSegment) ids.insert(t->segments[k]);
    for (int& s : t->segments) s = kNoSegment;
}
}  // namespace gw

// Removes what was drawn for the trace; its record stays in the report's table. Call it with no
// segment open, because DeleteSegments refuses otherwise and the trace has given up its segment
// numbers by then.
BRV_C_API int DeleteTraceFromGraphList(GraphReport* r, GraphDrawing* d, int trace, int redraw) {
    return Guard<int>(0, [&]() -> int {
        TraceVector* t = TraceAt(r, trace);
        if (!t || !d) return 0;
        // One walk over the drawing's objects for all of the trace's segments.
        std::unordered_set<int> ids;
        TakeTraceSegments(r, t, ids);
        DeleteSegments(d, ids);
        if (redraw) {
            InvalidateRect(d->window, nullptr, FALSE);
            UpdateWindow(d->window);
        }
        return 1;
    });
}
