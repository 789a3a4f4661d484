#pragma once
// Element records: one per component statement of a SYS or LAD block. The statement reader
// looks the keyword up in the catalogue (or the older circuit-element library, or the list of
// systems), reads nodes and parameters, checks and prepares the values; the RF evaluation hands
// an element to its model routine at the model frequency.
#include <cstdint>

#include "cnum.h"
#include "eltcat.h"
#include "eltids.h"
#include "sysmsg.h"

struct SystemRecord;
struct NodeRecord;
struct DataflowWire;

// One per node of an element (64 bytes).
struct PortRecord {
    uint32_t flags;  // 1 node missing or 0, 2 left open, 0x44 input terminal, 0x88 other terminal
    uint32_t pad0;
    NodeRecord* node;
    uint8_t pad[48];
};
static_assert(sizeof(PortRecord) == 64, "port records are 64 bytes");

enum : uint32_t {
    PORT_MISSING = 0x1,
    PORT_OPEN = 0x2,
    PORT_INPUT_TERMINAL = 0x44,
    PORT_TERMINAL = 0x88,
};

enum : uint32_t {
    ES_ERROR = 0x1,
    ES_ORDERED = 0xC,  // set after the chain ordering
    ES_FINISHED = 0x400,
};

struct ElementRecord {
    int32_t nodes;
    int32_t node_inline[2];  // the node numbers while there are at most two
    int32_t* node_array;     // more than two nodes
    int32_t* visit;          // copy of the node numbers, cleared port by port while ordering
    uint32_t model_kind;
    int32_t id;
    int32_t nparams;
    uint32_t flags;
    uint32_t family;
    void* link;   // nested SystemRecord or DataBlock
    void* block;  // working storage of a functional block
    double* values;
    char* names;
    int32_t width;
    char* probe;  // 8 characters and terminator
    int32_t line;
    int32_t loop_word;
    int32_t reserved;  // reserved count, or the element code of the older library
    int32_t connected;
    int32_t cat_index;
    int32_t repr;  // low byte the response representation, next byte the noise representation
    Cd* response;
    Cd* noise;
    PortRecord* ports;
    double inv_ip3, inv_psat;
    int32_t inputs, outputs;
    int32_t reserved2[2];
    int32_t* input_kinds;
    int32_t* output_kinds;
    uint32_t state;
    DataflowWire** in_wires;   // per input the wire in use (its producer's output), then its own
    DataflowWire** out_wires;  // per output the wire in use (a parent's when bound), then its own
    void* extra;
    char* model_path;
    EltModelRoutine model_word;
    uint8_t* given;             // one mark per parameter given in the statement
    int32_t owns_link;          // the nested system is this element's private copy
    int32_t library_set;        // the parameter set an element of the older library matched
    ElementRecord** producers;  // per input, the element whose output feeds it (time-domain run)
    int32_t outgoing;           // outputs joined to a consumer
    int32_t probe_number;       // a probe's place in the run's probe-name list
    char probe_base[9];         // the probe's own name, kept when the name is qualified
    int32_t catalog_names;      // names and width are those of catalogue entry cat_index (looked up there)
    // The record's own block: a statement's visit and node lists, values, ports, given marks and
    // names follow the record in it (arrays elsewhere are heap blocks of their own). values_room:
    // the values it holds there.
    int32_t block_bytes;
    int32_t values_room;
};

inline int32_t* elt_nodes(ElementRecord* e) { return e->nodes <= 2 ? e->node_inline : e->node_array; }
inline const int32_t* elt_nodes(const ElementRecord* e) { return e->nodes <= 2 ? e->node_inline : e->node_array; }

[[nodiscard]] ElementRecord* elt_read_statement(SystemRecord* system, const char* keyword, const char* rest);
[[nodiscard]] ElementRecord* elt_read_library_statement(SystemRecord* system, const char* keyword, const char* rest);
[[nodiscard]] ElementRecord* elt_check_params(ElementRecord* e, const char* keyword);
// 0 in range, else 173 with the value ("%.3e") and the parameter name written out.
[[nodiscard]] int elt_check_range(ElementRecord* e, int index, double low, double high, char* value_text,
                                  char* name_text);
void elt_set_param(ElementRecord* e, int index, double value);
void elt_update_family(ElementRecord* e, uint32_t bits, uint32_t recompute);
int elt_is_sparam_magnitude(const ElementRecord* e, int index);
int elt_param_index(const ElementRecord* e, const char* name);  // -1 when absent
void elt_param_name(const ElementRecord* e, int i, char* buffer);
uint32_t elt_get_flags(const ElementRecord* e);
void elt_free(ElementRecord* e);
// Frees one of the element's arrays unless it lies in the record's own block.
void elt_free_array(ElementRecord* e, void* array);
// Grows the values to count slots, those from nparams on 0; false when memory ran out.
[[nodiscard]] bool elt_grow_values(ElementRecord* e, int count);
// A deep copy of an element with its own node, value, name and port arrays (the port records
// still point at the original's node records) and no analysis or run-time storage; a nested
// system stays linked, not owned.
[[nodiscard]] ElementRecord* elt_copy(const ElementRecord* e);
void elt_release_block(ElementRecord* e);
void eng_str_to_words(int count, const char* text, int32_t* words);

// RF evaluation: the model routine of the element's descriptor (eltdesc.h).
void vh_calc(ElementRecord* e);
void vh_eval(ElementRecord* e, int wanted, uint32_t remask, int analysis_kind, int noise);
// The noise of an element whose response the model just made and which now stands in the form
// wanted (nrep: the noise form the model left), at the run's temperature and bandwidth; the
// noise form it leaves.
[[nodiscard]] int vh_element_noise(ElementRecord* e, int nrep, int wanted, const Cd* zref);
// What vh_element_noise scales a passive element's noise by: Boltzmann's constant, the noise
// bandwidth, the element's temperature and 2 (4 for multi-port noise).
double vh_noise_scale(const ElementRecord* e);
// The scale of an element at the run's temperature whose noise is passive: its noise correlation
// is this times Y + Y^H (vh_noise_scale of such an element, the same bits).
double vh_thermal_noise_scale();
void sys_set_model_freq(double freq);
double sys_model_freq();
void sys_check_calc_freq(double a, double b, uint32_t remask);
// The element a compiled user model is running for.
ElementRecord* elt_current();
void elt_set_current(ElementRecord* e);
// Runs the run-time preparation of the element's descriptor, when its layer gave one.
void elt_prepare(ElementRecord* e);
// Installs the element routines in the variable and sweep code's service table.
void elt_install_services();

// Set during an analysis to report through SysReportMessage instead of the parse reporter.
extern int elt_run_time_checks;
extern int elt_run_error;
