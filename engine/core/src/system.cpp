/*
 * Builds, orders, copies and frees the system records that describe one netlist block. Reading a
 * block fills an RF list and a functional list of elements, checks them, puts RF stages around
 * power-dependent functional elements, and then walks the RF elements from terminal to terminal to
 * bring them into chain order and create the node records. A system that passes is registered by
 * name; one that fails is freed whole. Later passes give repeated nested systems their own copies
 * and then join their port nodes to those of the parent. Memory comes partly from the parse arena
 * and partly from the heap, which decides how each array is resized and freed.
 */
#include "system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "datblock.h"
#include "dfsystem.h"
#include "element.h"
#include "engarena.h"
#include "engnames.h"
#include "eqn.h"
#include "netread.h"
#include "sysmsg.h"

namespace {

// Takes at most eight characters and stops at the first blank or at the end, so a padded "AMP1
// " becomes "AMP1". The target needs nine bytes.
void copy_name(char* dst, const char* field8) {
    int n = 0;
    while (n < 8 && field8[n] && field8[n] != ' ') ++n;
    std::memcpy(dst, field8, n);
    dst[n] = 0;
}

// A node record's block: the record, its analysis record and room for its first connections.
constexpr int kNodeConnRoom = 2;
struct NodeBlock {
    // Must stay the first member: block_of casts a record pointer straight to its block, which
    // also means that a node record has to come from new_node.
    NodeRecord node;
    uint8_t analysis[NODE_ANALYSIS_BYTES];
    NodeConnection conn[kNodeConnRoom];
};

NodeBlock* block_of(NodeRecord* n) { return reinterpret_cast<NodeBlock*>(n); }

// A zero node record with its analysis record and its connections in its block. The records of
// a parse come from its arena; copies made for an analysis from the heap.
NodeRecord* new_node(int number, bool parse = false) {
    auto* b = static_cast<NodeBlock*>(parse ? eng_arena_alloc(sizeof(NodeBlock)) : eng_calloc(1, sizeof(NodeBlock)));
    if (!b) return nullptr;
    b->node.number = number;
    b->node.analysis = b->analysis;
    b->node.conn = b->conn;
    return &b->node;
}

// A node's own analysis record, unless it lies in the node's block.
void free_analysis(NodeRecord* n) {
    if (n->analysis != block_of(n)->analysis) std::free(n->analysis);
}

// Appends a connection; the block's room first, then an array that doubles.
bool add_connection(NodeRecord* n, NodeConnection c) {
    const int32_t k = n->nconn;
    NodeConnection* own = block_of(n)->conn;
    // The room is not stored but follows from the count. With two places in the block, growth
    // happens at counts 2, 4, 8 and so on: at k = 2 the array gets 4 places, k = 3 fits without
    // growth, and k = 4 makes it 8. Whoever sets nconn and conn directly, as sys_clone_system
    // does, has to keep to this rule.
    if (k >= kNodeConnRoom && (k & (k - 1)) == 0) {
        const ptrdiff_t bytes = 2 * k * static_cast<ptrdiff_t>(sizeof(NodeConnection));
        auto* grown = static_cast<NodeConnection*>(n->conn == own ? eng_malloc(bytes) : eng_realloc(n->conn, bytes));
        if (!grown) return false;
        // At the first growth the connections still lie in the block, which cannot be reallocated
        // by itself, so they are copied over and their place in the block stays unused.
        if (n->conn == own) std::memcpy(grown, own, sizeof block_of(n)->conn);
        n->conn = grown;
    }
    n->conn[n->nconn++] = c;
    return true;
}

// --- Chain ordering ---------------------------------------------------------------------

struct Orderer {
    SystemRecord* s;
    const char* name;
    // Elements not yet ordered. Progress is kept in each element's visit array: an entry holds the
    // node number while that port is still to be connected and 0 once it is done.
    std::vector<ElementRecord*> work;
    std::vector<ElementRecord*> ordered;
    // For each ordered element, its index in s->rf before reordering, by which its label is found
    // afterwards.
    std::vector<int> ordered_labels;
    std::vector<NodeRecord*> nodes;
    // A stack of elements that the walk has met but that still have ports to follow.
    std::vector<ElementRecord*> pending;
    std::vector<int> terminals;
    // One flag per terminal, so that a terminal already met by an earlier chain does not start
    // another.
    std::vector<bool> reached;
    std::vector<ElementRecord*> scan, finished;  // per node of a chain
    std::vector<char> labels;
    int first_port = 0;  // RF-only: the first port is the input terminal
    int ndriven = 0;
    int nports_rf = 0;
    bool failed = false;

    // Ready for another system; the lists keep their room, so that ordering allocates nothing.
    void reset(SystemRecord* system, const char* system_name) {
        s = system;
        name = system_name;
        for (auto* v : {&work, &ordered, &pending, &scan, &finished}) v->clear();
        ordered_labels.clear();
        labels.clear();
        nodes.clear();
        terminals.clear();
        reached.clear();
        first_port = ndriven = nports_rf = 0;
        failed = false;
    }
    // What a very large system needed is not kept for the next.
    void trim() {
        // Above 4096 places in these three lists together, the whole object is replaced by an
        // empty one, which gives the memory back.
        if (work.capacity() + nodes.capacity() + scan.capacity() > 4096) *this = Orderer{};
    }

    int label_of(ElementRecord* e) const {
        // Valid only while s->rf is in netlist order; sys_order_rf_chains rewrites that array
        // after the last call.
        for (int i = 0; i < s->nrf; ++i)
            if (s->rf[i] == e) return i;
        return -1;
    }
    bool is_ordered(ElementRecord* e) const {
        for (ElementRecord* o : ordered)
            if (o == e) return true;
        return false;
    }
    void order(ElementRecord* e) {
        // An element can be offered more than once, for example from the pending stack after its
        // last node has already ordered it. Ignoring the repeat also keeps the mixer count right.
        if (is_ordered(e)) return;
        ordered.push_back(e);
        ordered_labels.push_back(label_of(e));
        if (e->id == ELT_MIXER || e->id == ELT_MIXER3P) ++s->nmixers;
    }
    NodeRecord* node_record(int number) {
        // One record per node number, so chains that meet at a node add their connections to the
        // same record.
        for (NodeRecord* n : nodes)
            if (n->number == number) return n;
        NodeRecord* n = new_node(number, true);
        if (!n) return nullptr;
        nodes.push_back(n);
        return n;
    }
    int terminal_index(int node) const {
        for (size_t i = 0; i < terminals.size(); ++i)
            if (terminals[i] == node) return static_cast<int>(i);
        return -1;
    }
    void connect(NodeRecord* n, ElementRecord* e, int port) {
        if (!add_connection(n, NodeConnection{e, port})) return;
        // The port takes its terminal flags from the node, so the node's flags have to be set
        // before the first connect, as chain does.
        if (e->ports) {
            e->ports[port].node = n;
            if (n->flags & NF_TERMINAL)
                e->ports[port].flags |= (n->flags & NF_INPUT) ? PORT_INPUT_TERMINAL : PORT_TERMINAL;
        }
    }
    // Gives the first port still to be followed that does not lie on this node, or -1. With node 0
    // any unvisited port counts.
    static int unvisited_other(const ElementRecord* e, int node) {
        for (int i = 0; i < e->nodes; ++i)
            if (e->visit[i] > 0 && e->visit[i] != node) return i;
        return -1;
    }
    static bool joined_at(const ElementRecord* e, int node) {
        for (int i = 0; i < e->nodes; ++i)
            if (e->visit[i] == node) return true;
        return false;
    }
    static int distinct_nodes(const ElementRecord* e) {
        int count = 0;
        // Reads the real node numbers, not the visit array, so the answer does not change during
        // the walk. Nodes 5, 5, 0 count as one, since zero and negative numbers are left out.
        const int32_t* nd = elt_nodes(e);
        for (int i = 0; i < e->nodes; ++i) {
            if (nd[i] <= 0) continue;
            bool seen = false;
            for (int k = 0; k < i; ++k) seen |= nd[k] == nd[i];
            if (!seen) ++count;
        }
        return count;
    }
    static bool all_visited(const ElementRecord* e) {
        for (int i = 0; i < e->nodes; ++i)
            if (e->visit[i] > 0) return false;
        return true;
    }
    void leave_work(ElementRecord* e) {
        for (size_t i = 0; i < work.size(); ++i)
            if (work[i] == e) {
                // Erasing keeps the others in netlist order, which decides the element that chain
                // picks first at a node.
                work.erase(work.begin() + static_cast<long>(i));
                return;
            }
    }
    void push_pending(ElementRecord* e) {
        for (ElementRecord* p : pending)
            if (p == e) return;
        pending.push_back(e);
    }
    void broken(ElementRecord* via, int node, int number) {
        char nn[16];
        std::snprintf(nn, sizeof nn, "%d", node);
        // Moves the reader's line to the element's own, so the messages name that statement and
        // not the end of the block, where the ordering runs.
        if (via) eng_parse_line = via->line;
        if (number == EM_ILLEGAL_BRANCH) SysReportParseMessage(EM_ILLEGAL_BRANCH, SYSMSG_KIND_ERROR, name, nn, nullptr);
        if (number == EM_OPEN_ELEMENT) SysReportParseMessage(EM_OPEN_ELEMENT, SYSMSG_KIND_ERROR, nn, name, nullptr);
        // Follows the more specific message, if there was one; callers that pass EM_CHAIN_BROKEN
        // get just this one.
        SysReportParseMessage(EM_CHAIN_BROKEN, SYSMSG_KIND_ERROR, name, nn, nullptr);
        failed = true;
    }

    // Walks one chain from a terminal; false when the ordering failed.
    bool chain(int start) {
        // The walk stands at a node, having come through port via_port of via; at the start there
        // is no via. At each node it connects what is joined there, picks one element to go on
        // through, and leaves further branches on the pending stack. With no way on, it takes up
        // the latest pending element, and it ends when the stack is empty.
        int node = start;
        ElementRecord* via = nullptr;
        int via_port = -1;
        while (node > 0 && !failed) {
            NodeRecord* nr = node_record(node);
            if (!nr) return false;
            const int t = terminal_index(node);
            // Flags come before any connect at this node, because the ports copy them. In a mixed
            // system the driven nodes stand first among the terminals: with two driven and one
            // reading, indexes 0 and 1 are driven inputs and 2 is an output.
            if (t >= 0) {
                nr->flags |= NF_TERMINAL;
                if (s->flags & SF_RF) {
                    if (t == first_port) nr->flags |= NF_INPUT;
                } else if (t < ndriven) {
                    nr->flags |= NF_DRIVEN | NF_INPUT;
                } else {
                    nr->flags |= NF_OUTPUT;
                }
                reached[t] = true;
            }
            if (via) {
                connect(nr, via, via_port);
                // Other ports of the element on the same node are connected now too. With nodes 1,
                // 2, 2 the walk arrives at node 2 through one port, and the third would otherwise
                // stay unvisited and send the walk to node 2 again.
                for (int i = 0; i < via->nodes; ++i)
                    if (i != via_port && via->visit[i] == node) {
                        via->visit[i] = 0;
                        connect(nr, via, i);
                    }
                if (all_visited(via)) {
                    order(via);
                    leave_work(via);
                } else {
                    // Kept for its remaining ports, such as the third port of a three-node
                    // element; it is ordered once they are done.
                    push_pending(via);
                }
            }
            ElementRecord* next_el = nullptr;
            int next_node = 0, next_port = -1;
            bool ended = t >= 0 && via != nullptr;
            bool branched = false;
            finished.clear();
            // The loop runs over a copy because leave_work erases from work on the way.
            scan.assign(work.begin(), work.end());
            for (ElementRecord* e : scan) {
                if (e == via || !joined_at(e, node)) continue;
                for (int i = 0; i < e->nodes; ++i)
                    if (e->visit[i] == node) {
                        e->visit[i] = 0;
                        connect(nr, e, i);
                    }
                // An element on a single node leads nowhere, so it is ordered on the spot. Met
                // after another element, or in a one-port system, it can close the chain, and the
                // node then is not tested as an open end.
                if (distinct_nodes(e) <= 1) {
                    if (e->flags & EF_PROBE) nr->flags |= NF_PROBE;
                    order(e);
                    leave_work(e);
                    if ((via || s->nports == 1) && !branched && finished.empty()) ended = true;
                    continue;
                }
                int other = unvisited_other(e, node);
                // The first element with another node to go to carries the walk on. Its far port
                // is marked visited already here, as the next round connects it on arrival; later
                // candidates are branches and wait on the stack.
                if (other >= 0 && !next_el) {
                    next_el = e;
                    next_port = other;
                    next_node = e->visit[other];
                    e->visit[other] = 0;
                } else if (other >= 0) {
                    branched = true;
                    push_pending(e);
                } else {
                    // All its other ports were visited before, so the chain has closed a loop
                    // here.
                    finished.push_back(e);
                }
            }
            // A dead end: the walk came through an element to a node that is no terminal and where
            // nothing else joined. sys_open_end tells an allowed open port (1) from a branch (0)
            // and an open element (-1).
            if (!next_el && !ended && t < 0 && finished.empty() && !branched && via) {
                int r = sys_open_end(via, node, work.data(), static_cast<int>(work.size()));
                if (r <= 0) {
                    broken(via, node, r == 0 ? EM_ILLEGAL_BRANCH : EM_OPEN_ELEMENT);
                    return false;
                }
                nr->flags |= NF_OPEN;
            }
            // Ordered after the dead-end test and before the next element, which is ordered no
            // sooner than at its far node.
            for (ElementRecord* e : finished) {
                order(e);
                leave_work(e);
            }
            if (next_el) {
                via = next_el;
                via_port = next_port;
                node = next_node;
                continue;
            }
            // Pending elements continue the chain from their unvisited ports.
            node = 0;
            via = nullptr;
            while (!pending.empty()) {
                // The element stays on the stack while its ports are followed one at a time, so
                // the latest branch is finished before older ones. When none is left it is popped;
                // if it was ordered meanwhile, order and leave_work change nothing.
                ElementRecord* p = pending.back();
                int other = unvisited_other(p, 0);
                if (other >= 0) {
                    node = p->visit[other];
                    p->visit[other] = 0;
                    via = p;
                    via_port = other;
                    break;
                }
                pending.pop_back();
                order(p);
                leave_work(p);
            }
        }
        return !failed;
    }
};

}  // namespace

namespace {

// A two-node stage of a power-dependent element, joining nodes a and b.
ElementRecord* new_stage(const ElementRecord* e, int32_t id, int a, int b) {
    auto* st = static_cast<ElementRecord*>(eng_calloc(1, sizeof(ElementRecord)));
    if (!st) return nullptr;
    st->nodes = 2;
    st->node_inline[0] = a;
    st->node_inline[1] = b;
    st->connected = 2;
    st->id = id;
    st->cat_index = -1;
    st->model_kind = MK_BUILTIN;
    // The stages carry the element's noise, scaled as the element's own would be.
    st->flags = e->flags & EF_MULTIPORT_NOISE;
    st->line = e->line;
    st->nparams = e->nparams;
    const bool nested = e->cat_index == ELT_NEST_INDEX;
    // A nested element's link is a system, not a data block, and must not reach the cast below.
    st->link = nested ? nullptr : e->link;
    st->family = (st->link ? dat_dependency_mask(static_cast<const DataBlock*>(st->link)) : 0u);
    // The 0xC bits, by which sys_read_block picks the elements to split, must not enter the
    // system's family through a stage. A mask of 0x14 becomes 0x80000012.
    st->family = (st->family | 0x80000002u) & ~0xCu;
    st->visit = static_cast<int32_t*>(eng_calloc(2, sizeof(int32_t)));
    st->ports = static_cast<PortRecord*>(eng_calloc(2, sizeof(PortRecord)));
    if (e->nparams > 0)
        st->values = static_cast<double*>(eng_malloc(e->nparams * static_cast<ptrdiff_t>(sizeof(double))));
    if (!st->visit || !st->ports || (e->nparams > 0 && !st->values)) {
        elt_free(st);
        return nullptr;
    }
    if (st->values) std::memcpy(st->values, e->values, e->nparams * sizeof(double));
    st->visit[0] = a;
    st->visit[1] = b;
    return st;
}

// Cuts a power-dependent element of the functional list into RF stages around it: an input stage
// before its input (and before the third node of MIXER3P) and an output stage after its output.
bool split_stages(SystemRecord* s, ElementRecord* e) {
    // Counts up from the highest node of both lists, so new numbers cannot meet existing ones.
    // With highest node 7 and an element on nodes 3 and 4, the input stage joins 3 to 8 and the
    // output stage joins 9 to 4; the element itself then lies on 8 and 9.
    int next = sys_highest_node(s);
    int32_t* nd = elt_nodes(e);
    struct Cut {
        int32_t id;
        int node;  // index of the element's node the stage takes over
    };
    std::vector<Cut> cuts{{ELT_ID_STAGE_A, 0}};
    if (e->id == ELT_MIXER3P && e->nodes > 2) cuts.push_back({ELT_ID_STAGE_C, 2});
    if (e->nodes > 1) cuts.push_back({ELT_ID_STAGE_B, 1});
    for (const Cut& c : cuts) {
        const int fresh = ++next, old = nd[c.node];
        // Stages run in signal direction: the output stage starts at the new node, the others end
        // there.
        ElementRecord* st = c.id == ELT_ID_STAGE_B ? new_stage(e, c.id, fresh, old) : new_stage(e, c.id, old, fresh);
        if (!st) return false;
        if (c.id == ELT_ID_STAGE_B) st->flags |= 2;
        if (!sys_append(s->rf, s->nrf, st) || !sys_append_label(s->rf_labels, s->nrf - 1, "TWO     ")) {
            // When the label fails after the append, the stage is taken off the list again, or
            // freeing the system would free it a second time.
            if (s->nrf > 0 && s->rf[s->nrf - 1] == st) --s->nrf;
            elt_free(st);
            return false;
        }
        // The element moves to the new node only when its stage is in the list, so the old number
        // stays with the RF side.
        nd[c.node] = fresh;
        if (e->visit) e->visit[c.node] = fresh;
    }
    e->model_kind |= MK_FUNCTIONAL;
    s->flags = (s->flags & ~(SF_FUNCTIONAL | SF_RF)) | SF_MIXED;
    // The same value that sys_read_block gives a mixed system: 18 | 0x20 = 50. It is set here
    // because a purely functional system becomes mixed by the split.
    s->family = 50;
    return true;
}

// An element that carries a current variable gets one more node of its own, above the highest
// node of the system.
bool add_extra_node(SystemRecord* s, ElementRecord* e) {
    // Runs after the ordering, when the node records exist. A two-node element in a system whose
    // highest node is 9 gets node 10 as its port 2, and the new node has that one connection.
    const int number = sys_highest_node(s) + 1, k = e->nodes;
    auto* nd = static_cast<int32_t*>(eng_calloc(k + 1, sizeof(int32_t)));
    auto* visit = static_cast<int32_t*>(eng_calloc(k + 1 > 2 ? k + 1 : 2, sizeof(int32_t)));
    auto* ports = static_cast<PortRecord*>(eng_calloc(k + 1, sizeof(PortRecord)));
    NodeRecord* node = new_node(number);
    auto* records =
        static_cast<NodeRecord**>(eng_arena_or_heap_resize(s->node_records, (s->nnodes + 2) * sizeof(NodeRecord*)));
    // Stored even if another allocation failed, because the resize may have moved the array and
    // the old pointer would be stale.
    if (records) s->node_records = records;
    if (!nd || !visit || !ports || !node || !records) {
        for (void* p :
             {static_cast<void*>(nd), static_cast<void*>(visit), static_cast<void*>(ports), static_cast<void*>(node)})
            std::free(p);
        return false;
    }
    // Old numbers and ports are copied before their arrays are freed below. The new visit array
    // stays zero, since the walk is over.
    std::memcpy(nd, elt_nodes(e), k * sizeof(int32_t));
    nd[k] = number;
    if (e->ports) std::memcpy(ports, e->ports, k * sizeof(PortRecord));
    elt_free_array(e, e->node_array);
    elt_free_array(e, e->visit);
    elt_free_array(e, e->ports);
    e->node_array = nd;
    e->visit = visit;
    e->ports = ports;
    e->nodes = k + 1;
    ++e->connected;
    node->flags = NF_OPEN;
    add_connection(node, {e, k});  // in the node's own room
    ports[k].node = node;
    s->node_records[s->nnodes++] = node;
    return true;
}

int index_of(ElementRecord* const* list, int n, const ElementRecord* e) {
    for (int i = 0; i < n; ++i)
        if (list[i] == e) return i;
    return -1;
}

// The elements and labels of one list of a block being read, with the room they have.
struct ElementList {
    // Places in both arrays, 4 at first and then doubled. It is raised only after both have grown,
    // and it is right only while add is the sole function that appends to the list.
    int room = 0;
    bool add(ElementRecord**& elements, char*& labels, int32_t& count, ElementRecord* e, const char* label8) {
        if (count == room) {
            // The first room comes from the parse arena, more from the heap.
            const int grown_room = room ? 2 * room : 4;
            auto* grown = static_cast<ElementRecord**>(
                room ? eng_arena_or_heap_resize(elements, grown_room * sizeof(ElementRecord*))
                     : eng_arena_alloc(grown_room * sizeof(ElementRecord*)));
            if (!grown) return false;
            elements = grown;
            auto* grown_labels =
                static_cast<char*>(room ? eng_arena_or_heap_resize(labels, 8 * static_cast<size_t>(grown_room) + 1)
                                        : eng_arena_alloc(8 * static_cast<size_t>(grown_room) + 1));
            if (!grown_labels) return false;
            labels = grown_labels;
            room = grown_room;
        }
        elements[count] = e;
        // Labels lie end to end, eight bytes each without separators: label i starts at byte 8 *
        // i, and one zero byte follows the last. Four places take 33 bytes.
        std::memcpy(labels + 8 * count, label8, 8);
        labels[8 * (count + 1)] = 0;
        ++count;
        return true;
    }
};

}  // namespace

void sys_free_node(NodeRecord* n) {
    // The connections are freed only if they outgrew the block, and a shared analysis record is
    // left to the node that owns it. The block goes last because both tests read it.
    if (n->conn != block_of(n)->conn) std::free(n->conn);
    if (!(n->flags & NF_SHARED)) free_analysis(n);
    eng_arena_or_heap_free(n);
}

bool sys_append_label(char*& labels, int count, const char* label8) {
    // Makes room for exactly one more label; count is the number already there. With count 2 the
    // array becomes 25 bytes and the new label starts at byte 16.
    auto* grown = static_cast<char*>(eng_arena_or_heap_resize(labels, 8 * static_cast<size_t>(count + 1) + 1));
    if (!grown) return false;
    labels = grown;
    std::memcpy(labels + 8 * count, label8, 8);
    labels[8 * (count + 1)] = 0;
    return true;
}

int sys_highest_node(const SystemRecord* s) {
    // Covers both lists, so the number above the result is free in the whole system. Without
    // elements, or with no positive node, the result is 0.
    int h = 0;
    for (int l = 0; l < 2; ++l) {
        ElementRecord* const* list = l == 0 ? s->rf : s->func;
        const int n = l == 0 ? s->nrf : s->nfunc;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < list[i]->nodes; ++k) h = std::max(h, elt_nodes(list[i])[k]);
    }
    return h;
}

SystemRecord* sys_clone_system(const SystemRecord* s) {
    if (!s) return nullptr;
    auto* c = static_cast<SystemRecord*>(eng_calloc(1, sizeof(SystemRecord)));
    if (!c) return nullptr;
    *c = *s;
    // After the plain copy all owned pointers still belong to the source. Clearing them with their
    // counts lets sys_free take a half-built copy at any point below without touching the source.
    c->nrf = c->nfunc = c->nsubs = c->nnodes = 0;
    c->rf = c->func = nullptr;
    c->rf_labels = c->func_labels = nullptr;
    c->subs = nullptr;
    c->ports = nullptr;
    c->node_records = nullptr;
    c->analysis = c->probes = nullptr;
    c->flags |= SF_PRIVATE;
    bool ok = true;
    auto copy_bytes = [&](auto*& dst, const auto* src, size_t bytes) {
        // An absent or empty array stays null in the copy and is not a failure.
        if (!src || bytes == 0) return;
        dst = static_cast<std::remove_reference_t<decltype(dst)>>(eng_malloc(static_cast<ptrdiff_t>(bytes)));
        if (dst)
            std::memcpy(dst, src, bytes);
        else
            ok = false;
    };
    copy_bytes(c->ports, s->ports, static_cast<size_t>(s->nports) * sizeof(int32_t));
    copy_bytes(c->rf_labels, s->rf_labels, 8 * static_cast<size_t>(s->nrf) + 1);
    copy_bytes(c->func_labels, s->func_labels, 8 * static_cast<size_t>(s->nfunc) + 1);
    for (int l = 0; l < 2 && ok; ++l) {
        ElementRecord* const* from = l == 0 ? s->rf : s->func;
        const int n = l == 0 ? s->nrf : s->nfunc;
        ElementRecord**& to = l == 0 ? c->rf : c->func;
        int32_t& count = l == 0 ? c->nrf : c->nfunc;
        to = static_cast<ElementRecord**>(eng_calloc(n + 1, sizeof(ElementRecord*)));
        if (!to) ok = false;
        for (int i = 0; i < n && ok; ++i) {
            ElementRecord* e = elt_copy(from[i]);
            if (!e) {
                ok = false;
                break;
            }
            // Counted as soon as it is stored, so a later failure frees just the elements that
            // were made. The order is kept, and the connections below rely on equal indexes.
            to[count++] = e;
            eq_copy_sweep_refs(from[i], e);  // swept parameters reach every instance
            // Each instance owns its nested systems too.
            if (l == 0 && e->cat_index == ELT_NEST_INDEX && e->link) {
                SystemRecord* sub = sys_clone_system(static_cast<const SystemRecord*>(e->link));
                if (!sub) ok = false;
                // Replaces the source's nested system even on failure: the link becomes null and
                // is not owned, so freeing the copy leaves the source's system alone.
                e->link = sub;
                e->owns_link = sub != nullptr;
            }
        }
    }
    if (ok && s->nnodes > 0) {
        c->node_records = static_cast<NodeRecord**>(eng_calloc(s->nnodes + 1, sizeof(NodeRecord*)));
        if (!c->node_records) ok = false;
        for (int k = 0; k < s->nnodes && ok; ++k) {
            const NodeRecord* o = s->node_records[k];
            NodeRecord* n = new_node(o->number);
            if (!n) {
                ok = false;
                break;
            }
            c->node_records[c->nnodes++] = n;
            // new_node gave this node an analysis record of its own, so it does not share one even
            // if the source node does.
            n->flags = o->flags & ~NF_SHARED;
            if (o->nconn > kNodeConnRoom) {
                // The room a node's connections have (doubled from that in its block).
                int room = kNodeConnRoom;
                while (room < o->nconn) room *= 2;
                // Keeps the room rule of add_connection: five connections need room for 8, since
                // the next growth comes only at count 8.
                n->conn = static_cast<NodeConnection*>(eng_calloc(room, sizeof(NodeConnection)));
            }
            if (!n->conn) {
                ok = false;
                break;
            }
            n->nconn = o->nconn;
            for (int j = 0; j < o->nconn; ++j) {
                // Finds the element's place in the source and takes the copy at the same place; an
                // element outside the RF list gives null.
                const int at = index_of(s->rf, s->nrf, o->conn[j].element);
                n->conn[j] = {at >= 0 ? c->rf[at] : nullptr, o->conn[j].port};
            }
        }
    }
    if (ok) {
        // The copied port records point at the copied node records.
        for (int i = 0; i < c->nrf; ++i) {
            ElementRecord* e = c->rf[i];
            if (!e->ports) continue;
            for (int p = 0; p < e->nodes; ++p) {
                // Still the source's node record, brought along by elt_copy. It is cleared first,
                // so a port with no match ends up null and does not point into the source.
                NodeRecord* old = e->ports[p].node;
                e->ports[p].node = nullptr;
                for (int k = 0; k < s->nnodes && old; ++k)
                    if (s->node_records[k] == old) e->ports[p].node = c->node_records[k];
            }
        }
    }
    if (!ok) {
        sys_free(c);
        return nullptr;
    }
    return c;
}

// sys_prepare_instances clones through this pointer, so another clone function can be put in place
// of the plain one.
SystemRecord* (*sys_clone_hook)(const SystemRecord* s) = sys_clone_system;

int sys_open_end(ElementRecord* e, int node, ElementRecord* const* work, int nwork) {
    if (!e) return -1;
    // Another element still waiting at this node means the chain branches here.
    for (int i = 0; i < nwork; ++i) {
        if (work[i] == e) continue;
        for (int k = 0; k < work[i]->nodes; ++k)
            if (elt_nodes(work[i])[k] == node) return 0;
    }
    // The port is marked open whether or not the element allows it; the flag EF_OPEN_PORT alone
    // decides between 1 and -1.
    for (int i = 0; i < e->nodes; ++i)
        if (elt_nodes(e)[i] == node && e->ports) e->ports[i].flags |= PORT_OPEN;
    return (e->flags & EF_OPEN_PORT) ? 1 : -1;
}

int sys_order_rf_chains(SystemRecord* s, const char* name, int ndriven, int nreading, const int32_t* driven,
                        const int32_t* reading) {
    // One orderer serves every system of a parse; a nested call (none today) would get its own.
    static Orderer shared;
    static bool busy = false;
    Orderer own;
    Orderer& o = busy ? own : shared;
    struct Hold {
        bool& b;
        bool was;
        Orderer& o;
        ~Hold() {
            o.trim();
            b = was;
        }
    } hold{busy, busy, o};
    // Set only after Hold has saved the old value; its destructor restores that on each return
    // path and trims the lists.
    busy = true;
    o.reset(s, name);
    if (s->flags & SF_RF) {
        if (s->nports == 0) {
            SysReportParseMessage(EM_SYS_NO_DEFINITION, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
            return 0;
        }
        for (int i = 0; i < s->nports; ++i) o.terminals.push_back(s->ports[i]);
    } else {
        // Driven nodes go in first because chain tells the two groups apart by index alone.
        for (int i = 0; i < ndriven; ++i) o.terminals.push_back(driven[i]);
        for (int i = 0; i < nreading; ++i) o.terminals.push_back(reading[i]);
        if (o.terminals.empty()) {
            SysReportParseMessage(EM_MIXED_TOPOLOGY, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
            return 0;
        }
    }
    o.ndriven = ndriven;
    o.reached.assign(o.terminals.size(), false);
    o.work.assign(s->rf, s->rf + s->nrf);
    // Loads each port with its node number, which the walk replaces by 0 as it connects the port.
    for (ElementRecord* e : o.work)
        for (int i = 0; i < e->nodes; ++i) e->visit[i] = elt_nodes(e)[i];
    // Counted anew by order; nested mixers are added by the caller afterwards.
    s->nmixers = 0;
    for (size_t t = 0; t < o.terminals.size() && !o.failed; ++t)
        if (!o.reached[t]) o.chain(o.terminals[t]);
    // Elements are left over, so some part hangs on no terminal. One element with an open port is
    // reported, not each of them.
    if (!o.failed && static_cast<int>(o.ordered.size()) < s->nrf) {
        for (ElementRecord* e : o.work) {
            int other = Orderer::unvisited_other(e, 0);
            if (other < 0) continue;
            o.broken(e, e->visit[other], EM_CHAIN_BROKEN);
            break;
        }
        // An element that no chain can reach (its nodes all missing) must not drop the system
        // without a word.
        if (!o.failed && !o.work.empty()) o.broken(o.work[0], std::max(0, elt_nodes(o.work[0])[0]), EM_CHAIN_BROKEN);
        o.failed = true;
    }
    auto store_nodes = [&]() {
        s->node_records = static_cast<NodeRecord**>(eng_arena_alloc((o.nodes.size() + 1) * sizeof(NodeRecord*)));
        if (s->node_records) {
            for (size_t i = 0; i < o.nodes.size(); ++i) s->node_records[i] = o.nodes[i];
            s->nnodes = static_cast<int32_t>(o.nodes.size());
        } else {
            for (NodeRecord* n : o.nodes) sys_free_node(n);
        }
    };
    // Runs on failure too, so that the node records belong to the system and sys_free releases
    // them with it.
    store_nodes();
    if (o.failed) return 0;
    // The labels follow their elements into chain order.
    o.labels.assign(s->rf_labels, s->rf_labels + 8 * static_cast<size_t>(s->nrf));
    // Labels are read from the saved copy because the array is overwritten in place. If the
    // element once at index 2 comes first, bytes 16 to 23 of the copy go to bytes 0 to 7.
    for (size_t i = 0; i < o.ordered.size(); ++i) {
        s->rf[i] = o.ordered[i];
        std::memcpy(s->rf_labels + 8 * i, o.labels.data() + 8 * o.ordered_labels[i], 8);
    }
    return static_cast<int>(o.ordered.size());
}

// Reads statements up to the defining line, then checks, splits, orders and registers the system.
// The steps after reading depend on each other: splitting creates the RF stages that the interface
// search looks for, and that search supplies the terminals for the ordering. From the first check
// on, each failure frees the record and returns without registering it.
void sys_read_block(char* line, int kind, char name[9], int top_level) {
    if (kind == 2) {
        SysReportParseMessage(EM_NO_BLK, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return;
    }
    // Compared with the counter later to see whether anything in this block was reported,
    // including by the functions it calls.
    const int e0 = eng_parse_errors;
    auto* s = static_cast<SystemRecord*>(eng_arena_alloc(sizeof(SystemRecord)));
    if (!s) return;
    eq_prefetch_owner(s);
    s->kind = kind;
    char sysname[9] = "";
    bool defined = false;
    // While the block is read only this loop appends to the lists: they grow by doubling.
    ElementList rf, func;
    int port_room = 0;
    for (; *line; line = nl_next_line()) {
        char field[9];
        int n = nl_get_field(field, line, " \t:", 8);
        if (n == 0) continue;
        const char* rest = line + n;
        char label[9], keyword[9];
        // A statement without a colon has one word for both, so its keyword also serves as its
        // label.
        std::memcpy(label, field, 9);
        if (*rest == ':') {
            const char* after = rest + 1;
            while (*after == ' ' || *after == '\t') ++after;
            if (std::memcmp(field, "SYS_NAME", 8) == 0) {  // the padded field
                char nm[9];
                if (nl_get_field(nm, after, " \t:", 8) == 0)
                    SysReportParseMessage(EM_NO_SYSTEM, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
                else
                    copy_name(sysname, nm);
                defined = true;
                break;
            }
            // A number after the colon makes this the defining line with a port list. "AMP: 2 1 4"
            // gives the name AMP and the ports 1 and 4. Characters attached to the count are
            // skipped up to the next blank.
            if (*after >= '0' && *after <= '9') {
                long count = 0;
                int m = nl_get_int(after, &count);
                const char* p = after + m;
                while (*p && *p != ' ' && *p != '\t') ++p;
                for (long i = 0; i < count; ++i) {
                    long node = 0;
                    int k = nl_get_int(p, &node);
                    if (k == 0) {
                        SysReportParseMessage(EM_2POR_NODES, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
                        // Too few nodes for the count; the reported error drops the system later,
                        // after its end has been read.
                        break;
                    }
                    p += k;
                    if (s->nports == port_room) {
                        const size_t bytes = (port_room ? 2 * port_room : 4) * sizeof(int32_t);
                        auto* grown = static_cast<int32_t*>(port_room ? eng_arena_or_heap_resize(s->ports, bytes)
                                                                      : eng_arena_alloc(bytes));
                        if (!grown) break;
                        s->ports = grown;
                        port_room = port_room ? 2 * port_room : 4;
                    }
                    s->ports[s->nports++] = static_cast<int32_t>(node);
                }
                copy_name(sysname, field);
                defined = true;
                break;
            }
            int k = nl_get_field(keyword, after, " \t:", 8);
            rest = after + k;
        } else {
            std::memcpy(keyword, field, 9);
        }
        ElementRecord* e = elt_read_statement(s, keyword, rest);
        // The loop goes on after a statement that gave no element, so the rest of the block is
        // still read.
        if (!e) continue;
        // In a sweep section an element with a 0xC family bit also counts as functional; such
        // elements get their RF stages below.
        const bool functional = (e->model_kind & MK_FUNCTIONAL) || ((e->family & 0xC) && nl_sweep_section);
        if (functional) {
            if (!func.add(s->func, s->func_labels, s->nfunc, e, label)) {
                elt_free(e);
                continue;
            }
            // A nested system brings in all the sources counted inside it, a plain source counts
            // as one.
            if (e->flags & EF_NESTED_SYS)
                s->nsources += static_cast<SystemRecord*>(e->link)->nsources;
            else if (e->flags & EF_SOURCE)
                s->nsources += 1;
            df_element_read(s, e);
        } else {
            if (!rf.add(s->rf, s->rf_labels, s->nrf, e, label)) {
                elt_free(e);
                continue;
            }
        }
    }
    std::memcpy(name, sysname, 9);
    // Registering the name comes after the checks and the ordering: its place loads meanwhile.
    if (sysname[0]) eng_names_prefetch(NAMES_SYSTEMS, sysname);
    // The line after the definition has to be END. Reaching the end of input without a definition
    // gives the same message.
    if (defined) {
        char* endline = nl_next_line();
        char f[4];
        nl_get_field(f, endline, " \t", 3);
        if (std::strcmp(f, "END") != 0)
            SysReportParseMessage(EM_CIRCUIT_NO_END, SYSMSG_KIND_ERROR, sysname, nullptr, nullptr);
    } else {
        SysReportParseMessage(EM_CIRCUIT_NO_END, SYSMSG_KIND_ERROR, sysname, nullptr, nullptr);
    }
    if (s->nrf == 0 && s->nfunc == 0) {
        SysReportParseMessage(EM_SYS_NO_COMPONENTS, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        sys_free(s);
        return;
    }
    s->flags = s->nrf == 0 ? SF_FUNCTIONAL : (s->nfunc == 0 ? SF_RF : SF_MIXED);
    // A mixed system takes its terminals from the nodes where both parts meet, so a port list is
    // refused.
    if ((s->flags & SF_MIXED) && s->nports > 0) {
        SysReportParseMessage(EM_MIXED_PORTS, SYSMSG_KIND_ERROR, sysname, nullptr, nullptr);
        sys_free(s);
        return;
    }
    if (top_level && s->nports > 0 && nl_sweep_section) {
        SysReportParseMessage(EM_RF_SOURCE_NEEDED, SYSMSG_KIND_ERROR, sysname, nullptr, nullptr);
        sys_free(s);
        return;
    }
    if (s->flags & (SF_RF | SF_MIXED)) {
        // A one-port RF system has 18; more ports or a mixed system make it 18 | 0x20 = 50.
        // Element bits are added after the ordering.
        s->family = 18;
        if ((s->flags & SF_MIXED) || s->nports > 1) s->family |= 0x20;
    }
    // Statement errors drop the system here, after the block has been read to its end and checked,
    // and before anything is split.
    if (e0 != eng_parse_errors) {
        sys_free(s);
        return;
    }
    // Splitting appends to the RF list alone, so the functional list keeps its length. It can turn
    // a functional system into a mixed one, which is why the flags are tested again afterwards.
    for (int i = 0, n = s->nfunc; i < n; ++i)
        if ((s->func[i]->family & 0xC) && !split_stages(s, s->func[i])) {
            sys_free(s);
            return;
        }
    std::vector<int32_t> driven, reading;
    if (s->flags & SF_MIXED) {
        // Interface nodes: a functional output node on the RF part drives it; a functional input
        // node on the RF part reads from it.
        auto on_rf = [&](int node) {
            for (int i = 0; i < s->nrf; ++i)
                for (int k = 0; k < s->rf[i]->nodes; ++k)
                    if (elt_nodes(s->rf[i])[k] == node) return true;
            return false;
        };
        for (int i = 0; i < s->nfunc; ++i) {
            ElementRecord* f = s->func[i];
            for (int k = 0; k < f->nodes; ++k) {
                int node = elt_nodes(f)[k];
                if (node <= 0 || !on_rf(node)) continue;
                // The first f->inputs nodes of a functional element are its inputs. An element
                // with one input, split onto nodes 8 and 9, makes 8 a reading node and 9 a driven
                // one.
                auto& list = k < f->inputs ? reading : driven;
                // terminal_index finds just the first entry of a node, so a second one would not
                // be marked as reached and would start a chain again.
                bool seen = false;
                for (int32_t x : list) seen |= x == node;
                if (!seen) list.push_back(node);
            }
        }
        if (driven.empty() && reading.empty()) {
            SysReportParseMessage(EM_DSP_RF, SYSMSG_KIND_ERROR, sysname, nullptr, nullptr);
            sys_free(s);
            return;
        }
    }
    if (s->flags & (SF_RF | SF_MIXED)) {
        int n = sys_order_rf_chains(s, sysname, static_cast<int>(driven.size()), static_cast<int>(reading.size()),
                                    driven.data(), reading.data());
        if (n == 0 || e0 != eng_parse_errors) {
            sys_free(s);
            return;
        }
        // Has to follow the ordering, which sets nmixers back to zero before it counts the
        // system's own mixers.
        for (int i = 0; i < s->nrf; ++i) {
            ElementRecord* e = s->rf[i];
            e->state = ES_ORDERED;
            if (e->cat_index == ELT_NEST_INDEX && (e->flags & EF_NESTED_SYS)) {
                auto* sub = static_cast<SystemRecord*>(e->link);
                s->family |= sub->family;
                if (s->kind == 1)
                    SysReportParseMessage(EM_LADDER_NESTED, SYSMSG_KIND_ERROR, sysname, nullptr, nullptr);
                else
                    s->nmixers += sub->nmixers;
            } else {
                s->family |= e->family;
            }
            if (e->flags & EF_FREQ_TRANSLATING) s->flags |= SF_TRANSLATING;
        }
        // Done after the ordering because the walk would take the new node for one more port to
        // follow.
        for (int i = 0; i < s->nrf; ++i)
            if ((s->rf[i]->flags & EF_PREPARED) && !add_extra_node(s, s->rf[i])) {
                sys_free(s);
                return;
            }
        if ((s->flags & SF_RF) && sys_mark_rf_system) sys_mark_rf_system(s, top_level);
    }
    if (e0 == eng_parse_errors && (s->flags & (SF_FUNCTIONAL | SF_MIXED))) df_check_system(s, sysname);
    // The check before can add errors, so the counter is tested again. Whether registered or
    // freed, the system is out of this function's hands here.
    if (e0 != eng_parse_errors || !eng_names_add(NAMES_SYSTEMS, sysname, s)) sys_free(s);
}

void sys_update_family_word(SystemRecord* s, uint32_t bits, uint32_t recompute) {
    // Equal words, including two zeros, change nothing. Otherwise a nonzero recompute rebuilds the
    // family from the RF elements and ignores bits, while a zero one adds bits to what is there:
    // 18 with bits 0x20 becomes 50.
    if (bits == recompute) return;
    if (recompute) {
        s->family = 0;
        for (int i = 0; i < s->nrf; ++i) s->family |= s->rf[i]->family;
    } else {
        s->family |= bits;
    }
}

// These getters answer 0 for a null system.
uint32_t sys_get_family_mask(const SystemRecord* s) { return s ? s->family : 0; }
int sys_get_port_count(const SystemRecord* s) { return s ? s->nports : 0; }
uint32_t sys_get_flags(const SystemRecord* s) { return s ? s->flags : 0; }
int sys_get_loop_word(const SystemRecord* s) { return s ? s->loop_word : 0; }
int sys_get_mixer_count(const SystemRecord* s) { return s ? s->nmixers : 0; }

// Both hooks may stay null; their callers test them before use.
void (*sys_release_analysis)(SystemRecord* s) = nullptr;
void (*sys_mark_rf_system)(SystemRecord* s, int top_level) = nullptr;

void sys_free(SystemRecord* s) {
    if (!s) return;
    // Goes first, while the elements and node records are still there.
    if (s->analysis && sys_release_analysis) sys_release_analysis(s);
    if (s->flags & SF_GROUP) {
        // An RF group owns only its arrays; its elements and node records are the mixed system's.
        eng_arena_or_heap_free(s->rf);
        eng_arena_or_heap_free(s->rf_labels);
        eng_arena_or_heap_free(s->node_records);
        eng_arena_or_heap_free(s);
        return;
    }
    // No reference may outlive the elements it writes to.
    static std::vector<void*> targets;
    // This list is static to keep its room, and freeing a subsystem below fills it anew, so it
    // must not be read after the references are dropped.
    targets.assign(s->rf, s->rf + s->nrf);
    targets.insert(targets.end(), s->func, s->func + s->nfunc);
    eq_drop_element_refs(s, targets.data(), static_cast<int>(targets.size()));
    if (targets.capacity() > 4096) std::vector<void*>().swap(targets);
    for (int i = 0; i < s->nrf; ++i) elt_free(s->rf[i]);
    for (int i = 0; i < s->nfunc; ++i) elt_free(s->func[i]);
    for (int i = 0; i < s->nsubs; ++i) sys_free(s->subs[i]);
    for (int i = 0; i < s->nnodes; ++i) sys_free_node(s->node_records[i]);
    for (void* array : {static_cast<void*>(s->node_records), static_cast<void*>(s->rf), static_cast<void*>(s->func),
                        static_cast<void*>(s->rf_labels), static_cast<void*>(s->func_labels),
                        static_cast<void*>(s->subs), static_cast<void*>(s->ports)})
        eng_arena_or_heap_free(array);
    eng_arena_or_heap_free(s);
}

void sys_free_record(void* s) { sys_free(static_cast<SystemRecord*>(s)); }

void sys_prepare_instances(SystemRecord* s) {
    if (!s) return;
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (e->cat_index != ELT_NEST_INDEX || !(e->flags & EF_NESTED_SYS) || !e->link) continue;
        auto* sub = static_cast<SystemRecord*>(e->link);
        // The first element that nests a system keeps the original, and later ones get a copy. If
        // three elements nest the same system, the second and third each end up with their own.
        if (!(sub->flags & SF_INSTANCE)) {
            sub->flags |= SF_INSTANCE;
            sys_prepare_instances(sub);
            continue;
        }
        // A system that is already private belongs to one element, so copying it again would gain
        // nothing.
        if (sub->flags & SF_PRIVATE || !sys_clone_hook) continue;
        // The private copy comes from the RF side, which owns the analysis state it duplicates.
        SystemRecord* copy = sys_clone_hook(sub);
        if (!copy) continue;
        copy->flags |= SF_PRIVATE;
        e->link = copy;
        // The copy is in no name table, so the element has to own it.
        e->owns_link = 1;
        // Goes down into the copy as well, so systems nested deeper are also told apart.
        sys_prepare_instances(copy);
    }
}

void sys_share_port_records(SystemRecord* s) {
    if (!s) return;
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (e->cat_index != ELT_NEST_INDEX || !(e->flags & EF_NESTED_SYS) || !e->link || !e->ports) continue;
        auto* sub = static_cast<SystemRecord*>(e->link);
        // Port p of the element stands for port p of the nested system. With an element on nodes 4
        // and 7 and nested ports 1 and 2, inner node 1 uses the analysis record of node 4, and
        // inner node 2 that of node 7. Run sys_prepare_instances first: if two elements still had
        // the same nested system, the second would redirect its ports away from the first.
        for (int p = 0; p < e->nodes && p < sub->nports; ++p) {
            NodeRecord* parent = e->ports[p].node;
            if (!parent) continue;
            for (int k = 0; k < sub->nnodes; ++k) {
                NodeRecord* inner = sub->node_records[k];
                // Skipping a node that already has the parent's record makes a repeated call
                // harmless.
                if (inner->number != sub->ports[p] || inner->analysis == parent->analysis) continue;
                // The record is shared, owned by the parent's node.
                if (!(inner->flags & NF_SHARED)) free_analysis(inner);
                inner->analysis = parent->analysis;
                inner->flags |= NF_SHARED;
            }
        }
        // Deeper levels come after this one, so they take over the record just shared and not one
        // that free_analysis has released.
        sys_share_port_records(sub);
    }
}
