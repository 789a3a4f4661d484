// Whole runs of the system netlister over a design the reading library reads (netlist_run.h).
#include "netlist_run.h"
#include "sch2wz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::NetlistRun(Sch2WzMain, "sch2wz", data, size);
}
