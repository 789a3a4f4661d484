// RF analyses as users run them: a chain of 20 two-ports and a branched network of about 100
// nodes, each with an RF source sweeping FREQ over 10 001 points, parsed with SysParsing and run
// with SysAnalysis into a results store opened beside the netlist, as the front end does (the
// analysis is timed, the parse is not). Prints points per second of the analysis and, when the
// peers' script (bench/RfSweep.sh, which installs them) hands their figures in (RfSweep
// PEERS_FILE), the ratios to scikit-rf on the same networks and to ngspice's AC analysis of
// equivalent lumped circuits, with its output kept in memory and written to a raw file. Then the
// results file's size and the time fm_close takes to delete it (the front end closes the store
// before each analysis), and for reference the network solution alone over the same points
// (internal entry points, no noise, no results store): the limit the analysis can approach.
// The results store goes to BRV_BENCH_DIR when set, else to the temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engnames.h"
#include "jqeng/jqeng.h"
#include "rfnet.h"
#include "sigstore.h"
#include "srcread.h"
#include "system.h"

namespace {

int quiet(SysMessageList*) { return 0; }
// Errors are shown: a benchmark that fails says why.
int errors(SysMessageList* l) {
    for (int i = 0; l && i < l->count; ++i)
        if (l->entries[i]->kind == SYSMSG_ERROR) std::fprintf(stderr, "%s\n", l->entries[i]->text);
    return 0;
}
int no_progress(const char*, const char*, const char*, const char*, const char*, double, const char*) { return 0; }
int no_stop() { return 0; }

constexpr int kPoints = 10001;
constexpr double kF0 = 0.1e9, kF1 = 3.0e9;

// 0.1 to 3 GHz in steps of 0.29 MHz: four ranges of 2500 values (the most one range may hold)
// and the last frequency.
const char* const kSource =
    "SOURCE\n"
    "SRC: FREQ STEP 100MHZ 824.71MHZ 0.29MHZ\n"
    "  STEP 825MHZ 1549.71MHZ 0.29MHZ\n"
    "  STEP 1550MHZ 2274.71MHZ 0.29MHZ\n"
    "  STEP 2275MHZ 2999.71MHZ 0.29MHZ\n"
    "  3000MHZ\n"
    "END\n";

// Five kinds of two-port, repeated: a pad, a delay, a low-pass ladder, a phase shifter and a
// mismatched pad.
std::string stage(int k, int a, int b) {
    char line[160];
    switch (k % 5) {
    case 0: std::snprintf(line, sizeof line, "A%d: ATTE* %d %d ATTENUATION=1dB VSWR1=1.2\n", k, a, b); break;
    case 1: std::snprintf(line, sizeof line, "D%d: DELAY %d %d T=0.1ns\n", k, a, b); break;
    case 2: std::snprintf(line, sizeof line, "F%d: BLPF %d %d N=3 FC=5GHz\n", k, a, b); break;
    case 3: std::snprintf(line, sizeof line, "P%d: PHAS* %d %d PH=10\n", k, a, b); break;
    default: std::snprintf(line, sizeof line, "B%d: ATTE* %d %d ATTENUATION=0.5dB VSWR2=1.1\n", k, a, b); break;
    }
    return line;
}

std::string chain_netlist() {
    std::string t = "SYS\n";
    for (int k = 0; k < 20; ++k) t += stage(k, k + 1, k + 2);
    return t + "C: 2POR 1 21\nEND\n" + kSource;
}

// A split tree to 8 branches of 11 two-ports each and a combining tree back: 104 nodes.
std::string branched_netlist() {
    std::string t = "SYS\n";
    int next = 2;
    std::vector<int> level{1};
    int id = 0;
    char line[128];
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<int> out;
        for (int n : level) {
            std::snprintf(line, sizeof line, "S%d: PSPLIT* %d %d %d\n", id++, n, next, next + 1);
            t += line;
            out.push_back(next++);
            out.push_back(next++);
        }
        level = out;
    }
    std::vector<int> ends;
    int k = 0;
    for (int n : level) {
        int a = n;
        for (int j = 0; j < 11; ++j, ++k) {
            t += stage(k, a, next);
            a = next++;
        }
        ends.push_back(a);
    }
    while (ends.size() > 1) {
        std::vector<int> out;
        for (size_t i = 0; i < ends.size(); i += 2) {
            std::snprintf(line, sizeof line, "M%d: PCOMBIN* %d %d %d\n", id++, ends[i], ends[i + 1], next);
            t += line;
            out.push_back(next++);
        }
        ends = out;
    }
    std::snprintf(line, sizeof line, "C: 2POR 1 %d\nEND\n", ends[0]);
    return t + line + kSource;
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

struct Run {
    double analysis = 0;  // points per second through SysAnalysis
    double network = 0;   // points per second of the network solution alone
    int points = 0, nodes = 0;
    double s21_analysis = 0, s21_network = 0;  // |S21| at the last point, from the store and solved
    double file_mb = 0, disk_mb = 0;           // the results file: its size and the space it takes
    double close_ms = 0;                       // fm_close deleting the previous results file
};

Run sweep(const std::string& text, const std::string& dir) {
    const std::string path = dir + "/sweep.ckt";
    Run r;
    // As the front end runs each analysis: fm_close (which deletes the results file of the
    // previous analysis), fm_open, SysParsing, SysAnalysis. The best of three analyses, as the
    // peers are timed; the closes that delete a results file are timed apart.
    double best = 1e30;
    r.close_ms = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        if (fm_close() != 0) fail("the results store did not close");
        if (round > 0) r.close_ms = std::min(r.close_ms, since(t0) * 1e3);
        if (fm_open(path.c_str()) != 0) fail("no results store");
        if (SysParsing(text.c_str(), path.c_str(), errors) != 0) fail("netlist refused");
        SysAnalysisCallbacks cb{no_progress, no_stop, errors};
        t0 = std::chrono::steady_clock::now();
        if (SysAnalysis(&cb) != 1) fail("the analysis failed");
        best = std::min(best, since(t0));
    }
    auto* src = static_cast<RfSourceRecord*>(eng_names_find(NAMES_SOURCES, "SRC"));
    if (!src || src->nvars != 1) fail("no source");
    r.points = src->vars[0].count;
    r.analysis = r.points / best;
    FmProbeData b{};
    if (fm_read_probe("C", "SRC", "SPARAME_TOTALS", r.points - 1, -1, &b) != 0 || b.count != 8)
        fail("no S-parameters stored");
    r.s21_analysis = std::hypot(b.values[4], b.values[5]);
    const std::string sig = fm_file_name(path.c_str());
    struct stat st {};
    if (::stat(sig.c_str(), &st) == 0) {
        r.file_mb = st.st_size / 1e6;
        r.disk_mb = st.st_blocks * 512.0 / 1e6;
    }

    // The network solution alone over the same frequencies.
    auto* s = static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, "C"));
    if (!s || !rf_prepare_system(s)) fail("system not prepared");
    r.nodes = s->nnodes;
    const double* f = src->vars[0].values;
    best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        rf_begin_sweep();
        Cd sp[4];
        for (int i = 0; i < r.points; ++i)
            if (!rf_solve_point(s, f[i], 0) || !rf_port_sparams(s, sp)) fail("a point failed");
        best = std::min(best, since(t0));
        r.s21_network = cmod(sp[2]);
    }
    r.network = r.points / best;
    if (fm_close() != 0) fail("the results store did not close");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* root = std::getenv("BRV_BENCH_DIR");
    const std::filesystem::path base = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    const std::string dir = (base / ("rfsweep_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    if (SysInitializeEngine(dir.c_str(), quiet) != 1) return 1;
    std::map<std::string, double> peers;
    if (argc > 1) {
        std::ifstream in(argv[1]);
        std::string line;
        while (std::getline(in, line)) {
            char key[64];
            double v;
            if (std::sscanf(line.c_str(), "%63s %lf", key, &v) == 2) peers[key] = v;
        }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("RF analysis, FREQ swept over %d points from %.1f to %.1f GHz; load %.2f %.2f %.2f on %ld cores\n",
                kPoints, kF0 / 1e9, kF1 / 1e9, load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("SysParsing, then SysAnalysis into a results store beside the netlist (%s)\n", dir.c_str());
    const std::pair<const char*, std::string> cases[] = {{"chain", chain_netlist()}, {"branched", branched_netlist()}};
    std::vector<std::pair<const char*, Run>> runs;
    for (const auto& [name, text] : cases) {
        const Run r = sweep(text, dir);
        runs.emplace_back(name, r);
        std::printf("%-9s %3d nodes %6d points %10.0f points/s\n", name, r.nodes, r.points, r.analysis);
        const std::pair<const char*, const char*> peer_rows[] = {{"skrf", "scikit-rf (in memory)"},
                                                                 {"ngspice", "ngspice AC (vectors in memory)"},
                                                                 {"ngspice_raw", "ngspice AC (vectors to a raw file)"}};
        for (const auto& [key, label] : peer_rows) {
            const auto it = peers.find(std::string(key) + "_" + name);
            if (it == peers.end()) continue;
            std::printf("          %-36s %10.0f points/s  ratio %.2f\n", label, it->second, r.analysis / it->second);
        }
    }
    std::printf("The results file of each analysis, and fm_close deleting it before the next analysis:\n");
    for (const auto& [name, r] : runs)
        std::printf("%-9s %.1f MB, %.1f MB of it on disk; fm_close %.1f ms\n", name, r.file_mb, r.disk_mb, r.close_ms);
    std::printf("For reference, the network solution alone (rf_solve_point without noise, rf_port_sparams):\n");
    for (const auto& [name, r] : runs) {
        std::printf("%-9s %10.0f points/s; the analysis runs at %.2f of it  (|S21| %.6f stored, %.6f solved)\n", name,
                    r.network, r.analysis / r.network, r.s21_analysis, r.s21_network);
    }
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    return 0;
}
