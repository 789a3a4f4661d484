#pragma once
// Containers and small numeric routines of the editor core: the keyword hash table, singly
// linked lists of opaque items, null-terminated string arrays, unique-prefix lookup, a line
// reader for lines of any length, rounding to a multiple and an integer sine table.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ListNode {
    void* item;
    ListNode* next;
};
using List = ListNode*;
using ReleaseFn = void (*)(void* item);

constexpr int KEYTAB_BUCKETS = 91;
struct KeywordEntry {
    char* name;
    void* value;
};
// An array of KEYTAB_BUCKETS lists of KeywordEntry items.
using KeywordTable = List*;

int keytab_bucket(const char* name);
KeywordTable keytab_create(KeywordTable* holder);
void keytab_add(const char* name, void* value, KeywordTable* holder);
void* keytab_find(const char* name, KeywordTable buckets, std::int16_t* found);
int keytab_remove(const char* name, KeywordTable* holder, ReleaseFn release);
void keytab_free(KeywordTable buckets, ReleaseFn release);

[[nodiscard]] ListNode* list_append(void* item, List* holder);
[[nodiscard]] ListNode* list_push(void* item, List* holder);
int list_remove(void* item, List* holder, ReleaseFn release);
void list_free(List list, ReleaseFn release);
int list_count(List list);
void* list_nth(List list, int n);

char** free_array(char** array);
[[nodiscard]] char** copy_array(char* const* array);
[[nodiscard]] char** combine_arrays(char* const* first, char* const* second);
int stlookup(const char* word, const char* const* table, int caseblind);

enum { UGETLINE_STRIP = 1, UGETLINE_COPY = 2 };
[[nodiscard]] char* ugetline(std::FILE* file, int flags, std::size_t* length);

int next_multiple(int value, int step, int mode);
int trig_cos(int degrees);
int trig_sin(int degrees);
