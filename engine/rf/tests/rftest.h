#pragma once
// Shared set-up of the RF tests: netlists parsed through the engine interface, systems prepared
// for the network solution, the reference files of make_network_fixtures.py.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/tests/netlisttest.h"
#include "rfmodel.h"
#include "rfinstall.h"
#include "rfnet.h"

inline std::string rf_data_dir() { return std::string(BRV_TEST_SOURCE_DIR) + "/rf/tests/data"; }

// Lines of a reference file, each split into its tag and the rest.
struct RefLine {
    std::string tag, rest;
    std::vector<double> values() const {
        std::istringstream ss(rest);
        std::vector<double> v;
        double x;
        while (ss >> x) v.push_back(x);
        return v;
    }
    std::vector<Cd> complex_values(size_t skip = 0) const {
        const std::vector<double> v = values();
        std::vector<Cd> c;
        for (size_t i = skip; i + 1 < v.size(); i += 2) c.push_back({v[i], v[i + 1]});
        return c;
    }
};

inline std::vector<RefLine> ref_lines(const std::string& name) {
    std::ifstream in(rf_data_dir() + "/" + name);
    EXPECT_TRUE(in.good()) << "missing reference file " << name;
    std::vector<RefLine> out;
    std::string line;
    while (std::getline(in, line)) {
        const size_t sp = line.find(' ');
        out.push_back({line.substr(0, sp), sp == std::string::npos ? "" : line.substr(sp + 1)});
    }
    return out;
}

inline double rel_err(Cd a, Cd b) {
    const double scale = std::max(1.0, cmod(b));
    return cmod(a - b) / scale;
}

class RfTest : public NetlistTest {
protected:
    void SetUp() override {
        NetlistTest::SetUp();
        rf_install();
        rf_run = RfRunValues{};
        elt_run_error = 0;
    }
    // Parses a netlist and prepares the named system; null (with the messages) when that failed.
    SystemRecord* build(const std::string& text, const char* name = "C") {
        if (parse(text) != 0) return nullptr;
        SystemRecord* s = sys(name);
        if (!s || !rf_prepare_system(s)) return nullptr;
        return s;
    }
    static NodeRecord* node(SystemRecord* s, int number) {
        for (int i = 0; i < s->nnodes; ++i)
            if (s->node_records[i]->number == number) return s->node_records[i];
        return nullptr;
    }
    static ElementRecord* element(SystemRecord* s, int id) {
        for (int i = 0; i < s->nrf; ++i)
            if (s->rf[i]->id == id) return s->rf[i];
        return nullptr;
    }
    // The port S matrix at one frequency.
    static std::vector<Cd> sparams(SystemRecord* s, double f) {
        const int p = rf_port_count(s);
        std::vector<Cd> out(p * p);
        EXPECT_TRUE(rf_solve_point(s, f, 0));
        EXPECT_TRUE(rf_port_sparams(s, out.data()));
        return out;
    }
};
