// Engineering units and number formatting: prefixes for axes and values, scaling, width and
// precision for a range, and the texts of single values.
#include <cmath>
#include <limits>

#include "kti_fixture.h"

namespace {

// These tests fix the numeric prefix codes, scale factors, field sizes and texts that the unit
// functions must return, mostly as tables of inputs and expected results. The plain tests call the
// functions directly. The fixture tests first initialise the tools with a window, because failures
// in formatting come back as messages, which the fixture filters out of the recorded traffic.
class KtiUnits : public KtiTest {
protected:
    void SetUp() override {
        KtiTest::SetUp();
        InitializeKTITools(MakeWindow(), KTI_SLOT_FRAME);
    }
    // Only the low 16 bits of wp are compared, so whatever the upper bits carry is ignored. The
    // texts keep the order in which they were received.
    std::vector<std::string> Statuses() const {
        std::vector<std::string> s;
        for (const Received& r : rec.got)
            if (r.msg == KTI_TOOLS_COMMAND_MESSAGE && (r.wp & 0xFFFF) == 1127) s.push_back(r.text);
        return s;
    }
};

TEST(Units, AxisPrefixesScalingAndValuePrefixes) {
    // The end with the larger magnitude decides, in either position and with its sign ignored:
    // -3e-14 outweighs 1e-16 and gives code 1.
    EXPECT_EQ(GetNiceAxisUnits(0.0, 2.5e9), 8);
    EXPECT_EQ(GetNiceAxisUnits(0.002, 0.0), 5);
    EXPECT_EQ(GetNiceAxisUnits(0, 0), 0);
    EXPECT_EQ(GetNiceAxisUnits(150, 20), 0);
    EXPECT_EQ(GetNiceAxisUnits(-3e-14, 1e-16), 1);
    EXPECT_EQ(GetNiceAxisUnits(5e13, 0), 0);  // beyond tera: no prefix

    // The factor is the scale of the first code divided by that of the second: codes 5 and 4 give
    // 1e-3 / 1e-6 = 1000.
    EXPECT_EQ(UnitScalingFactor(8, 0), 1e9);
    EXPECT_EQ(UnitScalingFactor(0, 3), 1e9);
    EXPECT_EQ(UnitScalingFactor(5, 4), 1000);
    EXPECT_EQ(UnitScalingFactor(12, 8), 1e-9);  // a code outside the table counts as none

    // With larger at 0 the smaller non-zero magnitude picks the prefix, with 1 the larger one: 5e9
    // and 2e3 give 6, then 8. The type also restricts the choice, as type 3 accepts milli but
    // leaves 2e3 without a prefix.
    struct {
        double value, range;
        int type, larger, want;
    } cases[] = {
        {2.4e9, 2e9, 2, 0, 8},  {3.3e-9, 2e-9, 11, 0, 3}, {5, 10, 4, 0, 0},    {2e-3, 0, 3, 0, 5},
        {2e3, 5e3, 3, 0, 0},    {0, 4e6, 8, 0, 7},        {5e9, 2e3, 2, 0, 6}, {5e9, 2e3, 2, 1, 8},
        {2e-9, 3e-3, 10, 0, 3}, {2e-9, 3e-3, 10, 1, 5},   {1, 1, 99, 0, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(GetNiceUnits(c.value, c.range, c.type, c.larger), c.want) << c.value << " " << c.range;
}

TEST(Units, FieldWidthAndPrecisionForARange) {
    UnitFormat f{0, 0, 0, 0, 0};
    // The width is the precision plus two, for a leading digit and the point: 0.002 takes five
    // characters.
    CalFieldWidthPrecision(0.002, 0.012, &f, 4);
    EXPECT_EQ(f.precision, 3);
    EXPECT_EQ(f.width, 5);
    CalFieldWidthPrecision(0.1, 0.9, &f, 8);
    EXPECT_EQ(f.precision, 1);
    EXPECT_EQ(f.width, 3);
    CalFieldWidthPrecision(0, 1, &f, 4);
    EXPECT_EQ(f.precision, 2);  // 0 decimals become 2
    EXPECT_EQ(f.width, 4);
    // The last member is the unit type. Setting it to 2 bypasses the search that would otherwise
    // need three decimals here.
    f = UnitFormat{0, 0, 0, 0, 2};
    CalFieldWidthPrecision(0.001, 0.002, &f, 4);  // a unit: fixed 2 and 4
    EXPECT_EQ(f.precision, 2);
    EXPECT_EQ(f.width, 4);
    // One value repeated never gives distinct texts: the search ends at the widest valid field.
    f = UnitFormat{0, 0, 0, 0, 0};
    CalFieldWidthPrecision(0.5, 0.5, &f, 4);
    EXPECT_EQ(f.width, 20);
    EXPECT_EQ(f.precision, 18);
    // The sevens are markers: a NaN end must leave the precision as it was.
    f = UnitFormat{7, 7, 0, 0, 0};
    CalFieldWidthPrecision(std::nan(""), 0.5, &f, 4);
    EXPECT_EQ(f.precision, 7);
}

// Results are padded with blanks to ten characters, and the exponent has no plus sign. Rounding
// may carry into the exponent, so 9.999 becomes 1.00E01. The limits show too: 1e31 comes out as
// 1.0E30, and a request for 12 digits yields ten.
TEST(Units, FloatFormatterModeEight) {
    struct {
        double v;
        int digits;
        const char* want;
    } cases[] = {
        {1234.5, 2, "1.23E03   "}, {-0.00345, 1, "-3.5E-03  "},    {9.999, 2, "1.00E01   "},
        {0, 2, "0.00E00   "},      {1e31, 1, "1.0E30    "},        {1, 0, "1E00      "},
        {2.5e-9, 3, "2.500E-09 "}, {-7e5, 12, "-7.0000000000E05"},
    };
    for (auto& c : cases) EXPECT_STREQ(FmtFlt(c.v, 8, c.digits), c.want) << c.v;
    // Eight results stay valid at once.
    const char* first = FmtFlt(1, 8, 1);
    // The pointer is kept without copying its text, so the check below reads the formatter's own
    // storage after seven more calls.
    for (int i = 0; i < 7; ++i) FmtFlt(2, 8, 1);
    EXPECT_STREQ(first, "1.0E00    ");
}

TEST_F(KtiUnits, FormatsValuesWithPrefixAndUnit) {
    struct {
        double v;
        // In order: width, precision, scientific flag, prefix code and unit type.
        UnitFormat f;
        int size, suffix;
        const char* want;
    } cases[] = {
        {2.5e9, {6, 2, 0, 8, 2}, 10, 1, "  2.50GHz"},
        {2.5e12, {6, 2, 0, 8, 2}, 5, 1, "*****GHz"},
        {-0.001, {6, 2, 0, 0, 0}, 10, 1, "  0.00"},  // minus zero is zero
        {-1.5, {6, 2, 0, 0, 0}, 10, 1, " -1.50"},
        {3.3e-9, {5, 1, 0, 3, 11}, 10, 1, "  3.3nH"},
        {3.3e-9, {5, 1, 0, 3, 11}, 10, 0, "  3.3"},
        {1234.5, {6, 2, 1, 0, 0}, 10, 1, "1.23E03"},      // scientific: blanks cut, empty suffix
        {1234.5, {6, 2, 1, 6, 8}, 10, 1, "1.23E00kOhm"},  // scaled to kilo first
    };
    for (auto& c : cases) {
        // The array is longer than the sizes passed, since the suffix is not counted in them:
        // 1.23E00kOhm has 11 characters with a size of 10. The old text shows that each call
        // overwrites the buffer.
        char buf[40] = "junk";
        FormatUnitsAndPrecision(c.v, &c.f, buf, c.size, c.suffix);
        EXPECT_STREQ(buf, c.want) << c.v;
    }
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(KtiUnits, BadArgumentsAreReportedOnTheStatusLine) {
    char buf[40] = "junk";
    // Each bad record differs from the good one in a single member: a width of 0, or a unit type
    // of 18.
    UnitFormat ok{6, 2, 0, 0, 0}, bad{0, 2, 0, 0, 0}, badUnit{6, 2, 0, 0, 18};
    FormatUnitsAndPrecision(1, &ok, nullptr, 10, 1);
    FormatUnitsAndPrecision(1, &ok, buf, 4, 1);
    // A size of 4 is refused, yet the buffer is still emptied, so a caller never shows the old
    // text.
    EXPECT_STREQ(buf, "");
    FormatUnitsAndPrecision(1, nullptr, buf, 10, 1);
    FormatUnitsAndPrecision(1, &bad, buf, 10, 1);
    FormatUnitsAndPrecision(1, &badUnit, buf, 10, 1);
    EXPECT_STREQ(buf, "");
    // Five failing calls give five reports in call order. A bad width and a bad unit type share
    // one text.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{
                              "Invalid Buffer in FormatUnitsAndPrecision",
                              "Buffer too small for FormatUnitsAndPrecision",
                              "Invalid Unit Structure Pointer In\tFormatUnitsAndPrecision",
                              "Invalid Unit Structure Contents FormatUnitsAndPrecision Cannot Continue",
                              "Invalid Unit Structure Contents FormatUnitsAndPrecision Cannot Continue",
                          }));
}

}  // namespace
