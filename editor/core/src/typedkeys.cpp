/*
 * Turns keys into commands and pans the view. pan_key translates a navigation key or digit into
 * arguments for cm_pan, which shifts the extents it gets from the hooks, hands them back and
 * redraws. command_key acts on the first character and passes what it does not know to
 * run_commands; a line entered after ":" is kept so that "." can run it again. Hooks may be unset
 * and are tested before use.
 */
#include "typedkeys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmedit.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstring.h"
#include "variables.h"

namespace {
char* g_last_typed = nullptr;

void remember_typed(const char* line) {
    // Copied before the old line is freed, so the argument may point into the old one.
    char* copy = string_dup(line);
    nu_free(g_last_typed);
    g_last_typed = copy;
}

// Moves one edge by the shift, held within the limit; false when the limit cut the shift.
bool shift_within(int& low, int& high, int shift, int limit) {
    bool cut = false;
    // Both edges move by the same reduced shift, which keeps the size of the view: with high at
    // 31900, a shift of 200 and a limit of 32000, they move by 100.
    if (shift > 0 && high + long(shift) > limit) {
        shift = limit - high;
        cut = true;
    } else if (shift < 0 && low + long(shift) < -limit) {
        shift = -limit - low;
        cut = true;
    }
    low += shift;
    high += shift;
    return !cut;
}
}  // namespace

void cm_pan(const char* args) {
    char first[64] = "";
    nth_word(args, 0, first, sizeof first);
    string_toupper(first);
    if (!first[0] || first[0] == 'C' || first[0] == 'P') {
        if (ed_hooks().rzoom) ed_hooks().rzoom(first[0] == 'P' ? "1 P" : "1 C");
        return;
    }
    // A fraction of the view's width or height: 0.25 moves a view 1000 wide by 250. A numeric
    // second word replaces the variable.
    float amount = ed_vars.panamount;
    char second[64];
    if (nth_word(args, 1, second, sizeof second)) {
        float v = 0;
        if (std::sscanf(second, "%f", &v) == 1) amount = v;
    }
    EdExtents e = ed_hooks().get_extents ? ed_hooks().get_extents() : EdExtents{};
    int dx = int(float(e.right - e.left) * amount);
    int dy = int(float(e.top - e.bottom) * amount);
    // The letters are looked for anywhere in the word, so "ur" pans up and right at once.
    if (std::strchr(first, 'R')) {
        if (!shift_within(e.left, e.right, dx, 32000)) message_out("\nCannot pan right any further");
    } else if (std::strchr(first, 'L')) {
        if (!shift_within(e.left, e.right, -dx, 32000)) message_out("\nCannot pan left any further");
    }
    if (std::strchr(first, 'U')) {
        if (!shift_within(e.bottom, e.top, dy, 32000)) message_out("\nCannot pan up any further");
    } else if (std::strchr(first, 'D')) {
        if (!shift_within(e.bottom, e.top, -dy, 32000)) message_out("\nCannot pan down any further");
    }
    if (ed_hooks().set_extents) ed_hooks().set_extents(e);
    if (ed_hooks().redraw_view) ed_hooks().redraw_view();
}

int pan_key(int key, int digits_only) {
    // Navigation keys: Home 7, Up 8, Page Up 9, Left 10, Clear 11, Right 12, End 13, Down 14,
    // Page Down 15 (with or without the navigation bit); their digit twins of the keypad.
    static const char kDigitFor[] = "789456123";
    int slot = -1;
    if (key >= '0' && key <= '9') {
        const char* at = std::strchr(kDigitFor, key);
        // The digit 0 has no place in the list and is left to the caller.
        if (!at) return 0;
        slot = int(at - kDigitFor);
    } else {
        if (digits_only) return 0;
        int code = key & 0xff;
        if ((key & ~0x1ff) != 0 || code < 7 || code > 15) return 0;
        slot = code - 7;
    }
    static const char* const kArgs[] = {"left %f", "up",       "up %f", "left",   nullptr,
                                        "right",   "right %f", "down",  "down %f"};
    // The middle key, 5 or Clear, zooms instead, and counts as handled even while the editor is
    // locked.
    if (!kArgs[slot]) {
        if (!ed_locked() && ed_hooks().zoom) ed_hooks().zoom(".99");
        return 1;
    }
    char buf[64];
    // Only entries with %f use the number, so Up pans by panamount and Page Up by twice that.
    std::snprintf(buf, sizeof buf, kArgs[slot], double(ed_vars.panamount) * 2.0);
    cm_pan(buf);
    return 1;
}

int command_key(const char* typed) {
    switch (typed[0]) {
    case 8:
    case 27:
    case 127: message_out("\a"); break;
    case 13: message_out("\n"); break;
    case ' ': repeat_last_command(); break;
    case '.':
        if (g_last_typed) {
            std::string line = g_last_typed;
            run_commands(line.c_str());
        }
        break;
    case ':':
        if (ed_hooks().ask_text) {
            ed_hooks().ask_text(
                "", "", nullptr,
                [](const char* answer) {
                    if (!answer) return;
                    std::string line = answer;
                    // A line of one character is run but not remembered, so "." still repeats the
                    // longer one before it.
                    if (line.size() > 1) remember_typed(line.c_str());
                    run_commands(line.c_str());
                },
                nullptr);
        }
        if (ed_hooks().char_echo) ed_hooks().char_echo(":");
        break;
    default: run_commands(typed); break;
    }
    return 1;
}

void command_keys_reset() {
    nu_free(g_last_typed);
    g_last_typed = nullptr;
}
