#pragma once
// The drag image: an off-screen picture of the objects being moved, copied or placed,
// exclusive-or blitted over the view as the cursor moves. Every hook receives the drop point
// in design units.
struct Canvas;

using DragPaint = void (*)(Canvas* canvas, int colour);
using DragHook = void (*)(int x, int y);
using DragKey = void (*)(const char* text);

struct DragSpec {
    DragPaint paint = nullptr;
    DragHook left = nullptr, middle = nullptr, right = nullptr, abort = nullptr;
    DragKey rotate = nullptr;  // the key R during the drag
};

// Box in design units; (dx, dy) is where the cursor holds the image, from the box's lower-left
// corner.
void blit_drag(const DragSpec& spec, int x1, int y1, int x2, int y2, int dx, int dy);
// The same, holding the image at the next corner of its box on each start; a left drop is
// reported at the point the plain drag would report.
void blit_drag_cycling(const DragSpec& spec, int x1, int y1, int x2, int y2, int dx, int dy);
// The move that brings a box's first corner to the cursor less the offset, no closer to the
// window's left and bottom edges than 15 pixels.
void drag_origin(int x1, int y1, int dx, int dy, int* move_x, int* move_y);
bool drag_active();
// Ends a running drag without calling a hook (the image is taken away).
void drag_cancel();

void drag_state_reset();
