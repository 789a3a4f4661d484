// The item store: geometry, picking, vertex reach, transforms, copies and default names, and
// the undo journal over every kind of item.
#include "symfixture.h"

#include "dbutil.h"
#include "edmem.h"

using namespace symtest;

namespace {

// These builders hand their points to zozuv_add_item directly instead of going through an editor
// command, so a test knows the exact coordinates of what it made. A new item goes to the head of
// sym_items(), and several tests below lean on that order.
class Store : public SymbolEditor {
protected:
    // The two given corners come first, then the other two, so the chain holds four points:
    // rect(0, 0, 200, 200) gives (0,0), (200,200), (0,200), (200,0).
    SymbolItem* rect(int x1, int y1, int x2, int y2) {
        PointNode* p = nullptr;
        point_append(x1, y1, &p);
        point_append(x2, y2, &p);
        point_append(x1, y2, &p);
        point_append(x2, y1, &p);
        return zozuv_add_item(ITEM_RECT, 0, 0, 0, p, nullptr, nullptr);
    }
    SymbolItem* line(int x1, int y1, int x2, int y2) {
        PointNode* p = nullptr;
        point_append(x1, y1, &p);
        point_append(x2, y2, &p);
        return zozuv_add_item(ITEM_VCHAIN, 0, 0, 0, p, nullptr, nullptr);
    }
    // The name is anchored 6 units above the port in y, apart from the port's own location, so a
    // test can tell whether the name was counted or moved along with it.
    SymbolItem* port(int x, int y, const char* name, int kind = ITEM_PORT) {
        TextRecord* t = nullptr;
        text_append(x, y + 6, 100, 0, 0, name, &t);
        return zozuv_add_item(kind, 0, 0, 0, point_new(x, y), zozuv_new_port_record(x, y, t, 1, 0, nullptr), nullptr);
    }
    // An arc of a given start angle and extent (degrees) about the origin, radius 100.
    SymbolItem* arc(int start, int extent) {
        // The three points are centre, start and end, and stay the same whatever angles are
        // passed. The extent is stored in the item's orientation and the start angle in number2,
        // which is where the angle test reads them back.
        PointNode* p = nullptr;
        point_append(0, 0, &p);
        point_append(100, 0, &p);
        point_append(0, 100, &p);
        return zozuv_add_item(ITEM_ARC, 0, extent, start, p, nullptr, nullptr);
    }
    static std::string points(const SymbolItem* it) {
        std::string s;
        for (const PointNode* p = it->points; p; p = p->next)
            s += "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
        return s;
    }
};

}  // namespace

// An empty chain gives a box of zeros. The port at (-40, 300) has its name anchored at y 306, so a
// y2 of 300 shows that the location counts and the name's anchor does not.
TEST_F(Store, ExtentsLeaveOutAnArcsCentreAndCountPortLocations) {
    EXPECT_EQ(zozuv_extents(sym_items(), SYM_CHAIN_ITEMS).x2, 0);
    arc(0, 90);  // centre (0, 0), start (100, 0), end (0, 100)
    SymBox b = zozuv_extents(sym_items(), SYM_CHAIN_ITEMS);
    EXPECT_EQ(std::vector<int>({b.x1, b.y1, b.x2, b.y2}), std::vector<int>({0, 0, 100, 100}));
    port(-40, 300, "a");
    b = zozuv_extents(sym_items(), SYM_CHAIN_ITEMS);
    EXPECT_EQ(std::vector<int>({b.x1, b.y1, b.x2, b.y2}), std::vector<int>({-40, 0, 100, 300}));
    // One item, and the selection chain.
    b = zozuv_extents(sym_items(), SYM_ONE_ITEM);
    // The head of the list is the port just added, so measuring one item leaves the arc out of the
    // box.
    EXPECT_EQ(b.x1, -40);
    EXPECT_EQ(b.y2, 300);
    // Nothing has been selected, so the selection chain is as empty as the item list was at the
    // start.
    EXPECT_EQ(zozuv_extents(sym_selection(), SYM_CHAIN_SELECTION).x2, 0);
}

// The point (60, 60) lies in both rectangles and goes to the one 50 units wide; (150, 150) lies
// only in the outer one, and a point outside both gives null.
TEST_F(Store, PickingTakesTheSmallestBoxAndTheNewestOfEqualOnes) {
    SymbolItem* outer = rect(0, 0, 200, 200);
    SymbolItem* inner = rect(50, 50, 100, 100);
    EXPECT_EQ(zozuv_pick(60, 60, sym_items()), inner);
    EXPECT_EQ(zozuv_pick(150, 150, sym_items()), outer);
    EXPECT_EQ(zozuv_pick(300, 300, sym_items()), nullptr);
    // Two identical horizontal lines: a box of no height, widened by 2 either side.
    line(0, 400, 100, 400);
    SymbolItem* newer = line(0, 400, 100, 400);
    // The widened box of the lines runs from y 398 to 402 with the edge included, so 402 still
    // hits and 403 misses.
    EXPECT_EQ(zozuv_pick(50, 402, sym_items()), newer);
    EXPECT_EQ(zozuv_pick(50, 403, sym_items()), nullptr);
}

// Reach is strict: (2, 0) is exactly 2 from the end at (0, 0) and finds nothing, while (101, 1) is
// about 1.4 from (100, 0) and finds that end.
TEST_F(Store, AVertexIsInReachBelowTwoUnits) {
    line(0, 0, 100, 0);
    SymVertex v;
    EXPECT_FALSE(zozuv_nearest_vertex(2, 0, sym_items(), &v));
    ASSERT_TRUE(zozuv_nearest_vertex(101, 1, sym_items(), &v));
    EXPECT_EQ(v.kind, 2);
    EXPECT_EQ(v.node->x, 100);
    port(500, 500, "a");
    ASSERT_TRUE(zozuv_nearest_vertex(501, 500, sym_items(), &v));
    // The item's one point and its port location lie together: the point is met first.
    EXPECT_EQ(v.item->kind, ITEM_PORT);
}

// One quarter turn about the origin takes (x, y) to (-y, x), so (30, 20) becomes (-20, 30). A case
// gets a fresh line, so no transform builds on the one before.
TEST_F(Store, TransformsTurnMirrorAndMoveEveryKind) {
    struct Case {
        const char* name;
        int mirror, turns, dx, dy;
        const char* points;
    } cases[] = {
        {"quarter turn", 0, 1, 0, 0, "(0,10)(-20,30)"},
        {"half turn", 0, 2, 0, 0, "(-10,0)(-30,-20)"},
        {"mirror 1 negates y", MIRROR_Y_OFFSETS, 0, 0, 0, "(10,0)(30,-20)"},
        {"mirror 2 negates x", MIRROR_X_OFFSETS, 0, 0, 0, "(-10,0)(-30,20)"},
        {"moved", 0, 0, 5, -5, "(15,-5)(35,15)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolItem* it = line(10, 0, 30, 20);
        zozuv_transform(it, c.mirror, c.turns, c.dx, c.dy, 0, 0, 0);
        EXPECT_EQ(points(it), c.points);
    }
    // A port moves with its name's anchor; a label's text moves unless it is kept.
    SymbolItem* p = port(10, 0, "a");
    zozuv_transform(p, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(p->pin->x, 0);
    EXPECT_EQ(p->pin->y, 10);
    // The name was anchored at (10, 6), and the same quarter turn brings it to (-6, 10).
    EXPECT_EQ(p->pin->names->x, -6);
    EXPECT_EQ(p->pin->names->y, 10);
}

// Negating x turns a start angle s into 180 - s, negating y turns it into -s, and both flip the
// sign of the extent. A quarter turn adds 90 and wraps at 360, so 300 becomes 30; the mirrored
// start of 30 stays -30 and is not brought up to 330. An extent of 360 leaves both numbers alone.
TEST_F(Store, ArcAnglesFollowTurnsAndMirrorsButACircleKeepsThem) {
    struct Case {
        int start, extent, mirror, turns, start_after, extent_after;
    } cases[] = {
        {0, 360, MIRROR_X_OFFSETS, 0, 0, 360},
        {0, 360, MIRROR_Y_OFFSETS, 1, 0, 360},
        {0, 90, MIRROR_X_OFFSETS, 0, 180, -90},
        {30, 90, MIRROR_Y_OFFSETS, 0, -30, -90},
        {300, 45, 0, 1, 30, 45},
        {0, 90, 0, 3, 270, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.extent));
        SymbolItem* a = arc(c.start, c.extent);
        zozuv_transform(a, c.mirror, c.turns, 0, 0, 0, 0, 0);
        EXPECT_EQ(a->number2, c.start_after);
        EXPECT_EQ(a->orientation, c.extent_after);
    }
}

// The name is the base of the item's kind, a # and the running number. The counter is shared by
// the kinds, so the invisible port gets q#2 after p#0 and p#1. The caller frees the name with
// nu_free; a kind without a base, such as a rectangle, gives null.
TEST_F(Store, DefaultNamesComeFromTheBaseOfTheKind) {
    SymbolItem* p = port(0, 0, "a");
    SymbolItem* i = port(0, 0, "b", ITEM_IPORT);
    ed_vars.uniqueid = 0;
    for (const char* want : {"p#0", "p#1"}) {
        char* n = zozuv_default_name(p);
        EXPECT_STREQ(n, want);
        nu_free(n);
    }
    run(":set invisiblebase q");
    char* n = zozuv_default_name(i);
    EXPECT_STREQ(n, "q#2");
    nu_free(n);
    EXPECT_EQ(zozuv_default_name(rect(0, 0, 1, 1)), nullptr);
}

// The first point is where the selection is gripped and each further one sets down a copy, so
// three points give two copies beside the original. They take numbers 5 and 6, which leaves the
// counter at 7, and the last copy at x 192 heads the list.
TEST_F(Store, CopyingAPortThreeTimesNamesTheCopiesInTurnAndKeepsTheLastSetSelected) {
    port(0, 0, "a");
    zozuv_select(sym_items());
    ed_vars.uniqueid = 5;
    at({{0, 0}, {96, 0}, {192, 0}}, ":copy");
    EXPECT_EQ(count_items(ITEM_PORT), 3);
    EXPECT_EQ(selected_names(), std::vector<std::string>({"p#6"}));
    std::vector<std::string> all;
    for (const SymbolItem* it = sym_items(); it; it = it->next) all.emplace_back(it->pin->names->text);
    EXPECT_EQ(all, std::vector<std::string>({"p#6", "p#5", "a"}));
    EXPECT_EQ(first_of(ITEM_PORT)->pin->x, 192);
    EXPECT_EQ(ed_vars.uniqueid, 7);
}

// Every kind made by its command, then turned, mirrored, copied and erased: :undo gives the
// state before each, and a second :undo the state after it again.
TEST_F(Store, EveryKindTransformedCopiedAndUndone) {
    // Names queued for the questions that :port input asks; the invisible port below gets its
    // name, gnd, in the command itself.
    lines = {"in", "out"};
    at({{0, 0}, {0, 64}}, ":port input");
    at({{32, 32}}, ":invisible output gnd");
    at({{-32, -32}, {96, 96}}, ":rectangle");
    at({{0, 0}, {16, 0}, {16, 16}}, ":vector");
    at({{0, 0}, {48, 0}}, ":arc");
    at({{0, 0}, {48, 0}, {0, 48}}, ":arc");
    at({{0, 96}, {80, 144}}, ":note fits");
    // The label and the CCHAIN item are added to the store directly, not by a command, so that the
    // steps below cover these kinds too.
    TextRecord* label = nullptr;
    text_append(10, 10, 100, 0, 0, "U1", &label);
    zozuv_add_item(ITEM_LABEL, 100, 0, 0, point_new(10, 10), nullptr, label);
    PointNode* c = nullptr;
    point_append(1, 1, &c);
    point_append(2, 2, &c);
    zozuv_add_item(ITEM_CCHAIN, 0, 0, 0, c, nullptr, nullptr);
    for (int kind : {ITEM_PORT, ITEM_IPORT, ITEM_RECT, ITEM_VCHAIN, ITEM_ARC, ITEM_NOTE, ITEM_LABEL, ITEM_CCHAIN})
        EXPECT_GE(count_items(kind), 1) << kind;
    const int made = count_items();
    // The lines of the file in order, without the counter of default names, which undo leaves
    // as it is (an item undone comes back at the head of the list, so the order of the file's
    // records is not kept).
    auto state = [] {
        std::vector<std::string> all;
        std::istringstream in(text());
        for (std::string l; std::getline(in, l);)
            if (l.rfind("uniq ", 0) != 0) all.push_back(l);
        std::sort(all.begin(), all.end());
        std::string joined;
        for (const std::string& l : all) joined += l + "\n";
        return joined;
    };
    struct Step {
        const char* name;
        std::initializer_list<std::pair<int, int>> points;
        const char* command;
        int items_after;
    } steps[] = {
        {"turn", {{0, 0}}, ":rotate", made},
        {"mirror", {}, ":xmirror", made},
        {"copy", {{0, 0}, {512, 0}}, ":copy", 2 * made},
        {"erase", {}, ":erase", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The commands work on the selection, so all items are selected anew before a step,
        // including those that the last undo brought back.
        for (SymbolItem* it = sym_items(); it; it = it->next) zozuv_select(it);
        const std::string before = state();
        at(s.points, s.command);
        EXPECT_EQ(count_items(), s.items_after);
        const std::string after = state();
        EXPECT_NE(after, before);
        run(":undo");
        EXPECT_EQ(state(), before);
        run(":undo");
        EXPECT_EQ(state(), after);
        // A third :undo returns to the state before the step, so the next one starts from the same
        // items. Without it the erase would leave the store empty and the final count would not
        // equal made.
        run(":undo");
    }
    EXPECT_EQ(count_items(), made);
    // Undoing the last change does not clear the modified mark.
    EXPECT_EQ(ed_design.modified, 1);
}

// Removing the attribute and undoing that leaves an entry of kind SU_PROP_ADDED, because the undo
// itself put the attribute back and is journalled in turn. That is what a further :undo would
// reverse.
TEST_F(Store, UndoRestoresARemovedAttributeAndCommitFreesItsEntry) {
    zozuv_undo_commit();
    run(":property A rval:50");
    run(":property S rval+R");
    EXPECT_EQ(sym_attributes(), nullptr);
    run(":undo");
    ASSERT_NE(sym_attributes(), nullptr);
    EXPECT_STREQ(sym_attributes()->value, "50");
    ASSERT_NE(ed_design.journal_current, nullptr);
    EXPECT_EQ(ed_design.journal_current->kind, SU_PROP_ADDED);
    zozuv_undo_commit();
    // After two commits with no change between them journal_previous is empty, and the restored
    // attribute keeps its value: dropping the entry does not take the live attribute with it.
    zozuv_undo_commit();
    EXPECT_EQ(ed_design.journal_previous, nullptr);
    EXPECT_STREQ(sym_attributes()->value, "50");
}

// Both port and iport records count as ports. The comparison ignores order but not content: {"in"}
// differs by count, and {"in", "out"} differs although the count is the same.
TEST_F(Store, PortNamesOfAFileAndWhetherTheyDiffer) {
    put(root / "work" / "two.sym",
        "[symbol2]\nbbox 0 0 32 32\nport 0 6 100 0 in symbol 1 0 0 0\niport 0 6 100 0 gnd symbol 0 32 0 0\n"
        "uniq 1\n[tools]\n[attributes]\n[layers]\n<symbol>\nr 0 0 0 32 32\n[comments]\n");
    std::vector<std::string> names;
    ASSERT_TRUE(zozuv_file_port_names((root / "work" / "two.sym").c_str(), &names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"gnd", "in"}));
    EXPECT_FALSE(zozuv_ports_differ(names, {"in", "gnd"}));
    EXPECT_TRUE(zozuv_ports_differ(names, {"in"}));
    EXPECT_TRUE(zozuv_ports_differ(names, {"in", "out"}));
    out.clear();
    // The vector still holds the two names from the call before, so finding it empty shows that a
    // failed read clears it. The message buffer is emptied first, so the text found in it comes
    // from this call.
    EXPECT_FALSE(zozuv_file_port_names((root / "work" / "none.sym").c_str(), &names));
    EXPECT_NE(out.find("Can't read file"), std::string::npos) << out;
    EXPECT_TRUE(names.empty());
}
