#pragma once
// Equations: parenthesised expressions over numbers with units, variables, constants and a fixed
// set of functions. Each equation text is stored once, compiled into postfix code when it is
// evaluated, and every parameter, carrier value and variable computed from one keeps references
// to the variables it depends on, so that a sweep step reaches it.
#include <cstdint>

// Limits of one compiled equation.
enum : int {
    EQ_MAX_CODE = 255,
    EQ_MAX_POOL = 128,
    EQ_MAX_CALLS = 32,
    EQ_MAX_STACK = 32,
    EQ_NUM_FUNCTIONS = 22,
};

struct CompiledEquation {
    char code[EQ_MAX_CODE + 1];  // opcodes C V F M + - * / ^, ended by 0
    double pool[EQ_MAX_POOL];    // constants and table indices, in order of use
    int calls[EQ_MAX_CALLS];     // function-table entries, in order of use
    int ncode, npool, ncalls;
};

// Carrier table of an RF source: slot 3k the frequency of carrier k, 3k+1 its power, 3k+2 its phase.
struct CarrierTable {
    int32_t count;
    double* freqs;   // count values
    double* levels;  // count (power, phase) pairs
};

// One dependency. target: the element record, the carrier table, or null for a variable.
struct VariableReference {
    void* target;
    int32_t var;       // the variable depended on, counted from FREQ
    int32_t param;     // parameter index, carrier slot, or the dependent variable (from FREQ)
    int32_t equation;  // equation number, -1 for a direct reference
};

void eq_build_functions();
void eq_free_functions();
// The function-table entry of an 8-character upper-case key, -1 when none.
int eq_find_function(const char key8[8]);

// Stores an equation; its number, or -1 when the text is not an equation.
[[nodiscard]] int eq_store_equation(const char* text, int* consumed);
const char* eq_equation_text(int number);
int eq_equation_count();

// Compiles from *pos (advanced past what was read); *line grows by the continuation lines.
// Null when a diagnostic was reported while compiling.
[[nodiscard]] CompiledEquation* eq_compile(const char** pos, int* line);
double eq_eval(const CompiledEquation* code);
void eq_free_code(CompiledEquation* code);
double eq_evaluate_stored(int number);  // 1.0 when it does not compile

// Values that may be equations.
[[nodiscard]] int eq_variable_equation(int var, const char* text, double* value, int* unit);
[[nodiscard]] int eq_parameter_value(const char* text, int expected_unit, double* value, void* system, void* element,
                                     int param);
[[nodiscard]] int eq_carrier_value(const char* text, int expected_unit, double* value, CarrierTable* carriers,
                                   int slot);
void eq_set_carrier_value(CarrierTable* carriers, int slot, double value);

// Reference lists: one per owner (a system record, or null for variables and carrier tables).
void eq_add_reference(void* owner, void* target, int param, int var, int equation);
// Room for the lists of n more owners; and a hint that an owner's or a target's references are
// about to be added (the indexes' places are loaded meanwhile).
void eq_reserve_owners(int n);
void eq_prefetch_owner(const void* owner);
void eq_prefetch_target(const void* target);
void eq_move_reference(void* owner, void* target, int old_param, int new_param);
void eq_copy_sweep_refs(void* source, void* copy);
void eq_free_equations();
// Visits every reference of lists with (system_owned) or without an owner.
template <class F>
void eq_for_each_reference(bool system_owned, F&& f);
int eq_reference_list_count();
void* eq_reference_list_owner(int i);
int eq_reference_count(int i);
VariableReference* eq_reference(int i, int k);
// Drops the references of a removed variable, and the dependencies of a redefined one.
void eq_drop_variable_refs(int var);
void eq_drop_dependent_refs(int var);
// Drops the references owned by a system that is freed and those that target its elements.
void eq_drop_element_refs(const void* owner, void* const* targets, int count);
// Drops every reference that targets one of the records (the lists themselves stay).
void eq_drop_target_refs(void* const* targets, int count);

template <class F>
void eq_for_each_reference(bool system_owned, F&& f) {
    for (int i = 0; i < eq_reference_list_count(); ++i) {
        void* owner = eq_reference_list_owner(i);
        if ((owner != nullptr) != system_owned) continue;
        for (int k = 0; k < eq_reference_count(i); ++k) f(owner, *eq_reference(i, k));
    }
}
