/*
 * Keeps a scrolling list of messages with a command line below it, and sends typed commands to
 * whoever handles them. Text enters through COutputFrame::AddLine or, as a command, through
 * WM_SHELL_COMMANDTEXT and Execute, which echoes it in the view before Dispatch passes it to the
 * main window, the application or the project window. The view stores lines newest first and
 * paints them from the bottom up, so index 0 is the latest line throughout. The same list serves
 * as command history: the Up and Down keys search it for lines that begin with a colon.
 */
#include "outpane.h"

#include <climits>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "plat/clipboard.h"
#include "plugkit/plugnotify.h"
#include "shellids.h"

using namespace plat;

namespace shell {

namespace {

constexpr const char* kViewFrameClass = "OutputViewFrame";
constexpr const char* kPrompt = "Command: ";
constexpr int kPageColumns = 8;
// A command with a path as long as this system allows.
constexpr int kEditMax = PATH_MAX + 64;

// Lines with this prefix are painted as links, blue and underlined.
bool StartsWithBackslashes(const std::string& s) { return s.size() >= 2 && s[0] == '\\' && s[1] == '\\'; }

// Compares whole strings, so a longer text that merely begins with b does not match. The casts
// matter because tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Can be called for each new pane: once the class is found, it returns early. The brush is static
// because the window class goes on using the handle after this function ends.
void RegisterViewFrameClass() {
    RegisterClassLibraryClasses();
    WNDCLASS wc;
    if (GetClassInfo(nullptr, kViewFrameClass, &wc)) return;
    static HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
    wc = WNDCLASS{};
    wc.lpfnWndProc = ClassLibraryWndProc;
    wc.hbrBackground = face;
    wc.lpszClassName = kViewFrameClass;
    RegisterClass(wc);
}

// Character height and average width of a font (16 and 8 when it cannot be measured).
void Measure(HFONT font, int* height, int* avgWidth, int* leading = nullptr) {
    *height = 16;
    *avgWidth = 8;
    if (leading) *leading = 0;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    // Without a font of its own the pane is drawn in the system fixed font, so that is what gets
    // measured as well.
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC tm;
    if (GetTextMetrics(dc, &tm)) {
        *height = tm.tmHeight;
        *avgWidth = std::max<int>(1, tm.tmAveCharWidth);
        if (leading) *leading = tm.tmExternalLeading;
    }
    // The old font goes back in before the DC is deleted, so that the caller's font is no longer
    // selected anywhere.
    SelectObject(dc, old);
    DeleteDC(dc);
}

}  // namespace

// Finds the project window through the "Project" property of the main window and does nothing when
// there is none or it has been destroyed. SendMessage returns only after the receiver has
// finished, which is why a notification on the stack will do. The receiver must copy the text if
// it needs it later.
void NotifyProjectWindow(HWND sender, int code, const char* text) {
    HWND main = GetMainHwnd();
    HWND project = main ? static_cast<HWND>(GetProp(main, "Project")) : nullptr;
    if (!project || !IsWindow(project)) return;
    PluginNotify n;
    n.window = sender;
    n.sender = SENDER_SHELL_PANES;
    n.code = code;
    n.text = text;
    ::plat::SendMessage(project, WM_NOTIFY, 0, LPARAM(&n));
}

// ---- The message view.

COutputView::COutputView() = default;

int COutputView::OnCreate(CREATESTRUCT* cs) {
    if (View::OnCreate(cs) == -1) return -1;
    RegisterCommonControls();
    // The bars are created with no size; WM_SIZE places them.
    m_hVBar = CreateWindowEx(0, kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, m_hWnd, nullptr,
                             nullptr, nullptr);
    // A view without a horizontal bar of its own can be driven by one outside it, set with
    // SetExternalScrollBar.
    if (m_bOwnHorizontal)
        m_hHBar = CreateWindowEx(0, kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, m_hWnd, nullptr,
                                 nullptr, nullptr);
    return 0;
}

int COutputView::OnMouseActivate(HWND top, UINT hit, UINT msg) {
    // The view hands the activation back: the document windows keep the active view.
    return Wnd::OnMouseActivate(top, hit, msg);
}

// The profile can shorten lines but not lengthen them past the default. The lower limit must stay
// above 3: AddText cuts off one limit's worth of text and puts a three-character mark back, so
// with a limit of 3 the rest would never shrink and its loop would not end.
void COutputView::LoadLineLimits(const std::string& section) {
    WinApp* app = GetApp();
    const int v = app ? int(app->GetProfileInt(section.c_str(), "LineMaxLength", kDefaultLineMax)) : kDefaultLineMax;
    // Three characters go to the continuation mark, and a drawn line holds 256.
    m_lineMax = std::clamp(v, kMinLineMax, kDefaultLineMax);
}

void COutputView::UpdateContextMenu(HMENU popup) {
    const UINT state = m_bSelected ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(popup, ID_PANE_COPY, MF_BYCOMMAND | state);
    EnableMenuItem(popup, ID_PANE_UNSELECT, MF_BYCOMMAND | state);
}

// With merge set, a line that begins with the whole newest line replaces it: "Loading" followed by
// "Loading 50%" leaves one entry. The replacement is never shorter than what it replaces, so
// m_longest remains right without a rescan.
void COutputView::AddLine(const std::string& line, bool merge) {
    if (merge && !m_lines.empty() && line.compare(0, m_lines.front().size(), m_lines.front()) == 0)
        m_lines.front() = line;
    else
        m_lines.push_front(line);
    m_longest = std::max(m_longest, line.size());
}

// Cuts text into pieces of at most m_lineMax characters, each later piece starting with the mark.
// With a limit of 10, a text of 25 gives lines of 10, 10, 10 and 4 characters, which carry 10, 7,
// 7 and 1 characters of the text. Empty text adds no line.
void COutputView::AddText(const std::string& text) {
    // The count and the newest line are taken before anything is added, so that the code below can
    // tell whether the list really changed.
    const size_t before = m_lines.size();
    const std::string newest = before ? m_lines.front() : std::string();
    std::string rest = text;
    const size_t max = size_t(m_lineMax);
    // The continuations of one text never stand in for each other, even when they read alike.
    bool first = true;
    while (rest.size() > max) {
        AddLine(rest.substr(0, max), first);
        first = false;
        rest = "+_ " + rest.substr(max);
    }
    if (!rest.empty()) AddLine(rest, first);
    RECT rc{};
    if (m_hWnd) GetClientRect(&rc);
    // A view with no height keeps its scroll position and just has its ranges brought up to date.
    // Otherwise new text brings the view back to the newest line and the first column.
    if (rc.bottom > 0) {
        // A repeat of the newest line, shown already, changes nothing on screen: neither the
        // pane nor its scroll bars are set and painted again for it.
        const bool unchanged =
            before && m_lines.size() == before && m_lines.front() == newest && m_hpos == 0 && m_vpos == int(before);
        m_hpos = 0;
        m_vpos = int(m_lines.size());
        if (!unchanged) Repaint();
    } else {
        UpdateRanges();
    }
}

// Unlike AddText, this leaves the horizontal position alone.
void COutputView::ScrollToNewest() {
    m_vpos = int(m_lines.size());
    UpdateRanges();
    if (m_hWnd) Invalidate();
}

void COutputView::Repaint() {
    UpdateRanges();
    if (m_hWnd) Invalidate();
}

// m_longest starts again from 0 here, the one place where it can shrink.
void COutputView::EraseAll() {
    m_lines.clear();
    m_longest = 0;
    m_vpos = m_hpos = 0;
    Repaint();
}

void COutputView::SetSelectAll(bool on) {
    m_bSelected = on;
    if (m_hWnd) Invalidate();
}

// Walks the list backwards so that the text reads from oldest to newest, with a newline before
// each line. It stops at the first line that would pass kCopyLimit, so in a long list the newest
// lines are the ones left out.
void COutputView::Copy() {
    if (!m_bSelected) return;
    std::string text;
    size_t taken = 0;
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        if (taken + it->size() > kCopyLimit) break;
        text += "\n" + *it;
        taken += it->size() + 1;
    }
    if (!OpenClipboard(m_hWnd)) return;
    // Emptying the clipboard makes this window its owner, which has to come before new data is
    // set.
    EmptyClipboard();
    const bool copied = SetClipboardText(text.c_str());
    CloseClipboard();
    if (!copied) MessageBeep(0);
}

void COutputView::FontMetrics() {
    int h = 16, w = 8, leading = 0;
    Measure(m_pane ? m_pane->m_hFont : nullptr, &h, &w, &leading);
    m_charWidth = w;
    // At least 1, because OnPaint steps upwards by this height and would never leave its loop with
    // 0.
    m_lineHeight = std::max(1, h + leading);
}

// The area left for text. An external scroll bar lies outside the view and takes nothing away.
RECT COutputView::TextRect() const {
    RECT rc{};
    if (m_hWnd) ::plat::GetClientRect(m_hWnd, &rc);
    if (m_hVBar) rc.right = std::max<LONG>(0, rc.right - GetSystemMetrics(SM_CXVSCROLL));
    if (m_hHBar) rc.bottom = std::max<LONG>(0, rc.bottom - GetSystemMetrics(SM_CYHSCROLL));
    return rc;
}

int COutputView::LineAt(int y) const {
    const RECT rc = TextRect();
    const int lh = std::max(1, m_lineHeight ? m_lineHeight : 16);
    return (rc.bottom - y) / lh + int(m_lines.size()) - m_vpos;
}

// m_vpos counts the lines, from the oldest on, down to the one in the bottom row. At the full
// count the newest line is at the bottom; with 20 lines and a position of 15 the five newest are
// hidden below. Both positions are clamped here, so other methods can set them freely and then
// call this.
void COutputView::UpdateRanges() {
    const int count = int(m_lines.size());
    m_vpos = std::clamp(m_vpos, 0, count);
    if (m_hVBar) {
        SetScrollRange(m_hVBar, 0, count, FALSE);
        SetScrollPos(m_hVBar, m_vpos, TRUE);
    }
    const RECT rc = TextRect();
    if (!m_charWidth) FontMetrics();
    // The width is an estimate, the longest line times the average character width, and the range
    // is counted in characters, not pixels.
    const bool fits = size_t(rc.right) >= m_longest * size_t(std::max(1, m_charWidth));
    const int range = fits ? 0 : int(m_longest);
    m_hpos = std::clamp(m_hpos, 0, range);
    if (m_hExternalBar) {
        SetScrollRange(m_hExternalBar, 0, range, FALSE);
        SetScrollPos(m_hExternalBar, m_hpos, TRUE);
        ::plat::EnableWindow(m_hExternalBar, range != 0);
    } else if (m_hHBar) {
        SetScrollRange(m_hHBar, 0, int(m_longest) + kPageColumns, FALSE);
        SetScrollPos(m_hHBar, m_hpos, TRUE);
    }
}

// Changes the position and leaves the limits to UpdateRanges, which Repaint calls. The thumb value
// can be used as it is, because the vertical range runs from 0 to the number of lines.
void COutputView::Scroll(bool vertical, int code, int thumb) {
    const int count = int(m_lines.size());
    if (vertical) {
        const RECT rc = TextRect();
        const int page = std::max(1, rc.bottom / std::max(1, m_lineHeight ? m_lineHeight : 16));
        switch (code) {
        case SB_LINEUP: m_vpos -= 1; break;
        case SB_LINEDOWN: m_vpos += 1; break;
        case SB_PAGEUP: m_vpos -= page; break;
        case SB_PAGEDOWN: m_vpos += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: m_vpos = thumb; break;
        case SB_TOP: m_vpos = 0; break;
        case SB_BOTTOM: m_vpos = count; break;
        // Other codes, such as the end of a scroll, change nothing and so skip the repaint.
        default: return;
        }
    } else {
        switch (code) {
        case SB_LINELEFT: m_hpos -= 1; break;
        case SB_LINERIGHT: m_hpos += 1; break;
        case SB_PAGELEFT: m_hpos -= kPageColumns; break;
        case SB_PAGERIGHT: m_hpos += kPageColumns; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: m_hpos = thumb; break;
        default: return;
        }
        m_hpos = std::max(0, m_hpos);
    }
    Repaint();
}

void COutputView::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    // Measured on first use. The loop below relies on the line height not being 0.
    if (!m_charWidth || !m_lineHeight) FontMetrics();
    UpdateRanges();
    const RECT rc = TextRect();
    const COLORREF back = m_pane ? m_pane->m_backColor : RGB(255, 255, 255);
    const COLORREF fore = m_pane ? m_pane->m_textColor : RGB(0, 0, 0);
    HBRUSH bg = CreateSolidBrush(back);
    FillRect(dc, &rc, bg);
    DeleteObject(bg);
    HFONT font = m_pane && m_pane->m_hFont ? m_pane->m_hFont : static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    // Links need an underlined copy of the current font, made anew for each paint. If the font
    // can't be described or copied, links are still blue but not underlined.
    LOGFONT ulf{};
    HFONT underlined = nullptr;
    if (GetObject(font, sizeof ulf, &ulf) == int(sizeof ulf)) {
        ulf.lfUnderline = 1;
        underlined = CreateFontIndirect(ulf);
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    // Keeps long lines, and the partly visible row at the top, out of the scroll bars.
    IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
    const int count = int(m_lines.size());
    // Text starts 5 pixels in and moves left by one average character per column: at column 3 with
    // a width of 8, x is -19.
    const int x = 5 - m_charWidth * m_hpos;
    for (int k = 0;; ++k) {
        const int y = rc.bottom - m_lineHeight * (k + 1);
        // Stops once a row lies wholly above the top edge, so a row that is cut off there is still
        // drawn.
        if (y + m_lineHeight <= 0) break;
        // Row 0 is the bottom one. With 20 lines and m_vpos at 15 it shows index 5, and each row
        // above it shows the next older line.
        const int index = count - m_vpos + k;
        if (index >= count) break;
        const std::string& line = m_lines[size_t(index)];
        const bool link = StartsWithBackslashes(line);
        SelectObject(dc, link && underlined ? underlined : font);
        if (m_bSelected) {
            SetBkMode(dc, OPAQUE);
            // Selected text is white, so on a white background the text colour serves as the
            // highlight behind it.
            SetBkColor(dc, back == RGB(255, 255, 255) ? fore : back);
            SetTextColor(dc, RGB(255, 255, 255));
        } else {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, link ? RGB(0, 0, 255) : fore);
        }
        TextOut(dc, x, y, line.c_str(), int(line.size()));
    }
    // The old font must be selected again first, because GDI can't properly delete a font that is
    // still in use by a DC.
    SelectObject(dc, oldFont);
    if (underlined) DeleteObject(underlined);
    EndPaint(m_hWnd, &ps);
}

void COutputView::OnDoubleClick(int y) {
    const int index = LineAt(y);
    const int count = int(m_lines.size());
    // An index equal to the count is let through on purpose: it is the empty row just above the
    // oldest line, and it sends a null text that clears the command line.
    if (!m_pane || index > count || index < 0) return;
    ::plat::SendMessage(m_pane->m_hWnd, WM_PANE_LINE_TO_COMMAND, WPARAM(index),
                        index < count ? LPARAM(m_lines[size_t(index)].c_str()) : 0);
    SetFocus(m_pane->m_hWnd);
}

LRESULT COutputView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE: {
        View::WindowProc(msg, wp, lp);
        RECT rc;
        GetClientRect(&rc);
        const int vb = GetSystemMetrics(SM_CXVSCROLL), hb = GetSystemMetrics(SM_CYHSCROLL);
        // The vertical bar ends above the view's own horizontal bar, if there is one, so the two
        // don't overlap in the corner.
        if (m_hVBar) ::plat::MoveWindow(m_hVBar, rc.right - vb, 0, vb, rc.bottom - (m_hHBar ? hb : 0), TRUE);
        if (m_hHBar) ::plat::MoveWindow(m_hHBar, 0, rc.bottom - hb, rc.right - vb, hb, TRUE);
        if (!m_charWidth) FontMetrics();
        UpdateRanges();
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: Scroll(msg == WM_VSCROLL, LOWORD(wp), HIWORD(wp)); return 0;
    // One line per message, however far the wheel turned. The cast to short brings back the sign,
    // which tells the direction.
    case WM_MOUSEWHEEL: Scroll(true, short(HIWORD(wp)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0); return 0;
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(&rc);
        HBRUSH bg = CreateSolidBrush(m_pane ? m_pane->m_backColor : RGB(255, 255, 255));
        FillRect(reinterpret_cast<HDC>(wp), &rc, bg);
        DeleteObject(bg);
        return 1;
    }
    case WM_LBUTTONDOWN:
        // Focus goes to the pane, whose WM_SETFOCUS hands it on to the command line, so typing
        // works after a click on the text.
        if (m_pane) SetFocus(m_pane->m_hWnd);
        return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(GET_Y_LPARAM(lp)); return 0;
    case WM_RBUTTONDOWN:
        if (m_pane) {
            // The pane expects the point in its own client coordinates, hence the way through
            // screen coordinates.
            POINT s{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(m_hWnd, &s);
            ScreenToClient(m_pane->m_hWnd, &s);
            ::plat::SendMessage(m_pane->m_hWnd, WM_RBUTTONDOWN, 0, MAKELPARAM(s.x, s.y));
        }
        return 0;
    case WM_CHAR: return 0;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case ID_PANE_ERASE_ALL: EraseAll(); return 0;
        case ID_PANE_COPY: Copy(); return 0;
        case ID_PANE_SELECT_ALL: SetSelectAll(true); return 0;
        case ID_PANE_UNSELECT: SetSelectAll(false); return 0;
        case ID_PANE_FONT:
            // The font belongs to the pane and only its measurements are cached here, so they must
            // be taken again when it changes.
            FontMetrics();
            Repaint();
            return 0;
        default: break;
        }
        break;
    default: break;
    }
    return View::WindowProc(msg, wp, lp);
}

// ---- The frame under the pane.

LRESULT COutputViewFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(&rc);
        // m_pane is used without a test in this class, so it must be set before the window gets
        // its first message.
        HBRUSH bg = CreateSolidBrush(m_pane->m_backColor);
        FillRect(reinterpret_cast<HDC>(wp), &rc, bg);
        DeleteObject(bg);
        return 1;
    }
    case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, m_pane->m_textColor);
        SetBkMode(dc, TRANSPARENT);
        // The edit control goes on using the returned brush, so the pane keeps it instead of
        // deleting it here. It retains the colour it was created with, and has to be dropped for a
        // new m_backColor to show.
        if (!m_pane->m_hBrush) m_pane->m_hBrush = CreateSolidBrush(m_pane->m_backColor);
        return LRESULT(m_pane->m_hBrush);
    }
    case WM_HSCROLL:
        // The pane's horizontal bar is a child of this frame, so its messages arrive here and are
        // passed to the view, which holds the position.
        if (COutputView* v = m_pane->View()) return ::plat::SendMessage(v->m_hWnd, msg, wp, 0);
        return 0;
    default: break;
    }
    return Wnd::WindowProc(msg, wp, lp);
}

void COutputViewFrame::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    HBRUSH bg = CreateSolidBrush(m_pane->m_backColor);
    FillRect(dc, &rc, bg);
    DeleteObject(bg);
    // LayoutHook leaves this rectangle empty when the pane is too narrow for the prompt.
    if (m_prompt.right > m_prompt.left) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, m_prompt.left, m_prompt.top, nullptr);
        LineTo(dc, m_prompt.right, m_prompt.top);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        HGDIOBJ oldFont = SelectObject(
            dc, m_pane->m_hFont ? static_cast<HGDIOBJ>(m_pane->m_hFont) : GetStockObject(SYSTEM_FIXED_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOut(dc, m_prompt.left + 5, m_prompt.top + 1, kPrompt, int(std::strlen(kPrompt)));
        SelectObject(dc, oldFont);
    }
    EndPaint(m_hWnd, &ps);
}

// ---- The command line.

bool CCommandEdit::OnKey(int vk) {
    switch (vk) {
    case VK_RETURN: {
        // Works on a copy, since Execute empties the edit control while the command is being
        // handled.
        const std::string text = GetWindowText().substr(0, kEditMax);
        if (!text.empty())
            ::plat::SendMessage(m_pane->m_hWnd, WM_SHELL_COMMANDTEXT, WPARAM(text.size()), LPARAM(text.c_str()));
        // After Enter the focus returns to the active document's view, if it has a window, so the
        // user can carry on working there.
        if (auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd()))
            if (MDIChildWnd* c = main->MDIGetActive())
                if (View* v = c->GetActiveView(); v && v->m_hWnd) SetFocus(v->m_hWnd);
        return true;
    }
    case VK_UP: ::plat::SendMessage(m_pane->m_hWnd, WM_PANE_OLDER, 0, 0); return true;
    case VK_DOWN: ::plat::SendMessage(m_pane->m_hWnd, WM_PANE_NEWER, 0, 0); return true;
    default: return false;
    }
}

// Returning TRUE consumes the key, so the edit control itself never handles Enter, Up or Down.
BOOL CCommandEdit::PreTranslateMessage(MSG* m) {
    if (m->message != WM_KEYDOWN || m->hwnd != m_hWnd) return FALSE;
    return OnKey(int(m->wParam)) ? TRUE : FALSE;
}

// ---- The pane.

COutputFrame::COutputFrame() = default;

COutputFrame::~COutputFrame() {
    // Breaks the link between the wrapper and a window that still exists, because m_edit is
    // destroyed along with the pane.
    if (m_edit.m_hWnd && IsWindow(m_edit.m_hWnd)) m_edit.Detach();
}

// The name passed in is ignored; the pane is always created as "Program Messages".
bool COutputFrame::CreatePane(FrameWnd* parent, const char*, DWORD style, CreateContext* ctx) {
    return CDockPane::CreatePane(parent, "Program Messages", style, ctx);
}

std::string COutputFrame::CommandText() const { return m_edit.m_hWnd ? m_edit.GetWindowText() : std::string(); }

void COutputFrame::SetCommandText(const std::string& text) {
    if (m_edit.m_hWnd) ::plat::SetWindowText(m_edit.m_hWnd, text.c_str());
}

// Returns a copy in reading order, oldest first, the reverse of how the view stores the lines.
std::vector<std::string> COutputFrame::Lines() const {
    std::vector<std::string> out;
    if (m_pView) out.assign(m_pView->Lines().rbegin(), m_pView->Lines().rend());
    return out;
}

void COutputFrame::AddLine(const char* text) {
    if (m_pView && text) m_pView->AddText(text);
}

void COutputFrame::PrepareContextMenu(HMENU popup) {
    CDockPane::PrepareContextMenu(popup);
    if (m_pView) m_pView->UpdateContextMenu(popup);
}

void COutputFrame::LayoutHook() {
    // Layout can be asked for before the child windows exist, and then there is nothing to place.
    if (!m_viewFrame.m_hWnd || !m_pView) return;
    int fontHeight = 16, avg = 8;
    Measure(m_hFont, &fontHeight, &avg);
    // The bottom row holds both the command line and the scroll bar, so it takes the height of the
    // taller one.
    const int h = std::max(fontHeight, GetSystemMetrics(SM_CYHSCROLL));
    RECT rc;
    GetClientRect(&rc);
    const int vw = std::max<int>(0, rc.right - 8), vh = std::max<int>(0, rc.bottom - 8);
    ::plat::MoveWindow(m_viewFrame.m_hWnd, 4, 4, vw, vh, TRUE);
    const int inset = 2 * GetSystemMetrics(SM_CXBORDER) + 4;
    const int W = std::max(0, vw - inset);
    const int mh = std::max(0, vh - h - inset);
    ::plat::MoveWindow(m_pView->m_hWnd, 0, 0, W, mh, TRUE);
    const int promptW = int(std::strlen(kPrompt)) * avg;
    int scrollW = 100;
    const int room = std::max(W - promptW, 2 * GetSystemMetrics(21));
    // The scroll bar is normally 100 wide and gets less only when the room beside the prompt is
    // smaller.
    if (room <= 100) scrollW = room;
    const int gap = GetSystemMetrics(SM_CXVSCROLL);
    const int scrollX = std::max(0, W - gap - scrollW);
    int editX = promptW + 1;
    bool prompt = true;
    // The prompt is given up when the edit would be narrower than the prompt itself. With an
    // average width of 8 the prompt takes 72; at W = 250 and a gap of 16, scrollX is 134 and the
    // edit would get 134 - 73 = 61, so it starts at 0 instead.
    if (scrollX - editX < promptW) {
        editX = 0;
        prompt = false;
    }
    ::plat::MoveWindow(m_edit.m_hWnd, editX, mh + 2, std::max(0, scrollX - editX), std::max(0, h - 2), TRUE);
    ::plat::MoveWindow(m_hScroll, scrollX, mh + 2, scrollW, GetSystemMetrics(SM_CYHSCROLL), TRUE);
    m_viewFrame.m_prompt = prompt ? RECT{0, mh, scrollX, mh + h} : RECT{};
    m_viewFrame.Invalidate();
}

void COutputFrame::Execute(const std::string& text) {
    // A single colon is not run. It opens the pane with the colon already typed and the caret
    // behind it, ready for the rest of the command.
    if (text == ":") {
        ShowPane(true, false, true);
        SetCommandText(":");
        ::plat::SendMessage(m_edit.m_hWnd, EM_SETSEL, 1, 1);
        SetFocus(m_edit.m_hWnd);
        return;
    }
    // The echo comes before Dispatch so that messages from the command appear after it. The
    // history position is reset last, so the next Up starts at the newest line.
    if (m_pView) m_pView->AddText(text);
    SetCommandText("");
    m_last = text;
    Dispatch(text);
    m_history = 0;
}

void COutputFrame::Dispatch(const std::string& text) {
    static const struct {
        const char* word;
        UINT id;
    } kWords[] = {{":new", ID_SHELL_NEW},        {":close", ID_SHELL_CLOSE},  {":save", ID_SHELL_SAVE},
                  {":saveas", ID_SHELL_SAVE_AS}, {":batch", ID_COMMAND_MODE}, {":manuals", ID_ONLINE_DOCS},
                  {":help", plat::ID_HELP},      {":unlock", ID_UNLOCK_PANES}};
    Wnd* main = GetMainWnd();
    auto route = [main](UINT id) {
        if (main) main->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    };
    // Just the first five characters are compared, as a file name may follow: ":OPEN  a.txt" opens
    // "a.txt". Without a name the command acts like ":new".
    if (text.size() >= 5 && EqualNoCase(text.substr(0, 5), ":open")) {
        // The name after the word, without the blanks before it.
        const size_t at = text.find_first_not_of(" \t", 5);
        if (at == std::string::npos)
            route(ID_SHELL_NEW);
        else if (WinApp* app = GetApp())
            app->OpenDocumentFile(text.substr(at).c_str());
        return;
    }
    // These words must match the entire text, so a word with something after it falls through to
    // the main window below.
    for (const auto& w : kWords)
        if (EqualNoCase(text, w.word)) {
            route(w.id);
            return;
        }
    // Other colon commands go to the main window as text, and text without a colon goes to the
    // project window.
    if (text[0] == ':') {
        if (main && main->m_hWnd) ::plat::SendMessage(main->m_hWnd, WM_SHELL_COMMANDTEXT, 0, LPARAM(text.c_str()));
        return;
    }
    NotifyProjectWindow(m_hWnd, 0, text.c_str());
}

// m_history is the index at which the search starts, and a higher index is older. With the lines
// ":b", "x", ":a", the first Up shows ":b" and stores 1, the second shows ":a" and stores 3, and
// the third, now at the end of the list, starts again at ":b".
void COutputFrame::ShowOlder() {
    if (!m_pView) return;
    const auto& lines = m_pView->Lines();
    const int n = int(lines.size());
    const int from = m_history == n ? 0 : m_history;
    for (int i = from; i < n; ++i)
        if (!lines[size_t(i)].empty() && lines[size_t(i)][0] == ':') {
            SetCommandText(lines[size_t(i)]);
            m_history = i + 1;
            return;
        }
}

void COutputFrame::ShowNewer() {
    if (!m_pView) return;
    const auto& lines = m_pView->Lines();
    const int n = int(lines.size());
    // Accepts just lines that begin with a colon, so plain messages in the list are passed over.
    auto take = [&](int i) {
        if (lines[size_t(i)].empty() || lines[size_t(i)][0] != ':') return false;
        SetCommandText(lines[size_t(i)]);
        m_history = i;
        return true;
    };
    // The list may have been erased since the position was stored, so it is limited to the present
    // count. If nothing newer is found, the second loop goes on from the oldest line.
    for (int i = std::min(m_history, n) - 1; i >= 0; --i)
        if (take(i)) return;
    for (int i = n - 1; i >= 0; --i)
        if (take(i)) return;
}

// The clicked line also becomes the history position, so the Up and Down keys continue from there.
void COutputFrame::LineToCommand(int index, const char* text) {
    SetCommandText(text ? text : "");
    SetFocus(m_edit.m_hWnd);
    m_history = index;
}

LRESULT COutputFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        if (CDockPane::WindowProc(msg, wp, lp) == -1) return -1;
        ExpandInDock(1, true);
        RegisterViewFrameClass();
        RegisterCommonControls();
        if (!m_viewFrame.CreateEx(WS_EX_CLIENTEDGE, kViewFrameClass, "OutputViewFrame",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER, RECT{}, m_hWnd,
                                  0))
            return -1;
        m_pView = new COutputView;
        // Set before the window is created, because the view reads the pane's colours and font
        // while handling messages.
        m_pView->SetOwningPane(this);
        if (!m_pView->CreateEx(0, kViewClass, "OutputView", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{},
                               m_viewFrame.m_hWnd, IDW_PANE_FIRST)) {
            // Cleared on failure, as the other methods take a non-null m_pView to mean a working
            // view.
            m_pView = nullptr;
            return -1;
        }
        m_pView->LoadLineLimits(m_name);
        HWND edit = CreateWindowEx(0, kEditClass, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | WS_TABSTOP, 0, 0, 0, 0,
                                   m_viewFrame.m_hWnd, nullptr, nullptr, nullptr);
        // Subclassing sends the edit's keys through CCommandEdit, which is what makes Enter and
        // the arrow keys work.
        if (!edit || !m_edit.SubclassWindow(edit)) return -1;
        ::plat::SendMessage(edit, WM_SETFONT, WPARAM(m_hFont), FALSE);
        m_hScroll = CreateWindowEx(0, kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0,
                                   m_viewFrame.m_hWnd, nullptr, nullptr, nullptr);
        if (!m_hScroll) return -1;
        // From here on UpdateRanges sets and enables this bar in place of one inside the view.
        m_pView->SetExternalScrollBar(m_hScroll);
        m_hChild = m_pView->m_hWnd;
        return 0;
    }
    case WM_SHELL_COMMANDTEXT:
        // The text is read up to its terminating null; the length in wp is not used. Execute gets
        // its own copy as a string.
        if (lp) Execute(reinterpret_cast<const char*>(lp));
        return 0;
    case WM_PANE_LINE_TO_COMMAND: LineToCommand(int(wp), reinterpret_cast<const char*>(lp)); return 0;
    case WM_PANE_OLDER: ShowOlder(); return 0;
    case WM_PANE_NEWER: ShowNewer(); return 0;
    case WM_SETFOCUS:
        if (m_edit.m_hWnd) SetFocus(m_edit.m_hWnd);
        return 0;
    default: break;
    }
    return CDockPane::WindowProc(msg, wp, lp);
}

}  // namespace shell
