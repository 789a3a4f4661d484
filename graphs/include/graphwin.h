#pragma once
// Graphwin: the graph library. Graph reports become graph windows (an MDI child of the host
// with a drawing child and a legend), drawn from a retained drawing of segments: rectangular
// plots, polar and Smith charts, grids, tags, labels, the data marker, arc paths and cursors.
// Every export is a plain C function under its own name.
#include <cstdint>

#include "graphreport.h"
#include "plat/export.h"
#include "plat/gdi.h"
#include "plat/window.h"
#include "tracevector.h"

struct GraphDrawing;

// The host's functions, handed over with InitializeGraphicCallBacks; a null slot is skipped.
struct GraphCallbacks {
    int (*onGraphCommand)(plat::HWND frame, plat::UINT id, plat::LPARAM lp);
    int (*onGraphCmdMsg)(plat::UINT id, int code, void* extra, void* handlerInfo, plat::HWND frame, int* result);
    void (*onGraphMDIActivate)(int activate, void* activated, void* deactivated);
    int (*freeTraceVectors)(GraphReport* report);
    int (*freeSingleTraceVector)(TraceVector* trace);
    int (*setGraphSettingsCmdState)(plat::HWND page, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp, int kind);
    int (*setActiveGraphDialog)(plat::HWND dialog, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    int (*getActiveGraphDialog)(plat::HWND* dialog);
    int (*graphDialogHelpFilter)(plat::MSG* message, plat::UINT helpId, int context);
    int (*onGraphMenuCommand)(plat::HWND window, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    int (*addGraphPopupItems)(plat::HMENU popup, GraphReport* report);
    int (*statusPrintf)(const char* format, ...);
    int (*allocContourTrace)(GraphReport* report, int points);
};

// ---- Graph creation and freeing.
BRV_C_API plat::HWND CreateGraph(GraphReport* report, int newGraph);
BRV_C_API void FreeGraph(GraphReport* report);
BRV_C_API void RemoveAllWindowProperties(plat::HWND window);
BRV_C_API int ShowMDIChild(plat::HWND window, const plat::RECT* placement);

// ---- Library start-up, classes and the host.
BRV_C_API void InitializeWinGraphics(void);
BRV_C_API int InitializeYQGraphics(void);
BRV_C_API const void* CGraphClass(void);
BRV_C_API const void* CGraphMDIClass(void);
BRV_C_API int CloseYQGraphicsWindows(void);
BRV_C_API plat::HMENU M_NotifyMenuToGraphics(plat::HMENU menu);
BRV_C_API plat::HACCEL M_NotifyAccToGraphics(plat::HACCEL table);
BRV_C_API void InitializeGraphicCallBacks(const GraphCallbacks* callbacks);
BRV_C_API GraphCallbacks* ClearGraphCallbacks(GraphCallbacks* callbacks);

// ---- Drawing.
BRV_C_API int DrawRealtimeSegment(GraphDrawing* drawing, int segment, int reserved, int redraw);
BRV_C_API int GetSegmentAttribute(GraphDrawing* drawing, int segment, int code);
BRV_C_API int SetSegmentAttribute(GraphDrawing* drawing, int segment, int code, std::intptr_t value);
BRV_C_API int DeleteTraceFromGraphList(GraphReport* report, GraphDrawing* drawing, int trace, int redraw);
BRV_C_API int SetGraphColorMono(plat::HWND frame);
BRV_C_API double flMAXVector(const double* values, int count);
BRV_C_API double flMINVector(const double* values, int count);
BRV_C_API int HiliteSegment(GraphReport* report, GraphDrawing* drawing, int segment);
BRV_C_API int UnHiliteSegment(GraphReport* report, GraphDrawing* drawing);
BRV_C_API int UpdateGraphicWindowAttributes(GraphReport* report, plat::HWND frame, int keep);
BRV_C_API plat::COLORREF GetHighlightColor(void);
BRV_C_API void SetHighlightColor(plat::COLORREF colour);
BRV_C_API int SetReportTitle(GraphReport* report, const char* text);
BRV_C_API int CreateReportTitle(GraphReport* report, char* title);
BRV_C_API int SetPlotType(GraphReport* report, int kind);
BRV_C_API void SetInitGridType(GraphReport* report, int type);

// ---- Legend.
BRV_C_API int PaintTraceLegendWin(GraphReport* report);
BRV_C_API void* ResizeTraceLegendWin(GraphReport* report);

// ---- Grids and polar axes.
BRV_C_API int CreateGrid(GraphReport* report, GraphDrawing* drawing, const GridRecord* grid);
BRV_C_API int DeleteUserGridBySegment(GraphReport* report, GraphDrawing* drawing, int segment);
BRV_C_API void SetGridsVisibility(GraphReport* report, GraphDrawing* drawing, int impedance, int admittance, int polar,
                                  int redraw);
BRV_C_API void SetCircularAxisVisibility(GraphDrawing* drawing, GraphReport* report, int visible, int rebuild);

// ---- Smith-chart arc paths, cursors and conversions; one trace rebuilt.
BRV_C_API ElementData* GrAddArcPath(GraphReport* report, GraphDrawing* drawing, float x, float y);
BRV_C_API ElementData* GrAddStrtPtByVal(GraphReport* report, GraphDrawing* drawing, const ElementData* values);
BRV_C_API ElementData* GrAddArcPathLink(GraphReport* report, GraphDrawing* drawing, int kind);
BRV_C_API ElementData* GrAddElemByVal(GraphReport* report, GraphDrawing* drawing, const ElementData* element);
BRV_C_API int GrDrawArcPathCursor(GraphReport* report, GraphDrawing* drawing, float x, float y, int remove);
BRV_C_API ElementData* GrStrtArcPtMove(GraphReport* report, GraphDrawing* drawing, float x, float y);
BRV_C_API ElementData* GrArcPtMove(GraphReport* report, GraphDrawing* drawing, float x, float y, int flag);
BRV_C_API ElementData* GrEndArcPtMove(GraphReport* report, GraphDrawing* drawing, float x, float y);
BRV_C_API int GrDrawArcPath(GraphReport* report, GraphDrawing* drawing);
BRV_C_API ElementData* GrDeleteLastArcPathLink(GraphReport* report, GraphDrawing* drawing);
BRV_C_API int GrDeleteAllArcPaths(GraphReport* report, GraphDrawing* drawing);
BRV_C_API std::int32_t* GrGetArcPathData(GraphReport* report);
BRV_C_API ElementData* GrSetElemData(GraphReport* report, GraphDrawing* drawing, const ElementData* values);
BRV_C_API ArcElement* GrUpdateLinkData(GraphReport* report, ArcElement* element, const ElementData* values);
BRV_C_API int GrGetElemData(GraphReport* report, const ArcElement* element, ElementData* out);
BRV_C_API int GrPointToGridVal(GraphReport* report, float x, float y, int code, float* out);
BRV_C_API int GrBeginGammaCursor(GraphReport* report, GraphDrawing* drawing, float radius1, float magnitude1,
                                 float angle1, float radius2, float magnitude2, float angle2, float* gammaX,
                                 float* gammaY);
BRV_C_API int GrMoveGammaCursor(GraphReport* report, GraphDrawing* drawing, float gammaX, float gammaY,
                                float magnitude2, float angle2);
BRV_C_API int GrEndGammaCursor(GraphReport* report, GraphDrawing* drawing, float x, float y, int keep);
BRV_C_API int GrPointToGainGammaVal(GraphReport* report, float x, float y, float* gammaX, float* gammaY);
BRV_C_API int GrPointToGainGammaPoint(GraphReport* report, float x, float y, float* gammaX, float* gammaY,
                                      float* chartX, float* chartY);
BRV_C_API int GrDrawImpAdmMarker(GraphReport* report, GraphDrawing* drawing, int x, int y);
BRV_C_API int GrDrawConjugateMarker(GraphReport* report, GraphDrawing* drawing, int x, int y);
BRV_C_API int DrawTrace(GraphReport* report, int trace, int update);

// ---- Graph windows: layout, rebuild, traces and contours.
BRV_C_API void RefreshAllGraphs(void);
BRV_C_API void SetFloatCursor(plat::HWND window, int on);
BRV_C_API void SetGridLabelVisibility(int on);
BRV_C_API int UpdateGraphicsMDIWindow(GraphReport* report, int singlePointSymbols);
BRV_C_API int UpdateTraces(GraphReport* report);
BRV_C_API int GetContourTraces(GraphReport* report, int set);
BRV_C_API int bIsContourPlot(const GraphReport* report);

// ---- Clipboard, printing and the plot data as text.
BRV_C_API int GraphicsClipboardSettings(plat::HWND owner);
// Settings dialogs for every graph: the pens of traces and grids (1 after Save & Close, 2 after
// Close), and the symbols on data points (0 when cancelled or no graph is open, else the result
// of giving them to the open graphs).
BRV_C_API int GraphicsLineStyleDialog(plat::HWND owner);
BRV_C_API int GraphicsDataSymbolDialog(plat::HWND owner);
// The fonts of every graph's lettered parts: 1 after Save & Close, 2 after Close.
BRV_C_API int GraphicsFontDialog(plat::HWND owner);
// A colour chosen by the user: mode 0 a plain picker from `initial`; mode 1 "Graph Colors", the
// colours of every graph's parts. *cancelled is 1 when the user cancelled and the starting
// colour comes back. The owner is the main frame when null.
BRV_C_API plat::COLORREF GetCommDlgColor(plat::COLORREF initial, int mode, int* cancelled, plat::HWND owner);
BRV_C_API int PrintGraph(plat::HWND frame);
// The plot data of a graph window as a text table, saved to the file named (whole, or not at
// all: a failed save leaves an earlier file as it was). 1 when saved, 0 otherwise.
BRV_C_API int WritePlotDataToOutputFile(plat::HWND frame, const char* path);

// ---- The Properties dialog.
BRV_C_API void OpenPropertyDlg(GraphDrawing* drawing, GraphReport* report, int kind, const int* segments);
BRV_C_API int ClosePropertyDlg(void);
BRV_C_API int IsPropertyDlg(void);
BRV_C_API int IsAxisNameUserDef(const GraphReport* report, int axis);
// An edit-like control enabled or greyed, its colour with it.
BRV_C_API void EnableEditControl(plat::HWND dialog, int id, int enable);

// ---- Cubic spline and interpolation; 0 when the result was produced, 1 on failure.
BRV_C_API int SplineSecondDerivatives(const double* x, const double* y, int n, double yp1, double ypn, double* y2);
BRV_C_API int SplineEvaluate(const double* xa, const double* ya, const double* y2a, int n, double x, double* y);
BRV_C_API int PolynomialInterpolate(const double* xa, const double* ya, int n, double x, double* y, double* dy);
BRV_C_API int RationalInterpolate(const double* xa, const double* ya, int n, double x, double* y, double* dy);
