#pragma once
// Menus as data: menu bars and popups made of items (text, command id, submenu, state), with
// Windows' functions, flags and numbers. Showing them (menu bar, popups) is the backend's and
// the class library's part; they read the items through these functions.
#include "plat/types.h"

namespace plat {

// Item flags (Windows' numbers). A lookup is by command id unless MF_BYPOSITION is given;
// by command, submenus are searched as Windows searches them.
enum : UINT {
    MF_BYCOMMAND = 0x0000,
    MF_BYPOSITION = 0x0400,
    MF_STRING = 0x0000,
    MF_BITMAP = 0x0004,
    MF_OWNERDRAW = 0x0100,
    MF_POPUP = 0x0010,
    MF_SEPARATOR = 0x0800,
    MF_MENUBARBREAK = 0x0020,
    MF_MENUBREAK = 0x0040,
    MF_HELP = 0x4000,
    MF_RIGHTJUSTIFY = 0x4000,
    MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_UNCHECKED = 0x0000,
    MF_CHECKED = 0x0008,
    MF_USECHECKBITMAPS = 0x0200,
    MF_UNHILITE = 0x0000,
    MF_HILITE = 0x0080,
    MF_DEFAULT = 0x1000,
    MF_SYSMENU = 0x2000,
    MF_MOUSESELECT = 0x8000,
};

// MENUITEMINFO masks, types and states.
enum : UINT {
    MIIM_STATE = 0x01,
    MIIM_ID = 0x02,
    MIIM_SUBMENU = 0x04,
    MIIM_CHECKMARKS = 0x08,
    MIIM_TYPE = 0x10,
    MIIM_DATA = 0x20,
    MIIM_STRING = 0x40,
    MIIM_BITMAP = 0x80,
    MIIM_FTYPE = 0x100
};
enum : UINT {
    MFT_STRING = 0x0000,
    MFT_BITMAP = 0x0004,
    MFT_MENUBARBREAK = 0x0020,
    MFT_MENUBREAK = 0x0040,
    MFT_OWNERDRAW = 0x0100,
    MFT_RADIOCHECK = 0x0200,
    MFT_SEPARATOR = 0x0800,
    MFT_RIGHTJUSTIFY = 0x4000
};
enum : UINT {
    MFS_ENABLED = 0x0000,
    MFS_UNCHECKED = 0x0000,
    MFS_UNHILITE = 0x0000,
    MFS_GRAYED = 0x0003,
    MFS_DISABLED = 0x0003,
    MFS_CHECKED = 0x0008,
    MFS_HILITE = 0x0080,
    MFS_DEFAULT = 0x1000
};

struct MENUITEMINFO {
    UINT cbSize = sizeof(MENUITEMINFO);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
    std::uintptr_t dwItemData = 0;
    char* dwTypeData = nullptr;  // text buffer (get) or text (set)
    UINT cch = 0;                // buffer size (get), then the text length
    HBITMAP hbmpItem = nullptr;
};

[[nodiscard]] PLAT_API HMENU CreateMenu();       // a menu bar
[[nodiscard]] PLAT_API HMENU CreatePopupMenu();  // a drop-down or shortcut menu
// Destroys the menu and, recursively, its submenus. A window whose menu it was keeps no
// handle to it (GetMenu answers null).
PLAT_API BOOL DestroyMenu(HMENU m);
PLAT_API BOOL IsMenu(HMENU m);

// `idOrPopup` is the command id, or the submenu's handle with MF_POPUP; `text` is the item's
// text (ignored for MF_SEPARATOR; the item data for MF_OWNERDRAW and MF_BITMAP).
PLAT_API BOOL AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, const char* text);
// Inserts before the item at `position` (MF_BYPOSITION; -1 or past the end appends) or before
// the item with that command id (in the menu or submenu that holds it).
PLAT_API BOOL InsertMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text);
// Replaces the item; a submenu it opened is destroyed unless it stays the item's submenu.
PLAT_API BOOL ModifyMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text);
PLAT_API BOOL DeleteMenu(HMENU m, UINT position, UINT flags);  // destroys the item's submenu
PLAT_API BOOL RemoveMenu(HMENU m, UINT position, UINT flags);  // keeps the item's submenu

PLAT_API HMENU GetSubMenu(HMENU m, int position);
PLAT_API int GetMenuItemCount(HMENU m);              // -1 for an invalid menu
PLAT_API UINT GetMenuItemID(HMENU m, int position);  // (UINT)-1 for a submenu or no item
// The item's flags; for an item that opens a submenu, the low byte holds its flags and the
// high byte the submenu's item count. (UINT)-1 when there is no such item.
PLAT_API UINT GetMenuState(HMENU m, UINT id, UINT flags);
// Copies the text (at most max - 1 characters and a terminator); the length copied, or the
// text's length when buf is null; 0 when there is no such item.
PLAT_API int GetMenuString(HMENU m, UINT id, char* buf, int max, UINT flags);
// The previous check state (MF_CHECKED or MF_UNCHECKED), or (DWORD)-1 when there is no such item.
PLAT_API DWORD CheckMenuItem(HMENU m, UINT id, UINT flags);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED bits), or -1 when there is no such item.
PLAT_API BOOL EnableMenuItem(HMENU m, UINT id, UINT flags);
// Checks one item of the range first..last (radio style) and unchecks the others.
PLAT_API BOOL CheckMenuRadioItem(HMENU m, UINT first, UINT last, UINT check, UINT flags);
PLAT_API BOOL HiliteMenuItem(HWND w, HMENU m, UINT id, UINT flags);
PLAT_API BOOL GetMenuItemInfo(HMENU m, UINT item, BOOL byPosition, MENUITEMINFO* info);
PLAT_API BOOL SetMenuItemInfo(HMENU m, UINT item, BOOL byPosition, const MENUITEMINFO* info);
PLAT_API BOOL InsertMenuItem(HMENU m, UINT item, BOOL byPosition, const MENUITEMINFO* info);
PLAT_API UINT GetMenuDefaultItem(HMENU m, UINT byPosition, UINT flags);  // (UINT)-1 when none
PLAT_API BOOL SetMenuDefaultItem(HMENU m, UINT item, UINT byPosition);
// The item's own data (MENUITEMINFO dwItemData; for MF_OWNERDRAW the `text` argument).
PLAT_API std::uintptr_t GetMenuItemData(HMENU m, UINT item, UINT flags);

// The window menu of a top-level window (Restore, Move, Size, Minimize, Maximize, a separator,
// Close with the SC_* ids), made on first use and destroyed with the window; `revert`
// destroys a changed copy and answers null, as Windows does.
PLAT_API HMENU GetSystemMenu(HWND w, BOOL revert);
// Tells the backend to show the window's menu bar again after its items changed.
PLAT_API BOOL DrawMenuBar(HWND w);

// Shortcut menus (Windows' numbers).
enum : UINT {
    TPM_LEFTBUTTON = 0x0000,
    TPM_RIGHTBUTTON = 0x0002,
    TPM_LEFTALIGN = 0x0000,
    TPM_CENTERALIGN = 0x0004,
    TPM_RIGHTALIGN = 0x0008,
    TPM_TOPALIGN = 0x0000,
    TPM_VCENTERALIGN = 0x0010,
    TPM_BOTTOMALIGN = 0x0020,
    TPM_HORIZONTAL = 0x0000,
    TPM_VERTICAL = 0x0040,
    TPM_NONOTIFY = 0x0080,
    TPM_RETURNCMD = 0x0100
};
// Shows the popup `m` at (x, y) on the screen, after WM_INITMENUPOPUP to `owner`, and waits
// for a choice. With TPM_RETURNCMD the answer is the chosen id (0: none); otherwise the
// choice is posted to `owner` as WM_COMMAND and the answer is nonzero. TPM_NONOTIFY sends
// nothing. Without the GUI nothing shows and the answer is 0.
PLAT_API BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// The screen rectangle of the item at `position` of the menu bar of `w`, or of a drop-down
// menu `m` that is open; FALSE when the menu is not on the screen.
PLAT_API BOOL GetMenuItemRect(HWND w, HMENU m, UINT position, RECT* out);

}  // namespace plat
