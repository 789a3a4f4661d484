#pragma once
// The symbol editor's pointer interactions on the core's hook slots: the rubber rectangle
// (and the rubber circle of ":arc"), picking with the item under the pointer highlighted, and
// dragging the outline of a box.
#include <functional>

#include "dbsch.h"

extern const char* const PROMPT_CORNER;  // " CORNER   | DRAG/STRETCH |   ABORT"

// Two corners; the done hook receives them (packed as 16-bit pairs, low x, high y).
using RubberDone = void (*)(int first, int second);
enum RubberShape { RUBBER_RECTANGLE, RUBBER_CIRCLE };
inline int pack_point(int x, int y) { return int((std::uint32_t(std::uint16_t(y)) << 16) | std::uint16_t(x)); }
inline int packed_x(int p) { return std::int16_t(std::uint32_t(p) & 0xFFFF); }
inline int packed_y(int p) { return std::int16_t(std::uint32_t(p) >> 16); }

// "\n\aPlease define rectangular area ", the corner prompt and the rectangle.
void ask_rectangle(RubberDone done);
// The rubber input itself; with `from_point` it starts at (x, y) as its first corner.
void rubber_begin(int x, int y, bool from_point, RubberShape shape, RubberDone done);

// Picking: the done hook receives the button's code (4096 left, 8192 middle, 0x4000 right,
// 27 abort) and the item under the pointer, or null. The forget flag forgets the item
// highlighted last.
enum : int { PICK_LEFT = 4096, PICK_MIDDLE = 8192, PICK_RIGHT = 0x4000, PICK_ABORT = 27 };
using PickDone = void (*)(int code, SymbolItem* item);
void zozuv_pick_begin(PickDone done, int forget);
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
