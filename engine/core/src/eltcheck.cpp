// The interpreter of the descriptors' parameter checks.
#include "eltcheck.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "eltcat.h"
#include "eltdesc.h"
#include "eqvars.h"
#include "sysmsg.h"

namespace {

// A check failed: at parse time the message carries the current line (the element goes when the
// checks are done); during a sweep it carries the element's line and the element stays.
void fail(ElementRecord* e, int number, const char* s1, const char* s2, const char* s3) {
    if (elt_run_time_checks) {
        SysReportMessage(number, e->line, SYSMSG_KIND_ERROR, s1, s2, s3);
        elt_run_error = 1;
        return;
    }
    SysReportParseMessage(number, SYSMSG_KIND_ERROR, s1, s2, s3);
}

// The parameters a step names, as indices into the element's values: -1 when the element lacks
// the name (it reads as 0), kNone when the step names none there.
constexpr int16_t kNone = -2;
struct StepParams {
    int16_t name = kNone, times = kNone, low = kNone, high = kNone;
};

int16_t param_of(const EltChecker& c, const char* name) { return name ? static_cast<int16_t>(c.idx(name)) : kNone; }

StepParams resolve(const EltChecker& c, const EltCheck& s) {
    StepParams p;
    p.name = param_of(c, s.name);
    p.times = param_of(c, s.times);
    if (s.low.base == EB_PARAM) p.low = param_of(c, s.low.param);
    if (s.high.base == EB_PARAM) p.high = param_of(c, s.high.param);
    return p;
}

double value_at(const EltChecker& c, int16_t i) { return i >= 0 ? c.e->values[i] : 0.0; }

double bound(const EltChecker& c, const EltBound& b, int16_t param) {
    switch (b.base) {
    case EB_MAX_BLOCK: return b.scale * static_cast<int>(eq_var(EQ_MAX_BLOCK_SIZE)) + b.offset;
    case EB_PARAM: return b.scale * value_at(c, param) + b.offset;
    default: return b.offset;
    }
}

bool in_bounds(const EltChecker& c, const EltCheck& s, const StepParams& p, double x) {
    const double lo = bound(c, s.low, p.low), hi = bound(c, s.high, p.high);
    return ((s.form & ECF_LOW_OPEN) ? x > lo : x >= lo) && ((s.form & ECF_HIGH_OPEN) ? x < hi : x <= hi);
}

double value_of(const EltChecker& c, const EltCheck& s, const StepParams& p) {
    double x = value_at(c, p.name);
    if (s.times) x *= value_at(c, p.times);
    return (s.form & ECF_WHOLE) ? elt_whole(x) : x;
}

// One step other than a list of steps.
void run_step(EltChecker& c, const EltCheck& s, const StepParams& p) {
    switch (s.op) {
    case EC_RANGE:
    case EC_RANGE_NONZERO: {
        // A name the element lacks passes.
        if (p.name < 0 || (s.op == EC_RANGE_NONZERO && c.e->values[p.name] == 0)) break;
        const double lo = bound(c, s.low, p.low), hi = bound(c, s.high, p.high), x = c.e->values[p.name];
        if (!(x >= lo && x <= hi)) c.range_at(p.name, lo, hi);  // the message
        break;
    }
    case EC_RANGE_FIRST:
        if (c.e->nparams > 0) c.range_at(0, bound(c, s.low, p.low), bound(c, s.high, p.high));
        break;
    case EC_WITHIN: c.msg(!in_bounds(c, s, p, value_of(c, s, p)), s.message, s.text2, s.text3); break;
    case EC_OUTSIDE: c.msg(in_bounds(c, s, p, value_of(c, s, p)), s.message, s.text2, s.text3); break;
    case EC_ONE_OF: {
        const double x = value_of(c, s, p);
        bool found = false;
        for (int i = 0; i < s.nchoices; ++i) found |= x == s.choices[i];
        c.msg(!found, s.message, s.text2, s.text3);
        break;
    }
    case EC_PROBE: c.probe_named(); break;
    case EC_DATA: c.data_named(s.message); break;
    case EC_CALL: s.call(c, s.arg); break;
    case EC_STEPS: break;
    }
}

// The steps as they run, the lists of shared steps taken in place, with their parameters. A range
// between constants is kept with its bounds (the usual step); one on a name the element lacks,
// which always passes, is left out.
struct ResolvedStep {
    const EltCheck* step;
    StepParams params;
    bool constant_range;
    double low, high;
};

void flatten(const EltChecker& c, std::span<const EltCheck> steps, std::vector<ResolvedStep>& out) {
    for (const EltCheck& s : steps) {
        if (s.op == EC_STEPS) {
            flatten(c, s.steps, out);
            continue;
        }
        ResolvedStep r{&s, resolve(c, s), false, 0, 0};
        const bool range = s.op == EC_RANGE || s.op == EC_RANGE_NONZERO;
        if (range && r.params.name < 0) continue;
        if (range && s.low.base == EB_CONST && s.high.base == EB_CONST) {
            r.constant_range = true;
            r.low = s.low.offset;
            r.high = s.high.offset;
        }
        out.push_back(r);
    }
}

// The steps of a built-in entry's descriptor, resolved once: the elements of an entry share its
// names, so that each step finds its parameters at the same places in all of them.
const std::vector<ResolvedStep>* resolved_steps(const EltChecker& c, std::span<const EltCheck> checks) {
    struct Resolved {
        const EltCheck* checks = nullptr;  // the list they were resolved from
        std::vector<ResolvedStep> steps;
    };
    static Resolved lists[ELT_BUILTIN_COUNT];
    const ElementRecord* e = c.e;
    if (!e->catalog_names || e->cat_index < 0 || e->cat_index >= ELT_BUILTIN_COUNT || checks.empty()) return nullptr;
    Resolved& r = lists[e->cat_index];
    if (r.checks != checks.data()) {
        r.steps.clear();
        flatten(c, checks, r.steps);
        r.checks = checks.data();
    }
    return &r.steps;
}

void run(EltChecker& c, std::span<const EltCheck> steps) {
    if (const std::vector<ResolvedStep>* resolved = resolved_steps(c, steps)) {
        for (const ResolvedStep& r : *resolved) {
            if (c.failed) return;
            if (r.constant_range) {
                const double x = c.e->values[r.params.name];
                if (r.step->op == EC_RANGE_NONZERO && x == 0) continue;
                if (!(x >= r.low && x <= r.high)) c.range_at(r.params.name, r.low, r.high);  // the message
                continue;
            }
            run_step(c, *r.step, r.params);
        }
        return;
    }
    for (const EltCheck& s : steps) {
        if (c.failed) return;
        if (s.op == EC_STEPS)
            run(c, s.steps);
        else
            run_step(c, s, resolve(c, s));
    }
}

// The record's model kind marks it a block (functional) or an RF element; read once per record,
// since every statement asks.
bool functional_record(const char* record) {
    static std::unordered_map<const char*, bool> known;
    auto it = known.find(record);
    if (it != known.end()) return it->second;
    unsigned kind = 0;
    const bool f = std::sscanf(record, "%*s %*d %x", &kind) == 1 && (kind & MK_FUNCTIONAL);
    known.emplace(record, f);
    return f;
}

}  // namespace

double& EltChecker::v(const char* name) const {
    static double none = 0;
    const int i = idx(name);
    if (i >= 0) return e->values[i];
    none = 0;
    return none;
}

bool EltChecker::given(const char* name) const {
    const int i = idx(name);
    return i >= 0 && e->given && e->given[i];
}

bool EltChecker::range(const char* name, double low, double high) {
    const int i = idx(name);
    return i < 0 || range_at(i, low, high);
}

bool EltChecker::range_at(int index, double low, double high) {
    if (failed) return false;
    char vt[32], nt[40];
    if (elt_check_range(e, index, low, high, vt, nt)) {
        fail(e, EM_OUT_OF_RANGE, kw, vt, nt);
        failed = true;
        return false;
    }
    return true;
}

bool EltChecker::msg(bool bad, int number, const char* s2, const char* s3) {
    if (failed || !bad) return !failed;
    fail(e, number, kw, s2, s3);
    failed = true;
    return false;
}

bool EltChecker::grow_values(int count) {
    if (elt_grow_values(e, count)) return true;
    failed = true;
    return false;
}

ElementRecord* elt_run_checks(ElementRecord* e, const char* keyword) {
    EltChecker c{e, keyword};
    const ElementDescriptor* d = elt_descriptor(e->id);
    const bool functional = e->model_kind & MK_FUNCTIONAL;
    if (d && d->record && functional_record(d->record) == functional) {
        run(c, d->checks);
        if (!c.failed && d->routines.check) {
            char vt[32] = "", nt[40] = "";
            if (const int m = d->routines.check(e, vt, nt)) c.msg(true, m, vt, nt);
        }
    } else if ((e->model_kind & (MK_MATLAB | MK_COMPILED)) && (e->flags & EF_PROBE)) {
        c.probe_named();
    }
    return c.failed ? nullptr : e;
}

// ---- The checks as a user reads them ----------------------------------------------------------

namespace {

std::string number_text(double v) {
    if (std::isinf(v)) return v > 0 ? "no limit" : "-no limit";
    char b[40];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

std::string bound_text(const EltBound& b) {
    switch (b.base) {
    case EB_PARAM: return (b.scale == 1 ? std::string() : number_text(b.scale) + " x ") + b.param;
    case EB_MAX_BLOCK:
        return (b.scale == 1 ? std::string() : number_text(b.scale) + " x ") + "MAX_BLOCK_SIZE" +
               (b.offset ? (b.offset > 0 ? " + " : " - ") + number_text(std::fabs(b.offset)) : std::string());
    default: return number_text(b.offset);
    }
}

bool concerns(const EltCheck& c, const std::string& name, bool first) {
    return (c.name && name == c.name) || (c.op == EC_RANGE_FIRST && first);
}

// The steps of the checks, the shared lists taken in place.
void each_step(std::span<const EltCheck> checks, const std::function<void(const EltCheck&)>& f) {
    for (const EltCheck& c : checks) {
        if (c.op == EC_STEPS)
            each_step(c.steps, f);
        else
            f(c);
    }
}

// The value a step weighs (a product with another parameter is not one value's to tell).
bool plain_step(const EltCheck& c) {
    switch (c.op) {
    case EC_RANGE:
    case EC_RANGE_NONZERO:
    case EC_RANGE_FIRST: return true;
    case EC_WITHIN:
    case EC_OUTSIDE:
    case EC_ONE_OF: return !c.times;
    default: return false;
    }
}

}  // namespace

std::string elt_check_text(const EltCheck& c) {
    switch (c.op) {
    case EC_RANGE:
    case EC_RANGE_NONZERO:
    case EC_RANGE_FIRST:
        return (c.op == EC_RANGE_NONZERO ? "0 (none), or " : "") + bound_text(c.low) + " to " + bound_text(c.high);
    case EC_WITHIN:
        return std::string(c.form & ECF_LOW_OPEN ? "above " : "from ") + bound_text(c.low) +
               (c.form & ECF_HIGH_OPEN ? " and below " : " to ") + bound_text(c.high);
    case EC_OUTSIDE: return "not " + bound_text(c.low) + " to " + bound_text(c.high);
    case EC_ONE_OF: {
        std::string s = "one of";
        for (int i = 0; i < c.nchoices; ++i) s += (i ? ", " : " ") + number_text(c.choices[i]);
        return s;
    }
    default: return {};
    }
}

std::vector<std::string> elt_parameter_checks(std::span<const EltCheck> checks, const std::string& name, bool first) {
    std::vector<std::string> out;
    each_step(checks, [&](const EltCheck& c) {
        if (plain_step(c) && concerns(c, name, first)) out.push_back(elt_check_text(c));
    });
    return out;
}

std::string elt_value_refusal(const char* element, const char* parameter, const char* value) {
    if (!element || !parameter || !value) return {};
    // The catalogue is built when the engine starts; a caller before that reads it all the same.
    if (elt_catalog_count() == 0 && elt_catalog_build() != 0) return {};
    char key[9];
    elt_make_key(element, key);
    const int index = elt_catalog_find(key);
    const CatalogEntry* entry = index > 0 && index < ELT_BUILTIN_COUNT ? elt_catalog_entry(index) : nullptr;
    const ElementDescriptor* d = entry ? elt_descriptor(entry->id) : nullptr;
    if (!d || !d->record) return {};
    std::string name = parameter;
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // A longer name is none of the element's, though it begins like one.
    const int at = int(name.size()) <= entry->width ? elt_catalog_param_index(index, name.c_str()) : -1;
    if (at < 0) return {};
    // A plain number with its unit, the whole text; anything else waits for the netlist.
    std::string text = value;
    text.erase(text.find_last_not_of(" \t") + 1);
    double x = 0;
    const int used = eq_scan_ereal(text.c_str(), entry->units[at], &x);
    if (used <= 0 || used != int(text.size())) return {};

    const std::string keyword(elt_catalog_name(index), strnlen(elt_catalog_name(index), 8));
    const std::string kw = keyword.substr(0, keyword.find_last_not_of(' ') + 1);
    std::string refusal;
    each_step(d->checks, [&](const EltCheck& c) {
        if (!refusal.empty() || !plain_step(c) || !concerns(c, name, at == 0)) return;
        if (c.low.base != EB_CONST || c.high.base != EB_CONST) return;
        const double lo = c.low.offset, hi = c.high.offset;
        const double w = (c.form & ECF_WHOLE) ? elt_whole(x) : x;
        const bool inside =
            ((c.form & ECF_LOW_OPEN) ? w > lo : w >= lo) && ((c.form & ECF_HIGH_OPEN) ? w < hi : w <= hi);
        int number = c.message;
        const char *s2 = c.text2, *s3 = c.text3;
        char vt[32];
        switch (c.op) {
        case EC_RANGE_NONZERO:
        case EC_RANGE:
        case EC_RANGE_FIRST:
            if ((c.op == EC_RANGE_NONZERO && x == 0) || (x >= lo && x <= hi)) return;
            std::snprintf(vt, sizeof vt, "%.3e", x);
            number = EM_OUT_OF_RANGE;
            s2 = vt;
            s3 = name.c_str();
            break;
        case EC_WITHIN:
            if (inside) return;
            break;
        case EC_OUTSIDE:
            if (!inside) return;
            break;
        default: {
            bool found = false;
            for (int i = 0; i < c.nchoices; ++i) found |= w == c.choices[i];
            if (found) return;
        }
        }
        int kind = 0;
        char* said = sys_format_message(number, 0, false, SYSMSG_KIND_ERROR, kw.c_str(), s2, s3, &kind);
        std::string message = said ? said : "";
        std::free(said);
        if (message.rfind("ERROR: ", 0) == 0) message.erase(0, 7);
        refusal = message + (message.empty() ? "" : " ") + name + " takes " + elt_check_text(c) + ".";
    });
    return refusal;
}
