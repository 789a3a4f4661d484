// The circuit editor's dialogs on a real display, driven as a user drives them: F4's Find and
// Replace changes the circuit text through its fields and buttons and warns at the end of the
// text, F3's Find keeps the last text and goes to the next occurrence with Return; a background
// picked in Editor Colors through the colour dialog shows in the editor; a Simulator
// Preferences switch clicked and confirmed is still set after the shell is closed from its menu
// and started again.
#include "frontend_x_fixture.h"
#include "ktitools.h"
#include "plat/app/richedit.h"

using namespace plat;
using namespace fetest;

namespace {

constexpr int kFindText = 1147, kReplaceText = 1148, kFindNext = 1149, kReplace = 1150, kReplaceAll = 1151;

class EditorDialogsOnScreen : public ShellOnScreen {
protected:
    // On the UI thread.
    CHARRANGE Selection() const {
        CHARRANGE r;
        SendMessage(Editor(), EM_EXGETSEL, 0, LPARAM(&r));
        return r;
    }
    HWND ShownDialog(xdrv::Driver& d, const std::string& title) {
        if (!d.wait_window(title) || !d.wait_placed(title)) return nullptr;
        return d.query<HWND>([&] { return TopWindow(title); });
    }
    // Text typed into a field of a dialog after a click into it.
    bool TypeInto(xdrv::Driver& d, HWND dlg, int id, const std::string& text) {
        HWND field = d.query<HWND>([&] { return GetDlgItem(dlg, id); });
        if (!d.click_hwnd(field) || !d.wait_ui([&] { return GetFocus() == field; })) return false;
        d.type(text);
        return d.wait_ui([&] { return GetDlgItemTextString(dlg, id) == text; });
    }
};

TEST_F(EditorDialogsOnScreen, FindAndReplaceChangeTheCircuitText) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        const std::string text = kChain;
        const LONG first = LONG(text.find("8nH")), second = LONG(text.find("8nH", size_t(first) + 1));
        d.key("ctrl+Home");  // the search goes forward from the caret
        ASSERT_TRUE(d.wait_ui([&] { return Selection().cpMax == 0; }));
        d.key("F4");
        HWND dlg = ShownDialog(d, "Find and Replace");
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(TypeInto(d, dlg, kFindText, "8nH"));
        ASSERT_TRUE(TypeInto(d, dlg, kReplaceText, "9nH"));
        ASSERT_TRUE(d.click_dlg_item(dlg, kFindNext));
        ASSERT_TRUE(d.wait_ui([&] { return IsWindowEnabled(GetDlgItem(dlg, kReplace)) != 0; }));
        EXPECT_EQ(d.query<LONG>([&] { return Selection().cpMin; }), first);
        ASSERT_TRUE(d.click_dlg_item(dlg, kReplace));
        ASSERT_TRUE(d.wait_ui([&] { return EditorText().find("L=9nH") == size_t(first) - 2; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, kReplaceAll));
        ASSERT_TRUE(d.wait_ui([&] { return EditorText().find("8nH") == std::string::npos; }));
        EXPECT_EQ(EditorText().substr(size_t(second), 3), "9nH");
        EXPECT_TRUE(d.wait_ui([&] { return StatusLine() == "1 occurrences of '8nH' replaced with '9nH'"; }))
            << d.query<std::string>([&] { return StatusLine(); });
        // Nothing is left after the caret: a warning, and the text stays.
        ASSERT_TRUE(d.click_dlg_item(dlg, kFindNext));
        ASSERT_TRUE(ClickBoxButton(d, "End of File Found Before 8nH.", QMessageBox::Ok));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("Find and Replace"));

        // F3 in the editor: the Find text is kept; a new one typed, Return finds it, Escape closes.
        ASSERT_TRUE(d.click_hwnd(editor));
        ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == editor; }));
        d.key("ctrl+Home");
        d.key("F3");
        dlg = ShownDialog(d, "Find");
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Text(d, dlg, kFindText), "8nH");
        HWND field = d.query<HWND>([&] { return GetDlgItem(dlg, kFindText); });
        ASSERT_TRUE(d.click_hwnd(field));
        ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == field; }));
        d.key("ctrl+a");
        d.type("freq");
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kFindText) == "freq"; }));
        d.key("Return");
        const LONG at = LONG(text.find("FREQ"));
        ASSERT_TRUE(d.wait_ui([&] { return Selection().cpMin == at && Selection().cpMax == at + 4; }));
        d.key("Escape");
        EXPECT_TRUE(d.wait_no_window("Find"));
    });
}

TEST_F(EditorDialogsOnScreen, ABackgroundPickedInEditorColorsShowsInTheEditor) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        ASSERT_TRUE(ClickMenuPath(d, {"&Settings", "&Netlist", "&Colors ..."}));
        HWND dlg = ShownDialog(d, "Editor Colors");
        ASSERT_NE(dlg, nullptr) << Boxes();
        // The Background button opens the colour dialog; the colour typed into its HTML field
        // and taken with Return.
        ASSERT_TRUE(d.click_dlg_item(dlg, 1688));
        ASSERT_TRUE(d.wait_window("Select Color"));
        ASSERT_TRUE(d.wait_placed("Select Color"));
        d.key("alt+h");
        d.key("ctrl+a");
        d.type("#204080");
        d.key("Return");
        ASSERT_TRUE(d.wait_no_window("Select Color"));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_no_window("Editor Colors"));
        EXPECT_TRUE(d.wait_ui([&] {
            RichEditView view;
            return RichEditViewOf(editor, &view) && view.background == RGB(0x20, 0x40, 0x80);
        })) << d.query<std::string>([&] {
            RichEditView view;
            return RichEditViewOf(editor, &view) ? std::to_string(view.background) : std::string("no view");
        });
    });
}

TEST_F(EditorDialogsOnScreen, SimulatorPreferencesAreKeptAfterARestart) {
    bool restarted = false;
    const bool untilQuit = false;  // the first run ends when the shell quits
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Brevinor"));
            ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
            ASSERT_TRUE(ClickMenu(d, "&Settings", "&Simulator Preferences"));
            HWND dlg = ShownDialog(d, "Simulator Preferences");
            ASSERT_NE(dlg, nullptr);
            EXPECT_FALSE(d.query<bool>([&] { return IsDlgButtonChecked(dlg, 230) == BST_CHECKED; }));
            ASSERT_TRUE(d.click_dlg_item(dlg, 230));
            ASSERT_TRUE(d.wait_ui([&] { return IsDlgButtonChecked(dlg, 230) == BST_CHECKED; }));
            ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
            ASSERT_TRUE(d.wait_no_window("Simulator Preferences"));
            ASSERT_TRUE(ClickMenu(d, "&File", "E&xit"));
            ASSERT_TRUE(d.wait_ui([&] { return restarted; }, 30000));
            ASSERT_TRUE(d.wait_window("Brevinor"));
            ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
            int copy = 0;
            EXPECT_TRUE(d.query<bool>([&] { return ISbMinimizeReporter(&copy), copy == 1; }));
            ASSERT_TRUE(ClickMenu(d, "&Settings", "&Simulator Preferences"));
            dlg = ShownDialog(d, "Simulator Preferences");
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(d.query<bool>([&] { return IsDlgButtonChecked(dlg, 230) == BST_CHECKED; }));
            ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
            ASSERT_TRUE(d.wait_no_window("Simulator Preferences"));
            if (HasFailure()) d.save_screen(std::string(BRV_BINARY_DIR) + "/" + ScreenName() + ".png");
            d.on_ui([&] { done = true; });
        },
        [&] {
            // The program as the user runs it twice: closed from its menu, then started again.
            ASSERT_TRUE(Start());
            xdrv::PumpUntil(untilQuit, [this](MSG* m) { return app->PreTranslateMessage(m); });
            app->ExitInstance();
            app.reset();
            ASSERT_TRUE(Start());
            restarted = true;
            xdrv::PumpUntil(done, [this](MSG* m) { return app->PreTranslateMessage(m); });
        },
        90000);
}

}  // namespace
