// The convolutional coder and its hard-decision Viterbi decoder: rate K/N, constraint length L
// steps, generator words G1 to G8; the decoder decides VD_DEPTH steps behind and restarts its
// paths at state 0 every MEMORY_RESET steps. Both keep their state from call to call.
#include <cstdlib>
#include <deque>
#include <new>
#include <vector>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

// Codes groups of K bits into N parity bits and recovers them by a search for the path with the
// fewest differing bits. The coder shifts each group into a register held in the block state. The
// decoder tabulates that same register as a trellis on its first call, then takes one group of N
// samples a call: it writes out what is decided or due, extends the surviving paths, and consumes
// the group last. Both must number register bits alike, or decoding fails.
enum { P_N, P_K, P_L, P_G1, P_DEPTH = 11, P_RESET = 12 };

int parity(uint32_t v) { return __builtin_popcount(v) & 1; }

struct CoderState {
    uint32_t reg;
};

// Codes as many whole groups of K bits as the output has room for; leftover bits stay on the wire
// for a later call. With N=2, K=2 and three stored bits, m and b are 3, so one group is coded and
// one bit waits.
void ccod_calc(ElementRecord* e) {
    if (final_call(e)) return;
    auto* st = static_cast<CoderState*>(blk_state(e, sizeof(CoderState)));
    if (!st) return;
    const int n = par_int(e, P_N), k = par_int(e, P_K), l = par_int(e, P_L);
    if (n <= 0 || k <= 0 || !blk_input_ready(e, 0, k)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int m = blk_output_space(e, 0, (static_cast<int64_t>(in->count) * n) / k);
    blk_reserve_output(e, 0, m);
    if (!(e->state & ST_RESERVED)) return;
    set_rate(out, k * in->ts / n, in->carrier);
    int b = (m * k) / n, read = 0;
    while (b >= k) {
        // The oldest K bits drop off the low end and the new group enters at the top, its first
        // bit lowest. For K=1, L=3, G1=7, G2=5 the input 1, 0 gives registers 100 and 010, hence
        // outputs 1 1 and 1 0.
        st->reg >>= k;
        for (int j = 0; j < k; ++j)
            if (static_cast<int64_t>(wire_get_re(in, read + j)) & 1) st->reg |= 1u << ((l - 1) * k + j);
        read += k;
        b -= k;
        for (int j = 0; j < n; ++j)
            wire_put(out, parity(static_cast<uint32_t>(par_count(e, P_G1 + j)) & st->reg) ? 1.0 : 0.0);
    }
    wire_consume(in, read);
    e->state |= ST_PRODUCED;
}

struct Branch {
    uint32_t from, to, input, expected;  // expected: the N code bits, bit j for G(j+1)
};

// A surviving path. Its metric keeps counting from the last restart, even after the oldest inputs
// have been written out and dropped.
struct Path {
    std::deque<uint32_t> inputs;  // the input values of its branches, oldest first
    uint32_t state = 0;
    int metric = 0;
};

struct ViterbiState {
    int steps = 0;  // since the last reset
    uint32_t states = 0, branches = 0;
    Branch* trellis = nullptr;  // states x branches, from-state major, input order
    std::vector<Path> paths;
};

void restart(ViterbiState* st) { st->paths.assign(1, Path{}); }

// A state is the register without its newest group, K(L-1) bits. For K=1, L=3, G1=7, G2=5, state
// 10 with input 1 forms register 110: parities 0 and 1, so expected is binary 10, and the next
// state is 11. Setting bits in expected relies on the zeroed allocation.
bool build(ElementRecord* e, ViterbiState* st) {
    const int n = par_int(e, P_N), k = par_int(e, P_K), l = par_int(e, P_L);
    const int state_bits = k * (l - 1);
    st->states = 1u << state_bits;
    st->branches = 1u << k;
    st->trellis = static_cast<Branch*>(eng_calloc(static_cast<ptrdiff_t>(st->states) * st->branches, sizeof(Branch)));
    if (!st->trellis) return false;
    for (uint32_t s = 0; s < st->states; ++s)
        for (uint32_t u = 0; u < st->branches; ++u) {
            Branch& b = st->trellis[s * st->branches + u];
            b.from = s;
            b.to = (s >> k) | (u << ((l - 2) * k));
            b.input = u;
            const uint32_t reg = (u << ((l - 1) * k)) | s;
            for (int j = 0; j < n; ++j)
                if (parity(static_cast<uint32_t>(par_count(e, P_G1 + j)) & reg)) b.expected |= 1u << j;
        }
    restart(st);
    return true;
}

// Positions i < n where the received sample, truncated, differs from the expected bit.
int vd_hamming(int n, const DataflowWire* received, uint32_t expected) {
    int d = 0;
    for (int i = 0; i < n; ++i)
        d += static_cast<int64_t>(wire_get_re(received, i)) != static_cast<int64_t>((expected >> i) & 1);
    return d;
}

// On equal metrics the path earliest in the list wins. The reference holds only until the path
// list is replaced.
const Path& best_path(const ViterbiState* st) {
    size_t best = 0;
    for (size_t i = 1; i < st->paths.size(); ++i)
        if (st->paths[i].metric < st->paths[best].metric) best = i;
    return st->paths[best];
}

void put_bits(DataflowWire* out, uint32_t value, int k) {
    for (int j = 0; j < k; ++j) wire_put(out, ((value >> j) & 1) ? 1.0 : 0.0);
}

void vdhd_calc(ElementRecord* e) {
    auto* st = static_cast<ViterbiState*>(e->block);
    // The state owns C++ containers, so it is deleted here rather than through final_call; the
    // trellis came from eng_calloc and is released separately.
    if (e->state & ST_ENDED) {
        if (st) std::free(st->trellis);
        delete st;
        e->block = nullptr;
        return;
    }
    const int n = par_int(e, P_N), k = par_int(e, P_K), depth = par_int(e, P_DEPTH), reset = par_int(e, P_RESET);
    if (!st) {
        st = new (std::nothrow) ViterbiState;
        if (!st || !build(e, st)) {
            delete st;
            e->state |= ST_NO_MEMORY;
            return;
        }
        e->block = st;
    }
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    if (!in || !out) return;
    bool flush = false;
    if (!blk_input_ready(e, 0, n)) {
        if (!(in->flags & WF_END) || st->paths.empty()) return;
        flush = true;
    }
    set_rate(out, n * in->ts / k, in->carrier);
    // With depth 15 the first decision falls in the call for the 16th group. Every path drops its
    // oldest input, not just the best one, so that all stay aligned in time.
    if (st->steps >= depth) {
        blk_reserve_output(e, 0, k);
        if (!(e->state & ST_RESERVED)) return;
        const Path& best = best_path(st);
        if (!best.inputs.empty()) put_bits(out, best.inputs.front(), k);
        for (Path& p : st->paths)
            if (!p.inputs.empty()) p.inputs.pop_front();
        e->state |= ST_PRODUCED;
    }
    // The best path's remaining inputs are written in full before restart discards them. The steps
    // > 0 test keeps the first call, where 0 % reset is 0, from counting as a reset.
    if ((st->steps > 0 && reset > 0 && st->steps % reset == 0) || flush) {
        const Path& best = best_path(st);
        blk_reserve_output(e, 0, static_cast<int>(best.inputs.size()) * k);
        if (!(e->state & ST_RESERVED)) return;
        for (uint32_t u : best.inputs) put_bits(out, u, k);
        e->state |= ST_PRODUCED;
        if (flush) return;
        restart(st);
        st->steps = 0;
    }
    // Add, compare, select: a state keeps the first candidate unless a later one is strictly better.
    struct Arrival {
        int path = -1;
        uint32_t input = 0;
        int metric = 0;
    };
    std::vector<Arrival> arrival(st->states);
    for (size_t p = 0; p < st->paths.size(); ++p) {
        const Path& path = st->paths[p];
        for (uint32_t u = 0; u < st->branches; ++u) {
            const Branch& b = st->trellis[path.state * st->branches + u];
            const int metric = path.metric + vd_hamming(n, in, b.expected);
            Arrival& a = arrival[b.to];
            if (a.path < 0 || metric < a.metric) a = {static_cast<int>(p), u, metric};
        }
    }
    wire_consume(in, n);
    std::vector<Path> next;
    next.reserve(st->paths.size() * st->branches);
    // Each arrival names a single path and input, so at most one path survives per state. Paths
    // are copied because one may win several states.
    for (size_t p = 0; p < st->paths.size(); ++p)
        for (uint32_t u = 0; u < st->branches; ++u) {
            const uint32_t to = st->trellis[st->paths[p].state * st->branches + u].to;
            const Arrival& a = arrival[to];
            if (a.path != static_cast<int>(p) || a.input != u) continue;
            Path extended = st->paths[p];
            extended.inputs.push_back(u);
            extended.state = to;
            extended.metric = a.metric;
            next.push_back(std::move(extended));
        }
    st->paths.swap(next);
    ++st->steps;
    e->state |= ST_PRODUCED;
}

const EltRegistration kCoding[] = {
    {ELT_CCOD, {.block = ccod_calc}},
    {ELT_VDHD, {.block = vdhd_calc}},
};

}  // namespace
