#pragma once
// Commands on the current set: mirror, rotate, move, copy, cut, erase, and the activation
// state of instances. A command without a current set lets the user pick one and runs again.
#include "dbsch.h"

void cm_xmirror(const char* args);
void cm_ymirror(const char* args);
void cm_rotate(const char* args);
// With a null argument (a drag begun with the mouse) the set follows the cursor.
void cm_move(const char* args);
void cm_copy(const char* args);
void cm_cut(const char* args);
void cm_erase(const char* args);
void cm_deactivate(const char* args);
void cm_deactivatex(const char* args);
void cm_activate(const char* args);

// The pivot of a set: the first digitised point (the points are then cleared), else the
// reference point of its first instance, else the centre of its box.
void set_pivot(DesignObject* set, int* x, int* y);
// Moves the current set by an offset as one unit of undo, aligned, reconnected and redrawn.
void move_set(int dx, int dy);
// Prints the free-end warning once for every wire of the set with a free end.
void warn_free_ends(DesignObject* set);

// The press point of a drag begun with the mouse on a selected object.
void set_drag_press(bool pressed, int x, int y);

void xform_state_reset();
