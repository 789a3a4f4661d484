#pragma once
// What the numerics take from the engine they are linked into: its allocator, whose failures
// report the out-of-memory message, and its plain-text error report. The engine core defines
// them; the numerics include no header of the layers above.
#include <cstddef>

[[nodiscard]] void* eng_malloc(ptrdiff_t size);                   // null without a message for size < 1
[[nodiscard]] void* eng_calloc(ptrdiff_t count, ptrdiff_t size);  // zero-filled; null without a message for size < 1
[[nodiscard]] void* eng_realloc(void* block,
                                ptrdiff_t size);  // null block: allocates; on failure the old block stays valid

// Puts the text into the engine's message list as an error.
void eng_report_text(const char* text);
