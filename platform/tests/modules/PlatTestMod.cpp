// A small module for the loader tests.
#include "plat/export.h"

namespace {
int g_attached = 0;
}

BRV_C_API void* AttachDll() {
    ++g_attached;
    return &g_attached;
}

BRV_C_API int PlatTestAdd(int a, int b) { return a + b; }

BRV_C_API const char* PlatTestName() { return "PlatTestMod"; }
