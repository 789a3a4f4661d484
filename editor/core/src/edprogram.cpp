/*
 * Holds the editor's names, its options file path, its frame and canvas, and the once-per-command
 * bell flag. The two context setters also pass the canvas to the io layer, so both sides stay in
 * step as long as changes go through them.
 */
#include "edprogram.h"

#include <cstring>
#include <string>
#include <utility>

#include "dbsch.h"
#include "edutil.h"

const char* ED_PROGRAM = "durodid";
const char* ED_TITLE = "Brevinor Schematic Editor";

namespace {

Canvas* g_frame = nullptr;
std::string g_rc_file;     // the options file read at start-up, later the one ":writepath" wrote
bool g_bell_rung = false;  // in the current command

bool is_white(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

const char* options_file() { return g_rc_file.empty() ? nullptr : g_rc_file.c_str(); }
void set_options_file(const char* path) { g_rc_file = path ? path : ""; }

void set_frame_context(Canvas* canvas) {
    g_frame = canvas;
    io_set_frame_canvas(canvas);
}

void set_canvas_context(Canvas* canvas) {
    ed_design.canvas = canvas;
    io_set_view_canvas(canvas);
}

Canvas* frame_context() { return g_frame; }
Canvas* canvas_context() { return static_cast<Canvas*>(ed_design.canvas); }

// The counter also counts skipped blank lines, so it matches the line's place in the file.
// READ_SKIP_BLANK strips leading white space too, so the result may point inside the line that was
// read.
char* read_text_line(std::FILE* file, int flags, int* counter, std::size_t* length) {
    for (;;) {
        std::size_t n = 0;
        char* line = ugetline(file, UGETLINE_STRIP, &n);
        if (!line) return nullptr;
        if (counter) ++*counter;
        char* p = line;
        if (flags & READ_SKIP_BLANK) {
            while (*p && is_white(*p)) ++p;
            if (!*p) continue;
        }
        std::size_t len = std::strlen(p);
        // Trimming stops at one character, so a line of blanks read without READ_SKIP_BLANK keeps
        // its first.
        if (flags & READ_TRIM)
            while (len > 1 && is_white(p[len - 1])) p[--len] = 0;
        if (length) *length = len;
        return p;
    }
}

void bell_command_begins() { g_bell_rung = false; }

bool bell_first_in_command() { return !std::exchange(g_bell_rung, true); }

void program_reset() {
    g_frame = nullptr;
    g_rc_file.clear();
}
