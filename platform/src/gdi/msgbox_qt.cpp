// The message box shown when no hook answers and the GUI runs.
#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include "gdi/qt_backend.h"
#include "plat/msgbox.h"

namespace plat {

int ShowQtMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    QMessageBox box(DialogParent(owner));
    box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    // Plain text: the message may come from a file or a peer and is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text ? text : ""));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Btn {
        QMessageBox::StandardButton qt;
        int id;
    };
    std::vector<Btn> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const Btn& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    std::size_t def = (type & MB_DEFMASK) >> 8;
    if (def >= buttons.size()) def = 0;
    box.setDefaultButton(buttons[def].qt);
    // Escape answers Cancel where there is one, and OK on a box with OK alone.
    for (const Btn& b : buttons)
        if (b.id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(b.qt);
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A box keeps the size of its text and buttons: nothing to resize or maximise.
    if (QLayout* l = box.layout()) l->setSizeConstraint(QLayout::SetFixedSize);
    box.exec();
    auto* clicked = box.clickedButton();
    for (const Btn& b : buttons)
        if (clicked && clicked == box.button(b.qt)) return b.id;
    // Closed without a button: Cancel where the box has one, else its default answer.
    for (const Btn& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons[def].id;
}

}  // namespace plat
