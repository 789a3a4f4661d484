// The retained drawing: segments, objects and their attributes, clipping, and exact output.
#include <algorithm>
#include <cmath>

#include "graphfixture.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

class DrawingEngine : public GraphHost {
protected:
    void SetUp() override {
        GraphHost::SetUp();
        r = NewReport();
        AddTrace(r, {{0, 1, 2}, {0, 1, 0}});
        ASSERT_NE(Open(r), nullptr);
        d = Drawing(r);
    }
    GraphReport* r = nullptr;
    GraphDrawing* d = nullptr;
};

TEST_F(DrawingEngine, SegmentsAreNumberedOneLockAndAtMost2500) {
    ModalRecorder boxes;
    ClearDrawing(d);
    const int a = StartSegment(d);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(StartSegment(d), kNoSegment);  // one open segment in the library
    DrawingObject* line = AddLine(d, 0, 0, 10, 10, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->segment, a);
    CloseSegment(d);
    EXPECT_EQ(AddLine(d, 0, 0, 1, 1, nullptr)->segment, kNoSegment);
    {
        SegmentScope s(d);
        EXPECT_EQ(s.id(), 2);
    }
    // The newest segment's id comes back after it is deleted; reopening adds to it.
    EXPECT_EQ(DeleteSegment(d, 2, 0), 1);
    {
        SegmentScope s(d);
        EXPECT_EQ(s.id(), 2);
    }
    {
        SegmentScope again(d, a);
        ASSERT_TRUE(again.ok());
        AddCircle(d, 5, 5, 3, nullptr);
    }
    int inA = 0;
    for (DrawingObject* o = d->first; o; o = o->next) inA += o->segment == a;
    EXPECT_EQ(inA, 2);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "StartSegment: A segment is already open");

    ClearDrawing(d);
    for (int i = 1; i <= kMaxSegments; ++i) {
        SegmentScope s(d);
        ASSERT_EQ(s.id(), i);
    }
    EXPECT_EQ(StartSegment(d), kNoSegment);
    EXPECT_EQ(boxes.requests.back().text, "StartSegment: Maximum no. of segments reached");
    EXPECT_EQ(DeleteAllSegments(d, 0), 1);
    EXPECT_EQ(ObjectCount(d), 0);
}

// Every early return of a builder leaves the library's segment lock free.
TEST_F(DrawingEngine, ScopedSegmentFreesTheLockOnEveryReturn) {
    ClearDrawing(d);
    auto build = [&](bool early) {
        SegmentScope s(d);
        if (early) return s.id();
        AddLine(d, 0, 0, 5, 5, nullptr);
        return s.id();
    };
    EXPECT_NE(build(true), kNoSegment);
    EXPECT_FALSE(Lib().segmentOpen);
    EXPECT_NE(build(false), kNoSegment);
    EXPECT_FALSE(Lib().segmentOpen);
}

TEST_F(DrawingEngine, ObjectLimitsAndArcsAsLines) {
    ClearDrawing(d);
    struct {
        int x;
        bool made;
    } lines[] = {{32768, true}, {-32768, true}, {32769, false}, {-32769, false}};
    for (auto& c : lines) EXPECT_EQ(AddLine(d, 0, 0, c.x, 0, nullptr) != nullptr, c.made) << c.x;
    EXPECT_EQ(AddCircle(d, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(AddPolyline(d, nullptr, 3, nullptr), nullptr);

    // A quarter circle in one-degree chords, ending exactly on the end angle.
    ClearDrawing(d);
    const float quarter = 1.5707964f;
    DrawingObject* last = AddArcAsLines(d, 1000, 1000, 500, 0, quarter, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(ObjectCount(d), 90);
    auto* end = static_cast<LinePayload*>(last->payload);
    EXPECT_EQ(end->x2, Trunc(1000 + 500.0 * std::cos(quarter)));  // 999: just left of the centre line
    EXPECT_EQ(end->y2, 1500);
    EXPECT_EQ(d->last->x, 1500);
    EXPECT_EQ(d->last->y, 1000);
    // Centres far out are drawn as chords; a huge radius as one straight line.
    ClearDrawing(d);
    AddArc(d, 20000, 0, 300, 0, quarter, nullptr);
    EXPECT_EQ(ObjectCount(d), 90);
    ClearDrawing(d);
    DrawingObject* chord = AddArc(d, -80000, 0, 100000, -0.1f, 0.1f, nullptr);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->kind, kLine);
    EXPECT_EQ(AddArc(d, 0, 0, 500, 0, quarter, nullptr)->kind, kArc);
}

TEST_F(DrawingEngine, AttributesFollowTheKindRules) {
    ClearDrawing(d);
    int seg;
    {
        SegmentScope s(d);
        seg = s.id();
        AddLine(d, 0, 0, 10, 10, nullptr);
        AddRectangle(d, 0, 0, 10, 10, nullptr);
        AddText(d, "abc", 0, 0, nullptr, TA_LEFT | TA_TOP, nullptr);
    }
    SetSegmentAttribute(d, seg, kFill, 0x123456);
    SetSegmentAttribute(d, seg, kColour, 0x00ff00);
    SetSegmentAttribute(d, -1, kColour, 0xff);  // no segment is -1: nothing changes
    for (DrawingObject* o = d->first; o; o = o->next) {
        EXPECT_EQ(o->colour, 0x00ff00u) << o->kind;
        EXPECT_EQ(o->fill, o->kind == kLine ? 0x808080u : 0x123456u) << o->kind;
    }
    // Fill modes drawing-wide reach only the closed shapes.
    SetDrawingAttribute(d, kFillMode, kFillNone);
    for (DrawingObject* o = d->first; o; o = o->next)
        EXPECT_EQ(o->fillMode, o->kind == kRectangle ? kFillNone : (o->kind == kLine ? kFillSolid : kFillNone))
            << o->kind;
    EXPECT_EQ(GetSegmentAttribute(d, seg, kColour), 0x00ff00);
    EXPECT_EQ(GetSegmentAttribute(d, 4444, kColour), 0);
    // A larger font makes a larger text box.
    DrawingObject* text = d->first;
    ASSERT_EQ(text->kind, kText);
    const int before = text->box[2] - text->box[0];
    LOGFONT big = static_cast<TextPayload*>(text->payload)->font;
    big.lfHeight *= 2;
    SetSegmentAttribute(d, seg, kFont, reinterpret_cast<std::intptr_t>(&big));
    EXPECT_GT(text->box[2] - text->box[0], before * 3 / 2);
}

// A text's box set again with the font it has is measured again when the window's mapping
// moved: it matches a text made anew, at each size of the window.
TEST_F(DrawingEngine, TextBoxFollowsTheWindowWithTheSameFont) {
    ClearDrawing(d);
    int seg;
    DrawingObject* text;
    {
        SegmentScope s(d);
        seg = s.id();
        text = AddText(d, "Frequency [GHz]", 3000, 3000, nullptr, TA_CENTER | TA_BOTTOM, nullptr);
    }
    ASSERT_NE(text, nullptr);
    const LOGFONT font = static_cast<TextPayload*>(text->payload)->font;
    RECT rc;
    GetClientRect(r->graphicChild, &rc);
    for (int width : {int(rc.right), int(rc.right) / 2, int(rc.right) / 2, int(rc.right)}) {
        SCOPED_TRACE(width);
        MoveWindow(r->graphicChild, 0, 0, width, rc.bottom, FALSE);
        SetSegmentAttribute(d, seg, kFont, reinterpret_cast<std::intptr_t>(&font));
        DrawingObject* fresh = AddText(d, "Frequency [GHz]", 3000, 3000, &font, TA_CENTER | TA_BOTTOM, nullptr);
        ASSERT_NE(fresh, nullptr);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(text->box[k], fresh->box[k]) << k;
        RemoveDrawingObject(d, fresh, 1);
    }
}

TEST(Clipping, LinesAgainstRectangles) {
    // Edge crossings are found on the edge's own line within the truncation of one unit.
    const int rect[4] = {100, 200, 300, 0};  // left, upper y, right, lower y
    struct {
        int x1, y1, x2, y2;
        bool any;
        POINT q1, q2;
    } cases[] = {
        {150, 50, 250, 150, true, {150, 50}, {250, 150}},   // inside
        {0, 100, 400, 100, true, {100, 100}, {300, 100}},   // through both sides
        {200, -100, 200, 300, true, {200, 0}, {200, 200}},  // through bottom and top
        {200, 100, 200, 500, true, {200, 100}, {200, 200}}, {0, 150, 400, 50, true, {100, 125}, {300, 75}},
        {0, 100, 150, -100, false, {0, 100}, {150, -100}},  // passes the corner: ends kept
    };
    for (auto& c : cases) {
        POINT q1, q2;
        EXPECT_EQ(ClipLineToRect(rect, c.x1, c.y1, c.x2, c.y2, &q1, &q2), c.any) << c.x1 << "," << c.y1;
        EXPECT_NEAR(q1.x, c.q1.x, 1) << c.x1 << "," << c.y1;
        EXPECT_NEAR(q1.y, c.q1.y, 1) << c.x1 << "," << c.y1;
        EXPECT_NEAR(q2.x, c.q2.x, 1) << c.x1 << "," << c.y1;
        EXPECT_NEAR(q2.y, c.q2.y, 1) << c.x1 << "," << c.y1;
    }
    // A line wholly beside the rectangle shrinks to one point: nothing is drawn.
    POINT q1, q2;
    static_cast<void>(ClipLineToRect(rect, 0, 0, 50, 50, &q1, &q2));  // the ends tell
    EXPECT_EQ(q1.x, q2.x);
    EXPECT_EQ(q1.y, q2.y);
    POINT q;
    EXPECT_FALSE(LineIntersection({0, 0}, {10, 10}, {0, 5}, {10, 15}, &q));  // parallel
    ASSERT_TRUE(LineIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, &q));
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.y, 5);
}

TEST(Clipping, RectangleOverlapAndSquareDrag) {
    const int a[4] = {0, 100, 100, 0};
    struct {
        int b[4];
        bool overlap;
        Rect4 want;
    } cases[] = {
        {{50, 150, 150, 50}, true, {{50, 100, 100, 50}}},
        {{-50, 150, 150, -50}, true, {{0, 100, 100, 0}}},  // b around a
        {{20, 80, 40, 60}, true, {{20, 80, 40, 60}}},      // b inside a
        {{100, 100, 200, 0}, false, {}},                   // touching edge
        {{10, 300, 20, 200}, false, {}},
    };
    for (auto& c : cases) {
        Rect4 out{};
        EXPECT_EQ(IntersectRects(a, c.b, &out), c.overlap) << c.b[0] << "," << c.b[1];
        if (!c.overlap) continue;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(out.v[k], c.want.v[k]) << k;
    }
    Rect4 s;
    SquareDragRect(10, 10, 50, 20, &s);  // wider than tall: the height grows to the width
    EXPECT_EQ((std::vector<int>{s.v[0], s.v[1], s.v[2], s.v[3]}), (std::vector<int>{10, 10, 50, 50}));
    SquareDragRect(10, 10, 0, -30, &s);
    EXPECT_EQ((std::vector<int>{s.v[0], s.v[1], s.v[2], s.v[3]}), (std::vector<int>{-30, -30, 10, 10}));
}

// A polyline that leaves the clip rectangle and comes back is drawn only inside, on both
// inside stretches.
TEST(Clipping, PolylineReentersRectangle) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 120, 60);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 120, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const std::int32_t pts[] = {10, 30, 40, 30, 60, 5, 80, 30, 110, 30};
    const int rect[4] = {5, 50, 115, 15};  // y from 15 to 50
    ClipPolylineToRect(dc, pts, 5, rect);
    const QImage img = GetBitmapImage(bm)->copy();
    auto ink = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    int outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (ink(x, y) && (y < 15 || y > 50 || x < 5 || x > 115)) ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(ink(20, 30));
    EXPECT_TRUE(ink(100, 30));
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

// A polyline with its points on the clip's edges is drawn whole, as it stands; one point a pixel
// beyond any edge, wherever it lies in the polyline, is cut away.
TEST(Clipping, OnePointBeyondAnEdgeIsCut) {
    const int rect[4] = {10, 50, 110, 8};  // x from 10 to 110, y from 8 to 50
    const std::int32_t base[] = {10, 8, 30, 50, 50, 20, 70, 45, 90, 8, 100, 30, 110, 50};
    struct Beyond {
        int dx, dy;
    } beyond[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    auto draw = [&](const std::int32_t* pts, bool clip) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateCompatibleBitmap(dc, 120, 60);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT all{0, 0, 120, 60};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (clip)
            ClipPolylineToRect(dc, pts, 7, rect);
        else
            Polyline(dc, reinterpret_cast<const POINT*>(pts), 7);
        QImage img = GetBitmapImage(bm)->copy();
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
        return img;
    };
    EXPECT_EQ(draw(base, true), draw(base, false));
    for (int k = 0; k < 7; ++k)
        for (const Beyond& b : beyond) {
            std::int32_t pts[14];
            std::copy(std::begin(base), std::end(base), pts);
            if (b.dx) pts[2 * k] = b.dx < 0 ? 9 : 111;
            if (b.dy) pts[2 * k + 1] = b.dy < 0 ? 7 : 51;
            const QImage img = draw(pts, true);
            int outside = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 120; ++x)
                    if (qGray(img.pixel(x, y)) < 128 && (y < 8 || y > 50 || x < 10 || x > 110)) ++outside;
            EXPECT_EQ(outside, 0) << "point " << k << " beyond by " << b.dx << ", " << b.dy;
        }
}

// The data marker is drawn and erased with XOR: twice gives back the picture exactly.
TEST_F(DrawingEngine, ExclusiveOrObjectsEraseExactly) {
    const QImage before = GetWindowImage(r->graphicChild)->copy();
    DrawingObject* o;
    {
        SegmentScope s(d);
        o = AddRectangle(d, 2000, 2000, 3000, 3000, nullptr);
    }
    o->rop = R2_XORPEN;
    o->colour = 0xffffff;
    DrawObjectNow(d, o);
    EXPECT_NE(*GetWindowImage(r->graphicChild), before);
    DrawObjectNow(d, o);
    EXPECT_EQ(*GetWindowImage(r->graphicChild), before);
}

// Traces leave the drawing before the host frees them, when the window closes and when the
// user deletes one.
TEST_F(DrawingEngine, TracesLeaveTheDrawingBeforeTheyAreFreed) {
    GraphReport* two = NewReport();
    AddTrace(two, {{0, 1, 2}, {1, 2, 3}, 1, "a"});
    AddTrace(two, {{0, 1, 2}, {3, 2, 1}, 1, "b"});
    ASSERT_NE(Open(two), nullptr);
    // Traces made again put their curves back in place of the old ones, nothing left over.
    const auto count = [&] {
        int n = 0;
        for (const gw::DrawingObject* o = Drawing(two)->first; o; o = o->next) ++n;
        return n;
    };
    const int before = count();
    const int oldCurve = two->traces[1]->segments[kSegRect];
    ASSERT_EQ(UpdateTraces(two), 1);
    EXPECT_EQ(count(), before);
    for (const gw::DrawingObject* o = Drawing(two)->first; o; o = o->next) EXPECT_NE(o->segment, oldCurve);
    WatchSingleFrees(two);
    ModalRecorder boxes;
    boxes.answers = {IDYES};
    EXPECT_EQ(DeletePickedTrace(two, Drawing(two), two->traces[0]->segments[kSegRect]), 1);
    EXPECT_EQ(two->traceCount, 1);
    EXPECT_STREQ(two->traces[0]->name, "b");
    CloseGraphWindow(two->frame);
    CloseGraphWindow(r->frame);
    EXPECT_EQ(g_borrowedAtFree, 0);
}

// A new graph takes each trace's settings: its line style and width by its own number, its
// colour pair by its number past the stored count of pairs.
TEST_F(DrawingEngine, TracesTakeTheirSettingsByNumber) {
    const COLORREF second[2] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    ASSERT_EQ(INIWriteGraphicsTraceColor(1, second, 1), 0);
    INIWriteTraceLineStyle(17, 0, 12);
    INIWriteTraceLineStyle(18, 2, 12);  // a dashed pen is one unit wide
    const int pairs = INIReadNumTotalTraceColor();
    GraphReport* many = NewReport();
    const int n = std::max(pairs + 3, 19);
    for (int i = 0; i < n; ++i) AddTrace(many, {{0, 1, 2}, {double(i), 1, 0}});
    ASSERT_NE(Open(many), nullptr);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        COLORREF own[2] = {0, 0};
        INIReadGraphicsTraceColor(i % pairs, own, 0);
        EXPECT_EQ(many->traces[i]->style.colour, own[0]);
        const int width = i == 17 ? 12 : i == 18 ? 1 : many->traces[0]->style.width;
        EXPECT_EQ(many->traces[i]->style.width, width);
        EXPECT_EQ(many->traces[i]->style.lineStyle, i == 18 ? 2 : 0);
    }
    EXPECT_EQ(many->traces[pairs + 1]->style.colour, RGB(1, 2, 3));
    CloseGraphWindow(many->frame);
}

}  // namespace
