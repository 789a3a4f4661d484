#pragma once
// How the design is drawn on a Canvas: wires with junction and free-end marks, buses,
// instances with their symbol drawing, pins and attributes, notes, boxes and texts, the
// visible grid, digitised point marks, the fitting of a requested window to the canvas, and
// the vector stroke font in which every text is drawn.
#include "dbsch.h"

struct Canvas;

// Colour indexes of the colour table.
enum : int {
    COL_BACKGROUND = 0,
    COL_GRID = 1,
    COL_MARKER = 2,
    COL_SELECT = 3,
    COL_HILITE = 4,
    COL_PORT = 7,
    COL_PROPERTY = 8,
    COL_NOTE = 9,
    COL_BORDER = 15,
    COL_STRING = 16,
    COL_CONNECTOR = 17,
    COL_SYMBOL = 18,
    COL_WIRE = 19,
    COL_JUNCTION = 20,
    COL_BUNDLE = 21,
};
// The number of named colours the colour dialog lists.
int named_colour_count();

// The drawing colour override: -1 draws each object in its own colours.
void display_set_override(int colour);
int display_override();

// One object, in its own colours (-1) or in one colour for everything drawn.
void display_object(Canvas* c, DesignObject* obj, int colour);
// The box of everything the display draws of the objects, texts and properties included.
bool drawn_extents(DesignObject* list, DbBox* box);
void display_area(Canvas* c, DesignObject* list, int x1, int y1, int x2, int y2);
// What the editor's store holds in an area: the design's objects, or the store of the
// editor's draw_area hook.
void display_design_area(Canvas* c, int x1, int y1, int x2, int y2);
void display_selection(Canvas* c);
void display_selection_list(Canvas* c, DesignObject* first, int colour);
void display_labels(Canvas* c, DesignObject* first, int colour);
// mode: 0 always, 1 plain, 2 to be drawn, 3 hidden.
TextRecord* label_shown(const DesignObject* obj, int mode);

// Fits a requested window (left, bottom, right, top) to the canvas's aspect and the zoom
// limits; 1 when a limit applied.
int zoom_window(const Canvas* c, int* x1, int* y1, int* x2, int* y2);

void draw_polyline(Canvas* c, const PointNode* points);
void draw_app_rect(Canvas* c, int x1, int y1, int x2, int y2);
void draw_port_shape(Canvas* c, int x, int y, int kind, int rotation, int colour_flag);
void display_junction(Canvas* c, int x, int y, int colour);
void display_free_end(Canvas* c, int x, int y, int colour);
void display_point_mark(Canvas* c, int x, int y, int number, int colour);
void display_grid(Canvas* c, int x1, int y1, int x2, int y2, int colour);
void display_note_box(Canvas* c, DesignObject* note);
void draw_text_item(Canvas* c, const char* text, int x, int y, int size, int orientation, int justification,
                    int rotation);
void draw_property(Canvas* c, const PropertyRecord* p, int colour, int x, int y, int rotation);
void draw_vector_text(Canvas* c, const char* text, int x, int y, int size, int orientation, int justification);
// A symbol's display list placed around a centre with a rotation code.
void dlist_draw(Canvas* c, const DisplayElement* list, int cx, int cy, int rotation);
void drop_duplicate_points(int* count, PointNode* first);

// The question about characters the stroke font cannot show, held back while painting:
// asked once the drawing that met them has ended.
void display_ask_deferred();
void display_reset_question();

// The stroke font: glyph of a character code (after the Latin-1 mapping) as strokes.
struct Stroke {
    signed char dx, dy, pen;  // pen 1 draws to, 0 moves to
};
int stroke_glyph_index(unsigned char c);
const Stroke* stroke_glyph(int index, int* count);
