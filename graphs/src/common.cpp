// Small helpers shared by the whole library: where a window's report and drawing are, the
// status line, trace and axis look-ups, and the saturating conversion to 32 bits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ctime>
#include <utility>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"

namespace gw {

// Holds the library's shared state behind two accessors and the look-ups that lead from a window
// to its report or drawing, and from a report to its traces and axes. A frame window keeps its
// report pointer in a window long and the graphic child keeps its drawing, so DrawingOf goes down
// through graphicChild while ReportOf climbs from the drawing's window to its parent. The look-ups
// answer null for a null argument, so they can be chained. The rest converts numbers and text,
// measures fonts in pixels or graph units, and maps points between the two.
Library& Lib() {
    static Library lib;
    return lib;
}

std::tm LocalNow() {
    const std::time_t now = Lib().now ? std::time_t(Lib().now()) : std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    return lt;
}

Interaction& UI() {
    static Interaction ui;
    return ui;
}

// Converting an out-of-range double to int is undefined in C++, so the limits are tested first and
// NaN joins the low end. Inside the range the fraction is dropped toward zero: -2.9 gives -2,
// while 3e9 gives INT32_MAX.
int SaturateToInt(double v) {
    if (std::isnan(v) || v < -2147483648.0) return INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return int(v);
}

int Trunc(double v) { return SaturateToInt(v); }

// Longer text is cut to size - 1 bytes and terminated: with size 4, "graph" becomes "gra". A null
// source gives an empty string.
void CopyText(char* dst, std::size_t size, const char* src) {
    if (!dst || !size) return;
    const std::size_t n = src ? std::min(std::strlen(src), size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

GraphReport* ReportOfFrame(HWND frame) {
    if (!frame || !IsWindow(frame)) return nullptr;
    return reinterpret_cast<GraphReport*>(GetWindowLongPtr(frame, GRAPH_LONG_REPORT));
}

GraphReport* ReportOfWindow(HWND w) { return w ? ReportOfFrame(GetParent(w)) : nullptr; }

GraphDrawing* DrawingOfChild(HWND child) {
    if (!child || !IsWindow(child)) return nullptr;
    return reinterpret_cast<GraphDrawing*>(GetWindowLongPtr(child, GRAPH_LONG_14));
}

GraphDrawing* DrawingOf(const GraphReport* r) { return r ? DrawingOfChild(r->graphicChild) : nullptr; }

// A drawing under construction is answered from Lib().building, before its window is asked at all.
GraphReport* ReportOf(const GraphDrawing* d) {
    if (d && d == Lib().building.drawing) return Lib().building.report;
    return d ? ReportOfWindow(d->window) : nullptr;
}

GraphDrawing* DrawingOrError(GraphReport* r, const char* noReport, const char* noDrawing) {
    if (!ValidPointer(r)) {
        ErrorBox(noReport);
        return nullptr;
    }
    GraphDrawing* d = DrawingOf(r);
    if (!ValidPointer(d)) {
        ErrorBox(noDrawing);
        return nullptr;
    }
    return d;
}

bool IsPolar(const GraphReport* r) { return r && r->plotKind == kPlotPolar; }
bool IsRect(const GraphReport* r) { return r && r->plotKind == kPlotRect; }

// The host's status callback takes a format: the library's text goes in as an argument.
int ShowGraphStatus(const char* text) {
    if (!Lib().callbacks.statusPrintf) return 0;
    return Lib().callbacks.statusPrintf("%s", text ? text : "");
}

// A slot within the count can still be null, so callers must test the result.
TraceVector* TraceAt(const GraphReport* r, int i) {
    if (!r || i < 0 || i >= GRAPH_MAX_TRACES || i >= r->traceCount) return nullptr;
    return r->traces[i];
}

bool TraceUsable(const GraphReport* r, int i) { return TraceAt(r, i) != nullptr; }

AxisRecord* AxisInUse(const GraphReport* r, int k) {
    if (!r || k < 0 || k > 4 || !r->axes[k] || r->axes[k]->axisNumber == GRAPH_UNUSED_AXIS) return nullptr;
    return r->axes[k];
}

// Traces name an axis by its axisNumber, not by its slot, so slots 1 to 4 are searched and the
// first match wins.
AxisRecord* YAxisOfTrace(const GraphReport* r, const TraceVector* t) {
    if (!t) return nullptr;
    for (int k = 1; k <= 4; ++k)
        if (AxisRecord* a = AxisInUse(r, k); a && a->axisNumber == t->yAxis) return a;
    return nullptr;
}

LOGFONT ArialFont(int height, int weight, int outPrecision) {
    LOGFONT f;
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfOutPrecision = BYTE(outPrecision);
    f.lfClipPrecision = 0x30;
    f.lfQuality = 2;
    f.lfPitchAndFamily = 0x20;
    std::strcpy(f.lfFaceName, "Arial");
    return f;
}

// Fields are compared one by one because a comparison of raw memory would also see the bytes after
// the face name's terminator.
bool SameFont(const LOGFONT& a, const LOGFONT& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

TEXTMETRIC WindowFontMetrics(HWND w, const LOGFONT& font) {
    // A window measures in its pixels, the same in every window: each font is asked once. The
    // legend of every new graph asks for the same one.
    static std::vector<std::pair<LOGFONT, TEXTMETRIC>> known;
    for (const auto& [f, m] : known)
        if (SameFont(f, font)) return m;
    TEXTMETRIC tm;
    HDC dc = GetDC(w);
    HFONT f = CreateFontIndirect(font);
    HGDIOBJ old = SelectObject(dc, f);
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(w, dc);
    // Past 64 fonts the list stops growing and further ones are measured on every call.
    if (known.size() < 64) known.emplace_back(font, tm);
    return tm;
}

namespace {

POINT MapThroughGraph(HWND child, POINT p, bool toClient) {
    HDC dc = GetDC(child);
    RECT rc;
    GetClientRect(child, &rc);
    // The mapping set here is what makes LPtoDP and DPtoLP convert between graph units and pixels;
    // it is released before the device context goes back.
    SetFullExtents(child, dc, rc);
    if (toClient)
        LPtoDP(dc, &p, 1);
    else
        DPtoLP(dc, &p, 1);
    ReleaseFullExtents(dc);
    ReleaseDC(child, dc);
    return p;
}

}  // namespace

POINT WorldToClient(HWND child, POINT world) { return MapThroughGraph(child, world, true); }
POINT ClientToWorld(HWND child, POINT pixel) { return MapThroughGraph(child, pixel, false); }

// Y axes no trace names any more give up their extents and their segment.
void ReleaseUnusedYAxes(GraphReport* r) {
    for (int k = 1; k <= 4; ++k) {
        AxisRecord* a = AxisInUse(r, k);
        if (!a) continue;
        bool named = false;
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES && !named; ++i)
            named = r->traces[i] && r->traces[i]->yAxis == a->axisNumber;
        if (named) continue;
        // From here AxisInUse passes over the slot. The holders are cleared after they are freed,
        // so a later release cannot free them twice.
        a->axisNumber = GRAPH_UNUSED_AXIS;
        FreeMem(a->minHolder);
        FreeMem(a->maxHolder);
        a->minHolder = a->maxHolder = nullptr;
        a->segment = kNoSegment;
    }
}

// Measures under the graph's own mapping, so the sizes are in graph units and change with the
// window; that is why nothing is kept here as WindowFontMetrics does.
TEXTMETRIC WorldMetrics(GraphDrawing* d, const LOGFONT& font) {
    TEXTMETRIC tm;
    if (!d || !ValidPointer(ReportOf(d))) return tm;
    HDC dc = GetDC(d->window);
    RECT rc;
    GetClientRect(d->window, &rc);
    SetFullExtents(d->window, dc, rc);
    HFONT f = CreateFontIndirect(font);
    HGDIOBJ old = SelectObject(dc, f);
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseFullExtents(dc);
    ReleaseDC(d->window, dc);
    // Under a mapping that turns an axis over, sizes can come back negative; only the magnitude is
    // wanted.
    tm.tmHeight = std::abs(tm.tmHeight);
    tm.tmAveCharWidth = std::abs(tm.tmAveCharWidth);
    return tm;
}

}  // namespace gw
