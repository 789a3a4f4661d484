// Math function blocks: one elementary function applied to every sample of a real signal. Five
// guard their domain and stop the run at the first sample outside it; three clamp their argument
// and warn once per call.
#include <cmath>
#include <cstdio>

#include "blkutil.h"
#include "eltdesc.h"

namespace {


enum Guard { NONE, DOMAIN, CLAMP };

struct MathBlock {
    const char* name;
    double (*f)(double);
    Guard guard;
    bool (*inside)(double);  // DOMAIN: the accepted arguments (a NaN is refused)
    double low, high;        // CLAMP: the argument held within [low, high]
    const char* above;       // CLAMP: the warning's first text for arguments above high
};

constexpr double kNoLow = -HUGE_VAL;

// Indexed by id from ABS on; the ids run without a gap to TANH.
const MathBlock kMath[] = {
    {"ABS", [](double x) { return std::fabs(x); }, NONE, nullptr, 0, 0, nullptr},
    {"ACOS", [](double x) { return std::acos(x); }, DOMAIN, [](double x) { return x >= -1 && x <= 1; }, 0, 0, nullptr},
    {"ASIN", [](double x) { return std::asin(x); }, DOMAIN, [](double x) { return x >= -1 && x <= 1; }, 0, 0, nullptr},
    {"ATAN", [](double x) { return std::atan(x); }, NONE, nullptr, 0, 0, nullptr},
    {"COS", [](double x) { return std::cos(x); }, NONE, nullptr, 0, 0, nullptr},
    {"COSH", [](double x) { return std::cosh(x); }, CLAMP, nullptr, -50, 50, "larger than 50"},
    {"EXP", [](double x) { return std::exp(x); }, CLAMP, nullptr, kNoLow, 50, "large than 50"},
    {"LOG10", [](double x) { return std::log10(x); }, DOMAIN, [](double x) { return x > 0; }, 0, 0, nullptr},
    {"LN", [](double x) { return std::log(x); }, DOMAIN, [](double x) { return x > 0; }, 0, 0, nullptr},
    {"SIN", [](double x) { return std::sin(x); }, NONE, nullptr, 0, 0, nullptr},
    {"SINH", [](double x) { return std::sinh(x); }, CLAMP, nullptr, -50, 50, "larger than 50"},
    {"SQRT", [](double x) { return std::sqrt(x); }, DOMAIN, [](double x) { return x >= 0; }, 0, 0, nullptr},
    {"SQR", [](double x) { return x * x; }, NONE, nullptr, 0, 0, nullptr},
    {"TAN", [](double x) { return std::tan(x); }, NONE, nullptr, 0, 0, nullptr},
    {"TANH", [](double x) { return std::tanh(x); }, NONE, nullptr, 0, 0, nullptr},
};
static_assert(ELT_TANH - ELT_ABS + 1 == sizeof kMath / sizeof kMath[0], "one entry per math block id");

void math_calc(ElementRecord* e) {
    const MathBlock& m = kMath[e->id - ELT_ABS];
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, in->ts, in->carrier);
    const int n = blk_output_space(e, 0, in->count);
    if (!reserve(e, 0, n)) return;
    const double* x = wire_real(in);
    bool above = false, below = false;
    int j = 0;
    for (; j < n; ++j) {
        double v = x[j];
        if (m.guard == DOMAIN && !m.inside(v)) break;
        if (m.guard == CLAMP) {
            if (v > m.high)
                v = m.high, above = true;
            else if (v < m.low)
                v = m.low, below = true;
        }
        wire_put(out, m.f(v));
    }
    wire_consume(in, j);
    if (j < n) {
        char value[64];
        std::snprintf(value, sizeof value, "%.6f", x[j]);
        blk_report(e, EM_MATH_DOMAIN, value, m.name);
        e->state |= ST_ERROR;
        return;
    }
    if (above) blk_report(e, EM_MATH_CLAMPED, m.above, m.name, "50", SYSMSG_KIND_WARNING);
    if (below) blk_report(e, EM_MATH_CLAMPED, "smaller than -50", m.name, "-50", SYSMSG_KIND_WARNING);
    e->state |= ST_PRODUCED;
}

const EltRegistration kMathBlocks[] = {
    {ELT_ABS, {.block = math_calc}},  {ELT_ACOS, {.block = math_calc}},  {ELT_ASIN, {.block = math_calc}},
    {ELT_ATAN, {.block = math_calc}}, {ELT_COS, {.block = math_calc}},   {ELT_COSH, {.block = math_calc}},
    {ELT_EXP, {.block = math_calc}},  {ELT_LOG10, {.block = math_calc}}, {ELT_LN, {.block = math_calc}},
    {ELT_SIN, {.block = math_calc}},  {ELT_SINH, {.block = math_calc}},  {ELT_SQRT, {.block = math_calc}},
    {ELT_SQR, {.block = math_calc}},  {ELT_TAN, {.block = math_calc}},   {ELT_TANH, {.block = math_calc}},
};

}  // namespace
