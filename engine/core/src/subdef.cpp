#include "subdef.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eqvars.h"
#include "sysmsg.h"

namespace {


struct Medium {
    const char* keyword;
    const char* values[7];  // the names of values 1..7 ("" for an absent one)
    const char* required[2];
};

// The keyword lists of the media in the order of their codes.
const Medium kMedia[7] = {
    {"MS", {"H", "ER", "HU", "TAND", "MSAT", "MREM", "TANM"}, {"H", "ER"}},
    {"SL", {"B", "ER", "TAND", "", "", "", ""}, {"B", "ER"}},
    {"SS", {"H", "ER", "HU", "HL", "A", "TAND", ""}, {"H", "ER"}},
    {"SLOT", {"H", "ER", "HU", "HL", "A", "TAND", ""}, {"H", "ER"}},
    {"CPW", {"H", "ER", "A", "HL", "HU", "TAND", ""}, {"H", "ER"}},
    {"GCPW", {"H", "ER", "TAND", "HU", "A", "", ""}, {"H", "ER"}},
    {"RWG", {"ER", "TAND", "UR", "", "", "", ""}, {"ER", nullptr}},
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

float word_of(double v) { return static_cast<float>(v); }

// The words of a definition: names, "=" dropped, values, up to a ';' comment.
std::vector<std::string> tokens(const char* text) {
    std::vector<std::string> out;
    const char* p = text;
    while (*p && *p != ';' && *p != '!') {
        if (*p == ' ' || *p == '\t' || *p == '=' || *p == ',') {
            ++p;
            continue;
        }
        const size_t n = std::strcspn(p, " \t=,;!");
        out.emplace_back(p, n);
        p += n;
    }
    return out;
}

bool number(const std::string& t, double* v) {
    *v = 0;
    const int n = eq_scan_ereal(t.c_str(), 0, v);
    return n > 0 && static_cast<size_t>(n) == t.size();
}

struct Values {
    double v[7] = {};
    bool given[7] = {};
    double rgh = 0;
    float metal[3] = {}, thick[3] = {};
    double rs[3] = {};
};

}  // namespace

const int kSubDescriptors[7][7] = {
    {1, 1, -1, 1, -1, -1, -1}, {1, 1, 1, 0, 0, 0, 0},   {1, 1, -1, -1, -1, 1, 0}, {1, 1, -1, -1, -1, 1, 0},
    {1, 1, -1, -1, -1, 1, 0},  {1, 1, 1, -1, -1, 0, 0}, {1, 1, 1, 0, 0, 0, 0},
};
const int kSubRoughnessAfter[7] = {4, 3, 6, 6, 6, 3, 3};

int sub_rs_offset(int medium) { return medium == 1 ? 10 : medium == 3 ? 8 : medium == 6 ? 9 : 7; }

const char kMetalSymbols[23][3] = {"AU", "CR", "CU", "MO", "AG", "NI", "PD", "PT", "TA", "TI", "W", "FE",
                                   "AL", "MG", "SN", "IN", "ZN", "ZR", "RH", "IR", "RC", "SC", "TN"};

float sub_metal_word(const char* symbol) {
    char text[4] = {' ', ' ', ' ', ' '};
    std::memcpy(text, symbol, std::min<size_t>(std::strlen(symbol), 4));
    float w;
    std::memcpy(&w, text, sizeof w);
    return w;
}

int sub_medium(const char* word) {
    const std::string w = upper(word);
    for (int m = 0; m < 7; ++m)
        if (w == kMedia[m].keyword) return m + 1;
    return 0;
}

float* sub_read_definition(const char* text, int medium) {
    const Medium& md = kMedia[medium - 1];
    const std::vector<std::string> t = tokens(text);
    Values val;
    for (size_t i = 0; i < t.size();) {
        const std::string name = upper(t[i++]);
        auto value = [&](double* out) { return i < t.size() && number(t[i], out) ? (++i, true) : false; };
        int k = 0;
        while (k < 7 && name != md.values[k]) ++k;
        double v;
        if (k < 7 && *md.values[k] && value(&v)) {
            val.v[k] = v;
            val.given[k] = true;
        } else if (name == "RGH" && value(&v)) {
            val.rgh = v;
        } else if (name.size() == 4 && name.compare(0, 3, "MET") == 0 && name[3] >= '1' && name[3] <= '3' &&
                   i < t.size()) {
            // A metal symbol or a resistivity in micro-ohm centimetres, then the thickness.
            const int m = name[3] - '1';
            const std::string metal = upper(t[i++]);
            bool known = false;
            for (const auto& s : kMetalSymbols) known |= metal == s;
            if (known)
                val.metal[m] = sub_metal_word(metal.c_str());
            else if (number(metal, &v))
                val.metal[m] = word_of(v);
            else
                return SysReportParseMessage(EM_UNKNOWN_KEYWORD, SYSMSG_KIND_ERROR, metal.c_str(), nullptr, nullptr),
                       nullptr;
            if (value(&v)) val.thick[m] = word_of(v);
        } else if (name == "RS" && value(&val.rs[0])) {
            value(&val.rs[1]) && value(&val.rs[2]);
        } else {
            SysReportParseMessage(EM_UNKNOWN_KEYWORD, SYSMSG_KIND_ERROR, name.c_str(), nullptr, nullptr);
            return nullptr;
        }
    }
    for (const char* r : md.required) {
        if (!r) continue;
        int k = 0;
        while (std::strcmp(md.values[k], r) != 0) ++k;
        if (!val.given[k]) {
            SysReportParseMessage(EM_SUBSTRATE_KEYWORD, SYSMSG_KIND_ERROR, r, nullptr, nullptr);
            return nullptr;
        }
    }
    auto* rec = static_cast<float*>(std::calloc(30, sizeof(float)));
    if (!rec) return nullptr;
    int p = 0;
    rec[p++] = static_cast<float>(medium);
    const int* d = kSubDescriptors[medium - 1];
    const bool later = medium == 1 || medium == 6;  // values after the metals
    int rgh_at = 0;
    for (int k = 0; k < 7; ++k) {
        if (d[k] > 0)
            rec[p++] = 0, rec[p++] = word_of(val.v[k]);
        else if (d[k] < 0)
            rec[p++] = word_of(val.v[k]);
        if (k + 1 == kSubRoughnessAfter[medium - 1]) {
            rgh_at = p;
            rec[p++] = word_of(val.rgh);
            for (int m = 0; m < 3; ++m) rec[p++] = val.metal[m], rec[p++] = val.thick[m];
            if (!later) break;
        }
    }
    for (int j = 0; j < 3; ++j) rec[rgh_at + sub_rs_offset(medium) + j] = word_of(val.rs[j]);
    return rec;
}
