/*
 * Drags a picture of some objects along with the cursor until a button or an abort ends it. The
 * two entry points choose an anchor and call start, which paints the picture once into an
 * off-screen canvas and installs the interaction hooks. From then on motion only moves that
 * picture, and finish removes it and passes the final point to the caller's hook. All state sits
 * in one global, so one drag runs at a time.
 */
#include "dragimg.h"

#include <algorithm>
#include <cstdlib>

#include "display.h"
#include "edinput.h"
#include "edio.h"
#include "edprogram.h"

namespace {

// Owns the image canvas: assigning a fresh Drag does not free it, so it must be released first.
struct Drag {
    bool active = false;
    DragSpec spec;
    Canvas* image = nullptr;
    int w = 0, h = 0;
    int vx = 0, vy = 0;              // the image's view position
    int ax = 0, ay = 0;              // the anchor's pixel offset within the image
    int anchor_x = 0, anchor_y = 0;  // the anchor point in design units
    int ref_x = 0, ref_y = 0;        // where the plain drag would anchor
} g_drag;

// Kept outside Drag, which start clears, so the cycle carries on from one drag to the next.
int g_corner = 0;  // the corner-cycling counter, 1 to 4

Canvas* view() { return canvas_context(); }

// Drawing twice at the same position takes the image off again, so calls must pair up around each
// change of vx and vy.
void blit() {
    Canvas* v = view();
    if (g_drag.image && v && v->dc) io_blit(g_drag.image, v, 0, 0, g_drag.w, g_drag.h, g_drag.vx, g_drag.vy, 1);
}

// With the cursor at pixel (200,150) and an anchor offset of (30,10), the image goes to (170,140).
void place_at(int x, int y) {
    Canvas* v = view();
    if (!v) return;
    int px, py;
    io_app_to_view(v, x, y, &px, &py);
    g_drag.vx = px - g_drag.ax;
    g_drag.vy = py - g_drag.ay;
}

// The point the hook is told: the plain drag's reference under the cursor.
void reported(int x, int y, int* rx, int* ry) {
    *rx = x - (g_drag.anchor_x - g_drag.ref_x);
    *ry = y - (g_drag.anchor_y - g_drag.ref_y);
}

// The drag is closed before the hook runs, so the hook may start another one. The anchor and
// reference fields stay set, as reported still needs them.
void finish(DragHook hook, int x, int y, bool correct) {
    blit();
    if (g_drag.image) io_free_bitmap_canvas(g_drag.image);
    g_drag.image = nullptr;
    g_drag.active = false;
    ev_hooks().repaint = nullptr;
    int rx = x, ry = y;
    if (correct) reported(x, y, &rx, &ry);
    prompt_select();
    if (hook) hook(rx, ry);
}

void motion(int x, int y) {
    blit();
    place_at(x, y);
    blit();
}
void repaint() { blit(); }
void left(int x, int y) { finish(g_drag.spec.left, x, y, true); }
void middle(int x, int y) { finish(g_drag.spec.middle, x, y, true); }
void right(int x, int y) { finish(g_drag.spec.right, x, y, true); }
void aborted(const char*) { finish(g_drag.spec.abort, 0, 0, false); }
void rotate_key(const char* text) {
    if (g_drag.spec.rotate) g_drag.spec.rotate(text);
}

// Without a view or an image the hooks are still installed, and the drag works with nothing shown.
void start(const DragSpec& spec, int x1, int y1, int x2, int y2, int anchor_x, int anchor_y, int ref_x, int ref_y) {
    if (g_drag.active) drag_cancel();
    g_drag = Drag{};
    g_drag.active = true;
    g_drag.spec = spec;
    g_drag.anchor_x = anchor_x;
    g_drag.anchor_y = anchor_y;
    g_drag.ref_x = ref_x;
    g_drag.ref_y = ref_y;
    Canvas* v = view();
    if (v && v->dc) {
        const int l = std::min(x1, x2) - 4, r = std::max(x1, x2) + 4;
        const int b = std::min(y1, y2) - 4, t = std::max(y1, y2) + 4;
        int px1, py1, px2, py2;
        io_app_to_view(v, l, t, &px1, &py1);
        io_app_to_view(v, r, b, &px2, &py2);
        g_drag.w = std::abs(px2 - px1) + 1;
        g_drag.h = std::abs(py2 - py1) + 1;
        g_drag.image = io_create_bitmap_canvas(v, g_drag.w, g_drag.h);
        if (g_drag.image) {
            // The extents must be set before painting and before the anchor is converted, since
            // both use the image's own mapping.
            io_set_extents(g_drag.image, l, b, r, t);
            io_set_draw_mode(g_drag.image, COL_HILITE, 1);
            if (spec.paint) spec.paint(g_drag.image, COL_HILITE);
            io_app_to_view(g_drag.image, anchor_x, anchor_y, &g_drag.ax, &g_drag.ay);
        }
        int cx, cy;
        if (!io_get_cursor_pos(v, &cx, &cy)) {
            cx = std::max(v->left, v->right);
            cy = std::max(v->top, v->bottom);
        }
        place_at(cx, cy);
        blit();
    }
    InteractionHooks& h = ev_hooks();
    h.motion = motion;
    h.repaint = repaint;
    h.left = left;
    h.middle = middle;
    h.right = right;
    h.abort = aborted;
    h.rotate = rotate_key;
    menu_lock(1);
}

}  // namespace

void blit_drag(const DragSpec& spec, int x1, int y1, int x2, int y2, int dx, int dy) {
    const int lx = std::min(x1, x2), ly = std::min(y1, y2);
    start(spec, x1, y1, x2, y2, lx + dx, ly + dy, lx + dx, ly + dy);
}

// The counter runs 1, 2, 3, 4, 1: top left, top right, bottom right, then the plain reference
// point.
void blit_drag_cycling(const DragSpec& spec, int x1, int y1, int x2, int y2, int dx, int dy) {
    g_corner = g_corner % 4 + 1;
    const int l = std::min(x1, x2), r = std::max(x1, x2), b = std::min(y1, y2), t = std::max(y1, y2);
    const int ref_x = l + dx, ref_y = b + dy;
    int ax = ref_x, ay = ref_y;
    switch (g_corner) {
    case 1: ax = l, ay = t; break;
    case 2: ax = r, ay = t; break;
    case 3: ax = r, ay = b; break;
    default: break;
    }
    start(spec, x1, y1, x2, y2, ax, ay, ref_x, ref_y);
}

// Keeps the target at least 15 pixels inside the left and bottom edges. With 1000 units across 500
// pixels the margin is 30, so a target of 20 in a view starting at 0 becomes 30.
void drag_origin(int x1, int y1, int dx, int dy, int* move_x, int* move_y) {
    Canvas* v = view();
    int cx = 0, cy = 0;
    if (v && !io_get_cursor_pos(v, &cx, &cy)) {
        cx = std::max(v->left, v->right);
        cy = std::max(v->top, v->bottom);
    }
    int tx = cx - dx, ty = cy - dy;
    if (v && v->width > 0 && v->height > 0) {
        const long long margin_x = 15LL * (static_cast<long long>(v->right) - v->left) / v->width;
        const long long margin_y = 15LL * (static_cast<long long>(v->top) - v->bottom) / v->height;
        const int min_x = int(std::min(v->left, v->right) + std::llabs(margin_x));
        const int min_y = int(std::min(v->bottom, v->top) + std::llabs(margin_y));
        if (tx < min_x) tx = min_x;
        if (ty < min_y) ty = min_y;
    }
    *move_x = tx - x1;
    *move_y = ty - y1;
}

bool drag_active() { return g_drag.active; }

// Ends the drag without calling any of the caller's hooks.
void drag_cancel() {
    if (!g_drag.active) return;
    blit();
    if (g_drag.image) io_free_bitmap_canvas(g_drag.image);
    g_drag = Drag{};
    ev_hooks().repaint = nullptr;
    menu_lock(0);
}

// Drops the image without blitting, so the view is not touched, and the next cycling drag begins
// at corner 1.
void drag_state_reset() {
    if (g_drag.image) io_free_bitmap_canvas(g_drag.image);
    g_drag = Drag{};
    g_corner = 0;
}
