/*
 * Changes variables by name. Each command first has take_name check the name and find the text
 * behind it; a built-in variable then takes precedence over a user variable of the same name. The
 * result of a change is a code that report turns into a message or, on success, into a call of the
 * variable_changed hook. ":prompt" only asks, and its answer goes through set_named, the same way
 * as ":set".
 */
#include "cmset.h"

#include <string>

#include "cmquote.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edstring.h"
#include "variables.h"

namespace {

// First word of a text as ":set" splits values: blanks separate, quotes group.
bool first_value_word(const char* text, std::string& out) {
    int n = 0;
    char** words = nullptr;
    if (path_split_words(text, &n, &words) || n == 0) {
        nu_free(words);
        return false;
    }
    out = words[0];
    nu_free(words);
    return true;
}

// Code 0 returns early, so the closing "Command aborted" follows only failures. The value is
// printed for codes 2 and 3 alone; the others can do with null.
void report(int code, const char* name, const char* value) {
    switch (code) {
    case 0:
        if (ed_hooks().variable_changed) ed_hooks().variable_changed(name);
        return;
    case 1: message_outf("\nVariable '%s' is read-only", name); break;
    case 2:
    case 3: message_outf("\nCan't set variable '%s' because '%s' doesn't seem to be a number", name, value); break;
    case 4: message_out("\nValue is out of range. "); break;
    default:
        message_out("\n\aVariable '");
        message_out(name);
        message_out("' cannot be toggled");
        break;
    }
    message_out("\n\aCommand aborted");
}

// The variable name of ":set", ":toggle" and ":prompt"; messages when it is missing or bad.
bool take_name(const char* args, std::string& name, const char** rest) {
    while (*args && is_command_space(*args)) ++args;
    char* w = nth_word(args, 0, nullptr, 0);
    if (!w) {
        message_out("\nNo variable name specified");
        message_out("\n\aCommand aborted");
        return false;
    }
    name = w;
    nu_free(w);
    if (!string_is_identifier(name.c_str())) {
        message_outf("\nIllegal variable name: %s", name.c_str());
        message_out("\n\aCommand aborted");
        return false;
    }
    *rest = after_first_word(args);
    return true;
}

// The setting of ":set" (and of a ":prompt" answer) once the name is known.
void set_named(const std::string& name, const char* rest) {
    std::string value;
    bool have = first_value_word(rest, value);
    if (BuiltinVariable* v = builtin_find(name.c_str())) {
        // Without a value a built-in variable is given an empty text, whereas a user variable gets
        // null.
        report(builtin_set(v, have ? value.c_str() : ""), name.c_str(), value.c_str());
        return;
    }
    user_var_set(name.c_str(), have ? value.c_str() : nullptr);
    report(0, name.c_str(), nullptr);
}

std::string escape_percent(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Doubled because the prompt is used as a format: "50%" must go in as "50%%" to be shown
        // as "50%".
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

}  // namespace

void cm_set(const char* args) {
    std::string name;
    const char* rest = nullptr;
    if (!take_name(args, name, &rest)) return;
    set_named(name, rest);
}

void cm_toggle(const char* args) {
    std::string name;
    const char* rest = nullptr;
    if (!take_name(args, name, &rest)) return;
    BuiltinVariable* v = builtin_find(name.c_str());
    // Code 5 lands in the default case of report, so a user variable or an unknown name "cannot be
    // toggled".
    report(v ? builtin_toggle(v) : 5, name.c_str(), nullptr);
}

void cm_prompt(const char* args) {
    std::string name;
    const char* rest = nullptr;
    if (!take_name(args, name, &rest)) return;
    BuiltinVariable* v = builtin_find(name.c_str());
    // No question is asked for a read-only variable; the attempt is made directly and its code
    // reported.
    if (v && (v->kind & VAR_READONLY)) {
        set_named(name, rest);
        return;
    }
    std::string prompt;
    std::string current, def;
    if (v) {
        int type = v->kind & VAR_TYPE_MASK;
        char* t = builtin_value_text(v);
        current = t ? t : "";
        nu_free(t);
        // Only whole numbers and choices offer their current value as the default answer.
        if (type == VAR_INT || type == VAR_CHOICE) def = current;
    } else if (const char* u = user_var_get(name.c_str())) {
        current = u;
    }
    if (!first_value_word(rest, prompt)) {
        // The default goes into the "[%s]" when the request is shown; the other texts are
        // taken literally.
        const char* desc = v && v->description ? v->description : name.c_str();
        prompt = escape_percent(desc) + "\nCurrent value = " + escape_percent(current) + "     New value? [%s] ";
    }
    if (!ed_hooks().ask_text) return;
    // The lambda holds its own copy of the name, as the answer may come after this function has
    // returned.
    ed_hooks().ask_text(
        prompt.c_str(), def.c_str(), "\n\aCommand aborted",
        [name](const char* answer) { set_named(name, answer ? answer : ""); }, nullptr);
}
