/*
 * Turns component statements of a circuit file into element records, owns the memory of those
 * records, and evaluates RF elements for the network solution. A statement goes through
 * elt_read_statement, which picks a catalog element, an older-library element or a nested system,
 * reads nodes and parameters, and hands catalog elements to the checks. During analysis vh_eval
 * reruns an element's model through vh_calc when its family bits meet the change mask, then
 * converts the response, and the noise if asked for, to the form the solver wants. The model
 * frequency, the current element and the run error flag are shared globals, so the frequency must
 * be set before a model runs.
 */
#include "element.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dataflow.h"
#include "datblock.h"
#include "matlab.h"
#include "eltdesc.h"
#include "engarena.h"
#include "enghooks.h"
#include "engnames.h"
#include "eqn.h"
#include "eqvars.h"
#include "netread.h"
#include "nportfe.h"
#include "sysmsg.h"
#include "system.h"

// While nonzero, elt_check_params leaves a rejected record allocated. svc_check raises it for the
// length of one check, because the record is then still part of a circuit.
int elt_run_time_checks = 0;
// Raised by failed evaluations and not lowered by the evaluation code, so one failure stays
// visible after later elements succeed.
int elt_run_error = 0;

namespace {

// Keys stand back to back, padded to eight characters, and are searched in steps of eight. A key
// padded to another length would shift those behind it out of step.
const char kLibraryKeys[] =
    "RES     IND     CAP     PRL     SRL     PRC     SRC     PLC     SLC     PRX     SRX     TRL     "
    "OST     SST     RWG     CAB     OPA     MUI     CCG     VCG     VVG     CVG     ";

// Magnitude of the model frequency, at least 1. sys_set_model_freq keeps that rule, and the start
// value already meets it.
double g_model_freq = 1.0;
ElementRecord* g_current = nullptr;

// The argument counts from EQ_IDX_FREQ; it is not an absolute index into the equation variables.
double predefined(int var) { return eq_value(EQ_IDX_FREQ + var); }

// Stops at the first blank, so a text with an inner blank is cut there. The output needs width + 1
// bytes.
void copy_trimmed(char* out, const char* in, int width) {
    int n = 0;
    while (n < width && in[n] && in[n] != ' ') ++n;
    std::memcpy(out, in, n);
    out[n] = 0;
}

// Bytes of a visit list and, beyond two nodes, a node array, rounded to keep doubles aligned.
size_t node_arrays_bytes(int nodes) {
    // The visit list and the node array each take one word per node: three nodes give 6 words, 24
    // bytes. With up to two nodes there is just a visit list of 2 words, 8 bytes.
    const size_t words = (nodes > 2 ? 2 * static_cast<size_t>(nodes) : 2);
    return (words * sizeof(int32_t) + 7) & ~size_t{7};
}

// Values an element keeps: the compression data of the power-dependent two-ports take 30.
int value_room(int32_t id) {
    // A minimum, not an addition: elt_read_statement takes the larger of this and the catalog's
    // parameter count plus one.
    switch (id) {
    case ELT_TWO:
    case ELT_MIXER:
    case ELT_FMULT:
    case ELT_AMP:
    case ELT_MIXER3P: return 30;
    default: return 0;
    }
}

// A zero record with room for `extra` bytes of arrays behind it. With node_room, its node
// numbers (when there are more than two) and its visit list are the first of them.
ElementRecord* new_record(int nodes, size_t extra = 0, bool node_room = false) {
    const size_t node_bytes = node_room ? node_arrays_bytes(nodes) : 0;
    const size_t bytes = sizeof(ElementRecord) + node_bytes + extra;
    auto* e = static_cast<ElementRecord*>(eng_arena_alloc(bytes));
    if (!e) return nullptr;
    // Nonzero block_bytes says that arrays share the record's allocation. in_block relies on it to
    // keep elt_free_array from freeing a pointer into the middle of the block.
    if (bytes > sizeof(ElementRecord)) e->block_bytes = static_cast<int32_t>(bytes);
    e->nodes = nodes;
    // Kept so that messages at run time can still point to the statement's line.
    e->line = eng_parse_line;
    if (node_room) {
        auto* arrays = reinterpret_cast<int32_t*>(e + 1);
        e->visit = arrays;
        // The visit list comes first and the node array follows it. With two nodes or fewer
        // node_array stays null.
        if (nodes > 2) e->node_array = arrays + nodes;
        return e;
    }
    if (nodes > 2) {
        e->node_array = static_cast<int32_t*>(eng_calloc(nodes, sizeof(int32_t)));
        if (!e->node_array) {
            eng_arena_free(e);
            return nullptr;
        }
    }
    // At least two entries even for fewer nodes; elt_copy duplicates the list with the same
    // minimum and would read past a shorter one.
    e->visit = static_cast<int32_t*>(eng_calloc(nodes > 2 ? nodes : 2, sizeof(int32_t)));
    if (!e->visit) {
        elt_free(e);
        return nullptr;
    }
    return e;
}

// An element without nodes succeeds with ports left null, so a null ports pointer does not by
// itself mean a failed allocation.
bool alloc_ports(ElementRecord* e) {
    if (e->nodes <= 0) return true;
    e->ports = static_cast<PortRecord*>(eng_calloc(e->nodes, sizeof(PortRecord)));
    return e->ports != nullptr;
}

// Reads the node numbers; false when a functional element lacks one (reported).
bool read_nodes(ElementRecord* e, const char* kw, const char*& p, bool functional) {
    // Advances the caller's text pointer past the numbers read. For an RF element an absent or
    // zero node becomes -1 and its port is marked missing: three nodes with just "1 2" written
    // give 1, 2, -1 and connected = 2. A functional element is refused at the first such node.
    int32_t* nodes = elt_nodes(e);
    int open = 0;
    for (int i = 0; i < e->nodes; ++i) {
        long v = 0;
        int n = nl_get_int(p, &v);
        if (n > 0) p += n;
        if (n == 0 || v == 0) {
            if (functional) {
                SysReportParseMessage(n == 0 ? EM_NODE_MISSING : EM_NODE_NOT_POSITIVE, SYSMSG_KIND_ERROR, kw, nullptr,
                                      nullptr);
                return false;
            }
            nodes[i] = -1;
            if (e->ports) e->ports[i].flags |= PORT_MISSING;
            ++open;
        } else {
            nodes[i] = static_cast<int32_t>(v);
        }
        // The visit list starts as a plain copy of the node numbers.
        e->visit[i] = nodes[i];
    }
    e->connected = e->nodes - open;
    return true;
}

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Builds an element that stands for a system already in the name table; its node count is the
// system's port count, so the system must be defined ahead of the statement. A null result means
// nothing is left allocated.
ElementRecord* read_nested(SystemRecord* system, const char* kw, const char* rest) {
    (void)system;
    auto* s = static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, kw));
    if (!s) {
        SysReportParseMessage(EM_INVALID_COMPONENT, SYSMSG_KIND_ERROR, kw, nullptr, nullptr);
        return nullptr;
    }
    if (s->flags & SF_MIXED) {
        SysReportParseMessage(EM_NESTED_KIND, SYSMSG_KIND_ERROR, kw, nullptr, nullptr);
        return nullptr;
    }
    ElementRecord* e = new_record(s->nports);
    if (!e) return nullptr;
    const CatalogEntry* nest = elt_catalog_entry(ELT_NEST_INDEX);
    e->cat_index = ELT_NEST_INDEX;
    e->flags = nest ? nest->flags : EF_NONLINEAR;
    // The system is borrowed: owns_link stays 0, so elt_free will not free it.
    e->link = s;
    // The element inherits what the system depends on, so a change that affects something inside
    // also makes vh_eval recompute the nested element.
    e->family = s->family;
    if (s->kind == 0) e->flags |= EF_NESTED_SYS;
    if (s->flags & SF_FUNCTIONAL) {
        e->model_kind = MK_FUNCTIONAL;
    } else {
        e->model_kind = MK_BUILTIN;
        if (s->flags & SF_TRANSLATING) e->flags |= EF_FREQ_TRANSLATING;
        // An RF system that translates frequency, or carries family bit 4 or 8, is accepted with
        // exactly two ports. Functional systems do not come through this test.
        if (((e->flags & EF_FREQ_TRANSLATING) || (e->family & 0xC)) && s->nports != 2) {
            SysReportParseMessage(EM_NOT_TWO_PORT, SYSMSG_KIND_ERROR, kw, nullptr, nullptr);
            elt_free(e);
            return nullptr;
        }
    }
    const bool functional = e->model_kind & MK_FUNCTIONAL;
    if (!functional && !alloc_ports(e)) {
        elt_free(e);
        return nullptr;
    }
    if (!read_nodes(e, kw, rest, functional)) {
        elt_free(e);
        return nullptr;
    }
    return e;
}

}  // namespace


// Finds the position of a name, or -1. Catalog elements ask the catalog first, and its answer
// stands unless it is -2, which sends the search on to the element's own name text. There, with
// width 4 and names "W   L   ", the name "L" becomes "L   " and matches field 1.
int elt_param_index(const ElementRecord* e, const char* name) {
    if (!e || !e->names || e->width <= 0) return -1;
    if (e->catalog_names) {
        const int k = elt_catalog_param_index(e->cat_index, name);
        if (k != -2) return k;
    }
    char key[64];
    int w = e->width < 63 ? e->width : 63;
    int i = 0;
    // A name longer than the width is compared by its first characters, so a caller that cares
    // must check the length itself, as elt_read_statement does.
    for (; i < w && name[i]; ++i) key[i] = name[i];
    for (; i < w; ++i) key[i] = ' ';
    // Fields of width characters until the text ends (a cut last field does not count).
    for (int k = 0;; ++k) {
        const char* f = e->names + static_cast<size_t>(k) * e->width;
        if (std::memchr(f, 0, e->width)) return -1;
        if (std::memcmp(f, key, w) == 0) return k;
    }
}

// The buffer needs width + 1 bytes and gets the padded field, blanks included. It is left as an
// empty string when there is no such field.
void elt_param_name(const ElementRecord* e, int i, char* buffer) {
    buffer[0] = 0;
    if (!e || !e->names || i < 0 || e->width <= 0) return;
    if (static_cast<size_t>((i + 1) * e->width) > std::strlen(e->names)) return;
    std::memcpy(buffer, e->names + i * e->width, e->width);
    buffer[e->width] = 0;
}

// Both bounds are allowed values, and a NaN fails the comparison and counts as out of range. The
// texts are written on failure alone: value_text needs 32 bytes, name_text 40. A value of 0.05 is
// shown as 5.000e-02.
int elt_check_range(ElementRecord* e, int index, double low, double high, char* value_text, char* name_text) {
    const double v = e->values[index];
    if (v >= low && v <= high) return 0;
    std::snprintf(value_text, 32, "%.3e", v);
    char name[64];
    elt_param_name(e, index, name);
    copy_trimmed(name_text, name, 39);
    return EM_OUT_OF_RANGE;
}

// An index outside the parameters is ignored without a message, and the given mark is not touched.
void elt_set_param(ElementRecord* e, int index, double value) {
    if (e && index >= 0 && index < e->nparams) e->values[index] = value;
}

// With recompute zero the bits are simply added. With it nonzero the family is first rebuilt from
// the catalog and the linked object, which drops bits added since, and then the new bits go in.
// Equal arguments change nothing.
void elt_update_family(ElementRecord* e, uint32_t bits, uint32_t recompute) {
    if (bits == recompute) return;
    if (recompute) {
        const CatalogEntry* c = elt_catalog_entry(e->cat_index);
        e->family = c ? c->family : 0;
        // The link is untyped; cat_index decides whether it is a system or a data block, so the
        // two fields must agree.
        if (e->link && e->cat_index == ELT_NEST_INDEX)
            e->family |= static_cast<SystemRecord*>(e->link)->family;
        else if (e->link)
            e->family |= dat_dependency_mask(static_cast<DataBlock*>(e->link));
    }
    e->family |= bits;
}

// Magnitudes sit at the odd places 1, 3, 5 and 7 of these elements' values.
int elt_is_sparam_magnitude(const ElementRecord* e, int index) {
    if (!e) return 0;
    switch (e->id) {
    case ELT_TWO:
    case ELT_MIXER:
    case ELT_FMULT:
    case ELT_AMP:
    case ELT_MIXER3P: return index >= 1 && index <= 7 && (index % 2) == 1;
    default: return 0;
    }
}

// Returns the dependency bits in family, not the flags field.
uint32_t elt_get_flags(const ElementRecord* e) { return e ? e->family : 0; }

void eng_str_to_words(int count, const char* text, int32_t* words) {
    // The unsigned cast keeps characters above 127 from becoming negative words. The target needs
    // count + 1 entries for the closing zero.
    for (int i = 0; i < count; ++i) words[i] = static_cast<unsigned char>(text[i]);
    words[count] = 0;
}

namespace {

// A component statement's parameters as the older library's parser takes them: names one
// character per word, values in statement order, and the text of each variable reference.
struct LibraryParams {
    static constexpr int kMax = 29;  // what a statement may carry; the parser takes 20
    int count = 0;
    char names[4 * kMax + 1] = {};
    double values[kMax + 1] = {};
    // Pointers into the statement text, not copies, so that text must outlive the parameter set.
    const char* refs[kMax] = {};
    // Filled with -1 for a number or a bare word and 0 for a variable reference. After the parse
    // call it is read as the parameter's place in the matched set, with negative entries skipped.
    int32_t map[kMax] = {};
    DataBlock* substrate = nullptr;
};

// Reads "NAME=value" pairs and bare words (the name of a substrate definition) up to a ';'.
void read_library_params(const char* p, LibraryParams& lp) {
    // "W=10 L=LEN" gives the names "W   L   ", the values 10 and 0, and a reference pointing at
    // "LEN" for the second; its value stays 0 until the reference is resolved after the parse.
    for (;;) {
        p = skip_blanks(p);
        if (!*p || *p == ';') break;
        char f[5];
        int n = nl_get_field(f, p, " \t=", 4);
        if (n == 0) break;
        const char* after = p + n;
        // Once the arrays are full the text is still consumed, but further parameters are dropped.
        const bool room = lp.count < LibraryParams::kMax;
        if (*after != '=') {
            // The name of a substrate definition of the DATA section; its place is the first
            // substrate data word.
            char label[9];
            nl_get_field(label, p, " \t=", 8);
            auto* b = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, label));
            if (b && b->substrate) {
                lp.substrate = b;
            } else {
                char shown[9];
                copy_trimmed(shown, label, 8);
                SysReportParseMessage(EM_UNKNOWN_KEYWORD, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
            }
            // The place is taken even when the name is unknown, so the parameters behind it keep
            // their positions.
            if (room) {
                std::memcpy(lp.names + 4 * lp.count, "NULL", 4);
                lp.map[lp.count] = -1;
                lp.values[lp.count++] = 2;
            }
            p = after;
            continue;
        }
        after = skip_blanks(after + 1);
        // A value that begins with a letter is taken as a variable reference without trying the
        // number scanner.
        const bool letter = (*after >= 'A' && *after <= 'Z') || (*after >= 'a' && *after <= 'z');
        double v = 0;
        const int m = letter ? 0 : eq_scan_ereal(after, 0, &v);
        if (room) {
            std::memset(lp.names + 4 * lp.count, ' ', 4);
            std::memcpy(lp.names + 4 * lp.count, f, std::strlen(f));
            lp.refs[lp.count] = m > 0 ? nullptr : after;
            lp.map[lp.count] = m > 0 ? -1 : 0;
            lp.values[lp.count++] = v;
        }
        // A number advances by what was scanned; a reference is skipped to the next blank, since
        // its text is read later through refs.
        p = after + (m > 0 ? m : 0);
        if (m <= 0) p += std::strcspn(p, " \t");
    }
}

}  // namespace

// Translates the statement into the arrays the older parser expects, lets it match a parameter
// set, and builds the record from the answer. Null means the keyword is not one of that library's,
// no parser is installed, the statement was refused or memory ran out.
ElementRecord* elt_read_library_statement(SystemRecord* system, const char* keyword, const char* rest) {
    char key[9];
    elt_make_key(keyword, key);
    bool found = false;
    // The bound leaves out the literal's closing zero, which sizeof counts.
    for (size_t p = 0; p + 8 <= sizeof kLibraryKeys - 1; p += 8)
        if (std::memcmp(kLibraryKeys + p, key, 8) == 0) found = true;
    if (!found) return nullptr;
    const char* p = rest;
    int nn = 0;
    int32_t given_nodes[4] = {0, 0, 0, 0};
    for (; nn < 4; ++nn) {
        long v = 0;
        int n = nl_get_int(p, &v);
        if (n == 0) break;
        p += n;
        // Node 0 becomes -1, the same mark read_nodes uses for an open RF node.
        given_nodes[nn] = v == 0 ? -1 : static_cast<int32_t>(v);
    }
    LibraryParams lp;
    read_library_params(p, lp);
    const EltLibraryParse parse = elt_descriptor(ELT_ID_LIBRARY)->routines.parse;
    if (!parse) return nullptr;
    int32_t kwords[5], names[4 * LibraryParams::kMax + 1];
    eng_str_to_words(4, key, kwords);
    eng_str_to_words(4 * lp.count, lp.names, names);
    // Count, node count and set number go in by address and are read back after the call, so from
    // there on they describe the matched row and not the statement.
    int32_t count = lp.count, nodes = nn, set = 0;
    const int code = parse(kwords, names, lp.values, &count, &nodes, &set, lp.map);
    if (code < 0) {
        // Codes -2 to -5 select four consecutive messages: -2 gives EM_LIBRARY_FEW_NODES itself
        // and -5 the one three places on. Other negative codes refuse the statement without a
        // message here.
        if (code <= -2 && code >= -5)
            SysReportParseMessage(EM_LIBRARY_FEW_NODES - 2 - code, SYSMSG_KIND_ERROR, keyword, nullptr, nullptr);
        return nullptr;
    }
    // The element takes the row's node count; the nodes not given are grounded.
    ElementRecord* e = new_record(nodes);
    if (!e) return nullptr;
    e->id = ELT_ID_LIBRARY;
    // Bit 1 has vh_eval conjugate the response at a negative frequency. Bit 2 has vh_noise_scale
    // look at values[0], which starts at 0 here, so the predefined temperature applies until it is
    // set.
    e->family = 0x80000003u;
    e->model_kind = MK_BUILTIN;
    e->cat_index = -1;
    // The parser's result code is kept for evaluation; vh_element_noise tests it.
    e->reserved = code;
    e->library_set = set;
    e->link = lp.substrate;
    for (int i = 0; i < nodes; ++i) {
        const int32_t node = i < nn ? given_nodes[i] : -1;
        elt_nodes(e)[i] = e->visit[i] = node;
        if (node >= 0) ++e->connected;
    }
    // Values: 0, the node numbers, then the parameters in the order of the matched set.
    e->nparams = 1 + nodes + count;
    e->values = static_cast<double*>(eng_calloc(e->nparams, sizeof(double)));
    e->names = static_cast<char*>(eng_calloc(4 * LibraryParams::kMax + 1, 1));
    if (!e->values || !e->names || !alloc_ports(e)) {
        elt_free(e);
        return nullptr;
    }
    std::memcpy(e->names, lp.names, 4 * static_cast<size_t>(lp.count));
    e->width = 4;
    for (int i = 0; i < nodes; ++i) {
        e->values[1 + i] = elt_nodes(e)[i];
        if (elt_nodes(e)[i] < 0) e->ports[i].flags |= PORT_MISSING;
    }
    for (int i = 0; i < count; ++i) e->values[1 + nodes + i] = lp.values[i];
    // Variable references, registered at their places in the matched list so that sweeps reach them.
    for (int i = 0; i < lp.count; ++i)
        if (lp.refs[i] && lp.map[i] >= 0) {
            // With two nodes, a reference matched at place 1 goes to slot 4, the second parameter
            // behind the leading zero and the node numbers.
            const int slot = 1 + nodes + lp.map[i];
            // Registers the reference; a value that does not parse reports itself.
            (void)eq_parameter_value(lp.refs[i], 0, &e->values[slot], system, e, slot);
        }
    return e;
}

// Looks the keyword up in the catalog, then among the older library's keys, and last as the name
// of a nested system, so a catalog name hides a system of the same name. Catalog elements are
// filled with defaults first, then overwritten by what the statement gives. Null means no element
// was made; an allocation failure gives no message here.
ElementRecord* elt_read_statement(SystemRecord* system, const char* keyword, const char* rest) {
    char kw[9];
    elt_make_key(keyword, kw);
    char shown[9];
    copy_trimmed(shown, kw, 8);
    int index = elt_catalog_find(kw);
    if (index < 0) {
        // A keyword of the older library is that library's statement, accepted or refused.
        for (size_t k = 0; k + 8 <= sizeof kLibraryKeys - 1; k += 8)
            if (std::memcmp(kLibraryKeys + k, kw, 8) == 0) return elt_read_library_statement(system, keyword, rest);
        index = ELT_NEST_INDEX;
    }
    if (index == ELT_NEST_INDEX) return read_nested(system, shown, rest);

    const CatalogEntry* c = elt_catalog_entry(index);
    const bool functional = c->model_kind & MK_FUNCTIONAL;
    // One block for the record, its node and visit lists, its values (with the room the compression
    // data will take), its ports, given marks and names: a statement costs one allocation, not eight.
    const int room = c->nparams + 1 > value_room(c->id) ? c->nparams + 1 : value_room(c->id);
    const int nports = !functional && c->nodes > 0 ? c->nodes : 0;
    const size_t names_bytes = std::strlen(c->names) + 1;
    // Offsets from the start of the record. The doubles come right after the rounded node lists
    // and the byte arrays last, so odd lengths of marks or names disturb no alignment.
    const size_t values_at = sizeof(ElementRecord) + node_arrays_bytes(c->nodes),
                 ports_at = values_at + room * sizeof(double), given_at = ports_at + nports * sizeof(PortRecord),
                 names_at = given_at + c->nparams + 1;
    // new_record adds the node lists itself, so the extra size counts from values_at, not from the
    // end of the record.
    ElementRecord* e = new_record(c->nodes, names_at + names_bytes - values_at, true);
    if (!e) return nullptr;
    eq_prefetch_target(e);
    char* block = reinterpret_cast<char*>(e);
    e->values = reinterpret_cast<double*>(block + values_at);
    // Tells elt_grow_values how many values fit before it must move them out of the block.
    e->values_room = room;
    if (nports) e->ports = reinterpret_cast<PortRecord*>(block + ports_at);
    e->given = reinterpret_cast<uint8_t*>(block + given_at);
    e->names = block + names_at;
    e->model_path = nullptr;
    if (c->model_path) {
        // A separate allocation, unlike the names, so elt_free releases it directly. If it fails,
        // the path stays null and reading goes on.
        e->model_path = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(c->model_path) + 1)));
        if (e->model_path) std::strcpy(e->model_path, c->model_path);
    }
    e->model_word = c->model_word;
    e->cat_index = index;
    e->id = c->id;
    e->model_kind = c->model_kind;
    e->flags = c->flags;
    e->reserved = c->reserved_count;
    e->inputs = c->inputs;
    e->outputs = c->outputs;
    e->family = c->family;
    e->nparams = c->nparams;
    e->width = c->width;
    std::memcpy(e->names, c->names, names_bytes);
    e->catalog_names = 1;
    // Parameters the statement leaves out keep these defaults; the given marks tell a written
    // value from a default one.
    for (int i = 0; i < c->nparams; ++i) e->values[i] = c->defaults[i];
    if (c->input_kinds) {
        // One entry more than there are inputs, so the size is not zero without inputs. elt_copy
        // duplicates the same inputs + 1 entries.
        e->input_kinds = static_cast<int32_t*>(eng_calloc(c->inputs + 1, sizeof(int32_t)));
        e->output_kinds = static_cast<int32_t*>(eng_calloc(c->outputs + 1, sizeof(int32_t)));
        if (!e->input_kinds || !e->output_kinds) {
            elt_free(e);
            return nullptr;
        }
        std::memcpy(e->input_kinds, c->input_kinds, c->inputs * sizeof(int32_t));
        std::memcpy(e->output_kinds, c->output_kinds, c->outputs * sizeof(int32_t));
    }
    const char* p = rest;
    if (!read_nodes(e, shown, p, functional)) {
        elt_free(e);
        return nullptr;
    }

    const int width = e->width > 0 ? e->width : 8;
    for (;;) {
        p = skip_blanks(p);
        if (!*p || *p == ';' || *p == '!') break;
        char name[64];
        // A colon may stand between a name and its value, as an equals sign may.
        int n = nl_get_field(name, p, " \t=:", width < 63 ? width : 63);
        if (n == 0) break;
        int idx = e->width > 0 ? elt_param_index(e, name) : -1;
        char trimmed[64];
        copy_trimmed(trimmed, name, 63);
        // A name longer than the element's names is none of them, though it begins like one
        // (MS21X is not MS21): it is reported whole.
        const int skipped = static_cast<int>(std::strspn(p, " \t=:"));
        // The length is measured without the leading separators: five characters against a width
        // of 4 cannot be a parameter, whatever elt_param_index found for the cut name.
        if (e->width > 0 && n - skipped > width) {
            const int shown_len = n - skipped < 63 ? n - skipped : 63;
            for (int i = 0; i < shown_len; ++i) {
                const char ch = p[skipped + i];
                trimmed[i] = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
            }
            trimmed[shown_len] = 0;
            idx = -1;
        }
        if (idx < 0) {
            if (e->flags & (EF_DATA | EF_SUBSTRATE)) {
                // The word is read again from the same place with the eight characters of a data
                // name, because the parameter width may differ.
                char dn[9];
                int m = nl_get_field(dn, p, " \t=", 8);
                void* block = (e->flags & EF_DATA) ? eng_names_find(NAMES_DATA, dn) : nullptr;
                if (block) {
                    e->link = block;
                    // The element takes over the block's dependencies, so vh_eval recomputes it
                    // when one of them changes.
                    e->family |= dat_dependency_mask(static_cast<DataBlock*>(block));
                    // A time-domain block reads a file by its name; an RF element needs its data.
                    if (!functional) dat_report_deferred(static_cast<DataBlock*>(block));
                } else {
                    char shown_dn[9];
                    copy_trimmed(shown_dn, dn, 8);
                    SysReportParseMessage(EM_UNKNOWN_KEYWORD, SYSMSG_KIND_ERROR, shown_dn, nullptr, nullptr);
                }
                p += m;
                continue;
            }
            SysReportParseMessage(EM_UNKNOWN_KEYWORD, SYSMSG_KIND_ERROR, trimmed, nullptr, nullptr);
            p += n;
            // A value written after the unknown name goes with it.
            if (*p == '=' || *p == ':') {
                p += std::strspn(p, " \t:=");
                p += std::strcspn(p, " \t");
            }
            continue;
        }
        p += n;
        p += std::strspn(p, " \t:=");
        // A probe's name is text and goes to e->probe; values[idx] is not changed.
        if ((e->flags & EF_PROBE) && std::strcmp(trimmed, "NAME") == 0) {
            char pn[9];
            int m = nl_get_field(pn, p, " \t;!", 8);
            if (m > 0 && *skip_blanks(p) != ';' && *skip_blanks(p) != '!') {
                p += m;
                // A repeated NAME replaces the earlier one.
                std::free(e->probe);
                e->probe = static_cast<char*>(eng_malloc(9));
                if (e->probe) copy_trimmed(e->probe, pn, 8);
                e->given[idx] = 1;
            } else {
                SysReportParseMessage(EM_PROBE_NAME, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
            }
            continue;
        }
        if ((e->flags & EF_FORMAT) && std::strncmp(trimmed, "FORMAT_", 7) == 0) {
            char word[9];
            int m = nl_get_field(word, p, " \t", 8);
            p += m;
            // DB sets the value to 1; another word leaves it as it was, yet the parameter still
            // counts as given.
            if (m > 0 && std::strncmp(word, "DB", 2) == 0) e->values[idx] = 1.0;
            e->given[idx] = 1;
            continue;
        }
        const CatalogEntry* ce = elt_catalog_entry(index);
        // Starts from the present value, either the default or one written earlier in the
        // statement.
        double v = e->values[idx];
        // The element and the index go along so that a variable reference can be tied to this
        // parameter.
        int m = *p ? eq_parameter_value(p, ce->units[idx], &v, system, e, idx) : 0;
        // The parameter is not marked as given, so a required one is reported a second time after
        // the loop. The text pointer stays, and the same text is read next as a name.
        if (m <= 0) {
            SysReportParseMessage(EM_NO_VALUE, SYSMSG_KIND_ERROR, trimmed, nullptr, nullptr);
            continue;
        }
        p += m;
        e->values[idx] = v;
        e->given[idx] = 1;
        // The value is reported but still stored.
        if (v >= 2e38) SysReportParseMessage(EM_VALUE_LARGE, SYSMSG_KIND_ERROR, trimmed, nullptr, nullptr);
    }
    // Goes through the whole list so that several missing parameters are reported together. The
    // messages do not reject the element; its fate is decided by elt_check_params.
    for (int i = 0; i < c->nparams; ++i) {
        if (c->codes[i] != 1 || e->given[i]) continue;
        char pn[64], shown_pn[64];
        elt_param_name(e, i, pn);
        copy_trimmed(shown_pn, pn, 63);
        SysReportParseMessage(EM_REQUIRED, SYSMSG_KIND_ERROR, shown_pn, nullptr, nullptr);
    }
    return elt_check_params(e, shown);
}

// Returns the element, or null when the checks reject it. While a statement is being read the
// rejected record is freed here, so the caller must drop its pointer; at run time it stays
// allocated. Library elements and nested systems pass unchecked.
ElementRecord* elt_check_params(ElementRecord* e, const char* keyword) {
    if (!e) return nullptr;
    if (e->id == ELT_ID_LIBRARY || e->cat_index == ELT_NEST_INDEX) return e;
    ElementRecord* r = elt_run_checks(e, keyword);
    if (!r && !elt_run_time_checks) elt_free(e);
    return r;
}

// Ends a block's run and empties its output buffers, leaving the element usable for another run.
void elt_release_block(ElementRecord* e) {
    if (!e) return;
    if (e->block) {
        // The final call: a block frees its own state, and whatever it leaves is plain memory.
        e->state |= ES_FINISHED;
        if (e->model_kind & MK_FUNCTIONAL)
            blk_calc(e);
        else if (e->model_kind & MK_MATLAB)
            MatLab_Call(e);
        std::free(e->block);
        e->block = nullptr;
    }
    for (int o = 0; e->out_wires && o < e->outputs; ++o) {
        // out_wires holds two runs of `outputs` entries, with the element's own wires in the
        // second: with two outputs they are at 2 and 3.
        DataflowWire* w = e->out_wires[e->outputs + o];  // the element's own wire
        if (!w) continue;
        std::free(w->samples);
        // The wire record stays, so its pointer and counts are cleared together; stale counts
        // would describe samples that are gone.
        w->samples = nullptr;
        w->capacity = w->count = 0;
    }
}

namespace {
// True when the array lies inside the record's own allocation. Null, and an element with
// block_bytes 0, give false.
bool in_block(const ElementRecord* e, const void* array) {
    const char* b = reinterpret_cast<const char*>(e);
    const char* a = static_cast<const char*>(array);
    return e->block_bytes > 0 && a >= b && a < b + e->block_bytes;
}
}  // namespace

// The field that held the pointer is not cleared; the caller must do that if the element lives on.
void elt_free_array(ElementRecord* e, void* array) {
    if (!in_block(e, array)) std::free(array);
}

// Makes room for count values and zeroes the new ones, but leaves nparams alone. The caller must
// raise it, or the next growth clears the same entries again. On failure the old values remain in
// place.
bool elt_grow_values(ElementRecord* e, int count) {
    if (count <= e->nparams) return true;
    const bool own_block = e->values_room > 0 && in_block(e, e->values);
    // With 8 parameters and room for 30, growth to 30 stays in the block and growth to 31 moves
    // the values to the heap.
    if (!(own_block && count <= e->values_room)) {
        double* v = nullptr;
        if (own_block) {
            // A pointer into the block cannot be given to realloc, so the values are copied. The
            // old space is released with the record, and later growth takes the realloc path
            // because the values are no longer inside the block.
            v = static_cast<double*>(eng_malloc(count * static_cast<ptrdiff_t>(sizeof(double))));
            if (v && e->nparams > 0) std::memcpy(v, e->values, e->nparams * sizeof(double));
        } else {
            v = static_cast<double*>(eng_realloc(e->values, count * static_cast<ptrdiff_t>(sizeof(double))));
        }
        if (!v) return false;
        e->values = v;
    }
    for (int i = e->nparams; i < count; ++i) e->values[i] = 0.0;
    return true;
}

// Also takes a half-built record, since fields not yet set are zero. The block is released first:
// its final call still receives the element with its values and names, and elt_release_block reads
// the wires that blk_free_wires then takes away.
void elt_free(ElementRecord* e) {
    if (!e) return;
    // Only a private copy belongs to the element; a listed system may already be gone.
    if (e->cat_index == ELT_NEST_INDEX && e->link && e->owns_link) sys_free(static_cast<SystemRecord*>(e->link));
    elt_release_block(e);
    blk_free_wires(e);
    elt_free_array(e, e->node_array);
    elt_free_array(e, e->visit);
    elt_free_array(e, e->values);
    elt_free_array(e, e->names);
    std::free(e->probe);
    std::free(e->response);
    std::free(e->noise);
    elt_free_array(e, e->ports);
    std::free(e->input_kinds);
    std::free(e->output_kinds);
    std::free(e->model_path);
    elt_free_array(e, e->given);
    // Records from new_record come from the arena and copies from elt_copy from the heap, so this
    // call has to accept both.
    eng_arena_or_heap_free(e);
}

namespace {
// Replaces a borrowed pointer with an own copy. After a failure the field is null, not the
// original's pointer.
template <class T>
bool dup(T*& field, size_t count) {
    if (!field || count == 0) {
        field = nullptr;
        return true;
    }
    T* copy = static_cast<T*>(eng_malloc(static_cast<ptrdiff_t>(count * sizeof(T))));
    if (copy) std::memcpy(copy, field, count * sizeof(T));
    field = copy;
    return copy != nullptr;
}
}  // namespace

// Makes an independent element whose link is shared with the original. The record is copied whole
// and then each owned pointer is either cleared or duplicated; a new owned pointer in the record
// must be added to one of the two groups, or both elements would free it.
ElementRecord* elt_copy(const ElementRecord* e) {
    if (!e) return nullptr;
    auto* c = static_cast<ElementRecord*>(eng_malloc(sizeof(ElementRecord)));
    if (!c) return nullptr;
    *c = *e;
    // Analysis and run-time storage is the copy's own, made when it is first needed.
    c->block = c->extra = nullptr;
    c->in_wires = c->out_wires = nullptr;
    c->producers = nullptr;
    c->response = c->noise = nullptr;
    // The linked system remains the original's, so freeing the copy must not free it.
    c->owns_link = 0;
    c->block_bytes = c->values_room = 0;  // every array of the copy is a block of its own
    const CatalogEntry* entry = e->cat_index >= 0 ? elt_catalog_entry(e->cat_index) : nullptr;
    // The duplications are joined with &= and not &&, so they continue after one has failed.
    // Otherwise the remaining fields would still point at the original's arrays, and elt_free on
    // the copy would free those.
    bool ok = true;
    if (e->nodes <= 2)
        c->node_array = nullptr;
    else
        ok &= dup(c->node_array, static_cast<size_t>(e->nodes));
    ok &= dup(c->visit, static_cast<size_t>(e->nodes > 2 ? e->nodes : 2));
    ok &= dup(c->values, static_cast<size_t>(e->nparams > 0 ? e->nparams : 0));
    ok &= dup(c->names, e->names ? std::strlen(e->names) + 1 : 0);
    ok &= dup(c->probe, e->probe ? std::strlen(e->probe) + 1 : 0);
    ok &= dup(c->model_path, e->model_path ? std::strlen(e->model_path) + 1 : 0);
    ok &= dup(c->ports, static_cast<size_t>(e->nodes > 0 ? e->nodes : 0));
    ok &= dup(c->input_kinds, static_cast<size_t>(e->inputs + 1));
    ok &= dup(c->output_kinds, static_cast<size_t>(e->outputs + 1));
    // The length of the given marks is known from the catalog alone, so an element without an
    // entry gets none.
    if (!entry)
        c->given = nullptr;
    else
        ok &= dup(c->given, static_cast<size_t>(entry->nparams + 1));
    if (!ok) {
        elt_free(c);
        return nullptr;
    }
    return c;
}

// --- Evaluation ---------------------------------------------------------------------------

void elt_prepare(ElementRecord* e) {
    // MATLAB and compiled elements are passed over even when their id has a prepare routine.
    const ElementDescriptor* d = e ? elt_descriptor(e->id) : nullptr;
    if (d && d->routines.prepare && !(e->model_kind & (MK_MATLAB | MK_COMPILED))) d->routines.prepare(e);
}

ElementRecord* elt_current() { return g_current; }
void elt_set_current(ElementRecord* e) { g_current = e; }

// Zero is replaced by equation variable 1; then the sign is dropped and the result raised to at
// least 1. So -2e9 gives 2e9 and 0.2 gives 1, and a model dividing by the frequency does not meet
// zero.
void sys_set_model_freq(double freq) {
    if (freq == 0.0) freq = eq_value(1);
    freq = std::fabs(freq);
    if (freq < 1.0) freq = 1.0;
    g_model_freq = freq;
}
double sys_model_freq() { return g_model_freq; }

// Sets the model frequency to |a * FREQ + b|, provided the mask has bit 0 or bit 31. With a = -1
// and b = 1e9, a FREQ of 1.2e9 gives -2e8 and the models see 2e8, while a FREQ of 1e9 gives 0 and
// raises the run error.
void sys_check_calc_freq(double a, double b, uint32_t remask) {
    if (!(remask & 0x80000001u)) return;
    const double f = a * predefined(EQ_FREQ) + b;
    // A combination that lands on 0 Hz (within a tenth of a millihertz) has no calculation
    // frequency; a negative one is the difference frequency of a high-side LO, an ordinary result.
    if (std::fabs(f) <= 1e-4) {
        SysReportMessage(EM_CALC_FREQ_ZERO, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        elt_run_error = 1;
    }
    sys_set_model_freq(std::fabs(f));
}

static bool make_matrices(ElementRecord* e) {
    // At least one entry, so an element without nodes still gets matrices and its model can be
    // called. They are kept between points, which lets vh_eval reuse an earlier response.
    const int n = e->nodes > 0 ? e->nodes : 1;
    if (!e->response) e->response = static_cast<Cd*>(eng_calloc(n * n, sizeof(Cd)));
    if (!e->noise) e->noise = static_cast<Cd*>(eng_calloc(n * n, sizeof(Cd)));
    return e->response && e->noise;
}
static inline bool ensure_matrices(ElementRecord* e) { return (e->response && e->noise) || make_matrices(e); }

static void no_routine(ElementRecord* e) {
    SysReportMessage(EM_TEXT, e->line, SYSMSG_KIND_PLAIN, "No calc routine for this element!", nullptr, nullptr);
    // The element's mark stops vh_eval from converting, and the global flag tells the run.
    e->state |= ES_ERROR;
    elt_run_error = 1;
}

// Runs the element's model at the frequency already set and leaves the result in response and
// noise. Compiled models are tried first, then MATLAB, then the routine registered for the id.
void vh_calc(ElementRecord* e) {
    if (!e || !ensure_matrices(e)) return;
    if (e->model_kind & MK_COMPILED) {
        if (!e->model_word) return no_routine(e);
        // Set for the length of the call, so that elt_current can tell a compiled model which
        // element it is working on.
        g_current = e;
        int r = e->model_word(e);
        g_current = nullptr;
        if (r) {
            elt_run_error = 1;
            e->state |= ES_ERROR;
        }
        return;
    }
    if (e->model_kind & MK_MATLAB) {
        MatLab_Call(e);
        if (e->state & ES_ERROR) elt_run_error = 1;
        return;
    }
    // The older library and every model routine come from the layers above; an id without one
    // reports that it cannot be evaluated.
    const ElementDescriptor* d = elt_descriptor(e->id);
    if (!d || !d->routines.rf_model) return no_routine(e);
    // The result is not examined here, so the routine itself must set ES_ERROR if vh_eval is to
    // stop.
    d->routines.rf_model(e);
}

// A response that cannot take the solver's form leaves the element without a usable response.
static void conversion_failed(ElementRecord* e) {
    SysReportMessage(EM_TEXT, e->line, SYSMSG_KIND_PLAIN,
                     "The response of this element cannot be converted for the network solution.", nullptr, nullptr);
    e->state |= ES_ERROR;
    elt_run_error = 1;
}

// A chain-form noise matrix into admittance form; of a larger matrix only the block of the first
// two ports carries chain-form data (the three-port mixer).
static int noise_to_wanted(ElementRecord* e, int from, int wanted) {
    const int n = e->nodes;
    if (n <= 2) return ma_convert_abcd_y(n, from, wanted, e->response, e->noise, e->noise);
    // The matrices are stored by rows, so the first two ports of a three-port are at 0, 1, 3 and
    // 4.
    const Cd y[4] = {e->response[0], e->response[1], e->response[n], e->response[n + 1]};
    Cd k[4] = {e->noise[0], e->noise[1], e->noise[n], e->noise[n + 1]};
    if (!ma_convert_abcd_y(2, from, wanted, y, k, k)) return 0;
    // Clearing waits until the conversion has succeeded. The entries of the further ports then
    // stay zero.
    std::memset(e->noise, 0, sizeof(Cd) * n * n);
    e->noise[0] = k[0];
    e->noise[1] = k[1];
    e->noise[n] = k[2];
    e->noise[n + 1] = k[3];
    return 1;
}

// Brings response and noise up to date in the wanted form. If the family bits do not meet remask,
// the stored response is used again and at most converted. Noise is made just for analysis kind 0,
// and an error leaves repr unchanged.
void vh_eval(ElementRecord* e, int wanted, uint32_t remask, int analysis_kind, int noise) {
    if (!e || !ensure_matrices(e)) return;
    const int n = e->nodes;
    bool evaluated = false;
    if (e->family & remask) {
        double f = std::fabs(predefined(EQ_FREQ));
        // Limited to 1 before the call, so a FREQ of 0 gives 1 here and not the replacement
        // sys_set_model_freq would choose for zero.
        sys_set_model_freq(f < 1.0 ? 1.0 : f);
        vh_calc(e);
        if (e->state & ES_ERROR) return;
        evaluated = true;
        // Removes the transfer from port 2 back to port 1 for these analyses, while the response
        // is still in the form the model produced.
        if (n >= 2 && ((analysis_kind == 4 && (e->id == ELT_MIXER || e->id == ELT_MIXER3P)) ||
                       (analysis_kind == 8 && (e->family & 0xC))))
            e->response[1] = Cd{0, 0};
        // The model ran at the magnitude of the frequency; the response at a negative frequency is
        // the complex conjugate of the one at the positive frequency.
        if ((e->family & 1) && predefined(EQ_FREQ) < 0)
            for (int i = 0; i < n * n; ++i) e->response[i] = conj(e->response[i]);
    }
    if (n <= 0) return;
    // The low byte is the form of the response and the next byte that of the noise: 0x0301 means
    // response form 1 and noise form 3.
    int rep = e->repr & 0xFF, nrep = (e->repr >> 8) & 0xFF;
    const bool with_noise = analysis_kind == 0 && noise;
    // Nothing to convert and no noise to make: the response stands as it is.
    if (rep == wanted && (!with_noise || (nrep == wanted && !evaluated))) return;
    Cd zref[20];
    // One reference impedance per port, at most 20. A larger element still passes when it needs no
    // conversion, because the return above comes first.
    if (n > 20) return conversion_failed(e);
    const Cd rn{predefined(EQ_RN), 0};
    for (int i = 0; i < n; ++i) zref[i] = rn;
    // The response must be converted before the noise, since vh_element_noise takes it to be in
    // the wanted form already.
    if (rep != wanted) {
        if (!ma_convert(n, rep, wanted, e->response, e->response, zref)) return conversion_failed(e);
        rep = wanted;
    }
    // After a new evaluation the noise is made again even if its form matches, because it belongs
    // to the previous response.
    if (with_noise && !(nrep == wanted && !evaluated)) nrep = vh_element_noise(e, nrep, wanted, zref);
    e->repr = (rep & 0xFF) | ((nrep & 0xFF) << 8);
}

// Returns the form the noise is in afterwards: wanted on success, the unchanged nrep on failure.
// The response must already be in the wanted form.
int vh_element_noise(ElementRecord* e, int nrep, int wanted, const Cd* zref) {
    const int n = e->nodes;
    if (e->id == ELT_ID_LIBRARY && e->reserved == 22) {
        std::memset(e->noise, 0, n * n * sizeof(Cd));
        return wanted;
    }
    // Form 0 or the wanted form means the noise is derived from the response, as for a passive
    // network. Another form means the model left its own noise matrix, which is converted.
    const bool passive = nrep == 0 || nrep == wanted;
    // The admittance form, which every element of a network reaches, without the dispatch.
    if (passive && wanted == NPK_Y)
        ma_noise_passive_y(n, e->response, e->noise);
    else if (!(passive ? ma_passive_noise(n, wanted, wanted, e->response, e->noise, zref)
                       : noise_to_wanted(e, nrep, wanted)))
        return nrep;
    // Both ways give noise without bandwidth and temperature; this factor brings them in, so it
    // must be applied exactly once.
    const double scale = vh_noise_scale(e);
    for (int i = 0; i < n * n; ++i) e->noise[i] = e->noise[i] * scale;
    return wanted;
}

namespace {
double noise_scale_at(double t, double factor) { return predefined(EQ_NBW) * eq_value(EQ_IDX_KBOLTZ) * t * factor; }
}  // namespace

// A nested system uses temperature 1. An element with family bit 2 uses a nonzero values[0], so
// 350 there replaces the predefined temperature; MATLAB elements keep the predefined one.
// EF_MULTIPORT_NOISE doubles the factor from 2 to 4.
double vh_noise_scale(const ElementRecord* e) {
    double t = predefined(EQ_TEMP);
    if (e->cat_index == ELT_NEST_INDEX)
        t = 1.0;
    else if ((e->family & 2) && !(e->model_kind & MK_MATLAB) && e->nparams > 0 && e->values[0] != 0)
        t = e->values[0];
    return noise_scale_at(t, (e->flags & EF_MULTIPORT_NOISE) ? 4 : 2);
}

// Equals vh_noise_scale for an element without a temperature of its own and without the multiport
// flag.
double vh_thermal_noise_scale() { return noise_scale_at(predefined(EQ_TEMP), 2); }

namespace {
void svc_set_param(void* e, int i, double v) { elt_set_param(static_cast<ElementRecord*>(e), i, v); }
// Returns 1 when the changed parameters are rejected. The flag is saved and put back, so a check
// made inside another run-time check does not end that mode early.
int svc_check(void* e) {
    auto* el = static_cast<ElementRecord*>(e);
    const int saved = elt_run_time_checks;
    elt_run_time_checks = 1;
    char kw[9] = "";
    if (const char* nm = elt_catalog_name(el->cat_index)) copy_trimmed(kw, nm, 8);
    ElementRecord* r = elt_check_params(el, kw);
    elt_run_time_checks = saved;
    return r ? 0 : 1;
}
int svc_is_mag(void* e, int i) { return elt_is_sparam_magnitude(static_cast<ElementRecord*>(e), i); }
// The element's bits make vh_eval recompute it. The system's bits are what a nested element takes
// over, so both must be told. Either pointer may be null.
void svc_add_mask(void* system, void* e, uint32_t bits) {
    if (e) static_cast<ElementRecord*>(e)->family |= bits;
    if (system) static_cast<SystemRecord*>(system)->family |= bits;
}
// Lends the element's own string, null when the probe has no name; a later NAME or elt_free ends
// its life.
const char* svc_probe_name(void* e) { return static_cast<ElementRecord*>(e)->probe; }
}  // namespace

void elt_install_services() {
    // Value initialisation leaves a service that is not assigned below null.
    EngElementServices s{};
    s.set_param = svc_set_param;
    s.check_params = svc_check;
    s.is_sparam_magnitude = svc_is_mag;
    s.add_sweep_mask = svc_add_mask;
    s.set_model_freq = sys_set_model_freq;
    s.probe_name = svc_probe_name;
    eng_set_element_services(&s);
}
