#include "cmview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cmedit.h"
#include "dbsch.h"
#include "display.h"
#include "edevent.h"
#include "edhooks.h"
#include "edio.h"
#include "edstart.h"
#include "edstring.h"
#include "variables.h"

namespace {

struct View {
    int x1, y1, x2, y2;
};
View g_previous{};
bool g_zoom_waiting = false;
double g_zoom_factor = 1;
bool g_zoom_relative = false;

Canvas* current() { return canvas_context(); }

View extents_of(const Canvas* c) { return View{c->left, c->bottom, c->right, c->top}; }

// Zoom about a point with the factor and kind waiting.
void zoom_about(int x, int y) {
    Canvas* c = current();
    if (!c) return;
    long long w, h;
    int dx1, dy1, dx2, dy2;
    if (g_zoom_relative) {
        w = std::llabs(static_cast<long long>(c->right) - c->left);
        h = std::llabs(static_cast<long long>(c->top) - c->bottom);
    } else if (design_extents(&dx1, &dy1, &dx2, &dy2)) {
        w = static_cast<long long>(dx2) - dx1;
        h = static_cast<long long>(dy2) - dy1;
    } else {
        w = c->width;
        h = c->height;
    }
    const int nw = int(double(w) / g_zoom_factor), nh = int(double(h) / g_zoom_factor);
    const int left = x - nw / 2, bottom = y - nh / 2;
    set_view(c, left, bottom, left + nw, bottom + nh);
    if (g_zoom_waiting) {
        g_zoom_waiting = false;
        prompt_select();
    }
}

void zoom_cancel(int, int) {
    g_zoom_waiting = false;
    prompt_select();
}
void zoom_cancel_text(const char*) { zoom_cancel(0, 0); }

void zoom(const char* args, bool relative) {
    if (g_zoom_waiting) return;
    Canvas* c = current();
    if (!c) return;
    char first[64] = "", second[64] = "";
    nth_word(args, 0, first, sizeof first);
    nth_word(args, 1, second, sizeof second);
    double factor = std::atof(first);
    if (factor == 0) factor = 1;
    char place = second[0] ? char(std::toupper(static_cast<unsigned char>(second[0]))) : (relative ? 'V' : 'D');
    g_zoom_factor = factor;
    g_zoom_relative = relative;
    int x = int((static_cast<long long>(c->left) + c->right) / 2),
        y = int((static_cast<long long>(c->bottom) + c->top) / 2);
    int x1, y1, x2, y2;
    if (place == 'D' && !design_extents(&x1, &y1, &x2, &y2)) place = 'V';
    if (place == 'P' && ed_design.ndigitised == 0) place = 'C';
    if (place == 'D') {
        x = int((static_cast<long long>(x1) + x2) / 2);
        y = int((static_cast<long long>(y1) + y2) / 2);
    } else if (place == 'P') {
        x = ed_design.digitised->x;
        y = ed_design.digitised->y;
    } else if (place == 'C') {
        if (!io_get_cursor_pos(c, &x, &y)) {
            message_out("\n\aPlease point to center of desired view");
            show_prompt(PROMPT_POINT_POINT);
            menu_lock(1);
            g_zoom_waiting = true;
            InteractionHooks& h = ev_hooks();
            h.left = h.middle = zoom_about;
            h.right = zoom_cancel;
            h.abort = zoom_cancel_text;
            h.character = space_key_hook;
            return;
        }
    }
    g_previous = extents_of(c);
    zoom_about(x, y);
}

}  // namespace

bool design_extents(int* x1, int* y1, int* x2, int* y2) {
    if (ed_hooks().design_extents) return ed_hooks().design_extents(x1, y1, x2, y2);
    DbBox b{0, 0, 0, 0};
    const int any = db_list_extents(ed_design.objects, 0, &b, nullptr, nullptr);
    *x1 = b.x1;
    *y1 = b.y1;
    *x2 = b.x2;
    *y2 = b.y2;
    return any != 0;
}

void set_view(Canvas* c, int x1, int y1, int x2, int y2) {
    zoom_window(c, &x1, &y1, &x2, &y2);
    io_set_extents(c, x1, y1, x2, y2);
    cm_redraw("");
}

void cm_zoom(const char* args) { zoom(args, false); }
void cm_rzoom(const char* args) { zoom(args, true); }

void cm_redraw(const char*) {
    Canvas* c = current();
    if (!c) return;
    if (c->window) {
        io_set_view_area(c, c->left, c->bottom, c->right, c->top);
        return;
    }
    // An off-screen canvas has no paint to wait for: it is drawn now.
    io_set_colour(c, COL_BACKGROUND);
    io_fill_rect(c, 0, 0, c->width - 1, c->height - 1);
    repaint_area(c, c->left, c->bottom, c->right, c->top, 0);
}

void repaint_area(Canvas* c, int x1, int y1, int x2, int y2, int invalidate) {
    if (!c) return;
    io_set_draw_mode(c, 1, 0);
    int lo_x = std::max(std::min(x1, x2), std::min(c->left, c->right));
    int hi_x = std::min(std::max(x1, x2), std::max(c->left, c->right));
    int lo_y = std::max(std::min(y1, y2), std::min(c->bottom, c->top));
    int hi_y = std::min(std::max(y1, y2), std::max(c->bottom, c->top));
    if (invalidate) {
        int ax, ay, bx, by;
        io_app_to_view(c, lo_x, hi_y, &ax, &ay);
        io_app_to_view(c, hi_x, lo_y, &bx, &by);
        io_invalidate_rect(c, ax, ay, bx - ax + 1, by - ay + 1);
    }
    const long long vw = static_cast<long long>(c->right) - c->left;
    if (vw && static_cast<long long>(ed_vars.visgridsize) * c->width / vw > 6)
        display_grid(c, lo_x, lo_y, hi_x, hi_y, COL_GRID);
    display_design_area(c, lo_x, lo_y, hi_x, hi_y);
    int n = 1;
    for (const PointNode* p = ed_design.digitised; p; p = p->next) display_point_mark(c, p->x, p->y, n++, COL_MARKER);
    if (RepaintHook r = ev_hooks().repaint) r();
}

void digitise_point(int x, int y) {
    int sx = x, sy = y;
    snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, ed_vars.align, 0);
    point_append(sx, sy, &ed_design.digitised);
    display_point_mark(current(), sx, sy, point_count(ed_design.digitised), COL_MARKER);
    set_current_point(sx, sy);
    show_prompt(current_prompt().c_str());
}

void clear_points(int at_once) {
    if (!at_once) {
        int n = 1;
        for (const PointNode* p = ed_design.digitised; p; p = p->next)
            display_point_mark(current(), p->x, p->y, n++, COL_BACKGROUND);
    }
    free_point_list(ed_design.digitised);
    ed_design.digitised = nullptr;
    ed_design.ndigitised = 0;
}

int select_at_points() {
    int added = 0;
    for (const PointNode* p = ed_design.digitised; p; p = p->next) {
        PickResult hit = db_find_nearest(p->x, p->y, ed_design.objects);
        if (!hit.obj || hit.obj->sel_owner == &ed_design.selection) continue;
        select_add(hit.obj, &ed_design.selection);
        ++added;
        if (Canvas* c = current()) display_object(c, hit.obj, COL_SELECT);
    }
    message_outf("\n  %d items selected", added);
    clear_points(0);
    return added;
}

int select_current_or_area(int unselect_first, int) {
    if (unselect_first && ed_design.selection) cm_unselect("");
    int x = 0, y = 0;
    last_event_point(&x, &y);
    int sx = x, sy = y;
    snap_to_object(x, y, &sx, &sy, 1, 0, 0);
    point_append(sx, sy, &ed_design.digitised);
    return select_at_points();
}

void cm_unselect(const char*) {
    if (Canvas* c = current())
        for (DesignObject* o = ed_design.selection; o; o = o->sel_next) display_object(c, o, -1);
    select_clear();
}

void view_state_reset() {
    g_previous = View{};
    g_zoom_waiting = false;
}
