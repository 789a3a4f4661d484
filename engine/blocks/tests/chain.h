#pragma once
// Systems fed from sample files: each input of the block under test comes from a file source at
// 1 kHz on nodes 1, 2, ... (the values must be exact in single precision, as the files are read),
// and a waveform probe on the output node gives what the block produced.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "blktest.h"

using Values = std::vector<double>;

inline void expect_near(const Values& got, const Values& want, double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

// One block on the cases that define it: inputs (complex ones as re, im pairs) and the output.
struct BlockCase {
    const char* block;  // the statement after "B: ", its output on node 9
    std::vector<Values> in;
    Values want;
    bool complex_in = false;
    double ts_ms = 0;  // the output's sampling time in ms, when checked
};

class Chain : public BlockTest {
protected:
    // File sources of the inputs on nodes 1, 2, ... and their data section.
    std::string sources(const std::vector<Values>& in, bool complex_in, std::string* data, const char* rate = "1KHZ") {
        std::string s;
        for (size_t k = 0; k < in.size(); ++k) {
            const std::string label = "F" + std::to_string(k + 1);
            std::string text;
            char v[32];
            for (double x : in[k]) {
                std::snprintf(v, sizeof v, "%.9g\n", x);
                text += v;
            }
            write(label + ".mat", text);
            *data += label + ": FILE=" + label + ".mat\n";
            const size_t n = complex_in ? in[k].size() / 2 : in[k].size();
            s += label + ": " + (complex_in ? "CFILESRC " : "RFILESRC ") + std::to_string(k + 1) + " " + label +
                 " NSAMP=" + std::to_string(n) + " SAMPLE_RATE=" + rate + "\n";
        }
        return s;
    }
    // Parses the body after the sources, with more data blocks when given; true when it was read.
    bool parse_with(const std::vector<Values>& in, bool complex_in, const std::string& body, std::string data = "") {
        const std::string src = sources(in, complex_in, &data);
        return parse_system(src + body, "DAT\n" + data + "END\n");
    }
    // Runs it; true when it ran to the end.
    bool run_with(const std::vector<Values>& in, bool complex_in, const std::string& body) {
        return parse_with(in, complex_in, body) && analyse() == 1;
    }
    // The block's output on node 9.
    Values run_block(const BlockCase& c) {
        EXPECT_TRUE(run_with(c.in, c.complex_in, std::string("B: ") + c.block + "\nP: SP 9 NAME=X\n")) << all();
        return probe("P(X)");
    }
    void check(const BlockCase& c, double tol = 1e-12) {
        SCOPED_TRACE(c.block);
        expect_near(run_block(c), c.want, tol);
        if (c.ts_ms != 0 && record("P(X)")) { EXPECT_NEAR(record("P(X)")->ts, c.ts_ms * 1e-3, 1e-15); }
    }
};
