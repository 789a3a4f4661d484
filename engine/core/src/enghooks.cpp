#include "enghooks.h"

namespace {
EngElementServices g_services{};
}

void eng_set_element_services(const EngElementServices* services) {
    g_services = services ? *services : EngElementServices{};
}

const EngElementServices& eng_element_services() { return g_services; }

namespace {
// Constant-initialised, so that a start-up set while the program loads is never overwritten.
void (*g_layer_startup)() = nullptr;
}  // namespace

void eng_set_layer_startup(void (*startup)()) { g_layer_startup = startup; }

void eng_start_layers() {
    if (g_layer_startup) g_layer_startup();
}
