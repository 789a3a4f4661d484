// The tree view control: items in sorted and given order, navigation, expansion, selection by
// click and by key, double clicks reported to the parent (and toggling when unanswered), hit
// tests, stale handles refused; the class library's view over it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/app.h"
#include "plat/app/treeview.h"
#include "plat/gdi.h"
#include "plat/window.h"

using namespace plat;

namespace {

// Sends a tree view control the messages a program and a user would cause, and checks its answers
// and what it tells its parent. SetUp makes the parent and the tree for each test, and the helpers
// wrap the item messages so that tests can work with handles and labels. ParentProc keeps the
// notification codes in order in g_codes and answers double clicks with g_dblclkAnswer; both are
// shared and reset by SetUp. The last test reaches the control through a TreeView object and its
// document instead.
std::vector<int> g_codes;
// Nonzero means the parent has handled the double click, and the control then leaves the item's
// expansion alone.
LRESULT g_dblclkAnswer = 0;

LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOTIFY) {
        const int code = reinterpret_cast<NMHDR*>(lp)->code;
        g_codes.push_back(code);
        return code == NM_DBLCLK ? g_dblclkAnswer : 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTreeViewControl();
        WNDCLASS wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TreeParent";
        RegisterClass(wc);
        parent = CreateWindowEx(0, "TreeParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                                nullptr);
        // The two styles give top-level items a button left of the label, which the click test
        // aims at.
        tree = CreateWindowEx(0, kTreeViewControlClass, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0,
                              0, 200, 200, parent, reinterpret_cast<HMENU>(431), nullptr, nullptr);
        g_codes.clear();
        g_dblclkAnswer = 0;
    }
    void TearDown() override { ResetWindowsForTests(); }
    HTREEITEM Insert(const char* text, HTREEITEM parentItem = TVI_ROOT, HTREEITEM after = TVI_LAST, LPARAM data = 0) {
        TVINSERTSTRUCT in;
        in.hParent = parentItem;
        in.hInsertAfter = after;
        // The mask says which fields count; without TVIF_PARAM the data passed in would be
        // ignored.
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<char*>(text);
        in.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, LPARAM(&in)));
    }
    HTREEITEM Next(HTREEITEM item, UINT code) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, LPARAM(item)));
    }
    // A refused handle gives "(none)", which tells it apart from an item with an empty label.
    std::string Text(HTREEITEM item) {
        char buf[64] = "";
        TVITEM it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buf;
        it.cchTextMax = int(sizeof buf);
        return SendMessage(tree, TVM_GETITEM, 0, LPARAM(&it)) ? buf : "(none)";
    }
    // Walks from the first child along its siblings until a null handle, so an item without
    // children gives an empty list.
    std::vector<std::string> Children(HTREEITEM item) {
        std::vector<std::string> out;
        for (HTREEITEM c = Next(item, TVGN_CHILD); c; c = Next(c, TVGN_NEXT)) out.push_back(Text(c));
        return out;
    }
    // The client point in the middle of an item's label.
    LPARAM At(HTREEITEM item) {
        RECT r{};
        // The message takes the item's handle from the first bytes of the same rectangle it fills,
        // so the handle has to be copied in anew before every call.
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        // TRUE asks for the label alone rather than the whole row. The call fails for an item
        // hidden under a collapsed parent, so a test must open the parent first.
        EXPECT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, LPARAM(&r)));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    HWND parent = nullptr, tree = nullptr;
};

TEST_F(Tree, SortedAndOrderedInsertionAndNavigation) {
    HTREEITEM root = Insert("root");
    // Every insertion finds its own place: Alpha goes before delta, charlie between them, and
    // bravo between Alpha and charlie.
    for (const char* t : {"delta", "Alpha", "charlie", "bravo"}) Insert(t, root, TVI_SORT);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
    HTREEITEM first = Insert("first", root, TVI_FIRST);
    // A sibling's handle as the place to insert puts the new item directly behind that sibling.
    Insert("after first", root, first);
    EXPECT_EQ(Children(root).at(1), "after first");
    EXPECT_EQ(Next(nullptr, TVGN_ROOT), root);
    EXPECT_EQ(Next(first, TVGN_PARENT), root);
    EXPECT_EQ(Next(root, TVGN_PARENT), nullptr);
    // The root, four sorted children and two placed ones.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 7);
    // Deleting an item takes its children; its handle is then refused.
    EXPECT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, LPARAM(root)));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
    // first went with its parent, although only the root was named in the deletion.
    EXPECT_EQ(Text(first), "(none)");
    EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(first)));
}

TEST_F(Tree, ClicksSelectButtonsExpandDoubleClicksNotify) {
    HTREEITEM root = Insert("root", TVI_ROOT, TVI_LAST, 7);
    HTREEITEM child = Insert("child", root);
    // Collapsed, the child has no place on the screen.
    RECT r{};
    std::memcpy(static_cast<void*>(&r), &child, sizeof child);
    EXPECT_FALSE(SendMessage(tree, TVM_GETITEMRECT, TRUE, LPARAM(&r)));
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, At(root));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), root);
    // The order matters too: the selection change is reported before the click.
    EXPECT_EQ(g_codes, (std::vector<int>{TVN_SELCHANGED, NM_CLICK}));
    // The button left of the label opens the item.
    const LPARAM label = At(root);
    // The label's height with x at 8 hits the button in the same row.
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, GET_Y_LPARAM(label)));
    TVITEM it;
    it.mask = TVIF_STATE | TVIF_PARAM;
    it.hItem = root;
    SendMessage(tree, TVM_GETITEM, 0, LPARAM(&it));
    EXPECT_TRUE(it.state & TVIS_EXPANDED);
    EXPECT_EQ(it.lParam, 7);
    // A double click the parent answers leaves the item open; an unanswered one toggles it.
    g_codes.clear();
    // Set before the click, because the control asks the parent while it handles the message.
    g_dblclkAnswer = 1;
    // The child has a rectangle only because the button has opened the root. The double click also
    // selects the item it hits.
    SendMessage(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, At(child));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), child);
    EXPECT_EQ(g_codes.back(), NM_DBLCLK);
    TVHITTESTINFO hit;
    hit.pt = POINT{GET_X_LPARAM(At(child)), GET_Y_LPARAM(At(child))};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, LPARAM(&hit))), child);
    EXPECT_TRUE(hit.flags & TVHT_ONITEMLABEL);
    g_dblclkAnswer = 0;
    SendMessage(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, At(root));
    // The record still names the root and the same mask, so the call just refreshes its state.
    SendMessage(tree, TVM_GETITEM, 0, LPARAM(&it));
    EXPECT_FALSE(it.state & TVIS_EXPANDED);
    // Collapsing moved the selection up from the hidden child.
    EXPECT_EQ(Next(nullptr, TVGN_CARET), root);
}

TEST_F(Tree, KeysMoveTheSelection) {
    HTREEITEM a = Insert("a");
    HTREEITEM a1 = Insert("a1", a);
    HTREEITEM b = Insert("b");
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(a));
    // Opens a without moving the selection, so the next key down enters a1 instead of going to b.
    SendMessage(tree, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessage(tree, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), a1);
    SendMessage(tree, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), b);
    SendMessage(tree, WM_KEYDOWN, VK_DOWN, 0);  // the last row stays
    EXPECT_EQ(Next(nullptr, TVGN_CARET), b);
    SendMessage(tree, WM_KEYDOWN, VK_UP, 0);
    SendMessage(tree, WM_KEYDOWN, VK_LEFT, 0);  // from a child: to its parent
    EXPECT_EQ(Next(nullptr, TVGN_CARET), a);
    // Selecting a hidden item opens its parents.
    SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(a));
    // Nothing but this selection reopens a; otherwise the next visible row after a would be b.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(a1));
    EXPECT_EQ(Next(a, TVGN_NEXTVISIBLE), a1);
}

TEST_F(Tree, ManyRowsScroll) {
    for (int i = 0; i < 100; ++i) Insert(("item " + std::to_string(i)).c_str());
    int lo = 0, hi = 0;
    GetScrollRange(tree, SB_VERT, &lo, &hi);
    // Just a lower bound, so the test does not fix the exact maximum.
    EXPECT_GT(hi, 80);
    SendMessage(tree, WM_VSCROLL, SB_PAGEDOWN, 0);
    // Scrolling is judged by which item is on top, so the test needs no row height.
    HTREEITEM top = Next(nullptr, TVGN_FIRSTVISIBLE);
    EXPECT_NE(top, Next(nullptr, TVGN_ROOT));
    SendMessage(tree, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), Next(nullptr, TVGN_ROOT));
}

class FileDoc : public Document {};

TEST_F(Tree, ViewOverTheControl) {
    // The view's window is the control; it joins its document as any view does.
    FileDoc doc;
    // The document stands on the stack, so it must not delete itself when its last view goes, as
    // it does below.
    doc.m_bAutoDelete = FALSE;
    CreateContext ctx;
    // The context carries the document into CreateEx, where the view joins it.
    ctx.currentDoc = &doc;
    // Made with new and not deleted here, because a view deletes itself after its window's last
    // message. The pointer is dead once DestroyWindow returns.
    auto* view = new TreeView;
    ASSERT_TRUE(view->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, RECT{0, 0, 100, 100}, parent,
                               431, &ctx));
    EXPECT_EQ(doc.GetFirstView(), view);
    HTREEITEM r = view->InsertItem("root", TVI_ROOT, TVI_LAST, 0, 42);
    view->InsertItem("kid", r);
    EXPECT_EQ(view->GetRootItem(), r);
    EXPECT_EQ(view->GetItemText(view->GetChildItem(r)), "kid");
    EXPECT_EQ(view->GetItemData(r), 42);
    EXPECT_TRUE(view->Expand(r, TVE_EXPAND));
    EXPECT_TRUE(view->IsExpanded(r));
    EXPECT_EQ(view->GetCount(), 2u);
    view->DestroyWindow();
    EXPECT_EQ(doc.GetFirstView(), nullptr);
}

}  // namespace
