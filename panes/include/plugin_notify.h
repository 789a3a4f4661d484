#pragma once
// The notification record that the shell, the tool panes, the editors and the front end send
// the project window (its window is the main window's "Project" property) with WM_NOTIFY,
// wParam 0. Eight pointer-sized words; senders fill the unused ones with zeros.
#include <cstdint>

#include "plat/types.h"

struct PluginNotify {
    plat::HWND sender = nullptr;  // the sending window
    std::intptr_t senderId = 0;   // one of the ids below
    std::intptr_t code = 0;
    void* document = nullptr;
    std::intptr_t intArg = 0;
    const char* text = nullptr;
    std::intptr_t spare = 0;
    std::intptr_t result = 0;  // written by the receiver
};

enum : int {
    PLUGIN_SENDER_PROJECT = 100,
    PLUGIN_SENDER_TOOLPANES = 101,
    PLUGIN_SENDER_SCHEMATIC = 105,
    PLUGIN_SENDER_SYMBOL = 110,
    PLUGIN_SENDER_FRONTEND = 145,
    PLUGIN_SENDER_SHELL = 225,
};
