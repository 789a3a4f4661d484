// Bit, symbol, rate and real/complex converters: stateless blocks that change how a stream is
// represented. Each call converts as much as the input holds and the output has room for.
#include <cmath>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

// BMEN: groups of NB bits into symbols, the first bit the least significant.
void bmen_calc(ElementRecord* e) {
    const int nb = par_int(e, 0);
    if (!blk_input_ready(e, 0, nb)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, in->count / nb);
    if (!reserve(e, 0, n)) return;
    out->ts = nb * in->ts;
    const double* x = wire_real(in);
    for (int s = 0; s < n; ++s, x += nb) {
        int64_t v = 0;
        for (int j = 0; j < nb; ++j) v |= (whole(x[j]) & 1) << j;
        wire_put(out, static_cast<double>(v));
    }
    wire_consume(in, n * nb);
    e->state |= ST_PRODUCED;
}

// MBEN: each symbol, rounded half up, into NB bits, least significant first.
void mben_calc(ElementRecord* e) {
    const int nb = par_int(e, 0);
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int n = reserve_groups(e, 0, in->count, nb);
    if (n == 0) return;
    set_rate(out, in->ts / nb, in->carrier);
    const double* x = wire_real(in);
    for (int s = 0; s < n; ++s) {
        const double f = std::floor(x[s]);
        int64_t v = whole(x[s] - f >= 0.5 ? std::ceil(x[s]) : f);
        for (int j = 0; j < nb; ++j, v >>= 1) wire_put(out, static_cast<double>(v & 1));
    }
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}

// SRER: each sample followed by EF - 1 zeros.
void srer_calc(ElementRecord* e) { blk_expand(e, par_int(e, 0), true, true); }

// SRDR: the first sample of each group of DF.
void srdr_calc(ElementRecord* e) {
    const int df = par_int(e, 0);
    if (!blk_input_ready(e, 0, df)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, in->count / df);
    if (!reserve(e, 0, n)) return;
    set_rate(out, df * in->ts, in->carrier);
    const double* x = wire_real(in);
    for (int s = 0; s < n; ++s) wire_put(out, x[s * df]);
    wire_consume(in, n * df);
    e->state |= ST_PRODUCED;
}

// RTOC and CTOR: a real signal at the phase PHASE, and the projection of an envelope on it.
Cd turn(const ElementRecord* e) {
    const double phase = par(e, 0) * eq_pi / 180;
    return {std::cos(phase), std::sin(phase)};
}
void rtoc_calc(ElementRecord* e) {
    const Cd t = turn(e);
    map_samples(e, [t](Cd x) { return t * x.re; });
}
void ctor_calc(ElementRecord* e) {
    const Cd t = turn(e);
    map_samples(e, [t](Cd x) { return Cd{x.re * t.re + x.im * t.im, 0}; });
}

const EltRegistration kConverters[] = {
    {ELT_BMEN, {.block = bmen_calc}}, {ELT_MBEN, {.block = mben_calc}}, {ELT_SRER, {.block = srer_calc}},
    {ELT_SRDR, {.block = srdr_calc}}, {ELT_RTOC, {.block = rtoc_calc}}, {ELT_CTOR, {.block = ctor_calc}},
};

}  // namespace

void blk_expand(ElementRecord* e, int factor, bool zeros, bool carrier) {
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    out->ts = in->ts / factor;
    if (carrier) out->carrier = in->carrier;
    const int n = reserve_groups(e, 0, in->count, factor);
    if (n == 0) return;
    const double* x = wire_real(in);
    for (int s = 0; s < n; ++s) {
        wire_put(out, x[s]);
        for (int j = 1; j < factor; ++j) wire_put(out, zeros ? 0.0 : x[s]);
    }
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}
