#pragma once
// Zero-terminated byte-string routines of the editors. New blocks come from nu_malloc; a
// null result means the allocation failed. Case handling touches ASCII letters only.
#include <cstdarg>
#include <cstddef>

[[nodiscard]] char* string_dup(const char* text);
[[nodiscard]] char* string_nalloc(const char* text, std::size_t n);
// The "into" routines write into out (cut to size - 1) or, when out is null or size is 0,
// into a new block stored back through out; they return the length written.
std::size_t string_copy_into(const char* text, char** out, std::size_t size);
std::size_t string_concat_into(const char* first, const char* second, char** out, std::size_t size);
[[nodiscard]] char* string_alloc_concat(const char* first, const char* second);
// Texts up to a null pointer.
std::size_t string_ncpy_list(char* buf, std::size_t size, std::size_t limit, ...);
std::size_t string_ncat_list(char* buf, std::size_t size, std::size_t limit, ...);

char* string_split_at(char* text, const char* set);
const char* string_find_char_back(const char* text, const char* pos, int c);
const char* string_nth_char(const char* text, int c, int n);
[[nodiscard]] char* string_field(const char* text, int sep, int n);
int string_char_in_set(int c, const char* set);

int string_cmpi(const char* a, const char* b);
int string_ncmpi(const char* a, const char* b, std::size_t n);
int string_is_identifier(const char* text);
char* string_toupper(char* text);
char* string_tolower(char* text);
char* string_reverse(char* text);
char* string_itoa(int value, char* buf, int base);
// Bounded formatter: conversions d i u s % with flags " #+-0" and a width; -1 for a bad format.
int string_nsprintf(char* buf, std::size_t size, const char* format, ...);
int string_vnsprintf(char* buf, std::size_t size, const char* format, va_list ap);
