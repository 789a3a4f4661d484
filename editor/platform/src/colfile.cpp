// Colour files (".col": one "red, green, blue," line for each of the 22 table entries) and the
// background of the view canvas.
#include <cstdio>

#include "edio.h"
#include "edmem.h"
#include "edpath.h"
#include "edutil.h"

using namespace plat;

int color_file_read(const char* name, char** full, ColourRecord* table) {
    static const char* const kExt[] = {".col", nullptr};
    char** dirs = path_list_copy(&path_k_list);
    std::FILE* f = path_open(name, kExt, "r", dirs, full);
    free_array(dirs);
    if (!f) return 2;
    int result = 0;
    for (int i = 0; i < 22; ++i) {
        int r = 0, g = 0, b = 0;
        if (std::fscanf(f, " %d, %d, %d,", &r, &g, &b) != 3) {
            result = std::feof(f) ? 0 : 1;
            break;
        }
        table[i] = ColourRecord{r, g, b};
    }
    std::fclose(f);
    return result;
}

// The colour dialog is not in this layer yet: it ends as if closed.
int io_choose_colour(Canvas*, ColourRecord*) { return 0; }

void io_set_canvas_background(Canvas* canvas, int colour) {
    if (canvas && canvas == io_view_canvas()) io_set_background(canvas, colour);
}
