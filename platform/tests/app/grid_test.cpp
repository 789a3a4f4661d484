// The grid: rows as records of the layout's cells, their order under insertions and deletions,
// the selection a click makes, and a cell edited in place.
#include <gtest/gtest.h>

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

}  // namespace
