// System netlists of the shared fixtures against golden files, and the rules of the file:
// node numbers, levels, port lines, continuation lines, element parameters, blocks.
#include "nltest.h"
#include "sch2wz.h"

namespace {

namespace fs = std::filesystem;
using nltest::Sheet;
using nltest::Symbol;

// The tests go through Sch2WzMain and then read the files it left in the sandbox, so they check
// the text the simulator gets and not the internal tables.
class SystemNetlist : public nltest::Sandbox {
protected:
    int Netlist(std::vector<std::string> args) { return Run(Sch2WzMain, "sch2wz", std::move(args)); }
    std::string Sph(const std::string& base) { return Read(base + ".sph"); }
};

TEST_F(SystemNetlist, EveryFixtureHierarchy) {
    CopyFixtures();
    // The result of each, in the order of the fixture list.
    const int results[nltest::kFixtureTopCount] = {1, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1};
    const fs::path golden = fs::path(BRV_TEST_SOURCE_DIR) / "tests" / "golden";
    for (int i = 0; i < nltest::kFixtureTopCount; ++i) {
        const std::string base = nltest::kFixtureTops[i];
        SCOPED_TRACE(base);
        EXPECT_EQ(Netlist({base + ".sch"}), results[i]) << Read(base + ".log");
        // The log is compared for each fixture, also for the last four, which return -1. The
        // netlist is compared only if the run left one.
        Golden(Read(base + ".log"), golden / (base + ".log"));
        if (Exists(base + ".sph")) Golden(Sph(base), golden / (base + ".sph"));
    }
    // A design list comes through the open dialog, the command line naming only schematics.
    nltest::AnswerOpenDialog dialog("pages.dsn");
    EXPECT_EQ(Netlist({}), 0) << Read("pages.log");
    Golden(Sph("pages"), golden / "pages.sph");
}

}  // namespace

namespace {

// One design with its expected outcome. The files are name and text pairs; result is the return
// value of the run. A case that leaves sph or log empty asks nothing of that file, and args needs
// setting only when the command line is more than top.sch.
struct Case {
    const char* what;
    nltest::Files files;
    int result;
    std::vector<std::string> sph = {};  // texts the netlist holds
    std::vector<std::string> log = {};  // texts the log holds
    std::vector<std::string> args = {"top.sch"};
};

// Returns the schematic text for an element whose pins must be called a and b. props holds
// "name:value" words separated by single blanks, so a value with a blank cannot be passed this
// way; such cases use Sheet, which takes each property as its own string.
std::string Rf(const std::string& sym, const std::string& name, const std::string& props) {
    // A two-pin element between the hierarchy ports of a one-element top.
    std::string t = "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n";
    // Net a joins port in to pin a and net b joins pin b to port out. The expected lines therefore
    // show the nodes as 1 and 2, in the order of the pins.
    t += "w 0 0 100 0 a inhier.in.p 0 0 10 0 free\nw 0 0 100 0 a " + sym + "." + name + ".a 0 0 10 0 free\n";
    t += "w 0 0 100 0 b " + sym + "." + name + ".b 0 0 10 0 free\nw 0 0 100 0 b outhier.out.p 0 0 10 0 free\n";
    t += "[cell use]\nuse inhier 0 12 100 0 in\nxform 0 0 0\nuse outhier 0 12 100 0 out\nxform 0 0 0\n";
    t += "use " + sym + " 0 14 100 0 " + name + "\nxform 0 0 0\n";
    size_t p = 0;
    while (p < props.size()) {
        // Splits at each blank: "Z:50 P:0.1" gives one property line for Z:50 and one for P:0.1.
        // The last word has no blank after it, so find returns npos, substr takes the rest and the
        // loop ends.
        size_t q = props.find(' ', p);
        t += "p 0 0 50 0 1 " + props.substr(p, q - p) + "\n";
        if (q == std::string::npos) break;
        p = q + 1;
    }
    return t + "[comments]\n";
}

TEST_F(SystemNetlist, Rules) {
    Connectors();
    const std::string twoPin = "a:1", q4 = Symbol("q4", {"p1", "p2", "p3", "p4"}, {"primitive:q4"});
    // Twelve properties, PARAMETER0:1000 to PARAMETER11:1011, enough to push one element past the
    // length of a netlist line. pop_back removes the blank after the last, which Rf would
    // otherwise see as a separator.
    const std::string longProps = [] {
        std::string s;
        for (int i = 0; i < 12; ++i) s += "PARAMETER" + std::to_string(i) + ":" + std::to_string(1000 + i) + " ";
        s.pop_back();
        return s;
    }();
    // A positive result is the number of messages, and -1 is a run that gave up, which can also
    // come with a text marked as a warning. In the first case GND becomes 0, n3 becomes 3, 7 stays
    // 7 and the open pin takes 1. In the second, 5 is claimed by the net of that name, so x5 takes
    // 1. An RF model writes "R=50" with no blanks around the sign, while a part written by its
    // plain properties gives "R = 5"; the expected texts depend on that difference, down to the
    // double blanks before the comment.
    const Case cases[] = {
        {"node numbers from names: GND, n3, 7 and an unconnected pin",
         {{"q4.sym", q4},
          {"top.sch", Sheet().port("GND", "GND").inst("q4", "X1", {"p1=GND", "p2=n3", "p3=7"}, {"A:1"}).text()}},
         0,
         {" X1: q4 0 3 7 1 A = 1 ;X1\n"}},
        {"a node named 5 keeps 5, one named x5 takes the smallest free number",
         {{"q4.sym", q4},
          {"top.sch",
           Sheet().port("GND", "GND").inst("q4", "X1", {"p1=5", "p2=x5", "p3=GND", "p4=GND"}, {"A:1"}).text()}},
         0,
         {" X1: q4 5 1 0 0 A = 1 ;X1\n"}},
        {"an ideal resistor takes the network model RES",
         {{"rfres.sym", Symbol("rfres", {"a:1", "b:2"}, {"primitive:res", "type:ideal"})},
          {"top.sch", Rf("rfres", "R1", "R:50")}},
         0,
         {" R1: res 1 2 R=50  ;R1\n"}},
        {"an ideal line given by its length takes K when neither K nor V is set",
         {{"line.sym", Symbol("line", {"a:1", "b:2"}, {"primitive:trl", "medium:ideal", "length:physical"})},
          {"top.sch", Rf("line", "T1", "Z:50 P:0.1")}},
         0,
         {" T1: trl 1 2 Z=50  P=0.1  K=1  ;T1\n"}},
        {"K and V both set stop the element's parameters",
         {{"line.sym", Symbol("line", {"a:1", "b:2"}, {"primitive:trl", "medium:ideal", "length:physical"})},
          {"top.sch", Rf("line", "T1", "Z:50 P:0.1 K:2 V:0.5")}},
         1,
         {" T1: trl 1 2 ;T1\n"},
         {"\\\\top\\T1| Can not specify both properties K and V\n"}},
        {"a two-port with a file and no device: its label, a warning, no data reference",
         {{"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})}, {"top.sch", Rf("two", "A1", "file:a.s2p")}},
         1,
         {" A1: two 1 2 label0 ;A1\n"},
         {"warning: \n\\\\top\\A1| device not found while file and/or label are specified.\n"}},
        {"a one-port without a file",
         {{"one.sym", Symbol("one", {"a:1"}, {"primitive:one"})},
          {"top.sch", Sheet().port("in", "a").inst("one", "D1", {"a=a"}).text()}},
         1,
         {" D1: one 1 ;D1\n"},
         {"\\\\top\\D1| file for the element is not specified.\n"}},
        {"a part unknown to the table writes its properties and records its label",
         {{"gen.sym", Symbol("gen", {"a:1", "b:2"}, {"primitive:thing"})},
          {"top.sch", Rf("gen", "G1", "R:5 label:sub1")}},
         1,
         {" G1: thing 1 2 R = 5 sub1 ;G1\n",
          "DATA\n* Substrate data not found in data block\n"
          "*  Substrate data: sub1 not found in data block\nEND\n"},
         {"\\\\top\\G1| Substrate data: sub1 not found in data block"}},
        {"a line on a substrate and its medium, named twice",
         {{"line.sym", Symbol("line", {"a:1", "b:2"}, {"primitive:trl", "medium:MS", "length:physical"})},
          {"ms.sym", Symbol("ms", {}, {"primitive:ms"})},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .port("out", "b", "outhier")
                          .inst("line", "T1", {"a=a", "b=b"}, {"W:0.6", "P:10", "label:sub1"})
                          .inst("ms", "M1", {}, {"Label:sub1", "H:0.635", "ER:9.8"})
                          .inst("ms", "M2", {}, {"Label:sub1", "H:1", "ER:2"})
                          .text()}},
         1,
         {" T1: trl 1 2 W=0.6  P=10  sub1 ;T1\n", "DATA\n sub1:ms H = 0.635 ER = 9.8 ;M1\nEND\n"},
         {"\\\\top\\M2| Duplicated substrate *sub1* is ignored."}},
        {"a long element line continues on lines starting \"+ \"",
         {{"gen.sym", Symbol("gen", {"a:1", "b:2"}, {"primitive:thing"})}, {"top.sch", Rf("gen", "G1", longProps)}},
         0,
         {" PARAMETER2 = 1002\n+  PARAMETER3 = 1003", "\n+  PARAMETER11 = 1011 ;G1\n"}},
        {"a top without ports and without digital elements",
         {{"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})},
          {"top.sch", Sheet().inst("two", "A1", {"a=x", "b=y"}).text()}},
         -1,
         {},
         {"warning: No port or no digital element in top schematic\n"}},
        {"a sub-circuit without ports",
         {{"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})},
          {"sub.sym", Symbol("sub", {}, {})},
          {"sub.sch", Sheet().inst("two", "A1", {"a=x", "b=y"}).text()},
          {"top.sch", Sheet().port("in", "a").inst("sub", "S1", {}).inst("two", "A1", {"a=a", "b=a"}).text()}},
         -1,
         {},
         {"error: No port in subschematic\n"}},
        {"a top schematic without instances",
         {{"top.sch", Sheet().port("in", "a").text()}},
         -1,
         {},
         {"error: The top schematic top has no instances"}},
        {"sub-circuits whose names agree in their first 8 characters",
         {{"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})},
          {"amplifier1.sym", Symbol("amplifier1", {"a:1", "b:2"}, {})},
          {"amplifier2.sym", Symbol("amplifier2", {"a:1", "b:2"}, {})},
          {"amplifier1.sch", Rf("two", "A1", "MS21:2")},
          {"amplifier2.sch", Rf("two", "A1", "MS21:3")},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .inst("amplifier1", "U1", {"a=a", "b=b"})
                          .inst("amplifier2", "U2", {"a=b", "b=a"})
                          .text()}},
         -1,
         {},
         {"have the same system name AMPLIFIE in the simulator"}},
        {"a sub-circuit named like a simulator element",
         {{"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})},
          {"delay.sym", Symbol("delay", {"a:1", "b:2"}, {})},
          {"delay.sch", Rf("two", "A1", "MS21:2")},
          {"top.sch", Sheet().port("in", "a").inst("delay", "U1", {"a=a", "b=a"}).text()}},
         -1,
         {},
         {"error: sub-circuit delay has the name of a simulator element"}},
        {"\"-o\" naming the schematic itself under another spelling",
         {{"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})}, {"top.sch", Rf("two", "A1", "MS21:2")}},
         -1,
         {},
         {"error: net and circuit file are identical: "},
         {"-o", "./sub/../top.sch", "top.sch"}},
    };
    // what names the rule in the failure output. The connectors written at the start serve all
    // cases; the rest of a design comes from its own files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run and its checks sit inside the callback, so they happen while the case's files
        // are in place.
        WithFiles(c.files, [&] {
            // Compares the exact count, so an extra warning fails a case even when all its
            // expected texts are found. The log is printed on failure because it holds the reason.
            EXPECT_EQ(Netlist(c.args), c.result) << Read("top.log");
            ExpectHolds("top.sph", c.sph);
            ExpectHolds("top.log", c.log);
        });
        // The next case must not find this netlist and pass on it. Cases that return -1 may have
        // left none, and removing a missing file is no error.
        fs::remove(work / "top.sph");
    }
}

// Names and values from the design that would read as more (or less) than one word on a
// netlist line: refused with a warning and counted, never written; a comment stays one line.
TEST_F(SystemNetlist, HostileNamesNeverReachTheNetlist) {
    // Connectors and two.sym are shared by all cases; only the schematic changes, so the refused
    // name or value is the one difference from an ordinary run.
    Connectors();
    Write("two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"}));
    // Each property stays one string, blanks included. "MS21:2 NF=99" thus reaches the netlister
    // as a single value of MS21, where Rf would have split it into two properties.
    const auto one = [](const char* name, std::initializer_list<const char*> props) {
        return Sheet().port("in", "a").port("out", "b", "outhier").inst("two", name, {"a=a", "b=b"}, props).text();
    };
    // The folder must exist before the loop writes a schematic into it. Its name holds a real line
    // end, which would break the comment naming the circuit file into two lines if copied as it
    // is.
    fs::create_directories(work / "new\nline");
    // absent lists the texts that would show the refused word got through. For the value with a
    // second parameter both spellings, "NF=99" and "NF = 99", are listed, since the writer uses
    // either form depending on the element.
    struct Hostile {
        const char* what;
        std::string schematic;  // as run, in the working folder
        std::string text;
        int result;
        std::string log;                  // in the log
        std::vector<std::string> absent;  // never in the netlist
    } cases[] = {
        {"a schematic name with a blank",
         "with blank.sch",
         one("A1", {"MS21:2"}),
         -1,
         "error: sub-circuit with blank has a name the simulator cannot read as one word",
         {"with blank:"}},
        {"a line end in a folder name", "new\nline/top.sch", one("A1", {"MS21:2"}), 0, "", {"new\nline"}},
        {"a label holding ':'",
         "top.sch",
         one("A:1", {"MS21:2"}),
         1,
         "label A:1 cannot be read by the simulator as one word; not written.",
         {"A:1:"}},
        {"a value holding a blank and another parameter",
         "top.sch",
         one("A1", {"MS21:2 NF=99"}),
         1,
         "value of MS21 cannot be read by the simulator as one word; not written.",
         {"NF=99", "NF = 99"}},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.schematic, c.text);
        // A refused label or value counts as one message and the run goes on, giving 1. A bad
        // schematic name gives -1, because the sub-circuit could not be named at all. The odd
        // folder name is no fault and gives 0.
        EXPECT_EQ(Netlist({c.schematic}), c.result);
        // Cuts the four characters of ".sch" but keeps the folder, so "new\nline/top.sch" leads to
        // the log and netlist beside that schematic.
        std::string base = c.schematic.substr(0, c.schematic.size() - 4);
        const std::string log = Read(base + ".log"), sph = Read(base + ".sph");
        EXPECT_TRUE(Has(log, c.log)) << log;
        for (const std::string& a : c.absent) EXPECT_FALSE(Has(sph, a)) << a << " in\n" << sph;
        // The refusal must drop only the bad word: the element line itself, with its part and
        // nodes 1 and 2, has to remain in each netlist that was written.
        if (c.result >= 0) { EXPECT_TRUE(Has(sph, "two 1 2")) << sph; }
        // Several cases share the name top.sch, so a netlist left here could be taken for the
        // output of the next one.
        fs::remove(work / (base + ".sph"));
    }
}

TEST_F(SystemNetlist, LevelsPutEverySubCircuitBeforeItsUsers) {
    // The stage is used directly by the top, first, and inside the pair.
    CopyFixtures();
    ASSERT_EQ(Netlist({"lev_top.sch"}), 0);
    const std::string sph = Sph("lev_top");
    // The two comparisons together fix the whole order: stage, then pair, then lev_top. Writing
    // sub-circuits in the order they are first met would not be enough in general, since one can
    // be used again at a deeper level.
    EXPECT_LT(sph.find("stage: 2POR"), sph.find("pair: 2POR"));
    EXPECT_LT(sph.find("pair: 2POR"), sph.find("lev_top: 2POR"));
}

TEST_F(SystemNetlist, SweepAndSourceBlocks) {
    Connectors();
    Write("two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"}));
    Write("sweep.sym", Symbol("sweep", {}, {"primitive:sweep"}));
    Write("suso.sym", Symbol("suso", {}, {"primitive:suso"}));
    // W1 and S1 are complete. S2 has neither a Label nor a value for Freq, which gives the two
    // messages counted below. A1 has both pins on net a, so the one port is enough for the top to
    // be accepted.
    Write("top.sch",
          Sheet()
              .port("in", "a")
              .inst("two", "A1", {"a=a", "b=a"})
              .inst("sweep", "W1", {}, {"Label:sw1", "LIN:1 2 3"})
              .inst("suso", "S1", {}, {"Label:src1", "type:multitone", "carriers:1GHZ,2GHZ", "Freq:1GHZ", "p1:0DBM"})
              .inst("suso", "S2", {}, {"Freq"})
              .text());
    EXPECT_EQ(Netlist({"top.sch"}), 2) << Read("top.log");
    // The value of LIN keeps its blanks as "1 2 3". The rule of one word per value, applied to
    // element parameters, does not hold in this block.
    EXPECT_TRUE(Has(Sph("top"), "SWEEP\n  sw1: \n    LIN   1 2 3\n\t;W1\nEND\n")) << Sph("top");
    // The carriers value is split at its comma into one line for 1GHZ and one for 2GHZ, under the
    // CARRIERS heading; the type itself is not written. S2 keeps a bare line with its instance
    // name and stands ahead of src1, although it was placed after it. The text runs from SOURCE to
    // END, so an extra line anywhere in the block fails.
    EXPECT_TRUE(Has(Sph("top"),
                    "SOURCE\nS2: \n"
                    " src1: \n   CARRIERS\n   carriers\n     1GHZ\n     2GHZ\n   Freq\t1GHZ\n   p1\t0DBM\t;S1\nEND\n"))
        << Sph("top");
    // Both faults of S2 are reported: the missing Label does not keep the check of Freq from
    // running.
    EXPECT_TRUE(Has(Read("top.log"), "\\\\top\\S2| Required property Label not specified"));
    EXPECT_TRUE(Has(Read("top.log"), "\\\\top\\S2| Required property not specified: Freq"));
}

}  // namespace
