// Rectangular waveguide in its dominant mode: a uniform line section, or a matched termination
// when its length is zero.
#include <cmath>

#include "elmlib.h"

namespace {

void rwg_fail(int detail, const char* message) { elm_fail(30, detail, "<RWG>", message); }

}  // namespace

void RWG() {
    elm_clear();
    const float f = model.f, fg = f * 1e-9f, c = model_const.c;
    const float a = elm_par(1), b = elm_par(2), len = elm_par(3);
    int32_t s = static_cast<int32_t>(elm_par(4));
    // Node numbers of 0 or below are the reference node.
    if (len == 0.0f && model.par[0] > 0.0f && model.par[1] > 0.0f)
        return rwg_fail(9, "One non-zero node required for waveguide termination (P=0)");
    if (s < 1 || s > 100 || static_cast<int32_t>(data_pool.w[s]) != 7)
        return rwg_fail(1, "Inappropriate substrate medium encountered");
    int32_t icode = 0;
    float er, tand, mur, v4, v5, v6, v7, rgh;
    GETSUB(&s, &icode, &er, &tand, &mur, &v4, &v5, &v6, &v7, &rgh);
    if (elm_failed()) return rwg_fail(5, "Error encountered in reading substrate data");
    if (mur == 0.0f)
        mur = 1.0f;
    else if (mur < 1.0f)
        return rwg_fail(6, "Relative permittivity must be greater or equal to 1");
    if (er < 1.0f) return rwg_fail(7, "Dielectric constant must be greater or equal to 1");

    const float x = 2.0f * a * f * std::sqrt(er) * std::sqrt(mur) / c;  // f / fc
    float q = std::sqrt(std::fabs(1.0f - x * x));
    if (q < 1e-10f) q = 1e-10f;
    const float zw = mur * 5.026548e-6f * f * b / q;
    if (len == 0.0f) {
        model.work[0] = x > 1.0f ? Cf{zw, 0} : Cf{0, zw};
        model.form = FORM_ONE_Z;
        return;
    }
    const float d = tand > 0.0f ? model.omega * 0.5f * std::sqrt(er) * std::sqrt(mur) * tand * len / c : tand;
    int32_t nlay;
    float thick, rs, rratio, skin;
    GETRES(&s, &icode, &fg, &rgh, &nlay, &thick, &rs, &rratio, &skin);
    if (elm_failed()) return;
    const float u = len * model_const.pi * q / a;
    if (x > 1.0f) {
        model.zline = {zw, 0};
        model.bline = u;
        // k tanδ / 2β per unit length: the dielectric term carries f/fc over q.
        const float cond = std::sqrt(er) / std::sqrt(mur) * rs * (len / b) * (2.0f * b / (x * a) + x) / 376.7343f;
        model.aline = (d * x + cond) / q;
    } else {
        model.zline = {0, zw};
        model.aline = u;
        model.bline = 0;
    }
    TRLABC();
    model.nports = 2;
    model.form = FORM_Y;
    ABCDTY();
    if (elm_failed()) return rwg_fail(4, "Accuracy problem since Y-MATRIX is nearly singular");
    Cf* w = model.work;
    const Cf y11 = w[0], y12 = w[1], y21 = w[2], y22 = w[3];
    for (int i = 0; i < 9; ++i) w[i] = {0, 0};
    w[0] = y11;
    w[1] = y12;
    w[3] = y21;
    w[4] = y22;
    model.nports = 3;
}
