#pragma once
// Counted lists that the engine hands to the host; the host gives them back through the
// engine's free functions.
#include <cstdint>

#include "jqeng/jqeng.h"

// A new list of `count` empty slots (items null); null when memory runs out.
[[nodiscard]] SysStringList* eng_new_string_list(int count);
// Appends a copy of the first `len` characters of text (len < 0: all of it); 0 on success.
[[nodiscard]] int eng_string_list_append(SysStringList* list, const char* text, int len);
// Appends as eng_string_list_append; when memory runs out (reported) the list goes and becomes
// null, so that the host is handed nothing rather than a list that lacks names. A null list
// stays null.
void eng_string_list_add(SysStringList*& list, const char* text, int len = -1);
// Frees each text, the array and the record.
void eng_free_string_list(SysStringList* list);
