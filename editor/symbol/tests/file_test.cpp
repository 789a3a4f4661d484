// The symbol file as the writer puts it down, read back by the editor core's reader and the
// netlisters' reading library, and the ways it reaches disk: :write, the copy buffer, the
// automatic backup and the emergency save, with a failed save that leaves the earlier file.
#include "symfixture.h"

#include <cerrno>
#include <cstring>

#include "edmem.h"
#include "pnl/pnl.h"
#include "plat/savefile.h"
#include "rdschsym.h"

using namespace symtest;

// Builds symbols in the editor's store, sends them to disk through the writer or an editor
// command, and compares the bytes found there. The fixture's write() returns the text of a saved
// file and read_back() refills the store from one, so that successive generations of a symbol can
// be compared. The tests share ed_design, ed_vars and the fixture's record of messages and
// questions, so a test that counts questions clears that record between steps. The tests of failed
// saves also install a write hook, which has to be taken out again before the next good save.
int NetlistExit(int code) { return code; }

namespace {

class SymbolFile : public SymbolEditor {
protected:
    // A symbol with one item of every kind, an attribute, a tool line and a comment.
    void draw_everything() {
        lines = {};
        // The name's text goes 6 units above the port's y: a port at 0 32 is written with its text
        // at 0 38.
        at({{0, 32}}, ":port input in");
        at({{32, 0}}, ":invisible undef gnd");
        at({{0, 0}, {64, 64}}, ":rectangle");
        at({{32, 32}, {48, 32}}, ":arc");
        at({{0, 0}, {16, 16}}, ":vector");
        at({{0, 96}, {96, 144}}, ":note a note");
        TextRecord* t = nullptr;
        text_append(8, 70, 50, 0, 1, "U1 amp", &t);
        // The item stands at 0 0 but its text at 8 70, and the file's "l" record carries the
        // text's position.
        zozuv_add_item(ITEM_LABEL, 50, 0, 1, point_new(0, 0), nullptr, t);
        PointNode* c = nullptr;
        point_append(64, 0, &c);
        point_append(80, 16, &c);
        zozuv_add_item(ITEM_CCHAIN, 3, 0, 0, c, nullptr, nullptr);
        run(":property A gain:10");
        text_append(0, 0, 0, 0, 0, "tool line", &ed_design.tools);
        text_append(0, 0, 0, 0, 0, "a comment", &ed_design.comments);
        // An empty symbol writes "uniq 0", so a value other than 0 shows that the number is really
        // written and read.
        ed_vars.uniqueid = 7;
    }
    // Saves the whole store under p and returns what is then on disk. The result is compared as
    // text, so spacing and order count too.
    std::string write(const fs::path& p) {
        char* found = nullptr;
        const char* r = zozuv_write_sym(p.c_str(), &found, sym_attributes(), ed_design.comments, ed_design.tools,
                                        sym_items(), SYM_CHAIN_ITEMS);
        // An EXPECT, because an ASSERT can't be used in a method that returns a value.
        EXPECT_NE(r, SYM_WRITE_FAILED) << zozuv_write_error();
        // The writer hands back the path in memory that the caller has to release.
        nu_free(found);
        return slurp(p);
    }
    // The store emptied and read back from a file as ":edit" reads it.
    void read_back(const fs::path& p) {
        // Emptied first, so that nothing in a later comparison can come from items still in
        // memory.
        zozuv_db_clear();
        char* full = nullptr;
        int bbox[4];
        ASSERT_EQ(read_symbol(p.c_str(), &full, &sym_items(), &sym_attributes(), bbox, nullptr, SYM_UNIQ,
                              &ed_design.comments, &ed_design.tools),
                  DB_DONE)
            << out;
        nu_free(full);
    }
};

// Fails every write of a save once this many bytes are down, as a full device does.
long long g_room = -1;
// The write that would cross the limit is refused whole. With g_room 40 and 30 bytes down, 10 more
// pass and 11 give ENOSPC; 0 refuses the first byte, and a negative g_room lets everything
// through.
int FullDevice(long long written, size_t size) {
    return g_room >= 0 && written + (long long)size > g_room ? ENOSPC : 0;
}

}  // namespace

TEST_F(SymbolFile, EveryRecordAsTheReaderExpectsIt) {
    draw_everything();
    // Records come out grouped by kind, not in the order drawn: the rectangle was drawn first, yet
    // "r" follows "a", "c", "l" and "n". In the box, the note's edge at 144 is rounded up to 160,
    // the next multiple of 32. The property text at y -27 does not count, or the lower bound would
    // be -32.
    EXPECT_EQ(write(root / "work" / "all.sym"),
              "[symbol2]\n"
              "bbox 0 0 96 160\n"
              "iport 32 6 100 0 gnd symbol 0 32 0 0\n"
              "port 0 38 100 0 in symbol 1 0 32 0\n"
              "uniq 7\n"
              "[tools]\n"
              "tool line\n"
              "[attributes]\n"
              "p 48 -27 100 0 1 gain:10\n"
              "[layers]\n"
              "<symbol>\n"
              "a 0 32 32 48 32 360\n"
              "c 3 64 0\n"
              "80 16\n"
              "_\n"
              "l 50 1 0 8 70 U1 amp\n"
              "n 0 96 96 144 100\n"
              "a note\n"
              "_\n"
              "r 0 0 0 64 64\n"
              "v 0 0 0\n"
              "16 16\n"
              "_\n"
              "[comments]\n"
              "a comment\n");
}

// With no item to set a bound, the box must be four zeros and not the starting values of a search
// for extremes. The headings stay even with nothing under them.
TEST_F(SymbolFile, AnEmptySymbolHasItsSectionsAndABoxOfZeros) {
    EXPECT_EQ(write(root / "work" / "empty.sym"),
              "[symbol2]\nbbox 0 0 0 0\nuniq 0\n[tools]\n[attributes]\n[layers]\n<symbol>\n[comments]\n");
}

TEST_F(SymbolFile, TheBoxIsRoundedOutwardToTheVisibleGrid) {
    struct Case {
        // The negative cases show that the lower bound is a true floor: -5 goes to -32, where a
        // division that cuts toward zero would give 0, and -33 goes to -64. A value already on the
        // grid, such as 0, stays.
        int x1, x2, grid, want1, want2;
    } cases[] = {{5, 70, 32, 0, 96}, {-5, 0, 32, -32, 0}, {-33, 33, 32, -64, 64}, {5, 70, 16, 0, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + ".." + std::to_string(c.x2) + " grid " + std::to_string(c.grid));
        zozuv_db_clear();
        ed_vars.visgridsize = c.grid;
        PointNode* p = nullptr;
        point_append(c.x1, 0, &p);
        point_append(c.x2, 0, &p);
        zozuv_add_item(ITEM_VCHAIN, 0, 0, 0, p, nullptr, nullptr);
        const std::string t = text();
        // "[symbol2]" and its newline take 10 characters, so a search from 11 finds the end of the
        // bbox line.
        EXPECT_EQ(t.substr(0, t.find('\n', 11)),
                  "[symbol2]\nbbox " + std::to_string(c.want1) + " 0 " + std::to_string(c.want2) + " 0");
    }
}

TEST_F(SymbolFile, PropertyVisibilityAndWhatIsLeftOut) {
    PropertyRecord* p = nullptr;
    // In the fifth field, flags 3 and 1 are written as 1, 2 alone as -1 and 0 as 0. PROP_MARKED
    // leaves no trace in the file.
    for (int flags : {3, 2, 0, 1 | PROP_MARKED})
        property_append(0, 0, 100, 0, 0, flags, nullptr, const_cast<char*>("v"), nullptr, const_cast<char*>("1"), 1,
                        &p);
    sym_attributes() = p;
    // A vector without points writes nothing.
    zozuv_add_item(ITEM_VCHAIN, 0, 0, 0, nullptr, nullptr, nullptr);
    const std::string t = text();
    EXPECT_NE(t.find("[attributes]\np 0 0 100 0 1 v:1\np 0 0 100 0 -1 v:1\np 0 0 100 0 0 v:1\np 0 0 100 0 1 v:1\n"),
              std::string::npos)
        << t;
    // The newline before "v" keeps the properties named v from matching, since their lines start
    // with "p".
    EXPECT_EQ(t.find("\nv "), std::string::npos) << t;
}

TEST_F(SymbolFile, TheCopyBufferHoldsTheSelectionInItsOwnBox) {
    draw_everything();
    // Newly drawn items are left selected, so without this the copy could hold more than the two
    // items chosen below.
    run(":unselect");
    zozuv_select(first_of(ITEM_RECT));
    zozuv_select(first_of(ITEM_VCHAIN));
    run(":copy f");
    const std::string t = slurp(root / "home" / "%copy.sym");
    // The rectangle alone sets this box; the whole symbol would give 0 0 96 160.
    EXPECT_EQ(t.substr(0, t.find('\n', 11)), "[symbol2]\nbbox 0 0 64 64");
    // The gain property is not selected and stays behind, so [layers] follows straight on
    // [attributes].
    EXPECT_NE(t.find("[attributes]\n[layers]"), std::string::npos) << t;
    EXPECT_EQ(t.find("port"), std::string::npos) << t;
}

TEST_F(SymbolFile, TheCoreReaderGivesBackWhatWasWritten) {
    draw_everything();
    const std::string first = write(root / "work" / "a.sym");
    read_back(root / "work" / "a.sym");
    EXPECT_EQ(ed_vars.uniqueid, 7);
    // The reader turns the list over: written again, every record is there, and a third
    // generation is the first again.
    const std::string second = write(root / "work" / "b.sym");
    // Compares lines without regard to order. A sorted vector keeps duplicates, so the three "_"
    // lines that end the curve, the note and the vector must be three again.
    auto sorted = [](const std::string& s) {
        std::vector<std::string> l;
        std::istringstream in(s);
        for (std::string x; std::getline(in, x);) l.push_back(x);
        std::sort(l.begin(), l.end());
        return l;
    };
    EXPECT_EQ(sorted(second), sorted(first));
    read_back(root / "work" / "b.sym");
    // Two reversals cancel out, so here the texts must match without sorting.
    EXPECT_EQ(write(root / "work" / "c.sym"), first);
}

TEST_F(SymbolFile, TheNetlistersReaderFindsThePortsAndAttributes) {
    draw_everything();
    run(":property A primitive:amp");
    write(root / "work" / "amp.sym");
    put(root / "work" / "top.sch",
        "[schematic2]\nver 40\nuniq 1\n[tools]\n[detail]\n[cell use]\nuse amp 0 0 100 0 A1\nxform 0 0 0\n"
        "[comments]\n");
    // The library looks up "top" and the symbol "amp" it uses by name, so the search path must
    // include the working directory where both were put.
    ASSERT_EQ(PSetPath("."), 0);
    PnlHandle top = xxreadfile(nullptr, "top", nullptr, 0);
    ASSERT_NE(top, nullptr) << slurp(root / "work" / "amp.sym");
    PnlHandle a1 = xxfindsym(top, "A1");
    ASSERT_NE(a1, nullptr);
    PnlHandle* ports = nullptr;
    const int n = xxporttbl(a1, &ports, nullptr, 0x8);
    std::vector<std::string> names;
    // The names are copied into strings before the table is released.
    for (int i = 0; i < n; ++i) names.emplace_back(xxname(ports[i], 0));
    xxfree(ports);
    // The invisible port is listed as well, so both the "iport" and the "port" records were
    // understood.
    EXPECT_EQ(names, std::vector<std::string>({"gnd", "in"}));
    // 1 is the number the writer puts after "symbol" for an input port.
    EXPECT_EQ(xxportio(xxfsp(a1, "in", 0)), 1);
    PnlHandle gain = xxfindprop(a1, "gain", 0);
    ASSERT_NE(gain, nullptr);
    EXPECT_STREQ(xxpropval(gain), "10");
    // This ends the life of the handles, so it comes after the last use of a1 and gain.
    xxfreeall();
    xxfreestatic();
}

TEST_F(SymbolFile, TextsTheFileCannotCarryAreRefusedAndTheFileStays) {
    put(root / "work" / "keep.sym", "earlier\n");
    TextRecord* t = nullptr;
    text_append(0, 6, 100, 0, 0, "two words", &t);
    // Blanks separate the fields of a port line, so a name of two words would shift the fields
    // behind it. A label may hold blanks because its text is the last thing on its line.
    zozuv_add_item(ITEM_PORT, 0, 0, 0, point_new(0, 0), zozuv_new_port_record(0, 0, t, 0, 0, nullptr), nullptr);
    char* found = nullptr;
    EXPECT_EQ(zozuv_write_sym((root / "work" / "keep.sym").c_str(), &found, nullptr, nullptr, nullptr, sym_items(),
                              SYM_CHAIN_ITEMS),
              SYM_WRITE_FAILED);
    EXPECT_NE(std::string(zozuv_write_error()).find("blank"), std::string::npos);
    EXPECT_EQ(slurp(root / "work" / "keep.sym"), "earlier\n");
}

TEST_F(SymbolFile, WriteAsksBeforeReplacingAnotherFileOnly) {
    draw_everything();
    put(root / "work" / "other.sym", "other\n");
    box_answers = {ED_ID_CANCEL};
    run(":write other");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("This file already exists."), std::string::npos);
    EXPECT_EQ(slurp(root / "work" / "other.sym"), "other\n");
    EXPECT_EQ(ed_design.modified, 1);
    boxes.clear();
    run(":write $fullname");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ed_design.modified, 0);
    const std::string saved = slurp(root / "work" / "sym.sym");
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the heading.
    EXPECT_EQ(saved.rfind("[symbol2]\n", 0), 0u);
    // Writing the current file again replaces it without a question.
    run(":erase");
    run(":write $fullname");
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(slurp(root / "work" / "sym.sym"), saved);
}

// The name typed is written; a file whose name differs from it only in case is asked about as
// an existing file and, when the user agrees, replaced by it.
// Opened and saved, a symbol keeps the order of its lines: two rounds give the same text.
TEST_F(SymbolFile, ASymbolOpenedAndSavedTwiceKeepsItsText) {
    put(root / "work" / "two.sym",
        "[symbol2]\nbbox -32 -32 32 32\nport -20 0 100 0 in symbol 1 -20 0 0\nport 20 0 100 0 out symbol 2 20 0 "
        "0\nuniq 0\n[attributes]\np 0 -20 50 0 1 gain:10\np 0 -30 50 0 0 note:ends in cr\r\n[layers]\n<symbol>\n"
        "l 100 7 0 0 0 amp\nl 100 7 0 0 9 second\nr 0 -20 -10 20 10\nr 0 -2 -1 2 1\n");
    read_back(root / "work" / "two.sym");
    // The comparisons start from this first written text, not from the input, which lacks the
    // [tools] and [comments] headings that the writer adds. Two ports, two labels and two
    // rectangles would show a swap within a kind.
    const std::string first = write(root / "work" / "one.sym");
    EXPECT_LT(first.find("port -20 0"), first.find("port 20 0")) << first;
    EXPECT_LT(first.find(" amp\n"), first.find(" second\n")) << first;
    read_back(root / "work" / "one.sym");
    EXPECT_EQ(write(root / "work" / "again.sym"), first);
    read_back(root / "work" / "again.sym");
    EXPECT_EQ(write(root / "work" / "third.sym"), first);
}

TEST_F(SymbolFile, WriteOfANameInAnotherCaseAsksAndReplacesThatFile) {
    draw_everything();
    put(root / "work" / "Other.sym", "other\n");
    box_answers = {ED_ID_CANCEL};
    run(":write other");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("This file already exists."), std::string::npos);
    EXPECT_EQ(slurp(root / "work" / "Other.sym"), "other\n");
    // This needs a file system that tells case apart; elsewhere "Other.sym" would answer to this
    // name too.
    EXPECT_FALSE(fs::exists(root / "work" / "other.sym"));
    boxes.clear();
    box_answers = {ED_ID_OK};
    run(":write other");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(slurp(root / "work" / "other.sym").rfind("[symbol2]\n", 0), 0u);
    EXPECT_FALSE(fs::exists(root / "work" / "Other.sym"));
}

TEST_F(SymbolFile, AFailedSaveLeavesTheEarlierFileAndTheSymbolModified) {
    draw_everything();
    run(":write $fullname");
    const std::string earlier = slurp(root / "work" / "sym.sym");
    ASSERT_EQ(ed_design.modified, 0);
    at({{200, 200}, {232, 232}}, ":rectangle");
    ASSERT_EQ(ed_design.modified, 1);
    // The file is longer than 200 bytes, so each limit stops the save: at once, early on, or among
    // the later records.
    for (long long room : {0LL, 40LL, 200LL}) {
        SCOPED_TRACE(room);
        g_room = room;
        plat::testing::SetSaveWriteHook(FullDevice);
        out.clear();
        boxes.clear();
        run(":write $fullname");
        // Taken out before the checks, because a failed ASSERT leaves the test and the hook would
        // then spoil the saves of later tests.
        plat::testing::SetSaveWriteHook(nullptr);
        EXPECT_EQ(slurp(root / "work" / "sym.sym"), earlier);
        EXPECT_EQ(ed_design.modified, 1);
        EXPECT_NE(out.find("Can't write file"), std::string::npos) << out;
        EXPECT_NE(out.find(std::strerror(ENOSPC)), std::string::npos) << out;
        ASSERT_EQ(boxes.size(), 1u);
    }
    // Nothing of the failed saves is left beside the file.
    int files = 0;
    // A temporary file left by any of the three rounds would raise the count above 1.
    for (auto& e : fs::directory_iterator(root / "work")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    run(":write $fullname");
    EXPECT_EQ(ed_design.modified, 0);
    EXPECT_NE(slurp(root / "work" / "sym.sym"), earlier);
}

TEST_F(SymbolFile, TheEmergencySaveWritesTheSymbolToTheBackupFolder) {
    // Unchanged: nothing is written.
    zozuv_disaster();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Design unchanged"), std::string::npos);
    draw_everything();
    boxes.clear();
    zozuv_disaster();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Saving design in backup directory"), std::string::npos);
    const fs::path saved = root / "home" / "bak" / "sym.sym";
    EXPECT_EQ(slurp(saved), text());
    EXPECT_NE(out.find(saved.string()), std::string::npos) << out;
    // The emergency save counts as a save and clears the flag, unlike the automatic backup, which
    // leaves it at 1.
    EXPECT_EQ(ed_design.modified, 0);
}

TEST_F(SymbolFile, TheBackupRunsEveryAutotimeMinutesOnAChangedSymbol) {
    run(":set autotime 1");
    zozuv_autobackup();
    EXPECT_FALSE(fs::exists(root / "home" / "bak" / "sym.sym"));  // unchanged
    draw_everything();
    // The call on the unchanged symbol did not count as a tick. Had it done so, this would be the
    // second and the backup would already be there.
    zozuv_autobackup();
    EXPECT_FALSE(fs::exists(root / "home" / "bak" / "sym.sym"));
    zozuv_autobackup();  // two ticks of 30 seconds
    EXPECT_EQ(slurp(root / "home" / "bak" / "sym.sym"), text());
    EXPECT_EQ(ed_design.modified, 1);
}
