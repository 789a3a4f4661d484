#pragma once
// Symbol files written by the schematic editor: the symbol of the current schematic with one
// port per hierarchy connector, and the symbol of a user block.
#include <string>

#include "dbsch.h"

// 0 written, 1 the file (name + ".sym") cannot be written.
[[nodiscard]] int write_symbol_from_design(const char* name, int x1, int y1, int x2, int y2, DesignObject* list);
void write_own_symbol(CellDefinition* cell);
void write_user_block(const char* answer);
