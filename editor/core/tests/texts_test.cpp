// Texts, labels and notes: the attributes of the current set's texts, new labels for its
// objects, note boxes filled line by line, and the element documentation behind the Info button.
#include <sys/stat.h>

#include "cmnote.h"
#include "editing_fixture.h"
#include "elemdoc.h"
#include "plat/msgbox.h"
#include "textattr.h"

namespace {

// Fixture for the text tests. Its helpers read the global ed_design directly, so a test sees what
// a command left in the design. The object pointers they return belong to that design, so call
// note() again after an undo or a reload instead of keeping an old pointer.
class Texts : public Editing {
protected:
    // Two free texts, selected.
    void two_texts() {
        // The loop value is both the height and the choice of wording: 0 makes "lower" and 100
        // makes "upper". Both start at size 100, orientation 0 and justification 3, which sizes()
        // reports as "lower:100/0/3".
        for (int y : {0, 100}) {
            // A new empty list head on each pass gives each object a list with a single record of
            // its own.
            TextRecord* t = nullptr;
            text_append(10, y, 100, 0, 3, y ? "upper" : "lower", &t);
            select_add(db_add_object(OBJ_TEXT, 0, point_new(10, y), 100, 0, t, nullptr, nullptr, &ed_design.objects),
                       &ed_design.selection);
        }
    }
    // Gives one entry for each labelled object, as text:size/orientation/justification, from the
    // first record of its label list only. Further lines of a note do not appear here; lines()
    // reads those.
    static std::vector<std::string> sizes() {
        std::vector<std::string> v;
        for (DesignObject* o = ed_design.objects; o; o = o->next)
            if (o->labels)
                v.push_back(std::string(o->labels->text) + ":" + std::to_string(o->labels->size) + "/" +
                            std::to_string(o->labels->orientation) + "/" + std::to_string(o->labels->justification));
        // Sorted by text, so the expectations do not depend on the order of the object list.
        std::sort(v.begin(), v.end());
        return v;
    }
    // Returns the first note in the object list, or null when there is none, so tests assert on it
    // before following the pointer.
    static DesignObject* note() {
        for (DesignObject* o = ed_design.objects; o; o = o->next)
            if (o->type == OBJ_NOTE) return o;
        return nullptr;
    }
    static std::vector<std::string> lines(const DesignObject* o) {
        std::vector<std::string> v;
        for (const TextRecord* t = o->labels; t; t = t->next) v.push_back(t->text);
        return v;
    }
};

}  // namespace

TEST_F(Texts, TypedValuesTakeAWholeWordOrAUniqueStart) {
    // A start that fits several words is refused: "o" could be on or off, while "bo" can only be
    // one vertical word. Case is ignored, as "CAP" shows. A scale of 10000 is still taken and
    // 10001 is not; 19 is too small. Justifications are the vertical value plus the horizontal
    // one, so bottom (3) with center (1) makes 4.
    struct {
        int kind;
        const char* text;
        int value;  // -1: refused
    } cases[] = {{ATTR_VERTICAL, "b", -1},   {ATTR_VERTICAL, "bo", 3},          {ATTR_VERTICAL, "center", 6},
                 {ATTR_VERTICAL, "CAP", 9},  {ATTR_HORIZONTAL, "c", 1},         {ATTR_JUSTIFICATION, "topr", 14},
                 {ATTR_SCALE, "19", -1},     {ATTR_SCALE, "10000", 10000},      {ATTR_SCALE, "10001", -1},
                 {ATTR_VISIBILITY, "o", -1}, {ATTR_ORIENTATION, "sideways", -1}};
    for (auto& k : cases) {
        int acc = 0;
        // The return value tells whether the text was read and acc receives the number, so a
        // refusal is told apart from a legitimate value of 0.
        const int n = parse_text_attribute(k.kind, &acc, k.text);
        EXPECT_EQ(n ? acc : -1, k.value) << k.text;
    }
}

TEST_F(Texts, ModtextWithAScaleChangesEveryTextWithoutAsking) {
    two_texts();
    // A negative size marks a hidden text. The newest selected text heads the set, so this hides
    // "upper"; the new scale must keep the sign, turning -100 into -250.
    ed_design.selection->labels->size = -100;  // hidden stays hidden
    // Prompts take their replies from this queue, so an entry still there afterwards proves that
    // nothing was asked.
    answers = {"never asked"};
    run(":modtext 3 250");
    EXPECT_EQ(sizes(), (std::vector<std::string>{"lower:250/0/3", "upper:-250/0/3"}));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(ed_design.modified, 1);
    // One undo step covers both texts. The hidden one returns to -100, because that size was set
    // before the command ran.
    run(":undo");
    EXPECT_EQ(sizes(), (std::vector<std::string>{"lower:100/0/3", "upper:-100/0/3"}));
}

TEST_F(Texts, ModtextAsksWhatTheArgumentLeavesOpenForEachTextOrOnce) {
    two_texts();
    ASSERT_EQ(builtin_set(builtin_find("grouptext"), "NO"), 0);
    // Four replies for each text: horizontal, vertical, scale, visibility; the orientation came
    // with the command. Right and top make 14, left and cap make 9. The empty reply leaves the
    // first text visible, and "off" turns 300 into -300.
    answers = {"right", "top", "120", "", "left", "cap", "300", "off"};
    run(":modtext 0 up");
    EXPECT_TRUE(answers.empty());
    std::vector<std::string> got = sizes();
    // Either text may be asked about first, so both ways of dealing out the two sets of replies
    // are accepted.
    EXPECT_TRUE(got == (std::vector<std::string>{"lower:-300/1/9", "upper:120/1/14"}) ||
                got == (std::vector<std::string>{"lower:120/1/14", "upper:-300/1/9"}))
        << ::testing::PrintToString(got);
    ASSERT_EQ(builtin_set(builtin_find("grouptext"), "YES"), 0);
    // With grouptext on, the first four replies serve both texts and the fifth stays in the queue.
    // "on" also brings back the text that was hidden at -300, now at 80.
    answers = {"center", "bottom", "80", "on", "not asked"};
    run(":modtext 0 normal");
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(sizes(), (std::vector<std::string>{"lower:80/0/4", "upper:80/0/4"}));
    // An answer that does not read is asked again.
    answers = {"sideways", "over"};
    // Type 1 changes the orientation alone: "over" gives 3, while size 80 and justification 4 stay
    // from the step before.
    run(":modtext 1");
    EXPECT_NE(out.find("\n'sideways' is not valid."), std::string::npos);
    EXPECT_EQ(sizes(), (std::vector<std::string>{"lower:80/3/4", "upper:80/3/4"}));
}

TEST_F(Texts, ModtextRefusesWhatItCannotChange) {
    run(":point 0 0;:point 80 60;:note x");
    out.clear();
    run(":modtext 3 200");
    EXPECT_EQ(out, "\n\aYou cannot change text in a notebox.\n\aNo text to change.  Command aborted.");
    out.clear();
    // The second command runs although the first one aborted, so the expected output holds the
    // messages of both.
    run(":modtext;:modtext 7");
    EXPECT_EQ(out,
              "\n\aNo type of change specified.  Command aborted.\n\aSpecified type of change unknown: 7\n\aCommand "
              "aborted");
}

TEST_F(Texts, RelabellingAWireRenamesItsNetAndAskesOnceForTwoOfIt) {
    DesignObject* a = wire({{0, 0}, {100, 0}}, "old");
    // Shares the point (100, 0) with the first wire, so both belong to one net, and selecting both
    // puts that net in the set twice.
    DesignObject* b = wire({{100, 0}, {100, 100}}, "old");
    DesignObject* other = wire({{0, 200}, {100, 200}}, "else");
    ASSERT_TRUE(a && b && other);
    ASSERT_EQ(a->labels->text, std::string("old"));
    select_clear();
    select_add(a, &ed_design.selection);
    select_add(b, &ed_design.selection);
    // Only the first word of a reply becomes the name, so "extra" is dropped. The second reply
    // must remain, since the net is asked about once.
    answers = {"fresh extra", "never"};
    run(":relabel");
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_STREQ(a->labels->text, "fresh");
    EXPECT_STREQ(b->labels->text, "fresh");
    // A name another wire bears: asked whether to choose again; No ends the command.
    select_clear();
    select_add(other, &ed_design.selection);
    // The name given as argument is taken, and Yes leads to a prompt. The reply "fresh" is taken
    // as well, and No then ends the command with the old label in place.
    box_answers = {ED_ID_YES, ED_ID_NO};
    answers = {"fresh"};
    run(":relabel fresh");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "fresh\nThis name is already being used by another\nwire or bus.\n\nSelect a different name?");
    EXPECT_STREQ(other->labels->text, "else");
    EXPECT_NE(out.find("\n\aCommand aborted"), std::string::npos);
}

TEST_F(Texts, RelabelAsksAgainForLabelsAnInstanceOrTheFileCannotTake) {
    DesignObject* r1 = place("rm", 0, 0, "R1");
    place("rm", 100, 0, "R2");
    TextRecord* t = nullptr;
    text_append(0, 100, 100, 0, 0, "frame", &t);
    DesignObject* box =
        db_add_object(OBJ_BOX, 0, corner_points(0, 100, 50, 150), 100, 0, t, nullptr, nullptr, &ed_design.objects);
    select_clear();
    select_add(r1, &ed_design.selection);
    // The quoted argument is refused first, then "R2" because another instance bears it, then
    // "a.b"; only the fourth try, "R3", is kept.
    answers = {"R2", "a.b", "R3"};
    run(":relabel \"say \"\"x\"\"\"");
    EXPECT_NE(out.find("\nLabel must not contain double quotes.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\aAlready an instance with that name."), std::string::npos);
    EXPECT_NE(out.find("Label not taken: "), std::string::npos);
    EXPECT_STREQ(r1->labels->text, "R3");
    select_clear();
    select_add(box, &ed_design.selection);
    out.clear();
    answers = {"two words", "title"};
    run(":relabel");
    EXPECT_NE(out.find("\nLabel not taken: a box label is empty or holds a blank"), std::string::npos) << out;
    EXPECT_STREQ(box->labels->text, "title");
    run(":write " + (root / "work" / "labels.sch").string());
    EXPECT_NE(slurp(root / "work" / "labels.sch").find("R3"), std::string::npos) << out;
}

TEST_F(Texts, ANoteBreaksALongLineAtBlanksAndGrowsItsFrameDownward) {
    // The two points make a frame 120 wide and only 20 high, too small for the text, so the lines
    // must wrap and the frame must grow.
    run(":point 0 400;:point 120 380");
    answers = {"the quick brown fox jumps over the lazy dog again and again", "  #not a line", "last"};
    run(":note");
    DesignObject* n = note();
    ASSERT_NE(n, nullptr);
    const std::vector<std::string> got = lines(n);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.back(), "last");
    std::string joined;
    // Leaves out the final "last" and joins the pieces with single blanks. Getting the sentence
    // back shows that each break replaced one blank and lost no word.
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
        EXPECT_NE(got[i].front(), ' ') << got[i];
        joined += (i ? " " : "") + got[i];
    }
    EXPECT_EQ(joined, "the quick brown fox jumps over the lazy dog again and again");
    EXPECT_NE(out.find("\nLine not added: a note line begins with"), std::string::npos) << out;
    // Each line lies within the frame, which now reaches below the last one.
    int lowest = INT_MAX;
    for (const TextRecord* t = n->labels; t; t = t->next) {
        DbBox b{};
        ASSERT_EQ(text_extents(t->text, t->x, t->y, t->size, 0, 3, &b, nullptr, nullptr), 0);
        // Text keeps 8 units clear of the right edge of the frame at 120; the same margin is
        // checked below the lowest line.
        EXPECT_LE(b.x2, 120 - 8) << t->text;
        lowest = std::min(lowest, t->y);
    }
    // The first point holds the bottom edge, which moves down, and the second holds the top, which
    // stays at 400.
    EXPECT_EQ(n->points->y, lowest - 8);
    EXPECT_EQ(n->points->next->y, 400);
    EXPECT_EQ(selected(), 1);
    // The file carries it and reads it back line for line.
    const std::string file = (root / "work" / "note.sch").string();
    run(":write " + file);
    // Frees the objects, so n must not be used from here on. The lines in got are string copies
    // and survive for the comparison.
    db_free_design();
    ASSERT_EQ(load(file), DB_DONE) << out;
    ASSERT_NE(note(), nullptr);
    EXPECT_EQ(lines(note()), got);
}

TEST_F(Texts, TheDocumentationTableNamesADocumentForEveryElement) {
    EXPECT_EQ(element_doc_count(), 842);
    struct {
        const char* element;
        const char* doc;
    } cases[] = {{"YQ_BFLY", "pellucane\\le_cst.pdf"},
                 {"yqcst4", "pellucane\\le_cst.pdf"},
                 {"yqnpr17n", "pellucane\\le_npor.pdf"},
                 {"yqfet8", "pellucane\\nl_fetme.pdf"},
                 {"mrxor", "marro\\xor.pdf"},
                 {"mrsconn", "marro\\onpage.pdf"},
                 {"mrfreqdv", "marro\\freq_div.pdf"},
                 {"mrcctail", "marro\\cctail95.pdf"}};
    // Lookup ignores the case of the element name, and several elements may share one document, as
    // the first two rows do.
    for (auto& k : cases) {
        const char* d = element_doc_lookup(k.element);
        EXPECT_STREQ(d ? d : "", k.doc) << k.element;
    }
    EXPECT_EQ(element_doc_lookup("nonesuch"), nullptr);
}

TEST_F(Texts, EveryDocumentOfTheTableIsBuiltAndNamesItsElements) {
    const fs::path docs = fs::path(BRV_BINARY_DIR) / "share" / "brevinor" / "help" / "element";
    for (const char* element : {"yq_bfly", "yqnpr1", "yqres", "mrxor", "mrberc", "mrsconn"}) {
        std::string rel = element_doc_lookup(element);
        // The table writes its paths with backslashes, which have to become slashes before they
        // can be joined to the folder path.
        std::replace(rel.begin(), rel.end(), '\\', '/');
        const std::string pdf = slurp(docs / rel);
        ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0) << rel;
        // The name must open a PDF string and be followed by a blank or a closing bracket.
        // Otherwise "yqnpr1" would also be found inside "yqnpr17n".
        const std::string named = std::string("(") + element;
        EXPECT_TRUE(pdf.find(named + " ") != std::string::npos || pdf.find(named + ")") != std::string::npos) << rel;
    }
}

TEST_F(Texts, AnElementsDocumentIsFoundInTheTableBesideTheDesignOrAmongTheUserModels) {
    EXPECT_EQ(element_doc_find("yqres").kind, DOC_TABLE);
    put(root / "work" / "mine.pdf", "%PDF-1.4\n");
    const ElementDoc here = element_doc_find("mine");
    EXPECT_EQ(here.kind, DOC_FILE);
    EXPECT_EQ(here.path, (root / "work" / "mine.pdf").string());
    // A part of the buttons without a document, and a user model under the installation.
    EXPECT_EQ(element_doc_find("gnd").kind, DOC_TOOL_ELEMENT);
    // Must come before the file and the setting below are made: the same name gives no document
    // now and a path afterwards.
    EXPECT_EQ(element_doc_find("udm1").kind, DOC_NONE);
    put(root / "inst" / "bin" / "MarrowelUDM" / "MATLAB" / "udm1.pdf", "%PDF-1.4\n");
    ASSERT_TRUE(
        plat::WritePrivateProfileString("Brevinor", "~p3", (root / "inst" / "support").c_str(), path_settings_file()));
    // The setting names the support folder, yet the document is found under bin beside it, so the
    // search starts from the parent of the configured folder.
    EXPECT_EQ(element_doc_find("udm1").path, (root / "inst" / "bin" / "MarrowelUDM" / "MATLAB" / "udm1.pdf").string());
    EXPECT_TRUE(element_doc_available(nullptr));
    EXPECT_FALSE(element_doc_available("udm2"));
    // Shown from a folder without it, the document is named as missing.
    ASSERT_TRUE(plat::WritePrivateProfileString("BREVINOR", "ElementDocumentationPath", (root / "nodocs").c_str(),
                                                path_settings_file()));
    std::string shown;
    plat::SetModalHook([&](const plat::ModalRequest& r) {
        shown = r.text;
        return int(plat::IDOK);
    });
    // The element is still in the table, so the message can name its file although the configured
    // folder lacks it. This text reaches the modal hook, while the one for "gnd" is recorded in
    // boxes.
    show_element_doc("yqres");
    EXPECT_NE(shown.find("le_res.pdf file not found!"), std::string::npos) << shown;
    show_element_doc("gnd");
    EXPECT_EQ(boxes, std::vector<std::string>{"The information is not available for the selected symbol"});
}

namespace {

// Numbers of the dialog controls the tests fill in. They must match those of the dialog itself,
// since controls are addressed by number.
enum { IDC_TEXT = 64, IDC_SIZE = 248, IDC_ROTATION = 252 };

// Answers every text-style dialog with `act` done on it before OK.
void text_dialogs(const std::function<void(plat::HWND)>& act) {
    // The action is captured by value because the hook is called after this function has returned.
    plat::SetModalHook([act](const plat::ModalRequest&) {
        act(plat::CurrentModalDialog());
        return int(plat::IDOK);
    });
}

}  // namespace

TEST_F(Texts, TxtdlgTurnsTheAnswersIntoRelabelAndModtextSteps) {
    two_texts();
    // Only the size changed: only the scale step, on each text of the set.
    text_dialogs([](plat::HWND d) { plat::SetDlgItemText(d, IDC_SIZE, "150"); });
    run(":txtdlg");
    EXPECT_EQ(sizes(), (std::vector<std::string>{"lower:150/0/3", "upper:150/0/3"}));
    EXPECT_EQ(selected(), 2);
    text_dialogs([](plat::HWND d) {
        // The same action runs on the dialog of each text, so the current wording decides which
        // one is renamed. The rotation below is set on both.
        if (plat::GetDlgItemTextString(d, IDC_TEXT) == "upper") plat::SetDlgItemText(d, IDC_TEXT, "renamed");
        plat::SendDlgItemMessage(d, IDC_ROTATION, plat::CB_SETCURSEL, 1, 0);
    });
    run(":txtdlg");
    EXPECT_EQ(sizes(), (std::vector<std::string>{"lower:150/1/3", "renamed:150/1/3"}));
    // A text just made and answered with nothing stays as it is, and so does the rest.
    text_dialogs([](plat::HWND d) {
        plat::SetDlgItemText(d, IDC_TEXT, "");
        plat::SetDlgItemText(d, IDC_SIZE, "90");
    });
    run(":txtdlg newtext");
    EXPECT_EQ(sizes(), (std::vector<std::string>{"lower:150/1/3", "renamed:150/1/3"}));
    EXPECT_EQ(selected(), 2);
}

TEST_F(Texts, TxtdlgOnANoteLaysItsLinesOutAgainAndGrowsItsFrame) {
    run(":point 0 400;:point 400 300");
    answers = {"one two three four"};
    run(":note");
    DesignObject* n = note();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(lines(n), std::vector<std::string>{"one two three four"});
    // Kept as a plain number, because the note is looked up afresh after the command and the old
    // pointer is not relied on.
    const int bottom = n->points->y;
    out.clear();
    text_dialogs([](plat::HWND d) {
        plat::SetDlgItemText(d, IDC_TEXT, "one two three four\r\n#five\r\nsix");
        plat::SetDlgItemText(d, IDC_SIZE, "300");
    });
    run(":txtdlg");
    n = note();
    ASSERT_NE(n, nullptr);
    const std::vector<std::string> got = lines(n);
    // Only two of the three typed lines are accepted, so more than two lines means that the first
    // was wrapped again at size 300.
    EXPECT_GT(got.size(), 2u);
    EXPECT_EQ(got.back(), "six");
    EXPECT_NE(out.find("\nLine not added: a note line begins with"), std::string::npos) << out;
    // The new size has to reach the note itself as well as each of its line records.
    EXPECT_EQ(n->label_size, 300);
    for (const TextRecord* t = n->labels; t; t = t->next) EXPECT_EQ(t->size, 300);
    EXPECT_LT(n->points->y, bottom);
    EXPECT_EQ(n->points->next->y, 400);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(ed_design.modified, 1);
    // One undo step brings the note back as it was.
    run(":undo");
    ASSERT_NE(note(), nullptr);
    EXPECT_EQ(lines(note()), std::vector<std::string>{"one two three four"});
}
