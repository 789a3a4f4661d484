/*
 * Sends a notification record to the window named by a property of the main window, stamped with
 * the current sender id. The send is synchronous, so the record can live on the stack and its
 * result word is read once the receiver returns.
 */
#include "plugnotify.h"

#include "edio.h"
#include "plat/app.h"

namespace {
std::intptr_t g_sender = SENDER_SCHEMATIC;
}  // namespace

void set_notify_sender(std::intptr_t sender) { g_sender = sender; }
std::intptr_t notify_sender() { return g_sender; }

plat::HWND project_window(const char* property) {
    plat::HWND main = plat::GetMainHwnd();
    auto* w = main ? static_cast<plat::HWND>(plat::GetProp(main, property)) : nullptr;
    return w && plat::IsWindow(w) ? w : nullptr;
}

std::intptr_t notify_project(plat::HWND from, std::intptr_t code, void* document, std::intptr_t argument,
                             const char* text, const char* property) {
    plat::HWND p = project_window(property);
    if (!p) return 0;
    PluginNotify n{from, g_sender, code, document, argument, text, 0, 0};
    plat::SendMessage(p, plat::WM_NOTIFY, 0, plat::LPARAM(&n));
    return n.result;
}
