/*
 * Gives the elements of a time-domain system their sample wires and the operations with which
 * blocks read, fill and check them. blk_alloc_wires creates an element's own wires, and
 * blk_check_node_types then puts a producer's output wire into the consumer's input slot, so both
 * ends work on one buffer. During a run blk_calc calls the element's model or routine, and the
 * operations answer through bits in e->state and the end flag on the wires. blk_release_outputs
 * returns outputs and state to a first call, keeping the joins. The port functions split a nested
 * system's nodes into inputs and outputs.
 */
#include "dataflow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "datblock.h"
#include "element.h"
#include "eltdesc.h"
#include "eqn.h"
#include "eqvars.h"
#include "sysmsg.h"
#include "system.h"

// Shared with the analysis driver, which reads the counts for its progress and clears them at each
// time-domain point.
BlkRunCounters blk_run_counters{};
void (*blk_matlab_call)(ElementRecord* e) = nullptr;

namespace {

bool is_source(const ElementRecord* e) { return e->flags & EF_SOURCE; }

void end_outputs(ElementRecord* e) {
    for (int o = 0; o < e->outputs; ++o)
        if (DataflowWire* w = blk_out(e, o)) w->flags |= WF_END;
}

// Grows a wire's array to hold `samples` samples, keeping its contents; false when it cannot.
bool grow_wire(DataflowWire* w, int samples) {
    // The byte count is formed in ptrdiff_t because it can pass the range of int: 268435456
    // samples of 16 bytes are 4294967296 bytes. The wire's fields change only after success.
    void* p = eng_realloc(w->samples, static_cast<ptrdiff_t>(samples) * wire_sample_size(w->flags));
    if (!p) return false;
    w->samples = p;
    w->capacity = samples;
    return true;
}

}  // namespace

// The count is 64-bit so that a caller's sum arrives unwrapped. An absent wire or a count beyond
// INT32_MAX is refused, and a wire with enough capacity is not reallocated.
bool blk_wire_room(DataflowWire* w, int64_t samples) {
    if (!w || samples > INT32_MAX) return false;
    return samples <= w->capacity || grow_wire(w, static_cast<int>(samples));
}

namespace {

DataflowWire* new_wire(ElementRecord* owner, int node) {
    auto* w = static_cast<DataflowWire*>(eng_calloc(1, sizeof(DataflowWire)));
    if (w) {
        w->node = node;
        w->owner = owner;
    }
    return w;
}

void free_wire(DataflowWire* w) {
    if (!w) return;
    std::free(w->samples);
    std::free(w);
}


// Room for the port or interface nodes of a system.
int port_room(const SystemRecord* s) {
    const int n = (s->flags & SF_RF) ? s->nnodes : s->nports;
    return n > 0 ? n : 1;
}

bool has_node(const ElementRecord* e, int node) {
    const int32_t* nd = elt_nodes(e);
    for (int k = 0; k < e->nodes; ++k)
        if (nd[k] == node) return true;
    return false;
}

// A nested functional system's port nodes by role: inputs feed an element input and are not driven
// inside; outputs are driven by an element output.
bool port_is_output(const SystemRecord* s, int node) {
    for (int i = 0; i < s->nfunc; ++i) {
        const ElementRecord* f = s->func[i];
        // Node arrays list the inputs first and the outputs after them: with 2 inputs, output 0 is
        // entry 2.
        for (int o = 0; o < f->outputs; ++o)
            if (elt_nodes(f)[f->inputs + o] == node) return true;
    }
    return false;
}
bool port_is_input(const SystemRecord* s, int node) {
    // A node that is both driven and read inside counts as an output, so no port falls into both
    // groups.
    if (port_is_output(s, node)) return false;
    for (int i = 0; i < s->nfunc; ++i) {
        const ElementRecord* f = s->func[i];
        for (int k = 0; k < f->inputs; ++k)
            if (elt_nodes(f)[k] == node) return true;
    }
    return false;
}

// The kind bits of the wire at an element input (or output) on a node of a system; 8 when none.
uint32_t node_kind(const SystemRecord* s, int node, bool input) {
    for (int i = 0; i < s->nfunc; ++i) {
        const ElementRecord* f = s->func[i];
        const int first = input ? 0 : f->inputs, n = input ? f->inputs : f->outputs;
        for (int k = 0; k < n; ++k) {
            if (elt_nodes(f)[first + k] != node) continue;
            const DataflowWire* w = input ? blk_in(f, k) : blk_out(f, k);
            if (w) return w->flags & WF_KINDS;
        }
    }
    return WF_COMPLEX;
}

}  // namespace

int blk_point_max_block = 0;
int blk_read_max_block() { return static_cast<int>(eq_value(static_cast<int>(EQ_IDX_FREQ) + EQ_MAX_BLOCK_SIZE)); }

// --- Operations of the blocks ---------------------------------------------------------------------

// blk_input_ready when input w does not hold n samples (or is absent).
int blk_input_short(ElementRecord* e, DataflowWire* w, int n) {
    if (!w) return 0;
    // blk_output_room fills a wire no further than the maximum block, so a larger request could
    // not be met by waiting; the element ends and passes the end on.
    if (n > blk_max_block()) {
        e->state |= ST_ENDED | ST_INPUT_TOO_LARGE;
        end_outputs(e);
        return 0;
    }
    // Too few samples with the end flag set means the rest will not come, so the element ends too.
    // Otherwise it only waits, and may succeed once its producer has run.
    if (w->flags & WF_END) {
        e->state |= ST_ENDED;
        end_outputs(e);
    }
    e->state |= ST_WAITING;
    return 0;
}

// blk_output_space for a source, a full or absent output, or n = 0.
int blk_output_room(ElementRecord* e, int o, int64_t n) {
    // A source announces its length with its first request, once until blk_release_outputs sets
    // the bit again. This comes before the check of the wire, so a source counts even if that
    // output is absent.
    if (is_source(e) && (e->state & ST_SOURCE_UNANNOUNCED)) {
        ++blk_run_counters.sources_announced;
        blk_run_counters.samples_announced += n;
        e->state &= ~ST_SOURCE_UNANNOUNCED;
    }
    DataflowWire* w = blk_out(e, o);
    if (n > 0) {
        if (!w) return 0;
        const int max = blk_max_block();
        // With a maximum of 1024 and 1000 samples held, a request for 100 gets 24; at 1024 the
        // output is full and the answer is 0.
        if (w->count < max) return static_cast<int>(n < max - w->count ? n : max - w->count);
        e->state |= ST_OUTPUT_FULL;
        return 0;
    }
    // A source asking for no samples has finished this output. It ends as a whole when the number
    // of ended outputs equals e->outgoing.
    if (!is_source(e)) return 0;
    if (w) w->flags |= WF_END;
    int ended = 0;
    for (int k = 0; k < e->outputs; ++k)
        if (DataflowWire* x = blk_out(e, k); x && (x->flags & WF_END)) ++ended;
    if (ended == e->outgoing) e->state |= ST_ENDED;
    return 0;
}

// blk_reserve_output when the room is not there yet (or output w is absent).
void blk_reserve_grow(ElementRecord* e, DataflowWire* w, int n) {
    if (n <= 0 || !w) {
        e->state &= ~ST_RESERVED;
        return;
    }
    // Added in 64 bits, so a large n cannot wrap. The existing capacity is tried before the
    // maximum block, so the limit only governs growth: 900 held plus 200 with a limit of 1024 is
    // full unless the array already has room for 1100.
    const int64_t needed = static_cast<int64_t>(w->count) + n;
    if (needed <= w->capacity) {
        e->state = (e->state & ~(ST_OUTPUT_FULL | ST_NO_MEMORY)) | ST_RESERVED;
        return;
    }
    if (needed > blk_max_block()) {
        e->state = (e->state & ~ST_RESERVED) | ST_OUTPUT_FULL;
        if (e->state & ST_FRESH) {
            end_outputs(e);
            e->state |= ST_ENDED;
        }
        return;
    }
    if (!grow_wire(w, static_cast<int>(needed))) {
        e->state = (e->state & ~ST_RESERVED) | ST_NO_MEMORY;
        return;
    }
    e->state = (e->state & ~(ST_OUTPUT_FULL | ST_NO_MEMORY)) | ST_RESERVED;
}

// blk_sync_rates and blk_sync_rates_cx once they have to look at the inputs.
int blk_sync_values(ElementRecord* e, bool carrier) {
    // One routine serves both quantities: the reference picks out either the carrier or the sample
    // interval for reading and writing.
    auto value = [carrier](DataflowWire* w) -> double& { return carrier ? w->carrier : w->ts; };
    double ref = 0;
    for (int i = 0; i < e->inputs; ++i) {
        DataflowWire* w = blk_in(e, i);
        if (w && !(w->flags & WF_PRELOADED)) {
            ref = value(w);
            break;
        }
    }
    for (int i = 0; i < e->inputs; ++i) {
        DataflowWire* w = blk_in(e, i);
        if (!w) continue;
        if ((w->flags & WF_PRELOADED) && (e->state & ST_FRESH)) {
            value(w) = ref;
            // The other branches of a fanout carry the same signal, so they take the value
            // together with the feedback wire.
            if (ElementRecord* f = blk_find_fanout(w, e->producers, e->inputs))
                for (int o = 0; o < f->outputs; ++o)
                    if (DataflowWire* fw = blk_out(f, o)) value(fw) = ref;
        } else if (e->id != 0 && !eng_fequal(value(w), ref)) {
            // On a fresh call an element in a loop adopts the reference; any other difference is
            // an error. An element with id 0 is not compared.
            if ((e->state & ST_FRESH) && (e->flags & EF_LOOP)) {
                value(w) = ref;
            } else {
                e->state |= ST_ERROR | (carrier ? ST_CARRIER_MISMATCH : ST_RATE_MISMATCH);
                return 0;
            }
        }
    }
    if (e->state & ST_ACTIVE) e->state |= ST_RATES_FIXED;
    return 1;
}

// A source must have set the interval of each output itself. Other elements, except sinks, pass
// the first nonzero input interval to outputs that still have 0, and leave those already set.
void blk_check_source_rate(ElementRecord* e) {
    if (is_source(e)) {
        for (int o = 0; o < e->outputs; ++o)
            if (DataflowWire* w = blk_out(e, o); w && w->ts == 0) {
                blk_report(e, EM_SOURCE_RATE);
                e->state |= ST_ERROR;
                return;
            }
        return;
    }
    if (e->flags & EF_SINK) return;
    double ts = 0;
    for (int i = 0; i < e->inputs && ts == 0; ++i)
        if (DataflowWire* w = blk_in(e, i)) ts = w->ts;
    if (ts == 0) return;
    for (int o = 0; o < e->outputs; ++o)
        if (DataflowWire* w = blk_out(e, o); w && w->ts == 0) w->ts = ts;
}

void blk_report(const ElementRecord* e, int number, const char* s1, const char* s2, const char* s3, int kind) {
    SysReportMessage(number, e ? e->line : 0, kind, s1, s2, s3);
}

// blk_state on first use.
void* blk_new_state(ElementRecord* e, int bytes) {
    e->block = eng_calloc(1, bytes);
    if (!e->block) e->state |= ST_NO_MEMORY;
    return e->block;
}

void blk_free_state(ElementRecord* e) {
    std::free(e->block);
    e->block = nullptr;
}

void blk_seed(double seed) {
    // The step through int64_t keeps a negative seed defined: -1 becomes 4294967295, where a
    // direct cast from double would be undefined.
    if (!eq_seed_given()) eng_seed_uniform(static_cast<uint32_t>(static_cast<int64_t>(seed)));
}

// --- Around each block call ---------------------------------------------------------------------

int blk_input_rate_missing(const ElementRecord* e) {
    for (int i = 0; i < e->inputs; ++i)
        if (const DataflowWire* w = blk_in(e, i); w && !(w->flags & WF_PRELOADED) && w->ts == 0.0) return 1;
    return 0;
}

// The unconsumed samples of an input to its front.
void blk_shift_wire(DataflowWire* w) {
    const int size = wire_sample_size(w->flags);
    // saved is the count before the call and count what the block left: 100 and 30 mean 70
    // consumed, so 30 samples move down from index 70. The ranges can overlap, hence memmove.
    const int consumed = w->saved - w->count;
    std::memmove(w->samples, static_cast<char*>(w->samples) + static_cast<ptrdiff_t>(consumed) * size,
                 static_cast<size_t>(w->count) * size);
}

// The new samples of an output on a carrier at most half the sampling rate, as real passband.
void blk_upconvert_wire(DataflowWire* w) {
    const double fc = w->carrier, ts = w->ts;
    // A carrier above half the sampling rate cannot be represented as real samples, so the
    // envelope and its carrier stay. At an interval of 1e-6 the limit is 500000.
    if (fc > 0.5 / ts) return;
    const int fresh = w->count - w->saved;
    if (fresh == 0) return;
    for (int j = 0; j < fresh; ++j) {
        const int k = w->count - fresh + j;
        // The index counts from the wire's first sample, not from the start of the buffer, which
        // keeps the phase continuous between calls. It needs produced to include the fresh
        // samples: 300 produced with 100 fresh gives 200 to 299.
        const double m = static_cast<double>(w->produced - fresh + j);
        const double theta = eq_twopi * m * fc * ts;
        if (w->flags & WF_COMPLEX) {
            Cd& s = wire_cx(w)[k];
            s = {s.re * std::cos(theta) - s.im * std::sin(theta), 0};
        } else if (w->flags & WF_REAL) {
            wire_real(w)[k] *= std::cos(theta);
        }
    }
    w->carrier = 0;
}

void blk_clear_input_counts(ElementRecord* e) {
    for (int i = 0; i < e->inputs; ++i)
        if (DataflowWire* w = blk_in(e, i)) w->count = 0;
}

void blk_reset_run_counters() { blk_run_counters = {}; }

// --- Dispatch ---------------------------------------------------------------------------------------

ElementRecord* blk_current() { return elt_current(); }

void blk_calc(ElementRecord* e) {
    if (e->model_kind & (MK_COMPILED | MK_MATLAB)) {
        if (e->model_kind & MK_COMPILED) {
            if (!e->model_word) {
                blk_report(e, EM_TEXT, "No calc routine for this element!");
                e->state |= ST_ERROR;
                return;
            }
            // The current element is set just for the call, so blk_current answers for the running
            // model and not for one that has returned.
            elt_set_current(e);
            const int r = e->model_word(e);
            elt_set_current(nullptr);
            if (r) {
                e->state |= ST_ERROR;
                return;
            }
        } else if (blk_matlab_call) {
            blk_matlab_call(e);
        } else {
            blk_report(e, EM_TEXT, "No calc routine for this element!");
            e->state |= ST_ERROR;
            return;
        }
        // The first call that produced samples is when the intervals must be known, so missing
        // ones are filled or reported here.
        if ((e->state & ST_FRESH) && (e->state & ST_PRODUCED)) blk_check_source_rate(e);
        return;
    }
    const BlkRoutine r = blk_routine(e);
    if (!r) {
        // The final call of an element without a routine only releases what the engine gave it.
        if (e->state & ST_ENDED) return;
        blk_report(e, EM_TEXT, "No calc routine for this element!");
        e->state |= ST_ERROR;
        return;
    }
    r(e);
}

BlkRoutine blk_routine(const ElementRecord* e) {
    if (e->model_kind & (MK_COMPILED | MK_MATLAB)) return nullptr;
    const ElementDescriptor* d = elt_descriptor(e->id);
    return d ? d->routines.block : nullptr;
}

const BlkBatchForm* blk_batch_form(const ElementRecord* e) {
    if (e->model_kind & (MK_COMPILED | MK_MATLAB)) return nullptr;
    const ElementDescriptor* d = elt_descriptor(e->id);
    return d ? d->routines.batch : nullptr;
}

// --- Wiring -----------------------------------------------------------------------------------------

void blk_alloc_wires(ElementRecord* e) {
    // Wires of an earlier call are released first, so wiring can be repeated; joins made since
    // then are lost.
    blk_free_wires(e);
    const int32_t* nd = elt_nodes(e);
    // Each array holds the slots in use, then the element's own wires, which it frees whatever
    // its slots were joined or bound to.
    if (e->inputs > 0) {
        // With 3 inputs, entries 0 to 2 are the slots and 3 to 5 the element's own wires; both
        // halves start out equal.
        e->in_wires = static_cast<DataflowWire**>(eng_calloc(2 * e->inputs, sizeof(DataflowWire*)));
        e->producers = static_cast<ElementRecord**>(eng_calloc(e->inputs, sizeof(ElementRecord*)));
        if (!e->in_wires || !e->producers) return;
        for (int i = 0; i < e->inputs; ++i)
            e->in_wires[i] = e->in_wires[e->inputs + i] = new_wire(e, i < e->nodes ? nd[i] : 0);
    }
    if (e->outputs > 0) {
        e->out_wires = static_cast<DataflowWire**>(eng_calloc(2 * e->outputs, sizeof(DataflowWire*)));
        if (!e->out_wires) return;
        for (int o = 0; o < e->outputs; ++o)
            e->out_wires[o] = e->out_wires[e->outputs + o] =
                new_wire(e, e->inputs + o < e->nodes ? nd[e->inputs + o] : 0);
    }
    e->outgoing = e->outputs;
    blk_set_wire_kinds(e);
}

void blk_set_wire_kinds(ElementRecord* e) {
    const bool nested = (e->flags & EF_NESTED_SYS) && e->cat_index == ELT_NEST_INDEX && e->link;
    const bool user = (e->model_kind & MK_FUNCTIONAL) && (e->model_kind & (MK_COMPILED | MK_MATLAB));
    // k runs on from the inputs into the outputs, as sys_node_output_kind expects.
    int k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool input = pass == 0;
        const int n = input ? e->inputs : e->outputs;
        for (int i = 0; i < n; ++i, ++k) {
            DataflowWire* w = input ? blk_in(e, i) : blk_out(e, i);
            if (!w) continue;
            uint32_t kind = 0;
            if (nested) {
                const auto* s = static_cast<const SystemRecord*>(e->link);
                kind = input ? sys_node_input_kind(s, k) : sys_node_output_kind(s, k);
            } else if (user) {
                const int32_t* kinds = input ? e->input_kinds : e->output_kinds;
                // Without a kind list the port is real; 2 stands for complex and any other value
                // for real.
                const int32_t pk = kinds ? kinds[i] : 1;
                kind = pk == 2 ? WF_COMPLEX : WF_REAL;
            } else {
                const uint32_t f = e->flags;
                if (input) {
                    if (f & EF_COMPLEX_IN) kind |= WF_COMPLEX;
                    if (f & EF_REAL_IN) kind |= WF_REAL;
                    if (f & EF_INT2_IN) kind |= WF_INT2;
                    if (f & EF_INT1_IN) kind |= WF_INT1;
                } else {
                    if (f & EF_COMPLEX_OUT) kind |= WF_COMPLEX;
                    if (f & EF_REAL_OUT) kind |= WF_REAL;
                    if (f & EF_INT2_OUT) kind |= WF_INT2;
                    if (f & EF_INT1_OUT) kind |= WF_INT1;
                }
            }
            w->flags = (w->flags & ~WF_KINDS) | kind;
        }
    }
}

void blk_check_node_types(ElementRecord* e, const char* system_name) {
    for (int i = 0; i < e->inputs; ++i) {
        DataflowWire* in = blk_in(e, i);
        if (!in || !e->producers) continue;
        for (int p = 0; p < e->inputs && !(in->flags & WF_CONNECTED); ++p) {
            ElementRecord* prod = e->producers[p];
            if (!prod) continue;
            for (int o = 0; o < prod->outputs; ++o) {
                DataflowWire* out = blk_out(prod, o);
                if (!out || (out->flags & WF_CONNECTED) || out->node != in->node) continue;
                if (out != in) {
                    // Both ends must share a kind: a real output on an input that takes real or
                    // complex leaves real. Without a common kind the message is given, but the
                    // wires are still joined.
                    const uint32_t common = in->flags & out->flags & WF_KINDS;
                    if (!common) {
                        char nn[16];
                        std::snprintf(nn, sizeof nn, "%d", in->node);
                        SysReportParseMessage(EM_NODE_TYPES, SYSMSG_KIND_ERROR, nn, system_name, nullptr);
                    } else {
                        out->flags = (out->flags & ~WF_KINDS) | common;
                    }
                    // The slot now points to the producer's wire. The element's own wire stays in
                    // the upper half, where blk_free_wires finds it.
                    e->in_wires[i] = out;
                }
                out->flags |= WF_CONNECTED;
                if (prod->flags & EF_LOOP) out->flags |= WF_FEEDBACK;
                in = out;
                break;
            }
        }
    }
}

int blk_check_input_kinds(ElementRecord* e, int* pass) {
    int placed = 0, placed_feedback = 0, placed_other = 0, other = 0;
    for (int i = 0; i < e->inputs; ++i) {
        const DataflowWire* w = blk_in(e, i);
        if (!w) continue;
        const bool p = w->flags & WF_PLACED, fb = w->flags & WF_FEEDBACK;
        placed += p;
        placed_feedback += p && fb;
        placed_other += p && !fb;
        other += !fb;
    }
    if (placed == e->inputs) return 1;
    if (!(e->flags & EF_LOOP)) return 0;
    // Pass 1 opens a loop only where an ordinary input is already placed, pass 2 where a feedback
    // input is. In both cases every ordinary input must be placed and the missing feedback inputs
    // preloadable; then the caller's pass is set to 0.
    if (!((placed_other > 0 && *pass == 1) || (placed_feedback > 0 && *pass == 2))) return 0;
    if (placed_other != other) return 0;
    if (blk_preload_feedback(e) != e->inputs) return 0;
    *pass = 0;
    return 1;
}

int blk_preload_feedback(ElementRecord* e) {
    int counted = 0;
    for (int i = 0; i < e->inputs; ++i) {
        DataflowWire* w = blk_in(e, i);
        if (!w) continue;
        if (w->flags & WF_PLACED) {
            ++counted;
        } else if ((w->flags & WF_FEEDBACK) && blk_feedback_reaches(e, i)) {
            // One zero sample lets the loop start before its own output exists, and the wire then
            // counts as placed.
            blk_preload_wire(w);
            w->flags |= WF_PLACED | WF_PRELOADED;
            ++counted;
        }
    }
    return counted;
}

// Searches backwards from the producer of input i, wave by wave, through loop elements not yet
// placed. Reaching e again proves that the input closes a loop through e itself. The visited list
// stops the search from circling in an inner loop that does not contain e.
int blk_feedback_reaches(ElementRecord* e, int i) {
    ElementRecord* first = blk_input_producer(e, i);
    if (!first) return 0;
    std::vector<ElementRecord*> visited{first}, frontier{first};
    for (;;) {
        std::vector<ElementRecord*> next;
        for (ElementRecord* f : frontier) {
            if (!f->producers) continue;
            for (int k = 0; k < f->inputs; ++k) {
                ElementRecord* p = f->producers[k];
                if (!p || (p->state & ST_PLACED) || !(p->flags & EF_LOOP)) continue;
                bool seen = false;
                for (ElementRecord* v : visited) seen |= v == p;
                if (seen) continue;
                visited.push_back(p);
                next.push_back(p);
            }
        }
        for (ElementRecord* v : visited)
            if (v == e) return 1;
        if (next.empty()) return 0;
        frontier.swap(next);
    }
}

ElementRecord* blk_input_producer(const ElementRecord* e, int i) {
    const DataflowWire* w = blk_in(e, i);
    if (!w || !e->producers) return nullptr;
    for (int p = 0; p < e->inputs; ++p) {
        ElementRecord* prod = e->producers[p];
        if (!prod) continue;
        // Compared by wire, not by node, so a producer is found only after blk_check_node_types
        // has joined the slot.
        for (int o = 0; o < prod->outputs; ++o)
            if (blk_out(prod, o) == w) return prod;
    }
    return nullptr;
}

ElementRecord* blk_find_fanout(const DataflowWire* w, ElementRecord* const* list, int count) {
    if (!w || !list) return nullptr;
    for (int i = 0; i < count; ++i)
        if (list[i] && list[i]->id == ELT_ID_FANOUT && has_node(list[i], w->node)) return list[i];
    return nullptr;
}

void blk_preload_wire(DataflowWire* w) {
    const int size = wire_sample_size(w->flags);
    void* p = eng_realloc(w->samples, size);
    if (!p) return;
    std::memset(p, 0, size);
    w->samples = p;
    w->capacity = 1;
    // Raised, not set: the wire has to come in empty, as blk_release_outputs leaves it, or count
    // would exceed the capacity of 1.
    ++w->count;
    ++w->produced;
}

void blk_build_rfsub_ports(ElementRecord* e) {
    auto* s = static_cast<SystemRecord*>(e->link);
    if (!s) return;
    std::vector<int32_t> in(port_room(s)), out(port_room(s));
    const int ni = sys_list_input_nodes(s, in.data()), no = sys_list_output_nodes(s, out.data());
    // The element's node k stands for the system's port k: its nodes are reordered like the ports.
    std::vector<int32_t> nodes;
    if (e->id == ELT_ID_RFSUB) {
        nodes.assign(in.begin(), in.begin() + ni);
        nodes.insert(nodes.end(), out.begin(), out.begin() + no);
    } else {
        const int32_t* old = elt_nodes(e);
        // Finds the outer node by port position, or 0 for none. With ports 5, 7, 9 on outer nodes
        // 1, 2, 3, input 7 and outputs 5 and 9, the new order is 2, 1, 3.
        auto outer = [&](int32_t port_node) {
            for (int k = 0; k < s->nports && k < e->nodes; ++k)
                if (s->ports[k] == port_node) return old[k];
            return 0;
        };
        for (int k = 0; k < ni; ++k) nodes.push_back(outer(in[k]));
        for (int k = 0; k < no; ++k) nodes.push_back(outer(out[k]));
    }
    const int n = static_cast<int>(nodes.size());
    int32_t* array = nullptr;
    if (n > 2) {
        array = static_cast<int32_t*>(eng_calloc(n, sizeof(int32_t)));
        if (!array) return;
    }
    // old may point into this array, so it is freed only now that the reordered nodes are held in
    // the vector. Up to two nodes need no separate array.
    std::free(e->node_array);
    e->node_array = array;
    e->nodes = n;
    for (int k = 0; k < n; ++k) elt_nodes(e)[k] = nodes[k];
    auto* visit = static_cast<int32_t*>(eng_calloc(n > 2 ? n : 2, sizeof(int32_t)));
    if (visit) {
        std::free(e->visit);
        e->visit = visit;
        for (int k = 0; k < n; ++k) visit[k] = nodes[k];
    }
    e->inputs = ni;
    e->outputs = no;
    if (ni == 0 && no > 0) e->flags |= EF_SOURCE;
    if (ni > 0 && no == 0) e->flags |= EF_SINK;
}

ElementRecord* blk_clone_element(const ElementRecord* e) {
    ElementRecord* c = elt_copy(e);
    if (!c) return nullptr;
    eq_copy_sweep_refs(const_cast<ElementRecord*>(e), c);
    std::free(c->visit);
    c->visit = nullptr;
    bool ok = true;
    if (e->inputs > 0 && e->in_wires) {
        c->in_wires = static_cast<DataflowWire**>(eng_calloc(2 * e->inputs, sizeof(DataflowWire*)));
        ok &= c->in_wires != nullptr;
    }
    if (e->producers) {
        c->producers = static_cast<ElementRecord**>(eng_calloc(e->inputs > 0 ? e->inputs : 1, sizeof(ElementRecord*)));
        ok &= c->producers != nullptr;
    }
    if (e->outputs > 0 && e->out_wires) {
        c->out_wires = static_cast<DataflowWire**>(eng_calloc(2 * e->outputs, sizeof(DataflowWire*)));
        ok &= c->out_wires != nullptr;
    }
    const int32_t* nd = elt_nodes(c);
    for (int i = 0; ok && c->in_wires && i < e->inputs; ++i) {
        // The clone gets wires of its own, modelled on the original's own ones and not on those
        // joined to its slots; it must be joined afresh.
        if (!e->in_wires[e->inputs + i]) continue;
        DataflowWire* w = c->in_wires[i] = c->in_wires[e->inputs + i] = new_wire(c, i < c->nodes ? nd[i] : 0);
        ok &= w != nullptr;
        if (w) w->flags = e->in_wires[e->inputs + i]->flags & ~(WF_CONNECTED | WF_END | WF_PLACED | WF_PRELOADED);
    }
    for (int o = 0; ok && c->out_wires && o < e->outputs; ++o) {
        if (!e->out_wires[e->outputs + o]) continue;
        DataflowWire* w = c->out_wires[o] = c->out_wires[e->outputs + o] =
            new_wire(c, e->inputs + o < c->nodes ? nd[e->inputs + o] : 0);
        ok &= w != nullptr;
        if (w) w->flags = e->out_wires[e->outputs + o]->flags & ~(WF_CONNECTED | WF_END | WF_PLACED | WF_PRELOADED);
    }
    if (ok && e->probe) {
        std::free(c->probe);
        c->probe = static_cast<char*>(eng_calloc(9, 1));
        if (c->probe) std::strncpy(c->probe, e->probe, 8);
        ok &= c->probe != nullptr;
    }
    if (!ok) {
        // One failed allocation gives up the whole clone, so a caller gets a complete element or
        // null.
        elt_free(c);
        return nullptr;
    }
    return c;
}

void blk_probe_qualified_name(ElementRecord* e, const char* instance, const char* const* names, int count) {
    auto word = [](const char* t) {
        std::string s;
        for (; t && *t && *t != ' '; ++t) s += *t;
        return s;
    };
    // Registration runs once per run: the name is always qualified from the probe's own name.
    if (!e->probe_base[0] && e->probe) std::strncpy(e->probe_base, e->probe, 8);
    // Each part ends at its first blank. Instance X1, names AMP and MIX and probe OUT give
    // X1(AMP.MIX.OUT).
    std::string q = word(instance) + "(";
    for (int i = 0; i < count; ++i) q += word(names[i]) + ".";
    q += word(e->probe_base) + ")";
    auto* text = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(q.size() + 1)));
    if (!text) return;
    std::memcpy(text, q.c_str(), q.size() + 1);
    std::free(e->probe);
    e->probe = text;
}

void blk_release_outputs(ElementRecord* e) {
    for (int o = 0; o < e->outputs; ++o) {
        DataflowWire* w = blk_out(e, o);
        if (!w) continue;
        // The samples pointer is kept, so grow_wire reallocates the old array at the next request.
        w->capacity = 0;
        w->count = 0;
        w->produced = 0;
        w->ts = 0;
        w->carrier = 0;
        w->flags &= ~WF_END;
        // A feedback wire needs its zero sample again at each start, after the counts have been
        // cleared.
        if (w->flags & WF_PRELOADED) blk_preload_wire(w);
    }
    // ST_PLACED and ST_PROBE_FIRST survive, so the scheduling holds; error, end and waiting bits
    // are dropped.
    e->state = (e->state & (ST_PLACED | ST_PROBE_FIRST)) | ST_FRESH | ST_FIRST_CALL;
    if (is_source(e)) e->state |= ST_SOURCE_UNANNOUNCED;
}

void blk_free_wires(ElementRecord* e) {
    if (!e) return;
    // Only the own wires in the upper half are freed, since a slot may hold another element's
    // wire. Their place depends on inputs and outputs, so these counts must not change while wires
    // exist.
    for (int i = 0; e->in_wires && i < e->inputs; ++i) free_wire(e->in_wires[e->inputs + i]);
    for (int o = 0; e->out_wires && o < e->outputs; ++o) free_wire(e->out_wires[e->outputs + o]);
    std::free(e->in_wires);
    std::free(e->out_wires);
    std::free(e->producers);
    e->in_wires = e->out_wires = nullptr;
    e->producers = nullptr;
}

// --- Port nodes of nested systems -----------------------------------------------------------------

int sys_list_input_nodes(const SystemRecord* s, int32_t* out) {
    int n = 0;
    if (s->flags & SF_RF) {
        for (int k = 0; k < s->nnodes; ++k)
            if (s->node_records[k]->flags & NF_DRIVEN) {
                if (out) out[n] = s->node_records[k]->number;
                ++n;
            }
        return n;
    }
    for (int k = 0; k < s->nports; ++k)
        if (port_is_input(s, s->ports[k])) {
            if (out) out[n] = s->ports[k];
            ++n;
        }
    return n;
}

int sys_list_output_nodes(const SystemRecord* s, int32_t* out) {
    int n = 0;
    if (s->flags & SF_RF) {
        // A node that is both driven and an output is listed as an input only.
        for (int k = 0; k < s->nnodes; ++k)
            if ((s->node_records[k]->flags & NF_OUTPUT) && !(s->node_records[k]->flags & NF_DRIVEN)) {
                if (out) out[n] = s->node_records[k]->number;
                ++n;
            }
        return n;
    }
    for (int k = 0; k < s->nports; ++k)
        if (port_is_output(s, s->ports[k])) {
            if (out) out[n] = s->ports[k];
            ++n;
        }
    return n;
}

uint32_t sys_node_input_kind(const SystemRecord* s, int k) {
    std::vector<int32_t> in(port_room(s));
    const int n = sys_list_input_nodes(s, in.data());
    return k >= 0 && k < n ? node_kind(s, in[k], true) : WF_COMPLEX;
}

uint32_t sys_node_output_kind(const SystemRecord* s, int k) {
    std::vector<int32_t> in(port_room(s)), out(port_room(s));
    const int ni = sys_list_input_nodes(s, in.data()), no = sys_list_output_nodes(s, out.data());
    // k counts the inputs first: with 2 inputs, k = 3 means out[1], the second output.
    return k - ni >= 0 && k - ni < no ? node_kind(s, out[k - ni], false) : WF_COMPLEX;
}
