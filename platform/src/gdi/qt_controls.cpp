// The standard controls shown as Qt widgets: the control's own window keeps the state, the
// widget shows it (read back through the control's messages) and the user's input goes to
// the control through ControlUserText, ControlUserClick and ControlUserSelect.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/app/controls.h"
#include "plat/app/dialog.h"
#include "plat/app/richedit.h"
#include "plat/gdi.h"

namespace plat {

namespace {

enum Kind {
    KNone,
    KPush,
    KCheck,
    KRadio,
    KGroup,
    KLine,
    KText,
    KLabel,
    KList,
    KComboEdit,
    KComboList,
    KListView,
    KRich
};

bool ClassIs(HWND w, const char* name) {
    return w->cls && QString::fromStdString(w->cls->name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

Kind WantKind(HWND w) {
    const DWORD st = w->style;
    if (ClassIs(w, kButtonClass)) {
        switch (st & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return KCheck;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return KRadio;
        case BS_GROUPBOX: return KGroup;
        default: return KPush;
        }
    }
    if (ClassIs(w, kEditClass)) return (st & ES_MULTILINE) ? KText : KLine;
    if (ClassIs(w, kStaticClass)) return KLabel;
    if (ClassIs(w, kListBoxClass)) return KList;
    if (ClassIs(w, kComboBoxClass)) return (st & 3) == CBS_DROPDOWNLIST ? KComboList : KComboEdit;
    if (ClassIs(w, kListViewClass)) return KListView;
    if (ClassIs(w, kRichEditClass)) return KRich;
    return KNone;
}

QString Title(HWND w) { return QString::fromUtf8(w->title.c_str()); }

// "&x" marks a mnemonic and "&&" is an ampersand: a label shows the text without them.
QString WithoutMnemonics(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size())
            ++i;
        else if (s[i] == QLatin1Char('&'))
            continue;
        out += s[i];
    }
    return out;
}

// Multi-line edits keep lines as CR LF; Qt's text has LF.
std::string ToControlText(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s.toStdString();
}
QString FromControlText(const QString& s) {
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

void UserText(HWND h, const std::string& text) {
    if (g_qtSyncing || !IsLiveWindow(h)) return;
    EventScope scope;
    ControlUserText(h, text.c_str());
    InputDelivered();
}
void UserClick(HWND h) {
    if (g_qtSyncing || !IsLiveWindow(h)) return;
    EventScope scope;
    ControlUserClick(h);
    InputDelivered();
}
void UserSelect(HWND h, int index, bool dbl) {
    if (g_qtSyncing || !IsLiveWindow(h) || index < 0) return;
    EventScope scope;
    ControlUserSelect(h, index, dbl);
    InputDelivered();
}

void UserEndLabel(HWND h, const char* text) {
    if (g_qtSyncing || !IsLiveWindow(h) || ControlEditedLabel(h) < 0) return;
    EventScope scope;
    ControlUserEndLabelEdit(h, text);
    InputDelivered();
}

void UserSelectItems(HWND h, QListView* l) {
    if (g_qtSyncing || !IsLiveWindow(h)) return;
    std::vector<int> rows;
    for (const QModelIndex& i : l->selectionModel()->selectedIndexes()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    EventScope scope;
    ControlUserSelectItems(h, rows.data(), int(rows.size()), l->currentIndex().row());
    InputDelivered();
}

QString ItemText(HWND h, LRESULT i, UINT len, UINT text) {
    const LRESULT l = SendMessage(h, len, WPARAM(i), 0);
    std::string s(size_t(std::max<LRESULT>(0, l)) + 1, '\0');
    if (l >= 0) SendMessage(h, text, WPARAM(i), LPARAM(s.data()));
    return QString::fromUtf8(s.c_str());
}

// A list box keeps its picture when its window loses or gains the activation, as on Windows:
// the toolkit's item views paint every row again then, for selection colours that the
// palette here does not change.
class KeepOnActivation : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::WindowActivate && e->type() != QEvent::WindowDeactivate) return false;
        auto* w = qobject_cast<QWidget*>(o);
        return w && w->palette().isEqual(QPalette::Active, QPalette::Inactive);
    }
};

// A list box's rows as its widget reads them: the texts stay in the control and only the rows
// shown are asked for, so that no list is copied into the widget, nor moved there item by item.
class ListBoxModel : public QAbstractListModel {
public:
    ListBoxModel(HWND h, QObject* parent) : QAbstractListModel(parent), h_(h), rows_(held()) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ || !IsLiveWindow(h_)) return {};
        return ItemText(h_, index.row(), LB_GETTEXTLEN, LB_GETTEXT);
    }

    // Rows from `first` on were removed, then rows inserted there, in the control.
    void itemsChanged(int first, int removed, int inserted) {
        if (first < 0 || first > rows_) return reset();
        removed = std::min(removed, rows_ - first);
        if (removed > 0) {
            beginRemoveRows(QModelIndex(), first, first + removed - 1);
            rows_ -= removed;
            endRemoveRows();
        }
        if (inserted > 0) {
            beginInsertRows(QModelIndex(), first, first + inserted - 1);
            rows_ += inserted;
            endInsertRows();
        }
    }

    // The control's count, when the rows shown no longer follow it.
    void follow() {
        if (rows_ != held()) reset();
    }

private:
    int held() const { return IsLiveWindow(h_) ? int(std::max<LRESULT>(0, SendMessage(h_, LB_GETCOUNT, 0, 0))) : 0; }
    void reset() {
        beginResetModel();
        rows_ = held();
        endResetModel();
    }

    HWND h_;
    int rows_;
};

ListBoxModel* RowsOf(QListView* l) { return static_cast<ListBoxModel*>(l->model()); }

// A list view row's icon from the control's small image list; none without one.
QIcon RowIcon(HWND h, int row) {
    auto* list = reinterpret_cast<HIMAGELIST>(SendMessage(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (!list) return QIcon();
    LVITEM li;
    li.mask = LVIF_IMAGE;
    li.iItem = row;
    if (!SendMessage(h, LVM_GETITEM, 0, LPARAM(&li))) return QIcon();
    const QImage img = ImageListPicture(list, li.iImage);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

// The texts of a list view's row, one per column.
QStringList RowTexts(HWND h, int row, int columns) {
    QStringList out;
    for (int k = 0; k < columns; ++k) {
        char buf[1024] = {};
        LVITEM li;
        li.iSubItem = k;
        li.pszText = buf;
        li.cchTextMax = int(sizeof buf);
        SendMessage(h, LVM_GETITEMTEXT, WPARAM(row), LPARAM(&li));
        out << QString::fromUtf8(buf);
    }
    return out;
}

QTreeWidgetItem* NewRow(HWND h, int row, int columns) {
    auto* it = new QTreeWidgetItem(RowTexts(h, row, columns));
    it->setIcon(0, RowIcon(h, row));
    return it;
}

QStringList Items(HWND h, UINT count, UINT len, UINT text) {
    QStringList out;
    const LRESULT n = SendMessage(h, count, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out << ItemText(h, i, len, text);
    return out;
}

// The keyboard focus of a control's widget is the control's focus in the core. Alt and a
// character is a mnemonic or a menu key, never text: an edit would type the letter, so the
// press goes to the control's messages, where the dialog manager or the menus take it.
class FocusFilter : public QObject {
public:
    explicit FocusFilter(HWND h, QObject* parent) : QObject(parent), h_(h) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            if (auto* w = qobject_cast<QWidget*>(o)) FocusFromQt(h_, w);
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Ctrl+Alt is AltGr on some keyboards, which types.
            const auto mods = k->modifiers();
            if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !k->text().isEmpty())
                if (WinWidget* wg = WinWidgetOf(h_)) {
                    wg->keyFromControl(k);
                    return true;
                }
        }
        return false;
    }

private:
    HWND h_;
};

QWidget* Make(WinWidget* wg, Kind k) {
    const HWND h = wg->hwnd;
    QWidget* c = nullptr;
    switch (k) {
    case KPush:
    case KCheck:
    case KRadio: {
        QAbstractButton* b = k == KPush    ? static_cast<QAbstractButton*>(new QPushButton(wg))
                             : k == KCheck ? static_cast<QAbstractButton*>(new QCheckBox(wg))
                                           : static_cast<QAbstractButton*>(new QRadioButton(wg));
        // Groups of radio buttons are the control's business.
        b->setAutoExclusive(false);
        QObject::connect(b, &QAbstractButton::clicked, b, [h] { UserClick(h); });
        c = b;
        break;
    }
    case KGroup:
        c = new QGroupBox(wg);
        // A group box frames its siblings: it takes no clicks and paints no background.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        wg->setAttribute(Qt::WA_TransparentForMouseEvents);
        break;
    case KLine: {
        auto* e = new QLineEdit(wg);
        QObject::connect(e, &QLineEdit::textEdited, e, [h](const QString& t) { UserText(h, t.toStdString()); });
        c = e;
        break;
    }
    case KText: {
        auto* e = new QPlainTextEdit(wg);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [h, e] { UserText(h, ToControlText(e->toPlainText())); });
        c = e;
        break;
    }
    case KLabel:
        c = new QLabel(wg);
        static_cast<QLabel*>(c)->setTextFormat(Qt::PlainText);
        // Clicks reach the control's window (SS_NOTIFY).
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        break;
    case KList: {
        auto* l = new QListView(wg);
        l->setModel(new ListBoxModel(h, l));
        // The rows of a list box are alike: laying out ten thousand measures one. A long list is
        // laid out a few thousand rows at a pass of the event loop, so that one that grows while
        // it is shown does not lay out all its rows again after every addition.
        l->setUniformItemSizes(true);
        l->setLayoutMode(QListView::Batched);
        l->setBatchSize(4096);
        l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->viewport()->installEventFilter(new KeepOnActivation(l));
        QItemSelectionModel* sel = l->selectionModel();
        if (h->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            l->setSelectionMode((h->style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::MultiSelection);
            QObject::connect(sel, &QItemSelectionModel::selectionChanged, l, [h, l] { UserSelectItems(h, l); });
            QObject::connect(l, &QListView::doubleClicked, l, [h, l](const QModelIndex& i) {
                UserSelectItems(h, l);
                UserSelect(h, i.row(), true);
            });
        } else {
            l->setSelectionMode(QAbstractItemView::SingleSelection);
            QObject::connect(sel, &QItemSelectionModel::currentRowChanged, l,
                             [h](const QModelIndex& i) { UserSelect(h, i.row(), false); });
            QObject::connect(l, &QListView::doubleClicked, l,
                             [h](const QModelIndex& i) { UserSelect(h, i.row(), true); });
        }
        c = l;
        break;
    }
    case KListView: {
        auto* t = new QTreeWidget(wg);
        t->setRootIsDecorated(false);
        t->setUniformRowHeights(true);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        QObject::connect(t, &QTreeWidget::currentItemChanged, t, [h, t](QTreeWidgetItem* it, QTreeWidgetItem*) {
            if (it) UserSelect(h, t->indexOfTopLevelItem(it), false);
        });
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, t,
                         [h, t](QTreeWidgetItem* it, int) { UserSelect(h, t->indexOfTopLevelItem(it), true); });
        // A label edited in place: Enter gives its text, Escape cancels.
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(t->itemDelegate(), &QAbstractItemDelegate::closeEditor, t,
                         [h, t](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                             t->setProperty("brvEditing", false);
                             auto* line = qobject_cast<QLineEdit*>(editor);
                             if (hint == QAbstractItemDelegate::RevertModelCache || !line)
                                 UserEndLabel(h, nullptr);
                             else
                                 UserEndLabel(h, line->text().toUtf8().constData());
                         });
        c = t;
        break;
    }
    case KComboEdit:
    case KComboList: {
        auto* cb = new QComboBox(wg);
        cb->setEditable(k == KComboEdit);
        QObject::connect(cb, qOverload<int>(&QComboBox::activated), cb, [h](int i) { UserSelect(h, i, false); });
        if (QLineEdit* e = cb->lineEdit())
            QObject::connect(e, &QLineEdit::textEdited, e, [h](const QString& t) { UserText(h, t.toStdString()); });
        c = cb;
        break;
    }
    case KRich: c = MakeRichEdit(wg); break;
    default: return nullptr;
    }
    c->installEventFilter(new FocusFilter(h, c));
    c->setGeometry(wg->rect());
    c->show();
    return c;
}

Qt::Alignment HAlign(DWORD st, DWORD center, DWORD right) {
    if ((st & 3) == center) return Qt::AlignHCenter;
    if ((st & 3) == right) return Qt::AlignRight;
    return Qt::AlignLeft;
}

// The colour of a solid brush; false for a brush of another style or none.
bool SolidColour(HGDIOBJ brush, QColor* out) {
    LOGBRUSH lb;
    if (!brush || GetObject(brush, sizeof lb, &lb) != int(sizeof lb) || lb.lbStyle != BS_SOLID) return false;
    *out = QColor(GetRValue(lb.lbColor), GetGValue(lb.lbColor), GetBValue(lb.lbColor));
    return true;
}

// Text controls take their colours from their parent, as on Windows: the parent answers
// WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC for read-only edits and statics) by setting a context's
// text colour and returning a background brush. A parent that does neither leaves the
// widget's own palette.
void ApplyParentColours(HWND h, QWidget* c, UINT msg) {
    HWND parent = GetParent(h);
    if (!parent) return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    const COLORREF text0 = GetTextColor(dc);
    const LRESULT brush = SendMessage(parent, msg, WPARAM(dc), LPARAM(h));
    const COLORREF text = GetTextColor(dc);
    DeleteDC(dc);
    QColor back;
    const bool hasBrush = SolidColour(reinterpret_cast<HGDIOBJ>(brush), &back);
    if (!hasBrush && text == text0) return;
    QPalette p = c->palette();
    if (text != text0) {
        const QColor fore(GetRValue(text), GetGValue(text), GetBValue(text));
        p.setColor(QPalette::Text, fore);
        p.setColor(QPalette::WindowText, fore);
    }
    if (hasBrush) {
        p.setColor(QPalette::Base, back);
        p.setColor(QPalette::Window, back);
        if (!c->autoFillBackground()) c->setAutoFillBackground(true);
    }
    // Setting an equal palette still repaints, which would come back here through the paint.
    if (p != c->palette()) c->setPalette(p);
}

// A static on a dialog paints its own background in the dialog's face colour, as on Windows: the
// pixels are the same, and what lies under it (a group box) is not painted again each time its
// text changes.
void FillLikeItsDialog(HWND h, QLabel* l) {
    HWND parent = GetParent(h);
    if (!parent || !parent->cls || parent->cls->name != kDialogClass) return;
    QColor face;
    if (!SolidColour(reinterpret_cast<HGDIOBJ>(GetClassLongPtr(parent, GCLP_HBRBACKGROUND)), &face)) return;
    if (l->autoFillBackground() && l->palette().color(QPalette::Window) == face) return;
    QPalette p = l->palette();
    p.setColor(QPalette::Window, face);
    l->setPalette(p);
    l->setAutoFillBackground(true);
}

void Show(WinWidget* wg, Kind k) {
    const HWND h = wg->hwnd;
    const DWORD st = h->style;
    QWidget* c = wg->control;
    const QSignalBlocker block(c);
    switch (k) {
    case KPush:
    case KCheck:
    case KRadio: {
        auto* b = static_cast<QAbstractButton*>(c);
        b->setText(Title(h));
        const LRESULT check = SendMessage(h, BM_GETCHECK, 0, 0);
        if (k == KCheck) {
            auto* cb = static_cast<QCheckBox*>(c);
            const DWORD t = st & BS_TYPEMASK;
            cb->setTristate(t == BS_3STATE || t == BS_AUTO3STATE);
            cb->setCheckState(check == BST_CHECKED         ? Qt::Checked
                              : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
        } else if (k == KRadio) {
            b->setChecked(check == BST_CHECKED);
        } else {
            static_cast<QPushButton*>(c)->setDefault((st & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        }
        break;
    }
    case KGroup: static_cast<QGroupBox*>(c)->setTitle(Title(h)); break;
    case KLine: {
        auto* e = static_cast<QLineEdit*>(c);
        if (e->text() != Title(h)) e->setText(Title(h));
        e->setReadOnly(st & ES_READONLY);
        e->setEchoMode((st & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        e->setAlignment(HAlign(st, ES_CENTER, ES_RIGHT) | Qt::AlignVCenter);
        const LRESULT limit = SendMessage(h, EM_GETLIMITTEXT, 0, 0);
        e->setMaxLength(limit > 0 && limit < INT_MAX ? int(limit) : INT_MAX);
        break;
    }
    case KText: {
        auto* e = static_cast<QPlainTextEdit*>(c);
        const QString t = FromControlText(Title(h));
        if (e->toPlainText() != t) e->setPlainText(t);
        e->setReadOnly(st & ES_READONLY);
        break;
    }
    case KLabel: {
        auto* l = static_cast<QLabel*>(c);
        const DWORD type = st & 0x1F;
        l->setText(WithoutMnemonics(Title(h)));
        l->setAlignment(HAlign(st, SS_CENTER, SS_RIGHT) | Qt::AlignTop);
        l->setWordWrap(type <= SS_RIGHT);
        if (type == SS_ETCHEDHORZ)
            l->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        else if (st & SS_SUNKEN)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        else if (st & WS_BORDER)
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
        else
            l->setFrameStyle(QFrame::NoFrame);
        if (type == SS_BLACKRECT) {
            l->setAutoFillBackground(true);
            QPalette p = l->palette();
            p.setColor(QPalette::Window, Qt::black);
            l->setPalette(p);
        } else {
            FillLikeItsDialog(h, l);
        }
        break;
    }
    case KList: {
        auto* l = static_cast<QListView*>(c);
        ListBoxModel* rows = RowsOf(l);
        // The rows came and went one by one (SyncControlItems).
        rows->follow();
        QItemSelectionModel* shown = l->selectionModel();
        const bool itemsMoved = std::exchange(wg->itemsMoved, false);
        if (st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            // Rows that came or went took their selection with them on both sides (a new row is
            // not selected): nothing to follow, and a list filled row by row is not read again
            // whole after each row.
            if (itemsMoved) break;
            for (int i = 0; i < rows->rowCount(); ++i) {
                const bool on = SendMessage(h, LB_GETSEL, WPARAM(i), 0) > 0;
                if (shown->isRowSelected(i) != on)
                    shown->select(rows->index(i), on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
            }
            break;
        }
        const int sel = int(SendMessage(h, LB_GETCURSEL, 0, 0));
        if (l->currentIndex().row() != sel)
            shown->setCurrentIndex(rows->index(sel), QItemSelectionModel::ClearAndSelect);
        break;
    }
    case KListView: {
        auto* t = static_cast<QTreeWidget*>(c);
        QStringList heads;
        std::vector<int> widths;
        for (;;) {
            char buf[256] = {};
            LVCOLUMN col;
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.pszText = buf;
            col.cchTextMax = int(sizeof buf);
            if (!SendMessage(h, LVM_GETCOLUMN, WPARAM(heads.size()), LPARAM(&col))) break;
            heads << QString::fromUtf8(buf);
            widths.push_back(col.cx);
        }
        t->setHeaderHidden((st & LVS_NOCOLUMNHEADER) != 0);
        if (t->columnCount() != std::max<int>(1, int(heads.size())) || t->headerItem()->text(0) != heads.value(0)) {
            t->setColumnCount(std::max<int>(1, int(heads.size())));
            t->setHeaderLabels(heads);
        }
        for (size_t k = 0; k < widths.size(); ++k)
            if (t->columnWidth(int(k)) != widths[k]) t->setColumnWidth(int(k), widths[k]);
        const int rows = int(SendMessage(h, LVM_GETITEMCOUNT, 0, 0));
        if (t->topLevelItemCount() != rows) {
            t->clear();
            for (int i = 0; i < rows; ++i) t->addTopLevelItem(NewRow(h, i, t->columnCount()));
        }
        const int sel = int(SendMessage(h, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
        if (sel >= 0 && sel < rows && t->currentItem() != t->topLevelItem(sel)) {
            const QSignalBlocker block(t);
            t->setCurrentItem(t->topLevelItem(sel));
        }
        break;
    }
    case KComboEdit:
    case KComboList: {
        auto* cb = static_cast<QComboBox*>(c);
        if (cb->count() != int(SendMessage(h, CB_GETCOUNT, 0, 0))) {
            cb->clear();
            cb->addItems(Items(h, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT));
        }
        const int sel = int(SendMessage(h, CB_GETCURSEL, 0, 0));
        if (cb->currentIndex() != sel) cb->setCurrentIndex(sel);
        if (QLineEdit* e = cb->lineEdit(); e && e->text() != Title(h)) {
            const QSignalBlocker blockEdit(e);
            e->setText(Title(h));
        }
        break;
    }
    case KRich: ShowRichEdit(wg); break;
    default: break;
    }
}

// The control's font (WM_SETFONT), mapped as the painting code maps it, so that text takes
// the room that dialog units, counted in that font, give it.
void ShowFont(WinWidget* wg) {
    const auto font = reinterpret_cast<HFONT>(SendMessage(wg->hwnd, WM_GETFONT, 0, 0));
    if (font == wg->controlFont) return;  // font objects do not change
    wg->controlFont = font;
    LOGFONT lf;
    if (!font || GetObject(font, sizeof lf, &lf) != int(sizeof lf)) return;
    // The face and size of the painting code's font, drawn smoothly as the toolkit draws.
    QFont f = RealiseFont(lf, 1.0);
    f.setStyleStrategy(QFont::PreferDefault);
    f.setKerning(true);
    if (wg->control->font() != f) wg->control->setFont(f);
}

}  // namespace

bool IsStandardControl(HWND w) { return w && w->cls && WantKind(w) != KNone; }

bool ControlPictureUnseen(const WinWidget* wg) {
    // Edits hear of their parent's colours through their painting (imageChanged); the others'
    // pictures are never shown while their widget is.
    return wg && wg->control && wg->controlKind != KNone && wg->controlKind != KLine && wg->controlKind != KText &&
           wg->controlKind != KRich;
}

bool ShowsStaticText(const WinWidget* wg) { return wg && wg->control && wg->controlKind == KLabel; }

void SyncControl(WinWidget* wg) {
    if (!wg->live()) return;
    const Kind k = WantKind(wg->hwnd);
    if (k == KNone) return;
    SyncScope sync;
    if (!wg->control || wg->controlKind != k) {
        // A new style (BM_SETSTYLE) may want another widget.
        delete wg->control;
        wg->setAttribute(Qt::WA_OpaquePaintEvent, false);
        wg->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        wg->control = Make(wg, k);
        wg->controlKind = k;
        if (wg->hwnd->surface) wg->hwnd->surface->reported = QRect();  // a control hears of every drawing
        wg->controlFont = nullptr;
        if (k == KGroup) wg->lower();
    }
    if (wg->control) {
        Show(wg, k);
        if (k != KRich) ShowFont(wg);  // the rich edit shows its character format
    }
    SyncControlColours(wg);
}

void SyncControlItems(WinWidget* wg, int first, int removed, int inserted) {
    if (!wg->live() || !wg->control) return;
    const HWND h = wg->hwnd;
    SyncScope sync;
    const QSignalBlocker block(wg->control);
    if (wg->controlKind == KList) {
        RowsOf(static_cast<QListView*>(wg->control))->itemsChanged(first, removed, inserted);
        wg->itemsMoved = true;
    } else if (wg->controlKind == KListView) {
        auto* t = static_cast<QTreeWidget*>(wg->control);
        if (first == 0 && removed >= t->topLevelItemCount())
            t->clear();
        else
            for (int k = 0; k < removed && first < t->topLevelItemCount(); ++k) delete t->takeTopLevelItem(first);
        for (int k = 0; k < inserted; ++k) t->insertTopLevelItem(first + k, NewRow(h, first + k, t->columnCount()));
    } else if (wg->controlKind == KComboEdit || wg->controlKind == KComboList) {
        auto* cb = static_cast<QComboBox*>(wg->control);
        if (first == 0 && removed >= cb->count())
            cb->clear();
        else
            for (int k = 0; k < removed && first < cb->count(); ++k) cb->removeItem(first);
        for (int k = 0; k < inserted; ++k)
            cb->insertItem(first + k, ItemText(h, first + k, CB_GETLBTEXTLEN, CB_GETLBTEXT));
    }
}

void SyncControlColours(WinWidget* wg) {
    if (!wg->live() || !wg->control) return;
    if (wg->controlKind != KLine && wg->controlKind != KText) return;
    ApplyParentColours(wg->hwnd, wg->control, (wg->hwnd->style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
}

// The label of a row opened for editing in its list view, or the edit closed.
void EditControlLabel(WinWidget* wg, int row) {
    if (!wg->live() || !wg->control || wg->controlKind != KListView) return;
    auto* t = static_cast<QTreeWidget*>(wg->control);
    if (row < 0) {
        // An edit ended by the program: its editor goes without a word (the view's state with it).
        if (t->property("brvEditing").toBool()) {
            t->setProperty("brvEditing", false);
            const QSignalBlocker block(t);
            t->reset();
        }
        return;
    }
    QTreeWidgetItem* it = t->topLevelItem(row);
    if (!it) return;
    t->scrollToItem(it);
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    t->setFocus();
    t->setProperty("brvEditing", true);
    t->editItem(it, 0);
}

}  // namespace plat
