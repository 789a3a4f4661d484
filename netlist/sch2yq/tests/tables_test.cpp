// The netlisters' shared tables and lists: element keywords, data records, node numbers,
// model labels and generated data labels, circuit model names.
#include <gtest/gtest.h>

#include <cstring>

#include "datatab.h"
#include "elttab.h"
#include "labels.h"
#include "nlrun.h"
#include "sch2yq.h"

namespace {

TEST(Tables, ElementKeywords) {
    EXPECT_EQ(nl_element_count(), 311);
    struct Case {
        const char* name;
        int reserved;
    } cases[] = {{"RES", 1},  {"res", 1},      {"pi/4dqps", 1}, {"switch3", 1}, {".noi", 1},
                 {"ctrl", 1}, {"resistor", 0}, {"re", 0},       {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(nl_is_reserved(c.name), c.reserved) << c.name;
    // The system netlister's copy differs in a few rows only.
    const NlElement* yq = nl_find_element("bend", NlTable::Circuit);
    const NlElement* wz = nl_find_element("bend", NlTable::System);
    ASSERT_TRUE(yq && wz);
    EXPECT_EQ(yq->variants[0].code, "vh");
    EXPECT_EQ(wz->variants[0].code, "mr");
    EXPECT_STREQ(wz->variants[0].pair_values("medium"), "MS/SL");
    EXPECT_TRUE(wz->variants.back().code.empty());
    const NlElement* two = nl_find_element("two", NlTable::Circuit);
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(two->variants[1].pair_values("Device"), " ");  // a quoted blank stays
}

TEST(Tables, DataRecords) {
    struct Case {
        const char* keyword;
        int n, index;
    } cases[] = {{"freq", 3, 11}, {"FREQ", 1, 9},         {"sour", 11, 36}, {"sour", 12, -1}, {"ms", 1, 0},
                 {"imp", 1, 50},  {"toolongname", 1, -1}, {"", 1, -1},      {"exct", 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(FindDataRecord(c.keyword, c.n), c.index) << c.keyword << " " << c.n;
    const NlDataRecord& sine = nl_data_record(FindDataRecord("sour", 1));
    ASSERT_EQ(sine.count(), 9);
    EXPECT_STREQ(sine.params[0].name, "<");
    EXPECT_EQ(sine.params[1].kind, 100);
    EXPECT_STREQ(sine.params[8].name, "\n");
}

TEST(Tables, UnusedNodeNumbers) {
    const int taken[] = {3, 0, 7};
    struct Case {
        int candidate, want;
    } cases[] = {{0, -1}, {-3, -1}, {3, -1}, {7, -1}, {4, 4}, {1, 1}};
    for (const Case& c : cases) EXPECT_EQ(UnusedNodeNumber(c.candidate, taken, 3), c.want) << c.candidate;
    EXPECT_EQ(UnusedNodeNumber(3, taken, 0), 3);
}

TEST(Tables, ModelLabels) {
    nl_labels_reset();
    EXPECT_EQ(AddModelLabel(nullptr, "top", nullptr), 0);
    // The design's texts stay whole: the list keeps copies of their first words.
    char label[] = "sub1 extra";
    char subckt[] = "amp 2";
    EXPECT_EQ(AddModelLabel(label, subckt, nullptr), 1);
    EXPECT_STREQ(label, "sub1 extra");
    EXPECT_STREQ(subckt, "amp 2");
    ASSERT_NE(nl_model_labels(), nullptr);
    EXPECT_EQ(nl_model_labels()->label, "sub1");
    EXPECT_EQ(nl_model_labels()->subckt, "amp");
    EXPECT_EQ(AddModelLabel("SUB1", "x", nullptr), 1);  // known already, without case
    EXPECT_EQ(nl_model_labels()->next, nullptr);
    for (int i = 2; i <= 16; ++i) AddModelLabel(("s" + std::to_string(i)).c_str(), "top", nullptr);
    EXPECT_EQ(nl_model_label_blocks(), 1);
    AddModelLabel("s17", "top", nullptr);
    EXPECT_EQ(nl_model_label_blocks(), 2);
    EXPECT_EQ(nl_model_labels()->label, "s17");  // newest first
    EXPECT_EQ(nl_model_labels()->next->prev, nl_model_labels());
}

TEST(Tables, GeneratedLabelsStartAgainWithEachRun) {
    for (int run = 0; run < 2; ++run) {
        nl_labels_reset();
        for (const char* want : {"label0", "label1"}) {
            char* l = NewLabelName();
            EXPECT_STREQ(l, want);
            free(l);
        }
    }
}

TEST(Tables, CircuitModelNames) {
    EXPECT_EQ(FindModelIndex("res"), 1);
    EXPECT_EQ(FindModelIndex("RES"), -1);  // compared exactly, unlike the element keywords
    EXPECT_EQ(FindModelIndex("rcbpf"), 128);
    EXPECT_EQ(FindModelIndex("nothing"), -1);
    EXPECT_EQ(FindModelIndex("stateckta"), -1);
    EXPECT_EQ(KeywordSuppressed("tee", "mod"), 1);
    EXPECT_EQ(KeywordSuppressed("res", "mod"), 0);
}

}  // namespace
