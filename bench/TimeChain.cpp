// A time-domain chain from the netlist through the engine's interface: random bits, QPSK levels,
// root-raised-cosine filters, white Gaussian noise, matched filters, the QPSK decision and the
// bit-error probe. Prints, for 10^4 to 10^7 bits, the median rate (bits per second, from reading
// the netlist to the end of the run) of several runs, the peak memory of the process that ran
// them (each length in a process of its own, so a growth with the length shows), and beside them
// GNU Radio's figure for the same chain and length with the ratio, when the peer's script
// (bench/TimeChain.sh, which installs GNU Radio and pins both sides to the core it is given)
// hands it in: TimeChain [PEERS_FILE [RUNS]].
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// The median bits per second of `runs` runs of the chain, each from reading the netlist to the end
// of the run; 0 when one failed.
double median_rate(long bits, int runs) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench_chain_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<double> rates;
    if (SysInitializeEngine(dir.c_str(), bench_quiet)) {
        for (int r = 0; r < runs; ++r) {
            const double s = bench_time_analysis(dir, "chain.ckt", netlist(bits), true);
            rates.push_back(s > 0 ? bits / s : 0);
        }
        SysCloseEngine();
    }
    std::filesystem::remove_all(dir);
    if (rates.empty() || *std::min_element(rates.begin(), rates.end()) == 0) return 0;
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

struct Figure {
    double rate = 0;
    double peak_mb = 0;
};

// The runs of one length in a child process: its median rate and its peak resident memory.
Figure measure(long bits, int runs) {
    int fds[2];
    Figure f;
    if (::pipe(fds) != 0) return f;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const double rate = median_rate(bits, runs);
        const bool sent = ::write(fds[1], &rate, sizeof rate) == static_cast<ssize_t>(sizeof rate);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid < 0 || ::read(fds[0], &f.rate, sizeof f.rate) != static_cast<ssize_t>(sizeof f.rate)) f.rate = 0;
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) f.peak_mb = usage.ru_maxrss / 1024.0;
    return f;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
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
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::printf("load average before: %s; medians of %d runs\n", load_average().c_str(), runs);
    std::printf("%-10s %16s %16s %8s %14s\n", "bits", "engine bits/s", "GNU Radio bits/s", "ratio", "engine peak MB");
    for (long bits : {10000L, 100000L, 1000000L, 10000000L}) {
        const Figure f = measure(bits, runs);
        if (f.rate == 0) {
            std::printf("%-10ld the run failed\n", bits);
            return 1;
        }
        if (peer.count(bits))
            std::printf("%-10ld %16.0f %16.0f %8.2f %14.1f\n", bits, f.rate, peer[bits], f.rate / peer[bits],
                        f.peak_mb);
        else
            std::printf("%-10ld %16.0f %16s %8s %14.1f\n", bits, f.rate, "-", "-", f.peak_mb);
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", load_average().c_str());
    return 0;
}
