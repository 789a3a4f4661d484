// Memory blocks, message boxes, strings and complex values.
#include <cmath>
#include <cstdio>
#include <string>

#include "kti_fixture.h"

namespace {

// The two ends follow different rules: leading removal takes all white space, trailing removal
// takes spaces only. "abc\t " thus keeps its tab.
TEST(KtiStrings, StripBlanks) {
    struct {
        const char* in;
        const char* leading;
        const char* trailing;
        const char* both;
    } cases[] = {
        {"  \t\n\v\f\rabc  ", "abc  ", "  \t\n\v\f\rabc", "abc"},
        {"abc\t ", "abc\t ", "abc\t", "abc\t"},
        {"    ", "", "", ""},
        {"", "", "", ""},
    };
    for (auto& c : cases) {
        // The functions edit the text in place, so each needs its own copy. The std::string keeps
        // its old size, which is why results are compared through c_str().
        std::string a = c.in, b = c.in, d = c.in;
        EXPECT_EQ(StripLeadingBlanks(a.data()), 0);
        EXPECT_STREQ(a.c_str(), c.leading) << c.in;
        // Only the trailing version returns its argument; the other two return 0.
        EXPECT_EQ(StripTrailingBlanks(b.data()), b.data());
        EXPECT_STREQ(b.c_str(), c.trailing) << c.in;
        EXPECT_EQ(StripLeadingAndTrailingBlanks(d.data()), 0);
        EXPECT_STREQ(d.c_str(), c.both) << c.in;
    }
    EXPECT_EQ(StripLeadingBlanks(nullptr), 0);
    EXPECT_EQ(StripTrailingBlanks(nullptr), nullptr);
    EXPECT_EQ(StripLeadingAndTrailingBlanks(nullptr), 0);
}

// 5000 characters with 1000 blanks at each end show that the length is not bound to a small work
// buffer.
TEST(KtiStrings, StripBlanksAtAnyLength) {
    std::string body(3000, 'x');
    std::string text = std::string(1000, ' ') + body + std::string(1000, ' ');
    StripLeadingAndTrailingBlanks(text.data());
    // Building a new string from c_str() drops what lies behind the new null, as text itself still
    // has 5000 characters.
    EXPECT_EQ(std::string(text.c_str()), body);
}

// The result is the new length if the text has a decimal point, even when nothing was removed, as
// with "1.25". Without a point the text stays as it is and the result is 0. One digit is kept
// after the point, so "3." grows to "3.0" and the buffer needs a spare byte.
TEST(KtiStrings, RemoveTrailingZeros) {
    struct {
        const char* in;
        const char* out;
        int len;
    } cases[] = {
        {"2.500", "2.5", 3}, {"3.000", "3.0", 3}, {"3.", "3.0", 3},    {"0.0", "0.0", 3},
        {"100", "100", 0},   {"", "", 0},         {"1.25", "1.25", 4}, {"-0.10", "-0.1", 4},
    };
    for (auto& c : cases) {
        char buf[16] = {};
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(RemoveTrailingZeros(buf), c.len) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

// The check is on characters, not on form: "--" passes. White space is allowed at the ends but not
// inside, and at least one other character is needed.
TEST(KtiStrings, IsFloatString) {
    struct {
        const char* in;
        int want;
    } cases[] = {
        {"  -1.5e+3\t", 1}, {"1,5", 0},   {"   ", 0}, {"--", 1},      {"", 0},
        {"12", 1},          {"1.0 2", 0}, {"0x1", 0}, {"\t7\r\n", 1},
    };
    for (auto& c : cases) EXPECT_EQ(bIsFloatString(c.in), c.want) << '"' << c.in << '"';
    EXPECT_EQ(bIsFloatString(nullptr), 0);
}

// The difference has to be strictly below the tolerance, so equal numbers with tolerance 0 give 0.
// The sign of the tolerance is ignored: 0.05 is within -0.1 as well as 0.1.
TEST(KtiNumbers, EqualWithinTolerance) {
    EXPECT_EQ(EQUAL_double(1.0, 1.0, 0.0), 0);
    EXPECT_EQ(EQUAL_double(1.0, 1.05, 0.1), 1);
    EXPECT_EQ(EQUAL_double(1.0, 1.05, -0.1), 1);
    EXPECT_EQ(EQUAL_double(1.0, 1.2, 0.1), 0);
    EXPECT_EQ(EQUAL_float(2.0f, 2.0f, 0.0f), 0);
    EXPECT_EQ(EQUAL_float(2.0f, 2.25f, 0.5f), 1);
}

TEST(KtiNumbers, ComplexMagnitudeAndPhase) {
    // Phases are in degrees, negative below the real axis, and the origin gives 0.
    struct {
        double re, im, phase;
    } cases[] = {
        {0, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, -90}, {1, 1, 45}, {-1, -1, -135},
    };
    for (auto& c : cases) EXPECT_DOUBLE_EQ(ComplexToPhase(c.re, c.im), c.phase) << c.re << "," << c.im;
    EXPECT_DOUBLE_EQ(ComplexToMagnitude(3, -4), 5.0);
    const double re[] = {3, 0, -2};
    const double im[] = {4, 2, 0};
    double out[3];
    EXPECT_EQ(ComplexToMagnitudeVector(re, im, 3, out), 0);
    EXPECT_DOUBLE_EQ(out[0], 5);
    EXPECT_DOUBLE_EQ(out[2], 2);
    // A null array counts as all zeros, so the first magnitude is that of 0 + 4i.
    ComplexToMagnitudeVector(nullptr, im, 3, out);
    EXPECT_DOUBLE_EQ(out[0], 4);
    ComplexToPhaseVector(re, nullptr, 3, out);
    EXPECT_DOUBLE_EQ(out[0], 0);
    EXPECT_DOUBLE_EQ(out[1], 0);
    // With no imaginary part the phase depends on the sign of the real part alone: -2 gives 180.
    EXPECT_DOUBLE_EQ(out[2], 180);
    ComplexToPhaseVector(nullptr, im, 2, out);
    EXPECT_DOUBLE_EQ(out[0], 90);
}

TEST(KtiMemory, BlocksAreZeroedAndShared) {
    plat::ModalRecorder boxes;
    EXPECT_EQ(GetMem(0), nullptr);
    // A request for zero bytes gives null without reporting an error.
    EXPECT_TRUE(boxes.requests.empty());
    auto* p = static_cast<unsigned char*>(GetMem(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    // The block may move when it grows, so the old pointer is replaced by the result.
    p = static_cast<unsigned char*>(ExtendMem(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[63], 0);
    EXPECT_EQ(FreeMem(p), 0);
    EXPECT_EQ(FreeMem(nullptr), 0);
    EXPECT_EQ(ValidPointer(nullptr), 0);
    int local = 0;
    EXPECT_EQ(ValidPointer(&local), 1);
    EXPECT_EQ(InitGlobalMem(), 0);
    EXPECT_EQ(FreeGlobalMem(), 0);
}

TEST(KtiBoxes, CaptionsCarryTheLogo) {
    plat::ModalRecorder boxes;
    EXPECT_EQ(ErrorBox("bad"), 0);
    EXPECT_EQ(WarningBox("careful"), 0);
    EXPECT_EQ(AdvisoryBox("note"), 0);
    EXPECT_EQ(SorryBox(), 0);
    EXPECT_EQ(ErrorBox(nullptr), 0);
    ASSERT_EQ(boxes.requests.size(), 5u);
    EXPECT_EQ(boxes.requests[0].caption, "Brevinor - ERROR");
    // The type also holds the button bits, so the icon is masked out before the comparison.
    EXPECT_EQ(boxes.requests[0].type & plat::MB_ICONMASK, plat::UINT(plat::MB_ICONERROR));
    EXPECT_EQ(boxes.requests[1].caption, "Brevinor - WARNING");
    EXPECT_EQ(boxes.requests[2].caption, "Brevinor - WARNING");
    EXPECT_EQ(boxes.requests[3].caption, "Brevinor");
    EXPECT_EQ(boxes.requests[3].text, "We're Sorry But This Feature Is Not Implemented Yet");
    // A null message still brings up a box, with empty text.
    EXPECT_EQ(boxes.requests[4].text, "");
}

// This suite needs the message recorder and the scratch folder of KtiTest, which the plain TEST
// suites do without.
class KtiExit : public KtiTest {};

TEST_F(KtiExit, WinExitFlushesAndClosesNoStream) {
    plat::HWND frame = MakeWindow();
    InitializeKTITools(frame, 0);
    plat::ModalRecorder boxes;
    std::string path = root + "/open.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Six characters stay in the stream's buffer, so they can be in the file before fclose only if
    // WinExit flushed them.
    std::fputs("before", f);
    // WinExit returns to its caller here instead of ending the process, which is what lets the
    // stream be tested afterwards.
    EXPECT_EQ(WinExit(), 0);
    EXPECT_EQ(ReadText(path), "before");    // flushed
    EXPECT_GE(std::fputs(" after", f), 0);  // still open
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(ReadText(path), "before after");
    // Printing an empty text adds nothing to the output but still needs stdout to be open.
    EXPECT_GE(std::fprintf(stdout, "%s", ""), 0);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Analysis Ended Prematurely With Exit Code");
    ASSERT_FALSE(rec.got.empty());
    EXPECT_EQ(rec.got[0].text, "Premature Exit");
}

}  // namespace
