/*
 * Builds and searches the table of element definitions. Text records from the descriptor table
 * become built-in entries, and compiled user models are appended behind them. Built-ins take the
 * indices below ELT_BUILTIN_COUNT and user entries those from it on; the entry arrays, the packed
 * name list and the keyword index are file-level state sharing that numbering. elt_catalog_build
 * has to run first, because lookups and additions give up while the name list is null. A keyword
 * is hashed to an entry, and an entry can carry a second hash table that turns a parameter name
 * into its number.
 */
#include "eltcat.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "eltdesc.h"
#include "eqvars.h"
#include "flatmap.h"
#include "netread.h"
#include "sysmsg.h"

namespace {

CatalogEntry** g_builtin = nullptr;
// Catalogue index i lives at g_user[i - ELT_BUILTIN_COUNT]. The entries are owned here and
// released through free_entry.
CatalogEntry** g_user = nullptr;
int g_count = 0;          // built-ins plus user entries
int g_user_capacity = 0;  // room of the user part
// Names are blank padded with no terminator between them; a single zero byte follows the last.
// Null means that no catalogue is built.
char* g_names = nullptr;  // 8 characters per entry
FlatMap g_find;           // packed 8-character name -> first entry with it

// Two keys are equal only when all 8 bytes are, so both sides must use the same blank padding.
// memcpy avoids any alignment demand on key8.
uint64_t packed_key(const char* key8) {
    uint64_t v = 0;
    std::memcpy(&v, key8, 8);
    return v;
}

// The first entry of each name wins, as a scan of the name list finds it.
void index_name(int i) { g_find.insert(packed_key(g_names + 8 * i), static_cast<uint64_t>(i)); }

// Keywords that elt_catalog_is_known accepts as built in without needing an entry. Each must fill
// exactly 8 characters, since the text is stepped through in eights.
const char kLibraryKeys[] =
    "RES     IND     CAP     PRL     SRL     PRC     SRC     PLC     SLC     PRX     SRX     TRL     "
    "OST     SST     RWG     CAB     OPA     MUI     CCG     VCG     VVG     CVG     ";

void plain(const std::string& text) { eng_report_text(text.c_str()); }

// Numbers of the records are read into fixed-width words whatever the width of long.
bool read_dec(const char*& p, int32_t* out) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    // No digits leaves end at p. A number too long for long long is clamped by strtoll to its
    // limits, which this range test also rejects.
    if (end == p || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    p = end;
    return true;
}
bool read_hex(const char*& p, uint32_t* out) {
    while (*p == ' ' || *p == '\t') ++p;
    // strtoull would itself skip line breaks and accept a sign, so the first character must
    // already be a hex digit. The test of *p for zero is needed because strchr also finds the
    // terminator of the digit list.
    if (!std::strchr("0123456789abcdefABCDEF", *p) || !*p) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(p, &end, 16);
    if (end == p || v > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(v);
    p = end;
    return true;
}
// Empty lines are skipped along with the line break, so they do not count as record lines. Null
// when no line break follows.
const char* next_line(const char* p) {
    const char* lf = std::strchr(p, '\n');
    if (!lf) return nullptr;
    while (*lf == '\n' || *lf == '\r') ++lf;
    return lf;
}

// A parameter name of up to kNameWords * 8 characters as words: the width's characters, blank
// padded, then zero bytes.
constexpr int kNameWords = 3;
struct NameKey {
    uint64_t w[kNameWords];
    bool operator==(const NameKey& o) const { return w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2]; }
    uint32_t hash() const {
        // Multiplication carries the low bits upwards, so the upper half of the product is the
        // better mixed one. Names that still collide are told apart by operator==.
        const uint64_t h =
            (w[0] ^ (w[1] * 0x9E3779B97F4A7C15ULL) ^ (w[2] * 0xC2B2AE3D27D4EB4FULL)) * 0xff51afd7ed558ccdULL;
        return static_cast<uint32_t>(h >> 32);
    }
};

// The key of a text cut or padded to width characters (the text ends at its terminator).
NameKey name_key(const char* text, int width) {
    // The width must not exceed 24; index_names builds no table for wider names, and the lookup
    // needs that table. Zero filling makes the bytes past the width compare equal: at width 16,
    // "NAME" becomes 4 letters, 12 blanks and 8 zero bytes.
    char b[8 * kNameWords] = {};
    int i = 0;
    for (; i < width && text[i]; ++i) b[i] = text[i];
    for (; i < width; ++i) b[i] = ' ';
    NameKey k;
    std::memcpy(k.w, b, sizeof b);
    return k;
}

// One slot of an open-addressing table; index is the position of the field in the names text,
// which is the parameter number.
struct NameSlot {
    NameKey key;
    int32_t index;  // -1 empty
};

// Indexes the whole fields of the names text, the first of equal fields winning, as a scan finds
// them; an entry left without an index is scanned.
void index_names(CatalogEntry* e) {
    const int w = e->width;
    if (!e->names || w <= 0 || w > 8 * kNameWords) return;
    // The division drops an incomplete last field: 20 characters at width 8 give 2 fields.
    const size_t fields = std::strlen(e->names) / static_cast<size_t>(w);
    // A power of two, so that a mask can replace the remainder, and at least twice the number of
    // fields, so that empty slots remain and every probe ends. Five fields lead from 4 over 8 to
    // 16 slots.
    uint32_t size = 4;
    while (size < 2 * fields) size *= 2;
    auto* slots = static_cast<NameSlot*>(std::malloc(size * sizeof(NameSlot)));
    if (!slots) return;
    for (uint32_t i = 0; i < size; ++i) slots[i].index = -1;
    const uint32_t mask = size - 1;
    for (size_t k = 0; k < fields; ++k) {
        const NameKey key = name_key(e->names + k * w, w);
        for (uint32_t i = key.hash() & mask;; i = (i + 1) & mask) {
            if (slots[i].index < 0) {
                slots[i] = {key, static_cast<int32_t>(k)};
                break;
            }
            // An equal name is already stored, with a lower position; leaving the loop without
            // writing keeps that one.
            if (slots[i].key == key) break;
        }
    }
    e->name_slots = slots;
    e->name_mask = mask;
}

// Releases an entry and all the arrays it owns. Null is accepted, and so is a half-built entry, as
// std::free ignores null members; the failure paths below rely on this.
void free_entry(CatalogEntry* e) {
    if (!e) return;
    std::free(e->name_slots);
    std::free(e->codes);
    std::free(e->defaults);
    std::free(e->units);
    std::free(e->names);
    std::free(e->model_path);
    std::free(e->input_kinds);
    std::free(e->output_kinds);
    std::free(e);
}

// One built-in record into an entry; null after a plain diagnostic.
CatalogEntry* parse_record(const char* rec, bool* end_early) {
    *end_early = false;
    char name[9];
    int n = nl_get_field(name, rec, " \t", 8);
    // A record without a name marks the end of the list. It returns null just as a bad record
    // does, so end_early is what tells the caller the two apart.
    if (n == 0) {
        *end_early = true;
        return nullptr;
    }
    // The name keeps its letter case: lower-case names are internal and never match a statement.
    char shown[9];
    {
        const char* s = rec + std::strspn(rec, " \t");
        int i = 0;
        for (; i < 8 && s[i] && s[i] != ' ' && s[i] != '\t'; ++i) shown[i] = s[i];
        shown[i] = 0;
    }
    const char* p = rec + n;
    int32_t width, id, in, out, reserved;
    uint32_t kind, family, flags;
    // The order of these calls is the header format: width, kind, id, inputs, outputs, family,
    // reserved count, flags. Kind, family and flags are hexadecimal, the others decimal, and kind
    // must fit 16 bits.
    if (!read_dec(p, &width) || !read_hex(p, &kind) || kind > 0xFFFF || !read_dec(p, &id) || !read_dec(p, &in) ||
        !read_dec(p, &out) || !read_hex(p, &family) || !read_dec(p, &reserved) || !read_hex(p, &flags)) {
        plain(std::string("Not enough parameters for element ") + shown);
        return nullptr;
    }
    p = next_line(p);
    int32_t count = 0;
    if (!p || !read_dec(p, &count) || count < 0) {
        plain(std::string("No values for the element ") + shown + ".");
        return nullptr;
    }
    auto* e = static_cast<CatalogEntry*>(eng_calloc(1, sizeof(CatalogEntry)));
    if (!e) return nullptr;
    e->model_kind = kind;
    e->width = width;
    e->id = id;
    e->inputs = in;
    e->outputs = out;
    e->nodes = in + out;
    e->family = family | ELT_FAMILY_MARK;
    e->reserved_count = reserved;
    e->flags = flags;
    e->nparams = count;
    // The extra slot keeps the request above zero bytes for an element without parameters, so null
    // here can only mean that memory ran out.
    e->defaults = static_cast<double*>(eng_calloc(count + 1, sizeof(double)));
    e->units = static_cast<int32_t*>(eng_calloc(count + 1, sizeof(int32_t)));
    e->codes = static_cast<int32_t*>(eng_calloc(count + 1, sizeof(int32_t)));
    if (!e->defaults || !e->units || !e->codes) {
        free_entry(e);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        int unit = 0;
        double v = 0;
        // The scan returns how many characters it used, which moves p on to the next default; zero
        // or less means that no value was found.
        int used = eq_scan_with_unit(p, &unit, &v);
        if (used <= 0) {
            plain(std::string("missing edata value for elt ") + shown);
            free_entry(e);
            return nullptr;
        }
        e->defaults[i] = v;
        e->units[i] = unit;
        p += used;
    }
    p = next_line(p);
    int32_t nnames = 0;
    if (!p || !read_dec(p, &nnames) || nnames < 0) {
        plain(std::string("No strings for element ") + shown);
        free_entry(e);
        return nullptr;
    }
    e->name_count = nnames;
    while (*p == ' ' || *p == '\t') ++p;
    // Names stand side by side without separators: 3 names of width 8 need 24 characters and a
    // terminator, 25 bytes. The copy stops before the last byte, or earlier at the end of the
    // line.
    const size_t room = static_cast<size_t>(width) * static_cast<size_t>(nnames) + 1;
    e->names = static_cast<char*>(eng_calloc(static_cast<ptrdiff_t>(room), 1));
    if (!e->names) {
        free_entry(e);
        return nullptr;
    }
    size_t k = 0;
    while (k + 1 < room && p[k] && p[k] != '\n' && p[k] != '\r') {
        e->names[k] = p[k];
        ++k;
    }
    index_names(e);
    // A computed offset and not where names lies, which is a block of its own: the entry's size
    // plus one double and one int32_t per parameter, so 120 bytes more for 10 parameters.
    e->names_pos =
        static_cast<int32_t>(sizeof(CatalogEntry) + static_cast<size_t>(count) * (sizeof(double) + sizeof(int32_t)));
    p = next_line(p);
    int32_t ncodes = 0;
    if (!p || !read_dec(p, &ncodes) || ncodes < 0) {
        plain(std::string("No description  for properties ") + shown);
        free_entry(e);
        return nullptr;
    }
    // A record may list more codes than it has parameters, and then the array sized by count is
    // too small.
    if (ncodes > count) {
        int32_t* c =
            static_cast<int32_t*>(eng_realloc(e->codes, (ncodes + 1) * static_cast<ptrdiff_t>(sizeof(int32_t))));
        // The result goes to c first, so that on failure e->codes still holds the old block for
        // free_entry to release.
        if (!c) {
            free_entry(e);
            return nullptr;
        }
        e->codes = c;
    }
    for (int i = 0; i < ncodes; ++i) {
        uint32_t c = 0;
        if (!read_hex(p, &c)) {
            plain(std::string("missing edata value for the elt ") + shown + ".");
            free_entry(e);
            return nullptr;
        }
        e->codes[i] = static_cast<int32_t>(c);
    }
    return e;
}

// Maps a catalogue index to its array: ELT_BUILTIN_COUNT itself is the first user entry. Null
// outside 0 to g_count - 1.
CatalogEntry* entry_at(int i) {
    if (i < 0 || i >= g_count) return nullptr;
    return i < ELT_BUILTIN_COUNT ? g_builtin[i] : g_user[i - ELT_BUILTIN_COUNT];
}

}  // namespace

// Makes the form in which statement keywords are looked up: "res" becomes "RES" and five blanks.
// Longer names are cut at 8 characters, and a null name gives all blanks.
void elt_make_key(const char* name, char key8[9]) {
    int i = 0;
    for (; name && i < 8 && name[i]; ++i) {
        char c = name[i];
        key8[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (; i < 8; ++i) key8[i] = ' ';
    key8[8] = 0;
}

// Returns 0 on success and 1 on failure. The old catalogue is freed first, so entry and name
// pointers taken from it are dead afterwards. A bad record leaves the catalogue empty, not partly
// filled.
int elt_catalog_build() {
    elt_catalog_free();
    g_names = static_cast<char*>(eng_calloc(ELT_BUILTIN_COUNT * 8 + 1, 1));
    g_builtin = static_cast<CatalogEntry**>(eng_calloc(ELT_BUILTIN_COUNT, sizeof(CatalogEntry*)));
    if (!g_names || !g_builtin) {
        elt_catalog_free();
        return 1;
    }
    for (int i = 0; i < ELT_BUILTIN_COUNT; ++i) {
        bool early = false;
        const char* record = elt_descriptor(i)->record;
        CatalogEntry* e = parse_record(record, &early);
        if (early) break;
        if (!e) {
            elt_catalog_free();
            return 1;
        }
        g_builtin[i] = e;
        // The name list keeps the record's own spelling, padded.
        const char* s = record + std::strspn(record, " \t");
        int k = 0;
        for (; k < 8 && s[k] && s[k] != ' ' && s[k] != '\t'; ++k) g_names[8 * i + k] = s[k];
        for (; k < 8; ++k) g_names[8 * i + k] = ' ';
        // index_name reads the key from g_names, so the padded name must be in place before this
        // call.
        index_name(i);
        g_count = i + 1;
    }
    elt_catalog_reserve_user();
    // When the user room could not be reserved, g_user is null and the capacity 0, which still
    // counts as success: elt_catalog_add_user makes the room when it is needed.
    return g_user || g_user_capacity == 0 ? 0 : 1;
}

// Drops the user entries and their names but keeps the built-ins with their indices.
void elt_catalog_free_user() {
    for (int i = ELT_BUILTIN_COUNT; i < g_count; ++i) free_entry(g_user[i - ELT_BUILTIN_COUNT]);
    std::free(g_user);
    g_user = nullptr;
    g_user_capacity = 0;
    if (g_count > ELT_BUILTIN_COUNT) {
        g_count = ELT_BUILTIN_COUNT;
        // The index still holds user names, so it is cleared and refilled from the built-ins, in
        // index order to let the first of equal names win again.
        g_find.clear();
        for (int i = 0; i < g_count; ++i) index_name(i);
    }
    if (g_names) {
        // The terminator is written before shrinking so that it lies within the kept part. If
        // realloc fails, the larger block stays in use.
        g_names[8 * g_count] = 0;
        char* shrunk = static_cast<char*>(std::realloc(g_names, 8 * static_cast<size_t>(g_count) + 1));
        if (shrunk) g_names = shrunk;
    }
}

// Discards any user entries before making room for ELT_USER_CAPACITY new ones. On failure the
// built-ins remain usable and the user capacity stays 0.
void elt_catalog_reserve_user() {
    if (!g_names) return;
    elt_catalog_free_user();
    char* grown = static_cast<char*>(eng_realloc(g_names, 8 * (g_count + ELT_USER_CAPACITY) + 1));
    if (!grown) return;
    g_names = grown;
    g_names[8 * g_count] = 0;
    g_user = static_cast<CatalogEntry**>(eng_calloc(ELT_USER_CAPACITY, sizeof(CatalogEntry*)));
    if (g_user) g_user_capacity = ELT_USER_CAPACITY;
}

void elt_catalog_free() {
    // The user part goes first, because rebuilding the keyword index there still reads g_names and
    // g_count.
    elt_catalog_free_user();
    if (g_builtin)
        for (int i = 0; i < ELT_BUILTIN_COUNT; ++i) free_entry(g_builtin[i]);
    std::free(g_builtin);
    g_builtin = nullptr;
    std::free(g_names);
    g_names = nullptr;
    g_count = 0;
    g_find.clear();
}

// Returns 1 when the model was added and 0 when not, with the entries and names then unchanged.
// Names, defaults, kinds and the folder are copied, so the caller keeps ownership of its arrays.
// Growing can move the name list, which ends the life of pointers from elt_catalog_name; the
// entries themselves do not move.
int elt_catalog_add_user(const char* folder, const EltUserModel* m) {
    if (!g_names || !m) return 0;
    const int used = g_count - ELT_BUILTIN_COUNT;
    if (used >= g_user_capacity) {
        const int cap = g_user_capacity ? 2 * g_user_capacity : ELT_USER_CAPACITY;
        char* names = static_cast<char*>(eng_realloc(g_names, 8 * (ELT_BUILTIN_COUNT + cap) + 1));
        if (!names) return 0;
        // Stored at once, because the old block is gone even if the next allocation fails. The
        // capacity is raised only after both have grown.
        g_names = names;
        auto** user =
            static_cast<CatalogEntry**>(eng_realloc(g_user, cap * static_cast<ptrdiff_t>(sizeof(CatalogEntry*))));
        if (!user) return 0;
        g_user = user;
        g_user_capacity = cap;
    }
    // Such a model gets one more parameter, NAME, placed after its own.
    const bool probe = m->outputs == 0 && m->domain >= 1 && m->domain <= 4;
    const int np = m->nparams + (probe ? 1 : 0);
    auto* e = static_cast<CatalogEntry*>(eng_calloc(1, sizeof(CatalogEntry)));
    if (!e) return 0;
    e->model_kind = m->electrical ? (MK_BUILTIN | MK_MATLAB) : 10;
    e->family = ELT_FAMILY_MARK | (m->electrical ? 1u : 0u);
    e->reserved_count = m->electrical && m->noise_matrix ? 1 : 0;
    e->inputs = m->inputs;
    e->outputs = m->outputs;
    e->nodes = m->inputs + m->outputs;
    e->width = 16;
    e->nparams = np;
    e->name_count = np;
    // The id of a user entry is the catalogue index it is about to take.
    e->id = g_count;
    e->model_word = m->model_word;
    e->defaults = static_cast<double*>(eng_calloc(np + 1, sizeof(double)));
    e->units = static_cast<int32_t*>(eng_calloc(np + 1, sizeof(int32_t)));
    e->codes = static_cast<int32_t*>(eng_calloc(np + 1, sizeof(int32_t)));
    e->names = static_cast<char*>(eng_calloc(16 * np + 1, 1));
    e->input_kinds = static_cast<int32_t*>(eng_calloc(m->inputs + 1, sizeof(int32_t)));
    e->output_kinds = static_cast<int32_t*>(eng_calloc(m->outputs + 1, sizeof(int32_t)));
    if (folder) {
        e->model_path = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(folder) + 1)));
        if (e->model_path) std::strcpy(e->model_path, folder);
    }
    if (!e->defaults || !e->units || !e->codes || !e->names || !e->input_kinds || !e->output_kinds ||
        (folder && !e->model_path)) {
        free_entry(e);
        return 0;
    }
    // A model that gives no kinds has kind 1 on all its terminals.
    for (int i = 0; i < m->inputs; ++i) e->input_kinds[i] = m->input_kinds ? m->input_kinds[i] : 1;
    for (int i = 0; i < m->outputs; ++i) e->output_kinds[i] = m->output_kinds ? m->output_kinds[i] : 1;
    if (m->electrical) {
        if (m->needs_substrate) e->flags |= EF_SUBSTRATE;
    } else if (m->outputs > 0 && m->inputs == 0) {
        e->flags |= EF_SOURCE;
    } else if (m->inputs > 0 && m->outputs == 0) {
        e->flags |= EF_SINK;
        if (probe) {
            e->flags |= EF_PROBE;
            // Domains 1 to 4 select the bits 16, 32, 64 and 128; domain 3 gives 16 << 2 = 64,
            // added to the base kind 10.
            e->model_kind |= 16u << (m->domain - 1);
        }
    }
    if (m->needs_data) e->flags |= EF_DATA;
    for (int i = 0; i < np; ++i) {
        char* dst = e->names + 16 * i;
        std::memset(dst, ' ', 16);
        if (i < m->nparams) {
            const char* s = m->param_names ? m->param_names[i] : "";
            // Names are upper-cased and cut at 16 characters. A null name leaves the field blank,
            // so later parameters keep their positions.
            for (int k = 0; k < 16 && s && s[k]; ++k)
                dst[k] = (s[k] >= 'a' && s[k] <= 'z') ? static_cast<char>(s[k] - 32) : s[k];
            e->defaults[i] = m->defaults ? m->defaults[i] : 0.0;
            // Code 1 marks a required parameter, 2 an optional one.
            e->codes[i] = (m->required && m->required[i]) ? 1 : 2;
        } else {
            std::memcpy(dst, "NAME", 4);
            e->codes[i] = 2;
        }
    }
    index_names(e);
    // Everything that can fail lies above, so entry, name, index and count change together. The
    // name is copied before index_name reads it, and the count rises last. A model whose key is
    // already taken is still added, but the keyword lookup keeps finding the earlier entry.
    g_user[g_count - ELT_BUILTIN_COUNT] = e;
    char key[9];
    elt_make_key(m->name, key);
    std::memcpy(g_names + 8 * g_count, key, 8);
    index_name(g_count);
    ++g_count;
    g_names[8 * g_count] = 0;
    return 1;
}

int elt_catalog_count() { return g_count; }
int elt_catalog_user_capacity() { return g_user_capacity; }
// The entry stays owned by the catalogue and is valid until its part is freed; null for an index
// out of range.
const CatalogEntry* elt_catalog_entry(int index) { return entry_at(index); }
// Only 8 characters belong to the name: without a terminator of its own, the text runs on into the
// next one.
const char* elt_catalog_name(int index) {
    if (!g_names || index < 0 || index >= g_count) return nullptr;
    return g_names + 8 * index;
}

// Gives -2 when there is no entry or no name table, so that the caller can scan instead, and -1
// when the table shows the name is absent. The name must not be null and is compared as spelled,
// without upper-casing; only its first width characters count.
int elt_catalog_param_index(int index, const char* name) {
    const CatalogEntry* e = entry_at(index);
    if (!e || !e->name_slots) return -2;
    const NameKey key = name_key(name, e->width);
    const auto* slots = static_cast<const NameSlot*>(e->name_slots);
    for (uint32_t i = key.hash() & e->name_mask;; i = (i + 1) & e->name_mask) {
        // An empty slot ends the search, because insertion would have used it for this name.
        if (slots[i].index < 0) return -1;
        if (slots[i].key == key) return slots[i].index;
    }
}

// The key must be padded as elt_make_key does it; -1 when no entry has it.
int elt_catalog_find(const char key8[8]) {
    if (!g_names) return -1;
    // Whole 8-character slots only: a key must not match across two names.
    const uint64_t* at = g_find.find(packed_key(key8));
    return at ? static_cast<int>(*at) : -1;
}

// With builtin set, asks for a built-in entry or a library keyword, otherwise for a user model. As
// the lookup gives the first entry of a name, a user model named like a built-in is not reported
// as a user model.
int elt_catalog_is_known(const char* name, int builtin) {
    char key[9];
    elt_make_key(name, key);
    int i = elt_catalog_find(key);
    if (builtin) {
        if (i >= 0 && i < ELT_BUILTIN_COUNT) return 1;
        // sizeof counts the terminator, hence the - 1: 22 keywords make 176 characters, and the
        // last comparison starts at 168.
        for (size_t p = 0; p + 8 <= sizeof kLibraryKeys - 1; p += 8)
            if (std::memcmp(kLibraryKeys + p, key, 8) == 0) return 1;
        return 0;
    }
    return i >= ELT_BUILTIN_COUNT ? 1 : 0;
}
