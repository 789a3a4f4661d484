// RF sweeps as users run them, beside ngspice on the same lumped networks: chains of 20, 200 and
// 2 000 stages (resistive pads, LC sections, low-pass ladders and series resonators, one kind
// after another) and a branched network (a resistive split tree to 8 branches of 11 stages and a
// combining tree back), built of RES, IND and CAP between two 50-ohm ports, each with an RF
// source sweeping FREQ from 0.1 to 3 GHz.
//
// Two figures of ours, each the median of five runs: the analysis through SysParsing and
// SysAnalysis into a results store beside the netlist (S-parameters and noise of every point,
// stored), against ngspice's AC analysis followed by its noise analysis; and the S-parameters
// alone (the network solution at every point without noise, rf_solve_point and
// rf_port_sparams, in memory), against ngspice's AC analysis alone. Each peer is timed with every
// node's vector kept in memory, with the output node's alone kept (save v(out): ours keeps the
// outputs, not every node), and with every vector written to a raw file.
//
//   bench_RfSweep --decks DIR   writes each network as an ngspice circuit (DIR/NAME.cir) and
//                               prints "NAME POINTS F0 F1 OUTNODE" per network
//   bench_RfSweep [PEERS_FILE [NAME...]]
//                               runs ours (only the networks named, when any are); with the
//                               peers' figures ("-" for none; bench/RfSweep.sh, which installs
//                               ngspice and pins both sides to one core) prints ratios
//
// The results store goes to BRV_BENCH_DIR when set, else to the temporary folder.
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
#include "machine.h"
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

constexpr double kF0 = 0.1e9, kF1 = 3.0e9;
constexpr int kRuns = 5;

// One lumped element between two nodes (0 is ground), its value in ohms, henries or farads.
struct Part {
    char kind;  // 'R', 'L' or 'C'
    int a, b;
    double value;
};

struct Network {
    std::string name;
    int points = 0;
    int in = 1, out = 0, next = 2;  // port nodes; the next free node number
    std::vector<Part> parts;
    int node() { return next++; }
};

// Stage k between nodes a and b, of five kinds in turn: a pi pad, an LC T section, a third-order
// low-pass ladder, a series resonator and the pad again.
void stage(Network& n, int k, int a, int b) {
    switch (k % 5) {
    case 1: {
        const int m = n.node();
        n.parts.insert(n.parts.end(), {{'L', a, m, 2.5e-9}, {'C', m, 0, 2e-12}, {'L', m, b, 2.5e-9}});
        break;
    }
    case 2: n.parts.insert(n.parts.end(), {{'C', a, 0, 0.64e-12}, {'L', a, b, 3.2e-9}, {'C', b, 0, 0.64e-12}}); break;
    case 3: {
        const int m = n.node();
        n.parts.insert(n.parts.end(), {{'C', a, m, 10e-12}, {'L', m, b, 0.8e-9}});
        break;
    }
    default: n.parts.insert(n.parts.end(), {{'R', a, 0, 870}, {'R', a, b, 5.8}, {'R', b, 0, 870}}); break;
    }
}

Network chain(int stages, int points) {
    Network n;
    n.name = "chain" + std::to_string(stages);
    n.points = points;
    n.next = stages + 2;
    for (int k = 0; k < stages; ++k) stage(n, k, k + 1, k + 2);
    n.out = stages + 1;
    return n;
}

// Resistive three-way stars split the input to 8 branches of 11 stages and combine them back.
Network branched(int points) {
    Network n;
    n.name = "branched";
    n.points = points;
    auto star = [&](int a, int b, int c) {
        const int s = n.node();
        n.parts.insert(n.parts.end(), {{'R', a, s, 16.7}, {'R', s, b, 16.7}, {'R', s, c, 16.7}});
    };
    std::vector<int> level{n.in};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<int> split;
        for (int a : level) {
            const int b = n.node(), c = n.node();
            star(a, b, c);
            split.insert(split.end(), {b, c});
        }
        level = split;
    }
    int k = 0;
    for (int& a : level)
        for (int j = 0; j < 11; ++j, ++k) {
            const int b = n.node();
            stage(n, k, a, b);
            a = b;
        }
    while (level.size() > 1) {
        std::vector<int> joined;
        for (size_t i = 0; i < level.size(); i += 2) {
            const int c = n.node();
            star(level[i], level[i + 1], c);
            joined.push_back(c);
        }
        level = joined;
    }
    n.out = level[0];
    return n;
}

std::vector<Network> networks() { return {chain(20, 10001), chain(200, 2001), chain(2000, 1001), branched(10001)}; }

// FREQ from kF0 to kF1 in points - 1 equal steps, in ranges of at most 2 500 values.
std::string source(int points) {
    const double step = (kF1 - kF0) / (points - 1);
    std::string t = "SOURCE\nSRC: FREQ";
    char line[128];
    for (int first = 0; first < points - 1; first += 2500) {
        const int last = std::min(first + 2499, points - 2);
        std::snprintf(line, sizeof line, " STEP %.6fMHZ %.6fMHZ %.6fMHZ\n ", (kF0 + first * step) / 1e6,
                      (kF0 + last * step) / 1e6, step / 1e6);
        t += line;
    }
    std::snprintf(line, sizeof line, " %.6fMHZ\nEND\n", kF1 / 1e6);
    return t + line;
}

std::string netlist(const Network& n) {
    std::string t = "SYS\n";
    char line[128];
    int id = 0;
    for (const Part& p : n.parts) {
        const char* what = p.kind == 'R' ? "RES" : p.kind == 'L' ? "IND" : "CAP";
        const char* name = p.kind == 'R' ? "R" : p.kind == 'L' ? "L" : "C";
        std::snprintf(line, sizeof line, "%c%d: %s %d %d %s=%.6g\n", p.kind, id++, what, p.a, p.b, name, p.value);
        t += line;
    }
    std::snprintf(line, sizeof line, "NET: 2POR %d %d\nEND\n", n.in, n.out);
    return t + line + source(n.points);
}

// The same network for ngspice: a 1 V source behind 50 ohms at the input, 50 ohms at the output.
std::string spice_circuit(const Network& n) {
    std::string t = n.name + "\nVs in 0 AC 1\nRs in " + std::to_string(n.in) + " 50\n";
    char line[128];
    int id = 0;
    for (const Part& p : n.parts) {
        std::snprintf(line, sizeof line, "%c%d %d %d %.6g\n", p.kind, id++, p.a, p.b, p.value);
        t += line;
    }
    return t + "Rl " + std::to_string(n.out) + " 0 50\n";
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

struct Run {
    double analysis = 0;  // points per second through SysAnalysis
    double sparams = 0;   // points per second of the S-parameters alone
    int nodes = 0;
    double s21_analysis = 0, s21_network = 0;  // |S21| at the last point, stored and solved
};

Run sweep(const Network& n, const std::string& dir) {
    const std::string path = dir + "/" + n.name + ".ckt", text = netlist(n);
    Run r;
    // As the front end runs each analysis: fm_close (which deletes the results file of the
    // previous analysis), fm_open, SysParsing, SysAnalysis; the analysis is timed.
    std::vector<double> times;
    for (int round = 0; round < kRuns; ++round) {
        if (fm_close() != 0) fail("the results store did not close");
        if (fm_open(path.c_str()) != 0) fail("no results store");
        if (SysParsing(text.c_str(), path.c_str(), errors) != 0) fail(n.name + ": netlist refused");
        SysAnalysisCallbacks cb{no_progress, no_stop, errors};
        const auto t0 = std::chrono::steady_clock::now();
        if (SysAnalysis(&cb) != 1) fail(n.name + ": the analysis failed");
        times.push_back(since(t0));
    }
    auto* src = static_cast<RfSourceRecord*>(eng_names_find(NAMES_SOURCES, "SRC"));
    if (!src || src->nvars != 1 || src->vars[0].count != n.points) fail(n.name + ": not the source's points");
    r.analysis = n.points / median(times);
    FmProbeData b{};
    if (fm_read_probe("NET", "SRC", "SPARAME_TOTALS", n.points - 1, -1, &b) != 0 || b.count != 8)
        fail(n.name + ": no S-parameters stored");
    r.s21_analysis = std::hypot(b.values[4], b.values[5]);

    // The S-parameters alone over the same frequencies.
    auto* s = static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, "NET"));
    if (!s || !rf_prepare_system(s)) fail(n.name + ": system not prepared");
    r.nodes = s->nnodes;
    const double* f = src->vars[0].values;
    times.clear();
    for (int round = 0; round < kRuns; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        rf_begin_sweep();
        Cd sp[4];
        for (int i = 0; i < n.points; ++i)
            if (!rf_solve_point(s, f[i], 0) || !rf_port_sparams(s, sp)) fail(n.name + ": a point failed");
        times.push_back(since(t0));
        r.s21_network = std::hypot(sp[2].re, sp[2].im);
    }
    r.sparams = n.points / median(times);
    if (fm_close() != 0) fail("the results store did not close");
    return r;
}

int write_decks(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const Network& n : networks()) {
        std::ofstream out(dir + "/" + n.name + ".cir");
        out << spice_circuit(n);
        if (!out.flush()) fail("cannot write " + dir);
        std::printf("%s %d %.9g %.9g %d\n", n.name.c_str(), n.points, kF0, kF1, n.out);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2 && std::strcmp(argv[1], "--decks") == 0) return write_decks(argv[2]);
    const char* root = std::getenv("BRV_BENCH_DIR");
    const std::filesystem::path base = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    const std::string dir = (base / ("rfsweep_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    if (SysInitializeEngine(dir.c_str(), quiet) != 1) return 1;
    std::map<std::string, double> peers;
    const std::vector<std::string> only(argv + std::min(argc, 2), argv + argc);
    if (argc > 1 && std::strcmp(argv[1], "-") != 0) {
        std::ifstream in(argv[1]);
        std::string line;
        while (std::getline(in, line)) {
            char key[64];
            double v;
            if (std::sscanf(line.c_str(), "%63s %lf", key, &v) == 2) peers[key] = v;
        }
    }
    std::printf("RF sweeps of lumped networks from %.1f to %.1f GHz, medians of %d runs, %s, %ld cores\n", kF0 / 1e9,
                kF1 / 1e9, kRuns, bench_pinning().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("points/s; ratios above 1 mean we are faster\n");
    for (const Network& n : networks()) {
        if (!only.empty() && std::find(only.begin(), only.end(), n.name) == only.end()) continue;
        const double load = bench_load();
        const Run r = sweep(n, dir);
        std::printf("%-10s %5d nodes %5d points, load %.1f\n", n.name.c_str(), r.nodes, n.points, load);
        struct Row {
            const char* label;
            double ours;
            const char* peer;
            const char* peer_label;
        };
        const Row rows[] = {
            {"analysis (S and noise, stored)", r.analysis, "acnoise", "ngspice AC + noise, in memory"},
            {nullptr, r.analysis, "acnoise_save", "ngspice AC + noise, v(out) alone"},
            {nullptr, r.analysis, "acnoise_raw", "ngspice AC + noise, raw file"},
            {"S-parameters alone", r.sparams, "ac", "ngspice AC, in memory"},
            {nullptr, r.sparams, "ac_save", "ngspice AC, v(out) alone"},
            {nullptr, r.sparams, "ac_raw", "ngspice AC, raw file"},
        };
        for (const Row& row : rows) {
            if (row.label) std::printf("  %-32s %10.0f\n", row.label, row.ours);
            const std::string key = std::string(row.peer) + "_" + n.name;
            const auto it = peers.find(key);
            if (it == peers.end()) continue;
            std::printf("    %-30s %10.0f  ratio %.2f", row.peer_label, it->second, row.ours / it->second);
            const auto load = peers.find("load_" + key);
            if (load != peers.end()) std::printf("  (its load %.1f)", load->second);
            std::printf("\n");
        }
        const auto ref = peers.find("s21_" + n.name);
        std::printf("  |S21| at %.1f GHz: %.6g stored, %.6g solved", kF1 / 1e9, r.s21_analysis, r.s21_network);
        if (ref != peers.end()) std::printf(", %.6g by ngspice", ref->second);
        std::printf("\n");
    }
    SysCloseEngine();
    std::filesystem::remove_all(dir);
    return 0;
}
