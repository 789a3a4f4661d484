// The string utilities as one table of cases.
#include "pnl_fixture.h"

namespace {
// Checks the string helpers through a table in which each row holds a label, the result and the
// expected value. The helpers run while the table is built, and the loop afterwards only compares,
// so a failure is reported by its label.
struct Case {
    const char* what;
    int got;
    int want;
};

// Only the sign of a comparison result matters, so the rows expect -1, 0 or 1 and no exact
// difference.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(pnl_Strings, Table) {
    // Writable arrays, as the case functions take a plain char pointer. The byte \xe9 must come
    // through unchanged.
    char up[] = "aBc\xe9z1";
    char low[] = "AbC\xc9Z1";
    // The byte \x80 sorts before 'A', as a signed -128 would against 65. Leading zeros do not
    // count in strnumcmp, so 01 equals 1. With a length of 0, strncicmp reports equality but
    // strneql reports none.
    const Case cases[] = {
        {"strcicmp null, empty", strcicmp(nullptr, ""), 0},
        {"streql null, empty", streql(nullptr, ""), 0},
        {"streql equal", streql("a", "a"), 1},
        {"strcieql Port PORT", strcieql("Port", "PORT"), 1},
        {"strcicmp a b", sign(strcicmp("a", "B")), -1},
        {"strcicmp high byte first", sign(strcicmp("\x80", "A")), -1},
        {"strncicmp n 0", strncicmp("abc", "xyz", 0), 0},
        {"strncicmp n -1", strncicmp("abc", "xyz", -1), 0},
        {"strncicmp prefix", strncicmp("abcd", "ABCE", 3), 0},
        {"strncieql", strncieql("abcd", "ABCE", 4), 0},
        {"strneql", strneql("abcd", "abce", 3), 1},
        {"strneql n 0", strneql("a", "a", 0), 0},
        {"strneql null", strneql(nullptr, "a", 1), 0},
        {"strnumcmp R10 R9", sign(strnumcmp("R10", "R9")), 1},
        {"strnumcmp x1y x01y", strnumcmp("x1y", "x01y"), 0},
        {"strnumcmp n2 n10", sign(strnumcmp("n2", "n10")), -1},
        {"strnumcmp a07 a7", strnumcmp("a07", "a7"), 0},
        {"strnumcmp ab", sign(strnumcmp("ab", "a")), 1},
        {"strisint -12", strisint("-12"), 1},
        {"strisint 1-2", strisint("1-2"), 1},
        {"strisint --1", strisint("--1"), 0},
        {"strisint +", strisint("+"), 0},
        {"strisint empty", strisint(""), 0},
        {"strisdigits", strisdigits("0123"), 1},
        {"strisdigits sign", strisdigits("-1"), 0},
        {"strisdigits empty", strisdigits(""), 0},
        {"strisalnum", strisalnum("VH2"), 1},
        {"strisalnum blank", strisalnum("V H"), 0},
        {"strisalnum empty", strisalnum(""), 0},
        {"strfeql bn: bn:abc", strfeql("bn:", "bn:abc"), 1},
        {"strfeql swapped", strfeql("bn:abc", "bn:"), 0},
        {"strfeql empty prefix", strfeql("", "x"), 1},
        {"strfcmp equal", strfcmp("ab", "ab"), 0},
        {"strindex absent", strindex("abc", 'z') == nullptr, 1},
        {"strindex terminator", *strindex("abc", 0) == 0, 1},
        {"strindex null", strindex(nullptr, 'a') == nullptr, 1},
        {"strtoupper ASCII only", strcmp(strtoupper(up), "ABC\xe9Z1"), 0},
        {"strtolower ASCII only", strcmp(strtolower(low), "abc\xc9z1"), 0},
        {"strtoupper null", strtoupper(nullptr) == nullptr, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // A null source gives an empty string, which the caller still has to free.
    char* s = stralloc(nullptr);
    EXPECT_STREQ(s, "");
    free(s);
}
}  // namespace
