// Makes the seed corpus of the results-store fuzz target: the results files of a few small
// analyses, as the engine writes them. Run by hand: make_results_seeds OUTPUT_FOLDER.
#include <cstdio>
#include <filesystem>
#include <string>

#include "jqeng/jqeng.h"

namespace {

int quiet(SysMessageList*) { return 0; }
int no_progress(const char*, const char*, const char*, const char*, const char*, double, const char*) { return 0; }
int no_stop() { return 0; }

const char* const kNetlists[][2] = {
    {"swept",
     "K: 2\nA: 1\nSYS\nC: RCONST 1 CONSTANT=(K*A) NSAMP=4 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n"
     "R: RMSP 1 NAME=RM\nSYS_NAME: S\nEND\nSWEEP\nSW: K 1 2 A 10 20\nEND\n"},
    {"single", "SYS\nC: RCONST 1 CONSTANT=3 NSAMP=8 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\nSYS_NAME: S\nEND\n"},
    {"rf_one_point", "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nC: 2POR 1 2\nEND\nSOURCE\nONE: FREQ 1GHZ\nEND\n"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_results_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1], work = std::filesystem::temp_directory_path() / "brv_results_seeds";
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(work);
    const std::string net = (work / "design.ckt").string();
    SysAnalysisCallbacks cb{no_progress, no_stop, quiet};
    for (const auto& n : kNetlists) {
        if (SysInitializeEngine(work.c_str(), quiet) && fm_open(net.c_str()) == 0 &&
            SysParsing(n[1], net.c_str(), quiet) == 0 && SysAnalysis(&cb) == 1 && fm_closer() == 0) {
            std::filesystem::copy_file(work / "design.sig", out / n[0],
                                       std::filesystem::copy_options::overwrite_existing);
            std::printf("%s: %ju bytes\n", n[0], static_cast<uintmax_t>(std::filesystem::file_size(out / n[0])));
        } else {
            std::fprintf(stderr, "%s: the analysis failed\n", n[0]);
            (void)fm_close();  // the failed results go
        }
        SysCloseEngine();
    }
    std::filesystem::remove_all(work);
    return 0;
}
