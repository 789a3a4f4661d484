// Adders, scalers, comparator and sink: stateless blocks that run sample for sample at the rate of
// their inputs (the real fork shares the envelope fork's routine).
#include <cmath>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

// RADD, RSUB and CINT: every pair of samples that both inputs hold, at input 0's rate.
template <class Op>
void pairwise(ElementRecord* e, Op op) {
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, least(a->count, b->count));
    if (!reserve(e, 0, n)) return;
    set_rate(out, a->ts, a->carrier);
    for (int j = 0; j < n; ++j) wire_put(out, op(wire_get(a, j), wire_get(b, j)));
    wire_consume(a, n);
    wire_consume(b, n);
    e->state |= ST_PRODUCED;
}

void radd_calc(ElementRecord* e) {
    pairwise(e, [](Cd a, Cd b) { return a + b; });
}
void rsub_calc(ElementRecord* e) {
    pairwise(e, [](Cd a, Cd b) { return a - b; });
}
void cint_calc(ElementRecord* e) {
    pairwise(e, [](Cd a, Cd b) { return Cd{a == b ? 0.0 : 1.0, 0}; });
}

// CSCALE and RSCALE: every stored sample times the gain.
void cscale_calc(ElementRecord* e) {
    const double g = par(e, 0), phase = par(e, 1) * eq_pi / 180;
    const Cd gain{g * std::cos(phase), g * std::sin(phase)};
    map_samples(e, [gain](Cd x) { return x * gain; });
}
void rscale_calc(ElementRecord* e) {
    const double gain = par(e, 0);
    map_samples(e, [gain](Cd x) { return x * gain; });
}

// SINK: takes whatever arrived, of any kind.
void sink_calc(ElementRecord* e) {
    if (!blk_input_ready(e, 0, 1)) return;
    blk_in(e, 0)->count = 0;
    e->state |= ST_PRODUCED;
}

const EltRegistration kArithmetic[] = {
    {ELT_RADD, {.block = radd_calc}},     {ELT_RSUB, {.block = rsub_calc}},     {ELT_CINT, {.block = cint_calc}},
    {ELT_CSCALE, {.block = cscale_calc}}, {ELT_RSCALE, {.block = rscale_calc}}, {ELT_SINK, {.block = sink_calc}},
};

}  // namespace
