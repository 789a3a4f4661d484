// The editors' window layer: key codes and the event translation, the coordinate mapping,
// the message box's answers, exclusive-or colours and pen widths, the drawing primitives on
// an off-screen canvas, user menus, the backup timer and the text input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edio.h"
#include "plat/app.h"

using namespace plat;

namespace {

// Draw modes name a colour by its index here: 1 is white, which the tests look for, and 0 is
// black, the background.
const ColourRecord kColours[4] = {{0, 0, 0}, {255, 255, 255}, {0, 255, 0}, {255, 0, 0}};

// Gives each test a 40 by 30 off-screen canvas that draws in white. The pen width and similar
// settings belong to the module and not to a canvas, so they are reset before and after each test.
class Io : public ::testing::Test {
protected:
    void SetUp() override {
        io_reset_for_tests();
        io_load_colour_table(kColours, 4);
        c = io_create_bitmap_canvas(nullptr, 40, 30);
        ASSERT_TRUE(c);
        io_set_draw_mode(c, 1, 0);
    }
    void TearDown() override {
        io_free_bitmap_canvas(c);
        io_reset_for_tests();
    }
    COLORREF at(int x, int y) const { return GetPixel(c->dc, x, y); }
    // The lit pixels of the canvas, as "x,y" texts.
    std::vector<std::string> lit() const {
        // Pixels are gathered row by row, so two equal pictures give equal lists and can be
        // compared whole.
        std::vector<std::string> out;
        for (int y = 0; y < c->height; ++y)
            for (int x = 0; x < c->width; ++x)
                if (at(x, y) != RGB(0, 0, 0)) out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    Canvas* c = nullptr;
};

std::vector<CanvasEvent> g_events;
int g_answer = 0;
int Record(Canvas*, CanvasEvent* e) {
    // The event is copied, because the pointer is the caller's and the tests look at the events
    // after the call has returned.
    g_events.push_back(*e);
    return g_answer;
}

}  // namespace

// Both sevens give the character code 55, and the function keys run on from 513, so F24 is 513 +
// 23 = 536. A key without a code gives -1, as does 300, which is beyond the range of virtual keys.
TEST_F(Io, KeyCodes) {
    const struct {
        int vk, code;
    } cases[] = {{'7', 55},      {VK_NUMPAD0 + 7, 55}, {'Q', 'Q'},      {VK_F1, 513}, {VK_F1 + 23, 536},
                 {VK_LEFT, 266}, {VK_DELETE, 273},     {VK_ESCAPE, 27}, {0xBA, -1},   {300, -1}};
    for (auto& k : cases) EXPECT_EQ(io_key_code(k.vk), k.code) << k.vk;
}

TEST_F(Io, MessagesBecomeEventsAndTheCallbacksAnswerDecides) {
    Canvas v{};
    v.event = Record;
    g_events.clear();
    g_answer = 0;
    // Menu commands are numbered from 0x4000, so this one arrives as code 12; 0x7FFF is taken as
    // the request for help instead of as a command.
    EXPECT_EQ(io_canvas_event(&v, WM_COMMAND, 0x4000 + 12, 0), 1);
    EXPECT_EQ(io_canvas_event(&v, WM_COMMAND, 0x7FFF, 0), 1);
    EXPECT_EQ(io_canvas_event(&v, WM_KEYDOWN, VK_NUMPAD0 + 7, 0), 1);
    EXPECT_EQ(io_canvas_event(&v, WM_TIMER, 1, 0), 1);
    ASSERT_EQ(g_events.size(), 4u);
    EXPECT_EQ(g_events[0].type, EV_COMMAND);
    EXPECT_EQ(g_events[0].code, 12);
    EXPECT_EQ(g_events[1].type, EV_HELP);
    EXPECT_EQ(g_events[1].data, io_menu_record());
    EXPECT_EQ(g_events[2].type, EV_KEY_DOWN);
    EXPECT_EQ(g_events[2].code, 55);
    EXPECT_EQ(g_events[3].type, EV_TIMER);
    // A highlighted item is only remembered; a closing menu clears the record first.
    HMENU m = CreatePopupMenu();
    g_events.clear();
    // Item 5 with no flags is a plain highlight.
    io_canvas_event(&v, WM_MENUSELECT, MAKELONG(5, 0), LPARAM(m));
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(io_menu_record()->highlighted, m);
    // Flags of 0xFFFF with a null menu are the way Windows reports that a menu has closed.
    io_canvas_event(&v, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].type, EV_MENU_POPUP);
    EXPECT_EQ(io_menu_record()->highlighted, nullptr);
    DestroyMenu(m);
}

// 200 units across 200 pixels make one pixel per unit, with y growing upwards in the design and
// downwards in the view: (-100, 50) is the top left pixel. A canvas of size zero leaves nothing to
// divide by, so each point maps to pixel 0, 0 and each pixel to the middle of the extents, (-20 +
// 40) / 2 = 10 and (-10 + 30) / 2 = 10.
TEST_F(Io, MappingBothWaysAndOnAZeroSizedCanvas) {
    Canvas v{};
    v.width = 200;
    v.height = 100;
    io_set_extents(&v, -100, -50, 100, 50);
    int x, y;
    io_app_to_view(&v, 0, 0, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    io_app_to_view(&v, -100, 50, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    io_view_to_app(&v, 200, 100, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, -50);
    Canvas z{};
    io_set_extents(&z, -20, -10, 40, 30);
    io_app_to_view(&z, 5, 5, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    io_view_to_app(&z, 7, 9, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
}

// The number after the caption picks the icon, the one after the text the buttons, and the last
// the default button. Three answers are queued for four boxes; the fourth must still come back as
// IO_OK.
TEST_F(Io, MessageBoxAnswersWithTheEditorsCodes) {
    ModalRecorder rec;
    rec.answers = {IDYES, IDNO, IDCANCEL};
    EXPECT_EQ(io_message_box(nullptr, "Cap", 1, "question", 5, 1), IO_YES);
    EXPECT_EQ(rec.requests[0].type, UINT(MB_ICONEXCLAMATION | MB_YESNOCANCEL));
    EXPECT_EQ(io_message_box(nullptr, "Cap", 1, "q", 4, 2), IO_NO);
    EXPECT_EQ(rec.requests[1].type & MB_DEFMASK, UINT(MB_DEFBUTTON2));
    EXPECT_EQ(io_message_box(nullptr, "Cap", 2, "stop", 2, 0), IO_CANCEL);
    EXPECT_EQ(rec.requests[2].type, UINT(MB_ICONSTOP | MB_SYSTEMMODAL | MB_OKCANCEL));
    // Kind 0 shows OK alone, whatever the buttons; without text the printer's reason.
    EXPECT_EQ(io_message_box(nullptr, "Cap", 0, nullptr, 5, 0), IO_OK);
    EXPECT_EQ(rec.requests[3].type, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(rec.requests[3].text, "Could not start print job : reason unknown");
}

TEST_F(Io, ExclusiveOrDrawingTwiceRestoresTheBackground) {
    io_set_draw_mode(c, 1, 1);
    io_draw_line(c, 2, 5, 30, 5);
    EXPECT_EQ(at(16, 5), RGB(255, 255, 255));
    io_draw_line(c, 2, 5, 30, 5);
    EXPECT_TRUE(lit().empty());
    // A closed polyline touches its first pixel once.
    const std::int16_t box[] = {5, 5, 15, 5, 15, 15, 5, 15, 5, 5};
    // The figure has five points, the last equal to the first. Were that corner drawn twice,
    // exclusive-or would put it out again and at(5, 5) would be black.
    io_draw_poly(c, box, 5);
    EXPECT_EQ(at(5, 5), RGB(255, 255, 255));
    io_draw_poly(c, box, 5);
    EXPECT_TRUE(lit().empty());
}

TEST_F(Io, LinesIncludeTheirEndWithAThinPenOnly) {
    io_draw_line(c, 2, 2, 10, 2);
    // LineTo in GDI stops short of its end point, so the end pixel has to be drawn as an extra.
    EXPECT_EQ(at(10, 2), RGB(255, 255, 255));
    const std::int16_t two[] = {20, 20, 20, 20};  // a closed two-point figure: its point
    io_draw_poly(c, two, 2);
    EXPECT_EQ(at(20, 20), RGB(255, 255, 255));
    io_set_line_width(c, 3);
    io_draw_line(c, 2, 10, 10, 10);
    // One pixel past the end: a dot of width 3 added at (10, 10) would have covered it.
    EXPECT_EQ(at(11, 10), RGB(0, 0, 0));
    io_set_line_width(c, 0);
    // Printing adds 3 to every pen: a width of 0 gives 3.
    io_add_print_increment(3);
    io_set_line_width(c, 0);
    EXPECT_EQ(io_pen_width(), 3);
    // The increment is kept between calls, so it is taken back with its opposite.
    io_add_print_increment(-3);
}

// Both edges belong to the outline, so a size of 0 by 0 is one pixel and 5 by 4 covers 6 by 5
// pixels, 2 * (6 + 5) - 4 = 18 on the border. Negative sizes from the opposite corner must light
// the same pixels.
TEST_F(Io, RectanglesAndArcs) {
    io_draw_rect(c, 10, 10, 0, 0);
    EXPECT_EQ(lit(), std::vector<std::string>{"10,10"});
    PatBlt(c->dc, 0, 0, 40, 30, BLACKNESS);
    io_draw_rect(c, 10, 10, 5, 4);
    const std::vector<std::string> forward = lit();
    PatBlt(c->dc, 0, 0, 40, 30, BLACKNESS);
    io_draw_rect(c, 15, 14, -5, -4);
    EXPECT_EQ(lit(), forward);
    EXPECT_EQ(forward.size(), 18u);  // the outline of a 6 x 5 box
    // A negative sweep runs from its end; 400 degrees is the whole ellipse.
    PatBlt(c->dc, 0, 0, 40, 30, BLACKNESS);
    // From 90 with a sweep of -90 is the quarter between 0 and 90. The circle is centred on (15,
    // 15) with radius 10, so its top is (15, 5).
    io_draw_arc(c, 5, 5, 20, 20, 90, -90);
    const std::vector<std::string> back = lit();
    PatBlt(c->dc, 0, 0, 40, 30, BLACKNESS);
    io_draw_arc(c, 5, 5, 20, 20, 0, 90);
    EXPECT_EQ(lit(), back);
    EXPECT_EQ(at(15, 5), RGB(255, 255, 255));  // the top of the circle
    EXPECT_EQ(at(15, 25), RGB(0, 0, 0));       // not its bottom
    PatBlt(c->dc, 0, 0, 40, 30, BLACKNESS);
    // Taken modulo 360 this would be an arc of 40 degrees that misses the bottom pixel checked
    // next.
    io_draw_arc(c, 5, 5, 20, 20, 30, 400);
    EXPECT_EQ(at(15, 25), RGB(255, 255, 255));
}

// Three rows by two columns hold six of the seven labels, so the last is dropped. The empty label
// still uses up its number: item 3 is 0x4000 + 13, and as the first of the second column it
// carries the column break.
TEST_F(Io, MenusOfRowsAndColumns) {
    HMENU m = io_menu_create(0);
    char l[7][4] = {"a", "b", "", "d", "e", "f", "g"};
    char* labels[7] = {l[0], l[1], l[2], l[3], l[4], l[5], l[6]};
    const int kinds[7] = {1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(io_menu_build(m, 0, 7, labels, 3, 2, kinds, nullptr, 10));
    ASSERT_EQ(GetMenuItemCount(m), 6);
    EXPECT_EQ(GetMenuItemID(m, 0), UINT(0x4000 + 10));
    EXPECT_NE(GetMenuState(m, 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);  // an empty label in a popup
    EXPECT_EQ(GetMenuItemID(m, 3), UINT(0x4000 + 13));
    EXPECT_NE(GetMenuState(m, 3, MF_BYPOSITION) & MF_MENUBARBREAK, 0u);
    // Changing the text must keep the item's command number and its column break, which are
    // checked again below.
    ASSERT_TRUE(io_menu_update_item(m, 3, "D!", nullptr));
    char text[16];
    GetMenuString(m, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "D!");
    EXPECT_EQ(GetMenuItemID(m, 3), UINT(0x4000 + 13));
    EXPECT_NE(GetMenuState(m, 3, MF_BYPOSITION) & MF_MENUBARBREAK, 0u);
    io_menu_enable_all(m, 0);
    EXPECT_NE(GetMenuState(m, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    io_menu_destroy(m);
    EXPECT_FALSE(IsMenu(m));
}

TEST_F(Io, BackupTimersAreNumberedOnTheirCanvas) {
    ResetWindowsForTests();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "IoTestWindow";
    RegisterClass(wc);
    HWND w =
        CreateWindowEx(0, "IoTestWindow", "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    Canvas v{};
    v.window = w;
    EXPECT_EQ(io_set_backup_timer(&v), 1);
    EXPECT_EQ(io_set_backup_timer(&v), 1);
    EXPECT_EQ(v.timer_count, 2);
    // Both calls answer 1, so the number of the second timer shows only here: the window has a
    // timer 2 to stop.
    EXPECT_TRUE(KillTimer(w, 2));
    DestroyWindow(w);
    ResetWindowsForTests();
}

// The line feed and bell before the prompt are skipped. Of the 300 characters typed, 255 fit
// before the closing zero. Cancel gives 0 and leaves the buffer alone although something was
// typed.
TEST_F(Io, TextInputShowsThePromptFromItsFirstLetter) {
    std::string shown;
    SetModalHook([&](const ModalRequest& r) {
        HWND d = CurrentModalDialog();
        shown = GetDlgItemTextString(d, 60);
        EXPECT_EQ(r.templateName, "59");
        SetDlgItemText(d, 61, std::string(300, 'x').c_str());
        return int(IDOK);
    });
    char buf[IO_TEXT_SIZE] = "old";
    EXPECT_NE(io_get_text(nullptr, nullptr, "\n\aFile name? ", buf), 0);
    EXPECT_EQ(shown, "File name? ");
    EXPECT_EQ(std::string(buf), std::string(255, 'x'));  // cut to the answer buffer
    SetModalHook([&](const ModalRequest&) {
        SetDlgItemText(CurrentModalDialog(), 61, "typed");
        return int(IDCANCEL);
    });
    std::strcpy(buf, "initial");
    EXPECT_EQ(io_get_text(nullptr, nullptr, "Name:", buf), 0);
    EXPECT_STREQ(buf, "initial");
    SetModalHook(nullptr);
}
