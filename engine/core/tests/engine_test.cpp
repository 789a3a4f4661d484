#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "jqeng/jqeng.h"
#include "sigstore.h"
#include "sysmsg.h"

#include <gtest/gtest.h>

int eng_run_state();
const char* eng_netlist_path();

namespace {

std::vector<std::string> g_msgs;
int collect(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) g_msgs.emplace_back(list->entries[i]->text);
    return 0;
}

const char kRf[] = "SYS\nA: TWO 1 2\nS: 2POR 1 2\nEND\nSOURCE\nEND\n";
const char kDsp[] = "SYS\nB: BSRC 1 NB=10 BR=1KHZ SEED=1\nK: SINK 1\nSYS_NAME: TOP\nEND\n";

class InterfaceTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string net;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("jqeng_iface_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        net = (dir / "design.ckt").string();
        g_msgs.clear();
        ASSERT_EQ(SysInitializeEngine(dir.c_str(), collect), 1);
    }
    void TearDown() override {
        EXPECT_EQ(fm_close(), 0);
        SysCloseEngine();
        std::filesystem::remove_all(dir);
    }
};

// Frees everything it is given, so that the sanitizer build sees every list go back.
void free_all(SysStringList* l) { SysFreeList(l); }

TEST_F(InterfaceTest, CallingOrderOfTheFrontEnd) {
    ASSERT_EQ(fm_close(), 0);  // nothing open: nothing deleted
    ASSERT_EQ(fm_open(net.c_str()), 0);
    // The results file takes its place beside the netlist only with a run summary.
    EXPECT_FALSE(std::filesystem::exists(dir / "design.sig"));
    EXPECT_EQ(SysParsing(kDsp, net.c_str(), collect), 0);
    EXPECT_TRUE(g_msgs.empty());
    EXPECT_EQ(eng_run_state(), 1);
    EXPECT_STREQ(eng_netlist_path(), net.c_str());
    // Queries answer from the parsed netlist before any analysis.
    EXPECT_EQ(SysGetSources(), nullptr);  // not an RF system
    SysStringList* sweeps = SysGetSweeps();
    EXPECT_EQ(sweeps, nullptr);  // a netlist without sweeps
    SysStringList* kinds = SysGetOutputType();
    ASSERT_NE(kinds, nullptr);
    ASSERT_EQ(kinds->count, 3);
    EXPECT_STREQ(kinds->items[0], "Rectangular Plot");
    EXPECT_STREQ(kinds->items[2], "Data Table");
    free_all(kinds);
    SysStringList* fns = SysGetFunctions(nullptr, "Time");
    ASSERT_NE(fns, nullptr);
    EXPECT_EQ(fns->count, 19);
    free_all(fns);
    fns = SysGetFunctions(nullptr, "Mixer Spurs");
    EXPECT_EQ(fns->count, 17);
    free_all(fns);
    fns = SysGetFunctions(nullptr, "Spectral");
    EXPECT_EQ(fns->count, 16);
    free_all(fns);
    EXPECT_EQ(SysSetPeriod("Ieye"), 32);
    EXPECT_EQ(SysSetPeriod("Mag"), 0);
    SysSetSourceDomainOutputType("", "Time", "Data Table");
    // A clean state keeps the store; the host closes it.
    EXPECT_EQ(SysRemoveSigFile(), 0);
    EXPECT_EQ(fm_closer(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "design.sig"));
    // No results file to reopen; a file that holds no run does not reload, so the host starts a
    // fresh store.
    EXPECT_EQ(fm_openr(net.c_str()), 1);
    EXPECT_EQ(fm_closer(), 0);
    {
        std::FILE* f = std::fopen((dir / "design.sig").c_str(), "wb");
        std::fputs("not a results file", f);
        std::fclose(f);
    }
    ASSERT_EQ(fm_openr(net.c_str()), 0);
    EXPECT_EQ(SysGetDataFromSigFile(net.c_str(), collect), 0);
    EXPECT_EQ(fm_closer(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "design.sig"));
    ASSERT_EQ(fm_open(net.c_str()), 0);
    EXPECT_EQ(SysRemoveSigFile(), 1);
    EXPECT_EQ(fm_close(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "design.sig"));
    EXPECT_EQ(MatLab_D_DLL(), 0);
}

// A store that could not open its file closes without touching it: it holds earlier results.
TEST_F(InterfaceTest, AStoreThatNeverOpenedLeavesTheResultsFileAlone) {
    const std::filesystem::path sig = dir / "design.sig";
    { std::ofstream(sig, std::ios::binary) << "earlier results"; }
    std::filesystem::permissions(sig, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(fm_open(net.c_str()), 1);
    EXPECT_EQ(fm_close(), 0);
    EXPECT_EQ(fm_close(), 0);
    std::ifstream in(sig, std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(held, "earlier results");
}

TEST_F(InterfaceTest, RunStateGatesEveryQuery) {
    ASSERT_EQ(fm_open(net.c_str()), 0);
    // Any message, even a warning, leaves the engine without results.
    EXPECT_NE(SysParsing("SYS\nA: TWO 1 2\nEND\n", net.c_str(), collect), 0);
    EXPECT_FALSE(g_msgs.empty());
    EXPECT_EQ(eng_run_state(), 0);
    EXPECT_EQ(SysGetSources(), nullptr);
    EXPECT_EQ(SysGetSweeps(), nullptr);
    EXPECT_EQ(SysGetDomains("X"), nullptr);
    EXPECT_EQ(SysGetOutputType(), nullptr);
    EXPECT_EQ(SysGetResponse("X", "Time", "Polar Plot"), nullptr);
    EXPECT_EQ(SysGetFunctions(nullptr, "Time"), nullptr);
    EXPECT_EQ(SysSetPeriod("Eye"), 0);
    EXPECT_EQ(SysGetFirstSweep("X", "Time"), nullptr);
    EXPECT_EQ(SysGetSecondSweep("X", "Time", "A"), nullptr);
    EXPECT_EQ(SysGetSweepValues("A"), nullptr);
    SysSetSourceDomainOutputType("X", "Time", "Polar Plot");
    SysAnalysisCallbacks cb{nullptr, nullptr, collect};
    EXPECT_EQ(SysAnalysis(&cb), 0);
    EXPECT_EQ(SysRemoveSigFile(), 1);
    // The next clean parse makes the state valid again.
    g_msgs.clear();
    EXPECT_EQ(SysParsing(kRf, net.c_str(), collect), 0);
    EXPECT_EQ(eng_run_state(), 1);
    EXPECT_EQ(SysRemoveSigFile(), 0);
}

TEST_F(InterfaceTest, ParsingNeedsAnOpenStore) {
    EXPECT_EQ(SysParsing(kRf, net.c_str(), collect), 1);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0], "ERROR: Error in data storage.");
    EXPECT_EQ(eng_run_state(), 0);
}

TEST_F(InterfaceTest, ParsingReportsWritesTheFullDeviceRefused) {
    ASSERT_EQ(fm_open(net.c_str()), 0);
    ASSERT_EQ(SysParsing(kDsp, net.c_str(), collect), 0);
    // A finished run: the stream is now the results file itself.
    const char* names[] = {"P"};
    ASSERT_EQ(fm_begin_block("TOP", "", 1, names), 0);
    ASSERT_EQ(fm_set_point(0, nullptr), 0);
    uint8_t snapshot[SYS_RUN_STATE_SIZE] = {};
    ASSERT_EQ(fm_write_summary(nullptr, nullptr, SYS_RUN_STATE_SIZE, snapshot), 0);
    // The point again: its words wait for the file, past its end, where the device is full.
    ASSERT_EQ(fm_set_point(0, nullptr), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit full = old;
    full.rlim_cur = std::filesystem::file_size(dir / "design.sig");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    const int parsed = SysParsing(kDsp, net.c_str(), collect);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(g_msgs, std::vector<std::string>{"ERROR: Error in data storage."});
    EXPECT_EQ(eng_run_state(), 0);
    // Nothing is left waiting: the next parse starts clean.
    g_msgs.clear();
    EXPECT_EQ(SysParsing(kDsp, net.c_str(), collect), 0);
    EXPECT_TRUE(g_msgs.empty());
}

TEST_F(InterfaceTest, NoTopLevelSystem) {
    ASSERT_EQ(fm_open(net.c_str()), 0);
    EXPECT_EQ(SysParsing("SYS\nB: RADD 1 2 3\nSUB: 3POR 1 2 3\nEND\nSOURCE\nEND\n", net.c_str(), collect), 1);
    bool found = false;
    for (const std::string& m : g_msgs)
        found |= m.find("No top-level system available for simulation.") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(InterfaceTest, LongPathIsCut) {
    ASSERT_EQ(fm_open(net.c_str()), 0);
    const std::string path(300, 'p');
    EXPECT_EQ(SysParsing(kRf, path.c_str(), collect), 0);
    EXPECT_EQ(std::string(eng_netlist_path()), path.substr(0, 260));
}

TEST_F(InterfaceTest, FreeFunctions) {
    auto* empty = static_cast<SysStringList*>(std::calloc(1, sizeof(SysStringList)));
    SysFreeList(empty);  // count 0: the record alone
    SysFreeList(nullptr);
    auto* values = static_cast<SysValueList*>(std::calloc(1, sizeof(SysValueList)));
    values->count = 2;
    values->values = static_cast<double*>(std::calloc(2, sizeof(double)));
    SysFreeValuesList(values);
    SysFreeValuesList(nullptr);
    EXPECT_NE(GetEngStamp(), 0u);
}

TEST_F(InterfaceTest, RfSystemWithoutSourceDoesNotRun) {
    ASSERT_EQ(fm_open(net.c_str()), 0);
    ASSERT_EQ(SysParsing(kRf, net.c_str(), collect), 0);
    EXPECT_EQ(SysGetSources(), nullptr);  // no RF source declared
    g_msgs.clear();
    SysAnalysisCallbacks cb{nullptr, nullptr, collect};
    EXPECT_EQ(SysAnalysis(&cb), 0);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0], "ERROR: The system S needs at least one RF source for RF analysis.");
    EXPECT_EQ(SysRemoveSigFile(), 1);
}

}  // namespace
