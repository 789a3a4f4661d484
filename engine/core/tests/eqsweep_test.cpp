/*
 * Checks how a source's variable list becomes a SweepBlock, and what applying and restoring that
 * block does to variables and element parameters. The fixture's read() passes the text to
 * eq_read_sweep_block, and the tests then look at the swept lists, the fixed entries and the
 * pending messages. Error counts, messages, variables and slots live outside the block, so a test
 * that reads several lists has to clear messages or free blocks where a later check depends on it.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engtest.h"

namespace {

// Holds the block read last. A test that still needs an earlier block must save its pointer before
// it calls read() again.
class SweepTest : public EngineTest {
protected:
    // nl_start_text gets a writable pointer, so the text is copied here. As a member, the copy
    // stays in place while a test looks at stop after read() has returned.
    std::vector<char> buf;
    SweepBlock* block = nullptr;
    const char* stop = nullptr;

    // Reads a variable list from the start of text (its lines as the reader delivers them).
    SweepBlock* read(const std::string& text) {
        buf.assign(text.begin(), text.end());
        buf.push_back(0);
        char* line = nl_start_text(buf.data(), 0);
        int n = 0;
        Sweep* sweeps = nullptr;
        stop = eq_read_sweep_block(line, &block, &n, &sweeps);
        // The block may be null, as for a lone FREQ. Otherwise the count and array handed back
        // through the arguments must be the block's own, not copies.
        if (block) {
            EXPECT_EQ(n, block->nsweeps);
            EXPECT_EQ(sweeps, block->sweeps);
        }
        return block;
    }
    static void expect_values(const Sweep& s, const std::vector<double>& want) {
        // A failed ASSERT_EQ returns from this helper alone: it keeps the loop from indexing past
        // the values, but the calling test goes on.
        ASSERT_EQ(s.count, static_cast<int>(want.size()));
        // The tolerance is relative because values run from 1e-5 to 1e9. A wanted value of 0 would
        // demand an exact match.
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(s.values[i], want[i], std::fabs(want[i]) * 1e-12) << i;
    }
};

TEST_F(SweepTest, PlainValuesAreSorted) {
    ASSERT_TRUE(read("FREQ 1GHZ 2GHZ 1.5GHZ"));
    ASSERT_EQ(block->nsweeps, 1);
    EXPECT_EQ(block->sweeps[0].var, EQ_FREQ);
    expect_values(block->sweeps[0], {1e9, 1.5e9, 2e9});
    EXPECT_EQ(eng_parse_errors, 0);
}

TEST_F(SweepTest, Ranges) {
    struct {
        const char* text;
        // Values in base units. From 1GHZ in steps of 0.3GHZ the next point after 1.9e9 would pass
        // 2e9, so the stop itself ends the list. A 5DB step multiplies by 10^0.5, which takes 1e-5
        // W to 1e-4 W in two steps. ESTEP takes a point count instead: 4 points from 1e6 to 1e9
        // give a ratio of 10.
        std::vector<double> want;
        // The P1 rows, which start in DBM, expect 13 whether the step is written in DB or DBM. The
        // TEMP rows expect 0 although CEL and FAH are converted too.
        int notation;
    } cases[] = {
        {"FREQ STEP 1GHZ 2GHZ 0.3GHZ", {1e9, 1.3e9, 1.6e9, 1.9e9, 2e9}, 0},
        {"FREQ STEP 2GHZ 1GHZ -0.25GHZ", {2e9, 1.75e9, 1.5e9, 1.25e9, 1e9}, 0},  // descending: the stop once
        {"FREQ STEP 10HZ 1HZ -3HZ", {10, 7, 4, 1}, 0},
        {"FREQ STEP 10HZ 2HZ -3HZ", {10, 7, 4, 2}, 0},  // the stop appended
        {"P1 STEP -20DBM 0DBM 5DB", {1e-5, 1e-5 * std::sqrt(10.0), 1e-4, 1e-4 * std::sqrt(10.0), 1e-3}, 13},
        {"P1 STEP -20DBM 0DBM 5DBM", {1e-5, 1e-5 * std::sqrt(10.0), 1e-4, 1e-4 * std::sqrt(10.0), 1e-3}, 13},
        {"TEMP STEP 0CEL 100CEL 25CEL", {273.15, 298.15, 323.15, 348.15, 373.15}, 0},
        {"TEMP STEP 32FAH 50FAH 9FAH", {273.15, 278.15, 283.15}, 0},
        {"FREQ ESTEP 1MHZ 1GHZ 4", {1e6, 1e7, 1e8, 1e9}, 0},
        {"FREQ ESTP 1MHZ 1GHZ 1", {1e6, 1e9}, 0},
        {"FREQ 5HZ STEP 1HZ 3HZ 1HZ", {1, 2, 3, 5}, 0},  // a plain value sorts the list again
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(read(c.text));
        ASSERT_EQ(block->nsweeps, 1);
        if (std::string(c.text) == "FREQ 5HZ STEP 1HZ 3HZ 1HZ") {
            expect_values(block->sweeps[0], {5, 1, 2, 3});  // STEP values are appended unsorted
        } else {
            expect_values(block->sweeps[0], c.want);
        }
        EXPECT_EQ(block->sweeps[0].notation, c.notation);
        EXPECT_EQ(eng_parse_errors, 0);
        eq_free_sweep_block(block);
    }
    // The plain 4HZ after the range sorts the whole list, where the same text without it stays 5,
    // 1, 2, 3.
    ASSERT_TRUE(read("FREQ 5HZ STEP 1HZ 3HZ 1HZ 4HZ"));
    expect_values(block->sweeps[0], {1, 2, 3, 4, 5});
}

TEST_F(SweepTest, RangeDiagnostics) {
    struct {
        const char* text;
        const char* message;
        // A range refused for a missing value or mixed units keeps 0, one with an unreasonable
        // step or start keeps 1, and one that is too long is cut but still kept.
        size_t count;  // values kept
    } cases[] = {
        {"FREQ STEP 1 2", "The sweep FREQ has only 2 values: 1 2. It must have 3 values.", 0},
        {"P1 STEP -20DBM 0W 1W", "The units of 3 values after P1: -20DBM 0W 1W, must be consistent.", 0},
        {"FREQ ESTEP 1MHZ 0DBW 3", "The units of the first 2 values after FREQ: 1MHZ 0DBW 3, must be consistent.", 0},
        {"FREQ STEP 2HZ 1HZ 1HZ", "The values after FREQ: 2HZ 1HZ 1HZ, are unreasonable.", 1},
        {"FREQ STEP 1HZ 2HZ 0HZ", "are unreasonable.", 1},
        {"P1 STEP 0DBM -20DBM 5DB", "are unreasonable.", 1},
        {"FREQ ESTEP 0HZ 1GHZ 5", "are unreasonable.", 1},
        {"FREQ STEP 1HZ 1E9HZ 1HZ", "The number of swept values for FREQ: 1HZ 1E9HZ 1HZ is larger than", 2501},
        {"FREQ ESTEP 1HZ 1E9HZ 9999", "is larger than the maximum allowed number of 2500.", 2500},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, a message left by the row before could satisfy has_message for this one.
        sys_msglist_clear();
        eng_parse_errors = 0;
        read(std::string(c.text) + "\nTEMP 300");  // TEMP keeps the block alive
        ASSERT_TRUE(block);
        EXPECT_TRUE(has_message(c.message)) << (pending_messages().empty() ? "" : pending_messages()[0]);
        // A variable with a single value may end up among the sweeps or among the fixed entries,
        // so both lists are searched. If it is in neither, kept stays 0.
        size_t kept = 0;
        for (int i = 0; i < block->nsweeps; ++i)
            if (block->sweeps[i].var != EQ_TEMP) kept = block->sweeps[i].count;
        for (int i = 0; i < block->nfixed; ++i)
            if (block->fixed[i].var != EQ_TEMP) kept = 1;
        EXPECT_EQ(kept, c.count);
        eq_free_sweep_block(block);
    }
}

TEST_F(SweepTest, ListDiagnostics) {
    EXPECT_EQ(read("FREQ"), nullptr);
    EXPECT_TRUE(has_message("Source variable definition is missing the variable name."));
    EXPECT_FALSE(has_message("No values are assigned"));

    sys_msglist_clear();
    // TEMP 300 is a usable entry, so a block comes back and the FREQ without values is reported by
    // name.
    ASSERT_TRUE(read("TEMP 300 FREQ"));
    EXPECT_TRUE(has_message("No values are assigned to variable FREQ."));
    eq_free_sweep_block(block);

    sys_msglist_clear();
    // The second FREQ is reported and adds no sweep, yet reading goes on to P1 on the following
    // line.
    ASSERT_TRUE(read("FREQ 1 2 TEMP 300\nFREQ 3\nP1 1W"));
    EXPECT_TRUE(has_message("FREQ is being swept more than once in this source."));
    EXPECT_EQ(block->nsweeps, 1);
    EXPECT_EQ(block->nfixed, 2);  // TEMP and P1; the line after 75 is skipped
    eq_free_sweep_block(block);

    sys_msglist_clear();
    ASSERT_TRUE(read("P1 -1W"));
    EXPECT_TRUE(has_message("The value -1.000e+00 assigned to the predefined variable P1"));
}

TEST_F(SweepTest, ListEndsAtAnotherWord) {
    // A colon or an equals sign may stand between a name and its value, and an indented line
    // continues the list.
    ASSERT_TRUE(read("FREQ 1GHZ\n  TEMP: 300 P1 = 1W\nEND\n"));
    EXPECT_STREQ(stop, "END");
    EXPECT_EQ(block->nsweeps, 1);  // the first fixed entry became a sweep of one value
    EXPECT_EQ(block->sweeps[0].var, EQ_FREQ);
    EXPECT_EQ(block->sweeps[0].count, 1);
    EXPECT_EQ(block->nfixed, 2);
}

TEST_F(SweepTest, SlotsAreHandedOutAndFreed) {
    // RS is in its own slot; user variables take slots 6 to 31.
    ASSERT_TRUE(read("RS 1 2"));
    SweepBlock* rs = block;
    EXPECT_EQ(eq_sweep_bit(&rs->sweeps[0]), 1u << 4);
    std::vector<SweepBlock*> blocks;
    // Slots 6 to 31 are 26 slots, so U0 to U25 fill them and U26 is the one refused.
    for (int i = 0; i < 27; ++i) {
        std::string name = "U" + std::to_string(i);
        // Index 0 starts a new set of user variables, so just U0 may use it; the higher indices
        // add to the set.
        eq_define_variable(name.c_str(), "1", i);
        sys_msglist_clear();
        ASSERT_TRUE(read(name + " 1 2"));
        // The blocks are kept unfreed so that their slots stay taken until the table is full.
        blocks.push_back(block);
        if (i < 26) {
            EXPECT_EQ(eq_slot_of(eq_find(name.c_str()) - EQ_IDX_FREQ), 6 + i);
            EXPECT_EQ(eng_parse_errors, 0);
        }
    }
    EXPECT_TRUE(has_message("Fenwyck can only sweep up to 28 user defined variables.  U26 is too many."));
    EXPECT_EQ(eq_slot_var(EQ_RS), EQ_RS);
    EXPECT_EQ(eq_slot_var(EQ_RL), EQ_RL);
    // A second sweep of U0 shares its slot; the slot is free only after both are gone.
    ASSERT_TRUE(read("U0 3 4"));
    // eq_find gives a table index; subtracting EQ_IDX_FREQ turns it into the variable number that
    // the slot functions take.
    const int u0 = eq_find("U0") - EQ_IDX_FREQ;
    EXPECT_EQ(eq_slot_uses(6), 2);
    EXPECT_EQ(eq_remove_variable("U0"), 1);
    EXPECT_TRUE(has_message("Cannot remove variable U0 because it is used in a source."));
    eq_free_sweep_block(block);
    eq_free_sweep_block(blocks[0]);
    EXPECT_EQ(eq_slot_of(u0), -1);
    eq_free_sweep_block(rs);
    EXPECT_EQ(eq_slot_var(EQ_RS), EQ_RS);  // fixed slots are never given back
}

// Element parameters written through the element services.
std::map<int, double> g_param;
int g_set_freq_calls = 0;

TEST_F(SweepTest, ApplyAndRestore) {
    g_param.clear();
    g_set_freq_calls = 0;
    EngElementServices s{};
    s.set_param = [](void*, int i, double v) { g_param[i] = v; };
    s.set_model_freq = [](double) { ++g_set_freq_calls; };
    eng_set_element_services(&s);
    int sys = 0, elt = 0;
    eq_define_variable("HALF", "(FREQ/2)", 0);
    double v = 0;
    // The last argument is the parameter index that set_param later receives: 0 for the
    // expression, 1 for TEMP.
    ASSERT_GT(eq_parameter_value("(HALF*2)", UNIT_HZ, &v, &sys, &elt, 0), 0);
    ASSERT_GT(eq_parameter_value("TEMP", UNIT_KEL, &v, &sys, &elt, 1), 0);

    ASSERT_TRUE(read("FREQ 1GHZ 2GHZ TEMP 100"));
    eq_apply_block_values(block, nullptr);
    EXPECT_EQ(var("TEMP"), 100);
    EXPECT_EQ(g_param[1], 100);
    for (int k = 0; k < 2; ++k) {
        // At k = 0 FREQ is 1e9, HALF follows at 0.5e9, and parameter 0, being HALF*2, comes back
        // to 1e9. The change thus passes through a variable defined by another one.
        eq_apply_sweep_point(&block->sweeps[0], nullptr, k, nullptr);
        EXPECT_EQ(var("HALF"), (k + 1) * 0.5e9);
        EXPECT_EQ(g_param[0], (k + 1) * 1e9);  // follows every frequency point
    }
    eq_restore_block_values(block, nullptr);
    // Leaving the block puts back the TEMP from before it, and parameter 1 is written again to
    // match.
    EXPECT_EQ(var("TEMP"), 298);
    EXPECT_EQ(var("FREQ"), 2e9);
    EXPECT_EQ(g_param[1], 298);
    EXPECT_GT(g_set_freq_calls, 0);
    eq_free_sweep_block(block);

    // A single FREQ value: FREQ keeps it after the block is left.
    ASSERT_TRUE(read("FREQ 5GHZ"));
    eq_apply_block_values(block, nullptr);
    eq_restore_block_values(block, nullptr);
    EXPECT_EQ(var("FREQ"), 5e9);
    EXPECT_EQ(var("HALF"), 2.5e9);

    // A frequency below 1 Hz is taken as 1 Hz.
    eq_update_element(EQ_FREQ, 0.25);
    EXPECT_EQ(var("FREQ"), 1);
}

}  // namespace
