// Finding instances by label, objects by property and the wires of a net; starting another
// program; making a block symbol on the spot.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "cmfind.h"
#include "editing_fixture.h"

namespace {

// Each test begins with five instances of the symbol blk in a row, nothing selected and an empty
// out. Tests drive the editor through run() with colon commands and judge it by selection(), by
// the text gathered in out and by the message boxes.
class Find : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        int x = 0;
        // The labels differ in first letter, length and case: the prefix "R" fits R1, R10 and R2,
        // but neither X1 nor r1x.
        for (const char* name : {"R1", "X1", "R10", "r1x", "R2"}) {
            place("blk", x, 0, name);
            x += 100;
        }
        select_clear();
        out.clear();
    }
    // The labels in design-list order that begin with the text.
    static std::vector<std::string> in_list_order(const std::string& start) {
        // The order is read from the design list itself, so the tests need not know at which end
        // place() puts a new object. rfind(start, 0) can match at position 0 only, which makes it
        // a prefix test. Every instance must carry a label here.
        std::vector<std::string> v;
        for (DesignObject* o = ed_design.objects; o; o = o->next)
            if (o->type == OBJ_INSTANCE && std::string(o->labels->text).rfind(start, 0) == 0)
                v.push_back(o->labels->text);
        return v;
    }
    static std::vector<std::string> selection() {
        // Sorting lets a test compare without knowing the order of selection. Duplicates stay, so
        // two wires of one net give the label twice, and an object without a label shows as "?".
        std::vector<std::string> v;
        for (DesignObject* o = ed_design.selection; o; o = o->sel_next)
            v.push_back(o->labels && o->labels->text ? o->labels->text : "?");
        std::sort(v.begin(), v.end());
        return v;
    }
};

}  // namespace

TEST_F(Find, FindlabelAndNextWalkTheInstancesWhoseLabelBeginsWithTheText) {
    // This has to come before the test's first search, because afterwards there is a text for
    // :next to go on with.
    run(":next");
    EXPECT_EQ(out, "\nNo string previously specified to search for");
    const std::vector<std::string> order = in_list_order("R");
    ASSERT_EQ(order.size(), 3u);
    run(":findlabel R");
    EXPECT_EQ(selection(), std::vector<std::string>{order[0]});
    // The plain :next passes order[1]; the one with C reaches order[2] and leaves that instance
    // alone in the selection.
    run(":next");
    run(":next C");
    EXPECT_EQ(selection(), std::vector<std::string>{order[2]});
    out.clear();
    // All three matches are used up, and the second :next fails like the first: the search does
    // not wrap round to order[0].
    run(":next;:next");
    EXPECT_EQ(out, "\nNo match found\nNo match found");
    // Asked for, and an empty word keeps the text.
    answers = {"X"};
    run(":unselect;:findlabel");
    EXPECT_EQ(selection(), std::vector<std::string>{"X1"});
    run(":unselect;:findlabel \"\"");
    EXPECT_EQ(selection(), std::vector<std::string>{"X1"});
}

TEST_F(Find, FindsymbolTakesTheWholeLabelInAnyCaseAndNextGoesBackToPrefixes) {
    run(":findsymbol r1");
    EXPECT_EQ(selection(), std::vector<std::string>{"R1"});
    // From there by prefix, letter case kept: "r1x" follows, never "R10".
    bool r1x_after = false;
    // The search goes forward from R1, so r1x can be found only if it lies later in the list. The
    // loop works that out from the list, and the expectation follows it.
    for (DesignObject* o = find("R1")->next; o; o = o->next) r1x_after = r1x_after || o == find("r1x");
    run(":unselect;:next");
    EXPECT_EQ(selection(), r1x_after ? std::vector<std::string>{"r1x"} : std::vector<std::string>{});
    run(":unselect;:findsymbol");
    EXPECT_EQ(selection(), std::vector<std::string>{});
}

TEST_F(Find, ANextThatFindsAnInstanceOutOfViewCentresTheViewOnIt) {
    // Its box: (2000, 1000) to (2040, 1020).
    place("blk", 2000, 1000, "FAR");
    // The view spans x 0 to 400 and y -100 to 200, so the new box lies well outside. Afterwards
    // the centre must be ((2000 + 2040) / 2, (1000 + 1020) / 2) = (2020, 1010) with the width
    // still 400: the view is moved, not zoomed.
    io_set_extents(c, 0, -100, 400, 200);
    run(":findsymbol far");
    int l, b, r, t;
    io_get_extents(c, &l, &b, &r, &t);
    EXPECT_EQ((l + r) / 2, 2020);
    EXPECT_EQ((b + t) / 2, 1010);
    EXPECT_EQ(r - l, 400);
    // One in view leaves the view as it is.
    run(":findsymbol FAR");
    int l2, b2, r2, t2;
    io_get_extents(c, &l2, &b2, &r2, &t2);
    EXPECT_EQ(std::make_tuple(l, b, r, t), std::make_tuple(l2, b2, r2, t2));
}

TEST_F(Find, FindbypropMatchesNameValueAndThePropertiesOfTheSymbol) {
    select_add(find("X1"), &ed_design.selection);
    run(":property A gain:7;:unselect");
    // No :unselect stands between the cases, so :findbyprop itself has to drop the earlier result:
    // "gain:70" expects nothing right after X1 was found. A name alone fits whatever its value.
    // Found labels are listed as selection() sorts them, capitals before small letters.
    struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"gain:7", {"X1"}}, {"gain:70", {}}, {"gain", {"X1"}}, {"G:1", {"R1", "R10", "R2", "X1", "r1x"}}, {"(x)G", {}}};
    for (auto& k : cases) {
        run(std::string(":findbyprop ") + k.text);
        EXPECT_EQ(selection(), k.found) << k.text;
    }
    out.clear();
    // A value without a name in front counts as no property at all.
    run(":findbyprop :7");
    EXPECT_EQ(out, "\nNo property passed");
}

TEST_F(Find, NodeSelectsEveryWireOfTheNet) {
    // The two "net" wires do not touch, with a gap from x = 80 to 120, so only the shared label
    // makes them one net.
    wire({{20, 0}, {80, 0}}, "net");
    wire({{120, 0}, {180, 0}}, "net");
    wire({{20, 40}, {80, 40}}, "other");
    select_clear();
    run(":node net");
    EXPECT_EQ(selection(), (std::vector<std::string>{"net", "net"}));
    // Without a name the net comes from the wire under the point: (50, 40) lies on "other", which
    // runs from x = 20 to 80 at y = 40. The point is used up by the command.
    run(":unselect;:point 50 40;:node");
    EXPECT_EQ(selection(), std::vector<std::string>{"other"});
    EXPECT_EQ(ed_design.digitised, nullptr);
    out.clear();
    // An unknown name gives one message. A point on empty ground gives two, the failed pick and
    // then the failed search.
    run(":unselect;:node nothing;:point 50 300;:node");
    EXPECT_EQ(out, "\nNo match found\n\aNo item selected.  Command aborted.\nNo match found");
}

TEST_F(Find, ExecStartsTheNetlisterOfTheLibraryChoiceWithTheSchematicWhole) {
    // A stand-in netlister on the path writes down what it was given.
    const fs::path bin = root / "bin";
    // The script writes to a .tmp file and renames it when done, so the waiting loop below cannot
    // read a half-written file. The brackets show where each argument begins and ends.
    put(bin / "sch2hxpi", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + (root / "args").string() +
                              ".tmp\"\nmv \"" + (root / "args").string() + ".tmp\" \"" + (root / "args").string() +
                              "\"\n");
    ::chmod((bin / "sch2hxpi").c_str(), 0755);
    // The environment belongs to the whole process, so the old path is kept and put back for later
    // tests.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "HXP"), 0);
    run(":exec ktinetlister " + (root / "with blank" / "top.sch").string());
    EXPECT_NE(out.find("  done."), std::string::npos) << out;
    // The started program may still be running when :exec returns. The loop waits at most 200 * 50
    // ms = 10 seconds and stops as soon as the file is there.
    for (int i = 0; i < 200 && !fs::exists(root / "args"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The folder name holds a blank, yet the path must arrive as one bracketed argument.
    EXPECT_EQ(slurp(root / "args"),
              "[-h0]\n[-QPSPICE,HXSPICE]\n[" + (root / "with blank" / "top.sch").string() + "]\n");
    ::setenv("PATH", old_path.c_str(), 1);
    run(":exec no-such-program here");
    EXPECT_EQ(boxes, std::vector<std::string>{"The call to another program failed"});
    boxes.clear();
    run(":exec");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Find, BlockMakesASymbolThatIsPlacedAndWrittenWithTheDesign) {
    ed_vars.visgridsize = 8;
    // The corners span 64 by 32, and the symbol is centred on its own origin, which gives the box
    // (-32, -16) to (32, 16) checked below.
    run(":point 100 100;:point 164 132;:block cell.sym");
    ASSERT_TRUE(menu_locked());
    // The command leaves the menu locked until this click sets the new symbol down.
    click(300, 200);
    DesignObject* placed = ed_design.objects;
    ASSERT_EQ(placed->type, OBJ_INSTANCE);
    EXPECT_STREQ(placed->cell->name, "cell");
    ASSERT_NE(cell_find("cell"), nullptr);
    const PointNode* a = placed->cell->proto->points;
    EXPECT_EQ(std::make_pair(a->x, a->y), std::make_pair(-32, -16));
    EXPECT_EQ(std::make_pair(a->next->x, a->next->y), std::make_pair(32, 16));
    EXPECT_EQ(ed_design.modified, 1);
    // Writing the design must also write the new symbol, as cell.sym in the same folder.
    run(":write " + (root / "work" / "withblock.sch").string());
    const std::string sym = slurp(root / "work" / "cell.sym");
    EXPECT_NE(sym.find("bbox -32 -16 32 16\n"), std::string::npos) << sym;
    // A name that is a symbol already changes nothing.
    const int before = objects();
    out.clear();
    run(":point 0 0;:point 10 10;:block blk");
    EXPECT_EQ(out, "\nThat already exists as a symbol");
    EXPECT_EQ(objects(), before);
    EXPECT_FALSE(menu_locked());
}
