// The component statement parser: every statement form of the component keywords and its errors,
// as a table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elmpar.h"

namespace {

struct Given {
    const char* name;
    double value;
};

struct Case {
    const char* keyword;
    int nodes;
    std::vector<Given> given;
    int code;                    // expected result
    int set;                     // expected alternative (success only)
    std::vector<double> values;  // expected matched list (success only)
};

struct Parsed {
    int code, set, count, nodes;
    std::vector<double> values;
    std::vector<int32_t> map;
};

std::vector<int32_t> words(const std::string& text, size_t width) {
    std::vector<int32_t> w(width, ' ');
    for (size_t i = 0; i < text.size() && i < width; ++i) w[i] = static_cast<unsigned char>(text[i]);
    return w;
}

Parsed parse(const char* keyword, int nodes, const std::vector<Given>& given, std::vector<int32_t> map = {}) {
    std::vector<int32_t> names;
    std::vector<double> values(24, -99);
    for (size_t i = 0; i < given.size(); ++i) {
        auto w = words(given[i].name, 4);
        names.insert(names.end(), w.begin(), w.end());
        values[i] = given[i].value;
    }
    if (map.empty()) map.assign(given.size() + 1, -1);
    Parsed p{};
    int32_t count = static_cast<int32_t>(given.size()), set = 0;
    p.nodes = nodes;
    auto kw = words(keyword, 4);
    p.code = ELMPAR(kw.data(), names.data(), values.data(), &count, &p.nodes, &set, map.data());
    p.set = set;
    p.count = count;
    if (p.code > 0) p.values.assign(values.begin(), values.begin() + count);
    p.map = map;
    return p;
}

TEST(ElmPar, StatementForms) {
    const std::vector<Case> cases = {
        {"RES", 2, {{"R", 50}}, 1, 1, {50}},
        {"res", 2, {{"r", 50}}, 1, 1, {50}},
        {"IND", 2, {{"L", 1}}, 2, 1, {1, 0, 0}},
        {"IND", 2, {{"L", 1}, {"Q1", 30}}, 2, 2, {1, 30, 0}},
        {"IND", 2, {{"Q2", 30}, {"L", 1}, {"F", 2e9}}, 2, 3, {1, 30, 2e9}},
        {"IND", 2, {{"N", 3}, {"PLNR", 0}, {"PLSY", 0}}, 2, 4, {3, 0, 0}},
        {"CAP", 2, {{"C", 1e-12}, {"Q", 100}, {"F", 1e9}}, 3, 1, {1e-12, 100, 1e9}},
        {"SRL", 2, {{"L", 1e-9}, {"R", 5}}, 4, 1, {5, 1e-9}},
        {"PRC", 1, {{"R", 5}, {"C", 1e-12}}, 7, 1, {5, 1e-12}},
        {"SLC", 2, {{"L", 1}, {"Q", 40}, {"C", 2}, {"Q", 60}}, 8, 1, {1, 40, 0, 2, 60, 0}},
        {"PLC", 2, {{"C", 2}, {"L", 1}}, 9, 1, {1, 0, 0, 2, 0, 0}},
        {"SRX", 2, {{"R", 1}, {"L", 2}, {"C", 3}}, 10, 1, {1, 2, 3}},
        {"CCG", 4, {{"F", 1}, {"R1", 1}, {"R2", 2}, {"B", 3}}, 17, 1, {1, 2, 3, 1, 0}},
        {"VCG", 2, {{"R1", 50}, {"R2", 75}, {"G", 0.1}, {"T", 1e-9}}, 18, 1, {50, 75, 0.1, 0, 1e-9}},
        {"VVG", 4, {{"R1", 1}, {"R2", 2}, {"M", 10}}, 19, 1, {1, 2, 10, 0, 0}},
        {"CVG", 4, {{"R", 100}, {"R1", 1}, {"R2", 2}}, 20, 1, {1, 2, 100, 0, 0}},
        {"OPA", 4, {{"A", 1e3}, {"R1", 1e6}, {"R2", 75}, {"F", 1e4}}, 22, 1, {1e3, 1e6, 75, 1e4, 0}},
        {"TRL", 2, {{"Z", 50}, {"P", 0.1}, {"K", 4}}, 25, 1, {50, 0.1, 4, 0, 1e9}},
        {"TRL", 4, {{"Z", 50}, {"P", 0.1}, {"V", 0.7}, {"A", 1}}, 25, 2, {50, 0.1, 0.7, 1, 1e9}},
        {"TRL", 2, {{"Z", 50}, {"E", 90}, {"F", 1e9}}, 25, 3, {50, 90, 1e9, 0}},
        {"TRL", 2, {{"W", 1e-3}, {"P", 0.01}, {"NULL", 2}}, 25, 4, {1e-3, 0.01, 2}},
        {"OST", 2, {{"W", 1e-3}, {"E", 90}, {"F", 1e9}, {"NULL", 2}}, 26, 5, {1e-3, 90, 1e9, 2}},
        {"SST", 2, {{"W", 1e-3}, {"G", 2e-3}, {"P", 0.01}, {"NULL", 2}}, 27, 6, {1e-3, 2e-3, 0.01, 2}},
        {"TRL", 2, {{"W", 1}, {"G", 2}, {"E", 3}, {"F", 4}, {"NULL", 2}}, 25, 7, {1, 2, 3, 4, 2}},
        {"TRL", 2, {{"W", 1}, {"S", 2}, {"EDGE", 0}, {"P", 3}, {"NULL", 2}}, 25, 8, {1, 2, 0, 3, 2}},
        {"TRL", 2, {{"W", 1}, {"S", 2}, {"EDGE", 0}, {"E", 3}, {"F", 4}, {"NULL", 2}}, 25, 9, {1, 2, 0, 3, 4, 2}},
        {"TRL", 2, {{"W", 1}, {"S", 2}, {"GND", 0}, {"P", 3}, {"NULL", 2}}, 25, 10, {1, 2, 0, 3, 2}},
        {"TRL", 2, {{"W", 1}, {"S", 2}, {"GND", 0}, {"E", 3}, {"F", 4}, {"NULL", 2}}, 25, 11, {1, 2, 0, 3, 4, 2}},
        {"CAB", 2, {{"Z", 50}, {"P", 1}, {"K", 2.1}}, 29, 1, {50, 1, 2.1, 0, 0}},
        {"CAB", 2, {{"Z", 50}, {"P", 1}, {"V", 0.66}, {"C1", 0.2}}, 29, 2, {50, 1, 0.66, 0.2, 0}},
        {"CAB", 2, {{"DI", 1e-3}, {"DO", 3e-3}, {"P", 1}, {"ER", 2.1}}, 29, 3, {1e-3, 3e-3, 1, 2.1, 0, 0}},
        {"RWG", 2, {{"A", 0.02286}, {"B", 0.01016}, {"NULL", 2}}, 30, 1, {0.02286, 0.01016, 0, 2}},
        {"MUI", 4, {{"L1", 1e-9}, {"L2", 2e-9}, {"M", 5e-10}}, 76, 1, {1e-9, 2e-9, 5e-10, 1}},
        {"MUI", 4, {{"L1", 1e-9}, {"L2", 2e-9}, {"M", 5e-10}, {"NE", 1}}, 76, 2, {1e-9, 2e-9, 5e-10, 1}},
        {"MUI", 2, {{"L1", 1e-9}, {"L2", 2e-9}, {"K", 0.5}}, 76, 3, {1e-9, 2e-9, 0.5, 1}},
        {"MUI", 2, {{"L1", 1e-9}, {"L2", 2e-9}, {"K", 0.5}, {"NE", 0}}, 76, 4, {1e-9, 2e-9, 0.5, 0}},
        {"EXI", 2, {}, 55, 1, {}},
        // Errors.
        {"RE", 2, {{"R", 1}}, ELMPAR_NO_KEYWORD, 0, {}},
        {"XYZ", 2, {}, ELMPAR_NO_KEYWORD, 0, {}},
        {"RES", 0, {{"R", 1}}, ELMPAR_FEW_NODES, 0, {}},
        {"RES", 3, {{"R", 1}}, ELMPAR_MANY_NODES, 0, {}},
        {"RWG", 4, {{"A", 1}, {"B", 1}, {"NULL", 2}}, ELMPAR_MANY_NODES, 0, {}},
        {"CAP", 2, {}, ELMPAR_NO_MATCH, 0, {}},
        {"RES", 2, {{"R", 1}, {"X", 2}}, ELMPAR_NO_MATCH, 0, {}},
        {"CCG", 4, {{"R1", 1}, {"X", 5}, {"R2", 2}, {"B", 3}}, ELMPAR_NO_MATCH, 0, {}},
        {"TRL", 2, {{"W", 1e-3}, {"P", 0.01}}, ELMPAR_NO_MATCH, 0, {}},  // no substrate
        {"RWG", 2, {{"A", 1}, {"P", 1}, {"NULL", 2}}, ELMPAR_NO_MATCH, 0, {}},
        {"MUI", 2, {{"L1", 1}, {"L2", 1}, {"M", 1}, {"K", 1}}, ELMPAR_NO_MATCH, 0, {}},
        // A given value that the chosen alternative leaves out is an error, not dropped.
        {"TRL", 2, {{"Z", 50}, {"P", 90}, {"E", 90}, {"F", 1e9}}, ELMPAR_NO_MATCH, 0, {}},
        {"RJX", 2, {{"R", 1}}, ELMPAR_NO_MATCH, 0, {}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.keyword, c.nodes, c.given);
        SCOPED_TRACE(testing::Message() << c.keyword << " with " << c.given.size() << " values");
        ASSERT_EQ(p.code, c.code);
        if (c.code < 0) continue;
        EXPECT_EQ(p.set, c.set);
        EXPECT_EQ(p.values, c.values);
    }
}

TEST(ElmPar, NodeCountBecomesTheRowMaximum) {
    EXPECT_EQ(parse("RES", 1, {{"R", 1}}).nodes, 2);
    EXPECT_EQ(parse("TRL", 2, {{"Z", 50}, {"P", 1}, {"K", 1}}).nodes, 4);
    EXPECT_EQ(parse("RWG", 1, {{"A", 1}, {"B", 1}, {"NULL", 2}}).nodes, 3);
    // A refused keyword leaves the count as given.
    EXPECT_EQ(parse("RES", 3, {{"R", 1}}).nodes, 3);
}

TEST(ElmPar, TrackedParametersFollowTheirValues) {
    // CCG F=var R1=1 R2=var B=3: F lands at position 3 and R2 at 1; R1 is untracked.
    const Parsed p = parse("CCG", 4, {{"F", 1}, {"R1", 1}, {"R2", 2}, {"B", 3}}, {0, -1, 0, -1});
    ASSERT_EQ(p.code, 17);
    EXPECT_EQ(p.map, (std::vector<int32_t>{3, -1, 1, -1}));
}

TEST(ElmPar, MoreThanTwentyGivenValuesAreRefused) {
    std::vector<Given> many(21, {"R", 1});
    EXPECT_EQ(parse("RES", 2, many).code, ELMPAR_NO_MATCH);
}

}  // namespace
