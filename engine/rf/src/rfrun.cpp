// The frequency-domain run of one RF source: every point of the source's variables solved, and
// per point the port matrices, noise, terminations and port quantities written to the results
// store as the fixed blocks the result readers take apart, with the tone table of a source with
// carriers, the spur table of a system with mixers and the values of its voltage probes.
#include <cmath>
#include <cstring>
#include <vector>

#include "engnames.h"
#include "eqsweep.h"
#include "extract.h"
#include "hostmsg.h"
#include "rfhost.h"
#include "rfmodel.h"
#include "rfnet.h"
#include "runhooks.h"
#include "sigstore.h"
#include "srcread.h"
#include "sysmsg.h"
#include "twoport.h"

namespace {

constexpr double kNoValue = 2e38;

struct Port {
    int number;  // from 1, in the order of the system's port statement
    int index;   // node index, the row in the port matrices
    NodeRecord* node;
};

std::vector<Port> ports_of(SystemRecord* s) {
    std::vector<Port> out;
    const int p = rf_port_count(s);
    for (int k = 0; k < s->nports; ++k)
        for (int i = 0; i < p; ++i)
            if (s->node_records[i]->number == s->ports[k]) out.push_back({k + 1, i, s->node_records[i]});
    return out;
}

// Sources take RS, loads RL; the first source gives P1, any further one P2. With ports_only the
// internal node voltages are left for later.
void terminate(SystemRecord* s, const std::vector<Port>& ports, double p1, double p2, bool ports_only) {
    bool first = true;
    for (const Port& pt : ports) {
        RfTerminal* t = rf_terminal(pt.node);
        if (rf_is_source(pt.node)) {
            t->termination = {rf_var(EQ_RS), 0};
            const double pav = first ? p1 : p2;
            t->excitation = {std::sqrt(4 * (pav > 0 ? pav : 0) / t->termination.re), 0};
            first = false;
        } else {
            t->termination = {rf_var(EQ_RL), 0};
            t->excitation = {0, 0};
        }
    }
    if (ports_only)
        rf_solve_ports(s);
    else
        rf_solve_system(s, 0, 0);
}

double available(const Port& pt, bool first_source, double p1, double p2) {
    if (!rf_is_source(pt.node)) return 0;
    return first_source ? p1 : p2;
}

// Power into the port's termination, or for a source port into the network.
double port_power(const Port& pt) {
    const RfTerminal* t = rf_terminal(pt.node);
    const Cd z = t->termination, v = t->voltage;
    if (z.re == 0 && z.im == 0) return 0;
    Cd y;
    CRECIP(&z, &y);
    if (!rf_is_source(pt.node)) return cabsq(v) * y.re;
    const Cd i = t->excitation - v * y;
    return v.re * i.re + v.im * i.im;
}

// Output intercept and saturation of a cascade at its end: 1/OIP3 accumulates each stage's own
// over the previous cascade's divided by the stage's gain; saturation is the lowest stage
// saturation carried to the output by the gain after it.
void cascade_compression(SystemRecord* s, double* ip3, double* psat) {
    *ip3 = *psat = kNoValue;
    const std::vector<int32_t> n = rf_budget_chain(s);
    if (n.size() < 2) return;
    std::vector<double> powers;
    std::vector<ElementRecord*> stages;
    double prev = rf_stage_power(s, n[0], n[1], n[0], n[0]);
    powers.push_back(prev);
    double v = 0;
    for (size_t k = 1; k < n.size(); ++k) {
        ElementRecord* e = rf_find_stage(s, n[k - 1], n[k]);
        if (!e || e->id == ELT_ID_PP_PSEUDO || (e->flags & EF_PROBE)) continue;
        const double pk = rf_stage_power(s, n[0], n[1], n[k - 1], n[k]);
        const double gain = prev > 0 && prev < kNoValue && pk < kNoValue ? pk / prev : 1.0;
        v = (gain > 0 ? v / gain : v) + e->inv_ip3;
        stages.push_back(e);
        powers.push_back(pk);
        prev = pk;
    }
    if (v > 1e-30) *ip3 = 1.0 / v;
    const double out = powers.back();
    for (size_t k = 0; k < stages.size(); ++k) {
        if (stages[k]->inv_psat <= 1e-30) continue;
        const double after = powers[k + 1] > 0 && out < kNoValue ? out / powers[k + 1] : 1.0;
        const double sat = after / stages[k]->inv_psat;
        if (sat < *psat) *psat = sat;
    }
}

// Everything one point leaves for the store.
struct PointData {
    double f = 0;
    std::vector<double> s, y, n, loads, others, tones, spurs, probes;
    std::vector<Cd> through;  // per port: S(port, first source)
    // Empty for the next point, keeping the room.
    void clear() {
        f = 0;
        for (std::vector<double>* b : {&s, &y, &n, &loads, &others, &tones, &spurs, &probes}) b->clear();
        through.clear();
    }
};

void put(std::vector<double>& out, const ComplexMatrix* m, int p) {
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) {
            out.push_back(m ? m->crow(i)[j].re : 0);
            out.push_back(m ? m->crow(i)[j].im : 0);
        }
}

struct Run {
    SystemRecord* s;
    RfSourceRecord* src;
    std::vector<Port> ports;
    std::vector<ElementRecord*> probes;  // voltage probes, in the run's value-probe order
    int source_index = 0;                // the first source port's row
    bool compression = false;
    std::vector<Cd> sp;  // a point's port S-parameters
    // Nothing of a point reads an internal node's voltage: only the last point's are made.
    bool ports_only = false;
};

bool solve(Run& r, double f, double p1, double p2, int noise) {
    if (!rf_solve_point(r.s, f, noise)) return false;
    terminate(r.s, r.ports, p1, p2, r.ports_only);
    return true;
}

bool point(Run& r, PointData& d) {
    SystemRecord* s = r.s;
    const int p = static_cast<int>(r.ports.size());
    const double p1 = rf_var(EQ_P1), p2 = rf_var(EQ_P2);
    d.f = rf_var(EQ_FREQ);
    if (!solve(r, d.f, p1, p2, 1)) return false;
    RfSystem* rs = rf_sys(s);
    // Each block at its final size at once: a sweep makes a row of these at every point.
    const size_t pp = 2 * static_cast<size_t>(p) * p;
    for (std::vector<double>* b : {&d.s, &d.y, &d.n}) b->reserve(pp);
    d.loads.reserve(2 * r.ports.size());
    d.others.reserve(PORT_RECORD_DOUBLES * r.ports.size());
    d.through.reserve(r.ports.size());
    d.probes.reserve(2 * r.probes.size());
    std::vector<Cd>& sp = r.sp;
    sp.resize(static_cast<size_t>(p) * p);
    if (!rf_port_sparams(s, sp.data())) return false;
    for (const Cd& c : sp) d.s.insert(d.s.end(), {c.re, c.im});
    put(d.y, rs->Yred, p);
    put(d.n, rs->Nred, p);
    double ip3 = kNoValue, psat = kNoValue;
    if (r.compression) cascade_compression(s, &ip3, &psat);
    bool first_source = true;
    for (const Port& pt : r.ports) {
        const RfTerminal* t = rf_terminal(pt.node);
        d.loads.insert(d.loads.end(), {t->termination.re, t->termination.im});
        const bool load = !rf_is_source(pt.node);
        const double pin = available(pt, first_source, p1, p2);
        if (!load) first_source = false;
        const double rec[PORT_RECORD_DOUBLES] = {static_cast<double>(pt.number),
                                                 static_cast<double>(pt.index),
                                                 rf_var(EQ_TEMP),
                                                 load ? ip3 : kNoValue,
                                                 load ? psat : kNoValue,
                                                 t->freq,
                                                 t->voltage.re,
                                                 t->voltage.im,
                                                 port_power(pt),
                                                 pin,
                                                 kNoValue,
                                                 rf_var(EQ_NBW)};
        d.others.insert(d.others.end(), rec, rec + PORT_RECORD_DOUBLES);
        d.through.push_back(sp[static_cast<size_t>(pt.index) * p + r.source_index]);
    }
    for (ElementRecord* e : r.probes) {
        NodeRecord* n = rf_pin_node(e, 0);
        const Cd v = n ? rf_terminal(n)->voltage : Cd{0, 0};
        d.probes.insert(d.probes.end(), {v.re, v.im});
    }
    if (s->nmixers > 0) {
        // The wanted product of every mixer at each output port.
        std::vector<int> orders;
        for (int i = 0; i < s->nrf; ++i)
            if ((s->rf[i]->flags & EF_MIXER) && s->rf[i]->nparams > 14) {
                orders.push_back(static_cast<int>(s->rf[i]->values[13]));
                orders.push_back(static_cast<int>(s->rf[i]->values[14]));
            }
        orders.resize(2 * static_cast<size_t>(s->nmixers), 0);
        for (const Port& pt : r.ports) {
            if (pt.number < 2) continue;
            d.spurs.insert(d.spurs.end(), {rf_terminal(pt.node)->freq, port_power(pt)});
            for (int o : orders) d.spurs.push_back(o);
        }
    }
    return true;
}

// The output tones of a source with carriers, and their third-order products at each output.
bool tones(Run& r, PointData& d) {
    const CarrierTable& c = r.src->carriers;
    if (c.count == 0) return true;
    const double f0 = rf_var(EQ_FREQ), p1 = rf_var(EQ_P1);
    struct Tone {
        double f, p;
    };
    std::vector<std::vector<Tone>> at(r.ports.size());
    std::vector<double> ip3(r.ports.size(), kNoValue);
    for (int k = 0; k < c.count; ++k) {
        rf_begin_sweep();
        rf_set_var(EQ_P1, c.levels[2 * k]);
        if (!solve(r, c.freqs[k], c.levels[2 * k], 0, 0)) return false;
        double psat = 0;
        if (r.compression) cascade_compression(r.s, &ip3[0], &psat);
        for (size_t q = 0; q < r.ports.size(); ++q) {
            if (r.ports[q].number < 2) continue;
            at[q].push_back({rf_terminal(r.ports[q].node)->freq, port_power(r.ports[q])});
            if (r.compression) ip3[q] = ip3[0];
        }
    }
    rf_set_var(EQ_P1, p1);
    rf_begin_sweep();
    if (!solve(r, f0, p1, rf_var(EQ_P2), 1)) return false;
    for (size_t q = 0; q < r.ports.size(); ++q) {
        if (r.ports[q].number < 2) continue;
        std::vector<Tone> out = at[q];
        if (ip3[q] < kNoValue)
            for (const Tone& a : at[q])
                for (const Tone& b : at[q])
                    if (&a != &b) out.push_back({2 * a.f - b.f, a.p * a.p * b.p / (ip3[q] * ip3[q])});
        for (const Tone& t : out) d.tones.insert(d.tones.end(), {t.f, t.p});
    }
    return true;
}

// The group delay of a point d, by the difference of the through phase between its neighbours
// a and b along the first variable (FREQ).
void group_delay(PointData& d, const PointData& a, const PointData& b) {
    const double df = b.f - a.f;
    for (size_t q = 0; q < d.through.size(); ++q) {
        const Cd x = a.through[q], y = b.through[q];
        // arg(y / x): the phase step between the two points.
        const double step = std::atan2(y.im * x.re - y.re * x.im, y.re * x.re + y.im * x.im);
        d.others[q * PORT_RECORD_DOUBLES + 2 + PR_GD] = df != 0 ? -step / (rf_twopi() * df) : kNoValue;
    }
}

bool write(const PointData& d, const int* idx, int nvars, int mixers) {
    if (fm_set_point(nvars, idx) != 0) return false;
    const std::vector<double>* blocks[] = {&d.s, &d.y, &d.n, &d.loads, &d.others, &d.tones, &d.spurs};
    for (int k = 0; k < 7; ++k) {
        int64_t pos = 0;
        const double fc = k == TOTALS_SPURS ? mixers : d.f;
        if (!blocks[k]->empty() &&
            fm_store_write(k, static_cast<int64_t>(blocks[k]->size()), blocks[k]->data(), &pos, 0, fc, 8) != 0)
            return false;
    }
    for (size_t k = 0; 2 * k < d.probes.size(); ++k) {
        int64_t pos = 0;
        if (fm_store_write(TOTALS_COUNT + static_cast<int>(k), 2, &d.probes[2 * k], &pos, 0, d.f, 8) != 0) return false;
    }
    return true;
}

// Applies the source's value of variable k at index i (carriers follow).
void apply(Run& r, int k, int i) { eq_apply_sweep_point(&r.src->vars[k], nullptr, i, &r.src->carriers); }

int source_run(SystemRecord* s, RfSourceRecord* src) {
    Run r{s, src, {}, {}, 0, false, {}};
    for (int i = 0; i < s->nrf; ++i)
        if (s->rf[i]->id == ELT_VP) {
            SysAddValueProbe(s->rf[i], 0, UNIT_V);
            r.probes.push_back(s->rf[i]);
        }
    if (sys_begin_run_block() != 0) return 1;
    for (int i = 0; i < s->nrf; ++i) elt_prepare(s->rf[i]);
    elt_run_error = 0;
    if (!rf_prepare_system(s)) {
        SysReportMessage(EM_ANALYSIS, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return 1;
    }
    r.ports = ports_of(s);
    for (const Port& pt : r.ports)
        if (rf_is_source(pt.node)) {
            r.source_index = pt.index;
            break;
        }
    r.compression = (s->flags & 0x11) == 0x11;
    r.ports_only = r.probes.empty() && !r.compression;
    eq_run_error = 0;
    eq_apply_block_values(src->spec, &src->carriers);
    const int nvars = src->nvars > 2 ? 2 : src->nvars;
    const int n1 = nvars > 0 ? src->vars[0].count : 1, n2 = nvars > 1 ? src->vars[1].count : 1;
    const bool freq_first = nvars > 0 && src->vars[0].var == EQ_FREQ;
    int result = 0, done = 0;
    // A point is written once the next one is solved, its group delay needing both neighbours:
    // three points are kept, their room reused from point to point.
    PointData kept[3];
    auto at = [&](int i) -> PointData& { return kept[i % 3]; };
    for (int j = 0; j < n2 && result == 0; ++j) {
        if (nvars > 1) apply(r, 1, j);
        // Point k of the row to the store, once its neighbours are solved.
        auto finish = [&](int k) {
            if (freq_first && n1 >= 2) group_delay(at(k), at(k == 0 ? 0 : k - 1), at(k + 1 == n1 ? k : k + 1));
            const int idx[2] = {k, j};
            if (!write(at(k), idx, nvars, s->nmixers)) result = 1;
            sys_report_point_progress(++done, n1 * n2);
        };
        for (int i = 0; i < n1 && result == 0; ++i) {
            if (nvars > 0) apply(r, 0, i);
            // A variable other than the frequency can change any element.
            if (!freq_first || (i == 0 && nvars > 1)) rf_begin_sweep();
            PointData& d = at(i);
            d.clear();
            if (eq_run_error || !point(r, d) || !tones(r, d))
                result = 1;
            else if (sys_stop_requested())
                result = 3;
            else if (i > 0)
                finish(i - 1);
        }
        if (result == 0 && n1 > 0) finish(n1 - 1);
    }
    // The node records hold every voltage of the last point solved, as a full solution leaves them.
    if (r.ports_only && result != 1 && n1 * n2 > 0) rf_propagate_voltages(s, 0, 0);
    eq_restore_block_values(src->spec, &src->carriers);
    return result;
}

bool solve_source_point(SystemRecord* s, RfSourceRecord* src) {
    elt_run_error = 0;
    if (!rf_prepare_system(s)) return false;
    Run r{s, src, ports_of(s), {}, 0, false, {}};
    eq_apply_block_values(src->spec, &src->carriers);
    if (src->nvars > 0) apply(r, 0, 0);
    rf_begin_sweep();
    const bool ok = solve(r, rf_var(EQ_FREQ), rf_var(EQ_P1), rf_var(EQ_P2), 1);
    eq_restore_block_values(src->spec, &src->carriers);
    return ok;
}

double node_frequency(SystemRecord* s, int number) {
    for (int i = 0; i < s->nnodes; ++i)
        if (s->node_records[i]->number == number) return rf_terminal(s->node_records[i])->freq;
    return 0;
}

void impulse_progress(const char* text) { SysReportProgress(nullptr, 1, text); }

}  // namespace

void rf_install_run_services() {
    EngRfServices svc{};
    svc.source_run = source_run;
    svc.solve_source_point = solve_source_point;
    svc.find_stage = rf_find_stage;
    svc.cascade_sparams = rf_cascade_sparams;
    svc.cascade_noise_factor = rf_cascade_noise_factor;
    svc.stage_power = rf_stage_power;
    svc.node_frequency = node_frequency;
    svc.totals_matrix = rf_totals_matrix;
    svc.totals_noise = rf_totals_noise;
    svc.noise_factor = ma_noise_factor;
    eng_set_rf_services(&svc);
    rf_host.stop_poll = sys_stop_requested;
    rf_host.progress = impulse_progress;
}
