// Tool panes: their window, button list and images, placement, editing while customising,
// mouse handling, and their profile section.
#include "toolpane.h"

#include <algorithm>
#include <cstdio>

#include "panedlgs.h"
#include "panekit.h"
#include "plugkit/plugmsg.h"
#include "toolmgr.h"

using namespace plat;

namespace panes {

namespace {

// Parallel to kSideAlign: entry i of both names the same side. Their order is also the order of
// preference in FirstAllowedSide, so change the two together.
constexpr UINT kStandardSide[] = {IDW_DOCKBAR_TOP, IDW_DOCKBAR_BOTTOM, IDW_DOCKBAR_LEFT, IDW_DOCKBAR_RIGHT};
constexpr DWORD kSideAlign[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
constexpr unsigned kFirstFrameCommand = 57344;

// Relies on the left and right dock bar ids lying between the top and bottom ones. The floating
// dock bar's id falls outside, so a pane saved as floating fails this test.
bool IsSideId(UINT id) { return id >= IDW_DOCKBAR_TOP && id <= IDW_DOCKBAR_BOTTOM; }

UINT FirstAllowedSide(DWORD dockStyle) {
    for (int i = 0; i < 4; ++i)
        if (dockStyle & kSideAlign[i]) return kStandardSide[i];
    return IDW_DOCKBAR_TOP;
}

// The text travels as a raw pointer. That works because SendMessage returns after the window has
// handled it; a posted message would outlive the string.
void ShellText(const std::string& text) {
    if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, WM_SETMESSAGESTRING, 0, LPARAM(text.c_str()));
}

// Resource ids are 16 bits wide, so the upper half of a command number is cut off before the
// lookup, as in BuildImages.
bool HasBitmap(HMODULE module, unsigned id) {
    return FindResourceData(module, MAKEINTRESOURCE(id & 0xFFFF), ResourceKind::Bitmap) != nullptr;
}

bool Customizing() { return Kit().customizing != 0; }

FrameWnd* MainFrame() { return dynamic_cast<FrameWnd*>(GetMainWnd()); }

// Fields that cannot be read keep the fallback's value, and `read` tells how many were found. With
// fallback 0,24 the text "15" gives 15,24 and read 1, while "15,40" gives 15,40 and read 2.
// sscanf's negative end-of-input result is reported as 0.
POINT ParsePoint(const std::string& text, POINT fallback, int* read) {
    int x = 0, y = 0;
    const int n = text.empty() ? 0 : std::sscanf(text.c_str(), "%d,%d", &x, &y);
    if (read) *read = n < 0 ? 0 : n;
    if (n >= 1) fallback.x = x;
    if (n >= 2) fallback.y = y;
    return fallback;
}

std::string PointText(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

}  // namespace

// The pane's own module is asked first; a missing module or string falls through to the lookup
// without a module.
std::string CommandString(HMODULE module, unsigned id) {
    std::string s;
    if (module && LoadStringExists(id, &s, module)) return s;
    return LoadStringText(id);
}

// The caller's ids are copied before the profile is read, because ReadProfile replaces the list
// only when the profile names a positive button count. The owner is the first document template
// whose window title equals the group, and stays unset if none matches.
CToolPane::CToolPane(const std::string& group, const std::string& name, HMODULE module, const unsigned* ids,
                     unsigned count)
    : m_title(name), m_group(group), m_name(name), m_module(module) {
    if (ids && count) m_list.assign(ids, ids + count);
    if (WinApp* app = GetApp(); app && app->m_pDocManager)
        for (DocTemplate* t : app->m_pDocManager->GetTemplates())
            if (t->GetDocString(DocTemplate::windowTitle) == group) {
                m_owner = t;
                break;
            }
    ReadProfile();
}

// The deleting flag must be set before DestroyWindow, which leads to PostNcDestroy: without it
// that method would delete the object a second time. The image strip goes last, once no window can
// draw from it.
CToolPane::~CToolPane() {
    m_bDeleting = true;
    if (m_hWnd) DestroyWindow();
    if (m_strip) DeleteObject(m_strip);
}

// Reached in two ways. From the destructor it stops at the flag. When the frame destroys the
// window, the pane leaves the manager's registry and frees itself, so nothing may touch a member
// after the delete.
void CToolPane::PostNcDestroy() {
    ToolBar::PostNcDestroy();
    if (m_bDeleting) return;
    // The window went with its frame: the manager forgets the pane.
    if (CToolPaneMgr* mgr = Kit().mgr) mgr->Forget(this);
    delete this;
}

// Group "Schematic" with name "Main" gives "ToolBar::Schematic.Main", or "Default::Schematic.Main"
// while the read-defaults mark is set.
std::string CToolPane::Section() const {
    return ((m_marks & kMarkReadDefaults) ? "Default::" : "ToolBar::") + m_group + "." + m_name;
}

// The test for an empty type is needed because searching for an empty string succeeds in any name
// and would filter out every schematic pane.
bool CToolPane::Filtered() const {
    const std::string off = GetSimulatorTypeOff();
    return m_group.find("Schematic") != std::string::npos && !off.empty() && m_name.find(off) != std::string::npos;
}

// The substitution happens when a command is sent or its text is looked up. The button list and
// the profile keep 5350, so a change of simulator type takes effect without editing panes.
unsigned CToolPane::Mapped(unsigned command) const {
    return command == 5350 && GetSimulatorTypeOn() == "MARRO" ? 14413u : command;
}

// ---- Profile.

void CToolPane::ReadProfile() {
    // What is read counts as neither new nor edited, so WriteProfile leaves the stored buttons
    // alone until someone edits. The read-defaults mark survives, as Section depends on it.
    m_marks &= ~unsigned(kMarkNew | kMarkEdited);
    const std::string sec = Section();
    m_dockId = UINT(ProfileInt(sec, "DockID", IDW_DOCKBAR_TOP));
    m_bDocked = ProfileInt(sec, "IsDocked", 1) != 0;
    m_bVisible = ProfileInt(sec, "IsVisible", 1) != 0;
    // Images of a size the strip has room for.
    m_bmpSize = std::clamp(ProfileInt(sec, "BmpSize", 20), 1, kMaxBmpSize);
    m_nMRUWidth = ProfileInt(sec, "Width", 32655);
    int read = 0;
    const POINT fa = ParsePoint(ProfileString(sec, "FloatAt"), POINT{}, &read);
    if (read >= 1)
        m_floatAt = fa;
    else
        SetFloatPosition(nullptr);
    // The default lies one image height plus four borders down: images of 20 and a border of 1
    // give 0,24. It also fills in a missing y, and coordinates below zero are raised to zero.
    const POINT defDock{0, m_bmpSize + 4 * GetSystemMetrics(SM_CXBORDER)};
    m_dockAt = ParsePoint(ProfileString(sec, "DockAt"), defDock, &read);
    if (read >= 1)
        m_dockAt = POINT{std::max<LONG>(0, m_dockAt.x), std::max<LONG>(0, m_dockAt.y)};
    else
        m_dockAt = defDock;
    const int n = ProfileInt(sec, "NoOfButtons", 0);
    if (n <= 0) return;  // none listed, or a count that cannot be one
    std::vector<unsigned> list;
    list.reserve(size_t(std::min(n, kMaxButtons)) + 1);
    // Zeros are separators and may repeat; a command is kept once, and only if its bitmap exists.
    // Stored 101,0,101,0,102 becomes 101,0,0,102 when the bitmaps are found. For a pane without a
    // module, the first bitmap found fixes the module that later buttons are checked against.
    for (int i = 0; i < std::min(n, kMaxButtons); ++i) {
        const unsigned v = unsigned(ProfileInt(sec, "Button" + std::to_string(i), 0));
        if (v != 0) {
            if (std::find(list.begin(), list.end(), v) != list.end()) continue;
            if (m_module) {
                if (!HasBitmap(m_module, v)) continue;
            } else if (HMODULE m = FindResourceModule(MAKEINTRESOURCE(v & 0xFFFF), ResourceKind::Bitmap)) {
                m_module = m;
            } else {
                continue;
            }
        }
        list.push_back(v);
    }
    m_list = std::move(list);
}

void CToolPane::WriteProfile() {
    // Writing goes to the "ToolBar::" section even after a read from "Default::", so the defaults
    // are not overwritten.
    const std::string sec = "ToolBar::" + m_group + "." + m_name;
    const DockContext* ctx = m_pDockContext;
    WriteProfileNumber(sec, "IsVisible", m_bVisible ? 1 : 0);
    // The dock context follows what the user does with the bar, so its last side and floating
    // place win over the members, which serve when there is no context or no side recorded.
    WriteProfileNumber(sec, "DockID", int(ctx && ctx->m_uMRUDockID ? ctx->m_uMRUDockID : m_dockId));
    WriteProfileNumber(sec, "IsDocked", m_bDocked ? 1 : 0);
    WriteProfileText(sec, "FloatAt", PointText(ctx ? ctx->m_ptMRUFloatPos : m_floatAt));
    WriteProfileText(sec, "DockAt", PointText(m_dockAt));
    WriteProfileNumber(sec, "Width", m_nMRUWidth);
    // Placement is stored on each call, but the buttons only for a new or edited pane.
    if (!(m_marks & (kMarkNew | kMarkEdited))) return;
    WriteProfileNumber(sec, "NoOfButtons", int(m_list.size()));
    for (size_t i = 0; i < m_list.size(); ++i) WriteProfileNumber(sec, "Button" + std::to_string(i), int(m_list[i]));
}

// ---- The window.

int CToolPane::CreatePane(FrameWnd* parent, const char* title, DWORD style, UINT, bool hidden) {
    if (!parent) return 0;
    if (hidden) m_bVisible = false;
    // While this is set OnWindowPosChanged ignores moves, so the positions passed through during
    // creation do not overwrite the saved place. Every way out after this line has to clear it.
    m_bCreating = true;
    if (style == 0) style = CBRS_ALIGN_ANY | CBRS_SIZE_DYNAMIC;
    if (title) m_title = title;
    // Created hidden; shown once it sits in its place.
    if (!CreateBar(parent, (style & 0xFFFF) | WS_CHILD | WS_CLIPSIBLINGS, kToolBarId, m_title.c_str())) {
        m_bCreating = false;
        return 0;
    }
    SetWindowText(m_title.c_str());
    // A button is 7 pixels larger than its image in both directions: images of 20 give buttons of
    // 27 by 27.
    SetSizes(SIZE{m_bmpSize + 7, m_bmpSize + 7}, SIZE{m_bmpSize, m_bmpSize});
    const DWORD align = style & CBRS_ALIGN_ANY;
    SetBarStyle(GetBarStyle() | align | (style & CBRS_SIZE_DYNAMIC) | CBRS_TOOLTIPS | CBRS_FLYBY);
    EnableDocking(align ? align : DWORD(CBRS_ALIGN_ANY));
    if (!GetDockingFrame()) SetDockingFrame(parent);
    // Seeding the context makes later docking and floating start from the saved place, and gives
    // WriteProfile the right values if the user never moves the bar.
    if (m_pDockContext) {
        m_pDockContext->m_uMRUDockID = m_dockId;
        m_pDockContext->m_ptMRUFloatPos = m_floatAt;
    }
    // The pane passes its own list, hence no copy: assigning a vector from its own elements is not
    // allowed.
    SetPaneButtons(m_list.data(), unsigned(m_list.size()), false);
    // A pane that fails this test is created but not placed. ShowPane places it when it is first
    // shown.
    if (!m_list.empty() && !m_bFlyOut && m_bVisible && !Filtered()) {
        if (m_bDocked)
            DockAtSavedPlace(parent);
        else
            FloatAtPosition(parent, align);
        ShowPane(true);
    }
    m_bCreating = false;
    return 1;
}

// Null ids empty the pane and return 1. Without `copy` the ids are only tested for null and the
// buttons come from m_list. Returns 0 while there is no window or the count is zero, otherwise the
// result of BuildImages.
int CToolPane::SetPaneButtons(const unsigned* ids, unsigned count, bool copy) {
    if (!ids) {
        m_list.clear();
        if (m_hWnd) SetButtons(nullptr, 0);
        return 1;
    }
    if (copy && count > 0) m_list.assign(ids, ids + count);
    if (!m_hWnd || count == 0) return 0;
    std::vector<UINT> buttons(m_list.begin(), m_list.end());
    SetButtons(buttons.data(), int(buttons.size()));
    return BuildImages();
}

// Draws the buttons' bitmaps side by side into one strip and hands it to the bar. Returns 0 if the
// strip cannot be made or a bitmap failed to load; in the latter case the strip is still used.
int CToolPane::BuildImages() {
    if (!m_module || !m_hWnd) return 0;
    const int n = std::max(1, GetCount());
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, 32 * n, 32);
    ReleaseDC(nullptr, screen);
    if (!strip) return 0;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ oldStrip = SelectObject(mem, strip);
    const RECT all{0, 0, 32 * n, 32};
    HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
    FillRect(mem, &all, face);
    DeleteObject(face);
    HDC src = CreateCompatibleDC(nullptr);
    int result = 1, place = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const unsigned id = GetItemID(i);
        // Separators take no place in the strip. For 101,0,102 with images of 20, command 101
        // lands at x 0 and 102 at x 20.
        if (id == 0) continue;
        if (HBITMAP bm = LoadBitmap(m_module, MAKEINTRESOURCE(id & 0xFFFF))) {
            HGDIOBJ old = SelectObject(src, bm);
            // Copying starts 3 pixels in from the left and top of the source bitmap, leaving out
            // its margin.
            BitBlt(mem, place * m_bmpSize, 0, m_bmpSize, m_bmpSize, src, 3, 3, SRCCOPY);
            SelectObject(src, old);
            DeleteObject(bm);
        } else {
            char text[160];
            std::snprintf(text, sizeof text, "Failed to load bitmap for ToolBar::%s%s (ID=%u)", m_group.c_str(),
                          m_name.c_str(), id);
            ShellText(text);
            result = 0;
        }
        // Advances after a failed load too. The gap shows the background colour, and the images
        // that follow still match their buttons.
        ++place;
    }
    DeleteDC(src);
    // A bitmap can be selected into one device context at a time, so the strip is released from
    // this one before the bar receives it.
    SelectObject(mem, oldStrip);
    DeleteDC(mem);
    SetBitmap(strip);
    // The old strip is deleted after the bar has taken the new one, so the bar is not left with a
    // dead handle.
    if (m_strip) DeleteObject(m_strip);
    m_strip = strip;
    return result;
}

// Returns 1 only when a show or hide was carried out. Before the window exists the wish is kept in
// m_bVisible, which CreatePane consults.
int CToolPane::ShowPane(bool show) {
    if (!m_hWnd) {
        m_bVisible = show;
        return 0;
    }
    // Looks at the pane's own style bit, so a hidden parent does not make a shown pane count as
    // hidden.
    const bool now = (GetStyle() & WS_VISIBLE) != 0;
    if (now == show) return 0;
    if (m_list.empty()) {
        if (show) ShellText("ToolBar '" + m_name + "' has no button");
        return 0;
    }
    FrameWnd* frame = GetDockingFrame() ? GetDockingFrame() : MainFrame();
    if (!frame) return 0;
    if (show && !m_bPlaced) {
        if (!m_bDocked)
            FloatAtPosition(frame, m_dwDockStyle & CBRS_ALIGN_ANY);
        else
            DockAtSavedPlace(frame);
    }
    frame->ShowControlBar(this, show ? TRUE : FALSE, FALSE);
    return 1;
}

int CToolPane::Refresh(bool show) {
    if (WinApp* app = GetApp()) app->BeginWaitCursor();
    // Comes before the separators are merged, so that a snapshot taken here holds the list as it
    // was.
    BeginEdit();
    ShowPane(false);
    // Runs of separators shrink to one: 101,0,0,0,102 becomes 101,0,102. The index stays put after
    // an erase because the next element has moved into that slot.
    for (size_t i = 1; i < m_list.size();) {
        if (m_list[i] == 0 && m_list[i - 1] == 0)
            m_list.erase(m_list.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    int result = 1;
    if (!m_list.empty()) {
        std::vector<UINT> buttons(m_list.begin(), m_list.end());
        SetButtons(buttons.data(), int(buttons.size()));
        BuildImages();
    } else {
        result = 0;
    }
    if (result && show && !Filtered()) ShowPane(true);
    if (WinApp* app = GetApp()) app->EndWaitCursor();
    return result;
}

void CToolPane::DockAtSavedPlace(FrameWnd* frame) {
    if (!frame) frame = MainFrame();
    if (!frame) return;
    // Marks the pane as placed on both paths below, so ShowPane does not dock it again.
    m_bDocked = m_bPlaced = true;
    auto* db = IsSideId(m_dockId) ? dynamic_cast<DockBar*>(frame->GetControlBar(m_dockId)) : nullptr;
    // A floating or zero dock id, or a side the frame has no dock bar for, ends here: the frame
    // picks the spot on the first allowed side.
    if (!db) {
        frame->DockControlBar(this, FirstAllowedSide(m_dwDockStyle), nullptr);
        return;
    }
    const int n = std::max<int>(1, int(m_list.size()));
    // The saved place is relative to the dock bar, while DockControlBar wants screen coordinates.
    POINT tl = m_dockAt;
    ClientToScreen(db->m_hWnd, &tl);
    RECT r{tl.x, tl.y, tl.x + n * m_bmpSize, tl.y + m_bmpSize};
    // Beside a tool bar of the first allowed side that would cover it.
    const UINT side = FirstAllowedSide(m_dwDockStyle);
    const std::vector<ControlBar*>& bars = frame->ControlBars();
    for (size_t i = 0; i + 1 < bars.size(); ++i) {
        ControlBar* b = bars[i];
        if (b == this || !b->m_hWnd || !b->IsVisible() || !b->m_pDockBar) continue;
        if (UINT(b->m_pDockBar->GetDlgCtrlID()) != side || UINT(b->GetDlgCtrlID()) != kToolBarId) continue;
        RECT o;
        b->GetWindowRect(&o);
        // Covered where its first button would be: a neighbour's shared border is no cover.
        const LONG middle = (r.top + r.bottom) / 2;
        // Say this pane would span x 100 to 200 and y 30 to 50, and the neighbour x 80 to 150 and
        // y 28 to 55. Left edge 100 and middle 40 are both inside, so the pane moves to x 150 to
        // 250 with its top at 28.
        if (r.left >= o.left && r.left < o.right && middle >= o.top && middle < o.bottom) {
            const LONG w = r.right - r.left, h = r.bottom - r.top;
            r = RECT{std::min(o.right, r.right), o.top, std::min(o.right, r.right) + w, o.top + h};
        }
        // The comparison stops at the first visible docked tool bar found on that side.
        break;
    }
    frame->DockControlBar(this, db, &r);
}

void CToolPane::FloatAtPosition(FrameWnd* frame, DWORD style) {
    if (!frame) frame = MainFrame();
    if (!frame) return;
    // Must be read before the flags change. It decides whether the layout is recalculated at the
    // end to close the gap left in the dock bar.
    const bool wasDocked = m_bDocked && m_bPlaced;
    m_bDocked = false;
    m_bPlaced = true;
    frame->FloatControlBar(this, m_floatAt, style ? style : DWORD(CBRS_ALIGN_TOP));
    // The frame window may end up elsewhere than asked, so its real corner is read back as the
    // floating position.
    if (m_pDockBar && m_pDockBar->m_bFloating)
        if (Wnd* mini = m_pDockBar->GetParent()) {
            RECT r;
            mini->GetWindowRect(&r);
            m_floatAt = POINT{r.left, r.top};
        }
    m_dockId = IDW_DOCKBAR_FLOAT;
    if (m_pDockContext) {
        // A side already recorded is kept, so the context still knows where the pane was last
        // docked.
        if (!m_pDockContext->m_uMRUDockID) m_pDockContext->m_uMRUDockID = m_dockId;
        m_pDockContext->m_ptMRUFloatPos = m_floatAt;
    }
    frame->ShowControlBar(this, TRUE, TRUE);
    if (wasDocked) frame->RecalcLayout(FALSE);
}

// Null places the pane relative to the mouse: with the cursor at 300,200 and a small caption of 15
// the result is 279,194.
void CToolPane::SetFloatPosition(const POINT* p) {
    if (p) {
        m_floatAt = *p;
        return;
    }
    POINT c{};
    GetCursorPos(&c);
    m_floatAt = POINT{c.x - (6 + SmallCaptionHeight()), c.y - 6};
}

// Sets the wrap bit on the last button of each row and clears it elsewhere: with two per row,
// indexes 1, 3 and 5 wrap. Zero or less is refused, which also avoids a division by zero. With
// noRedraw the caller does the layout, as PopUp does.
void CToolPane::Wrap(int perRow, bool noRedraw) {
    if (perRow <= 0) return;
    for (int i = 0; i < GetCount(); ++i) {
        const UINT s = GetButtonStyle(i);
        SetButtonStyle(i, (i + 1) % perRow == 0 ? (s | TBBS_WRAPPED) : (s & ~UINT(TBBS_WRAPPED)));
    }
    if (noRedraw) return;
    Invalidate();
    if (FrameWnd* f = GetDockingFrame()) f->RecalcLayout();
}

// 1 sets the mark, -1 only asks, and other values clear it. The state before the call is returned.
int CToolPane::NewMark(int value) {
    const int old = (m_marks & kMarkNew) ? 1 : 0;
    if (value == 1)
        m_marks |= kMarkNew;
    else if (value != -1)
        m_marks &= ~unsigned(kMarkNew);
    return old;
}

// Takes the same values as NewMark, for the mark that makes WriteProfile store the buttons.
int CToolPane::EditedMark(int value) {
    const int old = (m_marks & kMarkEdited) ? 1 : 0;
    if (value == 1)
        m_marks |= kMarkEdited;
    else if (value != -1)
        m_marks &= ~unsigned(kMarkEdited);
    return old;
}

// ---- Editing.

int CToolPane::BeginEdit() {
    m_marks |= kMarkEdited;
    // A new pane has no earlier list to return to, so no snapshot is taken.
    if (m_marks & kMarkNew) return 0;
    // The first snapshot is kept through later edits, so undoing goes back to the start of the
    // editing and not just one step.
    if (m_bHasSnapshot || m_list.empty()) return 1;
    m_snapshot = m_list;
    m_bHasSnapshot = true;
    return 1;
}

int CToolPane::RestoreSnapshot() {
    if (!(m_marks & kMarkEdited)) return 0;
    // With no snapshot the list becomes empty, since BeginEdit takes none for a new pane or an
    // empty list.
    m_list = m_bHasSnapshot ? m_snapshot : std::vector<unsigned>{};
    m_marks &= ~unsigned(kMarkEdited);
    m_snapshot.clear();
    m_bHasSnapshot = false;
    WriteProfile();
    Refresh(true);
    return 1;
}

// An index out of range appends, and one that hits a separator replaces it. In 101,0,102 inserting
// 103 at 1 gives 101,103,102, at 2 it gives 101,0,103,102. The window keeps its old buttons until
// Refresh.
int CToolPane::Insert(unsigned command, int index) {
    BeginEdit();
    const int count = int(m_list.size());
    if (index < 0 || index >= count)
        m_list.push_back(command);
    else if (m_list[size_t(index)] == 0)
        m_list[size_t(index)] = command;
    else
        m_list.insert(m_list.begin() + index, command);
    WriteProfile();
    return 1;
}

// Returns how many entries remain, also when the command was not found. A separator left alone is
// dropped with the last command. The profile is not written here; Insert does that.
int CToolPane::Remove(unsigned command) {
    BeginEdit();
    if (m_list.empty()) return 0;
    auto it = std::find(m_list.begin(), m_list.end(), command);
    if (it == m_list.end()) return int(m_list.size());
    m_list.erase(it);
    if (m_list.size() == 1 && m_list[0] == 0) m_list.clear();
    return int(m_list.size());
}

int CToolPane::Move(unsigned command, int index) {
    BeginEdit();
    // A separator is not removed first: Remove(0) would take the first separator in the pane,
    // whichever one was dragged.
    if (command != 0) Remove(command);
    return Insert(command, index);
}

int CToolPane::IndexAt(POINT p) const {
    if (m_list.empty()) return -1;
    for (int i = 0; i < GetCount(); ++i) {
        RECT r;
        GetItemRect(i, &r);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    // The point hit no button, so the first button lying wholly below it is taken: a drop past the
    // end of a row goes before the next row. Below the last row the result is -1, which Insert
    // treats as append.
    for (int i = 0; i < GetCount(); ++i) {
        RECT r;
        GetItemRect(i, &r);
        if (r.top > p.y) return i;
    }
    return -1;
}

int CToolPane::PositionOf(unsigned command) const {
    auto it = std::find(m_list.begin(), m_list.end(), command);
    return it == m_list.end() ? -1 : int(it - m_list.begin());
}

int CToolPane::DropFromElsewhere(unsigned command, POINT screen) {
    if (m_list.empty()) return 0;
    POINT p = screen;
    ScreenToClient(m_hWnd, &p);
    // The remembered width grows by one button to make room for the newcomer.
    m_nMRUWidth += GetButtonSize().cx;
    return Move(command, IndexAt(p));
}

int CToolPane::MoveWithin(unsigned command, POINT screen) {
    if (m_list.empty()) return 0;
    BeginEdit();
    POINT p = screen;
    ScreenToClient(m_hWnd, &p);
    if (p.x == 0 && p.y == 0) return 0;
    const int under = IndexAt(p);
    if (under >= 0 && under < int(m_list.size()) && m_list[size_t(under)] == command) {
        // Dropped onto itself: a separator before it.
        m_list.insert(m_list.begin() + under, 0u);
        WriteProfile();
        return 1;
    }
    POINT c;
    GetCursorPos(&c);
    ScreenToClient(m_hWnd, &c);
    // Checked before Remove, so a drop outside the buttons does not lose the command.
    if (IndexAt(c) < 0) return 0;
    Remove(command);
    Insert(command, IndexAt(c));
    return 1;
}

// ---- Commands, tips and update-UI.

bool CToolPane::GetTipText(UINT id, std::string& tip) {
    const std::string s = CommandString(m_module, Mapped(id));
    // A command string holds the status text, a newline, then the tip: "Open a file\nOpen" gives
    // the tip "Open". Without a newline there is no tip and the result is false. Tips are cut at
    // 79 characters.
    const size_t nl = s.find('\n');
    tip = nl == std::string::npos ? std::string() : s.substr(nl + 1, 79);
    return !tip.empty();
}

// Shows the part before the newline in the first status bar pane, or the whole string if there is
// no newline.
void CToolPane::OnHover(int index) {
    if (index < 0) return;
    const std::string s = CommandString(m_module, Mapped(GetItemID(index)));
    if (FrameWnd* f = MainFrame())
        if (StatusBar* sb = f->GetStatusBar()) sb->SetPaneText(0, s.substr(0, s.find('\n')).c_str(), TRUE);
}

void CToolPane::OnButtonClicked(UINT id) {
    // While customising, a click is part of editing and must not run the command.
    if (Customizing()) return;
    if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, WM_COMMAND, WPARAM(Mapped(id)), 0);
}

BOOL CToolPane::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // Answers update requests itself: buttons are enabled while customising and disabled while
    // locked, with customising winning if both hold. Returning TRUE stops further routing.
    if (code == CN_UPDATE_COMMAND_UI && (Customizing() || Kit().locked)) {
        if (auto* ui = static_cast<CmdUI*>(extra)) ui->Enable(Customizing() ? TRUE : FALSE);
        return TRUE;
    }
    // Commands below the frame range go to the owning document template, except 1071 and 1072.
    // Those two, the frame's commands, and everything while customising or without an owner go to
    // the main window.
    if (id < kFirstFrameCommand && id != 1071 && id != 1072 && m_owner && !Customizing())
        return m_owner->OnCmdMsg(id, code, extra, info);
    Wnd* main = GetMainWnd();
    return main ? main->OnCmdMsg(id, code, extra, info) : FALSE;
}

void CToolPane::OnUpdateCmdUI(FrameWnd*, BOOL disableIfNoHandler) { UpdateButtons(this, disableIfNoHandler); }

// ---- Mouse and position.

void CToolPane::OnLeftUp(POINT pt) {
    // Stays set until the next press, so that WindowProc hands a further release straight to
    // ToolBar.
    m_bButtonUpHandled = true;
    const int i = HitTest(pt);
    if (i < 0 || !m_owner) {
        if (!Customizing())
            ToolBar::WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        else
            CancelPress();
        return;
    }
    if (Customizing()) {
        CancelPress();
        return;
    }
    const unsigned id = GetItemID(i);
    // These commands are not the template's, as in OnCmdMsg, so the release gets the ordinary tool
    // bar handling.
    if (id == 1071 || id == 1072 || id >= kFirstFrameCommand) {
        ToolBar::WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        return;
    }
    // The pressed index has to be read before CancelPress. A press that slid to another button
    // before release runs nothing.
    const bool pressedHere = PressedIndex() == i;
    CancelPress();
    if (!pressedHere || (GetButtonStyle(i) & TBBS_DISABLED)) return;
    m_owner->OnCmdMsg(Mapped(id), CN_COMMAND, nullptr, nullptr);
}

void CToolPane::OnRightDown(POINT pt) {
    if (Customizing()) return;
    const int i = HitTest(pt);
    if (i >= 0) {
        FrameWnd* main = MainFrame();
        FrameWnd* active = main ? main->GetActiveFrame() : nullptr;
        View* view = active ? active->GetActiveView() : nullptr;
        if (!view) return;
        // The frame holding the active view is asked to open the fly-out for this command; without
        // an active view nothing happens.
        if (FrameWnd* f = view->GetParentFrame()) f->SendMessage(WM_FRAME_FLYOUT, WPARAM(Mapped(GetItemID(i))), 0);
        return;
    }
    if (m_bContextMenu) DisplayToolBarPopup(this);
}

void CToolPane::OnWindowPosChanged(const WINDOWPOS& wp) {
    if (m_bCreating) return;
    const bool floating = IsFloating();
    if (floating) {
        m_bDocked = false;
        if (m_bFlyOut && (wp.flags & SWP_HIDEWINDOW)) m_bVisible = false;
    } else if (m_pDockBar) {
        m_bDocked = true;
    }
    // A hidden bar holds no place in its row: only a shown one's place is kept.
    const bool shown = (GetStyle() & WS_VISIBLE) && !(wp.flags & SWP_HIDEWINDOW);
    // A docked bar's x and y are relative to its dock bar, which is what DockAtSavedPlace converts
    // back. With SWP_NOMOVE they carry no position and are ignored.
    if (!floating && m_pDockBar && shown && !(wp.flags & SWP_NOMOVE))
        m_dockAt = POINT{std::max(0, wp.x), std::max(0, wp.y)};
    if (floating && m_pDockContext) m_floatAt = m_pDockContext->m_ptMRUFloatPos;
}

LRESULT CToolPane::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The macros keep the sign, which matters under mouse capture, where coordinates left of or
    // above the window are negative.
    const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_LBUTTONDOWN: m_bButtonUpHandled = false; break;
    case WM_LBUTTONUP:
        if (m_bButtonUpHandled) break;
        OnLeftUp(pt);
        return 0;
    // The second press of a double click is swallowed, and the flag keeps the release that follows
    // from running the command again.
    case WM_LBUTTONDBLCLK: m_bButtonUpHandled = true; return 0;
    case WM_RBUTTONDOWN: OnRightDown(pt); return 0;
    case WM_WINDOWPOSCHANGED:
        if (lp) OnWindowPosChanged(*reinterpret_cast<const WINDOWPOS*>(lp));
        break;
    case WM_COMMAND:
        if (LOWORD(wp) == ID_TOOLBAR_LIST) {
            DisplayToolPaneListDlg();
            return 0;
        }
        if (LOWORD(wp) == ID_TOOLBAR_CUSTOMIZE) {
            OpenCustomizeToolPaneDlg();
            return 0;
        }
        break;
    // The last moment to save: window and dock context still exist. Both ways of destruction
    // described at PostNcDestroy pass through here.
    case WM_DESTROY: WriteProfile(); break;
    default: break;
    }
    return ToolBar::WindowProc(msg, wp, lp);
}

BOOL CToolPane::PreTranslateMessage(MSG* m) {
    // While customising, a press on this pane starts a drag instead of pushing the button. The
    // message is swallowed even when it lands between buttons.
    if (!Customizing() || m->message != WM_LBUTTONDOWN || m->hwnd != m_hWnd) return FALSE;
    const int i = HitTest(POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)});
    if (i >= 0) ButtonDrag(this, GetItemID(i));
    return TRUE;
}

// ---- The fly-out.

CFlyOutToolPane::CFlyOutToolPane(const std::string& group, HMODULE module, const unsigned* ids, unsigned count)
    : CToolPane(group, "FlyOut", module, ids, count) {
    m_perRow = 2;
    m_bFlyOut = true;
}

void CFlyOutToolPane::PopUp(FrameWnd* frame, const POINT* at, const void*) {
    if (!frame || !m_hWnd) return;
    m_bDocked = false;
    if (at)
        m_floatAt = *at;
    else
        GetCursorPos(&m_floatAt);
    SetBarStyle((GetBarStyle() & ~DWORD(CBRS_ALIGN_ANY | CBRS_SIZE_DYNAMIC)) | CBRS_SIZE_FIXED);
    // Room for two buttons in a row plus 6: buttons 27 wide give 60.
    m_nMRUWidth = 2 * GetButtonSize().cx + 6;
    m_dockId = 0;
    // Hidden while the rows and the frame are arranged, then shown in its final form.
    ShowWindow(SW_HIDE);
    Wrap(m_perRow, true);
    frame->FloatControlBar(this, m_floatAt, CBRS_ALIGN_TOP);
    auto* mini = m_pDockBar ? dynamic_cast<MiniDockFrameWnd*>(m_pDockBar->GetParent()) : nullptr;
    if (mini) {
        // The layout must be redone once the caption is off, or the frame would keep the space for
        // it.
        mini->m_bCaption = false;
        mini->RecalcLayout();
    }
    frame->ShowControlBar(this, TRUE, FALSE);
    if (mini) {
        RECT r;
        mini->GetWindowRect(&r);
        // Measured after showing, when the height is settled. A bottom edge at 1100 on a screen
        // 1080 high moves the frame up by 20.
        const int over = r.bottom - GetSystemMetrics(SM_CYSCREEN);
        if (over > 0)
            ::plat::SetWindowPos(mini->m_hWnd, nullptr, r.left, r.top - over, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The capture brings in moves and releases outside the window, which WindowProc needs to close
    // the fly-out.
    SetCapture(m_hWnd);
}

void CFlyOutToolPane::Close() {
    if (FrameWnd* f = GetDockingFrame(); f && m_hWnd) {
        f->ShowControlBar(this, FALSE, FALSE);
        f->RemoveControlBar(this);
    }
    // Lets go of the capture only if this window holds it, so another window's capture is left
    // alone.
    if (m_hWnd && GetCapture() == m_hWnd) ReleaseCapture();
}

LRESULT CFlyOutToolPane::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEMOVE: {
        Wnd* mini = m_pDockBar ? m_pDockBar->GetParent() : nullptr;
        if (!mini) break;
        RECT r;
        mini->GetWindowRect(&r);
        POINT s{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ClientToScreen(m_hWnd, &s);
        // A margin of 2 pixels around the frame is tolerated before leaving it closes the fly-out.
        if (s.x < r.left - 2 || s.x >= r.right + 2 || s.y < r.top - 2 || s.y >= r.bottom + 2) {
            Close();
            return 0;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        // Under the capture the press selects the button the release sends.
        const LRESULT r = CToolPane::WindowProc(msg, wp, lp);
        // Handling the press may have given the capture away; it is taken back so that moves and
        // the release still arrive.
        if (m_hWnd && GetCapture() != m_hWnd) SetCapture(m_hWnd);
        return r;
    }
    case WM_LBUTTONUP: {
        // The release is handled first, while the buttons and the pressed state still exist, and
        // the fly-out closes afterwards.
        const LRESULT r = CToolPane::WindowProc(msg, wp, lp);
        Close();
        return r;
    }
    case WM_LBUTTONDBLCLK: Close(); return 0;
    case WM_RBUTTONDOWN: return 0;
    default: break;
    }
    return CToolPane::WindowProc(msg, wp, lp);
}

// Makes the fly-out's commands available without asking any handler. Separators, with id 0, and
// the frame's commands are left as they are.
void CFlyOutToolPane::OnUpdateCmdUI(FrameWnd*, BOOL) {
    for (int i = 0; i < GetCount(); ++i) {
        const UINT id = GetItemID(i);
        if (id >= 1 && id < kFirstFrameCommand) SetButtonStyle(i, GetButtonStyle(i) & ~UINT(TBBS_DISABLED));
    }
}

}  // namespace panes
