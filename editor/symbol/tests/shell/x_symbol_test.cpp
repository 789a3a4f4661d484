// The symbol editor on a real display, driven as a user drives it: a new symbol from the New
// dialog, its ports and rectangle drawn from the Draw menu with the mouse and named on the
// keyboard, an attribute typed on the command line, saved through the save dialog, placed in a
// schematic and netlisted; then reopened and changed while the schematic is open.
#include "x_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "edio.h"

using namespace plat;
using namespace schtest;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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
        d.type(text);
        d.key("Return");
        ASSERT_TRUE(d.wait_no_window("Brevinor Symbol Editor"));
    }
    // A command typed on the shell's command line, begun with ":" in the view.
    void TypeCommand(xdrv::Driver& d, HWND view, const std::string& text) {
        ASSERT_TRUE(d.click_hwnd(view));
        d.type(":");
        ASSERT_TRUE(d.wait_ui([&] { return Frame()->OutputPane() && Frame()->OutputPane()->CommandText() == ":"; }));
        d.type(text);
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return Frame()->OutputPane()->CommandText().empty(); }));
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
            ASSERT_TRUE(d.wait_window("Brevinor"));
            d.settle(500);
            // File New: the third kind of document is the symbol.
            d.key("ctrl+n");
            ASSERT_TRUE(d.wait_window("New"));
            d.key("Down Down Return");
            HWND v = nullptr;
            ASSERT_TRUE(d.wait_ui([&] { return (v = FindView("SymbolView")) != nullptr; }));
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
            d.settle(300);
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
            d.on_ui([&] { app->OpenDocumentFile(Work("rfchain.sch").c_str()); });
            HWND sch = nullptr;
            ASSERT_TRUE(d.wait_ui([&] { return (sch = FindView("SchematicView")) != nullptr; }));
            d.settle(300);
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
            d.on_ui([&] { app->OpenDocumentFile(file.c_str()); });
            ASSERT_TRUE(d.wait_ui([&] { return (v = FindView("SymbolView")) != nullptr; }));
            d.settle(300);
            ASSERT_TRUE(Choose(d, "&Draw", "&Bidirectional Port"));
            ClickIn(d, v, 200, 220);
            Answer(d, "c");
            d.key("ctrl+s");
            ASSERT_TRUE(d.wait_ui([&] { return Lines(ReadAll(file), "port ") == 3; }));
            EXPECT_NE(FindView("SchematicView"), nullptr);
        },
        60000);
}
