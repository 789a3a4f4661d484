/*
 * Cuts command lines at their semicolons and runs the parts in order. run_commands keeps the line
 * in g_pending and passes each part to dispatch_command, which finds the table row, expands
 * variables and calls the handler. When a command locks the editor to wait for the user, the loop
 * stops with the rest of the line still pending, and run_continuations resumes it later through
 * the continuation stack. A function that wants to be resumed has to be pushed first and must pop
 * itself when it is called again.
 */
#include "cmedit.h"

#include "cmfind.h"
#include "cmload.h"
#include "cmnote.h"
#include "cmoption.h"
#include "ipc.h"
#include "cmpick.h"
#include "cmplot.h"
#include "cmplace.h"
#include "cmprop.h"
#include "cmrc.h"
#include "cmsmall.h"
#include "cmtext.h"
#include "cmview.h"
#include "cmwire.h"
#include "cmxform.h"
#include "erc.h"
#include "cmimport.h"
#include "dragimg.h"
#include "menufile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edprogram.h"
#include "edstring.h"
#include "typedkeys.h"
#include "undodb.h"
#include "cmset.h"
#include "variables.h"
#include "wrsch.h"

// The schematic editor's command table, in its order; flag 1: may run while the editor is busy.
const CommandTableEntry schematic_command_table[] = {
    {":about", cm_about, 1},
    {":areaselect", cm_areaselect, 1},
    {":cd", cm_cd, 1},
    {":clearpoints", cm_clearpoints, 1},
    {":cload", cm_cload, 1},
    {":color", cm_color, 1},
    {":copy", cm_copy, 0},
    {":copyclip", cm_copyclip, 1},
    {":deletepoint", cm_deletepoint, 1},
    {":delpathdir", cm_delpathdir, 1},
    {":deactivate", cm_deactivate, 0},
    {":activate", cm_activate, 0},
    {":deactivatex", cm_deactivatex, 0},
    {":echo", cm_echo, 1},
    {":edit", cm_edit, 0},
    {":empty", cm_empty, 0},
    {":erase", cm_erase, 0},
    {":cut", cm_cut, 0},
    {":help", cm_help, 1},
    {":import", cm_import, 0},
    {":linestyle", cm_linestyle, 0},
    {":mark", cm_mark, 1},
    {":mload", cm_mload, 1},
    {":modtext", cm_modtext, 0},
    {":mousepoint", cm_mousepoint, 1},
    {":move", cm_move, 0},
    {":movetext", cm_movetext, 0},
    {":note", cm_note, 0},
    {":offset", cm_offset, 1},
    {":option", cm_option, 1},
    {":pan", cm_pan, 1},
    {":path", cm_path, 1},
    {":plot", cm_plot, 1},
    {":point", cm_point, 1},
    {":popup", cm_popup, 1},
    {":prompt", cm_prompt, 1},
    {":property", cm_property, 0},
    {":pwd", cm_pwd, 1},
    {":quit", cm_quit, 0},
    {":read", cm_read, 0},
    {":redraw", cm_redraw, 1},
    {":redrawarea", cm_redrawarea, 1},
    {":relabel", cm_relabel, 0},
    {":remmenu", cm_remmenu, 1},
    {":rotate", cm_rotate, 0},
    {":rzoom", cm_rzoom, 1},
    {":select", cm_select, 0},
    {":set", cm_set, 1},
    {":setupplotter", cm_setupplotter, 1},
    {":sleep", cm_sleep, 1},
    {":source", cm_source, 0},
    {":text", cm_text, 0},
    {":txtdlg", cm_txtdlg, 0},
    {":txtsizedlg", cm_txtsizedlg, 0},
    {":toggle", cm_toggle, 1},
    {":toolbar", cm_toolbar, 1},
    {":transferfocus", cm_transferfocus, 1},
    {":undo", cm_undo, 0},
    {":unselect", cm_unselect, 1},
    {":view", cm_view, 1},
    {":viewmark", cm_viewmark, 1},
    {":write", cm_write, 0},
    {":writepath", cm_writepath, 1},
    {":writerc", cm_writerc, 1},
    {":xmirror", cm_xmirror, 0},
    {":ymirror", cm_ymirror, 0},
    {":zoom", cm_zoom, 1},
    {":analyse", cm_analyse, 0},
    {":block", cm_block, 0},
    {":bus", cm_bus, 0},
    {":exec", cm_exec, 1},
    {":findlabel", cm_findlabel, 1},
    {":findsymbol", cm_findsymbol, 1},
    {":findbyprop", cm_findbyprop, 1},
    {":get", cm_get, 0},
    {":getex", cm_getex, 0},
    {":next", cm_next, 1},
    {":node", cm_node, 1},
    {":qcheck", cm_qcheck, 0},
    {":return", cm_return, 0},
    {":rewire", cm_rewire, 0},
    {":smithtool", cm_smithtool, 0},
    {":filtertool", cm_filtertool, 0},
    {":subedit", cm_subedit, 0},
    {":symbol", cm_symbol, 0},
    {":wire", cm_wire, 0},
    {nullptr, nullptr, 0},
};

namespace {
const CommandTableEntry* g_table = schematic_command_table;
// The line being run, as an owned copy; null when no part is left.
char* g_pending = nullptr;
// The part to run next, counted from 1. It has already moved on while a command runs, so a resumed
// line goes on with the following part.
int g_next = 0;
char* g_last = nullptr;
// The continuation to call next; g_stack holds only those beneath it, the latest at the back.
Continuation g_current = nullptr;
std::vector<Continuation> g_stack;
const void* g_help_windows[5] = {};
// Matched to g_help_windows by index.
const int kHelpWindowIds[5] = {4355, 4353, 4354, 4357, 4356};

// The copy is made before the old string is freed, so text may be the slot's own string. A null
// text empties the slot.
void replace(char** slot, const char* text) {
    char* copy = text ? string_dup(text) : nullptr;
    nu_free(*slot);
    *slot = copy;
}

// Part n (from 1) of a line: ";" separates unless an "@" stands before it, which is dropped.
bool line_part(const char* line, int n, std::string& out) {
    // In ":a;:b@;c" part 1 is ":a", part 2 is ":b;c" and there is no part 3. Nothing between two
    // semicolons is still a part, with an empty text.
    int index = 1;
    out.clear();
    for (const char* p = line;; ++p) {
        if (*p == ';' && p > line && p[-1] == '@' && index == n) {
            // The "@" was appended one step earlier, so out is not empty and the semicolon takes
            // its place.
            out.back() = ';';
            continue;
        }
        if (*p == ';' && !(p > line && p[-1] == '@')) {
            if (index == n) return true;
            ++index;
            continue;
        }
        if (!*p) return index == n;
        if (index == n) out += *p;
    }
}

void run_set(const char* text) { cm_set(text); }
}  // namespace

void set_command_table(const CommandTableEntry* table) { g_table = table ? table : schematic_command_table; }
const CommandTableEntry* command_table() { return g_table; }

// An exact name wins at once even when longer names begin with it: ":copy" is found despite
// ":copyclip", while ":cop" is ambiguous. Otherwise the word must begin exactly one row. Case
// counts, and the loop relies on the null name that ends the table.
const CommandTableEntry* lookup_command(const char* word, const CommandTableEntry* table, int* status) {
    std::size_t len = std::strlen(word);
    const CommandTableEntry* hit = nullptr;
    int matches = 0;
    for (const CommandTableEntry* row = table; row->name; ++row) {
        if (std::strncmp(word, row->name, len) != 0) continue;
        if (std::strlen(row->name) == len) {
            *status = LOOKUP_FOUND;
            return row;
        }
        hit = row;
        ++matches;
    }
    *status = matches == 1 ? LOOKUP_FOUND : matches ? LOOKUP_AMBIGUOUS : LOOKUP_UNKNOWN;
    return matches == 1 ? hit : nullptr;
}

namespace {

// A word as the user knows it: a control character typed in the view is the key that made it.
std::string shown_word(const char* word) {
    std::string out;
    for (const char* p = word; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Code 3, for example, is shown as "Ctrl+C".
        if (c >= 1 && c <= 26)
            out += std::string("Ctrl+") + char('A' + c - 1);
        else
            out += char(c);
    }
    return out;
}

}  // namespace

void dispatch_command(const char* text) {
    while (*text && is_command_space(*text)) ++text;
    char* word = nth_word(text, 0, nullptr, 0);
    if (!word) return;
    int status = 0;
    const CommandTableEntry* row = lookup_command(word, g_table, &status);
    if (!row) {
        message_out("\n'");
        message_out(shown_word(word).c_str());
        message_out(status == LOOKUP_AMBIGUOUS ? "': Ambiguous command" : "': No such command");
        nu_free(word);
        return;
    }
    // The leading blanks are gone, so the word starts at text[0] and its length leads to the
    // arguments. The length test keeps the pointer inside the text.
    std::size_t skip = std::strlen(word);
    const char* rest = std::strlen(text) >= skip ? text + skip : "";
    int count = 0;
    char* args = expand_variables(rest, &count, nullptr);
    if (!args) {
        nu_free(word);
        return;
    }
    // With a negative count, args holds the name of the bad variable and not the expanded text.
    if (count < 0) {
        message_outf("\nIllegal variable name: %s", args);
        message_out("\n\aCommand aborted");
    } else {
        const char* a = args;
        while (*a && is_command_space(*a)) ++a;
        // While the editor is busy, a command with flag 0 is passed over without a message, except
        // ":property" without arguments.
        if (!ed_busy() || row->flag == 1) {
            row->handler(a);
        } else if (std::strcmp(row->name, ":property") == 0 && !*a) {
            // While the simulator is busy the property display opens for viewing only.
            run_set("propertymode view");
            row->handler(a);
            run_set("propertymode");
        }
    }
    nu_free(word);
    nu_free(args);
}

void push_continuation(Continuation fn) {
    // A null g_current is not stacked, so the stack holds only functions that can be called.
    if (g_current) g_stack.push_back(g_current);
    g_current = fn;
}

void pop_continuation() {
    if (g_stack.empty()) {
        g_current = nullptr;
        return;
    }
    g_current = g_stack.back();
    g_stack.pop_back();
}

Continuation current_continuation() { return g_current; }

void command_line_begins() {
    bell_command_begins();
    if (ed_hooks().commit_undo)
        ed_hooks().commit_undo();
    else
        undo_next_step();
    if (ed_hooks().abort) ed_hooks().abort("");
    // Continuations left by an interrupted line would otherwise be resumed once the new line has
    // ended.
    g_stack.clear();
    if (ed_hooks().prompt_select) ed_hooks().prompt_select();
}

void command_line_ends() {
    if (ed_hooks().design_modified && ed_hooks().design_modified() && ed_hooks().design_changed_notice)
        ed_hooks().design_changed_notice();
}

// With a text, a new line starts and replaces one still pending; with null, the pending line
// resumes. If the first command of ":wire;:redraw" leaves the editor locked, the loop ends with
// g_next at 2; the later call with null pops the entry pushed for that command and runs ":redraw".
void run_commands(const char* text) {
    if (text) {
        command_line_begins();
        replace(&g_pending, text);
        replace(&g_last, text);
        g_next = 1;
    } else {
        pop_continuation();
    }
    // A separate copy, because a command may itself call run_commands, which frees g_pending while
    // this text is still in use.
    std::string part;
    // Tested again for each part: a nested call that runs to its end leaves g_pending null, which
    // ends this loop too.
    while (g_pending) {
        if (!line_part(g_pending, g_next++, part)) {
            nu_free(g_pending);
            g_pending = nullptr;
            break;
        }
        // Pushed before the command runs, so that a continuation pushed by the command lies above
        // it and is called first.
        push_continuation(run_commands);
        dispatch_command(part.c_str());
        // The entry stays in place here; the resuming call pops it.
        if (ed_locked()) break;
        pop_continuation();
    }
    command_line_ends();
}

void post_command(const char* text) { run_commands(text); }

void repeat_last_command() {
    if (!g_last) return;
    // run_commands replaces g_last, so it is given a copy.
    std::string copy = g_last;
    run_commands(copy.c_str());
}

void set_last_command(const char* text) { replace(&g_last, text); }
const char* last_command() { return g_last; }
bool command_pending() { return g_pending != nullptr; }

// Each continuation has to pop itself or lock the editor, as run_commands does by popping first;
// one that did neither would be called without end.
void run_continuations() {
    while (g_current && !ed_locked()) g_current(nullptr);
}

void commands_reset() {
    nu_free(g_pending);
    nu_free(g_last);
    g_pending = g_last = nullptr;
    g_next = 0;
    g_current = nullptr;
    g_stack.clear();
    // A table installed by set_command_table is dropped as well and has to be set again
    // afterwards.
    g_table = schematic_command_table;
}

void editing_commands_reset() {
    view_state_reset();
    pick_state_reset();
    xform_state_reset();
    place_state_reset();
    prop_state_reset();
    wire_state_reset();
    drag_state_reset();
    text_state_reset();
    find_state_reset();
    note_state_reset();
    load_state_reset();
}

void help_set_window(int index, const void* window) {
    if (index >= 0 && index < 5) g_help_windows[index] = window;
}

// Slots not registered are null, so a null window must not be compared with them; it gives -1,
// like an unknown window.
int help_window_context(const void* window) {
    for (int i = 0; i < 5; ++i)
        if (window && g_help_windows[i] == window) return kHelpWindowIds[i];
    return -1;
}

void cm_about(const char*) {
    if (ed_hooks().about_box) ed_hooks().about_box();
}

void cm_help(const char* args) {
    static const struct {
        const char* topic;
        int id;
    } kTopics[] = {{"draw", 4096},   {"edit", 2000},   {"editsym", 2000}, {"schdraw", 4096},
                   {"schset", 3000}, {"symset", 3000}, {"view", 4099}};
    int kind = 0;
    char topic[12] = "";
    // The width 11 leaves room in topic for the terminator. "2 edit" gives id 2000, "2" alone
    // gives id 0, and a topic not in the list gives -1.
    int fields = std::sscanf(args, "%d %11s", &kind, topic);
    if (fields < 1) kind = 1;  // the contents
    int id = 0;
    if (fields == 2) {
        id = -1;
        for (auto& t : kTopics)
            if (string_cmpi(t.topic, topic) == 0) id = t.id;
    }
    if (ed_hooks().help) ed_hooks().help(kind, id);
}

plat::HMENU io_load_menu_file(const char* name) {
    const std::string n = std::string(name ? name : "").substr(0, 24);
    // Emptied first, so that a load that builds nothing does not hand back the menu of an earlier
    // one.
    io_clear_built_menu();
    char* quoted = command_quote(n.c_str());
    if (!quoted) return nullptr;
    // Going through run_commands replaces a line still pending and makes this the line that
    // repeat_last_command runs.
    run_commands((std::string(":mload ") + quoted).c_str());
    nu_free(quoted);
    return io_built_menu();
}
