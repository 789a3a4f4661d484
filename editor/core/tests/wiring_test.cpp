// The wiring commands: wires through entered points, the bus naming mode, the naming question,
// and ":rewire", which moves one vertex of each wire of the set.
#include "cmwire.h"
#include "editing_fixture.h"
#include "undodb.h"

namespace {

class Wiring : public Editing {};

}  // namespace

TEST_F(Wiring, BusModeNamesConsecutiveMembers) {
    run(":bus d 3");
    for (int i = 0; i < 3; ++i)
        run(":point 0 " + std::to_string(40 * i) + ";:point 80 " + std::to_string(40 * i) + ";:wire");
    EXPECT_TRUE(find("d[3]") && find("d[4]") && find("d[5]"));
    run(":bus");  // off: the index starts from 0 again
    run(":bus e");
    run(":point 0 200;:point 80 200;:wire");
    EXPECT_TRUE(find("e[0]"));
    run(":bus");
    // A negative index is refused and asked for; text that is no number starts from 0.
    answers = {"x"};
    run(":bus f -1");
    EXPECT_NE(out.find("\n\aBus index must be non-negative"), std::string::npos);
    run(":point 0 260;:point 80 260;:wire");
    EXPECT_TRUE(find("f[0]"));
}

TEST_F(Wiring, ANameWithAQuoteIsRefused) {
    run(":point 0 0;:point 50 0;:wire a\"b");
    EXPECT_EQ(out, "\nBus or wire name must not contain double quotes.\n");
    EXPECT_EQ(objects(), 0);
}

TEST_F(Wiring, RewireMovesAVertexAndKeepsTheSegmentsSquare) {
    DesignObject* w = wire({{0, 0}, {100, 0}}, "s");
    ASSERT_TRUE(w);
    // The vertex nearest the first point, moved to the last point: the other end stays put, a
    // copy of it makes the corner, and the route gains a vertical segment.
    run(":unselect;:point 100 0;:select;:point 100 0;:point 100 40;:rewire");
    EXPECT_EQ(points(w), "(0,0)(0,40)(100,40)");
    EXPECT_EQ(ed_design.modified, 1);
    run(":undo");
    EXPECT_EQ(points(w), "(0,0)(100,0)");
    // Interactively: the vertex picked, then its place.
    run(":unselect;:point 50 0;:select;:rewire");
    EXPECT_TRUE(menu_locked());
    event(EV_MOTION, 98, 2);
    event(EV_LEFT_DOWN, 98, 2, MOD_LEFT);
    event(EV_MOTION, 100, 30);
    event(EV_LEFT_DOWN, 100, 30, MOD_LEFT);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(points(w), "(0,0)(0,30)(100,30)");
    // Aborted on the position: the wire stays as it was.
    run(":unselect;:point 50 30;:select;:rewire");
    event(EV_LEFT_DOWN, 100, 30, MOD_LEFT);
    event(EV_RIGHT_DOWN, 0, 0);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(points(w), "(0,0)(0,30)(100,30)");
}

TEST_F(Wiring, RewireWithoutAWireSaysSo) {
    place("blk", 100, 100, "U1");
    out.clear();
    run(":rewire");
    run(":rewire");
    EXPECT_EQ(out, "\nNo wire selected \nNo wire selected ");
    EXPECT_EQ(current_prompt(), PROMPT_IDLE);
}
