// The symbol editor's commands: the table's abbreviations, the drawing commands with their
// points and names, the transforms, cut and paste through the copy buffer, ":read", ":edit"
// of a missing file, the settings only this editor has, and property editing.
#include "symfixture.h"

#include "edmem.h"
#include "symprop.h"

using namespace symtest;

namespace {

class Commands : public SymbolEditor {
protected:
    static std::string points(const SymbolItem* it) {
        std::string s;
        for (const PointNode* p = it ? it->points : nullptr; p; p = p->next)
            s += "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
        return s;
    }
    static std::vector<std::string> port_names(int kind = ITEM_PORT) {
        std::vector<std::string> n;
        for (const SymbolItem* it = sym_items(); it; it = it->next)
            if (it->kind == kind) n.emplace_back(it->pin->names->text);
        return n;
    }
    static std::vector<int> port_functions() {
        std::vector<int> f;
        for (const SymbolItem* it = sym_items(); it; it = it->next)
            if (it->kind == ITEM_PORT) f.push_back(it->pin->kind);
        return f;
    }
};

}  // namespace

TEST_F(Commands, CommandsAreFoundByUniquePrefix) {
    struct Case {
        const char* typed;
        const char* found;  // null: not found
        int status;
    } cases[] = {
        {":rot", ":rotate", LOOKUP_FOUND},     {":r", nullptr, LOOKUP_AMBIGUOUS},
        {":rect", ":rectangle", LOOKUP_FOUND}, {":rep", ":report", LOOKUP_FOUND},
        {":inv", ":invisible", LOOKUP_FOUND},  {":v", nullptr, LOOKUP_AMBIGUOUS},
        {":wire", nullptr, LOOKUP_UNKNOWN},    {":subedit", nullptr, LOOKUP_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int status = -1;
        const CommandTableEntry* row = lookup_command(c.typed, symbol_command_table, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_STREQ(row ? row->name : nullptr, c.found);
    }
    int n = 0;
    for (const CommandTableEntry* r = symbol_command_table; r->name; ++r) ++n;
    EXPECT_EQ(n, 69);
    run(":r");
    EXPECT_NE(out.find("': Ambiguous command"), std::string::npos) << out;
}

TEST_F(Commands, RotateTurnsByTheNearestQuarters) {
    struct Case {
        const char* command;
        const char* points;
    } cases[] = {
        {":rotate 45", "(0,32)(0,64)"},
        {":rotate 44", "(32,0)(64,0)"},
        {":rotate -90", "(0,-32)(0,-64)"},
        {":rot", "(0,32)(0,64)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        zozuv_db_clear();
        at({{32, 0}, {64, 0}}, ":vector");
        at({{0, 0}}, c.command);
        EXPECT_EQ(points(first_of(ITEM_VCHAIN)), c.points);
    }
    // A label mirrored about its own anchor stays where it is.
    zozuv_db_clear();
    TextRecord* t = nullptr;
    text_append(48, 48, 100, 0, 0, "U1", &t);
    zozuv_select(zozuv_add_item(ITEM_LABEL, 100, 0, 0, point_new(48, 48), nullptr, t));
    at({{48, 48}}, ":xmirror");
    EXPECT_EQ(first_of(ITEM_LABEL)->texts->x, 48);
    EXPECT_EQ(first_of(ITEM_LABEL)->texts->y, 48);
}

TEST_F(Commands, PortFunctionsNamesAndDefaultNames) {
    struct Case {
        const char* command;
        int function;
        bool unknown;
    } cases[] = {{":port out", 2, false}, {":port in", 1, false},    {":port bidirec", 3, false},
                 {":port xyz", 0, true},  {":port undef", 0, false}, {":port", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        zozuv_db_clear();
        out.clear();
        lines = {"x1"};
        at({{0, 0}}, c.command);
        EXPECT_EQ(port_functions(), std::vector<int>({c.function}));
        EXPECT_EQ(out.find("Unknown function xyz - setting function to undefined") != std::string::npos, c.unknown);
    }
    // A given name names the first port; the others are asked, and an empty answer takes the
    // next default name.
    zozuv_db_clear();
    ed_vars.uniqueid = 4;
    asked.clear();
    lines = {"second", ""};
    at({{0, 0}, {32, 0}, {64, 0}}, ":port input a");
    EXPECT_EQ(port_names(), std::vector<std::string>({"p#4", "second", "a"}));
    EXPECT_EQ(ed_vars.uniqueid, 5);
    EXPECT_EQ(asked, std::vector<std::string>({"Port name? ", "Port name? "}));
    EXPECT_EQ(selected_names(), std::vector<std::string>({"p#4"}));
    // Refusing the name drops the run's last port only.
    lines = {"\x1b"};
    at({{96, 0}}, ":port");
    EXPECT_EQ(count_items(ITEM_PORT), 3);
    // Invisible ports take the same names; their copies are named from their own base.
    run(":set invisiblebase q");
    lines = {""};
    at({{128, 0}}, ":invisible");
    EXPECT_EQ(port_names(ITEM_IPORT), std::vector<std::string>({"p#5"}));
    run(":unselect");
    zozuv_select(first_of(ITEM_IPORT));
    at({{128, 0}, {160, 0}}, ":copy");
    EXPECT_EQ(port_names(ITEM_IPORT), std::vector<std::string>({"q#6", "p#5"}));
}

TEST_F(Commands, ReportChangesTheFunctionAndNameOfSelectedPorts) {
    lines = {"a"};
    at({{0, 0}}, ":port input");
    run(":report out b");
    EXPECT_EQ(port_functions(), std::vector<int>({2}));
    EXPECT_EQ(port_names(), std::vector<std::string>({"b"}));
    // Asked: an empty answer keeps the name.
    lines = {"bidirectional", ""};
    run(":report");
    EXPECT_EQ(port_functions(), std::vector<int>({3}));
    EXPECT_EQ(port_names(), std::vector<std::string>({"b"}));
    out.clear();
    run(":report nonsense");
    EXPECT_NE(out.find("Invalid port function, function unchanged"), std::string::npos) << out;
    run(":unselect");
    at({{300, 300}, {332, 332}}, ":rectangle");
    out.clear();
    run(":report");
    EXPECT_NE(out.find("No port selected"), std::string::npos) << out;
}

TEST_F(Commands, ArcsRectanglesAndVectors) {
    at({{0, 0}, {96, 0}}, ":arc");
    const SymbolItem* circle = first_of(ITEM_ARC);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->number2, 0);
    EXPECT_EQ(circle->orientation, 360);
    EXPECT_EQ(points(circle), "(0,0)(96,0)(96,0)(0,96)(-96,0)(0,-96)");
    zozuv_db_clear();
    at({{0, 0}, {96, 0}, {0, 96}}, ":arc");
    const SymbolItem* arc = first_of(ITEM_ARC);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->orientation, 90);
    EXPECT_EQ(points(arc), "(0,0)(96,0)(0,96)");
    // The start point on the centre makes nothing.
    zozuv_db_clear();
    at({{16, 16}, {16, 16}}, ":arc");
    EXPECT_EQ(count_items(), 0);
    // Corners in any order: the lowest first.
    at({{96, 0}, {0, 64}}, ":rectangle");
    EXPECT_EQ(points(first_of(ITEM_RECT)), "(0,0)(96,64)(0,64)(96,0)");
    // Repeated points of a vector go while more than two are left.
    at({{0, 0}, {0, 0}, {48, 0}}, ":vector");
    EXPECT_EQ(points(first_of(ITEM_VCHAIN)), "(0,0)(48,0)");
    EXPECT_EQ(ed_design.digitised, nullptr);
}

TEST_F(Commands, CutAndPasteThroughTheCopyBufferWithTheBuffersAttributes) {
    at({{0, 0}, {32, 32}}, ":rectangle");
    run(":property A gain:10");
    at({{0, 0}, {64, 0}}, ":vector");
    zozuv_select(first_of(ITEM_RECT));
    run(":set cpyinst 1;:cut f");
    EXPECT_EQ(count_items(), 0);
    EXPECT_TRUE(fs::exists(root / "home" / "%copy.sym"));
    // The buffer has no attributes: the symbol keeps its own.
    at({{192, 192}}, ":set cpyinst 1;:read ~/@%copy.sym;:set cpyinst 0");
    EXPECT_EQ(count_items(), 2);
    EXPECT_EQ(points(first_of(ITEM_RECT)), "(192,192)(224,224)(192,224)(224,192)");
    ASSERT_NE(sym_attributes(), nullptr);
    EXPECT_STREQ(sym_attributes()->value, "10");
    EXPECT_EQ(zozuv_selection_count(), 2);
    EXPECT_EQ(ed_design.modified, 1);
}

TEST_F(Commands, ReadMergesAttributesOfTheSameNameOnlyWithCpyinst) {
    put(root / "work" / "other.sym",
        "[symbol2]\nbbox 0 0 32 32\nuniq 3\n[tools]\n[attributes]\np 0 0 50 0 1 gain:20\np 0 10 50 0 1 nf:3\n"
        "[layers]\n<symbol>\nr 0 0 0 32 32\n[comments]\n");
    run(":property A gain:10");
    at({{0, 0}}, ":read other");
    EXPECT_EQ(count_items(ITEM_RECT), 1);
    ASSERT_EQ(sym_attributes()->next, nullptr);
    EXPECT_STREQ(sym_attributes()->value, "10");
    EXPECT_EQ(ed_vars.uniqueid, 0);  // a read symbol's counter is not the editor's
    run(":set cpyinst 1");
    at({{64, 0}}, ":read other");
    std::vector<std::string> attrs;
    for (const PropertyRecord* p = sym_attributes(); p; p = p->next)
        attrs.push_back(std::string(p->name) + ":" + p->value);
    EXPECT_EQ(attrs, std::vector<std::string>({"gain:20", "nf:3"}));
}

TEST_F(Commands, EditOfAMissingFileStartsAnEmptySymbolOfThatName) {
    at({{0, 0}, {32, 32}}, ":rectangle");
    run(":write $fullname");
    run(":edit newone");
    EXPECT_EQ(count_items(), 0);
    EXPECT_NE(out.find("\nNew file"), std::string::npos) << out;
    EXPECT_STREQ(ed_vars.basename, "newone");
    EXPECT_EQ(std::string(ed_vars.fullname), (root / "work" / "newone.sym").string());
    // Read back: the items, the counter and the name.
    run(":edit sym");
    EXPECT_EQ(count_items(ITEM_RECT), 1);
    EXPECT_STREQ(ed_vars.basename, "sym");
    // A changed symbol asks first; Cancel keeps it.
    at({{64, 64}, {96, 96}}, ":rectangle");
    box_answers = {ED_ID_CANCEL};
    run(":edit newone");
    EXPECT_EQ(count_items(ITEM_RECT), 2);
    EXPECT_NE(boxes.back().find("This symbol has changed."), std::string::npos);
}

TEST_F(Commands, TheSymbolEditorsOwnSettings) {
    struct Case {
        const char* command;
        bool refused;
    } cases[] = {{":set brush 98", true}, {":set brush 97", false},      {":set lbrush 8", true},
                 {":set pen 9", false},   {":set properties NO", false}, {":set visgridsize 1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        out.clear();
        run(c.command);
        EXPECT_EQ(out.find("Command aborted") != std::string::npos, c.refused) << out;
    }
    EXPECT_EQ(sym_vars.brush, 97);
    EXPECT_EQ(sym_vars.properties, VAR_NO);
    EXPECT_EQ(builtin_count(), 50);
    // The schematic editor's own settings are no settings here.
    for (const char* name : {"libchoice", "wirenames", "nodebase", "askpnames"}) EXPECT_EQ(builtin_find(name), nullptr);
    // New lines take the brush word.
    at({{0, 0}, {32, 0}}, ":vector");
    EXPECT_EQ(first_of(ITEM_VCHAIN)->number1, 97);
}

TEST_F(Commands, PropertyLettersOnTheSymbolsAttributes) {
    // On an empty symbol the first property goes one blank's height and 3 below the origin.
    run(":property A model:amp");
    ASSERT_NE(sym_attributes(), nullptr);
    EXPECT_EQ(sym_attributes()->x, 0);
    EXPECT_EQ(sym_attributes()->y, -27);
    EXPECT_EQ(sym_attributes()->flags & PROP_VIS_MASK, 1);
    // C and I do nothing and say nothing.
    const std::string before = text();
    out.clear();
    run(":property C+I");
    EXPECT_EQ(text(), before);
    EXPECT_EQ(out, "");
    // P hides the marked properties, and shows them again.
    run(":property S model+P");
    EXPECT_EQ(sym_attributes()->size, -100);
    run(":property P");
    EXPECT_EQ(sym_attributes()->size, 100);
    // Values, sizes, visibility; T by name; R removes the marked ones.
    struct Case {
        const char* letters;
        const char* value;
        int size, visibility;
    } cases[] = {
        {"V model:lna", "lna", 100, 1}, {"H 250", "lna", 250, 1},          {"D value", "lna", 250, 2},
        {"D", "lna", 250, 0},           {"F+Tmodel:pa,x:1", "pa", 250, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        run(std::string(":property ") + c.letters);
        EXPECT_STREQ(sym_attributes()->value, c.value);
        EXPECT_EQ(sym_attributes()->size, c.size);
        EXPECT_EQ(sym_attributes()->flags & PROP_VIS_MASK, c.visibility);
    }
    out.clear();
    run(":property S nothere");
    EXPECT_NE(out.find("Property 'nothere' is not contained in symbol"), std::string::npos) << out;
    run(":property S model+R");
    EXPECT_EQ(sym_attributes(), nullptr);
    EXPECT_EQ(ed_design.modified, 1);
}

TEST_F(Commands, TextsThroughTheirDialogAndTheirCommands) {
    // ":text" with two points: the dialog gives the first text, the second is asked.
    dialog = [](const plat::ModalRequest& r) {
        if (r.templateName != "IDD_TXTDLG1") return int(plat::IDCANCEL);
        plat::SetDlgItemText(plat::CurrentModalDialog(), 64, "U1");
        plat::SetDlgItemText(plat::CurrentModalDialog(), 248, "150");
        return int(plat::IDOK);
    };
    lines = {"U2"};
    at({{0, 0}, {96, 0}}, ":text");
    std::vector<std::string> labels;
    for (const SymbolItem* it = sym_items(); it; it = it->next)
        if (it->kind == ITEM_LABEL)
            labels.push_back(std::string(it->texts->text) + "@" + std::to_string(it->texts->x) + "/" +
                             std::to_string(it->texts->size));
    EXPECT_EQ(labels, std::vector<std::string>({"U2@96/150", "U1@0/150"}));
    // The dialog on the selected label: a new text and a size; undone in one step.
    zozuv_undo_commit();
    dialog = [](const plat::ModalRequest& r) {
        if (r.templateName != "IDD_TXTDLG1") return int(plat::IDCANCEL);
        plat::SetDlgItemText(plat::CurrentModalDialog(), 64, "amp");
        plat::SetDlgItemText(plat::CurrentModalDialog(), 248, "300");
        return int(plat::IDOK);
    };
    run(":txtdlg");
    SymbolItem* l = first_of(ITEM_LABEL);
    EXPECT_STREQ(l->texts->text, "amp");
    EXPECT_EQ(l->texts->size, 300);
    run(":undo");
    EXPECT_STREQ(first_of(ITEM_LABEL)->texts->text, "U2");
    EXPECT_EQ(first_of(ITEM_LABEL)->texts->size, 150);
    // ":modtext" with its values; ":relabel" refuses double quotes and asks again.
    run(":unselect");
    zozuv_select(first_of(ITEM_LABEL));
    run(":modtext 3 250");
    EXPECT_EQ(first_of(ITEM_LABEL)->texts->size, 250);
    run(":modtext 4 off");
    EXPECT_EQ(first_of(ITEM_LABEL)->texts->size, -250);
    out.clear();
    lines = {"a\"b", "U7"};
    run(":relabel");
    EXPECT_NE(out.find("Label must not contain double quotes."), std::string::npos) << out;
    EXPECT_STREQ(first_of(ITEM_LABEL)->texts->text, "U7");
    // A note from two corners and its typed lines, ended by Escape.
    run(":unselect");
    lines = {"first line", "second", "\x1b"};
    at({{0, 96}, {160, 200}}, ":note");
    SymbolItem* note = first_of(ITEM_NOTE);
    ASSERT_NE(note, nullptr);
    std::vector<std::string> note_lines;
    for (const TextRecord* t = note->texts; t; t = t->next) note_lines.emplace_back(t->text);
    EXPECT_EQ(note_lines, std::vector<std::string>({"first line", "second"}));
    EXPECT_TRUE(zozuv_is_selected(note));
}
