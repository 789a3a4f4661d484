// The netlister's reading of the engine's catalogue records and its part lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "sch2wz.h"

namespace {

TEST(Catalog, PartLookup) {
    // "two" and "TWO" must give the same record, so the lookup ignores case. "amp" has no entry of
    // its own here and answers like an unknown name, with CAT_NONE and -1.
    struct Case {
        const char* part;
        int kind, index;
    } cases[] = {{"two", CAT_RECORD, 0}, {"TWO", CAT_RECORD, 0},   {"res", CAT_RF, 1},
                 {"cvg", CAT_RF, 20},    {"trl", CAT_RF, 25},      {"mui", CAT_RF, 76},
                 {"amp", CAT_NONE, -1},  {"bsrc", CAT_RECORD, 20}, {"nothing", CAT_NONE, -1}};
    for (int round = 0; round < 2; ++round)  // the second round answers from the cache where it can
        for (const Case& c : cases) {
            SCOPED_TRACE(c.part);
            // Preset to a value no case expects, so a lookup that leaves kind unset fails the
            // comparison below.
            int kind = -7;
            EXPECT_EQ(FindCatalogEntry(c.part, &kind), c.index);
            EXPECT_EQ(kind, c.kind);
        }
}

// The sums over all 190 records catch a shift in the parsing that the checks of TWO and BSRC alone
// could miss.
TEST(Catalog, RecordsAsTheEngineWritesThem) {
    ParseElementCatalog();
    int total = 0, digital = 0;
    for (int i = 0; i < 190; ++i) {
        total += CatalogRecordAt(i).nparams;
        digital += (CatalogRecordAt(i).family & 0x8) ? 1 : 0;
    }
    EXPECT_EQ(total, 497);
    EXPECT_GT(digital, 100);
    const CatalogRecord& two = CatalogRecordAt(0);
    EXPECT_STREQ(two.name, "TWO");
    EXPECT_EQ(two.width, 4);
    ASSERT_EQ(two.nparams, 13);
    // Names keep their padding to four characters in the catalogue; the writer cuts it off.
    EXPECT_EQ(CatalogParamAt(two.firstParam).name, "T   ");
    EXPECT_EQ(CatalogParamAt(two.firstParam).def, "0KEL");
    EXPECT_EQ(CatalogParamAt(two.firstParam + 1).name, "MS11");
    EXPECT_EQ(CatalogParamAt(two.firstParam + 12).name, "PSAT");
    EXPECT_EQ(CatalogParamAt(two.firstParam + 12).type, 2);
    const CatalogRecord& bsrc = CatalogRecordAt(20);
    EXPECT_STREQ(bsrc.name, "BSRC");
    EXPECT_EQ(bsrc.family & 0x8, 0x8u);
    EXPECT_EQ(CatalogParamAt(bsrc.firstParam + 1).name, "BR  ");
    EXPECT_EQ(CatalogParamAt(bsrc.firstParam + 1).type, 1);
}

// A mixed run of line feeds and carriage returns counts as one break, so empty lines are never
// returned. After the last line, here "c", the result is null.
TEST(Catalog, NextLineSkipsLineEndRuns) {
    const char text[] = "a\n\r\n\rb\nc";
    const char* b = NextCatalogLine(text);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b, 'b');
    EXPECT_EQ(*NextCatalogLine(b), 'c');
    EXPECT_EQ(NextCatalogLine(NextCatalogLine(b)), nullptr);
}

}  // namespace
