#pragma once
// Which design the window edits: ":empty", ":edit" with the load routine and the question to
// save a changed design first, ":write", ":source" of command files, and the design's names.
using SaveDoneHook = void (*)(const char* argument);

void save_changes_then(SaveDoneHook done, const char* argument, SaveDoneHook abort);
void load_design(const char* path, int from_return);
void set_design_name(const char* path);
// The full path of a design file along the design search list, or null (a new block).
[[nodiscard]] char* find_design_file(const char* name, const char* const* extensions);

void cm_empty(const char* args);
void cm_edit(const char* args);
void cm_subedit(const char* args);
void cm_return(const char* args);
void cm_source(const char* args);
void cm_cd(const char* args);
// ":write": the design saved under the name given, or one asked for.
void cm_write(const char* args);

// How many designs ":subedit" has left that ":return" goes back to.
int hierarchy_depth();
// Back to the top of the hierarchy at once, in the view it had; nothing at top level.
void return_to_top();
// The last start-up command file sourced ("durodid" and more, ".rc"), or null; ":writerc"
// rewrites it.
const char* startup_command_file();
void set_startup_command_file(const char* path);

void load_state_reset();
