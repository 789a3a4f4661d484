/*
 * Implements panes that dock at a side of a frame or float, with the tracking context and side
 * bars they work with. Window creation delivers WM_CREATE, which reads the pane's profile section;
 * ApplyInitialState or a later ShowPane places the pane through Dock or Float, and WM_DESTROY
 * writes the state back. A finished drag or resize ends in the same Dock and Float calls. Shared
 * flags tie this together: m_bVisible is the wanted visibility, m_bPlaced says a placement was
 * made, and m_bOwnShow marks window changes that are not the user's. A side bar reserves a
 * splitter strip while it holds an expanded pane's context.
 */
#include "dockpane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "panekit.h"

using namespace plat;

namespace shell {

namespace {

constexpr const char* kPaneClass = "BrvDockPane";
constexpr int kFaceNameMax = 31;
const COLORREF kFace = RGB(212, 208, 200);
const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kHighlight = RGB(255, 255, 255);

// Runs for each pane created, so a class that is already registered ends it early. The brush is
// static because the window class goes on using it after this returns.
void RegisterPaneClass() {
    RegisterClassLibraryClasses();
    WNDCLASS wc;
    if (GetClassInfo(nullptr, kPaneClass, &wc)) return;
    static HBRUSH face = CreateSolidBrush(kFace);
    wc = WNDCLASS{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, which WindowProc uses to switch
    // between docked and floating.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ClassLibraryWndProc;
    wc.hbrBackground = face;
    wc.lpszClassName = kPaneClass;
    RegisterClass(wc);
}

// Without an application object the result is empty, which the parsers below treat as no value, so
// callers end up with their defaults.
std::string Profile(const std::string& section, const char* key) {
    WinApp* a = GetApp();
    return a ? a->GetProfileString(section.c_str(), key, "") : std::string();
}

int ProfileInt(const std::string& section, const char* key, int def) {
    WinApp* a = GetApp();
    return a ? int(a->GetProfileInt(section.c_str(), key, def)) : def;
}

void WriteText(const std::string& section, const char* key, const std::string& value) {
    if (WinApp* a = GetApp()) a->WriteProfileString(section.c_str(), key, value.c_str());
}

void WriteInt(const std::string& section, const char* key, int value) {
    if (WinApp* a = GetApp()) a->WriteProfileInt(section.c_str(), key, value);
}

// "x,y" into a pair; false when no number is there.
bool ParsePair(const std::string& text, LONG* a, LONG* b) {
    int x = 0, y = 0;
    const int n = text.empty() ? 0 : std::sscanf(text.c_str(), "%d,%d", &x, &y);
    // On failure neither output is touched. With a single number only the first is set and the
    // second keeps what the caller put there: "40" read over 100,100 gives 40,100.
    if (n < 1) return false;
    *a = x;
    if (n >= 2) *b = y;
    return true;
}

std::string Pair(LONG a, LONG b) { return std::to_string(a) + "," + std::to_string(b); }

std::string ColourText(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// Relies on the four side ids being consecutive, 59419 to 59422. Both 0 (no side known yet) and
// ID_DOCK_FLOAT, 59423, fall outside.
bool IsPaneSide(UINT id) { return id >= ID_DOCK_TOP && id <= ID_DOCK_BOTTOM; }

}  // namespace

// Overwrites only what the text supplies, so the record must already hold a base font. The text
// -13,0,"Courier New" has its first quote at index 6 and its last at 18, which gives a face of 18
// - 6 - 1 = 11 characters. With no quote the base face stays; with no closing quote the rest of
// the text is taken.
bool ParseTextFont(const std::string& text, LOGFONT* lf) {
    int h = 0, w = 0;
    if (text.empty() || std::sscanf(text.c_str(), "%d,%d", &h, &w) < 1) return false;
    lf->lfHeight = h;
    lf->lfWidth = w;
    const size_t q = text.find('"');
    if (q != std::string::npos) {
        const size_t end = text.find('"', q + 1);
        // A longer face name than the record holds is cut.
        const std::string face =
            text.substr(q + 1, std::min(end == std::string::npos ? text.size() : end, q + 1 + kFaceNameMax) - q - 1);
        // The whole field is zeroed first, so a shorter name leaves nothing of the old one behind
        // and the copied bytes, 31 at most, are followed by a zero.
        std::memset(lf->lfFaceName, 0, sizeof lf->lfFaceName);
        std::memcpy(lf->lfFaceName, face.data(), std::min(face.size(), size_t(kFaceNameMax)));
    }
    return true;
}

// One number is enough to count as a colour: "255,128" gives 255,128,0, while text that does not
// begin with a number gives the fallback.
COLORREF ParseColour(const std::string& text, COLORREF fallback) {
    int r = 0, g = 0, b = 0;
    if (text.empty() || std::sscanf(text.c_str(), "%d,%d,%d", &r, &g, &b) < 1) return fallback;
    return RGB(r, g, b);
}

// ---- The pane.

CDockPane::CDockPane() = default;

CDockPane::~CDockPane() {
    if (m_hFont) DeleteObject(m_hFont);
    if (m_hBrush) DeleteObject(m_hBrush);
}

CDockPaneContext* CDockPane::Context() const { return static_cast<CDockPaneContext*>(m_pDockContext); }

// Null while the pane floats, has no bar, or sits in a bar of another class, so callers must test
// the result.
CDockFrame* CDockPane::DockFrame() const {
    return m_pDockBar && !m_pDockBar->m_bFloating ? dynamic_cast<CDockFrame*>(m_pDockBar) : nullptr;
}

FrameWnd* CDockPane::Site() const {
    if (FrameWnd* f = GetDockingFrame()) return f;
    return dynamic_cast<FrameWnd*>(GetMainWnd());
}

bool CDockPane::CreatePane(FrameWnd* parent, const char* title, DWORD style, CreateContext*) {
    if (!parent || !parent->m_hWnd) return false;
    RegisterPaneClass();
    // The name is also the profile section, and WM_CREATE reads the profile inside the CreateEx
    // call below, so it has to be set before that.
    m_name = title ? title : "";
    m_dwStyle = (style & CBRS_ALIGN_ANY) | CBRS_SIZE_DYNAMIC;
    m_pDockSite = parent;
    // Position messages sent during creation are ignored while this is set; otherwise they could
    // replace the m_dockAt just read from the profile.
    m_bCreating = true;
    const BOOL ok = CreateEx(0, kPaneClass, m_name.c_str(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, RECT{},
                             parent->m_hWnd, 0);
    m_bCreating = false;
    if (!ok) return false;
    parent->AddControlBar(this);
    // Context() casts this pointer without a check, so the object must be a CDockPaneContext.
    if (!m_pDockContext) m_pDockContext = new CDockPaneContext(this);
    // Every side takes the pane; the style names the side it docks at first.
    EnableDocking(CBRS_ALIGN_ANY);
    // The context starts from the position and side that LoadProfile has just read, so this must
    // follow the creation of the window.
    m_pDockContext->m_ptMRUFloatPos = m_floatAt;
    m_pDockContext->m_uMRUDockID = m_dockId;
    return true;
}

void CDockPane::DefaultFont(LOGFONT& lf) const {
    lf = LOGFONT{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = 0;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::strcpy(lf.lfFaceName, "Courier New");
}

// The default font is filled in first because ParseTextFont changes only part of it. A pane
// without a name stops there and keeps its initial field values. A pane with nothing stored starts
// docked but hidden, with both sizes a quarter of the screen each way: 480 by 270 on a 1920 by
// 1080 screen.
void CDockPane::LoadProfile() {
    DefaultFont(m_font);
    if (m_name.empty()) return;
    const std::string& s = m_name;
    const SIZE quarter{GetSystemMetrics(SM_CXSCREEN) / 4, GetSystemMetrics(SM_CYSCREEN) / 4};
    m_dockId = UINT(ProfileInt(s, "DockID", 0));
    m_bDocked = ProfileInt(s, "IsDocked", 1) != 0;
    m_bVisible = ProfileInt(s, "IsVisible", 0) != 0;
    m_nMRUWidth = ProfileInt(s, "Width", 32655);
    m_floatAt = POINT{100, 100};
    if (!ParsePair(Profile(s, "FloatAt"), &m_floatAt.x, &m_floatAt.y)) m_floatAt = POINT{100, 100};
    m_dockAt = POINT{0, 0};
    if (!ParsePair(Profile(s, "DockAt"), &m_dockAt.x, &m_dockAt.y)) m_dockAt = POINT{0, 0};
    m_dockingSize = quarter;
    if (!ParsePair(Profile(s, "DockingSize"), &m_dockingSize.cx, &m_dockingSize.cy)) m_dockingSize = quarter;
    m_floatingSize = quarter;
    if (!ParsePair(Profile(s, "FloatingSize"), &m_floatingSize.cx, &m_floatingSize.cy)) m_floatingSize = quarter;
    m_backColor = ParseColour(Profile(s, "ColorBackground"), RGB(255, 255, 255));
    m_textColor = ParseColour(Profile(s, "ColorText"), RGB(0, 0, 0));
    ParseTextFont(Profile(s, "TextFont"), &m_font);
}

void CDockPane::SaveProfile() {
    if (m_name.empty()) return;
    const std::string& s = m_name;
    const CDockPaneContext* ctx = Context();
    // Moves of a floating pane are not recorded by OnWindowPosChanged, so the position is taken
    // here from the window around the bar. That window must still exist, which is why saving comes
    // first in WM_DESTROY.
    if (IsFloating())
        if (Wnd* mini = m_pDockBar->GetParent()) {
            RECT r;
            mini->GetWindowRect(&r);
            m_floatAt = POINT{r.left, r.top};
        }
    WriteInt(s, "DockID", int(m_dockId));
    WriteInt(s, "IsDocked", m_bDocked ? 1 : 0);
    WriteInt(s, "IsVisible", m_bVisible ? 1 : 0);
    WriteText(s, "FloatAt", Pair(m_floatAt.x, m_floatAt.y));
    WriteText(s, "FloatingSize", Pair(m_floatingSize.cx, m_floatingSize.cy));
    // The context's rectangle is the one Dock and EndDrag keep up to date; m_dockAt serves only
    // when there is no context.
    const RECT dock = ctx ? ctx->m_rectMRUDockPos : RECT{m_dockAt.x, m_dockAt.y, 0, 0};
    WriteText(s, "DockAt", Pair(dock.left, dock.top));
    WriteText(s, "DockingSize", Pair(m_dockingSize.cx, m_dockingSize.cy));
}

void CDockPane::SaveFontAndColours() {
    if (m_name.empty()) return;
    WriteText(m_name, "ColorText", ColourText(m_textColor));
    WriteText(m_name, "ColorBackground", ColourText(m_backColor));
    // Written in the form ParseTextFont reads. Only height, width and face are kept; the other
    // font fields come from DefaultFont at the next load.
    WriteText(
        m_name, "TextFont",
        std::to_string(m_font.lfHeight) + "," + std::to_string(m_font.lfWidth) + ",\"" + m_font.lfFaceName + "\"");
}

// The new font is made before the old one is given up, so a failed creation leaves both m_font and
// m_hFont as they were. The pane owns m_hFont and deletes it here or in the destructor.
void CDockPane::SetTextFont(const LOGFONT& lf) {
    HFONT f = CreateFontIndirect(lf);
    if (!f) return;
    m_font = lf;
    if (m_hFont) DeleteObject(m_hFont);
    m_hFont = f;
    if (m_hWnd) SendMessage(WM_SETFONT, WPARAM(m_hFont), TRUE);
}

// The first match wins in the order top, bottom, left, right, so a style that allows several sides
// still gives one. No alignment bit gives 0, which Dock turns into the bottom side.
UINT CDockPane::SideFromStyle(DWORD style) {
    if (style & CBRS_ALIGN_TOP) return ID_DOCK_TOP;
    if (style & CBRS_ALIGN_BOTTOM) return ID_DOCK_BOTTOM;
    if (style & CBRS_ALIGN_LEFT) return ID_DOCK_LEFT;
    if (style & CBRS_ALIGN_RIGHT) return ID_DOCK_RIGHT;
    return 0;
}

// A hidden pane is only hidden, not placed: m_bPlaced stays false, and the first ShowPane that
// shows it does the docking or floating.
void CDockPane::ApplyInitialState(DWORD style, FrameWnd* frame) {
    if (!m_bVisible) {
        m_bOwnShow = true;
        ShowWindow(SW_HIDE);
        m_bOwnShow = false;
    } else if (m_bDocked) {
        Dock(frame, nullptr, nullptr);
    } else {
        Float(frame, style);
    }
}

void CDockPane::PlaceWithExpansion() {
    // The wish to be expanded must be stored before Dock, whose own ExpandInDock call passes store
    // as false and acts only on a wish already recorded.
    ExpandInDock(1, true);
    if (m_bDocked)
        Dock(Site(), nullptr, nullptr);
    else
        Float(Site(), CBRS_SIZE_DYNAMIC);
}

// m_bExpanded is the lasting wish, and the dock frame's pointer is the present state. With store
// false, a value of 0 clears the frame's pointer but keeps the wish, so a later value of 1 expands
// the pane again. The result is the wish, not whether a frame took the pane.
int CDockPane::ExpandInDock(int value, bool store) {
    if (store) m_bExpanded = value != 0;
    if (CDockFrame* f = DockFrame()) f->SetExpandedPane(value && m_bExpanded ? Context() : nullptr);
    return m_bExpanded ? 1 : 0;
}

// With record false the change is temporary and m_bVisible keeps the user's choice. A pane not yet
// placed is shown through Dock or Float, which call back here once m_bPlaced is set. Both return
// at once when m_bVisible is false, so the first show of a hidden pane needs record true.
void CDockPane::ShowPane(bool show, bool delay, bool record) {
    if (record) m_bVisible = show;
    FrameWnd* frame = Site();
    if (!frame || !m_hWnd) return;
    if (!show || m_bPlaced) {
        m_bOwnShow = true;
        frame->ShowControlBar(this, show ? TRUE : FALSE, delay ? TRUE : FALSE);
        m_bOwnShow = false;
        if (show && IsFloating())
            if (Wnd* mini = m_pDockBar->GetParent()) mini->ModifyStyle(0, WS_CLIPCHILDREN);
        return;
    }
    if (m_bDocked)
        Dock(frame, nullptr, nullptr);
    else
        Float(frame, m_dwDockStyle);
}

// A placed pane asked for visibility just flips between shown and hidden. Otherwise the pane docks
// when docking is asked for and it is not docked yet, and floats in the remaining cases.
void CDockPane::ToggleVisibilityOrDocking(bool visibility, bool docking) {
    FrameWnd* frame = Site();
    if (visibility && m_bPlaced) {
        ShowPane(!IsWindowVisible(), false, true);
        return;
    }
    if (docking && !m_bDocked)
        Dock(frame, nullptr, nullptr, true);
    else
        Float(frame, m_dwDockStyle);
}

void CDockPane::Dock(FrameWnd* frame, CDockFrame* target, const RECT* rect, bool fromToggle) {
    if (!m_bVisible || !frame) return;
    // Must be set before the ShowPane(true, ...) call below, which would otherwise call Dock again
    // without end.
    m_bPlaced = true;
    RECT r{};
    if (!rect && fromToggle) {
        // The toggles dock back where the pane was.
        RECT c;
        GetClientRect(&c);
        // Float sets m_dockId to ID_DOCK_FLOAT, which is not a side, so a pane coming back from
        // floating uses m_lastSide. If it has not docked in this run, the side comes from its
        // style.
        const UINT side = IsPaneSide(m_dockId)     ? m_dockId
                          : IsPaneSide(m_lastSide) ? m_lastSide
                                                   : SideFromStyle(m_dwStyle);
        auto* db = dynamic_cast<CDockFrame*>(frame->GetControlBar(side));
        if (db && c.right > 0 && c.bottom > 0) {
            POINT tl = m_dockAt;
            // m_dockAt is kept in the bar's client coordinates, while the rectangle handed on is
            // in screen coordinates.
            ClientToScreen(db->m_hWnd, &tl);
            r = RECT{tl.x, tl.y, tl.x + c.right, tl.y + c.bottom};
            rect = &r;
        }
    }
    if (target) {
        // Hidden without recording, because the pane is only changing place. If m_bVisible were
        // cleared here, the pane would count as hidden in layout while it is being docked.
        if (IsFloating() || m_dockId != UINT(target->GetDlgCtrlID())) ShowPane(false, true, false);
        // The pane fills its side from the side's start: where along the side it was let go
        // chooses only the side, never an offset that would leave a gap and push it past the end.
        RECT at{};
        if (rect) {
            at = *rect;
            RECT side{};
            ::plat::GetWindowRect(target->m_hWnd, &side);
            // Only the offset along the side is dropped; the length and the position across it
            // stay. With a horizontal side starting at x = 0, a pane let go at 300 to 500 is
            // passed on as 0 to 200.
            if (target->m_dwStyle & CBRS_ORIENT_HORZ)
                at = RECT{side.left, at.top, side.left + at.width(), at.bottom};
            else
                at = RECT{at.left, side.top, at.right, side.top + at.height()};
            rect = &at;
        }
        frame->DockControlBar(this, target, rect);
    } else {
        // Back to its last side; the first time, to the side its style names.
        const UINT side = IsPaneSide(m_dockId)     ? m_dockId
                          : IsPaneSide(m_lastSide) ? m_lastSide
                                                   : SideFromStyle(m_dwStyle & CBRS_ALIGN_ANY);
        frame->DockControlBar(this, side ? side : UINT(ID_DOCK_BOTTOM), rect);
        if (!frame->IsWindowVisible()) frame->ShowWindow(SW_SHOW);
    }
    // Read back from the bar the pane is really in, whichever branch docked it.
    if (m_pDockBar) m_dockId = UINT(m_pDockBar->GetDlgCtrlID());
    m_bDocked = true;
    // Needs the pane to be inside its new bar already, since DockFrame() looks there for the frame
    // to expand in.
    ExpandInDock(1, false);
    ShowPane(true, true, true);
    frame->RecalcLayout();
    if (m_pDockBar) {
        RECT wr;
        // Measured after RecalcLayout, so what is remembered is the place the layout gave the
        // pane, not the rectangle asked for.
        GetWindowRect(&wr);
        POINT tl{wr.left, wr.top};
        ScreenToClient(m_pDockBar->m_hWnd, &tl);
        m_dockAt = tl;
        if (IsPaneSide(m_dockId)) {
            m_lastSide = m_dockId;
            if (CDockPaneContext* ctx = Context()) {
                ctx->m_uMRUDockID = m_dockId;
                ctx->m_rectMRUDockPos = RECT{tl.x, tl.y, tl.x + wr.right - wr.left, tl.y + wr.bottom - wr.top};
            }
        }
    }
}

void CDockPane::Float(FrameWnd* frame, DWORD style) {
    if (!m_bVisible || !frame) return;
    m_bPlaced = true;
    // Worked out first because m_bDocked is cleared and the bar changes further down, yet the last
    // line still needs to know whether a side lost a pane.
    const bool wasDocked = m_bDocked && m_pDockBar && !m_pDockBar->m_bFloating;
    if (wasDocked && m_dockId) {
        // Must come while the pane is still in its side: once it floats, DockFrame() is null and
        // the old frame would keep pointing at this pane's context.
        ExpandInDock(0, false);
        ShowPane(false, true, true);
        // The recorded hide above cleared the flag. It is put back before floating, since
        // CalcFixedLayout answers 0 by 0 for a pane that is not wanted visible.
        m_bVisible = true;
    }
    m_bDocked = false;
    // A style without an alignment bit is given top, so the floating bar has an orientation.
    frame->FloatControlBar(this, m_floatAt, (style & CBRS_ALIGN_ANY) ? style : (style | CBRS_ALIGN_TOP));
    m_dockId = ID_DOCK_FLOAT;
    ShowPane(true, true, true);
    if (wasDocked) frame->RecalcLayout();
}

BOOL CDockPane::DestroyWindow() {
    // The window hides as it goes: not the user's choice.
    m_bOwnShow = true;
    // The profile is saved by WM_DESTROY during this call, so m_bVisible must still hold the
    // user's choice at that point.
    return ControlBar::DestroyWindow();
}

// WM_SIZE leads here, so a LayoutHook that resizes the pane would come back in; the flag makes the
// nested call return at once.
void CDockPane::GuardedLayout() {
    if (m_bInLayout) return;
    m_bInLayout = true;
    LayoutHook();
    m_bInLayout = false;
}

void CDockPane::PrepareContextMenu(HMENU popup) {
    CheckMenuItem(popup, ID_PANE_DOCKING, MF_BYCOMMAND | (m_bDocked && !IsFloating() ? MF_CHECKED : MF_UNCHECKED));
}

// Stretches a docked pane along its side and keeps its thickness: 180 by 120 in a horizontal bar
// with a layout length of 900 becomes 900 by 120. When the bar has no length yet, the default size
// stands in. A floating pane's size is returned unchanged.
SIZE CDockPane::DockedExtent(SIZE s) const {
    const DockBar* db = m_pDockBar;
    if (!db || db->m_bFloating) return s;
    const bool horz = (db->m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    const int along = db->LayoutLength();
    if (horz)
        s.cx = along > 0 ? along : m_defaultSize.cx;
    else
        s.cy = along > 0 ? along : m_defaultSize.cy;
    return s;
}

// A length of -1 asks for the present size, 0 for the stored size, and another value replaces one
// dimension: the height with LM_LENGTHY, otherwise the width. A stored 200 by 150 with length 90
// and LM_LENGTHY gives 200 by 90. LM_COMMIT keeps the result as the docked or floating size, by
// where the pane is now.
SIZE CDockPane::SizeForLength(int length, DWORD mode) {
    const bool docked = m_pDockBar && !m_pDockBar->m_bFloating;
    SIZE s = (mode & LM_STRETCH) ? m_floatingSize : m_dockingSize;
    if (length == -1) {
        s = DockedExtent(docked ? m_dockingSize : m_floatingSize);
    } else if (length != 0) {
        if (mode & LM_LENGTHY)
            s.cy = length;
        else
            s.cx = length;
    }
    if (mode & LM_COMMIT) (docked ? m_dockingSize : m_floatingSize) = s;
    return s;
}

SIZE CDockPane::CalcFixedLayout(BOOL, BOOL) {
    // A pane not wanted visible takes no room. If its window is still showing it is hidden here,
    // marked as the pane's own doing so that it is not taken for a user's choice.
    if (!m_bVisible) {
        if (m_hWnd && (GetStyle() & WS_VISIBLE)) {
            m_bOwnShow = true;
            ShowWindow(SW_HIDE);
            m_bOwnShow = false;
        }
        return SIZE{0, 0};
    }
    const bool docked = m_pDockBar && !m_pDockBar->m_bFloating;
    return DockedExtent(docked ? m_dockingSize : m_floatingSize);
}

SIZE CDockPane::CalcDynamicLayout(int length, DWORD mode) {
    // Only a plain docked query goes on to CalcFixedLayout, which gives hidden panes no room. A
    // given length, a commit or a query about the last used width is answered by SizeForLength,
    // which does not look at visibility.
    if (length != -1 || (mode & (LM_MRUWIDTH | LM_COMMIT)) || !(mode & (LM_HORZDOCK | LM_VERTDOCK)))
        return SizeForLength(length, mode);
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZDOCK) != 0);
}

BOOL CDockPane::IsVisible() const {
    // After placement the answer is the wanted state, not the window's, so a pane hidden briefly
    // while it moves still counts as visible.
    if (m_bPlaced) return m_bVisible ? TRUE : FALSE;
    return ControlBar::IsVisible();
}

bool CDockPane::DragStartsAt(POINT client) const {
    if (!m_hChild || !IsWindow(m_hChild)) return true;
    RECT r;
    ::plat::GetWindowRect(m_hChild, &r);
    POINT s = client;
    ClientToScreen(m_hWnd, &s);
    // The right and bottom edges are outside the child: with a child from x = 10 to 110, a point
    // at 110 can start a drag and one at 109 cannot.
    return !(s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom);
}

void CDockPane::ContextMenu(POINT screen) {
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(m_hChild ? IDR_PANE_MENU : IDR_PANE_MENU_NOCHILD));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) return;
    PrepareContextMenu(popup);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
}

// The dialog edits a copy, so cancelling leaves m_font alone. With save set the current values are
// written either way, and the child is sent the font and then ID_PANE_FONT in both cases.
bool CDockPane::ChooseTextFont(bool save) {
    LOGFONT lf = m_font;
    CHOOSEFONT cf;
    cf.hwndOwner = m_hWnd;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = m_textColor;
    const bool ok = ChooseFont(&cf) != 0;
    if (ok) {
        SetTextFont(lf);
        m_textColor = cf.rgbColors;
    }
    if (save) SaveFontAndColours();
    if (m_hChild && IsWindow(m_hChild)) {
        ::plat::SendMessage(m_hChild, WM_SETFONT, WPARAM(m_hFont), FALSE);
        ::plat::SendMessage(m_hChild, WM_COMMAND, ID_PANE_FONT, 0);
        InvalidateRect(m_hChild, nullptr, TRUE);
    }
    Invalidate();
    return ok;
}

bool CDockPane::ChooseBackColour(bool save) {
    // Static, so the custom colours are shared by all panes and last as long as the process.
    static COLORREF custom[16] = {};
    CHOOSECOLOR cc;
    cc.hwndOwner = m_hWnd;
    cc.rgbResult = m_backColor;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    const bool ok = ChooseColor(&cc) != 0;
    if (ok) {
        m_backColor = cc.rgbResult;
        if (m_hBrush) DeleteObject(m_hBrush);
        // Cleared so that the destructor does not delete the same brush again.
        m_hBrush = nullptr;
    }
    if (save && !m_name.empty()) WriteText(m_name, "ColorBackground", ColourText(m_backColor));
    if (m_hChild && IsWindow(m_hChild)) InvalidateRect(m_hChild, nullptr, TRUE);
    Invalidate();
    return ok;
}

void CDockPane::OnPaneCommand(UINT id) {
    switch (id) {
    case ID_PANE_FONT: ChooseTextFont(true); break;
    case ID_PANE_COLOR: ChooseBackColour(true); break;
    case ID_PANE_SELECT_ALL:
    case ID_PANE_UNSELECT:
    case ID_PANE_COPY:
        if (m_hChild) ::plat::SendMessage(m_hChild, WM_COMMAND, id, 0);
        break;
    case ID_PANE_CLEAR:
        // The child gets a different id from the one on the menu: ID_PANE_CLEAR is passed on as
        // ID_PANE_ERASE_ALL.
        if (m_hChild) ::plat::SendMessage(m_hChild, WM_COMMAND, ID_PANE_ERASE_ALL, 0);
        break;
    case ID_PANE_DOCKING: ToggleVisibilityOrDocking(false, IsFloating() != 0); break;
    case ID_PANE_HIDE: ShowPane(false, false, true); break;
    default: break;
    }
}

void CDockPane::OnWindowPosChanged(const WINDOWPOS& wp) {
    if (m_bCreating) return;
    if (IsFloating()) {
        // The floating frame's close box hides the pane: the user's choice, kept.
        if ((wp.flags & SWP_HIDEWINDOW) && m_bVisible && !m_bOwnShow) {
            m_bVisible = false;
            if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, WM_NCACTIVATE, 0, 0);
        } else if ((wp.flags & SWP_SHOWWINDOW) && !m_bOwnShow) {
            m_bVisible = true;
        }
        return;
    }
    // For a child window these coordinates are relative to the parent's client area, the same ones
    // Dock stores in m_dockAt.
    if (m_pDockBar && !(wp.flags & SWP_NOMOVE)) m_dockAt = POINT{wp.x, wp.y};
}

LRESULT CDockPane::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        // The base class goes first and can refuse the window with -1. The font is created only
        // after LoadProfile has filled m_font.
        if (ControlBar::WindowProc(msg, wp, lp) == -1) return -1;
        LoadProfile();
        SetTextFont(m_font);
        return 0;
    case WM_DESTROY:
        SaveProfile();
        m_bOwnShow = true;
        ShowWindow(SW_HIDE);
        m_bOwnShow = false;
        break;
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(&rc);
        HBRUSH face = CreateSolidBrush(kFace);
        FillRect(reinterpret_cast<HDC>(wp), &rc, face);
        DeleteObject(face);
        if (m_hChild && IsWindow(m_hChild)) InvalidateRect(m_hChild, nullptr, TRUE);
        return 1;
    }
    case WM_SIZE:
        // The base class handles the new size before the layout hook runs.
        ControlBar::WindowProc(msg, wp, lp);
        GuardedLayout();
        return 0;
    case WM_WINDOWPOSCHANGED:
        if (lp) OnWindowPosChanged(*reinterpret_cast<const WINDOWPOS*>(lp));
        break;
    case WM_LBUTTONDBLCLK:
        if (!DragStartsAt(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) break;
        ToggleVisibilityOrDocking(false, IsFloating() != 0);
        return 0;
    case WM_RBUTTONDOWN: {
        POINT s{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ClientToScreen(m_hWnd, &s);
        ContextMenu(s);
        return 0;
    }
    case WM_COMMAND:
        // A menu choice arrives with a zero lParam; a notification from a control carries its
        // window handle and goes on to the base class.
        if (lp == 0) {
            OnPaneCommand(LOWORD(wp));
            return 0;
        }
        break;
    default: break;
    }
    return ControlBar::WindowProc(msg, wp, lp);
}

// ---- The tracking context.

CDockPaneContext::CDockPaneContext(CDockPane* pane) : DockContext(pane) {}

void CDockPaneContext::ToggleDocking() { Pane()->ToggleVisibilityOrDocking(false, Pane()->IsFloating() != 0); }

// Draws one of three outlines: the real frame while resizing, a thin line along the whole side
// when over a dock, or the floating frame otherwise.
void CDockPaneContext::DrawFocusRect(bool removeRect) {
    if (removeRect) {
        m_outline.Remove();
        return;
    }
    const int thin = GetSystemMetrics(SM_CXFRAME) - 1;
    if (!m_bDragging) {
        DrawOutline(m_rectActualFrameSize, thin, true);
        return;
    }
    if (m_dwOverDockStyle) {
        // Docked: the side's whole length, in white.
        RECT r = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert;
        if (FrameWnd* owner = m_pDockSite) {
            RECT o;
            owner->GetWindowRect(&o);
            if (m_dwOverDockStyle & CBRS_ORIENT_HORZ) {
                r.left = o.left;
                r.right = o.right;
            } else {
                RECT t, b;
                HWND top = owner->GetDlgItem(int(ID_DOCK_TOP)), bottom = owner->GetDlgItem(int(ID_DOCK_BOTTOM));
                // A left or right side reaches only between the top and bottom bars. With a top
                // bar ending at 60 and a bottom bar starting at 640, the outline runs from 60 to
                // 640, then 61 to 639 after the one pixel inset. A missing bar leaves the frame's
                // own edge.
                r.top = top && ::plat::GetWindowRect(top, &t) ? t.bottom : o.top;
                r.bottom = bottom && ::plat::GetWindowRect(bottom, &b) ? b.top : o.bottom;
            }
        }
        r.left += 1;
        r.top += 1;
        r.right -= 1;
        r.bottom -= 1;
        DrawOutline(r, 1, false);
        return;
    }
    const bool horzFrame = ((m_dwStyle & CBRS_ORIENT_HORZ) != 0) != m_bFlip;
    const RECT& f = horzFrame ? m_rectFrameDragHorz : m_rectFrameDragVert;
    Pane()->m_floatAt = POINT{f.left, f.top};
    DrawOutline(f, thin, true);
}

void CDockPaneContext::EndDrag() {
    CDockPane* pane = Pane();
    FrameWnd* frame = m_pDockSite;
    if (!frame) return;
    if (m_dwOverDockStyle) {
        auto* target = dynamic_cast<CDockFrame*>(GetDockBar(m_dwOverDockStyle));
        if (!target) return;
        const RECT r = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert;
        const UINT id = UINT(target->GetDlgCtrlID());
        const UINT before = m_uMRUDockID;
        if (IsPaneSide(id)) {
            m_uMRUDockID = id;
            POINT tl{r.left, r.top};
            ScreenToClient(target->m_hWnd, &tl);
            m_rectMRUDockPos = RECT{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
        }
        // When the pane moves from one side to another, the old side must let go of it while it is
        // still there. The hide is not recorded, since Dock returns at once if m_bVisible is
        // false.
        if (pane->m_bDocked && !pane->IsFloating() && before != m_uMRUDockID) {
            pane->ExpandInDock(0, false);
            pane->ShowPane(false, true, false);
        }
        pane->Dock(frame, target, &r);
        return;
    }
    const bool horz = (pane->GetBarStyle() & CBRS_SIZE_DYNAMIC) || (((m_dwStyle & CBRS_ORIENT_HORZ) != 0) != m_bFlip);
    const RECT& f = horz ? m_rectFrameDragHorz : m_rectFrameDragVert;
    m_dwMRUFloatStyle = (horz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT) | (m_dwDockStyle & CBRS_FLOAT_MULTI);
    m_ptMRUFloatPos = POINT{f.left, f.top};
    // Float places the pane at m_floatAt, so the drop position has to be stored first.
    pane->m_floatAt = m_ptMRUFloatPos;
    pane->Float(frame, m_dwMRUFloatStyle);
}

void CDockPaneContext::EndResize() {
    CDockPane* pane = Pane();
    FrameWnd* frame = m_pDockSite;
    if (!frame) return;
    const RECT& a = m_rectActualSize;
    if (pane->IsFloating()) {
        // A floating pane keeps both new dimensions and the frame's corner, and Float then applies
        // them.
        pane->m_floatingSize = SIZE{a.width(), a.height()};
        pane->m_floatAt = POINT{m_rectActualFrameSize.left, m_rectActualFrameSize.top};
        pane->Float(frame, CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC | (m_dwDockStyle & CBRS_FLOAT_MULTI));
        return;
    }
    CDockFrame* dock = pane->DockFrame();
    if (!dock) return;
    const bool sideways = (dock->m_dwStyle & CBRS_ORIENT_VERT) != 0;
    // Only the thickness of a docked pane can change, as its length comes from the side. A left
    // pane dragged to a width of 20 gets 32, the minimum, and its stored height is untouched.
    const int length = std::max(kMinDockedExtent, int(sideways ? a.width() : a.height()));
    if (sideways)
        pane->m_dockingSize.cx = length;
    else
        pane->m_dockingSize.cy = length;
    pane->Dock(frame, dock, &a);
}

// ---- The dock frame.

bool CDockFrame::CreateFrame(FrameWnd* parent, const char* title, DWORD style, UINT id) {
    if (!Create(parent,
                (style & 0xFFFF) | CBRS_SIZE_DYNAMIC | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, id))
        return false;
    SetWindowText(title ? title : "DockFrame");
    return true;
}

// The frame only points at the context and does not own it. Passing null means no expanded pane
// and so no splitter strip. The bars are shown again only when a different context comes in and
// the frame itself is visible.
CDockPaneContext* CDockFrame::SetExpandedPane(CDockPaneContext* ctx) {
    CDockPaneContext* old = m_expanded;
    m_expanded = ctx;
    if (ctx && ctx != old && IsWindowVisible())
        for (ControlBar* b : m_arrBars)
            if (b && b->m_hWnd && b->IsVisible()) b->ShowWindow(SW_SHOWNA);  // a hidden pane stays hidden
    return old;
}

// The edge that can be dragged is the one facing the middle of the main frame: a top bar is
// resized by its bottom edge, a right bar by its left.
int CDockFrame::ResizeHitCode() const {
    switch (GetDlgCtrlID()) {
    case ID_DOCK_TOP: return HTBOTTOM;
    case ID_DOCK_BOTTOM: return HTTOP;
    case ID_DOCK_LEFT: return HTRIGHT;
    default: return HTLEFT;
    }
}

// Right and bottom bars have the strip at their near edge, so their panes start 5 pixels in. Top
// and left bars have it at the far edge, where AdjustLayoutTotal adds the room instead. The two
// must agree with the rectangles set in OnSizeChanged.
void CDockFrame::AdjustLayoutStart(POINT& start) {
    if (!m_expanded) return;
    if (GetDlgCtrlID() == ID_DOCK_RIGHT) start.x = kSplitter;
    if (GetDlgCtrlID() == ID_DOCK_BOTTOM) start.y = kSplitter;
}

void CDockFrame::AdjustLayoutTotal(SIZE& total, bool anyVisible) {
    if (!m_expanded || !anyVisible) return;
    if (GetDlgCtrlID() == ID_DOCK_TOP) total.cy += kSplitter;
    if (GetDlgCtrlID() == ID_DOCK_LEFT) total.cx += kSplitter;
}

void CDockFrame::OnSizeChanged() {
    // The last docked visible pane that asks to be expanded is the expanded one.
    for (ControlBar* b : std::vector<ControlBar*>(m_arrBars))
        if (auto* p = dynamic_cast<CDockPane*>(b); p && p->IsVisible() && p->m_bDocked) p->ExpandInDock(1, false);
    RECT rc;
    GetClientRect(&rc);
    if (!m_expanded) {
        // An empty rectangle tells PaintBackground that there is no strip to draw.
        m_splitter = RECT{};
        return;
    }
    // The strip lies along the inner edge, inside the client area: a left bar 205 wide has it from
    // x = 200 to 205.
    switch (GetDlgCtrlID()) {
    case ID_DOCK_TOP: m_splitter = RECT{rc.left, rc.bottom - kSplitter, rc.right, rc.bottom}; break;
    case ID_DOCK_BOTTOM: m_splitter = RECT{rc.left, rc.top, rc.right, rc.top + kSplitter}; break;
    case ID_DOCK_LEFT: m_splitter = RECT{rc.right - kSplitter, rc.top, rc.right, rc.bottom}; break;
    default: m_splitter = RECT{rc.left, rc.top, rc.left + kSplitter, rc.bottom}; break;
    }
    // The expanded pane spans the side through its docked extent; its docking size keeps the
    // other dimension, so a pane moved to another side keeps its own width or height there.
}

void CDockFrame::PaintBackground(HDC dc) {
    RECT rc;
    GetClientRect(&rc);
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc, &rc, face);
    DeleteObject(face);
    if (m_splitter.right <= m_splitter.left) return;
    const int id = GetDlgCtrlID();
    const bool outer = id == ID_DOCK_TOP || id == ID_DOCK_LEFT;
    Draw3dRect(dc, m_splitter, kHighlight, outer ? kFace : kShadow);
}

LRESULT CDockFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        if (DockBar::WindowProc(msg, wp, lp) == -1) return -1;
        ModifyStyle(0, WS_CLIPCHILDREN | WS_BORDER);
        SetWindowText("DockFrame");
        return 0;
    case WM_SIZE:
        DockBar::WindowProc(msg, wp, lp);
        // Runs after the base class has handled the size, and before Invalidate so that the
        // repaint uses the new strip.
        OnSizeChanged();
        Invalidate();
        return 0;
    case WM_ERASEBKGND: PaintBackground(reinterpret_cast<HDC>(wp)); return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        PaintBackground(dc);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // No test against m_splitter is made: a press that reaches the bar itself starts a resize
        // as long as a pane is expanded. The point is turned into screen coordinates for the
        // tracker.
        if (m_expanded) {
            POINT s{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(m_hWnd, &s);
            m_expanded->StartResize(ResizeHitCode(), s);
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (!IsCustomizingToolPane(-1)) DisplayToolBarPopup(this);
        return 0;
    case WM_COMMAND:
        // The pane menu's choices are the main frame's commands.
        if (FrameWnd* f = GetDockingFrame()) return f->SendMessage(msg, wp, lp);
        break;
    default: break;
    }
    return DockBar::WindowProc(msg, wp, lp);
}

}  // namespace shell
