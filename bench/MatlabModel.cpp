// A functional MATLAB user model run by GNU Octave, against the floor of the pipe it runs over: a
// gain of two between a bit source and a probe, one bit a call, from the netlist through the
// engine's interface; and on the same machine the same model called by a bare client of
// octave-cli over the same pipes, one round trip a call (its inputs, the call and its outputs in
// one write and one read). Prints both rates in calls per second and their ratio, which must be
// at least one half. The engine's waveform is checked against the built-in gain's, the bare
// client's answers against the bits it sent. Usage: bench_MatlabModel [CALLS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchload.h"
#include "dataflow.h"
#include "enginerun.h"
#include "sigstore.h"

namespace {

constexpr double kLeastRatio = 0.5;

long g_calls = 0;
void (*g_model)(ElementRecord*) = nullptr;
void counted(ElementRecord* e) {
    ++g_calls;
    g_model(e);
}

const char kModel[] =
    "% FUNCTIONAL_MODEL(gain2, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")\n"
    "function [SIG_OUT, QSTATE, status_out] = gain2(SIG_IN, QSTATE, Status)\n"
    "  global TS_IN CF_IN NS_IN TS_OUT CF_OUT NS_OUT\n"
    "  n = NS_IN(1); status_out = 0;\n"
    "  if n == 0, SIG_OUT = []; status_out = 2; return; end\n"
    "  SIG_OUT = 2 * real(SIG_IN(1, 1:n));\n"
    "  NS_OUT = n; TS_OUT = TS_IN; CF_OUT = CF_IN; NS_IN = 0;\n"
    "end\n";

// The chain with `gain` between the source (node 1) and the probe (node 2).
std::string netlist(const char* gain, long bits) {
    return "SYS\nB: BSRC 1 NB=" + std::to_string(bits) + " BR=1KHZ SEED=1\nG: " + gain +
           "\nP: SP 2 NAME=OUT\nSYS_NAME: S\nEND\n";
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The run of a netlist through the engine: its seconds (0 when it failed) and its waveform.
double run(const std::filesystem::path& dir, const std::string& text, std::vector<double>* wave) {
    const std::string path = (dir / "gain.ckt").string();
    if (fm_open(path.c_str()) != 0 || SysParsing(text.c_str(), path.c_str(), bench_quiet) != 0) return 0;
    SysAnalysisCallbacks cb{nullptr, nullptr, bench_quiet};
    const auto t0 = std::chrono::steady_clock::now();
    const int r = SysAnalysis(&cb);
    const double s = since(t0);
    FmProbeData d{};
    if (r == 1 && fm_read_probe("S", "", "P(OUT)", 0, -1, &d) == 0) wave->assign(d.values, d.values + d.count);
    return fm_close() == 0 && r == 1 ? s : 0;
}

// The bare client: octave-cli with its standard input and output and two more pipes for the
// values (its descriptors 3 and 4), as the engine's session has them.
struct Bare {
    pid_t pid = -1;
    int cmd = -1, out = -1, to = -1, from = -1;
    bool start() {
        int p[4][2];
        for (auto& f : p)
            if (::pipe2(f, O_CLOEXEC) != 0) return false;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(p[0][0], 0);
            ::dup2(p[1][1], 1);
            ::dup2(p[2][0], 3);
            ::dup2(p[3][1], 4);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
            ::execlp("octave-cli", "octave-cli", "--quiet", "--norc", "--no-history", "--no-line-editing",
                     "--no-window-system", nullptr);
            ::_exit(127);
        }
        ::close(p[0][0]);
        ::close(p[1][1]);
        ::close(p[2][0]);
        ::close(p[3][1]);
        cmd = p[0][1];
        out = p[1][0];
        to = p[2][1];
        from = p[3][0];
        return pid > 0;
    }
    bool write_all(int fd, const void* data, size_t n) {
        const char* c = static_cast<const char*>(data);
        while (n > 0) {
            const ssize_t w = ::write(fd, c, n);
            if (w <= 0) return false;
            c += w;
            n -= size_t(w);
        }
        return true;
    }
    bool read_all(int fd, void* data, size_t n) {
        char* c = static_cast<char*>(data);
        while (n > 0) {
            const ssize_t r = ::read(fd, c, n);
            if (r <= 0) return false;
            c += r;
            n -= size_t(r);
        }
        return true;
    }
    void stop() {
        if (cmd >= 0) (void)write_all(cmd, "exit\n", 5);
        for (int fd : {cmd, out, to, from})
            if (fd >= 0) ::close(fd);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
};

// Calls per second of the bare client over `calls` calls of one bit each; 0 when an answer was
// wrong or the session failed.
double floor_rate(const std::filesystem::path& models, long calls) {
    signal(SIGPIPE, SIG_IGN);
    Bare b;
    if (!b.start()) return 0;
    const std::string setup = "more off; addpath('" + models.string() +
                              "'); global TS_IN CF_IN NS_IN TS_OUT CF_OUT NS_OUT; QSTATE = [0 0]; "
                              "brv_i = fopen('/dev/fd/3', 'r'); brv_o = fopen('/dev/fd/4', 'w'); "
                              "fwrite(brv_o, 1, 'double'); fflush(brv_o);\n";
    double ready = 0;
    if (!b.write_all(b.cmd, setup.data(), setup.size()) || !b.read_all(b.from, &ready, sizeof ready)) return 0;
    // The inputs (the sample, TS_IN, CF_IN, NS_IN and Status), the call, the outputs (status_out,
    // NS_IN, NS_OUT, TS_OUT, CF_OUT, the count of SIG_OUT and its values) in one line.
    const std::string line =
        "brv_x = fread(brv_i, 6, 'double'); SIG_IN = complex(brv_x(1), brv_x(2)); TS_IN = brv_x(3); "
        "CF_IN = brv_x(4); NS_IN = brv_x(5); Status = brv_x(6); "
        "[SIG_OUT, QSTATE, status_out] = gain2(SIG_IN, QSTATE, Status); "
        "fwrite(brv_o, [status_out; NS_IN; NS_OUT; TS_OUT; CF_OUT; numel(SIG_OUT); SIG_OUT(:)], 'double'); "
        "fflush(brv_o);\n";
    bool ok = true;
    const auto t0 = std::chrono::steady_clock::now();
    for (long k = 0; k < calls && ok; ++k) {
        const double bit = double(k % 2), in[6] = {bit, 0, 1e-3, 0, 1, k == 0 ? 0.0 : 2.0};
        double head[6] = {}, value = 0;
        ok = b.write_all(b.to, in, sizeof in) && b.write_all(b.cmd, line.data(), line.size()) &&
             b.read_all(b.from, head, sizeof head) && head[5] == 1 && b.read_all(b.from, &value, sizeof value) &&
             value == 2 * bit && head[0] == 0 && head[2] == 1;
    }
    const double s = since(t0);
    b.stop();
    return ok ? calls / s : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 5000;
    const auto dir = std::filesystem::temp_directory_path() / ("bench_matlab_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "MATLAB");
    std::ofstream(dir / "MATLAB" / "gain2.m") << kModel;
    if (!SysInitializeEngine(dir.c_str(), bench_quiet)) {
        std::fprintf(stderr, "the engine does not start\n");
        return 1;
    }
    g_model = blk_matlab_call;
    blk_matlab_call = counted;
    // The floor and the model in turn, twice, each figure the better of its two.
    double floor = 0, model = 0;
    bool same = true;
    for (int round = 0; round < 2; ++round) {
        floor = std::max(floor, floor_rate(dir / "MATLAB", calls));
        g_calls = 0;
        std::vector<double> by_model, built_in;
        const double tm = run(dir, netlist("GAIN2 1 2", calls), &by_model);
        const long made = g_calls;
        const double tb = run(dir, netlist("RSCALE 1 2 GAIN=2", calls), &built_in);
        if (tm <= 0 || tb <= 0 || made < calls) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        same = same && by_model == built_in && static_cast<long>(by_model.size()) == calls;
        model = std::max(model, made / tm);
    }
    MatLab_D_DLL();
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    if (floor <= 0) {
        std::fprintf(stderr, "the bare client of octave-cli failed\n");
        return 1;
    }
    const double ratio = model / floor;
    std::printf("MatlabModel, %ld calls of one bit (%s)\n", calls, bench_load().c_str());
    std::printf("%-34s %10.0f calls/s\n", "bare round trip over the pipe", floor);
    std::printf("%-34s %10.0f calls/s   %.3f of the floor (at least %.2f)\n", "user model through the engine", model,
                ratio, kLeastRatio);
    std::printf("%s\n", same ? "the model's waveform is the built-in gain's, sample for sample"
                             : "THE MODEL'S WAVEFORM DIFFERS FROM THE BUILT-IN GAIN'S");
    return same && ratio >= kLeastRatio ? 0 : 1;
}
