// The engine's open-addressed map at the sizes a large netlist gives it: a table of several
// megabytes takes storage mapped apart, and growing, erasing, resetting and clearing it keep every
// key (the sanitizer preset also sees storage freed with the wrong size or used after it went).
#include <gtest/gtest.h>

#include <cstdint>

#include "flatmap.h"

namespace {

uint64_t key_of(uint64_t i) { return 0x10000 + 48 * i; }  // spaced like records of an arena

TEST(FlatMapTest, ManyKeysSurviveGrowthErasureAndClearing) {
    FlatMap m;
    m.reserve(1000);
    constexpr uint64_t kKeys = 400000;  // past the size whose table is mapped apart, while growing
    for (uint64_t i = 0; i < kKeys; ++i) ASSERT_TRUE(m.insert(key_of(i), i));
    EXPECT_EQ(m.size(), kKeys);
    EXPECT_FALSE(m.insert(key_of(5), 99));
    for (uint64_t i = 0; i < kKeys; i += 2) m.erase(key_of(i));
    for (uint64_t i = 0; i < kKeys; ++i) {
        const uint64_t* v = m.find(key_of(i));
        if (i % 2) {
            ASSERT_NE(v, nullptr) << i;
            EXPECT_EQ(*v, i);
        } else {
            EXPECT_EQ(v, nullptr) << i;
        }
    }
    m.reset();
    EXPECT_EQ(m.find(key_of(1)), nullptr);
    m.clear();
    m.reserve(kKeys);
    for (uint64_t i = 0; i < kKeys; ++i) m.insert(key_of(i), i + 1);
    EXPECT_EQ(*m.find(key_of(kKeys - 1)), kKeys);
}

}  // namespace
