/*
 * Checks the element catalogue against two descriptions of it: the kEltList table, compared row by
 * row, and a hand-written set of records, compared field by field. The fixture builds the
 * catalogue before a test and frees it afterwards. Names pass through elt_make_key before a
 * lookup, and an entry's number serves both as its id and as its index. The last test adds user
 * models behind the built-in entries and takes them away again.
 */
#include <cstring>
#include <sstream>
#include <string>

#include "eltcat.h"
#include "eltlist.h"
#include "engtest.h"

namespace {

class CatalogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The base set-up has just cleared the message list, so the text printed here comes from
        // the build itself. A failure skips the test body, but TearDown still runs.
        ASSERT_EQ(elt_catalog_build(), 0) << (pending_messages().empty() ? "" : pending_messages()[0]);
    }
    void TearDown() override {
        elt_catalog_free();
        EngineTest::TearDown();
    }
    // Names lie end to end, padded with blanks to the entry's width, so a name is cut out by
    // position. For TWO (width 4), i = 1 takes characters 4 to 7, "MS11", and i = 0 takes "T   ",
    // trimmed to "T". An all-blank field gives an empty string, because npos + 1 wraps to 0.
    static std::string param_name(const CatalogEntry* e, int i) {
        std::string s(e->names + i * e->width, e->width);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(CatalogTest, EveryEntryMatchesTheElementList) {
    // The loop only proves that listed rows are in the catalogue; equal counts show that it holds
    // no others.
    ASSERT_EQ(elt_catalog_count(), ELT_BUILTIN_COUNT);
    for (const EltListRow& row : kEltList) {
        SCOPED_TRACE(row.name);
        const CatalogEntry* e = elt_catalog_entry(row.id);
        ASSERT_NE(e, nullptr);
        char key[9];
        elt_make_key(row.name, key);
        EXPECT_EQ(std::string(elt_catalog_name(row.id), 8), std::string(key, 8));
        EXPECT_EQ(e->id, row.id);
        EXPECT_EQ(e->model_kind, row.rf ? 1u : 9u);
        EXPECT_EQ(e->inputs, row.inputs);
        EXPECT_EQ(e->outputs, row.outputs);
        EXPECT_EQ(e->nodes, row.inputs + row.outputs);
        EXPECT_TRUE(e->family & ELT_FAMILY_MARK);
        std::istringstream params(row.params);
        std::string p;
        int i = 0;
        for (; params >> p; ++i) {
            const std::string name = p.substr(0, p.find('='));
            const std::string def = p.substr(p.find('=') + 1);
            // Must stop the test here: the lines below index the entry's arrays with i.
            ASSERT_LT(i, e->nparams);
            EXPECT_EQ(param_name(e, i), name);
            int unit = -1;
            double v = 0;
            // The default goes through the engine's own scanner, so a text with a unit suffix is
            // compared as a scaled number and a unit code.
            ASSERT_GT(eq_scan_with_unit(def.c_str(), &unit, &v), 0) << def;
            EXPECT_DOUBLE_EQ(e->defaults[i], v) << name;
            EXPECT_EQ(e->units[i], unit) << name;
            // Blanks around both texts make the search match whole words: "S11" is not found in "
            // MS11 PS11 ". The single word "all" makes every parameter of the row required.
            const std::string req = std::string(" ") + row.required + " ";
            const bool required = req == " all " || req.find(" " + name + " ") != std::string::npos;
            EXPECT_EQ(e->codes[i], required ? 1 : 2) << name;
        }
        // Catches parameters that the catalogue has beyond those in the row.
        EXPECT_EQ(i, e->nparams);
    }
}

TEST_F(CatalogTest, FullRecordsFieldByField) {
    // The family column leaves out ELT_FAMILY_MARK, which is added in the comparison below.
    struct Full {
        const char* name;
        int width, kind, id, in, out;
        uint32_t family, flags;
    } rows[] = {
        {"TWO", 4, 1, 1, 1, 1, 2, 0x600483},
        {"MIXER*", 4, 1, 2, 1, 1, 3, 0x6005A3},
        {"BLPF", 3, 1, 4, 1, 1, 3, 2},
        {"BBPF", 3, 1, 6, 1, 1, 3, 2},
        {"DELAY", 2, 1, 8, 1, 1, 1, 2},
        {"XFER*", 2, 1, 13, 1, 1, 0, 0x1000000},
        {"ONE", 0, 1, 14, 1, 0, 0, 0x80},
        {"BSRC", 4, 9, 21, 0, 1, 0, 0x100800},
        {"SINK", 0, 9, 36, 1, 0, 0, 0xAA8000},
        {"CAWGN", 4, 9, 45, 1, 1, 0x800, 0x600000},
        {"BERP", 4, 9, 63, 2, 0, 0, 0x882000},
        {"PP*", 4, 1, 105, 1, 1, 0, 0x1002000},
        {"RFILESRC", 11, 9, 129, 0, 1, 0, 0x100880},
        {"SP", 4, 9, 134, 1, 0, 0, 0xAAA000},
        {"FIR", 0, 9, 138, 1, 1, 0, 0x180080},
        {"OSC", 11, 9, 168, 0, 1, 0, 0x400800},
        {"VCA", 8, 9, 186, 2, 1, 0, 0x2600000},
    };
    for (const Full& r : rows) {
        SCOPED_TRACE(r.name);
        char key[9];
        elt_make_key(r.name, key);
        int i = elt_catalog_find(key);
        ASSERT_EQ(i, r.id);
        const CatalogEntry* e = elt_catalog_entry(i);
        EXPECT_EQ(e->width, r.width);
        EXPECT_EQ(static_cast<int>(e->model_kind), r.kind);
        EXPECT_EQ(e->inputs, r.in);
        EXPECT_EQ(e->outputs, r.out);
        EXPECT_EQ(e->family, r.family | ELT_FAMILY_MARK);
        EXPECT_EQ(e->flags, r.flags);
        EXPECT_EQ(e->reserved_count, 0);
    }
    // The nest entry.
    const CatalogEntry* nest = elt_catalog_entry(0);
    EXPECT_EQ(nest->model_kind, 0u);
    EXPECT_EQ(nest->flags, 0x400u);
    EXPECT_EQ(nest->nodes, 0);
    EXPECT_EQ(nest->nparams, 0);
    // Names text of TWO: fixed-width fields.
    EXPECT_EQ(std::string(elt_catalog_entry(1)->names, 16), "T   MS11PS11MS12");
}

TEST_F(CatalogTest, LookupRules) {
    char key[9];
    elt_make_key("COUPLER*", key);
    EXPECT_EQ(elt_catalog_find(key), 175);
    // This name has nine characters, one more than the eight compared in a key, and must still be
    // found.
    elt_make_key("SYNCBI95*", key);
    EXPECT_EQ(elt_catalog_find(key), 122);
    elt_make_key("nest", key);
    EXPECT_EQ(elt_catalog_find(key), -1);  // lower-case names are internal
    EXPECT_EQ(elt_catalog_is_known("res", 1), 1);
    // The second argument decides whether built-in names count: TWO is known with 1 and unknown
    // with 0, while the user model in the next test is known with 0.
    EXPECT_EQ(elt_catalog_is_known("TWO", 1), 1);
    EXPECT_EQ(elt_catalog_is_known("TWO", 0), 0);
    EXPECT_EQ(elt_catalog_name(-1), nullptr);
    EXPECT_EQ(elt_catalog_name(ELT_BUILTIN_COUNT), nullptr);
}

TEST_F(CatalogTest, UserEntriesGrowByDoubling) {
    EXPECT_EQ(elt_catalog_user_capacity(), 100);
    const char* names[] = {"gain"};
    const double defs[] = {2.0};
    const int32_t req[] = {1};
    const int32_t kinds[] = {2};
    // The first 100 models fill the initial capacity; the 101st, UM100, forces the growth to 200.
    for (int i = 0; i < 101; ++i) {
        EltUserModel m{};
        std::snprintf(m.name, sizeof m.name, "UM%d", i);
        m.inputs = 1;
        m.outputs = 0;
        m.input_kinds = kinds;
        m.domain = 2;
        m.nparams = 1;
        m.param_names = names;
        m.defaults = defs;
        m.required = req;
        ASSERT_EQ(elt_catalog_add_user("/models", &m), 1);
    }
    EXPECT_EQ(elt_catalog_user_capacity(), 200);
    EXPECT_EQ(elt_catalog_count(), ELT_BUILTIN_COUNT + 101);
    // User entries follow the built-in ones, so the last model added has index ELT_BUILTIN_COUNT +
    // 100.
    const CatalogEntry* e = elt_catalog_entry(ELT_BUILTIN_COUNT + 100);
    EXPECT_EQ(e->id, ELT_BUILTIN_COUNT + 100);
    EXPECT_EQ(e->model_kind, 10u | 32u);
    EXPECT_EQ(e->flags, EF_SINK | EF_PROBE);
    EXPECT_EQ(e->nparams, 2);
    // The entry has a NAME parameter besides the one declared, which is stored in upper case. Each
    // name fills 16 characters, so two names make 32.
    EXPECT_EQ(std::string(e->names, 32), "GAIN            NAME            ");
    EXPECT_EQ(elt_catalog_is_known("UM100", 0), 1);
    elt_catalog_free_user();
    EXPECT_EQ(elt_catalog_count(), ELT_BUILTIN_COUNT);
}

}  // namespace
