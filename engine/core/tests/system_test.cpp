// Systems: the RF/functional split, stages of power-dependent elements, chain ordering with node
// records, independent nested instances and the block checks.
#include <set>
#include <string>
#include <vector>

#include "element.h"
#include "eqn.h"
#include "netlisttest.h"

namespace {

class SystemTest : public NetlistTest {
protected:
    static NodeRecord* node(SystemRecord* s, int number) {
        for (int i = 0; i < s->nnodes; ++i)
            if (s->node_records[i]->number == number) return s->node_records[i];
        return nullptr;
    }
};

TEST_F(SystemTest, KindFollowsTheSplitOfElements) {
    struct Case {
        const char* body;
        uint32_t flags;
        int nrf, nfunc, nsources;
        uint32_t family;
    } cases[] = {
        {"A: TWO 1 2\nS: 1POR 1\nEND\nSOURCE\nEND\n", SF_RF, 1, 0, 0, 18},
        {"A: TWO 1 2\nB: DELAY 2 3\nC: TWO 2 4\nS: 3POR 1 3 4\nEND\nSOURCE\nEND\n", SF_RF, 3, 0, 0, 18 | 0x20},
        {"B: BSRC 1 NB=10 BR=1KHZ SEED=1\nK: SINK 1\nSYS_NAME: S\nEND\n", SF_FUNCTIONAL, 0, 2, 1, 0},
        {"B: BSRC 1 NB=10 BR=1KHZ SEED=1\nR: RTOC 1 2 PHASE=0\nA: TWO 2 3\nC: CTOR 3 4 PHASE=0\nK: SINK 4\n"
         "SYS_NAME: S\nEND\n",
         SF_MIXED, 1, 5, 1, 18 | 0x20},  // the RF group runs as one more functional element
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        parse(std::string("SYS\n") + c.body);
        SystemRecord* s = sys("S");
        ASSERT_NE(s, nullptr) << all();
        EXPECT_EQ(s->flags & (SF_FUNCTIONAL | SF_RF | SF_MIXED), c.flags);
        EXPECT_EQ(s->nrf, c.nrf);
        EXPECT_EQ(s->nfunc, c.nfunc);
        EXPECT_EQ(s->nsources, c.nsources);
        EXPECT_EQ(s->family & 0x32, c.family);
    }
}

TEST_F(SystemTest, PowerDependentElementsOfATimeRunGetRfStages) {
    // Without a SOURCE section the compressing amplifier runs as a block between two RF stages.
    parse(
        "SYS\nB: BSRC 1 NB=10 BR=1KHZ SEED=1\nR: RTOC 1 2 PHASE=0\nA: TWO 2 3 IP3=1\nC: CTOR 3 4 PHASE=0\nK: SINK 4\n"
        "SYS_NAME: S\nEND\n");
    SystemRecord* s = sys("S");
    ASSERT_NE(s, nullptr) << all();
    EXPECT_EQ(s->flags & (SF_FUNCTIONAL | SF_RF | SF_MIXED), SF_MIXED);
    // Five blocks, and one RF-subsystem element for each stage, which are RF groups of their own.
    ASSERT_EQ(s->nfunc, 7);
    ElementRecord* a = nullptr;
    int groups = 0;
    for (int i = 0; i < s->nfunc; ++i) {
        if (s->func[i]->id == 1) a = s->func[i];
        groups += s->func[i]->id == ELT_ID_RFSUB;
    }
    EXPECT_EQ(groups, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->model_kind & MK_FUNCTIONAL);
    // New nodes above the highest used (4): 5 at the input, 6 at the output.
    EXPECT_EQ(elt_nodes(a)[0], 5);
    EXPECT_EQ(elt_nodes(a)[1], 6);
    ASSERT_EQ(s->nrf, 2);
    EXPECT_EQ(std::string(s->rf_labels, 16), "TWO     TWO     ");
    ElementRecord* in = s->rf[0]->id == 1003 ? s->rf[0] : s->rf[1];
    ElementRecord* out = s->rf[0]->id == 1003 ? s->rf[1] : s->rf[0];
    ASSERT_EQ(in->id, 1003);
    ASSERT_EQ(out->id, 1004);
    EXPECT_EQ(elt_nodes(in)[0], 2);
    EXPECT_EQ(elt_nodes(in)[1], 5);
    EXPECT_EQ(elt_nodes(out)[0], 6);
    EXPECT_EQ(elt_nodes(out)[1], 3);
    EXPECT_EQ(out->flags & 2u, 2u);
    EXPECT_EQ(in->flags & 2u, 0u);
    for (ElementRecord* st : {in, out}) {
        EXPECT_EQ(st->family, 0x80000002u);
        EXPECT_EQ(st->line, a->line);
        ASSERT_EQ(st->nparams, a->nparams);
        EXPECT_EQ(st->values[10], a->values[10]);
    }
    EXPECT_EQ(s->family & 0xFFu, 50u | (in->family & 0xFF));
    // The stages' nodes are the interface: driven from the functional side at 2 and 6.
    ASSERT_NE(node(s, 2), nullptr);
    EXPECT_EQ(node(s, 2)->flags & (NF_DRIVEN | NF_INPUT | NF_TERMINAL), NF_DRIVEN | NF_INPUT | NF_TERMINAL);
    ASSERT_NE(node(s, 5), nullptr);
    EXPECT_EQ(node(s, 5)->flags & (NF_OUTPUT | NF_TERMINAL), NF_OUTPUT | NF_TERMINAL);
}

TEST_F(SystemTest, ChainsCarryNodeRecordsAndPortMarks) {
    ASSERT_EQ(parse("SYS\nA: TWO 1 2\nP: VP 2 NAME=V2\nB: DELAY 2 5\nC: TWO 2 3\nS: 2POR 1 3\nEND\nSOURCE\nEND\n"), 0)
        << all();
    SystemRecord* s = sys("S");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->nrf, 4);
    struct Want {
        int number;
        uint32_t flags;
        int nconn;
    } want[] = {{1, NF_TERMINAL | NF_INPUT, 1}, {2, NF_PROBE, 4}, {5, NF_OPEN, 1}, {3, NF_TERMINAL, 1}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.number);
        NodeRecord* n = node(s, w.number);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->flags, w.flags);
        EXPECT_EQ(n->nconn, w.nconn);
        for (int k = 0; k < n->nconn; ++k) EXPECT_EQ(n->conn[k].element->ports[n->conn[k].port].node, n);
    }
    // The probe ends a chain at node 2 before the chain goes on; the open branch and the last stage follow.
    EXPECT_EQ(s->rf[0]->id, 1);
    EXPECT_EQ(s->rf[1]->id, 135);
    ElementRecord* a = s->rf[0];
    EXPECT_EQ(a->ports[0].flags, PORT_INPUT_TERMINAL);
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (e->id == 8) { EXPECT_EQ(e->ports[1].flags, PORT_OPEN); }
        if (e->id == 1 && e != a) { EXPECT_EQ(e->ports[1].flags, PORT_TERMINAL); }
    }
}

// Every TWO element reached through the nested systems of a system.
void collect_twos(const SystemRecord* s, std::set<const ElementRecord*>& out, std::set<const uint8_t*>& nodes) {
    for (int i = 0; i < s->nrf; ++i) {
        const ElementRecord* e = s->rf[i];
        if (e->cat_index == ELT_NEST_INDEX)
            collect_twos(static_cast<const SystemRecord*>(e->link), out, nodes);
        else if (e->id == 1)
            out.insert(e);
    }
    for (int i = 0; i < s->nnodes; ++i) nodes.insert(s->node_records[i]->analysis);
}

TEST_F(SystemTest, EveryUseOfANestedSystemIsItsOwnInstance) {
    ASSERT_EQ(parse("SYS\nA: TWO 1 2 MS21=2\nAMP: 2POR 1 2\nEND\n"
                    "SYS\nY1: AMP 1 2\nY2: AMP 2 3\nMID: 2POR 1 3\nEND\n"
                    "SYS\nX1: MID 1 2\nX2: MID 2 3\nTOP: 2POR 1 3\nEND\nSOURCE\nEND\n"),
              0)
        << all();
    SystemRecord* top = sys("TOP");
    ASSERT_NE(top, nullptr);
    sys_prepare_instances(top);
    EXPECT_EQ(top->rf[0]->link, sys("MID"));
    EXPECT_TRUE(sys("MID")->flags & SF_INSTANCE);
    auto* copy = static_cast<SystemRecord*>(top->rf[1]->link);
    ASSERT_NE(copy, sys("MID"));
    EXPECT_TRUE(copy->flags & SF_PRIVATE);
    EXPECT_TRUE(top->rf[1]->owns_link);
    std::set<const ElementRecord*> twos;
    std::set<const uint8_t*> unused;
    collect_twos(top, twos, unused);
    EXPECT_EQ(twos.size(), 4u);
    for (const ElementRecord* e : twos) EXPECT_EQ(e->values[5], 2.0);
    // A copy's records are its own: its elements' ports point at its node records.
    for (int i = 0; i < copy->nrf; ++i) {
        ElementRecord* e = copy->rf[i];
        for (int p = 0; p < e->nodes; ++p) {
            bool own = false;
            for (int k = 0; k < copy->nnodes; ++k) own |= e->ports[p].node == copy->node_records[k];
            EXPECT_TRUE(own);
        }
    }
    // The port nodes of each instance share the analysis record of the parent's node.
    sys_share_port_records(top);
    EXPECT_EQ(node(copy, 1)->analysis, node(top, 2)->analysis);
    EXPECT_EQ(node(copy, 3)->analysis, node(top, 3)->analysis);
    EXPECT_EQ(node(sys("MID"), 1)->analysis, node(top, 1)->analysis);
    EXPECT_NE(node(copy, 2)->analysis, node(sys("MID"), 2)->analysis);
}

// Element targets of the references kept for sweeps.
std::vector<const void*> reference_targets() {
    std::vector<const void*> out;
    eq_for_each_reference(true, [&](void*, const VariableReference& r) {
        if (r.target) out.push_back(r.target);
    });
    return out;
}

TEST_F(SystemTest, ReferencesGoWithTheirElements) {
    // Refused for want of a SOURCE section: its element must leave no reference behind.
    parse("XX: 3\nSYS\nA: TWO 1 2 MS21 XX\nS: 2POR 1 2\nEND\n");
    EXPECT_EQ(sys("S"), nullptr);
    EXPECT_TRUE(reference_targets().empty());
    ASSERT_EQ(parse("XX: 3\nSYS\nA: TWO 1 2 MS21 XX\nAMP: 2POR 1 2\nEND\n"
                    "SYS\nX1: AMP 1 2\nX2: AMP 2 3\nTOP: 2POR 1 3\nEND\nSOURCE\nEND\n"),
              0)
        << all();
    ASSERT_EQ(reference_targets().size(), 1u);
    sys_prepare_instances(sys("TOP"));
    // The second instance's copy follows the variable too.
    auto* copy = static_cast<SystemRecord*>(sys("TOP")->rf[1]->link);
    const std::vector<const void*> targets = reference_targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], copy->rf[0]);
}

// A statement's values, ports and names share its record's block; copies and grown value arrays
// are blocks of their own, and each goes with its element (the sanitizer preset sees a wrong free).
TEST_F(SystemTest, ElementArraysGrowAndCopyApartFromTheirRecord) {
    ASSERT_EQ(parse("SYS\nA: TWO 1 2 MS21=2 NF=3DB\nF: BLPF 2 3 N=40 FC=1GHZ\nS: 2POR 1 3\nEND\nSOURCE\nEND\n"), 0)
        << all();
    SystemRecord* s = sys("S");
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        SCOPED_TRACE(e->id);
        const std::vector<double> before(e->values, e->values + e->nparams);
        ElementRecord* c = elt_copy(e);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(elt_grow_values(c, e->nparams + 50));
        ASSERT_TRUE(elt_grow_values(e, e->nparams + 20));
        for (size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(c->values[k], before[k]);
            EXPECT_EQ(e->values[k], before[k]);
        }
        for (int k = e->nparams; k < e->nparams + 20; ++k) EXPECT_EQ(e->values[k], 0.0);
        EXPECT_EQ(elt_param_index(c, "NF"), elt_param_index(e, "NF"));
        elt_free(c);
    }
    // The TWO's power data (30 values) and the filter's ladder (beyond its 7 leading values).
    EXPECT_EQ(s->rf[0]->id == ELT_TWO ? s->rf[0]->nparams : s->rf[1]->nparams, 30);
}

TEST_F(SystemTest, MixersAreCountedThroughNestedSystems) {
    ASSERT_EQ(parse("SYS\nM: MIXER* 1 2\nD: DELAY 2 3\nMX: 2POR 1 3\nEND\n"
                    "SYS\nX1: MX 1 2\nN: MIXER* 2 3\nT: 2POR 1 3\nEND\nSOURCE\nEND\n"),
              0)
        << all();
    EXPECT_EQ(sys("MX")->nmixers, 1);
    EXPECT_EQ(sys("T")->nmixers, 2);
    EXPECT_TRUE(sys("MX")->flags & SF_TRANSLATING);
    EXPECT_TRUE(sys("T")->flags & SF_TRANSLATING);
    EXPECT_EQ(sys("T")->family & sys("MX")->family, sys("MX")->family);
}

TEST_F(SystemTest, ManyElementsInOneChain) {
    std::string net = "SYS\n";
    const int n = 500;
    for (int i = 1; i <= n; ++i)
        net += "E" + std::to_string(i) + ": DELAY " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
    net += "S: 2POR 1 " + std::to_string(n + 1) + "\nEND\nSOURCE\nEND\n";
    ASSERT_EQ(parse(net), 0) << all();
    EXPECT_EQ(sys("S")->nrf, n);
    EXPECT_EQ(sys("S")->nnodes, n + 1);
}

}  // namespace
