#pragma once
// Painting, printing and clipping a drawing; the mapping of data to the chart and back.
#include "gwbase.h"
#include "gwdrawing.h"

namespace gw {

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

}  // namespace gw
