// Exact raster operations, GDI's geometry conventions, objects and clipping on memory contexts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <QPainter>

#include "gdi_test_util.h"

using namespace plat;
using gdi_test::MemDc;

namespace {

struct XorCase {
    const char* name;
    std::function<void(HDC)> draw;
};

void Text(HDC dc, int x, int y, const char* s) { TextOut(dc, x, y, s, int(std::strlen(s))); }

HDC g_src = nullptr;  // source of the blit case

void PrintTo(const XorCase& c, std::ostream* os) { *os << c.name; }

class GdiXorTwice : public ::testing::TestWithParam<XorCase> {};

TEST_P(GdiXorTwice, RestoresEveryPixel) {
    MemDc m;
    m.pattern();
    MemDc src(20, 20);
    src.pattern();
    g_src = src.dc;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x5A, 0xC3, 0x3C));
    HBRUSH br = CreateHatchBrush(HS_DIAGCROSS, RGB(0x12, 0x34, 0xF0));
    HGDIOBJ op = SelectObject(m.dc, pen), ob = SelectObject(m.dc, br);
    SetROP2(m.dc, R2_XORPEN);
    SetTextColor(m.dc, RGB(0xFF, 0x80, 0x01));
    SetBkColor(m.dc, RGB(0x01, 0x7F, 0xFE));
    const QImage before = m.image();
    GetParam().draw(m.dc);
    EXPECT_FALSE(m.changed(before).isEmpty()) << "drew nothing";
    GetParam().draw(m.dc);
    EXPECT_TRUE(m.changed(before).isEmpty()) << "differs in " << m.changed(before).x() << "," << m.changed(before).y();
    SelectObject(m.dc, op);
    SelectObject(m.dc, ob);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(br));
}

POINT kStar[] = {{5, 5}, {50, 40}, {60, 3}, {10, 44}, {32, 1}, {5, 5}};

INSTANTIATE_TEST_SUITE_P(
    Shapes, GdiXorTwice,
    ::testing::Values(XorCase{"line",
                              [](HDC dc) {
                                  MoveToEx(dc, 3, 40, nullptr);
                                  LineTo(dc, 60, 2);
                              }},
                      XorCase{"polyline", [](HDC dc) { Polyline(dc, kStar, 6); }},
                      XorCase{"dotted_opaque",
                              [](HDC dc) {
                                  HGDIOBJ o = SelectObject(dc, CreatePen(PS_DASHDOT, 1, RGB(200, 10, 90)));
                                  Polyline(dc, kStar, 6);
                                  DeleteObject(SelectObject(dc, o));
                              }},
                      XorCase{"wide_line",
                              [](HDC dc) {
                                  HGDIOBJ o = SelectObject(dc, CreatePen(PS_SOLID, 5, RGB(200, 10, 90)));
                                  Polyline(dc, kStar, 6);
                                  DeleteObject(SelectObject(dc, o));
                              }},
                      XorCase{"rectangle", [](HDC dc) { Rectangle(dc, 4, 6, 50, 30); }},
                      XorCase{"ellipse", [](HDC dc) { Ellipse(dc, 2, 3, 61, 45); }},
                      XorCase{"arc", [](HDC dc) { Arc(dc, 2, 3, 61, 45, 60, 20, 30, 3); }},
                      XorCase{"pie", [](HDC dc) { Pie(dc, 2, 3, 61, 45, 30, 3, 60, 20); }},
                      XorCase{"chord", [](HDC dc) { Chord(dc, 2, 3, 61, 45, 2, 20, 60, 30); }},
                      XorCase{"roundrect", [](HDC dc) { RoundRect(dc, 2, 3, 61, 45, 12, 8); }},
                      XorCase{"polygon", [](HDC dc) { Polygon(dc, kStar, 5); }},
                      XorCase{"text",
                              [](HDC dc) {
                                  SetBkMode(dc, TRANSPARENT);
                                  Text(dc, 2, 2, "Wg&Ay");
                              }},
                      XorCase{"text_opaque_rotated",
                              [](HDC dc) {
                                  HGDIOBJ o = SelectObject(
                                      dc, CreateFont(-14, 0, 450, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
                                  Text(dc, 10, 40, "Tilted");
                                  DeleteObject(SelectObject(dc, o));
                              }},
                      XorCase{"drawtext",
                              [](HDC dc) {
                                  RECT r{1, 1, 60, 45};
                                  DrawText(dc, "Two words\nand &more", -1, &r, DT_CENTER | DT_WORDBREAK);
                              }},
                      XorCase{"bitblt_srcinvert", [](HDC dc) { BitBlt(dc, 30, 20, 20, 20, g_src, 0, 0, SRCINVERT); }},
                      XorCase{"patblt_patinvert", [](HDC dc) { PatBlt(dc, 5, 5, 40, 30, PATINVERT); }},
                      XorCase{"invertrect",
                              [](HDC dc) {
                                  RECT r{3, 4, 40, 30};
                                  InvertRect(dc, &r);
                              }},
                      XorCase{"focusrect",
                              [](HDC dc) {
                                  RECT r{3, 4, 40, 30};
                                  DrawFocusRect(dc, &r);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

// The sixteen binary raster operations on one pixel.
TEST(GdiRop2, TruthTableOnSamplePixels) {
    const std::uint32_t P = 0x963C5A, D = 0xF00F55;  // COLORREF bytes: 0x00bbggrr
    struct {
        int rop;
        std::uint32_t want;
    } cases[] = {
        {R2_BLACK, 0},
        {R2_NOTMERGEPEN, ~(P | D)},
        {R2_MASKNOTPEN, ~P & D},
        {R2_NOTCOPYPEN, ~P},
        {R2_MASKPENNOT, P & ~D},
        {R2_NOT, ~D},
        {R2_XORPEN, P ^ D},
        {R2_NOTMASKPEN, ~(P & D)},
        {R2_MASKPEN, P & D},
        {R2_NOTXORPEN, ~(P ^ D)},
        {R2_NOP, D},
        {R2_MERGENOTPEN, ~P | D},
        {R2_COPYPEN, P},
        {R2_MERGEPENNOT, P | ~D},
        {R2_MERGEPEN, P | D},
        {R2_WHITE, 0xFFFFFF},
    };
    MemDc m(8, 8);
    HGDIOBJ old = SelectObject(m.dc, CreatePen(PS_SOLID, 0, P));
    for (auto& c : cases) {
        SetPixel(m.dc, 2, 2, D);
        SetROP2(m.dc, c.rop);
        MoveToEx(m.dc, 2, 2, nullptr);
        LineTo(m.dc, 3, 2);
        EXPECT_EQ(m.at(2, 2), c.want & 0xFFFFFF) << "rop " << c.rop;
        EXPECT_EQ(m.at(3, 2), COLORREF(0)) << "end point drawn, rop " << c.rop;
    }
    DeleteObject(SelectObject(m.dc, old));
}

// Ternary operations of BitBlt and PatBlt: pattern P, source S, destination D.
TEST(GdiRop3, BlitCodesOnSamplePixels) {
    const std::uint32_t P = 0x3C5A96, S = 0xCC33AA, D = 0x55F00F;
    struct {
        DWORD rop;
        std::uint32_t want;
    } cases[] = {
        {SRCCOPY, S},         {SRCPAINT, S | D}, {SRCAND, S & D},         {SRCINVERT, S ^ D},
        {SRCERASE, S & ~D},   {NOTSRCCOPY, ~S},  {NOTSRCERASE, ~(S | D)}, {MERGECOPY, P & S},
        {MERGEPAINT, ~S | D}, {PATCOPY, P},      {PATPAINT, P | ~S | D},  {PATINVERT, P ^ D},
        {DSTINVERT, ~D},      {BLACKNESS, 0},    {WHITENESS, 0xFFFFFF},
    };
    MemDc dst(4, 4), src(4, 4);
    src.fill(S);
    HGDIOBJ old = SelectObject(dst.dc, CreateSolidBrush(P));
    for (auto& c : cases) {
        dst.fill(D);
        EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.at(1, 1), c.want & 0xFFFFFF) << std::hex << c.rop;
        EXPECT_EQ(dst.at(3, 3), D) << "outside the block " << std::hex << c.rop;
    }
    // PatBlt takes only operations without a source.
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 2, 2, SRCCOPY));
    DeleteObject(SelectObject(dst.dc, old));
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmap) {
    MemDc m(16, 4);
    m.pattern();
    const QImage before = m.image();
    BitBlt(m.dc, 2, 0, 10, 4, m.dc, 0, 0, SRCCOPY);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(m.image().pixel(x + 2, 1), before.pixel(x, 1)) << x;
}

// GDI leaves out the end point of a line and the right and bottom edges of a box.
TEST(GdiGeometry, ExcludedEndPointsAndEdges) {
    MemDc m(20, 20);
    m.fill(RGB(255, 255, 255));
    QImage white = m.image();
    MoveToEx(m.dc, 2, 2, nullptr);
    LineTo(m.dc, 8, 2);
    EXPECT_EQ(m.changed(white), QRect(2, 2, 6, 1));
    POINT cp;
    GetCurrentPositionEx(m.dc, &cp);
    EXPECT_EQ(cp.x, 8);

    m.fill(RGB(255, 255, 255));
    Rectangle(m.dc, 2, 3, 9, 7);
    EXPECT_EQ(m.changed(white), QRect(2, 3, 7, 4));
    EXPECT_EQ(m.at(2, 3), RGB(0, 0, 0));        // pen
    EXPECT_EQ(m.at(4, 4), RGB(255, 255, 255));  // white brush inside
    m.fill(RGB(255, 255, 255));
    Rectangle(m.dc, 9, 7, 2, 3);  // reversed corners: the same box
    EXPECT_EQ(m.changed(white), QRect(2, 3, 7, 4));

    m.fill(RGB(255, 255, 255));
    Ellipse(m.dc, 1, 2, 15, 12);
    EXPECT_EQ(m.changed(white), QRect(1, 2, 14, 10));

    m.fill(RGB(255, 255, 255));
    RECT r{3, 3, 7, 6};
    FillRect(m.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(m.changed(white), QRect(3, 3, 4, 3));
}

// A polyline that crosses itself and leaves the bitmap sets the same pixels whether the
// context clips to a region or to the bitmap alone, for every raster operation.
TEST(GdiGeometry, PolylinesAlikeWithAndWithoutAClipRegion) {
    const POINT pts[] = {{-5, 3}, {30, 20}, {10, 40}, {12, -4}, {50, 30}, {2, 25}, {70, 10}};
    for (int rop : {R2_COPYPEN, R2_MERGEPEN, R2_MASKPEN, R2_XORPEN, R2_NOT, R2_NOTCOPYPEN}) {
        MemDc a, b;
        a.pattern();
        b.pattern();
        IntersectClipRect(b.dc, -100, -100, 200, 200);
        for (MemDc* m : {&a, &b}) {
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 40, 90));
            HGDIOBJ old = SelectObject(m->dc, pen);
            SetROP2(m->dc, rop);
            Polyline(m->dc, pts, 7);
            Polygon(m->dc, pts, 4);
            SelectObject(m->dc, old);
            DeleteObject(pen);
        }
        EXPECT_TRUE(a.image() == b.image()) << "raster operation " << rop;
    }
}

// Wide pens along a polyline of many points (a trace of data): a band of the pen's width (half
// a pixel right of and below the points for an even width) with round ends, the same pixels
// under every raster operation.
TEST(GdiGeometry, WidePensAlongLongPolylinesCoverTheirWidth) {
    std::vector<POINT> flat;
    for (int x = 10; x <= 89; ++x) flat.push_back(POINT{x, 20});
    struct {
        int width;
        QRect box;
    } cases[] = {
        {2, QRect(10, 20, 81, 2)}, {3, QRect(9, 19, 82, 3)}, {4, QRect(9, 19, 83, 4)}, {5, QRect(8, 18, 84, 5)}};
    for (auto& c : cases) {
        MemDc m(100, 40);
        m.fill(RGB(255, 255, 255));
        const QImage white = m.image();
        HGDIOBJ old = SelectObject(m.dc, CreatePen(PS_SOLID, c.width, RGB(0, 0, 0)));
        Polyline(m.dc, flat.data(), int(flat.size()));
        EXPECT_EQ(m.changed(white), c.box) << c.width;
        DeleteObject(SelectObject(m.dc, old));
    }
    std::vector<POINT> zigzag;
    for (int i = 0; i < 80; ++i) zigzag.push_back(POINT{4 + i * 3 % 200, 6 + (i * 37) % 60});
    auto draw = [&](int rop, COLORREF colour) {
        MemDc m(220, 80);
        m.fill(RGB(0, 0, 0));
        SetROP2(m.dc, rop);
        HGDIOBJ old = SelectObject(m.dc, CreatePen(PS_SOLID, 5, colour));
        Polyline(m.dc, zigzag.data(), int(zigzag.size()));
        DeleteObject(SelectObject(m.dc, old));
        return m.image();
    };
    const QImage copied = draw(R2_COPYPEN, RGB(10, 200, 30));
    EXPECT_EQ(draw(R2_XORPEN, RGB(10, 200, 30)), copied);
    EXPECT_EQ(draw(R2_MERGEPEN, RGB(10, 200, 30)), copied);
}

// Long one-pixel polylines drawn straight into the picture set the pixels the coverage masks of
// a clip region of several rectangles set, under every kind of raster operation; points mapped a
// call at a time land where LPtoDP puts them, halves and negatives included, for wide pens too.
TEST(GdiGeometry, LongPolylinesAlikeDirectAndThroughMasks) {
    std::vector<POINT> pts;
    for (int i = 0; i < 300; ++i) pts.push_back(POINT{-40 + i * 7 % 360, -30 + (i * i * 13 + i * 5) % 250});
    auto mapped = [](HDC dc) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, -41, 17, nullptr);
        SetWindowExtEx(dc, 10, -8, nullptr);
        SetViewportExtEx(dc, 5, 3, nullptr);
        SetViewportOrgEx(dc, -20, 60, nullptr);  // some points land left of and above the picture
    };
    for (int width : {1, 3, 4, 5})
        for (int rop : {R2_COPYPEN, R2_MERGEPEN, R2_XORPEN}) {
            MemDc direct(200, 120), masked(200, 120), premapped(200, 120);  // masks: wide pens are Qt's
            std::vector<POINT> device = pts;
            for (MemDc* m : {&direct, &masked, &premapped}) m->pattern();
            ExcludeClipRect(masked.dc, 199, 119, 200, 120);  // a region of several rectangles
            for (MemDc* m : {&direct, &masked}) mapped(m->dc);
            LPtoDP(direct.dc, device.data(), int(device.size()));
            for (MemDc* m : {&direct, &masked, &premapped}) {
                // The mapping narrows a logical width by half: the device widths stay the same.
                const int logical = m == &premapped ? width : 2 * width;
                HGDIOBJ old = SelectObject(m->dc, CreatePen(PS_SOLID, width == 1 ? 1 : logical, RGB(200, 40, 90)));
                SetROP2(m->dc, rop);
                if (m == &premapped)
                    Polyline(m->dc, device.data(), int(device.size()));
                else
                    Polyline(m->dc, pts.data(), int(pts.size()));
                DeleteObject(SelectObject(m->dc, old));
            }
            const QImage d = direct.image(), k = masked.image(), p = premapped.image();
            if (width == 1) { EXPECT_TRUE(d.copy(0, 0, 199, 119) == k.copy(0, 0, 199, 119)) << "operation " << rop; }
            EXPECT_TRUE(d == p) << "width " << width << ", operation " << rop;
        }
}

// A wide pen along a long polyline covers the one-pixel centre line and its last point, each
// widened by the pen's disc (what the pen covers at a single point), the centre line's pixels
// beyond the picture included: walks that cross and double back, steep and flat stretches.
TEST(GdiGeometry, WidePenIsTheCentreLineWidenedByTheDisc) {
    const int w = 160, h = 100, pad = 12;
    auto ink = [&](int width, const std::vector<POINT>& pts, int margin) {
        MemDc m(w + 2 * margin, h + 2 * margin);
        m.fill(RGB(255, 255, 255));
        SetViewportOrgEx(m.dc, margin, margin, nullptr);
        HGDIOBJ old = SelectObject(m.dc, CreatePen(PS_SOLID, width, RGB(0, 0, 0)));
        Polyline(m.dc, pts.data(), int(pts.size()));
        DeleteObject(SelectObject(m.dc, old));
        std::vector<QPoint> on;
        const QImage img = m.image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) on.push_back(QPoint(x - margin, y - margin));
        return on;
    };
    std::vector<std::vector<POINT>> walks(5);
    unsigned seed = 12345;
    auto next = [&](int span) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(span));
    };
    for (int i = 0, x = -5, y = 50; i < 400; ++i, x = std::clamp(x + next(7) - 3, -pad + 2, w + pad - 3),
             y = std::clamp(y + next(9) - 4, -pad + 2, h + pad - 3))
        walks[0].push_back(POINT{x, y});
    for (int i = 0; i < 300; ++i)
        walks[1].push_back(POINT{-8 + i * (w + 16) / 300, int(h / 2 + (h / 2 + 6) * std::sin(0.09 * i))});
    for (int i = 0; i < 200; ++i)
        walks[2].push_back(POINT{w / 2 + int(70 * std::cos(0.05 * i)), h / 2 + int(40 * std::sin(0.11 * i))});
    // Out far beyond the picture by stretches that pass nowhere near it, and back in.
    for (int i = 0; i < 20; ++i)
        for (POINT p : {POINT{10 + 7 * i, 20 + 3 * i}, POINT{-300, 50}, POINT{-300, -200}, POINT{400, -200},
                        POINT{400, 50 + i}, POINT{150 - 6 * i, 90 - 2 * i}})
            walks[3].push_back(p);
    // Well inside the picture, denser than its pixels (points repeated, steps of one pixel),
    // crossing itself and coming back to rows it left.
    for (int i = 0; i < 900; ++i)
        walks[4].push_back(POINT{w / 2 + int(60 * std::sin(0.013 * i)), h / 2 + int(35 * std::sin(0.031 * i))});
    for (int width : {2, 3, 4, 5, 8}) {
        const std::vector<QPoint> disc = ink(width, std::vector<POINT>(64, POINT{0, 0}), pad);
        for (std::size_t k = 0; k < walks.size(); ++k) {
            std::vector<POINT> pts = walks[k];
            std::vector<QPoint> centre = ink(1, pts, pad);
            centre.push_back(QPoint(pts.back().x, pts.back().y));
            QImage want(w, h, QImage::Format_Mono);
            want.fill(0);
            for (const QPoint& c : centre)
                for (const QPoint& d : disc)
                    if (QRect(0, 0, w, h).contains(c + d)) want.setPixel(c + d, 1);
            QImage got(w, h, QImage::Format_Mono);
            got.fill(0);
            for (const QPoint& p : ink(width, pts, 0)) got.setPixel(p, 1);
            EXPECT_TRUE(got == want) << "width " << width << ", walk " << k;
        }
    }
}

// Arcs run counter-clockwise from the start radial to the end radial.
TEST(GdiGeometry, ArcRunsCounterClockwise) {
    MemDc m(24, 24);
    m.fill(RGB(255, 255, 255));
    const QImage white = m.image();
    Arc(m.dc, 0, 0, 21, 21, 20, 10, 10, 0);  // from three o'clock to twelve: the upper right quarter
    QRect q = m.changed(white);
    EXPECT_GE(q.left(), 9);
    EXPECT_LE(q.bottom(), 11);
    m.fill(RGB(255, 255, 255));
    Arc(m.dc, 0, 0, 21, 21, 10, 0, 20, 10);  // twelve to three: the other three quarters
    q = m.changed(white);
    EXPECT_LE(q.left(), 1);
    EXPECT_GE(q.bottom(), 19);
    EXPECT_EQ(m.at(17, 3), RGB(255, 255, 255));  // the upper right quarter stays empty
}

// Small whole ellipses, drawn many times over as a schematic's wire ends are, anywhere and clipped
// by the bitmap's edges: each covers the pixels Qt's aliased outline of its box covers there.
TEST(GdiGeometry, SmallEllipsesCoverQtsOutlineWhereverTheyAre) {
    MemDc m(40, 30);
    for (int width : {1, 2})
        for (int size : {2, 3, 4, 5, 7, 12, 30})
            for (const QPoint at : {QPoint(5, 5), QPoint(6, 9), QPoint(-3, 7), QPoint(33, 24), QPoint(5, 5)}) {
                SCOPED_TRACE(testing::Message()
                             << "pen " << width << ", size " << size << " at " << at.x() << "," << at.y());
                m.fill(RGB(255, 255, 255));
                HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
                HGDIOBJ old = SelectObject(m.dc, pen);
                // Equal radials from three o'clock: the whole ellipse.
                const int r = at.x() + size, b = at.y() + size, mid = at.y() + size / 2;
                Arc(m.dc, at.x(), at.y(), r, b, r, mid, r, mid);
                SelectObject(m.dc, old);
                DeleteObject(pen);
                QImage want(40, 30, QImage::Format_RGB32);
                want.fill(Qt::white);
                {
                    QPainter p(&want);
                    p.setRenderHint(QPainter::Antialiasing, false);
                    p.setPen(QPen(Qt::black, width, Qt::SolidLine, width > 1 ? Qt::RoundCap : Qt::FlatCap,
                                  width > 1 ? Qt::RoundJoin : Qt::MiterJoin));
                    // From the ellipse's point on the start radial, whose angle is the ellipse's parameter.
                    const double half = size / 2.0, dy = at.y() + half - mid, dx = r - (at.x() + half);
                    const int a0 = int(std::lround(std::atan2(dy, dx) * 180.0 / M_PI * 16.0 + 5760)) % 5760;
                    p.drawArc(QRect(at.x(), at.y(), size - 1, size - 1), a0, 360 * 16);
                }
                int differ = 0;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x)
                        differ += (m.at(x, y) == RGB(0, 0, 0)) != (QColor(want.pixel(x, y)) == Qt::black);
                EXPECT_EQ(differ, 0);
            }
}

TEST(GdiObjects, SelectReturnsPreviousAndDeleteRefusedWhileSelected) {
    MemDc m;
    HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
    HGDIOBJ first = SelectObject(m.dc, pen);
    EXPECT_EQ(first, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(m.dc, OBJ_PEN), pen);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(m.dc, first), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(m.dc, pen), nullptr);  // a deleted handle is refused

    // Stock objects ignore deletion and stay usable.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    LOGBRUSH lb;
    EXPECT_EQ(GetObject(GetStockObject(WHITE_BRUSH), sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));

    LOGPEN lp;
    HPEN p2 = CreatePen(PS_DOT, 3, RGB(9, 8, 7));
    ASSERT_EQ(GetObject(p2, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DOT));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));
    DeleteObject(p2);

    // A saved state keeps its objects alive.
    HBRUSH br = CreateSolidBrush(RGB(4, 5, 6));
    HGDIOBJ ob = SelectObject(m.dc, br);
    int saved = SaveDC(m.dc);
    SelectObject(m.dc, ob);
    EXPECT_FALSE(DeleteObject(br));
    EXPECT_TRUE(RestoreDC(m.dc, saved));
    EXPECT_EQ(GetCurrentObject(m.dc, OBJ_BRUSH), br);
    SelectObject(m.dc, ob);
    EXPECT_TRUE(DeleteObject(br));
}

TEST(GdiObjects, ADeletedContextIsRefusedRightAfterUse) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(MoveToEx(dc, 1, 1, nullptr));
    ASSERT_TRUE(LineTo(dc, 5, 5));
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(MoveToEx(dc, 2, 2, nullptr));
    EXPECT_FALSE(LineTo(dc, 6, 6));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), nullptr);
}

TEST(GdiObjects, MemoryContextBitmaps) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAP bm;
    ASSERT_GT(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    HBITMAP b = CreateCompatibleBitmap(dc, 10, 5);
    HDC dc2 = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_EQ(SelectObject(dc2, b), nullptr);  // one context at a time
    EXPECT_FALSE(DeleteObject(b));
    RECT r;
    GetClipBox(dc, &r);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 5);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(b));
    DeleteDC(dc);
    DeleteDC(dc2);
}

TEST(GdiObjects, NullPenHatchAndPatternBrushes) {
    MemDc m(16, 16);
    m.fill(RGB(10, 20, 30));
    const QImage base = m.image();
    HGDIOBJ op = SelectObject(m.dc, GetStockObject(NULL_PEN));
    HGDIOBJ ob = SelectObject(m.dc, GetStockObject(NULL_BRUSH));
    Rectangle(m.dc, 0, 0, 16, 16);
    EXPECT_TRUE(m.changed(base).isEmpty());

    // A transparent hatch leaves the gaps alone; an opaque one fills them with the background.
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SelectObject(m.dc, hatch);
    SetBkMode(m.dc, TRANSPARENT);
    Rectangle(m.dc, 0, 0, 16, 16);
    int red = 0, kept = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const COLORREF c = m.at(x, y);
            if (c == RGB(255, 0, 0))
                ++red;
            else if (c == RGB(10, 20, 30))
                ++kept;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(kept, 0);
    EXPECT_EQ(red + kept, 256);
    SetBkMode(m.dc, OPAQUE);
    SetBkColor(m.dc, RGB(0, 0, 255));
    Rectangle(m.dc, 0, 0, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_NE(m.at(x, y), RGB(10, 20, 30));

    // A pattern brush repeats its bitmap; the brush keeps its own copy.
    const unsigned char bits[] = {0x80, 0, 0x40, 0};  // 2 x 2, one bit a row, rows padded to 16 bits
    HBITMAP pat = CreateBitmap(2, 2, 1, 1, bits);
    HBRUSH pb = CreatePatternBrush(pat);
    DeleteObject(pat);
    SelectObject(m.dc, pb);
    SetTextColor(m.dc, RGB(1, 1, 1));
    SetBkColor(m.dc, RGB(254, 254, 254));
    RECT r{0, 0, 4, 4};
    FillRect(m.dc, &r, pb);
    EXPECT_EQ(m.at(0, 0), RGB(254, 254, 254));  // 1 bits: background colour
    EXPECT_EQ(m.at(1, 0), RGB(1, 1, 1));        // 0 bits: text colour
    EXPECT_EQ(m.at(3, 3), RGB(254, 254, 254));
    SelectObject(m.dc, op);
    SelectObject(m.dc, ob);
    EXPECT_TRUE(DeleteObject(hatch));
    EXPECT_TRUE(DeleteObject(pb));
}

TEST(GdiObjects, DashedPenLeavesGapsInTransparentMode) {
    MemDc m(40, 4);
    m.fill(RGB(255, 255, 255));
    HGDIOBJ o = SelectObject(m.dc, CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
    SetBkMode(m.dc, TRANSPARENT);
    MoveToEx(m.dc, 0, 1, nullptr);
    LineTo(m.dc, 40, 1);
    int on = 0;
    for (int x = 0; x < 40; ++x) on += m.at(x, 1) == RGB(0, 0, 0);
    EXPECT_GT(on, 10);
    EXPECT_LT(on, 30);
    // A wide styled pen draws solid.
    DeleteObject(SelectObject(m.dc, CreatePen(PS_DOT, 3, RGB(0, 0, 0))));
    MoveToEx(m.dc, 2, 2, nullptr);
    LineTo(m.dc, 38, 2);
    for (int x = 4; x < 36; ++x) EXPECT_EQ(m.at(x, 2), RGB(0, 0, 0)) << x;
    DeleteObject(SelectObject(m.dc, o));
}

TEST(GdiClipping, IntersectExcludeSelectAndSave) {
    MemDc m(20, 20);
    m.fill(RGB(255, 255, 255));
    const QImage white = m.image();
    RECT all{0, 0, 20, 20};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

    int saved = SaveDC(m.dc);
    EXPECT_EQ(IntersectClipRect(m.dc, 4, 5, 12, 10), 2);  // a simple region
    RECT box;
    GetClipBox(m.dc, &box);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_EQ(ExcludeClipRect(m.dc, 6, 6, 8, 8), 3);  // now with a hole
    FillRect(m.dc, &all, black);
    EXPECT_EQ(m.changed(white), QRect(4, 5, 8, 5));
    EXPECT_EQ(m.image().pixel(6, 6), 0xFFFFFFFFu);  // the hole
    EXPECT_EQ(m.at(4, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 0, 0), CLR_INVALID);  // outside the clip

    RestoreDC(m.dc, saved);
    m.fill(RGB(255, 255, 255));
    RECT sel{15, 15, 17, 17};
    SelectClipRect(m.dc, &sel);
    FillRect(m.dc, &all, black);
    EXPECT_EQ(m.changed(white), QRect(15, 15, 2, 2));
    SelectClipRect(m.dc, nullptr);
    FillRect(m.dc, &all, black);
    EXPECT_EQ(m.changed(white), QRect(0, 0, 20, 20));
    EXPECT_EQ(IntersectClipRect(m.dc, 30, 30, 40, 40), 1);  // nothing left
}

}  // namespace
