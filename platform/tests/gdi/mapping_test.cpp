// Map modes, origins and extents; conversions both ways; device capabilities.
#include <cmath>
#include "gdi_test_util.h"

using namespace plat;
using gdi_test::MemDc;

namespace {

TEST(GdiDeviceCaps, ScreenAtNinetySixDpi) {
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    const int hres = GetDeviceCaps(dc, HORZRES), hsize = GetDeviceCaps(dc, HORZSIZE);
    ASSERT_GT(hres, 0);
    EXPECT_NEAR(hsize, hres * 25.4 / 96.0, 0.5);
    EXPECT_NEAR(GetDeviceCaps(dc, VERTSIZE), GetDeviceCaps(dc, VERTRES) * 25.4 / 96.0, 0.5);
    ReleaseDC(nullptr, dc);
}

// Fixed modes: a physical length in the mode's units lands on its pixels at 96 dpi, y up.
TEST(GdiMapMode, FixedModesMeasurePhysicalLengths) {
    struct {
        int mode;
        int units;
        double pixels;
    } cases[] = {
        {MM_LOMETRIC, 1000, 1000 / 254.0 * 96},  // 100 mm
        {MM_HIMETRIC, 10000, 10000 / 2540.0 * 96},
        {MM_LOENGLISH, 100, 96},  // one inch
        {MM_HIENGLISH, 1000, 96},
        {MM_TWIPS, 1440, 96},
    };
    MemDc m;
    for (auto& c : cases) {
        SetMapMode(m.dc, c.mode);
        SetViewportOrgEx(m.dc, 10, 500, nullptr);
        POINT p[2] = {{0, 0}, {c.units, c.units}};
        LPtoDP(m.dc, p, 2);
        EXPECT_EQ(p[0].x, 10) << c.mode;
        EXPECT_EQ(p[0].y, 500) << c.mode;
        // HORZSIZE is whole millimetres: the scale may be off by a fraction of a percent.
        EXPECT_NEAR(p[1].x - 10, c.pixels, c.pixels * 0.004 + 1) << c.mode;
        EXPECT_NEAR(500 - p[1].y, c.pixels, c.pixels * 0.004 + 1) << c.mode;  // y grows upward
        // Round trip within one device pixel.
        POINT q[1] = {{c.units / 3, -c.units / 7}};
        POINT orig = q[0];
        LPtoDP(m.dc, q, 1);
        DPtoLP(m.dc, q, 1);
        const double unitsPerPixel = c.units / c.pixels;
        EXPECT_LE(std::abs(q[0].x - orig.x), unitsPerPixel) << c.mode;
        EXPECT_LE(std::abs(q[0].y - orig.y), unitsPerPixel) << c.mode;
        // Extents cannot be changed in a fixed mode.
        SIZE before, after;
        GetWindowExtEx(m.dc, &before);
        SetWindowExtEx(m.dc, 7, 7, nullptr);
        GetWindowExtEx(m.dc, &after);
        EXPECT_EQ(before.cx, after.cx);
    }
}

TEST(GdiMapMode, IsotropicShrinksTheViewportExtent) {
    MemDc m;
    SetMapMode(m.dc, MM_ISOTROPIC);
    SetWindowExtEx(m.dc, 100, 100, nullptr);
    SetViewportExtEx(m.dc, 400, -200, nullptr);
    SIZE v;
    GetViewportExtEx(m.dc, &v);
    EXPECT_EQ(v.cx, 200);
    EXPECT_EQ(v.cy, -200);
    SetViewportOrgEx(m.dc, 100, 100, nullptr);
    POINT p{10, 10};
    LPtoDP(m.dc, &p, 1);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 80);
    // Switching to anisotropic keeps the extents; then both may differ.
    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetViewportExtEx(m.dc, 400, -200, nullptr);
    GetViewportExtEx(m.dc, &v);
    EXPECT_EQ(v.cx, 400);
}

TEST(GdiMapMode, AnisotropicWithOriginsBothWays) {
    struct {
        POINT lp;
        POINT dp;
    } cases[] = {
        {{10, 20}, {5, 200}},
        {{20, 30}, {35, 180}},
        {{0, 0}, {-25, 240}},
        {{-10, 70}, {-55, 100}},
    };
    MemDc m;
    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetWindowExtEx(m.dc, 100, 50, nullptr);
    SetViewportExtEx(m.dc, 300, -100, nullptr);
    SetWindowOrgEx(m.dc, 10, 20, nullptr);
    SetViewportOrgEx(m.dc, 5, 200, nullptr);
    for (auto& c : cases) {
        POINT p = c.lp;
        LPtoDP(m.dc, &p, 1);
        EXPECT_EQ(p.x, c.dp.x);
        EXPECT_EQ(p.y, c.dp.y);
        DPtoLP(m.dc, &p, 1);
        EXPECT_EQ(p.x, c.lp.x);
        EXPECT_EQ(p.y, c.lp.y);
    }
    EXPECT_FALSE(SetWindowExtEx(m.dc, 0, 5, nullptr));  // a zero extent is refused
}

TEST(GdiMapMode, ConversionsRoundToNearest) {
    MemDc m;
    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetWindowExtEx(m.dc, 3, 3, nullptr);
    SetViewportExtEx(m.dc, 1, 1, nullptr);
    POINT p[4] = {{1, 1}, {2, 2}, {-2, -1}, {4, 5}};
    LPtoDP(m.dc, p, 4);
    EXPECT_EQ(p[0].x, 0);  // 0.33
    EXPECT_EQ(p[1].x, 1);  // 0.67
    EXPECT_EQ(p[2].x, -1);
    EXPECT_EQ(p[2].y, 0);
    EXPECT_EQ(p[3].y, 2);  // 1.67
    POINT d{1, -1};
    DPtoLP(m.dc, &d, 1);
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, -3);
}

TEST(GdiMapMode, DrawingFollowsTheMapping) {
    MemDc m(40, 40);
    m.fill(RGB(255, 255, 255));
    const QImage white = m.image();
    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetWindowExtEx(m.dc, 10, 10, nullptr);
    SetViewportExtEx(m.dc, 20, -20, nullptr);
    SetViewportOrgEx(m.dc, 0, 40, nullptr);  // y up from the bottom-left corner
    RECT r{1, 1, 5, 3};
    FillRect(m.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(m.changed(white), QRect(2, 34, 8, 4));
    EXPECT_EQ(SetMapMode(m.dc, MM_TEXT), MM_ANISOTROPIC);
    // SaveDC and RestoreDC carry the mapping.
    int s = SaveDC(m.dc);
    SetMapMode(m.dc, MM_LOMETRIC);
    RestoreDC(m.dc, -1);
    EXPECT_EQ(GetMapMode(m.dc), MM_TEXT);
    EXPECT_FALSE(RestoreDC(m.dc, s));  // already popped
}

}  // namespace
