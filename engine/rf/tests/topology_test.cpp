// Preparation of RF systems: port numbering, signal-flow order, the multichannel check with its
// message, subsystem marks, copies, and the element routines of the solution.
#include <cstdlib>

#include "rftest.h"

namespace {

class TopologyTest : public RfTest {
protected:
    SystemRecord* parsed(const std::string& text, const char* name = "C") {
        if (parse(text) != 0) return nullptr;
        return sys(name);
    }
};

TEST_F(TopologyTest, PortsAreNumberedFirstInTheirOrder) {
    SystemRecord* s = parsed("SYS\nA: ATTE* 1 2\nB: ATTE* 2 3\nD: ATTE* 3 4\nC: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    // Reader's order: 1, 2, 3, 4 (a source, two internal nodes, a load); ports first, else kept.
    std::vector<NodeRecord*> before(s->node_records, s->node_records + s->nnodes);
    std::swap(s->node_records[0], s->node_records[1]);  // [2, 1, 3, 4]: internal, source, internal, load
    rf_collect_ports(s);
    EXPECT_EQ(rf_port_count(s), 2);
    const int want[] = {1, 4, 2, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->node_records[i]->number, want[i]);
    EXPECT_TRUE(rf_is_source(node(s, 1)));
    EXPECT_FALSE(rf_is_load(node(s, 1)));  // every terminal carries 8; the source is no load
    EXPECT_TRUE(rf_is_load(node(s, 4)));
}

TEST_F(TopologyTest, LinearChainIsOrderedFromTheSource) {
    // Statement order reversed against the signal flow.
    SystemRecord* s = parsed("SYS\nD: ATTE* 3 4\nB: ATTE* 2 3\nA: ATTE* 1 2\nC: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    for (int i = 0; i < s->nrf; ++i) s->rf[i]->state &= ~2u;
    rf_check_multichannel(s);
    EXPECT_EQ(rf_order_flags(s) & (RFO_ORDERED | RFO_FAILED), RFO_ORDERED);
    const char* want[] = {"A       ", "B       ", "D       "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(elt_nodes(s->rf[i])[0], i + 1);
        EXPECT_EQ(std::string(s->rf_labels + 8 * i, 8), want[i]);  // labels travel with their elements
    }
}

TEST_F(TopologyTest, TwoDriversOnOneNodeOfAPowerDependentSystem) {
    // Both amplifiers drive node 3.
    SystemRecord* s = parsed(
        "SYS\nA: TWO 1 2 IP3=1 MS12=0\nS1: PSPLIT* 2 5 6\nB: TWO 5 3 IP3=1 MS12=0\n"
        "D: TWO 6 3 IP3=1 MS12=0\nE: ATTE* 3 4\nC: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << "the reader takes the branch: " << all();
    sys_msglist_clear();
    rf_check_multichannel(s);
    EXPECT_TRUE(rf_order_flags(s) & RFO_FAILED);
    EXPECT_TRUE(has_message("An invalid multichannel topology resulted from the connection at node 3"));
}

TEST_F(TopologyTest, PowerDependentChainIsOrderedThroughItsChannels) {
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=2dB\nG: TWO 2 3 IP3=1 MS12=0 MS21=3\n"
        "B: ATTE* 3 4 ATTENUATION=1dB\nC: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    EXPECT_EQ(rf_order_flags(s) & (RFO_ORDERED | RFO_FAILED), RFO_ORDERED);
    EXPECT_EQ(s->rf[0]->id, 171);
    EXPECT_EQ(s->rf[1]->id, 1);
    EXPECT_EQ(s->rf[2]->id, 171);
    ASSERT_TRUE(rf_solve_point(s, 1e9, 0));
    std::vector<Cd> sp(4);
    ASSERT_TRUE(rf_port_sparams(s, sp.data()));
    EXPECT_NEAR(cmod(sp[2]), 3 * std::pow(10.0, -0.15), 1e-9);
}

TEST_F(TopologyTest, SubsystemMarks) {
    struct Case {
        const char* text;
        uint32_t flags;
    } cases[] = {
        // A probe on a node does not count as a branch.
        {"SYS\nA: ATTE* 1 2\nP: VP 2 NAME=X\nB: ATTE* 2 3\nC: 2POR 1 3\nEND\nSOURCE\nEND\n", 0x11},
        // Three elements on one node: not a simple subsystem.
        {"SYS\nA: ATTE* 1 2\nB: ATTE* 2 3\nD: ATTE* 2 4\nC: 3POR 1 3 4\nEND\nSOURCE\nEND\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SystemRecord* s = parsed(c.text);
        ASSERT_NE(s, nullptr) << all();
        s->flags &= ~0x11u;
        rf_mark_subsystem(s, 0);
        EXPECT_EQ(s->flags & 0x11u, c.flags);
    }
    // Requiring power-dependent elements clears 0x10 of a linear one.
    SystemRecord* s = parsed(cases[0].text);
    rf_mark_subsystem(s, 1);
    EXPECT_EQ(s->flags & 0x11u, 0x1u);
}

TEST_F(TopologyTest, ElementCopiesAndNodePositions) {
    SystemRecord* s = parsed("SYS\nX: XFER* 1 2 N=2\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ElementRecord* x = s->rf[0];
    ASSERT_EQ(x->nodes, 3);
    ElementRecord* c = vh_copy_element(x);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->node_array, x->node_array);  // three pins: its own node array
    EXPECT_EQ(c->node_array[2], x->node_array[2]);
    EXPECT_EQ(c->response, nullptr);
    EXPECT_EQ(c->values[0], 2.0);
    EXPECT_EQ(vh_node_position(x, 2), 1);
    EXPECT_EQ(vh_node_position(x, 1), 0);
    EXPECT_EQ(vh_node_position(x, 99), 0);  // absent and first look alike
    eq_drop_element_refs(nullptr, reinterpret_cast<void**>(&c), 1);
    elt_free(c);
    // A private copy of a subsystem is flagged and solves like the original.
    SystemRecord* twin = rf_clone_subsystem(s);
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->flags & 0x20);
    sys_free(twin);
}

}  // namespace
