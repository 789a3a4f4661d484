// Interpolation against scipy (data/spline_reference.txt, made by make_spline_fixture.py): the
// cubic spline with natural and with given end slopes, Neville's polynomial; the rational
// function on a function it must reproduce.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphwin.h"

namespace {

std::map<std::string, std::vector<double>> Reference() {
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/tests/data/spline_reference.txt");
    std::map<std::string, std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name;
        s >> name;
        for (double v; s >> v;) rows[name].push_back(v);
    }
    return rows;
}

TEST(Spline, MatchesCubicSplineWithBothEndConditions) {
    auto ref = Reference();
    const std::vector<double>& x = ref["x"];
    const std::vector<double>& y = ref["y"];
    ASSERT_EQ(x.size(), 7u);
    const int n = int(x.size());
    struct {
        const char* name;
        double yp1, ypn;
    } cases[] = {{"natural", 1e30, 1e30}, {"clamped", 1.5, -0.25}};
    for (auto& c : cases) {
        std::vector<double> y2(x.size());
        ASSERT_EQ(SplineSecondDerivatives(x.data(), y.data(), n, c.yp1, c.ypn, y2.data()), 0);
        const std::vector<double>& want = ref[c.name];
        ASSERT_EQ(want.size(), ref["at"].size());
        for (size_t i = 0; i < want.size(); ++i) {
            double v;
            ASSERT_EQ(SplineEvaluate(x.data(), y.data(), y2.data(), n, ref["at"][i], &v), 0);
            EXPECT_NEAR(v, want[i], 1e-12) << c.name << " at " << ref["at"][i];
        }
    }
}

TEST(Spline, RefusesWhatItCannotInterpolate) {
    const double x[] = {1, 1, 2}, y[] = {0, 1, 2};
    double y2[3], v;
    EXPECT_EQ(SplineSecondDerivatives(x, y, 1, 1e30, 1e30, y2), 1);
    ASSERT_EQ(SplineSecondDerivatives(x + 1, y + 1, 2, 1e30, 1e30, y2), 0);
    EXPECT_EQ(SplineEvaluate(x, y, y2, 2, 1, &v), 1);  // two equal abscissas: no interval
    EXPECT_EQ(SplineEvaluate(x, y, y2, 1, 1, &v), 1);
}

TEST(Polynomial, MatchesBarycentricInterpolation) {
    auto ref = Reference();
    const std::vector<double>& x = ref["x"];
    const std::vector<double>& y = ref["y"];
    for (size_t i = 0; i < ref["at"].size(); ++i) {
        double v, dy;
        ASSERT_EQ(PolynomialInterpolate(x.data(), y.data(), int(x.size()), ref["at"][i], &v, &dy), 0);
        EXPECT_NEAR(v, ref["polynomial"][i], 1e-12) << ref["at"][i];
    }
}

// The tableau takes its next step from the right column: two points interpolate linearly
// wherever x lies, nearer either end.
TEST(Polynomial, TwoPointsAreALine) {
    const double x[] = {0, 1}, y[] = {0, 10};
    for (double at : {0.1, 0.4, 0.6, 0.9, 1.5, -0.5}) {
        double v, dy;
        ASSERT_EQ(PolynomialInterpolate(x, y, 2, at, &v, &dy), 0);
        EXPECT_NEAR(v, 10 * at, 1e-12) << at;
    }
    const double x3[] = {0, 1, 2}, y3[] = {1, 2, 5};  // x^2 + 1
    for (double at : {0.2, 1.8, 1.2}) {
        double v, dy;
        ASSERT_EQ(PolynomialInterpolate(x3, y3, 3, at, &v, &dy), 0);
        EXPECT_NEAR(v, at * at + 1, 1e-12) << at;
    }
    double v, dy;
    const double same[] = {1, 1}, ys[] = {0, 1};
    EXPECT_EQ(PolynomialInterpolate(same, ys, 2, 0.5, &v, &dy), 1);
}

TEST(Rational, ReproducesARationalFunction) {
    auto f = [](double x) { return (2 + x) / (1 + 3 * x); };
    const double x[] = {0, 0.5, 1, 2, 3};
    double y[5];
    for (int i = 0; i < 5; ++i) y[i] = f(x[i]);
    for (double at : {0.25, 0.75, 1.5, 2.9, 4.0}) {
        double v, dy;
        ASSERT_EQ(RationalInterpolate(x, y, 5, at, &v, &dy), 0);
        EXPECT_NEAR(v, f(at), 1e-10) << at;
    }
    double v, dy;
    ASSERT_EQ(RationalInterpolate(x, y, 5, 2, &v, &dy), 0);  // on a point: its value
    EXPECT_EQ(v, y[3]);
    EXPECT_EQ(dy, 0);
}

}  // namespace
