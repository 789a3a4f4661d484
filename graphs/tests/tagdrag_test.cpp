// Tag ends dragged along their trace by the mouse: the end snaps to the trace's nearest point,
// the tag window follows, the other end stays; a drag with no point to go to changes nothing.
#include "graphfixture.h"

namespace {

using namespace gt;
using namespace gw;

class TagDrag : public GraphHost {
protected:
    void SetUp() override {
        GraphHost::SetUp();
        r = NewReport();
        AddTrace(r, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100}, 1, "square"});
        ASSERT_NE(Open(r, 700, 500), nullptr);
        d = Drawing(r);
        // A pair tag from point 3 to point 5, made at the data marker.
        SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
        for (UINT k :
             {UINT(VK_RIGHT), UINT(VK_RIGHT), UINT(VK_RIGHT), UINT('D'), UINT(VK_RIGHT), UINT(VK_RIGHT), UINT('D')})
            Key(r, k);
        Key(r, VK_ESCAPE);
        ASSERT_NE(r->tagHead, nullptr);
        tag = r->tagHead->tag;
        ASSERT_EQ(tag->kind, 1);
        ASSERT_EQ(tag->point1, 3);
        ASSERT_EQ(tag->point2, 5);
    }
    POINT At(int i) const {
        const std::int32_t* p = r->traces[0]->screenPoints;
        return ToPixel(r, p[2 * i], p[2 * i + 1]);
    }
    GraphReport* r = nullptr;
    GraphDrawing* d = nullptr;
    TagRecord* tag = nullptr;
};

TEST_F(TagDrag, TheSecondEndMovesAlongTheTraceAndTheFirstStays) {
    HiliteSegment(r, d, tag->segment);
    ASSERT_EQ(r->pickedSegment, tag->segment);
    TagDragBegin(0);
    ASSERT_EQ(TagDragMove(r, d, At(7).x, At(7).y), 1);
    EXPECT_EQ(tag->point2, 7);
    EXPECT_EQ(tag->point1, 3);
    EXPECT_EQ(r->pickedSegment, r->markerSegment);
    EXPECT_STREQ(tag->text1, "X2-X1= 4.00");
    ASSERT_EQ(TagDragMove(r, d, At(8).x, At(8).y), 1);
    EXPECT_EQ(tag->point2, 8);
    // The tag window shows the new difference.
    const TagRecord* shown = TagDisplayRecord(tag->window);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->text2, "Y2-Y1= 55.00");
    TagDragEnd(r, d);
    EXPECT_FALSE(TagDragging());
    EXPECT_EQ(r->markerSegment, kNoSegment);
    ASSERT_NE(tag->segment, kNoSegment);
    EXPECT_EQ(r->pickedSegment, tag->segment);
    EXPECT_EQ(COLORREF(GetSegmentAttribute(d, tag->segment, kColour)), GetHighlightColor());
}

// The mouse: a press on the tag's mark picks it and starts dragging the nearer end.
TEST_F(TagDrag, ThePressOnATagDragsItsNearerEnd) {
    const std::int32_t* p = r->traces[0]->screenPoints;
    // The first end's mark is drawn above its point.
    POINT mark = ToPixel(r, p[6], p[7] - 120);
    Mouse(r, WM_LBUTTONDOWN, mark, MK_LBUTTON);
    ASSERT_EQ(r->pickedSegment, tag->segment) << "the press on the mark picks the tag";
    EXPECT_TRUE(TagDragging());
    // The first moves, still off the trace, keep the end where it is and the drag going.
    Mouse(r, WM_MOUSEMOVE, POINT{mark.x - 2, mark.y + 1}, MK_LBUTTON);
    EXPECT_TRUE(TagDragging());
    EXPECT_EQ(tag->point1, 3);
    Mouse(r, WM_MOUSEMOVE, At(1), MK_LBUTTON);
    Mouse(r, WM_LBUTTONUP, At(1));
    EXPECT_EQ(tag->point1, 1);
    EXPECT_EQ(tag->point2, 5);
    EXPECT_FALSE(TagDragging());
}

// No visible point of the trace: the move reports it and the tag stays where it was.
TEST_F(TagDrag, NoVisiblePointLeavesTheTag) {
    HiliteSegment(r, d, tag->segment);
    TagDragBegin(1);
    r->axes[0]->minimum = 50;  // every x now lies outside the X axis's range
    r->axes[0]->maximum = 60;
    EXPECT_EQ(TagDragMove(r, d, At(8).x, At(8).y), 0);
    EXPECT_EQ(tag->point1, 3);
    TagDragEnd(r, d);
}

TEST_F(TagDrag, WithoutAPickOrADragNothingChanges) {
    UnHiliteSegment(r, d);
    // Outside drag mode a move changes nothing.
    EXPECT_EQ(TagDragMove(r, d, At(8).x, At(8).y), 1);
    EXPECT_EQ(tag->point2, 5);
    // In drag mode without a picked tag, the end only resets the mode.
    TagDragBegin(0);
    EXPECT_EQ(TagDragMove(r, d, At(8).x, At(8).y), 1);
    EXPECT_EQ(tag->point2, 5);
    const int segment = tag->segment;
    TagDragEnd(r, d);
    EXPECT_FALSE(TagDragging());
    EXPECT_EQ(tag->segment, segment);
}

}  // namespace
