#pragma once
// The editor as a program, as its commands see it: its name and title, the options file it
// read, the frame and drawing canvas it works in, the bell of a command, and the text-file line
// reader of its start-up and command files.
#include <cstddef>
#include <cstdio>

#include "edio.h"

// The editor's program name (its options in "cad.rc" and its start-up file) and its title;
// another editor built on the core sets its own before editor_init.
extern const char* ED_PROGRAM;  // "durodid"
extern const char* ED_TITLE;    // "Brevinor Schematic Editor"

// The "cad.rc" the options came from at start-up, later the one ":writepath" wrote; or null.
const char* options_file();
void set_options_file(const char* path);

void set_frame_context(Canvas* canvas);
void set_canvas_context(Canvas* canvas);
Canvas* frame_context();
Canvas* canvas_context();

// One line of a text file (lines of any length; CR and LF removed), or null at its end.
enum { READ_SKIP_BLANK = 1, READ_TRIM = 2 };
[[nodiscard]] char* read_text_line(std::FILE* file, int flags, int* line_counter, std::size_t* length);

// The bell of the messages sounds at most once in a command, from the start of its command
// line or of the user's action that began it to the start of the next: a command that warns of
// many things rings once, and every warning line is still written.
void bell_command_begins();
// True the first time in a command only: whether a bell asked for now is to sound.
bool bell_first_in_command();

// Forgets the frame and the options file (editor end).
void program_reset();
