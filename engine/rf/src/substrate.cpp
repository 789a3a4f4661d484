// Substrate and metallisation records in the data pool: the dielectric values of one medium, the
// surface resistance of the metal at the analysis frequency, and the flat arrays handed to
// user models.
#include <cmath>
#include <cstring>

#include "elmlib.h"
#include "subdef.h"

namespace {

float word(int i) { return i >= 1 && i <= 100 ? data_pool.w[i] : 0.0f; }

// The metal table's index of a data word holding a metal code, or 0 for a number.
int metal_index(float w) {
    for (int k = 1; k <= 23; ++k) {
        const float code = metal_code_word(k);
        if (std::memcmp(&code, &w, sizeof w) == 0) return k;
    }
    return 0;
}

void getsub_fail(int detail, const char* message) { elm_fail(108, detail, "<GETSUB>", message); }
void getres_fail(int detail, const char* message) { elm_fail(104, detail, "<GETRES>", message); }

}  // namespace

float metal_code_word(int k) { return sub_metal_word(k >= 1 && k <= 23 ? kMetalSymbols[k - 1] : ""); }

void GETSUB(int32_t* iaddr, int32_t* icode, float* v1, float* v2, float* v3, float* v4, float* v5, float* v6, float* v7,
            float* rgh) {
    elm_clear();
    int p = *iaddr;
    if (p < 1 || p > 100) return getsub_fail(1, "Internal variable IADDR is out-of-range");
    int med = static_cast<int>(word(p));
    if (med == 8 || med == 9) med = 7;
    if (med < 1 || med > 7) return getsub_fail(2, "Internal variable MED is out-of-range [1,9]");
    ++p;
    float v[7] = {};
    float rough = 0;
    int metals = 0;
    for (int k = 0; k < 7; ++k) {
        const int d = kSubDescriptors[med - 1][k];
        if (d < 0) {
            v[k] = word(p++);
        } else if (d > 0) {
            const int tag = static_cast<int>(word(p));
            if (tag == 0 || tag == 1) {
                v[k] = word(p + 1), p += 2;
            } else if (tag == 2 || tag == 16) {
                v[k] = word(p + 2), p += 4;
            } else if (tag == 17) {
                v[k] = word(p + 1), p += 3;
            } else {
                return getsub_fail(3, "Internal variable ICODE is out-of-range");
            }
        }
        if (k + 1 == kSubRoughnessAfter[med - 1]) {
            rough = word(p);
            metals = p + 1;
            *icode = p + sub_rs_offset(med);
            if (med == 1 || med == 6) p += 7;
        }
    }
    float* out[7] = {v1, v2, v3, v4, v5, v6, v7};
    for (int k = 0; k < 7; ++k) *out[k] = v[k];
    *rgh = rough;
    *iaddr = metals;
    if (med != 7) {
        if (!(v[1] >= 1.0f && v[1] <= 200.0f))
            return getsub_fail(4, "Dielectric constant must be greater or equal to 1");
        if (!(v[0] > 0.0f && v[0] <= 10.0f))
            return getsub_fail(5, "Substrate thickness exceeds input limit [10Meters]");
    }
    if (!(v[3] >= 0.0f && v[3] <= 100.0f)) getsub_fail(7, "Dielectric loss negative or exceeds limit [100]");
}

void GETRES(int32_t* iaddr, int32_t* icode, const float* f, const float* rough, int32_t* nlay, float* thick, float* rs,
            float* rratio, float* skin) {
    elm_clear();
    if (*iaddr < 1 || *iaddr > 100) return getres_fail(1, "Internal pointer to metallization codes is out-of-range");
    if (*icode < 1 || *icode > 100) return getres_fail(2, "Internal pointer to surface resistance is out-of-range");
    *thick = 0;
    *nlay = 0;
    *skin = 0;
    *rratio = 0;
    *rs = word(*icode);
    const float twopi = model_const.twopi;
    if (*rs == 0.0f) {
        float rho[3] = {}, t[3] = {};
        int p = *iaddr;
        while (*nlay < 3 && word(p) != 0.0f) {
            const int metal = metal_index(word(p));
            float tl = word(p + 1);
            if (!(tl > 0.0f)) {
                if (metal) return getres_fail(4, "Encountered metallization code and zero thickness value");
                return getres_fail(3, "Encountered non-zero bulk resistivity and zero thickness value");
            }
            tl *= 100.0f;  // centimetres
            t[*nlay] = tl;
            if (metal) {
                float angstrom = tl * 1e8f;
                RESIS(&angstrom, &metal, &rho[*nlay]);
                if (elm_failed()) return getres_fail(5, "Encountered error in exponential integral function");
            } else {
                rho[*nlay] = word(p);
            }
            p += 2;
            ++*nlay;
            *thick += tl;
        }
        *thick /= 2.54f;
        if (*nlay == 0) return;
        RSLAYR(nlay, f, rho, t, rs, skin);
    } else {
        *nlay = 1;
        float f0 = word(*icode + 1);
        if (!(f0 > 0.0f)) f0 = 1e9f;
        const float g = f0 * 1e-9f;
        const float r = std::fabs(*f / g);
        const float s = r > 0.0f ? std::sqrt(r) : 0.0f;
        const float d = *rs / (twopi * twopi * g);  // skin depth at f0, cm
        const float depths = word(*icode + 2);
        *thick = (depths > 0.0f ? depths * d : 4.0f * d) / 2.54f;
        *rs = s * *rs;
        *skin = r > 0.0f ? d / s : 10.0f * d;
    }
    if (*rough > 0.0f && *skin > 1e-15f) {
        if (!(*rough < *thick * 0.0254f))
            return getres_fail(6, "Encountered roughness greater then metallization thickness");
        *rratio = 100.0f * *rough / *skin;
        *rs *= 1.0f + std::atan(1.4142135f * *rratio * *rratio) / model_const.pi2;
    }
}

void SUBMET(const int32_t* med, int32_t* iaddr, double* sub, double* met, int32_t* ierr) {
    elm_clear();
    *ierr = 0;
    sub[0] = met[0] = -1;
    if (*med < 1 || *med > 8) {
        *ierr = 1;
        return;
    }
    int32_t icode = 0;
    float v[7], rgh;
    GETSUB(iaddr, &icode, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &rgh);
    if (elm_failed()) {
        *ierr = 1;
        return;
    }
    // Per medium: the array's own medium code and the value numbers after it.
    static constexpr int kOrder[8][8] = {{3, 1, 2, 3, 4, 5, 6, 7}, {5, 1, 2, 3},          {7, 1, 2, 5, 3, 4, 6},
                                         {6, 1, 2, 5, 3, 4, 6},    {1, 1, 2, 5, 4, 3, 6}, {2, 1, 2, 4, 5, 3},
                                         {8, 1, 2, 4, 3},          {4, 1, 2, 3}};
    const int* order = kOrder[*med - 1];
    sub[0] = order[0];
    for (int i = 1; i < 8 && order[i]; ++i) sub[i] = v[order[i] - 1];
    int p = *iaddr;
    if (p < 1 || p > 100 || icode < 1 || icode > 100) {
        *ierr = 1;
        return;
    }
    if (word(icode) != 0.0f) {
        met[1] = word(icode);
        met[2] = word(icode + 2);
        met[3] = word(icode + 1);
        met[4] = rgh;
        met[0] = 2;
        return;
    }
    for (int n = 1; n <= 3 && word(p) != 0.0f; ++n, p += 2) {
        float t = word(p + 1);
        if (!(t > 0.0f)) {
            *ierr = 1;
            return;
        }
        met[2 * n] = t;
        int metal = metal_index(word(p));
        if (metal) {
            float angstrom = t * 1e10f, rho;
            RESIS(&angstrom, &metal, &rho);
            if (elm_failed()) {
                *ierr = 1;
                return;
            }
            met[2 * n - 1] = rho;
        } else {
            met[2 * n - 1] = word(p);
        }
    }
    met[7] = rgh;
    met[0] = 1;
}

namespace {

int32_t sub_or_met(bool substrate, const int32_t* code, const int32_t* set, const int16_t* nvalues,
                   const double* values, const int32_t* ports, const int16_t* ndata, const int32_t* data, double* out) {
    model.nports = *ports;
    model.ielmt = *code;
    model.variant = *set;
    for (int i = 0; i < 30; ++i) model.par[i] = i < *nvalues ? static_cast<float>(values[i]) : 0.0f;
    const int nd = *ndata < 0 ? 0 : (*ndata > 30 ? 30 : *ndata);
    if (data) std::memcpy(&data_pool.w[2], data, static_cast<size_t>(nd) * sizeof(int32_t));
    const float x = data_pool.w[2];
    const int32_t med = substrate && x == 7.0f ? 8 : static_cast<int32_t>(x);
    double sub[8] = {}, met[8] = {};
    int32_t iaddr = 2, ierr = 0;
    SUBMET(&med, &iaddr, sub, met, &ierr);
    if (ierr) return 0;
    int32_t count = 0;
    if (x == 1.0f)
        count = 8;
    else if (x == 2.0f || x == 7.0f)
        count = substrate ? 4 : 8;
    const double* src = substrate ? sub : met;
    for (int i = 0; i < count; ++i) out[i] = src[i];
    return count;
}

}  // namespace

int32_t ELMSUB(const int32_t* code, const int32_t* set, const int16_t* nvalues, const double* values,
               const int32_t* ports, const int16_t* ndata, const int32_t* data, double* out) {
    return sub_or_met(true, code, set, nvalues, values, ports, ndata, data, out);
}

int32_t ELMMET(const int32_t* code, const int32_t* set, const int16_t* nvalues, const double* values,
               const int32_t* ports, const int16_t* ndata, const int32_t* data, double* out) {
    return sub_or_met(false, code, set, nvalues, values, ports, ndata, data, out);
}
