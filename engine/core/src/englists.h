#pragma once
// Counted lists that the engine hands to the host; the host gives them back through the
// engine's free functions.
#include <cstdint>

#include "jqeng/jqeng.h"

// A new list of `count` empty slots (items null); null when memory runs out.
SysStringList* eng_new_string_list(int count);
// Appends a copy of the first `len` characters of text (len < 0: all of it); 0 on success.
int eng_string_list_append(SysStringList* list, const char* text, int len);
// Frees each text, the array and the record.
void eng_free_string_list(SysStringList* list);
