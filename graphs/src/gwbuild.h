#pragma once
// Building a graph: rectangular and polar plots, grids, axis scaling, contours, attributes and
// titles, and the rebuild.
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"

namespace gw {

// ---- Start-up (InitializeWinGraphics).
HICON GraphIcon();  // loaded on first use and kept, as a resource icon is
int DefaultFontHeight();
LOGFONT DefaultTextFont();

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

// ---- Rebuilding a graph.
int RecreateGraph(GraphReport* r, HDC dc = nullptr, const RECT* printRect = nullptr, int symbols = 0);
int RedrawGraph(GraphReport* r, int symbols);
int RebuildGraph(GraphReport* r, HDC dc, const RECT* printRect, int symbols);
void BeginWaitCursor();
void EndWaitCursor();

}  // namespace gw
