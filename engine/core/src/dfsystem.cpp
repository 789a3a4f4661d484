/*
 * Turns a parsed system into a flow graph that can run, then runs it. df_check_system joins
 * connected RF elements into single blocks, splits nodes with several readers through fan-outs,
 * and walks the graph for a flow order and its feedback loops. Before a point, df_schedule_system
 * gives nested instances their own systems, ties their port wires together and settles the calling
 * order. df_execute then calls the blocks pass after pass, with batches in between at the top
 * level, until a pass produces nothing. State bits on elements and run_flags on systems carry the
 * outcome upwards, while the host callbacks, RF services and probe names are shared by the whole
 * file.
 */
#include "dfsystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dataflow.h"
#include "dfbatch.h"
#include "element.h"
#include "eltcat.h"
#include "sysmsg.h"
#include "system.h"

namespace {

// Both tables are kept by value and start empty. Each entry used here is tested before it is
// called, so a host may leave out what it does not need.
DfRunHost g_host{};
DfRfServices g_rf{};
// The position of a name in this list is the probe_number of its element, so names are appended
// and never reordered; df_clear_probe_names restarts the numbering at 0.
std::vector<std::string> g_probe_names;

std::string node_text(int node) { return std::to_string(node); }

bool is_nested(const ElementRecord* e) {
    return e->cat_index == ELT_NEST_INDEX && (e->flags & EF_NESTED_SYS) && e->link && (e->model_kind & MK_FUNCTIONAL);
}
bool is_rfsub(const ElementRecord* e) { return e->id == ELT_ID_RFSUB && e->link; }
// Valid after is_nested or is_rfsub has said yes: both test that the link is set, and the cast
// itself checks nothing.
SystemRecord* inner(const ElementRecord* e) { return static_cast<SystemRecord*>(e->link); }

// Ports are searched as well as the element nodes because insert_fanout writes fresh numbers into
// both; a new node must lie above every number in use, or two unrelated connections would merge.
int highest_node(const SystemRecord* s) {
    int h = sys_highest_node(s);
    for (int k = 0; k < s->nports; ++k) h = std::max(h, s->ports[k]);
    return h;
}

// The place in s->func, or -1 for an element that is not there. The search is linear and the
// answer goes stale as soon as func is reordered, which Walker::run and schedule both do.
int index_in(const SystemRecord* s, const ElementRecord* e) {
    for (int i = 0; i < s->nfunc; ++i)
        if (s->func[i] == e) return i;
    return -1;
}

bool port_at(const SystemRecord* s, int node) {
    for (int k = 0; k < s->nports; ++k)
        if (s->ports[k] == node) return true;
    return false;
}

// --- RF groups of a mixed system --------------------------------------------------------------

bool group_add_element(SystemRecord* g, ElementRecord* e, const char* label8) {
    // sys_append has already raised nrf when the label is stored, hence nrf - 1; element and label
    // must stay at the same index.
    if (!sys_append(g->rf, g->nrf, e) || !sys_append_label(g->rf_labels, g->nrf - 1, label8)) return false;
    g->family |= e->family;
    for (int k = 0; k < e->nodes && e->ports; ++k) {
        NodeRecord* n = e->ports[k].node;
        // Elements of one group share nodes, so a node already recorded is passed over; each
        // appears once in node_records.
        if (!n || std::find(g->node_records, g->node_records + g->nnodes, n) != g->node_records + g->nnodes) continue;
        if (!sys_append(g->node_records, g->nnodes, n)) return false;
    }
    return true;
}

// Every RF element reachable from a node through shared nodes forms one group, run by an
// RF-subsystem element whose inputs are the group's nodes driven by blocks and whose outputs are
// its nodes read by blocks.
bool group_rf(SystemRecord* s) {
    // Shared by all the starting nodes, so that a node reached from an earlier start does not open
    // a second group for the same circuit.
    std::vector<NodeRecord*> visited;
    auto seen = [&](NodeRecord* n) { return std::find(visited.begin(), visited.end(), n) != visited.end(); };
    for (int start = 0; start < s->nnodes; ++start) {
        NodeRecord* first = s->node_records[start];
        if (seen(first)) continue;
        visited.push_back(first);
        auto* g = static_cast<SystemRecord*>(eng_calloc(1, sizeof(SystemRecord)));
        if (!g) return false;
        g->flags = SF_RF | SF_GROUP;
        // The search spreads breadth first: each round takes the elements at the nodes of the
        // front, and their nodes not yet visited become the next front. It ends when a round finds
        // no new node.
        std::vector<NodeRecord*> front{first};
        bool ok = true;
        while (!front.empty() && ok) {
            std::vector<NodeRecord*> next;
            for (NodeRecord* n : front)
                for (int c = 0; c < n->nconn && ok; ++c) {
                    ElementRecord* e = n->conn[c].element;
                    // An element is met once from each of its nodes, so one already in the group
                    // is skipped.
                    if (!e || std::find(g->rf, g->rf + g->nrf, e) != g->rf + g->nrf) continue;
                    int at = -1;
                    for (int i = 0; i < s->nrf; ++i)
                        if (s->rf[i] == e) at = i;
                    ok = group_add_element(g, e, at >= 0 && s->rf_labels ? s->rf_labels + 8 * at : "        ");
                    for (int k = 0; k < e->nodes && e->ports; ++k) {
                        NodeRecord* m = e->ports[k].node;
                        if (!m || seen(m)) continue;
                        visited.push_back(m);
                        next.push_back(m);
                    }
                }
            front.swap(next);
        }
        // A node without elements leaves an empty group, which is dropped without error; a failed
        // append ends the whole grouping.
        if (!ok || g->nrf == 0) {
            sys_free(g);
            if (!ok) return false;
            continue;
        }
        if (g_rf.collect_ports) g_rf.collect_ports(g);
        // Once appended, the group belongs to s->subs. The failure paths below therefore free the
        // new element and leave the group where it is.
        if (!sys_append(s->subs, s->nsubs, g)) {
            sys_free(g);
            return false;
        }
        auto* e = static_cast<ElementRecord*>(eng_calloc(1, sizeof(ElementRecord)));
        if (!e) return false;
        e->id = ELT_ID_RFSUB;
        e->cat_index = -1;
        e->model_kind = MK_FUNCTIONAL;
        e->flags = EF_RF_SUBSYSTEM | EF_REAL_IN | EF_COMPLEX_IN | EF_COMPLEX_OUT;
        e->family = g->family;
        e->link = g;
        e->line = g->rf[0]->line;
        e->visit = static_cast<int32_t*>(eng_calloc(2, sizeof(int32_t)));
        if (!e->visit) {
            elt_free(e);
            return false;
        }
        // The ports are built from the linked group before the wires are allocated, as
        // df_element_read does for nested elements; the wires depend on the numbers of inputs and
        // outputs.
        blk_build_rfsub_ports(e);
        blk_alloc_wires(e);
        if (!sys_append(s->func, s->nfunc, e) || !sys_append_label(s->func_labels, s->nfunc - 1, "RFSUBSYS")) {
            // The element may have been appended and its label refused. The count is then taken
            // back, so that func does not keep a pointer to the element freed next.
            if (s->nfunc > 0 && s->func[s->nfunc - 1] == e) --s->nfunc;
            elt_free(e);
            return false;
        }
    }
    return true;
}

// --- Fan-out insertion --------------------------------------------------------------------------

struct Pin {
    ElementRecord* e;
    int index;
};

// Here kinds holds the sample kinds that every pin at the node accepts. Where several remain one
// is picked, in the order complex, real, INT2, INT1. The last return also catches 0, but examine()
// has reported that case before a fan-out is made.
uint32_t fanout_flags(uint32_t kinds) {
    if (kinds & WF_COMPLEX) return EF_COMPLEX_IN | EF_COMPLEX_OUT;
    if (kinds & WF_REAL) return EF_REAL_IN | EF_REAL_OUT;
    if (kinds & WF_INT2) return EF_INT2_IN | EF_INT2_OUT;
    return EF_INT1_IN | EF_INT1_OUT;
}

// Puts one block between a node and its readers: the driver keeps the node, and each reader gets a
// fresh one. If node 5 is read by two elements and the highest node is 9, the fan-out gets nodes
// 5, 10, 11 and the readers move to 10 and 11.
bool insert_fanout(SystemRecord* s, int node, const std::vector<Pin>& consumers, int port_entries, uint32_t kinds) {
    const int nout = static_cast<int>(consumers.size()) + port_entries;
    auto* f = static_cast<ElementRecord*>(eng_calloc(1, sizeof(ElementRecord)));
    if (!f) return false;
    f->nodes = 1 + nout;
    if (f->nodes > 2) f->node_array = static_cast<int32_t*>(eng_calloc(f->nodes, sizeof(int32_t)));
    f->visit = static_cast<int32_t*>(eng_calloc(f->nodes > 2 ? f->nodes : 2, sizeof(int32_t)));
    if ((f->nodes > 2 && !f->node_array) || !f->visit) {
        elt_free(f);
        return false;
    }
    f->id = ELT_ID_FANOUT;
    f->cat_index = -1;
    f->model_kind = MK_FUNCTIONAL;
    f->inputs = 1;
    f->outputs = nout;
    f->flags = fanout_flags(kinds);
    f->line = consumers.empty() ? 0 : consumers[0].e->line;
    int32_t* nd = elt_nodes(f);
    nd[0] = node;
    // Taken before any pin is rewritten and before the fan-out joins func; from here the numbers
    // are counted up locally, without another search.
    int next = highest_node(s);
    int k = 1;
    for (const Pin& c : consumers) {
        const int fresh = ++next;
        nd[k++] = fresh;
        elt_nodes(c.e)[c.index] = fresh;
        // The input's wire carries the node number too and has to follow the pin.
        if (DataflowWire* w = blk_in(c.e, c.index)) w->node = fresh;
    }
    // A driven port that names the node moves to an output of its own. For a port that feeds the
    // system, port_entries is 0, so k has already reached f->nodes and the port keeps the original
    // node, which now drives the fan-out.
    for (int p = 0; p < s->nports && k < f->nodes; ++p)
        if (s->ports[p] == node) {
            const int fresh = ++next;
            nd[k++] = fresh;
            s->ports[p] = fresh;
        }
    blk_alloc_wires(f);
    if (!sys_append(s->func, s->nfunc, f) || !sys_append_label(s->func_labels, s->nfunc - 1, "NODE    ")) {
        if (s->nfunc > 0 && s->func[s->nfunc - 1] == f) --s->nfunc;
        elt_free(f);
        return false;
    }
    return true;
}

// Examines each node that an element drives or a port names, once, and stops at the first error.
// It returns nothing: the caller compares eng_parse_errors before and after.
void insert_fanouts(SystemRecord* s, const char* name) {
    std::vector<int> examined;
    auto examine = [&](int node) {
        if (node <= 0 || std::find(examined.begin(), examined.end(), node) != examined.end()) return true;
        examined.push_back(node);
        std::vector<Pin> outs, ins;
        // Starts with every kind allowed, and each pin at the node strikes out what it does not
        // support. If a real-or-complex output meets a real input, real is left; if nothing is
        // left, the pins cannot be connected.
        uint32_t kinds = WF_KINDS;
        bool both = false;
        const int n = s->nfunc;
        for (int i = 0; i < n; ++i) {
            ElementRecord* e = s->func[i];
            bool has_in = false, has_out = false;
            for (int k = 0; k < e->inputs; ++k)
                if (elt_nodes(e)[k] == node) {
                    ins.push_back({e, k});
                    if (const DataflowWire* w = blk_in(e, k)) kinds &= w->flags;
                    has_in = true;
                }
            for (int k = 0; k < e->outputs; ++k)
                if (elt_nodes(e)[e->inputs + k] == node) {
                    outs.push_back({e, k});
                    if (const DataflowWire* w = blk_out(e, k)) kinds &= w->flags;
                    has_out = true;
                }
            // True for an element that reads its own output directly. Such a node gets a fan-out
            // even with a single reader, so that the input and the output of the element end up on
            // different nodes.
            both |= has_in && has_out;
        }
        kinds &= WF_KINDS;
        const std::string nn = node_text(node);
        if (outs.size() >= 2) {
            eng_parse_line = outs[1].e->line;
            SysReportParseMessage(EM_MULTIPLE_OUTPUTS, SYSMSG_KIND_ERROR, nn.c_str(), name, nullptr);
            return false;
        }
        if (kinds == 0) {
            // With no pin at the node kinds would still be full, so a zero means that at least one
            // of the two lists has an entry and the index is valid.
            eng_parse_line = (outs.empty() ? ins[0] : outs[0]).e->line;
            SysReportParseMessage(EM_NODE_TYPES, SYSMSG_KIND_ERROR, nn.c_str(), name, nullptr);
            return false;
        }
        int port_entries = 0;
        // Ports count as readers when an element drives the node. Without a driver the port is
        // itself the source of the samples, and counting it would give the fan-out an output that
        // leads back to its own input.
        if (!outs.empty())
            for (int p = 0; p < s->nports; ++p) port_entries += s->ports[p] == node;
        if (static_cast<int>(ins.size()) + port_entries > 1 || both)
            if (!insert_fanout(s, node, ins, port_entries, kinds)) return false;
        return true;
    };
    // Taken before the loop, so the fan-outs appended on the way are not visited as elements.
    // Their fresh port nodes are still examined below, where one driver and one port entry add up
    // to 1 and nothing is inserted.
    const int n = s->nfunc;
    for (int i = 0; i < n; ++i) {
        ElementRecord* e = s->func[i];
        for (int k = 0; k < e->outputs; ++k)
            if (!examine(elt_nodes(e)[e->inputs + k])) return;
    }
    for (int p = 0; p < s->nports; ++p)
        if (!examine(s->ports[p])) return;
}

// --- The flow order ---------------------------------------------------------------------------------

struct Walker {
    SystemRecord* s;
    const char* name;
    // Indexed like s->func, which therefore must not be reordered until run() has finished its
    // walks.
    std::vector<bool> placed;
    std::vector<ElementRecord*> order;
    bool failed = false;

    int at(const ElementRecord* e) const { return index_in(s, e); }
    void place(ElementRecord* e) {
        const int i = at(e);
        if (i < 0 || placed[i]) return;
        placed[i] = true;
        order.push_back(e);
    }
    static bool unconsumed_inputs(const ElementRecord* e) {
        for (int k = 0; k < e->inputs; ++k)
            if (e->visit[k] > 0) return true;
        return false;
    }
    static bool any_unconsumed(const ElementRecord* e) {
        for (int k = 0; k < e->nodes; ++k)
            if (e->visit[k] > 0) return true;
        return false;
    }
    // Returns an index into visit (the inputs come first, so output k is inputs + k), or -1 when
    // each output has been followed.
    static int next_output(const ElementRecord* e) {
        for (int k = 0; k < e->outputs; ++k)
            if (e->visit[e->inputs + k] > 0) return e->inputs + k;
        return -1;
    }
    static int consumed_outputs(const ElementRecord* e) {
        int n = 0;
        for (int k = 0; k < e->outputs; ++k) n += e->visit[e->inputs + k] <= 0;
        return n;
    }
    // Without an element to blame, eng_parse_line stays as the caller set it.
    void broken(int node, const ElementRecord* via) {
        if (via) eng_parse_line = via->line;
        SysReportParseMessage(EM_CHAIN_BROKEN, SYSMSG_KIND_ERROR, name, node_text(node).c_str(), nullptr);
        failed = true;
    }
    // A port node that an element drives is where samples leave the system, so a walk ends there
    // instead of looking for a reader.
    bool output_port(int node) const {
        if (!port_at(s, node)) return false;
        for (int i = 0; i < s->nfunc; ++i) {
            const ElementRecord* e = s->func[i];
            for (int k = 0; k < e->outputs; ++k)
                if (elt_nodes(e)[e->inputs + k] == node) return true;
        }
        return false;
    }

    // Follows one connection at a time from a node to its reader and on to that reader's output.
    // Elements with three or more nodes that still have connections open go on a stack, and when a
    // chain ends the newest of them supplies the next node. The visit marks outlast the call, so a
    // walk from a later start completes what earlier ones left.
    void walk(int start) {
        int cur = start;
        ElementRecord* from = nullptr;
        std::vector<ElementRecord*> stack;
        for (;;) {
            bool stop = output_port(cur);
            ElementRecord* consumer = nullptr;
            int input = -1;
            bool found = false;
            for (int i = 0; i < s->nfunc && !stop; ++i) {
                ElementRecord* e = s->func[i];
                if (placed[i]) continue;
                // A source reads nothing, so it cannot be the consumer; its pins at this node are
                // ticked off, and a source with several outputs is placed once each has been
                // reached.
                if (e->flags & EF_SOURCE) {
                    for (int k = 0; k < e->nodes; ++k)
                        if (e->visit[k] == cur) e->visit[k] = 0;
                    if (!any_unconsumed(e)) place(e);
                    continue;
                }
                for (int k = 0; k < e->inputs; ++k) {
                    if (e->visit[k] != cur) continue;
                    // A second reader of one node is an error at this stage, because
                    // insert_fanouts has already given the readers of a driven node separate
                    // nodes.
                    if (found) {
                        eng_parse_line = e->line;
                        SysReportParseMessage(EM_ILLEGAL_BRANCH, SYSMSG_KIND_ERROR, name, node_text(cur).c_str(),
                                              nullptr);
                        broken(cur, nullptr);
                        return;
                    }
                    found = true;
                    consumer = e;
                    input = k;
                    break;
                }
            }
            // A chain ends at a sink. With several inputs the sink is placed by the walk that
            // reaches its last one.
            if (consumer && (consumer->flags & EF_SINK)) {
                for (int k = 0; k < consumer->nodes; ++k)
                    if (consumer->visit[k] == cur) consumer->visit[k] = 0;
                if (!any_unconsumed(consumer)) place(consumer);
                stop = true;
            } else if (consumer) {
                // The element is on the stack, so this walk has been through it and has come back:
                // a feedback loop. Both ends of the closing connection are marked; propagate_loops
                // later carries the mark downstream.
                if (std::find(stack.begin(), stack.end(), consumer) != stack.end()) {
                    consumer->flags |= EF_LOOP;
                    if (from) from->flags |= EF_LOOP;
                    s->flags |= SF_FEEDBACK;
                }
                // Whether this is the first input of the element to be reached. It has to be
                // worked out before the next statement clears the input, after which the answer
                // would always be no.
                const bool first = [&] {
                    for (int k = 0; k < consumer->inputs; ++k)
                        if (consumer->visit[k] <= 0) return false;
                    return true;
                }();
                consumer->visit[input] = 0;
                int next = 0;
                bool waiting = false;
                // One pin in and one out: the other pin is 1 - input, and the walk goes straight
                // through.
                if (consumer->nodes == 2) {
                    const int other = 1 - input;
                    next = consumer->visit[other];
                    consumer->visit[other] = 0;
                } else if (first) {
                    // The walk leaves through the first output without waiting for the other
                    // inputs. That is how a loop is found, but it can also place a block ahead of
                    // the adder that feeds it; schedule() settles the final calling order.
                    const int k = next_output(consumer);
                    if (k >= 0) {
                        next = consumer->visit[k];
                        consumer->visit[k] = 0;
                    }
                } else {
                    // A later input of an element whose first visit already went on downstream:
                    // the chain ends here, and any outputs left are taken from the stack.
                    waiting = true;
                }
                // Tells whether the element still has something to follow. A fan-out with nodes 5,
                // 10, 11 entered at 5 leaves through 10 with visit {0, 0, 11}: one output is used
                // and one is open, so it is pushed, and the walk returns to it for 11.
                const bool open =
                    unconsumed_inputs(consumer) || (next_output(consumer) >= 0 && consumed_outputs(consumer) <= 1);
                if (consumer->nodes >= 3 && !waiting && open &&
                    std::find(stack.begin(), stack.end(), consumer) == stack.end())
                    stack.push_back(consumer);
                // Placed on the arrival that uses up the last input; place() ignores an element
                // that already has its position.
                if (!unconsumed_inputs(consumer)) place(consumer);
                from = consumer;
                if (next > 0) {
                    cur = next;
                    continue;
                }
                stop = true;
            } else if (!stop) {
                // No element reads this node and it is not an output port, so the samples would go
                // nowhere.
                broken(cur, from);
                return;
            }
            // The walk stopped: the newest branching element goes on from its next output.
            bool resumed = false;
            while (!stack.empty()) {
                ElementRecord* top = stack.back();
                const int k = next_output(top);
                if (k >= 0) {
                    cur = top->visit[k];
                    top->visit[k] = 0;
                    from = top;
                    resumed = true;
                    break;
                }
                stack.pop_back();
            }
            if (!resumed) return;
        }
    }

    // Sets up the visit marks, walks from each start, and then either rewrites s->func in the
    // order found or reports an element that was not reached.
    void run() {
        const int n = s->nfunc;
        placed.assign(n, false);
        for (int i = 0; i < n; ++i) {
            ElementRecord* e = s->func[i];
            for (int k = 0; k < e->nodes; ++k) e->visit[k] = elt_nodes(e)[k];
        }
        std::vector<int> starts;
        auto add_start = [&](int node) {
            if (node > 0 && std::find(starts.begin(), starts.end(), node) == starts.end()) starts.push_back(node);
        };
        // Sources come first, then the ports that feed the system. A port node with both a reader
        // and a driver is internal or an output and starts nothing.
        for (int i = 0; i < n; ++i)
            if (s->func[i]->flags & EF_SOURCE)
                for (int k = 0; k < s->func[i]->nodes; ++k) add_start(elt_nodes(s->func[i])[k]);
        for (int p = 0; p < s->nports; ++p) {
            const int node = s->ports[p];
            bool feeds = false, driven = false;
            for (int i = 0; i < n; ++i) {
                const ElementRecord* e = s->func[i];
                for (int k = 0; k < e->nodes; ++k)
                    if (elt_nodes(e)[k] == node) (k < e->inputs ? feeds : driven) = true;
            }
            if (feeds && !driven) add_start(node);
        }
        if (starts.empty()) {
            SysReportParseMessage(EM_NO_SOURCES, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
            failed = true;
            return;
        }
        for (int node : starts) {
            walk(node);
            if (failed) return;
        }
        // Some element was not reached. The first pass looks for a fan-out with an open
        // connection, which gets the message about connections; the second takes any other
        // unplaced element and reports a broken chain.
        if (static_cast<int>(order.size()) < n) {
            const ElementRecord* culprit = nullptr;
            int node = 0;
            for (int pass = 0; pass < 2 && !culprit; ++pass)
                for (int i = 0; i < n && !culprit; ++i) {
                    const ElementRecord* e = s->func[i];
                    if (placed[i] || (pass == 0 && e->id != ELT_ID_FANOUT)) continue;
                    for (int k = 0; k < e->nodes; ++k)
                        if (e->visit[k] > 0) {
                            culprit = e;
                            node = e->visit[k];
                            if (pass == 0) {
                                eng_parse_line = e->line;
                                SysReportParseMessage(EM_CONNECTIONS, SYSMSG_KIND_ERROR, name, node_text(node).c_str(),
                                                      nullptr);
                                failed = true;
                            }
                            break;
                        }
                }
            if (!failed) {
                // An unplaced element may have no open pin left; the first one then supplies the
                // line, and the node is reported as 0.
                if (!culprit)
                    for (int i = 0; i < n && !culprit; ++i)
                        if (!placed[i]) culprit = s->func[i];
                eng_parse_line = culprit ? culprit->line : eng_parse_line;
                broken(node, nullptr);
            }
            return;
        }
        std::vector<char> labels(8 * n);
        // The labels are collected before func is rewritten, since df_label finds a label through
        // the element's index in func. The other way round, elements would pick up each other's
        // labels.
        for (int i = 0; i < n; ++i) std::memcpy(labels.data() + 8 * i, df_label(s, order[i]), 8);
        for (int i = 0; i < n; ++i) s->func[i] = order[i];
        if (s->func_labels) std::memcpy(s->func_labels, labels.data(), 8 * n);
    }
};

// Producers, the loop marks carried downstream, and the joined wires.
void propagate_loops(SystemRecord* s, const char* name) {
    const int n = s->nfunc;
    for (int i = 0; i < n; ++i) {
        ElementRecord* e = s->func[i];
        for (int k = 0; k < e->inputs && e->producers; ++k) {
            const int node = elt_nodes(e)[k];
            e->producers[k] = nullptr;
            for (int j = 0; j < n && !e->producers[k]; ++j) {
                ElementRecord* p = s->func[j];
                for (int o = 0; o < p->outputs; ++o)
                    if (elt_nodes(p)[p->inputs + o] == node) {
                        e->producers[k] = p;
                        break;
                    }
            }
        }
    }
    // A round carries a mark at least one element further, and a path without repeats has fewer
    // than n steps, so n rounds reach everything downstream of a loop.
    for (int round = 0; round < n; ++round)
        for (int i = 0; i < n; ++i) {
            ElementRecord* e = s->func[i];
            for (int k = 0; k < e->inputs && e->producers; ++k)
                if (e->producers[k] && (e->producers[k]->flags & EF_LOOP)) e->flags |= EF_LOOP;
        }
    for (int i = 0; i < n; ++i) blk_check_node_types(s->func[i], name);
}

// --- Nested instances ---------------------------------------------------------------------------------

SystemRecord* clone_system(const SystemRecord* s);

// Gives each nested element a system of its own. The first user of a definition takes it as it
// stands and flags it SF_INSTANCE; each later one gets a clone. Three elements naming one
// definition thus use the original and two copies. Sharing would not work, since the state of the
// inner elements and the wires set by bind_ports belong to one instance.
void expand(SystemRecord* s) {
    for (int i = 0; i < s->nfunc; ++i) {
        ElementRecord* e = s->func[i];
        if (!is_nested(e)) continue;
        SystemRecord* sub = inner(e);
        // The element already has its private system, as nested elements inside a clone do, so
        // there is nothing to copy at this level.
        if (e->owns_link) {
            expand(sub);
        } else if (!(sub->flags & SF_INSTANCE)) {
            sub->flags |= SF_INSTANCE;
            expand(sub);
        } else if (SystemRecord* copy = clone_system(sub)) {
            e->link = copy;
            e->owns_link = 1;
            expand(copy);
        }
    }
}

// Copies a system with its elements and, recursively, the systems nested in it. Returns null on
// failure, with everything built so far freed.
SystemRecord* clone_system(const SystemRecord* s) {
    auto* c = static_cast<SystemRecord*>(eng_calloc(1, sizeof(SystemRecord)));
    if (!c) return nullptr;
    *c = *s;
    // The structure copy left c pointing at the arrays of s. They are dropped before anything can
    // fail, because sys_free(c) would otherwise release memory that s still uses.
    c->nrf = c->nfunc = c->nsubs = c->nnodes = c->nports = 0;
    c->rf = c->func = nullptr;
    c->rf_labels = c->func_labels = nullptr;
    c->subs = nullptr;
    c->ports = nullptr;
    c->node_records = nullptr;
    c->analysis = c->probes = nullptr;
    c->flags = (c->flags | SF_PRIVATE) & ~SF_INSTANCE;
    c->run_flags = 0;
    bool ok = true;
    for (int k = 0; k < s->nports && ok; ++k) ok = sys_append(c->ports, c->nports, s->ports[k]);
    for (int i = 0; i < s->nfunc && ok; ++i) {
        ElementRecord* e = blk_clone_element(s->func[i]);
        ok = e && sys_append(c->func, c->nfunc, e) &&
             sys_append_label(c->func_labels, c->nfunc - 1, df_label(s, s->func[i]));
        if (!ok) {
            // Freed here when it did not get into c->func; one that did is left to sys_free(c), so
            // that it is not freed twice.
            if (e && (c->nfunc == 0 || c->func[c->nfunc - 1] != e)) elt_free(e);
            break;
        }
        // The copied link still points at the system of the original, so ownership is cleared
        // first and set again once a nested element has its own clone.
        e->owns_link = 0;
        if (is_nested(e)) {
            SystemRecord* sub = clone_system(inner(e));
            e->link = sub;
            e->owns_link = sub != nullptr;
            ok = sub != nullptr;
        }
    }
    if (ok) {
        for (int i = 0; i < c->nfunc; ++i) {
            const ElementRecord* from = s->func[i];
            ElementRecord* to = c->func[i];
            for (int k = 0; k < from->inputs && from->producers && to->producers; ++k) {
                // Producers point at elements of s and are carried over by position: s->func[3]
                // becomes c->func[3]. This needs the whole list, so it waits until each element
                // has been cloned in the same order.
                const int j = from->producers[k] ? index_in(s, from->producers[k]) : -1;
                to->producers[k] = j >= 0 ? c->func[j] : nullptr;
            }
        }
        for (int i = 0; i < c->nfunc; ++i) blk_check_node_types(c->func[i], "");
    }
    if (!ok) {
        sys_free(c);
        return nullptr;
    }
    return c;
}

// A nested element's wires serve the inner elements at the system's port nodes.
void bind_ports(SystemRecord* s) {
    for (int i = 0; i < s->nfunc; ++i) {
        ElementRecord* e = s->func[i];
        if (!is_nested(e)) continue;
        SystemRecord* sub = inner(e);
        // One entry more than there are ports, so that data() is usable for a system without any.
        std::vector<int32_t> in(sub->nports + 1), out(sub->nports + 1);
        const int ni = sys_list_input_nodes(sub, in.data()), no = sys_list_output_nodes(sub, out.data());
        for (int pass = 0; pass < 2; ++pass) {
            const bool input = pass == 0;
            // Ports are matched to pins by position, and the shorter of the two lists decides how
            // many are bound.
            const int n = input ? std::min(ni, e->inputs) : std::min(no, e->outputs);
            for (int p = 0; p < n; ++p) {
                DataflowWire* w = input ? blk_in(e, p) : blk_out(e, p);
                const int node = input ? in[p] : out[p];
                for (int j = 0; j < sub->nfunc; ++j) {
                    ElementRecord* x = sub->func[j];
                    const int first = input ? 0 : x->inputs, count = input ? x->inputs : x->outputs;
                    DataflowWire** slots = input ? x->in_wires : x->out_wires;
                    for (int k = 0; k < count && slots; ++k) {
                        if (elt_nodes(x)[first + k] != node) continue;
                        // The inner element now works on the outer wire itself, so samples cross
                        // the border of the nested system without being copied.
                        slots[k] = w;
                    }
                }
            }
        }
        // Goes from the outside in. An inner element that is itself nested has just received the
        // outer wire in its slots, and this call hands it on; in the reverse order the deepest
        // elements would stay on wires that are then replaced.
        bind_ports(sub);
    }
}

// Builds the calling order in place: the first pos entries of func are settled, and each sweep
// moves forward the elements that can follow them. Returns 0 on success and at once when the
// system was scheduled before, else 1.
int schedule(SystemRecord* s) {
    if (s->run_flags & SR_SCHEDULED) return 0;
    const int n = s->nfunc;
    int pos = 0, relax = 0;
    while (pos < n) {
        bool placed_any = false;
        for (int i = pos; i < n; ++i) {
            ElementRecord* e = s->func[i];
            // Sources need nothing before them. The others wait until blk_check_input_kinds
            // accepts their inputs, and are tried again in the next sweep if it refuses.
            if (!((e->flags & EF_SOURCE) || blk_check_input_kinds(e, &relax))) continue;
            if (is_nested(e)) {
                // Nested systems are scheduled when their element's turn comes, after its inputs
                // have been accepted. The outcome is read from the flags, so a failure inside
                // fails the outer system too.
                schedule(inner(e));
                if (inner(e)->run_flags & SR_SCHED_FAILED) {
                    s->run_flags |= SR_SCHED_FAILED;
                    return 1;
                }
            } else if (is_rfsub(e) && g_rf.check_multichannel) {
                g_rf.check_multichannel(inner(e));
                if (inner(e)->run_flags & SR_SCHED_FAILED) {
                    s->run_flags |= SR_SCHED_FAILED;
                    return 1;
                }
            }
            // Moves the element (and its label) to the current position, keeping the others' order.
            char label[8];
            // Saved before anything moves: df_label looks the element up by position, and the
            // shift below overwrites its slot. With A B C D, pos 1 and i 3, the result is A D B C,
            // for elements and labels alike.
            std::memcpy(label, df_label(s, e), 8);
            for (int k = i; k > pos; --k) s->func[k] = s->func[k - 1];
            s->func[pos] = e;
            if (s->func_labels) {
                std::memmove(s->func_labels + 8 * (pos + 1), s->func_labels + 8 * pos,
                             8 * static_cast<size_t>(i - pos));
                std::memcpy(s->func_labels + 8 * pos, label, 8);
            }
            // Marks the outputs as coming from a placed element, before the rest of the sweep
            // looks at the elements they feed.
            for (int o = 0; o < e->outputs; ++o)
                if (DataflowWire* w = blk_out(e, o)) w->flags |= WF_PLACED;
            e->state |= ST_PLACED;
            ++pos;
            placed_any = true;
        }
        if (placed_any) continue;
        // A sweep that placed nothing would repeat itself, so without feedback the search ends. In
        // a loop some element has to go before its input is ready: relax is raised for the next
        // sweep, and the search gives up when it reaches 3.
        if (!(s->flags & SF_FEEDBACK) || ++relax >= 3) break;
    }
    // SR_SCHEDULED survives df_prepare_system, so later points keep this order.
    s->run_flags |= pos == n ? SR_SCHEDULED : SR_SCHED_FAILED;
    return pos == n ? 0 : 1;
}

// --- Probes ------------------------------------------------------------------------------------------

struct Registrar {
    std::vector<std::string> path;
    bool failed = false;

    void add(ElementRecord* e, const char* label, SystemRecord* owner) {
        std::vector<const char*> names;
        // Starts at 1 to leave out the name of the top system: a probe inside X1, itself inside
        // the main system, is qualified by X1 alone.
        for (size_t k = 1; k < path.size(); ++k) names.push_back(path[k].c_str());
        blk_probe_qualified_name(e, label, names.data(), static_cast<int>(names.size()));
        const std::string q = e->probe ? e->probe : "";
        // The qualified name identifies a probe, so a repeated one is reported and ends the
        // registration.
        if (std::find(g_probe_names.begin(), g_probe_names.end(), q) != g_probe_names.end()) {
            SysReportMessage(EM_PROBE_TWICE, e->line, SYSMSG_KIND_ERROR, q.c_str(), nullptr, nullptr);
            failed = true;
            return;
        }
        e->probe_number = static_cast<int32_t>(g_probe_names.size());
        g_probe_names.push_back(q);
        e->state |= ST_PROBE_FIRST;
        owner->flags |= SF_PROBES;
        ++owner->nprobes;
    }

    void walk(SystemRecord* s) {
        // Counted afresh, so that registering the same system for another run does not add to the
        // old count.
        s->nprobes = 0;
        for (int i = 0; i < s->nfunc && !failed; ++i) {
            ElementRecord* e = s->func[i];
            // Labels are eight characters without a terminator, hence the ninth.
            char label[9];
            std::memcpy(label, df_label(s, e), 8);
            label[8] = 0;
            if (is_nested(e)) {
                path.emplace_back(label);
                walk(inner(e));
                path.pop_back();
            } else if (is_rfsub(e)) {
                SystemRecord* g = inner(e);
                for (int k = 0; k < g->nrf && !failed; ++k) {
                    ElementRecord* r = g->rf[k];
                    if (!(r->flags & EF_PROBE) || !r->probe) continue;
                    char rl[9] = "        ";
                    if (g->rf_labels) std::memcpy(rl, g->rf_labels + 8 * k, 8);
                    // Probes inside an RF group are counted for the system that contains the RF
                    // subsystem, not for the group.
                    add(r, rl, s);
                }
            } else if ((e->flags & EF_PROBE) && e->probe) {
                add(e, label, s);
            }
        }
    }
};

// --- The execution loop --------------------------------------------------------------------------------

std::string subject(const SystemRecord* s, const ElementRecord* e) {
    const char* l = df_label(s, e);
    if (std::strncmp(l, "RFSUBSYS", 8) == 0) return "RF subsystem";
    std::string name(l, 8);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return "element " + name;
}

// The code must be a single state bit, since the switch compares whole values; stopped_by picks
// one out of a combined state before calling. Codes without a case of their own give the general
// processing message.
void runtime_report(const SystemRecord* s, const ElementRecord* e, const char* path, uint32_t code) {
    if (e->id == ELT_ID_FANOUT) {
        // A fan-out has no statement of its own: its consumers stand for it.
        for (int i = 0; i < s->nfunc; ++i) {
            const ElementRecord* c = s->func[i];
            for (int k = 0; k < c->inputs && c->producers; ++k)
                if (c->producers[k] == e) {
                    runtime_report(s, c, path, code);
                    break;
                }
        }
        return;
    }
    int number = EM_PROCESSING;
    switch (code) {
    case ST_RATE_MISMATCH: number = EM_RATE_MISMATCH; break;
    case ST_CARRIER_MISMATCH: number = EM_CARRIER_MISMATCH; break;
    case ST_WAITING: number = EM_FEW_SAMPLES; break;
    case ST_NO_MEMORY: number = EM_ELEMENT_MEMORY; break;
    case ST_INPUT_TOO_LARGE: number = EM_INPUT_TOO_LARGE; break;
    case ST_OUTPUT_FULL: number = EM_OUTPUT_FULL; break;
    default: break;
    }
    const std::string who = subject(s, e), max = std::to_string(blk_max_block());
    SysReportMessage(number, e->line, SYSMSG_KIND_SEVERITY, who.c_str(), path,
                     (number == EM_INPUT_TOO_LARGE || number == EM_OUTPUT_FULL) ? max.c_str() : nullptr);
}

// Without a callback the answer is 0 and the run goes to its end.
int poll_stop() { return g_host.stop_poll && g_host.stop_poll(); }

// A built-in block as the loop runs it: its routine and wires, gathered once for the point.
struct Step;
typedef bool (*StepCall)(const Step& step, uint32_t st);
struct Step {
    ElementRecord* e;
    BlkRoutine routine;  // null: a nested system, a user model or no routine (blk_calc)
    DataflowWire* const* in;
    DataflowWire* const* out;
    int32_t inputs, outputs;
    bool source;
    StepCall call;  // call_block for the element's numbers of inputs and outputs
};

// A block that has produced and whose inputs are all empty (none ended) could only wait, so the
// loop does not call it; checked before the call glue is reached.
inline bool idle(const Step& step, uint32_t st) {
    // A block that has not produced yet must be called even without samples, and a source has no
    // inputs to wait for.
    if ((st & ST_FRESH) || step.inputs == 0 || !step.in) return false;
    for (int k = 0; k < step.inputs; ++k) {
        const DataflowWire* w = step.in[k];
        // A missing wire leaves the decision to the call. A wire marked as ended also forces it,
        // because the block has to see the end even though no samples are left.
        if (!w || w->count != 0 || (w->flags & WF_END)) return false;
    }
    return true;
}

// One call of a built-in block with the glue around it; false when it was not called. NI and NO are the numbers of inputs and outputs when they are small (every wire then
// present), else -1.
template <int NI, int NO>
bool call_block(const Step& step, uint32_t st) {
    constexpr bool kSmall = NI >= 0;
    const int ni = kSmall ? NI : step.inputs, no = kSmall ? NO : step.outputs;
    DataflowWire* const* in = step.in;
    DataflowWire* const* out = step.out;
    for (int k = 0; k < ni; ++k)
        if (DataflowWire* w = in[k]; kSmall || w) w->saved = w->count;
    ElementRecord* e = step.e;
    // A block called for the first time before an input rate is known is put off. ST_FIRST_CALL
    // stays set, so the next pass tries again.
    if ((st & (ST_ACTIVE | ST_FIRST_CALL)) == ST_FIRST_CALL && blk_input_rate_missing(e)) return false;
    for (int k = 0; k < no; ++k)
        if (DataflowWire* w = out[k]; kSmall || w) w->saved = w->count;
    step.routine(e);
    if (st & ST_FIRST_CALL) e->state &= ~ST_FIRST_CALL;
    for (int k = 0; k < ni; ++k) {
        DataflowWire* w = in[k];
        // Samples left after a partial read need the shift. With 100 on the wire before the call
        // and 36 after it, 36 remain to be moved; at 0 nothing is left, and at 100 nothing was
        // read.
        if ((kSmall || w) && w->count != 0 && w->count != w->saved) blk_shift_wire(w);
    }
    for (int k = 0; k < no; ++k) {
        DataflowWire* w = out[k];
        if ((kSmall || w) && w->carrier != 0 && w->count != 0) blk_upconvert_wire(w);
    }
    // The samples added by this call, taken from output 0 as the difference of the counts: 64
    // before and 192 after count as 128.
    if (step.source && no > 0 && (kSmall || out[0])) blk_run_counters.source_samples += out[0]->count - out[0]->saved;
    return true;
}

// The glue for an element's numbers of inputs and outputs.
StepCall step_call(const ElementRecord* e) {
    static constexpr StepCall kSmall[3][3] = {
        {call_block<0, 0>, call_block<0, 1>, call_block<0, 2>},
        {call_block<1, 0>, call_block<1, 1>, call_block<1, 2>},
        {call_block<2, 0>, call_block<2, 1>, call_block<2, 2>},
    };
    bool wired = (e->inputs == 0 || e->in_wires) && (e->outputs == 0 || e->out_wires);
    for (int k = 0; wired && k < e->inputs; ++k) wired = e->in_wires[k];
    for (int k = 0; wired && k < e->outputs; ++k) wired = e->out_wires[k];
    if (wired && e->inputs < 3 && e->outputs < 3) return kSmall[e->inputs][e->outputs];
    return call_block<-1, -1>;
}

// An element that ran out of memory or failed stops the run, with its message.
bool stopped_by(SystemRecord* s, const ElementRecord* e, const char* path) {
    const uint32_t st = e->state;
    if (st & ST_NO_MEMORY) {
        runtime_report(s, e, path, ST_NO_MEMORY);
        s->run_flags |= SR_NO_MEMORY;
        return true;
    }
    if (!(st & ST_ERROR)) return false;
    const uint32_t code = (st & ST_RATE_MISMATCH)      ? uint32_t{ST_RATE_MISMATCH}
                          : (st & ST_CARRIER_MISMATCH) ? uint32_t{ST_CARRIER_MISMATCH}
                                                       : uint32_t{ST_ERROR};
    runtime_report(s, e, path, code);
    s->run_flags |= SR_ERROR;
    return true;
}

// The outcome of a nested system's loop, as the state of its element.
void map_nested(ElementRecord* e, const SystemRecord* sub) {
    const uint32_t f = sub->run_flags;
    if (f & SR_FINISHED) e->state |= ST_ENDED;
    if (f & SR_ACTIVE)
        e->state |= ST_PRODUCED;
    else if (f & SR_ERROR)
        e->state |= ST_ERROR;
    else if (f & SR_NO_MEMORY)
        e->state |= ST_NO_MEMORY;
}

}  // namespace

void df_set_run_host(const DfRunHost* host) { g_host = host ? *host : DfRunHost{}; }
int df_stop_requested() { return poll_stop(); }
void df_set_rf_services(const DfRfServices* services) { g_rf = services ? *services : DfRfServices{}; }

// Points at eight characters inside the label table, without a terminator, or at eight blanks when
// the element or the table is missing. Callers copy the eight characters, and must do so before
// the table is reordered.
const char* df_label(const SystemRecord* s, const ElementRecord* e) {
    const int i = index_in(s, e);
    if (i < 0 || !s->func_labels) return "        ";
    return s->func_labels + 8 * i;
}

void df_element_read(SystemRecord* s, ElementRecord* e) {
    (void)s;
    if (is_nested(e)) blk_build_rfsub_ports(e);
    blk_alloc_wires(e);
}

// Each step relies on the one before: the fan-outs must see the RF groups as blocks, and the walk
// needs nodes with a single reader. Errors are noticed by comparing eng_parse_errors, and the
// first step that reports one ends the check.
void df_check_system(SystemRecord* s, const char* name) {
    const int e0 = eng_parse_errors;
    if ((s->flags & SF_MIXED) && !group_rf(s)) return;
    insert_fanouts(s, name);
    if (e0 != eng_parse_errors) return;
    Walker w{s, name, {}, {}};
    w.run();
    if (e0 != eng_parse_errors || w.failed) return;
    propagate_loops(s, name);
}

// Brings a system back to its state before a point, nested systems included. Of the run flags
// SR_SCHEDULED alone is kept, so that the order is worked out once and the previous outcome is
// forgotten.
void df_prepare_system(SystemRecord* s) {
    for (int i = 0; i < s->nfunc; ++i) {
        ElementRecord* e = s->func[i];
        elt_release_block(e);
        if (is_nested(e))
            df_prepare_system(inner(e));
        else if (is_rfsub(e)) {
            if (g_rf.free_analysis) g_rf.free_analysis(inner(e));
            inner(e)->run_flags &= SR_SCHEDULED;
        }
    }
    s->run_flags &= SR_SCHEDULED;
    for (int i = 0; i < s->nfunc; ++i) blk_release_outputs(s->func[i]);
}

// The instances must be separate before their ports are bound, and the wires bound before
// scheduling, which places elements according to the wires they read.
int df_schedule_system(SystemRecord* s) {
    if (s->run_flags & SR_SCHEDULED) return 0;
    expand(s);
    bind_ports(s);
    return schedule(s);
}

int df_register_probes(SystemRecord* s, const char* name) {
    Registrar r;
    r.path.emplace_back(name ? name : "");
    r.walk(s);
    return r.failed ? 1 : 0;
}

// Runs passes until one produces nothing. A nested call returns sooner, as soon as each of its
// elements has produced or ended, so that the outer elements get their turn. On a stop or an error
// it returns before SR_FINISHED and SR_ACTIVE are set.
void df_execute(SystemRecord* s, const char* path, int nested) {
    if (poll_stop()) return;
    // MAX_BLOCK_SIZE stays what it is while the point runs.
    struct MaxBlock {
        // Kept so that a nested call puts the outer value back on each way out, the early returns
        // included.
        int before = blk_point_max_block;
        MaxBlock() { blk_point_max_block = blk_read_max_block(); }
        ~MaxBlock() { blk_point_max_block = before; }
    } max_block;
    const int n = s->nfunc;
    // The elements as the point runs them, gathered once.
    Step local[32];
    // Up to 32 elements use the local array; the vector is sized once, so steps stays valid for
    // the whole loop.
    std::vector<Step> more;
    Step* steps = local;
    if (n > 32) {
        more.resize(static_cast<size_t>(n));
        steps = more.data();
    }
    for (int i = 0; i < n; ++i) {
        ElementRecord* e = s->func[i];
        steps[i] = Step{e,
                        is_nested(e) ? nullptr : blk_routine(e),
                        e->in_wires,
                        e->out_wires,
                        e->inputs,
                        e->outputs,
                        (e->flags & EF_SOURCE) != 0,
                        step_call(e)};
    }
    DfBatcher batcher(s, nested == 0);
    for (;;) {
        if (g_host.progress) g_host.progress(s, nested, nullptr);
        if (poll_stop()) return;
        batcher.observe();
        bool stopped = false;
        if (ElementRecord* e = batcher.run_batches(
                [&] {
                    // Progress and the stop poll happen after each batch just as before each pass,
                    // so long batches do not hold up a stop.
                    if (g_host.progress) g_host.progress(s, nested, nullptr);
                    return !poll_stop();
                },
                &stopped)) {
            (void)stopped_by(s, e, path);
            return;
        }
        if (stopped) return;
        int worked = 0;
        for (int i = 0; i < n; ++i) {
            const Step& step = steps[i];
            ElementRecord* e = step.e;
            uint32_t st = e->state;
            // An ended element is not called again. Its inputs are cleared in each pass so that
            // samples still arriving for it do not pile up.
            if (st & ST_ENDED) {
                blk_clear_input_counts(e);
                continue;
            }
            if (step.routine) {
                if (idle(step, st) || !step.call(step, st)) continue;
            } else if (!(st & ST_ACTIVE) && (st & ST_FIRST_CALL) && blk_input_rate_missing(e)) {
                continue;
            } else if (is_nested(e)) {
                SystemRecord* sub = inner(e);
                // Drops the outcome of the previous pass, since map_nested reads these flags and
                // would otherwise report an old result as new.
                sub->run_flags &= SR_SCHEDULED;
                // A mismatch stays in the element's state and is reported after the pass.
                (void)blk_sync_rates(e);
                (void)blk_sync_rates_cx(e);
                char label[9];
                std::memcpy(label, df_label(s, e), 8);
                label[8] = 0;
                df_execute(sub, label, 1);
                e->state &= ~ST_FIRST_CALL;
                map_nested(e, sub);
            } else {
                // The same sequence as call_block, for elements without a gathered routine: the
                // counts have to be saved before the call, because the shift and the source count
                // work on the difference.
                blk_save_input_counts(e);
                blk_save_output_counts(e);
                blk_calc(e);
                e->state &= ~ST_FIRST_CALL;
                blk_shift_inputs(e);
                blk_upconvert_outputs(e);
                blk_count_source_samples(e);
            }
            st = e->state;
            if (st & ST_PRODUCED) {
                // Each element that produced keeps the loop alive for another pass, since its
                // samples may let a reader go on.
                ++worked;
                blk_set_finished(e);
            } else if (stopped_by(s, e, path)) {
                return;
            } else if ((st & ST_WAITING) && (st & ST_ENDED) && (st & ST_FRESH)) {
                runtime_report(s, e, path, ST_WAITING);
            }
        }
        if (worked == 0) break;
        // Settled means that each element has produced in this call or has ended. One that is
        // still waiting keeps the nested loop going for as long as others produce.
        if (nested) {
            bool settled = true;
            for (int i = 0; i < n && settled; ++i) settled = s->func[i]->state & (ST_ACTIVE | ST_ENDED);
            if (settled) break;
        }
    }
    int finished = 0, active = 0;
    for (int i = 0; i < n; ++i) {
        ElementRecord* e = s->func[i];
        if (e->state & ST_ENDED) {
            // Ended without ever producing: the state bits tell why, and the first that applies is
            // reported. The run still counts the element as finished.
            if (e->state & ST_FRESH) {
                if (e->state & ST_WAITING)
                    runtime_report(s, e, path, ST_WAITING);
                else if (e->state & ST_OUTPUT_FULL)
                    runtime_report(s, e, path, ST_OUTPUT_FULL);
                else if (e->state & ST_INPUT_TOO_LARGE)
                    runtime_report(s, e, path, ST_INPUT_TOO_LARGE);
            }
            ++finished;
        } else if (e->state & ST_ACTIVE) {
            ++active;
            // Cleared so that the next call of a nested system starts its own count of active
            // elements.
            e->state &= ~ST_ACTIVE;
        }
    }
    // One element that has not ended is enough to withhold SR_FINISHED; a system without elements
    // counts as finished.
    if (finished == n) s->run_flags |= SR_FINISHED;
    if (active > 0) s->run_flags |= SR_ACTIVE;
}

// Returns 0 when the point ran, 1 on a scheduling, probe or run error, and 2 when the host asked
// to stop. The stop is tested first, so it wins over an error flagged in the same run.
int df_run_point(SystemRecord* s, const char* name, bool first) {
    df_prepare_system(s);
    if (!(s->run_flags & SR_SCHEDULED) && df_schedule_system(s)) {
        SysReportMessage(EM_SCHEDULING, 0, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
        return 1;
    }
    // Probes are registered once per run and after scheduling, because expand() must have made the
    // nested copies before each can be given its own probe numbers.
    if (first) {
        df_clear_probe_names();
        if (df_register_probes(s, name)) return 1;
    }
    blk_reset_run_counters();
    df_execute(s, name, 0);
    if (poll_stop()) return 2;
    return (s->run_flags & (SR_ERROR | SR_NO_MEMORY)) ? 1 : 0;
}

int df_probe_count() { return static_cast<int>(g_probe_names.size()); }
// Null for a number out of range. The pointer belongs to the list and holds until names are added
// or cleared.
const char* df_probe_name(int i) {
    return i >= 0 && i < df_probe_count() ? g_probe_names[static_cast<size_t>(i)].c_str() : nullptr;
}
void df_clear_probe_names() { g_probe_names.clear(); }
