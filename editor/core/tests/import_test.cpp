// Circuits from the synthesis tools: a filter tool's netlist and a Smith-chart tool's circuit
// built in the schematic, then netlisted by the system netlister and solved by the engine.
#include <cmath>
#include <complex>
#include <cstdlib>

#include "cmimport.h"
#include "graphreport.h"
#include "ktitools.h"
#include "netlisting.h"

namespace {

// Carries a circuit the whole way: filter() imports a filter tool's file, the tests write and
// netlist the schematic, and s21() has the engine solve that netlist. count_of() checks what an
// import has built in the design.
class Import : public Netlisting {
protected:
    // Returns the text of the first message box, or an empty string when none came up. The earlier
    // output, boxes and captions are cleared first, so a test sees what this import alone has
    // said.
    std::string filter(const std::string& name, const std::string& text) {
        put(root / "work" / name, text);
        out.clear();
        boxes.clear();
        captions.clear();
        run(":filtertool " + (root / "work" / name).string());
        return boxes.empty() ? "" : boxes[0];
    }
    // The magnitude of S21 at each frequency of a sweep, the netlist's system solved by the engine
    // with a frequency source of its own.
    std::vector<std::pair<double, double>> s21(const std::string& sph, const std::string& sweep) {
        std::vector<std::pair<double, double>> out;
        const std::string net = (root / "work" / "solved.sph").string();
        // The cut falls just behind the first "END" line, 4 being the length of "END\n". What
        // followed is dropped and replaced by a source named SRC, the name that
        // SysSetSourceDomainOutputType is given below.
        const std::string text = sph.substr(0, sph.find("END\n") + 4) + "SOURCE\nSRC: FREQ " + sweep + "\nEND\n";
        EXPECT_EQ(SysInitializeEngine((root / "work").c_str(), collect), 1);
        EXPECT_EQ(fm_open(net.c_str()), 0);
        // Cleared after the engine and its file are open, so that the messages reported at the end
        // come from parsing and solving only.
        said().clear();
        SysAnalysisCallbacks callbacks{nullptr, nullptr, collect};
        // The two calls signal success differently, SysParsing with 0 and SysAnalysis with 1. The
        // analysis runs only on a text that parsed.
        if (SysParsing(text.c_str(), net.c_str(), collect) == 0 && SysAnalysis(&callbacks) == 1) {
            // The report comes from GetMem, so it has no constructor run on it:
            // InitializeGraphicsStructure must fill it before use, and FreeMem, not delete, gives
            // it back.
            auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
            InitializeGraphicsStructure(r, 1);
            r->plotKind = kPlotRect;
            SysSetSourceDomainOutputType("SRC", "Sweep", "Rectangular Plot");
            // FREQ supplies the x values and S21 the trace. If either expression fails, the result
            // stays empty and the size check in the calling test reports it.
            if (JQParseExpression("FREQ", r, 0, 99, true, 0, collect) &&
                JQParseExpression("S21", r, 1, 99, false, 0, collect) && r->traceCount == 1)
                for (int i = 0; i < r->traces[0]->pointCount; ++i)
                    out.emplace_back(r->traces[0]->xValues[i], r->traces[0]->yValues[i]);
            // Traces and axes go before the report, since the report holds the only pointers used
            // here to reach them.
            FreeTraceVectors(r);
            for (AxisRecord* a : r->axes) FreeMem(a);
            FreeMem(r);
        }
        // Any message at all fails the test, and the text given to the engine is printed with it.
        for (const std::string& m : said()) ADD_FAILURE() << m << "\n" << text;
        EXPECT_EQ(fm_close(), 0);
        SysCloseEngine();
        return out;
    }
    static int count_of(const char* symbol) {
        int n = 0;
        // Compares the name of the symbol, not the label of the instance. Wires and instances
        // without a cell are passed over.
        for (const DesignObject* o = ed_design.objects; o; o = o->next)
            n += o->type == OBJ_INSTANCE && o->cell && std::string(o->cell->name) == symbol;
        return n;
    }
};

// A third-order maximally flat low-pass of 1 GHz between 50-ohm ends: series L, shunt C,
// series L, each branch joined by wires.
const char kLadder[] =
    "! Butterworth, n = 3, fc = 1 GHz\n"
    "CIRCUIT\n"
    "yqunhier\t0\t0\t1\t0\t0\t1\t0\t0\n"
    "WIRE\t2\t0\t1\t1\t0\t4\n"
    "yqind1\t0\t0\t0\t0\t0\t2\t1\t2\t1\tL:7.957747NH\n"
    "WIRE\t2\t2\t3\t1\t0\t4\n"
    "yqind1\t0\t0\t0\t0\t0\t2\t3\t4\t1\tL:7.957747NH\n"
    "WIRE\t2\t4\t5\t1\t0\t4\n"
    "yqunhier\t0\t0\t1\t0\t0\t1\t5\t0\n"
    "WIRE\t2\t3\t6\t1\t270\t6\n"
    "yqcap1\t0\t0\t0\t0\t270\t2\t6\t7\t1\tC:6.366198PF\n"
    "yqsconn GND\t0\t0\t1\t0\t0\t1\t7\t1\tconnectortype:global\n"
    "END\n"
    "FREQUENCY\n"
    "0.25GHZ 3GHZ 0.25GHZ\n"
    "END\n";

}  // namespace

// The element values follow from the normalised ladder 1, 2, 1 scaled to 50 ohms and 1 GHz: L = 50
// / (2 pi 1e9) = 7.957747 nH and C = 2 / (50 * 2 pi 1e9) = 6.366198 pF. Any slip in joining the
// branches or in carrying over the values moves the curve away from the formula.
TEST_F(Import, ALadderFromTheFilterToolIsNetlistedAndSolvedAsItsFormulaSays) {
    ASSERT_EQ(filter("ladder.flt", kLadder), "") << out;
    EXPECT_EQ(count_of("yqind1"), 2);
    EXPECT_EQ(count_of("yqcap1"), 1);
    EXPECT_EQ(count_of("yqfreqln"), 1);
    const std::string sch = (root / "work" / "ladder.sch").string();
    // The netlister works from a file, so the schematic has to be written first. Its log and the
    // .sph netlist are then read from the same folder.
    run(":write " + sch);
    ASSERT_EQ(netlist(sch), 0) << slurp(root / "work" / "ladder.log");
    const std::string sph = slurp(root / "work" / "ladder.sph");
    EXPECT_NE(sph.find("2POR"), std::string::npos) << sph;
    // Maximally flat: |S21|^2 = 1 / (1 + (f / fc)^6).
    const auto s = s21(sph, "STEP 0.25GHZ 3GHZ 0.25GHZ");
    // From 0.25 to 3 GHz in steps of 0.25 makes 12 points. As a check on the formula, 1 GHz gives
    // 1 / sqrt(2) = 0.7071 and 2 GHz gives 1 / sqrt(65) = 0.124.
    ASSERT_EQ(s.size(), 12u) << sph;
    for (const auto& [f, mag] : s) EXPECT_NEAR(mag, 1 / std::sqrt(1 + std::pow(f / 1e9, 6)), 1e-4) << f << "\n" << sph;
}

TEST_F(Import, AFilterFileOfTenThousandBytesIsRefusedAndOneByteLessIsRead) {
    // A comment fills the file to its size after one element.
    const std::string body = "CIRCUIT\nyqunhier\t0\t0\t1\t0\t0\t1\t0\t0\nEND\n!";
    // The body ends in the "!" that opens the comment, so the filling lengthens that one line. One
    // byte is held back for the closing line break, which brings the total to exactly 9999.
    const std::string fits = body + std::string(9999 - body.size() - 1, 'x') + "\n";
    ASSERT_EQ(fits.size(), 9999u);
    EXPECT_EQ(filter("fits.flt", fits), "");
    EXPECT_EQ(count_of("yqunhier"), 1);
    // One more line break makes 10000 bytes. The refused file adds nothing, and the port from the
    // file before stays in the design, so the count is still 1.
    EXPECT_EQ(filter("big.flt", fits + "\n"), "Importing filter synthesis file: Netlist file too big.");
    EXPECT_EQ(captions, std::vector<std::string>{"Error"});
    EXPECT_EQ(count_of("yqunhier"), 1);
    // An empty file is no error and brings up no box, unlike the missing file that follows.
    EXPECT_EQ(filter("none.flt", ""), "");
    fs::remove(root / "work" / "none.flt");
    // filter() cannot be used for this, as it would create the file again. The boxes were cleared
    // by the call before, so the one counted here belongs to this run.
    run(":filtertool " + (root / "work" / "none.flt").string());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: failed to open file " + (root / "work" / "none.flt").string());
}

TEST_F(Import, BadNodeNumbersStopTheImportKeepingWhatWasBuilt) {
    const std::string port = "yqunhier\t0\t0\t1\t0\t0\t1\t0\t0\n";
    // Each bad line stands between two port lines. In turn: node 300 on an element and on a wire,
    // a negative node, a wire leg at 45 degrees, and an element that announces 5 pins but lists
    // two nodes.
    const struct {
        const char* line;
        const char* box;
    } cases[] = {
        {"yqind1\t0\t0\t0\t0\t0\t2\t0\t300\t0\n", "Importing filter synthesis file: Circuit has too many components."},
        {"WIRE\t2\t0\t300\t1\t0\t4\n", "Importing filter synthesis file: Circuit has too many components."},
        {"yqind1\t0\t0\t0\t0\t0\t2\t0\t-1\t0\n", "Importing filter synthesis file: -1 is not a node number."},
        {"WIRE\t2\t0\t1\t1\t45\t4\n", "Importing filter synthesis file: Unknown error."},
        {"yqind1\t0\t0\t0\t0\t0\t5\t0\t1\n", "Importing filter synthesis file: Unknown error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The objects are freed before the state is overwritten, because the fresh state no longer
        // points to them. Each case then counts from an empty design.
        db_free_design();
        ed_design = DesignState{};
        EXPECT_EQ(filter("bad.flt", "CIRCUIT\n" + port + c.line + port + "END\n"), c.box);
        // One port and not two shows that the import kept what came before the bad line and
        // stopped there, without going on to the second port.
        EXPECT_EQ(count_of("yqunhier"), 1);
        EXPECT_EQ(count_of("yqind1"), 0);
    }
}

// A wire the design's coordinates cannot hold is refused, naming its line; one that reaches the
// last coordinate they hold is drawn there.
TEST_F(Import, AWireBeyondTheDesignsCoordinatesIsRefusedByItsLine) {
    const std::string port = "yqunhier\t0\t0\t1\t0\t0\t1\t0\t0\n";
    const long long limit = DB_COORD_LIMIT;
    // Lengths are multiplied by 16. The second case gives 1600000000, which still fits a 32-bit
    // int, so it is the design's own limit that refuses it. In the third each leg is 160000000
    // long, and only the two together go too far.
    const struct {
        std::string wire;
        bool refused;
    } cases[] = {
        {"WIRE\t2\t0\t1\t1\t0\t200000000\n", true},  // 200000000 * 16 past every int
        {"WIRE\t2\t0\t1\t1\t180\t100000000\n", true},
        {"WIRE\t2\t0\t1\t2\t0\t10000000\t0\t10000000\n", true},  // the second leg goes past
        {"WIRE\t2\t0\t1\t1\t90\t-99999999999\n", true},
        {"WIRE\t2\t0\t1\t1\t0\t4\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        db_free_design();
        ed_design = DesignState{};
        const std::string box = filter("far.flt", "! far\nCIRCUIT\n" + port + c.wire + "END\n");
        // The message quotes the line without its line break, so that is taken off before
        // comparing.
        std::string line = c.wire.substr(0, c.wire.size() - 1);
        EXPECT_EQ(box, c.refused ? "Importing filter synthesis file: the wire of line 4: " + line +
                                       "\nreaches beyond the coordinates a design can hold."
                                 : "");
        // A refused wire must leave no wire object behind, not even the legs that would fit. A
        // wire that is drawn must keep each point within the limit on both axes.
        int wires = 0;
        for (const DesignObject* o = ed_design.objects; o; o = o->next) {
            if (o->type != OBJ_WIRE) continue;
            ++wires;
            for (const PointNode* p = o->points; p; p = p->next) {
                EXPECT_LE(std::llabs(p->x), limit);
                EXPECT_LE(std::llabs(p->y), limit);
            }
        }
        EXPECT_EQ(wires, c.refused ? 0 : 1);
    }
}

TEST_F(Import, AnElementThatMeetsNothingPlacedIsLeftOutAndTheSettingsComeBack) {
    // Both settings are given known values so that the end of the test can tell whether the import
    // put them back.
    ed_vars.readproperties = VAR_YES;
    undo_set_recording(true);
    // A second circuit starts left of the first and below it.
    place("blk", 500, 500, "U1");
    // Nodes 7 and 8 occur on no other element, so nothing ties the inductor to a position. The
    // text also has a comment behind a tab and a line ending in CR LF, and neither may upset the
    // reading.
    EXPECT_EQ(filter("apart.flt",
                     "CIRCUIT\n\t* the element meets node 7 only\nyqind1\t0\t0\t0\t0\t0\t2\t7\t8\t0\r\n"
                     "yqunhier\t0\t0\t1\t0\t0\t1\t0\t0\nEND\nVARIABLE\n2\tA:1\tB:2\nEND\n"),
              "");
    EXPECT_NE(out.find("yqind1 shares no node with the circuit placed so far, left out"), std::string::npos) << out;
    EXPECT_EQ(count_of("yqind1"), 0);
    const DesignObject* port = nullptr;
    const DesignObject* var = nullptr;
    for (const DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o->cell && std::string(o->cell->name) == "yqunhier") port = o;
        if (o->cell && std::string(o->cell->name) == "yqvar") var = o;
    }
    ASSERT_TRUE(port && var);
    const DesignObject* u = find("U1");
    // The smallest x and y over the points of U1 give the left and lower edges that the new
    // circuit is placed against.
    int x1 = INT_MAX, y1 = INT_MAX;
    for (const PointNode* p = u->points; p; p = p->next) x1 = std::min(x1, p->x), y1 = std::min(y1, p->y);
    EXPECT_NEAR(port->pins->x, x1, 16);  // on the grid
    // Below means a smaller y: at least 200 under the lower edge of U1, with 16 allowed for
    // rounding to the grid.
    EXPECT_LE(port->pins->y, y1 - 200 + 16);
    // Both variables of the one line end up as properties of the same yqvar instance.
    EXPECT_TRUE(prop(var, "A") && prop(var, "B"));
    // A field is cut at 255 characters.
    EXPECT_EQ(filter("long.flt", "VARIABLE\n1\tC:" + std::string(300, '7') + "\nEND\n"), "");
    const DesignObject* second = ed_design.objects;
    ASSERT_TRUE(second && prop(second, "C"));
    // The limit covers the whole field with its name: "C:" takes 2 of the 255 characters, which
    // leaves 253 of the 300 sevens.
    EXPECT_EQ(std::string(prop(second, "C")->value), std::string(253, '7'));
    EXPECT_EQ(ed_vars.readproperties, VAR_YES);
    EXPECT_TRUE(undo_recording());
    EXPECT_EQ(selected(), 0);
}

namespace {

// A Smith-chart tool's file: a title line, the elements, the port line, a closing line.
std::string smith(const std::string& elements, const std::string& ports) {
    // The elements must end with their own line break, since the port line follows them directly.
    // The blanks around the port line and the empty line after it are part of what the reader has
    // to cope with.
    return "Smith chart circuit\n" + elements + "  " + ports + "  \n\nend\n";
}

}  // namespace

TEST_F(Import, ASmithLineOfAnInductorPlacesItWithItsValueOnItsNodes) {
    put(root / "work" / "match.smt", smith("ind 1 2 L=3.3 0\n", "port 1 2"));
    run(":smithtool match.smt");
    // The import removes the tool's file once it has been read, so a test that wants it again has
    // to write it again.
    EXPECT_FALSE(fs::exists(root / "work" / "match.smt"));
    const DesignObject* l = nullptr;
    const DesignObject* p1 = find("mp1");
    const DesignObject* p2 = find("mp2");
    for (const DesignObject* o = ed_design.objects; o; o = o->next)
        if (o->cell && std::string(o->cell->name) == "yqind1") l = o;
    ASSERT_TRUE(l && p1 && p2) << out;
    // Not turned, and its first node's pin on the left, where the chain comes from.
    EXPECT_EQ(l->rotation, 0);
    EXPECT_LT(l->pins->x, l->pins->next->x);
    ASSERT_TRUE(prop(l, "L"));
    EXPECT_STREQ(prop(l, "L")->value, "3.3");
    // Each port wired to the inductor's pin for its node.
    const PinRecord* a = l->pins;
    const PinRecord* b = l->pins->next;
    ASSERT_TRUE(a->wire && b->wire && p1->pins->wire && p2->pins->wire);
    // The pointers are compared, so the pin and the port must hang on the very same wire object.
    EXPECT_EQ(a->wire, p1->pins->wire);
    EXPECT_EQ(b->wire, p2->pins->wire);
}

TEST_F(Import, ABrokenSmithFileBuildsNothingAndIsGoneToo) {
    // Three ways to fail: a name over the length allowed, a letter where the closing 0 or 1
    // belongs, and a word short enough to pass the length check that is not accepted as an
    // element.
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"capaci 1 2 C=1 0\n", "\nElement name is too long \nFailed to get correct data to generate the schematic"},
        {"cap 1 2 C=1 x\n", "\nFailed to get correct data to generate the schematic"},
        {"wire 1 2 0\n", "\nFailed to get correct data to generate the schematic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        put(root / "work" / "bad.smt", smith(c.text, "port 1 2"));
        out.clear();
        run(":smithtool bad.smt");
        EXPECT_EQ(out, c.said);
        // The file goes even when the import fails. As nothing is built either, the next case
        // starts from an empty design without a reset.
        EXPECT_FALSE(fs::exists(root / "work" / "bad.smt"));
        EXPECT_EQ(objects(), 0);
    }
    // The 101 blanks between the name and the nodes are enough to make the node list too long,
    // which has a message of its own.
    put(root / "work" / "long.smt", smith("cap " + std::string(101, ' ') + "1 2 C=1 0\n", "port 1 2"));
    out.clear();
    run(":smithtool long.smt");
    EXPECT_EQ(out, "\nNode list is too long \nFailed to get correct data to generate the schematic");
    // A port line without nodes builds nothing, and says nothing.
    put(root / "work" / "open.smt", smith("cap 1 2 C=1 0\n", "port"));
    out.clear();
    run(":smithtool open.smt");
    EXPECT_EQ(out, "");
    EXPECT_EQ(objects(), 0);
    // out is still empty from the check above, so the whole text can be compared. A missing file
    // is reported in out here, not in a box as :filtertool does.
    run(":smithtool gone.smt");
    EXPECT_EQ(out, "Error: failed to open file gone.smt");
}

TEST_F(Import, ASeriesCircuitFromTheSmithToolSolvesAsItsImpedanceSays) {
    // A series L and C between two 50-ohm ports: S21 = 2 Z0 / (2 Z0 + jwL + 1 / jwC).
    put(root / "work" / "series.smt", smith("ind 1 2 L=10NH 0\ncap 2 3 C=2.533PF 0\n", "port 1 3"));
    run(":smithtool series.smt");
    const std::string sch = (root / "work" / "series.sch").string();
    run(":write " + sch);
    ASSERT_EQ(netlist(sch), 0) << slurp(root / "work" / "series.log");
    const std::string sph = slurp(root / "work" / "series.sph");
    const auto s = s21(sph, "STEP 0.5GHZ 2GHZ 0.25GHZ");
    ASSERT_EQ(s.size(), 7u) << sph;
    // The circuit resonates at 1 / (2 pi sqrt(10e-9 * 2.533e-12)), close to 1 GHz, where z is
    // almost 0 and S21 almost 1. At 0.5 GHz z is 31.4 - 125.7 = -94.3 ohms reactive, which gives
    // about 0.73. The 100 is twice the 50-ohm port impedance.
    for (const auto& [f, mag] : s) {
        const double w = 2 * M_PI * f;
        const std::complex<double> z(0, w * 10e-9 - 1 / (w * 2.533e-12));
        EXPECT_NEAR(mag, std::abs(100.0 / (100.0 + z)), 1e-4) << f << "\n" << sph;
    }
}

TEST_F(Import, PinsOnTheGroundNodeGetAGroundSymbolOnThePin) {
    // Node 0 is the ground node, and the 1 that ends the element line asks for the turn checked
    // below.
    put(root / "work" / "shunt.smt", smith("cap 1 0 C=1PF 1\n", "port 1"));
    run(":smithtool shunt.smt");
    const DesignObject* c = nullptr;
    const DesignObject* g = nullptr;
    for (const DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o->cell && std::string(o->cell->name) == "yqcap1") c = o;
        if (o->cell && std::string(o->cell->name) == "gnd") g = o;
    }
    ASSERT_TRUE(c && g) << out;
    EXPECT_EQ(c->rotation, 3);  // a quarter turn asked for
    // The second pin belongs to the second node listed, which is node 0. The ground symbol's pin
    // has to share its exact coordinates, as the two are to meet without a wire between them.
    const PinRecord* b = c->pins->next;
    EXPECT_EQ(g->pins->x, b->x);
    EXPECT_EQ(g->pins->y, b->y);
}
