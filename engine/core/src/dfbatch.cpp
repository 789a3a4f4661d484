#include "dfbatch.h"

#include <algorithm>
#include <limits>

#include "element.h"
#include "eltcat.h"
#include "eqvars.h"
#include "system.h"

namespace {

bool g_batches = true;
int64_t g_batched_passes = 0;

// Passes to wait for every block to have produced, passes a round may take, and the searches for a
// round before the point runs in passes only: a system that settles later gains little from
// batches.
constexpr int kWaitPasses = 4096, kRoundPasses = 64, kAttempts = 4;

constexpr uint32_t kUnsettled = ST_FRESH | ST_FIRST_CALL | ST_ENDED | ST_ERROR | ST_NO_MEMORY;

bool same_rates(const BlkBatchRates& a, const BlkBatchRates& b) {
    return a.in == b.in && a.out == b.out && a.draws == b.draws && a.gauss == b.gauss;
}

}  // namespace

void df_set_batches(bool on) { g_batches = on; }
int64_t df_batched_passes() { return g_batched_passes; }

DfBatcher::DfBatcher(SystemRecord* s, bool top) {
    if (top) g_batched_passes = 0;
    if (!g_batches || !top || (s->flags & SF_FEEDBACK) || s->nfunc == 0) return;
    // Every element a block with a batch form, every input the output of one before it in calling
    // order (so one pass over the blocks sees each input filled), every output a wire of its own.
    auto produced_before = [&](const DataflowWire* w, size_t before) {
        for (size_t m = 0; m < before; ++m)
            for (int k = 0; k < members_[m].e->outputs; ++k)
                if (blk_out(members_[m].e, k) == w) return true;
        return false;
    };
    for (int i = 0; i < s->nfunc; ++i) {
        ElementRecord* e = s->func[i];
        const BlkBatchForm* form = (e->flags & EF_LOOP) ? nullptr : blk_batch_form(e);
        if (!form) return;
        for (int k = 0; k < e->inputs; ++k)
            if (!blk_in(e, k) || !produced_before(blk_in(e, k), members_.size())) return;
        for (int k = 0; k < e->outputs; ++k) {
            DataflowWire* w = blk_out(e, k);
            if (!w) return;
            for (const Wire& x : wires_)
                if (x.w == w) return;
            wires_.push_back(Wire{w, 0, 0, 0, 0, 0, 0});
        }
        members_.push_back(Member{e, form, {}, 0, 0, 0, {}});
    }
    states_.resize(members_.size());
    phase_ = WAIT;
}

bool DfBatcher::steady() {
    for (Member& m : members_)
        if ((m.e->state & kUnsettled) || !m.form->rates(m.e, &m.rates)) return false;
    return true;
}

// A round of at most `window` passes begins: wires and states as they are now.
void DfBatcher::start(int window) {
    window_ = window;
    for (Wire& x : wires_) {
        x.count = x.w->count;
        x.flags = x.w->flags;
        x.ts = x.w->ts;
        x.carrier = x.w->carrier;
        x.produced = x.w->produced;
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        Member& m = members_[i];
        states_[i] = m.e->state;
        m.last = m.e->outputs > 0 ? blk_out(m.e, 0)->produced : 0;
    }
    events_.clear();
    passes_ = 0;
    phase_ = RECORD;
}

bool DfBatcher::repeats() const {
    for (const Wire& x : wires_) {
        const DataflowWire* w = x.w;
        if (w->count != x.count || w->flags != x.flags || w->ts != x.ts || w->carrier != x.carrier) return false;
    }
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].e->state != states_[i]) return false;
    return true;
}

void DfBatcher::observe() {
    switch (phase_) {
    case WAIT:
        if (steady())
            start(1);
        else if (++waited_ > kWaitPasses)
            phase_ = OFF;
        return;
    case RECORD:
        // One call per element and pass, in calling order: so the draws of the pass came.
        ++passes_;
        for (int i = 0; i < static_cast<int>(members_.size()); ++i) {
            Member& m = members_[static_cast<size_t>(i)];
            if (m.rates.draws == 0 || m.e->outputs == 0) continue;
            const int64_t produced = blk_out(m.e, 0)->produced;
            if (produced != m.last) events_.push_back(Draws{i, produced - m.last});
            m.last = produced;
        }
        if (repeats()) {
            phase_ = derive() ? READY : OFF;
        } else if (passes_ >= window_) {
            // Not yet: a longer round from here (so a round of T passes is found once the window
            // reaches T in the settled part), or, past the longest, later or never.
            if (window_ < kRoundPasses)
                start(2 * window_);
            else
                phase_ = ++attempts_ < kAttempts ? WAIT : OFF;
        }
        return;
    default: return;
    }
}

int64_t DfBatcher::per_round(const DataflowWire* w) const {
    for (const Wire& x : wires_)
        if (x.w == w) return x.per_round;
    return -1;
}

// Steps and draws of each block in the round just recorded, checked against its rates.
bool DfBatcher::derive() {
    for (Wire& x : wires_) x.per_round = x.w->produced - x.produced;
    bool any = false;
    for (Member& m : members_) {
        BlkBatchRates r;
        if (!m.form->rates(m.e, &r) || !same_rates(r, m.rates)) return false;
        const bool out = m.e->outputs > 0;
        const int64_t moved = out ? per_round(blk_out(m.e, 0)) : m.e->inputs > 0 ? per_round(blk_in(m.e, 0)) : -1;
        const int32_t rate = out ? r.out : r.in;
        if (moved < 0 || rate <= 0 || moved % rate != 0) return false;
        m.steps = moved / rate;
        for (int k = 0; k < m.e->inputs; ++k)
            if (per_round(blk_in(m.e, k)) != m.steps * r.in) return false;
        for (int k = 0; k < m.e->outputs; ++k)
            if (per_round(blk_out(m.e, k)) != m.steps * r.out) return false;
        m.draws = m.steps * r.draws;
        if (m.draws > 0 && !out) return false;
        any |= m.steps > 0;
    }
    std::vector<int64_t> drawn(members_.size(), 0);
    for (Draws& d : events_) {
        const Member& m = members_[static_cast<size_t>(d.member)];
        if (d.n % m.rates.out != 0) return false;
        d.n = d.n / m.rates.out * m.rates.draws;
        drawn[static_cast<size_t>(d.member)] += d.n;
    }
    for (size_t i = 0; i < members_.size(); ++i)
        if (drawn[i] != members_[i].draws) return false;
    return any;
}

int64_t DfBatcher::rounds() {
    if (phase_ != READY) return 0;
    int64_t k = std::numeric_limits<int64_t>::max();
    for (Member& m : members_) {
        BlkBatchRates r;
        if (!m.form->rates(m.e, &r) || !same_rates(r, m.rates)) k = 0;
        if (m.steps > 0) k = std::min(k, r.limit / m.steps);
    }
    const int max = blk_max_block();
    for (const Wire& x : wires_)
        if (x.per_round > 0) k = std::min(k, (max - x.w->count) / x.per_round);
    if (k < 1) {
        phase_ = OFF;
        return 0;
    }
    return k;
}

ElementRecord* DfBatcher::run(int64_t k) {
    g_batched_passes += k * passes_;
    // The draws of k rounds, in the order their passes would have made them.
    std::vector<double*> at(members_.size());
    for (size_t i = 0; i < members_.size(); ++i) {
        members_[i].drawn.resize(static_cast<size_t>(k * members_[i].draws));
        at[i] = members_[i].drawn.data();
    }
    runs_.clear();
    for (const Draws& d : events_) {
        const size_t i = static_cast<size_t>(d.member);
        runs_.push_back(EngDrawRun{&at[i], d.n, members_[i].rates.gauss});
    }
    eng_draw_runs(runs_.data(), runs_.size(), k);
    // Each block over its steps of all the rounds, with the glue of a call around it; its state
    // word stays what the round left, as the passes would leave it.
    for (Member& m : members_) {
        if (m.steps == 0) continue;
        ElementRecord* e = m.e;
        blk_save_input_counts(e);
        blk_save_output_counts(e);
        const uint32_t state = e->state;
        m.form->run(e, k * m.steps, m.drawn.data());
        if (e->state & (ST_ERROR | ST_NO_MEMORY)) return e;
        e->state = state;
        blk_shift_inputs(e);
        blk_upconvert_outputs(e);
        blk_count_source_samples(e);
    }
    return nullptr;
}
