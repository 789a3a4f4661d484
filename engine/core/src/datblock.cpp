/*
 * Turns the entries of a netlist's data section into data blocks and answers an element's lookups
 * from them. dat_read_section takes one labelled entry at a time, fills a block from lines in
 * place, a substrate definition or a file, and registers it under its label. Data sets read by
 * read_set pass through finish_set, so lookups meet sorted points and networks as row-major real
 * and imaginary S-parameters. A lookup puts temperature and bias into the equation variables,
 * groups sets by keyword, picks or blends one and interpolates. Parsing shares the netlist
 * reader's current line, and relative file names need dat_set_netlist_folder called first.
 */
#include "datblock.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "eltids.h"
#include "engnames.h"
#include "eqvars.h"
#include "netfile.h"
#include "netread.h"
#include "npcnv.h"
#include "plat/paths.h"
#include "subdef.h"
#include "sysmsg.h"
#include "twoport.h"

namespace {

// Slots of eight characters, numbered from a blank slot 0. MIXERSPUS is nine letters long, so it
// fills slot 7 and its last S opens slot 8, which thereby serves as the short keyword S; Y, Z and
// NOI follow as 9 to 11, XY as 12 and NF as 13. Inserting a slot shifts the numbers data_keyword
// and the DK_ constants rely on.
const char kKeywords[] =
    "        SPARAMETYPARAMETZPARAMETNOISE   IP3     POUT    MIXERSPUS       Y       Z       NOI     XY      NF      ";
// Slots of four characters whose positions are the case numbers in read_set: RREF 0, RI 1, MP 2,
// NC 4, MAXO 5, PLO 6, PRF 7. The remaining words are accepted there without effect.
const char kOptions[] = "RREFRI  MP  RN  NC  MAXOPLO PRF DBM DBW MW  DB  ";
// The slot number is used three ways: as a set's kind, as the index into its fixed values and as
// the bit number in its mask. P1P2, slot 5, is a pair and has no fixed value of its own.
const char kIndependent[] = "FREQTEMPP1  P2  BIASP1P2";
// Parallel to kIndependent: entry i is the unit in which a value of variable i is scanned.
const int kIndependentUnit[] = {UNIT_HZ, UNIT_KEL, UNIT_W, UNIT_W, UNIT_V, UNIT_W};
// Folder against which dat_resolve_file takes relative names; while empty, they are left as given.
std::string g_folder;

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Copies a blank-padded field up to its first blank, for use in messages and labels; out needs
// width + 1 bytes.
void trimmed(char* out, const char* field, int width) {
    int n = 0;
    while (n < width && field[n] && field[n] != ' ') ++n;
    std::memcpy(out, field, n);
    out[n] = 0;
}

// The key of the 4-character word at p in a key string, p passed over it and a following
// '='; -1 (p unchanged) when the word is no key.
int take_key(const char*& p, const char* keys) {
    char f[5];
    int n = nl_get_field(f, p, " \t=", 4);
    int k = nl_key_index(keys, f, 4);
    // p has not moved yet, so a caller can still treat the word as something else.
    if (n == 0 || k < 0) return -1;
    p += n;
    // Blanks and '=' are passed in one go, so "RREF=75", "RREF = 75" and "RREF 75" leave p on the
    // same number.
    p += std::strspn(p, " \t=");
    return k;
}

// Keyword index of a field (1 to 13), 0 when none; S, Y, Z and NOI count as 1 to 4.
int data_keyword(const char* p) {
    char f[9];
    if (nl_get_field(f, p, " \t", 8) == 0) return 0;
    int k = nl_key_index(kKeywords, f, 8);
    // Slot 0 is the blank one and -1 means no match; neither is a keyword.
    if (k <= 0) return 0;
    // The short forms fold onto the long ones: Y is slot 9 and 9 - 7 = 2, the slot of YPARAMET.
    if (k >= 8 && k <= 11) return k - 7;
    return k;
}

// Copies the collected vectors into arrays the set owns and that dat_free_set releases. The old
// pointers are overwritten, not freed, so a caller refilling a set must free them first. One spare
// element keeps the request above zero for an empty set, and x2 stays as it was unless second
// values exist.
void add_set_values(DataSet* s, std::vector<float>& xs, std::vector<float>& x2s, std::vector<float>& vs) {
    s->points = static_cast<int32_t>(xs.size());
    s->x = static_cast<float*>(eng_calloc(static_cast<ptrdiff_t>(xs.size()) + 1, sizeof(float)));
    s->values = static_cast<float*>(eng_calloc(static_cast<ptrdiff_t>(vs.size()) + 1, sizeof(float)));
    if (!x2s.empty()) s->x2 = static_cast<float*>(eng_calloc(static_cast<ptrdiff_t>(x2s.size()) + 1, sizeof(float)));
    if (s->x) std::copy(xs.begin(), xs.end(), s->x);
    if (s->values) std::copy(vs.begin(), vs.end(), s->values);
    if (s->x2) std::copy(x2s.begin(), x2s.end(), s->x2);
}

// Completes a data set after its lines: order, conversions, sorting. False: dropped.
bool finish_set(DataSet* s, int ports, double rref, const char* label) {
    (void)label;
    if (s->points == 0) {
        SysReportParseMessage(EM_NO_DATA_LINES, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return false;
    }
    const int per = s->per_point;
    if (s->flags & DF_NETWORK) {
        for (int i = 0; i < s->points; ++i) {
            float* v = s->values + static_cast<size_t>(i) * per;
            // Two-port lines list 11, 21, 12, 22. Swapping the middle pairs gives row-major order,
            // with 12 at offset 2 and 21 at offset 4, which at_point and dat_get_element_data
            // count on. Larger networks are taken as row-major already.
            if (ports == 2 && per == 8 && s->keyword <= DK_ZPARAMETERS) {
                std::swap(v[2], v[4]);
                std::swap(v[3], v[5]);
            }
            if (s->flags & DF_MAGANGLE)
                for (int k = 0; k + 1 < per; k += 2) {
                    // Both numbers are read before either is replaced, because the results go into
                    // the same two places. Magnitude 0.5 at 90 degrees becomes about (0, 0.5).
                    const double m = v[k], a = v[k + 1] * eq_deg2rad;
                    v[k] = static_cast<float>(m * std::cos(a));
                    v[k + 1] = static_cast<float>(m * std::sin(a));
                }
        }
        // This must follow the conversion to real and imaginary parts, which is the form
        // dat_renormalise works on. A failure there, such as more than four ports, drops the whole
        // set.
        if (s->keyword == DK_SPARAMETERS && (s->flags & DF_RENORM) && !dat_renormalise(s->values, per, s->points, rref))
            return false;
        // Y and Z data go straight to S-parameters at 50 ohm, and the keyword changes with them,
        // so no later step converts the values a second time.
        if (s->keyword == DK_YPARAMETERS || s->keyword == DK_ZPARAMETERS) {
            dat_to_sparameters(s->values, ports, s->points, s->keyword);
            s->keyword = DK_SPARAMETERS;
        }
    }
    // XY tables keep the order of their lines; other sets are sorted because the bisection in
    // interpolate_points needs ascending x.
    if (s->keyword != DK_XY) {
        std::vector<int> order(s->points);
        std::iota(order.begin(), order.end(), 0);
        // Sorting indices lets x, x2 and the values of a point move together. The stable sort
        // keeps points with equal x in the order they were entered.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return s->x[a] < s->x[b]; });
        std::vector<float> x(s->points), v(static_cast<size_t>(s->points) * per), x2;
        if (s->x2) x2.resize(s->points);
        for (int i = 0; i < s->points; ++i) {
            x[i] = s->x[order[i]];
            if (s->x2) x2[i] = s->x2[order[i]];
            std::copy(s->values + static_cast<size_t>(order[i]) * per,
                      s->values + static_cast<size_t>(order[i] + 1) * per, v.begin() + static_cast<long>(i) * per);
        }
        std::copy(x.begin(), x.end(), s->x);
        std::copy(v.begin(), v.end(), s->values);
        if (s->x2) std::copy(x2.begin(), x2.end(), s->x2);
        // A set over two powers is stored twice, since one array cannot be ascending in both.
        // Three points become six: entries 0 to 2 ordered by P1, entries 3 to 5 the same points
        // ordered by P2. Chosen::half gives the length of the first part.
        if (s->kind == IV_P1P2) {
            // A second copy ordered by the second variable.
            const int n = s->points;
            std::vector<float> xx(x), vv(v), x22(x2);
            std::vector<int> o2(n);
            std::iota(o2.begin(), o2.end(), 0);
            // The second order is taken over the already sorted copies, so points with equal P2
            // stay ascending in P1.
            std::stable_sort(o2.begin(), o2.end(), [&](int a, int b) { return x2[a] < x2[b]; });
            for (int i = 0; i < n; ++i) {
                xx.push_back(x[o2[i]]);
                x22.push_back(x2[o2[i]]);
                vv.insert(vv.end(), v.begin() + static_cast<long>(o2[i]) * per,
                          v.begin() + static_cast<long>(o2[i] + 1) * per);
            }
            // add_set_values replaces these pointers and doubles the point count, so the old
            // arrays have to go first.
            std::free(s->x);
            std::free(s->x2);
            std::free(s->values);
            add_set_values(s, xx, x22, vv);
        }
    }
    return true;
}

// One data set from its keyword line on; returns with the first line that is not its data current
// (or empty); *line is updated.
// No conversion or element model takes a data block of more ports.
constexpr int kMaxDataPorts = 20;

// Works through the keyword line's options, then an optional line naming the independent variable,
// then the data lines. Null means no memory for the set. When *dropped is true the set is still
// returned, and the caller must free it instead of adding it to a block.
DataSet* read_set(char*& line, int keyword, int ports, const char* label, bool* dropped) {
    *dropped = false;
    DataSet* s = dat_new_set();
    if (!s) return nullptr;
    s->keyword = keyword;
    // S-parameters and POUT start as magnitude and angle, Y and Z as real and imaginary parts; the
    // options MP and RI below override this, so the flags must be set before the options are read.
    switch (keyword) {
    case DK_SPARAMETERS: s->flags = DF_NETWORK | DF_MAGANGLE; break;
    case DK_YPARAMETERS:
    case DK_ZPARAMETERS: s->flags = DF_NETWORK; break;
    case DK_NOISE: s->flags = DF_NOISE; break;
    case DK_IP3: s->flags = DF_POWER; break;
    case DK_POUT: s->flags = DF_NETWORK | DF_POWER | DF_MAGANGLE; break;
    default: break;
    }
    // Numbers per point: a network has one complex value per matrix element, so three ports give 2
    // x 3 x 3 = 18; noise has four numbers, POUT one complex value, other sets a single number.
    s->per_point = (keyword <= DK_ZPARAMETERS) ? 2 * ports * ports
                   : keyword == DK_NOISE       ? 4
                   : keyword == DK_POUT        ? 2
                                               : 1;
    double rref = 50;
    int maxop = 0;
    // Options.
    char kwfield[9];
    const char* p = line + nl_get_field(kwfield, line, " \t", 8);
    for (;;) {
        p = skip_blanks(p);
        if (!*p || *p == ';') break;
        int k = take_key(p, kOptions);
        // The first word that is no option ends the scan without a message.
        if (k < 0) break;
        switch (k) {
        case 0: {
            int m = eq_scan_ereal(p, UNIT_OH, &rref);
            if (m <= 0)
                SysReportParseMessage(EM_RREF_NO_VALUE, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
            else
                p += m;
            // 50 ohm is the reference the lookups work in, so only a different RREF asks
            // finish_set to renormalise.
            if (rref != 50) s->flags |= DF_RENORM;
            break;
        }
        case 1: s->flags &= ~DF_MAGANGLE; break;
        case 2: s->flags |= DF_MAGANGLE; break;
        case 4:
            SysReportParseMessage(EM_NO_NC_OPTION, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
            s->flags |= DF_NC;
            break;
        case 5: {
            long v = 0;
            int m = nl_get_int(p, &v);
            p += m;
            // The upper bound leaves room for the + 1 below to fit a 32-bit point count; the lower
            // one makes the smallest order give a table of no rows.
            maxop = static_cast<int>(std::clamp<long>(v, -1, INT32_MAX - 1));
            break;
        }
        case 6:
        case 7: {
            double v = 0;
            int m = eq_scan_ereal(p, UNIT_W, &v);
            if (m > 0) p += m;
            // PLO and PRF share the slots that hold fixed TEMP and P1 values in other sets.
            // read_sets therefore leaves spur tables out of its check on fixed values.
            s->fixed[k == 6 ? 1 : 2] = static_cast<float>(v);
            break;
        }
        default: break;
        }
    }
    std::vector<float> xs, x2s, vs;
    if (keyword == DK_MIXERSPURS) {
        // A triangular table: order 2 gives m = 3 and 3 + 2 + 1 = 6 values. The arithmetic is
        // 64-bit because the product for a large order exceeds 32 bits.
        const int64_t m = static_cast<int64_t>(maxop) + 1;
        const int64_t need = (m + 1) * m / 2;
        // For a spur table this is the number of rows, not of values.
        s->points = static_cast<int32_t>(m);
        s->flags = DF_SPURS;
        int64_t got = 0;
        line = nl_next_line();
        // Line ends have no meaning inside the table; values are collected until the triangle is
        // full.
        while (*line && got < need) {
            const char* q = line;
            for (;;) {
                q = skip_blanks(q);
                if (!*q || got >= need) break;
                double v = 0;
                int unit = 0;
                int n = eq_scan_with_unit(q, &unit, &v);
                if (n > 0) {
                    // Entries are given in dB of suppression and stored as amplitude ratios: 20
                    // becomes 10^(-20/20) = 0.1.
                    vs.push_back(static_cast<float>(std::pow(10.0, -v / 20.0)));
                    ++got;
                    q += n;
                } else {
                    char w[33];
                    int wn = nl_get_field(w, q, " \t", 32);
                    if (*q != ';') SysReportParseMessage(EM_UNEXPECTED_TEXT, SYSMSG_KIND_ERROR, w, nullptr, nullptr);
                    if (*q == ';') break;
                    // Text that is no number is reported and passed over, so the values after it
                    // still count.
                    q += wn;
                }
            }
            line = nl_next_line();
        }
        if (got < need) {
            // An incomplete table is an entry in error: it loses the data set (and a huge order never
            // sizes an allocation that its lines cannot fill).
            SysReportParseMessage(EM_TABLE_VALUES, SYSMSG_KIND_ERROR, "mixer", nullptr, nullptr);
            *dropped = true;
            return s;
        }
        s->values = static_cast<float*>(eng_calloc(need + 1, sizeof(float)));
        if (s->values) std::copy(vs.begin(), vs.end(), s->values);
        s->per_point = 1;
        return s;
    }
    line = nl_next_line();
    // Independent-variable line.
    char unit_text[8] = "HZ";
    char f[5];
    nl_get_field(f, line, " \t", 4);
    int iv = nl_key_index(kIndependent, f, 4);
    if (iv >= 0 && *line) {
        s->kind = iv;
        // The mask has one bit per variable the set depends on; 0xC is bits 2 and 3, for P1 and P2
        // together. dat_add_set merges it into the block's mask.
        s->mask = iv == IV_P1P2 ? 0xC : (1u << iv);
        unit_text[0] = 0;
        const char* q = line + nl_get_field(f, line, " \t", 4);
        for (;;) {
            q = skip_blanks(q);
            if (!*q || *q == ';') break;
            const char* at = q;
            int var = take_key(q, kIndependent);
            if (var >= 5) q = at;  // P1P2 names no fixed value
            if (var >= 0 && var < 5) {
                double v = 0;
                int m = eq_scan_ereal(q, kIndependentUnit[var], &v);
                if (m > 0) q += m;
                s->fixed[var] = static_cast<float>(v);
                // Zero stands for "not fixed" throughout the lookups, so a variable given as 0
                // adds no dependency.
                if (v != 0) s->mask |= 1u << var;
                continue;
            }
            char word[9];
            int n = nl_get_field(word, q, " \t", 8);
            // Only the first plain word is taken as the unit; a later one falls through to the
            // message.
            if (!unit_text[0] && std::isalpha(static_cast<unsigned char>(*q))) {
                trimmed(unit_text, word, 7);
                q += n;
                continue;
            }
            char shown[9];
            trimmed(shown, word, 8);
            SysReportParseMessage(EM_UNEXPECTED_TEXT, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
            q += n;
        }
        line = nl_next_line();
    } else {
        // The current line is already the first data line here, so it is not advanced.
        s->kind = IV_FREQ;
        s->mask = 1;
    }
    // Every kind but XY needs a port count. Its data lines are passed over so that the caller
    // resumes at whatever follows them.
    if (keyword != DK_XY && ports == 0) {
        SysReportParseMessage(EM_DATA_FORMAT, SYSMSG_KIND_ERROR, label, nullptr, nullptr);
        *dropped = true;
        while (*line && std::strchr("0123456789.eE+-", *skip_blanks(line))) line = nl_next_line();
        return s;
    }
    const int per = s->per_point;
    const bool network = keyword <= DK_ZPARAMETERS;
    // Reads one independent value, adding the unit text when the number does not end in a letter:
    // with unit GHZ, "2.4" is scanned as "2.4GHZ", while "2400MHZ" keeps its own unit. On failure
    // nothing is stored.
    auto read_x = [&](const char*& q, float* out) {
        q = skip_blanks(q);
        std::string tok(q, std::strcspn(q, " \t"));
        if (!tok.empty() && !std::isalpha(static_cast<unsigned char>(tok.back())) && unit_text[0]) tok += unit_text;
        double v = 0;
        int m = eq_scan_ereal(tok.c_str(), kIndependentUnit[s->kind], &v);
        if (m <= 0) return false;
        q += std::strcspn(q, " \t");
        *out = static_cast<float>(v);
        return true;
    };
    std::vector<float> point;
    // True while a point has its independent value but not yet all its numbers; the next line then
    // continues that point instead of starting a new one.
    bool in_point = false;
    while (*line && std::strchr("0123456789.eE+-", *skip_blanks(line))) {
        const char* q = line;
        if (!in_point) {
            float x = 0, x2 = 0;
            if (!read_x(q, &x)) break;
            // Both powers are read before either is stored, so xs and x2s keep equal lengths when
            // the second fails.
            if (s->kind == IV_P1P2 && !read_x(q, &x2)) break;
            xs.push_back(x);
            if (s->kind == IV_P1P2) x2s.push_back(x2);
            point.clear();
            in_point = true;
        }
        for (;;) {
            q = skip_blanks(q);
            if (!*q || *q == ';' || *q == '!') break;
            // Numbers beyond the expected count are reported and ignored; the point itself is
            // complete and is kept.
            if (static_cast<int>(point.size()) == per) {
                char w[33];
                nl_get_field(w, q, " \t", 32);
                char shown[33];
                trimmed(shown, w, 32);
                SysReportParseMessage(EM_UNEXPECTED_TEXT, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
                break;
            }
            double v = 0;
            char* end = nullptr;
            v = std::strtod(q, &end);
            // strtod consumed nothing, so this is no number. The rest of the line is ignored, and
            // the test below decides what happens to the point.
            if (end == q) {
                char w[33];
                nl_get_field(w, q, " \t", 32);
                char shown[33];
                trimmed(shown, w, 32);
                SysReportParseMessage(EM_UNEXPECTED_TEXT, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
                break;
            }
            point.push_back(static_cast<float>(v));
            q = end;
        }
        if (static_cast<int>(point.size()) == per) {
            // Only whole points reach vs, which keeps its size at xs.size() times per, as
            // finish_set's indexing requires.
            vs.insert(vs.end(), point.begin(), point.end());
            in_point = false;
        } else if (network) {
            SysReportParseMessage(EM_TABLE_VALUES, SYSMSG_KIND_ERROR, "data", nullptr, nullptr);
            // A network point has to be complete on its line. The independent value already stored
            // is taken back, and reading stops with the earlier points kept.
            xs.pop_back();
            if (!x2s.empty()) x2s.pop_back();
            in_point = false;
            line = nl_next_line();
            break;
        }
        line = nl_next_line();
    }
    // The lines ended in the middle of a point that was allowed to run over several lines; its
    // independent value is withdrawn as above.
    if (in_point) {
        xs.pop_back();
        if (!x2s.empty()) x2s.pop_back();
        SysReportParseMessage(EM_TABLE_VALUES, SYSMSG_KIND_ERROR, "data", nullptr, nullptr);
    }
    add_set_values(s, xs, x2s, vs);
    if (!finish_set(s, ports, rref, label)) *dropped = true;
    return s;
}

// The block starts zeroed, with null pointers and no sets, so dat_free can take it at any stage of
// filling.
DataBlock* new_block(int ports) {
    auto* b = static_cast<DataBlock*>(eng_calloc(1, sizeof(DataBlock)));
    if (b) b->ports = ports;
    return b;
}

// Keeps a diagnostic for the elements that will need the block's data (dat_report_deferred).
void defer(DataBlock* b, int number, const char* s1, const char* s2, const char* s3) {
    auto* d = static_cast<DataDeferred*>(eng_calloc(1, sizeof(DataDeferred)));
    if (!d) return;
    d->number = number;
    const char* texts[3] = {s1, s2, s3};
    // Null texts are stored as empty strings and long ones are cut to the field, so the record
    // does not depend on the caller's strings, which are gone by the time it is reported.
    for (int i = 0; i < 3; ++i) std::snprintf(d->text[i], sizeof d->text[i], "%s", texts[i] ? texts[i] : "");
    // A block holds one diagnostic; a later one replaces it.
    std::free(b->deferred);
    b->deferred = d;
}

bool has_extension(const std::string& name, const char* ext) {
    // Without this test a name shorter than the extension would be compared from before its start.
    if (name.size() < std::strlen(ext)) return false;
    return strcasecmp(name.c_str() + name.size() - std::strlen(ext), ext) == 0;
}

// Reads data sets from the current line while lines begin with a data keyword.
void read_sets(char*& line, DataBlock* b, const char* label) {
    for (;;) {
        int k = data_keyword(line);
        if (!k) break;
        bool dropped = false;
        DataSet* s = read_set(line, k, b->ports, label, &dropped);
        if (!s) break;
        // The block owns a set once dat_add_set succeeds; a dropped or refused set is freed here.
        if (dropped || !dat_add_set(b, s)) dat_free_set(s);
    }
    for (int i = 0; i < b->nsets; ++i) {
        const DataSet* s = b->sets[i];
        if (s->flags & DF_SPURS) continue;
        int nz = 0;
        for (float f : s->fixed) nz += f != 0;
        // choose blends along a single fixed variable, so two fixed values in one set are
        // reported. Spur tables are exempt because their slots hold other quantities.
        if (nz > 1) {
            SysReportParseMessage(EM_DATA_INDEPENDENT, SYSMSG_KIND_ERROR, label, nullptr, nullptr);
            break;
        }
    }
}

// A file of data sections: its data sets into the block.
// Reads from a text of its own with the netlist's line service; returns the netlist line that
// follows the current one (now current).
char* read_sets_from_text(const std::string& text, DataBlock* b, const char* shown, bool to_keyword) {
    // The line reader has one position, so the netlist's place and line number are saved before
    // the reader is pointed at another text and put back at the end.
    char* saved_next = nl_next_position();
    const int saved_line = eng_parse_line;
    // The reader gets a writable, terminated copy. It lives only until this function returns, so
    // the reader must be back on the netlist by then.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    char* line = nl_start_text(copy.data(), 0);
    while (to_keyword && *line && !data_keyword(line)) line = nl_next_line();
    read_sets(line, b, shown);
    // Restarting at the saved position makes the next netlist line current. The caller must use
    // the returned line and not advance again, or it would skip one.
    return nl_start_text(saved_next, saved_line);
}

char* read_dsp_file(const std::string& path, const char* shown, DataBlock* b) {
    std::string text;
    int r = eng_read_file(path, &text);
    if (r < 0) {
        SysReportParseMessage(EM_FILE_NOT_FOUND, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
        return nullptr;
    }
    // A positive result is reported, but the text is used all the same; only a negative one ends
    // the reading.
    if (r > 0) SysReportParseMessage(EM_FILE_CLOSE, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        SysReportParseMessage(EM_FILE_EMPTY, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
        return nullptr;
    }
    return read_sets_from_text(text, b, shown, true);
}

}  // namespace

// Relative comparison to one part in a million of a, or to an absolute 1e-8 when either number is
// zero. At 1e9 the tolerance is 1000, so frequencies a few hundred hertz apart count as equal.
bool eng_fequalf(float a, float b) {
    const double s = (a != 0 && b != 0) ? std::fabs(a) : 0.01;
    return std::fabs(static_cast<double>(a) - b) <= 1e-6 * s;
}

DataSet* dat_new_set() { return static_cast<DataSet*>(eng_calloc(1, sizeof(DataSet))); }
void dat_free_set(DataSet* s) {
    if (!s) return;
    std::free(s->x);
    std::free(s->x2);
    std::free(s->values);
    std::free(s);
}
// On failure the block is unchanged and the caller still owns s. On success the block owns it, and
// its mask and flags become the union over its sets.
bool dat_add_set(DataBlock* b, DataSet* s) {
    auto** sets =
        static_cast<DataSet**>(eng_realloc(b->sets, (b->nsets + 1) * static_cast<ptrdiff_t>(sizeof(DataSet*))));
    if (!sets) return false;
    b->sets = sets;
    b->sets[b->nsets++] = s;
    b->mask |= s->mask;
    b->flags |= s->flags;
    return true;
}

void dat_free(DataBlock* b) {
    if (!b) return;
    for (int i = 0; i < b->nsets; ++i) dat_free_set(b->sets[i]);
    std::free(b->sets);
    std::free(b->file);
    std::free(b->substrate);
    std::free(b->deferred);
    std::free(b);
}
void dat_free_record(void* b) { dat_free(static_cast<DataBlock*>(b)); }

uint32_t dat_dependency_mask(const DataBlock* b) { return b ? b->mask : 0; }
const char* dat_get_file_name(const DataBlock* b) { return b ? b->file : nullptr; }
// Reports what defer stored, if anything. The record stays in the block, so each call reports it
// again.
void dat_report_deferred(const DataBlock* b) {
    if (!b || !b->deferred) return;
    const DataDeferred& d = *b->deferred;
    SysReportParseMessage(d.number, SYSMSG_KIND_ERROR, d.text[0], d.text[1], d.text[2]);
}
// Hands out the arrays of the block's last set without copying: they stay the block's property and
// are valid only as long as it is. A null or empty block gives a count of 0 and null pointers.
void dat_get_table(const DataBlock* b, int* count, const float** x, const float** values) {
    *count = 0;
    *x = nullptr;
    *values = nullptr;
    if (!b || b->nsets == 0) return;
    const DataSet* s = b->sets[b->nsets - 1];
    *count = s->points;
    *x = s->x;
    *values = s->values;
}

namespace {

// Values of n points (per values each) at x: linear between neighbours found by bisection, the
// end points' values outside the table.
void interpolate_points(const float* xs, const float* values, int per, int n, double x, double* out) {
    // With no points, out is left as the caller set it.
    if (n <= 0) return;
    auto copy = [&](int i) {
        for (int k = 0; k < per; ++k) out[k] = values[static_cast<size_t>(i) * per + k];
    };
    if (n == 1 || x <= xs[0]) return copy(0);
    if (x >= xs[n - 1]) return copy(n - 1);
    int lo = 0, hi = n - 1;
    // Throughout the loop xs[lo] <= x < xs[hi], so the division below cannot meet equal
    // neighbours, even where the table repeats a value. For xs = 1, 2, 4 and x = 3 it ends with lo
    // = 1, hi = 2 and t = 0.5.
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (xs[mid] > x)
            hi = mid;
        else
            lo = mid;
    }
    const double t = (x - xs[lo]) / (static_cast<double>(xs[hi]) - xs[lo]);
    for (int k = 0; k < per; ++k) {
        const double a = values[static_cast<size_t>(lo) * per + k], b = values[static_cast<size_t>(hi) * per + k];
        out[k] = a + (b - a) * t;
    }
}

// The variables a data set depends on, by independent kind: FREQ, TEMP, P1, P2 and RS's slot,
// which serves as the bias key.
double current(int var) { return eq_value(EQ_IDX_FREQ + var); }

// Puts the operating point of one lookup in place and restores FREQ, TEMP and the bias key.
class OperatingPoint {
public:
    OperatingPoint(double temp, double bias) {
        for (int i = 0; i < 3; ++i) saved_[i] = current(kVars[i]);
        double f = saved_[0];
        // Lookups run at a positive frequency: values from -1 to 0 become 1 Hz, and a lower one
        // its magnitude, so -5 becomes 5.
        if (f <= 0) f = f >= -1 ? 1.0 : std::fabs(f);
        eq_set_var(EQ_FREQ, f);
        // A temperature or bias of 0 means "not given" and leaves the current value in force.
        if (temp != 0) eq_set_var(EQ_TEMP, temp);
        if (bias != 0) eq_set_var(EQ_RS, bias);
    }
    ~OperatingPoint() {
        for (int i = 0; i < 3; ++i) eq_set_value(EQ_IDX_FREQ + kVars[i], saved_[i]);
    }
    // A copy would restore the saved values a second time, possibly over newer ones.
    OperatingPoint(const OperatingPoint&) = delete;
    OperatingPoint& operator=(const OperatingPoint&) = delete;

private:
    static constexpr int kVars[3] = {EQ_FREQ, EQ_TEMP, EQ_RS};
    double saved_[3];
};

using Group = std::vector<const DataSet*>;

// A data set chosen for the operating point: one of the block's, or a blend of two with its
// shape (points, independent values) and its own values.
struct Chosen {
    // Points into the block and is not owned.
    const DataSet* shape = nullptr;
    std::vector<float> blended;
    // An empty blend means the chosen set's own values apply.
    const float* values() const { return blended.empty() ? shape->values : blended.data(); }
    // Number of points in P1 order; a P1P2 set holds each point twice.
    int half() const { return shape->kind == IV_P1P2 ? shape->points / 2 : shape->points; }
};

// choose compares and blends the sets of a group as equals, so they must agree in variables, kind,
// keyword and format.
bool concordant(const Group& g) {
    for (const DataSet* s : g)
        if (s->mask != g[0]->mask || s->kind != g[0]->kind || s->keyword != g[0]->keyword || s->flags != g[0]->flags)
            return false;
    return true;
}

// Expects equal point counts; choose tests that before calling.
bool same_independent(const DataSet* a, const DataSet* b) {
    for (int i = 0; i < a->points; ++i) {
        if (!eng_fequalf(a->x[i], b->x[i])) return false;
        if (a->x2 && b->x2 && !eng_fequalf(a->x2[i], b->x2[i])) return false;
    }
    return true;
}

// Prefers the first set whose fixed values all match the operating point, which includes a set
// that fixes nothing. Otherwise it blends the neighbours along the first variable that the group's
// first set fixes, and falls back to one unblended set when that is not possible.
void choose(const Group& g, Chosen& c) {
    for (const DataSet* s : g) {
        bool match = true;
        for (int v = 0; v < 5 && match; ++v)
            if (s->fixed[v] != 0 && !eng_fequalf(s->fixed[v], static_cast<float>(current(v)))) match = false;
        if (match) {
            c.shape = s;
            return;
        }
    }
    c.shape = g[0];
    if (g.size() == 1) return;
    int v = 0;
    while (v < 5 && g[0]->fixed[v] == 0) ++v;
    if (v == 5) return;
    const double x = current(v);
    // Finds the nearest set on each side. With sets at 10, 20 and 40 and x = 25 these are 20 and
    // 40, giving t = 0.25.
    int below = -1, above = -1;
    for (size_t k = 0; k < g.size(); ++k) {
        const float f = g[k]->fixed[v];
        if (f <= x && (below < 0 || f > g[below]->fixed[v])) below = static_cast<int>(k);
        if (f >= x && (above < 0 || f < g[above]->fixed[v])) above = static_cast<int>(k);
    }
    // Beyond every fixed value the first data set serves as the second point.
    if (below < 0) below = 0;
    if (above < 0) above = 0;
    const DataSet* b = g[below];
    const DataSet* a = g[above];
    c.shape = b;
    // Values can be blended point by point only if both sets have the same independent values;
    // otherwise the lower neighbour serves alone. Equal fixed values are excluded because t
    // divides by their difference.
    if (a == b || a->points != b->points || a->kind != b->kind || !same_independent(a, b) ||
        eng_fequalf(a->fixed[v], b->fixed[v]))
        return;
    const double xb = b->fixed[v], xa = a->fixed[v];
    const size_t n = static_cast<size_t>(b->points) * b->per_point;
    c.blended.resize(n);
    // t can leave the range 0 to 1: with sets at 10, 20 and 40 and x = 50, the pair is 40 and 10,
    // and t = (50 - 40) / (10 - 40) = -1/3 extends the line through both.
    const double t = (x - xb) / (xa - xb);
    for (size_t i = 0; i < n; ++i) {
        const double lo = b->values[i], hi = a->values[i];
        c.blended[i] = static_cast<float>(lo + (hi - lo) * t);
    }
}

// The chosen data set's values at the operating point (per_point values).
std::vector<double> at_point(const Chosen& c) {
    const DataSet* s = c.shape;
    const int per = s->per_point;
    std::vector<double> out(per);
    // Sets over one variable need a single interpolation; current maps the set's kind to its
    // variable.
    if (s->kind != IV_P1P2) {
        interpolate_points(s->x, c.values(), per, s->points, current(s->kind), out.data());
        return out;
    }
    const int h = c.half();
    interpolate_points(s->x, c.values(), per, h, current(EQ_P1), out.data());
    if (per == 8) {
        // S12 and S22 follow P2 over the copy ordered by P2.
        std::vector<double> second(per);
        // The copy ordered by P2 starts at index h, so x2 and the values are both offset by h
        // points.
        interpolate_points(s->x2 + h, c.values() + static_cast<size_t>(h) * per, per, s->points - h, current(EQ_P2),
                           second.data());
        // Offsets 2 and 3 hold S12, 6 and 7 hold S22; S11 and S21 keep the values found along P1.
        for (int k : {2, 3, 6, 7}) out[k] = second[k];
    }
    return out;
}

// What power-swept data give: IP3 from the 1 dB compression point, the saturated output power
// where two neighbouring points deliver the same power, and the last point's output power.
struct PowerFound {
    // Zero means the quantity was not found.
    double ip3 = 0, psat = 0, last = 0;
};

// S21 at value offset s21 of each point, input powers the independent values (the first half for
// P1P2).
PowerFound power_data(const Chosen& c, int s21) {
    const DataSet* s = c.shape;
    const int n = c.half(), per = s->per_point;
    const float* v = c.values();
    auto gain = [&](int i) {
        const double re = v[static_cast<size_t>(i) * per + s21], im = v[static_cast<size_t>(i) * per + s21 + 1];
        return re * re + im * im;
    };
    double ip3 = 0;
    if (n >= 3) {
        // The gain of the lowest input power is the small-signal reference; limit lies 1 dB below
        // it, a factor of about 1.259.
        const double g0 = gain(0), limit = g0 / std::pow(10.0, 0.1);
        for (int i = 1; i < n; ++i) {
            if (gain(i) > limit) continue;
            const double p0 = s->x[i - 1], p1 = s->x[i];
            if (p0 > 0 && p1 > 0 && g0 > 0) {
                const double q0 = std::log10(g0 / gain(i - 1)), q1 = std::log10(g0 / gain(i));
                // Interpolates on logarithmic axes, where 0.1 is 1 dB of compression. Between 1 mW
                // and 10 mW with 0.05 and 0.15, lp = -3 + 0.05 / 0.1 = -2.5, or about 3.2 mW. The
                // earlier point is still above the limit, so q0 < 0.1 <= q1 and the divisor is
                // positive.
                const double lp = std::log10(p0) + (0.1 - q0) * (std::log10(p1) - std::log10(p0)) / (q1 - q0);
                // Input power times the compressed gain is the output power at 1 dB compression,
                // which is then scaled to IP3.
                ip3 = std::pow(10.0, lp) * limit * eq_ip3_over_p1db();
            }
            // Only the first point that reaches the limit counts, even if no IP3 could be computed
            // from it.
            break;
        }
    }
    double psat = 0;
    // Searches from the highest input power down, so the flat stretch nearest the end of the sweep
    // decides.
    for (int i = n - 1; i > 0 && psat == 0; --i) {
        const double a = gain(i) * s->x[i], b = gain(i - 1) * s->x[i - 1];
        if (eng_fequal(a, b)) psat = a;
    }
    return {ip3, psat, n > 0 ? gain(n - 1) * s->x[n - 1] : 0};
}

// The block's label for messages (its file name when it has no label).
std::string block_label(const DataBlock* b) {
    std::string label;
    if (char* name = sys_list_name(NAMES_DATA, b)) {
        label = name;
        // sys_list_name returns a string the caller has to free.
        std::free(name);
    } else if (b->file) {
        label = b->file;
    }
    return label;
}

// A group whose sets disagree is reported and emptied, so the lookup goes on as if the block had
// no data of that sort.
void check_group(Group& g, const std::string& label) {
    if (g.empty() || concordant(g)) return;
    SysReportMessage(EM_DATA_DISCORDANT, 0, SYSMSG_KIND_SEVERITY, label.c_str(), nullptr, nullptr);
    g.clear();
}

}  // namespace

void dat_interpolate_set(const DataSet* s, double x, double* out) {
    interpolate_points(s->x, s->values, s->per_point, s->points, x, out);
}

int dat_get_element_data(int id, const DataBlock* b, Cd* s, Cd* noise, double* ip3, double* psat, double temp,
                         double bias, int ports) {
    if (!b || b->nsets == 0) return 0;
    // Has to come before choose and at_point, which read the variables it sets.
    OperatingPoint op(temp, bias);
    const std::string label = block_label(b);
    Group gs, gn, gi, gp;
    for (int i = 0; i < b->nsets; ++i) {
        const DataSet* d = b->sets[i];
        // Empty sets are left out here because choose and at_point index the arrays without
        // testing them.
        if (d->points <= 0 || !d->x || !d->values) continue;
        if (d->keyword >= DK_SPARAMETERS && d->keyword <= DK_ZPARAMETERS)
            gs.push_back(d);
        else if (d->keyword == DK_NOISE)
            gn.push_back(d);
        else if (d->keyword == DK_IP3)
            gi.push_back(d);
        else if (d->keyword == DK_POUT)
            gp.push_back(d);
    }
    if (id == ELT_MIXER3P) {
        // MIXER3P takes noise data only.
        const std::pair<Group*, const char*> refused[] = {
            {&gs, "SPARAMETERS or YPARAMETERS"}, {&gi, "IP3"}, {&gp, "POUT"}};
        for (const auto& [g, what] : refused)
            if (!g->empty()) {
                SysReportMessage(EM_DATA_IGNORED, 0, SYSMSG_KIND_SEVERITY, what, label.c_str(), "MIXER3P");
                g->clear();
            }
    }
    for (Group* g : {&gs, &gn, &gi, &gp}) check_group(*g, label);

    if (!gn.empty() && noise) {
        Chosen c;
        choose(gn, c);
        if (c.shape->per_point == 4) {
            const std::vector<double> v = at_point(c);
            NCORM(v.data(), noise);
        }
    }
    int result = 0;
    // Index of S21 in the caller's row-major matrix; -1 when a one-port has no such element.
    const int s21 = ports >= 2 ? ports : -1;  // row 1, column 0
    Chosen cs, cp;
    const Chosen* limiting = nullptr;  // power-swept data whose largest input power caps S21
    if (!gs.empty()) {
        choose(gs, cs);
        // Recovers the port count from the values per point: 8 gives sqrt(4) = 2, 18 gives 3.
        const int data_ports = static_cast<int>(std::lround(std::sqrt(cs.shape->per_point / 2.0)));
        const std::vector<double> v = at_point(cs);
        if (s && data_ports > 0) {
            // With different port counts only the common upper-left corner is copied. Each matrix
            // is indexed with its own row length, and the caller's other elements stay unchanged.
            const int n = std::min(ports, data_ports);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const size_t k = 2 * (static_cast<size_t>(i) * data_ports + j);
                    s[i * ports + j] = Cd{v[k], v[k + 1]};
                }
        }
        result = 1;
        if (cs.shape->per_point == 8 && (cs.shape->kind == IV_P1 || cs.shape->kind == IV_P1P2)) limiting = &cs;
    }
    if (!gp.empty()) {
        choose(gp, cp);
        const std::vector<double> v = at_point(cp);
        // POUT comes after the network data on purpose: its value replaces the S21 written above,
        // and a sweep over P1 also takes over the limiting below.
        if (s && s21 >= 0) s[s21] = Cd{v[0], v[1]};
        result = 1;
        if (cp.shape->kind == IV_P1 || cp.shape->kind == IV_P1P2) limiting = &cp;
    }
    if (limiting && s && s21 >= 0) {
        // Beyond the table the output power stays at its value for the largest input power.
        const double pmax = limiting->shape->x[limiting->half() - 1], p1 = current(EQ_P1);
        // Scaling by the square root of the power ratio keeps |S21|^2 times P1 constant: with a
        // table up to 10 mW and P1 = 40 mW the factor is sqrt(10/40) = 0.5. The small margin
        // leaves a power that equals the table's end, apart from rounding, unscaled.
        if (p1 > 1.0001 * pmax && p1 > 0) s[s21] = s[s21] * std::sqrt(pmax / p1);
    }

    double found_ip3 = 0;
    PowerFound swept;
    bool have_swept = false;
    // Called for network data first and POUT second, so the POUT sweep's saturation result wins,
    // while an IP3 found earlier survives if the second sweep yields none.
    auto from = [&](const Chosen& c, int offset) {
        swept = power_data(c, offset);
        have_swept = true;
        if (swept.ip3 != 0) found_ip3 = swept.ip3;
    };
    // Offset 4 is S21 in a row-major two-port; POUT has its single complex value at offset 0.
    if (!gs.empty() && cs.shape->per_point == 8 && (cs.shape->kind == IV_P1 || cs.shape->kind == IV_P1P2)) from(cs, 4);
    if (!gp.empty() && cp.shape->kind == IV_P1) from(cp, 0);
    // Separate IP3 data count only when no sweep produced a value.
    if (found_ip3 == 0 && !gi.empty()) {
        Chosen c;
        choose(gi, c);
        found_ip3 = at_point(c)[0];
        result = 0;
    }
    if (ip3 && found_ip3 != 0) *ip3 = found_ip3;
    if (have_swept) {
        // Without a flat stretch, the last point's output power stands in for saturation, but only
        // if an IP3 is known. The caller's value stays when neither applies.
        const double p = swept.psat != 0 ? swept.psat : (found_ip3 != 0 ? swept.last : 0);
        if (psat && p != 0) *psat = p;
    }
    return result;
}

// Gives the NF value at the operating point, or 0 when the block is null, has no usable NF set or
// its NF sets disagree.
double dat_interpolate(const DataBlock* b, double temp, double bias) {
    if (!b) return 0;
    OperatingPoint op(temp, bias);
    Group g;
    for (int i = 0; i < b->nsets; ++i)
        if (b->sets[i]->keyword == DK_NF && b->sets[i]->points > 0 && b->sets[i]->x && b->sets[i]->values)
            g.push_back(b->sets[i]);
    check_group(g, g.empty() ? std::string() : block_label(b));
    if (g.empty()) return 0;
    Chosen c;
    choose(g, c);
    return at_point(c)[0];
}

bool dat_renormalise(float* values, int per_point, int points, double r) {
    int n = 0;
    // Finds the port count n with 2 x n x n values per point, for example 8 for n = 2; a size that
    // fits no n leaves 0 and is refused below.
    for (int k = 1; k <= 64; ++k)
        if (2 * k * k == per_point) n = k;
    if (n < 1 || n > 4) {
        eng_report_text("Wrong datasize!");
        return false;
    }
    std::vector<float> ref(n, static_cast<float>(r)), fifty(n, 50.0f);
    std::vector<Cf> a(n * n), w1(n * n), w2(n * n), w3(n * n);
    for (int p = 0; p < points; ++p) {
        float* v = values + static_cast<size_t>(p) * per_point;
        // Row-major pairs into the column-major matrices of the conversions and back.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) a[i + j * n] = Cf{v[2 * (i * n + j)], v[2 * (i * n + j) + 1]};
        // The pair converts in place by way of Y-parameters: out of S with reference r, then back
        // into S with 50 ohm. NPCNV3 is the same step dat_to_sparameters uses for Y data.
        NPCNV2(&n, ref.data(), a.data(), a.data(), w1.data(), w2.data(), w3.data());
        NPCNV3(&n, fifty.data(), a.data(), a.data(), w1.data(), w2.data(), w3.data());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                v[2 * (i * n + j)] = a[i + j * n].re;
                v[2 * (i * n + j) + 1] = a[i + j * n].im;
            }
    }
    return true;
}

// Converts in place to S-parameters at 50 ohm. Any kind other than Y is treated as Z, so callers
// must pass only these two. The loops transpose between the row-major values and the column-major
// matrices of the conversion routines.
void dat_to_sparameters(float* values, int n, int points, int kind) {
    if (n < 1) return;
    const int per = 2 * n * n;
    std::vector<float> fifty(n, 50.0f);
    std::vector<Cf> a(n * n), w1(n * n), w2(n * n), w3(n * n);
    for (int p = 0; p < points; ++p) {
        float* v = values + static_cast<size_t>(p) * per;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) a[i + j * n] = Cf{v[2 * (i * n + j)], v[2 * (i * n + j) + 1]};
        if (kind == DK_YPARAMETERS)
            NPCNV3(&n, fifty.data(), a.data(), a.data(), w1.data(), w2.data(), w3.data());
        else
            NPCNV1(&n, fifty.data(), a.data(), a.data(), w1.data(), w2.data(), w3.data());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                v[2 * (i * n + j)] = a[i + j * n].re;
                v[2 * (i * n + j) + 1] = a[i + j * n].im;
            }
    }
}

void dat_set_netlist_folder(const char* folder) { g_folder = folder ? folder : ""; }

std::string dat_resolve_file(const char* name) {
    std::string n = plat::NormalizePath(name);
    // Absolute names, and relative ones while no folder is set, skip the join.
    if (!plat::PathIsAbsolute(n) && !g_folder.empty()) n = plat::PathJoin(g_folder, n);
    return plat::ResolvePath(n);
}

// Starts on the line after the header and handles one entry per pass of the loop. Each path
// through the loop must leave line on the start of the next entry, since nothing at the top
// advances it. An empty line from the reader means the text has ended.
void dat_read_section(char* header) {
    char* line = nl_next_line();
    while (*line) {
        char label[9];
        int n = nl_get_field(label, line, " +\t:", 8);
        const char* after = line + n;
        // An entry starts with a label and a colon; without the colon the line is either END or an
        // error, and both finish the section.
        if (*after != ':') {
            char f[4];
            nl_get_field(f, line, " \t", 3);
            if (std::strcmp(f, "END") != 0) {
                char shown[9];
                trimmed(shown, label, 8);
                SysReportParseMessage(EM_INVALID_KEYWORD, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
                // The rest of the section up to its END is passed over.
                while (*line) {
                    nl_get_field(f, line, " \t", 3);
                    if (std::strcmp(f, "END") == 0) break;
                    line = nl_next_line();
                }
            }
            (void)header;
            return;
        }
        char shown_label[9];
        trimmed(shown_label, label, 8);
        const char* p = skip_blanks(after + 1);
        int ports = 0;
        bool file_after_count = false;
        if (*p >= '0' && *p <= '9') {
            long v = 0;
            int m = nl_get_int(p, &v);
            const char* w = p + m;
            // Accepts "2PORT" as well as "2-PORT".
            if (*w == '-') ++w;
            w = skip_blanks(w);
            char word[5];
            nl_get_field(word, w, " \t=", 4);
            if (std::strncmp(word, "PORT", 4) == 0) {
                if (v > kMaxDataPorts) {
                    // No conversion or element takes more; the values per point would overflow too.
                    char text[96];
                    std::snprintf(text, sizeof text, "In data block %s, at most %d ports are supported.", shown_label,
                                  kMaxDataPorts);
                    SysReportParseMessage(EM_TEXT, SYSMSG_KIND_ERROR, text, nullptr, nullptr);
                    // The entry gets no block: its lines are passed over up to the next label or END.
                    char f[9];
                    do line = nl_next_line();
                    while (*line && line[nl_get_field(f, line, " +\t:", 8)] != ':' &&
                           std::strncmp(skip_blanks(line), "END", 3) != 0);
                    continue;
                }
                ports = static_cast<int>(v);
                // An empty rest makes the code below fetch the next line, where the data of a port
                // entry begin.
                p = "";
            } else if (std::strncmp(word, "FILE", 4) == 0) {
                // A number before FILE is passed over and not kept as a port count.
                file_after_count = true;
                p = w;
            } else {
                SysReportParseMessage(EM_NO_POR, SYSMSG_KIND_ERROR, shown_label, nullptr, nullptr);
                p = "";
            }
        }
        if (!*skip_blanks(p) && !file_after_count)
            line = nl_next_line();
        else
            line = const_cast<char*>(p);
        const char* q = skip_blanks(line);
        char word[9];
        nl_get_field(word, q, " \t=", 8);
        if (std::strncmp(word, "END ", 4) == 0 && q == line) return;
        if (std::strcmp(word, "END     ") == 0) return;
        DataBlock* b = new_block(ports);
        if (!b) return;
        char medium_word[9];
        trimmed(medium_word, word, 8);
        if (const int medium = sub_medium(medium_word)) {
            b->substrate = sub_read_definition(q + std::strcspn(q, " \t"), medium);
            // Advances before the result is tested, so a refused definition also continues with
            // the next entry.
            line = nl_next_line();
            if (!b->substrate) {
                dat_free(b);
                continue;
            }
        } else if (data_keyword(q)) {
            read_sets(line, b, shown_label);
        } else if (std::strncmp(word, "IMP ", 4) == 0) {
            SysReportParseMessage(EM_NO_IMP, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
            // The entry's lines are passed over up to the next label.
            do line = nl_next_line();
            while (*line && line[nl_get_field(word, line, " +\t:", 8)] != ':');
            dat_free(b);
            continue;
        } else {
            // File reference: FILE=name with an optional device word before or after it.
            std::string fname = "PUB", device;
            const char* r = q;
            for (;;) {
                r = skip_blanks(r);
                if (!*r || *r == ';' || *r == '!') break;
                size_t len = std::strcspn(r, " \t");
                std::string tok(r, len);
                // The name may be joined to FILE= or stand apart, as in "FILE = a.s2p". Any other
                // word is the device, and the last such word wins.
                if (tok.size() >= 5 && strncasecmp(tok.c_str(), "FILE=", 5) == 0) {
                    fname = tok.substr(5);
                } else if (strcasecmp(tok.c_str(), "FILE") == 0 || strcasecmp(tok.c_str(), "FILE=") == 0) {
                    const char* v = skip_blanks(r + len);
                    if (*v == '=') v = skip_blanks(v + 1);
                    size_t vl = std::strcspn(v, " \t");
                    fname.assign(v, vl);
                    r = v + vl;
                    // r already stands behind the name, so the step at the end of the loop is
                    // skipped.
                    continue;
                } else {
                    device = tok;
                }
                r += len;
            }
            const std::string path = dat_resolve_file(fname.c_str());
            char* following = nullptr;  // set when reading another text has moved on to the next line
            bool unread = false;        // the file named could not be read: the entry gets no block
            if (has_extension(fname, ".mat")) {
                // For this type just the path is recorded; the file is not read here.
                b->file = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(path.size() + 1)));
                if (b->file) std::strcpy(b->file, path.c_str());
            } else if (has_extension(fname, ".dsp")) {
                const int e0 = eng_parse_errors;
                following = read_dsp_file(path, fname.c_str(), b);
                // Errors alone do not discard the block: if at least one data set came through, it
                // is kept.
                unread = eng_parse_errors != e0 && b->nsets == 0;
            } else if ((has_extension(fname, ".flp") || has_extension(fname, ".dat")) && device.empty()) {
                // A device file needs a device: without one the file is taken as plain text.
                defer(b, EM_DEVICE_NOT_FOUND, "", fname.c_str(), nullptr);
            } else if (has_extension(fname, ".flp") || has_extension(fname, ".dat")) {
                // A device file: a device whose head line declares nPORT carries data sections.
                std::string text;
                if (eng_read_file(path, &text) < 0) {
                    SysReportParseMessage(EM_FILE_NOT_FOUND, SYSMSG_KIND_ERROR, fname.c_str(), nullptr, nullptr);
                    unread = true;
                } else {
                    bool found = false;
                    int dports = 0;
                    size_t pos = 0;
                    while (pos < text.size()) {
                        size_t lf = text.find('\n', pos);
                        std::string l = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
                        pos = lf == std::string::npos ? text.size() : lf + 1;
                        char first[64] = "", second[64] = "";
                        std::sscanf(l.c_str(), "%63s %63s", first, second);
                        std::string w = first;
                        if (!w.empty() && w.back() == ':') w.pop_back();
                        // The first word of a line, with or without its colon, is compared with
                        // the device regardless of case; the first match decides.
                        if (w.empty() || strcasecmp(w.c_str(), device.c_str()) != 0) continue;
                        found = true;
                        std::string s2 = second;
                        // The colon may stand as a word of its own, as in "name : 2PORT"; the type
                        // is then the third word.
                        if (s2 == ":") std::sscanf(l.c_str(), "%*s %*s %63s", second), s2 = second;
                        // Accepts digits from 1 to 4 followed by PORT, such as "2PORT", where the
                        // first other character is at index 1 = 5 - 4.
                        if (s2.size() >= 5 && s2.size() <= 8 && strcasecmp(s2.c_str() + s2.size() - 4, "PORT") == 0 &&
                            s2.find_first_not_of("1234") == s2.size() - 4) {
                            dports = std::atoi(s2.c_str());
                            b->ports = dports;
                            // pos is already past the head line, so reading starts on the line
                            // below it, which must begin with a data keyword.
                            following = read_sets_from_text(text.substr(pos), b, fname.c_str(), false);
                        } else {
                            DataBlock* nb = nullptr;
                            char err[128];
                            if (dat_load_network_file(path.c_str(), device.c_str(), ports, &nb, 0, err, sizeof err)) {
                                SysReportParseMessage(EM_PARSE_FILE, SYSMSG_KIND_ERROR, "FLP", fname.c_str(), err);
                                unread = true;
                            } else {
                                // The loader builds a block of its own; the one prepared here is
                                // freed and replaced.
                                dat_free(b);
                                b = nb;
                            }
                        }
                        break;
                    }
                    if (!found) {
                        SysReportParseMessage(EM_DEVICE_NOT_FOUND, SYSMSG_KIND_ERROR, device.c_str(), fname.c_str(),
                                              nullptr);
                        unread = true;
                    }
                }
            } else {
                DataBlock* nb = nullptr;
                char err[128];
                if (dat_load_network_file(path.c_str(), nullptr, ports, &nb, 1, err, sizeof err)) {
                    // A file without an option line that names no device is plain text.
                    if (std::strcmp(err, kNetNoDevice) == 0) {
                        // The block is kept without data, so its label still resolves and the
                        // message appears only through dat_report_deferred.
                        defer(b, EM_PARSE_FILE, "SnP", fname.c_str(), err);
                    } else {
                        SysReportParseMessage(EM_PARSE_FILE, SYSMSG_KIND_ERROR, "SnP", fname.c_str(), err);
                        unread = true;
                    }
                } else {
                    dat_free(b);
                    b = nb;
                }
            }
            if (unread) {
                dat_free(b);
                // Clearing the pointer keeps the steps below from using or registering the freed
                // block.
                b = nullptr;
            }
            if (b && !b->file) {
                b->file = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(path.size() + 1)));
                if (b->file) std::strcpy(b->file, path.c_str());
            }
            // A file read through the line reader has already made the next netlist line current;
            // advancing again would lose an entry.
            line = following ? following : nl_next_line();
        }
        // Once registered, the block belongs to the name list; if it is not accepted, it is freed
        // here.
        if (b && !eng_names_add(NAMES_DATA, shown_label, b)) dat_free(b);
    }
}
