/*
 * Holds the single run state and answers which systems can be simulated and which executed run
 * belongs to a run index. eng_find_top picks the last such system and stores its name in the state
 * and its flags and port count in sys_run_facts. eng_run_probes and eng_run_record rely on these,
 * so they must be set first. After a reload both answer from the reload members instead and leave
 * the name lists alone.
 */
#include "engstate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engnames.h"
#include "englists.h"
#include "extract.h"
#include "srcread.h"
#include "sysmsg.h"
#include "system.h"

namespace {
EngineState g_state;
}

EngineState& eng_state() { return g_state; }

SysStringList* eng_top_systems(bool report, int last) {
    SysStringList* list = eng_new_string_list(0);
    if (!list) return nullptr;
    // A functional or mixed system is passed over only when it has ports; without ports it is
    // simulated like the others.
    auto simulated = [](int i) {
        auto* s = static_cast<SystemRecord*>(eng_names_record(NAMES_SYSTEMS, i));
        return !((s->flags & (SF_FUNCTIONAL | SF_MIXED)) && s->nports > 0);
    };
    // Where the list starts: with a limit, at the last-th simulated system from the end.
    int first = 0;
    // Walks back from the end until enough are found: with A simulated, B a subsystem and C
    // simulated, last = 1 stops at C (first = 2) and last = 2 at A (first = 0). When fewer than
    // last exist, first ends at 0 as well.
    if (last > 0) {
        int found = 0;
        for (first = eng_names_count(NAMES_SYSTEMS); first > 0 && found < last;)
            if (simulated(--first)) ++found;
    }
    for (int i = first; i < eng_names_count(NAMES_SYSTEMS); ++i) {
        if (!simulated(i)) continue;
        const char* k = eng_names_key(NAMES_SYSTEMS, i);
        int n = 8;
        while (n > 0 && k[n - 1] == ' ') --n;
        // After a failed append list is null, the remaining adds do nothing and the check after
        // the loop returns null.
        eng_string_list_add(list, k, n);
    }
    if (!list) return nullptr;
    if (list->count == 0) {
        eng_free_string_list(list);
        if (report) SysReportParseMessage(EM_NO_TOP, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return nullptr;
    }
    return list;
}

SystemRecord* eng_find_top() {
    if (g_state.reloaded) return nullptr;
    SysStringList* list = eng_top_systems(false, 1);
    if (!list) return nullptr;
    std::snprintf(g_state.top, sizeof g_state.top, "%s", list->items[list->count - 1]);
    eng_free_string_list(list);
    auto* s = static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, g_state.top));
    sys_run_facts.top_flags = s ? static_cast<int32_t>(s->flags) : 0;
    sys_run_facts.top_ports = s ? s->nports : 0;
    return s;
}

// A run with neither source nor sweep has a null key, so passing null finds the first such run of
// the system.
AnalysisRun* eng_find_run(const SystemRecord* s, const void* source_or_sweep) {
    for (AnalysisRun* r : g_state.analysis)
        if (r->system == s && (r->source ? static_cast<const void*>(r->source) : r->sweep) == source_or_sweep) return r;
    return nullptr;
}

void eng_free_runs() {
    // The last first, each with the probe lists it owns.
    for (auto it = g_state.analysis.rbegin(); it != g_state.analysis.rend(); ++it) {
        sys_free_probe_list((*it)->value);
        sys_free_probe_list((*it)->wave);
        std::free(*it);
    }
    g_state.analysis.clear();
}

void eng_run_probes(int run, ProbeList** value, ProbeList** wave) {
    *value = *wave = nullptr;
    if (g_state.reloaded) {
        *value = g_state.reload_value;
        *wave = g_state.reload_wave;
        return;
    }
    const char* name = g_state.runs && run >= 0 && run < g_state.runs->count ? g_state.runs->items[run] : nullptr;
    auto* s = static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, g_state.top));
    const void* key = nullptr;
    if (name) {
        const bool rf = sys_run_facts.top_flags & SF_RF;
        key = eng_names_find(rf ? NAMES_SOURCES : NAMES_SWEEPS, name);
    }
    if (AnalysisRun* r = eng_find_run(s, key)) {
        *value = r->value;
        *wave = r->wave;
    }
}

int eng_run_index(const char* run) {
    if (!g_state.runs || !run) return 0;
    for (int i = 0; i < g_state.runs->count; ++i)
        if (std::strcmp(g_state.runs->items[i], run) == 0) return i;
    return 0;
}

SweepRecord* eng_run_record(const char* run) {
    if (g_state.reloaded) {
        if (!g_state.runs || !run) return nullptr;
        // Names and records are matched by position, so the shorter of the two lists bounds the
        // search.
        for (int i = 0; i < g_state.runs->count && i < static_cast<int>(g_state.reload_records.size()); ++i)
            if (std::strcmp(g_state.runs->items[i], run) == 0) return g_state.reload_records[i];
        return nullptr;
    }
    return SweepRecordOf(run, nullptr, static_cast<uint32_t>(sys_run_facts.top_flags));
}

// The copy is made before the old text is freed, so text may be the pointer eng_selection returned
// for this field, and a failed allocation keeps the old value.
void eng_set_selection(int field, const char* text) {
    if (!text || field < 0 || field >= SEL_FIELDS) return;
    char* copy = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(text) + 1)));
    if (!copy) return;
    std::strcpy(copy, text);
    std::free(g_state.selection[field]);
    g_state.selection[field] = copy;
}

const char* eng_selection(int field) {
    return field >= 0 && field < SEL_FIELDS && g_state.selection[field] ? g_state.selection[field] : "";
}

void eng_free_selection() {
    for (char*& s : g_state.selection) {
        std::free(s);
        s = nullptr;
    }
}
