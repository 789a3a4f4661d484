// Analog ladder filters, the integrator and the pole and zero elements.
#include <cmath>

#include "datblock.h"
#include "eltdesc.h"
#include "rfmodel.h"
#include "twoport.h"

namespace {
constexpr Cd kOne{1.0, 0.0};
bool lowpass_id(int id) { return id == 4 || id == 5; }
bool highpass_id(int id) { return id == 19 || id == 20; }
bool bandpass_id(int id) { return id == 6 || id == 7; }
bool bandstop_id(int id) { return id == 17 || id == 18; }

void set_s21(ElementRecord* e, Cd s21) {
    e->repr = rf_repr(NPK_S);
    rf_clear_matrix(e);
    rf_port(e, 2, 1) = s21;
}

double omega() { return sys_model_freq() * rf_twopi(); }
}  // namespace

double vh_filter_qu(const ElementRecord* e) {
    const double q = e->values[3];
    if (q > 2e38 || eng_fequal(q, 2e38)) return 0.0;
    if (lowpass_id(e->id) || highpass_id(e->id)) return q;
    if (bandpass_id(e->id) || bandstop_id(e->id)) {
        const double fl = e->values[7], fu = e->values[8];
        return (fu - fl) * q / std::sqrt(fu * fl);
    }
    return 0.0;
}

void vh_filter(ElementRecord* e, int first_slot, double x) {
    e->repr = rf_repr(NPK_ABCD);
    if (e->nodes != 2) rf_clear_matrix(e);
    const int n = static_cast<int>(std::trunc(e->values[1]));
    const double q = vh_filter_qu(e);
    double d = 0.0;
    if (q != 0.0) d = lowpass_id(e->id) ? e->values[6] / q : 1.0 / q;
    // The chain matrix times each branch's: a shunt admittance v gives [A + B v, B; C + D v, D],
    // a series impedance [A, A v + B; C, C v + D], the full product's sums without its terms in
    // 0 and 1.
    Cd a = kOne, b{0, 0}, c{0, 0}, dd = kOne;
    const double* g = e->values + first_slot;
    if (d == 0.0) {
        // Lossless branches are purely reactive: a product by j y is (-im y, re y), without the
        // terms in 0.
        auto jy = [](Cd z, double y) { return Cd{-(z.im * y), z.re * y}; };
        for (int k = 0; k < n; k += 2) {
            const double shunt = x * g[k];
            a = a + jy(b, shunt);
            c = c + jy(dd, shunt);
            if (k + 1 == n) break;
            const double series = x * g[k + 1];
            b = jy(a, series) + b;
            dd = jy(c, series) + dd;
        }
    } else {
        for (int k = 0; k < n; k += 2) {
            const Cd shunt{d * g[k], x * g[k]};
            a = a + b * shunt;
            c = c + dd * shunt;
            if (k + 1 == n) break;
            const Cd series{d * g[k + 1], x * g[k + 1]};
            b = a * series + b;
            dd = c * series + dd;
        }
    }
    Cd* t = e->response;
    t[0] = a;
    t[1] = b;
    t[2] = c;
    t[3] = dd;
    // A chain matrix without B has no admittance form.
    if (eng_fequal(cabsq(t[1]), 0.0)) t[1] = {1e-5, 0.0};
}

double vh_filter_variable(const ElementRecord* e) {
    const double f = sys_model_freq();
    if (lowpass_id(e->id)) return f;
    if (highpass_id(e->id)) return -e->values[6] / f;
    const double fl = e->values[7], fu = e->values[8];
    const double f0 = std::sqrt(fl * fu), bw = fu - fl;
    if (bandpass_id(e->id)) return (f / f0 - f0 / f) * f0 / bw;
    if (f == f0) return 1e30;
    return 1.0 / ((f0 / f - f / f0) * f0 / bw);
}

void vh_filter_model(ElementRecord* e) {
    const int slot = (lowpass_id(e->id) || highpass_id(e->id)) ? 7 : 9;
    vh_filter(e, slot, vh_filter_variable(e));
}

void vh_intg(ElementRecord* e) {
    const double w = omega();
    set_s21(e, eng_fequal(w, 0.0) ? Cd{0.0, -2e38} : Cd{0.0, -1.0 / w});
}

namespace {
// (s - z)/z * (s - z*)/z*, or its pole form p/(s - p) * p*/(s - p*).
Cd conjugate_pair(Cd r, bool pole) {
    const Cd s{0.0, omega()};
    const Cd rc = conj(r);
    const Cd a = s - r, b = s - rc;
    Cd f1, f2, out;
    if (pole) {
        CDIVX(&r, &a, &f1);
        CDIVX(&rc, &b, &f2);
    } else {
        CDIVX(&a, &r, &f1);
        CDIVX(&b, &rc, &f2);
    }
    CMULX(&f1, &f2, &out);
    return out;
}
}  // namespace

void vh_czero(ElementRecord* e) { set_s21(e, conjugate_pair({e->values[0], e->values[1]}, false)); }
void vh_cpole(ElementRecord* e) { set_s21(e, conjugate_pair({e->values[0], e->values[1]}, true)); }
void vh_rzero(ElementRecord* e) { set_s21(e, Cd{1.0, -omega() / e->values[0]}); }

void vh_rpole(ElementRecord* e) {
    const Cd d{1.0, -omega() / e->values[0]};
    Cd r;
    CRECIP(&d, &r);
    set_s21(e, r);
}

namespace {
const EltRegistration kBLPF{ELT_BLPF, {.rf_model = vh_filter_model}};
const EltRegistration kCLPF{ELT_CLPF, {.rf_model = vh_filter_model}};
const EltRegistration kBBPF{ELT_BBPF, {.rf_model = vh_filter_model}};
const EltRegistration kCBPF{ELT_CBPF, {.rf_model = vh_filter_model}};
const EltRegistration kBBSF{ELT_BBSF, {.rf_model = vh_filter_model}};
const EltRegistration kCBSF{ELT_CBSF, {.rf_model = vh_filter_model}};
const EltRegistration kBHPF{ELT_BHPF, {.rf_model = vh_filter_model}};
const EltRegistration kCHPF{ELT_CHPF, {.rf_model = vh_filter_model}};
const EltRegistration kINTG{ELT_INTG, {.rf_model = vh_intg}};
const EltRegistration kCZERO{ELT_CZERO, {.rf_model = vh_czero}};
const EltRegistration kCPOLE{ELT_CPOLE, {.rf_model = vh_cpole}};
const EltRegistration kRZERO{ELT_RZERO, {.rf_model = vh_rzero}};
const EltRegistration kRPOLE{ELT_RPOLE, {.rf_model = vh_rpole}};
}  // namespace
