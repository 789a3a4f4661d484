// Colour files, the custom colours of the chooser and the colour dialog over the editor's table.
#include <functional>

#include "cmoption.h"
#include "colourtab.h"
#include "dialog_fixture.h"
#include "edcolour.h"
#include "edmem.h"
#include "edsettings.h"
#include "plat/app.h"
#include "plat/app/commdlg.h"

using namespace plat;

namespace {

// Runs each test with the schematic editor's settings and a fresh colour table. The table outlives
// a single test, so it is reset both before and after.
class Colours : public DialogFixture {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so the colour table is only
        // touched while the base's set-up is in force.
        DialogFixture::SetUp();
        io_set_editor_settings(schematic_settings());
        colour_table_reset();
    }
    void TearDown() override {
        colour_table_reset();
        DialogFixture::TearDown();
    }
    // Gives the entries different colours, so that swapped entries or swapped components show up.
    // Entry 1 is 11, 254, 7, which is the second line expected in the written file.
    static std::vector<ColourRecord> Distinct() {
        std::vector<ColourRecord> t;
        for (int i = 0; i < IO_COLOUR_COUNT; ++i) t.push_back({i * 11 % 256, 255 - i, i * 7});
        return t;
    }
    static bool Same(const ColourRecord& a, const ColourRecord& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    // In the dialog: the list's entry k chosen and the chooser's fields set to a colour.
    static void Choose(HWND d, int k, int r, int g, int b) {
        // The entry is selected before the fields are set, so the values typed in belong to entry
        // k. k is a position in the list, which is not the index in the colour table.
        SendDlgItemMessage(d, 101, LB_SETCURSEL, WPARAM(k), 0);
        SetDlgItemInt(d, COLOR_RED, UINT(r), FALSE);
        SetDlgItemInt(d, COLOR_GREEN, UINT(g), FALSE);
        SetDlgItemInt(d, COLOR_BLUE, UINT(b), FALSE);
    }
};

}  // namespace

TEST_F(Colours, AFileWrittenReadsBackAsTheSameColours) {
    const std::vector<ColourRecord> t = Distinct();
    ASSERT_EQ(color_file_write("round.txt", t.data()), 1);
    // Its own extension gives way to the colour files'.
    const std::string text = slurp(root / "work" / "round.col");
    // The first two records take 12 and 13 characters, 25 together. Each number has a tab before
    // it and a comma after it, including the last one on a line.
    EXPECT_EQ(text.substr(0, 25), "\t0,\t255,\t0,\n\t11,\t254,\t7,\n");
    // Filled with a colour that Distinct does not produce, so an entry the reader skipped would be
    // noticed.
    std::vector<ColourRecord> back(IO_COLOUR_COUNT, ColourRecord{1, 1, 1});
    char* full = nullptr;
    // The name is given without an extension and still finds "round.col". The full path comes back
    // in memory that the caller frees.
    EXPECT_EQ(color_file_read("round", &full, back.data()), COLOUR_FILE_READ);
    EXPECT_EQ(std::string(full), (root / "work" / "round.col").string());
    nu_free(full);
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) EXPECT_TRUE(Same(back[i], t[i])) << i;
}

// The reader fills the table entry by entry and keeps what it has read when it stops. A short file
// is a good result that leaves the later entries alone; a malformed line is a bad one, yet the
// entries before it are already changed.
TEST_F(Colours, ReadingStopsWhereTheFileEndsOrGoesWrong) {
    std::string ten, extra;
    for (int i = 0; i < 10; ++i) ten += "9, 9, 9,\n";
    // Uneven blanks and carriage returns are put in on purpose: the spacing between the numbers
    // must not matter.
    for (int i = 0; i < 22; ++i) extra += " 9,9,  9,\r\n";
    struct Case {
        const char* name;
        std::string text;
        // replaced is the number of leading entries expected to be 9, 9, 9. With the missing comma
        // in the third line it is 2, and the correct fourth line is not read any more.
        int result, replaced;
    } cases[] = {
        {"ten lines change only their entries", ten, COLOUR_FILE_READ, 10},
        {"text after 22 triples is ignored", extra + "trailing words\n1, 2, 3,\n", COLOUR_FILE_READ, 22},
        {"a missing comma stops the reading", "9, 9, 9,\n9, 9, 9,\n9 9, 9,\n9, 9, 9,\n", COLOUR_FILE_BAD, 2},
        {"an empty file changes nothing", "", COLOUR_FILE_READ, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(root / "home" / "set.col", c.text);
        std::vector<ColourRecord> t(IO_COLOUR_COUNT, ColourRecord{1, 2, 3});
        // Found along the command-file list ("~" is the home folder).
        EXPECT_EQ(color_file_read("set", nullptr, t.data()), c.result);
        for (int i = 0; i < IO_COLOUR_COUNT; ++i)
            EXPECT_TRUE(Same(t[i], i < c.replaced ? ColourRecord{9, 9, 9} : ColourRecord{1, 2, 3})) << i;
    }
    std::vector<ColourRecord> t(IO_COLOUR_COUNT, ColourRecord{1, 2, 3});
    // A file that is not found has a result of its own, apart from one with bad contents.
    EXPECT_EQ(color_file_read("nowhere", nullptr, t.data()), COLOUR_FILE_MISSING);
}

// Ties the colour file in homeset to the table compiled into the editor: a colour changed in one
// of them must be changed in the other too.
TEST_F(Colours, TheHomeSetsColourFileHoldsTheEditorsOwnColours) {
    std::vector<ColourRecord> t(IO_COLOUR_COUNT, ColourRecord{7, 7, 7});
    const std::string shipped = std::string(BRV_SOURCE_DIR) + "/homeset/durodid.col";
    ASSERT_EQ(color_file_read(shipped.c_str(), nullptr, t.data()), COLOUR_FILE_READ);
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) EXPECT_TRUE(Same(t[i], colour_table()[i])) << i;
}

// A null name stands for "durodid.col", and the variable "controldir" picks the folder: HOME the
// home folder, CURRENT the working folder.
TEST_F(Colours, WithoutANameTheFileGoesWhereTheControlDirectorySays) {
    ASSERT_EQ(builtin_set(builtin_find("controldir"), "HOME"), 0);
    ASSERT_EQ(color_file_write(nullptr, colour_table()), 1);
    EXPECT_TRUE(fs::exists(root / "home" / "durodid.col"));
    ASSERT_EQ(builtin_set(builtin_find("controldir"), "CURRENT"), 0);
    ASSERT_EQ(color_file_write(nullptr, colour_table()), 1);
    EXPECT_TRUE(fs::exists(root / "work" / "durodid.col"));
}

TEST_F(Colours, CustomColoursComeBackFromTheSettingsFile) {
    COLORREF out[16], in[16];
    // RGB puts red in the lowest byte, so entry 1, with 16, 254 and 0x80, is the number 0x80fe10.
    for (int i = 0; i < 16; ++i) out[i] = RGB(i * 16, 255 - i, 0x80);
    ASSERT_EQ(write_custom_colours(out), 1);
    char v[32] = "";
    // The keys count from 1 while the array counts from 0, so entry 1 is stored under
    // "CustomColor2".
    GetPrivateProfileString("CustomColorSet", "CustomColor2", "", v, sizeof v, path_settings_file());
    EXPECT_STREQ(v, "0x80fe10");
    read_custom_colours(in);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(in[i], out[i]) << i;
    // A null value removes the key. "CustomColor5" belongs to entry 4, which then reads back as 0,
    // black.
    ASSERT_TRUE(WritePrivateProfileString("CustomColorSet", "CustomColor5", nullptr, path_settings_file()));
    read_custom_colours(in);
    EXPECT_EQ(in[4], 0u);
}

TEST_F(Colours, SaveAndCloseWritesTheFileAndTheTableTakesTheColours) {
    // A copy, not a reference, because the dialog is about to change this entry in place.
    const ColourRecord before = colour_table()[19];
    act = [](HWND d) {
        Choose(d, 12, 10, 20, 30);  // "Wire", entry 19
        // Takes the colour in the fields over into the chosen entry; without it the fields would
        // be only typed in.
        SendMessage(d, WM_COMMAND, 149, 0);
    };
    const std::string dir = (root / "home").string();
    ASSERT_EQ(io_choose_colour(nullptr, colour_table(), dir.c_str()), 1);
    EXPECT_TRUE(Same(colour_table()[19], ColourRecord{10, 20, 30}));
    std::vector<ColourRecord> saved(IO_COLOUR_COUNT);
    ASSERT_EQ(color_file_read((root / "home" / "durodid.col").c_str(), nullptr, saved.data()), COLOUR_FILE_READ);
    EXPECT_TRUE(Same(saved[19], ColourRecord{10, 20, 30}));
    // Closed: nothing changes.
    colour_table_reset();
    // Closing by cancel returns 0 and leaves the table as the reset above made it.
    button = IDCANCEL;
    EXPECT_EQ(io_choose_colour(nullptr, colour_table(), dir.c_str()), 0);
    EXPECT_TRUE(Same(colour_table()[19], before));
}

TEST_F(Colours, AcceptWithoutASelectionChangesNothing) {
    act = [](HWND d) {
        Choose(d, 0, 1, 2, 3);
        // An index of -1 removes the selection again, while the fields keep 1, 2, 3. Taking them
        // over then has no entry to go to.
        SendDlgItemMessage(d, 101, LB_SETCURSEL, WPARAM(-1), 0);
        SendMessage(d, WM_COMMAND, 149, 0);
    };
    std::vector<ColourRecord> before(colour_table(), colour_table() + IO_COLOUR_COUNT);
    ASSERT_EQ(io_choose_colour(nullptr, colour_table(), (root / "work").c_str()), 1);
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) EXPECT_TRUE(Same(colour_table()[i], before[size_t(i)])) << i;
}

TEST_F(Colours, UpdateAllShowsTheNamedColoursAndUseDefaultsReadsTheFile) {
    std::string file;
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) file += "4, 5, 6,\n";
    put(root / "home" / "durodid.col", file);
    // Brings the colours just written into the table, so that it starts from 4, 5, 6 and not from
    // the built-in colours.
    io_load_colour_table(colour_table(), IO_COLOUR_COUNT);
    COLORREF shown = 0;
    // The order matters. 149 puts 50, 60, 70 into the dialog's working colours, 151 passes them to
    // the editor's table, and io_colour is read while the dialog is still open to prove it. Only
    // then does 146 load the defaults, which the cancel below discards.
    act = [&](HWND d) {
        Choose(d, 0, 50, 60, 70);
        SendMessage(d, WM_COMMAND, 149, 0);
        SendMessage(d, WM_COMMAND, 151, 0);
        shown = io_colour(0);
        SendMessage(d, WM_COMMAND, 146, 0);  // the defaults, on the working colours only
    };
    button = IDCANCEL;
    EXPECT_EQ(io_choose_colour(nullptr, colour_table(), (root / "work").c_str()), 0);
    EXPECT_EQ(shown, RGB(50, 60, 70));
    // "Update All" put the named colours into the table already; closing keeps that.
    EXPECT_TRUE(Same(colour_table()[0], ColourRecord{50, 60, 70}));
    // The same defaults again, this time confirmed with OK, so all entries become 4, 5, 6,
    // including entry 0 that still held 50, 60, 70.
    act = [](HWND d) { SendMessage(d, WM_COMMAND, 146, 0); };
    button = IDOK;
    ASSERT_EQ(io_choose_colour(nullptr, colour_table(), (root / "work").c_str()), 1);
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) EXPECT_TRUE(Same(colour_table()[i], ColourRecord{4, 5, 6})) << i;
}

TEST_F(Colours, AColourFileThatCannotBeSavedIsSaidAndTheTableStillChanges) {
    act = [](HWND d) {
        Choose(d, 1, 9, 8, 7);
        SendMessage(d, WM_COMMAND, 149, 0);
    };
    const std::string missing = (root / "no" / "such").string();
    // The result is 1 although nothing could be saved: the failure is reported in one message box
    // and does not undo the choice of colours.
    ASSERT_EQ(io_choose_colour(nullptr, colour_table(), missing.c_str()), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error Message: Failed to save color to " + missing + "/durodid.col");
    EXPECT_TRUE(Same(colour_table()[1], ColourRecord{9, 8, 7}));
}
