// The random bit source and the file sources: a stream of random bits, and samples played from a
// text file named by the element's data reference (played again from its start when the run is
// longer than the file).
#include <cstdio>
#include <string>

#include "blkutil.h"
#include "datblock.h"
#include "eltdesc.h"
#include "sysmsg.h"

namespace {

enum { NB, BR, SEED };

// A bit from a uniform draw.
double bit_of(double u) { return u > 0.5 ? 1.0 : 0.0; }

int64_t bits_left(const ElementRecord* e, const DataflowWire* w) {
    const int64_t remaining = par_count(e, NB) - w->produced;
    return remaining > 0 ? remaining : 0;
}

void bsrc_calc(ElementRecord* e) {
    DataflowWire* w = blk_out(e, 0);
    if (!w) return;
    if (w->produced == 0) blk_seed(par(e, SEED));
    if (blk_output_space(e, 0, bits_left(e, w)) == 0) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    set_rate(w, 1.0 / par(e, BR), 0);
    wire_put(w, bit_of(eng_uniform()));
    e->state |= ST_PRODUCED;
}

// One bit a call, one uniform draw each, while bits are left.
bool bsrc_rates(const ElementRecord* e, BlkBatchRates* r) {
    const DataflowWire* w = blk_out(e, 0);
    if (!w) return false;
    *r = BlkBatchRates{0, 1, 1, false, bits_left(e, w)};
    return true;
}

void bsrc_batch(ElementRecord* e, int64_t steps, const double* draws) {
    DataflowWire* w = batch_room(e, 0, steps);
    if (!w) return;
    set_rate(w, 1.0 / par(e, BR), 0);
    for (int64_t j = 0; j < steps; ++j) wire_put(w, bit_of(draws[j]));
}

const BlkBatchForm kBsrcBatch{bsrc_rates, bsrc_batch};

struct FileState {
    long position;  // where the next read starts
};

// The line of the file at a byte position, for the message about an unreadable value.
int line_at(FILE* f, long position) {
    std::rewind(f);
    int line = 1;
    for (long i = 0; i < position; ++i) {
        const int c = std::fgetc(f);
        if (c == EOF) break;
        if (c == '\n') ++line;
    }
    return line;
}

void unreadable(ElementRecord* e, const std::string& path, FILE* f, long position) {
    // Skip the blanks before the offending text, so that its own line is named.
    std::fseek(f, position, SEEK_SET);
    int c;
    while ((c = std::fgetc(f)) == ' ' || c == '\t' || c == '\n' || c == '\r') ++position;
    const std::string text =
        "The sample file " + path + " holds no readable number at line " + std::to_string(line_at(f, position)) + ".";
    blk_report(e, EM_TEXT, text.c_str());
    e->state |= ST_ERROR;
}

// One value by the format; a file that ends is read again from its start. False (reported) when
// the text is no number or the file holds none.
bool read_value(ElementRecord* e, const std::string& path, FILE* f, bool integer, double* out) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const long at = std::ftell(f);
        int r;
        if (integer) {
            int v = 0;
            r = std::fscanf(f, "%d", &v);
            *out = v;
        } else {
            float v = 0;
            r = std::fscanf(f, "%f", &v);
            *out = v;
        }
        if (r == 1) return true;
        if (r != EOF) {
            unreadable(e, path, f, at);
            return false;
        }
        std::rewind(f);
    }
    unreadable(e, path, f, 0);
    return false;
}

void file_source(ElementRecord* e, int values, bool integer) {
    enum { NSAMP, RATE };
    if (final_call(e)) return;
    auto* st = static_cast<FileState*>(blk_state(e, sizeof(FileState)));
    if (!st) return;
    DataflowWire* w = blk_out(e, 0);
    if (!w) return;
    set_rate(w, 1.0 / par(e, RATE), 0);
    const int64_t remaining = par_count(e, NSAMP) - w->produced;
    if (blk_output_space(e, 0, remaining > 0 ? remaining : 0) == 0) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    const char* name = dat_get_file_name(static_cast<const DataBlock*>(e->link));
    const std::string path = name ? dat_resolve_file(name) : std::string();
    FILE* f = name ? std::fopen(path.c_str(), "r") : nullptr;
    if (name && !f) blk_report(e, EM_FILE_NOT_FOUND, path.c_str());
    if (!f || std::fseek(f, st->position, SEEK_SET) != 0) {
        if (f) std::fclose(f);
        e->state |= ST_ERROR;
        return;
    }
    double v[2] = {0, 0};
    for (int k = 0; k < values; ++k)
        if (!read_value(e, path, f, integer, &v[k])) {
            std::fclose(f);
            return;
        }
    wire_put(w, Cd{v[0], v[1]});
    st->position = std::ftell(f);
    std::fclose(f);
    e->state |= ST_PRODUCED;
}

void rfilesrc_calc(ElementRecord* e) { file_source(e, 1, false); }
void dfilesrc_calc(ElementRecord* e) { file_source(e, 1, true); }
void cfilesrc_calc(ElementRecord* e) { file_source(e, 2, false); }

const EltRegistration kBitSources[] = {
    {ELT_BSRC, {.block = bsrc_calc, .batch = &kBsrcBatch}},
    {ELT_RFILESRC, {.block = rfilesrc_calc}},
    {ELT_DFILESRC, {.block = dfilesrc_calc}},
    {ELT_CFILESRC, {.block = cfilesrc_calc}},
};

}  // namespace
