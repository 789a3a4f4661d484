// The RF subsystem block: a group of RF elements inside a time-domain system runs as a linear
// filter from every input to every output, with the group's noise shaped by its noise impulse
// response; voltage and power probes inside the group are computed the same way. The impulse
// responses are computed on the first productive call of each point, at the inputs' sampling time
// and the lowest input carrier.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "blkutil.h"
#include "datblock.h"
#include "dfsystem.h"
#include "eltdesc.h"
#include "probeout.h"
#include "rfhost.h"
#include "rfimpulse.h"
#include "rfnet.h"
#include "system.h"

namespace {

// A FIR record: taps and a delay line of the last n values, newest at head and head + n.
struct Fir {
    int n = 0;
    // Borrowed from the response given to set, so the ImpulseResult that owns the samples must
    // outlive this record.
    const Cd* taps = nullptr;
    // Holds 2n values, each stored twice, so that sum can read n values backwards without
    // wrapping.
    std::vector<Cd> delay;
    int head = 0;

    // A null or empty response leaves n at 0, which turns push into a no-op and makes sum return
    // zero. The values in `initial` are pushed in order, so its last entry becomes the newest in
    // the delay line.
    void set(const SampledResponse* r, const Cd* initial = nullptr) {
        n = r && r->count > 0 ? r->count : 0;
        taps = n ? r->samples : nullptr;
        delay.assign(static_cast<size_t>(2 * (n > 0 ? n : 1)), Cd{0, 0});
        for (int i = 0; initial && i < n; ++i) push(initial[i]);
    }
    void push(Cd x) {
        if (n == 0) return;
        // For n = 3 the head runs 1, 2, 0, 1 and so on. With head at 1 the newest value is at
        // index 4, the one before it at 3 and the oldest at 2, so sum reads 4, 3, 2 in a straight
        // line.
        head = head + 1 == n ? 0 : head + 1;
        delay[static_cast<size_t>(head)] = x;
        delay[static_cast<size_t>(head + n)] = x;
    }
    // The sum over j of taps[j] times the value j steps back.
    Cd sum() const {
        Cd y{0, 0};
        const Cd* d = delay.data() + head + n;
        for (int j = 0; j < n; ++j) y = y + taps[j] * d[-j];
        return y;
    }
};

// One output of the group: a filter for each input and one for noise, whose sums are added to give
// the output sample.
struct OutputRecord {
    int probe = -1;  // its number when the output is also a probe
    std::vector<Fir> inputs;
    Fir noise;
};

// A probe inside the group. It keeps its own sample count, carrier and sampling time because no
// output wire carries its values. `second` is filled for power probes only, which record two
// complex quantities per sample.
struct ProbeRecord {
    int probe = -1;
    int64_t index = 0;  // the next sample's number
    double carrier = 0, ts = 0;
    std::vector<Fir> first, second;
};

// Owns the impulse responses together with the filters whose taps point into them, so both have to
// be released together, through rfsub_free_filters.
struct RfSubsystemFilters {
    ImpulseResult result{};
    std::vector<OutputRecord> outputs;
    std::vector<ProbeRecord> values, powers;
};

// Finds a probe by exact name in the current run's list; a null or unknown name gives -1, which
// the callers take as "do not record".
int probe_number(const char* name) {
    for (int i = 0; name && i < df_probe_count(); ++i)
        if (std::strcmp(df_probe_name(i), name) == 0) return i;
    return -1;
}

void rfsub_free_filters(RfSubsystemFilters* f) {
    if (!f) return;
    rf_impulse_free(&f->result);
    delete f;
}

// The filters over the impulse responses just computed.
void make_filters(RfSubsystemFilters* f) {
    const ImpulseResult& r = f->result;
    f->outputs.resize(static_cast<size_t>(r.outputs));
    for (int o = 0; o < r.outputs; ++o) {
        OutputRecord& rec = f->outputs[static_cast<size_t>(o)];
        const OutputResponse* out = r.out[o];
        rec.probe = out->probe_name ? probe_number(out->probe_name) : -1;
        rec.inputs.resize(static_cast<size_t>(r.inputs));
        for (int i = 0; i < r.inputs; ++i) rec.inputs[static_cast<size_t>(i)].set(out->responses[i]);
        rec.noise.set(out->noise, out->noise ? out->noise->second : nullptr);
    }
    // Pass 0 builds the voltage probes from the node responses, pass 1 the power probes from the
    // element responses with their second set of filters.
    for (int pass = 0; pass < 2; ++pass) {
        const bool power = pass == 1;
        const int count = power ? r.element_probes : r.node_probes;
        std::vector<ProbeRecord>& list = power ? f->powers : f->values;
        list.resize(static_cast<size_t>(count));
        for (int p = 0; p < count; ++p) {
            const ProbeResponse* src = (power ? r.element : r.node)[p];
            ProbeRecord& rec = list[static_cast<size_t>(p)];
            rec.probe = probe_number(src->probe_name);
            rec.carrier = src->carrier;
            rec.ts = src->sampling_time;
            rec.first.resize(static_cast<size_t>(r.inputs));
            if (power) rec.second.resize(static_cast<size_t>(r.inputs));
            for (int i = 0; i < r.inputs; ++i) {
                rec.first[static_cast<size_t>(i)].set(src->responses[i]);
                if (power) rec.second[static_cast<size_t>(i)].set(src->second[i]);
            }
        }
    }
}

// The input samples turned from their carrier onto `carrier` at sample m, convolved.
Cd convolve(ElementRecord* e, std::vector<Fir>& firs, int64_t m, double carrier, double ts, bool always_rotate) {
    // Every call pushes one value into each filter, so a given set of filters must be convolved
    // exactly once per sample.
    Cd y{0, 0};
    for (int k = 0; k < e->inputs && k < static_cast<int>(firs.size()); ++k) {
        const DataflowWire* in = blk_in(e, k);
        Cd r{1, 0};
        const double diff = in->carrier - carrier;
        if (always_rotate || !eng_fequal(diff, 0)) {
            // The angle is 2 pi times m, the carrier difference and the sampling time: at m = 3,
            // 1000 Hz and 1e-4 s it is 2 pi x 0.3, about 1.88 radians.
            const double theta = eq_twopi * static_cast<double>(m) * diff * ts;
            r = {std::cos(theta), std::sin(theta)};
        }
        Fir& f = firs[static_cast<size_t>(k)];
        // An ended input feeds zeros, so the tail of its impulse response still runs out while
        // other inputs go on.
        f.push(in->count > 0 ? wire_get(in, 0) * r : Cd{0, 0});
        y = y + f.sum();
    }
    return y;
}

bool rfsub_output_sample(ElementRecord* e, RfSubsystemFilters* f, int o) {
    DataflowWire* w = blk_out(e, o);
    OutputRecord& rec = f->outputs[static_cast<size_t>(o)];
    // Read before wire_put, so it is the number of the sample about to be written; it sets both
    // the carrier rotation and the probe position.
    const int64_t m = w->produced;
    Cd y = convolve(e, rec.inputs, m, w->carrier, w->ts, false);
    // At zero carrier the noise is one real draw. On a carrier it has two parts, each scaled by
    // 1/sqrt(2), so that the mean power of the complex value equals that of a single draw.
    if (w->carrier == 0) {
        rec.noise.push(Cd{eng_gauss(), 0});
    } else {
        const double g1 = eng_gauss(), g2 = eng_gauss();
        rec.noise.push(Cd{g1 / std::sqrt(2.0), g2 / std::sqrt(2.0)});
    }
    y = y + rec.noise.sum();
    if (rec.probe >= 0) {
        // Positions count real numbers, two per complex sample, so sample 5 starts at position 10.
        int64_t position = 2 * m;
        const double v[2] = {y.re, y.im};
        if (fm_write_probe(rec.probe, 2, v, &position, w->ts, w->carrier, WF_COMPLEX)) {
            e->state |= ST_ERROR;
            return false;
        }
    }
    wire_put(w, y);
    return true;
}

// Filters one sample for a probe and writes it. The filters and the index advance even when the
// probe has no number, which keeps them in step with the inputs.
bool rfsub_probe_sample(ElementRecord* e, ProbeRecord& p, bool power) {
    const Cd a = convolve(e, p.first, p.index, p.carrier, p.ts, power);
    double v[4] = {a.re, a.im, 0, 0};
    if (power) {
        const Cd b = convolve(e, p.second, p.index, p.carrier, p.ts, true);
        v[2] = b.re;
        v[3] = b.im;
    }
    // A power probe writes two complex values a sample, so its sample 5 starts at position 20; a
    // voltage probe writes one, starting at 10.
    const int width = power ? 4 : 2;
    int64_t position = width * p.index;
    if (p.probe >= 0 && fm_write_probe(p.probe, width, v, &position, p.ts, p.carrier, WF_COMPLEX)) {
        e->state |= ST_ERROR;
        return false;
    }
    ++p.index;
    return true;
}

// Has to come after all outputs and probes are computed, because each convolve reads sample 0 of
// the same inputs. Inputs that have ended and are empty are skipped.
void consume_one(ElementRecord* e) {
    for (int k = 0; k < e->inputs; ++k)
        if (DataflowWire* in = blk_in(e, k); in->count > 0) wire_consume(in);
    e->state |= ST_PRODUCED;
}

// A fresh member of a feedback loop breaks the loop with one zero sample on every output.
void rfsub_first_sample(ElementRecord* e) {
    double ts = 0, fc = 0;
    // Rate and carrier come from the first input that is not preloaded.
    for (int k = 0; k < e->inputs; ++k)
        if (const DataflowWire* in = blk_in(e, k); !(in->flags & WF_PRELOADED)) {
            ts = in->ts;
            fc = in->carrier;
            break;
        }
    eq_set_value(static_cast<int>(EQ_IDX_FREQ) + EQ_SAMP_TIM, ts);
    // All outputs are reserved before any is written, so a failed reservation leaves no output a
    // sample ahead of the others.
    for (int o = 0; o < e->outputs; ++o) {
        blk_reserve_output(e, o, 1);
        if (!(e->state & ST_RESERVED)) return;
    }
    for (int o = 0; o < e->outputs; ++o) {
        DataflowWire* w = blk_out(e, o);
        set_rate(w, ts, fc);
        wire_put(w, Cd{0, 0});
    }
    consume_one(e);
}

// Makes one sample per output and probe in each productive call. The filters live in e->block from
// the first such call until the call that finds ST_ENDED set, which frees them.
void rfsub_calc(ElementRecord* e) {
    auto* f = static_cast<RfSubsystemFilters*>(e->block);
    if (e->state & ST_ENDED) {
        rfsub_free_filters(f);
        e->block = nullptr;
        return;
    }
    if (!blk_sync_rates(e)) return;
    int ended = 0, largest = 0;
    for (int k = 0; k < e->inputs; ++k) {
        const DataflowWire* in = blk_in(e, k);
        if (!in) return;
        // An empty input makes the block wait unless its stream has ended; an ended one is counted
        // and later treated as zeros.
        if (in->count == 0) {
            if (!(in->flags & WF_END)) {
                e->state |= ST_WAITING;
                return;
            }
            ++ended;
        }
        if (in->count > largest) largest = in->count;
    }
    const bool loop = e->flags & EF_LOOP;
    // Outside a loop the block ends when all inputs have ended; in a loop one ended input is
    // enough. Samples still waiting on other inputs are processed in this same call, since only
    // largest == 0 stops it.
    if (ended == e->inputs || (ended > 0 && loop)) {
        for (int o = 0; o < e->outputs; ++o) blk_out(e, o)->flags |= WF_END;
        e->state |= ST_ENDED;
    }
    if (largest == 0) {
        e->state |= ST_WAITING;
        return;
    }
    auto* group = static_cast<SystemRecord*>(e->link);
    if ((e->state & ST_FRESH) && loop && (group->family & 1)) return rfsub_first_sample(e);
    const double ts = blk_in(e, 0)->ts;
    double fc = blk_in(e, 0)->carrier;
    for (int k = 1; k < e->inputs; ++k) {
        const double fk = blk_in(e, k)->carrier;
        // Each carrier is checked against the lowest seen so far and may differ by at most 0.25 /
        // ts. With ts = 1e-6 s, 200 kHz apart passes (1.25e-6 is not below ts), while 300 kHz
        // apart gives 8.3e-7 and is an error.
        if (!eng_fequal(fk, fc) && 0.25 / std::fabs(fc - fk) < ts) {
            char t[32];
            std::snprintf(t, sizeof t, "%.2e sec.", ts);
            SysReportMessage(EM_CARRIER_ALIASING, group->nrf > 0 ? group->rf[0]->line : e->line, SYSMSG_KIND_ERROR, t,
                             nullptr, nullptr);
            e->state |= ST_ERROR;
            return;
        }
        if (fk < fc) fc = fk;
    }
    if (!f) {
        f = new (std::nothrow) RfSubsystemFilters;
        if (!f) {
            e->state |= ST_NO_MEMORY;
            return;
        }
        // Stored before the responses are computed, so that the ending call can free the record
        // even if the computation fails.
        e->block = f;
        eq_set_value(static_cast<int>(EQ_IDX_FREQ) + EQ_SAMP_TIM, ts);
        rf_host.stop_poll = df_stop_requested;
        if (rf_impulse_response(group, &f->result, ts, fc)) {
            e->state |= ST_ERROR;
            return;
        }
        make_filters(f);
        if (df_stop_requested()) return;
    }
    // Rates are set before filtering because rfsub_output_sample reads the carrier and sampling
    // time from the output wire. All outputs share the lowest input carrier.
    for (int o = 0; o < e->outputs; ++o) {
        blk_reserve_output(e, o, 1);
        if (!(e->state & ST_RESERVED)) return;
        set_rate(blk_out(e, o), ts, fc);
    }
    for (int o = 0; o < e->outputs && o < static_cast<int>(f->outputs.size()); ++o)
        if (!rfsub_output_sample(e, f, o)) return;
    for (ProbeRecord& p : f->values)
        if (!rfsub_probe_sample(e, p, false)) return;
    for (ProbeRecord& p : f->powers)
        if (!rfsub_probe_sample(e, p, true)) return;
    if (df_stop_requested()) return;
    consume_one(e);
}

// The RF side serves the grouping of mixed systems and their scheduling.
void check_group(SystemRecord* g) {
    rf_check_multichannel(g);
    // Passes a failed RF ordering on to the scheduler as a flag on the group.
    if (rf_order_flags(g) & RFO_FAILED) g->run_flags |= SR_SCHED_FAILED;
}

const EltRegistration kRfSubsystem{ELT_ID_RFSUB, {.block = rfsub_calc}};

}  // namespace

void blk_install_rf_groups() {
    // check_group is local to this file, so this table is how the dataflow side reaches it.
    const DfRfServices services{rf_collect_ports, rf_free_analysis, check_group};
    df_set_rf_services(&services);
}
