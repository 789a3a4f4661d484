#include "edmem.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define NU_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NU_ASAN 1
#endif
#endif
#ifdef NU_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace nu_detail {
char* arena = nullptr;
std::uintptr_t arena_size = 1;  // 1 while there is none: no pointer passes as one of its blocks

void not_small_block(const void* p) {
    std::fprintf(stderr, "editor allocator: %p is not a small block\n", p);
    std::abort();
}
}  // namespace nu_detail

namespace {
NuOutOfMemoryHook g_hook = nullptr;
struct MemNode {
    void* block;
    MemNode* next;
};
MemNode* g_head = nullptr;

void* failed() {
    if (g_hook) g_hook();
    return nullptr;
}

// Small blocks (the design's records and most of its texts) come from pages of one size
// class each, with no header: a block's page tells its size, and a freed block goes on its
// class's free list for the next request of that size. The pages are cut in turn from one
// range of the address space reserved at the first request, so that the heap's own
// bookkeeping takes nothing from them, the page of a block is found by arithmetic and a
// block can be named by 32 bits (NuRef). Larger blocks come from the heap.
//
// Under the address sanitizer the bytes a request does not use are poisoned and freed blocks
// wait in a quarantine before they are given out again, so that overruns and uses after free
// are caught here too while a long run (a fuzzer's) still reuses its memory.
constexpr std::size_t kPageSize = 16 * 1024, kUnit = 4, kLargestSmall = 256;
constexpr std::size_t kClasses = kLargestSmall / kUnit;
constexpr std::size_t kCommitStep = 1024 * 1024;
// Four-byte units named by 32 bits; less when the system grants less.
constexpr std::uintptr_t kLargestArena = std::uintptr_t(1) << 34, kSmallestArena = std::uintptr_t(1) << 26;

// A freed block holds the next one of its list as 32 bits: the smallest blocks have four bytes.
struct FreeBlock {
    std::uint32_t next;
};
struct SizeClass {
    std::uint32_t free = 0;
    char* next = nullptr;  // untouched space of the newest page
    char* end = nullptr;
};
SizeClass g_classes[kClasses + 1];

struct Arena {
    bool tried = false;
    std::size_t used = kPageSize;          // bytes cut into pages; the first page is never used
    std::size_t committed = 0;             // bytes readable and writable from the start
    std::vector<std::uint8_t> page_class;  // by page number
} g_arena;

bool reserve() {
    g_arena.tried = true;
    for (std::uintptr_t size = kLargestArena; size >= kSmallestArena; size /= 2) {
        void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) continue;
        nu_detail::arena = static_cast<char*>(p);
        nu_detail::arena_size = size;
        g_arena.page_class.assign(1, 0);
        return true;
    }
    return false;
}

// A fresh page for the class, or null when the range is used up.
char* new_page(std::size_t cls) {
    if (!g_arena.tried && !reserve()) return nullptr;
    if (!nu_detail::arena || g_arena.used + kPageSize > nu_detail::arena_size) return nullptr;
    if (g_arena.used + kPageSize > g_arena.committed) {
        const std::size_t grow = std::min<std::size_t>(kCommitStep, nu_detail::arena_size - g_arena.committed);
        char* at = nu_detail::arena + g_arena.committed;
        if (::mprotect(at, grow, PROT_READ | PROT_WRITE) != 0) return nullptr;
#ifdef NU_ASAN
        ASAN_POISON_MEMORY_REGION(at, grow);
        __lsan_register_root_region(at, grow);
#endif
        g_arena.committed += grow;
    }
    char* page = nu_detail::arena + g_arena.used;
    g_arena.used += kPageSize;
    g_arena.page_class.push_back(static_cast<std::uint8_t>(cls));
    return page;
}

// The size class of a small block, or 0 for a block of the heap.
std::size_t class_of_block(const void* block) {
    const std::uintptr_t d =
        reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(nu_detail::arena);
    return nu_detail::arena && d < g_arena.used ? g_arena.page_class[d / kPageSize] : 0;
}

std::size_t class_of_size(std::size_t size, std::size_t grain) { return (size + grain - 1) / grain * (grain / kUnit); }

// A block of the class and whether it is fresh (never given out before, so still zero).
void* small_block(std::size_t cls, std::size_t size, bool* fresh) {
    SizeClass& c = g_classes[cls];
    void* b = nullptr;
    *fresh = false;
    if (c.free) {
        auto* f = static_cast<FreeBlock*>(nu_ref_target(c.free));
        c.free = f->next;
        b = f;
    } else {
        const std::size_t bytes = cls * kUnit;
        if (!c.next || c.next + bytes > c.end) {
            char* page = new_page(cls);
            if (!page) return nullptr;
            c.next = page;
            c.end = page + kPageSize;
        }
        b = c.next;
        c.next += bytes;
        *fresh = true;
    }
#ifdef NU_ASAN
    ASAN_UNPOISON_MEMORY_REGION(b, size);
#else
    (void)size;
#endif
    return b;
}

void* allocate(std::size_t size, std::size_t grain, bool clear) {
    if (size > kLargestSmall) return clear ? std::calloc(1, size) : std::malloc(size);
    bool fresh = false;
    void* b = small_block(class_of_size(size, grain), size, &fresh);
    if (b && clear && !fresh) std::memset(b, 0, size);
    return b;
}

void push_free(void* block, std::size_t cls) {
    auto* b = static_cast<FreeBlock*>(block);
    b->next = g_classes[cls].free;
    g_classes[cls].free = nu_ref_of(b);
}

#ifdef NU_ASAN
// Freed blocks, oldest first, poisoned until they leave for their free list.
constexpr std::size_t kQuarantineBytes = std::size_t(16) << 20;
std::deque<std::pair<void*, std::uint8_t>> g_quarantine;
std::size_t g_quarantined = 0;

void quarantine(void* block, std::size_t cls) {
    ASAN_POISON_MEMORY_REGION(block, cls * kUnit);
    g_quarantine.emplace_back(block, static_cast<std::uint8_t>(cls));
    g_quarantined += cls * kUnit;
    while (g_quarantined > kQuarantineBytes) {
        auto [old, old_cls] = g_quarantine.front();
        g_quarantine.pop_front();
        g_quarantined -= old_cls * kUnit;
        ASAN_UNPOISON_MEMORY_REGION(old, sizeof(FreeBlock));  // the link only
        push_free(old, old_cls);
    }
}
#endif

void release(void* block) {
    if (const std::size_t cls = class_of_block(block)) {
#ifdef NU_ASAN
        quarantine(block, cls);
#else
        push_free(block, cls);
#endif
        return;
    }
    std::free(block);
}
}  // namespace

void nu_set_oom_hook(NuOutOfMemoryHook hook) { g_hook = hook; }
NuOutOfMemoryHook nu_oom_hook() { return g_hook; }

void* nu_malloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = allocate(size, 8, false);
    return p ? p : failed();
}

void* nu_calloc(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0) return nullptr;
    if (count > SIZE_MAX / size) return failed();
    void* p = allocate(count * size, 8, true);
    return p ? p : failed();
}

void* nu_record_calloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = allocate(size, kUnit, true);
    return p ? p : failed();
}

void* nu_text_malloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = allocate(size, kUnit, false);
    return p ? p : failed();
}

void* nu_realloc(void* block, std::size_t size) {
    if (!block) return nu_malloc(size);
    if (size == 0) {
        release(block);
        return nullptr;
    }
    const std::size_t cls = class_of_block(block);
    if (!cls) {
        void* p = std::realloc(block, size);
        return p ? p : failed();
    }
    if (size <= kLargestSmall && class_of_size(size, 8) == cls) {
#ifdef NU_ASAN
        ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
        return block;
    }
    void* p = allocate(size, 8, false);
    if (!p) return failed();
#ifdef NU_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, cls * kUnit);
#endif
    std::memcpy(p, block, std::min<std::size_t>(size, cls * kUnit));
    release(block);
    return p;
}

void nu_free(void* block) {
    if (block) release(block);
}

std::size_t nu_small_bytes() { return g_arena.used - kPageSize; }

void memdump_add(void* block) {
    if (!block) return;
    auto* node = static_cast<MemNode*>(std::malloc(sizeof(MemNode)));
    if (!node) return;
    node->block = block;
    node->next = nullptr;
    MemNode** tail = &g_head;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
}

int memdump_remove(void* block) {
    for (MemNode** link = &g_head; *link; link = &(*link)->next) {
        if ((*link)->block == block) {
            MemNode* dead = *link;
            *link = dead->next;
            std::free(dead);
            return 1;
        }
    }
    return 0;
}

void memdump_free_all() {
    while (g_head) {
        MemNode* n = g_head;
        g_head = n->next;
        nu_free(n->block);
        std::free(n);
    }
}

namespace {
// The list of remembered blocks goes with the module that keeps it (a plug-in is unloaded and
// loaded again); the blocks themselves are the arena's.
struct RememberedListRelease {
    ~RememberedListRelease() {
        while (g_head) {
            MemNode* n = g_head;
            g_head = n->next;
            std::free(n);
        }
    }
} g_rememberedListRelease;
}  // namespace

std::size_t memdump_count() {
    std::size_t n = 0;
    for (MemNode* p = g_head; p; p = p->next) ++n;
    return n;
}
