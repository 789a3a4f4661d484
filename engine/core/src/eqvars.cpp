/*
 * Keeps the table of named variables, turns number text with prefixes and units into base-unit
 * values, and generates the random deviates. A definition is made into an upper-case 8-character
 * key, looked up in a hash index, then scanned as a number or handed to the equation code, and its
 * value, unit and dB mark go into parallel arrays. The scanner leaves unit, notation and dB mark
 * in file-level variables that hold until the next scan, so callers read them at once. The table
 * and the generator state are single globals without locking. The constants must be set before the
 * table is built, and eq_reset_variables sees to that order.
 */
#include "eqvars.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <unordered_map>

#include "englists.h"
#include "eqn.h"
#include "eqsweep.h"
#include "sysmsg.h"

double eq_pi, eq_twopi, eq_halfpi, eq_deg2rad, eq_rad2deg;

namespace {

// Three characters per unit code: the code is the position divided by 3, so "HZ " at position 24
// is code 8. Codes marked xxx have no text, and the scanner cannot match them because it compares
// upper-case letters.
const char kUnitTable[] = "xxxR  W  V  H  F  S  M  HZ OH MHOKELDEG/M IN CELFAHRADxxxxxxA  MILC  V  ";
// The position of a letter is its index into kPrefixScale, with the blank at 5 standing for 1.0. M
// occurs twice, for 1e-3 and 1e6; a search finds the first, and the scanner picks the second by
// the unit.
const char kPrefixes[] = "FPNUM KMGT";
const double kPrefixScale[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12};

// Names that eq_define_variable refuses. The constants placed before FREQ are among them, so a
// definition cannot overwrite those.
const char* const kReserved[] = {"SWEEP",  "BUDGET", "SOURCE", "DATA",  "SYS",  "DOMAIN", "RESPONSE", "FUNCTION",
                                 "AXIS",   "PERIOD", "STEP",   "ESTEP", "ESTP", "V",      "S",        "POUT",
                                 "FOUT",   "IP3",    "P1DB",   "PSAT",  "SNR",  "PROBE",  "PI",       "TWOPI",
                                 "KBOLTZ", "ZNORM",  "C",      "ON",    "END"};

// The position in kVariables is the variable index: eq_reset_variables appends the entries in this
// order and reads one through EQ_RAND_SEE, so the order must agree with the EQ_ indices.
struct FixedEntry {
    const char* name;
    int unit;
    double value;
};

// Entries from FREQ on; the first seven are built apart.
const FixedEntry kVariables[] = {
    {"FREQ", UNIT_HZ, 2e9},
    {"TEMP", UNIT_KEL, 298},
    {"P1", UNIT_W, 2e-20},
    {"P2", UNIT_W, 0},
    {"RS", UNIT_OH, 50},
    {"RL", UNIT_OH, 50},
    {"RN", UNIT_OH, 50},
    {"T", UNIT_S, 1},
    {"NBW", UNIT_HZ, 1},
    {"SAMP_TIM", UNIT_S, 5e-6},
    {"RAND_SEE", UNIT_NONE, 1},
    {"MIN_BW", UNIT_HZ, 10000},
    {"MAX_BLOC", UNIT_NONE, 1025},
    {"MAX_RATI", UNIT_NONE, 0.1},
    {"_V1", UNIT_V, 1},
    {"_V2", UNIT_V, 1},
    {"_V3", UNIT_V, 1},
    {"_V4", UNIT_V, 1},
    {"_V5", UNIT_V, 1},
    {"_V6", UNIT_V, 1},
};

// Parallel arrays with two index bases: names and values go by table index, units and dbmarks by
// table index minus EQ_IDX_FREQ. A removed entry keeps its place with a blank name and is left out
// of the index, so the positions of the others do not move.
struct VariableTable {
    char* names = nullptr;  // 8 characters per entry, NUL after the last
    double* values = nullptr;
    int32_t* units = nullptr;    // from FREQ on
    int32_t* dbmarks = nullptr;  // from FREQ on
    int count = 0;
    int cap = 0;
    // Set when a definition gives RAND_SEE a value, and cleared by a reset.
    bool seed_given = false;
    std::unordered_map<uint64_t, int> index;  // key -> first entry with it
};

// Null until eq_reset_variables builds it, and null again after eq_free_variables.
VariableTable* g_table = nullptr;

// Side results of the last scan.
int g_unit = 0, g_notation = 0, g_dbmark = 0, g_raw_unit = 0;

// Random generator state: the 15-bit generator, the shuffle table of the uniform deviate and the
// second value of the last Gaussian pair.
struct RandState {
    // Advanced by raw, uniform and Gaussian draws alike, so mixing the kinds changes the sequence
    // each one sees.
    uint32_t seed = 1;
    int shuffle[98] = {};
    bool shuffle_filled = false;
    // The last 15-bit output, which picks the slot for the next one.
    int shuffle_y = 0;
    bool gauss_pending = false;
    double gauss_saved = 0;
};
RandState g_rand;

// The steps of the generator over a state, for the single draws and the runs of eng_draw_runs alike.
inline int next_rand(RandState& g) {
    // The unsigned product wraps modulo 2^32, which the recurrence relies on. From seed 1 the new
    // seed is 2745024, and its bits 16 to 30 give 41.
    g.seed = g.seed * 214013u + 2531011u;
    return static_cast<int>((g.seed >> 16) & 0x7FFF);
}

// The slot of the shuffle table that a 15-bit value picks: y 97 / 32767 truncated, in integers,
// which is what the product by the double 0.0029602954191717277 truncates to for every 15-bit y (the
// product's rounding is on the uniform draw's critical path).
constexpr int shuffle_slot(int y) { return y * 97 / 32767; }
// Compares the integer form with the floating product for all 32768 inputs at compile time, so
// changing either constant alone breaks the build. The largest input, 32767, gives slot 97, the
// last of the 98.
constexpr bool slots_agree() {
    for (int y = 0; y <= 32767; ++y)
        if (shuffle_slot(y) != static_cast<int>(y * 0.0029602954191717277)) return false;
    return true;
}
static_assert(slots_agree());

// A shuffled generator: the previous output selects a slot, the slot's value becomes the new
// output, and a fresh draw refills it. The first call after a reseed consumes 99 draws for the
// table and the starting output, plus one for the refill. Results lie between 0 and 1 in steps of
// 1/32767.
inline double next_uniform(RandState& g) {
    if (!g.shuffle_filled) {
        for (int& e : g.shuffle) e = next_rand(g);
        g.shuffle_y = next_rand(g);
        g.shuffle_filled = true;
    }
    const int j = shuffle_slot(g.shuffle_y);
    // The slot must be read before it is refilled, or the fresh draw would be returned unshuffled.
    g.shuffle_y = g.shuffle[j];
    g.shuffle[j] = next_rand(g);
    return g.shuffle_y * 3.051850947599719e-05;
}

// A pair of the polar method: two uniforms on [-1, 1] until their point falls inside the circle.
inline void polar_pair(RandState& g, double* a, double* b, double* r) {
    // Points with r of 1 or more are rejected because the logarithm in next_gauss must be negative
    // for the square root to exist. r cannot be 0 either: a uniform is a multiple of 1/32767 and
    // never exactly one half, so neither coordinate vanishes.
    do {
        *a = 2.0 * next_uniform(g) - 1.0;
        *b = 2.0 * next_uniform(g) - 1.0;
        *r = *a * *a + *b * *b;
    } while (*r >= 1.0);
}

// Polar method for mean 0 and variance 1. One accepted point yields two deviates: the one from b
// is returned now and the one from a waits for the next call, so every second call draws nothing.
inline double next_gauss(RandState& g) {
    if (g.gauss_pending) {
        g.gauss_pending = false;
        return g.gauss_saved;
    }
    double a, b, r;
    polar_pair(g, &a, &b, &r);
    // For r = 0.5 the factor is sqrt(1.3863 / 0.5), about 1.665.
    double f = std::sqrt(-2.0 * std::log(r) / r);
    g.gauss_saved = a * f;
    g.gauss_pending = true;
    return b * f;
}

// The eight key bytes taken as one integer. Different keys give different integers, so a hit in
// the index needs no comparison of names.
uint64_t key_hash(const char* key8) {
    uint64_t h = 0;
    std::memcpy(&h, key8, 8);
    return h;
}

// Upper-cases, cuts at eight characters and pads with blanks; there is no terminating NUL. "freq"
// becomes "FREQ" and four blanks, and "RAND_SEED" becomes "RAND_SEE", the spelling in kVariables.
// An empty name gives a blank key, which lookups treat as not found.
void make_key(const char* name, char key[8]) {
    int i = 0;
    for (; i < 8 && name[i]; ++i) {
        char c = name[i];
        key[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (; i < 8; ++i) key[i] = ' ';
}

// Needed whenever names are blanked, replaced or cut off, as the index would still lead to the old
// positions. Going upwards with emplace keeps the lowest entry when a name occurs twice.
void rebuild_index() {
    g_table->index.clear();
    for (int i = 0; i < g_table->count; ++i) {
        const char* k = g_table->names + 8 * i;
        if (k[0] != ' ') g_table->index.emplace(key_hash(k), i);
    }
}

// Doubles the capacity from 64, so a need of 65 gives 128. Each new pointer is stored as soon as
// its realloc succeeds, because the old block may be gone by then; if a later one fails, the table
// still works at its old size.
bool grow_table(int need) {
    VariableTable* t = g_table;
    if (need <= t->cap) return true;
    int cap = t->cap ? t->cap : 64;
    while (cap < need) cap *= 2;
    auto* names = static_cast<char*>(eng_realloc(t->names, 8 * cap + 1));
    if (!names) return false;
    t->names = names;
    auto* values = static_cast<double*>(eng_realloc(t->values, cap * static_cast<ptrdiff_t>(sizeof(double))));
    if (!values) return false;
    t->values = values;
    auto* units = static_cast<int32_t*>(eng_realloc(t->units, cap * static_cast<ptrdiff_t>(sizeof(int32_t))));
    if (!units) return false;
    t->units = units;
    auto* marks = static_cast<int32_t*>(eng_realloc(t->dbmarks, cap * static_cast<ptrdiff_t>(sizeof(int32_t))));
    if (!marks) return false;
    t->dbmarks = marks;
    // Raised last, once every array has the new size.
    t->cap = cap;
    return true;
}

// Appends an entry; its table index, -1 when memory runs out.
int append_entry(const char key[8], double value, int unit) {
    VariableTable* t = g_table;
    if (!grow_table(t->count + 1)) return -1;
    int i = t->count++;
    std::memcpy(t->names + 8 * i, key, 8);
    // Keeps the names a single C string, which eq_name_text hands out and eq_set_name_text
    // measures with strlen.
    t->names[8 * t->count] = 0;
    t->values[i] = value;
    if (i >= EQ_IDX_FREQ) {
        t->units[i - EQ_IDX_FREQ] = unit;
        t->dbmarks[i - EQ_IDX_FREQ] = 0;
    }
    if (key[0] != ' ') t->index.emplace(key_hash(key), i);
    return i;
}

// Drops the entries from this position on but keeps the memory for the next definitions.
void truncate_table(int count) {
    if (g_table->count <= count) return;
    g_table->count = count;
    g_table->names[8 * count] = 0;
    rebuild_index();
}

// Copy of the first blank-delimited token of a text, for messages.
struct Token {
    char text[100];
    explicit Token(const char* s) {
        while (*s == ' ' || *s == '\t') ++s;
        int n = 0;
        // Stops at 99 characters to leave room for the NUL.
        while (s[n] && s[n] != ' ' && s[n] != '\t' && s[n] != '\r' && s[n] != '\n' && n < 99) {
            text[n] = s[n];
            ++n;
        }
        text[n] = 0;
    }
};

// Created on first use and kept for the life of the process. It fixes the decimal point as '.',
// whatever locale the program has set.
locale_t c_locale() {
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return loc;
}

// Exact powers of ten: a product or quotient of an exact integer below 2^53 and one of these is
// rounded once, so it is the correctly rounded value that strtod gives.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Integers up to this size convert to double without rounding.
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

// The value of a number part as strtod reads it, when it is short enough to be computed exactly
// (the usual case); false when strtod has to read it.
bool short_decimal(const char* s, int n, double* out) {
    int i = 0;
    const bool negative = i < n && s[i] == '-';
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    uint64_t m = 0;
    int digits = 0, significant = 0, scale = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
        // Leading zeros do not count as significant digits. Nineteen digits always fit in 64 bits
        // and a twentieth might not, hence the limit below.
        if (m == 0 && s[i] == '0') continue;
        if (++significant > 19) return false;
        m = m * 10 + static_cast<uint64_t>(s[i] - '0');
    }
    if (i < n && s[i] == '.') {
        for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
            // Each fraction digit lowers the scale, zeros included: "0.05" gives m = 5 and scale =
            // -2, computed as 5 / 100.
            --scale;
            if (m == 0 && s[i] == '0') continue;
            if (++significant > 19) return false;
            m = m * 10 + static_cast<uint64_t>(s[i] - '0');
        }
    }
    if (digits == 0) {
        *out = 0;  // no conversion
        return true;
    }
    // An exponent counts only with at least one digit.
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        int k = i + 1;
        const bool down = k < n && s[k] == '-';
        if (k < n && (s[k] == '-' || s[k] == '+')) ++k;
        if (k < n && s[k] >= '0' && s[k] <= '9') {
            // The exponent stops growing once it reaches 10000, which prevents integer overflow
            // and is still far outside the range handled here.
            int e = 0;
            for (; k < n && s[k] >= '0' && s[k] <= '9'; ++k)
                if (e < 10000) e = e * 10 + (s[k] - '0');
            scale += down ? -e : e;
        }
    }
    double v;
    // A zero mantissa is zero for any exponent, so it is settled before the scale is looked at.
    if (m == 0) {
        v = 0;
    } else if (m > kExactMantissa) {
        return false;
    } else if (scale >= 0 && scale <= 22) {
        v = static_cast<double>(m) * kExactPowers[scale];
    } else if (scale < 0 && scale >= -22) {
        // Divides instead of multiplying by a negative power, since 0.1 and its like are not exact
        // in binary and would add a second rounding.
        v = static_cast<double>(m) / kExactPowers[-scale];
    } else if (scale > 22 && scale <= 22 + 15) {
        // Part of the power moves into the integer while it stays exact (1e30 = 1e8 x 1e22).
        for (int k = 22; k < scale; ++k) {
            // Checked before the multiplication, so that m stays at or below 2^53. At most 15 such
            // steps can succeed, even from m = 1, which is why the branch ends at 37.
            if (m > kExactMantissa / 10) return false;
            m *= 10;
        }
        v = static_cast<double>(m) * kExactPowers[22];
    } else {
        return false;
    }
    *out = negative ? -v : v;
    return true;
}

// The decimal value of a number part (digits, point, signs, exponent letters), as strtod reads it.
double number_value(const char* s, int n) {
    double quick;
    if (short_decimal(s, n, &quick)) return quick;
    char small[64];
    // Parts of up to 63 characters use the stack buffer; longer ones need the heap, and a failed
    // allocation reads as 0.
    char* buf = n < static_cast<int>(sizeof small) ? small : static_cast<char*>(std::malloc(n + 1));
    if (!buf) return 0;
    std::memcpy(buf, s, n);
    buf[n] = 0;
    double v = strtod_l(buf, nullptr, c_locale());
    if (buf != small) std::free(buf);
    return v;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Returns the first match, or -1. V stands in the table twice, and the lower code 3 is the one
// found.
int unit_lookup(const char key[3]) {
    for (int p = 0; p + 3 <= static_cast<int>(sizeof kUnitTable) - 1; ++p)
        if (kUnitTable[p] == key[0] && kUnitTable[p + 1] == key[1] && kUnitTable[p + 2] == key[2]) return p / 3;
    return -1;
}

int prefix_index(char c) {
    // Without this test strchr would find the blank inside kPrefixes, and would match its
    // terminator for a NUL.
    if (c == ' ' || c == 0) return -1;
    const char* p = std::strchr(kPrefixes, c);
    return p ? static_cast<int>(p - kPrefixes) : -1;
}

void report_units(int number, const char* text) {
    Token tok(text);
    SysReportParseMessage(number, SYSMSG_KIND_ERROR, tok.text, nullptr, nullptr);
}

void report_out_of_range(double value, const char* name) {
    char v[40];
    std::snprintf(v, sizeof v, "%.3e", value);
    SysReportParseMessage(EM_PREDEFINED_RANGE, SYSMSG_KIND_ERROR, v, name, nullptr);
}

// Only blanks (or a comment) may follow a variable's value.
void check_trailing(const char* rest) {
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (*rest && *rest != ';') SysReportParseMessage(EM_AFTER_VARIABLE, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
}

// Truncates and keeps the low 32 bits: -1.5 becomes -1 and then 4294967295. The negated comparison
// also catches NaN, and the bound keeps the conversion to int64_t defined.
uint32_t seed_of(double v) {
    double t = std::trunc(v);
    if (!(std::fabs(t) < 9.0e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(t));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number scanner

int eq_scan_ereal(const char* text, int expected, double* out) {
    // Returns the characters consumed, leading blanks included, or 0 when no number starts here,
    // in which case *out is untouched. A number without a unit takes the expected one; an expected
    // unit of 0 accepts whatever unit is given.
    g_dbmark = 0;
    g_unit = expected;
    if (!text) return 0;
    const char* s = text;
    while (*s == ' ' || *s == '\t') ++s;
    const char* num = s;
    auto starts_number = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; };
    if (!starts_number(*num)) return 0;
    int n = 1;
    while (starts_number(num[n]) || num[n] == 'e' || num[n] == 'E') ++n;
    g_notation = NOTATION_NONE;
    g_raw_unit = expected;
    double v = number_value(num, n);
    const int lead = static_cast<int>(num - text);

    int wlen = 0;
    while (is_letter(num[n + wlen]) || num[n + wlen] == '/' || num[n + wlen] == '%') ++wlen;
    if (wlen == 0) {
        *out = v;
        return lead + n;
    }
    // In "3+X" the number part is "3+"; the plus is given back, so the value is 3 and the count
    // ends before the sign. A lone sign before a word, as in "+X", is no number.
    if (num[n - 1] == '+' || num[n - 1] == '-') {
        // That sign belongs to the word that follows.
        if (n == 1) return 0;
        *out = v;
        return lead + n - 1;
    }
    // The whole word is consumed, although no more than its first six characters are examined.
    const int consumed = lead + n + wlen;

    char w[7];
    for (int i = 0; i < 6; ++i) {
        char c = i < wlen ? num[n + i] : ' ';
        w[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    w[6] = 0;

    // What is left of the word after the dB forms, padded so that three characters follow any prefix.
    char rest[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', 0};
    const char* src = w;
    if (w[0] == 'D' && w[1] == 'B') {
        // 20 dB is 10 when UNIT_R is expected or the word starts with DBR, and 100 otherwise.
        v = (expected == UNIT_R || w[2] == 'R') ? std::pow(10.0, v / 20.0) : std::pow(10.0, v / 10.0);
        switch (w[2]) {
        case ' ':
            g_notation = NOTATION_DB;
            if (expected != UNIT_R) g_dbmark = 1;
            *out = v;
            return consumed;
        case 'M':
            g_notation = NOTATION_DBM;
            // The value now counts milliwatts, and the ordinary prefix step below turns it into
            // watts: 30 dBm gives 1000, then 1 W.
            src = "MW";
            break;
        case 'W':
            g_notation = NOTATION_DBW;
            src = "W";
            break;
        case 'C':
            g_notation = NOTATION_DBC;
            src = "C";
            break;
        default: src = w + 2; break;
        }
    }
    for (int i = 0; i < 7 && src[i]; ++i) rest[i] = src[i];
    const char* r = rest;

    bool recip = false;
    // The number is inverted here so that prefix and unit scale it as a length or time, and
    // inverted back at the end. "2/CM" goes 0.5, 0.005, then 200 per metre. Zero is left alone
    // both times.
    if (*r == '/') {
        recip = true;
        if (v != 0) v = 1.0 / v;
        ++r;
    }
    if (*r == '%') {
        if (v != 0) v *= 0.01;
        *out = v;
        return consumed;
    }
    int prefix = -1;
    if (is_letter(*r)) {
        // The first letter is tried as a prefix before it is read as part of the unit, so "MM" is
        // a thousandth of M.
        prefix = prefix_index(*r);
        if (prefix >= 0) ++r;
    }
    int unit = unit_lookup(r);
    // If nothing valid follows the prefix, the letter itself belongs to the unit: "10M" leaves
    // only blanks after M, so M is looked up again and means metres.
    if (unit < 0 && prefix >= 0) {
        unit = unit_lookup(r - 1);  // MHO, MIL, FAH, KEL
        if (unit >= 0) prefix = -1;
    }
    if (unit < 0) {
        // C is not in kPrefixes, so centimetres are handled apart.
        if (r[0] == 'C' && r[1] == 'M') {
            unit = UNIT_M;
            v *= 0.01;
        } else {
            // An unknown unit is reported, but the number is still delivered and the word
            // consumed; the unit stays the expected one.
            report_units(EM_ILLEGAL_UNITS, text);
            *out = v;
            return consumed;
        }
    }
    g_raw_unit = unit;
    if (prefix >= 0) {
        int e = prefix - 5;
        // M means 1e-3 by default and 1e6 for these units: "10MHZ" is 1e7, while "10MW" is 0.01.
        if (kPrefixes[prefix] == 'M' && (unit == UNIT_HZ || unit == UNIT_OH || unit == 19 || unit == UNIT_A)) e = 2;
        v *= kPrefixScale[e + 5];
    }
    // Brings the scaled value to its base unit. This follows the prefix step because the
    // temperature conversions add an offset: 77 FAH becomes 45 x 5/9 + 273.15 = 298.15.
    switch (unit) {
    case UNIT_IN:
        v *= 0.0254;
        unit = UNIT_M;
        break;
    case UNIT_CEL:
        v += 273.15;
        unit = UNIT_KEL;
        break;
    case UNIT_FAH:
        v = (v - 32.0) * 0.5555555555555556 + 273.15;
        unit = UNIT_KEL;
        break;
    case UNIT_RAD:
        // eq_rad2deg is 0 until eq_startup has run, so angles in radians depend on it.
        v *= eq_rad2deg;
        unit = UNIT_DEG;
        g_notation = NOTATION_RAD;
        break;
    case 19: unit = UNIT_OH; break;
    case UNIT_A:
        v *= 1e-10;
        unit = UNIT_M;
        break;
    case UNIT_MIL:
        v *= 2.54e-5;
        unit = UNIT_M;
        break;
    case UNIT_C: unit = UNIT_NONE; break;
    case 18:
    case 23: SysReportMessage(EM_TEXT, 0, SYSMSG_KIND_ERROR, "eq_scan_ereal: default", nullptr, nullptr); break;
    default: break;
    }
    if (recip) {
        if (v != 0) v = 1.0 / v;
        if (unit == UNIT_M) unit = UNIT_PER_M;
    }
    g_unit = unit;
    // A mismatch is only reported: the value is returned, and eq_last_unit gives the unit found,
    // not the one expected.
    if (expected != 0 && expected != unit) report_units(EM_UNITS_DISAGREE, text);
    *out = v;
    return consumed;
}

// *out keeps its old value when no number is found.
int eq_scan_float(const char* text, int expected, float* out) {
    double v = 0;
    int n = eq_scan_ereal(text, expected, &v);
    if (n > 0) *out = static_cast<float>(v);
    return n;
}

int eq_scan_with_unit(const char* text, int* unit_out, double* out) {
    double v = 0;
    int n = eq_scan_ereal(text, 0, &v);
    if (n > 0) {
        *out = v;
        *unit_out = g_unit;
    }
    return n;
}

// These describe the latest scan by any caller, so read them before another scan or definition
// runs.
int eq_last_unit() { return g_unit; }
int eq_last_notation() { return g_notation; }
int eq_last_db_mark() { return g_dbmark; }
int eq_last_raw_unit() { return g_raw_unit; }

// ---------------------------------------------------------------------------------------------
// Table

int eq_startup() {
    eq_pi = 4.0 * std::atan(1.0);
    eq_twopi = 2.0 * eq_pi;
    eq_halfpi = eq_pi / 2.0;
    eq_deg2rad = eq_pi / 180.0;
    eq_rad2deg = 180.0 / eq_pi;
    eq_build_functions();
    eq_sweep_startup();
    // Startup ends without a table; the next reset or the first definition builds it.
    eq_free_variables();
    return 1;
}

void eq_free_variables() {
    if (!g_table) return;
    std::free(g_table->names);
    std::free(g_table->values);
    std::free(g_table->units);
    std::free(g_table->dbmarks);
    delete g_table;
    g_table = nullptr;
}

void eq_reset_variables() {
    // Must precede the new table, since eq_startup frees whatever table exists.
    if (eq_pi == 0) (void)eq_startup();  // constants and tables only: it cannot fail
    eq_free_variables();
    g_table = new VariableTable;
    char key[8];
    // The empty name makes entry 0 blank, so no lookup can return it. With these seven in front,
    // FREQ lands at index 7, which EQ_IDX_FREQ has to equal.
    const char* first[] = {"", "PI", "TWOPI", "KBOLTZ", "ZNORM", "C", "ON"};
    const double first_values[] = {1e-20, eq_pi, eq_twopi, 1.380662e-23, 50, 299792458, 1};
    for (int i = 0; i < 7; ++i) {
        make_key(first[i], key);
        append_entry(key, first_values[i], 0);
    }
    for (const FixedEntry& e : kVariables) {
        make_key(e.name, key);
        append_entry(key, e.value, e.unit);
    }
    eq_sweep_reset();
    g_table->seed_given = false;
    // Dropping the shuffle table and the saved Gaussian makes the draws after a reset depend on
    // the seed alone.
    g_rand.shuffle_filled = false;
    g_rand.gauss_pending = false;
    eng_srand(seed_of(kVariables[EQ_RAND_SEE].value));
}

void eq_shutdown() {
    eq_free_variables();
    eq_free_functions();
    eq_sweep_shutdown();
}

int eq_count() { return g_table ? g_table->count : 0; }

// Gives a table index, or -1; subtract EQ_IDX_FREQ to get the variable index that units, marks and
// slots use.
int eq_find_key(const char key8[8]) {
    if (!g_table || key8[0] == ' ') return -1;
    auto it = g_table->index.find(key_hash(key8));
    return it == g_table->index.end() ? -1 : it->second;
}

int eq_find(const char* name) {
    if (!name) return -1;
    char key[8];
    make_key(name, key);
    return eq_find_key(key);
}

// Points at eight characters inside the table, not ended by a NUL, and goes stale when the table
// grows. This and the two functions below need an existing table and a valid index, as they check
// neither.
const char* eq_key(int idx) { return g_table->names + 8 * idx; }
double eq_value(int idx) { return g_table->values[idx]; }
void eq_set_value(int idx, double value) { g_table->values[idx] = value; }
int eq_unit_of(int var) { return (var >= 0 && var + EQ_IDX_FREQ < eq_count()) ? g_table->units[var] : 0; }
int eq_db_mark(int var) { return (var >= 0 && var + EQ_IDX_FREQ < eq_count()) ? g_table->dbmarks[var] : 0; }
void eq_add_db_mark(int var, int marks) {
    if (var >= 0 && var + EQ_IDX_FREQ < eq_count()) g_table->dbmarks[var] += marks;
}
bool eq_seed_given() { return g_table && g_table->seed_given; }

// Compares the first eight characters, trimmed, with exact case; callers must pass upper case, as
// eq_define_variable does.
int eq_is_reserved(const char* name) {
    char t[9];
    int n = 0;
    while (n < 8 && name[n]) {
        t[n] = name[n];
        ++n;
    }
    t[n] = 0;
    eng_trim_right(t);
    for (const char* r : kReserved)
        if (std::strcmp(r, t) == 0) return 1;
    return 0;
}

// Nonzero means out of range. The tests are negated so that NaN fails them too.
int eq_check_range(int var, double v) {
    switch (var) {
    case EQ_FREQ:
    case EQ_T:
    case EQ_NBW:
    case EQ_RAND_SEE: return !(v >= 0 && v <= 1e20);
    case EQ_P1:
    case EQ_P2:
    case EQ_RS:
    case EQ_RL:
    case EQ_RN:
    case EQ_SAMP_TIM:
    case EQ_MIN_BW: return !(v > 0 && v <= 1e20);
    case EQ_MAX_BLOCK_SIZE: {
        // Truncated before the test, so 8912.9 counts as 8912 and passes.
        double t = std::trunc(v);
        return !(t >= 1 && t <= 8912);
    }
    case EQ_MAX_RATIO: return !(v > 0 && v <= 1);
    default: return !(std::fabs(v) <= 1e20);
    }
}

void eq_define_variable(const char* name8, const char* text, int ordinal) {
    if (!g_table) eq_reset_variables();
    if (!text) text = "";
    // Ordinal 0 begins a new list of definitions and discards the user variables of the previous
    // one.
    if (ordinal == 0) truncate_table(EQ_FIXED_ENTRIES);
    char key[8];
    make_key(name8, key);
    char name[9];
    std::memcpy(name, key, 8);
    name[8] = 0;
    eng_trim_right(name);
    if (eq_is_reserved(name)) {
        SysReportParseMessage(EM_RESERVED_VARIABLE, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
        return;
    }
    int idx = eq_find_key(key);
    // Predefined variables keep their unit: the table's unit is the expected one for the scan.
    // Their dB marks add up over definitions, while those of user variables are replaced.
    if (idx >= EQ_IDX_FREQ && idx < EQ_FIXED_ENTRIES) {
        int var = idx - EQ_IDX_FREQ;
        double v = 0;
        int n = eq_scan_ereal(text, g_table->units[var], &v);
        if (n <= 0) {
            Token tok(text);
            SysReportParseMessage(EM_BAD_NUMBER, SYSMSG_KIND_ERROR, tok.text, nullptr, nullptr);
            return;
        }
        g_table->dbmarks[var] += g_dbmark;
        g_table->values[idx] = v;
        if (var == EQ_RAND_SEE) {
            eng_srand(seed_of(v));
            g_table->seed_given = true;
        }
        check_trailing(text + n);
        // The value is already stored at this point; the range check reports and does not undo it.
        if (eq_check_range(var, v)) report_out_of_range(v, name);
        return;
    }

    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const bool equation = *p == '(' || *p == '[' || *p == '{';
    // Names before FREQ were stopped as reserved, so an index below EQ_FIXED_ENTRIES can only be
    // -1 here, a new name.
    if (idx < EQ_FIXED_ENTRIES) {
        if (equation) {
            // The equation code takes the variable's index, so the entry must exist before
            // evaluation; 1.0 is its value until then.
            idx = append_entry(key, 1.0, 0);
            if (idx < 0) return;
        }
    } else {
        eq_drop_dependent_refs(idx - EQ_IDX_FREQ);  // a redefinition replaces the old dependencies
    }
    double v = 0;
    int unit = 0, mark = 0, n = 0;
    if (equation) {
        n = eq_variable_equation(idx - EQ_IDX_FREQ, text, &v, &unit);
    } else {
        n = eq_scan_ereal(text, 0, &v);
        if (n <= 0) {
            Token tok(text);
            SysReportParseMessage(EM_BAD_NUMBER, SYSMSG_KIND_ERROR, tok.text, nullptr, nullptr);
            return;
        }
        unit = g_unit;
        mark = g_dbmark;
        // A new plain variable is appended only after its number was read, so a bad number leaves
        // no entry behind.
        if (idx < EQ_FIXED_ENTRIES) {
            idx = append_entry(key, v, unit);
            if (idx < 0) return;
        }
    }
    g_table->values[idx] = v;
    g_table->units[idx - EQ_IDX_FREQ] = unit;
    g_table->dbmarks[idx - EQ_IDX_FREQ] = mark;
    check_trailing(text + n);
    if (eq_check_range(idx - EQ_IDX_FREQ, v)) report_out_of_range(v, name);
}

int eq_remove_variable(const char* name) {
    char key[8];
    make_key(name ? name : "", key);
    char shown[9];
    std::memcpy(shown, key, 8);
    shown[8] = 0;
    int idx = eq_find_key(key);
    // Unknown names give -1 and end here too, with the same message as predefined ones.
    if (idx < EQ_FIXED_ENTRIES) {
        SysReportMessage(EM_REMOVE_PREDEFINED, 0, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
        return 1;
    }
    int var = idx - EQ_IDX_FREQ;
    // A variable that holds a sweep slot cannot be removed.
    if (eq_slot_of(var) >= 0) {
        SysReportMessage(EM_REMOVE_SOURCE_VARIABLE, 0, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
        return 1;
    }
    // The entry is blanked, not taken out, because the indices of later variables are in use
    // elsewhere. The rebuilt index then forgets the name.
    std::memset(g_table->names + 8 * idx, ' ', 8);
    rebuild_index();
    eq_drop_variable_refs(var);
    return 0;
}

// Lists user variables in table order, skipping removed ones, with the padding trimmed. Returns
// null if the list cannot be created.
SysStringList* eq_list_variables() {
    SysStringList* list = eng_new_string_list(0);
    if (!list) return nullptr;
    for (int i = EQ_FIXED_ENTRIES; i < eq_count(); ++i) {
        const char* k = eq_key(i);
        if (k[0] == ' ') continue;
        int n = 8;
        while (n > 0 && k[n - 1] == ' ') --n;
        eng_string_list_add(list, k, n);
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Unit texts

char* eq_unit_text(int unit, int outfn) {
    // The dB forms and OUTFN_INDICES give an empty text, as do codes outside the table or marked
    // x. The result is a fresh allocation that the caller must release, or null when memory runs
    // out.
    char buf[8] = {0};
    switch (outfn) {
    case OUTFN_DBC:
    case OUTFN_DB:
    case OUTFN_DBM:
    case OUTFN_DBW:
    case OUTFN_INDICES:
    case OUTFN_DB10:
    case OUTFN_DB20: break;
    case OUTFN_DEG:
    case OUTFN_CDEG: std::strcpy(buf, "DEG"); break;
    default:
        if (unit >= 0 && unit < 24 && kUnitTable[3 * unit] != 'x')
            for (int i = 0; i < 3 && kUnitTable[3 * unit + i] != ' '; ++i) buf[i] = kUnitTable[3 * unit + i];
        break;
    }
    char* out = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(buf) + 1)));
    if (out) std::strcpy(out, buf);
    return out;
}

char* eq_unit_label(int unit, int outfn) {
    const char* own = nullptr;
    switch (outfn) {
    case OUTFN_DBC: own = "dBc"; break;
    case OUTFN_DB: own = "dB"; break;
    case OUTFN_DBM: own = "dBm"; break;
    case OUTFN_DBW: own = "dBw"; break;
    case OUTFN_DB10: own = "dB10"; break;
    case OUTFN_DB20: own = "dB20"; break;
    case OUTFN_INDICES: own = ""; break;
    default: return eq_unit_text(unit, outfn);
    }
    char* out = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(own) + 1)));
    if (out) std::strcpy(out, own);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Snapshot access

int eq_snapshot_count() { return eq_count() > EQ_IDX_FREQ ? eq_count() - EQ_IDX_FREQ : 0; }
// Units and marks start at FREQ but the name text starts at entry 0, so the same position means
// different variables. The pointers go stale when the table grows.
const int32_t* eq_unit_codes() { return g_table ? g_table->units : nullptr; }
const int32_t* eq_db_marks() { return g_table ? g_table->dbmarks : nullptr; }
const char* eq_name_text() { return g_table ? g_table->names : ""; }

// Writes no further than the table's present entries and never grows it; when restoring a
// snapshot, call eq_set_name_text first so that the entries exist.
void eq_set_unit_codes(int count, const int32_t* values) {
    if (!g_table) return;
    int n = count < eq_snapshot_count() ? count : eq_snapshot_count();
    for (int i = 0; i < n; ++i) g_table->units[i] = values[i];
}

void eq_set_db_marks(int count, const int32_t* values) {
    if (!g_table) return;
    int n = count < eq_snapshot_count() ? count : eq_snapshot_count();
    for (int i = 0; i < n; ++i) g_table->dbmarks[i] = values[i];
}

// Replaces the names and with them the entry count, keeping the values of entries that already
// existed. The text must not be the pointer from eq_name_text, since that buffer is blanked before
// the copy.
void eq_set_name_text(const char* text) {
    if (!g_table) eq_reset_variables();
    int names = static_cast<int>(std::strlen(text) / 8);
    // Never fewer than the predefined entries; names missing from a shorter text stay blank.
    int count = names > EQ_FIXED_ENTRIES ? names : EQ_FIXED_ENTRIES;
    if (!grow_table(count)) return;
    for (int i = g_table->count; i < count; ++i) {
        g_table->values[i] = 0;
        g_table->units[i - EQ_IDX_FREQ] = 0;
        g_table->dbmarks[i - EQ_IDX_FREQ] = 0;
    }
    std::memset(g_table->names, ' ', 8 * static_cast<size_t>(count));
    std::memcpy(g_table->names, text, 8 * static_cast<size_t>(names));
    g_table->count = count;
    g_table->names[8 * count] = 0;
    rebuild_index();
}

// ---------------------------------------------------------------------------------------------
// Random generator

void eng_srand(uint32_t seed) { g_rand.seed = seed; }

// Restarts the uniform and Gaussian sequences completely, whereas eng_srand changes the seed and
// leaves a filled shuffle table in use.
void eng_seed_uniform(uint32_t seed) {
    g_rand.seed = seed;
    g_rand.shuffle_filled = false;
    g_rand.gauss_pending = false;
}

int eng_rand() { return next_rand(g_rand); }
double eng_uniform() { return next_uniform(g_rand); }
double eng_gauss() { return next_gauss(g_rand); }

void eng_draw_runs(const EngDrawRun* runs, size_t count, int64_t times) {
    // A copy of the state, which the compiler keeps in registers while the values go out.
    RandState g = g_rand;
    // Produces the same sequence as single draws in this order. Each run re-reads and advances its
    // output pointer, so a later pass continues behind the earlier one and runs may share a
    // pointer.
    for (int64_t t = 0; t < times; ++t)
        for (size_t i = 0; i < count; ++i) {
            const EngDrawRun& r = runs[i];
            double* out = *r.at;
            if (r.gauss)
                for (int64_t k = 0; k < r.n; ++k) *out++ = next_gauss(g);
            else
                for (int64_t k = 0; k < r.n; ++k) *out++ = next_uniform(g);
            *r.at = out;
        }
    g_rand = g;
}

// Draws as eng_draw_runs does but leaves out the logarithm and root: a Gaussian is written as its
// raw factor and its radius, for eng_gauss_of to finish. A radius of 0 marks a value that is
// already complete, which no fresh pair can have.
void eng_draw_runs_split(const EngSplitRun* runs, size_t count, int64_t times) {
    RandState g = g_rand;
    // The pair whose second draw is pending: its factor and radius.
    double pending_a = 0, pending_r = 0;
    // True while the pending second draw is a raw one from this call; if gauss_pending is set
    // without it, the finished value lies in gauss_saved.
    bool pending_raw = false;
    for (int64_t t = 0; t < times; ++t)
        for (size_t i = 0; i < count; ++i) {
            const EngSplitRun& r = runs[i];
            double* out = *r.at;
            if (r.gauss) {
                double* radius = *r.radius;
                for (int64_t k = 0; k < r.n; ++k) {
                    if (g.gauss_pending) {
                        // As next_gauss: the saved second draw of the last pair.
                        g.gauss_pending = false;
                        if (pending_raw) {
                            *out++ = pending_a;
                            *radius++ = pending_r;
                            pending_raw = false;
                        } else {
                            *out++ = g.gauss_saved;  // drawn whole before this call
                            *radius++ = 0;
                        }
                        continue;
                    }
                    double a, b, q;
                    // b goes out first and a is held back, the order next_gauss uses.
                    polar_pair(g, &a, &b, &q);
                    *out++ = b;
                    *radius++ = q;
                    pending_a = a;
                    pending_r = q;
                    pending_raw = true;
                    g.gauss_pending = true;
                }
                *r.radius = radius;
            } else {
                for (int64_t k = 0; k < r.n; ++k) *out++ = next_uniform(g);
            }
            *r.at = out;
        }
    // A pair left half drawn keeps its second draw for the next, as next_gauss keeps it.
    if (pending_raw) g.gauss_saved = eng_gauss_of(pending_a, pending_r);
    // Stored after the last raw pair is finished, so a following single draw finds gauss_saved
    // valid.
    g_rand = g;
}

double eq_ip3_over_p1db() {
    // The amplitude ratio of a 1 dB drop, about 0.8913. The result is 1 / (0.1087 x 0.7943), about
    // 11.58 as a power ratio or 10.6 dB, the output-referred distance for a purely cubic
    // nonlinearity.
    const double v = std::pow(10.0, -0.05);
    return 1.0 / ((1 - v) * v * v);
}
