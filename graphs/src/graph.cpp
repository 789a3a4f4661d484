// A graph window's life: creation from a report, the drawing child's own creation and
// destruction, the close of a frame and the freeing of a report with what it owns.
#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"
#include "plat/profile.h"

namespace gw {

// Attaches a new drawing to the child window and creates its two readout windows. The drawing
// belongs to the child from here on: it sits in the GRAPH_LONG_14 slot until GraphChildDestroyed
// frees it.
void GraphChildCreated(HWND w) {
    GraphDrawing* d = NewDrawing(w);
    SetWindowLongPtr(w, GRAPH_LONG_14, reinterpret_cast<std::intptr_t>(d));
    SetProp(w, KTI_PROP_MAPMODE, GetProp(w, KTI_PROP_MAPMODE));
    ShowScrollBar(w, SB_BOTH, FALSE);
    // WS_VISIBLE is left out, so both readouts start hidden and only the ShowWindow calls below
    // can reveal them.
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    HWND fw = CreateWindowEx(0, "FloatingCursorWindow", "", style, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    HWND qw = CreateWindowEx(0, "FreqWindow", "", style, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    SetProp(w, KTI_PROP_FLOAT_CURSOR_WIN, fw);
    SetProp(w, KTI_PROP_FREQ_WIN, qw);
    GraphReport* r = ReportOfWindow(w);
    // Without a valid report the readouts still exist and are stored as properties, but stay
    // hidden.
    if (!ValidPointer(r)) return;
    ShowWindow(fw, Lib().floatCursor && IsPolar(r) ? SW_SHOW : SW_HIDE);
    ShowWindow(qw, IsPolar(r) && (r->markerMode == 1 || r->markerMode == 2) ? SW_SHOW : SW_HIDE);
}

// Undoes GraphChildCreated. The readout handles are reached through the window's properties, so
// those windows are closed before the properties are removed.
void GraphChildDestroyed(HWND w) {
    for (const char* prop : {KTI_PROP_FLOAT_CURSOR_WIN, KTI_PROP_FREQ_WIN})
        if (HWND c = static_cast<HWND>(GetProp(w, prop)); c && IsWindow(c)) SendMessage(c, WM_CLOSE, 0, 0);
    RemoveAllWindowProperties(w);
    if (GraphDrawing* d = DrawingOfChild(w)) {
        // What the drawing holds is cleared before its own block is freed, and the slot is then
        // zeroed so that no later lookup finds a dangling pointer.
        ClearDrawing(d);
        FreeMem(d);
        SetWindowLongPtr(w, GRAPH_LONG_14, 0);
    }
}

// Frees what belongs to a closing frame. The report is still needed by each step up to FreeGraph,
// so that call must come after the segments, the trace callback and the property cleanup.
void ReleaseGraph(HWND frame) {
    GraphReport* r = ReportOfFrame(frame);
    if (!ValidPointer(r)) return;
    if (r->sliderWindow && IsWindow(r->sliderWindow)) DestroyWindow(r->sliderWindow);
    r->sliderWindow = nullptr;
    // The drawing borrows the traces' point arrays: their objects go before the traces do.
    // All traces' segments go in one walk: one walk a segment made closing a large graph
    // quadratic.
    if (GraphDrawing* d = DrawingOf(r)) {
        // The set collects each segment number once. With segments {4, kNoSegment, 7} in one
        // trace, 4 and 7 are gathered and all three entries end as kNoSegment.
        std::unordered_set<int> ids;
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
            if (TraceVector* t = r->traces[i]) {
                for (int& seg : t->segments) {
                    if (seg != kNoSegment) ids.insert(seg);
                    seg = kNoSegment;
                }
            }
        DeleteSegments(d, ids);
    }
    // FreeGraph does not touch the traces; they are left to this callback, which needs the report
    // while it is still allocated.
    if (Lib().callbacks.freeTraceVectors) Lib().callbacks.freeTraceVectors(r);
    ForgetPropertiesOf(r);
    FreeGraph(r);
    // The frame's slot held the report just freed, so it is zeroed before anything else can read
    // it.
    SetWindowLongPtr(frame, GRAPH_LONG_REPORT, 0);
    RemoveAllWindowProperties(frame);
}

}  // namespace gw

using namespace gw;

// Opens a window for a report and builds its drawing, returning the frame, or null if a step
// fails. A nonzero newGraph takes fonts and symbol options from the settings; zero keeps those
// already in the report.
BRV_C_API HWND CreateGraph(GraphReport* r, int newGraph) {
    return Guard<HWND>(nullptr, [&]() -> HWND {
        if (!ValidPointer(r)) return nullptr;
        // Lives until the lambda returns, so it spans all the settings reads and the build below.
        const plat::ProfileReadScope settings;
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
            // The frame already exists at this point, so a failure from here on has to close it as
            // well as return null.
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
                // An empty face name after the read means no usable font was found, and the
                // default font is filled in.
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
        // Only the builder that matches the plot runs, and a zero result abandons the window.
        if (!(polar ? BuildPolarGraph(r, newGraph, nullptr, nullptr) : BuildRectGraph(r, newGraph, nullptr, nullptr))) {
            CloseGraphWindow(frame);
            return nullptr;
        }
        UpdateGraphicWindowAttributes(r, frame, newGraph ? 0 : 1);
        PlaceReadoutWindows(r, r->graphicChild);
        // A report brought back in data-marker mode shows its marker where it was saved.
        if (r->markerMode == 1) RestoreMarker(r, DrawingOf(r));
        PaintTraceLegendWin(r);
        ShowGraphStatus(polar ? "Polar Chart Construction Complete." : "Rectangular Plot Construction Complete");
        return frame;
    });
}

// Frees the report and the parts it owns; null is accepted. The report's own block goes last
// because every earlier step reads its fields.
BRV_C_API void FreeGraph(GraphReport* r) {
    Guard([&] {
        if (!r) return;
        for (AxisRecord*& a : r->axes) {
            if (!a) continue;
            // The two holders are freed only for an axis in use; the record itself is freed either
            // way, and its slot is cleared through the reference.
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
    });
}

BRV_C_API void RemoveAllWindowProperties(HWND w) {
    Guard([&] {
        // Does nothing for a null handle or a window that is already gone. Removing a property
        // that was never set is harmless, so one list serves both frames and children.
        if (!w || !IsWindow(w)) return;
        for (const char* p : {KTI_PROP_MDICHILD_TYPE, KTI_PROP_MAPMODE, KTI_PROP_HWND, KTI_PROP_GRAPHIC_CHILD,
                              KTI_PROP_FLOAT_CURSOR_WIN, KTI_PROP_FREQ_WIN})
            RemoveProp(w, p);
    });
}
