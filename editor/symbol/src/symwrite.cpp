/*
 * Everything here ends in zozuv_write_sym, which has symbol_text build the whole file in memory
 * and opens the target only if that text could be made. Commands come through save_named, which
 * settles the name, and then write_symbol_file, which adds the backup directory test, the messages
 * and the renaming of the design. The automatic backup joins at zozuv_write_file, while the copy
 * buffer and the emergency save call zozuv_write_sym directly. They share g_w: a failed write
 * leaves its cause there, so it has to be read before another write fails. A command's route ends
 * in write_finished, which clears the dialog flag and releases the hook.
 */
#include "symwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "dbutil.h"
#include "edevent.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edstart.h"
#include "edstring.h"
#include "cmload.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/casename.h"
#include "plat/savefile.h"
#include "symstore.h"
#include "variables.h"
#include "wrsch.h"

// Serves as message format and as failure mark: zozuv_write_sym returns this very pointer and
// callers compare addresses, so an equal copy of the text would be taken for a file name.
const char* const SYM_WRITE_FAILED = "\nCan't write file '%s' : %s";

namespace {

struct WriteState {
    // Cause of the last failed zozuv_write_sym. A success does not clear it, so it has meaning
    // only right after a failure.
    std::string error;
    bool dialog = false;  // the name of the write under way came from the save dialog
    SymWriteDone done = nullptr;
    // Counts calls of zozuv_autobackup that find a backup directory and a modified design; the
    // backup is due once the count reaches limit.
    int ticks = 0;
    int limit = 30;
} g_w;

// Packs both values into one number of the port line: orientation 1 with justification 2 gives 1 +
// 512 = 513.
int text_code(const TextRecord* t) { return t->orientation + 256 * t->justification; }

// Rounds outward to a multiple of the grid: minima down, maxima up.
int grid_floor(int v, int g) {
    // Integer division cuts toward zero, so a negative remainder needs one step further down: -5
    // on grid 10 gives 0 - 1 = -1 and thus -10, while -10 has no remainder and stays. The grid
    // must be positive.
    const long long q = v / g - ((v % g) < 0 ? 1 : 0);
    return int(q * g);
}
// Mirrors the value, floors it and mirrors back: 5 on grid 10 becomes -5, then -10, then 10.
int grid_ceil(int v, int g) { return -grid_floor(-v, g); }

// Why a text cannot stand in the file as it is written, or null.
const char* unwritable_word(const char* text) {
    // A port name stands between other fields separated by blanks, so an empty name or one with a
    // blank would shift all the fields after it.
    if (!text || !*text) return "a port has no name";
    if (std::strpbrk(text, " \t\r\n")) return "a port name holds a blank";
    return nullptr;
}
const char* unwritable_line(const char* text) {
    // A label's text is the last field of its line, so blanks may stay in it; only a line break
    // would cut it in two.
    if (!text || !*text) return "a text is empty";
    if (std::strpbrk(text, "\r\n")) return "a text holds a line break";
    return nullptr;
}

// An item carries a link for each of two chains. The selector must match the chain whose head is
// passed, or the walk strays from the selection into the whole symbol or the reverse.
const SymbolItem* next_of(const SymbolItem* it, int selector) {
    return selector == SYM_CHAIN_SELECTION ? it->sel_next : it->next;
}

// The chain's items oldest first. The store keeps the newest first and the reader puts each
// line before the ones above it, so a symbol written this way reads back in its own order and
// is written again as it was.
std::vector<const SymbolItem*> in_order(const SymbolItem* first, int selector) {
    std::vector<const SymbolItem*> items;
    for (const SymbolItem* it = first; it; it = next_of(it, selector)) items.push_back(it);
    std::reverse(items.begin(), items.end());
    return items;
}

// Writes the ports of one kind, each followed by its properties. It stops at the first bad name
// and returns the reason, with the earlier ports already in out; symbol_text then throws that text
// away.
const char* port_lines(std::string& out, const SymbolItem* first, int selector, int kind) {
    for (const SymbolItem* it : in_order(first, selector)) {
        if (it->kind != kind || !it->pin) continue;
        const PinRecord* pin = it->pin;
        // Only the head of the pin's name list reaches the file.
        const TextRecord* name = pin->names;
        if (const char* bad = unwritable_word(name ? name->text : nullptr)) return bad;
        text_appendf(out, "%s %d %d %d %d %s symbol %d %d %d 0\n", kind == ITEM_IPORT ? "iport" : "port", name->x,
                     name->y, name->size, text_code(name), name->text, pin->kind, pin->x, pin->y);
        property_lines(out, pin->props);
    }
    return nullptr;
}

// "c" and "v" chains: the first vertex on the item's line, each further one on a line of its
// own, then "_".
void chain_lines(std::string& out, const SymbolItem* it, const char* letter) {
    const PointNode* p = it->points;
    // Without a vertex nothing is written, not even the closing "_", which would otherwise stand
    // without an item.
    if (!p) return;
    text_appendf(out, "%s %d %d %d\n", letter, it->number1, p->x, p->y);
    for (p = p->next; p; p = p->next) text_appendf(out, "%d %d\n", p->x, p->y);
    out += "_\n";
}

// Goes through the items once per kind, so the file groups them as arcs, "c" chains, labels,
// notes, rectangles and "v" chains; the chain's order holds only within a group. Items lacking the
// points or text their line needs are left out without an error.
const char* item_lines(std::string& out, const SymbolItem* first, int selector) {
    const std::vector<const SymbolItem*> items = in_order(first, selector);
    for (const SymbolItem* it : items) {
        const PointNode* c = it->points;
        // An arc is written from its first two points and its orientation; further points in its
        // list do not reach the file.
        const PointNode* s = c ? c->next : nullptr;
        if (it->kind == ITEM_ARC && s)
            text_appendf(out, "a %d %d %d %d %d %d\n", it->number1, c->x, c->y, s->x, s->y, it->orientation);
    }
    for (const SymbolItem* it : items)
        if (it->kind == ITEM_CCHAIN) chain_lines(out, it, "c");
    for (const SymbolItem* it : items) {
        if (it->kind != ITEM_LABEL || !it->texts) continue;
        const TextRecord* t = it->texts;
        if (const char* bad = unwritable_line(t->text)) return bad;
        text_appendf(out, "l %d %d %d %d %d %s\n", t->size, t->justification, t->orientation, t->x, t->y, t->text);
    }
    for (const SymbolItem* it : items) {
        const PointNode* a = it->points;
        const PointNode* b = a ? a->next : nullptr;
        if (it->kind != ITEM_NOTE || !b) continue;
        text_appendf(out, "n %d %d %d %d %d\n", a->x, a->y, b->x, b->y, it->number1);
        // Each text record is one line of the note, and the "_" after the loop ends it. A line is
        // checked before it is appended, and one bad line fails the whole symbol.
        for (const TextRecord* t = it->texts; t; t = t->next) {
            if (const char* bad = sch_text_unwritable(OBJ_NOTE, t->text)) return bad;
            text_appendf(out, "%s\n", t->text ? t->text : "");
        }
        out += "_\n";
    }
    for (const SymbolItem* it : items) {
        const PointNode* a = it->points;
        const PointNode* b = a ? a->next : nullptr;
        // Two opposite corners suffice, so the other two points a rectangle may hold are dropped.
        if (it->kind == ITEM_RECT && b) text_appendf(out, "r %d %d %d %d %d\n", it->number1, a->x, a->y, b->x, b->y);
    }
    for (const SymbolItem* it : items)
        if (it->kind == ITEM_VCHAIN) chain_lines(out, it, "v");
    return nullptr;
}

void text_lines(std::string& out, const TextRecord* t) {
    for (; t; t = t->next) text_appendf(out, "%s\n", t->text ? t->text : "");
}

std::string canonical(const char* name) {
    char* out = nullptr;
    path_canon(name, nullptr, &out, 0);
    // When path_canon yields no name, the given one is used unchanged, so the result is usable
    // either way.
    std::string s = out ? out : name;
    nu_free(out);
    return s;
}

std::string with_sym_extension(const char* name) {
    std::string s = name;
    const std::size_t sep = s.find_last_of("/\\");
    const std::size_t dot = s.rfind('.');
    // The last dot counts as an extension only after the last separator: "amp.txt" becomes
    // "amp.sym", but "v1.2/amp" keeps its directory and becomes "v1.2/amp.sym".
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) s.resize(dot);
    return s + ".sym";
}

void write_finished(const char* result) {
    g_w.dialog = false;
    const SymWriteDone done = g_w.done;
    // Cleared before the call, so the hook runs once and may itself arm a new one without losing
    // it here.
    g_w.done = nullptr;
    if (done) done(result);
}

// A write that did not happen is told where the user looks: the message line and the Error
// Log, and a box for a save the user asked for.
void report_failure(const std::string& name, int caller) {
    char text[1400];
    std::snprintf(text, sizeof text, SYM_WRITE_FAILED, name.c_str(), g_w.error.c_str());
    message_out_errlog(text);
    // The format begins with a line break meant for the message line; text + 1 skips it for the
    // box.
    if (caller == SYM_BY_COMMAND) ed_message_box(text + 1, plat::MB_OK | plat::MB_ICONSTOP);
}

}  // namespace

std::string symbol_text(const PropertyRecord* attrs, const TextRecord* comments, const TextRecord* tools,
                        const SymbolItem* first, int selector, std::string* why) {
    std::string out = "[symbol2]\n";
    const SymBox box = zozuv_extents(first, selector);
    // A grid of zero or less would break the division in grid_floor, so 1 stands in and leaves the
    // box unrounded. With grid 16, an extent from 3 to 40 is written as 0 to 48.
    const int g = ed_vars.visgridsize > 0 ? ed_vars.visgridsize : 1;
    text_appendf(out, "bbox %d %d %d %d\n", grid_floor(box.x1, g), grid_floor(box.y1, g), grid_ceil(box.x2, g),
                 grid_ceil(box.y2, g));
    const char* bad = port_lines(out, first, selector, ITEM_IPORT);
    if (!bad) bad = port_lines(out, first, selector, ITEM_PORT);
    if (!bad) {
        text_appendf(out, "uniq %d\n", ed_vars.uniqueid);
        out += "[tools]\n";
        text_lines(out, tools);
        out += "[attributes]\n";
        property_lines(out, attrs);
        out += "[layers]\n<symbol>\n";
        bad = item_lines(out, first, selector);
    }
    // Finished text is never empty, as it starts with its header, so an empty string can stand for
    // failure and nothing half built gets out.
    if (bad) {
        if (why) *why = std::string("cannot be written: ") + bad;
        return std::string();
    }
    out += "[comments]\n";
    text_lines(out, comments);
    return out;
}

const char* zozuv_write_sym(const char* name, char** found, const PropertyRecord* attrs, const TextRecord* comments,
                            const TextRecord* tools, const SymbolItem* first, int selector) {
    if (found) *found = nullptr;
    try {
        std::string why;
        const std::string text = symbol_text(attrs, comments, tools, first, selector, &why);
        const std::string full = canonical(name);
        plat::SaveFile f(plat::WritePath(full));
        // The order matters: an empty text ends the test before Open, so a symbol that cannot be
        // written never touches the file. A failing step also skips those after it, and Commit
        // comes last.
        if (text.empty() || !f.Open() || !f.Write(text) || !f.Commit()) {
            g_w.error = text.empty() ? why : f.Error();
            return SYM_WRITE_FAILED;
        }
        // The returned pointer and *found are the same block, to be freed once; with a null found
        // the caller must free the returned one.
        char* copy = string_dup(full.c_str());
        if (found) *found = copy;
        return copy;
    } catch (const std::bad_alloc&) {
        g_w.error = std::strerror(ENOMEM);
        return SYM_WRITE_FAILED;
    }
}

const char* zozuv_write_error() { return g_w.error.c_str(); }

void zozuv_set_write_done(SymWriteDone hook) { g_w.done = hook; }

namespace {

// One write of the symbol to name; a write for the command also names the symbol after it.
SaveResult write_symbol_file(const char* name, int caller) {
    if (!backup_dir()) {
        char msg[1400];
        std::snprintf(msg, sizeof msg,
                      "%s\n%s will not overwrite this file.  To\noverwrite this file, an intermediate file in\nthe "
                      "backup directory is used.  This\nintermediate file cannot be created because\nthe backup "
                      "directory does not exist.\n\nSelect a different file name.",
                      name, ED_TITLE);
        ed_message_box(msg, plat::MB_OK);
        return SaveResult{false, name, "the backup directory does not exist"};
    }
    message_out("\nWriting file ...");
    // The earlier file is replaced only once the whole symbol lies written beside it.
    char* found = nullptr;
    const char* r = zozuv_write_sym(name, &found, sym_attributes(), ed_design.comments, ed_design.tools, sym_items(),
                                    SYM_CHAIN_ITEMS);
    // A failed write leaves found null, so the full name is worked out again for the report.
    const std::string target = found ? found : canonical(name);
    nu_free(found);
    if (r == SYM_WRITE_FAILED) {
        report_failure(target, caller);
        return SaveResult{false, target, g_w.error};
    }
    message_out("... done");
    // Only a command moves the design to the new name; after a backup to "tmpsym.sym" the user's
    // next save must still go to the design's own file.
    if (caller == SYM_BY_COMMAND) set_design_name(target.c_str());
    return SaveResult{true, target, {}};
}

SaveResult save_named(const char* given) {
    std::string chosen = given ? given : "";
    if (chosen.empty()) {
        // Stays set until write_finished, which therefore has to follow every call of save_named;
        // otherwise a later typed name would count as chosen in the dialog and could skip the
        // overwrite question.
        g_w.dialog = true;
        if (ed_hooks().save_dialog) chosen = ed_hooks().save_dialog("Symbol files (*.sym)", "*.sym");
        if (chosen.empty()) {
            message_out("\n\aCommand aborted");
            return {};
        }
    }
    const std::string file = canonical(with_sym_extension(chosen.c_str()).c_str());
    // The name written is the name given; another spelling of it is asked about as an existing
    // file.
    plat::CaseTarget target(file);
    const bool exists = plat::FileExists(file);
    // A design without a name compares as "", which no full name equals, so an existing file is
    // then asked about. Saving over the design's own file raises no question.
    const char* fullname = ed_vars.fullname ? ed_vars.fullname : "";
    // The save dialog asked about the very name only.
    if (exists && !(g_w.dialog && target.Twin().empty()) && string_cmpi(file.c_str(), fullname) != 0) {
        const std::string q = file + "\nThis file already exists.\n\nReplace existing file?";
        const int a = ed_message_box(q.c_str(), plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION);
        if (a != ED_ID_OK) {
            message_out("\n\aCommand aborted");
            return {};
        }
    }
    // Agreed to: the other spelling takes the name given and is replaced as the file it is.
    (void)target.Take();
    return write_symbol_file(file.c_str(), SYM_BY_COMMAND);
}

}  // namespace

int zozuv_write_file(const char* name, int, int caller) {
    const SaveResult r = write_symbol_file(name, caller);
    // The hook belongs to commands; a backup that comes in between must not use it up.
    if (caller == SYM_BY_COMMAND) write_finished(r ? "" : nullptr);
    return r ? 1 : 0;
}

void zozuv_write_cmd(const char* given) {
    const SaveResult r = save_named(given);
    write_finished(r ? "" : nullptr);
}

SaveResult zozuv_save_symbol(const char* name) {
    // Drops a hook left from an earlier request, since this caller gets the outcome as the return
    // value; zozuv_write_cmd keeps the hook and reports through it.
    g_w.done = nullptr;
    SaveResult r = save_named(name);
    write_finished(r ? "" : nullptr);
    return r;
}

void zozuv_cmd_write(const char* args) {
    std::string name = args ? args : "";
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    // Arguments of blanks alone come out as an empty name, which makes save_named ask for one.
    const std::size_t b = name.find_first_not_of(" \t");
    name = b == std::string::npos ? std::string() : name.substr(b);
    // A name in double quotes (as a path with blanks is given) is that one word.
    if (!name.empty() && name[0] == '"') {
        const std::size_t close = name.find('"', 1);
        // Anything after the closing quote is ignored: "my amp.sym" x in the arguments gives my
        // amp.sym. Without a closing quote the rest of the text is the name.
        name = name.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    (void)zozuv_save_symbol(name.c_str());
}

// Sets the limit but leaves the running count alone, so a shorter time can make a backup due at
// the next call. An autotime of 15 gives 30, the limit g_w starts with.
void zozuv_arm_autobackup() { g_w.limit = 2 * ed_vars.autotime; }

void zozuv_autobackup() {
    const char* dir = backup_dir();
    if (!dir || !ed_design.modified) return;
    // The count goes up before the lock and the setting are looked at, so a backup that falls due
    // while the editor is locked is made at the first call after the lock is gone. With limit 30,
    // calls 1 to 29 return here and the 30th writes.
    if (++g_w.ticks < g_w.limit || ed_locked() || ed_vars.autobackup != VAR_YES) return;
    menu_lock(1);
    message_out("\nPlease wait, design backup in progress ...");
    const char* base = ed_vars.basename && *ed_vars.basename ? ed_vars.basename : "tmpsym";
    const std::string file = std::string(dir) + PATH_SEP + base + ".sym";
    zozuv_write_file(file.c_str(), plat::FileExists(file) ? SYM_WRITE_EXISTING : SYM_WRITE_NEW, SYM_BY_BACKUP);
    // Reset after a failed write too, so the next try waits a full interval instead of repeating
    // the error at each call.
    g_w.ticks = 0;
    menu_lock(0);
}

std::string zozuv_copy_file() { return canonical("~/%copy.sym"); }

int zozuv_write_copy() {
    if (!backup_dir() || ed_locked()) return 0;
    menu_lock(1);
    const std::string file = zozuv_copy_file();
    char* found = nullptr;
    // Null attributes leave that section empty, so pasting the buffer does not bring the source
    // symbol's attributes into the one that receives it.
    if (zozuv_write_sym(file.c_str(), &found, nullptr, ed_design.comments, ed_design.tools, sym_selection(),
                        SYM_CHAIN_SELECTION) == SYM_WRITE_FAILED)
        report_failure(file, SYM_BY_BACKUP);
    nu_free(found);
    menu_lock(0);
    return 0;
}

namespace {

// Handed to emergency_end as the saving step. It goes straight to zozuv_write_sym, so it needs no
// backup directory, opens no box and leaves the design's name alone.
void save_symbol(const char* file) {
    zozuv_undo_commit();
    char* found = nullptr;
    if (zozuv_write_sym(file, &found, sym_attributes(), ed_design.comments, ed_design.tools, sym_items(),
                        SYM_CHAIN_ITEMS) == SYM_WRITE_FAILED)
        message_outf(SYM_WRITE_FAILED, file, zozuv_write_error());
    else
        message_outf("\n%s", found);
    nu_free(found);
}

}  // namespace

void zozuv_disaster() { emergency_end(save_symbol, "tmpsym", ".sym"); }

// Also drops a waiting hook without calling it and puts the backup limit back to 30, so
// zozuv_arm_autobackup must run again for autotime to count.
void zozuv_write_reset() { g_w = WriteState{}; }
