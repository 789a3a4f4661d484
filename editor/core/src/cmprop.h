#pragma once
// ":property": the properties of the wires and instances of the current set, edited through a
// small language of sub-commands or, with no argument, through the Properties dialog. An
// instance's properties are its own merged with its symbol's; editing a symbol's property gives
// the instance its own copy.
#include <string>

#include "dbsch.h"
#include "edio.h"

void cm_property(const char* args);

// A property list that belongs to no design object (the symbol editor's own attributes): the
// Properties dialog edits it in place, new properties go at (x, y) and below, and `draw` shows
// one of its texts on a canvas in a colour (COL_BACKGROUND erases, COL_PROPERTY shows).
struct PropertyListTarget {
    PropertyRecord** list = nullptr;
    int x = 0, y = 0;
    void (*draw)(Canvas* c, const PropertyRecord* p, int colour) = nullptr;
    const char* name = nullptr;  // what the dialog names the list by (its element help too)
};
void property_dialog_on_list(const PropertyListTarget& target);

// The property the last dialog left as the object's current one (its name and value).
bool property_last_current(std::string* name, std::string* value);

void prop_state_reset();
