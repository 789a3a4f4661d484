// The text commands: ":text" (a label), ":txtdlg" (the text-style dialog on the selection),
// ":relabel", ":movetext", ":modtext" and ":note".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cmedit.h"
#include "display.h"
#include "eddlg.h"
#include "edevent.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edstart.h"
#include "edstring.h"
#include "symcmd.h"
#include "symdisp.h"
#include "syminput.h"
#include "symstore.h"
#include "variables.h"

namespace {

// The result may be null: the drawing code here tests it first, while zozuv_draw_item is handed it
// as it comes.
Canvas* canvas() { return canvas_context(); }

// The result is empty when the callback never ran, and an empty string when it ran with a null or
// empty answer, so callers can tell an abort from a blank line. The lambda writes to a local by
// reference, so ask_text has to call it before returning.
std::optional<std::string> ask_line(const char* prompt, const char* def, const char* abort_message = nullptr) {
    std::optional<std::string> answer;
    ask_text(
        prompt, def, abort_message, [&](const char* a) { answer = a ? a : ""; }, nullptr);
    return answer;
}

// nth_word hands back a string that must go to nu_free, so it is copied first; a missing word
// gives an empty string.
std::string first_word(const std::string& text) {
    char* w = nth_word(text.c_str(), 0, nullptr, 0);
    std::string s = w ? w : "";
    nu_free(w);
    return s;
}

bool is_port(const SymbolItem* it) { return it->kind == ITEM_PORT || it->kind == ITEM_IPORT; }

// The text a command changes: a port's name, a label's text; notes and drawings have none.
TextRecord* changeable_text(SymbolItem* it) {
    // Returns the head of the list. Most callers change that first text only, while text_dropped
    // moves the whole list. A port without a pin record has no text, so callers must test for
    // null.
    if (is_port(it)) return it->pin ? static_cast<TextRecord*>(it->pin->names) : nullptr;
    return it->kind == ITEM_LABEL ? it->texts : nullptr;
}

// A negative size marks a hidden text. The magnitude is drawn, so a text of size -100 appears at
// 100 when highlighted; callers decide whether hidden texts are drawn at all.
void draw_text_in(const TextRecord* t, int colour) {
    Canvas* c = canvas();
    if (!c || !t) return;
    io_set_colour(c, colour);
    draw_text_item(c, t->text, t->x, t->y, std::abs(t->size), t->orientation, t->justification, 0);
}

// A new text for an item's own text, journalled (a port takes the first word only).
void relabel_item(SymbolItem* it, TextRecord* t, const std::string& answer) {
    // For a port the answer "A B" becomes "A". An empty or unchanged name returns here, before
    // anything is journalled or the symbol is marked modified.
    const std::string text = is_port(it) ? first_word(answer) : answer;
    if (text.empty() || text == (t->text ? t->text : "")) return;
    // Erasing redraws the old string in the background colour, so it has to happen before the
    // string is replaced.
    draw_text_in(t, COL_BACKGROUND);
    // The item is kept before anything of it changes, so that one undo restores all of it.
    zozuv_undo_keep_item(it, &sym_items(), 0);
    zozuv_set_text(t, t->x, t->y, t->size, t->orientation, t->justification, text.c_str(), it, 1);
    if (t->size >= 0) draw_text_in(t, COL_SELECT);
    ed_design.modified = 1;
}

// ---- text attributes ----

const char* const kOrientations[] = {"normal", "up", "down", "over", nullptr};
// The order of this table and the next fixes the stored number: justification = 3 * vertical +
// horizontal. "bottom" (1) with "right" (2) gives 5, which is "botright" in kJustifications.
// Reordering one table alone would change what stored symbols mean.
const char* const kHorizontal[] = {"left", "center", "right", nullptr};
const char* const kVertical[] = {"base", "bottom", "center", "cap", "top", nullptr};
const char* const kVisibility[] = {"off", "on", nullptr};
const char* const kJustifications[] = {"baseleft", "basecent", "baseright", "botleft", "botcent", "botright",
                                       "cenleft",  "cencent",  "cenright",  "capleft", "capcent", "capright",
                                       "topleft",  "topcent",  "topright",  nullptr};

// The index of a word in a list: equal, else a unique prefix; -1 after the message.
int word_index(const std::string& word, const char* const* list) {
    // An exact match wins at once; otherwise exactly one entry must begin with the word. In
    // kVertical "t" gives 4 for "top", while "b" fits both "base" and "bottom" and is refused as
    // ambiguous.
    int found = -1, matches = 0;
    for (int i = 0; list[i]; ++i) {
        if (string_cmpi(word.c_str(), list[i]) == 0) return i;
        if (string_ncmpi(word.c_str(), list[i], word.size()) == 0) found = i, ++matches;
    }
    if (matches == 1 && !word.empty()) return found;
    message_outf(matches > 1 ? "\n'%s' is ambiguous." : "\n'%s' is not valid.", word.c_str());
    return -1;
}

// The whole word must be a number from 20 to 10000, so "100x" and "15" both give -1 after the
// message. Since -1 also means "not given" in Attributes, a refused word leaves the attribute
// open.
int scale_of(const std::string& word) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || word.size() > 5 || v < 20 || v > 10000) {
        message_outf("\n'%s' is out of range.", word.c_str());
        return -1;
    }
    return int(v);
}

// -1 in a field means "not given": complete_attributes asks for it if it is wanted, and
// apply_attributes leaves that property of the text alone. Visible is 0 for off and 1 for on, the
// indexes of kVisibility.
struct Attributes {
    int orientation = -1, justification = -1, scale = -1, visible = -1;
};

// Asks for an attribute until an answer parses; false when the user aborts.
template <class Parse>
bool ask_attribute(const char* prompt, const char* current, Parse parse, int* out) {
    // The parsers print their own message and return a negative value on a bad word, so the loop
    // simply asks again. Only the first word of the answer counts, and an abort leaves *out
    // untouched.
    for (;;) {
        char text[160];
        std::snprintf(text, sizeof text, prompt, current);
        const std::optional<std::string> answer = ask_line(text, current, "\n\aCommand aborted");
        if (!answer) return false;
        const int v = parse(first_word(*answer));
        if (v >= 0) {
            *out = v;
            return true;
        }
    }
}

// The bits of `wanted` are 1 orientation, 2 justification, 4 scale and 8 visibility. A question is
// put only for a wanted field that is still -1, with the value of the text as default. After false
// the record may be partly filled and should not be applied.
bool complete_attributes(int wanted, Attributes* a, const TextRecord* t) {
    if ((wanted & 1) && a->orientation < 0 &&
        !ask_attribute(
            "New text orientation (normal, up, over, or down)? [%s] ",
            kOrientations[std::clamp<int>(t->orientation, 0, 3)],
            [](const std::string& w) { return word_index(w, kOrientations); }, &a->orientation))
        return false;
    // The stored number is split for the two defaults: 7 gives 7 % 3 = 1 "center" and 7 / 3 = 2
    // "center". The answers go to locals, so an abort at the second question leaves the
    // justification unset.
    if ((wanted & 2) && a->justification < 0) {
        int h = -1, v = -1;
        if (!ask_attribute(
                "New horizontal text justification (left, center, or right)? [%s] ",
                kHorizontal[std::clamp(t->justification % 3, 0, 2)],
                [](const std::string& w) { return word_index(w, kHorizontal); }, &h) ||
            !ask_attribute(
                "New vertical text justification (bottom, base, center, cap, or top)? [%s] ",
                kVertical[std::clamp(t->justification / 3, 0, 4)],
                [](const std::string& w) { return word_index(w, kVertical); }, &v))
            return false;
        // Inverse of the split above: "top" (4) and "right" (2) give 14, "topright".
        a->justification = 3 * v + h;
    }
    if ((wanted & 4) && a->scale < 0) {
        const std::string now = std::to_string(std::abs(t->size));
        if (!ask_attribute("New text scale (20 - 10000)? [%s] ", now.c_str(), scale_of, &a->scale)) return false;
    }
    if ((wanted & 8) && a->visible < 0 &&
        !ask_attribute(
            "New text visibility (on or off)? [%s] ", t->size < 0 ? "off" : "on",
            [](const std::string& w) { return word_index(w, kVisibility); }, &a->visible))
        return false;
    return true;
}

void apply_attributes(SymbolItem* it, TextRecord* t, const Attributes& a) {
    // The old look is erased while the text still has its old attributes, and the item is kept for
    // undo before the first assignment; both orders matter.
    draw_text_in(t, COL_BACKGROUND);
    zozuv_undo_keep_item(it, &sym_items(), 0);
    if (a.orientation >= 0) t->orientation = std::int16_t(a.orientation);
    if (a.justification >= 0) t->justification = std::int16_t(a.justification);
    // Magnitude and sign are settled separately, because the sign carries the visibility. A text
    // of size -100 given scale 200 and no visibility becomes -200 and stays hidden; with
    // visibility on it becomes 200.
    int size = a.scale >= 0 ? a.scale : std::abs(t->size);
    if (a.visible == 0 || (a.visible < 0 && t->size < 0)) size = -size;
    t->size = size;
    // A label item repeats the size, orientation and justification of its text in its own fields,
    // so both must change together.
    if (it->kind == ITEM_LABEL) {
        it->number1 = t->size;
        it->orientation = t->orientation;
        it->number2 = t->justification;
    }
    ed_design.modified = 1;
    // A text that is now hidden is painted in the background colour, which also wipes the
    // highlight a command may have drawn.
    draw_text_in(t, t->size >= 0 ? COL_SELECT : COL_BACKGROUND);
}

// The values given after the type of change, each taken only when it reads.
Attributes given_attributes(int type, const char* rest) {
    Attributes a;
    std::vector<std::string> words;
    for (int i = 0;; ++i) {
        char* w = nth_word(rest, i, nullptr, 0);
        if (!w) break;
        words.emplace_back(w);
        nu_free(w);
    }
    // A word is used up only when its parser accepts it; otherwise the next parser tries the same
    // word. With type 0, "up 200 on" gives orientation 1, no justification since "200" is none,
    // scale 200 and visible 1. The gap is left for complete_attributes to ask about.
    std::size_t at = 0;
    auto next = [&](auto parse, int* out) {
        if (at < words.size() && (*out = parse(words[at])) >= 0) ++at;
    };
    auto just = [](const std::string& w) { return word_index(w, kJustifications); };
    auto orient = [](const std::string& w) { return word_index(w, kOrientations); };
    auto vis = [](const std::string& w) { return word_index(w, kVisibility); };
    if (type == 0 || type == 1) next(orient, &a.orientation);
    if (type == 0 || type == 2) next(just, &a.justification);
    if (type == 0 || type == 3) next(scale_of, &a.scale);
    if (type == 0 || type == 4) next(vis, &a.visible);
    return a;
}

// ---- :text ----

struct Placing {
    // Held outside the command because the drag callback label_dropped receives only a point.
    // zozuv_cmd_text fills it before the drag starts, and make_label reads it.
    std::string text;
    int size = 100, orientation = 0, justification = 0;
} g_label;

// The text-style dialog on a text; false after Cancel.
bool text_style(TextRecord* t, int form, std::vector<std::string>* lines) {
    // The request is one shared record, used for both the question and the answers. It is reset
    // first so that no answer of an earlier dialog survives, and dialog_attributes must read it
    // before the next text_style call.
    TextStyleRequest& r = io_text_request();
    r = TextStyleRequest{};
    r.caption = ED_TITLE;
    if (lines)
        r.lines = *lines;
    else
        r.lines.assign(1, t->text ? t->text : "");
    r.rotation = t->orientation;
    r.justification = t->justification;
    r.size = t->size;
    if (!io_text_dialog(canvas(), form)) return false;
    if (lines) *lines = r.lines;
    return true;
}

// The dialog's answers as attributes.
Attributes dialog_attributes() {
    // Each answer string has two characters in front of its value, which are skipped; an empty
    // string leaves its field at -1. Size is raised to at least 1. Visibility is not set here, so
    // apply_attributes keeps a text shown or hidden as it was.
    const TextStyleRequest& r = io_text_request();
    Attributes a;
    if (!r.rotation_text.empty()) a.orientation = word_index(r.rotation_text.substr(2), kOrientations);
    if (!r.justification_text.empty()) a.justification = word_index(r.justification_text.substr(2), kJustifications);
    if (r.size_text.size() > 2) a.scale = std::max(1, std::atoi(r.size_text.c_str() + 2));
    return a;
}

// The place of a label is stored twice, in its text and in a one-point list; whoever moves a label
// must move both, as text_dropped does.
SymbolItem* make_label(int x, int y) {
    TextRecord* t = nullptr;
    text_append(x, y, g_label.size, g_label.orientation, g_label.justification, g_label.text.c_str(), &t);
    return zozuv_add_item(ITEM_LABEL, g_label.size, g_label.orientation, g_label.justification, point_new(x, y),
                          nullptr, t);
}

void label_dropped(int x, int y) {
    // The dropped point is snapped to the grid before the label is made, so text and point list
    // share the snapped place.
    snap_point(x, y, &x, &y, ed_vars.snapgridsize, 0, 0, 0, 0);
    zozuv_made(make_label(x, y));
}

// ---- :movetext ----

struct Moving {
    // State of a running :movetext, which spans several drags. `next` already points past the item
    // being dragged, and the anchor is the place of its text when the drag began.
    std::vector<SymbolItem*> queue;
    std::size_t next = 0;
    int anchor_x = 0, anchor_y = 0;
} g_move;

// Declared ahead because it and text_dropped call each other: each drop starts the drag of the
// next text until the queue is used up.
void move_next_text();

void text_dropped(int x, int y) {
    SymbolItem* it = g_move.queue[g_move.next - 1];
    // The shift is measured from the anchor saved when the drag began: anchor (100, 50) and drop
    // (120, 40) give dx 20 and dy -10.
    const int dx = x - g_move.anchor_x, dy = y - g_move.anchor_y;
    zozuv_undo_keep_item(it, &sym_items(), 0);
    // Erased at the old place, which must come before the coordinates change.
    zozuv_draw_item(canvas(), it, COL_BACKGROUND);
    TextRecord* own = changeable_text(it);
    for (TextRecord* t = own; t; t = t->next) t->x += dx, t->y += dy;
    if (it->kind == ITEM_LABEL)
        for (PointNode* p = it->points; p; p = p->next) p->x += dx, p->y += dy;
    ed_design.modified = 1;
    zozuv_draw_item(canvas(), it, COL_SELECT);
    move_next_text();
}

// Drops the rest of the queue. Texts already placed keep their new position, as each was changed
// at its own drop.
void move_aborted(int, int) { g_move = Moving{}; }

void move_next_text() {
    // Starts at most one drag per call and returns; the drop callback comes back for the next.
    // Items without a text, or whose extents cannot be computed, are passed over.
    while (g_move.next < g_move.queue.size()) {
        SymbolItem* it = g_move.queue[g_move.next++];
        TextRecord* t = zozuv_item_text(it, 2);
        DbBox b;
        if (!t || text_extents(t->text, t->x, t->y, t->size, t->orientation, t->justification, &b, nullptr, nullptr))
            continue;
        g_move.anchor_x = t->x;
        g_move.anchor_y = t->y;
        message_out("\n\aPlease position ... ");
        // The box is passed as corner, width and height, then the offset of the text anchor inside
        // it: with b.x1 = 90 and t->x = 100 the anchor lies 10 from the left edge.
        zozuv_drag_box(text_dropped, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, t->x - b.x1, t->y - b.y1, nullptr, nullptr,
                       move_aborted, move_aborted);
        return;
    }
    g_move = Moving{};
}

// ---- :note ----

constexpr int kMargin = 8;

// The y axis points up: top is the larger y, and lines are laid from top towards bottom.
struct NoteFrame {
    int left = 0, bottom = 0, right = 0, top = 0;
};

// Lines laid out in the frame as the symbol reader lays them out; long lines broken at blanks.
TextRecord* note_lines(const std::vector<std::string>& given, int size, NoteFrame* f) {
    std::vector<std::string> lines;
    const int width = f->right - f->left - 2 * kMargin;
    for (std::string line : given) {
        const std::size_t b = line.find_first_not_of(' ');
        line = b == std::string::npos ? std::string() : line.substr(b);
        for (char& c : line)
            if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        DbBox box;
        // Blank lines are kept as spacing. A line that cannot be measured is kept whole too, since
        // there is no width to break it by.
        if (line.empty() || text_extents(line.c_str(), 0, 0, size, 0, 3, &box, nullptr, nullptr) ||
            box.x2 - box.x1 <= width) {
            lines.push_back(line);
            continue;
        }
        // The break uses the average character width of this line. A line of 40 characters
        // measuring 800 has 20 per character, so a width of 300 allows 15. The limit is at least 1
        // so that the loop below advances.
        const double per_char = double(box.x2 - box.x1) / double(line.size());
        const std::size_t limit = std::max<std::size_t>(1, std::size_t(width / std::max(1.0, per_char)));
        while (line.size() > limit) {
            // Takes the last blank at or before the limit, else cuts inside the word. With limit
            // 10, "hello brave world" gives "hello", "brave" and "world". The blanks at the cut
            // are dropped from the rest.
            std::size_t cut = line.rfind(' ', limit);
            if (cut == std::string::npos || cut == 0) cut = limit;
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut);
            const std::size_t nb = line.find_first_not_of(' ');
            line = nb == std::string::npos ? std::string() : line.substr(nb);
        }
        if (!line.empty()) lines.push_back(line);
    }
    TextRecord* texts = nullptr;
    int y = f->top - kMargin;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The line pitch is 24 percent of the size, worked out from the top for each line so that
        // rounding does not add up. Size 100 with top 200 puts the lines at 168 and 144; at size
        // 70 the offsets are 17, 34 and 50. The wide type keeps the product from overflowing.
        y = f->top - kMargin - int((static_cast<long long>(size) * 24 * static_cast<long long>(k + 1) + 50) / 100);
        text_append(f->left + kMargin, y, size, 0, 3, lines[k].c_str(), &texts);
    }
    // The frame only ever grows: with the last line at 144 and the bottom at 140, 144 < 148 moves
    // the bottom to 136. A frame with room to spare is left as drawn.
    if (y < f->bottom + kMargin) f->bottom = y - kMargin;
    return texts;
}

SymbolItem* make_note(const std::vector<std::string>& lines, int size, NoteFrame f) {
    // The lines come first because laying them out may lower f.bottom, which the corner points
    // below need. The first two points must be opposite corners: relayout_note rebuilds the frame
    // from them.
    TextRecord* texts = note_lines(lines, size, &f);
    PointNode* points = nullptr;
    point_append(f.left, f.bottom, &points);
    point_append(f.right, f.top, &points);
    point_append(f.left, f.top, &points);
    point_append(f.right, f.bottom, &points);
    return zozuv_add_item(ITEM_NOTE, size, 0, 3, points, nullptr, texts);
}

// Carries the command's argument to note_frame_done, which receives only the two corners.
std::string g_note_argument;

void note_frame_done(int first, int second) {
    // The corners may come in any order: (50, 80) and (10, 20) give left 10, bottom 20, right 50
    // and top 80.
    NoteFrame f{std::min(packed_x(first), packed_x(second)), std::min(packed_y(first), packed_y(second)),
                std::max(packed_x(first), packed_x(second)), std::max(packed_y(first), packed_y(second))};
    DbBox ww;
    // Widens a narrow frame. The 16 is the two margins, so note_lines has at least half the width
    // of "Ww" left for text.
    if (!text_extents("Ww", 0, 0, ed_vars.textsize, 0, 0, &ww, nullptr, nullptr))
        f.right = std::max(f.right, f.left + (ww.x2 - ww.x1) / 2 + 16);
    // A frame lower than 24 is made 40 high, keeping its top: top 100 and bottom 90 become 100 and
    // 60.
    if (f.top - f.bottom < 24) f.bottom = f.top - 40;
    if (Canvas* c = canvas()) {
        io_set_colour(c, COL_SELECT);
        draw_app_rect(c, f.left, f.bottom, f.right, f.top);
    }
    std::vector<std::string> lines;
    if (g_note_argument.empty()) {
        message_out("\nPlease enter text terminated by <esc>");
        // Each answer is one line of the note, blank ones included; only an abort ends the input.
        while (std::optional<std::string> line = ask_line("\nPlease enter text terminated by <esc>", nullptr, "Done"))
            lines.push_back(*line);
    } else {
        lines.push_back(g_note_argument);
    }
    // The provisional frame is erased before the note is made, because the final one may reach
    // further down.
    if (Canvas* c = canvas()) {
        io_set_colour(c, COL_BACKGROUND);
        draw_app_rect(c, f.left, f.bottom, f.right, f.top);
    }
    // Releases the lock taken in zozuv_cmd_note. It comes before the test for no lines so that an
    // empty note does not leave the menu locked.
    menu_lock(0);
    if (lines.empty()) return;
    zozuv_made(make_note(lines, ed_vars.textsize, f));
}

// The lines of a note laid out again after the dialog, its frame grown down when they need it.
void relayout_note(SymbolItem* it, const std::vector<std::string>& lines, int size) {
    const PointNode* a = it->points;
    const PointNode* b = a ? a->next : nullptr;
    if (!b) return;
    // Has to precede the two frees below, which destroy the state that undo would restore.
    zozuv_undo_keep_item(it, &sym_items(), 0);
    // Read out of the points before they are freed; a and b must not be used after that.
    NoteFrame f{std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y)};
    free_text_list(it->texts);
    it->texts = note_lines(lines, size, &f);
    it->number1 = size;
    free_point_list(it->points);
    it->points = nullptr;
    point_append(f.left, f.bottom, &it->points);
    point_append(f.right, f.top, &it->points);
    point_append(f.left, f.top, &it->points);
    point_append(f.right, f.bottom, &it->points);
    ed_design.modified = 1;
}

}  // namespace

void zozuv_cmd_text(const char* args) {
    zozuv_unselect_all();
    TextRecord* t = nullptr;
    // A temporary text that carries the default style into the dialog. It also supplies the
    // fallback for each attribute the dialog leaves open, so it is freed only after those are
    // read.
    text_append(0, 0, ed_vars.textsize, ed_vars.orientation, ed_vars.justification, args ? args : "", &t);
    if (!t) return;
    const bool ok = text_style(t, TEXT_FORM_LABEL, nullptr);
    const TextStyleRequest& r = io_text_request();
    g_label.text = ok && !r.lines.empty() ? r.lines.front() : "";
    const Attributes a = dialog_attributes();
    g_label.orientation = a.orientation >= 0 ? a.orientation : t->orientation;
    g_label.justification = a.justification >= 0 ? a.justification : t->justification;
    g_label.size = a.scale > 0 ? a.scale : t->size;
    free_text_list(t);
    if (!ok || g_label.text.empty()) return;
    DbBox box;
    // Measured at the origin, so the box is relative to the anchor. The drag below therefore
    // passes -box.x1 and -box.y1 as the anchor's offset in the box.
    if (text_extents(g_label.text.c_str(), 0, 0, g_label.size, g_label.orientation, g_label.justification, &box,
                     nullptr, nullptr)) {
        message_outf("String is too large, aborted: %s", g_label.text.c_str());
        return;
    }
    // With digitised points no drag is needed: each point gets a label. The first uses the
    // dialog's text, and each later one asks for its own; an abort or an empty answer ends the
    // series, keeping the labels already made.
    if (const PointNode* p = ed_design.digitised) {
        SymbolItem* last = nullptr;
        for (; p; p = p->next) {
            if (last) {
                zozuv_draw_item(canvas(), last, -1);
                const std::optional<std::string> next = ask_line("\aPlease enter text ", nullptr);
                if (!next || next->empty()) break;
                g_label.text = *next;
            }
            last = make_label(p->x, p->y);
        }
        // Only after the loop, which walks this very list.
        zozuv_clear_points(0);
        zozuv_made(last);
        return;
    }
    message_out("\n\aPlease position ... ");
    show_prompt(PROMPT_POINT_POINT);
    zozuv_drag_box(label_dropped, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1, -box.x1, -box.y1, nullptr, nullptr,
                   nullptr, nullptr);
}

void zozuv_cmd_txtdlg(const char* args) {
    if (!sym_selection()) return;
    const bool fresh = args && std::strcmp(args, "newtext") == 0;
    std::vector<SymbolItem*> items;
    // The selection is copied first, so the loop does not depend on the chain while items are
    // edited and dialogs run.
    for (SymbolItem* it = sym_selection(); it; it = it->sel_next) items.push_back(it);
    for (SymbolItem* it : items) {
        if (it->kind == ITEM_NOTE) {
            std::vector<std::string> lines;
            for (const TextRecord* t = it->texts; t; t = t->next) lines.emplace_back(t->text ? t->text : "");
            // A stand-alone record that only brings the note's size to the dialog; the strings
            // travel in `lines`.
            TextRecord shown{nullptr, 0, 0, it->number1, 0, 0, nullptr};
            if (!text_style(&shown, TEXT_FORM_NOTE, &lines)) continue;
            const Attributes a = dialog_attributes();
            relayout_note(it, lines, a.scale > 0 ? a.scale : it->number1);
            continue;
        }
        TextRecord* t = changeable_text(it);
        if (!t || !text_style(t, TEXT_FORM_LABEL, nullptr)) continue;
        const TextStyleRequest& r = io_text_request();
        const std::string text = r.lines.empty() ? std::string() : r.lines.front();
        // For "newtext" an empty text or a single blank ends the whole command, leaving this item
        // and the ones after it unchanged.
        if (fresh && text.size() <= 1 && text.find_first_not_of(' ') == std::string::npos) return;
        relabel_item(it, t, text);
        // Still reads the answers of the dialog shown above, as relabel_item does not touch the
        // request.
        apply_attributes(it, t, dialog_attributes());
    }
    if (ed_hooks().redraw_view) ed_hooks().redraw_view();
}

void zozuv_cmd_relabel(const char* args) {
    if (!zozuv_need_selection(zozuv_cmd_relabel, args)) return;
    zozuv_clear_points(1);
    std::vector<SymbolItem*> items;
    bool notes = false;
    for (SymbolItem* it = sym_selection(); it; it = it->sel_next) {
        if (it->kind == ITEM_NOTE && !notes) {
            message_out("\n\aYou cannot change text in a notebox.");
            notes = true;
        }
        if (changeable_text(it)) items.push_back(it);
    }
    if (items.empty()) {
        message_out("\n\aNo text to relabel.  Command aborted.");
        return;
    }
    // The argument serves the first text only; it is cleared once used, and the remaining ones are
    // asked for.
    std::string given = args ? args : "";
    for (SymbolItem* it : items) {
        TextRecord* t = changeable_text(it);
        draw_text_in(t, COL_HILITE);
        std::optional<std::string> answer;
        if (!given.empty()) {
            answer = given;
            given.clear();
        }
        // The argument passes the same test as a typed answer: one with a double quote is dropped
        // and the user is asked instead.
        for (;;) {
            if (!answer) answer = ask_line("New label? ", t->text ? t->text : "", "\n\aCommand aborted");
            if (!answer || answer->find('"') == std::string::npos) break;
            message_out("\nLabel must not contain double quotes.\n");
            answer.reset();
        }
        // An abort skips this item only; redrawing it in the selection colour takes the highlight
        // off.
        if (!answer) {
            zozuv_draw_item(canvas(), it, COL_SELECT);
            continue;
        }
        relabel_item(it, t, *answer);
        zozuv_draw_item(canvas(), it, COL_SELECT);
        io_project_notify_name("relable");
    }
}

void zozuv_cmd_movetext(const char*) {
    if (!zozuv_need_selection(zozuv_cmd_movetext, "")) return;
    g_move = Moving{};
    for (SymbolItem* it = sym_selection(); it; it = it->sel_next)
        if (it->kind != ITEM_NOTE && zozuv_item_text(it, 2)) g_move.queue.push_back(it);
    move_next_text();
}

void zozuv_cmd_modtext(const char* args) {
    if (!zozuv_need_selection(zozuv_cmd_modtext, args)) return;
    zozuv_clear_points(1);
    char* end = nullptr;
    const char* a = args ? args : "";
    const unsigned long type = std::strtoul(a, &end, 10);
    // No digits were read. Otherwise `end` stands behind the type number, and given_attributes
    // takes the values from there.
    if (end == a) {
        message_out("\n\aNo type of change specified.  Command aborted.");
        return;
    }
    // A negative number is refused here as well, since strtoul wraps "-1" to a huge value.
    if (type > 4) {
        message_outf("\n\aSpecified type of change unknown: %lu", type);
        message_out("\n\aCommand aborted");
        return;
    }
    // Turns the type into the bits of complete_attributes: type 0 asks for everything (1 + 2 + 4 +
    // 8 = 15), type 3 only for the scale (4).
    static const int kWanted[5] = {15, 1, 2, 4, 8};
    const int wanted = kWanted[type];
    Attributes given = given_attributes(int(type), end);
    bool any = false, notes = false;
    std::vector<SymbolItem*> items;
    for (SymbolItem* it = sym_selection(); it; it = it->sel_next) items.push_back(it);
    for (SymbolItem* it : items) {
        if (it->kind == ITEM_NOTE) {
            if (!notes) message_out("\n\aYou cannot change text in a notebox.");
            notes = true;
            continue;
        }
        TextRecord* t = changeable_text(it);
        if (!t) continue;
        any = true;
        draw_text_in(t, COL_HILITE);
        // A fresh copy for each text, so answers given for one do not carry over to the next
        // unless grouptext, tested below, says so.
        Attributes values = given;
        if (!complete_attributes(wanted, &values, t)) {
            draw_text_in(t, COL_SELECT);
            // An abort ends the command for the remaining texts too; those changed before keep
            // their new attributes.
            return;
        }
        apply_attributes(it, t, values);
        if (ed_vars.grouptext == VAR_YES) given = values;
    }
    if (!any) message_out("\n\aNo text to change.  Command aborted.");
}

void zozuv_cmd_note(const char* args) {
    zozuv_unselect_all();
    g_note_argument = args ? args : "";
    menu_lock(1);
    const PointNode* a = ed_design.digitised;
    if (a && a->next) {
        // Packed before the points are cleared, because `a` points into that list.
        const int first = pack_point(a->x, a->y), second = pack_point(a->next->x, a->next->y);
        zozuv_clear_points(0);
        note_frame_done(first, second);
        return;
    }
    ask_rectangle(note_frame_done, 0, 0, 0);
}
