// JQParseExpression: the selection texts and the response expression of one report response,
// the checks against what the run produced, and the traces built from the extracted results;
// and the two free operations of the traces.
#include "traces.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engapi.h"
#include "engnames.h"
#include "englists.h"
#include "engstate.h"
#include "eqvars.h"
#include "extract.h"
#include "queries.h"
#include "srcread.h"
#include "sysmsg.h"
#include "sysmsglist.h"
#include "system.h"

#include "graphreport.h"
#include "ktitools.h"

namespace {

// Marker numbers that stand in a result list in place of a value. delta() recognises them by exact
// equality, so they have to stay identical to what the lists carry.
constexpr double kNoValue = 2e38;
constexpr double kMissing = 9e36;
// Bytes allocated for one point label or stage name, terminator included; copy_text cuts a longer
// text to 119 characters.
constexpr int kLabelText = 120;

EngineState& g = eng_state();

// The context of the open sequence, kept between calls of parse_call. Null means that no sequence
// is open, and a call without `first` then returns 0.
ExpressionContext* g_ctx = nullptr;
// Written by new_context and read again when the report gets its first trace, so it has to outlast
// the single call.
char g_header[82] = "";
int g_parse_state = 0;  // 0 no swept variable named, 1 the first, 2 the second

// The response names' engine units.
int response_unit(int r) {
    // The unit depends on the response alone. A dB or similar function does not change it here,
    // because unit_text passes unit and function together to eq_unit_text.
    switch (r) {
    case RESP_S: return UNIT_R;
    case RESP_Y: return UNIT_MHO;
    case RESP_Z: return UNIT_OH;
    case RESP_NOISE:
    case RESP_POUT:
    case RESP_IP3:
    case RESP_P1DB:
    case RESP_PSAT: return UNIT_W;
    case RESP_GD: return UNIT_S;
    case RESP_V: return UNIT_V;
    case RESP_FOUT: return UNIT_HZ;
    case RESP_INPUT:
    case RESP_OUTPUT: return 23;
    default: return 0;
    }
}

// Frees what the context owns: the probe name, the two selections and the chain. The run, the run
// name, the system name and the reloaded record are borrowed and stay untouched. Null is accepted,
// so trc_end_sequence and the Prepared destructor need no test.
void free_context(ExpressionContext* c) {
    if (!c) return;
    std::free(c->probe);
    std::free(c->sel1);
    std::free(c->sel2);
    std::free(c->chain);
    std::free(c);
}

// prepare() uses the copy for the X column, whose response, unit and function differ from those of
// the caller's context. The copy owns its own probe name and selections and is released with
// free_context.
ExpressionContext* copy_context(const ExpressionContext* c) {
    auto* x = static_cast<ExpressionContext*>(eng_malloc(sizeof(ExpressionContext)));
    if (!x) return nullptr;
    *x = *c;
    // The struct assignment has just copied the source's pointers. They are cleared before
    // anything else is allocated, since otherwise both contexts would free the same blocks. The
    // chain is not duplicated: the copy starts with none.
    x->probe = nullptr;
    x->sel1 = x->sel2 = nullptr;
    x->chain = nullptr;
    x->nchain = 0;
    // Gives null for an absent or empty selection as well as when memory ran out.
    auto dup = [](const int32_t* a, int n) -> int32_t* {
        if (!a || n <= 0) return nullptr;
        auto* b = static_cast<int32_t*>(eng_malloc(n * static_cast<ptrdiff_t>(sizeof(int32_t))));
        if (b) std::memcpy(b, a, n * sizeof(int32_t));
        return b;
    };
    if (c->probe) {
        x->probe = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(c->probe) + 1)));
        if (x->probe) std::strcpy(x->probe, c->probe);
    }
    x->sel1 = dup(c->sel1, c->n1);
    x->sel2 = dup(c->sel2, c->n2);
    return x;
}

// Changes the ASCII letters a to z and nothing else, so the result does not depend on the locale.
std::string upper(std::string t) {
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}

// Fills a name with blanks to the 8-character width of the key columns that parse_selection
// searches; a longer name passes unchanged.
std::string padded(const std::string& t) { return t.size() < 8 ? t + std::string(8 - t.size(), ' ') : t; }

// Splits at each separator character, drops empty pieces and returns the rest in upper case:
// "freq=(1 2)" with the selection separators gives FREQ, 1 and 2. Callers rely on no token being
// empty when they read tok[0].
std::vector<std::string> tokens(const char* text, const char* separators) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text;; ++p) {
        // The terminating zero is handled like a separator, so the last token is stored before the
        // loop ends.
        if (!*p || std::strchr(separators, *p)) {
            if (!cur.empty()) out.push_back(upper(cur));
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

// A run supplies its sweep, or its source when it has no sweep; without a run the reloaded record
// is used. The result can be null, which run_variables counts as no variables.
SweepRecord* context_record(const ExpressionContext* c) {
    if (c->run) return c->run->sweep ? c->run->sweep : c->run->source;
    return c->reloaded;
}

// ---- Selection texts.

bool select_all(ExpressionContext* c, int position, bool first) {
    // Selects every value of the variable at this position, as the default until single values are
    // named: a variable with 3 values gives the indices 0, 1, 2. A position beyond the record's
    // variables gives a count of 0.
    SweepRecord* r = SweepRecordOf(c->run_name, c->reloaded, c->flags);
    const int n = r && position < r->nvars ? r->vars[position].count : 0;
    int32_t*& sel = first ? c->sel1 : c->sel2;
    std::free(sel);
    // At least one element is requested, so a null pointer here means that memory ran out and not
    // that the selection is empty.
    sel = static_cast<int32_t*>(eng_calloc(n > 0 ? n : 1, sizeof(int32_t)));
    if (!sel) return false;
    for (int i = 0; i < n; ++i) sel[i] = i;
    (first ? c->var1 : c->var2) = position;
    (first ? c->n1 : c->n2) = n;
    return true;
}

// Reads names of swept variables, each optionally followed by chosen values, and the PERIOD
// number. A token is tried as a value of the variable named last, then as PERIOD, then as a plain
// number, then as a variable name. An unknown name or failed allocation ends the parse with false.
bool parse_selection(ExpressionContext* c, const char* text) {
    std::string t = text ? text : "";
    const size_t a = t.find('['), b = t.find(']');
    // Cuts out the first bracketed part with its brackets, so "NAME[text] 5" is read as NAME and
    // 5.
    if (a != std::string::npos && b != std::string::npos && b > a) t.erase(a, b - a + 1);
    const std::string keys = eng_selection(SEL_KEYS);
    enum { NONE, PERIOD, VARIABLE } keyword = NONE;
    int variable = -1;      // the position of the variable named last
    bool replaced = false;  // its default selection was replaced
    for (const std::string& tok : tokens(t.c_str(), " \t()=*;/")) {
        // This test has to come before the number test below, which would otherwise consume the
        // value's digits and leave the selection unchanged.
        if (keyword == VARIABLE) {
            SweepRecord* r = SweepRecordOf(c->run_name, c->reloaded, c->flags);
            const Sweep& v = r->vars[variable];
            bool matched = false;
            for (int i = 0; i < v.count && !matched; ++i) {
                char shown[64];
                // A value is recognised by the text it has when displayed, in the sweep's notation
                // and with %g, not by comparing numbers. Both sides are in upper case, so an
                // exponent written e+06 also matches. If two values show the same text, the first
                // is taken.
                std::snprintf(shown, sizeof shown, "%g", ShowSweepValue(v.values[i], v.notation, eq_unit_of(v.var)));
                if (upper(shown) != tok) continue;
                matched = true;
                const bool first = c->var1 == variable;
                int32_t*& sel = first ? c->sel1 : c->sel2;
                int32_t& n = first ? c->n1 : c->n2;
                // The first value named replaces the default selection of all values, later ones
                // are appended. With 5 values, naming the ones at index 3 and then 1 turns 0..4
                // into {3}, then {3, 1} with a count of 2.
                if (!replaced) {
                    n = 0;
                    replaced = true;
                }
                auto* grown =
                    static_cast<int32_t*>(eng_realloc(sel, (n + 1) * static_cast<ptrdiff_t>(sizeof(int32_t))));
                if (!grown) return false;
                sel = grown;
                sel[n++] = i;
            }
            if (matched) continue;
        }
        if (tok == "PERIOD") {
            keyword = PERIOD;
            continue;
        }
        // A number that matched no value is skipped unless PERIOD came just before it. The keyword
        // stays VARIABLE in that case, so further values of the same variable can still follow.
        if (tok[0] >= '0' && tok[0] <= '9') {
            long n = 0;
            // Reading at most eight characters keeps the number below 100,000,000, which fits the
            // 32-bit period.
            for (size_t i = 0; i < tok.size() && i < 8; ++i)
                if (tok[i] >= '0' && tok[i] <= '9') n = n * 10 + (tok[i] - '0');
            if (keyword == PERIOD) {
                c->eye_period = static_cast<int32_t>(n);
                keyword = NONE;
            }
            continue;
        }
        // The keys stand in columns of 8 characters, so the offset divided by 8 is the variable's
        // position: a name found at offset 16 is variable 2.
        const size_t at = keys.find(padded(tok));
        if (at == std::string::npos) return false;
        const int position = static_cast<int>(at / 8);
        // The first variable named fills sel1, any later one sel2. A third name leaves the state
        // at 2 and overwrites the second selection.
        const bool first = g_parse_state == 0;
        if (!select_all(c, position, first)) return false;
        g_parse_state = first ? 1 : 2;
        keyword = VARIABLE;
        variable = position;
        replaced = false;
    }
    return true;
}

// ---- Response expressions.

bool match_probe(ExpressionContext* c, const std::string& tok) {
    // A token matches a probe when the probe's name begins with it, ignoring case; the wave list
    // is searched before the value list and the first hit wins. The full name is stored, and the
    // unit comes from the probe entry, which assign_units keeps unless an angle function is
    // chosen.
    ProbeList *value = nullptr, *wave = nullptr;
    eng_run_probes(0, &value, &wave);
    for (ProbeList* l : {wave, value})
        for (int i = 0; l && i < l->count; ++i) {
            const ProbeEntry* e = l->entries[i];
            if (std::strlen(e->name) < tok.size() || strncasecmp(e->name, tok.c_str(), tok.size()) != 0) continue;
            std::free(c->probe);
            c->probe = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(e->name) + 1)));
            if (c->probe) std::strcpy(c->probe, e->name);
            c->response = RESP_PROBE;
            c->unit = static_cast<int32_t>(e->kind);
            c->probe_flags = static_cast<int32_t>(e->flags);
            return true;
        }
    return false;
}

// Collects the digits and passes over every other character, so "S10" gives 10 and a text without
// digits gives 0.
int read_number(const std::string& digits) {
    int n = 0;
    for (char ch : digits)
        if (ch >= '0' && ch <= '9') n = n * 10 + (ch - '0');
    return n;
}

// Each token is tried as a probe, a function, a qualifier, a whole response name and at last a
// response name with port digits. The first kind that fits takes it, so a token that begins a
// probe's name is read as that probe even if it also names a function. A later token of the same
// kind replaces an earlier one.
bool parse_expression(ExpressionContext* c, const char* text) {
    for (const std::string& tok : tokens(text ? text : "", " \t=*;/")) {
        if (match_probe(c, tok)) continue;
        int code = eng_lookup(LOOKUP_FUNCTIONS, tok.c_str());
        // Function code 0 is a valid hit, while in the qualifier and response lookups below 0
        // counts as not found; the comparisons differ for that reason.
        if (code >= 0) {
            c->function = code;
            continue;
        }
        code = eng_lookup(LOOKUP_QUALIFIERS, tok.c_str());
        if (code > 0) {
            c->qualifier = code;
            // The 50 ohm budget is a domain of its own from here on. sweep_builder then keeps its
            // first entry and forms no stage differences.
            if (code == QUAL_50OHMS && c->domain == DOM_BUDGET) c->domain = DOM_BUDGET50;
            continue;
        }
        code = eng_lookup(LOOKUP_RESPONSES, tok.c_str());
        if (code > 0) {
            c->response = code;
            continue;
        }
        // A token such as F2.4, an F with a point among the next seven characters, is passed over
        // and changes nothing in the context.
        if (tok[0] == 'F' && tok.substr(1, 7).find('.') != std::string::npos) continue;
        std::string name = tok;
        // Blanks out digits and commas so that the bare name can be looked up: "S21" becomes "S"
        // and two blanks. The whole token was looked up before, so a response whose own name
        // contains a digit is found there and keeps it.
        for (size_t i = 0; i < name.size() && i < 8; ++i)
            if ((name[i] >= '0' && name[i] <= '9') || name[i] == ',') name[i] = ' ';
        code = eng_lookup(LOOKUP_RESPONSES, name.c_str());
        if (code <= 0) return false;
        c->response = code;
        const std::string head = tok.substr(0, 9);
        // S21: the first digit and the one right after it, each a port.
        auto two_ports = [&] {
            const size_t d = tok.find_first_of("0123456789");
            c->first_index = d == std::string::npos ? 0 : tok[d] - '0';
            c->second_index = d != std::string::npos && d + 1 < tok.size() && tok[d + 1] >= '0' && tok[d + 1] <= '9'
                                  ? tok[d + 1] - '0'
                                  : 0;
        };
        if (code == RESP_S) {
            // Without a comma each port is one digit: S21 gives 2 and 1, S2 gives 2 and 0. With a
            // comma the ports can have several digits: S10,2 gives 10 and 2, the letter being
            // skipped by read_number.
            const size_t comma = head.find(',');
            if (comma == std::string::npos) {
                two_ports();
            } else {
                c->first_index = read_number(tok.substr(0, comma));
                c->second_index = read_number(tok.substr(comma + 1));
            }
        } else {
            // All digits among the first nine characters form one index, so V3 gives 3. The limit
            // of nine also keeps the number within an int.
            c->first_index = read_number(head.substr(0, head.find(' ')));
            // GD21 names the group delay from port 1 to port 2 as S21 names that transmission:
            // digits that name no port as one index are read as two.
            if (code == RESP_GD && c->first_index > c->ports) two_ports();
        }
    }
    return true;
}

// ---- Checks, units and labels.

int named_variables(const ExpressionContext*) { return g_parse_state; }

// Gives 0 when there is no record, so check() then accepts only an expression for which no
// variable was named.
int run_variables(const ExpressionContext* c) {
    const SweepRecord* r = context_record(c);
    return r ? r->nvars : 0;
}

// Decides whether the parsed request fits the system and the run before anything is extracted. It
// also completes the context: VSWR gets its second index, and degree functions their unit.
bool check(ExpressionContext* c) {
    if (g.run_state == 2) {
        const bool sweep = c->domain == DOM_SWEEP;
        const int idx = g.current_run;
        // In run state 2 the sweep domain needs a run index below the number of completed runs,
        // while the other domains also accept an index equal to it. With 1 run completed, index 1
        // is refused for the sweep and accepted for the rest.
        if (sweep ? idx >= g.runs_completed : idx > g.runs_completed) {
            SysReportMessage(EM_ABORTED, 0, SYSMSG_KIND_WARNING, "present", c->run_name, nullptr);
            return false;
        }
    }
    // An index of 0 means that none was given and passes this test.
    if (c->first_index > c->ports || c->second_index > c->ports) return false;
    if (c->response == RESP_VSWR) c->second_index = c->first_index;
    const int f = c->function;
    // Systems with a functional part must have each of the run's variables named, and they have no
    // spur, multitone or budget results.
    if (c->flags & (SF_FUNCTIONAL | SF_MIXED)) {
        if (named_variables(c) != run_variables(c)) return false;
        if (c->domain == DOM_SPURS || c->domain == DOM_MULTITONE || c->domain == DOM_BUDGET ||
            c->domain == DOM_BUDGET50)
            return false;
    } else if (c->flags & SF_RF) {
        if (named_variables(c) != run_variables(c)) return false;
        // Eye and constellation displays are refused for a system that is purely RF.
        if (f == FN_REYE || f == FN_IEYE || f == FN_CONSTELA || f == FN_EYE) return false;
    }
    // These three responses need flag bits 1 and 16 on an RF system, which together are
    // SF_RF_SUBSYSTEM (16 + 1 = 17), and no functional part.
    if (c->response == RESP_IP3 || c->response == RESP_P1DB || c->response == RESP_PSAT) {
        if (!(c->flags & 1) || (c->flags & (SF_FUNCTIONAL | SF_MIXED))) return false;
        if ((c->flags & SF_RF) && !(c->flags & 0x10)) return false;
    }
    if (c->response == RESP_PROBE && !(c->flags & SF_PROBES)) return false;
    if (f == FN_DEG || f == FN_CDEG) c->unit = UNIT_DEG;
    return true;
}

// Sets the unit that belongs to the response. It runs after parsing, because the result depends on
// the final response, function and domain.
void assign_units(ExpressionContext* c) {
    if (c->response == RESP_XAXIS) {
        switch (c->domain) {
        case DOM_SWEEP: {
            // Without a named variable the first one of the run supplies the unit.
            const int v = c->var1 >= 0 ? c->var1 : 0;
            c->unit = SweepUnit(c->run_name, c->reloaded, v, c->flags);
            // For a swept X axis the function field carries the sweep's notation instead of a
            // function code.
            c->function = SweepNotation(c->run_name, c->reloaded, v, c->flags);
            break;
        }
        case DOM_SPECTRAL: c->unit = UNIT_HZ; break;
        case DOM_TIME:
            if (c->function != FN_CONSTELA) c->unit = UNIT_S;
            break;
        default: c->unit = 0; break;
        }
        return;
    }
    // An angle function decides the unit before the response does. A probe keeps the unit that
    // match_probe took from its entry.
    if (c->function == FN_RAD)
        c->unit = UNIT_RAD;
    else if (c->function == FN_DEG || c->function == FN_CDEG)
        c->unit = UNIT_DEG;
    else if (c->response != RESP_PROBE)
        c->unit = response_unit(c->response);
}

// Removes trailing blanks, leading ones stay. For a text of blanks the search gives npos, npos + 1
// is 0, and the whole text is erased.
std::string trim(std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

bool db_function(int f) {
    return f == FN_DBC || f == FN_DB || f == FN_DBM || f == FN_DBW || f == FN_DB10 || f == FN_DB20;
}

// A swept response's Y axis opens logarithmic only for values that cannot go below zero, a
// magnitude: a value in dB is a logarithm already, and phases, real and imaginary parts can be
// negative. Columns open on a linear axis.
int log_axis_flag(int f, int unit) { return f == FN_MAG && unit != UNIT_RAD ? 1 : 0; }

// Joins response, function and qualifier into one label and drops the blanks that empty parts
// leave at the end. It can also change the context's unit, so unit_text has to be called after it,
// as prepare() does.
std::string compose_label(ExpressionContext* c, bool table) {
    std::string resp, fn, qual;
    if (c->response == RESP_XAXIS || c->response == RESP_NAMES) {
        // The column text belongs to the caller, hence the copy into a string and the free.
        char* col = NameColumn(c, c->flags);
        std::string name = col ? col : "";
        std::free(col);
        // Takes the first word of the column text: " ABC DEF" is first cut to " ABC" and then
        // loses its leading blank. A text of blanks ends up empty.
        resp = name.substr(0, name.find_first_of(' ', name.find_first_not_of(' ')));
        resp = trim(resp.substr(resp.find_first_not_of(' ') == std::string::npos ? 0 : resp.find_first_not_of(' ')));
        // On a plot the budget's X axis gets a general title; a table keeps the name of the
        // column.
        if ((c->domain == DOM_BUDGET || c->domain == DOM_BUDGET50) && !table) resp = "Components";
        if (db_function(c->function)) fn = eng_function_name(c->function);
    } else if (c->response == RESP_SPURNS) {
        return c->domain == DOM_SPURS ? "" : "FREQ";
    } else {
        char t[128];
        const int r = c->response;
        if (r == RESP_S) {
            // With a port above 9 the digits alone would be ambiguous, since S112 could be 1,12 or
            // 11,2. The comma form is also the one parse_expression reads back.
            if (c->first_index > 9 || c->second_index > 9)
                std::snprintf(t, sizeof t, "S%d,%d", c->first_index, c->second_index);
            else
                std::snprintf(t, sizeof t, "S%d%d", c->first_index, c->second_index);
            resp = t;
        } else if (r == RESP_V || r == RESP_VSWR) {
            std::snprintf(t, sizeof t, "%s%d", eng_response_name(r), c->first_index);
            // Without an index these two responses fall through to the plain response name below,
            // so no "0" is appended.
            resp = t;
        } else if ((r == RESP_POUT || r == RESP_FOUT) && c->first_index != 0) {
            std::snprintf(t, sizeof t, "%s%d", eng_response_name(r), c->first_index);
            resp = t;
        } else if (r == RESP_PROBE) {
            resp = c->probe ? c->probe : "";
        } else {
            resp = eng_response_name(r);
        }
        switch (c->function) {
        case FN_MAG:
        case FN_REAL:
        case FN_IMAG:
        case FN_REYE:
        case FN_IEYE:
        case FN_LOG:
        case FN_LOG10:
        case FN_EYE:
        case FN_DBC:
        case FN_DB:
        case FN_DBM:
        case FN_DBW:
        case FN_DB10:
        case FN_DB20:
        case FN_CONJG: fn = eng_function_name(c->function); break;
        // Radians and degrees share one label; the unit text tells them apart.
        case FN_RAD:
        case FN_DEG:
        case FN_CDEG: fn = "Ang"; break;
        case FN_CONSTELA: fn = "Constellation Imag"; break;
        case FN_INDICES: fn = std::string(eng_function_name(FN_INDICES)) + " " + "(NRF, NLO)"; break;
        default: break;
        }
        // Any qualifier other than delta is labelled as cumulative, which is also the default
        // new_context sets for this domain.
        if (c->domain == DOM_BUDGET)
            qual = c->qualifier == QUAL_DELTA ? "delta" : "cum";
        else if (c->domain == DOM_BUDGET50)
            qual = "50ohms";
        if ((c->domain == DOM_SPURS || c->domain == DOM_MULTITONE) && r == RESP_FOUT) c->unit = UNIT_HZ;
    }
    return trim(resp + " " + fn + " " + qual);
}

std::string unit_text(const ExpressionContext* c) {
    char* t = eq_unit_text(c->unit, c->function);
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

// Formats one sweep value as "NAME= value unit". The index must lie within the sweep's count;
// callers take it from a selection or a combination.
std::string value_text(const Sweep& v, int index) {
    char name[9];
    // The key is handled as 8 characters padded with blanks, so it is terminated here and cut at
    // its first blank.
    std::memcpy(name, eq_key(v.var + EQ_IDX_FREQ), 8);
    name[8] = 0;
    name[std::strcspn(name, " ")] = 0;
    char* label = eq_unit_label(eq_unit_of(v.var), v.notation);
    char t[160];
    std::snprintf(t, sizeof t, "%s %g %s", (std::string(name) + "=").c_str(),
                  ShowSweepValue(v.values[index], v.notation, eq_unit_of(v.var)), label ? label : "");
    std::free(label);
    return trim(t);
}

// Describes the sweep values a column belongs to. The second variable is added when the
// combination has one (v2 not negative); without a record or a first variable the text is empty.
std::string column_text(const ExpressionContext* c, const Combination& k) {
    SweepRecord* r = SweepRecordOf(c->run_name, c->reloaded, c->flags);
    if (!r || c->var1 < 0 || c->var1 >= r->nvars) return "";
    std::string t = value_text(r->vars[c->var1], k.v1);
    if (c->var2 >= 0 && c->var2 < r->nvars && k.v2 >= 0) t = t + " , " + value_text(r->vars[c->var2], k.v2);
    return t;
}

// snprintf cuts a text that is too long and still terminates it: a size of 24 keeps 23 characters.
void copy_text(char* dst, size_t size, const std::string& src) { std::snprintf(dst, size, "%s", src.c_str()); }

// A text that fits the report's 81 characters: the whole path, else its file name.
std::string report_text(const std::string& t) {
    if (t.size() < 81) return t;
    const size_t slash = t.find_last_of("/\\");
    return (slash == std::string::npos ? t : t.substr(slash + 1)).substr(0, 81);
}

// ---- Traces.

TraceVector* new_trace(GraphReport* r, int n, bool second) {
    // Allocates a trace for n points and puts it in the report's next slot without advancing
    // traceCount. The builder fills the trace first, and added() then counts it.
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    if (!t) return nullptr;
    for (int& s : t->segments) s = GRAPH_NO_SEGMENT;
    t->style.width = -1;
    t->pointCount = n;
    // Room for at least one element is requested even when n is 0, so a null pointer below can be
    // treated as a failed allocation.
    const unsigned bytes = static_cast<unsigned>((n > 0 ? n : 1) * sizeof(double));
    t->screenPoints =
        static_cast<std::int32_t*>(GetMem(static_cast<unsigned>((n > 0 ? n : 1) * 2 * sizeof(std::int32_t))));
    t->xValues = static_cast<double*>(GetMem(bytes));
    t->yValues = static_cast<double*>(GetMem(bytes));
    // The second list is allocated for complex results only; its presence is what complex_trace()
    // and the plot rules test.
    if (second) t->yValues2 = static_cast<double*>(GetMem(bytes));
    if (!t->screenPoints || !t->xValues || !t->yValues || (second && !t->yValues2)) {
        FreeSingleTraceVector(t);
        SysReportMessage(EM_OUT_OF_MEMORY, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return nullptr;
    }
    r->traces[r->traceCount] = t;
    return t;
}

// Drawing kinds of traces with circle and arc arrays.
void auxiliary_rule(const GraphReport* r, TraceVector* t) {
    // The three kinds exclude each other: radii alone give 10, radii with ticks 11, radii with
    // both arc arrays 12. Other mixtures, such as radii with ticks and arcs together, leave the
    // trace as it was.
    const bool radii = t->circleRadii, ticks = t->tickSides, arcs = t->arcStarts && t->arcEnds;
    if (radii && !ticks && !t->arcStarts && !t->arcEnds)
        t->drawKind = 10;
    else if (radii && ticks && !arcs)
        t->drawKind = 11;
    else if (radii && arcs && !ticks)
        t->drawKind = 12;
    else
        return;
    // The radii take the place of the Y values on a rectangular plot, or on any plot when there is
    // no second list. The copy covers pointCount values, so the count must be final before this is
    // called.
    if ((r->plotKind == kPlotRect || !t->yValues2) && t->yValues)
        std::memcpy(t->yValues, t->circleRadii, sizeof(double) * t->pointCount);
}

// True for a trace with a second list and no radii, and for radii that stand alone, with ticks or
// with both arc arrays. Radii with just one arc array and no ticks do not count.
bool complex_trace(const TraceVector* t) {
    if (t->yValues2 && !t->circleRadii) return true;
    if (!t->circleRadii) return false;
    if (!t->tickSides && !t->arcStarts && !t->arcEnds) return true;
    if (t->tickSides) return true;
    return t->arcStarts && t->arcEnds;
}

// Complex values on a rectangular plot show as magnitude and phase in degrees.
void magnitude_and_phase(TraceVector* t) {
    if (!t->yValues || !t->yValues2) return;
    for (int i = 0; i < t->pointCount; ++i) {
        // Both parts are read before either is overwritten, as the conversion works in place: 3
        // and 4 become 5 and about 53.13. Running it twice on a trace would convert magnitudes as
        // if they were real parts.
        const double re = t->yValues[i], im = t->yValues2[i];
        t->yValues[i] = ComplexToMagnitude(re, im);
        t->yValues2[i] = ComplexToPhase(re, im);
    }
}

// Takes an unused axis into use for its first trace, which determines number, scale, unit and
// title.
void claim(AxisRecord* a, int number, int log, int unit, const std::string& label) {
    a->orientation = 1;
    a->logarithmic = log;
    // A logarithmic axis shows scientific numbers without a unit prefix.
    if (log == 1) {
        a->format.scientific = 1;
        a->format.prefix = 0;
    }
    a->axisNumber = number;
    a->format.unit = unit;
    copy_text(a->title, 24, label.substr(0, 23));
}

// Applies when a further trace joins an axis. The title survives if the traces come from one
// request with several and the label agrees in its first 23 characters; otherwise it becomes the
// neutral "Y 2 " for axis 2.
void title_rule(AxisRecord* a, bool several, const std::string& label) {
    if (several && std::strncmp(a->title, label.substr(0, 23).c_str(), 23) == 0) return;
    std::snprintf(a->title, sizeof a->title, "Y %u ", static_cast<unsigned>(a->axisNumber));
}

// Chooses the Y axis of a trace: the requested one, else one already in use with the same unit,
// else the lowest free one, else axis 1 with a warning.
void assign_axis(GraphReport* r, TraceVector* t, int request, int log, const std::string& unit,
                 const std::string& label, bool several) {
    const int u = UnitNameToGraphUnit(unit.c_str());
    if (request >= 1 && request <= 4) {
        AxisRecord* a = r->axes[request];
        if (!a) return;
        if (a->axisNumber == GRAPH_UNUSED_AXIS) {
            claim(a, request, log, u, label);
        } else {
            // Traces with different units now share the axis, so it can no longer show either unit
            // and gets code 0.
            if (a->format.unit != u) a->format.unit = 0;
            title_rule(a, several, label);
        }
        t->yAxis = request;
        t->unitCode = u;
        return;
    }
    // Axes in use are searched before free ones, which keeps traces of one unit on a common scale.
    // Units without a code count as 0 and therefore share an axis with each other.
    for (int k = 1; k <= 4; ++k) {
        AxisRecord* a = r->axes[k];
        if (a && a->axisNumber != GRAPH_UNUSED_AXIS && a->format.unit == u) {
            t->yAxis = a->axisNumber;
            t->unitCode = u;
            title_rule(a, several, label);
            return;
        }
    }
    for (int k = 1; k <= 4; ++k) {
        AxisRecord* a = r->axes[k];
        if (a && a->axisNumber == GRAPH_UNUSED_AXIS) {
            claim(a, k, log, u, label);
            t->yAxis = k;
            t->unitCode = u;
            return;
        }
    }
    SysReportMessage(EM_TEXT, 0, SYSMSG_KIND_WARNING, "Exceeded Available Y Axes For Display - Data Assigned To Axis 1",
                     nullptr, nullptr);
    t->yAxis = 1;
    // The trace takes over the unit of axis 1, not its own, since that axis keeps its scale.
    t->unitCode = r->axes[1] ? r->axes[1]->format.unit : 0;
}

// The report's texts and X axis, with its first trace.
void first_trace_setup(GraphReport* r, const std::string& xlabel, const std::string& xunit) {
    AxisRecord* x = r->axes[0];
    if (x) {
        if (x->orientation == 2) {
            x->orientation = 0;
            x->axisNumber = 0;
            x->logarithmic = 0;
        }
        copy_text(x->title, 24, xlabel.substr(0, 23));
        // The axis's name field holds the unit text; the label goes into the title.
        copy_text(x->name, 24, xunit.substr(0, 23));
        x->format.unit = UnitNameToGraphUnit(xunit.c_str());
    }
    copy_text(r->pathText, sizeof r->pathText, report_text(g.path));
    copy_text(r->subTitle, sizeof r->subTitle, report_text(g_header));
}

// Writes the key of the first swept variable into the report's third text line, and leaves that
// line alone when no variable was named or the record lacks it.
void x_variable_text(GraphReport* r, const ExpressionContext* x) {
    if (x->var1 < 0) return;
    SweepRecord* rec = SweepRecordOf(x->run_name, x->reloaded, x->flags);
    if (!rec || x->var1 >= rec->nvars) return;
    char name[9];
    std::memcpy(name, eq_key(rec->vars[x->var1].var + EQ_IDX_FREQ), 8);
    name[8] = 0;
    copy_text(r->textLine3, sizeof r->textLine3, trim(name));
}

// Owns the extracted lists, so each early return of a builder frees them. What the counts mean
// depends on the builder: column_builder takes nx and ny as numbers of blocks, sweep_builder as
// numbers of values.
struct Lists {
    double* x = nullptr;
    double* y = nullptr;
    double* y2 = nullptr;
    int nx = 0, ny = 0, ny2 = 0;
    ~Lists() {
        std::free(x);
        std::free(y);
        std::free(y2);
    }
};

// Tested before a builder extracts anything, so a full report costs no work and new_trace has a
// slot to write to.
bool full(GraphReport* r) {
    if (r->traceCount < GRAPH_MAX_TRACES) return false;
    SysReportMessage(EM_TEXT, 0, SYSMSG_KIND_ERROR, "Sorry, cannot add more traces", nullptr, nullptr);
    r->traceCount = GRAPH_MAX_TRACES;
    return true;
}

// Counts the trace that new_trace stored and the builder filled. False means that it took the last
// slot: the trace stays, but the builder must stop.
bool added(GraphReport* r) {
    ++r->traceCount;
    if (r->traceCount < GRAPH_MAX_TRACES) return true;
    SysReportMessage(EM_TEXT, 0, SYSMSG_KIND_WARNING, "Maximum number of traces reached.", nullptr, nullptr);
    r->traceCount = GRAPH_MAX_TRACES;
    return false;
}

// The X context, the labels, units and the extracted lists both builders start from.
struct Prepared {
    ExpressionContext* x = nullptr;
    std::string xlabel, xunit, ylabel, yunit;
    Lists lists;
    bool second = false;
    ~Prepared() { free_context(x); }
};

// Extracts the X list through a changed copy of the context and then the Y lists through the
// context itself. False means that one of the lists is missing or empty; whatever was extracted is
// freed with Prepared.
bool prepare(ExpressionContext* c, bool table, Prepared* p) {
    p->x = copy_context(c);
    if (!p->x) return false;
    const bool budget = c->domain == DOM_BUDGET || c->domain == DOM_BUDGET50;
    // In a budget table the first column lists names; in the other cases it holds the X values.
    p->x->response = budget && table ? RESP_NAMES : RESP_XAXIS;
    p->xlabel = compose_label(p->x, table);  // names the column, which sets its unit and function
    p->xunit = unit_text(p->x);
    p->lists.nx = ExtractResult(p->x, &p->lists.x);
    if (p->lists.nx <= 0) return false;
    assign_units(c);
    p->ylabel = compose_label(c, table);
    p->yunit = unit_text(c);
    // A complex response's second list: its imaginary part (negated for Conjg), read in the same
    // pass where the reader can.
    const bool complex_function = c->function == FN_NONE || c->function == FN_CONJG;
    const int second = c->function == FN_NONE ? FN_IMAG : FN_NEGATIVE;
    double* y2 = nullptr;
    int n2 = 0;
    p->lists.ny =
        complex_function ? ExtractResultPair(c, second, &p->lists.y, &y2, &n2) : ExtractResult(c, &p->lists.y);
    // last_kind is tested after the extraction because it describes the result just read; kind 8
    // is the one with a second list. This return frees y2 itself, as the Lists object does not own
    // it yet.
    if (p->lists.ny <= 0 || !complex_function || c->last_kind != 8) {
        std::free(y2);
        return p->lists.ny > 0;
    }
    if (y2) {
        p->lists.y2 = y2;
        p->lists.ny2 = n2;
    } else {
        // The second list was not delivered in the same pass, so it is read with the function
        // swapped for one call. The function is restored because the builders still choose kinds
        // and axes by it.
        const int saved = c->function;
        c->function = second;
        p->lists.ny2 = ExtractResult(c, &p->lists.y2);
        c->function = saved;
    }
    // A second list of another length could not be paired with the first, so the trace is then
    // built as a real one.
    p->second = p->lists.ny2 == p->lists.ny;
    return true;
}

// Builds one trace per block of the extracted lists. A block is a count followed by that many
// values: {2, a, b, 3, c, d, e} is read at offset 0 as two values and at offset 3 as three.
int column_builder(GraphReport* r, ExpressionContext* c, int axis) {
    if (full(r)) return 0;
    const bool table = eng_output_kind_code(eng_selection(SEL_KIND)) == 0;
    SysStringList** names = nullptr;
    int nnames = 0;
    Prepared p;
    if (!prepare(c, table, &p)) return 0;
    if (c->domain == DOM_SPURS && c->function == FN_INDICES && table) names = SpurNameLists(c, &nnames);
    if (r->traceCount == 0) first_trace_setup(r, p.xlabel, p.xunit);
    const bool several = p.lists.ny > 1;
    const std::vector<Combination> ks = eng_combinations(c);
    const int log = 0;
    int64_t px = 0, py = 0, py2 = 0;
    for (int i = 0; i < p.lists.ny; ++i) {
        const int n = static_cast<int>(p.lists.y[py]);
        // When the X list has fewer blocks than the Y list, nx is 0 and the missing X values are
        // stored as 0.
        const int nx = i < p.lists.nx ? static_cast<int>(p.lists.x[px]) : 0;
        TraceVector* t = new_trace(r, n, p.second);
        if (!t) break;
        copy_text(t->name, sizeof t->name, p.ylabel);
        copy_text(t->systemText, sizeof t->systemText, g.top);
        // Relies on the combinations coming in the same order as the blocks, so that combination i
        // describes block i.
        copy_text(t->sweepText, sizeof t->sweepText, i < static_cast<int>(ks.size()) ? column_text(c, ks[i]) : "");
        for (int j = 0; j < n; ++j) {
            t->xValues[j] = j < nx ? p.lists.x[px + 1 + j] : 0.0;
            t->yValues[j] = p.lists.y[py + 1 + j];
            if (p.second) t->yValues2[j] = p.lists.y2[py2 + 1 + j];
        }
        const int f = c->function;
        t->specialKind = (f == FN_REYE || f == FN_IEYE || f == FN_EYE) ? 1 : f == FN_CONSTELA ? 2 : 0;
        t->eyePeriod = c->eye_period;
        t->drawKind = (c->domain == DOM_SPURS || c->domain == DOM_MULTITONE) ? 5 : 0;
        auxiliary_rule(r, t);
        // Polar plots get no Y axis. The axis is chosen before the values are turned into
        // magnitude and phase.
        if (!bIsPolarPlot(r)) assign_axis(r, t, axis, log, p.yunit, p.ylabel, several);
        if (r->plotKind == kPlotRect && complex_trace(t)) magnitude_and_phase(t);
        if (names) {
            // One label per point, with "NA" where no name exists. free_trace_arrays walks these
            // by pointCount, so that count must not change afterwards.
            t->pointLabels = static_cast<char**>(GetMem(static_cast<unsigned>((n > 0 ? n : 1) * sizeof(char*))));
            for (int j = 0; t->pointLabels && j < n; ++j) {
                t->pointLabels[j] = static_cast<char*>(GetMem(kLabelText));
                const SysStringList* l = i < nnames ? names[i] : nullptr;
                if (t->pointLabels[j]) copy_text(t->pointLabels[j], kLabelText, l && j < l->count ? l->items[j] : "NA");
            }
        }
        // Steps over the count and its values to the next block; a missing X block advances by 1.
        px += nx + 1;
        py += n + 1;
        if (p.second) py2 += n + 1;
        if (!added(r)) break;
    }
    if (names) {
        for (int i = 0; i < nnames; ++i) eng_free_string_list(names[i]);
        std::free(names);
    }
    x_variable_text(r, p.x);
    return 1;
}

// Difference between two neighbouring budget entries that respects the markers. Equal markers give
// 0, 5 and 3 give 2, 5 and 2e38 give 9e36, and 5 and 9e36 give 2e38. The order of the tests
// decides the mixed cases: a marker in a wins over the other marker in b.
double delta(double a, double b) {
    if ((a == kNoValue && b == kNoValue) || (a == kMissing && b == kMissing)) return 0;
    if (a == kNoValue || b == kMissing) return kNoValue;
    if (a == kMissing || b == kNoValue) return kMissing;
    return a - b;
}

// Builds traces from flat lists. With a second variable the Y list holds one stretch of X values
// for each of its values, and each selected one becomes a trace.
int sweep_builder(GraphReport* r, ExpressionContext* c, int axis) {
    if (full(r)) return 0;
    const bool table = eng_output_kind_code(eng_selection(SEL_KIND)) == 0;
    Prepared p;
    if (!prepare(c, table, &p)) return 0;
    if (r->traceCount == 0) first_trace_setup(r, p.xlabel, p.xunit);
    const bool budget = c->domain == DOM_BUDGET;
    const bool swept = c->domain == DOM_SWEEP || c->domain == DOM_CARRIERS;
    // The budget's first entry serves as the predecessor of the second and gives no point of its
    // own, so 4 entries make 3 points.
    const int X = p.lists.nx - (budget ? 1 : 0);
    if (X <= 0) return 0;
    const int f = c->function;
    const bool second = swept && c->var2 >= 0;
    int traces = 1;
    if (f == FN_REYE || f == FN_IEYE)
        traces = c->eye_period > 0 ? c->eye_period : 1;
    else if (second)
        traces = c->n2;
    // This is the capacity of each trace; the loop below never stores more, and pointCount is
    // later set to what was stored.
    const int points = swept && c->var1 >= 0 ? c->n1 : X;
    SweepRecord* rec = SweepRecordOf(c->run_name, c->reloaded, c->flags);
    const int log = log_axis_flag(f, c->unit);
    const double* y2 = p.second ? p.lists.y2 : nullptr;
    // The selected values of the first variable, looked up once for all points.
    std::vector<char> chosen(static_cast<size_t>(X), c->var1 < 0);
    // Without a first variable every mark is already set. Otherwise a selection {3, 1} of 5 values
    // marks 1 and 3, so the points follow the sweep's order and not the order of naming.
    for (int s = 0; s < c->n1 && c->var1 >= 0; ++s)
        if (c->sel1[s] >= 0 && c->sel1[s] < X) chosen[static_cast<size_t>(c->sel1[s])] = 1;
    for (int gi = 0; gi < traces; ++gi) {
        TraceVector* t = new_trace(r, points, p.second);
        if (!t) break;
        copy_text(t->name, sizeof t->name, p.ylabel);
        copy_text(t->systemText, sizeof t->systemText, g.top);
        if (second && rec && c->var2 < rec->nvars)
            copy_text(t->sweepText, sizeof t->sweepText, value_text(rec->vars[c->var2], c->sel2[gi]));
        int n = 0;
        bool skipped = false;
        // A sweep trace of every value of its variable is its lists' stretch as they stand.
        const int64_t base = second ? static_cast<int64_t>(c->sel2[gi]) * X : 0;
        // The bounds are part of the condition: a stretch that reaches past the list is left to
        // the loop, which tests each index.
        const bool whole = swept && points >= X && base >= 0 && base + X <= p.lists.ny &&
                           std::find(chosen.begin(), chosen.end(), 0) == chosen.end();
        if (whole) {
            std::memcpy(t->xValues, p.lists.x, sizeof(double) * static_cast<size_t>(X));
            std::memcpy(t->yValues, p.lists.y + base, sizeof(double) * static_cast<size_t>(X));
            if (y2) std::memcpy(t->yValues2, y2 + base, sizeof(double) * static_cast<size_t>(X));
            n = X;
        }
        for (int j = whole ? X : 0; j < X; ++j) {
            double xv, yv, y2v = 0;
            if (c->domain == DOM_SWEEP || c->domain == DOM_CARRIERS) {
                const int k = second ? j + c->sel2[gi] * X : j;
                // Remembers that points were left out, which later selects the drawing kind for a
                // partial sweep.
                if (!chosen[static_cast<size_t>(j)] || n >= points) {
                    skipped = true;
                    continue;
                }
                if (k >= p.lists.ny) {
                    SysReportMessage(EM_ABORTED, 0, SYSMSG_KIND_ERROR, c->probe ? c->probe : "", "display", nullptr);
                    r->traceCount += 0;
                    return 0;
                }
                xv = p.lists.x[j];
                yv = p.lists.y[k];
                if (y2) y2v = y2[k];
            } else if (budget && c->qualifier == QUAL_DELTA) {
                // The difference is placed at the later entry: values 3, 5, 4 give 2 at the second
                // entry and -1 at the third.
                xv = p.lists.x[j + 1];
                yv = delta(p.lists.y[j + 1], p.lists.y[j]);
                if (y2) y2v = delta(y2[j + 1], y2[j]);
            } else if (budget) {
                xv = p.lists.x[j + 1];
                yv = p.lists.y[j + 1];
                if (y2) y2v = y2[j + 1];
            } else {
                // In the remaining domains a Y list shorter than the X list simply ends the trace.
                if (j >= p.lists.ny) break;
                xv = p.lists.x[j];
                yv = p.lists.y[j];
                if (y2) y2v = y2[j];
            }
            if (n >= points) break;
            t->xValues[n] = xv;
            t->yValues[n] = yv;
            if (y2) t->yValues2[n] = y2v;
            ++n;
        }
        // Set before auxiliary_rule and magnitude_and_phase, which both walk pointCount values and
        // must not reach unfilled ones.
        t->pointCount = n;
        t->specialKind = (f == FN_REYE || f == FN_IEYE || f == FN_EYE) ? 1 : f == FN_CONSTELA ? 2 : 0;
        t->eyePeriod = c->eye_period;
        t->drawKind = c->domain == DOM_SWEEP && skipped && c->var1 >= 0 && c->n1 < X ? 5 : 0;
        auxiliary_rule(r, t);
        if (!bIsPolarPlot(r)) assign_axis(r, t, axis, log, p.yunit, p.ylabel, second);
        if (r->plotKind == kPlotRect && complex_trace(t)) magnitude_and_phase(t);
        if (!added(r)) break;
    }
    x_variable_text(r, p.x);
    // The stage names belong to the report and not to a trace, so they are made once, for the
    // first budget table. Their number is the point count of trace 0, which trc_free_traces uses
    // again to free them.
    if ((c->domain == DOM_BUDGET || c->domain == DOM_BUDGET50) && table && !r->pointNames && r->traces[0]) {
        const int n = r->traces[0]->pointCount;
        SysStringList* stages = BudgetStageNames(c->run);
        r->pointNames = static_cast<char**>(GetMem(static_cast<unsigned>((n > 0 ? n : 1) * sizeof(char*))));
        for (int j = 0; r->pointNames && j < n; ++j) {
            r->pointNames[j] = static_cast<char*>(GetMem(kLabelText));
            if (r->pointNames[j])
                copy_text(r->pointNames[j], kLabelText, stages && j < stages->count ? stages->items[j] : "NA");
        }
        eng_free_string_list(stages);
    }
    return 1;
}

// ---- The sequence.

ExpressionContext* new_context(int* result) {
    *result = 0;
    const char* run = eng_selection(SEL_RUN);
    const uint32_t flags = static_cast<uint32_t>(sys_run_facts.top_flags);
    // An empty run name skips this test; a name that is no longer in the list of runs ends the
    // request with a message.
    if (*run && !eng_run_in_list(g.runs, run)) {
        SysReportMessage(EM_NO_LONGER_AVAILABLE, 0, SYSMSG_KIND_WARNING, run, "RF Source/Sweep block", g.top);
        return nullptr;
    }
    std::snprintf(g_header, sizeof g_header, "System: %s  ", g.top);
    if (*run) {
        const size_t len = std::strlen(g_header);
        std::snprintf(g_header + len, sizeof g_header - len,
                      (flags & (SF_FUNCTIONAL | SF_MIXED)) ? "Sweep: %s" : "Source: %s", run);
    }
    const char* domain = eng_selection(SEL_DOMAIN);
    const int code = eng_domain_code(domain);
    // The run index is checked before it is used on the table; outside the range no domain counts
    // as present.
    const uint32_t bits =
        g.current_run >= 0 && g.current_run < SYS_MAX_RUNS ? sys_run_facts.domain_bits[g.current_run] : 0;
    // Each domain owns one bit: code 3 tests the bit of value 8. A negative code is sorted out
    // first, because shifting by it is undefined.
    if (code < 0 || !(bits & (1u << code))) {
        SysReportMessage(EM_NO_LONGER_AVAILABLE, 0, SYSMSG_KIND_WARNING, domain, "Domain", g_header);
        return nullptr;
    }
    AnalysisRun* ar = nullptr;
    // Reloaded results have no run in memory, so the lookup is skipped and the context works from
    // the reloaded record set below.
    if (auto* s = static_cast<SystemRecord*>(g.reloaded ? nullptr : eng_names_find(NAMES_SYSTEMS, g.top))) {
        // Runs are keyed by the sweep record for functional and mixed systems and by the source
        // record for RF systems.
        const void* key = (flags & (SF_FUNCTIONAL | SF_MIXED)) ? eng_names_find(NAMES_SWEEPS, run)
                                                               : eng_names_find(NAMES_SOURCES, run);
        ar = eng_find_run(s, key);
        if (!ar) return nullptr;
    }
    auto* c = static_cast<ExpressionContext*>(eng_calloc(1, sizeof(ExpressionContext)));
    if (!c) return nullptr;
    c->run = ar;
    c->domain = code;
    c->system = g.top;
    c->run_name = eng_selection(SEL_RUN);
    c->flags = flags;
    c->ports = sys_run_facts.top_ports;
    c->reloaded = g.reloaded ? eng_run_record(run) : nullptr;
    if (code == DOM_BUDGET) c->qualifier = QUAL_CUM;
    // The cleared memory would mean variable 0, so -1 is set to say that no variable is selected.
    c->var1 = c->var2 = -1;
    g_parse_state = 0;
    *result = 1;
    return c;
}

// One step of a sequence. A call with `first` opens it, calls with neither build nor value add
// selections, and a call with one of them parses the expression, delivers and closes. A failed
// parse also closes it, so later steps return 0 until a new first call.
int parse_call(const char* text, void* target, int build, int axis, int first, int value) {
    if (first) {
        // Drops what an unfinished earlier sequence may have left before a new context is made.
        trc_end_sequence();
        int ok = 0;
        g_ctx = new_context(&ok);
        if (!g_ctx) return 0;
    }
    ExpressionContext* c = g_ctx;
    if (!c) return 0;
    const bool parsed = (build == 0 && value == 0) ? parse_selection(c, text) : parse_expression(c, text);
    if (!parsed) {
        trc_end_sequence();
        return 0;
    }
    // A single value is asked for: the first element of the extracted list goes to target, which
    // must have room for a double. If value and build are both set, value wins.
    if (value) {
        int result = 0;
        if (check(c)) {
            assign_units(c);
            double* list = nullptr;
            if (ExtractResult(c, &list) > 0 && list && target) {
                std::memcpy(target, list, sizeof(double));
                result = 1;
            }
            std::free(list);
        }
        trc_end_sequence();
        return result;
    }
    if (build) {
        int result = 0;
        if (check(c) && target) {
            auto* r = static_cast<GraphReport*>(target);
            // This depends on the order of the domain codes: those up to DOM_MULTITONE deliver
            // blocks with counts, the later ones flat lists.
            result = c->domain <= DOM_MULTITONE ? column_builder(r, c, axis) : sweep_builder(r, c, axis);
        }
        trc_end_sequence();
        return result;
    }
    return 1;
}

// Frees the arrays but not the trace itself, which both callers do afterwards. The labels are
// freed one by one before the array that holds them.
void free_trace_arrays(TraceVector* t) {
    FreeMem(t->screenPoints);
    FreeMem(t->xValues);
    FreeMem(t->xValues2);
    FreeMem(t->yValues);
    FreeMem(t->yValues2);
    FreeMem(t->circleRadii);
    FreeMem(t->tickSides);
    FreeMem(t->arcStarts);
    FreeMem(t->arcEnds);
    FreeMem(t->limitLines);
    if (t->pointLabels) {
        for (int i = 0; i < t->pointCount; ++i) FreeMem(t->pointLabels[i]);
        FreeMem(t->pointLabels);
    }
}

}  // namespace

// Closes the sequence and resets the variable count along with it, as the count belongs to the
// context. It may be called when none is open.
void trc_end_sequence() {
    free_context(g_ctx);
    g_ctx = nullptr;
    g_parse_state = 0;
}

// Compares whole names without regard to case, so "DBM" gives 14 and "db" 4. Null and names
// outside the table, such as "GHz", give 0.
int UnitNameToGraphUnit(const char* text) {
    struct Name {
        const char* text;
        int code;
    };
    static const Name kNames[] = {{"dBm", 14}, {"dBc/Hz", 15}, {"dBW", 13}, {"Hz", 2},  {"dB", 4}, {"W", 12},
                                  {"V", 3},    {"A", 7},       {"S", 1},    {"MHO", 9}, {"OH", 8}, {"DEG", 5},
                                  {"RAD", 6},  {"F", 10},      {"H", 11},   {"KEL", 17}};
    if (!text) return 0;
    for (const Name& n : kNames)
        if (strcasecmp(text, n.text) == 0) return n.code;
    return 0;
}

int32_t trc_parse_expression(const char* text, void* target, int32_t build, int32_t axis, int32_t first, int32_t value,
                             SysMessageCallback callback) {
    if (g.run_state == 0) return 0;
    const int r = parse_call(text, target, build, axis, first, value);
    // Messages collected during the call are handed over whether it succeeded or not, after the
    // parser has finished with its context.
    sys_msglist_deliver(callback);
    return r;
}

// Frees the report's traces and stage names but not the report itself, and leaves traceCount as it
// is. The emptied slots are set to null, so a second call finds nothing to free.
int32_t trc_free_traces(GraphReport* report) {
    if (!report) return 1;
    // This has to come before the traces are freed, because the number of names is read from trace
    // 0.
    if (report->pointNames) {
        const int n = report->traces[0] ? report->traces[0]->pointCount : 0;
        for (int i = 0; i < n; ++i) FreeMem(report->pointNames[i]);
        FreeMem(report->pointNames);
        report->pointNames = nullptr;
    }
    for (int i = 0; i < report->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        if (!report->traces[i]) continue;
        free_trace_arrays(report->traces[i]);
        FreeMem(report->traces[i]);
        report->traces[i] = nullptr;
    }
    return 1;
}

// For a single trace. A report that still points to it is not updated, so the caller has to clear
// that slot. Unlike trc_free_traces, null gives 0 here.
int32_t trc_free_trace(TraceVector* trace) {
    if (!trace) return 0;
    free_trace_arrays(trace);
    FreeMem(trace);
    return 1;
}
