// The standard controls as Qt widgets: the widget shows the control's state, read back
// through the control's messages, and the user's input reaches the parent as the control's
// notification.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>
#include <cstdio>
#include <cstring>
#include "plat/app/controls.h"
#include "plat/app/dialog.h"
#include "plat/app/resource.h"
#include "qt_test_util.h"

using namespace plat;
using namespace qt_test;

namespace {

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // False lets the event go on to the widget, so counting does not change what is painted.
        return false;
    }
};

// Each test gets a fresh top-level parent of the recording class and puts its controls in it.
// Tests act on one side, by a message to the control or an event to its Qt widget, and then read
// the other side; notifications are read from the parent's log.
class QtControl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartGui();
        RegisterStandardControls();
    }
    void SetUp() override {
        dlg = CreateWindowEx(0, kRecClass, "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(dlg);
    }
    void TearDown() override {
        DestroyWindow(dlg);
        // Pumped here so that messages left over from the destruction are not met by the next
        // test.
        PumpMessages();
    }
    // Makes a visible child of `dlg`, 200 wide at x = 10. For a child window the menu argument of
    // CreateWindowEx carries the control's id, which is what Notes later compares. A failed
    // creation is reported here but does not stop the test.
    HWND make(const char* cls, const char* text, DWORD style, int id, int y = 10, int h = 24) {
        HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 200, h, dlg,
                                reinterpret_cast<HMENU>(std::uintptr_t(id)), nullptr, nullptr);
        EXPECT_TRUE(c);
        return c;
    }
    template <class T>
    static T* Qt(HWND c) {
        // The cast gives null when the control is shown by another widget class, so callers assert
        // the result before they use it; that also checks the kind of widget.
        return qobject_cast<T*>(Widget(c)->control);
    }
    // The notification codes the parent got from control `id`.
    std::vector<WORD> Notes(int id) {
        // WM_COMMAND packs the control's id in the low word of wParam and the notification code in
        // the high word. Codes are returned in the order they came, so a test can compare the
        // sequence as well as the count.
        std::vector<WORD> out;
        for (const Seen& s : Take(WM_COMMAND))
            if (LOWORD(s.wp) == id) out.push_back(HIWORD(s.wp));
        return out;
    }
    // Sends press and release straight to the widget, so its handlers have run when this returns.
    // The release reports no button held, since the state given is the one after the event. The
    // point is near the left edge because a check box or radio button answers clicks on its
    // indicator.
    static void Click(QWidget* wg) {
        const QPointF at(8, wg->height() / 2.0);  // on the indicator
        QMouseEvent press(QEvent::MouseButtonPress, at, wg->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(wg, &press);
        QMouseEvent rel(QEvent::MouseButtonRelease, at, wg->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(wg, &rel);
    }
    static void Type(QWidget* wg, const char* text) {
        for (const char* p = text; *p; ++p) {
            const QString t(QChar::fromLatin1(*p));
            // Qt's letter keys follow each other from Key_A, so 'h' becomes 'H', 7 places on,
            // which is Key_H. The typed character itself, with its case, travels in the event's
            // text.
            QKeyEvent ev(QEvent::KeyPress, Qt::Key_A + (QChar::fromLatin1(*p).toUpper().unicode() - 'A'),
                         Qt::NoModifier, t);
            QCoreApplication::sendEvent(wg, &ev);
        }
    }
    HWND dlg = nullptr;
};

// Style and widget class are paired in a table; the style is streamed into each check so that a
// failure names its case. Each button is destroyed before the next, as all use id 100 and the same
// place.
TEST_F(QtControl, ButtonsAreTheWidgetsTheirStyleAsksFor) {
    struct {
        DWORD style;
        const char* qtClass;
    } cases[] = {
        {BS_PUSHBUTTON, "QPushButton"}, {BS_DEFPUSHBUTTON, "QPushButton"},    {BS_AUTOCHECKBOX, "QCheckBox"},
        {BS_3STATE, "QCheckBox"},       {BS_AUTORADIOBUTTON, "QRadioButton"}, {BS_GROUPBOX, "QGroupBox"},
    };
    for (const auto& c : cases) {
        HWND b = make(kButtonClass, "&Apply", c.style, 100);
        ASSERT_TRUE(Widget(b)->control) << c.style;
        EXPECT_STREQ(Widget(b)->control->metaObject()->className(), c.qtClass) << c.style;
        DestroyWindow(b);
    }
}

TEST_F(QtControl, CheckBoxClickedByTheUserNotifiesAndShowsTheControlsState) {
    HWND box = make(kButtonClass, "&Snap to grid", BS_AUTOCHECKBOX, 201);
    QCheckBox* qbox = Qt<QCheckBox>(box);
    ASSERT_TRUE(qbox);
    EXPECT_EQ(qbox->text(), QStringLiteral("&Snap to grid"));
    // Clears what creating the control may have logged, so that the list below holds the click's
    // notifications alone. Exactly one BN_CLICKED is wanted, though both the Qt widget and the
    // control handle the click.
    Log().clear();
    Click(qbox);
    EXPECT_EQ(Notes(201), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    EXPECT_TRUE(qbox->isChecked());
    // The program's state wins over Qt's own toggling: a plain check box stays as set.
    HWND plain = make(kButtonClass, "Plain", BS_CHECKBOX, 202, 40);
    Click(Qt<QCheckBox>(plain));
    EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
    EXPECT_FALSE(Qt<QCheckBox>(plain)->isChecked());
    // The other direction: a state set by message must reach the widget with no user input.
    SendMessage(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_FALSE(qbox->isChecked());
    // Automatic radio buttons of a group: the control clears the others.
    HWND r1 = make(kButtonClass, "One", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP, 210, 70);
    // Without WS_GROUP this button belongs to the group that the first one opened, which is why
    // clicking it has to clear the first.
    HWND r2 = make(kButtonClass, "Two", BS_AUTORADIOBUTTON, 211, 100);
    Click(Qt<QRadioButton>(r1));
    Click(Qt<QRadioButton>(r2));
    EXPECT_FALSE(Qt<QRadioButton>(r1)->isChecked());
    EXPECT_TRUE(Qt<QRadioButton>(r2)->isChecked());
}

// Goes both ways: characters typed into the Qt widget must arrive in the control's text, modify
// flag and notifications, and text, limit and read-only state set by message must show in the
// widget. The second half repeats the typing for a multi-line edit.
TEST_F(QtControl, EditTypedIntoByTheUserNotifiesAndKeepsItsLimit) {
    HWND edit = make(kEditClass, "", DWORD(ES_AUTOHSCROLL) | WS_BORDER, 301);
    QLineEdit* line = Qt<QLineEdit>(edit);
    ASSERT_TRUE(line);
    Log().clear();
    Type(line, "hi");
    // One EN_CHANGE for each character typed, so two for "hi".
    EXPECT_EQ(Notes(301), (std::vector<WORD>{EN_CHANGE, EN_CHANGE}));
    EXPECT_EQ(GetWindowTextString(edit), "hi");
    EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 1);
    // The limit is the widget's too.
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(line->maxLength(), 3);
    // With "hi" already there the limit of 3 leaves room for one character: x is taken, y and z
    // are dropped.
    Type(line, "xyz");
    EXPECT_EQ(GetWindowTextString(edit), "hix");
    // The program's text and state show.
    SetWindowText(edit, "abc");
    EXPECT_EQ(line->text(), QStringLiteral("abc"));
    SendMessage(edit, EM_SETREADONLY, 1, 0);
    EXPECT_TRUE(line->isReadOnly());

    // Keys the edit does not take (Enter, F5) go through the loop as the edit's, where a
    // dialog or an accelerator table finds them.
    PumpMessages();
    for (int key : {int(Qt::Key_Return), int(Qt::Key_F5)}) {
        // Return carries "\r" as its text, as a keyboard would send it, while F5 has no text at
        // all. Both must end up as a WM_KEYDOWN in the queue.
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QCoreApplication::sendEvent(line, &ev);
        MSG m;
        // Taking the message from the queue instead of pumping shows that a loop gets to see the
        // key before the edit does. The handle must be the edit's own, since a dialog loop decides
        // by it whose key this is.
        ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << key;
        EXPECT_EQ(m.hwnd, edit);
        EXPECT_EQ(m.wParam, WPARAM(key == Qt::Key_Return ? VK_RETURN : VK_F5));
    }
    // Empties the queue of whatever else the two keys left, before the multi-line part begins.
    PumpMessages();

    HWND multi = make(kEditClass, "", ES_MULTILINE, 302, 40, 80);
    auto* text = Qt<QPlainTextEdit>(multi);
    ASSERT_TRUE(text);
    // Windows text breaks lines with "\r\n", Qt's document with "\n". The control converts on the
    // way in here and back again when the text is read below.
    SetWindowText(multi, "one\r\ntwo");
    EXPECT_EQ(text->toPlainText(), QStringLiteral("one\ntwo"));
    Log().clear();
    // The cursor goes to the end first, as the expected text has the new line and the x after
    // "two".
    text->moveCursor(QTextCursor::End);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(text, &enter);
    Type(text, "x");
    EXPECT_EQ(GetWindowTextString(multi), "one\r\ntwo\r\nx");
    // Checks just that some notification came, not how many, unlike the single-line edit above.
    EXPECT_FALSE(Notes(302).empty());
}

// Covers the list box first and then two combo box styles: items added by message must show in the
// widget, a selection by message must move the widget's, and a choice made in the widget must
// reach the parent as one notification. LBS_NOTIFY is what makes a list box report its selection.
TEST_F(QtControl, ListAndComboShowTheirItemsAndReportTheUsersChoice) {
    HWND list = make(kListBoxClass, "", DWORD(LBS_NOTIFY) | WS_BORDER, 401, 10, 80);
    for (const char* s : {"Resistor", "Capacitor", "Inductor"}) SendMessage(list, LB_ADDSTRING, 0, LPARAM(s));
    auto* qlist = Qt<QListView>(list);
    ASSERT_TRUE(qlist);
    QAbstractItemModel* rows = qlist->model();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("Capacitor"));
    SendMessage(list, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(qlist->currentIndex().row(), 2);
    EXPECT_TRUE(qlist->selectionModel()->isRowSelected(2, QModelIndex()));
    Log().clear();
    qlist->setCurrentIndex(rows->index(0, 0));  // as the user's click does
    EXPECT_EQ(Notes(401), std::vector<WORD>{LBN_SELCHANGE});
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    // Row 0 goes, so the model must drop to two rows and "Capacitor" move up from row 1 to row 0.
    SendMessage(list, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Capacitor"));

    struct {
        DWORD style;
        bool editable;
    } combos[] = {{CBS_DROPDOWNLIST, false}, {CBS_DROPDOWN, true}};
    int id = 410;
    for (const auto& c : combos) {
        HWND combo = make(kComboBoxClass, "", c.style, id, 100);
        SendMessage(combo, CB_ADDSTRING, 0, LPARAM("Linear"));
        SendMessage(combo, CB_ADDSTRING, 0, LPARAM("Log"));
        SendMessage(combo, CB_SETCURSEL, 1, 0);
        auto* qc = Qt<QComboBox>(combo);
        ASSERT_TRUE(qc);
        EXPECT_EQ(qc->isEditable(), c.editable);
        EXPECT_EQ(qc->count(), 2);
        EXPECT_EQ(qc->currentIndex(), 1);
        Log().clear();
        // QComboBox emits `activated` for a choice by the user, not for a change made by the
        // program. Emitting it by hand stands for the pick, and the control has to take the index
        // from the signal's argument.
        Q_EMIT qc->activated(0);  // the user picked the first item
        EXPECT_EQ(Notes(id), std::vector<WORD>{CBN_SELCHANGE});
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(GetWindowTextString(combo), "Linear");
        DestroyWindow(combo);
        // A new id for each combo keeps the notifications of one out of the other's list.
        ++id;
    }
}

// The widget takes each change of the items as it comes: what it shows is the control's list.
TEST_F(QtControl, ListWidgetsFollowEveryChangeOfTheItems) {
    // List box and combo box answer the same operations under different message numbers. The table
    // lets one sequence of steps run on both; a step added to the loop needs its message for both
    // rows.
    struct Kind {
        const char* cls;
        DWORD style;
        UINT add, insert, del, reset, count, len, text;
    } kinds[] = {
        {kListBoxClass, LBS_SORT, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
         LB_GETTEXTLEN, LB_GETTEXT},
        {kComboBoxClass, CBS_DROPDOWNLIST | CBS_SORT, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
         CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT},
    };
    for (const Kind& k : kinds) {
        HWND c = make(k.cls, "", k.style, 430, 10, 120);
        // Reads the items from the Qt side. Just one of the two casts succeeds for a given
        // control, so a single list is collected.
        auto shown = [&] {
            QStringList out;
            if (auto* l = Qt<QListView>(c))
                for (int i = 0; i < l->model()->rowCount(); ++i) out << l->model()->index(i, 0).data().toString();
            if (auto* cb = Qt<QComboBox>(c))
                for (int i = 0; i < cb->count(); ++i) out << cb->itemText(i);
            return out;
        };
        // Reads the items from the control by its messages. The length message does not count the
        // terminator, hence one more byte in the buffer, and c_str() cuts the text at that
        // terminator.
        auto held = [&] {
            QStringList out;
            for (LRESULT i = 0, n = SendMessage(c, k.count, 0, 0); i < n; ++i) {
                std::string t(size_t(SendMessage(c, k.len, WPARAM(i), 0)) + 1, '\0');
                SendMessage(c, k.text, WPARAM(i), LPARAM(t.data()));
                out << QString::fromUtf8(t.c_str());
            }
            return out;
        };
        for (const char* t : {"mixer", "Amplifier", "coupler", "amplifier", "Zener", "balun"})
            SendMessage(c, k.add, 0, LPARAM(t));
        // The order ignores case: "Zener" comes last although 'Z' sorts before the small letters
        // by code. "Amplifier" and "amplifier" count as equal and stay in the order they were
        // added.
        EXPECT_EQ(held(), (QStringList{"Amplifier", "amplifier", "balun", "coupler", "mixer", "Zener"})) << k.cls;
        EXPECT_EQ(shown(), held()) << k.cls;
        SendMessage(c, k.insert, 0, LPARAM("first"));  // where it is told, unsorted
        // After "first" went in front, row 3 is "balun". The index -1 in the next insertion means
        // the end of the list, so "last" follows "Zener" even in a sorted control.
        SendMessage(c, k.del, 3, 0);
        SendMessage(c, k.insert, WPARAM(-1), LPARAM("last"));
        EXPECT_EQ(shown(), held()) << k.cls;
        SendMessage(c, k.reset, 0, 0);
        EXPECT_TRUE(shown().isEmpty()) << k.cls;
        DestroyWindow(c);
    }
}

// A list box is not painted again when its window loses and regains the activation: its rows
// look the same either way (the selection keeps its colour, as on Windows).
TEST_F(QtControl, AListKeepsItsPictureWhenItsWindowLosesTheActivation) {
    HWND c = make(kListBoxClass, "", LBS_EXTENDEDSEL, 432, 10, 160);
    for (const char* t : {"S11", "S21", "S12", "S22"}) SendMessage(c, LB_ADDSTRING, 0, LPARAM(t));
    SendMessage(c, LB_SETSEL, 1, 1);
    auto* l = Qt<QListView>(c);
    ASSERT_TRUE(l);
    PumpMessages();
    // Lets the paints due from creation, filling and selection happen before the counter is
    // attached; otherwise they would be counted against the activation.
    QApplication::processEvents();
    PaintCounter counter;
    // An item view paints its rows on its viewport, so the filter belongs there and not on the
    // view itself.
    l->viewport()->installEventFilter(&counter);
    for (QEvent::Type t : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
        QEvent e(t);
        // Qt hands a window's activation change on to its child widgets, so sending it to the
        // top-level widget reaches the list. The events are then processed each time, because a
        // repaint asked for with update() comes later through the loop.
        QCoreApplication::sendEvent(Widget(dlg), &e);
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    // The counter is a local and ends before TearDown destroys the list, so it is detached here.
    l->viewport()->removeEventFilter(&counter);
}

// In a list of many selections the chosen rows stay chosen on the screen as rows come and go
// around them, and a change of the selection after them still shows.
TEST_F(QtControl, SelectionsOfAListFollowItsRowsAsTheyComeAndGo) {
    for (const DWORD style : {DWORD(LBS_EXTENDEDSEL), DWORD(LBS_MULTIPLESEL)}) {
        HWND c = make(kListBoxClass, "", style, 431, 10, 160);
        auto* l = Qt<QListView>(c);
        ASSERT_TRUE(l);
        // Compares row by row what the widget shows as selected with what LB_GETSEL answers, after
        // pumping so that the widget can catch up. The step's name is streamed to tell which
        // change went wrong. The assertion on the count leaves just this lambda, not the test.
        const auto expectShownAsHeld = [&](const char* step) {
            PumpMessages();
            const int n = int(SendMessage(c, LB_GETCOUNT, 0, 0));
            ASSERT_EQ(l->model()->rowCount(), n) << step;
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(l->selectionModel()->isRowSelected(i, QModelIndex()),
                          SendMessage(c, LB_GETSEL, WPARAM(i), 0) > 0)
                    << step << ", row " << i;
        };
        for (const char* t : {"1 GHz", "2 GHz", "3 GHz", "4 GHz", "5 GHz"}) SendMessage(c, LB_ADDSTRING, 0, LPARAM(t));
        SendMessage(c, LB_SETSEL, 1, 1);
        // Rows 1 and 3 are now chosen: "2 GHz" and "4 GHz".
        SendMessage(c, LB_SETSEL, 1, 3);
        expectShownAsHeld("two chosen");
        SendMessage(c, LB_INSERTSTRING, 0, LPARAM("0.5 GHz"));  // before both
        SendMessage(c, LB_INSERTSTRING, 3, LPARAM("2.5 GHz"));  // between them
        // The list has no sort style, so this goes to the end. The chosen rows now stand at 2 and
        // 5: the row put in front moved both by one, the one between them moved the second once
        // more.
        SendMessage(c, LB_ADDSTRING, 0, LPARAM("6 GHz"));
        expectShownAsHeld("rows added around them");
        SendMessage(c, LB_DELETESTRING, 2, 0);  // a chosen one
        // Deleting row 2 removed "2 GHz" with its selection and moved "4 GHz" from 5 to 4;
        // deleting row 0 moves it to 3. It must be the one row still shown as chosen.
        SendMessage(c, LB_DELETESTRING, 0, 0);
        expectShownAsHeld("rows gone");
        // Index -1 addresses all rows, so this clears the whole selection before row 0 is chosen.
        SendMessage(c, LB_SETSEL, 0, -1);
        SendMessage(c, LB_SETSEL, 1, 0);
        expectShownAsHeld("chosen anew");
        DestroyWindow(c);
    }
}

// A list of thousands, long enough to be held in several blocks: sorted insertions, deletions
// that empty whole blocks and insertions where the caller says, against a plain list kept beside.
TEST_F(QtControl, ALongSortedListKeepsItsOrderThroughEveryChange) {
    HWND list = make(kListBoxClass, "", LBS_SORT, 450, 10, 120);
    std::vector<std::string> ref;
    auto lower = [](std::string s) {
        // tolower takes the value of an unsigned char; a plain char may be negative, hence the
        // cast.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (unsigned i = 0; i < 5000; ++i) {
        // A repeatable scatter instead of random numbers: unsigned multiplication wraps, so every
        // run gives the same names. For i = 1 the product is odd and (h >> 8) % 700 is 489, which
        // makes "Part489". With 5000 rows over 700 numbers many names must repeat.
        const unsigned h = i * 2654435761u;
        // Mixed case and many equal names: equals keep the order they came in.
        const std::string t = std::string((h & 1) ? "Part" : "part") + std::to_string((h >> 8) % 700);
        // upper_bound gives the place after all equal names, which is the rule the control has to
        // follow for equals. LB_ADDSTRING returns the row it chose, so each insertion is checked
        // against the reference at once.
        const auto at = std::upper_bound(
            ref.begin(), ref.end(), t, [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
        ASSERT_EQ(SendMessage(list, LB_ADDSTRING, 0, LPARAM(t.c_str())), LRESULT(at - ref.begin())) << i;
        ref.insert(at, t);
        if (i % 1000 == 0) PumpMessages();
    }
    for (int k = 0; k < 1500; ++k) {  // the front blocks go whole
        // The message returns how many rows are left. The reference still holds the deleted one at
        // this point, hence size() - 1. After the loop 3500 rows remain.
        ASSERT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), LRESULT(ref.size() - 1));
        ref.erase(ref.begin());
    }
    for (unsigned k = 0; k < 400; ++k) {
        // Deletes and inserts at scattered but repeatable rows, one of each a round, so the size
        // stays at 3500 between rounds. For k = 1 row 919 goes and the new one enters at 3229.
        const size_t at = (k * 7919u) % ref.size();
        SendMessage(list, LB_DELETESTRING, WPARAM(at), 0);
        ref.erase(ref.begin() + long(at));
        const std::string t = "inserted " + std::to_string(k);
        // One more than the size, so that the place after the last row can come up too.
        // LB_INSERTSTRING puts the row where it is told even in a sorted list, so from here on the
        // list is no longer in order and only the reference knows what is right.
        const size_t to = (k * 104729u) % (ref.size() + 1);
        ASSERT_EQ(SendMessage(list, LB_INSERTSTRING, WPARAM(to), LPARAM(t.c_str())), LRESULT(to));
        ref.insert(ref.begin() + long(to), t);
    }
    PumpMessages();
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), LRESULT(ref.size()));
    auto* qlist = Qt<QListView>(list);
    ASSERT_TRUE(qlist);
    ASSERT_EQ(qlist->model()->rowCount(), int(ref.size()));
    for (size_t i = 0; i < ref.size(); ++i) {
        // Large enough for the longest name used here, "inserted 399" with its terminator; longer
        // names would need a larger buffer. LB_GETTEXT returns the length without the terminator.
        char buf[64] = {};
        ASSERT_EQ(SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(buf)), LRESULT(ref[i].size()));
        ASSERT_EQ(std::string(buf), ref[i]) << i;
        // The control's text is compared at every row, the widget's model at every 97th.
        if (i % 97 == 0) { ASSERT_EQ(qlist->model()->index(int(i), 0).data().toString().toStdString(), ref[i]) << i; }
    }
    DestroyWindow(list);
}

// Builds a report list by messages, changes it, and reads it back both from the control and from
// the tree widget that shows it. The texts of column 1 must stay with their row when a row above
// is deleted.
TEST_F(QtControl, ListViewShowsItsColumnsUnderAHeaderAndItsRows) {
    HWND lv = make(kListViewClass, "", DWORD(LVS_REPORT) | WS_BORDER, 440, 10, 120);
    char name[] = "Component", version[] = "Version";
    LVCOLUMN col;
    // The mask tells which fields of the structure count; without the width bit cx would not be
    // looked at.
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = name;
    col.cx = 120;
    EXPECT_EQ(SendMessage(lv, LVM_INSERTCOLUMN, 0, LPARAM(&col)), 0);
    col.pszText = version;
    col.cx = 60;
    EXPECT_EQ(SendMessage(lv, LVM_INSERTCOLUMN, 1, LPARAM(&col)), 1);
    for (const char* t : {"Shell", "Engine", "Graphs"}) {
        LVITEM it;
        it.mask = LVIF_TEXT;
        // The present count as the index appends the row, so the three keep the order of the list.
        it.iItem = int(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0));
        it.pszText = const_cast<char*>(t);
        SendMessage(lv, LVM_INSERTITEM, 0, LPARAM(&it));
    }
    LVITEM sub;
    sub.iSubItem = 1;
    char v[] = "8.5";
    sub.pszText = v;
    // The row comes in wParam and the column in iSubItem: this sets "8.5" in the Version column of
    // row 1, "Engine". Deleting "Shell" next makes that row 0, where the text is looked for below.
    EXPECT_TRUE(SendMessage(lv, LVM_SETITEMTEXT, 1, LPARAM(&sub)));
    SendMessage(lv, LVM_DELETEITEM, 0, 0);
    char buf[32] = {};
    LVITEM get;
    get.iSubItem = 1;
    get.pszText = buf;
    get.cchTextMax = sizeof buf;
    // Returns the number of characters copied, 3 for "8.5"; cchTextMax keeps the copy within the
    // buffer.
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMTEXT, 0, LPARAM(&get)), 3);
    EXPECT_STREQ(buf, "8.5");
    EXPECT_EQ(SendMessage(lv, LVM_GETCOLUMNWIDTH, 1, 0), 60);

    auto* tree = Qt<QTreeWidget>(lv);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(tree->isHeaderHidden());
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Component"));
    EXPECT_EQ(tree->columnWidth(0), 120);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Engine"));
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("8.5"));
    SendMessage(lv, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// For a drop-down combo the height passed at creation or in a move is that of the box with its
// list open. The window itself stays as high as its box, and the widget follows the window;
// CB_GETDROPPEDCONTROLRECT gives back the height asked for, 120 and then 200.
TEST_F(QtControl, ComboBoxTakesTheHeightGivenAsItsDroppedListsAndShowsItsOwn) {
    for (DWORD style : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
        HWND combo = make(kComboBoxClass, "", style, 420, 10, 120);
        RECT r, dropped;
        GetWindowRect(combo, &r);
        EXPECT_LT(r.height(), 40) << style;
        EXPECT_EQ(Widget(combo)->height(), r.height());
        ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped)));
        EXPECT_EQ(dropped.height(), 120);
        // Moved with another list height, the box keeps its own.
        MoveWindow(combo, 10, 10, 200, 200, 1);
        RECT moved;
        GetWindowRect(combo, &moved);
        EXPECT_EQ(moved.height(), r.height());
        SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
        EXPECT_EQ(dropped.height(), 200);
        DestroyWindow(combo);
    }
    // A simple combo box shows its list always: it keeps the height it is given.
    HWND simple = make(kComboBoxClass, "", CBS_SIMPLE, 421, 10, 120);
    RECT r;
    GetWindowRect(simple, &r);
    EXPECT_EQ(r.height(), 120);
}

// Measures a text with the GDI calls, makes a label just that wide, and checks that Qt's own
// measure of the same text in the widget's font fits. If the two disagreed, labels sized for their
// text would be cut off.
TEST_F(QtControl, ControlsShowTheirTextInTheFontTheyAreGiven) {
    LOGFONT lf;
    // Negative again means the character height, so the widgets' fonts must report a pixel size of
    // 11.
    lf.lfHeight = -11;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirect(lf);
    const char* text = "Total physical memory:";
    HDC dc = GetDC(dlg);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE ext;
    GetTextExtentPoint32(dc, text, int(std::strlen(text)), &ext);
    // The DC gets its former font back before it is released, so that the new font is not left
    // selected when it is deleted at the end.
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    // As wide as the text measures in that font: the label shows all of it on one line.
    HWND label = CreateWindowEx(0, kStaticClass, text, WS_CHILD | WS_VISIBLE, 10, 10, ext.cx + 1, 16, dlg, nullptr,
                                nullptr, nullptr);
    SendMessage(label, WM_SETFONT, WPARAM(font), 0);
    PumpMessages();  // a static's widget follows at the end of the pass
    auto* ql = Qt<QLabel>(label);
    ASSERT_TRUE(ql);
    EXPECT_LE(ql->fontMetrics().horizontalAdvance(ql->text()), ql->width());
    EXPECT_EQ(ql->font().pixelSize(), 11);
    HWND button = make(kButtonClass, "OK", BS_PUSHBUTTON, 503, 40);
    SendMessage(button, WM_SETFONT, WPARAM(font), 0);
    // No pump is needed here: unlike the static, the button's widget has the font as soon as
    // WM_SETFONT returns.
    EXPECT_EQ(Qt<QPushButton>(button)->font().pixelSize(), 11);
    DestroyWindow(label);
    DestroyWindow(button);
    // Deleted after the label and the button, which were told to draw with it.
    DeleteObject(font);
}

TEST_F(QtControl, StaticShowsItsTextWithoutMnemonicsAndItsFrame) {
    HWND label = make(kStaticClass, "&Name && value:", SS_RIGHT | SS_SUNKEN, 501);
    PumpMessages();
    auto* ql = Qt<QLabel>(label);
    ASSERT_TRUE(ql);
    // A single & marks the mnemonic and is dropped, a doubled one stands for one & in the text.
    EXPECT_EQ(ql->text(), QStringLiteral("Name & value:"));
    EXPECT_TRUE(ql->alignment() & Qt::AlignRight);
    EXPECT_EQ(ql->frameShadow(), QFrame::Sunken);
    // Texts set within one pass of the loop (a run's progress) are laid out once, at its end.
    SetWindowText(label, "Step 1");
    SetWindowText(label, "Changed");
    EXPECT_EQ(ql->text(), QStringLiteral("Name & value:"));
    PumpMessages();
    EXPECT_EQ(ql->text(), QStringLiteral("Changed"));
    // With SS_NOTIFY a click reaches the parent.
    HWND clickable = make(kStaticClass, "Link", SS_NOTIFY, 502, 40);
    Log().clear();
    const QPointF at(5, 5);
    // The press goes to the window's outer widget, not to the label inside it. No release is sent:
    // the press followed by a pump is enough for the parent to be told.
    QWidget* wg = Widget(clickable);
    QMouseEvent press(QEvent::MouseButtonPress, at, wg->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(wg, &press);
    PumpMessages();
    EXPECT_EQ(Notes(502), std::vector<WORD>{0});  // STN_CLICKED
}

// A control shown by a widget of its own is not painted a second time into its picture, which
// nobody sees (an edit still is: its painting asks its parent for colours).
TEST_F(QtControl, AControlShownByItsWidgetLeavesItsPictureUnpainted) {
    HWND label = make(kStaticClass, "WWWWWWWW", SS_LEFT, 503);
    HWND button = make(kButtonClass, "WWWWWWWW", BS_PUSHBUTTON, 504, 40);
    for (HWND c : {label, button}) {
        // Changing the text calls for a new painting and UpdateWindow asks for it at once, so text
        // drawn into the picture would be there to find.
        SetWindowText(c, "MMMMMMMM");
        UpdateWindow(c);
        PumpMessages();
        const QImage* img = GetWindowImage(c);
        ASSERT_TRUE(img && !img->isNull());
        // Counts nearly black pixels, grey below 64 of 255. The wide letters would leave plenty of
        // them if the text had been drawn, so the count must be exactly 0.
        int dark = 0;
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x) dark += qGray(img->pixel(x, y)) < 64;
        EXPECT_EQ(dark, 0) << GetWindowTextString(c);
    }
}

// A static on a dialog paints its own background in the dialog's face colour, as on Windows, so
// a progress text that changes does not repaint the group box it stands in.
TEST_F(QtControl, AStaticOnADialogHidesWhatLiesUnderIt) {
    DialogTemplate t;
    t.caption = "Progress";
    t.cx = 200;
    t.cy = 80;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    // The static, at 15 to 95 across and 20 to 30 down, lies wholly inside the group box, at 5 to
    // 195 and 5 to 75. Both are children of the dialog, so the box is what lies under the text.
    t.items = {{"Button", 10, "Analysis", 5, 5, 190, 70, DWORD(BS_GROUPBOX) | WS_VISIBLE},
               {"Static", 11, "Frequency", 15, 20, 80, 10, DWORD(SS_LEFT) | WS_VISIBLE}};
    HWND d = CreateDialogIndirectParam(
        t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> std::intptr_t { return 0; }, 0);
    ASSERT_TRUE(d);
    PumpMessages();
    QApplication::processEvents();
    auto* group = qobject_cast<QGroupBox*>(Widget(GetDlgItem(d, 10))->control);
    auto* label = qobject_cast<QLabel*>(Widget(GetDlgItem(d, 11))->control);
    ASSERT_TRUE(group && label);
    // A label that fills its own background is opaque, and Qt need not paint what is beneath it
    // first. The colour expected is the dialog's face colour.
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(212, 208, 200));
    PaintCounter counter;
    group->installEventFilter(&counter);
    for (const char* text : {"1.0 GHz", "1.1 GHz", "1.2 GHz"}) {
        SetDlgItemText(d, 11, text);
        PumpMessages();
        // repaint() paints at once instead of waiting for the loop, so each of the three texts is
        // really drawn while the group box is being counted.
        label->repaint();
    }
    EXPECT_EQ(counter.paints, 0);
    group->removeEventFilter(&counter);
    DestroyWindow(d);
    PumpMessages();
}

}  // namespace

namespace {
// The colours the parent answers with. The test changes g_paneBack while it runs and sets it back
// for the next style, since the first checks of each round expect (0, 0, 120).
COLORREF g_paneText = RGB(200, 0, 0), g_paneBack = RGB(0, 0, 120);
// Answers for both kinds of edit: a read-only one asks with WM_CTLCOLORSTATIC, the others with
// WM_CTLCOLOREDIT. The text colour is set in the DC that comes in wParam, the background is the
// brush returned.
LRESULT ColouringParent(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CTLCOLOREDIT || m == WM_CTLCOLORSTATIC) {
        // The brush has to outlive the return, as the caller paints with it. It is therefore kept
        // until the next question, when it is freed and one in the present colour is made.
        static HBRUSH brush = nullptr;
        if (brush) DeleteObject(brush);
        brush = CreateSolidBrush(g_paneBack);
        SetTextColor(reinterpret_cast<HDC>(wp), g_paneText);
        return LRESULT(brush);
    }
    return DefWindowProc(w, m, wp, lp);
}
}  // namespace

// A parent that answers the colour messages colours its edits, and a repaint after it
// changed its mind shows the new colours.
TEST_F(QtControl, EditsTakeTheColoursTheirParentAnswers) {
    WNDCLASS wc;
    wc.lpfnWndProc = ColouringParent;
    wc.lpszClassName = "QtTestColouringParent";
    RegisterClass(wc);
    HWND parent = CreateWindowEx(0, wc.lpszClassName, "Pane", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, dlg, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(parent);
    for (DWORD style : {DWORD(0), DWORD(ES_MULTILINE | ES_READONLY)}) {
        HWND e = CreateWindowEx(0, "Edit", "text", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 100, parent, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(e);
        PumpMessages();
        QWidget* q = Widget(e)->control;
        ASSERT_TRUE(q);
        EXPECT_EQ(q->palette().color(QPalette::Text), QColor(200, 0, 0));
        EXPECT_EQ(q->palette().color(QPalette::Base), QColor(0, 0, 120));
        g_paneBack = RGB(250, 250, 200);
        // The edit learns of the new colour by asking its parent again, which it does when it is
        // painted; without this the old background would remain.
        InvalidateRect(e, nullptr, 1);
        PumpMessages();
        EXPECT_EQ(q->palette().color(QPalette::Base), QColor(250, 250, 200));
        // Restores the colour before the read-only multi-line edit goes through the same checks.
        g_paneBack = RGB(0, 0, 120);
        DestroyWindow(e);
    }
    DestroyWindow(parent);
    PumpMessages();
}
