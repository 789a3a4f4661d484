#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "edmem.h"
#include "edstring.h"

namespace {
int g_hook_calls = 0;
void count_hook() { ++g_hook_calls; }

struct HookGuard {
    HookGuard() {
        g_hook_calls = 0;
        nu_set_oom_hook(count_hook);
    }
    ~HookGuard() { nu_set_oom_hook(nullptr); }
};
}  // namespace

TEST(Allocator, ZeroSizesAreNullWithoutHook) {
    HookGuard g;
    EXPECT_EQ(nu_malloc(0), nullptr);
    EXPECT_EQ(nu_calloc(0, 8), nullptr);
    EXPECT_EQ(nu_calloc(8, 0), nullptr);
    EXPECT_EQ(g_hook_calls, 0);
}

TEST(Allocator, RefusedRequestCallsHookAndKeepsOldBlock) {
    HookGuard g;
    EXPECT_EQ(nu_malloc(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(nu_calloc(SIZE_MAX / 4, 16), nullptr);
    EXPECT_EQ(g_hook_calls, 2);
    char* p = static_cast<char*>(nu_malloc(4));
    std::memcpy(p, "abc", 4);
    EXPECT_EQ(nu_realloc(p, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(g_hook_calls, 3);
    EXPECT_STREQ(p, "abc");  // still ours
    p = static_cast<char*>(nu_realloc(p, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(nu_realloc(p, 0), nullptr);  // freed
    void* q = nu_realloc(nullptr, 10);
    EXPECT_NE(q, nullptr);
    nu_free(q);
    nu_free(nullptr);
}

// Blocks of every size keep their bytes apart and across a reallocation; a cleared block is
// cleared also when it reuses a freed one.
TEST(Allocator, BlocksKeepTheirBytesWhateverTheirSize) {
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t size = 1; size <= 700; size += 7) {
        auto* b = static_cast<unsigned char*>(nu_malloc(size));
        ASSERT_NE(b, nullptr);
        std::memset(b, int(size & 0xFF), size);
        blocks.emplace_back(b, size);
    }
    for (auto& [b, size] : blocks) {
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(b[i], size & 0xFF) << size;
        const std::size_t grown = size * 3 + 5;
        b = static_cast<unsigned char*>(nu_realloc(b, grown));
        ASSERT_NE(b, nullptr);
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(b[i], size & 0xFF) << size;
        nu_free(b);
    }
    for (std::size_t size : {8u, 40u, 128u, 300u}) {
        auto* dirty = static_cast<unsigned char*>(nu_malloc(size));
        std::memset(dirty, 0xAB, size);
        nu_free(dirty);
        auto* clean = static_cast<unsigned char*>(nu_calloc(1, size));
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(clean[i], 0) << size;
        nu_free(clean);
    }
}

// Texts and records get blocks of four-byte steps: a freed one, reused, must not spill into
// its neighbours, and a record with eight-byte fields stays aligned for them.
TEST(Allocator, FourByteBlocksStayApartThroughReuse) {
    struct Case {
        bool record;
        std::size_t size, align;
    } cases[] = {{false, 1, 4}, {false, 3, 4}, {false, 6, 4}, {false, 13, 4},
                 {true, 12, 4}, {true, 20, 4}, {true, 24, 8}, {true, 96, 8}};
    for (const Case& c : cases) {
        auto get = [&] {
            return static_cast<unsigned char*>(c.record ? nu_record_calloc(c.size) : nu_text_malloc(c.size));
        };
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 64; ++i) {
            unsigned char* b = get();
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % c.align, 0u) << c.size;
            std::memset(b, i + 1, c.size);
            blocks.push_back(b);
        }
        for (std::size_t i = 0; i < blocks.size(); i += 2) nu_free(blocks[i]);
        for (std::size_t i = 0; i < blocks.size(); i += 2) {
            blocks[i] = get();
            if (c.record) {
                for (std::size_t k = 0; k < c.size; ++k) ASSERT_EQ(blocks[i][k], 0) << c.size;
            }
            std::memset(blocks[i], 0xEE, c.size);
        }
        for (std::size_t i = 1; i < blocks.size(); i += 2)
            for (std::size_t k = 0; k < c.size; ++k) ASSERT_EQ(blocks[i][k], i + 1) << c.size << " " << i;
        for (unsigned char* b : blocks) nu_free(b);
    }
}

// A long run of reads (a fuzzer's, an editing session's) frees as much as it takes: freed blocks
// come back, under the sanitizer too once they have waited out its quarantine.
TEST(Allocator, FreedBlocksServeALongRun) {
    const std::size_t before = nu_small_bytes();
    std::vector<void*> batch(1000);
    for (int round = 0; round < 1000; ++round) {  // 100 MB taken and given back in all
        for (void*& b : batch) ASSERT_NE(b = nu_text_malloc(100), nullptr);
        for (void* b : batch) nu_free(b);
    }
    EXPECT_LT(nu_small_bytes() - before, std::size_t(32) << 20);
}

TEST(Allocator, LinksOfThirtyTwoBitsNameSmallBlocksOnly) {
    struct Rec {
        std::int32_t v;
        NuRef<Rec> next;
    };
    auto* a = static_cast<Rec*>(nu_record_calloc(sizeof(Rec)));
    auto* b = static_cast<Rec*>(nu_record_calloc(sizeof(Rec)));
    EXPECT_EQ(sizeof(Rec), 8u);
    EXPECT_EQ(a->next, nullptr);
    a->next = b;
    b->v = 7;
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a->next->v, 7);
    a->next = nullptr;
    EXPECT_FALSE(a->next);
    nu_free(a);
    nu_free(b);
    Rec outside{};
    EXPECT_DEATH(outside.next = &outside, "not a small block");
}

TEST(Allocator, RememberedBlocksFreedTogether) {
    memdump_free_all();
    void* a = nu_malloc(8);
    void* b = nu_malloc(8);
    memdump_add(a);
    memdump_add(nullptr);
    memdump_add(b);
    EXPECT_EQ(memdump_count(), 2u);
    memdump_remove(a);
    memdump_remove(a);  // not there any more: nothing
    EXPECT_EQ(memdump_count(), 1u);
    nu_free(a);
    memdump_free_all();
    EXPECT_EQ(memdump_count(), 0u);
}

TEST(Strings, ItoaBases) {
    char buf[40];
    EXPECT_STREQ(string_itoa(-42, buf, 10), "-42");
    EXPECT_STREQ(string_itoa(-1, buf, 16), "ffffffff");
    EXPECT_STREQ(string_itoa(5, buf, 1), "");
    EXPECT_STREQ(string_itoa(35, buf, 36), "z");
    EXPECT_STREQ(string_itoa(0, buf, 2), "0");
}

TEST(Strings, Fields) {
    struct {
        int n;
        const char* want;
    } cases[] = {{1, "a"}, {3, ""}, {4, "d"}, {5, nullptr}, {0, nullptr}};
    for (auto& c : cases) {
        char* f = string_field("a,b,,d", ',', c.n);
        if (c.want) {
            ASSERT_NE(f, nullptr) << c.n;
            EXPECT_STREQ(f, c.want);
        } else {
            EXPECT_EQ(f, nullptr) << c.n;
        }
        nu_free(f);
    }
}

TEST(Strings, BoundedFormatter) {
    char buf[64];
    EXPECT_EQ(string_nsprintf(buf, 6, "%5d", -12), 5);
    EXPECT_STREQ(buf, "  -12");
    string_nsprintf(buf, sizeof buf, "%-4s|", "ab");
    EXPECT_STREQ(buf, "ab  |");
    string_nsprintf(buf, sizeof buf, "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(buf, "(NULL)");
    EXPECT_EQ(string_nsprintf(buf, sizeof buf, "x=%f y%d", 7), 6);
    EXPECT_STREQ(buf, "x=f y7");  // %f takes no argument
    EXPECT_EQ(string_nsprintf(buf, sizeof buf, "a%5.2d", 3), -1);
    EXPECT_STREQ(buf, "a");
    string_nsprintf(buf, sizeof buf, "%u", 4000000000u);
    EXPECT_STREQ(buf, "4000000000");
    string_nsprintf(buf, sizeof buf, "[%+d][% d][%05d][%*d][%%]", 3, 4, -7, 3, 1);
    EXPECT_STREQ(buf, "[+3][ 4][-0007][  1][%]");
    EXPECT_EQ(string_nsprintf(buf, sizeof buf, "%- %"), -1);
    EXPECT_EQ(string_nsprintf(buf, sizeof buf, "ab%"), -1);
    EXPECT_EQ(string_nsprintf(buf, 1, "abc"), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(string_nsprintf(buf, 4, "abcdef"), 3);
    EXPECT_STREQ(buf, "abc");
}

TEST(Strings, CompareAndClassify) {
    EXPECT_LT(string_cmpi("abc", "ABD"), 0);
    EXPECT_EQ(string_cmpi("Hello", "hELLO"), 0);
    EXPECT_EQ(string_ncmpi("abcx", "ABCY", 3), 0);
    EXPECT_NE(string_ncmpi("abcx", "ABCY", 4), 0);
    EXPECT_EQ(string_is_identifier("_a1"), 1);
    EXPECT_EQ(string_is_identifier("1a"), 0);
    EXPECT_EQ(string_is_identifier(""), 0);
    EXPECT_EQ(string_is_identifier("a.b"), 0);
    EXPECT_EQ(string_char_in_set('m', "a-z"), 1);
    EXPECT_EQ(string_char_in_set('-', "a-z"), 0);
    EXPECT_EQ(string_char_in_set('-', "+-"), 1);
    EXPECT_EQ(string_char_in_set(0, "a-z"), 0);
}

TEST(Strings, CopiesAndJoins) {
    char buf[6];
    char* out = buf;
    EXPECT_EQ(string_concat_into("abc", "defgh", &out, sizeof buf), 5u);
    EXPECT_STREQ(buf, "abcde");
    // The second text may lie inside the output.
    std::strcpy(buf, "xy");
    out = buf;
    EXPECT_EQ(string_concat_into("ab", buf, &out, sizeof buf), 4u);
    EXPECT_STREQ(buf, "abxy");
    char* fresh = nullptr;
    EXPECT_EQ(string_copy_into("hello", &fresh, 0), 5u);
    EXPECT_STREQ(fresh, "hello");
    nu_free(fresh);
    EXPECT_EQ(string_alloc_concat("a", nullptr), nullptr);
    char list[8] = "ab";
    EXPECT_EQ(string_ncat_list(list, sizeof list, 100, "cd", "efghij", nullptr), 7u);
    EXPECT_STREQ(list, "abcdefg");
    EXPECT_EQ(string_ncpy_list(list, sizeof list, 3, "xy", "zw", nullptr), 3u);
    EXPECT_STREQ(list, "xyz");
    char text[] = "key=value";
    EXPECT_STREQ(string_split_at(text, "=:"), "value");
    EXPECT_STREQ(text, "key");
    const char* s = "a.b.c";
    EXPECT_EQ(string_nth_char(s, '.', 2), s + 3);
    EXPECT_EQ(string_nth_char(s, 0, 1), s + 5);
    EXPECT_EQ(string_nth_char(s, '.', 3), nullptr);
    EXPECT_EQ(string_find_char_back(s, s + 3, '.'), s + 1);
    EXPECT_EQ(string_find_char_back(s, s + 1, '.'), nullptr);
}
