/*
 * Checks how a message number, a severity and up to three arguments become text, and how reported
 * texts wait in a pending list until a callback receives them. The report calls fill that list,
 * delivery passes it to collect, and collect copies the entries into g_delivered for the checks.
 * The allocation wrappers report their failures through the same list. The list, the collected
 * results and the parse counters are global, so the fixture empties the list before and after a
 * test, and the one test that uses the parse error counter resets it itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sysmsg.h"
#include "sysmsglist.h"

namespace {

// Holds its own copy of the text, so the checks do not depend on the list once it has been
// delivered.
struct Delivered {
    int kind;
    std::string text;
};
std::vector<Delivered> g_delivered;
int g_calls = 0;

// Appends rather than replaces, so g_delivered grows over several deliveries, while g_calls counts
// the deliveries that reached the callback.
int collect(SysMessageList* list) {
    ++g_calls;
    for (int i = 0; i < list->count; ++i) g_delivered.push_back({list->entries[i]->kind, list->entries[i]->text});
    return 0;
}

class SysMsg : public ::testing::Test {
protected:
    void SetUp() override {
        sys_msglist_clear();
        g_delivered.clear();
        g_calls = 0;
    }
    void TearDown() override { sys_msglist_clear(); }
    // Clears the earlier results first, so the return value holds this delivery alone; it is empty
    // when nothing was pending. g_calls is left as it is.
    std::vector<Delivered> deliver() {
        g_delivered.clear();
        sys_msglist_deliver(collect);
        return g_delivered;
    }
};

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by n is turned into a newline. Other backslashes, including
        // one at the end of the text, are copied unchanged.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

TEST_F(SysMsg, TableMatchesReference) {
    std::ifstream in(BRV_TEST_SOURCE_DIR "/core/tests/data/sysmsg_table.txt");
    ASSERT_TRUE(in) << "missing table fixture";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A row is number, kind letter and text, split by tabs. With tabs at 2 and 4, the kind is
        // character 3 and the text starts at 5.
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        int n = std::stoi(line.substr(0, t1));
        char kind = line[t1 + 1];
        std::string text = unescape(line.substr(t2 + 1));
        EXPECT_EQ(text, sys_message_text(n)) << "message " << n;
        EXPECT_EQ(kind == 'W' ? 4 : 8, sys_message_kind(n)) << "message " << n;
        ++rows;
    }
    // The exact row count keeps a shortened fixture from passing. Numbers from 222 up to the table
    // size must give the fallback text.
    EXPECT_EQ(222, rows);
    for (int n = 222; n < SYSMSG_TABLE_SIZE; ++n) EXPECT_STREQ("Undetermined error.", sys_message_text(n));
}

// kind is the severity asked for and kind_out the one reported back, which differ when the
// severity is 1, 2 or unknown. line_form asks for the line prefix even when line is 0.
struct FormatCase {
    int number, line;
    bool line_form;
    int kind;
    const char *s1, *s2, *s3;
    int kind_out;
    const char* text;
};

TEST_F(SysMsg, Formatting) {
    // With severity 1 the arguments themselves are the message. Trailing blanks go from the second
    // and third but not the first, so "a ", "b  " and "c " join to "a bc". A null argument reads
    // as empty text, and percent signs in an argument are printed as they stand.
    const FormatCase cases[] = {
        {500, 0, false, 8, nullptr, nullptr, nullptr, 8, "ERROR: Undetermined error."},
        {-1, 0, false, 8, nullptr, nullptr, nullptr, 8, "ERROR: Undetermined error."},
        {0, 0, false, 1, "Not enough parameters for element ", "RES     ", nullptr, 8,
         "Not enough parameters for element RES"},
        {0, 7, true, 1, "a ", "b  ", "c ", 8, "ERROR>>Line No: 7 ==> a bc"},
        {0, 0, true, 1, "x", nullptr, nullptr, 8, "ERROR>>Line No: 0 ==> x"},
        {16, 12, true, 4, "amp.dat ", nullptr, nullptr, 4, "WARNING>>Line No: 12 ==> Cannot find file amp.dat."},
        {16, 0, false, 4, "amp.dat", nullptr, nullptr, 4, "WARNING: Cannot find file amp.dat."},
        {26, 3, true, 8, "TOP     ", "5", nullptr, 8,
         "ERROR>>Line No: 3 ==> There's an illegal branch in system TOP at node 5."},
        {174, 0, false, 8, "a", "b", "c", 8, "ERROR: For parse a file - b - c"},
        {3, 0, false, 8, nullptr, nullptr, nullptr, 8, "ERROR: Invalid keyword: ''."},
        {3, 0, false, 8, "50%s%d", nullptr, nullptr, 8, "ERROR: Invalid keyword: '50%s%d'."},
        {16, 0, false, 3, "f", nullptr, nullptr, 8, "Unidentified error"},
        {16, 4, true, 0, "f", nullptr, nullptr, 8, "Unidentified error"},
        // Severity 2 takes the kind of the row: 62 is an error, 129 a warning.
        {62, 0, false, 2, nullptr, nullptr, nullptr, 8,
         "ERROR: The calculation you requested exceeds memory limitations."},
        {129, 9, true, 2, "FIR1", "TOP", nullptr, 4,
         "WARNING>>Line No: 9 ==> Unable to process the FIR1 inside the system TOP due to insufficient input samples."},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a kind left unset would show.
        int kind = -1;
        char* t = sys_format_message(c.number, c.line, c.line_form, c.kind, c.s1, c.s2, c.s3, &kind);
        ASSERT_NE(nullptr, t);
        EXPECT_STREQ(c.text, t) << "message " << c.number << " kind " << c.kind;
        EXPECT_EQ(c.kind_out, kind) << "message " << c.number << " kind " << c.kind;
        // The caller owns the returned text and releases it with free.
        std::free(t);
    }
}

TEST_F(SysMsg, LongArgumentsAreNotCut) {
    std::string big(5000, 'x');
    SysReportMessage(173, 0, 8, big.c_str(), big.c_str(), big.c_str());
    auto got = deliver();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("ERROR: For the element " + big + ", the value " + big + " assigned to the parameter " + big +
                  " is out of range.",
              got[0].text);
}

TEST_F(SysMsg, ReportFormsChooseLineByOperation) {
    // SysReportMessage picks the form by the line: 0 gives the plain prefix, 5 the line prefix.
    // SysReportLineMessage prints the line even when it is 0, and SysReportParseMessage takes it
    // from eng_parse_line.
    SysReportMessage(16, 0, 8, "a", nullptr, nullptr);
    SysReportMessage(16, 5, 8, "b", nullptr, nullptr);
    SysReportLineMessage(16, 0, 8, "c", nullptr, nullptr);
    eng_parse_line = 41;
    eng_parse_errors = 0;
    SysReportParseMessage(16, 4, "d", nullptr, nullptr);
    SysReportParseMessage(16, 4, "d", nullptr, nullptr);  // a duplicate still counts
    EXPECT_EQ(2, eng_parse_errors);
    auto got = deliver();
    // Five reports leave four entries, since the repeated d is counted as a parse error but not
    // listed twice.
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ("ERROR: Cannot find file a.", got[0].text);
    EXPECT_EQ("ERROR>>Line No: 5 ==> Cannot find file b.", got[1].text);
    EXPECT_EQ("ERROR>>Line No: 0 ==> Cannot find file c.", got[2].text);
    EXPECT_EQ("WARNING>>Line No: 41 ==> Cannot find file d.", got[3].text);
    EXPECT_EQ(4, got[3].kind);
    eng_parse_errors = 0;
}

TEST_F(SysMsg, ListDropsDuplicatesAndKeepsTwenty) {
    // Duplicates are judged by text alone, and the first one stays: the entry keeps kind 4
    // although 8 came later.
    sys_msglist_add(4, "same");
    sys_msglist_add(8, "same");
    EXPECT_EQ(1, sys_msglist_count());
    EXPECT_EQ(4, sys_msglist_entry(0)->kind);
    EXPECT_EQ(0, sys_msglist_entry(0)->reserved);
    sys_msglist_add(8, "sam");  // a prefix is a different text
    // With "same" and "sam" already listed, 18 places are left, so m0 to m17 are kept and m18 to
    // m24 are dropped.
    for (int i = 0; i < 25; ++i) sys_msglist_add(8, ("m" + std::to_string(i)).c_str());
    EXPECT_EQ(20, sys_msglist_count());
    EXPECT_EQ(nullptr, sys_msglist_entry(20));
    auto got = deliver();
    ASSERT_EQ(20u, got.size());
    EXPECT_EQ("sam", got[1].text);
    EXPECT_EQ("m17", got[19].text);
}

TEST_F(SysMsg, ListKeepsItsOwnCopy) {
    char buf[] = "original";
    sys_msglist_add(8, buf);
    buf[0] = 'X';
    EXPECT_STREQ("original", sys_msglist_entry(0)->text);
}

TEST_F(SysMsg, DeliveryHappensOnceAndOnlyWhenPending) {
    sys_msglist_deliver(collect);
    EXPECT_EQ(0, g_calls);
    SysReportMessage(90, 0, 8, nullptr, nullptr, nullptr);
    SysReportMessage(90, 0, 8, nullptr, nullptr, nullptr);
    sys_msglist_deliver(collect);
    // The first delivery emptied the list, so this one must not reach the callback.
    sys_msglist_deliver(collect);
    EXPECT_EQ(1, g_calls);
    ASSERT_EQ(1u, g_delivered.size());
    EXPECT_EQ(nullptr, sys_msglist_pending());
    // A new message after delivery opens a new list.
    SysReportMessage(90, 0, 8, nullptr, nullptr, nullptr);
    // Duplicates are only looked for among undelivered messages, so the text delivered above is
    // accepted again.
    EXPECT_EQ(1, sys_msglist_count());
}

TEST_F(SysMsg, AllocationWrappers) {
    // A size of zero or less gives null without a report, unlike a real allocation failure.
    EXPECT_EQ(nullptr, eng_malloc(0));
    EXPECT_EQ(nullptr, eng_malloc(-3));
    EXPECT_EQ(nullptr, eng_calloc(5, 0));
    EXPECT_EQ(0, sys_msglist_count());

    auto* z = static_cast<unsigned char*>(eng_calloc(16, 4));
    ASSERT_NE(nullptr, z);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(0, z[i]);
    z[0] = 7;
    auto* g = static_cast<unsigned char*>(eng_realloc(z, 4096));
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(7, g[0]);
    // A failed resize keeps the old block.
    const ptrdiff_t huge = PTRDIFF_MAX / 2;
    // On failure the old block still belongs to the caller, so g stays readable and has to be
    // freed below.
    EXPECT_EQ(nullptr, eng_realloc(g, huge));
    EXPECT_EQ(7, g[0]);
    std::free(g);
    void* fresh = eng_realloc(nullptr, 8);
    EXPECT_NE(nullptr, fresh);
    std::free(fresh);
    EXPECT_EQ(1, sys_msglist_count());

    EXPECT_EQ(nullptr, eng_malloc(huge));
    // The product of count and size does not fit in ptrdiff_t, so it must be refused and not wrap
    // round to a small block.
    EXPECT_EQ(nullptr, eng_calloc(huge, 16));
    auto got = deliver();
    ASSERT_EQ(1u, got.size());  // three failures, one kept copy
    EXPECT_EQ(8, got[0].kind);
    EXPECT_EQ("ERROR: The calculation you requested exceeds memory limitations.", got[0].text);
}

TEST_F(SysMsg, TextHelpers) {
    char a[] = "NAME    ";
    EXPECT_STREQ("NAME", eng_trim_right(a));
    char b[] = "   ";
    EXPECT_STREQ("", eng_trim_right(b));
    char c[] = "";
    // Compares pointers, not text: trimming works in place and returns the buffer it was given.
    EXPECT_EQ(c, eng_trim_right(c));
    EXPECT_EQ(nullptr, eng_trim_right(nullptr));
    char d[] = "ab\tc d ";
    EXPECT_STREQ("ab\tc d", eng_trim_right(d));
    char u[] = "mixer3p_{z}\xe9";
    // Only the letters a to z change; the byte 0xE9 passes through untouched.
    EXPECT_STREQ("MIXER3P_{Z}\xe9", eng_str_upper(u));
}

TEST_F(SysMsg, FreeListFreesBlocksAndArray) {
    // Must match the layout eng_free_list expects: a 32-bit count followed by a pointer to the
    // array of blocks.
    struct L {
        int32_t count;
        void** items;
    };
    auto* l = static_cast<L*>(std::malloc(sizeof(L)));
    l->count = 3;
    l->items = static_cast<void**>(std::malloc(3 * sizeof(void*)));
    for (int i = 0; i < 3; ++i) l->items[i] = std::malloc(10);
    eng_free_list(l);  // a leak or double free shows under a sanitizer build
    // An empty list without an array, and a null list, must both be accepted.
    auto* e = static_cast<L*>(std::malloc(sizeof(L)));
    e->count = 0;
    e->items = nullptr;
    eng_free_list(e);
    eng_free_list(nullptr);
}

}  // namespace
