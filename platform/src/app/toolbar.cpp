// The tool bar: buttons laid out in rows, painted from an image strip, pressed and released
// with the mouse, updated through update-UI, with tool tips.
#include "plat/app/toolbar.h"

#include <algorithm>

#include "app/app_internal.h"
#include "plat/gdi.h"

namespace plat {

namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kMargin = 2;   // around the buttons, inside the bar
constexpr int kGripper = 8;  // the gripper of a docked bar, before its first button
constexpr UINT_PTR kTipTimer = 0xE00A;
constexpr UINT kTipDelayMs = 500;

const COLORREF kFace = RGB(212, 208, 200);
const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kLight = RGB(255, 255, 255);

void Edge(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) { Draw3dRect(dc, r, topLeft, bottomRight); }

// Update-UI of one button: enabling and checking change its state.
class ToolCmdUI : public CmdUI {
public:
    ToolBar* bar = nullptr;
    void Enable(BOOL on) override {
        m_bEnableChanged = true;
        const UINT s = bar->GetButtonStyle(int(m_nIndex));
        bar->SetButtonStyle(int(m_nIndex), on ? (s & ~TBBS_DISABLED) : (s | TBBS_DISABLED));
    }
    void SetCheck(int check) override {
        // Both bits are cleared first, so a button is never checked and indeterminate together: 1
        // sets the first, 2 the second and other values neither.
        const UINT s = bar->GetButtonStyle(int(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        bar->SetButtonStyle(int(m_nIndex), s | (check == 1 ? TBBS_CHECKED : check == 2 ? TBBS_INDETERMINATE : 0u));
    }
    void SetText(const char*) override {}
};

}  // namespace

ToolBar::ToolBar() = default;
ToolBar::~ToolBar() = default;

BOOL ToolBar::CreateBar(FrameWnd* parent, DWORD style, UINT id, const char* title) {
    return ControlBar::Create(parent, style, id, SIZE{0, 0}, title);
}

BOOL ToolBar::CreateControl(HWND parent, DWORD style, const RECT& r, UINT id) {
    // Set before the window is created, because messages sent during creation can already reach
    // code that depends on it.
    m_bControl = true;
    m_dwStyle = 0;
    // A control keeps its window style whole (CCS_ADJUSTABLE is one of the low bits).
    return CreateEx(0, kControlBarClass, "", style | WS_CHILD, r, parent, id);
}

void ToolBar::SetSizes(SIZE button, SIZE image) {
    m_sizeButton = button;
    m_sizeImage = image;
    // Sizes, bitmap and buttons may be set before the window exists; there is nothing to repaint
    // then.
    if (m_hWnd) Invalidate();
}

void ToolBar::SetBitmap(HBITMAP strip) {
    m_bitmap = strip;
    if (m_hWnd) Invalidate();
}

BOOL ToolBar::SetButtons(const UINT* ids, int count) {
    m_buttons.clear();
    // Both are indexes into the list that has just been emptied.
    m_pressed = m_hot = -1;
    int image = 0;
    for (int i = 0; ids && i < count; ++i) {
        Button b;
        b.id = ids[i];
        // An id of 0 makes a separator, which uses up no image: the ids 10, 0, 11 give the two
        // buttons images 0 and 1.
        if (b.id == 0)
            b.style = TBBS_SEPARATOR;
        else
            b.image = image++;
        m_buttons.push_back(b);
    }
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL ToolBar::AddButton(const TBBUTTON& t) {
    Button b;
    b.id = UINT(t.idCommand);
    // Style and state share one word. GetButtonInfo separates them again by position: the low 8
    // bits are the style, the rest the state, so 0x0102 comes back as 0x02 and 0x0100.
    b.style = t.fsStyle | t.fsState;
    b.image = t.iBitmap;
    m_buttons.push_back(b);
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL ToolBar::DeleteButton(int index) {
    if (index < 0 || index >= GetCount()) return FALSE;
    m_buttons.erase(m_buttons.begin() + index);
    // The indexes after the removed button shift down, so a remembered one could point to its
    // neighbour.
    m_pressed = m_hot = -1;
    if (m_hWnd) Invalidate();
    return TRUE;
}

void ToolBar::DeleteAllButtons() {
    m_buttons.clear();
    m_pressed = m_hot = -1;
    if (m_hWnd) Invalidate();
}

UINT ToolBar::GetItemID(int index) const { return index >= 0 && index < GetCount() ? m_buttons[size_t(index)].id : 0; }

int ToolBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_buttons[size_t(i)].id == id) return i;
    return -1;
}

UINT ToolBar::GetButtonStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_buttons[size_t(index)].style : 0;
}

void ToolBar::SetButtonStyle(int index, UINT style) {
    // An unchanged style returns early. Update-UI sets the styles again and again, and without
    // this test each round would repaint the bar.
    if (index < 0 || index >= GetCount() || m_buttons[size_t(index)].style == style) return;
    m_buttons[size_t(index)].style = style;
    if (m_hWnd) {
        RECT r;
        GetItemRect(index, &r);
        InvalidateRect(m_hWnd, &r, TRUE);
    }
}

BOOL ToolBar::GetButtonInfo(int index, TBBUTTON* out) const {
    if (!out || index < 0 || index >= GetCount()) return FALSE;
    const Button& b = m_buttons[size_t(index)];
    *out = TBBUTTON{};
    out->iBitmap = b.image;
    out->idCommand = int(b.id);
    out->fsStyle = b.style & 0xFF;
    out->fsState = b.style & ~0xFFu;
    return TRUE;
}

// ---- Layout.

// A docked bar that can float has a gripper before its buttons: the place to grab it by.
int ToolBar::RowStart() const {
    const bool grip = !m_bControl && m_pDockContext && m_pDockBar && !m_pDockBar->m_bFloating;
    return kMargin + (grip ? kGripper : 0);
}

// The one place where positions are worked out; painting, hit testing and sizing all go through it
// and so agree. It returns one rectangle per button, in the same order. Three buttons of 23 by 22
// in one row of a bar without gripper span x from 2 to 71, a total of 73 by 26 with the margins.
std::vector<RECT> ToolBar::LayoutFor(const std::vector<bool>& wraps, SIZE* total) const {
    std::vector<RECT> rects;
    const int start = RowStart();
    int x = start, y = kMargin, right = 0, bottom = 0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        const int w = (b.style & TBBS_SEPARATOR) ? kSeparatorWidth : m_sizeButton.cx;
        RECT r{x, y, x + w, y + m_sizeButton.cy};
        // A hidden button keeps its place in the list, as callers index the rectangles by button,
        // but takes no room and cannot be hit.
        if (b.style & TBBS_HIDDEN) r = RECT{x, y, x, y};
        rects.push_back(r);
        right = std::max<int>(right, r.right);
        bottom = std::max<int>(bottom, r.bottom);
        x = r.right;
        if (i < wraps.size() && wraps[i]) {
            x = start;
            // A separator that ends a row leaves a gap below it instead.
            y += (b.style & TBBS_SEPARATOR) ? kSeparatorWidth : m_sizeButton.cy;
            if (b.style & TBBS_SEPARATOR)
                rects.back() = RECT{start, r.top + m_sizeButton.cy, start, r.top + m_sizeButton.cy};
        }
    }
    if (total) *total = SIZE{std::max(right, start) + kMargin, std::max(bottom, kMargin) + kMargin};
    // An empty bar still gets the room of one button, so that it does not shrink to a sliver.
    if (m_buttons.empty() && total) *total = SIZE{start + kMargin + m_sizeButton.cx, 2 * kMargin + m_sizeButton.cy};
    return rects;
}

std::vector<bool> ToolBar::CurrentWraps() const {
    std::vector<bool> w;
    // The row breaks in force are kept in the button styles, where ApplyWraps puts them. Layouts
    // that are merely tried out pass their breaks as an argument and leave the styles alone.
    for (const Button& b : m_buttons) w.push_back((b.style & TBBS_WRAPPED) != 0);
    return w;
}

std::vector<bool> ToolBar::WrapsFor(int width) const {
    std::vector<bool> wraps(m_buttons.size(), false);
    const int start = RowStart();
    int x = start;
    bool rowHasButton = false;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        const int w = (b.style & TBBS_SEPARATOR) ? kSeparatorWidth : m_sizeButton.cx;
        // A row takes at least one button even if the width is too small for it, so each row makes
        // progress. With buttons 23 wide, a start of 2 and a width of 75, the third ends at 71 and
        // fits with its margin; the fourth would need 96, so the row breaks after the third.
        if (rowHasButton && x + w + kMargin > width) {
            // The row ends before this one: at the separator before it, when there is one.
            if (i > 0) wraps[i - 1] = true;
            x = start;
            rowHasButton = false;
            if (b.style & TBBS_SEPARATOR) continue;
        }
        x += w;
        rowHasButton = rowHasButton || !(b.style & TBBS_SEPARATOR);
    }
    return wraps;
}

SIZE ToolBar::SizeFor(const std::vector<bool>& wraps) const {
    SIZE s;
    LayoutFor(wraps, &s);
    return s;
}

void ToolBar::ApplyWraps(const std::vector<bool>& wraps) {
    bool changed = false;
    for (size_t i = 0; i < m_buttons.size() && i < wraps.size(); ++i) {
        const UINT s = wraps[i] ? (m_buttons[i].style | TBBS_WRAPPED) : (m_buttons[i].style & ~TBBS_WRAPPED);
        changed = changed || s != m_buttons[i].style;
        m_buttons[i].style = s;
    }
    if (changed && m_hWnd) Invalidate();
}

SIZE ToolBar::CalcFixedLayout(BOOL, BOOL) { return SizeFor(CurrentWraps()); }

SIZE ToolBar::CalcDynamicLayout(int length, DWORD mode) {
    // A bar of fixed size keeps its breaks whatever the mode says, and nothing is stored.
    if ((GetBarStyle() & CBRS_SIZE_FIXED) && !(GetBarStyle() & CBRS_SIZE_DYNAMIC)) return SizeFor(CurrentWraps());
    std::vector<bool> wraps;
    if (mode & LM_HORZDOCK) {
        wraps.assign(m_buttons.size(), false);
    } else if (mode & LM_VERTDOCK) {
        wraps.assign(m_buttons.size(), true);
    } else if (mode & LM_MRUWIDTH) {
        wraps = WrapsFor(m_nMRUWidth);
    } else if (length >= 0 && (mode & LM_LENGTHY)) {
        // The narrowest layout whose height fits the length.
        wraps = WrapsFor(32767);
        // Starts from the single row and narrows by 4 pixels until the height exceeds the length;
        // the last layout that fitted is kept. Three buttons of 23 by 22 and a length of 50 end
        // with two in the first row, 50 by 48; one per row would be 70 high. If even one row is
        // too high, it stays one row.
        for (int w = SizeFor(wraps).cx; w > 0; w -= 4) {
            const std::vector<bool> t = WrapsFor(w);
            if (SizeFor(t).cy > length) break;
            wraps = t;
        }
    } else if (length >= 0) {
        wraps = WrapsFor(length);
    } else {
        wraps = CurrentWraps();
    }
    const SIZE s = SizeFor(wraps);
    // Other calls only measure: the buttons keep their breaks until a length of -1 or LM_COMMIT
    // makes the result final.
    if (length == -1 || (mode & LM_COMMIT)) ApplyWraps(wraps);
    // A docked bar does not record its width, so LM_MRUWIDTH can bring back the shape it had while
    // floating.
    if ((mode & LM_COMMIT) && (IsFloating() || !m_pDockBar)) m_nMRUWidth = s.cx;
    return s;
}

void ToolBar::GetItemRect(int index, RECT* r) const {
    // An index out of range gives an empty rectangle, which is harmless to invalidate.
    const std::vector<RECT> rects = LayoutFor(CurrentWraps(), nullptr);
    *r = index >= 0 && index < int(rects.size()) ? rects[size_t(index)] : RECT{};
}

int ToolBar::HitTest(POINT p) const {
    const std::vector<RECT> rects = LayoutFor(CurrentWraps(), nullptr);
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        // The right and bottom edges are outside, so adjoining buttons never both claim a point. A
        // separator counts as the bar itself, which lets the bar be dragged there.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return (m_buttons[i].style & TBBS_SEPARATOR) ? -1 : int(i);
    }
    return -1;
}

// ---- Painting.

void ToolBar::DrawButton(HDC dc, int index, const RECT& r) {
    const Button& b = m_buttons[size_t(index)];
    if (b.style & TBBS_HIDDEN) return;
    if (b.style & TBBS_SEPARATOR) {
        const int x = (r.left + r.right) / 2;
        Edge(dc, RECT{x - 1, r.top + 2, x + 1, r.bottom - 2}, kShadow, kLight);
        return;
    }
    // A button being pressed looks raised again while the mouse is off it, which shows that
    // releasing there does nothing.
    const bool down = (index == m_pressed && m_pressedInside) || (b.style & (TBBS_CHECKED | TBBS_PRESSED));
    if (b.style & TBBS_CHECKED)
        app::FillColour(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, RGB(236, 234, 230));
    if (down)
        Edge(dc, r, kShadow, kLight);
    else if (index == m_hot && !(b.style & TBBS_DISABLED))
        Edge(dc, r, kLight, kShadow);
    if (!m_bitmap) return;
    const int off = down ? 1 : 0;
    // The image is centred and moves one pixel right and down when pressed: in a button 23 wide, a
    // 16-pixel image starts 3 pixels in, or 4 when down.
    const int x = r.left + (r.right - r.left - m_sizeImage.cx) / 2 + off;
    const int y = r.top + (r.bottom - r.top - m_sizeImage.cy) / 2 + off;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, m_bitmap);
    // The images stand side by side in the strip: with a width of 16, image 3 starts at 48.
    BitBlt(dc, x, y, m_sizeImage.cx, m_sizeImage.cy, mem, b.image * m_sizeImage.cx, 0, SRCCOPY);
    // The caller's bitmap has to be out of the memory context before that is deleted; it is used
    // again for the next button.
    SelectObject(mem, old);
    DeleteDC(mem);
    if (b.style & TBBS_DISABLED) {
        // Greyed: every other pixel in the face colour.
        for (int yy = 0; yy < m_sizeImage.cy; ++yy)
            for (int xx = (yy & 1); xx < m_sizeImage.cx; xx += 2) SetPixel(dc, x + xx, y + yy, kFace);
    }
}

void ToolBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    app::FillColour(dc, rc, kFace);
    if (!m_bControl) Edge(dc, rc, kLight, kShadow);
    // RowStart alone decides whether there is a gripper, so the drawing and the offset of the
    // first button cannot disagree.
    if (RowStart() > kMargin) {
        // The gripper: two raised ridges along the bar's start.
        for (int x : {3, 6}) Edge(dc, RECT{x, kMargin + 1, x + 2, rc.bottom - kMargin - 1}, kLight, kShadow);
    }
    const std::vector<RECT> rects = LayoutFor(CurrentWraps(), nullptr);
    for (size_t i = 0; i < rects.size(); ++i) DrawButton(dc, int(i), rects[i]);
    EndPaint(m_hWnd, &ps);
}

// ---- Commands, update-UI and tips.

HWND ToolBar::CommandTarget() const {
    if (m_bControl) return ::plat::GetParent(m_hWnd);
    // A docked bar's parent is the dock bar, so its commands go to the frame. A bar used as a
    // plain control reports to its parent.
    if (FrameWnd* f = GetDockingFrame(); f && f->m_hWnd) return f->m_hWnd;
    return ::plat::GetParent(m_hWnd);
}

void ToolBar::OnButtonClicked(UINT id) {
    if (HWND t = CommandTarget()) ::plat::SendMessage(t, WM_COMMAND, WPARAM(id), 0);
}

bool ToolBar::GetTipText(UINT id, std::string& tip) {
    HWND t = CommandTarget();
    if (!t) return false;
    TOOLTIPTEXT tt;
    tt.hdr.hwndFrom = m_hWnd;
    tt.hdr.idFrom = id;
    tt.hdr.code = TTN_NEEDTEXT;
    ::plat::SendMessage(t, WM_NOTIFY, WPARAM(id), LPARAM(&tt));
    // The handler may point lpszText at its own string or fill the buffer; the pointer wins if
    // set. An empty answer means no tip.
    tip = tt.lpszText ? tt.lpszText : tt.szText;
    return !tip.empty();
}

void ToolBar::OnUpdateCmdUI(FrameWnd* target, BOOL disableIfNoHandler) { UpdateButtons(target, disableIfNoHandler); }

void ToolBar::UpdateButtons(CmdTarget* target, BOOL disableIfNoHandler) {
    if (!target) return;
    // The count is read again on each pass, because a handler may change the buttons.
    for (int i = 0; i < GetCount(); ++i) {
        if (m_buttons[size_t(i)].style & TBBS_SEPARATOR) continue;
        ToolCmdUI ui;
        ui.bar = this;
        ui.m_nID = m_buttons[size_t(i)].id;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(GetCount());
        ui.m_pOther = this;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

void ToolBar::CancelPress() {
    if (m_pressed < 0) return;
    RECT r;
    // The rectangle is taken while the index is still known. The press is cleared before the
    // capture goes, as releasing it sends a message that should find the bar idle.
    GetItemRect(m_pressed, &r);
    m_pressed = -1;
    m_pressedInside = false;
    if (GetCapture() == m_hWnd) ReleaseCapture();
    InvalidateRect(m_hWnd, &r, TRUE);
}

void ToolBar::SetHot(int index) {
    if (index == m_hot) return;
    RECT r;
    if (m_hot >= 0) {
        // Both the button left and the button entered need repainting, as the raised edge moves
        // from one to the other.
        GetItemRect(m_hot, &r);
        InvalidateRect(m_hWnd, &r, TRUE);
    }
    m_hot = index;
    if (m_hot >= 0) {
        GetItemRect(m_hot, &r);
        InvalidateRect(m_hWnd, &r, TRUE);
    }
    m_tip.Hide();
    OnHover(index);
    // The timer repeats. It first brings up the tip and then keeps checking whether the cursor has
    // left, since no mouse moves arrive once it is outside. It is stopped in WM_TIMER, not here.
    if (index >= 0) SetTimer(m_hWnd, kTipTimer, kTipDelayMs, nullptr);
}

LRESULT ToolBar::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_MOUSEMOVE:
        if (m_pressed >= 0) {
            // During a press only the pressed button reacts: it goes up and down as the mouse
            // leaves and returns, and no other becomes hot.
            const bool inside = HitTest(pt) == m_pressed;
            if (inside != m_pressedInside) {
                m_pressedInside = inside;
                RECT r;
                GetItemRect(m_pressed, &r);
                InvalidateRect(m_hWnd, &r, TRUE);
            }
            return 0;
        }
        SetHot(HitTest(pt));
        return 0;
    case WM_LBUTTONDOWN:
    // The second click of a quick pair arrives as a double click; treating it as a press makes
    // each click count.
    case WM_LBUTTONDBLCLK: {
        const int i = HitTest(pt);
        if (i < 0) break;  // the bar itself: it may be dragged
        m_tip.Hide();
        // In an adjustable control, pressing starts a drag and never a click. This comes before
        // the disabled test, so disabled buttons can be dragged too. iItem carries the command id,
        // not the index.
        if (m_bControl && (GetStyle() & CCS_ADJUSTABLE)) {
            NMTOOLBAR nm;
            nm.hdr.hwndFrom = m_hWnd;
            nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
            nm.hdr.code = TBN_BEGINDRAG;
            nm.iItem = int(m_buttons[size_t(i)].id);
            GetButtonInfo(i, &nm.tbButton);
            ::plat::SendMessage(::plat::GetParent(m_hWnd), WM_NOTIFY, nm.hdr.idFrom, LPARAM(&nm));
            return 0;
        }
        if (m_buttons[size_t(i)].style & TBBS_DISABLED) return 0;
        m_pressed = i;
        m_pressedInside = true;
        // With the capture, the release reaches the bar even outside its window, so a press always
        // ends.
        SetCapture(m_hWnd);
        RECT r;
        GetItemRect(i, &r);
        InvalidateRect(m_hWnd, &r, TRUE);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_pressed < 0) break;
        const int i = m_pressed;
        const bool inside = HitTest(pt) == i;
        // Clears m_pressed, which is why the index and the hit test are taken first.
        CancelPress();
        if (!inside || i >= GetCount()) return 0;
        Button& b = m_buttons[size_t(i)];
        // Tested again: update-UI may have disabled the button since it was pressed.
        if (b.style & TBBS_DISABLED) return 0;
        // Toggled before the command is sent, so the handler sees the new state. The command comes
        // last because its handler may rebuild the list, which would leave b dangling.
        if (b.style & TBBS_CHECKBOX) b.style ^= TBBS_CHECKED;
        OnButtonClicked(b.id);
        return 0;
    }
    case WM_TIMER:
        if (wp != kTipTimer) break;
        {
            POINT c;
            GetCursorPos(&c);
            POINT cl = c;
            // The position is asked for now, because a timer message carries none.
            ScreenToClient(m_hWnd, &cl);
            RECT rc;
            GetClientRect(&rc);
            const bool over = cl.x >= 0 && cl.y >= 0 && cl.x < rc.right && cl.y < rc.bottom;
            // Ends the polling once the cursor is no longer on the hot button. If it has left the
            // bar, the highlight goes too; inside the bar the next mouse move takes care of that.
            if (!over || m_hot < 0 || HitTest(cl) != m_hot) {
                KillTimer(m_hWnd, kTipTimer);
                m_tip.Hide();
                if (!over) SetHot(-1);
                return 0;
            }
            std::string tip;
            // The parent is asked for the text only while no tip is showing, not on each tick.
            if (!m_tip.Visible() && GetTipText(m_buttons[size_t(m_hot)].id, tip))
                m_tip.Show(tip, POINT{c.x + 2, c.y + 20});
        }
        return 0;
    case WM_DESTROY:
        KillTimer(m_hWnd, kTipTimer);
        m_tip.Hide();
        break;
    default: break;
    }
    return ControlBar::WindowProc(msg, wp, lp);
}

}  // namespace plat
