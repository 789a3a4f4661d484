#pragma once
// How the symbol editor draws its items: each kind in its colour of the colour table, lines
// in the style of their brush word, port shapes with their names, the symbol's property
// texts, the redraw of an area, and ":linestyle", which changes an item's style and its
// kind's colour.
#include "dbsch.h"

struct Canvas;

// Colour indexes of the kinds.
enum : int {
    SCOL_PORT_CHANGE = 2,
    SCOL_PROPERTY = 8,
    SCOL_NOTE = 9,
    SCOL_RECT = 10,
    SCOL_VECTOR = 11,
    SCOL_CCHAIN = 12,
    SCOL_ARC = 13,
    SCOL_LABEL = 14,
};
int zozuv_kind_colour(int kind);

// One item, in the core's colour override (-1: the kind's own colours).
void zozuv_display_item(Canvas* c, SymbolItem* item);
// One item in one colour (-1 its own; 0 erases).
void zozuv_draw_item(Canvas* c, SymbolItem* item, int colour);
// A chain (SYM_CHAIN_ITEMS or SYM_CHAIN_SELECTION links) in one colour; -1 draws selected
// items of the items list as they are shown, the others in their own colours.
void zozuv_draw_chain(Canvas* c, SymbolItem* first, int selector, int colour);
// The attributes and every item that touches the area; selected items in colour 3.
void zozuv_redraw_area(Canvas* c, SymbolItem* items, int x1, int y1, int x2, int y2);
// The visible names and texts of a selection chain, notes left out, in one colour.
void zozuv_display_labels_list(Canvas* c, SymbolItem* chain, int colour);
void zozuv_display_prop(Canvas* c, const PropertyRecord* p, int colour, int x, int y, int flag);
// The text that names or labels an item: selector 0 always; 1 when it is not a hidden default
// port name; 2 as 1 and only when shown (size not negative); 3 only a hidden default name.
TextRecord* zozuv_item_text(const SymbolItem* item, int selector);

void zozuv_cmd_linestyle(const char* args);
