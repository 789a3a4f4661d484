// Samples per second of representative time-domain blocks run from the netlist through the
// engine's interface: a real-to-complex converter, the block convolver at several block sizes, an
// 8-tap RLS equaliser with its error subtraction, and a Hamming window over blocks of 1024. Each
// case runs twice: the system with its block, and its frame alone (the same sources, feeding the
// same sinks directly, or for the equaliser its symbols and their delay); the block's own time is
// the difference, so that it is set beside a peer that does the block's work on arrays made
// beforehand (numpy, or liquid-dsp for the equaliser) without a source or sink of its own. Every
// run is repeated and the median taken. The frame's figures (the dataflow loop's own cost) are
// printed too. The peers' figures come from bench/TimeBlocks.sh, which installs and runs them:
//   bench_TimeBlocks [PEERS_FILE [RUNS]]   a "label samples_per_second" line per case; RUNS
//                                          repeats of each run (default 5)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "benchload.h"
#include "enginerun.h"

namespace {

struct Case {
    std::string label;
    std::string body;   // the system's statements, %N standing for the sample count
    std::string frame;  // the same without the block
    long samples;
};

std::string with_count(std::string body, long n) {
    for (size_t at; (at = body.find("%N")) != std::string::npos;) body.replace(at, 2, std::to_string(n));
    return body;
}

// The median seconds of `runs` runs of the system; 0 when it was not accepted or failed.
double median_run(const std::filesystem::path& dir, const std::string& body, int runs) {
    std::vector<double> s;
    for (int r = 0; r < runs; ++r) {
        const double t =
            bench_time_analysis(dir, "blocks.ckt", "MAX_BLOCK_SIZE: 8912\nSYS\n" + body + "SYS_NAME: S\nEND\n");
        if (t <= 0) return 0;
        s.push_back(t);
    }
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

const std::string kConst1 = "A: RCONST 1 CONSTANT=0.5 NSAMP=%N SAMPLE_RATE=1MHZ\n";
const std::string kConst2 = "B: RCONST 2 CONSTANT=0.25 NSAMP=%N SAMPLE_RATE=1MHZ\n";

// Two blocks of b samples convolved give 2b - 1: the frame's two sinks take as many as its one.
Case conv(int block) {
    const std::string b = std::to_string(block);
    return {"conv_" + b, kConst1 + kConst2 + "C: CONV 1 2 3 INPUT1_NSAMP=" + b + " INPUT2_NSAMP=" + b + "\nS: SINK 3\n",
            kConst1 + kConst2 + "S: SINK 1\nT: SINK 2\n", 1000000};
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, double> peer;
    if (argc > 1) {
        std::ifstream in(argv[1]);
        std::string label;
        double rate;
        while (in >> label >> rate) peer[label] = rate;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string symbols = "B: BSRC 1 NB=%N BR=1MHZ SEED=1\nN: BTONRZ 1 2\nD: RDELAY 2 3 D=1\n";
    const Case cases[] = {
        {"rtoc", kConst1 + "C: RTOC 1 2 PHASE=30\nS: SINK 2\n", kConst1 + "S: SINK 1\n", 2000000},
        conv(16),
        conv(128),
        conv(1024),
        conv(4096),
        // Random +-1 symbols; the error against the symbol one sample back returns around the loop.
        {"rlse_8", symbols + "E: RLSE 2 5 4 NTAPS=8 DELTA=0.001 LAMBDA=0.99\nR: RSUB 3 4 5\n", symbols + "S: SINK 3\n",
         300000},
        {"window_hamming_1024",
         kConst1 + "W: WINDOW 1 2 NSAMP=1024 WINDOW_LENGTH=1024 WINDOW_SHIFT=0 WINDOW_TYPE=3\nS: SINK 2\n",
         kConst1 + "S: SINK 1\n", 2048000},
    };
    const auto dir = std::filesystem::temp_directory_path() / ("bench_blocks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (!SysInitializeEngine(dir.c_str(), bench_quiet)) {
        std::printf("the engine did not start\n");
        return 1;
    }
    std::printf("medians of %d runs; %s\n", runs, bench_load().c_str());
    std::printf("%-20s %8s %14s %14s %14s %14s %8s\n", "case", "samples", "system /s", "frame /s", "block /s",
                "peer /s", "ratio");
    int status = 0;
    for (const Case& c : cases) {
        const double whole = median_run(dir, with_count(c.body, c.samples), runs);
        const double frame = median_run(dir, with_count(c.frame, c.samples), runs);
        if (whole <= 0 || frame <= 0) {
            std::printf("%-20s did not run\n", c.label.c_str());
            status = 1;
            continue;
        }
        // A block cheaper than the noise of its frame shows no figure of its own.
        const double block = whole > frame ? c.samples / (whole - frame) : 0;
        std::printf("%-20s %8ld %14.0f %14.0f", c.label.c_str(), c.samples, c.samples / whole, c.samples / frame);
        if (block > 0)
            std::printf(" %14.0f", block);
        else
            std::printf(" %14s", "-");
        if (peer.count(c.label) && block > 0)
            std::printf(" %14.0f %8.3f\n", peer[c.label], block / peer[c.label]);
        else
            std::printf(" %14s %8s\n", peer.count(c.label) ? std::to_string(long(peer[c.label])).c_str() : "-", "-");
    }
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    return status;
}
