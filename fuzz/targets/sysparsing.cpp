// System netlists through the engine's exported parse step, as the front end hands them over:
// the engine started, its results store opened, the text parsed, everything closed again.
#include "engine_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ParseNetlist(fuzz::Text(data, size));
    return 0;
}
