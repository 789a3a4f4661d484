// The circuit's print requests: how a "PRI" line reads, the port count of its circuit, and the
// responses each kind of request asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audit.h"
#include "ktitools.h"
#include "report.h"

using namespace jq;

namespace {

// Runs print requests from text to printed table without starting an engine. ParsePrintRequest
// fills a PrintRequest, PrintRequestResponses turns it and a port count into response expressions,
// and EngineResponseOf splits such an expression into a response and a function. PrintRequestTable
// needs the same request again beside the finished report, for the terminations and the
// perturbation. The tests reuse one request for several lines, so a later parse has to replace
// what an earlier one left.
TEST(PrintRequests, ReadTheirKindTerminationsAndPerturbation) {
    const struct {
        const char* line;
        // Kind 0 still comes with a true result: "PRI TWO K" parses, names its circuit and asks
        // for no known kind, so a caller has to look at the kind as well.
        int kind;
        const char* circuit;
        // A bare GD after S reads as GD21, while GD after VG is a kind of its own (10) and leaves
        // this empty.
        const char* delay;
        // Terminations are rewritten in one form: "R1 50 Z2 25 10" becomes "R1=50 Z2=25+j10", and
        // a name in place of a number becomes Imp(LOAD).
        const char* terminations;
        // 0.001 stands when the line has no PERT.
        double pert;
    } cases[] = {
        {"PRI TWO S", 1, "TWO", "", "", 0.001},
        {"pri plo TWO sdb ; a comment S", 2, "TWO", "", "", 0.001},
        {"PRI TWO S GD", 9, "TWO", "GD21", "", 0.001},
        {"PRI TWO S GD12 PERT 0.002", 9, "TWO", "GD12", "", 0.002},
        {"PRI AMP VG GD", 10, "AMP", "", "", 0.001},
        {"PRI TWO R1 50 Z2 25 10 S", 1, "TWO", "", "R1=50 Z2=25+j10", 0.001},
        {"PRI TWO S, R1=75 Z2=LOAD", 1, "TWO", "", "R1=75 Z2=Imp(LOAD)", 0.001},
        {"PRI TWO K", 0, "TWO", "", "", 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PrintRequest q;
        ASSERT_TRUE(ParsePrintRequest(c.line, &q));
        EXPECT_EQ(q.kind, c.kind);
        EXPECT_EQ(q.circuit, c.circuit);
        EXPECT_EQ(q.delay, c.delay);
        EXPECT_EQ(q.terminations, c.terminations);
        EXPECT_DOUBLE_EQ(q.perturbation, c.pert);
    }
    PrintRequest q;
    EXPECT_FALSE(ParsePrintRequest("FREQ 1 2 3", &q));
    EXPECT_FALSE(ParsePrintRequest("PRI", &q));
}

TEST(PrintRequests, PortCountComesFromTheCircuitsDefinitionLine) {
    const std::string text = "BLK\n RES 1 2 R=50\nONE : 1POR 1\nTWO: 2POR 1 2\nEND\nOUT\n THREE: 3POR\nEND\n";
    EXPECT_EQ(CircuitPortCount(text, "TWO"), 2);
    EXPECT_EQ(CircuitPortCount(text, "ONE"), 1);
    EXPECT_EQ(CircuitPortCount(text, "THREE"), 0) << "only lines before the OUT block count";
    // The whole name has to match: "TW" is only the start of "TWO", and an unknown name counts 0.
    EXPECT_EQ(CircuitPortCount(text, "TW"), 0);
}

// The count is bounded by the port nodes the definition lists, as the engine reads them.
TEST(PrintRequests, PortsAreTheOnesTheDefinitionLists) {
    std::string twenty = "T: 20POR";
    // Nodes 16 to 20 go on a continuation line, so the count reaches 20 only if the "+" line is
    // read too.
    for (int i = 1; i <= 20; ++i) twenty += (i == 16 ? "\n+ " : " ") + std::to_string(i);
    const struct {
        std::string text;
        const char* name;
        // The usable count is the smaller of declared and listed, and not below zero: 3 declared
        // with 2 listed gives 2, and -5 with 1 gives 0. A declared number too big for an int is
        // held at 2147483647.
        int declared, listed, usable;
    } cases[] = {
        {"K: 4000\nSYS\nF: 2POR 1 2\nEND\n", "K", 4000, 0, 0},  // a variable
        {"F: 2POR 1 2\n", "F", 2, 2, 2},
        {"F: 2POR 1,3 2\n", "F", 2, 3, 2},  // a port of two nodes
        {"F: 3POR 1 2\n", "F", 3, 2, 2},    // fewer nodes than the count
        {"F: 99999999999999999999POR 1 2\n", "F", 2147483647, 2, 2},
        {"F: -5POR 1\n", "F", -5, 1, 0},
        {twenty + "\nEND\n", "T", 20, 20, 20},  // going on after "+"
        {"F: 2POR 1 R=50\n", "F", 2, 1, 1},     // the nodes end at the first word that is no number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CircuitPorts p = CircuitPortsOf(c.text, c.name);
        EXPECT_EQ(p.declared, c.declared);
        EXPECT_EQ(p.listed, c.listed);
        EXPECT_EQ(CircuitPortCount(c.text, c.name), c.usable);
    }
}

TEST(PrintRequests, OnlyTheResponsesThatCanBeUsedAreBuilt) {
    PrintRequest q;
    ASSERT_TRUE(ParsePrintRequest("PRI N S", &q));
    const std::vector<std::string> all = PrintRequestResponses(q, 30);
    // 30 x 30 parameters, each as Mag and Ang, make 1800.
    ASSERT_EQ(all.size(), 1800u);
    const std::vector<std::string> some = PrintRequestResponses(q, 30, 502);
    ASSERT_EQ(some.size(), 502u);
    // The limit cuts the end off the full list and does not change its order.
    EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin()));
    ASSERT_TRUE(ParsePrintRequest("PRI N S GD", &q));
    EXPECT_EQ(PrintRequestResponses(q, 2, 3).size(), 3u);
}

TEST(PrintRequests, EachKindAsksForItsResponsesInOrder) {
    PrintRequest q;
    ASSERT_TRUE(ParsePrintRequest("PRI TWO S", &q));
    // Two ports go column first, S21 before S12: four parameters as Mag and Ang, then the dB of
    // S21, make nine.
    EXPECT_EQ(PrintRequestResponses(q, 2),
              (std::vector<std::string>{"Mag(S11(CKT=TWO))", "Ang(S11(CKT=TWO))", "Mag(S21(CKT=TWO))",
                                        "Ang(S21(CKT=TWO))", "Mag(S12(CKT=TWO))", "Ang(S12(CKT=TWO))",
                                        "Mag(S22(CKT=TWO))", "Ang(S22(CKT=TWO))", "dB(S21(CKT=TWO))"}));
    // Three ports go row first, without the dB of S21.
    const std::vector<std::string> three = PrintRequestResponses(q, 3);
    ASSERT_EQ(three.size(), 18u);
    EXPECT_EQ(three[2], "Mag(S12(CKT=TWO))");
    ASSERT_TRUE(ParsePrintRequest("PRI ONE SdB", &q));
    EXPECT_TRUE(PrintRequestResponses(q, 1).empty()) << "dB of S needs two ports";
    ASSERT_TRUE(ParsePrintRequest("PRI TWO S GD", &q));
    std::vector<std::string> gd = PrintRequestResponses(q, 2);
    // Still nine with the delay in the list, so GD21 comes last without making a tenth response.
    ASSERT_EQ(gd.size(), 9u);
    EXPECT_EQ(gd.back(), "GD21(CKT=TWO)");
    ASSERT_TRUE(ParsePrintRequest("PRI TWO S GD12", &q));
    EXPECT_EQ(PrintRequestResponses(q, 2).back(), "GD12(CKT=TWO)");
    ASSERT_TRUE(ParsePrintRequest("PRI ONE Y", &q));
    EXPECT_EQ(PrintRequestResponses(q, 1), (std::vector<std::string>{"Re(Y11(CKT=ONE))", "Im(Y11(CKT=ONE))",
                                                                     "Mag(Y11(CKT=ONE))", "Ang(Y11(CKT=ONE))"}));
    ASSERT_TRUE(ParsePrintRequest("PRI TWO S2", &q));
    EXPECT_EQ(PrintRequestResponses(q, 2).size(), 31u);
    ASSERT_TRUE(ParsePrintRequest("PRI TWO S4", &q));
    EXPECT_EQ(PrintRequestResponses(q, 2).size(), 29u);
    // The request is still S4 here, which gives nothing for three ports.
    EXPECT_TRUE(PrintRequestResponses(q, 3).empty());
}

TEST(PrintRequests, ResponsesAreAskedOfTheEngineAsTheReportDialogAsks) {
    const struct {
        const char* expression;
        // "Mag(S21)" is refused for want of the CKT that the first row has.
        bool ok;
        const char* response;
        // The engine's name for the function differs from the expression's: Ang is asked as Deg,
        // Re as Real. A response with no function around it asks for "None".
        const char* function;
    } cases[] = {
        {"Mag(S21(CKT=TWO))", true, "S21", "Mag"},
        {"Ang(S12(CKT=TWO))", true, "S12", "Deg"},
        {"dB(S21(CKT=TWO))", true, "S21", "dB"},
        {"Re(Z11(CKT=ONE))", true, "Z11", "Real"},
        {"Im(Y11(CKT=ONE))", true, "Y11", "Imag"},
        {"VSWR1(CKT=ONE)", true, "VSWR1", "None"},
        {"GD21(CKT=TWO,R1=50.0,R2=50.0)", true, "GD21", "None"},
        {"SGN(BI(CKT=TWO))", false, "", ""},
        {"Mag(S21)", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ResponseSpec r;
        ASSERT_EQ(EngineResponseOf(c.expression, &r), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.response, c.response);
        EXPECT_EQ(r.function, c.function);
    }
}

TEST(AuditFile, SitsBesideTheCircuit) {
    EXPECT_EQ(AuditFileName("/w/amp.sph"), "/w/amp.aud");
    // The dot belongs to the folder, so the ending is added to the name and nothing is cut at
    // "/w.d".
    EXPECT_EQ(AuditFileName("/w.d/amp"), "/w.d/amp.aud");
}

TEST(PrintRequests, TablesWriteLargeTraceValuesInScientificForm) {
    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    // Has to come before the title is written, since the next line already goes through axes[0].
    InitializeGraphicsStructure(r, 1);
    std::strcpy(r->axes[0]->title, "FREQUENCY");
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    // The name carries a termination on purpose, for the check of the titles below.
    std::strcpy(t->name, "GD21,R1=50");
    t->pointCount = 1;
    t->xValues = static_cast<double*>(GetMem(sizeof(double)));
    t->yValues = static_cast<double*>(GetMem(sizeof(double)));
    // X and Y hold the same number, so one row shows both forms: 12345678.000 for the frequency
    // and 1.235e+07 for the trace.
    t->xValues[0] = 12345678;
    t->yValues[0] = 12345678;
    r->traces[0] = t;
    r->traceCount = 1;
    PrintRequest q;
    ASSERT_TRUE(ParsePrintRequest("PRI TWO S GD R1 50 PERT 0.002", &q));
    std::string table = PrintRequestTable(r, q);
    EXPECT_NE(table.find("R1=50\nPERT: 0.002\n\n"), std::string::npos) << table;
    char row[64];
    std::snprintf(row, sizeof row, "%24s%24.3e\n", "12345678.000", 12345678.0);
    EXPECT_NE(table.find(row), std::string::npos) << table;
    // Has to hold for the next check to mean anything: with no "Freq" the search there would start
    // past the end and find nothing.
    EXPECT_NE(table.find("Freq"), std::string::npos);
    // The search starts at the titles because "R1=50" does belong in the lines above them.
    EXPECT_EQ(table.find("R1=50", table.find("Freq")), std::string::npos) << "terminations left out of the titles";
    // At the default value the PERT line is left out of the table.
    q.perturbation = 0.001;
    table = PrintRequestTable(r, q);
    EXPECT_EQ(table.find("PERT"), std::string::npos);
    // The one release in this test: the report takes the trace and its value arrays with it.
    FreeReport(r);
}

}  // namespace
