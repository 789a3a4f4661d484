// Painting windows without the GUI: the paint bracket, erasing, validation, window contexts.
#include <gtest/gtest.h>
#include <QImage>
#include <functional>
#include "plat/gdi.h"
#include "plat/window.h"

using namespace plat;

namespace {

COLORREF g_fill = RGB(255, 0, 0);
bool g_draw = true;
PAINTSTRUCT g_last;

LRESULT PaintProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        g_last = ps;
        if (g_draw) {
            RECT all;
            GetClientRect(w, &all);
            HBRUSH b = CreateSolidBrush(g_fill);
            FillRect(dc, &all, b);
            DeleteObject(b);
        }
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

class GdiPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASS wc;
        wc.lpfnWndProc = PaintProc;
        wc.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
        wc.lpszClassName = "GdiPaintTest";
        RegisterClass(wc);
        wc.hbrBackground = nullptr;
        wc.lpszClassName = "GdiPaintTestNoBrush";
        RegisterClass(wc);
        wc.style = CS_OWNDC;
        wc.lpszClassName = "GdiPaintTestOwnDc";
        RegisterClass(wc);
    }
    HWND make(const char* cls) {
        HWND w = CreateWindowEx(0, cls, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                                nullptr);
        EXPECT_TRUE(w);
        g_fill = RGB(255, 0, 0);
        g_draw = true;
        UpdateWindow(w);
        return w;
    }
    static QRgb Px(HWND w, int x, int y) { return GetWindowImage(w)->pixel(x, y) & 0xFFFFFF; }
};

TEST_F(GdiPaint, ClippedToTheUpdateRectangleAndValidated) {
    HWND w = make("GdiPaintTest");
    EXPECT_EQ(Px(w, 20, 20), 0xFF0000u);
    g_fill = RGB(0, 0, 255);
    RECT small{5, 5, 10, 10};
    InvalidateRect(w, &small, 0);
    UpdateWindow(w);
    EXPECT_EQ(g_last.rcPaint.left, 5);
    EXPECT_EQ(g_last.rcPaint.bottom, 10);
    EXPECT_EQ(Px(w, 6, 6), 0x0000FFu);
    EXPECT_EQ(Px(w, 10, 10), 0xFF0000u);  // outside the update rectangle
    RECT upd;
    EXPECT_FALSE(GetUpdateRect(w, &upd, 0));
    DestroyWindow(w);
}

TEST_F(GdiPaint, EraseUsesTheClassBrush) {
    HWND w = make("GdiPaintTest");
    g_draw = false;
    RECT r{0, 0, 8, 8};
    InvalidateRect(w, &r, 1);
    UpdateWindow(w);
    EXPECT_FALSE(g_last.fErase);  // DefWindowProc erased
    EXPECT_EQ(Px(w, 3, 3), 0x00FF00u);
    EXPECT_EQ(Px(w, 20, 20), 0xFF0000u);
    DestroyWindow(w);

    HWND bare = make("GdiPaintTestNoBrush");
    g_draw = false;
    InvalidateRect(bare, nullptr, 1);
    UpdateWindow(bare);
    EXPECT_TRUE(g_last.fErase);  // nothing erased: the procedure must
    DestroyWindow(bare);
}

// A window made at the size of one that went starts from its own background, never from the
// picture the other left.
TEST_F(GdiPaint, ANewWindowShowsNothingOfTheOneBeforeIt) {
    for (int round = 0; round < 2; ++round) {
        HWND old = CreateWindowEx(0, "GdiPaintTest", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 220, 140, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_TRUE(old);
        g_fill = RGB(255, 0, 0);
        g_draw = true;
        UpdateWindow(old);
        ASSERT_EQ(Px(old, 100, 60), 0xFF0000u);
        DestroyWindow(old);
        g_draw = false;
        HWND fresh = CreateWindowEx(0, "GdiPaintTestNoBrush", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 220, 140,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(fresh);
        UpdateWindow(fresh);
        const QImage* img = GetWindowImage(fresh);
        ASSERT_TRUE(img && !img->isNull());
        bool clean = true;
        for (int y = 0; y < img->height() && clean; ++y)
            for (int x = 0; x < img->width() && clean; ++x) clean = (img->pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu;
        EXPECT_TRUE(clean) << "round " << round;
        DestroyWindow(fresh);
    }
}

TEST_F(GdiPaint, WindowContextsOutsidePaint) {
    HWND w = make("GdiPaintTest");
    HDC dc = GetDC(w);
    EXPECT_EQ(WindowFromDC(dc), w);
    SetPixel(dc, 30, 20, RGB(1, 2, 3));
    EXPECT_EQ(Px(w, 30, 20), 0x010203u);
    ReleaseDC(w, dc);
    // The image keeps its picture when the window grows.
    MoveWindow(w, 0, 0, 60, 50, 0);
    EXPECT_EQ(GetWindowImage(w)->width(), 60);
    EXPECT_EQ(Px(w, 30, 20), 0x010203u);

    // A class with its own context gives the same one every time, attributes kept.
    HWND own = make("GdiPaintTestOwnDc");
    HDC a = GetDC(own);
    SetMapMode(a, MM_LOMETRIC);
    ReleaseDC(own, a);
    HDC b = GetDC(own);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetMapMode(b), MM_LOMETRIC);
    ReleaseDC(own, b);

    // A context whose window is gone draws nothing and does not crash.
    HDC late = GetDC(w);
    DestroyWindow(w);
    EXPECT_EQ(WindowFromDC(late), nullptr);
    EXPECT_EQ(SetPixel(late, 1, 1, 0), CLR_INVALID);
    ReleaseDC(nullptr, late);
    DestroyWindow(own);
    EXPECT_EQ(GetMapMode(b), 0);  // the own context went with its window
}

// Drawing outside a paint after each change of the client area: the image follows it, the
// image being sized again only when the window core reports a change.
TEST_F(GdiPaint, DrawingOutsidePaintFollowsEachChangeOfTheClientArea) {
    HWND w = CreateWindowEx(0, "GdiPaintTest", "", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 80,
                            60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    SetScrollRange(w, SB_VERT, 0, 0, 0);
    SetScrollRange(w, SB_HORZ, 0, 0, 0);
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"resized", [&] { MoveWindow(w, 0, 0, 70, 50, 0); }},
        {"vertical bar shown by its range", [&] { SetScrollRange(w, SB_VERT, 0, 10, 0); }},
        {"vertical bar hidden", [&] { ShowScrollBar(w, SB_VERT, 0); }},
        {"horizontal bar shown", [&] { SetScrollRange(w, SB_HORZ, 0, 10, 0); }},
        {"style without the horizontal bar",
         [&] { SetWindowLong(w, GWL_STYLE, GetWindowLong(w, GWL_STYLE) & ~WS_HSCROLL); }},
    };
    HDC dc = GetDC(w);
    SetPixel(dc, 1, 1, RGB(1, 2, 3));
    for (const auto& c : changes) {
        c.make();
        RECT rc;
        GetClientRect(w, &rc);
        // Drawing near the new corner lands in an image of the new size.
        EXPECT_EQ(SetPixel(dc, rc.right - 1, rc.bottom - 1, RGB(4, 5, 6)), RGB(4, 5, 6)) << c.change;
        const QImage* img = GetWindowImage(w);
        ASSERT_TRUE(img) << c.change;
        EXPECT_EQ(img->size(), QSize(rc.right, rc.bottom)) << c.change;
        EXPECT_EQ(Px(w, rc.right - 1, rc.bottom - 1), 0x040506u) << c.change;
        EXPECT_EQ(Px(w, 1, 1), 0x010203u) << c.change;
    }
    ReleaseDC(w, dc);
    DestroyWindow(w);
}

}  // namespace
