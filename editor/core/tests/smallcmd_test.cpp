// The small commands: search path and directories, sleep, tool bars and windows, free texts
// placed and moved, ports brought in from a symbol, colour files, line styles, printing, the
// clipboard, the static menu bar and quit.
#include <sys/stat.h>

#include <QImage>

#include "cmplot.h"
#include "colourtab.h"
#include "editing_fixture.h"
#include "menufile.h"
#include "plat/clipboard.h"
#include "plat/clock.h"
#include "plat/print.h"
#include "plat/window.h"
#include "undodb.h"

namespace {

// Adds to the editing fixture two helpers that turn label positions into strings, so that a single
// comparison checks a text and its place together.
class Small : public Editing {
protected:
    // Texts of the design, "text@x,y", sorted.
    static std::vector<std::string> texts() {
        // Sorting keeps the checks independent of the order in which the design links its objects.
        std::vector<std::string> v;
        for (DesignObject* o = ed_design.objects; o; o = o->next)
            if (o->type == OBJ_TEXT && o->labels)
                v.push_back(std::string(o->labels->text) + "@" + std::to_string(o->labels->x) + "," +
                            std::to_string(o->labels->y));
        std::sort(v.begin(), v.end());
        return v;
    }
    // Reads the first label alone, and the object must have one: there is no check for null here.
    static std::string label_at(const DesignObject* o) {
        return std::to_string(o->labels->x) + "," + std::to_string(o->labels->y);
    }
};

}  // namespace

// The index is checked before the option, so "-1 child" and "x child" complain of the index. "3"
// has a good index and no option, and "horizontally" is not taken for a known word. Only the first
// two rows get as far as the creation that fails.
TEST_F(Small, ToolbarNeverMakesOneAndSaysWhy) {
    struct {
        const char* args;
        const char* box;
    } cases[] = {{"2 Vertical", "Failed to create Toolbar"},
                 {"0 customize", "Failed to create Toolbar"},
                 {"-1 child", "Invalid toolbar index"},
                 {"x child", "Invalid toolbar index"},
                 {"0 float", "Invalid toolbar option"},
                 {"0 horizontally", "Invalid toolbar option"},
                 {"3", "Invalid toolbar option"}};
    for (auto& k : cases) {
        // Both lists grow with each box shown, so without clearing them the comparison with
        // exactly one entry would fail from the second row on.
        boxes.clear();
        captions.clear();
        run(std::string(":toolbar ") + k.args);
        EXPECT_EQ(boxes, std::vector<std::string>{k.box}) << k.args;
        EXPECT_EQ(captions, std::vector<std::string>{"Toolbar Error"}) << k.args;
    }
}

TEST_F(Small, SleepWaitsOnTheTickClockAndNotAtAllForNothing) {
    plat::DWORD now = 5000;
    int reads = 0;
    // Time moves only when it is read, 100 ticks a reading, so the count of readings shows whether
    // the command waited and the distance shows for how long.
    plat::SetTickSource([&] {
        ++reads;
        return now += 100;
    });
    // Zero, negative, absent and non-numeric arguments must all return before the clock is looked
    // at. The counter is not reset between them, so one stray reading would fail every later case
    // too.
    for (const char* none : {":sleep 0", ":sleep -3", ":sleep", ":sleep soon"}) {
        run(none);
        EXPECT_EQ(reads, 0) << none;
    }
    const plat::DWORD start = now;
    // 1.5 seconds are 1500 ticks. At 100 a reading the bounds below allow 15 to 17 readings:
    // enough to cover the wait, with room for the reading that starts it.
    run(":sleep 1.5");
    // The source refers to locals of this test, so it is taken out before they go out of scope.
    plat::SetTickSource(nullptr);
    EXPECT_GE(now - start, 1500u);
    EXPECT_LT(now - start, 1800u);
}

TEST_F(Small, DelpathdirTakesOneDirectoryOffTheSymbolPath) {
    fs::create_directories(root / "work" / "two words");
    // The plus sign joins two directories, and a null return means the path was accepted. The
    // blank in the second name checks that the command takes the rest of its line as one
    // directory.
    ASSERT_EQ(path_set_symbol_path((".+" + (root / "work" / "two words").string()).c_str()), nullptr);
    run(":delpathdir " + (root / "elsewhere").string());
    EXPECT_NE(out.find("\nDirectory `" + (root / "elsewhere").string() + "' is not on the search path"),
              std::string::npos)
        << out;
    run(":delpathdir " + (root / "work" / "two words").string());
    EXPECT_NE(out.find("\nSearch path updated"), std::string::npos);
    out.clear();
    run(":path");
    // The entry given as "." is listed as the full working directory, and the directory with the
    // blank is gone.
    EXPECT_EQ(out, "\n" + (root / "work").string());
    // Without an argument the command asks for the directory. Taking off the last entry leaves an
    // empty path, which prints as a bare newline.
    answers = {"."};
    run(":delpathdir");
    out.clear();
    run(":path");
    EXPECT_EQ(out, "\n");
}

TEST_F(Small, TransferfocusNamesAmbiguousAndMissingWindows) {
    // Windows left by another test could match the titles looked for here, so the list is emptied
    // first and again at the end.
    plat::ResetWindowsForTests();
    plat::WNDCLASS wc;
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "SmallTestWindow";
    plat::RegisterClass(wc);
    std::vector<plat::HWND> made;
    // The beginning of a title is enough when it fits one window: "Alphab" finds "Alphabet", while
    // "Alpha" begins three titles and is refused.
    for (const char* title : {"Editor", "Alpha one", "Alpha two", "Alphabet"})
        made.push_back(plat::CreateWindowEx(0, "SmallTestWindow", title, plat::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                            nullptr, nullptr, nullptr, nullptr));
    Canvas frame{};
    frame.window = made[0];
    set_frame_context(&frame);
    run(":transferfocus   Alpha");
    run(":transferfocus Gamma");
    run(":transferfocus Alpha one");
    run(":transferfocus Alphab");
    // The blanks typed before Alpha are not part of the quoted name. The two commands that found
    // their window add nothing to the messages.
    EXPECT_EQ(out, "\n'Alpha': Ambiguous window name\n'Gamma': No such window");
    // The frame is a local variable, so the editor must let go of it before the test returns.
    set_frame_context(nullptr);
    for (plat::HWND w : made) plat::DestroyWindow(w);
    plat::ResetWindowsForTests();
}

TEST_F(Small, TextAtThreePointsAsksTwiceAndAnAbortKeepsWhatWasPlaced) {
    // The command's argument serves the first point and the one queued answer the second. With no
    // answer left for the third, the command stops there, yet all three points are used up.
    run(":point 10 10;:point 50 10;:point 90 10");
    answers = {"second"};  // the third question is refused
    run(":text first");
    EXPECT_EQ(texts(), (std::vector<std::string>{"first@10,10", "second@50,10"}));
    EXPECT_EQ(ed_design.digitised, nullptr);
    // Of the texts placed, only the last remains the current set.
    ASSERT_EQ(selected(), 1);
    EXPECT_STREQ(ed_design.selection->labels->text, "second");
    EXPECT_EQ(ed_design.modified, 1);
    // Every text takes the style the first had.
    EXPECT_EQ(ed_design.selection->labels->size, ed_vars.textsize);
}

TEST_F(Small, AnEmptyTextPlacesNothingAndADraggedOneGoesWhereItIsDropped) {
    run(":text");
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(selected(), 0);
    EXPECT_FALSE(menu_locked());
    // Snapping goes to the nearest multiple of 16: 100 is 6.25 steps and falls to 96, 90 is 5.6
    // steps and rises to 96.
    ed_vars.snapgridsize = 16;
    run(":text dragged");
    EXPECT_TRUE(menu_locked());
    // While it is dragged the text is not yet in the design's list; it enters when it is dropped.
    EXPECT_EQ(objects(), 0);
    event(EV_MOTION, 100, 90);
    click(100, 90);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(texts(), std::vector<std::string>{"dragged@96,96"});
    EXPECT_EQ(selected(), 1);
    // The text edited in its dialog before the drag was freed, and another took its place in
    // memory: no entry of its edits may stay for undo to write into.
    std::vector<int> kinds;
    for (const UndoEntry* e = undo_current_step(); e; e = e->next) kinds.push_back(e->kind);
    EXPECT_EQ(kinds, std::vector<int>{UNDO_CREATED});
    run(":undo");
    EXPECT_EQ(objects(), 0);
    run(":undo");
    EXPECT_EQ(texts(), std::vector<std::string>{"dragged@96,96"}) << "a second undo redoes";
}

TEST_F(Small, MovetextMovesTheLabelsTogetherOrOneAtATime) {
    // Unselecting at the end lets the test build the current set itself from both texts.
    run(":point 0 0;:text a;:point 0 50;:text b;:unselect");
    DesignObject* a = nullptr;
    DesignObject* b = nullptr;
    for (DesignObject* o = ed_design.objects; o; o = o->next) (std::string(o->labels->text) == "b" ? b : a) = o;
    ASSERT_TRUE(a && b);
    select_add(a, &ed_design.selection);
    select_add(b, &ed_design.selection);
    ASSERT_EQ(builtin_set(builtin_find("grouptext"), "YES"), 0);
    // Two points give the shift from the first to the second, here (10, 20), and it applies to
    // every selected label: (0, 50) becomes (10, 70).
    run(":point 0 0;:point 10 20;:movetext");
    EXPECT_EQ(label_at(a), "10,20");
    EXPECT_EQ(label_at(b), "10,70");
    // The object's own point must follow its label, or the two would drift apart.
    EXPECT_EQ(a->points->x, 10);
    // grouptext NO: each label is dragged on its own, the other waits.
    ASSERT_EQ(builtin_set(builtin_find("grouptext"), "NO"), 0);
    // The labels are dragged in the order of the selection list, so the order is read from the
    // list and not assumed from the order of adding.
    DesignObject* first = ed_design.selection;
    DesignObject* second = first->sel_next;
    const std::string second_at = label_at(second);
    run(":movetext");
    ASSERT_TRUE(menu_locked());
    event(EV_MOTION, 30, 30);
    click(30, 30);
    // Dropping the first label starts the drag of the second at once, so the menu stays locked
    // until the second click.
    ASSERT_TRUE(menu_locked());
    EXPECT_EQ(label_at(second), second_at);
    event(EV_MOTION, 40, 160);
    click(40, 160);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(label_at(first), "30,30");
    EXPECT_EQ(label_at(second), "40,160");
    EXPECT_EQ(selected(), 2);
    // Undone, the label moved last is back where it was.
    run(":undo");
    EXPECT_EQ(label_at(second), second_at);
}

TEST_F(Small, MovetextOnNotesSaysSoOnce) {
    // Two notes are selected so that a message given for each object would show up twice.
    for (int y : {0, 100}) {
        TextRecord* lines = nullptr;
        text_append(8, y + 30, 100, 0, 3, "note", &lines);
        PointNode* pts = nullptr;
        for (auto [px, py] : {std::pair{0, y}, {80, y + 40}}) point_append(px, py, &pts);
        select_add(db_add_object(OBJ_NOTE, 0, pts, 100, 0, lines, nullptr, nullptr, &ed_design.objects),
                   &ed_design.selection);
    }
    run(":movetext");
    EXPECT_EQ(out, "\n\aYou cannot move text in a notebox.\n\aNo text to move.  Command aborted.");
}

TEST_F(Small, ImportBringsAPortForEachPinOfASymbol) {
    // Import places one of these four symbols for each pin, so they must be found in the working
    // directory. Each has a single pin and a small box.
    for (const char* port : {"unhier", "inhier", "outhier", "bihier"})
        put(root / "work" / (std::string(port) + ".sym"),
            "[symbol2]\nbbox -8 -4 8 4\nport 0 0 45 0 p symbol 0 0 0 0\n[layers]\nr 0 -8 -4 8 4\n");
    // The number after "symbol" picks the port: 1 gives inhier, 2 outhier, 3 bihier and 0 unhier,
    // as the sorted list below shows.
    put(root / "work" / "four.sym",
        "[symbol2]\nbbox -40 -20 40 20\nport -40 0 45 0 a symbol 1 -40 0 0\nport 40 0 45 0 b symbol 2 40 0 0\n"
        "port 0 20 45 0 c symbol 3 0 20 0\nport 0 -20 45 0 d symbol 0 0 -20 0\n[layers]\nr 0 -40 -20 40 20\n");
    // With a point given the ports are placed at once; without one, as further down, they hang on
    // the cursor until a click or an abort.
    run(":point 200 100;:import four.sym");
    ASSERT_EQ(objects(), 4);
    EXPECT_EQ(selected(), 4);
    std::vector<std::string> kinds;
    for (DesignObject* o = ed_design.objects; o; o = o->next)
        kinds.push_back(std::string(o->cell->name) + ":" + o->labels->text);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"bihier:c", "inhier:a", "outhier:b", "unhier:d"}));
    EXPECT_EQ(ed_design.modified, 1);
    // Dragged and refused, the ports go and leave the current set empty.
    run(":unselect;:import four");
    ASSERT_TRUE(menu_locked());
    EXPECT_EQ(selected(), 4);
    event(EV_RIGHT_DOWN, 100, 100);
    event(EV_RIGHT_UP, 100, 100);
    EXPECT_FALSE(menu_locked());
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(objects(), 4);
    run(":import four");
    click(300, 200);
    // The aborted import added nothing, so the four ports from the first import and four from this
    // one make eight.
    EXPECT_EQ(objects(), 8);
}

TEST_F(Small, CloadReplacesTheEntriesItHoldsAndNamesFailures) {
    std::string ten;
    // Row i holds red i, green i + 1 and blue 7, so a row stored in the wrong entry or a swapped
    // column shows in the green check.
    for (int i = 0; i < 10; ++i) ten += "\t" + std::to_string(i) + ",\t" + std::to_string(i + 1) + ",\t7,\n";
    put(root / "work" / "ten.col", ten);
    colour_table_reset();
    // A copy of the first entry beyond the ten rows, taken before loading, to show that a short
    // file leaves the rest of the table alone.
    const ColourRecord eleventh = colour_table()[10];
    run(":cload ten");
    EXPECT_NE(out.find("\nCommand file read from '" + (root / "work" / "ten.col").string() + "'"), std::string::npos)
        << out;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(colour_table()[i].green, i + 1) << i;
    EXPECT_EQ(colour_table()[10].red, eleventh.red);
    // The second row lacks the comma after 5 and stops the reading. The first row has been stored
    // by then and stays: a failed load is not rolled back.
    put(root / "work" / "bad.col", "1, 2, 3,\n4, 5 6,\n");
    run(":cload bad.col");
    EXPECT_NE(out.find("\nError reading file '"), std::string::npos);
    EXPECT_EQ(colour_table()[0].blue, 3);
    run(":cload missing");
    EXPECT_NE(out.find("\nCan't read file 'missing' : "), std::string::npos) << out;
    // The colour table outlives the test, so its defaults are put back for whatever runs next.
    colour_table_reset();
}

TEST_F(Small, LinestyleAsksOnceAndGivesTheRestTheSameColour) {
    run(":linestyle");
    EXPECT_EQ(boxes, std::vector<std::string>{"Please select a line."});
    DesignObject* w1 = wire({{0, 0}, {100, 0}}, "n1");
    DesignObject* w2 = wire({{0, 50}, {100, 50}}, "n2");
    DesignObject* r = place("rm", 200, 0, "R1");
    ASSERT_TRUE(w1 && w2 && r);
    // The set mixes two wires with a symbol, so two colour entries are concerned, yet the dialog
    // may open only once.
    for (DesignObject* o : {w1, w2, r}) select_add(o, &ed_design.selection);
    // With the control directory set to the current one, the settings go to this file in the
    // working directory, where the test can read them back.
    put(root / "work" / "durodid.rc", "");
    ASSERT_EQ(builtin_set(builtin_find("controldir"), "CURRENT"), 0);
    // Starting from 0 makes the width of 1 checked below a visible change made by the command.
    ed_vars.lwidth = 0;
    int dialogs = 0;
    plat::SetModalHook([&](const plat::ModalRequest&) {
        ++dialogs;
        plat::SendDlgItemMessage(plat::CurrentModalDialog(), 1179, plat::LB_SETCURSEL, 2, 0);  // light red
        return int(plat::IDOK);
    });
    colour_table_reset();
    run(":linestyle");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ed_vars.lwidth, 1);
    for (int index : {COL_WIRE, COL_SYMBOL}) {
        EXPECT_EQ(colour_table()[index].red, 255) << index;
        EXPECT_EQ(colour_table()[index].green, 0) << index;
    }
    EXPECT_NE(slurp(root / "work" / "durodid.rc").find(":set lwidth 1\n"), std::string::npos);
    colour_table_reset();
}

TEST_F(Small, PlotPrintsTheDesignOnOnePage) {
    const std::string pdf = (root / "work" / "plot.pdf").string();
    set_frame_context(c);
    bool asked = false;
    plat::SetModalHook([&](const plat::ModalRequest& r) {
        // Any dialog but the print dialog is cancelled, so an unexpected one cannot pass for the
        // answer that names the output file.
        if (r.templateName != "PrintDlg") return int(plat::IDCANCEL);
        asked = true;
        plat::AnswerPrintDialog(pdf.c_str());
        return int(plat::IDOK);
    });
    run(":plot");
    EXPECT_TRUE(asked);
    std::string bytes = slurp(pdf);
    ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    // The first plot is of an empty design and still yields a PDF. Its size is the baseline: the
    // second plot writes to the same file and must be larger for the symbol and wire.
    const std::size_t empty_size = bytes.size();
    place("rm", 0, 0, "R1");
    wire({{16, 0}, {120, 0}, {120, 80}}, "n1");
    run(":plot");
    bytes = slurp(pdf);
    EXPECT_GT(bytes.size(), empty_size);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    // Cancelled, nothing is printed and nothing is said.
    fs::remove(pdf);
    plat::SetModalHook([](const plat::ModalRequest&) { return int(plat::IDCANCEL); });
    run(":plot;:setupplotter");
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(boxes, std::vector<std::string>{});
    set_frame_context(nullptr);
}

TEST_F(Small, CopyclipPutsThePictureOfTheViewOnTheClipboard) {
    place("rm", 200, 150, "R1");
    run(":copyclip");
    const std::vector<unsigned char> dib = plat::GetClipboardData(plat::CF_DIB);
    const QImage picture = plat::ImageFromPackedDib(dib.data(), dib.size());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 400);
    EXPECT_EQ(picture.height(), 300);
    // The symbol stands at the middle of the 400 by 300 picture, so this 60 by 60 window covers it
    // whichever way the rows run. The mask drops the alpha byte, so opaque black does not count as
    // drawn.
    int lit = 0;
    for (int y = 120; y < 180; ++y)
        for (int x = 170; x < 230; ++x) lit += (picture.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 10);
}

TEST_F(Small, RemmenuTakesTheStaticMenuBarAway) {
    put(root / "work" / "bar.mnu", "[pmenu]\ncolumns 1 1\n[text use]\ntext Go\nstring :echo go\n");
    ASSERT_EQ(path_set_k_path("."), nullptr);
    // Being static, the counter can be used by a hook that captures nothing. A menu shown adds one
    // and a null menu takes one off, so showing the bar and removing it balance at 0.
    static int shown = 0;
    io_set_built_menu_hook([](Canvas*, plat::HMENU m) {
        shown += m ? 1 : -1;
        return 1;
    });
    run(":mload bar");
    ASSERT_NE(menu_static_bar(), nullptr) << out;
    run(":remmenu");
    EXPECT_EQ(menu_static_bar(), nullptr);
    EXPECT_EQ(shown, 0);
    io_set_built_menu_hook(nullptr);
}

TEST_F(Small, QuitAsksAboutAChangedDesignAndLeavesItUnchanged) {
    place("rm", 0, 0, "R1");
    ASSERT_EQ(ed_design.modified, 1);
    box_answers = {ED_ID_CANCEL};
    run(":quit");
    EXPECT_EQ(ed_design.modified, 1);
    // No discards the changes by clearing the modified mark, which is why the third quit below
    // asks nothing and the count of boxes stays at two.
    box_answers = {ED_ID_NO};
    run(":quit");
    EXPECT_EQ(ed_design.modified, 0);
    EXPECT_EQ(boxes.size(), 2u);
    run(":quit");
    EXPECT_EQ(boxes.size(), 2u);
}

// ":symbol" writes a block symbol of the design; an existing one of that name is replaced
// only when the user says Yes.
TEST_F(Small, SymbolAsksBeforeItReplacesAnExistingFile) {
    place("blk", 100, 100, "B1");
    const fs::path file = root / "work" / "blocky.sym";
    const std::string old = "[symbol2]\nbbox 0 0 1 1\n";
    put(file, old);
    const struct {
        int answer;
        bool replaced;
    } cases[] = {{ED_ID_NO, false}, {ED_ID_YES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        boxes.clear();
        out.clear();
        box_answers = {c.answer};
        // Each run digitises its own two corners, since the command needs the rectangle anew every
        // time.
        run(":point 0 0;:point 64 32;:symbol blocky");
        // Stops the test here if no question came, because the next line reads the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Replace Existing file\n" + file.string());
        EXPECT_EQ(out.find("\nSymbol not saved") != std::string::npos, !c.replaced) << out;
        EXPECT_EQ(slurp(file) == old, !c.replaced);
    }
    // The box is the rectangle's size with its corner on the visible grid.
    const int g = ed_vars.visgridsize;
    // The corners 64 by 32 apart are shifted by one grid step: a grid of 16 would give "bbox 16 16
    // 80 48".
    const std::string box = "bbox " + std::to_string(g) + " " + std::to_string(g) + " " + std::to_string(64 + g) + " " +
                            std::to_string(32 + g);
    EXPECT_NE(slurp(file).find(box), std::string::npos) << slurp(file);
    // A new name is written without a question.
    boxes.clear();
    run(":point 0 0;:point 32 32;:symbol fresh");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(root / "work" / "fresh.sym"));
}
