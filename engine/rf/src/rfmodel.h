#pragma once
// The contract between the network solution and every RF element model (the behavioural models
// and the circuit-element library alike).
//
// A model is a routine `void model(ElementRecord* e)` run by the element dispatcher at the model
// frequency F (sys_model_freq(), Hz, never below 1). It reads the element record (parameters,
// data reference, pins) and the predefined values, and leaves:
//   - e->response: the complete n x n port matrix (n = e->nodes), row-major, entry (i, j) of
//     ports i and j counted from 1 at (i - 1) * n + (j - 1); every entry it does not set is 0.
//     S-parameters are referred to (RN, 0) at every port.
//   - e->repr: the representation word, kind + 256 * noise kind (rf_repr below); noise kind 0
//     means the model gives no noise matrix and the evaluation derives passive thermal noise.
//   - e->noise: only when it names a noise kind, the normalised noise correlation matrix (the
//     evaluation scales it by 2 kT NBW, or 4 kT NBW for elements flagged EF_MULTIPORT_NOISE).
//   - on failure: rf_model_fail(e), which marks the element in error and stops the point.
// The storage of both matrices belongs to the element record; a model never allocates them.
#include <cstdint>

#include "cnum.h"
#include "element.h"
#include "eqvars.h"
#include "nportfe.h"

// The representation word and its two bytes.
inline int32_t rf_repr(int kind, int noise_kind = 0) { return kind + 256 * noise_kind; }
inline int rf_repr_kind(int32_t word) { return word & 0xFF; }
inline int rf_repr_noise(int32_t word) { return (word >> 8) & 0xFF; }

// Entry (i, j) of an element's port matrix, ports counted from 1.
inline Cd& rf_port(ElementRecord* e, int i, int j) { return e->response[(i - 1) * e->nodes + (j - 1)]; }
inline Cd& rf_noise(ElementRecord* e, int i, int j) { return e->noise[(i - 1) * e->nodes + (j - 1)]; }
void rf_clear_matrix(ElementRecord* e);  // every port-matrix entry to 0
void rf_clear_noise(ElementRecord* e);

// Predefined values (EQ_FREQ, EQ_TEMP, ... counted from FREQ) and the constants.
inline double rf_var(int var) { return eq_value(EQ_IDX_FREQ + var); }
inline void rf_set_var(int var, double v) { eq_set_value(EQ_IDX_FREQ + var, v); }
inline double rf_twopi() { return eq_value(EQ_IDX_TWOPI); }
inline double rf_kboltz() { return eq_value(EQ_IDX_KBOLTZ); }

// The element's DAT block, null when it takes its data from parameters.
struct DataBlock;
inline const DataBlock* rf_data_block(const ElementRecord* e) {
    return e->cat_index == ELT_NEST_INDEX ? nullptr : static_cast<const DataBlock*>(e->link);
}

// The element is in error: its state gets the error bit and the run error flag is set.
void rf_model_fail(ElementRecord* e);

// The det(I + S) guard of two-port S matrices that must convert to Y: when 1 + S11 + S22 +
// det S vanishes, the real parts of S11 and S22 each gain 1e-5.
void rf_guard_s2(Cd* s);
// The same guard on an n-port S matrix: every diagonal real part gains 1e-5 when det(I + S)
// vanishes.
void rf_guard_s(Cd* s, int n);

// Values of the analysis run shared by the network solution and the models.
struct RfRunValues {
    uint32_t eval_mask = 0x80000001u;  // the family bits whose elements are evaluated
    int noise_switch = 0;              // noise matrices are derived and scaled
};
extern RfRunValues rf_run;

// Frequency translation of the mixers: FREQ becomes |a FREQ + b| (1e-20 for exactly 0, at least
// 1 Hz) while the evaluation mask selects frequency-dependent elements, and the model frequency
// with it; message 59 when the combination lands at or below 0 Hz.
void vh_translate_frequency(double a, double b);

// The behavioural models, by element id.
void vh_two(ElementRecord* e);
void vh_mixer(ElementRecord* e);
void vh_fmult(ElementRecord* e);
void vh_mixer3p(ElementRecord* e);
void vh_compress_gain(ElementRecord* e);
void vh_stage_a(ElementRecord* e);
void vh_stage_b(ElementRecord* e);
void vh_stage_c(ElementRecord* e);
double vh_lo_phase_noise(const double* values, double f);
double vh_lo_noise_power(ElementRecord* e);
void vh_mixer_lo_noise(ElementRecord* e);

void vh_filter(ElementRecord* e, int first_slot, double x);
double vh_filter_qu(const ElementRecord* e);
// The normalised frequency variable of a filter at the model frequency (by the element's id).
double vh_filter_variable(const ElementRecord* e);
void vh_filter_model(ElementRecord* e);  // vh_filter with the slot and variable of its id
void vh_intg(ElementRecord* e);
void vh_czero(ElementRecord* e);
void vh_cpole(ElementRecord* e);
void vh_rzero(ElementRecord* e);
void vh_rpole(ElementRecord* e);

void vh_atte(ElementRecord* e);
void vh_psplit(ElementRecord* e);
void vh_coupler4(ElementRecord* e);
void vh_coupler3(ElementRecord* e);
void vh_delay(ElementRecord* e);
void vh_phas(ElementRecord* e);
void vh_link(ElementRecord* e);
void vh_antenna(ElementRecord* e);
void vh_circ(ElementRecord* e);
void vh_xfer(ElementRecord* e);
void vh_nport(ElementRecord* e);
void vh_pp(ElementRecord* e);
void vh_vp(ElementRecord* e);

// The antenna two-port as a 4 x 4 indefinite admittance matrix (kind 1 aperture, 2 monopole,
// 3 dipole; parameters D, R0 or L, LR/LD, R0).
void ANTMAT(const int* kind, const double* f, const float* params, Cd* y);
double SINTEG(const double* x);
double CINTEG(const double* x);
double SIOVRX(const double* x);
double CINOX2(const double* x);
void GAUSLG(const double* a, const double* b, double* nodes, double* weights, const int* n);
