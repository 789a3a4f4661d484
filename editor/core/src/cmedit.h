#pragma once
// The editor's command language: lines of colon commands separated by ";", run by
// run_commands, each dispatched through a command table looked up by unique prefix.
#include <cstddef>
#include <cstdint>
#include "cmquote.h"
#include "plat/types.h"

using CommandHandler = void (*)(const char* args);
using Continuation = void (*)(const char* text);

struct CommandTableEntry {
    const char* name;  // with its colon; null ends the table
    CommandHandler handler;
    std::int32_t flag;  // 1: may run while the editor is busy
};

// The schematic editor's table; the symbol editor installs its own.
extern const CommandTableEntry schematic_command_table[];
void set_command_table(const CommandTableEntry* table);
const CommandTableEntry* command_table();

enum { LOOKUP_FOUND = 0, LOOKUP_UNKNOWN = 1, LOOKUP_AMBIGUOUS = 2 };
const CommandTableEntry* lookup_command(const char* word, const CommandTableEntry* table, int* status);

void run_commands(const char* text);
// What a command line does around its commands, for callers that run a command's function
// directly: the interaction under way ends and the undo step closes before; the project hears
// of a design left changed after.
void command_line_begins();
void command_line_ends();
void post_command(const char* text);
void dispatch_command(const char* text);
void repeat_last_command();
void set_last_command(const char* text);
const char* last_command();
bool command_pending();

void push_continuation(Continuation fn);
void pop_continuation();
Continuation current_continuation();
// What the event layer does after each consumed event: resume while unlocked.
void run_continuations();
// Drops the pending line, the last line and every continuation (tests, editor end).
void commands_reset();
// Forgets the state of every command that interacts: selections, drags, placements, property
// editing, wiring (tests, editor end).
void editing_commands_reset();

// Runs ":mload" with the name (at most 24 characters); the menu that the command built.
[[nodiscard]] plat::HMENU io_load_menu_file(const char* name);

// Window help contexts: the layer registers a window at index 0 to 4.
void help_set_window(int index, const void* window);
int help_window_context(const void* window);

void cm_about(const char* args);
void cm_help(const char* args);
