// Evaluations per second of the element model library through its bridge (what the engine does
// for every element at every frequency): a microstrip line, a stripline and an edge-coupled line
// section on a substrate, each over 10 001 frequencies from 1 MHz to 20 GHz. Prints each figure
// beside the limit (half a million evaluations a second: a 10 001-point sweep in 20 ms) and, for the
// microstrip, beside scikit-rf's MLine on the same line when its figure is given.
// Usage: bench_ElementModels [MLine evaluations per second]   (bench/ElementModels.sh runs both)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchload.h"
#include "elmlib.h"

namespace {

constexpr int kPoints = 10001;
constexpr double kLimit = 5e5;

int32_t word(float v) {
    int32_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// Microstrip: 0.635 mm of er 9.8, tan d 0.001, 17 um of copper; stripline: 2 mm of er 2.2.
std::vector<int32_t> microstrip() {
    const float v[] = {1, 0, 0.635e-3f, 0, 9.8f, 0, 0, 0.001f, 0, 1.72f, 17e-6f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<int32_t> w;
    for (float x : v) w.push_back(word(x));
    w.resize(30, 0);
    return w;
}

std::vector<int32_t> stripline() {
    const float v[] = {2, 0, 2e-3f, 0, 2.2f, 0, 0.0005f, 0, 1.72f, 17e-6f, 0, 0, 0, 0, 0, 0, 0};
    std::vector<int32_t> w;
    for (float x : v) w.push_back(word(x));
    w.resize(30, 0);
    return w;
}

volatile double g_sink;

double evaluations_per_second(int32_t set, const std::vector<double>& values, const std::vector<int32_t>& data) {
    const int32_t code = 25, ports = 4;
    const int16_t nv = static_cast<int16_t>(values.size()), nd = 30;
    const double temp = 298;
    Cd y[16];
    using clock = std::chrono::steady_clock;
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = clock::now();
        for (int i = 0; i < kPoints; ++i) {
            const double f = 1e6 + (20e9 - 1e6) * i / (kPoints - 1);
            SETOMG(&f);
            ELMCAL(&code, &set, &nv, values.data(), &ports, &nd, data.data(), &temp, y);
            g_sink = y[0].im;
        }
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        if (model_error.status) std::printf("model error: %.80s\n", model_error.message);
        best = std::max(best, kPoints / s);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    ELMINI();
    const double peer = argc > 1 ? std::atof(argv[1]) : 0;
    struct Case {
        const char* name;
        int32_t set;
        std::vector<double> values;
        std::vector<int32_t> data;
    } cases[] = {
        {"microstrip line", 4, {1, 2, -1, -1, 0.6e-3, 0.01, 2}, microstrip()},
        {"stripline", 4, {1, 2, -1, -1, 1.5e-3, 0.01, 2}, stripline()},
        {"edge-coupled section", 8, {1, 2, -1, -1, 0.6e-3, 0.2e-3, 0, 0.01, 2}, microstrip()},
    };
    std::printf("limit: %.0f evaluations a second, a sweep of %d points in %.0f ms; MLine: %s; %s\n", kLimit, kPoints,
                1e3 * kPoints / kLimit, peer > 0 ? "scikit-rf's microstrip on the same line, same points" : "not given",
                bench_load().c_str());
    std::printf("%-22s %14s %10s %14s\n", "line (10001 points)", "evaluations/s", "/ limit", "/ MLine");
    for (const Case& c : cases) {
        const double eps = evaluations_per_second(c.set, c.values, c.data);
        std::printf("%-22s %14.0f %10.2f", c.name, eps, eps / kLimit);
        if (peer > 0 && c.set == 4 && c.data[0] == word(1)) std::printf(" %14.2f", eps / peer);
        std::printf("\n");
    }
    return 0;
}
