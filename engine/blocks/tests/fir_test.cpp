// Root-raised-cosine and Gaussian filter taps against scipy's computation of the same design
// (data/fir_taps.txt, made by data/make_fir_taps.py): the block's response to a unit impulse.
#include <fstream>
#include <sstream>

#include "blktest.h"

namespace {

TEST_F(BlockTest, FilterTapsMatchScipy) {
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/blocks/tests/data/fir_taps.txt");
    ASSERT_TRUE(in.good());
    std::string head, values;
    int cases = 0;
    // Each case takes two lines, a header and then its taps; a header with no second line ends the
    // loop uncounted.
    while (std::getline(in, head) && std::getline(in, values)) {
        SCOPED_TRACE(head);
        std::istringstream h(head);
        std::string name, params, word;
        int length = 0;
        double fs = 0;
        // What follows the rate stays as text, each word led by a space, so it can be appended
        // straight after the nodes "1 2".
        h >> name >> length >> fs;
        while (h >> word) params += " " + word;
        std::vector<double> want;
        std::istringstream v(values);
        for (double x; v >> x;) want.push_back(x);
        ASSERT_EQ(static_cast<int>(want.size()), length);
        // With a one and length - 1 zeros, output sample k is tap k; a length of 3 writes "1 0 0".
        std::string impulse = "1";
        for (int k = 1; k < length; ++k) impulse += " 0";
        write("impulse.mat", impulse + "\n");
        char rate[64];
        // Seventeen significant digits identify a double exactly, so printing does not round the
        // rate.
        std::snprintf(rate, sizeof rate, "%.17g", fs);
        ASSERT_TRUE(parse_system("F: RFILESRC 1 I NSAMP=" + std::to_string(length) + " SAMPLE_RATE=" + rate +
                                     "\nH: " + name + " 1 2" + params + "\nP: SP 2 NAME=X\n",
                                 "DAT\nI: FILE=impulse.mat\nEND\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        const std::vector<double> got = probe("P(X)");
        ASSERT_EQ(got.size(), want.size());
        for (int k = 0; k < length; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << k;
        ++cases;
    }
    // Without this count, an empty or shortened file would pass with fewer comparisons.
    EXPECT_EQ(cases, 4);
}

}  // namespace
