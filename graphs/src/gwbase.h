#pragma once
// The graph library's common ground: the segment constants, the export guard and the small helpers
// every part uses.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

#include "graphwin.h"
#include "ktitools.h"
#include "plat/app.h"
#include "plat/gdi.h"
#include "plat/window.h"


struct GraphDrawing;

namespace gw {

using namespace plat;

constexpr int kNoSegment = GRAPH_NO_SEGMENT;
constexpr int kMaxSegments = 2500;

// ---- Small helpers.
// Copies at most size - 1 characters of src and ends dst; a null src leaves dst empty.
void CopyText(char* dst, std::size_t size, const char* src);
// A double pinned into 32 bits: saturating, not-a-number gives the lowest value.
int SaturateToInt(double v);
// ValidDataPoint's answer without the call for the values that are plainly data: every marker
// it knows lies at 1e30 or beyond, and the builders ask it of every point of every trace.
inline bool IsDataPoint(double v) { return std::fabs(v) <= 1e29 || ValidDataPoint(v) == 0; }
int Trunc(double v);  // toward zero, saturating
std::tm LocalNow();   // the library's clock, in local time
GraphReport* ReportOfFrame(HWND frame);
GraphReport* ReportOfWindow(HWND drawingWindow);  // through the parent frame
GraphDrawing* DrawingOfChild(HWND graphicChild);
GraphDrawing* DrawingOf(const GraphReport* r);
GraphReport* ReportOf(const GraphDrawing* d);
// The report's drawing, or null after the error box naming whichever of the two is missing.
GraphDrawing* DrawingOrError(GraphReport* r, const char* noReport, const char* noDrawing);
bool IsPolar(const GraphReport* r);
bool IsRect(const GraphReport* r);
int ShowGraphStatus(const char* text);
bool TraceUsable(const GraphReport* r, int i);  // a trace in that slot
TraceVector* TraceAt(const GraphReport* r, int i);
AxisRecord* AxisInUse(const GraphReport* r, int k);  // null when absent or unused
AxisRecord* YAxisOfTrace(const GraphReport* r, const TraceVector* t);
void ReleaseUnusedYAxes(GraphReport* r);  // Y axes that no trace names are marked unused
// The metrics of a font in world units of a drawing's window, and in a window's own pixels.
TEXTMETRIC WorldMetrics(GraphDrawing* d, const LOGFONT& font);
TEXTMETRIC WindowFontMetrics(HWND w, const LOGFONT& font);
// The library's Arial: clip, quality and pitch as every graph font has them.
LOGFONT ArialFont(int height, int weight, int outPrecision);
// A drawing child's world point in its client pixels, and back (the graph's mapping).
POINT WorldToClient(HWND child, POINT world);
POINT ClientToWorld(HWND child, POINT pixel);

// ---- Exports: no exception leaves the library; an export that meets one answers its failure.
template <class R, class F>
R Guard(R failure, F&& f) noexcept {
    try {
        return f();
    } catch (...) { return failure; }
}
template <class F>
void Guard(F&& f) noexcept {
    try {
        f();
    } catch (...) {}
}

}  // namespace gw
