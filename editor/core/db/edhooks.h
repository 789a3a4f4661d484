#pragma once
// The narrow interfaces through which the editor core reaches what lies outside it: the
// Program Messages pane and the Error Log, the status panes, the interaction state of the
// event layer (menu lock, abort, text requests), the display and the drawing canvas, help,
// the simulator link and the project link. The window layer fills them; tests install
// recorders. Every slot may be empty: an empty slot does nothing (or answers "no").
#include <functional>
#include <string>

struct DesignObject;
struct Canvas;

struct EdExtents {
    int left = -20, bottom = -20, right = 20, top = 20;
};

using EdTextHook = std::function<void(const char* text)>;

struct EdHooks {
    // Output.
    std::function<void(const char* text)> message;         // Program Messages pane
    std::function<void(const char* text)> message_errlog;  // Error Log lines
    std::function<void(int pane, const char* text)> status;
    std::function<void()> beep;

    // Interaction state of the event layer.
    std::function<bool()> locked;                 // the menu is locked for an interaction
    std::function<void(const char* text)> abort;  // the abort slot of the interaction, when set
    std::function<void()> prompt_select;          // idle prompt, hooks cleared, one lock level released
    // One line of text. The prompt is a format whose "%s" conversions take the default (and
    // nothing else); done receives the answer, abort is called when it is refused.
    std::function<void(const char* prompt, const char* def, const char* abort_message, EdTextHook done,
                       EdTextHook abort)>
        ask_text;
    std::function<void(const char* text)> char_echo;  // the character hook's echo of a typed ":"
    std::function<void()> repeat_key;                 // the blank key: REPEAT of the event layer

    // Display and canvas.
    std::function<void()> redraw_view;
    std::function<void(int left, int bottom, int right, int top)> redraw_area;
    std::function<void()> erase_selection;  // selected objects drawn away before the selection empties
    // redraw_view paints the whole view afresh from its background, so that what is drawn just
    // before it never shows.
    bool redraw_view_repaints_all = false;
    std::function<EdExtents()> get_extents;
    std::function<void(const EdExtents&)> set_extents;
    std::function<void(const char* args)> zoom;   // the ":zoom" handler
    std::function<void(const char* args)> rzoom;  // the ":rzoom" handler

    // Settings that other modules act on.
    std::function<void(const char* name)> variable_changed;  // user-menu labels that use it
    std::function<void()> report_cursor;
    std::function<void()> backup_timer_restart;

    // Help and the about box.
    std::function<void(int kind, int context)> help;
    std::function<void()> about_box;

    // Simulator and project links.
    std::function<bool()> busy;
    std::function<bool()> design_modified;
    std::function<void()> design_changed_notice;

    // Design database and files.
    // colour -1: the object's own colours; 0 erases.
    std::function<void(DesignObject* obj, int colour)> draw_object;
    std::function<void(DesignObject* obj, int colour)> draw_label;
    std::function<void(int x, int y, int colour)> draw_free_end;
    std::function<void(const char* symbol_path)> forget_symbol_doc;  // the view's documentation window
    // The editor's boxes; answers with the editor's codes (OK 14, Cancel 11, Yes 16, No 13).
    // An empty slot answers Cancel for a question and OK otherwise.
    std::function<int(const char* text, unsigned type)> message_box;
    // A box under its own caption (null: the editor title); a null text shows the reason of the
    // last printer failure. An empty slot asks message_box.
    std::function<int(const char* caption, const char* text, unsigned type)> captioned_box;
    // The save and open dialogs: the chosen name, or empty when cancelled.
    std::function<std::string(const char* filter, const char* pattern)> save_dialog;
    std::function<std::string(const char* filter, const char* pattern)> open_dialog;
    // The outside translator that upgrades an old schematic in place; 0 when it ran.
    std::function<int(const char* path)> run_translator;
    std::function<void(bool on)> lock_menu;  // lock or unlock the menu bar around a backup

    // The store another editor keeps in place of the design database (empty slots: the
    // database's): its extents (false when empty), the drawing of what touches an area, and
    // the end of the undo step that every new command line makes.
    std::function<bool(int* x1, int* y1, int* x2, int* y2)> design_extents;
    std::function<void(Canvas* canvas, int x1, int y1, int x2, int y2)> draw_area;
    std::function<void()> commit_undo;
};

EdHooks& ed_hooks();
// Empties every slot (tests start from here).
void ed_hooks_reset();

// The core's message output and its Error Log variant.
void message_out(const char* text);
void message_out_errlog(const char* text);
// printf-style convenience over message_out.
void message_outf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void status_out(int pane, const char* text);
bool ed_locked();
bool ed_busy();

// The editor's message-box answers.
enum {
    ED_ID_ABORT = 10,
    ED_ID_CANCEL = 11,
    ED_ID_IGNORE = 12,
    ED_ID_NO = 13,
    ED_ID_OK = 14,
    ED_ID_RETRY = 15,
    ED_ID_YES = 16
};
int ed_message_box(const char* text, unsigned type);
int ed_captioned_box(const char* caption, const char* text, unsigned type);
