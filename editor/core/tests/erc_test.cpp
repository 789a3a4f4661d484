// The quick rule check: one small design a rule, each checked for its error-file line, the
// marker at the pin, the count and what is selected; the error file beside the name given.
#include <functional>

#include "erc.h"
#include "editing_fixture.h"
#include "faults.h"

namespace {

// The using-declarations and join are public because the rule table's lambdas are not members:
// they get the fixture as an Erc& and draw through it.
class Erc : public Editing {
public:
    using Editing::place;
    using Editing::wire;
    // A wire from the first pin of one instance to the first pin of another.
    void join(const DesignObject* a, const DesignObject* b, const char* name) {
        // Both symbols need at least one pin, since the head of each pin list is read unchecked.
        // Pins carry design coordinates, so the wire ends exactly on them wherever the instances
        // were placed.
        wire({{a->pins->x, a->pins->y}, {b->pins->x, b->pins->y}}, name);
    }

protected:
    // The base set-up runs first because the symbol files below are written under its root.
    void SetUp() override {
        Editing::SetUp();
        // One pin of each kind; a global connector; a connector whose width is its name's; a
        // modelled part whose port may carry a narrower part of a bus.
        const char* kinds[] = {"un1", "in1", "out1", "bi1"};
        // The index is written into the port line as the pin's kind, so the order of the names
        // matters: un1 gets 0, in1 gets 1, out1 gets 2 and bi1 gets 3. Reordering the array would
        // silently change what the rules are tested on.
        for (int k = 0; k < 4; ++k)
            put(root / "work" / (std::string(kinds[k]) + ".sym"),
                "[symbol2]\nbbox -10 -10 10 10\nport 0 0 45 0 p symbol " + std::to_string(k) +
                    " 0 0 0\n[layers]\nr 0 -10 -10 10 10\n");
        // The label is left to the test that places it: the same symbol named CLK, GND or Vcc
        // leads to three different findings.
        put(root / "work" / "glob.sym",
            "[symbol2]\nbbox -10 -10 10 10\nport 0 0 45 0 c symbol 3 0 0 0\n[attributes]\np 0 20 50 0 0 "
            "model:CONNECTOR\np 0 30 50 0 0 connectortype:global\n[layers]\nr 0 -10 -10 10 10\n");
        put(root / "work" / "pconn.sym",
            "[symbol2]\nbbox -10 -10 10 10\nport 0 0 45 0 c symbol 3 0 0 0\n[attributes]\np 0 20 50 0 0 "
            "primitive:CONNECTOR\n[layers]\nr 0 -10 -10 10 10\n");
        put(root / "work" / "narrow.sym",
            "[symbol2]\nbbox -10 -10 10 10\nport 0 0 45 0 a symbol 3 0 0 0\n[attributes]\np 0 20 50 0 0 "
            "model:ALIAS\np 0 30 50 0 0 connect:yes\n[layers]\nr 0 -10 -10 10 10\n");
    }
    // Clears the gathered messages first, so that what a test finds in out comes from this run.
    // The name is passed without an extension, and the check adds ".erc" to it.
    std::string check(const std::string& name = "t") {
        out.clear();
        run(":qcheck " + (root / "work" / name).string());
        return slurp(root / "work" / (name + ".erc"));
    }
    // Returns the value of the first ERC "warn" property with this qualifier. A null qualifier
    // counts as empty on both sides, so passing nullptr finds the marker that belongs to the
    // instance and not to a pin. With no match the result is an empty string, which fails a
    // comparison with an expected marker.
    static std::string marker(const DesignObject* o, const char* qualifier) {
        for (const PropertyRecord* p = o->props; p; p = p->next)
            if (p->prefix && std::string(p->prefix) == "ERC" && std::string(p->name) == "warn" &&
                std::string(p->qualifier ? p->qualifier : "") == std::string(qualifier ? qualifier : ""))
                return p->value;
        return "";
    }
    // Counts by prefix alone, so a marker with an unexpected name or qualifier still shows up in
    // the total.
    static int markers(const DesignObject* o) {
        int n = 0;
        for (const PropertyRecord* p = o->props; p; p = p->next) n += p->prefix && std::string(p->prefix) == "ERC";
        return n;
    }
    // Follows the selection's own chain, sel_next, and compares addresses. The object list is
    // linked through next and says nothing about selection.
    static bool is_selected(const DesignObject* o) {
        for (const DesignObject* s = ed_design.selection; s; s = s->sel_next)
            if (s == o) return true;
        return false;
    }
};

// One row of the table: build draws into an empty design, and the other fields say what the check
// must leave behind.
struct Rule {
    const char* what;
    std::function<void(Erc&)> build;
    const char* instance;  // the one whose pin is marked
    const char* qualifier;
    const char* line;  // its error-file line, the symbol's path left off
    const char* marker;
    // The total for the whole design, not for the marked instance. Two joined outputs give 2,
    // while an output wired to its own input gives 0 although it has a line, a marker and a
    // selection.
    int count;
    bool selected;
};

}  // namespace

TEST_F(Erc, EachRuleGivesItsLineMarkerCountAndSelection) {
    // Makes the build step for an output joined to a connector of the given symbol and label. The
    // inner lambda copies both pointers because it runs after out_on has returned; they point to
    // string literals, which outlive it.
    const auto out_on = [](const char* conn, const char* name) {
        return [conn, name](Erc& t) { t.join(t.place("out1", 0, 0, "U1"), t.place(conn, 100, 0, name), "N1"); };
    };
    const Rule rules[] = {
        {"an input whose wire reaches nothing",
         [](Erc& t) {
             // The wire starts on the input and ends 50 further on in empty space, so the pin has
             // a wire but no partner.
             const PinRecord* p = t.place("in1", 0, 0, "U1")->pins;
             t.wire({{p->x, p->y}, {p->x + 50, p->y}}, "N1");
         },
         "U1", "p", "Floating Input, instance: U1, port: p\n", "floating_input", 1, true},
        {"an open output", [](Erc& t) { t.place("out1", 0, 0, "U1"); }, "U1", "p",
         "Unconnected Output, instance: U1, port: p\n", "unconnected_output", 1, true},
        {"an open bidirectional pin", [](Erc& t) { t.place("bi1", 0, 0, "U1"); }, "U1", "p",
         "Unconnected Bidirectional Port, instance: U1, port: p\n", "unconnected_bidir_port", 1, true},
        {"an open pin of no kind", [](Erc& t) { t.place("un1", 0, 0, "U1"); }, "U1", "p",
         "Unconnected Undefined Port, instance: U1, port: p\n", "unconnected_undef_port", 1, true},
        {"an output wired to its own input",
         [](Erc& t) {
             // The first pin of blk is its input and the second its output. The wire leaves the
             // output, runs 30 away from the pins and comes back to the input, so both ends are on
             // one instance.
             const PinRecord* in = t.place("blk", 0, 0, "U1")->pins;
             const PinRecord* out = in->next;
             t.wire({{out->x, out->y}, {out->x, out->y + 30}, {in->x, in->y + 30}, {in->x, in->y}}, "N1");
         },
         "U1", "out", "Output connected to input, instance: U1, port: out\n", "output_connected_to_input", 0, true},
        {"two outputs on a node",
         [](Erc& t) { t.join(t.place("out1", 0, 0, "U1"), t.place("out1", 100, 0, "U2"), "N1"); }, "U1", "p",
         "Multiple outputs connected, instance: U1, port: p, node: N1\n", "outputs_conn,node_N1", 2, true},
        {"an output on a global connector", out_on("glob", "CLK"), "U1", "p",
         "Output connected to global connector, instance: U1, port: p, node: N1\n", "output_connected_to_global_conn",
         1, true},
        {"an output on GND", out_on("glob", "GND"), "U1", "p",
         "Output connected to GND, instance: U1, port: p, node: N1\n", "output_connected_to_GND", 1, true},
        {"an output on Vcc", out_on("glob", "Vcc"), "U1", "p",
         "Output connected to Vcc, instance: U1, port: p, node: N1\n", "output_connected_to_Vcc", 1, true},
        {"a bus on a port that takes one line",
         [](Erc& t) { t.join(t.place("narrow", 0, 0, "U1"), t.place("narrow", 100, 0, "U2"), "D[0:1]"); }, "U1", "a",
         "Alias or connector is not wide enough to handle wire, instance: U1, port: a, node: D[0:1]\n",
         "Alias/conn_too_narrow_for_wire", 2, true},
        {"a connector narrower than its wire",
         [](Erc& t) { t.join(t.place("pconn", 0, 0, "A"), t.place("bi1", 100, 0, "U1"), "B[0:1]"); }, "A", "A",
         "Connector width does not match wire width, connector: A, node: B[0:1]\n", "connector/wire_width_mismatch", 2,
         true},
        {"a port narrower than its wire",
         [](Erc& t) { t.join(t.place("bi1", 0, 0, "U1"), t.place("bi1", 100, 0, "U2"), "B[0:1]"); }, "U1", "p",
         "Portwidth does not match wire width, instance: U1, port: p, node: B[0:1]\n", "port/wire_width_mismatch", 2,
         true},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.what);
        // The objects are freed before the state is overwritten, since the state holds the
        // pointers to them. Without the reset, one rule's instances and selection would count in
        // the next.
        db_free_design();
        ed_design = DesignState{};
        r.build(*this);
        const std::string file = check();
        const DesignObject* inst = find(r.instance);
        ASSERT_TRUE(inst);
        // A search and not a comparison of the whole file, as other text stands around the line:
        // the symbol's path, further findings and the closing count.
        EXPECT_NE(file.find(r.line), std::string::npos) << file;
        EXPECT_EQ(marker(inst, r.qualifier), r.marker);
        EXPECT_NE(out.find("\nQC/ERC: " + std::to_string(r.count) + " errors or warnings found"), std::string::npos)
            << out;
        EXPECT_NE(file.find("\n\t" + std::to_string(r.count) + " errors or warnings found, file: "), std::string::npos);
        EXPECT_EQ(is_selected(inst), r.selected);
    }
}

// Three open pins give three counted findings. The unused gate comes on top as a fourth line and a
// fourth marker, but leaves the count at 3.
TEST_F(Erc, AnInstanceWithNothingConnectedIsAnUnusedGateNeitherCountedNorSelected) {
    put(root / "work" / "three.sym",
        "[symbol2]\nbbox -10 -10 10 10\nport -10 0 45 0 a symbol 1 -10 0 0\nport 10 0 45 0 b symbol 2 10 0 "
        "0\nport 0 10 45 0 c symbol 3 0 10 0\n[layers]\nr 0 -10 -10 10 10\n");
    // Placed away from the origin, so a marker left in symbol coordinates would not pass the
    // position checks below.
    DesignObject* u = place("three", 200, 100, "U1");
    const std::string file = check();
    EXPECT_NE(out.find("\nChecking U1"), std::string::npos);
    EXPECT_NE(out.find("\nQC/ERC: 3 errors or warnings found"), std::string::npos) << out;
    EXPECT_NE(file.find("Unused gate, instance: U1\n\t"), std::string::npos);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\t'), 5) << file;  // four findings, one count line
    EXPECT_EQ(marker(u, nullptr), "Unused_gate");
    EXPECT_EQ(markers(u), 4);
    // The markers lie at the pins, the unused gate's at the instance.
    for (const PropertyRecord* p = u->props; p; p = p->next) {
        // The second pin in the list is port b, the one whose marker is looked at.
        const PinRecord* pin = u->pins->next;
        if (p->qualifier && std::string(p->qualifier) == "b") {
            EXPECT_EQ(p->x, pin->x);
        } else if (!p->qualifier) {
            EXPECT_EQ(p->x, u->points->x);
        }
    }
    // A second run takes the first run's markers off first.
    check();
    // Still 4; markers added to the earlier ones would give 8.
    EXPECT_EQ(markers(u), 4);
}

// The same open output, when active, gets two markers, so the zeros here come from its state and
// not from a design without faults.
TEST_F(Erc, DeactivatedInstancesAreAnnouncedButNotChecked) {
    DesignObject* u = place("out1", 0, 0, "U1");
    u->state = 1;
    check();
    EXPECT_NE(out.find("\nChecking U1"), std::string::npos);
    EXPECT_NE(out.find("\nQC/ERC: 0 errors or warnings found"), std::string::npos);
    EXPECT_EQ(markers(u), 0);
}

TEST_F(Erc, AnEmptyDesignGivesOnlyTheClosingLines) {
    const std::string file = check("empty");
    // A find from the right starting at position 0 can match only at the beginning, so this asks
    // whether the file starts with the closing lines and has no finding before them.
    EXPECT_EQ(file.rfind("\nQC/ERC: ", 0), 0u) << file;
    EXPECT_NE(file.find("\n\t0 errors or warnings found, file: " + (root / "work" / "empty").string() + ".sch\n"),
              std::string::npos)
        << file;
    // Without a name the file is "temp.erc" in the current folder.
    run(":qcheck");
    EXPECT_TRUE(fs::exists(root / "work" / "temp.erc"));
}

// The whole of out is compared, so the refusal is the sole message. No marker on the open output
// shows that the run ended before it marked anything.
TEST_F(Erc, AMissingDirectoryStopsTheCheckAndLeavesTheDesignAlone) {
    DesignObject* u = place("out1", 0, 0, "U1");
    const std::string dir = (root / "work" / std::string(120, 'd')).string();
    out.clear();
    run(":qcheck " + dir + "/t");
    EXPECT_EQ(out, "Directory " + dir + " does not exist.  ERC aborted");
    EXPECT_EQ(markers(u), 0);
    // A long folder that exists is taken whole.
    fs::create_directories(dir);
    run(":qcheck " + dir + "/t");
    EXPECT_TRUE(fs::exists(dir + "/t.erc"));
    // The unconnected output and the unused gate.
    EXPECT_EQ(markers(u), 2);
}

// The error file is saved whole or not at all: killed in the middle, under a file-size limit or
// on a full device, an earlier error file stays as it was and the check says it could not write.
TEST_F(Erc, TheErrorFileLosesNothing) {
    // One open output, so a successful check has a finding to write over the earlier file.
    place("out1", 0, 0, "U1");
    brvtest::FullFolder dev(256);
    const std::string stem = dev.file("t");
    brvtest::WriteAll(stem + ".erc", "an earlier check\n");
    // The callback reports success as the absence of the write error. It clears out first, or a
    // failure printed by one run would be taken for a failure of the next.
    brvtest::ExpectFaultsLoseNothing(dev, stem + ".erc", [&] {
        out.clear();
        run(":qcheck " + stem);
        return out.find("Can't write file '" + stem + ".erc'") == std::string::npos;
    });
}
