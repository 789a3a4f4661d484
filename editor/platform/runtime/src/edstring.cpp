/*
 * Copies, joins, splits, compares and formats zero-terminated byte strings, with letter case
 * handled by plain ASCII arithmetic instead of the locale. The copy and concatenation calls that
 * write through a pointer run through one core that either fills the caller's buffer or allocates,
 * while the two variadic list calls share a second core that appends at a given offset. Bounded
 * writers cut the text to fit and still terminate it. No state is kept between calls, and returned
 * new blocks belong to the caller.
 */
#include "edstring.h"

#include <cstring>

#include "edmem.h"

namespace {
// Expects a byte value from 0 to 255, which is why callers cast to unsigned char first. Bytes
// outside a-z pass through unchanged.
int up(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
int lo(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Writes a into a caller buffer or a new block; the common core of the "into" routines.
std::size_t into(const char* a, std::size_t alen, const char* b, std::size_t blen, char** out, std::size_t size) {
    // out is dereferenced here, so it must itself be a valid pointer even when a new block is
    // wanted.
    if (!*out || size == 0) {
        std::size_t need = alen + blen + 1;
        // size acts as a minimum capacity: 5 characters with size 100 get a 100-byte block,
        // leaving room for later appends.
        if (size > need) need = size;
        char* block = static_cast<char*>(nu_malloc(need));
        // Failure returns 0, just as an empty result does, and leaves *out unchanged.
        if (!block) return 0;
        std::memcpy(block, a, alen);
        std::memcpy(block + alen, b, blen);
        block[alen + blen] = 0;
        *out = block;
        return alen + blen;
    }
    char* buf = *out;
    // The first text has priority for the space: with size 8 and lengths 5 and 6, all 5 characters
    // stay and the second is cut to 2, giving 7 plus the terminator.
    if (alen > size - 1) alen = size - 1;
    if (blen > size - 1 - alen) blen = size - 1 - alen;
    // The second text may lie inside the buffer: move it before the first is written.
    std::memmove(buf + alen, b, blen);
    // When a is the buffer itself, the call is an append in place and the first text already
    // stands where it belongs.
    if (buf != a) std::memmove(buf, a, alen);
    buf[alen + blen] = 0;
    return alen + blen;
}

// Both limit and the result count from the start of buf, so they include the start characters
// already present. The argument list must end with a null pointer; texts met after the room is
// used up are read but not copied.
std::size_t list_into(char* buf, std::size_t size, std::size_t limit, std::size_t start, va_list ap) {
    if (!buf || size == 0) return 0;
    std::size_t room = size - 1;
    if (limit < room) room = limit;
    std::size_t n = start;
    for (const char* t = va_arg(ap, const char*); t; t = va_arg(ap, const char*)) {
        while (*t && n < room) buf[n++] = *t++;
    }
    buf[n < size ? n : size - 1] = 0;
    return n;
}
}  // namespace

char* string_dup(const char* text) {
    if (!text) return nullptr;
    return string_nalloc(text, std::strlen(text));
}

// Stops at n characters or at the terminator, whichever comes first, so text needs no terminator
// if n characters are readable.
char* string_nalloc(const char* text, std::size_t n) {
    std::size_t len = 0;
    while (len < n && text[len]) ++len;
    char* p = static_cast<char*>(nu_text_malloc(len + 1));
    if (!p) return nullptr;
    std::memcpy(p, text, len);
    p[len] = 0;
    return p;
}

std::size_t string_copy_into(const char* text, char** out, std::size_t size) {
    return into(text, std::strlen(text), "", 0, out, size);
}

std::size_t string_concat_into(const char* first, const char* second, char** out, std::size_t size) {
    return into(first, std::strlen(first), second, std::strlen(second), out, size);
}

char* string_alloc_concat(const char* first, const char* second) {
    if (!first || !second) return nullptr;
    char* out = nullptr;
    // A null out with size 0 forces the allocating branch; if that fails, out stays null and
    // becomes the result.
    into(first, std::strlen(first), second, std::strlen(second), &out, 0);
    return out;
}

std::size_t string_ncpy_list(char* buf, std::size_t size, std::size_t limit, ...) {
    va_list ap;
    va_start(ap, limit);
    std::size_t n = list_into(buf, size, limit, 0, ap);
    va_end(ap);
    return n;
}

// Here limit counts only the added characters, unlike in string_ncpy_list, while the result is the
// whole length. buf must already hold a terminated text.
std::size_t string_ncat_list(char* buf, std::size_t size, std::size_t limit, ...) {
    if (!buf || size == 0) return 0;
    std::size_t have = std::strlen(buf);
    if (have >= size) have = size - 1;
    // The room is what the buffer has left after the text already in it.
    std::size_t room = size - 1 - have;
    if (limit < room) room = limit;
    va_list ap;
    va_start(ap, limit);
    // Turns the room into totals from the start of buf: size 10, text "abc" and limit 4 give room
    // 4, so the core gets size 8, limit 7 and start 3.
    std::size_t n = list_into(buf, have + room + 1, have + room, have, ap);
    va_end(ap);
    return n;
}

// Cuts text in place at the first character found in set and returns the rest. Without a match
// text is left whole and the result is null.
char* string_split_at(char* text, const char* set) {
    char* p = std::strpbrk(text, set);
    if (!p) return nullptr;
    *p = 0;
    return p + 1;
}

// The character at pos is not examined, so passing the previous hit back in continues the search
// to the left.
const char* string_find_char_back(const char* text, const char* pos, int c) {
    while (pos > text) {
        --pos;
        if (*pos == static_cast<char>(c)) return pos;
    }
    return nullptr;
}

const char* string_nth_char(const char* text, int c, int n) {
    if (n == 0) return text;
    const char* p = text;
    for (;;) {
        // Testing for a match before the end lets c == 0 with n == 1 find the terminator.
        if (*p == static_cast<char>(c) && --n == 0) return p;
        if (!*p) return nullptr;
        ++p;
    }
}

// Fields count from 1, and neighbouring separators enclose an empty field: in "a++b" with '+',
// field 2 is "" and field 3 is "b". Null means either no such field or a failed allocation.
char* string_field(const char* text, int sep, int n) {
    if (n < 1) return nullptr;
    const char* start = text;
    for (int i = 1; i < n; ++i) {
        const char* s = std::strchr(start, sep);
        // strchr finds the terminator when sep is 0, and stepping past it would leave the text.
        // Field 1 is then the whole text and higher ones do not exist.
        if (!s || sep == 0) return nullptr;
        start = s + 1;
    }
    const char* end = std::strchr(start, sep);
    std::size_t len = end ? std::size_t(end - start) : std::strlen(start);
    return string_nalloc(start, len);
}

int string_char_in_set(int c, const char* set) {
    if (c == 0) return 0;
    for (const char* p = set; *p; ++p) {
        // A '-' forms a range only with a character on both sides, so in "a-z-" the last one
        // stands for itself. Bounds compare as unsigned bytes, and a reversed range matches
        // nothing.
        if (p[1] == '-' && p[2]) {
            if ((unsigned char)c >= (unsigned char)p[0] && (unsigned char)c <= (unsigned char)p[2]) return 1;
            p += 2;
        } else if ((char)c == *p) {
            return 1;
        }
    }
    return 0;
}

int string_cmpi(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Folding to upper case affects the order too: '_' (95) sorts after the letters (65 to
        // 90).
        int x = up((unsigned char)*a), y = up((unsigned char)*b);
        if (x != y || !x) return x - y;
    }
}

int string_ncmpi(const char* a, const char* b, std::size_t n) {
    for (; n; --n, ++a, ++b) {
        int x = up((unsigned char)*a), y = up((unsigned char)*b);
        if (x != y || !x) return x - y;
    }
    return 0;
}

int string_is_identifier(const char* text) {
    if (!text || !(is_alpha(*text) || *text == '_')) return 0;
    for (const char* p = text + 1; *p; ++p)
        if (!(is_alpha(*p) || is_digit(*p) || *p == '_')) return 0;
    return 1;
}

char* string_toupper(char* text) {
    for (char* p = text; *p; ++p) *p = char(up((unsigned char)*p));
    return text;
}

char* string_tolower(char* text) {
    for (char* p = text; *p; ++p) *p = char(lo((unsigned char)*p));
    return text;
}

char* string_reverse(char* text) {
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n / 2; ++i) {
        char t = text[i];
        text[i] = text[n - 1 - i];
        text[n - 1 - i] = t;
    }
    return text;
}

// buf has no size argument, so the caller must provide room: up to 33 bytes for base 2 and 12 for
// base 10. Digits are produced lowest first and reversed at the end; an unsupported base gives an
// empty text.
char* string_itoa(int value, char* buf, int base) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    char* p = buf;
    if (base < 2 || base > 36) {
        *buf = 0;
        return buf;
    }
    // Other bases than ten print the 32-bit value as unsigned.
    bool neg = base == 10 && value < 0;
    // Widening before the negation keeps the most negative int exact. In base 16, -1 becomes
    // "ffffffff".
    unsigned long long u = neg ? 0ull - (unsigned long long)(long long)value : (unsigned long long)(unsigned)value;
    do {
        *p++ = digits[u % unsigned(base)];
        u /= unsigned(base);
    } while (u);
    if (neg) *p++ = '-';
    *p = 0;
    return string_reverse(buf);
}

// Returns the number of characters stored, not the length an unlimited buffer would have needed,
// so a cut text cannot be told from the result.
int string_vnsprintf(char* buf, std::size_t size, const char* format, va_list ap) {
    if (!buf || size == 0) return -1;
    std::size_t n = 0, room = size - 1;
    // Characters beyond the room are dropped and n never passes size - 1, which keeps every later
    // buf[n] = 0 inside the buffer.
    auto put = [&](char c) {
        if (n < room) buf[n++] = c;
    };
    // Blanks go before the sign but zeros after it: -42 with "%05d" has 2 places to fill and gives
    // "-0042", with "%5d" "  -42".
    auto field = [&](const char* sign, const char* text, std::size_t width, bool left, bool zero) {
        std::size_t sl = std::strlen(sign), tl = std::strlen(text);
        std::size_t pad = width > sl + tl ? width - sl - tl : 0;
        if (!left && !zero)
            for (std::size_t i = 0; i < pad; ++i) put(' ');
        for (const char* s = sign; *s; ++s) put(*s);
        if (!left && zero)
            for (std::size_t i = 0; i < pad; ++i) put('0');
        for (const char* s = text; *s; ++s) put(*s);
        if (left)
            for (std::size_t i = 0; i < pad; ++i) put(' ');
    };
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            put(*f);
            continue;
        }
        const char* start = f;
        ++f;
        bool blank = false, plus = false, left = false, zero = false;
        for (;; ++f) {
            if (*f == ' ')
                blank = true;
            else if (*f == '#') {
            } else if (*f == '+')
                plus = true;
            else if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else
                break;
        }
        if (left) zero = false;
        std::size_t width = 0;
        if (*f == '*') {
            int w = va_arg(ap, int);
            // A negative width argument means left alignment, as with the '-' flag, and likewise
            // cancels zero padding.
            if (w < 0) {
                left = true;
                zero = false;
                w = -w;
            }
            width = std::size_t(w);
            ++f;
        } else {
            while (is_digit(*f)) width = width * 10 + std::size_t(*f++ - '0');
        }
        char num[32];
        const char* pos_sign = plus ? "+" : blank ? " " : "";
        switch (*f) {
        case 'd':
        case 'i': {
            long long v = va_arg(ap, int);
            unsigned long long u = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
            char* p = num + sizeof num - 1;
            *p = 0;
            do {
                *--p = char('0' + u % 10);
                u /= 10;
            } while (u);
            field(v < 0 ? "-" : pos_sign, p, width, left, zero);
            break;
        }
        case 'u': {
            unsigned long long u = va_arg(ap, unsigned);
            char* p = num + sizeof num - 1;
            *p = 0;
            do {
                *--p = char('0' + u % 10);
                u /= 10;
            } while (u);
            field(pos_sign, p, width, left, zero);
            break;
        }
        case 's': {
            const char* s = va_arg(ap, const char*);
            field("", s ? s : "(NULL)", width, left, zero);
            break;
        }
        case '%':
            // Only a bare "%%" is accepted; flags or a width in between, as in "%5%", end the call
            // with -1.
            if (f != start + 1) {
                buf[n] = 0;
                return -1;
            }
            put('%');
            break;
        case 'E':
        case 'G':
        case 'X':
        case 'c':
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'o':
        case 'p':
        case 'x': put(*f); break;
        // Also catches a lone '%' at the end of the format, returning before the loop can step
        // past the terminator. The text built so far stays in buf, terminated.
        default: buf[n] = 0; return -1;
        }
    }
    buf[n] = 0;
    return int(n);
}

int string_nsprintf(char* buf, std::size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = string_vnsprintf(buf, size, format, ap);
    va_end(ap);
    return n;
}
