#pragma once
// ":property" in the symbol editor: editing the symbol's own properties (the attributes that
// every placed instance inherits) through the letters of the property language.

// The start of an editing pass: the place of the next new property (below the items and the
// lowest attribute, by one blank's height in the current text size plus 3).
void zozuv_prop_begin(int* x, int* y);
// Letter P: the marked attributes hidden, or shown again.
void zozuv_prop_toggle_marked();
void zozuv_cmd_property(const char* args);
const char* zozuv_get_basename();
