/*
 * Prints the design, copies the view to the clipboard and edits the colours and line width the
 * views are drawn with. The drawing commands get a canvas from the io layer, let
 * display_design_area fill it and then hand it back. Colours live in one shared table,
 * colour_table(): printing swaps a black-on-white table in for the length of the drawing, while
 * the colour commands change the shared table and then reload and redraw the views. Commands that
 * lack a file name ask for it and run again with the answer.
 */
#include "cmplot.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cmedit.h"
#include "cmsmall.h"
#include "cmview.h"
#include "colourtab.h"
#include "edcolour.h"
#include "dbutil.h"
#include "display.h"
#include "eddlg.h"
#include "edinput.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "plat/msgbox.h"
#include "variables.h"

namespace {

// Paper is white and everything on it black.
const ColourRecord* print_colours() {
    // Filled once, on the first call; being static, the table stays valid for as long as the io
    // layer holds the pointer.
    static ColourRecord table[COLOUR_TABLE_SIZE];
    static const bool filled = [] {
        table[0] = ColourRecord{255, 255, 255};
        for (int i = 1; i < COLOUR_TABLE_SIZE; ++i) table[i] = ColourRecord{0, 0, 0};
        return true;
    }();
    (void)filled;
    return table;
}

// The box whose text is the reason of the last printer failure.
void printer_box() { ed_captioned_box(nullptr, nullptr, plat::MB_OK | plat::MB_ICONEXCLAMATION); }

// The colours of the table on every view.
void apply_colours() {
    io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
    io_set_canvas_background(canvas_context(), 0);
    io_redraw_all_views(canvas_context());
}

// Non-empty only while cm_color has the colour dialog open; colour_directory() turns empty into
// null.
std::string g_colour_dir;

// The colour index ":linestyle" edits for an object, or -1.
int line_colour_index(const DesignObject* o) {
    switch (o->type) {
    case OBJ_WIRE: return COL_WIRE;
    case OBJ_INSTANCE: return is_connector(o) ? COL_CONNECTOR : COL_SYMBOL;
    case OBJ_NOTE: return COL_NOTE;
    case OBJ_TEXT: return COL_STRING;
    default: return -1;
    }
}

}  // namespace

void cm_plot(const char*) {
    const std::string title = ed_vars.basename ? std::string(ED_TITLE) + " - " + ed_vars.basename + ".sch"
                                               : std::string(ED_TITLE) + " - (Untitled)";
    Canvas* frame = frame_context();
    Canvas* printer = io_print_start(frame, title.substr(0, 1023).c_str());
    if (!printer) {
        printer_box();
        return;
    }
    // Getting the frame's own canvas back means there is no print job, so nothing is drawn or
    // ended.
    if (printer == frame) return;
    DbBox b{};
    // A design without extents draws nothing, but the job that was started must still be ended
    // below.
    if (design_extents(&b.x1, &b.y1, &b.x2, &b.y2)) {
        zoom_window(printer, &b.x1, &b.y1, &b.x2, &b.y2);
        io_set_extents(printer, b.x1, b.y1, b.x2, b.y2);
        // The loaded table is shared with the views, so the normal one has to go back in as soon
        // as the page is drawn.
        io_load_colour_table(print_colours(), COLOUR_TABLE_SIZE);
        display_design_area(printer, b.x1, b.y1, b.x2, b.y2);
        io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
    }
    if (!io_print_end(printer)) printer_box();
}

void cm_setupplotter(const char*) {
    if (io_print_setup(frame_context()) == -1) printer_box();
}

void cm_copyclip(const char*) {
    Canvas* c = canvas_context();
    if (!c) return;
    int w = 0, h = 0, l = 0, b = 0, r = 0, t = 0;
    io_get_window_size(c, &w, &h);
    io_get_extents(c, &l, &b, &r, &t);
    // The copy has the window's pixel size and extents, so it shows exactly the part of the design
    // now in view.
    Canvas* clip = io_create_clip_canvas(c, w, h, l, b, r, t);
    if (!clip) return;
    display_design_area(clip, l, b, r, t);
    io_set_clipboard_bitmap(frame_context(), clip);
    io_delete_dc(clip);
}

void cm_color(const char*) {
    static const char* const kDirs[] = {".", "~", "~p3/kvd/lib/"};
    // controldir indexes kDirs, so a value outside 0 to 2 must stop here.
    if (ed_vars.controldir < 0 || ed_vars.controldir > 2) return;
    char* dir = nullptr;
    path_canon(kDirs[ed_vars.controldir], nullptr, &dir, 0);
    g_colour_dir = dir ? dir : "";
    nu_free(dir);
    const int r = io_choose_colour(frame_context(), colour_table(), colour_directory());
    g_colour_dir.clear();
    // Bit 0 of the result is the acceptance; without it the views are left alone.
    if (!(r & 1)) {
        message_out("\n\aCommand aborted");
        return;
    }
    apply_colours();
}

const char* colour_directory() { return g_colour_dir.empty() ? nullptr : g_colour_dir.c_str(); }

void cm_cload(const char* args) {
    if (!args || !*args) {
        ask_text(
            "\aFile name? ", nullptr, "\n\aCommand aborted", [](const char* a) { cm_cload(a); }, nullptr);
        return;
    }
    const std::string name = argument_word(args);
    char* full = nullptr;
    // Cleared so that an older error is not reported, and copied before nu_free can change it.
    errno = 0;
    const int r = color_file_read(name.c_str(), &full, colour_table());
    const std::string shown = full ? full : name;
    const int err = errno;
    nu_free(full);
    if (r == 0) {
        apply_colours();
        message_outf("\nCommand file read from '%s'", shown.c_str());
    } else if (r == 1) {
        message_outf("\nError reading file '%s' : %s", shown.c_str(), std::strerror(err ? err : EIO));
    } else {
        message_outf("\nCan't read file '%s' : %s", shown.c_str(), std::strerror(err ? err : ENOENT));
    }
}

void cm_linestyle(const char*) {
    if (!ed_design.selection) {
        ed_captioned_box(nullptr, "Please select a line.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    int mode = 1;
    ColourRecord chosen{};
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) {
        const int index = line_colour_index(o);
        if (index < 0) continue;
        if (mode == 1 && ed_vars.lwidth == 0) ed_vars.lwidth = 1;
        // lwidth counts from 1 and the dialog's style from 0: width 3 opens as style 2 and is
        // stored back as 3.
        int style = ed_vars.lwidth - 1;
        const int r = io_line_style_dialog(frame_context(), &style, &colour_table()[index], mode, &chosen);
        // A dialog that is not accepted leaves mode as it was, so the next object is still asked
        // for its width if none has been accepted yet.
        if (!(r & 2)) continue;
        if (mode == 1) ed_vars.lwidth = style + 1;
        const std::string width = std::to_string(ed_vars.lwidth);
        dispatch_command((":set lwidth " + width).c_str());
        dispatch_command((":writerc lwidth " + width).c_str());
        if (Canvas* c = canvas_context()) display_object(c, o, -1);
        mode = 2;
    }
    // Done after the loop because each accepted dialog may have changed an entry of the table.
    io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
    cm_redraw("");
    io_redraw_all_views(canvas_context());
}
