#pragma once
// What the report dialog can ask of a finished (or reloaded) analysis: runs, their domains,
// output kinds, responses, functions and swept variables, and the selection it leaves for the
// trace builder; with the name tables and lookup texts the expression parser reads.
#include <cstdint>

struct SysStringList;
struct SweepRecord;

enum : int {
    DOM_TIME = 0,
    DOM_SPECTRAL = 1,
    DOM_SPURS = 2,
    DOM_MULTITONE = 3,
    DOM_BUDGET = 4,
    DOM_BUDGET50 = 5,
    DOM_CARRIERS = 6,
    DOM_SWEEP = 7,
};
// The code of a domain name; -1 for a name that has none.
int eng_domain_code(const char* name);
// Output kinds: "Rectangular Plot" 1, "Polar Plot" 3, "Data Table" 0, anything else 1.
int eng_output_kind_code(const char* name);

// A new selection (top system, run); the run index follows the run's place in the run list and,
// unless the state was reloaded, the run's domain bits are computed again.
void eng_select(const char* top, const char* run);

// Response, function and qualifier names by code.
enum : int {
    RESP_NONE = 0,
    RESP_S = 1,
    RESP_Y = 2,
    RESP_Z = 3,
    RESP_ABCD = 4,
    RESP_NF = 5,
    RESP_MINNF = 6,
    RESP_GOPT = 7,
    RESP_RN = 8,
    RESP_NOISE = 9,
    RESP_VSWR = 10,
    RESP_GD = 11,
    RESP_K = 12,
    RESP_GMAX = 13,
    RESP_MSG = 14,
    RESP_CSTABLE = 15,
    RESP_CNF = 16,
    RESP_CGAIN = 17,
    RESP_CSOURCE = 18,
    RESP_CLOAD = 19,
    RESP_V = 20,
    RESP_POUT = 21,
    RESP_FOUT = 22,
    RESP_IP3 = 23,
    RESP_P1DB = 24,
    RESP_PSAT = 25,
    RESP_GCS = 26,
    RESP_DYNRNG = 27,
    RESP_SNR = 28,
    RESP_XAXIS = 29,
    RESP_NAMES = 30,
    RESP_SPURNS = 31,
    RESP_INPUT = 32,
    RESP_OUTPUT = 33,
    RESP_PROBE = 34,
    RESP_COUNT = 35,
};
enum : int {
    FN_NONE = 0,
    FN_MAG = 1,
    FN_RAD = 2,
    FN_REAL = 3,
    FN_IMAG = 4,
    FN_REYE = 5,
    FN_IEYE = 6,
    FN_CONSTELA = 7,
    FN_LOG = 8,
    FN_LOG10 = 9,
    FN_EYE = 10,
    FN_DBC = 11,
    FN_DB = 12,
    FN_DBM = 13,
    FN_DBW = 14,
    FN_DEG = 15,
    FN_CDEG = 16,
    FN_INDICES = 17,
    FN_DB10 = 18,
    FN_DB20 = 19,
    FN_CONJG = 20,
    FN_NEGATIVE = 21,
    FN_LOGX = 22,
    FN_COUNT = 23,
};
enum : int { QUAL_NONE = 0, QUAL_50OHMS = 1, QUAL_CUM = 2, QUAL_DELTA = 3 };
const char* eng_response_name(int code);
const char* eng_function_name(int code);
const char* eng_qualifier_name(int code);

// The lookup texts of 8-character upper-case fields: the code of a token is the position of its
// first match (upper-cased, padded to at least 8 characters) divided by 8; -1 when none.
enum : int { LOOKUP_RESPONSES = 0, LOOKUP_FUNCTIONS = 1, LOOKUP_QUALIFIERS = 2, LOOKUP_PERIOD = 3 };
void eng_build_lookups();
void eng_free_lookups();
int eng_lookup(int table, const char* token);

// True when the name, cut at its first blank, '[' or ']' and upper-cased, equals an entry of the
// list.
bool eng_run_in_list(const SysStringList* list, const char* name);

// The key of a swept-variable text: its name up to the first blank, '[' or ']', at most 8
// characters, blank-padded to 8.
void eng_sweep_key(const char* text, char key[9]);
// The variables of the selected run (the reloaded record, the sweep or the RF source).
SweepRecord* eng_selected_record();
// The "%g" texts of the values of a swept variable of the selected run.
SysStringList* eng_sweep_value_texts(const char* variable);
