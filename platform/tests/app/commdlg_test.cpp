// The colour and font dialogs answered through the modal hook, and cancelled headless.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "plat/app.h"
#include "plat/msgbox.h"

using namespace plat;

namespace {

// Answers every request with `button`, first giving the dialog's answer when `answer` is set.
struct Answering {
    std::vector<ModalRequest> requests;
    ModalHook previous;
    Answering(int button, std::function<void()> answer) {
        previous = SetModalHook([this, button, answer](const ModalRequest& r) {
            requests.push_back(r);
            if (answer) answer();
            return button;
        });
    }
    ~Answering() { SetModalHook(previous); }
};

LOGFONT Font(const char* face, LONG height, LONG weight, BYTE italic) {
    LOGFONT lf;
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    return lf;
}

}  // namespace

TEST(ChooseColor, AnsweredThroughTheHook) {
    struct Case {
        int button;
        bool answer;
        BOOL result;
        COLORREF color;
    } cases[] = {
        {IDOK, true, TRUE, RGB(10, 20, 30)},
        {IDOK, false, TRUE, RGB(200, 100, 50)},      // the initial colour
        {IDCANCEL, true, FALSE, RGB(200, 100, 50)},  // unchanged
    };
    RegisterClassLibraryClasses();
    HWND owner = CreateWindowEx(0, kWndClass, "owner", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        Answering hook(c.button,
                       c.answer ? std::function<void()>([] { AnswerChooseColor(RGB(10, 20, 30)); }) : nullptr);
        COLORREF custom[16] = {};
        custom[3] = RGB(1, 2, 3);
        CHOOSECOLOR cc;
        cc.hwndOwner = owner;
        cc.rgbResult = RGB(200, 100, 50);
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT | CC_FULLOPEN;
        EXPECT_EQ(ChooseColor(&cc), c.result) << c.button << " " << c.answer;
        EXPECT_EQ(cc.rgbResult, c.color) << c.button << " " << c.answer;
        EXPECT_EQ(custom[3], RGB(1, 2, 3));
        ASSERT_EQ(hook.requests.size(), 1u);
        EXPECT_EQ(hook.requests[0].kind, ModalRequest::OtherDialog);
        EXPECT_EQ(hook.requests[0].templateName, "ChooseColor");
        EXPECT_EQ(hook.requests[0].owner, owner);
    }
    DestroyWindow(owner);
}

// An answer given to a cancelled dialog is not the answer of the next one.
TEST(ChooseColor, AnswerDoesNotOutliveItsDialog) {
    {
        Answering hook(IDCANCEL, [] { AnswerChooseColor(RGB(9, 9, 9)); });
        CHOOSECOLOR cc;
        EXPECT_FALSE(ChooseColor(&cc));
    }
    AnswerChooseColor(RGB(8, 8, 8));  // outside any hook
    Answering hook(IDOK, nullptr);
    CHOOSECOLOR cc;
    cc.rgbResult = RGB(1, 1, 1);
    EXPECT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 1, 1));
}

TEST(ChooseFont, AnsweredThroughTheHook) {
    const LOGFONT initial = Font("Courier New", -16, FW_NORMAL, 0);
    struct Case {
        int button;
        bool answer;
        BOOL result;
        LOGFONT font;
        int tenths;
    } cases[] = {
        // The answered height stands; a zero one follows the point size (-(14 x 96 / 72) = -19).
        {IDOK, true, TRUE, Font("Arial", -19, FW_BOLD, 1), 140},
        {IDOK, false, TRUE, initial, 120},    // the font the dialog started with, 12 points
        {IDCANCEL, true, FALSE, initial, 0},  // unchanged
    };
    for (const Case& c : cases) {
        Answering hook(
            c.button,
            c.answer ? std::function<void()>([] { AnswerChooseFont(Font("Arial", 0, FW_BOLD, 1), 140); }) : nullptr);
        LOGFONT lf = initial;
        CHOOSEFONT cf;
        cf.lpLogFont = &lf;
        cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
        cf.rgbColors = RGB(0, 0, 255);
        EXPECT_EQ(ChooseFont(&cf), c.result) << c.button << " " << c.answer;
        EXPECT_STREQ(lf.lfFaceName, c.font.lfFaceName);
        EXPECT_EQ(lf.lfHeight, c.font.lfHeight);
        EXPECT_EQ(lf.lfWeight, c.font.lfWeight);
        EXPECT_EQ(lf.lfItalic, c.font.lfItalic);
        EXPECT_EQ(cf.iPointSize, c.tenths);
        EXPECT_EQ(cf.rgbColors, RGB(0, 0, 255));
        ASSERT_EQ(hook.requests.size(), 1u);
        EXPECT_EQ(hook.requests[0].kind, ModalRequest::OtherDialog);
        EXPECT_EQ(hook.requests[0].templateName, "ChooseFont");
    }
}

// A multi-select open dialog answers as Windows does; its paths come back one by one, a name
// with a folder of its own standing as it is.
TEST(FileDialog, SeveralFilesComeBackAsTheirPaths) {
    const struct {
        DWORD flags;
        std::string answer;
        std::vector<std::string> paths;
    } cases[] = {
        {OFN_ALLOWMULTISELECT, "/w/a.sph", {"/w/a.sph"}},
        {OFN_ALLOWMULTISELECT, "/w a.sph b.sph", {"/w/a.sph", "/w/b.sph"}},
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER, std::string("/w\0a b.sph\0c.sph\0", 18), {"/w/a b.sph", "/w/c.sph"}},
        {OFN_ALLOWMULTISELECT, "/w a.sph /x/b.sph", {"/w/a.sph", "/x/b.sph"}},
        {0, "/w/one two.sph", {"/w/one two.sph"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Answering hook(IDOK, [&] { AnswerFileDialog(c.answer.c_str()); });
        FileDialog dlg(TRUE, nullptr, nullptr, c.flags);
        // The hook's text is taken up to its first null; the explorer form is set whole.
        ASSERT_EQ(dlg.DoModal(), IDOK);
        if (c.flags & OFN_EXPLORER) dlg.m_fileName = c.answer;
        EXPECT_EQ(dlg.GetPathNames(), c.paths);
    }
}

TEST(CommonDialogs, HeadlessWithoutAHookCancel) {
    ASSERT_FALSE(GuiAvailable());
    CHOOSECOLOR cc;
    cc.rgbResult = RGB(5, 6, 7);
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(5, 6, 7));
    LOGFONT lf = Font("Arial", -12, FW_NORMAL, 0);
    CHOOSEFONT cf;
    cf.lpLogFont = &lf;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(lf.lfHeight, -12);
}
