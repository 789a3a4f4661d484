// The engine's side of the element model library: component statements parsed by ELMPAR, an
// element of the library evaluated through ELMCAL at the model frequency, and the substrate and
// metal arrays of an element for user models.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "cpack.h"
#include "datblock.h"
#include "element.h"
#include "elmlib.h"
#include "elmpar.h"
#include "eltdesc.h"
#include "eqvars.h"
#include "nportfe.h"
#include "rfmodel.h"
#include "rlcvalue.h"
#include "sysmsg.h"

namespace {

// The data record of the substrate definition that the element names, or none.
const int32_t* data_record(const ElementRecord* e) {
    const auto* b = static_cast<const DataBlock*>(e->link);
    return b && b->substrate ? reinterpret_cast<const int32_t*>(b->substrate) : nullptr;
}

void fail(ElementRecord* e, const std::string& text) {
    SysReportMessage(EM_TEXT, e->line, SYSMSG_KIND_PLAIN, text.c_str(), nullptr, nullptr);
    e->state |= ES_ERROR;
    elt_run_error = 1;
}

// The representation of each result form; 0 for a form the engine cannot read.
int32_t representation(int32_t form) {
    switch (form) {
    case FORM_Y:
    case FORM_Y2: return NPK_Y;
    case FORM_ONE_Y: return NPK_SIMPLE_Y;
    case FORM_ONE_Z: return NPK_SIMPLE_Z;
    case FORM_ABCD: return NPK_ABCD;
    default: return 0;
    }
}

void vh_library_calc(ElementRecord* e) {
    const double f = sys_model_freq(), freq = eq_var(EQ_FREQ);
    SETOMG(&f);
    SETFRQ(&freq);
    const int32_t code = e->reserved, set = e->library_set, ports = e->nodes;
    const int16_t nvalues = static_cast<int16_t>(e->nparams > 1 ? e->nparams - 1 : 0);
    // Without a data record the data pool keeps its words.
    const int32_t* data = data_record(e);
    const int16_t ndata = data ? 30 : 0;
    const double temp = eq_var(EQ_TEMP);
    const int32_t form = ELMCAL(&code, &set, &nvalues, e->values + 1, &ports, &ndata, data, &temp, e->response);
    if (model_error.status) {
        // The model's own message, as it stands.
        std::string text(model_error.message, 80);
        text.erase(text.find_last_not_of(' ') + 1);
        return fail(e, text);
    }
    const int32_t rep = representation(form);
    if (!rep) return fail(e, "sc_calc returned something different");
    e->repr = rep;  // no noise matrix: the engine derives the passive one
}

const EltRegistration kLibrary{ELT_ID_LIBRARY, {.rf_model = vh_library_calc, .parse = ELMPAR}};

// The codes of RLC, the variants among them that fail.
bool lumped_code(int32_t code, int32_t set) { return code >= 1 && code <= 11 && !(code == 2 && set >= 4 && set <= 7); }

int32_t substrate_or_metal(ElementRecord* e, double* out, bool substrate) {
    const int32_t* data = data_record(e);
    if (!data) return 0;
    const int32_t code = e->reserved, set = e->library_set, ports = e->nodes;
    const int16_t nvalues = static_cast<int16_t>(e->nparams > 1 ? e->nparams - 1 : 0), ndata = 30;
    double values[20] = {};
    const int32_t n = substrate ? ELMSUB(&code, &set, &nvalues, e->values + 1, &ports, &ndata, data, values)
                                : ELMMET(&code, &set, &nvalues, e->values + 1, &ports, &ndata, data, values);
    const int32_t count = n > 20 ? 20 : n;
    std::memcpy(out, values, static_cast<size_t>(count) * sizeof(double));
    return count;
}

}  // namespace

bool vh_is_library_lumped(const ElementRecord* e) {
    return e->id == ELT_ID_LIBRARY && e->nodes == 2 && lumped_code(e->reserved, e->library_set) && !data_record(e) &&
           e->response;
}

void vh_library_lumped_params(const ElementRecord* e, float* par) {
    // As ELMCAL hands them to the model: in single precision, after the two node numbers, zero
    // past the element's values.
    const int nv = std::clamp(e->nparams - 1, 0, 30);
    for (int k = 0; k < 6; ++k) par[k] = 2 + k < nv ? static_cast<float>(e->values[3 + k]) : 0.0f;
}

void vh_lumped_mark(LumpedValue& l) {
    l.pure = 0;
    if ((l.code != 2 && l.code != 3) || l.variant == 2 || l.variant == 3 || l.par[1] != 0.0f) return;
    // The loss term as the value makes it; these variants' laws do not read the frequency.
    const float loss = rlc_quality_loss(l.par[0], l.par[1], l.par[2], 0.0f, l.variant);
    if (loss == 0.0f && !std::signbit(loss)) l.pure = l.code == 2 ? kPureInductance : kPureCapacitance;
}

void vh_library_lumped_eval(const LumpedValue& l, float omega, bool conjugate, Cd* response, Cd* noise) {
    Cf v;
    const int32_t form = rlc_value(l.code, l.variant, omega, l.par, &v);
    // The conversion to admittance form and the passive noise, as the element evaluation makes them,
    // from the values held here rather than read back from what was just stored.
    Cd y[4], k[4];
    ma_simple_to_y(representation(form), conjugate ? conj(widen(v)) : widen(v), y);
    for (int i = 0; i < 4; ++i) response[i] = y[i];
    if (noise) {
        ma_noise_passive_y(2, y, k);
        for (int i = 0; i < 4; ++i) noise[i] = k[i] * l.scale;
    }
}

namespace {

// The value of element k, conjugated when asked; whether it is an impedance.
[[gnu::always_inline]] inline bool lumped_value(const LumpedValue& l, float omega, bool conjugate, Cd* c) {
    Cf v;
    const int32_t form = rlc_value(l.code, l.variant, omega, l.par, &v);
    *c = conjugate ? conj(widen(v)) : widen(v);
    return representation(form) == NPK_SIMPLE_Z;
}

// The element's response and noise from its admittance, as vh_library_lumped_eval stores them,
// in compact form (its entries (0, 0) and (0, 1)).
[[gnu::always_inline]] inline void lumped_store(Cd y0, double scale, Cd* response, Cd* noise) {
    Cd y[4];
    ma_simple_to_y(NPK_SIMPLE_Y, y0, y);
    response[0] = y[0];
    response[1] = y[1];
    if (noise) {
        Cd c[4];
        ma_noise_passive_y(2, y, c);
        noise[0] = c[0] * scale;
        noise[1] = c[1] * scale;
    }
}

#if defined(__SSE2__)
// The largest square whose root does not pass crecip's threshold: the root being correctly
// rounded and monotonic, |v| > 1e-8 exactly when |v|^2 exceeds it, which spares the root.
double recip_square_threshold() {
    double x = 1e-8 * 1e-8;
    while (std::sqrt(x) > 1e-8) x = std::nextafter(x, 0.0);
    while (std::sqrt(std::nextafter(x, 1.0)) <= 1e-8) x = std::nextafter(x, 1.0);
    return x;
}
const double kRecipSquare = recip_square_threshold();

// x where the mask m is set, else y, lane by lane.
[[gnu::always_inline]] inline __m128d pick(__m128d m, __m128d x, __m128d y) {
    return _mm_or_pd(_mm_and_pd(m, x), _mm_andnot_pd(m, y));
}

// crecip of two values at once where each is an impedance (lanes of z all ones): cdiv(1, v) with
// both of its branches written out and chosen by mask. With a numerator of 1 + 0i its terms
// reduce exactly to those below wherever v passes crecip's threshold (the larger part is then
// not zero and the ratio r finite).
[[gnu::always_inline]] inline void reciprocal_pair(__m128d& a, __m128d& b, __m128d z) {
    const __m128d sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
    const __m128d ok = _mm_cmpgt_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)), _mm_set1_pd(kRecipSquare));
    const __m128d first = _mm_cmpge_pd(_mm_andnot_pd(sign, a), _mm_andnot_pd(sign, b));  // |re| >= |im|
    const __m128d large = pick(first, a, b), small = pick(first, b, a);
    const __m128d r = _mm_div_pd(small, large), d = _mm_add_pd(large, _mm_mul_pd(small, r));
    const __m128d nre = pick(first, _mm_set1_pd(1.0), _mm_add_pd(r, zero));
    const __m128d nim = pick(first, _mm_sub_pd(zero, r), _mm_set1_pd(-1.0));
    const __m128d yre = pick(ok, _mm_div_pd(nre, d), _mm_set1_pd(1e8)), yim = pick(ok, _mm_div_pd(nim, d), zero);
    a = pick(z, yre, a);
    b = pick(z, yim, b);
}
#endif

}  // namespace

PK_HOT_CLONES void vh_library_lumped_eval_all(const LumpedValue* l, size_t n, float omega, bool conjugate, Cd* response,
                                              Cd* noise) {
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 1 < n; k += 2) {
        if (const int32_t pure = l[k].pure; pure && pure == l[k + 1].pure) {
            // j b with b = w x (conjugated: -b), and a real part of exactly +0. Its reciprocal, as
            // reciprocal_pair makes it for a zero real part, is copysign(0, b) - j / b.
            const __m128d sign = _mm_set1_pd(-0.0);
            __m128d b =
                _mm_set_pd(static_cast<double>(omega * l[k + 1].par[0]), static_cast<double>(omega * l[k].par[0]));
            if (conjugate) b = _mm_xor_pd(b, sign);
            __m128d re = _mm_setzero_pd(), im = b;
            if (pure == kPureInductance) {
                const __m128d ok = _mm_cmpgt_pd(_mm_mul_pd(b, b), _mm_set1_pd(kRecipSquare));
                re = pick(ok, _mm_and_pd(sign, b), _mm_set1_pd(1e8));
                im = pick(ok, _mm_div_pd(_mm_set1_pd(-1.0), b), _mm_setzero_pd());
            }
            alignas(16) double yr[2], yi[2];
            _mm_store_pd(yr, re);
            _mm_store_pd(yi, im);
            lumped_store({yr[0], yi[0]}, l[k].scale, response + 2 * k, noise ? noise + 2 * k : nullptr);
            lumped_store({yr[1], yi[1]}, l[k + 1].scale, response + 2 * k + 2, noise ? noise + 2 * k + 2 : nullptr);
            continue;
        }
        Cd c0, c1;
        const bool z0 = lumped_value(l[k], omega, conjugate, &c0), z1 = lumped_value(l[k + 1], omega, conjugate, &c1);
        __m128d a = _mm_set_pd(c1.re, c0.re), b = _mm_set_pd(c1.im, c0.im);
        if (z0 || z1) reciprocal_pair(a, b, _mm_castsi128_pd(_mm_set_epi64x(z1 ? -1 : 0, z0 ? -1 : 0)));
        alignas(16) double re[2], im[2];
        _mm_store_pd(re, a);
        _mm_store_pd(im, b);
        lumped_store({re[0], im[0]}, l[k].scale, response + 2 * k, noise ? noise + 2 * k : nullptr);
        lumped_store({re[1], im[1]}, l[k + 1].scale, response + 2 * k + 2, noise ? noise + 2 * k + 2 : nullptr);
    }
#endif
    for (; k < n; ++k) {
        Cd c;
        if (lumped_value(l[k], omega, conjugate, &c)) c = crecip(c);
        lumped_store(c, l[k].scale, response + 2 * k, noise ? noise + 2 * k : nullptr);
    }
}

void vh_library_lumped(ElementRecord* e, float omega, bool conjugate, bool noise, double scale) {
    LumpedValue l{e->reserved, e->library_set, {}, scale};
    vh_library_lumped_params(e, l.par);
    vh_library_lumped_eval(l, omega, conjugate, e->response, noise ? e->noise : nullptr);
    e->repr = rf_repr(NPK_Y, noise ? NPK_Y : 0);
}

int32_t vh_substrate_data(ElementRecord* e, double* out) { return substrate_or_metal(e, out, true); }
int32_t vh_metal_data(ElementRecord* e, double* out) { return substrate_or_metal(e, out, false); }
