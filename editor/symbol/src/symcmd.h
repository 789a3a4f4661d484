#pragma once
// The symbol editor's command set: its command table and built-in variables, its canvas and
// frame event handlers, the selection, transform and text commands and the commands that say
// which symbol the window edits (":edit", ":read", ":empty").
#include "cmedit.h"
#include "dbsch.h"
#include "edio.h"

extern const CommandTableEntry symbol_command_table[];

// After the core's start-up: the symbol editor's variables, commands, handlers and hooks in
// place of the schematic editor's.
void zozuv_start();
// Frees the editor's globals (the core's clean-up follows).
void zozuv_cleanup();

int zozuv_canvas_event_handler(Canvas* canvas, CanvasEvent* event);
int zozuv_frame_event_handler(Canvas* canvas, CanvasEvent* event);
// Whether a left-button release counts as a click for the left hook (off while ":vector"
// gathers its points).
void zozuv_release_clicks(bool on);

// Commands that need a selection: with none, an interactive selection runs first and calls
// the command again with its arguments; when it ends empty the message is printed.
using SelectFollow = void (*)(const char* args);
extern const char* const NO_CURRENT_SET;  // "\n\aNo current set to use.  Command aborted."
void zozuv_select_points(SelectFollow follow, const char* args, const char* message);
// True when something is selected; otherwise the selection above starts.
bool zozuv_need_selection(SelectFollow self, const char* args);
// The selection drawn in its items' own colours and emptied.
void zozuv_unselect_all();
// A new item shown and made the selection; the symbol is modified.
void zozuv_made(SymbolItem* item);
// The digitised points cleared, at once or one by one (their marks erased).
void zozuv_clear_points(int at_once);
// The number of digitised points.
int zozuv_point_count();
// Where the left button went down, when a drag of the selection started from that press.
bool zozuv_pressed_at(int* x, int* y);

void zozuv_cmd_select(const char* args);
void zozuv_cmd_unselect(const char* args);
void zozuv_cmd_areaselect(const char* args);
void zozuv_cmd_erase(const char* args);
void zozuv_cmd_copy(const char* args);
void zozuv_cmd_cut(const char* args);
void zozuv_cmd_move(const char* args);
void zozuv_cmd_xmirror(const char* args);
void zozuv_cmd_ymirror(const char* args);
void zozuv_cmd_rotate(const char* args);
void zozuv_cmd_text(const char* args);
void zozuv_cmd_txtdlg(const char* args);
void zozuv_cmd_relabel(const char* args);
void zozuv_cmd_movetext(const char* args);
void zozuv_cmd_modtext(const char* args);
void zozuv_cmd_note(const char* args);
void zozuv_cmd_edit(const char* args);
void zozuv_cmd_empty(const char* args);
void zozuv_cmd_read(const char* args);
