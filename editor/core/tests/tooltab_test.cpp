// The tool-button table: every button's command line runs words of the command table, every part
// a button places has a symbol that loads, and fly-out panes show their groups.
#include "cmview.h"
#include "editing_fixture.h"
#include "tooltab.h"
#include "undodb.h"

namespace {

class ToolTable : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        const std::string lib = std::string(BRV_SOURCE_DIR) + "/homeset/lib";
        ASSERT_EQ(path_set_symbol_path((lib + "+" + (root / "work").string()).c_str()), nullptr);
    }
    // The symbol a part button places, or empty for a command button.
    static std::string placed(const char* command) {
        std::string c = command;
        if (c.rfind(":get ", 0) == 0) return c.substr(5, c.find_first_of(" ;", 5) - 5);
        if (c.rfind(":getex ", 0) == 0) {
            char word[64] = "";
            nth_word(c.c_str() + 7, 2, word, sizeof word);
            return word;
        }
        return {};
    }
};

}  // namespace

TEST_F(ToolTable, HoldsEveryButtonAndFlyOutRow) {
    ASSERT_EQ(durodid_tool_count(), 422);
    ASSERT_EQ(durodid_flyout_count(), 381);
    int parts = 0;
    for (int i = 0; i < durodid_tool_count(); ++i) {
        const ToolTableRow* r = tool_row(i);
        EXPECT_EQ(r->marker, 0xFFFF);
        EXPECT_EQ(tool_row_of(r->id), r) << r->id;  // identifiers are unique
        parts += std::string(r->command).rfind(":get", 0) == 0;
    }
    EXPECT_GE(parts, 353);
    // Each fly-out row names the tool row of its identifier, in its group; 14186 names 14154's.
    for (int i = 0; i < durodid_flyout_count(); ++i) {
        const FlyOutRow* f = flyout_row(i);
        const ToolTableRow* named = tool_row(f->row);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->id, f->id == 14186 ? 14154 : f->id);
        if (f->id != 14186) { EXPECT_EQ(named->flyout, f->flyout) << f->id; }
    }
}

TEST_F(ToolTable, EveryCommandWordOfEveryButtonIsOneCommand) {
    for (int i = 0; i < durodid_tool_count(); ++i) {
        const ToolTableRow* r = tool_row(i);
        std::string line = r->command;
        std::size_t start = 0;
        while (start < line.size()) {
            std::size_t end = line.find(';', start);
            if (end == std::string::npos) end = line.size();
            char word[64] = "";
            if (nth_word(line.substr(start, end - start).c_str(), 0, word, sizeof word)) {
                int status = -1;
                EXPECT_TRUE(lookup_command(word, schematic_command_table, &status)) << r->id << " " << word;
            }
            start = end + 1;
        }
    }
}

TEST_F(ToolTable, EveryPartAButtonPlacesHasASymbolThatLoads) {
    int symbols = 0;
    for (int i = 0; i < durodid_tool_count(); ++i) {
        std::string s = placed(tool_row(i)->command);
        if (s.empty()) continue;
        const std::size_t at = s.find("$(p2pdist)");
        for (const char* d : {"100", "125", "200", "250"}) {
            std::string name = s;
            if (at != std::string::npos) name.replace(at, 10, d);
            SCOPED_TRACE(name);
            DesignObject* proto = nullptr;
            out.clear();
            ASSERT_EQ(cell_load(name.c_str(), &proto, 0), DB_DONE) << out;
            ASSERT_TRUE(proto);
            // Pins lie on the snap grid, so that wires drawn on the grid meet them.
            for (const PinRecord* p = proto->pins; p; p = p->next) {
                EXPECT_EQ((p->x + proto->cx) % 16, 0) << p->names->text;
                EXPECT_EQ((p->y + proto->cy) % 16, 0) << p->names->text;
            }
            ++symbols;
            if (at == std::string::npos) break;
        }
    }
    EXPECT_GE(symbols, 353);
}

TEST_F(ToolTable, FlyOutsShowTheirGroupsInOrder) {
    EXPECT_EQ(flyout_buttons(1016),
              (std::vector<unsigned>{1021, 1004, 1010, 1012, 1016, 1070, 1003, 1026, 1030, 1058}));
    EXPECT_EQ(flyout_buttons(1028), std::vector<unsigned>{});  // Redraw has no fly-out
    EXPECT_EQ(flyout_buttons(14182), (std::vector<unsigned>{14182, 14184, 14186, 14190}));
    EXPECT_EQ(flyout_buttons(99999), std::vector<unsigned>{});
}

TEST_F(ToolTable, TheWireSymbolsButtonNamesTheWireAfterTheNextNumber) {
    ed_vars.uniqueid = 41;
    run(std::string(":point 0 0;:point 64 0;") + tool_command(9026));
    ASSERT_TRUE(ed_design.objects);
    EXPECT_STREQ(object_label_text(ed_design.objects), "n#41");
}

TEST_F(ToolTable, CopyAndPasteThroughThePasteFile) {
    place("blk", 96, 96, "A");
    run(":unselect;:point 116 106;:select");
    run(tool_command(1021));  // Copy: the set goes to the paste file
    EXPECT_EQ(ed_vars.cpyinst, 0);
    ASSERT_TRUE(fs::exists(root / "home" / "%copy.sch")) << out;
    // Paste: ":read ~/%copy.sch" with the copies dragged to their place.
    run(tool_command(1070));
    EXPECT_TRUE(menu_locked());
    event(EV_LEFT_DOWN, 300, 200, MOD_LEFT);
    EXPECT_EQ(objects(), 2);
    EXPECT_EQ(ed_vars.cpyinst, 0);
}

TEST_F(ToolTable, APartButtonPlacesItsPart) {
    run(std::string(":point 96 96;") + tool_command(14172));  // the bit source
    ASSERT_TRUE(ed_design.objects);
    EXPECT_STREQ(ed_design.objects->cell->name, "mrbsrc");
    // A medium goes with a line of that medium.
    run(std::string(":point 200 96;") + tool_command(5470));
    ASSERT_TRUE(prop(ed_design.objects, "medium"));
    EXPECT_STREQ(prop(ed_design.objects, "medium")->value, "MS");
}
