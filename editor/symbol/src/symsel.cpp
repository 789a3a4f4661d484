// The commands on the selection: ":erase", ":copy", ":cut", ":move", ":xmirror", ":ymirror"
// and ":rotate".
#include <cstdlib>
#include <string>
#include <vector>

#include "display.h"
#include "edevent.h"
#include "edhooks.h"
#include "edstart.h"
#include "plat/msgbox.h"
#include "symcmd.h"
#include "symdisp.h"
#include "syminput.h"
#include "symstore.h"
#include "symwrite.h"
#include "variables.h"

namespace {

Canvas* canvas() { return canvas_context(); }

// Takes a snapshot, so callers can unlink, free or deselect items while looping without losing
// their place in the sel_next chain.
std::vector<SymbolItem*> selection() {
    std::vector<SymbolItem*> items;
    for (SymbolItem* it = sym_selection(); it; it = it->sel_next) items.push_back(it);
    return items;
}

// Drawing in the background colour takes pixels of what lies under the items too.
void repair(const SymBox& b) {
    if (ed_hooks().redraw_area) ed_hooks().redraw_area(b.x1 - 1, b.y1 - 1, b.x2 + 1, b.y2 + 1);
}

// The area and the item list are taken first, because zozuv_select_clear cuts the sel_next links.
// Deselecting precedes unlinking, since zozuv_unlink_item leaves the selection chain alone and
// frees the item when no journal keeps it.
void erase_selection() {
    const SymBox area = zozuv_extents(sym_selection(), SYM_CHAIN_SELECTION);
    const std::vector<SymbolItem*> items = selection();
    zozuv_draw_chain(canvas(), sym_selection(), SYM_CHAIN_SELECTION, COL_BACKGROUND);
    zozuv_select_clear();
    for (SymbolItem* it : items) zozuv_unlink_item(it, &sym_items());
    ed_design.modified = 1;
    repair(area);
}

// Each selected item turned, mirrored or moved (journalled), shown in the selection colour.
void transform_selection(int mirror, int turns, int dx, int dy, int ox, int oy) {
    const SymBox before = zozuv_extents(sym_selection(), SYM_CHAIN_SELECTION);
    zozuv_draw_chain(canvas(), sym_selection(), SYM_CHAIN_SELECTION, COL_BACKGROUND);
    for (SymbolItem* it : selection()) {
        // The old state must be journalled before zozuv_transform writes to the item, or undo
        // would restore the new position.
        zozuv_undo_keep_item(it, &sym_items(), 0);
        zozuv_transform(it, mirror, turns, dx, dy, ox, oy, 0);
    }
    repair(before);
    zozuv_draw_chain(canvas(), sym_selection(), SYM_CHAIN_SELECTION, COL_SELECT);
    ed_design.modified = 1;
}

// The pivot of a turn or mirror: the first digitised point (the points then go), else the
// centre of the selection.
void pivot(int* x, int* y) {
    if (const PointNode* p = ed_design.digitised) {
        *x = p->x;
        *y = p->y;
        zozuv_clear_points(0);
        return;
    }
    // The sum is made in long long because two large coordinates would overflow an int; edges 10
    // and 25 give 17.
    const SymBox b = zozuv_extents(sym_selection(), SYM_CHAIN_SELECTION);
    *x = int((static_cast<long long>(b.x1) + b.x2) / 2);
    *y = int((static_cast<long long>(b.y1) + b.y2) / 2);
}

// A drop hook receives only the drop point, so the grip is held here from the start of the drag.
struct Dragging {
    int grip_x = 0, grip_y = 0;
} g_drag;

// Drags the selection's outline; the grip is the button's press point on the snap grid, or
// the pointer, or the selection's corner.
void drag_selection(const char* prompt, DropHook drop) {
    const SymBox b = zozuv_extents(sym_selection(), SYM_CHAIN_SELECTION);
    int gx = b.x1, gy = b.y1;
    if (zozuv_pressed_at(&gx, &gy))
        snap_point(gx, gy, &gx, &gy, ed_vars.snapgridsize, 0, 0, 0, 0);
    else if (!cursor_point(&gx, &gy))
        gx = b.x1, gy = b.y1;
    g_drag = Dragging{gx, gy};
    message_out("\n\aPlease position ... ");
    show_prompt(prompt);
    zozuv_drag_box(drop, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, gx - b.x1, gy - b.y1, nullptr, nullptr, nullptr,
                   nullptr);
}

void snapped_drop(int* x, int* y) { snap_point(*x, *y, x, y, ed_vars.snapgridsize, 0, 0, 0, 0); }

// Committing first closes the step collected so far, so one undo takes back this move alone.
void move_by(int dx, int dy) {
    zozuv_undo_commit();
    transform_selection(0, 0, dx, dy, 0, 0);
}

// With the grip at (20,20), a drop that snaps to (50,20) moves the selection by (30,0).
void move_dropped(int x, int y) {
    snapped_drop(&x, &y);
    move_by(x - g_drag.grip_x, y - g_drag.grip_y);
}

// The core's copy drop: the point as it is let go.
void copy_dropped(int x, int y) {
    if (x == g_drag.grip_x && y == g_drag.grip_y &&
        ed_message_box("The copy will completely obscure the\noriginal.\n\nPlace copy atop original?",
                       plat::MB_YESNO | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2) != ED_ID_YES)
        return;
    // A node on the stack is enough: zozuv_place_copies only reads it, during the call.
    PointNode at{x, y, nullptr};
    zozuv_place_copies(sym_selection(), g_drag.grip_x, g_drag.grip_y, &at, 1, SYM_CHAIN_SELECTION, 1);
    ed_design.modified = 1;
}

}  // namespace

void zozuv_cmd_erase(const char*) {
    if (zozuv_need_selection(zozuv_cmd_erase, "")) erase_selection();
}

void zozuv_cmd_copy(const char* args) {
    if (!sym_selection()) {
        zozuv_select_points(zozuv_cmd_copy, "f", NO_CURRENT_SET);
        return;
    }
    if (args && *args) {
        zozuv_write_copy();
        return;
    }
    // The first point is the reference and each later one takes a copy: (0,0), (10,0), (20,5) give
    // two copies, shifted by (10,0) and (20,5). The points are cleared only after
    // zozuv_place_copies has walked them.
    if (zozuv_point_count() >= 2) {
        const PointNode* first = ed_design.digitised;
        zozuv_place_copies(sym_selection(), first->x, first->y, first->next, zozuv_point_count() - 1,
                           SYM_CHAIN_SELECTION, 1);
        zozuv_clear_points(0);
        ed_design.modified = 1;
        return;
    }
    drag_selection("  COPY    |    ABORT     |    DONE", copy_dropped);
}

void zozuv_cmd_cut(const char*) {
    if (!sym_selection()) {
        zozuv_select_points(zozuv_cmd_cut, "f", NO_CURRENT_SET);
        return;
    }
    // The copy is written while the selection still exists; erase_selection empties it.
    zozuv_write_copy();
    erase_selection();
}

void zozuv_cmd_move(const char*) {
    if (!zozuv_need_selection(zozuv_cmd_move, "")) return;
    if (zozuv_point_count() >= 2) {
        const PointNode* a = ed_design.digitised;
        // Only the first two points count, and the shift is worked out before they are cleared:
        // (5,5) and (15,0) give (10,-5).
        const int dx = a->next->x - a->x, dy = a->next->y - a->y;
        zozuv_clear_points(0);
        move_by(dx, dy);
        return;
    }
    drag_selection("  MOVE    |    ABORT     |    DONE", move_dropped);
}

void zozuv_cmd_xmirror(const char*) {
    if (!zozuv_need_selection(zozuv_cmd_xmirror, "")) return;
    int x, y;
    pivot(&x, &y);
    // Negates offsets in y, so with the pivot at y 20 a point at y 30 goes to y 10 and keeps its
    // x.
    transform_selection(MIRROR_Y_OFFSETS, 0, 0, 0, x, y);
}

void zozuv_cmd_ymirror(const char*) {
    if (!zozuv_need_selection(zozuv_cmd_ymirror, "")) return;
    int x, y;
    pivot(&x, &y);
    transform_selection(MIRROR_X_OFFSETS, 0, 0, 0, x, y);
}

void zozuv_cmd_rotate(const char* args) {
    if (!zozuv_need_selection(zozuv_cmd_rotate, args)) return;
    int angle = 90;
    if (args && *args) angle = std::atoi(args);
    // Adds enough whole circles to make the angle non-negative: -90 becomes 270, which is three
    // quarter turns.
    if (angle < 0) angle += 360 * ((-angle + 359) / 360);
    // Rounds to the nearest quarter turn: 44 gives 0, 45 gives 1, and 330 gives 4, which wraps to
    // 0.
    const int turns = ((angle + 45) / 90) % 4;
    // Leaves before pivot is called, so a turn of nothing keeps the digitised points.
    if (turns == 0) return;
    int x, y;
    pivot(&x, &y);
    transform_selection(0, turns, 0, 0, x, y);
}
