// The parse arena: zero, aligned blocks that never overlap, whatever their sizes and the order in
// which they are freed (the sanitizer preset also sees a use after free or an overrun).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engarena.h"

namespace {

TEST(ArenaTest, BlocksAreZeroAlignedAndApart) {
    std::mt19937 random(7);
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4000; ++i) {
            // Mostly record sizes, now and then one larger than a slab.
            const size_t bytes = i % 997 == 5 ? (size_t{3} << 20) : 1 + random() % 900;
            auto* b = static_cast<unsigned char*>(eng_arena_alloc(bytes));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
            // Freeing through the owner test must find every block, small ones after a large one too.
            EXPECT_TRUE(eng_arena_owns(b));
            EXPECT_TRUE(std::all_of(b, b + bytes, [](unsigned char c) { return c == 0; }));
            std::memset(b, 0xA5, bytes);
            live.emplace_back(b, bytes);
        }
        std::sort(live.begin(), live.end());
        for (size_t i = 1; i < live.size(); ++i) EXPECT_LE(live[i - 1].first + live[i - 1].second, live[i].first);
        // Free most of them in a random order; the rest live on into the next round.
        std::shuffle(live.begin(), live.end(), random);
        const size_t keep = live.size() / 8;
        for (size_t i = keep; i < live.size(); ++i) eng_arena_or_heap_free(live[i].first);
        live.resize(keep);
    }
    for (auto& [b, bytes] : live) eng_arena_free(b);
    eng_arena_free(nullptr);
}

// A slab whose blocks all went is cut again from its start: what the old blocks held is cleared.
TEST(ArenaTest, BlocksOfASlabUsedAgainAreZero) {
    std::vector<unsigned char*> first;
    for (int i = 0; i < 100; ++i) {
        auto* b = static_cast<unsigned char*>(eng_arena_alloc(200));
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x5A, 200);
        first.push_back(b);
    }
    for (unsigned char* b : first) eng_arena_free(b);
    for (int i = 0; i < 200; ++i) {
        // Other sizes, so that blocks straddle where the old ones ended.
        const size_t bytes = 40 + size_t(i % 7) * 52;
        auto* b = static_cast<unsigned char*>(eng_arena_alloc(bytes));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(std::all_of(b, b + bytes, [](unsigned char c) { return c == 0; })) << i;
        std::memset(b, 0x5A, bytes);
        first.push_back(b);
    }
    for (size_t i = 100; i < first.size(); ++i) eng_arena_free(first[i]);
}

}  // namespace
