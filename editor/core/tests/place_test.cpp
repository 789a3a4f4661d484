// Placing instances with ":get" and ":getex": at a point or by the drag image, their names from
// the symbol, the user or the default generator, and the checks on names.
#include "cmplace.h"
#include "editing_fixture.h"
#include "undodb.h"

namespace {

class Placing : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        put(root / "work" / "req.sym",
            "[symbol2]\nbbox -8 -8 8 8\nport -8 0 45 0 a symbol 0 -8 0 0\n[attributes]\np 0 12 50 0 1 "
            "id:*req*\n[layers]\nr 0 -8 -8 8 8\n");
    }
    static std::vector<std::string> labels() {
        std::vector<std::string> v;
        for (DesignObject* o = ed_design.objects; o; o = o->next)
            if (o->type == OBJ_INSTANCE && o->labels) v.push_back(o->labels->text);
        std::sort(v.begin(), v.end());
        return v;
    }
};

}  // namespace

TEST_F(Placing, AtAPointWithNamesThatDoNotClash) {
    ASSERT_TRUE(place("blk", 100, 100, "U1"));
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(ed_design.modified, 1);
    // A name in use gives way to a fresh default one, without a question.
    place("blk", 200, 100, "U1");
    const auto l = labels();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "U1");
    EXPECT_TRUE(is_default_name(l[1].c_str(), "blk")) << l[1];
    // Two grounds named by their symbol's id keep the name.
    place("gnd", 50, 50, "");
    place("gnd", 80, 50, "");
    const auto grounds = labels();
    EXPECT_EQ(std::count(grounds.begin(), grounds.end(), "GND"), 2);
    // An id of *req* is as none: a default name.
    place("req", 300, 50, "");
    EXPECT_TRUE(is_default_name(ed_design.objects->labels->text, "req"));
    // Each placement is one unit of undo.
    run(":undo");
    EXPECT_EQ(labels().size(), 4u);
}

TEST_F(Placing, TheNameAskedForIsCheckedAndOneThatCannotStandIsAskedAgain) {
    ed_vars.asksnames = VAR_YES;
    answers = {"a\"b", "x.y", "Q7 extra"};
    run(":point 100 100;:get blk");
    EXPECT_NE(out.find("\nSymbol name must not contain double quotes.\n"), std::string::npos);
    EXPECT_NE(out.find("\nSymbol name must not contain \".\" or double quotes.\n"), std::string::npos);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Q7"}));
    // Cancelled: nothing placed.
    run(":point 200 100;:get blk");
    EXPECT_EQ(labels().size(), 1u);
    EXPECT_FALSE(placement_active());
    EXPECT_FALSE(menu_locked());
}

TEST_F(Placing, ByTheDragImageTurnedWithR) {
    run(":get blk U2");
    EXPECT_TRUE(placement_active());
    EXPECT_TRUE(menu_locked());
    EXPECT_EQ(current_prompt(), PROMPT_POINT_POINT);
    event(EV_MOTION, 150, 150);
    key('R');
    key('r');
    event(EV_MOTION, 160, 160);
    event(EV_LEFT_DOWN, 160, 160, MOD_LEFT);
    EXPECT_FALSE(placement_active());
    EXPECT_FALSE(menu_locked());
    DesignObject* u = find("U2");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->rotation, 2);
    // The right button abandons a placement.
    run(":get blk U3");
    event(EV_RIGHT_DOWN, 10, 10);
    EXPECT_EQ(find("U3"), nullptr);
    EXPECT_FALSE(menu_locked());
}

TEST_F(Placing, WhatCannotBeLoadedOrIncludedIsRefused) {
    run(":point 1 1;:get nosuch");
    EXPECT_NE(out.find("\nUnable to load schematic 'nosuch'"), std::string::npos);
    EXPECT_FALSE(placement_active());
    builtin_set_text(&ed_vars.basename, "top");
    chosen_file = (root / "work" / "TOP.sym").string();
    put(chosen_file, "[symbol2]\nbbox 0 0 1 1\n");
    run(":get");
    EXPECT_EQ(boxes, (std::vector<std::string>{"A schematic cannot include itself as a subcircuit."}));
    // A symbol chosen in the dialog from another folder: its folder joins the search list.
    fs::create_directories(root / "other");
    put(root / "other" / "far.sym", slurp(root / "work" / "blk.sym"));
    chosen_file = (root / "other" / "far.sym").string();
    run(":point 40 40;:get");
    EXPECT_EQ(labels().size(), 1u);
    EXPECT_EQ(std::string(ed_design.objects->cell->name), "far");
}

TEST_F(Placing, GetexPlacesWithOneProperty) {
    run(":point 100 100;:getex G 42 blk U9");
    DesignObject* u = find("U9");
    ASSERT_TRUE(u);
    ASSERT_TRUE(prop(u, "G"));
    EXPECT_STREQ(prop(u, "G")->value, "42");
    EXPECT_EQ(ed_vars.readproperties, VAR_NO);  // restored
    out.clear();
    run(":getex G 1");
    EXPECT_EQ(out, "\nIncorrect input, Failed to get symbol");
    // By drag: the property follows the placement.
    run(":getex G 7 blk U10");
    event(EV_LEFT_DOWN, 300, 200, MOD_LEFT);
    ASSERT_TRUE(find("U10"));
    ASSERT_TRUE(prop(find("U10"), "G"));
    EXPECT_STREQ(prop(find("U10"), "G")->value, "7");
}
