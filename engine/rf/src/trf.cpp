// Transformers: ideal two- and three-winding transformers, and the planar spiral transformer on
// a microstrip substrate (Greenhouse's partial inductances, coupled-strip capacitances and a
// five-mesh equivalent circuit). Lengths of the spiral model in micrometres.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "elmlib.h"

namespace {

constexpr int kMaxSeg = 50;

// Segment lengths 1..2NS+1 of the two interwound windings (NS = 4N), in the unit of the layout.
int spiral_segments(float n, float l1, float l2, float w, float s, float* len) {
    const int ns = static_cast<int>((n - 0.5f) * 4.0f) + 2;
    const float p = w + s;
    for (int i = 1; i <= ns; ++i) {
        const float base = i % 2 == 0 ? l1 : l2;
        if (i == 1)
            len[i] = (base - w) / 2.0f;
        else if (i <= 3)
            len[i] = base - (2.0f * w + s);
        else if (i < ns)
            len[i] = len[i - 2] - 2.0f * p;
        else
            len[i] = p / 2.0f + (len[ns - 2] - 2.0f * p) / 2.0f;
    }
    for (int i = 1; i <= ns; ++i) len[2 * ns + 2 - i] = len[i];
    len[ns + 1] = len[ns - 1] - p;
    return ns;
}

void trf_fail(int detail, const char* message) { elm_fail(16, detail, "<TRF>", message); }

constexpr const char* kTurnsMessage = "Entered turns ratio is out of model set [2,2.5,3..6]";
constexpr const char* kLengthMessage = "Encountered length or width out of model range [>0]";

Cf& res(int r, int c) { return model_result.m[(r - 1) + 20 * (c - 1)]; }

void clear_result() {
    for (Cf& v : model_result.m) v = {0, 0};
}

void ideal_two_winding(float n) {
    model_result.nports = 4;
    model_result.form = 50;
    clear_result();
    res(1, 4) = {1.0f / n, 0};
    res(2, 4) = {-1, 0};
    res(3, 4) = {-1.0f / n, 0};
    res(4, 1) = {-1.0f / n, 0};
    res(4, 2) = {1, 0};
    res(4, 3) = {1.0f / n, 0};
    res(4, 4) = {1, 1};
}

void ideal_three_winding(float n1, float n2) {
    model_result.nports = 6;
    model_result.form = 51;
    clear_result();
    res(1, 5) = {n1, 0};
    res(1, 6) = {n2, 0};
    res(2, 5) = {-1, 0};
    res(3, 6) = {-1, 0};
    res(4, 5) = {-n1, 0};
    res(4, 6) = {-n2, 0};
    res(5, 1) = {-n1, 0};
    res(5, 2) = {1, 0};
    res(5, 4) = {n1, 0};
    res(5, 6) = {0, 2};
    res(6, 1) = {-n2, 0};
    res(6, 3) = {1, 0};
    res(6, 4) = {n2, 0};
    res(6, 5) = {2, 0};
    res(6, 6) = {1, 1};
}

void spiral() {
    model_result.nports = 4;
    const float n = elm_par(1), l1 = elm_par(2), l2 = elm_par(3), w = elm_par(4), s = elm_par(5);
    if (!(n >= 1.0f && n <= 6.0f && 2.0f * n == std::floor(2.0f * n))) return trf_fail(3, kTurnsMessage);
    if (!(s > 0.0f && w > 0.0f && l1 > 0.0f && l2 > 0.0f)) return trf_fail(4, kLengthMessage);
    // A layout whose turns do not fit has segments of no length.
    float len[kMaxSeg + 1];
    const int ns = spiral_segments(n, l1, l2, w, s, len);
    for (int i = 1; i <= 2 * ns + 1; ++i)
        if (!(len[i] > 0.0f)) return trf_fail(4, kLengthMessage);
    int32_t sub = static_cast<int32_t>(elm_par(6));
    if (sub < 1 || sub > 100 || static_cast<int>(data_pool.w[sub]) != 1)
        return trf_fail(2, "Internal variable ILBN is out-of-range [1,3]");
    int32_t icode = 0;
    float h, er, v3, v4, v5, v6, v7, rgh;
    GETSUB(&sub, &icode, &h, &er, &v3, &v4, &v5, &v6, &v7, &rgh);
    if (elm_failed()) return trf_fail(3, kTurnsMessage);
    const float fres = 1e-9f;
    int32_t nlay;
    float thick, rs, rratio, skin;
    GETRES(&sub, &icode, &fres, &rgh, &nlay, &thick, &rs, &rratio, &skin);
    if (elm_failed()) return trf_fail(4, kLengthMessage);
    if (er < 1.0f || h <= 0.0f) return trf_fail(1, "Internal variable IELCD out-of-range [1,3]");
    const float rho = rs >= 1e-15f ? rs * 0.01f * skin : 2.44e-8f;
    const float um = 1e6f;
    const float ul1 = l1 * um, ul2 = l2 * um, uw = w * um, us = s * um, uh = h * um;
    float ut = thick * 25400.0f;
    if (ut <= 1e-15f) ut = 1.0f;
    SPIRTF(&n, &ul1, &ul2, &uw, &us, &uh, &ut, &rho, &er);
    model_result.form = FORM_Y;
}

}  // namespace

void TRF() {
    elm_clear();
    const int v = model.variant;
    if (v > 4 || v < 1) return trf_fail(1, "Internal variable IELCD out-of-range [1,3]");
    if (v <= 3) {
        const int np = model.nports;
        // Node numbers of 0 or below are the reference node.
        if (np < 2 || model.par[np - 2] > 0.0f || model.par[np - 1] > 0.0f)
            return trf_fail(6, "Encountered Invalid nodes for a Two Port Transformer");
    }
    if (v == 3) return spiral();
    if (v == 4) return ideal_three_winding(elm_par(1), elm_par(2));
    float turns;
    if (v == 1) {
        turns = elm_par(1);
    } else {
        const float r1 = elm_par(1), r2 = elm_par(2);
        if (r1 == 0.0f || r2 == 0.0f) return trf_fail(3, kTurnsMessage);
        const float r = r1 / r2;
        turns = r < 0.0f ? -std::sqrt(-r) : std::sqrt(r);
    }
    if (turns == 0.0f) return trf_fail(3, kTurnsMessage);
    ideal_two_winding(turns);
}

float FILMUT(const float* lp, const float* dp) {
    const float l = *lp, d = *dp, r = l / d;
    return 2.0f * (l / 1e4f) * (std::log(r + std::sqrt(1.0f + r * r)) - std::sqrt(1.0f + (d / l) * (d / l)) + d / l);
}

namespace {

struct Spiral {
    int ns;
    float len[kMaxSeg + 1];  // 1-based
    float b[kMaxSeg + 1][kMaxSeg + 1];
    float w, s, h, t;
};
Spiral g_sp;

float seg(int k) { return g_sp.len[k]; }

// Start of segment k along its direction.
float start(int k) {
    const int ns = g_sp.ns;
    const float p = g_sp.w + g_sp.s;
    if (k <= ns) return 2.0f * (k / 4) * p;
    if (k == 2 * ns + 1) return seg(1);
    if (k == ns + 2) return (seg(2) + p) / 2.0f;
    return (2.0f * ((2 * ns - k) / 4) + 1.0f) * p;
}

// Distance between the parallel segments p < q.
float distance(int p, int q) {
    float sum = 0, sign = 1;
    const bool odd = p % 2 == 1;
    for (int k = p + 1; k < q; k += 2) {
        sum += sign * seg(k);
        if (!(odd && k == g_sp.ns)) sign = -sign;
    }
    return std::fabs(sum);
}

float partial(int p, int q) {
    const int ns = g_sp.ns;
    const float w = g_sp.w;
    if (p == q) {
        static constexpr float kTab[8] = {0, 1.81f, 1.49f, 1.34f, 1.25f, 1.17f, 1.14f, 1.1f};
        int j = static_cast<int>(seg(p) / 50.0f);
        j = j < 1 ? 1 : (j > 7 ? 7 : j);
        const float gmd = 0.2235f * (w + g_sp.t);
        return kTab[j] * FILMUT(&g_sp.len[p], &gmd);
    }
    const float d = distance(std::min(p, q), std::max(p, q));
    const float r = d / w, r2 = r * r;
    const float g =
        std::exp(std::log(d) - 1.0f / (12.0f * r2) - 1.0f / (60.0f * r2 * r2) - 1.0f / (168.0f * r2 * r2 * r2));
    float sigma = std::abs(p - q) % 4 == 0 ? 1.0f : -1.0f;
    const bool apart = (std::min(p, q) <= ns && std::max(p, q) >= ns + 2) || p == ns + 1 || q == ns + 1;
    if (p % 2 == 1 && apart) sigma = -sigma;
    float da = std::fabs(start(p) - start(q)), db = std::fabs(start(p) + seg(p) - start(q) - seg(q));
    if (da == 0.0f) da = 1.0f;
    if (db == 0.0f) db = 1.0f;
    float l1 = seg(p), o1 = start(p), l2 = seg(q), o2 = start(q);
    if (q < p) {
        std::swap(l1, l2);
        std::swap(o1, o2);
        std::swap(da, db);
    }
    if (l1 == 0.0f) l1 = 1.0f;
    if (l2 == 0.0f) l2 = 1.0f;
    const float m = std::fmin(l1, l2);
    float x1, x2;
    const bool within = l1 + o1 < l2 + o2 ? o1 < o2 : o2 < o1;
    if (within)
        x1 = l1, x2 = l2;
    else
        x1 = m + da, x2 = m + db;
    const float image = std::sqrt(4.0f * g_sp.h * g_sp.h + d * d);
    auto four = [&](float dist) {
        return FILMUT(&x1, &dist) + FILMUT(&x2, &dist) - FILMUT(&da, &dist) - FILMUT(&db, &dist);
    };
    return sigma / 2.0f * four(g) - sigma / 2.0f * four(image);
}

// Path length to the middle of segment k along its winding.
float path(int k) {
    const int ns = g_sp.ns;
    float sum = 0;
    if (k <= ns) {
        for (int m = 1; m < k; ++m) sum += (seg(m) + seg(m + 1)) / 2.0f;
    } else {
        for (int m = k; m <= 2 * ns; ++m) sum += (seg(m) + seg(m + 1)) / 2.0f;
    }
    return sum;
}

// Gauss-Jordan elimination without row exchanges on 5 complex equations.
void solve5(Cf a[5][6]) {
    for (int p = 0; p < 5; ++p) {
        const Cf piv = a[p][p];
        for (int j = 0; j < 6; ++j) a[p][j] = a[p][j] / piv;
        for (int i = 0; i < 5; ++i) {
            if (i == p) continue;
            const Cf f = a[i][p];
            for (int j = 0; j < 6; ++j) a[i][j] = a[i][j] - f * a[p][j];
        }
    }
}

// The winding's line as a microstrip: free-space and dispersed wavelengths (m) and their ratio
// to the guide wavelength.
struct SpiralLine {
    float lam0, lamf, q;
};

SpiralLine spiral_line(float w, float h, float t, float er) {
    const float pi = model_const.pi, u = w / h, f = model.f / 1e9f;
    const float we = u < 1.0f / (2.0f * pi) ? w + (t / pi) * (1.0f + std::log(4.0f * pi * w / t))
                                            : w + (t / pi) * (1.0f + std::log(2.0f * h / t));
    const float ue = we / h, lam0 = 2.997925e8f / model.f;
    const float fill = u < 0.6f ? 1.0f + 0.6f * (er - 1.0f) * std::pow(ue, 0.0297f)
                                : 1.0f + 0.63f * (er - 1.0f) * std::pow(ue, 0.1255f);
    const float lamg = lam0 / std::sqrt(er) * std::sqrt(er / fill);
    const float eeff = (lam0 / lamg) * (lam0 / lamg);
    const float z0 = u < 1.0f ? 60.0f / std::sqrt(eeff) * std::log(8.0f / ue + ue / 4.0f)
                              : 120.0f * pi / std::sqrt(eeff) / (ue + 1.393f + 0.667f * std::log(ue + 1.444f));
    const float fp = z0 / (8.0f * pi * h / 1e4f), g = 0.6f + 0.009f * z0;
    const float eef = er - (er - eeff) / (1.0f + g * (f / fp) * (f / fp));
    const float lamf = lam0 / std::sqrt(eef);
    return {lam0, lamf, lamf / lamg};
}

// The first winding's inductance and the mutual inductance (nH), each partial inductance delayed
// by the path between its segments.
void spiral_inductances(float lamf, float* lp, float* mut) {
    const int ns = g_sp.ns, nseg = 2 * ns + 1;
    for (int a = 1; a <= nseg; ++a)
        for (int b = 1; b <= nseg; ++b) {
            if ((a - b) % 2) continue;
            const int lo = std::min(a, b), hi = std::max(a, b);
            const bool collinear = (lo == 1 && hi == nseg) || (lo == ns && hi == ns + 2);
            g_sp.b[a][b] = collinear ? 0.0f : partial(a, b);
        }
    *lp = *mut = 0;
    for (int a = 1; a <= nseg; ++a)
        for (int b = 1; b <= nseg; ++b) {
            if ((a - b) % 2) continue;
            const int lo = std::min(a, b), hi = std::max(a, b);
            float cv = g_sp.b[lo][hi];
            if (a != b) cv *= std::cos(0.7f * 2.0f * model_const.pi * std::fabs(path(a) - path(b)) / (lamf * 1e6f));
            if (a <= ns && b <= ns) *lp += cv;
            if (lo <= ns && hi >= ns + 2) *mut += cv;
        }
    *mut /= 2.0f;
}

// The capacitance to ground and between the windings (fF).
void spiral_capacitances(float er, const SpiralLine& line, float* cg, float* cx) {
    const float w = g_sp.w, s = g_sp.s, h = g_sp.h, pi = model_const.pi, u = w / h;
    const int ns = g_sp.ns;
    const float zero = 0, big = 1e6f, far = 1e5f, air = 1;
    const float c1 = CPLCP1(&w, &s, &er, &zero, &h, &big), c2 = CPLCP2(&w, &s, &er, &zero, &h, &big);
    const float c3 = CPLCP1(&w, &far, &er, &zero, &h, &big), c4 = CPLCP1(&w, &far, &air, &zero, &h, &big);
    const float cpp = 10.0f * er * w / (36.0f * pi * h), cpp0 = 10.0f * w / (36.0f * pi * h);
    const float cedge = 2.0f * c3 + 2.0f * c2 + cpp, co = 4.0f * c2 + cpp, ce = 4.0f * c1 + cpp;
    const float ca = 4.0f * c4 + cpp0, cd = std::fabs(c1 - c2);
    const auto& L = g_sp.len;
    *cg = (L[1] + L[2] + L[3] / 2.0f + L[ns] + L[ns - 1] + L[ns - 2] / 2.0f) * cedge / 10.0f;
    for (int k = 4; k <= ns - 3; ++k) *cg += L[k] * co / 10.0f;
    *cg += (L[3] / 2.0f + L[ns - 2] / 2.0f) * co / 10.0f;
    *cg += ns * ((2.6f * er + 5.64f) * u + (10.35f * er + 2.5f) * u * u) * h / 1000.0f;
    const float lame = line.lam0 * line.q / std::sqrt(ce / ca);
    *cx = 0;
    for (int i = 1; i <= ns - 2; ++i) {
        float q1 = 0, q2 = 0;
        for (int m = 1; m < i; ++m) q1 += (L[m] + L[m + 1]) / 2.0f;
        for (int m = 2 * ns - i; m <= 2 * ns; ++m) q2 += (L[m] + L[m + 1]) / 2.0f;
        const float phi = 2.4f * pi * std::fabs(q2 - q1) / (lame * 1e6f);
        *cx += (1.0f - std::cos(phi)) * std::fabs(L[i] - (w + s)) * cd / 10.0f;
    }
    *cx *= 2.0f;
}

// Skin-effect factor of the resistance for x = strip size over skin depth.
float skin_factor(float x, float w, float t) {
    if (x < 2.5f) return 1.0f + 0.0222f * std::pow(x, 3.0f + 0.01f * x * x);
    return 0.43093f * x / (1.0f + 0.041f * std::pow(w / t, 1.19f)) +
           (1.2868f * x + 1.1147f) / (1.287f * x * x * x + 1.2296f) + 0.0035f * std::pow(std::fabs(w / t - 1.0f), 1.8f);
}

}  // namespace

void SPIRTF(const float* np, const float* l1p, const float* l2p, const float* wp, const float* sp, const float* hp,
            const float* tp, const float* rhop, const float* erp) {
    g_sp = {};
    const float w = *wp, s = *sp, h = *hp, t = *tp, rho = *rhop, er = *erp;
    const float F = model.f, f = F / 1e9f, pi = model_const.pi;
    g_sp.w = w, g_sp.s = s, g_sp.h = h, g_sp.t = t;
    const int ns = spiral_segments(*np, *l1p, *l2p, w, s, g_sp.len);
    g_sp.ns = ns;
    float rdc = 0;
    for (int i = 1; i <= ns; ++i) rdc += g_sp.len[i];
    rdc = rdc * rho / (w * t * 1e-6f);
    Cf zr{rdc / 2.0f, 0}, zl{0, 0}, zm{0, 0}, zcg{0, -1e8f}, zcx{0, -1e8f};
    // Below 40 MHz the windings are their resistances.
    if (F >= 4e7f) {
        const float x = std::sqrt((1.0f / rho) * 2.0f * F * 1.256637e-6f * w * t * 1e-12f);
        const SpiralLine line = spiral_line(w, h, t, er);
        float lp, mut, cg, cx;
        spiral_inductances(line.lamf, &lp, &mut);
        spiral_capacitances(er, line, &cg, &cx);
        const float u = w / h;
        const float lind =
            lp + 2.0f * ns * 0.22f * (h / 1000.0f) * (1.0f - 1.35f * std::exp(-0.18f * std::pow(u, 1.39f)));
        zr = {rdc * skin_factor(x, w, t) / 2.0f, 0};
        zl = {0, pi * f * lind};
        zm = {0, pi * f * 0.95f * mut};
        zcg = {0, -1.0f / (2.0f * pi * f * cg * 1e-6f)};
        zcx = {0, -1.0f / (2.0f * pi * f * cx * 1e-6f)};
    }
    const Cf za = zr + zl + zcg, zc = zr + zl - zm, zx = 2.0f * zc + zcx, z0c{0, 0}, one{1, 0};
    Cf a[5][6] = {{za, zm, -zcg, z0c, z0c, one},
                  {zm, za, z0c, z0c, -zcg, z0c},
                  {-zcg, z0c, za, -zc, zm, z0c},
                  {z0c, -zcg, zm, zc, za, z0c},
                  {z0c, z0c, -zc, zx, zc, z0c}};
    solve5(a);
    const Cf x1 = a[0][5], x2 = a[1][5], x3 = a[2][5], x4 = a[3][5], x5 = a[4][5];
    const Cf ya = x4 - x3, yb = -x4 - x5;
    const Cf table[4][4] = {{x1, x2, ya, yb}, {x2, x1, yb, ya}, {ya, yb, x1, x2}, {yb, ya, x2, x1}};
    for (int r = 0; r < 4; ++r)
        for (int cc = 0; cc < 4; ++cc) model_result.m[r + 20 * cc] = table[r][cc];
}
