// SysParsing and SysCloseEngine on accepted system netlists of 10 000, 100 000 and 1 000 000
// lines (chains of two-port systems, each using the one before, and a source), as the front end
// calls them. Prints lines per second for each size beside the goal of three million, the time per
// line of each size over that of the smallest (flat when reading and freeing are linear), and the
// parse's time over that of a bare tokenizer cutting the same text into lines and fields (the
// least any reader does), with the machine's load.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "benchload.h"
#include "jqeng/jqeng.h"

namespace {

constexpr double kGoal = 3e6;

int g_messages = 0;
int count_messages(SysMessageList* list) {
    g_messages += list->count;
    return 0;
}

// Systems of five lines; every tenth uses the one before it as a nested two-port.
std::string netlist(int lines) {
    std::string t = "; generated netlist\nGAIN: 2\n";
    int n = 2, i = 0;
    while (n + 8 < lines) {
        t += "SYS\n";
        t += "A: TWO 1 2 MS21=GAIN NF=1DB\n";
        if (i % 10 == 9)
            t += "B: S" + std::to_string(i - 1) + " 2 3\n";
        else
            t += "B: TWO 2 3 MS21=0.5\n";
        t += "S" + std::to_string(i) + ": 2POR 1 3\n";
        t += "END\n";
        n += 5;
        ++i;
    }
    t += "SOURCE\nSRC: FREQ 1GHZ\nEND\n";
    return t;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

volatile long g_fields;

// The bare tokenizer: a copy of the text (the reader cuts its own), cut into lines and their lines
// into fields at blanks, tabs, colons and equals signs. Seconds of the best of `rounds`.
double tokenize(const std::string& text, int rounds) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        std::string copy = text;
        long fields = 0;
        for (char* p = copy.data(); *p;) {
            char* end = std::strchr(p, '\n');
            if (!end) end = p + std::strlen(p);
            *end = 0;
            for (char* q = p; *q;) {
                while (*q == ' ' || *q == '\t' || *q == ':' || *q == '=') ++q;
                if (!*q) break;
                ++fields;
                while (*q && *q != ' ' && *q != '\t' && *q != ':' && *q != '=') ++q;
            }
            p = end + (end < copy.data() + copy.size());
        }
        g_fields = fields;
        best = std::min(best, seconds(t0, std::chrono::steady_clock::now()));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto dir = std::filesystem::temp_directory_path() / ("brv_bench_parse_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "chain.ckt").string();
    double base_parse = 0, base_close = 0;
    int status = 0;
    std::vector<int> sizes{10000, 100000, 1000000};
    if (argc > 1) sizes.assign(1, std::atoi(argv[1]));  // one size, for profiling
    for (int lines : sizes) {
        const std::string text = netlist(lines);
        int counted = 0;
        for (char c : text) counted += c == '\n';
        double parse = 1e30, close = 1e30;
        const int rounds = lines >= 1000000 ? 1 : 3;
        for (int r = 0; r < rounds; ++r) {
            if (!SysInitializeEngine(dir.c_str(), count_messages)) return 1;
            if (fm_open(path.c_str()) != 0) return 1;
            g_messages = 0;
            auto t0 = std::chrono::steady_clock::now();
            int result = SysParsing(text.c_str(), path.c_str(), count_messages);
            auto t1 = std::chrono::steady_clock::now();
            if (result != 0 || g_messages != 0) {
                std::printf("the netlist of %d lines was not accepted (result %d, %d messages)\n", counted, result,
                            g_messages);
                status = 1;
            }
            if (fm_close() != 0) status = 1;
            auto t2 = std::chrono::steady_clock::now();
            SysCloseEngine();
            auto t3 = std::chrono::steady_clock::now();
            parse = std::min(parse, seconds(t0, t1));
            close = std::min(close, seconds(t2, t3));
        }
        const double bare = tokenize(text, 3);
        const double per_parse = parse / counted, per_close = close / counted;
        if (base_parse == 0) {
            base_parse = per_parse;
            base_close = per_close;
        }
        std::printf(
            "%8d lines: SysParsing %.3f s, %.2f M lines/s (%.2fx the goal of 3 M), time per line %.2fx, "
            "%.1f times the bare tokenizer (%.1f M lines/s); SysCloseEngine %.3f s, %.2f M lines/s (%.2fx), time per "
            "line %.2fx (%s)\n",
            counted, parse, counted / parse / 1e6, counted / parse / kGoal, per_parse / base_parse, parse / bare,
            counted / bare / 1e6, close, counted / close / 1e6, counted / close / kGoal, per_close / base_close,
            bench_load().c_str());
    }
    std::filesystem::remove_all(dir);
    return status;
}
