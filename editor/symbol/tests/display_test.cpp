// How the items are drawn on a canvas: each kind in its colour, the selection in colour 3,
// property texts in colour 8, hidden texts not at all, the widths of the line styles, default
// port names shown only when asked for, and ":linestyle" without a selection.
#include "symfixture.h"

#include <set>

#include "colourtab.h"
#include "display.h"
#include "edio.h"
#include "symdisp.h"

using namespace symtest;

namespace {

class Display : public SymbolEditor {
protected:
    void SetUp() override {
        SymbolEditor::SetUp();
        for (int i = 0; i < COLOUR_TABLE_SIZE; ++i) colours[i] = ColourRecord{i * 11, 250 - i * 11, (i * 37) % 256};
        colours[0] = ColourRecord{0, 0, 0};
        io_load_colour_table(colours, COLOUR_TABLE_SIZE);
        c = io_create_bitmap_canvas(nullptr, 200, 200);
        ASSERT_TRUE(c);
        io_set_draw_mode(c, 1, 0);
        io_set_extents(c, 0, 0, 200, 200);
        ed_design.canvas = c;
    }
    void TearDown() override {
        ed_design.canvas = nullptr;
        io_free_bitmap_canvas(c);
        SymbolEditor::TearDown();
    }
    void clear() {
        io_set_colour(c, 0);
        io_fill_rect(c, 0, 0, 200, 200);
    }
    // The colour indexes that lit pixels show.
    std::set<int> shown() const {
        std::set<int> found;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const plat::COLORREF p = plat::GetPixel(c->dc, x, y);
                for (int i = 1; i < COLOUR_TABLE_SIZE; ++i)
                    if (p == io_colour(i)) found.insert(i);
            }
        return found;
    }
    // Rows of pixels lit in one column.
    int thickness(int x) const {
        int n = 0;
        for (int y = 0; y < 200; ++y) n += plat::GetPixel(c->dc, x, y) != io_colour(0);
        return n;
    }
    SymbolItem* line(int brush) {
        PointNode* p = nullptr;
        point_append(40, 100, &p);
        point_append(160, 100, &p);
        return zozuv_add_item(ITEM_VCHAIN, brush, 0, 0, p, nullptr, nullptr);
    }
    ColourRecord colours[COLOUR_TABLE_SIZE];
    Canvas* c = nullptr;
};

}  // namespace

TEST_F(Display, EachKindInItsColourAndTheSelectionInColour3) {
    struct Case {
        const char* command;
        int colour;
    } cases[] = {
        {":point 32 32;:point 160 160;:rectangle", 10},
        {":point 32 32;:point 160 32;:vector", 11},
        {":point 96 96;:point 144 96;:arc", 13},
        {":point 96 96;:port input a", 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        zozuv_db_clear();
        run(k.command);
        SymbolItem* it = sym_items();
        ASSERT_NE(it, nullptr);
        clear();
        zozuv_draw_item(c, it, -1);
        EXPECT_EQ(shown(), std::set<int>({k.colour}));
        // In a redraw a selected item shows the selection's colour; drawn in colour 0 it goes.
        clear();
        zozuv_redraw_area(c, sym_items(), 0, 0, 200, 200);
        EXPECT_EQ(shown(), std::set<int>({COL_SELECT}));
        zozuv_draw_item(c, it, COL_BACKGROUND);
        EXPECT_TRUE(shown().empty());
    }
}

TEST_F(Display, HiddenTextsAndDefaultPortNames) {
    TextRecord* t = nullptr;
    text_append(40, 100, -100, 0, 0, "U1", &t);
    SymbolItem* label = zozuv_add_item(ITEM_LABEL, -100, 0, 0, point_new(40, 100), nullptr, t);
    clear();
    zozuv_draw_item(c, label, -1);
    EXPECT_TRUE(shown().empty());
    label->texts->size = 100;
    zozuv_draw_item(c, label, -1);
    EXPECT_EQ(shown(), std::set<int>({SCOL_LABEL}));

    lines = {"p#3"};
    run(":point 96 96;:port");
    SymbolItem* port = first_of(ITEM_PORT);
    EXPECT_EQ(zozuv_item_text(port, 2), nullptr);
    EXPECT_NE(zozuv_item_text(port, 3), nullptr);
    EXPECT_NE(zozuv_item_text(port, 0), nullptr);
    run(":set defaultnames YES");
    EXPECT_NE(zozuv_item_text(port, 2), nullptr);
    run(":set defaultnames NO");
    zozuv_select(port);
    lines = {"in1"};
    run(":relabel");
    EXPECT_NE(zozuv_item_text(port, 2), nullptr);
    EXPECT_EQ(zozuv_item_text(port, 3), nullptr);
}

TEST_F(Display, PropertyTextsInColour8OnlyWhileShown) {
    clear();
    run(":point 64 96;:property A model:amp");
    EXPECT_EQ(sym_attributes()->x, 64);
    EXPECT_EQ(shown(), std::set<int>({SCOL_PROPERTY}));
    // Changed, it is drawn again in the same colour, not the selection's.
    clear();
    run(":property S model+V model:lna");
    EXPECT_EQ(shown(), std::set<int>({SCOL_PROPERTY}));
    clear();
    run(":set properties NO");
    zozuv_redraw_area(c, sym_items(), 0, 0, 200, 200);
    EXPECT_TRUE(shown().empty());
}

TEST_F(Display, WideStylesAreSolidLinesOfTheirWidth) {
    struct Case {
        int brush, rows;
    } cases[] = {{0, 1}, {5, 10}, {8, 1}, {16, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.brush);
        zozuv_db_clear();
        clear();
        zozuv_draw_item(c, line(k.brush), -1);
        EXPECT_NEAR(thickness(100), k.rows, 1);
    }
}

TEST_F(Display, LinestyleWantsASelection) {
    line(0);
    const std::string before = text();
    run(":linestyle");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please select a line.");
    EXPECT_EQ(text(), before);
    // With a line selected, a pattern chosen in the dialog becomes its style, with its kind's
    // colour above it.
    zozuv_select(sym_items());
    dialog = [](const plat::ModalRequest& r) {
        if (r.templateName != "LINE_ZOZUV") return int(plat::IDCANCEL);
        plat::SendDlgItemMessage(plat::CurrentModalDialog(), 1180, plat::LB_SETCURSEL, 3, 0);
        return int(plat::IDOK);
    };
    run(":linestyle");
    EXPECT_EQ(sym_items()->number1, 3 + 10 * SCOL_VECTOR);
    EXPECT_EQ(ed_design.modified, 1);
}
