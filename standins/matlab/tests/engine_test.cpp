// The engine session over Octave: arrays in and out bit for bit, several at once, evaluation that
// survives its errors, texts that come again, the output buffer, and a session that cannot start.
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

TEST_F(Session, SeveralArraysComeBackInOneAskingEachAsAloneItWould) {
    ASSERT_EQ(engEvalString(ep,
                            "A = [1 2; 3 4]; Z = complex([1 -2], [0.5 0]); I = int32([7 8]); "
                            "L = true; S = struct('a', 1); E = []; R = zeros(1, 200000) + 0.25;"),
              0);
    const char* names[] = {"A", "Z", "I", "L", "S", "NOPE", "E", "R"};
    mxArray* got[8] = {};
    ASSERT_EQ(engGetArrays(ep, 8, names, got), 0);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(names[k]);
        mxArray* alone = engGetArray(ep, names[k]);
        ASSERT_EQ(got[k] == nullptr, alone == nullptr);
        if (alone) {
            ASSERT_EQ(mxGetM(got[k]), mxGetM(alone));
            ASSERT_EQ(mxGetN(got[k]), mxGetN(alone));
            ASSERT_EQ(mxIsComplex(got[k]), mxIsComplex(alone));
            const size_t bytes = size_t(mxGetM(alone)) * mxGetN(alone) * 8;
            EXPECT_EQ(std::memcmp(mxGetPr(got[k]), mxGetPr(alone), bytes), 0);
            if (mxIsComplex(alone)) { EXPECT_EQ(std::memcmp(mxGetPi(got[k]), mxGetPi(alone), bytes), 0); }
        }
        mxDestroyArray(got[k]);
        mxDestroyArray(alone);
    }
    EXPECT_EQ(got[4], nullptr);  // a structure holds no numbers
    ASSERT_EQ(engGetArrays(ep, 8, names, got), 0);
    EXPECT_EQ(mxGetPr(got[0])[1], 3.0);  // column by column
    EXPECT_EQ(mxGetPi(got[1])[0], 0.5);
    EXPECT_EQ(mxGetPr(got[2])[1], 8.0);  // an integer array as doubles
    EXPECT_EQ(mxGetM(got[6]) * mxGetN(got[6]), 0);
    EXPECT_EQ(mxGetN(got[7]), 200000);  // more than a pipe holds at once
    EXPECT_EQ(mxGetPr(got[7])[199999], 0.25);
    for (mxArray* a : got) mxDestroyArray(a);
    const char* bad[] = {"A", "x(1)"};
    EXPECT_EQ(engGetArrays(ep, 2, bad, got), 1);  // no name a variable can have
    EXPECT_EQ(got[0], nullptr);
}

// The same puts, evaluations and gets again and again, as a model's calls make them: each time
// the workspace changes as the first time, errors are told, and a put is never lost.
TEST_F(Session, TextsThatComeAgainWorkAsTheFirstTime) {
    char out[256];
    mxArray* x = matrix("X", 1, 2, false);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        mxGetPr(x)[0] = 1;
        mxGetPr(x)[1] = 2;
        ASSERT_EQ(engPutArray(ep, x), 0);
        ASSERT_EQ(engEvalString(ep, "X(1) = X(1) + 10; I = int32(X);"), 0);
        mxArray* back = engGetArray(ep, "X");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(mxGetPr(back)[0], 11.0);  // the put reached the workspace every time
        mxDestroyArray(back);
        // I held as an integer array, then put as doubles of the same values: doubles it holds.
        mxArray* i = engGetArray(ep, "I");
        ASSERT_NE(i, nullptr);
        ASSERT_EQ(engPutArray(ep, i), 0);
        ASSERT_EQ(engEvalString(ep, "D = double(isa(I, 'double'));"), 0);
        mxArray* d = engGetArray(ep, "D");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(mxGetPr(d)[0], 1.0);
        mxDestroyArray(d);
        mxDestroyArray(i);
        ASSERT_EQ(engOutputBuffer(ep, out, sizeof out), 0);
        EXPECT_EQ(engEvalString(ep, "y = no_such_function(3);"), 0);
        EXPECT_NE(std::string(out).find("no_such_function"), std::string::npos) << out;
        EXPECT_EQ(engEvalString(ep, "function_like = 4; disp(function_like * 2)"), 0);
        EXPECT_EQ(std::string(out), "8\n");
        engOutputBuffer(ep, nullptr, 0);
    }
    mxDestroyArray(x);
}

TEST(SessionStart, AMissingProgramGivesNoSession) { EXPECT_EQ(engOpen("/nonexistent/octave-cli"), nullptr); }

}  // namespace
