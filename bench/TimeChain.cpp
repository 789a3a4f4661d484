// A time-domain chain from the netlist through the engine's interface: random bits, QPSK levels,
// root-raised-cosine filters, white Gaussian noise, matched filters, the QPSK decision and the
// bit-error probe. Prints samples (bits) per second for two lengths, from reading the netlist to
// the end of the run, and beside them GNU Radio's figure for the same chain and length with the
// ratio, when the peer's script (bench/TimeChain.sh, which installs GNU Radio and runs it on one
// core) hands it in: TimeChain PEERS_FILE.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "enginerun.h"

namespace {

std::string netlist(long bits) {
    const std::string n = std::to_string(bits);
    return "SYS\nB: BSRC 1 NB=" + n +
           " BR=1MHZ SEED=1\nM: QAMMOD 1 2 3 M=4\n"
           "T1: RRCF 2 4 FC=250KHZ BETA=0.35 FILT_LENGTH=33\nT2: RRCF 3 5 FC=250KHZ BETA=0.35 FILT_LENGTH=33\n"
           "N1: AWGN 4 6 SNR=10 PIN=1 SEED=2\nN2: AWGN 5 7 SNR=10 PIN=1 SEED=3\n"
           "R1: RRCF 6 8 FC=250KHZ BETA=0.35 FILT_LENGTH=33\nR2: RRCF 7 9 FC=250KHZ BETA=0.35 FILT_LENGTH=33\n"
           "D: QAMDEM 8 9 10 M=4\nE: BERP 10 1 NAME=BER\nSYS_NAME: S\nEND\n";
}

// Bits per second from reading the netlist to the end of the run.
double run(const std::filesystem::path& dir, long bits) {
    const double s = bench_time_analysis(dir, "chain.ckt", netlist(bits), true);
    return s > 0 ? bits / s : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<long, double> peer;
    if (argc > 1) {
        std::ifstream in(argv[1]);
        long n;
        double rate;
        while (in >> n >> rate) peer[n] = rate;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("bench_chain_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (!SysInitializeEngine(dir.c_str(), bench_quiet)) {
        std::printf("the engine did not start\n");
        return 1;
    }
    std::printf("%-10s %16s %16s %8s\n", "bits", "engine bits/s", "GNU Radio bits/s", "ratio");
    for (long bits : {100000L, 1000000L}) {
        const double rate = run(dir, bits);
        if (peer.count(bits))
            std::printf("%-10ld %16.0f %16.0f %8.2f\n", bits, rate, peer[bits], rate / peer[bits]);
        else
            std::printf("%-10ld %16.0f %16s %8s\n", bits, rate, "-", "-");
    }
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    return 0;
}
