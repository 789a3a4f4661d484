#include "edutil.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "edmem.h"
#include "edstring.h"

namespace {
char* g_line = nullptr;
std::size_t g_line_size = 0;

const int kSine[91] = {0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419, 2588,
                       2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150,
                       5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314,
                       7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572, 8660, 8746, 8829, 8910,
                       8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659, 9703, 9744, 9781, 9816,
                       9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000};

void free_entry(KeywordEntry* e, ReleaseFn release) {
    nu_free(e->name);
    if (release) release(e->value);
    nu_free(e);
}
}  // namespace

int keytab_bucket(const char* name) {
    std::uint32_t h = 0;
    for (const char* p = name; *p; ++p) h = 2u * h + std::uint32_t(std::int32_t(static_cast<signed char>(*p)));
    return int(h % KEYTAB_BUCKETS);
}

KeywordTable keytab_create(KeywordTable* holder) {
    *holder = static_cast<KeywordTable>(nu_calloc(KEYTAB_BUCKETS, sizeof(List)));
    return *holder;
}

void keytab_add(const char* name, void* value, KeywordTable* holder) {
    if (!*holder) return;
    auto* e = static_cast<KeywordEntry*>(nu_malloc(sizeof(KeywordEntry)));
    if (!e) return;
    e->name = string_dup(name);
    e->value = value;
    if (!e->name || !list_append(e, &(*holder)[keytab_bucket(name)])) {
        nu_free(e->name);
        nu_free(e);
    }
}

void* keytab_find(const char* name, KeywordTable buckets, std::int16_t* found) {
    if (buckets) {
        for (ListNode* n = buckets[keytab_bucket(name)]; n; n = n->next) {
            auto* e = static_cast<KeywordEntry*>(n->item);
            if (std::strcmp(e->name, name) == 0) {
                if (found) *found = 1;
                return e->value;
            }
        }
    }
    if (found) *found = 0;
    return nullptr;
}

int keytab_remove(const char* name, KeywordTable* holder, ReleaseFn release) {
    if (!*holder) return 0;
    List* bucket = &(*holder)[keytab_bucket(name)];
    for (ListNode** link = bucket; *link; link = &(*link)->next) {
        auto* e = static_cast<KeywordEntry*>((*link)->item);
        if (std::strcmp(e->name, name) == 0) {
            ListNode* dead = *link;
            *link = dead->next;
            nu_free(dead);
            free_entry(e, release);
            return 1;
        }
    }
    return 0;
}

void keytab_free(KeywordTable buckets, ReleaseFn release) {
    if (!buckets) return;
    for (int i = 0; i < KEYTAB_BUCKETS; ++i) {
        while (ListNode* n = buckets[i]) {
            buckets[i] = n->next;
            free_entry(static_cast<KeywordEntry*>(n->item), release);
            nu_free(n);
        }
    }
}

ListNode* list_append(void* item, List* holder) {
    auto* node = static_cast<ListNode*>(nu_malloc(sizeof(ListNode)));
    if (!node) return nullptr;
    node->item = item;
    node->next = nullptr;
    List* tail = holder;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    return node;
}

ListNode* list_push(void* item, List* holder) {
    auto* node = static_cast<ListNode*>(nu_malloc(sizeof(ListNode)));
    if (!node) return nullptr;
    node->item = item;
    node->next = *holder;
    *holder = node;
    return node;
}

int list_remove(void* item, List* holder, ReleaseFn release) {
    for (List* link = holder; *link; link = &(*link)->next) {
        if ((*link)->item == item) {
            ListNode* dead = *link;
            *link = dead->next;
            if (release) release(item);
            nu_free(dead);
            return 1;
        }
    }
    return 0;
}

void list_free(List list, ReleaseFn release) {
    while (list) {
        ListNode* n = list;
        list = n->next;
        if (release) release(n->item);
        nu_free(n);
    }
}

int list_count(List list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

void* list_nth(List list, int n) {
    if (n < 0) return nullptr;
    for (; list; list = list->next, --n)
        if (n == 0) return list->item;
    return nullptr;
}

char** free_array(char** array) {
    if (!array) return nullptr;
    for (char** p = array; *p; ++p) nu_free(*p);
    nu_free(array);
    return nullptr;
}

char** combine_arrays(char* const* first, char* const* second) {
    std::size_t n = 0;
    for (char* const* p = first; p && *p; ++p) ++n;
    for (char* const* p = second; p && *p; ++p) ++n;
    auto** out = static_cast<char**>(nu_calloc(n + 1, sizeof(char*)));
    if (!out) return nullptr;
    std::size_t i = 0;
    for (char* const* src : {first, second}) {
        for (char* const* p = src; p && *p; ++p) {
            out[i] = string_dup(*p);
            if (!out[i]) return free_array(out);
            ++i;
        }
    }
    return out;
}

char** copy_array(char* const* array) { return combine_arrays(array, nullptr); }

int stlookup(const char* word, const char* const* table, int caseblind) {
    if (!table || !*table) return -2;
    std::size_t len = std::strlen(word);
    int hit = -2;
    for (int i = 0; table[i]; ++i) {
        bool match = caseblind ? string_ncmpi(word, table[i], len) == 0 : std::strncmp(word, table[i], len) == 0;
        if (!match) continue;
        if (std::strlen(table[i]) == len) return i;
        hit = hit == -2 ? i : -1;
    }
    return hit;
}

char* ugetline(std::FILE* file, int flags, std::size_t* length) {
    if (!file) {
        std::free(g_line);
        g_line = nullptr;
        g_line_size = 0;
        return nullptr;
    }
    // The whole line at once (a line may hold NUL bytes: its length is what getline read).
    const ssize_t got = ::getline(&g_line, &g_line_size, file);
    if (got <= 0 || std::ferror(file)) return nullptr;
    std::size_t n = std::size_t(got);
    if (flags & UGETLINE_STRIP) {
        if (n && g_line[n - 1] == '\n') --n;
        if (n && g_line[n - 1] == '\r') --n;
    }
    g_line[n] = 0;
    if (length) *length = n;
    return (flags & UGETLINE_COPY) ? string_nalloc(g_line, n) : g_line;
}

int next_multiple(int value, int step, int mode) {
    if (step == 0) return value;
    if (step < 0) step = -step;
    long long v = value, s = step;
    long long down = (v / s) * s;  // towards zero
    if (down == v) return value;
    long long away = down + (v < 0 ? -s : s);
    switch (mode) {
    case 0: {
        // Half the step by integer halving, added away from zero, then truncated.
        long long rest = v < 0 ? down - v : v - down;
        return int(rest + s / 2 >= s ? away : down);
    }
    case 1: return int(v < 0 ? down : away);
    case -1: return int(v < 0 ? away : down);
    default: return int(down);
    }
}

int trig_cos(int degrees) {
    int a = degrees < 0 ? -degrees : degrees;
    int r = a % 360;
    int b = (r > 180 ? r - 180 : 180 - r) - 90;
    return b >= 0 ? kSine[b] : -kSine[-b];
}

int trig_sin(int degrees) { return trig_cos(degrees - 90); }
