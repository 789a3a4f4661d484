// The property grid: rows as records of its columns, the selection the mouse and the keys make
// and what the parent hears of it, cells edited in place, locked columns and a full grid; and
// the spin field's range in the editors' order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gadgeton.h"
#include "plat/app/controls.h"
#include "plat/window.h"

using namespace plat;

namespace {

constexpr size_t kRow = 60 + 256 + 8;
std::vector<WORD> g_heard;

LRESULT ParentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && LOWORD(wp) == 104) g_heard.push_back(HIWORD(wp));
    if (msg == WM_SETCURSOR) g_heard.push_back(0xC0);
    return DefWindowProc(w, msg, wp, lp);
}

class PropertyGrid : public ::testing::Test {
protected:
    void SetUp() override {
        GadgetonInitialize();
        WNDCLASS wc;
        if (!GetClassInfo(nullptr, "GridParent", &wc)) {
            wc = WNDCLASS{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "GridParent";
            RegisterClass(wc);
        }
        parent = CreateWindowEx(0, "GridParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, nullptr, nullptr,
                                nullptr);
        grid = CreateWindowEx(0, kGadgetonGridClass, "Property:60e,Value:256e,Visible:8", WS_CHILD | WS_VISIBLE, 0, 0,
                              400, 200, parent, reinterpret_cast<HMENU>(104), nullptr, nullptr);
        ASSERT_TRUE(grid);
        ShowWindow(parent, SW_SHOW);
        for (int k = 0; k < 3; ++k) SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(k), 100);
        g_heard.clear();
    }
    void TearDown() override { ResetWindowsForTests(); }
    void add(const char* name, const char* value, int before = -1) {
        std::vector<char> r(kRow, 0);
        std::strcpy(r.data(), name);
        std::strcpy(r.data() + 60, value);
        std::strcpy(r.data() + 316, "All");
        SendMessage(grid, before < 0 ? GRM_APPENDROW : GRM_INSERTROW, WPARAM(before), LPARAM(r.data()));
    }
    std::string row(int i) {
        std::vector<char> r(kRow, 'x');
        if (!SendMessage(grid, GRM_GETROW, WPARAM(i), LPARAM(r.data()))) return "<none>";
        return std::string(r.data()) + "|" + (r.data() + 60) + "|" + (r.data() + 316);
    }
    std::string rows() {
        std::string all;
        for (int i = 0; i < int(SendMessage(grid, GRM_ROWCOUNT, 0, 0)); ++i) all += row(i) + "\n";
        return all;
    }
    // A point in row `i`, column `k` (18-pixel rows under an 18-pixel heading, numbers 28 wide).
    static LPARAM at(int i, int k) { return MAKELPARAM(28 + 100 * k + 50, 18 + 18 * i + 9); }
    static int rowOf(LRESULT packed) { return packed == LRESULT(kGridNoCell) ? -1 : int(HIWORD(DWORD(packed))); }
    int anchor() { return rowOf(SendMessage(grid, GRM_GETSELECTION, 0, 0)); }
    int end() { return rowOf(SendMessage(grid, GRM_GETEND, 0, 0)); }
    void click(int i, WPARAM keys = MK_LBUTTON) {
        SendMessage(grid, WM_LBUTTONDOWN, keys, at(i, 0));
        SendMessage(grid, WM_LBUTTONUP, 0, at(i, 0));
    }
    HWND edit() { return GetDlgItem(grid, kGridEditId); }
    HWND parent = nullptr, grid = nullptr;
};

}  // namespace

TEST_F(PropertyGrid, RowsTravelAsRecordsOfTheColumnsCells) {
    add("r", "50");
    add("model", "RES");
    add("G", "1", 1);
    EXPECT_EQ(rows(), "r|50|All\nG|1|All\nmodel|RES|All\n");
    EXPECT_EQ(row(3), "<none>");
    EXPECT_EQ(GadgetonSetCell(grid, 1, 2, "CAP"), 1);
    EXPECT_EQ(GadgetonSetCell(grid, 1, 3, "x"), 0);
    SendMessage(grid, GRM_DELETEROW, 0, 0);
    EXPECT_EQ(rows(), "G|1|All\nmodel|CAP|All\n");
    SendMessage(grid, GRM_DELETEALL, 1, 0);
    EXPECT_EQ(rows(), "");
}

TEST_F(PropertyGrid, ClicksAndKeysSelectRowsAndTheParentHearsOfIt) {
    for (const char* n : {"a", "b", "c", "d"}) add(n, "");
    EXPECT_EQ(anchor(), -1);
    click(1);
    EXPECT_EQ(anchor(), 1);
    EXPECT_EQ(end(), 1);
    // The parent hears the change, then the cursor-set of the release.
    EXPECT_EQ(g_heard, (std::vector<WORD>{GRN_SELCHANGE, 0xC0}));
    click(3, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(anchor(), 1);
    EXPECT_EQ(end(), 3);
    SendMessage(grid, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(anchor(), 2);
    EXPECT_EQ(end(), 2);
    // Set by its owner, the selection changes without a notice; whole rows or one cell.
    g_heard.clear();
    SendMessage(grid, GRM_SETANCHOR, 1, MAKELPARAM(0xFFFF, 0));
    SendMessage(grid, GRM_SETEND, 1, MAKELPARAM(0xFFFF, 2));
    int packed = 0;
    EXPECT_EQ(SendMessage(grid, GRM_GETEND, 0, LPARAM(&packed)), LRESULT(MAKELONG(0xFFFF, 2)));
    EXPECT_EQ(packed, int(MAKELONG(0xFFFF, 2)));
    EXPECT_EQ(anchor(), 0);
    EXPECT_TRUE(g_heard.empty());
    // Deleting the anchor's row leaves no selection.
    SendMessage(grid, GRM_DELETEROW, 0, 0);
    EXPECT_EQ(anchor(), -1);
}

TEST_F(PropertyGrid, ACellIsEditedInPlace) {
    add("r", "50");
    add("", "");
    // A double click opens the edit over the cell; Return keeps what was typed.
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 1));
    ASSERT_TRUE(IsWindowVisible(edit()));
    EXPECT_EQ(GetWindowTextString(edit()), "50");
    SetWindowText(edit(), "75");
    g_heard.clear();
    SendMessage(edit(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(IsWindowVisible(edit()));
    EXPECT_EQ(row(0), "r|75|All");
    EXPECT_EQ(g_heard, std::vector<WORD>{GRN_EDITED});
    EXPECT_EQ(SendMessage(grid, GRM_EDITCELL, 0, 0), LRESULT(MAKELONG(1, 0)));
    // Escape drops the text; a text kept unchanged is no edit the parent hears of.
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 1));
    SetWindowText(edit(), "99");
    SendMessage(edit(), WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 1));
    g_heard.clear();
    EXPECT_EQ(SendMessage(grid, GRM_ENDEDIT, 0, 0), 1);
    EXPECT_EQ(row(0), "r|75|All");
    EXPECT_TRUE(g_heard.empty());
    // A character typed on a selected row starts the edit of the column clicked last.
    click(1);
    SendMessage(grid, WM_CHAR, 'L', 0);
    ASSERT_TRUE(IsWindowVisible(edit()));
    EXPECT_EQ(SendMessage(grid, GRM_EDITCELL, 0, 0), LRESULT(MAKELONG(0, 1)));
    EXPECT_EQ(SendMessage(grid, GRM_ENDEDIT, 0, 0), 1);
    EXPECT_EQ(row(1), "L||All");
    // The owner opens an edit; the Visible column is not editable.
    DWORD cell = MAKELONG(2, 0);
    EXPECT_EQ(SendMessage(grid, GRM_BEGINEDIT, 0, LPARAM(&cell)), 0);
    cell = MAKELONG(1, 1);
    EXPECT_EQ(SendMessage(grid, GRM_BEGINEDIT, 0, LPARAM(&cell)), 1);
    EXPECT_TRUE(IsWindowVisible(edit()));
}

TEST_F(PropertyGrid, LockedAndHiddenColumnsAndAFullGrid) {
    add("r", "50");
    SendMessage(grid, GRM_SETCOLSTATE, 1, MAKELPARAM(1, GRCOL_LOCKED));
    EXPECT_EQ(SendMessage(grid, GRM_COLSTATE, 1, 0), GRCOL_LOCKED);
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 1));
    EXPECT_FALSE(IsWindowVisible(edit()));
    SendMessage(grid, GRM_SETCOLSTATE, 1, MAKELPARAM(0, GRCOL_LOCKED));
    SendMessage(grid, GRM_SETCOLSTATE, 0, MAKELPARAM(1, GRCOL_HIDDEN));
    EXPECT_EQ(SendMessage(grid, GRM_COLSTATE, 0, 0), GRCOL_HIDDEN);
    // With the first column hidden the value column is shown first.
    SendMessage(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 0));
    EXPECT_EQ(SendMessage(grid, GRM_EDITCELL, 0, 0), LRESULT(MAKELONG(1, 0)));
    SendMessage(grid, GRM_ENDEDIT, 0, 0);
    for (int i = 1; i < kGadgetonGridMaxRows; ++i) add("p", "");
    g_heard.clear();
    add("one too many", "");
    EXPECT_EQ(SendMessage(grid, GRM_ROWCOUNT, 0, 0), kGadgetonGridMaxRows);
    EXPECT_EQ(g_heard, std::vector<WORD>{GRN_FULL});
}

TEST_F(PropertyGrid, AHeadingsEdgeDraggedSizesItsColumn) {
    SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(128, 9));
    SendMessage(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(168, 9));
    g_heard.clear();
    SendMessage(grid, WM_LBUTTONUP, 0, MAKELPARAM(168, 9));
    EXPECT_EQ(SendMessage(grid, GRM_GETCOLWIDTH, 0, 0), 140);
    EXPECT_EQ(g_heard.front(), GRN_COLSIZED);
}

TEST_F(PropertyGrid, TheSpinTakesItsMinimumWith1084AndItsMaximumWith1086) {
    HWND spin = CreateWindowEx(0, kGadgetonSpinClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent,
                               reinterpret_cast<HMENU>(248), nullptr, nullptr);
    ASSERT_TRUE(spin);
    int lo = 1, hi = 10000, v = -300;
    SendMessage(spin, GSPIN_SETMIN, 0, LPARAM(&lo));
    SendMessage(spin, GSPIN_SETMAX, 0, LPARAM(&hi));
    SendMessage(spin, GSPIN_SETVALUE, 0, LPARAM(&v));
    int got = 0;
    SendMessage(spin, GSPIN_GETVALUE, 0, LPARAM(&got));
    EXPECT_EQ(got, 1);
    v = 20000;
    SendMessage(spin, GSPIN_SETVALUE, 0, LPARAM(&v));
    SendMessage(spin, GSPIN_GETVALUE, 0, LPARAM(&got));
    EXPECT_EQ(got, 10000);
}
