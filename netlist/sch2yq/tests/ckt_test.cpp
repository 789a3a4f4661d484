// Circuit netlists and port files of the shared fixtures against golden files, and the rules
// of both files: node numbers, port lines, terminations, element parameters, control and
// data blocks.
#include "nltest.h"
#include "sch2yq.h"

namespace {

namespace fs = std::filesystem;
using nltest::Sheet;
using nltest::Symbol;

// Checks the netlister from outside, by running its entry point on schematics in a sandbox and
// reading the files it leaves. One test compares whole logs, netlists and port files of the shared
// fixtures with golden copies. The other builds small designs in code and looks for chosen pieces
// of text, so each rule has its own case. Both also check the returned number, which is the
// message count or -1 for a failed run.
class CircuitNetlist : public nltest::Sandbox {
protected:
    // Hands over Sch2YqMain itself rather than the program, so a failed run shows as -1 here and
    // not as the exit status 255.
    int Netlist(std::vector<std::string> args) { return Run(Sch2YqMain, "sch2yq", std::move(args)); }
};

TEST_F(CircuitNetlist, EveryFixtureHierarchy) {
    // The order is tied to kFixtureTops by index alone. A longer fixture list would still compile,
    // with the missing entries filled with 0, so a new fixture needs its own number here.
    CopyFixtures();
    // The result of each, in the order of the fixture list.
    const int results[nltest::kFixtureTopCount] = {1, 0, 1, 1, 1, 1, 1, 0, 0, 3, 3, -1, -1};
    // Golden files are read from the source tree, while the runs work on copies of the fixtures in
    // the sandbox.
    const fs::path golden = fs::path(BRV_TEST_SOURCE_DIR) / "tests" / "golden";
    for (int i = 0; i < nltest::kFixtureTopCount; ++i) {
        // The outputs take the schematic's base name, so this one string leads to the input, the
        // three results and their golden files.
        const std::string base = nltest::kFixtureTops[i];
        SCOPED_TRACE(base);
        EXPECT_EQ(Netlist({base + ".sch"}), results[i]) << Read(base + ".log");
        // The log is compared before failed runs are sorted out, because a failed run leaves a log
        // as well, and its messages are part of what is checked.
        Golden(Read(base + ".log"), golden / (base + ".log"));
        if (results[i] < 0) {
            // A run that fails writes no netlist and no port file.
            EXPECT_FALSE(Exists(base + ".ckt"));
            EXPECT_FALSE(Exists(base + ".por"));
            continue;
        }
        Golden(Read(base + ".ckt"), golden / (base + ".ckt"));
        Golden(Read(base + ".por"), golden / (base + ".por"));
    }
    // Without arguments the schematic comes from the open dialog, which this object answers with
    // pages.dsn. It has to stay alive until the run is over. The outputs must then be named after
    // pages, and only they are compared, not the returned number.
    nltest::AnswerOpenDialog dialog("pages.dsn");
    Netlist({});
    Golden(Read("pages.ckt"), golden / "pages.ckt");
    Golden(Read("pages.por"), golden / "pages.por");
}

}  // namespace

namespace {

// The first three members are needed in every case. The lists default to empty, so a case can stop
// after the last one it uses, but an unused list in between must be written as {} to keep the
// places right.
struct Case {
    const char* what;
    nltest::Files files;
    // The exact message count, including messages the log list does not name: the n-port case
    // expects -1 + 3 = 2 but looks for one text only. A missing property often still lets the
    // netlist be written, so a positive number goes together with expected netlist texts.
    int result;
    // Pieces of the file, not whole lines. Where a line break is part of the text, the end of the
    // line is checked too, so an extra parameter after it would fail the case.
    std::vector<std::string> ckt = {};  // texts the netlist holds
    std::vector<std::string> log = {};  // texts the log holds
    // The net count on the first line shows whether a state circuit was read: top and sub_a give
    // 2, while ../work/top is refused and adds nothing. Terminations are printed in exponent form,
    // so 50 10kOh becomes 5.000000e+01+j1.000000e+04, and a value of 0 becomes default.
    std::vector<std::string> por = {};  // texts the port file holds
    // Texts that must be absent, for cases where the rule is that something is left out, such as
    // the EXCT block when its only excitation was refused.
    std::vector<std::string> notCkt = {};
};

// Each entry reads pin=net, so pin a goes to net a and pin b to net b.
const char* const kPins2[] = {"a=a", "b=b"};

// A one-element top between the ports in and out.
std::string One(const std::string& sym, const std::string& name, std::initializer_list<const char*> props) {
    // The symbol must have pins named a and b, and its file must be among those of the case. The
    // ports put the element between nodes 1 and 2, which is why the expected lines start like "
    // res 1 2" or " trl 1 2".
    return Sheet().port("in", "a").port("out", "b", "outhier").inst(sym, name, {kPins2[0], kPins2[1]}, props).text();
}

TEST_F(CircuitNetlist, Rules) {
    Connectors();
    // Four pins let one element show four node numbers in the symbol's pin order, although the
    // cases connect them in reverse. With n#2147483647 on p1 the others get 1, 0 and 3: counting
    // on from the largest int would overflow, so the free numbers below it are used.
    const std::string q4 = Symbol("q4", {"p1", "p2", "p3", "p4"}, {"primitive:q4"});
    const std::string res = Symbol("res", {"a:1", "b:2"}, {"primitive:res"});
    // Serves two cases. The ideal line lacks k, which costs one message while z and p are still
    // written. The line in the sub-circuit names substrate sub1, which two ms instances in the top
    // define: the first, with H = 0.635, is kept and the second is reported and ignored.
    const std::string line = Symbol("line", {"a:1", "b:2"}, {"primitive:trl"});
    // Ports p1 to p16 sit on nets n1 to n16, exactly the number after which the port line breaks.
    // The resistor between n1 and n2 is needed because a top schematic without instances is
    // refused.
    std::string sixteen = [] {
        Sheet s;
        for (int i = 1; i <= 16; ++i) s.port("p" + std::to_string(i), "n" + std::to_string(i));
        s.inst("res", "R1", {"a=n1", "b=n2"}, {"type:ideal", "r:50"});
        return s.text();
    }();
    // Every design is called top.sch, since the loop below runs and reads that name only. In the
    // excitation case, E1 touches the second port of sub and gives Z2 and E2; E2 touches no port
    // and falls back to the port count, also 2; E3 touches the first port of top and gives R1 and
    // E1.
    const Case cases[] = {
        {"node numbers: n#5, a5, GND and a generated name",
         {{"q4.sym", q4},
          // Nets in the reverse order of the node list: n#5, a5, GND, f#1.
          {"top.sch", Sheet().inst("q4", "X1", {"p4=f#1", "p3=GND", "p2=a5", "p1=n#5"}, {"A:1"}).text()}},
         0,
         {" q4 5 6 0 1 A = 1\n* X1 layout 0\n"}},
        {"a node numbered the largest number leaves the generated numbers the free ones below it",
         {{"q4.sym", q4},
          {"top.sch", Sheet().inst("q4", "X1", {"p4=x", "p3=GND", "p2=y", "p1=n#2147483647"}, {"A:1"}).text()}},
         0,
         {" q4 2147483647 1 0 3 A = 1\n"}},
        {"sixteen ports break the port line and the port comments after the sixteenth",
         {{"res.sym", res}, {"top.sch", sixteen}},
         0,
         {" 15 16\n+ \nEND\n", "p16=16  \n* Ports\t\n"}},
        {"a top schematic without instances, refused as by the system netlister",
         {{"top.sch", Sheet().port("in", "a").text()}},
         -1,
         {},
         {"error: The top schematic top has no instances"}},
        {"terminations of the port file",
         {{"res.sym", res},
          {"top.sch", Sheet()
                          .port("in", "a", "inhier", {"term:50 10kOh"})
                          .port("out", "b", "outhier", {"term:0"})
                          .port("mid", "c", "inhier", {"term:75"})
                          .inst("res", "R1", {"a=a", "b=b"}, {"type:ideal", "r:50"})
                          .text()}},
         0,
         {},
         {},
         {"in,5.000000e+01+j1.000000e+04\n", "out,default\n", "mid,7.500000e+01\n"}},
        {"an ideal resistor with its temperature",
         {{"res.sym", res}, {"top.sch", One("res", "R1", {"type:ideal", "r:50", "temp:25"})}},
         0,
         {" res 1 2 r = 50 temp = 25\n"}},
        {"a long element line continues with \"+ \"",
         {{"gen.sym", Symbol("gen", {"a:1", "b:2"}, {"primitive:thing"})},
          {"top.sch", One("gen", "G1",
                          {"PARAMETER0:100", "PARAMETER1:101", "PARAMETER2:102", "PARAMETER3:103", "PARAMETER4:104",
                           "PARAMETER5:105", "PARAMETER6:106"})}},
         0,
         {" thing 1 2 PARAMETER0 = 100 PARAMETER1 = 101 PARAMETER2 = 102 PARAMETER3 = 103\n+  PARAMETER4 = 104"}},
        {"an n-port without np: the last port is the reference",
         {{"npor.sym", Symbol("npor", {"p1", "p2", "p3"}, {"primitive:npor"})},
          {"top.sch", Sheet().port("n1", "a").inst("npor", "NP1", {"p1=a", "p2=n2", "p3=GND"}, {"Device:d1"}).text()}},
         -1 + 3,
         {" npor 1 2 0 0 label0\n"},
         {"\\\\top\\NP1| property np not specified; taking 2 signal ports and the last port as reference\n"}},
        {"a BSIM3 transistor without its width",
         {{"fet.sym", Symbol("fet", {"d", "g", "s"}, {"primitive:fet"})},
          {"top.sch",
           Sheet()
               .port("n2", "g")
               .inst("fet", "M1", {"d=n1", "g=g", "s=GND"}, {"fetmodel:BSIM3", "type:NMOS", "l:1u", "vth0:0.7"})
               .text()}},
         1,
         {" fet 1 2 0 l = 1u fetmodel = BSIM3 type = NMOS vth0 = 0.7\n"},
         {"\\\\top\\M1| Required property for model BSIM3 not specified: w\n"}},
        {"a transistor without the property that selects its model",
         {{"fet.sym", Symbol("fet", {"d", "g", "s"}, {"primitive:fet"})},
          {"top.sch", Sheet().port("n2", "g").inst("fet", "M1", {"d=n1", "g=g", "s=GND"}, {"w:1u"}).text()}},
         1,
         {" fet 1 2 0\n* M1"},
         {"\\\\top\\M1| Either property fetmodel must be specified\n"}},
        {"a two-port data element with two of SS, SO and SHS switched on",
         {{"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})},
          {"top.sch", One("two", "A1", {"SS:on", "SO:on", "device:d1", "file:a.s2p"})}},
         1,
         {" two 1 2 label0 SO\n", "DATA\nlabel0:d1 file=a.s2p\nEND\n"},
         {"\\\\top\\A1| Only one of the options *SS/SO/SHS* can be specified\n"}},
        {"an ideal line by its length, neither K nor V set: the K variant",
         {{"line.sym", line}, {"top.sch", One("line", "T1", {"medium:ideal", "length:physical", "z:50", "p:0.1"})}},
         1,
         {" trl 1 2 z = 50 p = 0.1\n"},
         {"\\\\top\\T1| Required property not specified: k\n"}},
        {"a primitive qualified for other simulators too is left out",
         {{"odd.sym", Symbol("odd", {"a:1", "b:2"}, {"(VH|XX)primitive:res", "type:ideal"})},
          {"top.sch", One("odd", "R1", {"r:50"})}},
         0,
         {"*Element = res (qualifier = VH|XX, symbol name = R1)\n *not netlisted.\n"}},
        {"a line on a substrate inside a sub-circuit, the substrate named twice",
         {{"line.sym", line},
          {"ms.sym", Symbol("ms", {}, {"primitive:ms"})},
          {"sub.sym", Symbol("sub", {"in:1", "out:2"}, {})},
          {"sub.sch", One("line", "T1", {"medium:MS", "length:physical", "w:0.6", "p:10", "label:sub1"})},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .inst("sub", "U1", {"in=a", "out=b"})
                          .inst("ms", "M1", {}, {"Label:sub1", "H:0.635", "ER:9.8"})
                          .inst("ms", "M2", {}, {"Label:sub1", "H:1", "ER:2"})
                          .text()}},
         1,
         {" trl 1 2 w = 0.6 p = 10 sub1\n", "DATA\n sub1:ms  H = 0.635  ER = 9.8 ;M1\nEND\n"},
         {"\\\\top\\M2| Duplicated substrate *sub1* is ignored."}},
        {"impedance data interpolated by an unknown method",
         {{"impdata.sym", Symbol("impdata", {}, {"primitive:impdata"})},
          {"res.sym", res},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .inst("res", "R1", {"a=a", "b=GND"}, {"type:ideal", "r:1"})
                          .inst("impdata", "I1", {}, {"Label:z1", "INTP:spline", "F1:1GHZ"})
                          .text()}},
         1,
         {"DATA\nz1: IMP INTP=CUB\nF1 1GHZ\n* I1\nEND\n"},
         {"| Property INTP for Impedance data should be either LIN or CUB\n"}},
        {"a library statement alone makes a DATA block",
         {{"lib.sym", Symbol("lib", {}, {"primitive:.LIB"})},
          {"top.sch", Sheet().port("in", "a").inst("lib", "L1", {}, {"filename:my.lib"}).text()}},
         0,
         {"DATA\n .LIB my.lib ;L1\nEND\n"}},
        {"two analysis controls",
         {{"ctrl.sym", Symbol("ctrl", {}, {"primitive:ctrl"})},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .inst("ctrl", "C1", {}, {"Maxiter:10"})
                          .inst("ctrl", "C2", {}, {"Verbose:1", "Newton:2"})
                          .text()}},
         0,
         {"CTRL\n Maxiter = 10 ;C1\nEND\nCTRL\n Verbose = 1\n Newton = 2 ;C2\nEND\n"}},
        {"an output port without termination value defaults to 50",
         {{"nout.sym", Symbol("nout", {}, {"primitive:nout"})},
          {"top.sch", Sheet().port("in", "a", "inhier", {"term"}).inst("nout", "O1", {}, {"S21:1"}).text()}},
         0,
         {"NOUT\n R1 = 50 \n S21 =1 ;O1\n"}},
        {"a driving source with a wrong option is still written",
         {{"sour.sym", Symbol("sour", {"p", "m"}, {"primitive:sour"})},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .inst("sour", "S1", {"p=a", "m=GND"}, {"option:X", "type:Sine", "Freq:1GHZ", "Amp:1"})
                          .text()}},
         1,
         {"NEXC\n X1 < 1GHZ > =   1   ;S1 \nEND\n"},
         {"\\\\top\\S1| Property *option* must be set correctly.\n"}},
        {"an excitation with a third port is not recorded",
         {{"exct.sym", Symbol("exct", {"p", "m", "x"}, {"primitive:exct"})},
          {"top.sch", Sheet().port("in", "a").inst("exct", "E1", {"p=a", "m=GND", "x=c"}, {"type:Ports"}).text()}},
         1,
         {},
         {"\\\\top\\E1| Internal Error in FindExctModelNode\n"},
         {},
         {"EXCT"}},
        {"a state circuit named by something other than letters, digits and \"_\" is not read",
         {{"cktdata.sym", Symbol("cktdata", {}, {"primitive:cktdata"})},
          {"sub_a.sch", Sheet().port("in", "a").text()},
          {"top.sch",
           Sheet().port("in", "a").inst("cktdata", "D1", {}, {"label:st1", "sub_a:1", "../work/top:2"}).text()}},
         1,
         {"DATA\n st1:\n   1 sub_a\n   2 ../work/top\nEND\n"},
         {"\\\\top\\D1| state circuit name ../work/top is not a schematic name; not read\n"},
         {"2\n"}},
        {"a nonlinear device symbol makes the analysis nonlinear from the start",
         {{"yqfet8.sym", Symbol("yqfet8", {"d", "g", "s"}, {"primitive:fet"})},
          {"top.sch",
           Sheet().port("in", "g").inst("yqfet8", "M1", {"d=d", "g=g", "s=GND"}, {"fetmodel:Materka"}).text()}},
         0,
         {"* anatype: nonlinear\n"}},
        // k is the place of the first port of the block whose node the excitation touches, the
        // block's port count when it touches none; one line per circuit, the sub-circuit's first
        // as its block is written first.
        {"excitations are numbered by the port of their circuit they touch",
         {{"exct.sym", Symbol("exct", {"p", "m"}, {"primitive:exct"})},
          {"res.sym", res},
          {"sub.sym", Symbol("sub", {"in:1", "out:2"}, {})},
          {"sub.sch", Sheet()
                          .port("in", "a")
                          .port("out", "b", "outhier")
                          .inst("res", "R1", {"a=a", "b=c"}, {"type:ideal", "r:50"})
                          .inst("res", "R2", {"a=c", "b=b"}, {"type:ideal", "r:50"})
                          .inst("exct", "E1", {"p=b", "m=GND"}, {"Z:75", "E:2"})
                          .inst("exct", "E2", {"p=c", "m=GND"}, {"E:5"})
                          .text()},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .port("out", "b", "outhier")
                          .inst("sub", "U1", {"in=a", "out=b"})
                          .inst("exct", "E3", {"p=a", "m=GND"}, {"R:50", "E:3"})
                          .text()}},
         0,
         {"EXCT\nsub Z2 = 75 E2 = 2 E2 = 5\ntop R1 = 50 E1 = 3\nEND\n"}},
        {"temperature coefficients with no data reference to take them",
         {{"temp.sym", Symbol("temp", {}, {"primitive:.temp"})},
          {"res.sym", res},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .inst("res", "R1", {"a=a", "b=GND"}, {"type:ideal", "r:50"})
                          .inst("temp", "T1", {}, {"Label:tc1", "TC1:0.01"})
                          .text()}},
         1,
         {"DATA\n*  Temperature coefficient found, without a reference\nEND\n"},
         {"\\\\top\\T1| Temperature coefficient found, without a reference"}},
        // A device named UNDEFINED without a file takes the coefficients of its label; an
        // instance without a label is reported and skipped.
        {"temperature coefficients of a data reference without a device file",
         {{"temp.sym", Symbol("temp", {}, {"primitive:.temp"})},
          {"two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"})},
          {"top.sch", Sheet()
                          .port("in", "a")
                          .port("out", "b", "outhier")
                          .inst("two", "A1", {"a=a", "b=b"}, {"device:UNDEFINED"})
                          .inst("temp", "T1", {}, {"TC1:0.5"})
                          .inst("temp", "T2", {}, {"Label:other", "TC1:0.2"})
                          .inst("temp", "T3", {}, {"Label:label0", "TC1:0.01", "TC2:-3e-5"})
                          .text()}},
         1,
         {" two 1 2 label0\n",
          "DATA\n* Property Label for temperature coefficients not found\nlabel0: TC1 = 0.01 TC2 = -3e-5 "},
         {"\\\\top\\T1| Property Label for temperature coefficients not found\n"},
         {},
         {"TC1 = 0.2", "TC1 = 0.5"}},
    };
    for (const Case& c : cases) {
        // All cases fail at the same lines below, so the description is what tells them apart in a
        // failure report.
        SCOPED_TRACE(c.what);
        // The lambda holds c by reference, so it has to run before this turn of the loop ends.
        WithFiles(c.files, [&] {
            // An equal count is required, so one unexpected message fails a case even when all its
            // texts are found. The log is added to the failure because it names the messages
            // counted.
            EXPECT_EQ(Netlist({"top.sch"}), c.result) << Read("top.log");
            // An empty list asks for nothing, which suits the refused top schematic: it expects -1
            // and names log text only.
            ExpectHolds("top.ckt", c.ckt);
            ExpectHolds("top.log", c.log);
            ExpectHolds("top.por", c.por);
            // The last argument turns the check round. In the coefficient case it shows that
            // neither the .temp without a label nor the one labelled other reaches label0.
            ExpectHolds("top.ckt", c.notCkt, false);
        });
    }
}

}  // namespace
