// The results store: its file name, extents, overwrites, the directory read back, and refusals.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "englists.h"
#include "eqsweep.h"
#include "hostmsg.h"
#include "sigstore.h"
#include "srcread.h"
#include "sysmsg.h"

#include <gtest/gtest.h>

namespace {

class StoreTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string net;
    SysStringList* systems = nullptr;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("jqeng_store_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        net = (dir / "design.ckt").string();
        systems = eng_new_string_list(0);
        ASSERT_EQ(eng_string_list_append(systems, "TOP", -1), 0);
    }
    void TearDown() override {
        EXPECT_EQ(fm_store_close(true), 0);
        eng_free_string_list(systems);
        std::filesystem::remove_all(dir);
    }
    // A store for the unnamed run of TOP with one probe block, at its one point.
    void open_block(const char* probe = "P(X)") {
        ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
        ASSERT_EQ(fm_reset(), 0);
        ASSERT_EQ(fm_build_model(systems, 0, nullptr), 0);
        const char* names[] = {probe};
        ASSERT_EQ(fm_begin_block("TOP", nullptr, 1, names), 0);
        ASSERT_EQ(fm_set_point(0, nullptr), 0);
    }
    static std::vector<double> read(const char* probe = "P(X)") {
        FmProbeData d{};
        if (fm_read_probe("TOP", "", probe, 0, -1, &d) != 0) return {};
        return std::vector<double>(d.values, d.values + d.count);
    }
    void summary() {
        uint8_t snapshot[SYS_RUN_STATE_SIZE] = {};
        ASSERT_EQ(fm_write_summary(nullptr, nullptr, SYS_RUN_STATE_SIZE, snapshot), 0);
    }
};

TEST(StoreName, ExtensionOfTheLastComponentOnly) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/w/design.ckt", "/w/design.sig"},
        {"/w/proj.v2/design", "/w/proj.v2/design.sig"},  // a folder's "." is no extension
        {"design", "design.sig"},
        {"/w/a.b.ckt", "/w/a.b.sig"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fm_file_name(c.path), c.name) << c.path;
    EXPECT_EQ(fm_store_open("", false), 1);
}

TEST_F(StoreTest, WritesGrowInExtentsAndReadBackInOrder) {
    open_block();
    std::vector<double> v(6000);
    std::iota(v.begin(), v.end(), 0.0);
    int64_t pos = 0;
    ASSERT_EQ(fm_store_write(0, 3000, v.data(), &pos, 1e-3, 5e8, 4), 0);
    ASSERT_EQ(fm_store_write(0, 3000, v.data() + 3000, &pos, 1e-3, 5e8, 4), 0);
    EXPECT_EQ(pos, 6000);
    EXPECT_EQ(read(), v);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    // Read back through the directory of the file.
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    FmProbeData d{};
    ASSERT_EQ(fm_read_probe("top", "", "p(x)", 0, -1, &d), 0);  // names compared without case
    EXPECT_EQ(std::vector<double>(d.values, d.values + d.count), v);
    EXPECT_EQ(d.sampling_time, 1e-3);
    EXPECT_EQ(d.carrier, 5e8);
    EXPECT_EQ(d.kind, 4);
    FmSummaryHeader h{};
    ASSERT_EQ(fm_read_summary_header(&h), 0);
    EXPECT_EQ(h.systems, 1);
    EXPECT_EQ(h.runs, 1);  // the unnamed run
    EXPECT_EQ(h.blocks, 1);
    EXPECT_EQ(h.snapshot_size, SYS_RUN_STATE_SIZE);
}

TEST_F(StoreTest, PositionsBeyondTheValuesAppendAndRewritesDropTheRest) {
    open_block();
    const double a[3] = {1, 2, 3}, b[2] = {7, 8};
    int64_t pos = 10;
    ASSERT_EQ(fm_store_write(0, 3, a, &pos, 0, 0, 4), 0);
    EXPECT_EQ(pos, 3);  // placed at the stored count
    pos = 1;
    ASSERT_EQ(fm_store_write(0, 2, b, &pos, 0, 0, 4), 0);
    EXPECT_EQ(read(), (std::vector<double>{1, 7, 8}));
    pos = 0;
    ASSERT_EQ(fm_store_write(0, 1, a + 2, &pos, 0, 0, 4), 0);
    EXPECT_EQ(read(), (std::vector<double>{3}));  // a value probe keeps its last value
    pos = 0;
    ASSERT_EQ(fm_store_write(0, 1, a, &pos, 0, 0, 4), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(read(), (std::vector<double>{1}));  // and rewrites it in place
    // Nothing to write is no failure; bad arguments are.
    EXPECT_EQ(fm_store_write(0, 0, nullptr, &pos, 0, 0, 4), 0);
    EXPECT_EQ(fm_store_write(0, -1, a, &pos, 0, 0, 4), 1);
    pos = -1;
    EXPECT_EQ(fm_store_write(0, 1, a, &pos, 0, 0, 4), 1);
    EXPECT_FALSE(fm_store_failed());
}

TEST_F(StoreTest, InterleavedWritesOfSeveralProbesReadBackAsWritten) {
    // Two waveform probes appending a few values at a time and a value probe rewriting its value at
    // every step, far more than the store keeps waiting in memory; read back at once and from the file.
    ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
    ASSERT_EQ(fm_reset(), 0);
    ASSERT_EQ(fm_build_model(systems, 0, nullptr), 0);
    const char* names[] = {"A", "B", "V"};
    ASSERT_EQ(fm_begin_block("TOP", nullptr, 3, names), 0);
    ASSERT_EQ(fm_set_point(0, nullptr), 0);
    std::vector<double> a, b;
    int64_t pa = 0, pb = 0;
    double v = 0;
    for (int step = 0; step < 60000; ++step) {
        const double x[3] = {step * 1.0, step + 0.25, step + 0.5};
        ASSERT_EQ(fm_store_write(0, 3, x, &pa, 1e-3, 0, 4), 0);
        a.insert(a.end(), x, x + 3);
        ASSERT_EQ(fm_store_write(1, 2, x + 1, &pb, 1e-3, 0, 8), 0);
        b.insert(b.end(), x + 1, x + 3);
        int64_t pv = 0;
        v = step * 0.125;
        ASSERT_EQ(fm_store_write(2, 1, &v, &pv, 0, 0, 4), 0);
        if (step == 30000) { EXPECT_EQ(read("A"), a); }
    }
    EXPECT_EQ(read("B"), b);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    EXPECT_EQ(read("A"), a);
    EXPECT_EQ(read("B"), b);
    EXPECT_EQ(read("V"), std::vector<double>{v});
}

TEST_F(StoreTest, PointsOfFewValuesTakeOnlyTheirBytes) {
    // A sweep of 2000 points writing 6 and 2 values per point (a third probe writes nothing): the
    // file holds about those bytes, not an extent of 5000 values per record.
    ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
    ASSERT_EQ(fm_reset(), 0);
    std::vector<double> f(2000);
    std::iota(f.begin(), f.end(), 1.0);
    Sweep var{0, 0, 2000, f.data()};
    FmRun run{"SRC", 1, &var};
    ASSERT_EQ(fm_build_model(systems, 1, &run), 0);
    const char* names[] = {"S", "V", "E"};
    ASSERT_EQ(fm_begin_block("TOP", "SRC", 3, names), 0);
    auto values = [](int i, int probe) {
        std::vector<double> v(probe == 0 ? 6 : 2);
        for (size_t q = 0; q < v.size(); ++q) v[q] = i + 0.125 * q + 10 * probe;
        return v;
    };
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(fm_set_point(1, &i), 0);
        for (int probe = 0; probe < 2; ++probe) {
            const std::vector<double> v = values(i, probe);
            int64_t pos = 0;
            ASSERT_EQ(fm_store_write(probe, static_cast<int64_t>(v.size()), v.data(), &pos, 0, f[i], 8), 0);
        }
    }
    FmProbeData d{};
    ASSERT_EQ(fm_read_probe("TOP", "SRC", "S", 1999, -1, &d), 0);  // still held in memory
    EXPECT_EQ(std::vector<double>(d.values, d.values + d.count), values(1999, 0));
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    // The values, the points' words and offsets, the swept values and 52 bytes a record in the
    // directory: about 0.5 MB.
    EXPECT_LT(std::filesystem::file_size(dir / "design.sig"), 2000u * (8 * (6 + 2 + 3) + 4 + 8 + 3 * 52) + 4096u);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    for (int i : {0, 1, 1000, 1999})
        for (int probe = 0; probe < 2; ++probe) {
            ASSERT_EQ(fm_read_probe("TOP", "SRC", names[probe], i, -1, &d), 0);
            EXPECT_EQ(std::vector<double>(d.values, d.values + d.count), values(i, probe)) << i << names[probe];
            EXPECT_EQ(d.carrier, f[i]);
        }
    ASSERT_EQ(fm_read_probe("TOP", "SRC", "E", 5, -1, &d), 0);
    EXPECT_EQ(d.count, 0);
}

TEST_F(StoreTest, ManyPointsOfSeveralProbesReadAtOnceAsWritten) {
    // A sweep of 3000 points: S two values a point, E none, and at every 500th point W and X of
    // 12000 values each, written in turns so that each lies in several extents. Read at once, in
    // order and backwards, with points outside the run and a probe that is not there: while the
    // last point is still held in memory, and from the file; and a stretch of short records.
    ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
    ASSERT_EQ(fm_reset(), 0);
    constexpr int kPoints = 3000;
    std::vector<double> f(kPoints);
    std::iota(f.begin(), f.end(), 1.0);
    Sweep var{0, 0, kPoints, f.data()};
    FmRun run{"SRC", 1, &var};
    ASSERT_EQ(fm_build_model(systems, 1, &run), 0);
    const char* names[] = {"S", "W", "X", "E"};
    ASSERT_EQ(fm_begin_block("TOP", "SRC", 4, names), 0);
    auto long_one = [](int i) { return i % 500 == 499; };
    auto values = [&](int i, int probe) {
        std::vector<double> v;
        if (probe == 0) v = {i + 0.5, -i - 0.25};
        if ((probe == 1 || probe == 2) && long_one(i))
            for (int k = 0; k < 12000; ++k) v.push_back(i * 1e5 + k + 0.5 * probe);
        return v;
    };
    for (int i = 0; i < kPoints; ++i) {
        ASSERT_EQ(fm_set_point(1, &i), 0);
        const std::vector<double> s = values(i, 0);
        int64_t pos = 0;
        ASSERT_EQ(fm_store_write(0, 2, s.data(), &pos, 0, f[i], 8), 0);
        const std::vector<double> w = values(i, 1), x = values(i, 2);
        int64_t pw = 0, px = 0;
        for (size_t k = 0; k < w.size(); k += 3000) {
            ASSERT_EQ(fm_store_write(1, 3000, w.data() + k, &pw, 1e-3, f[i], 4), 0);
            ASSERT_EQ(fm_store_write(2, 3000, x.data() + k, &px, 1e-3, f[i], 4), 0);
        }
    }
    const char* asked[] = {"S", "W", "Q", "X", "E"};
    const int probe_of[] = {0, 1, -1, 2, 3};
    auto check = [&](const std::vector<FmPoint>& at) {
        std::vector<FmProbeData> d(at.size() * 5);
        ASSERT_EQ(fm_read_probes("TOP", "SRC", 5, asked, static_cast<int>(at.size()), at.data(), d.data()), 0);
        for (size_t k = 0; k < at.size(); ++k)
            for (int q = 0; q < 5; ++q) {
                const FmProbeData& e = d[k * 5 + q];
                const int i = at[k].i1;
                if (i < 0 || i >= kPoints || probe_of[q] < 0) {
                    EXPECT_EQ(e.count, -1) << i << asked[q];
                    continue;
                }
                ASSERT_GE(e.count, 0) << i << asked[q];
                EXPECT_EQ(std::vector<double>(e.values, e.values + e.count), values(i, probe_of[q])) << i << asked[q];
                if (e.count > 0) { EXPECT_EQ(e.carrier, f[i]); }
            }
    };
    std::vector<FmPoint> forward, backward, short_ones;
    for (int i = -1; i <= kPoints; ++i) forward.push_back({i, -1});
    backward.assign(forward.rbegin(), forward.rend());
    for (int i = 0; i < 400; ++i) short_ones.push_back({i, -1});  // in one read of the file
    check(forward);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    check(forward);
    check(backward);
    check(short_ones);
}

TEST_F(StoreTest, ADirectoryOfSeveralLargeBlocksReadsBackWhole) {
    // Two blocks of 9000 points and three probes: a directory of about 2.8 MB, sent to the file
    // in pieces while it is made. One block leaves a thousand points unstarted, the other starts
    // its points from the last.
    ASSERT_EQ(eng_string_list_append(systems, "SUB", -1), 0);
    ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
    ASSERT_EQ(fm_reset(), 0);
    constexpr int kPoints = 9000;
    std::vector<double> f(kPoints);
    std::iota(f.begin(), f.end(), 1.0);
    Sweep var{0, 0, kPoints, f.data()};
    FmRun run{"SRC", 1, &var};
    ASSERT_EQ(fm_build_model(systems, 1, &run), 0);
    const char* names[] = {"S", "V", "E"};
    auto values = [](int block, int i, int probe) {
        std::vector<double> v(probe == 0 ? 2 : 1);
        for (size_t q = 0; q < v.size(); ++q) v[q] = 100000.0 * block + i + 0.25 * q + 10 * probe;
        return v;
    };
    auto skipped = [](int block, int i) { return block == 0 && i >= 3000 && i < 4000; };
    for (int block = 0; block < 2; ++block) {
        ASSERT_EQ(fm_begin_block(block == 0 ? "TOP" : "SUB", "SRC", 3, names), 0);
        for (int k = 0; k < kPoints; ++k) {
            const int i = block == 0 ? k : kPoints - 1 - k;
            if (skipped(block, i)) continue;
            ASSERT_EQ(fm_set_point(1, &i), 0);
            for (int probe = 0; probe < 2; ++probe) {
                const std::vector<double> v = values(block, i, probe);
                int64_t pos = 0;
                ASSERT_EQ(fm_store_write(probe, static_cast<int64_t>(v.size()), v.data(), &pos, 0, f[i], 8), 0);
            }
        }
    }
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    FmProbeData d{};
    for (int block = 0; block < 2; ++block)
        for (int i : {0, 1, 2999, 3000, 3999, 4000, 8998, 8999})
            for (int probe = 0; probe < 3; ++probe) {
                ASSERT_EQ(fm_read_probe(block == 0 ? "TOP" : "SUB", "SRC", names[probe], i, -1, &d), 0);
                const std::vector<double> want =
                    probe == 2 || skipped(block, i) ? std::vector<double>{} : values(block, i, probe);
                EXPECT_EQ(std::vector<double>(d.values, d.values + d.count), want) << block << " " << i << names[probe];
            }
}

TEST_F(StoreTest, ARecordCutBackInsideItsExtentGrowsThereAgain) {
    open_block();
    std::vector<double> v(13000);
    std::iota(v.begin(), v.end(), 0.0);
    int64_t pos = 0;
    // Two extents of 6000, in the file at once; cut back into the first, then grown past it.
    ASSERT_EQ(fm_store_write(0, 6000, v.data(), &pos, 0, 0, 4), 0);
    ASSERT_EQ(fm_store_write(0, 6000, v.data() + 6000, &pos, 0, 0, 4), 0);
    const double w[3] = {-1, -2, -3};
    pos = 100;
    ASSERT_EQ(fm_store_write(0, 3, w, &pos, 0, 0, 4), 0);
    EXPECT_EQ(read().size(), 103u);
    ASSERT_EQ(fm_store_write(0, 13000 - 103, v.data() + 103, &pos, 0, 0, 4), 0);
    std::vector<double> want = v;
    std::copy(w, w + 3, want.begin() + 100);
    EXPECT_EQ(read(), want);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    EXPECT_EQ(read(), want);
}

TEST_F(StoreTest, ValuesRewrittenInTheFileAreReadAnew) {
    // A record in the file cut back to a few values, read, then rewritten in place.
    open_block();
    std::vector<double> v(6000);
    std::iota(v.begin(), v.end(), 0.0);
    int64_t pos = 0;
    ASSERT_EQ(fm_store_write(0, 6000, v.data(), &pos, 0, 0, 4), 0);
    const double w[2] = {-1, -2}, x[2] = {7, 8};
    pos = 2;
    ASSERT_EQ(fm_store_write(0, 2, w, &pos, 0, 0, 4), 0);
    EXPECT_EQ(read(), (std::vector<double>{0, 1, -1, -2}));
    pos = 0;
    ASSERT_EQ(fm_store_write(0, 2, x, &pos, 0, 0, 4), 0);
    EXPECT_EQ(read(), (std::vector<double>{7, 8}));
}

// A probe read by name, then the slot's block made again with its probes in another order (a
// second analysis of the same parse), and after a new parse: each read finds the probe where it
// is now.
TEST_F(StoreTest, AProbeReadAgainIsFoundWhereItIsNow) {
    ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
    auto block = [](std::vector<const char*> names) {
        ASSERT_EQ(fm_begin_block("TOP", nullptr, static_cast<int>(names.size()), names.data()), 0);
        ASSERT_EQ(fm_set_point(0, nullptr), 0);
        for (size_t k = 0; k < names.size(); ++k) {
            const double v = names[k][0];
            int64_t pos = 0;
            ASSERT_EQ(fm_store_write(static_cast<int>(k), 1, &v, &pos, 0, 0, 4), 0);
        }
    };
    ASSERT_EQ(fm_reset(), 0);
    ASSERT_EQ(fm_build_model(systems, 0, nullptr), 0);
    block({"A", "B"});
    EXPECT_EQ(read("B"), std::vector<double>{'B'});
    block({"B", "C", "A"});
    EXPECT_EQ(read("B"), std::vector<double>{'B'});
    EXPECT_EQ(read("A"), std::vector<double>{'A'});
    ASSERT_EQ(fm_reset(), 0);
    ASSERT_EQ(fm_build_model(systems, 0, nullptr), 0);
    EXPECT_EQ(read("A"), std::vector<double>{});
    block({"C", "A"});
    EXPECT_EQ(read("A"), std::vector<double>{'A'});
    EXPECT_EQ(read("a"), std::vector<double>{'A'});
}

// A run SW of two variables, three values by two, whose probe P holds 10 j + i at point (i, j).
void write_two_variables(const SysStringList* systems) {
    double v1[3] = {1, 2, 3}, v2[2] = {10, 20};
    Sweep vars[2] = {{0, 20, 3, v1}, {0, 21, 2, v2}};
    FmRun run{"SW", 2, vars};
    ASSERT_EQ(fm_build_model(systems, 1, &run), 0);
    const char* names[] = {"P"};
    ASSERT_EQ(fm_begin_block("TOP", "SW", 1, names), 0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            const int idx[2] = {i, j};
            ASSERT_EQ(fm_set_point(2, idx), 0);
            const double x = 10 * j + i;
            int64_t pos = 0;
            ASSERT_EQ(fm_store_write(0, 1, &x, &pos, 0, 0, 4), 0);
        }
}

void read_two_variables() {
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            FmProbeData d{};
            ASSERT_EQ(fm_read_probe("TOP", "SW", "P", i, j, &d), 0) << i << " " << j;
            EXPECT_EQ(d.values[0], 10 * j + i);
        }
    FmProbeData d{};
    EXPECT_EQ(fm_read_probe("TOP", "SW", "P", 3, 0, &d), 1);
    EXPECT_EQ(fm_read_probe("TOP", "SW", "P", 0, 2, &d), 1);
    EXPECT_EQ(fm_read_probe("TOP", "SW", "Q", 0, 0, &d), 1);
}

TEST_F(StoreTest, TwoVariablesAddressPointsFirstFastest) {
    ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
    ASSERT_EQ(fm_reset(), 0);
    write_two_variables(systems);
    const int one[1] = {0};
    EXPECT_EQ(fm_set_point(1, one), 1);  // the run has two variables
    read_two_variables();
}

TEST_F(StoreTest, TwoVariablesAddressTheSamePointsInTheFile) {
    ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
    ASSERT_EQ(fm_reset(), 0);
    write_two_variables(systems);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    read_two_variables();
}

TEST_F(StoreTest, FilesThatAreNoResultsAreRefused) {
    for (const std::string& bytes : {std::string("not a results file at all"), std::string(16, '\0')}) {
        std::ofstream(dir / "design.sig", std::ios::binary) << bytes;
        ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
        FmSummaryHeader h{};
        EXPECT_EQ(fm_read_summary_header(&h), 1);
        EXPECT_EQ(read(), std::vector<double>{});
        ASSERT_EQ(fm_store_close(false), 0);
    }
    // A results file cut short loses its directory.
    open_block();
    const double a = 1;
    int64_t pos = 0;
    ASSERT_EQ(fm_store_write(0, 1, &a, &pos, 0, 0, 4), 0);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    std::filesystem::resize_file(dir / "design.sig", std::filesystem::file_size(dir / "design.sig") - 20);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    FmSummaryHeader h{};
    EXPECT_EQ(fm_read_summary_header(&h), 1);
}

// The process's address space, in bytes.
int64_t address_space() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    return -1;
}

// A record whose directory claims far more values than its extents hold is refused without
// making room for the values it claims.
TEST_F(StoreTest, ARecordClaimingMoreThanItsExtentsHoldIsRefusedWithoutRoomForIt) {
    open_block();
    const double a[3] = {1, 2, 3};
    int64_t pos = 0;
    ASSERT_EQ(fm_store_write(0, 3, a, &pos, 0, 0, 4), 0);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    // The record's length (after its first field) made 500 million: its kind 4, one extent of 3.
    const auto file = dir / "design.sig";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto i32 = [&](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    size_t record = std::string::npos;
    for (size_t at = 0; at + 52 <= bytes.size() && record == std::string::npos; ++at)
        if (i32(at + 4) == 3 && i32(at + 36) == 4 && i32(at + 40) == 1 && i32(at + 44) == 3) record = at;
    ASSERT_NE(record, std::string::npos);
    const int32_t claimed = 500000000;
    std::memcpy(bytes.data() + record + 4, &claimed, 4);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    const int64_t before = address_space();
    EXPECT_EQ(read(), std::vector<double>{});
    EXPECT_LT(address_space() - before, int64_t{1} << 30);
}

TEST_F(StoreTest, OffsetsPastTheFileFieldsFailInsteadOfWrapping) {
    open_block();
    fm_store_set_write_position(std::numeric_limits<int32_t>::max() - 1000);
    const std::vector<double> a(200, 1.0);
    int64_t pos = 0;
    ASSERT_EQ(fm_store_write(0, 100, a.data(), &pos, 0, 0, 4), 0);  // 800 bytes fit
    EXPECT_FALSE(fm_store_failed());
    EXPECT_EQ(fm_store_write(0, 200, a.data(), &pos, 0, 0, 4), 1);  // 2400 would pass 2^31
    EXPECT_TRUE(fm_store_failed());
    uint8_t snapshot[SYS_RUN_STATE_SIZE] = {};
    EXPECT_EQ(fm_write_summary(nullptr, nullptr, SYS_RUN_STATE_SIZE, snapshot), 1);
    ASSERT_EQ(fm_store_close(false), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "design.sig"));
}

TEST_F(StoreTest, ResultsFileIsReplacedOnlyByACompleteOne) {
    open_block();
    const double a = 1, b = 2;
    int64_t pos = 0;
    ASSERT_EQ(fm_store_write(0, 1, &a, &pos, 0, 0, 4), 0);
    summary();
    ASSERT_EQ(fm_store_close(false), 0);
    // A second store writes beside it; closed without a summary, the first results stay.
    open_block();
    pos = 0;
    ASSERT_EQ(fm_store_write(0, 1, &b, &pos, 0, 0, 4), 0);
    ASSERT_EQ(fm_store_close(false), 0);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    EXPECT_EQ(read(), std::vector<double>{1});
    // Closing a store for good deletes its file.
    EXPECT_EQ(fm_store_close(true), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "design.sig"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 0);
}

TEST_F(StoreTest, CompleteResultsReplaceTheEarlierFileAndLeaveNothingBeside) {
    for (double v : {1.0, 2.0, 3.0}) {
        open_block();
        int64_t pos = 0;
        ASSERT_EQ(fm_store_write(0, 1, &v, &pos, 0, 0, 4), 0);
        if (v == 3.0) {
            // A parse that wrote values before the next one: they go with their file.
            ASSERT_EQ(fm_reset(), 0);
            ASSERT_EQ(fm_build_model(systems, 0, nullptr), 0);
            const char* names[] = {"P(X)"};
            ASSERT_EQ(fm_begin_block("TOP", nullptr, 1, names), 0);
            ASSERT_EQ(fm_set_point(0, nullptr), 0);
            pos = 0;
            const double w = 4;
            ASSERT_EQ(fm_store_write(0, 1, &w, &pos, 0, 0, 4), 0);
        }
        summary();
        ASSERT_EQ(fm_store_close(false), 0);
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"design.sig"});
        ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
        EXPECT_EQ(read(), std::vector<double>{v == 3.0 ? 4.0 : v});
        ASSERT_EQ(fm_store_close(false), 0);
    }
}

// A waveform probe of complex samples, one of real samples and a value probe, written a sample
// at a time for 100 000 passes, as a time run pass by pass writes them.
constexpr int kPasses = 100000;
constexpr char kPassFixture[] = BRV_TEST_SOURCE_DIR "/core/tests/data/pass_by_pass.txt";

struct PassFile {
    uintmax_t size = 0;
    uint64_t digest = 0;
};

// A results file's size and digest, against those kept in a fixture.
class FileFixture : public StoreTest {
protected:
    PassFile file() const {
        std::ifstream in(dir / "design.sig", std::ios::binary);
        PassFile f;
        uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (int c; (c = in.get()) != EOF; ++f.size) h = (h ^ static_cast<unsigned>(c)) * 1099511628211ull;
        f.digest = h;
        return f;
    }
    void keep(const char* fixture) const {
        const PassFile f = file();
        std::ofstream out(fixture);
        out << "size " << f.size << "\ndigest " << std::hex << f.digest << "\n";
        ASSERT_TRUE(out.flush());
    }
    void expect_kept(const char* fixture) const {
        std::ifstream in(fixture);
        std::string word;
        PassFile was;
        in >> word >> was.size >> word >> std::hex >> was.digest;
        const PassFile now = file();
        EXPECT_EQ(now.size, was.size);
        EXPECT_EQ(now.digest, was.digest);
    }
};

class PassByPass : public FileFixture {
protected:
    std::vector<double> sp, re;
    double last = 0;
    void write_passes() {
        ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
        ASSERT_EQ(fm_reset(), 0);
        ASSERT_EQ(fm_build_model(systems, 0, nullptr), 0);
        const char* names[] = {"SP(Y)", "SP(R)", "V"};
        ASSERT_EQ(fm_begin_block("TOP", nullptr, 3, names), 0);
        ASSERT_EQ(fm_set_point(0, nullptr), 0);
        int64_t ps = 0, pr = 0;
        for (int i = 0; i < kPasses; ++i) {
            const double z[2] = {std::cos(i * 1e-3), -std::sin(i * 1e-3)}, x = i * 0.5 - 7;
            ASSERT_EQ(fm_store_write(0, 2, z, &ps, 1e-6, 1e9, 8), 0);
            ASSERT_EQ(fm_store_write(1, 1, &x, &pr, 1e-6, 0, 4), 0);
            int64_t pv = 0;
            last = x * x;
            ASSERT_EQ(fm_store_write(2, 1, &last, &pv, 0, 0, 4), 0);
            sp.insert(sp.end(), z, z + 2);
            re.push_back(x);
        }
        summary();
        ASSERT_EQ(fm_store_close(false), 0);
    }
};

// Made once by make_store_fixture.sh, from the code before a change that must keep the file.
TEST_F(PassByPass, DISABLED_WriteFixture) {
    write_passes();
    keep(kPassFixture);
}

TEST_F(PassByPass, AHundredThousandPassesWriteTheFileTheyDidAndReadBackAsWritten) {
    write_passes();
    expect_kept(kPassFixture);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    EXPECT_EQ(read("SP(Y)"), sp);
    EXPECT_EQ(read("SP(R)"), re);
    EXPECT_EQ(read("V"), std::vector<double>{last});
}

// A sweep of two variables (50 by 20 points) of three probes: S two values a point, W 12000
// values at every 100th point written in turns with S so that it lies in several extents, and E
// none; its directory holds a record per probe and point.
constexpr char kSweepFixture[] = BRV_TEST_SOURCE_DIR "/core/tests/data/sweep_file.txt";

class SweepFile : public FileFixture {
protected:
    static constexpr int kN1 = 50, kN2 = 20;
    static std::vector<double> values(int point, int probe) {
        std::vector<double> v;
        if (probe == 0) v = {point + 0.5, -point - 0.25};
        if (probe == 1 && point % 100 == 99)
            for (int k = 0; k < 12000; ++k) v.push_back(point * 1e5 + k);
        return v;
    }
    void write_sweep() {
        ASSERT_EQ(fm_store_open(net.c_str(), false), 0);
        ASSERT_EQ(fm_reset(), 0);
        std::vector<double> f(kN1), g(kN2);
        std::iota(f.begin(), f.end(), 1e9);
        std::iota(g.begin(), g.end(), -3.0);
        Sweep vars[2] = {{0, 0, kN1, f.data()}, {0, 1, kN2, g.data()}};
        FmRun run{"SW", 2, vars};
        ASSERT_EQ(fm_build_model(systems, 1, &run), 0);
        const char* names[] = {"S", "W", "E"};
        ASSERT_EQ(fm_begin_block("TOP", "SW", 3, names), 0);
        for (int j = 0; j < kN2; ++j)
            for (int i = 0; i < kN1; ++i) {
                const int idx[2] = {i, j}, point = i + kN1 * j;
                ASSERT_EQ(fm_set_point(2, idx), 0);
                const std::vector<double> s = values(point, 0), w = values(point, 1);
                int64_t ps = 0, pw = 0;
                ASSERT_EQ(fm_store_write(0, 1, s.data(), &ps, 0, f[i], 8), 0);
                for (size_t k = 0; k < w.size(); k += 4000)
                    ASSERT_EQ(fm_store_write(1, 4000, w.data() + k, &pw, 1e-3, f[i], 4), 0);
                ASSERT_EQ(fm_store_write(0, 1, s.data() + 1, &ps, 0, f[i], 8), 0);
            }
        summary();
        ASSERT_EQ(fm_store_close(false), 0);
    }
};

// Made once by make_store_fixture.sh, from the code before a change that must keep the file.
TEST_F(SweepFile, DISABLED_WriteFixture) {
    write_sweep();
    keep(kSweepFixture);
}

TEST_F(SweepFile, ASweepWritesTheFileItDidAndReadsBackAtEveryPoint) {
    write_sweep();
    expect_kept(kSweepFixture);
    ASSERT_EQ(fm_store_open(net.c_str(), true), 0);
    for (int j = 0; j < kN2; ++j)
        for (int i = 0; i < kN1; ++i)
            for (int q = 0; q < 3; ++q) {
                const char* name = q == 0 ? "S" : q == 1 ? "W" : "E";
                FmProbeData d{};
                ASSERT_EQ(fm_read_probe("TOP", "SW", name, i, j, &d), 0) << i << " " << j << name;
                EXPECT_EQ(std::vector<double>(d.values, d.values + d.count), values(i + kN1 * j, q))
                    << i << " " << j << name;
            }
}

}  // namespace
