// Zoom, pan and scroll of a graph window, driven by the window's own messages: a rubber band
// dragged after Zoom In, arrow keys after Pan, the scroll bars after a window zoom; the
// arithmetic of the visible window and the pictures that result.
#include <cmath>

#include "graphfixture.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

constexpr UINT kZoomInRect = 243, kZoomInPolar = 244, kZoomOut = 266, kPan = 353;

class Zoom : public GraphHost {
protected:
    GraphReport* Rect() {
        GraphReport* r = NewReport();
        std::vector<double> x, y;
        for (int i = 0; i <= 40; ++i) {
            x.push_back(i * 0.25);
            y.push_back(50 + 40 * std::sin(i * 0.3));
        }
        AddTrace(r, {x, y, 1, "wave"});
        SetReportTitle(r, "Zoomed wave");
        return r;
    }
    GraphReport* Polar() { return NewSmithReport(3, "Zoomed chart"); }
    void Command(GraphReport* r, UINT id) { SendMessage(r->graphicChild, WM_COMMAND, id, 0); }
    // A rubber band dragged with the left button between two client pixels.
    void Drag(GraphReport* r, POINT from, POINT to) {
        Mouse(r, WM_LBUTTONDOWN, from, MK_LBUTTON);
        Mouse(r, WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, MK_LBUTTON);
        Mouse(r, WM_MOUSEMOVE, to, MK_LBUTTON);
        Mouse(r, WM_LBUTTONUP, to);
    }
    // The client pixel of a data point of a rectangular plot, by the axes' own mapping (the plot
    // rectangle's first y is its bottom).
    POINT PixelOfData(GraphReport* r, double x, double y) {
        const AxisRecord* xa = r->axes[0];
        const AxisRecord* ya = r->axes[1];
        const double wx =
            r->plotRect[0] + (x - xa->minimum) / (xa->maximum - xa->minimum) * (r->plotRect[2] - r->plotRect[0]);
        const double wy =
            r->plotRect[1] + (y - ya->minimum) / (ya->maximum - ya->minimum) * (r->plotRect[3] - r->plotRect[1]);
        return ToPixel(r, int(std::lround(wx)), int(std::lround(wy)));
    }
    void Expect(GraphReport* r, const char* name) {
        Paint(r->frame);
        ExpectPicture(Picture(r), name);
    }
    std::vector<int> Window(GraphReport* r) { return {r->fullExtents, r->fullExtents + 4}; }
};

// The band of a rectangular plot sets the axes: its left edge the X axis's lower bound, its top
// the Y axis's upper bound, its other corner the other two. The rebuilt plot rounds them to
// whole intervals around the band.
TEST_F(Zoom, RubberBandOnARectangularPlotSetsTheAxes) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    const POINT a = PixelOfData(r, 2.0, 80.0), b = PixelOfData(r, 6.0, 30.0);
    // The values under the corners, one pixel of the band being the reading's resolution.
    const double xPerPixel = (r->axes[0]->maximum - r->axes[0]->minimum) /
                             (ToPixel(r, r->plotRect[2], 0).x - ToPixel(r, r->plotRect[0], 0).x);
    Command(r, kZoomInRect);
    ASSERT_TRUE(UI().zoomArmed);
    EXPECT_EQ(GetCapture(), r->graphicChild);
    RECT clip, client;
    GetClipCursor(&clip);
    GetClientRect(r->graphicChild, &client);
    EXPECT_EQ(clip.right - clip.left, client.right);
    Mouse(r, WM_LBUTTONDOWN, a, MK_LBUTTON);
    Mouse(r, WM_MOUSEMOVE, b, MK_LBUTTON);
    // The axes as the band's corners set them, before the rebuild rounds them.
    const AxisRecord x0 = *r->axes[0], y0 = *r->axes[1];
    const int band[4] = {UI().zoomRect[0], UI().zoomRect[1], UI().zoomRect[2], UI().zoomRect[3]};
    UI().zoomRect[0] = a.x, UI().zoomRect[1] = a.y, UI().zoomRect[2] = b.x, UI().zoomRect[3] = b.y;
    ASSERT_EQ(ApplyZoomRectangle(r->graphicChild, r, MAKELPARAM(b.x, b.y)), 1);
    EXPECT_NEAR(r->axes[0]->minimum, 2.0, 2 * xPerPixel);
    EXPECT_NEAR(r->axes[0]->maximum, 6.0, 2 * xPerPixel);
    EXPECT_NEAR(r->axes[1]->maximum, 80.0, 1.0);
    EXPECT_NEAR(r->axes[1]->minimum, 30.0, 1.0);
    *r->axes[0] = x0;
    *r->axes[1] = y0;
    std::copy(band, band + 4, UI().zoomRect);
    Mouse(r, WM_LBUTTONUP, b);
    EXPECT_FALSE(UI().zoomArmed);
    EXPECT_EQ(r->zoomed, 1);
    EXPECT_EQ(r->axes[0]->userScaled, 1);
    EXPECT_LE(r->axes[0]->minimum, 2.0 + 2 * xPerPixel);
    EXPECT_GE(r->axes[0]->maximum, 6.0 - 2 * xPerPixel);
    EXPECT_LT(r->axes[0]->maximum - r->axes[0]->minimum, 6.0);
    Expect(r, "rect_zoom");
    // Zoom Out goes back to automatic scaling.
    Command(r, kZoomOut);
    EXPECT_EQ(r->zoomed, 0);
    EXPECT_EQ(r->axes[0]->userScaled, 0);
    EXPECT_DOUBLE_EQ(r->axes[0]->minimum, 0.0);
    EXPECT_DOUBLE_EQ(r->axes[0]->maximum, 10.0);
}

// A drag upwards flips the band: its anchor becomes the bottom.
TEST_F(Zoom, BandDraggedUpwardsFlips) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    Command(r, kZoomInRect);
    const POINT a = PixelOfData(r, 2.0, 30.0), b = PixelOfData(r, 6.0, 80.0);
    Mouse(r, WM_LBUTTONDOWN, a, MK_LBUTTON);
    Mouse(r, WM_MOUSEMOVE, b, MK_LBUTTON);
    EXPECT_TRUE(UI().dragFlips);
    Mouse(r, WM_LBUTTONUP, b);
    EXPECT_LT(r->axes[1]->minimum, 31.0);
    EXPECT_GT(r->axes[1]->maximum, 79.0);
}

// A window zoom of a polar chart: under 50 world units in width or height the band is refused
// with its message and the window stays; from 50 on it becomes the visible window. The chart is
// zoomed in first, so that one pixel is less than a world unit.
TEST_F(Zoom, PolarBandBelowFiftyUnitsIsRefused) {
    GraphReport* r = Polar();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    r->zoomed = 1;
    r->fullExtents[0] = -150, r->fullExtents[1] = 150, r->fullExtents[2] = 150, r->fullExtents[3] = -150;
    SetZoomScrollBars(r);  // the bars take their room before the pixels are chosen
    const POINT p0 = ToPixel(r, -100, 100), w0 = ToWorld(r, p0.x, p0.y);
    // The pixel whose world coordinate lies `units` from the anchor, in x and in y.
    auto at = [&](int units) {
        POINT p = p0;
        while (ToWorld(r, p.x, p0.y).x - w0.x < units) ++p.x;
        while (w0.y - ToWorld(r, p0.x, p.y).y < units) ++p.y;
        return p;
    };
    for (int units : {49, 50}) {
        SCOPED_TRACE(units);
        const POINT p1 = at(units), w1 = ToWorld(r, p1.x, p1.y);
        ASSERT_EQ(w1.x - w0.x, units);
        ASSERT_EQ(w0.y - w1.y, units);
        const std::vector<int> before = Window(r);
        ModalRecorder boxes;
        UI().zoomRect[0] = p0.x, UI().zoomRect[1] = p0.y, UI().zoomRect[2] = p1.x, UI().zoomRect[3] = p1.y;
        EXPECT_EQ(ApplyZoomRectangle(r->graphicChild, r, 0), 0);
        if (units < 50) {
            ASSERT_EQ(boxes.requests.size(), 1u);
            EXPECT_EQ(boxes.requests[0].text, "Sorry, Width or Height too small to zoom!");
            EXPECT_EQ(Window(r), before);
        } else {
            EXPECT_TRUE(boxes.requests.empty());
            EXPECT_EQ(Window(r), (std::vector<int>{w0.x, w0.y, w1.x, w1.y}));
        }
    }
}

TEST_F(Zoom, PolarWindowZoomShowsScrollBarsAndPans) {
    GraphReport* r = Polar();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    Command(r, kZoomInPolar);
    EXPECT_EQ(r->viewGeometry, 2);
    // A square band from (-2000, 2000) towards (-500, 800): the square of the larger side.
    Drag(r, ToPixel(r, -2000, 2000), ToPixel(r, -500, 800));
    EXPECT_EQ(r->zoomed, 1);
    const int w = r->fullExtents[2] - r->fullExtents[0], h = r->fullExtents[1] - r->fullExtents[3];
    EXPECT_NEAR(w, 1500, 20);
    EXPECT_NEAR(h, w, 20);
    EXPECT_NEAR(r->fullExtents[0], -2000, 10);
    EXPECT_NEAR(r->fullExtents[1], 2000, 10);
    // Scroll bars: five positions per visible window across the whole chart.
    int lo, hi;
    GetScrollRange(r->graphicChild, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, int(std::ceil(6000.0 / w)) * 5);
    EXPECT_EQ(UI().scrollMax[SB_HORZ], hi);
    EXPECT_EQ(GetScrollPos(r->graphicChild, SB_HORZ),
              int(std::ceil(std::abs(-3000 - r->fullExtents[0]) / double(w))) * 5);
    Expect(r, "polar_zoom");

    // Pan: one window to the right per key; back inside the chart at its edge.
    Command(r, kPan);
    const int left = r->fullExtents[0];
    Key(r, VK_RIGHT);
    EXPECT_EQ(r->fullExtents[0], left + w);
    EXPECT_EQ(r->fullExtents[2] - r->fullExtents[0], w);
    for (int i = 0; i < 6; ++i) Key(r, VK_RIGHT);
    EXPECT_EQ(r->fullExtents[2], 3000);
    EXPECT_EQ(r->fullExtents[0], 3000 - w);
    Key(r, VK_DOWN);
    EXPECT_EQ(r->fullExtents[1] - r->fullExtents[3], h);
    Expect(r, "polar_pan");
    // Escape ends panning: arrows do nothing more.
    Key(r, VK_ESCAPE);
    const std::vector<int> stopped = Window(r);
    Key(r, VK_LEFT);
    EXPECT_EQ(Window(r), stopped);
    // Zoom Out shows the whole chart without scroll bars.
    Command(r, kZoomOut);
    EXPECT_EQ(Window(r), (std::vector<int>{-3000, 3000, 3000, -3000}));
}

TEST_F(Zoom, PanOnAnUnzoomedPlotStays) {
    GraphReport* r = Polar();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    Command(r, kPan);
    for (UINT key : {UINT(VK_UP), UINT(VK_DOWN), UINT(VK_LEFT), UINT(VK_RIGHT)}) {
        Key(r, key);
        EXPECT_EQ(Window(r), (std::vector<int>{-3000, 3000, 3000, -3000})) << key;
    }
}

// The scroll bars of a window zoom on a rectangular plot: a line or page never goes below 0 or
// above the bar's maximum; the thumb puts the window at step × position from the lower bound.
TEST_F(Zoom, ScrollingStaysInsideTheBarAndTheThumbMovesTheWindow) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    Command(r, kZoomInPolar);  // a window zoom on a rectangular plot
    Drag(r, ToPixel(r, 1000, 1000), ToPixel(r, 3000, 2500));
    ASSERT_EQ(r->zoomed, 1);
    const int w = r->fullExtents[2] - r->fullExtents[0];
    const int step = w / 5;
    auto scroll = [&](UINT msg, int code, int position = 0) {
        SendMessage(r->graphicChild, msg, MAKEWPARAM(code, position), 0);
    };
    // Thumb: the window starts at step × position.
    scroll(WM_HSCROLL, SB_THUMBPOSITION, 3);
    EXPECT_EQ(r->fullExtents[0], 3 * step);
    EXPECT_EQ(r->fullExtents[2] - r->fullExtents[0], w);
    EXPECT_EQ(GetScrollPos(r->graphicChild, SB_HORZ), 3);
    // Line left three times from 3, and a fourth that does nothing at 0.
    for (int i = 0; i < 4; ++i) scroll(WM_HSCROLL, SB_LINELEFT);
    EXPECT_EQ(GetScrollPos(r->graphicChild, SB_HORZ), 0);
    EXPECT_EQ(r->fullExtents[0], 0);
    const std::vector<int> atLeft = Window(r);
    scroll(WM_HSCROLL, SB_LINELEFT);
    EXPECT_EQ(Window(r), atLeft);
    // Pages to the right stop at the maximum and at the plot's edge.
    for (int i = 0; i < 20; ++i) scroll(WM_HSCROLL, SB_PAGERIGHT);
    EXPECT_EQ(GetScrollPos(r->graphicChild, SB_HORZ), UI().scrollMax[SB_HORZ]);
    EXPECT_EQ(r->fullExtents[2], 6000);
    // Vertically: the thumb moves the top to step × position below 0.
    const int vstep = (r->fullExtents[1] - r->fullExtents[3]) / 5;  // negative: y grows down
    scroll(WM_VSCROLL, SB_THUMBTRACK, 2);
    EXPECT_EQ(r->fullExtents[1], -vstep * 2);
    Expect(r, "rect_scroll");
}

// Escape: with zoom armed it only cancels the zoom; with nothing armed in marker mode it ends
// marker mode. The right button cancels whatever is armed.
TEST_F(Zoom, EscapeAndTheRightButtonCancel) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    ASSERT_EQ(r->markerMode, 1);
    Command(r, kZoomInRect);
    Key(r, VK_ESCAPE);
    EXPECT_FALSE(UI().zoomArmed);
    EXPECT_EQ(r->markerMode, 1);
    Key(r, VK_ESCAPE);
    EXPECT_EQ(r->markerMode, 0);
    Command(r, kPan);
    Mouse(r, WM_RBUTTONDOWN, POINT{100, 100});
    EXPECT_FALSE(UI().panArmed);
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
