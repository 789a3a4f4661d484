// Graph rebuild: the drawing thrown away and built again from the report after a resize, a
// zoom, a new plot or grid type, a deleted or a new trace, keeping the data marker, the slider
// and the highlighted selection; the export the host calls after it changed a report; the
// library's busy cursor.
#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"

namespace gw {

namespace {

void ResetSegmentIds(GraphReport* r) {
    for (int* s : {&r->rectContrastSegment, &r->polarContrastSegment, &r->titleSegment, &r->subTitleSegment,
                   &r->minorGridSegment, &r->rhoAxisSegment, &r->markerSegment, &r->arcGuideSegment, &r->pickedSegment,
                   &r->secondPickedSegment})
        *s = kNoSegment;
    r->savedColour = r->savedSecondColour = 0;
    r->savedWidth = r->savedStyle = 0;
    for (int& s : r->gridSegments) s = kNoSegment;
    for (int& s : r->gridLabelSegments) s = kNoSegment;
    for (int j = 0; j < r->labelCount && j < GRAPH_MAX_LABELS; ++j)
        if (r->labels[j]) r->labels[j]->segment = kNoSegment;
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag) n->tag->segment = kNoSegment;
    for (GridNode* n = r->gridList; n; n = n->next)
        if (n->grid) n->grid->segment = kNoSegment;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i])
            for (int& s : r->traces[i]->segments) s = kNoSegment;
}

// The steps both rebuilds share: the report's segments forgotten, the drawing emptied, the
// windows that hang on it gone, the points pruned, the plot built again.
int BuildAgain(GraphReport* r, GraphDrawing* d, HDC dc, const RECT* printRect, int symbols) {
    for (int k = 0; k < 5; ++k)
        if (AxisRecord* a = AxisInUse(r, k)) {
            FreeMem(a->minHolder);
            FreeMem(a->maxHolder);
            a->minHolder = a->maxHolder = nullptr;
            a->segment = kNoSegment;
        }
    r->rhoAxisSegment = kNoSegment;
    // The drawing borrows the traces' points; it is emptied as a whole.
    ClearDrawing(d);
    r->markerSegment = kNoSegment;
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag && n->tag->window && IsWindow(n->tag->window)) {
            DestroyWindow(n->tag->window);
            n->tag->window = nullptr;
        }
    if (r->sliderWindow && IsWindow(r->sliderWindow)) DestroyWindow(r->sliderWindow);
    r->sliderWindow = nullptr;
    ResetSegmentIds(r);
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) PruneTracePoints(r->traces[i]);
    int built;
    if (IsPolar(r)) {
        r->viewGeometry = 2;
        built = BuildPolarGraph(r, symbols, dc, printRect);
    } else {
        built = BuildRectGraph(r, symbols, dc, printRect);
    }
    if (!built) return 0;
    RedrawArcPaths(r, d);
    if (IsPolar(r)) PlaceReadoutWindows(r, r->graphicChild);
    return 1;
}


}  // namespace

void RestoreMarker(GraphReport* r, GraphDrawing* d) {
    if (r->markerMode == 1) {
        MoveMarkerCursor(r, d, r->selectedPoint);
        RefreshLegendReadouts(r);
    } else if (r->markerMode == 2) {
        const int point = r->selectedPoint, trace = r->selectedTrace;
        if (HWND slider = StartSliderMarker(r, r->graphicChild)) r->sliderWindow = slider;
        r->selectedPoint = point;
        r->selectedTrace = trace;
        const int position = IsPolar(r) ? point : SliderPosition(r, point, trace);
        MoveMarkerCursor(r, d, point);
        SetSliderPosition(r->sliderWindow, position, trace);
        RefreshLegendReadouts(r);
    }
}

int RecreateGraph(GraphReport* r, HDC dc, const RECT* printRect, int symbols) {
    GraphDrawing* d = DrawingOrError(r, "Invalid Pointer Parameter In RecreateGraph",
                                     "Invalid Drawing Pointer Extracted In RecreateGraph");
    if (!d) return 0;
    int kind = 0, index = -1;
    const bool selected = r->pickedSegment != kNoSegment && SelectionOfSegment(r, &kind, &index) != 0;
    if (!BuildAgain(r, d, dc, printRect, symbols)) return 0;
    UpdateGraphicWindowAttributes(r, r->frame, 1);
    RestoreMarker(r, d);
    if (selected) HiliteSegment(r, d, SegmentOfSelection(r, kind, index));
    return 1;
}

int RedrawGraph(GraphReport* r, int symbols) {
    if (!ValidPointer(r)) return 0;
    ShowWindow(r->graphicChild, SW_HIDE);
    RecreateGraph(r, nullptr, nullptr, symbols);
    ShowWindow(r->graphicChild, SW_SHOW);
    return 1;
}

int RebuildGraph(GraphReport* r, HDC dc, const RECT* printRect, int symbols) {
    GraphDrawing* d = DrawingOrError(r, "Invalid Pointer Parameter In RecreateGraph",
                                     "Invalid Drawing Pointer Extracted In RecreateGraph");
    if (!d) return 0;
    r->selectedTrace = -1;
    return BuildAgain(r, d, dc, printRect, symbols);
}

// Busy: the main frame holds the mouse and the wait cursor shows; the first end restores both.
void BeginWaitCursor() {
    Interaction& ui = UI();
    if (ui.waitActive) return;
    ui.waitActive = true;
    ui.waitCapture = GetCapture();
    if (HWND main = GetHWNDFrame(); main && IsWindow(main)) SetCapture(main);
    ui.waitCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void EndWaitCursor() {
    Interaction& ui = UI();
    if (!ui.waitActive) return;
    SetCursor(ui.waitCursor ? ui.waitCursor : LoadCursor(nullptr, IDC_ARROW));
    if (ui.waitCapture && IsWindow(ui.waitCapture))
        SetCapture(ui.waitCapture);
    else
        ReleaseCapture();
    ui.waitActive = false;
    ui.waitCapture = nullptr;
    ui.waitCursor = nullptr;
}

}  // namespace gw

using namespace gw;

BRV_C_API int UpdateGraphicsMDIWindow(GraphReport* r, int symbols) {
    return Guard(0, [&]() -> int {
        if (!ValidPointer(r)) return 0;
        ShowWindow(r->graphicChild, SW_HIDE);
        if (!RebuildGraph(r, nullptr, nullptr, symbols)) {
            ShowWindow(r->graphicChild, SW_SHOW);
            return 0;
        }
        UpdateGraphicWindowAttributes(r, r->frame, 1);
        ShowWindow(r->graphicChild, SW_SHOW);
        return 1;
    });
}
