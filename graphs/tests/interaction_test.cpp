// What the user does in a graph window, sent as the window's own messages: picking a trace,
// the data marker by keys, tags with their numbers and deltas, user labels placed and dragged,
// and the marker point search behind them.
#include <cstring>

#include "graphfixture.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

constexpr UINT kDataMarker = 258, kMarkAll = 327, kDeleteAllTags = 481;

class Interaction : public GraphHost {
protected:
    void SetUp() override {
        GraphHost::SetUp();
        r = NewReport();
        AddTrace(r, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100}, 1, "square"});
        AddTrace(r, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {50, 40, 45, 30, 35, 20, 25, 10, 15, 0, 5}, 1, "zigzag"});
        ASSERT_NE(Open(r), nullptr);
        d = Drawing(r);
    }
    // The client pixel of a world point between points i and i + 1 of a trace.
    POINT Between(int trace, int i) const {
        const std::int32_t* p = r->traces[trace]->screenPoints;
        return ToPixel(r, (p[2 * i] + p[2 * i + 2]) / 2, (p[2 * i + 1] + p[2 * i + 3]) / 2);
    }
    POINT At(int trace, int i) const {
        const std::int32_t* p = r->traces[trace]->screenPoints;
        return ToPixel(r, p[2 * i], p[2 * i + 1]);
    }
    void Command(UINT id) const { SendMessage(r->graphicChild, WM_COMMAND, id, 0); }
    std::vector<TagRecord*> Tags() const {
        std::vector<TagRecord*> out;
        for (TagNode* n = r->tagHead; n; n = n->next) out.push_back(n->tag);
        return out;
    }
    GraphReport* r = nullptr;
    GraphDrawing* d = nullptr;
};

TEST_F(Interaction, ClickingATracePicksAndHighlightsIt) {
    const int seg = r->traces[1]->segments[kSegRect];
    const int colour = GetSegmentAttribute(d, seg, kColour);
    ASSERT_NE(COLORREF(colour), GetHighlightColor());
    const POINT p = Between(1, 4);
    Mouse(r, WM_LBUTTONDOWN, p);
    Mouse(r, WM_LBUTTONUP, p);
    EXPECT_EQ(r->pickedSegment, seg);
    EXPECT_EQ(r->selectedTrace, 1);
    EXPECT_EQ(COLORREF(GetSegmentAttribute(d, seg, kColour)), GetHighlightColor());
    // The other trace, then empty plot area: the pick moves, then goes; colours come back.
    Mouse(r, WM_LBUTTONDOWN, Between(0, 8));
    EXPECT_EQ(r->pickedSegment, r->traces[0]->segments[kSegRect]);
    EXPECT_EQ(GetSegmentAttribute(d, seg, kColour), colour);
    const POINT empty =
        ToPixel(r, (r->plotRect[0] + r->plotRect[2]) / 5, (r->plotRect[1] * 4 + r->plotRect[3]) / 5 - 600);
    Mouse(r, WM_LBUTTONDOWN, empty);
    EXPECT_EQ(r->pickedSegment, kNoSegment);
    EXPECT_EQ(r->selectedTrace, -1);
}

TEST_F(Interaction, DataMarkerMovesByKeys) {
    Command(kDataMarker);
    ASSERT_EQ(r->markerMode, 1);
    EXPECT_EQ(r->selectedTrace, 0);
    EXPECT_EQ(r->selectedPoint, 0);
    EXPECT_NE(r->markerSegment, kNoSegment);
    struct {
        UINT key;
        int trace, point;
    } steps[] = {
        {VK_RIGHT, 0, 1}, {VK_RIGHT, 0, 2}, {VK_END, 0, 10}, {VK_RIGHT, 0, 10}, {VK_LEFT, 0, 9},
        {VK_DOWN, 1, 9},  {VK_DOWN, 1, 9},  {VK_UP, 0, 9},   {VK_HOME, 0, 0},
    };
    for (auto& s : steps) {
        Key(r, s.key);
        EXPECT_EQ(r->selectedTrace, s.trace) << s.key;
        EXPECT_EQ(r->selectedPoint, s.point) << s.key;
    }
    // The marker sits on the point.
    DrawingObject* marker = nullptr;
    for (DrawingObject* o = d->first; o; o = o->next)
        if (o->segment == r->markerSegment) marker = o;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->x, r->traces[0]->screenPoints[0]);
    Key(r, VK_ESCAPE);
    EXPECT_EQ(r->markerMode, 0);
    EXPECT_EQ(r->markerSegment, kNoSegment);
}

TEST_F(Interaction, DataMarkerFollowsTheMouseAlongItsTrace) {
    Command(kDataMarker);
    Mouse(r, WM_MOUSEMOVE, At(0, 7));
    EXPECT_EQ(r->selectedPoint, 7);
    Mouse(r, WM_MOUSEMOVE, At(0, 3));
    EXPECT_EQ(r->selectedPoint, 3);
    // A click on the other trace moves the marker there.
    Mouse(r, WM_LBUTTONDOWN, At(1, 5));
    EXPECT_EQ(r->selectedTrace, 1);
    EXPECT_EQ(r->selectedPoint, 5);
}

TEST_F(Interaction, TagsAreNumberedInOrderAndShowDeltas) {
    Command(kDataMarker);
    Key(r, VK_RIGHT);
    Key(r, 'T');  // a tag on point 1: number 1
    Key(r, VK_RIGHT);
    Key(r, VK_RIGHT);
    Key(r, 'D');  // a pair from point 3 ...
    Key(r, VK_RIGHT);
    Key(r, VK_RIGHT);
    Key(r, 'D');  // ... to point 5: numbers 2 and 3
    std::vector<TagRecord*> tags = Tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->number, 1);
    EXPECT_STREQ(tags[0]->text1, "X1= 1.00");
    EXPECT_STREQ(tags[0]->text2, "Y1= 1.00");
    EXPECT_EQ(tags[1]->kind, 1);
    EXPECT_EQ(tags[1]->number, 2);
    EXPECT_EQ(tags[1]->point1, 3);
    EXPECT_EQ(tags[1]->point2, 5);
    EXPECT_STREQ(tags[1]->text1, "X3-X2= 2.00");
    EXPECT_STREQ(tags[1]->text2, "Y3-Y2= 16.00");
    for (TagRecord* t : tags) {
        ASSERT_NE(t->window, nullptr);
        EXPECT_TRUE(IsWindowVisible(t->window));
    }
    // The first goes: the pair is numbered from 1 again.
    ASSERT_EQ(DeleteTag(r, d, tags[0]->id), 1);
    tags = Tags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->number, 1);
    EXPECT_STREQ(tags[0]->text1, "X2-X1= 2.00");
    Command(kDeleteAllTags);
    EXPECT_TRUE(Tags().empty());
}

TEST_F(Interaction, FiveTagsAtMost) {
    ModalRecorder boxes;
    Command(kDataMarker);
    for (int i = 0; i < 6; ++i) {
        Key(r, 'T');
        Key(r, VK_RIGHT);
    }
    EXPECT_EQ(Tags().size(), 5u);
    ASSERT_FALSE(boxes.requests.empty());
    EXPECT_EQ(boxes.requests.back().text, "Cannot add more tags.");
}

TEST_F(Interaction, LabelsArePlacedByClickAndDragged) {
    const POINT place{120, 150};
    ASSERT_EQ(BeginLabel(r->graphicChild, "Gain peak", 10, 10), 1);
    ASSERT_EQ(r->labelCount, 1);
    EXPECT_EQ(r->markerMode, 3);
    Mouse(r, WM_MOUSEMOVE, place);
    ASSERT_NE(r->labels[0]->window, nullptr);
    Mouse(r, WM_LBUTTONUP, place);
    EXPECT_EQ(r->markerMode, 0);
    const POINT world = ToWorld(r, place.x, place.y);
    EXPECT_EQ(r->labels[0]->x, world.x);
    EXPECT_EQ(r->labels[0]->y, world.y);
    DrawingObject* text = nullptr;
    for (DrawingObject* o = d->first; o; o = o->next)
        if (o->segment == r->labels[0]->segment && o->kind == kText) text = o;
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<TextPayload*>(text->payload)->text, "Gain peak");

    // Drag it by its text.
    const POINT grab = ToPixel(r, (text->box[0] + text->box[2]) / 2, (text->box[1] + text->box[3]) / 2);
    const POINT to{grab.x + 150, grab.y + 90};
    Mouse(r, WM_LBUTTONDOWN, grab);
    EXPECT_EQ(r->pickedSegment, r->labels[0]->segment);
    Mouse(r, WM_MOUSEMOVE, {grab.x + 70, grab.y + 40}, MK_LBUTTON);
    Mouse(r, WM_MOUSEMOVE, to, MK_LBUTTON);
    Mouse(r, WM_LBUTTONUP, to);
    const POINT moved = ToWorld(r, to.x, to.y);
    EXPECT_EQ(r->labels[0]->x, moved.x);
    EXPECT_EQ(r->labels[0]->y, moved.y);
    EXPECT_EQ(r->labels[0]->window, nullptr);
    EXPECT_EQ(r->markerMode, 0);
}

TEST_F(Interaction, TwentyLabelsAtMostAndDeletingShiftsTheRest) {
    ModalRecorder boxes;
    char text[16];
    for (int i = 0; i < GRAPH_MAX_LABELS; ++i) {
        std::snprintf(text, sizeof text, "L%d", i);
        ASSERT_EQ(AddLabel(d, r, text, 1000 + 100 * i, 2000), 1);
    }
    EXPECT_EQ(AddLabel(d, r, "one more", 0, 0), 0);
    EXPECT_EQ(boxes.requests.back().text, "Cannot add more labels.");
    DeleteLabel(d, r, 3);
    EXPECT_EQ(r->labelCount, GRAPH_MAX_LABELS - 1);
    EXPECT_STREQ(r->labels[3]->text, "L4");
    EXPECT_EQ(r->labels[GRAPH_MAX_LABELS - 1], nullptr);
}

// A label whose placing window cannot be made leaves the graph in the mode it was in.
TEST_F(Interaction, FailedLabelPlacementRestoresTheMode) {
    ModalRecorder boxes;
    ASSERT_TRUE(UnregisterClass("LabelWindowChild", GetModuleHandle(nullptr)));
    EXPECT_EQ(AddLabel(d, r, "lost", 0, 0), 0);
    EXPECT_EQ(r->markerMode, 0);
}

TEST_F(Interaction, MarkingEveryTraceNeedsTraces) {
    ModalRecorder boxes;
    GraphReport* empty = NewReport();
    AddTrace(empty, {{1, 2}, {1, 2}});
    ASSERT_NE(Open(empty), nullptr);
    FreeTrace(empty->traces[0]);
    empty->traces[0] = nullptr;
    empty->traceCount = 0;
    SendMessage(empty->graphicChild, WM_COMMAND, kMarkAll, 0);
    EXPECT_EQ(empty->markerMode, 0);
    EXPECT_EQ(empty->sliderWindow, nullptr);
    ASSERT_FALSE(boxes.requests.empty());
    EXPECT_EQ(boxes.requests.back().text, "There are no traces to mark. Exiting marker mode.");
    // With traces: the slider opens on the first point.
    Command(kMarkAll);
    EXPECT_EQ(r->markerMode, 2);
    ASSERT_NE(r->sliderWindow, nullptr);
    Command(kMarkAll);
    EXPECT_EQ(r->sliderWindow, nullptr);
}

TEST_F(Interaction, MarkerSearchOnTracesOutOfRange) {
    int trace = -1;
    EXPECT_EQ(NearestMarkerPoint(r, d, MAKELPARAM(0, 0), &trace), 0);  // the first trace's first point
    for (int bad : {-1, 2, 600}) {
        int p = 0;
        EXPECT_EQ(FindMarkerTarget(r, bad, 0, 0, &p), 0) << bad;
        EXPECT_EQ(MoveMarkerToward(r, d, bad, 0, 0), 0) << bad;
    }
    // No point in the plot: the search falls back on the given trace, and a trace out of range
    // offers none.
    for (TraceVector* t : {r->traces[0], r->traces[1]})
        for (int i = 0; i < t->pointCount; ++i) t->screenPoints[2 * i] = -9000;
    for (int bad : {-1, 2, 600}) {
        int t = bad;
        EXPECT_EQ(NearestMarkerPoint(r, d, MAKELPARAM(-9000, 0), &t), -1) << bad;
    }
    GraphReport* polar = NewReport(kPlotPolar);
    int t = 5;
    EXPECT_EQ(NearestMarkerPoint(polar, nullptr, 0, &t), 0);  // a count of none
    FreeGraph(polar);
}

TEST_F(Interaction, ExtremePointsOverAllTraces) {
    int minPoint, maxPoint, minTrace, maxTrace;
    ASSERT_EQ(FindExtremePoints(r, &minPoint, &maxPoint, &minTrace, &maxTrace), 1);
    EXPECT_EQ(minTrace, 0);  // 0 at point 0 of the first trace comes before the other's 0
    EXPECT_EQ(minPoint, 0);
    EXPECT_EQ(maxTrace, 0);
    EXPECT_EQ(maxPoint, 10);
}

}  // namespace
