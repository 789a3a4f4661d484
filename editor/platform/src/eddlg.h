#pragma once
// The text-style and line-style dialogs of the editors' window layer. The text-style dialog
// exchanges a request that the caller fills before it opens and reads after it closes; the
// line-style dialog a pattern index and a colour.
#include <string>
#include <vector>

#include "edio.h"

struct TextStyleRequest {
    std::vector<std::string> lines;  // one for a label, the lines of a note; the edited ones after OK
    int rotation = 0;                // 0 to 3
    int justification = 0;           // 0 to 14
    int size = 100;
    int size_min = 1, size_max = 10000;  // the size's range (the core's `textsize` limits)
    std::string caption;                 // of the box that asks for a note's text
    // After OK: the ":modtext" arguments of what changed ("1 Normal", "2 BASELEFT"), or empty;
    // the scale ("3 120") always.
    std::string rotation_text, justification_text, size_text;
};
TextStyleRequest& io_text_request();

enum { TEXT_FORM_LABEL = 1, TEXT_FORM_NOTE = 2 };
// 1 after OK, 0 after Cancel (or a form it does not know).
int io_text_dialog(Canvas* canvas, int form);

// The rotation and justification words of the text-style dialog, by index, and the names the
// lists show for the justifications.
const char* io_rotation_word(int index);
const char* io_justification_word(int index);
const char* io_justification_name(int index);

// A line's pattern (mode 0: eight patterns; another mode: four widths; -555: no pattern
// choice) and colour; 2 when either changed (the result colour then holds the choice), else
// 1. Mode 2 copies the result colour into the colour without a dialog.
int io_line_style_dialog(Canvas* canvas, int* style, ColourRecord* colour, int mode, ColourRecord* result);
