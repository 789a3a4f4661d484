// A data table's cells, titles and text: values in their column formats against values worked
// out by hand, the special values, the titles' pieces, and the clipboard and file layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ktitools.h"
#include "tablefmt.h"
#include "tablewin.h"
#include "tracevector.h"

using namespace jq;

namespace {

struct Fixture {
    GraphReport r{};
    TableLayout lay{};
    AxisRecord x{};
    TraceVector t[3]{};
    double xs[3] = {1e9, 2e9, 3e9};
    double re[3] = {0.5, -1, 3}, im[3] = {0.5, 0, -4};
    double radius[3] = {1, 2, 3};
    std::int32_t flags[3] = {1, 0, 1};
    Fixture() {
        r.tableData = &lay;
        r.axes[0] = &x;
        std::strcpy(x.title, "Frequency");
        lay.formats[0] = {{10, 2, 0, 8, 2}, 0};  // GHz
        for (int k = 1; k < 4; ++k) lay.formats[k] = {{10, 3, 0, 0, 0}, 0};
        for (TraceVector& v : t) {
            v.pointCount = 3;
            v.xValues = xs;
            v.yValues = re;
        }
        std::strcpy(t[0].name, "DB(S21)");
        std::strcpy(t[1].name, "S21 ckt=a CKT=b");
        t[1].yValues2 = im;
        std::strcpy(t[2].name, "C");
        t[2].circleRadii = radius;
        t[2].tickSides = flags;
        r.traceCount = 3;
        for (int i = 0; i < 3; ++i) r.traces[i] = &t[i];
    }
};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}

TEST(TableCells, ValuesInTheirColumnFormats) {
    Fixture f;
    f.lay.formats[2].representation = 2;
    EXPECT_EQ(Trim(FormatCell(&f.r, 1, 0)), "2.00");  // 2e9 Hz in GHz
    EXPECT_EQ(Trim(FormatCell(&f.r, 0, 1)), "0.500");
    // Magnitude and angle: |0.5+0.5j| = 0.7071, 45 degrees; 3-4j: 5 at -53.130.
    const std::string c0 = FormatCell(&f.r, 0, 2), c2 = FormatCell(&f.r, 2, 2);
    ASSERT_EQ(c0.size(), 48u);
    EXPECT_EQ(Trim(c0.substr(0, 24)), "0.707");
    EXPECT_EQ(Trim(c0.substr(24)), "45.000");
    EXPECT_EQ(Trim(c2.substr(0, 24)), "5.000");
    EXPECT_EQ(Trim(c2.substr(24)), "-53.130");
    f.lay.formats[2].representation = 1;
    const std::string ri = FormatCell(&f.r, 2, 2);
    EXPECT_EQ(Trim(ri.substr(0, 24)), "3.000");
    EXPECT_EQ(Trim(ri.substr(24)), "-4.000");
    // Radius and region flag: y, radius, flag each in its own field.
    const std::string circle = FormatCell(&f.r, 1, 3);
    ASSERT_EQ(circle.size(), 72u);
    EXPECT_EQ(Trim(circle.substr(24, 24)), "2.000");
    EXPECT_EQ(Trim(circle.substr(48)), "0");
    EXPECT_EQ(FormatCell(&f.r, 3, 1), "");  // past the trace's points
}

TEST(TableCells, PrefixScalesMagnitudeNotAngle) {
    Fixture f;
    f.lay.formats[2] = {{10, 1, 0, 5, 3}, 2};  // mV
    const std::string c = FormatCell(&f.r, 0, 2);
    EXPECT_EQ(Trim(c.substr(0, 24)), "707.1");
    EXPECT_EQ(Trim(c.substr(24)), "45.0");
}

TEST(TableCells, ValuesThatAreNotFinite) {
    const UnitFormat f{10, 3, 0, 0, 0};
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        const char* text;
    } cases[] = {{std::nan(""), "NAN"}, {inf, "Inf"},   {-inf, "-Inf"}, {1e31, "Inf"},
                 {-1e31, "-Inf"},       {9e36, "-Inf"}, {8e36, "-Inf"}, {1.5, "1.500"}};
    for (const auto& c : cases) EXPECT_EQ(Trim(FormatTableValue(c.v, f)), c.text) << c.v;
    Fixture fx;
    fx.re[1] = std::nan("");
    fx.lay.formats[2].representation = 2;
    EXPECT_EQ(FormatCell(&fx.r, 1, 2), "NAN");  // a complex cell too: one special value
}

// A value the column's places would round away, or show with fewer significant digits than its
// places, takes scientific form with as many digits after the point; others keep the fixed form.
TEST(TableCells, ValuesKeepTheirSignificantDigits) {
    const struct {
        double v;
        UnitFormat f;
        const char* text;
    } cases[] = {
        {0.25, {4, 2, 0, 0, 0}, "0.25"},           {0.0023, {4, 2, 0, 0, 0}, "2.30E-03"},
        {0.004, {4, 2, 0, 0, 0}, "4.00E-03"},      {0.06, {4, 2, 0, 0, 0}, "6.00E-02"},
        {123.456, {4, 2, 0, 0, 0}, "123.46"},      {0.0, {4, 2, 0, 0, 0}, "0.00"},
        {-0.0012, {10, 3, 0, 0, 0}, "-1.200E-03"}, {0.1234, {10, 3, 0, 0, 0}, "0.123"},
        {1e-12, {10, 0, 0, 0, 0}, "1E-12"},        {0.0012, {10, 3, 1, 0, 0}, "1.200E-03"},
        {0.0012, {10, 2, 0, 5, 3}, "1.20"},  // 1.2 mV: the prefix keeps its digits
    };
    for (const auto& c : cases) EXPECT_EQ(Trim(FormatTableValue(c.v, c.f)), c.text) << c.v;
}

TEST(TableCells, ReduceModuloKeepsFractionAndSign) {
    EXPECT_DOUBLE_EQ(ReduceModulo(370.5, 360), 10.5);
    EXPECT_DOUBLE_EQ(ReduceModulo(-725.25, 360), -5.25);
    EXPECT_DOUBLE_EQ(ReduceModulo(45, 360), 45);
}

TEST(TableTitles, PiecesUnitsAndSeparators) {
    Fixture f;
    EXPECT_EQ(BuildColumnTitle(&f.r, 0), "Frequency [GHz]");
    f.lay.formats[2].representation = 1;
    std::strcpy(f.t[1].noteText, "run 2");
    std::strcpy(f.t[1].sweepText, "L=3");
    EXPECT_EQ(BuildColumnTitle(&f.r, 2), "S21 ckt=a CKT=b \n L=3 \n Real, Imag \n run 2");
    f.lay.transposed = 1;
    std::strcpy(f.t[1].noteText, "");
    EXPECT_EQ(BuildColumnTitle(&f.r, 2), "S21 ckt=a CKT=b - L=3 - Real, Imag");
    f.lay.transposed = 0;
    f.lay.formats[3].representation = 2;
    EXPECT_EQ(BuildColumnTitle(&f.r, 3), "C \n Rad, Reg");
    EXPECT_EQ(GridTitleText("a\\b"), "a\\\\b");
    EXPECT_EQ(BuildColumnTitle(nullptr, 1), "");
}

TEST(TableTitles, FirstCktOnlyInAnyCase) {
    Fixture f;
    std::strcpy(f.t[0].name, "Ckt=a cKt=b");
    EXPECT_EQ(BuildColumnTitle(&f.r, 1), "ckt=a cKt=b");
}

TEST(TableText, CopyAllAlignsTitlesAndSubColumns) {
    Fixture f;
    f.r.traceCount = 2;  // X, a real and a complex trace in magnitude and angle
    f.lay.formats[2].representation = 2;
    const std::string text = TableText(&f.r);
    const std::string expect =
        "Frequency [GHz]   DB(S21)   S21 ckt=a CKT=b\r\n"
        "                              Mag       Ang\r\n"
        "           1.00     0.500   0.707    45.000\r\n"
        "           2.00    -1.000   1.000   180.000\r\n"
        "           3.00     3.000   5.000   -53.130";
    EXPECT_EQ(text, expect);
}

TEST(TableText, PlainBlockIsTabSeparatedOfOneWidth) {
    Fixture f;
    EXPECT_EQ(PlainTableText(&f.r, 0, 1, 0, 1), "  1.00\t 0.500\r\n  2.00\t-1.000\r\n");
}

TEST(TableText, BannerLinesAre92Wide) {
    const std::string b = TableBanner("\n", "12/27/26", "22:50:00");
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t nl = b.find('\n', at);
        EXPECT_EQ(nl - at, 92u) << i;
        at = nl + 1;
    }
    EXPECT_NE(b.find("TOLVEX CORPORATION"), std::string::npos);
    EXPECT_EQ(b.substr(b.size() - 93), std::string(92, '-') + "\n");
}

TEST(TableRows, LimitOf2500) {
    Fixture f;
    bool cut = true;
    f.t[0].pointCount = 2500;
    EXPECT_EQ(TableRowCount(&f.r, &cut), 2500);
    EXPECT_FALSE(cut);
    f.t[0].pointCount = 2501;
    EXPECT_EQ(TableRowCount(&f.r, &cut), 2500);
    EXPECT_TRUE(cut);
}

TEST(TableText, TransposedShowsColumnsAsRecordRows) {
    Fixture f;
    f.r.traceCount = 2;
    f.lay.formats[2].representation = 2;
    f.lay.transposed = 1;
    EXPECT_EQ(TransposedColumnCount(&f.r), 4);  // the titles and three rows
    EXPECT_EQ(TransposedCell(&f.r, 2, 0), "S21 ckt=a CKT=b - Mag, Ang");
    EXPECT_EQ(Trim(TransposedCell(&f.r, 1, 2)), "-1.000");  // record 1 (the first trace), row 1
    // No title lines; a complex record's values joined.
    EXPECT_EQ(TableText(&f.r),
              "           Frequency [GHz]            1.00             2.00             3.00\r\n"
              "                   DB(S21)           0.500           -1.000            3.000\r\n"
              "S21 ckt=a CKT=b - Mag, Ang   0.707, 45.000   1.000, 180.000   5.000, -53.130");
    // Without headers the titles' column is left out.
    EXPECT_EQ(PlainTableText(&f.r, 0, 1, 0, 2), "  1.00\t  2.00\r\n 0.500\t-1.000\r\n");
    // Rows past the 39th are not records.
    f.t[0].pointCount = f.t[1].pointCount = 60;
    EXPECT_EQ(TransposedColumnCount(&f.r), 1 + kTransposedRecords);
}

TEST(TableText, ColumnsCopiedInTheirDisplayOrder) {
    Fixture f;
    f.r.traceCount = 2;
    EXPECT_EQ(DataColumnAt(&f.r, 2), 2);  // a new layout: the data's own order
    for (int k = 0; k < kTableColumns; ++k) f.lay.order[k] = k;
    std::swap(f.lay.order[1], f.lay.order[2]);  // the complex trace shown before the real one
    EXPECT_EQ(DataColumnAt(&f.r, 1), 2);
    EXPECT_EQ(DataColumnAt(&f.r, 2), 1);
    const std::string text = TableText(&f.r);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Frequency [GHz]   S21 ckt=a CKT=b   DB(S21)");
    f.lay.order[3] = 1;  // not an order: ignored
    EXPECT_EQ(DataColumnAt(&f.r, 1), 1);
}

// The report dialog's edits of a table's map: a deleted response is marked and the later ones
// move down; a response replaced by several moves the later ones up; the end entry stays.
TEST(TableTraceMap, EditsFollowTheResponsesToTheirNewPlaces) {
    const struct {
        const char* edit;
        int index, count;
        std::vector<int> after;
    } cases[] = {
        {"delete", 1, 0, {0, -1, 1, -2}}, {"delete", 0, 0, {-1, 0, 1, -2}}, {"delete", -1, 0, {-1, -1, -1, -2}},
        {"shift", 0, 3, {0, 3, 4, -2}},   {"shift", 1, 1, {0, 1, 2, -2}},   {"shift", 2, 2, {0, 1, 2, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + std::to_string(c.index) + " " + std::to_string(c.count));
        std::vector<TraceMapEntry> map{{2, 0}, {1, 1}, {3, 2}, {0, kTraceMapEnd}};
        if (std::string(c.edit) == "delete")
            MarkTraceMapDeleted(map, c.index);
        else
            ShiftTraceMapIndexes(map, c.index, c.count);
        ASSERT_EQ(map.size(), c.after.size());
        for (size_t i = 0; i < map.size(); ++i) EXPECT_EQ(map[i].index, c.after[i]) << i;
        EXPECT_EQ(map[0].count, 2) << "the counts stay the old columns'";
    }
}

}  // namespace
