// Results-store throughput beside raw file I/O of the same bytes: a waveform probe's samples
// written in blocks of 1025 complex samples (what a time-domain probe hands over per call) into
// the store, the writes it holds back sent to the file, then read back whole; against fwrite of
// the same bytes in the same blocks through a buffer of the store's own piece size (1 MiB, so
// both sides hand the file the same pieces), flushed, and fread of them. The flushes belong to
// the writes on both sides. Prints megabytes per second of each and the store's ratio to the raw
// figure; both reads are checked against what was written.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "englists.h"
#include "sigstore.h"

namespace {

constexpr int kBlock = 2 * 1025;            // doubles per write
constexpr int kWrites = 8192;               // 128 MiB in all
constexpr size_t kPiece = size_t{1} << 20;  // what the store gathers before it writes to the file

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto dir = std::filesystem::temp_directory_path() / ("brv_bench_store_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string net = (dir / "design.ckt").string();
    std::vector<double> block(kBlock);
    for (int i = 0; i < kBlock; ++i) block[i] = i * 0.5;
    const double mb = static_cast<double>(kBlock) * kWrites * sizeof(double) / (1024.0 * 1024.0);

    // The store: one system, the unnamed run, one probe.
    SysStringList* systems = eng_new_string_list(0);
    const char* names[] = {"P(X)"};
    if (eng_string_list_append(systems, "TOP", -1) || fm_store_open(net.c_str(), false) || fm_reset() ||
        fm_build_model(systems, 0, nullptr) || fm_begin_block("TOP", nullptr, 1, names) || fm_set_point(0, nullptr)) {
        std::printf("the store could not be set up\n");
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    int64_t pos = 0;
    int refused = 0;
    for (int k = 0; k < kWrites; ++k) refused += fm_store_write(0, kBlock, block.data(), &pos, 1e-6, 0, 8);
    refused += fm_store_flush();
    const double store_write = seconds(t0);
    if (refused) std::printf("the store refused %d writes\n", refused);
    t0 = std::chrono::steady_clock::now();
    FmProbeData d{};
    const int failed = fm_read_probe("TOP", "", "P(X)", 0, -1, &d);
    const double store_read = seconds(t0);
    bool same = !failed && d.count == kBlock * kWrites;
    for (int64_t i = 0; same && i < d.count; ++i) same = d.values[i] == block[static_cast<size_t>(i % kBlock)];
    if (!same) std::printf("THE STORE DID NOT READ BACK WHAT IT WROTE\n");
    if (fm_store_close(true) != 0) std::printf("the store did not close cleanly\n");
    eng_free_string_list(systems);

    // Raw file I/O of the same bytes in the same blocks.
    const std::string raw = (dir / "raw.bin").string();
    std::FILE* f = std::fopen(raw.c_str(), "w+b");
    std::vector<char> buffer(kPiece);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < kWrites; ++k) std::fwrite(block.data(), sizeof(double), kBlock, f);
    std::fflush(f);
    const double raw_write = seconds(t0);
    // Both reads fill memory of their own, as the store's first read does.
    const size_t total = static_cast<size_t>(kBlock) * kWrites;
    std::fseek(f, 0, SEEK_SET);
    t0 = std::chrono::steady_clock::now();
    std::unique_ptr<double[]> back(new double[total]);
    const size_t got = std::fread(back.get(), sizeof(double), total, f);
    const double raw_read = seconds(t0);
    std::fclose(f);
    bool raw_same = got == total;
    for (size_t i = 0; raw_same && i < total; ++i) raw_same = back[i] == block[i % kBlock];
    if (!raw_same) std::printf("THE RAW FILE DID NOT READ BACK WHAT WAS WRITTEN\n");
    std::filesystem::remove_all(dir);

    std::printf("ResultsStore: %.0f MiB in %d writes of %d doubles\n", mb, kWrites, kBlock);
    std::printf("  write: store %.0f MiB/s, raw fwrite %.0f MiB/s, ratio %.2f\n", mb / store_write, mb / raw_write,
                raw_write / store_write);
    std::printf("  read:  store %.0f MiB/s, raw fread %.0f MiB/s, ratio %.2f\n", mb / store_read, mb / raw_read,
                raw_read / store_read);
    return same && raw_same ? 0 : 1;
}
