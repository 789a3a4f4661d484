// Which design the window edits: loading by name, descending into the schematic behind an
// instance and climbing back, command files and the working directory.
#include <unistd.h>

#include "cmload.h"
#include "editing_fixture.h"

namespace {

// Each test finds two schematics in the work folder: top.sch, which uses the block sub twice, and
// sub.sch, the circuit behind that block. They are drawn and written with the editor's own
// commands, after which the design is emptied, so a test has to load what it wants to edit.
class Loading : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        // A block whose schematic lies beside it, and a top level that uses it twice.
        put(root / "work" / "sub.sym",
            "[symbol2]\nbbox -20 -10 20 10\nport -20 0 45 0 a symbol 1 -20 0 0\nport 20 0 45 0 b symbol 2 20 0 "
            "0\n[layers]\nr 0 -20 -10 20 10\n");
        place("sub", 0, 0, "S1");
        place("sub", 200, 0, "S2");
        // The pins of sub lie 20 to either side of its origin, so this wire runs from the right
        // pin of S1 at x = 20 to the left pin of S2 at 200 - 20 = 180.
        wire({{20, 0}, {180, 0}}, "mid");
        run(":write " + (root / "work" / "top.sch").string());
        // Without this the contents of top would be written into sub.sch as well.
        db_free_design();
        place("blk", 0, 0, "B1");
        wire({{20, 0}, {100, 0}}, "inner");
        run(":write " + (root / "work" / "sub.sch").string());
        db_free_design();
        // Marked as unchanged, so that the first load of a test is not met by an offer to save the
        // leftovers.
        ed_design.modified = 0;
        out.clear();
    }
    // A null name becomes an empty string, since a std::string cannot be built from a null
    // pointer.
    static std::string fullname() { return ed_vars.fullname ? ed_vars.fullname : ""; }
    static std::string file_of(const std::string& p) { return fs::path(p).filename().string(); }
    EdExtents view() const {
        EdExtents e;
        io_get_extents(c, &e.left, &e.bottom, &e.right, &e.top);
        return e;
    }
};

}  // namespace

TEST_F(Loading, EditFindsTheSchematicOfANameWithAnotherExtension) {
    // There is no top.txt; the name without its extension leads to top.sch.
    run(":edit top.txt");
    EXPECT_EQ(file_of(fullname()), "top.sch");
    EXPECT_NE(find("S1"), nullptr);
    EXPECT_EQ(ed_design.modified, 0);
}

TEST_F(Loading, EditOfANameFoundNowhereStartsANewDesignOfThatName) {
    const fs::path here = fs::current_path();
    run(":edit nowhere/fresh");
    EXPECT_NE(out.find("\nNew file"), std::string::npos) << out;
    EXPECT_EQ(ed_design.objects, nullptr);
    EXPECT_EQ(file_of(fullname()), "fresh.sch");
    // The folder "nowhere" does not exist, and naming it must not move the working directory.
    EXPECT_EQ(fs::current_path(), here);
}

TEST_F(Loading, SubeditDescendsAndReturnRestoresTheParentAndItsView) {
    run(":edit top.sch");
    // A view chosen by the test, set before the descent, so that finding the same four numbers
    // after :return means they were kept and brought back.
    io_set_extents(c, -100, -50, 300, 250);
    const EdExtents before = view();
    select_add(find("S2"), &ed_design.selection);
    run(":subedit");
    EXPECT_EQ(file_of(fullname()), "sub.sch");
    EXPECT_NE(find("B1"), nullptr);
    // The schematic below replaces the parent in the design and is not added to it.
    EXPECT_EQ(find("S2"), nullptr);
    EXPECT_EQ(hierarchy_depth(), 1);
    // An edit below is offered for saving on the way back up.
    run(":point 0 100;:get blk B2");
    ASSERT_EQ(ed_design.modified, 1);
    // Answering no lets :return go on without saving: B2 must be missing from sub.sch at the end.
    box_answers = {ED_ID_NO};
    run(":return");
    EXPECT_EQ(file_of(fullname()), "top.sch");
    EXPECT_NE(find("S2"), nullptr);
    EXPECT_EQ(hierarchy_depth(), 0);
    const EdExtents after = view();
    EXPECT_EQ(std::make_tuple(after.left, after.bottom, after.right, after.top),
              std::make_tuple(before.left, before.bottom, before.right, before.top));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("This schematic has changed."), std::string::npos);
    EXPECT_EQ(slurp(root / "work" / "sub.sch").find("B2"), std::string::npos);
}

TEST_F(Loading, SubeditWithoutAnInstanceAndReturnAtTheTop) {
    run(":edit top.sch");
    // The selection is not empty but holds only a wire, which has no schematic to descend into.
    select_add(find("mid"), &ed_design.selection);
    run(":subedit");
    EXPECT_NE(out.find("\n\aNo current set to use.  Command aborted."), std::string::npos);
    EXPECT_EQ(file_of(fullname()), "top.sch");
    run(":return");
    EXPECT_EQ(boxes, std::vector<std::string>{"Already at top level of hierarchy."});
}

TEST_F(Loading, EditBelowTheTopWarnsThatTheWayBackIsForgotten) {
    run(":edit top.sch");
    select_add(find("S1"), &ed_design.selection);
    run(":subedit");
    // The first :edit is cancelled and must leave both the design and the depth as they were. The
    // second has no answer queued and goes through, which sets the depth back to 0. Each of them
    // asks, hence the two boxes.
    box_answers = {ED_ID_CANCEL};
    run(":edit top.sch");
    EXPECT_EQ(file_of(fullname()), "sub.sch");
    EXPECT_EQ(hierarchy_depth(), 1);
    EXPECT_NE(out.find("\n\aCommand aborted"), std::string::npos);
    run(":edit top.sch");
    EXPECT_EQ(file_of(fullname()), "top.sch");
    EXPECT_EQ(hierarchy_depth(), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("The schematic hierarchy has been descended.", 0), 0u);
}

TEST_F(Loading, CommandFilesRunOnlyTheirColonLines) {
    // A command may be indented, but the colon has to be the first character after the blanks. The
    // "#" line therefore does not run although it contains a colon.
    put(root / "work" / "cmds", "echo not run\n\n   :echo indented\n# :echo comment\n:echo last\n");
    run(":source cmds");
    EXPECT_NE(out.find("\nCommand file read from '"), std::string::npos);
    EXPECT_NE(out.find("\nindented\nlast"), std::string::npos) << out;
    EXPECT_EQ(out.find("not run"), std::string::npos);
    EXPECT_EQ(out.find("comment"), std::string::npos);
    // Only a start-up file is remembered, and "cmds" does not have such a name.
    EXPECT_EQ(startup_command_file(), nullptr);
    run(":source nothing-here");
    EXPECT_EQ(startup_command_file(), nullptr);
}

TEST_F(Loading, TheStartUpFileSourcedLastIsRemembered) {
    for (const char* name : {"durodid.rc", "DuroDid-mine.RC", "durodid.txt", "xdurodid.rc"})
        put(root / "work" / name, ":echo hi\n");
    // The cases build on one another, so their order matters. A start-up name begins with
    // "durodid" and ends in ".rc", in either case of letters. The last two fail on the ending and
    // on the beginning, and so leave the name from the second case in place.
    struct {
        const char* name;
        const char* remembered;
    } cases[] = {{"durodid.rc", "durodid.rc"},
                 {"DuroDid-mine.RC", "DuroDid-mine.RC"},
                 {"durodid.txt", "DuroDid-mine.RC"},
                 {"xdurodid.rc", "DuroDid-mine.RC"}};
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        run(std::string(":source ") + k.name);
        ASSERT_NE(startup_command_file(), nullptr);
        EXPECT_EQ(file_of(startup_command_file()), k.remembered);
    }
}

TEST_F(Loading, CdMovesTheWorkingDirectoryAndTheRelativeSearchEntries) {
    fs::create_directories(root / "work" / "deeper");
    // This symbol exists in the deeper folder only, so :get can find it only if the search entry
    // "." follows the change of directory.
    put(root / "work" / "deeper" / "only.sym", slurp(root / "work" / "blk.sym"));
    ASSERT_EQ(path_set_symbol_path("."), nullptr);
    run(":cd");
    EXPECT_NE(out.find("\nCurrent working directory is: " + (root / "work").string()), std::string::npos) << out;
    run(":cd deeper");
    EXPECT_EQ(fs::current_path(), root / "work" / "deeper");
    run(":point 0 0;:get only O1");
    EXPECT_NE(find("O1"), nullptr);
    out.clear();
    // A failed change reports itself and leaves the working directory where the last good one put
    // it.
    run(":cd no-such-folder");
    EXPECT_NE(out.find("\nCan't change directories to '"), std::string::npos);
    EXPECT_EQ(fs::current_path(), root / "work" / "deeper");
}
