#pragma once
// The symbol file as the symbol editor writes it, and the four ways it reaches disk: ":write",
// the automatic backup, the copy buffer of Cut and Copy, and the emergency save when memory
// runs out. Every file is saved whole or not at all (the platform's safe save), so a failed
// write leaves the earlier file as it was and the symbol modified.
#include <string>

#include "dbsch.h"
#include "wrsch.h"

extern const char* const SYM_WRITE_FAILED;  // "\nCan't write file '%s' : %s"

// The file's text for a chain (SYM_CHAIN_ITEMS or SYM_CHAIN_SELECTION); empty, with the
// reason in *why, when the chain holds a text the format cannot carry.
std::string symbol_text(const PropertyRecord* attrs, const TextRecord* comments, const TextRecord* tools,
                        const SymbolItem* first, int selector, std::string* why);

// The full name written (a new block, also in *found when given), or SYM_WRITE_FAILED with
// the cause in zozuv_write_error().
[[nodiscard]] const char* zozuv_write_sym(const char* name, char** found, const PropertyRecord* attrs,
                                          const TextRecord* comments, const TextRecord* tools, const SymbolItem* first,
                                          int selector);
const char* zozuv_write_error();

enum { SYM_WRITE_EXISTING = 1, SYM_WRITE_NEW = 2, SYM_BY_BACKUP = 3, SYM_BY_COMMAND = 4 };
// 1 when the current symbol was written to the file.
int zozuv_write_file(const char* name, int mode, int caller);
void zozuv_write_cmd(const char* name);
// Saves the symbol as ":write name" does (an empty name asks for one) and tells the outcome.
[[nodiscard]] SaveResult zozuv_save_symbol(const char* name);
void zozuv_cmd_write(const char* args);

// Called once a ":write" ends: with "" when it wrote, null when it did not.
using SymWriteDone = void (*)(const char* result);
void zozuv_set_write_done(SymWriteDone hook);

void zozuv_arm_autobackup();
void zozuv_autobackup();
int zozuv_write_copy();
// The copy buffer's file ("~/%copy.sym" made canonical).
std::string zozuv_copy_file();
void zozuv_disaster();

void zozuv_write_reset();
