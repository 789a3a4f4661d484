// Drawing primitives on a Canvas in window pixels, the mapping between application units and
// pixels, off-screen canvases, and the menus the core builds.
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "edio.h"

using namespace plat;

namespace {

BuiltMenuHook g_built_hook = nullptr;
HMENU g_built_menu = nullptr;

// GDI leaves out the last pixel of a line. With a pen this thin the gap shows, so the line and
// polyline code adds one pixel to the end.
bool thin_pen() { return io_pen_width() <= 1; }

// The box of a corner and a signed size, inclusive: left, top, right, bottom.
RECT inclusive_box(int x, int y, int w, int h) {
    // Either sign of the size works: x 10 with w -4 gives left 6 and right 10. Both edges belong
    // to the shape, so GDI calls that exclude right and bottom get them plus one.
    return RECT{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
}

}  // namespace

// Scales by the signed span of each axis, so a canvas whose top is above its bottom value flips.
// With top 1000, bottom 0 and height 500, y 750 gives -250 * 500 / -1000 = 125. The products are
// 64-bit to avoid overflow, and the result is cut to a signed 16-bit pixel.
void io_app_to_view(const Canvas* c, int x, int y, int* px, int* py) {
    const long long dx = static_cast<long long>(c->right) - c->left, dy = static_cast<long long>(c->bottom) - c->top;
    // An empty span would divide by zero; the outputs are still set.
    if (c->width == 0 || c->height == 0 || dx == 0 || dy == 0) {
        *px = *py = 0;
        return;
    }
    *px = std::int16_t(static_cast<long long>(c->width) * (x - static_cast<long long>(c->left)) / dx);
    *py = std::int16_t((y - static_cast<long long>(c->top)) * c->height / dy);
}

void io_view_to_app(const Canvas* c, int px, int py, int* x, int* y) {
    // Only the pixel size is a divisor in this direction. A canvas without one answers with the
    // middle of its application range.
    if (c->width == 0 || c->height == 0) {
        *x = int((static_cast<long long>(c->left) + c->right) / 2);
        *y = int((static_cast<long long>(c->top) + c->bottom) / 2);
        return;
    }
    // Pixels are read as signed 16-bit values, matching the forward mapping, so 65535 counts as
    // -1.
    const long long sx = std::int16_t(px), sy = std::int16_t(py);
    *x = int(c->left + sx * (static_cast<long long>(c->right) - c->left) / c->width);
    *y = int(c->top + (static_cast<long long>(c->bottom) - c->top) * sy / c->height);
}

void io_get_window_size(const Canvas* c, int* width, int* height) {
    *width = c->width;
    *height = c->height;
}

// Returns 1 with the cursor in application units, or 0 with x and y untouched when the window is
// hidden or the cursor is outside its client area.
int io_get_cursor_pos(const Canvas* c, int* x, int* y) {
    if (!c || !c->window || !IsWindowVisible(c->window)) return 0;
    POINT p;
    if (!GetCursorPos(&p)) return 0;
    ScreenToClient(c->window, &p);
    RECT rc{};
    GetClientRect(c->window, &rc);
    if (p.x < 0 || p.y < 0 || p.x >= rc.right || p.y >= rc.bottom) return 0;
    io_view_to_app(c, p.x, p.y, x, y);
    return 1;
}

void io_draw_point(Canvas* c, int x, int y) {
    MoveToEx(c->dc, x, y, nullptr);
    LineTo(c->dc, x + 1, y);
}

void io_draw_line(Canvas* c, int x1, int y1, int x2, int y2) {
    // The third point draws a step of one pixel to the right, whose own end is left out, so the
    // pixel at x2, y2 is painted.
    if (thin_pen()) {
        // One figure, so that exclusive-or touches the end pixel once.
        POINT pts[3] = {{x1, y1}, {x2, y2}, {x2 + 1, y2}};
        Polyline(c->dc, pts, 3);
        return;
    }
    MoveToEx(c->dc, x1, y1, nullptr);
    LineTo(c->dc, x2, y2);
}

void io_draw_cross(Canvas* c, int x1, int y1, int x2, int y2) {
    io_draw_line(c, x1, y1, x2, y2);
    io_draw_line(c, x1, y2, x2, y1);
}

// The array holds x, y pairs and n counts points, so 2 * n values are read.
void io_draw_poly(Canvas* c, const std::int16_t* points, int n) {
    if (n < 1) return;
    static std::vector<POINT> pts;  // kept: a redraw draws many short polylines
    pts.clear();
    for (int i = 0; i < n; ++i) pts.push_back(POINT{points[2 * i], points[2 * i + 1]});
    const bool closed = n > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
    // A closed figure already painted its end pixel when it started there. Two equal points also
    // count as closed but have no length, so they still need the extra step to show as a dot, as
    // does a single point.
    if (thin_pen() && (!closed || n == 2)) pts.push_back(POINT{pts.back().x + 1, pts.back().y});
    if (pts.size() >= 2) Polyline(c->dc, pts.data(), int(pts.size()));
}

void io_draw_rect(Canvas* c, int x, int y, int w, int h) {
    if (w == 0 && h == 0) {
        io_draw_point(c, x, y);
        return;
    }
    const RECT b = inclusive_box(x, y, w, h);
    POINT pts[6] = {{b.left, b.top},    {b.right, b.top}, {b.right, b.bottom},
                    {b.left, b.bottom}, {b.left, b.top},  {b.left + 1, b.top}};
    // A degenerate box is a line: its end pixel added as for a line.
    Polyline(c->dc, pts, (w == 0 || h == 0) ? 6 : 5);
}

void io_fill_rect(Canvas* c, int x, int y, int w, int h) {
    const RECT b = inclusive_box(x, y, w, h);
    HBRUSH br = CreateSolidBrush(io_current_colour());
    HGDIOBJ old = SelectObject(c->dc, br);
    // The first brush replaced is kept in the canvas for restoring later; one replaced after that
    // is deleted. Deletion has to follow the selection, because a brush still selected into a
    // device context must not be deleted.
    if (!c->saved_brush)
        c->saved_brush = old;
    else if (old)
        DeleteObject(old);
    Rectangle(c->dc, b.left, b.top, b.right + 1, b.bottom + 1);
}

// Angles are degrees counted anticlockwise from the positive x axis. A negative sweep is turned
// round first: start 90 with sweep -30 becomes start 60 with sweep 30, since Arc draws
// anticlockwise by default.
void io_draw_arc(Canvas* c, int x, int y, int w, int h, int start, int sweep) {
    const RECT b = inclusive_box(x, y, w, h);
    if (sweep < 0) {
        start += sweep;
        sweep = -sweep;
    }
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    // Arc uses only the direction of its radial points, so they are put well outside the box,
    // where rounding to whole pixels disturbs the angle less.
    const double reach = std::abs(w) + std::abs(h) + 2;
    auto ray = [&](int deg, int* px, int* py) {
        const double a = deg * M_PI / 180.0;
        *px = int(std::lround(cx + reach * std::cos(a)));
        *py = int(std::lround(cy - reach * std::sin(a)));
    };
    int xs, ys, xe, ye;
    ray(start, &xs, &ys);
    if (sweep >= 360) {
        xe = xs;
        ye = ys;  // equal radials: the whole ellipse
    } else {
        ray(start + sweep, &xe, &ye);
        // Arc would take equal radial points as a request for the full ellipse, so a tiny sweep
        // must draw nothing instead.
        if (xe == xs && ye == ys) return;  // a sweep too small to show
    }
    Arc(c->dc, b.left, b.top, b.right + 1, b.bottom + 1, xs, ys, xe, ye);
}

void io_draw_text(Canvas* c, int x, int y, const char* text, int length, int colour) {
    io_set_colour(c, colour);
    TextOut(c->dc, x, y, text, length);
}

// Styles 0 to 4 index the table and other values give an inside-frame pen. The style is set before
// the pen is selected from it.
void io_set_line_style(Canvas* c, int style) {
    static const int kStyles[5] = {PS_SOLID, PS_DASH, PS_DASHDOTDOT, PS_DASHDOT, PS_DOT};
    io_set_pen_style(style >= 0 && style <= 4 ? kStyles[style] : PS_INSIDEFRAME);
    io_select_described_pen(c);
}

// The argument list must end with a null Canvas pointer, which stops the loop. Canvases without a
// device context are skipped.
void io_select_fixed_font(Canvas* canvas, ...) {
    HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    va_list ap;
    va_start(ap, canvas);
    Canvas* first = canvas;
    for (Canvas* c = canvas; c; c = va_arg(ap, Canvas*)) {
        if (!c->dc) continue;
        HGDIOBJ old = SelectObject(c->dc, font);
        // As with brushes, the first font replaced is saved and later ones are deleted, except the
        // stock font itself when it was already selected.
        if (!c->saved_font)
            c->saved_font = old;
        else if (old && old != font)
            DeleteObject(old);
    }
    va_end(ap);
    (void)first;
}

void io_move_window(Canvas* c, int x, int y, int w, int h) {
    if (c && c->window) MoveWindow(c->window, x, y, w, h, 1);
}

Canvas* io_create_bitmap_canvas(Canvas* like, int w, int h) {
    // The zeroed memory leaves the fields not set below null. The canvas belongs to the caller and
    // is given back through io_free_bitmap_canvas.
    auto* c = static_cast<Canvas*>(std::calloc(1, sizeof(Canvas)));
    if (!c) return nullptr;
    c->dc = CreateCompatibleDC(like ? like->dc : nullptr);
    // Made from the device context of the model canvas, not the new one: a fresh memory context
    // holds a monochrome bitmap, so a bitmap compatible with it would have no colours.
    c->bitmap = CreateCompatibleBitmap(like ? like->dc : nullptr, w, h);
    c->saved_bitmap = SelectObject(c->dc, c->bitmap);
    c->width = w;
    c->height = h;
    PatBlt(c->dc, 0, 0, w, h, BLACKNESS);
    return c;
}

void io_free_bitmap_canvas(Canvas* c) {
    if (!c) return;
    // The canvas objects go first, while the device context and the structure that holds them
    // still exist.
    io_release_canvas_objects(c);
    DeleteDC(c->dc);
    std::free(c);
}

// Operation 0 copies, 1 combines by exclusive-or and 2 by or; other values copy.
void io_blit(Canvas* src, Canvas* dst, int sx, int sy, int w, int h, int dx, int dy, int operation) {
    static const DWORD kOps[3] = {SRCCOPY, SRCINVERT, SRCPAINT};
    BitBlt(dst->dc, dx, dy, w, h, src->dc, sx, sy, kOps[operation >= 0 && operation <= 2 ? operation : 0]);
}

// ---- Menus ----

HMENU io_menu_create(int kind) {
    if (kind == 0) return CreatePopupMenu();
    if (kind == 1) return CreateMenu();
    return nullptr;
}

// Fills the menu column by column. With count 5, rows 3 and columns 2, items 0 to 2 form the first
// column and items 3 and 4 the second, whose first item carries the break flag. Kind 1 is a
// command or separator; other kinds take the next entry of submenus, which is indexed by submenus
// used and not by item.
int io_menu_build(HMENU menu, int kind, int count, char* const* labels, int rows, int columns, const int* kinds,
                  const HMENU* submenus, int command_base) {
    if (columns == 0) return 1;
    UINT id = UINT(command_base) + ED_MENU_COMMAND_BASE;
    int sub = 0, item = 0;
    for (int col = 0; col < columns && item < count; ++col) {
        for (int row = 0; row < rows && item < count; ++row, ++item) {
            const char* label = labels[item] ? labels[item] : "";
            const UINT brk = (col > 0 && row == 0) ? UINT(MF_MENUBARBREAK) : 0u;
            BOOL ok = 1;
            if (kinds[item] == 1) {
                // An empty label uses up an id too, so the ids of later commands do not depend on
                // which labels are empty. Outside kind 0 such an entry adds nothing to the menu.
                const UINT my = id++;
                if (!*label) {
                    if (kind == 0) ok = AppendMenu(menu, MF_SEPARATOR | brk, 0, nullptr);
                } else {
                    ok = AppendMenu(menu, MF_STRING | brk, my, label);
                }
            } else {
                ok = AppendMenu(menu, MF_POPUP | brk, UINT_PTR(submenus[sub++]), label);
            }
            if (!ok) {
                io_menu_empty(menu);
                return 0;
            }
        }
    }
    return 1;
}

// RemoveMenu detaches submenus without destroying them, so their handles stay valid. A failed
// removal does not stop the loop but makes the result 0.
int io_menu_empty(HMENU menu) {
    int ok = 1;
    for (int n = GetMenuItemCount(menu); n > 0; --n)
        if (!RemoveMenu(menu, 0, MF_BYPOSITION)) ok = 0;
    return ok;
}

void io_menu_destroy(HMENU menu) {
    // DestroyMenu also destroys attached submenus, so the menu is destroyed only once it has been
    // emptied.
    if (io_menu_empty(menu)) DestroyMenu(menu);
}

// Replaces the item by removing it and inserting a new one at the same position. A null text keeps
// the present label and a null submenu keeps the present submenu.
int io_menu_update_item(HMENU menu, int position, const char* text, HMENU submenu) {
    std::string label;
    if (text) {
        label = text;
    } else {
        for (std::size_t size = 100;; size *= 2) {
            std::string buf(size, '\0');
            const int n = GetMenuString(menu, UINT(position), buf.data(), int(size), MF_BYPOSITION);
            // A result that fills the buffer may be cut short, so the size doubles: 98 characters
            // are accepted at size 100, while 99 are read again at 200.
            if (n < int(size) - 1) {
                label.assign(buf.data(), std::size_t(n > 0 ? n : 0));
                break;
            }
        }
    }
    HMENU own = GetSubMenu(menu, position);
    const UINT id = own ? 0 : GetMenuItemID(menu, position);
    if (!submenu) submenu = own;
    UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
    if (state == UINT(-1)) return 0;
    // For an item with a submenu the high byte of the state holds the number of its entries, which
    // must not pass as flags. Three entries with only the popup flag read as 0x0310 and end as 0.
    if (own) state &= 0xFF;
    state &= ~UINT(MF_POPUP);
    if (!RemoveMenu(menu, UINT(position), MF_BYPOSITION)) return 0;
    if (submenu)
        return InsertMenu(menu, UINT(position), MF_BYPOSITION | MF_POPUP | state, UINT_PTR(submenu), label.c_str());
    return InsertMenu(menu, UINT(position), MF_BYPOSITION | state, id, label.c_str());
}

void io_menu_enable_all(HMENU menu, int flag) {
    // 1 enables and 0 grays; another value is passed on as menu flags.
    const UINT how = flag == 1 ? UINT(MF_ENABLED) : flag == 0 ? UINT(MF_GRAYED) : UINT(flag);
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i)
        if (EnableMenuItem(menu, UINT(i), MF_BYPOSITION | how) == -1) return;
}

void io_popup_menu(Canvas* c, HMENU menu) {
    POINT p;
    GetCursorPos(&p);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, c ? c->window : nullptr, nullptr);
}

void io_set_built_menu_hook(BuiltMenuHook hook) { g_built_hook = hook; }
HMENU io_built_menu() { return g_built_menu; }
void io_clear_built_menu() { g_built_menu = nullptr; }

int io_set_built_menu(Canvas* c, HMENU menu) {
    // Recorded before the hook runs, so the hook can already read it through io_built_menu.
    // Without a hook the call counts as successful.
    g_built_menu = menu;
    return g_built_hook ? g_built_hook(c, menu) : 1;
}

void io_reload_frame_menus() {
    if (Canvas* v = io_view_canvas(); v && v->window) SendMessage(v->window, VM_RELOAD_MENUS, 0, 0);
}
