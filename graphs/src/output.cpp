// Drawing output: rendering objects on the window at once, painting, printing into a
// rectangle, black on white, and the clipping geometry of lines, polylines and rectangles.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"

namespace gw {

namespace {

// A mode that is neither solid nor none goes to GDI as the hatch style itself. The caller owns the
// brush returned.
HBRUSH MakeBrush(int fillMode, COLORREF colour) {
    if (fillMode == kFillSolid) return CreateSolidBrush(colour);
    if (fillMode == kFillNone) return CreateBrushIndirect(LOGBRUSH{BS_NULL, 0, 0});
    return CreateHatchBrush(fillMode, colour);
}

// The pen and brush of the last object painted, kept for the next: the objects of a segment,
// painted one after another, mostly share their look.
class PaintTools {
public:
    PaintTools() = default;
    // The destructor deletes the handles, so a copy would delete the same pen and brush twice.
    PaintTools(const PaintTools&) = delete;
    PaintTools& operator=(const PaintTools&) = delete;
    ~PaintTools() {
        if (pen_) DeleteObject(pen_);
        if (brush_) DeleteObject(brush_);
    }
    // Neither is selected in a context when the next is asked for.
    HPEN pen(int style, int width, COLORREF colour) {
        // A returned handle lasts until the next request with a different look, which deletes it.
        // The null test makes the zero start values harmless and retries after a failed creation.
        if (!pen_ || style != penStyle_ || width != penWidth_ || colour != penColour_) {
            if (pen_) DeleteObject(pen_);
            pen_ = CreatePen(style, width, colour);
            penStyle_ = style, penWidth_ = width, penColour_ = colour;
        }
        return pen_;
    }
    HBRUSH brush(int fillMode, COLORREF colour) {
        if (!brush_ || fillMode != brushMode_ || colour != brushColour_) {
            if (brush_) DeleteObject(brush_);
            brush_ = MakeBrush(fillMode, colour);
            brushMode_ = fillMode, brushColour_ = colour;
        }
        return brush_;
    }

private:
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    int penStyle_ = 0, penWidth_ = 0, brushMode_ = 0;
    COLORREF penColour_ = 0, brushColour_ = 0;
};

// Where one object is rendered: the window (a mapped context) or a printed rectangle; a paint
// of a whole drawing shares its report and its pens and brushes.
struct Target {
    // With print set, Render takes hatch colours from the object's fill, and RestoreClip goes back
    // to printRect instead of removing the clip.
    bool print = false;
    RECT printRect{};
    int markerLabel = 0;
    // When null, Render looks the report up from the drawing for each object.
    GraphReport* report = nullptr;
    // When null, Render creates a pen and brush per object and deletes them itself; when set, they
    // stay owned by the PaintTools.
    PaintTools* tools = nullptr;
};

// Moves and lines of a clipped path, drawn as polylines of the points between moves.
class PenPath {
public:
    explicit PenPath(HDC dc) : dc_(dc) {}
    // The last run is drawn only here, so the path must end while the pen and clip region meant
    // for it are still selected.
    ~PenPath() { flush(); }
    void move(int x, int y) {
        flush();
        pts_.push_back(POINT{x, y});
    }
    void line(int x, int y) {
        // A line without a move before it starts and ends at its own point, so the run still has
        // the two points a polyline needs.
        if (pts_.empty()) pts_.push_back(POINT{x, y});
        pts_.push_back(POINT{x, y});
    }

private:
    void flush() {
        // A move that no line follows draws nothing and just sets the current position.
        if (pts_.size() >= 2)
            Polyline(dc_, pts_.data(), int(pts_.size()));
        else if (pts_.size() == 1)
            MoveToEx(dc_, pts_[0].x, pts_[0].y, nullptr);
        pts_.clear();
    }
    HDC dc_;
    std::vector<POINT> pts_;
};

void NormaliseTopLarger(const int* in, int* out) {
    // The result is left, larger y, right, smaller y: {10, 5, 0, 20} becomes {0, 20, 10, 5}. The
    // input is read again after the first write, so in and out must be different arrays.
    out[0] = std::min(in[0], in[2]);
    out[2] = std::max(in[0], in[2]);
    out[1] = std::max(in[1], in[3]);
    out[3] = std::min(in[1], in[3]);
}

// Expects a rectangle already in NormaliseTopLarger order; points on the edges count as inside.
bool Inside(const int* n, POINT p) { return p.x >= n[0] && p.x <= n[2] && p.y >= n[3] && p.y <= n[1]; }

// The device rectangle of a clip rectangle in world units, selected as the clip region.
void SelectWorldClip(HDC dc, const int* clip) {
    // GDI keeps clip regions in device units, so the corners are converted with the mapping now in
    // force, which must already be set. Taking minimum and maximum afterwards covers a mapping
    // that flips an axis.
    POINT p[2] = {{clip[0], clip[1]}, {clip[2], clip[3]}};
    LPtoDP(dc, p, 2);
    RECT r{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
    if (SelectClipRect(dc, &r) == 0) ErrorBox("Could not select clip region.");
}

void RestoreClip(HDC dc, const Target& t) {
    // A print has to return to its own rectangle; removing the clip altogether would let later
    // objects draw over the rest of the page.
    if (t.print)
        SelectClipRect(dc, &t.printRect);
    else
        SelectClipRect(dc, nullptr);
}

bool ZoomedPolarClip(const GraphReport* r, const DrawingObject* o) {
    return IsPolar(r) && o->clipFlag && r->polarScale < 1.0f;
}

// A title's date or time stamp is drawn only when the whole stamp line fits the width.
bool TitleStampFits(HDC dc, GraphDrawing* d, GraphReport* r, const DrawingObject* o, const TextPayload* t,
                    const Target& target) {
    // Only a text of the title segment that equals the report's date or time can be held back.
    if (o->segment != r->titleSegment) return true;
    if (std::strcmp(t->text, r->dateText) != 0 && std::strcmp(t->text, r->timeText) != 0) return true;
    char line[256];
    // The full line is measured although the caller draws one part of it, so date and time are
    // judged by the same width. The extent depends on the selected font, so RenderText selects the
    // text's font before calling this.
    std::snprintf(line, sizeof line, " %s  Tolvex Corporation - %s  %s ", r->dateText, GetSimulatorName(), r->timeText);
    SIZE ext;
    GetTextExtentPoint32(dc, line, int(std::strlen(line)), &ext);
    RECT ref = target.printRect;
    if (!target.print) GetClientRect(d->window, &ref);
    POINT p[2] = {{ref.left, ref.top}, {ref.right, ref.bottom}};
    // The text extent is in logical units, so the rectangle is converted to match; the absolute
    // values allow for a flipped axis.
    DPtoLP(dc, p, 2);
    return std::abs(int(ext.cx)) <= std::abs(p[1].x - p[0].x);
}

void RenderText(HDC dc, GraphDrawing* d, GraphReport* r, DrawingObject* o, const Target& target) {
    auto* t = static_cast<TextPayload*>(o->payload);
    if (o->clipFlag) {
        if (IsPolar(r)) {
            const double dist = std::sqrt(double(o->x) * o->x + double(o->y) * o->y);
            // Clipping tests the anchor point, not the extent of the text. In a polar report
            // clip[2] serves as a radius about the origin: an anchor at (30, 40) is at distance
            // 50, kept for a limit of 50 and dropped for 49.
            if (int(dist + 0.5) > o->clip[2]) return;
        } else if (o->x < o->clip[0] || o->x > o->clip[2] || o->y > o->clip[1] || o->y < o->clip[3]) {
            return;
        }
    }
    HFONT f = CreateFontIndirect(t->font);
    HGDIOBJ oldFont = SelectObject(dc, f);
    const UINT oldAlign = SetTextAlign(dc, UINT(t->align));
    SetTextColor(dc, o->colour);
    SetBkColor(dc, o->fill);
    if (TitleStampFits(dc, d, r, o, t, target)) TextOut(dc, o->x, o->y, t->text, int(std::strlen(t->text)));
    SetTextAlign(dc, oldAlign);
    // The font must leave the context before it is deleted.
    SelectObject(dc, oldFont);
    DeleteObject(f);
}

bool DrawSymbol(HDC dc, const DrawingObject* o, bool polar) {
    const int s = Lib().symbolHalf, x = o->x, y = o->y;
    const int kind = static_cast<const SymbolPayload*>(o->payload)->kind;
    // The shared shapes are tried first; the kinds handled below extend them, and a false result
    // lets Render report an unknown kind.
    if (DrawSymbolShape(dc, kind, x, y, s, s, false)) return true;
    switch (kind) {
    case 6: {
        // With s = 10, h is 15: a circle of radius 15 on a vertical line reaching 30 units to
        // either side of the point.
        const int h = int(1.5 * s);
        MoveToEx(dc, x, y - 2 * h, nullptr);
        LineTo(dc, x, y + 2 * h);
        Ellipse(dc, x - h, y - h, x + h, y + h);
        break;
    }
    case 7:
    case 8: {
        const int half = s / 2;
        // Kinds 7 and 8 are the same triangle, tip on the point, pointing opposite ways. Kind 7
        // has its base at y + 3s in a rectangular graph and at y - 3s in a polar one; kind 8 is
        // the reverse.
        const bool below = (kind == 7) != polar;
        const int by = below ? y + 3 * s : y - 3 * s;
        const POINT pts[4] = {{x, y}, {x - half, by}, {x + half, by}, {x, y}};
        Polygon(dc, pts, 4);
        break;
    }
    default: return false;
    }
    return true;
}

// The selected trace's world point at the marker index, when it exists.
bool MarkerPoint(const GraphReport* r, POINT* p) {
    // The stored marker index may not fit the selected trace, so it is checked against the point
    // count before use; on false, *p is left unwritten.
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    if (!t || !t->screenPoints || r->selectedPoint < 0 || r->selectedPoint >= t->pointCount) return false;
    *p = POINT{t->screenPoints[2 * r->selectedPoint], t->screenPoints[2 * r->selectedPoint + 1]};
    return true;
}

void Render(HDC dc, GraphDrawing* d, DrawingObject* o, const Target& target) {
    GraphReport* r = target.report ? target.report : ReportOf(d);
    if (!ValidPointer(r)) {
        ErrorBox(target.print ? "Failed to extract drawing structure in PrintObject"
                              : "Failed to extract drawing structure in drawrealtimeobject");
        return;
    }
    int oldRop = 0;
    // The old mode is saved and put back only for an object that sets one, so objects with
    // kRopNone draw in whatever mode the context already has.
    if (o->rop != kRopNone) oldRop = SetROP2(dc, o->rop);
    SetBkMode(dc, TRANSPARENT);
    // A hatch takes the fill colour in print but the line colour on the window. An empty brush
    // gets a constant 0, so objects that differ only in fill share one cached brush.
    const COLORREF brushColour = o->fillMode == kFillSolid  ? o->fill
                                 : o->fillMode == kFillNone ? 0
                                                            : (target.print ? o->fill : o->colour);
    HPEN pen = target.tools ? target.tools->pen(o->penStyle, o->width, o->colour)
                            : CreatePen(o->penStyle, o->width, o->colour);
    HBRUSH brush = target.tools ? target.tools->brush(o->fillMode, brushColour) : MakeBrush(o->fillMode, brushColour);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    // An unclipped line relies on this position as its start.
    MoveToEx(dc, o->x, o->y, nullptr);
    const bool polar = IsPolar(r);
    switch (o->kind) {
    case kLine: {
        auto* p = static_cast<LinePayload*>(o->payload);
        if (o->clipFlag) {
            POINT q1, q2;
            // When neither end can be brought to the rectangle, nothing is drawn.
            if (ClipLineToRect(o->clip, o->x, o->y, p->x2, p->y2, &q1, &q2)) {
                MoveToEx(dc, q1.x, q1.y, nullptr);
                LineTo(dc, q2.x, q2.y);
            }
        } else {
            LineTo(dc, p->x2, p->y2);
        }
        break;
    }
    case kPolyline: {
        auto* p = static_cast<PolylinePayload*>(o->payload);
        if (!p->points) break;
        // Both polyline clippers read an all-zero rectangle as a request not to clip.
        static const int kNoClip[4] = {0, 0, 0, 0};
        const int* clip = o->clipFlag ? o->clip : kNoClip;
        // Here the clip region cuts the drawing at the rectangle, while the clipper still drops
        // points outside its own shape, a circle for smithGridType 3 and a rectangle otherwise.
        // The region must be restored before the next object.
        if (ZoomedPolarClip(r, o)) {
            SelectWorldClip(dc, o->clip);
            if (r->smithGridType == 3)
                ClipPolylineToCircle(dc, p->points, p->count, clip);
            else
                ClipPolylineToRect(dc, p->points, p->count, clip);
            RestoreClip(dc, target);
        } else if (polar) {
            ClipPolylineToCircle(dc, p->points, p->count, clip);
        } else {
            ClipPolylineToRect(dc, p->points, p->count, clip);
        }
        break;
    }
    case kCircle: {
        const int rad = static_cast<CirclePayload*>(o->payload)->radius;
        const bool clip = ZoomedPolarClip(r, o);
        if (clip) SelectWorldClip(dc, o->clip);
        Ellipse(dc, o->x - rad, o->y - rad, o->x + rad, o->y + rad);
        if (clip) RestoreClip(dc, target);
        break;
    }
    case kEllipse: {
        auto* p = static_cast<CornerPayload*>(o->payload);
        Ellipse(dc, o->x, o->y, p->x2, p->y2);
        break;
    }
    case kText: RenderText(dc, d, r, o, target); break;
    case kRectangle: {
        auto* p = static_cast<CornerPayload*>(o->payload);
        if (o->clipFlag && !polar) {
            const int mine[4] = {o->x, o->y, p->x2, p->y2};
            Rect4 i;
            // The intersection is drawn as a rectangle of its own, so where the object is cut its
            // border runs along the clip edge.
            if (IntersectRects(o->clip, mine, &i)) Rectangle(dc, i.v[0], i.v[1], i.v[2], i.v[3]);
        } else {
            Rectangle(dc, o->x, o->y, p->x2, p->y2);
        }
        break;
    }
    case kArc: {
        auto* p = static_cast<ArcPayload*>(o->payload);
        const bool clip = ZoomedPolarClip(r, o);
        if (clip) SelectWorldClip(dc, o->clip);
        Arc(dc, p->left, p->top, p->right, p->bottom, o->x, o->y, p->ex, p->ey);
        if (clip) RestoreClip(dc, target);
        break;
    }
    case kSymbol: {
        POINT m;
        // The label is matched by position, not by identity: a symbol lying exactly on the
        // selected trace's marked point gets it.
        if (target.print && target.markerLabel && MarkerPoint(r, &m) && m.x == o->x && m.y == o->y)
            PrintMarkerLabel(dc, r, o->x, o->y);
        if (!DrawSymbol(dc, o, polar))
            ErrorBox(target.print ? "Unknown SymbolType in PrintObject" : "Unknown SymbolType in DrawRealtimeObject");
        break;
    }
    default: ErrorBox("DrawRealtimeObject: Unknown Object Type Code"); break;
    }
    // The old tools go back in before any deletion, since GDI can't properly delete a pen or brush
    // that is still selected. PaintTools depends on this too, because its next request may delete
    // the current ones.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    if (!target.tools) {
        DeleteObject(pen);
        DeleteObject(brush);
    }
    if (o->rop != kRopNone) SetROP2(dc, oldRop);
}

// Draws at once on the window, under the graph's mapping, the objects a filter accepts.
template <typename Accept>
void DrawOnWindow(GraphDrawing* d, int redraw, Accept accept) {
    if (!d || !ValidPointer(ReportOf(d))) return;
    HDC dc = GetDC(d->window);
    RECT rc;
    GetClientRect(d->window, &rc);
    // Object coordinates are in the graph's own units, so the mapping must be set before the first
    // Render and released before the context is given back.
    SetFullExtents(d->window, dc, rc);
    const Target screen;
    // This walks from first to last, the reverse of PaintSegment and PaintDrawing, so overlapping
    // objects can stack differently here.
    for (DrawingObject* o = d->first; o; o = o->next)
        if (accept(o)) Render(dc, d, o, screen);
    ReleaseFullExtents(dc);
    ReleaseDC(d->window, dc);
    // UpdateWindow repaints at once instead of waiting for the message queue, so the window is
    // redrawn by the time this returns.
    if (redraw) {
        InvalidateRect(d->window, nullptr, TRUE);
        UpdateWindow(d->window);
    }
}

void PaintMarkedTrace(HDC dc, GraphDrawing* d, GraphReport* r) {
    // In marker mode 2 the selected trace is painted a second time, after the other objects, which
    // puts it on top. A polar trace is spread over two segments, a rectangular one over one.
    if (r->markerMode != 2) return;
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    if (!t) return;
    if (IsPolar(r)) {
        PaintSegment(dc, d, t->segments[kSegPolarA]);
        PaintSegment(dc, d, t->segments[kSegPolarB]);
    } else {
        PaintSegment(dc, d, t->segments[kSegRect]);
    }
}

}  // namespace

// w and s are half the width and half the height. With polygons set, kinds 4 and 5 are filled with
// the current brush; otherwise they are traced with the pen alone. False means the kind isn't
// drawn here, and nothing has been drawn.
bool DrawSymbolShape(HDC dc, int kind, int x, int y, int w, int s, bool polygons) {
    auto seg = [&](int x1, int y1, int x2, int y2) {
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
    };
    auto outline = [&](std::initializer_list<POINT> pts) {
        if (polygons) {
            Polygon(dc, pts.begin(), int(pts.size()));
            return;
        }
        const POINT* p = pts.begin();
        MoveToEx(dc, p[0].x, p[0].y, nullptr);
        for (size_t i = 1; i < pts.size(); ++i) LineTo(dc, p[i].x, p[i].y);
        // Polygon closes its figure by itself; the traced version needs this last line back to the
        // start.
        LineTo(dc, p[0].x, p[0].y);
    };
    switch (kind) {
    case 0: Ellipse(dc, x - w, y - s, x + w, y + s); return true;
    case 1:
        seg(x - w, y, x + w, y);
        seg(x, y - s, x, y + s);
        return true;
    case 2: Rectangle(dc, x - w, y - s, x + w, y + s); return true;
    case 3:
        seg(x - w, y, x + w, y);
        seg(x, y - s, x, y + s);
        seg(x - w, y - s, x + w, y + s);
        seg(x - w, y + s, x + w, y - s);
        return true;
    case 4: outline({{x - w, y - s}, {x + w, y - s}, {x, y + s}}); return true;
    case 5: outline({{x - w, y}, {x, y - s}, {x + w, y}, {x, y + s}}); return true;
    default: return false;
    }
}

void DrawRealtimeObject(HDC dc, GraphDrawing* d, DrawingObject* o, int) {
    // No mapping is set here, so the caller must pass a context that already has the graph's
    // mapping.
    if (o) Render(dc, d, o, Target{});
}

void DrawObjectNow(GraphDrawing* d, DrawingObject* o) {
    // The object is found by its address in the drawing's list, so one that isn't linked there is
    // not drawn. Its visible flag isn't consulted.
    DrawOnWindow(d, 0, [o](const DrawingObject* x) { return x == o; });
}

void DrawRealtimeDrawing(GraphDrawing* d, int, int redraw) {
    DrawOnWindow(d, redraw, [](const DrawingObject* o) { return o->visible != 0; });
}

void PaintSegment(HDC dc, GraphDrawing* d, int segment) {
    if (!d || segment == kNoSegment) return;
    const Target screen;
    for (DrawingObject* o = d->last; o; o = o->previous)
        if (o->visible && o->segment == segment) Render(dc, d, o, screen);
}

void PaintDrawing(HDC dc, GraphDrawing* d, int, GraphReport* r) {
    if (!d || !ValidPointer(r)) return;
    {
        // The inner block ends the life of the shared pen and brush before the marked trace is
        // painted, which makes its own.
        PaintTools tools;
        Target screen;
        // Looked up once and shared, which saves a lookup for each object.
        screen.report = ReportOf(d);
        screen.tools = &tools;
        for (DrawingObject* o = d->last; o; o = o->previous)
            if (o->visible) Render(dc, d, o, screen);
    }
    PaintMarkedTrace(dc, d, r);
    // Draws a red cross over the whole client area, corner to corner, except while copying to the
    // clipboard. The value 255 is pure red, as a COLORREF keeps red in its lowest byte.
    if (r->specialFlag && !Lib().clipboardCopy) {
        RECT rc;
        GetClientRect(d->window, &rc);
        POINT p[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
        DPtoLP(dc, p, 2);
        HPEN red = CreatePen(PS_SOLID, 1, 255);
        HGDIOBJ old = SelectObject(dc, red);
        MoveToEx(dc, p[0].x, p[0].y, nullptr);
        LineTo(dc, p[1].x, p[1].y);
        MoveToEx(dc, p[0].x, p[1].y, nullptr);
        LineTo(dc, p[1].x, p[0].y);
        SelectObject(dc, old);
        DeleteObject(red);
    }
}

void PrintObject(GraphDrawing* d, DrawingObject* o, HDC dc, RECT rect, int markerLabel) {
    Target t;
    t.print = true;
    t.printRect = rect;
    t.markerLabel = markerLabel;
    if (o) Render(dc, d, o, t);
}

void ApplyMonochrome(GraphDrawing* d) {
    // Black lines on white fill. The old colours are overwritten in the drawing and not kept here,
    // so a caller that wants them back must save them first.
    SetDrawingAttribute(d, kColour, 0);
    SetDrawingAttribute(d, kFill, 0xffffff);
}

void PrintDrawing(GraphDrawing* d, HDC dc, RECT rect, int markerLabel) {
    GraphReport* r = ReportOf(d);
    if (!ValidPointer(r) || !ValidPointer(d)) {
        ErrorBox("Invalid Data Structures In PrintDrawing");
        return;
    }
    // The clip rectangle is in device units and is set before the mapping; RestoreClip returns to
    // the same rectangle after objects that narrow it.
    if (SelectClipRect(dc, &rect) == 0) ErrorBox("Could not create clip region");
    SetFullExtents(d->window, dc, rect);
    int markerColour = 0, markerRop = 0;
    // The marker is printed in black with a plain copy pen, which doesn't depend on what lies
    // beneath. These are attributes of the live drawing, so they are saved first and put back
    // after the objects are done.
    if (r->markerSegment != kNoSegment) {
        markerColour = GetSegmentAttribute(d, r->markerSegment, kColour);
        markerRop = GetSegmentAttribute(d, r->markerSegment, kRop);
        SetSegmentAttribute(d, r->markerSegment, kColour, 0);
        SetSegmentAttribute(d, r->markerSegment, kRop, R2_COPYPEN);
    }
    int accumulate = 0;
    bISAccumulate(&accumulate);
    for (DrawingObject* o = d->last; o; o = o->previous) {
        // Printing asks for visible to be exactly 1, whereas painting on the window accepts any
        // non-zero value.
        bool print = o->visible == 1;
        // With more than one trace, hidden symbols are printed too if their segment is some
        // trace's symbol segment, and so are hidden texts in such a segment while accumulating.
        if (!print && r->traceCount > 1 && (o->kind == kSymbol || (o->kind == kText && accumulate)))
            for (int i = 0; i < r->traceCount && !print; ++i)
                if (const TraceVector* t = TraceAt(r, i)) print = t->segments[kSegSymbol] == o->segment;
        if (print) PrintObject(d, o, dc, rect, markerLabel);
    }
    PaintMarkedTrace(dc, d, r);
    if (r->markerSegment != kNoSegment) {
        SetSegmentAttribute(d, r->markerSegment, kColour, markerColour);
        SetSegmentAttribute(d, r->markerSegment, kRop, markerRop);
    }
    ReleaseFullExtents(dc);
    SelectClipRect(dc, nullptr);
}

void PrintMarkerLabel(HDC dc, GraphReport* r, int x, int y) {
    LOGFONT lf;
    GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    // Zero height and width let the font mapper pick its default size; the other attributes come
    // from the system font.
    lf.lfHeight = 0;
    lf.lfWidth = 0;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT f = CreateFontIndirect(lf);
    if (!f) {
        ErrorBox("Indirect font creation failed.");
        return;
    }
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    const int i = r->selectedPoint;
    // The font already exists at this point, so this early return has to delete it.
    if (!t || i < 0 || i >= t->pointCount) {
        DeleteObject(f);
        return;
    }
    char text[128];
    if (IsPolar(r)) {
        double m, p;
        PolarPointToMagPhase(t->screenPoints[2 * i], t->screenPoints[2 * i + 1], r->polarScale, &m, &p);
        std::snprintf(text, sizeof text, "Mag: %G Phase: %G", m, p);
    } else {
        std::snprintf(text, sizeof text, "X: %G Y: %G", t->xValues ? t->xValues[i] : 0.0,
                      t->yValues ? t->yValues[i] : 0.0);
    }
    HGDIOBJ old = SelectObject(dc, f);
    const COLORREF oldColour = SetTextColor(dc, r->items[kItemTitles].colour);
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE);
    // The text starts half a symbol to the right of the point, so it doesn't begin on top of the
    // marker, and its baseline lies at y.
    TextOut(dc, x + Lib().symbolHalf, y, text, int(std::strlen(text)));
    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldColour);
    SelectObject(dc, old);
    DeleteObject(f);
}

// ---- Geometry.
bool LineIntersection(POINT a1, POINT a2, POINT b1, POINT b2, POINT* q) {
    // Works on the endless lines through the points, as y = m * x + k, so the result may lie
    // outside both segments. Callers must check its range. On false *q is left as it was.
    const float adx = float(a2.x - a1.x), ady = float(a2.y - a1.y);
    const float bdx = float(b2.x - b1.x), bdy = float(b2.y - b1.y);
    const bool av = std::fabs(adx) < 0.000001f, bv = std::fabs(bdx) < 0.000001f;
    // A vertical line gets its height as slope, as if it were one unit wide: an edge from (0, 100)
    // to (0, 0) counts as slope -100. Between its ends the x found is then less than or equal to
    // one unit off.
    const float ma = av ? ady : ady / adx, mb = bv ? bdy : bdy / bdx;
    const float ka = float(a2.y) - ma * float(a2.x), kb = float(b2.y) - mb * float(b2.x);
    if (std::fabs(ma - mb) < 0.000001f || (av && bv)) return false;
    q->x = Trunc((kb - ka) / (ma - mb));
    q->y = Trunc(kb - mb * (ka - kb) / (ma - mb));
    return true;
}

bool EdgeIntersection(const int* rect, POINT p1, POINT p2, int edge, POINT* q) {
    int n[4];
    // Edges are numbered 1 left, 2 larger y, 3 right and 4 smaller y; both clippers choose by
    // these numbers.
    NormaliseTopLarger(rect, n);
    const int l = n[0], t = n[1], rr = n[2], b = n[3];
    POINT e1, e2;
    switch (edge) {
    case 1:
        e1 = {l, t};
        e2 = {l, b};
        break;
    case 2:
        e1 = {l, t};
        e2 = {rr, t};
        break;
    case 3:
        e1 = {rr, t};
        e2 = {rr, b};
        break;
    case 4:
        e1 = {l, b};
        e2 = {rr, b};
        break;
    default: return false;
    }
    POINT c;
    if (!LineIntersection(e1, e2, p1, p2, &c)) return false;
    // Four units of slack absorb the truncation and the approximated verticals of
    // LineIntersection, so an accepted point may lie slightly outside the rectangle.
    if (c.x < l - 4 || c.x > rr + 4 || c.y < b - 4 || c.y > t + 4) return false;
    *q = c;
    return true;
}

bool ClipLineToRect(const int* rect, int x1, int y1, int x2, int y2, POINT* q1, POINT* q2) {
    int n[4];
    NormaliseTopLarger(rect, n);
    const POINT p1{x1, y1}, p2{x2, y2};
    bool any = false;
    // An end outside is moved to the horizontal edge it lies beyond, or failing that to the
    // vertical one. With the rectangle x 0 to 100, y 0 to 100, the line from (50, 50) to (100,
    // 150) has its second end moved to (75, 100). An end that reaches neither edge is copied
    // unchanged, so q1 and q2 are always written.
    auto clipEnd = [&](POINT p, POINT other, POINT* q) {
        if (Inside(n, p)) {
            *q = p;
            any = true;
            return;
        }
        const int h = p.y < n[3] ? 4 : (p.y > n[1] ? 2 : 0);
        if (h && EdgeIntersection(n, p, other, h, q)) {
            any = true;
            return;
        }
        const int v = p.x < n[0] ? 1 : (p.x > n[2] ? 3 : 0);
        if (v && EdgeIntersection(n, p, other, v, q)) {
            any = true;
            return;
        }
        *q = p;
    };
    clipEnd(p1, p2, q1);
    clipEnd(p2, p1, q2);
    return any;
}

void ClipPolylineToRect(HDC dc, const std::int32_t* pts, int n, const int* rect) {
    if (!pts || n < 1) return;
    auto P = [&](int i) { return POINT{pts[2 * i], pts[2 * i + 1]}; };
    const bool noClip = rect[0] == 0 && rect[1] == 0 && rect[2] == 0 && rect[3] == 0;
    const int left = rect[0], right = rect[2], lo = rect[3], hi = rect[1];  // lo <= y <= hi
    auto inside = [&](POINT p) { return p.x >= left && p.x <= right && p.y >= lo && p.y <= hi; };
    bool whole = noClip;
    // One comparison covers both sides because a value below the low edge wraps round: for 10 to
    // 20 the span is 10, so 15 gives 5 and passes, while 5 gives 4294967291 and fails. This holds
    // only for ordered edges, hence the test here.
    if (!whole && left <= right && lo <= hi) {
        // Inside as an unsigned distance from the low edge, one test a coordinate.
        const unsigned wide = unsigned(right) - unsigned(left), high = unsigned(hi) - unsigned(lo);
        unsigned out = 0;
        int i = 0;
#if defined(__SSE2__)
        // Two points at a time; the unsigned comparison as a signed one with the sign bit flipped.
        const __m128i flip = _mm_set1_epi32(INT_MIN);
        // The lanes follow the memory layout of two points, x, y, x, y.
        const __m128i low = _mm_setr_epi32(left, lo, left, lo);
        const __m128i span = _mm_xor_si128(_mm_setr_epi32(int(wide), int(high), int(wide), int(high)), flip);
        __m128i beyond = _mm_setzero_si128();
        for (; i + 2 <= n; i += 2) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pts + 2 * i));
            // Failures are gathered over the whole array without an early exit; a single bad
            // coordinate leaves bits set in the mask read after the loop.
            beyond = _mm_or_si128(beyond, _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(p, low), flip), span));
        }
        out = unsigned(_mm_movemask_epi8(beyond));
#endif
        // Takes the odd last point after the vector loop, or all points when that loop isn't
        // compiled in.
        for (; i < n; ++i)
            out |= unsigned(unsigned(pts[2 * i]) - unsigned(left) > wide) |
                   unsigned(unsigned(pts[2 * i + 1]) - unsigned(lo) > high);
        whole = !out;
    }
    if (whole) {
        // Nothing to cut: the points are drawn where they lie, without a copy.
        static_assert(sizeof(POINT) == 2 * sizeof(std::int32_t) && alignof(POINT) == alignof(std::int32_t));
        if (n >= 2)
            Polyline(dc, reinterpret_cast<const POINT*>(pts), n);
        else
            MoveToEx(dc, pts[0], pts[1], nullptr);
        return;
    }
    PenPath path(dc);
    // A point on the edge counts as inside but not as strictly inside: it needs no cut, so it
    // starts or ends a run as it stands.
    auto strictly = [&](POINT p) { return p.x > left && p.x < right && p.y > lo && p.y < hi; };
    auto clamp = [&](POINT p) {
        return POINT{std::clamp<LONG>(p.x, left, right), std::clamp<LONG>(p.y, std::min(lo, hi), std::max(lo, hi))};
    };
    int i = 0;
    while (i < n && !inside(P(i))) ++i;
    // With no point inside, nothing is drawn. An inverted rectangle also ends here, so clamp is
    // never called with its limits reversed.
    if (i == n) return;
    int next;
    if (i == 0) {
        path.move(P(0).x, P(0).y);
        next = 1;
    } else if (strictly(P(i))) {
        // The run starts at the previous point pulled to the rectangle: for 0 to 100 on both axes,
        // (-20, 50) before (30, 60) gives a start at (0, 50). Leaving next at i lets the loop draw
        // the line to the inside point.
        const POINT c = clamp(P(i - 1));
        path.move(c.x, c.y);
        next = i;
    } else {
        path.move(P(i).x, P(i).y);
        next = i + 1;
    }
    bool down = true;
    for (int j = next; j < n; ++j) {
        const POINT p = P(j), prev = P(j - 1);
        if (down) {
            if (inside(p)) {
                path.line(p.x, p.y);
                continue;
            }
            down = false;
            if (strictly(prev)) {
                // The y tests come last and win, so a point beyond a corner is cut against edge 2
                // or 4.
                int edge = 0;
                if (p.x < left) edge = 1;
                if (p.x > right) edge = 3;
                if (p.y < lo) edge = 4;
                if (p.y > hi) edge = 2;
                POINT q;
                if (edge && EdgeIntersection(rect, prev, p, edge, &q)) path.line(q.x, q.y);
            }
        } else if (inside(p)) {
            down = true;
            if (!strictly(p)) {
                path.move(p.x, p.y);
            } else {
                // An outside coordinate of the previous point snaps to its edge and an inside one
                // is taken from p: (-20, 50) before (30, 60) gives an entry at (0, 60), so the
                // piece runs level from the edge.
                const POINT m{prev.x < left ? left : (prev.x > right ? right : p.x),
                              prev.y < lo ? lo : (prev.y > hi ? hi : p.y)};
                path.move(m.x, m.y);
                path.line(p.x, p.y);
            }
        }
    }
}

void ClipPolylineToCircle(HDC dc, const std::int32_t* pts, int n, const int* rect) {
    if (!pts || n < 1) return;
    PenPath path(dc);
    if (rect[0] == 0 && rect[1] == 0 && rect[2] == 0 && rect[3] == 0) {
        path.move(pts[0], pts[1]);
        for (int i = 1; i < n; ++i) path.line(pts[2 * i], pts[2 * i + 1]);
        return;
    }
    // The circle has the rectangle's centre and half its width as radius; the height sets only the
    // centre. The squares are 64-bit because a distance of 50000 already overflows an int when
    // squared.
    const long long kx = (rect[0] + rect[2]) / 2, ky = (rect[1] + rect[3]) / 2;
    const long long rad2 = (rect[2] - kx) * (rect[2] - kx);
    auto inside = [&](int i) {
        const long long dx = std::llabs(std::llabs(pts[2 * i]) - std::llabs(kx));
        const long long dy = std::llabs(std::llabs(pts[2 * i + 1]) - std::llabs(ky));
        // For {-100, 100, 100, -100} the point (60, 80) gives 10000 against 10000 and is inside,
        // while (61, 80) gives 10121 and is out.
        return dx * dx + dy * dy <= rad2;
    };
    bool down = false;
    for (int i = 0; i < n; ++i) {
        // Lines aren't cut at the circle: a segment is drawn when both its ends are inside, and an
        // outside point ends the run.
        if (!inside(i)) {
            down = false;
        } else if (down) {
            path.line(pts[2 * i], pts[2 * i + 1]);
        } else {
            path.move(pts[2 * i], pts[2 * i + 1]);
            down = true;
        }
    }
}

bool IntersectRects(const int* a, const int* b, Rect4* out) {
    int A[4], B[4];
    NormaliseTopLarger(a, A);
    NormaliseTopLarger(b, B);
    // Rectangles that merely touch don't intersect: spans 0 to 10 and 10 to 20 fail. A b of zero
    // width lying within a still passes.
    const bool xs = (B[0] >= A[0] && B[0] < A[2]) || (B[2] > A[0] && B[2] <= A[2]) || (B[0] < A[0] && B[2] > A[2]);
    const bool ys = (B[1] > A[3] && B[1] <= A[1]) || (B[3] >= A[3] && B[3] < A[1]) || (B[1] > A[1] && B[3] < A[3]);
    if (!xs || !ys) return false;
    // The result keeps the larger y in v[1]: {0, 10, 10, 0} and {5, 20, 20, 5} give {5, 10, 10,
    // 5}.
    out->v[0] = std::max(A[0], B[0]);
    out->v[1] = std::min(A[1], B[1]);
    out->v[2] = std::min(A[2], B[2]);
    out->v[3] = std::max(A[3], B[3]);
    return true;
}

void SquareDragRect(int x1, int y1, int x2, int y2, Rect4* out) {
    // The longer side sets the size and (x1, y1) stays fixed, with the square growing in the
    // direction of the drag: (10, 10) to (50, 25) gives {10, 10, 50, 50}. Here v[1] is the smaller
    // y, the reverse of IntersectRects.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    int cx = x2, cy = y2;
    if (dy < dx)
        cy = y2 < y1 ? y1 - dx : y1 + dx;
    else
        cx = x2 < x1 ? x1 - dy : x1 + dy;
    out->v[0] = std::min(x1, cx);
    out->v[2] = std::max(x1, cx);
    out->v[1] = std::min(y1, cy);
    out->v[3] = std::max(y1, cy);
}

}  // namespace gw

using namespace gw;

BRV_C_API int DrawRealtimeSegment(GraphDrawing* d, int segment, int, int redraw) {
    return Guard<int>(0, [&]() -> int {
        // Segment -1 accepts all objects. The visible flag isn't tested, so hidden ones are drawn
        // as well.
        DrawOnWindow(d, redraw, [segment](const DrawingObject* o) { return segment == -1 || o->segment == segment; });
        return 1;
    });
}

BRV_C_API int SetGraphColorMono(HWND frame) {
    return Guard<int>(0, [&]() -> int {
        GraphReport* r = ReportOfFrame(frame);
        GraphDrawing* d = ValidPointer(r) ? DrawingOf(r) : nullptr;
        // Returns 0 without changing anything if the frame leads to no valid report or drawing.
        if (!ValidPointer(d)) return 0;
        ApplyMonochrome(d);
        d->monoPrint = 1;
        return 1;
    });
}
