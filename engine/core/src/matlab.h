#pragma once
// User models written as MATLAB functions: the model folder's files and their header comments,
// registered as catalogue elements at engine start, and the call of a model through the MATLAB
// engine and matrix libraries, which are found through the registry and bound by name on first
// use. Functional models run as time-domain blocks, electrical models as RF elements.
#include <cstdint>

struct ElementRecord;

enum : int32_t {
    MAT_KIND_FUNCTIONAL = 2,
    MAT_KIND_ELECTRICAL = 3,
    MAT_NAME_ROOM = 11,  // the descriptor's name; the catalogue keeps 8 characters of it
};

struct MatParam {
    char name[17];
    int32_t code;  // 1 required, 2 optional
    double value;
};

// One model header; cleared: empty name, kind -1.
struct MatModelDescriptor {
    char name[MAT_NAME_ROOM + 1];
    int32_t kind;
    int32_t word;
    int32_t inputs;
    int32_t* input_kinds;  // 1 real, 2 complex
    int32_t outputs;
    int32_t* output_kinds;
    int32_t needs_data;
    int32_t domain;  // 0 NOT_APPLICABLE, 1 TF_DOM, 2 TIME_DOM, 3 FREQ_DOM, 4 SWEEP_DOM
    int32_t width;   // 16
    int32_t nparams;
    MatParam* params;
    // Electrical models.
    int32_t ports;
    int32_t needs_substrate;
    int32_t noise_matrix;
};

// Registers the models of the engine folder's MATLAB folder (found without regard to case), in
// the order of their file names; each registration reports an information, warning or error.
void mat_register_models(const char* folder);
// The model folder under an engine folder, empty when there is none.
const char* mat_model_folder(const char* folder);
// 1 when the file holds a valid header (descriptor filled); its errors are reported.
int mat_read_header(MatModelDescriptor* d, const char* file, const char* path);
// Argument texts of a list: blanks outside double quotes removed, split at commas outside them;
// null-terminated (an empty text gives an empty list).
char** mat_split_args(const char* text);
void mat_free_args(char** args);
void mat_strip_quotes(char* text);
void mat_upper_unquoted(char* text);
int32_t* ExtractPortTypeInfo(const char* text, int count);
int mat_build_descriptor(MatModelDescriptor* d, char** args, int matlab, const char* file);
int mat_is_functional(const char* kind);
int mat_is_electrical(const char* kind);
void mat_clear_descriptor(MatModelDescriptor* d);
void mat_free_descriptor(MatModelDescriptor* d);

// 1 when MATLAB was found and its libraries loaded; 1 when all sixteen functions were bound.
int mat_load_libraries();
int mat_bind_entry_points();

// One call of a MATLAB model element (the release call when ES_FINISHED is set).
void MatLab_Call(ElementRecord* e);
int mat_functional_step(ElementRecord* e);
int mat_electrical_step(ElementRecord* e);

// What the exports MatLab_D_ENG and MatLab_D_DLL do: the shared arrays destroyed and the engine
// closed (engClose's result, 0 when none was open); the libraries freed and unbound.
int32_t mat_close_engine();
int32_t mat_free_libraries();

// The substrate and metal values of an electrical model's element (at most 20 each), which the
// RF layer installs; the count.
extern int32_t (*mat_element_data)(ElementRecord* e, double* out, int metal);
