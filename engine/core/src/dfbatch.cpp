#include "dfbatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "element.h"
#include "eltcat.h"
#include "eqvars.h"
#include "system.h"

namespace {

bool g_batches = true;
int64_t g_batched_passes = 0;
int g_workers = 1;
int64_t g_pipelined = 0;

// Samples a wire holds at most for the batches one pipeline runs: the pipeline then takes many
// batches at once, its memory does not grow with the length of a run.
constexpr int64_t kPipelineSamples = int64_t{1} << 18;
constexpr size_t kPipelineBatches = 48;  // a thread's batches in a pipeline, at least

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
void df_set_workers(int threads) { g_workers = std::clamp(threads, 1, 64); }
int df_workers() { return g_workers; }
int64_t df_pipelined_batches() { return g_pipelined; }

DfBatcher::DfBatcher(SystemRecord* s, bool top) {
    if (top) g_batched_passes = g_pipelined = 0;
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
    // A pipeline needs each wire read by one member alone: each reader gets a view of its own.
    std::vector<int> readers(wires_.size(), 0);
    for (const Member& m : members_)
        for (int k = 0; k < m.e->inputs; ++k)
            for (size_t x = 0; x < wires_.size(); ++x)
                if (wires_[x].w == blk_in(m.e, k)) ++readers[x];
    pipeline_ = std::all_of(readers.begin(), readers.end(), [](int n) { return n == 1; });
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

// The draws of k rounds, in the order their passes would have made them.
void DfBatcher::draw(int64_t k) {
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
}

ElementRecord* DfBatcher::run(int64_t k) {
    g_batched_passes += k * passes_;
    draw(k);
    // Each block over its steps of all the rounds, with the glue of a call around it; its state
    // word stays what the round left, as the passes would leave it.
    for (Member& m : members_) {
        if (m.steps == 0) continue;
        ElementRecord* e = m.e;
        blk_save_input_counts(e);
        blk_save_output_counts(e);
        const uint32_t state = e->state;
        const auto t0 = std::chrono::steady_clock::now();
        m.form->run(e, k * m.steps, m.drawn.data());
        m.cost = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(k);
        if (e->state & (ST_ERROR | ST_NO_MEMORY)) return e;
        e->state = state;
        blk_shift_inputs(e);
        blk_upconvert_outputs(e);
        blk_count_source_samples(e);
    }
    costed_ = true;
    return nullptr;
}

// The batches one core would run one after another from here, the first of `first` rounds, as
// rounds() would find them (a source's rounds run out; the wires come back to the same counts
// after each batch), up to the samples a pipeline's wires hold.
std::vector<int64_t> DfBatcher::plan(int64_t first) const {
    std::vector<int64_t> out;
    std::vector<int64_t> left(members_.size(), std::numeric_limits<int64_t>::max());
    for (size_t i = 0; i < members_.size(); ++i) {
        BlkBatchRates r;
        if (members_[i].steps > 0 && members_[i].form->rates(members_[i].e, &r)) left[i] = r.limit;
    }
    const int max = blk_max_block();
    int64_t held = 0, most = 0;
    for (const Wire& x : wires_) most = std::max(most, x.per_round);
    for (;;) {
        int64_t k = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < members_.size(); ++i)
            if (members_[i].steps > 0) k = std::min(k, left[i] / members_[i].steps);
        for (const Wire& x : wires_)
            if (x.per_round > 0) k = std::min(k, (max - x.w->count) / x.per_round);
        if (k < 1 || (most > 0 && held + k * most > kPipelineSamples)) break;
        out.push_back(k);
        held += k * most;
        for (size_t i = 0; i < members_.size(); ++i)
            if (left[i] != std::numeric_limits<int64_t>::max()) left[i] -= k * members_[i].steps;
    }
    if (out.empty() || out.front() != first) out.assign(1, first);
    return out;
}

ElementRecord* DfBatcher::run_batches(const std::function<bool()>& after, bool* stopped) {
    *stopped = false;
    while (const int64_t k = rounds()) {
        const std::vector<int64_t> batches = g_workers > 1 && pipeline_ && costed_ ? plan(k) : std::vector<int64_t>{k};
        ElementRecord* failed = nullptr;
        // A pipeline pays for its threads and for filling and emptying: only a long one gains.
        if (batches.size() >= kPipelineBatches * static_cast<size_t>(g_workers)) {
            failed = run_pipelined(batches, after, stopped);
        } else {
            failed = run(k);
            if (!failed && !after()) *stopped = true;
        }
        if (failed || *stopped) return failed;
    }
    return nullptr;
}

namespace {

// Completions of a pipeline: each member's batches done, its failed batch, and one counter that
// every change bumps, which a thread that has waited long sleeps on. A thread waits a little
// awake first: a batch of the next member is due within microseconds.
struct Progress {
    explicit Progress(size_t members)
        : done(std::make_unique<std::atomic<int>[]>(members)), failed(std::make_unique<std::atomic<int>[]>(members)) {
        for (size_t i = 0; i < members; ++i) {
            done[i] = 0;
            failed[i] = INT_MAX;
        }
    }
    std::unique_ptr<std::atomic<int>[]> done, failed;
    std::atomic<int> drawn{0};        // batches whose draws are made
    std::atomic<int> limit{INT_MAX};  // batches still to run: lowered by a failure or a stop
    std::atomic<unsigned> changes{0};
    std::atomic<int> sleepers{0};
    void changed() {
        changes.fetch_add(1);
        if (sleepers.load() > 0) changes.notify_all();
    }
    // Waits until `ready` holds; false when the pipeline stops before it does.
    template <class Ready>
    bool wait(int q, Ready ready) {
        for (int spin = 0;; ++spin) {
            if (ready()) return true;
            if (limit.load(std::memory_order_acquire) <= q) return false;
            if (spin < 4000) {
#if defined(__SSE2__)
                _mm_pause();
#endif
                continue;
            }
            if (spin < 4100) {
                std::this_thread::yield();
                continue;
            }
            sleepers.fetch_add(1);
            const unsigned seen = changes.load();
            if (!ready() && limit.load() > q) changes.wait(seen);
            sleepers.fetch_sub(1);
        }
    }
};

}  // namespace

ElementRecord* DfBatcher::run_pipelined(const std::vector<int64_t>& batches, const std::function<bool()>& after,
                                        bool* stopped) {
    const int n = static_cast<int>(batches.size());
    std::vector<int64_t> first(batches.size() + 1, 0);  // rounds before each batch
    for (int q = 0; q < n; ++q) first[q + 1] = first[q] + batches[q];
    const int64_t rounds = first[n];
    // The draws of the batches, made batch after batch on a thread of their own as the blocks
    // take them: the generator's one sequence, as one core draws it. A Gaussian draw comes in two
    // parts, which the block's own thread joins (the costly part).
    std::vector<double*> at(members_.size()), radius_at(members_.size());
    std::vector<std::vector<double>> radius(members_.size());
    bool draws = false;
    for (size_t i = 0; i < members_.size(); ++i) {
        members_[i].drawn.resize(static_cast<size_t>(rounds * members_[i].draws));
        at[i] = members_[i].drawn.data();
        if (members_[i].rates.gauss) radius[i].resize(members_[i].drawn.size());
        radius_at[i] = radius[i].data();
        draws = draws || members_[i].draws > 0;
    }
    std::vector<EngSplitRun> split;
    for (const Draws& d : events_) {
        const size_t i = static_cast<size_t>(d.member);
        split.push_back(EngSplitRun{&at[i], &radius_at[i], d.n, members_[i].rates.gauss});
    }
    // The wires hold every batch; each reader reads its batch through a view of its own.
    struct alignas(64) View {  // each on lines of its own: the threads that read them write them
        ElementRecord* e;
        int input;
        DataflowWire* wire;
        DataflowWire view;
        int64_t per_round;
        int32_t held;  // samples left between batches
    };
    std::vector<View> views;
    for (Member& m : members_)
        for (int k = 0; k < m.e->inputs; ++k) {
            DataflowWire* w = blk_in(m.e, k);
            views.push_back(View{m.e, k, w, *w, per_round(w), w->count});
        }
    for (const Wire& x : wires_)
        if (!blk_wire_room(x.w, x.w->count + x.per_round * rounds)) {
            for (const Member& m : members_)
                if (m.e->outputs > 0 && blk_out(m.e, 0) == x.w) m.e->state |= ST_NO_MEMORY;
            for (Member& m : members_)
                if (m.e->state & ST_NO_MEMORY) return m.e;
            return members_.front().e;
        }
    for (View& v : views) {
        v.view = *v.wire;
        v.e->in_wires[v.input] = &v.view;
    }
    auto view_of = [&](const ElementRecord* e, int input) -> View& {
        for (View& v : views)
            if (v.e == e && v.input == input) return v;
        return views.front();
    };
    const size_t count = members_.size();
    std::vector<std::vector<size_t>> producers(count);
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < members_[i].e->inputs; ++k)
            for (size_t p = 0; p < i; ++p)
                for (int o = 0; o < members_[p].e->outputs; ++o)
                    if (blk_out(members_[p].e, o) == view_of(members_[i].e, k).wire) producers[i].push_back(p);
    std::vector<std::vector<size_t>> readers(count);
    for (size_t i = 0; i < count; ++i)
        for (size_t p : producers[i]) readers[p].push_back(i);
    Progress progress(count);
    // Batches [q, last) of member i, as run() makes them one by one (a block's batch of many steps
    // makes those steps as that many calls would), its inputs seen where batch q finds them.
    auto run_batch = [&](size_t i, int q, int last) {
        Member& m = members_[i];
        ElementRecord* e = m.e;
        if (m.steps > 0) {
            for (int k = 0; k < e->inputs; ++k) {
                View& v = view_of(e, k);
                const int size = wire_sample_size(v.wire->flags);
                v.view.samples = static_cast<char*>(v.wire->samples) + size * v.per_round * first[q];
                v.view.count = static_cast<int32_t>(v.held + v.per_round * (first[last] - first[q]));
            }
            blk_save_input_counts(e);
            blk_save_output_counts(e);
            const uint32_t state = e->state;
            const auto t0 = std::chrono::steady_clock::now();
            double* drawn = m.drawn.data() + first[q] * m.draws;
            if (m.rates.gauss) {
                // The two draws of a pair share their radius, and so their factor's root.
                const double* r = radius[i].data() + first[q] * m.draws;
                for (int64_t k = 0, end = (first[last] - first[q]) * m.draws; k < end; ++k) {
                    if (k + 1 < end && r[k + 1] == r[k] && r[k] != 0) {
                        const double f = eng_gauss_of(1.0, r[k]);
                        drawn[k] *= f;
                        drawn[k + 1] *= f;
                        ++k;
                    } else {
                        drawn[k] = eng_gauss_of(drawn[k], r[k]);
                    }
                }
            }
            m.form->run(e, (first[last] - first[q]) * m.steps, drawn);
            // What a round costs it, for the next pipeline's stretches.
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            m.cost = 0.75 * m.cost + 0.25 * took / double(first[last] - first[q]);
            if (e->state & (ST_ERROR | ST_NO_MEMORY)) {
                // Nothing waits for batch q or later any more.
                progress.failed[i] = q;
                int limit = progress.limit.load();
                while (limit > q && !progress.limit.compare_exchange_weak(limit, q)) {}
                progress.changed();
                return;
            }
            e->state = state;
            blk_upconvert_outputs(e);
        }
        progress.done[i].store(last, std::memory_order_release);
        progress.changed();
    };
    auto ready = [&](size_t i, int q) {
        if (members_[i].draws > 0 && progress.drawn.load(std::memory_order_acquire) <= q) return false;
        for (size_t p : producers[i])
            if (progress.done[p].load(std::memory_order_acquire) <= q) return false;
        return true;
    };
    // Stretches of the chain for the threads, by what each member's batch cost: the probes and
    // the last stretch on the calling thread.
    std::vector<size_t> work;
    double total = 0;
    for (size_t i = 0; i < count; ++i)
        if (members_[i].e->outputs > 0) {
            work.push_back(i);
            total += members_[i].cost;
        }
    // One thread makes the draws; the others share the blocks.
    const int threads = std::min<int>(g_workers - (draws ? 1 : 0), static_cast<int>(work.size()));
    std::vector<std::vector<size_t>> stretches(static_cast<size_t>(std::max(threads, 1)));
    double so_far = 0;
    for (size_t w = 0; w < work.size(); ++w) {
        const size_t at = std::min(stretches.size() - 1,
                                   static_cast<size_t>(total > 0 ? so_far / total * double(stretches.size()) : 0));
        stretches[at].push_back(work[w]);
        so_far += members_[work[w]].cost;
    }
    // The blocks of the helpers' stretches take several batches a call: a call then does enough
    // to outweigh handing its samples on.
    const int group = std::max(1, n / (8 * std::max(threads, 1)));
    // A thread runs at most a few groups of batches ahead of the blocks that take what it made:
    // the samples between them stay in the caches.
    const int ahead = 4 * group;
    auto caught_up = [&](const std::vector<size_t>& takers, int q) {
        for (size_t r : takers)
            if (progress.done[r].load(std::memory_order_acquire) < q - ahead) return false;
        return true;
    };
    std::vector<size_t> drawers;
    for (size_t i = 0; i < count; ++i)
        if (members_[i].draws > 0) drawers.push_back(i);
    std::vector<std::thread> helpers;
    if (draws)
        helpers.emplace_back([&] {
            for (int q = 0; q < n && progress.limit.load() > q; ++q) {
                if (!progress.wait(q, [&] { return caught_up(drawers, q); })) return;
                eng_draw_runs_split(split.data(), split.size(), batches[q]);
                progress.drawn.store(q + 1, std::memory_order_release);
                progress.changed();
            }
        });
    for (size_t t = 0; t + 1 < stretches.size(); ++t)
        helpers.emplace_back([&, t] {
            for (int q = 0; q < n; q += group) {
                const int last = std::min(n, q + group);
                for (size_t i : stretches[t]) {
                    if (progress.limit.load() <= q ||
                        !progress.wait(q, [&] { return ready(i, last - 1) && caught_up(readers[i], q); }))
                        return;
                    run_batch(i, q, last);
                }
            }
        });
    // The calling thread: its stretch, then in calling order each member's end of the batch (a
    // probe's steps, a failure), the counts one core keeps, and the host's callbacks.
    ElementRecord* failed = nullptr;
    int finished = 0;
    const std::vector<size_t>& own = stretches.back();
    for (int q = 0; q < n && !failed && !*stopped; ++q) {
        for (size_t i : own)
            if (progress.limit.load() > q && progress.wait(q, [&] { return ready(i, q); })) run_batch(i, q, q + 1);
        // In calling order: the probes' steps, up to the first member whose batch failed.
        for (size_t i = 0; i < count && !failed; ++i) {
            if (members_[i].e->outputs == 0) {
                if (progress.wait(q, [&] { return ready(i, q); })) run_batch(i, q, q + 1);
            } else {
                (void)progress.wait(q, [&] { return progress.done[i].load() > q || progress.failed[i].load() == q; });
            }
            if (progress.failed[i].load() == q) failed = members_[i].e;
        }
        if (failed) break;
        g_batched_passes += batches[q] * passes_;
        ++g_pipelined;
        for (const Member& m : members_)
            if ((m.e->flags & EF_SOURCE) && m.e->outputs > 0)
                blk_run_counters.source_samples += batches[q] * m.steps * m.rates.out;
        finished = q + 1;
        if (!after()) *stopped = true;
    }
    int limit = progress.limit.load();
    while (limit > finished && !progress.limit.compare_exchange_weak(limit, finished)) {}
    progress.changed();
    for (std::thread& t : helpers) t.join();
    // Each wire as one core leaves it: the samples its reader has not taken, at its start.
    for (View& v : views) {
        v.e->in_wires[v.input] = v.wire;
        DataflowWire* w = v.wire;
        size_t producer = count;
        for (size_t p = 0; p < count && producer == count; ++p)
            for (int o = 0; o < members_[p].e->outputs; ++o)
                if (blk_out(members_[p].e, o) == w) producer = p;
        size_t reader = 0;
        for (size_t i = 0; i < count; ++i)
            if (members_[i].e == v.e) reader = i;
        const int made = producer < count ? progress.done[producer].load() : n;
        const int taken = std::min(progress.done[reader].load(), made);
        const int size = wire_sample_size(w->flags);
        const int64_t from = v.per_round * first[taken];
        w->count = static_cast<int32_t>(v.held + v.per_round * (first[made] - first[taken]));
        if (from > 0) std::memmove(w->samples, static_cast<char*>(w->samples) + size * from, size_t(w->count) * size);
        w->saved = w->count;
    }
    return failed;
}
