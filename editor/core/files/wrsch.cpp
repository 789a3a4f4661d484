/*
 * Turns the design database into schematic text and puts that text on disk for saves, timed
 * backups and the paste file. A save runs from save_design through write_design, save_named and
 * write_design_file to write_sch, which builds the whole text with schematic_text before it opens
 * the target. Timed backups join that path at write_to_file, while the paste file calls write_sch
 * directly with the selection chain. All of these share g_w, which holds the backup directory, the
 * completion hook, the timer counts and the last error texts. backup_dir_init has to succeed
 * first, because without a backup directory design writes are refused and backups and paste files
 * are skipped.
 */
#include "wrsch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <utility>
#include <type_traits>

#include "dbutil.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edstring.h"
#include "edutil.h"
#include "plat/clock.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/casename.h"
#include "plat/savefile.h"
#include "rdschsym.h"
#include "variables.h"
#include "wrsym.h"

// Doubles as a result code: callers compare the returned pointer with this one, so it must be
// returned itself and never copied. The arguments are the file name and then the reason.
const char* const WRITE_CANT_WRITE = "\nCan't write file '%s' : %s";

namespace {

// State shared by the save, backup and paste paths. write_state_reset replaces the whole struct,
// so a new field needs a default that means "nothing in progress".
struct WriteState {
    std::string backup;  // empty: no backup directory
    bool has_backup = false;
    // Owned copy of the name being saved, released with nu_free by write_done, by the next
    // save_named or by the reset.
    char* pending = nullptr;
    // Set when the name came from the save dialog; save_named then does not ask again about a file
    // that exists under exactly that name.
    bool dialog = false;
    WriteDoneHook hook = nullptr;
    // Number of ticks, not a time, that must pass before a backup; see arm_autobackup.
    int countdown = 0;
    int ticks = 0;
    bool paste = false;
    // Reason for the last failed write_sch, kept here because the SaveFile that reported it is
    // gone once that function returns.
    std::string error;
    std::string failure;  // the last refused write to a file named by the user, as shown
    unsigned long last_poll = 0;
    bool poll_started = false;
};
WriteState g_w;

// One tick is 30 seconds, which is why arm_autobackup counts two ticks for each unit of autotime.
// Changing one means changing the other.
constexpr unsigned long kBackupPeriodMs = 30000;

}  // namespace

// Numbers and words of the lines written most, without a format to read each time.
void put(std::string& out, int v) {
    // A 32-bit int needs at most 11 characters, as in -2147483648. to_chars writes no terminator,
    // so the length comes from r.ptr.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, std::size_t(r.ptr - buf));
}
// Appends the words with one blank between them and none at either end, so callers add their own
// blank or line end. The comma fold keeps the words in argument order.
template <class... T>
void put_words(std::string& out, const T&... words) {
    bool first = true;
    auto one = [&](const auto& w) {
        if (!first) out += ' ';
        first = false;
        using W = std::decay_t<decltype(w)>;
        // A char is an integral type too, but is appended as a character rather than as its
        // number. Other integers are narrowed to int.
        if constexpr (std::is_integral_v<W> && !std::is_same_v<W, char>)
            put(out, int(w));
        else
            out += w;
    };
    (one(words), ...);
}

// Formats into a stack buffer first and goes to the heap only for long results. A formatting error
// appends nothing.
void text_appendf(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the length without the terminator, so 511 characters still fit in buf
    // while 512 take the second pass.
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before the
    // arguments can be read a second time.
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    out.append(big.data(), static_cast<std::size_t>(n));
}

// Writes one "p" line for each record, in list order. These lines name no owner, so they must
// directly follow the wire or instance they belong to.
void property_lines(std::string& out, const PropertyRecord* p) {
    for (; p; p = p->next) {
        int bits = p->flags & PROP_VIS_MASK;
        // Folds the visibility bits into one signed field: 1 and 3 give 1, 2 gives -1, and 0 gives
        // 0.
        int vis = (bits == 1 || bits == 3) ? 1 : bits == 2 ? -1 : 0;
        char* text = property_format(p->prefix, p->name, p->qualifier, p->value);
        text_appendf(out, "p %d %d %d %d %d %s\n", p->x, p->y, p->size, p->orientation + 256 * p->justification, vis,
                     text ? text : "");
        nu_free(text);
    }
}

namespace {

// Packs two values into one field: orientation 1 with justification 2 gives 1 + 256 * 2 = 513.
// property_lines uses the same packing.
int text_code(const TextRecord* t) { return t->orientation + 256 * t->justification; }

// The connection text of one wire end.
void connection(std::string& out, const DesignObject* target, const PinRecord* pin) {
    // An end on nothing, a wire or a bus becomes a single keyword. An end on another object
    // becomes symbol.label.pin, for example "res.R1.a", with an empty part where a name is absent.
    // The dots are the separators, which is why an instance label may not contain one.
    if (!target) {
        out += "free";
    } else if (target->type == OBJ_WIRE) {
        out += "junction";
    } else if (target->type == OBJ_BUS) {
        out += "bundle";
    } else {
        const char* sym = target->cell ? target->cell->name : "";
        const char* label = object_label_text(target);
        const char* pname = pin && pin->names ? pin->names->text : "";
        out += sym;
        out += '.';
        out += label ? label : "";
        out += '.';
        out += pname;
    }
}

// A nonzero chain follows the selection links, so the same writer serves both the whole design and
// the selected objects.
DesignObject* next_of(const DesignObject* o, int chain) { return chain ? o->sel_next : o->next; }

// True for whatever stat can reach, folders included, and only for the exact spelling given.
bool file_exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Falls back to the name as given when the expansion yields nothing.
std::string expand(const char* name) {
    char* out = nullptr;
    path_expand_tilde(name, nullptr, &out, 0);
    std::string s = out ? out : name;
    nu_free(out);
    return s;
}

// The base name: after the last separator, up to the last ".".
std::string base_name_of(const char* name) {
    const char* f = path_file_part(name);
    std::string s = f;
    // Only the last extension goes: "amp.v2.sch" gives "amp.v2".
    std::size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.resize(dot);
    return s;
}

std::string with_sch_extension(const char* name) {
    std::string s = name;
    // A dot counts as an extension only after the last separator: "/a.b/amp" becomes
    // "/a.b/amp.sch", while "amp.v2" becomes "amp.sch".
    std::size_t sep = s.find_last_of("/\\");
    std::size_t dot = s.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) s.resize(dot);
    return s + ".sch";
}

void lock_menu(bool on) {
    if (ed_hooks().lock_menu) ed_hooks().lock_menu(on);
}

// Makes file the design's own name and marks the design unmodified, which also stops
// autobackup_tick until the next change. For "/w/amp.sch" the basename becomes "amp".
void set_design_file(const std::string& file) {
    builtin_set_text(&ed_vars.fullname, file.c_str());
    builtin_set_text(&ed_vars.basename, base_name_of(file.c_str()).c_str());
    ed_design.modified = 0;
}

}  // namespace

// Returns the reason why a text cannot be stored for this kind of object, or null when it can. The
// format is split by lines and blanks without any quoting, so a stray blank or line break would
// shift the fields that follow.
const char* sch_text_unwritable(int what, const char* text) {
    if (!text) return what == OBJ_NOTE ? nullptr : "it has no text";
    if (std::strpbrk(text, "\r\n")) return "it holds a line break";
    switch (what) {
    case OBJ_NOTE:
        // A line starting with "_" would end the note early, and one starting with "[" would look
        // like a section heading.
        if (text[0] == '_' || text[0] == '[' || text[0] == '#') return "a note line begins with \"_\", \"[\" or \"#\"";
        return nullptr;
    case OBJ_BOX:
        if (!*text || std::strpbrk(text, " \t")) return "a box label is empty or holds a blank";
        return nullptr;
    case OBJ_INSTANCE:
        if (!*text || std::strpbrk(text, " \t.")) return "an instance label is empty or holds a blank or \".\"";
        return nullptr;
    case OBJ_WIRE:
        if (!*text || std::strpbrk(text, " \t")) return "a wire name is empty or holds a blank";
        return nullptr;
    default: return nullptr;
    }
}

// Builds the complete file text in memory, making one pass over the objects for each kind so that
// the kinds come out grouped. A refusal returns an empty string and, if why is given, fills in the
// reason. Success is never empty because the header is always there, so callers can test for
// empty.
std::string schematic_text(TextRecord* comments, TextRecord* tools, DesignObject* first, int chain, std::string* why) {
    std::string out;
    out.reserve(4096);
    auto refuse = [&](const char* what, const char* text) {
        // A wire named "net 1" gives "cannot be written: a wire name is empty or holds a blank
        // (net 1)".
        if (why) {
            *why = "cannot be written: ";
            *why += what;
            *why += text ? std::string(" (") + text + ")" : std::string();
        }
        return std::string();
    };
    out += "[schematic2]\nver 40\n";
    text_appendf(out, "uniq %d\n", ed_vars.uniqueid);
    out += "[tools]\n";
    for (TextRecord* t = tools; t; t = t->next) text_appendf(out, "%s\n", t->text);
    out += "[detail]\n";
    for (DesignObject* o = first; o; o = next_of(o, chain)) {
        if (o->type != OBJ_WIRE) continue;
        const TextRecord* l = o->labels;
        // A wire without a label is refused here as well, so l is not null in the lines below.
        if (const char* bad = sch_text_unwritable(OBJ_WIRE, l ? l->text : nullptr))
            return refuse(bad, l ? l->text : nullptr);
        put_words(out, "w", l->x, l->y, l->size, text_code(l), l->text);
        out += ' ';
        // The start connection stands before the points and the end connection after them, for
        // example "w 10 20 8 1 net1 free 0 0 100 0 res.R1.a".
        connection(out, o->start_obj, o->start_pin);
        out += ' ';
        for (const PointNode* p = o->points; p; p = p->next) {
            put_words(out, p->x, p->y);
            out += ' ';
        }
        connection(out, o->end_obj, o->end_pin);
        out += '\n';
        property_lines(out, o->props);
    }
    for (DesignObject* o = first; o; o = next_of(o, chain)) {
        if (o->type != OBJ_BOX) continue;
        const PointNode* a = o->points;
        const PointNode* b = a ? a->next : nullptr;
        // A box needs two corners; one with fewer is left out without failing the write.
        if (!b) continue;
        if (const TextRecord* l = o->labels) {
            if (const char* bad = sch_text_unwritable(OBJ_BOX, l->text)) return refuse(bad, l->text);
            text_appendf(out, "f %d %d %d %d %d %d %s\n", a->x, a->y, b->x, b->y, l->size, text_code(l), l->text);
        } else {
            text_appendf(out, "f %d %d %d %d\n", a->x, a->y, b->x, b->y);
        }
    }
    for (DesignObject* o = first; o; o = next_of(o, chain)) {
        if (o->type != OBJ_BUS || !o->points) continue;
        // The number of points is not stored, so the closing "_" line is what ends the list.
        out += "b ";
        for (const PointNode* p = o->points; p; p = p->next) text_appendf(out, "%d %d\n", p->x, p->y);
        out += "_\n";
    }
    for (DesignObject* o = first; o; o = next_of(o, chain)) {
        if (o->type != OBJ_TEXT || !o->labels) continue;
        const TextRecord* l = o->labels;
        if (!l->text || std::strpbrk(l->text, "\r\n") || !*l->text)
            return refuse("a text is empty or holds a line break", l->text);
        text_appendf(out, "s %d %d %d %d %s\n", l->x, l->y, l->size, text_code(l), l->text);
    }
    for (DesignObject* o = first; o; o = next_of(o, chain)) {
        if (o->type != OBJ_NOTE) continue;
        const PointNode* a = o->points;
        const PointNode* b = a ? a->next : nullptr;
        if (!b) continue;
        text_appendf(out, "n %d %d %d %d %d\n", a->x, a->y, b->x, b->y, o->label_size);
        for (const TextRecord* t = o->labels; t; t = t->next) {
            if (const char* bad = sch_text_unwritable(OBJ_NOTE, t->text)) return refuse(bad, t->text);
            text_appendf(out, "%s\n", t->text);
        }
        out += "_\n";
    }
    out += "[cell use]\n";
    // Affects instances only: a paste file leaves out their properties unless cpyinst is on. Wire
    // properties are written either way.
    bool props = !(g_w.paste && ed_vars.cpyinst != VAR_YES);
    for (DesignObject* o = first; o; o = next_of(o, chain)) {
        if (o->type != OBJ_INSTANCE || !o->points || !o->points->next) continue;
        const TextRecord* l = o->labels;
        if (const char* bad = sch_text_unwritable(OBJ_INSTANCE, l ? l->text : nullptr))
            return refuse(bad, l ? l->text : nullptr);
        const char* sym = o->cell ? o->cell->name : "";
        put_words(out, "use", sym, l->x, l->y, l->size, text_code(l), l->text);
        // States other than 1 and 2 are not stored; the line then simply ends after the label.
        if (o->state == 1 || o->state == 2) {
            out += ' ';
            put(out, o->state);
        }
        out += '\n';
        // The placed symbol centre: the outline's middle, exact also for boxes of odd size.
        const PointNode* a = o->points;
        const PointNode* b = a->next;
        // A third point, when there is one, is the stored centre. Otherwise the midpoint is used,
        // and integer division drops the half: corners at 10 and 25 give 17.
        int cx = b->next ? b->next->x : (a->x + b->x) / 2;
        int cy = b->next ? b->next->y : (a->y + b->y) / 2;
        put_words(out, "xform", o->rotation, cx, cy);
        out += '\n';
        if (props) property_lines(out, o->props);
    }
    out += "[comments]\n";
    for (TextRecord* t = comments; t; t = t->next) text_appendf(out, "%s\n", t->text);
    return out;
}

const char* write_error_text() { return g_w.error.c_str(); }

// Returns WRITE_CANT_WRITE on failure, with the reason in write_error_text. On success it returns
// the canonical name if full is given, else DB_DONE. With full, the name is handed over on failure
// too, and the caller releases it with nu_free.
const char* write_sch(const char* path, char** full, TextRecord* comments, TextRecord* tools, DesignObject* first,
                      int chain) {
    for (CellDefinition* c = ed_design.cells; c; c = c->next) {
        if (c->written) {
            // Cleared before the call, so a definition is passed on once for each time it is
            // marked.
            c->written = 0;
            write_own_symbol(c);
        }
    }
    // The text is made first: a design the format cannot carry leaves the file alone.
    std::string why;
    std::string text = schematic_text(comments, tools, first, chain, &why);
    char* name = nullptr;
    path_canon(path, nullptr, &name, 0);
    if (full) *full = name;
    // Saved whole or not at all: a failure leaves the file as it was.
    plat::SaveFile f(plat::WritePath(name ? name : path));
    // The empty test comes first, so a refused design never opens the target. It also decides
    // below whether the reason comes from the text builder or from the file.
    if (text.empty() || !f.Open() || !f.Write(text) || !f.Commit()) {
        g_w.error = text.empty() ? why : f.Error();
        if (!full) nu_free(name);
        return WRITE_CANT_WRITE;
    }
    const char* r = full ? *full : DB_DONE;
    if (!full) nu_free(name);
    return r;
}

// Returns 0 when the file is in place, 1 when it could not be opened and 2 when writing or
// committing failed, with errno set in both failure cases.
int write_text_file(const char* path, const std::string& text) {
    plat::SaveFile f(plat::WritePath(path));
    if (!f.Open()) {
        errno = f.ErrorCode();
        return 1;
    }
    if (!f.Write(text) || !f.Commit()) {
        errno = f.ErrorCode();
        return 2;
    }
    return 0;
}

// Returns 0 on success, 1 when the source could not be read and 2 when the target could not be
// written, with errno set on failure. A move removes the source only after the copy has succeeded.
int copy_file(const char* source, const char* target, int move) {
    bool reading = false;
    if (int err = plat::SaveFileCopy(source, plat::WritePath(target), &reading)) {
        errno = err;
        return reading ? 1 : 2;
    }
    if (move) ::unlink(source);
    return 0;
}

// Ends a save by dropping the pending name and reporting to the hook: "" for success, null for a
// failure or a cancelled save.
void write_done(const char* result) {
    nu_free(g_w.pending);
    g_w.pending = nullptr;
    g_w.dialog = false;
    // The hook is taken out of g_w before it is called, so it runs once and may start another save
    // with its own hook.
    WriteDoneHook h = g_w.hook;
    g_w.hook = nullptr;
    if (h) h(result);
}

namespace {

SaveResult failed(std::string file, std::string reason) {
    return SaveResult{false, std::move(file), std::move(reason)};
}

// One write of the design to path; a write for the command also names the design after it.
SaveResult write_design_file(const char* path, int completion) {
    if (!g_w.has_backup) {
        char msg[1200];
        std::snprintf(msg, sizeof msg,
                      "%s\n%s will not overwrite this file.  To\noverwrite this file, an intermediate file in\nthe "
                      "backup directory is used.  This\nintermediate file cannot be created because\nthe backup "
                      "directory does not exist.\n\nSelect a different file name.",
                      path, "Brevinor");
        ed_message_box(msg, plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return failed(path, "the backup directory does not exist");
    }
    message_out("\nWriting file ...");
    std::string target = path;
    // A file that cannot be replaced (read-only, a folder, a name too long) is refused first.
    if (int why = plat::SaveRefusal(plat::WritePath(target))) {
        message_outf(WRITE_CANT_WRITE, target.c_str(), std::strerror(why));
        // Assigning {} empties the string and yields it as the target to append to; + 1 skips the
        // leading line break, which is meant for the message area only.
        text_appendf(g_w.failure = {}, WRITE_CANT_WRITE + 1, target.c_str(), std::strerror(why));
        return failed(target, std::strerror(why));
    }
    // The file is replaced only once the whole design is written beside it (the save's own
    // temporary stands for the intermediate file), in either mode.
    char* full = nullptr;
    const char* r = write_sch(target.c_str(), &full, ed_design.comments, ed_design.tools, ed_design.objects, 0);
    std::string written = full ? full : target;
    nu_free(full);
    if (r == WRITE_CANT_WRITE) {
        message_outf(WRITE_CANT_WRITE, written.c_str(), write_error_text());
        text_appendf(g_w.failure = {}, WRITE_CANT_WRITE + 1, written.c_str(), write_error_text());
        return failed(written, write_error_text());
    }
    message_out("... done");
    // A backup must not get here: it would rename the design to the backup file and mark unsaved
    // changes as saved.
    if (completion == WRITE_COMMAND) set_design_file(target);
    return SaveResult{true, target, {}};
}

// The name asked for when none is given, the questions before a file is replaced, and the write.
SaveResult save_named(const char* name) {
    // A null name and an empty one both lead to the dialog.
    std::string chosen = name ? name : "";
    if (chosen.empty()) {
        g_w.dialog = true;
        if (ed_hooks().save_dialog) chosen = ed_hooks().save_dialog("Schematic files (*.sch)", "*.sch");
        // Reached when the dialog was cancelled or no dialog hook is set. It returns a default
        // result instead of failed(), since there is no file or reason to report.
        if (chosen.empty()) {
            message_out("\n\aCommand aborted");
            return {};
        }
    }
    nu_free(g_w.pending);
    g_w.pending = string_dup(chosen.c_str());
    // A schematic that holds an instance of its own symbol would contain itself.
    std::string base = base_name_of(chosen.c_str());
    // The comparison ignores case, so an instance of "AMP" blocks saving as "amp.sch".
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o->type == OBJ_INSTANCE && o->cell && string_cmpi(o->cell->name, base.c_str()) == 0) {
            ed_message_box("Saving operation was not successful as a schematic cannot include itself as a subcircuit.",
                           0x10);
            return failed(chosen, "a schematic cannot include itself as a subcircuit");
        }
    }
    std::string file = expand(with_sch_extension(chosen.c_str()).c_str());
    // Found as opening finds it, whatever its case: a write never replaces another spelling of
    // a file unasked, even one the save dialog did not know of. The name written is the name
    // given.
    plat::CaseTarget target(file);
    bool exists = plat::FileExists(file);
    // The dialog's own question is relied on only if this exact spelling exists. A file that
    // differs in case is still asked about below.
    const bool asked = g_w.dialog && file_exists(file);
    const char* fullname = ed_vars.fullname ? ed_vars.fullname : "";
    // Saving over the design's current file needs no question; that comparison ignores case.
    if (exists && !asked && string_cmpi(file.c_str(), fullname) != 0) {
        std::string msg = file + "\nThis file already exists.\n\nReplace existing file?";
        if (ed_message_box(msg.c_str(), plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2) !=
            ED_ID_OK) {
            message_out("\n\aCommand aborted");
            return {};
        }
    }
    // Agreed to: the other spelling takes the name given and is replaced as the file it is.
    (void)target.Take();
    return write_design_file(file.c_str(), WRITE_COMMAND);
}

}  // namespace

// Returns 1 on success and 0 on failure. Only a WRITE_COMMAND write reports through write_done, so
// a timed backup cannot use up a waiting hook.
int write_to_file(const char* path, int mode, int completion) {
    // Both modes replace the file the same way (see write_design_file).
    (void)mode;
    const SaveResult r = write_design_file(path, completion);
    if (completion == WRITE_COMMAND) write_done(r ? "" : nullptr);
    return r ? 1 : 0;
}

// The hook is called on every outcome, cancelling included, because write_done runs after
// save_named however it ended.
SaveResult write_design(const char* name, WriteDoneHook hook) {
    g_w.hook = hook;
    SaveResult r = save_named(name);
    write_done(r ? "" : nullptr);
    return r;
}

// For a design with hierarchy connectors, looks up the symbol of the same name before saving.
// Without a match the digitised points are dropped; with one, the symbol is read, and only a file
// that cannot be opened stops the save.
SaveResult save_design(const char* name) {
    bool has_ports = false;
    for (DesignObject* o = ed_design.objects; o && !has_ports; o = o->next)
        if (o->pins && is_hier_connector(o)) has_ports = true;
    if (has_ports && ed_vars.basename && *ed_vars.basename) {
        const char* exts[] = {".sym", nullptr};
        char** dirs = path_list_copy(&path_symbol_list);
        char found[1024];
        int hit = path_search(ed_vars.basename, exts, dirs, found, sizeof found);
        free_array(dirs);
        if (!hit) {
            free_point_list(ed_design.digitised);
            ed_design.digitised = nullptr;
            ed_design.ndigitised = 0;
        } else {
            char* full = nullptr;
            SymbolItem* items = nullptr;
            PropertyRecord* attrs = nullptr;
            int bbox[4];
            const char* r = read_symbol(found, &full, &items, &attrs, bbox, nullptr, SYM_QUIET | SYM_UNIQ);
            // The ports are read so that they can be compared; a difference does not stop the write.
            free_item_list(items);
            free_property_list(attrs);
            if (r == READ_CANT_READ) {
                // Copied before full is released, since both the message and the result still need
                // the name.
                const std::string symbol = full ? full : found;
                nu_free(full);
                message_outf(READ_CANT_READ, symbol.c_str(), read_error_text());
                return failed(symbol, read_error_text());
            }
            nu_free(full);
        }
    }
    return write_design(name, nullptr);
}

// Settles on ~/bak, creating it if necessary. has_backup turns true only once the directory is
// known to exist, so the early returns leave backups off.
void backup_dir_init() {
    g_w.has_backup = false;
    g_w.backup.clear();
    std::string bak = expand("~/bak");
    struct stat st;
    if (::stat(bak.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        g_w.backup = bak;
        g_w.has_backup = true;
        return;
    }
    // mkdir creates a single level, so the home directory itself has to be there already.
    std::string home = expand("~");
    if (::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        message_outf("\nCould not create backup directory '%s' : Directory '%s' does not exist", bak.c_str(),
                     home.c_str());
        return;
    }
    if (::mkdir(bak.c_str(), 0755) != 0) {
        message_outf("\nCould not create backup directory '%s' : %s", bak.c_str(), std::strerror(errno));
        return;
    }
    g_w.backup = bak;
    g_w.has_backup = true;
}

const char* backup_dir() { return g_w.has_backup ? g_w.backup.c_str() : nullptr; }

// Two 30-second ticks per unit make autotime a number of minutes: 5 gives 10 ticks, or 300
// seconds.
void arm_autobackup() { g_w.countdown = 2 * ed_vars.autotime; }

void autobackup_tick() {
    if (!g_w.has_backup || !ed_design.modified) return;
    // Counts only while there are unsaved changes. It goes on counting while the editor is locked,
    // so an overdue backup runs on the first tick after the lock ends.
    ++g_w.ticks;
    if (g_w.ticks < g_w.countdown || ed_locked() || ed_vars.autobackup != VAR_YES) return;
    lock_menu(true);
    message_out("\nPlease wait, design backup in progress ...");
    const char* base = ed_vars.basename && *ed_vars.basename ? ed_vars.basename : "tmpsch";
    std::string file = g_w.backup + PATH_SEP + base + ".sch";
    // WRITE_BACKUP leaves the design's name and modified flag alone, so the next backup follows
    // after another full countdown if the changes are still unsaved.
    write_to_file(file.c_str(), plat::FileExists(file) ? WRITE_EXISTING : WRITE_NEW, WRITE_BACKUP);
    g_w.ticks = 0;
    lock_menu(false);
}

void autobackup_timer_poll() {
    unsigned long now = plat::GetTickCount();
    // The first call only sets the starting point; otherwise the time before it would count as
    // elapsed periods.
    if (!g_w.poll_started) {
        g_w.poll_started = true;
        g_w.last_poll = now;
        return;
    }
    // Catches up on missed periods and keeps the remainder: after 95 seconds it runs three ticks
    // and carries 5 seconds over. last_poll moves before the tick, so a poll made during the tick
    // does not count the same period again.
    while (now - g_w.last_poll >= kBackupPeriodMs) {
        g_w.last_poll += kBackupPeriodMs;
        autobackup_tick();
    }
}

void write_paste_file() {
    if (!g_w.has_backup || ed_locked()) return;
    lock_menu(true);
    // schematic_text reads this flag, and is_writing_paste shows it to other code, so it must stay
    // set for the whole of write_sch and be cleared on failure too.
    g_w.paste = true;
    std::string file = expand("~/%copy.sch");
    // The final 1 follows the selection links from ed_design.selection; comments and tools are
    // left out of the paste file.
    const char* r = write_sch(file.c_str(), nullptr, nullptr, nullptr, ed_design.selection, 1);
    if (r == WRITE_CANT_WRITE) message_outf(WRITE_CANT_WRITE, file.c_str(), write_error_text());
    g_w.paste = false;
    lock_menu(false);
}

int is_writing_paste() { return g_w.paste ? 1 : 0; }

// Hands the text over and clears it, so one failure is reported once.
std::string take_write_failure() { return std::exchange(g_w.failure, {}); }

void write_state_reset() {
    // Released first because the assignment below overwrites the pointer. The reset also forgets
    // the backup directory, so backup_dir_init has to run again before the next save.
    nu_free(g_w.pending);
    g_w = WriteState{};
}
