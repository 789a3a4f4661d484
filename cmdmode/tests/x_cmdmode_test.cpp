// The command dialog on a real display: a command typed and run with Return, Batch answered
// first with no file and then with a script typed into the file dialog, the script's end
// question answered, and Close.
#include "cmdmode_fixture.h"
#include "xdriver.h"

using namespace plat;
using namespace cmdtest;

namespace {

class XCommandMode : public CommandMode {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitGuiDefault());
        CommandMode::SetUp();
        // The user answers every box and dialog here.
        SetModalHook(nullptr);
        ShowWindow(mainWnd.m_hWnd, SW_SHOW);
    }
};

}  // namespace

TEST_F(XCommandMode, TheDialogRunsATypedCommandAndAChosenScript) {
    Write("a.ckt", "x");
    const std::string script = Write("run.cmd", "LINEAR FILE=" + root + "/a.ckt\r\nREM\r\n");
    bool done = false;
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            d.on_ui([&] { load(nullptr); });
            ASSERT_TRUE(d.wait_window("Brevinor Command"));
            d.settle(200);
            HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Brevinor Command"); });
            ASSERT_TRUE(d.click_dlg_item(dlg, 1005));
            d.type("simulator mode=2");
            d.key("Return");
            EXPECT_TRUE(d.wait_ui([&] { return Count(1226) == 1 && GetDlgItemTextString(dlg, 1005).empty(); }));

            // Batch, and the file dialog closed without a file: the dialog says so.
            ASSERT_TRUE(d.click_dlg_item(dlg, 40019));
            ASSERT_TRUE(d.wait_window("Open Cmd Script File..."));
            d.settle(300);
            d.key("Escape");
            ASSERT_TRUE(d.wait_window("ERR"));
            d.settle(200);
            d.key("Return");
            ASSERT_TRUE(d.wait_no_window("ERR"));

            // Batch again with the script typed in: it runs against the receiver to its end.
            ASSERT_TRUE(d.click_dlg_item(dlg, 40019));
            ASSERT_TRUE(d.wait_window("Open Cmd Script File..."));
            d.settle(300);
            d.type(script);
            d.key("Return");
            ASSERT_TRUE(d.wait_window("OK"));
            EXPECT_EQ(d.query<size_t>([&] { return Count(1196); }), 1u);
            EXPECT_EQ(d.query<std::string>([&] { return tmpl->opened.back(); }), root + "/a.ckt");
            d.settle(200);
            d.key("y");  // close the command application: the shell is asked to close
            EXPECT_TRUE(d.wait_ui([&] { return main.closes == 1; }));

            ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
            EXPECT_TRUE(d.wait_ui([&] { return !IsWindowVisible(dlg); }));
            if (::testing::Test::HasFailure()) d.save_screen(std::string(BRV_BINARY_DIR) + "/x_cmdmode_failure.png");
            d.on_ui([&] { done = true; });
        },
        [&] { xdrv::PumpUntil(done, [&](MSG* m) { return app.PreTranslateMessage(m); }); }, 30000);
}

TEST_F(XCommandMode, ARejectedCommandIsEchoedAsItWasTyped) {
    bool done = false;
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            d.on_ui([&] { load(nullptr); });
            ASSERT_TRUE(d.wait_window("Brevinor Command"));
            HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Brevinor Command"); });
            ASSERT_TRUE(d.click_dlg_item(dlg, 1005));
            d.type("FOO BAR");
            d.key("Return");
            EXPECT_TRUE(d.wait_ui([&] { return Echoed("Command 'FOO BAR' is not supported!"); }));
            EXPECT_FALSE(d.query<bool>([&] { return Echoed("FOO BAR;"); }));
            ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
            d.on_ui([&] { done = true; });
        },
        [&] { xdrv::PumpUntil(done, [&](MSG* m) { return app.PreTranslateMessage(m); }); }, 30000);
}
