// Output extraction: dispatch by domain, the output functions, the time-domain, spectral and
// sweep readers, the X column names and the access to the runs' swept variables.
#include "extract.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engnames.h"
#include "englists.h"
#include "engstate.h"
#include "eqvars.h"
#include "fft.h"
#include "queries.h"
#include "sigstore.h"
#include "srcread.h"
#include "sysmsg.h"
#include "system.h"

namespace {

// Bounds of the values handed out: limit() caps at kNoValue, and kMissing stands for a result that
// has no number, such as the logarithm of a zero magnitude.
constexpr double kNoValue = 2e38;
constexpr double kMissing = 9e36;
// Bit of probe_flags telling that each stored point starts with its own X value: (x, re) for a
// real block and (x, re, im) for a complex one.
constexpr uint32_t kAbscissas = 0x400000;

// Length and capacity are kept here and not with the list, so only one list can be built at a
// time, and eng_list_reset must come before the first append to a new one.
int64_t g_length = 0;  // doubles in the list being built
int64_t g_capacity = 0;

// While a paired extraction runs, each value put into the list also goes, under the second
// function, into this one: the values a second extraction with that function would give.
struct Companion {
    int function = -1;  // -1: no paired extraction
    double* list = nullptr;
    int64_t length = 0, capacity = 0;
    bool failed = false;
    // Frees the list it still holds, so a list that has been handed to someone else must be
    // detached by setting the pointer to null first.
    void reset() {
        std::free(list);
        *this = Companion{};
    }
} g_companion;
// Offset now applied by continued_phase: -1 takes a full turn off positive phases, 1 adds one to
// negative phases, 0 leaves them alone.
int g_phase_mode = 0;
double g_previous_phase = 0;

double limit(double v) {
    // The two ends are not symmetric: a value at or below -2e38 becomes the positive marker 9e36,
    // not -2e38. A NaN fails both comparisons and passes through.
    if (v >= kNoValue) return kNoValue;
    if (v <= -kNoValue) return kMissing;
    return v;
}

// Removes the jump where atan2 wraps at half a turn, by comparing each phase with the one returned
// before. After -3.0 a phase of 3.1 sets mode -1 and gives about -3.183, and a following 3.0 gives
// about -3.283. The offset is one turn at most and does not add up over several turns.
double continued_phase(double p) {
    const double pi = eq_pi, twopi = eq_twopi, half = eq_halfpi;
    if (g_phase_mode == 0) {
        if (p > half && g_previous_phase < -half)
            g_phase_mode = -1;
        else if (p < -half && g_previous_phase > half)
            g_phase_mode = 1;
        else {
            g_previous_phase = p;
            return p;
        }
    }
    (void)pi;
    if (g_phase_mode == -1) {
        if (p > 0) {
            g_previous_phase = p - twopi;
            return g_previous_phase;
        }
    } else if (p < 0) {
        g_previous_phase = p + twopi;
        return g_previous_phase;
    }
    // The phase has reached the side that needs no offset, so the correction ends and the value is
    // returned as it is.
    g_phase_mode = 0;
    g_previous_phase = p;
    return p;
}

bool is_log_function(int f) {
    // The middle test covers the span of codes from FN_DBC to FN_DBW, so it depends on their
    // numeric order. ApplyFunction uses the answer to keep zero magnitudes away from the
    // logarithm.
    return f == FN_LOG || f == FN_LOG10 || (f >= FN_DBC && f <= FN_DBW) || f == FN_DB10 || f == FN_DB20;
}

bool read_block(ExpressionContext* c, int i1, int i2, FmProbeData* b) {
    return c->probe && fm_read_probe(c->system, c->run_name, c->probe, i1, i2, b) == 0;
}

void no_result(const ExpressionContext* c) {
    SysReportMessage(EM_ABORTED, 0, SYSMSG_KIND_ERROR, c->probe ? c->probe : "", "display", nullptr);
}

// Appends one column: its count, then the values.
bool column(double** out, const std::vector<double>& v) {
    // A failed append has already freed the list and set *out to null, so there is nothing to
    // release here. The leading count lets columns of different lengths follow one another in one
    // flat list.
    if (!eng_list_append(out, static_cast<double>(v.size()))) return false;
    for (double x : v)
        if (!eng_list_append(out, x)) return false;
    return true;
}

int pow2_at_least(int n) {
    int m = 1;
    while (m < n) m <<= 1;
    return m;
}

// In place: transformed, halves exchanged and scaled by 1/M.
void spectrum(std::vector<Cd>& a) {
    // The exchange puts zero frequency at index m/2: with 8 points, outputs 4 to 7 move to 0 to 3
    // and output 0 moves to 4. The X values in block_column count on this order.
    const int m = static_cast<int>(a.size());
    const int dir = 1;
    if (m > 1) CFFT2(a.data(), &m, &dir);
    std::vector<Cd> b(a.size());
    const int h = m / 2;
    for (int k = 0; k < h; ++k) {
        b[k] = a[k + h] * (1.0 / m);
        b[k + h] = a[k] * (1.0 / m);
    }
    // With one point h is 0 and the loop copies nothing, so the value is carried over here; its
    // scale of 1/1 changes nothing.
    if (m == 1) b[0] = a[0];
    a.swap(b);
}

// One block of the time-domain and spectral readers as a column.
bool block_column(ExpressionContext* c, const FmProbeData& b, bool spectral, double** out) {
    // Kind 8 marks complex values, stored as pairs of doubles; other kinds are read as one double
    // per value.
    const bool cx = b.kind == 8;
    // A PP( probe stores two quantities per point, which are multiplied below. It takes precedence
    // over the abscissa bit, so its points are never read as carrying an X value.
    const bool power = std::strncmp(c->probe, "PP(", 3) == 0;
    const bool abscissas = !power && (c->probe_flags & kAbscissas);
    const double* v = b.values;
    eng_reset_phase();
    // The number of points follows from the doubles per point. Twelve doubles of complex data are
    // 3 points of a PP( probe, 4 points with abscissas or 6 plain ones.
    int n;
    if (power)
        n = cx ? b.count / 4 : b.count / 2;
    else if (abscissas)
        n = cx ? b.count / 3 : b.count / 2;
    else
        n = cx ? b.count / 2 : b.count;
    if (n <= 0) {
        no_result(c);
        return false;
    }
    const int fn = c->function;
    const int unit = c->unit;
    std::vector<double> col;
    // Reads one point of a block that is not a PP( block, skipping the stored X value when there
    // is one.
    auto sample = [&](int k) -> Cd {
        if (abscissas) return cx ? Cd{v[3 * k + 1], v[3 * k + 2]} : Cd{v[2 * k + 1], 0};
        return cx ? Cd{v[2 * k], v[2 * k + 1]} : Cd{v[k], 0};
    };
    auto abscissa = [&](int k) { return abscissas ? v[(cx ? 3 : 2) * k] : 0.0; };
    if (!spectral) {
        col.reserve(n);
        for (int k = 0; k < n; ++k) {
            // X is the stored abscissa if the block has one, otherwise the sample's real part for
            // a constellation, otherwise index times sampling time. The constellation's Y values
            // below take the imaginary part of the same samples.
            if (c->response == RESP_XAXIS) {
                if (abscissas)
                    col.push_back(abscissa(k));
                else if (!power && fn == FN_CONSTELA)
                    col.push_back(ApplyFunction(sample(k).re, sample(k).im, FN_REAL, unit));
                else
                    col.push_back(k * b.sampling_time);
            } else if (power) {
                const Cd vv = cx ? Cd{v[4 * k], v[4 * k + 1]} : Cd{v[2 * k], 0};
                const Cd ii = cx ? Cd{v[4 * k + 2], v[4 * k + 3]} : Cd{v[2 * k + 1], 0};
                // This is the real part of the first quantity times the conjugate of the second:
                // 3+4j and 1+2j give 3 + 8 = 11. No factor of one half is applied.
                col.push_back(ApplyFunction(vv.re * ii.re + vv.im * ii.im, 0, fn, unit));
            } else {
                const Cd s = sample(k);
                col.push_back(ApplyFunction(s.re, s.im, fn == FN_CONSTELA ? FN_IMAG : fn, unit));
            }
        }
        return column(out, col);
    }
    // A block with its own abscissas is not transformed and keeps its n points; any other is
    // padded to a power of two for the transform, so 5 samples become 8 bins.
    const int m = abscissas ? n : pow2_at_least(n);
    if (c->response == RESP_XAXIS) {
        if (abscissas) {
            for (int k = 0; k < n; ++k) col.push_back(abscissa(k));
        } else {
            // The bin spacing uses the padded length. Eight bins at a sampling time of 1 ms are
            // 125 Hz apart and run from carrier - 500 to carrier + 375, with the carrier at index
            // 4, where spectrum() puts zero frequency. A sampling time of 0 places all bins on the
            // carrier.
            const double df = b.sampling_time > 0 ? 1.0 / (m * b.sampling_time) : 0.0;
            for (int k = 0; k < m; ++k) col.push_back(b.carrier - (m / 2) * df + k * df);
        }
        return column(out, col);
    }
    if (abscissas) {
        for (int k = 0; k < n; ++k) col.push_back(ApplyFunction(sample(k).re, sample(k).im, fn, unit));
        return column(out, col);
    }
    std::vector<Cd> a(m), ii;
    if (power) {
        ii.assign(m, Cd{0, 0});
        for (int k = 0; k < n; ++k) {
            a[k] = cx ? Cd{v[4 * k], v[4 * k + 1]} : Cd{v[2 * k], 0};
            ii[k] = cx ? Cd{v[4 * k + 2], v[4 * k + 3]} : Cd{v[2 * k + 1], 0};
        }
        // Each quantity is transformed on its own and the product is taken bin by bin;
        // transforming the product of the samples would give a different result.
        spectrum(a);
        spectrum(ii);
        for (int k = 0; k < m; ++k) col.push_back(ApplyFunction(a[k].re * ii[k].re + a[k].im * ii[k].im, 0, fn, unit));
        return column(out, col);
    }
    for (int k = 0; k < n; ++k) a[k] = sample(k);
    spectrum(a);
    for (int k = 0; k < m; ++k) col.push_back(ApplyFunction(a[k].re, a[k].im, fn, unit));
    return column(out, col);
}

int waveform_reader(ExpressionContext* c, bool spectral, double** out) {
    // Counts columns, not doubles. The result is all or nothing: when one combination cannot be
    // read or converted, the columns already built are freed as well.
    int columns = 0;
    for (const Combination& k : eng_combinations(c)) {
        FmProbeData b{};
        if (!read_block(c, k.i1, k.i2, &b)) {
            std::free(*out);
            *out = nullptr;
            return 0;
        }
        // A spectral result is recorded as complex whatever the stored kind, since it was asked
        // for from the transform side.
        c->last_kind = spectral ? 8 : b.kind;
        if (!block_column(c, b, spectral, out)) {
            std::free(*out);
            *out = nullptr;
            return 0;
        }
        ++columns;
    }
    return columns;
}

// Sweep runs of functional and mixed systems: one value per point.
int sweep_reader(ExpressionContext* c, double** out) {
    // The variable var1 runs along each trace, and a second variable, if selected, repeats the
    // trace for each of its values. The values follow each other with no counts between them, so 3
    // by 2 points give 6 doubles and a return of 6.
    SweepRecord* r = SweepRecordOf(c->run_name, c->reloaded, c->flags);
    if (!r || c->var1 < 0 || c->var1 >= r->nvars) return 0;
    const Sweep& first = r->vars[c->var1];
    const int n1 = first.count;
    const bool second = c->var2 >= 0 && c->var2 < r->nvars && c->response != RESP_XAXIS;
    const int n2 = second ? r->vars[c->var2].count : 1;
    int count = 0;
    if (c->response == RESP_XAXIS) {
        for (int i = 0; i < n1; ++i, ++count)
            if (!eng_list_append(out, ShowSweepValue(first.values[i], c->function, c->unit))) return 0;
        return count;
    }
    if (c->response != RESP_PROBE || !c->probe) return 0;
    for (int j = 0; j < n2; ++j) {
        eng_reset_phase();
        // Maps the trace index to the run's own order of variables: i1 belongs to variable 0 and
        // i2 to variable 1. With var1 equal to 1, trace point 4 of repeat 2 is {2, 4}. A second
        // variable that was not selected is held at index 0, and a run with one variable keeps -1.
        auto at = [&](int i) {
            FmPoint p{i, -1};
            if (r->nvars >= 2) {
                if (c->var1 == 0) {
                    p.i2 = second ? j : 0;
                } else {
                    p.i1 = second ? j : 0;
                    p.i2 = i;
                }
            }
            return p;
        };
        bool failed = false, full = false;
        auto visit = [&](int, const FmProbeData* d) {
            // A negative count marks a failure and the whole list is dropped later. A count of 0
            // also answers false but sets no flag, so the values gathered so far are kept.
            if (d->count < 0) return !(failed = true);
            c->last_kind = d->kind;
            if (d->count == 0) return false;
            const Cd s = d->kind == 8 && d->count >= 2 ? Cd{d->values[0], d->values[1]} : Cd{d->values[0], 0};
            if (!eng_put_value(c, out, s.re, s.im)) return !(full = true);
            ++count;
            return true;
        };
        fm_visit_points(c->system, c->run_name, 1, &c->probe, n1, at, visit);
        // Only a failed append sets this flag, and it has already freed the list, so returning is
        // enough.
        if (full) return 0;
        if (failed) {
            std::free(*out);
            *out = nullptr;
            return 0;
        }
    }
    return count;
}

}  // namespace

bool eng_list_append(double** list, double value) {
    // Small or absent lists grow to 256 doubles beyond the current length and larger ones double:
    // 256, 512, 1024. On failure the list is freed and the counters are cleared, so callers need
    // only pass the false on.
    if (g_length >= g_capacity || !*list) {
        const int64_t cap = g_capacity < 256 || !*list ? (g_length + 256) : g_capacity * 2;
        auto* grown = static_cast<double*>(eng_realloc(*list, static_cast<ptrdiff_t>(cap * sizeof(double))));
        if (!grown) {
            SysReportMessage(EM_REPORT_MEMORY, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
            std::free(*list);
            *list = nullptr;
            g_length = g_capacity = 0;
            return false;
        }
        *list = grown;
        g_capacity = cap;
    }
    (*list)[g_length++] = value;
    return true;
}

bool eng_put_value(const ExpressionContext* c, double** list, double re, double im) {
    // False means that the main list is lost. Trouble with the companion list is only noted in its
    // failed flag, because the main extraction can go on without it.
    if (!eng_list_append(list, ApplyFunction(re, im, c->function, c->unit))) return false;
    Companion& k = g_companion;
    if (k.function < 0 || k.failed) return true;
    if (k.length == k.capacity) {
        const int64_t cap = k.capacity < 256 ? 256 : 2 * k.capacity;
        auto* grown = static_cast<double*>(eng_realloc(k.list, static_cast<ptrdiff_t>(cap * sizeof(double))));
        if (!grown) {
            k.failed = true;  // the caller extracts the second list on its own
            return true;
        }
        k.list = grown;
        k.capacity = cap;
    }
    k.list[k.length++] = ApplyFunction(re, im, k.function, c->unit);
    return true;
}

// Only a hint that saves repeated growth: the length stays as it is, and a failed allocation is
// ignored because the appends grow the list themselves. A running companion list gets the same
// room.
void eng_list_reserve(double** list, int64_t n) {
    auto grow = [n](double*& l, int64_t& capacity) {
        if (n <= capacity && l) return;
        if (auto* grown = static_cast<double*>(eng_realloc(l, static_cast<ptrdiff_t>(n * sizeof(double))))) {
            l = grown;
            capacity = n;
        }
    };
    if (n <= 0) return;
    grow(*list, g_capacity);
    Companion& k = g_companion;
    if (k.function >= 0 && !k.failed) grow(k.list, k.capacity);
}

void eng_list_reset() {
    // Frees nothing; the list pointer belongs to the caller, who must have cleared it or taken it
    // over before.
    g_length = 0;
    g_capacity = 0;
}

int64_t eng_list_length() { return g_length; }

void eng_reset_phase() {
    // Called before each trace or column, so that the last phase of one does not shift the first
    // phase of the next.
    g_phase_mode = 0;
    g_previous_phase = 0;
}

// Lists the stored blocks to read. The first two numbers are indices in the run's order of
// variables and v1, v2 are the same choice in the order of the expression. With var1 equal to 1,
// sel1 {5} and sel2 {0, 1}, the result is {0, 5, 5, 0} and {1, 5, 5, 1}.
std::vector<Combination> eng_combinations(const ExpressionContext* c) {
    std::vector<Combination> out;
    if (c->var1 < 0) {
        out.push_back({0, -1, 0, -1});
        return out;
    }
    SweepRecord* r = SweepRecordOf(c->run_name, c->reloaded, c->flags);
    const bool two = r && r->nvars >= 2 && c->var2 >= 0;
    if (!two) {
        for (int a = 0; a < c->n1; ++a) out.push_back({c->sel1[a], -1, c->sel1[a], -1});
        return out;
    }
    // The run's variable 0 runs fastest.
    const bool first_is_0 = c->var1 == 0;
    const int n_fast = first_is_0 ? c->n1 : c->n2, n_slow = first_is_0 ? c->n2 : c->n1;
    const int32_t* fast = first_is_0 ? c->sel1 : c->sel2;
    const int32_t* slow = first_is_0 ? c->sel2 : c->sel1;
    for (int b = 0; b < n_slow; ++b)
        for (int a = 0; a < n_fast; ++a) {
            Combination k{fast[a], slow[b], 0, 0};
            k.v1 = first_is_0 ? fast[a] : slow[b];
            k.v2 = first_is_0 ? slow[b] : fast[a];
            out.push_back(k);
        }
    return out;
}

int ExtractResult(ExpressionContext* c, double** out) {
    *out = nullptr;
    // The counters and the phase state are shared by all readers, so both are cleared before the
    // dispatch. The returned number is columns for the time and spectral domains but values for a
    // sweep. The caller frees *out with free().
    eng_list_reset();
    eng_reset_phase();
    int n = 0;
    switch (c->domain) {
    case DOM_TIME: n = waveform_reader(c, false, out); break;
    case DOM_SPECTRAL: n = waveform_reader(c, true, out); break;
    case DOM_SPURS: n = spur_reader(c, out); break;
    case DOM_MULTITONE: n = tone_reader(c, out); break;
    case DOM_BUDGET: n = rf_budget_reader(c, out); break;
    case DOM_BUDGET50: n = rf_budget50_reader(c, out); break;
    default: n = (c->flags & SF_RF) ? rf_source_reader(c, out) : sweep_reader(c, out); break;
    }
    // A reader may give up with part of a list built, so it is released here and the caller sees
    // either a result or null.
    if (n <= 0) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return n;
}

int ExtractResultPair(ExpressionContext* c, int second, double** out, double** out2, int* n2) {
    *out2 = nullptr;
    *n2 = 0;
    // Only the readers of one value a point put every value through eng_put_value; a function
    // that continues the phase from value to value needs a pass of its own.
    const bool value_layout = c->domain != DOM_TIME && c->domain != DOM_SPECTRAL && c->domain != DOM_SPURS &&
                              c->domain != DOM_MULTITONE && c->domain != DOM_BUDGET && c->domain != DOM_BUDGET50;
    auto continues = [](int f) { return f == FN_RAD || f == FN_CDEG; };
    const bool paired = value_layout && c->response != RESP_XAXIS && !continues(c->function) && !continues(second);
    // Clears anything left from an earlier call before the second function is set; from then until
    // the last reset, eng_put_value fills both lists.
    g_companion.reset();
    if (paired) g_companion.function = second;
    const int n = ExtractResult(c, out);
    // The lengths match only if every value went through eng_put_value. Otherwise *out2 stays null
    // and *n2 stays 0, which tells the caller to extract the second function separately.
    if (paired && n > 0 && !g_companion.failed && g_companion.length == n) {
        *out2 = g_companion.list;
        *n2 = static_cast<int>(g_companion.length);
        // The caller owns the list now; without this the reset below would free it.
        g_companion.list = nullptr;
    }
    g_companion.reset();
    return n;
}

double ApplyFunction(double re, double im, int f, int unit) {
    // The parts alone need neither the magnitude nor the phase: a long trace takes two of them at
    // every point.
    switch (f) {
    case FN_IMAG:
    case FN_IEYE: return limit(im);
    case FN_NEGATIVE: return limit(-im);
    case FN_MAG:
    case FN_RAD:
    case FN_LOG:
    case FN_LOG10:
    case FN_DBC:
    case FN_DBW:
    case FN_DB10:
    case FN_DB:
    case FN_DBM:
    case FN_DEG:
    case FN_CDEG:
    case FN_INDICES:
    case FN_DB20: break;
    default: return limit(re);
    }
    // For FN_RAD and FN_CDEG the result depends on the previous call through continued_phase, so
    // points must be passed in trace order. The other functions depend on their arguments alone.
    const double mag = std::hypot(re, im);
    if (is_log_function(f)) {
        if (mag >= kNoValue) return kNoValue;
        if (mag <= 0) return kMissing;
    }
    const double p = std::atan2(im, re);
    double r;
    switch (f) {
    case FN_MAG: r = mag; break;
    case FN_RAD: r = continued_phase(p); break;
    case FN_IMAG:
    case FN_IEYE: r = im; break;
    case FN_LOG: r = std::log(mag); break;
    case FN_LOG10: r = std::log10(mag); break;
    case FN_DBC:
    case FN_DBW:
    case FN_DB10: r = 10 * std::log10(mag); break;
    // Without a unit or in watts the value counts as a power, otherwise as an amplitude: 100 gives
    // 20 dB in watts but 40 dB in volts. FN_DBM has no such choice, and 0.001 gives 0.
    case FN_DB: r = (unit == UNIT_NONE || unit == UNIT_W) ? 10 * std::log10(mag) : 20 * std::log10(mag); break;
    case FN_DBM: r = 10 * std::log10(mag) + 30; break;
    case FN_DEG: r = p * eq_rad2deg; break;
    case FN_CDEG: r = continued_phase(p) * eq_rad2deg; break;
    case FN_INDICES: r = kMissing; break;
    case FN_DB20: r = 20 * std::log10(mag); break;
    case FN_NEGATIVE: r = -im; break;
    default: r = re; break;  // None, Real, Reye, Eye, Conjg (and the codes without arithmetic)
    }
    return limit(r);
}

double ShowSweepValue(double v, int n, int u) {
    // The logarithm is computed before this check, so for zero or negative input its infinity or
    // NaN is thrown away here. The marker for such input is -2e38, where ApplyFunction gives 9e36.
    auto log_case = [&](double x) {
        if (v >= kNoValue) return kNoValue;
        if (v <= 0) return -kNoValue;
        return x;
    };
    double r = v;
    // Here the unit tells what the value is in and the function what it should become: 180 with
    // UNIT_DEG and FN_RAD gives about 3.1416.
    if (n == FN_RAD && u == UNIT_DEG)
        r = v * eq_deg2rad;
    else if (n == FN_DEG && u == UNIT_RAD)
        r = v * eq_rad2deg;
    else if (n == FN_DBC || n == FN_DBW || n == FN_DB10)
        r = log_case(10 * std::log10(v));
    else if (n == FN_DB)
        r = log_case((u == UNIT_NONE || u == UNIT_W) ? 10 * std::log10(v) : 20 * std::log10(v));
    else if (n == FN_DBM)
        r = log_case(10 * std::log10(v) + 30);
    else if (n == FN_DB20)
        r = (u == UNIT_NONE || u == UNIT_W) ? log_case(20 * std::log10(v)) : v;
    if (r > kNoValue) r = kNoValue;
    if (r < -kNoValue) r = -kNoValue;
    return r;
}

// Besides naming the X column, this overwrites the context's unit and function with those of the X
// values, so a caller that still needs the Y settings must save them first. The text is empty when
// no swept variable is found and null only when memory runs out; the caller frees it.
char* NameColumn(ExpressionContext* c, uint32_t flags) {
    char* t = static_cast<char*>(eng_calloc(20, 1));
    if (!t) return nullptr;
    switch (c->domain) {
    case DOM_TIME:
        // The function stays FN_CONSTELA here, since block_column needs it to put the real part on
        // the X axis.
        if (c->function == FN_CONSTELA) {
            std::strcpy(t, "Real");
        } else {
            std::strcpy(t, "Time");
            c->unit = UNIT_S;
            c->function = FN_NONE;
        }
        break;
    case DOM_SPECTRAL:
    case DOM_SPURS:
    case DOM_MULTITONE:
        std::strcpy(t, "Freq");
        c->unit = UNIT_HZ;
        c->function = FN_NONE;
        break;
    case DOM_BUDGET:
    case DOM_BUDGET50:
        std::strcpy(t, c->response == RESP_NAMES ? "Names" : "Index");
        c->unit = 0;
        c->function = FN_NONE;
        break;
    default: {
        if (c->var1 < 0) break;
        SweepRecord* r = SweepRecordOf(c->run_name, c->reloaded, flags);
        if (!r || c->var1 >= r->nvars) break;
        const Sweep& v = r->vars[c->var1];
        // Table keys have 8 characters and no terminator, so the precision is what stops the read.
        // Sweep variables count from FREQ, hence the offset: variable 1 is table entry 8.
        std::snprintf(t, 20, "%8.8s", eq_key(v.var + EQ_IDX_FREQ));
        c->unit = eq_unit_of(v.var);
        c->function = v.notation;
        break;
    }
    }
    return t;
}

SweepRecord* SweepRecordOf(const char* run, SweepRecord* reloaded, uint32_t flags) {
    // A reloaded record wins over any lookup by name. A functional or mixed run that is not found
    // among the sweeps still falls through to the sources if its flags include SF_RF.
    if (reloaded) return reloaded;
    if (!run) return nullptr;
    if (flags & (SF_FUNCTIONAL | SF_MIXED))
        if (auto* r = static_cast<SweepRecord*>(eng_names_find(NAMES_SWEEPS, run))) return r;
    if (flags & SF_RF) return static_cast<SweepRecord*>(eng_names_find(NAMES_SOURCES, run));
    return nullptr;
}

namespace {
// Gives null for a missing record or a position out of range, which lets the four accessors below
// answer null or 0 without checks of their own.
const Sweep* var_at(const char* run, SweepRecord* reloaded, int position, uint32_t flags) {
    SweepRecord* r = SweepRecordOf(run, reloaded, flags);
    return r && position >= 0 && position < r->nvars ? &r->vars[position] : nullptr;
}
}  // namespace

const double* SweepValues(const char* run, SweepRecord* reloaded, int position, uint32_t flags) {
    const Sweep* v = var_at(run, reloaded, position, flags);
    // This is the record's own array, not a copy, so it must not be freed and lasts only as long
    // as the record keeps it.
    return v ? v->values : nullptr;
}
int SweepUnit(const char* run, SweepRecord* reloaded, int position, uint32_t flags) {
    const Sweep* v = var_at(run, reloaded, position, flags);
    return v ? eq_unit_of(v->var) : 0;
}
int SweepCount(const char* run, SweepRecord* reloaded, int position, uint32_t flags) {
    const Sweep* v = var_at(run, reloaded, position, flags);
    return v ? v->count : 0;
}
int SweepNotation(const char* run, SweepRecord* reloaded, int position, uint32_t flags) {
    const Sweep* v = var_at(run, reloaded, position, flags);
    return v ? v->notation : 0;
}

int FindSweepVariable(const char* run, SweepRecord* reloaded, const char* name8, uint32_t flags) {
    SweepRecord* r = SweepRecordOf(run, reloaded, flags);
    for (int k = 0; r && name8 && k < r->nvars; ++k) {
        char t[9];
        std::snprintf(t, sizeof t, "%8.8s", eq_key(r->vars[k].var + EQ_IDX_FREQ));
        // The comparison covers all 8 characters, so the name must come padded and in the table's
        // case: "TEMP" without its four blanks does not match.
        if (std::strcmp(t, name8) == 0) return k;
    }
    return -1;
}

SysStringList* SweepNameListOrEmpty(const SweepRecord* r) {
    // No record gives null, while a record without variables gives an empty list; SweepNameList
    // answers null for both.
    if (!r) return nullptr;
    SysStringList* l = eng_new_string_list(0);
    for (int k = 0; l && k < r->nvars; ++k) eng_string_list_add(l, eq_key(r->vars[k].var + EQ_IDX_FREQ), 8);
    return l;
}

SysStringList* SweepNameList(const SweepRecord* r) {
    if (!r || r->nvars == 0) return nullptr;
    return SweepNameListOrEmpty(r);
}

int DomainAvailable(int domain, const RfSourceRecord* s) {
    if (!s) return 0;
    const bool carriers = s->carriers.count > 0;
    switch (domain) {
    case DOM_SPURS: return !carriers;
    case DOM_MULTITONE: return carriers;
    // A budget needs a single operating point: no carriers and at most one swept variable with at
    // most one value. One variable with 5 values rules it out. DOM_BUDGET50 is not listed and gets
    // 0.
    case DOM_BUDGET: return !carriers && s->nvars <= 1 && (s->nvars == 0 || s->vars[0].count <= 1);
    case DOM_SWEEP: return !carriers;
    default: return 0;
    }
}
