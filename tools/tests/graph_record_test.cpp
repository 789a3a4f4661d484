// Graph record routines: initialisation, deep copies, the mapping of a report onto a device
// context, and the value checks.
#include <cmath>
#include <limits>

#include "kti_fixture.h"
#include "plat/gdi.h"
#include "plat/msgbox.h"

namespace {

using namespace plat;

// Checks the value tests, the report record's set-up and copying, and the mapping of its extents
// onto device contexts. A ReportBlock owns a report and its axis records and frees both at the end
// of a test; traces and axis holders stay with the test that made them. A block has to be filled
// by InitializeGraphicsStructure or DuplicateGraphicsStructure, which supply the axes. The mapping
// test stores the report in the frame window and calls SetFullExtents on its child.
struct ReportBlock {
    GraphReport* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    ~ReportBlock() {
        for (AxisRecord* a : r->axes) FreeMem(a);
        FreeMem(r);
    }
};

class KtiGraphRecord : public KtiTest {};

TEST(ValueChecks, DataPointMarkers) {
    // 1e30 itself already counts as marked, while 9.99e29 is still plain data with result 0. Large
    // negative values share one result, 8, and NaN has its own.
    struct {
        double v;
        int want;
    } cases[] = {
        {1e30, 1},      {1.0000000001e30, 1},
        {-1e31, 8},     {8e36, 3},
        {0, 0},         {1e38, 1},
        {9e36, 2},      {7e36, 4},
        {6e36, 5},      {4e36, 8},
        {2e38, 1},      {std::nan(""), 6},
        {-INFINITY, 8}, {INFINITY, 1},
        {9.99e29, 0},   {-5.5, 0},
    };
    for (auto& c : cases) EXPECT_EQ(ValidDataPoint(c.v), c.want) << c.v;
    EXPECT_EQ(IsZero(1e-39), 1);
    // The bound is exclusive: exactly 1e-38 is not zero.
    EXPECT_EQ(IsZero(1e-38), 0);
    EXPECT_EQ(IsZero(-1e-39), 1);
    int a = 1, b = 2;
    EXPECT_EQ(swap(&a, &b), &a);
    // One number checks both variables: 21 means a is 2 and b is 1.
    EXPECT_EQ(a * 10 + b, 21);
    EXPECT_EQ(bGetSelectionSpecs(-4), 1);
}

TEST(ValueChecks, FileNames) {
    plat::ModalRecorder boxes;
    struct {
        const char* name;
        int want;
    } cases[] = {
        {"lowpass2", 1}, {"5x", 1}, {"10GHz", 0}, {"3 mm", 0}, {"a.ckt", 0}, {"12ohm", 0}, {"12ohms", 1},
    };
    for (auto& c : cases) EXPECT_EQ(IsFileNameValid(c.name), c.want) << c.name;
    // One box for each of the four refused names, in table order, so request 0 belongs to "10GHz"
    // and request 1 to "3 mm". The assertion guards the indexing below.
    ASSERT_EQ(boxes.requests.size(), 4u);
    EXPECT_EQ(boxes.requests[0].text, "Filename must not be numeric followed \n by legal unit");
    EXPECT_EQ(boxes.requests[0].caption, "Brevinor");
    EXPECT_EQ(boxes.requests[1].text.rfind("3 mm  is not valid filename.", 0), 0u);
    EXPECT_EQ(IsFileNameValid(nullptr), 0);
    EXPECT_EQ(IsFileNameValid(std::string(261, 'a').c_str()), 0);
    // The null name and the one of 261 characters are both refused but add a single box between
    // them.
    EXPECT_EQ(boxes.requests.size(), 5u);
}

TEST_F(KtiGraphRecord, InitialisedReport) {
    ReportBlock b;
    GraphReport* r = b.r;
    // Set before the call, so that the check for 7 shows which field the initialisation leaves
    // alone.
    r->arrows = 7;
    InitializeGraphicsStructure(r, 1);
    EXPECT_EQ(r->plotKind, 1);
    EXPECT_EQ(r->rectContrastSegment, GRAPH_NO_SEGMENT);
    EXPECT_EQ(r->selectedTrace, -1);
    EXPECT_EQ(r->gridSegments[8], GRAPH_NO_SEGMENT);
    EXPECT_EQ(r->smithGridType, 1);
    EXPECT_EQ(r->linearFlag, 1);
    EXPECT_EQ(r->refTermRe, 50.0f);
    EXPECT_EQ(r->arcGuideSegment, GRAPH_NO_SEGMENT);
    EXPECT_EQ(r->arrows, 7);  // kept
    EXPECT_STREQ(r->items[kItemTitles].font.lfFaceName, "Arial");
    for (AxisRecord* a : r->axes) {
        ASSERT_TRUE(a);
        EXPECT_EQ(a->orientation, 2);
        EXPECT_EQ(a->axisNumber, GRAPH_UNUSED_AXIS);
        EXPECT_STREQ(a->name, "DEFAULT");
        EXPECT_EQ(a->format.width, 4);
        EXPECT_EQ(a->format.precision, 2);
        EXPECT_EQ(a->autoUnits, 1);
    }
}

TEST_F(KtiGraphRecord, CopiesAreDeep) {
    ReportBlock src, dst;
    InitializeGraphicsStructure(src.r, 1);
    TraceVector* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    std::snprintf(t->name, sizeof t->name, "S21");
    t->pointCount = 3;
    // For three points, 24 bytes are six 32-bit integers here and three doubles in the value
    // arrays.
    t->screenPoints = static_cast<std::int32_t*>(GetMem(24));
    // Any value but zero would do: it lets the check on the copy tell a cleared array from a
    // copied one.
    t->screenPoints[0] = 99;
    double xs[3] = {1, 2, 3}, ys[3] = {4, 5, 6};
    t->xValues = static_cast<double*>(GetMem(24));
    t->yValues = static_cast<double*>(GetMem(24));
    std::memcpy(t->xValues, xs, 24);
    std::memcpy(t->yValues, ys, 24);
    t->yAxis = 2;
    src.r->traces[0] = t;
    src.r->traceCount = 1;
    src.r->axes[1]->minHolder = static_cast<double*>(GetMem(8));
    std::snprintf(src.r->title, sizeof src.r->title, "Gain");
    std::snprintf(src.r->responses[0].functions[1], 512, "dB");
    src.r->responses[0].functionCount = 2;

    // The target was not initialised first; the copy itself provides its axis records.
    DuplicateGraphicsStructure(dst.r, src.r);
    TraceVector* c = dst.r->traces[0];
    ASSERT_TRUE(c);
    EXPECT_NE(c, t);
    EXPECT_STREQ(c->name, "S21");
    ASSERT_TRUE(c->xValues && c->yValues && c->screenPoints);
    EXPECT_NE(c->xValues, t->xValues);
    EXPECT_EQ(c->xValues[2], 3);
    EXPECT_EQ(c->yValues[1], 5);
    EXPECT_EQ(c->screenPoints[0], 0);  // the drawing's points start cleared
    EXPECT_EQ(c->yAxis, 2);
    EXPECT_EQ(dst.r->axes[1]->minHolder, nullptr);  // the source's holder stays the source's
    EXPECT_NE(dst.r->axes[1], src.r->axes[1]);
    EXPECT_STREQ(dst.r->title, "Gain");
    EXPECT_STREQ(dst.r->responses[0].functions[1], "dB");

    // Source and copy hold separate arrays, so each is freed once. ReportBlock does not touch
    // traces.
    for (TraceVector* tv : {t, c}) {
        FreeMem(tv->screenPoints);
        FreeMem(tv->xValues);
        FreeMem(tv->yValues);
        FreeMem(tv);
    }
    FreeMem(src.r->axes[1]->minHolder);
}

LRESULT FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

TEST_F(KtiGraphRecord, FullExtentsMapTheReportOntoARectangle) {
    WNDCLASS wc;
    wc.lpfnWndProc = FrameProc;
    // Reserves the window bytes in which SetWindowLongPtr keeps the report pointer.
    wc.cbWndExtra = GRAPH_EXTRA_BYTES;
    wc.lpszClassName = "KtiGraphFrame";
    RegisterClass(wc);
    HWND frame =
        CreateWindowEx(0, "KtiGraphFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "KtiGraphFrame", "", WS_CHILD, 0, 0, 600, 400, frame, nullptr, nullptr, nullptr);
    ReportBlock b;
    InitializeGraphicsStructure(b.r, 0);
    SetWindowLongPtr(frame, GRAPH_LONG_REPORT, reinterpret_cast<std::intptr_t>(b.r));

    HDC dc = CreateCompatibleDC(nullptr);
    const int rect[4] = {0, 0, 6000, 6000};
    std::memcpy(b.r->fullExtents, rect, sizeof rect);
    // 6000 units fall on 600 by 300 pixels, so x takes 10 units per pixel and y takes 20. The far
    // corner lands at 100 + 600 and 50 + 300.
    ASSERT_EQ(SetFullExtents(child, dc, RECT{100, 50, 700, 350}), 1);
    POINT p[2] = {{0, 0}, {6000, 6000}};
    LPtoDP(dc, p, 2);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[1].x, 700);
    EXPECT_EQ(p[1].y, 350);
    ReleaseFullExtents(dc);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);

    // Polar: centred, isotropic, y upwards.
    b.r->plotKind = kPlotPolar;
    const int polar[4] = {-3000, 3000, 3000, -3000};
    std::memcpy(b.r->fullExtents, polar, sizeof polar);
    // One scale serves both directions, set by the shorter side: 6000 units on 300 pixels are 20
    // per pixel. From the centre at 300, 150, the point 3000, 3000 moves 150 pixels right and 150
    // up.
    SetFullExtents(child, dc, RECT{0, 0, 600, 300});
    POINT q[2] = {{0, 0}, {3000, 3000}};
    LPtoDP(dc, q, 2);
    EXPECT_EQ(q[0].x, 300);
    EXPECT_EQ(q[0].y, 150);
    EXPECT_EQ(q[1].x, 450);
    EXPECT_EQ(q[1].y, 0);
    ReleaseFullExtents(dc);
    DeleteDC(dc);

    // A window's own context takes the window's client area.
    HDC wdc = GetDC(child);
    b.r->plotKind = kPlotRect;
    std::memcpy(b.r->fullExtents, rect, sizeof rect);
    // The small rectangle is there to be ignored: the results below are the child's 600 by 400.
    SetFullExtents(child, wdc, RECT{0, 0, 10, 10});
    POINT e{6000, 6000};
    LPtoDP(wdc, &e, 1);
    EXPECT_EQ(e.x, 600);
    EXPECT_EQ(e.y, 400);
    ReleaseFullExtents(wdc);
    ReleaseDC(child, wdc);

    // 12 points are 12/72 of an inch, 16 pixels at this resolution.
    EXPECT_EQ(iPointSizeToLogical(child, 12), -160);  // 96 pixels per inch, ten times the size

    plat::ModalRecorder boxes;
    // With the frame's pointer cleared, the call on the child finds no report, answers 0 and opens
    // one box.
    SetWindowLongPtr(frame, GRAPH_LONG_REPORT, 0);
    HDC d2 = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetFullExtents(child, d2, RECT{0, 0, 1, 1}), 0);
    DeleteDC(d2);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Failed to extract drawing structure in setfullextents");
}

}  // namespace
