#include "rfimpulse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "eqvars.h"
#include "fft.h"
#include "hostmsg.h"
#include "rfhost.h"
#include "rfmodel.h"
#include "rfnet.h"
#include "sysmsg.h"

namespace {

constexpr Cd kZero{0, 0};

char* dup_text(const char* t) {
    if (!t) return nullptr;
    auto* c = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(t) + 1)));
    if (c) std::strcpy(c, t);
    return c;
}

// The 8-character label of an element of s, without trailing blanks.
char* label_of(SystemRecord* s, const ElementRecord* e) {
    char buf[9] = "";
    for (int i = 0; i < s->nrf && s->rf_labels; ++i)
        if (s->rf[i] == e) {
            std::memcpy(buf, s->rf_labels + 8 * i, 8);
            buf[8] = 0;
            for (int k = 7; k >= 0 && buf[k] == ' '; --k) buf[k] = 0;
        }
    return dup_text(buf);
}

// Probes are registered once per run, the first time they are met.
void register_probe(ElementRecord* e) {
    if (!(e->state & 0x4000)) return;
    SysAddWaveProbe(e, 0, 3);
    const ProbeList* list = sys_wave_probes(sys_current_run());
    e->reserved2[0] = list ? list->count - 1 : 0;
    e->state &= ~0x4000u;
}

struct Named {
    char* probe_name = nullptr;
    int32_t probe_id = 0;
    char* name = nullptr;
};

Named name_node(SystemRecord* s, NodeRecord* n) {
    Named r;
    if (n->flags & NF_PROBE) {
        for (int c = 0; c < n->nconn; ++c) {
            ElementRecord* e = n->conn[c].element;
            if (!e || e->id != 135) continue;
            register_probe(e);
            std::free(r.probe_name);
            std::free(r.name);
            r.probe_name = dup_text(e->probe);
            r.probe_id = e->reserved2[0];
            r.name = label_of(s, e);
        }
    } else if (n->nconn > 0 && n->conn[0].element) {
        r.name = label_of(s, n->conn[0].element);
    }
    return r;
}

struct NodeRef {
    SystemRecord* s;
    NodeRecord* n;
};
struct ElementRef {
    SystemRecord* s;
    ElementRecord* e;
};

bool has_probes(SystemRecord* s) {
    for (int i = 0; i < s->nrf; ++i) {
        if (s->rf[i]->flags & EF_PROBE) return true;
        if (rf_is_nested(s->rf[i]) && has_probes(rf_nested(s->rf[i]))) return true;
    }
    return false;
}

void flagged_nodes(SystemRecord* s, std::vector<NodeRef>& out, bool nested) {
    for (int i = 0; i < s->nnodes; ++i) {
        NodeRecord* n = s->node_records[i];
        if (!(n->flags & NF_PROBE)) continue;
        if (!nested && rf_is_load(n)) continue;
        out.push_back({s, n});
    }
    for (int i = 0; i < s->nrf; ++i)
        if (rf_is_nested(s->rf[i])) flagged_nodes(rf_nested(s->rf[i]), out, true);
}

void flagged_elements(SystemRecord* s, std::vector<ElementRef>& out) {
    for (int i = 0; i < s->nrf; ++i) {
        if (s->rf[i]->id == 105) out.push_back({s, s->rf[i]});
        if (rf_is_nested(s->rf[i])) flagged_elements(rf_nested(s->rf[i]), out);
    }
}

Cd voltage(NodeRecord* n) { return n ? rf_terminal(n)->voltage : kZero; }

SampledResponse* new_response() { return static_cast<SampledResponse*>(eng_calloc(1, sizeof(SampledResponse))); }

SampledResponse** new_responses(int n) {
    auto** r = static_cast<SampledResponse**>(eng_calloc(n > 0 ? n : 1, sizeof(SampledResponse*)));
    for (int i = 0; r && i < n; ++i) r[i] = new_response();
    return r;
}

void free_response(SampledResponse* r) {
    if (!r) return;
    std::free(r->samples);
    std::free(r->second);
    std::free(r);
}

void free_responses(SampledResponse** r, int n) {
    if (!r) return;
    for (int i = 0; i < n; ++i) free_response(r[i]);
    std::free(r);
}

// Halves exchanged (baseband order) and scaled, inverse transform, trimmed.
void to_response(std::vector<Cd>& spec, int n, double scale, SampledResponse* out, int report, const char* name,
                 int line, bool noise, double fc) {
    const int half = n / 2;
    for (int m = 0; m < half; ++m) {
        const Cd a = spec[m], b = spec[m + half];
        spec[m] = b * scale;
        spec[m + half] = a * scale;
    }
    const int sign = -1;
    CFFT2(spec.data(), &n, &sign);
    const int m = rf_impulse_length(spec.data(), n, report, name, line);
    std::free(out->samples);
    std::free(out->second);
    out->samples = static_cast<Cd*>(eng_calloc(m, sizeof(Cd)));
    out->second = static_cast<Cd*>(eng_calloc(m, sizeof(Cd)));
    if (!out->samples || !out->second) return;
    out->count = m;
    std::memcpy(out->samples, spec.data(), sizeof(Cd) * m);
    if (!noise) return;
    for (int k = 0; k < m; ++k) {
        if (fc == 0) {
            out->second[k] = {eng_gauss(), 0};
        } else {
            const double re = eng_gauss() / std::sqrt(2.0);
            out->second[k] = {re, eng_gauss() / std::sqrt(2.0)};
        }
    }
}

bool stopped() { return rf_host.stop_poll && rf_host.stop_poll(); }

}  // namespace

int rf_impulse_length(const Cd* h, int n, int report, const char* name, int line) {
    (void)name;
    const int half = n / 2;
    double peak = 0;
    for (int m = 0; m < half; ++m)
        if (cabsq(h[m]) > peak) peak = cabsq(h[m]);
    int count = 0;
    const double limit = rf_var(EQ_MAX_RATIO);
    for (int k = half; k >= 1; --k) {
        if (k + 1 >= n) continue;
        const double here = cabsq(h[k]);
        if (!(cabsq(h[k - 1]) < here && cabsq(h[k + 1]) < here)) continue;
        const double r = std::sqrt(here / peak);
        if (r > limit) {
            if (count == 0 && report) {
                char t[32];
                std::snprintf(t, sizeof t, "%.2e", r);
                SysReportMessage(EM_IMPULSE_RATIO, line, SYSMSG_KIND_ERROR, t, nullptr, nullptr);
            }
            return k + 1;  // up to and with the maximum itself
        }
        ++count;
    }
    return 1;
}

int rf_impulse_response(SystemRecord* s, ImpulseResult* result, double ts, double fc) {
    const double min_bw = rf_var(EQ_MIN_BW);
    const int line = s->nrf > 0 ? s->rf[0]->line : 0;
    char t[96];
    // A bandwidth that is not positive would leave a one-point response without a word.
    if (!(min_bw > 0) || 0.5 / ts < min_bw) {
        std::snprintf(t, sizeof t, "%.2e sec.", ts);
        SysReportMessage(EM_MIN_BW_ALIASING, line, SYSMSG_KIND_ERROR, t, nullptr, nullptr);
        return 1;
    }
    const double n0 = std::ceil(10.0 / (ts * min_bw));
    if (n0 > 1048576.0) {
        std::snprintf(t, sizeof t, "%.2e Hz", 1.0 / ts);
        SysReportMessage(EM_IMPULSE_LONG, line, SYSMSG_KIND_ERROR, t, "524288", nullptr);
        return 1;
    }
    int n = 1;
    while (n < n0) n *= 2;

    rf_alloc_analysis(s, 0, 0);
    const int p = rf_port_count(s);
    std::vector<NodeRecord*> ins, outs;
    for (int i = 0; i < p; ++i) {
        NodeRecord* node = s->node_records[i];
        RfTerminal* term = rf_terminal(node);
        if (rf_is_source(node)) {
            term->termination = {rf_var(EQ_RS), 0};
            ins.push_back(node);
        } else if (node->flags & RFN_PORT) {
            term->termination = {rf_var(EQ_RL), 0};
            outs.push_back(node);
        }
    }
    const int nin = static_cast<int>(ins.size()), nout = static_cast<int>(outs.size());
    result->inputs = nin;
    result->outputs = nout;
    result->out = static_cast<OutputResponse**>(eng_calloc(nout > 0 ? nout : 1, sizeof(OutputResponse*)));
    for (int j = 0; j < nout; ++j) {
        auto* o = result->out[j] = static_cast<OutputResponse*>(eng_calloc(1, sizeof(OutputResponse)));
        const Named nm = name_node(s, outs[j]);
        o->probe_name = nm.probe_name;
        o->probe_id = nm.probe_id;
        o->name = nm.name;
        o->responses = new_responses(nin);
        o->noise = new_response();
    }
    std::vector<NodeRef> pnodes;
    std::vector<ElementRef> pps;
    if (has_probes(s)) {
        flagged_nodes(s, pnodes, false);
        flagged_elements(s, pps);
    }
    auto new_probe = [&](char* probe, int32_t id, char* name, bool two) {
        auto* r = static_cast<ProbeResponse*>(eng_calloc(1, sizeof(ProbeResponse)));
        r->probe_name = probe;
        r->probe_id = id;
        r->name = name;
        r->carrier = fc;
        r->sampling_time = ts;
        r->responses = new_responses(nin);
        if (two) r->second = new_responses(nin);
        return r;
    };
    result->node_probes = static_cast<int>(pnodes.size());
    result->node = static_cast<ProbeResponse**>(eng_calloc(pnodes.size() + 1, sizeof(ProbeResponse*)));
    for (size_t i = 0; i < pnodes.size(); ++i) {
        const Named nm = name_node(pnodes[i].s, pnodes[i].n);
        result->node[i] = new_probe(nm.probe_name, nm.probe_id, nm.name, false);
    }
    result->element_probes = static_cast<int>(pps.size());
    result->element = static_cast<ProbeResponse**>(eng_calloc(pps.size() + 1, sizeof(ProbeResponse*)));
    for (size_t i = 0; i < pps.size(); ++i) {
        ElementRecord* e = pps[i].e;
        register_probe(e);
        result->element[i] = new_probe(dup_text(e->probe), e->reserved2[0], label_of(pps[i].s, e), true);
    }

    // Spectra: [output][input], [output] noise, [probe node][input], [pp][input][2].
    const size_t N = static_cast<size_t>(n);
    std::vector<std::vector<Cd>> spec(static_cast<size_t>(nout) * nin, std::vector<Cd>(N, kZero));
    std::vector<std::vector<Cd>> noise(nout, std::vector<Cd>(N, kZero));
    std::vector<std::vector<Cd>> pspec(pnodes.size() * nin, std::vector<Cd>(N, kZero));
    std::vector<std::vector<Cd>> ppspec(pps.size() * nin * 2, std::vector<Cd>(N, kZero));
    auto pp_node = [&](size_t i, int pin) { return pps[i].e->nodes > pin ? rf_pin_node(pps[i].e, pin) : nullptr; };

    rf_set_var(EQ_P1, 0);
    rf_set_var(EQ_P2, 0);
    const double df = 1.0 / (n * ts);
    const int half = n / 2;
    rf_run.noise_switch = 1;
    rf_run.eval_mask = 0x80000001u;
    double f = fc - half * df;
    std::snprintf(t, sizeof t, "Computing impulse response using %ld frequency points", static_cast<long>(n));
    if (rf_host.progress) rf_host.progress(t);

    int code = 0;
    bool stop = false;
    for (int k = 0; k < n; ++k) {
        const uint32_t need = s->family & rf_run.eval_mask;
        if (fc == 0 && k > half) {
            for (auto* group : {&spec, &pspec, &ppspec})
                for (auto& v : *group) v[k] = conj(v[n - k]);
            for (auto& v : noise) v[k] = {v[n - k].re, 0};
            continue;
        }
        if (need == 0) {
            for (int j = 0; j < nout; ++j)
                for (int i = 0; i < nin; ++i) spec[j * nin + i][k] = voltage(outs[j]);
            for (size_t q = 0; q < pnodes.size(); ++q)
                for (int i = 0; i < nin; ++i) pspec[q * nin + i][k] = voltage(pnodes[q].n);
            for (size_t q = 0; q < pps.size(); ++q)
                for (int i = 0; i < nin; ++i) {
                    ppspec[(q * nin + i) * 2][k] = voltage(pp_node(q, 0));
                    ppspec[(q * nin + i) * 2 + 1][k] = voltage(pp_node(q, 2));
                }
            for (auto& v : noise) v[k] = {v[0].re, 0};
            continue;
        }
        rf_set_var(EQ_FREQ, f);
        rf_reset_flags(s);
        rf_source_setup(s, nullptr, 2, 0);
        rf_eval_system(s, 0, 0, 0);
        if (elt_run_error) {
            code = 1;
            break;
        }
        if (stopped()) {
            stop = true;
            break;
        }
        rf_reduce_system(s, 0, 0);
        rf_noise_system(s, 2);
        f += df;
        if (k == 0) rf_run.eval_mask = 1;
        for (int i = 0; i < nin; ++i) {
            RfTerminal* term = rf_terminal(ins[i]);
            term->excitation = {(nout > 0 ? 2.0 : 1.0) / term->termination.re, 0};
            rf_solve_system(s, 0, 0);
            for (int j = 0; j < nout; ++j) spec[j * nin + i][k] = voltage(outs[j]);
            for (size_t q = 0; q < pnodes.size(); ++q) pspec[q * nin + i][k] = voltage(pnodes[q].n);
            for (size_t q = 0; q < pps.size(); ++q) {
                ppspec[(q * nin + i) * 2][k] = voltage(pp_node(q, 0));
                ppspec[(q * nin + i) * 2 + 1][k] = voltage(pp_node(q, 2));
            }
            term->excitation = kZero;
        }
        for (int j = 0; j < nout; ++j) {
            const double pn = std::fabs(rf_output_noise(outs[j], s));
            noise[j][k] = {std::sqrt(pn * rf_terminal(outs[j])->termination.re * n * df), 0};
        }
    }

    const double scale = 1.0 / n;
    if (!stop) {
        for (int i = 0; i < nin; ++i) {
            if (i == 0 && stopped()) {
                stop = true;
                break;
            }
            for (int j = 0; j < nout; ++j)
                to_response(spec[j * nin + i], n, scale, result->out[j]->responses[i], 1, result->out[j]->name, line,
                            false, fc);
            for (size_t q = 0; q < pnodes.size(); ++q)
                to_response(pspec[q * nin + i], n, scale, result->node[q]->responses[i], 1, result->node[q]->name, line,
                            false, fc);
            for (size_t q = 0; q < pps.size(); ++q) {
                to_response(ppspec[(q * nin + i) * 2], n, scale, result->element[q]->responses[i], 1,
                            result->element[q]->name, line, false, fc);
                to_response(ppspec[(q * nin + i) * 2 + 1], n, scale, result->element[q]->second[i], 1,
                            result->element[q]->name, line, false, fc);
            }
            if (code == 1 || stopped()) {
                stop = true;
                break;
            }
        }
    }
    if (!stop)
        for (int j = 0; j < nout; ++j) {
            if (code == 1 || stopped()) break;
            to_response(noise[j], n, scale, result->out[j]->noise, 0, nullptr, line, true, fc);
        }
    return code;
}

void rf_impulse_free(ImpulseResult* r) {
    if (!r) return;
    for (int j = 0; r->out && j < r->outputs; ++j) {
        OutputResponse* o = r->out[j];
        if (!o) continue;
        std::free(o->probe_name);
        std::free(o->name);
        free_responses(o->responses, r->inputs);
        free_response(o->noise);
        std::free(o);
    }
    for (int pass = 0; pass < 2; ++pass) {
        ProbeResponse** list = pass == 0 ? r->node : r->element;
        const int count = pass == 0 ? r->node_probes : r->element_probes;
        for (int i = 0; list && i < count; ++i) {
            ProbeResponse* q = list[i];
            if (!q) continue;
            std::free(q->probe_name);
            std::free(q->name);
            free_responses(q->responses, r->inputs);
            free_responses(q->second, r->inputs);
            std::free(q);
        }
        std::free(list);
    }
    std::free(r->out);
    *r = ImpulseResult{};
}
