// Data-marker mode: the marker cursor drawn in exclusive-or on the graph, and the slider
// window of the all-traces mode with its trackbar and Min and Max buttons; on rectangular
// plots the slider walks the merged X positions of all traces.
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"

namespace gw {

namespace {

// An offset into the window's extra bytes, so the slider's window class must reserve room for a
// pointer from byte 8 on.
constexpr int kSliderTrackbar = 8;  // the slider's window value holding its trackbar
// kSliderId serves twice: as the slider's child id and as the command SetSliderPosition sends to
// it.
constexpr UINT kSliderId = 50, kTrackbarId = 51, kMinId = 53, kMaxId = 54;

// Made in the slider's WM_CREATE, kept in the graph window's GRAPH_LONG_6 and freed in WM_DESTROY.
// Merge leaves xs null whenever count is 0.
struct MergedXPositions {
    int* xs;
    int count;
};

MergedXPositions* MergedOf(HWND child) {
    return child ? reinterpret_cast<MergedXPositions*>(GetWindowLongPtr(child, GRAPH_LONG_6)) : nullptr;
}

// Each round takes the smallest X under the traces' cursors and advances every trace standing on
// it: 10, 20, 30 and 20, 25 give 10, 20, 25, 30. Each trace must already be in ascending X. An X
// repeated within one trace is repeated in the result, since a cursor moves one point per round.
void Merge(GraphReport* r, MergedXPositions* m) {
    std::vector<int> xs;
    ResetMergeCursors(r);
    for (;;) {
        bool any = false;
        int smallest = 0;
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
            const TraceVector* t = r->traces[i];
            if (!t || !t->screenPoints || t->mergeCursor >= t->pointCount) continue;
            const int x = t->screenPoints[2 * t->mergeCursor];
            if (!any || x < smallest) smallest = x;
            any = true;
        }
        if (!any) break;
        xs.push_back(smallest);
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
            TraceVector* t = r->traces[i];
            if (t && t->screenPoints && t->mergeCursor < t->pointCount &&
                t->screenPoints[2 * t->mergeCursor] == smallest)
                ++t->mergeCursor;
        }
    }
    ResetMergeCursors(r);
    // The old list is released here, so on entry xs must be null or a GetMem block.
    FreeMem(m->xs);
    m->xs = xs.empty() ? nullptr : static_cast<int*>(GetMem(unsigned(xs.size() * sizeof(int))));
    // If the allocation fails the count becomes 0, so loops over the list never touch a null xs.
    m->count = m->xs ? int(xs.size()) : 0;
    if (m->xs) std::copy(xs.begin(), xs.end(), m->xs);
}

// On a tie the earlier point wins, and a point 10 or more units away does not count: with points
// at 100 and 110, x = 105 gives index 0 and x = 120 gives -1.
int NearestByX(const TraceVector* t, int x) {
    int best = -1, dist = 0;
    for (int i = 0; t->screenPoints && i < t->pointCount; ++i) {
        const int d = std::abs(t->screenPoints[2 * i] - x);
        if (best < 0 || d < dist) {
            best = i;
            dist = d;
        }
    }
    return best >= 0 && dist < 10 ? best : -1;
}

// The point of trace t marked at position p, or -1.
int Markable(GraphReport* r, const MergedXPositions* m, int p, int t) {
    const TraceVector* tr = TraceAt(r, t);
    if (!tr || tr->pointCount <= 0) return -1;
    int point;
    // In mode 2, p indexes the merged positions and the trace's nearest point is looked up; in the
    // other modes p is the point index itself.
    if (r->markerMode == 2) {
        if (!m || p < 0 || p >= m->count) return -1;
        point = NearestByX(tr, m->xs[p]);
        if (point < 0) return -1;
    } else {
        if (p < 0 || p >= tr->pointCount) return -1;
        point = p;
    }
    // A point outside the plot's bounds cannot be marked, which is why slider positions and merged
    // positions may differ in number.
    return bPointInBoundingRect(r, t, point) ? point : -1;
}

// The lowest-numbered trace with a markable point wins. Callers that only count pass null for
// trace and point.
bool AnyMarkable(GraphReport* r, const MergedXPositions* m, int p, int* trace, int* point) {
    for (int t = 0; t < r->traceCount && t < GRAPH_MAX_TRACES; ++t)
        if (const int q = Markable(r, m, p, t); q >= 0) {
            if (trace) *trace = t;
            if (point) *point = q;
            return true;
        }
    return false;
}

// Polar charts have one position per point of the first trace; rectangular plots count only the
// merged positions where some trace can be marked.
int SliderRange(GraphReport* r, const MergedXPositions* m) {
    if (IsPolar(r)) {
        const TraceVector* first = TraceAt(r, 0);
        return first ? first->pointCount : 0;
    }
    int count = 0;
    for (int p = 0; m && p < m->count; ++p) count += AnyMarkable(r, m, p, nullptr, nullptr);
    return count;
}

// Slider position (1-based) to the report's selected trace and point.
int PositionToPoint(GraphReport* r, const MergedXPositions* m, int position) {
    if (IsPolar(r)) {
        const TraceVector* t = TraceAt(r, r->selectedTrace);
        return t && position - 1 < t->pointCount ? position - 1 : -1;
    }
    // Positions that cannot be marked are skipped: if the third of five is one, slider position 3
    // means the fourth. Finding it also changes selectedTrace, so callers need not set it.
    int counted = 0;
    for (int p = 0; m && p < m->count; ++p) {
        int trace, point;
        if (!AnyMarkable(r, m, p, &trace, &point)) continue;
        if (++counted == position) {
            r->selectedTrace = trace;
            return point;
        }
    }
    return -1;
}

// The inverse of PositionToPoint, with 0 for a point that has no position. The loop stops at the
// first X beyond the point, which relies on ascending order: for 10, 20, 30 with 20 not markable,
// a point at 30 gives 2.
int PointToPosition(GraphReport* r, const MergedXPositions* m, int trace, int point) {
    if (IsPolar(r)) return point + 1;
    const TraceVector* t = TraceAt(r, trace);
    if (!t || !t->screenPoints || point < 0 || point >= t->pointCount || !m) return 0;
    const int x = t->screenPoints[2 * point];
    int counted = 0;
    for (int p = 0; p < m->count && m->xs[p] <= x; ++p) counted += AnyMarkable(r, m, p, nullptr, nullptr);
    return counted;
}

HWND TrackbarOf(HWND slider) { return reinterpret_cast<HWND>(GetWindowLongPtr(slider, kSliderTrackbar)); }

void ShowFrequencyWindow(GraphReport* r) {
    if (!IsPolar(r) || !r->graphicChild) return;
    if (HWND fw = static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FREQ_WIN))) ShowWindow(fw, SW_SHOW);
}

// selectedTrace must be set beforehand, because MoveMarkerCursor looks the point up in that trace.
void MarkPoint(GraphReport* r, int point) {
    r->selectedPoint = point;
    MoveMarkerCursor(r, DrawingOf(r), point);
    RefreshLegendReadouts(r);
}

LRESULT SliderProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    HWND child = GetParent(w);
    GraphReport* r = ReportOfWindow(child);
    switch (m) {
    case WM_CREATE: {
        // Returning -1 from WM_CREATE makes CreateWindowEx return null, which StartSliderMarker
        // then reports.
        if (!ValidPointer(r)) return -1;
        // The trackbar class has to be registered before the control can be created.
        InitCommonControls();
        HWND tb = CreateWindowEx(0, kTrackbarClass, "", WS_CHILD | WS_VISIBLE, 5, 15, 200, 30, w,
                                 reinterpret_cast<HMENU>(std::intptr_t(kTrackbarId)), nullptr, nullptr);
        if (!tb) {
            ErrorBox("Slider window not created!");
            return -1;
        }
        SetWindowLongPtr(w, kSliderTrackbar, reinterpret_cast<std::intptr_t>(tb));
        auto* merged = static_cast<MergedXPositions*>(GetMem(sizeof(MergedXPositions)));
        SetWindowLongPtr(child, GRAPH_LONG_6, reinterpret_cast<std::intptr_t>(merged));
        // Polar positions are point indexes, so the merged list is built for rectangular plots
        // only.
        if (merged && !IsPolar(r)) Merge(r, merged);
        // Positions start at 1, and the lower bound of 1 keeps the range valid even when nothing
        // can be marked.
        SendMessage(tb, TBM_SETRANGE, TRUE, MAKELONG(1, WORD(std::max(1, SliderRange(r, merged)))));
        if (r->markerMode == 2) {
            RegisterStandardControls();
            CreateWindowEx(0, "BUTTON", "Min", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 220, 15, 50, 30, w,
                           reinterpret_cast<HMENU>(std::intptr_t(kMinId)), nullptr, nullptr);
            CreateWindowEx(0, "BUTTON", "Max", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 275, 15, 50, 30, w,
                           reinterpret_cast<HMENU>(std::intptr_t(kMaxId)), nullptr, nullptr);
        }
        SetFocus(tb);
        if (IsPolar(r)) {
            if (r->selectedTrace < 0) r->selectedTrace = 0;
            MarkPoint(r, 0);
        } else if (const int p = PositionToPoint(r, merged, 1); p >= 0) {
            MarkPoint(r, p);
        }
        ShowFrequencyWindow(r);
        RefreshLegendReadouts(r);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        if (!ValidPointer(r)) return 0;
        const int pos = int(SendMessage(TrackbarOf(w), TBM_GETPOS, 0, 0));
        const int p = PositionToPoint(r, MergedOf(child), pos);
        // When the position has no markable point, the marker stays where it was.
        if (p >= 0) MarkPoint(r, p);
        return 0;
    }
    case WM_COMMAND: {
        if (!ValidPointer(r)) return 0;
        const UINT id = LOWORD(wp);
        // Sent by SetSliderPosition with the position in the high word. Setting the thumb this way
        // sends no scroll message back, so the marker itself is not moved.
        if (id == kSliderId) {
            SendMessage(TrackbarOf(w), TBM_SETPOS, TRUE, HIWORD(std::uintptr_t(lp)));
        } else if (id == kMinId || id == kMaxId) {
            int minP, maxP, minT, maxT;
            if (!FindExtremePoints(r, &minP, &maxP, &minT, &maxT)) return 0;
            const int point = id == kMinId ? minP : maxP;
            // Set before MarkPoint, since the extreme may lie on a different trace from the one
            // now marked.
            r->selectedTrace = id == kMinId ? minT : maxT;
            SendMessage(TrackbarOf(w), TBM_SETPOS, TRUE, PointToPosition(r, MergedOf(child), r->selectedTrace, point));
            MarkPoint(r, point);
            // The click gave the button the focus; handing it back lets the arrow keys move the
            // slider again.
            SetFocus(TrackbarOf(w));
        }
        return 0;
    }
    case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(w, &p);
        RECT rc;
        GetClientRect(w, &rc);
        // Reporting the top 10 pixels as caption lets the user drag this captionless window. The
        // trackbar and buttons start at y = 15, clear of that strip.
        if (p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.top + 10) return 2;  // the caption
        return DefWindowProc(w, m, wp, lp);
    }
    // Nothing is drawn here, but the area must be validated or Windows would keep sending
    // WM_PAINT.
    case WM_PAINT: ValidateRect(w, nullptr); return 0;
    case WM_DESTROY:
        if (ValidPointer(r)) {
            EraseMarkerCursor(r, DrawingOf(r));
            r->sliderWindow = nullptr;
            ResetMergeCursors(r);
        }
        // Freed even when the report is no longer valid. Clearing the slot makes MergedOf return
        // null from then on, so a later SliderPosition cannot reach freed memory.
        if (MergedXPositions* merged = MergedOf(child)) {
            FreeMem(merged->xs);
            FreeMem(merged);
            SetWindowLongPtr(child, GRAPH_LONG_6, 0);
        }
        return 0;
    default: return DefWindowProc(w, m, wp, lp);
    }
}

const ProcBinding bindSlider(kProcSlider, SliderProc);

}  // namespace

HWND StartSliderMarker(GraphReport* r, HWND child) {
    const TraceVector* first = nullptr;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES && !first; ++i) first = r->traces[i];
    if (!first) {
        ErrorBox("There are no traces to mark. Exiting marker mode.");
        return nullptr;
    }
    // On polar charts the marker applies one point index to every trace, so the counts must agree.
    // Empty slots are passed over.
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i] && r->traces[i]->pointCount != first->pointCount) {
            ErrorBox("Traces do not have same number of displayable data points. Exiting marker mode.");
            return nullptr;
        }
    HWND w = CreateWindowEx(0, "SliderWindow", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 340, 60, child,
                            reinterpret_cast<HMENU>(std::intptr_t(kSliderId)), nullptr, nullptr);
    if (!w) ErrorBox("Slider window not created!");
    return w;
}

// Takes the point before the trace, the reverse of PointToPosition. An invalid report gives 0,
// which is not a slider position.
int SliderPosition(GraphReport* r, int point, int trace) {
    return ValidPointer(r) ? PointToPosition(r, MergedOf(r->graphicChild), trace, point) : 0;
}

// Moves only the thumb. The position travels in a 16-bit half of the message; SliderProc does not
// read the half holding flag + 1.
void SetSliderPosition(HWND slider, int position, int flag) {
    if (slider) SendMessage(slider, WM_COMMAND, kSliderId, MAKELPARAM(flag + 1, position));
}

// Drawing the segment a second time in exclusive-or restores the pixels beneath it, so this must
// happen before the segment is deleted. Resetting the id makes a repeated call harmless; a second
// drawing would bring the marker back.
void EraseMarkerCursor(GraphReport* r, GraphDrawing* d) {
    if (!r || !d || r->markerSegment == kNoSegment) return;
    DrawRealtimeSegment(d, r->markerSegment, 0, 0);
    DeleteSegment(d, r->markerSegment, 0);
    r->markerSegment = kNoSegment;
}

// The old marker goes first in every case, so a negative point simply erases, and a point the
// trace does not have leaves no marker.
void MoveMarkerCursor(GraphReport* r, GraphDrawing* d, int point) {
    if (!r || !d) return;
    EraseMarkerCursor(r, d);
    if (point < 0) return;
    if (r->markerMode == 1 && r->selectedTrace < 0) r->selectedTrace = 0;
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    if (!t || t->pointCount <= 0 || !t->screenPoints || point >= t->pointCount) return;
    {
        SegmentScope seg(d);
        r->markerSegment = seg.id();
        if (!seg.ok()) return;
        auto style = [&](DrawingObject* o, int width) {
            if (!o) return;
            // White in exclusive-or inverts each colour bit, so the marker shows on light and dark
            // backgrounds alike and drawing it again undoes it.
            SetObjectAttribute(d, o, kColour, 0xffffff);
            SetObjectAttribute(d, o, kRop, R2_XORPEN);
            SetObjectAttribute(d, o, kWidth, width);
        };
        const int x = t->screenPoints[2 * point], y = t->screenPoints[2 * point + 1];
        // Outside mode 2 only the selected trace's point gets a symbol. Mode 2 draws one vertical
        // line across a rectangular plot, or on a polar chart a line from the centre to the same
        // point of each trace.
        if (r->markerMode != 2) {
            style(AddSymbol(d, x, y, 6, -1), 10);
        } else if (!IsPolar(r)) {
            style(AddLine(d, x, r->plotRect[1], x, r->plotRect[3], r->plotRect), 30);
        } else {
            for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
                const TraceVector* u = r->traces[i];
                if (!u || !u->screenPoints || point >= u->pointCount) continue;
                style(AddLine(d, 0, 0, u->screenPoints[2 * point], u->screenPoints[2 * point + 1], r->plotRect), 30);
            }
        }
    }
    // Drawn only after the block above has ended and the segment scope with it; this is the first
    // of the two drawings that EraseMarkerCursor completes.
    DrawRealtimeSegment(d, r->markerSegment, 0, 0);
}

// Merge starts and ends with this, so the cursors stay at 0 between merges. A null report is
// accepted.
void ResetMergeCursors(GraphReport* r) {
    for (int i = 0; r && i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i]) r->traces[i]->mergeCursor = 0;
}

}  // namespace gw
