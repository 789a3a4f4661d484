// Fonts, metrics, alignment and DrawText layout.
#include <QPainter>
#include <cstring>
#include <string>
#include "gdi_test_util.h"

using namespace plat;
using gdi_test::MemDc;

namespace {

// The angle goes in as both escapement and orientation, in tenths of a degree, so 900 is a quarter
// turn. The handle belongs to the caller, who must take the font out of the DC before deleting it.
HFONT Font(int height, const char* face, int escapement = 0) {
    return CreateFont(height, 0, escapement, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

// A white surface that can tell where something was drawn: ink() compares the present pixels with
// the snapshot taken in the constructor. The snapshot must follow the fill, and the background
// mode is transparent so that glyph pixels alone count as ink, not the cell around them.
struct Inked {
    MemDc m;
    QImage blank;
    Inked(int w, int h) : m(w, h) {
        m.fill(RGB(255, 255, 255));
        blank = m.image();
        SetBkMode(m.dc, TRANSPARENT);
    }
    QRect ink() const { return m.changed(blank); }
};

int Width(HDC dc, int height, const char* face, const char* text) {
    HGDIOBJ old = SelectObject(dc, Font(height, face));
    SIZE s;
    GetTextExtentPoint32(dc, text, int(std::strlen(text)), &s);
    // SelectObject puts the old font back and returns the temporary one, so the font is already
    // out of the DC when it is deleted. The other tests release their fonts with the same idiom.
    DeleteObject(SelectObject(dc, old));
    return s.cx;
}

TEST(GdiFonts, FacesMapToMetricCompatibleOnes) {
    struct {
        const char* face;
        const char* installed;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Times New Roman", "Liberation Serif"},
        {"Fixedsys", "DejaVu Sans Mono"},
    };
    MemDc m;
    const char* sample = "The quick brown fox, 0123456789 WMil";
    // Equal widths over a long mixed sample stand in for equal fonts: letters, digits, punctuation
    // and the wide and narrow extremes all add to the sum.
    for (auto& c : cases) EXPECT_EQ(Width(m.dc, -17, c.face, sample), Width(m.dc, -17, c.installed, sample)) << c.face;
    // Without this check the equalities above would also pass if every face fell back to one and
    // the same font.
    EXPECT_NE(Width(m.dc, -17, "Arial", sample), Width(m.dc, -17, "Times New Roman", sample));
    // The stock fixed font is DejaVu Sans Mono too.
    LOGFONT lf;
    // The height and weight are read back so that the comparison font below has the size of the
    // stock one. The stock font itself is deselected but not deleted.
    GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
    HGDIOBJ old = SelectObject(m.dc, GetStockObject(SYSTEM_FIXED_FONT));
    SIZE s;
    GetTextExtentPoint32(m.dc, sample, int(std::strlen(sample)), &s);
    SelectObject(m.dc, old);
    HGDIOBJ dv =
        SelectObject(m.dc, CreateFont(lf.lfHeight, 0, 0, 0, lf.lfWeight, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans Mono"));
    SIZE d;
    GetTextExtentPoint32(m.dc, sample, int(std::strlen(sample)), &d);
    DeleteObject(SelectObject(m.dc, dv));
    EXPECT_EQ(s.cx, d.cx);
}

TEST(GdiFonts, HeightsAndMetrics) {
    MemDc m;
    HGDIOBJ old = SelectObject(m.dc, Font(-20, "Arial"));
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);  // negative: the character height
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    // This deletes the first font while selecting the second; old still holds the DC's original
    // font for the final restore.
    DeleteObject(SelectObject(m.dc, Font(20, "Arial")));
    ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
    EXPECT_NEAR(tm.tmHeight, 20, 1);  // positive: the cell height
    SIZE s;
    ASSERT_TRUE(GetTextExtentPoint32(m.dc, "Hello", 5, &s));
    EXPECT_EQ(s.cy, tm.tmHeight);
    SIZE s2;
    GetTextExtentPoint32(m.dc, "HelloHello", 10, &s2);
    // Widths must add up exactly: no kerning or rounding may appear where the two halves meet.
    EXPECT_EQ(s2.cx, 2 * s.cx);
    // A monospaced face gives equal widths to narrow and wide letters.
    DeleteObject(SelectObject(m.dc, Font(-14, "Courier New")));
    SIZE a, b;
    GetTextExtentPoint32(m.dc, "iiii", 4, &a);
    GetTextExtentPoint32(m.dc, "WWWW", 4, &b);
    EXPECT_EQ(a.cx, b.cx);
    char face[40];
    GetTextFace(m.dc, sizeof face, face);
    // The name reported is the one asked for, not that of the installed substitute.
    EXPECT_STREQ(face, "Courier New");
    DeleteObject(SelectObject(m.dc, old));
}

TEST(GdiTextOut, AlignmentAroundTheReferencePoint) {
    struct {
        UINT align;
    } cases[] = {{TA_LEFT | TA_TOP}, {TA_RIGHT | TA_TOP}, {TA_CENTER | TA_BASELINE}, {TA_LEFT | TA_BOTTOM}};
    for (auto& c : cases) {
        Inked t(120, 60);
        HGDIOBJ old = SelectObject(t.m.dc, Font(-16, "Arial"));
        SetTextAlign(t.m.dc, c.align);
        TEXTMETRIC tm;
        GetTextMetrics(t.m.dc, &tm);
        SIZE ext;
        GetTextExtentPoint32(t.m.dc, "HHHH", 4, &ext);
        TextOut(t.m.dc, 60, 30, "HHHH", 4);
        const QRect ink = t.ink();
        ASSERT_FALSE(ink.isEmpty()) << c.align;
        // In the Win32 values TA_CENTER (6) contains the TA_RIGHT bit (2), and TA_BASELINE (24)
        // contains TA_BOTTOM (8). So each wide value serves as the mask for its axis, and the
        // results are compared whole: TA_RIGHT | TA_TOP gives h = 2 and v = 0.
        const UINT h = c.align & TA_CENTER, v = c.align & TA_BASELINE;
        if (h == TA_LEFT) { EXPECT_NEAR(ink.left(), 60, 3); }
        // Text ending at x = 60 has 59 as its last column, since QRect::right() is inclusive.
        if (h == TA_RIGHT) { EXPECT_NEAR(ink.right(), 59, 3); }
        if (h == TA_CENTER) { EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 60, 3); }
        if (v == TA_TOP) { EXPECT_NEAR(ink.top(), 30 + tm.tmInternalLeading, 3); }
        if (v == TA_BASELINE) {  // capitals stand on the baseline
            EXPECT_EQ(ink.bottom(), 29);
        }
        // The cell ends above row 30 and its lowest tmDescent rows lie below the baseline. H has
        // no descender, so its last row is 29 - tmDescent.
        if (v == TA_BOTTOM) { EXPECT_EQ(ink.bottom(), 29 - tm.tmDescent); }
        EXPECT_LE(ink.width(), ext.cx + 1);
        DeleteObject(SelectObject(t.m.dc, old));
    }
}

// Text drawn again (a repainted pane, a status text) and text cut by a clipping rectangle are
// pixel for pixel what the toolkit draws with the same font at the same place.
TEST(GdiTextOut, RunsDrawnAgainAndClippedAreTheToolkitsPixels) {
    LOGFONT lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "Arial");
    struct Case {
        const char* text;
        int x, y;
        QRect clip;  // empty: none
    } cases[] = {
        {"Analyzing ....", 5, 4, {}},        {"Analyzing ....", 5, 4, {}},  // the same run again, at the same place
        {"Analyzing ....", 17, 23, {}},      {"Frequency 1.2345 GHz", 3, 30, QRect(20, 32, 40, 8)},
        {"Frequency 1.2345 GHz", 3, 30, {}},
    };
    // The order of the cases matters: the clipped run comes before the same text unclipped, so a
    // cut picture kept from the first would show up in the second. Each case has a new surface and
    // a new font handle.
    for (const Case& c : cases) {
        MemDc m(160, 50);
        m.fill(RGB(255, 255, 255));
        SetBkMode(m.dc, TRANSPARENT);
        HFONT f = CreateFontIndirect(lf);
        HGDIOBJ old = SelectObject(m.dc, f);
        const int n = int(std::strlen(c.text));
        // QRect edges are inclusive and the GDI right and bottom are exclusive, hence the + 1:
        // QRect(20, 32, 40, 8) becomes 20, 32, 60, 40.
        if (!c.clip.isEmpty())
            IntersectClipRect(m.dc, c.clip.left(), c.clip.top(), c.clip.right() + 1, c.clip.bottom() + 1);
        TextOut(m.dc, c.x, c.y, c.text, n);
        DeleteObject(SelectObject(m.dc, old));
        // Arial's metric twin, 13 pixels to the em, aliased (the toolkit runs by now).
        QFont qf(QStringLiteral("Liberation Sans"));
        qf.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
        qf.setKerning(false);
        qf.setPixelSize(13);
        // TextOut places the top of the cell at y by default, while QPainter::drawText takes the
        // baseline, so the ascent is added to y below.
        const int ascent = QFontMetrics(qf).ascent();
        QImage want(160, 50, QImage::Format_RGB32);
        want.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is compared.
            QPainter p(&want);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            if (!c.clip.isEmpty()) p.setClipRect(c.clip);
            p.setPen(Qt::black);
            p.setFont(qf);
            p.drawText(QPoint(c.x, c.y + ascent), QString::fromLatin1(c.text));
        }
        // QImage equality also compares formats, so both sides must be RGB32.
        EXPECT_EQ(m.image().convertToFormat(QImage::Format_RGB32), want) << c.text << " at " << c.x << "," << c.y;
    }
}

// A text of more lines than the run cache holds: its first lines, laid out before the cache
// fills, are drawn as they are alone.
TEST(GdiDrawText, ATextOfMoreLinesThanTheCacheHoldsDrawsItsFirstLines) {
    std::string many = "Lines of a long text";
    for (int i = 0; i < 4200; ++i) many += "\nline " + std::to_string(i);
    auto drawn = [](const std::string& text) {
        MemDc m(160, 40);
        m.fill(RGB(255, 255, 255));
        SetBkMode(m.dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(m.dc, Font(-13, "Arial"));
        RECT r{0, 0, 160, 40};
        DrawText(m.dc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_NOPREFIX);
        DeleteObject(SelectObject(m.dc, old));
        return m.image();
    };
    // The long text is drawn first, so its opening lines cannot come from runs left by the short
    // one. Three lines suffice for the reference, as the surface is only 40 pixels tall.
    const QImage all = drawn(many);
    EXPECT_EQ(all, drawn("Lines of a long text\nline 0\nline 1"));
}

TEST(GdiTextOut, UpdateCurrentPositionAndBackground) {
    Inked t(120, 40);
    HGDIOBJ old = SelectObject(t.m.dc, Font(-14, "Arial"));
    SetTextAlign(t.m.dc, TA_UPDATECP);
    MoveToEx(t.m.dc, 5, 5, nullptr);
    SIZE ext;
    GetTextExtentPoint32(t.m.dc, "abc", 3, &ext);
    // With TA_UPDATECP the coordinates passed here are ignored: drawing starts at the current
    // position, 5,5, and moves it right by the text's extent.
    TextOut(t.m.dc, 0, 0, "abc", 3);
    POINT cp;
    GetCurrentPositionEx(t.m.dc, &cp);
    EXPECT_EQ(cp.x, 5 + ext.cx);
    EXPECT_EQ(cp.y, 5);
    // Opaque text fills its cell with the background colour.
    SetTextAlign(t.m.dc, TA_LEFT | TA_TOP);
    SetBkMode(t.m.dc, OPAQUE);
    SetBkColor(t.m.dc, RGB(0, 255, 0));
    TextOut(t.m.dc, 10, 20, "i", 1);
    // The corner of the cell lies outside the strokes of the letter, so it shows the pure
    // background colour.
    EXPECT_EQ(t.m.at(10, 20), RGB(0, 255, 0));
    DeleteObject(SelectObject(t.m.dc, old));
}

TEST(GdiTextOut, EscapementTurnsTheText) {
    Inked t(80, 120);
    HGDIOBJ old = SelectObject(t.m.dc, Font(-16, "Arial", 900));
    TextOut(t.m.dc, 30, 100, "Vertical", 8);
    const QRect ink = t.ink();
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_LT(ink.bottom(), 101);  // turned counter-clockwise: it runs upward
    DeleteObject(SelectObject(t.m.dc, old));
}

TEST(GdiDrawText, CalcRectAndLayout) {
    MemDc m(200, 100);
    HGDIOBJ old = SelectObject(m.dc, Font(-12, "Arial"));
    TEXTMETRIC tm;
    GetTextMetrics(m.dc, &tm);
    SIZE ext;
    GetTextExtentPoint32(m.dc, "Hello world", 11, &ext);

    RECT r{10, 10, 10, 10};
    // A length of -1 means the text ends at its null. DT_CALCRECT draws nothing; it resizes the
    // rectangle and returns the text height.
    EXPECT_EQ(DrawText(m.dc, "Hello world", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(r.right - r.left, ext.cx);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);

    r = RECT{0, 0, 500, 0};
    DrawText(m.dc, "one\ntwo\r\nthree", -1, &r, DT_CALCRECT);
    EXPECT_EQ(r.bottom, 3 * tm.tmHeight);

    // Slightly over half the full width holds either word but not both, which forces exactly one
    // break.
    r = RECT{0, 0, ext.cx / 2 + 4, 0};
    DrawText(m.dc, "Hello world", -1, &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r.bottom, 2 * tm.tmHeight);

    // The prefix character is not measured; doubled, it is one ampersand.
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
    DrawText(m.dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawText(m.dc, "File", -1, &b, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(a.right, b.right);
    DrawText(m.dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(a.right, b.right);
    DeleteObject(SelectObject(m.dc, old));
}

TEST(GdiDrawText, CentredClippedAndEllipsis) {
    Inked t(200, 60);
    HGDIOBJ old = SelectObject(t.m.dc, Font(-12, "Arial"));
    RECT r{20, 10, 180, 50};
    DrawText(t.m.dc, "Mid", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    QRect ink = t.ink();
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 100, 3);
    // The rectangle's middle is (10 + 50) / 2 = 30. The cell is what gets centred, and these
    // letters have no descenders, so the ink sits a little off.
    EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, 30, 4);

    // Clipped to the rectangle unless DT_NOCLIP.
    t.m.fill(RGB(255, 255, 255));
    RECT narrow{20, 10, 40, 50};
    DrawText(t.m.dc, "Much longer text", -1, &narrow, DT_SINGLELINE);
    EXPECT_LE(t.ink().right(), 39);
    // Back to the white of the snapshot, or the previous text would still count as ink.
    t.m.fill(RGB(255, 255, 255));
    DrawText(t.m.dc, "Much longer text", -1, &narrow, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(t.ink().right(), 40);

    // An end ellipsis keeps the text inside.
    t.m.fill(RGB(255, 255, 255));
    RECT e{20, 10, 60, 50};
    // DT_NOCLIP is set so that clipping cannot hide an overflow: only shortening the text can keep
    // it inside.
    DrawText(t.m.dc, "Much longer text", -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(t.ink().right(), 60);
    DeleteObject(SelectObject(t.m.dc, old));
}

TEST(GdiText, Utf8AndSingleByteTextAlike) {
    MemDc m;
    SIZE a, b, c;
    GetTextExtentPoint32(m.dc, "\xC2\xB5m", 3, &a);  // UTF-8 micro sign
    // A lone B5 byte is not valid UTF-8, so equal widths show that such text is read as single
    // bytes instead.
    GetTextExtentPoint32(m.dc, "\xB5m", 2, &b);      // the same in the ANSI code page
    GetTextExtentPoint32(m.dc, "m", 1, &c);
    EXPECT_EQ(a.cx, b.cx);
    // This rules out a micro sign that is dropped or has no width in both forms.
    EXPECT_GT(a.cx, c.cx);
}

}  // namespace
