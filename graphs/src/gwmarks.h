#pragma once
// What the user puts on a graph and finds in it: the data marker, picking, tags, labels and arc
// paths, and the chart conversions they share.
#include "gwbase.h"
#include "gwdrawing.h"

namespace gw {

// ---- Marker point search.
int NearestMarkerPoint(GraphReport* r, GraphDrawing* d, LPARAM packed, int* trace);
int FindMarkerTarget(GraphReport* r, int trace, int x, int y, int* out);
int MoveMarkerToward(GraphReport* r, GraphDrawing* d, int trace, int x, int y);
int FindExtremePoints(GraphReport* r, int* minPoint, int* maxPoint, int* minTrace, int* maxTrace);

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

// ---- Tag end dragging.
void TagDragBegin(int end);
int TagDragMove(GraphReport* r, GraphDrawing* d, int x, int y);
void TagDragEnd(GraphReport* r, GraphDrawing* d);
bool TagDragging();
int SnapToTracePoint(GraphReport* r, GraphDrawing* d, int trace, int x, int y, int* point);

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
// The marker of the report's mode drawn at its point, with its read-outs (a graph built again or
// brought back).
void RestoreMarker(GraphReport* r, GraphDrawing* d);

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
