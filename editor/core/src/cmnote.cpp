/*
 * Changes text style and labels and makes note boxes, through prompts or dialogs. ":modtext" and
 * ":relabel" each keep a file-level list of objects with an index: a run function asks for what is
 * missing and returns, and the answer callback stores the value and carries on from the same
 * index. The object being asked about flashes through a shared pointer and repaint hook, which
 * every ending must clear. Notes are gathered line by line in a layout that becomes an object at
 * the end. The text dialog turns its answers into direct calls of the same commands, with one
 * object selected at a time.
 */
#include "cmnote.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmpick.h"
#include "cmview.h"
#include "dbutil.h"
#include "display.h"
#include "eddlg.h"
#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edprogram.h"
#include "edstring.h"
#include "nets.h"
#include "plat/msgbox.h"
#include "textattr.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace {

const char* const kNoSet = "\n\aNo current set to use.  Command aborted.";
const char* const kAborted = "\n\aCommand aborted";
const char* const kNotebox = "\n\aYou cannot change text in a notebox.";

Canvas* canvas() { return canvas_context(); }

// The labels of one object alone, in a colour (-1 its own).
void draw_labels_of(DesignObject* o, int colour) {
    Canvas* c = canvas();
    if (!c || !o) return;
    // display_labels follows the set's chain, so the link is cut for the call and put back after
    // it.
    DesignObject* rest = o->sel_next;
    o->sel_next = nullptr;
    display_labels(c, o, colour);
    o->sel_next = rest;
}

// The text being worked on flashes, and keeps flashing when the view is painted.
DesignObject* g_flashed = nullptr;

// Installed as the repaint hook. With no text flashing it draws nothing, since draw_labels_of
// returns on null.
void repaint_flash() { draw_labels_of(g_flashed, COL_HILITE); }

void flash(DesignObject* o) {
    g_flashed = o;
    draw_labels_of(o, COL_HILITE);
    ev_hooks().repaint = repaint_flash;
}

// Redraws the text in its own colour and takes the hook away, but only if it is still this one, so
// that a hook set by other code survives. The object must still exist when this is called.
void end_flash() {
    if (g_flashed) draw_labels_of(g_flashed, -1);
    g_flashed = nullptr;
    if (ev_hooks().repaint == repaint_flash) ev_hooks().repaint = nullptr;
}

// The members of the set with a text, in set order; notes are named once and passed over.
std::vector<DesignObject*> texts_of_set() {
    std::vector<DesignObject*> v;
    bool told = false;
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) {
        if (o->type == OBJ_NOTE) {
            if (!told) message_out(kNotebox);
            told = true;
            continue;
        }
        if (o->labels) v.push_back(o);
    }
    return v;
}

// ---- :modtext ----

enum : unsigned { WANT_ORIENTATION = 1, WANT_JUSTIFICATION = 2, WANT_SCALE = 4, WANT_VISIBILITY = 8 };

// A justification is one number, the horizontal index plus three times the vertical one: 7 is
// center and center (7 % 3 = 1, 7 / 3 = 2), and 14 is right and top. The order of the words must
// match these indexes.
const char* const kHorizontal[] = {"left", "center", "right"};
const char* const kVertical[] = {"base", "bottom", "center", "cap", "top"};

// The state of one ":modtext" run, kept between prompts. Values hold only where their bit is set
// in given or asked; horizontal_asked marks that the first half of a justification has been
// answered and waits in horizontal.
struct ModText {
    unsigned wanted = 0;
    unsigned given = 0;  // from the argument: for every text
    unsigned asked = 0;  // answered: for the next texts too only with grouptext YES
    int orientation = 0, justification = 0, scale = 100, visible = 1;
    bool horizontal_asked = false;
    int horizontal = 0;
    std::vector<DesignObject*> texts;
    std::size_t index = 0;
} g_mod;

// The values that need no further question for the current text.
unsigned known() { return g_mod.given | g_mod.asked; }

void modtext_run();

void modtext_end() {
    end_flash();
    g_mod = ModText{};
}

void modtext_aborted(const char*) { modtext_end(); }

// Works out which question was open by testing the missing bits in the same order as modtext_ask;
// the two chains must stay in step. An answer that does not parse sets no bit, so modtext_run asks
// the same question again.
void modtext_answer(const char* answer) {
    const unsigned missing = g_mod.wanted & ~known();
    int value = 0;
    if (missing & WANT_ORIENTATION) {
        if (parse_text_attribute(ATTR_ORIENTATION, &value, answer)) {
            g_mod.orientation = value;
            g_mod.asked |= WANT_ORIENTATION;
        }
    } else if (missing & WANT_JUSTIFICATION) {
        const int kind = g_mod.horizontal_asked ? ATTR_VERTICAL : ATTR_HORIZONTAL;
        if (parse_text_attribute(kind, &value, answer)) {
            if (!g_mod.horizontal_asked) {
                g_mod.horizontal = value;
                g_mod.horizontal_asked = true;
            } else {
                // The vertical value is added as it was parsed, so it must already count in steps
                // of three. Clearing the flag lets the next text start again with the horizontal
                // question.
                g_mod.justification = g_mod.horizontal + value;
                g_mod.horizontal_asked = false;
                g_mod.asked |= WANT_JUSTIFICATION;
            }
        }
    } else if (missing & WANT_SCALE) {
        if (parse_text_attribute(ATTR_SCALE, &value, answer)) {
            g_mod.scale = value;
            g_mod.asked |= WANT_SCALE;
        }
    } else if (missing & WANT_VISIBILITY) {
        if (parse_text_attribute(ATTR_VISIBILITY, &value, answer)) {
            g_mod.visible = value;
            g_mod.asked |= WANT_VISIBILITY;
        }
    }
    modtext_run();
}

// Asks the next value the text still wants, each offering the text's own; false when none is.
bool modtext_ask(const TextRecord* t) {
    const unsigned missing = g_mod.wanted & ~known();
    std::string prompt, def;
    if (missing & WANT_ORIENTATION) {
        prompt = "New text orientation (normal, up, over, or down)? [%s] ";
        def = orientation_word(t->orientation);
    } else if ((missing & WANT_JUSTIFICATION) && !g_mod.horizontal_asked) {
        prompt = "New horizontal text justification (left, center, or right)? [%s] ";
        def = kHorizontal[std::clamp(t->justification % 3, 0, 2)];
    } else if (missing & WANT_JUSTIFICATION) {
        prompt = "New vertical text justification (bottom, base, center, cap, or top)? [%s] ";
        def = kVertical[std::clamp(t->justification / 3, 0, 4)];
    } else if (missing & WANT_SCALE) {
        prompt = "New text scale (20 - 10000)? [%s] ";
        // The size carries two things: its amount is the scale and its sign the visibility, so -50
        // is offered as scale 50 and visibility off.
        def = std::to_string(std::abs(t->size));
    } else if (missing & WANT_VISIBILITY) {
        prompt = "New text visibility (on or off)? [%s] ";
        def = t->size > 0 ? "on" : "off";
    } else {
        return false;
    }
    ask_text(prompt.c_str(), def.c_str(), kAborted, modtext_answer, modtext_aborted);
    return true;
}

// Values neither given nor asked come from the text itself, so a change of orientation alone keeps
// a hidden text hidden. Scale and visibility are joined again into one signed size: 80 with
// visibility off is stored as -80.
void modtext_apply(DesignObject* o) {
    TextRecord* t = o->labels;
    const unsigned k = known();
    const int orientation = k & WANT_ORIENTATION ? g_mod.orientation : t->orientation;
    const int justification = k & WANT_JUSTIFICATION ? g_mod.justification : t->justification;
    const int scale = k & WANT_SCALE ? g_mod.scale : std::abs(t->size);
    const bool visible = k & WANT_VISIBILITY ? g_mod.visible != 0 : t->size > 0;
    // The old text is wiped before its fields change; afterwards it would no longer be drawn in
    // the same place and shape. The undo entries too must be made while the old values stand.
    draw_labels_of(o, COL_BACKGROUND);
    // The object's snapshot keeps its own text style, the label record's entry the label's.
    undo_log_snapshot(o, &ed_design.objects);
    undo_log_text_changed(t, o);
    const int size = visible ? scale : -scale;
    // Object and label record both hold orientation and size, and both are set so that they agree.
    o->label_orientation = std::int16_t(orientation);
    t->orientation = std::int16_t(orientation);
    t->justification = std::int16_t(justification);
    o->label_size = size;
    t->size = size;
    ed_design.modified = 1;
    draw_labels_of(o, COL_SELECT);
}

// Each text flashes while its values are asked, then takes them.
void modtext_run() {
    // Called again after each answer; the index tells which text is being worked on.
    while (g_mod.index < g_mod.texts.size()) {
        DesignObject* o = g_mod.texts[g_mod.index];
        // A second question about the same text leaves its flash as it is.
        if (g_flashed != o) {
            end_flash();
            flash(o);
        }
        if (modtext_ask(o->labels)) return;
        // Forgotten before the change, so that a later end_flash does not redraw the text over its
        // selection colour.
        g_flashed = nullptr;
        modtext_apply(o);
        // Without group text the next text is asked afresh. Values from the argument stay, since
        // they are held in given.
        if (ed_vars.grouptext == VAR_NO) g_mod.asked = 0;
        ++g_mod.index;
    }
    modtext_end();
}

// The values the argument gives after the type number; type 0 takes each only when it reads.
void read_given(unsigned type, const char* rest) {
    struct Step {
        unsigned bit;
        int kind;
        int* value;
    } steps[] = {{WANT_ORIENTATION, ATTR_ORIENTATION, &g_mod.orientation},
                 {WANT_JUSTIFICATION, ATTR_JUSTIFICATION, &g_mod.justification},
                 {WANT_SCALE, ATTR_SCALE, &g_mod.scale},
                 {WANT_VISIBILITY, ATTR_VISIBILITY, &g_mod.visible}};
    const char* p = rest;
    for (const Step& s : steps) {
        if (!(g_mod.wanted & s.bit)) continue;
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        int v = 0;
        // The result is the number of characters used, with 0 for a word that does not read as
        // this kind. The word is then left for the next wanted kind, and the value skipped is
        // asked for later.
        const int n = parse_text_attribute(s.kind, &v, p, type == 0);
        if (!n) continue;
        *s.value = v;
        g_mod.given |= s.bit;
        p += n;
    }
}

// ---- :relabel ----

struct Relabel {
    std::vector<DesignObject*> objects;
    std::size_t index = 0;
    std::string argument;
    bool first = true;
} g_rel;

void relabel_next();
void relabel_ask();

void relabel_end() {
    end_flash();
    g_rel = Relabel{};
}

void relabel_aborted(const char*) { relabel_end(); }

// Compares the first label of each other instance, with upper and lower case distinct.
bool other_instance_named(const DesignObject* self, const std::string& name) {
    for (const DesignObject* o = ed_design.objects; o; o = o->next)
        if (o != self && o->type == OBJ_INSTANCE && o->labels && o->labels->text && name == o->labels->text)
            return true;
    return false;
}

// Retry asks about the same object again, skip goes on to the next without a change, and abort
// ends the run but leaves the labels already applied.
enum { LABEL_RETRY, LABEL_ABORT, LABEL_SKIP, LABEL_APPLY };

// What the checks make of an answer for the object; *label the label to apply.
int check_label(DesignObject* o, const std::string& answer, std::string* label) {
    if (answer.find('"') != std::string::npos) {
        message_out("\nLabel must not contain double quotes.\n");
        return LABEL_RETRY;
    }
    // For these instances the whole answer is limited to 7 characters without "#", unless it
    // begins with "mrmixe#", which passes both tests.
    if (o->type == OBJ_INSTANCE && o->cell && o->cell->name && std::strcmp(o->cell->name, "mrmixe") == 0 &&
        answer.rfind("mrmixe#", 0) != 0) {
        if (answer.find('#') != std::string::npos) {
            message_out("\nLabel for Marrowel Mixer must not contain #.\n");
            return LABEL_RETRY;
        }
        if (answer.size() >= 8) {
            message_out("\nLabel for Marrowel Mixer must be less than 8 characters.\n");
            return LABEL_RETRY;
        }
    }
    const char* current = o->labels && o->labels->text ? o->labels->text : "";
    if (answer == current) return LABEL_SKIP;
    // Wires and instances take just the first word, so "net1 old" becomes "net1"; a bus, a text
    // and other types keep the full answer. That is why the comparison with the current label is
    // made a second time below.
    if (o->type == OBJ_WIRE || o->type == OBJ_INSTANCE) {
        char* w = nth_word(answer.c_str(), 0, nullptr, 0);
        *label = w ? w : "";
        nu_free(w);
    } else {
        *label = answer;
    }
    if (*label == current) return LABEL_SKIP;
    // Refused here, not by the next save: the schematic file cannot carry it.
    const int what = o->type == OBJ_BUS ? int(OBJ_WIRE) : int(o->type);
    if (const char* bad = sch_text_unwritable(what, label->c_str())) {
        message_outf("\nLabel not taken: %s.\n", bad);
        return LABEL_RETRY;
    }
    if (o->type == OBJ_WIRE || o->type == OBJ_BUS) {
        const int used = name_in_use(label->c_str(), o->start_obj, o->end_obj);
        if (used) {
            const std::string q = *label + "\nThis name is already being used by " +
                                  (used == 1 ? "another\nwire or bus" : "a\nconnector") +
                                  ".\n\nSelect a different name?";
            // Yes goes back to the prompt; No ends the whole run, not only this object.
            if (ed_message_box(q.c_str(), plat::MB_YESNO | plat::MB_ICONEXCLAMATION) == ED_ID_YES) return LABEL_RETRY;
            message_out(kAborted);
            return LABEL_ABORT;
        }
        return LABEL_APPLY;
    }
    if (o->type != OBJ_INSTANCE) return LABEL_APPLY;
    if (is_connector(o) && o->pins && o->pins->wire) {
        const DesignObject* w = o->pins->wire;
        const char* wire_name = w->labels && w->labels->text ? w->labels->text : "";
        // A connector's name should carry as many signals as the wire on its first pin. With ercms
        // on, the user chooses: Yes asks again, No keeps the name and Cancel ends the run.
        // Otherwise a warning is printed and the name is taken.
        if (bus_width(label->c_str()) != bus_width(wire_name)) {
            if (ed_vars.ercms == VAR_YES) {
                const std::string q = *label +
                                      "\nThis name will give the connector a different\nwidth than the wire attached "
                                      "to it:\n" +
                                      wire_name + "\n\nSelect a different name?";
                const int a = ed_message_box(q.c_str(), plat::MB_YESNOCANCEL | plat::MB_ICONEXCLAMATION);
                if (a == ED_ID_YES) return LABEL_RETRY;
                if (a == ED_ID_CANCEL) {
                    message_out(kAborted);
                    return LABEL_ABORT;
                }
            } else {
                message_out("\n\aWarning: new name has different width from attached wire");
            }
        }
    }
    // Ordinary instances need a name of their own, while connectors may share one.
    if (!is_connector(o) && other_instance_named(o, *label)) {
        message_out("\n\aAlready an instance with that name.");
        return LABEL_RETRY;
    }
    return LABEL_APPLY;
}

void apply_label(DesignObject* o, const std::string& label) {
    if (o->type == OBJ_WIRE || o->type == OBJ_BUS) {
        // A wire or bus is renamed through its net, not by setting this one label.
        net_rename(o, label.c_str());
        if (Canvas* c = canvas()) display_object(c, o, COL_SELECT);
    } else {
        draw_labels_of(o, COL_BACKGROUND);
        TextRecord* t = o->labels;
        // Position, size, orientation and justification are passed back unchanged; only the text
        // is new.
        db_set_text(t, t->x, t->y, t->size, t->orientation, t->justification, label.c_str(), o, 1);
        draw_labels_of(o, COL_SELECT);
        io_project_notify_name("relable");
    }
    ed_design.modified = 1;
}

void relabel_answer(const char* text) {
    if (g_rel.index >= g_rel.objects.size()) return;
    DesignObject* o = g_rel.objects[g_rel.index];
    std::string label;
    switch (check_label(o, text ? text : "", &label)) {
    case LABEL_RETRY: relabel_ask(); return;
    case LABEL_ABORT: relabel_end(); return;
    case LABEL_APPLY:
        // Cleared so that the end_flash in relabel_next does not undo the selection colour that
        // apply_label draws.
        g_flashed = nullptr;
        apply_label(o, label);
        break;
    default: break;
    }
    ++g_rel.index;
    relabel_next();
}

void relabel_ask() {
    const DesignObject* o = g_rel.objects[g_rel.index];
    ask_text("New label? ", o->labels && o->labels->text ? o->labels->text : "", kAborted, relabel_answer,
             relabel_aborted);
}

// Moves the flash to the current object and gets its answer. An argument is used once: if
// check_label refuses it, relabel_answer falls back to the prompt.
void relabel_next() {
    end_flash();
    if (g_rel.index >= g_rel.objects.size()) {
        relabel_end();
        return;
    }
    flash(g_rel.objects[g_rel.index]);
    if (g_rel.first && !g_rel.argument.empty()) {
        g_rel.first = false;
        // A copy, because the answer may end the run and reset g_rel, argument included, while the
        // text is still in use.
        const std::string a = g_rel.argument;
        relabel_answer(a.c_str());
        return;
    }
    g_rel.first = false;
    relabel_ask();
}

// ---- :note ----

NoteLayout g_note;

const int kMargin = 8;

// Measured without rotation; 0 when the extents cannot be found.
int text_width(const char* text, int size) {
    DbBox b{};
    if (text_extents(text, 0, 0, size, 0, 0, &b, nullptr, nullptr)) return 0;
    return b.x2 - b.x1;
}

int line_y(const NoteLayout& n, int k) {
    return int(n.top - kMargin - (static_cast<long long>(n.size) * 24 * (k + 1) + 50) / 100);
}

void draw_outline(const NoteLayout& n, int colour) {
    Canvas* c = canvas();
    if (!c) return;
    io_set_colour(c, colour);
    draw_app_rect(c, n.left, n.bottom, n.right, n.top);
}

void note_finish(const char*) {
    if (note_fit_frame(&g_note)) { draw_outline(g_note, COL_BACKGROUND); }
    PointNode* pts = corner_points(g_note.left, g_note.bottom, g_note.right, g_note.top);
    DesignObject* note =
        db_add_object(OBJ_NOTE, 0, pts, g_note.size, 0, g_note.lines, nullptr, nullptr, &ed_design.objects);
    // The lines went into the note object; the pointer is dropped so that note_state_reset does
    // not free them.
    g_note.lines = nullptr;
    g_note = NoteLayout{};
    if (!note) return;
    // The new note joins the set, which is how the ":txtdlg" sent by note_frame finds it.
    select_add(note, &ed_design.selection);
    if (Canvas* c = canvas()) display_object(c, note, COL_SELECT);
    ed_design.modified = 1;
}

const char* const kNotePrompt = "\nPlease enter text terminated by <esc>";

// Asks for the next line each time with itself as the callback, until the prompt is ended and
// note_finish runs.
void note_line(const char* text) {
    note_add_line(&g_note, text);
    ask_text(kNotePrompt, nullptr, "Done", note_line, note_finish);
}

void note_frame(int x1, int y1, int x2, int y2, const char* args) {
    g_note = NoteLayout{};
    g_note.size = ed_vars.textsize;
    g_note.left = std::min(x1, x2);
    g_note.top = std::max(y1, y2);
    // The corners may come in either order. A frame that is too narrow is widened to half the
    // width of "Ww" plus a margin on both sides, and a height below 24 becomes 40: points at y 200
    // and 210 give a top of 210 and a bottom of 170.
    const int width = std::max(std::abs(x2 - x1), text_width("Ww", g_note.size) / 2 + 16);
    int height = std::abs(y2 - y1);
    if (height < 24) height = 40;
    g_note.right = g_note.left + width;
    g_note.bottom = g_note.top - height;
    draw_outline(g_note, COL_SELECT);
    // Any argument asks for the dialog; its text is not used. The note is made at once with a
    // single empty line, then edited there.
    if (args && *args) {
        text_append(g_note.left + kMargin, line_y(g_note, 0), g_note.size, 0, 3, "", &g_note.lines);
        g_note.count = 1;
        note_finish(nullptr);
        dispatch_command(":txtdlg");
        return;
    }
    message_out(kNotePrompt);
    ask_text(kNotePrompt, nullptr, "Done", note_line, note_finish);
}

// ask_rectangle hands back only the two corners, so the argument of ":note" waits here.
std::string g_note_args;

void note_rect(int a, int b) {
    int x1, y1, x2, y2;
    unpack_corner(a, &x1, &y1);
    unpack_corner(b, &x2, &y2);
    // Undoes the menu lock that cm_note set before asking for the rectangle.
    menu_lock(0);
    note_frame(x1, y1, x2, y2, g_note_args.c_str());
}

}  // namespace

// Wraps a line to the frame and appends the pieces. A blank line adds nothing and counts as
// success; false means that the text cannot be written to a file. As a side effect `textsize`
// takes the note's size.
bool note_add_line(NoteLayout* n, const char* text) {
    ed_vars.textsize = n->size;
    const char* p = text ? text : "";
    while (*p == ' ') ++p;
    if (!*p || *p == '\r') return true;
    std::string line = p;
    for (char& ch : line)
        if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    const int room = n->right - kMargin - (n->left + kMargin);
    std::vector<std::string> pieces;
    const int width = text_width(line.c_str(), n->size);
    if (width <= room) {
        pieces.push_back(line);
    } else {
        // The limit is an estimate from the average character width. In a frame 200 wide the room
        // is 184; a line of 40 characters measuring 400 gives 10 each, so at most 18 per piece.
        const int w = std::max(1, width / int(line.size()));
        const std::size_t limit = std::size_t(std::max(1, room / w));
        std::string rest = line;
        while (!rest.empty()) {
            std::size_t cut = rest.size();
            if (rest.size() > limit) {
                const std::size_t blank = rest.rfind(' ', limit);
                // Cuts at the last blank within the limit, or through the word when there is none.
                // A cut at 0 is refused, because the loop would then never get shorter.
                cut = blank != std::string::npos && blank > 0 ? blank : limit;
            }
            pieces.push_back(rest.substr(0, cut));
            rest = rest.substr(cut);
            rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
        }
    }
    // Every piece is checked before the first is added, so a refused line leaves the note
    // unchanged.
    for (const std::string& piece : pieces)
        if (const char* bad = sch_text_unwritable(OBJ_NOTE, piece.c_str())) {
            message_outf("\nLine not added: %s.", bad);
            return false;
        }
    for (const std::string& piece : pieces) {
        text_append(n->left + kMargin, line_y(*n, n->count), n->size, 0, 3, piece.c_str(), &n->lines);
        ++n->count;
    }
    return true;
}

// Only ever moves the bottom down, and tells whether it did. With size 100, top 100 and bottom 60,
// a second line lies at 44, above which 68 would be needed, so the bottom becomes 36.
bool note_fit_frame(NoteLayout* n) {
    if (n->count == 0) return false;
    const int last = line_y(*n, n->count - 1);
    if (last >= n->bottom + kMargin) return false;
    n->bottom = last - kMargin;
    return true;
}

void cm_modtext(const char* args) {
    if (!ed_design.selection) {
        select_at_points(cm_modtext, args, kNoSet, nullptr);
        return;
    }
    clear_points(0);
    // Drops a run still waiting for an answer, so that read_given starts from cleared state.
    modtext_end();
    const char* p = args ? args : "";
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // The type number indexes kWanted: 0 wants all four values, 1 to 4 a single one. With "3 50"
    // only the scale is wanted and 50 is given, so nothing is asked. A negative number wraps to a
    // huge one and is refused below.
    const unsigned long type = std::strtoul(p, &end, 10);
    if (end == p) {
        message_out("\n\aNo type of change specified.  Command aborted.");
        return;
    }
    static const unsigned kWanted[] = {WANT_ORIENTATION | WANT_JUSTIFICATION | WANT_SCALE | WANT_VISIBILITY,
                                       WANT_ORIENTATION, WANT_JUSTIFICATION, WANT_SCALE, WANT_VISIBILITY};
    if (type > 4) {
        message_outf("\n\aSpecified type of change unknown: %lu", type);
        message_out(kAborted);
        return;
    }
    g_mod.wanted = kWanted[type];
    read_given(unsigned(type), end);
    g_mod.texts = texts_of_set();
    if (g_mod.texts.empty()) {
        message_out("\n\aNo text to change.  Command aborted.");
        g_mod = ModText{};
        return;
    }
    modtext_run();
}

void cm_relabel(const char* args) {
    if (!ed_design.selection) {
        select_at_points(cm_relabel, args, kNoSet, nullptr);
        return;
    }
    clear_points(0);
    // Must come before the list is filled, since it empties g_rel.
    relabel_end();
    std::vector<DesignObject*> all = texts_of_set();
    if (all.empty()) {
        message_out("\n\aNo text to relabel.  Command aborted.");
        return;
    }
    // Each net once: a wire gives way to a later wire of its net.
    for (std::size_t i = 0; i < all.size(); ++i) {
        bool later = false;
        for (std::size_t k = i + 1; k < all.size() && !later; ++k)
            later = all[i]->type == OBJ_WIRE && all[k]->type == OBJ_WIRE && wires_connected(all[i], all[k]);
        if (!later) g_rel.objects.push_back(all[i]);
    }
    g_rel.argument = args ? args : "";
    relabel_next();
}

void cm_note(const char* args) {
    cm_unselect("");
    g_note_args = args ? args : "";
    const PointNode* a = ed_design.digitised;
    if (a && a->next) {
        // The corners are copied first, because clear_points discards the list they are read from.
        const int x1 = a->x, y1 = a->y, x2 = a->next->x, y2 = a->next->y;
        clear_points(0);
        note_frame(x1, y1, x2, y2, g_note_args.c_str());
        return;
    }
    menu_lock(1);
    ask_rectangle(note_rect, 0, 0, 0);
}

namespace {

// The text-style dialog's size range: that of `textsize`.
void size_range(TextStyleRequest* r) {
    if (const BuiltinVariable* v = builtin_find("textsize")) {
        r->size_min = int(v->minimum);
        r->size_max = int(v->maximum);
    }
}

// A text through the dialog of its text, size, rotation and justification; its answers become
// ":relabel" and ":modtext" steps on it. False when a new text came back empty.
bool text_dialog(DesignObject* o, bool fresh) {
    const TextRecord* t = o->labels;
    if (!t) return true;
    TextStyleRequest& r = io_text_request();
    r = TextStyleRequest{};
    r.caption = ED_TITLE;
    r.lines.assign(1, t->text ? t->text : "");
    r.rotation = t->orientation & 3;
    r.justification = std::clamp(int(t->justification), 0, 14);
    r.size = t->size;
    size_range(&r);
    if (!io_text_dialog(canvas(), TEXT_FORM_LABEL)) return true;
    const std::string first = r.lines.empty() ? std::string() : r.lines[0];
    if (first.empty() && fresh) return false;
    // Called directly, so that no character of the text is read as a command separator.
    cm_relabel(first.c_str());
    // Each answer already has the form of a ":modtext" argument, type number first; an empty one
    // means no change.
    for (const std::string& step : {r.rotation_text, r.justification_text, r.size_text})
        if (!step.empty()) cm_modtext(step.c_str());
    return true;
}

// A note box through the dialog of its text and size: its lines laid out again in its frame,
// which grows downward when they reach below it.
void note_dialog(DesignObject* o) {
    const PointNode* a = o->points;
    const PointNode* b = a ? a->next : nullptr;
    if (!b) return;
    TextStyleRequest& r = io_text_request();
    r = TextStyleRequest{};
    r.caption = ED_TITLE;
    for (const TextRecord* t = o->labels; t; t = t->next) r.lines.push_back(t->text ? t->text : "");
    r.size = o->label_size;
    size_range(&r);
    if (!io_text_dialog(canvas(), TEXT_FORM_NOTE)) return;
    NoteLayout n;
    n.left = std::min(a->x, b->x);
    n.right = std::max(a->x, b->x);
    n.bottom = std::min(a->y, b->y);
    n.top = std::max(a->y, b->y);
    // The size answer has the form "3 50", so two characters are skipped to reach the number.
    // Without one the old size stays, taken without its sign.
    n.size = r.size_text.size() > 2 ? std::max(1, std::atoi(r.size_text.c_str() + 2)) : std::abs(o->label_size);
    // A line the file cannot carry is left out with a message, as ":note" does.
    for (const std::string& line : r.lines) note_add_line(&n, line.c_str());
    note_fit_frame(&n);
    Canvas* c = canvas();
    if (c) display_object(c, o, COL_BACKGROUND);
    // The changed note replaces the old one, so that one undo step brings the old one back.
    DesignObject* note = db_add_object(OBJ_NOTE, 0, corner_points(n.left, n.bottom, n.right, n.top), n.size, 0, n.lines,
                                       nullptr, nullptr, &ed_design.objects);
    if (!note) {
        free_text_list(n.lines);
        return;
    }
    // Deleted only once the replacement exists, so a failed add leaves the old note in place. The
    // caller must not use o after this.
    db_delete_object(o, &ed_design.objects, 0);
    select_clear();
    select_add(note, &ed_design.selection);
    if (c) display_object(c, note, COL_SELECT);
    ed_design.modified = 1;
}

}  // namespace

void cm_txtdlg(const char* args) {
    if (!ed_design.selection) return;
    char word[16] = "";
    nth_word(args ? args : "", 0, word, sizeof word);
    const bool fresh = std::strcmp(word, "newtext") == 0;
    std::vector<DesignObject*> set;
    // The set is copied first, because selecting each object alone breaks the chain that links it.
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) set.push_back(o);
    // The digitised points are the caller's (":text" places at them): the steps do not use them.
    PointNode* points = ed_design.digitised;
    const int npoints = ed_design.ndigitised;
    ed_design.digitised = nullptr;
    ed_design.ndigitised = 0;
    std::vector<DesignObject*> after;
    for (std::size_t i = 0; i < set.size(); ++i) {
        DesignObject* o = set[i];
        select_clear();
        select_add(o, &ed_design.selection);
        if (o->type == OBJ_TEXT) {
            after.push_back(o);
            if (!text_dialog(o, fresh)) {
                // An empty new text ends the dialogs, but the objects not yet shown still return
                // to the set.
                after.insert(after.end(), set.begin() + std::ptrdiff_t(i) + 1, set.end());
                break;
            }
        } else if (o->type == OBJ_NOTE) {
            note_dialog(o);
            if (ed_design.selection) after.push_back(ed_design.selection);  // the note that stands now
        } else {
            after.push_back(o);
        }
    }
    select_clear();
    for (DesignObject* o : after) select_add(o, &ed_design.selection);
    // Removes points the steps may have left before the caller's own list is put back.
    clear_points(1);
    ed_design.digitised = points;
    ed_design.ndigitised = npoints;
    cm_redraw("");
}

void cm_txtsizedlg(const char*) {
    char answer[IO_TEXT_SIZE] = " ";
    io_get_text(frame_context(), ED_TITLE, "New scale for all properties. [default 50]", answer);
    const int size = std::atoi(answer);
    // An empty answer, a word and "0" all read as 0 and change nothing.
    if (size == 0) return;
    if (io_set_text_size(size) == 0 && ed_design.objects) ed_design.modified = 1;
}

// Ends both runs and frees the lines of a note not yet finished. Call it while the design's
// objects still exist, because end_flash may redraw one of them.
void note_state_reset() {
    modtext_end();
    relabel_end();
    free_text_list(g_note.lines);
    g_note = NoteLayout{};
    g_note_args.clear();
}
