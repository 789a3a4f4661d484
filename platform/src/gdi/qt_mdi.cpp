// MDI in the Qt backend: the client window (class "MDIClient") holds a QMdiArea and each of
// its children sits in a QMdiSubWindow. The class library decides which child is active and
// which is maximised; the user's choices in the area go back to it as the client's messages.
#include <QIcon>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include "gdi/qt_backend.h"

namespace plat {

namespace {

// The sub-window around a child's widget; moving it moves the child.
class MdiSub : public QMdiSubWindow {
public:
    explicit MdiSub(WinWidget* child) : child_(child) {}

protected:
    void moveEvent(QMoveEvent* e) override {
        QMdiSubWindow::moveEvent(e);
        child_->geometryFromQt();
    }

private:
    WinWidget* child_;
};

WinWidget* ClientOf(WinWidget* child) {
    auto* sub = qobject_cast<QMdiSubWindow*>(child->host);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    return area ? dynamic_cast<WinWidget*>(area->parentWidget()) : nullptr;
}

// Where the child's widget lies inside its sub-window: the title bar and the border.
QMargins FrameOf(QMdiSubWindow* sub) {
    sub->ensurePolished();
    QMargins m = sub->contentsMargins();
    if (QLayout* l = sub->layout()) m += l->contentsMargins();
    return m;
}

}  // namespace

bool IsMdiClientWindow(HWND w) {
    return w && w->cls &&
           QString::fromStdString(w->cls->name).compare(QLatin1String("MDIClient"), Qt::CaseInsensitive) == 0;
}

void MakeMdiArea(WinWidget* client) {
    auto* area = new QMdiArea(client);
    area->setGeometry(client->rect());
    area->show();
    client->area = area;
    HWND ch = client->hwnd;
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [ch](QMdiSubWindow* sub) {
        if (g_qtSyncing || !sub || !IsLiveWindow(ch)) return;
        auto* wg = dynamic_cast<WinWidget*>(sub->widget());
        if (!wg || !wg->live()) return;
        if (reinterpret_cast<HWND>(SendMessage(ch, WM_MDIGETACTIVE, 0, 0)) == wg->hwnd) return;
        EventScope scope;
        SendMessage(ch, WM_MDIACTIVATE, WPARAM(wg->hwnd), 0);
    });
}

void AdoptMdiChild(WinWidget* client, WinWidget* child) {
    SyncScope sync;
    auto* sub = new MdiSub(child);
    sub->setWidget(child);
    // No toolkit logo in the title bar: the child shows no icon of its own.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    sub->setWindowIcon(QIcon(none));
    // The toolkit's own shortcuts of the sub-window would take the program's keys before its
    // accelerators (Ctrl+W closes a sub-window): only Windows' Ctrl+F4 closes a child.
    if (QMenu* menu = sub->systemMenu())
        for (QAction* a : menu->actions()) {
            const bool closes = a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)) ||
                                a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4));
            a->setShortcuts(closes ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_F4)} : QList<QKeySequence>{});
        }
    child->hostKind = WinWidget::Host::Mdi;
    child->host = sub;
    client->area->addSubWindow(sub);
    sub->hide();
    child->show();
    HWND ch = child->hwnd, cl = client->hwnd;
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [ch, cl](Qt::WindowStates old, Qt::WindowStates now) {
                         if (g_qtSyncing || !IsLiveWindow(ch) || !IsLiveWindow(cl)) return;
                         const bool max = now & Qt::WindowMaximized;
                         EventScope scope;
                         if (max && !IsZoomed(ch))
                             SendMessage(cl, WM_MDIMAXIMIZE, WPARAM(ch), 0);
                         else if (!max && (old & Qt::WindowMaximized) && IsZoomed(ch))
                             SendMessage(cl, WM_MDIRESTORE, WPARAM(ch), 0);
                     });
}

RECT MdiChildRect(WinWidget* child) {
    // The sub-window's corner is the child's place; its size is the child's client area.
    WinWidget* client = ClientOf(child);
    const QPoint p = client ? child->host->mapTo(client, QPoint(0, 0)) : child->host->pos();
    child->hwnd->clientOffset = POINT{child->x(), child->y()};
    return RECT{p.x(), p.y(), p.x() + child->width(), p.y() + child->height()};
}

void ApplyMdiChildGeometry(WinWidget* child) {
    auto* sub = qobject_cast<QMdiSubWindow*>(child->host);
    WinWidget* client = ClientOf(child);
    if (!sub || !client || sub->isMaximized() || sub->isMinimized()) return;
    SyncScope sync;
    const RECT& r = child->hwnd->rect;
    const int cx = std::max<LONG>(0, r.right - r.left), cy = std::max<LONG>(0, r.bottom - r.top);
    const QMargins m = FrameOf(sub);
    const QPoint vp = client->area->viewport()->mapTo(client, QPoint(0, 0));
    sub->setGeometry(r.left - vp.x(), r.top - vp.y(), cx + m.left() + m.right(), cy + m.top() + m.bottom());
    child->setGeometry(m.left(), m.top(), cx, cy);
    child->hwnd->clientOffset = POINT{m.left(), m.top()};
}

SIZE MdiFrameExtra(HWND w) {
    WinWidget* child = WinWidgetOf(w);
    auto* sub = child ? qobject_cast<QMdiSubWindow*>(child->host) : nullptr;
    if (!sub) return SIZE{0, 0};
    const QMargins m = FrameOf(sub);
    return SIZE{m.left() + m.right(), m.top() + m.bottom()};
}

void ApplyMdiChildVisibility(WinWidget* child) {
    auto* sub = qobject_cast<QMdiSubWindow*>(child->host);
    if (!sub) return;
    HWND w = child->hwnd;
    {
        SyncScope sync;
        if (!w->visible) {
            sub->hide();
            return;
        }
        child->show();
        // A sub-window made maximised while hidden keeps that state hidden: it is shown too.
        if (w->maximized) {
            if (!sub->isMaximized() || !sub->isVisible()) sub->showMaximized();
        } else if (w->minimized) {
            if (!sub->isMinimized() || !sub->isVisible()) sub->showMinimized();
        } else {
            if (sub->isMaximized() || sub->isMinimized()) sub->showNormal();
            sub->show();
            ApplyMdiChildGeometry(child);
        }
    }
    // A maximised child fills the area under its title bar: the core learns that size.
    if (w->maximized) child->geometryFromQt();
}

void ActivateMdiChildOf(WinWidget* wg) {
    for (QWidget* p = wg; p; p = p->parentWidget()) {
        auto* child = dynamic_cast<WinWidget*>(p);
        if (!child || child->hostKind != WinWidget::Host::Mdi) continue;
        auto* sub = static_cast<QMdiSubWindow*>(child->host);
        // Through the area, which tells the client as the user's own activation does.
        if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub) area->setActiveSubWindow(sub);
        return;
    }
}

void ShowMdiState(HWND client) {
    WinWidget* cw = WinWidgetOf(client);
    if (!cw || !cw->area) return;
    const HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
    for (QMdiSubWindow* sub : cw->area->subWindowList()) {
        auto* wg = dynamic_cast<WinWidget*>(sub->widget());
        if (!wg || !wg->live() || !wg->hwnd->visible) continue;
        if (IsZoomed(wg->hwnd) != sub->isMaximized()) ApplyMdiChildVisibility(wg);
    }
    WinWidget* aw = WinWidgetOf(active);
    if (aw && aw->hostKind == WinWidget::Host::Mdi && cw->area->activeSubWindow() != aw->host) {
        SyncScope sync;
        cw->area->setActiveSubWindow(static_cast<QMdiSubWindow*>(aw->host));
    }
}

}  // namespace plat
