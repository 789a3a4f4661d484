/*
 * Builds and frees counted string lists that are filled one text at a time. The count grows here
 * only in eng_string_list_append, once both the copy and the larger array are in hand, so a failed
 * append leaves the list as it was.
 */
#include "englists.h"

#include <cstdlib>
#include <cstring>

#include "sysmsg.h"

// The record's count stays 0 even when slots are allocated: whoever fills the slots must raise it,
// and until then eng_free_string_list frees no texts.
SysStringList* eng_new_string_list(int count) {
    auto* list = static_cast<SysStringList*>(eng_calloc(1, sizeof(SysStringList)));
    if (!list) return nullptr;
    if (count > 0) {
        list->items = static_cast<char**>(eng_calloc(count, sizeof(char*)));
        if (!list->items) {
            std::free(list);
            return nullptr;
        }
    }
    return list;
}

int eng_string_list_append(SysStringList* list, const char* text, int len) {
    if (!list) return 1;
    if (!text) text = "";
    size_t n = len < 0 ? std::strlen(text) : static_cast<size_t>(len);
    auto* copy = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(n + 1)));
    if (!copy) return 1;
    std::memcpy(copy, text, n);
    copy[n] = 0;
    auto* items =
        static_cast<char**>(eng_realloc(list->items, static_cast<ptrdiff_t>((list->count + 1) * sizeof(char*))));
    if (!items) {
        std::free(copy);
        return 1;
    }
    list->items = items;
    list->items[list->count++] = copy;
    return 0;
}

void eng_string_list_add(SysStringList*& list, const char* text, int len) {
    if (!list || eng_string_list_append(list, text, len) == 0) return;
    eng_free_string_list(list);
    list = nullptr;
}

void eng_free_string_list(SysStringList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) std::free(list->items[i]);
    std::free(list->items);
    std::free(list);
}
