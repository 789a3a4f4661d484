#include "rfmodel.h"
#include "rfhost.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "datblock.h"
#include "twoport.h"

RfRunValues rf_run;

void rf_clear_matrix(ElementRecord* e) {
    if (e->response && e->nodes > 0) std::memset(e->response, 0, sizeof(Cd) * e->nodes * e->nodes);
}

void rf_clear_noise(ElementRecord* e) {
    if (e->noise && e->nodes > 0) std::memset(e->noise, 0, sizeof(Cd) * e->nodes * e->nodes);
}

void rf_model_fail(ElementRecord* e) {
    e->state |= ES_ERROR;
    elt_run_error = 1;
}

void rf_guard_s2(Cd* s) {
    Cd d;
    CDET22(s, &d);
    const Cd t = Cd{1.0, 0.0} + s[0] + s[3] + d;
    if (eng_fequal(CABSQ(&t), 0.0)) {
        s[0].re += 1e-5;
        s[3].re += 1e-5;
    }
}

void rf_guard_s(Cd* s, int n) {
    if (n == 2) return rf_guard_s2(s);
    if (n < 1 || n > 20) return;
    // det(I + S) by elimination with partial pivoting.
    Cd a[20 * 20];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i * n + j] = s[i * n + j] + Cd{i == j ? 1.0 : 0.0, 0.0};
    Cd det{1, 0};
    for (int k = 0; k < n; ++k) {
        int piv = k;
        for (int i = k + 1; i < n; ++i)
            if (cabsq(a[i * n + k]) > cabsq(a[piv * n + k])) piv = i;
        if (cabsq(a[piv * n + k]) == 0) {
            det = {0, 0};
            break;
        }
        if (piv != k) {
            for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[piv * n + j]);
            det = -det;
        }
        det = det * a[k * n + k];
        for (int i = k + 1; i < n; ++i) {
            const Cd l = a[i * n + k] / a[k * n + k];
            for (int j = k; j < n; ++j) a[i * n + j] = a[i * n + j] - l * a[k * n + j];
        }
    }
    if (!eng_fequal(cabsq(det), 0.0)) return;
    for (int i = 0; i < n; ++i) s[i * n + i].re += 1e-5;
}

void vh_translate_frequency(double a, double b) {
    if (!(rf_run.eval_mask & 0x80000001u)) return;
    double f = std::fabs(a * rf_var(EQ_FREQ) + b);
    if (f == 0.0) f = 1e-20;
    if (f < 1.0) f = 1.0;
    sys_check_calc_freq(a, b, rf_run.eval_mask);
    rf_set_var(EQ_FREQ, f);
    sys_set_model_freq(f);
}
RfHost rf_host;
