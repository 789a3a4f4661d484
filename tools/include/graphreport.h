#pragma once
// The record that describes one graph or data-table window from its creation to its end, and
// the records it owns. The front end allocates it with GetMem and fills it, the shared tools
// initialise and copy it, the graph library owns it once the graph exists and frees it with the
// graph. Every library that touches it is built from this one declaration.
#include <cstdint>

#include "plat/gdi.h"
#include "tracevector.h"

#define GRAPH_MAX_TRACES  501
#define GRAPH_MAX_LABELS  20
#define GRAPH_TAG_SLOTS   5
#define GRAPH_UNUSED_AXIS 9999

// Window classes of a graph ("MDIGraphChild", "GraphChild", "GraphTextChild") keep pointer-sized
// values in their extra bytes. The places the graph code calls long 6, long 10 and long 14 lie
// 8 bytes apart so that 64-bit values do not overlap.
#define GRAPH_EXTRA_BYTES 24
#define GRAPH_LONG_6      0
#define GRAPH_LONG_REPORT 8   // "long 10": the frame's GraphReport
#define GRAPH_LONG_14     16  // the drawing child's GraphDrawing, the legend's state

// Plot kinds.
enum : int { kPlotRect = 1, kPlotPolar = 2, kPlotTable = 3 };

// The display format of one kind of quantity.
struct UnitFormat {
    std::int32_t width;       // field width, 1 to 20
    std::int32_t precision;   // digits after the point, 0 to 20
    std::int32_t scientific;  // 1: scientific
    std::int32_t prefix;      // 0 none, 1 femto ... 9 tera
    std::int32_t unit;        // unit type 0 to 17
};

// One axis of a graph: record 0 the X axis (the circular axis of a polar chart), 1 to 4 the Y axes.
struct AxisRecord {
    std::int32_t orientation;  // 0 X axis, 1 Y axis, 2 not yet claimed
    std::int32_t axisNumber;   // 1..4 for a claimed Y axis; GRAPH_UNUSED_AXIS not in use
    std::int32_t logarithmic;
    char title[24];
    char name[28];            // "DEFAULT", "USERDEFINED"
    double minimum, maximum;  // working extents; a maximum of -99.0 asks for automatic scaling
    double* minHolder;        // extents of the point transform, owned while the axis is in use
    double* maxHolder;
    std::int32_t majorIntervals;
    std::int32_t minorIntervals;  // per major interval
    std::int32_t userScaled;
    UnitFormat format;
    std::int32_t segment;
    std::int32_t autoUnits;
    std::int32_t side;  // Y axes: 0 left, 1 right
    GraphAttributes attributes;
};
using GraphAxis = AxisRecord;

struct ReportResponse {
    char expression[512];
    char source[512];
    char functions[3][512];
    std::int32_t functionCount;
    std::int32_t words[4];
    std::int32_t id;
};

struct LabelRecord {
    char* text;  // owned copy
    std::int32_t x, y;
    plat::HWND window;  // the placing window
    std::int32_t segment;
    GraphAttributes attributes;
};
using GraphLabel = LabelRecord;

struct TagRecord {
    std::int32_t id;
    std::int32_t trace1, trace2;
    std::int32_t slot;
    std::int32_t number;
    std::int32_t point1, point2;
    std::int32_t x1, y1, x2, y2;
    char* text1;
    char* text2;
    char* text3;
    std::int32_t kind;  // 0 one point, 1 a pair
    std::int32_t segment;
    plat::HWND window;
};
using GraphTag = TagRecord;

struct TagNode {
    TagRecord* tag;
    TagNode* previous;
    TagNode* next;
};

struct TagSlot {
    std::int32_t id;  // 0: free
    std::int32_t kind;
    std::int32_t number;
};

// One grid of a polar or Smith chart. The words the grid code does not name are kept as they are.
struct GridRecord {
    std::int32_t word0;
    std::int32_t segment;
    std::int32_t kind;      // 0 R, 1 X, 2 G, 3 B, 4 Q, 5 V, 6 C, 7 A
    std::int32_t standard;  // 1: a default grid of the chart
    std::int32_t word4, word5;
    std::int32_t valueCount;
    float* values;  // owned
    std::int32_t word8;
    void* second;  // owned
    std::int32_t word10;
    std::int32_t visible;
    std::int32_t word12;
};

struct GridNode {
    GridRecord* grid;
    GridNode* previous;
    GridNode* next;
};

// Values z sampled on a grid of x and y values, of which a contour plot draws levels. A z of
// 3.99e36 or more marks a missing value. Level k lies at (largest z) - levels[k].
struct ContourSet {
    double* x;  // xCount grid positions of the first index
    std::int32_t xCount;
    double* y;  // yCount grid positions of the second index
    std::int32_t yCount;
    std::int32_t unit;  // given to every contour trace
    double** z;         // xCount rows: z[i][j] = z(x_i, y_j)
    std::int32_t yAxis;
    char name[84];        // every contour trace's name
    char secondText[81];  // every contour trace's X label
    std::int32_t levelCount;
    double* levels;  // owned: the level offsets
};

// What the arc-path code hands out: kind and number, then four floats.
struct ElementData {
    std::int32_t kind;
    std::int32_t number;
    float values[4];  // two values, then the normalised impedance at the element's start
};

struct ArcPath;
struct ArcElement;

// The attribute records of a report, one per colour item.
enum ItemRecord : int {
    kItemBackground = 0,
    kItemTitles = 1,
    kItemMajorGrid = 2,
    kItemMinorGrid = 3,
    kItemGridLegend = 4,
    kItemLabels = 5,
    kItemTags = 6,
    kItemContrast = 7,
    kItemRhoAxis = 8,
    kItemCircularAxis = 9,
    kItemXAxis = 10,
    kItemY1Axis = 11,
    kItemGridKind0 = 15,
    kItemCount = 23,
};

struct GraphReport {
    std::int32_t plotKind;
    std::int32_t reportKind;  // front end: 10 time, 20 spurs, 30 spectral, 50 sweep, 60 budget, 70 multi-tone
    std::int32_t scaleFixed;  // keeps the polar scale and the stored axis extents when rebuilt
    plat::HWND graphicChild;
    plat::HWND frame;
    std::int32_t plotRect[4];  // left x, first y, right x, second y
    std::int32_t rectContrastSegment;
    std::int32_t polarContrastSegment;
    std::int32_t specialFlag;  // the front end's flag: the data are no longer valid (crossed out)
    std::int32_t linearFlag;
    std::int32_t traceCount;
    std::int32_t creationTraceCount;
    std::int32_t responseCount;
    TraceVector* traces[GRAPH_MAX_TRACES];
    plat::LOGFONT traceLegendFont;
    std::int32_t contourSetCount;
    ContourSet** contourSets;
    AxisRecord* axes[5];
    char subTitle[82];
    char pathText[82];
    char textLine3[82];
    char title[82];
    char textLine5[82];
    char dateText[10];
    char timeText[12];
    std::int32_t autoTitle;
    std::int32_t pickedSegment;
    std::int32_t secondPickedSegment;
    plat::COLORREF savedColour;
    plat::COLORREF savedSecondColour;
    std::int32_t savedWidth;
    std::int32_t savedStyle;
    std::int32_t selectedTrace;  // -1: none
    std::int32_t selectedPoint;  // the marker's point on the selected trace
    std::int32_t titleSegment;
    std::int32_t subTitleSegment;
    std::int32_t minorGridDisplay;
    std::int32_t minorGridSegment;
    std::int32_t gridSegments[9];  // polar grid kinds 0..7, then the major grid
    std::int32_t gridLabelSegments[9];
    GridNode* gridList;          // the newest node
    std::int32_t smithGridType;  // 1 impedance, 2 admittance, 3 polar, 4 both
    std::int32_t secondGridFlag;
    std::int32_t rhoAxisSegment;
    float polarScale;
    std::int32_t fullExtents[4];  // the visible window: left, top, right, bottom
    std::int32_t zoomed;
    std::int32_t viewGeometry;  // 1 rectangular space, 2 polar space
    GraphAttributes items[kItemCount];
    GraphAttributes traceAttributes[16];
    std::int32_t arrows;
    std::int32_t symbols;
    std::int32_t symbolInterval;
    std::int32_t traceLabels;
    LabelRecord* labels[GRAPH_MAX_LABELS];
    std::int32_t labelCount;
    TagSlot* tagSlots;  // GRAPH_TAG_SLOTS slots, null until the first tag
    TagNode* tagHead;
    TagNode* tagTail;
    plat::HWND sliderWindow;
    std::int32_t markerSegment;
    std::int32_t markerMode;   // 0 off, 1 one trace, 2 all traces, 3 placing a label
    std::int32_t markerScale;  // 0 magnitude and phase, 1 impedance, 2 admittance, 3 Q, 4 VSWR
    // Smith-chart arc paths.
    std::int32_t arcPathStartId;
    ArcElement* arcCurrentElement;
    ArcPath* arcPaths;
    ElementData arcElementData;
    std::int32_t arcPathDataCount;
    ElementData* arcPathData;  // GrGetArcPathData answers the address of the count before it
    std::int32_t arcGuideSegment;
    float refTermRe, refTermIm;  // reference termination of the Smith chart
    // The gamma cursor.
    std::int32_t gainCircleRadius;
    float gainCentreX, gainCentreY;
    float gammaMagnitude, gammaAngle;
    void* tableData;
    ReportResponse responses[GRAPH_MAX_TRACES];
    char** pointNames;               // one 120-byte text per point of the first trace
    std::int32_t legendToolTipFlag;  // the legend's tool rows must be registered again
};
