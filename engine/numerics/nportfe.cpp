#include "nportfe.h"

#include <cstring>
#include <initializer_list>

#include "cmatrix.h"
#include "cpack.h"
#include "nport.h"
#include "numhost.h"
#include "twoport.h"

namespace {

// The work record of the general conversions: 20 x 20, column-major, and 20 references.
Cd g_work[NPC_MAX_PORTS * NPC_MAX_PORTS];
Cd g_work_ref[NPC_MAX_PORTS];

int general(int n, int from_code, int to_code, const Cd* in, Cd* out) {
    const int ld = NPC_MAX_PORTS;
    int to = to_code;
    ma_copy_colmajor(const_cast<Cd*>(in), g_work, n, ld, 1);
    NportConvert(&from_code, &to, &n, &ld, g_work, g_work_ref);
    ma_copy_colmajor(out, g_work, n, ld, 0);
    return to == to_code ? 1 : 0;
}

void series_abcd(Cd z, Cd* out) {
    out[0] = {1.0, 0.0};
    out[1] = z;
    out[2] = {0.0, 0.0};
    out[3] = {1.0, 0.0};
}

void series_s(Cd z, const Cd* zref, Cd* out) {
    const Cd zz = zref[0] + zref[1];
    const Cd t = z + zz;
    Cd s11, s21;
    CDIVX(&z, &t, &s11);
    CDIVX(&zz, &t, &s21);
    out[0] = s11;
    out[1] = s21;
    out[2] = s21;
    out[3] = s11;
}

const char* refusal(int from) {
    switch (from) {
    case NPK_S: return "ma: SPARAMETERS default";
    case NPK_Y:
    case NPK_Z: return "ma:Y/Z parameters";
    case NPK_ABCD: return "ma: ABCD default";
    case NPK_SIMPLE_Z: return "ma: SIMPLE_Z default";
    case NPK_SIMPLE_Y: return "ma: SIMPLE_Y default";
    default: return "ma: outer default";
    }
}

int code_of(int kind) {
    switch (kind) {
    case NPK_S: return NPC_S;
    case NPK_Y: return NPC_Y;
    case NPK_Z: return NPC_Z;
    case NPK_ABCD: return NPC_ABCD;
    default: return 0;
    }
}

}  // namespace

void ma_copy_colmajor(Cd* a, Cd* work, int n, int ld, int direction) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (direction == 1)
                work[i + j * ld] = a[i * n + j];
            else
                a[i * n + j] = work[i + j * ld];
        }
}

namespace {
// S and Y of a two-port with one real reference at both ports, in closed form: the same result as
// the general conversion (up to rounding) at a fraction of its cost, for the network solution's
// every point. With x = Z0 Y (or S) and D = det(I + x): the other form is
// [(1 - x11)(1 + x22) + x12 x21, -2 x12; -2 x21, (1 + x11)(1 - x22) + x12 x21] / D, scaled by 1/Z0
// into Y or by Z0 out of it. False when D vanishes, which the general conversion reports.
bool two_port_sy(int from, const Cd* in, Cd* out, double z0) {
    const bool from_y = from == NPK_Y;
    const double out_scale = from_y ? 1.0 : 1.0 / z0;
    // S enters as it stands (a product by 1 changes nothing).
    const Pk x11 = from_y ? pk_load(in[0]) * z0 : pk_load(in[0]), x12 = from_y ? pk_load(in[1]) * z0 : pk_load(in[1]);
    const Pk x21 = from_y ? pk_load(in[2]) * z0 : pk_load(in[2]), x22 = from_y ? pk_load(in[3]) * z0 : pk_load(in[3]);
    const Pk one = pk_load(Cd{1, 0});
    const Pk p = x12 * x21;
    // A matched two-port (x11 = x22 = 0, as a delay or a phase shifter) has its products by 1 left
    // out; D and both diagonal terms are then 1 - p and 1 + p.
    const bool matched = pk_is_zero(x11) && pk_is_zero(x22);
    const Pk d = matched ? one - p : (one + x11) * (one + x22) - p;
    if (pk_is_zero(d)) return false;
    const Pk r = pk_conj(d) * (out_scale / pk_abs2(d));
    pk_store(out[1], x12 * r * -2.0);
    pk_store(out[2], x21 * r * -2.0);
    if (matched) {
        pk_store(out[0], (one + p) * r);
        out[3] = out[0];
        return true;
    }
    pk_store(out[0], ((one - x11) * (one + x22) + p) * r);
    pk_store(out[3], ((one + x11) * (one - x22) + p) * r);
    return true;
}
// Y of a chain matrix in closed form: [D, -det; -1, A] / B. False when B vanishes.
bool two_port_ay(const Cd* in, Cd* out) {
    const Pk a = pk_load(in[0]), b = pk_load(in[1]), c = pk_load(in[2]), d = pk_load(in[3]);
    if (pk_is_zero(b)) return false;
    const Pk r = pk_conj(b) * (1.0 / pk_abs2(b));
    const Pk det = a * d - b * c;
    pk_store(out[0], d * r);
    pk_store(out[1], -(det * r));
    pk_store(out[2], -r);
    pk_store(out[3], a * r);
    return true;
}
// The same for three ports with one real reference: the other form is (I - x)(I + x)^-1, the two
// factors commuting, with the inverse by the adjugate. False when det(I + x) all but vanishes,
// which the general conversion then reports.
bool three_port_sy(int from, const Cd* in, Cd* out, double z0) {
    const bool from_y = from == NPK_Y;
    const Pk one = pk_load(Cd{1, 0});
    Pk x[9], m[9];
    for (int k = 0; k < 9; ++k) {
        x[k] = from_y ? pk_load(in[k]) * z0 : pk_load(in[k]);
        m[k] = k % 4 == 0 ? one + x[k] : x[k];
    }
    const Pk adj[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                       m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                       m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const Pk d = m[0] * adj[0] + m[1] * adj[3] + m[2] * adj[6];
    const double d2 = pk_abs2(d);
    if (!(d2 > kTiny25d * kTiny25d)) return false;
    const Pk r = pk_conj(d) * ((from_y ? 1.0 : 1.0 / z0) / d2);
    for (int i = 0; i < 3; ++i) {
        const Pk a0 = i == 0 ? one - x[0] : -x[3 * i], a1 = i == 1 ? one - x[4] : -x[3 * i + 1],
                 a2 = i == 2 ? one - x[8] : -x[3 * i + 2];
        for (int j = 0; j < 3; ++j) pk_store(out[3 * i + j], (a0 * adj[j] + a1 * adj[3 + j] + a2 * adj[6 + j]) * r);
    }
    return true;
}
}  // namespace

int ma_convert_two_port(int from, int to, const Cd* in, Cd* out, double z0) {
    if ((from == NPK_S && to == NPK_Y) || (from == NPK_Y && to == NPK_S))
        return z0 > 0 && two_port_sy(from, in, out, z0);
    if (from == NPK_ABCD && to == NPK_Y) return two_port_ay(in, out);
    return 0;
}

int ma_convert(int n, int from, int to, const Cd* in, Cd* out, const Cd* zref) {
    if (from == to) {
        if (in != out) std::memmove(out, in, sizeof(Cd) * static_cast<size_t>(n) * static_cast<size_t>(n));
        return 1;
    }
    if (n == 2) {
        const bool one_real = zref[0].im == 0 && zref[1].im == 0 && zref[0].re == zref[1].re;
        if ((one_real || from == NPK_ABCD) && ma_convert_two_port(from, to, in, out, one_real ? zref[0].re : 0.0))
            return 1;
    }
    if (n == 3 && ((from == NPK_S && to == NPK_Y) || (from == NPK_Y && to == NPK_S)) && zref[0].im == 0 &&
        zref[1].im == 0 && zref[2].im == 0 && zref[0].re > 0 && zref[1].re == zref[0].re && zref[2].re == zref[0].re &&
        three_port_sy(from, in, out, zref[0].re))
        return 1;
    // The work record holds 20 ports; a larger system cannot pass through it.
    if (n > NPC_MAX_PORTS) {
        eng_report_text("ma: more than 20 ports");
        return 0;
    }
    for (int i = 0; i < n; ++i) g_work_ref[i] = zref[i];

    const bool general_pair = code_of(from) != 0 && code_of(to) != 0 && !(from == NPK_S && to == NPK_ABCD) &&
                              !(from == NPK_ABCD && to == NPK_S);
    if (general_pair) return general(n, code_of(from), code_of(to), in, out);

    const double r1 = zref[0].re, r2 = n > 1 ? zref[1].re : zref[0].re;
    switch (from) {
    case NPK_S:
        if (to == NPK_ABCD) {
            SP2ABC(in, out, &r1, &r2);
            return 1;
        }
        break;
    case NPK_ABCD:
        if (to == NPK_S) {
            ABC2SP(in, out, &r1, &r2);
            return 1;
        }
        break;
    case NPK_SIMPLE_Z:
    case NPK_SIMPLE_Y: {
        const Cd v = in[0];
        Cd z = v, y = v;
        if (to == NPK_Y) {
            ma_simple_to_y(from, v, out);
            return 1;
        }
        if (from == NPK_SIMPLE_Z)
            CRECIP(&v, &y);
        else
            CRECIP(&v, &z);
        if (to == NPK_ABCD) {
            series_abcd(z, out);
            return 1;
        }
        if (to == NPK_S) {
            series_s(z, zref, out);
            return 1;
        }
        break;
    }
    default: break;
    }
    eng_report_text(refusal(from));
    return 0;
}

int ma_convert_abcd_y(int, int from, int to, const Cd* y, const Cd* kin, Cd* kout) {
    if (from == to) {
        if (kin != kout) std::memmove(kout, kin, 4 * sizeof(Cd));
        return 1;
    }
    if (to != NPK_Y) {
        eng_report_text("ma: Can only convert to Y");
        return 0;
    }
    if (from != NPK_ABCD) {
        eng_report_text("ma: Can only convert from abcd");
        return 0;
    }
    ComplexMatrix* t = ma_mat_new(2, 2);
    ComplexMatrix* k = ma_mat_new(2, 2);
    ComplexMatrix* th = ma_mat_new(2, 2);
    ComplexMatrix* tk = ma_mat_new(2, 2);
    ComplexMatrix* r = ma_mat_new(2, 2);
    t->crow(0)[0] = -y[0];
    t->crow(0)[1] = {1.0, 0.0};
    t->crow(1)[0] = -y[2];
    t->crow(1)[1] = {0.0, 0.0};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) k->crow(i)[j] = kin[i * 2 + j];
    ma_mat_adjoint(t, th);
    ma_cmat_mul(t, k, tk);
    ma_cmat_mul(tk, th, r);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) kout[i * 2 + j] = r->crow(i)[j];
    for (ComplexMatrix* m : {t, k, th, tk, r}) ma_mat_free(m);
    return 1;
}

int ma_passive_noise(int n, int from, int to, const Cd* p, Cd* k, const Cd* zref) {
    auto* packed = reinterpret_cast<double*>(k);
    switch (to) {
    case NPK_Y:
        if (from == NPK_Y) {
            ma_noise_passive_y(n, p, k);
            return 1;
        }
        eng_report_text("ma: Can only convert from y to y");
        return 0;
    case NPK_S:
        if (from == NPK_S) {
            NCSPAS(p, packed);
            return 1;
        }
        if (from == NPK_ABCD) {
            // I - S S^H of the S matrix the chain matrix stands for.
            Cd s[4];
            const double r1 = zref[0].re, r2 = zref[1].re;
            ABC2SP(p, s, &r1, &r2);
            NCSPAS(s, packed);
            return 1;
        }
        eng_report_text("ma: Can only convert from S to S or abcd");
        return 0;
    case NPK_ABCD:
        if (from == NPK_ABCD) {
            NCAPAS(p, packed);
            return 1;
        }
        eng_report_text("ma: Can only convert from abcd to abcd");
        return 0;
    default: eng_report_text("ma: Can only convert to s2p"); return 0;
    }
}
