// The result selection queries of the engine interface.
#include "queries.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engapi.h"
#include "engnames.h"
#include "englists.h"
#include "engstate.h"
#include "eqvars.h"
#include "extract.h"
#include "srcread.h"
#include "sysmsg.h"
#include "system.h"

namespace {

EngineState& g = eng_state();

const char* const kResponses[RESP_COUNT] = {
    "",     "S",    "Y",   "Z",       "ABCD", "NF",     "minNF",   "Gopt",   "RN",    "Noise",  "VSWR", "GD",
    "K",    "GMAX", "MSG", "cStable", "cNF",  "cGain",  "cSource", "cLoad",  "V",     "Pout",   "Fout", "IP3",
    "P1dB", "Psat", "GCS", "DynRng",  "SNR",  "x_Axis", "Names",   "SpurNs", "Input", "Output", "Probe"};
const char* const kFunctions[FN_COUNT + 2] = {
    "None", "Mag", "Rad", "Real", "Imag",    "Reye", "Ieye", "Constela", "Log",      "Log10", "Eye",     "dBc",    "dB",
    "dBm",  "dBw", "Deg", "Cdeg", "Indices", "dB10", "dB20", "Conjg",    "Negative", "LogX",  "TDomain", "FDomain"};
const char* const kQualifiers[4] = {"", "50ohms", "cum", "delta"};

struct Domain {
    const char* name;
    int code;
};
const Domain kDomains[] = {{"Time", DOM_TIME},         {"Spectral", DOM_SPECTRAL},
                           {"Mixer Spurs", DOM_SPURS}, {"Multi Tone", DOM_MULTITONE},
                           {"Budget", DOM_BUDGET},     {"Sweep", DOM_SWEEP}};

std::string g_lookup[4];

std::string fields(const char* const* names, int count) {
    std::string t;
    for (int i = 0; i < count; ++i) {
        char f[9];
        std::snprintf(f, sizeof f, "%-8.8s", names[i]);
        for (char* c = f; *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
        t += f;
    }
    return t;
}

SysStringList* strings(std::initializer_list<const char*> items) {
    SysStringList* list = eng_new_string_list(0);
    for (const char* t : items)
        if (list && eng_string_list_append(list, t, -1)) {
            eng_free_string_list(list);
            return nullptr;
        }
    return list;
}

void add(SysStringList*& l, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void add(SysStringList*& l, const char* fmt, ...) {
    char t[64];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(t, sizeof t, fmt, ap);
    va_end(ap);
    eng_string_list_add(l, t);
}

void add_s(SysStringList*& l, int i, int j, const char* qualifier) {
    if (qualifier)
        add(l, "%s%d%d %s", "S", i, j, qualifier);
    else if (i <= 9 && j <= 9)
        add(l, "%s%d%d", "S", i, j);
    else
        add(l, "%s%d,%d", "S", i, j);
}

uint32_t top_flags() { return static_cast<uint32_t>(sys_run_facts.top_flags); }
int top_ports() { return sys_run_facts.top_ports; }

SystemRecord* top_record() {
    return g.reloaded ? nullptr : static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, g.top));
}

// The domain rule of a run of the top system.
bool domain_available(int code, const char* run) {
    const uint32_t f = top_flags();
    const int p = top_ports();
    auto* source = static_cast<RfSourceRecord*>(eng_names_find(NAMES_SOURCES, run ? run : ""));
    SystemRecord* s = top_record();
    switch (code) {
    case DOM_TIME:
    case DOM_SPECTRAL: return (f & (SF_FUNCTIONAL | SF_MIXED)) && p != 1;
    case DOM_SPURS:
        return (f & SF_RF) && p != 1 && s && s->nmixers != 0 && source && DomainAvailable(DOM_SPURS, source);
    case DOM_MULTITONE: return (f & SF_RF) && p != 1 && source && DomainAvailable(DOM_MULTITONE, source);
    case DOM_BUDGET: return (f & SF_RF) && (f & 1) && p != 1 && source && DomainAvailable(DOM_BUDGET, source);
    case DOM_SWEEP:
        if (p != 1 && (f & (SF_FUNCTIONAL | SF_MIXED)) && eng_names_find(NAMES_SWEEPS, run ? run : "")) return true;
        return (f & SF_RF) && source && DomainAvailable(DOM_SWEEP, source);
    default: return false;
    }
}

uint32_t domain_bits(const char* run) {
    uint32_t bits = 0;
    if (domain_available(DOM_SWEEP, run)) bits |= 0x80;
    if (domain_available(DOM_BUDGET, run)) bits |= 0x30;
    if (domain_available(DOM_SPURS, run)) bits |= 4;
    if (domain_available(DOM_MULTITONE, run)) bits |= 8;
    if (domain_available(DOM_TIME, run)) bits |= 1;
    if (domain_available(DOM_SPECTRAL, run)) bits |= 2;
    return bits;
}

// The responses of a run in a domain; the output kind does not change them.
SysStringList* responses(int run, int domain) {
    const uint32_t f = top_flags();
    const int p = top_ports();
    ProbeList *value = nullptr, *wave = nullptr;
    eng_run_probes(run, &value, &wave);
    if (f & SF_RF) {
        SysStringList* l = eng_new_string_list(0);
        if (!l) return nullptr;
        if (domain != DOM_BUDGET)
            for (int i = 0; value && i < value->count; ++i) eng_string_list_add(l, value->entries[i]->name);
        const bool nonlinear = f & 0x10;
        if (p >= 3) {
            if (domain == DOM_SPURS || domain == DOM_MULTITONE)
                for (int i = 2; i <= p; ++i) add(l, "%s%d", "Pout", i);
            if (domain == DOM_SWEEP) {
                for (int i = 2; i <= p; ++i) {
                    add(l, "%s%d", "Fout", i);
                    add(l, "%s%d", "Pout", i);
                }
                for (int i = 1; i <= p; ++i) {
                    add(l, "%s%d", "V", i);
                    add(l, "%s%d", "VSWR", i);
                    for (int j = 1; j <= p; ++j) add_s(l, i, j, nullptr);
                }
            }
        } else if (p == 2) {
            if (domain == DOM_SPURS || domain == DOM_MULTITONE) add(l, "%s", "Pout");
            if (domain == DOM_BUDGET) {
                for (const char* q : {"cum", "delta", "50ohms"}) add(l, "%s %s", "NF", q);
                for (const char* r : {"Fout", "Noise", "Pout"})
                    for (const char* q : {"cum", "delta"}) add(l, "%s %s", r, q);
                for (int i = 1; i <= 2; ++i)
                    for (int j = 1; j <= 2; ++j)
                        for (const char* q : {"cum", "delta", "50ohms"}) add_s(l, i, j, q);
                if (nonlinear)
                    for (const char* r : {"IP3", "P1dB"})
                        for (const char* q : {"cum", "delta", "50ohms"}) add(l, "%s %s", r, q);
                for (const char* q : {"cum", "delta"}) add(l, "%s %s", "SNR", q);
            }
            if (domain == DOM_SWEEP) {
                for (const char* r : {"K", "NF", "Noise", "SNR", "Fout", "GD", "Pout"}) add(l, "%s", r);
                for (int i = 1; i <= 2; ++i) {
                    add(l, "%s%d", "V", i);
                    add(l, "%s%d", "VSWR", i);
                    add_s(l, i, 1, nullptr);
                    add_s(l, i, 2, nullptr);
                }
                if (nonlinear)
                    for (const char* r : {"IP3", "P1dB", "Psat", "DynRng"}) add(l, "%s", r);
            }
        } else if (p == 1 && domain == DOM_SWEEP) {
            add(l, "%s%d", "V", 1);
            add(l, "%s%d", "VSWR", 1);
            add_s(l, 1, 1, nullptr);
        }
        return l;
    }
    if ((f & (SF_FUNCTIONAL | SF_MIXED)) && p == 0) {
        SysStringList* l = eng_new_string_list(0);
        if (!l) return nullptr;
        if (domain == DOM_TIME || domain == DOM_SPECTRAL) {
            const uint32_t without = domain == DOM_TIME ? PROBE_NOT_TIME : PROBE_NOT_SPECTRAL;
            for (int i = 0; wave && i < wave->count; ++i)
                if (!(wave->entries[i]->flags & without)) eng_string_list_add(l, wave->entries[i]->name);
        } else if (domain == DOM_SWEEP) {
            for (int i = 0; value && i < value->count; ++i) eng_string_list_add(l, value->entries[i]->name);
        }
        if (!l || l->count == 0) {
            eng_free_string_list(l);
            return nullptr;
        }
        return l;
    }
    return nullptr;
}

// The display text of a swept variable: its name and, when it has one, its unit in brackets.
std::string variable_text(const Sweep& v) {
    char name[9];
    std::memcpy(name, eq_key(v.var + EQ_IDX_FREQ), 8);
    name[8] = 0;
    name[std::strcspn(name, " \t=")] = 0;
    std::string t = name;
    char* label = eq_unit_label(eq_unit_of(v.var), v.notation);
    if (label && *label) t += std::string(" [") + label + "]";
    std::free(label);
    return t;
}

SysStringList* variable_texts(const SweepRecord* r, const char* skip_key) {
    if (!r || r->nvars == 0) return nullptr;
    SysStringList* l = eng_new_string_list(0);
    if (!l) return nullptr;
    for (int k = 0; k < r->nvars; ++k) {
        if (skip_key) {
            char name[9];
            std::memcpy(name, eq_key(r->vars[k].var + EQ_IDX_FREQ), 8);
            name[8] = 0;
            if (std::strstr(name, skip_key)) continue;
        }
        eng_string_list_add(l, variable_text(r->vars[k]).c_str());
    }
    if (!l || l->count == 0) {
        eng_free_string_list(l);
        return nullptr;
    }
    return l;
}

std::string key_text(const SweepRecord* r) {
    std::string t;
    for (int k = 0; r && k < r->nvars; ++k) t.append(eq_key(r->vars[k].var + EQ_IDX_FREQ), 8);
    return t;
}

}  // namespace

int eng_domain_code(const char* name) {
    for (const Domain& d : kDomains)
        if (name && std::strcmp(name, d.name) == 0) return d.code;
    return -1;
}

int eng_output_kind_code(const char* name) {
    if (name && std::strcmp(name, "Polar Plot") == 0) return 3;
    if (name && std::strcmp(name, "Data Table") == 0) return 0;
    return 1;
}

void eng_select(const char* top, const char* run) {
    eng_free_selection();
    eng_set_selection(SEL_TOP, top);
    eng_set_selection(SEL_RUN, run);
    g.current_run = eng_run_index(run);
    if (!g.reloaded && g.current_run >= 0 && g.current_run < SYS_MAX_RUNS)
        sys_run_facts.domain_bits[g.current_run] = domain_bits(run);
}

const char* eng_response_name(int code) { return code >= 0 && code < RESP_COUNT ? kResponses[code] : ""; }
const char* eng_function_name(int code) { return code >= 0 && code < FN_COUNT + 2 ? kFunctions[code] : ""; }
const char* eng_qualifier_name(int code) { return code >= 0 && code < 4 ? kQualifiers[code] : ""; }

void eng_build_lookups() {
    g_lookup[LOOKUP_RESPONSES] = fields(kResponses, RESP_COUNT);
    g_lookup[LOOKUP_FUNCTIONS] = fields(kFunctions, FN_COUNT + 2);
    g_lookup[LOOKUP_QUALIFIERS] = fields(kQualifiers, 4);
    const char* period = "Period";
    g_lookup[LOOKUP_PERIOD] = fields(&period, 1);
}

void eng_free_lookups() {
    for (std::string& s : g_lookup) std::string().swap(s);
}

int eng_lookup(int table, const char* token) {
    if (table < 0 || table > 3 || !token) return -1;
    std::string t = token;
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (t.size() < 8) t.append(8 - t.size(), ' ');
    const size_t at = g_lookup[table].find(t);
    return at == std::string::npos ? -1 : static_cast<int>(at / 8);
}

bool eng_run_in_list(const SysStringList* list, const char* name) {
    if (!list || !name) return false;
    std::string t(name, std::strcspn(name, " []"));
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int i = 0; i < list->count; ++i)
        if (t == list->items[i]) return true;
    return false;
}

void eng_sweep_key(const char* text, char key[9]) {
    size_t n = text ? std::strcspn(text, " []") : 0;
    if (n > 8) n = 8;
    std::snprintf(key, 9, "%-8.*s", static_cast<int>(n), text ? text : "");
}

SweepRecord* eng_selected_record() { return eng_run_record(eng_selection(SEL_RUN)); }

SysStringList* eng_sweep_value_texts(const char* variable) {
    SweepRecord* r = eng_selected_record();
    if (!variable || !*variable || !r) return nullptr;
    char key[9];
    eng_sweep_key(variable, key);
    const int k = FindSweepVariable(eng_selection(SEL_RUN), g.reloaded ? r : nullptr, key, top_flags());
    if (k < 0 || r->vars[k].count == 0) return nullptr;
    SysStringList* l = eng_new_string_list(0);
    for (int i = 0; l && i < r->vars[k].count; ++i) {
        char t[260];
        const Sweep& v = r->vars[k];
        std::snprintf(t, sizeof t, "%g", ShowSweepValue(v.values[i], v.notation, eq_unit_of(v.var)));
        eng_string_list_add(l, t);
    }
    return l;
}

// ---- What the exports ask.

SysStringList* query_sources() {
    if (g.run_state == 0) return nullptr;
    if (g.reloaded) {
        if (!g.runs || (g.runs->count == 1 && !g.runs->items[0][0])) return nullptr;
        SysStringList* copy = eng_new_string_list(0);
        for (int i = 0; copy && i < g.runs->count; ++i) eng_string_list_add(copy, g.runs->items[i]);
        return copy;
    }
    if (!eng_find_top()) return nullptr;
    return (top_flags() & SF_RF) ? eng_names_list(NAMES_SOURCES) : nullptr;
}

SysStringList* query_sweeps() {
    if (g.run_state == 0 || !g.top[0]) return nullptr;
    if (!(top_flags() & (SF_FUNCTIONAL | SF_MIXED))) return nullptr;
    if (g.reloaded) {
        if (!g.runs || (g.runs->count == 1 && !g.runs->items[0][0])) return nullptr;
        SysStringList* copy = eng_new_string_list(0);
        for (int i = 0; copy && i < g.runs->count; ++i) eng_string_list_add(copy, g.runs->items[i]);
        return copy;
    }
    return eng_names_list(NAMES_SWEEPS);
}

SysStringList* query_domains(const char* run) {
    if (g.run_state == 0) return nullptr;
    eng_select(g.top, run);
    const uint32_t bits =
        g.current_run >= 0 && g.current_run < SYS_MAX_RUNS ? sys_run_facts.domain_bits[g.current_run] : 0;
    SysStringList* l = eng_new_string_list(0);
    if (!l) return nullptr;
    auto with_responses = [&](const char* domain) {
        SysStringList* r = query_responses(run, domain, "Rectangular Plot");
        const bool any = r != nullptr;
        eng_free_string_list(r);
        return any;
    };
    if ((bits & 0x80) && with_responses("Sweep")) eng_string_list_add(l, "Sweep");
    if (bits & 0x10) eng_string_list_add(l, "Budget");
    if (bits & 4) eng_string_list_add(l, "Mixer Spurs");
    if (bits & 8) eng_string_list_add(l, "Multi Tone");
    if ((bits & 1) && with_responses("Time")) eng_string_list_add(l, "Time");
    if ((bits & 2) && with_responses("Spectral")) eng_string_list_add(l, "Spectral");
    if (!l || l->count == 0) {
        eng_free_string_list(l);
        return nullptr;
    }
    return l;
}

SysStringList* query_output_types() {
    if (g.run_state == 0) return nullptr;
    return strings({"Rectangular Plot", "Polar Plot", "Data Table"});
}

SysStringList* query_responses(const char* run, const char* domain, const char* output_kind) {
    (void)output_kind;
    if (g.run_state == 0) return nullptr;
    int index = 0;
    if (!g.reloaded && g.runs) {
        index = -1;
        for (int i = 0; run && i < g.runs->count; ++i)
            if (std::strcmp(g.runs->items[i], run) == 0) index = i;
        if (index < 0) return nullptr;
    }
    return responses(index, eng_domain_code(domain));
}

SysStringList* query_functions(const char* run, const char* domain) {
    (void)run;
    if (g.run_state == 0) return nullptr;
    SysStringList* list = strings({"None", "Mag", "Deg", "Cdeg", "Conjg", "Real", "Imag", "dB", "dBm", "Log", "Log10",
                                   "dBw", "dBc", "dB10", "dB20", "Rad"});
    if (!list || !domain) return list;
    if (std::strcmp(domain, "Time") == 0)
        for (const char* t : {"Constela", "Reye", "Ieye"}) eng_string_list_add(list, t);
    else if (std::strcmp(domain, "Mixer Spurs") == 0)
        eng_string_list_add(list, "Indices");
    return list;
}

int32_t query_period(const char* function) {
    if (g.run_state == 0 || !function) return 0;
    return (std::strstr(function, "Reye") || std::strstr(function, "Ieye") || std::strstr(function, "Eye")) ? 32 : 0;
}

SysStringList* query_first_sweep(const char* run, const char* domain) {
    (void)domain;
    if (g.run_state == 0) return nullptr;
    return variable_texts(eng_run_record(run), nullptr);
}

SysStringList* query_second_sweep(const char* run, const char* domain, const char* first) {
    (void)domain;
    if (g.run_state == 0) return nullptr;
    SweepRecord* r = eng_run_record(run);
    if (!r || r->nvars < 2) return nullptr;
    char key[9];
    eng_sweep_key(first, key);
    return variable_texts(r, key);
}

SysValueList* query_sweep_values(const char* variable) {
    if (g.run_state == 0 || !variable || !*variable) return nullptr;
    SweepRecord* r = eng_selected_record();
    if (!r) return nullptr;
    char key[9];
    eng_sweep_key(variable, key);
    const int k = FindSweepVariable(eng_selection(SEL_RUN), g.reloaded ? r : nullptr, key, top_flags());
    if (k < 0 || r->vars[k].count <= 0) return nullptr;
    const Sweep& v = r->vars[k];
    auto* list = static_cast<SysValueList*>(eng_calloc(1, sizeof(SysValueList)));
    if (!list) return nullptr;
    list->values = static_cast<double*>(eng_malloc(v.count * static_cast<ptrdiff_t>(sizeof(double))));
    if (!list->values) {
        std::free(list);
        return nullptr;
    }
    list->count = v.count;
    for (int i = 0; i < v.count; ++i) list->values[i] = ShowSweepValue(v.values[i], v.notation, eq_unit_of(v.var));
    return list;
}

void select_output(const char* run, const char* domain, const char* output_kind) {
    if (g.run_state == 0) return;
    eng_select(g.top, run);
    eng_set_selection(SEL_DOMAIN, domain);
    eng_set_selection(SEL_KIND, output_kind);
    eng_set_selection(SEL_KEYS, key_text(eng_run_record(run)).c_str());
}
