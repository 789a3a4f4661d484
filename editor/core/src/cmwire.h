#pragma once
// Drawing wires through entered points (":wire"), the bus naming mode (":bus") and the naming
// question after a wire, with the point-list input they use.
#include "dbsch.h"

// Gathers the points of a polyline from the digitised points or interactively.
using PointListDone = void (*)(int count, PointNode* points);
void point_list_input(int first_flag, int alignment, const char* abort_text, PointListDone done, PointListDone abort);

void cm_wire(const char* args);
void cm_bus(const char* args);
// Moves one vertex of each wire of the current set.
void cm_rewire(const char* args);

void wire_state_reset();
