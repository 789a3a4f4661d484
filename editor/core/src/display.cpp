#include "display.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbutil.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edstring.h"
#include "edutil.h"
#include "nets.h"
#include "variables.h"

namespace {

int g_override = -1;
bool g_question_pending = false;
bool g_question_off = false;

void colour(Canvas* c, int index) { io_set_colour(c, g_override >= 0 ? g_override : index); }

void px(const Canvas* c, int x, int y, int* ox, int* oy) { io_app_to_view(c, x, y, ox, oy); }

// Application units to pixels along x (widths of pens and marks).
int units_to_px(const Canvas* c, int units) {
    const long long w = static_cast<long long>(c->right) - c->left;
    return w ? int(static_cast<long long>(units) * c->width / w) : 0;
}

bool inside_extents(const Canvas* c, int x, int y) {
    return x >= std::min(c->left, c->right) && x <= std::max(c->left, c->right) && y >= std::min(c->bottom, c->top) &&
           y <= std::max(c->bottom, c->top);
}

bool yes(std::int32_t v) { return v == VAR_YES; }

bool special_symbol(const DesignObject* o) {
    const char* n = o->cell ? o->cell->name : nullptr;
    return n && (std::strncmp(n, "yqunhie", 7) == 0 || std::strcmp(n, "mrunhier") == 0 ||
                 std::strcmp(n, "yqsconn") == 0 || std::strcmp(n, "mrsconn") == 0);
}

void draw_label(Canvas* c, DesignObject* o, int rotation) {
    if (TextRecord* t = label_shown(o, 2))
        draw_text_item(c, t->text, t->x, t->y, t->size, t->orientation, t->justification, rotation);
}

// The ports of an instance's pins and their names.
void draw_pins(Canvas* c, DesignObject* o) {
    if (!yes(ed_vars.subcellports)) return;
    for (PinRecord* p = o->pins; p; p = p->next) {
        const TextRecord* name = p->names;
        if (name && yes(ed_vars.subcelltext) &&
            !(ed_vars.defaultnames == VAR_NO && is_default_name(name->text, ed_vars.portbase))) {
            draw_text_item(c, name->text, name->x, name->y, name->size, name->orientation, name->justification,
                           o->rotation);
        }
        if (!p->wire) draw_port_shape(c, p->x, p->y, p->kind, o->rotation, 1);
    }
}

bool overridden(const DesignObject* o, const PropertyRecord* attr) {
    for (const PropertyRecord* p = o->props; p; p = p->next)
        if (property_compare(p, attr, PROP_CMP_ORDER) == 0) return true;
    return false;
}

void draw_instance(Canvas* c, DesignObject* o) {
    const int own = is_connector(o) ? COL_CONNECTOR : COL_SYMBOL;
    colour(c, own);
    const PointNode* a = o->points;
    const PointNode* b = a ? a->next : nullptr;
    if (!a || !b) return;
    const int cx = (a->x + b->x) / 2, cy = (a->y + b->y) / 2;
    if (o->cell) dlist_draw(c, o->cell->dlist, cx, cy, o->rotation);
    if (o->state == 1 || o->state == 2) {
        int x1, y1, x2, y2;
        px(c, a->x, b->y, &x1, &y1);
        px(c, b->x, a->y, &x2, &y2);
        if (o->state == 2 && o->cell && std::strcmp(o->cell->name, "yqsho") == 0) {
            y1 -= 7;
            y2 += 7;
        }
        io_draw_cross(c, x1, y1, x2, y2);
        if (o->state == 2) io_draw_rect(c, x1, y1, x2 - x1, y2 - y1);
    }
    draw_pins(c, o);
    colour(c, own);
    if (o->cell && o->cell->proto && yes(ed_vars.subcellprops)) {
        for (const PropertyRecord* p = o->cell->proto->props; p; p = p->next) {
            if (overridden(o, p)) continue;
            int x, y;
            rotate_offset(p->x, p->y, o->rotation, cx, cy, &x, &y);
            draw_property(c, p, COL_PROPERTY, x, y, o->rotation);
        }
    }
    if (o->cell && yes(ed_vars.subcelltext)) {
        colour(c, own);
        for (const TextRecord* t = o->cell->labels; t; t = t->next) {
            int x, y;
            rotate_offset(t->x, t->y, o->rotation, cx, cy, &x, &y);
            draw_text_item(c, t->text, x, y, t->size, t->orientation, t->justification, o->rotation);
        }
    }
    colour(c, own);
    draw_label(c, o, o->rotation);
}

void draw_wire(Canvas* c, DesignObject* o) {
    const bool bold = yes(ed_vars.boldbus) && bus_width(object_label_text(o)) >= 2;
    colour(c, bold ? COL_BUNDLE : COL_WIRE);
    if (bold) io_set_line_width(c, 3);
    draw_polyline(c, o->points);
    if (bold) io_set_line_width(c, 0);
    const PointNode* f = o->points;
    const PointNode* l = last_point(f);
    auto end_mark = [&](const DesignObject* at, const PointNode* p) {
        if (!p) return;
        if (!at)
            display_free_end(c, p->x, p->y, -1);
        else if (at->type == OBJ_WIRE)
            display_junction(c, p->x, p->y, -1);
    };
    end_mark(o->start_obj, f);
    end_mark(o->end_obj, l);
    colour(c, bold ? COL_BUNDLE : COL_WIRE);
    draw_label(c, o, 0);
}

void draw_own_properties(Canvas* c, DesignObject* o) {
    if (!yes(ed_vars.subcellprops)) return;
    for (const PropertyRecord* p = o->props; p; p = p->next) draw_property(c, p, COL_PROPERTY, p->x, p->y, o->rotation);
}

std::vector<std::int16_t>& point_buffer() {
    static std::vector<std::int16_t> buf;
    return buf;
}

}  // namespace

namespace {

// Every text the display draws for an object (its label, its properties, and for an instance
// its pin names and its symbol's properties and texts), each as a box in application units.
template <class Add>
void object_text_boxes(const DesignObject* o, Add add) {
    const int rot = o->type == OBJ_INSTANCE ? o->rotation : 0;
    auto text = [&](const char* s, int x, int y, int size, int orientation, int justification) {
        if (!s || !*s || size <= 0) return;
        int oo = orientation, jj = justification;
        text_justify(rot, orientation, justification, &oo, &jj);
        DbBox b;
        if (text_extents(s, x, y, size, oo, jj, &b, nullptr, nullptr) == 0) add(b);
    };
    auto property = [&](const PropertyRecord* p, int x, int y) {
        if (!yes(ed_vars.subcellprops)) return;
        if (ed_vars.componentnames == VAR_NO && p->name && string_cmpi(p->name, "primitive") == 0) return;
        char* t = property_text(p);
        text(t, x, y, p->size, p->orientation, p->justification);
        nu_free(t);
    };
    if (const TextRecord* t = label_shown(o, 2)) text(t->text, t->x, t->y, t->size, t->orientation, t->justification);
    for (const PropertyRecord* p = o->props; p; p = p->next) property(p, p->x, p->y);
    const PointNode* a = o->points;
    const PointNode* b = a ? a->next : nullptr;
    if (o->type != OBJ_INSTANCE || !a || !b) return;
    if (yes(ed_vars.subcellports) && yes(ed_vars.subcelltext))
        for (const PinRecord* p = o->pins; p; p = p->next)
            if (const TextRecord* n = p->names) text(n->text, n->x, n->y, n->size, n->orientation, n->justification);
    if (!o->cell) return;
    const int cx = (a->x + b->x) / 2, cy = (a->y + b->y) / 2;
    int x, y;
    if (o->cell->proto)
        for (const PropertyRecord* p = o->cell->proto->props; p; p = p->next)
            if (!overridden(o, p)) {
                rotate_offset(p->x, p->y, o->rotation, cx, cy, &x, &y);
                property(p, x, y);
            }
    if (yes(ed_vars.subcelltext))
        for (const TextRecord* t = o->cell->labels; t; t = t->next) {
            rotate_offset(t->x, t->y, o->rotation, cx, cy, &x, &y);
            text(t->text, x, y, t->size, t->orientation, t->justification);
        }
}

}  // namespace

bool drawn_extents(DesignObject* list, DbBox* box) {
    bool any = db_list_extents(list, 0, box, nullptr, nullptr) != 0;
    for (const DesignObject* o = list; o; o = o->next)
        object_text_boxes(o, [&](const DbBox& b) {
            if (!any) {
                *box = b;
                any = true;
                return;
            }
            box->x1 = std::min(box->x1, b.x1);
            box->y1 = std::min(box->y1, b.y1);
            box->x2 = std::max(box->x2, b.x2);
            box->y2 = std::max(box->y2, b.y2);
        });
    return any;
}

int named_colour_count() { return 15; }
void display_set_override(int colour) { g_override = colour; }
int display_override() { return g_override; }

void display_object(Canvas* c, DesignObject* o, int col) {
    if (!c || !o) return;
    const int saved = g_override;
    if (col >= 0) g_override = col;
    switch (o->type) {
    case OBJ_WIRE: draw_wire(c, o); break;
    case OBJ_INSTANCE: draw_instance(c, o); break;
    case OBJ_NOTE:
        colour(c, COL_NOTE);
        display_note_box(c, o);
        break;
    case OBJ_BOX:
        colour(c, COL_BORDER);
        if (o->points && o->points->next)
            draw_app_rect(c, o->points->x, o->points->y, o->points->next->x, o->points->next->y);
        draw_label(c, o, 0);
        break;
    case OBJ_TEXT:
        colour(c, COL_STRING);
        draw_label(c, o, 0);
        break;
    case OBJ_BUS:
        colour(c, COL_BUNDLE);
        io_set_line_width(c, 5);
        draw_polyline(c, o->points);
        io_set_line_width(c, 0);
        break;
    default: break;
    }
    draw_own_properties(c, o);
    g_override = saved;
}

void display_area(Canvas* c, DesignObject* list, int x1, int y1, int x2, int y2) {
    if (!c) return;
    if (x1 == x2) {
        --x1;
        ++x2;
    }
    if (y1 == y2) {
        --y1;
        ++y2;
    }
    for (DesignObject* o = list; o; o = o->next)
        if (object_in_area(o, x1, y1, x2, y2)) display_object(c, o, o->sel_owner ? COL_SELECT : -1);
}

void display_selection(Canvas* c) {
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) display_object(c, o, -1);
}

void display_selection_list(Canvas* c, DesignObject* first, int col) {
    for (DesignObject* o = first; o; o = o->sel_next) display_object(c, o, col);
}

void display_labels(Canvas* c, DesignObject* first, int col) {
    const int saved = g_override;
    g_override = col;
    for (DesignObject* o = first; o; o = o->sel_next) {
        if (o->type == OBJ_NOTE) continue;
        colour(c, COL_STRING);
        draw_label(c, o, o->type == OBJ_INSTANCE ? o->rotation : 0);
    }
    g_override = saved;
}

TextRecord* label_shown(const DesignObject* o, int mode) {
    if (!o || !o->labels) return nullptr;
    TextRecord* t = o->labels;
    if (mode == 0) return t;
    std::int32_t sw = VAR_YES;
    const char* base = nullptr;
    if (o->type == OBJ_WIRE) {
        sw = ed_vars.wirenames;
        base = ed_vars.nodebase;
    } else if (o->type == OBJ_INSTANCE && is_connector(o)) {
        sw = ed_vars.portnames;
        base = ed_vars.connbase;
    } else if (o->type == OBJ_INSTANCE) {
        sw = ed_vars.cellnames;
        base = ed_vars.symbase && *ed_vars.symbase ? ed_vars.symbase : o->cell ? o->cell->name : nullptr;
    }
    const bool hidden_kind =
        o->type == OBJ_INSTANCE &&
        (special_symbol(o) || (ed_vars.defaultnames == VAR_NO && instance_property(o, "Inst_name")));
    const bool hidden = sw == VAR_NO || (ed_vars.defaultnames == VAR_NO && base && is_default_name(t->text, base));
    switch (mode) {
    case 1: return !hidden_kind && t->size >= 0 ? t : nullptr;
    case 2: return !hidden_kind && !hidden && t->size > 0 ? t : nullptr;
    case 3: return hidden_kind || hidden ? t : nullptr;
    default: return t;
    }
}

int zoom_window(const Canvas* c, int* x1, int* y1, int* x2, int* y2) {
    long long w = c && c->width > 0 ? c->width : 1, h = c && c->height > 0 ? c->height : 1;
    long long W = std::llabs(static_cast<long long>(*x2) - *x1), H = std::llabs(static_cast<long long>(*y2) - *y1);
    if (W * h < H * w)
        W = H * w / h;
    else
        H = W * h / w;
    int limit = 0;  // 1 in, 2 out
    // The smaller side first, then the larger one, each time the other following the aspect.
    auto follow_w = [&] { W = H * w / h; };
    auto follow_h = [&] { H = W * h / w; };
    auto sides = [&](long long& small, long long& large, auto follow_large, auto follow_small) {
        if (small < 20) {
            small = 20;
            follow_large();
            limit = 1;
        }
        if (large < 20) {
            large = 20;
            follow_small();
            limit = 1;
        } else if (large > 64000) {
            large = 64000;
            follow_small();
            limit = 2;
        }
    };
    if (W >= H)
        sides(H, W, follow_w, follow_h);
    else
        sides(W, H, follow_h, follow_w);
    auto centre = [](int* lo, int* hi, long long size) {
        long long upper = std::min<long long>((static_cast<long long>(*lo) + *hi + size) / 2, 32000);
        long long lower = upper - size;
        if (lower < -32000) {
            lower = -32000;
            upper = size - 32000;
        }
        *lo = int(lower);
        *hi = int(upper);
    };
    centre(x1, x2, W);
    centre(y1, y2, H);
    if (limit) message_outf("\nCannot zoom %s any farther", limit == 1 ? "in" : "out");
    return limit ? 1 : 0;
}

void draw_polyline(Canvas* c, const PointNode* points) {
    std::vector<std::int16_t>& buf = point_buffer();
    buf.clear();
    for (const PointNode* p = points; p; p = p->next) {
        int x, y;
        px(c, p->x, p->y, &x, &y);
        buf.push_back(std::int16_t(x));
        buf.push_back(std::int16_t(y));
    }
    if (buf.size() >= 4) io_draw_poly(c, buf.data(), int(buf.size() / 2));
}

void draw_app_rect(Canvas* c, int x1, int y1, int x2, int y2) {
    int ax, ay, bx, by;
    px(c, x1, y1, &ax, &ay);
    px(c, x2, y2, &bx, &by);
    io_draw_rect(c, ax, ay, bx - ax, by - ay);
}

void draw_port_shape(Canvas* c, int x, int y, int kind, int rotation, int colour_flag) {
    struct V {
        int x, y;
    };
    static const std::vector<V> kShapes[4] = {
        {{-4, -4}, {-4, 4}, {4, 4}, {4, -4}, {-4, -4}},
        {{-4, -4}, {0, 0}, {-4, 4}, {4, 4}, {4, -4}, {-4, -4}},
        {{0, -4}, {4, 0}, {0, 4}, {-4, 4}, {-4, -4}, {0, -4}, {0, 4}},
        {{0, -4}, {4, 0}, {0, 4}, {-4, 0}, {0, -4}},
    };
    if (colour_flag) colour(c, COL_PORT);
    const std::vector<V>& shape = kShapes[kind >= 0 && kind <= 3 ? kind : 0];
    std::vector<std::int16_t> pts;
    for (V v : shape) {
        int vx = v.x, vy = v.y;
        switch (rotation & 7) {
        case 1:
        case 7:
            vx = -v.y;
            vy = v.x;
            break;
        case 2:
        case 4:
            vx = -v.x;
            vy = -v.y;
            break;
        case 3:
        case 5:
            vx = v.y;
            vy = -v.x;
            break;
        default: break;
        }
        int sx, sy;
        px(c, x + vx, y + vy, &sx, &sy);
        pts.push_back(std::int16_t(sx));
        pts.push_back(std::int16_t(sy));
    }
    io_draw_poly(c, pts.data(), int(pts.size() / 2));
}

void display_junction(Canvas* c, int x, int y, int col) {
    if (!c || !inside_extents(c, x, y)) return;
    const int saved = g_override;
    if (col >= 0) g_override = col;
    colour(c, COL_JUNCTION);
    int ax, ay, bx, by;
    px(c, x - 4, y + 4, &ax, &ay);
    px(c, x + 4, y - 4, &bx, &by);
    io_fill_rect(c, ax, ay, bx - ax, by - ay);
    g_override = saved;
}

void display_free_end(Canvas* c, int x, int y, int col) {
    if (!c) return;
    const int saved = g_override;
    if (col >= 0) g_override = col;
    int ax, ay, bx, by;
    px(c, x - 19, y + 19, &ax, &ay);
    px(c, x + 19, y - 19, &bx, &by);
    // A circle a few pixels across is a square on the screen.
    if (std::abs(bx - ax) <= 3 && std::abs(by - ay) <= 3)
        io_draw_rect(c, ax, ay, bx - ax, by - ay);
    else
        io_draw_arc(c, ax, ay, bx - ax, by - ay, 0, 360);
    g_override = saved;
}

void display_point_mark(Canvas* c, int x, int y, int number, int col) {
    if (!c || !inside_extents(c, x, y)) return;
    const int saved = g_override;
    g_override = col;
    colour(c, col);
    int sx, sy;
    px(c, x, y, &sx, &sy);
    io_draw_cross(c, sx - 5, sy - 5, sx + 5, sy + 5);
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", number);
    plat::SIZE ext{n * 8, 16};
    plat::GetTextExtentPoint32(c->dc, text, n, &ext);
    int tx = sx + 7;
    if (tx + ext.cx > c->width) tx = sx - 7 - ext.cx;
    int ty = std::clamp(sy - ext.cy / 2, 0, std::max(0, c->height - ext.cy));
    io_draw_text(c, tx, ty, text, n, col);
    g_override = saved;
    if (col == COL_BACKGROUND) {
        // Erasing may have taken pixels of what lies under the mark.
        const int lx = std::min(sx - 5, tx), rx = std::max(sx + 5, tx + int(ext.cx));
        const int top = std::min(sy - 5, ty), bottom = std::max(sy + 5, ty + int(ext.cy));
        int x1, y1, x2, y2;
        io_view_to_app(c, lx, bottom, &x1, &y1);
        io_view_to_app(c, rx, top, &x2, &y2);
        const long long vw = static_cast<long long>(c->right) - c->left;
        if (yes(ed_vars.gridon) && vw && static_cast<long long>(ed_vars.visgridsize) * c->width / vw > 6)
            display_grid(c, x1, y1, x2, y2, COL_GRID);
        display_design_area(c, x1, y1, x2, y2);
    }
}

void display_design_area(Canvas* c, int x1, int y1, int x2, int y2) {
    if (ed_hooks().draw_area)
        ed_hooks().draw_area(c, x1, y1, x2, y2);
    else
        display_area(c, ed_design.objects, x1, y1, x2, y2);
}

void display_grid(Canvas* c, int x1, int y1, int x2, int y2, int col) {
    if (!c || (col == COL_GRID && !yes(ed_vars.gridon))) return;
    const int g = std::max(1, ed_vars.visgridsize);
    const int lo_x = std::min(x1, x2), hi_x = std::max(x1, x2), lo_y = std::min(y1, y2), hi_y = std::max(y1, y2);
    const int first_x = next_multiple(lo_x, g, 1), first_y = next_multiple(hi_y, g, -1);
    colour(c, col);
    if (ed_vars.gridtype >= 0 && ed_vars.gridtype <= 4) {
        io_set_line_style(c, ed_vars.gridtype);
        for (long long x = first_x; x <= hi_x; x += g) {
            int ax, ay, bx, by;
            px(c, int(x), lo_y, &ax, &ay);
            px(c, int(x), hi_y, &bx, &by);
            io_draw_line(c, ax, ay, bx, by);
        }
        for (long long y = first_y; y >= lo_y; y -= g) {
            int ax, ay, bx, by;
            px(c, lo_x, int(y), &ax, &ay);
            px(c, hi_x, int(y), &bx, &by);
            io_draw_line(c, ax, ay, bx, by);
        }
        io_set_line_style(c, 0);
        return;
    }
    // Dots: one row built off-screen, copied onto every grid row.
    if (c->width <= 0) return;
    Canvas* row = io_create_bitmap_canvas(c, c->width, 1);
    if (!row) return;
    colour(row, col);
    int left_px = INT_MAX, right_px = INT_MIN;
    for (long long x = first_x; x <= hi_x; x += g) {
        int sx, sy;
        px(c, int(x), 0, &sx, &sy);
        if (sx < 0 || sx >= c->width) continue;
        io_draw_point(row, sx, 0);
        left_px = std::min(left_px, sx);
        right_px = std::max(right_px, sx);
    }
    if (left_px <= right_px) {
        for (long long y = first_y; y >= lo_y; y -= g) {
            int sx, sy;
            px(c, 0, int(y), &sx, &sy);
            io_blit(row, c, left_px, 0, right_px - left_px + 1, 1, left_px, sy, IO_BLIT_PAINT);
        }
    }
    io_free_bitmap_canvas(row);
}

void display_note_box(Canvas* c, DesignObject* o) {
    const PointNode* a = o->points;
    const PointNode* b = a ? a->next : nullptr;
    if (!a || !b) return;
    draw_app_rect(c, a->x, a->y, b->x, b->y);
    const int n = [&] {
        int k = 0;
        for (const TextRecord* t = o->labels; t; t = t->next) ++k;
        return k;
    }();
    if (n == 0 || o->label_size < 0) return;
    const int x1 = std::min(a->x, b->x), y1 = std::min(a->y, b->y), y2 = std::max(a->y, b->y);
    const double step = double(y2 - y1 - 16) / n;
    double y = y2 - 8;
    for (const TextRecord* t = o->labels; t; t = t->next) {
        y -= step;
        draw_vector_text(c, t->text, x1 + 8, int(std::lround(y)), o->label_size, 0, 0);
    }
}

void draw_text_item(Canvas* c, const char* text, int x, int y, int size, int orientation, int justification,
                    int rotation) {
    if (!text || size <= 0) return;
    int o = orientation, j = justification;
    text_justify(rotation, orientation, justification, &o, &j);
    draw_vector_text(c, text, x, y, size, o, j);
}

void draw_property(Canvas* c, const PropertyRecord* p, int col, int x, int y, int rotation) {
    if (!yes(ed_vars.subcellprops)) return;
    if (ed_vars.componentnames == VAR_NO && p->name && string_cmpi(p->name, "primitive") == 0) return;
    char* text = property_text(p);
    if (!text) return;
    colour(c, col);
    draw_text_item(c, text, x, y, p->size, p->orientation, p->justification, rotation);
    nu_free(text);
}

void draw_vector_text(Canvas* c, const char* text, int x, int y, int size, int orientation, int justification) {
    if (!c || !text || !*text) return;
    DbBox box;
    int pdx = 0, pdy = 0;
    if (text_extents(text, x, y, size, orientation, justification, &box, &pdx, &pdy)) {
        message_outf("\nString caused a math overflow, ignoring: %s", text);
        return;
    }
    const long long vw = static_cast<long long>(c->right) - c->left, vh = static_cast<long long>(c->bottom) - c->top;
    if (!vw || !vh) return;
    double sx = std::fabs(double(size)) * ed_vars.textaspect * 0.0002, sy = std::fabs(double(size)) * 0.01;
    if (orientation == 1 || orientation == 2) std::swap(sx, sy);
    const double kx = sx * c->width / double(vw), ky = sy * c->height / double(vh);
    // A text under three pixels high shows no letters (two rows of pixels cannot draw them): a
    // line through its box stands for it.
    int bx1, by1, bx2, by2;
    px(c, box.x1, box.y1, &bx1, &by1);
    px(c, box.x2, box.y2, &bx2, &by2);
    if (std::abs(orientation & 1 ? bx2 - bx1 : by2 - by1) < 3) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
            if (*p >= 128 && stroke_glyph_index(*p) == 136 && !g_question_off) g_question_pending = true;
        if (orientation & 1)
            io_draw_line(c, (bx1 + bx2) / 2, by1, (bx1 + bx2) / 2, by2);
        else
            io_draw_line(c, bx1, (by1 + by2) / 2, bx2, (by1 + by2) / 2);
        return;
    }
    int x0, y0;
    px(c, x + pdx, y + pdy, &x0, &y0);
    static std::vector<std::int16_t> line;
    line.clear();
    auto flush = [&] {
        if (line.size() >= 4) io_draw_poly(c, line.data(), int(line.size() / 2));
        line.clear();
    };
    double fx = 0, fy = 0;
    // Rounding half away from zero, as lround does, without its call.
    auto round = [](double v) { return v >= 0 ? long(v + 0.5) : -long(-v + 0.5); };
    auto at = [&](std::int16_t* ox, std::int16_t* oy) {
        *ox = std::int16_t(x0 + round(fx * kx));
        *oy = std::int16_t(y0 + round(fy * ky));
    };
    std::int16_t cx, cy;
    at(&cx, &cy);
    line.push_back(cx);
    line.push_back(cy);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const int g = stroke_glyph_index(*p);
        if (*p >= 128 && g == 136 && !g_question_off) g_question_pending = true;
        int n = 0;
        const Stroke* s = stroke_glyph(g, &n);
        for (int i = 0; i < n; ++i) {
            const double dx = s[i].dx, dy = s[i].dy;
            switch (orientation & 3) {
            case 1:
                fx -= dy;
                fy += dx;
                break;
            case 2:
                fx += dy;
                fy -= dx;
                break;
            case 3:
                fx -= dx;
                fy -= dy;
                break;
            default:
                fx += dx;
                fy += dy;
                break;
            }
            at(&cx, &cy);
            if (!s[i].pen) flush();
            line.push_back(cx);
            line.push_back(cy);
        }
    }
    flush();
}

void dlist_draw(Canvas* c, const DisplayElement* list, int cx, int cy, int rotation) {
    int style = 0;
    std::vector<std::int16_t>& buf = point_buffer();
    auto place = [&](int x, int y, int* sx, int* sy) {
        int ax, ay;
        rotate_offset(x, y, rotation, cx, cy, &ax, &ay);
        px(c, ax, ay, sx, sy);
    };
    for (const DisplayElement* d = list; d; d = d->next) {
        if (d->style != style) {
            io_set_line_style(c, d->style);
            if (d->style > 4)
                io_set_line_width(c, units_to_px(c, 25 - 3 * d->style));
            else if (style > 4)
                io_set_line_width(c, 0);
            style = d->style;
        }
        switch (d->kind) {
        case DL_ARC: {
            int ax, ay, bx, by;
            place(d->x1, d->y1, &ax, &ay);
            place(d->x2, d->y2, &bx, &by);
            int start = (rotation < 4 ? d->start : 180 - d->start) + 90 * (rotation % 4);
            int ext = rotation >= 4 ? -d->extent : d->extent;
            if (ext < 0) {
                start += ext;
                ext = -ext;
            }
            io_draw_arc(c, std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay), start, ext);
            break;
        }
        case DL_LINE: {
            int ax, ay, bx, by;
            place(d->x1, d->y1, &ax, &ay);
            place(d->x2, d->y2, &bx, &by);
            io_draw_line(c, ax, ay, bx, by);
            break;
        }
        case DL_POLYLINE: {
            buf.resize(std::size_t(std::max<std::size_t>(buf.size(), std::size_t(2 * d->count))));
            for (int i = 0; i < d->count; ++i) {
                int sx, sy;
                place(d->xy[2 * i], d->xy[2 * i + 1], &sx, &sy);
                buf[std::size_t(2 * i)] = std::int16_t(sx);
                buf[std::size_t(2 * i + 1)] = std::int16_t(sy);
            }
            io_draw_poly(c, buf.data(), d->count);
            break;
        }
        case DL_RECT: {
            int ax, ay, bx, by;
            place(d->x1, d->y1, &ax, &ay);
            place(d->x2, d->y2, &bx, &by);
            io_draw_rect(c, ax, ay, bx - ax, by - ay);
            break;
        }
        default: break;
        }
    }
    if (style != 0) {
        io_set_line_style(c, 0);
        if (style > 4) io_set_line_width(c, 0);
    }
}

void drop_duplicate_points(int* count, PointNode* first) {
    PointNode* p = first;
    while (p && p->next && *count > 2) {
        PointNode* n = p->next;
        if (n->x == p->x && n->y == p->y) {
            p->next = n->next;
            nu_free(n);
            --*count;
        } else {
            p = n;
        }
    }
}

void display_ask_deferred() {
    if (!g_question_pending || g_question_off) {
        g_question_pending = false;
        return;
    }
    g_question_pending = false;
    const int a = ed_message_box(
        "Brevinor schematic text editor does not\nsupport some characters you used\nDo you want to see this message "
        "again? ",
        plat::MB_YESNO | plat::MB_ICONQUESTION);
    if (a == ED_ID_NO) g_question_off = true;
}

void display_reset_question() {
    g_question_pending = false;
    g_question_off = false;
}
