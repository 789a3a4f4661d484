#include <cstdlib>
#include <cstring>

#include "engtest.h"
#include "hostmsg.h"

namespace {

class SnapshotTest : public EngineTest {
protected:
    void TearDown() override {
        sys_clear_probe_lists();
        std::free(sys_run_facts.channel_names);
        sys_run_facts = SysRunFacts{};
        EngineTest::TearDown();
    }
    static void put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

TEST_F(SnapshotTest, ProbeListsPerRun) {
    sys_set_current_run(2);
    sys_add_value_probe_name("BER(TOP)", PROBE_NOT_TIME, 3);
    sys_add_value_probe_name("SNR(TOP)", 0, 4);
    sys_add_wave_probe_name("SP(TOP)", PROBE_NOT_SPECTRAL, 1);
    ProbeList* v = sys_value_probes(2);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->count, 2);
    EXPECT_STREQ(v->entries[1]->name, "SNR(TOP)");
    EXPECT_EQ(v->entries[0]->flags, PROBE_NOT_TIME);
    EXPECT_EQ(sys_value_probes(0), nullptr);
    ProbeList *a, *b;
    sys_take_probe_lists(2, &a, &b);
    EXPECT_EQ(a, v);
    EXPECT_EQ(b->count, 1);
    EXPECT_EQ(sys_value_probes(2), nullptr);
    sys_free_probe_list(a);
    sys_free_probe_list(b);
}

TEST_F(SnapshotTest, RoundTrip) {
    eq_define_variable("GAIN", "10DB", 0);
    eq_define_variable("LEN", "2MM", 1);
    sys_run_facts.top_flags = 8;
    sys_run_facts.top_ports = 2;
    sys_run_facts.domain_bits[0] = 0x13;
    uint8_t* s = sys_snapshot_build();
    ASSERT_TRUE(s);
    EXPECT_EQ(s[12], 22);               // n: entries from FREQ on
    EXPECT_EQ(s[16 + 4 * 21], UNIT_M);  // LEN's unit code
    EXPECT_EQ(std::memcmp(s + 416 + 8 * 27, "GAIN    LEN     ", 16), 0);
    EXPECT_EQ(s[416 + 8 * 29], 0);

    eq_reset_variables();
    sys_run_facts = SysRunFacts{};
    ASSERT_EQ(sys_snapshot_restore(s, SYS_RUN_STATE_SIZE), 0);
    EXPECT_EQ(sys_run_facts.top_flags, 8);
    EXPECT_EQ(sys_run_facts.domain_bits[0], 0x03u);  // no Budget after a reload
    EXPECT_EQ(eq_find("LEN"), 28);
    EXPECT_EQ(eq_unit_of(21), UNIT_M);
    EXPECT_NE(eq_db_mark(20), 0);
    std::free(s);
}

TEST_F(SnapshotTest, BadCountsAreRefused) {
    uint8_t* good = sys_snapshot_build();
    ASSERT_TRUE(good);
    struct {
        size_t offset;
        uint32_t value;
    } cases[] = {{12, 51}, {12, 0xFFFFFFFF}, {8, 51}, {8, 0x80000000}};
    for (auto& c : cases) {
        uint8_t s[SYS_RUN_STATE_SIZE];
        std::memcpy(s, good, sizeof s);
        put32(s + c.offset, c.value);
        EXPECT_EQ(sys_snapshot_restore(s, sizeof s), 1) << c.offset << " " << c.value;
    }
    uint8_t s[SYS_RUN_STATE_SIZE];
    std::memcpy(s, good, sizeof s);
    std::memset(s + 416, 'A', 404);  // no terminator in the name field
    EXPECT_EQ(sys_snapshot_restore(s, sizeof s), 1);
    std::memcpy(s, good, sizeof s);
    std::memset(s + 940, 'B', 404);
    EXPECT_EQ(sys_snapshot_restore(s, sizeof s), 1);
    EXPECT_EQ(sys_snapshot_restore(good, SYS_RUN_STATE_SIZE - 1), 1);
    // Nothing was changed by the refusals.
    EXPECT_EQ(eq_count(), EQ_FIXED_ENTRIES);
    std::free(good);
}

TEST_F(SnapshotTest, LargeTablesAreCutToFit) {
    for (int i = 0; i < 40; ++i) eq_define_variable(("V" + std::to_string(i)).c_str(), "1", i);
    uint8_t* s = sys_snapshot_build();
    ASSERT_TRUE(s);
    EXPECT_EQ(s[12], 43);  // 50 names in all
    EXPECT_EQ(s[416 + 400], 0);
    eq_reset_variables();
    EXPECT_EQ(sys_snapshot_restore(s, SYS_RUN_STATE_SIZE), 0);
    EXPECT_EQ(eq_count(), 50);
    std::free(s);
}

}  // namespace
