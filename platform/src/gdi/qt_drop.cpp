// Files dropped from the desktop: the toolkit's drag of file URLs over a window becomes
// WM_DROPFILES for the window that accepts files (it or its nearest ancestor), posted as the
// desktop's shell posts it; a drag over any other window is refused.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <vector>

#include "gdi/qt_backend.h"
#include "plat/drop.h"
#include "plat/messages.h"
#include "plat/window.h"

namespace plat {

struct DropRecord {
    std::vector<std::string> files;
    POINT at{};
    bool client = false;
};

namespace {

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> out;
    if (!data || !data->hasUrls()) return out;
    for (const QUrl& u : data->urls())
        if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
    return out;
}

// The window of a widget, or of its nearest ancestor that is one.
HWND WindowOf(QObject* o) {
    for (QWidget* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget())
        if (auto* ww = dynamic_cast<WinWidget*>(w); ww && ww->live()) return ww->hwnd;
    return nullptr;
}

HWND Acceptor(HWND w) {
    for (; w && IsWindow(w); w = GetParent(w))
        if (GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return w;
    return nullptr;
}

// Sees every drag of the application before the widget under it: files go to the windows that
// accept them, and no control (an edit, say) takes them as text.
class DropFilter : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        // The toolkit's window hands the drag on to the widget under the pointer, where it is taken.
        if ((t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) || !o->isWidgetType()) return false;
        auto* drop = static_cast<QDropEvent*>(e);
        const std::vector<std::string> files = LocalFiles(drop->mimeData());
        if (files.empty()) return false;
        HWND target = Acceptor(WindowOf(o));
        if (!target) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (t != QEvent::Drop) return true;
        auto* r = new DropRecord;
        r->files = files;
        const QPoint global = static_cast<QWidget*>(o)->mapToGlobal(drop->position().toPoint());
        POINT p{global.x(), global.y()};
        ScreenToClient(target, &p);
        RECT c{};
        GetClientRect(target, &c);
        r->at = p;
        r->client = p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom;
        if (!PostMessage(target, WM_DROPFILES, WPARAM(r), 0)) delete r;
        return true;
    }
};

}  // namespace

void DragAcceptFiles(HWND w, BOOL accept) {
    if (!w || !IsWindow(w)) return;
    const std::intptr_t ex = GetWindowLongPtr(w, GWL_EXSTYLE);
    SetWindowLongPtr(w, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~std::intptr_t(WS_EX_ACCEPTFILES)));
    if (!accept || !qApp) return;
    static DropFilter* filter = [] {
        auto* f = new DropFilter;
        qApp->installEventFilter(f);
        return f;
    }();
    static_cast<void>(filter);
    // The toolkit offers a drag only to widgets that take drops: the window's and those below it.
    if (WinWidget* ww = WinWidgetOf(w)) ww->setAcceptDrops(true);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return UINT(drop->files.size());
    if (index >= drop->files.size()) return 0;
    const std::string& f = drop->files[index];
    if (!buffer) return UINT(f.size());
    if (size == 0) return 0;
    const size_t n = std::min<size_t>(f.size(), size - 1);
    f.copy(buffer, n);
    buffer[n] = '\0';
    return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* at) {
    if (!drop) return 0;
    if (at) *at = drop->at;
    return drop->client ? 1 : 0;
}

void DragFinish(HDROP drop) { delete drop; }

}  // namespace plat
