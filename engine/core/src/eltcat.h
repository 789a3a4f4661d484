#pragma once
// The element catalogue: every keyword a component statement may use, with its element id,
// node counts, parameter names, defaults, units and required marks, and the flag words that
// steer reading and analysis. The built-in entries are parsed at engine start from the records
// of the element descriptors (eltdesc.h); MATLAB user models are appended after them.
#include <cstdint>

enum : int {
    ELT_BUILTIN_COUNT = 191,
    ELT_USER_CAPACITY = 100,  // user room at start, doubled whenever it fills
    ELT_NEST_INDEX = 0,       // the internal entry of nested systems
};

// Model-kind bits.
enum : uint32_t {
    MK_BUILTIN = 0x1,
    MK_MATLAB = 0x2,
    MK_COMPILED = 0x4,
    MK_FUNCTIONAL = 0x8,
};

// Element flags.
enum : uint32_t {
    EF_MULTIPORT_NOISE = 0x1,  // noise scaled by 4 kT instead of 2 kT
    EF_OPEN_PORT = 0x2,
    EF_MIXER = 0x20,
    EF_SUBSTRATE = 0x40,
    EF_DATA = 0x80,
    EF_FREQ_TRANSLATING = 0x100,
    EF_NESTED_SYS = 0x200,
    EF_NONLINEAR = 0x400,
    EF_SOURCE = 0x800,
    EF_LOOP = 0x1000,
    EF_PROBE = 0x2000,
    EF_RF_SUBSYSTEM = 0x4000,
    EF_REAL_IN = 0x80000,
    EF_REAL_OUT = 0x100000,
    EF_COMPLEX_IN = 0x200000,
    EF_COMPLEX_OUT = 0x400000,
    EF_SINK = 0x800000,
    EF_PREPARED = 0x1000000,
    EF_FORMAT = 0x2000000,
};

constexpr uint32_t ELT_FAMILY_MARK = 0x80000000u;

// The calculation routine of a compiled user model: called with the element, nonzero on error.
typedef int (*EltModelRoutine)(void* element);

struct CatalogEntry {
    uint32_t model_kind;
    int32_t width;      // parameter-name width
    int32_t names_pos;  // offset of the names text behind the fixed fields, defaults and units
    int32_t reserved1[2];
    int32_t name_count;
    int32_t reserved2[2];
    int32_t id;
    int32_t reserved_word;
    int32_t nodes;
    int32_t inputs, outputs;
    int32_t* input_kinds;   // user models only
    int32_t* output_kinds;  // user models only
    int32_t reserved_count;
    int32_t nparams;
    char* model_path;            // user models: the engine folder
    EltModelRoutine model_word;  // compiled user models: the routine (pointer-sized)
    int32_t* codes;              // 1 required, 2 optional
    uint32_t family;
    uint32_t flags;
    double* defaults;
    int32_t* units;
    char* names;  // width x nparams characters and a terminator
    // Hash table of the names' fields; null when the names are not indexed.
    void* name_slots;
    uint32_t name_mask;
};

// A user model as the MATLAB registry describes it.
struct EltUserModel {
    char name[9];
    int32_t inputs, outputs;
    const int32_t* input_kinds;  // 1 real, 2 complex
    const int32_t* output_kinds;
    int32_t needs_data;
    int32_t domain;  // 0 none, 1 to 4 for a probe
    int32_t nparams;
    const char* const* param_names;
    const double* defaults;
    const int32_t* required;  // nonzero: required
    EltModelRoutine model_word;
    // An electrical model: an RF element of inputs + outputs ports, evaluated at every frequency.
    int32_t electrical;
    int32_t needs_substrate;  // its statement may name a substrate
    int32_t noise_matrix;     // it gives its own noise matrix (kept as the reserved count 1)
};

// 0 when all built-in records were parsed, 1 when one was malformed (reported as plain text).
[[nodiscard]] int elt_catalog_build();
void elt_catalog_free();
void elt_catalog_reserve_user();
void elt_catalog_free_user();
[[nodiscard]] int elt_catalog_add_user(const char* folder, const EltUserModel* model);

int elt_catalog_count();
int elt_catalog_user_capacity();
const CatalogEntry* elt_catalog_entry(int index);
const char* elt_catalog_name(int index);  // 8 characters, not terminated; null when out of range
// Index of an 8-character, upper-case, blank-padded key; -1 when absent.
int elt_catalog_find(const char key8[8]);
int elt_catalog_is_known(const char* name, int builtin);

// The parameter of an entry whose name field is the name cut or blank-padded to the entry's width:
// its index (the first field that matches), -1 when none matches, -2 when the entry's names are
// not indexed.
int elt_catalog_param_index(int index, const char* name);

// The 8-character padded upper-case key of a name.
void elt_make_key(const char* name, char key8[9]);
