/*
 * Exercises the design database: objects, their pins, wires, properties, names and cell
 * definitions, and the geometry used for placing, picking and snapping. Small builders put wires
 * and a one-pin instance into ed_design.objects, the global list that the tests then transform,
 * connect, join or search. New objects go to the head of that list, so the latest one comes first,
 * and several checks depend on this. Results are compared as coordinates, as links between
 * objects, or as points written out in text form.
 */
#include "dbtest_util.h"
#include "edmem.h"
#include "edstring.h"
#include "rdschsym.h"

namespace {

class Db : public DbFixture {};

// Builds the list in the order given, starting from null. The list belongs to the caller, who
// hands it to an object or frees it with free_point_list.
PointNode* pts(std::initializer_list<std::pair<int, int>> xy) {
    PointNode* head = nullptr;
    for (auto& p : xy) point_append(p.first, p.second, &head);
    return head;
}

// Writes the points as "(x,y)(x,y)", so that one string comparison covers their number, order and
// coordinates.
std::string points_of(const DesignObject* o) {
    std::string s;
    for (const PointNode* p = o->points; p; p = p->next)
        s += "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
    return s;
}

// The wire is already in the design when this returns. Its name is an ordinary label, which is
// where the name tests find it.
DesignObject* wire(std::initializer_list<std::pair<int, int>> xy, const char* name = "n") {
    TextRecord* l = nullptr;
    text_append(0, 0, 100, 0, 0, name, &l);
    return db_add_object(OBJ_WIRE, 0, pts(xy), 100, 0, l, nullptr, nullptr, &ed_design.objects);
}

// An instance with an outline (-4,-2)..(4,2), origin (0,0) and one pin at (3,1) named "p".
DesignObject* instance(int rot = 0) {
    TextRecord* names = nullptr;
    text_append(3, 1, 45, 0, 0, "p", &names);
    PinRecord* pin = db_new_pin(3, 1, names, 1, 0, nullptr);
    TextRecord* l = nullptr;
    text_append(0, 5, 100, 0, 0, "U#1", &l);
    DesignObject* o =
        db_add_object(OBJ_INSTANCE, 0, pts({{-4, -2}, {4, 2}, {0, 0}}), 100, 0, l, nullptr, pin, &ed_design.objects);
    // A placement code is a mirror bit, 4, plus 0 to 3 quarter turns, and the mirroring has to be
    // applied first. For code 5 that is mirror, then one turn; turning first and mirroring x
    // afterwards would end at code 7.
    if (rot & 4) db_transform(o, 2, 0, 0, 0, 0, 0, 0);
    if (rot & 3) db_transform(o, 0, rot & 3, 0, 0, 0, 0, 0);
    return o;
}

}  // namespace

// The eight placement codes place a symbol offset as their orientation matrices say.
TEST_F(Db, PlacementCodesAgainstMatrices) {
    // Each row holds a, b, c, d of x' = a*x + b*y and y' = c*x + d*y, indexed by placement code.
    const int m[8][4] = {{1, 0, 0, 1},  {0, -1, 1, 0},  {-1, 0, 0, -1}, {0, 1, -1, 0},
                         {-1, 0, 0, 1}, {0, -1, -1, 0}, {1, 0, 0, -1},  {0, 1, 1, 0}};
    for (int code = 0; code < 8; ++code) {
        DesignObject* o = instance(code);
        EXPECT_EQ(o->rotation, code);
        // The pin's offset is (3,1). Code 1 has the row 0, -1, 1, 0 and takes it to (-1,3).
        int wx = m[code][0] * 3 + m[code][1] * 1, wy = m[code][2] * 3 + m[code][3] * 1;
        EXPECT_EQ(o->pins->x, wx) << code;
        EXPECT_EQ(o->pins->y, wy) << code;
        // The pin's name has coordinates of its own, which must move together with the pin.
        EXPECT_EQ(o->pins->names->x, wx) << code;
        int ox, oy;
        // The same placement for a bare offset, with the origin added: code 1 gives (10-1, 20+3) =
        // (9,23).
        rotate_offset(3, 1, code, 10, 20, &ox, &oy);
        EXPECT_EQ(ox, 10 + wx) << code;
        EXPECT_EQ(oy, 20 + wy) << code;
        // The outline keeps its lower-left corner first.
        EXPECT_LE(o->points->x, o->points->next->x);
        EXPECT_LE(o->points->y, o->points->next->y);
    }
}

// Checks the arithmetic on codes. Turns add up modulo 4 and keep the mirror bit: 7 with 3 turns is
// 4 + (3+3) mod 4 = 6. Mirroring twice, in both directions, equals half a turn: 3 becomes 1.
TEST_F(Db, RotationCodeTable) {
    struct {
        int old, mirror, turns, want;
    } cases[] = {{5, 0, 1, 6}, {0, 2, 0, 4}, {4, 2, 0, 0}, {1, 1, 0, 5}, {3, 3, 0, 1}, {7, 0, 3, 6}, {2, 0, 2, 0}};
    for (auto& c : cases) {
        // A zeroed object without points, pins or labels, so db_transform has only the code to
        // change.
        DesignObject o{};
        o.type = OBJ_INSTANCE;
        o.rotation = c.old;
        db_transform(&o, c.mirror, c.turns, 0, 0, 0, 0, 0);
        EXPECT_EQ(o.rotation, c.want) << c.old << " " << c.mirror << " " << c.turns;
    }
}

TEST_F(Db, CopyTransformsAndLeavesConnectionsBehind) {
    DesignObject* inst = instance();
    PropertyRecord* pr = nullptr;
    property_append(1, 2, 50, 0, 0, 1, nullptr, const_cast<char*>("value"), nullptr, const_cast<char*>("3"), 1, &pr);
    inst->props = pr;
    DesignObject* w = wire({{3, 1}, {30, 1}});
    db_connect(w, inst->pins, inst, 1);
    // Copies the instance with one quarter turn and a shift of 100 in x.
    DesignObject* c = db_copy_object(inst, 0, 1, 100, 0, 0, 0, 1, 0, &ed_design.objects);
    ASSERT_EQ(ed_design.objects, c);
    EXPECT_EQ(c->rotation, 1);
    // The turn takes (x,y) to (-y,x), so the corners (-4,-2) and (4,2) become (2,-4) and (-2,4).
    // They are put in order again as (-2,-4) and (2,4) and then shifted by 100.
    EXPECT_EQ(points_of(c), "(98,-4)(102,4)(100,0)");
    EXPECT_EQ(c->pins->x, 99);
    EXPECT_EQ(c->pins->y, 3);
    // The original is connected to w, but the copy must not be: w does not end on it.
    EXPECT_EQ(c->pins->wire, nullptr);
    EXPECT_EQ(c->props, nullptr);
    EXPECT_STREQ(c->labels->text, "U#1");
    // The two copies differ in their last two flags: 1, 0 above left the properties out, 0, 1 here
    // brings them along.
    DesignObject* c2 = db_copy_object(inst, 0, 0, 0, 0, 0, 0, 0, 1, &ed_design.objects);
    ASSERT_NE(c2->props, nullptr);
    EXPECT_STREQ(c2->props->value, "3");
}

TEST_F(Db, ConnectMarksPinsAndJunctions) {
    DesignObject* inst = instance();
    DesignObject* w = wire({{3, 1}, {30, 1}});
    // The last argument names the end of the wire: 1 is its start and sets start_obj, 2 is its end
    // and sets end_obj.
    db_connect(w, inst->pins, inst, 1);
    EXPECT_EQ(w->start_obj, inst);
    EXPECT_EQ(inst->pins->wire, w);
    // A connected pin is marked by the sign of its name's size, 45 becoming -45, and disconnecting
    // turns it back. Code that uses the size of a pin name has to allow for the negative value.
    EXPECT_EQ(inst->pins->names->size, -45);
    db_disconnect(inst, w, 1);
    EXPECT_EQ(w->start_obj, nullptr);
    EXPECT_EQ(inst->pins->wire, nullptr);
    EXPECT_EQ(inst->pins->names->size, 45);

    // A bus starts without pins. Connecting a wire to it creates a record at the wire's end, here
    // (30,100), and disconnecting removes that record again.
    DesignObject* bus =
        db_add_object(OBJ_BUS, 0, pts({{0, 100}, {100, 100}}), 100, 0, nullptr, nullptr, nullptr, &ed_design.objects);
    DesignObject* w2 = wire({{30, 1}, {30, 100}});
    db_connect(w2, nullptr, bus, 2);
    ASSERT_NE(bus->pins, nullptr);
    EXPECT_EQ(bus->pins->x, 30);
    EXPECT_EQ(bus->pins->y, 100);
    db_connect(w2, nullptr, bus, 2);  // the record naming this wire is reused
    EXPECT_EQ(bus->pins->next, nullptr);
    db_disconnect(bus, w2, 2);
    EXPECT_EQ(bus->pins, nullptr);
    db_connect(w2, nullptr, bus, 2);
    EXPECT_NE(bus->pins, nullptr);
}

// Deleting an object has to clear everything that points to it: the object list, the end of the
// connected wire and the selection. Any of these left over would point to freed memory.
TEST_F(Db, DeleteUnlinksAndDisconnects) {
    DesignObject* inst = instance();
    DesignObject* w = wire({{30, 1}, {3, 1}});
    db_connect(w, inst->pins, inst, 2);
    DesignObject stranger{};
    db_delete_object(&stranger, &ed_design.objects, 0);  // not in the list: nothing
    // w was added last and so is the head; the instance behind it is reached through w->next.
    EXPECT_EQ(ed_design.objects, w);
    select_add(inst, &ed_design.selection);
    db_delete_object(inst, &ed_design.objects, 0);
    EXPECT_EQ(ed_design.objects, w);
    EXPECT_EQ(w->next, nullptr);
    EXPECT_EQ(w->end_obj, nullptr);
    EXPECT_EQ(ed_design.selection, nullptr);
}

// The selection is a list of its own, linked through sel_next, so being selected does not disturb
// the order of the design's objects. Adding and removing return 1 only when something changed, and
// an object is never in the list twice.
TEST_F(Db, Selection) {
    DesignObject* a = wire({{0, 0}, {10, 0}});
    DesignObject* b = wire({{0, 10}, {10, 10}});
    EXPECT_EQ(select_add(a, &ed_design.selection), 1);
    EXPECT_EQ(select_add(a, &ed_design.selection), 0);
    EXPECT_EQ(select_add(b, &ed_design.selection), 1);
    EXPECT_EQ(ed_design.selection, b);
    EXPECT_EQ(b->sel_next, a);
    EXPECT_TRUE(is_selected_in(a, &ed_design.selection));
    EXPECT_EQ(select_remove(a, &ed_design.selection), 1);
    EXPECT_EQ(select_remove(a, &ed_design.selection), 0);
    select_clear();
    EXPECT_EQ(ed_design.selection, nullptr);
    EXPECT_FALSE(is_selected_in(b, &ed_design.selection));
}

// Small sideways jogs are taken out of a route, while its first and last points stay. For the jog
// of 4 the first run is carried on to (0,100), so the offset moves to the end of the route; points
// in the middle of a straight run disappear. A step of 20 is large enough to be kept.
TEST_F(Db, SimplifyRoutes) {
    struct {
        std::initializer_list<std::pair<int, int>> in;
        std::string want;
    } cases[] = {
        {{{0, 0}, {0, 50}, {4, 50}, {4, 100}}, "(0,0)(0,100)(4,100)"},           // a jog of 4 units
        {{{0, 0}, {0, 50}, {20, 50}, {20, 100}}, "(0,0)(0,50)(20,50)(20,100)"},  // a real step stays
        {{{0, 0}, {10, 0}, {20, 0}, {20, 30}}, "(0,0)(20,0)(20,30)"},
        {{{0, 0}, {50, 0}, {50, 6}, {100, 6}}, "(0,0)(100,0)(100,6)"},  // the same across
        {{{0, 0}, {40, 0}, {40, 5}, {80, 5}, {80, 40}}, "(0,0)(80,0)(80,40)"},
    };
    for (auto& c : cases) {
        PointNode* p = pts(c.in);
        // The head is passed by address because the list may begin with another point afterwards.
        wire_simplify_points(&p, nullptr, nullptr);
        // Only wraps the list so that points_of can print it; the list itself is freed below.
        DesignObject tmp{};
        tmp.points = p;
        EXPECT_EQ(points_of(&tmp), c.want);
        free_point_list(p);
    }
    // A route that runs back onto its start wire begins where it leaves it.
    DesignObject* start = wire({{0, 0}, {100, 0}});
    // The route starts at (10,0) and follows the start wire up to (40,0). That stretch lies on top
    // of the wire and is dropped.
    PointNode* p = pts({{10, 0}, {40, 0}, {40, 50}});
    wire_simplify_points(&p, start, nullptr);
    DesignObject tmp{};
    tmp.points = p;
    EXPECT_EQ(points_of(&tmp), "(40,0)(40,50)");
    free_point_list(p);
}

TEST_F(Db, JoinWiresAtFreeEnds) {
    DesignObject* a = wire({{0, 0}, {50, 0}});
    DesignObject* w = wire({{50, 0}, {50, 40}});
    PropertyRecord* pr = nullptr;
    property_append(0, 0, 50, 0, 0, 1, nullptr, const_cast<char*>("x"), nullptr, const_cast<char*>("1"), 1, &pr);
    w->props = pr;
    DesignObject* inst = instance();
    // The pin lies at (3,1) from the origin, and 3+47 and 1+39 bring it to the far end of w.
    db_transform(inst, 0, 0, 47, 39, 0, 0, 0);  // pin to (50,40)
    db_connect(w, inst->pins, inst, 2);
    // w is merged into a, the wire at its start, and a survives. It takes over w's points without
    // repeating (50,0), its properties, and its connection, where both the wire's end and the pin
    // have to be changed to name each other.
    DesignObject* r = wire_join(a, nullptr, w);
    EXPECT_EQ(r, a);
    EXPECT_EQ(points_of(a), "(0,0)(50,0)(50,40)");
    EXPECT_EQ(a->end_obj, inst);
    EXPECT_EQ(inst->pins->wire, a);
    ASSERT_NE(a->props, nullptr);
    EXPECT_STREQ(a->props->name, "x");
    // Only compares addresses and does not look into w, which has left the design by now.
    for (DesignObject* o = ed_design.objects; o; o = o->next) EXPECT_NE(o, w);

    // Joining at the start of the start-side wire, then on to an end-side wire.
    DesignObject* b = wire({{0, 100}, {0, 60}});
    DesignObject* w2 = wire({{0, 60}, {-30, 60}});
    DesignObject* c = wire({{-30, 60}, {-30, 10}});
    // With a wire at both ends, the one at the end survives. c then holds the whole run, from the
    // first point of b through w2 to its own last point.
    DesignObject* got = wire_join(b, c, w2);
    EXPECT_EQ(got, c);
    EXPECT_EQ(points_of(c), "(0,100)(0,60)(-30,60)(-30,10)");
}

TEST_F(Db, Picking) {
    DesignObject* w = wire({{0, 0}, {100, 0}});
    DesignObject* inst = instance();
    db_transform(inst, 0, 0, 200, 200, 0, 0, 0);
    // The point returned is the one on the wire, (50,0), and not the position asked for.
    PickResult r = db_find_nearest(50, 2, ed_design.objects);
    EXPECT_EQ(r.obj, w);
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.y, 0);
    r = db_find_nearest(203, 201, ed_design.objects);  // exactly on the pin
    EXPECT_EQ(r.obj, inst);
    EXPECT_EQ(r.pin, inst->pins);
    r = db_find_nearest(198, 199, ed_design.objects);  // inside the outline
    EXPECT_EQ(r.obj, inst);
    // Far from everything there is no object at all, rather than the least distant one.
    EXPECT_EQ(db_find_nearest(500, 500, ed_design.objects).obj, nullptr);
    NearestOnWire n = wire_nearest_point(30, 7, w);
    EXPECT_EQ(n.x, 30);
    // d2 is the square of the distance: 7 units give 49.
    EXPECT_EQ(n.d2, 49);
    EXPECT_EQ(n.dir, 2);
    EXPECT_EQ(wire_find_nearest(30, 1, ed_design.objects), w);
    // This search is stricter than db_find_nearest: it accepts 1 unit from the wire but not 2,
    // although the pick at (50,2) above succeeded.
    EXPECT_EQ(wire_find_nearest(30, 2, ed_design.objects), nullptr);
    // The pin is at (203,201), so a position one unit off in both directions still finds it.
    PickResult p = db_find_pin_near(202, 202, nullptr, nullptr, ed_design.objects);
    EXPECT_EQ(p.pin, inst->pins);
    EXPECT_EQ(p.dir, 1);
}

// An ordinary instance is picked anywhere inside its outline. A frame surrounds the rest of the
// drawing and would catch every pick, so it answers only near its drawn lines.
TEST_F(Db, FrameIsPickedOnItsDrawingOnly) {
    DesignObject* proto = nullptr;
    ASSERT_EQ(cell_load("frame", &proto, SYM_QUIET), DB_DONE);
    // The loaded object is the shared definition; a placed copy of it goes into the design.
    DesignObject* f = db_copy_object(proto, 0, 0, 2000, 2000, 0, 0, 1, 0, &ed_design.objects);
    EXPECT_EQ(db_find_nearest(2000, 2000, ed_design.objects).obj, nullptr);  // the middle
    EXPECT_EQ(db_find_nearest(1805, 2000, ed_design.objects).obj, f);        // near the left side
}

TEST_F(Db, Snapping) {
    int x, y;
    // Goes to the nearest multiple of 16, and halfway values away from zero: 23 becomes 16, and
    // -24, between -16 and -32, becomes -32.
    snap_point(23, -24, &x, &y, 16, 0, 0, 0, 0);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, -32);
    // With alignment, mode 1 keeps x and takes y from the reference point (0,0), and mode 2 does
    // the reverse. The free coordinate still goes to the grid: 40 becomes 48 and 90 becomes 96.
    snap_point(40, 90, &x, &y, 16, 1, 1, 0, 0);
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 0);
    snap_point(40, 90, &x, &y, 16, 2, 1, 0, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 96);
    // Mode 3 chooses the direction by the larger offset, here 40 against 10, so the line becomes
    // horizontal.
    EXPECT_EQ(snap_point(40, 10, &x, &y, 16, 3, 1, 0, 0), 1);
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 0);
    int nx = 10, ny = 50;
    // Straightens a line from (0,0) to (10,50) along its longer side. It returns 1 if the point
    // had to be moved, and 0 below, where the line is upright already.
    EXPECT_EQ(ortho_snap(0, 0, &nx, &ny, 0), 1);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 50);
    nx = 0;
    ny = 7;
    EXPECT_EQ(ortho_snap(0, 0, &nx, &ny, 0), 0);
    // Snapping to an object counts the point and remembers it for the alignment.
    wire({{0, 0}, {100, 0}});
    // The wire wins over the grid: x stays 33, which is not a multiple of 16.
    snap_to_object(33, 1, &x, &y, 16, 0, 1);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 0);
    // Too far from the wire to be caught, so x goes to the grid, 70 to 64, and y is aligned with
    // the point remembered from the call before.
    snap_to_object(70, 45, &x, &y, 16, 1, 0);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(ed_design.ndigitised, 2);
}

TEST_F(Db, TextJustifyUnderPlacement) {
    struct {
        // rot is the placement code, o and j the stored orientation and justification, wo and wj
        // those to draw with.
        int linkage, rot, o, j, wo, wj;
    } cases[] = {
        {0, 2, 0, 0, 0, 0},   // no linkage
        {1, 2, 0, 0, 0, 11},  // upside down: drawn upright, right and cap aligned
        {1, 1, 0, 0, 1, 0},   // a quarter turn
        {1, 4, 0, 0, 0, 2},   // mirrored: left becomes right
        {2, 4, 0, 3, 0, 12},  // full linkage flips vertically
        {1, 0, 1, 7, 1, 7},
    };
    for (auto& c : cases) {
        // The linkage is a global editor setting and no argument of text_justify, so it has to be
        // set before the call.
        ed_vars.textrotation = c.linkage;
        int o, j;
        text_justify(c.rot, c.o, c.j, &o, &j);
        EXPECT_EQ(o, c.wo) << c.linkage << " " << c.rot;
        EXPECT_EQ(j, c.wj) << c.linkage << " " << c.rot;
    }
}

TEST_F(Db, TextBoxes) {
    DbBox b;
    ASSERT_EQ(text_extents("AB", 0, 0, 100, 0, 0, &b, nullptr, nullptr), 0);
    EXPECT_EQ(b.x1, 0);
    EXPECT_EQ(b.y1, -7);
    EXPECT_EQ(b.x2, 24);
    EXPECT_EQ(b.y2, 17);
    // Justification 7 centres the text: the box is 24 by 24, and 10-12 = -2 and 10+12 = 22 hold in
    // both directions.
    ASSERT_EQ(text_extents("AB", 10, 10, 100, 0, 7, &b, nullptr, nullptr), 0);
    EXPECT_EQ(b.x1, -2);
    EXPECT_EQ(b.y1, -2);
    EXPECT_EQ(b.x2, 22);
    EXPECT_EQ(b.y2, 22);
    // A quarter turn takes y to -x, so the heights -7 to 17 of the first case become -17 to 7
    // across.
    ASSERT_EQ(text_extents("AB", 0, 0, 100, 1, 0, &b, nullptr, nullptr), 0);
    EXPECT_EQ(b.x1, -17);
    EXPECT_EQ(b.x2, 7);
    // Returns 1 when the box does not fit into an int. Two letters at size 100 are 24 wide, so ten
    // at this size would need about 2400000000, more than the 2147483647 available.
    EXPECT_EQ(text_extents("ABCDEFGHIJ", 0, 0, 2000000000, 0, 0, &b, nullptr, nullptr), 1);
}

TEST_F(Db, ExtentsAndAreas) {
    DesignObject* w = wire({{0, 0}, {100, 50}});
    DbBox b;
    ASSERT_EQ(db_list_extents(ed_design.objects, 0, &b, nullptr, nullptr), 1);
    EXPECT_EQ(b.x1, 0);
    EXPECT_EQ(b.x2, 100);
    EXPECT_EQ(b.y2, 50);
    // Between x = 40 and 45 the wire rises from y = 20 to 22.5, so it passes through the area
    // although neither of its ends lies inside.
    EXPECT_TRUE(object_in_area(w, 40, 20, 45, 22));     // the segment crosses it
    // The area starts 10 units beyond the wire's end in both directions, which the margin covers;
    // the next one starts 30 units away.
    EXPECT_TRUE(object_in_area(w, 110, 60, 200, 200));  // within the 19 units of margin
    EXPECT_FALSE(object_in_area(w, 130, 80, 200, 200));
    // Here the whole object must lie inside, and touching the border counts as inside. Moving the
    // left side from 0 to 1 is enough to exclude it.
    EXPECT_TRUE(db_within_window(w, 0, 0, 100, 50));
    EXPECT_FALSE(db_within_window(w, 1, 0, 100, 50));
    db_free_object_list(ed_design.objects);
    // The list was freed above, so the head must not go on pointing to it.
    ed_design.objects = nullptr;
    db_list_bounds(nullptr, 0, &b);
    // An empty list gives a box of zeros rather than leaving the old values; the OR is zero only
    // if all four are.
    EXPECT_EQ(b.x1 | b.y1 | b.x2 | b.y2, 0);
}

// Cell definitions are read once and shared; their geometry is relative to the box centre.
TEST_F(Db, CellDefinitionsLoadedOnceAndShared) {
    ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE);
    int ncells = 0;
    for (CellDefinition* c = ed_design.cells; c; c = c->next) ++ncells;
    EXPECT_EQ(ncells, 2);
    CellDefinition* res = cell_find("res");
    CellDefinition* amp = cell_find("amp");
    ASSERT_TRUE(res && amp);
    int nres = 0;
    for (DesignObject* o = ed_design.objects; o; o = o->next)
        if (o->type == OBJ_INSTANCE && std::string(o->cell->name) == "res") {
            // The comparison is by address: both instances must refer to the one definition, not
            // to equal copies.
            EXPECT_EQ(o->cell, res);
            ++nres;
        }
    EXPECT_EQ(nres, 2);
    DesignObject* p = amp->proto;
    EXPECT_EQ(p->cx, 20);
    EXPECT_EQ(p->cy, 16);
    // Corners are stored relative to the centre (20,16), which makes them half the size of the 40
    // by 32 box on either side. Pins, labels and drawing use the same origin.
    EXPECT_EQ(points_of(p), "(-20,-16)(20,16)(0,0)");
    EXPECT_EQ(p->pins->x, -20);
    EXPECT_EQ(p->pins->kind, 1);
    EXPECT_STREQ(p->pins->names->text, "in");
    // Properties that come from the definition are marked, which lets them be told from those set
    // on an instance.
    EXPECT_EQ(p->props->flags & PROP_INHERITED, PROP_INHERITED);
    EXPECT_EQ(p->props->y, 20);
    // The polyline, then the full circle of radius 8 around the centre; the note is not drawn.
    ASSERT_NE(amp->dlist, nullptr);
    EXPECT_EQ(amp->dlist->kind, DL_POLYLINE);
    EXPECT_EQ(amp->dlist->count, 4);
    ASSERT_NE(amp->dlist->next, nullptr);
    const DisplayElement* arc = amp->dlist->next;
    EXPECT_EQ(arc->kind, DL_ARC);
    EXPECT_EQ(arc->x1, -8);
    EXPECT_EQ(arc->y2, 8);
    EXPECT_EQ(arc->extent, 360);
    EXPECT_EQ(arc->next, nullptr);
    ASSERT_NE(amp->labels, nullptr);
    EXPECT_EQ(amp->labels->x, -16);
    const char* again = cell_load("amp", &p, 0);
    EXPECT_EQ(again, DB_DONE);
    EXPECT_EQ(p, amp->proto);
    EXPECT_EQ(std::string(cell_load("nosuch", &p, SYM_QUIET)), READ_UNABLE_TO_LOAD);
}

// Makes one port instance for each pin of "amp": an input pin gets "inhier" and an output pin
// "outhier", placed where the pin is and labelled with its name. The two symbols are written to
// the working folder first so that they can be loaded.
TEST_F(Db, HierarchyPortInstances) {
    put(root / "work" / "inhier.sym",
        "[symbol2]\nbbox -4 -4 4 4\nport 0 0 45 0 p symbol 1 4 0 0\n[layers]\nr 0 -4 -4 4 4\n");
    put(root / "work" / "outhier.sym",
        "[symbol2]\nbbox -4 -4 4 4\nport 0 0 45 0 p symbol 2 -4 0 0\n[layers]\nr 0 -4 -4 4 4\n");
    DesignObject* dest = nullptr;
    ASSERT_EQ(hier_port_instances("amp", &dest), 1);
    ASSERT_NE(dest, nullptr);
    ASSERT_NE(dest->next, nullptr);
    // Newest first: the output pin's port, then the input's.
    EXPECT_STREQ(dest->cell->name, "outhier");
    EXPECT_EQ(dest->pins->x, 20);
    EXPECT_STREQ(dest->labels->text, "out");
    EXPECT_STREQ(dest->next->cell->name, "inhier");
    EXPECT_EQ(dest->next->pins->x, -20);
    // The ports were collected in a list of their own and are not in the design, so they are freed
    // here.
    db_free_object_list(dest);
}

// ---------------------------------------------------------------------------------------
// Properties and names

TEST_F(Db, PropertyTextForms) {
    // The general form is (prefix)name(qualifier):value. In "wire(a)" the bracket stays part of
    // the name. A missing colon gives a null value, whereas "model:" gives one that is not null;
    // property_format needs that difference to write the colon back.
    struct {
        const char* text;
        const char *prefix, *name, *qualifier, *value;
    } cases[] = {
        {"(p)R(q):50", "p", "R", "q", "50"},     {"wire(a):b,c", nullptr, "wire(a)", nullptr, "b,c"},
        {"  R", nullptr, "R", nullptr, nullptr}, {"model:", nullptr, "model", nullptr, ""},
        {"(x)L:3", "x", "L", nullptr, "3"},      {"v:a b:c", nullptr, "v", nullptr, "a b:c"},
    };
    // Treats null and an empty text as different, unlike a comparison that replaces null first.
    auto eq = [](const char* a, const char* b) { return (!a && !b) || (a && b && std::string(a) == b); };
    for (auto& c : cases) {
        char *p, *n, *q, *v;
        property_parse(c.text, &p, &n, &q, &v);
        EXPECT_TRUE(eq(p, c.prefix) && eq(n, c.name) && eq(q, c.qualifier) && eq(v, c.value)) << c.text;
        char* back = property_format(p, n, q, v);
        std::string t = c.text;
        // Formatting gives back the original text except for leading blanks, which parsing drops.
        EXPECT_EQ(std::string(back), t.substr(t.find_first_not_of(' ')));
        nu_free(back);
        nu_free(p);
        nu_free(n);
        nu_free(q);
        nu_free(v);
    }
}

TEST_F(Db, OrderedPropertyLists) {
    PropertyRecord* list = nullptr;
    // Parses the text and makes the record in a list of its own first; property_insert then finds
    // its place in the ordered list. x serves as a mark to tell the records apart.
    auto add = [&](const char* text, int x) {
        char *p, *n, *q, *v;
        property_parse(text, &p, &n, &q, &v);
        PropertyRecord* tmp = nullptr;
        PropertyRecord* r = property_append(x, 0, 50, 0, 0, 1, p, n, q, v, 0, &tmp);
        property_insert(r, &list, nullptr);
    };
    add("b:1", 1);
    add("a(q):2", 2);
    add("a:3", 3);
    add("(p)a:4", 4);
    add("b:5", 5);  // replaces b:1
    std::string got;
    for (PropertyRecord* p = list; p; p = p->next) {
        char* t = property_format(p->prefix, p->name, p->qualifier, p->value);
        got += std::string(t) + " ";
        nu_free(t);
    }
    // Sorted by name, and within a name the prefixed record comes first, then the plain one, then
    // the qualified one. The second "b" has the same name, prefix and qualifier as the first and
    // replaces it, so five insertions leave four records.
    EXPECT_EQ(got, "(p)a:4 a:3 a(q):2 b:5 ");
    EXPECT_EQ(property_find(PROP_CMP_NAME, nullptr, "b", nullptr, nullptr, list)->x, 5);
    free_property_list(list);
}

// A default name is the base, "#" and digits, with an optional index range such as "[0-3]" behind
// them. A missing number, a blank or a letter after the digits makes it a name given by the user.
TEST_F(Db, DefaultNames) {
    struct {
        const char *name, *base;
        int want;
    } cases[] = {{"n#12", "n", 1}, {"n#12[0-3]", "n", 1}, {"n#", "n", 0},    {"n# 1", "n", 0},
                 {"x#7", "", 1},   {"a#b#3", "", 1},      {"n#12x", "n", 0}, {"m#1", "n", 0}};
    for (auto& c : cases) EXPECT_EQ(is_default_name(c.name, c.base), c.want) << c.name;
    // Numbering starts at 5, which the wire itself already uses, so the next number is tried and 6
    // is returned.
    ed_vars.uniqueid = 5;
    DesignObject* w = wire({{0, 0}, {10, 0}}, "n#5");
    char* name = default_name(w);
    EXPECT_STREQ(name, "n#6");  // n#5 is in use
    nu_free(name);
    builtin_set_text(&ed_vars.nodebase, "");
    EXPECT_EQ(default_name(w), nullptr);
}

TEST_F(Db, ElementClasses) {
    ASSERT_EQ(load(data() + "/hier.sch"), DB_DONE);
    int connectors = 0, hier = 0, modelled = 0;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        // The tests return 1 or 0, so adding them up counts the objects.
        connectors += is_connector(o);
        hier += is_hier_connector(o);
        modelled += is_modelled(o);
    }
    EXPECT_EQ(connectors, 2);
    EXPECT_EQ(hier, 2);
    EXPECT_EQ(modelled, 3);
    DesignObject* r = find_port_name("r#1", ed_design.objects);
    ASSERT_NE(r, nullptr);
    PropertyRecord* tmp = nullptr;
    // A "model" property with the value "null2" takes an element out of the modelled ones,
    // although it counted as one before.
    property_append(0, 0, 50, 0, 0, 0, nullptr, const_cast<char*>("model"), nullptr, const_cast<char*>("null2"), 1,
                    &tmp);
    r->props = tmp;
    EXPECT_EQ(is_modelled(r), 0);
    // Three states: 0 for a name that does not occur, and 1 or 2 for one that does, depending on
    // what carries it.
    EXPECT_EQ(db_instance_name_state("IN1", ed_design.objects), 2);
    EXPECT_EQ(db_instance_name_state("R#1", ed_design.objects), 1);
    EXPECT_EQ(db_instance_name_state("zz", ed_design.objects), 0);
}

// ---------------------------------------------------------------------------------------
// Reference point and grid alignment

TEST_F(Db, ReferencePoint) {
    DesignObject* w = wire({{0, 0}, {10, 0}});
    int x, y;
    // A wire has no reference point, and the result 0 says so; x and y must not be used then.
    EXPECT_EQ(instance_reference_point(w, &x, &y), 0);
    DesignObject* inst = instance();
    db_transform(inst, 0, 0, 50, 60, 0, 0, 0);
    EXPECT_EQ(instance_reference_point(inst, &x, &y), 1);  // centre (0,0): the origin point
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    // A symbol drawn far from its origin: the box's lower-left corner, placed.
    inst->cx = 100;
    inst->cy = 40;
    instance_reference_point(inst, &x, &y);
    // The outline runs from (-4,-2) around the origin at (50,60), which puts its corner at
    // (46,58).
    EXPECT_EQ(x, 46);
    EXPECT_EQ(y, 58);
    // Sets only the code and leaves the outline as it is, so the reference point has to follow
    // from the code: (50,60) minus (-4,2) is (54,58).
    inst->rotation = 1;
    instance_reference_point(inst, &x, &y);
    EXPECT_EQ(x, 54);  // W and H exchanged: C - O = (2,4), turned to (-4,2)
    EXPECT_EQ(y, 58);
}

TEST_F(Db, AlignToGrid) {
    struct {
        int x, y, wx, wy;
    } cases[] = {{23, -24, 16, -32}, {8, 8, 16, 16}, {32, 16, 32, 16}};
    for (auto& c : cases) {
        DesignObject* inst = instance();
        db_transform(inst, 0, 0, c.x, c.y, 0, 0, 0);
        DesignObject* w = wire({{c.x, c.y}, {c.x + 50, c.y}});
        // Objects from earlier rounds stay in the design but must not be shifted again.
        select_clear();
        select_add(w, &ed_design.selection);
        select_add(inst, &ed_design.selection);
        // Finds one shift from the instance's reference point and applies it to the whole set. In
        // the first case (23,-24) goes to (16,-32), so the wire also moves by (-7,-8) and keeps
        // its place relative to the instance.
        align_set_to_grid(ed_design.selection);
        int x, y;
        instance_reference_point(inst, &x, &y);
        EXPECT_EQ(x, c.wx);
        EXPECT_EQ(y, c.wy);
        EXPECT_EQ(w->points->x - c.x, c.wx - c.x);
        EXPECT_EQ(w->points->y - c.y, c.wy - c.y);
    }
    DesignObject* w = wire({{3, 3}, {50, 3}});
    select_clear();
    select_add(w, &ed_design.selection);
    align_set_to_grid(ed_design.selection);
    EXPECT_EQ(w->points->x, 3);  // wires alone are not shifted
}
