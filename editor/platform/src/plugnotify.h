#pragma once
// The notification record by which the project manager drives an editor view and the editors
// report back to the project window (WM_NOTIFY, wParam 0, lParam the record).
#include <cstdint>

#include "plat/types.h"

struct PluginNotify {
    plat::HWND window;
    std::intptr_t sender;
    std::intptr_t code;
    void* document;
    std::intptr_t argument;
    const char* text;
    std::intptr_t spare;
    std::intptr_t result;
};

enum : std::intptr_t {
    SENDER_PROJECT = 100,
    SENDER_TOOLPANES = 101,
    SENDER_SCHEMATIC = 105,
    SENDER_SYMBOL = 110,
    SENDER_FRONT_END = 145,
    SENDER_SHELL_PANES = 225
};

// The sender id of the editor's records (SENDER_SCHEMATIC unless the editor sets its own).
void set_notify_sender(std::intptr_t sender);
std::intptr_t notify_sender();

// The main window's property "Project" (or "ProjectCmdUI") when it names a live window.
plat::HWND project_window(const char* property = "Project");
// Sends the project window a record; its result word, or 0 when there is no project window.
std::intptr_t notify_project(plat::HWND from, std::intptr_t code, void* document, std::intptr_t argument = 0,
                             const char* text = nullptr, const char* property = "Project");
