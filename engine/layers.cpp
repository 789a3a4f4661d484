// The engine library's start-up of the layers above the core, in the order they build on each
// other. The core runs it from SysInitializeEngine once the element catalogue is built.
#include "blkinstall.h"
#include "enghooks.h"
#include "rfinstall.h"

namespace {
void start_layers() {
    rf_install();
    blk_install();
}
[[maybe_unused]] const bool kLayersHooked = (eng_set_layer_startup(start_layers), true);
}  // namespace
