#pragma once
// The editor core as the window layer drives it, without a window: an off-screen drawing canvas
// one unit to a pixel, the interaction state of the event layer, typed answers and box answers
// given by the test, and small symbols written into the work folder.
#include <deque>
#include <functional>

#include "cmedit.h"
#include "colourtab.h"
#include "display.h"
#include "dbtest_util.h"
#include "edevent.h"
#include "edstart.h"
#include "nets.h"
#include "plat/app.h"

class Editing : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        nets_install();
        undo_set_recording(true);
        commands_reset();
        editing_commands_reset();
        events_reset();
        user_vars_init();
        EdHooks& h = ed_hooks();
        h.locked = [] { return menu_locked(); };
        h.prompt_select = prompt_select;
        h.abort = [](const char* t) {
            if (TextHook a = ev_hooks().abort) a(t);
        };
        h.draw_object = [](DesignObject* o, int colour) {
            if (Canvas* c = canvas_context()) display_object(c, o, colour);
        };
        h.message_box = [this](const char* text, unsigned) {
            boxes.push_back(text);
            if (box_answers.empty()) return int(ED_ID_OK);
            const int a = box_answers.front();
            box_answers.pop_front();
            return a;
        };
        h.captioned_box = [this](const char* caption, const char* text, unsigned type) {
            captions.push_back(caption ? caption : "");
            return ed_hooks().message_box(text ? text : "(printer reason)", type);
        };
        h.open_dialog = [this](const char*, const char*) { return chosen_file; };
        plat::SetModalHook([this](const plat::ModalRequest& r) {
            // The text-style dialog is taken as it opens; the typed answers are for the text boxes.
            if (r.templateName.rfind("IDD_TXTDLG", 0) == 0) return int(plat::IDOK);
            if (answers.empty()) return int(plat::IDCANCEL);
            const std::string a = answers.front();
            answers.pop_front();
            plat::SetDlgItemText(plat::CurrentModalDialog(), 61, a.c_str());
            return int(plat::IDOK);
        });
        io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
        c = io_create_bitmap_canvas(nullptr, 400, 300);
        ASSERT_TRUE(c);
        io_set_extents(c, 0, 0, 400, 300);
        set_canvas_context(c);
        backup_dir_init();
        ed_vars.snapgridsize = 1;
        ed_vars.asksnames = VAR_NO;
        ed_vars.readproperties = VAR_NO;
        // An unmodelled block with two pins, a protected primitive and a gain; a ground named by
        // its id; a modelled resistor.
        put(root / "work" / "blk.sym",
            "[symbol2]\nbbox -20 -10 20 10\nport -20 0 45 0 in symbol 1 -20 0 0\nport 20 0 45 0 out symbol 2 "
            "20 0 0\n[attributes]\np 0 20 -50 0 1 primitive:blk\np 0 14 50 0 1 G:1\n[layers]\nr 0 -20 -10 "
            "20 10\n");
        put(root / "work" / "gnd.sym",
            "[symbol2]\nbbox -10 -16 10 0\nport 0 0 45 0 gnd symbol 3 0 0 0\n[attributes]\np 0 -20 50 0 0 "
            "id:GND\np 0 -26 50 0 0 model:GROUND\n[layers]\nv 0 0 0\n0 -8\n_\n");
        put(root / "work" / "rm.sym",
            "[symbol2]\nbbox -16 -8 16 8\nport -16 0 45 0 a symbol 0 -16 0 0\nport 16 0 45 0 b symbol 0 16 0 0\n"
            "[attributes]\np 0 12 -50 0 1 model:RES\np 0 -16 50 0 2 r:1k\n[layers]\nr 0 -8 -4 8 4\n");
    }
    void TearDown() override {
        plat::SetModalHook(nullptr);
        editing_commands_reset();
        commands_reset();
        events_reset();
        set_canvas_context(nullptr);
        io_free_bitmap_canvas(c);
        user_vars_free();
        db_net_hooks() = DbNetHooks{};
        DbFixture::TearDown();
    }

    void run(const std::string& line) { run_commands(line.c_str()); }
    // The pixel of a design point on the canvas.
    static int px(int x) { return x; }
    static int py(int y) { return 300 - y; }
    int event(std::int16_t type, int x, int y, int code = 0) {
        CanvasEvent e{type, std::int16_t(code), std::int16_t(px(x)), std::int16_t(py(y)), nullptr};
        return canvas_event_handler(c, &e);
    }
    void key(char ch) {
        CanvasEvent e{EV_CHAR, std::int16_t(static_cast<unsigned char>(ch)), 0, 0, nullptr};
        canvas_event_handler(c, &e);
    }
    void click(int x, int y, int code = 0) {
        event(EV_LEFT_DOWN, x, y, code | MOD_LEFT);
        event(EV_LEFT_UP, x, y, code);
    }
    DesignObject* place(const char* symbol, int x, int y, const char* name) {
        run(std::string(":point ") + std::to_string(x) + " " + std::to_string(y) + ";:get " + symbol + " " + name);
        return find(name);
    }
    static DesignObject* find(const char* label) {
        for (DesignObject* o = ed_design.objects; o; o = o->next)
            if (o->labels && o->labels->text && std::string(o->labels->text) == label) return o;
        return nullptr;
    }
    DesignObject* wire(std::initializer_list<std::pair<int, int>> xy, const char* name) {
        std::string line;
        for (auto& p : xy) line += ":point " + std::to_string(p.first) + " " + std::to_string(p.second) + ";";
        run(line + ":wire " + name);
        return find(name);
    }
    static int selected() {
        int n = 0;
        for (DesignObject* o = ed_design.selection; o; o = o->sel_next) ++n;
        return n;
    }
    static int objects() {
        int n = 0;
        for (DesignObject* o = ed_design.objects; o; o = o->next) ++n;
        return n;
    }
    static std::string points(const DesignObject* o) {
        std::string s;
        for (const PointNode* p = o->points; p; p = p->next)
            s += "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
        return s;
    }
    static const PropertyRecord* prop(const DesignObject* o, const char* name) {
        for (const PropertyRecord* p = o->props; p; p = p->next)
            if (p->name && std::string(p->name) == name) return p;
        return nullptr;
    }

    Canvas* c = nullptr;
    std::deque<std::string> answers;  // typed into the next text requests
    std::deque<int> box_answers;
    std::vector<std::string> boxes;
    std::vector<std::string> captions;  // of the boxes that name one
    std::string chosen_file;
};
