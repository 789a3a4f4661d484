#pragma once
// Variable lists of RF sources, sweeps and the frequency line: plain values, STEP and ESTEP
// ranges, the sweep slots whose bits mark the elements that depend on a swept variable, and the
// applying and restoring of variable values.
#include <cstdint>

struct CarrierTable;

enum : int {
    EQ_SWEEP_SLOTS = 32,
    EQ_FIXED_SLOTS = 6,  // FREQ, TEMP, P1, P2, RS, RL
    EQ_MAX_SWEEP_VALUES = 2500,
};

struct Sweep {
    int32_t notation;  // notation code of its values
    int32_t var;       // variable index from FREQ
    int32_t count;
    double* values;
};

struct SweepFixed {
    int32_t var;
    int32_t notation;
    double value;
};

struct SweepBlock {
    double* saved;  // values saved on entering: entries from FREQ on, then fixed entries, then sweeps
    int32_t nsaved_entries;
    int32_t nfixed;
    int32_t nsweeps;
    Sweep* sweeps;
    SweepFixed* fixed;
};

void eq_sweep_startup();
void eq_sweep_reset();  // slots 0 to 5 set again; the block array emptied
void eq_sweep_shutdown();

// Reads a variable list from text (a position in the reader's current line) on; returns where
// reading stopped. *block is null when nothing was assigned. The sweeps belong to the block.
const char* eq_read_sweep_block(const char* text, SweepBlock** block, int* nsweeps, Sweep** sweeps);
void eq_register_sweep(Sweep* sweep, const char* name);
void eq_free_sweep_block(SweepBlock* block);
int eq_sweep_block_count();
SweepBlock* eq_sweep_block_at(int i);

// Slots.
int eq_slot_of(int var);           // the slot that holds a swept user variable, -1 when none
uint32_t eq_slot_bit_of(int var);  // its bit, 0 when none
int eq_slot_var(int slot);
int eq_slot_uses(int slot);
uint32_t eq_sweep_bit(const Sweep* sweep);
int eq_sweep_name(const Sweep* sweep, char* name9);  // writes the 8-character key, returns the unit code

// Applying values. `active` is the carrier table of the running RF source, or null.
void eq_set_variable(int var, double value, CarrierTable* active);
void eq_propagate_to_elements(int var, double value, CarrierTable* active);
void eq_update_element(int var, double value);
void eq_apply_block_values(SweepBlock* block, CarrierTable* active);
void eq_restore_block_values(SweepBlock* block, CarrierTable* active);
void eq_apply_sweep_point(const Sweep* sweep, void* unused, int index, CarrierTable* active);

// Raised when a recomputed parameter fails its check; the analysis clears and reads it.
extern int eq_run_error;
