#pragma once
// Start-up of the editor core (its options, search lists, variables and handlers), the start-up
// files run on the first drawing canvas, the message output into the Program Messages pane and
// the Error Log, the status-pane echoes, the out-of-memory end and the clean-up at termination.
#include "edprogram.h"

// 0 when the editor is ready, 1 on failure. Installs the core's hooks and handlers.
[[nodiscard]] int editor_init(const char* command_line);
// Reads the options again and makes the start-up files run on the next canvas.
void editor_reparse_options();
// Frees what the core holds (the platform calls it at termination).
void editor_cleanup();
bool editor_initialised();

CanvasEventFn get_frame_event_handler();
CanvasEventFn get_canvas_event_handler();
CanvasPaintFn get_repaint_handler();

void init_canvas(Canvas* canvas);

bool startup_pending();
void run_startup_files();

void echo_position(int x, int y, int show);
void report_cursor();

// The message output of the core, line by line into the Program Messages pane (and for file
// errors into the Error Log). Where each line goes; the window layer sets it.
using OutputLineSink = void (*)(const char* line, bool error_log);
void set_output_sink(OutputLineSink sink);
void output_text(const char* text, bool error_log);
// Forgets the current line (tests).
void output_reset();

// The out-of-memory end: a changed design goes to the backup directory (under its base name, or
// the fallback, with the extension) through `save`, which reports what it wrote; then the
// editor's window goes.
using EmergencySave = void (*)(const char* file);
void emergency_end(EmergencySave save, const char* fallback_base, const char* extension);

// The editor's boxes as the core asks for them: MB_* style bits in, the editor's answers out.
int editor_box(const char* text, unsigned type);
// The same under another caption (null: the title); a null text shows the last printer failure.
int editor_box_captioned(const char* caption, const char* text, unsigned type);
