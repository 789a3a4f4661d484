#pragma once
// The record the libraries of the suite send one another with WM_NOTIFY (wParam 0, lParam the
// record): the project window hears the shell, the tool panes, the editors and the front end
// through it, and drives their views with it. Eight pointer-sized words; a sender leaves the
// words it does not use zero, and the receiver writes its answer into the result word.
#include <cstddef>
#include <cstdint>

#include "plat/types.h"
#include "plugkit/plugmsg.h"

struct PluginNotify {
    plat::HWND window = nullptr;  // the sending window
    std::intptr_t sender = 0;     // a SENDER_ id
    std::intptr_t code = 0;       // a PN_ code
    void* document = nullptr;
    std::intptr_t argument = 0;
    const char* text = nullptr;
    std::intptr_t spare = 0;
    std::intptr_t result = 0;
};

static_assert(sizeof(PluginNotify) == 8 * sizeof(void*));
static_assert(offsetof(PluginNotify, window) == 0 * sizeof(void*));
static_assert(offsetof(PluginNotify, sender) == 1 * sizeof(void*));
static_assert(offsetof(PluginNotify, code) == 2 * sizeof(void*));
static_assert(offsetof(PluginNotify, document) == 3 * sizeof(void*));
static_assert(offsetof(PluginNotify, argument) == 4 * sizeof(void*));
static_assert(offsetof(PluginNotify, text) == 5 * sizeof(void*));
static_assert(offsetof(PluginNotify, spare) == 6 * sizeof(void*));
static_assert(offsetof(PluginNotify, result) == 7 * sizeof(void*));

// The senders whose records the views of the editors take; every other record goes the class
// library's way.
inline bool ViewAcceptsSender(std::intptr_t sender) {
    for (std::intptr_t s :
         {SENDER_PROJECT, SENDER_TOOLPANES, SENDER_SCHEMATIC, SENDER_SYMBOL, SENDER_RESERVED_115, SENDER_RESERVED_125,
          SENDER_RESERVED_130, SENDER_SIMULATOR_140, SENDER_FRONT_END, SENDER_OPEN_QUERY, SENDER_SHELL_PANES})
        if (sender == s) return true;
    return false;
}

// The codes after which an editor's view brings its canvas forward: the document opened, closed,
// saved, edited, updated or activated, the Smith tool toggled, an element selected.
inline bool NoticeBringsCanvasForward(std::intptr_t code) {
    for (std::intptr_t c : {PN_OPENED, PN_CLOSED, PN_SAVED, PN_EDITING, PN_UPDATE, PN_SMITH_TOOL, PN_UPDATE_FILE,
                            PN_ACTIVATE, PN_SELECT_ELEMENT})
        if (code == c) return true;
    return false;
}
