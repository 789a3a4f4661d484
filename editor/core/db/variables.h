#pragma once
// Variables of the command language: the 62 built-in settings with their kinds, limits and
// choice words, the user variables made by ":set", and the "$name" expansion. The commands
// that change them are in cmset.h.
#include <cstdint>

enum : std::uint8_t {
    VAR_TEXT = 1,
    VAR_INT = 2,
    VAR_REAL = 3,
    VAR_CHOICE = 4,
    VAR_TYPE_MASK = 7,
    VAR_COUNT_UP = 8,
    VAR_COUNT_DOWN = 16,
    VAR_READONLY = 32,
};

using VariableAction = void (*)();

struct BuiltinVariable {
    const char* name;
    std::uint8_t kind;
    void* storage;  // char* for text, int32 for integer and choice index, float for real
    float minimum, maximum;
    const char* choices;
    const char* description;
    VariableAction on_change;
};

// The typed values the editor reads. Choice values are indexes into their choice words
// (for the "NO YES" choices 1 is YES).
struct BuiltinValues {
    std::int32_t align, autobackup, autopan, autotime, beep, controldir, cpyinst, cursreport, defaultnames, downcounter,
        ercms, gridon, gridtype, grouptext, justification, libpath, menutype, orientation, propertydisplay, quiet, rop,
        ScrollBuffer, snapgridsize, textaspect, textrotation, textsize, uniqueid, upcounter, useconn, visgridsize,
        wcpynames, xnffam, propmodel, lwidth, componentnames, askpnames, asksnames, askwnames, autoerc, boldbus,
        libchoice, readproperties, cellnames, p2pdist, portnames, subcellports, subcellprops, subcelltext, wirenames,
        allanglewires;
    float onthreshold, panamount, zoomin, zoomout;
    char *append, *basename, *connbase, *fullname, *portbase, *symbase, *version, *nodebase;
};
extern BuiltinValues ed_vars;
constexpr int VAR_NO = 0, VAR_YES = 1;

void builtins_init();
void builtins_free();
void builtin_define(const char* name, std::uint8_t kind, const char* default_text, void* storage, float minimum,
                    float maximum, const char* choices, const char* description, VariableAction on_change);
BuiltinVariable* builtin_find(const char* name);
int builtin_count();
// Takes a setting out of the table (an editor on the core that does not have it).
void builtin_remove(const char* name);
// 0 done, 1 read-only, 2 not a real number, 3 not an integer, 4 out of limits or no such choice.
[[nodiscard]] int builtin_set(BuiltinVariable* var, const char* text);
// 0 done, 1 read-only, 5 not a choice.
[[nodiscard]] int builtin_toggle(BuiltinVariable* var);
[[nodiscard]] char* builtin_value_text(BuiltinVariable* var);
// Sets a text variable from the editor's own code (also read-only ones such as fullname).
void builtin_set_text(char** storage, const char* text);

void user_vars_init();
void user_vars_free();
const char* user_var_get(const char* name);
// A null value removes the variable.
void user_var_set(const char* name, const char* value);

// A new expanded text; *count is the number of references, or -1 on an illegal name, in
// which case the result is that name alone. With names, *names receives a new array of the
// referenced names (free_array).
[[nodiscard]] char* expand_variables(const char* text, int* count, char*** names);

// The option dialogs' ask-for-names switches by code: 101 ports, 102 symbols, 103 wires;
// -1 for any other code.
int option_ask_names(int code);

// The status panes that show the snap grid, the alignment and the visible grid.
void refresh_status_panes();
