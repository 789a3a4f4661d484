// Bends of microstrip and stripline strips as two-ports: short line sections, lumped T-networks
// from closed forms (with the radiation loss of the microstrip right angle), and the 20-mode
// solution of the mitred stripline corner.
#include <cmath>

#include "elmlib.h"

namespace {

// Returns void, which lets BEND report a failure and leave in one return statement.
void bend_fail(int detail, const char* message) { elm_fail(ELM_BEND, detail, "<BEND>", message); }
constexpr const char* kSubstrateMessage = "Error in reading substrate data";

// T-network with series reactances Xa at both ports and a shunt reactance Xb.
void tee(float xa, float xb) {
    const Cf za{0, xa}, zb{0, xb};
    const Cf ad = (za + zb) / zb;
    model.work[0] = ad;
    model.work[1] = (za * za + model_const.ctwo * za * zb) / zb;
    model.work[2] = model_const.cone / zb;
    model.work[3] = ad;
}

// Describes one uniform line of width ws and length ls in line_block, has TRLONE solve it, and
// hands impedance and propagation terms over through model before TRLABC runs. The block is
// cleared first so that no values of an earlier element remain in it.
bool line_section(float ws, float ls, int32_t k, int medium) {
    line_block = {};
    line_block.sub = k;
    line_block.mode = medium;
    line_block.nlines = 1;
    line_block.w[0] = ws;
    line_block.len[0] = ls;
    TRLONE();
    if (elm_failed()) return false;
    model.zline = {line_block.z0[0], 0};
    model.aline = line_block.gl[0].re;
    model.bline = line_block.gl[0].im;
    TRLABC();
    return true;
}

// The mitred stripline corner as a parallel-plate guide corner: two 20-mode systems.
bool mitred_stripline(float w, float b, int32_t k) {
    // The length stays zero because only the impedance, the effective permittivity and the metal
    // thickness are read back.
    line_block = {};
    line_block.sub = k;
    line_block.mode = 2;
    line_block.nlines = 1;
    line_block.w[0] = w;
    TRLONE();
    if (elm_failed()) return false;
    const float z0 = line_block.z0[0], eps = line_block.eeff[0], t = line_block.tmet;
    const float wb = w / b, tb = t / b;
    float q;
    DELWSL(&wb, &tb, &q);
    if (elm_failed()) {
        bend_fail(9, "Error in computing equivalent STRIPLINE width");
        return false;
    }
    // DELWSL works with ratios to b, so q times b is the equivalent width in metres; lam is the
    // wavelength in the dielectric.
    const float d = b * q, lam = model_const.c / (std::sqrt(eps) * model.f);
    if (d / lam > 1.0f) {
        bend_fail(7, "STRIPLINE dimensions out of model range WIDTH/WAVELENGTH > 1");
        return false;
    }
    constexpr int kN = 20;
    const float g = model_const.twopi / lam, kk = model_const.pi * model_const.pi, c2 = (d * g) * (d * g);
    const float a = 2.0f * std::sqrt(2.0f) * g * d;
    // Sets up and solves one 20 x 20 system and returns the product of its right-hand side with
    // the solution. The first system is driven by the even modes, the second by the odd ones.
    auto system = [&](bool first, float* sum) {
        float m[kN * kN] = {}, rhs[kN], keep[kN];
        for (int p = 1; p <= kN; ++p) {
            const float pk = p * p * kk - c2;
            const bool even = p % 2 == 0;
            rhs[p - 1] = first ? (even ? a / pk : 0.0f) : (even ? 0.0f : -a / pk);
            // RSOLVE returns the solution in rhs, while the sum below still needs the original
            // values.
            keep[p - 1] = rhs[p - 1];
            const float s = std::sqrt(pk), h = std::tanh(s / 2.0f);
            for (int qq = 1; qq <= kN; ++qq) {
                // Column order: p is the row and qq the column.
                float& e = m[(qq - 1) * kN + (p - 1)];
                if (qq == p) {
                    if (first)
                        e = ((even ? 1.0f / h : h) + 1.0f) / s * g * d + 4.0f / (2.0f * p * p * kk - c2) * g * d;
                    else
                        e = ((even ? h : 1.0f / h) + 1.0f) * g * d / s;
                    continue;
                }
                const float f = 4.0f * g * d / ((p * p + qq * qq) * kk - c2);
                if (first)
                    e = even ? (qq % 2 == 0 ? f : 0.0f) : f;
                else
                    e = even && qq % 2 == 1 ? -f : 0.0f;
            }
        }
        const int32_t n = kN;
        int32_t ierr;
        // A nonzero ierr stops here, before the sum is formed from an unusable solution.
        RSOLVE(m, rhs, &n, &ierr);
        if (ierr) return false;
        *sum = 0;
        for (int p = 0; p < kN; ++p) *sum += keep[p] * rhs[p];
        return true;
    };
    float s1, s2;
    if (!system(true, &s1) || !system(false, &s2)) {
        bend_fail(8, "Error in solution of simultaneous equations");
        return false;
    }
    const float tau = std::tan(g * d / 2.0f);
    const float ye = -1.0f / tau - 2.0f / (g * d) + s1;
    // The network is normalised, so z0 scales both reactances. The shunt arm is forced negative,
    // which keeps it capacitive whatever sign the bracket has.
    tee(z0 * (s2 + tau), -std::fabs(0.5f * (ye - s2 - tau) * z0));
    return true;
}

// Adds three thickness words at odd offsets from the position GETSUB leaves behind and converts
// them from inches to metres.
float strip_thickness(int32_t after) {
    return 0.0254f * (data_pool.w[after + 1] + data_pool.w[after + 3] + data_pool.w[after + 5]);
}

}  // namespace

// Picks the bend form from model.variant, checks its parameters and substrate, and lets one model
// leave a chain matrix in model.work. ABCDTY then turns that into admittance. The port count and
// the form are set only on success, so a failed call leaves both unchanged.
void BEND() {
    elm_clear();
    const int v = model.variant;
    const float p1 = elm_par(1), p2 = elm_par(2);
    int32_t k;
    enum { MITRED, RIGHT, CHAMFER, RADIAL } form;
    float w = p1, r = 0, ang = 90;
    if (v == 5) {
        // The substrate index sits at a different parameter in each layout: 5 for the radial bend,
        // 4 for the chamfer and 3 for the others.
        r = p2;
        if (r < w) return bend_fail(12, "In the Radial bend model the radius must exceed line width");
        ang = elm_par(3);
        if (ang > 180.0f) return bend_fail(13, "Encountered radial bend angel out of model range [0,180]Deg");
        k = static_cast<int32_t>(elm_par(5));
        form = RADIAL;
    } else if (v == 4) {
        k = static_cast<int32_t>(elm_par(4));
        form = CHAMFER;
    } else {
        k = static_cast<int32_t>(elm_par(3));
        form = v == 1 ? MITRED : RIGHT;
    }
    // The range must be checked before k indexes data_pool.w below.
    if (k < 1 || k > 100) return bend_fail(2, kSubstrateMessage);
    const int medium = static_cast<int>(data_pool.w[k]);
    // Tested ahead of the general medium check, so a chamfer on any other medium reports 11 and
    // not 1.
    if (form == CHAMFER && medium != 1) return bend_fail(11, "Required model option is available in MICROSTRIP only");
    if (medium != 1 && medium != 2) return bend_fail(1, "Model is implemented in MICROSTRIP and STRIPLINE only");
    // GETSUB gets a copy because it moves the position on; k itself is still needed for the line
    // solver, and the moved p for the thickness.
    int32_t p = k, icode;
    float h, er, v3, v4, v5, v6, v7, rgh;
    GETSUB(&p, &icode, &h, &er, &v3, &v4, &v5, &v6, &v7, &rgh);
    if (elm_failed()) return bend_fail(2, kSubstrateMessage);
    float t = strip_thickness(p);
    // The loss tangent comes back in a different output for each medium.
    const float tand = medium == 1 ? v4 : v3;
    bool ok = true;
    if (form == RADIAL) {
        // Arc length at radius r + w/3, with the angle turned into radians: w = 3 mm, r = 5 mm and
        // 90 degrees give 6 * pi/2, about 9.42 mm.
        ok = line_section(w, (w / 3.0f + r) * ang * model_const.pi / 180.0f, k, medium);
    } else if (medium == 1 && form == MITRED) {
        if (er >= 128.0f) return bend_fail(2, "Encountered dielectric constant is out of model range [1,128]");
        const float rr = w / h;
        if (rr < 0.25f) return bend_fail(10, "Line width to substrate height ratio below model limit [.25]");
        // The mitre is replaced by a short, narrower line. For w = h and er = 4, x is about 1.95
        // w, d about 0.38 w and a about 0.18 w, which gives a length near 1.02 w and a width near
        // 0.74 w.
        const float e = std::exp(-1.35f * rr);
        const float x = 2.0f * std::sqrt(2.0f) * w * (0.52f + 0.65f * e);
        const float d = x / (2.0f * std::cos(model_const.pi / 4.0f)) - w;
        const float a = 0.293f * (w - d);
        const float ls = 2.0f * (std::tanh(rr) * a / (1.0f + 0.03f * (std::sqrt(er) - 1.0f)) + d);
        float ws = w - ls / 4.0f;
        // Keeps the width positive and just above a hundredth of the height.
        if (ws / h < 0.01f) ws = 0.01001f * h;
        ok = line_section(ws, ls, k, medium);
    } else if (medium == 1 && form == RIGHT) {
        BEND_M(&w, &h, &t, &er, &tand);
    } else if (form == CHAMFER) {
        BEND_W(&p1, &p2, &h, &er);
    } else if (form == MITRED) {
        ok = mitred_stripline(w, h, k);
    } else {
        BEND_S(&w, &h, &t, &er);
    }
    // The closed-form models return nothing and report through the error state, so both signals
    // are tested.
    if (!ok || elm_failed()) return;
    model.nports = 2;
    model.form = FORM_Y;
    ABCDTY();
}

// Models the right angle as two series inductances with a shunt capacitance between them. The
// strip width is first enlarged for metal thickness; the fitted terms are in pF and nH per metre,
// hence the 1e-12 and 1e-9 with h in metres.
void BEND_M(const float* w, const float* h, const float* t, const float* er, const float* tand) {
    const float u = *w / *h, tn = *t / *h;
    const float du1 = DELU1(&u, &tn);
    const float ue = u + DELUR(&tn, er, &du1);
    const float om = model.omega;
    const float bc = om * *h * ((10.35f * *er + 2.5f) * ue * ue + (2.6f * *er + 5.64f) * ue) * 1e-12f;
    const float xl = om * 220.0f * *h * (1.0f - 1.35f * std::exp(-0.18f * std::pow(ue, 1.39f))) * 1e-9f;
    const float p = xl * bc;
    model.work[0] = model.work[3] = {1.0f - p, 0};
    // With A = D = 1 - p, this B and C = j bc keep AD - BC at 1: (1 - p)^2 + p (2 - p) = 1.
    model.work[1] = {0, xl * (2.0f - p)};
    model.work[2] = {0, bc};
    // Radiation is added only above 1 MHz and for a dielectric given as exactly lossless; BEND_R
    // starts from the chain matrix just written.
    if (model.f > 1e6f && *tand == 0.0f) BEND_R(w, h, t, er);
}

void BEND_W(const float* w1p, const float* w2p, const float* hp, const float* er) {
    // The fitted formulas take millimetres.
    const float h = 1000.0f * *hp, w1 = 1000.0f * *w1p, w2 = 1000.0f * *w2p, om = model.omega;
    const float l1 = 4.4e-10f * h * (1.0f - 1.062f * std::exp(-0.177f * std::pow(w1 / h, 0.947f)));
    // Each arm gets its own inductance, adjusted by the width ratio. Equal widths make both ratios
    // 1, so la and lb coincide and the T is symmetric.
    const float la = std::pow(w2 / w1, 0.1892f * std::pow(*er, 0.9659f)) * l1;
    const float l2 = 4.4e-10f * h * (1.0f - 1.062f * std::exp(-0.177f * std::pow(w2 / h, 0.947f)));
    const float lb = std::pow(w1 / w2, 0.457f) * l2;
    const float c =
        ((7.6f * *er + 3.8f) * w1 / h + std::pow(w2 / w1, 1.14f) * (3.93f * *er + 0.62f) * (w1 / h) * (w1 / h)) *
        1e-15f * h;
    const Cf za{0, om * la}, zb{0, om * lb}, y{0, om * c}, one = model_const.cone;
    model.work[0] = one + za * y;
    model.work[1] = za + zb + za * zb * y;
    model.work[2] = y;
    model.work[3] = one + y * zb;
}

namespace {

struct Trial {
    Cf chain[4];
    float balance;
};

// The bend with a shunt conductance g at each port, against the power radiated.
bool trial(const Cf* abcd, float m11, float m12, float power, float g, Trial* out) {
    const Cf gg{g, 0};
    // Multiplying by a shunt g on both sides gives A + gB, and C + 2gA + g^2 B for the third
    // entry. This uses A = D, which holds for the matrix from BEND_M.
    const Cf a = abcd[0] + gg * abcd[1];
    out->chain[0] = out->chain[3] = a;
    out->chain[1] = abcd[1];
    out->chain[2] = abcd[2] + model_const.ctwo * gg * abcd[0] + gg * gg * abcd[1];
    // ABCDTS overwrites model.work with scattering values, which is why the chain matrix is kept
    // in out.
    for (int i = 0; i < 4; ++i) model.work[i] = out->chain[i];
    ABCDTS();
    if (elm_failed()) return false;
    const float s11 = cabsf(model.work[0]), s12 = cabsf(model.work[1]);
    // Power absorbed by the two conductances minus the power to be radiated: negative while g is
    // too small, zero at the wanted value.
    out->balance = m11 * m11 + m12 * m12 - power - s11 * s11 - s12 * s12;
    return true;
}

}  // namespace

// Finds by bisection the port conductance that absorbs as much power as the bend radiates, and
// leaves the loaded chain matrix in model.work. MSTRL supplies the impedance and effective
// permittivity for this, with the cover placed 40 heights up.
void BEND_R(const float* w, const float* h, const float* t, const float* er) {
    const float hu = 40.0f * *h, zero = 0;
    const int32_t closs = 0;
    float z0s, zm, ees, ee, atot, ad, am, ac;
    MSTRL(w, h, er, &hu, t, &zero, &zero, &zero, &zero, &closs, &zero, &z0s, &zm, &ees, &ee, &atot, &ad, &am, &ac);
    if (elm_failed()) return;
    // Saved before ABCDTS replaces the chain matrix; the search and the final result are built
    // from it.
    const Cf abcd[4] = {model.work[0], model.work[1], model.work[2], model.work[3]};
    const Cf z1 = model.z1, z2 = model.z2;
    // Both logarithms below need an effective permittivity above 1, or their denominators reach
    // zero.
    const float se = std::sqrt(ee), s2 = std::sqrt(2.0f * ee - 1.0f);
    const float fe =
        (ee + 1.0f) / se * std::log((se + 1.0f) / (se - 1.0f)) - 2.0f * ee / s2 * std::log((s2 + 1.0f) / (s2 - 1.0f));
    // Height in free-space wavelengths. It enters squared, so doubling the frequency multiplies
    // this factor of the radiated share by four.
    const float kap = model.f * *h / 2.997925e8f;
    const float power = kap * kap * model_const.twopi * 376.7343f * fe / zm;
    // The balance is measured against the line's own impedance, so the references are replaced for
    // the search and put back at the end.
    model.z1 = model.z2 = {zm, 0};
    ABCDTS();
    if (elm_failed()) return;
    const float m11 = cabsf(model.work[0]), m12 = cabsf(model.work[1]);
    float lo = 1e-9f, hi = 1.0f / zm;
    Trial tr{};
    for (int it = 0; it < 1000; ++it) {
        Trial tlo, thi, tmid;
        if (!trial(abcd, m11, m12, power, lo, &tlo)) return;
        tr = tlo;
        if (std::fabs(tlo.balance) < 1e-6f) break;
        if (!trial(abcd, m11, m12, power, hi, &thi)) return;
        tr = thi;
        // Ends on a balanced upper limit or when both limits give nearly the same balance. tr
        // holds the trial evaluated last, so it is valid at whichever exit is taken.
        if (std::fabs(thi.balance) < 1e-6f || std::fabs(tlo.balance - thi.balance) < 1e-6f) break;
        const float mid = (lo + hi) / 2.0f;
        if (!trial(abcd, m11, m12, power, mid, &tmid)) return;
        tr = tmid;
        // Opposite signs place the root between lo and mid. The midpoint's own balance is tested
        // on the next pass, once it has become a limit.
        if (tlo.balance * tmid.balance < 0.0f)
            hi = mid;
        else
            lo = mid;
    }
    // After the last trial model.work holds scattering values, whereas BEND expects a chain
    // matrix.
    for (int i = 0; i < 4; ++i) model.work[i] = tr.chain[i];
    model.z1 = z1;
    model.z2 = z2;
}

// Builds the stripline right angle as a T-network from closed forms in x, the equivalent width in
// half wavelengths.
void BEND_S(const float* w, const float* b, const float* t, const float* er) {
    const float pi = model_const.pi, f = model.f;
    const float lam = 2.997925e8f / (std::sqrt(*er) * f), fg = f * 1e-9f;
    const float wb = *w / *b, tb = *t / *b;
    float q;
    DELWSL(&wb, &tb, &q);
    if (elm_failed()) return elm_fail(9, 4202, "<BEND_S>", "Error in computing equivalent STRIPLINE width");
    const float d = q * *b;
    // STRZ0 is given inches and gigahertz.
    const float wi = *w * 39.37008f, bi = *b * 39.37008f, ti = *t * 39.37008f;
    float zs;
    STRZ0(&wi, &bi, &ti, er, &fg, &zs);
    // The square root needs x below 1, that is, an equivalent width under half a wavelength.
    const float x = 2.0f * d / lam, e = std::exp(-pi), s = std::sqrt(1.0f - x * x);
    const float a1 = 4.0f * x * x / ((1.0f - x * x) * pi), b1 = a1 - 8.0f / std::sinh(pi);
    const float c1 = x * x / ((1.0f - x * x / 2.0f) * pi);
    // Goes to zero with x, because s then tends to 1 and the two terms cancel.
    const float g = 4.0f / (s * (1.0f - std::exp(-2.0f * pi * s))) - 4.0f / (1.0f - std::exp(-2.0f * pi));
    const float pp = 1.0f + 5.0f * e, qq = 1.0f - 3.0f * e, hh = std::exp(-pi / 2.0f);
    const float q1 = (hh * a1 + (c1 - g) * e + a1 * a1 * pp / 16.0f) / (1.0f - (c1 - g) * pp / 4.0f);
    const float q2 = (b1 * b1 * qq / 16.0f + hh * b1 - (g + c1) * e) / (1.0f + (g + c1) * qq / 4.0f);
    const float cot = 1.0f / std::tan(pi * x);
    const float v = 1.0f / (pi * x) - cot - (q1 + 0.1695484f) * x;
    float xs = zs * v;
    // A series arm that comes out negative is dropped, while xp below still uses the unclamped v.
    if (xs <= 0.0f) xs = 0.0f;
    const float xp = 0.5f * zs * ((q2 + 0.184474f) * x + 1.0f / (pi * x) + cot + v);
    tee(xs, xp);
}
