/*
 * Turns free text into pieces a command line can carry. command_escape puts "@" before the special
 * characters, command_quote adds the outer quotes when needed, and command_word hands the same
 * result back as a string.
 */
#include "cmquote.h"

#include <cstring>
#include <string>

#include "edmem.h"
#include "edstring.h"

bool is_command_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string command_escape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == ';' || *p == '$' || *p == '%') out += '@';
        out += *p;
    }
    return out;
}

char* command_quote(const char* text) {
    if (std::strchr(text, '"')) return nullptr;
    std::string out = command_escape(text);
    bool wrap = !*text;
    for (const char* p = text; *p; ++p)
        if (is_command_space(*p)) wrap = true;
    // White space was looked for in the original text: `a b;c` becomes `"a b@;c"`, while `b;c`
    // becomes `b@;c` without quotes.
    if (wrap) out = "\"" + out + "\"";
    return string_nalloc(out.c_str(), out.size());
}

std::string command_word(const std::string& text) {
    char* q = command_quote(text.c_str());
    std::string out = q ? q : "";
    nu_free(q);
    return out;
}

std::string property_value_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '+') out += '@';
        out += c;
    }
    return out;
}
