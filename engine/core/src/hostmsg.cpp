/*
 * Keeps a list of value probes and a list of wave probes for each run slot, and packs the facts of
 * a run into one fixed block of bytes from which they can be written back. Registration goes to
 * the slot last chosen with sys_set_current_run; the lists are then read in place, handed over to
 * a caller or freed here. The snapshot side gathers sys_run_facts and the eq_ variable table in
 * sys_snapshot_build, and sys_snapshot_restore checks a block before it changes either of them.
 */
#include "hostmsg.h"

#include <cstdlib>
#include <cstring>

#include "enghooks.h"
#include "eqvars.h"
#include "sysmsg.h"

SysRunFacts sys_run_facts{};

namespace {

// Each slot owns its list until sys_take_probe_lists hands it over or sys_clear_probe_lists frees
// it; null means that no list was made.
ProbeList* g_value[SYS_MAX_RUNS];
ProbeList* g_wave[SYS_MAX_RUNS];
int g_run = 0;

// Snapshot layout.
enum : size_t {
    // The fields lie end to end: 16 + 50 words = 216, + 50 words = 416, + 404 text bytes = 820, +
    // 30 words = 940, + 404 = 1344, which is SYS_RUN_STATE_SIZE. A change to one size moves all
    // later offsets.
    OFF_FLAGS = 0,
    OFF_PORTS = 4,
    OFF_CHANNELS = 8,
    OFF_COUNT = 12,
    OFF_UNITS = 16,
    OFF_DBMARKS = 216,
    OFF_NAMES = 416,
    OFF_DOMAINS = 820,
    OFF_CHANNEL_NAMES = 940,
};

// Lowest byte first whatever the host's order, so 0x01020304 is stored as 04 03 02 01 and get32
// reads it back the same way.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Copies at most SYS_SNAPSHOT_TEXT - 1 characters and a terminator.
void put_text(uint8_t* p, const char* text, size_t len) {
    if (len > SYS_SNAPSHOT_TEXT - 1) len = SYS_SNAPSHOT_TEXT - 1;
    std::memcpy(p, text, len);
    p[len] = 0;
}

// Looks no further than the field, so a later strlen on a checked text stays inside it.
bool terminated(const uint8_t* p) { return std::memchr(p, 0, SYS_SNAPSHOT_TEXT) != nullptr; }

// Appends a copy of the name to the current run's list. A run index out of range or a failed
// allocation drops the probe without a message.
void add_probe(ProbeList** lists, const char* name, uint32_t flags, uint32_t kind) {
    if (g_run < 0 || g_run >= SYS_MAX_RUNS) return;
    ProbeList*& list = lists[g_run];
    if (!list) {
        list = static_cast<ProbeList*>(eng_calloc(1, sizeof(ProbeList)));
        if (!list) return;
    }
    auto* e = static_cast<ProbeEntry*>(eng_calloc(1, sizeof(ProbeEntry)));
    if (!e) return;
    size_t n = std::strlen(name ? name : "");
    e->name = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(n + 1)));
    auto* entries = static_cast<ProbeEntry**>(
        eng_realloc(list->entries, static_cast<ptrdiff_t>((list->count + 1) * sizeof(ProbeEntry*))));
    if (!e->name || !entries) {
        std::free(e->name);
        std::free(e);
        // After a successful realloc the old array is gone, so the list must take the new one even
        // though the probe is given up.
        if (entries) list->entries = entries;
        return;
    }
    std::memcpy(e->name, name ? name : "", n + 1);
    e->flags = flags;
    e->kind = kind;
    list->entries = entries;
    // The count rises last, when the entry is filled in and the array has room for it.
    list->entries[list->count++] = e;
}

const char* probe_name_of(void* element) {
    const auto& svc = eng_element_services();
    const char* name = svc.probe_name ? svc.probe_name(element) : nullptr;
    return name ? name : "";
}

}  // namespace

void sys_set_current_run(int run) { g_run = run; }
int sys_current_run() { return g_run; }

void sys_add_value_probe_name(const char* name, uint32_t flags, uint32_t kind) {
    add_probe(g_value, name, flags, kind);
}
void sys_add_wave_probe_name(const char* name, uint32_t flags, uint32_t kind) { add_probe(g_wave, name, flags, kind); }
void SysAddValueProbe(void* element, uint32_t flags, uint32_t kind) {
    sys_add_value_probe_name(probe_name_of(element), flags, kind);
}
void SysAddWaveProbe(void* element, uint32_t flags, uint32_t kind) {
    sys_add_wave_probe_name(probe_name_of(element), flags, kind);
}

ProbeList* sys_value_probes(int run) { return run >= 0 && run < SYS_MAX_RUNS ? g_value[run] : nullptr; }
ProbeList* sys_wave_probes(int run) { return run >= 0 && run < SYS_MAX_RUNS ? g_wave[run] : nullptr; }

// The caller owns both lists afterwards and frees them with sys_free_probe_list; for a run out of
// range both are null.
void sys_take_probe_lists(int run, ProbeList** value, ProbeList** wave) {
    *value = sys_value_probes(run);
    *wave = sys_wave_probes(run);
    if (run >= 0 && run < SYS_MAX_RUNS) g_value[run] = g_wave[run] = nullptr;
}

void sys_free_probe_list(ProbeList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        std::free(list->entries[i]->name);
        std::free(list->entries[i]);
    }
    std::free(list->entries);
    std::free(list);
}

void sys_clear_probe_lists() {
    for (int i = 0; i < SYS_MAX_RUNS; ++i) {
        sys_free_probe_list(g_value[i]);
        sys_free_probe_list(g_wave[i]);
        g_value[i] = g_wave[i] = nullptr;
    }
}

uint8_t* sys_snapshot_build() {
    auto* s = static_cast<uint8_t*>(eng_calloc(1, SYS_RUN_STATE_SIZE));
    if (!s) return nullptr;
    put32(s + OFF_FLAGS, static_cast<uint32_t>(sys_run_facts.top_flags));
    put32(s + OFF_PORTS, static_cast<uint32_t>(sys_run_facts.top_ports));
    put32(s + OFF_CHANNELS, static_cast<uint32_t>(sys_run_facts.channel_count));
    // What does not fit is cut: the name field holds 50 names, so at most 43 entries from FREQ on.
    int entries = eq_count() < SYS_SNAPSHOT_MAX_VARS ? eq_count() : SYS_SNAPSHOT_MAX_VARS;
    // Only the units and marks are counted from FREQ on; the names below are copied from the start
    // of the table.
    int n = entries - EQ_IDX_FREQ;
    if (n < 0) n = 0;
    put32(s + OFF_COUNT, static_cast<uint32_t>(n));
    const int32_t* units = eq_unit_codes();
    const int32_t* marks = eq_db_marks();
    for (int i = 0; i < n; ++i) {
        put32(s + OFF_UNITS + 4 * i, static_cast<uint32_t>(units[i]));
        put32(s + OFF_DBMARKS + 4 * i, static_cast<uint32_t>(marks[i]));
    }
    if (entries > 0) put_text(s + OFF_NAMES, eq_name_text(), 8 * static_cast<size_t>(entries));
    for (int i = 0; i < SYS_MAX_RUNS; ++i) put32(s + OFF_DOMAINS + 4 * i, sys_run_facts.domain_bits[i]);
    if (sys_run_facts.channel_names) {
        size_t len = std::strlen(sys_run_facts.channel_names);
        if (len > 8 * SYS_SNAPSHOT_MAX_VARS) len = 8 * SYS_SNAPSHOT_MAX_VARS;
        put_text(s + OFF_CHANNEL_NAMES, sys_run_facts.channel_names, len);
    }
    return s;
}

int sys_snapshot_restore(const uint8_t* s, size_t size) {
    if (!s || size != SYS_RUN_STATE_SIZE) return 1;
    const int32_t n = static_cast<int32_t>(get32(s + OFF_COUNT));
    const int32_t channels = static_cast<int32_t>(get32(s + OFF_CHANNELS));
    if (n < 0 || n > SYS_SNAPSHOT_MAX_VARS || channels < 0 || channels > SYS_SNAPSHOT_MAX_VARS ||
        !terminated(s + OFF_NAMES) || !terminated(s + OFF_CHANNEL_NAMES))
        return 1;
    // The zeroed extra byte ends the text, and a text shorter than 8 characters per channel leaves
    // zeros behind it.
    char* names = static_cast<char*>(eng_calloc(8 * static_cast<ptrdiff_t>(channels) + 1, 1));
    if (!names) return 1;
    const char* text = reinterpret_cast<const char*>(s + OFF_CHANNEL_NAMES);
    size_t len = std::strlen(text);
    if (len > 8 * static_cast<size_t>(channels)) len = 8 * static_cast<size_t>(channels);
    std::memcpy(names, text, len);

    sys_run_facts.top_flags = static_cast<int32_t>(get32(s + OFF_FLAGS));
    sys_run_facts.top_ports = static_cast<int32_t>(get32(s + OFF_PORTS));
    sys_run_facts.channel_count = channels;
    // The old text is released with free(), so sys_run_facts.channel_names must be null or come
    // from malloc's family.
    std::free(sys_run_facts.channel_names);
    sys_run_facts.channel_names = names;
    // Bit 0x10 is not carried over a reload: 0x13 comes back as 0x03.
    for (int i = 0; i < SYS_MAX_RUNS; ++i) sys_run_facts.domain_bits[i] = get32(s + OFF_DOMAINS + 4 * i) & ~0x10u;

    // The range check on n above keeps the loop within these fixed arrays.
    int32_t units[SYS_SNAPSHOT_MAX_VARS], marks[SYS_SNAPSHOT_MAX_VARS];
    for (int i = 0; i < n; ++i) {
        units[i] = static_cast<int32_t>(get32(s + OFF_UNITS + 4 * i));
        marks[i] = static_cast<int32_t>(get32(s + OFF_DBMARKS + 4 * i));
    }
    eq_set_name_text(reinterpret_cast<const char*>(s + OFF_NAMES));
    eq_set_unit_codes(n, units);
    eq_set_db_marks(n, marks);
    return 0;
}
