#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "edmem.h"
#include "edutil.h"

TEST(KeywordTable, BucketsAndFirstMatch) {
    EXPECT_EQ(keytab_bucket("ab"), (2 * 97 + 98) % 91);
    // Characters from 128 up count as negative bytes; the modulo is taken of the unsigned hash.
    EXPECT_EQ(keytab_bucket("\xff"), int(0xffffffffu % 91));
    KeywordTable t = nullptr;
    ASSERT_NE(keytab_create(&t), nullptr);
    int one = 1, two = 2;
    keytab_add("x", &one, &t);
    keytab_add("x", &two, &t);
    std::int16_t found = 7;
    EXPECT_EQ(keytab_find("x", t, &found), &one);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(keytab_find("X", t, &found), nullptr);
    EXPECT_EQ(found, 0);
    static int released;
    released = 0;
    EXPECT_EQ(keytab_remove("x", &t, [](void*) { ++released; }), 1);
    EXPECT_EQ(keytab_find("x", t, &found), &two);
    EXPECT_EQ(keytab_remove("nope", &t, nullptr), 0);
    keytab_free(t, [](void*) { ++released; });
    EXPECT_EQ(released, 2);
    EXPECT_EQ(keytab_find("x", t, &found), nullptr);
    nu_free(t);
}

TEST(Lists, OrderAndRemoval) {
    List l = nullptr;
    int a, b, c;
    ASSERT_NE(list_append(&b, &l), nullptr);
    ASSERT_NE(list_append(&c, &l), nullptr);
    ASSERT_NE(list_push(&a, &l), nullptr);
    EXPECT_EQ(list_count(l), 3);
    EXPECT_EQ(list_nth(l, 0), &a);
    EXPECT_EQ(list_nth(l, 2), &c);
    EXPECT_EQ(list_nth(l, 3), nullptr);
    EXPECT_EQ(list_remove(&b, &l, nullptr), 1);
    EXPECT_EQ(list_remove(&b, &l, nullptr), 0);
    EXPECT_EQ(list_nth(l, 1), &c);
    list_free(l, nullptr);
}

TEST(Arrays, CopyAndCombine) {
    char x[] = "x", y[] = "y", z[] = "z";
    char* first[] = {x, y, nullptr};
    char* second[] = {z, nullptr};
    char** both = combine_arrays(first, second);
    ASSERT_NE(both, nullptr);
    EXPECT_STREQ(both[0], "x");
    EXPECT_STREQ(both[2], "z");
    EXPECT_EQ(both[3], nullptr);
    EXPECT_NE(both[0], x);
    char** copy = copy_array(both);
    EXPECT_STREQ(copy[1], "y");
    EXPECT_EQ(free_array(both), nullptr);
    free_array(copy);
}

TEST(Lookup, UniquePrefix) {
    const char* table[] = {"read", "redraw", "return", nullptr};
    struct {
        const char* word;
        int blind;
        int want;
    } cases[] = {{"re", 0, -1},  {"red", 0, 1}, {"read", 0, 0}, {"x", 0, -2},
                 {"RED", 0, -2}, {"RED", 1, 1}, {"", 0, -1}};
    for (auto& c : cases) EXPECT_EQ(stlookup(c.word, table, c.blind), c.want) << c.word;
    const char* exact[] = {"redrawarea", "redraw", nullptr};
    EXPECT_EQ(stlookup("redraw", exact, 0), 1);
    const char* empty[] = {nullptr};
    EXPECT_EQ(stlookup("a", empty, 0), -2);
}

TEST(Rounding, NextMultiple) {
    struct {
        int v, step, mode, want;
    } cases[] = {{7, 5, 0, 5},    {8, 5, 0, 10},  {7, 5, 1, 10},  {-7, 5, 1, -5}, {-7, 5, -1, -10}, {7, 5, 2, 5},
                 {-8, 5, 0, -10}, {-7, 5, 0, -5}, {10, 5, 0, 10}, {6, 4, 0, 8},   {-6, 4, 0, -8},   {-7, 5, 2, -5}};
    for (auto& c : cases)
        EXPECT_EQ(next_multiple(c.v, c.step, c.mode), c.want) << c.v << " " << c.step << " " << c.mode;
}

TEST(Trig, Table) {
    struct {
        int a, cos;
    } cases[] = {{0, 10000}, {90, 0}, {180, -10000}, {-60, 5000}, {360, 10000}, {420, 5000}};
    for (auto& c : cases) EXPECT_EQ(trig_cos(c.a), c.cos) << c.a;
    EXPECT_EQ(trig_sin(30), 5000);
    EXPECT_EQ(trig_sin(270), -10000);
    EXPECT_EQ(trig_sin(-90), -10000);
}

TEST(LineReader, LongLinesAndLastLine) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string longline(2000, 'q');
    std::fputs((longline + "\r\nsecond\nlast").c_str(), f);
    std::rewind(f);
    std::size_t n = 0;
    char* l = ugetline(f, UGETLINE_STRIP, &n);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(n, 2000u);
    EXPECT_EQ(std::string(l), longline);
    l = ugetline(f, 0, &n);
    EXPECT_STREQ(l, "second\n");
    char* copy = ugetline(f, UGETLINE_STRIP | UGETLINE_COPY, &n);
    EXPECT_STREQ(copy, "last");
    nu_free(copy);
    EXPECT_EQ(ugetline(f, UGETLINE_STRIP, &n), nullptr);
    std::fclose(f);
    EXPECT_EQ(ugetline(nullptr, 0, nullptr), nullptr);
}
