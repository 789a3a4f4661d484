// A time-domain chain from the netlist through the engine's interface: random bits, QPSK levels,
// root-raised-cosine filters, white Gaussian noise, matched filters, the QPSK decision, and the
// bit-error probe against the source's bits delayed by the filters (16 symbols each, 64 bits).
// Prints, for 10^4 to 10^7 bits, the median rate (bits per second, from reading the netlist to the
// end of the run) of several runs on one core and with four worker threads on four cores, the peak
// memory of the process that ran them (each length in a process of its own, so a growth with the
// length shows), and beside them GNU Radio's figures for the same chain and length, on one core
// and on four, with the ratios, when the peer's script (bench/TimeChain.sh, which installs GNU
// Radio and pins each side to the cores it is given) hands them in. Both sides' error rates are
// checked against the rate theory gives each chain (each axis decides one symbol's level, the
// other symbols overlapping it through the two filters, in Gaussian noise): the benchmark fails
// when one is off by more than four of its deviations and the bits the filters take to fill.
//   TimeChain [PEERS_ONE_CORE|- [PEERS_FOUR_CORES|- [RUNS [FIRST_CORE]]]]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "enginerun.h"
#include "sigstore.h"

namespace {

constexpr double kNoise = 0.1;  // variance of the noise on each axis: SNR=10 of PIN=1
constexpr int kDelay = 64, kTaps = 33;
constexpr double kRolloff = 0.35;

std::string netlist(long bits) {
    const std::string n = std::to_string(bits);
    return "SYS\nB: BSRC 1 NB=" + n +
           " BR=1MHZ SEED=1\nM: QAMMOD 1 2 3 M=4\n"
           "T1: RRCF 2 4 FC=250KHZ BETA=0.35 FILT_LENGTH=33\nT2: RRCF 3 5 FC=250KHZ BETA=0.35 FILT_LENGTH=33\n"
           "N1: AWGN 4 6 SNR=10 PIN=1 SEED=2\nN2: AWGN 5 7 SNR=10 PIN=1 SEED=3\n"
           "R1: RRCF 6 8 FC=250KHZ BETA=0.35 FILT_LENGTH=33\nR2: RRCF 7 9 FC=250KHZ BETA=0.35 FILT_LENGTH=33\n"
           "D: QAMDEM 8 9 10 M=4\nDL: RDELAY 1 11 D=" +
           std::to_string(kDelay) + "\nE: BERP 10 11 NAME=BER\nSYS_NAME: S\nEND\n";
}

// The filter's taps as a root-raised-cosine response sampled in frequency: the magnitude on N
// points from 0 to the sampling rate (one sample a symbol, the cut-off at half of it), the phase
// of the delay of half the length, back to time by the inverse transform.
std::vector<double> rrc_taps() {
    int n = 1;
    while (n < kTaps) n *= 2;
    n *= 2;
    const double fs = 1.0, fc = 0.5, delay = kTaps / 2;
    auto magnitude = [&](double f) {
        if (f <= (1 - kRolloff) * fc) return 1.0;
        if (f <= (1 + kRolloff) * fc) return std::sqrt(0.5 * (1 - std::sin(M_PI * (f - fc) / (2 * kRolloff * fc))));
        return 0.0;
    };
    std::vector<double> h(kTaps, 0.0);
    for (int k = 0; k < kTaps; ++k)
        for (int i = 0; i < n; ++i) {
            const int j = i <= n / 2 ? i : n - i;  // the magnitude is even, the phase odd
            const double phase = 2 * M_PI * (i <= n / 2 ? i : i - n) * (k - delay) / n;
            h[k] += magnitude(j * fs / n) * std::cos(phase) / n;
        }
    return h;
}

// The error rate of one axis: its level through both filters, the other symbols' overlap (each
// tap of the pair times an equally likely level of +-1) as a distribution on a fine grid, in the
// noise the second filter passes.
double theory() {
    const std::vector<double> h = rrc_taps();
    std::vector<double> c(2 * h.size() - 1, 0.0);
    for (size_t i = 0; i < h.size(); ++i)
        for (size_t j = 0; j < h.size(); ++j) c[i + j] += h[i] * h[j];
    size_t centre = 0;
    for (size_t k = 0; k < c.size(); ++k)
        if (std::fabs(c[k]) > std::fabs(c[centre])) centre = k;
    double energy = 0, reach = 0;
    for (double v : h) energy += v * v;
    for (size_t k = 0; k < c.size(); ++k)
        if (k != centre) reach += std::fabs(c[k]);
    const double sigma = std::sqrt(kNoise * energy), step = 1e-4;
    const int bins = int(std::ceil(reach / step)) + 1;
    std::vector<double> p(size_t(2 * bins + 1), 0.0), next(p.size());
    p[size_t(bins)] = 1;
    for (size_t k = 0; k < c.size(); ++k) {
        const int s = int(std::lround(c[k] / step));
        if (k == centre || s == 0) continue;
        std::fill(next.begin(), next.end(), 0.0);
        for (int b = 0; b < int(p.size()); ++b) {
            if (p[size_t(b)] == 0) continue;
            for (int d : {s, -s})
                if (b + d >= 0 && b + d < int(p.size())) next[size_t(b + d)] += 0.5 * p[size_t(b)];
        }
        p.swap(next);
    }
    double ber = 0;
    for (int b = 0; b < int(p.size()); ++b)
        if (p[size_t(b)] > 0)
            ber += p[size_t(b)] * 0.5 * std::erfc((c[centre] + (b - bins) * step) / (sigma * M_SQRT2));
    return ber;
}

// Seconds from reading the netlist to the end of the run, and the error rate it measured; 0 when
// it failed.
double timed_run(const std::filesystem::path& dir, long bits, double* ber) {
    const std::string path = (dir / "chain.ckt").string(), text = netlist(bits);
    if (fm_open(path.c_str()) != 0) return 0;
    const auto t0 = std::chrono::steady_clock::now();
    SysAnalysisCallbacks cb{nullptr, nullptr, bench_quiet};
    const bool ok = SysParsing(text.c_str(), path.c_str(), bench_quiet) == 0 && SysAnalysis(&cb) == 1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    FmProbeData d{};
    *ber = ok && fm_read_probe("S", "", "E(BER)", 0, -1, &d) == 0 && d.count > 0 ? d.values[d.count - 1] : -1;
    return fm_close() == 0 && ok ? s : 0;
}

struct Figure {
    double rate = 0, ber = -1, peak_mb = 0;
};

// The runs of one length in a child process with `workers` threads on the cores from `first`
// (none given: not pinned): the median rate, the last error rate and the peak resident memory.
Figure measure(long bits, int runs, int workers, int first) {
    int fds[2];
    Figure f;
    if (::pipe(fds) != 0) return f;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (first >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c = 0; c < workers; ++c) CPU_SET(first + c, &set);
            (void)sched_setaffinity(0, sizeof set, &set);
        }
        const auto dir = std::filesystem::temp_directory_path() / ("bench_chain_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::vector<double> rates;
        double out[2] = {0, -1};
        if (SysInitializeEngine(dir.c_str(), bench_quiet)) {
            SysSetWorkerThreads(workers);
            for (int r = 0; r < runs; ++r) {
                const double s = timed_run(dir, bits, &out[1]);
                rates.push_back(s > 0 ? bits / s : 0);
            }
            SysCloseEngine();
        }
        std::filesystem::remove_all(dir);
        std::sort(rates.begin(), rates.end());
        out[0] = rates.empty() || rates.front() == 0 ? 0 : rates[rates.size() / 2];
        const bool sent = ::write(fds[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    double in[2] = {0, -1};
    if (pid < 0 || ::read(fds[0], in, sizeof in) != static_cast<ssize_t>(sizeof in)) in[0] = 0;
    ::close(fds[0]);
    f.rate = in[0];
    f.ber = in[1];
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

struct Peer {
    double rate = 0, ber = -1, theory = -1;
};

std::map<long, Peer> read_peers(const char* file) {
    std::map<long, Peer> out;
    if (!file || std::string(file) == "-") return out;
    std::ifstream in(file);
    long n;
    Peer p;
    while (in >> n >> p.rate >> p.ber >> p.theory) out[n] = p;
    return out;
}

// Within four deviations of the theory's rate over `bits`, and the bits that the filters fill.
bool near_theory(double ber, double p, long bits) {
    return ber >= 0 && std::fabs(ber - p) <= 4 * std::sqrt(p * (1 - p) / double(bits)) + double(kDelay) / bits;
}

std::string ratio(double ours, double theirs) {
    char t[32] = "-";
    if (ours > 0 && theirs > 0) std::snprintf(t, sizeof t, "%.2f", ours / theirs);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<long, Peer> one = read_peers(argc > 1 ? argv[1] : nullptr),
                               four = read_peers(argc > 2 ? argv[2] : nullptr);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int first = argc > 4 ? std::atoi(argv[4]) : -1;
    const double p = theory();
    std::printf("load average before: %s; medians of %d runs; %s; the chain's error rate by theory %.4g\n",
                load_average().c_str(), runs,
                first >= 0 ? ("one core: " + std::to_string(first) + ", four cores: " + std::to_string(first) + "-" +
                              std::to_string(first + 3))
                                 .c_str()
                           : "not pinned",
                p);
    std::printf("%-9s %13s %13s %6s   %13s %13s %6s   %10s %10s %9s\n", "bits", "engine 1 core", "GNU Radio 1", "ratio",
                "engine 4 thr", "GNU Radio 4", "ratio", "BER engine", "BER GNU R.", "peak MB");
    bool ok = true;
    for (long bits : {10000L, 100000L, 1000000L, 10000000L}) {
        const Figure a = measure(bits, runs, 1, first), b = measure(bits, runs, 4, first);
        if (a.rate == 0 || b.rate == 0) {
            std::printf("%-9ld the run failed\n", bits);
            return 1;
        }
        const Peer g1 = one.count(bits) ? one.at(bits) : Peer{}, g4 = four.count(bits) ? four.at(bits) : Peer{};
        const bool ours = near_theory(a.ber, p, bits) && a.ber == b.ber;
        const bool theirs = g1.ber < 0 || near_theory(g1.ber, g1.theory, bits);
        ok = ok && ours && theirs;
        char peer1[32] = "-", peer4[32] = "-", gber[32] = "-";
        if (g1.rate > 0) std::snprintf(peer1, sizeof peer1, "%.0f", g1.rate);
        if (g4.rate > 0) std::snprintf(peer4, sizeof peer4, "%.0f", g4.rate);
        if (g1.ber >= 0) std::snprintf(gber, sizeof gber, "%.4g%s", g1.ber, theirs ? "" : "!");
        std::printf("%-9ld %13.0f %13s %6s   %13.0f %13s %6s   %9.4g%s %10s %9.1f\n", bits, a.rate, peer1,
                    ratio(a.rate, g1.rate).c_str(), b.rate, peer4, ratio(b.rate, g4.rate).c_str(), a.ber,
                    ours ? " " : "!", gber, std::max(a.peak_mb, b.peak_mb));
        std::fflush(stdout);
    }
    if (!one.empty()) std::printf("GNU Radio's chain's error rate by theory %.4g\n", one.begin()->second.theory);
    std::printf("load average after: %s\n%s\n", load_average().c_str(),
                ok ? "every error rate within its bound of theory, the engine's the same on four threads as on one"
                   : "AN ERROR RATE IS OFF ITS THEORY (marked !) OR DIFFERS BETWEEN ONE AND FOUR THREADS");
    return ok ? 0 : 1;
}
