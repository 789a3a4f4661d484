// Block convolver: a block of n1 samples from input 0 convolved with a block of n2 samples from
// input 1, the whole linear convolution (n1 + n2 - 1 samples) emitted per block pair, computed
// with radix-2 transforms.
#include <cstdlib>

#include "blkutil.h"
#include "cmatrix.h"
#include "eltdesc.h"
#include "fft.h"

namespace {

void conv_calc(ElementRecord* e) {
    const int n1 = par_int(e, 0), n2 = par_int(e, 1);
    if (!blk_input_ready(e, 0, n1) || !blk_input_ready(e, 1, n2) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    const int m = n1 + n2 - 1;
    if (!reserve(e, 0, m)) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1), *out = blk_out(e, 0);
    set_rate(out, a->ts, a->carrier);
    int n = 1;
    while (n < m) n *= 2;
    // One allocation for the three arrays A, B and C.
    auto* work = static_cast<Cd*>(eng_calloc(3 * int64_t{n}, sizeof(Cd)));
    if (!work) {
        e->state |= ST_NO_MEMORY;
        return;
    }
    Cd *x = work, *h = work + n, *y = work + 2 * n;
    for (int i = 0; i < n1; ++i) x[i].re = wire_get_re(a, i);
    for (int i = 0; i < n2; ++i) h[i].re = wire_get_re(b, i);
    const int forward = 1;
    CFFT2(h, &n, &forward);
    ma_fft_filter(x, h, y, n);
    for (int i = 0; i < m; ++i) wire_put(out, y[i].re);
    wire_consume(a, n1);
    wire_consume(b, n2);
    std::free(work);
    e->state |= ST_PRODUCED;
}

const EltRegistration kConv{ELT_CONV, {.block = conv_calc}};

}  // namespace
