// Physical lines on a substrate: microstrip (with an optional ferrite substrate and a cover)
// and stripline, up to four lines of one element, and the microstrip cores for models that give
// their geometry directly.
#include <cmath>
#include <cstdio>

#include "elmlib.h"

namespace {

constexpr float kInch = 39.37008f;  // inches per metre

// Kept for the reuse mode of the microstrip.
struct LastLine {
    float z0 = 0, eeff = 0, eef0 = 0;
} g_last;

void trlone_fail(int detail, const char* message) { elm_fail(314, detail, "<TRLONE>", message); }

struct Magnetic {
    int kind = 0;  // 0 none, 1 saturated, 2 with remanence
    float msat = 0, mrem = 0, fm = 0;
};

// Relative permeability of a ferrite substrate at fmhz MHz and the line's effective one.
void ferrite(const Magnetic& m, float fmhz, float u, float hc, float t, float* mup, float* mueff) {
    const float r = m.fm / fmhz;
    float mu = (1.0f + 2.0f * std::sqrt(1.0f - r * r)) / 3.0f;
    if (m.kind == 2) {
        const float mu0 = mu + (1.0f - mu) * std::pow(m.mrem / m.msat, 1.5f);
        const float p = 2.8f * m.mrem / fmhz;
        const float mue = (mu0 * mu0 - p * p) / mu0;
        const float q = (p / mu0) * (p / mu0) * std::sqrt(1.0f / u);
        mu = mue / (1.0f - std::log(1.0f + 1.0f / mue) * q / 7.0f);
    }
    const float inv = 1.0f / mu;
    float q, e;
    EPSEFF(&u, &hc, &t, &inv, &q, &e);
    *mup = mu;
    *mueff = 1.0f / e;
}

// Filling factors of the dielectric and magnetic losses.
float loss_factor(float er, float ee, float tan) {
    if (er == 1.0f) return tan;
    return (er / ee) * (ee - 1.0f) / (er - 1.0f) * tan;
}

// Dielectric and magnetic attenuation in nepers per centimetre; no dielectric loss below the
// frequency fg_min (GHz).
void dm_losses(float eeff, float mu, float mueff, float er, float tand, float tanm, float fg_min, float* ad,
               float* am) {
    const float f = model.f;
    const float lam = model_const.c / std::sqrt(eeff * mueff);
    const float lamc = f > 1.0f ? 100.0f * lam / f : 100.0f * lam;
    const float te = std::fabs(f * 1e-9f) < fg_min ? 0.0f : loss_factor(er, eeff, tand);
    const float tm = mu == 1.0f ? tanm : loss_factor(1.0f / mu, 1.0f / mueff, tanm);
    *ad = model_const.pi * te / lamc;
    *am = model_const.pi * tm / lamc;
}

// Quasi-static impedance and permittivity with thickness widths u1 and ur under the cover hc.
bool quasi_static(float u1, float ur, float hc, float er, bool high_cover, float* z0s, float* ees) {
    if (high_cover) {
        float dz1, dzr, q, e;
        DZCOV(&u1, &hc, &dz1);
        DZCOV(&ur, &hc, &dzr);
        const float za1 = Z0AIR(&u1) - dz1, zar = Z0AIR(&ur) - dzr;
        const float hundred = 100.0f, zero = 0.0f;
        EPSEFF(&ur, &hundred, &zero, &er, &q, &e);
        *z0s = zar / std::sqrt(e);
        *ees = e * (za1 / zar) * (za1 / zar);
        return true;
    }
    int32_t status;
    LOWCOV(&ur, &hc, &er, z0s, ees, &status);
    return status == 0;
}

}  // namespace

namespace {

// What the substrate and its metal give every line of one call.
struct Substrate {
    int med;
    float tand, tanm, cover, thick, rs;
    int32_t nlay;
    Magnetic mag;
};

void stripline_line(int k, const Substrate& sb) {
    LineBlockRec& lb = line_block;
    const float er = lb.er, ser = std::sqrt(er), fg = model.f * 1e-9f;
    const float wi = kInch * lb.w[k], bi = kInch * lb.hu;
    STRZ0(&wi, &bi, &sb.thick, &er, &fg, &lb.z0[k]);
    lb.alpd[k] = 26.6172f * sb.tand * fg * ser / 2.54f;
    float alpha;
    STPLS1(&wi, &bi, &sb.thick, &er, &sb.rs, &alpha);
    lb.alpc[k] = alpha * 100.0f / 2.54f;
    lb.eeff[k] = lb.eef0[k] = er;
    if (lb.lmode == 1) lb.len[k] = model_const.c * lb.e[k] / (ser * lb.f0[k] * 360.0f);
}

bool microstrip_line(int k, const Substrate& sb) {
    LineBlockRec& lb = line_block;
    const float er = lb.er, fg = model.f * 1e-9f, fmhz = model.f * 1e-6f, c = model_const.c;
    const float u = lb.w[k] / lb.h, hc = sb.cover / lb.h, hi = kInch * lb.h, t = sb.thick / hi;
    if (u < 0.01f || u > 100.0f) {
        trlone_fail(3, "Input data ratio W/H is out of model range [0.01,100]");
        return false;
    }
    if (sb.mag.kind && fmhz < sb.mag.fm) {
        trlone_fail(9, "Exceeded frequency limit for magnetic substrate model");
        return false;
    }
    const float du1 = DELU1(&u, &t);
    if (elm_failed()) return false;
    const float u1 = u + du1, ur = u + DELUR(&t, &er, &du1);
    float z0s, ees;
    if (!quasi_static(u1, ur, hc, er, sb.cover > lb.h, &z0s, &ees)) {
        trlone_fail(10, "Encountered error in MICROSTRIP with low cover model");
        return false;
    }
    const float wi = hi * ur, zero = 0.0f;
    lb.eef0[k] = ees;
    if (lb.lmode == 1) {
        const float f0g = lb.f0[k] * 1e-9f;
        EFFRQ(&wi, &hi, &f0g, &er, &ees, &lb.eef0[k]);
        if (elm_failed()) return false;
        lb.len[k] = c * lb.e[k] / (std::sqrt(lb.eef0[k]) * lb.f0[k] * 360.0f);
    }
    EFFRQ(&wi, &hi, &fg, &er, &ees, &lb.eeff[k]);
    if (elm_failed()) return false;
    Z0FQ(&wi, &hi, &zero, &z0s, &er, &ees, &fg, &lb.eeff[k], &lb.z0[k]);
    if (elm_failed()) return false;
    float mu = 1.0f, mueff = 1.0f;
    if (sb.mag.kind) {
        ferrite(sb.mag, fmhz, u, hc, t, &mu, &mueff);
        if (lb.lmode == 0) lb.len[k] *= std::sqrt(mueff);
        lb.z0[k] *= std::sqrt(mueff);
    }
    dm_losses(lb.eeff[k], mu, mueff, er, sb.tand, sb.tanm, 0.001f, &lb.alpd[k], &lb.alpm[k]);
    lb.alpd[k] *= 100.0f;
    lb.alpm[k] *= 100.0f;
    if (sb.nlay >= 1) {
        float g;
        LOSSG(&u, &t, &hc, &g);
        lb.alpc[k] = 100.0f * sb.rs * g / (2.54f * hi * z0s);
    }
    g_last = {lb.z0[k], lb.eeff[k], lb.eef0[k]};
    return true;
}

}  // namespace

void TRLONE() {
    LineBlockRec& lb = line_block;
    const float fg = model.f * 1e-9f;
    elm_clear();
    Substrate sb{};
    sb.med = lb.sub >= 1 && lb.sub <= 100 ? static_cast<int>(data_pool.w[lb.sub]) : 0;
    const bool reuse = lb.mode < 0 && sb.med == 1;
    lb.mode = sb.med;
    int32_t p = lb.sub, icode = 0;
    float rgh = 0;
    Magnetic& mag = sb.mag;
    if (sb.med == 1) {
        GETSUB(&p, &icode, &lb.h, &lb.er, &lb.hu, &sb.tand, &mag.msat, &mag.mrem, &sb.tanm, &rgh);
        if (elm_failed()) return trlone_fail(4, "Error encountered in reading substrate data");
        sb.cover = lb.hu == 0.0f ? 100.0f * lb.h : lb.hu;
        mag.kind = mag.mrem > 0.0f ? 2 : (mag.msat > 0.0f ? 1 : 0);
        mag.fm = 2.8f * mag.msat;
        if (mag.kind && !(mag.msat > mag.mrem)) return trlone_fail(8, "Input magnetization data error XMS < XMR");
    } else if (sb.med == 2) {
        float unused[4];
        GETSUB(&p, &icode, &lb.hu, &lb.er, &sb.tand, &unused[0], &unused[1], &unused[2], &unused[3], &rgh);
        if (elm_failed()) return trlone_fail(4, "Error encountered in reading substrate data");
    } else {
        return trlone_fail(1, "Specified substrate medium is not implemented");
    }
    if (lb.er < 1.0f) return trlone_fail(7, "Dielectric constant must be greater or equal to 1");
    float rratio, skin;
    GETRES(&p, &icode, &fg, &rgh, &sb.nlay, &sb.thick, &sb.rs, &rratio, &skin);
    if (elm_failed()) return;
    lb.tmet = sb.thick * 2.54f * 0.01f;
    for (int k = 0; k < lb.nlines && k < 4; ++k) {
        lb.alpd[k] = lb.alpm[k] = lb.alpc[k] = 0;
        if (sb.med == 2) {
            stripline_line(k, sb);
        } else if (reuse) {
            lb.z0[k] = g_last.z0;
            lb.eeff[k] = g_last.eeff;
            lb.eef0[k] = g_last.eef0;
        } else if (!microstrip_line(k, sb)) {
            return;
        }
        lb.beta[k] = std::sqrt(lb.eeff[k]) * model.omega / model_const.c;
        lb.gl[k] = {lb.len[k] * (lb.alpd[k] + lb.alpm[k] + lb.alpc[k]), lb.len[k] * lb.beta[k]};
    }
}

void MSTRIP(const float* w, const float* h, const float* t, const float* hcv, const float* er, const float* f,
            float* z0, float* eeff) {
    const float fg = *f * 1e-9f, u = *w / *h, hc = *hcv / *h;
    if (u < 0.01f || u > 100.0f)
        return elm_fail(315, 3, "<MSTRIP>", "Input data ratio W/H is out of model range [0.01,100]");
    const float hi = 0.0393700786f * *h, tt = 0.0393700786f * *t / hi;
    const float du1 = DELU1(&u, &tt);
    if (elm_failed()) return;
    const float u1 = u + du1, ur = u + DELUR(&tt, er, &du1);
    float z0s, ees;
    if (!quasi_static(u1, ur, hc, *er, *hcv > *h, &z0s, &ees))
        return elm_fail(315, 10, "<MSTRIP>", "Encountered error in MICROSTRIP with low cover model");
    const float wi = hi * ur, zero = 0.0f;
    EFFRQ(&wi, &hi, &fg, er, &ees, eeff);
    if (elm_failed()) return;
    Z0FQ(&wi, &hi, &zero, &z0s, er, &ees, &fg, eeff, z0);
}

void MSTRL(const float* w, const float* h, const float* er, const float* hu, const float* t, const float* tand,
           const float* msat, const float* mrem, const float* tanm, const int32_t* closs, const float* rs, float* z0s,
           float* z0f, float* ees, float* eef, float* atot, float* alpd, float* alpm, float* alpc) {
    const float fmhz = model.f * 1e-6f;
    elm_clear();
    std::snprintf(model_error.tag, sizeof model_error.tag, "%-10s", "<MSTRL >");
    Magnetic mag{*mrem > 0.0f ? 2 : (*msat > 0.0f ? 1 : 0), *msat, *mrem, 2.8f * *msat};
    if (mag.kind) {
        if (fmhz < mag.fm)
            return elm_fail(1014, 9, "<MSTRL >", "Frequency is below model limit for magnetic substrate");
        if (*msat < *mrem) return elm_fail(1014, 8, "<MSTRL >", "Input data out of model limit [XMS>XMR]");
    }
    *atot = *alpd = *alpm = *alpc = 0;
    const float wm = *w * 1000.0f, hm = *h * 1000.0f, tm = *t * 1000.0f, hum = *hu * 1000.0f, one = 1.0f;
    MSTRIP(&wm, &hm, &tm, &hum, er, &one, z0s, ees);
    if (elm_failed()) return;
    MSTRIP(&wm, &hm, &tm, &hum, er, &model.f, z0f, eef);
    if (elm_failed()) return;
    const float u = *w / *h, hc = *hu / *h, tt = *t / *h;
    float mu = 1.0f, mueff = 1.0f;
    if (mag.kind) {
        ferrite(mag, fmhz, u, hc, tt, &mu, &mueff);
        *z0f *= std::sqrt(mueff);
    }
    dm_losses(*eef, mu, mueff, *er, *tand, *tanm, 1e-4f, alpd, alpm);
    if (*closs) {
        float g;
        LOSSG(&u, &tt, &hc, &g);
        *alpc = *rs * g / (100.0f * *z0s * *h);
    }
    *atot = 100.0f * (*alpd + *alpm + *alpc);
    *alpd *= 100.0f;
    *alpm *= 100.0f;
    *alpc *= 100.0f;
}
