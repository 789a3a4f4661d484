// Menus as data: bars and popups of items, looked up by position or by command id (searching
// submenus as Windows does), with check, enable and default states.
#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include "win/core.h"

namespace plat {

namespace core {

// Keeps menus as lists of items in memory and carries out the Win32 menu calls on them. A handle
// is a pointer to a MenuObj and counts as a menu only while the set from Menus() holds it, so
// LiveMenu is asked before a handle is followed. Item calls turn a position or command id into a
// Found and work on that item in place; new items come from MakeItem or ApplyInfo. Destroy takes a
// menu down with its submenus. Item edits change data only: the backend is told through
// menuChanged, by Destroy and DrawMenuBar.
constexpr UINT kTypeBits = MF_BITMAP | MF_OWNERDRAW | MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK |
                           MF_RIGHTJUSTIFY | UINT(MFT_RADIOCHECK);
// MakeItem splits one flags word with these two masks. Bits in neither mask, such as
// MF_BYPOSITION, are dropped and never stored in an item.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

struct MenuItem {
    UINT type = 0;    // MF_POPUP, MF_SEPARATOR, MF_OWNERDRAW, MF_BITMAP, breaks, MFT_RADIOCHECK
    UINT state = 0;   // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_HILITE, MF_DEFAULT
    UINT_PTR id = 0;  // the command id; the submenu's handle for an item made with MF_POPUP
    // May outlive the submenu it names, since that can be destroyed on its own. Check MF_POPUP and
    // LiveMenu before following it.
    HMENU sub = nullptr;
    std::string text;
    std::uintptr_t data = 0;  // the item's data (MF_OWNERDRAW, MF_BITMAP, MENUITEMINFO)
    // Handles only; dropping an item does not delete its bitmaps.
    HBITMAP checked = nullptr, unchecked = nullptr, bitmap = nullptr;
};

}  // namespace core

using core::kStateBits;
using core::kTypeBits;
using core::MenuItem;

struct MenuObj {
    // Destroy sets this to 0, after which LiveMenu rejects the object.
    std::uint32_t magic = 0x4D454E55;
    bool popup = false;
    std::vector<MenuItem> items;
};

namespace {

// Allocated once and not deleted, so it still works in destructors that run at program exit.
std::unordered_set<HMENU>& Menus() {
    static auto* s = new std::unordered_set<HMENU>;
    return *s;
}

std::unordered_map<HWND, HMENU>& SystemMenus() {
    static auto* m = new std::unordered_map<HWND, HMENU>;
    return *m;
}

// The set lookup comes before the read of magic, so a stale handle is turned down without touching
// its memory.
bool LiveMenu(HMENU m) { return m && Menus().count(m) && m->magic == 0x4D454E55; }

// Holds an index, not a pointer to the item. It goes stale once items are inserted into or erased
// from that menu, and so does a reference from item().
struct Found {
    HMENU menu = nullptr;
    size_t pos = 0;
    MenuItem& item() const { return menu->items[pos]; }
};

// By command: the items in order, each submenu searched before its own item is compared; a
// popup item whose id matches is taken only when nothing else matches (Windows' rule).
bool FindByCommand(HMENU m, UINT id, Found& f, int depth) {
    // Bounds the recursion if menus are nested in a loop; the top menu is depth 0.
    if (depth > 32) return false;
    Found fallback;
    bool hasFallback = false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (it.type & MF_POPUP) {
            if (LiveMenu(it.sub) && FindByCommand(it.sub, id, f, depth + 1)) return true;
            // For an item made by MakeItem with MF_POPUP the id is the submenu's handle, so this
            // compares the handle's low 32 bits.
            if (UINT(it.id) == id && !hasFallback) {
                fallback = Found{m, i};
                hasFallback = true;
            }
        } else if (UINT(it.id) == id && !(it.type & MF_SEPARATOR)) {
            f = Found{m, i};
            return true;
        }
    }
    if (hasFallback) f = fallback;
    return hasFallback;
}

// Without MF_BYPOSITION the item is a command id, because MF_BYCOMMAND is 0. A position reaches
// only m's own items, while an id may give a Found in a submenu, so callers must use f.menu rather
// than m.
bool FindItem(HMENU m, UINT item, UINT flags, Found& f) {
    if (!LiveMenu(m)) return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        f = Found{m, item};
        return true;
    }
    return FindByCommand(m, item, f, 0);
}

// An item made from AppendMenu-style arguments.
bool MakeItem(UINT flags, UINT_PTR idOrPopup, const char* text, MenuItem& it) {
    it.type = flags & kTypeBits;
    it.state = flags & kStateBits;
    it.id = idOrPopup;
    if (it.type & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(idOrPopup);
        // A popup needs a live submenu at this moment; otherwise no item is made and the callers
        // return 0 with the menu unchanged.
        if (!LiveMenu(sub)) return false;
        it.sub = sub;
    }
    if (it.type & MF_SEPARATOR) {
        it.id = 0;
        it.type &= ~UINT(MF_POPUP);
        it.sub = nullptr;
    } else if (it.type & (MF_OWNERDRAW | MF_BITMAP)) {
        // For these types the text argument is a raw value kept as it is, not a string to read.
        it.data = reinterpret_cast<std::uintptr_t>(text);
        if (it.type & MF_BITMAP) it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    } else if (text && reinterpret_cast<std::uintptr_t>(text) >= 0x10000) {
        it.text = text;
    }
    return true;
}

// A null buffer asks for the full length. Otherwise the copy is cut to leave room for the
// terminator: "&Restore" with max 5 gives "&Res" and returns 4.
int CopyOut(const std::string& s, char* buf, int max) {
    if (!buf) return int(s.size());
    if (max <= 0) return 0;
    const int n = std::min<int>(int(s.size()), max - 1);
    std::memcpy(buf, s.data(), size_t(n));
    buf[n] = 0;
    return n;
}

// As with windows, a destroyed menu's memory is kept for a while, so that a new menu does not
// soon get the handle of a destroyed one.
void Free(HMENU m) {
    static auto& quarantine = *new std::deque<HMENU>;
    m->items = {};
    quarantine.push_back(m);
    // The 512 most recently destroyed menus stay allocated; the next one pushes out and deletes
    // the oldest.
    while (quarantine.size() > 512) {
        delete quarantine.front();
        quarantine.pop_front();
    }
}

HMENU NewMenu(bool popup) {
    auto* m = new MenuObj;
    m->popup = popup;
    Menus().insert(m);
    return m;
}

void Destroy(HMENU m, int depth) {
    if (!LiveMenu(m) || depth > 32) return;
    // Leaving the set before the submenus are visited ends the recursion if one of them leads back
    // to m.
    Menus().erase(m);
    for (MenuItem& it : m->items)
        if ((it.type & MF_POPUP) && LiveMenu(it.sub)) Destroy(it.sub, depth + 1);
    // Windows that showed it keep no handle to it.
    for (HWND w : core::S().live)
        if (w->menu == m && !w->parent) {
            w->menu = nullptr;
            if (WindowBackend* b = Backend()) b->menuChanged(w);
        }
    // Drops system menu entries that point at m, so GetSystemMenu builds a new menu the next time
    // it is asked.
    auto& sys = SystemMenus();
    for (auto it = sys.begin(); it != sys.end();)
        if (it->second == m)
            it = sys.erase(it);
        else
            ++it;
    m->magic = 0;
    Free(m);
}

}  // namespace

namespace core {

void WindowGone(HWND w) {
    auto& sys = SystemMenus();
    auto it = sys.find(w);
    if (it == sys.end()) return;
    HMENU m = it->second;
    // The entry goes first because Destroy erases matching entries itself, which would leave this
    // iterator invalid.
    sys.erase(it);
    Destroy(m, 0);
}

void ResetMenusForTests() {
    SystemMenus().clear();
    // Works on a copy because the loop erases from the set. Submenus are in the set too, so no
    // recursion is needed, and the backend is not told.
    const std::vector<HMENU> all(Menus().begin(), Menus().end());
    for (HMENU m : all) {
        if (!LiveMenu(m)) continue;
        Menus().erase(m);
        m->magic = 0;
        Free(m);
    }
    for (HWND w : S().live) w->menu = nullptr;
}

}  // namespace core

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU m) {
    if (!LiveMenu(m)) return 0;
    Destroy(m, 0);
    return 1;
}

BOOL IsMenu(HMENU m) { return LiveMenu(m) ? 1 : 0; }

BOOL AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, const char* text) {
    if (!LiveMenu(m)) return 0;
    MenuItem it;
    if (!MakeItem(flags, idOrPopup, text, it)) return 0;
    m->items.push_back(std::move(it));
    return 1;
}

BOOL InsertMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
    if (!LiveMenu(m)) return 0;
    MenuItem it;
    if (!MakeItem(flags, idOrPopup, text, it)) return 0;
    HMENU into = m;
    // Appending is the default: it applies to a position at or past the end, and to an id of
    // UINT(-1) that matches nothing. Another unknown id fails.
    size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m->items.size()) at = position;
    } else {
        Found f;
        if (FindByCommand(m, position, f, 0)) {
            // The id may sit in a submenu, and the new item then goes into that submenu, just
            // before the match.
            into = f.menu;
            at = f.pos;
        } else if (position != UINT(-1)) {
            return 0;
        }
    }
    into->items.insert(into->items.begin() + std::ptrdiff_t(at), std::move(it));
    return 1;
}

BOOL ModifyMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
    Found f;
    if (!FindItem(m, position, flags, f)) return 0;
    MenuItem it;
    // Built in full before the old item is touched, so a failure changes nothing.
    if (!MakeItem(flags, idOrPopup, text, it)) return 0;
    MenuItem& old = f.item();
    HMENU oldSub = (old.type & MF_POPUP) ? old.sub : nullptr;
    // Data survives unless the new type brings its own, and the check mark bitmaps carry over too.
    // Type, state, id and text are replaced, so a check is lost unless flags repeat it.
    it.data = (it.type & (MF_OWNERDRAW | MF_BITMAP)) ? it.data : old.data;
    it.checked = old.checked;
    it.unchecked = old.unchecked;
    old = std::move(it);
    // The replaced submenu is destroyed, unless the same handle was passed in again.
    if (oldSub && oldSub != old.sub && LiveMenu(oldSub)) Destroy(oldSub, 0);
    return 1;
}

BOOL DeleteMenu(HMENU m, UINT position, UINT flags) {
    Found f;
    if (!FindItem(m, position, flags, f)) return 0;
    // Must be read before the erase, which ends the item's life.
    HMENU sub = (f.item().type & MF_POPUP) ? f.item().sub : nullptr;
    f.menu->items.erase(f.menu->items.begin() + std::ptrdiff_t(f.pos));
    if (LiveMenu(sub)) Destroy(sub, 0);
    return 1;
}

// Unlike DeleteMenu, leaves the item's submenu alive, so the caller can attach it elsewhere or
// must destroy it.
BOOL RemoveMenu(HMENU m, UINT position, UINT flags) {
    Found f;
    if (!FindItem(m, position, flags, f)) return 0;
    f.menu->items.erase(f.menu->items.begin() + std::ptrdiff_t(f.pos));
    return 1;
}

HMENU GetSubMenu(HMENU m, int position) {
    if (!LiveMenu(m) || position < 0 || size_t(position) >= m->items.size()) return nullptr;
    const MenuItem& it = m->items[size_t(position)];
    return (it.type & MF_POPUP) && LiveMenu(it.sub) ? it.sub : nullptr;
}

int GetMenuItemCount(HMENU m) { return LiveMenu(m) ? int(m->items.size()) : -1; }

UINT GetMenuItemID(HMENU m, int position) {
    if (!LiveMenu(m) || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
    const MenuItem& it = m->items[size_t(position)];
    if (it.type & MF_POPUP) return UINT(-1);
    return UINT(it.id);
}

UINT GetMenuState(HMENU m, UINT id, UINT flags) {
    Found f;
    if (!FindItem(m, id, flags, f)) return UINT(-1);
    const MenuItem& it = f.item();
    if (it.type & MF_POPUP) {
        const UINT count = LiveMenu(it.sub) ? UINT(it.sub->items.size()) : 0;
        // The item count goes above the low byte and the flags into it: a grayed popup with 7
        // items gives 0x711.
        return (count << 8) | ((it.state | it.type | MF_POPUP) & 0xFF);
    }
    return it.type | it.state;
}

int GetMenuString(HMENU m, UINT id, char* buf, int max, UINT flags) {
    // Cleared first, so the caller reads an empty string when the item is not found or has no
    // text.
    if (buf && max > 0) buf[0] = 0;
    Found f;
    if (!FindItem(m, id, flags, f)) return 0;
    const MenuItem& it = f.item();
    if (it.type & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)) return 0;
    return CopyOut(it.text, buf, max);
}

DWORD CheckMenuItem(HMENU m, UINT id, UINT flags) {
    Found f;
    if (!FindItem(m, id, flags, f)) return DWORD(-1);
    MenuItem& it = f.item();
    const DWORD prev = it.state & MF_CHECKED;
    // MF_UNCHECKED is 0, so a missing MF_CHECKED bit means uncheck.
    if (flags & MF_CHECKED)
        it.state |= MF_CHECKED;
    else
        it.state &= ~UINT(MF_CHECKED);
    return prev;
}

BOOL EnableMenuItem(HMENU m, UINT id, UINT flags) {
    Found f;
    if (!FindItem(m, id, flags, f)) return -1;
    MenuItem& it = f.item();
    const BOOL prev = BOOL(it.state & (MF_GRAYED | MF_DISABLED));
    // MF_ENABLED is 0, so flags with neither bit enable the item. Other state bits are kept.
    it.state = (it.state & ~UINT(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return prev;
}

BOOL CheckMenuRadioItem(HMENU m, UINT first, UINT last, UINT check, UINT flags) {
    if (!LiveMenu(m)) return 0;
    HMENU in = m;
    size_t lo = 0, hi = 0;
    if (flags & MF_BYPOSITION) {
        if (first > last || last >= m->items.size() || check < first || check > last) return 0;
        lo = first;
        hi = last;
    } else {
        Found a, b;
        // Both ends must lie in the same menu, which may be a submenu of m.
        if (!FindByCommand(m, first, a, 0) || !FindByCommand(m, last, b, 0) || a.menu != b.menu) return 0;
        in = a.menu;
        // Ids need not follow item order: ends found at positions 5 and 2 give the range 2 to 5.
        lo = std::min(a.pos, b.pos);
        hi = std::max(a.pos, b.pos);
    }
    bool done = false;
    for (size_t i = lo; i <= hi; ++i) {
        MenuItem& it = in->items[i];
        const bool on = (flags & MF_BYPOSITION) ? i == check : (!(it.type & MF_POPUP) && UINT(it.id) == check);
        if (on) {
            it.state |= MF_CHECKED;
            it.type |= MFT_RADIOCHECK;
            done = true;
        } else {
            // Only the check is cleared; MFT_RADIOCHECK stays on items that had it.
            it.state &= ~UINT(MF_CHECKED);
        }
    }
    return done ? 1 : 0;
}

BOOL HiliteMenuItem(HWND, HMENU m, UINT id, UINT flags) {
    Found f;
    if (!FindItem(m, id, flags, f)) return 0;
    if (flags & MF_HILITE)
        f.item().state |= MF_HILITE;
    else
        f.item().state &= ~UINT(MF_HILITE);
    return 1;
}

BOOL GetMenuItemInfo(HMENU m, UINT item, BOOL byPosition, MENUITEMINFO* info) {
    Found f;
    if (!info || !FindItem(m, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, f)) return 0;
    const MenuItem& it = f.item();
    const UINT mask = info->fMask;
    // MF_POPUP is internal to the type here; callers learn of a submenu through MIIM_SUBMENU.
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type & ~UINT(MF_POPUP);
    if (mask & MIIM_STATE) info->fState = it.state;
    if (mask & MIIM_ID) info->wID = UINT(it.id);
    if (mask & MIIM_SUBMENU) info->hSubMenu = (it.type & MF_POPUP) && LiveMenu(it.sub) ? it.sub : nullptr;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it.checked;
        info->hbmpUnchecked = it.unchecked;
    }
    if (mask & MIIM_DATA) info->dwItemData = it.data;
    if (mask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
    if (mask & (MIIM_STRING | MIIM_TYPE)) {
        const bool textual = !(it.type & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP));
        if (!textual) {
            if (mask & MIIM_TYPE) info->dwTypeData = reinterpret_cast<char*>(it.data);
            info->cch = 0;
        } else if (!info->dwTypeData) {
            info->cch = UINT(it.text.size());
        } else {
            // On input cch is the buffer size with the terminator, on output the characters
            // copied. The cap keeps the value in range for int.
            info->cch = UINT(CopyOut(it.text, info->dwTypeData, int(std::min<UINT>(info->cch, 0x7FFFFFFF))));
        }
    }
    return 1;
}

namespace {

bool ApplyInfo(MenuItem& it, const MENUITEMINFO& info) {
    const UINT mask = info.fMask;
    if (mask & MIIM_SUBMENU) {
        // The only failure, and it comes before any change to the item.
        if (info.hSubMenu && !LiveMenu(info.hSubMenu)) return false;
        it.sub = info.hSubMenu;
        if (it.sub)
            it.type |= MF_POPUP;
        else
            it.type &= ~UINT(MF_POPUP);
    }
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) {
        // MF_POPUP follows the submenu set above, not fType, so this step must come after it.
        it.type = (it.type & MF_POPUP) | (info.fType & kTypeBits & ~UINT(MF_POPUP));
        if (it.type & MF_SEPARATOR) it.text.clear();
    }
    if (mask & MIIM_TYPE) {
        if (it.type & (MF_OWNERDRAW | MF_BITMAP))
            it.data = reinterpret_cast<std::uintptr_t>(info.dwTypeData);
        else if (!(it.type & MF_SEPARATOR))
            it.text = info.dwTypeData ? info.dwTypeData : "";
    }
    if (mask & MIIM_STRING) it.text = info.dwTypeData ? info.dwTypeData : "";
    if (mask & MIIM_STATE) it.state = info.fState & kStateBits;
    if (mask & MIIM_ID) it.id = info.wID;
    if (mask & MIIM_CHECKMARKS) {
        it.checked = info.hbmpChecked;
        it.unchecked = info.hbmpUnchecked;
    }
    // Runs after the MIIM_TYPE step, so dwItemData wins when both write the data field.
    if (mask & MIIM_DATA) it.data = info.dwItemData;
    if (mask & MIIM_BITMAP) it.bitmap = info.hbmpItem;
    return true;
}

}  // namespace

BOOL SetMenuItemInfo(HMENU m, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
    Found f;
    if (!info || !FindItem(m, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, f)) return 0;
    // Changes are made on a copy and stored only on success. A submenu replaced this way is not
    // destroyed, in contrast to ModifyMenu.
    MenuItem copy = f.item();
    if (!ApplyInfo(copy, *info)) return 0;
    f.item() = std::move(copy);
    return 1;
}

BOOL InsertMenuItem(HMENU m, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
    if (!LiveMenu(m) || !info) return 0;
    MenuItem it;
    if (!ApplyInfo(it, *info)) return 0;
    HMENU into = m;
    size_t at = m->items.size();
    if (byPosition) {
        if (item < m->items.size()) at = item;
    } else {
        Found f;
        if (FindByCommand(m, item, f, 0)) {
            into = f.menu;
            at = f.pos;
        } else if (item != UINT(-1)) {
            return 0;
        }
    }
    into->items.insert(into->items.begin() + std::ptrdiff_t(at), std::move(it));
    return 1;
}

UINT GetMenuDefaultItem(HMENU m, UINT byPosition, UINT) {
    if (!LiveMenu(m)) return UINT(-1);
    // Looks at m's own items only, not into submenus, and gives the first default found.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].state & MF_DEFAULT) return byPosition ? UINT(i) : UINT(m->items[i].id);
    return UINT(-1);
}

BOOL SetMenuDefaultItem(HMENU m, UINT item, UINT byPosition) {
    if (!LiveMenu(m)) return 0;
    // The old default is cleared before the search, so a call that finds no match returns 0 and
    // leaves the menu without one. UINT(-1) asks for just the clearing.
    for (MenuItem& it : m->items) it.state &= ~UINT(MF_DEFAULT);
    if (item == UINT(-1)) return 1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (byPosition ? i == item : (!(it.type & MF_POPUP) && UINT(it.id) == item)) {
            it.state |= MF_DEFAULT;
            return 1;
        }
    }
    return 0;
}

// A result of 0 can mean either no such item or an item whose data is 0.
std::uintptr_t GetMenuItemData(HMENU m, UINT item, UINT flags) {
    Found f;
    if (!FindItem(m, item, flags, f)) return 0;
    return f.item().data;
}

HMENU GetSystemMenu(HWND w, BOOL revert) {
    if (!IsLiveWindow(w) || w == GetDesktopWindow()) return nullptr;
    auto& sys = SystemMenus();
    auto it = sys.find(w);
    // Reverting only discards the window's menu and returns null; the next call without revert
    // builds the standard one.
    if (revert) {
        if (it != sys.end()) {
            HMENU m = it->second;
            sys.erase(it);
            Destroy(m, 0);
        }
        return nullptr;
    }
    // The same handle comes back each time while it lives, so changes made to the menu last.
    if (it != sys.end() && LiveMenu(it->second)) return it->second;
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    sys[w] = m;
    return m;
}

BOOL DrawMenuBar(HWND w) {
    if (!IsLiveWindow(w)) return 0;
    if (WindowBackend* b = Backend()) b->menuChanged(w);
    return 1;
}

}  // namespace plat
