// Samples per second of representative time-domain blocks run from the netlist through the
// engine's interface: a source into a sink alone (the dataflow loop's own cost), a real-to-complex
// converter, the block convolver at several block sizes, an 8-tap RLS equaliser in its error loop
// and a Hamming window over blocks of 1024. Beside each, the figure of a peer doing the same work
// (numpy, or liquid-dsp for the equaliser) and the ratio, when the peer's script
// (bench/TimeBlocks.sh, which installs the peers and runs them on one core) hands them in:
// TimeBlocks PEERS_FILE, a "label samples_per_second" line per case.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "enginerun.h"

namespace {

struct Case {
    std::string label;
    std::string body;  // the system's statements, %N standing for the sample count
    long samples;
};

std::string with_count(std::string body, long n) {
    for (size_t at; (at = body.find("%N")) != std::string::npos;) body.replace(at, 2, std::to_string(n));
    return body;
}

// Seconds for one run of the system; 0 when it was not accepted or failed.
double run(const std::filesystem::path& dir, const std::string& body) {
    return bench_time_analysis(dir, "blocks.ckt", "MAX_BLOCK_SIZE: 8912\nSYS\n" + body + "SYS_NAME: S\nEND\n");
}

std::string conv(int block) {
    const std::string b = std::to_string(block);
    return "A: RCONST 1 CONSTANT=0.5 NSAMP=%N SAMPLE_RATE=1MHZ\nB: RCONST 2 CONSTANT=0.25 NSAMP=%N SAMPLE_RATE=1MHZ\n"
           "C: CONV 1 2 3 INPUT1_NSAMP=" +
           b + " INPUT2_NSAMP=" + b + "\nS: SINK 3\n";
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
    const Case cases[] = {
        {"source_sink", "A: RCONST 1 CONSTANT=0.5 NSAMP=%N SAMPLE_RATE=1MHZ\nS: SINK 1\n", 2000000},
        {"rtoc", "A: RCONST 1 CONSTANT=0.5 NSAMP=%N SAMPLE_RATE=1MHZ\nC: RTOC 1 2 PHASE=30\nS: SINK 2\n", 2000000},
        {"conv_16", conv(16), 1000000},
        {"conv_128", conv(128), 1000000},
        {"conv_1024", conv(1024), 1000000},
        {"conv_4096", conv(4096), 1000000},
        // Random +-1 symbols; the error against the symbol one sample back returns around the loop.
        {"rlse_8",
         "B: BSRC 1 NB=%N BR=1MHZ SEED=1\nN: BTONRZ 1 2\nD: RDELAY 2 3 D=1\n"
         "E: RLSE 2 5 4 NTAPS=8 DELTA=0.001 LAMBDA=0.99\nR: RSUB 3 4 5\n",
         300000},
        {"window_hamming_1024",
         "A: RCONST 1 CONSTANT=0.5 NSAMP=%N SAMPLE_RATE=1MHZ\n"
         "W: WINDOW 1 2 NSAMP=1024 WINDOW_LENGTH=1024 WINDOW_SHIFT=0 WINDOW_TYPE=3\nS: SINK 2\n",
         2048000},
    };
    const auto dir = std::filesystem::temp_directory_path() / ("bench_blocks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (!SysInitializeEngine(dir.c_str(), bench_quiet)) {
        std::printf("the engine did not start\n");
        return 1;
    }
    std::printf("%-20s %10s %16s %16s %8s\n", "case", "samples", "engine samples/s", "peer samples/s", "ratio");
    for (const Case& c : cases) {
        const double s = run(dir, with_count(c.body, c.samples));
        const double rate = s > 0 ? c.samples / s : 0;
        if (peer.count(c.label))
            std::printf("%-20s %10ld %16.0f %16.0f %8.3f\n", c.label.c_str(), c.samples, rate, peer[c.label],
                        rate / peer[c.label]);
        else
            std::printf("%-20s %10ld %16.0f %16s %8s\n", c.label.c_str(), c.samples, rate, "-", "-");
    }
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    return 0;
}
