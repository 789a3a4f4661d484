// The element descriptors: for every element its catalogue record, the checks and preparations
// of its parameters, and the slots of its routines. A record is the header (name, parameter-name
// width, model kind, id, inputs, outputs, family word, reserved count, flags), the defaults, the
// parameter names and their codes (1 required, 2 optional).
#include "eltdesc.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "eltcat.h"
#include "eltcheck.h"
#include "eqvars.h"

namespace {

// --- Builders of the check steps ---------------------------------------------------------------

constexpr double kInf = kEltUnbounded;
// 2 to the 31st power, which a double holds exactly. It is the upper limit for several counts,
// rates of repetition and seeds below, such as NB, NS and NSAMP.
constexpr double k2to31 = 2147483648.0;

// The bound stores a kind, a factor and an offset instead of a finished number, so the tables stay
// constexpr although the block limit is not a constant here. With the defaults it is the limit
// itself; max_block(0.5) stands for half of it and max_block(1, -1) for one less.
constexpr EltBound max_block(double scale = 1, double offset = 0) { return {EB_MAX_BLOCK, scale, offset, nullptr}; }
// A limit taken from another parameter of the same element, such as MINF as the lower limit of
// MAXF. Only the pointer to the name is kept, so the name must be a literal or live as long as the
// table.
constexpr EltBound param(const char* name, double scale = 1) { return {EB_PARAM, scale, 0, name}; }

// The common base of the builders. Value-initialising s leaves the fields that have no argument
// here, such as times, nchoices, call and steps, at their initial state, and the special builders
// fill them in afterwards. Plain numbers convert to EltBound, so callers can mix them freely with
// param() and max_block(). Names and texts are kept as pointers and must outlive the table.
constexpr EltCheck step(EltCheckOp op, const char* name, EltBound low, EltBound high, int message = 0, uint8_t form = 0,
                        const char* text2 = nullptr, const char* text3 = nullptr) {
    EltCheck s{};
    s.op = op;
    s.name = name;
    s.low = low;
    s.high = high;
    s.message = message;
    s.form = form;
    s.text2 = text2;
    s.text3 = text3;
    return s;
}
// Leaves the message number at 0, in contrast to within(), because a plain range failure has one
// common message for all parameters.
constexpr EltCheck range(const char* name, EltBound low, EltBound high) { return step(EC_RANGE, name, low, high); }
constexpr EltCheck range_nonzero(const char* name, EltBound low, EltBound high) {
    return step(EC_RANGE_NONZERO, name, low, high);
}
// Carries no name because it addresses the element's first value by position. One table can
// therefore serve elements whose first parameter is called differently, as T, PL, G and VTHRESHOLD
// are.
constexpr EltCheck range_first(EltBound low, EltBound high) { return step(EC_RANGE_FIRST, nullptr, low, high); }
// A range check with a message of its own. The form flags can open either end or demand a whole
// number, and text2 and text3 are further texts for the message.
constexpr EltCheck within(const char* name, EltBound low, EltBound high, int message, uint8_t form = 0,
                          const char* text2 = nullptr, const char* text3 = nullptr) {
    return step(EC_WITHIN, name, low, high, message, form, text2, text3);
}
// The reverse of within(): a value inside low..high is the failure. An open end therefore lets the
// end value itself pass. For example, VN of the limiter with 0..kInf and kLowOpen fails at 0.1 but
// passes at 0.
constexpr EltCheck outside(const char* name, EltBound low, EltBound high, int message, uint8_t form = 0) {
    return step(EC_OUTSIDE, name, low, high, message, form);
}
// The product name x times within low..high.
constexpr EltCheck product_within(const char* name, const char* times, EltBound low, EltBound high, int message,
                                  uint8_t form = 0) {
    // The step stays an EC_WITHIN; the second name in times is what turns the tested value into a
    // product. K = 2 and L = 16 are thus tested as 32.
    EltCheck s = step(EC_WITHIN, name, low, high, message, form);
    s.times = times;
    return s;
}
constexpr EltCheck one_of(const char* name, std::initializer_list<double> set, int message, uint8_t form = 0,
                          const char* text2 = nullptr) {
    // The bounds are placeholders, since the choices alone decide.
    EltCheck s = step(EC_ONE_OF, name, 0, 0, message, form, text2);
    // The values are copied into the step because the array behind an initializer_list ends with
    // the call. The tables are constant expressions, so a set longer than the choices array is a
    // compile error and not a write past its end.
    for (double v : set) s.choices[s.nchoices++] = v;
    return s;
}
constexpr EltCheck probe() { return step(EC_PROBE, nullptr, 0, 0); }
// The message number is an argument because the elements report missing data differently: FIR has
// EM_FIR_DATA, while the others use EM_DATA_MISSING.
constexpr EltCheck data(int message) { return step(EC_DATA, nullptr, 0, 0, message); }
// A step that runs a function instead of a comparison. The function may also change the element's
// values, so its place in a table matters: steps before it see the values as entered, steps after
// it see the prepared ones. The argument lets one function serve several tables, as ladder() does
// with its kind bits.
constexpr EltCheck call(void (*fn)(EltChecker&, int), int arg = 0) {
    EltCheck s = step(EC_CALL, nullptr, 0, 0);
    s.call = fn;
    s.arg = arg;
    return s;
}
// Nests one table inside another; kMixer contains kTwoPort, which contains kPortTail. Only a span
// is stored, so the inner table must have static storage and be defined above its user.
constexpr EltCheck steps(std::span<const EltCheck> list) {
    EltCheck s = step(EC_STEPS, nullptr, 0, 0);
    s.steps = list;
    return s;
}

// Short names for the form flags. They are bits and can be joined: kWhole | kLowOpen with a low
// bound of 0 accepts 1, 2, 3 and so on, but neither 0 nor 1.5.
constexpr uint8_t kLowOpen = ECF_LOW_OPEN, kHighOpen = ECF_HIGH_OPEN, kWhole = ECF_WHOLE;

// --- Special checks and preparations ------------------------------------------------------------

// F1, F2 and FDEV all given or none; given, they rise in this order.
void phase_noise(EltChecker& c, int) {
    // A corner that is written as 0 counts as not given. The catalogue defaults are 0HZ, so an
    // element without phase noise data passes with all three flags false.
    const bool f1 = c.given("F1") && c.v("F1") != 0, f2 = c.given("F2") && c.v("F2") != 0,
               fd = c.given("FDEV") && c.v("FDEV") != 0;
    // Fails when at least one of the three is present but not all. F1 = 1 kHz and FDEV = 100 kHz
    // without F2 is reported, and the return keeps the ranges below from being tested on
    // incomplete data.
    if (!c.msg((f1 || f2 || fd) && !(f1 && f2 && fd), EM_PHASE_NOISE_CORNERS)) return;
    // Past the check above the three flags are equal, so f1 alone stands for all of them.
    if (f1) {
        c.range("F1", 10, 1e20);
        // The factor turns the closed lower limit into a real gap, so equal corners fail. With F1
        // = 1000 the smallest F2 accepted is 1000.001. FDEV is held above F2 in the same way.
        c.range("F2", 1.000001 * c.v("F1"), 1e20);
        c.range("M2", 1e-20, 1);
        c.range("FDEV", 1.000001 * c.v("F2"), 1e20);
    }
}

// The compression coefficients from IP3, P1DB or PSAT; the element becomes power-dependent.
void compression(EltChecker& c) {
    ElementRecord* e = c.e;
    // Slots 28 and 29 receive results below, beyond the 27 parameters of the largest user, so the
    // array must reach 30 slots first. The references to slots 10 to 12 are taken only afterwards,
    // because growing may move the array.
    if (!c.grow_values(30)) return;
    // Raises the count to 30 but never lowers it. This happens even when no compression data is
    // given and the function returns early further down.
    e->nparams = e->nparams < 30 ? 30 : e->nparams;
    // The three names are references, so a value derived below is stored in the element and
    // replaces the 0 that stood for "not given".
    double& ip3 = e->values[10];
    double& p1db = e->values[11];
    double& psat = e->values[12];
    // IP3 and P1DB both fix the same cubic term, so only one of them may be nonzero. PSAT may
    // accompany either.
    if (!c.msg(ip3 != 0 && p1db != 0, EM_IP3_AND_P1DB)) return;
    if (ip3 == 0 && p1db == 0 && psat == 0) {
        // Without any data an ordinary element stays linear: the family word and the two
        // reciprocals are left alone. A frequency-translating element continues with limits so
        // high that the cubic term all but vanishes.
        if (!(e->flags & EF_FREQ_TRANSLATING)) return;
        ip3 = 1e20;
        // Equals 1e20 times 4/27, the same ratio that links PSAT to IP3 below.
        psat = 1.4814814814814814e19;
    } else {
        // P1DB takes precedence over PSAT as the source of IP3. When both are given, IP3 comes
        // from P1DB and the given PSAT is kept.
        if (ip3 == 0 && p1db != 0) {
            ip3 = p1db * eq_ip3_over_p1db();
        } else if (ip3 == 0) {
            // 6.75 is 27/4, the inverse of the ratio below. PSAT = 2 gives IP3 = 13.5, and 13.5
            // times 4/27 leads back to 2.
            ip3 = 6.75 * psat;
        }
        // The ratio follows from the cubic model. With u as the linear output amplitude, the
        // compressed fundamental is u - u^3/IP3. It peaks at u^2 = IP3/3, where it is two thirds
        // of u, so its square is 4/9 times IP3/3, or 4/27 of IP3.
        if (psat == 0) psat = ip3 * 4.0 / 27.0;
    }
    // hypot(x, 0) is |x|; the usual S21 without a phase takes no root.
    const double k = e->values[6] == 0 ? std::fabs(e->values[5]) : std::hypot(e->values[5], e->values[6]);
    // The linear coefficient is the magnitude of S21, whose real and imaginary parts must already
    // be in slots 5 and 6. For this reason s_parameters() converts the pairs before it calls
    // compression().
    e->values[28] = k;
    // The cubic coefficient. A cubed sine returns 3/4 of its amplitude at the fundamental, which
    // the factor 4/3 cancels, leaving -k^3/IP3. With k = 2 and IP3 = 4 the value is -4/3 * 8 / 4,
    // about -2.67. IP3 cannot be 0 here, since every path above has set it.
    e->values[29] = -4.0 / 3.0 * k * k * k / ip3;
    // Marks the element as power-dependent. The bit is added to the word, so the bit set by
    // mixer_family() survives.
    e->family |= 4;
    // Both reciprocals are taken after IP3 and PSAT have been completed, so neither division meets
    // a 0.
    e->inv_ip3 = 1.0 / ip3;
    e->inv_psat = 1.0 / psat;
}

// The S-parameter pairs (magnitude, phase in degrees) become real and imaginary parts.
void s_parameters(EltChecker& c, int) {
    ElementRecord* e = c.e;
    // The pairs occupy slots 1 to 8, behind T in slot 0. Access is by position, so an element
    // using this step must keep that layout; MIXER3P has MS33 and PS33 where the two-ports have
    // MS12 and PS12, and they are converted just the same.
    for (int k = 1; k <= 7; k += 2) {
        // Both values are read before either slot is written. The conversion is in place and must
        // run once only: a second pass would take the imaginary part for an angle in degrees. A
        // magnitude of 2 at 90 degrees becomes nearly 0 and 2.
        const double mag = e->values[k], ph = e->values[k + 1] * eq_deg2rad;
        // cos(±0) is 1 and sin(±0) is ±0: a pair without a phase needs neither.
        e->values[k] = ph == 0 ? mag : mag * std::cos(ph);
        e->values[k + 1] = mag * (ph == 0 ? ph : std::sin(ph));
    }
    // Comes last because the gain is computed from the converted S21 pair.
    compression(c);
}

void mixer_family(EltChecker& c, int) { c.e->family |= 0x200000; }
// Clears the three values so that compression() finds no data and takes its default path. It has
// to run before kPortTail, whose last step leads to compression().
void no_compression_data(EltChecker& c, int) { c.v("IP3") = c.v("P1DB") = c.v("PSAT") = 0; }

// Bits that combine into the kind of a ladder. No bit at all means the low-pass with the maximally
// flat (Butterworth) prototype.
enum : int { LADDER_CHEBYSHEV = 1, LADDER_HIGH_PASS = 2, LADDER_BAND = 4 };

// Appends the ladder prototype values of a filter behind its leading values (7, or 9 for the
// band types). Slot 6 scales the shunt and series values: FC for the low-pass types, and 1.0
// for the others (the band types hold it there; a high-pass FC is set aside meanwhile).
void ladder(EltChecker& c, int kind) {
    ElementRecord* e = c.e;
    // The band types carry FL and FU in slots 7 and 8, so their prototype starts at slot 9 and
    // that of the others at slot 7.
    const int lead = (kind & LADDER_BAND) ? 9 : 7;
    // Saved before the slot is overwritten, because a high-pass needs its real FC back at the end.
    const double fc = e->values[6];
    if (kind & LADDER_HIGH_PASS) e->values[6] = 1.0;
    // A fractional order is cut, so 3.9 builds three sections. An order below 1 adds no values and
    // leaves nparams as it is, yet still reaches the restoring line at the end.
    const int n = static_cast<int>(elt_whole(e->values[1]));
    // The request covers the last slot written, lead + n - 1, with room to spare. If growing
    // fails, nothing is computed.
    if (n >= 1 && c.grow_values(e->nparams + n + 1)) {
        const double pi = eq_value(EQ_IDX_PI);
        const double r = e->values[4];
        // Read after the high-pass replacement above, so it is the entered FC for a low-pass and
        // 1.0 for the other types. The divisions by f rely on the cutoff check having refused 0.
        const double f = e->values[6];
        const double att = e->values[2];
        // The Chebyshev prototype is not rescaled and keeps s at 1. The first section uses no
        // predecessor, so the 0 in prev_g is never divided by.
        double s = 1.0, gamma = 0, prev_g = 0;
        const bool chebyshev = kind & LADDER_CHEBYSHEV;
        // ATT and RIP are power ratios, not decibels. For Butterworth s moves the edge to where
        // the loss is ATT: ATT = 10 with n = 2 gives 9^(1/4), about 1.73. For Chebyshev gamma is
        // sinh(ln(coth(L / 17.37)) / 2n), with L the ripple in dB; the constant is 10 / 17.37 and
        // the 10 turns log10 into dB. A ratio of exactly 1 would take the logarithm of 0, which
        // kRipple prevents.
        if (!chebyshev)
            s = std::pow(att - 1.0, 1.0 / (2.0 * n));
        else
            gamma = std::sinh(-std::log(std::tanh(0.5757052389176741 * std::log10(att))) / (2.0 * n));
        // Ascending order is required, since each Chebyshev value is built on the one before it.
        // For n = 3 the Butterworth values are 1, 2, 1; with 0.5 dB ripple the Chebyshev values
        // are about 1.596, 1.097, 1.596.
        for (int k = 1; k <= n; ++k) {
            const double a = std::sin((2 * k - 1) * pi / (2.0 * n));
            double g;
            if (!chebyshev)
                g = 2 * a;
            else if (k == 1)
                g = 2 * a / gamma;
            else {
                // The sine of the previous section, the same expression as a with k - 1 in place
                // of k. Together with bp it forms the usual recurrence g(k) = 4 a(k-1) a(k) /
                // (b(k-1) g(k-1)).
                const double ap = std::sin((2 * k - 3) * pi / (2.0 * n));
                const double sp = std::sin((k - 1) * pi / n);
                const double bp = gamma * gamma + sp * sp;
                g = 4 * ap * a / (bp * prev_g);
            }
            // Keeps the bare prototype value. The scaled one stored below would upset the
            // recurrence.
            prev_g = g;
            // Odd sections are shunt values and are divided by the resistance; even ones are
            // series values and are multiplied by it. With g = 1, 2, 1, s = 1, r = 50 and f = 1e9
            // the slots receive 2e-11, 1e-7 and 2e-11. No factor of 2 pi is included here.
            e->values[lead + k - 1] = (k % 2) ? g * s / (r * f) : g * s * r / f;
        }
        // The count is set from lead and not added to the old one, so a repeated run overwrites
        // the prototype instead of appending a second.
        e->nparams = lead + n;
    }
    // Restores FC on every path, including an order below 1 and a failed growth.
    if (kind & LADDER_HIGH_PASS) e->values[6] = fc;
}

// Gives the band types the neutral scale that ladder() reads from slot 6. Unlike the high-pass
// replacement, it stays in the element.
void unit_fc(EltChecker& c, int) { c.e->values[6] = 1.0; }
// Converts in place, so a second run would scale the phase again.
void phase_to_radians(EltChecker& c, int) { c.v("PH") *= eq_deg2rad; }
// Only both parts at 0 are refused. A zero on the imaginary axis, such as ZR = 0 with ZI = 1,
// passes.
void complex_zero(EltChecker& c, int) { c.msg(c.v("ZR") == 0 && c.v("ZI") == 0, EM_ZERO_AT_ORIGIN); }

// Every path with power has a delay of its own.
void fading_paths(EltChecker& c, int) {
    // Eight characters hold the longest name, RP12, and its terminator.
    char tn[8], rn[8];
    // Stops at the first failure, so a single message is produced even when several paths are
    // wrong.
    for (int k = 1; k <= 12 && !c.failed; ++k) {
        std::snprintf(tn, sizeof tn, "T%d", k);
        std::snprintf(rn, sizeof rn, "RP%d", k);
        // A path without power is switched off: its delay is neither tested for range nor
        // compared, so many unused paths may share T = 0.
        if (c.v(rn) == 0) continue;
        // Looking only at the earlier paths compares each pair once. Paths 1 and 3 are compared
        // when k is 3.
        for (int j = 1; j < k; ++j) {
            char tj[8], rj[8];
            std::snprintf(tj, sizeof tj, "T%d", j);
            std::snprintf(rj, sizeof rj, "RP%d", j);
            // The comparison is exact; delays that differ in the last digit count as separate.
            // With RP1 and RP2 nonzero, T1 = T2 = 0 is refused.
            if (c.v(rj) != 0 && c.v(tj) == c.v(tn)) {
                c.msg(true, EM_FADING_SAME_DELAY);
                break;
            }
        }
        c.range(tn, 0, 1e6);
        c.range(rn, 1e-10, 1);
    }
}

void window_fits(EltChecker& c, int) {
    // The window may end exactly at the block end: NSAMP = 100 allows a length of 80 with a shift
    // of 20, but not 21. Writing the test as a negated comparison makes a NaN fail as well.
    c.msg(!(c.v("NSAMP") >= c.v("WINDOW_LENGTH") + c.v("WINDOW_SHIFT")), EM_WINDOW_NSAMP);
}
// The functions of a table with 2^N rows count from 0, so the number must stay below 2^N. With N =
// 6 the last valid one is 63.
void walsh_number(EltChecker& c, int) { c.msg(!(c.v("WF_NUM") < std::pow(2.0, c.v("N"))), EM_WALSH_NUMBER); }
void pulse_edges(EltChecker& c, int) {
    // Both edges together must be strictly shorter than the on time, which leaves some flat top.
    // With DUTY = 0.5 and PERIOD = 1, edges of 0.2 and 0.2 pass while 0.25 and 0.25 fail.
    c.msg(!(c.v("T1") >= 0 && c.v("T2") >= 0 && c.v("T1") + c.v("T2") < c.v("DUTY") * c.v("PERIOD")), EM_WAVE_T1_T2);
}
void power_of_4(EltChecker& c, int) {
    const double m = c.v("M");
    // Fractions and values below 1 are sorted out before the conversion to an integer.
    bool ok = m >= 1 && m == elt_whole(m);
    if (ok) {
        long long v = static_cast<long long>(m);
        while (v > 1 && v % 4 == 0) v /= 4;
        // Only a power of 4 is divided down to 1. 64 goes to 16, 4 and 1 and passes, whereas 32
        // goes to 8 and stops at 2. An order of 1 passes too.
        ok = v == 1;
    }
    c.msg(!ok, EM_QAM_ORDER);
}
// Demands at least two samples per clock period, so a period of 1 us needs 2 MHz or more. PERIOD
// has to be range-checked first, because a period of 0 would be the divisor here.
void clock_rate(EltChecker& c, int) { c.range("SAMPLE_RATE", 2 / c.v("PERIOD"), 1e20); }
// The upper limit for both generators grows with M; M = 2 gives 8. The table therefore tests M
// first, which also bounds the power.
void generator_bounds(EltChecker& c, int) {
    c.range("G1", 0, std::pow(2.0, c.v("M") + 1));
    c.range("G2", 0, std::pow(2.0, c.v("M") + 1));
}

// --- RF elements --------------------------------------------------------------------------------

constexpr EltCheck kPortTail[] = {
    range("NF", 0, 1e20), range_nonzero("IP3", 0, 1e20), range_nonzero("P1DB", 0, 1e20), range_nonzero("PSAT", 0, 1e20),
    call(s_parameters),
};
// The phases are tested here in degrees, and the nested tail converts them afterwards. Moving the
// tail forward would apply the limits of -180..180 to imaginary parts.
constexpr EltCheck kTwoPort[] = {
    range("MS11", 0, 1e20),   range("MS12", 0, 1e20),   range("MS21", 0, 1e20),
    range("MS22", 0, 1e20),   range("PS11", -180, 180), range("PS12", -180, 180),
    range("PS21", -180, 180), range("PS22", -180, 180), steps(kPortTail),
};
// MINF is tested before it serves as the lower limit of MAXF.
constexpr EltCheck kMixerLimits[] = {
    range("MAXO", 0, 1e20), range("MINF", 0, 1e20), range("MAXF", param("MINF"), 1e20),
    range("MINP", 0, 1e20), call(mixer_family),
};
// The two-port table stands last because its final step rewrites the S-parameters and may extend
// the values.
constexpr EltCheck kMixer[] = {
    range("FLO", 0, 1e20), range("GLO", 0, 1e20), call(phase_noise),
    range("PLO", 0, 1e20), steps(kMixerLimits),   steps(kTwoPort),
};
// The compression data is cleared before kPortTail, so its ranges for IP3, P1DB and PSAT see zeros
// and the default compression applies. The port limits stand ahead of the tail for the same reason
// as in kTwoPort.
constexpr EltCheck kMixer3p[] = {
    steps(kMixerLimits),      call(no_compression_data), range("MS11", 0, 1e20),   range("MS33", 0, 1e20),
    range("MS21", 0, 1e20),   range("MS22", 0, 1e20),    range("PS11", -180, 180), range("PS33", -180, 180),
    range("PS21", -180, 180), range("PS22", -180, 180),  steps(kPortTail),
};

// Filters: the cutoff or band edges, the attenuation or ripple, QU; then the ladder prototype.
constexpr EltCheck kFilterQu = within("QU", 1, kInf, EM_FILTER_BELOW_ONE, kLowOpen, "QU");
// The open end refuses a ratio of exactly 1, meaning no ripple, for which the Chebyshev formula in
// ladder() has no finite gamma.
constexpr EltCheck kRipple = within("RIP", 1, kInf, EM_FILTER_DB_SMALL, kLowOpen, "RIP");
// Refuses 0 and below, which protects the division by FC in the low-pass ladder.
constexpr EltCheck kCutoff = within("FC", 0, kInf, EM_FILTER_EDGE_ZERO, kLowOpen, "FC");
constexpr EltCheck kLowerEdge = within("FL", 0, kInf, EM_FILTER_LOWER_ZERO, kLowOpen, "FL");
// The upper edge must lie strictly above FL; equal edges would leave no band. Both names go into
// the message.
constexpr EltCheck kUpperEdge = within("FU", param("FL"), kInf, EM_FILTER_UPPER_BELOW, kLowOpen, "FU", "FL");
constexpr EltCheck kAtt = within("ATT", 1, kInf, EM_FILTER_DB_SMALL, 0, "ATT");
constexpr EltCheck kRip = within("RIP", 1, kInf, EM_FILTER_DB_SMALL, 0, "RIP");
// The ladder call without an argument passes 0, the Butterworth low-pass. It follows the checks
// because it divides by FC and takes a root of ATT - 1.
constexpr EltCheck kBlpf[] = {kCutoff, kAtt, kFilterQu, call(ladder)};
// The ripple check comes first and the ladder last, so gamma is computed only from a ratio above
// 1.
constexpr EltCheck kClpf[] = {kRipple, kCutoff, kRip, kFilterQu, call(ladder, LADDER_CHEBYSHEV)};
constexpr EltCheck kBhpf[] = {kCutoff, kAtt, kFilterQu, call(ladder, LADDER_HIGH_PASS)};
constexpr EltCheck kChpf[] = {kRipple, kCutoff, kRip, kFilterQu, call(ladder, LADDER_CHEBYSHEV | LADDER_HIGH_PASS)};
// unit_fc must come before the ladder, which reads slot 6 as its scale. BBSF uses this table as
// well, because pass-band and stop-band filters share the same parameters and prototype.
constexpr EltCheck kBbpf[] = {call(unit_fc), kLowerEdge, kUpperEdge, kAtt, kFilterQu, call(ladder, LADDER_BAND)};
constexpr EltCheck kCbpf[] = {
    kRipple, call(unit_fc), kLowerEdge, kUpperEdge, kRip, kFilterQu, call(ladder, LADDER_CHEBYSHEV | LADDER_BAND)};

// Shared by the delay T of DELAY and the length PL of LINK, each the first value of its element.
constexpr EltCheck kLength[] = {range_first(0, 1e20)};
constexpr EltCheck kPhas[] = {call(phase_to_radians)};
constexpr EltCheck kAntenna[] = {range("R0", 1e-8, 1e38)};
// These elements have no parameters to test; what they need is a linked data set.
constexpr EltCheck kDataNport[] = {data(EM_DATA_MISSING)};
constexpr EltCheck kCzero[] = {call(complex_zero)};
// The interval 0..0 holds a single value, so only Z = 0 is refused and either sign passes.
constexpr EltCheck kRzero[] = {outside("Z", 0, 0, EM_ZERO_AT_ORIGIN)};
// The real part must be strictly negative, which places the pole in the left half-plane. The open
// end makes 0 fail; the imaginary part is free.
constexpr EltCheck kCpole[] = {within("PR", -kInf, 0, EM_POLE_NOT_NEGATIVE, kHighOpen)};
constexpr EltCheck kRpole[] = {within("P", -kInf, 0, EM_POLE_NOT_NEGATIVE, kHighOpen)};
constexpr EltCheck kProbe[] = {probe()};
// The quantities are ratios, where 1 means no attenuation or a perfect match. An attenuation of 0
// dB is therefore the lowest accepted.
constexpr EltCheck kAtte[] = {range("ATTENUATION", 1, 1e20), range("VSWR1", 1, 1e20), range("VSWR2", 1, 1e20)};
constexpr EltCheck kCoupler3[] = {range("COUP_FACTOR", 1, 1e20), range("DIRECTIVITY", 0, 1), range("LOSS", 1, 1e20),
                                  range("VSWR1", 1, 1e20),       range("VSWR2", 1, 1e20),    range("VSWR3", 1, 1e20)};
// The four-port coupler has the parameters of the three-port one and one more VSWR, so later
// changes to kCoupler3 reach both.
constexpr EltCheck kCoupler4[] = {steps(kCoupler3), range("VSWR4", 1, 1e20)};

// --- Blocks -------------------------------------------------------------------------------------

constexpr EltCheck kBsrc[] = {within("NB", 0, k2to31, EM_BSRC_BITS, kLowOpen), range("BR", 1e-6, 1e20),
                              range("SEED", 0, 1e20)};
constexpr EltCheck kPsk[] = {within("M", 2, 128, EM_PSK_ORDER)};
constexpr EltCheck kRrcf[] = {within("FILT_LENGTH", 8, kInf, EM_FILTER_LENGTH),
                              within("BETA", 0, 1, EM_RRCF_BETA, kLowOpen), range("FC", 1e-6, 1e20)};
// Serves both directions of the bit packing, BMEN and MBEN, so the two accept the same group
// sizes, whole numbers from 1 to 8.
constexpr EltCheck kPack[] = {within("NB", 1, 8, EM_PACK_BITS, kWhole)};
constexpr EltCheck kPhase[] = {range("PHASE", -180, 180)};
constexpr EltCheck kSrer[] = {within("EF", 1, kInf, EM_RATE_FACTOR)};
constexpr EltCheck kSrdr[] = {within("DF", 1, kInf, EM_RATE_FACTOR)};
constexpr EltCheck kCscale[] = {range("GAIN", 1e-10, 1e10), range("PHASE", -180, 180)};
constexpr EltCheck kGlpf[] = {within("FILT_LENGTH", 8, kInf, EM_FILTER_LENGTH), range("FB", 1e-6, 1e20)};
constexpr EltCheck kLmse[] = {within("NTAPS", 1, kInf, EM_TAPS, kWhole)};
constexpr EltCheck kToggle[] = {range("NS", 0, k2to31)};
// A delay of 0 is valid, but half samples are not.
constexpr EltCheck kDelay[] = {within("D", 0, kInf, EM_DELAY, kWhole)};
constexpr EltCheck kRlse[] = {within("NTAPS", 1, kInf, EM_TAPS, kWhole), within("LAMBDA", 0, 1, EM_LAMBDA),
                              range("DELTA", 1e-6, 1)};
constexpr EltCheck kAwgn[] = {range("SNR", 1e-10, 1e10), range("PIN", 1e-13, 1e7), range("FACT", 1e-7, 1e7),
                              range("SEED", 0, k2to31)};
// The rate FD is tested here; delays and powers are left to fading_paths(), since their limits
// apply only to paths in use.
constexpr EltCheck kMrfc[] = {range("FD", 1e-6, 1e20), call(fading_paths)};
constexpr EltCheck kGmsk[] = {range("NB", 1, 8), range("MODULATION_INDEX", 1e-6, 1), range("NUM_SAMPLES", 1, 32),
                              range("NORMALIZED_BW", 1e-6, 1), range("RESPONSE_LENGTH", 1, 32)};
constexpr EltCheck kRscale[] = {range("GAIN", -1e6, 1e6)};
// Whole and above 0 means at least 1, so each output takes part in every round.
constexpr EltCheck kDmux[] = {within("NSAMP_TO_OUTPUT1", 0, kInf, EM_DMUX_COUNT, kWhole | kLowOpen),
                              within("NSAMP_TO_OUTPUT2", 0, kInf, EM_DMUX_COUNT, kWhole | kLowOpen)};
constexpr EltCheck kMux[] = {within("NSAMP_FROM_INPUT1", 0, kInf, EM_MUX_COUNT, kWhole | kLowOpen),
                             within("NSAMP_FROM_INPUT2", 0, kInf, EM_MUX_COUNT, kWhole | kLowOpen)};
// The product K times L is limited to 32: K = 2 allows L = 16 but not 17. N is limited to 8, the
// number of generators G1 to G8 in the catalogue record.
constexpr EltCheck kCcod[] = {product_within("K", "L", -kInf, 32, EM_CODE_KL), within("N", -kInf, 8, EM_CODE_N, kWhole),
                              within("L", 2, kInf, EM_CODE_L, kWhole)};
// The reset interval may not be shorter than the decoding depth, and the coded bits it spans,
// MEMORY_RESET times N, must fit into one block. The defaults of 25 and 2 need 50.
constexpr EltCheck kVdhd[] = {product_within("K", "L", 0, 32, EM_CODE_KL, kLowOpen), within("N", -kInf, 8, EM_CODE_N),
                              within("L", 2, kInf, EM_CODE_L),
                              within("MEMORY_RESET", param("VD_DEPTH"), kInf, EM_VITERBI_RESET),
                              product_within("MEMORY_RESET", "N", -kInf, max_block(), EM_VITERBI_BLOCK)};
// Two inputs of half a block each give at most one block less one sample, as a convolution yields
// n1 + n2 - 1 samples. The first pair of steps gives oversized inputs their own message; the
// second pair catches values below 1 with the general one.
constexpr EltCheck kConv[] = {within("INPUT1_NSAMP", -kInf, max_block(0.5), EM_CONV_INPUT),
                              within("INPUT2_NSAMP", -kInf, max_block(0.5), EM_CONV_INPUT),
                              range("INPUT1_NSAMP", 1, max_block(0.5)), range("INPUT2_NSAMP", 1, max_block(0.5))};
constexpr EltCheck kBgen[] = {range("BIT_PATTERN", 0, k2to31), range("NB", 1, k2to31), range("BR", 0.001, 1e20),
                              within("PERIOD", 1, 32, EM_BGEN_PERIOD, kWhole)};
// The sample count is limited before window_fits() compares it with the sum of length and shift.
constexpr EltCheck kRecw[] = {range("NSAMP", 1, max_block(1, -1)), call(window_fits),
                              within("WINDOW_LENGTH", 1, kInf, EM_WINDOW_LENGTH, kWhole),
                              range("WINDOW_SHIFT", 0, max_block(1, -1))};
constexpr EltCheck kWindow[] = {
    range("NSAMP", 1, max_block(1, -1)), call(window_fits), within("WINDOW_LENGTH", 1, kInf, EM_WINDOW_LENGTH, kWhole),
    within("WINDOW_TYPE", 0, 8, EM_WINDOW_TYPE, kWhole), range("WINDOW_SHIFT", 0, max_block(1, -1))};
// A Walsh table of 2^N rows needs 1 <= N; beyond 30 no row would fit any block.
constexpr EltCheck kWalshBits = range("N", 1, 30);
// N at or below 0 receives its own message. What passes then meets the common limits, where 0.5 or
// 31 is refused with the general message.
constexpr EltCheck kWalshmod[] = {within("N", 0, kInf, EM_WALSH_BITS, kLowOpen), kWalshBits};
constexpr EltCheck kWalshdem[] = {kWalshBits};
// The function number is compared with 2^N before N itself is limited, so of two faults the number
// is reported first.
constexpr EltCheck kWalshgen[] = {call(walsh_number), kWalshBits, range("BR", 1e-6, 1e20)};
constexpr EltCheck kFqi95[] = {one_of("FDR", {9600, 4800}, EM_FQI95_RATE)};
// At least one sample must fall into each period. The limit is slightly below 1 so that a product
// such as 1 kHz times 1 ms does not fail through rounding.
constexpr EltCheck kWaveform[] = {range("NSAMP", 1, k2to31), range("SAMPLE_RATE", 1e-6, 1e20),
                                  product_within("SAMPLE_RATE", "PERIOD", 0.999999, kInf, EM_WAVE_PERIOD_STEP)};
// Together the steps require T1 < T2 <= PERIOD: T2 may coincide with the end of the period but not
// with T1.
constexpr EltCheck kStep[] = {steps(kWaveform), within("T2", -kInf, param("PERIOD"), EM_WAVE_PERIOD_T2),
                              within("T2", param("T1"), kInf, EM_WAVE_T2_T1, kLowOpen)};
// DUTY is a fraction here and is tested before pulse_edges() multiplies it by PERIOD.
constexpr EltCheck kPulse[] = {steps(kWaveform), within("DUTY", 1e-6, 1, EM_WAVE_DUTY), call(pulse_edges)};
constexpr EltCheck kCmult[] = {one_of("TYPE", {1, 2}, EM_TYPE_CHOICE, 0, "1 or 2")};
// Each step names the forbidden side. VN may be 0 or negative, VP may be 0 or positive, and a GAIN
// of 0 passes while a negative one fails.
constexpr EltCheck kLimiter[] = {outside("VN", 0, kInf, EM_LIMIT_VN, kLowOpen),
                                 outside("VP", -kInf, 0, EM_LIMIT_VP, kHighOpen),
                                 outside("GAIN", -kInf, 0, EM_GAIN_NEGATIVE, kHighOpen)};
constexpr EltCheck kLogamp[] = {range("SEN", 0, 1e20), range("PL", 1e-23, 1e17), outside("EC", -kInf, 1, EM_LOG_CYCLE),
                                outside("E", -kInf, 1, EM_LOG_ERROR, kHighOpen)};
// REF is limited in size first, and the last step then cuts a narrow band around 0 out of that
// range, so either sign is allowed but not a value that is practically 0.
constexpr EltCheck kAmmod[] = {range("FC", 0, 1e20), range("P", 1e-13, 1e7), range("REF", -1e6, 1e6),
                               one_of("TYPE", {1, 2, 3, 4}, EM_TYPE_CHOICE, 0, "1, 2, 3 or 4"),
                               outside("REF", -1e-10, 1e-10, EM_REF_ZERO)};
constexpr EltCheck kFmmod[] = {range("FC", 0, 1e20), range("P", 1e-13, 1e7), range("SEN", -1e6, 1e6)};
constexpr EltCheck kQam[] = {call(power_of_4)};
constexpr EltCheck kDemod[] = {range("SEN", -1e6, 1e6), range("PHAS", -180, 180)};
// Extends the common demodulator checks by the choice of type; AMDEM knows two types and ENVELOP,
// in the next table, three.
constexpr EltCheck kAmdem[] = {steps(kDemod), one_of("TYPE", {1, 2}, EM_TYPE_CHOICE, 0, "1 or 2")};
constexpr EltCheck kEnvelop[] = {steps(kDemod), one_of("TYPE", {1, 2, 3}, EM_TYPE_CHOICE, 0, "1, 2 or 3")};
constexpr EltCheck kVco[] = {range("FLO", 1e-6, 1e20), range("FC", 1e-6, 1e20),   range("QLOAD", 1e-6, 1e20),
                             range("F", 1e-6, 1e20),   range("PSAV", 1e-13, 1e7), range("R", 1e-6, 1e20),
                             range("K", 1e-6, 1e20),   range("T", 1e-6, 1e20),    range("FDEV", 100, 1e6)};
constexpr EltCheck kFreqDiv[] = {range("N", 1, 1e20)};
constexpr EltCheck kSamprep[] = {range("NOR", 1, max_block())};
constexpr EltCheck kIs95[] = {one_of("FDR", {9600, 4800, 2400, 1200}, EM_IS95_RATE)};
// A length above 32 or a fraction has its own message, while a length below 1 falls to the general
// range.
constexpr EltCheck kLfsr[] = {within("SR_LENGTH", -kInf, 32, EM_LFSR_LENGTH, kWhole), range("SR_LENGTH", 1, 32),
                              range("TAP_CONNECTIONS", 0, 1e20), range("INITIAL_CONTENT", 0, 1e20)};
constexpr EltCheck kLongcd95[] = {data(EM_DATA_MISSING), range("NB", 1, 1e20), range("BR", 1e-6, 1e20),
                                  range("INITIAL_CONTENT", 0, 1e20)};
constexpr EltCheck kIntdump[] = {range("NUM_OF_SAMPLES", 1, k2to31)};
constexpr EltCheck kFileSource[] = {data(EM_DATA_MISSING), range("NSAMP", 1, 1e20), range("SAMPLE_RATE", 1e-6, 1e20)};
// NSAMP is tested twice to give an oversized block a message of its own. MAX_OFFSET is tested
// before it becomes the upper limit of the two other offsets.
constexpr EltCheck kAcprp[] = {probe(),
                               within("NSAMP", -kInf, max_block(), EM_PROBE_NSAMP),
                               range("NSAMP", 8, max_block()),
                               range("MAX_OFFSET", 1e-6, 1e20),
                               range("IN_BAND_OFFSET", 1e-6, param("MAX_OFFSET")),
                               range("OUT_BAND_OFFSET", 1e-6, param("MAX_OFFSET"))};
constexpr EltCheck kPsdp[] = {probe(), range("FFTL", 8, k2to31), one_of("TYPE", {0, 1}, EM_PSDP_TYPE, kWhole),
                              within("WINDOW_TYPE", 0, 8, EM_WINDOW_TYPE, kWhole)};
constexpr EltCheck kFir[] = {data(EM_FIR_DATA)};
// As with the convolution, the length may take at most half a block.
constexpr EltCheck kCrltr[] = {within("CORRELATION_LENGTH", -kInf, max_block(0.5), EM_CORRELATION_LENGTH),
                               range("CORRELATION_LENGTH", 1, max_block(0.5))};
constexpr EltCheck kIqmod[] = {range("FC", 0, 1e20), range("CP", 1e-13, 1e7), range("VREF", -1e6, 1e6),
                               range("PHIQ", -180, 180), outside("VREF", -1e-10, 1e-10, EM_VREF_ZERO)};
constexpr EltCheck kIqdem[] = {range("S", -1e6, 1e6), range("P", -180, 180), range("PHIQ", -180, 180)};
constexpr EltCheck kConst[] = {range("NSAMP", 1, k2to31), range("SAMPLE_RATE", 1e-6, 1e20)};
// The divider counts modulo N truncated: N below 1 would divide by 0.
constexpr EltCheck kDivn[] = {range("N", 1, 1e20), range("N0", 0, param("N"))};
// clock_rate() stands last because it divides by PERIOD, which the first step keeps at 1e-20 or
// more.
constexpr EltCheck kDclk[] = {range("PERIOD", 1e-20, 1e20), range("DELAY", 0, 1e20), range("DUTY", 0, 1),
                              range("NSAMP", 0, 1e20), call(clock_rate)};
// The limits are closed, so equal thresholds or equal output levels pass; only a low value above
// its high one is refused.
constexpr EltCheck kSchmit[] = {range("VIL", -1e20, param("VIH")), range("VOL", -1e20, param("VOH"))};
constexpr EltCheck kSmplhld[] = {range("DECAY_RATE", 0, 1e20)};
constexpr EltCheck kPfcomp[] = {range("VL", -1e20, param("VH"))};
constexpr EltCheck kAdc[] = {range("NBITS", 1e-6, 1e20), range("VIL", -1e20, param("VIH"))};
// The sampling checks are the same as for the constant sources. phase_noise() applies the corner
// rules shared with the mixer.
constexpr EltCheck kOsc[] = {steps(kConst),
                             range("PLO", 1e-13, 1e13),
                             range("FLO", 0, 1e20),
                             call(phase_noise),
                             one_of("TYPE", {0, 1}, EM_PHASE_NOISE_TYPE, kWhole),
                             range("PHASE", -180, 180)};
constexpr EltCheck kPhnp[] = {probe(), range("FDEV", 10, 1e20)};
// The block may hold at most one sample less than the block limit, and -1 is the lowest seed
// accepted.
constexpr EltCheck kInterleave[] = {range("BLOCK_SIZE", 0, max_block(1, -1)), range("RANDOM_SEED", -1, 1e20)};
constexpr EltCheck kRsc[] = {range("M", 0, 10), call(generator_bounds)};
// N is tested before it limits K, so a code word of 255 symbols can carry at most 255 data
// symbols.
constexpr EltCheck kRs[] = {range("N", 0, 255), range("K", 0, param("N")), range("M", 1, 8), range("P", 1, 1000)};
// Used by VCA and the three switches, whose first values have different names but the same wide
// limits.
constexpr EltCheck kFirstValue[] = {range_first(-1e20, 1e20)};

}  // namespace

namespace {

// Indexed by id for the catalogue; the ids outside it follow.
constinit ElementDescriptor g_elements[] = {
    {ELT_NEST,
     "nest 0 0000 0 0 0 0 0 400\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_TWO,
     "TWO 4 0001 1 1 1 2 0 600483\n"
     "13 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W\n"
     "13 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSAT\n"
     "13 2 2 2 2 2 2 2 2 2 2 2 2 2",
     kTwoPort},
    {ELT_MIXER,
     "MIXER* 4 0001 2 1 1 3 0 6005A3\n"
     "27 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W 1 -1 10 0HZ 100GHZ 0W 1MHZ -60DB 0HZ 0HZ -80DBC 0HZ 0 0DBM\n"
     "27 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSATNRF NLO MAXOMINFMAXFMINPFLO GLO F1  F2  M2  FDEVTYPEPLO \n"
     "27 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
     kMixer},
    {ELT_FMULT,
     "FMULT* 4 0001 3 1 1 3 0 600583\n"
     "14 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W 1\n"
     "14 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSATN   \n"
     "14 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
     kTwoPort},
    {ELT_BLPF,
     "BLPF 3 0001 4 1 1 3 0 2\n"
     "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
     "7 T  N  ATTQU RREEQ FC \n"
     "7 2 2 2 2 2 2 1",
     kBlpf},
    {ELT_CLPF,
     "CLPF 3 0001 5 1 1 3 0 2\n"
     "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
     "7 T  N  RIPQU RREEQ FC \n"
     "7 2 2 2 2 2 2 1",
     kClpf},
    {ELT_BBPF,
     "BBPF 3 0001 6 1 1 3 0 2\n"
     "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
     "9 T  N  ATTQU RREEQ fc FL FU \n"
     "9 2 2 2 2 2 2 2 1 1",
     kBbpf},
    {ELT_CBPF,
     "CBPF 3 0001 7 1 1 3 0 2\n"
     "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
     "9 T  N  RIPQU RREEQ fc FL FU \n"
     "9 2 2 2 2 2 2 2 1 1",
     kCbpf},
    {ELT_DELAY,
     "DELAY 2 0001 8 1 1 1 0 2\n"
     "1 0S\n"
     "1 T \n"
     "1 2",
     kLength},
    {ELT_PHAS,
     "PHAS* 2 0001 9 1 1 0 0 2\n"
     "1 0DEG\n"
     "1 PH\n"
     "1 2",
     kPhas},
    {ELT_LINK,
     "LINK* 2 0001 10 1 1 1 0 2\n"
     "1 1M\n"
     "1 PL\n"
     "1 2",
     kLength},
    {ELT_ANTEP,
     "ANTEP* 2 0001 11 2 2 1 0 0\n"
     "2 1M 50\n"
     "2 D R0\n"
     "2 2 2",
     kAntenna},
    {ELT_CIRC,
     "CIRC* 0 0001 12 2 1 0 0 0\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_XFER,
     "XFER* 2 0001 13 1 1 0 0 1000000\n"
     "1 1\n"
     "1 N \n"
     "1 2",
     {}},
    {ELT_ONE,
     "ONE 0 0001 14 1 0 0 0 80\n"
     "0\n"
     "0 \n"
     "0",
     kDataNport},
    {ELT_THR,
     "THR 0 0001 15 2 1 0 0 80\n"
     "0\n"
     "0 \n"
     "0",
     kDataNport},
    {ELT_FOU,
     "FOU 0 0001 16 2 2 0 0 80\n"
     "0\n"
     "0 \n"
     "0",
     kDataNport},
    {ELT_BBSF,
     "BBSF 3 0001 17 1 1 3 0 2\n"
     "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
     "9 T  N  ATTQU RREEQ fc FL FU \n"
     "9 2 2 2 2 2 2 2 1 1",
     kBbpf},
    {ELT_CBSF,
     "CBSF 3 0001 18 1 1 3 0 2\n"
     "9 0KEL 1 3DB 2.0e+38 50OH 0 0HZ 0HZ 0HZ\n"
     "9 T  N  RIPQU RREEQ fc FL FU \n"
     "9 2 2 2 2 2 2 2 1 1",
     kCbpf},
    {ELT_BHPF,
     "BHPF 3 0001 19 1 1 3 0 2\n"
     "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
     "7 T  N  ATTQU RREEQ FC \n"
     "7 2 2 2 2 2 2 2",
     kBhpf},
    {ELT_CHPF,
     "CHPF 3 0001 20 1 1 3 0 2\n"
     "7 0KEL 1 3DB 2.0e+38 50OH 0 0HZ\n"
     "7 T  N  RIPQU RREEQ FC \n"
     "7 2 2 2 2 2 2 1",
     kChpf},
    {ELT_BSRC,
     "BSRC 4 0009 21 0 1 0 0 100800\n"
     "3 100 1KHZ 0\n"
     "3 NB  BR  SEED\n"
     "3 1 1 1",
     kBsrc},
    {ELT_PSKMOD,
     "PSKMOD 2 0009 22 1 2 0 0 180000\n"
     "1 2\n"
     "1 M \n"
     "1 1",
     kPsk},
    {ELT_RRCF,
     "RRCF 11 0009 23 1 1 0 0 180000\n"
     "3 50KHZ .5 16\n"
     "3 FC         BETA       FILT_LENGTH\n"
     "3 1 1 1",
     kRrcf},
    {ELT_RADD,
     "RADD 0 0009 24 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_PSKDEM,
     "PSKDEM 2 0009 25 2 1 0 0 180000\n"
     "1 2\n"
     "1 M \n"
     "1 1",
     kPsk},
    {ELT_BMEN,
     "BMEN 2 0009 26 1 1 0 0 180000\n"
     "1 1\n"
     "1 NB\n"
     "1 1",
     kPack},
    {ELT_RTOC,
     "RTOC 5 0009 27 1 1 0 0 480000\n"
     "1 0DEG\n"
     "1 PHASE\n"
     "1 1",
     kPhase},
    {ELT_CTOR,
     "CTOR 5 0009 28 1 1 0 0 300000\n"
     "1 0DEG\n"
     "1 PHASE\n"
     "1 1",
     kPhase},
    {ELT_SRER,
     "SRER 2 0009 29 1 1 0 0 180000\n"
     "1 8\n"
     "1 EF\n"
     "1 1",
     kSrer},
    {ELT_SRDR,
     "SRDR 2 0009 30 1 1 0 0 180000\n"
     "1 8\n"
     "1 DF\n"
     "1 1",
     kSrdr},
    {ELT_MBEN,
     "MBEN 2 0009 31 1 1 0 0 180000\n"
     "1 1\n"
     "1 NB\n"
     "1 1",
     kPack},
    {ELT_CINT,
     "CINT 0 0009 32 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_CSCALE,
     "CSCALE 5 0009 33 1 1 0 0 600000\n"
     "2 1 0DEG\n"
     "2 GAIN PHASE\n"
     "2 1 1",
     kCscale},
    {ELT_RFORK,
     "RFORK 0 0009 34 1 2 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_GLPF,
     "GLPF 11 0009 35 1 1 0 0 180000\n"
     "2 50KHZ 16\n"
     "2 FB         FILT_LENGTH\n"
     "2 1 1",
     kGlpf},
    {ELT_SINK,
     "SINK 0 0009 36 1 0 0 0 AA8000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_LMSE,
     "LMSE 5 0009 37 2 1 0 0 180000\n"
     "2 4 1\n"
     "2 NTAPSDELTA\n"
     "2 1 1",
     kLmse},
    {ELT_RTOGGLE,
     "RTOGGLE 2 0009 38 2 1 0 0 180000\n"
     "1 0\n"
     "1 NS\n"
     "1 1",
     kToggle},
    {ELT_CLMSE,
     "CLMSE* 5 0009 39 4 2 0 0 600000\n"
     "2 4 1\n"
     "2 NTAPSDELTA\n"
     "2 1 1",
     kLmse},
    {ELT_RSUB,
     "RSUB 0 0009 40 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_RDELAY,
     "RDELAY 2 0009 41 1 1 0 0 180000\n"
     "1 0\n"
     "1 D \n"
     "1 1",
     kDelay},
    {ELT_CDELAY,
     "CDELAY 2 0009 42 1 1 0 0 600000\n"
     "1 0\n"
     "1 D \n"
     "1 1",
     kDelay},
    {ELT_CRLSE,
     "CRLSE* 6 0009 43 4 2 0 0 600000\n"
     "3 4 .0005 1\n"
     "3 NTAPS DELTA LAMBDA\n"
     "3 1 1 1",
     kRlse},
    {ELT_RLSE,
     "RLSE 6 0009 44 2 1 0 0 180000\n"
     "3 4 .0005 1\n"
     "3 NTAPS DELTA LAMBDA\n"
     "3 1 1 1",
     kRlse},
    {ELT_CAWGN,
     "CAWGN 4 0009 45 1 1 800 0 600000\n"
     "4 10DB 1W 1 0\n"
     "4 SNR PIN FACTSEED\n"
     "4 1 1 2 2",
     kAwgn},
    {ELT_MRFC,
     "MRFC 4 0009 46 1 1 800 0 600000\n"
     "26 10HZ 0 0S 0DB 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0R 0S 0\n"
     "26 FD  SEEDT1  RP1 T2  RP2 T3  RP3 T4  RP4 T5  RP5 T6  RP6 T7  RP7 T8  RP8 T9  RP9 T10 RP10T11 RP11T12 RP12\n"
     "26 1 2 1 1 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
     kMrfc},
    {ELT_GMSK,
     "GMSK* 16 0009 47 1 2 0 0 180000\n"
     "5 1 0.5 8 0.3 4\n"
     "5 NB              MODULATION_INDEXNUM_SAMPLES     NORMALIZED_BW   RESPONSE_LENGTH \n"
     "5 1 1 1 1 1",
     kGmsk},
    {ELT_PI4DQP,
     "PI/4DQP* 0 0009 48 1 2 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_DPI4DQ,
     "DPI/4DQ* 0 0009 49 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_RSCALE,
     "RSCALE 4 0009 50 1 1 0 0 180000\n"
     "1 1V\n"
     "1 GAIN\n"
     "1 1",
     kRscale},
    {ELT_VEGMSK,
     "VEGMSK* 15 0009 51 4 1 0 0 180000\n"
     "8 1 4 2 4 2 0.3 4 100\n"
     "8 NB             V              M              P              NUM_SAMPLES    NORMALIZED_BW  RESPONSE_LENGTHVE_DEPTH       \n"
     "8 1 1 1 1 1 1 1 1",
     {}},
    {ELT_CTOGGLE,
     "CTOGGLE 2 0009 52 2 1 0 0 600000\n"
     "1 0\n"
     "1 NS\n"
     "1 1",
     kToggle},
    {ELT_RDMUX,
     "RDMUX 16 0009 53 1 2 0 0 180000\n"
     "2 1 1\n"
     "2 NSAMP_TO_OUTPUT1NSAMP_TO_OUTPUT2\n"
     "2 1 1",
     kDmux},
    {ELT_CMUX,
     "CMUX 17 0009 54 2 1 0 0 600000\n"
     "2 1 1\n"
     "2 NSAMP_FROM_INPUT1NSAMP_FROM_INPUT2\n"
     "2 1 1",
     kMux},
    {ELT_RMUX,
     "RMUX 17 0009 55 2 1 0 0 180000\n"
     "2 1 1\n"
     "2 NSAMP_FROM_INPUT1NSAMP_FROM_INPUT2\n"
     "2 1 1",
     kMux},
    {ELT_CDMUX,
     "CDMUX 16 0009 56 1 2 0 0 600000\n"
     "2 1 1\n"
     "2 NSAMP_TO_OUTPUT1NSAMP_TO_OUTPUT2\n"
     "2 1 1",
     kDmux},
    {ELT_CCOD,
     "CCOD 2 0009 57 1 1 0 0 180000\n"
     "11 2 1 5 0 0 0 0 0 0 0 0\n"
     "11 N K L G1G2G3G4G5G6G7G8\n"
     "11 1 1 1 2 2 2 2 2 2 2 2",
     kCcod},
    {ELT_VDHD,
     "VDHD 12 0009 58 1 1 0 0 180000\n"
     "13 2 1 5 0 0 0 0 0 0 0 0 25 25\n"
     "13 N           K           L           G1          G2          G3          G4          G5          G6          G7          G8          VD_DEPTH    MEMORY_RESET\n"
     "13 1 1 1 2 2 2 2 2 2 2 2 1 1",
     kVdhd},
    {ELT_CONV,
     "CONV 12 0009 59 2 1 0 0 180000\n"
     "2 1 1\n"
     "2 INPUT1_NSAMPINPUT2_NSAMP\n"
     "2 1 1",
     kConv},
    {ELT_BGEN,
     "BGEN 11 0009 60 0 1 0 0 100800\n"
     "4 0 1 100 1KHZ\n"
     "4 BIT_PATTERNPERIOD     NB         BR         \n"
     "4 1 1 1 1",
     kBgen},
    {ELT_RECW,
     "RECW* 13 0009 61 1 1 0 0 180000\n"
     "3 1 1 0\n"
     "3 NSAMP        WINDOW_LENGTHWINDOW_SHIFT \n"
     "3 1 1 1",
     kRecw},
    {ELT_AWGN,
     "AWGN 4 0009 62 1 1 0 0 180000\n"
     "4 10DB 1W 1 0\n"
     "4 SNR PIN FACTSEED\n"
     "4 1 1 2 2",
     kAwgn},
    {ELT_BERP,
     "BERP 4 0009 63 2 0 0 0 882000\n"
     "1 0\n"
     "1 NAME\n"
     "1 1",
     kProbe},
    {ELT_INTG,
     "INTG* 0 0001 64 1 1 1 0 2\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_CZERO,
     "CZERO 2 0001 65 1 1 1 0 2\n"
     "2 -1 1\n"
     "2 ZRZI\n"
     "2 1 1",
     kCzero},
    {ELT_CPOLE,
     "CPOLE 2 0001 66 1 1 1 0 2\n"
     "2 -1 1\n"
     "2 PRPI\n"
     "2 1 1",
     kCpole},
    {ELT_RZERO,
     "RZERO 2 0001 67 1 1 1 0 2\n"
     "1 -1\n"
     "1 Z \n"
     "1 1",
     kRzero},
    {ELT_RPOLE,
     "RPOLE 2 0001 68 1 1 1 0 2\n"
     "1 -1\n"
     "1 P \n"
     "1 1",
     kRpole},
    {ELT_WALSHMOD,
     "WALSHMOD 2 0009 69 1 1 0 0 180000\n"
     "1 6\n"
     "1 N \n"
     "1 1",
     kWalshmod},
    {ELT_WALSHGEN,
     "WALSHGEN 11 0009 70 0 1 0 0 100800\n"
     "4 6 0 100 1.2288MHZ\n"
     "4 N          WF_NUM     NUM_SYMBOLSBR         \n"
     "4 1 1 1 1",
     kWalshgen},
    {ELT_FQI95,
     "FQI95* 3 0009 71 1 1 0 0 180000\n"
     "1 9600HZ\n"
     "1 FDR\n"
     "1 1",
     kFqi95},
    {ELT_STEP,
     "STEP 11 0009 72 0 1 0 0 100800\n"
     "6 100 1khz 1s 1V 0s 1s\n"
     "6 NSAMP      SAMPLE_RATEPERIOD     A          T1         T2         \n"
     "6 1 1 1 1 1 1",
     kStep},
    {ELT_PULSE,
     "PULSE 11 0009 73 0 1 0 0 100800\n"
     "7 100 1khz 1s 1V 50 0s 0s\n"
     "7 NSAMP      SAMPLE_RATEPERIOD     A          DUTY       T1         T2         \n"
     "7 1 1 1 1 1 2 2",
     kPulse},
    {ELT_SAWTOOTH,
     "SAWTOOTH 11 0009 74 0 1 0 0 100800\n"
     "4 100 1khz 1s 1V\n"
     "4 NSAMP      SAMPLE_RATEPERIOD     A          \n"
     "4 1 1 1 1",
     kWaveform},
    {ELT_TRIANGLE,
     "TRIANGLE 11 0009 75 0 1 0 0 100800\n"
     "4 100 1khz 1s 1V\n"
     "4 NSAMP      SAMPLE_RATEPERIOD     A          \n"
     "4 1 1 1 1",
     kWaveform},
    {ELT_SQRSRC,
     "SQRSRC 11 0009 76 0 1 0 0 100800\n"
     "4 100 1khz 1s 1V\n"
     "4 NSAMP      SAMPLE_RATEPERIOD     A          \n"
     "4 1 1 1 1",
     kWaveform},
    {ELT_ABS,
     "ABS 0 0009 77 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ACOS,
     "ACOS 0 0009 78 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ASIN,
     "ASIN 0 0009 79 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ATAN,
     "ATAN 0 0009 80 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_COS,
     "COS 0 0009 81 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_COSH,
     "COSH 0 0009 82 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_EXP,
     "EXP 0 0009 83 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_LOG10,
     "LOG10 0 0009 84 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_LN,
     "LN 0 0009 85 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_SIN,
     "SIN 0 0009 86 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_SINH,
     "SINH 0 0009 87 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_SQRT,
     "SQRT 0 0009 88 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_SQR,
     "SQR 0 0009 89 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_TAN,
     "TAN 0 0009 90 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_TANH,
     "TANH 0 0009 91 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_CMULT,
     "CMULT 4 0009 92 2 1 0 0 600000\n"
     "1 1\n"
     "1 TYPE\n"
     "1 1",
     kCmult},
    {ELT_LIMITER,
     "LIMITER* 4 0009 93 1 1 0 0 600000\n"
     "3 -1V 1V 180dB\n"
     "3 VN  VP  GAIN\n"
     "3 1 1 1",
     kLimiter},
    {ELT_LOGAMP,
     "LOGAMP* 3 0009 94 1 1 0 0 600000\n"
     "4 0dB 0dBm 0dB 0dB\n"
     "4 SENPL E  EC \n"
     "4 1 1 1 1",
     kLogamp},
    {ELT_AMMOD,
     "AMMOD 4 0009 95 1 1 0 0 680000\n"
     "4 1MHz 0dBm 1V 1\n"
     "4 FC  P   REF TYPE\n"
     "4 1 1 1 2",
     kAmmod},
    {ELT_FMMOD,
     "FMMOD 3 0009 96 1 1 0 0 680000\n"
     "3 1MHz 0dBm 1\n"
     "3 FC P  SEN\n"
     "3 1 1 1",
     kFmmod},
    {ELT_PMMOD,
     "PMMOD 3 0009 97 1 1 0 0 680000\n"
     "3 1MHz 0dBm 1\n"
     "3 FC P  SEN\n"
     "3 1 1 1",
     kFmmod},
    {ELT_QAMMOD,
     "QAMMOD 2 0009 98 1 2 0 0 180000\n"
     "1 4\n"
     "1 M \n"
     "1 1",
     kQam},
    {ELT_AMDEM,
     "AMDEM 4 0009 99 1 1 0 0 300000\n"
     "3 1 0DEG 1\n"
     "3 SEN PHASTYPE\n"
     "3 1 2 2",
     kAmdem},
    {ELT_FMDEM,
     "FMDEM 4 0009 100 1 1 0 0 300000\n"
     "2 1 0DEG\n"
     "2 SEN PHAS\n"
     "2 1 2",
     kDemod},
    {ELT_PMDEM,
     "PMDEM 4 0009 101 1 1 0 0 300000\n"
     "2 1 0DEG\n"
     "2 SEN PHAS\n"
     "2 1 2",
     kDemod},
    {ELT_QAMDEM,
     "QAMDEM 2 0009 102 2 1 0 0 180000\n"
     "1 4\n"
     "1 M \n"
     "1 1",
     kQam},
    {ELT_ENVELOP,
     "ENVELOP* 4 0009 103 1 1 0 0 300000\n"
     "3 1 0 1\n"
     "3 SEN PHASTYPE\n"
     "3 1 2 2",
     kEnvelop},
    {ELT_LOGDET,
     "LOGDET* 3 0009 104 1 1 0 0 300000\n"
     "4 0dB 0dBm 0dB 0dB\n"
     "4 SENPL E  EC \n"
     "4 1 1 1 1",
     kLogamp},
    {ELT_PP,
     "PP* 4 0001 105 1 1 0 0 1002000\n"
     "1 0\n"
     "1 NAME\n"
     "1 1",
     kProbe},
    {ELT_CADD,
     "CADD 0 0009 106 2 1 0 0 600000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_CSUB,
     "CSUB 0 0009 107 2 1 0 0 600000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_CFORK,
     "CFORK 0 0009 108 1 2 0 0 600000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_VCO,
     "VCO 5 0009 109 1 1 0 0 480000\n"
     "9 800MHZ 1KHZ 200 10 0DBM 5000OH 1000 300KEL 100KHZ\n"
     "9 FLO  FC   QLOADF    PSAV R    K    T    FDEV \n"
     "9 1 2 2 2 2 2 1 2 2",
     kVco},
    {ELT_FREQ_DIV,
     "FREQ_DIV 2 0009 110 1 1 0 0 600000\n"
     "1 1\n"
     "1 N \n"
     "1 1",
     kFreqDiv},
    {ELT_SAMPREP,
     "SAMPREP 3 0009 111 1 1 0 0 180000\n"
     "1 1\n"
     "1 NOR\n"
     "1 1",
     kSamprep},
    {ELT_RTCBI95,
     "RTCBI95* 3 0009 112 1 1 0 0 180000\n"
     "1 9600HZ\n"
     "1 FDR\n"
     "1 1",
     kIs95},
    {ELT_FIRIS95,
     "FIRIS95* 0 0009 113 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_XOR,
     "XOR 0 0009 114 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_OR,
     "OR 0 0009 115 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_AND,
     "AND 0 0009 116 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_LFSR,
     "LFSR 15 0009 117 1 1 0 0 180000\n"
     "3 5 1 1\n"
     "3 SR_LENGTH      TAP_CONNECTIONSINITIAL_CONTENT\n"
     "3 1 1 1",
     kLfsr},
    {ELT_LONGCD95,
     "LONGCD95 15 0009 118 0 1 0 0 100880\n"
     "3 100 1.2288MHZ 1\n"
     "3 NB             BR             INITIAL_CONTENT\n"
     "3 1 1 1",
     kLongcd95},
    {ELT_FTCBI95,
     "FTCBI95* 3 0009 119 1 1 0 0 180000\n"
     "1 9600HZ\n"
     "1 FDR\n"
     "1 1",
     kIs95},
    {ELT_FTCBD95,
     "FTCBD95* 3 0009 120 1 1 0 0 180000\n"
     "1 9600HZ\n"
     "1 FDR\n"
     "1 1",
     kIs95},
    {ELT_RTCBD95,
     "RTCBD95* 3 0009 121 1 1 0 0 180000\n"
     "1 9600HZ\n"
     "1 FDR\n"
     "1 1",
     kIs95},
    {ELT_SYNCBI95,
     "SYNCBI95 0 0009 122 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_SYNCBD95,
     "SYNCBD95 0 0009 123 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ACCBI95,
     "ACCBI95* 0 0009 124 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ACCBD95,
     "ACCBD95* 0 0009 125 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_WALSHDEM,
     "WALSHDEM 2 0009 126 1 1 0 0 180000\n"
     "1 6\n"
     "1 N \n"
     "1 1",
     kWalshdem},
    {ELT_MAG,
     "MAG 0 0009 127 1 1 0 0 300000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_INTDUMP,
     "INTDUMP 14 0009 128 1 1 0 0 180000\n"
     "1 1\n"
     "1 NUM_OF_SAMPLES\n"
     "1 1",
     kIntdump},
    {ELT_RFILESRC,
     "RFILESRC 11 0009 129 0 1 0 0 100880\n"
     "2 100 1KHZ\n"
     "2 NSAMP      SAMPLE_RATE\n"
     "2 1 1",
     kFileSource},
    {ELT_CFILESRC,
     "CFILESRC 11 0009 130 0 1 0 0 400880\n"
     "2 100 1KHZ\n"
     "2 NSAMP      SAMPLE_RATE\n"
     "2 1 1",
     kFileSource},
    {ELT_CCTAIL9,
     "CCTAIL9* 3 0009 131 1 1 0 0 180000\n"
     "1 9600HZ\n"
     "1 FDR\n"
     "1 1",
     kIs95},
    {ELT_BTONRZ,
     "BTONRZ 0 0009 132 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ACPRP,
     "ACPRP* 15 0009 133 1 0 0 0 A82000\n"
     "5 1024 1KHZ 1KHZ 100KHZ 0\n"
     "5 NSAMP          IN_BAND_OFFSET OUT_BAND_OFFSETMAX_OFFSET     NAME           \n"
     "5 1 1 1 1 1",
     kAcprp},
    {ELT_SP,
     "SP 4 0009 134 1 0 0 0 AAA000\n"
     "1 0\n"
     "1 NAME\n"
     "1 1",
     kProbe},
    {ELT_VP,
     "VP 4 0001 135 1 0 0 0 2000\n"
     "1 0\n"
     "1 NAME\n"
     "1 1",
     kProbe},
    {ELT_CINTG,
     "CINTG 0 0009 136 1 1 0 0 600000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_PSDP,
     "PSDP* 11 0009 137 1 0 0 0 A82000\n"
     "4 256 0 0 1\n"
     "4 FFTL       NAME       TYPE       WINDOW_TYPE\n"
     "4 1 1 2 2",
     kPsdp},
    {ELT_FIR,
     "FIR 0 0009 138 1 1 0 0 180080\n"
     "0\n"
     "0 \n"
     "0",
     kFir},
    {ELT_DFILESRC,
     "DFILESRC 11 0009 139 0 1 0 0 100880\n"
     "2 100 1KHZ\n"
     "2 NSAMP      SAMPLE_RATE\n"
     "2 1 1",
     kFileSource},
    {ELT_CRLTR,
     "CRLTR 18 0009 140 2 1 0 0 180000\n"
     "1 1\n"
     "1 CORRELATION_LENGTH\n"
     "1 1",
     kCrltr},
    {ELT_IQMOD,
     "IQMOD 4 0009 141 2 1 0 0 480000\n"
     "4 0HZ .01W 1V 0DEG\n"
     "4 FC  CP  VREFPHIQ\n"
     "4 1 1 2 2",
     kIqmod},
    {ELT_IQDEM,
     "IQDEM 4 0009 142 1 2 0 0 300000\n"
     "3 1 0DEG 0DEG\n"
     "3 S   P   PHIQ\n"
     "3 2 2 2",
     kIqdem},
    {ELT_RCONST,
     "RCONST 11 0009 143 0 1 0 0 100800\n"
     "3 1V 100 1KHZ\n"
     "3 CONSTANT   NSAMP      SAMPLE_RATE\n"
     "3 1 1 1",
     kConst},
    {ELT_CCONST,
     "CCONST 11 0009 144 0 1 0 0 400800\n"
     "4 1V 1V 100 1KHZ\n"
     "4 REAL_CONST IMAG_CONST NSAMP      SAMPLE_RATE\n"
     "4 1 1 1 1",
     kConst},
    {ELT_CONJ,
     "CONJ 0 0009 145 1 1 0 0 600000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ANGLE,
     "ANGLE 0 0009 146 1 1 0 0 300000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_ANTEM,
     "ANTEM* 2 0001 147 2 2 1 0 0\n"
     "3 1M 1M 50\n"
     "3 L LRR0\n"
     "3 2 2 2",
     kAntenna},
    {ELT_ANTED,
     "ANTED* 2 0001 148 2 2 1 0 0\n"
     "3 1M 1M 50\n"
     "3 L LDR0\n"
     "3 2 2 2",
     kAntenna},
    {ELT_NOR,
     "NOR 0 0009 149 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_NAND,
     "NAND 0 0009 150 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_DFF,
     "DFF 0 0009 151 4 2 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_JKFF,
     "JKFF 0 0009 152 5 2 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_LATCH,
     "LATCH 0 0009 153 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_INV,
     "INV 0 0009 154 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_DIVN,
     "DIVN 2 0009 155 1 1 0 0 180000\n"
     "2 1 1\n"
     "2 N N0\n"
     "2 2 2",
     kDivn},
    {ELT_DCLK,
     "DCLK 11 0009 156 0 1 0 0 100800\n"
     "5 0 0 0 0 0\n"
     "5 PERIOD     DELAY      DUTY       NSAMP      SAMPLE_RATE\n"
     "5 1 1 1 1 1",
     kDclk},
    {ELT_TBMUX,
     "TBMUX 0 0009 157 3 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_TBDMUX,
     "TBDMUX 0 0009 158 2 2 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_SCHMIT,
     "SCHMIT* 3 0009 159 1 1 0 0 180000\n"
     "4 0 0 0 0\n"
     "4 VILVIHVOLVOH\n"
     "4 1 1 1 1",
     kSchmit},
    {ELT_SMPLHLD,
     "SMPLHLD* 10 0009 160 2 1 0 0 180000\n"
     "1 0\n"
     "1 DECAY_RATE\n"
     "1 2",
     kSmplhld},
    {ELT_PFCOMP,
     "PFCOMP* 2 0009 161 2 1 0 0 180000\n"
     "2 0 1\n"
     "2 VLVH\n"
     "2 2 2",
     kPfcomp},
    {ELT_ADC,
     "ADC* 5 0009 162 2 1 0 0 180000\n"
     "3 0 1 1\n"
     "3 NBITSVIL  VIH  \n"
     "3 1 1 1",
     kAdc},
    {ELT_DAC,
     "DAC* 5 0009 163 2 1 0 0 180000\n"
     "3 0 1 1\n"
     "3 NBITSVIL  VIH  \n"
     "3 1 1 1",
     {}},
    {ELT_NRZTOB,
     "NRZTOB 0 0009 164 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_CLKINTG,
     "CLKINTG* 0 0009 165 2 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_RECTFR,
     "RECTFR* 0 0009 166 1 1 0 0 180000\n"
     "0\n"
     "0 \n"
     "0",
     {}},
    {ELT_FTRAJP,
     "FTRAJP 4 0009 167 1 0 0 0 A82000\n"
     "1 0\n"
     "1 NAME\n"
     "1 1",
     kProbe},
    {ELT_OSC,
     "OSC 11 0009 168 0 1 0 0 400800\n"
     "10 100 1KHZ 10dbm 10KHZ 0HZ 0HZ -180DB 0HZ 0 0DEG\n"
     "10 NSAMP      SAMPLE_RATEPLO        FLO        F1         F2         M2         FDEV       TYPE       PHASE      \n"
     "10 1 1 1 1 2 2 2 2 2 2",
     kOsc},
    {ELT_PHNP,
     "PHNP* 4 0009 169 1 0 0 0 A82000\n"
     "2 256 0\n"
     "2 FDEVNAME\n"
     "2 1 1",
     kPhnp},
    {ELT_SNRP,
     "SNRP 10 0009 170 2 0 0 0 AAA000\n"
     "2 1 0\n"
     "2 CORRECTIONNAME      \n"
     "2 2 1",
     {}},
    {ELT_ATTE,
     "ATTE* 11 0001 171 1 1 2 0 2\n"
     "4 0KEL 0DB 1 1\n"
     "4 T          ATTENUATIONVSWR1      VSWR2      \n"
     "4 2 2 2 2",
     kAtte},
    {ELT_AMP,
     "AMP* 4 0001 172 1 1 2 0 600483\n"
     "13 0KEL 0R 0DEG 1R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W\n"
     "13 T   MS11PS11MS12PS12MS21PS21MS22PS22NF  IP3 P1DBPSAT\n"
     "13 2 2 2 2 2 2 2 2 2 2 2 2 2",
     kTwoPort},
    {ELT_PSPLIT,
     "PSPLIT* 2 0001 173 1 2 2 0 0\n"
     "1 0KEL\n"
     "1 T \n"
     "1 2",
     {}},
    {ELT_PCOMBIN,
     "PCOMBIN* 2 0001 174 2 1 2 0 0\n"
     "1 0KEL\n"
     "1 T \n"
     "1 2",
     {}},
    {ELT_COUPLER4,
     "COUPLER* 11 0001 175 2 2 2 0 0\n"
     "8 0KEL 3dB -100dB 3dB 1 1 1 1\n"
     "8 T          COUP_FACTORDIRECTIVITYLOSS       VSWR1      VSWR2      VSWR3      VSWR4      \n"
     "8 2 2 2 2 2 2 2 2",
     kCoupler4},
    {ELT_WINDOW,
     "WINDOW 13 0009 176 1 1 0 0 180000\n"
     "4 0 1 1 0\n"
     "4 NSAMP        WINDOW_LENGTHWINDOW_SHIFT WINDOW_TYPE  \n"
     "4 1 1 1 1",
     kWindow},
    {ELT_INTLV,
     "INTLV 11 0009 177 1 1 0 0 180080\n"
     "2 0 0\n"
     "2 BLOCK_SIZE RANDOM_SEED\n"
     "2 1 2",
     kInterleave},
    {ELT_DEILV,
     "DEILV 11 0009 178 1 1 0 0 180080\n"
     "2 0 0\n"
     "2 BLOCK_SIZE RANDOM_SEED\n"
     "2 1 2",
     kInterleave},
    {ELT_RSCENC,
     "RSCENC* 2 0009 179 1 1 0 0 180000\n"
     "3 0 0 0\n"
     "3 M G1G2\n"
     "3 1 1 1",
     kRsc},
    {ELT_RSCDEC,
     "RSCDEC* 2 0009 180 1 1 0 0 180000\n"
     "3 0 0 0\n"
     "3 M G1G2\n"
     "3 1 1 1",
     kRsc},
    {ELT_RSENC,
     "RSENC* 2 0009 181 1 1 0 0 180000\n"
     "4 0 1 1 0\n"
     "4 N K M P \n"
     "4 1 1 1 2",
     kRs},
    {ELT_RSDEC,
     "RSDEC* 2 0009 182 1 1 0 0 180000\n"
     "4 0 1 1 0\n"
     "4 N K M P \n"
     "4 1 1 1 2",
     kRs},
    {ELT_MIXER3P,
     "MIXER3P* 4 0001 183 2 1 3 0 6005A3\n"
     "19 0KEL 0R 0DEG 0R 0DEG 1R 0DEG 0R 0DEG 0DB 0W 0W 0W 1 -1 10 0HZ 100GHZ 0W\n"
     "19 T   MS11PS11MS33PS33MS21PS21MS22PS22NF  IP3 P1DBPSATNRF NLO MAXOMINFMAXFMINP\n"
     "19 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
     kMixer3p},
    {ELT_RMSP,
     "RMSP 4 0009 184 1 0 0 0 A82000\n"
     "1 0\n"
     "1 NAME\n"
     "1 1",
     kProbe},
    {ELT_AVGPP,
     "AVGPP 4 0009 185 1 0 0 0 A82000\n"
     "1 0\n"
     "1 NAME\n"
     "1 1",
     kProbe},
    {ELT_VCA,
     "VCA 8 0009 186 2 1 0 0 2600000\n"
     "2 1 0\n"
     "2 G       FORMAT_G\n"
     "2 1 2",
     kFirstValue},
    {ELT_COUPLER3,
     "COUPLER* 11 0001 187 1 2 2 0 0\n"
     "7 0KEL 3dB -100dB 3dB 1 1 1\n"
     "7 T          COUP_FACTORDIRECTIVITYLOSS       VSWR1      VSWR2      VSWR3      \n"
     "7 2 2 2 2 2 2 2",
     kCoupler3},
    {ELT_SWITCH1,
     "SWITCH1* 10 0009 188 2 1 0 0 180000\n"
     "1 0.5V\n"
     "1 VTHRESHOLD\n"
     "1 2",
     kFirstValue},
    {ELT_SWITCH2,
     "SWITCH2* 10 0009 189 2 2 0 0 180000\n"
     "1 0.5V\n"
     "1 VTHRESHOLD\n"
     "1 2",
     kFirstValue},
    {ELT_SWITCH3,
     "SWITCH3* 10 0009 190 3 1 0 0 180000\n"
     "1 0.5V\n"
     "1 VTHRESHOLD\n"
     "1 2",
     kFirstValue},
    {ELT_ID_LIBRARY, nullptr, {}},
    {ELT_ID_PP_PSEUDO, nullptr, {}},
    {ELT_ID_FANOUT, nullptr, {}},
    {ELT_ID_RFSUB, nullptr, {}},
    {ELT_ID_STAGE_A, nullptr, {}},
    {ELT_ID_STAGE_B, nullptr, {}},
    {ELT_ID_STAGE_C, nullptr, {}},
};

// Guards the count only: the catalogue ids plus the 7 entries behind them. It does not notice two
// swapped entries, although find() relies on the order, so a new element must be inserted at the
// position of its id.
static_assert(sizeof g_elements / sizeof g_elements[0] == ELT_BUILTIN_COUNT + 7, "one descriptor per catalogue id");

ElementDescriptor* find(int32_t id) {
    // A catalogue id is used directly as the index, without comparing it with the entry's own id.
    if (id >= 0 && id < ELT_BUILTIN_COUNT) return &g_elements[id];
    // The entries behind the catalogue have ids that are not positions, so they are searched one
    // by one. Negative ids end up here too.
    for (ElementDescriptor& d : std::span(g_elements).subspan(ELT_BUILTIN_COUNT))
        if (d.id == id) return &d;
    // An id in neither part has no descriptor, and the callers must expect a null pointer.
    return nullptr;
}

// Constant-initialised, so that the registrations made while the program loads are kept.
constinit const EltRegistration* g_registrations = nullptr;

}  // namespace

// The pointer leads into the static table and stays valid for the whole run. It is null for an
// unknown id.
const ElementDescriptor* elt_descriptor(int32_t id) { return find(id); }

// Merges the given routines into the element's slots. A null member means "leave as it is", so one
// source can supply the block routine and another the check without erasing each other; emptying a
// slot takes elt_clear_routines().
void elt_set_routines(int32_t id, const EltRoutines& r) {
    ElementDescriptor* d = find(id);
    // Routines for an unknown id are dropped without a report.
    if (!d) return;
    EltRoutines& slots = d->routines;
    if (r.rf_model) slots.rf_model = r.rf_model;
    if (r.block) slots.block = r.block;
    if (r.prepare) slots.prepare = r.prepare;
    if (r.check) slots.check = r.check;
    if (r.parse) slots.parse = r.parse;
    if (r.batch) slots.batch = r.batch;
}

void elt_clear_routines() {
    // Covers the entries behind the catalogue as well, since the loop runs over the whole table.
    // The records and checks stay untouched.
    for (ElementDescriptor& d : g_elements) d.routines = {};
}

// Puts the object at the head of the list: next takes the old head before the body replaces it. No
// memory is allocated, and there is no lock, so registrations must not run concurrently.
EltRegistration::EltRegistration(int32_t element, const EltRoutines& r)
    : id(element), routines(r), next(g_registrations) {
    // The list keeps the address of the object itself, so a registration has to live as long as
    // the list is used, normally as a static object.
    g_registrations = this;
}

// Rebuilds all slots from the registrations, so routines set directly through elt_set_routines()
// beforehand are lost. It can be called repeatedly because the list is only read.
void elt_install_routines() {
    elt_clear_routines();
    // The list runs from the newest registration to the oldest. If two fill the same slot of an
    // element, the older one is applied last and wins; between source files the order of static
    // construction is not fixed, so such overlaps should be avoided.
    for (const EltRegistration* r = g_registrations; r; r = r->next) elt_set_routines(r->id, r->routines);
}
