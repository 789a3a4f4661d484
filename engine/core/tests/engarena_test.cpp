// The parse arena: zero, aligned blocks that never overlap, whatever their sizes and the order in
// which they are freed (the sanitizer preset also sees a use after free or an overrun).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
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

// About twenty slabs of blocks, each zero, apart from the others and found by address; false at
// the first that is not.
bool many_slabs_are_sound() {
    constexpr size_t kBytes = 1000;
    std::vector<unsigned char*> blocks;
    bool sound = true;
    for (int i = 0; i < 40000 && sound; ++i) {
        auto* b = static_cast<unsigned char*>(eng_arena_alloc(kBytes));
        sound = b && eng_arena_owns(b) && std::all_of(b, b + kBytes, [](unsigned char c) { return c == 0; });
        if (!b) break;
        std::memset(b, 0xC3, kBytes);
        blocks.push_back(b);
    }
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i) sound &= blocks[i - 1] + kBytes <= blocks[i];
    for (unsigned char* b : blocks) eng_arena_free(b);
    return sound;
}

// A parse of many slabs takes some that a helper made ahead: they are the arena's like any other,
// in a first large parse and in the next.
TEST(ArenaTest, ManySlabsAreZeroApartAndOwned) {
    EXPECT_TRUE(many_slabs_are_sound());
    EXPECT_TRUE(many_slabs_are_sound());
}

// A child forked while the helper runs has no helper: it makes its slabs itself and exits (its
// static objects torn down) without waiting for a thread it does not have.
TEST(ArenaTest, AForkedChildMakesItsSlabsAndExits) {
    ASSERT_TRUE(many_slabs_are_sound());  // the helper has started
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(many_slabs_are_sound() ? 0 : 1);
    int status = -1;
    pid_t done = 0;
    for (int waited = 0; waited < 600 && done == 0; ++waited) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) usleep(50000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not exit";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
