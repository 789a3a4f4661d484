#pragma once
// The engine as its host drives it: started on a scratch folder, a results store beside the
// netlist, the messages, progress reports and stop answers of every call collected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "jqeng/jqeng.h"

// The netlists of several tests: a lumped filter, a pad and a delay swept over frequency by an
// RF source; a constant source swept by two variables, probed as a waveform and by its RMS value.
inline const char kChain[] =
    "SYS\nL1: IND 1 2 L=8nH\nC1: CAP 2 0 C=3.2pF\nL2: IND 2 3 L=8nH\nA: ATTE* 3 4 ATTENUATION=2dB\n"
    "D: DELAY 4 5 T=0.2ns\nF: 2POR 1 5\nEND\nSOURCE\nSRC: FREQ STEP 0.5GHZ 3GHZ 0.25GHZ\nEND\n";
inline const char kSwept[] =
    "K: 2\nA: 1\nSYS\nC: RCONST 1 CONSTANT=(K*A) NSAMP=4 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\nR: RMSP 1 NAME=RM\n"
    "SYS_NAME: S\nEND\nSWEEP\nSW: K 1 2 3 A 10 20 30 40\nEND\n";

struct Progress {
    std::string run, var1, value1, var2, value2, status;
    double fraction;
};

inline std::vector<std::string> g_host_msgs;
inline std::vector<Progress> g_progress;
inline std::function<int()> g_stop;

inline int host_collect(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) g_host_msgs.emplace_back(list->entries[i]->text);
    return 0;
}

inline int host_progress(const char* run, const char* v1, const char* t1, const char* v2, const char* t2, double f,
                         const char* status) {
    g_progress.push_back({run ? run : "<none>", v1, t1, v2, t2, status ? status : "", f});
    return 0;
}

inline int host_stop() { return g_stop ? g_stop() : 0; }

// The texts of a list, which goes back to the engine.
inline std::vector<std::string> texts(SysStringList* l) {
    std::vector<std::string> out;
    for (int i = 0; l && i < l->count; ++i) out.emplace_back(l->items[i]);
    SysFreeList(l);
    return out;
}

class HostTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string net;
    SysAnalysisCallbacks callbacks{host_progress, host_stop, host_collect};
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("jqeng_host_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        net = (dir / "design.ckt").string();
        g_host_msgs.clear();
        g_progress.clear();
        g_stop = nullptr;
        ASSERT_EQ(SysInitializeEngine(dir.c_str(), host_collect), 1);
    }
    void TearDown() override {
        EXPECT_EQ(fm_close(), 0);
        SysCloseEngine();
        std::filesystem::remove_all(dir);
    }
    // The front end's order for an analysis: a fresh store, the parse, the run; the run state.
    int analyse(const std::string& text) {
        EXPECT_EQ(fm_close(), 0);
        EXPECT_EQ(fm_open(net.c_str()), 0);
        g_host_msgs.clear();
        g_progress.clear();
        if (SysParsing(text.c_str(), net.c_str(), host_collect) != 0) return -1;
        return SysAnalysis(&callbacks);
    }
    // Keeps the results, then reopens them as the front end does when the netlist is opened.
    int reload() {
        EXPECT_EQ(SysRemoveSigFile(), 0);
        EXPECT_EQ(fm_closer(), 0);
        if (fm_openr(net.c_str()) != 0) return -1;
        return SysGetDataFromSigFile(net.c_str(), host_collect);
    }
    // As reload(), with the results file's bytes changed by `change` before it is reopened.
    int reload_changed(const std::function<void(std::string&)>& change) {
        EXPECT_EQ(SysRemoveSigFile(), 0);
        EXPECT_EQ(fm_closer(), 0);
        std::string bytes;
        {
            std::ifstream in(dir / "design.sig", std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        change(bytes);
        std::ofstream(dir / "design.sig", std::ios::binary) << bytes;
        if (fm_openr(net.c_str()) != 0) return -1;
        return SysGetDataFromSigFile(net.c_str(), host_collect);
    }
    bool has(const std::string& text) const {
        for (const std::string& m : g_host_msgs)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    static std::string all() {
        std::string s;
        for (const std::string& m : g_host_msgs) s += m + "\n";
        return s;
    }
};
