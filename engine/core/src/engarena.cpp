#include "engarena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "flatmap.h"
#include "sysmsg.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BRV_POISON(p, n)   ASAN_POISON_MEMORY_REGION(p, n)
#define BRV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BRV_POISON(p, n)   ((void)(p), (void)(n))
#define BRV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Slabs are aligned to their size, so that a block's slab is found from its address; the size of
// a huge page, so that a slab can be one.
constexpr size_t kSlabBytes = size_t{2} << 20;

struct alignas(16) Slab {
    size_t used;      // bytes cut from the slab, this header included
    size_t capacity;  // bytes of the slab
    size_t live;      // blocks not yet freed
    size_t dirty;     // bytes ever cut from the slab: the rest is still zero as it was mapped
};

// Each block follows a header naming its slab; the sanitizer preset poisons headers and the
// room no block holds, so that a block overrun is seen as it would be on the heap.
struct alignas(16) BlockHeader {
    Slab* slab;
    size_t bytes;
};

Slab* g_current = nullptr;
FlatMap g_slabs;  // the address of every slab

uint64_t slab_key(const void* p) { return reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kSlabBytes} - 1); }

// Pages mapped for a slab, aligned to the slab size: they come zero, so no block cut from them
// for the first time needs clearing. Huge pages are not asked for: on a busy machine the system
// makes them by compacting memory, which cost a large parse more than the faults it saved.
void* map_slab(size_t bytes) {
    const size_t span = bytes + kSlabBytes;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t at = (start + kSlabBytes - 1) & ~(uintptr_t{kSlabBytes} - 1);
    if (at > start) munmap(p, at - start);
    if (const size_t tail = start + span - (at + bytes)) munmap(reinterpret_cast<void*>(at + bytes), tail);
    return reinterpret_cast<void*>(at);
}

// Gives a slab's pages now, in one call where the system offers it, else page by page.
void prefault(void* slab) {
#if defined(MADV_POPULATE_WRITE)
    if (madvise(slab, kSlabBytes, MADV_POPULATE_WRITE) == 0) return;
#endif
    auto* p = static_cast<volatile char*>(slab);
    for (size_t at = 0; at < kSlabBytes; at += 4096) p[at] = 0;
}

// A large parse takes a fresh slab every few milliseconds, and the system's work of giving its
// pages (taking them, clearing them, charging them) is a third of the parse. A helper thread
// keeps a few slabs mapped and their pages given while the parse fills the current one (a few,
// so that a moment when the helper is not scheduled does not leave the parse without); the
// parse never waits for it: when none is ready a slab is mapped as before. The helper starts
// only once a parse holds a few slabs, so that small netlists start no thread.
class SlabMaker {
public:
    ~SlabMaker() {
        // A child of fork holds a copy of the helper's state but not its thread (its lock and
        // signal may even show waiters that do not exist there): it leaves them all be.
        if (!shared_ || owner_ != getpid()) return;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->stop = true;
        }
        shared_->wake.notify_one();
        worker_->join();
        delete worker_;
        for (auto& ready : shared_->ready)
            if (void* p = ready.exchange(nullptr)) munmap(p, kSlabBytes);
        delete shared_;
    }
    // A slab of the usual size mapped and prefaulted by the helper, or null.
    void* take() {
        if (!shared_) return nullptr;
        for (auto& ready : shared_->ready)
            if (void* p = ready.exchange(nullptr)) return p;
        return nullptr;
    }
    // Asks for the next slab (the helper starts on the first request). Never waits: while the
    // helper holds its lock the request is left to the next slab.
    void request() {
        if (!shared_) {
            try {
                shared_ = new Shared;
                worker_ = new std::thread(run, shared_);
            } catch (...) {
                delete shared_;
                shared_ = nullptr;
                return;  // no helper: slabs are mapped as they are needed
            }
            owner_ = getpid();
        }
        if (owner_ != getpid()) return;  // a child of fork: no helper
        std::unique_lock<std::mutex> lock(shared_->mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        shared_->wanted = true;
        lock.unlock();
        shared_->wake.notify_one();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool wanted = false, stop = false;
        std::atomic<void*> ready[4] = {};
    };
    static void run(Shared* s) {
        std::unique_lock<std::mutex> lock(s->mutex);
        for (;;) {
            s->wake.wait(lock, [s] { return s->wanted || s->stop; });
            if (s->stop) return;
            s->wanted = false;
            lock.unlock();
            // Only the helper fills the places, so one seen empty stays empty until filled.
            for (auto& ready : s->ready) {
                if (ready.load()) continue;
                void* p = map_slab(kSlabBytes);
                if (!p) break;
                prefault(p);
                ready.store(p);
            }
            lock.lock();
        }
    }
    Shared* shared_ = nullptr;
    std::thread* worker_ = nullptr;
    pid_t owner_ = 0;  // the process that started the helper
};

SlabMaker g_maker;
// Slabs held before the helper is asked for the next: a parse of a few thousand lines needs fewer.
constexpr size_t kSlabsBeforeHelper = 3;

// Slabs of the usual size whose blocks all went, kept for the next ones (up to a bound): their
// pages are in place already, and only what was cut from them needs clearing again.
constexpr size_t kSpareSlabs = 16;
Slab* g_spare[kSpareSlabs];
size_t g_spares = 0;

Slab* new_slab(size_t need) {
    const size_t bytes = (need + sizeof(Slab) + kSlabBytes - 1) & ~(kSlabBytes - 1);
    const bool spare = bytes == kSlabBytes && g_spares > 0;
    Slab* s = spare ? g_spare[--g_spares] : nullptr;
    if (!s && bytes == kSlabBytes && g_slabs.size() + 1 >= kSlabsBeforeHelper) {
        s = static_cast<Slab*>(g_maker.take());
        g_maker.request();
    }
    if (!s) s = static_cast<Slab*>(map_slab(bytes));
    if (!s) {
        SysReportMessage(EM_OUT_OF_MEMORY, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return nullptr;
    }
    try {
        g_slabs.insert(slab_key(s), 1);
    } catch (...) {
        if (spare)
            g_spare[g_spares++] = s;
        else
            munmap(s, bytes);
        SysReportMessage(EM_OUT_OF_MEMORY, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return nullptr;
    }
    s->used = sizeof(Slab);
    s->capacity = bytes;
    s->live = 0;
    if (!spare) s->dirty = sizeof(Slab);
    BRV_POISON(reinterpret_cast<char*>(s) + sizeof(Slab), bytes - sizeof(Slab));
    return s;
}

void drop_slab(Slab* s) {
    g_slabs.erase(slab_key(s));
    if (s->capacity == kSlabBytes && g_spares < kSpareSlabs) {
        g_spare[g_spares++] = s;
        return;
    }
    BRV_UNPOISON(s, s->capacity);
    munmap(s, s->capacity);
}

void* cut(Slab* s, size_t need, size_t bytes) {
    char* at = reinterpret_cast<char*>(s) + s->used;
    s->used += need;
    ++s->live;
    BRV_UNPOISON(at, sizeof(BlockHeader));
    *reinterpret_cast<BlockHeader*>(at) = {s, bytes};
    BRV_POISON(at, sizeof(BlockHeader));
    void* block = at + sizeof(BlockHeader);
    BRV_UNPOISON(block, bytes);  // its rounding stays poisoned
    // Only what an earlier block of the slab held needs clearing.
    char* const dirty = reinterpret_cast<char*>(s) + s->dirty;
    if (static_cast<char*>(block) < dirty)
        std::memset(block, 0, std::min(bytes, size_t(dirty - static_cast<char*>(block))));
    if (s->used > s->dirty) s->dirty = s->used;
    return block;
}

}  // namespace

void* eng_arena_alloc(size_t bytes) {
    const size_t need = sizeof(BlockHeader) + ((bytes + 15) & ~size_t{15});
    if (need > kSlabBytes - sizeof(Slab)) {
        // A block larger than a slab gets one of its own, never cut further: only a slab's first
        // slab-size bytes are known by address.
        Slab* s = new_slab(need);
        if (!s) return nullptr;
        return cut(s, need, bytes);
    }
    if (!g_current || g_current->capacity - g_current->used < need) {
        Slab* s = new_slab(need);
        if (!s) return nullptr;
        // The slab left behind goes when its last block goes.
        if (g_current && g_current->live == 0) drop_slab(g_current);
        g_current = s;
    }
    return cut(g_current, need, bytes);
}

void eng_arena_free(void* block) {
    if (!block) return;
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
    BRV_UNPOISON(header, sizeof(BlockHeader));
    Slab* s = header->slab;
    const size_t bytes = header->bytes;
    BRV_POISON(header, sizeof(BlockHeader));
    --s->live;
    if (s->live > 0) {
        // A freed block stays unusable until its slab goes.
        BRV_POISON(block, bytes);
        return;
    }
    if (s != g_current) {
        drop_slab(s);
        return;
    }
    // The slab in use starts again from its beginning.
    s->used = sizeof(Slab);
    BRV_POISON(reinterpret_cast<char*>(s) + sizeof(Slab), s->capacity - sizeof(Slab));
}

bool eng_arena_owns(const void* block) {
    if (!block) return false;
    // A block lies in the first slab-size bytes of its slab, and no heap block lies there.
    return g_slabs.find(slab_key(block)) != nullptr;
}

void eng_arena_or_heap_free(void* block) {
    if (eng_arena_owns(block))
        eng_arena_free(block);
    else
        std::free(block);
}

void* eng_arena_or_heap_resize(void* block, size_t bytes) {
    if (!eng_arena_owns(block)) return eng_realloc(block, static_cast<ptrdiff_t>(bytes));
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
    BRV_UNPOISON(header, sizeof(BlockHeader));
    const size_t old = header->bytes;
    BRV_POISON(header, sizeof(BlockHeader));
    void* moved = eng_malloc(static_cast<ptrdiff_t>(bytes));
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < bytes ? old : bytes);
    eng_arena_free(block);
    return moved;
}
