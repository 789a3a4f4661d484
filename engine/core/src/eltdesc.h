#pragma once
// Element descriptors: what the engine knows of one kind of element, in one place. A descriptor
// holds the element's id, its catalogue record (keyword, ports, parameter names, defaults, units,
// required marks, flag words), the checks and preparations of its parameters when a statement is
// read or a swept value changes (ranges as data, special checks as routines, in the order they
// run), and the routines of the layers above the core that evaluate or run the element.
//
// The core reads the routines and never names them: each model or block fills its own slots from
// its own file with an EltRegistration, and the slots are filled when the engine starts.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "eltids.h"
#include "sysmsg.h"

struct ElementRecord;
struct EltChecker;
struct BlkBatchForm;

// --- Routines of the layers ---------------------------------------------------------------

// The response at the model frequency (vh_calc): port matrix, noise matrix and representation word.
typedef void (*EltRfModel)(ElementRecord* e);
// One call of the dataflow protocol (blk_calc). The final call, in which the block frees its state,
// finds ST_ENDED in the element's state word.
typedef void (*EltBlockRoutine)(ElementRecord* e);
// Run-time preparation: called for the element at each run point, before it is evaluated or called.
typedef void (*EltPrepare)(ElementRecord* e);
// A statement-time check that a layer keeps (VEGMSK's): 0, or the number of the message to report;
// for 173 the value and the parameter name are written out.
typedef int (*EltLayerCheck)(ElementRecord* e, char* value_text, char* name_text);
// The older circuit-element library's statement parser: the keyword and the given parameter names
// one character per word (4 words each), the given values (room for 20) replaced by the matched
// list, count and node count in and out, the matched set out, and per given parameter a map entry
// (negative: untracked) replaced by its place in the list. The element code (1 or more), -1 when
// the keyword is not its component, -2 to -5 for the refusals of messages 47 to 50.
typedef int32_t (*EltLibraryParse)(const int32_t* keyword, const int32_t* names, double* values, int32_t* count,
                                   int32_t* nodes, int32_t* set, int32_t* map);

struct EltRoutines {
    EltRfModel rf_model = nullptr;
    EltBlockRoutine block = nullptr;
    EltPrepare prepare = nullptr;
    EltLayerCheck check = nullptr;        // runs after the descriptor's own checks have passed
    EltLibraryParse parse = nullptr;      // ELT_ID_LIBRARY only
    const BlkBatchForm* batch = nullptr;  // a block's batch form (dataflow.h)
};

// --- Parameter checks ---------------------------------------------------------------------

// A bound of a check: a constant; or scale x MAX_BLOCK_SIZE (truncated) + offset; or scale x the
// value of another parameter of the element.
enum EltBoundBase : uint8_t { EB_CONST, EB_MAX_BLOCK, EB_PARAM };
struct EltBound {
    EltBoundBase base = EB_CONST;
    double scale = 0, offset = 0;
    const char* param = nullptr;
    constexpr EltBound() = default;
    constexpr EltBound(double value) : offset(value) {}
    constexpr EltBound(EltBoundBase b, double s, double o, const char* p) : base(b), scale(s), offset(o), param(p) {}
};
constexpr double kEltUnbounded = std::numeric_limits<double>::infinity();

enum EltCheckOp : uint8_t {
    EC_RANGE,          // the parameter in [low, high], else message 173 with its value and name
    EC_RANGE_NONZERO,  // EC_RANGE, skipped while the value is 0
    EC_RANGE_FIRST,    // EC_RANGE on the first parameter, whatever its name
    EC_WITHIN,         // the value in low..high, else the step's message
    EC_OUTSIDE,        // the value not in low..high, else the step's message
    EC_ONE_OF,         // the value one of the choices, else the step's message
    EC_PROBE,          // a probe name was given, else message 156
    EC_DATA,           // a data section was named, else the step's message
    EC_CALL,           // a special check or preparation
    EC_STEPS,          // a list of steps that several elements share
};
// Forms of EC_WITHIN, EC_OUTSIDE and EC_ONE_OF.
enum : uint8_t {
    ECF_LOW_OPEN = 0x1,   // low itself is outside
    ECF_HIGH_OPEN = 0x2,  // high itself is outside
    ECF_WHOLE = 0x4,      // the integer part of the value is checked
};

// One step. Parameters are named as in the catalogue record; a name the element lacks reads as 0,
// and a range on it is skipped. The first failing step reports and ends the checks.
struct EltCheck {
    EltCheckOp op = EC_RANGE;
    uint8_t form = 0;
    const char* name = nullptr;
    const char* times = nullptr;  // the checked value is name x times
    EltBound low, high;
    int message = 0;
    const char* text2 = nullptr;  // message texts after the element's keyword
    const char* text3 = nullptr;
    double choices[4] = {};
    int nchoices = 0;
    void (*call)(EltChecker& c, int arg) = nullptr;
    int arg = 0;
    std::span<const EltCheck> steps;
};

// What a check takes of one parameter, as a user reads it ("1 to 32", "above FL", "one of 1, 2").
std::string elt_check_text(const EltCheck& check);
// The texts of the checks of one parameter (of the first one for a check of the first), in order.
std::vector<std::string> elt_parameter_checks(std::span<const EltCheck> checks, const std::string& name, bool first);

// What the engine says of a plain value given to one parameter of a built-in element, from the
// checks of that parameter alone: its own message and the range it takes; empty when they take
// it, and for what they cannot tell yet (a variable, an equation, a bound set by another value,
// an element or a parameter the catalogue lacks).
std::string elt_value_refusal(const char* element, const char* parameter, const char* value);

// --- Descriptors --------------------------------------------------------------------------

struct ElementDescriptor {
    int32_t id;
    const char* record;  // the catalogue record text; null for the ids outside the catalogue
    std::span<const EltCheck> checks;
    EltRoutines routines = {};
};

// The descriptor of an id: the built-ins, the older library and the pseudo-elements; null for any
// other id (user models).
const ElementDescriptor* elt_descriptor(int32_t id);

// Runs the checks of the element's descriptor (elt_check_params): the element, or null after the
// failure was reported. Checks of the RF records run only on RF elements and those of the block
// records only on functional ones, so an element that the system builder turned into a block
// keeps its prepared values.
[[nodiscard]] ElementRecord* elt_run_checks(ElementRecord* e, const char* keyword);

// Sets the routines of an id; members left null keep what was there.
void elt_set_routines(int32_t id, const EltRoutines& routines);
void elt_clear_routines();

// One element's routines, registered by a static object in the model's or the block's own file:
//   const EltRegistration kCzero{ELT_CZERO, {.rf_model = vh_czero}};
// Every registration linked into the program is applied when the engine starts.
struct EltRegistration {
    EltRegistration(int32_t id, const EltRoutines& routines);
    EltRegistration(const EltRegistration&) = delete;
    EltRegistration& operator=(const EltRegistration&) = delete;
    int32_t id;
    EltRoutines routines = {};
    const EltRegistration* next;
};
// Clears every slot and applies every registration; SysInitializeEngine calls it.
void elt_install_routines();
