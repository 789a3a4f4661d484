#include "edmem.h"

#include <cstdlib>
#include <cstdint>

namespace {
NuOutOfMemoryHook g_hook = nullptr;
struct MemNode {
    void* block;
    MemNode* next;
};
MemNode* g_head = nullptr;

void* failed() {
    if (g_hook) g_hook();
    return nullptr;
}
}  // namespace

void nu_set_oom_hook(NuOutOfMemoryHook hook) { g_hook = hook; }
NuOutOfMemoryHook nu_oom_hook() { return g_hook; }

void* nu_malloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = std::malloc(size);
    return p ? p : failed();
}

void* nu_calloc(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0) return nullptr;
    if (count > SIZE_MAX / size) return failed();
    void* p = std::calloc(count, size);
    return p ? p : failed();
}

void* nu_realloc(void* block, std::size_t size) {
    if (!block) return nu_malloc(size);
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    void* p = std::realloc(block, size);
    return p ? p : failed();
}

void nu_free(void* block) { std::free(block); }

void memdump_add(void* block) {
    if (!block) return;
    auto* node = static_cast<MemNode*>(std::malloc(sizeof(MemNode)));
    if (!node) return;
    node->block = block;
    node->next = nullptr;
    MemNode** tail = &g_head;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
}

int memdump_remove(void* block) {
    for (MemNode** link = &g_head; *link; link = &(*link)->next) {
        if ((*link)->block == block) {
            MemNode* dead = *link;
            *link = dead->next;
            std::free(dead);
            return 1;
        }
    }
    return 0;
}

void memdump_free_all() {
    while (g_head) {
        MemNode* n = g_head;
        g_head = n->next;
        std::free(n->block);
        std::free(n);
    }
}

std::size_t memdump_count() {
    std::size_t n = 0;
    for (MemNode* p = g_head; p; p = p->next) ++n;
    return n;
}
