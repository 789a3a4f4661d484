// Reads and writes schematics of 10 000 and 100 000 instances (two wires each) through the
// schematic editor's reader and writer, beside a raw read and write of the same bytes line by
// line, and the memory the read design takes beside the file's size (with how much the
// process grew, for comparison). Targets: within 10 times the raw read and write, under 4
// times the file size.
// Usage: bench_SchematicIO [runs]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbsch.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "rdschsym.h"
#include "schematic_gen.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace fs = std::filesystem;

namespace {


double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The bytes of the file read line by line, and written again line by line.
double raw_read(const fs::path& file) {
    auto t0 = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(file.c_str(), "r");
    char line[1024];
    std::size_t bytes = 0;
    while (std::fgets(line, sizeof line, f)) bytes += std::strlen(line);
    std::fclose(f);
    const double t = seconds_since(t0);
    return bytes ? t : -1;
}

double raw_write(const fs::path& from, const fs::path& to) {
    std::ifstream in(from);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
    auto t0 = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(to.c_str(), "w");
    for (const std::string& l : lines) std::fputs(l.c_str(), f);
    std::fclose(f);
    return seconds_since(t0);
}

// The heap's blocks in use and the editor allocator's pages of small blocks.
std::size_t heap_in_use() { return mallinfo2().uordblks + mallinfo2().hblkhd + nu_small_bytes(); }

// Bytes of the process in memory.
std::size_t resident() {
    long pages = 0, in_memory = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &in_memory) != 2) in_memory = 0;
        std::fclose(f);
    }
    return std::size_t(in_memory) * std::size_t(::sysconf(_SC_PAGESIZE));
}

bool run(const fs::path& dir, int instances, int runs) {
    const fs::path in = dir / "in.sch", out = dir / "out.sch";
    generate_schematic(in.string(), instances, -1);
    const double size = double(fs::file_size(in));
    double best_read = 1e9, best_write = 1e9, best_raw_read = 1e9, best_raw_write = 1e9, memory = 0, grown = 0;
    for (int r = 0; r < runs; ++r) {
        db_free_design();
        ed_design = DesignState{};
        const std::size_t heap0 = heap_in_use(), resident0 = resident();
        auto t0 = std::chrono::steady_clock::now();
        char* full = nullptr;
        const char* res = read_sch((r == 0 ? in : out).c_str(), &full, &ed_design.objects, &ed_design.props,
                                   &ed_design.comments, &ed_design.tools, 2);
        const double tr = seconds_since(t0);
        nu_free(full);
        if (res != DB_DONE) {
            std::fprintf(stderr, "read failed: %s\n", res);
            return false;
        }
        // The design alone: the reader's kept working lists are given back first.
        if (r == 0) {
            read_release_lists();
            memory = double(heap_in_use() - heap0);
            grown = double(resident() - resident0);
        }
        int count = 0;
        for (DesignObject* o = ed_design.objects; o; o = o->next) count += o->type == OBJ_INSTANCE;
        if (count != instances) {
            std::fprintf(stderr, "read %d instances of %d\n", count, instances);
            return false;
        }
        t0 = std::chrono::steady_clock::now();
        const char* w = write_sch(out.c_str(), &full, ed_design.comments, ed_design.tools, ed_design.objects, 0);
        const double tw = seconds_since(t0);
        nu_free(full);
        if (w == WRITE_CANT_WRITE) {
            std::fprintf(stderr, "write failed: %s\n", write_error_text());
            return false;
        }
        best_read = std::min(best_read, tr);
        best_write = std::min(best_write, tw);
        best_raw_read = std::min(best_raw_read, raw_read(in));
        best_raw_write = std::min(best_raw_write, raw_write(in, dir / "raw.sch"));
    }
    std::printf(
        "%6d instances, %.1f MB: read %.3f s (raw %.4f s, %.1f times; target 10), write %.3f s (raw %.4f s, "
        "%.1f times; target 10), design in memory %.1f times the file (target 4; the process grew by %.1f times)\n",
        instances, size / 1e6, best_read, best_raw_read, best_read / best_raw_read, best_write, best_raw_write,
        best_write / best_raw_write, memory / size, grown / size);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    fs::path dir = fs::temp_directory_path() / ("bench_schio_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "res.sym") << "[symbol2]\nbbox -16 -8 16 8\nport -16 0 45 0 a symbol 0 -16 0 0\n"
                                      "port 16 0 45 0 b symbol 0 16 0 0\n[attributes]\np 0 12 50 0 -1 model:RES\n"
                                      "[layers]\nr 0 -8 -4 8 4\n";
    builtins_init();
    if (const char* err = path_set_symbol_path(dir.c_str())) {
        std::fprintf(stderr, "%s\n", err);
        fs::remove_all(dir);
        return 1;
    }
    undo_set_recording(false);
    ed_hooks().message = [](const char*) {};
    bool ok = true;
    // Each size in a process of its own, so that the memory figure is that of one design.
    for (int n : {10000, 100000}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const bool done = run(dir, n, runs);
            std::fflush(stdout);
            std::_Exit(done ? 0 : 1);
        }
        int status = 1;
        waitpid(child, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    db_free_design();
    builtins_free();
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
