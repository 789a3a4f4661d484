#include "srcread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engnames.h"
#include "eqvars.h"
#include "netread.h"
#include "sysmsg.h"

namespace {

const char kSourceKeys[] = "END     CARRIERSMODULATIDEMODULA";
enum { KEY_END, KEY_CARRIERS, KEY_MODULATION, KEY_DEMODULATION };
const char kDemodKeys[] = "AM  FM  PM  DM  SQUA";
const char kPredefined[] =
    "FREQ    TEMP    P1      P2      RS      RL      RN      T       NBW     SAMP_TIMRAND_SEEMIN_BW  MAX_BLOCMAX_RATI";
constexpr int kCarrierStep = 20;

struct Reading {
    bool rf;
    const char* term;   // "RF Source" or "Sweep": messages 207 and 209
    const char* label;  // "Source" or "Sweep": messages 66 and 36
    int list;
    SweepRecord* rec = nullptr;
    char name[9] = {0};  // the current label, blank-padded; empty when none
    int errors = 0;
};

SweepRecord* new_record(bool rf) {
    return rf ? static_cast<SweepRecord*>(static_cast<RfSourceRecord*>(eng_calloc(1, sizeof(RfSourceRecord))))
              : static_cast<SweepRecord*>(eng_calloc(1, sizeof(SweepRecord)));
}

void free_record(SweepRecord* r, bool rf) {
    if (!r) return;
    if (rf) {
        auto* s = static_cast<RfSourceRecord*>(r);
        // Carrier values that are equations refer to the table.
        void* target = &s->carriers;
        eq_drop_target_refs(&target, 1);
        std::free(s->carriers.freqs);
        std::free(s->carriers.levels);
    }
    eq_free_sweep_block(r->spec);
    std::free(r);
}

void trimmed(const char* key8, char out[9]) {
    std::memcpy(out, key8, 8);
    out[8] = 0;
    eng_trim_right(out);
}

void start(Reading& r) {
    r.rec = new_record(r.rf);
    r.name[0] = 0;
    r.errors = eng_parse_errors;
}

// Enters the current record into its name list, or discards it.
void register_current(Reading& r) {
    SweepRecord* rec = r.rec;
    r.rec = nullptr;
    if (!rec) return;
    char name[9];
    trimmed(r.name, name);
    bool kept = false;
    if (!r.name[0]) {
        // nothing was labelled
    } else if (eng_parse_errors != r.errors) {
        // a fault in its statement discards it
    } else if (rec->nvars == 0) {
        SysReportParseMessage(EM_NO_VARIABLES, SYSMSG_KIND_ERROR, r.label, name, nullptr);
    } else {
        // Entering and leaving once brings the parameters and carriers that depend on the
        // variables up to date, and lets their checks report bad values now.
        CarrierTable* active = r.rf ? &static_cast<RfSourceRecord*>(rec)->carriers : nullptr;
        eq_apply_block_values(rec->spec, active);
        eq_restore_block_values(rec->spec, active);
        kept = eng_names_add(r.list, r.name, rec) != 0;
    }
    if (!kept) free_record(rec, r.rf);
}

bool grow_carriers(RfSourceRecord* s) {
    if (s->carriers.count < s->capacity) return true;
    const int cap = s->capacity + kCarrierStep;
    auto* f = static_cast<double*>(eng_realloc(s->carriers.freqs, cap * static_cast<ptrdiff_t>(sizeof(double))));
    if (!f) return false;
    s->carriers.freqs = f;
    auto* l = static_cast<double*>(eng_realloc(s->carriers.levels, 2 * cap * static_cast<ptrdiff_t>(sizeof(double))));
    if (!l) return false;
    s->carriers.levels = l;
    s->capacity = cap;
    return true;
}

void check_carrier(int var, double v, const char* what) {
    if (!eq_check_range(var, v)) return;
    char text[40];
    std::snprintf(text, sizeof text, "%.3e", v);
    SysReportParseMessage(EM_PREDEFINED_RANGE, SYSMSG_KIND_ERROR, text, what, nullptr);
}

// Carrier lines from p on; returns the first line that is not one, to be handled again.
const char* read_carriers(RfSourceRecord* s, const char* p) {
    while (*p == ' ' || *p == '\t' || *p == ':' || *p == '=') ++p;
    if (!*p) p = nl_next_line();
    CarrierTable* t = &s->carriers;
    while (*p) {
        if (!grow_carriers(s)) break;
        const int k = t->count;
        double f = 0, power = 0, third = 0;
        int n = eq_carrier_value(p, UNIT_HZ, &f, t, 3 * k);
        if (n <= 0) break;
        p += n;
        check_carrier(EQ_FREQ, f, "carrier frequency");
        n = eq_carrier_value(p, UNIT_W, &power, t, 3 * k + 1);
        if (n <= 0) {
            SysReportParseMessage(EM_CARRIER_NO_POWER, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
            p = nl_next_line();
            break;
        }
        p += n;
        check_carrier(EQ_P1, power, "carrier power");
        n = eq_carrier_value(p, UNIT_DEG, &third, t, 3 * k + 2);
        if (n <= 0) third = 0.0;
        t->freqs[k] = f;
        t->levels[2 * k] = power;
        t->levels[2 * k + 1] = third;
        t->count = k + 1;
        p = nl_next_line();
    }
    if (t->count == 0) {
        std::free(t->freqs);
        std::free(t->levels);
        t->freqs = t->levels = nullptr;
        s->capacity = 0;
    }
    return p;
}

const char* read_demodulation(RfSourceRecord* s, const char* p) {
    char kind[5];
    if (nl_get_field(kind, p, " \t:=", 4) <= 0) nl_get_field(kind, nl_next_line(), " \t:=", 4);
    const int k = nl_key_index(kDemodKeys, kind, 4);
    if (k >= 0) s->demod = k + 1;
    return "";
}

// The variable statement of the current record from p; returns where it stopped.
const char* read_variables(Reading& r, const char* p, const char* field) {
    SweepBlock* block = nullptr;
    int n = 0;
    Sweep* sweeps = nullptr;
    const char* rest = eq_read_sweep_block(p, &block, &n, &sweeps);
    if (!block) {
        char f[9];
        trimmed(field, f);
        SysReportParseMessage(EM_INVALID_KEYWORD, SYSMSG_KIND_ERROR, f, nullptr, nullptr);
        return "";  // the rest of the line goes with the bad word (it may not have moved on)
    }
    r.rec->spec = block;
    r.rec->nvars = n;
    r.rec->vars = sweeps;
    if (n >= 3) {
        char name[9];
        trimmed(r.name, name);
        SysReportParseMessage(EM_SWEPT_MORE_THAN_TWO, SYSMSG_KIND_ERROR, r.term, name, nullptr);
    }
    return rest;
}

// One block line from p; returns the next position to handle ("" for the next line), or null
// when the block ended.
const char* handle(Reading& r, const char* p) {
    char field[9];
    const int n = nl_get_field(field, p, " \t:=", 8);
    if (n <= 0) return "";
    const char* after = p + n;
    while (*after == ' ' || *after == '\t') ++after;
    if (*after == ':') {
        if (r.name[0]) {
            register_current(r);
            start(r);
        }
        std::memcpy(r.name, field, 9);
        if (eng_reserved_or_predefined(field)) {
            char t[9];
            trimmed(field, t);
            SysReportParseMessage(EM_RESERVED_LABEL, SYSMSG_KIND_ERROR, t, r.term, nullptr);
        }
        // The label stands; what its statement reports decides whether it is registered.
        r.errors = eng_parse_errors;
        ++after;
        while (*after == ' ' || *after == '\t') ++after;
        return after;
    }
    const int key = nl_key_index(r.rf ? kSourceKeys : "END     ", field, 8);
    if (key == KEY_END) {
        register_current(r);
        return nullptr;
    }
    if (r.rf && key == KEY_CARRIERS) return read_carriers(static_cast<RfSourceRecord*>(r.rec), after);
    if (r.rf && key == KEY_MODULATION) {
        SysReportParseMessage(EM_MODULATION_GONE, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return "";
    }
    if (r.rf && key == KEY_DEMODULATION) return read_demodulation(static_cast<RfSourceRecord*>(r.rec), after);
    if (!r.name[0]) {
        SysReportParseMessage(EM_NO_LABEL, SYSMSG_KIND_ERROR, r.label, nullptr, nullptr);
        return "";
    }
    if (field[0] == ';') return "";
    if (r.rec->nvars == 0 && !r.rec->spec) return read_variables(r, p, field);
    char f[9];
    trimmed(field, f);
    SysReportParseMessage(EM_INVALID_KEYWORD, SYSMSG_KIND_ERROR, f, nullptr, nullptr);
    return "";
}

void read_block(bool rf) {
    Reading r;
    r.rf = rf;
    r.term = rf ? "RF Source" : "Sweep";
    r.label = rf ? "Source" : "Sweep";
    r.list = rf ? NAMES_SOURCES : NAMES_SWEEPS;
    start(r);
    const char* p = nl_next_line();
    while (*p) {
        p = handle(r, p);
        if (!p) return;
        if (!*p) p = nl_next_line();
    }
    register_current(r);
}

}  // namespace

void src_read_sources(char*) { read_block(true); }
void src_read_sweeps(char*) { read_block(false); }

char* src_read_frequency(char* statement) {
    Reading r;
    r.rf = true;
    r.term = "RF Source";
    r.label = "Source";
    r.list = NAMES_SOURCES;
    start(r);
    std::memcpy(r.name, "F__SWEEP", 9);
    const char* rest = read_variables(r, statement, "FREQ    ");
    register_current(r);
    // The statement may have ended on a later line, whose first word starts a section.
    return rest && *rest ? const_cast<char*>(rest) : nullptr;
}

void src_free_source(void* record) { free_record(static_cast<SweepRecord*>(record), true); }
void src_free_sweep(void* record) { free_record(static_cast<SweepRecord*>(record), false); }

bool eng_reserved_or_predefined(const char* name) {
    if (!name) return false;
    char t[9];
    int n = 0;
    while (n < 8 && name[n] && name[n] != ' ' && name[n] != '[' && name[n] != ']') {
        const char c = name[n];
        t[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    t[n] = 0;
    if (n == 0) return false;
    if (eq_is_reserved(t)) return true;
    char key[9];
    std::snprintf(key, sizeof key, "%-8s", t);
    return nl_key_index(kPredefined, key, 8) >= 0;
}
