#pragma once
// Moving the view over the design (":zoom", ":rzoom", ":view", ":mark", ":viewmark"),
// repainting it (":redraw", ":redrawarea", the repaint of an area), the selection (":select",
// ":areaselect", ":unselect" and the selection behind the left button) and the digitised points
// (":point", ":mousepoint", ":offset", ":deletepoint", ":clearpoints").
#include "dbsch.h"

struct Canvas;

void cm_zoom(const char* args);
void cm_rzoom(const char* args);
void cm_view(const char* args);
void cm_mark(const char* args);
void cm_viewmark(const char* args);
void cm_redraw(const char* args);
void cm_redrawarea(const char* args);
void repaint_area(Canvas* canvas, int x1, int y1, int x2, int y2, int invalidate);

// The design's extents; false (and zeros) for an empty design.
bool design_extents(int* x1, int* y1, int* x2, int* y2);
// Sets the view (fitted to the canvas) and redraws.
void set_view(Canvas* canvas, int x1, int y1, int x2, int y2);

void digitise_point(int x, int y);
// 1: frees the points, their marks stay; 0: deletes them one by one, erasing the marks.
void clear_points(int at_once);
// The point remembered whenever the count of digitised points became 1.
void first_point(int* x, int* y);

// A command that needs a selection hands itself over as the done hook; with digitised points
// the objects there are selected at once, otherwise the user picks them.
using SelectDone = void (*)(const char* argument);
using SelectAbort = void (*)();
void select_at_points(SelectDone done, const char* argument, const char* nothing, SelectAbort abort);
// The SELECT role of the left button; the number of objects selected or found selected.
int select_current_or_area(int unselect_first, int area_fallback);
// Selects (or in deselect mode removes) what lies wholly in the rectangle; the number added.
int select_in_rectangle(int x1, int y1, int x2, int y2);

void cm_select(const char* args);
void cm_areaselect(const char* args);
void cm_unselect(const char* args);
void cm_point(const char* args);
void cm_mousepoint(const char* args);
void cm_offset(const char* args);
void cm_deletepoint(const char* args);
void cm_clearpoints(const char* args);

// Drawing of the current set: highlighted, in its own colours, or drawn away.
void draw_set_highlighted(DesignObject* set);
void draw_set_normal(DesignObject* set);
void undraw_set(DesignObject* set);

void view_state_reset();
