// The time-domain blocks that read files, through a short analysis: sample files played by the
// file sources, and the permutation file of the interleavers. The input is the samples file,
// then a line "%%" and the permutation file; the first byte picks the system.
#include <string>

#include "engine_env.h"

namespace {
const char* const kSystems[] = {
    "F1: RFILESRC 1 F1 NSAMP=8 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n",
    "F1: CFILESRC 1 F1 NSAMP=8 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n",
    "F1: DFILESRC 1 F1 NSAMP=8 SAMPLE_RATE=1KHZ\nP: SP 1 NAME=X\n",
    "F1: RFILESRC 1 F1 NSAMP=8 SAMPLE_RATE=1KHZ\nI: INTLV 1 9 P BLOCK_SIZE=4 RANDOM_SEED=-1\nQ: SP 9 NAME=X\n",
    "F1: RFILESRC 1 F1 NSAMP=8 SAMPLE_RATE=1KHZ\nI: DEILV 1 9 P BLOCK_SIZE=4 RANDOM_SEED=-1\nQ: SP 9 NAME=X\n",
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find("\n%%\n");
    const std::string samples = rest.substr(0, cut);
    const std::string perm = cut == std::string::npos ? std::string() : rest.substr(cut + 4);
    fuzz::WriteFile("src.mat", reinterpret_cast<const uint8_t*>(samples.data()), samples.size());
    fuzz::WriteFile("perm.mat", reinterpret_cast<const uint8_t*>(perm.data()), perm.size());
    const std::string text = std::string("DAT\nF1: FILE=src.mat\nP: FILE=perm.mat\nEND\nSYS\n") +
                             kSystems[data[0] % (sizeof kSystems / sizeof kSystems[0])] + "SYS_NAME: S\nEND\n";
    fuzz::ParseNetlist(text, true);
    return 0;
}
