// The results file as a saved file: its permissions, a read-only one, and the earlier results
// kept whole when the next ones meet a full device, a file-size limit or a kill.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "englists.h"
#include "faults.h"
#include "sigstore.h"
#include "sysmsg.h"

namespace {

namespace fs = std::filesystem;

// The folder name holds the process id, so test processes running side by side do not collide.
// Results and Read each open and close the store themselves, so it is not held open between calls.
class StoreSave : public ::testing::Test {
protected:
    fs::path dir;
    SysStringList* systems = nullptr;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("jqeng_storesave_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        systems = eng_new_string_list(0);
        ASSERT_EQ(eng_string_list_append(systems, "TOP", -1), 0);
    }
    void TearDown() override {
        // The helpers have closed the store by now, so closing it once more must also return 0.
        EXPECT_EQ(fm_store_close(false), 0);
        eng_free_string_list(systems);
        fs::remove_all(dir);
    }
    // A complete run of `count` values v into the results of `net`; 0 when all of it was kept.
    int Results(const std::string& net, double v, int count = 1) {
        if (fm_store_open(net.c_str(), false) != 0) return 1;
        const char* names[] = {"P(X)"};
        std::vector<double> values(size_t(count), v);
        int64_t pos = 0;
        uint8_t snapshot[SYS_RUN_STATE_SIZE] = {};
        // The chain stops at the first nonzero result, and its order matters: reset, model, block,
        // point, values, summary.
        const int r = fm_reset() || fm_build_model(systems, 0, nullptr) || fm_begin_block("TOP", nullptr, 1, names) ||
                      fm_set_point(0, nullptr) || fm_store_write(0, count, values.data(), &pos, 0, 0, 4) ||
                      fm_write_summary(nullptr, nullptr, SYS_RUN_STATE_SIZE, snapshot);
        // The store is closed even after a failed step, and a failing close alone also makes the
        // run count as failed.
        const int closed = fm_store_close(false);
        return r || closed ? 1 : 0;
    }
    // Gives an empty vector when the open, read or close fails, which cannot match the one-value
    // vectors the tests expect. The values are copied out before the store is closed.
    static std::vector<double> Read(const std::string& net) {
        std::vector<double> v;
        FmProbeData d{};
        if (fm_store_open(net.c_str(), true) == 0 && fm_read_probe("TOP", "", "P(X)", 0, -1, &d) == 0)
            v.assign(d.values, d.values + d.count);
        if (fm_store_close(false) != 0) v.clear();
        return v;
    }
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Drops the file-type bits, so the result compares directly with an octal mode such as
        // 0640.
        return st.st_mode & 07777;
    }
};

TEST_F(StoreSave, PermissionsOfTheResultsFile) {
    // A new file gets 0666 less the umask bits: 022 gives 0644 and 002 gives 0664. The replaced
    // file stays at 0640, where 022 alone would give 0644.
    struct Case {
        const char* what;
        int before;    // the earlier file's permissions, -1 without one
        mode_t umask;  // of the writer
        bool written;
        unsigned after;
    } cases[] = {
        {"a new file follows the umask", -1, 022, true, 0644},
        {"a colleague's umask", -1, 002, true, 0664},
        {"a replaced file keeps its permissions", 0640, 022, true, 0640},
        {"a read-only file is refused", 0444, 022, false, 0444},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string net = (dir / ("d" + std::to_string(++n) + ".ckt")).string();
        const fs::path sig = fm_file_name(net.c_str());
        if (c.before >= 0) {
            ASSERT_EQ(Results(net, 1), 0);
            ::chmod(sig.c_str(), mode_t(c.before));
        }
        // The umask belongs to the whole process, so it is put back before the checks.
        const mode_t old = ::umask(c.umask);
        EXPECT_EQ(Results(net, 2), c.written ? 0 : 1);
        ::umask(old);
        EXPECT_EQ(Mode(sig), c.after);
        // The value tells which run is in the file: 2 from the second run, or 1 from the earlier
        // one when the second was refused.
        EXPECT_EQ(Read(net), std::vector<double>{c.written ? 2.0 : 1.0});
    }
}

TEST_F(StoreSave, EarlierResultsSurviveAKillASizeLimitAndAFullDevice) {
    brvtest::FullFolder dev(512);
    const std::string net = dev.file("design.ckt");
    ASSERT_EQ(Results(net, 1), 0);
    const int many = 200000;  // more than the device holds
    // The three failing runs carry the values 2, 3 and 4, so reading back a single 1 after each
    // shows that nothing of them replaced the earlier results.
    EXPECT_TRUE(brvtest::KilledMidWrite([&] { return Results(net, 2, many); }, 0));
    EXPECT_EQ(Read(net), std::vector<double>{1});
    EXPECT_EQ(brvtest::UnderSizeLimit(4096, [&] { return Results(net, 3, many); }), 1);
    EXPECT_EQ(Read(net), std::vector<double>{1});
    EXPECT_EQ(Results(net, 4, many), 1);  // the device is too small for them
    EXPECT_EQ(Read(net), std::vector<double>{1});
    // After three failures a run of one value must still fit on the device and replace the old
    // results.
    ASSERT_EQ(Results(net, 5), 0);
    EXPECT_EQ(Read(net), std::vector<double>{5});
    // Counted last, so whatever the killed writer may have left behind must be gone by now too.
    EXPECT_EQ(brvtest::CountTemporaries(dev.path()), 0);
}

}  // namespace
