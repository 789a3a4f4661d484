// Whole runs of the circuit netlister over a design the reading library reads (netlist_run.h).
#include "netlist_run.h"
#include "sch2yq.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::NetlistRun(Sch2YqMain, "sch2yq", data, size);
}
