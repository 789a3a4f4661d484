/*
 * Runs three pointer interactions on the shared slots of ev_hooks(): the rubber circle, picking
 * with a highlight, and dragging a box. A begin call stores the caller's hooks in a static record
 * and fills the slots; motion updates the picture, and a click or an abort tears it down. Only one
 * can be active at a time, since a new start overwrites the slots. They are cleared before the
 * caller's hook runs, so that hook may start another interaction.
 */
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

// ---- rubber circle ----

struct Circle {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // centre and the pointer
    bool started = false, shown = false;
    RectDone done = nullptr;
} g_circle;

// Toggles the outline: the same call draws it and, with the same coordinates, erases it. The
// radius is measured in view units, so a centre at (100,100) and a pointer at (103,104) give 5 and
// a box of 10 by 10 at (95,95).
void circle_outline() {
    Canvas* c = canvas();
    if (!c || !g_circle.started) return;
    xor_on();
    int ax, ay, bx, by;
    io_app_to_view(c, g_circle.x1, g_circle.y1, &ax, &ay);
    io_app_to_view(c, g_circle.x2, g_circle.y2, &bx, &by);
    const int radius = int(std::hypot(double(bx - ax), double(by - ay)));
    if (radius > 0) io_draw_arc(c, ax - radius, ay - radius, 2 * radius, 2 * radius, 0, 360);
    // Flips even for radius 0, where nothing is drawn, because the matching erase draws nothing
    // either.
    g_circle.shown = !g_circle.shown;
}

// Snapped as a corner: the count of digitised points stays as it was.
void circle_snap(int x, int y, int* ox, int* oy) {
    const int count = ed_design.ndigitised;
    zozuv_snap_to_object(x, y, ox, oy, ed_vars.snapgridsize, ed_vars.align, 0);
    ed_design.ndigitised = count;
}

void circle_end(bool aborted) {
    // The erase comes first, as it switches exclusive-or mode on again and xor_off has to have the
    // last word.
    if (g_circle.shown) circle_outline();
    xor_off();
    clear_interaction_hooks();
    if (aborted)
        prompt_select();
    else
        show_prompt(PROMPT_IDLE);
}

void circle_left(int x, int y) {
    if (!g_circle.started) {
        circle_snap(x, y, &g_circle.x1, &g_circle.y1);
        g_circle.x2 = g_circle.x1;
        g_circle.y2 = g_circle.y1;
        g_circle.started = true;
        circle_outline();
        return;
    }
    int sx, sy;
    circle_snap(x, y, &sx, &sy);
    // The release of the press that placed the centre is no point of the circle.
    if (sx == g_circle.x1 && sy == g_circle.y1) return;
    // Hook and points are saved before the record is reset, and circle_end still needs the old
    // coordinates for its erase.
    const RectDone done = g_circle.done;
    const int first = pack_point(g_circle.x1, g_circle.y1), second = pack_point(sx, sy);
    circle_end(false);
    g_circle = Circle{};
    if (done) done(first, second);
}

void circle_motion(int x, int y) {
    if (!g_circle.started) return;
    if (g_circle.shown) circle_outline();
    g_circle.x2 = x;
    g_circle.y2 = y;
    circle_outline();
}

void circle_abort_text(const char*) {
    message_out("\n\aCommand aborted");
    circle_end(true);
    g_circle = Circle{};
}
void circle_abort(int, int) { circle_abort_text(""); }

// The redraw has wiped the outline, so shown is set back first and the toggle draws instead of
// counting as an erase.
void circle_repaint() {
    if (!g_circle.shown) return;
    g_circle.shown = false;
    circle_outline();
}

// ---- picking ----

struct Pick {
    ItemPickDone done = nullptr;
    SymbolItem* flashed = nullptr;
} g_pick;

void redraw_plain(SymbolItem* it) {
    if (it) zozuv_draw_item(canvas(), it, zozuv_is_selected(it) ? COL_SELECT : -1);
}

// The highlighted item stays remembered, so a zozuv_pick_begin without the forget flag can still
// take its highlight off.
void pick_end(int code) {
    SymbolItem* item = g_pick.flashed;
    const ItemPickDone done = g_pick.done;
    g_pick.done = nullptr;
    clear_interaction_hooks();
    menu_lock(0);
    if (done) done(code, item);
}

// Hovers once more so the item handed over is the one under the click, even if no motion came
// before. The right button and an abort pass on the last highlighted item instead.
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

// The box's origin follows from the grip: a grip at (50,40) with offset (10,5) puts it at (40,35).
void drag_outline() {
    if (Canvas* c = canvas()) {
        xor_on();
        const int ox = g_drag.x - g_drag.dx, oy = g_drag.y - g_drag.dy;
        draw_app_rect(c, ox, oy, ox + g_drag.w, oy + g_drag.h);
        g_drag.shown = !g_drag.shown;
    }
}

// The hook is passed by value, so it survives the reset of g_drag; the outline has to be erased
// before that reset.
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

// Callers may preset x and y and ignore the result: without a canvas neither is touched.
bool cursor_point(int* x, int* y) {
    Canvas* c = canvas();
    return c && io_get_cursor_pos(c, x, y);
}

void circle_begin(int x, int y, bool from_point, RectDone done) {
    g_circle = Circle{};
    g_circle.done = done;
    InteractionHooks& h = ev_hooks();
    h.left = circle_left;
    h.motion = circle_motion;
    h.right = h.middle = circle_abort;
    h.abort = circle_abort_text;
    h.character = space_key_hook;
    h.repaint = circle_repaint;
    if (from_point) {
        g_circle.x1 = g_circle.x2 = x;
        g_circle.y1 = g_circle.y2 = y;
        g_circle.started = true;
        circle_outline();
    }
}

void zozuv_pick_begin(ItemPickDone done, int forget) {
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
    // The old highlight goes before the new one is drawn, so where items overlap the new one stays
    // on top.
    redraw_plain(g_pick.flashed);
    if (under) zozuv_draw_item(canvas(), under, COL_HILITE);
    g_pick.flashed = under;
}

// After a redraw no highlight is on screen, so there is nothing to erase.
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
    // Left and middle fall back on the drop hook; right and abort do not, so without hooks of
    // their own they end the drag and nothing else.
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
