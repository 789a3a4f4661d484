// Menus shown by the Qt backend: the menu bar of a top-level window in a frame host above
// the window's widget, popups filled from the menu data each time they open (after
// WM_INITMENUPOPUP, so that update-UI has set the states), and shortcut menus.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <vector>
#include "gdi/qt_backend.h"
#include "plat/menu.h"

namespace plat {

namespace {

// The property of a drop-down QMenu that names its menu.
constexpr const char* kMenuHandle = "brvMenuHandle";

struct MenuCtx {
    HWND owner = nullptr;
    bool notify = true;  // WM_INITMENUPOPUP and WM_COMMAND
    bool track = false;  // a shortcut menu: the choice is kept, not posted
    UINT chosen = 0;
};
using Ctx = std::shared_ptr<MenuCtx>;

QString ItemText(HMENU m, int pos) {
    const int n = GetMenuString(m, UINT(pos), nullptr, 0, MF_BYPOSITION);
    std::string t(size_t(n) + 1, '\0');
    GetMenuString(m, UINT(pos), t.data(), n + 1, MF_BYPOSITION);
    t.resize(size_t(n));
    return QString::fromUtf8(t.c_str());
}

void Chosen(const Ctx& ctx, UINT id) {
    if (ctx->track) {
        ctx->chosen = id;
        return;
    }
    if (ctx->notify && IsLiveWindow(ctx->owner)) PostMessage(ctx->owner, WM_COMMAND, WPARAM(MAKELONG(id, 0)), 0);
}

void OpenPopup(QMenu* qm, HMENU m, int index, const Ctx& ctx);

// QMenuBar and QMenu share these members without a common base.
template <class W>
void Fill(W* qw, HMENU m, const Ctx& ctx) {
    const int n = GetMenuItemCount(m);
    for (int i = 0; i < n; ++i) {
        UINT st = GetMenuState(m, UINT(i), MF_BYPOSITION);
        if (st == UINT(-1)) continue;
        HMENU sub = GetSubMenu(m, i);
        // A submenu's state has its item count in the high byte: eight items or more would
        // read as MF_SEPARATOR.
        if (sub) st &= 0xFF;
        if (st & MF_SEPARATOR) {
            qw->addSeparator();
            continue;
        }
        const QString text = ItemText(m, i);
        const bool enabled = !(st & (MF_GRAYED | MF_DISABLED));
        if (sub) {
            auto* qm = new QMenu(text, qw);
            qm->setProperty(kMenuHandle, QVariant::fromValue(quintptr(sub)));
            qw->addMenu(qm);
            qm->menuAction()->setEnabled(enabled);
            QObject::connect(qm, &QMenu::aboutToShow, qm, [qm, sub, i, ctx] { OpenPopup(qm, sub, i, ctx); });
            continue;
        }
        QAction* a = qw->addAction(text);
        const UINT id = GetMenuItemID(m, i);
        a->setData(QVariant(uint(id)));
        a->setEnabled(enabled);
        if (st & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        QObject::connect(a, &QAction::triggered, a, [ctx, id] { Chosen(ctx, id); });
    }
}

// What the bar shows of each item that Fill makes an entry for, and the states that can
// change without the entries being made again.
struct BarEntry {
    HMENU sub = nullptr;
    UINT id = 0;
    bool separator = false;
    QString text;
    bool enabled = true, checked = false;
    bool sameEntry(const BarEntry& o) const {
        return sub == o.sub && id == o.id && separator == o.separator && text == o.text;
    }
};

std::vector<BarEntry> BarEntries(HMENU m) {
    std::vector<BarEntry> out;
    const int n = GetMenuItemCount(m);
    for (int i = 0; i < n; ++i) {
        UINT st = GetMenuState(m, UINT(i), MF_BYPOSITION);
        if (st == UINT(-1)) continue;
        BarEntry e;
        e.sub = GetSubMenu(m, i);
        if (e.sub) st &= 0xFF;  // as in Fill
        e.separator = st & MF_SEPARATOR;
        if (!e.separator) {
            e.text = ItemText(m, i);
            e.id = e.sub ? 0 : GetMenuItemID(m, i);
            e.enabled = !(st & (MF_GRAYED | MF_DISABLED));
            e.checked = !e.sub && (st & MF_CHECKED);
        }
        out.push_back(std::move(e));
    }
    return out;
}

template <class W>
void Clear(W* qw) {
    for (QMenu* c : qw->template findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        c->hide();
        c->deleteLater();
    }
    qw->clear();
}

void OpenPopup(QMenu* qm, HMENU m, int index, const Ctx& ctx) {
    if (ctx->notify && IsMenu(m) && IsLiveWindow(ctx->owner)) {
        EventScope scope;
        SendMessage(ctx->owner, WM_INITMENUPOPUP, WPARAM(m), MAKELPARAM(index, 0));
    }
    Clear(qm);
    if (IsMenu(m)) Fill(qm, m, ctx);
}

// The top-level window of a window with a menu: the menu bar, and the window's widget below.
class FrameHost : public QWidget {
public:
    explicit FrameHost(WinWidget* client) : QWidget(nullptr, client->windowFlags()), client_(client) {
        bar = new QMenuBar(this);
        bar->setNativeMenuBar(false);
    }
    QMenuBar* bar;
    HMENU shown = nullptr;  // the menu the bar's entries were made from, and what they show
    std::vector<BarEntry> entries;
    int barHeight() const { return bar->isHidden() ? 0 : bar->height(); }

    // The states of the entries brought up to date where the menu still has the same items;
    // false when the entries must be made again.
    bool updateStates(HMENU m, const std::vector<BarEntry>& now) {
        const QList<QAction*> actions = bar->actions();
        if (!m || m != shown || now.size() != entries.size() || actions.size() != qsizetype(now.size())) return false;
        for (size_t k = 0; k < now.size(); ++k)
            if (!now[k].sameEntry(entries[k])) return false;
        for (size_t k = 0; k < now.size(); ++k) {
            if (now[k].separator) continue;
            QAction* a = actions[qsizetype(k)];
            a->setEnabled(now[k].enabled);
            if (now[k].sub) continue;
            if (now[k].checked) {
                a->setCheckable(true);
                a->setChecked(true);
            } else if (a->isCheckable()) {
                a->setChecked(false);
                a->setCheckable(false);
            }
        }
        entries = now;
        return true;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int h = barHeight();
        bar->setGeometry(0, 0, width(), h);
        client_->setGeometry(0, h, width(), std::max(0, height() - h));
    }
    void moveEvent(QMoveEvent*) override { client_->geometryFromQt(); }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        client_->closeFromQt();
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange) client_->activatedFromQt();
    }

private:
    WinWidget* client_;
};

FrameHost* MakeHost(WinWidget* wg) {
    SyncScope sync;
    auto* host = new FrameHost(wg);
    host->setWindowTitle(wg->windowTitle());
    host->setEnabled(wg->isEnabled());
    wg->setParent(host, Qt::Widget);
    wg->hostKind = WinWidget::Host::Frame;
    wg->host = host;
    wg->show();
    return host;
}

}  // namespace

int MenuBarHeight(WinWidget* wg) {
    if (wg->hostKind != WinWidget::Host::Frame) return 0;
    return static_cast<FrameHost*>(wg->host)->barHeight();
}

void ShowMenuBar(HWND w) {
    WinWidget* wg = WinWidgetOf(w);
    if (!wg || wg->hostKind == WinWidget::Host::Mdi) return;
    HMENU m = IsMenu(w->menu) ? w->menu : nullptr;
    if (!m && wg->hostKind == WinWidget::Host::None) return;
    const bool made = wg->hostKind == WinWidget::Host::None;
    auto* host = made ? MakeHost(wg) : static_cast<FrameHost*>(wg->host);
    QMenuBar* bar = host->bar;
    {
        SyncScope sync;
        std::vector<BarEntry> now = m ? BarEntries(m) : std::vector<BarEntry>{};
        // A change of states alone (a run greying commands) keeps the entries.
        if (made || !host->updateStates(m, now)) {
            Clear(bar);
            if (m) {
                auto ctx = std::make_shared<MenuCtx>();
                ctx->owner = w;
                Fill(bar, m, ctx);
                bar->setFixedHeight(bar->sizeHint().height());
            }
            host->shown = m;
            host->entries = std::move(now);
        }
        bar->setHidden(!m);
        // The window keeps its place and size; the bar goes above it.
        ApplyGeometry(wg);
        if (made && w->visible) {
            ApplyOwner(wg);
            if (w->maximized)
                host->showMaximized();
            else if (w->minimized)
                host->showMinimized();
            else
                host->show();
            if (GetActiveWindow() == w) host->activateWindow();
        }
    }
}

BOOL GetMenuItemRect(HWND w, HMENU m, UINT position, RECT* out) {
    if (!out || !IsMenu(m) || !GuiAvailable()) return 0;
    QWidget* shown = nullptr;
    WinWidget* wg = WinWidgetOf(w);
    if (wg && wg->hostKind == WinWidget::Host::Frame && GetMenu(w) == m) {
        shown = static_cast<FrameHost*>(wg->host)->bar;
    } else {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* qm = qobject_cast<QMenu*>(t);
                qm && qm->isVisible() && qm->property(kMenuHandle).value<quintptr>() == quintptr(m))
                shown = qm;
    }
    if (!shown || !shown->isVisible()) return 0;
    const QList<QAction*> actions = shown->actions();
    if (position >= UINT(actions.size())) return 0;
    QRect r;
    if (auto* bar = qobject_cast<QMenuBar*>(shown))
        r = bar->actionGeometry(actions[int(position)]);
    else
        r = static_cast<QMenu*>(shown)->actionGeometry(actions[int(position)]);
    const QPoint at = shown->mapToGlobal(r.topLeft());
    *out = RECT{at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
    return 1;
}

BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsMenu(m) || !GuiAvailable()) return 0;
    auto ctx = std::make_shared<MenuCtx>();
    ctx->owner = owner;
    ctx->notify = !(flags & TPM_NONOTIFY);
    ctx->track = true;
    WinWidget* ow = WinWidgetOf(owner);
    QMenu menu(ow ? ow->window() : nullptr);
    OpenPopup(&menu, m, 0, ctx);
    const QSize sz = menu.sizeHint();
    QPoint at(x, y);
    if (flags & TPM_RIGHTALIGN)
        at.rx() -= sz.width();
    else if (flags & TPM_CENTERALIGN)
        at.rx() -= sz.width() / 2;
    if (flags & TPM_BOTTOMALIGN)
        at.ry() -= sz.height();
    else if (flags & TPM_VCENTERALIGN)
        at.ry() -= sz.height() / 2;
    {
        EventScope scope;
        menu.exec(at);
    }
    const UINT id = ctx->chosen;
    if (flags & TPM_RETURNCMD) return BOOL(id);
    if (id && ctx->notify && IsLiveWindow(owner)) PostMessage(owner, WM_COMMAND, WPARAM(MAKELONG(id, 0)), 0);
    return 1;
}

}  // namespace plat
