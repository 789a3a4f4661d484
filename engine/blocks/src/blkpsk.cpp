// The M-PSK modulator and demodulator: symbols to the in-phase and quadrature parts of the
// constellation and back to the nearest point's symbol, sample for sample.
#include <cmath>
#include <cstdlib>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

// Point i of the constellation: 1 and -1 for M = 2, else at phase 2 pi (i + 0.5) / M.
double psk_phase(int m, double symbol) { return m == 2 ? symbol * eq_pi : eq_twopi * (symbol + 0.5) / m; }

// Works on runs of samples: every waiting symbol that both outputs have room for is turned into
// one in-phase and one quadrature value.
void pskmod_calc(ElementRecord* e) {
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire* in = blk_in(e, 0);
    const int c = in->count;
    // One n for both outputs keeps the two streams the same length, so sample j of each belongs to
    // the same symbol.
    const int n = least(blk_output_space(e, 0, c), blk_output_space(e, 1, c));
    blk_reserve_output(e, 0, n);
    if (!(e->state & ST_RESERVED)) return;
    blk_reserve_output(e, 1, n);
    if (!(e->state & ST_RESERVED)) return;
    DataflowWire *i_out = blk_out(e, 0), *q_out = blk_out(e, 1);
    set_rate(i_out, in->ts, in->carrier);
    set_rate(q_out, in->ts, in->carrier);
    const int m = par_int(e, 0);
    for (int j = 0; j < n; ++j) {
        // The symbol is cut toward zero, so 2.7 counts as 2. For M = 4, symbol 0 gives phase pi/4
        // and the pair (0.707, 0.707), and symbol 4 lands on the same point a full turn later.
        const double phase = psk_phase(m, static_cast<double>(static_cast<int64_t>(wire_get_re(in, j))));
        wire_put(i_out, std::cos(phase));
        wire_put(q_out, std::sin(phase));
    }
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}

// The demodulator keeps its constellation from call to call (the points depend on M only).
struct PskPoints {
    // The M that the points were computed for; a different parameter value makes the next call
    // rebuild them.
    int m;
    Cd* points;
};

void pskdem_calc(ElementRecord* e) {
    if (e->state & ST_ENDED) {
        // The points are an allocation of their own, so they are freed while the state block still
        // holds the pointer to them.
        if (auto* st = static_cast<PskPoints*>(e->block)) std::free(st->points);
        blk_free_state(e);
        return;
    }
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, least(a->count, b->count));
    blk_reserve_output(e, 0, n);
    if (!(e->state & ST_RESERVED)) return;
    set_rate(out, a->ts, a->carrier);
    const int m = par_int(e, 0);
    auto* st = static_cast<PskPoints*>(blk_state(e, sizeof(PskPoints)));
    if (!st) return;
    if (!st->points || st->m != m) {
        std::free(st->points);
        // At least one element is requested, so a null result means lack of memory even when M is
        // not positive.
        st->points = static_cast<Cd*>(eng_calloc(m > 0 ? m : 1, sizeof(Cd)));
        if (!st->points) {
            e->state |= ST_NO_MEMORY;
            return;
        }
        st->m = m;
        for (int i = 0; i < m; ++i) st->points[i] = {std::cos(psk_phase(m, i)), std::sin(psk_phase(m, i))};
    }
    for (int j = 0; j < n; ++j) {
        const double x0 = wire_get_re(a, j), x1 = wire_get_re(b, j);
        int best = 0;
        double best_d = 0;
        for (int i = 0; i < m; ++i) {
            const double dr = st->points[i].re - x0, di = st->points[i].im - x1;
            const double d = std::sqrt(dr * dr + di * di);
            // The strict comparison keeps the lower symbol on a tie: for M = 2 an input of (0, 0)
            // is at distance 1 from both points and yields 0. For M = 4, (0.9, 0.1) is 0.64 from
            // point 0 and 0.83 from point 3, so 0 is written.
            if (i == 0 || d < best_d) {
                best = i;
                best_d = d;
            }
        }
        wire_put(out, static_cast<double>(best));
    }
    wire_consume(a, n);
    wire_consume(b, n);
    e->state |= ST_PRODUCED;
}

const EltRegistration kPsk[] = {
    {ELT_PSKMOD, {.block = pskmod_calc}},
    {ELT_PSKDEM, {.block = pskdem_calc}},
};

}  // namespace
