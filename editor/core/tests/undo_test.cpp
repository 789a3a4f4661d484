/*
 * Checks that recorded design changes can be taken back and made again, and that panning and the
 * command keys act as expected. Several undo tests go through round_trip, which writes the design
 * out as text with state(), makes one change and compares the text after one undo and after two.
 * The fixtures replace editor hooks with lambdas that gather messages, redraw areas and zoom
 * calls, so results are read from members and not from a screen. Set-up work must be closed off
 * with undo_next_step before the change under test, or both would share one step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cmedit.h"
#include "dbsch.h"
#include "edhooks.h"
#include "edmem.h"
#include "typedkeys.h"
#include "undodb.h"
#include "cmset.h"
#include "variables.h"

namespace {
class Undo : public ::testing::Test {
protected:
    // The hooks are installed after the resets, since ed_hooks_reset would drop them again. The
    // design is emptied and recording switched on for each test, so a test that turned recording
    // off does not affect the next one.
    void SetUp() override {
        ed_hooks_reset();
        commands_reset();
        command_keys_reset();
        builtins_init();
        user_vars_init();
        db_free_design();
        undo_set_recording(true);
        ed_hooks().message = [this](const char* t) { out += t; };
        ed_hooks().redraw_area = [this](int l, int b, int r, int t) { areas.push_back({l, b, r, t}); };
        ed_hooks().redraw_view = [this] { ++views; };
    }
    // The hook lambdas hold a pointer to this fixture, so they are reset here before the object
    // goes away.
    void TearDown() override {
        db_free_design();
        undo_free_all();
        user_vars_free();
        builtins_free();
        commands_reset();
        command_keys_reset();
        ed_hooks_reset();
    }

    // An object named by its type and first point.
    static std::string index_of(const DesignObject* o) {
        // A missing object is written as "-", so a pin that lost its wire gives a different text
        // from one that still has it.
        if (!o) return "-";
        return std::to_string(o->type) + "@" +
               (o->points ? std::to_string(o->points->x) + "," + std::to_string(o->points->y) : "");
    }
    // Everything that undo must put back, as text; the order of the design list aside (an
    // undeleted object comes back at its head).
    static std::string state() {
        std::vector<std::string> objects;
        for (const DesignObject* o = ed_design.objects; o; o = o->next) {
            std::string s;
            s += "[" + std::to_string(o->type) + " r" + std::to_string(o->rotation) + " s" + std::to_string(o->state);
            for (const PointNode* p = o->points; p; p = p->next)
                s += " (" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
            for (const TextRecord* t = o->labels; t; t = t->next)
                s += " L:" + std::string(t->text ? t->text : "") + "@" + std::to_string(t->x) + "," +
                     std::to_string(t->y) + "/" + std::to_string(t->size) + "o" + std::to_string(t->orientation);
            for (const PropertyRecord* p = o->props; p; p = p->next)
                s += " P:" + std::string(p->name) + "=" + (p->value ? p->value : "");
            for (const PinRecord* p = o->pins; p; p = p->next) {
                s += " pin(" + std::to_string(p->x) + "," + std::to_string(p->y);
                if (p->names) s += " " + std::string(p->names->text) + "/" + std::to_string(p->names->size);
                // Links are written as the type and first point of their target and not as
                // addresses, so a link that undo sends to the wrong object shows up when two texts
                // are compared.
                s += " w" + index_of(p->wire) + ")";
            }
            s += " so" + index_of(o->start_obj) + " eo" + index_of(o->end_obj);
            s += "]";
            objects.push_back(s);
        }
        std::sort(objects.begin(), objects.end());
        std::string all;
        for (auto& s : objects) all += s;
        return all;
    }
    static PointNode* pts(std::initializer_list<std::pair<int, int>> xy) {
        PointNode* head = nullptr;
        for (auto& p : xy) point_append(p.first, p.second, &head);
        return head;
    }
    static DesignObject* add_wire(int x1, int y1, int x2, int y2) {
        // The address of ed_design.objects puts the wire into the design itself. The newest object
        // becomes the head of the list, which CreatedAndDeleted relies on to find the older wire.
        return db_add_object(OBJ_WIRE, 0, pts({{x1, y1}, {x2, y2}}), 100, 0, nullptr, nullptr, nullptr,
                             &ed_design.objects);
    }
    // Builds an instance with the pins p1, p2 and p3 at (0,0), (10,0) and (20,0), each name with
    // text size 45, and the label "U1". ConnectAndDisconnect looks at the sign of that 45, and the
    // pin-shorting test at the three names.
    static DesignObject* add_instance() {
        NuRef<PinRecord> pins;
        const char* names[] = {"p1", "p2", "p3"};
        for (int i = 0; i < 3; ++i) {
            TextRecord* n = nullptr;
            text_append(i * 10, 5, 45, 0, 0, names[i], &n);
            pin_append(db_new_pin(i * 10, 0, n, 1, 7, nullptr), &pins);
        }
        TextRecord* label = nullptr;
        text_append(0, 20, 100, 0, 0, "U1", &label);
        return db_add_object(OBJ_INSTANCE, 0, pts({{-5, -5}, {25, 10}, {0, 0}}), 100, 0, label, nullptr, pins,
                             &ed_design.objects);
    }
    // Runs one change as a command of its own, then checks that ":undo" puts the design back
    // and that a second ":undo" makes the change again.
    void round_trip(const std::function<void()>& change) {
        // Starts a new step, so that the objects a test built beforehand are not undone together
        // with the change.
        undo_next_step();
        std::string before = state();
        change();
        std::string after = state();
        // A change that alters nothing visible in state() would pass both later comparisons
        // without proving anything, so the test stops here.
        ASSERT_NE(before, after);
        undo_next_step();
        cm_undo("");
        EXPECT_EQ(state(), before);
        // The first undo recorded its own reversal. Closing that step makes it the one the second
        // undo finds, which is why the change comes back.
        undo_next_step();
        cm_undo("");
        EXPECT_EQ(state(), after);
    }

    std::string out;
    std::vector<std::vector<int>> areas;
    int views = 0;
};
}  // namespace

TEST_F(Undo, CreatedAndDeleted) {
    add_wire(0, 0, 10, 0);
    round_trip([] { add_wire(0, 10, 50, 10); });
    // The pointer stays usable through the round trip below, because the checks that follow find
    // the same object back in the list and not a copy.
    DesignObject* w = ed_design.objects->next;  // the older wire
    round_trip([w] { db_delete_object(w, &ed_design.objects, 0); });
    // After the first undo of a delete the object is at the head of the list and selected.
    undo_next_step();
    // round_trip ended with the deletion made again, so this undo brings the wire back once more.
    cm_undo("");
    EXPECT_EQ(ed_design.objects, w);
    EXPECT_TRUE(is_selected_in(w, &ed_design.selection));
}

TEST_F(Undo, SnapshotOncePerStep) {
    DesignObject* inst = add_instance();
    undo_next_step();
    std::string before = state();
    // Two transforms of one object fall in the same step. The first has to save the object as it
    // was; a second snapshot would hold the half-changed object and serve no purpose.
    db_transform_object(inst, 0, 1, 5, 5, 0, 0, 0, &ed_design.objects);
    db_transform_object(inst, 2, 0, 100, 0, 0, 0, 0, &ed_design.objects);
    int snaps = 0;
    // Walks the entries of the open step and counts the snapshots; entries of other kinds may be
    // there and are ignored.
    for (const UndoEntry* e = undo_current_step(); e; e = e->next) snaps += e->kind == UNDO_CHANGED;
    EXPECT_EQ(snaps, 1);
    std::string after = state();
    undo_next_step();
    cm_undo("");
    EXPECT_EQ(state(), before);
    cm_undo("");  // the reversal is the current step: this redoes
    EXPECT_EQ(state(), after);
}

TEST_F(Undo, LabelRecords) {
    DesignObject* inst = add_instance();
    // Changes the position, size and text of the label together, so a restore that misses one of
    // these fields leaves a different line in state().
    round_trip([inst] { db_set_text(inst->labels, 3, 4, 80, 1, 2, "U2", inst, 1); });
    round_trip([inst] { undo_unlink_text(inst->labels, &inst->labels, inst); });
}

TEST_F(Undo, ConnectAndDisconnect) {
    DesignObject* inst = add_instance();
    DesignObject* w = add_wire(-30, 0, 0, 0);
    DesignObject* bus =
        db_add_object(OBJ_BUS, 0, pts({{-30, -40}, {-30, 40}}), 100, 0, nullptr, nullptr, nullptr, &ed_design.objects);
    // The captures are by reference, which is fine because round_trip calls the change before it
    // returns.
    round_trip([&] { db_connect(w, inst->pins, inst, 2); });
    // round_trip leaves the change in force, so the pin is connected here: its name size went from
    // 45 to -45. Only the sign carries the mark, and the disconnection below has to bring back the
    // 45.
    EXPECT_EQ(inst->pins->names->size, -45);  // a wire is attached to the pin
    round_trip([&] { db_disconnect(inst, w, 2); });
    EXPECT_EQ(inst->pins->names->size, 45);
    // The same pair of checks for a wire joined to a bus, where there is no pin to pass.
    round_trip([&] { db_connect(w, nullptr, bus, 1); });
    round_trip([&] { db_disconnect(bus, w, 1); });
}

TEST_F(Undo, PropertiesAndActivation) {
    DesignObject* inst = add_instance();
    // Added outside any round trip, as the property that the next change unlinks.
    property_append(0, 0, 50, 0, 0, 1, nullptr, const_cast<char*>("model"), nullptr, const_cast<char*>("amp"), 1,
                    &inst->props);
    round_trip([inst] { db_unlink_sub(inst->props, &inst->props, inst); });
    round_trip([inst] {
        PropertyRecord* p = property_append(0, 0, 50, 0, 0, 1, nullptr, const_cast<char*>("gain"), nullptr,
                                            const_cast<char*>("3"), 1, &inst->props);
        // The new property is logged by an explicit call after it is in the list; the undo then
        // has something to unlink.
        undo_log_property_added(p, &inst->props, inst);
    });
    // Deactivated (state 1), then undone: the state goes back, and redo adds "model" = "NULL".
    undo_next_step();
    // The state is set by hand before the logging call, and the undo is expected to bring it to 0
    // whatever value was set.
    inst->state = 1;
    undo_log_activation(inst, &ed_design.objects, UNDO_DEACTIVATED);
    undo_next_step();
    cm_undo("");
    EXPECT_EQ(inst->state, 0);
    undo_next_step();
    cm_undo("");
    EXPECT_EQ(inst->state, 1);
    EXPECT_NE(state().find("P:model=NULL"), std::string::npos);
    // Deactivated with shorted pins: redo adds the pin-shorting property; undo removes it.
    undo_next_step();
    inst->state = 2;
    undo_log_activation(inst, &ed_design.objects, UNDO_DEACTIVATED_SHORTED);
    undo_next_step();
    cm_undo("");
    EXPECT_EQ(inst->state, 0);
    // The second deactivation starts from state 0 again, so the property found later can only come
    // from the redo below.
    EXPECT_EQ(state().find("P:wire(p1)"), std::string::npos);
    undo_next_step();
    cm_undo("");
    EXPECT_EQ(inst->state, 2);
    // The first pin gives the property its name and the others its value: with p1, p2 and p3 this
    // is "wire(p1)" = "p2,p3".
    EXPECT_NE(state().find("P:wire(p1)=p2,p3"), std::string::npos);
}

TEST_F(Undo, ReachesBackOverAnEmptyCommandAndRedraws) {
    add_wire(0, 0, 10, 0);
    undo_next_step();
    std::string before = state();
    add_wire(100, 100, 120, 100);
    undo_next_step();  // a command that records nothing
    // The first call closed the step that holds the wire and this one closes an empty step, so
    // cm_undo has to pass over the empty one to reach the wire.
    undo_next_step();
    areas.clear();
    cm_undo("");
    EXPECT_EQ(state(), before);
    ASSERT_EQ(areas.size(), 1u);
    // The redrawn area is the wire's box grown by 19 on each side: x from 100-19=81 to 120+19=139,
    // and y from 100-19=81 to 100+19=119.
    EXPECT_EQ(areas[0], (std::vector<int>{81, 81, 139, 119}));
    EXPECT_TRUE(ed_design.modified);
}

TEST_F(Undo, TurnedOff) {
    undo_set_recording(false);
    add_wire(0, 0, 10, 0);
    // With recording off no step is even started, so the wire added above leaves nothing to undo.
    EXPECT_EQ(undo_current_step(), nullptr);
    cm_undo("");
    EXPECT_EQ(out, "Undo has been turned off");
    EXPECT_EQ(views, 1);
    undo_set_recording(true);
}

TEST_F(Undo, RunsAsACommand) {
    add_wire(0, 0, 10, 0);
    // No step is closed by hand here: typed commands have to find the wire's step on their own,
    // and the second ":undo" has to bring the wire back.
    run_commands(":undo");
    EXPECT_EQ(ed_design.objects, nullptr);
    run_commands(":undo");
    EXPECT_NE(ed_design.objects, nullptr);
}

namespace {
// Adds a window of 100 by 200 units to the undo fixture. Panning reads and writes ext through the
// hooks, while zoom requests are only noted in calls, so they leave ext alone.
class Pan : public Undo {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the hooks, which would remove the ones
        // added below.
        Undo::SetUp();
        ed_hooks().get_extents = [this] { return ext; };
        ed_hooks().set_extents = [this](const EdExtents& e) { ext = e; };
        ed_hooks().rzoom = [this](const char* a) { calls.push_back(std::string("rzoom ") + a); };
        ed_hooks().zoom = [this](const char* a) { calls.push_back(std::string("zoom ") + a); };
    }
    EdExtents ext{0, 0, 100, 200};
    std::vector<std::string> calls;
};
}  // namespace

TEST_F(Pan, ShiftsByScreenfuls) {
    // The amount is a share of the window in each direction: half of the width 100 moves x by 50,
    // and half of the height 200 moves y by 100.
    cm_pan("upright 0.5");
    EXPECT_EQ(ext.left, 50);
    EXPECT_EQ(ext.right, 150);
    EXPECT_EQ(ext.bottom, 100);
    EXPECT_EQ(ext.top, 300);
    // Without an amount panamount applies, 0.5 by default, so this takes back the 50 and 100 of
    // the pan before it. Capital letters are accepted too.
    cm_pan("DL");  // down wins over nothing, left over nothing
    EXPECT_EQ(ext.left, 0);
    EXPECT_EQ(ext.bottom, 0);
    ext = {31790, 0, 31990, 200};
    // Half of the width 200 would put the right edge at 32090. It stops at 32000, and the left
    // edge stops at 31800 so that the width is kept.
    cm_pan("right 0.5");
    EXPECT_EQ(ext.right, 32000);
    EXPECT_EQ(ext.left, 31800);
    EXPECT_EQ(out, "\nCannot pan right any further");
    out.clear();
    ext = {-31990, -31990, -31890, -31890};
    // A full window of 100 would reach -32090 in both directions. Both edges stop at -32000, and
    // each direction reports its own message, left before down.
    cm_pan("ld 1");
    EXPECT_EQ(ext.left, -32000);
    EXPECT_EQ(ext.bottom, -32000);
    EXPECT_EQ(out, "\nCannot pan left any further\nCannot pan down any further");
    cm_pan("");
    cm_pan("centre");
    cm_pan("prev");
    EXPECT_EQ(calls, (std::vector<std::string>{"rzoom 1 C", "rzoom 1 C", "rzoom 1 P"}));
}

TEST_F(Pan, KeypadKeys) {
    // A digit moves by twice panamount and an arrow key by one: '9' raises the window by 2 x 0.25
    // x 200 = 100, and Left shifts it by 0.25 x 100 = 25.
    cm_set("panamount 0.25");
    EXPECT_EQ(pan_key('9', 1), 1);  // up by twice the amount
    EXPECT_EQ(ext.bottom, 100);
    EXPECT_EQ(pan_key(0x100 | 10, 0), 1);  // Left: one amount
    EXPECT_EQ(ext.left, -25);
    EXPECT_EQ(pan_key(0x100 | 10, 1), 0);  // digits only
    // A return of 0 means the key was not used, so the caller may try something else with it.
    EXPECT_EQ(pan_key('0', 1), 0);
    EXPECT_EQ(pan_key('5', 1), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"zoom .99"}));
}

TEST_F(Pan, CommandKeys) {
    std::vector<std::pair<std::string, EdTextHook>> asks;
    std::string echoed;
    ed_hooks().ask_text = [&](const char* p, const char*, const char*, EdTextHook done, EdTextHook) {
        asks.push_back({p, done});
    };
    ed_hooks().char_echo = [&](const char* t) { echoed += t; };
    command_key(".");  // nothing typed yet
    EXPECT_TRUE(calls.empty());
    command_key("\x1b");
    command_key("\r");
    EXPECT_EQ(out, "\a\n");
    command_key(":");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].first, "");
    EXPECT_EQ(echoed, ":");
    // Answers the question as the user would. The command runs from the callback and becomes the
    // one that "." repeats, hence two equal zoom calls.
    asks[0].second(":pan c");
    command_key(".");
    EXPECT_EQ(calls, (std::vector<std::string>{"rzoom 1 C", "rzoom 1 C"}));
    out.clear();
    command_key("q");
    EXPECT_EQ(out, "\n'q': No such command");
}
