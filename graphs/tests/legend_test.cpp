// The trace legend: scrolling by seven, a click selecting a trace, the tool tips of each
// legend, and the report's other windows surviving traces that are missing or odd.
#include <cstring>

#include "graphfixture.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

class Legend : public GraphHost {
protected:
    GraphReport* WithTraces(int n) {
        GraphReport* r = NewReport();
        static char names[16][32];
        for (int i = 0; i < n; ++i) {
            std::snprintf(names[i], sizeof names[i], "trace %d", i + 1);
            AddTrace(r, {{0, 1, 2}, {double(i), double(i + 1), double(i)}, 1, names[i]});
        }
        return r;
    }
    static HWND LegendWindow(GraphReport* r) { return static_cast<HWND>(GetProp(r->frame, KTI_PROP_GRAPH_TEXT_CHILD)); }
    static void Scroll(HWND legend, UINT id) { SendMessage(legend, WM_COMMAND, id, 0); }
    // The tool-tip controls of the open legends.
    static std::vector<HWND> ToolTips() {
        std::vector<HWND> found;
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                char cls[64] = "";
                GetClassName(w, cls, sizeof cls);
                if (std::strcmp(cls, "tooltips_class32") == 0) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
                return TRUE;
            },
            LPARAM(&found));
        return found;
    }
    static std::string TipText(HWND legend, int row) {
        NMTTDISPINFO info;
        info.hdr.hwndFrom = nullptr;
        info.hdr.idFrom = UINT_PTR(row);
        info.hdr.code = TTN_GETDISPINFO;
        SendMessage(legend, WM_NOTIFY, 0, LPARAM(&info));
        return info.szText;
    }
};

TEST_F(Legend, ScrollsBySevenWithinTheTraces) {
    struct {
        int traces;
        std::vector<int> afterDownDownUp;
    } cases[] = {{7, {0, 0, 0}}, {8, {7, 7, 0}}, {15, {7, 14, 7}}};
    for (auto& c : cases) {
        GraphReport* r = WithTraces(c.traces);
        ASSERT_NE(Open(r), nullptr);
        HWND legend = LegendWindow(r);
        std::vector<int> seen;
        for (UINT id : {222u, 222u, 223u}) {
            Scroll(legend, id);
            seen.push_back(LegendFirstVisible(legend));
        }
        EXPECT_EQ(seen, c.afterDownDownUp) << c.traces;
        ScrollLegendToTrace(r, LegendOf(r), c.traces - 1);
        EXPECT_EQ(LegendFirstVisible(legend), (c.traces - 1) / 7 * 7);
        ScrollLegendToTrace(r, LegendOf(r), 0);
        EXPECT_EQ(LegendFirstVisible(legend), 0);
        CloseGraphWindow(r->frame);
    }
}

TEST_F(Legend, AClickOnAnEntrySelectsItsTrace) {
    GraphReport* r = WithTraces(3);
    ASSERT_NE(Open(r), nullptr);
    HWND legend = LegendWindow(r);
    RECT rc;
    GetClientRect(legend, &rc);
    const int strip = rc.bottom / 25, row = (rc.bottom - strip) / 7;
    SendMessage(legend, WM_LBUTTONUP, 0, MAKELPARAM(rc.right / 2, strip + row + row / 2));
    EXPECT_EQ(r->selectedTrace, 1);
    EXPECT_EQ(r->pickedSegment, r->traces[1]->segments[kSegRect]);
    // Below the last entry: nothing.
    SendMessage(legend, WM_LBUTTONUP, 0, MAKELPARAM(rc.right / 2, strip + 5 * row + row / 2));
    EXPECT_EQ(r->selectedTrace, 1);
}

// Each legend has its own tool-tip control, gone with it: closing the newer graph leaves the
// older one's control in place. Rows name their traces.
TEST_F(Legend, ToolTipsBelongToTheirLegend) {
    GraphReport* a = WithTraces(9);
    ASSERT_NE(Open(a), nullptr);
    const std::vector<HWND> first = ToolTips();
    ASSERT_EQ(first.size(), 1u);
    GraphReport* b = WithTraces(3);
    ASSERT_NE(Open(b), nullptr);
    EXPECT_EQ(ToolTips().size(), 2u);
    CloseGraphWindow(b->frame);
    ASSERT_EQ(ToolTips(), first);
    HWND la = LegendWindow(a);
    SendMessage(la, WM_MOUSEMOVE, 0, MAKELPARAM(10, 40));  // relayed to a's own control
    Paint(a->frame);
    EXPECT_EQ(SendMessage(first[0], TTM_GETTOOLCOUNT, 0, 0), 9);  // two buttons, seven rows
    EXPECT_EQ(TipText(la, 2), "trace 2");
    Scroll(la, 222);
    EXPECT_EQ(TipText(la, 2), "trace 9");
    EXPECT_EQ(TipText(la, 3), "");  // beyond the last trace
    CloseGraphWindow(a->frame);
    EXPECT_TRUE(ToolTips().empty());
}

TEST_F(Legend, DeleteWithoutAPickTellsTheUser) {
    GraphReport* r = WithTraces(2);
    ASSERT_NE(Open(r), nullptr);
    statusTexts.clear();
    SendMessage(LegendWindow(r), WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.back(), "Select a trace to delete.");
}

// Empty trace slots in the middle of the list are passed over by the marker, the tags, the legend and the rebuild.
TEST_F(Legend, EmptyTraceSlotsArePassedOver) {
    GraphReport* r = WithTraces(3);
    FreeTrace(r->traces[1]);
    r->traces[1] = nullptr;
    ASSERT_NE(Open(r), nullptr);
    GraphDrawing* d = Drawing(r);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    for (UINT key : {UINT(VK_RIGHT), UINT('T'), UINT(VK_DOWN), UINT(VK_DOWN), UINT(VK_END)})
        SendMessage(r->graphicChild, WM_KEYDOWN, key, 0);
    EXPECT_EQ(r->selectedTrace, 2);
    RebuildAllTags(r, d);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    SendMessage(r->graphicChild, WM_COMMAND, 327, 0);  // every trace marked
    SendMessage(r->graphicChild, WM_COMMAND, 327, 0);
    Paint(r->frame);
    int lo, hi, lt, ht;
    EXPECT_EQ(FindExtremePoints(r, &lo, &hi, &lt, &ht), 1);
    EXPECT_EQ(ht, 2);
    EXPECT_EQ(RecreateGraph(r), 1);
}

// A histogram of one bin is a bar of a fiftieth of the plot's width, its limit lines drawn.
TEST_F(Legend, HistogramOfOneBin) {
    GraphReport* r = NewReport();
    TraceVector* t = AddTrace(r, {{5}, {12}, 1, "one"});
    t->drawKind = 6;
    t->limitLines = static_cast<LimitLines*>(GetMem(sizeof(LimitLines)));
    *t->limitLines = LimitLines{4.5f, 5.5f, 4, 6, 5, 0, 0};
    ASSERT_NE(Open(r), nullptr);
    const int w = Trunc((r->plotRect[2] - r->plotRect[0]) * 0.01);
    int lines = 0;
    bool bar = false;
    for (DrawingObject* o = Drawing(r)->first; o; o = o->next) {
        if (o->segment != t->segments[kSegRect]) continue;
        if (o->kind == kLine) ++lines;
        if (o->kind == kRectangle) bar = bar || static_cast<CornerPayload*>(o->payload)->x2 - o->x == 2 * w;
    }
    EXPECT_TRUE(bar);
    EXPECT_GE(lines, 4);
}

// Tick lists hold 150 marks: asked-for intervals beyond them are cut down.
TEST_F(Legend, TickCountsStayWithinTheLists) {
    GraphReport* r = NewReport();
    AddTrace(r, {{1, 1000}, {1, 2}});
    r->axes[0]->userScaled = 1;
    r->axes[0]->minimum = 1;
    r->axes[0]->maximum = 1000;
    r->axes[0]->majorIntervals = 400;
    r->axes[0]->minorIntervals = 9;
    r->axes[1]->userScaled = 1;
    r->axes[1]->minimum = 0;
    r->axes[1]->maximum = 2;
    r->axes[1]->majorIntervals = 100;
    r->axes[1]->minorIntervals = 10;
    ASSERT_NE(Open(r), nullptr);
    EXPECT_LE(r->axes[0]->majorIntervals, 149);
    EXPECT_GE(r->axes[0]->minorIntervals, 1);
    EXPECT_LT(r->axes[1]->majorIntervals * r->axes[1]->minorIntervals + 1, 150);
    EXPECT_GE(r->axes[1]->minorIntervals, 1);
}

// A trace added to a graph made without traces, symbols alternating with the accumulate marks.
TEST_F(Legend, TraceAddedToAGraphMadeWithoutTraces) {
    INIWriteAccumulateFlag(1);
    GraphReport* r = WithTraces(1);
    ASSERT_NE(Open(r), nullptr);
    r->creationTraceCount = 0;
    r->symbolInterval = 1;
    EXPECT_EQ(DrawTrace(r, 0, 1), 1);
    int texts = 0;
    for (DrawingObject* o = Drawing(r)->first; o; o = o->next)
        if (o->segment == r->traces[0]->segments[kSegSymbol] && o->kind == kText) {
            ++texts;
            EXPECT_STREQ(static_cast<TextPayload*>(o->payload)->text, "1");
        }
    EXPECT_GT(texts, 0);
}

}  // namespace
