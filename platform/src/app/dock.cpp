// Docking: dock bars, the floating frame, the outline on the screen and the dock context's
// drag and resize loops.
#include "plat/app/dock.h"

#include <algorithm>
#include <functional>

#include "app/app_internal.h"
#include "plat/gdi.h"

namespace plat {

namespace {

constexpr const char* kMiniFrameClass = "PlatMiniDockFrame";
constexpr const char* kOutlineClass = "PlatDragOutline";
constexpr UINT kCloseWhenEmpty = WM_USER + 0x7F0;  // a floating frame whose last bar left

void OffsetRect(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

RECT RectAt(POINT tl, SIZE s) { return RECT{tl.x, tl.y, tl.x + s.cx, tl.y + s.cy}; }

// The right and bottom edges lie outside, as in Win32 rectangles: a rectangle from 0 to 10 holds 0
// to 9.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Moves a rectangle just enough to hold the point.
void MoveToHold(RECT& r, POINT p) {
    // The far edges need one more pixel because they lie outside the rectangle: for 0 to 10 and a
    // point at 12, dx is 12 - 10 + 1 = 3, giving 3 to 13 with 12 as its last column.
    int dx = 0, dy = 0;
    if (p.x < r.left)
        dx = p.x - r.left;
    else if (p.x >= r.right)
        dx = p.x - r.right + 1;
    if (p.y < r.top)
        dy = p.y - r.top;
    else if (p.y >= r.bottom)
        dy = p.y - r.bottom + 1;
    OffsetRect(r, dx, dy);
}

// One window procedure serves both looks of the outline. DragOutline::Draw stores 1 or 0 in the
// window's user data, and painting reads it back to choose the halftone or plain white.
LRESULT OutlineProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        GetClientRect(w, &rc);
        // The pattern bitmap is built at the first halftone paint and kept in a static, so later
        // paints just wrap it in a short-lived brush. Deleting that brush leaves the bitmap
        // usable.
        if (GetWindowLongPtr(w, GWLP_USERDATA)) {
            // The halftone: alternate pixels dark and light.
            static HBITMAP pattern = [] {
                const std::uint32_t px[64] = {};
                HBITMAP bm = CreateBitmap(8, 8, 1, 32, px);
                HDC mem = CreateCompatibleDC(nullptr);
                HGDIOBJ old = SelectObject(mem, bm);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, (x + y) % 2 ? RGB(255, 255, 255) : RGB(64, 64, 64));
                // The bitmap has to leave the memory DC before the DC is deleted and before a
                // brush is made from it.
                SelectObject(mem, old);
                DeleteDC(mem);
                return bm;
            }();
            HBRUSH br = CreatePatternBrush(pattern);
            FillRect(dc, &rc, br);
            DeleteObject(br);
        } else {
            FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        EndPaint(w, &ps);
        return 0;
    }
    // Showing or touching the outline must not take activation from the window the user is working
    // in.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProc(w, msg, wp, lp);
}

// May be called as often as wanted: a class is registered just when GetClassInfo doesn't find it.
// MiniDockFrameWnd::Create and DragOutline::Draw both rely on this and call it each time.
void RegisterDockClasses() {
    RegisterClassLibraryClasses();
    WNDCLASS wc;
    if (!GetClassInfo(nullptr, kMiniFrameClass, &wc)) {
        // The class keeps the brush handle for its windows' backgrounds, so the brush is static
        // and is not deleted here.
        static HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
        wc = WNDCLASS{};
        // Without CS_DBLCLKS the frame would get no WM_LBUTTONDBLCLK, and a double click on the
        // caption could not dock the bar again.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ClassLibraryWndProc;
        wc.hbrBackground = face;
        wc.lpszClassName = kMiniFrameClass;
        RegisterClass(wc);
    }
    if (!GetClassInfo(nullptr, kOutlineClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = OutlineProc;
        wc.lpszClassName = kOutlineClass;
        RegisterClass(wc);
    }
}

// The mouse loop shared by the dock context and the tracker: the capture window gets the
// mouse until the left button goes up (1) or the loop is cancelled (0). Moves and keys are
// handed on; a quit message is posted again and ends the loop.
int RunMouseLoop(HWND capture, const std::function<void(POINT, WPARAM)>& onMove,
                 const std::function<void(int, bool)>& onKey) {
    // A loop is refused while some window already holds the capture. The caller sees 0, the same
    // as a cancelled loop, so nothing is docked, floated or resized.
    if (!capture || GetCapture()) return 0;
    SetCapture(capture);
    // The capture is checked again for each message: a dispatched message or a callback may hand
    // it to another window, which ends the loop as cancelled.
    while (GetCapture() == capture) {
        MSG m;
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // GetMessage has already taken the quit message off the queue, so it is posted again
            // for the outer message loop to end on. The capture is still set at this point;
            // DockContext::CancelLoop gives it back.
            PostQuitMessage(int(m.wParam));
            break;
        }
        switch (m.message) {
        case WM_LBUTTONUP:
            onMove(MessageScreenPoint(m), m.wParam);  // the release point is the last place
            // onMove has just run and may have lost the capture, so it is released only if this
            // window still holds it.
            if (GetCapture() == capture) ReleaseCapture();
            return 1;
        case WM_MOUSEMOVE: onMove(MessageScreenPoint(m), m.wParam); break;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (m.wParam == VK_ESCAPE) {
                if (GetCapture() == capture) ReleaseCapture();
                return 0;
            }
            if (onKey) onKey(int(m.wParam), m.message == WM_KEYDOWN);
            break;
        case WM_RBUTTONDOWN:
            if (GetCapture() == capture) ReleaseCapture();
            return 0;
        // Painting, timers and the like go on as usual during the loop. The mouse and key messages
        // in the cases above are consumed here and don't reach their windows.
        default: DispatchMessage(m); break;
        }
    }
    return 0;
}

}  // namespace

int BarBorderX() { return 2 * GetSystemMetrics(SM_CXBORDER); }
int BarBorderY() { return 2 * GetSystemMetrics(SM_CYBORDER); }
int SmallCaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

// Mouse messages carry signed client coordinates of the window they were sent to, so points left
// of or above it come out negative and convert correctly. A message without a window is taken to
// be in screen coordinates already.
POINT MessageScreenPoint(const MSG& m) {
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    if (m.hwnd) ClientToScreen(m.hwnd, &p);
    return p;
}

// ---- Dock bars.

DockBar::DockBar(BOOL floating) : m_bFloating(floating) {}

// Bars may outlive the dock bar, so those still pointing here are cut loose. Null entries are row
// ends, and a bar whose m_pDockBar names another dock bar is left alone.
DockBar::~DockBar() {
    for (ControlBar* b : m_arrBars)
        if (b && b->m_pDockBar == this) b->m_pDockBar = nullptr;
}

// The style word is split in two: the low 16 bits are the bar style kept in m_dwStyle, the high 16
// bits are window style bits. The dock site is set just when the parent is a FrameWnd;
// MiniDockFrameWnd::Create hands over its owner afterwards through SetDockingFrame.
BOOL DockBar::Create(Wnd* parent, DWORD style, UINT id) {
    m_dwStyle = style & 0xFFFF;
    if (m_bFloating) m_dwStyle |= CBRS_FLOATING;
    auto* frame = dynamic_cast<FrameWnd*>(parent);
    m_pDockSite = frame;
    const DWORD ws = (style & 0xFFFF0000u) | WS_CHILD;
    if (!CreateEx(0, kControlBarClass, "", ws, RECT{}, parent ? parent->m_hWnd : nullptr, id)) return FALSE;
    if (frame) frame->AddControlBar(this);
    return TRUE;
}

// A floating dock bar is laid out in horizontal rows whatever side its style names.
BOOL DockBar::IsHorizontal() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || m_bFloating; }

int DockBar::FindBar(const ControlBar* bar) const {
    for (size_t i = 0; i < m_arrBars.size(); ++i)
        if (m_arrBars[i] == bar) return int(i);
    return -1;
}

// m_arrBars holds rows of bars with a null closing each row: {A, B, null, C, null} is A and B in
// one row and C in the next. Counting therefore skips the nulls, and this list counts 3, not 5.
int DockBar::GetDockedCount() const {
    return int(std::count_if(m_arrBars.begin(), m_arrBars.end(), [](ControlBar* b) { return b != nullptr; }));
}

int DockBar::GetDockedVisibleCount() const {
    return int(std::count_if(m_arrBars.begin(), m_arrBars.end(), [](ControlBar* b) { return b && b->IsVisible(); }));
}

// The rectangle from the last layout pass comes first; before there has been one, the window's
// client size stands in, and without a window the result is 0.
int DockBar::LayoutLength() const {
    const bool horz = IsHorizontal();
    const int fromLayout = horz ? m_rectLayout.width() : m_rectLayout.height();
    if (fromLayout > 0) return fromLayout;
    RECT rc{};
    if (m_hWnd) ::plat::GetClientRect(m_hWnd, &rc);
    return horz ? rc.right : rc.bottom;
}

// Takes the bar out of its old place, finds a row and a position for it from the screen rectangle,
// then inserts, reparents and restyles it. Sizes and final positions come later from
// CalcFixedLayout.
void DockBar::DockControlBar(ControlBar* bar, const RECT* screenRect) {
    if (!bar || !bar->m_hWnd) return;
    DockBar* old = bar->m_pDockBar;
    if (old == this) {
        // Moving within the same dock bar takes out just the bar's own entry, which must be in the
        // list when m_pDockBar points here. A row left with nothing but its null does no harm:
        // CalcFixedLayout gives it no extent. It must happen before the scan below so that the
        // indices found there stay right.
        m_arrBars.erase(m_arrBars.begin() + FindBar(bar));
    } else if (old) {
        old->RemoveControlBar(bar);
    }
    // The rows as they stand: index of each row's first entry and its extent across.
    const bool horz = IsHorizontal();
    // Without a rectangle, or in an empty dock bar, the bar goes into a new row at the end. The
    // same holds when the scan below runs past the last row.
    size_t at = m_arrBars.size();
    bool newRow = true;
    if (screenRect && !m_arrBars.empty()) {
        RECT r = *screenRect;
        POINT tl{r.left, r.top};
        ScreenToClient(m_hWnd, &tl);
        // The middle of the dragged rectangle picks the row, while its left or top edge picks the
        // place within the row.
        const int across = horz ? tl.y + r.height() / 2 : tl.x + r.width() / 2;
        const int along = horz ? tl.x : tl.y;
        size_t rowStart = 0;
        int rowLo = 0, rowHi = 0;
        bool rowHasVisible = false;
        at = m_arrBars.size();
        // The index runs one past the end so that a last row without a closing null is still
        // examined.
        for (size_t i = 0; i <= m_arrBars.size(); ++i) {
            ControlBar* b = i < m_arrBars.size() ? m_arrBars[i] : nullptr;
            if (b) {
                RECT br;
                b->GetWindowRect(&br);
                POINT p{br.left, br.top};
                ScreenToClient(m_hWnd, &p);
                // A bar not laid out yet (docked while hidden) is taken as deep as the one coming.
                int deep = horz ? br.height() : br.width();
                if (deep <= 0) deep = horz ? r.height() : r.width();
                const int lo = horz ? p.y : p.x, hi = lo + deep;
                // The first bar of a row sets the extent, and the following ones widen it.
                // Starting from 0 instead would stretch the row to the dock bar's edge.
                if (!rowHasVisible) rowLo = lo, rowHi = hi;
                rowLo = std::min(rowLo, lo);
                rowHi = std::max(rowHi, hi);
                // Set for hidden bars too: they hold their place in the row and count towards its
                // extent.
                rowHasVisible = true;
                continue;
            }
            // The list ended in a null, so the last row has been looked at already and there is
            // nothing left to close.
            if (i == m_arrBars.size() && rowStart == i) break;
            // Rows are tried in order, so a point in a gap between two rows ends up here too. With
            // rows at 0 to 26 and 30 to 56, a middle of 28 opens a new row before the second one.
            if (rowHasVisible && across < rowLo) {  // before this row: a new row here
                at = rowStart;
                break;
            }
            if (rowHasVisible && across < rowHi) {  // in this row, before the first bar past it
                // Here i is the index of the row's closing null, so the bar goes last in the row
                // unless one of its bars starts further along.
                at = i;
                newRow = false;
                for (size_t k = rowStart; k < i; ++k) {
                    RECT br;
                    m_arrBars[k]->GetWindowRect(&br);
                    POINT p{br.left, br.top};
                    ScreenToClient(m_hWnd, &p);
                    // Strictly greater: a bar starting at the same coordinate stays in front of
                    // the incoming one.
                    if ((horz ? p.x : p.y) > along) {
                        at = k;
                        break;
                    }
                }
                break;
            }
            rowStart = i + 1;
            rowHasVisible = false;
        }
    }
    if (newRow) {
        // Both inserts use the same index, so the bar ends up before its closing null. With {A,
        // null} and at = 0 the list becomes {B, null, A, null}.
        m_arrBars.insert(m_arrBars.begin() + std::ptrdiff_t(at), nullptr);
        m_arrBars.insert(m_arrBars.begin() + std::ptrdiff_t(at), bar);
    } else {
        m_arrBars.insert(m_arrBars.begin() + std::ptrdiff_t(at), bar);
    }
    if (::plat::GetParent(bar->m_hWnd) != m_hWnd) SetParent(bar->m_hWnd, m_hWnd);
    // The drop position is written to the window itself, because CalcFixedLayout reads it back
    // with GetWindowRect to keep a gap the user left before the bar.
    if (screenRect) {
        POINT tl{screenRect->left, screenRect->top};
        ScreenToClient(m_hWnd, &tl);
        ::plat::SetWindowPos(bar->m_hWnd, nullptr, tl.x, tl.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    bar->m_pDockBar = this;
    // In a floating frame the bar keeps its own alignment; docked, it takes the side of the dock
    // bar. The old alignment and floating bits are cleared first so that two sides are never set
    // together.
    const DWORD align = m_bFloating ? (bar->GetBarStyle() & CBRS_ALIGN_ANY) : (m_dwStyle & CBRS_ALIGN_ANY);
    DWORD style = (bar->GetBarStyle() & ~DWORD(CBRS_ALIGN_ANY | DWORD(CBRS_FLOATING))) | align;
    if (m_bFloating) style |= CBRS_FLOATING;
    bar->SetBarStyle(style);
}

BOOL DockBar::RemoveControlBar(ControlBar* bar) {
    const int i = FindBar(bar);
    if (i < 0) return FALSE;
    m_arrBars.erase(m_arrBars.begin() + i);
    // A row left empty goes too.
    for (size_t k = 0; k < m_arrBars.size();) {
        // A null is spare when it opens the list or follows another null. Taking A out of {A,
        // null, B, null} leaves {null, B, null}; the first null goes and {B, null} remains.
        const bool emptyRow = !m_arrBars[k] && (k == 0 || !m_arrBars[k - 1]);
        if (emptyRow)
            m_arrBars.erase(m_arrBars.begin() + std::ptrdiff_t(k));
        else
            ++k;
    }
    if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
    // Posted rather than sent: closing the frame deletes it together with this dock bar, which
    // must not happen while this call is still running. The handler counts the bars again, so a
    // bar docked here in the meantime keeps the frame open.
    if (m_bFloating && GetDockedCount() == 0 && m_hWnd)
        if (HWND frame = ::plat::GetParent(m_hWnd)) ::plat::PostMessage(frame, kCloseWhenEmpty, 0, 0);
    return TRUE;
}

void DockBar::OnSizeParent(LayoutRecord* lr) {
    // CalcFixedLayout has no parameters for the space on offer or for a query pass, so both are
    // left in members before the base class runs. The query flag is cleared afterwards so that
    // direct calls, such as MiniDockFrameWnd::RecalcLayout, do move the bars.
    m_rectLayout = lr->rect;
    m_bLayoutQuery = lr->queryOnly != 0;
    ControlBar::OnSizeParent(lr);
    m_bLayoutQuery = false;
}

// Walks the list with a running place, puts each visible bar there and returns the size the dock
// bar needs. It also moves the bar windows unless m_bLayoutQuery is set, and it may split a row
// that is too full.
SIZE DockBar::CalcFixedLayout(BOOL stretch, BOOL) {
    const bool horz = IsHorizontal();
    SIZE avail{m_rectLayout.width(), m_rectLayout.height()};
    // Before the first layout pass there is no rectangle yet, so the parent's client area serves
    // as the limit.
    if (avail.cx <= 0 && avail.cy <= 0) {
        RECT rc{};
        if (HWND p = m_hWnd ? ::plat::GetParent(m_hWnd) : nullptr) ::plat::GetClientRect(p, &rc);
        avail = SIZE{rc.right, rc.bottom};
    }
    // Docked bars overlap by one border width so that neighbouring borders share the same pixels.
    // With a border of 2, a first bar 100 wide lies at -2 to 98 and the next starts at 96.
    // Floating bars don't overlap.
    const int bx = m_bFloating ? 0 : BarBorderX(), by = m_bFloating ? 0 : BarBorderY();
    POINT start{-bx, -by};
    AdjustLayoutStart(start);
    POINT pt = start;
    SIZE total{0, 0};
    int rowExtent = 0;
    bool rowHasBar = false, anyVisible = false;
    for (size_t i = 0; i < m_arrBars.size(); ++i) {
        ControlBar* b = m_arrBars[i];
        if (!b) {
            // The running place moves on just for rows that placed a visible bar; a row of hidden
            // bars or a bare null takes no space.
            if (rowHasBar) {
                if (horz)
                    pt = POINT{start.x, pt.y + rowExtent - by};
                else
                    pt = POINT{pt.x + rowExtent - bx, start.y};
            }
            rowExtent = 0;
            rowHasBar = false;
            continue;
        }
        // A hidden bar keeps the place it was given, to take up when it is shown.
        if (!b->IsVisible()) continue;
        DWORD mode = LM_VERTDOCK;
        if (m_bFloating && (b->GetBarStyle() & CBRS_SIZE_DYNAMIC))
            mode = LM_HORZ | LM_MRUWIDTH;
        else if (m_bFloating || horz)
            mode = LM_HORZ | LM_HORZDOCK;
        const SIZE sz = b->CalcDynamicLayout(-1, mode);
        RECT r = RectAt(pt, sz);
        // A bar further along than the running place keeps its place.
        RECT now{};
        // The bar's present position counts as a wish: it may lie further along than the running
        // place, but not before it. Floating bars are packed without gaps.
        if (b->m_hWnd && !m_bFloating) {
            b->GetWindowRect(&now);
            POINT p{now.left, now.top};
            ScreenToClient(m_hWnd, &p);
            if (horz && p.x > r.left) OffsetRect(r, p.x - r.left, 0);
            if (!horz && p.y > r.top) OffsetRect(r, 0, p.y - r.top);
        }
        // Past the edge: back towards the running place, never over its neighbour.
        if (horz && r.right > avail.cx && r.left > pt.x)
            OffsetRect(r, -std::min<LONG>(r.right - avail.cx, r.left - pt.x), 0);
        // Reached after the bar has been pulled back as far as its neighbour allows. With 300
        // available, the running place at 200 and a bar 120 wide at 250, it moves back by min(70,
        // 50) to 200 to 320, which is still too long. The rowHasBar test leaves a bar alone in its
        // row where it is; otherwise a bar wider than the space would be split off without end.
        if (horz && r.right > avail.cx && rowHasBar) {
            // No room beside its neighbour: a row of its own, so that every button stays in view.
            m_arrBars.insert(m_arrBars.begin() + std::ptrdiff_t(i), nullptr);
            // With the loop's increment, the next turn sees the new null, closes the row, and then
            // places this same bar as the first of the new one.
            --i;
            continue;
        }
        if (!horz && r.bottom > avail.cy && rowHasBar) {
            // No room below its neighbour: a column of its own.
            m_arrBars.insert(m_arrBars.begin() + std::ptrdiff_t(i), nullptr);
            --i;
            continue;
        }
        if (!m_bLayoutQuery)
            ::plat::SetWindowPos(b->m_hWnd, nullptr, r.left, r.top, r.width(), r.height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
        rowHasBar = anyVisible = true;
        if (horz) {
            // The next bar starts on top of this one's last border, which is the overlap described
            // above.
            pt.x = r.right - bx;
            rowExtent = std::max<int>(rowExtent, sz.cy);
        } else {
            pt.y = r.bottom - by;
            rowExtent = std::max<int>(rowExtent, sz.cx);
        }
        // The furthest edges count, not the sum of the sizes. As the first bar starts at minus one
        // border, a bar of 100 by 26 with borders of 2 gives 98 by 24.
        total.cx = std::max<LONG>(total.cx, r.right);
        total.cy = std::max<LONG>(total.cy, r.bottom);
    }
    AdjustLayoutTotal(total, anyVisible);
    // The dock bar's own borders, on the sides its style names.
    const LONG bw = ((m_dwStyle & CBRS_BORDER_LEFT) ? bx : 0) + ((m_dwStyle & CBRS_BORDER_RIGHT) ? bx : 0);
    const LONG bh = ((m_dwStyle & CBRS_BORDER_TOP) ? by : 0) + ((m_dwStyle & CBRS_BORDER_BOTTOM) ? by : 0);
    // A zero size gets no borders, so a dock bar without visible bars takes no depth from its
    // frame. The stretched direction is skipped because its length is replaced below.
    if (total.cx != 0 && !(stretch && horz)) total.cx += bw;
    if (total.cy != 0 && !(stretch && !horz)) total.cy += bh;
    if (stretch && horz) total.cx = 32767;
    if (stretch && !horz) total.cy = 32767;
    return total;
}

LRESULT DockBar::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A dock bar is not dragged itself.
        return Wnd::WindowProc(msg, wp, lp);
    default: break;
    }
    return ControlBar::WindowProc(msg, wp, lp);
}

// ---- The floating frame.

MiniDockFrameWnd::MiniDockFrameWnd() : m_wndDockBar(TRUE) {}

MiniDockFrameWnd::~MiniDockFrameWnd() = default;

// Four thicknesses rather than a rectangle on the screen, and the caption is included at the top:
// a frame of 4 and a caption of 16 give {4, 20, 4, 4}. FrameBorders takes the caption off for a
// frame without one.
RECT MiniDockFrameWnd::Borders() {
    const int f = GetSystemMetrics(SM_CXFRAME);
    return RECT{f, f + SmallCaptionHeight(), f, f};
}

RECT MiniDockFrameWnd::FrameBorders() const {
    RECT b = Borders();
    if (!m_bCaption) b.top -= SmallCaptionHeight();
    return b;
}

// The size of 80 by 40 is provisional; RecalcLayout fits the frame to its bars. The inner dock bar
// is added to the owner's control bars, and WM_DESTROY takes it out again.
BOOL MiniDockFrameWnd::Create(FrameWnd* owner, DWORD barStyle, POINT at) {
    RegisterDockClasses();
    m_pOwner = owner;
    const RECT rc{at.x, at.y, at.x + 80, at.y + 40};
    if (!CreateEx(WS_EX_TOOLWINDOW, kMiniFrameClass, "", WS_POPUP | WS_CLIPCHILDREN, rc,
                  owner ? owner->m_hWnd : nullptr, 0))
        return FALSE;
    const DWORD align = (barStyle & CBRS_ALIGN_ANY) ? (barStyle & CBRS_ALIGN_ANY) : DWORD(CBRS_ALIGN_TOP);
    if (!m_wndDockBar.Create(this, align | (barStyle & CBRS_FLOAT_MULTI) | WS_CHILD | WS_VISIBLE, IDW_DOCKBAR_FLOAT))
        return FALSE;
    m_wndDockBar.SetDockingFrame(owner);
    if (owner) owner->AddControlBar(&m_wndDockBar);
    return TRUE;
}

// The first bar stands for the whole frame: its text becomes the title, and its dock context runs
// drags and resizes started on the frame.
ControlBar* MiniDockFrameWnd::Bar() const {
    for (ControlBar* b : m_wndDockBar.m_arrBars)
        if (b) return b;
    return nullptr;
}

// Works from the inside out: CalcFixedLayout places the bars and gives their total size, the dock
// bar takes that size, and the window grows around it by the borders. The top left corner stays
// where it is.
void MiniDockFrameWnd::RecalcLayout() {
    if (!m_hWnd) return;
    const SIZE s = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
    const RECT b = FrameBorders();
    ::plat::MoveWindow(m_wndDockBar.m_hWnd, b.left, b.top, s.cx, s.cy, TRUE);
    RECT wr;
    GetWindowRect(&wr);
    ::plat::SetWindowPos(m_hWnd, nullptr, wr.left, wr.top, s.cx + b.left + b.right, s.cy + b.top + b.bottom,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    if (ControlBar* bar = Bar()) SetWindowText(bar->GetWindowText().c_str());
    Invalidate();
}

// A square as high as the caption at its right end. For a client width of 200, a frame of 4 and a
// caption of 16 it covers 180 to 196 across and 4 to 20 down. Painting and mouse handling share
// it, so the cross and the click area stay together.
RECT MiniDockFrameWnd::CloseBox() const {
    RECT rc;
    GetClientRect(&rc);
    const int f = GetSystemMetrics(SM_CXFRAME), c = SmallCaptionHeight();
    return RECT{rc.right - f - c, f, rc.right - f, f + c};
}

int MiniDockFrameWnd::HitTest(POINT p) const {
    RECT rc;
    GetClientRect(&rc);
    // Corners reach further along the edges than the border is thick, so that they are easier to
    // catch. With a frame of 4 and a caption of 16, the point (2, 10) is the top left corner,
    // while (10, 10) is already the caption.
    const int f = GetSystemMetrics(SM_CXFRAME), corner = f + SmallCaptionHeight();
    const bool left = p.x < f, right = p.x >= rc.right - f, top = p.y < f, bottom = p.y >= rc.bottom - f;
    const bool nearLeft = p.x < corner, nearRight = p.x >= rc.right - corner;
    const bool nearTop = p.y < corner, nearBottom = p.y >= rc.bottom - corner;
    // Corners come before the sides, because a corner point also lies on a side and would
    // otherwise be reported as HTLEFT or HTTOP.
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (m_bCaption && p.y < f + SmallCaptionHeight()) return HTCAPTION;
    return HTCLIENT;
}

void MiniDockFrameWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    HBRUSH dark = CreateSolidBrush(RGB(64, 64, 64));
    FrameRect(dc, &rc, dark);
    DeleteObject(dark);
    const int f = GetSystemMetrics(SM_CXFRAME), c = SmallCaptionHeight();
    // Without a caption there is no title or close box to draw. BeginPaint still needs its
    // EndPaint on this early way out.
    if (!m_bCaption) {
        EndPaint(m_hWnd, &ps);
        return;
    }
    RECT cap{f, f, rc.right - f, f + c};
    HBRUSH capBrush = CreateSolidBrush(RGB(0, 0, 128));
    FillRect(dc, &cap, capBrush);
    DeleteObject(capBrush);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const std::string title = GetWindowText();
    // The title stops where the close box begins, so a long text doesn't run under the cross.
    RECT tr{cap.left + 3, cap.top, cap.right - c, cap.bottom};
    DrawText(dc, title.c_str(), int(title.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The close box: a cross.
    const RECT x = CloseBox();
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, x.left + 4, x.top + 4, nullptr);
    LineTo(dc, x.right - 4, x.bottom - 4);
    MoveToEx(dc, x.right - 4, x.top + 4, nullptr);
    LineTo(dc, x.left + 4, x.bottom - 4);
    // A pen still selected into a DC can't be deleted, so the old one goes back first.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &ps);
}

LRESULT MiniDockFrameWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN: {
        const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ControlBar* bar = Bar();
        if (!bar) return 0;
        const int hit = HitTest(pt);
        POINT s = pt;
        ClientToScreen(m_hWnd, &s);
        // The close box lies within the caption, so it has to be tested before the drag.
        if (hit == HTCAPTION && Contains(CloseBox(), pt)) {
            SendMessage(WM_CLOSE);
        } else if (hit == HTCAPTION) {
            // StartDrag runs its own message loop and comes back only when the drag has ended or
            // been cancelled.
            if (bar->m_pDockContext) bar->m_pDockContext->StartDrag(s);
        } else if (hit != HTCLIENT && (bar->GetBarStyle() & CBRS_SIZE_DYNAMIC) && bar->m_pDockContext) {
            bar->m_pDockContext->StartResize(hit, s);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (HitTest(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) == HTCAPTION)
            if (ControlBar* bar = Bar(); bar && bar->m_pDockContext) bar->m_pDockContext->ToggleDocking();
        return 0;
    case WM_CLOSE:
        // The close box hides the bars; the frame goes when its last bar leaves.
        for (ControlBar* b : std::vector<ControlBar*>(m_wndDockBar.m_arrBars))
            if (b && m_pOwner) m_pOwner->ShowControlBar(b, FALSE);
        return 0;
    // A click on the frame leaves the activation, and with it the keyboard, where it was.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case kCloseWhenEmpty:
        // The message was posted, so a bar may have been docked here since; the frame goes just
        // when it is still empty.
        if (m_wndDockBar.GetDockedCount() == 0) DestroyWindow();
        return 0;
    case WM_DESTROY:
        // The owner's list points to m_wndDockBar, which is a member of this object, so it must be
        // taken out before PostNcDestroy deletes the frame.
        if (m_pOwner && Wnd::FromHandle(m_pOwner->m_hWnd) == m_pOwner) m_pOwner->RemoveControlBar(&m_wndDockBar);
        break;
    default: break;
    }
    return Wnd::WindowProc(msg, wp, lp);
}

// The frame owns itself: it must be created with new, and nobody may use the pointer once the
// window has been destroyed.
void MiniDockFrameWnd::PostNcDestroy() { delete this; }

// ---- The outline.

DragOutline::~DragOutline() {
    // Remove just hides the strips so that they can be used again; here they are destroyed for
    // good.
    for (HWND& e : m_edges)
        if (e && IsWindow(e)) DestroyWindow(e);
}

void DragOutline::Draw(const RECT& r, int size, bool halftone) {
    if (size <= 0) {
        Remove();
        return;
    }
    RegisterDockClasses();
    // The side strips run between the top and bottom ones, so the corners are covered once. For
    // 100 by 50 and a size of 2, the top strip is 100 by 2 and the left one runs from 2 to 48.
    const RECT parts[4] = {{r.left, r.top, r.right, r.top + size},
                           {r.left, r.bottom - size, r.right, r.bottom},
                           {r.left, r.top + size, r.left + size, r.bottom - size},
                           {r.right - size, r.top + size, r.right, r.bottom - size}};
    for (int i = 0; i < 4; ++i) {
        HWND& e = m_edges[i];
        // The strips are created at the first drawing and then moved about, which spares making
        // new windows on each mouse move. One that has been destroyed meanwhile is made anew.
        if (!e || !IsWindow(e))
            e = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kOutlineClass, "", WS_POPUP, 0, 0,
                               1, 1, nullptr, nullptr, nullptr, nullptr);
        if (!e) continue;
        const RECT& p = parts[i];
        SetWindowLongPtr(e, GWLP_USERDATA, halftone ? 1 : 0);
        // In a rectangle no higher than twice the size, the side strips have no height left and
        // are hidden. The minimum of 1 below just keeps the window size valid.
        const bool empty = p.right <= p.left || p.bottom <= p.top;
        ::plat::SetWindowPos(e, HWND_TOPMOST, p.left, p.top, std::max<LONG>(1, p.width()),
                             std::max<LONG>(1, p.height()), SWP_NOACTIVATE | (empty ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
        // A strip may keep its size while changing between halftone and white, so it is repainted
        // explicitly.
        InvalidateRect(e, nullptr, TRUE);
    }
    m_rect = r;
    m_shown = true;
}

void DragOutline::Remove() {
    for (HWND e : m_edges)
        if (e && IsWindow(e)) ShowWindow(e, SW_HIDE);
    m_shown = false;
}

// ---- The dock context.

DockContext::DockContext(ControlBar* bar) : m_pBar(bar), m_pDockSite(bar->GetDockingFrame()) {
    // A starting value, so that ToggleDocking can float the bar before it has ever been dragged;
    // EndDrag replaces it with the style last used.
    const DWORD style = bar->GetBarStyle();
    if (style & CBRS_SIZE_DYNAMIC)
        m_dwMRUFloatStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC;
    else
        m_dwMRUFloatStyle = (style & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    m_dwMRUFloatStyle |= style & CBRS_FLOAT_MULTI;
}

DockContext::~DockContext() = default;

void DockContext::InitLoop() {
    // What waits to be painted is painted before the outline shows.
    MSG m;
    while (PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(m);
    // The site and styles may have changed since the context was made or last used, so each loop
    // reads them afresh. m_dwStyle keeps the alignment at the start of the drag, from which
    // CanDock and DrawFocusRect take the bar's orientation.
    m_pDockSite = m_pBar->GetDockingFrame();
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    m_dwStyle = m_pBar->GetBarStyle() & CBRS_ALIGN_ANY;
    m_rectLast = RECT{};
    m_sizeLast = SIZE{};
    m_bDitherLast = false;
    m_bFlip = m_bForceFrame = false;
}

// Nothing has to be undone in the bar, since up to this point just the candidate rectangles and
// the outline have changed. The capture may still be set here, for example after a quit message.
void DockContext::CancelLoop() {
    DrawFocusRect(true);
    if (GetCapture() == m_pBar->m_hWnd) ReleaseCapture();
}

bool DockContext::Track() {
    const int ended = RunMouseLoop(
        m_pBar->m_hWnd,
        [this](POINT p, WPARAM keys) {
            // The key state rides on every move, also when the keyboard is elsewhere.
            const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
            if (m_bDragging && ctrl != m_bForceFrame) OnKey(VK_CONTROL, ctrl);
            // OnKey ignores shift for a bar that can't dock both ways, leaving m_bFlip false.
            // Without the test for both orientations, each move with shift held would look like a
            // change and call OnKey again.
            if (m_bDragging && shift != m_bFlip &&
                (!shift || (m_dwDockStyle & CBRS_ORIENT_HORZ && m_dwDockStyle & CBRS_ORIENT_VERT)))
                OnKey(VK_SHIFT, shift);
            if (m_bDragging)
                Move(p);
            else
                Stretch(p);
        },
        [this](int vk, bool down) {
            if (m_bDragging) OnKey(vk, down);
        });
    if (ended) {
        // The outline goes before the bar is docked or floated, so it doesn't stay over the
        // windows while they are laid out.
        DrawFocusRect(true);
        if (m_bDragging)
            EndDrag();
        else
            EndResize();
        return true;
    }
    CancelLoop();
    return false;
}

// Works out four rectangles at the start of a drag: the bar docked horizontally and vertically,
// and its floating frame for either orientation. Move then shifts them all by the same distance,
// without asking the bar for its layout again.
void DockContext::ComputeCandidates(POINT pt) {
    RECT wr;
    m_pBar->GetWindowRect(&wr);
    const POINT tl{wr.left, wr.top};
    const DWORD style = m_pBar->GetBarStyle();
    if (style & CBRS_SIZE_DYNAMIC) {
        m_rectDragHorz = RectAt(tl, m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK));
        m_rectDragVert = RectAt(tl, m_pBar->CalcDynamicLayout(0, LM_VERTDOCK));
        const RECT f = RectAt(tl, m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_STRETCH | LM_MRUWIDTH));
        const RECT b = MiniDockFrameWnd::Borders();
        // The frame surrounds the bar but overlaps the bar's own border: with a frame of 4 and a
        // bar border of 2, the outline reaches 2 beyond the bar on the left. StartResize uses the
        // same reckoning.
        RECT fr{f.left - b.left, f.top - b.top, f.right + b.right, f.bottom + b.bottom};
        fr.left += BarBorderX();
        fr.right -= BarBorderX();
        fr.top += BarBorderY();
        fr.bottom -= BarBorderY();
        // A dynamic bar floats in its horizontal form, whichever way it is docked, so both frame
        // rectangles are the same.
        m_rectFrameDragHorz = m_rectFrameDragVert = fr;
    } else if (style & CBRS_SIZE_FIXED) {
        m_rectDragHorz = m_rectFrameDragHorz = RectAt(tl, m_pBar->CalcFixedLayout(TRUE, TRUE));
        m_rectDragVert = m_rectFrameDragVert = RectAt(tl, m_pBar->CalcFixedLayout(TRUE, FALSE));
    } else {
        // The bar as it is, and the other orientation centred on the mouse.
        const RECT cur = wr;
        const bool horz = (style & CBRS_ORIENT_HORZ) != 0;
        // The second halves are rounded up so that odd sizes keep their full length: a bar 200 by
        // 31 becomes 31 wide, from 15 left of the mouse to 16 right of it.
        const RECT other{pt.x - cur.height() / 2, pt.y - cur.width() / 2, pt.x + (cur.height() + 1) / 2,
                         pt.y + (cur.width() + 1) / 2};
        m_rectDragHorz = m_rectFrameDragHorz = horz ? cur : other;
        m_rectDragVert = m_rectFrameDragVert = horz ? other : cur;
    }
    // The shapes differ in size, so some may not reach the mouse. Once all four hold it they keep
    // holding it, since they move along with it.
    for (RECT* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert}) MoveToHold(*r, pt);
}

void DockContext::StartDrag(POINT pt) {
    if (!m_pBar->m_hWnd) return;
    InitLoop();
    m_bDragging = true;
    // The candidates must exist before CanDock tests them, and CanDock must have answered before
    // DrawFocusRect chooses an outline.
    ComputeCandidates(pt);
    m_ptLast = pt;
    m_dwOverDockStyle = CanDock();
    DrawFocusRect();
    Track();
}

void DockContext::Move(POINT pt) {
    const int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
    for (RECT* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        OffsetRect(*r, dx, dy);
    m_ptLast = pt;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

void DockContext::OnKey(int vk, bool down) {
    if (vk == VK_CONTROL)
        m_bForceFrame = down;
    else if (vk == VK_SHIFT)
        m_bFlip = down && (m_dwDockStyle & CBRS_ORIENT_HORZ) && (m_dwDockStyle & CBRS_ORIENT_VERT);
    else
        return;
    // Judged and drawn again at once, so that the outline changes with the key even while the
    // mouse stays still.
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

// Returns the side the bar would dock on, or 0 to float. The bar's own orientation is tried first,
// or the opposite one while shift flips it.
DWORD DockContext::CanDock() {
    if (m_bForceFrame || !m_pDockSite) return 0;
    const DWORD horzSides = m_dwDockStyle & CBRS_ORIENT_HORZ, vertSides = m_dwDockStyle & CBRS_ORIENT_VERT;
    bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    if (m_bFlip) horz = !horz;
    DWORD found = 0;
    if (horz && horzSides)
        found = m_pDockSite->CanDock(m_rectDragHorz, horzSides);
    else if (vertSides)
        found = m_pDockSite->CanDock(m_rectDragVert, vertSides);
    if (!m_bFlip) {
        // The other orientation needs stronger proof: both shapes must hit the same side, so that
        // a bar doesn't turn just because one of them touches an edge. This is skipped with shift
        // held, where the user has picked the orientation.
        if (!found && horzSides) {
            const DWORD a = m_pDockSite->CanDock(m_rectDragHorz, horzSides);
            if (a && a == m_pDockSite->CanDock(m_rectDragVert, horzSides)) found = a;
        }
        if (!found && vertSides) {
            const DWORD a = m_pDockSite->CanDock(m_rectDragVert, vertSides);
            if (a && a == m_pDockSite->CanDock(m_rectDragHorz, vertSides)) found = a;
        }
    }
    return found;
}

// CanDock kept only the side, so the test is repeated for that side with the matching rectangle to
// get the dock bar itself. The result may be null.
DockBar* DockContext::GetDockBar(DWORD style) {
    if (!m_pDockSite || !style) return nullptr;
    DockBar* db = nullptr;
    const RECT& r = (style & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert;
    m_pDockSite->CanDock(r, style, &db);
    return db;
}

void DockContext::DrawOutline(const RECT& r, int size, bool halftone) {
    m_outline.Draw(r, size, halftone);
    m_rectLast = r;
    m_sizeLast = SIZE{size, size};
    m_bDitherLast = halftone;
}

void DockContext::DrawFocusRect(bool removeRect) {
    if (removeRect) {
        m_outline.Remove();
        return;
    }
    if (!m_bDragging) {
        DrawOutline(m_rectActualFrameSize, GetSystemMetrics(SM_CXFRAME) - 1, true);
        return;
    }
    // A thin white outline in the docked shape shows that letting go docks the bar; the thicker
    // halftone below shows that it will float.
    if (m_dwOverDockStyle) {
        DrawOutline((m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert, 2, false);
        return;
    }
    // Comparing with != works as an exclusive or: the flip turns horizontal into vertical and the
    // other way round.
    const bool horzFrame = ((m_dwStyle & CBRS_ORIENT_HORZ) != 0) != m_bFlip;
    DrawOutline(horzFrame ? m_rectFrameDragHorz : m_rectFrameDragVert, GetSystemMetrics(SM_CXFRAME) - 1, true);
}

void DockContext::EndDrag() {
    if (m_dwOverDockStyle) {
        DockBar* db = GetDockBar(m_dwOverDockStyle);
        const RECT r = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert;
        if (!db) return;
        const UINT id = UINT(db->GetDlgCtrlID());
        // Only the dock bars along the four sides are remembered for ToggleDocking. The place is
        // kept in the dock bar's client coordinates, so it stays right when the frame window
        // moves.
        if (id >= IDW_DOCKBAR_TOP && id <= IDW_DOCKBAR_BOTTOM) {
            m_uMRUDockID = id;
            POINT tl{r.left, r.top};
            ScreenToClient(db->m_hWnd, &tl);
            m_rectMRUDockPos = RECT{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
        }
        m_pDockSite->DockControlBar(m_pBar, db, &r);
        m_pDockSite->RecalcLayout();
        return;
    }
    // Must match what DrawFocusRect showed: a dynamic bar has the same frame rectangle both ways,
    // so it can count as horizontal here without the outline having lied.
    const bool horzFrame =
        (m_pBar->GetBarStyle() & CBRS_SIZE_DYNAMIC) || (((m_dwStyle & CBRS_ORIENT_HORZ) != 0) != m_bFlip);
    const RECT& fr = horzFrame ? m_rectFrameDragHorz : m_rectFrameDragVert;
    m_dwMRUFloatStyle = (horzFrame ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT) | (m_dwDockStyle & CBRS_FLOAT_MULTI) |
                        (m_pBar->GetBarStyle() & CBRS_SIZE_DYNAMIC);
    m_ptMRUFloatPos = POINT{fr.left, fr.top};
    m_pDockSite->FloatControlBar(m_pBar, m_ptMRUFloatPos, m_dwMRUFloatStyle);
}

void DockContext::StartResize(int hitTest, POINT pt) {
    if (!m_pBar->m_hWnd) return;
    InitLoop();
    m_bDragging = false;
    m_nHitTest = hitTest;
    m_ptLast = pt;
    RECT wr;
    m_pBar->GetWindowRect(&wr);
    const POINT tl{wr.left, wr.top};
    m_rectRequestedSize = m_rectActualSize = RectAt(tl, m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH));
    if (!m_pBar->IsFloating()) {
        // For a docked bar the outline goes round the whole dock bar, or round the bar itself when
        // it has none. There is no floating frame, so the borders are zero.
        if (m_pBar->m_pDockBar)
            m_pBar->m_pDockBar->GetWindowRect(&m_rectActualFrameSize);
        else
            m_rectActualFrameSize = wr;
        m_rectFrameBorders = RECT{};
    } else {
        m_rectRequestedSize = m_rectActualSize =
            RectAt(tl, m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH | LM_STRETCH));
        const RECT b = MiniDockFrameWnd::Borders();
        // The frame's borders less the bar's own, which they overlap. They are kept because
        // Stretch rebuilds the frame rectangle from the bar's size on each move.
        m_rectFrameBorders =
            RECT{b.left - BarBorderX(), b.top - BarBorderY(), b.right - BarBorderX(), b.bottom - BarBorderY()};
        const RECT& a = m_rectActualSize;
        m_rectActualFrameSize = RECT{a.left - m_rectFrameBorders.left, a.top - m_rectFrameBorders.top,
                                     a.right + m_rectFrameBorders.right, a.bottom + m_rectFrameBorders.bottom};
    }
    DrawFocusRect();
    Track();
}

void DockContext::Stretch(POINT pt) {
    const int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
    // The requested rectangle follows the mouse exactly, while the actual one takes the sizes the
    // bar's layout gives. Keeping them apart lets small moves add up: five moves of 5 ask for 25
    // more, even if none of them alone changed the layout.
    RECT& q = m_rectRequestedSize;
    const bool xEdge = m_nHitTest == HTLEFT || m_nHitTest == HTRIGHT;
    switch (m_nHitTest) {
    case HTLEFT: q.left += dx; break;
    case HTRIGHT: q.right += dx; break;
    case HTTOP: q.top += dy; break;
    default: q.bottom += dy; break;
    }
    // Dragging an edge past the opposite one would give a negative length, so the layout is asked
    // for 0 instead. The requested rectangle itself isn't cut off, so the mouse has to come back
    // the same way before the bar grows.
    const int length = std::max<int>(0, xEdge ? q.width() : q.height());
    const bool floating = m_pBar->IsFloating();
    // LM_LENGTHY tells the layout that the length is a height, which is the case when the top or
    // bottom edge is dragged.
    const DWORD mode = (xEdge ? 0u : DWORD(LM_LENGTHY)) | (floating ? DWORD(LM_HORZ | LM_STRETCH) : 0u);
    const SIZE s = m_pBar->CalcDynamicLayout(length, mode);
    RECT& a = m_rectActualSize;
    RECT& f = m_rectActualFrameSize;
    // Docked, the bar and the outline of its dock bar simply follow the mouse by the same
    // distance. The layout result counts for a floating bar only.
    if (!floating) {
        switch (m_nHitTest) {
        case HTLEFT:
            a.left += dx;
            f.left += dx;
            break;
        case HTRIGHT:
            a.right += dx;
            f.right += dx;
            break;
        case HTTOP:
            a.top += dy;
            f.top += dy;
            break;
        default:
            a.bottom += dy;
            f.bottom += dy;
            break;
        }
    } else {
        // The edge opposite the dragged one stays put. With 100 to 300 and a new width of 150,
        // dragging the left edge gives 150 to 300, any other edge 100 to 250. Width and height
        // both come from the layout, as a narrower bar may need more rows.
        if (m_nHitTest == HTLEFT)
            a.left = a.right - s.cx;
        else
            a.right = a.left + s.cx;
        if (m_nHitTest == HTTOP)
            a.top = a.bottom - s.cy;
        else
            a.bottom = a.top + s.cy;
        const RECT& b = m_rectFrameBorders;
        f = RECT{a.left - b.left, a.top - b.top, a.right + b.right, a.bottom + b.bottom};
    }
    m_ptLast = pt;
    DrawFocusRect();
}

void DockContext::EndResize() {
    const RECT& a = m_rectActualSize;
    if (m_pBar->IsFloating()) {
        // The moves asked for sizes without keeping them; LM_COMMIT makes the last width count.
        // Floating again at the outline's corner matters when the left or top edge was dragged,
        // since the frame then has to move as well.
        m_pBar->CalcDynamicLayout(a.width(), LM_HORZ | LM_COMMIT);
        const DWORD style = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC | (m_dwDockStyle & CBRS_FLOAT_MULTI);
        m_pDockSite->FloatControlBar(m_pBar, POINT{m_rectActualFrameSize.left, m_rectActualFrameSize.top}, style);
        return;
    }
    DockBar* db = m_pBar->m_pDockBar;
    if (!db) return;
    const bool horzBar = (db->m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // What was dragged is the bar's depth: the height in a horizontal dock bar, passed with
    // LM_LENGTHY, and the width in a vertical one.
    m_pBar->CalcDynamicLayout(horzBar ? a.height() : a.width(), (horzBar ? DWORD(LM_LENGTHY) : 0u) | DWORD(LM_COMMIT));
    m_pDockSite->DockControlBar(m_pBar, db, &a);
}

void DockContext::ToggleDocking() {
    m_pDockSite = m_pBar->GetDockingFrame();
    if (!m_pDockSite) return;
    if (m_pBar->IsFloating()) {
        // The dock bar is looked up by its id each time, as no pointer to it is kept. If none was
        // remembered or it is no longer found, the call below passes 0 and no rectangle.
        DockBar* db = m_uMRUDockID ? dynamic_cast<DockBar*>(m_pDockSite->GetControlBar(m_uMRUDockID)) : nullptr;
        if (!db) {
            m_pDockSite->DockControlBar(m_pBar, 0u, nullptr);
            return;
        }
        RECT r = m_rectMRUDockPos;
        POINT tl{r.left, r.top};
        // Turns EndDrag's client coordinates back into the screen rectangle that docking expects.
        ClientToScreen(db->m_hWnd, &tl);
        const RECT s{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
        m_pDockSite->DockControlBar(m_pBar, db, &s);
        return;
    }
    POINT at = m_ptMRUFloatPos;
    // A zero point counts as no remembered place, so the bar floats where it stands now.
    if (at.x == 0 && at.y == 0) {
        RECT wr;
        m_pBar->GetWindowRect(&wr);
        at = POINT{wr.left, wr.top};
    }
    m_pDockSite->FloatControlBar(m_pBar, at, m_dwMRUFloatStyle);
}

// ---- The tracker.

BOOL RectTracker::Track(HWND capture, POINT pt) {
    // Kept so that a cancelled loop can put the rectangle back, whatever moves came before.
    const RECT start = m_rect;
    POINT last = pt;
    m_ptEnd = pt;
    m_outline.Draw(m_rect, 2, true);
    const int ended = RunMouseLoop(
        capture,
        [&](POINT p, WPARAM) {
            // Moves by the distance since the last point, so the mouse keeps its place within the
            // rectangle and the size doesn't change.
            OffsetRect(m_rect, p.x - last.x, p.y - last.y);
            last = m_ptEnd = p;
            m_outline.Draw(m_rect, 2, true);
        },
        nullptr);
    m_outline.Remove();
    if (!ended) m_rect = start;
    return ended ? TRUE : FALSE;
}

}  // namespace plat
