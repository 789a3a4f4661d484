#pragma once
// A map from 64-bit keys to 64-bit values in one open-addressed array: no allocation per entry,
// so that indexing hundreds of thousands of names or records stays linear and cache-friendly.
// Key 0 is reserved (never stored).
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Storage for a large table: whole huge pages where the system gives them, so that looking up
// keys spread over many megabytes does not miss the address cache at nearly every key.
template <class T>
struct TableAllocator {
    using value_type = T;
    static constexpr size_t kHuge = size_t{2} << 20;
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) {}
    static size_t mapped(size_t n) { return (n * sizeof(T) + kHuge - 1) & ~(kHuge - 1); }
    T* allocate(size_t n) {
        if (n * sizeof(T) < 2 * kHuge) return static_cast<T*>(::operator new(n * sizeof(T)));
        const size_t bytes = mapped(n), span = bytes + kHuge;
        void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(p), at = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
        if (at > start) munmap(p, at - start);
        if (const size_t tail = start + span - (at + bytes)) munmap(reinterpret_cast<void*>(at + bytes), tail);
        madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(at);
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) < 2 * kHuge)
            ::operator delete(p);
        else
            munmap(p, mapped(n));
    }
    template <class U>
    bool operator==(const TableAllocator<U>&) const {
        return true;
    }
};

class FlatMap {
public:
    // The value of key, or null when absent.
    uint64_t* find(uint64_t key) {
        if (key == 0 || slots_.empty()) return nullptr;
        for (size_t i = start(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (slots_[i].key == 0) return nullptr;
        }
    }
    // Inserts key with value unless present; true when inserted. *out points at the stored value.
    bool insert(uint64_t key, uint64_t value, uint64_t** out = nullptr) {
        if (key == 0) return false;
        if ((used_ + 1) * 4 > slots_.size() * 3) grow();
        for (size_t i = start(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) {
                if (out) *out = &slots_[i].value;
                return false;
            }
            if (slots_[i].key == 0) {
                slots_[i] = {key, value};
                ++used_;
                if (out) *out = &slots_[i].value;
                return true;
            }
        }
    }
    void erase(uint64_t key) {
        if (key == 0 || slots_.empty()) return;
        size_t i = start(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == 0) return;
            i = (i + 1) & mask_;
        }
        // Backward-shift deletion keeps every probe sequence unbroken.
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].key == 0) break;
            const size_t home = start(slots_[j].key);
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {0, 0};
        --used_;
    }
    // Empties the map and keeps its array (freeing a large array makes the allocator consolidate).
    void reset() {
        for (Slot& s : slots_) s = {0, 0};
        used_ = 0;
    }
    void clear() {
        slots_.clear();
        slots_.shrink_to_fit();
        used_ = 0;
        mask_ = 0;
    }
    size_t size() const { return used_; }
    // Starts loading the slot where a search for key begins: a table of hundreds of thousands of
    // keys misses the caches, and a reader that knows a key early hides the miss behind its work.
    // Inlined always: the compiler takes a function that only prefetches for one without effect
    // and drops the calls to it.
    [[gnu::always_inline]] void prefetch(uint64_t key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[start(key)]);
    }
    // Room for n keys without growing.
    void reserve(size_t n) {
        size_t want = slots_.empty() ? 64 : slots_.size();
        while (n * 4 > want * 3) want *= 2;
        if (want > slots_.size()) rehash(want);
    }

private:
    struct Slot {
        uint64_t key;
        uint64_t value;
    };
    size_t start(uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<size_t>(key) & mask_;
    }
    void grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }
    void rehash(size_t size) {
        std::vector<Slot, TableAllocator<Slot>> old;
        old.swap(slots_);
        slots_.assign(size, Slot{0, 0});
        mask_ = slots_.size() - 1;
        used_ = 0;
        for (const Slot& s : old)
            if (s.key) insert(s.key, s.value);
    }
    std::vector<Slot, TableAllocator<Slot>> slots_;
    size_t used_ = 0;
    size_t mask_ = 0;
};

inline uint64_t flat_key(const void* p) { return reinterpret_cast<uintptr_t>(p); }
