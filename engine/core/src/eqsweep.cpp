/*
 * Reads a block of text that gives variables lists or ranges of values, and later writes those
 * values into the variable table and into everything computed from them. Reading gathers values in
 * a ListReader: a variable with one value becomes a fixed setting, one with more becomes a sweep,
 * and both end up in a block listed in g_blocks. For a run, eq_apply_block_values comes first,
 * then eq_apply_sweep_point for each point, then eq_restore_block_values, which reads back what
 * the first call saved. Sweeps share the table g_slots, whose index is also the bit number used in
 * the elements' sweep masks.
 */
#include "eqsweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enghooks.h"
#include "eqn.h"
#include "eqvars.h"
#include "netread.h"
#include "sysmsg.h"

// Set to 1 when an element's parameter check returns non-zero during propagation; this code does
// not set it back to 0.
int eq_run_error = 0;

namespace {

// Slots below EQ_FIXED_SLOTS hold their own index as var; in the others var 0 marks a free slot,
// and uses counts the sweeps sharing it.
struct Slot {
    int32_t var;
    int32_t uses;
};
Slot g_slots[EQ_SWEEP_SLOTS];

// The list does not own the blocks: clearing it leaves them allocated, and eq_free_sweep_block
// releases them.
std::vector<SweepBlock*> g_blocks;

// Nesting of eq_set_variable through dependent variables. At the limit the value is still stored,
// but its dependents are no longer followed.
int g_apply_depth = 0;
// Dependencies are acyclic when read; a redefined variable could close a loop.
constexpr int kMaxApplyDepth = 64;

void var_name(int var, char name[9]) {
    std::memcpy(name, eq_key(var + EQ_IDX_FREQ), 8);
    name[8] = 0;
}

void report_out_of_range(double value, const char* name) {
    char v[40];
    std::snprintf(v, sizeof v, "%.3e", value);
    SysReportParseMessage(EM_PREDEFINED_RANGE, SYSMSG_KIND_ERROR, v, name, nullptr);
}

// The table is set first, then read back for the elements, because eq_set_variable may store
// another value than the one given: FREQ 0.5 is stored as 1.0.
void apply(int var, double value, CarrierTable* active) {
    eq_set_variable(var, value, active);
    eq_propagate_to_elements(var, eq_value(var + EQ_IDX_FREQ), active);
}

// One value of a range, with what the scanner says about it.
struct RangeValue {
    double v = 0;
    int notation = 0, mark = 0, raw_unit = 0;
    bool ok = false;
};

// On failure p comes back unchanged and ok stays false. The eq_last_ calls describe the latest
// scan, so they must be read before the next value is scanned.
const char* scan_range_value(const char* p, int unit, RangeValue* out) {
    int n = eq_scan_ereal(p, unit, &out->v);
    if (n <= 0) return p;
    out->ok = true;
    out->notation = eq_last_notation();
    out->mark = eq_last_db_mark();
    out->raw_unit = eq_last_raw_unit();
    return p + n;
}

// Count of a range: trunc(n) + 1, capped at 2500 with message 11.
int range_count(double n, const char* name, const char* after) {
    // A NaN or negative quotient becomes 0, so the range still yields its start value. An infinite
    // or huge one is caught by the comparison below, before the cast to int.
    if (std::isnan(n) || n < 0) n = 0;
    if (n > static_cast<double>(EQ_MAX_SWEEP_VALUES)) {
        SysReportParseMessage(EM_SWEEP_TOO_MANY, SYSMSG_KIND_ERROR, name, after, nullptr);
        return EQ_MAX_SWEEP_VALUES;
    }
    return static_cast<int>(std::trunc(n)) + 1;
}

// State while a block is read: var is the variable being filled, -1 when there is none, and values
// is its list so far. close() moves that list into fixed or sweeps and makes var -1 again.
struct ListReader {
    int var = -1;
    char name[9] = {0};
    std::vector<double> values;
    int last_notation = 0;
    std::vector<SweepFixed> fixed;
    std::vector<Sweep> sweeps;

    // Listed values are kept in order; they are put in order once the list ends, not at each
    // value, so that a long list reads in linear time.
    bool unsorted = false;
    // Runs before a range is appended, so a falling range keeps its own order after the sorted
    // list. A listed value that follows a range sets the flag again, and then the range is sorted
    // in with the rest.
    void settle() {
        if (unsorted) std::sort(values.begin(), values.end());
        unsorted = false;
    }

    // The last variable's values count too, since this is asked before the final close().
    bool assigned() const { return !fixed.empty() || !sweeps.empty() || (var >= 0 && !values.empty()); }

    void close() {
        settle();
        if (var < 0) return;
        if (values.empty()) {
            SysReportParseMessage(EM_VARIABLE_NO_VALUES, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
        } else if (values.size() == 1) {
            // A value outside the variable's range is reported but kept.
            fixed.push_back({var, last_notation, values[0]});
            if (eq_check_range(var, values[0])) report_out_of_range(values[0], name);
        } else {
            Sweep s{last_notation, var, static_cast<int32_t>(values.size()), nullptr};
            // The array passes to the block and is released by eq_free_sweep_block. When it can't
            // be allocated, the sweep is left out.
            s.values = static_cast<double*>(eng_malloc(static_cast<ptrdiff_t>(values.size() * sizeof(double))));
            if (s.values) {
                std::memcpy(s.values, values.data(), values.size() * sizeof(double));
                sweeps.push_back(s);
                // The pointer holds only during this call, because a later push_back may move the
                // vector's elements.
                eq_register_sweep(&sweeps.back(), name);
            }
        }
        var = -1;
        values.clear();
    }

    // Sees finished sweeps only, so close() must run first for the current variable to be found.
    bool has_sweep(int v) const {
        for (const Sweep& s : sweeps)
            if (s.var == v) return true;
        return false;
    }

    // STEP start stop step.
    const char* step_range(const char* p) {
        settle();
        const char* after = p;
        const int unit = eq_unit_of(var);
        RangeValue a, b, c;
        // Each value is scanned only if the one before it was read, so c.ok means that all three
        // are present.
        p = scan_range_value(p, unit, &a);
        if (a.ok) p = scan_range_value(p, unit, &b);
        if (b.ok) p = scan_range_value(p, unit, &c);
        if (!c.ok) {
            SysReportParseMessage(EM_SWEEP_TWO_VALUES, SYSMSG_KIND_ERROR, name, after, nullptr);
            return p;
        }
        eq_add_db_mark(var, a.mark + b.mark + c.mark);
        last_notation = a.notation;
        // Start and stop must share a notation. The step may differ only when the start is in dBm
        // or dBW, where it acts as a ratio.
        if (b.notation != a.notation ||
            (c.notation != a.notation && a.notation != NOTATION_DBM && a.notation != NOTATION_DBW)) {
            SysReportParseMessage(EM_SWEEP_UNITS, SYSMSG_KIND_ERROR, name, after, nullptr);
            return p;
        }
        double start = a.v, stop = b.v, step = c.v;
        // Turns an absolute power into the bare ratio the loop multiplies by: 10 dBm is 0.01 W,
        // which becomes 10.
        if (c.notation == NOTATION_DBM) step *= 1000.0;
        // A step is a difference, so the zero offset of its temperature scale is taken out again.
        // A step of 10 Celsius scanned as 283.15 K becomes 10; 18 Fahrenheit scanned as 265.37 K
        // loses 255.37 and also becomes 10.
        if (c.raw_unit == UNIT_CEL) step -= 273.15;
        if (c.raw_unit == UNIT_FAH) step -= (0.0 - 32.0) * 0.5555555555555556 + 273.15;
        // Relies on the order of the notation constants: those from NOTATION_DBC to NOTATION_DBW
        // step by multiplying, the others by adding.
        const bool geometric = a.notation >= NOTATION_DBC && a.notation <= NOTATION_DBW;
        if (geometric) {
            // The step is a ratio here: 1 would never move, it must lead towards stop, and the
            // logarithms need positive values.
            if ((stop < start && step > 1) || (stop > start && step < 1) || step == 1 || start <= 0 || stop <= 0 ||
                step <= 0) {
                SysReportParseMessage(EM_SWEEP_UNREASONABLE, SYSMSG_KIND_ERROR, name, after, nullptr);
                // Keeping the start value gives the variable one value, so close() does not also
                // report an empty list.
                values.push_back(start);
                return p;
            }
            // Counts the ratios that fit between start and stop: 1 to 50 with ratio 10 gives
            // trunc(1.699) + 1 = 2 values, 1 and 10. The test after the loop then adds 50, as it
            // is above 10.1.
            int count = range_count((std::log10(stop) - std::log10(start)) / std::log10(step), name, after);
            double x = start, last = start;
            for (int k = 0; k < count; ++k, x *= step) values.push_back(last = x);
            if (stop > 1.01 * last || stop < 0.09 * last) values.push_back(stop);
        } else {
            if ((stop < start && step > 0) || (stop > start && step < 0) || step == 0) {
                SysReportParseMessage(EM_SWEEP_UNREASONABLE, SYSMSG_KIND_ERROR, name, after, nullptr);
                values.push_back(start);
                return p;
            }
            int count = range_count((stop - start) / step, name, after);
            double x = start, last = start;
            for (int k = 0; k < count; ++k, x += step) values.push_back(last = x);
            // Adds stop when the steps do not land on it, within a thousandth of a step. For 0 to
            // 0.3 by 0.1 the quotient is just under 3, so the loop gives 0, 0.1 and 0.2, and 0.3
            // is added here. Rounding in x alone does not produce a second copy of stop.
            if (std::fabs(stop - last) > std::fabs(step) * 0.001) values.push_back(stop);
        }
        return p;
    }

    // ESTEP start stop count.
    const char* estep_range(const char* p) {
        settle();
        const char* after = p;
        const int unit = eq_unit_of(var);
        RangeValue a, b;
        p = scan_range_value(p, unit, &a);
        if (a.ok) p = scan_range_value(p, unit, &b);
        long n = 0;
        int m = b.ok ? nl_get_int(p, &n) : 0;
        if (m <= 0) {
            SysReportParseMessage(EM_SWEEP_TWO_VALUES, SYSMSG_KIND_ERROR, name, after, nullptr);
            return p;
        }
        p += m;
        eq_add_db_mark(var, a.mark + b.mark);
        last_notation = a.notation;
        if (b.notation != a.notation) {
            SysReportParseMessage(EM_SWEEP_FIRST_UNITS, SYSMSG_KIND_ERROR, name, after, nullptr);
            return p;
        }
        // The ratio divides by n - 1, so at least two points are needed.
        if (n < 2) n = 2;
        double start = a.v, stop = b.v;
        if (start <= 0 || stop <= 0) {
            SysReportParseMessage(EM_SWEEP_UNREASONABLE, SYSMSG_KIND_ERROR, name, after, nullptr);
            values.push_back(start);
            return p;
        }
        // Equal ratios: 1 to 1000 in 4 points gives exp(ln(1000) / 3) = 10, hence 1, 10, 100,
        // 1000. It is computed before the count is capped, so a capped range keeps the requested
        // spacing and ends short of stop.
        double ratio = std::exp(std::log(stop / start) / static_cast<double>(n - 1));
        if (n > EQ_MAX_SWEEP_VALUES) {
            SysReportParseMessage(EM_SWEEP_TOO_MANY, SYSMSG_KIND_ERROR, name, after, nullptr);
            n = EQ_MAX_SWEEP_VALUES;
        }
        double x = start;
        for (long k = 0; k < n; ++k, x *= ratio) values.push_back(x);
        return p;
    }
};

bool word_starts(const char* word, const char* prefix) { return std::strncmp(word, prefix, std::strlen(prefix)) == 0; }

}  // namespace

void eq_sweep_startup() {
    g_blocks.clear();
    eq_sweep_reset();
}

// Forgets the blocks without freeing them, and gives the fixed slots the identity mapping that
// eq_slot_of assumes.
void eq_sweep_reset() {
    g_blocks.clear();
    for (int i = 0; i < EQ_FIXED_SLOTS; ++i) g_slots[i] = {i, 0};
}

void eq_sweep_shutdown() {
    g_blocks.clear();
    g_blocks.shrink_to_fit();
}

// Returns the position where reading stopped, so the caller can go on from there. *block_out stays
// null when no variable got a value or the block could not be allocated; *sweeps_out points into
// the block and lives as long as it does.
const char* eq_read_sweep_block(const char* text, SweepBlock** block_out, int* nsweeps, Sweep** sweeps_out) {
    *block_out = nullptr;
    if (nsweeps) *nsweeps = 0;
    if (sweeps_out) *sweeps_out = nullptr;
    ListReader r;
    const char* p = text ? text : "";
    for (;;) {
        double v = 0;
        // A number is tried before a word and is read in the unit of the current variable. One
        // that comes before any variable name ends the block.
        int n = eq_scan_ereal(p, r.var >= 0 ? eq_unit_of(r.var) : 0, &v);
        if (n > 0) {
            if (r.var < 0) break;
            eq_add_db_mark(r.var, eq_last_db_mark());
            r.values.push_back(v);
            r.last_notation = eq_last_notation();
            r.unsorted = r.values.size() >= 2;
            p += n;
            continue;
        }
        char word[9];
        int m = nl_get_field(word, p, " \t:=", 8);
        if (m <= 0) {
            // Nothing more on this line: the list may continue on the next one, and an empty line
            // text ends the reading.
            p = nl_next_line();
            if (!*p) break;
            continue;
        }
        int idx = eq_find_key(word);
        if (idx >= EQ_IDX_FREQ) {
            // The previous variable is finished first, so that has_sweep below also sees its
            // sweep.
            r.close();
            p += m;
            while (*p == ' ' || *p == '\t' || *p == ':' || *p == '=') ++p;
            int var = idx - EQ_IDX_FREQ;
            if (r.has_sweep(var)) {
                char name[9];
                var_name(var, name);
                SysReportParseMessage(EM_SWEPT_TWICE, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
                // The rest of the line is skipped and no variable is current, so a number at the
                // start of the next line ends the block.
                p = nl_next_line();
                if (!*p) break;
                continue;
            }
            r.var = var;
            var_name(var, r.name);
            continue;
        }
        if (word_starts(word, "STEP") || word_starts(word, "ESTEP") || word_starts(word, "ESTP")) {
            if (r.var < 0) break;
            // The second letter tells the two apart: S in ESTEP and ESTP, T in STEP.
            p = word[1] == 'S' ? r.estep_range(p + m) : r.step_range(p + m);
            continue;
        }
        break;  // the caller goes on from this word
    }

    if (!r.assigned()) {
        SysReportParseMessage(EM_SOURCE_VARIABLE_NAME, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        for (Sweep& s : r.sweeps) std::free(s.values);
        return p;
    }
    r.close();
    // With fixed values only, the first one becomes a one-value sweep, so that the block still has
    // a sweep to run. It is not registered and takes no slot.
    if (r.sweeps.empty() && !r.fixed.empty()) {
        const SweepFixed f = r.fixed.front();
        Sweep s{f.notation, f.var, 1, static_cast<double*>(eng_malloc(sizeof(double)))};
        if (s.values) {
            s.values[0] = f.value;
            r.sweeps.push_back(s);
            r.fixed.erase(r.fixed.begin());
        }
    }
    auto* b = static_cast<SweepBlock*>(eng_calloc(1, sizeof(SweepBlock)));
    if (!b) {
        for (Sweep& s : r.sweeps) std::free(s.values);
        return p;
    }
    b->nfixed = static_cast<int32_t>(r.fixed.size());
    b->nsweeps = static_cast<int32_t>(r.sweeps.size());
    if (b->nfixed) {
        b->fixed = static_cast<SweepFixed*>(eng_malloc(b->nfixed * static_cast<ptrdiff_t>(sizeof(SweepFixed))));
        if (b->fixed)
            std::memcpy(b->fixed, r.fixed.data(), r.fixed.size() * sizeof(SweepFixed));
        else
            b->nfixed = 0;
    }
    if (b->nsweeps) {
        b->sweeps = static_cast<Sweep*>(eng_malloc(b->nsweeps * static_cast<ptrdiff_t>(sizeof(Sweep))));
        if (b->sweeps) {
            std::memcpy(b->sweeps, r.sweeps.data(), r.sweeps.size() * sizeof(Sweep));
        } else {
            for (Sweep& s : r.sweeps) std::free(s.values);
            b->nsweeps = 0;
        }
    }
    // Layout of saved: the snapshot variables, then one place per fixed value, then one per sweep.
    // With 10 variables, 2 fixed values and 1 sweep, the fixed ones are at 10 and 11 and the sweep
    // at 12.
    b->nsaved_entries = eq_snapshot_count();
    b->saved = static_cast<double*>(
        eng_calloc(b->nsaved_entries + b->nfixed + b->nsweeps, static_cast<ptrdiff_t>(sizeof(double))));
    g_blocks.push_back(b);
    *block_out = b;
    if (nsweeps) *nsweeps = b->nsweeps;
    if (sweeps_out) *sweeps_out = b->sweeps;
    return p;
}

// Variables up to EQ_P2 return at once, without a slot or a range check. Other fixed-slot
// variables are only range-checked; the rest need a slot, shared by all sweeps of the same
// variable.
void eq_register_sweep(Sweep* sweep, const char* name) {
    const int v = sweep->var;
    if (v <= EQ_P2) return;
    if (v >= EQ_FIXED_SLOTS) {
        int slot = eq_slot_of(v);
        if (slot >= 0) {
            ++g_slots[slot].uses;
        } else {
            for (int k = EQ_FIXED_SLOTS; k < EQ_SWEEP_SLOTS && slot < 0; ++k)
                if (g_slots[k].var == 0) slot = k;
            if (slot < 0) {
                SysReportParseMessage(EM_SWEEP_VARIABLES, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
            } else {
                g_slots[slot] = {v, 1};
                const auto& svc = eng_element_services();
                const uint32_t bit = 1u << slot;
                if (svc.add_sweep_mask)
                    eq_for_each_reference(true, [&](void* owner, VariableReference r) {
                        if (r.var == v && r.equation >= 0 && r.target) svc.add_sweep_mask(owner, r.target, bit);
                    });
            }
        }
    }
    // Values out of range are reported one by one, and the sweep keeps them.
    for (int i = 0; i < sweep->count; ++i)
        if (eq_check_range(v, sweep->values[i])) report_out_of_range(sweep->values[i], name);
}

void eq_free_sweep_block(SweepBlock* block) {
    if (!block) return;
    for (int i = 0; i < block->nsweeps; ++i) {
        const Sweep& s = block->sweeps[i];
        // One-value sweeps never took a slot.
        if (s.var >= EQ_FIXED_SLOTS && s.count >= 2) {
            int slot = eq_slot_of(s.var);
            // The slot becomes free only when the last sweep using it goes. A sweep that found no
            // free slot gives -1 here and is skipped.
            if (slot >= EQ_FIXED_SLOTS && --g_slots[slot].uses <= 0) g_slots[slot] = {0, 0};
        }
        std::free(s.values);
    }
    auto it = std::find(g_blocks.begin(), g_blocks.end(), block);
    // The block may be absent from the list, for example after eq_sweep_reset.
    if (it != g_blocks.end()) g_blocks.erase(it);
    std::free(block->sweeps);
    std::free(block->fixed);
    std::free(block->saved);
    std::free(block);
}

int eq_sweep_block_count() { return static_cast<int>(g_blocks.size()); }
SweepBlock* eq_sweep_block_at(int i) { return g_blocks[i]; }

// A variable below EQ_FIXED_SLOTS is its own slot; for others the remaining slots are searched,
// and -1 means the variable has none.
int eq_slot_of(int var) {
    if (var >= 0 && var < EQ_FIXED_SLOTS) return var;
    if (var <= 0) return -1;
    for (int k = EQ_FIXED_SLOTS; k < EQ_SWEEP_SLOTS; ++k)
        if (g_slots[k].var == var) return k;
    return -1;
}

// Slot 3 gives mask 8, and no slot gives 0. The shift needs every slot number to stay below 32.
uint32_t eq_slot_bit_of(int var) {
    int slot = eq_slot_of(var);
    return slot < 0 ? 0u : 1u << slot;
}

int eq_slot_var(int slot) { return g_slots[slot].var; }
int eq_slot_uses(int slot) { return g_slots[slot].uses; }

uint32_t eq_sweep_bit(const Sweep* sweep) { return eq_slot_bit_of(sweep->var); }

int eq_sweep_name(const Sweep* sweep, char* name9) {
    var_name(sweep->var, name9);
    return eq_unit_of(sweep->var);
}

// Stores the value, then recomputes each variable whose equation uses it, depth first, passing
// every new result on to its elements and carriers. The elements of var itself are left to the
// caller.
void eq_set_variable(int var, double value, CarrierTable* active) {
    const int idx = var + EQ_IDX_FREQ;
    if (var < 0 || idx >= eq_count()) return;
    if (var == EQ_FREQ) {
        // Keeps FREQ away from zero: a magnitude under 1 becomes 1.0, in the table as well as in
        // the models.
        if (std::fabs(value) < 1) value = 1.0;
        const auto& svc = eng_element_services();
        if (svc.set_model_freq) svc.set_model_freq(value);
    }
    // Must come before the dependents are evaluated, since their equations read the table.
    eq_set_value(idx, value);
    if (g_apply_depth >= kMaxApplyDepth) return;
    // The references are copied first, so the lists are not being walked while the recursion below
    // runs.
    std::vector<VariableReference> deps;
    eq_for_each_reference(false, [&](void*, VariableReference r) {
        if (!r.target && r.var == var && r.equation >= 0) deps.push_back(r);
    });
    ++g_apply_depth;
    for (const VariableReference& r : deps) {
        double v = eq_evaluate_stored(r.equation);
        eq_set_variable(r.param, v, active);
        eq_propagate_to_elements(r.param, v, active);
    }
    --g_apply_depth;
}

void eq_propagate_to_elements(int var, double value, CarrierTable* active) {
    if (var < 0 || var + EQ_IDX_FREQ >= eq_count()) return;
    const auto& svc = eng_element_services();
    const double current = eq_value(var + EQ_IDX_FREQ);
    eq_for_each_reference(true, [&](void*, VariableReference r) {
        if (r.var != var || !r.target) return;
        // A direct reference takes the table value and an equation is evaluated afresh, so the
        // variable must be set before this call.
        double v = r.equation < 0 ? current : eq_evaluate_stored(r.equation);
        // For a variable marked as given in dB, an S-parameter magnitude takes the square root of
        // the value: 100 becomes 10. Negative results are passed on as they are.
        if (eq_db_mark(var) != 0 && v >= 0 && svc.is_sparam_magnitude && svc.is_sparam_magnitude(r.target, r.param))
            v = std::sqrt(v);
        if (svc.set_param) svc.set_param(r.target, r.param, v);
        if (svc.check_params && svc.check_params(r.target)) eq_run_error = 1;
    });
    // Carrier values are updated only in the table passed as active; with null none are touched.
    if (!active) return;
    eq_for_each_reference(false, [&](void*, VariableReference r) {
        if (r.var == var && r.target == active && r.equation >= 0)
            eq_set_carrier_value(active, r.param, eq_evaluate_stored(r.equation));
    });
}

void eq_update_element(int var, double value) {
    eq_set_variable(var, value, nullptr);
    eq_propagate_to_elements(var, value, nullptr);
}

void eq_apply_block_values(SweepBlock* b, CarrierTable* active) {
    if (!b) return;
    const int n = eq_snapshot_count();
    if (n != b->nsaved_entries || !b->saved) {
        // Variables read after the block grew the table.
        auto* saved = static_cast<double*>(
            eng_realloc(b->saved, (n + b->nfixed + b->nsweeps) * static_cast<ptrdiff_t>(sizeof(double))));
        // On failure the old array and its count stay as they were, and nothing is applied.
        if (!saved) return;
        b->saved = saved;
        b->nsaved_entries = n;
    }
    for (int i = 0; i < n; ++i) {
        // Setting each variable to its own current value brings the dependents and elements in
        // line with the table before the fixed values go in.
        b->saved[i] = eq_value(i + EQ_IDX_FREQ);
        apply(i, b->saved[i], active);
    }
    for (int j = 0; j < b->nfixed; ++j) {
        b->saved[n + j] = eq_value(b->fixed[j].var + EQ_IDX_FREQ);
        apply(b->fixed[j].var, b->fixed[j].value, active);
    }
    if (b->nsweeps == 1 && b->sweeps[0].var == EQ_FREQ && b->sweeps[0].count == 1) {
        apply(EQ_FREQ, b->sweeps[0].values[0], active);
        b->saved[n + b->nfixed] = eq_value(EQ_IDX_FREQ);
    }
    const auto& svc = eng_element_services();
    // Comes last because a fixed value or the single sweep value may have changed FREQ.
    if (svc.set_model_freq2) svc.set_model_freq2(eq_value(EQ_IDX_FREQ));
}

// Needs an earlier eq_apply_block_values, as saved holds zeros until then.
void eq_restore_block_values(SweepBlock* b, CarrierTable* active) {
    if (!b || !b->saved) return;
    // The table may have changed size since the values were saved, so only variables present both
    // times are restored. The fixed values are still found from nsaved_entries, which set the
    // layout.
    const int n = b->nsaved_entries < eq_snapshot_count() ? b->nsaved_entries : eq_snapshot_count();
    for (int i = 0; i < n; ++i) apply(i, b->saved[i], active);
    for (int j = 0; j < b->nfixed; ++j) apply(b->fixed[j].var, b->saved[b->nsaved_entries + j], active);
    if (b->nsweeps == 1 && b->sweeps[0].var == EQ_FREQ && b->sweeps[0].count == 1)
        apply(EQ_FREQ, b->saved[b->nsaved_entries + b->nfixed], active);
}

// A null sweep or an index outside the list changes nothing. The old value is not saved here, so
// the point stays in force until the variable is set again.
void eq_apply_sweep_point(const Sweep* sweep, void*, int index, CarrierTable* active) {
    if (!sweep || index < 0 || index >= sweep->count) return;
    apply(sweep->var, sweep->values[index], active);
}
