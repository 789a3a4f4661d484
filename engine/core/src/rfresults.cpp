// Results of RF-source runs: network quantities at every point of the source's variables, the
// budget along the chain from the input, and each element alone between reference terminations.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "element.h"
#include "englists.h"
#include "engstate.h"
#include "eqvars.h"
#include "extract.h"
#include "queries.h"
#include "runhooks.h"
#include "sigstore.h"
#include "srcread.h"
#include "sysmsg.h"
#include "system.h"
#include "twoport.h"

namespace {

// Marks a quantity that does not exist, such as the intercept of a path without one. Code that
// scales a value tests for the marker first: dividing 2e38 by a factor would bring it under the
// limit and pass it off as a real number.
constexpr double kNoValue = 2e38;

// The complex values of a totals block as read; empty when the read failed. Into v, which keeps
// its room: a trace takes five blocks at each of its points.
void totals(const FmProbeData& b, std::vector<Cd>& v) {
    // A negative count is a failed read and gives an empty vector. The count is in doubles, two
    // per complex value, so 8 doubles give 4 values.
    v.resize(b.count < 0 ? 0 : static_cast<size_t>(b.count / 2));
    for (size_t k = 0; k < v.size(); ++k) v[k] = {b.values[2 * k], b.values[2 * k + 1]};
}

// The blocks of a point's totals (the first five) a response takes (the others block, which gives
// the ports, always), by index and by name: a trace of S21 reads two of the five.
struct Needed {
    // Entry q of index and of name describe the same block, and the names go to the point reader
    // as they are, so read q of a point is block index[q].
    int count = 0;
    int index[TOTALS_OTHERS + 1] = {};
    const char* name[TOTALS_OTHERS + 1] = {};
    bool takes(int k) const {
        for (int q = 0; q < count; ++q)
            if (index[q] == k) return true;
        return false;
    }
};
Needed needed_blocks(int response) {
    Needed n;
    auto add = [&](int k) {
        n.index[n.count] = k;
        n.name[n.count++] = eng_totals_name(k);
    };
    switch (response) {
    case RESP_S:
    case RESP_VSWR:
    case RESP_K: add(TOTALS_SPARAMS); break;
    // These are answered from the port records alone, so no matrix is read for them.
    case RESP_GD:
    case RESP_V:
    case RESP_POUT:
    case RESP_FOUT:
    case RESP_IP3:
    case RESP_P1DB:
    case RESP_PSAT: break;
    default:
        // The noise quantities combine the Y parameters, the noise matrix and the loads, so
        // whatever is not listed above takes all four matrix blocks.
        for (int k = TOTALS_SPARAMS; k < TOTALS_OTHERS; ++k) add(k);
    }
    add(TOTALS_OTHERS);
    return n;
}

// The port records of an others block (one group) of count doubles (its complex values'), into
// out; empty when a record gives no port number from 1 or a row outside the block's matrices (a
// damaged results file). Without with_values only the ports and their rows are taken.
void port_records(const double* values, int count, std::vector<TotalsPortRecord>& out, bool with_values = true) {
    // A trailing part of a record is dropped: 30 doubles give 2 records and leave 6 unread.
    out.resize(count < 0 ? 0 : static_cast<size_t>(count / 2) * 2 / PORT_RECORD_DOUBLES);
    const double rows = static_cast<double>(out.size());
    for (size_t r = 0; r < out.size(); ++r) {
        const double* d = values + r * PORT_RECORD_DOUBLES;
        // Whole numbers in range (a cast, not floor, which is a call at every point of a trace).
        if (!(d[0] >= 1 && d[0] <= INT32_MAX && static_cast<int32_t>(d[0]) == d[0] && d[1] >= 0 && d[1] < rows &&
              static_cast<int32_t>(d[1]) == d[1])) {
            // One bad record discards the whole block. source_point then ends the reading, while
            // rf_budget_reader goes on with default noise conditions.
            out.clear();
            return;
        }
        out[r].port = static_cast<int32_t>(d[0]);
        out[r].position = static_cast<int32_t>(d[1]);
        // The vector is reused between points, so without values v may still hold an earlier
        // point's numbers. A response added to the ports-only group must not read v.
        if (with_values)
            for (int k = 0; k < 10; ++k) out[r].v[k] = d[2 + k];
    }
}

// The pointer leads into recs and holds only until the vector is next refilled. Null means that no
// record has that port number.
const TotalsPortRecord* port_of(const std::vector<TotalsPortRecord>& recs, int port) {
    for (const TotalsPortRecord& r : recs)
        if (r.port == port) return &r;
    return nullptr;
}

// TEMP and NBW of an input port while noise quantities are computed.
struct NoiseConditions {
    double temp, nbw;
    // The initialisers save the old TEMP and NBW before the body overwrites them, and the
    // destructor puts them back on every way out. Keep the object alive for as long as the noise
    // computation runs.
    NoiseConditions(double t, double b) : temp(eq_var(EQ_TEMP)), nbw(eq_var(EQ_NBW)) {
        eq_set_var(EQ_TEMP, t);
        eq_set_var(EQ_NBW, b);
    }
    ~NoiseConditions() {
        eq_set_var(EQ_TEMP, temp);
        eq_set_var(EQ_NBW, nbw);
    }
    // Reads the engine variables rather than the members, which hold the saved values, so it gives
    // the port's kTB only while this object is in force.
    double ktb() const { return eq_value(EQ_IDX_KBOLTZ) * eq_var(EQ_TEMP) * eq_var(EQ_NBW); }
};

bool put(ExpressionContext* c, double** out, double re, double im = 0) { return eng_put_value(c, out, re, im); }

// What the reading of a run keeps from point to point, its room made once.
struct PointScratch {
    // Indexed by block number, not by the order of the reads. The S parameter and port record
    // entries stay empty, since those blocks are used in place.
    std::vector<Cd> blocks[TOTALS_OTHERS + 1];
    std::vector<TotalsPortRecord> recs;
};

// One point of an RF-source run from its reads: the probe's, or the totals blocks' the response
// takes; false ends the reading.
bool source_point(ExpressionContext* c, const Needed& need, const FmProbeData* d, PointScratch& w, double** out) {
    if (c->response == RESP_PROBE) {
        const FmProbeData& b = d[0];
        if (b.count < 0) return false;
        c->last_kind = b.kind;
        // A probe without data at this point adds nothing and the reading goes on, so a trace can
        // hold fewer values than the sweep has points.
        if (b.count == 0) return true;
        // Kind 8 is a complex value stored as two doubles; for other kinds the first double is
        // taken as a real value.
        const Cd s = b.kind == 8 && b.count >= 2 ? Cd{b.values[0], b.values[1]} : Cd{b.values[0], 0};
        return put(c, out, s.re, s.im);
    }
    // The S parameters and the port records are taken where they were read, the rest copied.
    std::vector<Cd>* blocks = w.blocks;
    const FmProbeData* others = nullptr;
    const double* sv = nullptr;
    size_t ns = 0;
    for (int q = 0; q < need.count; ++q) {
        // Fewer than two doubles, or a failed read, ends the whole trace and not just this point.
        if (d[q].count / 2 <= 0) return false;
        const int k = need.index[q];
        if (k == TOTALS_OTHERS) {
            others = &d[q];
        } else if (k == TOTALS_SPARAMS) {
            sv = d[q].values;
            ns = static_cast<size_t>(d[q].count / 2);
        } else {
            totals(d[q], blocks[k]);
        }
    }
    std::vector<TotalsPortRecord>& recs = w.recs;
    // The S parameters' responses take the ports' rows alone.
    const bool s_only = c->response == RESP_S || c->response == RESP_VSWR || c->response == RESP_K;
    port_records(others->values, others->count, recs, !s_only);
    const int p = static_cast<int>(recs.size());
    // Each matrix of the point holds a value per pair of ports, the loads one per port.
    const size_t pp = static_cast<size_t>(p) * p;
    // A block that was not asked for passes. With 3 ports the S, Y and noise matrices must hold 9
    // values each and the loads 3; the indexing by row, col and p below relies on this.
    auto holds = [&](int k, size_t n) { return !need.takes(k) || (k == TOTALS_SPARAMS ? ns : blocks[k].size()) == n; };
    if (p == 0 || !holds(TOTALS_SPARAMS, pp) || !holds(TOTALS_YPARAMS, pp) || !holds(TOTALS_NOISE, pp) ||
        !holds(TOTALS_LOADS, static_cast<size_t>(p)))
        return false;
    // Index 0 means that none was given. A port number without a record also gives null and so
    // falls back to the same defaults.
    const TotalsPortRecord* first = c->first_index ? port_of(recs, c->first_index) : nullptr;
    const TotalsPortRecord* second = c->second_index ? port_of(recs, c->second_index) : nullptr;
    // Without indices the path runs from row 0 to row 1, which is S21 of a two-port; a one-port
    // gives its reflection, row 0 and column 0.
    const int row = first ? first->position : (p > 1 ? 1 : 0);
    const int col = second ? second->position : 0;
    if (!first) first = &recs[row < p ? row : 0];
    if (!second) second = &recs[col < p ? col : 0];
    auto s = [&](int i) { return Cd{sv[2 * i], sv[2 * i + 1]}; };
    const EngRfServices& rf = eng_rf_services();
    // From the second index's port (the column, the source) to the first index's (the row).
    auto noise_factor = [&]() {
        // Without the service the network counts as noiseless, a factor of 1.
        if (!rf.noise_factor) return 1.0;
        return rf.noise_factor(blocks[TOTALS_YPARAMS].data(), blocks[TOTALS_NOISE].data(), blocks[TOTALS_LOADS].data(),
                               col, row, p);
    };
    auto noise_power = [&]() {
        NoiseConditions at(second->v[PR_TEMP], second->v[PR_NBW]);
        const double pin = second->v[PR_PIN];
        // Output noise is kTB times the noise factor times the gain Pout/Pin: a factor of 2 and a
        // gain of 10 give 20 kTB. Without input power there is no gain, hence the marker.
        return pin > 0 ? at.ktb() * noise_factor() * first->v[PR_POUT] / pin : kNoValue;
    };
    switch (c->response) {
    case RESP_S: {
        c->last_kind = 8;
        const Cd v = s(row * p + col);
        return put(c, out, v.re, v.im);
    }
    case RESP_NF: {
        NoiseConditions at(second->v[PR_TEMP], second->v[PR_NBW]);
        return put(c, out, noise_factor());
    }
    case RESP_NOISE: return put(c, out, noise_power());
    case RESP_VSWR: {
        const Cd g = s(row * p + row);
        return put(c, out, VSWRC(&g));
    }
    case RESP_GD: return put(c, out, first->v[PR_GD]);
    case RESP_K: {
        // Cuts the two-port between the chosen ports out of the full matrix, source port first.
        // With 3 ports, row 1 and column 0, the entries are 0, 1, 3 and 4.
        const Cd two[4] = {s(col * p + col), s(col * p + row), s(row * p + col), s(row * p + row)};
        return put(c, out, STABK(two));
    }
    case RESP_V: return put(c, out, first->v[PR_VRE], first->v[PR_VIM]);
    case RESP_POUT: return put(c, out, first->v[PR_POUT]);
    case RESP_FOUT: return put(c, out, first->v[PR_FREQ]);
    case RESP_IP3: return put(c, out, first->v[PR_IP3]);
    case RESP_P1DB: {
        const double v = first->v[PR_IP3];
        return put(c, out, v >= kNoValue ? kNoValue : v / eq_ip3_over_p1db());
    }
    case RESP_PSAT: return put(c, out, first->v[PR_PSAT] >= kNoValue ? kNoValue : first->v[PR_PSAT]);
    case RESP_DYNRNG: {
        // A path without an intercept carries 2e38 here, which over a small noise power gives a
        // huge ratio; the cap at 1e30 bounds it.
        double r = 0.148148148148 * first->v[PR_IP3] / noise_power();
        if (r >= 1e30) r = 1e30;
        return put(c, out, r);
    }
    case RESP_SNR: {
        NoiseConditions at(second->v[PR_TEMP], second->v[PR_NBW]);
        return put(c, out, second->v[PR_PIN] / (noise_factor() * at.ktb()));
    }
    default: return false;
    }
}

// The stage and cascade services read the solution this leaves behind, so it has to succeed before
// a budget reader calls them.
bool solve_for_budget(ExpressionContext* c) {
    const EngRfServices& rf = eng_rf_services();
    if (!c->run || !c->run->system || !c->run->source || !rf.solve_source_point) return false;
    return rf.solve_source_point(c->run->system, c->run->source);
}

// The budget readers and BudgetStageNames share this filter, so that values and names count the
// same elements. A null element is not counted.
bool counted(const ElementRecord* e) { return e && e->id != ELT_ID_PP_PSEUDO && !(e->flags & EF_PROBE); }

void fetch_chain(ExpressionContext* c) {
    // The chain is built once per context and reused while it is set.
    if (c->chain || !c->run || !c->run->system) return;
    const std::vector<int32_t> chain = rf_budget_chain(c->run->system);
    // The extra entry keeps the request above zero bytes when the chain is empty.
    c->chain = static_cast<int32_t*>(eng_malloc(static_cast<ptrdiff_t>((chain.size() + 1) * sizeof(int32_t))));
    if (!c->chain) return;
    std::memcpy(c->chain, chain.data(), chain.size() * sizeof(int32_t));
    c->nchain = static_cast<int32_t>(chain.size());
}

}  // namespace

// Elements with fewer than two nodes are passed over, and a null system gives an empty chain. The
// first element sets the direction, as its two nodes are taken in their own order.
std::vector<int32_t> rf_budget_chain(const SystemRecord* s) {
    std::vector<int32_t> chain;
    for (int i = 0; s && i < s->nrf; ++i) {
        const ElementRecord* e = s->rf[i];
        if (e->nodes < 2) continue;
        const int32_t* n = elt_nodes(e);
        if (chain.empty()) {
            chain.push_back(n[0]);
            chain.push_back(n[1]);
        } else {
            // Lets an element be listed either way round: elements 1-2, 2-3 and 4-3 give the chain
            // 1, 2, 3, 4.
            chain.push_back(n[0] != chain.back() ? n[0] : n[1]);
        }
    }
    return chain;
}

// Values come out curve by curve: the whole x variable for the first value of the other variable,
// then for the next. Each point's blocks are read and handed to source_point, which appends to the
// list. Returns the number of values, 0 on failure.
int rf_source_reader(ExpressionContext* c, double** out) {
    SweepRecord* r = SweepRecordOf(c->run_name, c->reloaded, c->flags);
    if (!r || r->nvars == 0) return 0;
    const int v1 = c->var1 >= 0 ? c->var1 : 0;
    if (v1 >= r->nvars) return 0;
    const Sweep& first = r->vars[v1];
    // The x axis comes from the sweep record alone, so no stored block is read.
    if (c->response == RESP_XAXIS) {
        eng_list_reserve(out, first.count);
        for (int i = 0; i < first.count; ++i)
            if (!eng_list_append(out, ShowSweepValue(first.values[i], c->function, c->unit))) return 0;
        return first.count;
    }
    const bool second = r->nvars >= 2;
    // The variable that is not on the x axis numbers the curves.
    const int v2 = v1 == 0 ? 1 : 0;
    const int n2 = second ? r->vars[v2].count : 1;
    const bool probe = c->response == RESP_PROBE;
    if (probe && !c->probe) return 0;
    const Needed need = needed_blocks(c->response);
    eng_list_reserve(out, static_cast<int64_t>(first.count) * n2);
    PointScratch scratch;
    for (int j = 0; j < n2; ++j) {
        // Done before each curve, so that no phase state carries from the end of one curve into
        // the start of the next.
        eng_reset_phase();
        // A point is addressed by variable, not by axis, with -1 when there is no second variable.
        // With variable 1 on the x axis, i = 4 and j = 2 give the point {2, 4}.
        auto at = [&](int i) { return FmPoint{!second || v1 == 0 ? i : j, !second ? -1 : (v1 == 0 ? j : i)}; };
        auto visit = [&](int, const FmProbeData* d) { return source_point(c, need, d, scratch, out); };
        if (!fm_visit_points(c->system, c->run_name, probe ? 1 : need.count, probe ? &c->probe : need.name, first.count,
                             at, visit)) {
            // The partial list is released and the pointer cleared, so the caller is not left with
            // a dangling one.
            std::free(*out);
            *out = nullptr;
            return 0;
        }
    }
    return static_cast<int>(eng_list_length());
}

int rf_budget_reader(ExpressionContext* c, double** out) {
    fetch_chain(c);
    const EngRfServices& rf = eng_rf_services();
    // The solve comes last, so it is not run when an earlier condition already rules the budget
    // out.
    if (!c->run || !c->chain || c->nchain < 2 || !rf.find_stage || !solve_for_budget(c)) return 0;
    SystemRecord* s = c->run->system;
    const int32_t* n = c->chain;
    std::vector<int> stages;
    // Stage k lies between chain nodes k - 1 and k. Steps over elements that are not counted get
    // no point of their own, but k still numbers the chain.
    for (int k = 1; k < c->nchain; ++k)
        if (counted(rf.find_stage(s, n[k - 1], n[k]))) stages.push_back(k);
    if (stages.empty()) return 0;
    const int k0 = stages.front();
    // The input signal power, noise temperature and bandwidth from the first port record.
    FmProbeData b{};
    // With no usable record the signal power falls to 0, which turns the noise response into the
    // marker, and the engine's own TEMP and NBW are used.
    if (fm_read_probe(c->system, c->run_name, eng_totals_name(TOTALS_OTHERS), 0, -1, &b) != 0) b.count = -1;
    std::vector<TotalsPortRecord> recs;
    port_records(b.values, b.count, recs);
    const double psig = recs.empty() ? 0 : recs[0].v[PR_PIN];
    const double temp = recs.empty() ? eq_var(EQ_TEMP) : recs[0].v[PR_TEMP];
    const double nbw = recs.empty() ? eq_var(EQ_NBW) : recs[0].v[PR_NBW];
    // Output intercepts along the chain: 1/OIP3 of a cascade is the stage's own plus the previous
    // cascade's divided by the stage's gain.
    std::vector<double> inv_ip3(c->nchain, 0.0);
    if (c->response == RESP_IP3 || c->response == RESP_P1DB) {
        double prev = rf.stage_power(s, n[0], n[1], n[k0 - 1], n[k0 - 1]), v = 0;
        for (int k : stages) {
            const double pk = rf.stage_power(s, n[0], n[1], n[k - 1], n[k]);
            // The gain is the power after this stage over that after the previous counted one;
            // without two usable powers it is taken as 1.
            const double gain = prev > 0 && prev < kNoValue && pk < kNoValue ? pk / prev : 1.0;
            ElementRecord* e = rf.find_stage(s, n[k - 1], n[k]);
            // With 1/OIP3 of 0.1 so far, a gain of 4 and a stage of 0.05, the sum is 0.1 / 4 +
            // 0.05 = 0.075, an intercept of about 13.3.
            v = (gain > 0 ? v / gain : v) + (e ? e->inv_ip3 : 0);
            inv_ip3[k] = v;
            prev = pk;
        }
    }
    auto intercept = [&](int node_index) {
        const double v = node_index < c->nchain ? inv_ip3[node_index] : 0;
        // A reciprocal near zero means that nothing so far limits the path, and the test also
        // avoids dividing by zero.
        return v <= 1e-30 ? kNoValue : 1.0 / v;
    };
    auto value = [&](bool input, int k) -> bool {
        // The services take a start and an end node pair. For chain 1, 2, 3 and k = 2 these are
        // 1-2 and 2-3; the input point starts at the first counted stage and ends on its input
        // node taken twice.
        const int a1 = input ? n[k0 - 1] : n[0], b1 = input ? n[k0] : n[1];
        const int a2 = input ? n[k0 - 1] : n[k - 1], b2 = input ? n[k0 - 1] : n[k];
        switch (c->response) {
        case RESP_S: {
            // Maps indices 11, 12, 21 and 22 to entries 0 to 3 of the 2 x 2 matrix. Without
            // indices the result is -3, which is refused.
            const int at = 2 * c->first_index + c->second_index - 3;
            if (at < 0 || at > 3 || !rf.cascade_sparams) return false;
            Cd* m = rf.cascade_sparams(s, a1, b1, a2, b2);
            if (!m) return false;
            c->last_kind = 8;
            // Copied out first, because the matrix belongs to this caller and is freed before the
            // value is stored.
            const Cd x = m[at];
            std::free(m);
            return put(c, out, x.re, x.im);
        }
        case RESP_NF: return put(c, out, rf.cascade_noise_factor(s, a1, b1, a2, b2));
        case RESP_POUT: return put(c, out, rf.stage_power(s, a1, b1, a2, b2));
        case RESP_NOISE: {
            NoiseConditions at(temp, nbw);
            const double f = rf.cascade_noise_factor(s, a1, b1, a2, b2), po = rf.stage_power(s, a1, b1, a2, b2);
            return put(c, out, psig > 0 ? at.ktb() * f * po / psig : kNoValue);
        }
        case RESP_SNR: {
            NoiseConditions at(temp, nbw);
            return put(c, out, psig / (rf.cascade_noise_factor(s, a1, b1, a2, b2) * at.ktb()));
        }
        case RESP_IP3:
        case RESP_P1DB: {
            double ip3 = intercept(input ? 1 : k);
            if (c->response == RESP_P1DB && ip3 < kNoValue) ip3 /= eq_ip3_over_p1db();
            return put(c, out, ip3);
        }
        case RESP_FOUT:
            return eng_list_append(out, rf.node_frequency ? rf.node_frequency(s, input ? n[k0] : n[k]) : 0.0);
        default: return false;
        }
    };
    if (c->response == RESP_XAXIS || c->response == RESP_NAMES) {
        // One more point than there are stages, as point 0 is the input: three stages give 0, 1,
        // 2, 3.
        for (size_t i = 0; i <= stages.size(); ++i)
            if (!eng_list_append(out, static_cast<double>(i))) return 0;
        return static_cast<int>(stages.size() + 1);
    }
    if (!value(true, k0)) return 0;
    for (int k : stages)
        if (!value(false, k)) {
            std::free(*out);
            *out = nullptr;
            return 0;
        }
    return static_cast<int>(eng_list_length());
}

int rf_budget50_reader(ExpressionContext* c, double** out) {
    const EngRfServices& rf = eng_rf_services();
    if (!c->run || !c->run->system || !solve_for_budget(c)) return 0;
    SystemRecord* s = c->run->system;
    // Numbers the counted elements from 1. Each stands alone here, so unlike the chain budget
    // there is no point 0 for the input.
    int count = 0;
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (!counted(e)) continue;
        ++count;
        bool ok = true;
        const int n = e->nodes;
        switch (c->response) {
        case RESP_XAXIS:
        case RESP_NAMES: ok = eng_list_append(out, count); break;
        case RESP_S: {
            const int a = c->first_index, b = c->second_index;
            Cd* m = rf.totals_matrix ? rf.totals_matrix(e) : nullptr;
            if (!m) return 0;
            c->last_kind = 8;
            // The indices count ports from 1: with n = 3, S21 is entry 3. An element lacking the
            // port gets the marker, which keeps one value per element and the trace in step with
            // the x axis.
            const Cd x = a >= 1 && b >= 1 && a <= n && b <= n ? m[(a - 1) * n + (b - 1)] : Cd{kNoValue, 0};
            std::free(m);
            ok = put(c, out, x.re, x.im);
            break;
        }
        case RESP_NF: {
            int a = c->first_index, b = c->second_index;
            // If either index is missing, both are replaced by the path from port 1 to port 2.
            if (a == 0 || b == 0) a = 1, b = 2;
            ok = put(c, out, rf.totals_noise ? rf.totals_noise(e, a, b) : 1.0);
            break;
        }
        case RESP_IP3:
        case RESP_P1DB:
        case RESP_PSAT: {
            const double v = c->response == RESP_PSAT ? e->inv_psat : e->inv_ip3;
            // The element stores reciprocals, so 0.1 gives 10 and a value near zero means no
            // limit. Elements with three or more nodes are given none.
            double x = n >= 3 || v <= 1e-19 ? kNoValue : 1.0 / v;
            if (c->response == RESP_P1DB && x < kNoValue) x /= eq_ip3_over_p1db();
            ok = put(c, out, x);
            break;
        }
        default: return 0;
        }
        if (!ok) return 0;
    }
    return static_cast<int>(eng_list_length());
}

// Names follow the element list through the same filter as rf_budget50_reader, so name k belongs
// to its point k. Null without a system or when the list could not be made.
SysStringList* BudgetStageNames(AnalysisRun* run) {
    if (!run || !run->system) return nullptr;
    SystemRecord* s = run->system;
    SysStringList* l = eng_new_string_list(0);
    for (int i = 0; l && i < s->nrf; ++i) {
        if (!counted(s->rf[i])) continue;
        char name[9];
        // Labels are 8-character fields laid end to end, indexed by place in the element list and
        // not by stage: element 2 starts at character 16. The precision stops the read at the
        // field's end, and the width pads shorter names with blanks.
        std::snprintf(name, sizeof name, "%-8.8s", s->rf_labels ? s->rf_labels + 8 * i : "");
        eng_string_list_add(l, name);
    }
    return l;
}
