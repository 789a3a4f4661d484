// The rich edit control shown as a Qt plain-text editor: the control keeps the text and the
// selection; the editor shows them and reports typing (as one replaced range), selection moves
// and the mouse messages its parent may filter. The editing keys that have messages of their
// own (copy, cut, paste, undo, select all) go to the control as key messages, so that an
// accelerator can take them first, as on Windows.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <cstdio>
#include <cstring>

#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/app/richedit.h"

namespace plat {

namespace {

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The control's text is bytes; the editor shows each byte as one character, so that positions
// agree.
QString ToQt(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

class RichText : public QPlainTextEdit {
public:
    RichText(HWND h, QWidget* parent) : QPlainTextEdit(parent), h_(h) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setUndoRedoEnabled(false);
        setContextMenuPolicy(Qt::NoContextMenu);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { Edited(); });
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { Moved(); });
        connect(this, &QPlainTextEdit::selectionChanged, this, [this] { Moved(); });
    }
    std::string shown;  // the text the editor holds, in the control's bytes

protected:
    void keyPressEvent(QKeyEvent* e) override {
        for (QKeySequence::StandardKey k : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                            QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
            if (e->matches(k)) {
                e->ignore();  // to the control's window, through the loop
                return;
            }
        QPlainTextEdit::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            Mouse(WM_RBUTTONDOWN, MK_RBUTTON, e->position().toPoint());
            return;
        }
        QPlainTextEdit::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton) Mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, e->position().toPoint());
    }

private:
    HWND h_;
    bool Live() const { return !g_qtSyncing && IsLiveWindow(h_); }
    // The typed change as one range: what lies between the common start and the common end.
    void Edited() {
        if (!Live()) return;
        const QByteArray now = toPlainText().toLatin1();
        const size_t n = size_t(now.size()), m = shown.size();
        size_t head = 0;
        while (head < n && head < m && now[qsizetype(head)] == shown[head]) ++head;
        size_t tail = 0;
        while (tail < n - head && tail < m - head && now[qsizetype(n - 1 - tail)] == shown[m - 1 - tail]) ++tail;
        shown.assign(now.constData(), n);
        EventScope scope;
        RichEditUserEdit(h_, LONG(head), LONG(m - tail), now.constData() + head, n - tail - head);
        InputDelivered();
    }
    void Moved() {
        if (!Live()) return;
        const QTextCursor c = textCursor();
        EventScope scope;
        RichEditUserSelect(h_, LONG(c.anchor()), LONG(c.position()));
        InputDelivered();
    }
    void Mouse(UINT msg, WPARAM keys, QPoint atViewport) {
        if (!Live()) return;
        QWidget* host = parentWidget();
        const QPoint p = host ? viewport()->mapTo(host, atViewport) : atViewport;
        EventScope scope;
        RichEditUserMouse(h_, msg, keys, MAKELPARAM(WORD(p.x()), WORD(p.y())));
        InputDelivered();
    }
};

QFont FontOf(const CHARFORMAT& cf) {
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(cf.yHeight, 96, 1440);
    lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? 700 : 400;
    lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", cf.szFaceName);
    QFont f = RealiseFont(lf, 1.0);
    f.setStyleStrategy(QFont::PreferDefault);
    return f;
}

}  // namespace

QWidget* MakeRichEdit(WinWidget* wg) { return new RichText(wg->hwnd, wg); }

void ShowRichEdit(WinWidget* wg) {
    auto* e = static_cast<RichText*>(wg->control);
    RichEditView v;
    if (!RichEditViewOf(wg->hwnd, &v)) return;
    const QSignalBlocker block(e);
    if (e->shown != *v.text) {
        e->setPlainText(ToQt(*v.text));
        e->shown = *v.text;
    }
    QTextCursor c = e->textCursor();
    if (c.anchor() != v.anchor || c.position() != v.caret) {
        c.setPosition(int(v.anchor));
        c.setPosition(int(v.caret), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
    if (v.scrollCaret) e->ensureCursorVisible();
    e->setReadOnly((wg->hwnd->style & ES_READONLY) != 0);
    const QFont f = FontOf(v.format);
    if (e->font() != f) e->setFont(f);
    QPalette p = e->palette();
    const QColor text = (v.format.dwEffects & CFE_AUTOCOLOR) ? QColor(Qt::black) : Colour(v.format.crTextColor);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, Colour(v.background));
    if (v.hideSelection && !e->hasFocus()) {
        p.setColor(QPalette::Highlight, Colour(v.background));
        p.setColor(QPalette::HighlightedText, text);
    } else {
        p.setColor(QPalette::Highlight, QApplication::palette().color(QPalette::Highlight));
        p.setColor(QPalette::HighlightedText, QApplication::palette().color(QPalette::HighlightedText));
    }
    if (p != e->palette()) e->setPalette(p);
}

}  // namespace plat
