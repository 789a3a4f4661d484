#pragma once
// Interaction tools that several commands share: the object pick (the object under the cursor
// flashes, a button hands it over), the rubber rectangle (two corners, stretched or dragged),
// and ":symbol", which turns the schematic into a block symbol.
#include "dbsch.h"

// Codes a pick ends with.
enum { PICK_LEFT = 4096, PICK_MIDDLE = 8192, PICK_RIGHT = 0x4000, PICK_ABORT = 27 };
using PickDone = void (*)(int code, DesignObject* obj);
void pick_begin(PickDone done, int forget);
// Whether the last pick was ended from outside (a new command line), not by the user.
bool pick_ended_from_outside();

// Corners travel packed: x in the low 16 bits, y in the high 16 bits.
int pack_corner(int x, int y);
void unpack_corner(int packed, int* x, int* y);
using RectDone = void (*)(int first, int second);
// Asks for a rectangle; with `anchored` the first corner is already (x, y).
void ask_rectangle(RectDone done, int anchored, int x, int y);

void cm_symbol(const char* args);

void pick_state_reset();
