// The Properties dialog of a graph: opened on a picked part by a double click, its tabs and
// caption by the part, and each page's apply written to the drawing and the report and read
// back after a rebuild; a label renamed; an axis rescaled.
#include <cstring>

#include "graphfixture.h"
#include "plat/app/gadgets.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

class Properties : public GraphHost {
protected:
    void SetUp() override {
        GraphHost::SetUp();
        r = NewReport();
        AddTrace(r, {{0, 1, 2, 3, 4, 5}, {0, 1, 4, 9, 16, 25}, 1, "a trace of twenty ch"});
        AddTrace(r, {{0, 1, 2, 3, 4, 5}, {20, 18, 12, 10, 4, 2}, 1, "falling"});
        ASSERT_NE(Open(r, 640, 480), nullptr);
        d = Drawing(r);
    }
    void TearDown() override {
        ClosePropertyDlg();
        GraphHost::TearDown();
    }
    POINT Between(int trace, int i) const {
        const std::int32_t* p = r->traces[trace]->screenPoints;
        return ToPixel(r, (p[2 * i] + p[2 * i + 2]) / 2, (p[2 * i + 1] + p[2 * i + 3]) / 2);
    }
    // A double click on a trace opens the dialog on it.
    void OpenOnTrace(int trace) {
        const POINT p = Between(trace, 2);
        Mouse(r, WM_LBUTTONDOWN, p, MK_LBUTTON);
        Mouse(r, WM_LBUTTONUP, p);
        Mouse(r, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
    }
    HWND Dlg() const { return static_cast<HWND>(PropertyDialogWindow()); }
    HWND Tabs() const { return GetDlgItem(Dlg(), 100); }
    HWND Page(int tab) {
        SendMessage(Tabs(), TABM_SELECT, WPARAM(tab), 1);
        for (HWND c = GetWindow(Tabs(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsWindowVisible(c)) return c;
        return nullptr;
    }
    void Press(int id) { SendMessage(Dlg(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    GraphReport* r = nullptr;
    GraphDrawing* d = nullptr;
};

TEST_F(Properties, OpensOnATraceWithItsTabsAndCaption) {
    OpenOnTrace(0);
    ASSERT_NE(Dlg(), nullptr);
    EXPECT_EQ(IsPropertyDlg(), 1);
    EXPECT_EQ(GetWindowTextString(Dlg()), "Trace Properties (a trace of twe...)");
    // The frame is sized to its first page: the page and the buttons lie inside it.
    RECT client, close, page;
    GetClientRect(Dlg(), &client);
    GetWindowRect(GetDlgItem(Dlg(), 2), &close);
    GetWindowRect(Page(0), &page);
    POINT corners[2] = {{close.right, close.bottom}, {page.right, page.bottom}};
    for (POINT& c : corners) {
        ScreenToClient(Dlg(), &c);
        EXPECT_LE(c.x, client.right);
        EXPECT_LE(c.y, client.bottom);
    }
    EXPECT_GT(page.right - page.left, 300);
    for (auto [tab, enabled] : {std::pair{0, 1}, {1, 0}, {2, 1}, {3, 0}})
        EXPECT_EQ(SendMessage(Tabs(), TABM_ISENABLED, WPARAM(tab), 0), enabled) << tab;
    // Retargeted to the title: the font tab opens, the line-style tab closes.
    HiliteSegment(r, d, r->titleSegment);
    const int segs[2] = {r->titleSegment, kNoSegment};
    OpenPropertyDlg(d, r, 3, segs);
    EXPECT_EQ(GetWindowTextString(Dlg()), "Title Properties");
    EXPECT_EQ(SendMessage(Tabs(), TABM_ISENABLED, 1, 0), 1);
    EXPECT_EQ(SendMessage(Tabs(), TABM_ISENABLED, 2, 0), 0);
    EXPECT_EQ(ClosePropertyDlg(), 1);
    EXPECT_EQ(IsPropertyDlg(), 0);
}

// A colour typed into the edits and applied colours the trace and stays through a rebuild.
TEST_F(Properties, ColourPageColoursTheTrace) {
    OpenOnTrace(1);
    ASSERT_NE(Dlg(), nullptr);
    HWND page = Page(0);
    ASSERT_NE(page, nullptr);
    SetDlgItemText(page, 402, "10");
    SetDlgItemText(page, 403, "200");
    SetDlgItemText(page, 404, "30");
    Press(426);
    const int seg = r->traces[1]->segments[kSegRect];
    EXPECT_EQ(COLORREF(GetSegmentAttribute(d, seg, kColour)), RGB(10, 200, 30));
    EXPECT_EQ(r->traces[1]->style.colour, RGB(10, 200, 30));
    ASSERT_EQ(UpdateGraphicsMDIWindow(r, 0), 1);
    EXPECT_EQ(COLORREF(GetSegmentAttribute(d, r->traces[1]->segments[kSegRect], kColour)), RGB(10, 200, 30));
    // Typing 300 moves nothing.
    SetDlgItemText(page, 402, "300");
    HWND track = GetDlgItem(page, 406);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 10);
}

// A dashed pen: the width goes to 1 and its box greys; applied to the trace and its record.
TEST_F(Properties, LineStylePageSetsPenAndWidth) {
    OpenOnTrace(0);
    HWND page = Page(2);
    ASSERT_NE(page, nullptr);
    SendDlgItemMessage(page, 420, BM_CLICK, 0, 0);  // dash
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 418)));
    int w = 0;
    SendDlgItemMessage(page, 418, GM_GETVALUE, 0, LPARAM(&w));
    EXPECT_EQ(w, 1);
    Press(426);
    const int seg = r->traces[0]->segments[kSegRect];
    EXPECT_EQ(GetSegmentAttribute(d, seg, kPenStyle), 1);
    EXPECT_EQ(GetSegmentAttribute(d, seg, kWidth), 1);
    EXPECT_EQ(r->traces[0]->style.lineStyle, 1);
    // Solid again with a width of 12.
    SendDlgItemMessage(page, 419, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 418)));
    int twelve = 12;
    SendDlgItemMessage(page, 418, GM_SETVALUE, 0, LPARAM(&twelve));
    CheckDlgButton(page, 440, BST_UNCHECKED);
    Press(426);
    EXPECT_EQ(GetSegmentAttribute(d, r->traces[0]->segments[kSegRect], kWidth), 12);
    EXPECT_EQ(r->traces[0]->style.width, 12);
}

// The title's font from the font page, kept in the report's record.
TEST_F(Properties, FontPageSetsTheTitlesFont) {
    HiliteSegment(r, d, r->titleSegment);
    const int segs[2] = {r->titleSegment, kNoSegment};
    OpenPropertyDlg(d, r, 3, segs);
    HWND page = Page(1);
    ASSERT_NE(page, nullptr);
    SendDlgItemMessage(page, 413, CB_SELECTSTRING, WPARAM(-1), LPARAM("Courier New"));
    SendDlgItemMessage(page, 414, CB_SELECTSTRING, WPARAM(-1), LPARAM("Italic"));
    SendMessage(page, WM_COMMAND, MAKEWPARAM(414, CBN_SELCHANGE), 0);
    Press(426);
    LOGFONT lf;
    GetSegmentFont(d, r->titleSegment, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_STREQ(r->items[kItemTitles].font.lfFaceName, "Courier New");
    ASSERT_EQ(RecreateGraph(r), 1);
    GetSegmentFont(d, r->titleSegment, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
}

// An axis given limits and a title: the rebuilt graph shows them and the axis is user-defined.
TEST_F(Properties, RescalePageSetsTheAxis) {
    GraphDrawing* dr = d;
    HiliteSegment(r, dr, r->axes[1]->segment);
    const int segs[2] = {r->axes[1]->segment, kNoSegment};
    OpenPropertyDlg(dr, r, 5, segs);
    EXPECT_EQ(SendMessage(Tabs(), TABM_ISENABLED, 3, 0), 1);
    HWND page = Page(3);
    ASSERT_NE(page, nullptr);
    CheckDlgButton(page, 384, BST_UNCHECKED);
    SendMessage(page, WM_COMMAND, MAKEWPARAM(384, BN_CLICKED), 0);
    SetDlgItemText(page, 376, "-5");
    SetDlgItemText(page, 377, "40");
    SetDlgItemText(page, 381, "Gain");
    Press(426);
    EXPECT_EQ(r->axes[1]->userScaled, 1);
    EXPECT_LE(r->axes[1]->minimum, -5.0);
    EXPECT_GE(r->axes[1]->maximum, 40.0);
    EXPECT_STREQ(r->axes[1]->title, "Gain");
    EXPECT_EQ(IsAxisNameUserDef(r, 1), 1);
    EXPECT_EQ(IsAxisNameUserDef(r, 0), 0);
}

// A label picked: the fourth tab renames it.
TEST_F(Properties, LabelIsRenamed) {
    ASSERT_EQ(AddLabel(d, r, "first", 3000, 3000), 1);
    DestroyWindow(r->labels[0]->window);
    DrawLabel(d, r, 0, 0);
    r->markerMode = 0;
    HiliteSegment(r, d, r->labels[0]->segment);
    const int segs[2] = {r->labels[0]->segment, kNoSegment};
    OpenPropertyDlg(d, r, 8, segs);
    EXPECT_EQ(GetWindowTextString(Dlg()), "Label Properties (first)");
    HWND page = Page(3);
    ASSERT_NE(page, nullptr);
    SetDlgItemText(page, 381, "renamed");
    Press(426);
    EXPECT_STREQ(r->labels[0]->text, "renamed");
    EXPECT_EQ(GetWindowTextString(Dlg()), "Label Properties (renamed)");
}

TEST_F(Properties, ClosingTheGraphThenApplyClosesTheDialog) {
    OpenOnTrace(0);
    ASSERT_NE(Dlg(), nullptr);
    HWND dlg = Dlg();
    CloseGraphWindow(r->frame);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(426, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(IsPropertyDlg(), 0);
}

}  // namespace
