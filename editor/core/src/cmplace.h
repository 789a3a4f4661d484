#pragma once
// Placing instances of symbols (":get", ":getex") and bringing the objects of another
// schematic in as a copy (":read"), each dragged as an image to its place or put at a digitised
// point.
#include "dbsch.h"

void cm_get(const char* args);
void cm_getex(const char* args);
void cm_read(const char* args);

// Whether a placement is waiting for its place or name.
bool placement_active();
// The instance a placement has just put down (the only selected object, the newest of the
// design), or null.
DesignObject* just_placed_instance();
// Whether an instance has properties of its own or from its symbol.
bool has_properties(const DesignObject* o);
// The height of a blank in the current text size.
int blank_height();

void place_state_reset();
