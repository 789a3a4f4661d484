// The symbol editor's command table, variables, event handlers, point and selection commands,
// and the commands that load a symbol.
#include "symcmd.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cmload.h"
#include "cmoption.h"
#include "cmpick.h"
#include "cmplot.h"
#include "cmrc.h"
#include "cmsmall.h"
#include "cmview.h"
#include "display.h"
#include "edevent.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edsettings.h"
#include "edstart.h"
#include "edstring.h"
#include "menufile.h"
#include "plat/app.h"
#include "plat/msgbox.h"
#include "rdschsym.h"
#include "symdisp.h"
#include "symdraw.h"
#include "syminput.h"
#include "symprop.h"
#include "symstore.h"
#include "symvars.h"
#include "symwrite.h"
#include "typedkeys.h"
#include "undodb.h"
#include "cmset.h"
#include "variables.h"

// zozuv_need_selection passes this on, to be shown if the user ends the picking with nothing
// selected.
const char* const NO_CURRENT_SET = "\n\aNo current set to use.  Command aborted.";

// zozuv_builtins_init ties the editor's own variables to these fields, so the object has to
// outlive their definitions.
SymbolValues sym_vars{};

namespace {

Canvas* canvas() { return canvas_context(); }

// The core's ports of a symbol would go into a store this editor neither shows nor writes.
void sym_import(const char*) { message_out("\n':import': not available in this editor yet"); }

// ---- selection ----

struct Selecting {
    // The command to call again, with args, once there is a selection; message is shown instead if
    // there is none.
    SelectFollow follow = nullptr;
    std::string args, message;
    // Counts items added only. Deselecting does not lower it, so selecting two items and dropping
    // one still reports 2.
    int added = 0;
} g_sel;

// The state is copied and cleared before follow runs, because that command may start a new
// selection and fill g_sel again.
void select_finished() {
    clear_points(0);
    Selecting s = g_sel;
    g_sel = Selecting{};
    if (sym_selection()) {
        if (s.follow) s.follow(s.args.c_str());
    } else if (!s.message.empty()) {
        message_out(s.message.c_str());
    }
}

void select_pick(int code, SymbolItem* item);

// One zozuv_pick_begin serves one pick, so select_pick comes back here after each until the user
// is done.
void pick_again() {
    show_prompt(" SELECT   |   DESELECT   |    DONE");
    zozuv_pick_begin(select_pick, 0);
}

// The left button adds the item, the middle button or an abort drops it, and all three ask for the
// next pick. Any other code ends the selection: the item under the pointer is redrawn in its true
// state, the count is reported and the waiting command runs.
void select_pick(int code, SymbolItem* item) {
    Canvas* c = canvas();
    if (code == PICK_LEFT && item && !zozuv_is_selected(item)) {
        zozuv_select(item);
        zozuv_draw_item(c, item, COL_SELECT);
        ++g_sel.added;
    } else if ((code == PICK_MIDDLE || code == PICK_ABORT) && item && zozuv_is_selected(item)) {
        zozuv_deselect(item);
        zozuv_draw_item(c, item, -1);
    }
    if (code == PICK_LEFT || code == PICK_MIDDLE || code == PICK_ABORT) {
        pick_again();
        return;
    }
    show_prompt(PROMPT_IDLE);
    if (item) zozuv_draw_item(c, item, zozuv_is_selected(item) ? COL_SELECT : -1);
    message_outf("\n  %d items selected", g_sel.added);
    select_finished();
}

// Adds to the selection and never removes. Items already selected are neither redrawn nor counted,
// so an area with five items, two of them selected, reports 3.
void select_in_area(int x1, int y1, int x2, int y2) {
    int added = 0;
    for (SymbolItem* it = sym_items(); it; it = it->next) {
        if (!zozuv_in_area(it, x1, y1, x2, y2) || zozuv_is_selected(it)) continue;
        zozuv_select(it);
        zozuv_draw_item(canvas(), it, COL_SELECT);
        ++added;
    }
    message_outf("\n  %d items selected", added);
}

// Receives each corner as one packed integer. It also releases the menu lock, so whoever starts an
// area selection has to take the lock first.
void areaselect_done(int first, int second) {
    select_in_area(packed_x(first), packed_y(first), packed_x(second), packed_y(second));
    menu_lock(0);
}

// ---- canvas events ----

bool g_release_click = true;
// The left button's press: where it went down, whether it still counts as held, and whether the
// item under it was selected before the press.
struct Press {
    int x = 0, y = 0;
    bool down = false, already = false;
} g_press;

// Looks up just the first word in the current command table; a line whose command is unknown is
// dropped without a message.
void run_if_known(const char* line) {
    char word[64];
    int status = 0;
    if (nth_word(line, 0, word, sizeof word) && lookup_command(word, command_table(), &status)) run_commands(line);
}

// The SELECT role of the left button.
void select_at(int x, int y, bool fresh, bool area_fallback) {
    if (fresh) zozuv_unselect_all();
    SymbolItem* it = zozuv_pick(x, y, sym_items());
    if (it) {
        if (!zozuv_is_selected(it)) {
            zozuv_select(it);
            zozuv_draw_item(canvas(), it, COL_SELECT);
        }
        return;
    }
    if (!area_fallback) return;
    // The lock holds until areaselect_done gives it back.
    menu_lock(1);
    int sx, sy;
    // Snapping may change the count of entered points, so the old count is put back; the
    // rectangle's first corner is not one of them.
    const int count = ed_design.ndigitised;
    zozuv_snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, ed_vars.align, 0);
    ed_design.ndigitised = count;
    ask_rectangle(areaselect_done, 1, sx, sy);
}

void left_press(const CanvasEvent* e, int x, int y) {
    SymbolItem* under = zozuv_pick(x, y, sym_items());
    // This must be noted before select_at changes the selection. Otherwise an item selected by
    // this very press would be deselected on release.
    g_press = Press{x, y, true, under && zozuv_is_selected(under)};
    // Control alone selects only when nothing is selected yet, and Shift alone adds. A plain
    // press, or one with both keys, starts a new selection, except on a selected item, where the
    // whole selection is kept so that it can be dragged.
    const int mods = e->code & (MOD_CONTROL | MOD_SHIFT);
    if (mods == MOD_CONTROL) {
        if (!sym_selection()) select_at(x, y, false, true);
    } else if (mods == MOD_SHIFT) {
        select_at(x, y, false, true);
    } else if (!g_press.already) {
        select_at(x, y, true, true);
    }
    show_prompt(current_prompt().c_str());
}

// Completes a click on an item that was selected before the press: with three items selected,
// pressing and releasing on one leaves two. A drag clears the already flag, so its release
// deselects nothing.
void left_release(int x, int y) {
    if (g_press.already && g_press.down && !menu_locked()) {
        SymbolItem* it = zozuv_pick(x, y, sym_items());
        if (it && zozuv_is_selected(it)) {
            zozuv_deselect(it);
            zozuv_draw_item(canvas(), it, -1);
        }
    }
    g_press = Press{};
    show_prompt(current_prompt().c_str());
}

void double_click(int x, int y) {
    // Passes no area fallback, so a double click on empty space does not start a rectangle.
    if (!sym_selection()) select_at(x, y, false, false);
    SymbolItem* it = sym_selection();
    if (!it) return;
    // With the press forgotten, the release that ends the double click does not deselect the item.
    g_press = Press{};
    const bool texts =
        it->kind == ITEM_PORT || it->kind == ITEM_IPORT || it->kind == ITEM_NOTE || it->kind == ITEM_LABEL;
    run_if_known(texts ? ":txtdlg" : ":property");
}

// Turns a held left button into a move, or with Control into a copy. It needs a selection and no
// other command at work.
void pointer_moved(const CanvasEvent* e, int x, int y) {
    const bool held = (e->code & MOD_LEFT) != 0;
    if (!sym_selection() || !g_press.down || !held || ed_busy()) return;
    // Coordinates are integers, so a shift of one unit on either axis already counts as a drag.
    if (std::abs(x - g_press.x) < 1 && std::abs(y - g_press.y) < 1) return;
    g_press.already = false;
    if (e->code & MOD_CONTROL) {
        ed_vars.cpyinst = 1;
        run_if_known(":copy");
    } else {
        run_if_known(":move");
    }
    // Cleared after the command has started, so that zozuv_pressed_at can still give it the point
    // where the drag began.
    g_press.down = false;
}

// ---- loading ----

struct Pending {
    // The step that waits for the save, with its own copy of the arguments.
    SelectFollow step = nullptr;
    std::string args;
} g_after_save;

// A null result drops the step, so the symbol is not replaced. The pending record is cleared
// before the step runs, which leaves it free for another save.
void after_save(const char* result) {
    Pending p = g_after_save;
    g_after_save = Pending{};
    if (result && p.step) p.step(p.args.c_str());
}

// The question before the symbol is replaced: the step runs once it is saved or let go.
void save_changes_then(SelectFollow step, const char* args) {
    if (!ed_design.modified) {
        step(args);
        return;
    }
    const char* full = ed_vars.fullname && *ed_vars.fullname ? ed_vars.fullname : "(Untitled)";
    const std::string q = std::string(full) + "\nThis symbol has changed.\n\nSave current changes?";
    const int a = ed_message_box(q.c_str(), plat::MB_YESNOCANCEL | plat::MB_ICONEXCLAMATION);
    if (a == ED_ID_CANCEL) {
        message_out("\n\aCommand aborted");
        return;
    }
    if (a == ED_ID_NO) {
        step(args);
        return;
    }
    // Set before the write begins, because the write may call after_save before it returns.
    g_after_save = Pending{step, args ? args : ""};
    zozuv_set_write_done(after_save);
    zozuv_write_cmd(ed_vars.fullname);
}

// Gives "lib" for "lib/and.sym", and an empty string for a name without a separator.
std::string dir_of(const std::string& path) {
    const char* last = path_last_separator(path.c_str());
    return last ? path.substr(0, std::size_t(last - path.c_str())) : std::string();
}

std::string open_dialog() {
    static const char kFilter[] = "Symbol files (*.sym)\0*.sym\0";
    plat::FileDialog dlg(plat::TRUE, ".sym", ed_vars.basename, plat::OFN_HIDEREADONLY | plat::OFN_FILEMUSTEXIST,
                         nullptr, frame_context() ? frame_context()->window : nullptr);
    // The filter holds zero bytes between its parts, so its length is given outright: the array
    // has 28 bytes, and 27 are taken, which keeps the written end zero and drops the one the
    // language adds.
    dlg.m_filter.assign(kFilter, sizeof kFilter - 1);
    if (ed_vars.fullname && *ed_vars.fullname) dlg.m_initialDir = dir_of(ed_vars.fullname);
    return dlg.DoModal() == plat::IDOK ? dlg.GetPathName() : std::string();
}

// The symbol file's name as one word (blanks survive its quotes), or a name from the dialog.
std::string file_argument(const char* args) {
    std::string s = args ? args : "";
    const std::size_t b = s.find_first_not_of(" \t");
    s = b == std::string::npos ? std::string() : s.substr(b);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    if (!s.empty()) {
        // Quotes make a name with blanks one word: my part.sym is wrapped, and nth_word then
        // returns it whole without the quotes.
        if (s.front() != '"') s = "\"" + s + "\"";
        char* w = nth_word(s.c_str(), 0, nullptr, 0);
        s = w ? w : "";
        nu_free(w);
    }
    return s.empty() ? open_dialog() : s;
}

// A list that cannot be set is reported and the caller goes on.
void set_search_list(const char* text) {
    if (const char* err = path_set_list(&path_symbol_list, text)) message_outf("\n%s", err);
}

// Loads a symbol in place of the current one. The caller has already settled unsaved changes, so
// the store is cleared as soon as a name is known; a cancelled dialog returns before that and
// leaves the symbol as it was.
void edit_step(const char* args) {
    const std::string given = file_argument(args);
    if (given.empty()) return;
    zozuv_db_clear();
    // Reading fills the store directly and must not be journalled as edits. The former setting is
    // kept and put back after the read.
    const bool recording = undo_recording();
    undo_set_recording(false);
    const std::string dir = dir_of(given);
    char* old_list = nullptr;
    // For the time of the read, the search list is set from the file's own directory:
    // "lib/and.sym" sets "lib+". The old list text is owned here, so it is restored and then
    // freed.
    if (!dir.empty()) {
        old_list = path_list_text(&path_symbol_list);
        set_search_list((dir + "+").c_str());
    }
    char* full = nullptr;
    int bbox[4];
    int has_attributes = 0;
    const char* r = read_symbol(given.c_str(), &full, &sym_items(), &sym_attributes(), bbox, &has_attributes, SYM_UNIQ,
                                &ed_design.comments, &ed_design.tools);
    if (old_list) {
        set_search_list(old_list);
        nu_free(old_list);
    }
    undo_set_recording(recording);
    std::string name;
    if (r == READ_CANT_READ) {
        const std::string tried = full ? full : given;
        // The read was tried under another name than the one given, so this is reported as an
        // error. The same name back means a new symbol is begun under it.
        if (tried != given) {
            message_out_errlog(("\nCan't read file '" + tried + "' : " + read_error_text()).c_str());
            nu_free(full);
            return;
        }
        // The extension is replaced, not added to, so both "and" and "and.sym" become "and.sym".
        std::string n = given;
        if (char* ext = path_find_ext(n.data())) n.resize(std::size_t(ext - n.data()));
        char* canon = nullptr;
        path_canon((n + ".sym").c_str(), nullptr, &canon, 0);
        name = canon ? canon : n + ".sym";
        nu_free(canon);
        message_out("\nNew file");
    } else {
        // The working directory follows the symbol. A failure is reported, but the load goes on.
        if (!dir.empty() && ::chdir(plat::ResolvePath(dir).c_str()) != 0)
            message_outf("\nCan't change directories to '%s' : %s", dir.c_str(), std::strerror(errno));
        if (r == DB_DONE) {
            name = full ? full : given;
        } else {
            // A read that did not finish may have left items behind, so the store is emptied
            // again.
            zozuv_db_clear();
            name = "\a";
        }
    }
    nu_free(full);
    set_design_name(name.c_str());
    run_commands(":zoom .99");
}

// Only the modified mark is dropped here; the symbol itself stays in the store.
void quit_step(const char*) { ed_design.modified = 0; }

void cm_quit_symbol(const char*) { save_changes_then(quit_step, ""); }

void empty_step(const char*) {
    zozuv_db_clear();
    set_design_name("");
    run_commands(":zoom .99");
}

// ---- :read ----

struct Reading {
    // Items read but not yet placed. They live outside the symbol's store and belong to this
    // record until read_free releases them.
    SymbolItem* items = nullptr;
    SymBox box{};
} g_read;

void read_free() {
    free_item_list(g_read.items);
    g_read = Reading{};
}

// Journalled copies of the read items, moved by an offset, become the selection.
void read_copies(int dx, int dy) {
    // Clearing first makes the selection hold just the new copies. The copies go into the symbol's
    // store, and the read items are freed at the end.
    zozuv_select_clear();
    for (SymbolItem* it = g_read.items; it; it = it->next)
        if (SymbolItem* copy = zozuv_copy_item(it, 0, 0, dx, dy, 0, 0, 1, &sym_items())) zozuv_select(copy);
    zozuv_draw_chain(canvas(), sym_selection(), SYM_CHAIN_SELECTION, COL_SELECT);
    ed_design.modified = 1;
    read_free();
}

void read_dropped(int x, int y) {
    int sx = x, sy = y;
    snap_point(x, y, &sx, &sy, ed_vars.snapgridsize, 0, 0, 0, 0);
    // The offset runs from the box's first corner to the snapped point: a box starting at x 10 and
    // dropped at x 30 moves by 20.
    read_copies(sx - g_read.box.x1, sy - g_read.box.y1);
}

// Serves both abort callbacks of the drag. The store has not been touched by the items yet, so
// freeing them is enough.
void read_abort(int, int) {
    zozuv_select_clear();
    read_free();
}

// The attributes of a read symbol replace those of the same name and join the others.
void merge_attributes(PropertyRecord* read) {
    // Takes over every record of the list, so the caller must not free it. With A and B in the
    // symbol, reading B and C gives A, the new B in the old one's place, and C at the end. A
    // record without a name matches nothing and is appended.
    while (PropertyRecord* p = read) {
        read = p->next;
        p->next = nullptr;
        PropertyRecord** l = &sym_attributes();
        while (*l && !((*l)->name && p->name && std::strcmp((*l)->name, p->name) == 0)) l = &(*l)->next;
        if (*l) {
            PropertyRecord* old = *l;
            p->next = old->next;
            old->next = nullptr;
            free_property(old);
        }
        *l = p;
    }
}

}  // namespace

// ---- the table ----

const CommandTableEntry symbol_command_table[] = {
    {":about", cm_about, 1},
    {":areaselect", zozuv_cmd_areaselect, 1},
    {":cd", cm_cd, 1},
    {":clearpoints", cm_clearpoints, 1},
    {":cload", cm_cload, 1},
    {":color", cm_color, 1},
    {":copy", zozuv_cmd_copy, 0},
    {":copyclip", cm_copyclip, 1},
    {":deletepoint", cm_deletepoint, 1},
    {":delpathdir", cm_delpathdir, 1},
    {":echo", cm_echo, 1},
    {":edit", zozuv_cmd_edit, 0},
    {":empty", zozuv_cmd_empty, 0},
    {":erase", zozuv_cmd_erase, 0},
    {":cut", zozuv_cmd_cut, 0},
    {":help", cm_help, 1},
    {":import", sym_import, 0},
    {":linestyle", zozuv_cmd_linestyle, 0},
    {":mark", cm_mark, 1},
    {":mload", cm_mload, 1},
    {":modtext", zozuv_cmd_modtext, 0},
    {":mousepoint", cm_mousepoint, 1},
    {":move", zozuv_cmd_move, 0},
    {":movetext", zozuv_cmd_movetext, 0},
    {":note", zozuv_cmd_note, 0},
    {":offset", cm_offset, 1},
    {":option", cm_option, 1},
    {":pan", cm_pan, 1},
    {":path", cm_path, 1},
    {":plot", cm_plot, 1},
    {":point", cm_point, 1},
    {":popup", cm_popup, 1},
    {":prompt", cm_prompt, 1},
    {":property", zozuv_cmd_property, 0},
    {":pwd", cm_pwd, 1},
    {":quit", cm_quit_symbol, 0},
    {":read", zozuv_cmd_read, 0},
    {":redraw", cm_redraw, 1},
    {":redrawarea", cm_redrawarea, 1},
    {":relabel", zozuv_cmd_relabel, 0},
    {":remmenu", cm_remmenu, 1},
    {":rotate", zozuv_cmd_rotate, 0},
    {":rzoom", cm_rzoom, 1},
    {":select", zozuv_cmd_select, 0},
    {":set", cm_set, 1},
    {":setupplotter", cm_setupplotter, 1},
    {":sleep", cm_sleep, 1},
    {":source", cm_source, 0},
    {":text", zozuv_cmd_text, 0},
    {":txtdlg", zozuv_cmd_txtdlg, 0},
    {":toggle", cm_toggle, 1},
    {":toolbar", cm_toolbar, 1},
    {":transferfocus", cm_transferfocus, 1},
    {":undo", zozuv_cmd_undo, 0},
    {":unselect", zozuv_cmd_unselect, 1},
    {":view", cm_view, 1},
    {":viewmark", cm_viewmark, 1},
    {":write", zozuv_cmd_write, 0},
    {":writepath", cm_writepath, 1},
    {":writerc", cm_writerc, 1},
    {":xmirror", zozuv_cmd_xmirror, 0},
    {":ymirror", zozuv_cmd_ymirror, 0},
    {":zoom", cm_zoom, 1},
    {":arc", zozuv_cmd_arc, 0},
    {":port", zozuv_cmd_port, 0},
    {":invisible", zozuv_cmd_invisible, 0},
    {":rectangle", zozuv_cmd_rectangle, 0},
    {":report", zozuv_cmd_report, 0},
    {":vector", zozuv_cmd_vector, 0},
    {nullptr, nullptr, 0},
};

// ---- start-up ----

void zozuv_builtins_init() {
    static const char* const kSchematicOnly[] = {
        "nodebase",  "allanglewires", "wirenames", "subcelltext",    "subcellprops",   "subcellports",
        "portnames", "p2pdist",       "cellnames", "readproperties", "libchoice",      "boldbus",
        "autoerc",   "askwnames",     "asksnames", "askpnames",      "componentnames",
    };
    // The shared variables must be defined before the loop can remove those that this editor does
    // not have.
    builtins_init();
    for (const char* name : kSchematicOnly) builtin_remove(name);
    SymbolValues& s = sym_vars;
    builtin_define("brush", VAR_INT, "0", &s.brush, 0, 97, nullptr, "Brush", nullptr);
    builtin_define("invisiblebase", VAR_TEXT, "p", &s.invisiblebase, 0, 0, nullptr, "Base Name for Invisible Ports",
                   nullptr);
    builtin_define("lbrush", VAR_INT, "0", &s.lbrush, 0, 7, nullptr, "Linestyle", nullptr);
    builtin_define("pen", VAR_INT, "0", &s.pen, 0, 9, nullptr, "Plotter pen choice (1 <= integer <= 9)", nullptr);
    builtin_define("properties", VAR_CHOICE, "YES", &s.properties, 0, 0, "NO YES", "Properties visible (YES or NO)",
                   nullptr);
}

// Sets up the editor core: variables first, then the command table, settings, hooks and at last
// the canvas handlers, through which events begin to reach the code set up before. LinkSymbolDll
// calls this after it has set the names.
void zozuv_start() {
    zozuv_builtins_init();
    set_command_table(symbol_command_table);
    io_set_editor_settings(symbol_settings());
    nu_set_oom_hook(zozuv_disaster);
    EdHooks& h = ed_hooks();
    h.commit_undo = zozuv_undo_commit;
    h.backup_timer_restart = zozuv_arm_autobackup;
    h.design_extents = [](int* x1, int* y1, int* x2, int* y2) {
        const SymBox b = zozuv_extents(sym_items(), SYM_CHAIN_ITEMS);
        *x1 = b.x1, *y1 = b.y1, *x2 = b.x2, *y2 = b.y2;
        // False tells the caller that the symbol is empty and the four values describe no drawing.
        return sym_items() != nullptr;
    };
    h.draw_area = [](Canvas* c, int x1, int y1, int x2, int y2) { zozuv_redraw_area(c, sym_items(), x1, y1, x2, y2); };
    // Erasing means drawing the selected items once more in the background colour.
    h.erase_selection = [] { zozuv_draw_chain(canvas(), sym_selection(), SYM_CHAIN_SELECTION, COL_BACKGROUND); };
    h.about_box = [] { io_about_dialog(frame_context(), "Brevinor Symbol Editor 8.5", "Symbol editor"); };
    zozuv_arm_autobackup();
    CanvasHandlers handlers{};
    handlers.frame_event = zozuv_frame_event_handler;
    handlers.canvas_event = zozuv_canvas_event_handler;
    handlers.repaint = get_repaint_handler();
    handlers.set_frame = set_frame_context;
    handlers.init_canvas = init_canvas;
    handlers.startup_pending = startup_pending;
    handlers.run_startup = run_startup_files;
    io_set_canvas_handlers(handlers);
}

// Brings the module's state back to its first values, so that the editor can be started again. The
// store and the read items are freed before the records that refer to a command in progress are
// reset.
void zozuv_cleanup() {
    zozuv_db_clear();
    read_free();
    draw_state_reset();
    zozuv_write_reset();
    g_sel = Selecting{};
    g_after_save = Pending{};
    g_press = Press{};
    g_release_click = true;
    // The text has to be freed before the next line overwrites the pointer to it.
    nu_free(sym_vars.invisiblebase);
    sym_vars = SymbolValues{};
}

// ---- events ----

void zozuv_release_clicks(bool on) { g_release_click = on; }

int zozuv_frame_event_handler(Canvas* c, CanvasEvent* e) {
    // The simulator link's notices do not concern a symbol.
    if (e->type == EV_PRIVATE) return 0;
    return frame_event_handler(c, e);
}

// Sends each event to the running command's hook if there is one, and otherwise to the editor's
// own action, which for most buttons needs an unlocked menu. Keys and help go to the frame handler
// at once. Events handled in the switch then go on to the continuations and deferred questions;
// the default branch leaves without them.
int zozuv_canvas_event_handler(Canvas* c, CanvasEvent* e) {
    if (e->type == EV_CHAR || e->type == EV_KEY_DOWN || e->type == EV_HELP) return zozuv_frame_event_handler(c, e);
    int x = 0, y = 0;
    note_canvas_event(c, e, &x, &y);
    InteractionHooks& h = ev_hooks();
    switch (e->type) {
    case EV_LEFT_DOWN:
        if (h.left)
            h.left(x, y);
        else if (!menu_locked())
            left_press(e, x, y);
        break;
    case EV_LEFT_UP:
        // With g_release_click on, the release counts as a second click, so one press, drag and
        // release can give a command two points.
        if (h.left && g_release_click)
            h.left(x, y);
        else
            left_release(x, y);
        break;
    case EV_LEFT_DOUBLE:
        // A double click during a running command is ignored, not passed on as a point.
        if (ed_busy()) break;
        if (h.left)
            h.left(x, y);
        else if (!menu_locked())
            double_click(x, y);
        break;
    case EV_MOTION:
        if (ed_vars.cursreport == VAR_YES) echo_position(x, y, 1);
        if (h.motion)
            h.motion(x, y);
        else if (!menu_locked())
            pointer_moved(e, x, y);
        break;
    case EV_RIGHT_DOWN:
        if (h.right) {
            // Control and Shift with the right button give the point as a left click first and
            // then the right click, so one press can do both.
            if ((e->code & (MOD_CONTROL | MOD_SHIFT)) == (MOD_CONTROL | MOD_SHIFT) && h.left) h.left(x, y);
            h.right(x, y);
        } else if (!menu_locked()) {
            cm_popup("rsymed");
        }
        break;
    case EV_TIMER: zozuv_autobackup(); break;
    default: return canvas_event_handler(c, e);
    }
    // Continuations wait while the menu is locked, that is, while an interaction is still open.
    if (!menu_locked()) run_continuations();
    display_ask_deferred();
    return 0;
}

// ---- helpers of the commands ----

void zozuv_select_points(SelectFollow follow, const char* args, const char* message) {
    // Takes its own copies of the texts, since the picking goes on after this call has returned.
    g_sel = Selecting{follow, args ? args : "", message ? message : "", 0};
    // An empty symbol has nothing to pick, so the request is dropped and follow is not called.
    if (!sym_items()) {
        g_sel = Selecting{};
        return;
    }
    // Points entered beforehand replace the dialogue: each one picks the item at its place. Two
    // points on one item select it once and count 1, and a point on empty space is skipped.
    if (ed_design.digitised) {
        for (const PointNode* p = ed_design.digitised; p; p = p->next) {
            SymbolItem* it = zozuv_pick(p->x, p->y, sym_items());
            if (!it || zozuv_is_selected(it)) continue;
            zozuv_select(it);
            zozuv_draw_item(canvas(), it, COL_SELECT);
            ++g_sel.added;
        }
        message_outf("\n  %d items selected", g_sel.added);
        select_finished();
        return;
    }
    message_out("\n\aPlease select an item ");
    pick_again();
}

// A command passes itself as self and returns when this gives false; it is then called again with
// the same args once something is selected. With points already entered, that second call may have
// happened before the return.
bool zozuv_need_selection(SelectFollow self, const char* args) {
    if (sym_selection()) return true;
    zozuv_select_points(self, args, NO_CURRENT_SET);
    return false;
}

void zozuv_unselect_all() {
    // The items have to be redrawn while they are still chained as the selection; after the clear
    // they could not be found this way.
    zozuv_draw_chain(canvas(), sym_selection(), SYM_CHAIN_SELECTION, -1);
    zozuv_select_clear();
}

// Adds a newly made item to the current selection and marks the symbol modified. A null item, from
// a failed creation, changes nothing.
void zozuv_made(SymbolItem* it) {
    if (!it) return;
    zozuv_select(it);
    zozuv_draw_item(canvas(), it, COL_SELECT);
    ed_design.modified = 1;
}

void zozuv_clear_points(int at_once) { clear_points(at_once); }

int zozuv_point_count() { return point_count(ed_design.digitised); }

// Leaves x and y untouched and returns false once the button is up or the drag command has been
// started.
bool zozuv_pressed_at(int* x, int* y) {
    if (!g_press.down) return false;
    *x = g_press.x;
    *y = g_press.y;
    return true;
}

// ---- selection commands ----

void zozuv_cmd_select(const char*) { zozuv_select_points(nullptr, "", nullptr); }

void zozuv_cmd_unselect(const char*) { zozuv_unselect_all(); }

void zozuv_cmd_areaselect(const char*) {
    // Locked before the paths part, because areaselect_done unlocks on both.
    menu_lock(1);
    const PointNode* a = ed_design.digitised;
    if (a && a->next) {
        // The coordinates are copied out because clear_points may free the nodes they are in.
        const int x1 = a->x, y1 = a->y, x2 = a->next->x, y2 = a->next->y;
        clear_points(0);
        areaselect_done(pack_point(x1, y1), pack_point(x2, y2));
        return;
    }
    // A single point is not enough for an area, so it is dropped and both corners are asked for.
    if (a) clear_points(0);
    ask_rectangle(areaselect_done, 0, 0, 0);
}

// ---- loading ----

void zozuv_cmd_edit(const char* args) { save_changes_then(edit_step, args); }

void zozuv_cmd_empty(const char*) { save_changes_then(empty_step, ""); }

// Reads a symbol into g_read, apart from the current one, and then places copies of its items. An
// entered point places them at once; without one, a box is dragged and read_dropped or read_abort
// finishes the work.
void zozuv_cmd_read(const char* args) {
    char* first = nth_word(args ? args : "", 0, nullptr, 0);
    std::string name;
    if (first) {
        char* canon = nullptr;
        path_canon(first, nullptr, &canon, 0);
        name = canon ? canon : first;
        nu_free(canon);
        nu_free(first);
    } else {
        name = open_dialog();
    }
    if (name.empty()) return;
    // Frees what an earlier, unfinished read may have left.
    read_free();
    const bool recording = undo_recording();
    undo_set_recording(false);
    char* full = nullptr;
    PropertyRecord* attrs = nullptr;
    int bbox[4];
    // Reading may change uniqueid, so the value is kept and put back; the items read here are only
    // patterns for the copies.
    const int uniq = ed_vars.uniqueid;
    const char* r = read_symbol(name.c_str(), &full, &g_read.items, &attrs, bbox, nullptr, SYM_SKIP_TOOLS);
    ed_vars.uniqueid = uniq;
    undo_set_recording(recording);
    zozuv_undo_commit();
    if (r == READ_CANT_READ)
        message_out_errlog(
            ("\nCan't read file '" + std::string(full ? full : name.c_str()) + "' : " + read_error_text()).c_str());
    nu_free(full);
    // The Paste button sets cpyinst to 1 around its read, so the attributes join the symbol.
    // Either way the list is used up here.
    if (ed_vars.cpyinst)
        merge_attributes(attrs);
    else
        free_property_list(attrs);
    if (r != DB_DONE || !g_read.items) {
        read_free();
        return;
    }
    zozuv_unselect_all();
    g_read.box = zozuv_extents(g_read.items, SYM_CHAIN_ITEMS);
    if (const PointNode* p = ed_design.digitised) {
        // Worked out before clear_points, which may free the node. A point at (50, 40) and a box
        // starting at (10, 20) give an offset of (40, 20).
        const int dx = p->x - g_read.box.x1, dy = p->y - g_read.box.y1;
        clear_points(1);
        read_copies(dx, dy);
        return;
    }
    message_out("\n\aPlease position ... ");
    show_prompt(PROMPT_POINT_POINT);
    int cx = 0, cy = 0;
    // Without a cursor position the items start at the origin.
    if (!cursor_point(&cx, &cy)) cx = cy = 0;
    for (SymbolItem* it = g_read.items; it; it = it->next)
        zozuv_transform(it, 0, 0, cx - g_read.box.x1, cy - g_read.box.y1, 0, 0, 0);
    // The items have just been moved to the cursor, and read_dropped measures its offset from this
    // box, so it must be taken anew.
    g_read.box = zozuv_extents(g_read.items, SYM_CHAIN_ITEMS);
    zozuv_drag_box(read_dropped, g_read.box.x1, g_read.box.y1, g_read.box.x2 - g_read.box.x1,
                   g_read.box.y2 - g_read.box.y1, 0, 0, nullptr, nullptr, read_abort, read_abort);
}
