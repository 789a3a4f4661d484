#pragma once
// The graph windows: their life, input, commands and dialogs, the Properties dialog, layout, the
// legend, the clipboard and printing.
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"

namespace gw {

// ---- A graph window's life.
void GraphChildCreated(HWND w);
void GraphChildDestroyed(HWND w);
void ReleaseGraph(HWND frame);  // the close of a frame: the traces, the report and what it owns

// ---- Graph window input (the drawing child).
int GraphChildHandler(HWND w, UINT m, WPARAM wp, LPARAM lp);
void GraphKeyDown(GraphReport* r, GraphDrawing* d, int key, LPARAM lp);
void MoveMarkerByKey(GraphReport* r, GraphDrawing* d, int key);
void LeaveMarkerMode(GraphReport* r, GraphDrawing* d);
void PanVisibleWindow(GraphReport* r, int key);
void ScrollVisibleWindow(GraphReport* r, int bar, int code, int position);
int ApplyZoomRectangle(HWND w, GraphReport* r, LPARAM lp);
void SetZoomScrollBars(GraphReport* r);
void SetFrameCursor(const GraphReport* r, int which);
void ShowFreqWindow(GraphReport* r, bool show);
int CurveSegmentOf(const GraphReport* r, const TraceVector* t);
bool MarkerValueValid(const GraphReport* r);
void ArmZoom(HWND w, GraphReport* r, int geometry);
void ArmPan(HWND w);

// ---- Commands and dialogs of a graph window.
bool GraphCommand(HWND w, GraphReport* r, GraphDrawing* d, UINT id, LPARAM lp);
void ShowGraphContextMenu(GraphReport* r, HWND w, int x, int y);
// The menu whose first popup is shown, with its items enabled as the graph's state says; null
// when it did not load. The caller destroys it.
HMENU BuildGraphContextMenu(GraphReport* r, HWND w);
int DeletePickedTrace(GraphReport* r, GraphDrawing* d, int segment);
int AddGraphLabel(GraphDrawing* d, GraphReport* r, int x, int y);
// The Properties dialog on the part of the graph at a client point (the selected trace first),
// as a double click there opens it.
void ShowPropertiesAt(HWND w, GraphReport* r, GraphDrawing* d, POINT client);
struct DataEntryRequest {
    char prompt[256];
    char value[256];
    char caption[256];
    std::int32_t mode;  // 0: numeric, the value also read as an integer
    std::int32_t secondPromptFlag;
    char secondPrompt[256];
    std::int32_t intValue;
    std::int32_t defaultCheck;
};
struct ContourLevels {
    int count;
    double* levels;  // owned by the caller
};
std::intptr_t DataEntryDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp);
std::intptr_t ContourValuesDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp);
// The level list of Contour Values: false, after its message, for values that give no list.
[[nodiscard]] bool ContourLevelList(double start, double end, double interval, std::vector<double>* out);
// The host's dialog filter (slot 8): true when it consumed the message.
bool DialogFilter(HWND dlg, UINT m, WPARAM wp, LPARAM lp, int helpContext);

// ---- The Properties dialog.
struct PropertyContext {
    GraphDrawing* drawing = nullptr;
    GraphReport* report = nullptr;
    int kind = 0;  // as DescribePick names the parts
    int segment = kNoSegment;
    int second = kNoSegment;  // the second curve of a polar trace
};
constexpr UINT kMsgNextControl = 1044;  // a page moves the focus to its next control
std::intptr_t ColourPageProc(HWND page, UINT m, WPARAM wp, LPARAM lp);
std::intptr_t FontPageProc(HWND page, UINT m, WPARAM wp, LPARAM lp);
std::intptr_t LineStylePageProc(HWND page, UINT m, WPARAM wp, LPARAM lp);
std::intptr_t RescalePageProc(HWND page, UINT m, WPARAM wp, LPARAM lp);
void FocusNextControl(HWND page);
const PropertyContext& CurrentProperties();
void RetitleProperties();
bool IsPropertyDialogOpen();
HWND PropertyDialogWindow();
void ForgetPropertiesOf(const GraphReport* r);
// Opens the dialog (or retargets it) on a picked part: its kind and its one or two segments.
void ShowItemProperties(GraphDrawing* d, GraphReport* r, int kind, const int* segments);

// ---- Copy to the clipboard, printing.
int CopyGraphToClipboard(HWND frame, int withFloatingCursor);
int PrintGraphWindow(HWND frame);
void ForgetPrinter();  // as at the library's unload: the next print finds the default printer again
[[nodiscard]] bool PlotDataText(HWND frame, std::string* out);  // the export's text; false for no graph
bool PrintingFrame(HWND frame);                                 // the graph is being printed: its close waits
void DeferClose(HWND frame);

// ---- Layout of a graph frame.
int GraphFrameHandler(HWND frame, UINT m, WPARAM wp, LPARAM lp);
void LayoutGraphFrame(HWND frame, int sizeCode, LPARAM lp, int refresh);
// The frequency and floating cursor boxes of the drawing child placed for its size; on a polar
// chart (a report given) where they cover none of the chart, its labels, its tags or each other.
void PlaceReadoutWindows(GraphReport* r, HWND child);
bool ChildrenMaximised(HWND client);  // the active child of the MDI client is maximised
int AbsMagnitudeDifference(int a, int b);
int MaxInt(int a, int b);
int MinInt(int a, int b);
int ClampToInt(double v);
double PointDistance(int x1, int y1, int x2, int y2);
int GetDropDownRows();

// ---- Windows.
std::vector<HWND> GraphFrameList();
HWND OpenGraphDocument(const GraphCreateRecord* record, const char* title);
int CloseGraphWindow(HWND frame);
int CountGraphWindows();
int CollectGraphWindows(HWND* out);
int ForEachGraphWindow(int action, std::intptr_t argument);
int GraphWindowKind(HWND w);
HWND ActiveGraphWindow(BOOL* maximized);
LRESULT GraphLegendProc(HWND w, UINT m, WPARAM wp, LPARAM lp);

// ---- Legend.
struct LegendState;
LegendState* LegendOf(const GraphReport* r);
void ScrollLegendToTrace(GraphReport* r, LegendState* s, int trace);
void RefreshLegendReadouts(GraphReport* r);
void HighlightLegendEntry(GraphReport* r);
void UnhighlightLegendEntry(GraphReport* r);
void ShowFrequencyText(GraphReport* r, HWND window, const char* text);
// The legend, a tag box and the frequency box drawn into another context (the clipboard copy).
void PaintLegendTo(HDC dc, HWND legend);
void DrawTagBoxTo(HDC dc, HWND tagWindow, GraphReport* r, bool highlighted);
void DrawFrequencyTextTo(HDC dc, HWND window, GraphReport* r);
int PutBitmapOnClipboard(HWND w, HBITMAP bm);
int DrawTraceArrows(GraphReport* r, GraphDrawing* d, int trace, const std::int32_t* polarPoints);
int ArrowSetting(const GraphDrawing* d);  // the settings' arrow flag, read once for a build
int LegendFirstVisible(HWND legend);

}  // namespace gw
