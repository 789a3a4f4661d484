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
// The height of a blank in the current text size.
int blank_height();

void place_state_reset();
