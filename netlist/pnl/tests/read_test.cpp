// The readers on the fixtures: the model they build, compared with golden dumps, and the
// properties, nodes, buses and probes of a two-level hierarchy.
#include "faults.h"
#include "golden.h"
#include "pnl_fixture.h"

namespace {
// Reads fixture schematics and checks the model they give through the library's lookup, table and
// dump calls. A test that uses read() works in its own copy of the fixtures and keeps the returned
// net in `top`, from which instances, ports and properties are then looked up. Other tests start
// from xxinit() and build nets, definitions and nodes by hand. Messages and dumps go to one shared
// log, so a test empties it just before the step whose text it compares in full. Flags and
// qualifiers that steer the reader have to be set before the read.
class pnl_Read : public PnlTest {
protected:
    // Null until a read succeeds, and null again after a failed one, so a test asserts on it
    // before following any pointer from it.
    PnlHandle top = nullptr;

    // Call this once per test: the fixtures are copied without an overwrite option, so a second
    // copy into the same folder throws. The copy comes first because the file name is looked up
    // with "." as the data path.
    PnlHandle read(const char* name, unsigned flags = 0) {
        InFixtures();
        // This becomes the first word of the logged messages, as in "pnltest: error: ...". Tests
        // that leave it unset expect the same kind of message to begin with "warning:".
        xxprefix = stralloc("pnltest");
        return top = xxreadfile(nullptr, name, nullptr, flags);
    }

    // The dump without the settings summary, whose path line names the temporary folder.
    std::string dump(int what) {
        // Empties the log first, so that messages from the read do not end up in the dump; the
        // second Log(true) leaves an empty log for the next check.
        Log(true);
        EXPECT_EQ(xxdump(what), 1);
        std::string s = Log(true);
        // The headings are tried in this order and the first one present marks the cut, since a
        // dump need not hold every section. With none of them the whole text is returned.
        size_t p = s.find("Nets in Data-Base:");
        if (p == std::string::npos) p = s.find("Global Symbol Bases:");
        if (p == std::string::npos) p = s.find("Design stats:");
        return p == std::string::npos ? s : s.substr(p);
    }

    // The direct comparison runs only after MatchesGolden has refused the text, so that the
    // failure shows both texts and names the golden file.
    void golden(const std::string& text, const char* file) {
        std::string path = std::string(BRV_TEST_SOURCE_DIR) + "/tests/golden/" + file;
        if (!brvtest::MatchesGolden(text, path)) { EXPECT_EQ(text, ReadFile(path)) << "golden file " << file; }
    }

    PnlHandle net(const char* name) { return xxfindnet(name, 0); }
    PnlHandle sym(PnlHandle n, const char* name) { return xxfindsym(n, name); }
    // Null has two meanings here: no such property, or a property found without a usable value, as
    // with the "*req*" placeholder.
    const char* val(PnlHandle obj, const char* name, int flags = 0) {
        PnlHandle p = xxfindprop(obj, name, flags);
        return p ? xxpropval(p) : nullptr;
    }
    // Takes the address of the array pointer because callers write the table call as the first
    // argument, and C++ does not fix the order in which arguments are evaluated. Reading the
    // pointer inside the body makes sure that the table call has already filled it in. The array
    // is freed here, so the caller's pointer must be refilled before it is used again.
    std::vector<std::string> names(int n, PnlHandle** ap) {
        PnlHandle* a = *ap;
        std::vector<std::string> v;
        // A std::string cannot be built from a null pointer, so an object without a name is shown
        // as "(null)".
        for (int i = 0; i < n; ++i) v.push_back(xxname(a[i], 0) ? xxname(a[i], 0) : "(null)");
        xxfree(a);
        return v;
    }
};

TEST_F(pnl_Read, TwoLevelHierarchyDump) {
    // Has to come before the read: without the keep flags, a property whose qualifier is false is
    // refused while reading and cannot be found later.
    xxaddqual("VH");
    ASSERT_NE(read("top"), nullptr) << Log();
    // The reader's own messages are checked first, because dump() empties the log before it
    // starts.
    golden(Log(true), "top.log");
    golden(dump(0), "top.dump");
}

TEST_F(pnl_Read, KeptGraphicsDump) {
    ASSERT_NE(read("top", RF_GRAPHICS | RF_KEEPSECTIONS), nullptr) << Log();
    golden(dump(0x8), "top_graphics.dump");
    EXPECT_NE(xxdesign->readflags & RF_KEEPALL, 0u);
    // drawing records are kept for back-annotation, with the wires' points
    std::string drawing;
    // The "|" after each record makes the order and the boundaries part of the comparison. A "_"
    // is a record of its own that closes the lines belonging to the b and n records.
    for (SavedLine* l = static_cast<PnlNet*>(top)->drawing; l; l = l->next) drawing += std::string(l->text) + "|";
    EXPECT_EQ(drawing,
              "b 260 -60|260 -100|260 -140|_|s 40 60 100 0 drawn text|n 20 100 200 160 100|a note of two lines|_|");
    PnlWire* w = static_cast<PnlNet*>(top)->firstwire;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->first, nullptr);
    EXPECT_EQ(w->first->next->x, 80);
    // A wire end is written as definition, instance and port: amp.A1.in is port "in" of instance
    // A1, which is made from amp.
    EXPECT_STREQ(w->start, "inhier.rfin.p");
    EXPECT_STREQ(w->end, "amp.A1.in");
}

TEST_F(pnl_Read, DesignRecords) {
    xxaddqual("VH");
    ASSERT_NE(read("top"), nullptr);
    PnlHandle amp = net("amp");
    ASSERT_NE(amp, nullptr);
    // One for each of the instances A1 and A2. R9 is a primitive, so no net describes it and its
    // lookup below gives null.
    EXPECT_EQ(static_cast<PnlNet*>(amp)->uses, 2);
    EXPECT_EQ(xxsymnetdescr(sym(top, "A1")), amp);
    EXPECT_EQ(xxsymnetdescr(sym(top, "A2")), amp);
    EXPECT_EQ(xxsymnetdescr(sym(top, "R9")), nullptr);
    EXPECT_STREQ(xxnetname(top, 0), "top");
    // Asking for a new net under a name already in use gives back the existing net, not a second
    // one.
    EXPECT_EQ(xxnewnetdef("amp", nullptr), amp);
    // The type codes are 1 for a net and also for the design, 2 for an instance, 3 for a symbol
    // definition and 0 for null.
    EXPECT_EQ(xxobjtype(top), 1);
    EXPECT_EQ(xxobjtype(xxdesign), 1);
    EXPECT_EQ(xxobjtype(sym(top, "A1")), 2);
    EXPECT_EQ(xxobjtype(xxsymdef(sym(top, "A1"))), 3);
    EXPECT_EQ(xxobjtype(nullptr), 0);
    EXPECT_EQ(xxflags(top) & NF_HIER, unsigned(NF_HIER));
    // instances in creation order, the inactive R10 left out
    PnlHandle* a = nullptr;
    EXPECT_EQ(names(xxsymtbl(top, &a, nullptr, 0), &a), (std::vector<std::string>{"A1", "A2", "R9", "U1"}));
    // An inactive instance is recorded by its name together with the schematic it stands in, and
    // the next check shows that both are compared without regard to case.
    EXPECT_TRUE(xxisinact("R10", ".\\top.sch"));
    EXPECT_TRUE(xxisinact("r10", ".\\TOP.SCH"));
    EXPECT_FALSE(xxisinact("R9", ".\\top.sch"));
    // the connectors (hierarchy ports and the probe) are listed only on request
    EXPECT_EQ(names(xxsymtbl(amp, &a, nullptr, 0), &a), (std::vector<std::string>{"R1", "R2"}));
    EXPECT_EQ(names(xxsymtbl(amp, &a, nullptr, 0x60), &a), (std::vector<std::string>{"in", "out", "R1", "R2", "TP1"}));
    // The filter turns down every instance, so the count is 0. A null array pointer asks for the
    // count alone, which leaves nothing to free.
    EXPECT_EQ(xxsymtbl(
                  xxfindnet("top", 0), nullptr, [](PnlHandle) { return 0; }, 0),
              0);
    // every net of the design from any net
    EXPECT_EQ(xxnettbl(amp, nullptr, nullptr, 0), 2);
    EXPECT_EQ(xxnettbl(xxdesign, nullptr, nullptr, 0), 0);
    // part names: prefix, primitive and suffix
    EXPECT_STREQ(xxsympart(sym(top, "R9")), "R");
    EXPECT_STREQ(xxsympart(sym(top, "A1")), "");
    // reading the same top again returns the same net without reading
    int before = xxmsgcount;
    EXPECT_EQ(xxreadfile(nullptr, "top", nullptr, 0), top);
    EXPECT_EQ(xxmsgcount, before);
}

TEST_F(pnl_Read, PortsAndOrder) {
    ASSERT_NE(read("top"), nullptr);
    PnlHandle* a = nullptr;
    PnlHandle u1 = sym(top, "U1");
    // the order property Q[0:3] of the definition arranges the slots
    EXPECT_EQ(names(xxporttbl(u1, &a, nullptr, 0x8), &a), (std::vector<std::string>{"Q[0]", "Q[1]", "Q[2]", "Q[3]"}));
    // D[0:3] at Q[3:0]: D[0] with Q[3] ... D[3] with Q[0]
    EXPECT_STREQ(xxnodename(xxportnode(xxfsp(u1, "Q[3]", 0), 0), 0), "D[0]");
    EXPECT_STREQ(xxnodename(xxportnode(xxfsp(u1, "Q[0]", 0), 0), 0), "D[3]");
    // an instance's order property comes through its definition: out before in
    EXPECT_EQ(names(xxporttbl(sym(top, "A1"), &a, nullptr, 0x8), &a), (std::vector<std::string>{"out", "in", "TP1"}));
    // without one, digit runs compare as numbers
    PnlHandle ports[3];
    xxinit();
    PnlHandle sdef = xxnewsymdef("sorted");
    for (const char* n : {"a10", "b", "a9"}) xxnewvport(sdef, static_cast<PnlSymbolDef*>(sdef)->ports, n, nullptr);
    // Compared character by character, a10 would come before a9, because '1' is less than '9'. As
    // numbers 9 is less than 10, so a9 leads.
    EXPECT_EQ(names(xxporttbl(sdef, &a, nullptr, 0x8), &a), (std::vector<std::string>{"a9", "a10", "b"}));
    (void)ports;
    // Direction codes: the input rfin gives 1, the output rfout gives 2, and the probe TP1, which
    // is neither, gives 0.
    EXPECT_EQ(xxportio(xxfsp(sym(top, "R9"), "b", 0)), 2);
    EXPECT_EQ(xxportio(xxfsp(sym(top, "R9"), "a", 0)), 1);
    EXPECT_EQ(xxportio(xxfsp(sym(top, "A1"), "TP1", 0)), 0);
    // a hierarchy port is a connector instance; its direction comes from the connector's symbol
    EXPECT_EQ(xxportio(xxfndp(top, "rfin")), 1);
    EXPECT_EQ(xxportio(xxfndp(top, "rfout")), 2);
    // a node lists the terminals of primitive instances only
    PnlHandle link = xxportnode(xxfsp(sym(top, "A1"), "out", 0), 0);
    EXPECT_STREQ(xxnodename(link, 0), "link");
    // The node is connected to A1, but A1 is described by the net amp and is no primitive, so the
    // count is 0. The gnd node has one primitive terminal and gives 1.
    EXPECT_EQ(xxporttbl(link, nullptr, nullptr, 0), 0);
    EXPECT_EQ(xxporttbl(xxfindhash(static_cast<PnlNet*>(top)->nodes, "gnd"), nullptr, nullptr, 0), 1);
}

TEST_F(pnl_Read, OrderPropertyEdgeCases) {
    xxinit();
    PnlHandle d = xxnewsymdef("o");
    // The port d[44] is there for the d[300] case: an index is cut to 8 bits, and 300 - 256 = 44,
    // so the order entry lands on this port.
    for (const char* n : {"p1", "p2", "p3", "d[0]", "d[1]", "d[44]"})
        xxnewvport(d, static_cast<PnlSymbolDef*>(d)->ports, n, nullptr);
    struct Case {
        const char* order;
        std::vector<std::string> want;
        // Counts "warning:" lines only. The unknown name zz gives one, a repeated p3 is dropped
        // silently, and the message for d[300] begins with "Error:", so it counts as 0.
        int warnings;
    } cases[] = {
        {"p3,p1", {"p3", "p1"}, 0},
        {"p3,p3,p1", {"p3", "p1"}, 0},
        {"d[0:1],zz", {"d[0]", "d[1]"}, 1},
        {"d[300]", {"d[44]"}, 0},
    };
    for (const Case& c : cases) {
        // Removes the order property of the case before, so that only the current one arranges the
        // ports.
        static_cast<PnlSymbolDef*>(d)->props = nullptr;
        xxaddprop(d, (std::string("order:") + c.order).c_str(), 0);
        PnlHandle* a = nullptr;
        int n = xxporttbl(d, &a, nullptr, 0x8);
        std::vector<std::string> got = names(n, &a);
        // Cuts the list to the expected length, so only the leading slots are compared. A list
        // that came out too short is padded with empty names and fails the comparison.
        got.resize(c.want.size());
        EXPECT_EQ(got, c.want) << c.order;
        std::string log = Log(true);
        size_t w = 0;
        for (size_t p = log.find("warning:"); p != std::string::npos; p = log.find("warning:", p + 1)) ++w;
        EXPECT_EQ(int(w), c.warnings) << c.order << "\n" << log;
        // The index message does not contain "warning:", so the count above cannot see it; the
        // whole log is compared instead.
        if (std::string(c.order) == "d[300]") {
            EXPECT_EQ(log, "Error: maximum bus index is 255\n\nTruncating to 8-bits\n\n");
        }
    }
}

TEST_F(pnl_Read, PropertyLookupOrder) {
    xxaddqual("VH");
    ASSERT_NE(read("top"), nullptr);
    PnlHandle r9 = sym(top, "R9");
    EXPECT_STREQ(val(r9, "R"), "1k");  // its own wins over the definition's R:*req*
    PnlHandle amp = net("amp");
    PnlHandle r1 = sym(amp, "R1");
    EXPECT_STREQ(val(r1, "kind"), "linear");  // (VH) on the definition
    EXPECT_EQ(val(r1, "gain"), nullptr);
    EXPECT_EQ(val(r1, "KIND"), nullptr);
    // The flag 0x200 makes the name match regardless of case. Without it, the line above finds
    // nothing for "KIND".
    EXPECT_STREQ(val(r1, "KIND", 0x200), "linear");
    EXPECT_EQ(val(r1, "primitive", 0x400), nullptr);  // not inheriting the definition's
    // a port-qualified property of the instance reaches its port
    PnlHandle r2a = xxfsp(sym(amp, "R2"), "a", 0);
    EXPECT_STREQ(val(r2a, "kind"), "tap");
    // a port sees only the port-qualified properties of its instance
    EXPECT_EQ(val(xxfsp(sym(amp, "R2"), "b", 0), "kind"), nullptr);
    EXPECT_STREQ(val(xxfsp(sym(amp, "R2"), "b", 0), "pin"), "minus");
    PnlHandle* a = nullptr;
    int n = xxproptbl(r2a, &a, nullptr, 0);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.push_back(xxpropprop(a[i]));
    xxfree(a);
    // The table entry keeps the full text with the port in parentheses: "kind(a):tap" is property
    // kind with value tap, meant for port a alone.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "kind(a):tap"), texts.end());
    // the "id" pseudo-property of a node
    PnlHandle mid = xxfindhash(static_cast<PnlNet*>(amp)->nodes, "TP1");
    ASSERT_NE(mid, nullptr);
    // The value is the node's own name, so the property text comes out as "id:" followed by that
    // name.
    EXPECT_STREQ(xxpropprop(xxfindprop(mid, "id", 0)), "id:TP1");
    // global properties supply defaults after everything else
    xxaddprop(xxdesign, "R:50", 0);
    // A second global with the same name does not become a second entry: the table below holds one
    // R and one tol, which makes 2.
    xxaddprop(xxdesign, "R:60", 0);
    xxaddprop(xxdesign, "tol:5%", 0);
    EXPECT_STREQ(val(r9, "tol"), "5%");
    EXPECT_STREQ(val(r9, "R"), "1k");
    EXPECT_EQ(xxproptbl(xxdesign, nullptr, nullptr, 0), 2);
    // a missing property is reported on request
    Log(true);
    // The flag 0x800 asks for the warning. The log is emptied just before, so the comparison also
    // shows that there is no other message.
    EXPECT_EQ(xxfindprop(r9, "nothing", 0x800), nullptr);
    EXPECT_EQ(Log(), "pnltest: warning: property \"nothing\" not found in symbol \"R9\"\n");
}

TEST_F(pnl_Read, RequiredPropertyAndListing) {
    ASSERT_NE(read("top"), nullptr);
    PnlHandle r = xxfindsymdef(nullptr, "res", 0);
    // the instance R10 is inactive but still in the model; make one without R
    PnlSymbol* s = xxnewsym(static_cast<PnlNet*>(top), static_cast<PnlSymbolDef*>(r), 2);
    Log(true);
    PnlHandle p = xxfindprop(s, "R", 0);
    ASSERT_NE(p, nullptr);
    // A required property that was not supplied is still found, but xxpropval gives null for it;
    // xxproprval gives the raw placeholder text.
    EXPECT_EQ(xxpropval(p), nullptr);
    EXPECT_STREQ(xxproprval(p), "*req*");
    EXPECT_EQ(Log(), "pnltest: warning: required property \"R\" not supplied in symbol \"\"\n");
    EXPECT_EQ(xxfindprop(r, "R", 0), p);  // on the definition itself: no warning
    // The log was not emptied since the last check, so finding the same single line proves that
    // the lookup on the definition added nothing.
    EXPECT_EQ(Log(), "pnltest: warning: required property \"R\" not supplied in symbol \"\"\n");
    PnlHandle* a = nullptr;
    int own = xxproptbl(sym(top, "R9"), &a, nullptr, 0);
    // With a null array the instance's "R:1k" and the definition's "R:*req*" both count. The
    // filled table above keeps only the first, so this count is the larger one.
    int all = xxproptbl(sym(top, "R9"), nullptr, nullptr, 0);  // counting counts equal names too
    std::vector<std::string> texts;
    for (int i = 0; i < own; ++i) texts.push_back(xxpropprop(a[i]));
    xxfree(a);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "R:1k"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "R:*req*"), texts.end());
    EXPECT_GT(all, own);
    // The flag 0x2000 keeps equal names in the filled table too, which brings its size up to the
    // plain count.
    EXPECT_EQ(xxproptbl(sym(top, "R9"), &a, nullptr, 0x2000), all);
    xxfree(a);
}

TEST_F(pnl_Read, Qualifiers) {
    xxinit();
    PnlHandle d = xxnewsymdef("q");
    // Each row gives the qualifiers in force, a qualified property and whether it should apply.
    // With A and B set, (A&!B) is 1 and 0, so false; with A set, (A^A) is 1 xor 1, so false as
    // well. Doubled operators work like single ones, and (a) matches A.
    struct Case {
        const char* quals;
        const char* text;
        bool found;
    } cases[] = {
        {"A", "(A|B)R:50", true},        {"B", "(A|B)R:50", true}, {"", "(A|B)R:50", false},
        {"A,B", "(A&!B)R:1", false},     {"A", "(A&!B)R:1", true}, {"A", "(A^A)R:1", false},
        {"A,C", "(A&&(B||C))R:1", true}, {"A", "(a)R:1", true},
    };
    for (const Case& c : cases) {
        // Qualifiers stay in force until cleared, so without this a row would also see those of
        // the rows before it.
        xxclrqual();
        if (*c.quals) xxaddqual(c.quals);
        static_cast<PnlSymbolDef*>(d)->props = nullptr;
        // read: a false qualifier refuses the property
        xxdesign->readflags = 0;
        PnlProperty* p = xxalprop(0, c.text, nullptr);
        EXPECT_EQ(xxfixnewprop(d, p, 2) != nullptr, c.found) << c.quals << " " << c.text;
        // kept whatever the qualifier says: the lookup decides
        static_cast<PnlSymbolDef*>(d)->props = nullptr;
        // With RF_KEEPALL the property is stored even when its qualifier is false, and the test of
        // the qualifier moves from the read to the lookup.
        xxdesign->readflags = RF_KEEPALL;
        xxfixnewprop(d, xxalprop(0, c.text, nullptr), 2);
        EXPECT_EQ(xxfindprop(d, "R", 0) != nullptr, c.found) << c.quals << " " << c.text;
        // The flag 0x1000 makes the lookup ignore the qualifier, so the stored property is found
        // in every row.
        EXPECT_NE(xxfindprop(d, "R", 0x1000), nullptr);
    }
    // malformed qualifiers and targets are refused when read
    xxclrqual();
    // The first two texts never close their bracket, and the third has its colon inside the
    // target. RF_KEEPALL is still set from the last row, so a false qualifier alone would not give
    // null here; the text itself is refused.
    for (const char* bad : {"(A R:1", "<p1 R:1", "<p:1>R"}) {
        PnlProperty* p = xxalprop(0, bad, nullptr);
        EXPECT_EQ(xxfixnewprop(d, p, 2), nullptr) << bad;
    }
    // W/L splits
    PnlProperty* wl = xxalprop(0, "W/L:2u/1u", nullptr);
    static_cast<PnlSymbolDef*>(d)->props = nullptr;
    xxfixnewprop(d, wl, 2);
    EXPECT_STREQ(val(d, "W"), "2u");
    EXPECT_STREQ(val(d, "L"), "1u");
    EXPECT_STREQ(val(d, "W/L"), "2u/1u");
    EXPECT_NE(xxflags(xxfindprop(d, "W", 0)) & PR_SPLIT, 0u);
}

TEST_F(pnl_Read, NodeNamingAndSurvivors) {
    xxinit();
    PnlNet* n = xxnewnetdef("n", nullptr);
    PnlNet* m = xxnewnetdef("m", nullptr);
    // A node made without a name gets "f#" and a number that counts up within its own net, which
    // is why the first one in m is f#0 again.
    EXPECT_STREQ(xxnewnode(n, nullptr, nullptr, nullptr)->name, "f#0");
    EXPECT_STREQ(xxnewnode(n, nullptr, nullptr, nullptr)->name, "f#1");
    EXPECT_STREQ(xxnewnode(m, nullptr, nullptr, nullptr)->name, "f#0");
    // Either node may be passed first; the survivor depends on the names. A global name, written
    // with a trailing "!", beats a plain one and loses the mark. A given name beats a generated f#
    // name. Otherwise the one that sorts first stays, with digits compared as numbers: f#2 wins
    // over f#10, although as text f#10 would come first.
    struct Case {
        const char* a;
        const char* b;
        const char* survivor;
    } cases[] = {
        {"out", "f#3", "out"}, {"f#3", "out", "out"}, {"n1", "n10", "n1"}, {"b", "a", "a"},        {"vdd!", "x", "vdd"},
        {"x", "vdd!", "vdd"},  {"f#", "f#7", "f#"},   {"f#7", "f#", "f#"}, {"f#2", "f#10", "f#2"},
    };
    for (const Case& c : cases) {
        // Each row needs a net of its own, because xxnewnetdef gives back an existing net for a
        // known name and the node counts below would then include other rows.
        PnlNet* t = xxnewnetdef((std::string("t") + c.a + c.b).c_str(), nullptr);
        PnlNode* a = xxnewnode(t, c.a, nullptr, nullptr);
        PnlNode* b = xxnewnode(t, c.b, nullptr, nullptr);
        xxnodealias(a, b);
        EXPECT_STREQ(static_cast<PnlNode*>(xxunalias(a))->name, c.survivor) << c.a << " " << c.b;
        EXPECT_EQ(xxunalias(a), xxunalias(b));
        EXPECT_EQ(xxaliastbl(a, nullptr, nullptr, 0), 1);
        EXPECT_EQ(xxnodetbl(t, nullptr, nullptr, 0), 1);
        // The last argument decides whether merged nodes are listed: 0 counts just the survivor, 1
        // counts both nodes.
        EXPECT_EQ(xxnodetbl(t, nullptr, nullptr, 1), 2);
    }
    Log(true);
    PnlNode* g1 = xxnewnode(n, "g1!", nullptr, nullptr);
    PnlNode* g2 = xxnewnode(n, "g2!", nullptr, nullptr);
    xxnodealias(g1, g2);
    EXPECT_STREQ(static_cast<PnlNode*>(xxunalias(g2))->name, "g1");
    EXPECT_EQ(Log(true), "warning: Two global nodes are connected: g1 and g2\n");
}

TEST_F(pnl_Read, LogicNodes) {
    InFixtures();
    // Set before the read, which then has to produce the node "*logic0*" looked up below.
    xxaddl0("gnd");
    top = xxreadfile(nullptr, "top", nullptr, RF_LOGICAL);
    ASSERT_NE(top, nullptr) << Log();
    PnlNet* t = static_cast<PnlNet*>(top);
    PnlNode* l0 = static_cast<PnlNode*>(xxfindhash(t->nodes, "*logic0*"));
    ASSERT_NE(l0, nullptr);
    // Masking with both flags checks two things at once: NDF_GLOBAL must be set and NDF_FREE must
    // be clear.
    EXPECT_EQ(l0->flags & (NDF_GLOBAL | NDF_FREE), unsigned(NDF_GLOBAL));
    EXPECT_FALSE(xxnodeisfree(l0));
    Log(true);
    xxnodealias(l0, xxnewnode(t, "*logic1*", nullptr, nullptr));
    EXPECT_EQ(Log(), "warning: Logic0 and logic1 are connected together\n");
    // By name order "*logic0*" would stay, so logic nodes do not follow the survivor rule of
    // ordinary names.
    EXPECT_STREQ(static_cast<PnlNode*>(xxunalias(l0))->name, "*logic1*");  // the second logic node wins
}

TEST_F(pnl_Read, Buses) {
    ASSERT_NE(read("top"), nullptr);
    PnlHandle* a = nullptr;
    int n = xxbustbl(top, &a, nullptr, 0);
    std::vector<std::string> b = names(n, &a);
    // A bus is listed under its base name: D[0] to D[3] together make the one entry D, with 0 and
    // 3 as its lower and upper index.
    EXPECT_EQ(b, (std::vector<std::string>{"A", "D"}));
    PnlHandle d = xxnodebus(xxfindhash(static_cast<PnlNet*>(top)->nodes, "D[2]"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(xxbuslindex(d), 0);
    EXPECT_EQ(xxbusuindex(d), 3);
    // An object that is not a bus gives -1, which cannot be mistaken for an upper index of 0.
    EXPECT_EQ(xxbusuindex(top), -1);
    xxNoFatal = 1;
    Log(true);
    xxnewnode(static_cast<PnlNet*>(top), "d[x]", nullptr, nullptr);
    EXPECT_EQ(Log(), "pnltest: error: Illegal bus name \"d[x]\"\n");
    // count mismatch: A[0:1] at port a of R9 connects A[0] only
    EXPECT_STREQ(xxnodename(xxportnode(xxfsp(sym(top, "R9"), "a", 0), 0), 0), "A[0]");
    // The surplus member is not created at all: there is no unconnected node A[1] left in the net.
    EXPECT_EQ(xxfindhash(static_cast<PnlNet*>(top)->nodes, "A[1]"), nullptr);
}

TEST_F(pnl_Read, BusExpansion) {
    xxinit();
    char* m[1000];
    // Members come in the order written, so [3-1] counts down. A comma inside the brackets lists
    // indices, one outside separates names, and text after the bracket is kept, as in x<0>y. A
    // malformed name gives no members at all, not the part that could be read.
    struct Case {
        const char* name;
        std::vector<std::string> want;
    } cases[] = {
        {"A[1:3]", {"A[1]", "A[2]", "A[3]"}},
        {"A[3-1]", {"A[3]", "A[2]", "A[1]"}},
        {"A[1:2],B", {"A[1]", "A[2]", "B"}},
        {"x<0,2>y", {"x<0>y", "x<2>y"}},
        {"A[-1:1]", {"A[-1]", "A[0]", "A[1]"}},
        {"A[1:2", {}},
        {"A,,B", {}},
        {",A", {}},
        {"A[]", {}},
        {"A[q]", {}},
    };
    for (const Case& c : cases) {
        int n = xxbusexp(nullptr, c.name, m);
        // A count of 0 gives an empty vector, which is what the malformed rows expect.
        std::vector<std::string> got(m, m + n);
        EXPECT_EQ(got, c.want) << c.name;
    }
    // The largest accepted size: 0 to 998 makes 999 names. One more, 0 to 999, is refused as a
    // whole with a warning and a count of 0.
    EXPECT_EQ(xxbusexp(nullptr, "B[0:998]", m), 999);
    Log(true);
    EXPECT_EQ(xxbusexp(nullptr, "B[0:999]", m), 0);
    EXPECT_EQ(Log(), "warning: Bus too big: \"B[0:999]\"\n");
    // A very long base name has to come through complete in each member, with its index added at
    // the end.
    std::string longName(3000, 'n');
    longName += "[0:1]";
    ASSERT_EQ(xxbusexp(nullptr, longName.c_str(), m), 2);
    EXPECT_EQ(std::string(m[1]), std::string(3000, 'n') + "[1]");
}

TEST_F(pnl_Read, ProbePropagation) {
    ASSERT_NE(read("top"), nullptr);
    PnlNet* t = static_cast<PnlNet*>(top);
    // the probe TP1 of amp is a net port of top, joined inside each instance through io#0
    PnlHandle np = xxfndp(t, "TP1");
    ASSERT_NE(np, nullptr);
    EXPECT_NE(xxflags(np) & PF_PROBE, 0u);
    PnlHandle node = xxportnode(np, 0);
    // A1 and A2 are separate instances of amp, yet their probe ports end on the same node of top.
    EXPECT_EQ(xxportnode(xxfsp(sym(top, "A1"), "TP1", 0), 0), node);
    EXPECT_EQ(xxportnode(xxfsp(sym(top, "A2"), "TP1", 0), 0), node);
    EXPECT_STREQ(xxnodename(node, 0), "TP1");
    PnlHandle* a = nullptr;
    EXPECT_EQ(names(xxaliastbl(node, &a, nullptr, 0), &a), (std::vector<std::string>{"io#0"}));
    EXPECT_NE(xxflags(net("amp")) & NF_DONE, 0u);
}

// The recursion is reported as an error, but the read still returns a net. The dump afterwards
// shows that walking a hierarchy that contains itself comes to an end.
TEST_F(pnl_Read, SelfContainingHierarchyEnds) {
    ASSERT_NE(read("loop_a"), nullptr) << Log();
    EXPECT_NE(Log().find("error: recursive schematic calls itself: loop_a"), std::string::npos) << Log();
    EXPECT_EQ(xxdump(0), 1);
}

// The editor writes hierarchy ports as connector instances; the schematic's own port records
// and the SELF wire ends of older files are still read, after a blank line and a comment.
TEST_F(pnl_Read, SchematicPortRecordsAndSelfEnds) {
    InFixtures();
    xxprefix = stralloc("pnltest");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the reader opens it.
    std::ofstream("old.sch") << "\n[schematic2]\n# older\nport 0 0 100 0 p 2 0 0 0\nver 40\n[detail]\n"
                                "w 0 0 100 0 n SELF.p 0 0 1 0 res.R1.b\n[cell use]\nuse res 0 0 100 0 R1\n"
                                "xform 0 0 0\n";
    top = xxreadfile(nullptr, "old", nullptr, 0);
    ASSERT_NE(top, nullptr) << Log();
    PnlHandle p = xxfndp(top, "p");
    ASSERT_NE(p, nullptr);
    // The 2 that follows the name in the port record comes back as the direction.
    EXPECT_EQ(xxportio(p), 2);
    EXPECT_NE(xxflags(p) & PF_HIERP, 0u);
    // The wire record runs from SELF.p to res.R1.b, so the schematic's own port and R1's port b
    // must share one node.
    EXPECT_EQ(xxportnode(xxfsp(sym(top, "R1"), "b", 0), 0), xxportnode(p, 0));
}

TEST_F(pnl_Read, ReaderErrors) {
    // Set ahead of the errors provoked below; TearDown puts it back to 0.
    xxNoFatal = 1;
    EXPECT_EQ(read("bad"), nullptr);
    std::string log = Log(true);
    EXPECT_NE(log.find("error: file .\\bad.sch line 5 : unrecognized record in [detail] section"), std::string::npos)
        << log;
    EXPECT_EQ(xxreadfile(nullptr, "bad", nullptr, 0), nullptr);
    EXPECT_EQ(Log(true), "pnltest: error: (in xxreadfile) read already failed\n");
    EXPECT_EQ(xxreadfile(nullptr, "empty", nullptr, 0), nullptr);
    // Comparing the position with 0 requires the message to open the log but leaves the text after
    // it free.
    EXPECT_EQ(Log(true).find("pnltest: error: file .\\empty.sch line 1 : empty input file"), 0u);
    EXPECT_EQ(xxreadfile(nullptr, "missing", nullptr, 0), nullptr);
    EXPECT_EQ(Log(true), "pnltest: error: unable to open file missing.imf, .ims, .sch, .dsn for reading\n");
    // The log is not read between this call and the next, so the final comparison covers both
    // messages in order. RF_MUSTEXIST changes the wording for a file that is not there.
    EXPECT_EQ(xxreadfile(nullptr, "missing", nullptr, 0), nullptr);
    EXPECT_EQ(xxreadfile(nullptr, "gone", nullptr, RF_MUSTEXIST), nullptr);
    EXPECT_EQ(Log(true),
              "pnltest: error: (in xxreadfile) read already failed\n"
              "pnltest: fatal error: Design file gone not found\n");
}

TEST_F(pnl_Read, DesignFilePages) {
    ASSERT_NE(read("pages"), nullptr) << Log();
    PnlHandle* a = nullptr;
    // Each page becomes an instance named after the page, with "#" and a number counting from 0
    // over all pages.
    EXPECT_EQ(names(xxsymtbl(top, &a, nullptr, 0), &a), (std::vector<std::string>{"page1#0", "page2#1"}));
    EXPECT_EQ(names(xxporttbl(top, &a, nullptr, 0x8), &a), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(xxflags(sym(top, "page1#0")) & SF_PAGE, unsigned(SF_PAGE));
    golden(dump(0x8), "pages.dump");
}

TEST_F(pnl_Read, ImfFile) {
    ASSERT_NE(read("rfblock"), nullptr) << Log();
    golden(dump(0x8), "rfblock.dump");
}

TEST_F(pnl_Read, Design2WriteAndBackup) {
    InFixtures();
    xxprefix = stralloc("pnltest");
    // The file names a path unlike the one in use, which leads to the message checked below. Its
    // two tool lines differ only in the program name, one of them being the prefix set above.
    std::ofstream("d2.dsn") << "[design2]\np other\\path\n[sch:sym]\nT\nc top top0\n_\n"
                               "[tools]\nt Mon Jan  1 00:00:00 2024 extracted pnltest -k a -p b\n"
                               "t Mon Jan  1 00:00:00 2024 extracted durodid -k a -p b\n"
                               "[attributes]\np x y 0 0 100 0 1 R:5\n[comments]\nkept comment\n";
    top = xxreadfile(nullptr, "d2.dsn", nullptr, 0);
    ASSERT_NE(top, nullptr) << Log();
    EXPECT_STREQ(xxnetname(top, 0), "top");
    EXPECT_NE(Log(true).find("Path specified differs from that used to create schematic"), std::string::npos);
    ASSERT_EQ(xxwritedsn(nullptr), 1) << Log();
    // Writing twice shows that the program replaces its own tool line: one is left after both
    // writes, and the other program's line is still there.
    ASSERT_EQ(xxwritedsn(nullptr), 1) << Log();
    std::string text = ReadFile("d2.dsn");
    size_t ours = 0;
    for (size_t p = text.find("extracted pnltest"); p != std::string::npos; p = text.find("extracted pnltest", p + 1))
        ++ours;
    EXPECT_EQ(ours, 1u) << text;
    EXPECT_NE(text.find("extracted durodid"), std::string::npos);
    // Position 0 means the file must open with exactly these lines, so the path, the schematic
    // section and their order are written back unchanged.
    EXPECT_EQ(text.find("[design2]\np other\\path\n[sch:sym]\nT\nc top top0\n_\n[tools]\n"), 0u) << text;
    EXPECT_NE(text.find("[attributes]\n[comments]\nkept comment\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(home / "bak" / "d2.dsn"));
}

TEST_F(pnl_Read, Design2WriteLosesNothing) {
    InFixtures();
    xxprefix = stralloc("pnltest");
    brvtest::FullFolder dev(256);
    const std::string file = dev.file("d2.dsn");
    brvtest::WriteAll(file, "[design2]\n[sch:sym]\nT\nc top top0\n_\n[tools]\n[attributes]\n[comments]\n");
    top = xxreadfile(nullptr, file.c_str(), nullptr, 0);
    ASSERT_NE(top, nullptr) << Log();
    // The callback reports success only for a return value of 1, so any other result counts as a
    // failed write.
    brvtest::ExpectFaultsLoseNothing(dev, file, [] { return xxwritedsn(nullptr) == 1; });
}

TEST_F(pnl_Read, BackupRules) {
    InFixtures();
    std::ofstream("one.txt") << "first";
    // A backup moves the file: it is gone from its folder afterwards and stands under the home
    // folder's bak.
    ASSERT_EQ(xxbackup("one.txt"), 1);
    EXPECT_FALSE(fs::exists("one.txt"));
    EXPECT_EQ(ReadFile((home / "bak" / "one.txt").string()), "first");
    std::ofstream("one.txt") << "second";
    // A second backup under the same name replaces the first, so bak holds just the latest
    // contents.
    ASSERT_EQ(xxbackup("one.txt"), 1);
    EXPECT_EQ(ReadFile((home / "bak" / "one.txt").string()), "second");
    // a read-only file is copied but stays, and the backup counts as failed
    std::ofstream("ro.txt") << "keep";
    fs::permissions("ro.txt", fs::perms::owner_read);
    if (geteuid() != 0) {  // the superuser may write any file
        EXPECT_EQ(xxbackup("ro.txt"), 0);
        EXPECT_TRUE(fs::exists("ro.txt"));
        EXPECT_TRUE(fs::exists(home / "bak" / "ro.txt"));
    }
    // a copy that cannot be completed keeps the original
    if (fs::exists("/dev/full")) {
        std::ofstream("full.txt") << "data";
        EXPECT_EQ(xxmv("full.txt", "/dev/full"), 0);
        EXPECT_TRUE(fs::exists("full.txt"));
    }
    // a home whose parent does not exist
    std::string ini = (home / (plat::PathFileName(plat::ProgramPath()) + ".ini")).string();
    EXPECT_TRUE(plat::WritePrivateProfileString("BREVINOR", "~", (tmp / "no" / "such").c_str(), ini.c_str()));
    // Drops the path settings held so far, so that the new value of "~" is looked up again.
    PathFree();
    Log(true);
    EXPECT_EQ(xxbackup("one.txt"), 0);
    EXPECT_NE(Log().find("cannot create backup directory"), std::string::npos);
}
}  // namespace
