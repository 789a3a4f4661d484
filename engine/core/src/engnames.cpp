/*
 * Keeps, for each kind, a vector of names with their records and a hash index from the 8-character
 * key to the position in that vector. The vector gives registration order and access by number,
 * the index gives lookup by name, and eng_names_add and eng_names_clear change both together.
 * Entries are not removed singly, so a position stays right until the whole list is cleared.
 */
#include "engnames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eltcat.h"
#include "englists.h"
#include "flatmap.h"

namespace {
struct NameEntry {
    char key[9];
    void* record;
};
std::vector<NameEntry> g_lists[NAMES_KINDS];
// Position of each key in its list, so that registering and finding do not scan.
FlatMap g_index[NAMES_KINDS];

// The eight key bytes serve as one integer, compared only for equality, so byte order does not
// matter. memcpy is used because the key may not be aligned for a uint64_t.
uint64_t packed(const char* key8) {
    uint64_t v;
    std::memcpy(&v, key8, 8);
    return v;
}

bool valid(int kind) { return kind >= 0 && kind < NAMES_KINDS; }
}  // namespace

int eng_names_add(int kind, const char* name, void* record) {
    if (!valid(kind)) return 0;
    char key[9];
    elt_make_key(name, key);
    NameEntry e{};
    std::memcpy(e.key, key, 9);
    e.record = record;
    try {
        // The index gets the position the entry is about to take, which is the size before
        // push_back. If push_back then throws, the key is taken out again, or a later find would
        // read past the end of the list.
        if (!g_index[kind].insert(packed(key), g_lists[kind].size())) return 0;
        g_lists[kind].push_back(e);
    } catch (...) {
        g_index[kind].erase(packed(key));
        return 0;
    }
    return 1;
}

void eng_names_reserve(int kind, int n) {
    if (!valid(kind) || n <= 0) return;
    try {
        g_lists[kind].reserve(g_lists[kind].size() + static_cast<size_t>(n));
        g_index[kind].reserve(g_index[kind].size() + static_cast<size_t>(n));
    } catch (...) {
        // Registering grows the list as it goes.
    }
}

void eng_names_prefetch(int kind, const char* name) {
    if (!valid(kind) || !name) return;
    char key[9];
    elt_make_key(name, key);
    g_index[kind].prefetch(packed(key));
}

void* eng_names_find(int kind, const char* name) {
    if (!valid(kind) || !name || !*name) return nullptr;
    char key[9];
    // Names are compared as given, cut or padded to 8 characters.
    int i = 0;
    for (; i < 8 && name[i]; ++i) key[i] = name[i];
    for (; i < 8; ++i) key[i] = ' ';
    const uint64_t* at = g_index[kind].find(packed(key));
    return at ? g_lists[kind][*at].record : nullptr;
}

int eng_names_count(int kind) { return valid(kind) ? static_cast<int>(g_lists[kind].size()) : 0; }
void* eng_names_record(int kind, int i) {
    if (!valid(kind) || i < 0 || i >= eng_names_count(kind)) return nullptr;
    return g_lists[kind][i].record;
}
// The pointer leads into the vector, so it holds only until the list grows or is cleared.
const char* eng_names_key(int kind, int i) {
    if (!valid(kind) || i < 0 || i >= eng_names_count(kind)) return nullptr;
    return g_lists[kind][i].key;
}

char* sys_list_name(int kind, const void* record) {
    if (!valid(kind)) return nullptr;
    for (const NameEntry& e : g_lists[kind]) {
        if (e.record != record) continue;
        char* out = static_cast<char*>(std::malloc(9));
        if (!out) return nullptr;
        int n = 0;
        while (n < 8 && e.key[n] != ' ') ++n;
        std::memcpy(out, e.key, n);
        out[n] = 0;
        return out;
    }
    return nullptr;
}

void eng_names_clear(int kind, void (*free_record)(void*)) {
    if (!valid(kind)) return;
    // The list and its index are emptied before free_record runs, so a callback that looks a name
    // up finds nothing rather than a record already freed.
    std::vector<NameEntry> old;
    old.swap(g_lists[kind]);
    g_index[kind].clear();
    if (free_record)
        for (NameEntry& e : old) free_record(e.record);
}

SysStringList* eng_names_list(int kind) {
    if (!valid(kind) || g_lists[kind].empty()) return nullptr;
    SysStringList* list = eng_new_string_list(0);
    if (!list) return nullptr;
    for (const NameEntry& e : g_lists[kind]) {
        int n = 8;
        while (n > 0 && e.key[n - 1] == ' ') --n;
        if (eng_string_list_append(list, e.key, n)) {
            eng_free_string_list(list);
            return nullptr;
        }
    }
    return list;
}
