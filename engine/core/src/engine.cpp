// What the engine's exports do to start and close it, parse a netlist and reload a finished run
// (exports.cpp guards them). The analysis is in analysis.cpp, the result queries in queries.cpp,
// the traces in traces.cpp.
#include "engapi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dataflow.h"
#include "datblock.h"
#include "dfsystem.h"
#include "element.h"
#include "eltcat.h"
#include "eltdesc.h"
#include "enghooks.h"
#include "englists.h"
#include "engnames.h"
#include "engstate.h"
#include "eqn.h"
#include "eqsweep.h"
#include "eqvars.h"
#include "hostmsg.h"
#include "matlab.h"
#include "netread.h"
#include "plat/paths.h"
#include "probeout.h"
#include "queries.h"
#include "runhooks.h"
#include "sigstore.h"
#include "srcread.h"
#include "sysmsg.h"
#include "sysmsglist.h"
#include "system.h"
#include "traces.h"

namespace {

EngineState& g = eng_state();

void free_reload() {
    fm_free_run_records(g.reload_records);
    sys_free_probe_list(g.reload_value);
    sys_free_probe_list(g.reload_wave);
    g.reload_value = g.reload_wave = nullptr;
    g.reloaded_runs = 0;
}

// The reset at the start of every parse and reload and at close; the run state stays.
void state_reset() {
    trc_end_sequence();
    eng_free_runs();
    df_clear_probe_names();
    sys_clear_probe_lists();
    eng_free_selection();
    eng_names_clear(NAMES_SYSTEMS, sys_free_record);
    eng_names_clear(NAMES_BLOCKS, nullptr);
    eng_names_clear(NAMES_DATA, dat_free_record);
    eng_names_clear(NAMES_SOURCES, src_free_source);
    eng_names_clear(NAMES_SWEEPS, src_free_sweep);
    eq_free_equations();
    eq_reset_variables();
    free_reload();
    eng_free_string_list(g.runs);
    g.runs = nullptr;
    std::free(sys_run_facts.channel_names);
    sys_run_facts = SysRunFacts{};
    g.top[0] = 0;
    g.current_run = 0;
    g.runs_completed = 0;
    g.total_points = 0;
    nl_release_text();
}

void keep_path(const char* path) { std::snprintf(g.path, sizeof g.path, "%s", path ? path : ""); }

// The model header of the store: the systems that can be run and the runs with their variables.
int write_model(const SysStringList* systems) {
    std::vector<FmRun> runs;
    const int kind = eng_names_count(NAMES_SWEEPS) ? NAMES_SWEEPS : NAMES_SOURCES;
    for (int i = 0; i < eng_names_count(kind); ++i) {
        auto* r = static_cast<SweepRecord*>(eng_names_record(kind, i));
        char* name = sys_list_name(kind, r);
        runs.push_back({name, r->nvars, r->vars});
    }
    const int result = fm_build_model(systems, static_cast<int>(runs.size()), runs.data());
    for (FmRun& r : runs) std::free(const_cast<char*>(r.name));
    return result;
}

}  // namespace

int32_t eng_initialize(const char* folder, SysMessageCallback callback) {
    if (g.started) eng_close();
    if (!eq_startup()) return 0;
    if (elt_catalog_build()) {
        sys_msglist_deliver(callback);
        return 0;
    }
    elt_install_services();
    elt_install_routines();
    eng_start_layers();
    NlSectionReaders r{};
    r.data_block = dat_read_section;
    r.source_block = src_read_sources;
    r.sweep_block = src_read_sweeps;
    r.frequency_line = src_read_frequency;
    r.system_block = sys_read_block;
    nl_set_section_readers(&r);
    fm_set_probe_writer(fm_store_write);
    eng_build_lookups();
    g = EngineState{};
    sys_clear_probe_lists();
    g.started = true;
    g.run_state = 1;
    blk_matlab_call = MatLab_Call;
    mat_register_models(folder);
    sys_msglist_deliver(callback);
    return 1;
}

void eng_close() {
    state_reset();
    eng_free_lookups();
    fm_set_probe_writer(nullptr);
    nl_set_section_readers(nullptr);
    eng_set_element_services(nullptr);
    elt_catalog_free();
    eq_shutdown();
    sys_msglist_clear();
    g = EngineState{};
}

int32_t eng_parse(const char* text, const char* path, SysMessageCallback callback) {
    state_reset();
    g.run_state = 1;
    g.reloaded = false;
    dat_set_netlist_folder(path && *path ? plat::PathDirectory(plat::NormalizePath(path)).c_str() : "");
    int result = nl_read_netlist(text, 0);
    if (result == 0) {
        bool store = fm_reset() == 0;
        SysStringList* tops = eng_top_systems(true, FM_MAX_SYSTEMS);  // what the results file names
        if (!tops)
            result = 1;
        else if (store)
            store = write_model(tops) == 0;
        if (!store) {
            SysReportMessage(EM_STORAGE, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
            result = 1;
        }
        eng_free_string_list(tops);
    }
    keep_path(path);
    if (sys_msglist_count() > 0) {
        sys_msglist_deliver(callback);
        g.run_state = 0;
    }
    return result;
}

int32_t eng_reload(const char* path, SysMessageCallback callback) {
    state_reset();
    g.run_state = 1;
    g.reloaded = false;
    FmSummaryHeader h{};
    FmSummary sum;
    bool ok = fm_read_summary_header(&h) == 0 && h.systems > 0 && h.runs >= 1 && h.runs <= SYS_MAX_RUNS &&
              h.blocks >= 0 && h.blocks <= SYS_MAX_RUNS && h.snapshot_size == SYS_RUN_STATE_SIZE;
    if (ok) ok = fm_read_summary(&sum) == 0;
    if (ok) ok = sys_snapshot_restore(sum.snapshot.data(), sum.snapshot.size()) == 0;
    // A run's swept variables must name entries of the restored variable table.
    for (const SweepRecord* r : sum.records)
        for (int k = 0; ok && r && k < r->nvars; ++k)
            ok = r->vars[k].var >= 0 && r->vars[k].var + EQ_IDX_FREQ < eq_count();
    // An RF system's port count must be that of the S matrices it stores, which the first run with
    // a first point holds (the responses offered grow with its square).
    if (ok && sys_run_facts.top_ports < 0) ok = false;
    if (ok && (sys_run_facts.top_flags & SF_RF) && !sum.systems.empty()) {
        const int64_t p = sys_run_facts.top_ports;
        bool stored = false;
        for (size_t i = 0; i < sum.runs.size() && !stored; ++i) {
            FmProbeData b{};
            stored = fm_read_probe(sum.systems.back().c_str(), sum.runs[i].c_str(), eng_totals_name(TOTALS_SPARAMS), 0,
                                   -1, &b) == 0;
            if (stored) ok = b.count == 2 * p * p;
        }
        if (!stored) ok = false;
    }
    if (ok) {
        g.reloaded = true;
        g.reloaded_runs = h.runs;
        g.runs_completed = h.runs;
        g.runs = eng_new_string_list(0);
        for (const std::string& r : sum.runs) eng_string_list_add(g.runs, r.c_str());
        g.reload_value = sum.value;
        g.reload_wave = sum.wave;
        sum.value = sum.wave = nullptr;
        g.reload_records = std::move(sum.records);
        std::snprintf(g.top, sizeof g.top, "%s", sum.systems.back().c_str());
        // A netlist without sources and sweeps: the one run has no variables.
        if (sum.runs.size() == 1 && sum.runs[0].empty()) fm_free_run_records(g.reload_records);
    } else {
        sys_free_probe_list(sum.value);
        sys_free_probe_list(sum.wave);
        fm_free_run_records(sum.records);
        free_reload();
        std::free(sys_run_facts.channel_names);
        sys_run_facts = SysRunFacts{};
        g.run_state = 0;
    }
    keep_path(path);
    sys_msglist_deliver(callback);
    return g.run_state;
}


// Test access to the run state and the netlist path kept by the engine.
int eng_run_state() { return g.run_state; }
const char* eng_netlist_path() { return g.path; }
