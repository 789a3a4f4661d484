#pragma once
// What a command asks of the user: the slots its points, keys and repaints go to, the prompt
// line that names the buttons' roles, the menu lock, the text-entry request, the rubber-band
// polyline input, and the point and kind of the last canvas event. The canvas event handlers
// above the commands read them.
#include <functional>
#include <string>

#include "dbsch.h"
#include "edio.h"

using PointHook = void (*)(int x, int y);
using TextHook = void (*)(const char* text);
using RepaintHook = void (*)();

struct InteractionHooks {
    PointHook left, middle, right, motion;
    TextHook character, abort, rotate;
    RepaintHook repaint;
};
InteractionHooks& ev_hooks();
void ev_clear_hooks(bool keep_repaint);
// Whether a left-button release goes to the left hook (":wire" turns it off while entering).
void ev_set_release_to_hook(bool on);
bool ev_release_to_hook();

extern const char* const PROMPT_IDLE;         // " SELECT   |    REPEAT    |    MENU"
extern const char* const PROMPT_POINT_ABORT;  // "  POINT   |     ABORT    |   ABORT"
extern const char* const PROMPT_POINT_DONE;   // "  POINT   |    BACKUP    |    DONE"
extern const char* const PROMPT_POINT_POINT;  // "  POINT   |     POINT    |   ABORT"
const std::string& current_prompt();

void prompt_select();
void abort_interaction();
void menu_lock(int flag);
bool menu_locked();
void show_prompt(const char* text);
// The current point shown in status pane 1.
void set_current_point(int x, int y);

void ask_text(const char* prompt, const char* def, const char* abort_message, std::function<void(const char*)> done,
              std::function<void(const char*)> abort);
bool text_request_shown();

using PolylineDone = void (*)(int count, PointNode* points);
void polyline_begin(int x, int y, int first_point, int snap_mode, PolylineDone finish);
void space_key_hook(const char* text);

const char* property_find(const char* name, PropertyRecord* list, PropertyRecord** record);

// The mouse position of the last event, in application units, and the kind of that event.
void last_event_point(int* x, int* y);
int last_event_type();
// A canvas event taken as the last one (its type, and its point in design units, given back in
// x and y): every editor's handler notes its events so, for the tools that ask what came last.
void note_canvas_event(Canvas* c, const CanvasEvent* e, int* x, int* y);

// Forgets every request and slot (tests, editor end).
void input_reset();
