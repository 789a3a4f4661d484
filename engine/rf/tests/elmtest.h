#pragma once
// Helpers of the element model tests: substrate records as the statement reader stores them, and
// one element evaluated through the bridge.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elmlib.h"

namespace et {

// The records of data/elements.txt (made by make_element_fixtures.py) tagged `tag`.
inline std::vector<std::vector<double>> rows(const std::string& tag) {
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/rf/tests/data/elements.txt");
    EXPECT_TRUE(in.good()) << "missing fixture elements.txt";
    std::vector<std::vector<double>> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ss(line);
        std::string t;
        if (!(ss >> t) || t != tag) continue;
        out.emplace_back();
        for (double v; ss >> v;) out.back().push_back(v);
    }
    return out;
}

inline int32_t word(float v) {
    int32_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// A data record of 30 words; plain values are typed items of tag 0.
struct Record {
    std::vector<int32_t> w;
    Record& value(float v) {
        w.push_back(word(v));
        return *this;
    }
    Record& item(float v) { return value(0).value(v); }
    std::vector<int32_t> done() {
        std::vector<int32_t> r = w;
        r.resize(30, 0);
        return r;
    }
};

struct Metal {
    float metal = 0, t = 0;          // a metal code word or a resistivity (micro-ohm cm), thickness (m)
    float rs = 0, rsf = 0, rsk = 0;  // or a surface resistance at a frequency, thickness in skin depths
    float rgh = 0;
};

inline std::vector<int32_t> microstrip(float h, float er, float hu, float tand, const Metal& m = {}, float msat = 0,
                                       float mrem = 0, float tanm = 0) {
    Record r;
    r.value(1).item(h).item(er).value(hu).item(tand).value(m.rgh).value(m.metal).value(m.t);
    r.value(0).value(0).value(0).value(0).value(msat).value(mrem).value(tanm).value(m.rs).value(m.rsf).value(m.rsk);
    return r.done();
}

inline std::vector<int32_t> stripline(float b, float er, float tand, const Metal& m = {}) {
    Record r;
    r.value(2).item(b).item(er).item(tand).value(m.rgh).value(m.metal).value(m.t);
    r.value(0).value(0).value(0).value(0).value(m.rs).value(m.rsf).value(m.rsk);
    return r.done();
}

inline std::vector<int32_t> waveguide(float er, float tand, float ur, const Metal& m = {}) {
    Record r;
    r.value(7).item(er).item(tand).item(ur).value(m.rgh).value(m.metal).value(m.t);
    r.value(0).value(0).value(0).value(0).value(m.rs).value(m.rsf).value(m.rsk);
    return r.done();
}

inline void load(const std::vector<int32_t>& data) { std::memcpy(&data_pool.w[2], data.data(), 30 * sizeof(int32_t)); }

inline void set_freq(double f) {
    SETOMG(&f);
    SETFRQ(&f);
}

// One line of width w and length len on the substrate through TRLONE at frequency f.
inline void one_line(const std::vector<int32_t>& sub, float w, double f, float len = 1, int lmode = 0) {
    ELMINI();
    set_freq(f);
    load(sub);
    line_block = {};
    line_block.sub = 2;
    line_block.nlines = 1;
    line_block.w[0] = w;
    line_block.len[0] = len;
    line_block.lmode = lmode;
    line_block.e[0] = 90;
    line_block.f0[0] = 1e9f;
    TRLONE();
}

struct Result {
    int32_t form;
    std::vector<Cd> m;  // ports x ports, row by row
};

// values: the node numbers, then the parameters in the set's order.
inline Result eval(int32_t code, int32_t set, const std::vector<double>& values, int32_t ports, double f,
                   const std::vector<int32_t>& data = {}) {
    ELMINI();
    set_freq(f);
    const int16_t nv = static_cast<int16_t>(values.size()), nd = static_cast<int16_t>(data.empty() ? 0 : 30);
    const double temp = 298;
    Result r;
    r.m.assign(static_cast<size_t>(ports * ports), Cd{0, 0});
    r.form =
        ELMCAL(&code, &set, &nv, values.data(), &ports, &nd, data.empty() ? nullptr : data.data(), &temp, r.m.data());
    return r;
}

inline ::testing::AssertionResult near(Cd got, Cd want, double tol) {
    if (cmod(got - want) <= tol * std::max(1.0, cmod(want))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.re << "," << got.im << " want " << want.re << "," << want.im;
}

}  // namespace et
