/*
 * Fills the plug-in's module record on demand, never replacing a handle already found.
 */
#include "plugapp/plugentry.h"

#include "plugapp/mixtmpl.h"

bool plugkit::RecordPluginModule() {
    PluginModule& m = plugin_module();
    const bool first = !m.instance;
    if (first) m.instance = plugin_own_module();
    if (!m.main_window) m.main_window = plat::GetMainHwnd();
    return first;
}
