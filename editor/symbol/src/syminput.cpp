#include "syminput.h"

#include <cmath>
#include <cstdlib>

#include "display.h"
#include "edevent.h"
#include "edhooks.h"
#include "edio.h"
#include "edstart.h"
#include "symdisp.h"
#include "symstore.h"
#include "variables.h"

const char* const PROMPT_CORNER = " CORNER   | DRAG/STRETCH |   ABORT";

namespace {

Canvas* canvas() { return canvas_context(); }

void xor_on() {
    if (Canvas* c = canvas()) io_set_draw_mode(c, COL_HILITE, 1);
}
void xor_off() {
    if (Canvas* c = canvas()) io_set_draw_mode(c, COL_BACKGROUND, 0);
}

void clear_interaction_hooks() {
    InteractionHooks& h = ev_hooks();
    h.left = h.middle = h.right = h.motion = nullptr;
    h.character = h.abort = nullptr;
    h.repaint = nullptr;
}

// ---- rubber rectangle and circle ----

struct Rubber {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // first and moving corner
    int cx = 0, cy = 0;                  // the last cursor position
    bool started = false, dragging = false, shown = false;
    RubberShape shape = RUBBER_RECTANGLE;
    RubberDone done = nullptr;
} g_rubber;

void rubber_outline() {
    Canvas* c = canvas();
    if (!c || !g_rubber.started) return;
    const Rubber& r = g_rubber;
    if (r.shape == RUBBER_RECTANGLE) {
        draw_app_rect(c, r.x1, r.y1, r.x2, r.y2);
        return;
    }
    int ax, ay, bx, by;
    io_app_to_view(c, r.x1, r.y1, &ax, &ay);
    io_app_to_view(c, r.x2, r.y2, &bx, &by);
    const int radius = int(std::hypot(double(bx - ax), double(by - ay)));
    if (radius > 0) io_draw_arc(c, ax - radius, ay - radius, 2 * radius, 2 * radius, 0, 360);
}

void rubber_toggle_outline() {
    xor_on();
    rubber_outline();
    g_rubber.shown = !g_rubber.shown;
}

void rubber_snap(int x, int y, int* ox, int* oy) {
    const int count = ed_design.ndigitised;
    zozuv_snap_to_object(x, y, ox, oy, ed_vars.snapgridsize, ed_vars.align, 0);
    ed_design.ndigitised = count;
}

// The rubber input holds no lock of its own: its caller's is released when it is aborted.
void rubber_end(bool aborted) {
    xor_off();
    clear_interaction_hooks();
    if (aborted)
        prompt_select();
    else
        show_prompt(PROMPT_IDLE);
}

void rubber_left(int x, int y) {
    if (!g_rubber.started) {
        int sx, sy;
        rubber_snap(x, y, &sx, &sy);
        g_rubber.x1 = g_rubber.x2 = sx;
        g_rubber.y1 = g_rubber.y2 = sy;
        g_rubber.cx = x;
        g_rubber.cy = y;
        g_rubber.started = true;
        rubber_toggle_outline();
        return;
    }
    if (g_rubber.shown) rubber_toggle_outline();
    rubber_snap(x, y, &g_rubber.x2, &g_rubber.y2);
    const RubberDone done = g_rubber.done;
    const int first = pack_point(g_rubber.x1, g_rubber.y1), second = pack_point(g_rubber.x2, g_rubber.y2);
    g_rubber = Rubber{};
    rubber_end(false);
    if (done) done(first, second);
}

void rubber_motion(int x, int y) {
    if (!g_rubber.started) return;
    if (g_rubber.shown) rubber_toggle_outline();
    if (g_rubber.dragging) {
        g_rubber.x1 += x - g_rubber.cx;
        g_rubber.y1 += y - g_rubber.cy;
        g_rubber.x2 += x - g_rubber.cx;
        g_rubber.y2 += y - g_rubber.cy;
    } else {
        g_rubber.x2 = x;
        g_rubber.y2 = y;
    }
    g_rubber.cx = x;
    g_rubber.cy = y;
    rubber_toggle_outline();
}

void rubber_middle(int x, int y) {
    if (!g_rubber.started) return;
    if (!g_rubber.dragging) {
        g_rubber.dragging = true;
        return;
    }
    if (g_rubber.shown) rubber_toggle_outline();
    int sx, sy;
    rubber_snap(g_rubber.x1 + x - g_rubber.cx, g_rubber.y1 + y - g_rubber.cy, &sx, &sy);
    g_rubber.x2 += sx - g_rubber.x1;
    g_rubber.y2 += sy - g_rubber.y1;
    g_rubber.x1 = sx;
    g_rubber.y1 = sy;
    g_rubber.cx = x;
    g_rubber.cy = y;
    g_rubber.dragging = false;
    rubber_toggle_outline();
}

void rubber_abort(int, int) {
    if (g_rubber.shown) rubber_toggle_outline();
    g_rubber = Rubber{};
    message_out("\n\aCommand aborted");
    rubber_end(true);
}
void rubber_abort_text(const char*) { rubber_abort(0, 0); }

void rubber_repaint() {
    if (g_rubber.shown) {
        xor_on();
        rubber_outline();
    }
}

// ---- picking ----

struct Pick {
    PickDone done = nullptr;
    SymbolItem* flashed = nullptr;
} g_pick;

void redraw_plain(SymbolItem* it) {
    if (it) zozuv_draw_item(canvas(), it, zozuv_is_selected(it) ? COL_SELECT : -1);
}

void pick_end(int code) {
    SymbolItem* item = g_pick.flashed;
    const PickDone done = g_pick.done;
    g_pick.done = nullptr;
    clear_interaction_hooks();
    menu_lock(0);
    if (done) done(code, item);
}

void pick_left(int x, int y) {
    zozuv_pick_hover(x, y);
    pick_end(PICK_LEFT);
}
void pick_middle(int x, int y) {
    zozuv_pick_hover(x, y);
    pick_end(PICK_MIDDLE);
}
void pick_right(int, int) { pick_end(PICK_RIGHT); }
void pick_abort(const char*) { pick_end(PICK_ABORT); }

// ---- box dragging ----

struct Drag {
    bool active = false, shown = false;
    int w = 0, h = 0;    // the box
    int dx = 0, dy = 0;  // the grip's offset from the box's origin
    int x = 0, y = 0;    // the grip's place
    DropHook left = nullptr, middle = nullptr, right = nullptr, abort = nullptr;
} g_drag;

void drag_outline() {
    if (Canvas* c = canvas()) {
        xor_on();
        const int ox = g_drag.x - g_drag.dx, oy = g_drag.y - g_drag.dy;
        draw_app_rect(c, ox, oy, ox + g_drag.w, oy + g_drag.h);
        g_drag.shown = !g_drag.shown;
    }
}

void drag_end(DropHook hook, int x, int y) {
    if (g_drag.shown) drag_outline();
    g_drag = Drag{};
    xor_off();
    clear_interaction_hooks();
    prompt_select();
    if (hook) hook(x, y);
}

void drag_motion(int x, int y) {
    if (g_drag.shown) drag_outline();
    g_drag.x = x;
    g_drag.y = y;
    drag_outline();
}
void drag_left(int x, int y) { drag_end(g_drag.left, x, y); }
void drag_middle(int x, int y) { drag_end(g_drag.middle, x, y); }
void drag_right(int x, int y) { drag_end(g_drag.right, x, y); }
void drag_abort(const char*) { drag_end(g_drag.abort, 0, 0); }
void drag_repaint() {
    g_drag.shown = false;
    drag_outline();
}

}  // namespace

bool cursor_point(int* x, int* y) {
    Canvas* c = canvas();
    return c && io_get_cursor_pos(c, x, y);
}

void ask_rectangle(RubberDone done) {
    message_out("\n\aPlease define rectangular area ");
    show_prompt(PROMPT_CORNER);
    rubber_begin(0, 0, false, RUBBER_RECTANGLE, done);
}

void rubber_begin(int x, int y, bool from_point, RubberShape shape, RubberDone done) {
    g_rubber = Rubber{};
    g_rubber.shape = shape;
    g_rubber.done = done;
    InteractionHooks& h = ev_hooks();
    h.left = rubber_left;
    h.motion = rubber_motion;
    h.middle = rubber_middle;
    h.right = rubber_abort;
    h.abort = rubber_abort_text;
    h.character = space_key_hook;
    h.repaint = rubber_repaint;
    if (from_point) {
        g_rubber.x1 = g_rubber.x2 = g_rubber.cx = x;
        g_rubber.y1 = g_rubber.y2 = g_rubber.cy = y;
        g_rubber.started = true;
        rubber_toggle_outline();
    }
}

void zozuv_pick_begin(PickDone done, int forget) {
    if (forget) g_pick.flashed = nullptr;
    g_pick.done = done;
    menu_lock(1);
    InteractionHooks& h = ev_hooks();
    h.motion = zozuv_pick_hover;
    h.repaint = zozuv_pick_reset;
    h.abort = pick_abort;
    h.left = pick_left;
    h.middle = pick_middle;
    h.right = pick_right;
    h.character = space_key_hook;
}

void zozuv_pick_hover(int x, int y) {
    SymbolItem* under = zozuv_pick(x, y, sym_items());
    if (under == g_pick.flashed) return;
    redraw_plain(g_pick.flashed);
    if (under) zozuv_draw_item(canvas(), under, COL_HILITE);
    g_pick.flashed = under;
}

void zozuv_pick_reset() { g_pick.flashed = nullptr; }

void zozuv_pick_cancel() {
    redraw_plain(g_pick.flashed);
    g_pick = Pick{};
}

void zozuv_drag_box(DropHook drop, int x, int y, int width, int height, int dx, int dy, DropHook left, DropHook middle,
                    DropHook right, DropHook abort) {
    g_drag = Drag{};
    g_drag.active = true;
    g_drag.w = width;
    g_drag.h = height;
    g_drag.dx = dx;
    g_drag.dy = dy;
    g_drag.left = left ? left : drop;
    g_drag.middle = middle ? middle : drop;
    g_drag.right = right;
    g_drag.abort = abort;
    int cx = x + dx, cy = y + dy;
    cursor_point(&cx, &cy);
    g_drag.x = cx;
    g_drag.y = cy;
    menu_lock(1);
    InteractionHooks& h = ev_hooks();
    h.left = drag_left;
    h.middle = drag_middle;
    h.right = drag_right;
    h.abort = drag_abort;
    h.motion = drag_motion;
    h.repaint = drag_repaint;
    h.character = space_key_hook;
    drag_outline();
}

bool zozuv_dragging() { return g_drag.active; }
