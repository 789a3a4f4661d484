// The engine session over Octave: arrays in and out bit for bit, evaluation that survives its
// errors, the output buffer, and a session that cannot start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "matlabeng.h"

namespace {

class Session : public ::testing::Test {
protected:
    Engine* ep = nullptr;
    void SetUp() override { ASSERT_NE(ep = engOpen(nullptr), nullptr); }
    void TearDown() override { EXPECT_EQ(engClose(ep), 0); }
    static mxArray* matrix(const char* name, int m, int n, bool complex) {
        mxArray* a = mxCreateDoubleMatrix(m, n, complex ? mxCOMPLEX : mxREAL);
        mxSetName(a, name);
        return a;
    }
};

TEST_F(Session, ArraysGoInAndComeBackBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.1, -0.0, 1e-310, inf, -inf, 1.0 / 3, 6.02214076e23, -7.5};
    mxArray* a = matrix("A", 2, 4, true);
    for (int k = 0; k < 8; ++k) {
        mxGetPr(a)[k] = values[k];
        mxGetPi(a)[k] = -values[7 - k];
    }
    ASSERT_EQ(engPutArray(ep, a), 0);
    ASSERT_EQ(engEvalString(ep, "B = A.'; R = real(A(2, 3));"), 0);
    mxArray* b = engGetArray(ep, "B");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(mxGetM(b), 4);
    ASSERT_EQ(mxGetN(b), 2);
    ASSERT_TRUE(mxIsComplex(b));
    // B(j, i) = A(i, j), stored column by column.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(std::memcmp(&mxGetPr(b)[i * 4 + j], &mxGetPr(a)[j * 2 + i], 8), 0) << i << j;
            EXPECT_EQ(std::memcmp(&mxGetPi(b)[i * 4 + j], &mxGetPi(a)[j * 2 + i], 8), 0) << i << j;
        }
    mxArray* r = engGetArray(ep, "R");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(mxIsComplex(r));
    EXPECT_EQ(mxGetPr(r)[0], values[5]);
    mxDestroyArray(a);
    mxDestroyArray(b);
    mxDestroyArray(r);
}

TEST_F(Session, ErrorsAndMissingNamesLeaveTheSessionWorking) {
    char out[256];
    ASSERT_EQ(engOutputBuffer(ep, out, sizeof out), 0);
    EXPECT_EQ(engEvalString(ep, "x = no_such_function(3);"), 0);
    EXPECT_NE(std::string(out).find("no_such_function"), std::string::npos) << out;
    EXPECT_EQ(engEvalString(ep, "s = 'it''s'; disp(s)\ndisp(6 * 7)"), 0);  // quotes and two lines
    EXPECT_EQ(std::string(out), "it's\n42\n");
    EXPECT_EQ(engGetArray(ep, "x"), nullptr);
    EXPECT_EQ(engEvalString(ep, "t = struct('a', 1);"), 0);
    EXPECT_EQ(engGetArray(ep, "t"), nullptr);  // not numbers
    engOutputBuffer(ep, nullptr, 0);
    mxArray* big = matrix("BIG", 1, 300000, false);  // more than a pipe holds at once
    for (int k = 0; k < 300000; ++k) mxGetPr(big)[k] = k;
    ASSERT_EQ(engPutArray(ep, big), 0);
    ASSERT_EQ(engEvalString(ep, "S = sum(BIG);"), 0);
    mxArray* s = engGetArray(ep, "S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mxGetPr(s)[0], 299999.0 * 300000 / 2);
    mxDestroyArray(big);
    mxDestroyArray(s);
}

TEST(SessionStart, AMissingProgramGivesNoSession) { EXPECT_EQ(engOpen("/nonexistent/octave-cli"), nullptr); }

}  // namespace
