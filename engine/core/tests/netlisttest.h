#pragma once
// Tests that run netlists through the exported engine interface: the engine started on a scratch
// folder with its results store open, and the messages of each parse collected.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "element.h"
#include "engnames.h"
#include "engtest.h"
#include "jqeng/jqeng.h"
#include "system.h"

inline std::vector<std::string> g_msgs;

inline int collect_messages(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) g_msgs.emplace_back(list->entries[i]->text);
    return 0;
}

class NetlistTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("jqeng_net_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ASSERT_EQ(SysInitializeEngine(dir.c_str(), collect_messages), 1);
        ASSERT_EQ(fm_open((dir / "net.ckt").c_str()), 0);
        g_msgs.clear();
    }
    void TearDown() override {
        EXPECT_EQ(fm_close(), 0);
        SysCloseEngine();
        std::filesystem::remove_all(dir);
    }
    int parse(const std::string& text) {
        g_msgs.clear();
        return SysParsing(text.c_str(), (dir / "net.ckt").c_str(), collect_messages);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // True when a delivered message holds `body` (at `line`; line < 0: any line form or none).
    static bool has(const std::string& body, int line = -1) {
        for (const std::string& m : g_msgs) {
            if (m.find(body) == std::string::npos) continue;
            if (line < 0 || m.rfind("ERROR>>Line No: " + std::to_string(line) + " ==> ", 0) == 0) return true;
        }
        return false;
    }
    static std::string all() {
        std::string s;
        for (const std::string& m : g_msgs) s += m + "\n";
        return s;
    }
    static SystemRecord* sys(const char* name) {
        return static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, name));
    }
    // Evaluates every RF element of a system as the network solution does at its first point (the
    // run-time preparation, then the model) and collects the messages.
    static void evaluate(const char* name) {
        SystemRecord* s = sys(name);
        for (int i = 0; s && i < s->nrf; ++i) elt_prepare(s->rf[i]);
        for (int i = 0; s && i < s->nrf; ++i) vh_calc(s->rf[i]);
        sys_msglist_deliver(collect_messages);
    }
};
