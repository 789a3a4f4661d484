/*
 * Draws the symbol editor's items on a canvas and lets the user change their line style and
 * colour. zozuv_display_item picks the drawing by kind, and its helpers ask pick_colour for each
 * colour they set. zozuv_draw_item sets the core's colour override around that call, so the chain
 * and area drawing can show an item selected, erased or in its own colours with the same code.
 * Which port name or label appears is decided in one place, zozuv_item_text.
 */
#include "symdisp.h"

#include <cmath>
#include <vector>

#include "colourtab.h"
#include "dbutil.h"
#include "display.h"
#include "eddlg.h"
#include "edio.h"
#include "edmem.h"
#include "edstart.h"
#include "edhooks.h"
#include "symstore.h"
#include "symvars.h"
#include "variables.h"

namespace {

// An override of 0 is a real colour, the one that erases, so only a negative value falls back to
// the item's own.
int pick_colour(int own) {
    const int o = display_override();
    return o >= 0 ? o : own;
}

// Application units to pixels along x.
int units_to_px(const Canvas* c, int units) {
    // The arithmetic is 64-bit so that wide extents and the product below can't overflow. With
    // 1000 units across 500 pixels, 10 units give 5 pixels; a canvas of no extent gives 0 instead
    // of a division by zero.
    const long long w = static_cast<long long>(c->right) - c->left;
    return w ? int(static_cast<long long>(units) * c->width / w) : 0;
}

// The pen of a line's brush word: styles 0 to 4 are patterns, 5 to 9 solid lines of a width
// that falls with the style.
void set_line_style(Canvas* c, int brush) {
    // The last decimal digit is the style, brought into 0 to 9 even for a negative word: 117 gives
    // 7, and so a width of 25 - 21 = 4 units, while -3 also gives 7.
    const int s = ((brush % 10) + 10) % 10;
    io_set_line_style(c, s);
    if (s > 4) io_set_line_width(c, units_to_px(c, 25 - 3 * s));
}

// Takes the same brush word as set_line_style, because the width is put back only for the styles
// that set one.
void reset_line_style(Canvas* c, int brush) {
    io_set_line_style(c, 0);
    if (((brush % 10) + 10) % 10 > 4) io_set_line_width(c, 0);
}

void draw_text(Canvas* c, const TextRecord* t) {
    if (t) draw_text_item(c, t->text, t->x, t->y, t->size, t->orientation, t->justification, 0);
}

// Selector 2 keeps back hidden default names and names of negative size; the shape and the pin's
// properties are drawn without them.
void draw_port(Canvas* c, SymbolItem* it) {
    const PinRecord* pin = it->pin;
    if (!pin) return;
    draw_port_shape(c, pin->x, pin->y, pin->kind, 0, 1);
    if (TextRecord* name = zozuv_item_text(it, 2)) {
        io_set_colour(c, pick_colour(COL_PORT));
        draw_text(c, name);
    }
    for (const PropertyRecord* p = pin->props; p; p = p->next)
        zozuv_display_prop(c, p, pick_colour(SCOL_PROPERTY), p->x, p->y, 0);
}

void draw_note(Canvas* c, const SymbolItem* it) {
    const PointNode* a = it->points;
    const PointNode* b = a ? a->next : nullptr;
    if (!a || !b) return;
    io_set_colour(c, pick_colour(SCOL_NOTE));
    draw_app_rect(c, a->x, a->y, b->x, b->y);
    // A negative number1 leaves the frame visible but suppresses the note's texts.
    if (it->number1 < 0) return;
    for (const TextRecord* t = it->texts; t; t = t->next) draw_text(c, t);
}

void draw_arc(Canvas* c, const SymbolItem* it) {
    const PointNode* centre = it->points;
    const PointNode* start = centre ? centre->next : nullptr;
    if (!start) return;
    const double dx = double(start->x) - centre->x, dy = double(start->y) - centre->y;
    // The second point only fixes the radius, rounded to the nearest unit: offsets 3 and 4 give 5.
    // The angles come from number2 and orientation.
    const int r = int(std::sqrt(dx * dx + dy * dy) + 0.5);
    int ax, ay, bx, by;
    io_app_to_view(c, centre->x - r, centre->y + r, &ax, &ay);
    io_app_to_view(c, centre->x + r, centre->y - r, &bx, &by);
    int from = it->number2, extent = it->orientation;
    // A mirrored arc runs the other way: the platform draws it from its other end.
    if (extent < 0) {
        // A start of 90 with extent -60 becomes a start of 30 with extent 60, which covers the
        // same arc.
        from += extent;
        extent = -extent;
    }
    // The view may turn an axis round, so the box is built from the smaller corner and absolute
    // sizes.
    io_draw_arc(c, std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay), from, extent);
}

}  // namespace

// The result indexes the colour table, and ":linestyle" also packs it into the brush word as its
// tens.
int zozuv_kind_colour(int kind) {
    switch (kind) {
    case ITEM_PORT:
    case ITEM_IPORT: return COL_PORT;
    case ITEM_NOTE: return SCOL_NOTE;
    case ITEM_VCHAIN: return SCOL_VECTOR;
    case ITEM_CCHAIN: return SCOL_CCHAIN;
    case ITEM_ARC: return SCOL_ARC;
    case ITEM_RECT: return SCOL_RECT;
    case ITEM_LABEL: return SCOL_LABEL;
    default: return COL_BACKGROUND;
    }
}

// Looks only at the first name or text of the item, and returns null when there is none or the
// selector rules it out.
TextRecord* zozuv_item_text(const SymbolItem* it, int selector) {
    if (!it) return nullptr;
    const bool port = it->kind == ITEM_PORT || it->kind == ITEM_IPORT;
    TextRecord* t = port ? (it->pin ? static_cast<TextRecord*>(it->pin->names) : nullptr) : it->texts;
    if (!t) return nullptr;
    if (selector == 0) return t;
    const char* base = it->kind == ITEM_PORT ? ed_vars.portbase : sym_vars.invisiblebase;
    // With default names switched off, such a name answers only to selector 3 here; selector 0 has
    // already returned it above. Ports and the other pin kind are tested against different base
    // names.
    if (port && ed_vars.defaultnames == VAR_NO && is_default_name(t->text, base)) return selector == 3 ? t : nullptr;
    if (selector == 1) return t;
    if (selector == 2) return t->size >= 0 ? t : nullptr;
    return nullptr;
}

void zozuv_display_item(Canvas* c, SymbolItem* it) {
    if (!c || !it) return;
    switch (it->kind) {
    case ITEM_PORT:
    case ITEM_IPORT: draw_port(c, it); break;
    case ITEM_NOTE: draw_note(c, it); break;
    case ITEM_VCHAIN:
    case ITEM_CCHAIN:
        io_set_colour(c, pick_colour(zozuv_kind_colour(it->kind)));
        set_line_style(c, it->number1);
        draw_polyline(c, it->points);
        reset_line_style(c, it->number1);
        break;
    case ITEM_ARC:
        io_set_colour(c, pick_colour(SCOL_ARC));
        set_line_style(c, it->number1);
        draw_arc(c, it);
        reset_line_style(c, it->number1);
        break;
    case ITEM_RECT: {
        const PointNode* a = it->points;
        const PointNode* b = a ? a->next : nullptr;
        // Leaves before any line style is set, so there is nothing to reset.
        if (!b) break;
        io_set_colour(c, pick_colour(SCOL_RECT));
        set_line_style(c, it->number1);
        draw_app_rect(c, a->x, a->y, b->x, b->y);
        reset_line_style(c, it->number1);
        break;
    }
    case ITEM_LABEL:
        if (TextRecord* t = zozuv_item_text(it, 2)) {
            io_set_colour(c, pick_colour(SCOL_LABEL));
            draw_text(c, t);
        }
        break;
    default: break;
    }
}

// The previous override is put back afterwards, so a caller's own override survives the call.
void zozuv_draw_item(Canvas* c, SymbolItem* it, int colour) {
    const int saved = display_override();
    display_set_override(colour);
    zozuv_display_item(c, it);
    display_set_override(saved);
}

void zozuv_draw_chain(Canvas* c, SymbolItem* first, int selector, int colour) {
    if (!c) return;
    for (SymbolItem* it = first; it; it = selector == SYM_CHAIN_SELECTION ? it->sel_next : it->next)
        zozuv_draw_item(c, it, colour);
}

void zozuv_display_prop(Canvas* c, const PropertyRecord* p, int colour, int x, int y, int) {
    if (!c || !p || sym_vars.properties != VAR_YES) return;
    char* text = property_text(p);
    if (!text) return;
    io_set_colour(c, colour);
    draw_text_item(c, text, x, y, p->size, p->orientation, p->justification, 0);
    // The text from property_text belongs to this function and must be freed after drawing.
    nu_free(text);
}

void zozuv_redraw_area(Canvas* c, SymbolItem* items, int x1, int y1, int x2, int y2) {
    if (!c) return;
    // An area without width or height is widened by one unit on each side, so 5 to 5 becomes 4 to
    // 6.
    if (x1 == x2) --x1, ++x2;
    if (y1 == y2) --y1, ++y2;
    // The attributes are drawn whatever the area is, and before the items, which therefore paint
    // over them.
    for (const PropertyRecord* p = sym_attributes(); p; p = p->next)
        zozuv_display_prop(c, p, SCOL_PROPERTY, p->x, p->y, 0);
    for (SymbolItem* it = items; it; it = it->next)
        if (zozuv_touches_area(it, x1, y1, x2, y2)) zozuv_draw_item(c, it, zozuv_is_selected(it) ? COL_SELECT : -1);
}

// The colour is used as given, without consulting the override. Follows the selection links, so it
// must not be handed the items list.
void zozuv_display_labels_list(Canvas* c, SymbolItem* chain, int colour) {
    if (!c) return;
    io_set_colour(c, colour);
    for (SymbolItem* it = chain; it; it = it->sel_next)
        if (it->kind != ITEM_NOTE) draw_text(c, zozuv_item_text(it, 2));
}

void zozuv_cmd_linestyle(const char*) {
    if (!sym_selection()) {
        ed_message_box("Please select a line.", plat::MB_OK);
        return;
    }
    Canvas* c = canvas_context();
    bool changed = false;
    // The selection is copied first, so the loop doesn't depend on the links while items are kept
    // for undo and redrawn.
    std::vector<SymbolItem*> chain;
    for (SymbolItem* it = sym_selection(); it; it = it->sel_next) chain.push_back(it);
    for (SymbolItem* it : chain) {
        const int index = zozuv_kind_colour(it->kind);
        const bool lines =
            it->kind == ITEM_VCHAIN || it->kind == ITEM_CCHAIN || it->kind == ITEM_ARC || it->kind == ITEM_RECT;
        int style = lines ? ((it->number1 % 10) + 10) % 10 : -555;
        ColourRecord& entry = colour_table()[index];
        ColourRecord chosen = entry;
        const int r = io_line_style_dialog(c, &style, &entry, lines ? 0 : -555, &chosen);
        // Without this bit in the dialog's answer, both the item and the colour entry stay as they
        // were.
        if (!(r & 2)) continue;
        // The entry is shared by the whole kind, so this recolours its other items too.
        entry = chosen;
        // A note's number1 is left alone because its sign decides whether the texts are drawn. For
        // the rest, the item is kept for undo before the change; a rectangle given style 3 gets 3
        // + 10 * 10 = 103.
        if (it->kind != ITEM_NOTE) {
            zozuv_undo_keep_item(it, &sym_items(), 0);
            it->number1 = (lines ? style : 0) + 10 * index;
        }
        changed = true;
        zozuv_draw_item(c, it, COL_SELECT);
    }
    if (!changed) return;
    ed_design.modified = 1;
    // Done once after the loop; the whole view is redrawn because unselected items may use a
    // changed colour.
    io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
    if (ed_hooks().redraw_view) ed_hooks().redraw_view();
}
