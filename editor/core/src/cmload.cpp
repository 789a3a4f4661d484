/*
 * Switches the window between designs and runs command files. ":empty", ":edit", ":subedit" and
 * ":return" go through save_changes_then, which runs a step function at once or after the write;
 * the steps that open a design end in load_design, which empties the old one, reads the new one
 * and names it. Because a write reports its end through a callback, what a step needs waits in
 * file-level state: the pending request, the symbol to descend into and the stack of designs left.
 * Command files form a second stack, which source_reader reads line by line, stopping when a
 * command waits for input.
 */
#include "cmload.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmview.h"
#include "dbsch.h"
#include "edinput.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edstring.h"
#include "edutil.h"
#include "ipc.h"
#include "plat/app.h"
#include "plat/msgbox.h"
#include "rdschsym.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace {

// The one save question under way: what to run once the changes are saved or given up, and what to
// run when the write reports no result. A new call of save_changes_then replaces it.
struct SaveRequest {
    SaveDoneHook done = nullptr, abort = nullptr;
    std::string argument;
} g_save;

// A command file being read. The entry owns the open file: source_reader closes it at its end,
// load_state_reset when reading is cut short.
struct CommandFile {
    std::string path;
    std::FILE* file;
};
// Nested ":source" commands stack up here. The last entry is the one being read; the one below it
// goes on afterwards.
std::vector<CommandFile> g_files;

// The designs left by ":subedit", the latest last, each with the view it had.
struct HierEntry {
    std::string fullname;
    EdExtents view;
};
std::vector<HierEntry> g_hierarchy;
// The cell name taken by cm_subedit, held here because subedit_step is run with an empty argument.
std::string g_subedit_symbol;
std::string g_startup_file;  // the last "durodid*.rc" sourced

// Trims blanks and tabs at both ends, then takes off one surrounding pair of quotes, so that "my
// amp" in quotes gives my amp. Blanks inside the quotes stay. A lone quote is kept, since a pair
// needs two characters, and null gives an empty string.
std::string unquote(const char* args) {
    std::string s = args ? args : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    s = s.substr(b);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

std::string dir_part(const std::string& path) {
    const char* last = path_last_separator(path.c_str());
    return last ? path.substr(0, std::size_t(last - path.c_str())) : std::string();
}

void save_finished(const char* result) {
    SaveRequest r = g_save;
    // Cleared before the hook runs, because the hook may ask a save question of its own and its
    // request must not be wiped afterwards.
    g_save = SaveRequest{};
    if (result) {
        if (r.done) r.done(r.argument.c_str());
    } else if (r.abort) {
        r.abort(r.argument.c_str());
    }
}

// A list that cannot be set stays as it was, and says why.
void set_search_list(PathList* list, const char* text) {
    if (const char* err = path_set_list(list, text)) message_outf("\n%s", err);
}

// The working directory becomes dir; relative entries of the search lists follow it.
void change_directory(const std::string& dir) {
    char* full = nullptr;
    path_canon(dir.c_str(), nullptr, &full, 0);
    const std::string target = full ? full : dir;
    nu_free(full);
    if (::chdir(plat::ResolvePath(target).c_str()) != 0) {
        message_outf("\nCan't change directories to '%s' : %s", target.c_str(), std::strerror(errno));
        return;
    }
    // Done only after the directory has changed: each list is set again from its own text, so a
    // failed change leaves the lists alone.
    for (PathList* l : {&path_rc_list, &path_k_list, &path_symbol_list}) {
        char* text = path_list_text(l);
        if (text) set_search_list(l, text);
        nu_free(text);
    }
    char* here = nullptr;
    path_canon(".", nullptr, &here, 0);
    message_outf("\nCurrent working directory is: %s", here ? here : ".");
    nu_free(here);
}

std::string ask_file_name() {
    static const char kFilter[] = "Schematic files (*.sch)\0*.sch\0Design files (*.dsn)\0*.dsn\0";
    plat::FileDialog dlg(plat::TRUE, ".sch", ed_vars.basename, plat::OFN_HIDEREADONLY | plat::OFN_FILEMUSTEXIST,
                         nullptr, frame_context() ? frame_context()->window : nullptr);
    // The length is given because the filter holds null characters between its parts; a plain
    // assignment would stop at the first one.
    dlg.m_filter.assign(kFilter, sizeof kFilter - 1);
    if (ed_vars.fullname && *ed_vars.fullname) dlg.m_initialDir = dir_part(ed_vars.fullname);
    if (dlg.DoModal() != plat::IDOK) return {};
    return dlg.GetPathName();
}

void open_named(const char* args) {
    std::string name = unquote(args);
    if (name.empty()) name = ask_file_name();
    if (name.empty()) return;
    char* ext = path_find_ext(name.data());
    // ".sch" and ".dsn" stay, and another extension is cut off, so "amp.txt" is loaded as "amp".
    // The pointer ext points into name itself, which makes the difference the length to keep.
    if (ext && string_cmpi(ext, ".sch") != 0 && string_cmpi(ext, ".dsn") != 0)
        name.resize(std::size_t(ext - name.data()));
    load_design(name.c_str(), 0);
}

void edit_step(const char* args) {
    open_named(args);
    ipc_mark_dirty(-1);
}

void empty_step(const char*) {
    db_free_design();
    set_design_name("");
    run_commands(":zoom .99");
}

// Runs once the changes are saved or given up. The entry is pushed before the symbol's design is
// opened, because loading replaces both the full name and the view that ":return" needs.
void subedit_step(const char*) {
    ed_design.modified = 0;
    HierEntry e{ed_vars.fullname ? ed_vars.fullname : "", EdExtents{}};
    if (Canvas* c = canvas_context()) io_get_extents(c, &e.view.left, &e.view.bottom, &e.view.right, &e.view.top);
    g_hierarchy.push_back(e);
    const std::string name = g_subedit_symbol;
    open_named(name.c_str());
}

// Puts the old view back first and then loads with from_return set, so that load_design does not
// zoom over it. The entry is copied because pop_back destroys the original.
void return_step(const char*) {
    if (g_hierarchy.empty()) return;
    const HierEntry e = g_hierarchy.back();
    g_hierarchy.pop_back();
    if (Canvas* c = canvas_context()) io_set_extents(c, e.view.left, e.view.bottom, e.view.right, e.view.top);
    load_design(e.fullname.c_str(), 1);
}

// Whether a command file is the editor's start-up file: "durodid" and more, with ".rc".
bool is_startup_file(const std::string& path) {
    const std::string file = path_file_part(path.c_str());
    const std::size_t n = std::strlen(ED_PROGRAM);
    // The length test keeps the program name and ".rc" from overlapping: "durodid.rc" has 7 + 3
    // characters and just passes.
    return file.size() >= n + 3 && string_ncmpi(file.c_str(), ED_PROGRAM, n) == 0 &&
           string_cmpi(file.c_str() + file.size() - 3, ".rc") == 0;
}

// Runs the top file's commands until it ends or a command waits for input. On entry the reader's
// own continuation must be on the stack, since the first thing it does is to pop it; cm_source
// pushes one for that reason.
void source_reader(const char*) {
    pop_continuation();
    while (!g_files.empty()) {
        CommandFile& top = g_files.back();
        char* line = read_text_line(top.file, READ_SKIP_BLANK, nullptr, nullptr);
        if (!line) {
            if (std::ferror(top.file))
                message_out_errlog(("\nError reading file '" + top.path + "' : " + std::strerror(errno)).c_str());
            std::fclose(top.file);
            g_files.pop_back();
            // Returns instead of going on with the file below: for a nested ":source" the outer
            // reader is still in its loop, or has its own continuation waiting.
            return;
        }
        if (line[0] != ':') continue;
        const std::string text = line;
        // Pushed before the command runs, so that reading can resume if the command waits for
        // input. In that case the entry stays; otherwise it is popped again for the next line.
        push_continuation(source_reader);
        run_commands(text.c_str());
        if (ed_locked()) return;
        pop_continuation();
    }
}

}  // namespace

// Sets the full name and the base name, which loses only its last extension: "amp.v2.sch" gives
// "amp.v2". It also marks the design unchanged, so call it after the design's contents have been
// set up.
void set_design_name(const char* path) {
    const std::string p = path ? path : "";
    builtin_set_text(&ed_vars.fullname, p.c_str());
    std::string base = path_file_part(p.c_str());
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    builtin_set_text(&ed_vars.basename, base.c_str());
    ed_design.modified = 0;
    refresh_status_panes();
}

// The path returned is a fresh copy that belongs to the caller.
char* find_design_file(const char* name, const char* const* extensions) {
    char** dirs = path_list_copy(&path_symbol_list);
    char found[1024];
    const int hit = path_search(name, extensions, dirs, found, sizeof found);
    free_array(dirs);
    if (!hit) {
        message_out("\nFile not found.  Command aborted.");
        return nullptr;
    }
    return string_dup(found);
}

// Runs done at once when nothing has changed or the user answers No. After Yes it runs when
// write_design reports a result, and abort runs when it reports null. Cancel runs neither hook, so
// a caller must not count on one of them being called. The argument is copied and may go away
// after the call.
void save_changes_then(SaveDoneHook done, const char* argument, SaveDoneHook abort) {
    g_save = SaveRequest{done, abort, argument ? argument : ""};
    if (!ed_design.modified) {
        save_finished("");
        return;
    }
    const char* full = ed_vars.fullname && *ed_vars.fullname ? ed_vars.fullname : "(Untitled)";
    const std::string q = std::string(full) + "\nThis schematic has changed.\n\nSave current changes?";
    const int a = ed_message_box(q.c_str(), plat::MB_YESNOCANCEL | plat::MB_ICONEXCLAMATION);
    if (a == ED_ID_CANCEL) {
        message_out("\n\aCommand aborted");
        g_save = SaveRequest{};
        return;
    }
    if (a == ED_ID_NO) {
        save_finished("");
        return;
    }
    write_design(ed_vars.fullname, save_finished);
}

void load_design(const char* path, int from_return) {
    db_free_design();
    // Reading builds objects that must not become undo steps. The former state is put back
    // afterwards, whatever it was.
    const bool recording = undo_recording();
    undo_set_recording(false);
    const std::string given = path ? path : "";
    const std::string dir = dir_part(given);
    char* old_list = nullptr;
    if (!dir.empty()) {
        old_list = path_list_text(&path_symbol_list);
        // During the read the symbol list is set from the design's own directory, so that symbols
        // beside the design are found. The old list returns before change_directory runs, which
        // sets it again for the new directory.
        set_search_list(&path_symbol_list, (dir + "+").c_str());
    }
    char* full = nullptr;
    const char* r =
        read_sch(given.c_str(), &full, &ed_design.objects, &ed_design.props, &ed_design.comments, &ed_design.tools, 2);
    undo_set_recording(recording);
    if (old_list) {
        set_search_list(&path_symbol_list, old_list);
        nu_free(old_list);
    }
    std::string name;
    if (r == READ_CANT_READ) {
        const std::string tried = full ? full : given;
        // A full path that differs from the name given is reported as a file that cannot be read.
        // Otherwise the name starts a new design with the extension ".sch": "amp.dsn" becomes
        // "amp.sch".
        if (tried != given && !given.empty()) {
            message_out_errlog(("\nCan't read file '" + tried + "' : " + read_error_text()).c_str());
            if (ipc_link_active()) ipc_send(ipc_sim_choice(), "SYNC_APPLICATION", "FALSE");
            nu_free(full);
            return;
        }
        std::string n = given;
        char* ext = path_find_ext(n.data());
        if (ext) n.resize(std::size_t(ext - n.data()));
        n += ".sch";
        char* canon = nullptr;
        path_canon(n.c_str(), nullptr, &canon, 0);
        name = canon ? canon : n;
        nu_free(canon);
        message_out("\nNew file");
    } else if (r != DB_DONE) {
        // What was read before the failure is thrown away, and the design does not get the file's
        // name.
        db_free_design();
        name = "\a";
    } else {
        name = full ? full : given;
        if (!dir.empty()) change_directory(dir);
    }
    nu_free(full);
    set_design_name(name.c_str());
    // On the way back up, the caller has already restored the view; a zoom here would lose it.
    if (from_return)
        run_commands(":mark;:viewmark");
    else
        run_commands(":zoom .99");
    if (ipc_link_active() && !ipc_get_sync()) ipc_send(ipc_sim_choice(), "SYNC_APPLICATION", "FALSE");
}

void cm_empty(const char*) { save_changes_then(empty_step, "", nullptr); }

void cm_edit(const char* args) {
    if (!g_hierarchy.empty()) {
        const int a = ed_message_box(
            "The schematic hierarchy has been descended.\nLoading a schematic now will cause the path\nback up the "
            "schematic hierarchy to be\nforgotten.",
            plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2);
        if (a != ED_ID_OK) {
            message_out("\n\aCommand aborted");
            return;
        }
        g_hierarchy.clear();
    }
    save_changes_then(edit_step, args, nullptr);
}

void cm_subedit(const char* args) {
    static const char kNothing[] = "\n\aNo current set to use.  Command aborted.";
    if (!ed_design.selection) {
        select_at_points(cm_subedit, args, kNothing, nullptr);
        return;
    }
    // The first instance in set order is the one descended into; wires, texts and notes before it
    // are passed over.
    DesignObject* inst = ed_design.selection;
    while (inst && inst->type != OBJ_INSTANCE) inst = inst->sel_next;
    if (!inst || !inst->cell || !inst->cell->name) {
        message_out(kNothing);
        return;
    }
    g_subedit_symbol = inst->cell->name;
    save_changes_then(subedit_step, "", nullptr);
}

void cm_return(const char*) {
    if (g_hierarchy.empty()) {
        ed_message_box("Already at top level of hierarchy.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    save_changes_then(return_step, "", nullptr);
}

void cm_cd(const char* args) {
    const std::string dir = unquote(args);
    change_directory(dir.empty() ? "." : dir);
}

int hierarchy_depth() { return int(g_hierarchy.size()); }

// Loads the first design left and drops the levels between. It asks no save question, so changes
// worth keeping must be saved before the call.
void return_to_top() {
    if (g_hierarchy.empty()) return;
    const HierEntry top = g_hierarchy.front();
    g_hierarchy.clear();
    if (Canvas* c = canvas_context()) io_set_extents(c, top.view.left, top.view.bottom, top.view.right, top.view.top);
    load_design(top.fullname.c_str(), 1);
}

const char* startup_command_file() { return g_startup_file.empty() ? nullptr : g_startup_file.c_str(); }

void set_startup_command_file(const char* path) { g_startup_file = path ? path : ""; }

void cm_source(const char* args) {
    const std::string name = unquote(args);
    if (name.empty()) {
        ask_text(
            "\aFile name? ", nullptr, "\n\aCommand aborted", [](const char* a) { cm_source(a); }, nullptr);
        return;
    }
    char* full = nullptr;
    char** dirs = path_list_copy(&path_k_list);
    std::FILE* f = path_open(name.c_str(), nullptr, "r", dirs, &full);
    free_array(dirs);
    if (!f) {
        // The open may fail without setting errno; the message then speaks of a missing file.
        message_out_errlog(("\nCan't read file '" + name + "' : " + std::strerror(errno ? errno : ENOENT)).c_str());
        nu_free(full);
        return;
    }
    const std::string path = full ? full : name;
    nu_free(full);
    message_outf("\nCommand file read from '%s'", path.c_str());
    // Noted before the commands run, so they already see the new start-up file.
    if (is_startup_file(path)) g_startup_file = path;
    g_files.push_back(CommandFile{path, f});
    // source_reader pops this entry as it starts, so the two calls belong together.
    push_continuation(source_reader);
    source_reader(nullptr);
}

// Closes the files still open and forgets the rest. A reader left on the continuation stack then
// finds no file and simply returns.
void load_state_reset() {
    for (CommandFile& f : g_files) std::fclose(f.file);
    g_files.clear();
    g_save = SaveRequest{};
    g_hierarchy.clear();
    g_subedit_symbol.clear();
    g_startup_file.clear();
}

void cm_write(const char* args) {
    std::string name;
    if (args) {
        const char* s = args;
        while (*s == ' ' || *s == '\t') ++s;
        name = s;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        // A name given in quotes (as command_quote gives a path with blanks) is that one word.
        if (!name.empty() && name[0] == '"') {
            char* word = nth_word(name.c_str(), 0, nullptr, 0);
            name = word ? word : "";
            nu_free(word);
        }
    }
    (void)save_design(name.c_str());
}
