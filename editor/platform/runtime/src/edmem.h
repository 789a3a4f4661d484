#pragma once
// The editors' allocator: small blocks from pages of their size in one reserved range of the
// address space, larger ones from the standard heap, one out-of-memory hook, and a list of
// blocks that live until the plug-in ends. Blocks go back through nu_free only. One thread
// (the user interface's) allocates.
#include <cstddef>
#include <cstdint>

using NuOutOfMemoryHook = void (*)();

// Called (when set) before a failing allocation returns null.
void nu_set_oom_hook(NuOutOfMemoryHook hook);
NuOutOfMemoryHook nu_oom_hook();

[[nodiscard]] void* nu_malloc(std::size_t size);
[[nodiscard]] void* nu_calloc(std::size_t count, std::size_t size);
[[nodiscard]] void* nu_realloc(void* block, std::size_t size);
void nu_free(void* block);
// A cleared block for one record of `size` bytes (its sizeof): aligned to 8 when the size is a
// multiple of 8, else to 4, so that a record of four-byte fields takes no padding.
[[nodiscard]] void* nu_record_calloc(std::size_t size);
// A block for `size` bytes of text: aligned to 4 only.
[[nodiscard]] void* nu_text_malloc(std::size_t size);

// Bytes of the address space that small blocks take (their pages, whole).
std::size_t nu_small_bytes();

void memdump_add(void* block);
// 1 when the block was remembered (and is no longer), else 0.
int memdump_remove(void* block);
void memdump_free_all();
// Number of remembered blocks (for tests).
std::size_t memdump_count();

// Small blocks all lie in one range, so a block can be named by 32 bits: its distance from
// the range's start in four-byte units, 0 for none. Records link to each other this way,
// which halves their links on a 64-bit machine.
namespace nu_detail {
extern char* arena;
extern std::uintptr_t arena_size;
[[noreturn]] void not_small_block(const void* p);
}  // namespace nu_detail

inline std::uint32_t nu_ref_of(const void* p) {
    if (!p) return 0;
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(nu_detail::arena);
    if (d - 1 >= nu_detail::arena_size - 1 || (d & 3)) [[unlikely]]
        nu_detail::not_small_block(p);
    return static_cast<std::uint32_t>(d >> 2);
}

inline void* nu_ref_target(std::uint32_t ref) { return ref ? nu_detail::arena + (std::uintptr_t(ref) << 2) : nullptr; }

// A link to a record of the small-block range, read and written as a T*.
template <class T>
class NuRef {
public:
    NuRef() = default;
    NuRef(std::nullptr_t) {}
    NuRef(T* p) : ref_(nu_ref_of(p)) {}
    NuRef& operator=(T* p) {
        ref_ = nu_ref_of(p);
        return *this;
    }
    operator T*() const { return static_cast<T*>(nu_ref_target(ref_)); }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }

private:
    std::uint32_t ref_ = 0;
};
