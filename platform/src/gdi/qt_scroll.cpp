// A window's own scroll bars as Qt scroll bars along its right and bottom edges. The window's
// procedure owns the position, as on Windows: a line or page action only reports itself and
// leaves the thumb where the core has it; dragging the thumb reports tracking, and the
// release reports the final position.
#include <QScrollBar>
#include "gdi/qt_backend.h"
#include "plat/clock.h"

namespace plat {

namespace {

void Post(HWND w, bool vertical, int code, int pos) {
    if (!w || !IsLiveWindow(w)) return;
    PostInputMessage(MSG{w, vertical ? UINT(WM_VSCROLL) : UINT(WM_HSCROLL),
                         WPARAM(MAKELONG(unsigned(code), unsigned(pos))), 0, GetTickCount(), POINT{}});
}

QScrollBar* Make(WinWidget* wg, bool vertical) {
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, wg);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [wg, bar, vertical](int action) {
        if (g_qtSyncing || !wg->live()) return;
        HWND w = wg->hwnd;
        const ScrollBarState& s = vertical ? w->vbar : w->hbar;
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: Post(w, vertical, SB_THUMBTRACK, bar->sliderPosition()); return;
        default: return;
        }
        Post(w, vertical, code, s.pos);
        bar->setSliderPosition(s.pos);  // the procedure moves the thumb when it scrolls
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [wg, bar, vertical] {
        if (g_qtSyncing || !wg->live()) return;
        Post(wg->hwnd, vertical, SB_THUMBPOSITION, bar->sliderPosition());
        Post(wg->hwnd, vertical, SB_ENDSCROLL, 0);
    });
    return bar;
}

void Apply(WinWidget* wg, QScrollBar*& bar, bool vertical) {
    HWND w = wg->hwnd;
    const bool shown = ScrollBarShown(w, vertical);
    if (!shown) {
        if (bar) bar->hide();
        return;
    }
    if (!bar) bar = Make(wg, vertical);
    const ScrollBarState& s = vertical ? w->vbar : w->hbar;
    SyncScope sync;
    bar->setRange(std::min(s.min, s.max), std::max(s.min, s.max));
    if (!bar->isSliderDown()) bar->setValue(s.pos);
    const int cw = GetSystemMetrics(SM_CXVSCROLL), ch = GetSystemMetrics(SM_CYHSCROLL);
    const int wd = wg->width(), ht = wg->height();
    const bool other = ScrollBarShown(w, !vertical);
    if (vertical)
        bar->setGeometry(wd - cw, 0, cw, ht - (other ? ch : 0));
    else
        bar->setGeometry(0, ht - ch, wd - (other ? cw : 0), ch);
    bar->show();
    bar->raise();
}

}  // namespace

void SyncScrollBars(WinWidget* wg) {
    if (!wg || !wg->live() || wg->control) return;
    Apply(wg, wg->hbar, false);
    Apply(wg, wg->vbar, true);
}

}  // namespace plat
