#pragma once
// The symbol editor's pointer interactions on the core's hook slots: the rubber circle of
// ":arc", picking with the item under the pointer highlighted, and dragging the outline of a
// box. Rectangles are the core's (ask_rectangle).
#include "cmpick.h"
#include "dbsch.h"

// Corners as the core's rectangle input hands them over (x in the low 16 bits, y above).
inline int pack_point(int x, int y) { return pack_corner(x, y); }
inline int packed_x(int p) {
    int x, y;
    unpack_corner(p, &x, &y);
    return x;
}
inline int packed_y(int p) {
    int x, y;
    unpack_corner(p, &x, &y);
    return y;
}

// The rubber circle of ":arc": a centre (given with `from_point`, else clicked) and a point of
// the circle; the done hook receives the two, packed.
void circle_begin(int x, int y, bool from_point, RectDone done);

// Picking: the done hook receives the button's code (the core's PICK_ codes) and the item
// under the pointer, or null. The forget flag forgets the item highlighted last.
using ItemPickDone = void (*)(int code, SymbolItem* item);
void zozuv_pick_begin(ItemPickDone done, int forget);
void zozuv_pick_hover(int x, int y);
void zozuv_pick_reset();
void zozuv_pick_cancel();

// Dragging a box's outline: origin and size in application units, the grip's offset from the
// origin; each hook receives the point where the box was let go (abort: 0, 0). A missing hook
// just ends the drag.
using DropHook = void (*)(int x, int y);
void zozuv_drag_box(DropHook drop, int x, int y, int width, int height, int dx, int dy, DropHook left, DropHook middle,
                    DropHook right, DropHook abort);
bool zozuv_dragging();

// The pointer's position on the view canvas in application units, or false outside it.
bool cursor_point(int* x, int* y);
