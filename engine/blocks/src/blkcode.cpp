// Coding blocks of a spread-spectrum chain: Walsh sequences, the Walsh symbol modulator and
// demodulator, the 42-stage long-code generator, the block interleaver and deinterleaver with a
// random or file-given permutation, and the bit/NRZ level mappers. Bits are 0.0 and 1.0.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "blkutil.h"
#include "datblock.h"
#include "eltdesc.h"

namespace {


// --- Walsh codes ---------------------------------------------------------------------------------

// The Walsh table of size L = 2^N, built by doubling [[H, H], [H, ~H]] from (0), holds at row r,
// column c the parity of r AND c: rows are computed, not stored.
int walsh_chip(int64_t row, int64_t col) { return std::popcount(static_cast<uint64_t>(row & col)) & 1; }
int walsh_bits(const ElementRecord* e) { return par_int(e, 0); }
int walsh_length(int bits) { return 1 << bits; }

void put_walsh_row(DataflowWire* out, int64_t row, int len) {
    for (int c = 0; c < len; ++c) wire_put(out, static_cast<double>(walsh_chip(row, c)));
}

// WALSHGEN: NUM_SYMBOLS copies of row WF_NUM at the chip rate BR.
void walshgen_calc(ElementRecord* e) {
    enum { N, WF_NUM, NUM_SYMBOLS, BR };
    const int len = walsh_length(walsh_bits(e));
    DataflowWire* out = blk_out(e, 0);
    if (!out) return;
    const int64_t symbols = par_count(e, NUM_SYMBOLS) - out->produced / len;
    const int64_t remaining = symbols < (int64_t{1} << 53) / len ? symbols * len : int64_t{1} << 53;
    if (blk_output_space(e, 0, remaining > 0 ? remaining : 0) == 0 || !reserve(e, 0, len)) return;
    set_rate(out, 1 / par(e, BR), 0);
    put_walsh_row(out, par_count(e, WF_NUM), len);
    e->state |= ST_PRODUCED;
}

// WALSHMOD: N bits, the first the least significant, choose the row of L chips. A sample other
// than 0 or 1 gives the bit of its integer part's lowest place, as the bit-to-symbol packer does.
void walshmod_calc(ElementRecord* e) {
    const int bits = walsh_bits(e), len = walsh_length(bits);
    if (!blk_input_ready(e, 0, bits)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int k = reserve_groups(e, 0, in->count / bits, len);
    if (k == 0) return;
    out->ts = bits * in->ts / len;
    const double* x = wire_real(in);
    for (int s = 0; s < k; ++s, x += bits) {
        int64_t row = 0;
        for (int b = 0; b < bits; ++b) row |= (whole(x[b]) & 1) << b;
        put_walsh_row(out, row, len);
    }
    wire_consume(in, k * bits);
    e->state |= ST_PRODUCED;
}

// The first row equal to the chips' integer parts, L when none is. Row r holds bit b of r at
// column 2^b, so only that row can match.
int64_t walsh_row_of(const double* chip, int bits, int len) {
    int64_t row = 0;
    for (int b = 0; b < bits; ++b) {
        const int64_t c = whole(chip[int64_t{1} << b]);
        if (c != 0 && c != 1) return len;
        row |= c << b;
    }
    for (int c = 0; c < len; ++c)
        if (whole(chip[c]) != walsh_chip(row, c)) return len;
    return row;
}

// WALSHDEM: L chips back to the N bits of their row, least significant first.
void walshdem_calc(ElementRecord* e) {
    const int bits = walsh_bits(e), len = walsh_length(bits);
    if (!blk_input_ready(e, 0, len)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int k = reserve_groups(e, 0, in->count / len, bits);
    if (k == 0) return;
    set_rate(out, len * in->ts / bits, in->carrier);
    const double* x = wire_real(in);
    for (int s = 0; s < k; ++s, x += len) {
        const int64_t row = walsh_row_of(x, bits, len);
        for (int b = 0; b < bits; ++b) wire_put(out, static_cast<double>((row >> b) & 1));
    }
    wire_consume(in, k * len);
    e->state |= ST_PRODUCED;
}

// --- Long code -----------------------------------------------------------------------------------

// The 42-stage generator of the published long code, x^42 + x^35 + x^33 + x^31 + x^27 + x^26 +
// x^25 + x^22 + x^21 + x^19 + x^18 + x^17 + x^16 + x^10 + x^7 + x^6 + x^5 + x^3 + x^2 + x + 1, in
// its modular form: stage 42 feeds stage 1 and is added into the input of stage k + 1 for each
// term x^k. Bit j of kLongCodeTaps is set when stage j + 2 takes the feedback.
constexpr int kStages = 42;
constexpr uint64_t kLongCodeTaps = 0x547378277;

struct LongCodeState {
    uint64_t s;  // bit j: stage j + 1
    uint64_t m;  // the mask
};

// LONGCD95: NB bits at the rate BR, each the parity of the register under the 42-entry mask of
// the element's data table, the register clocked once before each bit. INITIAL_CONTENT gives the
// register's 42 bits, stage 1 its lowest.
void longcd95_calc(ElementRecord* e) {
    enum { NB, BR, INITIAL_CONTENT };
    if (final_call(e)) return;
    DataflowWire* out = blk_out(e, 0);
    if (!out) return;
    const int64_t remaining = par_count(e, NB) - out->produced;
    if (blk_output_space(e, 0, remaining > 0 ? remaining : 0) == 0) return;
    set_rate(out, 1 / par(e, BR), 0);
    if (!e->block) {
        int count = 0;
        const float *x = nullptr, *values = nullptr;
        dat_get_table(static_cast<const DataBlock*>(e->link), &count, &x, &values);
        if (count != kStages || !values) {
            blk_report(e, EM_LONG_CODE_MASK);
            e->state |= ST_ERROR;
            return;
        }
        auto* st = static_cast<LongCodeState*>(blk_state(e, sizeof(LongCodeState)));
        if (!st) return;
        st->s = static_cast<uint64_t>(par_count(e, INITIAL_CONTENT)) & ((uint64_t{1} << kStages) - 1);
        for (int j = 0; j < kStages; ++j) st->m |= static_cast<uint64_t>(whole(values[j]) & 1) << j;
    }
    if (!reserve(e, 0, 1)) return;
    auto* st = static_cast<LongCodeState*>(e->block);
    const uint64_t feedback = (st->s >> (kStages - 1)) & 1;
    st->s = ((st->s << 1) & ((uint64_t{1} << kStages) - 1)) ^ (feedback ? kLongCodeTaps << 1 | 1 : 0);
    wire_put(out, static_cast<double>(std::popcount(st->s & st->m) & 1));
    e->state |= ST_PRODUCED;
}

// --- Interleavers --------------------------------------------------------------------------------

// Sorts the keys ascending by selection, carrying the table along; equal keys keep the order
// that the swaps leave them in, so a seed always gives the same table.
void interleave_perm_sort(int32_t* table, int b, int32_t* keys) {
    for (int i = 0; i + 1 < b; ++i) {
        int j = i;
        for (int k = i + 1; k < b; ++k)
            if (keys[k] < keys[j]) j = k;
        std::swap(keys[i], keys[j]);
        std::swap(table[i], table[j]);
    }
}

// Reads B entries from the permutation file into p; false (reported, unless the file cannot be
// opened at all) unless they are B different whole numbers from 1 to B.
bool read_permutation(ElementRecord* e, int32_t* p, int b) {
    const char* name = dat_get_file_name(static_cast<const DataBlock*>(e->link));
    const std::string path = name ? dat_resolve_file(name) : std::string();
    FILE* f = name ? std::fopen(path.c_str(), "r") : nullptr;
    if (!f) return false;
    std::vector<char> seen(static_cast<size_t>(b) + 1, 0);
    std::string fault;
    for (int i = 0; i < b && fault.empty(); ++i) {
        int v = 0;
        if (std::fscanf(f, "%d", &v) != 1)
            fault = "is missing or no whole number";
        else if (v < 1 || v > b)
            fault = "is " + std::to_string(v);
        else if (seen[static_cast<size_t>(v)]++)
            fault = "repeats " + std::to_string(v);
        else
            p[i] = v;
        if (!fault.empty()) fault = "entry " + std::to_string(i + 1) + " " + fault;
    }
    std::fclose(f);
    if (fault.empty()) return true;
    const std::string text = "The permutation file " + path + " must hold " + std::to_string(b) +
                             " different whole numbers from 1 to " + std::to_string(b) + ": " + fault + ".";
    blk_report(e, EM_TEXT, text.c_str());
    return false;
}

// The 1-based input position of each output position: from the file (seed -1) or the order of B
// random keys drawn from the seed; the deinterleaver inverts it.
bool build_permutation(ElementRecord* e, int32_t* p, int b, int direction, int64_t seed) {
    if (seed == -1) {
        if (!read_permutation(e, p, b)) return false;
    } else {
        std::vector<int32_t> keys(static_cast<size_t>(b));
        eng_srand(static_cast<uint32_t>(seed));
        for (int i = 0; i < b; ++i) {
            keys[static_cast<size_t>(i)] = eng_rand();
            p[i] = i + 1;
        }
        eng_srand(1);
        interleave_perm_sort(p, b, keys.data());
    }
    if (direction < 0) {
        const std::vector<int32_t> k(p, p + b);
        for (int i = 0; i < b; ++i) p[k[static_cast<size_t>(i)] - 1] = i + 1;
    }
    return true;
}

void interleave_block(ElementRecord* e, int direction) {
    enum { BLOCK_SIZE, RANDOM_SEED };
    if (final_call(e)) return;
    const int b = par_int(e, BLOCK_SIZE);
    const int64_t seed = par_count(e, RANDOM_SEED);
    if (seed < -1) {
        e->state |= ST_ERROR;
        return;
    }
    // The state: the block size it was made for (a sweep between runs does not resize it), then
    // the table.
    if (!e->block) {
        if (b < 1) return;
        auto* p = static_cast<int32_t*>(state_items(e, int64_t{b} + 1, sizeof(int32_t)));
        if (!p) return;
        p[0] = b;
        if (!build_permutation(e, p + 1, b, direction, seed)) {
            blk_free_state(e);
            e->state |= ST_ERROR;
            return;
        }
    }
    const int32_t* p = static_cast<const int32_t*>(e->block);
    const int size = *p++;
    if (!blk_input_ready(e, 0, size) || !reserve(e, 0, size)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, in->ts, in->carrier);
    for (int i = 0; i < size; ++i) wire_put(out, wire_get(in, p[i] - 1));
    wire_consume(in, size);
    e->state |= ST_PRODUCED;
}

void intlv_calc(ElementRecord* e) { interleave_block(e, +1); }
void deilv_calc(ElementRecord* e) { interleave_block(e, -1); }

// --- NRZ levels ----------------------------------------------------------------------------------

void btonrz_calc(ElementRecord* e) {
    map_samples(e, [](Cd x) { return Cd{x.re >= 0.5 ? -1.0 : 1.0, 0}; });
}
void nrztob_calc(ElementRecord* e) {
    map_samples(e, [](Cd x) { return Cd{x.re >= 0.0 ? 0.0 : 1.0, 0}; });
}

const EltRegistration kCodes[] = {
    {ELT_WALSHGEN, {.block = walshgen_calc}}, {ELT_WALSHMOD, {.block = walshmod_calc}},
    {ELT_WALSHDEM, {.block = walshdem_calc}}, {ELT_LONGCD95, {.block = longcd95_calc}},
    {ELT_INTLV, {.block = intlv_calc}},       {ELT_DEILV, {.block = deilv_calc}},
    {ELT_BTONRZ, {.block = btonrz_calc}},     {ELT_NRZTOB, {.block = nrztob_calc}},
};

}  // namespace
