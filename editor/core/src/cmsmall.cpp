/*
 * Carries out short commands that mostly pass their argument to one routine and print the outcome.
 * ":delpathdir" and ":transferfocus" ask for a missing argument and give themselves as the
 * callback, so the answer runs the command again from its start.
 */
#include "cmsmall.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmedit.h"
#include "cmload.h"
#include "dbsch.h"
#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edstring.h"
#include "edutil.h"
#include "plat/clock.h"
#include "plat/msgbox.h"

namespace {

void quit_step(const char*) {
    ed_design.modified = 0;
    io_printer_free();
}

void toolbar_box(const char* text) { ed_captioned_box("Toolbar Error", text, plat::MB_OK | plat::MB_ICONEXCLAMATION); }

// Blocks without handling input until the tick clock has moved on by ms.
void wait_ms(plat::DWORD ms) {
    // Subtracting unsigned ticks stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is
    // 0x20, or 32 ms.
    const plat::DWORD start = plat::GetTickCount();
    while (plat::GetTickCount() - start < ms) plat::Sleep(1);
}

}  // namespace

std::string argument_word(const char* args) {
    // The quotes keep nth_word from splitting at blanks, so "/lib/my parts" stays one directory
    // name. Null gives an empty word.
    const std::string quoted = std::string("\"") + (args ? args : "") + "\"";
    char* w = nth_word(quoted.c_str(), 0, nullptr, 0);
    std::string out = w ? w : "";
    nu_free(w);
    return out;
}

void cm_path(const char* args) {
    if (args && *args) {
        // A null result means the path was accepted; otherwise it is the error text to show.
        if (const char* err = path_set_symbol_path(args)) {
            message_outf("\n%s", err);
            return;
        }
        message_out("\nSearch path updated");
        return;
    }
    char** dirs = path_list_copy(&path_symbol_list);
    char* joined = path_list_join(dirs);
    message_out("\n");
    message_out(joined ? joined : "");
    nu_free(joined);
    free_array(dirs);
}

void cm_delpathdir(const char* args) {
    if (!args || !*args) {
        ask_text(
            "Enter name of directory to be deleted: ", nullptr, "\n\aCommand aborted",
            [](const char* a) { cm_delpathdir(a); }, nullptr);
        return;
    }
    const std::string dir = argument_word(args);
    if (path_list_remove(&path_symbol_list, dir.c_str()))
        message_out("\nSearch path updated");
    else
        message_outf("\nDirectory `%s' is not on the search path", dir.c_str());
}

void cm_pwd(const char*) {
    char* here = nullptr;
    path_canon(".", nullptr, &here, 0);
    message_outf("\nCurrent working directory is: %s", here ? here : ".");
    nu_free(here);
}

void cm_echo(const char* args) {
    message_out("\n");
    message_out(args ? args : "");
}

void cm_sleep(const char* args) {
    char* end = nullptr;
    const double seconds = std::strtod(args ? args : "", &end);
    // The first test catches text that doesn't start with a number. The second is written as a
    // negation so that NaN is refused too, along with zero, negatives and a null argument, which
    // reads as 0.
    if (end == args || !(seconds > 0)) return;
    // Seconds and fraction are waited for separately: 2.25 gives 2000 ms and then 250 ms.
    const double whole = static_cast<double>(static_cast<long long>(seconds));
    wait_ms(plat::DWORD(whole * 1000));
    wait_ms(plat::DWORD((seconds - whole) * 1000));
}

void cm_toolbar(const char* args) {
    int index = 0;
    char word[20] = "";
    // The width 19 leaves room for the terminator. With an index alone the word stays empty and
    // matches no option.
    const int n = std::sscanf(args ? args : "", "%d %19s", &index, word);
    if (n < 1 || index < 0) {
        toolbar_box("Invalid toolbar index");
        return;
    }
    bool known = false;
    for (const char* option : {"none", "child", "horizontal", "vertical", "customize"})
        known = known || string_cmpi(word, option) == 0;
    toolbar_box(known ? "Failed to create Toolbar" : "Invalid toolbar option");
}

void cm_transferfocus(const char* args) {
    const char* p = args ? args : "";
    if (!*p) {
        ask_text(
            "\aPlease enter name of window: ", nullptr, "\n\aCommand aborted",
            [](const char* a) { cm_transferfocus(a); }, nullptr);
        return;
    }
    while (*p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r' || *p == ' ') ++p;
    const int r = io_transfer_focus(frame_context(), p);
    if (r == 1) return;
    message_outf("\n'%s'%s", p, r >= 2 ? ": Ambiguous window name" : ": No such window");
}

void cm_quit(const char*) {
    // Unsaved changes put quit_step off: it is handed to save_changes_then instead of being run
    // here.
    if (ed_design.modified)
        save_changes_then(quit_step, "", nullptr);
    else
        quit_step("");
}
