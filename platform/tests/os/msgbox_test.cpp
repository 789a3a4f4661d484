/*
 * Checks who answers a MessageBox call: the modal hook first, then the function in
 * g_showMessageBox, and with neither the default button, with the text on stderr. An unattended
 * run skips the shown box, writes each message with its answer to stderr and the log, and counts
 * failures. The hook, the box function and the unattended settings are process-wide, so a test
 * that sets them has to clear them before it ends.
 */
#include "plat/msgbox.h"
#include "plat/unattended.h"

#include "plat/messages.h"
#include "window_internal.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

int g_shown = 0;
// Stands in for the real box and counts its calls. "ask" gets No, which differs from the default
// Yes of an MB_YESNO box, so the answer itself shows that the stub gave it.
int ShowStub(HWND, const char* text, const char*, UINT) {
    ++g_shown;
    return std::string(text) == "ask" ? int(IDNO) : int(IDOK);
}

TEST(MessageBoxHook, HookFirstThenShownBoxThenDefault) {
    g_showMessageBox = nullptr;
    g_shown = 0;
    // Headless without a hook: the default button, the text to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "plain text", "Caption", MB_YESNO | MB_ICONQUESTION), int(IDYES));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("plain text"), std::string::npos);

    g_showMessageBox = ShowStub;
    EXPECT_EQ(MessageBox(nullptr, "ask", "C", MB_YESNO), int(IDNO));
    EXPECT_EQ(g_shown, 1);
    {
        ModalRecorder rec;
        // One answer is queued for two boxes. The second still returns IDCANCEL, which is also the
        // button its MB_DEFBUTTON2 marks.
        rec.answers = {IDCANCEL};
        EXPECT_EQ(MessageBox(nullptr, "first", "Cap", MB_OKCANCEL | MB_ICONERROR), int(IDCANCEL));
        EXPECT_EQ(MessageBox(nullptr, "second", "Cap", MB_OKCANCEL | MB_DEFBUTTON2), int(IDCANCEL));
        ASSERT_EQ(rec.requests.size(), 2u);
        EXPECT_EQ(rec.requests[0].text, "first");
        EXPECT_EQ(rec.requests[0].caption, "Cap");
        EXPECT_EQ(rec.requests[0].type, UINT(MB_OKCANCEL | MB_ICONERROR));
        // Still 1: the recorder answered both boxes and the stub was not reached.
        EXPECT_EQ(g_shown, 1);
    }
    // A hook that passes (-1) lets the box show.
    SetModalHook([](const ModalRequest&) { return -1; });
    EXPECT_EQ(MessageBox(nullptr, "ask", "C", MB_YESNO), int(IDNO));
    EXPECT_EQ(g_shown, 2);
    SetModalHook(nullptr);
    // With no hook set the result is the same -1 that a passing hook gives, so callers have one
    // case to handle.
    EXPECT_EQ(CallModalHook(ModalRequest{}), -1);
    g_showMessageBox = nullptr;
}

TEST(MessageBoxHook, DefaultAnswers) {
    // MB_DEFBUTTON picks by position: the third of Yes, No, Cancel is Cancel. MB_YESNO has no
    // third button, so MB_DEFBUTTON3 falls back to the first, Yes.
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
    // Throws an int, so a handler for std::exception alone would let it through. The box must then
    // be answered as if there were no hook.
    SetModalHook([](const ModalRequest&) -> int { throw 1; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), int(IDOK));
    testing::internal::GetCapturedStderr();
    SetModalHook(nullptr);
}

}  // namespace

namespace {

// A run nobody watches: no box shows, each goes to stderr and the log with the answer taken,
// and the ones that tell of a failure are counted.
TEST(MessageBoxHook, AnUnattendedRunWritesEveryBoxAndCountsTheFailures) {
    g_showMessageBox = ShowStub;
    // Earlier tests may have raised the counter, so the check at the end compares with this value
    // and not with zero.
    const int shownBefore = g_shown;
    std::vector<std::string> log;
    // The log function holds a reference to the local vector, so it has to be unset before this
    // test returns.
    SetUnattendedLog([&log](const std::string& t) { log.push_back(t); });
    SetUnattended(true);
    ResetUnattendedFailures();
    // The last column is a running total. Warning and stop boxes count, and so does a bare OK box
    // without an icon; questions and information do not. The second row also shows that a line
    // break at the end of the text is dropped.
    struct {
        const char* text;
        UINT type;
        int answer;
        const char* said;
        int failures;  // counted so far
    } cases[] = {
        {"File 'x.sph' was not found.", MB_ICONEXCLAMATION, IDOK, "[Cap] File 'x.sph' was not found. => OK", 1},
        {"No valid extension.\n", 0, IDOK, "[Cap] No valid extension. => OK", 2},
        {"Replace?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO, "[Cap] Replace? => No", 2},
        {"Save changes?", MB_YESNOCANCEL, IDYES, "[Cap] Save changes? => Yes", 2},
        {"Done.", MB_OK | MB_ICONINFORMATION, IDOK, "[Cap] Done. => OK", 2},
        {"Invalid command: K", MB_OK | MB_ICONSTOP, IDOK, "[Cap] Invalid command: K => OK", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(nullptr, c.text, "Cap", c.type), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.said) + "\n");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.said);
        EXPECT_EQ(UnattendedFailures(), c.failures);
    }
    EXPECT_EQ(g_shown, shownBefore) << "no box was shown";
    // A hook still answers first, and what it answers is no failure of the run.
    {
        ModalRecorder rec;
        // The stop icon would have made this a failure, yet the count stays at 3 because the hook
        // answered.
        EXPECT_EQ(MessageBox(nullptr, "asked", "Cap", MB_OK | MB_ICONSTOP), int(IDOK));
        EXPECT_EQ(rec.requests.size(), 1u);
    }
    EXPECT_EQ(UnattendedFailures(), 3);
    SetUnattended(false);
    SetUnattendedLog(nullptr);
    ResetUnattendedFailures();
    g_showMessageBox = nullptr;
}

}  // namespace
