#pragma once
// The commands by which a symbol is drawn: ":vector", ":port" and ":invisible" (ports with a
// function and a name), ":report" (a new function and name for selected ports),
// ":rectangle" and ":arc". Each uses points digitised beforehand when there are enough of
// them and asks for the others with the mouse.

// The function of a word by unique prefix ("undefined" 0, "input" 1, "output" 2,
// "bidirectional" 3, case-blind); -1 for none or an ambiguous one.
int port_function_of(const char* word);

// An arc or circle (no end point: a circle) from its centre and start point; null when the
// start point is the centre. Journalled, shown and selected.
struct SymbolItem;
SymbolItem* zozuv_make_arc(int x0, int y0, int x1, int y1, const int* end);
SymbolItem* zozuv_make_rectangle(int x1, int y1, int x2, int y2);

void zozuv_cmd_vector(const char* args);
void zozuv_cmd_port(const char* args);
void zozuv_cmd_invisible(const char* args);
void zozuv_cmd_report(const char* args);
void zozuv_cmd_rectangle(const char* args);
void zozuv_cmd_arc(const char* args);

void draw_state_reset();
