// Blocks against values that numpy and scipy computed from the textbook definitions
// (data/make_block_refs.py): the nine windows, block convolutions, the LMS and RLS recursions on a
// known channel, maximum-length sequences and the long code of the published polynomial.
#include <fstream>
#include <sstream>

#include "chain.h"

namespace {

// The lines of a reference file, each as its numbers.
std::vector<Values> reference(const char* name) {
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/blocks/tests/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<Values> lines;
    // Each text line gives one entry, a blank one an empty entry, so an index into the result is
    // also the line's index in the file.
    for (std::string text; std::getline(in, text);) {
        std::istringstream s(text);
        Values v;
        // Words go through strtod, which accepts nan and turns a word that is no number into 0. A
        // line of text such as an equaliser heading therefore still takes its place and the lines
        // after it keep their index.
        std::string word;
        while (s >> word) v.push_back(std::strtod(word.c_str(), nullptr));
        lines.push_back(v);
    }
    return lines;
}

class Reference : public Chain {
protected:
    // The inputs take nodes 1, 2 and so on in order. The body must end in a sampler named X, as
    // P(X) is what comes back.
    Values run_body(const std::vector<Values>& in, const std::string& body) {
        EXPECT_TRUE(run_with(in, false, body)) << all();
        return probe("P(X)");
    }
};

TEST_F(Reference, WindowsMatchScipy) {
    int cases = 0;
    for (const Values& r : reference("windows.txt")) {
        // A row holds the type, the length n and then the n window values, which is why the
        // expected values start at index 2.
        const int type = static_cast<int>(r[0]), n = static_cast<int>(r[1]);
        SCOPED_TRACE("type " + std::to_string(type) + " length " + std::to_string(n));
        const std::string ns = std::to_string(n);
        // Two blocks of ones: the window twice.
        const Values got = run_body({Values(2 * n, 1.0)}, "W: WINDOW 1 9 NSAMP=" + ns + " WINDOW_LENGTH=" + ns +
                                                              " WINDOW_SHIFT=0 WINDOW_TYPE=" + std::to_string(type) +
                                                              "\nP: SP 9 NAME=X\n");
        Values want(r.begin() + 2, r.end());
        want.insert(want.end(), r.begin() + 2, r.end());
        expect_near(got, want, 1e-12);
        ++cases;
    }
    // The count makes a missing or shortened reference file fail, where the loop alone would pass
    // with nothing compared.
    EXPECT_EQ(cases, 90);
}

TEST_F(Reference, WindowTakesItsStretchOfEachBlock) {
    // In the first case a shift of 2 and a length of 4 pick samples 3 to 6 of the block of eight;
    // the ninth sample fills no block and gives nothing. In the second the weights 0, 0.5, 1, 0.5,
    // 0 act on twos.
    const BlockCase cases[] = {
        {"WINDOW 1 9 NSAMP=8 WINDOW_LENGTH=4 WINDOW_SHIFT=2 WINDOW_TYPE=2",
         {{1, 2, 3, 4, 5, 6, 7, 8, 9}},
         {3, 4, 5, 6}},
        {"WINDOW 1 9 NSAMP=5 WINDOW_LENGTH=5 WINDOW_SHIFT=0 WINDOW_TYPE=1",
         {{2, 2, 2, 2, 2}},
         {0, 1, 2, 1, 0},
         false,
         1},
    };
    for (const BlockCase& c : cases) check(c);
}

TEST_F(Reference, ConvolutionMatchesNumpy) {
    const std::vector<Values> r = reference("conv.txt");
    // Four lines make a case: the two lengths, the two inputs and their convolution. A whole
    // number of cases keeps r[k + 3] inside the vector.
    ASSERT_EQ(r.size() % 4, 0u);
    for (size_t k = 0; k < r.size(); k += 4) {
        const int n1 = static_cast<int>(r[k][0]), n2 = static_cast<int>(r[k][1]);
        SCOPED_TRACE(std::to_string(n1) + " x " + std::to_string(n2));
        const Values got =
            run_body({r[k + 1], r[k + 2]}, "C: CONV 1 2 9 INPUT1_NSAMP=" + std::to_string(n1) +
                                               " INPUT2_NSAMP=" + std::to_string(n2) + "\nP: SP 9 NAME=X\n");
        // The shared transform rounds its twiddle factors to single precision.
        expect_near(got, r[k + 3], 2e-6);
    }
}

TEST_F(Reference, EqualisersFollowTheTextbookRecursions) {
    const std::vector<Values> r = reference("equalisers.txt");
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/blocks/tests/data/equalisers.txt");
    std::vector<std::string> heads;
    for (std::string text; std::getline(in, text);)
        if (text.rfind("LMSE", 0) == 0 || text.rfind("RLSE", 0) == 0) heads.push_back(text);
    ASSERT_EQ(heads.size(), 3u);
    const Values &x = r[1], &d = r[2];
    for (size_t k = 0; k < heads.size(); ++k) {
        SCOPED_TRACE(heads[k]);
        // The error d - y goes back to the equaliser's second input around a loop.
        const Values y = run_body({x, d}, "E: " + heads[k].substr(0, 4) + " 1 4 3" + heads[k].substr(4) +
                                              "\nR: RSUB 2 3 4\nP: SP 3 NAME=X\n");
        expect_near(y, r[4 + 2 * k], 1e-9);
        // It has converged: the last hundred errors are small.
        double mse = 0;
        for (size_t n = y.size() - 100; n < y.size(); ++n) mse += (d[n] - y[n]) * (d[n] - y[n]) / 100;
        EXPECT_LT(mse, 1e-3);
    }
}

TEST_F(Reference, EqualiserStepsAndDivergence) {
    // The weight grows by the error times the previous tap; zero weights give 0 first.
    check({"LMSE 1 2 9 NTAPS=1 DELTA=0.5", {{1, 1, 1}, {0, 1, 1}}, {0, 0.5, 1}});
    // The first error of 7 leaves no trace because the tap before the first sample is 0. The
    // second adds 0.5 * 1 * 1, so the output goes from 0 to 0.5.
    check({"LMSE 1 2 9 NTAPS=1 DELTA=0.5", {{1, 1}, {7, 1}}, {0, 0.5}});
    // An error beyond 1e20 either way, or no number at all, stops the adaptation.
    struct Case {
        // The name and parameters, split at the first blank below to let the nodes in.
        const char* block;
        // The source line that drives node 2, the error input.
        const char* error;
        // Null where the run must finish: an error of exactly 1e20 is still accepted.
        const char* message;
    } cases[] = {
        {"LMSE NTAPS=1 DELTA=0.5", "R: RCONST 2 CONSTANT=1e20 NSAMP=2 SAMPLE_RATE=1KHZ\n", nullptr},
        {"LMSE NTAPS=1 DELTA=0.5", "R: RCONST 2 CONSTANT=1.1e20 NSAMP=2 SAMPLE_RATE=1KHZ\n",
         "Divergence in LMS equalization algorithm."},
        {"LMSE NTAPS=1 DELTA=0.5", "R: RCONST 2 CONSTANT=-1.1e20 NSAMP=2 SAMPLE_RATE=1KHZ\n",
         "Divergence in LMS equalization algorithm."},
        {"RLSE NTAPS=1 DELTA=0.001 LAMBDA=1", "R: RCONST 2 CONSTANT=-1.1e20 NSAMP=2 SAMPLE_RATE=1KHZ\n",
         "Divergence in RLS equalization algorithm."},
        {"RLSE NTAPS=1 DELTA=0.001 LAMBDA=1", "R: RFILESRC 2 N NSAMP=2 SAMPLE_RATE=1KHZ\n",
         "Divergence in RLS equalization algorithm."},
    };
    write("nan.mat", "nan\nnan\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " " + c.error);
        const std::string block = c.block;
        const size_t blank = block.find(' ');
        ASSERT_TRUE(parse_system(std::string("X: RCONST 1 CONSTANT=1 NSAMP=2 SAMPLE_RATE=1KHZ\n") + c.error + "E: " +
                                     block.substr(0, blank) + " 1 2 9" + block.substr(blank) + "\nP: SP 9 NAME=X\n",
                                 "DAT\nN: FILE=nan.mat\nEND\n"))
            << all();
        EXPECT_EQ(analyse(), c.message ? 0 : 1);
        if (c.message) { EXPECT_TRUE(has(c.message)) << all(); }
    }
}

TEST_F(Reference, ShiftRegisterGivesMaximumLengthSequences) {
    const std::vector<Values> r = reference("mls.txt");
    // Lines come in pairs: length, taps and initial content, then the sequence.
    for (size_t k = 0; k + 1 < r.size(); k += 2) {
        const int len = static_cast<int>(r[k][0]);
        const Values& seq = r[k + 1];
        SCOPED_TRACE("length " + std::to_string(len));
        // A clock rising at every other sample; the output takes stage 0 one rising edge late.
        Values clock;
        // One clock period more than the sequence is long, to make up for the late output. Rising
        // edge m is at sample 2m + 1.
        for (size_t m = 0; m <= seq.size(); ++m) clock.insert(clock.end(), {0, 1});
        char params[128];
        std::snprintf(params, sizeof params, " SR_LENGTH=%d TAP_CONNECTIONS=%.0f INITIAL_CONTENT=%.0f", len, r[k][1],
                      r[k][2]);
        const Values y = run_body({clock}, std::string("L: LFSR 1 9") + params + "\nP: SP 9 NAME=X\n");
        ASSERT_EQ(y.size(), clock.size());
        EXPECT_EQ(y[0], 0);
        EXPECT_EQ(y[1], 0);
        // For m = 1, y[3] is seq[0], while y[2] still holds y[1], since the output changes only on
        // a rising edge.
        for (size_t m = 1; m <= seq.size(); ++m) {
            ASSERT_EQ(y[2 * m + 1], seq[m - 1]) << "edge " << m;
            ASSERT_EQ(y[2 * m], y[2 * m - 1]) << "between edges " << m;
        }
    }
}

TEST_F(Reference, LongCodeOfThePublishedPolynomial) {
    const std::vector<Values> r = reference("longcode.txt");
    // Two cases of three lines each: the initial content, the mask bits and the expected code.
    ASSERT_EQ(r.size(), 6u);
    for (size_t k = 0; k < r.size(); k += 3) {
        std::string data = "DAT\nM:\nXY\n";
        // The mask becomes a table of index and bit: 1 0 1 is written as the rows 0 1, 1 0 and 2
        // 1.
        for (size_t j = 0; j < r[k + 1].size(); ++j)
            data += std::to_string(j) + " " + std::to_string(static_cast<int>(r[k + 1][j])) + "\n";
        char body[256];
        std::snprintf(body, sizeof body, "G: LONGCD95 9 M NB=%zu BR=1KHZ INITIAL_CONTENT=%.0f\nP: SP 9 NAME=X\n",
                      r[k + 2].size(), r[k][0]);
        ASSERT_TRUE(parse_system(body, data + "END\n")) << all();
        ASSERT_EQ(analyse(), 1) << all();
        EXPECT_EQ(probe("P(X)"), r[k + 2]);
    }
}

}  // namespace
