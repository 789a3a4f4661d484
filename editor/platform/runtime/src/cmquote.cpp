/*
 * Turns texts into words of a command line and takes such lines apart again. On the way out,
 * command_quote puts the escapes of command_escape inside double quotes where they are needed, and
 * command_word returns that as a string and frees the block. On the way in, nth_word and
 * after_first_word share one scanner, word_span, which knows the quotes but leaves each "@" in
 * place.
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
    // An empty text needs the quotes too, since without them it would vanish between the blanks.
    bool wrap = !*text;
    for (const char* p = text; *p; ++p)
        if (is_command_space(*p)) wrap = true;
    if (wrap) out = "\"" + out + "\"";
    return string_nalloc(out.c_str(), out.size());
}

std::string command_word(const std::string& text) {
    char* q = command_quote(text.c_str());
    std::string out = q ? q : "";
    // nu_free ignores null, so a refused text needs no test here.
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

namespace {

// Start and length of word n; false when there is none.
bool word_span(const char* text, int n, const char** start, std::size_t* len, const char** end) {
    const char* p = text;
    for (int i = 0;; ++i) {
        while (*p && is_command_space(*p)) ++p;
        if (!*p) return false;
        const char* s = p;
        std::size_t l;
        for (;;) {
            if (!*p || is_command_space(*p)) {
                l = std::size_t(p - s);
                break;
            }
            if (*p == '"') {
                // A quote inside a word starts the word afresh: a"b c"d gives b c and then d, and
                // the a is dropped. An unclosed quote runs to the end of the text.
                s = p + 1;
                const char* q = std::strchr(s, '"');
                if (!q) q = s + std::strlen(s);
                l = std::size_t(q - s);
                p = *q ? q + 1 : q;
                break;
            }
            ++p;
        }
        if (i == n) {
            *start = s;
            *len = l;
            if (end) *end = p;
            return true;
        }
    }
}

}  // namespace

char* nth_word(const char* text, int n, char* buf, std::size_t size) {
    const char* s = nullptr;
    std::size_t len = 0;
    if (!text || !word_span(text, n, &s, &len, nullptr)) return nullptr;
    if (!buf) return string_nalloc(s, len);
    if (size == 0) return nullptr;
    if (len > size - 1) len = size - 1;
    std::memcpy(buf, s, len);
    buf[len] = 0;
    return buf;
}

const char* after_first_word(const char* text) {
    const char* s = nullptr;
    const char* end = nullptr;
    std::size_t len = 0;
    if (!word_span(text, 0, &s, &len, &end)) return text + std::strlen(text);
    return end;
}
