// The text-style and line-style dialogs of the window layer, answered through the modal hook.
#include <gtest/gtest.h>

#include <functional>

#include "eddlg.h"
#include "plat/app.h"
#include "plat/app/controls.h"

using namespace plat;

namespace {

enum { IDC_TEXT = 64, IDC_SIZE = 248, IDC_ROTATION = 252, IDC_JUSTIFICATION = 253 };

// Runs the dialog with `act` done on it before OK; what it showed is kept.
struct Dialogs : ::testing::Test {
    std::string shown_text, shown_size;
    int answer(const std::function<void(HWND)>& act, int button = IDOK) {
        SetModalHook([&, act, button](const ModalRequest&) {
            HWND d = CurrentModalDialog();
            shown_text = GetDlgItemTextString(d, IDC_TEXT);
            shown_size = GetDlgItemTextString(d, IDC_SIZE);
            if (act) act(d);
            return button;
        });
        return 0;
    }
    void TearDown() override { SetModalHook(nullptr); }
};

}  // namespace

TEST_F(Dialogs, ALabelComesBackWithOnlyWhatChanged) {
    TextStyleRequest& r = io_text_request();
    r = TextStyleRequest{};
    r.lines = {"U1"};
    r.rotation = 1;
    r.justification = 4;
    r.size = -120;
    answer([](HWND d) { SetDlgItemText(d, IDC_TEXT, "U2"); });
    EXPECT_EQ(io_text_dialog(nullptr, TEXT_FORM_LABEL), 1);
    EXPECT_EQ(shown_text, "U1");
    EXPECT_EQ(shown_size, "120");  // a hidden text shows its size
    EXPECT_EQ(r.lines, std::vector<std::string>({"U2"}));
    EXPECT_EQ(r.size_text, "3 120");
    EXPECT_EQ(r.rotation_text, "");
    EXPECT_EQ(r.justification_text, "");
    answer([](HWND d) {
        SendDlgItemMessage(d, IDC_ROTATION, CB_SETCURSEL, 3, 0);
        SendDlgItemMessage(d, IDC_JUSTIFICATION, CB_SETCURSEL, 14, 0);
        SetDlgItemText(d, IDC_SIZE, "250");
    });
    EXPECT_EQ(io_text_dialog(nullptr, TEXT_FORM_LABEL), 1);
    EXPECT_EQ(r.rotation_text, "1 Over");
    EXPECT_EQ(r.justification_text, "2 TOPRIGHT");
    EXPECT_EQ(r.size_text, "3 250");
    answer(nullptr, IDCANCEL);
    EXPECT_EQ(io_text_dialog(nullptr, TEXT_FORM_LABEL), 0);
    EXPECT_EQ(io_text_dialog(nullptr, 3), 0);
    // The size is held within the range the editor gives.
    r.size_max = 500;
    answer([](HWND d) { SetDlgItemText(d, IDC_SIZE, "20000"); });
    EXPECT_EQ(io_text_dialog(nullptr, TEXT_FORM_LABEL), 1);
    EXPECT_EQ(r.size_text, "3 500");
}

TEST_F(Dialogs, ANotesLinesComeBackWithoutEmptyOnes) {
    TextStyleRequest& r = io_text_request();
    r = TextStyleRequest{};
    r.lines = {"one", "two"};
    r.size = 100;
    answer([](HWND d) { SetDlgItemText(d, IDC_TEXT, "first\r\n\r\nsecond"); });
    EXPECT_EQ(io_text_dialog(nullptr, TEXT_FORM_NOTE), 1);
    EXPECT_EQ(shown_text, "one\r\r\ntwo");
    EXPECT_EQ(r.lines, std::vector<std::string>({"first", "second"}));
}

TEST_F(Dialogs, TheLineStyleDialogTellsAChange) {
    ColourRecord colour{0, 255, 0}, result{0, 0, 0};
    int style = 2;
    answer(nullptr);
    EXPECT_EQ(io_line_style_dialog(nullptr, &style, &colour, 0, &result), 1);
    answer([](HWND d) { SendDlgItemMessage(d, 1179, LB_SETCURSEL, 2, 0); });
    EXPECT_EQ(io_line_style_dialog(nullptr, &style, &colour, 0, &result), 2);
    EXPECT_EQ(colour.red, 255);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(result.red, 255);
    EXPECT_EQ(style, 2);
    // Typing a letter in the colours steps through the names it begins; a digit in the
    // patterns picks that one. Another mode offers the four widths.
    int picked = -1, patterns = 0;
    answer([&](HWND d) {
        HWND colours = GetDlgItem(d, 1179), list = GetDlgItem(d, 1180);
        for (int i = 0; i < 3; ++i) SendMessage(colours, WM_CHAR, 'l', 0);
        picked = int(SendMessage(colours, LB_GETCURSEL, 0, 0));
        SendMessage(list, WM_CHAR, '4', 0);
        patterns = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    });
    colour = ColourRecord{0, 0, 0};
    EXPECT_EQ(io_line_style_dialog(nullptr, &style, &colour, 1, &result), 2);
    EXPECT_EQ(picked, 4);  // Light Red, Light Green, Light Blue
    EXPECT_EQ(patterns, 4);
    EXPECT_EQ(style, 3);
    EXPECT_EQ(colour.blue, 255);
    // Mode 2 takes the result colour without a dialog.
    result = ColourRecord{1, 2, 3};
    EXPECT_EQ(io_line_style_dialog(nullptr, &style, &colour, 2, &result), 2);
    EXPECT_EQ(colour.blue, 3);
}
