// The analysis driver: the runs of an analysis (one per RF source, else one per sweep, else one),
// each iterating its swept variables and running the system at every point, with progress and
// stop requests through the host's callbacks; the run summary goes to the results store at the
// end of a clean analysis.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dataflow.h"
#include "dfsystem.h"
#include "element.h"
#include "engapi.h"
#include "engnames.h"
#include "englists.h"
#include "engstate.h"
#include "eqsweep.h"
#include "eqvars.h"
#include "extract.h"
#include "probeout.h"
#include "queries.h"
#include "runhooks.h"
#include "sigstore.h"
#include "srcread.h"
#include "sysmsg.h"
#include "sysmsglist.h"
#include "system.h"

namespace {

EngRfServices g_rf{};

// The order is part of the interface: eng_totals_name indexes this table and sys_begin_run_block
// puts it ahead of the value probes. Each name is padded with blanks to 14 characters.
const char* const kTotalsNames[TOTALS_COUNT] = {"SPARAME_TOTALS", "YPARAME_TOTALS", "NOISE_TOTALS  ",
                                                "LOADS_TOTALS  ", "OTHERS_TOTALS ", "MULTITONE_POUT",
                                                "MIXERSPURSPOUT", "BUDGETRESULTS ", "BUDGET50RESULT"};

// The driver's registers, reset by SysAnalysis and at the start of each run.
struct Driver {
    AnalysisRun* run = nullptr;
    SystemRecord* system = nullptr;
    bool error = false;
    bool store_reported = false;
    char system_name[9] = "";
    char sweep_name[9] = "";
    char var_name[2][20] = {};
    char value_text[2][40] = {};
    double value[2] = {};
    int index[2] = {};
    // Counts from 1 while a point executes, since dataflow_point raises it before df_execute; the
    // estimate in SysReportProgress relies on that.
    int points_started = 0;
    bool block_written = false;
    // Progress.
    int64_t produced_before = 0;  // samples the sources produced in earlier points
    int64_t estimated = 0;
    bool initialised = false;
    double last = 0;
    int64_t length_seen = 0;
    int points_seen = 0;
    int64_t accumulated = 0;
    int64_t quiet_below = 0;  // produced samples below which no step can be reported yet
};
Driver d;

EngineState& g = eng_state();

int stop_poll() {
    SysAnalysisCallbacks* cb = g.callbacks;
    return cb && cb->stop_poll ? cb->stop_poll() : 0;
}

void progress_call(double fraction, const char* status) {
    SysAnalysisCallbacks* cb = g.callbacks;
    if (!cb || !cb->progress) return;
    cb->progress(d.sweep_name[0] ? d.sweep_name : nullptr, d.var_name[0], d.value_text[0], d.var_name[1],
                 d.value_text[1], fraction, status);
}

// A store failure ends the run with message 183, once.
bool store_failed() {
    if (!fm_store_failed()) return false;
    if (!d.store_reported) SysReportMessage(EM_STORAGE, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
    d.store_reported = true;
    d.error = true;
    return true;
}

// The number of points is the product of the variables' counts: 5 values by 3 values give 15. A
// missing record or one without variables stands for a single point.
int64_t run_points(const SweepRecord* r) {
    if (!r || r->nvars == 0) return 1;
    int64_t m = 1;
    for (int k = 0; k < r->nvars; ++k) m *= r->vars[k].count;
    return m;
}

// Reads the variables as they stand now, so the sweep point must already be applied, as iterate
// does before it goes down to dataflow_point. A slot without a variable gets an empty text.
void value_texts(const SweepRecord* sw) {
    for (int k = 0; k < 2; ++k) {
        d.value_text[k][0] = 0;
        if (!sw || k >= sw->nvars) continue;
        const Sweep& v = sw->vars[k];
        const int unit = eq_unit_of(v.var);
        const double shown = ShowSweepValue(eq_value(v.var + EQ_IDX_FREQ), v.notation, unit);
        d.value[k] = shown;
        char* label = eq_unit_label(unit, v.notation);
        std::snprintf(d.value_text[k], sizeof d.value_text[k], "%g %s", shown, label ? label : "");
        std::free(label);
    }
}

// The probe-name list of the run goes to the store once, before the run's first point.
bool write_block(const char* const* names, int count) {
    if (d.block_written) return true;
    d.block_written = true;
    // The store's run is the sweep, or the RF source, of the run; the single run has no name.
    const char* run = d.sweep_name[0] ? d.sweep_name : nullptr;
    if (!run && d.run && d.run->source && g.runs && g.current_run < g.runs->count) run = g.runs->items[g.current_run];
    if (fm_begin_block(d.system_name, run ? run : "", count, names) != 0) {
        store_failed();
        return false;
    }
    return true;
}

bool write_dataflow_block() {
    // A system without probes writes no block; block_written then stays false and dataflow_point
    // skips fm_set_point as well.
    if (!(d.system->flags & SF_PROBES)) return true;
    const int n = df_probe_count();
    std::vector<const char*> names(n);
    for (int i = 0; i < n; ++i) names[i] = df_probe_name(i);
    return write_block(names.data(), n);
}

// One point of a time-domain run.
void dataflow_point(SweepRecord* sweep) {
    SystemRecord* s = d.system;
    df_prepare_system(s);
    if (d.points_started == 0 && !d.block_written) {
        if (!(s->run_flags & SR_SCHEDULED) && df_schedule_system(s) != 0) {
            SysReportMessage(EM_SCHEDULING, 0, SYSMSG_KIND_ERROR, d.system_name, nullptr, nullptr);
            d.error = true;
            return;
        }
        df_clear_probe_names();
        if (df_register_probes(s, d.system_name) != 0) {
            d.error = true;
            return;
        }
        d.produced_before = 0;
        d.estimated = 0;
        d.initialised = false;
        d.last = 0;
    }
    if (sweep && sweep->nvars > 0) {
        value_texts(sweep);
        if (!write_dataflow_block()) return;
        progress_call(d.last, nullptr);
        // The store is given at most two indices, the size of d.index. A nonzero result ends the
        // point only if store_failed agrees that the store itself has failed.
        if (d.block_written && fm_set_point(sweep->nvars > 2 ? 2 : sweep->nvars, d.index) != 0 && store_failed())
            return;
    } else {
        d.sweep_name[0] = 0;
        for (int k = 0; k < 2; ++k) d.var_name[k][0] = d.value_text[k][0] = 0;
        if (!write_dataflow_block()) return;
        if (d.block_written && fm_set_point(0, nullptr) != 0 && store_failed()) return;
    }
    ++d.points_started;
    // The order counts: the samples since the last reset are added to the total before the
    // counters are cleared for the new point. Two points of 1000 samples each add 2000, so
    // progress goes on rising across a sweep instead of falling back.
    d.produced_before += blk_run_counters.source_samples;
    blk_reset_run_counters();
    df_execute(s, d.system_name, 0);
    progress_call(d.last, nullptr);
    if (store_failed()) return;
    // Error bits are ignored once the host has asked to stop, so a cancelled point does not count
    // as a failed one.
    if (!stop_poll() && (s->run_flags & (SR_ERROR | SR_NO_MEMORY))) d.error = true;
}

// One point of an RF run: the source's own variables are iterated by the frequency analysis.
int rf_point(RfSourceRecord* source) {
    if (!g_rf.source_run) {
        SysReportMessage(EM_ANALYSIS, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        d.error = true;
        return 1;
    }
    const int r = g_rf.source_run(d.system, source);
    if (store_failed()) return 1;
    if (r == 1) d.error = true;
    return r;
}

// Recursion from the last variable down to level 0, which runs the point, so vars[0] changes
// fastest. With counts 3 and 2 the index pairs are (0,0), (1,0), (2,0), (0,1), (1,1), (2,1).
void iterate(SweepRecord* sweep, int level) {
    if (level == 0) {
        dataflow_point(sweep);
        return;
    }
    const Sweep& v = sweep->vars[level - 1];
    for (int k = 0; k < v.count; ++k) {
        // Cleared first because eq_apply_sweep_point reports through this global flag; an old
        // error would otherwise end the sweep.
        eq_run_error = 0;
        eq_apply_sweep_point(&v, nullptr, k, nullptr);
        if (eq_run_error) d.error = true;
        if (d.error) return;
        // Levels 1 and 2 use slots 0 and 1. Deeper levels write slot 1 too, but level 2 overwrites
        // it before a point runs, so the slot holds the index of vars[1].
        d.index[level - 1 < 2 ? level - 1 : 1] = k;
        iterate(sweep, level - 1);
        if (d.error || stop_poll()) return;
    }
}

// One run: 0 done, 1 error, 3 stopped.
int execute_run(AnalysisRun* run) {
    d.run = run;
    d.system = run->system;
    d.error = false;
    d.block_written = false;
    d.points_started = 0;
    d.sweep_name[0] = 0;
    for (int k = 0; k < 2; ++k) {
        d.var_name[k][0] = d.value_text[k][0] = 0;
        d.value[k] = 0;
        d.index[k] = 0;
    }
    char* name = sys_list_name(NAMES_SYSTEMS, run->system);
    std::snprintf(d.system_name, sizeof d.system_name, "%s", name ? name : "");
    std::free(name);
    if (run->sweep) {
        SweepRecord* sw = run->sweep;
        // The checks are switched on for the swept run and off after it. The block values applied
        // from the sweep's spec are restored below even when applying them or a point has failed.
        elt_run_time_checks = 1;
        eq_run_error = 0;
        eq_apply_block_values(sw->spec, nullptr);
        if (eq_run_error) d.error = true;
        char* sn = sys_list_name(NAMES_SWEEPS, sw);
        std::snprintf(d.sweep_name, sizeof d.sweep_name, "%s", sn ? sn : "");
        std::free(sn);
        for (int k = 0; k < sw->nvars && k < 2; ++k) {
            char key[9];
            eq_sweep_name(&sw->vars[k], key);
            eng_trim_right(key);
            std::snprintf(d.var_name[k], sizeof d.var_name[k], "%s", key);
        }
        if (!d.error) iterate(sw, sw->nvars);
        eq_restore_block_values(sw->spec, nullptr);
        elt_run_time_checks = 0;
    } else if (run->source && (run->system->flags & SF_RF)) {
        // A stop leaves at once, so the record's names are not filled in; an error goes on to the
        // common end below.
        if (rf_point(run->source) == 3) return 3;
    } else {
        iterate(nullptr, 0);
    }
    std::memcpy(run->system_name, d.system_name, 9);
    std::memcpy(run->sweep_name, d.sweep_name, 9);
    if (stop_poll()) return 3;
    return d.error ? 1 : 0;
}

AnalysisRun* run_record(SystemRecord* s, RfSourceRecord* source, SweepRecord* sweep, int64_t points) {
    // A record is identified by its system and its source or sweep. One found is returned
    // unchanged; a new one is zeroed and kept in g.analysis.
    AnalysisRun* r = eng_find_run(s, source ? static_cast<const void*>(source) : sweep);
    if (r) return r;
    r = static_cast<AnalysisRun*>(eng_calloc(1, sizeof(AnalysisRun)));
    if (!r) return nullptr;
    r->domain_bits = sys_run_facts.domain_bits[g.current_run];
    r->system = s;
    r->source = source;
    r->sweep = sweep;
    r->points = static_cast<int32_t>(points);
    g.analysis.push_back(r);
    return r;
}

// Runs one entry of the run list (or the single run without one): 0, 1 or 3.
int run_one(SystemRecord* top, RfSourceRecord* source, SweepRecord* sweep) {
    AnalysisRun* r = run_record(top, source, sweep, run_points(source ? source : sweep));
    if (!r) return 1;
    ProbeList *value = nullptr, *wave = nullptr;
    // Lists still held for this run index are taken and freed first, so that what is taken after
    // the run comes from this execution alone.
    sys_take_probe_lists(g.current_run, &value, &wave);
    sys_free_probe_list(value);
    sys_free_probe_list(wave);
    const int result = execute_run(r);
    // The record may be a reused one with lists of an earlier execution, which are freed before
    // the pointers are overwritten. The new lists are taken whatever the result.
    sys_free_probe_list(r->value);
    sys_free_probe_list(r->wave);
    sys_take_probe_lists(g.current_run, &r->value, &r->wave);
    return result;
}

void write_summary() {
    uint8_t* snapshot = sys_snapshot_build();
    ProbeList *value = nullptr, *wave = nullptr;
    eng_run_probes(0, &value, &wave);
    // A snapshot that could not be built counts as a store failure, and fm_write_summary is then
    // not called. Either way the analysis ends with state 0 although its runs are done.
    if (!snapshot || fm_write_summary(value, wave, SYS_RUN_STATE_SIZE, snapshot) != 0) {
        SysReportMessage(EM_STORAGE, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        g.run_state = 0;
    }
    std::free(snapshot);
}

}  // namespace

void eng_set_rf_services(const EngRfServices* s) { g_rf = s ? *s : EngRfServices{}; }
const EngRfServices& eng_rf_services() { return g_rf; }
const char* eng_totals_name(int index) { return index >= 0 && index < TOTALS_COUNT ? kTotalsNames[index] : ""; }

int sys_stop_requested() { return stop_poll(); }

int sys_begin_run_block() {
    // The fixed blocks first, then the value probes the run registered.
    std::vector<const char*> names(kTotalsNames, kTotalsNames + TOTALS_COUNT);
    ProbeList* value = sys_value_probes(g.current_run);
    for (int i = 0; value && i < value->count; ++i) names.push_back(value->entries[i]->name);
    if (!write_block(names.data(), static_cast<int>(names.size()))) return 1;
    if (d.system) d.system->flags |= SF_PROBES;
    return 0;
}

void SysReportProgress(SystemRecord* s, int nested, const char* status) {
    double fraction = 0.0;
    const int64_t announced = blk_run_counters.sources_announced, expected = blk_run_counters.samples_announced;
    const int64_t produced = blk_run_counters.source_samples + d.produced_before;
    // The loop asks after every pass: most passes cannot reach the next step, and a nested system's
    // own passes report nothing without a status.
    if (!status && (nested != 0 || (d.initialised && expected == d.length_seen && produced < d.quiet_below))) return;
    const int64_t total = g.total_points;
    // The length of a point is known only when each of the system's sources has announced its
    // samples; until then no estimate is made or changed.
    const bool all_announced = s && announced == s->nsources;
    if (!d.initialised) {
        if (nested == 0 && all_announced) {
            // With 4 points of 500 expected samples the estimate is 2000. A total of 0 means an
            // analysis without swept points, estimated by the one point.
            d.estimated = total ? expected * total : expected;
            d.length_seen = expected;
            d.points_seen = d.points_started;
            d.accumulated = 0;
            d.initialised = true;
        }
    } else if (nested == 0) {
        if (expected != d.length_seen && all_announced && total != 0) {
            // The length of a point has changed: the points since the last change are booked at
            // the old length, the current and remaining ones at the new. With 10 points of 100
            // samples and a change to 200 at point 4, accumulated is 3 * 100 = 300 and the
            // estimate 7 * 200 + 300 = 1700.
            d.accumulated += static_cast<int64_t>(d.points_started - d.points_seen) * d.length_seen;
            d.length_seen = expected;
            d.points_seen = d.points_started;
            d.estimated = (total - d.points_started + 1) * expected + d.accumulated;
        }
        if (d.estimated > 0)
            fraction = static_cast<double>(static_cast<uint64_t>(produced)) /
                       static_cast<double>(static_cast<uint64_t>(d.estimated));
    }
    bool reported = false;
    // A step is at least 2 percent, or the arrival at exactly 1; the test on d.last keeps the
    // whole from being reported twice.
    if ((fraction - d.last) * 100 >= 2.0 || (fraction == 1.0 && d.last != 1.0)) {
        d.last = fraction;
        reported = true;
    }
    if (status || reported) progress_call(d.last, status);
    // The fraction grows with the produced count: below this bound (a little under the count that
    // makes the next step or the whole) nothing is reported while the estimate stands.
    d.quiet_below = 0;
    if (d.initialised && nested == 0 && d.estimated > 0) {
        // With an estimate of 10000 and 0.10 last reported, the next step is due at 1200 and the
        // bound becomes 1197; the margin absorbs rounding, so no step is missed.
        const double whole = static_cast<double>(d.estimated), next = std::min((d.last + 0.02) * whole, whole);
        d.quiet_below = static_cast<int64_t>(next * (1 - 1e-9)) - 2;
    }
}

// For callers that count points instead of samples; it shares d.last and the 2 percent rule with
// SysReportProgress. A total of 0 gives fraction 0, hence no report.
void sys_report_point_progress(int done, int total) {
    const double fraction = total > 0 ? static_cast<double>(done) / total : 0.0;
    if ((fraction - d.last) * 100 >= 2.0 || (fraction == 1.0 && d.last != 1.0)) {
        d.last = fraction;
        progress_call(fraction, nullptr);
    }
}

// Returns the run state: 0 failed, 1 done, 2 stopped by the host. A state of 0 on entry returns at
// once, before anything is reset, and no messages are delivered.
int32_t eng_analyse(SysAnalysisCallbacks* callbacks) {
    if (g.run_state == 0) return 0;
    g.callbacks = callbacks;
    g.run_state = 1;
    // Records kept in memory (no results store) are this analysis's alone.
    fm_clear_probe_records();
    std::memset(sys_run_facts.domain_bits, 0, sizeof sys_run_facts.domain_bits);
    d = Driver{};
    // The samples of the last analysis's last point are none of this one's.
    blk_reset_run_counters();
    // A local table, so it is withdrawn with df_set_run_host(nullptr) before this function
    // returns.
    const DfRunHost host{stop_poll, SysReportProgress};
    df_set_run_host(&host);
    eng_free_string_list(g.runs);
    g.runs = query_sources();
    if (!g.runs) g.runs = query_sweeps();
    SystemRecord* top = eng_find_top();
    g.total_points = 0;
    for (int i = 0; g.runs && i < g.runs->count; ++i) {
        const bool rf = sys_run_facts.top_flags & SF_RF;
        auto* rec = static_cast<SweepRecord*>(eng_names_find(rf ? NAMES_SOURCES : NAMES_SWEEPS, g.runs->items[i]));
        // Entries without variables add nothing, so the total stays 0 for an analysis without
        // swept points.
        if (rec && rec->nvars) g.total_points += run_points(rec);
    }
    g.runs_completed = 0;
    if (!top) {
        g.run_state = 0;
    } else if (g.runs && g.runs->count > SYS_MAX_RUNS) {
        SysReportMessage(EM_RUN_LIMIT, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        g.run_state = 0;
    } else if (!g.runs) {
        g.current_run = 0;
        sys_set_current_run(0);
        eng_select(g.top, nullptr);
        if (sys_run_facts.top_flags & SF_RF) {
            SysReportMessage(EM_RF_NO_SOURCE, 0, SYSMSG_KIND_ERROR, g.top, nullptr, nullptr);
            g.run_state = 0;
        } else {
            const int r = run_one(top, nullptr, nullptr);
            if (r == 1) {
                SysReportMessage(EM_ANALYSIS, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
                g.run_state = 0;
            } else if (r == 3) {
                g.run_state = 2;
            } else {
                g.runs_completed = 1;
            }
        }
    } else {
        for (int i = 0; i < g.runs->count; ++i) {
            g.current_run = i;
            sys_set_current_run(i);
            sys_run_facts.domain_bits[i] = 0;
            eng_select(g.top, g.runs->items[i]);
            top = eng_find_top();
            RfSourceRecord* source = nullptr;
            SweepRecord* sweep = nullptr;
            if (sys_run_facts.top_flags & (SF_FUNCTIONAL | SF_MIXED))
                sweep = static_cast<SweepRecord*>(eng_names_find(NAMES_SWEEPS, g.runs->items[i]));
            else if (sys_run_facts.top_flags & SF_RF)
                source = static_cast<RfSourceRecord*>(eng_names_find(NAMES_SOURCES, g.runs->items[i]));
            const int r = run_one(top, source, sweep);
            // The first failed or stopped run ends the list. runs_completed counts the runs before
            // it: a failure at index 2 leaves 2.
            if (r == 1) {
                SysReportMessage(EM_ANALYSIS, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
                g.runs_completed = i;
                g.run_state = 0;
                break;
            }
            if (r == 3) {
                g.runs_completed = i;
                g.run_state = 2;
                break;
            }
            g.runs_completed = i + 1;
        }
    }
    df_set_run_host(nullptr);
    eng_find_top();
    // Only a clean end writes the summary, and a failing write can still turn the state to 0,
    // which is why the state is returned last.
    if (g.run_state == 1) write_summary();
    if (callbacks)
        sys_msglist_deliver(callbacks->deliver);
    else
        sys_msglist_clear();
    // The host's table need not outlive the call.
    g.callbacks = nullptr;
    return g.run_state;
}
