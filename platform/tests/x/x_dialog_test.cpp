// Dialogs on a real display: a modal loop ends however the user ends its dialog, a dialog
// is owned by the window it belongs to and stays above it, and it opens centred and on the
// screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "../gdi/qt_test_util.h"
#include "plat/app.h"
#include "plat/msgbox.h"
#include "xdriver.h"

using namespace plat;

namespace {

// Opens modal dialogs and works them from the driver's thread as a user would, checking both the X
// server's view of the windows and the program's own. Each test hands RunScript a script and a UI
// function; the UI function calls Desk::Run, which blocks in DoModal, stores the result and raises
// returned. The script finds windows by caption, clicks or types, waits with WaitReturned, then
// sets done through on_ui, which lets Run leave its second loop. Results are compared after
// RunScript comes back.
constexpr int kNested = 300;
constexpr int kBox = 301;

// OK is the default button, so Return pressed in the edit ends the dialog with IDOK. The caption
// is also the title by which the scripts find the window.
DialogTemplate MakeTemplate(const char* caption, bool nestedButton) {
    DialogTemplate t;
    t.caption = caption;
    t.cx = 180;
    t.cy = 70;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.items = {{kEditClass, 100, "", 8, 8, 164, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
               {kButtonClass, IDOK, "OK", 8, 48, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
               {kButtonClass, IDCANCEL, "Cancel", 64, 48, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0}};
    // The extra buttons fit around the others: Cancel ends at 64 + 50 = 114 and Nested starts at
    // 120, while Box covers 30 to 44 vertically, just above Nested at 48.
    if (nestedButton) {
        t.items.push_back({kButtonClass, kNested, "Nested", 120, 48, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        t.items.push_back({kButtonClass, kBox, "Box", 120, 30, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
    }
    return t;
}

// A dialog from an in-memory template; its "Nested" button runs a second dialog that is given
// no parent, as a dialog of the class library often is, and its "Box" button a message box.
class TestDialog : public Dialog {
public:
    TestDialog(const char* caption, Wnd* parent, bool nestedButton)
        : TestDialog(MakeTemplate(caption, nestedButton), parent) {}
    // The base class gets resource id 0 and m_pTemplate is pointed at the member instead, so the
    // template lives as long as the dialog does. It must point at templ_ and not at the parameter,
    // which is gone once the constructor has returned.
    TestDialog(DialogTemplate t, Wnd* parent) : Dialog(0u, parent), templ_(std::move(t)) { m_pTemplate = &templ_; }
    // A call with info set, or with another code or id, goes to the base class. Both branches
    // block inside the command until the inner window closes, so the outer dialog's handler is
    // still on the stack while the script works in the inner one.
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (code == CN_COMMAND && !info && id == UINT(kNested)) {
            TestDialog inner("X Inner", nullptr, false);
            innerResult = inner.DoModal();
            return TRUE;
        }
        if (code == CN_COMMAND && !info && id == UINT(kBox)) {
            boxResult = AppMessageBox("X Box text", MB_OKCANCEL);
            return TRUE;
        }
        return Dialog::OnCmdMsg(id, code, extra, info);
    }
    // Stays 0 until the inner dialog returns; 0 is neither IDOK nor IDCANCEL, so a dialog that
    // never ran fails the test's comparison.
    std::intptr_t innerResult = 0;
    int boxResult = 0;

private:
    DialogTemplate templ_;
};

// The program's side of a case: an application, with a main window that owns the dialogs
// unless there is none.
struct Desk {
    WinApp app{"X Dialogs"};
    Wnd main;
    // Atomic because Run writes it on the UI thread while WaitReturned polls it on the driver's.
    std::atomic<bool> returned{false};
    std::atomic<std::intptr_t> result{0};
    // A plain bool is enough: the scripts set it through on_ui, on the same thread that reads it
    // in Run.
    bool done = false;

    explicit Desk(bool withMain, RECT mainRect = RECT{200, 150, 900, 650}) {
        qt_test::StartGui();
        RegisterClassLibraryClasses();
        if (!withMain) return;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(main.CreateEx(0, kWndClass, "X Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, mainRect, nullptr, 0));
        app.m_pMainWnd = &main;
    }
    ~Desk() {
        app.m_pMainWnd = nullptr;
        if (main.m_hWnd) main.DestroyWindow();
    }
    // Runs the dialog modally, then the layer's loop until the script has finished.
    void Run(Dialog& dlg) {
        // The result is stored before returned is raised, so a script that sees returned can rely
        // on result.
        result = dlg.DoModal();
        returned = true;
        MSG m;
        // Still needed after the dialog has closed: the script's on_ui and query calls are
        // answered on this thread, and done itself arrives that way. GetMessage returning 0, as on
        // WM_QUIT, also ends it.
        while (!done && GetMessage(&m)) {
            TranslateMessage(m);
            DispatchMessage(m);
        }
    }
};

// Waits on the driver's thread for the modal call to come back.
bool WaitReturned(const std::atomic<bool>& returned, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!returned && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return returned;
}

// The lookup is sent to the UI thread with query and gives the layer's HWND, while
// Driver::find_window gives the X window. The result is null if no window has the title.
HWND Find(xdrv::Driver& d, const char* title) {
    return d.query<HWND>([title] { return FindWindow(nullptr, title); });
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The name selects the input in the test body and, with its spaces replaced, names the test
// instance; result is what DoModal must return for it.
struct EndCase {
    const char* name;
    std::intptr_t result;
};

class ModalLoop : public ::testing::TestWithParam<EndCase> {};

TEST_P(ModalLoop, EndsWhateverInputEndsItsDialog) {
    const EndCase c = GetParam();
    Desk desk(false);
    TestDialog dlg("X Modal", nullptr, false);
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X Modal"));
            HWND h = Find(d, "X Modal");
            ASSERT_TRUE(h);
            const std::string how = c.name;
            if (how == "click OK") {
                ASSERT_TRUE(d.click_dlg_item(h, IDOK));
            } else if (how == "click Cancel") {
                ASSERT_TRUE(d.click_dlg_item(h, IDCANCEL));
            } else if (how == "close button") {
                // The window manager's close button, at the right end of the title bar.
                auto w = d.find_window("X Modal");
                ASSERT_TRUE(w);
                // Ten pixels in from the frame's right edge, and halfway down the strip between
                // the frame's top and the client area's. With a frame at x 100, 400 wide, its top
                // at 50 and the client area at 74, that is 490, 62.
                const int bx = w->frame_x + w->frame_width - 10, by = w->frame_y + (w->y - w->frame_y) / 2;
                d.move(bx, by);
                d.settle(200);
                d.click(bx, by);
            } else {
                ASSERT_TRUE(d.click_dlg_item(h, 100));  // the focus in the dialog
                // Only Return and Escape come here, so the case name is also the key name; a case
                // named otherwise needs its own branch above.
                d.key(how);
            }
            // Asked of this thread only: a loop that hangs still answers the UI thread.
            EXPECT_TRUE(WaitReturned(desk.returned)) << "the modal loop did not end";
            EXPECT_TRUE(d.wait_no_window("X Modal"));
            d.on_ui([&] { desk.done = true; });
        },
        [&] { desk.Run(dlg); });
    EXPECT_EQ(desk.result, c.result);
}

// Alt and the letter a label marks moves the focus to the control after the label; the edit
// that had the focus does not type the letter.
TEST(Dialogs, AltAndALabelsLetterMovesTheFocusWithoutTypingIt) {
    Desk desk(false);
    DialogTemplate t = MakeTemplate("X Mnemonic", false);
    // The label is pushed directly before edit 102, and that order is what ties Alt+V to this
    // edit.
    t.items.push_back({kStaticClass, 101, "&Value:", 8, 28, 40, 10, WS_CHILD | WS_VISIBLE, 0});
    t.items.push_back({kEditClass, 102, "", 50, 28, 122, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0});
    TestDialog dlg(std::move(t), nullptr);
    auto text = [](HWND dlgWnd, int id) {
        char buf[64] = {};
        GetWindowText(GetDlgItem(dlgWnd, id), buf, sizeof buf);
        return std::string(buf);
    };
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X Mnemonic"));
            HWND h = Find(d, "X Mnemonic");
            ASSERT_TRUE(d.click_dlg_item(h, 100));
            d.type("ab");
            ASSERT_TRUE(d.wait_ui([&] { return text(h, 100) == "ab"; }));
            d.key("alt+v");
            EXPECT_TRUE(d.wait_ui([&] { return GetFocus() == GetDlgItem(h, 102); }))
                << "the focus stayed in the first edit";
            d.type("7");
            EXPECT_TRUE(d.wait_ui([&] { return text(h, 102) == "7"; }));
            EXPECT_EQ(d.query<std::string>([&] { return text(h, 100); }), "ab");
            d.key("Escape");
            EXPECT_TRUE(WaitReturned(desk.returned));
            d.on_ui([&] { desk.done = true; });
        },
        [&] { desk.Run(dlg); });
    EXPECT_EQ(desk.result, IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Input, ModalLoop,
                         ::testing::Values(EndCase{"click OK", IDOK}, EndCase{"click Cancel", IDCANCEL},
                                           EndCase{"Return", IDOK}, EndCase{"Escape", IDCANCEL},
                                           EndCase{"close button", IDCANCEL}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so "click OK" becomes "click_OK".
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST(Dialogs, NestedDialogStaysAboveItsOwnerAndGivesItBackTheActivation) {
    Desk desk(true);
    TestDialog outer("X Outer", &desk.main, true);
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X Outer"));
            auto mainX = d.find_window("X Owner");
            auto outerX = d.find_window("X Outer");
            ASSERT_TRUE(mainX && outerX);
            EXPECT_EQ(d.transient_for(outerX->id), mainX->id);
            EXPECT_TRUE(Has(d.window_types(outerX->id), "_NET_WM_WINDOW_TYPE_DIALOG"));
            // No minimise or maximise asked for; a dialog keeps its size, so none offered.
            const std::vector<unsigned long> motif = d.motif_hints(outerX->id);
            ASSERT_GE(motif.size(), 3u);
            EXPECT_EQ(motif[1] & (0x08 | 0x10), 0u) << "functions";
            EXPECT_EQ(motif[2] & (0x20 | 0x40), 0u) << "decorations";
            EXPECT_FALSE(Has(d.allowed_actions(outerX->id), "_NET_WM_ACTION_MAXIMIZE_VERT"));
            EXPECT_FALSE(Has(d.allowed_actions(outerX->id), "_NET_WM_ACTION_RESIZE"));

            ASSERT_TRUE(d.click_dlg_item(Find(d, "X Outer"), kNested));
            ASSERT_TRUE(d.wait_window("X Inner"));
            auto innerX = d.find_window("X Inner");
            ASSERT_TRUE(innerX);
            // Given no parent, the inner dialog belongs to the dialog the user works in.
            EXPECT_EQ(d.transient_for(innerX->id), outerX->id);
            EXPECT_GT(d.stack_index(innerX->id), d.stack_index(outerX->id));

            ASSERT_TRUE(d.click_dlg_item(Find(d, "X Inner"), IDOK));
            ASSERT_TRUE(d.wait_no_window("X Inner"));
            // The manager restacks and activates in its own time after the window has gone, and
            // the checks below read its state once, without waiting.
            d.settle(300);
            EXPECT_GT(d.stack_index(outerX->id), d.stack_index(mainX->id)) << "the owner came over its dialog";
            EXPECT_EQ(d.active_window(), outerX->id);
            EXPECT_TRUE(d.query<bool>([] { return GetActiveWindow() == FindWindow(nullptr, "X Outer"); }));
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/x_dialog_nested.png");

            // A message box of the dialog's belongs to it too.
            ASSERT_TRUE(d.click_dlg_item(Find(d, "X Outer"), kBox));
            // AppMessageBox was given no title, so the box shows the application's name, the one
            // Desk gives WinApp.
            ASSERT_TRUE(d.wait_window("X Dialogs"));
            auto boxX = d.find_window("X Dialogs");
            ASSERT_TRUE(boxX);
            EXPECT_EQ(d.transient_for(boxX->id), outerX->id);
            EXPECT_TRUE(Has(d.window_types(boxX->id), "_NET_WM_WINDOW_TYPE_DIALOG"));
            EXPECT_GT(d.stack_index(boxX->id), d.stack_index(outerX->id));
            d.key("Return");
            ASSERT_TRUE(d.wait_no_window("X Dialogs"));

            ASSERT_TRUE(d.click_dlg_item(Find(d, "X Outer"), IDOK));
            EXPECT_TRUE(WaitReturned(desk.returned));
            d.on_ui([&] { desk.done = true; });
        },
        [&] { desk.Run(outer); });
    EXPECT_EQ(outer.innerResult, IDOK);
    EXPECT_EQ(outer.boxResult, IDOK);
    EXPECT_EQ(desk.result, IDOK);
}

// Centre of a window's client area on the screen.
int CentreX(const xdrv::XWindow& w) { return w.x + w.width / 2; }
int CentreY(const xdrv::XWindow& w) { return w.y + w.height / 2; }

TEST(Dialogs, OpenCentredOnTheirOwnerOrTheScreenWithTheTitleBarOnScreen) {
    struct Case {
        const char* name;
        RECT main;
        bool owned;
    } cases[] = {
        {"owned, centred on the owner", RECT{200, 150, 900, 650}, true},
        {"no owner, centred on the screen", RECT{}, false},
        {"owner in the corner: pushed on screen", RECT{0, 0, 120, 60}, true},
    };
    // A new Desk for each case means the previous owner is destroyed first, so the titles X Owner
    // and X Placed name one window at a time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk(c.owned, c.main);
        TestDialog dlg("X Placed", c.owned ? &desk.main : nullptr, false);
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                ASSERT_TRUE(d.wait_window("X Placed"));
                d.settle(200);
                auto w = d.find_window("X Placed");
                ASSERT_TRUE(w);
                auto m = c.owned ? d.find_window("X Owner") : w;
                ASSERT_TRUE(m);
                EXPECT_GE(w->frame_x, 0);
                EXPECT_GE(w->frame_y, 0);
                EXPECT_LE(w->frame_x + w->frame_width, d.screen_width());
                EXPECT_LE(w->frame_y + w->frame_height, d.screen_height());
                // The corner case gets only the on-screen checks above: its owner's centre is near
                // 60, 30, so a dialog 300 wide centred there would start at -90. The match is on
                // the case's text, so rewording the first name drops its check.
                if (std::string(c.name).find("centred on the owner") != std::string::npos) {
                    EXPECT_NEAR(CentreX(*w), CentreX(*m), 2);
                    EXPECT_NEAR(CentreY(*w), CentreY(*m), 2);
                } else if (!c.owned) {
                    EXPECT_NEAR(CentreX(*w), d.screen_width() / 2, 2);
                    EXPECT_NEAR(CentreY(*w), d.screen_height() / 2, 2);
                }
                ASSERT_TRUE(d.click_dlg_item(Find(d, "X Placed"), IDCANCEL));
                EXPECT_TRUE(WaitReturned(desk.returned));
                d.on_ui([&] { desk.done = true; });
            },
            [&] { desk.Run(dlg); });
    }
}

}  // namespace
