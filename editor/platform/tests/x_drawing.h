#pragma once
// Drawing a schematic on a real display as a user draws it, for any fixture of the shell on the
// screen: where a design point is on the screen, the part buttons of the tool panes and the
// items of the menu bar that place parts, the Properties dialog filled in as parts are placed,
// wires drawn with the mouse, and what the design holds, read from what the editor writes.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "edio.h"
#include "panekit.h"
#include "plat/app/grid.h"
#include "plat/app/toolbar.h"
#include "propdlg.h"
#include "xdriver.h"

namespace schtest {

template <class Base>
class DrawingOn : public Base {
protected:
    using HWND = plat::HWND;
    using POINT = plat::POINT;
    using UINT = plat::UINT;

    // The user works with the system simulator's parts.
    void UseSystemParts() { std::ofstream(this->home + "/durodid.rc", std::ios::app) << ":set libchoice fwk\n"; }
    // A new schematic from File > New, made ready for drawing.
    HWND NewSchematic(xdrv::Driver& d) {
        d.key("ctrl+n");
        if (!d.wait_window("New")) return nullptr;
        HWND dlg = d.query<HWND>([] { return plat::FindWindow(nullptr, "New"); });
        d.wait_ui([dlg] { return plat::GetFocus() == plat::GetDlgItem(dlg, 100); });
        d.key("Down");
        d.click_dlg_item(dlg, plat::IDOK);
        HWND v = nullptr;
        d.wait_ui([&] { return (v = this->FindView()) != nullptr && plat::IsWindowVisible(v); });
        if (!v) return nullptr;
        ReadyToDraw(d, v);
        return v;
    }
    // A schematic's view cleared to a known region, the cursor reported, the mapping measured.
    void ReadyToDraw(xdrv::Driver& d, HWND v) {
        Command(d, v, ":set cursreport YES;:set askwnames NO;:point 0 0;:point 1280 640;:view;:clearpoints");
        Measure(d, v);
    }
    void Command(xdrv::Driver& d, HWND v, const std::string& line) {
        d.on_ui([&] { plat::SendMessage(v, WM_SHELL_TEXT_COMMAND, 0, plat::LPARAM(line.c_str())); });
    }
    std::string Pane(xdrv::Driver& d, int i) {
        return d.query<std::string>([this, i] { return this->Frame()->StatusPane()->GetPaneText(i); });
    }
    // The cursor's design point, read from the status pane it is reported in.
    bool ReadCursor(xdrv::Driver& d, const POINT& at, double* x, double* y) {
        d.move(at.x, at.y);
        int ix = 0, iy = 0;
        const bool got = d.wait_ui([&] {
            const std::string t = this->Frame()->StatusPane()->GetPaneText(3);
            POINT p{};
            plat::GetCursorPos(&p);
            return p.x == at.x && p.y == at.y && std::sscanf(t.c_str(), "(%d, %d)", &ix, &iy) == 2 && t != last_;
        });
        last_ = Pane(d, 3);
        *x = ix;
        *y = iy;
        return got;
    }
    // The view's mapping from two points of its client area.
    void Measure(xdrv::Driver& d, HWND v) {
        view_ = v;
        const POINT a = ClientOnScreen(d, v, 100, 100), b = ClientOnScreen(d, v, 700, 400);
        double ax, ay, bx, by;
        ASSERT_TRUE(ReadCursor(d, a, &ax, &ay));
        ASSERT_TRUE(ReadCursor(d, b, &bx, &by));
        sx_ = (bx - ax) / (b.x - a.x);
        sy_ = (by - ay) / (b.y - a.y);
        ox_ = ax - sx_ * a.x;
        oy_ = ay - sy_ * a.y;
    }
    static POINT ClientOnScreen(xdrv::Driver& d, HWND w, int x, int y) {
        POINT p{x, y};
        d.on_ui([&] { plat::ClientToScreen(w, &p); });
        return p;
    }
    POINT Screen(int x, int y) const {
        return POINT{plat::LONG(std::lround((x - ox_) / sx_)), plat::LONG(std::lround((y - oy_) / sy_))};
    }
    // The button of a tool pane on the screen; {-1, -1} when no shown pane has it.
    POINT Button(xdrv::Driver& d, UINT id) {
        return d.query<POINT>([id] {
            for (const char* name :
                 {"Editing", "View", "MARRO_Sources", "MARRO_Modulators", "MARRO_Filters", "MARRO_Channels",
                  "MARRO_Demodulators", "MARRO_Probes", "MARRO_Connector", "MARRO_Miscellaneous"}) {
                auto* bar = dynamic_cast<plat::ToolBar*>(LookupToolPane("Schematic", name));
                if (!bar || !bar->IsWindowVisible() || bar->CommandToIndex(id) < 0) continue;
                plat::RECT r{};
                bar->GetItemRect(bar->CommandToIndex(id), &r);
                POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                plat::ClientToScreen(bar->m_hWnd, &p);
                return p;
            }
            return POINT{-1, -1};
        });
    }
    bool Idle(xdrv::Driver& d) {
        return d.wait_ui(
            [this] { return this->Frame()->StatusPane()->GetPaneText(2) == " SELECT   |    REPEAT    |    MENU"; });
    }
    // A part from its button, placed with its symbol's origin at a point of the grid. With
    // `fill` the Properties dialog that follows is filled in; otherwise it is closed with OK.
    void Place(xdrv::Driver& d, UINT button, int x, int y, int llx, int lly,
               const std::function<void(HWND)>& fill = nullptr) {
        const POINT b = Button(d, button);
        ASSERT_GE(b.x, 0) << "no button " << button;
        d.click(b.x, b.y);
        Drop(d, x, y, llx, lly, fill);
    }
    // A part from the items of the menu bar that lead to it, placed as a part from its button.
    void PlaceFromMenu(xdrv::Driver& d, const std::vector<std::string>& path, int x, int y, int llx, int lly,
                       const std::function<void(HWND)>& fill = nullptr) {
        plat::HMENU menu = d.query<plat::HMENU>([this] { return plat::GetMenu(this->Main()); });
        for (size_t k = 0; k < path.size(); ++k) {
            const plat::HMENU next = k + 1 == path.size() ? nullptr : SubMenu(d, menu, path[k]);
            ASSERT_TRUE(menu && (k + 1 == path.size() || next)) << path[k];
            ASSERT_TRUE(d.click_menu_item(this->Main(), menu, path[k])) << path[k];
            menu = next;
        }
        Drop(d, x, y, llx, lly, fill);
    }
    plat::HMENU SubMenu(xdrv::Driver& d, plat::HMENU menu, const std::string& label) {
        return d.query<plat::HMENU>([&] {
            for (int i = 0; menu && i < plat::GetMenuItemCount(menu); ++i) {
                char text[128] = "";
                plat::GetMenuString(menu, UINT(i), text, sizeof text, plat::MF_BYPOSITION);
                if (text == label) return plat::GetSubMenu(menu, i);
            }
            return plat::HMENU(nullptr);
        });
    }
    // The part being placed dropped with a click at its point; its Properties dialog filled in.
    void Drop(xdrv::Driver& d, int x, int y, int llx, int lly, const std::function<void(HWND)>& fill) {
        ASSERT_TRUE(d.wait_ui([this] {
            return this->Frame()->StatusPane()->GetPaneText(2) == "  POINT   |     POINT    |   ABORT";
        })) << Pane(d, 2);
        const POINT at = Screen(x + llx, y + lly);
        d.move(at.x, at.y);
        d.click(at.x, at.y);
        // The Properties dialog follows, unless the part asks nothing (a port).
        ASSERT_TRUE(d.wait_ui([this] {
            return plat::FindWindow(nullptr, "Properties") ||
                   this->Frame()->StatusPane()->GetPaneText(2) == " SELECT   |    REPEAT    |    MENU";
        }));
        if (!fill && !d.query<HWND>([] { return plat::FindWindow(nullptr, "Properties"); })) return;
        ASSERT_TRUE(d.wait_window("Properties"));
        HWND dlg = d.query<HWND>([] { return plat::FindWindow(nullptr, "Properties"); });
        if (fill) fill(dlg);
        ASSERT_TRUE(d.click_dlg_item(dlg, PROP_ITEM_OK));
        ASSERT_TRUE(d.wait_no_window("Properties"));
        ASSERT_TRUE(Idle(d));
    }
    // A value typed into the Properties dialog for a property: a double click on the Value cell
    // of its row opens the grid's edit, Return takes the text into the cell.
    void Type(xdrv::Driver& d, HWND dlg, const std::string& name, const std::string& value) {
        const auto cell = [dlg](int row, int column) {
            char record[PROP_NAME_SIZE + PROP_VALUE_SIZE + PROP_VISIBLE_SIZE] = "";
            if (!plat::SendMessage(plat::GetDlgItem(dlg, PROP_ITEM_GRID), plat::GRM_GETROW, plat::WPARAM(row),
                                   plat::LPARAM(record)))
                return std::string();
            return std::string(record + (column ? PROP_NAME_SIZE : 0));
        };
        const int row = d.query<int>([&] {
            for (int r = 0; r < 100; ++r)
                if (cell(r, 0) == name) return r;
            return -1;
        });
        ASSERT_GE(row, 0) << name;
        // Where the row's Value cell shows; the grid scrolled with clicks on its bar's arrows until
        // it shows (up when the rows in view lie below it).
        HWND grid = d.query<HWND>([dlg] { return plat::GetDlgItem(dlg, PROP_ITEM_GRID); });
        POINT at{-1, -1};
        for (int tries = 0; tries < 60; ++tries) {
            int first = -1;
            at = d.query<POINT>([grid, row, &first] {
                plat::RECT r{};
                plat::GetClientRect(grid, &r);
                const int x = int(plat::SendMessage(grid, plat::GRM_FIXEDWIDTH, 0, 0) +
                                  plat::SendMessage(grid, plat::GRM_GETCOLWIDTH, 0, 0)) +
                              8;
                int top = -1, bottom = -1;
                for (int y = r.top; y < r.bottom; ++y) {
                    const plat::LRESULT c = plat::SendMessage(grid, plat::GRM_CELLAT, 0, plat::MAKELPARAM(x, y));
                    if (c == plat::LRESULT(plat::kGridNoCell) || plat::HIWORD(c) == 0xFFFF) continue;  // the heading
                    if (first < 0) first = plat::HIWORD(c);
                    if (plat::HIWORD(c) != row) continue;
                    if (top < 0) top = y;
                    bottom = y;
                }
                POINT p{x, (top + bottom) / 2};
                if (top < 0 || bottom - top < 6) return POINT{-1, -1};
                plat::ClientToScreen(grid, &p);
                return p;
            });
            if (at.x >= 0) break;
            const bool up = first > row;
            const int pos = d.query<int>([grid] { return plat::GetScrollPos(grid, plat::SB_VERT); });
            const POINT arrow = d.query<POINT>([grid, up] {
                plat::RECT r{};
                plat::GetWindowRect(grid, &r);
                int lo = 0, hi = 0;
                plat::GetScrollRange(grid, plat::SB_HORZ, &lo, &hi);
                const int thick = plat::GetSystemMetrics(plat::SM_CXVSCROLL);
                return POINT{r.right - thick / 2,
                             up ? r.top + thick / 2 + 1 : r.bottom - (hi > lo ? thick : 0) - thick / 2 - 1};
            });
            d.click(arrow.x, arrow.y);
            d.wait_ui([&] { return plat::GetScrollPos(grid, plat::SB_VERT) != pos; }, 2000);
        }
        ASSERT_GE(at.x, 0) << "the row of " << name << " never shows";
        d.click(at.x, at.y, 1, 2);
        ASSERT_TRUE(d.wait_ui([dlg] {
            HWND edit = plat::GetDlgItem(plat::GetDlgItem(dlg, PROP_ITEM_GRID), plat::kGridEditId);
            return edit && plat::GetFocus() == edit;
        }));
        d.key("ctrl+a");
        d.type(value);
        d.key("Return");
        EXPECT_TRUE(d.wait_ui([&] { return cell(row, 1) == value; }))
            << d.query<std::string>([&] { return cell(row, 1); });
    }
    // A wire through design points, each corner given: the Wire Symbols button, a click at each,
    // the right button to end.
    void Wire(xdrv::Driver& d, std::initializer_list<std::pair<int, int>> points) {
        const POINT b = Button(d, 9026);
        ASSERT_GE(b.x, 0);
        d.click(b.x, b.y);
        ASSERT_TRUE(d.wait_ui([this] {
            return this->Frame()->StatusPane()->GetPaneText(2) == "  POINT   |     ABORT    |   ABORT";
        })) << Pane(d, 2);
        POINT last{};
        for (auto [x, y] : points) {
            last = Screen(x, y);
            d.move(last.x, last.y);
            d.click(last.x, last.y);
        }
        d.click(last.x, last.y, 3);
        ASSERT_TRUE(Idle(d));
    }
    // What the design holds, as the editor writes it.
    std::string Written(xdrv::Driver& d, const std::string& name) {
        const std::string path = this->Work(name);
        Command(d, view_, ":write " + path);
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    HWND view_ = nullptr;
    double sx_ = 1, sy_ = -1, ox_ = 0, oy_ = 0;
    std::string last_;
};

}  // namespace schtest
