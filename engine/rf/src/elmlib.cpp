#include "elmlib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

ModelConstantsRec model_const{};
ModelCommonRec model{};
DataPoolRec data_pool{};
ModelResultRec model_result{};
LineBlockRec line_block{};

float elm_par(int k) {
    const int i = model.nports + k - 1;
    return i >= 0 && i < 30 ? model.par[i] : 0.0f;
}

void elm_fail(int32_t status, int32_t detail, const char* tag, const char* message) {
    model_error.status = status;
    model_error.detail = detail;
    std::snprintf(model_error.tag, sizeof model_error.tag, "%-10.10s", tag);
    std::snprintf(model_error.message, sizeof model_error.message, "%-80.80s", message);
}

void vh_init_constants() {
    ModelConstantsRec& k = model_const;
    k.czero = {0, 0};
    k.cone = {1, 0};
    k.ctwo = {2, 0};
    k.cthree = {3, 0};
    k.cfour = {4, 0};
    k.pi = 3.1415927f;
    k.twopi = 6.2831855f;
    k.pi2 = 1.5707964f;
    k.deg = 57.29578f;
    k.rad = 0.017453292f;
    k.c = 2.997925e8f;
    k.ln10_10 = 0.23025851f;
    k.milli = 0.001f;
    k.i8 = 8;
    k.i80 = 80;
    k.i4 = 4;
}

void ELMINI() {
    vh_init_constants();
    model.ilbn = 2;
}

namespace {

struct Dispatch {
    int first, last;
    void (*routine)();
    bool matout;  // the routine leaves a work matrix for MATOUT
};

// Element codes with a model; every other code is "not implemented".
constexpr Dispatch kModels[] = {
    {1, 11, RLC, false},    {16, 16, TRF, false}, {17, 20, CSOURC, true}, {22, 22, OPA, true},
    {25, 27, TRLELM, true}, {29, 29, CAB, true},  {30, 30, RWG, true},    {ELM_BEND, ELM_BEND, BEND, true},
    {76, 76, MUI, true},
};

}  // namespace

void ELMLIB() {
    elm_clear();
    for (const Dispatch& d : kModels) {
        if (model.ielmt < d.first || model.ielmt > d.last) continue;
        d.routine();
        // A failed model's work matrix belongs to no element: the result record keeps the last one.
        if (d.matout && !elm_failed()) MATOUT(&model.form, &model.nports);
        return;
    }
    elm_fail(1, 330, "<ELMLIB>", "Encountered an element that is not implemented");
}

void MATOUT(const int32_t* formp, const int32_t* np) {
    const int32_t form = *formp, n = *np;
    model_result.form = form;
    model_result.nports = n;
    if (n > 4) return;
    Cf* m = model_result.m;
    if (form == 0 || form >= 50) {
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) m[r + 20 * c] = model.work[r * n + c];
    } else if (form == 1 || form == 2) {
        m[0] = model.work[0];
    } else {
        m[0] = model.work[0];
        m[20] = model.work[1];
        m[1] = model.work[2];
        m[21] = model.work[3];
    }
}

namespace {

// A two-port admittance placed on an element with more than two nodes: port 1 between nodes 1
// and 3, port 2 between node 2 and node 4 (node 3 when there are three), the indefinite form,
// so that grounded nodes simply drop out of the network.
void stamp_two_port(int ports, const Cd* y, Cd* out) {
    const int plus[2] = {0, 1}, minus[2] = {2, ports >= 4 ? 3 : 2};
    for (int i = 0; i < ports * ports; ++i) out[i] = {0, 0};
    for (int p = 0; p < 2; ++p)
        for (int q = 0; q < 2; ++q) {
            const Cd v = y[p * 2 + q];
            out[plus[p] * ports + plus[q]] = out[plus[p] * ports + plus[q]] + v;
            out[plus[p] * ports + minus[q]] = out[plus[p] * ports + minus[q]] - v;
            out[minus[p] * ports + plus[q]] = out[minus[p] * ports + plus[q]] - v;
            out[minus[p] * ports + minus[q]] = out[minus[p] * ports + minus[q]] + v;
        }
}

}  // namespace

int32_t ELMCAL(const int32_t* code, const int32_t* set, const int16_t* nvalues, const double* values,
               const int32_t* ports, const int16_t* ndata, const int32_t* data, const double* temperature, Cd* result) {
    model_result.noise = 0;
    model.nports = *ports;
    model.ielmt = *code;
    model.variant = *set;
    model_result.temp = static_cast<float>(*temperature);
    const int nv = std::clamp<int>(*nvalues, 0, 30);
    for (int i = 0; i < nv; ++i) model.par[i] = static_cast<float>(values[i]);
    std::fill(model.par + nv, model.par + 30, 0.0f);
    const int nd = std::clamp<int>(*ndata, 0, 30);
    if (data) std::memcpy(&data_pool.w[2], data, static_cast<size_t>(nd) * sizeof(int32_t));
    // Only the leading block is read back below: no entry of an earlier element reaches this one.
    const int n = std::max(*ports, 0), lead = std::min(n, 20);
    for (int c = 0; c < lead; ++c) std::fill_n(model_result.m + 20 * c, lead, Cf{0, 0});

    ELMLIB();

    // The response matrix holds ports x ports entries, whatever size the model left.
    const int k = std::clamp(std::min(model.nports, n), 0, 20);
    for (int i = 0; i < n * n; ++i) result[i] = {0, 0};
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) result[r * n + c] = widen(model_result.m[r + 20 * c]);
    const int32_t form = model_result.form;
    const bool two_port_y = form == FORM_Y2 || (form == FORM_Y && model.nports == 2);
    if (two_port_y && n > 2 && !elm_failed()) {
        const Cd y[4] = {widen(model_result.m[0]), widen(model_result.m[20]), widen(model_result.m[1]),
                         widen(model_result.m[21])};
        stamp_two_port(n, y, result);
    }
    return form;
}

void SETOMG(const double* fp) {
    float f = static_cast<float>(std::fabs(*fp));
    if (f < 1.0f) f = 1.0f;
    model.f = f;
    model.omega = f * model_const.twopi;
}

void SETFRQ(const double* fp) {
    double f = std::fabs(*fp);
    if (f < 1.0) f = 1.0;
    data_pool.w[1] = static_cast<float>(f);
}
