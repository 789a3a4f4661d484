#pragma once
// Tests that run time-domain systems: the engine started with the block library, a netlist parsed
// through the exported interface, one point run by the dataflow loop, and the probes' records
// read back by qualified name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blkinstall.h"
#include "rfinstall.h"
#include "dataflow.h"
#include "dfsystem.h"
#include "engnames.h"
#include "jqeng/jqeng.h"
#include "probeout.h"
#include "system.h"

inline std::vector<std::string> g_blk_msgs;

inline int blk_collect(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) g_blk_msgs.emplace_back(list->entries[i]->text);
    return 0;
}

class BlockTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("jqeng_blk_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ASSERT_EQ(SysInitializeEngine(dir.c_str(), blk_collect), 1);
        rf_install();
        blk_install();
        // The probes' records stay in memory, where probe() reads them, instead of the store.
        fm_set_probe_writer(nullptr);
        ASSERT_EQ(fm_open((dir / "net.ckt").c_str()), 0);
        g_blk_msgs.clear();
    }
    void TearDown() override {
        fm_set_probe_writer(nullptr);
        fm_clear_probe_records();
        EXPECT_EQ(fm_close(), 0);
        SysCloseEngine();
        std::filesystem::remove_all(dir);
    }
    // Parses a netlist whose top system is SYS_NAME: S; true when it was read.
    bool parse(const std::string& text) {
        g_blk_msgs.clear();
        return SysParsing(text.c_str(), (dir / "net.ckt").c_str(), blk_collect) == 0;
    }
    // The statements of one system S, in SYS ... SYS_NAME: S END.
    bool parse_system(const std::string& body, const std::string& before = "") {
        return parse(before + "SYS\n" + body + "SYS_NAME: S\nEND\n");
    }
    static SystemRecord* sys(const char* name = "S") {
        return static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, name));
    }
    // Runs one point of S through the exported interface; its result (1 done).
    int analyse() {
        g_blk_msgs.clear();
        SysAnalysisCallbacks cb{nullptr, nullptr, blk_collect};
        return SysAnalysis(&cb);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // The values a probe wrote in the last run, by its qualified name (empty when none).
    static std::vector<double> probe(const std::string& qualified) {
        for (int i = 0; i < df_probe_count(); ++i)
            if (qualified == df_probe_name(i))
                if (const FmProbeRecord* r = fm_probe_record(i)) return r->values;
        return {};
    }
    static const FmProbeRecord* record(const std::string& qualified) {
        for (int i = 0; i < df_probe_count(); ++i)
            if (qualified == df_probe_name(i)) return fm_probe_record(i);
        return nullptr;
    }
    static bool has(const std::string& body) {
        for (const std::string& m : g_blk_msgs)
            if (m.find(body) != std::string::npos) return true;
        return false;
    }
    static std::string all() {
        std::string s;
        for (const std::string& m : g_blk_msgs) s += m + "\n";
        return s;
    }
};
