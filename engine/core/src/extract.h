#pragma once
// Output extraction: the results of one parsed expression read back from the results store,
// with the output function applied to every value, as one flat list of doubles. Column layout
// (Time, Spectral, Mixer Spurs, Multi Tone): each column is its point count followed by its
// values, and the result is the number of columns. Value layout (Budget, Budget at 50 ohms,
// Carriers, Sweep): the values one after another, and the result is their number.
#include <cstdint>
#include <vector>

struct AnalysisRun;
struct SweepRecord;
struct RfSourceRecord;
struct SysStringList;

// The parsed response expression and its selections, kept between the calls of one sequence.
struct ExpressionContext {
    AnalysisRun* run;
    int32_t domain;
    char* probe;           // owned
    const char* system;    // the engine's top-system name
    const char* run_name;  // the selection's run name
    int32_t response;
    int32_t function;
    int32_t unit;
    int32_t qualifier;
    uint32_t flags;     // the top system's flags
    int32_t last_kind;  // 4 real, 8 complex: the last block read
    int32_t ports;
    int32_t first_index, second_index;
    int32_t eye_period;
    int32_t var1, n1;  // first swept variable: its place in the run's list (-1 none), values chosen
    int32_t* sel1;     // owned: value indexes
    int32_t var2, n2;
    int32_t* sel2;
    int32_t nchain;  // budget chain (node numbers), fetched once
    int32_t* chain;
    SweepRecord* reloaded;  // the reloaded run's record
    int32_t probe_flags;    // flags word of the probe's list entry
};

// The sweep points an extraction visits: the store's indexes (the run's variable 0 fastest; i2
// -1 when the run has one variable), and the value indexes of the first and second variable
// named (v2 -1 without a second).
struct Combination {
    int i1, i2;
    int v1, v2;
};
std::vector<Combination> eng_combinations(const ExpressionContext* c);

// Reads the context's results: the count of columns or values; 0 and a null list on failure.
// The list is the engine's allocation; free it with free().
[[nodiscard]] int ExtractResult(ExpressionContext* c, double** out);
// ExtractResult, and where the reader allows (values of one sweep point each), in the same pass
// the list that ExtractResult with the function `second` would give, in out2 with its count in n2
// (else null and 0): a complex response read once for its two parts.
[[nodiscard]] int ExtractResultPair(ExpressionContext* c, int second, double** out, double** out2, int* n2);

double ApplyFunction(double re, double im, int function, int unit);
void eng_reset_phase();  // the phase continuation starts again
double ShowSweepValue(double value, int notation, int unit);

// The X column's name (a new 20-byte text); sets the context's unit and function for it.
[[nodiscard]] char* NameColumn(ExpressionContext* c, uint32_t flags);

// The swept variables of a run: the reloaded record when given, else the sweep of that name
// (flags 0x2 or 0x8) or the RF source of that name (0x4).
SweepRecord* SweepRecordOf(const char* run, SweepRecord* reloaded, uint32_t flags);
const double* SweepValues(const char* run, SweepRecord* reloaded, int position, uint32_t flags);
int SweepUnit(const char* run, SweepRecord* reloaded, int position, uint32_t flags);
int SweepCount(const char* run, SweepRecord* reloaded, int position, uint32_t flags);
int SweepNotation(const char* run, SweepRecord* reloaded, int position, uint32_t flags);
int FindSweepVariable(const char* run, SweepRecord* reloaded, const char* name8, uint32_t flags);
// The 8-character names of a record's variables; null for no record (or, for the first form,
// an empty one).
[[nodiscard]] SysStringList* SweepNameList(const SweepRecord* r);
[[nodiscard]] SysStringList* SweepNameListOrEmpty(const SweepRecord* r);

// The part of a run's domain rule that depends on its RF source.
int DomainAvailable(int domain, const RfSourceRecord* source);

// The extraction's growing list (shared by the readers of every domain).
[[nodiscard]] bool eng_list_append(double** list, double value);
// Appends a value of the response under the context's function (and under the second function
// of a paired extraction to its list).
[[nodiscard]] bool eng_put_value(const ExpressionContext* c, double** list, double re, double im);
// Room for n values in the list (and the paired extraction's), made at once for a reader that
// knows its count; a failure leaves the appends to grow them.
void eng_list_reserve(double** list, int64_t n);
void eng_list_reset();
int64_t eng_list_length();

// Readers of the RF network, budget, mixer spur and multi-tone results.
[[nodiscard]] int rf_source_reader(ExpressionContext* c, double** out);
[[nodiscard]] int rf_budget_reader(ExpressionContext* c, double** out);
[[nodiscard]] int rf_budget50_reader(ExpressionContext* c, double** out);
[[nodiscard]] int spur_reader(ExpressionContext* c, double** out);
[[nodiscard]] int tone_reader(ExpressionContext* c, double** out);
// The budget stages' element names of a run's system.
[[nodiscard]] SysStringList* BudgetStageNames(AnalysisRun* run);
// One spur-name list per column for Mixer Spurs data tables with Indices; null when a read fails.
SysStringList** SpurNameLists(ExpressionContext* c, int* columns);
int MergeSpurs(double* freqs, double* powers, double* second, int count);
int MixerShowsOrders(const double* orders, const double* powers, double scale, int mixer, int mixers, int spurs);
