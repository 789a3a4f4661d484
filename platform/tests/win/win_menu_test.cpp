// Menus as data: items by position and by command (through submenus), check and enable
// states, texts, insertion, modification, deletion, destruction, window menus.
#include "win_fixture.h"

namespace wintest {
namespace {

// Runs the menu functions on one small tree and reads the effect back through the getters. The
// tree hangs from a bar and is two popups deep on one side, so a search by command from the bar
// has to descend through submenus. An item is named either by its position in one menu or by its
// command id anywhere below, and a flag chooses which. Popup items pass the submenu's handle where
// other items pass their id. A submenu belongs to the menu it is attached to and is destroyed with
// it, unless it is detached first.
class Menu : public WinTest {
protected:
    // File (New 100, Open 101, -, Recent > (Last 200, Clear 201)), Window (Netlist 28416).
    void SetUp() override {
        // The base goes first: it resets all windows and menus, so menus made before it would be
        // lost, and it registers the class used by the window tests.
        WinTest::SetUp();
        bar = CreateMenu();
        file = CreatePopupMenu();
        recent = CreatePopupMenu();
        window = CreatePopupMenu();
        AppendMenu(recent, MF_STRING, 200, "&Last");
        // Clear starts grayed and Open starts checked, so that the state tests have something
        // other than the default to read and change.
        AppendMenu(recent, MF_STRING | MF_GRAYED, 201, "&Clear");
        AppendMenu(file, MF_STRING, 100, "&New");
        AppendMenu(file, MF_STRING | MF_CHECKED, 101, "&Open...");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenu(window, MF_STRING, 28416, "&Netlist");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
    }
    HMENU bar = nullptr, file = nullptr, recent = nullptr, window = nullptr;
};

TEST_F(Menu, Structure) {
    EXPECT_TRUE(IsMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    EXPECT_EQ(GetSubMenu(bar, 1), window);
    // Null stands both for a position past the end and, on the next line, for an item that has no
    // submenu.
    EXPECT_EQ(GetSubMenu(bar, 2), nullptr);
    EXPECT_EQ(GetSubMenu(file, 0), nullptr);
    EXPECT_EQ(GetSubMenu(file, 3), recent);
    EXPECT_EQ(GetMenuItemID(file, 0), 100u);
    EXPECT_EQ(GetMenuItemID(file, 2), 0u);        // separator
    EXPECT_EQ(GetMenuItemID(file, 3), UINT(-1));  // submenu
    // A position past the end gives the same -1 as a submenu item, so this value alone cannot tell
    // the two apart.
    EXPECT_EQ(GetMenuItemID(file, 9), UINT(-1));
    EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(std::uintptr_t(0x999))), -1);
}

TEST_F(Menu, ByCommandSearchesSubmenus) {
    char buf[32];
    // The result is the text length without the terminator, with the ampersand counted: "&Clear"
    // gives 6.
    EXPECT_EQ(GetMenuString(bar, 201, buf, sizeof buf, MF_BYCOMMAND), 6);
    EXPECT_STREQ(buf, "&Clear");
    EXPECT_EQ(GetMenuString(bar, 28416, buf, sizeof buf, MF_BYCOMMAND), 8);
    EXPECT_EQ(GetMenuString(bar, 0, buf, sizeof buf, MF_BYPOSITION), 5);
    EXPECT_STREQ(buf, "&File");
    EXPECT_EQ(GetMenuString(bar, 999, buf, sizeof buf, MF_BYCOMMAND), 0);
    // A failed lookup empties the buffer; "&File" from the call before does not linger.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetMenuString(file, 1, nullptr, 0, MF_BYPOSITION), 8);  // length only
    // A size of 4 holds three characters and the terminator, so "&Open..." is cut to "&Op" and the
    // result is the copied length, not the full 8.
    EXPECT_EQ(GetMenuString(file, 1, buf, 4, MF_BYPOSITION), 3);
    EXPECT_STREQ(buf, "&Op");
    EXPECT_EQ(GetMenuState(bar, 201, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
    // A submenu item: its flags in the low byte, the submenu's count in the high byte.
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    // Failure must be -1, since 0 is the valid state of a plain, enabled, unchecked item.
    EXPECT_EQ(GetMenuState(bar, 555, MF_BYCOMMAND), UINT(-1));
}

TEST_F(Menu, CheckReturnsThePreviousState) {
    // Each result is the state before the call, so it shows what the previous call left behind.
    EXPECT_EQ(CheckMenuItem(bar, 28416, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 28416, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(GetMenuState(window, 0, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 28416, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
    // -1 marks a missing item; MF_UNCHECKED would mean that the item exists.
    EXPECT_EQ(CheckMenuItem(bar, 12345, MF_BYCOMMAND | MF_CHECKED), DWORD(-1));
    EXPECT_EQ(CheckMenuItem(file, 1, MF_BYPOSITION | MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(file, 7, MF_BYPOSITION | MF_CHECKED), DWORD(-1));
    // Deep in a submenu, by command from the bar.
    EXPECT_EQ(CheckMenuItem(bar, 200, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(recent, 0, MF_BYPOSITION), UINT(MF_CHECKED));
}

TEST_F(Menu, CheckThroughTheWindowsMenu) {
    // As the shared tools do: CheckMenuItem(GetMenu(hwnd), 1022, MF_BYCOMMAND | MF_CHECKED).
    AppendMenu(file, MF_STRING, 1022, "Auto &Scale");
    HWND w = CreateWindowEx(0, "RecClass", "f", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, bar, nullptr, nullptr);
    ASSERT_EQ(GetMenu(w), bar);
    EXPECT_EQ(CheckMenuItem(GetMenu(w), 1022, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    // The fixture put four items into File, so the appended one is at position 4.
    EXPECT_EQ(GetMenuState(file, 4, MF_BYPOSITION), UINT(MF_CHECKED));
    HMENU other = CreateMenu();
    EXPECT_TRUE(SetMenu(w, other));
    EXPECT_EQ(GetMenu(w), other);
    // The window lets go of the old menu without destroying it, so whoever replaces a menu still
    // has to destroy the old one.
    EXPECT_TRUE(IsMenu(bar));  // not destroyed by SetMenu
    // For a child window the menu argument is its id, here 7, so it has no menu and SetMenu
    // refuses to give it one.
    HWND c = CreateWindowEx(0, "RecClass", "c", WS_CHILD, 0, 0, 1, 1, w, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_EQ(GetMenu(c), nullptr);
    EXPECT_FALSE(SetMenu(c, bar));
    EXPECT_TRUE(DrawMenuBar(w));
}

TEST_F(Menu, EnableReturnsThePreviousState) {
    EXPECT_EQ(EnableMenuItem(bar, 201, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
    // Disabled and grayed are kept as separate states, and both the returned value and
    // GetMenuState tell them apart.
    EXPECT_EQ(EnableMenuItem(bar, 201, MF_BYCOMMAND | MF_DISABLED), BOOL(MF_ENABLED));
    EXPECT_EQ(GetMenuState(recent, 1, MF_BYPOSITION), UINT(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(bar, 201, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED), BOOL(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED), BOOL(MF_ENABLED));  // the File popup item
    // The mask drops the high byte, where GetMenuState puts the number of items in the File
    // submenu.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & 0xFF, UINT(MF_POPUP | MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(bar, 4242, MF_BYCOMMAND | MF_GRAYED), -1);
}

TEST_F(Menu, InsertByPositionAndByCommand) {
    EXPECT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 99, "First"));
    EXPECT_EQ(GetMenuItemID(file, 0), 99u);
    // Position -1 means the end, so the item lands after the existing ones.
    EXPECT_TRUE(InsertMenu(file, UINT(-1), MF_BYPOSITION | MF_STRING, 150, "Last"));
    EXPECT_EQ(GetMenuItemID(file, GetMenuItemCount(file) - 1), 150u);
    // Before command 201, into the submenu that holds it.
    EXPECT_TRUE(InsertMenu(bar, 201, MF_BYCOMMAND | MF_STRING, 202, "Middle"));
    EXPECT_EQ(GetMenuItemCount(recent), 3);
    EXPECT_EQ(GetMenuItemID(recent, 1), 202u);
    // There is no command 7777 to insert before, and the call fails instead of appending.
    EXPECT_FALSE(InsertMenu(bar, 7777, MF_BYCOMMAND | MF_STRING, 1, "x"));
    // A popup item needs a live menu handle; a made-up one is refused.
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, std::uintptr_t(0x1234), "bad"));
}

TEST_F(Menu, ModifyMenu) {
    // The first number finds the item, the second becomes its new id. Id, text and state are all
    // replaced together.
    EXPECT_TRUE(ModifyMenu(bar, 100, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 110, "&New Design"));
    char buf[32];
    GetMenuString(file, 0, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, "&New Design");
    EXPECT_EQ(GetMenuItemID(file, 0), 110u);
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), UINT(MF_GRAYED));
    // Replacing the Recent popup destroys its submenu.
    EXPECT_TRUE(ModifyMenu(file, 3, MF_BYPOSITION | MF_STRING, 300, "Plain"));
    EXPECT_FALSE(IsMenu(recent));
    EXPECT_EQ(GetMenuItemID(file, 3), 300u);
    EXPECT_FALSE(ModifyMenu(file, 12, MF_BYPOSITION | MF_STRING, 1, "x"));
}

TEST_F(Menu, DeleteDestroysTheSubmenuRemoveKeepsIt) {
    // RemoveMenu detaches the popup and leaves it alive, so the caller now has to destroy it, as
    // the last line of this test does.
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(window));
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    // Once detached, the popup's commands can no longer be found from the bar.
    EXPECT_EQ(CheckMenuItem(bar, 28416, MF_BYCOMMAND | MF_CHECKED), DWORD(-1));
    EXPECT_TRUE(DeleteMenu(bar, 201, MF_BYCOMMAND));  // deep, by command
    EXPECT_EQ(GetMenuItemCount(recent), 1);
    EXPECT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent));
    // File is down to three items, so position 3 is now past the end.
    EXPECT_FALSE(DeleteMenu(file, 3, MF_BYPOSITION));
    EXPECT_TRUE(DestroyMenu(window));
}

TEST_F(Menu, DestroyIsRecursive) {
    EXPECT_TRUE(DestroyMenu(bar));
    // The saved handles are tested one by one, because the tree can no longer be walked.
    for (HMENU m : {bar, file, recent, window}) EXPECT_FALSE(IsMenu(m));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_EQ(CheckMenuItem(bar, 100, MF_CHECKED), DWORD(-1));
}

TEST_F(Menu, AWindowKeepsNoHandleToADestroyedMenu) {
    HWND w = CreateWindowEx(0, "RecClass", "f", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, bar, nullptr, nullptr);
    DestroyMenu(bar);
    // The window must answer null here; handing out the old handle would give callers a menu that
    // no longer exists.
    EXPECT_EQ(GetMenu(w), nullptr);
}

TEST_F(Menu, PopupItemIdsAreTheFallbackOfByCommand) {
    // A popup item whose id matches is found when nothing else has that id.
    const UINT popupId = UINT(reinterpret_cast<UINT_PTR>(recent));
    EXPECT_EQ(GetMenuState(file, popupId, MF_BYCOMMAND) & MF_POPUP, UINT(MF_POPUP));
}

TEST_F(Menu, RadioDefaultAndItemInfo) {
    // Open was checked by the fixture, so choosing New in the range 100 to 101 also has to clear
    // Open.
    EXPECT_TRUE(CheckMenuRadioItem(file, 100, 101, 100, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuDefaultItem(file, 0, 0), UINT(-1));
    EXPECT_TRUE(SetMenuDefaultItem(file, 101, 0));
    EXPECT_EQ(GetMenuDefaultItem(file, 0, 0), 101u);
    // The second argument asks for the position instead of the id: command 101 sits at position 1.
    EXPECT_EQ(GetMenuDefaultItem(file, 1, 0), 1u);

    MENUITEMINFO info;
    char text[32];
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    // cch goes in as the size of the buffer and comes back as the length of the text, 7 for
    // "&Recent".
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfo(file, 3, 1, &info));
    EXPECT_STREQ(text, "&Recent");
    EXPECT_EQ(info.cch, 7u);
    EXPECT_EQ(info.hSubMenu, recent);
    MENUITEMINFO set;
    // The mask decides which fields are written. MIIM_ID is left out, so the item keeps id 200 and
    // is found by it again below.
    set.fMask = MIIM_STRING | MIIM_DATA;
    char newText[] = "&History";
    set.dwTypeData = newText;
    set.dwItemData = 77;
    // The 0 makes 200 a command, found from the bar two levels down; the 1 in GetMenuItemInfo and
    // InsertMenuItem makes their number a position.
    ASSERT_TRUE(SetMenuItemInfo(bar, 200, 0, &set));
    char buf[32];
    GetMenuString(recent, 0, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, "&History");
    EXPECT_EQ(GetMenuItemData(bar, 200, MF_BYCOMMAND), 77u);
    MENUITEMINFO ins;
    ins.fMask = MIIM_ID | MIIM_STRING;
    ins.wID = 250;
    char insText[] = "Inserted";
    ins.dwTypeData = insText;
    ASSERT_TRUE(InsertMenuItem(recent, 0, 1, &ins));
    EXPECT_EQ(GetMenuItemID(recent, 0), 250u);
}

TEST_F(Menu, SystemMenu) {
    HWND w = Top();
    HMENU sys = GetSystemMenu(w, 0);
    ASSERT_TRUE(IsMenu(sys));
    // Asking again gives the same menu, not a fresh copy, so changes made to it last until it is
    // reverted.
    EXPECT_EQ(GetSystemMenu(w, 0), sys);
    EXPECT_EQ(GetMenuItemCount(sys), 7);
    EXPECT_EQ(GetMenuItemID(sys, 6), UINT(SC_CLOSE));
    EXPECT_EQ(EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), BOOL(MF_ENABLED));
    // Reverting destroys the changed menu and returns null. The old handle is dead, and the menu
    // has to be fetched again.
    EXPECT_EQ(GetSystemMenu(w, 1), nullptr);  // reverted
    EXPECT_FALSE(IsMenu(sys));
    sys = GetSystemMenu(w, 0);
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(sys));
}

}  // namespace
}  // namespace wintest
