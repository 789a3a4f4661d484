#pragma once
// The engine's table of named numbers (constants, predefined analysis variables and the user
// variables of the netlist), the number scanner that reads every numeric netlist text, the unit
// table and the engine's random generator.
#include <cstddef>
#include <cmath>
#include <cstdint>

struct SysStringList;

// Table indices.
enum : int {
    EQ_IDX_PI = 1,
    EQ_IDX_TWOPI = 2,
    EQ_IDX_KBOLTZ = 3,
    EQ_IDX_ZNORM = 4,
    EQ_IDX_C = 5,
    EQ_IDX_ON = 6,
    EQ_IDX_FREQ = 7,        // first entry that is a variable
    EQ_FIXED_ENTRIES = 27,  // entries present before any user variable
};

// Variable indices counted from FREQ, as the analysis and model code address them.
enum : int {
    EQ_FREQ = 0,
    EQ_TEMP = 1,
    EQ_P1 = 2,
    EQ_P2 = 3,
    EQ_RS = 4,
    EQ_RL = 5,
    EQ_RN = 6,
    EQ_T = 7,
    EQ_NBW = 8,
    EQ_SAMP_TIM = 9,
    EQ_RAND_SEE = 10,
    EQ_MIN_BW = 11,
    EQ_MAX_BLOCK_SIZE = 12,
    EQ_MAX_RATIO = 13,
    EQ_V1 = 14,  // _V1 to _V6: 14 to 19
    EQ_FIRST_USER = 20,
};

// Unit codes: index of a 3-character entry of the unit table text.
enum : int {
    UNIT_NONE = 0,
    UNIT_R = 1,
    UNIT_W = 2,
    UNIT_V = 3,
    UNIT_H = 4,
    UNIT_F = 5,
    UNIT_S = 6,
    UNIT_M = 7,
    UNIT_HZ = 8,
    UNIT_OH = 9,
    UNIT_MHO = 10,
    UNIT_KEL = 11,
    UNIT_DEG = 12,
    UNIT_PER_M = 13,
    UNIT_IN = 14,
    UNIT_CEL = 15,
    UNIT_FAH = 16,
    UNIT_RAD = 17,
    UNIT_A = 20,
    UNIT_MIL = 21,
    UNIT_C = 22,
};

// Notation codes of the last number scanned (the output-function numbers of the result queries).
enum : int {
    NOTATION_NONE = 0,
    NOTATION_RAD = 2,
    NOTATION_DBC = 11,
    NOTATION_DB = 12,
    NOTATION_DBM = 13,
    NOTATION_DBW = 14,
};

// Output functions that the unit labels treat apart.
enum : int {
    OUTFN_DBC = 11,
    OUTFN_DB = 12,
    OUTFN_DBM = 13,
    OUTFN_DBW = 14,
    OUTFN_DEG = 15,
    OUTFN_CDEG = 16,
    OUTFN_INDICES = 17,
    OUTFN_DB10 = 18,
    OUTFN_DB20 = 19,
};

// IP3 over the 1 dB compression power of a cubic compression: 1/((1 - v) v^2) with v = 10^-0.05
// (the voltage gain 1 dB down), about 11.576 (10.6 dB).
double eq_ip3_over_p1db();

// Shared constants computed at engine start.
extern double eq_pi, eq_twopi, eq_halfpi, eq_deg2rad, eq_rad2deg;

// Engine start and close; a reset at every parse and reload.
[[nodiscard]] int eq_startup();  // 1 ready, 0 failed
void eq_reset_variables();
void eq_free_variables();
void eq_shutdown();

// Number scanner: characters consumed (leading blanks included), 0 when no number.
[[nodiscard]] int eq_scan_ereal(const char* text, int expected_unit, double* out);
[[nodiscard]] int eq_scan_float(const char* text, int expected_unit, float* out);
[[nodiscard]] int eq_scan_with_unit(const char* text, int* unit_out, double* out);
// Side results of the last scan.
int eq_last_unit();
int eq_last_notation();
int eq_last_db_mark();
int eq_last_raw_unit();  // the unit looked up, before CEL, FAH and the like were converted

// Variable lines.
void eq_define_variable(const char* name8, const char* value_text, int ordinal);
[[nodiscard]] int eq_remove_variable(const char* name);  // 0 removed, 1 refused
[[nodiscard]] SysStringList* eq_list_variables();

// Table access. Index arguments named `idx` count from the table's first entry, `var` from FREQ.
int eq_count();                       // entries in the table
int eq_find(const char* name);        // table index of a name (8 significant characters), -1 when absent
int eq_find_key(const char key8[8]);  // same, for a padded upper-case key
const char* eq_key(int idx);          // the entry's 8 characters (not terminated)
double eq_value(int idx);
void eq_set_value(int idx, double value);
// A predefined variable by its index counted from FREQ (EQ_TEMP, ...).
inline double eq_var(int var) { return eq_value(EQ_IDX_FREQ + var); }
inline void eq_set_var(int var, double value) { eq_set_value(EQ_IDX_FREQ + var, value); }
int eq_unit_of(int var);
int eq_db_mark(int var);
void eq_add_db_mark(int var, int marks);
[[nodiscard]] int eq_check_range(int var, double value);  // 1 when out of range
int eq_is_reserved(const char* name);                     // the whole trimmed name is a reserved term
bool eq_seed_given();

// Unit texts for a unit code and an output function; new texts the caller frees with free().
[[nodiscard]] char* eq_unit_text(int unit, int outfn);
[[nodiscard]] char* eq_unit_label(int unit, int outfn);

// Snapshot access: entries from FREQ on, their unit codes and dB marks, the name text.
int eq_snapshot_count();
const int32_t* eq_unit_codes();
const int32_t* eq_db_marks();
const char* eq_name_text();
void eq_set_unit_codes(int count, const int32_t* values);
void eq_set_db_marks(int count, const int32_t* values);
void eq_set_name_text(const char* text);

// Random generator: the 15-bit generator, the shuffled uniform deviate and the polar Gaussian.
void eng_srand(uint32_t seed);
// Seeds the generator and restarts what eng_uniform and eng_gauss keep of earlier draws (the
// shuffle table and a pending Gaussian value), so that one seed always gives one sequence.
void eng_seed_uniform(uint32_t seed);
int eng_rand();  // 0 to 32767
double eng_uniform();
double eng_gauss();
// Runs of draws one after another, as that many calls of eng_gauss (gauss) or eng_uniform would
// make them: each run writes its n values at *at and moves *at past them (runs may share a
// cursor); the runs `times` times over.
struct EngDrawRun {
    double** at;
    int64_t n;
    bool gauss;
};
void eng_draw_runs(const EngDrawRun* runs, size_t count, int64_t times);
// As eng_draw_runs, with each Gaussian draw left in two parts, its pair's factor at *at and the
// pair's radius at *radius (which moves on with *at): eng_gauss_of(factor, radius) then makes the
// draw, as eng_gauss would have (worker threads make them apart from the one sequence). A radius of
// 0, which no pair has, leaves the draw whole in its factor.
struct EngSplitRun {
    double** at;
    double** radius;  // for a Gaussian run
    int64_t n;
    bool gauss;
};
void eng_draw_runs_split(const EngSplitRun* runs, size_t count, int64_t times);
inline double eng_gauss_of(double factor, double radius) {
    return radius == 0 ? factor : factor * std::sqrt(-2.0 * std::log(radius) / radius);
}
