// The front end's small rules: its state put back by one reset, the command state table, the saved window placement, the closing
// dialogs' circuit label, the percent shown, the report names and texts, and the guard that turns
// faults of the engine's work into a message instead of the desktop's end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cmdstate.h"
#include "analysis.h"
#include "jqids.h"
#include "jqstate.h"
#include "report.h"
#include "runguard.h"
#include "winmain.h"

using namespace jq;

namespace {

// A new link of the library starts from the start values, the state a module keeps to itself
// among them.
TEST(FrontEndState, OneResetPutsBackTheModulesOwnStateToo) {
    struct Owned {
        int count = 3;
        std::string text = "start";
    };
    OwnState<Owned>() = {9, "changed"};
    S().ProjectMode = 1;
    ResetFrontEndState();
    EXPECT_EQ(OwnState<Owned>().count, 3);
    EXPECT_EQ(OwnState<Owned>().text, "start");
    EXPECT_EQ(S().ProjectMode, 0);
}

TEST(CommandStates, FollowTheirTable) {
    InitCommandStates(1, 0);
    int enabled = -1, checked = -1;
    EXPECT_EQ(GetCommandState(ID_ACCUMULATE, &enabled, &checked), 1);  // checked from its setting
    EXPECT_EQ(enabled, 1);
    const struct {
        int state, enabled, checked;
    } steps[] = {{1, 1, 1}, {2, 0, 1}, {5, 1, 1}, {0, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.state);
        SetCommandState(ID_LOCK, s.state);
        GetCommandState(ID_LOCK, &enabled, &checked);
        EXPECT_EQ(enabled, s.enabled);
        EXPECT_EQ(checked, s.checked);
    }
    // A command outside the table leaves both answers alone and changes nothing.
    enabled = checked = 7;
    SetCommandState(9999, 2);
    PutCommandState(9999, 0, 1);
    EXPECT_EQ(GetCommandState(9999, &enabled, &checked), 0);
    EXPECT_EQ(enabled, 7);
    EXPECT_EQ(checked, 7);
    for (plat::UINT id :
         {1002u, 1016u, 3025u, 4005u, 5005u, 7036u, 2025u, 8010u, 5065u, 325u, 237u, 478u, 479u, 238u, 491u})
        EXPECT_TRUE(InCommandStateTable(id)) << id;
    InitCommandStates(0, 1);
    EXPECT_EQ(GetCommandState(ID_ACCUMULATE, nullptr, nullptr), 0);
    EXPECT_EQ(GetCommandState(ID_LOCK, nullptr, nullptr), 1);
}

TEST(WindowPlacement, ASavedPositionOffTheScreenComesBackOnIt) {
    const plat::RECT r = PlacementOnScreen(plat::RECT{2000, 100, 2600, 700}, 1600, 1200);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 600);
    EXPECT_EQ(r.bottom, 700);
    const plat::RECT below = PlacementOnScreen(plat::RECT{10, 1300, 410, 1500}, 1600, 1200);
    EXPECT_EQ(below.top, 0);
    EXPECT_EQ(below.bottom, 200);
}

TEST(ClosingDialogs, ALongCircuitNameIsCutAtThirtyCharacters) {
    EXPECT_EQ(ClosingCircuitLabel("/w/lev_top.sph"), "Circuit: lev_top.sph");
    EXPECT_EQ(ClosingCircuitLabel("/w/" + std::string(31, 'n') + ".sph"),
              "Circuit: " + std::string(30, 'n') + "....sph");
    EXPECT_EQ(ClosingCircuitLabel("/w/" + std::string(30, 'n') + ".sph"), "Circuit: " + std::string(30, 'n') + ".sph");
    EXPECT_EQ(OutputFileName("/w/a/lev_top.sph"), "/w/a/lev_top.OUT");
}

TEST(ReportTexts, FromTheGridsCellsAndTheSweeps) {
    EXPECT_EQ(ResponseExpression({"S21", "dB", "1"}), "S21 dB;");
    EXPECT_EQ(ResponseExpression({"S11", "", "1"}), "S11 ;");
    for (const auto& [cell, axis] :
         std::vector<std::pair<std::string, int>>{{"1", 1}, {"4", 4}, {"0", 1}, {"5", 1}, {"x", 1}, {"", 1}, {"3", 3}})
        EXPECT_EQ(AxisOfCell(cell), axis) << cell;
    EXPECT_EQ(SweepQualifier("FREQ", "All"), "FREQ;");
    EXPECT_EQ(SweepQualifier("FREQ", "all"), "FREQ;");
    EXPECT_EQ(SweepQualifier("K", ""), "K;");
    EXPECT_EQ(SweepQualifier("K", "1 2.5 "), "K=1 2.5 ");
    // Domains and output types by name, in both directions.
    for (const KindName& k : kReportKinds) {
        EXPECT_EQ(ReportKindOfDomain(k.name), k.kind);
        EXPECT_STREQ(DomainOfReportKind(k.kind), k.name);
    }
    EXPECT_EQ(ReportKindOfDomain("multi tone"), 70);
    EXPECT_EQ(ReportKindOfDomain("Nothing"), 0);
    EXPECT_EQ(PlotTypeOfOutput("Polar Plot"), 2);
    EXPECT_EQ(PlotTypeOfOutput("polar plot"), 1);  // the output type is compared exactly
    EXPECT_STREQ(OutputOfPlotType(7), "");
}

TEST(ReportTexts, EveryResponseTakesTheQualifiersInOrder) {
    ReportSelection s;
    s.source = "SRC";
    s.period = 32;
    s.sweep1 = "K";
    s.values1 = "1 2.5 ";
    s.sweep2 = "A";
    s.values2 = "All";
    s.responses = {{"P(X)", "", "2"}, {"R(RM)", "MAG", "9"}};
    GraphReport r{};
    FillResponses(&r, s);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.responses[i].functionCount, 3);
        EXPECT_STREQ(r.responses[i].functions[0], "Period=32;");
        EXPECT_STREQ(r.responses[i].functions[1], "K=1 2.5 ");
        EXPECT_STREQ(r.responses[i].functions[2], "A;");
        EXPECT_STREQ(r.responses[i].source, "SRC");
    }
    EXPECT_STREQ(r.responses[0].expression, "P(X) ;");
    EXPECT_EQ(r.responses[0].words[1], 2);
    EXPECT_EQ(r.responses[1].words[1], 1);  // an axis outside 1 to 4 is the first
}

int g_zero = 0;
int* g_nowhere = nullptr;
// The faults themselves, kept from the sanitizers, which would stop the test at them first.
__attribute__((no_sanitize("undefined", "address"))) void WriteNowhere() { *g_nowhere = 1; }
__attribute__((no_sanitize("undefined"))) void DivideByZero() { g_zero = 10 / g_zero; }

TEST(RunGuard, TurnsFaultsIntoTheirCodes) {
    EXPECT_EQ(RunGuarded([] {}), 0u);
    EXPECT_EQ(RunGuarded(WriteNowhere), kAccessViolation);
    EXPECT_EQ(RunGuarded(DivideByZero), kIntegerDivideByZero);
    EXPECT_EQ(RunGuarded([] { throw std::bad_alloc(); }), kSoftwareException);
    // Nested: the inner guard takes its own fault, the outer one runs on.
    unsigned inner = 0;
    EXPECT_EQ(RunGuarded([&] { inner = RunGuarded(WriteNowhere); }), 0u);
    EXPECT_EQ(inner, kAccessViolation);
    EXPECT_STREQ(ExceptionText(kAccessViolation), "A Memory Access Violation has Occurred.");
    EXPECT_STREQ(ExceptionText(kIntegerDivideByZero), "An Integer Division by Zero has Occurred.");
    EXPECT_STREQ(ExceptionText(0x12345678), "An Error has Occurred.");
}

volatile double g_one = 1.0, g_none = 0.0;

TEST(RunGuard, FloatingPointFaultsAreCountedNotTrapped) {
    MaskAnalysisFpExceptions();
    EXPECT_FALSE(FpErrorOccurred());
    const double inf = g_one / g_none;
    EXPECT_TRUE(std::isinf(inf));
    EXPECT_TRUE(FpErrorOccurred());
    RestoreFpExceptions();
    EXPECT_FALSE(FpErrorOccurred());
    const double nan = std::sqrt(-g_one);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(FpErrorOccurred());
    RestoreFpExceptions();
}

}  // namespace
