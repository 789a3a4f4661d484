// The rich edit control as a Qt text editor: the editor shows the control's text, selection,
// font and colours; typing, selecting and the right button reach the control and its parent.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstring>

#include "plat/app/richedit.h"
#include "qt_test_util.h"

using namespace plat;
using namespace qt_test;

namespace {

// Drives a rich edit control from both sides: messages to its window must show in the
// QPlainTextEdit behind it, and Qt events sent to that editor must change the control. The parent
// is a recording window whose hook collects the notification codes in codes, which Notices counts.
// A test sets the event mask before it expects notices, and clears codes when earlier ones would
// disturb the count.
class QtRichEdit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartGui();
        InitCommonControls();
    }
    void SetUp() override {
        parent = CreateWindowEx(0, kRecClass, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
        edit = CreateWindowEx(0, kRichEditClass, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 380, 260, parent,
                              reinterpret_cast<HMENU>(4692), nullptr, nullptr);
        ASSERT_TRUE(edit);
        text = qobject_cast<QPlainTextEdit*>(Widget(edit)->control);
        ASSERT_TRUE(text);
        Log().clear();
        codes.clear();
        // EN_ codes come in the high word of WM_COMMAND or in the NMHDR of WM_NOTIFY; one list
        // takes both. The code is copied at once, as the header belongs to the sender.
        Hook() = [this](HWND, UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_COMMAND) codes.push_back(HIWORD(wp));
            if (m == WM_NOTIFY) codes.push_back(reinterpret_cast<const NMHDR*>(lp)->code);
            return false;
        };
    }
    void TearDown() override {
        // The hook holds this fixture's pointer, so it must go before the window's last messages
        // and before the fixture does.
        Hook() = nullptr;
        DestroyWindow(parent);
        PumpMessages();
    }
    int Notices(int code) { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
    HWND parent = nullptr, edit = nullptr;
    QPlainTextEdit* text = nullptr;
};

TEST_F(QtRichEdit, ShowsTheControlsTextSelectionAndFormat) {
    SendMessage(edit, WM_SETTEXT, 0, LPARAM("SYS\r\nA: RES 1 2 R=50\nEND"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("SYS\nA: RES 1 2 R=50\nEND"));
    // The line break counts as one character although the text was set with CR LF: "SYS" and the
    // break take 0 to 3, and the 14 characters from 4 end before 18.
    SendMessage(edit, EM_SETSEL, 4, 18);
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("A: RES 1 2 R=5"));
    CHARFORMAT cf;
    cf.dwMask = CFM_COLOR | CFM_SIZE;
    cf.crTextColor = RGB(0, 0, 255);
    // The height is in twips, twentieths of a point: 280 / 20 = 14 points.
    cf.yHeight = 280;
    SendMessage(edit, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&cf));
    SendMessage(edit, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 200));
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 255, 200));
    // pixelSize() is -1 for a font set in points. Otherwise 0.75 turns pixels at 96 dpi into
    // points, so 19 pixels give 14.25, and the tolerance takes up the rounding.
    EXPECT_NEAR(text->font().pixelSize() > 0 ? text->font().pixelSize() * 0.75 : text->font().pointSizeF(), 14.0, 1.0);
    SendMessage(edit, EM_SETREADONLY, 1, 0);
    EXPECT_TRUE(text->isReadOnly());
}

TEST_F(QtRichEdit, TypingAndSelectingReachTheControl) {
    SendMessage(edit, WM_SETTEXT, 0, LPARAM("ab\ncd"));
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    codes.clear();
    text->setFocus();
    QTextCursor c = text->textCursor();
    c.setPosition(2);
    // textCursor() returns a copy, so a move takes effect in the editor only when the cursor is
    // set back.
    text->setTextCursor(c);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(text, &x);
    EXPECT_EQ(GetWindowTextString(edit), "abx\ncd");
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(Notices(EN_CHANGE), 1);
    CHARRANGE r;
    SendMessage(edit, EM_EXGETSEL, 0, LPARAM(&r));
    EXPECT_EQ(r.cpMin, 3);
    // At least one, since both placing the caret and typing move the selection, whereas the single
    // key must give exactly one EN_CHANGE.
    EXPECT_GE(Notices(EN_SELCHANGE), 1);
    // A selection made in the editor is the control's.
    c.setPosition(4);
    // KeepAnchor leaves the anchor at 4, so the range 4 to 6 covers "cd" in "abx\ncd".
    c.setPosition(6, QTextCursor::KeepAnchor);
    text->setTextCursor(c);
    SendMessage(edit, EM_EXGETSEL, 0, LPARAM(&r));
    EXPECT_EQ(r.cpMin, 4);
    EXPECT_EQ(r.cpMax, 6);
    // Read-only: typing does not change the control.
    SendMessage(edit, EM_SETREADONLY, 1, 0);
    QCoreApplication::sendEvent(text, &x);
    EXPECT_EQ(GetWindowTextString(edit), "abx\ncd");
}

TEST_F(QtRichEdit, TheRightButtonGoesToTheParentNotToAMenuOfTheEditor) {
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS);
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, text->viewport()->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    // Sent to the viewport, the child widget in which a Qt scroll area receives its mouse events.
    QCoreApplication::sendEvent(text->viewport(), &press);
    EXPECT_EQ(Notices(EN_MSGFILTER), 1);
    EXPECT_EQ(text->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(QtRichEdit, EditingKeysAreLeftToTheControlsWindow) {
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString());
    copy.ignore();
    QCoreApplication::sendEvent(text, &copy);
    // An event left unaccepted is one the editor did not consume; the plain letter below is the
    // contrast, which it keeps.
    EXPECT_FALSE(copy.isAccepted());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QCoreApplication::sendEvent(text, &letter);
    EXPECT_TRUE(letter.isAccepted());
}

}  // namespace
