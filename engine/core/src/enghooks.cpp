#include "enghooks.h"

namespace {
EngElementServices g_services{};
}

void eng_set_element_services(const EngElementServices* services) {
  g_services = services ? *services : EngElementServices{};
}

const EngElementServices& eng_element_services() { return g_services; }
