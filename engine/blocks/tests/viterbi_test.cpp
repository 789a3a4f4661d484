// The convolutional coder and the hard-decision Viterbi decoder against IT++ on the same codes
// (data/viterbi_ref.txt, made by data/make_viterbi_ref.sh): the coder gives IT++'s code bits, and
// the decoder turns the code received with errors into the bits IT++ decided, wherever no tie
// between paths of equal metric decided them.
#include <fstream>
#include <sstream>

#include "blktest.h"

namespace {

std::string lines_of(const std::string& bits) {
    std::string s;
    for (char c : bits) s += std::string(1, c) + "\n";
    return s;
}

TEST_F(BlockTest, CoderAndViterbiDecoderAgreeWithItpp) {
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/blocks/tests/data/viterbi_ref.txt");
    ASSERT_TRUE(in.good());
    std::string head, info, code, received, want;
    int cases = 0;
    while (std::getline(in, head)) {
        if (head.empty() || head[0] == '#') continue;
        ASSERT_TRUE(std::getline(in, info) && std::getline(in, code) && std::getline(in, received) &&
                    std::getline(in, want));
        SCOPED_TRACE(head);
        std::istringstream h(head);
        int n = 0, k = 0, l = 0, depth = 0;
        h >> n >> k >> l >> depth;
        std::string params = " N=" + std::to_string(n) + " K=" + std::to_string(k) + " L=" + std::to_string(l);
        for (int j = 1, g; h >> g; ++j) params += " G" + std::to_string(j) + "=" + std::to_string(g);
        const std::string top = "MAX_BLOCK_SIZE: 8912\n";
        write("info.mat", lines_of(info));
        write("received.mat", lines_of(received));

        ASSERT_TRUE(parse(top +
                          "DAT\nI: FILE=info.mat\nEND\nSYS\nF: DFILESRC 1 I NSAMP=" + std::to_string(info.size()) +
                          " SAMPLE_RATE=1KHZ\nC: CCOD 1 2" + params + "\nP: SP 2 NAME=X\nSYS_NAME: S\nEND\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        std::string coded;
        for (double b : probe("P(X)")) coded += b == 1 ? '1' : '0';
        EXPECT_EQ(coded, code);

        // No memory reset within the stream: the decisions VD_DEPTH steps behind, then the flush.
        const int reset = 8912 / n;
        ASSERT_TRUE(parse(
            top + "DAT\nR: FILE=received.mat\nEND\nSYS\nF: DFILESRC 1 R NSAMP=" + std::to_string(received.size()) +
            " SAMPLE_RATE=1KHZ\nD: VDHD 1 2" + params + " VD_DEPTH=" + std::to_string(depth) +
            " MEMORY_RESET=" + std::to_string(reset) + "\nP: SP 2 NAME=X\nSYS_NAME: S\nEND\n"))
            << all();
        ASSERT_EQ(analyse(), 1) << all();
        const std::vector<double> got = probe("P(X)");
        ASSERT_EQ(got.size(), info.size());
        int compared = 0, differ = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            if (want[i] == '-') continue;
            ++compared;
            differ += (got[i] == 1) != (want[i] == '1');
        }
        EXPECT_EQ(differ, 0) << "of " << compared;
        EXPECT_GT(compared, static_cast<int>(want.size()) * 4 / 5);
        ++cases;
    }
    EXPECT_EQ(cases, 9);
}

}  // namespace
