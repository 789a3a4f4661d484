// Graph window input: the drawing child's message handler with its painting, scrolling, mouse
// and keys; the zoom, pan and scroll arithmetic of the visible window; the data marker moved by
// keys; tags started at the marker.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gwbase.h"
#include "plugkit/plugmsg.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"

namespace gw {

namespace {

// Turns the window messages of the drawing child into changes of the report, the drawing and the
// shared Interaction state, then asks for a repaint or a rebuild. GraphChildHandler receives each
// message and hands it to a painter, scroller, mouse or key routine. A mouse gesture spans several
// messages: the press arms flags in UI(), moves update the rectangle, label or tag, and the
// release finishes it. Zoom, pan and scroll all work on fullExtents, the visible part of the
// logical space, so any change to its edge order affects all three.
constexpr UINT kCmdDelete = 495, kCmdDataMarker = 258;
// In scroll bar units, five to one visible window: a line step moves the view a fifth of its width
// or height and a page step a whole one. ScrollVisibleWindow divides the window by the same five.
constexpr int kPageStep = 5, kLineStep = 1;

// The whole logical space of a plot: polar -3000..3000 with y up, rectangular 0..6000 with y down.
struct Space {
    // The edges are named as seen on screen, so top is greater than bottom in a polar space. Code
    // that needs the numeric range has to take the minimum and maximum of the two.
    int left, top, right, bottom;
};
Space WholeSpace(const GraphReport* r) {
    return IsPolar(r) ? Space{-3000, 3000, 3000, -3000} : Space{0, 0, 6000, 6000};
}

// The four corners of a drag in one DC set to the full extents of the drawing child.
class GraphDC {
public:
    // The mapping is set on the borrowed DC at once, so that each conversion and focus rectangle
    // of this object uses the same world coordinates.
    explicit GraphDC(HWND w) : w_(w), dc_(GetDC(w)) {
        RECT rc;
        GetClientRect(w, &rc);
        SetFullExtents(w, dc_, rc);
    }
    // The mapping is released while the DC is still held; ReleaseDC has to come last. Keep these
    // objects in short scopes, as a DC from GetDC must be given back.
    ~GraphDC() {
        ReleaseFullExtents(dc_);
        ReleaseDC(w_, dc_);
    }
    // A copy would release the same DC twice.
    GraphDC(const GraphDC&) = delete;
    GraphDC& operator=(const GraphDC&) = delete;
    HDC dc() const { return dc_; }
    POINT ToWorld(POINT p) const {
        DPtoLP(dc_, &p, 1);
        return p;
    }
    POINT ToDevice(POINT p) const {
        LPtoDP(dc_, &p, 1);
        return p;
    }
    void ToWorld(int* rect) const { Convert(rect, false); }
    void ToDevice(int* rect) const { Convert(rect, true); }
    // The platform's focus rectangle (XOR: drawn twice it is gone) around a world rectangle.
    void Focus(const int* world) const {
        // The edges are sorted because a drag may run leftwards and because polar y grows upwards,
        // while a RECT expects left below right and top below bottom.
        RECT box{std::min(world[0], world[2]), std::min(world[1], world[3]), std::max(world[0], world[2]),
                 std::max(world[1], world[3])};
        DrawFocusRect(dc_, &box);
    }

private:
    // Converts two opposite corners in place and keeps their order, without sorting. The callers
    // rely on that, since elements 0 and 1 may be the anchor of a drag.
    void Convert(int* rect, bool toDevice) const {
        POINT p[2] = {{rect[0], rect[1]}, {rect[2], rect[3]}};
        if (toDevice)
            LPtoDP(dc_, p, 2);
        else
            DPtoLP(dc_, p, 2);
        rect[0] = p[0].x;
        rect[1] = p[0].y;
        rect[2] = p[1].x;
        rect[3] = p[1].y;
    }
    HWND w_;
    HDC dc_;
};

// The GET_ macros keep the sign, which matters while the mouse is captured: a pixel left of or
// above the child has negative coordinates.
POINT PixelOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }
// Each coordinate keeps 16 bits. World points from -3000 to 6000 fit in a signed 16-bit half, so
// they can be passed to the read-outs in the same form as mouse positions.
LPARAM Packed(POINT p) { return MAKELPARAM(p.x, p.y); }

// A point of the trace whose logical position lies in the plot rectangle (its edges in the order
// that makes the test work in either direction of y).
bool PointVisible(const GraphReport* r, const TraceVector* t, int p) {
    // Points that were never mapped to the plot, and indexes outside the trace, count as not
    // visible, so the key loops can call this without testing first.
    if (!t || !t->screenPoints || p < 0 || p >= t->pointCount) return false;
    const int x = t->screenPoints[2 * p], y = t->screenPoints[2 * p + 1];
    const int top = std::min(r->plotRect[1], r->plotRect[3]), bottom = std::max(r->plotRect[1], r->plotRect[3]);
    return x >= r->plotRect[0] && x <= r->plotRect[2] && y >= top && y <= bottom;
}

// Starts a tag at the marker's point. With pending set, the tag waits in UI() for its second
// point, which comes from another D key or from the next release of the left button.
void NewMarkerTag(GraphReport* r, GraphDrawing* d, bool pending) {
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    if (!t || !t->screenPoints || !MarkerValueValid(r)) return;
    // screenPoints holds x and y in turn: point 3 has its x at index 6 and its y at index 7.
    const POINT at{t->screenPoints[2 * r->selectedPoint], t->screenPoints[2 * r->selectedPoint + 1]};
    const int id = NewTag(r);
    // An id of 0 means that no tag was made, and the pending state stays as it was.
    if (!id) return;
    SetTagSlot(r, id, 0);
    SetTagPoint1(r, id, at.x, at.y);
    RebuildTag(r, d, id);
    UI().tagPending = pending;
    UI().pendingTag = id;
    UI().tagAnchor = at;
}

// Expects pendingTag to name the tag started before. The second point goes in before the rebuild,
// which draws the tag from its stored points.
void CompletePendingTag(GraphReport* r, GraphDrawing* d, int x, int y) {
    SetTagSlot(r, UI().pendingTag, 1);
    SetTagPoint2(r, UI().pendingTag, x, y);
    RebuildTag(r, d, UI().pendingTag);
    UI().tagPending = false;
}

// Escape and the right button: every armed mode ends.
void CancelArmedModes(GraphReport* r) {
    Interaction& ui = UI();
    SetFrameCursor(r, kCursorGraph);
    ui.zoomArmed = ui.labelAdding = ui.panArmed = false;
    if (r->markerMode == 3) r->markerMode = 0;
    // Undoes the capture and the cursor clipping that ArmZoom set up; left in place, they would
    // keep the mouse tied to this child.
    ReleaseCapture();
    ClipCursor(nullptr);
}

void Paint(HWND w, GraphReport* r, GraphDrawing* d, HDC given) {
    if (!ValidPointer(d) || !ValidPointer(r)) {
        ErrorBox("Invalid Pointer At Graphics Paint");
        return;
    }
    if (r->traceCount == 0) return;
    BeginWaitCursor();
    PAINTSTRUCT ps;
    // A DC given by the caller is drawn on directly and is neither begun nor ended here.
    // BeginPaint and EndPaint stay paired under the same condition.
    HDC dc = given ? given : BeginPaint(w, &ps);
    const int rop = SetROP2(dc, R2_COPYPEN);
    SetBkMode(dc, TRANSPARENT);
    RECT rc;
    GetClientRect(w, &rc);
    SetFullExtents(w, dc, rc);
    PaintDrawing(dc, d, 0, r);
    SetROP2(dc, rop);
    SetBkMode(dc, OPAQUE);
    // The mapping goes before EndPaint, as the DC must not be touched after that.
    ReleaseFullExtents(dc);
    if (!given) EndPaint(w, &ps);
    EndWaitCursor();
    // The wait cursor has replaced the frame's cursor, so the one that fits the current mode is
    // set again.
    SetFrameCursor(r, UI().zoomArmed ? kCursorZoom : kCursorGraph);
    if (r->sliderWindow && IsWindow(r->sliderWindow)) InvalidateRect(r->sliderWindow, nullptr, TRUE);
    RefreshTagWindows(r);
}

// Works out the new bar position and leaves moving the view to ScrollVisibleWindow. That function
// moves by the code for lines and pages and by the position for the thumb, so the step sizes must
// agree in both.
void Scroll(GraphReport* r, int bar, WPARAM wp) {
    const int code = LOWORD(wp);
    int position = GetScrollPos(r->graphicChild, bar);
    const int maximum = UI().scrollMax[bar];
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        // At the end of the range nothing moves, which also spares a repaint.
        if (position <= 0) return;
        position = std::max(0, position - (code == SB_PAGEUP ? kPageStep : kLineStep));
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (position >= maximum) return;
        position = std::min(maximum, position + (code == SB_PAGEDOWN ? kPageStep : kLineStep));
        break;
    case SB_THUMBPOSITION:
    // The thumb position arrives in the high 16 bits of wParam.
    case SB_THUMBTRACK: position = short(HIWORD(wp)); break;
    default: return;
    }
    ScrollVisibleWindow(r, bar, code, position);
}

// The modes are tried in a fixed order and the first that applies takes the move: data marker,
// label, zoom rectangle, then the dragging of a tag end. The floating read-out comes before them
// all.
void MouseMove(HWND w, GraphReport* r, GraphDrawing* d, WPARAM keys, LPARAM lp) {
    Interaction& ui = UI();
    const POINT pixel = PixelOf(lp);
    const POINT p = ClientToWorld(w, pixel);
    if (Lib().floatCursor) ShowCursorReadout(r, Packed(p), 1, 1);
    if (r->markerMode == 1) {
        // A result of 0 means the marker found no point to go to. The message names the reason,
        // and marker mode ends so that the box does not come up again with each further move.
        if (!MoveMarkerToward(r, d, r->selectedTrace, p.x, p.y)) {
            const TraceVector* t = TraceAt(r, r->selectedTrace);
            ErrorBox(!t                   ? "No trace selected. Exiting marker mode"
                     : t->pointCount == 0 ? "Selected trace has no displayable points. Exiting marker mode."
                                          : "Trace has no points in the graph area.");
            LeaveMarkerMode(r, d);
            ShowCursorReadout(r, lp, 1, 0);
            return;
        }
        RefreshLegendReadouts(r);
        ShowCursorReadout(r, Packed(p), 1, 1);
        return;
    }
    if (ui.labelAdding || ui.labelDragging) {
        if (r->markerMode != 3) return;
        LabelRecord* l = nullptr;
        // A label being added is the newest one, so it is the last in the array.
        if (ui.labelAdding && r->labelCount > 0) l = r->labels[r->labelCount - 1];
        // The left button has to be the only one of the three held down. The label dragged is the
        // one whose segment is picked, and labelMoved tells ButtonUp that it needs drawing again.
        if (ui.labelDragging && (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == MK_LBUTTON) {
            ui.labelMoved = true;
            for (int j = 0; j < r->labelCount && !l; ++j)
                if (r->labels[j] && r->labels[j]->segment == r->pickedSegment) l = r->labels[j];
        }
        if (!l) return;
        // The placing window is made on the first move and then follows the mouse in client
        // pixels, while the label's own position is kept in world units.
        if (!l->window || !IsWindow(l->window))
            l->window = ShowLabelWindowAt(d, r, l->text, pixel.x, pixel.y);
        else {
            if (!IsWindowVisible(l->window)) ShowWindow(l->window, SW_SHOW);
            MoveLabelWindow(d, r, l->window, pixel.x, pixel.y);
        }
        l->x = p.x;
        l->y = p.y;
        return;
    }
    if (ui.zoomArmed) {
        SetFrameCursor(r, kCursorZoom);
        if (!ui.zoomDragging || GetCapture() != w) return;
        GraphDC g(w);
        if (IsPolar(r)) {
            // The old rectangle is drawn again before its coordinates change. As the drawing is
            // XOR, erasing at any other coordinates would leave marks on the graph.
            g.Focus(ui.focusRect);
            // In a polar chart zoomRect keeps the anchor and focusRect holds the rectangle on
            // screen. The square is formed in device pixels, where it is a square to the eye, and
            // then taken back to world units.
            int anchor[4] = {ui.zoomRect[0], ui.zoomRect[1], ui.zoomRect[0], ui.zoomRect[1]};
            g.ToDevice(anchor);
            Rect4 square;
            SquareDragRect(anchor[0], anchor[1], pixel.x, pixel.y, &square);
            int world[4] = {square.v[0], square.v[1], square.v[2], square.v[3]};
            g.ToWorld(world);
            std::copy(world, world + 4, ui.focusRect);
            g.Focus(ui.focusRect);
        } else {
            g.Focus(ui.zoomRect);
            int device[4] = {ui.zoomRect[0], ui.zoomRect[1], ui.zoomRect[2], ui.zoomRect[3]};
            g.ToDevice(device);
            // Element 1 is kept as the upper edge and element 3 as the lower, so the anchor's y
            // changes places when the mouse crosses it. With the anchor at y 200, a move to 150
            // gives 150 and 200 with dragFlips set; a move on to 260 gives 200 and 260 with it
            // cleared.
            if (!ui.dragFlips) {
                if (pixel.y > device[1]) {
                    device[3] = pixel.y;
                } else {
                    ui.dragFlips = true;
                    device[3] = device[1];
                    device[1] = pixel.y;
                }
            } else {
                if (pixel.y < device[3]) {
                    device[1] = pixel.y;
                } else {
                    ui.dragFlips = false;
                    device[1] = device[3];
                    device[3] = pixel.y;
                }
            }
            // The x edges are not swapped: element 0 stays the anchor, and a leftward drag simply
            // has a smaller element 2.
            device[2] = pixel.x;
            g.ToWorld(device);
            std::copy(device, device + 4, ui.zoomRect);
            g.Focus(ui.zoomRect);
        }
        return;
    }
    if ((keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == MK_LBUTTON && TagDragging()) {
        // A move that TagDragMove refuses ends the drag at once.
        if (!TagDragMove(r, d, pixel.x, pixel.y)) TagDragEnd(r, d);
    }
    SetFrameCursor(r, kCursorGraph);
}

// Modes come first here as well: an armed zoom takes the press, then the two marker modes, then an
// open Properties dialog. What remains is a plain pick, which may begin the dragging of a tag end
// or a label.
void ButtonDown(HWND w, GraphReport* r, GraphDrawing* d, LPARAM lp) {
    Interaction& ui = UI();
    const POINT pixel = PixelOf(lp);
    const POINT p = ClientToWorld(w, pixel);
    if (ui.zoomArmed) {
        ui.zoomDragging = true;
        ui.dragFlips = false;
        // Both corners start at the pressed point, so the rectangle is empty until the first move.
        // Even elements take x and odd ones y.
        for (int k = 0; k < 4; ++k) ui.zoomRect[k] = k % 2 ? p.y : p.x;
        std::copy(ui.zoomRect, ui.zoomRect + 4, ui.focusRect);
        ShowGraphStatus("");
        return;
    }
    if (r->markerMode == 1) {
        // The pick may change selectedTrace, so the old value is kept to tell a press on another
        // trace from one on the same trace or on none.
        const int before = r->selectedTrace;
        const int seg = PickTraceSegment(r, d, p.x, p.y);
        if (seg != -1 && r->selectedTrace != before) {
            // Seeded with the present index, so that the marker keeps it if the search writes no
            // result.
            int point = r->selectedPoint;
            FindMarkerTarget(r, r->selectedTrace, p.x, p.y, &point);
            r->selectedPoint = point;
            HiliteSegment(r, d, seg);
            ScrollLegendToTrace(r, LegendOf(r), r->selectedTrace);
            MoveMarkerCursor(r, d, r->selectedPoint);
        } else {
            MoveMarkerCursor(r, d, r->selectedPoint);
            // A press that does not change the trace starts a tag at the pressed point. ButtonUp
            // gives it a second point if the mouse has gone far enough.
            if (r->selectedTrace == before && MarkerValueValid(r)) {
                const int id = NewTag(r);
                if (id) {
                    SetTagSlot(r, id, 0);
                    SetTagPoint1(r, id, p.x, p.y);
                    RebuildTag(r, d, id);
                    ui.tagPending = true;
                    ui.pendingTag = id;
                    ui.tagAnchor = p;
                }
            }
        }
        return;
    }
    if (r->markerMode == 2 && r->sliderWindow) {
        int trace = r->selectedTrace;
        // The search may settle on another trace than the selected one, so trace goes in and out.
        // Selection, marker and slider are then all set from the same pair of trace and point.
        const int point = NearestMarkerPoint(r, d, Packed(p), &trace);
        if (point < 0) return;
        r->selectedTrace = trace;
        r->selectedPoint = point;
        MoveMarkerCursor(r, d, point);
        // On polar charts the slider counts the points of the trace; on rectangular plots it runs
        // over merged X positions, so the index has to be translated.
        const int position = IsPolar(r) ? point : SliderPosition(r, point, trace);
        SetSliderPosition(r->sliderWindow, position, trace);
        RefreshLegendReadouts(r);
        return;
    }
    if (IsPropertyDialogOpen()) {
        if (const int seg = PickSegment(r, d, p.x, p.y); seg != -1) {
            HiliteSegment(r, d, seg);
            if (r->selectedTrace >= 0) ScrollLegendToTrace(r, LegendOf(r), r->selectedTrace);
        }
        int segments[2] = {kNoSegment, kNoSegment};
        // Runs before the selection is dropped, so that it still sees what is picked at this
        // moment. A negative kind stands for nothing to describe.
        const int kind = DescribePick(r, p.x, p.y, segments);
        UnHiliteSegment(r, d);
        if (kind >= 0) ShowItemProperties(d, r, kind, segments);
        return;
    }
    const int seg = PickSegment(r, d, p.x, p.y);
    if (seg == -1) {
        UnHiliteSegment(r, d);
        ShowCursorReadout(r, Packed(p), 0, 0);
        return;
    }
    HiliteSegment(r, d, seg);
    if (r->selectedTrace >= 0) ScrollLegendToTrace(r, LegendOf(r), r->selectedTrace);
    if (TagOfSegment(r, seg)) {
        // The end of the tag nearer to the press is the one that will follow the mouse.
        TagDragBegin(NearerTagEnd(r, p.x, p.y));
        return;
    }
    for (int j = 0; j < r->labelCount; ++j)
        if (r->labels[j] && r->labels[j]->segment == seg) {
            // Mode 3 and labelDragging go together: MouseMove ignores the label unless both are
            // set, and ButtonUp clears both.
            ui.labelDragging = true;
            r->markerMode = 3;
        }
}

void ZoomButtonUp(HWND w, GraphReport* r, LPARAM lp) {
    Interaction& ui = UI();
    SetFrameCursor(r, kCursorGraph);
    ui.zoomArmed = false;
    ReleaseCapture();
    BeginWaitCursor();
    ClipCursor(nullptr);
    {
        GraphDC g(w);
        // A polar drag left the final square in focusRect, so it is copied to where
        // ApplyZoomRectangle looks for it.
        if (IsPolar(r)) std::copy(ui.focusRect, ui.focusRect + 4, ui.zoomRect);
        // One more XOR drawing removes the rectangle. It has to happen while zoomRect is still in
        // world units; afterwards the rectangle is turned into device pixels, which is the form
        // ApplyZoomRectangle expects.
        g.Focus(ui.zoomRect);
        g.ToDevice(ui.zoomRect);
        SetBkMode(g.dc(), TRANSPARENT);
    }
    // An answer of 1 means that axis limits changed and the graph has to be built anew. With 0 the
    // drawing stays as it is and a repaint under the window's extents is enough.
    if (ApplyZoomRectangle(w, r, lp) == 1) {
        r->zoomed = 1;
        for (int k = 0; k < 5; ++k)
            if (AxisRecord* a = AxisInUse(r, k)) a->userScaled = 1;
        if (!UpdateGraphicsMDIWindow(r, 0))
            CloseGraphWindow(r->frame);
        else
            PaintTraceLegendWin(r);
    } else {
        r->zoomed = 1;
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        PaintTraceLegendWin(r);
        if (IsPolar(r)) LayoutGraphFrame(r->frame, 10, 0, 0);
    }
    EndWaitCursor();
    ui.zoomDragging = false;
}

// The button-up's answer: 1 when the window went away with the graph.
int ButtonUp(HWND w, GraphReport* r, GraphDrawing* d, LPARAM lp) {
    Interaction& ui = UI();
    const POINT p = ClientToWorld(w, PixelOf(lp));
    if (ui.tagPending) {
        // The wait ends with this release whether or not the tag gets a second point, and a tag
        // started by the D key is covered too. The mouse must have moved away from the anchor in
        // both x and y; otherwise the tag keeps its first point alone.
        ui.tagPending = false;
        const bool apartX = !EQUAL_float(float(p.x), float(ui.tagAnchor.x), 5.0f);
        const bool apartY = !EQUAL_float(float(p.y), float(ui.tagAnchor.y), 5.0f);
        if (apartX && apartY && MarkerValueValid(r)) CompletePendingTag(r, d, p.x, p.y);
        return 0;
    }
    if (ui.zoomArmed && ui.zoomDragging && GetCapture() == w) {
        // Read before the zoom, because closing the graph can take the report with it.
        const HWND frame = r->frame;
        ZoomButtonUp(w, r, lp);
        return IsWindow(frame) ? 0 : 1;
    }
    if (ui.labelAdding) {
        if (r->labelCount > 0) FinishLabel(d, r, r->labelCount - 1, 1);
        ui.labelAdding = false;
        r->markerMode = 0;
        return 0;
    }
    if (ui.labelDragging) {
        // A press and release without a move leaves the label as it was drawn.
        if (ui.labelMoved)
            for (int j = 0; j < r->labelCount; ++j)
                if (r->labels[j] && r->labels[j]->segment == r->pickedSegment) {
                    UnHiliteSegment(r, d);
                    FinishLabel(d, r, j, 1);
                    break;
                }
        ui.labelDragging = ui.labelMoved = false;
        r->markerMode = 0;
        return 0;
    }
    TagDragEnd(r, d);
    return 0;
}

void DoubleClick(HWND w, GraphReport* r, GraphDrawing* d, LPARAM lp) {
    if (r->markerMode == 1) return;
    // An open dialog is brought back from its icon at most and never opened twice; in plain
    // picking the first press of the double click has already pointed it at the part.
    if (HWND dlg = PropertyDialogWindow()) {
        if (IsIconic(dlg)) ShowWindow(dlg, SW_RESTORE);
        return;
    }
    ShowPropertiesAt(w, r, d, PixelOf(lp));
}

// Message 1275: the graph drawn into a printer's context, then rebuilt for the screen.
void RenderInto(HWND w, GraphReport* r, HDC dc) {
    SetROP2(dc, R2_COPYPEN);
    const int W = GetDeviceCaps(dc, HORZRES), H = GetDeviceCaps(dc, VERTRES);
    // Leaves the right fifth of the page free: a width of 5000 gives the graph 4000.
    RECT rect{0, 0, W - W / 5, H};
    // A polar chart with tags also gives up a strip at the bottom, a tenth of the height when
    // zoomed and a sixteenth otherwise.
    if (IsPolar(r) && r->tagHead) rect.bottom = H - (r->zoomed ? H / 10 : H / 16);
    // Hidden while the report is laid out for the page, and shown again after the rebuild for the
    // screen.
    ShowWindow(w, SW_HIDE);
    GraphDrawing* d = DrawingOfChild(w);
    const bool mono = d && d->monoPrint;
    // The page shows the traces in their own colours: the selection is the screen's alone.
    const int picked = r->pickedSegment;
    r->pickedSegment = kNoSegment;
    if (RecreateGraph(r, dc, &rect, 0) && d) {
        // The printer's drawing is made afresh in the report's colours: the monochrome asked for
        // goes on it again.
        if (mono) ApplyMonochrome(d);
        PrintDrawing(d, dc, rect, 0);
    }
    // Put back before the second rebuild, so that the screen shows the selection again.
    r->pickedSegment = picked;
    RecreateGraph(r, nullptr, nullptr, 0);
    ShowWindow(w, SW_SHOW);
    // The tag windows are given the full height, including the strip kept free above. SendMessage
    // returns after the window has handled the message, so the address of the local rectangle is
    // good for the whole call.
    if (IsPolar(r)) rect.bottom = H;
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag && n->tag->window && IsWindow(n->tag->window))
            SendMessage(n->tag->window, WM_GRAPH_RENDER, WPARAM(dc), LPARAM(&rect));
}

}  // namespace

void SetFrameCursor(const GraphReport* r, int which) {
    if (r && r->frame) SendMessage(r->frame, kMsgFrameCursor, WPARAM(which), 0);
}

void ShowFreqWindow(GraphReport* r, bool show) {
    if (!IsPolar(r) || !r->graphicChild) return;
    if (HWND fw = static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FREQ_WIN)))
        ShowWindow(fw, show ? SW_SHOW : SW_HIDE);
}

int CurveSegmentOf(const GraphReport* r, const TraceVector* t) {
    return IsPolar(r) ? t->segments[kSegPolarB] : t->segments[kSegRect];
}

bool MarkerValueValid(const GraphReport* r) {
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    // The index is checked before the value is read, and ValidDataPoint answers 0 for real data.
    // Screen points are not covered by this test.
    return t && r->selectedPoint >= 0 && r->selectedPoint < t->pointCount && t->yValues &&
           ValidDataPoint(t->yValues[r->selectedPoint]) == 0;
}

void LeaveMarkerMode(GraphReport* r, GraphDrawing* d) {
    r->markerMode = 0;
    EraseMarkerCursor(r, d);
    UnHiliteSegment(r, d);
    PaintTraceLegendWin(r);
    ReleaseCapture();
}

// Prepares the drag that ButtonDown, MouseMove and ButtonUp carry out. The geometry decides the
// result on a rectangular plot: 2 changes the visible window, other values change the axis limits.
void ArmZoom(HWND w, GraphReport* r, int geometry) {
    SetFrameCursor(r, kCursorZoom);
    UI().zoomArmed = true;
    UI().zoomDragging = false;
    r->viewGeometry = geometry;
    // MouseMove and ButtonUp go on with the zoom drag just while this child holds the capture.
    SetCapture(w);
    SetFocus(w);
    RECT rc;
    GetClientRect(w, &rc);
    // ClipCursor works in screen coordinates, so both client corners are converted. The clipping
    // keeps the drag inside the child until the zoom ends or is cancelled.
    POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    ClientToScreen(w, &corners[0]);
    ClientToScreen(w, &corners[1]);
    const RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ClipCursor(&screen);
}

void ArmPan(HWND w) {
    UI().panArmed = true;
    SetCapture(w);
    // Panning is done with the arrow keys, so the child needs the keyboard focus.
    SetFocus(w);
}

// Looks for the new point first and moves the marker just if a visible one was found. The closing
// checks end marker mode when the selected trace is gone or has no points.
void MoveMarkerByKey(GraphReport* r, GraphDrawing* d, int key) {
    TraceVector* t = TraceAt(r, r->selectedTrace);
    bool moved = false;
    if (t && t->pointCount > 0) {
        const int last = t->pointCount - 1;
        int p = r->selectedPoint;
        switch (key) {
        case VK_HOME:
        case VK_END: {
            const int step = key == VK_HOME ? 1 : -1;
            // Walks inwards from one end to the first visible point. If none is visible, p runs
            // out of the range and the marker stays where it was.
            for (p = key == VK_HOME ? 0 : last; p >= 0 && p <= last && !PointVisible(r, t, p); p += step) {}
            moved = p >= 0 && p <= last;
            break;
        }
        case VK_LEFT:
        case VK_RIGHT: {
            const int step = key == VK_LEFT ? -1 : 1;
            // The clamp keeps a step at either end inside the trace: with 10 points, Right at
            // point 9 asks for 10 and gets 9. Points outside the plot are skipped in the direction
            // of the key.
            for (p = std::clamp(p + step, 0, last); p >= 0 && p <= last && !PointVisible(r, t, p); p += step) {}
            moved = p >= 0 && p <= last;
            break;
        }
        case VK_UP:
        case VK_DOWN: {
            // The next trace that has points, past empty slots.
            const int step = key == VK_UP ? -1 : 1;
            int next = r->selectedTrace + step;
            while (next >= 0 && next < r->traceCount && (!TraceAt(r, next) || TraceAt(r, next)->pointCount <= 0))
                next += step;
            TraceVector* u = TraceAt(r, next);
            // The walk ran past the first or last trace, so the selection stays.
            if (!u) break;
            HiliteSegment(r, d, CurveSegmentOf(r, u));
            r->selectedTrace = next;
            ScrollLegendToTrace(r, LegendOf(r), next);
            t = u;
            const int lastU = u->pointCount - 1;
            // The old index is a starting guess on the new trace, cut to its length: index 25
            // becomes 9 on a trace of 10 points. The trace has points, so the range of the clamp
            // is never empty.
            int up = std::clamp(p, 0, lastU), down = up;
            p = -1;
            // Tries the starting index and those after it, then goes back from the start towards
            // 0. From 6 with a last index of 9 the order is 6, 7, 8, 9, 6, 5 and on down to 0.
            while (p < 0 && (up <= lastU || down >= 0)) {
                if (up <= lastU) {
                    if (PointVisible(r, u, up)) p = up;
                    ++up;
                } else {
                    if (PointVisible(r, u, down)) p = down;
                    --down;
                }
            }
            moved = p >= 0;
            break;
        }
        default: break;
        }
        if (moved) {
            r->selectedPoint = p;
            MoveMarkerCursor(r, d, p);
            RefreshLegendReadouts(r);
        }
    }
    if (!TraceAt(r, r->selectedTrace)) {
        ErrorBox("No trace selected. Exiting marker mode");
        LeaveMarkerMode(r, d);
    } else if (TraceAt(r, r->selectedTrace)->pointCount <= 0) {
        ErrorBox("Selected trace has no displayable points. Exiting marker mode.");
        LeaveMarkerMode(r, d);
    }
}

void GraphKeyDown(GraphReport* r, GraphDrawing* d, int key, LPARAM lp) {
    Interaction& ui = UI();
    switch (key) {
    case VK_ESCAPE:
        // With nothing armed, Escape leaves the data marker. An armed zoom, label or pan is
        // cancelled first and marker mode 1 survives that key press.
        if (!ui.zoomArmed && !ui.labelAdding && !ui.panArmed) {
            if (r->markerMode == 1) {
                LeaveMarkerMode(r, d);
                ShowCursorReadout(r, lp, 1, 0);
                ShowFreqWindow(r, false);
            }
            return;
        }
        CancelArmedModes(r);
        ShowGraphStatus("");
        return;
    case 'T':
    case 't': NewMarkerTag(r, d, false); return;
    case 'D':
    case 'd':
        if (!MarkerValueValid(r)) return;
        // The first D starts a tag at the marker and the second gives it its other end at the
        // marker's new place.
        if (!ui.tagPending) {
            NewMarkerTag(r, d, true);
        } else {
            const TraceVector* t = TraceAt(r, r->selectedTrace);
            CompletePendingTag(r, d, t->screenPoints[2 * r->selectedPoint], t->screenPoints[2 * r->selectedPoint + 1]);
        }
        return;
    case VK_DELETE:
        if (r->pickedSegment == kNoSegment)
            ShowGraphStatus("Select a tag, label, user defined grid or trace to delete.");
        else
            SendMessage(r->graphicChild, WM_COMMAND, kCmdDelete, 0);
        return;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (r->markerMode == 1) {
            MoveMarkerByKey(r, d, key);
        } else if (ui.panArmed && key != VK_HOME && key != VK_END) {
            PanVisibleWindow(r, key);
            ShowGraphStatus("");
        }
        return;
    default: return;
    }
}

void PanVisibleWindow(GraphReport* r, int key) {
    int* v = r->fullExtents;  // left, top, right, bottom
    // h carries a sign: positive for polar, where y grows upwards, and negative for rectangular
    // plots. Adding it therefore moves the view up on screen in both.
    const int w = v[2] - v[0], h = v[1] - v[3];
    switch (key) {
    case VK_LEFT:
        v[0] -= w;
        v[2] -= w;
        break;
    case VK_RIGHT:
        v[0] += w;
        v[2] += w;
        break;
    case VK_UP:
        v[1] += h;
        v[3] += h;
        break;
    case VK_DOWN:
        v[1] -= h;
        v[3] -= h;
        break;
    default: return;
    }
    // Back inside the plot's space in both directions.
    const Space s = WholeSpace(r);
    const int lowX = s.left, highX = s.right;
    // Both edges shift by the same amount, so the window keeps its size. In a polar space a view
    // from 1000 to 2500 moved right becomes 2500 to 4000, and the overshoot of 1000 brings it back
    // to 1500 to 3000.
    if (v[0] < lowX) {
        v[2] += lowX - v[0];
        v[0] = lowX;
    }
    if (v[2] > highX) {
        v[0] -= v[2] - highX;
        v[2] = highX;
    }
    const int lowY = std::min(s.top, s.bottom), highY = std::max(s.top, s.bottom);
    // References to the elements themselves, so that one pair of tests serves both directions of y
    // and writes straight into fullExtents.
    int& upper = IsPolar(r) ? v[1] : v[3];  // the larger y
    int& lower = IsPolar(r) ? v[3] : v[1];
    if (lower < lowY) {
        upper += lowY - lower;
        lower = lowY;
    }
    if (upper > highY) {
        lower -= upper - highY;
        upper = highY;
    }
    InvalidateRect(r->graphicChild, nullptr, TRUE);
}

void ScrollVisibleWindow(GraphReport* r, int bar, int code, int position) {
    int* v = r->fullExtents;
    const Space s = WholeSpace(r);
    if (bar == SB_HORZ) {
        // A fifth of the window, the world distance of one bar unit. Integer division drops the
        // remainder, so a width of 1203 gives a step of 240 and a page of 1200.
        const int step = (v[2] - v[0]) / 5;
        const int width = v[2] - v[0];
        switch (code) {
        case SB_LINEUP: v[0] -= step, v[2] -= step; break;
        case SB_LINEDOWN: v[0] += step, v[2] += step; break;
        case SB_PAGEUP: v[0] -= 5 * step, v[2] -= 5 * step; break;
        case SB_PAGEDOWN: v[0] += 5 * step, v[2] += 5 * step; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb sets the place outright: with a step of 240, position 10 puts the left
            // edge 2400 from the start of the space. The right edge follows from the width taken
            // before the move.
            v[0] = step * position + s.left;
            v[2] = v[0] + width;
            break;
        default: return;
        }
        if (v[0] < s.left) {
            v[2] += s.left - v[0];
            v[0] = s.left;
        }
        if (v[2] > s.right) {
            v[0] -= v[2] - s.right;
            v[2] = s.right;
        }
    } else {
        // Signed like the height in PanVisibleWindow, so adding it moves the view up in either
        // kind of plot.
        const int step = (v[1] - v[3]) / 5;
        switch (code) {
        case SB_LINEUP: v[1] += step, v[3] += step; break;
        case SB_LINEDOWN: v[1] -= step, v[3] -= step; break;
        case SB_PAGEUP: v[1] += 5 * step, v[3] += 5 * step; break;
        case SB_PAGEDOWN: v[1] -= 5 * step, v[3] -= 5 * step; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            const int start = IsPolar(r) ? 3000 : 0;
            // The distance from the present top edge to the wanted one, applied to both edges. On
            // a rectangular plot from 1200 to 2400 the step is -240, so position 10 asks for a top
            // of 2400 and moves the view by 1200.
            const int moved = start - step * position - v[1];
            v[1] += moved;
            v[3] += moved;
            break;
        }
        default: return;
        }
        // The limits are tested against different elements because the larger y is the top edge in
        // polar charts and the bottom edge in rectangular plots.
        if (IsPolar(r)) {
            if (v[1] > 3000) {
                v[3] -= v[1] - 3000;
                v[1] = 3000;
            }
            if (v[3] < -3000) {
                v[1] += -3000 - v[3];
                v[3] = -3000;
            }
        } else {
            if (v[3] > 6000) {
                v[1] -= v[3] - 6000;
                v[3] = 6000;
            }
            if (v[1] < 0) {
                v[3] -= v[1];
                v[1] = 0;
            }
        }
    }
    SetScrollPos(r->graphicChild, bar, position, TRUE);
    InvalidateRect(r->graphicChild, nullptr, TRUE);
}

// Sets both bars from the visible window, at five units for each window that fits into the space.
// The maximum is kept in UI() because Scroll limits its steps by it.
void SetZoomScrollBars(GraphReport* r) {
    const Space s = WholeSpace(r);
    const int* v = r->fullExtents;
    const double W = std::abs(s.right - s.left), H = std::abs(s.top - s.bottom);
    // At least 1, so that an empty window cannot cause a division by zero.
    const double w = std::max(1, std::abs(v[2] - v[0])), h = std::max(1, std::abs(v[1] - v[3]));
    Interaction& ui = UI();
    // Rounded up to whole windows: a width of 1200 in 6000 gives 5 windows and a maximum of 25,
    // and a width of 2500 gives 3 and 15.
    ui.scrollMax[SB_HORZ] = int(std::ceil(W / w)) * 5;
    SetScrollRange(r->graphicChild, SB_HORZ, 0, ui.scrollMax[SB_HORZ], FALSE);
    ui.scrollMax[SB_VERT] = int(std::ceil(H / h)) * 5;
    SetScrollRange(r->graphicChild, SB_VERT, 0, ui.scrollMax[SB_VERT], FALSE);
    // Also rounded up to whole windows: a left edge 1500 into the space with a width of 1200 gives
    // 2 windows, position 10.
    SetScrollPos(r->graphicChild, SB_HORZ, int(std::ceil(std::abs(s.left - v[0]) / w)) * 5, TRUE);
    SetScrollPos(r->graphicChild, SB_VERT, int(std::ceil(std::abs(s.top - v[1]) / h)) * 5, TRUE);
    ShowScrollBar(r->graphicChild, SB_BOTH, TRUE);
}

// Expects zoomRect in device pixels, as ZoomButtonUp leaves it. The result is 0 when the visible
// window was handled and 1 when axis limits were written, which obliges the caller to rebuild.
int ApplyZoomRectangle(HWND w, GraphReport* r, LPARAM lp) {
    const Interaction& ui = UI();
    GraphDC g(w);
    int x0, y0, x1, y1;
    if (IsPolar(r)) {
        const POINT a = g.ToWorld(POINT{ui.zoomRect[0], ui.zoomRect[1]});
        const POINT b = g.ToWorld(POINT{ui.zoomRect[2], ui.zoomRect[3]});
        x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
        // y0 is the edge nearer the top of the screen in both cases: the greater y for polar, the
        // smaller for rectangular plots. This is the order fullExtents has to keep.
        y0 = std::max(a.y, b.y), y1 = std::min(a.y, b.y);
    } else {
        // The anchor's y is in element 3 when the drag ended above it. The other corner comes from
        // the button-up position itself and not from the last move.
        const POINT a = g.ToWorld(POINT{ui.zoomRect[0], ui.dragFlips ? ui.zoomRect[3] : ui.zoomRect[1]});
        const POINT b = g.ToWorld(PixelOf(lp));
        x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
        y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    }
    if (IsPolar(r) || r->viewGeometry == 2) {
        // A side below 50 world units leaves the window unchanged after the message; the scroll
        // bars are still set from it.
        if (std::abs(y0 - y1) < 50 || std::abs(x0 - x1) < 50) {
            ErrorBox("Sorry, Width or Height too small to zoom!");
        } else {
            r->fullExtents[0] = x0;
            r->fullExtents[1] = y0;
            r->fullExtents[2] = x1;
            r->fullExtents[3] = y1;
        }
        SetZoomScrollBars(r);
        return 0;
    }
    // An axis zoom: the first corner gives the X axis's lower and the Y axes' upper bounds, the
    // second the others. Both are read under the axes as they were.
    const POINT corners[2] = {{x0, y0}, {x1, y1}};
    double xv[2], yv[2][4];
    // Both corners are read before any limit is written, since a changed limit would alter the
    // value read for the second corner.
    for (int c = 0; c < 2; ++c) PointToDataValues(r, corners[c].x, corners[c].y, &xv[c], yv[c]);
    for (int c = 0; c < 2; ++c) {
        // An axis that is not in use, or has no value at that corner, keeps its limit.
        if (AxisRecord* xa = AxisInUse(r, 0); xa && xv[c] != kNoValue) (c == 0 ? xa->minimum : xa->maximum) = xv[c];
        for (int k = 1; k <= 4; ++k)
            if (AxisRecord* a = AxisInUse(r, k); a && yv[c][k - 1] != kNoValue)
                (c == 0 ? a->maximum : a->minimum) = yv[c][k - 1];
    }
    return 1;
}

int GraphChildHandler(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The host's hook sees the messages first, and what it consumes goes no further. The answer 1
    // is kept for commands, where it reports them as handled.
    if (auto hook = Lib().callbacks.onGraphMenuCommand; hook && w && hook(w, m, wp, lp)) return m == WM_COMMAND ? 1 : 0;
    if (!w) return 0;
    switch (m) {
    // Creation and destruction are dealt with before the report and drawing are looked up, so they
    // do not depend on either being valid.
    case WM_CREATE: GraphChildCreated(w); return 0;
    case WM_DESTROY: GraphChildDestroyed(w); return 0;
    // Ignored, so the drawing child is not closed on its own.
    case WM_CLOSE: return 0;
    default: break;
    }
    GraphReport* r = ReportOfWindow(w);
    GraphDrawing* d = DrawingOfChild(w);
    // Handled ahead of the pointer check because Paint makes its own and reports a failure. A
    // wParam other than null is a DC to draw on.
    if (m == WM_PAINT) {
        Paint(w, r, d, reinterpret_cast<HDC>(wp));
        return 0;
    }
    if (!ValidPointer(r) || !ValidPointer(d)) return 0;
    switch (m) {
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(w, &rc);
        // A brush is made for each erase and deleted straight after, or GDI objects would pile up.
        // The result 1 tells the system that the background is done.
        HBRUSH b = CreateSolidBrush(COLORREF(GetDrawingAttribute(d, kFill)));
        FillRect(reinterpret_cast<HDC>(wp), &rc, b);
        DeleteObject(b);
        return 1;
    }
    case WM_KEYDOWN: GraphKeyDown(r, d, int(wp), lp); return 0;
    case WM_COMMAND: return GraphCommand(w, r, d, LOWORD(wp), lp) ? 1 : 0;
    case WM_HSCROLL: Scroll(r, SB_HORZ, wp); return 0;
    case WM_VSCROLL: Scroll(r, SB_VERT, wp); return 0;
    case WM_MOUSEMOVE: MouseMove(w, r, d, wp, lp); return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        ButtonDown(w, r, d, lp);
        return 0;
    // Passes on the 1 that says the window went away with its graph.
    case WM_LBUTTONUP: return ButtonUp(w, r, d, lp);
    case WM_LBUTTONDBLCLK: DoubleClick(w, r, d, lp); return 0;
    case WM_RBUTTONDOWN:
        // Armed modes end before the menu opens, so it does not come up with the mouse captured or
        // its cursor clipped.
        if (UI().zoomArmed || UI().labelAdding || UI().panArmed) CancelArmedModes(r);
        ShowGraphContextMenu(r, w, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_GRAPH_RENDER:
        if (wp) RenderInto(w, r, reinterpret_cast<HDC>(wp));
        return 0;
    default: return 0;
    }
}

void ShowPropertiesAt(HWND w, GraphReport* r, GraphDrawing* d, POINT client) {
    const POINT p = ClientToWorld(w, client);
    int segments[2] = {kNoSegment, kNoSegment};
    const int kind = DescribePick(r, p.x, p.y, segments);
    // The part is described first and unhighlighted afterwards, because the description may depend
    // on the current selection.
    UnHiliteSegment(r, d);
    if (kind >= 0) ShowItemProperties(d, r, kind, segments);
}

}  // namespace gw
