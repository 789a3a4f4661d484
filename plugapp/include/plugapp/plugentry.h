#pragma once
// The library entry every plug-in gives the shell: "_AttachDll@0" links it (builds its
// template), and its unlink runs when the library is unloaded. At the end of the process the
// library's static objects may go before the unload runs; the sentinel, made with the entry,
// says whether they are still there, and the unlink is left out when they are not.
#include "plat/app.h"
#include "plat/export.h"

namespace plugkit {

// Keeps the plug-in's module and the application's main window in plugin_module() (once);
// true the first time.
bool RecordPluginModule();

}  // namespace plugkit

// AttachDll over the plug-in's link function, and its unlink at unload: once in a plug-in, at
// namespace scope of the file that defines both, which is the first the plug-in is linked from,
// so that the sentinel is made before the plug-in's other objects and goes after them.
#define PLUGKIT_ENTRY(link, unlink)                                 \
    BRV_C_API plat::DocTemplate* AttachDll() { return link(); }     \
    namespace {                                                     \
    bool g_pluginStaticsAlive = false;                              \
    struct PluginStaticsSentinel {                                  \
        PluginStaticsSentinel() { g_pluginStaticsAlive = true; }    \
        ~PluginStaticsSentinel() { g_pluginStaticsAlive = false; }  \
    } g_pluginStaticsSentinel;                                      \
    }                                                               \
    __attribute__((destructor)) static void DetachPluginLibrary() { \
        if (g_pluginStaticsAlive) unlink();                         \
    }
