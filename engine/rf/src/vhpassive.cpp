// Passive, data-driven and probe elements.
#include <cmath>
#include <cstring>

#include "datblock.h"
#include "eltdesc.h"
#include "rfmodel.h"
#include "twoport.h"

namespace {
constexpr double kHalfPower = 0.70794579;  // 10^(-3/20)

double rho(double vswr) { return (vswr - 1.0) / (vswr + 1.0); }
Cd re(double v) { return {v, 0.0}; }

const DataBlock* data_of(const ElementRecord* e) { return rf_data_block(e); }

// The element's data block, where it has one, overrides the matrices built from parameters.
// A block without port data keeps the parameter form.
void data_override(ElementRecord* e) {
    const DataBlock* d = data_of(e);
    if (!d) return;
    const int r = dat_get_element_data(e->id, d, e->response, e->noise, nullptr, nullptr, rf_var(EQ_TEMP), 0, e->nodes);
    e->repr = rf_repr(r != 0 ? r : NPK_S);
}

// Data override, then the guard of S matrices that must convert to admittance form.
void finish_s(ElementRecord* e) {
    data_override(e);
    if (rf_repr_kind(e->repr) == NPK_S) rf_guard_s(e->response, e->nodes);
}

void begin(ElementRecord* e, int kind) {
    rf_clear_matrix(e);
    e->repr = rf_repr(kind);
}

// The models with an internal current variable need their third pin.
bool three_pins(ElementRecord* e) {
    if (e->nodes >= 3) return true;
    rf_model_fail(e);
    return false;
}

// A through or an inversion has no admittance form: it is written as a stiff admittance.
void through(ElementRecord* e, double theta) {
    const double k = std::cos(theta);
    if (eng_fequal(std::fabs(k), 1.0)) {
        begin(e, NPK_Y);
        rf_port(e, 1, 1) = rf_port(e, 2, 2) = re(100000.0);
        rf_port(e, 1, 2) = rf_port(e, 2, 1) = re(k < 0 ? 100000.0 : -100000.0);
        return;
    }
    if (e->nodes == 2) {
        e->repr = rf_repr(NPK_S);
        rf_port(e, 1, 1) = rf_port(e, 2, 2) = re(0.0);
    } else {
        begin(e, NPK_S);
    }
    rf_port(e, 1, 2) = rf_port(e, 2, 1) = Cd{k, std::sin(theta)};
}
}  // namespace

void vh_atte(ElementRecord* e) {
    begin(e, NPK_S);
    const double* v = e->values;
    rf_port(e, 1, 1) = re(rho(v[2]));
    rf_port(e, 2, 2) = re(rho(v[3]));
    rf_port(e, 1, 2) = rf_port(e, 2, 1) = re(std::sqrt(1.0 / v[1]));
    finish_s(e);
}

void vh_psplit(ElementRecord* e) {
    begin(e, NPK_S);
    if (e->id == 173)
        rf_port(e, 1, 2) = rf_port(e, 1, 3) = rf_port(e, 2, 1) = rf_port(e, 3, 1) = re(kHalfPower);
    else
        rf_port(e, 1, 3) = rf_port(e, 2, 3) = rf_port(e, 3, 1) = rf_port(e, 3, 2) = re(kHalfPower);
    finish_s(e);
}

void vh_coupler4(ElementRecord* e) {
    begin(e, NPK_S);
    const double* v = e->values;
    const double loss = std::sqrt(1.0 / v[3]), coup = std::sqrt(1.0 / v[1]), dir = std::sqrt(v[2]);
    rf_port(e, 1, 3) = rf_port(e, 3, 1) = re(loss);
    rf_port(e, 1, 4) = rf_port(e, 4, 1) = rf_port(e, 2, 3) = rf_port(e, 3, 2) = re(coup);
    rf_port(e, 2, 4) = rf_port(e, 4, 2) = re(dir);
    for (int i = 1; i <= 4; ++i) rf_port(e, i, i) = re(rho(v[3 + i]));
    finish_s(e);
}

void vh_coupler3(ElementRecord* e) {
    begin(e, NPK_S);
    const double* v = e->values;
    rf_port(e, 1, 2) = rf_port(e, 2, 1) = re(std::sqrt(1.0 / v[3]));
    rf_port(e, 1, 3) = rf_port(e, 3, 1) = re(std::sqrt(1.0 / v[1]));
    rf_port(e, 2, 3) = rf_port(e, 3, 2) = re(std::sqrt(v[2]));
    for (int i = 1; i <= 3; ++i) rf_port(e, i, i) = re(rho(v[3 + i]));
    finish_s(e);
}

void vh_circ(ElementRecord* e) {
    begin(e, NPK_S);
    rf_port(e, 1, 3) = rf_port(e, 2, 1) = rf_port(e, 3, 2) = re(1.0);
    rf_guard_s(e->response, 3);
}

void vh_delay(ElementRecord* e) { through(e, -e->values[0] * rf_twopi() * sys_model_freq()); }
void vh_phas(ElementRecord* e) { through(e, e->values[0]); }

void vh_link(ElementRecord* e) {
    begin(e, NPK_S);
    const double pl = e->values[0];
    const double s21 = pl > 0 ? 23856725.8 / (std::fabs(sys_model_freq()) * pl) : 1.0;
    rf_port(e, 1, 2) = rf_port(e, 2, 1) = re(s21);
    rf_guard_s2(e->response);
}

void vh_antenna(ElementRecord* e) {
    int kind = 1;
    if (e->names && std::strcmp(e->names, "L LRR0") == 0)
        kind = 2;
    else if (e->names && std::strcmp(e->names, "L LDR0") == 0)
        kind = 3;
    if (e->nodes < 4) return rf_model_fail(e);
    begin(e, NPK_Y);
    const double f = std::fabs(sys_model_freq());
    float p[3] = {0, 0, 0};
    for (int i = 0; i < (kind == 1 ? 2 : 3) && i < e->nparams; ++i) p[i] = static_cast<float>(e->values[i]);
    ANTMAT(&kind, &f, p, e->response);
}

void vh_xfer(ElementRecord* e) {
    if (!three_pins(e)) return;
    begin(e, NPK_Y);
    const double n = e->values[0] <= 0 ? 1.0 : e->values[0];
    rf_port(e, 1, 3) = re(1.0);
    rf_port(e, 2, 3) = re(-1.0 / n);
    rf_port(e, 3, 1) = re(-1.0);
    rf_port(e, 3, 2) = re(1.0 / n);
}

void vh_pp(ElementRecord* e) {
    if (!three_pins(e)) return;
    begin(e, NPK_Y);
    rf_port(e, 1, 3) = re(1.0);
    rf_port(e, 2, 3) = re(-1.0);
    rf_port(e, 3, 1) = re(-1.0);
    rf_port(e, 3, 2) = re(1.0);
}

void vh_vp(ElementRecord* e) { begin(e, NPK_Y); }

void vh_nport(ElementRecord* e) {
    rf_clear_matrix(e);
    e->repr = rf_repr(
        dat_get_element_data(e->id, data_of(e), e->response, e->noise, nullptr, nullptr, rf_var(EQ_TEMP), 0, e->nodes));
}

namespace {
const EltRegistration kATTE{ELT_ATTE, {.rf_model = vh_atte}};
const EltRegistration kPSPLIT{ELT_PSPLIT, {.rf_model = vh_psplit}};
const EltRegistration kPCOMBIN{ELT_PCOMBIN, {.rf_model = vh_psplit}};
const EltRegistration kCOUPLER4{ELT_COUPLER4, {.rf_model = vh_coupler4}};
const EltRegistration kCOUPLER3{ELT_COUPLER3, {.rf_model = vh_coupler3}};
const EltRegistration kDELAY{ELT_DELAY, {.rf_model = vh_delay}};
const EltRegistration kPHAS{ELT_PHAS, {.rf_model = vh_phas}};
const EltRegistration kLINK{ELT_LINK, {.rf_model = vh_link}};
const EltRegistration kANTEP{ELT_ANTEP, {.rf_model = vh_antenna}};
const EltRegistration kANTEM{ELT_ANTEM, {.rf_model = vh_antenna}};
const EltRegistration kANTED{ELT_ANTED, {.rf_model = vh_antenna}};
const EltRegistration kCIRC{ELT_CIRC, {.rf_model = vh_circ}};
const EltRegistration kXFER{ELT_XFER, {.rf_model = vh_xfer}};
const EltRegistration kONE{ELT_ONE, {.rf_model = vh_nport}};
const EltRegistration kTHR{ELT_THR, {.rf_model = vh_nport}};
const EltRegistration kFOU{ELT_FOU, {.rf_model = vh_nport}};
const EltRegistration kPP{ELT_PP, {.rf_model = vh_pp}};
const EltRegistration kPP_PSEUDO{ELT_ID_PP_PSEUDO, {.rf_model = vh_pp}};
const EltRegistration kVP{ELT_VP, {.rf_model = vh_vp}};
}  // namespace
