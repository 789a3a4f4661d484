// List boxes that select several items: the selection messages, a single-item request, and
// what the user selected in the widget.
#include <gtest/gtest.h>

#include <QListView>

#include "gdi/qt_backend.h"
#include "plat/app/controls.h"
#include "plat/window.h"

using namespace plat;

namespace {

// Drives one extended-selection list by messages and then through the Qt view behind it, checking
// that the two agree on what is selected. The parent counts the LBN_SELCHANGE notifications it is
// sent, which shows whether a selection made in the view is reported.
int g_changes = 0;
LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && HIWORD(wp) == LBN_SELCHANGE) ++g_changes;
    return DefWindowProc(w, m, wp, lp);
}

// Asks for the count first to size the buffer, so nothing selected gives an empty vector. The
// count must not be negative, since it is cast to size_t.
std::vector<int> Selected(HWND list) {
    std::vector<int> out(size_t(SendMessage(list, LB_GETSELCOUNT, 0, 0)));
    SendMessage(list, LB_GETSELITEMS, WPARAM(out.size()), LPARAM(out.data()));
    return out;
}

TEST(MultipleSelectionList, SelectsSeveralItemsAndReportsThem) {
    ASSERT_TRUE(InitGuiDefault());
    RegisterStandardControls();
    WNDCLASS wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ListSelParent";
    RegisterClass(wc);
    HWND parent = CreateWindowEx(0, "ListSelParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND list = CreateWindowEx(0, kListBoxClass, "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL, 0, 0, 200,
                               200, parent, reinterpret_cast<HMENU>(1765), nullptr, nullptr);
    for (const char* v : {"All", "1", "2.5", "4"}) SendMessage(list, LB_ADDSTRING, 0, LPARAM(v));
    // The flag goes in wParam and the index in lParam: these two calls add items 1 and 3.
    SendMessage(list, LB_SETSEL, 1, 1);
    SendMessage(list, LB_SETSEL, 1, 3);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), 0);
    // A single-item request leaves that item alone selected.
    SendMessage(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(Selected(list), std::vector<int>{0});
    // Index -1 with a flag of 0 deselects every item.
    SendMessage(list, LB_SETSEL, 0, LPARAM(-1));
    EXPECT_TRUE(Selected(list).empty());
    // The widget shows the selection and reports the user's.
    auto* w = qobject_cast<QListView*>(static_cast<WinWidget*>(list->backend)->control);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->selectionMode(), QAbstractItemView::ExtendedSelection);
    SendMessage(list, LB_SETSEL, 1, 2);
    EXPECT_TRUE(w->selectionModel()->isRowSelected(2, QModelIndex()));
    // Zeroed so that only the view's change below is counted.
    g_changes = 0;
    // Select without Clear adds row 1 and keeps row 2.
    w->selectionModel()->select(w->model()->index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(g_changes, 1);
    // Deleting an item takes its selection along.
    SendMessage(list, LB_DELETESTRING, 1, 0);
    // "2.5" was item 2 and moves up to 1, still selected.
    EXPECT_EQ(Selected(list), std::vector<int>{1});
    DestroyWindow(parent);
}

}  // namespace
