// Selection by the digitised points, by the left button and by the rubber rectangle, the
// digitised points themselves, and the views set from points and marks.
#include "cmview.h"
#include "editing_fixture.h"

namespace {

class Selection : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        a = place("blk", 100, 100, "A");
        b = place("blk", 250, 100, "B");
        ASSERT_TRUE(a && b);
        run(":unselect");
        out.clear();
    }
    DesignObject *a = nullptr, *b = nullptr;
};

}  // namespace

TEST_F(Selection, AtTheDigitisedPointsAndInARectangle) {
    // The first corner of a placed block lands on the point: its middle is 20 units right.
    run(":point 120 110;:select");
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(ed_design.selection, a);
    EXPECT_EQ(out, "\n  1 items selected");
    EXPECT_EQ(ed_design.digitised, nullptr);  // the points are used up
    out.clear();
    run(":point 0 0;:point 400 300;:areaselect");
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(out, "\n  1 items selected");  // A was selected already
    EXPECT_FALSE(menu_locked());
    run(":unselect");
    EXPECT_EQ(selected(), 0);
}

TEST_F(Selection, ByTheLeftButton) {
    click(120, 110);
    EXPECT_EQ(ed_design.selection, a);
    // Shift adds; a plain click starts afresh.
    click(270, 110, MOD_SHIFT);
    EXPECT_EQ(selected(), 2);
    // A plain click starts afresh, and on an object that was selected the release takes it off.
    click(270, 110);
    EXPECT_EQ(selected(), 0);
    click(270, 110);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(ed_design.selection, b);
}

TEST_F(Selection, APressOnEmptySpaceDrawsARectangleThatSelectsWhatItHolds) {
    event(EV_LEFT_DOWN, 60, 200, MOD_LEFT);
    EXPECT_TRUE(menu_locked());  // the rectangle anchored at the press waits for its other corner
    event(EV_MOTION, 200, 60, MOD_LEFT);
    event(EV_LEFT_UP, 200, 60);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(ed_design.selection, a);
    // A click on empty space ends its rectangle at once and selects nothing.
    click(380, 280);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(selected(), 0);
}

TEST_F(Selection, TheRectangleIsStretchedDraggedAndAborted) {
    ed_vars.snapgridsize = 10;
    run(":areaselect");
    EXPECT_TRUE(menu_locked());
    event(EV_LEFT_DOWN, 62, 58, MOD_LEFT);  // snapped to (60, 60)
    event(EV_LEFT_UP, 62, 58);              // the release of that press is no corner
    EXPECT_TRUE(menu_locked());
    event(EV_MOTION, 150, 150);
    event(EV_MIDDLE_DOWN, 150, 150);  // DRAG: the whole rectangle follows the cursor
    event(EV_MOTION, 300, 150);
    event(EV_MIDDLE_DOWN, 300, 150);  // STRETCH again
    event(EV_LEFT_DOWN, 300, 140, MOD_LEFT);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(ed_design.selection, b);  // (210, 60) to (300, 140) holds B alone
    out.clear();
    run(":areaselect");
    event(EV_RIGHT_DOWN, 10, 10);
    EXPECT_EQ(out, "\n\aPlease define rectangular area \n\aCommand aborted");
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(current_prompt(), PROMPT_IDLE);
}

TEST_F(Selection, InteractivePickingAddsRemovesAndEnds) {
    run(":select");
    EXPECT_TRUE(menu_locked());
    EXPECT_EQ(current_prompt(), " SELECT   |   DESELECT   |    DONE");
    event(EV_MOTION, 120, 110);
    event(EV_LEFT_DOWN, 120, 110, MOD_LEFT);
    event(EV_MOTION, 270, 110);
    event(EV_LEFT_DOWN, 270, 110, MOD_LEFT);
    event(EV_MIDDLE_DOWN, 120, 110);  // DESELECT
    out.clear();
    event(EV_RIGHT_DOWN, 0, 0);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(ed_design.selection, b);
    EXPECT_EQ(out, "\n  2 items selected");
}

TEST_F(Selection, ACommandWithoutASetLetsTheUserPickOneAndRunsAgain) {
    const int before = b->points->x;
    run(":point 270 110;:point 300 110;:move");
    // The first point picks B; the move then has one point left, so it drags.
    EXPECT_EQ(ed_design.selection, b);
    run(":unselect");
    run(":move");
    EXPECT_NE(out.find("\n\aPlease select an item "), std::string::npos);
    event(EV_MOTION, 270, 110);
    event(EV_LEFT_DOWN, 270, 110, MOD_LEFT);
    event(EV_RIGHT_DOWN, 0, 0);  // DONE: the move starts its drag
    EXPECT_EQ(current_prompt(), "  MOVE    |    ABORT     |    DONE");
    event(EV_LEFT_DOWN, 290, 140, MOD_LEFT);
    EXPECT_NE(b->points->x, before);
    // Nothing to pick: the command ends with its message.
    run(":unselect;:point 5 5;:erase");
    EXPECT_NE(out.find("\n\aNo current set to use.  Command aborted."), std::string::npos);
    EXPECT_EQ(objects(), 2);
}

TEST_F(Selection, DigitisedPointsOffsetAndDeleted) {
    run(":point 0 0;:offset 10 0;:offset 10 0");
    std::string got;
    for (const PointNode* p = ed_design.digitised; p; p = p->next)
        got += std::to_string(p->x) + "," + std::to_string(p->y) + " ";
    EXPECT_EQ(got, "0,0 10,0 20,0 ");
    run(":deletepoint");
    EXPECT_EQ(point_count(ed_design.digitised), 2);
    run(":clearpoints");
    EXPECT_EQ(ed_design.digitised, nullptr);
    run(":deletepoint");
    EXPECT_EQ(boxes, (std::vector<std::string>{"No points to erase."}));
    // Without points, :offset counts from the first point remembered.
    run(":offset 5 5");
    EXPECT_EQ(ed_design.digitised->x, 5);
    EXPECT_EQ(ed_design.digitised->y, 5);
    // Coordinates not given are asked for.
    run(":clearpoints");
    answers = {"7 8"};
    run(":point");
    ASSERT_TRUE(ed_design.digitised);
    EXPECT_EQ(ed_design.digitised->x, 7);
}

TEST_F(Selection, ViewsFromPointsAndMarks) {
    run(":point 10 20;:point 210 170;:view");
    EXPECT_EQ(c->left, 10);
    EXPECT_EQ(c->bottom, 20);
    EXPECT_EQ(ed_design.digitised, nullptr);
    run(":mark");
    // One point near the edge of the coordinates: the view stops at 32000.
    run(":point 31950 31960;:view");
    EXPECT_LE(c->right, 32000);
    EXPECT_LE(c->top, 32000);
    EXPECT_GE(c->left, 31700);
    run(":viewmark");
    EXPECT_EQ(c->left, 10);
    view_state_reset();
    out.clear();
    run(":viewmark");
    EXPECT_EQ(out, "\nNo Marked View");
    // No points: a rectangle.
    io_set_extents(c, 0, 0, 400, 300);
    run(":view");
    event(EV_LEFT_DOWN, 100, 100, MOD_LEFT);
    event(EV_LEFT_UP, 300, 250);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(c->left, 100);
    EXPECT_EQ(c->bottom, 100);
}

TEST_F(Selection, ARedrawOfAnAreaStartsItsRectangleAtTheOnePoint) {
    run(":point 50 50;:redrawarea");
    EXPECT_TRUE(menu_locked());
    event(EV_LEFT_DOWN, 120, 130, MOD_LEFT);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(ed_design.digitised, nullptr);
}
