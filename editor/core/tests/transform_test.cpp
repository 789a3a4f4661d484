// Mirror, rotate, move, copy, cut, erase and the activation state of instances, each on the
// current set, with undo and redo.
#include "cmview.h"
#include "editing_fixture.h"
#include "cmxform.h"
#include "undodb.h"

namespace {

class Transforms : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        ed_vars.snapgridsize = 16;
        a = place("blk", 96, 96, "A");
        ASSERT_TRUE(a);
        out.clear();
    }
    DesignObject* a = nullptr;
};

}  // namespace

TEST_F(Transforms, RotateTakesTheNearestQuarterTurnOfItsAngle) {
    const struct {
        const char* angle;
        int rotation;
    } cases[] = {{"", 1}, {"-90", 3}, {"44", 0}, {"45", 1}, {"450", 1}, {"180", 2}, {"360", 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.angle);
        a->rotation = 0;
        undo_free_all();
        run(std::string(":rotate ") + c.angle);
        EXPECT_EQ(a->rotation, c.rotation);
        // A whole number of turns records nothing.
        EXPECT_EQ(undo_current_step() == nullptr, c.rotation == 0);
    }
}

TEST_F(Transforms, RotationAndMirrorsAboutTheFirstPointOrTheReferencePoint) {
    int rx, ry;
    ASSERT_TRUE(instance_reference_point(a, &rx, &ry));
    EXPECT_EQ(rx % 16, 0);  // placed on the grid
    EXPECT_EQ(ry % 16, 0);
    // About the first digitised point, then realigned to the grid.
    run(":point " + std::to_string(rx + 8) + " " + std::to_string(ry) + ";:rotate");
    EXPECT_EQ(a->rotation, 1);
    EXPECT_EQ(ed_design.digitised, nullptr);
    ASSERT_TRUE(instance_reference_point(a, &rx, &ry));
    EXPECT_EQ(rx % 16, 0);
    EXPECT_EQ(ry % 16, 0);
    // A mirror about a pivot off the grid leaves the set off it; a rotation brings it back.
    ed_vars.snapgridsize = 1;
    run(":point " + std::to_string(rx) + " " + std::to_string(ry + 5) + ";:xmirror");
    EXPECT_EQ(a->rotation, 5);
    int mx, my;
    ASSERT_TRUE(instance_reference_point(a, &mx, &my));
    EXPECT_EQ(mx, rx);
    EXPECT_EQ(my, ry + 10);
    run(":ymirror");  // about its own reference point: it stays where it is
    ASSERT_TRUE(instance_reference_point(a, &mx, &my));
    EXPECT_EQ(my, ry + 10);
    EXPECT_EQ(a->rotation, 3);
    ed_vars.snapgridsize = 16;
    run(":rotate");
    ASSERT_TRUE(instance_reference_point(a, &mx, &my));
    EXPECT_EQ(mx % 16, 0);
    EXPECT_EQ(my % 16, 0);
}

TEST_F(Transforms, MoveByTwoPointsIsUndoneAndRedone) {
    const std::string before = points(a);
    const int x0 = a->points->x, y0 = a->points->y;
    run(":point 0 0;:point 32 -16;:move");
    EXPECT_EQ(a->points->x, x0 + 32);
    EXPECT_EQ(a->points->y, y0 - 16);
    const std::string moved = points(a);
    EXPECT_EQ(ed_design.modified, 1);
    run(":undo");
    EXPECT_EQ(points(a), before);
    run(":undo");
    EXPECT_EQ(points(a), moved);
}

TEST_F(Transforms, MoveByDragFromAPressOnTheSet) {
    run(":select");
    event(EV_MOTION, 116, 106);
    event(EV_LEFT_DOWN, 116, 106, MOD_LEFT);
    event(EV_RIGHT_DOWN, 0, 0);
    ASSERT_EQ(ed_design.selection, a);
    int rx, ry;
    ASSERT_TRUE(instance_reference_point(a, &rx, &ry));
    // Pressed on the selected block, dragged and released: the press point snapped to the grid
    // travels to the release point, and the set is aligned again.
    event(EV_LEFT_DOWN, 118, 106, MOD_LEFT);
    event(EV_MOTION, 168, 100, MOD_LEFT);
    EXPECT_TRUE(menu_locked());
    event(EV_LEFT_UP, 168, 100);
    EXPECT_FALSE(menu_locked());
    const int dx = 168 - 112, dy = 100 - 112;  // from the grab point (112, 112)
    auto grid = [](int v) { return (v + (v >= 0 ? 8 : -8)) / 16 * 16; };
    int nx, ny;
    ASSERT_TRUE(instance_reference_point(a, &nx, &ny));
    EXPECT_EQ(nx, grid(rx + dx));
    EXPECT_EQ(ny, grid(ry + dy));
    run(":undo");
    ASSERT_TRUE(instance_reference_point(a, &nx, &ny));
    EXPECT_EQ(nx, rx);
}

TEST_F(Transforms, CopiesAtPointsAndByDrag) {
    run(":select");
    event(EV_LEFT_DOWN, 116, 106, MOD_LEFT);
    event(EV_RIGHT_DOWN, 0, 0);
    // Interactive copies, one for each point after the first.
    run(":point 0 0;:point 64 0;:point 128 0");
    const PointNode* p = ed_design.digitised;
    undo_next_step();
    copy_set(ed_design.selection, p->x, p->y, p->next, 2, 1, 1);
    clear_points(0);
    EXPECT_EQ(objects(), 3);
    // A drag of the set dropped where it was picked up asks first; No makes no copy.
    run(":unselect;:point 116 106;:select");
    box_answers = {ED_ID_NO};
    cm_copy(nullptr);
    EXPECT_TRUE(menu_locked());
    int gx = 0, gy = 0;
    gx = a->points->x;
    gy = a->points->y;
    event(EV_LEFT_DOWN, gx, gy, MOD_LEFT);
    EXPECT_EQ(boxes.back(), "The copy will completely obscure the\noriginal.\n\nPlace copy atop original?");
    EXPECT_EQ(objects(), 3);
    cm_copy(nullptr);
    event(EV_LEFT_DOWN, gx + 160, gy, MOD_LEFT);
    EXPECT_EQ(objects(), 4);
    EXPECT_NE(find("A"), nullptr);
    run(":undo");
    EXPECT_EQ(objects(), 3);
}

TEST_F(Transforms, ErasingAWireInTheMiddleOfANamedNetRenamesTheFarSide) {
    ed_vars.snapgridsize = 1;
    auto make = [](int x1, int x2, DesignObject* s, DesignObject* e, const char* name) {
        PointNode* p = nullptr;
        point_append(x1, 0, &p);
        point_append(x2, 0, &p);
        DesignObject* w = make_wire(p, s, x1, 0, s ? 2 : DIR_NONE, e, x2, 0, e ? 2 : DIR_NONE, name);
        free_point_list(p);
        return w;
    };
    // Three wires of one net named sig: left, middle, right.
    DesignObject* left = make(0, 40, nullptr, nullptr, "sig");
    DesignObject* right = make(80, 120, nullptr, nullptr, nullptr);
    DesignObject* middle = make(40, 80, left, right, nullptr);
    ASSERT_TRUE(left && middle && right);
    ASSERT_STREQ(object_label_text(right), "sig");
    run(":unselect;:point 60 0;:select;:erase");
    EXPECT_NE(out.find("\nWarning!  User-assigned wire names in current set have been changed."), std::string::npos);
    ASSERT_EQ(objects(), 3);
    EXPECT_STREQ(object_label_text(left), "sig");
    EXPECT_TRUE(is_default_name(object_label_text(right), ed_vars.nodebase));
    EXPECT_EQ(ed_design.selection, right);
    // Undone whole.
    run(":undo");
    EXPECT_EQ(objects(), 4);
    EXPECT_STREQ(object_label_text(right), "sig");
}

TEST_F(Transforms, ErasingAnInstanceTakesItsZeroLengthWiresAlong) {
    ed_vars.snapgridsize = 1;
    run(":unselect");
    // A wire of two equal points on A's input pin, and a real one on its output.
    const int ix = a->pins->x, iy = a->pins->y;
    PointNode* zp = nullptr;
    point_append(ix, iy, &zp);
    point_append(ix, iy, &zp);
    DesignObject* zero = db_add_object(OBJ_WIRE, 0, zp, 100, 0, nullptr, nullptr, nullptr, &ed_design.objects);
    db_connect(zero, a->pins, a, 1);
    const int ox = a->pins->next->x, oy = a->pins->next->y;
    run(":point " + std::to_string(ox) + " " + std::to_string(oy) + ";:point " + std::to_string(ox + 60) + " " +
        std::to_string(oy) + ";:wire out1");
    ASSERT_EQ(objects(), 3);
    run(":unselect;:point " + std::to_string(ix + 20) + " " + std::to_string(iy + 8) + ";:select;:erase");
    ASSERT_EQ(objects(), 1);
    EXPECT_EQ(ed_design.objects->type, OBJ_WIRE);
    EXPECT_EQ(ed_design.objects->start_obj, nullptr);
}

TEST_F(Transforms, DeactivationAddsItsPropertiesOnceAndActivationTakesThemAway) {
    run(":point 116 106;:select;:deactivate;:deactivate");
    int models = 0;
    for (const PropertyRecord* p = a->props; p; p = p->next) models += std::string(p->name) == "model";
    EXPECT_EQ(models, 1);
    EXPECT_EQ(a->state, 1);
    ASSERT_TRUE(prop(a, "model"));
    EXPECT_STREQ(prop(a, "model")->value, "NULL");
    // Undo gives the instance back as it was, without the added model.
    run(":undo");
    EXPECT_EQ(a->state, 0);
    EXPECT_EQ(prop(a, "model"), nullptr);
    run(":undo");
    EXPECT_EQ(a->state, 1);
    ASSERT_TRUE(prop(a, "model"));
    run(":point 116 106;:select;:activate;:deactivatex");
    EXPECT_EQ(a->state, 2);
    ASSERT_TRUE(prop(a, "wire(in)"));
    EXPECT_STREQ(prop(a, "wire(in)")->value, "out");
    run(":activate");
    EXPECT_EQ(a->state, 0);
    EXPECT_EQ(a->props, nullptr);
    // Ground stays active, with one box however many there are.
    place("gnd", 200, 200, "");
    run(":unselect;:point 0 0;:point 400 300;:areaselect;:deactivate");
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Sorry, can not deactivate ground"), 1);
}

TEST_F(Transforms, CutWritesThePasteFileAndPasteReadsItBack) {
    run(":point 116 106;:select;:set cpyinst 1;:cut f;:set cpyinst 0");
    EXPECT_EQ(objects(), 0);
    const std::string paste = (root / "home" / "%copy.sch").string();
    ASSERT_TRUE(fs::exists(paste)) << out;
    EXPECT_NE(slurp(paste).find("use blk"), std::string::npos);
    // Pasted at a digitised point: the lower-left corner of what was read lands on it.
    run(":point 200 48;:read ~/@%copy.sch");
    ASSERT_EQ(objects(), 1);
    DbBox b{};
    db_list_bounds(ed_design.objects, 0, &b);
    // Then aligned by the first instance's reference point to the grid of 16.
    EXPECT_LE(std::abs(b.x1 - 200), 8);
    EXPECT_LE(std::abs(b.y1 - 48), 8);
    EXPECT_EQ(undo_current_step(), nullptr);
    EXPECT_EQ(undo_previous_step(), nullptr);
    // Pasted by drag: the copy follows the cursor and is undone.
    run(":read ~/@%copy.sch");
    EXPECT_TRUE(menu_locked());
    event(EV_LEFT_DOWN, 32, 32, MOD_LEFT);
    EXPECT_EQ(objects(), 2);
    run(":undo");
    EXPECT_EQ(objects(), 1);
}
