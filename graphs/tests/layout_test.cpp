// The layout of a graph frame and its children, the exports that show and reconfigure graph
// windows, and the rebuild of a drawing that keeps the marker and the pick.
#include <algorithm>

#include "graphfixture.h"
#include "plat/registry.h"

namespace {

using namespace gt;
using namespace gw;

class Layout : public GraphHost {
protected:
    GraphReport* Rect() {
        GraphReport* r = NewReport();
        AddTrace(r, {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 4, 9, 16, 25, 36, 49}, 1, "square"});
        AddTrace(r, {{0, 1, 2, 3, 4, 5, 6, 7}, {40, 30, 35, 20, 25, 10, 15, 0}, 1, "zigzag"});
        return r;
    }
    // Sizes the frame so that its client area is w × h.
    void ClientSize(HWND frame, int w, int h) {
        RECT wr, cr;
        GetWindowRect(frame, &wr);
        GetClientRect(frame, &cr);
        const int dx = (wr.right - wr.left) - cr.right, dy = (wr.bottom - wr.top) - cr.bottom;
        SetWindowPos(frame, nullptr, 0, 0, w + dx, h + dy, SWP_NOMOVE | SWP_NOZORDER);
        PumpMessages();
    }
    static int Width(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return r.right - r.left;
    }
};

// The legend takes a seventh of the width; the status line shows the drawing's aspect ratio,
// its width alone when the height is 0.
TEST_F(Layout, LegendTakesASeventhOfTheWidth) {
    GraphReport* r = Rect();
    HWND frame = Open(r);
    ASSERT_NE(frame, nullptr);
    HWND legend = static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPH_TEXT_CHILD));
    struct Case {
        int width, legend;
    } cases[] = {{700, 100}, {6, 0}};
    for (const Case& c : cases) {
        ClientSize(frame, c.width, 400);
        LayoutGraphFrame(frame, 10, 0, 0);
        EXPECT_EQ(Width(legend), c.legend) << c.width;
        EXPECT_EQ(Width(r->graphicChild), c.width - c.legend) << c.width;
    }
    ClientSize(frame, 700, 400);
    statusTexts.clear();
    LayoutGraphFrame(frame, 10, 0, 0);
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.back(), "Aspect Ratio =       1.5");
}

TEST_F(Layout, AZeroHeightShowsTheWidthAsAspectRatio) {
    GraphReport* r = Rect();
    HWND frame = Open(r);
    ASSERT_NE(frame, nullptr);
    ClientSize(frame, 700, 0);
    RECT c;
    GetClientRect(frame, &c);
    ASSERT_EQ(c.bottom, 0) << "the frame is sized to no client height";
    statusTexts.clear();
    LayoutGraphFrame(frame, 10, 0, 0);
    EXPECT_EQ(statusTexts.back(), "Aspect Ratio =       600");
}

TEST_F(Layout, ShowMDIChildPlacesOrMaximises) {
    GraphReport* r = Rect();
    HWND frame = Open(r);
    ASSERT_NE(frame, nullptr);
    RECT before;
    GetWindowRect(frame, &before);
    const RECT unplaced{-1, 20, 300, 300};
    ShowMDIChild(r->graphicChild, &unplaced);  // from a child: the frame is found
    RECT after;
    GetWindowRect(frame, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    const RECT placed{10, 20, 410, 320};
    ShowMDIChild(frame, &placed);
    GetWindowRect(frame, &after);
    EXPECT_EQ(after.right - after.left, 400);
    EXPECT_EQ(after.bottom - after.top, 300);
    // With the active child maximised, a graph is shown maximised whatever the placement.
    ShowWindow(frame, SW_MAXIMIZE);
    GraphReport* second = Rect();
    HWND other = CreateGraph(second, 1);
    ASSERT_NE(other, nullptr);
    ShowMDIChild(other, &placed);
    EXPECT_TRUE(IsZoomed(other));
}

// Beside a maximised graph a new one is built once, at the size it is shown at, and drawn
// there: the maximise that shows it builds nothing again.
TEST_F(Layout, AGraphShownMaximisedIsBuiltOnceAtItsSize) {
    HWND first = Open(Rect());
    ASSERT_NE(first, nullptr);
    ShowWindow(first, SW_MAXIMIZE);
    RECT shown;
    GetClientRect(first, &shown);
    statusTexts.clear();
    GraphReport* r = Rect();
    HWND frame = CreateGraph(r, 1);
    ASSERT_NE(frame, nullptr);
    ShowMDIChild(frame, nullptr);
    PumpMessages();
    EXPECT_TRUE(IsZoomed(frame));
    EXPECT_EQ(std::count(statusTexts.begin(), statusTexts.end(), "Constructing Trace Curves"), 1);
    RECT rc, child;
    GetClientRect(frame, &rc);
    GetClientRect(r->graphicChild, &child);
    EXPECT_EQ(rc.right, shown.right);
    EXPECT_EQ(rc.bottom, shown.bottom);
    EXPECT_EQ(child.right, rc.right - rc.right / 7);  // laid out at that size
    EXPECT_EQ(child.bottom, rc.bottom);
    // Restored, it takes the size a new frame gets and is built again for it.
    statusTexts.clear();
    ShowWindow(frame, SW_RESTORE);
    PumpMessages();
    GetClientRect(frame, &rc);
    EXPECT_LT(rc.right, shown.right);
    EXPECT_EQ(std::count(statusTexts.begin(), statusTexts.end(), "Constructing Trace Curves"), 1);
}

// The floating read-out: stored as a setting; shown only in polar charts, only when asked from
// a graph window.
TEST_F(Layout, FloatingCursorIsStoredAndShownInPolarCharts) {
    GraphReport* r = NewSmithReport(1, "chart");
    ASSERT_NE(Open(r), nullptr);
    HWND fw = static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FLOAT_CURSOR_WIN));
    ASSERT_NE(fw, nullptr);
    SetFloatCursor(main->m_hWnd, 0);
    EXPECT_EQ(ReadIniFloatDataCursorFlag(), 0);
    EXPECT_FALSE(IsWindowVisible(fw));
    SetFloatCursor(main->m_hWnd, 1);  // not a graph window: stored, nothing shown
    EXPECT_EQ(ReadIniFloatDataCursorFlag(), 1);
    EXPECT_FALSE(IsWindowVisible(fw));
    SetFloatCursor(r->frame, 1);
    EXPECT_TRUE(IsWindowVisible(fw));
    EXPECT_EQ(Lib().floatCursor, 1);
}

TEST_F(Layout, GridLabelsAreStoredAndPolarChartsRebuilt) {
    GraphReport* r = NewSmithReport(3, "chart");
    ASSERT_NE(Open(r), nullptr);
    ASSERT_NE(r->rhoAxisSegment, kNoSegment);
    SetGridLabelVisibility(0);
    EXPECT_EQ(ReadIniGridLabelFlag(), 0);
    EXPECT_EQ(r->rhoAxisSegment, kNoSegment);
    SetGridLabelVisibility(1);
    EXPECT_NE(r->rhoAxisSegment, kNoSegment);
}

// Tag windows keep their size and line up along the bottom of a rectangular plot, 5 units from
// its edges.
TEST_F(Layout, TagWindowsLineUpAlongTheBottom) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r, 700, 500), nullptr);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    for (UINT k : {UINT('T'), UINT(VK_RIGHT), UINT('T')}) Key(r, k);
    ASSERT_NE(r->tagHead, nullptr);
    ASSERT_NE(r->tagHead->next, nullptr);
    HWND first = r->tagHead->tag->window, second = r->tagHead->next->tag->window;
    ASSERT_NE(first, nullptr);
    LayoutGraphFrame(r->frame, 10, 0, 0);
    RECT c, tag;
    GetClientRect(r->graphicChild, &c);
    GetClientRect(second, &tag);
    auto origin = [&](HWND w) {
        RECT wr;
        GetWindowRect(w, &wr);
        POINT p{wr.left, wr.top};
        ScreenToClient(r->graphicChild, &p);
        return p;
    };
    EXPECT_EQ(origin(first).x, 5);
    EXPECT_EQ(origin(second).x, 5 + tag.right);  // slot 1 at its own width
    EXPECT_EQ(origin(second).y, c.bottom - tag.bottom - 5);
}

TEST_F(Layout, NumericHelpers) {
    EXPECT_EQ(ClampToInt(2147483647.0), 0x7fffffff);
    EXPECT_EQ(ClampToInt(3e12), 0x7fffffff);
    EXPECT_EQ(ClampToInt(-2147483649.0), int(0x80000000));
    EXPECT_EQ(ClampToInt(std::nan("")), int(0x80000000));
    EXPECT_EQ(ClampToInt(-2.7), -2);
    EXPECT_EQ(AbsMagnitudeDifference(-7, 3), 4);
    EXPECT_EQ(AbsMagnitudeDifference(2, -9), 7);
    EXPECT_DOUBLE_EQ(PointDistance(1, 2, 4, 6), 5.0);
    EXPECT_EQ(MaxInt(3, -4), 3);
    EXPECT_EQ(MinInt(3, -4), -4);
}

// A rebuild shows the data marker again where it was and highlights the picked part anew.
TEST_F(Layout, RebuildKeepsTheMarkerAndThePick) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r), nullptr);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    for (UINT k : {UINT(VK_DOWN), UINT(VK_RIGHT), UINT(VK_RIGHT), UINT(VK_RIGHT)}) Key(r, k);
    ASSERT_EQ(r->selectedTrace, 1);
    ASSERT_EQ(r->selectedPoint, 3);
    ASSERT_EQ(RecreateGraph(r), 1);
    EXPECT_EQ(r->selectedTrace, 1);
    EXPECT_EQ(r->selectedPoint, 3);
    ASSERT_NE(r->markerSegment, kNoSegment);
    for (DrawingObject* o = Drawing(r)->first; o; o = o->next) {
        if (o->segment == r->markerSegment) { EXPECT_EQ(o->x, r->traces[1]->screenPoints[6]); }
    }
    Key(r, VK_ESCAPE);

    GraphDrawing* d = Drawing(r);
    HiliteSegment(r, d, r->titleSegment);
    const int oldTitle = r->titleSegment;
    ASSERT_EQ(r->pickedSegment, oldTitle);
    ASSERT_EQ(RecreateGraph(r), 1);
    EXPECT_NE(r->titleSegment, kNoSegment);
    EXPECT_EQ(r->pickedSegment, r->titleSegment);
    EXPECT_EQ(COLORREF(GetSegmentAttribute(d, r->titleSegment, kColour)), GetHighlightColor());
    // The host's rebuild clears the selected trace.
    r->selectedTrace = 1;
    ASSERT_EQ(UpdateGraphicsMDIWindow(r, 0), 1);
    EXPECT_EQ(r->selectedTrace, -1);
}

// The busy cursor: a nested begin is ignored, the first end restores the cursor and the mouse.
TEST_F(Layout, WaitCursorNests) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r), nullptr);
    HCURSOR normal = LoadCursor(nullptr, IDC_IBEAM);
    SetCursor(normal);
    SetCapture(r->graphicChild);
    BeginWaitCursor();
    BeginWaitCursor();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    EndWaitCursor();
    EXPECT_EQ(GetCursor(), normal);
    EXPECT_EQ(GetCapture(), r->graphicChild);
    EndWaitCursor();
    EXPECT_EQ(GetCursor(), normal);
    ReleaseCapture();
}

}  // namespace
