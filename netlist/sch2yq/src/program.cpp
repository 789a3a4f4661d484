// sch2yq as a program, as the schematic editor starts it: the run's result is also the exit
// status (0 clean, the message count up to 254, 255 for a failed run).
#include "sch2yq.h"
#include "plat/savefile.h"

int main(int argc, char** argv) {
    // A file-size limit fails a write, which is reported, instead of killing the program.
    plat::IgnoreFileSizeSignal();
    const int r = Sch2YqMain(argc, argv);
    return r < 0 ? 255 : r > 254 ? 254 : r;
}
