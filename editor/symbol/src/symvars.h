#pragma once
// The settings only the symbol editor has, beside the core's built-in values (ed_vars): the
// brush word of new lines, the base of invisible port names, the line style of the options
// dialog, the plotter pen and whether property texts are drawn.
#include <cstdint>

struct SymbolValues {
    std::int32_t brush, lbrush, pen, properties;
    char* invisiblebase;
};
extern SymbolValues sym_vars;

// Defines the symbol editor's 50 built-in variables in place of the core's (at start-up, after
// the core's own set-up).
void zozuv_builtins_init();
