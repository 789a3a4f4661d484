#pragma once
// The FIR filter shared by the time-domain filter blocks: a block whose tap routine has made this
// state (fir_state_create) filters one sample per call with fir_filter_step, which also frees the
// state at the final call.
#include <cstdint>

struct ElementRecord;

struct FirFilterState {
    int32_t length;  // taps L
    int32_t head;    // the newest sample is delay[head] and delay[head + L], the older ones follow
    double* delay;   // 2 L doubles: the last L input samples, written twice
    double* taps;    // h[0] .. h[L-1]
};

// Creates the element's block state with L zero taps and a zero delay line; null (ST_NO_MEMORY)
// when memory ran out.
[[nodiscard]] FirFilterState* fir_state_create(ElementRecord* e, int length);
void fir_filter_step(ElementRecord* e);
// The batch form of a block that filters with fir_filter_step once its taps are made.
extern const struct BlkBatchForm fir_batch_form;

// Taps by frequency sampling: the magnitude response H(f) at N = 2 P points (P the smallest power
// of two not below L), delayed by L/2 samples, transformed back; h[k] for k < L. fs in Hz.
void fir_design(double* taps, int length, double fs, double (*response)(double f, const double* p), const double* p);
