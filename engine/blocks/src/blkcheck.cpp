// The statement-time check of VEGMSK, a catalogued block without a routine: its ranges, then the
// consistency of its symbol counts and rate ratio.
#include <cstdint>
#include <numeric>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

int blk_check_vegmsk(ElementRecord* e, char* value_text, char* name_text) {
    enum { NB, V, M, P, NUM_SAMPLES, NORMALIZED_BW, RESPONSE_LENGTH, VE_DEPTH };
    const double nb = par(e, NB), ns = par(e, NUM_SAMPLES);
    const struct {
        int index;
        double low, high;
    } ranges[] = {{NB, 1, 8},
                  {V, 2, nb != 0 ? 32 / nb : 32},
                  {M, 1, 1e10},
                  {P, 1, 1e10},
                  {NUM_SAMPLES, 1, 32},
                  {NORMALIZED_BW, 1e-6, 1},
                  {RESPONSE_LENGTH, 1, 32},
                  {VE_DEPTH, 1, ns != 0 ? blk_max_block() / ns : blk_max_block()}};
    for (const auto& r : ranges)
        if (const int m = elt_check_range(e, r.index, r.low, r.high, value_text, name_text)) return m;
    const int64_t b = par_count(e, NB), v = par_count(e, V), m = par_count(e, M), p = par_count(e, P),
                  len = par_count(e, RESPONSE_LENGTH);
    if (v < 2) return EM_VEGMSK_SYMBOLS;
    if (v * b > 32) return EM_VEGMSK_BITS;
    if (v < len) return EM_VEGMSK_RESPONSE;
    if (m >= p || std::gcd(m, p) > 1) return EM_VEGMSK_PRIME;
    return 0;
}

const EltRegistration kVegmsk{ELT_VEGMSK, {.check = blk_check_vegmsk}};

}  // namespace
