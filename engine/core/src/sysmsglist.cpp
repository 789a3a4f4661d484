/*
 * Collects diagnostic texts in one pending list until the host takes them. The list comes into
 * being with the first text added, refuses repeated texts, and goes when it is delivered or
 * cleared, so the next add starts a new one. The functions share one global pointer to it, and a
 * text whose allocation fails is dropped without a result to the caller.
 */
#include "sysmsglist.h"

#include <cstdlib>
#include <cstring>

#include "sysmsg.h"

namespace {
SysMessageList* g_pending = nullptr;
}

void sys_msglist_add(int kind, const char* text) {
    if (!text) text = "";
    if (!g_pending) {
        auto* list = static_cast<SysMessageList*>(eng_calloc(1, sizeof(SysMessageList)));
        if (!list) return;
        list->entries = static_cast<SysMessageEntry**>(eng_calloc(SYSMSG_LIST_MAX, sizeof(SysMessageEntry*)));
        if (!list->entries) {
            std::free(list);
            return;
        }
        // Published only after both allocations have succeeded, so a pending list always has its
        // entry array.
        g_pending = list;
    }
    SysMessageList* list = g_pending;
    if (list->count >= SYSMSG_LIST_MAX) return;
    for (int i = 0; i < list->count; ++i)
        if (std::strcmp(list->entries[i]->text, text) == 0) return;  // the first one keeps its kind
    size_t n = std::strlen(text) + 1;
    // The entry owns this copy, so the caller may reuse its buffer at once; sys_msglist_clear
    // frees it.
    auto* copy = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(n)));
    if (!copy) return;
    std::memcpy(copy, text, n);
    auto* e = static_cast<SysMessageEntry*>(eng_calloc(1, sizeof(SysMessageEntry)));
    if (!e) {
        std::free(copy);
        return;
    }
    e->kind = kind;
    e->reserved = 0;
    e->text = copy;
    // A report made while allocating (message 62) may have added entries meanwhile.
    if (list->count >= SYSMSG_LIST_MAX) {
        std::free(copy);
        std::free(e);
        return;
    }
    list->entries[list->count++] = e;
}

int sys_msglist_count() { return g_pending ? g_pending->count : 0; }

const SysMessageEntry* sys_msglist_entry(int i) {
    if (!g_pending || i < 0 || i >= g_pending->count) return nullptr;
    return g_pending->entries[i];
}

SysMessageList* sys_msglist_pending() { return g_pending; }

void sys_msglist_clear() {
    SysMessageList* list = g_pending;
    // Detached before the frees, so the global pointer cannot refer to memory already released.
    g_pending = nullptr;
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        std::free(list->entries[i]->text);
        std::free(list->entries[i]);
    }
    std::free(list->entries);
    std::free(list);
}

void sys_msglist_deliver(SysMessageCallback callback) {
    if (!g_pending) return;
    // The list goes even when the host's callback throws.
    struct Clear {
        ~Clear() { sys_msglist_clear(); }
    } clear;
    if (callback) callback(g_pending);
}
