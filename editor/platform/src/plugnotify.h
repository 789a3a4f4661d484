#pragma once
// The editors' side of the PluginNotify record (plugkit/plugnotify.h): the sender id they use and
// the records they send the project window.
#include <cstdint>

#include "plat/types.h"
#include "plugkit/plugnotify.h"

// The sender id of the editor's records (SENDER_SCHEMATIC unless the editor sets its own).
void set_notify_sender(std::intptr_t sender);
std::intptr_t notify_sender();

// The main window's property "Project" (or "ProjectCmdUI") when it names a live window.
plat::HWND project_window(const char* property = "Project");
// Sends the project window a record; its result word, or 0 when there is no project window.
std::intptr_t notify_project(plat::HWND from, std::intptr_t code, void* document, std::intptr_t argument = 0,
                             const char* text = nullptr, const char* property = "Project");
