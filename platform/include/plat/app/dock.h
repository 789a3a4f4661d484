#pragma once
// Docking of control bars: dock bars along the sides of a frame, the small floating frame
// that holds a bar on its own, and the dock context that drags a bar to another side or into
// a floating frame, or resizes it, drawing an outline on the screen while the mouse moves.
// A bar docked sits in a dock bar (its parent window) in rows; a floating bar sits in the dock
// bar of a floating frame, a tool window owned by the frame.
#include <vector>
#include "plat/app/frame.h"

namespace plat {

// Bar styles beyond the alignment and border bits of ids.h.
enum : DWORD {
    CBRS_FLOATING = 0x0001,
    CBRS_SIZE_FIXED = 0x0002,
    CBRS_HIDE_INPLACE = 0x0008,
    CBRS_TOOLTIPS = 0x0010,
    CBRS_FLYBY = 0x0020,
    CBRS_FLOAT_MULTI = 0x0040,
    CBRS_BORDER_3D = 0x0080,
    CBRS_BORDER_ANY = 0x0F00,
    CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM,
    CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT,
    CBRS_ALL = 0xFFFF,
};
// Modes of ControlBar::CalcDynamicLayout.
enum : DWORD {
    LM_STRETCH = 0x01,
    LM_HORZ = 0x02,
    LM_MRUWIDTH = 0x04,
    LM_HORZDOCK = 0x08,
    LM_VERTDOCK = 0x10,
    LM_LENGTHY = 0x20,
    LM_COMMIT = 0x40
};
// Hit codes of the edges a resize moves.
enum : int {
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17
};
// A window that never takes activation or focus (outlines, tool tips).
enum : DWORD { WS_EX_NOACTIVATE = 0x08000000u };

// The borders of a bar: twice the window border, on each side.
PLAT_API int BarBorderX();
PLAT_API int BarBorderY();
// The small caption of a floating frame.
PLAT_API int SmallCaptionHeight();

class PLAT_API DockBar : public ControlBar {
public:
    explicit DockBar(BOOL floating = FALSE);
    ~DockBar() override;
    // A child of `parent` (a frame, or the floating frame) with the alignment style and id.
    [[nodiscard]] BOOL Create(Wnd* parent, DWORD style, UINT id);

    // Puts the bar into this dock bar: at `screenRect` when given (the row it falls in, or a
    // new row), else in a row of its own at the end. The bar becomes a child of this bar.
    void DockControlBar(ControlBar* bar, const RECT* screenRect = nullptr);
    // Takes the bar out; a floating dock bar left empty closes its floating frame.
    BOOL RemoveControlBar(ControlBar* bar);
    int FindBar(const ControlBar* bar) const;
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    // The bars in rows; a null entry ends a row.
    std::vector<ControlBar*> m_arrBars;
    BOOL m_bFloating;
    // The space the frame's layout offers (empty outside a layout).
    RECT m_rectLayout;
    // The length along the bar that its panes may span: the layout's (or the client's) width
    // for a horizontal bar, the height for a vertical one.
    int LayoutLength() const;

    SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    BOOL IsDockBar() const override { return TRUE; }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSizeParent(LayoutRecord* lr) override;

protected:
    // Hooks of the layout for dock bars that reserve room of their own (a splitter strip):
    // where placing starts, and what is added to the total size.
    virtual void AdjustLayoutStart(POINT& start) {}
    virtual void AdjustLayoutTotal(SIZE& total, bool anyVisible) {}
    BOOL IsHorizontal() const;
    bool m_bLayoutQuery = false;
};

class PLAT_API MiniDockFrameWnd : public Wnd {
public:
    MiniDockFrameWnd();
    ~MiniDockFrameWnd() override;
    // A floating frame owned by `owner` at the screen point, for bars of the style.
    [[nodiscard]] virtual BOOL Create(FrameWnd* owner, DWORD barStyle, POINT at);
    // Sizes the frame around its bar.
    virtual void RecalcLayout();
    // The frame's borders around its bar: left, caption plus top, right, bottom; the frame's
    // own (without its caption when it has none).
    static RECT Borders();
    RECT FrameBorders() const;
    bool m_bCaption = true;
    ControlBar* Bar() const;
    FrameWnd* OwnerFrame() const { return m_pOwner; }
    // The edge under a client point (HTLEFT ...), HTCAPTION, or HTCLIENT.
    int HitTest(POINT client) const;

    DockBar m_wndDockBar;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnPaint() override;
    void PostNcDestroy() override;  // deletes the frame

protected:
    FrameWnd* m_pOwner = nullptr;
    RECT CloseBox() const;
};

// Draws a rectangle's outline on the screen with four thin windows that take no activation.
class PLAT_API DragOutline {
public:
    DragOutline() = default;
    ~DragOutline();
    DragOutline(const DragOutline&) = delete;
    DragOutline& operator=(const DragOutline&) = delete;
    // A border of `size` pixels; halftone (a grey dither) or solid white. A size of 0 removes it.
    void Draw(const RECT& r, int size, bool halftone);
    void Remove();
    const RECT& Rect() const { return m_rect; }
    bool Shown() const { return m_shown; }

private:
    HWND m_edges[4] = {};
    RECT m_rect;
    bool m_shown = false;
};

// The mouse loops that move a bar (dock or float) and resize it.
class PLAT_API DockContext {
public:
    explicit DockContext(ControlBar* bar);
    virtual ~DockContext();
    DockContext(const DockContext&) = delete;
    DockContext& operator=(const DockContext&) = delete;

    virtual void StartDrag(POINT screen);
    virtual void StartResize(int hitTest, POINT screen);
    virtual void ToggleDocking();

    // Last mouse position, last outline and how it was drawn.
    POINT m_ptLast;
    RECT m_rectLast;
    SIZE m_sizeLast;
    bool m_bDitherLast = false;
    // Candidate rectangles: docked horizontally, vertically, and the floating frame's in each.
    RECT m_rectDragHorz, m_rectDragVert, m_rectFrameDragHorz, m_rectFrameDragVert;
    ControlBar* m_pBar;
    FrameWnd* m_pDockSite;
    DWORD m_dwDockStyle = 0;      // the sides the bar may dock on
    DWORD m_dwOverDockStyle = 0;  // the style of the dock bar under the outline (0: floating)
    DWORD m_dwStyle = 0;          // the bar's alignment bits
    bool m_bFlip = false;         // Shift: the other orientation
    bool m_bForceFrame = false;   // Ctrl: never dock
    int m_nHitTest = 0;
    bool m_bDragging = false;
    // Where the bar docked and floated last.
    UINT m_uMRUDockID = 0;
    RECT m_rectMRUDockPos;
    DWORD m_dwMRUFloatStyle = 0;
    POINT m_ptMRUFloatPos;
    // While resizing: the requested and actual rectangles and the frame's.
    RECT m_rectRequestedSize, m_rectActualSize, m_rectActualFrameSize, m_rectFrameBorders;

protected:
    void InitLoop();
    void CancelLoop();
    // Reads messages with the mouse captured until the button goes up (true) or the loop is
    // cancelled (Escape, the right button, the capture lost: false).
    bool Track();
    virtual void Move(POINT screen);
    virtual void EndDrag();
    virtual void Stretch(POINT screen);
    virtual void EndResize();
    virtual void OnKey(int vk, bool down);
    // The dock bar style under the outline (0: none), and the dock bar of that style.
    virtual DWORD CanDock();
    DockBar* GetDockBar(DWORD style);
    // Redraws the outline where the candidate rectangles say.
    virtual void DrawFocusRect(bool removeRect = false);
    void DrawOutline(const RECT& r, int size, bool halftone);
    // The candidate rectangles at the bar's place, each moved to hold the point.
    void ComputeCandidates(POINT screen);
    DragOutline m_outline;
};

// A rectangle that follows the mouse, drawn on the screen with a hatched border.
class PLAT_API RectTracker {
public:
    RECT m_rect;
    POINT m_ptEnd;  // where the mouse let go
    // Moves the rectangle with the mouse (from `screen`) until the left button goes up: true;
    // Escape or the right button: false and the rectangle as it was.
    BOOL Track(HWND capture, POINT screen);
    virtual ~RectTracker() = default;

protected:
    DragOutline m_outline;
};

// What the loops above read from a mouse message: the point on the screen.
PLAT_API POINT MessageScreenPoint(const MSG& m);

}  // namespace plat
