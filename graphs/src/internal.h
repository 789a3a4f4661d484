#pragma once
// Shared between the sources of the graph library. Not exported.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "graphwin.h"
#include "ktitools.h"
#include "plat/app.h"
#include "plat/gdi.h"
#include "plugkit/plugmsg.h"
#include "plat/window.h"

namespace gw {

using namespace plat;

constexpr int kNoSegment = GRAPH_NO_SEGMENT;
constexpr int kMaxSegments = 2500;

// ---- The retained drawing.
enum ObjectKind : int { kLine = 1, kPolyline, kCircle, kEllipse, kText, kRectangle, kArc, kSymbol };

// Attribute codes of objects, segments and drawings.
enum Attr : int { kColour = 0, kFill = 1, kPenStyle = 2, kWidth = 3, kFillMode = 4, kVisible = 5, kFont = 6, kRop = 7 };

constexpr int kFillSolid = 500, kFillNone = 600, kRopNone = 99;

struct LinePayload {
    std::int32_t x2, y2;
};
struct PolylinePayload {
    const std::int32_t* points;
    std::int32_t count;
};
struct CirclePayload {
    std::int32_t radius;
};
struct CornerPayload {
    std::int32_t x2, y2;
};  // ellipse and rectangle
// The mapping a text box was measured under: the window's client size, the world extents and
// the chart's kind.
struct TextMeasure {
    std::int32_t width = 0, height = 0, worldWidth = 0, worldHeight = 0, polar = -1;
    bool operator==(const TextMeasure&) const = default;
};
struct TextPayload {
    LOGFONT font;
    char* text;
    std::int32_t right, bottom, left, top;  // the text box
    std::int32_t align;
    LOGFONT measuredFont;  // the font and mapping of the last measure of the box
    TextMeasure measured;
};
struct ArcPayload {
    std::int32_t left, top, right, bottom;
    std::int32_t ex, ey;
};
struct SymbolPayload {
    std::int32_t kind;
};

struct DrawingObject {
    std::int32_t id;
    std::int32_t x, y;
    COLORREF colour;
    COLORREF fill;
    std::int32_t penStyle;
    std::int32_t width;
    std::int32_t fillMode;
    std::int32_t kind;
    std::int32_t visible;
    void* payload;
    DrawingObject* next;      // the next older object
    DrawingObject* previous;  // the next newer object
    std::int32_t segment;
    std::int32_t box[4];   // left, top, right, bottom (top: upper edge on screen)
    std::int32_t clip[4];  // left x, first y, right x, second y as passed
    std::int32_t clipFlag;
    std::int32_t rop;
};

struct SegmentNode {
    std::int32_t id;
    SegmentNode* next;
};

}  // namespace gw

struct GraphDrawing {
    plat::HWND window;
    gw::DrawingObject* first;  // newest
    gw::DrawingObject* last;   // oldest
    std::int32_t segmentCounter;
    std::int32_t openSegment;
    gw::SegmentNode* segments;  // newest first, ids descending
    plat::COLORREF colour;
    plat::COLORREF fill;
    std::int32_t penStyle;
    std::int32_t width;
    std::int32_t fillMode;
    plat::LOGFONT font;
    std::int32_t monoPrint;  // the next print in black on white (SetGraphColorMono)
};

namespace gw {

// ---- Library-wide state (one copy per process).
enum ProcSlot : int { kProcLabelWindow, kProcTagWindow, kProcPropertyDlg, kProcSlider, kProcFreqWindow, kProcCount };

struct GraphCreateRecord {
    std::int32_t words[6];
    GraphReport* report;  // word 6
    std::int32_t word7;
};

struct Library {
    bool segmentOpen = false;
    std::int32_t objectIds = 0;
    int symbolHalf = 32;
    HMENU hostMenu = nullptr;
    HACCEL hostAccel = nullptr;
    int gridLabels = 1;
    int floatCursor = 1;
    int clipSize = 1, clipColour = 1, clipTimePath = 1;
    int clipboardCopy = 0;
    int defaultTextHeight = 100;
    int fontSizeLimit = 16;
    COLORREF highlight = 0x00ffff;
    GraphCallbacks callbacks{};
    int polarRadius = 2750;  // chart radius of the newest polar build
    int dropDownRows = 16;
    HWND mdiClient = nullptr;
    const GraphCreateRecord* pendingCreate = nullptr;
    HCURSOR cursors[3] = {};         // graph, zoom, text
    HICON icon = nullptr;            // the graph windows' icon, loaded once
    WNDPROC procs[kProcCount] = {};  // bound by the files that own the windows
    long long (*now)() = nullptr;    // the title block's clock; null: the system's
    struct Building {
        const GraphDrawing* drawing = nullptr;
        GraphReport* report = nullptr;
        int arrows = -1;  // the arrow setting, once read
    } building;           // the drawing a builder is filling, and its report (BuildScope)
};
Library& Lib();

// While a builder fills a drawing its report stays the same: the objects it adds, thousands
// for a large graph, find the report without going through the windows each time.
class BuildScope {
public:
    BuildScope(const GraphDrawing* d, GraphReport* r) : saved_(Lib().building) { Lib().building = {d, r, -1}; }
    ~BuildScope() { Lib().building = saved_; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    Library::Building saved_;
};

// A later module binds the procedure of one of the library's window classes.
struct ProcBinding {
    ProcBinding(ProcSlot slot, WNDPROC proc) { Lib().procs[slot] = proc; }
};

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

// ---- Drawing engine.
GraphDrawing* NewDrawing(HWND window);
int StartSegment(GraphDrawing* d);
int OpenSegment(GraphDrawing* d, int id);
void CloseSegment(GraphDrawing* d);
int DeleteSegment(GraphDrawing* d, int id, int redraw);
int DeleteAllSegments(GraphDrawing* d, int redraw);
// The listed segments and their objects, in one walk of each list; how many segments went.
int DeleteSegments(GraphDrawing* d, const std::unordered_set<int>& ids);
// Adds the segments a trace takes out of the drawing with it to ids; the trace forgets them all.
void TakeTraceSegments(GraphReport* r, TraceVector* t, std::unordered_set<int>& ids);
void ClearDrawing(GraphDrawing* d);
DrawingObject* CreateObject(GraphDrawing* d, int kind);
void InitializeObject(GraphDrawing* d, DrawingObject* o, int kind);
void AddObjectToDrawing(GraphDrawing* d, DrawingObject* o);
void AppendObjectToDrawing(GraphDrawing* d, DrawingObject* o);
void RemoveDrawingObject(GraphDrawing* d, DrawingObject* o, int free);
void DeleteSegmentObjects(GraphDrawing* d, int segment, int free);
DrawingObject* AddLine(GraphDrawing* d, int x1, int y1, int x2, int y2, const int* clip);
DrawingObject* AddPolyline(GraphDrawing* d, const std::int32_t* points, int count, const int* clip);
DrawingObject* AddCircle(GraphDrawing* d, int x, int y, int radius, const int* clip);
DrawingObject* AddText(GraphDrawing* d, const char* text, int x, int y, const LOGFONT* font, int align,
                       const int* clip);
DrawingObject* AddRectangle(GraphDrawing* d, int x1, int y1, int x2, int y2, const int* clip);
DrawingObject* AddArc(GraphDrawing* d, int cx, int cy, int radius, float a0, float a1, const int* clip);
DrawingObject* AddArcAsLines(GraphDrawing* d, int cx, int cy, int radius, float a0, float a1, const int* clip);
DrawingObject* AddSymbol(GraphDrawing* d, int x, int y, int kind, int half);
int GetObjectAttribute(GraphDrawing* d, const DrawingObject* o, int code);
int SetObjectAttribute(GraphDrawing* d, DrawingObject* o, int code, std::intptr_t value);
void GetObjectFont(GraphDrawing* d, const DrawingObject* o, LOGFONT* out);
void GetSegmentFont(GraphDrawing* d, int segment, LOGFONT* out);
int SetSegmentStyle(GraphDrawing* d, int segment, const GraphAttributes& a);
// One object under the rules of SetSegmentStyle and SetSegmentAttribute.
void StyleObject(GraphDrawing* d, DrawingObject* o, const GraphAttributes& a);
void SetAttributeOfObject(GraphDrawing* d, DrawingObject* o, int code, std::intptr_t value);
int SetDrawingAttribute(GraphDrawing* d, int code, std::intptr_t value);
int GetDrawingAttribute(GraphDrawing* d, int code);
void RefreshTextExtents(GraphDrawing* d, GraphReport* r);
void ComputeTextBox(GraphDrawing* d, DrawingObject* o);
bool SameFont(const LOGFONT& a, const LOGFONT& b);  // by value, the face name up to its end
int ObjectCount(const GraphDrawing* d);

// Keeps the one open segment of the library open for a scope: every return closes it.
class SegmentScope {
public:
    explicit SegmentScope(GraphDrawing* d) : d_(d), id_(d ? StartSegment(d) : kNoSegment) {}
    SegmentScope(GraphDrawing* d, int reopen) : d_(d), id_(d && OpenSegment(d, reopen) ? reopen : kNoSegment) {}
    ~SegmentScope() { close(); }
    SegmentScope(const SegmentScope&) = delete;
    SegmentScope& operator=(const SegmentScope&) = delete;
    int id() const { return id_; }
    bool ok() const { return id_ != kNoSegment; }
    void close() {
        if (ok() && !closed_) CloseSegment(d_);
        closed_ = true;
    }

private:
    GraphDrawing* d_;
    int id_;
    bool closed_ = false;
};

// ---- Output.
struct Rect4 {
    int v[4];
};  // left, first y / top, right, second y / bottom
void DrawRealtimeDrawing(GraphDrawing* d, int reserved, int redraw);
void DrawRealtimeObject(HDC dc, GraphDrawing* d, DrawingObject* o, int reserved);
void DrawObjectNow(GraphDrawing* d, DrawingObject* o);  // on the window, under the graph's mapping
// Symbol kinds 0 to 5 in a box of half-width w and half-height s; the triangle and the diamond
// as closed outlines, or as filled polygons. False for other kinds.
bool DrawSymbolShape(HDC dc, int kind, int x, int y, int w, int s, bool polygons);
void PaintSegment(HDC dc, GraphDrawing* d, int segment);
void PaintDrawing(HDC dc, GraphDrawing* d, int ignored, GraphReport* r);
void PrintDrawing(GraphDrawing* d, HDC dc, RECT rect, int markerLabel);
// Every object of the drawing in black on white.
void ApplyMonochrome(GraphDrawing* d);
void PrintObject(GraphDrawing* d, DrawingObject* o, HDC dc, RECT rect, int markerLabel);
void PrintMarkerLabel(HDC dc, GraphReport* r, int x, int y);
[[nodiscard]] bool ClipLineToRect(const int* rect, int x1, int y1, int x2, int y2, POINT* q1, POINT* q2);
[[nodiscard]] bool EdgeIntersection(const int* rect, POINT p1, POINT p2, int edge, POINT* q);
[[nodiscard]] bool LineIntersection(POINT a1, POINT a2, POINT b1, POINT b2, POINT* q);
void ClipPolylineToRect(HDC dc, const std::int32_t* pts, int n, const int* rect);
void ClipPolylineToCircle(HDC dc, const std::int32_t* pts, int n, const int* rect);
[[nodiscard]] bool IntersectRects(const int* a, const int* b, Rect4* out);
void SquareDragRect(int x1, int y1, int x2, int y2, Rect4* out);

// ---- Mapping and read-outs.
constexpr double kNoValue = 1.7976931348623157e308;
void MapDataLinear(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out);
void MapDataLogX(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out);
void MapDataLogY(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out);
void MapDataLogXY(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out);
double WorldToLinearX(const int* rect, int x, double vmin, double vmax);
double WorldToLogX(const int* rect, int x, double vmin, double vmax);
double WorldToLinearY(const int* rect, int y, double vmin, double vmax);
double WorldToLogY(const int* rect, int y, double vmin, double vmax);
void PolarPointToMagPhase(int x, int y, float scale, double* magnitude, double* phase);
void PolarPointToMagPhase(float x, float y, float scale, double* magnitude, double* phase);
void PolarPointToMagPhase(double x, double y, float scale, double* magnitude, double* phase);
void PointToDataValues(GraphReport* r, int x, int y, double* first, double* values);
void ShowCursorReadout(GraphReport* r, LPARAM packed, int floating, int show);
void UpdateFloatingCursor(GraphReport* r, int x, int y, int show);
void DrawFloatingReadout(HDC dc, HWND window, GraphReport* r, int x, int y, int mode);
double ChartUnit(const GraphReport* r);  // Rs: world units per unit of reflection
// The least and greatest data points of a vector in one walk (flMINVector and flMAXVector):
// with none, its first value when that is data, else 0 and 1.
struct Extent {
    double lo, hi;
};
Extent DataExtent(const double* v, int count);

// ---- Start-up (InitializeWinGraphics).
HICON GraphIcon();  // loaded on first use and kept, as a resource icon is
int DefaultFontHeight();
LOGFONT DefaultTextFont();

// ---- Marker point search.
int NearestMarkerPoint(GraphReport* r, GraphDrawing* d, LPARAM packed, int* trace);
int FindMarkerTarget(GraphReport* r, int trace, int x, int y, int* out);
int MoveMarkerToward(GraphReport* r, GraphDrawing* d, int trace, int x, int y);
int FindExtremePoints(GraphReport* r, int* minPoint, int* maxPoint, int* minTrace, int* maxTrace);

// ---- Rectangular plots.
int BuildRectGraph(GraphReport* r, int newGraph, HDC dc, const RECT* printRect);
void BuildRectTrace(GraphReport* r, GraphDrawing* d, int trace, int symbolFlag);
int ConstructTraceCurves(GraphReport* r, GraphDrawing* d, int symbolFlag);
void TransformPoints(GraphReport* r, double** x, double** y);
int DecimalExponent(float value);
int HasEyeDiagramTrace(const GraphReport* r);
int HasConstellationTrace(const GraphReport* r);

// ---- Grids.
enum GridKind : int { kGridR = 0, kGridX, kGridG, kGridB, kGridQ, kGridV, kGridC, kGridA };
int CreateRGGrid(GraphReport* r, GraphDrawing* d, int flag);
int CreateXBGrid(GraphReport* r, GraphDrawing* d, int flag);
int CreateRhoCircleGrid(GraphReport* r, GraphDrawing* d);
int CreateAngleLineGrid(GraphReport* r, GraphDrawing* d);
void RebuildAllGrids(GraphReport* r, GraphDrawing* d);
void GetDefGridType(const GridNode* head, int* impedance, int* admittance, int* polar);
void DeleteAllGrids(GraphReport* r);
void DeleteAllUserDefGrids(GraphReport* r, GraphDrawing* d);
int CircleIntersectAngles(float x1, float y1, float r1, float x2, float y2, float r2, float* start, float* end);
void FormatGridValueG(double value, char* buffer, int precision);

// ---- Polar charts (and the polar builder).
int BuildPolarGraph(GraphReport* r, int singlePointSymbols, HDC dc, const RECT* printRect);
void BuildCircularAxis(GraphReport* r, GraphDrawing* d);
void BuildRhoAxis(GraphReport* r, GraphDrawing* d);
void BuildPolarTrace(GraphReport* r, GraphDrawing* d, int trace);
int LineCircIntercept(float x1, float y1, float x2, float y2, float cx, float cy, float radius, float* x, float* y);
void DrawTickedCircle(GraphDrawing* d, int cx, int cy, double radius, int primitive, int majors, int minors,
                      int tickSide, double tickFactor);
int FloatIsZero(float v);
int FloatsClose(float a, float b, float tolerance);

// ---- Axis scaling.
int SetMinMaxExtAndXYUnits(GraphReport* r, double** x, double** y);
void NiceAxisDivisions(int axis, double minimum, double maximum, double* outMin, double* outMax, int* majors,
                       int* minors);
void NiceScale(char letter, int count, const double* values, int start, int end, double* outMin, double* outMax,
               double* minorStep, int* minorsPerInterval);
int ChooseMinorDivisions(double minimum, double maximum, int majors);
double SmallRangeFactor(double minimum, double maximum);
double FloorToStep(double v, double s);
double CeilToStep(double v, double s);
int GetLogAxisValues(double a, double b, double* outMin, double* outMax);
int LogDecadeCount(double minimum, double maximum);
int CheckLogAxisRange(GraphReport* r, int axis);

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

// ---- What the user is doing in a graph window: one state for the library, as one graph is
// worked on at a time.
struct Interaction {
    bool zoomArmed = false, zoomDragging = false;
    int zoomRect[4] = {};    // left, top, right, bottom: the anchor, then the moving corner
    int focusRect[4] = {};   // the focus rectangle drawn last, in world units
    bool dragFlips = false;  // a rectangular drag above its anchor
    bool panArmed = false;
    POINT menuPoint{};  // where the context menu was opened, in client pixels
    bool labelAdding = false, labelDragging = false, labelMoved = false;
    bool tagPending = false;
    int pendingTag = 0;
    POINT tagAnchor{};
    int scrollMax[2] = {};  // horizontal, vertical
    bool sizing = false, wasMinimised = false;
    bool waitActive = false;
    HWND waitCapture = nullptr;
    HCURSOR waitCursor = nullptr;
};
Interaction& UI();
// Places a new label with its text at a client pixel of the drawing child: the placing window
// follows the mouse until the click.
int PlaceNewLabel(GraphDrawing* d, GraphReport* r, const char* text, int x, int y);

// Messages of the graph windows.
constexpr UINT kMsgFrameCursor = 1034, kMsgFrameFocus = 1036;
enum FrameCursor : int { kCursorGraph = 0, kCursorZoom = 1, kCursorText = 2 };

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
bool ChildrenMaximised(HWND client);  // the active child of the MDI client is maximised
int AbsMagnitudeDifference(int a, int b);
int MaxInt(int a, int b);
int MinInt(int a, int b);
int ClampToInt(double v);
double PointDistance(int x1, int y1, int x2, int y2);
int GetDropDownRows();

// ---- Rebuilding a graph.
int RecreateGraph(GraphReport* r, HDC dc = nullptr, const RECT* printRect = nullptr, int symbols = 0);
int RedrawGraph(GraphReport* r, int symbols);
int RebuildGraph(GraphReport* r, HDC dc, const RECT* printRect, int symbols);
void BeginWaitCursor();
void EndWaitCursor();

// ---- Tag end dragging.
void TagDragBegin(int end);
int TagDragMove(GraphReport* r, GraphDrawing* d, int x, int y);
void TagDragEnd(GraphReport* r, GraphDrawing* d);
bool TagDragging();
int SnapToTracePoint(GraphReport* r, GraphDrawing* d, int trace, int x, int y, int* point);

// ---- Contour plots.
struct Pt {
    double x, y;
};
using ContourLine = std::vector<Pt>;
struct ContourGrid {
    std::vector<double> x, y;
    std::vector<std::vector<double>> z;  // z[i][j] at x[i], y[j]
};
[[nodiscard]] bool RepairContourGrid(ContourGrid& g);
[[nodiscard]] int CellCrossings(const ContourGrid& g, int i, int j, double v, Pt* out);  // 0 to 4 points
[[nodiscard]] bool JoinPolyline(ContourLine& p, const ContourLine& s);
void MergeLevelPolylines(std::vector<ContourLine>& lines);
void MergeLevelTraces(GraphReport* r, int first);
int GetContourTracesOf(GraphReport* r, int set);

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

// ---- Attributes, titles, symbols and arrows the builders use.
int SetAttribute(GraphAttributes* a, int code, std::intptr_t value);
void RotateAxisTitle(GraphDrawing* d, int segment);
void DefaultGraphFont(LOGFONT* f);
int DrawTitleText(GraphDrawing* d, GraphReport* r, int measureOnly, RECT rect, HDC dc);
void BuildAutoTitle(GraphReport* r, char* out);
void BuildTraceSymbols(GraphReport* r, GraphDrawing* d);
void SetSymbols(GraphReport* r, int interval, int flag);
void SetArrows(GraphReport* r, int flag);
void ApplyColourSet(GraphReport* r, const COLORREF* colours);
void ApplyFontSet(GraphReport* r, const LOGFONT* fonts);
void ApplyLineStyles(GraphReport* r, const int* pairs);
void DrawStyleButton(const DRAWITEMSTRUCT* di);  // ids 419-423: pen styles 0-4
// "Regular", "Bold", "Italic" or "Bold Italic" of a font, and back: italic when the text says
// "Italic", weight 700 when it says "Bold", else 400.
std::string StyleText(const LOGFONT& f);
void TakeStyleText(LOGFONT* f, const std::string& text);
std::string ListViewCell(HWND list, int row, int column);  // a row's text in one column
void ApplyTraceAttributes(GraphReport* r, GraphDrawing* d, bool refreshOnly);
void ApplyContrastAttributes(GraphReport* r, GraphDrawing* d);
// A change made on screen kept in the part's record (the part by its pick kind), so that the
// next apply repeats it.
void StoreObjectAttribute(GraphReport* r, int kind, int segment, int code, std::intptr_t value);
int bPointInBoundingRect(GraphReport* r, int trace, int point);
void PruneTracePoints(TraceVector* t);
void PlaceAllTagsAgain(GraphReport* r, GraphDrawing* d);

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

// ---- Picking.
DrawingObject* PickObject(GraphReport* r, GraphDrawing* d, int x, int y);
int PickSegment(GraphReport* r, GraphDrawing* d, int x, int y);
int PickTraceSegment(GraphReport* r, GraphDrawing* d, int x, int y);
int DescribePick(GraphReport* r, int x, int y, int* segments);
int HighlightTrace(GraphReport* r, GraphDrawing* d, int segment);
int UnhighlightTrace(GraphReport* r, GraphDrawing* d);
int UnhighlightPicked(GraphReport* r, GraphDrawing* d);
int SelectionOfSegment(GraphReport* r, int* kind, int* index);
int SegmentOfSelection(GraphReport* r, int kind, int index);
int TraceOfSegment(const GraphReport* r, int segment);
int SelectTraceBySegment(GraphReport* r, int segment);
int IsTraceSymbolSegment(const GraphReport* r, int segment);
int IsTraceSelected(const GraphReport* r);
int IsTagPicked(const GraphReport* r);
int IsLabelPicked(const GraphReport* r);
int IsUserGridPicked(const GraphReport* r);
int NearerTagEnd(const GraphReport* r, int x, int y);
bool PointInRectMargin(int x, int y, const int* rect, int margin);
bool PointInChartCircle(int x, int y, const int* rect);
bool SlopesMatch(int px, int py, int x1, int y1, int x2, int y2);
float AngleAroundCentre(float px, float py, float cx, float cy);
void RefreshTagWindows(GraphReport* r);

// ---- Tags.
TagRecord* GmrAddTag(GraphReport* r, int id, int* ok);
TagRecord* GmrGetTagData(GraphReport* r, int id, int* ok);
void GmrDeleteTag(GraphReport* r, int id, int* ok);
int NewTag(GraphReport* r);
void SetTagSlot(GraphReport* r, int id, int kind);
void SetTagPoint1(GraphReport* r, int id, int x, int y);
void SetTagPoint2(GraphReport* r, int id, int x, int y);
void SetTagTexts(GraphReport* r, int id, const char* t1, const char* t2, const char* t3);
void RebuildTag(GraphReport* r, GraphDrawing* d, int id);
void RebuildAllTags(GraphReport* r, GraphDrawing* d);
int DeleteTag(GraphReport* r, GraphDrawing* d, int id);
void FreeAllTags(GraphReport* r);
TagRecord* TagOfSegment(const GraphReport* r, int segment);
void UpdateTagText(GraphReport* r, TagRecord* tag);                 // the three lines from its points
int DrawTagSegment(GraphReport* r, GraphDrawing* d, TagRecord* t);  // its marks in a new segment, drawn
TagRecord* TagDisplayRecord(HWND tagWindow);                        // the copy the tag window shows
void CopyTagTexts(TagRecord* display, const TagRecord* from);       // the non-empty lines

// ---- Labels.
int AddLabel(GraphDrawing* d, GraphReport* r, const char* text, int x, int y);
int BeginLabel(HWND child, const char* text, int x, int y);  // PlaceNewLabel by the drawing child
HWND ShowLabelWindowAt(GraphDrawing* d, GraphReport* r, const char* text, int x, int y);
void MoveLabelWindow(GraphDrawing* d, GraphReport* r, HWND w, int x, int y);
void DrawLabel(GraphDrawing* d, GraphReport* r, int index, int repaint);
void DrawAllLabels(GraphDrawing* d, GraphReport* r);
void FinishLabel(GraphDrawing* d, GraphReport* r, int index, int repaint);  // placed or moved: drawn
void DeleteLabel(GraphDrawing* d, GraphReport* r, int index);
void FreeAllLabels(GraphReport* r);

// ---- Data marker.
HWND StartSliderMarker(GraphReport* r, HWND graphicChild);
// The slider position of a point (rectangular plots: among the merged X positions); sent to
// the slider with the trace.
int SliderPosition(GraphReport* r, int point, int trace);
void SetSliderPosition(HWND slider, int position, int flag);
void MoveMarkerCursor(GraphReport* r, GraphDrawing* d, int point);
void EraseMarkerCursor(GraphReport* r, GraphDrawing* d);
void ResetMergeCursors(GraphReport* r);

// ---- Arc paths.
int RedrawArcPaths(GraphReport* r, GraphDrawing* d);  // after a rebuild of the drawing
void FreeArcPaths(GraphReport* r);

// ---- Conversions shared by the read-outs, tags and arc paths.
int GammaToImpedance(double m, double a, double* r, double* x);
int GammaToAdmittance(double m, double a, double* g, double* b);
int GammaToQ(double m, double a, double* q);
int GammaToVSWR(double m, double* s);
void ImpedanceToChartPoint(double rs, double r, double x, float* cx, float* cy);
float VectorAngle(float dx, float dy);  // in [0, 2π) with the library's constants
void CircleOfGridValue(double rs, int code, double v, float* cx, float* cy, float* radius);

}  // namespace gw
