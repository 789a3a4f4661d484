// Engineering units: prefix and unit tables, prefix choice for axes and values, scaling between
// prefixes, field width and precision for a range, and the formatting of one value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools_internal.h"

namespace {

// Chooses engineering prefixes and turns numbers into text. A prefix travels as a code from 0 to 9
// and a unit as a number from 0 to 17, both positions in the tables here. The decade of a value
// leads to a prefix code, and the difference of two prefix exponents to a scale factor.
// FormatUnitsAndPrecision checks its record, scales the value, prints it with a fixed format or
// through FmtFlt, and appends prefix and unit. FmtFlt splits the value into mantissa and exponent
// and returns one of eight shared buffers, which later calls reuse.
struct Prefix {
    const char* text;
    int exponent;
};
// The position is the prefix code: 1 to 5 run upwards from f to m, 6 to 9 from k to T.
// DecadePrefix returns these positions as plain numbers, so reordering the table means changing it
// too.
const Prefix kPrefixes[10] = {{"", 0},   {"f", -15}, {"p", -12}, {"n", -9}, {"u", -6},
                              {"m", -3}, {"k", 3},   {"M", 6},   {"G", 9},  {"T", 12}};

// Large units take prefixes above one, Small units those below one, None neither; GetNiceUnits
// applies this as its last step.
enum class PrefixClass { None, Large, Small };
struct UnitType {
    const char* text;
    PrefixClass cls;
};
// The position is the unit number. The last one, 17, is written out in GetUnitTypeText,
// GetNiceUnits and FormatUnitsAndPrecision, so a longer table needs all three changed.
const UnitType kUnits[18] = {
    {"", PrefixClass::None},     {"sec", PrefixClass::Small}, {"Hz", PrefixClass::Large}, {"V", PrefixClass::Small},
    {"dB", PrefixClass::None},   {"deg", PrefixClass::None},  {"rad", PrefixClass::None}, {"A", PrefixClass::Small},
    {"Ohm", PrefixClass::Large}, {"Mho", PrefixClass::Small}, {"F", PrefixClass::Small},  {"H", PrefixClass::Small},
    {"W", PrefixClass::Small},   {"dBw", PrefixClass::None},  {"dBm", PrefixClass::None}, {"dBc/Hz", PrefixClass::None},
    {"m", PrefixClass::Small},   {"KEL", PrefixClass::None},
};

// The prefix code of a decade exponent.
int DecadePrefix(int d) {
    // Three decades share a prefix, which leaves one to three digits before the point: 47000 has
    // decade 4, gets code 6 and reads 47 k. Decades 0 to 2 match no line and end at code 0.
    if (d >= 3 && d <= 5) return 6;
    if (d >= 6 && d <= 8) return 7;
    if (d >= 9 && d <= 11) return 8;
    if (d == 12) return 9;
    if (d >= -15 && d <= -13) return 1;
    if (d >= -12 && d <= -10) return 2;
    if (d >= -9 && d <= -7) return 3;
    if (d >= -6 && d <= -4) return 4;
    if (d >= -3 && d <= -1) return 5;
    return 0;
}

int Decade(double v) {
    v = std::fabs(v);
    // Magnitudes below 1e-15 count as decade 0, which also keeps zero away from the logarithm.
    // Rounding must go down, not towards zero: 0.05 has the logarithm -1.3 and belongs to decade
    // -2.
    return v < 1e-15 ? 0 : int(std::floor(std::log10(v)));
}

// Code 0 and codes outside the table both count as exponent 0, so they scale by one.
int PrefixExponent(int code) { return code >= 1 && code <= 9 ? kPrefixes[code].exponent : 0; }

// "%W.Pf" built from a width and a precision, as the format of a field.
std::string FixedFormat(int width, int precision) {
    char f[32];
    // The doubled percent sign prints a single one: width 4 and precision 2 give "%4.2f".
    std::snprintf(f, sizeof f, "%%%d.%df", width, precision);
    return f;
}

void Status(const char* text) { ToolsSLprintf(text); }

}  // namespace

BRV_C_API const char* GetUnitPrefixText(int prefix) { return prefix >= 0 && prefix <= 9 ? kPrefixes[prefix].text : ""; }
BRV_C_API const char* GetUnitTypeText(int unit) { return unit >= 0 && unit <= 17 ? kUnits[unit].text : ""; }

BRV_C_API int GetNiceAxisUnits(double a, double b) {
    double m = std::fmax(std::fabs(a), std::fabs(b));
    // Written as a negated comparison so that NaN is caught along with zero; fmax passes over a
    // single NaN, so this happens when both ends are NaN. For -2500 and 100, m is 2500, decade 3,
    // code 6.
    if (!(m >= 1e-15)) return 0;
    return DecadePrefix(int(std::floor(std::log10(m))));
}

BRV_C_API double UnitScalingFactor(int from, int to) {
    // The factor turns a number counted in `from` into one counted in `to`. From no prefix to m
    // the difference is 0 - (-3) = 3, so 0.05 times 1000 becomes 50.
    int e = PrefixExponent(from) - PrefixExponent(to);
    long double f = 1.0L;
    for (; e > 0; --e) f *= 10.0L;
    for (; e < 0; ++e) f *= 0.1L;
    return double(f);
}

BRV_C_API int GetNiceUnits(double value, double range, int unitType, int preferLarger) {
    if (unitType < 0 || unitType > 17) return 0;
    const PrefixClass cls = kUnits[unitType].cls;
    if (cls == PrefixClass::None) return 0;
    const int R = Decade(range), V = Decade(value);
    const int big = std::max(std::abs(R), std::abs(V)), small = std::min(std::abs(R), std::abs(V));
    int e;
    // A zero value or range has no decade worth using, so the other one decides. If both are at
    // least 1e-38 in magnitude but their decades do not share a sign, the range decides.
    if (std::fabs(value) < 1e-38)
        e = R;
    else if (std::fabs(range) < 1e-38)
        e = V;
    else if (R > 0 && V > 0)
        e = (small < 3 || big - small < 3) ? big : (preferLarger ? big : small);
    else if (R < 0 && V < 0)
        e = (big - small < 3 || preferLarger) ? -small : -big;
    else
        e = R;
    // A Large unit with a decade of 0 or less stays without prefix, as does a Small unit with a
    // decade above 0. For Hz, range 2e3 and value 5e9 have decades 3 and 9, six apart:
    // preferLarger gives G, otherwise k.
    if (cls == PrefixClass::Large) return e > 0 ? DecadePrefix(e) : 0;
    return e <= 0 ? DecadePrefix(e) : 0;
}

BRV_C_API int CalFieldWidthPrecision(double minimum, double maximum, UnitFormat* f, int divisions) {
    if (!f) return 0;
    // NaN leaves the record as it was. The return value is 0 on each path, so it tells a caller
    // nothing about this.
    if (std::isnan(minimum) || std::isnan(maximum)) return 0;
    if (f->unit != 0 || f->scientific != 0 || std::fabs(minimum) > 1 || std::fabs(maximum) > 1) {
        f->precision = 2;
        f->width = 4;
        return 0;
    }
    const int A = Decade(maximum), B = Decade(minimum);
    const int big = std::max(std::abs(A), std::abs(B)), small = std::min(std::abs(A), std::abs(B));
    // From here both ends lie within -1 to 1, so no decade is positive. Maximum 1 and minimum
    // 0.002 have decades 0 and -3, giving 3 decimals; the width of 5 adds the leading zero and the
    // point.
    int precision = A < 0 ? small : big;
    int width = precision + 2;
    if (precision == 0) {
        precision = 2;
        width = 4;
    }
    // There are n + 1 sample values, both ends included. Zero divisions become one because n is a
    // divisor below.
    const int n = divisions == 0 ? 1 : std::abs(divisions);
    // A range of one value never gives distinct texts: the widest field ends the search.
    for (;;) {
        // Adds a decimal until all samples read differently. For 0 to 0.01 in 4 divisions the
        // start is 2 decimals, where 0 and 0.0025 both read 0.00; 3 decimals tell all five apart,
        // so width 5 is stored.
        const std::string fmt = FixedFormat(width, precision);
        std::vector<std::string> texts;
        for (int i = 0; i <= n; ++i) {
            char t[71];
            std::snprintf(t, sizeof t, fmt.c_str(), minimum + (maximum - minimum) * i / n);
            texts.emplace_back(t);
        }
        bool distinct = true;
        for (size_t i = 0; i + 1 < texts.size() && distinct; ++i)
            for (size_t j = i + 1; j < texts.size() && distinct; ++j) distinct = texts[i] != texts[j];
        // The width stays two above the precision, so it is the width that reaches 20 first, at 18
        // decimals. FormatUnitsAndPrecision accepts up to 20 for both.
        if (distinct || precision >= 20 || width >= 20) break;
        ++precision;
        ++width;
    }
    f->precision = precision;
    f->width = width;
    return 0;
}

BRV_C_API int FormatUnitsAndPrecision(double value, const UnitFormat* f, char* buffer, int size, int suffix) {
    if (!ValidPointer(buffer)) {
        Status("Invalid Buffer in FormatUnitsAndPrecision");
        return 0;
    }
    // Cleared before the remaining checks, so a refused call leaves an empty string. Failures are
    // told by status text, as the result is 0 either way.
    buffer[0] = 0;
    if (size < 5) {
        Status("Buffer too small for FormatUnitsAndPrecision");
        return 0;
    }
    if (!f) {
        Status("Invalid Unit Structure Pointer In\tFormatUnitsAndPrecision");
        return 0;
    }
    // Must come before the scaling and the suffix, since prefix and unit index the tables directly
    // there.
    if (f->width < 1 || f->width > 20 || f->precision < 0 || f->precision > 20 || f->scientific < 0 ||
        f->scientific > 1 || f->prefix < 0 || f->prefix > 9 || f->unit < 0 || f->unit > 17) {
        Status("Invalid Unit Structure Contents FormatUnitsAndPrecision Cannot Continue");
        return 0;
    }
    // The value arrives in base units: 0.0047 with prefix m becomes 4.7. Without a unit it is
    // printed unscaled.
    if (f->unit != 0) value *= UnitScalingFactor(0, f->prefix);
    std::string text;
    if (f->scientific == 1) {
        text = FmtFlt(value, 8, f->precision);
        while (!text.empty() && text.back() == ' ') text.pop_back();
    } else {
        const std::string fmt = FixedFormat(f->width, f->precision);
        // 400 characters hold the largest double: 309 digits, a point, 20 decimals and a sign.
        char t[400], zero[400];
        std::snprintf(t, sizeof t, fmt.c_str(), value);
        std::snprintf(zero, sizeof zero, fmt.c_str(), 0.0);
        // Minus zero is written as zero, also where the field pads it with blanks.
        auto trimmed = [](const char* s) { return std::string(s + std::strspn(s, " ")); };
        // Also catches small negatives that round to nothing: -0.001 in width 6 with 2 decimals
        // gives " -0.00", which is replaced by "  0.00".
        text = trimmed(t) == "-" + trimmed(zero) ? zero : t;
        if (int(text.size()) > size) text = "*****";
    }
    if (suffix == 1 && (f->scientific == 1 || f->unit != 0)) {
        text += kPrefixes[f->prefix].text;
        text += kUnits[f->unit].text;
    }
    // The caller's buffer holds the field, the longest suffix and the terminator.
    const size_t room = size_t(size) + 7;
    // `size` limits the number, not the buffer, which must have size + 8 bytes: 7 for a one-letter
    // prefix with "dBc/Hz" and 1 for the terminator. strncpy fills the unused part with zeros, so
    // short texts write that far too.
    std::strncpy(buffer, text.c_str(), room);
    buffer[std::min(text.size(), room)] = 0;
    return 0;
}

namespace {

// FmtFlt hands these out in turn, so a returned text lasts until the eighth call after it.
char g_fmtBuffers[8][58];
int g_nextFmt = 0;

// |value| as a mantissa from 1 to below 10 and a decimal exponent.
void Normalise(double value, long double& m, int& x) {
    static long double powers[31];
    if (powers[0] == 0) {
        powers[0] = 1;
        for (int i = 1; i <= 30; ++i) powers[i] = powers[i - 1] * 10;
    }
    const long double v = std::fabs(static_cast<long double>(value));
    if (v > 1e30L) {
        m = 1;
        x = 30;
        return;
    }
    // NaN fails the comparison too and is treated as zero. Magnitudes above 1e30, infinity
    // included, were already held at 1e30.
    if (!(v >= 1e-30L)) {
        m = 0;
        x = 0;
        return;
    }
    if (v >= 1) {
        int lo = 0, hi = 30;  // powers[lo] <= v
        while (lo < hi) {
            // Rounds up because lo moves to mid; with lo 3 and hi 4, rounding down would repeat 3
            // for ever. 4700 ends at lo 3 with mantissa 4.7.
            int mid = (lo + hi + 1) / 2;
            if (powers[mid] <= v)
                lo = mid;
            else
                hi = mid - 1;
        }
        x = lo;
        m = v / powers[lo];
    } else {
        int lo = 1, hi = 30;  // the smallest k with v * 10^k >= 1
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (v * powers[mid] >= 1)
                hi = mid;
            else
                lo = mid + 1;
        }
        x = -lo;
        // For 0.05 the smallest k is 2, so the mantissa is 5 and the exponent -2.
        m = v * powers[lo];
    }
    if (m >= 10) {
        m /= 10;
        ++x;
    }
}

// The digits of a mantissa, rounded as the formatter rounds: a remainder of 4.9375 or more
// carries into the last digit. Answers false when every digit became a carry (all nines).
bool MantissaDigits(long double m, int count, std::string& digits) {
    digits.clear();
    for (int i = 0; i < count; ++i) {
        int d = int(m);
        if (d > 9) d = 9;
        digits.push_back(char('0' + d));
        m = (m - d) * 10;
    }
    // After the loop m holds the remainder times ten. 2.9994 to three digits gives 299 with 9.4
    // left: both nines turn to 0 and the 2 to 3, giving 300.
    if (m >= 4.9375L) {
        int i = count - 1;
        while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
        if (i < 0) return false;
        ++digits[size_t(i)];
    }
    return true;
}

std::string Exponent(int x, bool plus) {
    char e[16];
    std::snprintf(e, sizeof e, "E%s%02d", x < 0 ? "-" : (plus ? "+" : ""), std::abs(x));
    return e;
}

// Scientific text with `count` significant digits and the point after `before` of them.
std::string Scientific(long double m, int x, int count, int before) {
    std::string digits;
    // 9.996 to three digits runs out of digits to raise, so it restarts as 100 with the exponent
    // one higher.
    if (!MantissaDigits(m, count, digits)) {
        digits.assign(size_t(count), '0');
        digits[0] = '1';
        ++x;
    }
    std::string s = digits.substr(0, size_t(before));
    if (count > before) s += "." + digits.substr(size_t(before));
    return s + Exponent(x, false);
}

}  // namespace

BRV_C_API const char* FmtFlt(double value, int mode, int digits) {
    char* out = g_fmtBuffers[g_nextFmt];
    g_nextFmt = (g_nextFmt + 1) % 8;
    if (digits > 10) digits = 10;
    if (digits < 0) digits = 0;
    long double m;
    int x;
    Normalise(value, m, x);
    // Minus zero and NaN compare as not below zero and get no minus sign.
    const bool negative = value < 0;
    std::string s;
    if (mode == 8) {
        std::string d;
        if (!MantissaDigits(m, digits + 1, d)) {
            d.assign(size_t(digits + 1), '0');
            d[0] = '1';
            ++x;
        }
        s = negative ? "-" : "";
        s += d.substr(0, 1);
        if (digits > 0) s += "." + d.substr(1);
        s += Exponent(x, false);
        while (s.size() < 10) s += ' ';
    } else {
        // The other layouts: a blank before positive values and a sign before the exponent.
        const char* sign = negative ? "-" : " ";
        const int ax = std::abs(x);
        // The size of the exponent picks the layout within a pair, so modes 2 and 3 give the same
        // text, as do 4 and 5, and 9 and 10. The switch needs the mode settled here.
        if ((mode == 3 && ax > 2) || (mode == 5 && ax > 2))
            mode = mode == 3 ? 2 : 4;
        else if ((mode == 2 && ax <= 2) || (mode == 4 && ax <= 2))
            mode = mode == 2 ? 3 : 5;
        else if (mode == 10 && ax > 3)
            mode = 9;
        else if (mode == 9 && ax <= 3)
            mode = 10;
        char t[64];
        const double v = std::fabs(value);
        switch (mode) {
        case 0: {
            std::string sci = Scientific(m, x, digits + 1, 1);
            sci.insert(sci.find('E') + 1, x < 0 ? "" : "+");
            s = sign + sci;
            break;
        }
        case 1:
            std::snprintf(t, sizeof t, "%s%.*f", sign, digits, v);
            s = t;
            break;
        case 2:
        case 4:
        case 9: {
            // The exponent is rounded down to a multiple of three, also below zero: 1.23E-05 has x
            // = -5, so e3 is -6 and two digits go before the point, giving 12.3E-06.
            const int e3 = int(std::floor(double(x) / 3.0)) * 3;
            const int before = x - e3 + 1;
            const int count = mode == 9 ? std::max(digits, before) : std::max(digits + 1, before);
            std::string dig;
            MantissaDigits(m, count, dig);
            s = dig.substr(0, size_t(before));
            if (count > before) s += "." + dig.substr(size_t(before));
            s += Exponent(e3, true);
            // Fills the whole-number part to three places so that points line up; the sign is
            // added afterwards and stays in the first column.
            if (mode == 2) s = std::string(size_t(3 - before), ' ') + s;
            s = sign + s;
            break;
        }
        default: {  // 3, 5 and 10: fixed point
            std::snprintf(t, sizeof t, "%.*f", digits, v);
            s = t;
            if (mode == 10) {
                std::string intPart = s.substr(0, s.find('.'));
                // Mode 10 widens the whole-number part to `digits` places: 5 with 3 digits becomes
                // 005.000.
                while (int(intPart.size()) < digits) {
                    s.insert(0, "0");
                    intPart.insert(0, "0");
                }
            } else if (s.find('.') != std::string::npos) {
                // Trailing zeros, and a point left bare, become blanks so the length stays the
                // same: "2.500" turns into "2.5" and two blanks.
                size_t end = s.size();
                while (end > 0 && s[end - 1] == '0') --end;
                if (end > 0 && s[end - 1] == '.') --end;
                s = s.substr(0, end) + std::string(s.size() - end, ' ');
            }
            s = sign + s;
            break;
        }
        }
    }
    std::snprintf(out, 58, "%s", s.c_str());
    return out;
}
