// Writes and reads a schematic of 10 000 instances and 20 000 wires through the schematic
// editor's reader and writer and prints the times. Usage: bench_SchematicIO [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dbsch.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "rdschsym.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace fs = std::filesystem;

namespace {
const int kInstances = 10000, kColumns = 100;

// Every instance has a wire on each of its two pins, each wire its own net.
void generate(const fs::path& file) {
    std::ofstream sch(file);
    sch << "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n";
    for (int i = 0; i < kInstances; ++i) {
        int x = (i % kColumns) * 96, y = (i / kColumns) * 64;
        sch << "w " << x - 40 << " " << y + 4 << " 100 0 na" << i << " free " << x - 40 << " " << y << " " << x - 16
            << " " << y << " res.R#" << i << ".a\n";
        sch << "w " << x + 20 << " " << y + 4 << " 100 0 nb" << i << " res.R#" << i << ".b " << x + 16 << " " << y
            << " " << x + 40 << " " << y << " " << x + 40 << " " << y + 24 << " free\n";
    }
    sch << "[cell use]\n";
    for (int i = 0; i < kInstances; ++i) {
        int x = (i % kColumns) * 96, y = (i / kColumns) * 64;
        sch << "use res " << x << " " << y + 12 << " 100 0 R#" << i << "\nxform 0 " << x << " " << y << "\n";
        if (i % 10 == 0) sch << "p " << x << " " << y - 12 << " 50 0 -1 value:1k\n";
    }
    sch << "[comments]\n";
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    fs::path dir = fs::temp_directory_path() / ("bench_schio_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "res.sym") << "[symbol2]\nbbox -16 -8 16 8\nport -16 0 45 0 a symbol 0 -16 0 0\n"
                                      "port 16 0 45 0 b symbol 0 16 0 0\n[attributes]\np 0 12 50 0 -1 model:RES\n"
                                      "[layers]\nr 0 -8 -4 8 4\n";
    generate(dir / "in.sch");
    builtins_init();
    path_set_symbol_path(dir.c_str());
    undo_set_recording(false);
    ed_hooks().message = [](const char*) {};
    double best_read = 1e9, best_write = 1e9;
    for (int r = 0; r < runs; ++r) {
        db_free_design();
        ed_design = DesignState{};
        auto t0 = std::chrono::steady_clock::now();
        char* full = nullptr;
        const char* res = read_sch((dir / (r == 0 ? "in.sch" : "out.sch")).c_str(), &full, &ed_design.objects,
                                   &ed_design.props, &ed_design.comments, &ed_design.tools, 2);
        double tr = seconds_since(t0);
        nu_free(full);
        if (res != DB_DONE) {
            std::fprintf(stderr, "read failed: %s\n", res);
            return 1;
        }
        int instances = 0, wires = 0, attached = 0;
        for (DesignObject* o = ed_design.objects; o; o = o->next) {
            instances += o->type == OBJ_INSTANCE;
            wires += o->type == OBJ_WIRE;
            attached += o->type == OBJ_WIRE && (o->start_obj || o->end_obj);
        }
        t0 = std::chrono::steady_clock::now();
        const char* w = write_sch((dir / "out.sch").c_str(), &full, ed_design.comments, ed_design.tools,
                                  ed_design.objects, 0);
        double tw = seconds_since(t0);
        nu_free(full);
        if (w == WRITE_CANT_WRITE) {
            std::fprintf(stderr, "write failed: %s\n", write_error_text());
            return 1;
        }
        best_read = std::min(best_read, tr);
        best_write = std::min(best_write, tw);
        std::printf("run %d: %d instances, %d wires (%d attached): read %.3f s, write %.3f s\n", r + 1, instances,
                    wires, attached, tr, tw);
    }
    std::printf("best: read %.3f s, write %.3f s\n", best_read, best_write);
    db_free_design();
    builtins_free();
    fs::remove_all(dir);
    return 0;
}
