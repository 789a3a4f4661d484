/*
 * Holds the settings and user variables of the command language and puts their values into command
 * text. A built-in setting is a descriptor in a keyword table that points at a typed field of
 * ed_vars: editor code reads the field directly, while commands go through the descriptor, which
 * carries the limits, the read-only mark and the change action. builtins_init fills both table and
 * fields; before it runs the fields are zero and the text pointers null. User variables are plain
 * strings in a second table, which the expansion asks only when no built-in has the name.
 */
#include "variables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmquote.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edstring.h"
#include "edutil.h"

BuiltinValues ed_vars{};

namespace {
KeywordTable g_builtins = nullptr;
KeywordTable g_users = nullptr;
// The same descriptors as in g_builtins, in the order of definition and not owned here. An entry
// has to leave both places together.
std::vector<BuiltinVariable*> g_order;

// Frees the descriptor only. The string of a text setting hangs on its storage, so builtins_free
// and builtin_remove free that first.
void release_builtin(void* v) { nu_free(v); }
void release_user(void* v) { nu_free(v); }

// "NO YES" gives 2. Trailing blanks add nothing, because the inner test stops at the end of the
// string before counting. builtin_toggle uses the result as its modulus.
int choice_count(const char* choices) {
    int n = 0;
    const char* p = choices;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        ++n;
        while (*p && *p != ' ') ++p;
    }
    return n;
}

// A failed nth_word becomes an empty string, which is how choice_index recognises the end of the
// list.
std::string choice_word(const char* choices, int index) {
    char buf[64];
    return nth_word(choices, index, buf, sizeof buf) ? std::string(buf) : std::string();
}

// The position found is the value a choice setting stores: "VERT" in "NONE HORIZ VERT ORTHO" gives
// 2. A word that is not in the list gives -1.
int choice_index(const char* choices, const char* word) {
    for (int i = 0;; ++i) {
        std::string w = choice_word(choices, i);
        if (w.empty()) return -1;
        if (string_cmpi(w.c_str(), word) == 0) return i;
    }
}

// The hook is looked up at the time of the call, so one installed after builtins_init still takes
// effect, and a core without one simply does nothing.
void on_report_cursor() {
    if (ed_hooks().report_cursor) ed_hooks().report_cursor();
}
void on_backup_timer() {
    if (ed_hooks().backup_timer_restart) ed_hooks().backup_timer_restart();
}

bool is_space(char c) { return is_command_space(c); }

// One line of the settings table, with the parameters of builtin_define in their order. The
// default is text even for numbers and choices; builtin_define converts it by kind.
struct Row {
    const char* name;
    std::uint8_t kind;
    const char* def;
    void* storage;
    float min, max;
    const char* choices;
    const char* description;
    VariableAction on_change;
};
}  // namespace

void refresh_status_panes() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "SGrid:%d", ed_vars.snapgridsize);
    status_out(4, buf);
    BuiltinVariable* align = builtin_find("align");
    std::string word = align ? choice_word(align->choices, ed_vars.align) : "NONE";
    // The pane has room for four characters here, so "HORIZ" shows as "HORI". The word is "NONE"
    // when the align setting has been taken out of the table.
    status_out(5, word.substr(0, 4).c_str());
    std::snprintf(buf, sizeof buf, "VGrid:%d", ed_vars.visgridsize);
    status_out(6, buf);
}

int option_ask_names(int code) {
    switch (code) {
    case 101: return ed_vars.askpnames;
    case 102: return ed_vars.asksnames;
    case 103: return ed_vars.askwnames;
    default: return -1;
    }
}

// Stores the default at once, without a check against the limits and without running on_change.
// The name, choices and description pointers are kept as they are, so the strings must outlive the
// setting.
void builtin_define(const char* name, std::uint8_t kind, const char* default_text, void* storage, float minimum,
                    float maximum, const char* choices, const char* description, VariableAction on_change) {
    if (!g_builtins && !keytab_create(&g_builtins)) return;
    auto* v = static_cast<BuiltinVariable*>(nu_calloc(1, sizeof(BuiltinVariable)));
    if (!v) return;
    *v = BuiltinVariable{name, kind, storage, minimum, maximum, choices, description, on_change};
    const char* def = default_text ? default_text : "";
    switch (kind & VAR_TYPE_MASK) {
    case VAR_TEXT: builtin_set_text(static_cast<char**>(storage), def); break;
    case VAR_INT: *static_cast<std::int32_t*>(storage) = std::int32_t(std::atoi(def)); break;
    case VAR_REAL: *static_cast<float*>(storage) = float(std::atof(def)); break;
    case VAR_CHOICE: {
        // A choice is stored as its index and not as the number it may spell: the default "3" in
        // "2 3" stores 1, and "200" in "100 125 200 250" stores 2. A default that is not among the
        // words stores 0, the first word.
        int i = choice_index(choices ? choices : "", def);
        *static_cast<std::int32_t*>(storage) = i < 0 ? 0 : i;
        break;
    }
    }
    keytab_add(name, v, &g_builtins);
    g_order.push_back(v);
}

// May be called again: the old table goes first and the settings return to their defaults. No
// change action runs, so a caller that wants the status panes current has to refresh them.
void builtins_init() {
    builtins_free();
    BuiltinValues& b = ed_vars;
    const std::uint8_t T = VAR_TEXT, I = VAR_INT, R = VAR_REAL, C = VAR_CHOICE;
    const char* NY = "NO YES";
    // The descriptors keep pointers to these string literals, not to the rows, so the local array
    // may go away. The order of the words in a choices string is part of the contract with readers
    // of ed_vars: inserting a word in the middle shifts the stored values after it.
    const Row rows[] = {
        {"align", C, "NONE", &b.align, 0, 0, "NONE HORIZ VERT ORTHO", "Alignment of Points (none, horiz, vert, ortho)",
         refresh_status_panes},
        {"append", T, "#", &b.append, 0, 0, nullptr, "Default Name Append Character", nullptr},
        {"autobackup", C, "YES", &b.autobackup, 0, 0, NY, "Automatically backup file (YES or NO)", nullptr},
        {"autopan", C, "NO", &b.autopan, 0, 0, NY, "Automatic panning at screen edges (YES or NO)", nullptr},
        {"autotime", I, "15", &b.autotime, 1, 60, nullptr, "Frequency of automatic backups (1 <= integer (min) <= 60) ",
         on_backup_timer},
        {"basename", T, "", &b.basename, 0, 0, nullptr, "Base name for current edit file", refresh_status_panes},
        {"beep", C, "YES", &b.beep, 0, 0, NY, "Enable beeps (YES or NO)", nullptr},
        {"connbase", T, "c", &b.connbase, 0, 0, nullptr, "Default Base Name for Connectors", nullptr},
        {"controldir", C, "HOME", &b.controldir, 0, 0, "CURRENT HOME LIB",
         "Directory to save control file changes (CURRENT HOME LIB)", nullptr},
        {"cpyinst", I, "0", &b.cpyinst, 0, 1, nullptr, "Copy with instance properties (YES or NO)", nullptr},
        {"cursreport", C, "YES", &b.cursreport, 0, 0, NY, "Continuously report cursor position (YES or NO)",
         on_report_cursor},
        {"defaultnames", C, "NO", &b.defaultnames, 0, 0, NY, "Display default names (YES or NO)", nullptr},
        {"downcounter", I | VAR_COUNT_DOWN, "0", &b.downcounter, 0, 0, nullptr,
         "Initial value for a decrementing counter", nullptr},
        {"ercms", C, "YES", &b.ercms, 0, 0, NY, "ERC Active (YES or NO)", nullptr},
        {"fullname", T | VAR_READONLY, "", &b.fullname, 0, 0, nullptr, "Full path name for current edit file", nullptr},
        {"gridon", C, "YES", &b.gridon, 0, 0, NY, "Grid Visible (YES or NO)", nullptr},
        {"gridtype", I, "5", &b.gridtype, 0, 5, nullptr, "Visible Grid Type", nullptr},
        {"grouptext", C, "NO", &b.grouptext, 0, 0, NY, "Operate on text as a group (YES or NO)", nullptr},
        {"justification", C, "BASELEFT", &b.justification, 0, 0,
         "BASELEFT BASECENT BASERIGHT BOTLEFT BOTCENT BOTRIGHT CENLEFT CENCENT CENRIGHT CAPLEFT CAPCENT CAPRIGHT TOPLEFT TOPCENT TOPRIGHT",
         "Justification ((BOT BASE CEN CAP TOP)+(LEFT CENT RIGHT))", nullptr},
        {"libpath", C, "tradfull", &b.libpath, 0, 0, "tradfull tradhalf stdfull",
         "Library symbol type (tradfull, tradhalf, stdfull)", nullptr},
        {"menutype", C, "desc", &b.menutype, 0, 0, "desc pt#", "Menu type (DESC or PT#)", nullptr},
        {"onthreshold", R, "3", &b.onthreshold, 0.5f, 10, nullptr, "Text On Threshold (.5 <= real <= 10.0)", nullptr},
        {"orientation", C, "NORMAL", &b.orientation, 0, 0, "NORMAL UP DOWN OVER",
         "Orientation (NORMAL, UP, DOWN, OVER)", nullptr},
        {"panamount", R, "0.5", &b.panamount, 0.1f, 5, nullptr, "Pan Amount in screenfuls (.1 <= real <= 5.0)",
         nullptr},
        {"portbase", T, "p", &b.portbase, 0, 0, nullptr, "Default Base Name for Ports", nullptr},
        {"propertydisplay", C, "ON", &b.propertydisplay, 0, 0, "OFF ON VALUE", "Property Display (ON, OFF, VALUE)",
         nullptr},
        {"quiet", C, "YES", &b.quiet, 0, 0, NY, "Quiet Mode (no -- more -- message) (YES or NO)", nullptr},
        {"rop", C, "PROMPT", &b.rop, 0, 0, "PROMPT SAVE IGNORE",
         "Default action when setting options (PROMPT SAVE IGNORE)", nullptr},
        {"ScrollBuffer", I, "100", &b.ScrollBuffer, 100, 1000, nullptr, "Scrolling Buffer (100 <= integer <= 1000)",
         nullptr},
        {"snapgridsize", I, "16", &b.snapgridsize, 1, 256, nullptr,
         "Snap Grid used to place points (1 <= integer <= 256)", refresh_status_panes},
        {"symbase", T, "", &b.symbase, 0, 0, nullptr, "Default Base Name for Symbols (<CR> = <filename>)", nullptr},
        {"textaspect", I, "50", &b.textaspect, 20, 500, nullptr,
         "Text aspect ratio (width/height) expressed as a percentage (20 <= integer <= 500)", nullptr},
        {"textrotation", C, "LIMITEDLINKAGE", &b.textrotation, 0, 0, "NOLINKAGE LIMITEDLINKAGE FULLLINKAGE",
         "Is text rotation linked to the rotation of the item the text is associated with: NOLINKAGE = no, FULLLINKAGE = yes, and LIMITEDLINKAGE = yes, but text never appears upside down",
         nullptr},
        {"textsize", I, "100", &b.textsize, 1, 10000, nullptr,
         "Size of text expressed as a percentage of the default (1 <= integer <= 10000)", nullptr},
        {"uniqueid", I | VAR_COUNT_UP | VAR_READONLY, "0", &b.uniqueid, 0, 0, nullptr,
         "Integer to be used to generate next default name", nullptr},
        {"upcounter", I | VAR_COUNT_UP, "0", &b.upcounter, 0, 0, nullptr, "Initial value for an incrementing counter",
         nullptr},
        {"useconn", C, "NO", &b.useconn, 0, 0, NY, "Name wires after associated connector (YES or NO)", nullptr},
        {"version", T | VAR_READONLY, "4.0", &b.version, 0, 0, nullptr, nullptr, nullptr},
        {"visgridsize", I, "32", &b.visgridsize, 2, 256, nullptr, "Visible Grid Size (2 <= integer <= 256)",
         refresh_status_panes},
        {"wcpynames", I, "0", &b.wcpynames, 0, 1, nullptr, "Copy wires with names (YES or NO)", nullptr},
        {"xnffam", C, "3", &b.xnffam, 0, 0, "2 3", "Xilinx family: 2 (2000) or 3 (3000)", nullptr},
        {"zoomin", R, "1.5", &b.zoomin, 1, 10, nullptr, "Zoom In Factor (1.0 <= real <= 10.0)", nullptr},
        {"zoomout", R, "0.7", &b.zoomout, 0.1f, 1, nullptr, "Zoom Out Factor (.1 <= real <= 1.0)", nullptr},
        {"propmodel", C, "MODEL", &b.propmodel, 0, 0, "ALL REQ MODEL", "Property model (REQ MODEL)", nullptr},
        {"lwidth", I, "0", &b.lwidth, 0, 10, nullptr, "Line Width (0 < linewidth < 10)", nullptr},
        {"componentnames", C, "YES", &b.componentnames, 0, 0, NY, "Display component names (YES or NO)", nullptr},
        {"askpnames", C, "YES", &b.askpnames, 0, 0, NY, "Ask for port names (YES or NO)", nullptr},
        {"asksnames", C, "NO", &b.asksnames, 0, 0, NY, "Ask for symbol names (YES or NO)", nullptr},
        {"askwnames", C, "YES", &b.askwnames, 0, 0, NY, "Ask for wire names (YES or NO)", nullptr},
        {"autoerc", C, "YES", &b.autoerc, 0, 0, NY, "Automatically perform error checking (YES or NO)", nullptr},
        {"boldbus", C, "YES", &b.boldbus, 0, 0, NY, "Bold lines for buses (YES or NO)", nullptr},
        {"libchoice", C, "KTI", &b.libchoice, 0, 0, "KTI HXP FWK", "Library choice (kti hxp fwk)", nullptr},
        {"readproperties", C, "YES", &b.readproperties, 0, 0, NY, "Edit properties read from Symbols (YES or NO)",
         nullptr},
        {"cellnames", C, "YES", &b.cellnames, 0, 0, NY, "Display symbol names (YES or NO)", nullptr},
        {"p2pdist", C, "200", &b.p2pdist, 0, 0, "100 125 200 250",
         "Hardcopy pin to pin distance (32 units): 100, 125, 200, 250 mils", nullptr},
        {"portnames", C, "YES", &b.portnames, 0, 0, NY, "Display port names (YES or NO)", nullptr},
        {"subcellports", C, "YES", &b.subcellports, 0, 0, NY, "Display symbol ports (YES or NO)", nullptr},
        {"subcellprops", C, "YES", &b.subcellprops, 0, 0, NY, "Display symbol properties (YES or NO)", nullptr},
        {"subcelltext", C, "YES", &b.subcelltext, 0, 0, NY, "Display symbol text (YES or NO)", nullptr},
        {"wirenames", C, "YES", &b.wirenames, 0, 0, NY, "Display wire names (YES or NO)", nullptr},
        {"allanglewires", C, "NO", &b.allanglewires, 0, 0, NY, "Allow all-angle wiring (YES or NO)", nullptr},
        {"nodebase", T, "n", &b.nodebase, 0, 0, nullptr, "Default Base Name for Nodes", nullptr},
    };
    keytab_create(&g_builtins);
    for (const Row& r : rows)
        builtin_define(r.name, r.kind, r.def, r.storage, r.min, r.max, r.choices, r.description, r.on_change);
}

// The strings of text settings go first, while the descriptors still tell where they are.
// Resetting the table pointer lets builtin_define create a new table later.
void builtins_free() {
    if (g_builtins) {
        for (BuiltinVariable* v : g_order) {
            if ((v->kind & VAR_TYPE_MASK) == VAR_TEXT) {
                char** s = static_cast<char**>(v->storage);
                nu_free(*s);
                *s = nullptr;
            }
        }
        keytab_free(g_builtins, release_builtin);
        nu_free(g_builtins);
        g_builtins = nullptr;
    }
    g_order.clear();
}

BuiltinVariable* builtin_find(const char* name) {
    return static_cast<BuiltinVariable*>(keytab_find(name, g_builtins, nullptr));
}

int builtin_count() { return int(g_order.size()); }

// Only a text setting has its storage reset. A number or choice keeps its last value in its field,
// so code that reads ed_vars goes on working without the setting.
void builtin_remove(const char* name) {
    BuiltinVariable* v = builtin_find(name);
    if (!v) return;
    if ((v->kind & VAR_TYPE_MASK) == VAR_TEXT) {
        char** s = static_cast<char**>(v->storage);
        nu_free(*s);
        *s = nullptr;
    }
    // The pointer leaves g_order before the descriptor is released; otherwise builtins_free would
    // later follow it into freed memory.
    std::erase(g_order, v);
    keytab_remove(name, &g_builtins, release_builtin);
}

// The copy is made before the old string is freed, so text may be the current value itself.
// *storage must hold null or an allocated string on entry.
void builtin_set_text(char** storage, const char* text) {
    char* copy = string_dup(text ? text : "");
    nu_free(*storage);
    *storage = copy;
}

// On an error code nothing is stored and on_change does not run. An empty text clears a text
// setting but leaves a number as it was, still returning 0 and running the action. For a number
// text must not be null.
int builtin_set(BuiltinVariable* v, const char* text) {
    if (v->kind & VAR_READONLY) return 1;
    // Equal limits, such as the 0 and 0 of the counters, mean no limits. For snapgridsize, with 1
    // to 256, "256" is accepted and "0" returns 4.
    bool limited = v->minimum != v->maximum;
    switch (v->kind & VAR_TYPE_MASK) {
    case VAR_TEXT: builtin_set_text(static_cast<char**>(v->storage), text); break;
    case VAR_INT:
        if (*text) {
            int value = 0;
            // The leading number is what counts: "12.7" stores 12, while a text with no number at
            // its start returns 3.
            if (std::sscanf(text, "%d", &value) != 1) return 3;
            if (limited && (float(value) < v->minimum || float(value) > v->maximum)) return 4;
            *static_cast<std::int32_t*>(v->storage) = value;
        }
        break;
    case VAR_REAL:
        if (*text) {
            float value = 0;
            if (std::sscanf(text, "%f", &value) != 1) return 2;
            // Written as a negated range so that a NaN, which "%f" can read, fails the test
            // instead of passing it.
            if (limited && !(value >= v->minimum && value <= v->maximum)) return 4;
            *static_cast<float*>(v->storage) = value;
        }
        break;
    case VAR_CHOICE: {
        char word[256];
        if (nth_word(text, 0, word, sizeof word)) {
            int i = choice_index(v->choices, word);
            if (i < 0) return 4;
            *static_cast<std::int32_t*>(v->storage) = i;
        }
        break;
    }
    }
    if (v->on_change) v->on_change();
    return 0;
}

int builtin_toggle(BuiltinVariable* v) {
    if (v->kind & VAR_READONLY) return 1;
    if ((v->kind & VAR_TYPE_MASK) != VAR_CHOICE) return 5;
    auto* index = static_cast<std::int32_t*>(v->storage);
    // Steps to the next word and wraps after the last: NO, YES, NO for a switch, and from ORTHO
    // back to NONE for align.
    int n = choice_count(v->choices);
    *index = n ? (*index + 1) % n : 0;
    if (v->on_change) v->on_change();
    return 0;
}

// Returns a new string the caller frees with nu_free. Reading a counting setting also changes it:
// the text holds the value before the step.
char* builtin_value_text(BuiltinVariable* v) {
    char buf[64];
    switch (v->kind & VAR_TYPE_MASK) {
    case VAR_TEXT: {
        const char* s = *static_cast<char**>(v->storage);
        return string_dup(s ? s : "");
    }
    case VAR_INT: {
        auto* value = static_cast<std::int32_t*>(v->storage);
        std::snprintf(buf, sizeof buf, "%d", *value);
        // Counting variables move on once read.
        if (v->kind & VAR_COUNT_UP) *value = std::int32_t(std::uint32_t(*value) + 1u);
        // The step is done unsigned so that it wraps instead of overflowing: one down from
        // -2147483648 gives 2147483647.
        if (v->kind & VAR_COUNT_DOWN) *value = std::int32_t(std::uint32_t(*value) - 1u);
        return string_dup(buf);
    }
    case VAR_REAL:
        // Two significant digits, padded on the left to four characters: 1.5 becomes " 1.5".
        std::snprintf(buf, sizeof buf, "%4.2g", double(*static_cast<float*>(v->storage)));
        return string_dup(buf);
    default: return string_dup(choice_word(v->choices, *static_cast<std::int32_t*>(v->storage)).c_str());
    }
}

void user_vars_init() {
    user_vars_free();
    keytab_create(&g_users);
}

void user_vars_free() {
    if (!g_users) return;
    keytab_free(g_users, release_user);
    nu_free(g_users);
    g_users = nullptr;
}

// The pointer belongs to the table and ends its life when the variable is set again or the table
// is freed.
const char* user_var_get(const char* name) { return static_cast<const char*>(keytab_find(name, g_users, nullptr)); }

void user_var_set(const char* name, const char* value) {
    if (!g_users && !keytab_create(&g_users)) return;
    // The old value is freed before the new one is copied, so value must not be the pointer
    // user_var_get returned for this name.
    keytab_remove(name, &g_users, release_user);
    if (value) {
        if (char* copy = string_dup(value)) keytab_add(name, copy, &g_users);
    }
}

// With snapgridsize at 16, "g$(snapgridsize)x" gives "g16x" and a count of 1; without the
// parentheses the name looked up would be "snapgridsizex".
char* expand_variables(const char* text, int* count, char*** names) {
    std::string out;
    std::vector<std::string> refs;
    *count = 0;
    if (names) *names = nullptr;
    // "$KTPARTBANK" turns expansion off for the whole text, unless it is itself escaped.
    bool expand = true;
    // A match at the very start has no character before it and counts as unescaped. One unescaped
    // match is enough to switch expansion off, wherever it stands.
    for (const char* p = std::strstr(text, "$KTPARTBANK"); p; p = std::strstr(p + 1, "$KTPARTBANK"))
        if (p == text || p[-1] != '@') expand = false;
    const char* p = text;
    while (*p) {
        char c = *p;
        if (!expand || (c != '$' && c != '%')) {
            out += c;
            ++p;
            continue;
        }
        // The "@" was copied on the round before; it is overwritten here, so "@$x" comes out as
        // "$x" and is not counted.
        if (p > text && p[-1] == '@') {
            out.back() = c;
            ++p;
            continue;
        }
        if (c == '%') {
            out += c;
            ++p;
            continue;
        }
        const char* s = ++p;
        // A name ends before a blank or another "$", after a ")", or at the end of the text, so
        // "$a$b" is two references. The ")" is taken along so that the pair of parentheses can be
        // stripped below.
        while (*p && !is_space(*p) && *p != '$') {
            if (*p++ == ')') break;
        }
        std::string name(s, std::size_t(p - s));
        if (name.size() >= 2 && name.front() == '(' && name.back() == ')') name = name.substr(1, name.size() - 2);
        // The text built so far is dropped, and *names stays the null set at the top.
        if (!string_is_identifier(name.c_str())) {
            *count = -1;
            return string_dup(name.c_str());
        }
        ++*count;
        refs.push_back(name);
        // A built-in hides a user variable of the same name. A counting setting moves on at each
        // reference: with upcounter at 0, "$upcounter $upcounter" gives "0 1". A name known to
        // neither table adds no text but is still counted.
        if (BuiltinVariable* v = builtin_find(name.c_str())) {
            char* value = builtin_value_text(v);
            if (value) out += value;
            nu_free(value);
        } else if (const char* u = user_var_get(name.c_str())) {
            out += u;
        }
    }
    if (names) {
        // One element more than there are names, left null to mark the end of the array. Repeated
        // references are listed repeatedly.
        auto** a = static_cast<char**>(nu_calloc(refs.size() + 1, sizeof(char*)));
        if (a)
            for (std::size_t i = 0; i < refs.size(); ++i) a[i] = string_dup(refs[i].c_str());
        *names = a;
    }
    return string_nalloc(out.c_str(), out.size());
}
