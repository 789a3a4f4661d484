#pragma once
// Blocks for the records a parse makes by the hundred thousand (element, node and system
// records and the first arrays of a system): cut one after another from large slabs, so that making one costs no trip through
// the allocator and freeing one only counts it. A slab goes back to the heap when its last block
// is freed. Like the rest of the engine's state, the arena belongs to one thread.
#include <cstddef>

// A zero block of `bytes`, 16-byte aligned; null (reported like any refused allocation) when
// memory ran out.
[[nodiscard]] void* eng_arena_alloc(size_t bytes);
// Whether a block comes from the arena (any other is a heap block or null).
bool eng_arena_owns(const void* block);
// Frees a block of eng_arena_alloc (null is ignored).
void eng_arena_free(void* block);
// Frees a block of the arena or of the heap.
void eng_arena_or_heap_free(void* block);
// Resizes a block of the arena or of the heap (null: a new one), as realloc does: a block of the
// arena moves to the heap. Null, the block unchanged, when memory ran out (reported).
[[nodiscard]] void* eng_arena_or_heap_resize(void* block, size_t bytes);
