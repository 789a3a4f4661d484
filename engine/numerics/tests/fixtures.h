#pragma once
// Reader of the reference files in data/ (made by make_fixtures.py): blocks of tagged lines
// opened by a header line and closed by "end", or single tagged lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cnum.h"

namespace fx {

struct Block {
    std::string head;  // header line without its tag
    std::map<std::string, std::vector<double>> rec;
    std::vector<Cd> c(const std::string& tag) const {
        std::vector<Cd> out;
        const auto& v = rec.at(tag);
        for (size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
        return out;
    }
    bool has(const std::string& tag) const { return rec.count(tag) != 0; }
};

inline std::string path(const std::string& name) {
    return std::string(BRV_TEST_SOURCE_DIR) + "/numerics/tests/data/" + name;
}

// Blocks opened by lines tagged `open`.
inline std::vector<Block> blocks(const std::string& name, const std::string& open) {
    std::ifstream in(path(name));
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::vector<Block> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string tag;
        ss >> tag;
        if (tag == open) {
            out.push_back({});
            std::getline(ss, out.back().head);
        } else if (tag == "end" || out.empty()) {
            continue;
        } else {
            double v;
            auto& dst = out.back().rec[tag];
            while (ss >> v) dst.push_back(v);
        }
    }
    return out;
}

// Single lines tagged `tag`, as their numbers.
inline std::vector<std::vector<double>> rows(const std::string& name, const std::string& tag) {
    std::ifstream in(path(name));
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::vector<std::vector<double>> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string t;
        ss >> t;
        if (t != tag) continue;
        out.emplace_back();
        double v;
        while (ss >> v) out.back().push_back(v);
    }
    return out;
}

// Column-major, leading dimension ld, from a row-major n x n list.
inline std::vector<Cd> colmajor(const std::vector<Cd>& rowmajor, int n, int ld = 20) {
    std::vector<Cd> a(static_cast<size_t>(ld) * ld, Cd{0, 0});
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i + j * ld] = rowmajor[i * n + j];
    return a;
}

inline double max_abs(const std::vector<Cd>& v) {
    double m = 0;
    for (auto z : v) m = std::max(m, cmod(z));
    return m;
}

// Every entry within tol of the reference, relative to the reference's largest entry.
inline ::testing::AssertionResult near(const std::vector<Cd>& expected, const Cd* got, int n, int ld, double tol) {
    const double scale = std::max(1.0, max_abs(expected));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Cd e = expected[i * n + j], g = got[i + j * ld];
            if (!(cmod(e - g) <= tol * scale))
                return ::testing::AssertionFailure() << "entry (" << i << "," << j << ") got " << g.re << "," << g.im
                                                     << " expected " << e.re << "," << e.im;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace fx
