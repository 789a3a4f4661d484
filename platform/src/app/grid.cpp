// The grid: its columns, rows, selection and cell edit kept here and painted into its image;
// the mouse and the keys select rows, open the edit and size the columns.
#include "plat/app/grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_internal.h"
#include "plat/app/cmdtarget.h"
#include "plat/app/resource.h"
#include "plat/gdi.h"
#include "plat/window.h"

namespace plat {

namespace {

constexpr int kNumberWidth = 28;  // the row numbers
constexpr int kRowHeight = 18;
constexpr int kGrip = 3;       // how near a heading's right edge a press sizes the column
constexpr int kLineStep = 20;  // pixels a sideways line step scrolls
// In a packed cell this stands in either half for "all of them": in the column half for a whole
// row, in the row half for a whole column.
constexpr WORD kWhole = 0xFFFF;
// Kept apart from -1, which means no cell; both are negative, so tests such as `row < 0` rule out
// the heading and no cell together.
constexpr int kHeading = -2;  // a cell's row for the heading: the whole column
const COLORREF kFace = RGB(212, 208, 200);

struct Column {
    std::string heading;
    // Where the cell lies in a row's record, in bytes. The size counts the terminating zero, so a
    // cell of size 60 holds at most 59 characters.
    size_t offset = 0, size = 0;
    bool editable = false;
    // Columns() leaves this at 0, so a column is not shown until GRM_SETCOLWIDTH gives it a width.
    int width = 0;
    int state = 0;
    bool shown() const { return !(state & GRCOL_HIDDEN) && width > 0; }
};

// A row: the texts of its cells, or, while it keeps the row of the owner's source it came from,
// none (its cells are asked for when they are drawn or read).
struct Row {
    std::vector<std::string> cells;
    // The row number passed to the source's cell function, or -1 once the texts in `cells` are the
    // ones that count.
    int source = -1;
};

struct Cell {
    int row = -1, column = -1;  // column -1: the whole row; row kHeading: the whole column
    bool none() const { return row == -1; }
};

struct Grid {
    std::vector<Column> columns;
    // Only this list changes when columns are moved. `columns` keeps its order, so record offsets
    // and the column numbers in messages stay as they were.
    std::vector<int> order;  // display position -> column
    std::vector<Row> rows;
    GridSource source{};
    // The end may lie above or left of the anchor, so readers take the smaller and larger of the
    // two. An end of none means the anchor alone.
    Cell anchor, end;
    int top = 0;   // the first row shown
    int left = 0;  // pixels scrolled sideways
    int rowHeight = kRowHeight, headHeight = kRowHeight;
    bool columnSelect = false;
    int moving = -1;   // the column whose heading was pressed, which a drag may move
    // Set by a press in a row's cell. Keyboard edits look for an editable column from here on, and
    // from column 0 while it is -1.
    int current = -1;  // the column last clicked, which a typed character edits
    HWND edit = nullptr;
    Cell editing;  // row -1: no edit open
    // The cell whose text was kept last. GRM_EDITCELL answers with it once no edit is open, which
    // is how a parent handling GRN_EDITED can learn the cell.
    Cell lastEdit;
    std::string before;  // the cell's text when its edit opened
    // The column being sized, with the mouse x and the column's width at the moment of the press.
    int sizing = -1, sizeFrom = 0, sizeWidth = 0;
    bool selecting = false;
    HFONT font = nullptr;
    COLORREF background = RGB(255, 255, 255);
    int maxRows = 0;  // 0: no limit
    int position(int column) const {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == column) return int(i);
        return -1;
    }
    // Columns lie end to end in a record, so the last one gives the total:
    // "Property:60e,Value:256e" puts Value at offset 60 and makes 60 + 256 = 316 bytes.
    size_t recordSize() const { return columns.empty() ? 0 : columns.back().offset + columns.back().size; }
};

// The row limit of each class the grid is registered under.
std::unordered_map<std::string, int>& Limits() {
    static std::unordered_map<std::string, int> m;
    return m;
}

// One Grid per window, made in WM_NCCREATE and freed in WM_NCDESTROY. Holding it by pointer keeps
// a Grid& valid when the map grows.
std::unordered_map<HWND, std::unique_ptr<Grid>>& Grids() {
    static std::unordered_map<HWND, std::unique_ptr<Grid>> m;
    return m;
}

// Null for a window that has no Grid yet or has lost it; GridProc then leaves the message to
// DefWindowProc.
Grid* Of(HWND w) {
    auto it = Grids().find(w);
    return it == Grids().end() ? nullptr : it->second.get();
}

// "Property:60e,Value:256e": each column's heading, its cell size and whether it is editable.
std::vector<Column> Columns(const std::string& text) {
    std::vector<Column> out;
    size_t offset = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        // The last colon divides the two, so a heading may itself hold colons: "a:b:10" is heading
        // "a:b" with size 10. Without a colon the whole part is the size and the heading is empty.
        const size_t colon = part.rfind(':');
        const std::string size = colon == std::string::npos ? part : part.substr(colon + 1);
        // strtol stops at the first character that is no digit, so "60e" gives 60. A part without
        // a positive number makes no column and takes no bytes of the record.
        const long n = std::strtol(size.c_str(), nullptr, 10);
        if (n > 0) {
            Column c;
            c.heading = colon == std::string::npos ? std::string() : part.substr(0, colon);
            c.offset = offset;
            c.size = size_t(n);
            c.editable = size.find('e') != std::string::npos;
            out.push_back(c);
            offset += c.size;
        }
        // For the last part `comma` is the text's length, so this steps past the end and stops the
        // loop.
        at = comma + 1;
    }
    return out;
}

// Cuts a record into cell texts by the columns' offsets. A null record gives a row of empty cells.
Row FromRecord(const Grid& g, const char* record) {
    Row row;
    for (const Column& c : g.columns) {
        const char* p = record ? record + c.offset : "";
        // The search for the zero stops at size - 1, so a field filled to its last byte is not
        // read on into the next column.
        row.cells.emplace_back(p, record ? strnlen(p, c.size - 1) : 0);
    }
    return row;
}

// The text of a cell, from the row or from the owner's source.
std::string CellText(const Grid& g, int row, size_t column) {
    const Row& r = g.rows[size_t(row)];
    // A row with its own texts may have fewer of them than there are columns; those past the end
    // read as empty.
    if (r.source < 0) return column < r.cells.size() ? r.cells[column] : std::string();
    if (!g.source.cell || column >= g.columns.size()) return std::string();
    // The owner writes into a zeroed buffer of the column's size, which is at least 1. The last
    // byte is zeroed again afterwards, so the text ends within the buffer whatever was written.
    std::vector<char> text(g.columns[column].size, '\0');
    g.source.cell(g.source.owner, r.source, int(column), text.data(), int(text.size()));
    text.back() = 0;
    return text.data();
}

// The row's cells as texts of its own, before one of them changes.
Row& Own(Grid& g, int row) {
    Row& r = g.rows[size_t(row)];
    if (r.source >= 0) {
        // The texts are gathered aside while `source` is still set, because CellText asks the
        // owner only as long as it is. Clearing it first would yield empty cells.
        std::vector<std::string> cells;
        for (size_t k = 0; k < g.columns.size(); ++k) cells.push_back(CellText(g, row, k));
        r.cells = std::move(cells);
        r.source = -1;
    }
    // Callers index the result by column without a check, so there has to be an entry for each
    // column.
    r.cells.resize(g.columns.size());
    return r;
}

// Writes exactly recordSize() bytes, the number GRM_ROWSIZE answers, so the caller's buffer must
// hold that many. Clearing it first supplies the zero after each text.
void ToRecord(const Grid& g, int row, char* record) {
    std::memset(record, 0, g.recordSize());
    for (size_t k = 0; k < g.columns.size(); ++k) {
        const std::string t = CellText(g, row, k);
        std::memcpy(record + g.columns[k].offset, t.data(), std::min(t.size(), g.columns[k].size - 1));
    }
}

// The column goes in the low word and the row in the high word: row 5, column 2 is 0x00050002, the
// whole of row 5 is 0x0005FFFF, and the whole of column 2 is 0xFFFF0002.
DWORD Packed(const Cell& c) {
    if (c.none()) return kGridNoCell;
    return DWORD(MAKELONG(c.column < 0 ? kWhole : WORD(c.column), c.row == kHeading ? kWhole : WORD(c.row)));
}

// The reverse of Packed: 0x0005FFFF becomes row 5, column -1. The numbers are not checked against
// the grid here; SetSelection and Editable do that.
Cell Unpacked(DWORD v) {
    if (v == kGridNoCell) return {};
    return Cell{HIWORD(v) == kWhole ? kHeading : int(HIWORD(v)), LOWORD(v) == kWhole ? -1 : int(LOWORD(v))};
}

// The message is sent, not posted, so the parent's handler runs before this returns and may send
// messages back to the grid. Callers therefore bring the grid's state up to date first.
void Notify(HWND w, WORD code) {
    if (HWND p = GetParent(w)) SendMessage(p, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), code), LPARAM(w));
}

// Counts whole rows only: a client height of 200 with heading and rows of 18 gives 182 / 18 = 10.
// At least 1, so paging always moves and Reveal has a row to aim at.
int VisibleRows(HWND w, const Grid& g) {
    RECT rc;
    GetClientRect(w, &rc);
    return std::max(1, (int(rc.bottom) - g.headHeight) / g.rowHeight);
}

// Each column's left edge in display order, scrolled (-1 for a column not shown), and the
// right end of the last.
std::vector<int> Edges(const Grid& g, int* right) {
    std::vector<int> left(g.columns.size(), -1);
    // The walk follows the display order, but the result is indexed by column, as `columns` is.
    // Hidden columns take no room.
    int x = kNumberWidth - g.left;
    for (int k : g.order) {
        const Column& c = g.columns[size_t(k)];
        if (!c.shown()) continue;
        left[size_t(k)] = x;
        x += c.width;
    }
    if (right) *right = x;
    return left;
}

// How far the columns reach past the view, in pixels.
int ExtraWidth(HWND w, const Grid& g) {
    RECT rc;
    GetClientRect(w, &rc);
    int width = 0;
    for (const Column& c : g.columns)
        if (c.shown()) width += c.width;
    // Also the largest value `left` may take: columns 316 wide in a client 228 wide have 200
    // pixels beside the row numbers, so 116 are left over.
    return std::max(0, width - (int(rc.right) - kNumberWidth));
}

// To be called after a change to the rows, sizes or scroll position. It pulls `top` and `left`
// back into range, so callers may add or subtract freely beforehand, then sets both scroll bars
// and repaints the window.
void Changed(HWND w, Grid& g) {
    const int extra = std::max(0, int(g.rows.size()) - VisibleRows(w, g));
    g.top = std::clamp(g.top, 0, extra);
    SetScrollRange(w, SB_VERT, 0, extra, FALSE);
    SetScrollPos(w, SB_VERT, g.top, TRUE);
    const int wide = ExtraWidth(w, g);
    g.left = std::clamp(g.left, 0, wide);
    SetScrollRange(w, SB_HORZ, 0, wide, FALSE);
    SetScrollPos(w, SB_HORZ, g.left, TRUE);
    InvalidateRect(w, nullptr, TRUE);
}

// Moves `top` no further than needed: with 10 rows visible from 0, row 14 makes `top` 5. It
// neither repaints nor sets the scroll bar; callers follow it with Changed.
void Reveal(HWND w, Grid& g, int row) {
    if (row < 0) return;
    if (row < g.top) g.top = row;
    if (row >= g.top + VisibleRows(w, g)) g.top = row - VisibleRows(w, g) + 1;
}

bool Selected(const Grid& g, int row) {
    if (g.anchor.row < 0) return false;
    // Without an end row the anchor's row stands alone.
    const int last = g.end.row < 0 ? g.anchor.row : g.end.row;
    return row >= std::min(g.anchor.row, last) && row <= std::max(g.anchor.row, last);
}

// A whole column selected through its heading: the columns shown between anchor and end.
bool ColumnSelected(const Grid& g, int column) {
    if (g.anchor.row != kHeading) return false;
    // Compared by display position, so the range is what lies between the two on the screen. With
    // order {2, 0, 1}, anchor 2 and end 0, positions 0 to 1 are selected, which leaves out column
    // 1.
    const int a = g.position(g.anchor.column), e = g.position(g.end.row == kHeading ? g.end.column : g.anchor.column);
    const int at = g.position(column);
    return at >= std::min(a, e) && at <= std::max(a, e);
}

// In client coordinates for the current scrolling, so the row must have been brought into view
// first, as BeginEdit does.
RECT CellRect(const Grid& g, int row, int column) {
    const std::vector<int> left = Edges(g, nullptr);
    const int y = g.headHeight + g.rowHeight * (row - g.top);
    return RECT{left[size_t(column)], y, left[size_t(column)] + g.columns[size_t(column)].width, y + g.rowHeight};
}

void Paint(HWND w, const Grid& g) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    auto fill = [&](RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    };
    // WM_ERASEBKGND does nothing, so the whole client area has to be covered here.
    fill(rc, g.background);
    HGDIOBJ oldFont = SelectObject(dc, g.font ? static_cast<HGDIOBJ>(g.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    int right = 0;
    const std::vector<int> left = Edges(g, &right);
    // The rectangle is taken by value, so the margins do not alter the caller's copy.
    auto text = [&](const std::string& s, RECT r, UINT align) {
        r.left += 3;
        r.right -= 2;
        DrawText(dc, s.c_str(), int(s.size()), &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    // A heading's lines share its height from the top.
    auto heading = [&](const std::string& s, RECT r) {
        // Two lines in a heading 36 high get 18 pixels each. The step is at least 1 even when
        // there are more lines than pixels.
        int lines = 1 + int(std::count(s.begin(), s.end(), '\n'));
        const int step = std::max(1, int(r.bottom - r.top) / lines);
        size_t at = 0;
        for (int i = 0; i < lines; ++i) {
            const size_t nl = std::min(s.find('\n', at), s.size());
            text(s.substr(at, nl - at), RECT{r.left, r.top + i * step, r.right, r.top + (i + 1) * step}, DT_LEFT);
            at = nl + 1;
        }
    };
    const int head = g.headHeight, rh = g.rowHeight;
    fill(RECT{0, 0, rc.right, head}, kFace);
    for (size_t k = 0; k < g.columns.size(); ++k) {
        // Passes over columns that are not shown, begin past the right side, or lie wholly beneath
        // the row numbers.
        if (left[k] < 0 || left[k] >= rc.right || left[k] + g.columns[k].width <= kNumberWidth) continue;
        const RECT r{left[k], 0, left[k] + g.columns[k].width, head};
        if (ColumnSelected(g, int(k))) fill(r, RGB(0, 0, 128));
        SetTextColor(dc, ColumnSelected(g, int(k)) ? RGB(255, 255, 255) : RGB(0, 0, 0));
        heading(g.columns[k].heading, r);
    }
    // Goes on until a row would begin below the view, so a row cut off by the bottom edge is still
    // drawn, although VisibleRows does not count it.
    for (int i = g.top, y = head; i < int(g.rows.size()) && y < rc.bottom; ++i, y += rh) {
        const bool on = Selected(g, i);
        if (on) fill(RECT{kNumberWidth, y, right, y + rh}, RGB(0, 0, 128));
        for (size_t k = 0; k < g.columns.size(); ++k) {
            if (left[k] < 0 || left[k] >= rc.right || left[k] + g.columns[k].width <= kNumberWidth) continue;
            const bool locked = (g.columns[k].state & GRCOL_LOCKED) != 0, column = ColumnSelected(g, int(k));
            const RECT r{left[k], y, left[k] + g.columns[k].width, y + rh};
            // A selected row has its bar already, so only the other rows need the column's own
            // fill.
            if (column && !on) fill(r, RGB(0, 0, 128));
            SetTextColor(dc, on || column ? RGB(255, 255, 255) : locked ? RGB(128, 128, 128) : RGB(0, 0, 0));
            text(CellText(g, i, k), r, DT_LEFT);
        }
    }
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The lines stop under the last row or at the view's edge, whichever comes first: 3 rows of 18
    // below a heading of 18 end at 72.
    const int bottom = std::min(int(rc.bottom), head + rh * (int(g.rows.size()) - g.top));
    for (int y = head; y <= bottom; y += rh) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, right, y);
    }
    // One turn more than there are columns; the extra one draws the right end of the last column.
    // Columns not shown have -1 and fall to the test below.
    for (size_t k = 0; k <= left.size(); ++k) {
        const int x = k < left.size() ? left[k] : right;
        if (x < kNumberWidth) continue;
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, bottom);
    }
    // The row numbers stay at the left, over the columns scrolled under them.
    fill(RECT{0, 0, kNumberWidth, head}, kFace);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int i = g.top, y = head; i < int(g.rows.size()) && y < rc.bottom; ++i, y += rh) {
        const RECT number{0, y, kNumberWidth, y + rh};
        fill(number, kFace);
        text(std::to_string(i + 1), number, DT_RIGHT);
    }
    for (int y = head; y <= bottom; y += rh) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, kNumberWidth, y);
    }
    MoveToEx(dc, kNumberWidth, 0, nullptr);
    LineTo(dc, kNumberWidth, bottom);
    // The pen must be out of the device context before it is deleted, and the old font goes back
    // before EndPaint.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

// ---- the cell edit ----

WNDPROC g_editProc = nullptr;
LRESULT EditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp);

// Closes the edit if one is open, storing its text when `keep` is set. Code that is about to
// scroll, change the selection by mouse or clear the rows calls it first.
void EndEdit(HWND w, Grid& g, bool keep) {
    if (g.editing.row < 0) return;
    const Cell cell = g.editing;
    // Cleared before the window is destroyed: losing the focus sends messages to EditProc, which
    // passes them straight on once `editing` is none, so the edit is not ended twice.
    g.editing = Cell{};
    HWND e = g.edit;
    g.edit = nullptr;
    // The text and the focus have to be asked for while the window still exists.
    std::string typed = GetWindowTextString(e);
    const bool focused = GetFocus() == e;
    DestroyWindow(e);
    // The focus returns to the grid only if the edit had it; if the user has gone to another
    // window it stays there.
    if (focused) SetFocus(w);
    if (!keep || cell.row >= int(g.rows.size())) {
        Changed(w, g);
        return;
    }
    // Makes the text fit the record whatever the edit held: a column of size 1 has room only for
    // the zero, so even one character is cut.
    typed.resize(std::min(typed.size(), g.columns[size_t(cell.column)].size - 1));
    g.lastEdit = cell;
    const bool changed = typed != g.before;
    // Own turns a row drawn from the owner's source into one with its own texts, so from here on
    // the owner is no longer asked for any cell of this row.
    Own(g, cell.row).cells[size_t(cell.column)] = typed;
    Changed(w, g);
    // Sent last, when the row and `lastEdit` are in place for the parent to read, and not at all
    // if the text is as it was.
    if (changed) Notify(w, GRN_EDITED);
}

bool Editable(const Grid& g, const Cell& c) {
    // Column -1 fails here too, so callers may pass on a failed search or a hit on the row numbers
    // unchecked.
    if (c.row < 0 || c.row >= int(g.rows.size()) || c.column < 0 || c.column >= int(g.columns.size())) return false;
    const Column& col = g.columns[size_t(c.column)];
    return col.editable && col.shown() && !(col.state & GRCOL_LOCKED);
}

// The first editable column from `from` on, else -1.
int EditableColumn(const Grid& g, int row, int from) {
    // Goes by column number, not by display position, and does not wrap round to the columns
    // before `from`.
    for (int k = std::max(0, from); k < int(g.columns.size()); ++k)
        if (Editable(g, Cell{row, k})) return k;
    return -1;
}

// Opens the edit over a cell. With `typed` the edit starts with that text in place of the cell's
// own. False if the cell cannot be edited or the window is not made.
bool BeginEdit(HWND w, Grid& g, Cell c, const std::string* typed) {
    // Ending the earlier edit may notify the parent, which may change rows or columns, so the cell
    // is tested only afterwards.
    EndEdit(w, g, true);
    if (!Editable(g, c)) return false;
    // Scrolling has to settle before CellRect is asked, or the edit would be placed where the cell
    // used to be.
    Reveal(w, g, c.row);
    Changed(w, g);
    // The cell's old text even when a typed character opens the edit, since EndEdit compares
    // against it to tell whether anything changed.
    g.before = CellText(g, c.row, size_t(c.column));
    const RECT r = CellRect(g, c.row, c.column);
    g.edit =
        CreateWindowEx(0, kEditClass, typed ? typed->c_str() : g.before.c_str(),
                       WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top, r.right - r.left + 1,
                       r.bottom - r.top + 1, w, reinterpret_cast<HMENU>(std::intptr_t(kGridEditId)), nullptr, nullptr);
    if (!g.edit) return false;
    // Set only once the window exists, so a failed creation leaves no edit open.
    g.editing = c;
    SendMessage(g.edit, EM_LIMITTEXT, g.columns[size_t(c.column)].size - 1, 0);
    if (g.font) SendMessage(g.edit, WM_SETFONT, WPARAM(g.font), 0);
    g_editProc = SetWindowProc(g.edit, EditProc);
    SetFocus(g.edit);
    // After a typed character the caret goes behind it and typing continues; otherwise the whole
    // text is selected and the next character replaces it.
    if (typed)
        SendMessage(g.edit, EM_SETSEL, WPARAM(typed->size()), LPARAM(typed->size()));
    else
        SendMessage(g.edit, EM_SETSEL, 0, LPARAM(-1));
    return true;
}

// Return and Tab keep the text, Escape drops it, leaving the edit keeps it.
LRESULT EditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
    HWND w = GetParent(e);
    Grid* g = Of(w);
    if (g && g->editing.row >= 0) {
        if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB)) {
            // This destroys the edit's window, so nothing may be passed on to it afterwards.
            EndEdit(w, *g, wp != VK_ESCAPE);
            return 0;
        }
        if (msg == WM_CHAR && (wp == '\r' || wp == 0x1B || wp == '\t')) return 0;
        // Without this a dialog would take Tab, Return and Escape for itself and the edit would
        // not see them.
        if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | CallWindowProc(g_editProc, e, msg, wp, lp);
        if (msg == WM_KILLFOCUS) {
            // The edit handles the loss of focus first. Destroying its window here would do so in
            // the middle of its own message, so the ending is posted to the grid.
            const LRESULT r = CallWindowProc(g_editProc, e, msg, wp, lp);
            PostMessage(w, WM_USER + 1, 0, 0);  // ends the edit once the focus has moved
            return r;
        }
    }
    return CallWindowProc(g_editProc, e, msg, wp, lp);
}

// ---- selection, mouse and keys ----

void SetSelection(HWND w, Grid& g, Cell anchor, Cell end, bool notify) {
    const int n = int(g.rows.size());
    // A cell outside the grid becomes none, and a heading counts only when the window was created
    // with GRS_SELECTCOLUMNS.
    auto valid = [&](Cell c) {
        if (c.row == kHeading) return g.columnSelect && c.column >= 0 && c.column < int(g.columns.size()) ? c : Cell{};
        return c.row >= 0 && c.row < n ? c : Cell{};
    };
    g.anchor = valid(anchor);
    // Anchor and end must be of one kind, both rows or both headings. An anchor at row 3 with an
    // end on a heading leaves row 3 alone selected.
    g.end = g.anchor.none() || (valid(end).row == kHeading) != (g.anchor.row == kHeading) ? g.anchor : valid(end);
    // The end is followed rather than the anchor, so extending a selection scrolls with the side
    // that moves.
    Reveal(w, g, g.end.row >= 0 ? g.end.row : g.anchor.row);
    Changed(w, g);
    if (notify) Notify(w, GRN_SELCHANGE);
}

// The row and column under a client point (-1 where there is none); the heading is row kHeading,
// the row numbers column -1.
void HitTest(const Grid& g, POINT p, int* row, int* column) {
    *row = p.y < g.headHeight ? kHeading : g.top + (p.y - g.headHeight) / g.rowHeight;
    // A point below the last row. The heading's -2 never gets here as a row number.
    if (*row >= int(g.rows.size())) *row = -1;
    *column = -1;
    if (p.x < kNumberWidth) return;
    const std::vector<int> left = Edges(g, nullptr);
    for (size_t k = 0; k < left.size(); ++k)
        if (left[k] >= 0 && p.x >= left[k] && p.x < left[k] + g.columns[k].width) *column = int(k);
}

// The column whose heading's right edge lies under x, or -1.
int SizingColumn(const Grid& g, int x) {
    const std::vector<int> left = Edges(g, nullptr);
    // A column from 28 to 88 is sized by a press from x = 85 to 91.
    for (size_t k = 0; k < left.size(); ++k)
        if (left[k] >= 0 && x > kNumberWidth && std::abs(x - (left[k] + g.columns[k].width)) <= kGrip) return int(k);
    return -1;
}

// The system sends no WM_SETCURSOR while the mouse is captured, so the grid sends it to itself
// after each move and release.
void CursorSet(HWND w) { SendMessage(w, WM_SETCURSOR, WPARAM(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)); }

LRESULT PressHeading(HWND w, Grid& g, UINT msg, WPARAM wp, POINT p) {
    // The edge is tried before the heading itself, so a press that starts sizing neither selects
    // nor moves a column.
    const int k = SizingColumn(g, p.x);
    if (k >= 0 && msg == WM_LBUTTONDOWN) {
        g.sizing = k;
        g.sizeFrom = p.x;
        g.sizeWidth = g.columns[size_t(k)].width;
        SetCapture(w);
        return 0;
    }
    int row = -1, column = -1;
    HitTest(g, p, &row, &column);
    if (column < 0) return 0;
    if (g.columnSelect) {
        const Cell at{kHeading, column};
        // Shift extends from the old anchor only if that is a heading too; otherwise a new
        // selection starts here.
        SetSelection(w, g, (wp & MK_SHIFT) && g.anchor.row == kHeading ? g.anchor : at, at, true);
    }
    if (msg == WM_LBUTTONDOWN) {
        // Only a candidate so far: Release moves the column if the mouse is let go over a
        // different one.
        g.moving = column;
        SetCapture(w);
    }
    return 0;
}

LRESULT Press(HWND w, Grid& g, UINT msg, WPARAM wp, POINT p) {
    // The hit test comes later because ending the edit may notify the parent and so change the
    // rows.
    EndEdit(w, g, true);
    SetFocus(w);
    if (p.y < g.headHeight) return PressHeading(w, g, msg, wp, p);
    int row = -1, column = -1;
    HitTest(g, p, &row, &column);
    if (row < 0) return 0;
    if (column >= 0) g.current = column;
    if (msg == WM_LBUTTONDBLCLK) {
        BeginEdit(w, g, Cell{row, column}, nullptr);
        return 0;
    }
    const Cell at{row, -1};
    SetSelection(w, g, (wp & MK_SHIFT) && g.anchor.row >= 0 ? g.anchor : at, at, true);
    g.selecting = true;
    // With the capture held, moves and the release arrive even when the mouse has left the window.
    SetCapture(w);
    return 0;
}

LRESULT Motion(HWND w, Grid& g, POINT p) {
    if (g.sizing >= 0) {
        // Reckoned from the press, not from the last move: pressed at 88 with width 60, x = 100
        // gives 72 and x = 20 gives the least width, 4. Going back over the limit thus keeps edge
        // and mouse together.
        g.columns[size_t(g.sizing)].width = std::max(4, g.sizeWidth + p.x - g.sizeFrom);
        Changed(w, g);
    } else if (g.selecting && !g.rows.empty()) {
        // Above the rows this aims at the one before the first shown, and below them at one past
        // the view, so SetSelection scrolls as the drag goes on.
        const int row = std::clamp(p.y < g.headHeight ? g.top - 1 : g.top + (p.y - g.headHeight) / g.rowHeight, 0,
                                   int(g.rows.size()) - 1);
        // One GRN_SELCHANGE for each row reached rather than one for each move of the mouse.
        if (row != g.end.row) SetSelection(w, g, g.anchor, Cell{row, -1}, true);
    }
    CursorSet(w);
    return 0;
}

// Takes display positions, not column numbers. The column ends up at exactly `to`: {0, 1, 2, 3}
// from 0 to 2 becomes {1, 2, 0, 3}. Positions out of range change nothing.
void MoveColumn(Grid& g, int from, int to) {
    const int n = int(g.order.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    const int k = g.order[size_t(from)];
    g.order.erase(g.order.begin() + from);
    g.order.insert(g.order.begin() + to, k);
}

LRESULT Release(HWND w, Grid& g, POINT p) {
    const bool sized = g.sizing >= 0;
    const int moving = g.moving;
    // The drag is over before the capture is released and the parent told, so a message arriving
    // from either finds none in progress.
    g.sizing = g.moving = -1;
    g.selecting = false;
    if (GetCapture() == w) ReleaseCapture();
    if (sized) Notify(w, GRN_COLSIZED);
    // A heading let go over another column's place: the column moves there.
    int row = -1, column = -1;
    HitTest(g, p, &row, &column);
    // Only the column counts, so the heading may be let go over the rows as well.
    if (moving >= 0 && column >= 0 && column != moving) {
        MoveColumn(g, g.position(moving), g.position(column));
        Changed(w, g);
        Notify(w, GRN_COLMOVED);
    }
    CursorSet(w);
    return 0;
}

void ScrollSideways(HWND w, Grid& g, int code, int pos) {
    RECT rc;
    GetClientRect(w, &rc);
    const int page = std::max(kLineStep, int(rc.right) - kNumberWidth);
    switch (code) {
    case SB_LINELEFT: g.left -= kLineStep; break;
    case SB_LINERIGHT: g.left += kLineStep; break;
    case SB_PAGELEFT: g.left -= page; break;
    case SB_PAGERIGHT: g.left += page; break;
    case SB_LEFT: g.left = 0; break;
    case SB_RIGHT: g.left = ExtraWidth(w, g); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: g.left = pos; break;
    default: return;
    }
    // The edit's window does not move with the cells, so it is closed before they scroll. Changed
    // then brings `left` back into range.
    EndEdit(w, g, true);
    Changed(w, g);
}

LRESULT Key(HWND w, Grid& g, WPARAM vk) {
    if (vk == VK_LEFT || vk == VK_RIGHT) {
        ScrollSideways(w, g, vk == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
        return 0;
    }
    const int n = int(g.rows.size());
    if (n == 0) return 0;
    // With nothing or only headings selected this is -1, so Down goes to the first row, and Up is
    // brought to it by the clamp below.
    const int at = std::max(-1, g.end.row >= 0 ? g.end.row : g.anchor.row);
    int to = at;
    switch (vk) {
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_PRIOR: to = at - VisibleRows(w, g); break;
    case VK_NEXT: to = at + VisibleRows(w, g); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_F2:
    case VK_RETURN:
        if (at >= 0) BeginEdit(w, g, Cell{at, EditableColumn(g, at, g.current)}, nullptr);
        return 0;
    default: return 0;
    }
    to = std::clamp(to, 0, n - 1);
    const bool extend = (GetKeyState(VK_SHIFT) & 0x8000) != 0 && g.anchor.row >= 0;
    // With Shift the anchor stays and only the end moves; without it both go to the new row.
    SetSelection(w, g, extend ? g.anchor : Cell{to, -1}, Cell{to, -1}, true);
    return 0;
}

LRESULT Character(HWND w, Grid& g, WPARAM ch) {
    const int at = g.end.row >= 0 ? g.end.row : g.anchor.row;
    // Control characters open no edit, and neither does typing while no row is selected.
    if (ch < 0x20 || ch == 0x7F || at < 0) return 0;
    const std::string typed(1, char(ch));
    // The typed character replaces the text in the edit only; the cell itself is unchanged until
    // EndEdit stores it, so Escape brings the old text back.
    BeginEdit(w, g, Cell{at, EditableColumn(g, at, g.current)}, &typed);
    return 0;
}

// ---- messages ----

LRESULT RowMessage(HWND w, Grid& g, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = int(g.rows.size());
    const auto* record = reinterpret_cast<const char*>(lp);
    switch (msg) {
    case GRM_APPENDROW:
    case GRM_INSERTROW: {
        // A full grid tells its parent and answers -1; the row is not added.
        if (g.maxRows > 0 && n >= g.maxRows) {
            Notify(w, GRN_FULL);
            return -1;
        }
        const int at = msg == GRM_APPENDROW ? n : std::clamp(int(wp), 0, n);
        g.rows.insert(g.rows.begin() + at, FromRecord(g, record));
        // Selection and open edit stay with their rows: an anchor at row 4 becomes 5 when a row is
        // inserted at 2. None and the heading are negative and do not move.
        for (Cell* c : {&g.anchor, &g.end, &g.editing})
            if (c->row >= at && msg == GRM_INSERTROW) ++c->row;
        Changed(w, g);
        return at;
    }
    case GRM_DELETEROW: {
        const int row = int(wp);
        if (row < 0 || row >= n) return 0;
        // The text being typed goes with its row, so it is dropped while the row numbers still
        // hold.
        if (g.editing.row == row) EndEdit(w, g, false);
        g.rows.erase(g.rows.begin() + row);
        for (Cell* c : {&g.anchor, &g.end, &g.editing}) {
            // A reference to the deleted row becomes none, and its -1 keeps the next test from
            // touching it.
            if (c->row == row) *c = Cell{};
            if (c->row > row) --c->row;
        }
        if (g.anchor.none()) g.end = Cell{};
        Changed(w, g);
        return 1;
    }
    case GRM_DELETEALL:
    case GRM_SETSOURCE: {
        // Closed without keeping, and before the rows go, as its cell is about to vanish.
        EndEdit(w, g, false);
        g.rows.clear();
        g.anchor = g.end = g.lastEdit = Cell{};
        g.top = 0;
        if (msg == GRM_SETSOURCE) {
            const auto* source = reinterpret_cast<const GridSource*>(lp);
            // The structure is copied, but its owner and cell function are called whenever a cell
            // is drawn or read, so they must remain usable as long as rows come from them.
            g.source = source ? *source : GridSource{};
            const int count = g.source.cell ? std::max(0, int(wp)) : 0;
            g.rows.resize(size_t(g.maxRows > 0 ? std::min(count, g.maxRows) : count));
            // Each row remembers its own source number, so inserting or deleting rows later does
            // not change which text the others show.
            for (size_t i = 0; i < g.rows.size(); ++i) g.rows[i].source = int(i);
        }
        Changed(w, g);
        return 1;
    }
    case GRM_GETROW:
        if (int(wp) < 0 || int(wp) >= n || !lp) return 0;
        ToRecord(g, int(wp), reinterpret_cast<char*>(lp));
        return 1;
    default: return 0;
    }
}

// Gives the value both ways: through the pointer in lp, if there is one, and as the message's
// result.
LRESULT Answer(DWORD v, LPARAM lp) {
    if (lp) *reinterpret_cast<int*>(lp) = int(v);
    return LRESULT(v);
}

LRESULT SelectionMessage(HWND w, Grid& g, UINT msg, WPARAM wp, LPARAM lp) {
    // Only the two set messages use this; for the two that ask, lp is a pointer to the answer.
    Cell c = Unpacked(DWORD(lp));
    if (wp == 1) c.column = -1;
    switch (msg) {
    case GRM_GETSELECTION: return Answer(Packed(g.anchor), lp);
    case GRM_GETEND: return Answer(Packed(!g.end.none() ? g.end : g.anchor), lp);
    case GRM_SETANCHOR: SetSelection(w, g, c, c, false); return 1;
    // Without an anchor the given cell becomes both ends.
    case GRM_SETEND: SetSelection(w, g, !g.anchor.none() ? g.anchor : c, c, false); return 1;
    default: return 0;
    }
}

LRESULT ColumnMessage(HWND w, Grid& g, UINT msg, WPARAM wp, LPARAM lp) {
    if (wp >= g.columns.size()) return 0;
    Column& c = g.columns[wp];
    switch (msg) {
    case GRM_GETCOLWIDTH: return c.width;
    case GRM_SETCOLWIDTH: c.width = std::max(0, int(lp)); break;
    case GRM_COLSTATE: return c.state;
    case GRM_SETCOLSTATE: {
        // The high word names the state bits and the low word says whether to set or clear them:
        // MAKELONG(1, GRCOL_LOCKED) locks the column and MAKELONG(0, GRCOL_LOCKED) unlocks it.
        const int bits = HIWORD(DWORD(lp));
        c.state = LOWORD(DWORD(lp)) ? c.state | bits : c.state & ~bits;
        // A column locked or hidden while its cell is being edited keeps what was typed so far.
        if (g.editing.column == int(wp) && !Editable(g, g.editing)) EndEdit(w, g, true);
        break;
    }
    default: return 0;
    }
    Changed(w, g);
    return 1;
}

// The column order as each column's display position, read or written.
LRESULT OrderMessage(HWND w, Grid& g, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = int(g.columns.size());
    auto* positions = reinterpret_cast<int*>(lp);
    switch (msg) {
    case GRM_MOVECOLUMN: MoveColumn(g, int(wp), int(lp)); break;
    case GRM_COLUMNAT: return int(wp) >= 0 && int(wp) < n ? g.order[wp] : -1;
    case GRM_POSITIONOF: return g.position(int(wp));
    case GRM_GETORDER:
        if (!positions) return 0;
        for (int k = 0; k < n; ++k) positions[k] = g.position(k);
        return 1;
    case GRM_SETORDER: {
        if (!positions) return 0;
        // Only a permutation is taken.
        std::vector<int> order(size_t(n), -1);
        // Turns positions by column into columns by position: {2, 0, 1} becomes {1, 2, 0}. A
        // number out of range or used twice is refused, and the order in force stays because the
        // new one is built aside.
        for (int k = 0; k < n; ++k) {
            if (positions[k] < 0 || positions[k] >= n || order[size_t(positions[k])] >= 0) return 0;
            order[size_t(positions[k])] = k;
        }
        g.order = std::move(order);
        break;
    }
    default: return 0;
    }
    Changed(w, g);
    return 1;
}

// Stores a text for the owner without sending GRN_EDITED. Null empties the cell, a long text is
// cut to the column, and a row from the source gets its own texts.
LRESULT SetCell(HWND w, Grid& g, int column, int row, const char* text) {
    if (row < 0 || row >= int(g.rows.size()) || column < 0 || column >= int(g.columns.size())) return 0;
    std::string t = text ? text : "";
    t.resize(std::min(t.size(), g.columns[size_t(column)].size - 1));
    Own(g, row).cells[size_t(column)] = t;
    Changed(w, g);
    return 1;
}

LRESULT GridProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto g = std::make_unique<Grid>();
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        // The window's title at creation is the column description, not a caption.
        g->columns = Columns(cs && cs->lpszName ? cs->lpszName : "");
        for (size_t k = 0; k < g->columns.size(); ++k) g->order.push_back(int(k));
        g->columnSelect = cs && (cs->style & GRS_SELECTCOLUMNS);
        char cls[64] = "";
        GetClassName(w, cls, sizeof cls);
        // The limit is copied when the window is created, so a later change for the class does not
        // reach existing grids.
        if (auto it = Limits().find(cls); it != Limits().end()) g->maxRows = it->second;
        Grids()[w] = std::move(g);
    }
    Grid* g = Of(w);
    if (!g) return DefWindowProc(w, msg, wp, lp);
    // Means something only for the mouse messages; the others carry different things in lp.
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case GRM_APPENDROW:
    case GRM_INSERTROW:
    case GRM_DELETEROW:
    case GRM_DELETEALL:
    case GRM_SETSOURCE:
    case GRM_GETROW: return RowMessage(w, *g, msg, wp, lp);
    case GRM_GETSELECTION:
    case GRM_SETANCHOR:
    case GRM_GETEND:
    case GRM_SETEND: return SelectionMessage(w, *g, msg, wp, lp);
    case GRM_GETCOLWIDTH:
    case GRM_SETCOLWIDTH:
    case GRM_COLSTATE:
    case GRM_SETCOLSTATE: return ColumnMessage(w, *g, msg, wp, lp);
    case GRM_MOVECOLUMN:
    case GRM_COLUMNAT:
    case GRM_POSITIONOF:
    case GRM_GETORDER:
    case GRM_SETORDER: return OrderMessage(w, *g, msg, wp, lp);
    case GRM_REDRAW: Changed(w, *g); return 1;
    case GRM_BEGINBULK: return 1;
    case GRM_DEFROWHEIGHT: return kRowHeight;
    // At least 1, because VisibleRows and HitTest divide by the row height.
    case GRM_SETROWHEIGHT:
    case GRM_SETHEADHEIGHT:
        (msg == GRM_SETROWHEIGHT ? g->rowHeight : g->headHeight) = std::max(1, int(wp));
        Changed(w, *g);
        return 1;
    case GRM_COLCOUNT: return LRESULT(g->columns.size());
    case GRM_CELLAT: {
        int row = -1, column = -1;
        HitTest(*g, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &row, &column);
        return row == -1 ? LRESULT(kGridNoCell) : LRESULT(Packed(Cell{row, column}));
    }
    case GRM_GETHEADING: {
        if (wp >= g->columns.size() || !lp) return 0;
        const std::string& h = g->columns[wp].heading;
        const size_t n = std::min(h.size(), size_t(kGridHeadingSize - 1));
        std::memcpy(reinterpret_cast<char*>(lp), h.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        // An empty heading answers 0, though the buffer has been given its empty text.
        return h.empty() ? 0 : 1;
    }
    case GRM_FIXEDWIDTH: return kNumberWidth;
    case GRM_ROWCOUNT: return LRESULT(g->rows.size());
    case GRM_ROWSIZE: return LRESULT(g->recordSize());
    case GRM_SETBKCOLOR:
        g->background = COLORREF(lp);
        InvalidateRect(w, nullptr, TRUE);
        return 1;
    case GRM_SETSELECTION: {
        // Any row out of range, such as -1, clears the selection, since SetSelection turns it into
        // none.
        const Cell c{int(std::intptr_t(wp)), -1};
        SetSelection(w, *g, c, c, false);
        return 1;
    }
    case GRM_SETCELL: return SetCell(w, *g, HIWORD(wp), LOWORD(wp), reinterpret_cast<const char*>(lp));
    case GRM_SETHEADING:
        if (wp >= g->columns.size()) return 0;
        g->columns[wp].heading = lp ? reinterpret_cast<const char*>(lp) : "";
        Changed(w, *g);
        return 1;
    case GRM_ENDEDIT: {
        const bool open = g->editing.row >= 0;
        EndEdit(w, *g, true);
        return open ? 1 : 0;
    }
    case GRM_EDITCELL: return LRESULT(Packed(g->editing.row >= 0 ? g->editing : g->lastEdit));
    // Here lp points to the packed cell, whereas GRM_SETANCHOR and GRM_SETEND take it in lp
    // itself.
    case GRM_BEGINEDIT: return lp && BeginEdit(w, *g, Unpacked(*reinterpret_cast<const DWORD*>(lp)), nullptr) ? 1 : 0;
    case WM_SETFONT:
        // The handle is used but never deleted here, so whoever set the font must keep it while
        // the grid uses it.
        g->font = reinterpret_cast<HFONT>(wp);
        if (g->edit) SendMessage(g->edit, WM_SETFONT, wp, lp);
        if (LOWORD(lp)) Changed(w, *g);
        return 0;
    case WM_GETFONT: return LRESULT(g->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return Press(w, *g, msg, wp, p);
    case WM_MOUSEMOVE: return Motion(w, *g, p);
    case WM_LBUTTONUP: return Release(w, *g, p);
    case WM_KEYDOWN: return Key(w, *g, wp);
    case WM_CHAR: return Character(w, *g, wp);
    case WM_MOUSEWHEEL:
        if (LOWORD(wp) & MK_SHIFT) {
            ScrollSideways(w, *g, short(HIWORD(wp)) > 0 ? SB_LINELEFT : SB_LINERIGHT, 0);
            return 0;
        }
        // One wheel notch of 120 scrolls 120 / 40 = 3 rows; turning forward is positive and goes
        // up.
        g->top -= short(HIWORD(wp)) / 40;
        Changed(w, *g);
        return 0;
    case WM_VSCROLL: {
        const int page = VisibleRows(w, *g);
        switch (LOWORD(wp)) {
        case SB_LINEUP: --g->top; break;
        case SB_LINEDOWN: ++g->top; break;
        case SB_PAGEUP: g->top -= page; break;
        case SB_PAGEDOWN: g->top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: g->top = HIWORD(wp); break;
        default: break;
        }
        EndEdit(w, *g, true);
        Changed(w, *g);
        return 0;
    }
    case WM_HSCROLL: ScrollSideways(w, *g, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_SIZE: Changed(w, *g); return 0;
    case WM_RBUTTONUP: {
        // The parent shows its menu for the grid, at the point on the screen.
        POINT at = p;
        ClientToScreen(w, &at);
        if (HWND parent = GetParent(w)) SendMessage(parent, WM_CONTEXTMENU, WPARAM(w), MAKELPARAM(at.x, at.y));
        return 0;
    }
    case WM_USER + 1:
        // By now the edit may already be closed, or may have the focus again; in either case there
        // is nothing to do.
        if (g->editing.row >= 0 && GetFocus() != g->edit) EndEdit(w, *g, true);
        return 0;
    case WM_PAINT: Paint(w, *g); return 0;
    case WM_ERASEBKGND: return 1;
    // Frees the Grid, so `g` must not be used after this.
    case WM_NCDESTROY: Grids().erase(w); return DefWindowProc(w, msg, wp, lp);
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

void Register(const char* name) {
    WNDCLASS wc;
    // A class that is already registered is left as it is, so registering a name twice does no
    // harm.
    if (GetClassInfo(nullptr, name, &wc)) return;
    wc = WNDCLASS{};
    // Without this style no WM_LBUTTONDBLCLK arrives, and a double click would not open the edit.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = GridProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClass(wc);
}

}  // namespace

namespace app {

void RegisterGridClass() { Register(kGridClass); }

}  // namespace app

void RegisterGridClass(const char* className, int maxRows) {
    if (!className) return;
    // Stored even if the class exists already, so a second call changes the limit for windows
    // created from then on.
    Limits()[className] = maxRows;
    Register(className);
}

}  // namespace plat
