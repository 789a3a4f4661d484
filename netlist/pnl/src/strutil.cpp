// Text routines for names, keywords and properties. A null text reads as empty unless
// stated; case folding touches ASCII letters only; bytes compare as signed characters.
#include <cstdlib>

#include "internal.h"

namespace {
// Folds to upper case, so '_' (95) sorts after the letters: 'a' gives 65. Bytes above 127 come out
// negative and sort before the terminator.
inline int fold(const char* p) {
    signed char c = static_cast<signed char>(*p);
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}
inline int sch(const char* p) { return static_cast<signed char>(*p); }
const char* orEmpty(const char* s) { return s ? s : ""; }
}  // namespace

char* strtoupper(char* s) {
    if (s)
        for (char* p = s; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    return s;
}

char* strtolower(char* s) {
    if (s)
        for (char* p = s; *p; ++p)
            if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
    return s;
}

int strncicmp(const char* a, const char* b, int n) {
    a = orEmpty(a);
    b = orEmpty(b);
    for (int i = 0; i < n; ++i, ++a, ++b) {
        int d = fold(a) - fold(b);
        if (d) return d;
        // Here d is 0, so both texts end together; going on would read past their terminators.
        if (!*a) return 0;
    }
    return 0;
}

int strcicmp(const char* a, const char* b) {
    a = orEmpty(a);
    b = orEmpty(b);
    for (;; ++a, ++b) {
        int d = fold(a) - fold(b);
        if (d || !*a) return d;
    }
}

int strcieql(const char* a, const char* b) { return strcicmp(a, b) == 0; }
int strncieql(const char* a, const char* b, int n) { return strncicmp(a, b, n) == 0; }

// A null equals nothing here, not even another null, whereas strcieql takes null and "" as equal.
int streql(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// A count of 0 or less gives no match, unlike strncieql, whose loop then never runs and reports
// equality.
int strneql(const char* a, const char* b, int n) { return a && b && n > 0 && strncmp(a, b, size_t(n)) == 0; }

// Compares digit runs by value and the rest byte by byte, so "a2" sorts before "a10", and "a02"
// equals "a2".
int strnumcmp(const char* a, const char* b) {
    a = orEmpty(a);
    b = orEmpty(b);
    for (;;) {
        if (xxisdigit(*a) && xxisdigit(*b)) {
            uint32_t x = 0, y = 0;  // wraps on overflow
            while (xxisdigit(*a)) x = x * 10u + uint32_t(*a++ - '0');
            while (xxisdigit(*b)) y = y * 10u + uint32_t(*b++ - '0');
            // The difference is taken in 64 bits because two int32_t values far apart would
            // overflow 32.
            if (x != y) return int64_t(int32_t(x)) - int64_t(int32_t(y)) < 0 ? -1 : 1;
            continue;
        }
        int d = sch(a) - sch(b);
        if (d) return d;
        if (!*a) return 0;
        ++a;
        ++b;
    }
}

char* strindex(const char* s, int c) {
    if (!s) return nullptr;
    return const_cast<char*>(strchr(s, c));
}

int strisint(const char* s) {
    if (!s || !*s) return 0;
    while (*s) {
        if (*s == '+' || *s == '-') ++s;
        if (!xxisdigit(*s)) return 0;
        ++s;
    }
    return 1;
}

int strisdigits(const char* s) {
    if (!s || !*s) return 0;
    for (; *s; ++s)
        if (!xxisdigit(*s)) return 0;
    return 1;
}

int strisalnum(const char* s) {
    if (!s || !*s) return 0;
    for (; *s; ++s)
        if (!xxisalnumc(*s)) return 0;
    return 1;
}

// Only the length of a counts: "ab" against "abc" gives 0, but "abc" against "ab" gives 99, so the
// order of the arguments matters.
int strfcmp(const char* a, const char* b) {
    a = orEmpty(a);
    b = orEmpty(b);
    for (; *a; ++a, ++b)
        if (*a != *b) return sch(a) - sch(b);
    return 0;
}

int strfeql(const char* a, const char* b) { return strfcmp(a, b) == 0; }

// Returns a malloc copy that the caller frees; null gives an allocated "", and a failed malloc
// gives null.
char* stralloc(const char* s) {
    s = orEmpty(s);
    size_t n = strlen(s) + 1;
    char* p = static_cast<char*>(malloc(n));
    if (p) memcpy(p, s, n);
    return p;
}
