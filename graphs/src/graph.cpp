// A graph window's life: creation from a report and freeing, the drawing child's and the
// frame's procedures (painting, layout, the mouse and keys of picking, the data marker, tags
// and labels, the commands of those modes), and the rebuild of a drawing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "internal.h"
#include "plat/msgbox.h"

namespace gw {

namespace {

constexpr UINT kCmdDataMarker = 258, kCmdMarkAll = 327, kCmdArrows = 300, kCmdDeleteAllTags = 481, kCmdDelete = 495,
               kCmdScaleFirst = 465, kCmdScaleLast = 469;
constexpr UINT kMsgCursor = 1034, kMsgPrint = 1275;

// What the user is doing in a graph window; one state for the library, as one graph is
// worked on at a time.
struct Interaction {
    bool labelAdding = false, labelDragging = false, labelMoved = false;
    bool tagPending = false;
    int pendingTag = 0;
    POINT tagAnchor{};
    bool sizing = false;
} g_ui;

POINT ToWorld(HWND w, LPARAM lp) { return ClientToWorld(w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); }

LPARAM Packed(POINT p) { return MAKELPARAM(p.x, p.y); }

int CurveSegment(const GraphReport* r, const TraceVector* t) {
    return IsPolar(r) ? t->segments[kSegPolarB] : t->segments[kSegRect];
}

bool ValidMarkerValue(const GraphReport* r) {
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    return t && r->selectedPoint >= 0 && r->selectedPoint < t->pointCount && t->yValues &&
           ValidDataPoint(t->yValues[r->selectedPoint]) == 0;
}

void ShowFreqWindow(GraphReport* r, bool show) {
    if (!IsPolar(r) || !r->graphicChild) return;
    if (HWND fw = static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FREQ_WIN)))
        ShowWindow(fw, show ? SW_SHOW : SW_HIDE);
}

void LeaveMarkerMode(GraphReport* r, GraphDrawing* d) {
    r->markerMode = 0;
    EraseMarkerCursor(r, d);
    UnHiliteSegment(r, d);
    PaintTraceLegendWin(r);
    ReleaseCapture();
}

// A point of the selected trace that lies inside the plot rectangle.
bool PointVisible(const GraphReport* r, const TraceVector* t, int p) {
    if (!t || !t->screenPoints || p < 0 || p >= t->pointCount) return false;
    return PointInRectMargin(t->screenPoints[2 * p], t->screenPoints[2 * p + 1], r->plotRect, 0);
}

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
            for (p = key == VK_HOME ? 0 : last; p >= 0 && p <= last && !PointVisible(r, t, p); p += step) {}
            moved = p >= 0 && p <= last;
            break;
        }
        case VK_LEFT:
        case VK_RIGHT: {
            const int step = key == VK_LEFT ? -1 : 1;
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
            if (!u) break;
            HiliteSegment(r, d, CurveSegment(r, u));
            r->selectedTrace = next;
            ScrollLegendToTrace(r, LegendOf(r), next);
            t = u;
            const int lastU = u->pointCount - 1;
            int up = std::clamp(p, 0, lastU), down = up;
            p = -1;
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

void NewPointTag(GraphReport* r, GraphDrawing* d, bool pending) {
    const TraceVector* t = TraceAt(r, r->selectedTrace);
    if (!t || !t->screenPoints || !ValidMarkerValue(r)) return;
    const int x = t->screenPoints[2 * r->selectedPoint], y = t->screenPoints[2 * r->selectedPoint + 1];
    const int id = NewTag(r);
    if (!id) return;
    SetTagSlot(r, id, 0);
    SetTagPoint1(r, id, x, y);
    RebuildTag(r, d, id);
    g_ui.tagPending = pending;
    g_ui.pendingTag = id;
    g_ui.tagAnchor = POINT{x, y};
}

void CompletePairTag(GraphReport* r, GraphDrawing* d, int x, int y) {
    SetTagSlot(r, g_ui.pendingTag, 1);
    SetTagPoint2(r, g_ui.pendingTag, x, y);
    RebuildTag(r, d, g_ui.pendingTag);
    g_ui.tagPending = false;
}

void KeyDown(HWND w, GraphReport* r, GraphDrawing* d, int key) {
    switch (key) {
    case VK_ESCAPE:
        if (r->markerMode == 1 && !g_ui.labelAdding) {
            LeaveMarkerMode(r, d);
            ShowCursorReadout(r, 0, 1, 0);
            ShowFreqWindow(r, false);
        } else {
            g_ui.labelAdding = false;
            if (r->markerMode == 3) r->markerMode = 0;
            ReleaseCapture();
            ShowGraphStatus("");
        }
        return;
    case 'T': NewPointTag(r, d, false); return;
    case 'D':
        if (!g_ui.tagPending)
            NewPointTag(r, d, true);
        else if (const TraceVector* t = TraceAt(r, r->selectedTrace); t && ValidMarkerValue(r))
            CompletePairTag(r, d, t->screenPoints[2 * r->selectedPoint], t->screenPoints[2 * r->selectedPoint + 1]);
        return;
    case VK_DELETE:
        if (r->pickedSegment == kNoSegment)
            ShowGraphStatus("Select a tag, label, user defined grid or trace to delete.");
        else
            SendMessage(w, WM_COMMAND, kCmdDelete, 0);
        return;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (r->markerMode == 1) MoveMarkerByKey(r, d, key);
        return;
    default: return;
    }
}

void EnterDataMarker(HWND w, GraphReport* r, GraphDrawing* d) {
    r->markerMode = 1;
    int point = -1;
    if (const TraceVector* t = TraceAt(r, r->selectedTrace)) {
        for (int i = 0; i < t->pointCount && point < 0; ++i)
            if (bPointInBoundingRect(r, r->selectedTrace, i)) point = i;
        if (point < 0) {
            ErrorBox("Trace has no points in graph area.");
            SendMessage(w, WM_COMMAND, kCmdDataMarker, 0);
            return;
        }
    } else {
        for (int k = 0; k < r->traceCount && point < 0; ++k) {
            const TraceVector* u = TraceAt(r, k);
            for (int i = 0; u && i < u->pointCount && point < 0; ++i)
                if (bPointInBoundingRect(r, k, i)) {
                    point = i;
                    HiliteSegment(r, d, CurveSegment(r, u));
                    r->selectedTrace = k;
                }
        }
        if (point < 0) {
            ErrorBox("No visible trace or data point.");
            SendMessage(w, WM_COMMAND, kCmdDataMarker, 0);
            return;
        }
    }
    r->selectedPoint = point;
    MoveMarkerCursor(r, d, point);
    RefreshLegendReadouts(r);
    POINT c;
    GetCursorPos(&c);
    ScreenToClient(w, &c);
    SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    SetFocus(w);
    ShowFreqWindow(r, true);
}

bool Command(HWND w, GraphReport* r, GraphDrawing* d, UINT id) {
    switch (id) {
    case kCmdDataMarker:
        if (r->markerMode == 1) {
            LeaveMarkerMode(r, d);
            ShowCursorReadout(r, 0, 1, 0);
            ShowFreqWindow(r, false);
        } else {
            EnterDataMarker(w, r, d);
        }
        return true;
    case kCmdMarkAll:
        if (r->markerMode == 2 || r->sliderWindow) {
            r->markerMode = 0;
            r->selectedTrace = -1;
            EraseMarkerCursor(r, d);
            if (r->sliderWindow && IsWindow(r->sliderWindow)) DestroyWindow(r->sliderWindow);
            r->sliderWindow = nullptr;
            PaintTraceLegendWin(r);
            ShowFreqWindow(r, false);
        } else {
            const int previous = r->markerMode;
            r->markerMode = 2;
            r->sliderWindow = StartSliderMarker(r, w);
            if (!r->sliderWindow)
                r->markerMode = previous;
            else
                ShowFreqWindow(r, true);
        }
        return true;
    case kCmdArrows: {
        const int flag = r->arrows ? 0 : 1;
        WriteIniArrowFlag(flag);
        SetArrows(r, flag);
        return true;
    }
    case 297:
    case 298:
    case 299:
    case 480:
        if (IsPolar(r)) SetInitGridType(r, id == 480 ? 4 : int(id) - 296);
        return true;
    case kCmdDeleteAllTags:
        for (TagNode* n = r->tagHead; n;) {
            TagNode* next = n->next;
            if (n->tag) {
                if (n->tag->segment == r->pickedSegment) r->pickedSegment = kNoSegment;
                DeleteTag(r, d, n->tag->id);
            }
            n = next;
        }
        return true;
    case kCmdDelete: {
        const int p = r->pickedSegment;
        if (p == kNoSegment) return true;
        int deleted = 0;
        if (const TagRecord* t = TagOfSegment(r, p)) {
            r->pickedSegment = kNoSegment;
            deleted = DeleteTag(r, d, t->id);
        } else {
            for (int j = 0; j < r->labelCount && !deleted; ++j)
                if (r->labels[j] && r->labels[j]->segment == p) {
                    r->pickedSegment = kNoSegment;
                    DeleteLabel(d, r, j);
                    deleted = 1;
                }
            if (!deleted && IsPolar(r) && r->gridList) deleted = DeleteUserGridBySegment(r, d, p);
            if (!deleted && r->traceCount > 0) DeletePickedTrace(r, d, p, &deleted);
        }
        if (deleted)
            r->pickedSegment = kNoSegment;
        else
            ShowGraphStatus("Select a tag, label, user defined grid or trace to delete.");
        return true;
    }
    default:
        if (id >= kCmdScaleFirst && id <= kCmdScaleLast) {
            const int scale = int(id - kCmdScaleFirst);
            if (scale != r->markerScale) {
                r->markerScale = scale;
                RefreshLegendReadouts(r);
                PaintTraceLegendWin(r);
            }
            return true;
        }
        return false;
    }
}

void MouseMove(HWND w, GraphReport* r, GraphDrawing* d, WPARAM keys, LPARAM lp) {
    const POINT p = ToWorld(w, lp);
    if (Lib().floatCursor) ShowCursorReadout(r, Packed(p), 1, 1);
    if (r->markerMode == 1) {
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
        return;
    }
    if ((g_ui.labelAdding || g_ui.labelDragging) && r->markerMode == 3) {
        LabelRecord* l = nullptr;
        if (g_ui.labelAdding && r->labelCount > 0) l = r->labels[r->labelCount - 1];
        if (g_ui.labelDragging && (keys & MK_LBUTTON)) {
            g_ui.labelMoved = true;
            for (int j = 0; j < r->labelCount && !l; ++j)
                if (r->labels[j] && r->labels[j]->segment == r->pickedSegment) l = r->labels[j];
        }
        if (!l) return;
        if (!l->window || !IsWindow(l->window))
            l->window = ShowLabelWindowAt(d, r, l->text, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        else
            MoveLabelWindow(d, r, l->window, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        l->x = p.x;
        l->y = p.y;
    }
}

void ButtonDown(HWND w, GraphReport* r, GraphDrawing* d, LPARAM lp) {
    const POINT p = ToWorld(w, lp);
    if (r->markerMode == 1) {
        const int before = r->selectedTrace;
        const int seg = PickTraceSegment(r, d, p.x, p.y);
        if (seg != -1 && r->selectedTrace != before) {
            int point = r->selectedPoint;
            FindMarkerTarget(r, r->selectedTrace, p.x, p.y, &point);
            r->selectedPoint = point;
            HiliteSegment(r, d, seg);
            ScrollLegendToTrace(r, LegendOf(r), r->selectedTrace);
            MoveMarkerCursor(r, d, r->selectedPoint);
        } else if (ValidMarkerValue(r)) {
            MoveMarkerCursor(r, d, r->selectedPoint);
            const int id = NewTag(r);
            if (id) {
                SetTagSlot(r, id, 0);
                SetTagPoint1(r, id, p.x, p.y);
                RebuildTag(r, d, id);
                g_ui.tagPending = true;
                g_ui.pendingTag = id;
                g_ui.tagAnchor = p;
            }
        }
        return;
    }
    if (r->markerMode == 2 && r->sliderWindow) {
        int trace = r->selectedTrace;
        const int point = NearestMarkerPoint(r, d, Packed(p), &trace);
        if (point < 0) return;
        r->selectedTrace = trace;
        r->selectedPoint = point;
        MoveMarkerCursor(r, d, point);
        RefreshLegendReadouts(r);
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
    for (int j = 0; j < r->labelCount; ++j)
        if (r->labels[j] && r->labels[j]->segment == seg) {
            g_ui.labelDragging = true;
            r->markerMode = 3;
        }
}

void ButtonUp(HWND w, GraphReport* r, GraphDrawing* d, LPARAM lp) {
    const POINT p = ToWorld(w, lp);
    if (g_ui.tagPending) {
        g_ui.tagPending = false;
        const bool apartX = !EQUAL_float(float(p.x), float(g_ui.tagAnchor.x), 5.0f);
        const bool apartY = !EQUAL_float(float(p.y), float(g_ui.tagAnchor.y), 5.0f);
        if (apartX && apartY && ValidMarkerValue(r)) CompletePairTag(r, d, p.x, p.y);
        return;
    }
    if (g_ui.labelAdding) {
        if (r->labelCount > 0) {
            LabelRecord* l = r->labels[r->labelCount - 1];
            l->x = p.x;
            l->y = p.y;
            DrawLabel(d, r, r->labelCount - 1, 1);
        }
        g_ui.labelAdding = false;
        r->markerMode = 0;
        return;
    }
    if (g_ui.labelDragging) {
        if (g_ui.labelMoved)
            for (int j = 0; j < r->labelCount; ++j)
                if (r->labels[j] && r->labels[j]->segment == r->pickedSegment) {
                    LabelRecord* l = r->labels[j];
                    if (l->window && IsWindow(l->window)) DestroyWindow(l->window);
                    l->window = nullptr;
                    UnHiliteSegment(r, d);
                    DrawLabel(d, r, j, 1);
                    break;
                }
        g_ui.labelDragging = g_ui.labelMoved = false;
        r->markerMode = 0;
    }
}

void Paint(HWND w, GraphReport* r, GraphDrawing* d, HDC given) {
    if (!ValidPointer(d) || !ValidPointer(r)) {
        ErrorBox("Invalid Pointer At Graphics Paint");
        return;
    }
    if (r->traceCount == 0) return;
    PAINTSTRUCT ps;
    HDC dc = given ? given : BeginPaint(w, &ps);
    const int rop = SetROP2(dc, R2_COPYPEN);
    SetBkMode(dc, TRANSPARENT);
    RECT rc;
    GetClientRect(w, &rc);
    SetFullExtents(w, dc, rc);
    PaintDrawing(dc, d, 0, r);
    SetROP2(dc, rop);
    SetBkMode(dc, OPAQUE);
    ReleaseFullExtents(dc);
    if (!given) EndPaint(w, &ps);
    if (r->frame) SendMessage(r->frame, kMsgCursor, 0, 0);
    if (r->sliderWindow && IsWindow(r->sliderWindow)) InvalidateRect(r->sliderWindow, nullptr, TRUE);
    RefreshTagWindows(r);
}

void Created(HWND w) {
    GraphDrawing* d = NewDrawing(w);
    SetWindowLongPtr(w, GRAPH_LONG_14, reinterpret_cast<std::intptr_t>(d));
    SetProp(w, KTI_PROP_MAPMODE, GetProp(w, KTI_PROP_MAPMODE));
    ShowScrollBar(w, SB_BOTH, FALSE);
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    HWND fw = CreateWindowEx(0, "FloatingCursorWindow", "", style, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    HWND qw = CreateWindowEx(0, "FreqWindow", "", style, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    SetProp(w, KTI_PROP_FLOAT_CURSOR_WIN, fw);
    SetProp(w, KTI_PROP_FREQ_WIN, qw);
    GraphReport* r = ReportOfWindow(w);
    if (!ValidPointer(r)) return;
    ShowWindow(fw, Lib().floatCursor && IsPolar(r) ? SW_SHOW : SW_HIDE);
    ShowWindow(qw, IsPolar(r) && (r->markerMode == 1 || r->markerMode == 2) ? SW_SHOW : SW_HIDE);
}

void Destroyed(HWND w) {
    for (const char* prop : {KTI_PROP_FLOAT_CURSOR_WIN, KTI_PROP_FREQ_WIN})
        if (HWND c = static_cast<HWND>(GetProp(w, prop)); c && IsWindow(c)) SendMessage(c, WM_CLOSE, 0, 0);
    RemoveAllWindowProperties(w);
    if (GraphDrawing* d = DrawingOfChild(w)) {
        ClearDrawing(d);
        FreeMem(d);
        SetWindowLongPtr(w, GRAPH_LONG_14, 0);
    }
}

void ReleaseGraph(HWND frame) {
    GraphReport* r = ReportOfFrame(frame);
    if (!ValidPointer(r)) return;
    if (r->sliderWindow && IsWindow(r->sliderWindow)) DestroyWindow(r->sliderWindow);
    r->sliderWindow = nullptr;
    // The drawing borrows the traces' point arrays: their objects go before the traces do.
    if (GraphDrawing* d = DrawingOf(r))
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
            if (r->traces[i]) DeleteTraceFromGraphList(r, d, i, 0);
    if (Lib().callbacks.freeTraceVectors) Lib().callbacks.freeTraceVectors(r);
    FreeGraph(r);
    SetWindowLongPtr(frame, GRAPH_LONG_REPORT, 0);
    RemoveAllWindowProperties(frame);
}

void ResetSegmentIds(GraphReport* r) {
    for (int* s : {&r->rectContrastSegment, &r->polarContrastSegment, &r->titleSegment, &r->subTitleSegment,
                   &r->minorGridSegment, &r->rhoAxisSegment, &r->markerSegment, &r->arcGuideSegment, &r->pickedSegment,
                   &r->secondPickedSegment})
        *s = kNoSegment;
    for (int& s : r->gridSegments) s = kNoSegment;
    for (int& s : r->gridLabelSegments) s = kNoSegment;
    for (AxisRecord* a : r->axes)
        if (a) a->segment = kNoSegment;
    for (int j = 0; j < r->labelCount; ++j)
        if (r->labels[j]) r->labels[j]->segment = kNoSegment;
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag) n->tag->segment = kNoSegment;
    for (GridNode* n = r->gridList; n; n = n->next)
        if (n->grid) n->grid->segment = kNoSegment;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i])
            for (int& s : r->traces[i]->segments) s = kNoSegment;
}

}  // namespace

int RecreateGraph(GraphReport* r) {
    GraphDrawing* d = DrawingOrError(r, "Invalid Pointer Parameter In RecreateGraph",
                                     "Invalid Drawing Pointer Extracted In RecreateGraph");
    if (!d) return 0;
    int kind = 0, index = -1;
    const bool selected = SelectionOfSegment(r, &kind, &index) != 0;
    ResetSegmentIds(r);
    ClearDrawing(d);
    const int ok = IsPolar(r) ? BuildPolarGraph(r, 0, nullptr, nullptr) : BuildRectGraph(r, 0, nullptr, nullptr);
    if (!ok) return 0;
    UpdateGraphicWindowAttributes(r, r->frame, 1);
    if (selected) HiliteSegment(r, d, SegmentOfSelection(r, kind, index));
    if (r->markerMode == 1 || r->markerMode == 2) MoveMarkerCursor(r, d, r->selectedPoint);
    return 1;
}

void LayoutGraphFrame(HWND frame, int, LPARAM, int refresh) {
    RECT rc;
    GetClientRect(frame, &rc);
    const int W = rc.right, H = rc.bottom, L = W / 7, G = W - L;
    char status[64];
    std::snprintf(status, sizeof status, "Aspect Ratio = %9.3G",
                  std::fabs(double(H)) < 1e-6 ? double(G) : double(G) / H);
    ShowGraphStatus(status);
    HWND child = static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPHIC_CHILD));
    HWND legend = static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPH_TEXT_CHILD));
    if (child && legend && IsWindow(child) && IsWindow(legend)) {
        MoveWindow(child, 0, 0, G, H, TRUE);
        MoveWindow(legend, G, 0, L, H, TRUE);
    }
    if (!child || !IsWindow(child)) return;
    RECT c;
    GetClientRect(child, &c);
    const int w = c.right, h = c.bottom;
    if (HWND fw = static_cast<HWND>(GetProp(child, KTI_PROP_FLOAT_CURSOR_WIN)))
        MoveWindow(fw, 0, h - h / 6, w / 5, h / 6, TRUE);
    if (HWND qw = static_cast<HWND>(GetProp(child, KTI_PROP_FREQ_WIN))) {
        const int fw = (w / 5) * 3 / 4, fh = (h / 6) / 4;
        MoveWindow(qw, w - fw, h - fh, fw, fh, TRUE);
    }
    GraphReport* r = ReportOfFrame(frame);
    if (!ValidPointer(r)) return;
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag && n->tag->window && IsWindow(n->tag->window)) SendMessage(n->tag->window, WM_SIZE, 0, 0);
    if (GraphDrawing* d = DrawingOfChild(child)) RefreshTextExtents(d, r);
    if (refresh && !IsPolar(r)) {
        ShowWindow(child, SW_HIDE);
        RecreateGraph(r);
        ShowWindow(child, SW_SHOW);
    }
}

void DeletePickedTrace(GraphReport* r, GraphDrawing* d, int segment, int* deleted) {
    *deleted = 0;
    if (!SelectTraceBySegment(r, segment)) return;
    const int index = r->selectedTrace;
    const int id = r->traces[index]->responseId;
    int family = 0;
    if (r->responseCount > 0)
        for (int i = 0; i < r->traceCount; ++i) family += r->traces[i] && r->traces[i]->responseId == id;
    const char* question = family >= 2
                               ? "The trace belongs to a family of traces.\nDo you want to delete the family of "
                                 "traces?\nThis operation cannot be undone."
                               : "Do you want to delete the hilighted trace?\nThis operation cannot be undone.";
    if (MessageBox(GetHWNDFrame(), question, "Brevinor", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    r->pickedSegment = r->secondPickedSegment = kNoSegment;
    auto remove = [&](int i) {
        // Out of the drawing first: its polylines borrow the trace's points.
        DeleteTraceFromGraphList(r, d, i, 0);
        if (Lib().callbacks.freeSingleTraceVector) Lib().callbacks.freeSingleTraceVector(r->traces[i]);
        for (int k = i; k + 1 < r->traceCount; ++k) r->traces[k] = r->traces[k + 1];
        r->traces[--r->traceCount] = nullptr;
    };
    if (family >= 2) {
        for (int i = 0; i < r->traceCount;)
            if (r->traces[i] && r->traces[i]->responseId == id)
                remove(i);
            else
                ++i;
    } else {
        remove(index);
    }
    r->selectedTrace = -1;
    for (int k = 0; k < r->responseCount; ++k)
        if (r->responses[k].id == id) {
            for (int m = k; m + 1 < r->responseCount; ++m) r->responses[m] = r->responses[m + 1];
            --r->responseCount;
            break;
        }
    ReleaseUnusedYAxes(r);
    *deleted = 1;
    if (r->traceCount == 0 && r->responseCount == 0) {
        PostMessage(r->frame, WM_CLOSE, 0, 9999);
        return;
    }
    if (!RecreateGraph(r)) {
        CloseGraphWindow(r->frame);
        *deleted = 0;
        return;
    }
    PaintTraceLegendWin(r);
}

LRESULT GraphChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (auto hook = Lib().callbacks.onGraphMenuCommand; hook && w && hook(w, m, wp, lp)) return m == WM_COMMAND ? 1 : 0;
    if (!w) return 0;
    if (m == WM_CREATE) {
        Created(w);
        return 0;
    }
    if (m == WM_DESTROY) {
        Destroyed(w);
        return 0;
    }
    GraphReport* r = ReportOfWindow(w);
    GraphDrawing* d = DrawingOfChild(w);
    if (m == WM_PAINT) {
        Paint(w, r, d, reinterpret_cast<HDC>(wp));
        return 0;
    }
    if (!ValidPointer(r) || !ValidPointer(d)) return 0;
    switch (m) {
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(w, &rc);
        HBRUSH b = CreateSolidBrush(COLORREF(GetDrawingAttribute(d, kFill)));
        FillRect(reinterpret_cast<HDC>(wp), &rc, b);
        DeleteObject(b);
        return 1;
    }
    case WM_KEYDOWN: KeyDown(w, r, d, int(wp)); return 0;
    case WM_COMMAND: return Command(w, r, d, LOWORD(wp)) ? 1 : 0;
    case WM_MOUSEMOVE: MouseMove(w, r, d, wp, lp); return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        ButtonDown(w, r, d, lp);
        return 0;
    case WM_LBUTTONUP: ButtonUp(w, r, d, lp); return 0;
    case WM_RBUTTONDOWN:
        if (g_ui.labelAdding) {
            g_ui.labelAdding = false;
            if (r->markerMode == 3) r->markerMode = 0;
            ReleaseCapture();
        }
        return 0;
    default: return 0;
    }
}

LRESULT GraphFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_CLOSE: ReleaseGraph(w); return 0;
    case WM_SIZE: {
        GraphReport* r = ReportOfFrame(w);
        const bool refresh =
            wp == SIZE_MAXIMIZED || (ValidPointer(r) && r->graphicChild && IsWindow(r->graphicChild) && !g_ui.sizing);
        if (GetWindow(w, GW_CHILD)) LayoutGraphFrame(w, int(wp), lp, refresh);
        return 0;
    }
    case WM_ENTERSIZEMOVE: g_ui.sizing = true; return 0;
    case WM_EXITSIZEMOVE:
        if (GetWindow(w, GW_CHILD)) LayoutGraphFrame(w, 10, lp, 1);
        g_ui.sizing = false;
        return 0;
    case WM_KEYDOWN:
        if (HWND child = static_cast<HWND>(GetProp(w, KTI_PROP_GRAPHIC_CHILD))) SendMessage(child, m, wp, lp);
        return 0;
    case WM_NCACTIVATE:
        if (wp == 1)
            if (GraphReport* r = ReportOfFrame(w); ValidPointer(r) && r->markerMode == 1 && r->graphicChild)
                SetFocus(r->graphicChild);
        return 0;
    case WM_QUERYENDSESSION: return 1;
    case kMsgCursor: return 0;
    case kMsgPrint: return 0;
    default: return 0;
    }
}

// Places a new user label at a point of the drawing child (its text already chosen).
int BeginLabel(HWND child, const char* text, int x, int y) {
    GraphReport* r = ReportOfWindow(child);
    GraphDrawing* d = DrawingOfChild(child);
    const POINT p = ToWorld(child, MAKELPARAM(x, y));
    if (!AddLabel(d, r, text, p.x, p.y)) return 0;
    g_ui.labelAdding = true;
    return 1;
}

}  // namespace gw

using namespace gw;

BRV_C_API HWND CreateGraph(GraphReport* r, int newGraph) {
    if (!ValidPointer(r)) return nullptr;
    char title[96] = "";
    CreateReportTitle(r, title);
    GraphCreateRecord record{};
    record.report = r;
    HWND frame = OpenGraphDocument(&record, title);
    r->frame = frame;
    if (!frame || !IsWindow(frame)) {
        ErrorBox("unable to create MDI child in CreateGraphicsMDIWindow");
        return nullptr;
    }
    r->graphicChild = static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPHIC_CHILD));
    if (!r->graphicChild || !IsWindow(r->graphicChild)) {
        ErrorBox("cannot extract child handles in DrawRectGraph");
        CloseGraphWindow(frame);
        return nullptr;
    }
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) PruneTracePoints(r->traces[i]);
    if (newGraph) {
        const struct {
            const char* section;
            LOGFONT* font;
        } fonts[] = {
            {"GraphicsTitleFont", &r->items[kItemTitles].font},
            {"GraphicsGridLegendFont", &r->items[kItemGridLegend].font},
            {"GraphicsSubTitleFont", &r->items[kItemLabels].font},
            {"GraphicsTraceLegendFont", &r->traceLegendFont},
        };
        for (const auto& f : fonts) {
            ReadINIFont(f.section, f.font, nullptr);
            if (!f.font->lfFaceName[0]) DefaultGraphFont(f.font);
        }
        r->symbolInterval = ReadIniSymbolInterval();
        r->symbols = ReadIniSymbolFlag();
        r->traceLabels = ReadIniTraceLabelFlag();
        r->creationTraceCount = r->traceCount;
    }
    // The children are laid out before the drawing is measured against them.
    LayoutGraphFrame(frame, 10, 0, 0);
    const bool polar = bIsPolarPlot(r) != 0;
    r->viewGeometry = polar ? 2 : 1;
    if (!(polar ? BuildPolarGraph(r, newGraph, nullptr, nullptr) : BuildRectGraph(r, newGraph, nullptr, nullptr))) {
        CloseGraphWindow(frame);
        return nullptr;
    }
    UpdateGraphicWindowAttributes(r, frame, newGraph ? 0 : 1);
    PaintTraceLegendWin(r);
    ShowGraphStatus(polar ? "Polar Chart Construction Complete." : "Rectangular Plot Construction Complete");
    return frame;
}

BRV_C_API void FreeGraph(GraphReport* r) {
    if (!r) return;
    for (AxisRecord*& a : r->axes) {
        if (!a) continue;
        if (a->axisNumber != GRAPH_UNUSED_AXIS) {
            FreeMem(a->minHolder);
            FreeMem(a->maxHolder);
        }
        FreeMem(a);
        a = nullptr;
    }
    DeleteAllGrids(r);
    FreeAllLabels(r);
    FreeAllTags(r);
    FreeArcPaths(r);
    if (r->plotKind == kPlotTable) FreeMem(r->tableData);
    FreeMem(r);
}

BRV_C_API void RemoveAllWindowProperties(HWND w) {
    if (!w || !IsWindow(w)) return;
    for (const char* p : {KTI_PROP_MDICHILD_TYPE, KTI_PROP_MAPMODE, KTI_PROP_HWND, KTI_PROP_GRAPHIC_CHILD,
                          KTI_PROP_FLOAT_CURSOR_WIN, KTI_PROP_FREQ_WIN})
        RemoveProp(w, p);
}

BRV_C_API int ShowMDIChild(HWND window, const RECT* placement) {
    HWND client = Lib().mdiClient;
    HWND w = window;
    while (w && w != client && !GetProp(w, KTI_PROP_MDICHILD_TYPE)) w = GetParent(w);
    if (!w || w == client) return 0;
    BOOL maximized = FALSE;
    if (client && IsWindow(client)) SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    if (maximized) return ShowWindow(w, SW_SHOWMAXIMIZED);
    if (placement && placement->left != -1 && placement->top != -1 && placement->right != -1 && placement->bottom != -1)
        MoveWindow(w, placement->left, placement->top, placement->right - placement->left,
                   placement->bottom - placement->top, TRUE);
    BringWindowToTop(w);
    const BOOL shown = ShowWindow(w, SW_SHOW);
    if (client && IsWindow(client)) SendMessage(client, WM_MDIACTIVATE, WPARAM(w), 0);
    return shown;
}
