#pragma once
// The engine's five name lists: systems, the reader's block list, data blocks, RF sources and
// sweeps. Each keeps unique 8-character names (blank-padded, compared as 8 characters) with a
// record, in registration order.
struct SysStringList;

enum : int {
    NAMES_SYSTEMS = 0,
    NAMES_BLOCKS = 1,
    NAMES_DATA = 2,
    NAMES_SOURCES = 3,
    NAMES_SWEEPS = 4,
    NAMES_KINDS = 5,
};

// 1 registered, 0 when the name was already there (the first record stays) or memory ran out.
[[nodiscard]] int eng_names_add(int kind, const char* name, void* record);
// Room for n names in a list, so that registering them does not grow it.
void eng_names_reserve(int kind, int n);
// Readies the place of a name about to be registered or found (only a hint).
void eng_names_prefetch(int kind, const char* name);
void* eng_names_find(int kind, const char* name);  // name cut or padded to 8; empty finds nothing
int eng_names_count(int kind);
void* eng_names_record(int kind, int i);
const char* eng_names_key(int kind, int i);  // 8 characters, terminated
// A new 9-byte text with the record's name without trailing blanks; null when absent.
[[nodiscard]] char* sys_list_name(int kind, const void* record);
// Empties a list, handing each record to free_record (when given).
void eng_names_clear(int kind, void (*free_record)(void*));
// The names without trailing blanks; null when the list is empty.
[[nodiscard]] SysStringList* eng_names_list(int kind);
