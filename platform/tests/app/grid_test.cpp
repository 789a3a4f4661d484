// The grid: rows as records of the layout's cells or of a source that writes them when they are
// shown, their order under insertions and deletions,
// the selection a click makes, a cell edited in place, the columns scrolled sideways and moved,
// whole columns selected through their headings, and the row heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat/app/gadgets.h"
#include "plat/app/grid.h"
#include "plat/window.h"

using namespace plat;

namespace {

constexpr size_t kRow = 511 + 511 + 16;

class GridControl : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGadgetControls();
        parent =
            CreateWindowEx(0, "Static", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
        grid = CreateWindowEx(0, kGridClass, "511,511,16e", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, parent,
                              reinterpret_cast<HMENU>(1467), nullptr, nullptr);
        ASSERT_TRUE(grid);
        SendMessage(grid, GRM_SETCOLWIDTH, 0, 150);
        SendMessage(grid, GRM_SETCOLWIDTH, 1, 100);
        SendMessage(grid, GRM_SETCOLWIDTH, 2, 50);
    }
    void TearDown() override { ResetWindowsForTests(); }
    void add(const char* response, const char* function, const char* axis, int before = -1) {
        std::vector<char> r(kRow, 0);
        std::strcpy(r.data(), response);
        std::strcpy(r.data() + 511, function);
        std::strcpy(r.data() + 1022, axis);
        if (before < 0)
            SendMessage(grid, GRM_APPENDROW, 0, LPARAM(r.data()));
        else
            SendMessage(grid, GRM_INSERTROW, WPARAM(before), LPARAM(r.data()));
    }
    std::string cell(int row, size_t offset) {
        std::vector<char> r(kRow, 'x');
        if (!SendMessage(grid, GRM_GETROW, WPARAM(row), LPARAM(r.data()))) return "<none>";
        return r.data() + offset;
    }
    // A point inside row `row`, cell `k` (18-pixel rows under an 18-pixel heading).
    LPARAM at(int row, int k) {
        const int x[] = {28 + 75, 28 + 150 + 50, 28 + 250 + 25};
        return MAKELPARAM(x[k], 18 + 18 * row + 9);
    }
    HWND parent = nullptr, grid = nullptr;
};

TEST_F(GridControl, RowsTravelAsRecordsOfTheLayoutsCells) {
    EXPECT_EQ(SendMessage(grid, GRM_ROWSIZE, 0, 0), LRESULT(kRow));
    add("S21", "dB", "1");
    add("S11", "", "2");
    add("GD", "", "1", 1);
    EXPECT_EQ(SendMessage(grid, GRM_ROWCOUNT, 0, 0), 3);
    EXPECT_EQ(cell(0, 0), "S21");
    EXPECT_EQ(cell(1, 0), "GD");
    EXPECT_EQ(cell(2, 511), "");
    EXPECT_EQ(cell(2, 1022), "2");
    EXPECT_EQ(cell(3, 0), "<none>");
    SendMessage(grid, GRM_DELETEROW, 0, 0);
    EXPECT_EQ(cell(0, 0), "GD");
    SendMessage(grid, GRM_DELETEALL, 1, 0);
    EXPECT_EQ(SendMessage(grid, GRM_ROWCOUNT, 0, 0), 0);
    // A text longer than its cell is cut to it.
    add("S21", "dB", "1");
    SendMessage(grid, GRM_SETCELL, MAKEWPARAM(0, 2), LPARAM("12345678901234567890"));
    EXPECT_EQ(cell(0, 1022), "123456789012345");
}

TEST_F(GridControl, AClickSelectsTheWholeRow) {
    add("S21", "dB", "1");
    add("S11", "", "1");
    EXPECT_EQ(HIWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)), 0xFFFF);
    SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(1, 1));
    const LRESULT sel = SendMessage(grid, GRM_GETSELECTION, 0, 0);
    EXPECT_EQ(HIWORD(sel), 1);
    EXPECT_EQ(LOWORD(sel), 0xFFFF);
    // A row inserted before it moves the selection along; deleting it clears it.
    add("GD", "", "1", 0);
    EXPECT_EQ(HIWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)), 2);
    SendMessage(grid, GRM_DELETEROW, 2, 0);
    EXPECT_EQ(HIWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)), 0xFFFF);
}

TEST_F(GridControl, ADoubleClickEditsOnlyAnEditableCell) {
    add("S21", "dB", "1");
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 0));
    EXPECT_EQ(GetWindow(grid, GW_CHILD), nullptr);  // the response is not edited
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 2));
    HWND edit = GetWindow(grid, GW_CHILD);
    ASSERT_TRUE(edit);
    SetWindowText(edit, "3");
    SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(cell(0, 1022), "3");
    EXPECT_FALSE(IsWindow(edit));
    // Escape drops what was typed.
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 2));
    edit = GetWindow(grid, GW_CHILD);
    ASSERT_TRUE(edit);
    SetWindowText(edit, "4");
    SendMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(cell(0, 1022), "3");
}

// Rows of a source: the cells come from it, only those drawn or read, each as the source writes
// it then; a cell set or edited keeps its own text, and the rows inserted beside them keep theirs.
TEST_F(GridControl, RowsOfASourceAreAskedForTheirCellsAsTheyAreDrawnOrRead) {
    struct Asked {
        std::vector<std::pair<int, int>> cells;
        std::string suffix = "";
    } asked;
    const GridSource source{[](void* owner, int row, int column, char* text, int size) {
                                auto* a = static_cast<Asked*>(owner);
                                a->cells.emplace_back(row, column);
                                std::snprintf(text, size_t(size), "r%dc%d%s", row, column, a->suffix.c_str());
                            },
                            &asked};
    add("old", "", "");
    SendMessage(grid, GRM_SETSOURCE, 100000, LPARAM(&source));
    EXPECT_EQ(SendMessage(grid, GRM_ROWCOUNT, 0, 0), 100000);
    EXPECT_TRUE(asked.cells.empty());  // nothing formatted yet
    ShowWindow(parent, SW_SHOW);
    UpdateWindow(grid);
    ASSERT_FALSE(asked.cells.empty());
    // Only the rows in view were drawn: ten rows of 18 pixels fill the grid's 200.
    for (const auto& [row, column] : asked.cells) EXPECT_LT(row, 12);
    EXPECT_EQ(cell(99999, 511), "r99999c1");
    asked.suffix = "'";
    EXPECT_EQ(cell(99999, 511), "r99999c1'");  // as the source writes it now
    // A set cell keeps its text; the other cells of its row are those the source gave then.
    SendMessage(grid, GRM_SETCELL, MAKEWPARAM(5, 2), LPARAM("own"));
    asked.suffix = "\"";
    EXPECT_EQ(cell(5, 1022), "own");
    EXPECT_EQ(cell(5, 0), "r5c0'");
    EXPECT_EQ(cell(6, 0), "r6c0\"");
    add("new", "", "", 1);
    EXPECT_EQ(cell(1, 0), "new");
    EXPECT_EQ(cell(2, 0), "r1c0\"");  // the source's row 1 moved down a row
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(3, 2));
    HWND edit = GetWindow(grid, GW_CHILD);
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetWindowTextString(edit), "r2c2\"");
    SetWindowText(edit, "9");
    SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(cell(3, 1022), "9");
    SendMessage(grid, GRM_DELETEALL, 0, 0);
    EXPECT_EQ(SendMessage(grid, GRM_ROWCOUNT, 0, 0), 0);
}

// The grid of the table: columns wider than the view, to be scrolled to.
class WideGrid : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGadgetControls();
        parent =
            CreateWindowEx(0, "Static", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
        grid = CreateWindowEx(0, kGridClass, "8,8,8,8", WS_CHILD | WS_VISIBLE | WS_HSCROLL | GRS_SELECTCOLUMNS, 0, 0,
                              428, 200, parent, reinterpret_cast<HMENU>(101), nullptr, nullptr);
        ASSERT_TRUE(grid);
        for (int k = 0; k < 4; ++k) SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(k), 200);
        char row[32] = "a\0\0\0\0\0\0\0b\0\0\0\0\0\0\0c\0\0\0\0\0\0\0d";
        for (int i = 0; i < 3; ++i) SendMessage(grid, GRM_APPENDROW, 0, LPARAM(row));
    }
    void TearDown() override { ResetWindowsForTests(); }
    int columnAt(int x, int y = 30) {
        const DWORD c = DWORD(SendMessage(grid, GRM_CELLAT, 0, MAKELPARAM(x, y)));
        return c == kGridNoCell || LOWORD(c) == 0xFFFF ? -1 : LOWORD(c);
    }
    HWND parent = nullptr, grid = nullptr;
};

TEST_F(WideGrid, ScrollsSidewaysToTheRightColumnsAndBack) {
    RECT rc;
    GetClientRect(grid, &rc);
    const int view = int(rc.right) - 28;  // right of the row numbers
    int lo = 0, hi = 0;
    GetScrollRange(grid, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 800 - view);
    EXPECT_EQ(columnAt(40), 0);
    SendMessage(grid, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(GetScrollPos(grid, SB_HORZ), 800 - view);
    EXPECT_EQ(columnAt(int(rc.right) - 5), 3);
    EXPECT_EQ(columnAt(10), -1);  // the row numbers stay over what scrolled under them
    SendMessage(grid, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), 0);
    EXPECT_EQ(columnAt(30), 1);
    SendMessage(grid, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(GetScrollPos(grid, SB_HORZ), 180);
    SendMessage(grid, WM_HSCROLL, SB_PAGELEFT, 0);
    EXPECT_EQ(GetScrollPos(grid, SB_HORZ), 0);
    // Narrow columns need no scrolling: the position goes back within the range.
    for (int k = 0; k < 4; ++k) SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(k), 50);
    GetScrollRange(grid, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 0);
}

TEST_F(WideGrid, ColumnsMoveInTheirDisplayOrder) {
    for (int k = 0; k < 4; ++k) SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(k), 80);
    SendMessage(grid, GRM_MOVECOLUMN, 0, 2);  // a b c d -> b c a d
    int order[4] = {};
    SendMessage(grid, GRM_GETORDER, 0, LPARAM(order));
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(SendMessage(grid, GRM_COLUMNAT, 2, 0), 0);
    EXPECT_EQ(SendMessage(grid, GRM_POSITIONOF, 1, 0), 0);
    EXPECT_EQ(columnAt(28 + 10), 1);
    // A heading dragged onto another column's place moves it there and tells the parent.
    static std::vector<WORD> heard;
    heard.clear();
    SetWindowProc(parent, [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COMMAND) heard.push_back(HIWORD(wp));
        return DefWindowProc(w, m, wp, lp);
    });
    SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(28 + 160 + 40, 9));  // a
    SendMessage(grid, WM_LBUTTONUP, 0, MAKELPARAM(28 + 40, 9));                   // onto b's place
    SendMessage(grid, GRM_GETORDER, 0, LPARAM(order));
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(std::find(heard.begin(), heard.end(), GRN_COLMOVED), heard.end());
    // An order that is not a permutation is refused.
    int bad[4] = {0, 0, 1, 2};
    EXPECT_EQ(SendMessage(grid, GRM_SETORDER, 0, LPARAM(bad)), 0);
    EXPECT_EQ(SendMessage(grid, GRM_COLUMNAT, 1, 0), 1);
}

TEST_F(WideGrid, AHeadingSelectsItsWholeColumn) {
    for (int k = 0; k < 4; ++k) SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(k), 80);
    SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(28 + 80 + 40, 9));
    SendMessage(grid, WM_LBUTTONUP, 0, MAKELPARAM(28 + 80 + 40, 9));
    EXPECT_EQ(DWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)), DWORD(MAKELONG(1, 0xFFFF)));
    SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(28 + 240 + 40, 9));
    SendMessage(grid, WM_LBUTTONUP, 0, MAKELPARAM(28 + 240 + 40, 9));
    EXPECT_EQ(DWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)), DWORD(MAKELONG(1, 0xFFFF)));
    EXPECT_EQ(DWORD(SendMessage(grid, GRM_GETEND, 0, 0)), DWORD(MAKELONG(3, 0xFFFF)));
    // Taller rows under a taller heading: the third row starts lower.
    SendMessage(grid, GRM_SETHEADHEIGHT, 40, 0);
    SendMessage(grid, GRM_SETROWHEIGHT, 30, 0);
    EXPECT_EQ(HIWORD(SendMessage(grid, GRM_CELLAT, 0, MAKELPARAM(40, 40 + 2 * 30 + 1))), 2);
    EXPECT_EQ(HIWORD(SendMessage(grid, GRM_CELLAT, 0, MAKELPARAM(40, 39))), 0xFFFF);
}

}  // namespace
