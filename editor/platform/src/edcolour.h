#pragma once
// The editor's colours on the layer: colour files (".col": the 22 colours of the colour table,
// one line of red, green and blue each), the chooser's sixteen custom colours kept in the
// editor's settings file, and the colour dialog over the table.
#include <string>

#include "edio.h"

constexpr int IO_COLOUR_COUNT = 22;

enum { COLOUR_FILE_READ = 0, COLOUR_FILE_BAD = 1, COLOUR_FILE_MISSING = 2 };
// Reads up to 22 lines into the table from entry 0 on; a file that ends early changes only the
// entries it holds. The name is searched with the extension ".col" along the command-file list;
// *full (when given) receives a new block with the full name (free with nu_free).
[[nodiscard]] int color_file_read(const char* name, char** full, ColourRecord* table);
// 1 when all 22 lines were saved. Without a name the file is the program's ".col" in the
// directory that `controldir` chooses (the current one, "~" or "~p3/kvd/lib").
[[nodiscard]] int color_file_write(const char* name, const ColourRecord* table);
// The file color_file_write writes for a name (or none): the name as given, its folders found.
std::string color_file_target(const char* name);
// The default colour file's name: the program name with ".col".
const char* color_file_default_name();

// Section "CustomColorSet", keys "CustomColor1" to "CustomColor16" (a missing key reads 0).
void read_custom_colours(plat::COLORREF custom[16]);
[[nodiscard]] int write_custom_colours(const plat::COLORREF custom[16]);

// The colour dialog: 1 when it ended with its save button (the table then holds the new
// colours, and the colour file in `directory` has been written), 0 when it was closed.
int io_choose_colour(Canvas* canvas, ColourRecord* table, const char* directory);
// The background of the current view canvas (a colour table index); any other canvas is left as
// it is.
void io_set_canvas_background(Canvas* canvas, int colour);

// The named entries of the dialog's list: 15 of the 22, with their table index.
struct NamedColour {
    const char* name;
    int index;
};
extern const NamedColour kNamedColours[15];
