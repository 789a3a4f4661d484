#include "elttab.h"

#include <cstring>

#include "nlrun.h"

namespace {

struct RowText {
    const char* keyword;
    const char* variants;
};

const RowText kRows[] = {
#define NL_ELEMENT(k, v) {k, v},
#include "elements.def"
#undef NL_ELEMENT
};

// Where Sch2Wz's copy differs.
const RowText kSystemRows[] = {
    {"dstb", "mr 1"},  {"nsrc", "mr 1"},
    {"circ", "mr 1"},  {"bend", "mr 1 medium=MS/SL"},
    {"step", "mr 1"},  {"mui", "mr 1 MorK=M; mr 3 MorK=K"},
    {"bbpf", "mr 1"},  {"bhpf", "mr 1"},
    {"blpf", "mr 1"},  {"btbpf", "mr 1"},
    {"bthpf", "mr 1"}, {"btlpf", "mr 1"},
    {"btbrf", "mr 1"}, {"cbpf", "mr 1"},
    {"chpf", "mr 1"},  {"clpf", "mr 1"},
    {"bbsf", "mr 1"},  {"cbsf", "mr 1"},
    {"bbrf", "mr 1"},  {"cbrf", "mr 1"},
    {"link", "mr 1"},  {"plc", "mr 1"},
    {"slc", "mr 1"},
};

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    if (b == std::string::npos) return {};
    std::string t = s.substr(b, e - b + 1);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return t;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// "code number name=values, name=values; ..." into variants ended by one without code.
std::vector<NlVariant> parse(const char* text) {
    std::vector<NlVariant> list;
    for (const std::string& part : split(text, ';')) {
        std::string t = trim(part);
        if (t.empty()) continue;
        NlVariant v;
        size_t a = t.find(' ');
        v.code = t.substr(0, a);
        std::string rest = a == std::string::npos ? "" : trim(t.substr(a + 1));
        size_t b = rest.find(' ');
        v.number = atoi(rest.substr(0, b).c_str());
        rest = b == std::string::npos ? "" : rest.substr(b + 1);
        if (!trim(rest).empty())
            for (const std::string& p : split(rest, ',')) {
                size_t eq = p.find('=');
                // A quoted value keeps its blanks.
                v.pairs.push_back(
                    NlSelectPair{trim(p.substr(0, eq)), eq == std::string::npos ? "" : trim(p.substr(eq + 1))});
            }
        list.push_back(std::move(v));
    }
    list.push_back(NlVariant{});
    return list;
}

struct Tables {
    std::vector<NlElement> circuit, system;
    Tables() {
        for (const RowText& r : kRows) circuit.push_back(NlElement{r.keyword, parse(r.variants)});
        system = circuit;
        for (const RowText& r : kSystemRows)
            for (NlElement& e : system)
                if (strcmp(e.keyword, r.keyword) == 0) e.variants = parse(r.variants);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

const char* NlVariant::pair_values(const char* name) const {
    for (const NlSelectPair& p : pairs)
        if (p.name == name) return p.values.c_str();
    return nullptr;
}

const NlElement* nl_find_element(const char* part, NlTable table) {
    if (!part || !*part) return nullptr;
    const std::vector<NlElement>& rows = table == NlTable::Circuit ? tables().circuit : tables().system;
    for (const NlElement& e : rows)
        if (strcieql(e.keyword, part)) return &e;
    return nullptr;
}

int nl_element_count() { return int(sizeof kRows / sizeof kRows[0]); }

int nl_is_reserved(const char* name) { return nl_find_element(name, NlTable::Circuit) ? 1 : 0; }

bool nl_alt_property(const char* name, const char** first, const char** second) {
    static const struct {
        const char *name, *first, *second;
    } kAlt[] = {{"KorV", "K", "V"}, {"M_or_K", "M", "K"}, {"MorK", "M", "K"}, {"RIorWI", "RI", "WI"}};
    for (const auto& a : kAlt)
        if (strcmp(name, a.name) == 0) {
            *first = a.first;
            *second = a.second;
            return true;
        }
    return false;
}

const char* ChooseAltProperty(PnlHandle inst, const char* value, const char* name, const char* first,
                              const char* second, std::string& text) {
    (void)name;
    text = std::string(first) + " or " + second;
    if (value && (strcieql(value, first) || strcieql(value, second))) return value;
    const bool a = nl_prop(inst, first, 0x202) != nullptr, b = nl_prop(inst, second, 0x202) != nullptr;
    if (a && b) {
        text = std::string(first) + " and " + second;
        return "bothval";
    }
    if (a) return first;
    if (b) return second;
    return strcmp(first, "K") == 0 ? first : nullptr;
}

const NlVariant* nl_select_variant(PnlHandle inst, const NlElement& element, const char* missing) {
    for (const NlVariant& v : element.variants) {
        if (v.code.empty()) return &v;
        bool all = true;
        for (const NlSelectPair& pair : v.pairs) {
            const char* value = nl_prop(inst, pair.name.c_str(), 0x200);
            std::string shown = pair.name;
            const char *first, *second;
            if (nl_alt_property(pair.name.c_str(), &first, &second))
                value = ChooseAltProperty(inst, value, pair.name.c_str(), first, second, shown);
            if (value && strcmp(value, "bothval") == 0) {
                nl_inst_msg('m', inst, "Can not specify both properties %s\n", shown.c_str());
                return nullptr;
            }
            bool met = false;
            for (const std::string& item : split(pair.values, '/')) {
                if (item.empty()) continue;
                if (!value) {
                    nl_inst_msg('m', inst, missing, shown.c_str());
                    return nullptr;
                }
                if (strcieql(item.c_str(), value)) met = true;
            }
            if (!met) {
                all = false;
                break;
            }
        }
        if (all) return &v;
    }
    return nullptr;
}
