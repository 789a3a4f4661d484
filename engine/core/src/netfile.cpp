/*
 * Reads text files of N-port network data, with optional noise rows for two-ports, and turns them
 * into a data block of S-parameters. The text is cut into logical lines and then tokens; the head
 * is either an option line starting with '#' or the head line of a named device, and the numeric
 * rows after it settle the port count. DataFileReader hands back the points sorted by frequency,
 * still in the file's number format. dat_load_network_file calls it, converts the values to real
 * and imaginary floats and frees the intermediate result. An error text alone does not mean
 * failure: the returned pointer and the status decide.
 */
#include "netfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "cnum.h"
#include "datblock.h"
#include "sysmsg.h"

namespace {

// A device head line's point count must fit the count of points read.
constexpr double kMaxPoints = 2147483647.0;

// One word of a line. The value is set only when number is true, since a failed number parse
// leaves it untouched, so test the flag before reading it.
struct Tok {
    std::string text;
    bool number;
    double value;
    bool eq_after;  // a '=' followed the token
};
using Line = std::vector<Tok>;

// A number's suffix and the factor that brings it to the base unit: 3mil becomes 3 * 2.54e-5.
// Names are compared without regard to case and the first match wins, so an entry that differs
// from an earlier one only in case would not be reached.
struct UnitEntry {
    const char* name;
    double scale;
};
// Suffixes a data-file number may carry, in lookup order.
const UnitEntry kUnits[] = {
    {"dBm", 1},
    {"dBw", 1},
    {"dB", 1},
    {"Deg", 1},
    {"Rad", 1},
    {"%", 0.01},
    {"Pct", 0.01},
    {"Kel", 1},
    {"Cel", 1},
    {"Fah", 1},
    {"In", 0.0254},
    {"mil", 2.54e-5},
    {"Hz", 1},
    {"KHz", 1e3},
    {"MHz", 1e6},
    {"GHz", 1e9},
    {"THz", 1e12},
    {"Oh", 1},
    {"KOh", 1e3},
    {"MOh", 1e6},
    {"GOh", 1e9},
    {"TOh", 1e12},
    {"F", 1},
    {"mF", 1e-3},
    {"uF", 1e-6},
    {"nF", 1e-9},
    {"pF", 1e-12},
    {"fF", 1e-15},
    {"aF", 1e-18},
    {"H", 1},
    {"mH", 1e-3},
    {"uH", 1e-6},
    {"nH", 1e-9},
    {"pH", 1e-12},
    {"fH", 1e-15},
    {"aH", 1e-18},
    {"m", 1},
    {"cm", 0.01},
    {"mm", 1e-3},
    {"um", 1e-6},
    {"nm", 1e-9},
    {"pm", 1e-12},
    {"fm", 1e-15},
    {"am", 1e-18},
    {"V", 1},
    {"mV", 1e-3},
    {"uV", 1e-6},
    {"nV", 1e-9},
    {"pV", 1e-12},
    {"fV", 1e-15},
    {"aV", 1e-18},
    {"A", 1},
    {"mA", 1e-3},
    {"uA", 1e-6},
    {"nA", 1e-9},
    {"pA", 1e-12},
    {"fA", 1e-15},
    {"aA", 1e-18},
    {"S", 1},
    {"mS", 1e-3},
    {"uS", 1e-6},
    {"nS", 1e-9},
    {"pS", 1e-12},
    {"fS", 1e-15},
    {"aS", 1e-18},
    {"/Oh", 1},
    {"/KOh", 1e-3},
    {"/MOh", 1e-6},
    {"/GOh", 1e-9},
    {"/m", 1},
    {"/cm", 100},
    {"/mm", 1e3},
    {"/um", 1e6},
    {"/nm", 1e9},
    {"/pm", 1e12},
    {"/fm", 1e15},
    {"/am", 1e18},
    {"/In", 39.37007874},
    {"/mil", 39370.07874},
    {"/V", 1},
    {"/mV", 1e3},
    {"/uV", 1e6},
    {"/nV", 1e9},
    {"/pV", 1e12},
    {"/fV", 1e15},
    {"/aV", 1e18},
    {"/A", 1},
    {"/mA", 1e3},
    {"/uA", 1e6},
    {"/nA", 1e9},
    {"/pA", 1e12},
    {"/fA", 1e15},
    {"/aA", 1e18},
};

// Equality without regard to case. The lengths are compared first, so a prefix does not match and
// both strings can be indexed up to n. The casts to unsigned char are needed because tolower is
// undefined for negative char values.
bool ieq(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Characters that end a token and are dropped. '+', '-', '*' and '.' are absent on purpose of the
// grammar: a form such as 50-j*10 has to stay one token.
const char kSeparators[] = " \t=,[]():";

// Logical lines of a file: comment lines, ';' and trailing '!' comments, '+' continuations.
std::vector<std::string> logical_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    // The bound is inclusive so that a last line without a newline is still read; text that ends
    // in a newline gives one extra empty line, which the blank test below skips.
    while (pos <= text.size()) {
        size_t lf = text.find('\n', pos);
        std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        pos = lf == std::string::npos ? text.size() + 1 : lf + 1;
        // Files are read in binary mode, so the carriage return of a CR LF line end is still here
        // and would stick to the last token.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comment lines are recognised by their first column. Being skipped whole, they may stand
        // between a line and its '+' continuation.
        if (!line.empty() && (line[0] == '*' || line[0] == '!')) continue;
        size_t c = line.find_first_of(";!");
        if (c != std::string::npos) line.erase(c);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        // A leading '+' is taken as a continuation even when a digit follows, so a data row must
        // not begin with an explicitly signed positive number. With no earlier line to join, the
        // line is kept as it stands.
        if (line[first] == '+' && !out.empty()) {
            out.back() += " " + line.substr(first + 1);
            continue;
        }
        out.push_back(line);
    }
    return out;
}

// Splits a logical line at the separators and tries each piece as a number. A line made up of
// separators alone gives an empty list.
Line tokens(const std::string& line) {
    Line out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(kSeparators, line[i])) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && !std::strchr(kSeparators, line[j])) ++j;
        Tok t;
        t.text = line.substr(i, j - i);
        // '=' is itself a separator and would vanish, so its presence after the token, with blanks
        // allowed between, is noted here.
        size_t k = j;
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        t.eq_after = k < line.size() && line[k] == '=';
        t.number = eng_number_token(t.text.c_str(), static_cast<int>(t.text.size()), &t.value);
        out.push_back(t);
        i = j;
    }
    return out;
}

// The token count when the whole line is numeric, -1 as soon as one token is not; an empty line
// gives 0. DataFileReader uses -1 to find the end of the network rows.
int count_numbers(const Line& l) {
    int n = 0;
    for (const Tok& t : l) {
        if (!t.number) return -1;
        ++n;
    }
    return n;
}

// re+j*im or re-j*im, either part possibly empty; false when malformed.
bool parse_termination(const std::string& text, double* re, double* im) {
    *re = *im = 0;
    // Example: in 50-j*10 the marker is at index 3, the character before it gives the sign, a
    // becomes 50 and b becomes 10, so the result is 50 and -10. For -j*5 the real part is empty
    // and reads as 0.
    size_t j = text.find("j*");
    if (j == std::string::npos) j = text.find("J*");
    std::string a = text, b;
    bool neg = false;
    if (j != std::string::npos) {
        if (j == 0) {
            a.clear();
        } else {
            char sign = text[j - 1];
            if (sign != '+' && sign != '-') return false;
            neg = sign == '-';
            a = text.substr(0, j - 1);
        }
        b = text.substr(j + 2);
        // The imaginary part must have digits after the marker. The check is made here because the
        // number helper below accepts an empty string as 0, which is meant for a missing part.
        if (b.empty()) return false;
    }
    auto num = [](const std::string& s, double* v) {
        if (s.empty()) {
            *v = 0;
            return true;
        }
        return eng_number_token(s.c_str(), static_cast<int>(s.size()), v);
    };
    if (!num(a, re) || !num(b, im)) return false;
    if (neg) *im = -*im;
    *re = std::clamp(*re, -1e100, 1e100);
    *im = std::clamp(*im, -1e100, 1e100);
    return true;
}

// Brings an angle in degrees back towards -180..180 by a single turn: 190 becomes -170. Inputs
// beyond 540 in size stay outside the range, and exactly 180 or -180 is left alone.
double wrap_angle(double a) {
    if (a > 180)
        a -= 360;
    else if (a < -180)
        a += 360;
    return a;
}

// Scale of a unit code. Codes 0 to 9 step up by thousands from hertz (3 gives 1e9), codes from 10
// step down from seconds (13 gives 1e-9), and a negative code, meaning no unit was given, leaves
// values as they are.
double unit_factor(int code) {
    return code < 0 ? 1.0 : (code < 10 ? std::pow(10.0, 3 * code) : std::pow(10.0, 3 * (10 - code)));
}

// State shared by the parsing steps of one file. The data is borrowed, not owned; DataFileReader
// frees it. The error points to constant text and is not freed.
struct Reader {
    NetworkData* d = nullptr;
    const char* error = nullptr;
    // Keeps the first text recorded and always returns false, so it can end a function directly.
    // Callers that ignore the result record a problem without stopping the read.
    bool fail(const char* text) {
        if (!error) error = text;
        return false;
    }
};

// Port count from an extension of the form s, digits, p, in either case: amp.s2p gives 2. Anything
// else, including a count above 999, gives 0, which callers take as unknown.
int ports_from_extension(const std::string& file) {
    size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) return 0;
    std::string ext = file.substr(dot + 1);
    // At least three characters guarantee one digit between the two letters.
    if (ext.size() < 3 || std::tolower(static_cast<unsigned char>(ext[0])) != 's' ||
        std::tolower(static_cast<unsigned char>(ext.back())) != 'p')
        return 0;
    int n = 0;
    for (size_t i = 1; i + 1 < ext.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(ext[i]))) return 0;
        n = n * 10 + (ext[i] - '0');
        if (n > 999) return 0;
    }
    return n;
}

// The option line; false with the error text set.
bool read_option_line(Reader& r, const Line& l, int* unit_code) {
    NetworkData* d = r.d;
    int type = -1, format = -1, unit = -1;
    // Indexes of tokens that are not a type, format or unit word, in file order. They should form
    // pairs of a termination name and its value, which the second loop takes apart.
    std::vector<size_t> rest;
    for (size_t i = 0; i < l.size(); ++i) {
        std::string w = l[i].text;
        // The '#' may stand alone or be joined to the first word: both '# GHz' and '#GHz' work.
        if (i == 0 && w[0] == '#') {
            w.erase(0, 1);
            if (w.empty()) continue;
        }
        if (!l[i].number) {
            // Each class of word is taken once. A second type, format or unit word falls through
            // to the termination list, where it is refused as an unknown name.
            if (type < 0 && (ieq(w, "y") || ieq(w, "z") || ieq(w, "ti") || ieq(w, "ts"))) {
                type = ieq(w, "y") ? 1 : ieq(w, "z") ? 2 : ieq(w, "ti") ? 3 : 4;
                continue;
            }
            if (format < 0 && (ieq(w, "ri") || ieq(w, "ma") || ieq(w, "mp") || ieq(w, "db"))) {
                format = ieq(w, "ri") ? 1 : ieq(w, "db") ? 2 : 0;
                continue;
            }
            static const char* kUnitWords[] = {"hz",    "khz",   "mhz",   "ghz", nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, "ms",  "us",    "ns",    "ps",    "fs"};
            bool took = false;
            for (int c = 0; c < 16 && unit < 0; ++c)
                if (kUnitWords[c] && ieq(w, kUnitWords[c])) {
                    // The index in the word table is the unit code that unit_factor expects, so
                    // the empty slots must stay: ghz has to be 3 and ns 13. Code 10, seconds, has
                    // no word here because a plain s needs the treatment below.
                    unit = c;
                    took = true;
                }
            if (took) continue;
            // A lone s is ambiguous. The first one, when no type has been seen, means
            // S-parameters; once the type is known it means seconds. In '# ts s ri' the s
            // therefore sets unit 10, so the type has to come before a seconds unit.
            if (ieq(w, "s")) {
                if (type < 0)
                    type = 0;
                else if (unit < 0)
                    unit = 10;
                else
                    rest.push_back(i);
                continue;
            }
        }
        rest.push_back(i);
    }
    // Fields an option line leaves out take the convention's defaults: GHz, S, MA, R 50.
    if (type < 0) type = 0;
    // Types 3 and 4 default to seconds rather than GHz, because DataFileReader refuses a time type
    // with a frequency unit.
    if (unit < 0) unit = (type == 3 || type == 4) ? 10 : 3;
    if (format < 0) format = 0;
    d->type = type;
    d->format = format;
    *unit_code = unit;
    // -1 marks that no termination has been read yet; it is turned into 0, the common reference,
    // before returning.
    d->term_port = -1;
    d->term_re = 50;
    d->term_im = 0;
    bool have_common = false, have_port = false;
    for (size_t k = 0; k < rest.size();) {
        const Tok& t = l[rest[k]];
        // Names and values alternate, so a number where a name is due is an error. Both fail calls
        // run, as each returns false, and the first text is the one kept.
        if (t.number) return r.fail("SNP head syntax error.") || r.fail("Invalid termination in SNP head.");
        std::string w = t.text;
        // Codes: 0 for the common reference R, n for a port's impedance such as R2 or Z2, 1000 + n
        // for its admittance, so Y2 gives 1002 and later port 2 with kind 1.
        int code = -1;
        if (ieq(w, "r"))
            code = 0;
        else if (w.size() > 1 && std::strchr("rRzZyY", w[0]) && std::all_of(w.begin() + 1, w.end(), [](char c) {
                     return std::isdigit(static_cast<unsigned char>(c));
                 })) {
            int n = std::atoi(w.c_str() + 1);
            code = (w[0] == 'y' || w[0] == 'Y') ? 1000 + n : n;
        }
        if (code < 0) {
            r.fail("Invalid token in head line.....");
            // Assigned directly so that it replaces the text recorded just before; fail would have
            // kept the earlier one.
            r.error = "Invalid termination in SNP head.";
            return false;
        }
        std::string value;
        size_t m = k + 1;
        for (; m < rest.size() && (l[rest[m]].number || value.empty() ? true : false); ++m) {
            if (!l[rest[m]].number && !value.empty()) break;
            // A value token is a number or a complex form such as 50+j*10.
            const std::string& vt = l[rest[m]].text;
            if (!l[rest[m]].number && vt.find("j*") == std::string::npos && vt.find("J*") == std::string::npos) break;
            value += vt;
        }
        if (value.empty()) {
            r.error = "Invalid termination in SNP head.";
            return false;
        }
        if (value.size() > 79) return r.fail("Termination value is too long to process.");
        double re = 0, im = 0;
        // The common reference must be real; only a port termination may have an imaginary part.
        if (!parse_termination(value, &re, &im) || (code == 0 && im != 0)) {
            r.error = "Invalid termination in SNP head.";
            return false;
        }
        if (code == 0) {
            // A repeated termination records an error text but does not stop the read; the later
            // value replaces the earlier one.
            if (have_common) r.fail("Invalid termination.");
            have_common = true;
            d->term_re = re;
            d->term_im = 0;
            d->term_kind = 0;
            d->term_port = 0;
        } else {
            if (have_port) r.fail("Invalid termination.");
            have_port = true;
            d->term_port = code >= 1000 ? code - 1000 : code;
            d->term_kind = code >= 1000 ? 1 : 0;
            d->term_re = re;
            d->term_im = im;
        }
        // Continue at the first token that was not part of this value.
        k = m;
    }
    if (d->term_port < 0) d->term_port = 0;
    return true;
}

}  // namespace

// Appends the file's bytes to the text, which is not cleared first. Returns -1 when the file
// cannot be opened, 1 when closing it fails and 0 otherwise. Binary mode keeps line ends as they
// are in the file.
int eng_read_file(const std::string& path, std::string* text) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    return std::fclose(f) != 0 ? 1 : 0;
}

// Parses a number with an optional exponent and unit suffix: 2.5GHz gives 2.5e9, 1d3 gives 1000.
// The whole token up to the first blank must be used, otherwise the result is false and the value
// is not written, which is how words are told from numbers.
bool eng_number_token(const char* text, int len, double* value) {
    if (!text || len <= 0) return false;
    std::string t(text, len);
    size_t cut = t.find_first_of(" \t\n");
    if (cut != std::string::npos) t.erase(cut);
    if (t.empty() || !std::strchr("0123456789+-.", t[0])) return false;
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t i = 0;
    bool dot = false, digits = false;
    if (t[i] == '+' || t[i] == '-') ++i;
    // Scans the mantissa. A second dot or a sign inside it rejects the token, so 50+j*10 is not
    // read as 50 and stays available to the termination parser.
    for (; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i])))
            digits = true;
        else if (t[i] == '.') {
            if (dot) return false;
            dot = true;
        } else if (t[i] == '+' || t[i] == '-')
            return false;
        else
            break;
    }
    if (!digits) return false;
    std::string mant = t.substr(0, i), expo;
    // 'd' is accepted as an exponent letter like 'e', except before 'b', so that 3dB keeps its
    // suffix instead of failing as an incomplete exponent.
    if (i < t.size() && (t[i] == 'e' || (t[i] == 'd' && (i + 1 >= t.size() || t[i + 1] != 'b')))) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j >= t.size() || !std::isdigit(static_cast<unsigned char>(t[j]))) return false;
        while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
        expo = t.substr(i + 1, j - i - 1);
        i = j;
    }
    // Mantissa and exponent are converted apart because strtod does not know the 'd' exponent:
    // 1.5d3 becomes 1.5 times 10 to the power 3.
    double v = std::strtod(mant.c_str(), nullptr);
    if (!expo.empty()) v *= std::pow(10.0, std::strtod(expo.c_str(), nullptr));
    if (i < t.size()) {
        std::string suffix = t.substr(i);
        for (const UnitEntry& u : kUnits)
            if (ieq(suffix, u.name)) {
                *value = v * u.scale;
                return true;
            }
        return false;
    }
    *value = v;
    return true;
}

// Converts a reflection coefficient in place to an impedance divided by 50 ohms, by z = (1 + g) /
// (1 - g) * ref / 50. The input is magnitude and angle in radians, the output real and imaginary
// part. Magnitude 0.5 at angle 0 with a reference of 50 gives 3 and 0.
void GAMIMM(const double* ref, float* mag_angle) {
    const double m = mag_angle[0], a = mag_angle[1];
    const Cd g{m * std::cos(a), m * std::sin(a)};
    const Cd one{1, 0};
    Cd z = (one + g) / (one - g);
    z = z * (*ref / 50.0);
    mag_angle[0] = static_cast<float>(z.re);
    mag_angle[1] = static_cast<float>(z.im);
}

// Releases the structure with its four arrays. It also works on a partly filled one, because the
// structure is allocated zeroed and freeing a null pointer does nothing; the early exits of the
// reader depend on this.
void nd_free(NetworkData* d) {
    if (!d) return;
    std::free(d->net.freqs);
    std::free(d->net.values);
    std::free(d->noise.freqs);
    std::free(d->noise.values);
    std::free(d);
}

// Reads one network from a file given as a plain path or as device"file". On success the status is
// 0 and the caller owns the result, to be released with nd_free. The error text may be non-empty
// even then, for instance after a bad noise section. On failure the result is null and the status
// stays -1. An expected port count of 0 or less is not checked.
NetworkData* DataFileReader(const char* spec, int* status, int expected_ports, const char** error) {
    *status = -1;
    *error = "";
    if (!spec) {
        *error = "Invalid file specification.";
        return nullptr;
    }
    std::string s(spec), device, file;
    if (s.size() > 120 && s.find('"') == std::string::npos) {
        // Plain names are not cut: a long path is a long path.
    }
    // With quotes, the part before them is the device name and the part between them the path:
    // amp"parts.dat" looks up amp in parts.dat. Without quotes the device stays empty.
    size_t q = s.find('"');
    if (q != std::string::npos) {
        size_t q2 = s.find('"', q + 1);
        if (q2 == std::string::npos) {
            *error = "Invalid file specification.";
            return nullptr;
        }
        device = s.substr(0, q);
        file = s.substr(q + 1, q2 - q - 1);
    } else {
        file = s;
    }
    std::string text;
    if (eng_read_file(file, &text) < 0) {
        *error = "Failure to open file for reading.";
        return nullptr;
    }
    auto* d = static_cast<NetworkData*>(std::calloc(1, sizeof(NetworkData)));
    if (!d) return nullptr;
    // Start values beyond real data, so that the first point sets both limits.
    d->fmax = d->nfmax = -1e100;
    d->fmin = d->nfmin = 1e100;
    Reader r;
    r.d = d;
    std::vector<std::string> lines = logical_lines(text);
    size_t li = 0;
    // Stays -1 for device files, which name no unit: frequencies are then taken unscaled and the
    // check of unit against type is skipped.
    int unit = -1;
    int head_points = -1;
    // Common exit for errors after the allocation. A text already recorded wins over the one
    // passed in, and the structure is freed, so d must not be used afterwards.
    auto bad = [&](const char* t) -> NetworkData* {
        if (!r.error) r.error = t;
        *error = r.error;
        nd_free(d);
        return nullptr;
    };
    // A first logical line that starts with '#' selects the option-line form, even when a device
    // name was given; otherwise the file is searched for that device.
    if (!lines.empty() && lines[0].find_first_not_of(" \t") != std::string::npos &&
        lines[0][lines[0].find_first_not_of(" \t")] == '#') {
        if (!read_option_line(r, tokens(lines[0]), &unit)) return bad("Invalid termination in SNP head.");
        d->option_line = 1;
        li = 1;
    } else {
        if (device.empty()) return bad(kNetNoDevice);
        bool found = false;
        for (; li < lines.size(); ++li) {
            Line l = tokens(lines[li]);
            if (!l.empty() && ieq(l[0].text, device.c_str())) {
                found = true;
                // name, two numbers, point count, reference impedance, kind word
                if (l.size() != 6 || !l[1].number || !l[2].number || !l[3].number || !l[4].number ||
                    !(l[3].value >= 0 && l[3].value <= kMaxPoints) || l[3].value != std::floor(l[3].value))
                    return bad("Error in device head line.");
                // The cast is defined because the value was just checked to be whole and within
                // the range of int. The count is compared with the number of points read further
                // down.
                head_points = static_cast<int>(l[3].value);
                d->term_re = l[4].value;
                d->term_port = 0;
                const std::string& k = l[5].text;
                d->format = 0;
                if (ieq(k, "1") || ieq(k, "s"))
                    d->type = 0;
                else if (ieq(k, "2") || ieq(k, "y"))
                    d->type = 1;
                else if (ieq(k, "3") || ieq(k, "z"))
                    d->type = 2;
                else if (ieq(k, "31") || ieq(k, "db"))
                    d->type = 0, d->format = 2;
                else if (ieq(k, "4") || ieq(k, "ti"))
                    d->type = 3;
                else if (ieq(k, "5") || ieq(k, "ts"))
                    d->type = 4;
                else
                    return bad("Error in device head line.");
                ++li;
                break;
            }
        }
        if (!found) return bad("Can not find specified device.");
    }
    // Network data.
    std::vector<Line> data;
    // Collects rows up to the first line with a word in it, such as the next device's head or the
    // noise heading. Entry i of the collection is lines[li + i], which the noise section relies on
    // to find its place.
    size_t end = li;
    for (; end < lines.size(); ++end) {
        Line l = tokens(lines[end]);
        if (count_numbers(l) < 0) break;
        data.push_back(l);
    }
    // The extension counts only when no device was named; a file of several devices says nothing
    // about the ports of each.
    const int ext_ports = device.empty() ? ports_from_extension(file) : 0;
    int n = 0;
    std::vector<double> freqs, vals;
    size_t used = 0;
    if (!data.empty()) {
        const int c0 = static_cast<int>(data[0].size());
        const int c1 = data.size() > 1 ? static_cast<int>(data[1].size()) : -1;
        // A first row holds a frequency and whole pairs, so its length is odd and at least 3.
        if (c0 % 2 == 0 || c0 < 3) return bad("Invalid data line.");
        // Without a telling extension, nine numbers can be a two-port point or the first row of a
        // four-port. The next row decides: 9, 5 or none means a two-port, while 8 leads to (9 - 1)
        // / 2 = 4 ports. Other lengths follow the same formula, such as 7 for three ports.
        if (ext_ports == 2 || (ext_ports == 0 && c0 == 9 && (c1 == 9 || c1 == 5 || c1 < 0)))
            n = 2;
        else
            n = ext_ports > 0 ? ext_ports : (c0 - 1) / 2;
        if (n == 2) {
            // A two-port point is one row of nine numbers. Rows of five that follow are noise
            // data, which may come without a heading, so the loop stops there and leaves them to
            // the noise section.
            for (; used < data.size() && data[used].size() == 9; ++used) {
                freqs.push_back(data[used][0].value);
                for (int k = 1; k < 9; ++k) vals.push_back(data[used][k].value);
            }
            if (used < data.size() && data[used].size() != 5) return bad("Invalid data line.");
        } else if (n <= 4 || ext_ports == 0) {
            // Each point takes n rows, the first with the frequency and the others without: three
            // ports use rows of 7, 6 and 6 numbers.
            if (data.size() % n != 0) return bad("Invalid data line.");
            for (; used < data.size(); used += n) {
                if (static_cast<int>(data[used].size()) != 1 + 2 * n) return bad("Invalid data line.");
                freqs.push_back(data[used][0].value);
                for (int k = 1; k <= 2 * n; ++k) vals.push_back(data[used][k].value);
                for (int m = 1; m < n; ++m) {
                    if (static_cast<int>(data[used + m].size()) != 2 * n) return bad("Invalid data line.");
                    for (const Tok& t : data[used + m]) vals.push_back(t.value);
                }
            }
        } else {
            // Five ports and more: each point's 2 N^2 values wrap over lines after four pairs.
            const size_t per = 2 * static_cast<size_t>(n) * n;
            while (used < data.size()) {
                if (data[used].empty()) return bad("Invalid data line.");
                freqs.push_back(data[used][0].value);
                size_t got = 0;
                for (size_t k = 1; k < data[used].size(); ++k, ++got) vals.push_back(data[used][k].value);
                ++used;
                // Rows are added until the point has its 2 N^2 values, 50 for five ports. How they
                // are spread over lines is not checked, but a row that runs past the total makes
                // the count differ and is refused.
                while (got < per && used < data.size()) {
                    for (const Tok& t : data[used]) vals.push_back(t.value), ++got;
                    ++used;
                }
                if (got != per) return bad("Invalid data line.");
            }
        }
    }
    d->ports = n;
    d->npoints = static_cast<int>(freqs.size());
    // Noise data of two-ports.
    std::vector<double> nfreq, nvals;
    // Noise starts right after the network rows used, either at a noi heading or directly at rows
    // of five numbers. Errors in this section are recorded without rejecting the network data.
    if (n == 2) {
        size_t k = li + used;
        if (k < lines.size()) {
            Line l = tokens(lines[k]);
            if (!l.empty() && !l[0].number && ieq(l[0].text, "noi")) {
                if (l.size() < 2 || !(ieq(l[1].text, "rn") || ieq(l[1].text, "nc"))) {
                    r.error = "Invalid noise head line.";
                } else {
                    d->noise_kind = ieq(l[1].text, "nc") ? 1 : 0;
                    std::string v;
                    // The separators split the reference value into tokens, so it is joined again
                    // before parsing.
                    for (size_t m = 2; m < l.size(); ++m) v += l[m].text;
                    double re, im;
                    if (v.size() > 79)
                        r.error = "Termination value in noise is too long.";
                    else if (!v.empty() && parse_termination(v, &re, &im)) {
                        d->has_noise_ref = 1;
                        d->noise_ref_re = re;
                        d->noise_ref_im = im;
                    } else if (!v.empty())
                        r.error = "Invalid termination value in noise.";
                }
                ++k;
            }
            bool ok = true;
            for (; k < lines.size(); ++k) {
                Line nl = tokens(lines[k]);
                // A noise row is a frequency and four values. One row of another shape discards
                // the whole noise set, so that no partial set is returned.
                if (count_numbers(nl) != 5) {
                    ok = false;
                    break;
                }
                nfreq.push_back(nl[0].value);
                for (int m = 1; m < 5; ++m) nvals.push_back(nl[m].value);
            }
            if (!ok) {
                if (!r.error) r.error = "Invalid noise data.";
                nfreq.clear();
                nvals.clear();
            }
        }
    }
    const double factor = unit_factor(unit);
    d->net.unit = d->noise.unit = unit < 0 ? 0 : unit;
    // Scaling comes before the duplicate check and the limits, so both work on base units. Noise
    // frequencies share the unit of the network data.
    for (double& f : freqs) f *= factor;
    for (double& f : nfreq) f *= factor;
    // These checks wait until the port count and the points are known. The unit must agree with
    // the type: '# S ns' is refused because type 0 needs a frequency unit.
    if (head_points >= 0 && head_points != d->npoints) return bad("Freq point number does not match data.");
    if (expected_ports > 0 && expected_ports != n) return bad("Data number does not match given port number.");
    const bool time_unit = unit >= 10;
    if (unit >= 0 && ((d->type >= 3) != time_unit)) return bad("Unit type not match data type.");
    if (d->term_port > n) return bad("Invalid termination.");
    // Sort points by frequency.
    const size_t per = 2 * static_cast<size_t>(n) * n;
    // Sorts indexes rather than the data, so that each frequency keeps its block of values. After
    // sorting, equal frequencies are neighbours, and comparing adjacent entries finds every
    // duplicate.
    std::vector<size_t> order(freqs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return freqs[a] < freqs[b]; });
    for (size_t i = 1; i < order.size(); ++i)
        if (freqs[order[i]] == freqs[order[i - 1]]) return bad("Network data redefinition in same frequency.");
    d->net.rows = d->net.cols = n;
    d->net.points = d->npoints;
    // The extra element keeps the request above zero: a file without points would otherwise risk a
    // null pointer that looks like a failed allocation.
    d->net.freqs = static_cast<double*>(std::calloc(freqs.size() + 1, sizeof(double)));
    d->net.values = static_cast<double*>(std::calloc(vals.size() + 1, sizeof(double)));
    if (!d->net.freqs || !d->net.values) return bad("");
    for (size_t i = 0; i < order.size(); ++i) {
        d->net.freqs[i] = freqs[order[i]];
        d->fmax = std::max(d->fmax, freqs[order[i]]);
        d->fmin = std::min(d->fmin, freqs[order[i]]);
        double* dst = d->net.values + i * per;
        std::memcpy(dst, vals.data() + order[i] * per, per * sizeof(double));
        // Two-port files list the pairs as 11, 21, 12, 22, unlike larger networks, which are
        // written row by row. Swapping the second and third pair gives the same row order for
        // every size.
        if (n == 2) {
            std::swap(dst[2], dst[4]);
            std::swap(dst[3], dst[5]);
        }
        // Outside format 1 the second number of each pair is an angle in degrees; in format 1 it
        // is an imaginary part and must not be wrapped.
        if (d->format != 1)
            for (size_t k = 1; k < per; k += 2) dst[k] = wrap_angle(dst[k]);
    }
    if (!nfreq.empty()) {
        std::vector<size_t> no(nfreq.size());
        std::iota(no.begin(), no.end(), 0);
        std::stable_sort(no.begin(), no.end(), [&](size_t a, size_t b) { return nfreq[a] < nfreq[b]; });
        for (size_t i = 1; i < no.size(); ++i)
            if (nfreq[no[i]] == nfreq[no[i - 1]]) return bad("Noise data redefinition.");
        d->noise.rows = d->noise.cols = 2;
        d->noise.points = d->nnoise = static_cast<int>(nfreq.size());
        d->noise.freqs = static_cast<double*>(std::calloc(nfreq.size(), sizeof(double)));
        d->noise.values = static_cast<double*>(std::calloc(nvals.size(), sizeof(double)));
        if (!d->noise.freqs || !d->noise.values) return bad("");
        // Four values per point are copied in sorted order; the third is the angle of the
        // reflection coefficient, in degrees.
        for (size_t i = 0; i < no.size(); ++i) {
            d->noise.freqs[i] = nfreq[no[i]];
            d->nfmax = std::max(d->nfmax, nfreq[no[i]]);
            d->nfmin = std::min(d->nfmin, nfreq[no[i]]);
            for (int m = 0; m < 4; ++m) d->noise.values[4 * i + m] = nvals[4 * no[i] + m];
            d->noise.values[4 * i + 2] = wrap_angle(d->noise.values[4 * i + 2]);
        }
    }
    *status = 0;
    *error = r.error ? r.error : "";
    return d;
}

// Loads a file into a new data block of S-parameters; returns 0 with the block in out, owned by
// the caller, or 1 with out null. The device may be null but the file may not. A file without
// points fails with an empty error text, and a text recorded during a successful read is not
// passed on.
int dat_load_network_file(const char* file, const char* device, int expected_ports, DataBlock** out, int plain_file,
                          char* error, int error_size) {
    *out = nullptr;
    if (error && error_size > 0) error[0] = 0;
    std::string spec = plain_file ? std::string(file) : std::string(device ? device : "") + "\"" + file + "\"";
    int status = 0;
    const char* err = "";
    NetworkData* d = DataFileReader(spec.c_str(), &status, expected_ports, &err);
    if (!d || status != 0 || d->npoints == 0) {
        if (error && error_size > 0) std::snprintf(error, error_size, "%s", d ? "" : err);
        nd_free(d);
        return 1;
    }
    const int n = d->ports;
    const int per = 2 * n * n;
    auto* b = static_cast<DataBlock*>(eng_calloc(1, sizeof(DataBlock)));
    DataSet* s = dat_new_set();
    if (!b || !s) {
        std::free(b);
        dat_free_set(s);
        nd_free(d);
        return 1;
    }
    b->mask = 1;
    b->ports = n;
    s->mask = 1;
    s->kind = IV_FREQ;
    // Types 3 and 4 get the S keyword as well, which is why the renormalisation below also tests
    // for type 0.
    s->keyword = d->type == 1 ? DK_YPARAMETERS : d->type == 2 ? DK_ZPARAMETERS : DK_SPARAMETERS;
    s->flags = DF_NETWORK;
    s->per_point = per;
    s->points = d->npoints;
    s->x = static_cast<float*>(eng_calloc(d->npoints, sizeof(float)));
    s->values = static_cast<float*>(eng_calloc(static_cast<ptrdiff_t>(d->npoints) * per, sizeof(float)));
    if (!s->x || !s->values) {
        dat_free_set(s);
        std::free(b);
        nd_free(d);
        return 1;
    }
    for (int i = 0; i < d->npoints; ++i) {
        s->x[i] = static_cast<float>(d->net.freqs[i]);
        for (int k = 0; k < per; k += 2) {
            double a = d->net.values[static_cast<size_t>(i) * per + k],
                   p = d->net.values[static_cast<size_t>(i) * per + k + 1];
            // Formats other than real/imaginary are magnitude, or decibels for format 2, and an
            // angle in degrees: -20 dB at 90 degrees becomes 0.1 and then about 0 and 0.1. The
            // work is done in double and narrowed at the end.
            if (d->format != 1) {
                const double mag = d->format == 2 ? std::pow(10.0, a / 20.0) : a;
                const double ang = p * M_PI / 180.0;
                a = mag * std::cos(ang);
                p = mag * std::sin(ang);
            }
            s->values[static_cast<size_t>(i) * per + k] = static_cast<float>(a);
            s->values[static_cast<size_t>(i) * per + k + 1] = static_cast<float>(p);
        }
    }
    // Option-line files give Y and Z normalised to their reference R; device files give them in
    // siemens and ohms.
    const double r = d->term_re > 0 ? d->term_re : 50.0;
    const bool normalised = d->option_line != 0;
    // S-parameters with a reference other than 50 ohms are renormalised; those already at 50 are
    // stored untouched.
    if (s->keyword == DK_SPARAMETERS && d->term_re != 50.0 && d->type == 0) {
        if (!dat_renormalise(s->values, per, s->points, d->term_re)) {
            dat_free_set(s);
            std::free(b);
            nd_free(d);
            return 1;
        }
    } else if (s->keyword != DK_SPARAMETERS) {
        if (normalised) {
            // Multiplies Z by R and Y by 1 / R: a normalised Z of 2 at R 75 becomes 150 ohms, a Y
            // of 0.5 at R 50 becomes 0.01 siemens. This must come before the conversion, which is
            // given no reference.
            const float scale = static_cast<float>(s->keyword == DK_ZPARAMETERS ? r : 1.0 / r);
            for (int i = 0; i < s->points * per; ++i) s->values[i] *= scale;
        }
        dat_to_sparameters(s->values, n, s->points, s->keyword == DK_YPARAMETERS ? 2 : 3);
        // The keyword still tells Y from Z in the call above, so it is changed only after the
        // conversion.
        s->keyword = DK_SPARAMETERS;
    }
    // Until the set has been added, it and the block are separate allocations and each must be
    // freed on failure.
    if (!dat_add_set(b, s)) {
        dat_free_set(s);
        std::free(b);
        nd_free(d);
        return 1;
    }
    // Noise is an extra: when its memory cannot be had or the set cannot be added, it is dropped
    // and the load still succeeds with the network data.
    if (n == 2 && d->nnoise > 0) {
        DataSet* ns = dat_new_set();
        if (ns) {
            ns->mask = 1;
            ns->kind = IV_FREQ;
            ns->keyword = DK_NOISE;
            ns->flags = DF_NOISE;
            ns->per_point = 4;
            ns->points = d->nnoise;
            ns->x = static_cast<float*>(eng_calloc(d->nnoise, sizeof(float)));
            ns->values = static_cast<float*>(eng_calloc(4 * d->nnoise, sizeof(float)));
            if (ns->x && ns->values) {
                // Reference for the noise values: R of the option line, or 50 ohms for device
                // files.
                const double gref = normalised ? r : 50.0;
                for (int i = 0; i < d->nnoise; ++i) {
                    const double* v = d->noise.values + 4 * i;
                    ns->x[i] = static_cast<float>(d->noise.freqs[i]);
                    // The noise figure in decibels becomes a plain ratio, 10 dB giving 10.
                    ns->values[4 * i] = static_cast<float>(std::pow(10.0, v[0] / 10.0));
                    // GAMIMM works in radians and overwrites its input, so it gets a local copy
                    // with the angle converted from degrees.
                    float g[2] = {static_cast<float>(v[1]), static_cast<float>(v[2] * M_PI / 180.0)};
                    GAMIMM(&gref, g);
                    ns->values[4 * i + 1] = g[0];
                    ns->values[4 * i + 2] = g[1];
                    // The normalised noise resistance becomes ohms: 0.4 at a reference of 50 gives
                    // 20.
                    ns->values[4 * i + 3] = static_cast<float>(gref * v[3]);
                }
                if (!dat_add_set(b, ns)) dat_free_set(ns);
            } else {
                dat_free_set(ns);
            }
        }
    }
    // The values were copied into the block's own arrays, so the intermediate result can go.
    nd_free(d);
    *out = b;
    return 0;
}
