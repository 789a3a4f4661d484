// Reads a generated system netlist of 100 000 lines and prints the lines read per second.
#include <chrono>
#include <cstdio>
#include <string>

#include "eqn.h"
#include "eqvars.h"
#include "netread.h"
#include "sysmsglist.h"

// Builds one netlist in memory, its lines ending in carriage return and line feed, and gives the
// same text to nl_read_netlist five times, keeping the shortest time. The text cycles through
// eight kinds of entry. Variables and equations are reset before each round and the message list
// is cleared after it, both outside the timed span.
int main() {
    std::string text;
    int lines = 0;
    auto add = [&](const std::string& s) {
        text += s;
        text += "\r\n";
        ++lines;
    };
    add("; generated netlist");
    // The count is tested only between entries, so the text can pass the limit: eight entries make
    // 14 lines, and the last one added, a four-line SYSTEM block, takes the count from 99998 to
    // 100002.
    for (int i = 0; lines < 100000; ++i) {
        switch (i % 8) {
        case 0: add("V" + std::to_string(i) + ": " + std::to_string(i % 97) + ".5GHZ ; a frequency"); break;
        // i - 1 is the index case 0 has just used, so W9 refers to V8, defined one line above it.
        case 1: add("W" + std::to_string(i) + ": (FREQ/2+V" + std::to_string(i - 1) + "*1E-3)"); break;
        case 2: add("! comment line"); break;
        case 3:
            add("OUTPUT");
            add("  GAIN P1 P2");
            add("END");
            break;
        case 4:
            add("TEMP: 25CEL");
            add("+ ; continued");
            break;
        case 5: add(""); break;
        case 6:
            add("SYSTEM");
            add("AMP 1 2 G=10DB NF=3DB");
            add("S" + std::to_string(i) + ": 2POR 1 2");
            add("END");
            break;
        default: add("P1: -30DBM"); break;
        }
    }
    if (!eq_startup()) return 1;
    const int rounds = 5;
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        eq_reset_variables();
        eq_free_equations();
        auto t0 = std::chrono::steady_clock::now();
        int errors = nl_read_netlist(text.c_str(), 0);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        if (s < best) best = s;
        if (errors) std::printf("unexpected parse errors: %d\n", errors);
        sys_msglist_clear();
    }
    std::printf("NetlistRead: %d lines, best of %d: %.4f s, %.0f lines/s\n", lines, rounds, best, lines / best);
    return 0;
}
