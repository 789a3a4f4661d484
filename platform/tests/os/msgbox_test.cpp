#include "plat/msgbox.h"

#include "plat/messages.h"
#include "window_internal.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

int g_shown = 0;
int ShowStub(HWND, const char* text, const char*, UINT) {
    ++g_shown;
    return std::string(text) == "ask" ? int(IDNO) : int(IDOK);
}

TEST(MessageBoxHook, HookFirstThenShownBoxThenDefault) {
    g_showMessageBox = nullptr;
    // Headless without a hook: the default button, the text to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "plain text", "Caption", MB_YESNO | MB_ICONQUESTION), int(IDYES));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("plain text"), std::string::npos);

    g_showMessageBox = ShowStub;
    EXPECT_EQ(MessageBox(nullptr, "ask", "C", MB_YESNO), int(IDNO));
    EXPECT_EQ(g_shown, 1);
    {
        ModalRecorder rec;
        rec.answers = {IDCANCEL};
        EXPECT_EQ(MessageBox(nullptr, "first", "Cap", MB_OKCANCEL | MB_ICONERROR), int(IDCANCEL));
        EXPECT_EQ(MessageBox(nullptr, "second", "Cap", MB_OKCANCEL | MB_DEFBUTTON2), int(IDCANCEL));
        ASSERT_EQ(rec.requests.size(), 2u);
        EXPECT_EQ(rec.requests[0].text, "first");
        EXPECT_EQ(rec.requests[0].caption, "Cap");
        EXPECT_EQ(rec.requests[0].type, UINT(MB_OKCANCEL | MB_ICONERROR));
        EXPECT_EQ(g_shown, 1);
    }
    // A hook that passes (-1) lets the box show.
    SetModalHook([](const ModalRequest&) { return -1; });
    EXPECT_EQ(MessageBox(nullptr, "ask", "C", MB_YESNO), int(IDNO));
    EXPECT_EQ(g_shown, 2);
    SetModalHook(nullptr);
    EXPECT_EQ(CallModalHook(ModalRequest{}), -1);
    g_showMessageBox = nullptr;
}

TEST(MessageBoxHook, DefaultAnswers) {
    struct {
        UINT type;
        int want;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
    };
    for (auto& c : cases) EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.want) << c.type;
}

TEST(MessageBoxHook, ThrowingHookDoesNotEscape) {
    SetModalHook([](const ModalRequest&) -> int { throw 1; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), int(IDOK));
    testing::internal::GetCapturedStderr();
    SetModalHook(nullptr);
}

}  // namespace
