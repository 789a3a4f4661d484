#pragma once
// Shared set-up of the engine core tests: a fresh variable table, no equations, no readers,
// an empty message list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enghooks.h"
#include "eqn.h"
#include "eqsweep.h"
#include "eqvars.h"
#include "netread.h"
#include "sysmsg.h"
#include "sysmsglist.h"

inline std::vector<std::string> pending_messages() {
    std::vector<std::string> out;
    for (int i = 0; i < sys_msglist_count(); ++i) out.emplace_back(sys_msglist_entry(i)->text);
    return out;
}

// True when some pending message has the error body of message `number` at `line`
// (line < 0: any line form or none).
inline bool has_message(const std::string& body, int line = -1) {
    for (const std::string& m : pending_messages()) {
        if (m.find(body) == std::string::npos) continue;
        if (line < 0 || m.rfind("ERROR>>Line No: " + std::to_string(line) + " ==> ", 0) == 0) return true;
    }
    return false;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(eq_startup(), 1);
        eq_reset_variables();
        eq_free_equations();
        eng_set_element_services(nullptr);
        nl_set_section_readers(nullptr);
        sys_msglist_clear();
        eng_parse_errors = 0;
        eng_parse_line = 0;
        eq_run_error = 0;
    }
    void TearDown() override {
        while (eq_sweep_block_count() > 0) eq_free_sweep_block(eq_sweep_block_at(0));
        sys_msglist_clear();
        eq_free_equations();
        nl_release_text();
    }
    static double var(const char* name) { return eq_value(eq_find(name)); }
};
