// The symbol editor on a real display, driven as a user drives it: a new symbol from the New
// dialog, its ports and rectangle drawn from the Draw menu with the mouse and named on the
// keyboard, an attribute typed on the command line, saved through the save dialog, placed in a
// schematic and netlisted; then reopened and changed while the schematic is open.
#include "x_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "edio.h"
#include "plat/app/grid.h"
#include "propdlg.h"

using namespace plat;
using namespace schtest;

namespace {

class SymbolOnScreen : public ShellOnScreen {
protected:
    const char* SymbolEditorFolder() const override { return BRV_SYMBOL_LIB_DIR; }

    // An item of one of the editor's menus on the menu bar; the screen is kept when it fails.
    bool Choose(xdrv::Driver& d, const std::string& menu, const std::string& item) {
        const bool ok = ClickMenuPath(d, menu, item);
        if (!ok) d.save_screen(std::string(BRV_BINARY_DIR) + "/x_symbol_" + item.substr(1) + ".png");
        return ok;
    }
    void ClickIn(xdrv::Driver& d, HWND view, int x, int y) {
        const POINT p = OnScreenAt(d, view, x, y);
        d.move(p.x, p.y);
        d.settle(100);
        d.click(p.x, p.y);
    }
    // A line asked for in the editor's text box, typed and entered.
    void Answer(xdrv::Driver& d, const std::string& text) {
        ASSERT_TRUE(d.wait_window("Brevinor Symbol Editor"));
        ASSERT_TRUE(d.wait_keys("Brevinor Symbol Editor"));
        d.type(text);
        d.key("Return");
        ASSERT_TRUE(d.wait_no_window("Brevinor Symbol Editor"));
    }
    // A command typed on the shell's command line, once the line has taken it.
    void TypeCommand(xdrv::Driver& d, HWND view, const std::string& text) {
        ShellOnScreen::TypeCommand(d, view, text);
        ASSERT_TRUE(d.wait_ui([&] { return Frame()->OutputPane()->CommandText().empty(); }));
    }
    // A new symbol from File > New, the third kind of document; null when none came.
    HWND NewSymbol(xdrv::Driver& d) {
        d.key("ctrl+n");
        if (!d.wait_window("New")) return nullptr;
        d.key("Down Down Return");
        HWND v = nullptr;
        d.wait_ui([&] { return (v = FindView("SymbolView")) != nullptr; });
        return v;
    }
};

int Lines(const std::string& text, const std::string& start) {
    int n = 0;
    for (std::size_t at = text.find("\n" + start); at != std::string::npos; at = text.find("\n" + start, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(SymbolOnScreen, DrawsSavesAndChangesASymbolWithTheMouseAndKeys) {
    const std::string file = Work("myres.sym");
    Run(
        [&](xdrv::Driver& d) {
            d.settle(500);
            HWND v = NewSymbol(d);
            ASSERT_NE(v, nullptr);
            d.settle(300);
            // Two ports named as they are placed, and a rectangle between them.
            ASSERT_TRUE(Choose(d, "&Draw", "&Input Port"));
            ClickIn(d, v, 100, 120);
            Answer(d, "a");
            ASSERT_TRUE(Choose(d, "&Draw", "&Output Port"));
            ClickIn(d, v, 300, 120);
            Answer(d, "b");
            ASSERT_TRUE(Choose(d, "&Draw", "&Rectangle"));
            ClickIn(d, v, 140, 80);
            ClickIn(d, v, 260, 160);
            // Two clicks on one point enclose nothing: no rectangle comes of them.
            ASSERT_TRUE(Choose(d, "&Draw", "&Rectangle"));
            ClickIn(d, v, 200, 200);
            ClickIn(d, v, 200, 200);
            TypeCommand(d, v, "property A primitive:res+A type:ideal+A R:50");
            // Saved through the save dialog.
            d.key("ctrl+s");
            ASSERT_TRUE(d.wait_window("Save"));
            ASSERT_TRUE(d.wait_keys("Save"));
            d.type(file);
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([&] { return ReadAll(file).find("[comments]") != std::string::npos; }));
            const std::string saved = ReadAll(file);
            EXPECT_EQ(Lines(saved, "port "), 2) << saved;
            EXPECT_NE(saved.find(" a symbol 1 "), std::string::npos) << saved;
            EXPECT_NE(saved.find(" b symbol 2 "), std::string::npos) << saved;
            EXPECT_EQ(Lines(saved, "r "), 1) << saved;
            // The rectangle spans the two corners clicked.
            int brush = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            const std::size_t r = saved.find("\nr ");
            ASSERT_NE(r, std::string::npos) << saved;
            ASSERT_EQ(std::sscanf(saved.c_str() + r, "\nr %d %d %d %d %d", &brush, &x1, &y1, &x2, &y2), 5) << saved;
            EXPECT_NE(x1, x2) << saved;
            EXPECT_NE(y1, y2) << saved;
            EXPECT_NE(saved.find("primitive:res"), std::string::npos) << saved;
            char title[256] = "";
            d.on_ui([&] { GetWindowText(GetParent(v), title, sizeof title); });
            EXPECT_NE(std::string(title).find("myres"), std::string::npos) << title;

            // Placed in a schematic, which is saved and netlisted: the element has its two ports.
            d.on_ui([&] { SendMessage(GetParent(v), WM_CLOSE, 0, 0); });
            ASSERT_TRUE(d.wait_ui([&] { return FindView("SymbolView") == nullptr; }));
            HWND sch = OpenNow(d, "rfchain.sch");
            ASSERT_NE(sch, nullptr);
            TypeCommand(d, sch, "set readproperties NO;:get myres");
            ClickIn(d, sch, 200, 300);
            const std::string placed = Work("placed.sch");
            TypeCommand(d, sch, "write " + placed);
            ASSERT_TRUE(d.wait_ui([&] { return ReadAll(placed).find("use myres ") != std::string::npos; }))
                << ReadAll(placed);
            const std::string netlist = Work("placed.sph");
            const std::string run = "cd '" + Work("") + "' && '" + std::string(BRV_BINARY_DIR) +
                                    "/bin/sch2wz' -o placed.sph placed.sch > /dev/null 2>&1";
            EXPECT_EQ(std::system(run.c_str()), 0) << ReadAll(Work("placed.log"));
            const std::string sph = ReadAll(netlist);
            // The placed element's line: its kind, a node for each of its two ports, its value.
            std::string ours;
            std::istringstream lines(sph);
            for (std::string l; std::getline(lines, l);)
                if (l.find(";myres#") != std::string::npos) ours = l;
            const std::size_t kind = ours.find("res ");
            ASSERT_NE(kind, std::string::npos) << sph;
            int a = 0, b = 0;
            EXPECT_EQ(std::sscanf(ours.c_str() + kind, "res %d %d", &a, &b), 2) << ours;
            EXPECT_NE(a, b) << ours;
            EXPECT_NE(ours.find("R=50"), std::string::npos) << ours;

            // Reopened while the schematic is open and changed there: a third port.
            v = OpenFile(d, file, "SymbolView");
            ASSERT_NE(v, nullptr);
            ASSERT_TRUE(Choose(d, "&Draw", "&Bidirectional Port"));
            ClickIn(d, v, 200, 220);
            Answer(d, "c");
            // The keys are back with the view before it is saved.
            ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == v || IsChild(v, GetFocus()); }));
            ASSERT_TRUE(d.wait_keys("Brevinor"));
            d.key("ctrl+s");
            ASSERT_TRUE(d.wait_ui([&] { return Lines(ReadAll(file), "port ") == 3; }));
            EXPECT_NE(FindView("SchematicView"), nullptr);
        },
        60000);
}

namespace {

std::string Cell(HWND dlg, int row, int column) {
    char record[PROP_NAME_SIZE + PROP_VALUE_SIZE + PROP_VISIBLE_SIZE] = "";
    if (!SendMessage(GetDlgItem(dlg, PROP_ITEM_GRID), GRM_GETROW, WPARAM(row), LPARAM(record))) return std::string();
    return std::string(record + (column ? PROP_NAME_SIZE : 0));
}

// The circle of a saved symbol: its centre and the point of its rim it was drawn to.
struct Ring {
    int cx = 0, cy = 0, sx = 0, sy = 0, extent = 0;
    double radius() const { return std::hypot(double(sx - cx), double(sy - cy)); }
};

bool ReadRing(const std::string& saved, Ring* r) {
    const std::size_t at = saved.find("\na ");
    int brush = 0;
    return at != std::string::npos && saved.find("\na ", at + 1) == std::string::npos &&
           std::sscanf(saved.c_str() + at, "\na %d %d %d %d %d %d", &brush, &r->cx, &r->cy, &r->sx, &r->sy,
                       &r->extent) == 6;
}

}  // namespace

// The symbol's own properties in the Properties dialog: opened by the Property key and by a
// double click, a value typed into the grid and taken with OK, held by the saved file; the
// symbol editor's Preferences, with the pages of its own settings.
TEST_F(SymbolOnScreen, PropertiesAndPreferencesOfTheSymbolEditor) {
    const std::string file = Work("gainer.sym");
    std::ofstream(file) << "[symbol2]\nbbox 0 0 64 32\nuniq 0\n[tools]\n[attributes]\np 0 -40 50 0 1 gain:10\n"
                           "[layers]\n<symbol>\nr 0 0 0 64 32\n[comments]\n";
    Run(
        [&](xdrv::Driver& d) {
            HWND v = OpenFile(d, file, "SymbolView");
            ASSERT_NE(v, nullptr);
            ASSERT_TRUE(d.click_hwnd(v));
            // Alt+Enter, the Property button's key: the dialog lists the symbol's property.
            d.key("alt+Return");
            ASSERT_TRUE(d.wait_window("Properties"));
            HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Properties"); });
            ASSERT_TRUE(dlg);
            ASSERT_TRUE(d.wait_ui([&] { return Cell(dlg, 0, 0) == "gain" && Cell(dlg, 0, 1) == "10"; }));
            ASSERT_TRUE(d.click_dlg_item(dlg, PROP_ITEM_CLOSE));
            ASSERT_TRUE(d.wait_no_window("Properties"));
            // A double click in the symbol opens it again; its value typed anew, then OK.
            const POINT in = d.query<POINT>([&] {
                RECT r;
                GetWindowRect(v, &r);
                return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            });
            d.click(in.x, in.y, 1, 2);
            ASSERT_TRUE(d.wait_window("Properties"));
            dlg = d.query<HWND>([] { return FindWindow(nullptr, "Properties"); });
            ASSERT_TRUE(d.wait_placed("Properties"));
            const POINT value = d.query<POINT>([&] {
                HWND grid = GetDlgItem(dlg, PROP_ITEM_GRID);
                POINT p{int(SendMessage(grid, GRM_FIXEDWIDTH, 0, 0) + SendMessage(grid, GRM_GETCOLWIDTH, 0, 0)) + 8,
                        18 + 9};
                ClientToScreen(grid, &p);
                return p;
            });
            d.click(value.x, value.y, 1, 2);
            ASSERT_TRUE(d.wait_ui([&] {
                HWND edit = GetDlgItem(GetDlgItem(dlg, PROP_ITEM_GRID), kGridEditId);
                return edit && GetFocus() == edit;
            }));
            d.key("ctrl+a");
            d.type("22");
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([&] { return Cell(dlg, 0, 1) == "22"; }));
            ASSERT_TRUE(d.click_dlg_item(dlg, PROP_ITEM_OK));
            ASSERT_TRUE(d.wait_no_window("Properties"));
            d.key("ctrl+s");
            ASSERT_TRUE(d.wait_ui([&] { return ReadAll(file).find("gain:22") != std::string::npos; })) << ReadAll(file);
            EXPECT_EQ(ReadAll(file).find("gain:10"), std::string::npos);
            // Preferences, the command of their button: the port base names shown, the ports'
            // questions of the schematic editor not.
            TypeCommand(d, v, "option");
            ASSERT_TRUE(d.wait_window("Preferences"));
            HWND options = d.query<HWND>([] { return FindWindow(nullptr, "Preferences"); });
            ASSERT_TRUE(options);
            HWND names = nullptr;
            ASSERT_TRUE(d.wait_ui([&] {
                for (HWND c = GetWindow(GetDlgItem(options, 104), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                    if (IsWindowVisible(c) && GetDlgItem(c, 265)) names = c;
                return names != nullptr;
            }));
            EXPECT_TRUE(d.query<bool>([&] { return IsWindowVisible(GetDlgItem(names, 265)) != 0; }));
            EXPECT_EQ(d.query<std::string>([&] { return GetDlgItemTextString(names, 265); }), "p");
            EXPECT_FALSE(d.query<bool>([&] { return IsWindowEnabled(GetDlgItem(names, 222)) != 0; }));
            ASSERT_TRUE(d.click_dlg_item(options, IDCANCEL));
            ASSERT_TRUE(d.wait_no_window("Preferences"));
            if (HasFailure()) d.save_screen(std::string(BRV_BINARY_DIR) + "/x_symbol_properties.png");
        },
        60000);
}

// The mouse tools of the editor's commands: a circle drawn from its centre to a point of its rim
// (its outline following the pointer), picked with Select and dragged with Move.
TEST_F(SymbolOnScreen, ACircleIsDrawnPickedAndMovedWithTheMouse) {
    Run(
        [&](xdrv::Driver& d) {
            HWND v = NewSymbol(d);
            ASSERT_NE(v, nullptr);
            ASSERT_TRUE(d.wait_painted(v));
            auto saved = [&](const std::string& name) {
                const std::string file = Work(name);
                TypeCommand(d, v, "write " + file);
                Ring r;
                EXPECT_TRUE(d.wait_ui([&] { return ReadRing(ReadAll(file), &r); })) << ReadAll(file);
                return r;
            };

            ASSERT_TRUE(Choose(d, "&Draw", "&Circle"));
            ClickIn(d, v, 200, 150);
            const POINT rim = OnScreenAt(d, v, 260, 150);
            d.move(rim.x - 20, rim.y);  // the outline follows on its way to the rim
            ClickIn(d, v, 260, 150);
            const Ring drawn = saved("drawn.sym");
            EXPECT_EQ(drawn.extent, 360);
            EXPECT_GT(drawn.radius(), 0);
            EXPECT_EQ(drawn.cy, drawn.sy) << "the rim was clicked level with the centre";
            EXPECT_GT(drawn.sx, drawn.cx);

            // Picked on its rim, the pick ended with the right button; then dragged away.
            ASSERT_TRUE(Choose(d, "&Edit", "&Select"));
            ClickIn(d, v, 260, 150);
            const POINT done = OnScreenAt(d, v, 120, 250);
            d.move(done.x, done.y);
            d.click(done.x, done.y, 3);
            // Move from the keyboard with the pointer on the centre: the box is gripped there.
            const POINT from = OnScreenAt(d, v, 200, 150), to = OnScreenAt(d, v, 296, 246);
            d.move(from.x, from.y);
            d.key("alt+e");
            d.key("m");
            d.move((from.x + to.x) / 2, (from.y + to.y) / 2);
            ClickIn(d, v, 296, 246);
            const Ring moved = saved("moved.sym");
            EXPECT_NEAR(moved.radius(), drawn.radius(), 1e-9) << "a move keeps the size";
            EXPECT_EQ(moved.sx - moved.cx, drawn.sx - drawn.cx);
            EXPECT_EQ(moved.sy - moved.cy, drawn.sy - drawn.cy);
            EXPECT_TRUE(moved.cx != drawn.cx || moved.cy != drawn.cy) << "the drop moved the circle";
        },
        60000);
}
