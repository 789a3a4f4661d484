#pragma once
// ":property": the properties of the wires and instances of the current set, edited through a
// small language of sub-commands or, with no argument, through the Properties dialog. An
// instance's properties are its own merged with its symbol's; editing a symbol's property gives
// the instance its own copy.
#include <string>

void cm_property(const char* args);

// The property the last dialog left as the object's current one (its name and value).
bool property_last_current(std::string* name, std::string* value);

void prop_state_reset();
