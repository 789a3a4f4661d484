// The grid: its layout, headings, widths, rows and selection kept here and drawn into its
// image; clicks select rows, a double click edits a cell that the layout lets the user edit.
#include "plat/app/grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_internal.h"
#include "plat/gdi.h"

namespace plat {

namespace {

constexpr int kFixedWidth = 28;  // the row numbers
constexpr int kRowHeight = 18;
constexpr WORD kNone = 0xFFFF;
constexpr int kEditId = 1;

struct Cell {
    size_t offset = 0, size = 0;
    bool editable = false;
    int width = 0;
    std::string heading;
};

struct Grid {
    std::vector<Cell> cells;
    std::vector<std::vector<std::string>> rows;
    int selected = -1;  // the whole row
    int top = 0;        // the first row shown
    HWND edit = nullptr;
    int editRow = -1, editCell = -1;
    HFONT font = nullptr;
    size_t recordSize() const { return cells.empty() ? 0 : cells.back().offset + cells.back().size; }
};

std::unordered_map<HWND, std::unique_ptr<Grid>>& Grids() {
    static std::unordered_map<HWND, std::unique_ptr<Grid>> m;
    return m;
}

Grid* Of(HWND w) {
    auto it = Grids().find(w);
    return it == Grids().end() ? nullptr : it->second.get();
}

// "511,511,16e": the cells' sizes, "e" marking an editable cell.
std::vector<Cell> Layout(const std::string& text) {
    std::vector<Cell> out;
    size_t offset = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        const long size = std::strtol(part.c_str(), nullptr, 10);
        if (size > 0) {
            Cell c;
            c.offset = offset;
            c.size = size_t(size);
            c.editable = part.find('e') != std::string::npos;
            out.push_back(c);
            offset += size_t(size);
        }
        at = comma + 1;
    }
    return out;
}

std::vector<std::string> FromRecord(const Grid& g, const char* record) {
    std::vector<std::string> row;
    for (const Cell& c : g.cells) {
        const char* p = record ? record + c.offset : "";
        row.emplace_back(p, record ? strnlen(p, c.size - 1) : 0);
    }
    return row;
}

void ToRecord(const Grid& g, const std::vector<std::string>& row, char* record) {
    std::memset(record, 0, g.recordSize());
    for (size_t k = 0; k < g.cells.size() && k < row.size(); ++k) {
        const size_t n = std::min(row[k].size(), g.cells[k].size - 1);
        std::memcpy(record + g.cells[k].offset, row[k].data(), n);
    }
}

int VisibleRows(HWND w) {
    RECT rc;
    GetClientRect(w, &rc);
    return std::max(1, (rc.bottom - kRowHeight) / kRowHeight);
}

void UpdateScroll(HWND w, Grid& g) {
    const int extra = std::max(0, int(g.rows.size()) - VisibleRows(w));
    g.top = std::clamp(g.top, 0, extra);
    SetScrollRange(w, SB_VERT, 0, extra, FALSE);
    SetScrollPos(w, SB_VERT, g.top, TRUE);
}

void Changed(HWND w, Grid& g) {
    UpdateScroll(w, g);
    InvalidateRect(w, nullptr, TRUE);
}

// The x of each shown column's left edge, in cell order (-1 for hidden cells), and the right end.
std::vector<int> ColumnEdges(const Grid& g, int* right) {
    std::vector<int> left;
    int x = kFixedWidth;
    for (const Cell& c : g.cells) {
        left.push_back(c.width > 0 ? x : -1);
        if (c.width > 0) x += c.width;
    }
    if (right) *right = x;
    return left;
}

// The row and cell at a client point; -1 where there is none.
void HitTest(HWND w, const Grid& g, POINT p, int* row, int* cell) {
    *row = p.y < kRowHeight ? -1 : g.top + (p.y - kRowHeight) / kRowHeight;
    if (*row >= int(g.rows.size())) *row = -1;
    *cell = -1;
    const std::vector<int> left = ColumnEdges(g, nullptr);
    for (size_t k = 0; k < left.size(); ++k)
        if (left[k] >= 0 && p.x >= left[k] && p.x < left[k] + g.cells[k].width) *cell = int(k);
}

void Paint(HWND w, const Grid& g) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    app::FillColour(dc, rc, RGB(255, 255, 255));
    HGDIOBJ oldFont = SelectObject(dc, g.font ? static_cast<HGDIOBJ>(g.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    int right = 0;
    const std::vector<int> left = ColumnEdges(g, &right);
    const auto text = [&](const std::string& s, RECT r, UINT align) {
        r.left += 3;
        r.right -= 2;
        DrawText(dc, s.c_str(), int(s.size()), &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    const RECT head{0, 0, rc.right, kRowHeight};
    app::FillColour(dc, head, RGB(212, 208, 200));
    for (size_t k = 0; k < g.cells.size(); ++k)
        if (left[k] >= 0) text(g.cells[k].heading, RECT{left[k], 0, left[k] + g.cells[k].width, kRowHeight}, DT_LEFT);
    for (int i = g.top, y = kRowHeight; i < int(g.rows.size()) && y < rc.bottom; ++i, y += kRowHeight) {
        RECT fixed{0, y, kFixedWidth, y + kRowHeight};
        app::FillColour(dc, fixed, RGB(212, 208, 200));
        text(std::to_string(i + 1), fixed, DT_RIGHT);
        const bool on = i == g.selected;
        if (on) app::FillColour(dc, RECT{kFixedWidth, y, right, y + kRowHeight}, RGB(0, 0, 128));
        SetTextColor(dc, on ? RGB(255, 255, 255) : RGB(0, 0, 0));
        for (size_t k = 0; k < g.cells.size(); ++k)
            if (left[k] >= 0)
                text(g.rows[size_t(i)][k], RECT{left[k], y, left[k] + g.cells[k].width, y + kRowHeight}, DT_LEFT);
        SetTextColor(dc, RGB(0, 0, 0));
    }
    // Grid lines.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int bottom = std::min(int(rc.bottom), kRowHeight * (1 + int(g.rows.size()) - g.top));
    for (int y = kRowHeight; y <= bottom; y += kRowHeight) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, right, y);
    }
    for (size_t k = 0; k <= left.size(); ++k) {
        const int x = k < left.size() ? left[k] : right;
        if (x < 0) continue;
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, bottom);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

void EndEdit(HWND w, Grid& g, bool keep) {
    HWND e = g.edit;
    if (!e) return;
    g.edit = nullptr;
    if (keep && g.editRow >= 0 && g.editRow < int(g.rows.size()) && g.editCell >= 0) {
        std::string t = GetWindowTextString(e);
        t.resize(std::min(t.size(), g.cells[size_t(g.editCell)].size - 1));
        g.rows[size_t(g.editRow)][size_t(g.editCell)] = t;
    }
    DestroyWindow(e);
    Changed(w, g);
}

LRESULT CellEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp);
WNDPROC g_editProc = nullptr;

void BeginEdit(HWND w, Grid& g, int row, int cell) {
    EndEdit(w, g, true);
    const std::vector<int> left = ColumnEdges(g, nullptr);
    if (row < 0 || cell < 0 || !g.cells[size_t(cell)].editable || left[size_t(cell)] < 0) return;
    const int y = kRowHeight * (1 + row - g.top);
    g.editRow = row;
    g.editCell = cell;
    g.edit = CreateWindowEx(0, kEditClass, g.rows[size_t(row)][size_t(cell)].c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER,
                            left[size_t(cell)], y, g.cells[size_t(cell)].width, kRowHeight, w,
                            reinterpret_cast<HMENU>(std::intptr_t(kEditId)), nullptr, nullptr);
    if (!g.edit) return;
    SendMessage(g.edit, EM_LIMITTEXT, g.cells[size_t(cell)].size - 1, 0);
    if (g.font) SendMessage(g.edit, WM_SETFONT, WPARAM(g.font), 0);
    g_editProc = SetWindowProc(g.edit, CellEditProc);
    SetFocus(g.edit);
    SendMessage(g.edit, EM_SETSEL, 0, LPARAM(-1));
}

// The cell edit: Return keeps, Escape drops, leaving it keeps.
LRESULT CellEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
    HWND grid = GetParent(e);
    Grid* g = Of(grid);
    const WNDPROC base = g_editProc;
    if (g && g->edit == e) {
        if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
            EndEdit(grid, *g, wp == VK_RETURN);
            SetFocus(grid);
            return 0;
        }
        if (msg == WM_CHAR && (wp == '\r' || wp == 0x1B)) return 0;
        if (msg == WM_KILLFOCUS) {
            const LRESULT r = CallWindowProc(base, e, msg, wp, lp);
            PostMessage(grid, WM_USER + 1, 0, LPARAM(e));  // ends the edit once focus has moved
            return r;
        }
    }
    return CallWindowProc(base, e, msg, wp, lp);
}

void Select(HWND w, Grid& g, int row) {
    g.selected = row >= 0 && row < int(g.rows.size()) ? row : -1;
    if (g.selected >= 0) {
        if (g.selected < g.top) g.top = g.selected;
        if (g.selected >= g.top + VisibleRows(w)) g.top = g.selected - VisibleRows(w) + 1;
    }
    Changed(w, g);
}

LRESULT RowMessage(HWND w, Grid& g, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = int(g.rows.size());
    switch (msg) {
    case GRM_APPENDROW:
        g.rows.push_back(FromRecord(g, reinterpret_cast<const char*>(lp)));
        Changed(w, g);
        return n;
    case GRM_INSERTROW: {
        const int at = std::clamp(int(wp), 0, n);
        g.rows.insert(g.rows.begin() + at, FromRecord(g, reinterpret_cast<const char*>(lp)));
        if (g.selected >= at) ++g.selected;
        Changed(w, g);
        return at;
    }
    case GRM_DELETEROW:
        if (int(wp) < 0 || int(wp) >= n) return 0;
        EndEdit(w, g, false);
        g.rows.erase(g.rows.begin() + int(wp));
        if (g.selected == int(wp)) g.selected = -1;
        if (g.selected > int(wp)) --g.selected;
        Changed(w, g);
        return 1;
    case GRM_DELETEALL:
        EndEdit(w, g, false);
        g.rows.clear();
        g.selected = -1;
        g.top = 0;
        Changed(w, g);
        return 1;
    case GRM_GETROW:
        if (int(wp) < 0 || int(wp) >= n || !lp) return 0;
        if (g.edit && g.editRow == int(wp)) EndEdit(w, g, true);
        ToRecord(g, g.rows[wp], reinterpret_cast<char*>(lp));
        return 1;
    case GRM_SETCELL: {
        const int row = LOWORD(wp), cell = HIWORD(wp);
        if (row >= n || cell >= int(g.cells.size())) return 0;
        std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
        t.resize(std::min(t.size(), g.cells[size_t(cell)].size - 1));
        g.rows[size_t(row)][size_t(cell)] = t;
        Changed(w, g);
        return 1;
    }
    default: return 0;
    }
}

LRESULT GridProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto g = std::make_unique<Grid>();
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        g->cells = Layout(cs && cs->lpszName ? cs->lpszName : "");
        Grids()[w] = std::move(g);
    }
    Grid* g = Of(w);
    if (!g) return DefWindowProc(w, msg, wp, lp);
    switch (msg) {
    case GRM_APPENDROW:
    case GRM_INSERTROW:
    case GRM_DELETEROW:
    case GRM_DELETEALL:
    case GRM_GETROW:
    case GRM_SETCELL: return RowMessage(w, *g, msg, wp, lp);
    case GRM_REDRAW: Changed(w, *g); return 1;
    case GRM_FIXEDWIDTH: return kFixedWidth;
    case GRM_ROWCOUNT: return LRESULT(g->rows.size());
    case GRM_ROWSIZE: return LRESULT(g->recordSize());
    case GRM_GETSELECTION: return MAKELONG(kNone, g->selected >= 0 ? WORD(g->selected) : kNone);
    case GRM_SETSELECTION: Select(w, *g, int(std::intptr_t(wp))); return 1;
    case GRM_SETHEADING:
        if (wp >= g->cells.size()) return 0;
        g->cells[wp].heading = lp ? reinterpret_cast<const char*>(lp) : "";
        Changed(w, *g);
        return 1;
    case GRM_SETCOLWIDTH:
        if (wp >= g->cells.size()) return 0;
        g->cells[wp].width = std::max(0, int(lp));
        Changed(w, *g);
        return 1;
    case WM_SETFONT: g->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return LRESULT(g->font);
    case WM_GETDLGCODE: return 0x1;  // the arrow keys
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(w);
        int row = -1, cell = -1;
        HitTest(w, *g, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &row, &cell);
        if (row >= 0) Select(w, *g, row);
        if (msg == WM_LBUTTONDBLCLK) BeginEdit(w, *g, row, cell);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_UP && g->selected > 0) Select(w, *g, g->selected - 1);
        if (wp == VK_DOWN && g->selected + 1 < int(g->rows.size())) Select(w, *g, g->selected + 1);
        return 0;
    case WM_VSCROLL: {
        const int page = VisibleRows(w);
        switch (LOWORD(wp)) {
        case SB_LINEUP: --g->top; break;
        case SB_LINEDOWN: ++g->top; break;
        case SB_PAGEUP: g->top -= page; break;
        case SB_PAGEDOWN: g->top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: g->top = HIWORD(wp); break;
        default: break;
        }
        Changed(w, *g);
        return 0;
    }
    case WM_SIZE: UpdateScroll(w, *g); return 0;
    case WM_USER + 1:
        if (g->edit == reinterpret_cast<HWND>(lp) && GetFocus() != g->edit) EndEdit(w, *g, true);
        return 0;
    case WM_PAINT: Paint(w, *g); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY: Grids().erase(w); return DefWindowProc(w, msg, wp, lp);
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

}  // namespace

namespace app {

void RegisterGridClass() {
    WNDCLASS wc;
    if (GetClassInfo(nullptr, kGridClass, &wc)) return;
    wc = WNDCLASS{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = GridProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kGridClass;
    RegisterClass(wc);
}

}  // namespace app

}  // namespace plat
