// The engine's side of the element model library: component statements parsed by ELMPAR, an
// element of the library evaluated through ELMCAL at the model frequency, and the substrate and
// metal arrays of an element for user models.
#include <algorithm>
#include <cstring>
#include <string>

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
    const double f = sys_model_freq(), freq = eq_value(EQ_IDX_FREQ + EQ_FREQ);
    SETOMG(&f);
    SETFRQ(&freq);
    const int32_t code = e->reserved, set = e->library_set, ports = e->nodes;
    const int16_t nvalues = static_cast<int16_t>(e->nparams > 1 ? e->nparams - 1 : 0);
    // Without a data record the data pool keeps its words.
    const int32_t* data = data_record(e);
    const int16_t ndata = data ? 30 : 0;
    const double temp = eq_value(EQ_IDX_FREQ + EQ_TEMP);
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

void vh_library_lumped(ElementRecord* e, float omega, bool conjugate, bool noise, double scale) {
    LumpedValue l{e->reserved, e->library_set, {}, scale};
    vh_library_lumped_params(e, l.par);
    vh_library_lumped_eval(l, omega, conjugate, e->response, noise ? e->noise : nullptr);
    e->repr = rf_repr(NPK_Y, noise ? NPK_Y : 0);
}

int32_t vh_substrate_data(ElementRecord* e, double* out) { return substrate_or_metal(e, out, true); }
int32_t vh_metal_data(ElementRecord* e, double* out) { return substrate_or_metal(e, out, false); }
