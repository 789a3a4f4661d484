// Topology and bookkeeping of RF systems: subsystem marks, port numbering, signal-flow order,
// channel records of systems with power-dependent elements, source set-up, copies and release.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engnames.h"
#include "rfmodel.h"
#include "rfnet.h"
#include "sysmsg.h"

namespace {

// Bit 2 sits in the element itself, which a channel record and its system share by pointer, so
// placing an element through one of them also counts for the other.
bool placed(const ElementRecord* e) { return e->state & 2; }
bool power_dependent(const ElementRecord* e) { return e->family & 0xC; }
// An unconnected pin, a null node, counts as not reached, so an element without an input node is
// never ready to be placed.
bool reached(NodeRecord* n) { return n && (rf_terminal(n)->flags & RFT_REACHED); }
void mark_reached(NodeRecord* n) { rf_terminal(n)->flags |= RFT_REACHED; }

// Moves element `from` (and its label) to position `to` of the system's arrays.
void move_to(SystemRecord* s, int from, int to) {
    // Callers keep the elements already placed as a prefix of the array and pass its length as
    // `to`. The swap sends the displaced element back to `from`, so the unplaced rest loses its
    // original order.
    if (from == to) return;
    std::swap(s->rf[from], s->rf[to]);
    if (s->rf_labels) {
        char t[8];
        std::memcpy(t, s->rf_labels + 8 * from, 8);
        std::memcpy(s->rf_labels + 8 * from, s->rf_labels + 8 * to, 8);
        std::memcpy(s->rf_labels + 8 * to, t, 8);
    }
}

int position_of(SystemRecord* s, const ElementRecord* e) {
    for (int i = 0; i < s->nrf; ++i)
        if (s->rf[i] == e) return i;
    return -1;
}

// The system's own source ports (numbered first); the channels' sources wait for their drivers.
void mark_sources(SystemRecord* s) {
    // Only the first p rows are scanned, so rf_collect_ports must have run before. Nodes that
    // rf_add_channel has since turned into channel sources lie beyond them and stay unreached
    // until an element drives them.
    const int p = rf_sys(s)->p;
    for (int i = 0; i < p && i < s->nnodes; ++i)
        if (rf_is_source(s->node_records[i])) mark_reached(s->node_records[i]);
}

// Cuts the name to eight characters and the terminator. A system that is not in the name list
// gives an empty string.
void system_name(SystemRecord* s, char out[9]) {
    char* name = sys_list_name(NAMES_SYSTEMS, s);
    std::snprintf(out, 9, "%s", name ? name : "");
    std::free(name);
}

template <class T>
bool grow(T*& array, int count) {
    // Makes room for count + 1 entries and leaves the caller's count alone. On failure the old
    // array and its pointer remain valid, so the caller can simply give up the addition.
    auto* g = static_cast<T*>(eng_realloc(array, (count + 1) * static_cast<ptrdiff_t>(sizeof(T))));
    if (!g) return false;
    array = g;
    return true;
}

}  // namespace

uint32_t rf_order_flags(SystemRecord* s) { return rf_sys(s)->order; }

// Decides whether the system is a plain chain. Both bits of 0x11 are set first and taken away by
// the first violation; source_run in rfrun.cpp computes intercept and saturation only while both
// remain.
void rf_mark_subsystem(SystemRecord* s, int require) {
    s->flags |= 0x11;
    for (int i = 0; i < s->nnodes; ++i) {
        NodeRecord* n = s->node_records[i];
        // Elements with id 135 do not count as connections. A node inside a chain may join two
        // elements, a load node only one, since anything more is a branch.
        int count = 0;
        for (int c = 0; c < n->nconn; ++c)
            if (n->conn[c].element && n->conn[c].element->id != 135) ++count;
        if (count > 2 || (count > 1 && rf_is_load(n))) {
            s->flags &= ~0x11u;
            return;
        }
    }
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        // The first two connected pins fill the pair and every later pin must fall on one of them:
        // pins on nodes 1, 2, 1 pass, pins on 1, 2, 3 end the chain.
        NodeRecord* pair[2] = {nullptr, nullptr};
        int seen = 0;
        for (int k = 0; k < e->nodes; ++k) {
            NodeRecord* n = rf_pin_node(e, k);
            if (!n) continue;
            if (seen < 2) {
                pair[seen++] = n;
            } else if (n != pair[0] && n != pair[1]) {
                s->flags &= ~0x11u;
                return;
            }
        }
        // A nested system without its own 0x10 bit takes only that bit from this one; the other
        // bit stays, as the topology is still a chain.
        if (rf_is_nested(e) && !(rf_nested(e)->flags & 0x10)) s->flags &= ~0x10u;
    }
    if (require && !(s->family & 0xC)) s->flags &= ~0x10u;
}

// Moves the port nodes to the front, keeping the order within both groups, and stores their count
// in p. Nodes A, P, B, Q with ports P and Q become P, Q, A, B with p = 2, so a port's position is
// also its row in the port matrices.
void rf_collect_ports(SystemRecord* s) {
    const int n = s->nnodes;
    std::vector<NodeRecord*> ordered;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
            if (rf_is_port(s->node_records[i]) == (pass == 0)) ordered.push_back(s->node_records[i]);
    int p = 0;
    for (int i = 0; i < n; ++i) {
        s->node_records[i] = ordered[i];
        p += rf_is_port(ordered[i]);
    }
    rf_sys(s)->p = p;
}

void rf_order_linear(SystemRecord* s) {
    RfSystem* rs = rf_sys(s);
    // Returns with neither RFO_ORDERED nor RFO_FAILED set while any source is still undriven.
    // rf_check_multichannel reads that as "not yet" and tries the channel again in a later pass.
    for (int i = 0; i < s->nnodes; ++i)
        if (rf_is_source(s->node_records[i]) && !reached(s->node_records[i])) return;
    std::vector<NodeRecord*> front;
    for (int i = 0; i < s->nnodes; ++i)
        if (reached(s->node_records[i])) front.push_back(s->node_records[i]);
    int nplaced = 0;
    // Every element's place in the system's array, kept as elements move.
    std::unordered_map<const ElementRecord*, int> at;
    for (int i = 0; i < s->nrf; ++i) at[s->rf[i]] = i;
    // The map entry of the displaced element has to be updated before move_to, while rf[nplaced]
    // still names it.
    auto place = [&](ElementRecord* e) {
        const int from = at[e];
        at[s->rf[nplaced]] = from;
        at[e] = nplaced;
        move_to(s, from, nplaced);
    };
    bool progress = true;
    // Each round places the elements touching the current front and makes their far nodes the next
    // one. In the chain S-e1-A-e2-L the first round places e1 and moves on to A, the second places
    // e2.
    while (progress && nplaced < s->nrf) {
        progress = false;
        std::vector<NodeRecord*> next;
        for (NodeRecord* node : front)
            for (int c = 0; c < node->nconn; ++c) {
                ElementRecord* e = node->conn[c].element;
                if (!e || placed(e) || power_dependent(e)) continue;
                for (int k = 0; k < e->nodes; ++k) {
                    NodeRecord* m = rf_pin_node(e, k);
                    if (!m || reached(m)) continue;
                    bool listed = false;
                    for (NodeRecord* x : next) listed |= x == m;
                    if (!listed) next.push_back(m);
                }
                if (rf_is_nested(e)) {
                    SystemRecord* sub = rf_nested(e);
                    // The nested system is ordered before its element is placed, so a failure
                    // inside leaves this element unplaced and fails the outer system too.
                    rf_order_linear(sub);
                    if (rf_sys(sub)->order & RFO_FAILED) {
                        rs->order |= RFO_FAILED;
                        return;
                    }
                    rf_collect_ports(sub);
                }
                place(e);
                e->state |= 2;
                ++nplaced;
                progress = true;
            }
        // New nodes are marked only after the whole front is scanned, which is why the search
        // above needs its own check against listing a node twice.
        for (NodeRecord* m : next) mark_reached(m);
        front.swap(next);
    }
    // The loop also ends when a round places nothing; elements with no path from a source are then
    // left over and the order has failed.
    rs->order |= nplaced == s->nrf ? RFO_ORDERED : RFO_FAILED;
}

// Appends an element, its eight-character label and its new nodes to a record. The record borrows
// the element and node pointers. If the arrays cannot grow, nothing is added and nrf stays as it
// was.
void rf_add_channel(SystemRecord* r, ElementRecord* e, const char* value8, uint32_t port_mask, uint32_t family_mask,
                    int adjust) {
    // The label array needs one byte beyond its fields: with two elements held, grow gives 25
    // bytes, the new label takes 16 to 23 and the terminator 24.
    if (!grow(r->rf, r->nrf) || !grow(r->rf_labels, 8 * r->nrf + 8)) return;
    r->rf[r->nrf] = e;
    std::memcpy(r->rf_labels + 8 * r->nrf, value8 ? value8 : "        ", 8);
    r->rf_labels[8 * r->nrf + 8] = 0;
    r->family |= e->family;
    RfSystem* rs = rf_sys(r);
    for (int k = 0; k < e->nodes; ++k) {
        NodeRecord* n = rf_pin_node(e, k);
        if (!n) continue;
        bool listed = false;
        for (int i = 0; i < r->nnodes; ++i) listed |= r->node_records[i] == n;
        // A node already listed is skipped whole, so a node shared by several elements is counted
        // in p once.
        if (listed || !grow(r->node_records, r->nnodes)) continue;
        r->node_records[r->nnodes++] = n;
        if (n->flags & (port_mask | RFN_SOURCE | RFN_PORT)) {
            ++rs->p;
            // Looks across the channel's border for elements of family_mask and takes the node's
            // role from their pin: a node at such an element's output is driven from there, one at
            // its input feeds it.
            for (int c = 0; c < n->nconn; ++c) {
                ElementRecord* e2 = n->conn[c].element;
                if (!e2 || !(e2->family & family_mask) || !e2->ports) continue;
                const uint32_t pf = e2->ports[n->conn[c].port].flags;
                if (pf & RFP_OUTPUT)
                    n->flags |= 0x20004;
                else if (pf & RFP_INPUT)
                    n->flags |= 0x40008;
            }
            // With adjust, a node that came in through port_mask alone is taken out of the count
            // again; the flags are tested as the loop above left them.
            if (adjust && !(n->flags & (RFN_SOURCE | RFN_PORT))) --rs->p;
        }
    }
    ++r->nrf;
}

// Splits the system into channels by flooding from each marked node through elements that neither
// translate frequency nor depend on power. A-e1-B-amp-C-e2-D, with amp power-dependent, gives one
// channel with e1 and another with e2.
void rf_build_channels(SystemRecord* s) {
    RfSystem* rs = rf_sys(s);
    for (int i = 0; i < s->nnodes; ++i) {
        NodeRecord* start = s->node_records[i];
        if ((start->flags & RFN_VISITED) || !(start->flags & RFN_CHANNELS)) continue;
        start->flags |= RFN_VISITED;
        auto* rec = static_cast<SystemRecord*>(eng_calloc(1, sizeof(SystemRecord)));
        if (!rec) return;
        std::vector<NodeRecord*> front{start};
        while (!front.empty()) {
            std::vector<NodeRecord*> next;
            for (NodeRecord* n : front)
                for (int c = 0; c < n->nconn; ++c) {
                    ElementRecord* e = n->conn[c].element;
                    if (!e || (e->flags & EF_FREQ_TRANSLATING) || power_dependent(e)) continue;
                    bool held = false;
                    // An element is met again from each of its nodes, so it is added only if the
                    // record does not hold it yet.
                    for (int k = 0; k < rec->nrf; ++k) held |= rec->rf[k] == e;
                    if (!held) {
                        const int at = position_of(s, e);
                        rf_add_channel(rec, e, at >= 0 && s->rf_labels ? s->rf_labels + 8 * at : nullptr, 0xf00, 0xc,
                                       0);
                    }
                    for (int k = 0; k < e->nodes; ++k) {
                        NodeRecord* m = rf_pin_node(e, k);
                        if (!m || (m->flags & RFN_VISITED)) continue;
                        m->flags |= RFN_VISITED;
                        next.push_back(m);
                    }
                }
            front.swap(next);
        }
        // A node with only power-dependent or frequency-translating neighbours collects no
        // element, and its empty record is dropped.
        if (rec->nrf == 0) {
            rf_release_system(rec);
            std::free(rec);
            continue;
        }
        rec->flags |= SF_RF;
        if (grow(rs->channels, rs->nchannels)) rs->channels[rs->nchannels++] = rec;
    }
    // The visited marks serve this search only and are cleared so that a later one starts afresh.
    for (int i = 0; i < s->nnodes; ++i) s->node_records[i]->flags &= ~RFN_VISITED;
}

// Orders a system so that each element comes after whatever drives it. Power-dependent elements
// and whole channels are placed in turn, each unlocking the other, until all are placed or a pass
// gets no further.
void rf_check_multichannel(SystemRecord* s) {
    RfSystem* rs = rf_sys(s);
    if (rs->order & RFO_ORDERED) return;
    rf_collect_ports(s);
    if (!(s->family & 0xC)) {
        mark_sources(s);
        rf_order_linear(s);
        return;
    }
    // The pins of the power-dependent elements tell the channels where they are driven and where
    // they drive; without channel marks from the system builder every node belongs to a channel.
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (!power_dependent(e) || !e->ports) continue;
        for (int k = 0; k < e->nodes; ++k) rf_pin(e, k)->flags |= k == 1 ? RFP_OUTPUT : RFP_INPUT;
    }
    bool marked = false;
    for (int i = 0; i < s->nnodes; ++i) marked |= (s->node_records[i]->flags & RFN_CHANNELS) != 0;
    // The bit 0x100 lies within the mask 0xf00 that rf_build_channels passes on, so in this case
    // every node of a channel counts in the channel's p.
    if (!marked)
        for (int i = 0; i < s->nnodes; ++i) s->node_records[i]->flags |= 0x100;
    rf_build_channels(s);
    mark_sources(s);
    int nplaced = 0, channels_placed = 0;
    bool admit = false, failed = false;
    std::vector<char> channel_done(rs->nchannels, 0);
    for (;;) {
        bool progress = false;
        for (int i = 0; i < s->nrf && !failed; ++i) {
            ElementRecord* e = s->rf[i];
            const bool late = e->flags & EF_FREQ_TRANSLATING;
            // Frequency-translating elements are held back until everything else has stalled, and
            // then admitted one at a time.
            if (placed(e) || !(power_dependent(e) || late) || (late && !admit)) continue;
            NodeRecord* in = e->nodes > 0 ? rf_pin_node(e, 0) : nullptr;
            NodeRecord* out = e->nodes > 1 ? rf_pin_node(e, 1) : nullptr;
            if (!reached(in) || !out) continue;
            // An output that is already reached has a second driver or closes a loop, for which no
            // order exists.
            if (reached(out)) {
                char nn[16], sn[9];
                std::snprintf(nn, sizeof nn, "%d", out->number);
                system_name(s, sn);
                SysReportMessage(EM_MULTICHANNEL_TOPOLOGY, e->line, SYSMSG_KIND_ERROR, nn, sn, nullptr);
                failed = true;
                break;
            }
            // A connected third pin must be driven as well; an unconnected one does not hold the
            // element back.
            if (e->nodes > 2 && !reached(rf_pin_node(e, 2)) && rf_pin_node(e, 2)) continue;
            if (rf_is_nested(e)) {
                rf_check_multichannel(rf_nested(e));
                if (rf_sys(rf_nested(e))->order & RFO_FAILED) {
                    failed = true;
                    break;
                }
            }
            // This mark is what releases a channel whose source is this node: rf_order_linear
            // stops returning early for it.
            mark_reached(out);
            // The element swapped back to position i has already been passed by this loop; the
            // progress flag guarantees another pass that will see it.
            move_to(s, i, nplaced);
            e->state |= 2;
            ++nplaced;
            if (late) admit = false;
            progress = true;
        }
        for (int c = 0; c < rs->nchannels && !failed; ++c) {
            if (channel_done[c]) continue;
            SystemRecord* rec = rs->channels[c];
            rf_order_linear(rec);
            const uint32_t of = rf_sys(rec)->order;
            if (of & RFO_FAILED) {
                failed = true;
                break;
            }
            if (!(of & RFO_ORDERED)) continue;
            for (int k = 0; k < rec->nrf; ++k) {
                // Copies the channel's own order into the system's array. The position is looked
                // up anew each time because the previous swaps may have moved the element.
                move_to(s, position_of(s, rec->rf[k]), nplaced++);
                rec->rf[k]->state |= 2;
            }
            // Finished channels are gathered at the front in the order they were placed, and their
            // done marks must move with them.
            std::swap(rs->channels[c], rs->channels[channels_placed]);
            std::swap(channel_done[c], channel_done[channels_placed]);
            channel_done[channels_placed++] = 1;
            progress = true;
        }
        if (failed) break;
        if (progress) continue;
        // The first pass without progress admits a late element; a second one in a row means that
        // nothing more can be placed.
        if (admit) break;
        admit = true;
    }
    if (!failed && nplaced == s->nrf) {
        rs->order |= RFO_ORDERED;
        // Takes back the source and port marks that channel building put on inner nodes, leaving
        // them to the system's own first p nodes.
        for (int i = rs->p; i < s->nnodes; ++i) s->node_records[i]->flags &= ~(RFN_SOURCE | RFN_PORT);
    } else {
        rs->order |= RFO_FAILED;
    }
}

int rf_contains(const void* value, const void* const* array, int n) {
    for (int i = 0; i < n; ++i)
        if (array[i] == value) return 1;
    return 0;
}

// Returns 0 for a missing value as well as for the first entry; rf_contains tells the two apart.
int rf_index_in(const void* value, const void* const* array, int n) {
    for (int i = 0; i < n; ++i)
        if (array[i] == value) return i;
    return 0;
}

// Acts in mode 2 only, giving every source node the current frequency and marking it reached,
// which rf_order_linear requires before it starts.
void rf_source_setup(SystemRecord* s, void*, int mode, int) {
    if (mode != 2) return;
    const double f = rf_var(EQ_FREQ);
    for (int i = 0; i < s->nnodes; ++i) {
        NodeRecord* n = s->node_records[i];
        if (!rf_is_source(n)) continue;
        rf_terminal(n)->freq = f;
        mark_reached(n);
    }
}

SystemRecord* rf_clone_subsystem(const SystemRecord* s) {
    SystemRecord* c = sys_clone_system(s);
    if (c) c->flags |= 0x20;
    return c;
}

// Frees one node record with its connections. An analysis record flagged NF_SHARED is left alone,
// since others still use it.
void rf_free_node_list(NodeRecord* n) {
    if (!n) return;
    std::free(n->conn);
    if (!(n->flags & NF_SHARED)) std::free(n->analysis);
    std::free(n);
}

// Frees the matrices of the system, its channels and nested systems, but not the analysis records
// themselves. The pointers are cleared, so a second call finds nothing to free among them.
void rf_free_analysis(SystemRecord* s) {
    if (!s || !s->analysis) return;
    rf_sync_elements();  // nothing may later write to the matrices freed below
    RfSystem* rs = rf_sys(s);
    for (ComplexMatrix** m : {&rs->Y, &rs->Yred, &rs->X, &rs->Nn, &rs->Nred})
        if (*m) {
            ma_mat_free(*m);
            *m = nullptr;
        }
    // Channels hold the same elements as the system, so vh_free_matrices can be called for one
    // element both here and in the loop below.
    for (int i = 0; i < rs->nchannels; ++i) rf_free_analysis(rs->channels[i]);
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (rf_is_nested(e)) rf_free_analysis(rf_nested(e));
        vh_free_matrices(e, 0);
    }
}
