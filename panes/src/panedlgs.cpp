// The Customize, Toolbar List and Rename dialogs, the palette and the button drag.
#include "panedlgs.h"

#include <algorithm>

#include "panekit.h"
#include "plat/msgbox.h"
#include "toolmgr.h"
#include "toolpane.h"

using namespace plat;

namespace panes {

namespace {

// Runs the dialogs in which a user picks, lists, renames and deletes tool panes, and the drag that
// carries a button between them. The customizing and list dialogs fill a group combo, read the
// chosen group back from it and rebuild their list when the choice changes. A drag starts from a
// palette notification or from a pane, and ButtonDrag decides by the drop point whether a button
// is added, moved or taken away. It needs the open dialog in Kit().customize, whose tracker holds
// the drag rectangle. Changes to panes go through the pane manager and the profile.
constexpr int kListDialogNames = 16;
constexpr int kDeleteKeptFields = 128;
constexpr int kRenameMax = 64;

// Serves list boxes and combo boxes alike, since the caller passes the two message numbers. The
// control reports the length without the terminator, so a text of 5 characters gets a 6-byte
// buffer that is cut back to 5 afterwards. A bad index gives a negative length and so an empty
// string.
std::string ItemText(HWND list, UINT getLen, UINT getText, int index) {
    const LRESULT n = ::plat::SendMessage(list, getLen, WPARAM(index), 0);
    if (n < 0) return {};
    std::string s(size_t(n) + 1, '\0');
    ::plat::SendMessage(list, getText, WPARAM(index), LPARAM(s.data()));
    s.resize(size_t(n));
    return s;
}

// An empty result means that no row is selected, which callers of Group() test before they use the
// name.
std::string ComboText(HWND combo) {
    const int sel = int(::plat::SendMessage(combo, CB_GETCURSEL, 0, 0));
    return sel < 0 ? std::string() : ItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel);
}

// The request is posted, not sent, so the button's own command handler returns before the main
// window acts on it. Without a main window the request is dropped.
void AskHelp(unsigned context) {
    if (HWND main = GetMainHwnd()) ::plat::PostMessage(main, WM_COMMANDHELP, 0, LPARAM(context));
}

// Finds the manager through the window property that the CToolPaneMgr constructor sets and its
// destructor removes, so a null result is normal when no manager is alive.
CToolPaneMgr* MgrOfMain() {
    HWND main = GetMainHwnd();
    return main ? static_cast<CToolPaneMgr*>(GetProp(main, "ToolPaneMgr")) : nullptr;
}

// The invisible full-screen window that holds the mouse while a button is dragged.
HWND MakeDragWindow() {
    static const char* kClass = "ToolPaneDragWnd";
    WNDCLASS wc;
    // The class stays registered after the first drag, so later drags find it here and go straight
    // to creating the window. The caller destroys the window.
    if (!GetClassInfo(nullptr, kClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kClass;
        RegisterClass(wc);
    }
    // Placed at 0,0 with the screen's size, so its client coordinates equal screen coordinates.
    // ButtonDrag relies on this when it hands the tracker a rectangle in screen coordinates.
    return CreateWindowEx(WS_EX_TOOLWINDOW, kClass, "FS", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
}

// A pane that has no buttons left is removed altogether instead of being redrawn. The pane pointer
// may be dead after this call, so callers make it their last use of the source.
void RemoveFromSource(CToolPane* pane, unsigned command) {
    if (pane->Remove(command) > 0)
        pane->Refresh(true);
    else
        RemoveToolPane(pane);
}

// Picks the base name for a pane born from a drop. In "Schematic" the name starts with the active
// simulator type, for example "MARRO_ToolBar", because the manager hides and shows schematic panes
// by looking for the type in their names. The manager adds a number if the name is taken.
void NewPaneForDrop(std::string group, unsigned command) {
    if (group.empty()) group = "Desktop";
    const std::string base = group == "Schematic" ? GetSimulatorTypeOn() + "_ToolBar" : std::string("ToolBar");
    CreateNewToolPane(group.c_str(), base.c_str(), 0, command);
}

}  // namespace

// Works out the position from the main window's rectangle, or from the screen when that window is
// missing, hidden or the dialog itself. With a main window from 100 to 900 and a dialog 300 wide,
// x is 100 + (800 - 300) / 2 = 350.
void CentreDialog(HWND dlg) {
    RECT r, around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ::plat::GetWindowRect(dlg, &r);
    if (HWND main = GetMainHwnd(); main && IsWindowVisible(main) && main != dlg) ::plat::GetWindowRect(main, &around);
    const int x = around.left + (around.width() - r.width()) / 2, y = around.top + (around.height() - r.height()) / 2;
    // A dialog larger than its surroundings would get a negative position, so left and top are
    // held at 0 to keep its caption reachable.
    SetWindowPos(dlg, nullptr, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Selecting row 0 by message sends no CBN_SELCHANGE, so the dialogs call their own FillList right
// after this. The combo is emptied first, which lets it be filled again without duplicates.
void FillGroupCombo(HWND combo) {
    ::plat::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    ::plat::SendMessage(combo, CB_ADDSTRING, 0, LPARAM("Desktop"));
    if (WinApp* app = GetApp(); app && app->m_pDocManager)
        for (DocTemplate* t : app->m_pDocManager->GetTemplates())
            if (t->GetFirstDocPosition()) {
                const std::string title = t->GetDocString(DocTemplate::windowTitle);
                ::plat::SendMessage(combo, CB_ADDSTRING, 0, LPARAM(title.c_str()));
            }
    ::plat::SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// ---- The palette.

CToolPaneBtnList::~CToolPaneBtnList() {
    // The strip bitmap belongs to this object, not to the tool bar control that draws from it.
    if (m_strip) DeleteObject(m_strip);
}

bool CToolPaneBtnList::HasCommand(unsigned command) const { return CommandToIndex(command) >= 0; }

// Rebuilds the palette from a registered default. It looks up the module and command ids, sets the
// sizes, then paints one bitmap strip holding the picture of each non-zero id and adds a button
// that points at its place in the strip. When no module is found it returns early and the present
// buttons stay.
void CToolPaneBtnList::Load(const std::string& group, const std::string& name) {
    HMODULE module = nullptr;
    const unsigned* ids = nullptr;
    unsigned count = 0;
    SIZE size{20, 20};
    LookupToolPaneDefault(group.c_str(), name.c_str(), module, ids, count, &size);
    if (!module) return;
    m_module = module;
    DeleteAllButtons();
    // Sizes come from the registration, so they are held between 1 and kMaxBmpSize before they are
    // used. The button is 7 larger than its image both ways: a 20 by 20 image gives a 27 by 27
    // button.
    const SIZE image{std::clamp<LONG>(size.cx, 1, kMaxBmpSize), std::clamp<LONG>(size.cy, 1, kMaxBmpSize)};
    SetSizes(SIZE{image.cx + 7, image.cy + 7}, image);
    // Zero ids get neither a button nor a picture, so they are left out of the strip's width. The
    // ids 101, 0, 102 give 2 places and a strip 64 wide.
    int places = 0;
    for (unsigned i = 0; i < count; ++i)
        if (ids[i]) ++places;
    HDC screen = GetDC(nullptr);
    // Made from the screen's device context because a fresh memory context holds a monochrome
    // bitmap, and a strip compatible with that would lose its colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, 32 * std::max(1, places), 32);
    ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(nullptr), src = CreateCompatibleDC(nullptr);
    HGDIOBJ oldStrip = SelectObject(mem, strip);
    const RECT all{0, 0, 32 * std::max(1, places), 32};
    HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
    // Paints the whole strip first, so a place whose bitmap fails to load shows a plain background
    // instead of undefined pixels.
    FillRect(mem, &all, face);
    DeleteObject(face);
    for (unsigned i = 0; i < count; ++i) {
        if (!ids[i]) continue;
        TBBUTTON b;
        // The count before the button is added is its index in the strip, which keeps picture and
        // button in step even when zero ids were skipped.
        b.iBitmap = GetCount();
        b.idCommand = int(ids[i]);
        if (!AddButton(b)) break;
        if (HBITMAP bm = LoadBitmap(module, MAKEINTRESOURCE(ids[i] & 0xFFFF))) {
            HGDIOBJ old = SelectObject(src, bm);
            // Pictures are laid side by side at the image width, so with 20-pixel images the third
            // one starts at x = 40. The source is read from 3,3, which leaves out its outer
            // margin.
            BitBlt(mem, b.iBitmap * image.cx, 0, image.cx, image.cy, src, 3, 3, SRCCOPY);
            SelectObject(src, old);
            DeleteObject(bm);
        }
    }
    // A bitmap must be out of the device context before that context is deleted and the control
    // starts to use it.
    SelectObject(mem, oldStrip);
    DeleteDC(mem);
    DeleteDC(src);
    // The control gets the new strip before the old one is deleted, so it does not hold a deleted
    // bitmap in between.
    SetBitmap(strip);
    if (m_strip) DeleteObject(m_strip);
    m_strip = strip;
}

// The command string holds a description, a line break and a short tip. "Save the file\nSave" puts
// "Save the file" into the description control and returns "Save" as the tip. Without a line break
// the whole text is the description and the result is false. The 79-character cut applies to both
// parts together.
bool CToolPaneBtnList::GetTipText(UINT id, std::string& tip) {
    const std::string s = CommandString(m_module, id).substr(0, 79);
    const size_t nl = s.find('\n');
    if (m_hDescription) ::plat::SetWindowText(m_hDescription, s.substr(0, nl).c_str());
    tip = nl == std::string::npos ? std::string() : s.substr(nl + 1);
    return !tip.empty();
}

// ---- The Customize dialog.

CCustomizeToolPaneDlg::CCustomizeToolPaneDlg() : Dialog(IDD_CUSTOMIZE, nullptr) {}

CCustomizeToolPaneDlg::~CCustomizeToolPaneDlg() = default;

std::string CCustomizeToolPaneDlg::Group() const { return ComboText(m_combo); }

// The order matters: the palette window and its description control must exist before FillList,
// which loads the first pane's buttons into the palette.
BOOL CCustomizeToolPaneDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CentreDialog(m_hWnd);
    m_combo = GetDlgItem(IDC_GROUP_COMBO);
    m_list = GetDlgItem(IDC_PANE_LIST);
    // The palette inside the "Buttons" box: its rectangle shrunk by 15 and moved by 5.
    RECT box{};
    if (HWND b = GetDlgItem(IDC_BUTTONS_BOX)) {
        ::plat::GetWindowRect(b, &box);
        POINT tl{box.left, box.top}, br{box.right, box.bottom};
        ScreenToClient(m_hWnd, &tl);
        ScreenToClient(m_hWnd, &br);
        // Shrinking by 15 and moving by 5 adds 20 at the left and top and takes 10 off the right
        // and bottom, so a box from 0 to 100 becomes 20 to 90.
        box = RECT{tl.x + 20, tl.y + 20, br.x - 10, br.y - 10};
    }
    // Kept because the palette reports button rectangles in its own coordinates, and OnNotify adds
    // this origin to turn them into dialog coordinates.
    m_paletteRect = box;
    m_palette.CreateControl(m_hWnd, WS_CHILD | WS_VISIBLE | CCS_ADJUSTABLE, box, IDC_BUTTONS_BOX);
    m_palette.m_hDescription = GetDlgItem(IDC_DESCRIPTION);
    FillGroupCombo(m_combo);
    FillList();
    return TRUE;
}

void CCustomizeToolPaneDlg::FillList() {
    ::plat::SendMessage(m_list, LB_RESETCONTENT, 0, 0);
    const std::string group = Group();
    if (group.empty()) return;
    FillToolGroup(group.c_str(), m_list, 0);
    if (::plat::SendMessage(m_list, LB_GETCOUNT, 0, 0) <= 0) return;
    // LB_SETCURSEL sends no selection message, so the palette for row 0 is loaded here by hand.
    m_palette.Load(group, ItemText(m_list, LB_GETTEXTLEN, LB_GETTEXT, 0));
    SetFocus(m_list);
    ::plat::SendMessage(m_list, LB_SETCURSEL, 0, 0);
}

void CCustomizeToolPaneDlg::LoadPaletteForSelection() {
    int sel = int(::plat::SendMessage(m_list, LB_GETCURSEL, 0, 0));
    // With no row selected the first one stands in, as it does for the "select all" button.
    if (sel < 0) sel = 0;
    m_palette.Load(Group(), ItemText(m_list, LB_GETTEXTLEN, LB_GETTEXT, sel));
}

BOOL CCustomizeToolPaneDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    const WORD code = HIWORD(wp);
    // List and combo notifications are told apart by control id as well as by code, since the two
    // kinds of control use the same number for a changed selection.
    if (id == IDC_PANE_LIST && code == LBN_SELCHANGE) {
        LoadPaletteForSelection();
        return TRUE;
    }
    if (id == IDC_GROUP_COMBO && code == CBN_SELCHANGE) {
        FillList();
        return TRUE;
    }
    if (code != BN_CLICKED) return Dialog::OnCommand(wp, lp);
    switch (id) {
    case IDC_SELECT_ALL: {
        const std::string group = Group();
        int sel = int(::plat::SendMessage(m_list, LB_GETCURSEL, 0, 0));
        const std::string name = ItemText(m_list, LB_GETTEXTLEN, LB_GETTEXT, sel < 0 ? 0 : sel);
        // An empty list yields an empty name through ItemText, so the button then does nothing.
        if (!group.empty() && !name.empty()) SelectAllFromToolGroup(group.c_str(), name.c_str());
        return TRUE;
    }
    case IDC_RESET: ResetToolGroup(nullptr); return TRUE;
    case IDC_DEFAULT:
        if (WinApp* app = GetApp()) app->BeginWaitCursor();
        DefaultToolGroup(nullptr, nullptr);
        if (WinApp* app = GetApp()) app->EndWaitCursor();
        return TRUE;
    case IDC_CUSTOMIZE_HELP: AskHelp(kHelpCustomize); return TRUE;
    default: return Dialog::OnCommand(wp, lp);
    }
}

BOOL CCustomizeToolPaneDlg::OnNotify(WPARAM, LPARAM lp, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    // The palette shares its control id with the box around it, so the sender is recognised by
    // window handle. Notifications from other controls are left unhandled.
    if (!hdr || hdr->hwndFrom != m_palette.m_hWnd) return FALSE;
    auto* nm = reinterpret_cast<NMTOOLBAR*>(lp);
    *result = 0;
    switch (hdr->code) {
    case TBN_BEGINDRAG:
        if (m_palette.HasCommand(unsigned(nm->iItem))) {
            m_dragged = nm->iItem;
            RECT r;
            m_palette.GetItemRect(m_palette.CommandToIndex(unsigned(nm->iItem)), &r);
            // Left in dialog coordinates here; ButtonDrag turns the rectangle into screen
            // coordinates when it is called without a source pane.
            m_tracker.m_rect = RECT{r.left + m_paletteRect.left, r.top + m_paletteRect.top,
                                    r.right + m_paletteRect.left, r.bottom + m_paletteRect.top};
            // Runs the whole drag before it returns, so m_dragged holds the command just for that
            // time and is -1 otherwise.
            ButtonDrag(nullptr, unsigned(m_dragged));
            m_dragged = -1;
        }
        return TRUE;
    case TBN_CUSTHELP:
        ::plat::MessageBox(m_hWnd, "Help not implemented!", GetApp() ? GetApp()->m_pszAppName.c_str() : "", MB_OK);
        return TRUE;
    case TBN_QUERYINSERT:
    // TRUE tells the control that buttons may be inserted and deleted while it is being
    // customized.
    case TBN_QUERYDELETE: *result = TRUE; return TRUE;
    case TBN_GETBUTTONINFO: {
        TBBUTTON b;
        if (!m_palette.GetButtonInfo(nm->iItem, &b)) return TRUE;
        nm->tbButton = b;
        if (nm->pszText && nm->cchText > 0) {
            // One place of the caller's buffer is kept for the terminator: with cchText of 10, at
            // most 9 characters are copied.
            const std::string s = CommandString(nullptr, unsigned(b.idCommand)).substr(0, size_t(nm->cchText - 1));
            std::copy(s.begin(), s.end(), nm->pszText);
            nm->pszText[s.size()] = 0;
        }
        *result = TRUE;
        return TRUE;
    }
    default: return TRUE;
    }
}

// Both OK and Cancel end here. Destroying the window leads to PostNcDestroy, which deletes the
// object, so no member may be touched after DestroyWindow.
void CCustomizeToolPaneDlg::Close() {
    m_open = false;
    DestroyWindow();
}

void CCustomizeToolPaneDlg::OnOK() { Close(); }
void CCustomizeToolPaneDlg::OnCancel() { Close(); }

void CCustomizeToolPaneDlg::PostNcDestroy() {
    // The shared pointer is dealt with while the object still exists. The check keeps a dialog
    // that is not the current one from closing another. The object must come from new, because it
    // deletes itself next.
    if (Kit().customize == this) CloseCustomizeToolPaneDlg();
    delete this;
}

// ---- The button drag.

int ButtonDrag(CToolPane* source, unsigned command) {
    // The open dialog is needed even for a drag that starts on a pane, because its tracker follows
    // the mouse and its client area serves as the place to drop unwanted buttons. A result of 1
    // means that the drag ran, even if it was cancelled or changed nothing.
    CCustomizeToolPaneDlg* dlg = Kit().customize;
    if (!dlg || !dlg->m_hWnd) return 0;
    POINT start;
    GetCursorPos(&start);
    // A reference into the tracker: writing r sets the rectangle that Track moves. Both branches
    // below bring it to screen coordinates and keep its size.
    RECT& r = dlg->m_tracker.m_rect;
    if (source) {
        source->GetItemRect(source->PositionOf(command), &r);
        POINT tl{r.left, r.top};
        ClientToScreen(source->m_hWnd, &tl);
        r = RECT{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
    } else {
        POINT tl{r.left, r.top};
        ClientToScreen(dlg->m_hWnd, &tl);
        r = RECT{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
    }
    HWND drag = MakeDragWindow();
    if (!drag) return 0;
    // The tool bar under the mouse may still hold the capture from the button press; it has to let
    // go before the tracker takes over.
    ReleaseCapture();
    const BOOL tracked = dlg->m_tracker.Track(drag, start);
    const POINT at = dlg->m_tracker.m_ptEnd;
    if (tracked) {
        POINT rel = at;
        ScreenToClient(dlg->m_hWnd, &rel);
        RECT client;
        ::plat::GetClientRect(dlg->m_hWnd, &client);
        const bool inDialog = rel.x >= 0 && rel.y >= 0 && rel.x < client.right && rel.y < client.bottom;
        CToolPaneMgr* mgr = MgrOfMain();
        // Dropping on the dialog takes the button off its source pane. A palette button dropped
        // there changes nothing.
        if (inDialog) {
            if (source) RemoveFromSource(source, command);
        } else if (mgr) {
            CToolPane* target = mgr->PaneAt(at);
            const std::string comboGroup = dlg->Group();
            // The order of these cases matters. A drop on the source itself is a move within it. A
            // palette button joins a pane of the combo's group, but over a pane of another group
            // it starts a new pane in the combo's group. A pane's button joins another pane when
            // both use the same module; otherwise, or over empty space, it starts a new pane in
            // the source's group.
            if (target && target == source) {
                source->MoveWithin(command, at);
                source->Refresh(true);
            } else if (!source && target && target->Group() == comboGroup) {
                target->DropFromElsewhere(command, at);
                target->Refresh(true);
            } else if (!source && target) {
                NewPaneForDrop(comboGroup, command);
            } else if (source && target && target->SameModule(source)) {
                target->DropFromElsewhere(command, at);
                target->Refresh(true);
                // The source comes last because removing its last button can destroy it, and
                // SameModule and Group still need it before that.
                RemoveFromSource(source, command);
            } else if (source && target) {
                NewPaneForDrop(source->Group(), command);
                RemoveFromSource(source, command);
            } else {
                const std::string group = source ? source->Group() : comboGroup;
                NewPaneForDrop(group, command);
                if (source) RemoveFromSource(source, command);
            }
        }
    }
    // The palette saw the button go down, but the tracker took the release. The made-up move and
    // release let the control end its pressed state.
    if (!source && IsWindow(dlg->m_palette.m_hWnd)) {
        ::plat::SendMessage(dlg->m_palette.m_hWnd, WM_MOUSEMOVE, 0, 0);
        ::plat::SendMessage(dlg->m_palette.m_hWnd, WM_LBUTTONUP, 0, 0);
    }
    ::plat::DestroyWindow(drag);
    return 1;
}

// ---- The Toolbar List dialog.

CToolPaneListDlg::CToolPaneListDlg() : Dialog(IDD_LIST, nullptr) {}

std::string CToolPaneListDlg::Group() const { return ComboText(m_combo); }

BOOL CToolPaneListDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CentreDialog(m_hWnd);
    m_combo = GetDlgItem(IDC_GROUP_COMBO);
    m_list = GetDlgItem(IDC_PANE_LIST);
    FillGroupCombo(m_combo);
    FillList();
    // The focus is set by hand, so the result is FALSE; TRUE would let the dialog manager move it
    // to the first control.
    SetFocus(m_hWnd);
    return FALSE;
}

// Fills the rows from the group's name list in the profile, then sets the check marks from the
// live panes. Rename and Delete end up disabled because the refilled list has no selected row.
void CToolPaneListDlg::FillList() {
    ::plat::SendMessage(m_list, LB_RESETCONTENT, 0, 0);
    const std::string group = Group();
    if (!group.empty()) {
        const std::string off = GetSimulatorTypeOff();
        const std::string value = ProfileString("ToolBars", group);
        // The first 16 names, up to the first empty field.
        size_t start = 0;
        // The counter also runs for names that are filtered out, so if 4 of the first 16 belong to
        // the simulator type that is off, 12 rows appear.
        for (int n = 0; n < kListDialogNames && start < value.size(); ++n) {
            const size_t comma = value.find(',', start);
            const std::string name =
                value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (name.empty()) break;
            if (!Contains(name, off) && !Contains(group, off))
                ::plat::SendMessage(m_list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        const int count = int(::plat::SendMessage(m_list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // Names are read back by row because a sorted list box may not keep the order in which
            // they were added.
            const std::string name = ItemText(m_list, LB_GETTEXTLEN, LB_GETTEXT, i);
            auto* pane = static_cast<CToolPane*>(LookupToolPane(group.c_str(), name.c_str()));
            // A listed name without a live pane keeps an unchecked row; selecting it makes
            // OnSelection create the pane. A pane without buttons gets a disabled row.
            if (!pane) continue;
            if (pane->Buttons().empty())
                ::plat::SendMessage(m_list, CLB_ENABLE, WPARAM(i), FALSE);
            else
                ::plat::SendMessage(m_list, CLB_SETCHECK, WPARAM(i), pane->IsVisible() ? 1 : 0);
        }
    }
    ::plat::EnableWindow(GetDlgItem(IDC_RENAME), FALSE);
    ::plat::EnableWindow(GetDlgItem(IDC_DELETE), FALSE);
}

// Applies the row's check mark to its pane. A live pane is shown or hidden and the state is
// stored; a listed name without a pane is created first and then follows the stored state, visible
// when nothing is stored.
void CToolPaneListDlg::OnSelection() {
    const int sel = int(::plat::SendMessage(m_list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    const std::string name = ItemText(m_list, LB_GETTEXTLEN, LB_GETTEXT, sel);
    if (name.empty()) return;
    ::plat::EnableWindow(GetDlgItem(IDC_RENAME), TRUE);
    ::plat::EnableWindow(GetDlgItem(IDC_DELETE), TRUE);
    const std::string group = Group();
    if (group.empty()) return;
    const bool checked = ::plat::SendMessage(m_list, CLB_GETCHECK, WPARAM(sel), 0) == 1;
    if (auto* pane = static_cast<CToolPane*>(LookupToolPane(group.c_str(), name.c_str()))) {
        pane->SetVisibleFlag(checked);
        pane->ShowPane(checked);
        // Stored at once because the manager's Visibility reads this value when it shows the panes
        // again.
        WriteProfileNumber(pane->Section(), "IsVisible", checked ? 1 : 0);
        return;
    }
    if (auto* pane = static_cast<CToolPane*>(
            CreateToolPane(group.c_str(), name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr))) {
        const bool visible = ProfileInt(pane->Section(), "IsVisible", 1) != 0;
        pane->SetVisibleFlag(visible);
        pane->ShowPane(visible);
    }
}

void CToolPaneListDlg::OnRename() {
    const int sel = int(::plat::SendMessage(m_list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    const std::string old = ItemText(m_list, LB_GETTEXTLEN, LB_GETTEXT, sel);
    // Owned by this dialog, which comes back to the front when it closes.
    CRenameToolPaneDlg dlg(old, this);
    if (dlg.DoModal() != IDOK) return;
    const std::string group = Group();
    if (group.empty()) return;
    // A separate string, since the manager's Rename puts the simulator prefix into the name it is
    // given. The row shows this string.
    std::string now = dlg.m_name;
    RenameToolPane(group.c_str(), old.c_str(), now);
    // A list box cannot change a row's text, so the row is deleted and inserted again at the same
    // index. Its check mark goes with the old row and is saved first.
    const LRESULT check = ::plat::SendMessage(m_list, CLB_GETCHECK, WPARAM(sel), 0);
    ::plat::SendMessage(m_list, LB_DELETESTRING, WPARAM(sel), 0);
    ::plat::SendMessage(m_list, LB_INSERTSTRING, WPARAM(sel), LPARAM(now.c_str()));
    ::plat::SendMessage(m_list, CLB_SETCHECK, WPARAM(sel), check);
    ::plat::SendMessage(m_list, LB_SETCURSEL, WPARAM(sel), 0);
}

// Asks first, with No as the default button, then hides and removes the live pane and takes the
// name out of the stored list. The list is rewritten here as well so that a name without a live
// pane disappears too.
void CToolPaneListDlg::OnDelete() {
    const int sel = int(::plat::SendMessage(m_list, LB_GETCURSEL, 0, 0));
    const std::string group = Group();
    if (sel < 0 || group.empty()) return;
    const std::string name = ItemText(m_list, LB_GETTEXTLEN, LB_GETTEXT, sel);
    const std::string text =
        "ToolBar " + group + "::" + name + " will be PERMANENTLY deleted!\n\n" + "Are you sure you want to continue?\n";
    if (::plat::MessageBox(m_hWnd, text.c_str(), "Confirm Toolbar Delete", MB_YESNO | MB_DEFBUTTON2) != IDYES) return;
    if (Wnd* pane = LookupToolPane(group.c_str(), name.c_str())) {
        static_cast<CToolPane*>(pane)->ShowPane(false);
        RemoveToolPane(pane);
    }
    std::string out;
    // Read after RemoveToolPane, so this rewrite starts from the list as the removal left it.
    for (const std::string& f : ListFields(ProfileString("ToolBars", group), kDeleteKeptFields)) {
        if (f == name) continue;
        if (!out.empty()) out += ",";
        out += f;
    }
    WriteProfileText("ToolBars", group, out);
    FillList();
}

BOOL CToolPaneListDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    const WORD code = HIWORD(wp);
    if (id == IDC_PANE_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        OnSelection();
        return TRUE;
    }
    if (id == IDC_GROUP_COMBO && code == CBN_SELCHANGE) {
        FillList();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        if (id == IDC_RENAME) {
            OnRename();
            return TRUE;
        }
        if (id == IDC_DELETE) {
            OnDelete();
            return TRUE;
        }
        if (id == IDC_LIST_HELP) {
            AskHelp(kHelpList);
            return TRUE;
        }
    }
    return Dialog::OnCommand(wp, lp);
}

// ---- The Rename dialog.

CRenameToolPaneDlg::CRenameToolPaneDlg(const std::string& name, Wnd* parent)
    : Dialog(IDD_RENAME, parent), m_name(name) {}

BOOL CRenameToolPaneDlg::OnInitDialog() {
    // The edit control is limited to the same 64 characters that DDV_MaxChars checks, so a longer
    // name is stopped while typing. The limit does not depend on the text that the base class puts
    // in.
    SendDlgItemMessage(m_hWnd, IDC_NEW_NAME, EM_LIMITTEXT, kRenameMax, 0);
    Dialog::OnInitDialog();
    CentreDialog(m_hWnd);
    return TRUE;
}

// Runs in both directions: it shows m_name when the dialog opens and stores the edited text in it
// on OK, where OnRename picks it up.
void CRenameToolPaneDlg::DoDataExchange(DataExchange* dx) {
    DDX_Text(dx, IDC_NEW_NAME, m_name);
    DDV_MaxChars(dx, m_name, kRenameMax);
}

BOOL CRenameToolPaneDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == IDC_RENAME_HELP && HIWORD(wp) == BN_CLICKED) {
        AskHelp(kHelpRename);
        return TRUE;
    }
    return Dialog::OnCommand(wp, lp);
}

}  // namespace panes
