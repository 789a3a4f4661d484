/*
 * Brings the editor core up, runs its start-up files, carries its message text out and takes it
 * down again. editor_init puts the hooks in, reads the options and then hands the canvas layer its
 * handlers. The command file and the backup timer have to wait for a canvas, so they stay pending
 * in g_startup until a repaint or the canvas layer calls run_startup_files. Message text passes
 * through output_text, which keeps one unfinished line between calls and gives it to the sink.
 * Running out of memory ends in emergency_end, and editor_cleanup releases the session.
 */
#include "edstart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmoption.h"
#include "cmview.h"
#include "colourtab.h"
#include "dbsch.h"
#include "display.h"
#include "edctx.h"
#include "edevent.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edsettings.h"
#include "edstring.h"
#include "edutil.h"
#include "ipc.h"
#include "menufile.h"
#include "nets.h"
#include "plat/msgbox.h"
#include "rdschsym.h"
#include "typedkeys.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace {

// The object's existence is the pending mark: startup_pending tests the pointer, and
// run_startup_files takes the object over and deletes it.
struct Startup {
    std::string options_file;  // where the options came from, or empty
    bool command_file_done = false;
    bool timer_done = false;
};

bool g_initialised = false;
Startup* g_startup = nullptr;
// Zero silences output_text; "-w" sets the number and output_reset puts 3 back.
int g_output_switch = 3;
// Kept between calls, so a message sent in pieces without a line break goes on growing the same
// line.
std::string g_line;
OutputLineSink g_sink = nullptr;

// Characters past this length are dropped, not carried over to a new line.
constexpr std::size_t kLineMax = 255;

// The shell's command-mode words are not the editor's: "-c" and the word after it, and in a
// command-mode line also "-p" with its word, which there names command mode's circuit folder.
std::string editor_words(const char* command_line) {
    // Splits at blanks alone, and a run of blanks gives no empty words. The end of the text closes
    // the last word, so the loop tests for it after the push.
    std::vector<std::string> words;
    std::string cur;
    for (const char* p = command_line ? command_line : "";; ++p) {
        if (!*p || *p == ' ') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
            if (!*p) break;
            continue;
        }
        cur += *p;
    }
    // A pass of its own, because "-p" may stand before "-c": "-p amp -c run -w 1" leaves "-w 1",
    // while "-p amp -w 1" stays whole.
    bool command_mode = false;
    for (const std::string& w : words) command_mode = command_mode || string_cmpi(w.c_str(), "-c") == 0;
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (string_cmpi(words[i].c_str(), "-c") == 0 || (command_mode && string_cmpi(words[i].c_str(), "-p") == 0)) {
            ++i;
            continue;
        }
        if (!out.empty()) out += ' ';
        out += words[i];
    }
    if (out.size() > 1023) out.resize(1023);
    return out;
}

// Parses the options of "cad.rc" and the words; false when the user chose to exit.
bool read_options(char** words, int count) {
    static const PathOptionSpec specs[] = {{"-w %d", &g_output_switch, nullptr}};
    int argc = count;
    char** argv = words;
    // argc and argv go in by address, so a retry after an error carries on with what the parser
    // left. The program name is passed while argc still equals the starting count.
    for (;;) {
        char* full = nullptr;
        const char* err = path_parse_options(argc == count ? ED_PROGRAM : nullptr, &argc, &argv, &full, 1, specs);
        // The first options file wins. `full` is freed in each pass, so the copy is what
        // run_startup_files later reports.
        if (full && g_startup && g_startup->options_file.empty()) {
            g_startup->options_file = full;
            set_options_file(full);
        }
        nu_free(full);
        if (!err) return true;
        std::string text = std::string(err) + "\n\nExit program?";
        if (editor_box(text.c_str(), plat::MB_YESNO | plat::MB_ICONEXCLAMATION) == ED_ID_YES) return false;
        // The user chose to go on, but no words are left to parse.
        if (argc <= 0) return true;
    }
}

// The schematic saved in the emergency, its undo step committed first (freeing the older one).
void save_schematic(const char* file) {
    undo_next_step();
    char* full = nullptr;
    if (write_sch(file, &full, ed_design.comments, ed_design.tools, ed_design.objects, 0) == WRITE_CANT_WRITE)
        message_outf(WRITE_CANT_WRITE, file, write_error_text());
    nu_free(full);
}

// Called when an allocation fails; "tmpsch" serves a design that has no base name yet.
void out_of_memory() { emergency_end(save_schematic, "tmpsch", ".sch"); }

// While start-up is pending, a paint runs the start-up files and draws nothing itself. They clear
// g_startup before their first step, so a repaint they cause comes past this test and draws.
void repaint(Canvas* canvas, const PaintRect* r) {
    if (g_startup) {
        run_startup_files();
        return;
    }
    int x1, y1, x2, y2;
    // repaint_area takes left, bottom, right, top, so the view's lower left corner is converted
    // first and the upper right one second.
    io_view_to_app(canvas, r->left, r->bottom, &x1, &y1);
    io_view_to_app(canvas, r->right, r->top, &x2, &y2);
    repaint_area(canvas, x1, y1, x2, y2, 0);
    display_ask_deferred();
}

// The editor's own box kinds and buttons of MB_* style bits.
int box_buttons(unsigned type) {
    // The numbers are io_message_box's button sets. 1, the plain OK box, is also the fallback for
    // other styles and is tested again in editor_box_captioned.
    switch (type & plat::MB_TYPEMASK) {
    case plat::MB_OKCANCEL: return 2;
    case plat::MB_ABORTRETRYIGNORE: return 0;
    case plat::MB_YESNOCANCEL: return 5;
    case plat::MB_YESNO: return 4;
    case plat::MB_RETRYCANCEL: return 3;
    default: return 1;
    }
}

// The entries look up the canvas or frame when they are called, so they can be installed before a
// canvas exists and follow a later change of it.
void install_hooks() {
    EdHooks& h = ed_hooks();
    h.message = [](const char* t) { output_text(t, false); };
    h.message_errlog = [](const char* t) { output_text(t, true); };
    h.status = [](int pane, const char* text) { io_status_text(pane, text); };
    h.beep = [] { io_beep(frame_context()); };
    h.locked = [] { return menu_locked(); };
    h.prompt_select = prompt_select;
    // The abort handler is fetched at the time of the call; without one the text is dropped.
    h.abort = [](const char* t) {
        if (TextHook a = ev_hooks().abort) a(t);
    };
    h.ask_text = [](const char* prompt, const char* def, const char* abort_message, EdTextHook done, EdTextHook abort) {
        ask_text(prompt, def, abort_message, done, abort);
    };
    h.char_echo = [](const char* t) { message_out(t); };
    h.repeat_key = repeat_last_command;
    h.redraw_view = [] { cm_redraw(""); };
    h.redraw_view_repaints_all = true;
    h.redraw_area = [](int l, int b, int r, int t) {
        if (Canvas* c = canvas_context()) repaint_area(c, l, b, r, t, 1);
    };
    // Erases by drawing the selection over itself in the background colour.
    h.erase_selection = [] {
        if (Canvas* c = canvas_context()) display_selection_list(c, ed_design.selection, COL_BACKGROUND);
    };
    h.get_extents = [] {
        EdExtents e;
        if (Canvas* c = canvas_context()) io_get_extents(c, &e.left, &e.bottom, &e.right, &e.top);
        return e;
    };
    h.set_extents = [](const EdExtents& e) {
        Canvas* c = canvas_context();
        if (!c) return;
        // zoom_window gets the addresses and may adjust the window, so it works on copies and the
        // canvas takes the result.
        int l = e.left, b = e.bottom, r = e.right, t = e.top;
        zoom_window(c, &l, &b, &r, &t);
        io_set_extents(c, l, b, r, t);
    };
    h.zoom = cm_zoom;
    h.rzoom = cm_rzoom;
    h.variable_changed = menu_update_uses;
    h.report_cursor = report_cursor;
    h.backup_timer_restart = arm_autobackup;
    h.about_box = [] {
        io_about_dialog(frame_context(), "Brevinor Schematic Editor 8.5", "RF and microwave schematic capture");
    };
    h.busy = [] { return ipc_is_busy(); };
    h.design_modified = [] { return ed_design.modified != 0; };
    h.design_changed_notice = [] { ipc_mark_dirty(1); };
    h.draw_object = [](DesignObject* o, int colour) {
        if (Canvas* c = canvas_context()) display_object(c, o, colour);
    };
    h.draw_label = [](DesignObject* o, int colour) {
        if (Canvas* c = canvas_context()) {
            // The override is shared display state, so the value found here is put back after the
            // labels are drawn.
            const int saved = display_override();
            display_set_override(colour);
            display_labels(c, o->sel_owner ? o : nullptr, colour);
            display_set_override(saved);
        }
    };
    h.draw_free_end = [](int x, int y, int colour) { display_free_end(canvas_context(), x, y, colour); };
    h.message_box = editor_box;
    h.captioned_box = editor_box_captioned;
    h.lock_menu = [](bool on) { menu_lock(on ? 1 : 0); };
    nets_install();
}

}  // namespace

void emergency_end(EmergencySave save, const char* fallback_base, const char* extension) {
    // The boxes and the save may run out of memory themselves and come back here through the hook;
    // the inner call then returns at once.
    static bool ending = false;
    if (ending) return;
    ending = true;
    std::string text = "SHUTTING DOWN, NO MEMORY LEFT!\n\n";
    if (!ed_design.modified) {
        text += "Design unchanged, exiting directly.";
        editor_box(text.c_str(), plat::MB_OK | plat::MB_ICONSTOP);
    } else if (const char* dir = backup_dir()) {
        text += "Saving design in backup directory, then\nexiting.";
        editor_box(text.c_str(), plat::MB_OK | plat::MB_ICONSTOP);
        // A null or empty base name takes the fallback: directory "bak" gives "bak", the separator
        // and "tmpsch.sch".
        const char* base = ed_vars.basename && *ed_vars.basename ? ed_vars.basename : fallback_base;
        save((std::string(dir) + PATH_SEP + base + extension).c_str());
    } else {
        text += "No backup directory, cannot backup design,\nexiting now.";
        editor_box(text.c_str(), plat::MB_OK | plat::MB_ICONSTOP);
    }
    // From here on the design_modified hook answers false, also while the window is being
    // destroyed.
    ed_design.modified = 0;
    io_destroy_app(frame_context());
    ending = false;
}

int editor_box(const char* text, unsigned type) { return editor_box_captioned(ED_TITLE, text, type); }

int editor_box_captioned(const char* caption, const char* text, unsigned type) {
    const unsigned icon = type & plat::MB_ICONMASK;
    const int buttons = box_buttons(type);
    // The exclamation and stop icons decide before the buttons do. MB_YESNO with
    // MB_ICONEXCLAMATION gives kind 1 and buttons 4; MB_YESNO alone passes the question icon's own
    // bits as the kind.
    int kind;
    if (icon == plat::MB_ICONEXCLAMATION)
        kind = 1;
    else if (icon == plat::MB_ICONSTOP)
        kind = 2;
    else if (buttons == 1)
        kind = 0;
    else
        kind = int(icon ? icon : plat::MB_ICONQUESTION);
    const unsigned def = type & plat::MB_DEFMASK;
    return io_message_box(frame_context(), caption ? caption : ED_TITLE, kind, text, buttons,
                          def == plat::MB_DEFBUTTON2   ? 2
                          : def == plat::MB_DEFBUTTON3 ? 3
                                                       : 1);
}

int editor_init(const char* command_line) {
    const std::string rest = editor_words(command_line);
    std::string line = std::string(ED_PROGRAM) + (rest.empty() ? "" : " " + rest);
    int count = 0;
    char** words = nullptr;
    install_hooks();
    io_set_editor_settings(schematic_settings());
    if (const char* err = path_split_command_line(line.c_str(), &count, &words)) {
        editor_box(err, plat::MB_OK | plat::MB_ICONSTOP);
        return 1;
    }
    nu_set_oom_hook(out_of_memory);
    // Reset before the options are read, since a reset after them would lose whatever they had put
    // into the lists.
    path_lists_reset();
    builtins_init();
    user_vars_init();
    delete g_startup;
    // Must exist before read_options, which stores the name of the options file in it.
    g_startup = new Startup;
    const bool go_on = read_options(words, count);
    free_array(words);
    if (!go_on) return 1;
    // Handed over after the options were accepted, so a start that the user broke off returns
    // before this step.
    CanvasHandlers handlers{};
    handlers.frame_event = frame_event_handler;
    handlers.canvas_event = canvas_event_handler;
    handlers.repaint = repaint;
    handlers.set_frame = set_frame_context;
    handlers.init_canvas = init_canvas;
    handlers.startup_pending = startup_pending;
    handlers.run_startup = run_startup_files;
    io_set_canvas_handlers(handlers);
    HelpWindowHooks help;
    help.set = help_set_window;
    help.context = help_window_context;
    io_set_help_windows(help);
    g_initialised = true;
    return 0;
}

// There are no words to parse this time. The new Startup makes startup_pending true again, so the
// command file and the timer steps are repeated.
void editor_reparse_options() {
    delete g_startup;
    g_startup = new Startup;
    read_options(nullptr, 0);
}

bool editor_initialised() { return g_initialised; }

CanvasEventFn get_frame_event_handler() { return frame_event_handler; }
CanvasEventFn get_canvas_event_handler() { return canvas_event_handler; }
CanvasPaintFn get_repaint_handler() { return repaint; }

// The context comes first because the hooks find the canvas through it. The view starts 40 units
// wide and high, centred on the origin.
void init_canvas(Canvas* canvas) {
    set_canvas_context(canvas);
    io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
    io_set_extents(canvas, -20, -20, 20, 20);
    io_set_background(canvas, 0);
}

bool startup_pending() { return g_startup != nullptr; }

void run_startup_files() {
    // From here the local pointer owns the object, so a return added before the delete would leak
    // it.
    Startup* s = g_startup;
    if (!s) return;
    g_startup = nullptr;  // the steps below may repaint
    if (!s->options_file.empty()) message_outf("\nCommand line file read from '%s'", s->options_file.c_str());
    if (!s->command_file_done) {
        s->command_file_done = true;
        static const char* const kExt[] = {".rc", nullptr};
        char found[1024];
        if (path_search(ED_PROGRAM, kExt, path_k_list.dirs, found, sizeof found)) {
            // The name becomes part of a command line and is quoted for that; if quoting gives
            // null, the file is passed over.
            char* quoted = command_quote(found);
            if (quoted) {
                std::string cmd = std::string(":source ") + quoted;
                nu_free(quoted);
                run_commands(cmd.c_str());
            }
        }
    }
    if (!s->timer_done) {
        s->timer_done = true;
        // The backup directory is settled before the timer that depends on it is armed.
        backup_dir_init();
        if (Canvas* c = canvas_context()) io_set_backup_timer(c);
        arm_autobackup();
    }
    delete s;
}

void echo_position(int x, int y, int show) {
    char buf[48];
    // The longest pair, two times -2147483648, takes 26 characters and fits.
    std::snprintf(buf, sizeof buf, "(%d, %d)", x, y);
    if (show) status_out(3, buf);
}

void report_cursor() {
    Canvas* c = canvas_context();
    int x, y;
    // The tests stand in this order so that x and y are read only after io_get_cursor_pos has
    // filled them.
    if (c && ed_vars.cursreport == VAR_YES && io_get_cursor_pos(c, &x, &y)) echo_position(x, y, 1);
}

void set_output_sink(OutputLineSink sink) { g_sink = sink; }

// After each run of printable characters the sink gets the whole line so far: "ab" followed by
// "cd\n" sends "ab" and then "abcd". The break sends nothing and just clears the line, so empty
// lines do not reach the sink.
void output_text(const char* text, bool error_log) {
    if (g_output_switch == 0 || !text) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        if (*p == 7) {
            if (ed_vars.beep == VAR_YES && bell_first_in_command()) io_beep(frame_context());
            ++p;
        } else if (*p == '\n' || *p == '\r') {
            // Both characters clear the line, so "\r\n" acts as one break.
            g_line.clear();
            ++p;
        } else if ((*p >= 32 && *p < 127) || *p == '\t') {
            // A tab becomes one blank. Text past the limit is still consumed, or the outer loop
            // would not move on.
            for (; (*p >= 32 && *p < 127) || *p == '\t'; ++p)
                if (g_line.size() < kLineMax) g_line += *p == '\t' ? ' ' : char(*p);
            if (g_sink) g_sink(g_line.c_str(), error_log);
        } else {
            // Other control characters and bytes from 127 up are left out without ending the line.
            ++p;
        }
    }
}

void output_reset() {
    g_line.clear();
    g_output_switch = 3;
}

// Pending start-up work is dropped, not run. The hooks go after the parts whose release might
// still call them, and the memory kept for the session goes last because those parts may point
// into it.
void editor_cleanup() {
    read_release_lists();
    menu_free_all();
    menu_free_tables();
    builtins_free();
    user_vars_free();
    output_reset();
    commands_reset();
    editing_commands_reset();
    command_keys_reset();
    db_free_design();
    for (PathList* l : {&path_rc_list, &path_k_list, &path_symbol_list}) path_list_clear(l);
    write_state_reset();
    delete g_startup;
    g_startup = nullptr;
    g_initialised = false;
    program_reset();
    ed_hooks_reset();
    memdump_free_all();  // what the session kept to free together (the tilde home among them)
}
