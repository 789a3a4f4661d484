// Amplifiers, mixers, the frequency multiplier and the stages of split power-dependent elements.
#include <cmath>

#include "datblock.h"
#include "eltdesc.h"
#include "rfmodel.h"
#include "rfnet.h"
#include "twoport.h"

namespace {
const DataBlock* data_of(const ElementRecord* e) { return rf_data_block(e); }

void sparams_from_slots(ElementRecord* e) {
    rf_clear_matrix(e);
    const double* v = e->values;
    for (int k = 0; k < 4; ++k) e->response[k] = Cd{v[1 + 2 * k], v[2 + 2 * k]};
}

// The noise factor: the NF parameter, or the element's NF data at the operating point.
double noise_factor(const ElementRecord* e) {
    double f = e->values[9];
    if (const DataBlock* d = data_of(e)) {
        const double v = dat_interpolate(d, rf_var(EQ_TEMP), 0);
        if (v != 0) f = v;
    }
    return f;
}

// Chain-form correlation of a noisy two-port whose optimum source is the real admittance y.
void chain_noise(ElementRecord* e, double r, double c, double y) {
    rf_clear_noise(e);
    e->noise[0] = {r, 0};
    e->noise[1] = e->noise[2] = {c, 0};
    e->noise[3] = {r * y * y, 0};
}

bool output_reached(ElementRecord* e) {
    if (e->nodes < 2 || !e->ports || !e->ports[1].node) return true;
    return rf_terminal(e->ports[1].node)->flags & RFT_REACHED;
}

// A stage's data block; true when its port data came in another form, which ends the stage.
bool stage_data(ElementRecord* e) {
    const DataBlock* d = data_of(e);
    if (!d) return false;
    double a = 0, b = 0;
    const int k = dat_get_element_data(e->id, d, e->response, e->noise, &a, &b, rf_var(EQ_TEMP), 0, 2);
    if (k == 0 || k == 1) return false;
    e->repr = rf_repr(k, NPK_ABCD);
    return true;
}

double terminal_freq(ElementRecord* e, int pin) {
    if (pin >= e->nodes || !e->ports || !e->ports[pin].node) return rf_var(EQ_FREQ);
    return rf_terminal(e->ports[pin].node)->freq;
}
}  // namespace

void vh_compress_gain(ElementRecord* e) {
    const double p1 = rf_var(EQ_P1);
    if (!(p1 > 0)) return;
    Cd& s21 = e->response[2];
    const double g = cmod(s21);
    if (g == 0) return;  // nothing to compress
    const double pin = 10 * std::log10(p1), gain = 20 * std::log10(g), ps = 10 * std::log10(1.0 / e->inv_psat);
    const double u = (pin + gain - ps) * 0.19164430816404754;
    const double pout = pin + gain - 5.218 * std::log10(1 + std::pow(10.0, u));
    s21 = s21 * (std::pow(10.0, 0.05 * (pout - pin)) / g);
}

void vh_two(ElementRecord* e) {
    sparams_from_slots(e);
    int kind = NPK_S;
    const double f = noise_factor(e);
    const double rn = rf_var(EQ_RN), y = 1.0 / rf_var(EQ_RS);
    chain_noise(e, rn, (f - 1) / 2 - rn * y, y);
    const DataBlock* d = data_of(e);
    if (!d) {
        if (e->inv_ip3 != 0) vh_compress_gain(e);
    } else {
        double a = 0, b = 0;
        const int r = dat_get_element_data(e->id, d, e->response, e->noise, &a, &b, rf_var(EQ_TEMP), 0, 2);
        if (a != 0 && b == 0) b = a * 4.0 / 27.0;
        if (a == 0 && b != 0) a = b * 6.75;
        if (a != 0 || b != 0) {
            e->family |= 4;
            e->inv_ip3 = 1.0 / a;
            e->inv_psat = 1.0 / b;
            if (r == 0) vh_compress_gain(e);
        } else if (e->inv_ip3 != 0) {
            vh_compress_gain(e);
        }
        if (r != 0) kind = r;
    }
    if (kind == NPK_S) rf_guard_s2(e->response);
    e->repr = rf_repr(kind, NPK_ABCD);
}

void vh_mixer(ElementRecord* e) {
    vh_two(e);
    if (!output_reached(e)) vh_translate_frequency(e->values[13], e->values[14] * e->values[19]);
}

void vh_fmult(ElementRecord* e) {
    vh_two(e);
    if (!output_reached(e)) vh_translate_frequency(e->values[13], 0.0);
}

void vh_mixer3p(ElementRecord* e) {
    if (e->nodes < 3) return rf_model_fail(e);
    rf_set_var(EQ_FREQ, terminal_freq(e, 0));
    double* v = e->values;
    const Cd s33{v[3], v[4]};
    v[3] = v[4] = 0;
    const int n = e->nodes;
    e->nodes = 2;
    vh_two(e);
    e->nodes = n;
    v[3] = s33.re;
    v[4] = s33.im;
    const Cd p[4] = {e->response[0], e->response[1], e->response[2], e->response[3]};
    const Cd q[4] = {e->noise[0], e->noise[1], e->noise[2], e->noise[3]};
    rf_clear_matrix(e);
    rf_clear_noise(e);
    rf_port(e, 1, 1) = p[0];
    rf_port(e, 2, 1) = p[2];
    rf_port(e, 2, 2) = p[3];
    rf_port(e, 3, 3) = s33;
    rf_noise(e, 1, 1) = q[0];
    rf_noise(e, 1, 2) = q[1];
    rf_noise(e, 2, 1) = q[2];
    rf_noise(e, 2, 2) = q[3];
    if (!output_reached(e)) vh_translate_frequency(v[13], v[14] * terminal_freq(e, 2));
}

void vh_stage_a(ElementRecord* e) {
    sparams_from_slots(e);
    const double f = noise_factor(e), rn = rf_var(EQ_RN);
    const double r = (f - 1) * rn / 2, y = 1.0 / rn;
    chain_noise(e, r, (f - 1) / 2 - y * r, y);
    if (stage_data(e)) return;
    e->response[1] = {0, 0};
    e->response[2] = {2, 0};
    e->response[3] = {0, 0};
    rf_guard_s2(e->response);
    e->repr = rf_repr(NPK_S, NPK_ABCD);
}

void vh_stage_b(ElementRecord* e) {
    sparams_from_slots(e);
    rf_clear_noise(e);
    if (stage_data(e)) return;
    e->response[0] = e->response[1] = {0, 0};
    const double g = cmod(e->response[2]);
    if (g != 0) e->response[2] = e->response[2] * (1.0 / g);
    rf_guard_s2(e->response);
    e->repr = rf_repr(NPK_S, NPK_ABCD);
}

void vh_stage_c(ElementRecord* e) {
    const double* v = e->values;
    rf_clear_matrix(e);
    e->response[0] = {v[3], v[4]};
    e->response[2] = {2, 0};
    rf_guard_s2(e->response);
    e->repr = rf_repr(NPK_S, NPK_ABCD);
}

double vh_lo_phase_noise(const double* v, double f) {
    const double f1 = v[21], f2 = v[22], m2 = v[23];
    double c1, c2, c3;
    if (static_cast<int>(std::trunc(v[25])) == 0) {
        c1 = m2 * f1;
        c2 = m2 * f2 * f2;
        c3 = m2 * f1 * f2 * f2;
    } else {
        c1 = m2 * f2;
        c2 = m2 * f1 * f1;
        c3 = m2 * f1 * f1 * f2;
    }
    return m2 + c1 / f + c2 / (f * f) + c3 / (f * f * f);
}

double vh_lo_noise_power(ElementRecord* e) {
    const double* v = e->values;
    if (v[21] == 0) return 0;
    return 2 * v[20] * v[26] * vh_lo_phase_noise(v, terminal_freq(e, 1));
}

void vh_mixer_lo_noise(ElementRecord* e) {
    Cd y;
    const Cd rn{rf_var(EQ_RN), 0};
    CRECIP(&rn, &y);
    Cd num = y + e->response[0], q;
    CDIVX(&num, &e->response[2], &q);
    double a[2] = {1, 1};
    for (int pin = 0; pin < 2; ++pin) {
        NodeRecord* n = e->ports ? e->ports[pin].node : nullptr;
        if (!n) continue;
        const RfTerminal* t = rf_terminal(n);
        a[pin] = ma_noise_ratio(t->voltage, t->termination, rn);
    }
    const double w = vh_lo_noise_power(e);
    rf_noise(e, 2, 2).re += 4 * w * rf_var(EQ_NBW) * y.re / (CABSQ(&q) * (a[1] / a[0]));
}

namespace {
const EltRegistration kTWO{ELT_TWO, {.rf_model = vh_two}};
const EltRegistration kAMP{ELT_AMP, {.rf_model = vh_two}};
const EltRegistration kMIXER{ELT_MIXER, {.rf_model = vh_mixer}};
const EltRegistration kFMULT{ELT_FMULT, {.rf_model = vh_fmult}};
const EltRegistration kMixer3P4{ELT_MIXER3P, {.rf_model = vh_mixer3p}};
const EltRegistration kSTAGE_A{ELT_ID_STAGE_A, {.rf_model = vh_stage_a}};
const EltRegistration kSTAGE_B{ELT_ID_STAGE_B, {.rf_model = vh_stage_b}};
const EltRegistration kSTAGE_C{ELT_ID_STAGE_C, {.rf_model = vh_stage_c}};
}  // namespace
