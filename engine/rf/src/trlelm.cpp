// Ideal and physical transmission lines (TRL), open and short stubs (OST, SST), the chain matrix
// of a uniform line, and the matched all-pass sections.
#include <cmath>

#include "elmlib.h"

namespace {

constexpr float kDbToNp = 0.115129255f;  // ln(10)/20

void trlimp_fail(int detail, const char* message) { elm_fail(101, detail, "<TRLIMP>", message); }

struct PhysicalForm {
    bool second;      // a second dimension (G or S) follows W
    bool selector;    // a selector name (EDGE or GND) follows it
    bool electrical;  // E at F in place of P
};

// Variants 4 to 11: W [G|S [EDGE|GND]] (P | E F) NULL.
constexpr PhysicalForm kForms[8] = {
    {false, false, false}, {false, false, true}, {true, false, false}, {true, false, true},
    {true, true, false},   {true, true, true},   {true, true, false},  {true, true, true},
};

bool physical_line(int variant, Cf* z0, float* a, float* b) {
    const PhysicalForm& form = kForms[variant - 4];
    int k = 1;
    LineBlockRec& lb = line_block;
    lb.w[0] = elm_par(k++);
    lb.g[0] = form.second ? elm_par(k++) : 0.0f;
    if (form.selector) ++k;
    lb.lmode = form.electrical ? 1 : 0;
    if (form.electrical) {
        lb.e[0] = elm_par(k++);
        lb.f0[0] = elm_par(k++);
    } else {
        lb.len[0] = elm_par(k++);
    }
    lb.sub = static_cast<int32_t>(elm_par(k));
    // The EDGE and GND forms are single lines here too; a negative mode word would make TRLONE
    // reuse the previous element's line instead.
    lb.mode = 0;
    lb.nlines = 1;
    TRLONE();
    if (elm_failed()) return false;
    *z0 = {lb.z0[0], 0};
    *a = lb.gl[0].re;
    *b = lb.gl[0].im;
    const bool open_end = model.ielmt == 26 && (variant == 4 || variant >= 8);
    if (open_end) {
        float dp = 0;
        if (lb.mode == 1)
            dp = DLOPEN(&lb.w[0], &lb.h, &lb.er, &lb.eeff[0]);
        else if (lb.mode == 2)
            dp = STROPN(&lb.w[0], &lb.hu, &lb.er);
        const float pp = lb.len[0];
        if (pp != 0.0f) {
            *a *= (pp + dp) / pp;
            *b *= (pp + dp) / pp;
        }
    }
    return true;
}

}  // namespace

void TRLIMP() {
    elm_clear();
    const float f = model.f, w = model.omega, c = model_const.c;
    const float p1 = elm_par(1), p2 = elm_par(2), p3 = elm_par(3), p4 = elm_par(4), p5 = elm_par(5);
    Cf z0{p1, 0};
    float a = 0, b = 0;
    switch (model.variant) {
    case 1:
        if (p3 < 1.0f) return trlimp_fail(7, "Dielectric constant must be greater or equal to 1");
        b = std::sqrt(p3) * p2 * w / c;
        a = std::fabs(p4) * kDbToNp * p2 * std::sqrt(f / p5);
        break;
    case 2:
        if (!(p3 > 1e-37f)) return trlimp_fail(5, "Encountered zero or negative relative phase velocity");
        b = p2 * w / (c * p3);
        a = std::fabs(p4) * kDbToNp * p2 * std::sqrt(f / p5);
        break;
    case 3:
        if (p3 == 0.0f) return trlimp_fail(6, "Electrical length given at zero frequency");
        b = p2 * model_const.rad * f / p3;
        a = std::sqrt(std::fabs(f / p3)) * std::fabs(p2 * p4 / 360.0f) * kDbToNp;
        break;
    default:
        if (model.variant < 4 || model.variant > 11 || !physical_line(model.variant, &z0, &a, &b)) return;
    }
    model.zline = z0;
    model.aline = a;
    model.bline = b;
}

void TRLABC() {
    const float a = std::fmin(model.aline, 43.75f), b = model.bline;
    const float e = std::exp(a);
    const float ch = (e + 1.0f / e) / 2.0f, sh = (e - 1.0f / e) / 2.0f;
    const float cb = std::cos(b), sb = std::sin(b);
    const Cf ad{ch * cb, sh * sb};
    const Cf s{sh * cb, ch * sb};
    model.work[0] = ad;
    model.work[1] = model.zline * s;
    model.work[2] = s / model.zline;
    model.work[3] = ad;
}

void STUB() {
    const int code = model.ielmt;
    if (code != 26 && code != 27) return elm_fail(26, 1, "<STUB>", "General error encountered in STUB routine");
    model.form = code == 26 ? FORM_ONE_Y : FORM_ONE_Z;
    const Cf n = code == 26 ? model.work[2] : model.work[1];
    const Cf a = model.work[0];
    const float d = a.re * a.re + a.im * a.im;
    if (d == 0.0f) {
        model.work[0] = {0, 0};
        return;
    }
    model.work[0] = {(n.re * a.re + n.im * a.im) / d, (n.im * a.re - n.re * a.im) / d};
}

void TRLELM() {
    elm_clear();
    TRLIMP();
    if (elm_failed()) return;
    TRLABC();
    if (model.ielmt == 26 || model.ielmt == 27) return STUB();
    model.nports = 4;
    model.form = FORM_Y2;
    ABCDTY();
}

void AP1() {
    elm_clear();
    const char* tag = "<AP1>";
    const int code = model.ielmt;
    if (code != 74 && code != 75) return elm_fail(74, 4, tag, "Internal variable IELMT out-of-range [74,75]");
    const float r = elm_par(1), f0 = elm_par(2), m = elm_par(3), qv = elm_par(4);
    if (std::fabs(f0) <= 1e-5f) return elm_fail(74, -1, tag, "Input frequency parameter below model limit [0.0]");
    if (std::fabs(m) <= 1e-5f) return elm_fail(74, -2, tag, "Input parameter M below model limit [0.0]");
    const float om = model.f / f0;
    const float q = std::fabs(qv) > 1e-5f ? 1.0f / qv : qv;
    Cf x;
    if (code == 74) {
        x = model_const.cone / (m * Cf{q, om});
    } else {
        // Far from the centre the reactance term dominates; 1/Ω is dropped where it vanishes.
        const float im = std::fabs(om) < 1e-5f ? -1e5f : (std::fabs(om) > 1e5f ? om : om - 1.0f / om);
        x = (1.0f / m) * Cf{q, im};
    }
    Cf* wm = model.work;
    const float mx = cabsf(x);
    if (mx > 1e5f) {
        const Cf inv = model_const.cone / x;
        wm[0] = wm[3] = {1, 0};
        wm[1] = (2.0f * r) * inv;
        wm[2] = (2.0f / r) * inv;
    } else if (mx < 1e-5f) {
        wm[0] = wm[3] = {-1, 0};
        wm[1] = (-2.0f * r) * x;
        wm[2] = (-2.0f / r) * x;
    } else {
        const Cf x2 = x * x, den = x2 - model_const.cone;
        if (!(den.re * den.re + den.im * den.im > 0.0f))
            return elm_fail(74, -3, tag, "Intermediate result exceeds model limit [0.0]");
        wm[0] = wm[3] = (x2 + model_const.cone) / den;
        wm[1] = (2.0f * r) * (x / den);
        wm[2] = (2.0f / r) * (x / den);
    }
    model.form = FORM_Y2;
    ABCDTY();
}
