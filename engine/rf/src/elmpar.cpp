// The component statement parser: keyword lookup, node-count check and the match of the given
// parameters against a keyword's parameter sets, with defaults for the optional ones.
#include "elmpar.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parameter kinds: odd must be given, even optional (1/2 values, 3/4 selector names, 5/6 NULL).
struct Param {
    char name[5];
    int kind;
    double def;
};

// The 84 keywords in code order, four characters each; "EXI" stands twice (55 and 64).
constexpr char kKeywords[] =
    "RES IND CAP SRL PRL SRC PRC SLC PLC SRX PRX RJX IMP ONE SHO TRF CCG VCG VVG CVG BIASOPA TWO THR TRL OST "
    "SST TAP CAB RWG CST CPL QLAEDSTBEXB EXC EXD EXE FOU CROSTEE BENDGAP WIREJUMPSLITSTEPOPENIMN OMN LANGSPI "
    "ICAPTFR EXI MIM CRO EXF DRMSFDIOFRESFCAPFINDEXI GYR FET BIP YIG NIC DRC BCL OCL TFC AP1 AP2 MUI RECIDFET"
    "DIODVIA WRAPEXH MCPLOCPL";

struct Row {
    int code;
    int min_nodes, max_nodes;
    int rule;          // negative: alternatives; positive: sets used together; 0: no parameters
    const char* sets;  // "NAME:kind[=default] ..." sets split by '|' (alternatives) or '+' (together)
};

constexpr const char* kLine =
    "Z:1 P:1 K:1 A:2 F:2=1e9 | Z:1 P:1 V:1 A:2 F:2=1e9 | Z:1 E:1 F:1 A:2 | W:1 P:1 NULL:5 | W:1 E:1 F:1 NULL:5 | "
    "W:1 G:1 P:1 NULL:5 | W:1 G:1 E:1 F:1 NULL:5 | W:1 S:1 EDGE:3 P:1 NULL:5 | W:1 S:1 EDGE:3 E:1 F:1 NULL:5 | "
    "W:1 S:1 GND:3 P:1 NULL:5 | W:1 S:1 GND:3 E:1 F:1 NULL:5";

// The rows with parameters; every other row takes 1 to 4 nodes and no parameters.
constexpr Row kRows[] = {
    {1, 1, 2, 1, "R:1"},
    {2, 1, 2, -7,
     "L:1 Q:2 F:2 | L:1 Q1:2 F:2 | L:1 Q2:2 F:2 | N:1 PLNR:3 PLSY:3 | N:1 STCK:3 PLSY:3 | L:1 PLNR:3 PLSY:3 | "
     "L:1 STCK:3 PLSY:3"},
    {3, 1, 2, -3, "C:1 Q:2 F:2 | C:1 Q1:2 F:2 | C:1 Q2:2 F:2"},
    {4, 1, 2, 1, "R:1 L:1"},
    {5, 1, 2, 1, "R:1 L:1"},
    {6, 1, 2, 1, "R:1 C:1"},
    {7, 1, 2, 1, "R:1 C:1"},
    {8, 1, 2, 2, "L:1 Q:2 F:2 + C:1 Q:2 F:2"},
    {9, 1, 2, 2, "L:1 Q:2 F:2 + C:1 Q:2 F:2"},
    {10, 1, 2, 1, "R:1 L:1 C:1"},
    {11, 1, 2, 1, "R:1 L:1 C:1"},
    {16, 1, 6, -4, "N:1 | R1:1 R2:1 | N:1 L1:1 L2:1 W:1 S:1 NULL:5 | N1:1 N2:1"},
    {17, 1, 4, 1, "R1:1 R2:1 B:1 F:2 T:2"},
    {18, 1, 4, 1, "R1:1 R2:1 G:1 F:2 T:2"},
    {19, 1, 4, 1, "R1:1 R2:1 M:1 F:2 T:2"},
    {20, 1, 4, 1, "R1:1 R2:1 R:1 F:2 T:2"},
    {22, 1, 4, 1, "A:1 R1:1 R2:1 F:2 T:2"},
    {25, 1, 4, -11, kLine},
    {26, 1, 2, -11, kLine},
    {27, 1, 2, -11, kLine},
    {29, 1, 4, -3, "Z:1 P:1 K:1 C1:2 C2:2 | Z:1 P:1 V:1 C1:2 C2:2 | DI:1 DO:1 P:1 ER:1 TAND:2 RB:2"},
    {30, 1, 3, 1, "A:1 B:1 P:2 NULL:5"},
    {42, 1, 2, -5,
     "W:1 OPT:3 NULL:5 | W:1 NCUT:3 NULL:5 | W:1 CUT:3 NULL:5 | W1:1 W2:1 CUT:3 NULL:5 | "
     "W:1 R:1 ANG:2=90 RADL:3 NULL:5"},
    {74, 1, 2, 1, "R:1 F:1 M:1 Q:2"},
    {75, 1, 2, 1, "R:1 F:1 M:1 Q:2"},
    {76, 1, 4, -4, "L1:1 L2:1 M:1 PO:4=1 | L1:1 L2:1 M:1 NE:4=0 | L1:1 L2:1 K:1 PO:4=1 | L1:1 L2:1 K:1 NE:4=0"},
};

Row row_of(int code) {
    for (const Row& r : kRows)
        if (r.code == code) return r;
    return {code, 1, 4, 0, ""};
}

using Set = std::vector<Param>;

// The row's parameter sets, parsed from its text once.
const std::vector<Set>& row_sets(const Row& row) {
    static std::vector<std::vector<Set>> cache(85);
    static std::vector<bool> done(85, false);
    std::vector<Set>& sets = cache[row.code];
    if (done[row.code]) return sets;
    done[row.code] = true;
    const std::string text = row.sets;
    if (row.rule == 0) return sets;
    sets.emplace_back();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (text[i] == '|' || text[i] == '+') {
            sets.emplace_back();
            ++i;
            continue;
        }
        Param p{};
        size_t n = 0;
        while (i < text.size() && text[i] != ':') {
            if (n < 4) p.name[n++] = text[i];
            ++i;
        }
        p.kind = std::atoi(text.c_str() + ++i);
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '=') {
            char* end;
            p.def = std::strtod(text.c_str() + i + 1, &end);
            i = static_cast<size_t>(end - text.c_str());
        }
        sets.back().push_back(p);
    }
    return sets;
}

// A name of up to four characters, trailing blanks dropped, folded to lower case unless it
// starts with '*' or ';'; folding stops at the first ';'.
std::string fold(const char* text, int width) {
    std::string s(text, static_cast<size_t>(width));
    size_t e = s.find('\0');
    if (e != std::string::npos) s.resize(e);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty() && s[0] != '*' && s[0] != ';')
        for (char& c : s) {
            if (c == ';') break;
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    return s;
}

std::string word_text(const int32_t* words, int width) {
    char t[5] = {};
    for (int i = 0; i < width; ++i) t[i] = static_cast<char>(words[i]);
    return fold(t, width);
}

struct Given {
    std::string name;
    double value;
};

// One alternative: every parameter placed, every given parameter used.
bool match_alternative(const Set& set, const std::vector<Given>& given, std::vector<double>& out,
                       std::vector<int>& pos) {
    std::vector<bool> matched(given.size(), false);
    out.clear();
    pos.assign(given.size(), -1);
    for (const Param& p : set) {
        const std::string name = fold(p.name, 4);
        size_t i = 0;
        while (i < given.size() && given[i].name != name) ++i;
        if (i < given.size()) {
            pos[i] = static_cast<int>(out.size());
            matched[i] = true;
            out.push_back(given[i].value);
        } else if (p.kind % 2) {
            return false;
        } else {
            out.push_back(p.def);
        }
    }
    for (bool m : matched)
        if (!m) return false;
    return true;
}

int find_in(const Set& set, const std::string& name) {
    for (size_t j = 0; j < set.size(); ++j)
        if (fold(set[j].name, 4) == name) return static_cast<int>(j);
    return -1;
}

// Sets used together: each key (a required name) binds its unmatched neighbours in the
// statement to its own set.
bool match_together(const std::vector<Set>& sets, const std::vector<Given>& given, std::vector<double>& out,
                    std::vector<int>& pos) {
    std::vector<int> start;
    std::vector<const Param*> slot;
    for (const Set& s : sets) {
        start.push_back(static_cast<int>(slot.size()));
        for (const Param& p : s) slot.push_back(&p);
    }
    out.assign(slot.size(), 0.0);
    std::vector<bool> filled(slot.size(), false), matched(given.size(), false);
    pos.assign(given.size(), -1);
    const int n = static_cast<int>(given.size());
    auto place = [&](int i, int at) {
        out[at] = given[i].value;
        pos[i] = at;
        matched[i] = true;
        filled[at] = true;
    };
    for (int i = 0; i < n; ++i) {
        if (matched[i]) continue;
        for (size_t s = 0; s < sets.size(); ++s) {
            const int j = find_in(sets[s], given[i].name);
            if (j < 0 || sets[s][j].kind % 2 == 0) continue;
            place(i, start[s] + j);
            for (int step : {-1, 1})
                for (int k = i + step; k >= 0 && k < n; k += step) {
                    if (matched[k]) continue;
                    const int jk = find_in(sets[s], given[k].name);
                    if (jk < 0) break;
                    if (!filled[start[s] + jk]) place(k, start[s] + jk);
                }
            break;
        }
    }
    for (bool m : matched)
        if (!m) return false;
    for (size_t k = 0; k < slot.size(); ++k) {
        if (filled[k]) continue;
        if (slot[k]->kind % 2) return false;
        out[k] = slot[k]->def;
    }
    return true;
}

}  // namespace

int32_t ELMPAR(const int32_t* keyword, const int32_t* names, double* values, int32_t* count, int32_t* nodes,
               int32_t* set, int32_t* map) {
    const std::string key = word_text(keyword, 4);
    int code = 1;
    while (code <= 84 && fold(kKeywords + 4 * (code - 1), 4) != key) ++code;
    if (code > 84) return ELMPAR_NO_KEYWORD;
    const Row r = row_of(code);
    if (*nodes < r.min_nodes) return ELMPAR_FEW_NODES;
    if (*nodes > r.max_nodes) return ELMPAR_MANY_NODES;
    *nodes = r.max_nodes;
    *set = 1;
    const int n = static_cast<int16_t>(*count);
    // The working storage holds at most 20 given parameters.
    if (n < 0 || n > ELMPAR_MAX_GIVEN) return ELMPAR_NO_MATCH;
    std::vector<Given> given;
    for (int i = 0; i < n; ++i) given.push_back({word_text(names + 4 * i, 4), values[i]});
    const std::vector<Set>& sets = row_sets(r);
    std::vector<double> out;
    std::vector<int> pos;
    bool ok = false;
    if (r.rule < 0) {
        for (size_t s = 0; s < sets.size() && !ok; ++s)
            if (match_alternative(sets[s], given, out, pos)) {
                ok = true;
                *set = static_cast<int32_t>(s + 1);
            }
    } else {
        ok = match_together(sets, given, out, pos);
    }
    if (!ok) return ELMPAR_NO_MATCH;
    for (int i = 0; i < n; ++i)
        if (map[i] >= 0) map[i] = pos[i];
    for (size_t k = 0; k < out.size(); ++k) values[k] = out[k];
    *count = static_cast<int32_t>(out.size());
    return code;
}

int32_t elmpar_max_nodes(int32_t code) { return code >= 1 && code <= 84 ? row_of(code).max_nodes : 0; }
