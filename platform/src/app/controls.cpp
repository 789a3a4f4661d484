// The standard controls: state kept here, shown by painting into the control's image (and by
// a Qt widget when the backend provides one), input turned into the usual notifications.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include "app/app_internal.h"
#include "app/blocklist.h"
#include "plat/gdi.h"
#include "window_internal.h"

namespace plat {

namespace {

// Implements the button, edit, static, list box, combo box and list view classes, whose window
// procedures all lead to ControlProc with their kind. The state of each window sits in one map,
// from WM_NCCREATE until WM_NCDESTROY. Messages alter that state, then tell the backend and ask
// for a repaint through Changed, with ItemsChanged first when rows came, went or were replaced.
// User input comes in as mouse and key messages or through the ControlUser functions, which store
// the result and then notify the parent. RegisterStandardControls has to run before windows of
// these classes are created.
enum class Kind { Button, Edit, Static, ListBox, ComboBox, ListView };

// Items go into the list through a unique_ptr and are read back as pointers, so ending a label
// edit can tell by address whether a row is still the same one.
struct Item {
    std::string text;
    LPARAM data = 0;
    bool selected = false;         // in a multiple-selection list box
    std::vector<std::string> sub;  // a list view's texts of columns 1, 2, ...
    int image = 0;                 // a list view's icon in its image lists
};

// The items of a list in blocks: a sorted list of a hundred thousand fills as fast per item as
// a short one.
using ItemList = app::BlockList<Item>;

struct Column {
    std::string text;
    int width = 0;
};

// One structure serves all the kinds, and each uses only the fields it needs. The font, image and
// image list handles are only stored here; nothing in these procedures deletes them.
struct Control {
    Kind kind = Kind::Static;
    // 0 is clear and 1 checked; an automatic three-state button also uses 2.
    int check = 0;
    ItemList items;
    // The selected row, or -1 for none, then the first row painted in a list box. In a
    // multiple-selection list box the first of these is the caret row, and the selection itself is
    // in the items.
    int cursel = -1, top = 0, hextent = 0;
    // The longest text in bytes, without the terminator.
    size_t limit = 30000;
    bool modified = false;
    DWORD selStart = 0, selEnd = 0;
    HANDLE image = nullptr;
    HFONT font = nullptr;
    int droppedHeight = 0;                      // a combo box: the height with its list dropped down
    std::vector<Column> columns;                // a list view's
    HIMAGELIST images[2] = {nullptr, nullptr};  // a list view's normal and small icons
    // -1 while no label is being edited.
    int editing = -1;                           // the row whose label is edited in place
};

// An unordered_map does not move its elements when others are added, so a pointer got from Of
// survives the creation of other controls. It ends when WM_NCDESTROY erases the entry.
std::unordered_map<HWND, Control>& Controls() {
    static std::unordered_map<HWND, Control> m;
    return m;
}

Control* Of(HWND w) {
    auto it = Controls().find(w);
    return it == Controls().end() ? nullptr : &it->second;
}

// The backend's widget and the painted picture are two views of the same state, so both are told.
// Call this after the state is altered, since the backend may read it at once.
void Changed(HWND w) {
    if (WindowBackend* b = Backend()) b->controlChanged(w);
    InvalidateRect(w, nullptr, TRUE);
}

// Call this once the list already has its new contents, and before Changed. A row whose text was
// replaced is reported as one removed and one inserted.
void ItemsChanged(HWND w, int first, int removed, int inserted) {
    if (WindowBackend* b = Backend()) b->controlItemsChanged(w, first, removed, inserted);
}

// SendMessage returns only when the parent has handled the notice, and the parent may change the
// control meanwhile. So the callers store their new state first. A control with no parent notifies
// nobody.
void Notify(HWND w, WORD code) {
    if (HWND parent = GetParent(w)) SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), code), LPARAM(w));
}

DWORD Style(HWND w) { return DWORD(GetWindowLongPtr(w, GWL_STYLE)); }
DWORD ButtonType(HWND w) { return Style(w) & BS_TYPEMASK; }
bool MultipleSelection(HWND w) { return (Style(w) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// The size counts the terminator: "Hello" into 4 bytes gives "Hel" and returns 3. With a null
// buffer nothing is copied and the full length is returned; with size 0 not even a terminator is
// written.
LRESULT CopyOut(const std::string& s, WPARAM size, LPARAM lp) {
    auto* buf = reinterpret_cast<char*>(lp);
    if (!buf) return LRESULT(s.size());
    if (size == WPARAM(-1)) size = s.size() + 1;  // LB_GETTEXT: the caller's buffer is big enough
    if (size == 0) return 0;
    const size_t n = std::min(s.size(), size_t(size) - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
    return LRESULT(n);
}

bool StartsNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && app::EqualNoCase(std::string_view(s).substr(0, prefix.size()), prefix);
}

// LB_FINDSTRING and friends: the first match after `start` (wrapping), -1 when none.
LRESULT Find(const Control& c, WPARAM start, const char* text, bool exact) {
    const std::string t = text ? text : "";
    const int n = int(c.items.size());
    // The search begins after the start row and looks at that row last: from 2 in a list of 5 it
    // visits 3, 4, 0, 1, 2. A start of -1 or beyond the end begins at row 0. With an empty list
    // the loop does not run, so the modulo by zero is never reached.
    const int from = int(start) < 0 || int(start) >= n ? 0 : int(start) + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        const std::string& s = c.items[size_t(i)]->text;
        if (exact ? app::EqualNoCase(s, t) : StartsNoCase(s, t)) return i;
    }
    return LB_ERR;
}

LRESULT Insert(HWND w, Control& c, int at, const char* text, bool sorted) {
    auto it = std::make_unique<Item>();
    it->text = text ? text : "";
    if (sorted) {
        // After the items that do not sort after it, as the list's own order has them.
        at = int(c.items.upperBound(
            it.get(), [](const Item* a, const Item* b) { return app::CompareNoCase(a->text, b->text) < 0; }));
    } else if (at < 0 || at > int(c.items.size())) {
        at = int(c.items.size());
    }
    c.items.insert(size_t(at), std::move(it));
    // Keeps the selection on the same item, not the same number: with row 2 selected, an insertion
    // at 2 makes it row 3. No selection, -1, is below any position and stays.
    if (c.cursel >= at) ++c.cursel;
    ItemsChanged(w, at, 0, 1);
    Changed(w);
    return at;
}

// Messages shared by list boxes and combo boxes, with the list box numbers.
bool ListMessage(HWND w, Control& c, UINT msg, WPARAM wp, LPARAM lp, bool sorted, LRESULT* r) {
    // Counted before the message takes effect. That is why a deletion answers one less, and a
    // reset can report how many rows went.
    const int n = int(c.items.size());
    switch (msg) {
    case LB_ADDSTRING: *r = Insert(w, c, -1, reinterpret_cast<const char*>(lp), sorted); return true;
    // Inserting at a position ignores the sort order even in a sorted list; -1 or a position past
    // the end appends.
    case LB_INSERTSTRING: *r = Insert(w, c, int(wp), reinterpret_cast<const char*>(lp), false); return true;
    case LB_DELETESTRING:
        if (int(wp) < 0 || int(wp) >= n) {
            *r = LB_ERR;
            return true;
        }
        c.items.erase(size_t(wp));
        // Deleting the selected row leaves none selected, while deleting one above it shifts the
        // number: row 3 becomes 2 when row 1 goes.
        if (c.cursel == int(wp))
            c.cursel = -1;
        else if (c.cursel > int(wp))
            --c.cursel;
        ItemsChanged(w, int(wp), 1, 0);
        Changed(w);
        *r = n - 1;
        return true;
    case LB_RESETCONTENT:
        c.items.clear();
        c.cursel = -1;
        c.top = 0;
        ItemsChanged(w, 0, n, 0);
        Changed(w);
        *r = 0;
        return true;
    case LB_SETCURSEL:
        // A row out of range, -1 included, clears the selection and answers LB_ERR.
        c.cursel = int(wp) >= 0 && int(wp) < n ? int(wp) : -1;
        Changed(w);
        *r = int(wp) >= 0 && int(wp) < n ? LRESULT(wp) : LB_ERR;
        return true;
    case LB_GETCURSEL: *r = c.cursel; return true;
    case LB_GETCOUNT: *r = n; return true;
    case LB_GETTEXT:
        *r = int(wp) >= 0 && int(wp) < n ? CopyOut(c.items[wp]->text, WPARAM(-1), lp) : LB_ERR;
        return true;
    case LB_GETTEXTLEN: *r = int(wp) >= 0 && int(wp) < n ? LRESULT(c.items[wp]->text.size()) : LB_ERR; return true;
    case LB_FINDSTRING: *r = Find(c, wp, reinterpret_cast<const char*>(lp), false); return true;
    case LB_FINDSTRINGEXACT: *r = Find(c, wp, reinterpret_cast<const char*>(lp), true); return true;
    case LB_SELECTSTRING: {
        const LRESULT i = Find(c, wp, reinterpret_cast<const char*>(lp), false);
        // Without a match the old selection stays, and the caller gets LB_ERR.
        if (i >= 0) {
            c.cursel = int(i);
            Changed(w);
        }
        *r = i;
        return true;
    }
    case LB_GETITEMDATA: *r = int(wp) >= 0 && int(wp) < n ? c.items[wp]->data : LB_ERR; return true;
    case LB_SETITEMDATA:
        if (int(wp) < 0 || int(wp) >= n) {
            *r = LB_ERR;
            return true;
        }
        c.items[wp]->data = lp;
        *r = 0;
        return true;
    // False hands the message back, so that ControlProc goes on to the list box's own messages.
    default: return false;
    }
}

// Combo-box numbers mapped to the list-box ones.
UINT ComboToList(UINT msg) {
    switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_SETCURSEL: return LB_SETCURSEL;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_SELECTSTRING: return LB_SELECTSTRING;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    // 0 marks a message that is not about the list, which ControlProc tests before it calls
    // ListMessage.
    default: return 0;
    }
}

// Only the automatic button types change their own check; for the others the click is just
// notified, and the parent decides. An automatic three-state button goes 0, 1, 2 and back to 0.
void Click(HWND w, Control& c) {
    const DWORD t = ButtonType(w);
    if (t == BS_AUTOCHECKBOX)
        c.check = c.check ? 0 : 1;
    else if (t == BS_AUTO3STATE)
        c.check = (c.check + 1) % 3;
    else if (t == BS_AUTORADIOBUTTON) {
        // Checks this one and clears the other automatic radio buttons of its group.
        HWND parent = GetParent(w);
        // The siblings are gathered in window order because a radio group is defined by it: from a
        // button with WS_GROUP up to the next one that has it.
        std::vector<HWND> sibs;
        for (HWND s = GetWindow(parent, GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) sibs.push_back(s);
        auto me = std::find(sibs.begin(), sibs.end(), w);
        auto first = me;
        while (first != sibs.begin() && !(Style(*first) & WS_GROUP)) --first;
        // With siblings A, B, C, D where A and D have WS_GROUP, a click on C goes back to A,
        // clears A and B and stops at D. Other kinds of controls in between are passed over.
        for (auto it = first; it != sibs.end(); ++it) {
            if (it != first && (Style(*it) & WS_GROUP)) break;
            if (Control* o = Of(*it);
                o && o->kind == Kind::Button && ButtonType(*it) == BS_AUTORADIOBUTTON && *it != w && o->check) {
                o->check = 0;
                Changed(*it);
            }
        }
        c.check = 1;
    }
    Changed(w);
    // Comes last, so a parent that asks for the check inside its handler gets the new state.
    Notify(w, BN_CLICKED);
}

// A combo box with a drop-down list: the height it is given (a template's, a MoveWindow's) is
// the height with the list dropped down; the box itself is as high as an edit in its font.
bool DropsDown(HWND w) { return (Style(w) & 3) != CBS_SIMPLE; }

// The font's height plus 8 pixels for the border and margins. When no metrics can be had, 13
// stands in and the box is 21 high. The old font is selected back before the DC is released.
int ClosedHeight(const Control& c) {
    int h = 13;
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, c.font ? c.font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRIC tm;
        if (GetTextMetrics(dc, &tm)) h = tm.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    return h + 8;
}

// The first height seen is the one with the list dropped down, so it must be remembered before the
// window shrinks. Later calls, such as after a font change, keep it and only refit the closed box.
void FitClosedHeight(HWND w, Control& c) {
    RECT r;
    GetWindowRect(w, &r);
    if (!c.droppedHeight) c.droppedHeight = r.height();
    SetWindowPos(w, nullptr, 0, 0, r.width(), ClosedHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND w, Control& c) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when a backend widget shows the control, since they mark
    // the area as painted; without them WM_PAINT would keep coming.
    HDC dc = BeginPaint(w, &ps);
    // A widget of the backend shows this control: its own picture would never be seen.
    if (WindowBackend* b = Backend(); b && b->showsControl(w)) {
        EndPaint(w, &ps);
        return;
    }
    RECT rc;
    GetClientRect(w, &rc);
    // The font selected before is kept and put back ahead of EndPaint, so the DC does not hold on
    // to the control's font.
    HGDIOBJ oldFont = SelectObject(dc, c.font ? c.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const bool enabled = IsWindowEnabled(w);
    SetTextColor(dc, enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
    const std::string text = GetWindowTextString(w);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    switch (c.kind) {
    case Kind::Button: {
        const DWORD t = ButtonType(w);
        if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW) {
            FrameRect(dc, &rc, black);
            if (t == BS_DEFPUSHBUTTON) {
                RECT in{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
                FrameRect(dc, &in, black);
            }
            DrawText(dc, text.c_str(), int(text.size()), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else if (t == BS_GROUPBOX) {
            RECT f{rc.left, rc.top + 6, rc.right, rc.bottom};
            FrameRect(dc, &f, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            RECT tr{rc.left + 8, rc.top, rc.right, rc.top + 14};
            DrawText(dc, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_SINGLELINE);
        } else {
            // Check boxes, radio buttons and the rest share this picture: a 12-pixel box centred
            // in the height, so a control 20 high has it 4 pixels down.
            const int s = 12, y = (rc.bottom - s) / 2;
            RECT box{rc.left, y, rc.left + s, y + s};
            FillRect(dc, &box, white);
            FrameRect(dc, &box, black);
            if (c.check) {
                RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
                FillRect(dc, &mark, black);
            }
            RECT tr{rc.left + s + 4, rc.top, rc.right, rc.bottom};
            DrawText(dc, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        break;
    }
    case Kind::Edit:
    case Kind::ComboBox: {
        FillRect(dc, &rc, white);
        FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        RECT tr{rc.left + 3, rc.top, rc.right - 3, rc.bottom};
        std::string shown = text;
        // Hides the text behind one asterisk per byte; the stored text is not touched.
        if (c.kind == Kind::Edit && (Style(w) & ES_PASSWORD)) shown.assign(text.size(), '*');
        DrawText(dc, shown.c_str(), int(shown.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        break;
    }
    case Kind::Static:
        DrawText(dc, text.c_str(), int(text.size()), &rc,
                 ((Style(w) & 3) == SS_CENTER  ? DT_CENTER
                  : (Style(w) & 3) == SS_RIGHT ? DT_RIGHT
                                               : DT_LEFT) |
                     DT_WORDBREAK);
        break;
    case Kind::ListBox: {
        FillRect(dc, &rc, white);
        const int h = 16;
        // Rows are 16 pixels high, and a partly visible last one is still drawn: a height of 40
        // shows three. The mouse handling in ControlProc divides by the same 16, so the two must
        // change together.
        for (int i = c.top; i < int(c.items.size()) && (i - c.top) * h < rc.bottom; ++i) {
            RECT ir{rc.left + 1, (i - c.top) * h + 1, rc.right - 1, (i - c.top + 1) * h + 1};
            if (i == c.cursel) {
                FillRect(dc, &ir, black);
                SetTextColor(dc, RGB(255, 255, 255));
            } else {
                SetTextColor(dc, RGB(0, 0, 0));
            }
            RECT tr{ir.left + 2, ir.top, ir.right, ir.bottom};
            DrawText(dc, c.items[size_t(i)]->text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // Drawn after the rows so that their fill cannot cover the frame.
        if (Style(w) & WS_BORDER) FrameRect(dc, &rc, black);
        break;
    }
    case Kind::ListView: {
        FillRect(dc, &rc, white);
        const int h = 16;
        int y = 0;
        // Draws one line of cells and moves down by a row; the header and the items share it. It
        // stops at the shorter of columns and texts, so a row with fewer texts leaves its last
        // cells blank.
        auto row = [&](const std::vector<std::string>& texts) {
            int x = rc.left;
            for (size_t k = 0; k < c.columns.size() && k < texts.size(); ++k) {
                RECT tr{x + 2, y, x + c.columns[k].width, y + h};
                DrawText(dc, texts[k].c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                x += c.columns[k].width;
            }
            y += h;
        };
        if (!(Style(w) & LVS_NOCOLUMNHEADER)) {
            std::vector<std::string> head;
            for (const Column& col : c.columns) head.push_back(col.text);
            row(head);
        }
        for (size_t i = 0; i < c.items.size() && y < rc.bottom; ++i) {
            // The item's text is column 0 and its other texts follow, so a position here matches
            // the column's.
            std::vector<std::string> texts{c.items[i]->text};
            texts.insert(texts.end(), c.items[i]->sub.begin(), c.items[i]->sub.end());
            row(texts);
        }
        break;
    }
    }
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

// The list view's one selected row: the parent hears of each change.
void SelectRow(HWND w, Control& c, int row) {
    // Selecting the row that is already selected does nothing, which keeps the parent from being
    // told twice.
    const int old = c.cursel;
    if (row == old) return;
    c.cursel = row;
    Changed(w);
    HWND parent = GetParent(w);
    if (!parent) return;
    NMLISTVIEW nm;
    nm.hdr.hwndFrom = w;
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID(w));
    nm.hdr.code = LVN_ITEMCHANGED;
    // A change sends one notice. Going from row 4 to row 7 reports 7 as selected, without a
    // separate notice for 4; clearing the selection reports the old row as no longer selected.
    nm.iItem = row >= 0 ? row : old;
    nm.uChanged = 0x8;  // LVIF_STATE
    nm.uNewState = row >= 0 ? UINT(LVIS_SELECTED) : 0;
    nm.uOldState = row >= 0 ? 0 : UINT(LVIS_SELECTED);
    SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm));
}

// A label edit's notice to the parent; its answer.
LRESULT LabelNotice(HWND w, const Control& c, int code, int row, const char* text) {
    HWND parent = GetParent(w);
    // Without a parent or a valid row the answer is 0. For the start of an edit that means no
    // objection, for its end that the text is not taken.
    if (!parent || row < 0 || row >= int(c.items.size())) return 0;
    NMLVDISPINFO nm;
    nm.hdr.hwndFrom = w;
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID(w));
    nm.hdr.code = code;
    nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    nm.item.iItem = row;
    // At the start the parent sees the row's present text. At the end it sees the typed text, or
    // null when the edit was cancelled.
    nm.item.pszText = const_cast<char*>(code == LVN_ENDLABELEDIT ? text : c.items[size_t(row)]->text.c_str());
    nm.item.lParam = c.items[size_t(row)]->data;
    nm.item.iImage = c.items[size_t(row)]->image;
    return SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm));
}

// The list view's columns and rows; false for other messages.
bool ListViewMessage(HWND w, Control& c, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    const int n = int(c.items.size());
    // Most of the row messages carry the row in wParam and share this check. The conversion to int
    // makes a passed -1 negative, so it counts as not valid.
    const bool valid = int(wp) >= 0 && int(wp) < n;
    switch (msg) {
    case LVM_INSERTCOLUMN: {
        const auto* col = reinterpret_cast<const LVCOLUMN*>(lp);
        if (!col) {
            *r = -1;
            return true;
        }
        // A position past the last column appends, and a negative one goes first; the position
        // really used is returned.
        const int at = std::clamp(int(wp), 0, int(c.columns.size()));
        Column k;
        if ((col->mask & LVCF_TEXT) && col->pszText) k.text = col->pszText;
        if (col->mask & LVCF_WIDTH) k.width = std::max(0, col->cx);
        c.columns.insert(c.columns.begin() + at, k);
        Changed(w);
        *r = at;
        return true;
    }
    case LVM_GETCOLUMN: {
        auto* col = reinterpret_cast<LVCOLUMN*>(lp);
        if (!col || int(wp) < 0 || int(wp) >= int(c.columns.size())) {
            *r = FALSE;
            return true;
        }
        if (col->mask & LVCF_WIDTH) col->cx = c.columns[wp].width;
        if ((col->mask & LVCF_TEXT) && col->pszText)
            CopyOut(c.columns[wp].text, WPARAM(std::max(0, col->cchTextMax)), LPARAM(col->pszText));
        *r = TRUE;
        return true;
    }
    case LVM_SETCOLUMNWIDTH:
        if (int(wp) < 0 || int(wp) >= int(c.columns.size()) || int(lp) < 0) {
            *r = FALSE;
            return true;
        }
        c.columns[wp].width = int(lp);
        Changed(w);
        *r = TRUE;
        return true;
    case LVM_GETCOLUMNWIDTH:
        *r = int(wp) >= 0 && int(wp) < int(c.columns.size()) ? c.columns[wp].width : 0;
        return true;
    case LVM_INSERTITEM: {
        const auto* li = reinterpret_cast<const LVITEM*>(lp);
        // Only column 0 can create a row; the other columns are filled afterwards with
        // LVM_SETITEMTEXT.
        if (!li || li->iSubItem != 0) {
            *r = -1;
            return true;
        }
        const int at = std::clamp(li->iItem, 0, n);
        auto it = std::make_unique<Item>();
        if ((li->mask & LVIF_TEXT) && li->pszText) it->text = li->pszText;
        if (li->mask & LVIF_PARAM) it->data = li->lParam;
        if (li->mask & LVIF_IMAGE) it->image = li->iImage;
        c.items.insert(size_t(at), std::move(it));
        // As in a list box, the selection stays with its item when a row is put in at or above it.
        if (c.cursel >= at) ++c.cursel;
        ItemsChanged(w, at, 0, 1);
        Changed(w);
        *r = at;
        return true;
    }
    case LVM_GETNEXTITEM: {
        // The search starts after the given row, so -1 starts at the top. With row 3 selected, -1
        // finds 3, and asking again from 3 gives -1, which ends a caller's loop over the selected
        // rows.
        const int from = int(wp) + 1;
        if (lp & (LVNI_SELECTED | LVNI_FOCUSED))
            *r = c.cursel >= from && c.cursel < n ? c.cursel : -1;
        else
            *r = from >= 0 && from < n ? from : -1;
        return true;
    }
    case LVM_SETITEMSTATE: {
        const auto* li = reinterpret_cast<const LVITEM*>(lp);
        if (!li || (!valid && int(wp) != -1)) {
            *r = FALSE;
            return true;
        }
        if (li->stateMask & LVIS_SELECTED) {
            // Only one row can be selected, so selecting all, given as -1, selects the first row,
            // or none in an empty list. Clearing affects the selection only when it names the
            // selected row or all of them.
            if (li->state & LVIS_SELECTED)
                SelectRow(w, c, int(wp) == -1 ? (n ? 0 : -1) : int(wp));
            else if (int(wp) == -1 || c.cursel == int(wp))
                SelectRow(w, c, -1);
        }
        *r = TRUE;
        return true;
    }
    case LVM_GETITEMSTATE: *r = valid && c.cursel == int(wp) ? LRESULT(LVIS_SELECTED & lp) : 0; return true;
    case LVM_ENSUREVISIBLE: *r = valid; return true;
    case LVM_SETITEMTEXT: {
        const auto* li = reinterpret_cast<const LVITEM*>(lp);
        if (!valid || !li || li->iSubItem < 0) {
            *r = FALSE;
            return true;
        }
        Item& it = *c.items[wp];
        const std::string t = li->pszText ? li->pszText : "";
        if (li->iSubItem == 0) {
            it.text = t;
        } else {
            // Column 1 is kept at index 0 of the extra texts. Setting column 3 of a row that has
            // none grows them to three, with the first two empty.
            if (it.sub.size() < size_t(li->iSubItem)) it.sub.resize(size_t(li->iSubItem));
            it.sub[size_t(li->iSubItem - 1)] = t;
        }
        ItemsChanged(w, int(wp), 1, 1);
        Changed(w);
        *r = TRUE;
        return true;
    }
    case LVM_GETITEMTEXT: {
        auto* li = reinterpret_cast<LVITEM*>(lp);
        if (!valid || !li || li->iSubItem < 0) {
            *r = 0;
            return true;
        }
        const Item& it = *c.items[wp];
        // An empty string that outlives the call, so that the reference below has something to
        // refer to when the row has no text in that column.
        static const std::string none;
        const std::string& t = li->iSubItem == 0                       ? it.text
                               : size_t(li->iSubItem) <= it.sub.size() ? it.sub[size_t(li->iSubItem - 1)]
                                                                       : none;
        *r = CopyOut(t, WPARAM(std::max(0, li->cchTextMax)), LPARAM(li->pszText));
        return true;
    }
    case LVM_GETITEMCOUNT: *r = n; return true;
    case LVM_GETITEM: {
        auto* li = reinterpret_cast<LVITEM*>(lp);
        if (!li || li->iItem < 0 || li->iItem >= n) {
            *r = FALSE;
            return true;
        }
        const Item& it = *c.items[size_t(li->iItem)];
        if ((li->mask & LVIF_TEXT) && li->pszText)
            CopyOut(li->iSubItem == 0                       ? it.text
                    : size_t(li->iSubItem) <= it.sub.size() ? it.sub[size_t(li->iSubItem - 1)]
                                                            : std::string(),
                    WPARAM(std::max(0, li->cchTextMax)), LPARAM(li->pszText));
        if (li->mask & LVIF_IMAGE) li->iImage = it.image;
        if (li->mask & LVIF_PARAM) li->lParam = it.data;
        *r = TRUE;
        return true;
    }
    case LVM_SETIMAGELIST:
    case LVM_GETIMAGELIST: {
        // The two slots are indexed by wParam directly, so anything above the small list's number
        // must be turned away first.
        if (wp > LVSIL_SMALL) {
            *r = 0;
            return true;
        }
        HIMAGELIST& slot = c.images[wp];
        *r = LRESULT(slot);
        // The previous list was put into the result before the slot is overwritten, so a setter
        // gets the old handle back.
        if (msg == LVM_SETIMAGELIST) {
            slot = reinterpret_cast<HIMAGELIST>(lp);
            Changed(w);
        }
        return true;
    }
    case LVM_EDITLABEL: {
        *r = 0;
        // Only one label can be edited at a time: one still open is ended as cancelled before the
        // next begins.
        if (c.editing >= 0) ControlUserEndLabelEdit(w, nullptr);
        if (!valid || !(Style(w) & LVS_EDITLABELS)) return true;
        // A nonzero answer from the parent forbids the edit, and the message then returns 0.
        if (LabelNotice(w, c, LVN_BEGINLABELEDIT, int(wp), nullptr)) return true;
        c.editing = int(wp);
        if (WindowBackend* b = Backend()) b->controlEditLabel(w, c.editing);
        *r = LRESULT(w);
        return true;
    }
    case LVM_CANCELEDITLABEL:
        if (c.editing >= 0) ControlUserEndLabelEdit(w, nullptr);
        *r = 0;
        return true;
    case LVM_DELETEITEM:
        if (!valid) {
            *r = FALSE;
            return true;
        }
        c.items.erase(size_t(wp));
        if (c.cursel == int(wp))
            c.cursel = -1;
        else if (c.cursel > int(wp))
            --c.cursel;
        ItemsChanged(w, int(wp), 1, 0);
        Changed(w);
        *r = TRUE;
        return true;
    case LVM_DELETEALLITEMS:
        c.items.clear();
        c.cursel = -1;
        ItemsChanged(w, 0, n, 0);
        Changed(w);
        *r = TRUE;
        return true;
    default: return false;
    }
}

// The selection messages of a list box that selects several items.
LRESULT MultipleSelectionMessage(HWND w, Control& c, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = int(c.items.size());
    switch (msg) {
    case LB_GETSEL: return int(wp) >= 0 && int(wp) < n ? (c.items[wp]->selected ? 1 : 0) : LB_ERR;
    case LB_SETSEL:
        // Here the row is in lParam and the new state in wParam; row -1 stands for all rows.
        if (int(lp) < -1 || int(lp) >= n) return LB_ERR;
        for (int i = 0; i < n; ++i)
            if (int(lp) == -1 || i == int(lp)) c.items[size_t(i)]->selected = wp != 0;
        // The caret follows a single row but stays where it was when all rows are set.
        if (int(lp) >= 0) c.cursel = int(lp);
        Changed(w);
        return 0;
    case LB_GETSELCOUNT: {
        LRESULT k = 0;
        for (size_t i = 0; i < c.items.size(); ++i) k += c.items[i]->selected ? 1 : 0;
        return k;
    }
    case LB_GETSELITEMS: {
        auto* out = reinterpret_cast<int*>(lp);
        int k = 0;
        // Writes at most as many row numbers as the caller's array holds, in ascending order, and
        // returns how many were written; a null array gives 0.
        for (int i = 0; i < n && out && k < int(wp); ++i)
            if (c.items[size_t(i)]->selected) out[k++] = i;
        return k;
    }
    default: return LB_ERR;
    }
}

// The state is looked up once here, and messages common to all kinds come first. What a kind does
// not handle ends in DefWindowProc, which also keeps the window's text.
LRESULT ControlProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, Kind kind) {
    // The entry must exist before any later message is handled. It is made on the first one that
    // needs it, and a stale entry for the same handle is replaced.
    if (msg == WM_NCCREATE) {
        Control c;
        c.kind = kind;
        Controls()[w] = std::move(c);
    }
    Control* c = Of(w);
    // Messages before the entry is made or after it is erased get the default handling only.
    if (!c) return DefWindowProc(w, msg, wp, lp);
    LRESULT r = 0;
    switch (msg) {
    case WM_NCDESTROY: {
        // The pointer to the state is dead after this, so only the window handle is used from here
        // on.
        Controls().erase(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    case WM_PAINT: Paint(w, *c); return 0;
    case WM_SETFONT:
        c->font = reinterpret_cast<HFONT>(wp);
        // The backend is told directly instead of through Changed, because the caller decides with
        // lParam whether to repaint.
        if (WindowBackend* b = Backend()) b->controlChanged(w);
        if (kind == Kind::ComboBox && DropsDown(w)) FitClosedHeight(w, *c);
        if (lp) InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return LRESULT(c->font);
    case WM_GETDLGCODE: return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Edits and combo boxes tell their parent when the focus comes and goes.
        if (kind == Kind::Edit) Notify(w, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        if (kind == Kind::ComboBox) Notify(w, msg == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return DefWindowProc(w, msg, wp, lp);
    case WM_SETTEXT: {
        std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
        // An edit cuts the text to its limit before it is stored; the other kinds take it whole.
        if (kind == Kind::Edit && t.size() > c->limit) t.resize(c->limit);
        r = DefWindowProc(w, msg, wp, LPARAM(t.c_str()));
        Changed(w);
        // Setting an edit's text by message also notifies the parent, but unlike ControlUserText
        // it does not mark the edit as modified.
        if (kind == Kind::Edit) Notify(w, EN_CHANGE);
        return r;
    }
    default: break;
    }
    switch (kind) {
    case Kind::Button:
        switch (msg) {
        case BM_GETCHECK: return c->check;
        case BM_SETCHECK:
            c->check = int(wp);
            Changed(w);
            return 0;
        case BM_GETSTATE: return c->check;
        case BM_SETSTYLE:
            // Only the low 16 bits, the button's own styles, are replaced; the general window
            // styles above them stay.
            SetWindowLongPtr(w, GWL_STYLE, std::intptr_t((Style(w) & ~0xFFFFu) | (wp & 0xFFFF)));
            Changed(w);
            return 0;
        case BM_CLICK: Click(w, *c); return 0;
        case WM_LBUTTONUP: Click(w, *c); return 0;
        default: break;
        }
        break;
    case Kind::Edit:
        switch (msg) {
        case EM_LIMITTEXT:
            // A limit of 0 asks for the largest one.
            c->limit = wp ? size_t(wp) : 0x7FFFFFFE;
            Changed(w);
            return 0;
        case EM_GETLIMITTEXT: return LRESULT(c->limit);
        case EM_SETSEL:
            c->selStart = DWORD(wp);
            c->selEnd = DWORD(lp);
            return 0;
        case EM_GETSEL: return LRESULT(MAKELONG(c->selStart, c->selEnd));
        case EM_GETMODIFY: return c->modified;
        case EM_SETMODIFY: c->modified = wp != 0; return 0;
        case EM_SETREADONLY:
            SetWindowLongPtr(w, GWL_STYLE,
                             std::intptr_t(wp ? (Style(w) | ES_READONLY) : (Style(w) & ~DWORD(ES_READONLY))));
            Changed(w);
            return TRUE;
        case EM_REPLACESEL: {
            std::string t = GetWindowTextString(w) + (lp ? reinterpret_cast<const char*>(lp) : "");
            ControlUserText(w, t.c_str());
            return 0;
        }
        case WM_CHAR: {
            // A read-only edit swallows the key. Otherwise backspace removes the last byte,
            // characters from 32 up are added at the end, and other control characters are
            // ignored.
            if (Style(w) & ES_READONLY) return 0;
            std::string t = GetWindowTextString(w);
            if (wp == VK_BACK) {
                if (!t.empty()) t.pop_back();
            } else if (wp >= 32) {
                // At the limit the parent gets EN_MAXTEXT and the text stays as it is;
                // ControlUserText would cut it without a word.
                if (t.size() >= c->limit) {
                    Notify(w, EN_MAXTEXT);
                    return 0;
                }
                t += char(wp);
            } else {
                return 0;
            }
            ControlUserText(w, t.c_str());
            return 0;
        }
        default: break;
        }
        break;
    case Kind::Static:
        switch (msg) {
        case STM_SETIMAGE:
        case STM_SETICON: {
            HANDLE old = c->image;
            // The icon message carries its handle in wParam and the image message in lParam. The
            // old handle is returned, so the caller can dispose of it.
            c->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : lp);
            Changed(w);
            return LRESULT(old);
        }
        case STM_GETIMAGE:
        case STM_GETICON: return LRESULT(c->image);
        case WM_LBUTTONDOWN:
            if (Style(w) & SS_NOTIFY) Notify(w, 0 /* STN_CLICKED */);
            return 0;
        default: break;
        }
        break;
    case Kind::ListBox:
        // ListMessage sets only the caret row, so the marks of the items are set here before it
        // answers the message. Exactly the given row ends up marked; -1 matches none and clears
        // them all.
        if (msg == LB_SETCURSEL && MultipleSelection(w))
            for (size_t i = 0; i < c->items.size(); ++i) c->items[i]->selected = int(i) == int(wp);
        if (ListMessage(w, *c, msg, wp, lp, (Style(w) & LBS_SORT) != 0, &r)) return r;
        switch (msg) {
        case LB_GETSEL:
        case LB_SETSEL:
        case LB_GETSELCOUNT:
        case LB_GETSELITEMS:
            if (MultipleSelection(w)) return MultipleSelectionMessage(w, *c, msg, wp, lp);
            // A single-selection list box answers the same questions from its one selected row: 1
            // or 0 for a row, and a count of 1 or 0.
            if (msg == LB_GETSEL) return int(wp) == c->cursel ? 1 : 0;
            if (msg == LB_GETSELCOUNT) return c->cursel >= 0 ? 1 : 0;
            if (msg == LB_GETSELITEMS) return LB_ERR;
            c->cursel = wp ? int(lp) : -1;
            Changed(w);
            return 0;
        case LB_GETTOPINDEX: return c->top;
        case LB_SETTOPINDEX:
            c->top = std::max(0, int(wp));
            Changed(w);
            return 0;
        case LB_SETHORIZONTALEXTENT: c->hextent = int(wp); return 0;
        case LB_GETHORIZONTALEXTENT: return c->hextent;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The inverse of Paint's layout: with top row 5, a click 40 pixels down is 40 / 16 = 2
            // rows further, row 7. Clicks below the last row are ignored.
            const int i = c->top + GET_Y_LPARAM(lp) / 16;
            if (i >= 0 && i < int(c->items.size())) ControlUserSelect(w, i, msg == WM_LBUTTONDBLCLK);
            return 0;
        }
        default: break;
        }
        break;
    case Kind::ComboBox:
        // The list part of a combo box is run by the list box code under the matching number; the
        // combo box adds only the text shown in its box.
        if (UINT lm = ComboToList(msg)) {
            if (lm == LB_GETTEXT && lp == 0) return CB_ERR;
            ListMessage(w, *c, lm, wp, lp, (Style(w) & CBS_SORT) != 0, &r);
            // The box shows the item now selected. Going straight to DefWindowProc stores the text
            // without passing through the WM_SETTEXT case above. A failed LB_SELECTSTRING leaves
            // the text alone, while LB_SETCURSEL with no valid row empties it.
            if ((lm == LB_SETCURSEL || lm == LB_SELECTSTRING) && r >= 0)
                DefWindowProc(w, WM_SETTEXT, 0, LPARAM(c->items[size_t(r)]->text.c_str()));
            else if (lm == LB_SETCURSEL)
                DefWindowProc(w, WM_SETTEXT, 0, LPARAM(""));
            return r;
        }
        switch (msg) {
        case WM_CREATE:
            if (DropsDown(w)) FitClosedHeight(w, *c);
            return 0;
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            if (!DropsDown(w) || (pos->flags & SWP_NOSIZE)) break;
            const int closed = ClosedHeight(*c);
            // Any other height is meant for the box with its list dropped down. Asked for 120 with
            // a closed height of 21, it remembers 120 and makes the window 21 high. A request for
            // exactly the closed height, as FitClosedHeight makes, must not overwrite the
            // remembered one.
            if (pos->cy != closed) c->droppedHeight = pos->cy;
            pos->cy = closed;
            return 0;
        }
        case CB_GETDROPPEDCONTROLRECT: {
            auto* out = reinterpret_cast<RECT*>(lp);
            if (!out) return FALSE;
            GetWindowRect(w, out);
            // Never less than the closed box, even if a smaller height was remembered.
            out->bottom = out->top + std::max(c->droppedHeight, out->height());
            return TRUE;
        }
        case CB_LIMITTEXT: c->limit = wp ? size_t(wp) : 0x7FFFFFFE; return TRUE;
        case CB_SHOWDROPDOWN: return TRUE;
        case CB_GETDROPPEDSTATE: return FALSE;
        default: break;
        }
        break;
    case Kind::ListView:
        if (ListViewMessage(w, *c, msg, wp, lp, &r)) return r;
        if (msg == WM_LBUTTONDOWN) {
            // The header takes the first 16 pixels unless the style leaves it out. A click 40
            // pixels down is then row 2 - 1 = 1, and one on the header gives -1 and selects
            // nothing.
            const int row = GET_Y_LPARAM(lp) / 16 - ((Style(w) & LVS_NOCOLUMNHEADER) ? 0 : 1);
            if (row >= 0 && row < int(c->items.size())) ControlUserSelect(w, row);
            return 0;
        }
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

// A window procedure has no parameter for the kind, so each class has its own small one that
// supplies it.
LRESULT ButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ControlProc(w, m, wp, lp, Kind::Button); }
LRESULT EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ControlProc(w, m, wp, lp, Kind::Edit); }
LRESULT StaticProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ControlProc(w, m, wp, lp, Kind::Static); }
LRESULT ListBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ControlProc(w, m, wp, lp, Kind::ListBox); }
LRESULT ComboBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ControlProc(w, m, wp, lp, Kind::ComboBox); }
LRESULT ListViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ControlProc(w, m, wp, lp, Kind::ListView); }

}  // namespace

void RegisterStandardControls() {
    const struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{kButtonClass, ButtonProc},   {kEditClass, EditProc},         {kStaticClass, StaticProc},
                   {kListBoxClass, ListBoxProc}, {kComboBoxClass, ComboBoxProc}, {kListViewClass, ListViewProc}};
    for (const auto& c : classes) {
        WNDCLASS wc;
        // A class that is already registered is left alone, so a second call changes nothing.
        if (GetClassInfo(nullptr, c.name, &wc)) continue;
        // Without this style a second quick click would come as another WM_LBUTTONDOWN, and the
        // list box would not see WM_LBUTTONDBLCLK.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        RegisterClass(wc);
    }
}

void ControlUserText(HWND control, const char* text) {
    Control* c = Of(control);
    if (!c) return;
    std::string t = text ? text : "";
    if (t.size() > c->limit) t.resize(c->limit);
    // Text that is the same after cutting is no change: no modified mark and no notice, which also
    // stops an echo when a backend hands back the text it was just given.
    if (t == GetWindowTextString(control)) return;
    // Stored through DefWindowProc, because a WM_SETTEXT message to an edit would send EN_CHANGE a
    // second time.
    DefWindowProc(control, WM_SETTEXT, 0, LPARAM(t.c_str()));
    c->modified = true;
    Changed(control);
    Notify(control, c->kind == Kind::ComboBox ? WORD(CBN_EDITCHANGE) : WORD(EN_CHANGE));
}

void ControlUserClick(HWND control) {
    // A click by the user does nothing on a disabled button; BM_CLICK in ControlProc makes no such
    // check.
    if (Control* c = Of(control); c && c->kind == Kind::Button && IsWindowEnabled(control)) Click(control, *c);
}

void ControlUserSelectItems(HWND control, const int* items, int count, int caret) {
    Control* c = Of(control);
    if (!c || c->kind != Kind::ListBox) return;
    bool changed = false;
    for (size_t i = 0; i < c->items.size(); ++i) {
        // The given rows replace the whole selection: a row not listed is unmarked. A row listed
        // twice does no harm, and a negative count is taken as an empty list.
        const bool on = std::find(items, items + std::max(0, count), int(i)) != items + std::max(0, count);
        changed = changed || c->items[i]->selected != on;
        c->items[i]->selected = on;
    }
    // A caret outside the list leaves the old one in place. Moving the caret alone repaints but
    // does not send LBN_SELCHANGE.
    if (caret >= 0 && caret < int(c->items.size())) c->cursel = caret;
    Changed(control);
    if (changed && (Style(control) & LBS_NOTIFY)) Notify(control, LBN_SELCHANGE);
}

void ControlUserEndLabelEdit(HWND control, const char* text) {
    Control* c = Of(control);
    if (!c || c->kind != Kind::ListView || c->editing < 0) return;
    const int row = c->editing;
    // Cleared before the backend and the parent are called, so that a nested call from either of
    // them returns at the check above and the edit ends only once.
    c->editing = -1;
    if (WindowBackend* b = Backend()) b->controlEditLabel(control, -1);
    const std::string typed = text ? text : "";
    // The row's address is noted before the parent is asked, for comparison afterwards.
    const Item* edited = row < int(c->items.size()) ? c->items[size_t(row)] : nullptr;
    const bool taken = LabelNotice(control, *c, LVN_ENDLABELEDIT, row, text ? typed.c_str() : nullptr) != 0;
    // The parent may have removed or moved rows meanwhile: only the row edited takes the text.
    const bool same = row < int(c->items.size()) && c->items[size_t(row)] == edited;
    if (taken && text && same) c->items[size_t(row)]->text = typed;
    // Reported even when the text was refused or the edit cancelled, so the backend can show the
    // stored text again.
    if (same) ItemsChanged(control, row, 1, 1);
    Changed(control);
}

int ControlEditedLabel(HWND control) {
    const Control* c = Of(control);
    return c && c->kind == Kind::ListView ? c->editing : -1;
}

void ControlUserSelect(HWND control, int index, bool doubleClick) {
    Control* c = Of(control);
    if (!c || index < 0 || index >= int(c->items.size())) return;
    if (c->kind == Kind::ListView) {
        SelectRow(control, *c, index);
        NMHDR n{control, UINT_PTR(GetDlgCtrlID(control)), NM_DBLCLK};
        HWND parent = GetParent(control);
        if (parent && doubleClick) SendMessage(parent, WM_NOTIFY, n.idFrom, LPARAM(&n));
        return;
    }
    // Compared before the new row is stored; afterwards the difference would be lost.
    const bool changed = c->cursel != index;
    c->cursel = index;
    // The text is in place before the parent hears of the selection, so its handler can read it.
    if (c->kind == Kind::ComboBox) DefWindowProc(control, WM_SETTEXT, 0, LPARAM(c->items[size_t(index)]->text.c_str()));
    Changed(control);
    const bool notify = c->kind == Kind::ComboBox || (Style(control) & LBS_NOTIFY);
    // A combo box notifies without a style, a list box only with LBS_NOTIFY. On a double click
    // that moves the selection, the change is told before the double click.
    if (notify && changed) Notify(control, LBN_SELCHANGE);  // CBN_SELCHANGE has the same number
    if (notify && doubleClick) Notify(control, LBN_DBLCLK);
}

void ListViewAddColumns(HWND list, std::initializer_list<std::pair<const char*, int>> columns) {
    int k = 0;
    for (const auto& [text, width] : columns) {
        LVCOLUMN col;
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = width;
        col.pszText = const_cast<char*>(text);
        // Columns are numbered from 0 in the order given, so in a list that already has columns
        // the new ones go in front.
        SendMessage(list, LVM_INSERTCOLUMN, WPARAM(k++), LPARAM(&col));
    }
}

int ListViewAddRow(HWND list, const std::vector<std::string>& texts) {
    LVITEM it;
    it.mask = LVIF_TEXT;
    // The present count is the position after the last row, so the row is appended.
    it.iItem = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    it.pszText = const_cast<char*>(texts.empty() ? "" : texts[0].c_str());
    const int row = int(SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&it)));
    // The insertion set column 0; the rest are set one by one on the row it returned. If it failed
    // with -1, the loop does not start and -1 is returned.
    for (size_t k = 1; row >= 0 && k < texts.size(); ++k) {
        it.iSubItem = int(k);
        it.pszText = const_cast<char*>(texts[k].c_str());
        SendMessage(list, LVM_SETITEMTEXT, WPARAM(row), LPARAM(&it));
    }
    return row;
}

}  // namespace plat
