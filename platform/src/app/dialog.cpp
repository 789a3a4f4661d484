// Dialogs from templates, the modal hook, data exchange and the file dialog.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <QFileDialog>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QStringList>
#include "app/app_internal.h"
#include "gdi/qt_backend.h"
#include "plat/app/gadgets.h"
#include "plat/gdi.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/unattended.h"

namespace plat {

namespace {

// State kept beside a dialog window for as long as the window lives. CreateDialogIndirectParam
// fills it once the window exists, EndDialog writes `result` and `ended`, and WM_NCDESTROY erases
// it. A message sent to the dialog may destroy it, so a DlgState pointer held across SendMessage
// has to be looked up again with StateOf.
struct DlgState {
    DLGPROC proc = nullptr;
    std::intptr_t result = 0;
    bool ended = false;
    SIZE base{6, 13};  // dialog base units in pixels
    // Owned by this state: deleted on WM_NCDESTROY, while the controls merely borrow it through
    // WM_SETFONT.
    HFONT font = nullptr;
};

// Elements of an unordered_map stay where they are when others are added, so a reference to
// `ended` held by a modal loop survives the creation of further dialogs. It dies when its own
// entry is erased.
std::unordered_map<HWND, DlgState>& Dialogs() {
    static std::unordered_map<HWND, DlgState> m;
    return m;
}
// The dialog whose modal hook is being called right now, null outside such a call. RunModal saves
// and restores it, so a dialog opened from inside a hook gives the place back to the outer one.
HWND g_modalAsked = nullptr;
// The path that AnswerFileDialog leaves for FileDialog::DoModal. It counts when g_fileAnswered is
// set and the hook returned IDOK.
std::string g_fileAnswer;
bool g_fileAnswered = false;

// Null for a window that is not a dialog of this layer, and for a dialog already past
// WM_NCDESTROY. Callers use that as the test for a dialog that is gone.
DlgState* StateOf(HWND d) {
    auto it = Dialogs().find(d);
    return it == Dialogs().end() ? nullptr : &it->second;
}

// What a dialog does when its procedure leaves a message to it.
LRESULT DefaultDialog(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Closing is turned into a press of Cancel, so the dialog's own cancel handling decides what
    // happens. The window is not destroyed here.
    case WM_CLOSE: SendMessage(d, WM_COMMAND, IDCANCEL, LPARAM(GetDlgItem(d, IDCANCEL))); return 0;
    case WM_NCDESTROY:
        // The font goes before the entry, because the entry holds the handle needed to delete it.
        if (DlgState* s = StateOf(d); s && s->font) DeleteObject(s->font);
        Dialogs().erase(d);
        // A modal loop waiting for input learns that its dialog went.
        PostMessage(nullptr, WM_NULL, 0, 0);
        break;
    case DM_GETDEFID:
        // The low style bits mean something else for other control classes, so a match counts only
        // after the class name is checked too. The answer carries the id in the low word and
        // 0x534B in the high word: id 6 gives 0x534B0006. A plain 0 means no default button, and
        // the callers then take IDOK.
        for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                char cls[32] = {};
                GetClassName(c, cls, sizeof cls);
                if (app::EqualNoCase(cls, kButtonClass)) return LRESULT(MAKELONG(GetDlgCtrlID(c), 0x534B));
            }
        return 0;
    default: break;
    }
    return DefWindowProc(d, msg, wp, lp);
}

LRESULT DialogWndProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    const DlgState* s = StateOf(d);
    // The state goes on WM_NCDESTROY, maybe inside the procedure: keep only a copy of it.
    const DLGPROC proc = s ? s->proc : nullptr;
    // Messages sent while CreateWindowEx is still running find no state yet and go to the
    // defaults. For a plain procedure a nonzero result is final and zero asks for the defaults.
    if (proc) {
        const std::intptr_t r = proc(d, msg, wp, lp);
        // Its zero is a real result, since DialogObjectProc has already reached DefaultDialog
        // where that was wanted. Falling through would run the defaults a second time.
        if (proc == Dialog::DialogObjectProcAddress()) return r;  // a Dialog object does its own defaults
        if (r) return r;
    }
    return DefaultDialog(d, msg, wp, lp);
}

// Called before a dialog is created. The control classes are requested ahead of the early return,
// so they are asked for even when the dialog class is already registered.
void RegisterDialogClass() {
    RegisterStandardControls();
    RegisterGadgetControls();
    WNDCLASS wc;
    if (GetClassInfo(nullptr, kDialogClass, &wc)) return;
    // The class goes with a reset of the window core, the brush stays for the next one.
    static HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DialogWndProc;
    wc.cbWndExtra = 16;
    wc.hbrBackground = face;
    wc.lpszClassName = kDialogClass;
    RegisterClass(wc);
}

// The module's own template wins; without a module, or when it has none of that name, the search
// is repeated with a null module.
const DialogTemplate* TemplateOf(HINSTANCE module, const char* name) {
    const DialogTemplate* t = module ? FindDialogTemplate(module, name) : nullptr;
    return t ? t : FindDialogTemplate(nullptr, name);
}

// Dialog units to pixels, truncated.
int ScaleUnits(int a, int b, int c) { return c ? int((long long)a * b / c) : 0; }

// A dialog without a position of its own (or with DS_CENTER) is centred on its owner, or on
// the screen without one; a position is counted from the owner's client area. Either way the
// window and the title bar that the window manager puts above it stay on the screen.
void PlaceDialog(const DialogTemplate& t, HWND owner, int* x, int* y, int cx, int cy) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const bool visibleOwner = owner && IsWindow(owner) && IsWindowVisible(owner) && !IsIconic(owner);
    // A template position of exactly 0,0 counts as no position, so such a dialog is centred even
    // without DS_CENTER.
    if ((t.x == 0 && t.y == 0) || (t.style & DS_CENTER)) {
        RECT area{0, 0, sw, sh};
        // A hidden or minimised owner is no use as a reference, so the screen rectangle stays in
        // place then.
        if (visibleOwner) GetWindowRect(owner, &area);
        *x = area.left + (area.width() - cx) / 2;
        *y = area.top + (area.height() - cy) / 2;
    } else if (visibleOwner) {
        POINT o{0, 0};
        ClientToScreen(owner, &o);
        *x += o.x;
        *y += o.y;
    }
    // WS_CAPTION is made of two bits, one of them shared with WS_BORDER, so the whole mask is
    // compared: a dialog with just a border gets no room for a title bar.
    const bool caption = (t.style & WS_CAPTION) == WS_CAPTION;
    const int side = caption ? GetSystemMetrics(SM_CXFRAME) : 0;
    const int top = caption ? GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) : 0;
    // In the clamp that follows, the lower bound is applied last, so a dialog too large for the
    // screen keeps its left and top edges visible. With a screen of 1024, a side of 4 and a width
    // of 1100, the right limit is -80 and x becomes 4.
    const int bottom = caption ? GetSystemMetrics(SM_CYFRAME) : 0;
    *x = std::max(side, std::min(*x, sw - side - cx));
    *y = std::max(top, std::min(*y, sh - bottom - cy));
}

// Runs a created dialog modally: the hook first, then the loop when the GUI runs.
std::intptr_t RunModal(HWND d, HWND owner, const std::string& name) {
    // A dialog without state cannot be run, and the caller gets -1.
    DlgState* s = StateOf(d);
    if (!s) return -1;
    ModalRequest req;
    req.kind = ModalRequest::Dialog;
    req.owner = owner;
    req.caption = GetWindowTextString(d);
    req.templateName = name;
    bool answered = false;
    // The hook may have to answer more than once: a button whose command leaves the dialog open,
    // such as OK with invalid data, leads to another question. The limit of 16 stops a hook that
    // keeps giving an answer the dialog refuses. The state is looked up anew in the condition
    // because the pressed button may have destroyed the window.
    for (int round = 0; round < 16 && IsWindow(d) && StateOf(d) && !StateOf(d)->ended; ++round) {
        HWND prev = g_modalAsked;
        g_modalAsked = d;
        const int a = CallModalHook(req);
        g_modalAsked = prev;
        // -1 means that the hook gives no answer. If it said so in the first round, `answered`
        // stays false and the dialog may still be shown or pressed below.
        if (a == -1) break;
        answered = true;
        if (!IsWindow(d)) break;
        // The answer is pressed as that button of the dialog.
        SendMessage(d, WM_COMMAND, MAKEWPARAM(WORD(a), BN_CLICKED), LPARAM(GetDlgItem(d, a)));
    }
    // The pointer from the start may be stale after the rounds above.
    s = StateOf(d);
    if (s && !s->ended) {
        // Nobody to answer: the dialog is taken as it stands, as Return would take it.
        const LRESULT def = SendMessage(d, DM_GETDEFID, 0, 0);
        // 0x534B in the high word tells a real default id from a plain 0. 0x534B0006 gives 6, and
        // 0 gives IDOK.
        const int id = HIWORD(std::uintptr_t(def)) == 0x534B ? int(LOWORD(std::uintptr_t(def))) : int(IDOK);
        if (!answered && MayShowModal(req, Unattended() ? id : int(IDCANCEL))) {
            // The owner is disabled just for the loop, and only if it was enabled before. One that
            // an outer dialog had disabled already must stay so when this dialog ends.
            const bool ownerEnabled = owner && IsWindowEnabled(owner);
            if (ownerEnabled) EnableWindow(owner, FALSE);
            ShowWindow(d, SW_SHOW);
            // `ended` is passed by reference, so an EndDialog from a handler is seen by the loop
            // at its next test.
            app::RunModalLoop(d, s->ended);
            if (ownerEnabled) EnableWindow(owner, TRUE);
        } else if (!answered && Unattended()) {
            SendMessage(d, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(d, id)));
            // One that will not take what it holds is cancelled.
            if (IsWindow(d) && StateOf(d) && !StateOf(d)->ended) {
                ReportUnanswered(req, IDCANCEL);
                EndDialog(d, IDCANCEL);
            }
        } else {
            EndDialog(d, IDCANCEL);  // no display, or the hook kept it open: cancelled
        }
    }
    // The result must be read before DestroyWindow, which erases the state. A dialog that was
    // destroyed without waiting for this point has lost its result and counts as cancelled; one
    // whose loop stopped on quit still holds the initial 0.
    s = StateOf(d);
    const std::intptr_t result = s ? s->result : std::intptr_t(IDCANCEL);
    if (IsWindow(d)) DestroyWindow(d);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

}  // namespace

namespace app {

// Runs until the dialog is ended or destroyed. StateOf is tested before `ended` is read, since the
// reference dangles once the entry is erased. The empty messages posted by EndDialog and on
// WM_NCDESTROY make a waiting GetMessage return so that the condition is tested again.
void RunModalLoop(HWND dlg, const bool& ended) {
    // `ended` lives in the dialog's state, which goes with the window.
    while (IsWindow(dlg) && StateOf(dlg) && !ended) {
        MSG m;
        if (!GetMessage(&m)) {
            PostQuitMessage(int(m.wParam));  // the outer loop ends too
            break;
        }
        // The dialog has the first look at keys. What it consumes must not be dispatched as well,
        // or Return would press the default button and also reach the focused control.
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(m);
            DispatchMessage(m);
        }
    }
}

}  // namespace app

HWND CurrentModalDialog() { return g_modalAsked; }

// Builds the window hidden, then its controls, then sends WM_INITDIALOG, and shows the result last
// if the template asks for it. `param` reaches the procedure as the lParam of WM_INITDIALOG. The
// return is null when the window cannot be created or when the procedure destroys it while
// starting up.
HWND CreateDialogIndirectParam(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
    RegisterDialogClass();
    // Dialog units come from the dialog font: x units are a quarter of the average character
    // width, y units an eighth of the character height.
    LOGFONT lf;
    // A negative height asks for the character height without the internal leading. At 96 dots per
    // inch 8 points become -10, since 8 * 96 / 72 is truncated from 10.67.
    lf.lfHeight = -ScaleUnits(t.pointSize, 96, 72);
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.fontFace.c_str());
    HFONT font = CreateFontIndirect(lf);
    SIZE base{6, 13};
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm;
        SIZE ext;
        const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // The width is the average over 52 letters, rounded to the nearest pixel: an extent of 338
        // gives 338 / 26 = 13 and (13 + 1) / 2 = 7. If the measuring fails, the base stays at 6 by
        // 13.
        if (GetTextMetrics(dc, &tm) && GetTextExtentPoint32(dc, abc, 52, &ext))
            base = SIZE{(ext.cx / 26 + 1) / 2, tm.tmHeight};
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    // With a base of 6 by 13, a width of 50 units becomes 50 * 6 / 4 = 75 pixels and a height of
    // 14 becomes 14 * 13 / 8 = 22.
    auto px = [&](int x) { return ScaleUnits(x, base.cx, 4); };
    auto py = [&](int y) { return ScaleUnits(y, base.cy, 8); };
    int x = px(t.x), y = py(t.y);
    const int cx = px(t.cx), cy = py(t.cy);
    // A child dialog keeps the position of its template, which is relative to its parent.
    if (!(t.style & WS_CHILD)) PlaceDialog(t, owner, &x, &y, cx, cy);
    // Shown too early, the dialog would appear empty and before WM_INITDIALOG has filled its
    // controls. The visible bit of the template is honoured at the end.
    const DWORD style = t.style & ~WS_VISIBLE;
    HWND d = CreateWindowEx(t.exStyle, kDialogClass, t.caption.c_str(), style, x, y, cx, cy, owner, nullptr, nullptr,
                            nullptr);
    if (!d) {
        // No state has taken the font over yet, so it is released here.
        DeleteObject(font);
        return nullptr;
    }
    // From here on the procedure receives the dialog's messages. The entry is complete before the
    // controls are created, so notifications they send while starting up already find it.
    DlgState& s = Dialogs()[d];
    s.proc = proc;
    s.base = base;
    s.font = font;
    HWND firstTab = nullptr;
    for (const DialogItemTemplate& it : t.items) {
        HWND c =
            CreateWindowEx(it.exStyle, it.className.c_str(), it.text.c_str(), it.style | WS_CHILD, px(it.x), py(it.y),
                           px(it.cx), py(it.cy), d, reinterpret_cast<HMENU>(std::intptr_t(it.id)), nullptr, nullptr);
        // A control that cannot be created is left out and the rest of the dialog is still built.
        if (!c) continue;
        SendMessage(c, WM_SETFONT, WPARAM(font), 0);
        if (!firstTab && (it.style & WS_TABSTOP) && !(it.style & WS_DISABLED)) firstTab = c;
    }
    // A nonzero answer lets the first enabled tab stop take the focus; a procedure that set the
    // focus itself returns zero. The handler may have destroyed the control, hence the IsWindow
    // test.
    if (SendMessage(d, WM_INITDIALOG, WPARAM(firstTab), param) && firstTab && IsWindow(firstTab)) SetFocus(firstTab);
    // The procedure may have ended or destroyed the dialog during WM_INITDIALOG, and an ended one
    // must not be shown again.
    if (IsWindow(d) && (t.style & WS_VISIBLE) && StateOf(d) && !StateOf(d)->ended) ShowWindow(d, SW_SHOW);
    return IsWindow(d) ? d : nullptr;
}

// Must not be inlined: __builtin_return_address(0) has to yield an address in the code that called
// this function, and ResourceCaller is built from it.
__attribute__((noinline)) HWND CreateDialogParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc,
                                                 LPARAM param) {
    const ResourceCaller caller(__builtin_return_address(0));
    const DialogTemplate* t = TemplateOf(module, name);
    return t ? CreateDialogIndirectParam(*t, owner, proc, param) : nullptr;
}

// Runs a template modally. The result is -1 when the template is not found or the window cannot be
// created, otherwise what RunModal returns. It stays out of line for the sake of the return
// address, as CreateDialogParam does.
__attribute__((noinline)) std::intptr_t DialogBoxParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc,
                                                       LPARAM param) {
    const DialogTemplate* t = nullptr;
    {
        // The inner scope ends before the dialog is created, so this object covers the template
        // lookup and not the resources loaded while the dialog runs.
        const ResourceCaller caller(__builtin_return_address(0));
        t = TemplateOf(module, name);
    }
    if (!t) return -1;
    // A copy, because the template found is const. Without WS_VISIBLE the hook can answer a dialog
    // that was never shown; RunModal shows it when it really enters the loop.
    DialogTemplate modal = *t;
    modal.style &= ~WS_VISIBLE;
    HWND d = CreateDialogIndirectParam(modal, owner, proc, param);
    if (!d) return -1;
    return RunModal(d, owner, app::ResourceNameText(name));
}

// Records the result and hides the window but does not destroy it. RunModal destroys a modal
// dialog afterwards; a modeless one remains until its owner destroys it. If it is called twice,
// the later result stands.
BOOL EndDialog(HWND d, std::intptr_t result) {
    DlgState* s = StateOf(d);
    if (!s) return FALSE;
    s->result = result;
    s->ended = true;
    ShowWindow(d, SW_HIDE);
    // Whatever ended the dialog (a click the toolkit delivered straight to a button, say),
    // its modal loop may be waiting for a message: one comes.
    PostMessage(d, WM_NULL, 0, 0);
    return TRUE;
}

namespace {

// The letter a label marks with "&" ("&Size:" marks s), or 0.
char MnemonicOf(const std::string& text) {
    // A doubled "&&" is a literal ampersand and both characters are skipped, so "Save && &Exit"
    // gives e. The bound leaves out a trailing "&", which has no letter after it.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
        ++i;
    }
    return 0;
}

bool Usable(HWND c) { return IsWindowVisible(c) && IsWindowEnabled(c); }

// Alt and a letter: the control that the letter marks, or the one after the label that marks it.
BOOL Mnemonic(HWND d, char letter) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and char may be signed.
    letter = char(std::tolower(static_cast<unsigned char>(letter)));
    std::vector<HWND> kids;
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
    for (size_t i = 0; i < kids.size(); ++i) {
        // MnemonicOf returns 0 for a text without a mark, so a letter of 0 would match unmarked
        // controls if it were not excluded.
        if (!letter || MnemonicOf(GetWindowTextString(kids[i])) != letter) continue;
        char cls[64] = "";
        GetClassName(kids[i], cls, sizeof cls);
        if (std::strcmp(cls, kStaticClass) != 0) {
            // A hidden or disabled control does not use up the letter: a later one with the same
            // mark can still take it.
            if (!Usable(kids[i])) continue;
            SetFocus(kids[i]);
            // A button is pressed as well as focused; other controls get just the focus.
            if (std::strcmp(cls, kButtonClass) == 0) SendMessage(kids[i], BM_CLICK, 0, 0);
            return TRUE;
        }
        // A label cannot take the focus, so it goes to the next usable tab stop after it in window
        // order. If none follows, the search for another match goes on.
        for (size_t j = i + 1; j < kids.size(); ++j)
            if ((GetWindowLongPtr(kids[j], GWL_STYLE) & WS_TABSTOP) && Usable(kids[j])) {
                SetFocus(kids[j]);
                return TRUE;
            }
    }
    return FALSE;
}

}  // namespace

// Handles the dialog's keyboard use. TRUE means that the message is used up and must not be
// dispatched; FALSE leaves it to the caller. Messages for windows other than the dialog and its
// descendants are refused at once.
BOOL IsDialogMessage(HWND d, MSG* m) {
    if (!d || !m || !(m->hwnd == d || IsChild(d, m->hwnd))) return FALSE;
    if (m->message == WM_SYSCHAR) return Mnemonic(d, char(m->wParam));
    if (m->message != WM_KEYDOWN) return FALSE;
    // A control that wants the key (a cell edit taking Return) has it before the dialog.
    if (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE || m->wParam == VK_TAB) {
        // The key and the message go along, so the control can decide by the key at hand.
        // DLGC_WANTTAB keeps Tab alone from the dialog, while DLGC_WANTALLKEYS keeps Return and
        // Escape from it too.
        const LRESULT wants = SendMessage(m->hwnd, WM_GETDLGCODE, m->wParam, LPARAM(m));
        if ((wants & DLGC_WANTALLKEYS) || (m->wParam == VK_TAB && (wants & DLGC_WANTTAB))) return FALSE;
    }
    switch (m->wParam) {
    case VK_RETURN: {
        const LRESULT def = SendMessage(d, DM_GETDEFID, 0, 0);
        // Without a marked default button Return counts as IDOK, even if no such control exists;
        // GetDlgItem then merely supplies the lParam.
        const int id = HIWORD(std::uintptr_t(def)) == 0x534B ? int(LOWORD(std::uintptr_t(def))) : int(IDOK);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(d, id)));
        return TRUE;
    }
    case VK_ESCAPE:
        SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(d, IDCANCEL)));
        return TRUE;
    case VK_TAB: {
        std::vector<HWND> tabs;
        for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c))
                tabs.push_back(c);
        // Tab is swallowed even when there is nowhere to go.
        if (tabs.empty()) return TRUE;
        HWND f = GetFocus();
        size_t i = 0;
        while (i < tabs.size() && tabs[i] != f) ++i;
        const bool back = GetKeyState(VK_SHIFT) < 0;
        const size_t n = tabs.size();
        // If the focus is on none of the stops, `i` equals `n` and the first one is taken. Adding
        // `n` before subtracting keeps the unsigned index from wrapping: with three stops and the
        // focus on the first, Shift+Tab gives (0 + 3 - 1) % 3 = 2.
        SetFocus(tabs[i >= n ? 0 : (back ? (i + n - 1) % n : (i + 1) % n)]);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Uses the base that the controls were laid out with. The edges are scaled separately, so a width
// can differ by a pixel from one scaled alone: with a base width of 6, edges 1 and 4 become 1 and
// 6, a width of 5, while 3 units alone give 4.
BOOL MapDialogRect(HWND d, RECT* r) {
    DlgState* s = StateOf(d);
    if (!s || !r) return FALSE;
    r->left = ScaleUnits(r->left, s->base.cx, 4);
    r->right = ScaleUnits(r->right, s->base.cx, 4);
    r->top = ScaleUnits(r->top, s->base.cy, 8);
    r->bottom = ScaleUnits(r->bottom, s->base.cy, 8);
    return TRUE;
}

LRESULT DefDlgProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) { return DefaultDialog(d, msg, wp, lp); }

BOOL SetDlgItemText(HWND d, int id, const char* text) { return SetWindowText(GetDlgItem(d, id), text); }
std::string GetDlgItemTextString(HWND d, int id) { return GetWindowTextString(GetDlgItem(d, id)); }
UINT GetDlgItemText(HWND d, int id, char* buf, int size) { return UINT(GetWindowText(GetDlgItem(d, id), buf, size)); }

BOOL SetDlgItemInt(HWND d, int id, UINT value, BOOL isSigned) {
    // The same bits read two ways: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
    // when not.
    const std::string t = isSigned ? std::to_string(int(value)) : std::to_string(value);
    return SetDlgItemText(d, id, t.c_str());
}

UINT GetDlgItemInt(HWND d, int id, BOOL* ok, BOOL isSigned) {
    const std::string t = GetDlgItemTextString(d, id);
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // The whole text has to be a number: "12x" fails, and so does "-5" when an unsigned value is
    // asked for. Failure returns 0, so a caller that must tell it from a real 0 has to pass `ok`.
    const bool good = !t.empty() && end && *std::string_view(end).data() == 0 && (isSigned || v >= 0);
    if (ok) *ok = good;
    return good ? UINT(v) : 0;
}

BOOL CheckDlgButton(HWND d, int id, UINT check) {
    SendMessage(GetDlgItem(d, id), BM_SETCHECK, check, 0);
    return TRUE;
}
UINT IsDlgButtonChecked(HWND d, int id) { return UINT(SendMessage(GetDlgItem(d, id), BM_GETCHECK, 0, 0)); }
BOOL CheckRadioButton(HWND d, int first, int last, int check) {
    // The ids of the group must be consecutive. A `check` outside the range leaves the whole group
    // unchecked.
    for (int id = first; id <= last; ++id) CheckDlgButton(d, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}
LRESULT SendDlgItemMessage(HWND d, int id, UINT msg, WPARAM wp, LPARAM lp) {
    return SendMessage(GetDlgItem(d, id), msg, wp, lp);
}

// Data exchange.

HWND DataExchange::PrepareCtrl(int id) {
    // Remembered for Fail and DDV_MaxChars, which act on the control prepared last. A DDV call
    // therefore has to follow directly the DDX call for its control.
    m_idLastControl = id;
    return ::plat::GetDlgItem(m_pDlgWnd->m_hWnd, id);
}

// Marks the whole exchange as failed, after which the remaining DDX and DDV calls do nothing and
// the user sees one message rather than a series. The offending text is selected so that typing
// replaces it.
void DataExchange::Fail() {
    m_failed = true;
    if (HWND c = ::plat::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl)) {
        SetFocus(c);
        SendMessage(c, EM_SETSEL, 0, LPARAM(-1));
    }
}

// Replaces the first "%1" and the first "%2" of a string resource: "from %1 to %2" with 1 and 10
// becomes "from 1 to 10". A placeholder that is not in the text is passed over.
static std::string Format1(UINT id, const std::string& a, const std::string& b = {}) {
    std::string t = LoadStringText(id);
    if (size_t p = t.find("%1"); p != std::string::npos) t.replace(p, 2, a);
    if (size_t p = t.find("%2"); p != std::string::npos) t.replace(p, 2, b);
    return t;
}

// The pattern of the DDX functions: m_bSaveAndValidate set copies from the control into the
// variable, clear copies the other way. After an earlier failure the variable keeps its value.
void DDX_Text(DataExchange* dx, int id, std::string& value) {
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_failed) return;
    if (dx->m_bSaveAndValidate)
        value = GetWindowTextString(c);
    else
        SetWindowText(c, value.c_str());
}

void DDX_Text(DataExchange* dx, int id, int& value) {
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_failed) return;
    if (!dx->m_bSaveAndValidate) {
        SetWindowText(c, std::to_string(value).c_str());
        return;
    }
    const std::string t(app::Lower(GetWindowTextString(c)));
    char* end = nullptr;
    // Parsing stops at the first character that is not part of the number. Trailing blanks are
    // then skipped, so "12 " gives 12 while "12a" stops at the letter and is refused.
    const long v = std::strtol(t.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (t.empty() || !end || *end || v < INT32_MIN || v > INT32_MAX) {
        // The message comes before Fail, so that the focus is put back on the control after the
        // box has closed. `value` is left as it was.
        AppMessageBox(IDP_PARSE_INT, MB_ICONEXCLAMATION);
        dx->Fail();
        return;
    }
    value = int(v);
}

void DDX_Text(DataExchange* dx, int id, double& value) {
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_failed) return;
    if (!dx->m_bSaveAndValidate) {
        char buf[64];
        // DBL_DIG is 15 significant digits, which shows 0.1 as "0.1" and not as
        // 0.10000000000000001. The price is that a value such as 1/3 comes back from the text
        // slightly changed.
        std::snprintf(buf, sizeof buf, "%.*g", DBL_DIG, value);
        SetWindowText(c, buf);
        return;
    }
    const std::string t = GetWindowTextString(c);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (t.empty() || !end || *end) {
        AppMessageBox(IDP_PARSE_REAL, MB_ICONEXCLAMATION);
        dx->Fail();
        return;
    }
    value = v;
}

void DDX_Check(DataExchange* dx, int id, int& value) {
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_failed) return;
    if (dx->m_bSaveAndValidate)
        value = int(SendMessage(c, BM_GETCHECK, 0, 0));
    else
        SendMessage(c, BM_SETCHECK, WPARAM(value), 0);
}

// Maps a radio group to the zero-based position of its checked button, -1 for none. With the third
// of three buttons checked the value is 2, and writing -1 unchecks the whole group.
void DDX_Radio(DataExchange* dx, int firstId, int& value) {
    HWND c = dx->PrepareCtrl(firstId);
    if (dx->m_failed || !c) return;
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (HWND b = c; b; b = GetWindow(b, GW_HWNDNEXT), ++index) {
        // The first button normally carries WS_GROUP itself, so the style ends the group only from
        // the second window on. Siblings in between are counted whatever their class, so a label
        // placed among the buttons shifts the index.
        if (b != c && (GetWindowLongPtr(b, GWL_STYLE) & WS_GROUP)) break;
        if (dx->m_bSaveAndValidate) {
            if (SendMessage(b, BM_GETCHECK, 0, 0)) value = index;
        } else {
            SendMessage(b, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

// Shared by list and combo boxes, which differ here just in their messages. An index of -1 stands
// for no selection in both directions.
static void DDX_Index(DataExchange* dx, int id, int& index, UINT get, UINT set) {
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_failed) return;
    if (dx->m_bSaveAndValidate)
        index = int(SendMessage(c, get, 0, 0));
    else
        SendMessage(c, set, WPARAM(index), 0);
}

void DDX_LBIndex(DataExchange* dx, int id, int& index) { DDX_Index(dx, id, index, LB_GETCURSEL, LB_SETCURSEL); }
void DDX_CBIndex(DataExchange* dx, int id, int& index) { DDX_Index(dx, id, index, CB_GETCURSEL, CB_SETCURSEL); }

void DDX_LBString(DataExchange* dx, int id, std::string& value) {
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_failed) return;
    if (dx->m_bSaveAndValidate) {
        const LRESULT i = SendMessage(c, LB_GETCURSEL, 0, 0);
        value.clear();
        if (i >= 0) {
            value.resize(size_t(SendMessage(c, LB_GETTEXTLEN, WPARAM(i), 0)));
            // LB_GETTEXTLEN does not count the terminating NUL that LB_GETTEXT writes, hence the
            // extra byte. With no selection the value stays empty.
            std::string buf(value.size() + 1, '\0');
            SendMessage(c, LB_GETTEXT, WPARAM(i), LPARAM(buf.data()));
            value = buf.c_str();
        }
    } else {
        // Starting at -1 searches from the first entry. If nothing matches, the result is -1, and
        // selecting -1 clears the selection.
        const LRESULT i = SendMessage(c, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(value.c_str()));
        SendMessage(c, LB_SETCURSEL, WPARAM(i), 0);
    }
}

// Reading takes the text shown, so a typed entry counts as much as a chosen one. CB_SELECTSTRING
// matches by the beginning of an entry; a value that no entry begins with is written into the edit
// field instead.
void DDX_CBString(DataExchange* dx, int id, std::string& value) {
    HWND c = dx->PrepareCtrl(id);
    if (dx->m_failed) return;
    if (dx->m_bSaveAndValidate) {
        value = GetWindowTextString(c);
    } else if (SendMessage(c, CB_SELECTSTRING, WPARAM(-1), LPARAM(value.c_str())) < 0) {
        SetWindowText(c, value.c_str());
    }
}

// Both limits belong to the range. The check runs only while saving, after the DDX call has stored
// `value`, so the variable already holds the refused number when Fail marks the exchange.
void DDV_MinMaxInt(DataExchange* dx, int value, int min, int max) {
    if (!dx->m_bSaveAndValidate || dx->m_failed) return;
    if (value < min || value > max) {
        AppMessageBox(Format1(IDP_PARSE_INT_RANGE, std::to_string(min), std::to_string(max)).c_str(),
                      MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDV_MinMaxDouble(DataExchange* dx, double value, double min, double max) {
    if (!dx->m_bSaveAndValidate || dx->m_failed) return;
    if (value < min || value > max) {
        char a[64], b[64];
        // The message shows six significant digits, so a limit of 1234567 reads 1.23457e+06, while
        // the comparison uses the full value.
        std::snprintf(a, sizeof a, "%g", min);
        std::snprintf(b, sizeof b, "%g", max);
        AppMessageBox(Format1(IDP_PARSE_INT_RANGE, a, b).c_str(), MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDV_MaxChars(DataExchange* dx, const std::string& value, int max) {
    if (dx->m_failed) return;
    if (!dx->m_bSaveAndValidate) {
        // While the dialog is being filled, the limit is set on the control, so that typing stops
        // there. While saving, the length of the string is checked in bytes.
        if (HWND c = ::plat::GetDlgItem(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl))
            SendMessage(c, EM_LIMITTEXT, WPARAM(max), 0);
        return;
    }
    if (int(value.size()) > max) {
        AppMessageBox(Format1(IDP_PARSE_STRING_SIZE, std::to_string(max)).c_str(), MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// The Dialog class.

Dialog::Dialog(UINT templateId, Wnd* parent)
    : m_templateName(std::to_string(templateId)), m_nIDTemplate(templateId), m_pParentWnd(parent) {}
Dialog::Dialog(const char* name, Wnd* parent) : m_templateName(name ? name : ""), m_pParentWnd(parent) {}
Dialog::~Dialog() = default;

DLGPROC Dialog::DialogObjectProcAddress() { return &Dialog::DialogObjectProc; }

// Joins a window to its C++ object. DoModal and CreateIndirect pass `this` as the lParam of
// WM_INITDIALOG, where the object is attached; messages before that get the defaults. The cast has
// to name Dialog, the type the pointer was made from, before it is converted to Wnd.
std::intptr_t Dialog::DialogObjectProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    Wnd* w = Wnd::FromHandle(d);
    if (!w && msg == WM_INITDIALOG) {
        w = reinterpret_cast<Dialog*>(lp);
        w->Attach(d);
    }
    if (!w) return DefaultDialog(d, msg, wp, lp);
    // The message as the current one, so that a handler's Default() reaches the dialog's
    // defaults (a WM_PAINT left to them is validated, not sent again and again).
    const LRESULT r = w->WindowProcAsCurrent(d, msg, wp, lp);
    // PostNcDestroy may be overridden to delete the object, so it comes last and `w` is not
    // touched after it. The result is already in a local variable.
    if (msg == WM_NCDESTROY) {
        w->Detach();
        w->PostNcDestroy();
    }
    return r;
}

static HWND OwnerOf(Wnd* parent) { return GetSafeOwner(parent ? parent->m_hWnd : nullptr); }

// A template set directly goes first, then the numeric id, and the name is used when the id is 0.
const DialogTemplate* Dialog::Template() const {
    if (m_pTemplate) return m_pTemplate;
    // The template of the module that defines the dialog's class, before another module's.
    const ResourceCaller caller(ClassAddress(this));
    return FindDialogTemplate(nullptr, m_nIDTemplate ? MAKEINTRESOURCE(m_nIDTemplate) : m_templateName.c_str());
}

std::intptr_t Dialog::DoModal() {
    const DialogTemplate* t = Template();
    if (!t) return -1;
    DialogTemplate modal = *t;
    modal.style &= ~WS_VISIBLE;
    // The owner is worked out once, so the window is created with the same owner that RunModal
    // disables and makes active again.
    HWND owner = OwnerOf(m_pParentWnd);
    HWND d = CreateDialogIndirectParam(modal, owner, &Dialog::DialogObjectProc, LPARAM(this));
    if (!d) return -1;
    return RunModal(d, owner, m_templateName);
}

// Runs a dialog modally that was already created, for instance with Create. RunModal destroys the
// window at the end, so the dialog has to be created anew before another run.
std::intptr_t Dialog::RunModalLoop() {
    if (!m_hWnd || !IsWindow(m_hWnd)) return -1;
    return RunModal(m_hWnd, OwnerOf(m_pParentWnd), m_templateName);
}

// Replaces the id or name given to the constructor. A null parent keeps the earlier one.
BOOL Dialog::Create(UINT templateId, Wnd* parent) {
    m_nIDTemplate = templateId;
    m_templateName = std::to_string(templateId);
    if (parent) m_pParentWnd = parent;
    const DialogTemplate* t = Template();
    return t && CreateIndirect(*t, m_pParentWnd);
}

BOOL Dialog::CreateIndirect(const DialogTemplate& templ, Wnd* parent) {
    if (parent) m_pParentWnd = parent;
    return CreateDialogIndirectParam(templ, OwnerOf(m_pParentWnd), &Dialog::DialogObjectProc, LPARAM(this)) != nullptr;
}

void Dialog::EndDialog(std::intptr_t result) { ::plat::EndDialog(m_hWnd, result); }

// Runs one pass of DoDataExchange, from the controls to the variables when `save` is set. The
// failure flag belongs to this pass, so the next one starts fresh. Variables stored before a
// failing check keep their new values.
BOOL Dialog::UpdateData(BOOL save) {
    DataExchange dx(this, save);
    DoDataExchange(&dx);
    return !dx.m_failed;
}

// TRUE lets the first tab stop take the focus. An override that sets the focus itself returns
// FALSE.
BOOL Dialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// With invalid data the dialog stays open, and RunModal relies on `ended` being unset to ask the
// hook again or, when unattended, to cancel.
void Dialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }
void Dialog::DoDataExchange(DataExchange*) {}

BOOL Dialog::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // Handlers found by the base class come first, so a derived dialog can take over IDOK or
    // IDCANCEL.
    if (Wnd::OnCmdMsg(id, code, extra, info)) return TRUE;
    if (code != CN_COMMAND || (id != IDOK && id != IDCANCEL)) return FALSE;
    // With `info` the caller merely asks who would handle the command, so the handler must not
    // run.
    if (info) {
        info->target = this;
        return TRUE;
    }
    if (id == IDOK)
        OnOK();
    else
        OnCancel();
    return TRUE;
}

LRESULT Dialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Goes straight to the virtual function; its return value decides the focus in
    // CreateDialogIndirectParam.
    if (msg == WM_INITDIALOG) return OnInitDialog();
    return Wnd::WindowProc(msg, wp, lp);
}

// This is where an object's unhandled messages reach the dialog defaults, and the reason
// DialogWndProc does not add them again.
LRESULT Dialog::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) { return DefaultDialog(m_hWnd, msg, wp, lp); }

BOOL Dialog::PreTranslateMessage(MSG* m) { return IsDialogMessage(m_hWnd, m); }

// The file dialog.

namespace {

// The file dialog with the caller's hook: a dialog window of the layer holding the toolkit's file
// chooser, so that the hook sees the dialog's messages and can place it as any dialog.
std::vector<FileDialog*> g_hooked;

std::intptr_t HookedFileDialogProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    // The file dialog opened last is the one served. The hook sees a message first, and gets the
    // FileDialog itself as lParam of WM_INITDIALOG, because the window is created with a parameter
    // of 0.
    FileDialog* f = g_hooked.empty() ? nullptr : g_hooked.back();
    if (f && f->m_hook && f->m_hook(d, msg, wp, msg == WM_INITDIALOG ? LPARAM(f) : lp)) return TRUE;
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

QStringList RunHookedFileDialog(FileDialog& f, const QStringList& filters, const QString& start, QString* sel) {
    DialogTemplate t;
    t.caption = !f.m_title.empty() ? f.m_title : f.m_bOpen ? "Open" : "Save As";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Dialog units: with a base of 6 by 13 this gives 570 by 373 pixels.
    t.cx = 380;
    t.cy = 230;
    // Pushed before the window is created, since WM_INITDIALOG is sent during creation and the
    // hook must already be found.
    g_hooked.push_back(&f);
    HWND d = CreateDialogIndirectParam(t, f.m_owner, HookedFileDialogProc, 0);
    QStringList out;
    DlgState* s = d ? StateOf(d) : nullptr;
    if (WinWidget* ww = s ? WinWidgetOf(d) : nullptr) {
        // Parented to the dialog's widget, so Qt deletes the chooser together with it.
        auto* chooser = new QFileDialog(ww);
        chooser->setWindowFlags(Qt::Widget);  // a dialog is a window of its own: this one is inside ours
        chooser->setOption(QFileDialog::DontUseNativeDialog, true);
        chooser->setNameFilters(filters);
        if (!sel->isEmpty()) chooser->selectNameFilter(*sel);
        chooser->setAcceptMode(f.m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        chooser->setFileMode(!f.m_bOpen                           ? QFileDialog::AnyFile
                             : (f.m_flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                                  : QFileDialog::ExistingFile);
        // Qt asks before overwriting a file by default, so the question is turned off when the
        // flag is missing.
        if (!(f.m_flags & OFN_OVERWRITEPROMPT)) chooser->setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!f.m_defExt.empty()) chooser->setDefaultSuffix(QString::fromStdString(f.m_defExt));
        const QFileInfo info(start);
        // A folder is opened as it is. Otherwise the path is split, so that the chooser opens its
        // folder and proposes its name.
        if (start.isEmpty() || info.isDir()) {
            if (!start.isEmpty()) chooser->setDirectory(start);
        } else {
            chooser->setDirectory(info.absolutePath());
            chooser->selectFile(info.fileName());
        }
        auto* layout = new QVBoxLayout(ww);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(chooser);
        // `out` and `sel` are written from inside the loop below, while this function is still on
        // the stack. EndDialog then sets `ended`, which brings RunModalLoop back.
        QObject::connect(chooser, &QDialog::finished, chooser, [&out, sel, d, chooser](int r) {
            if (r == QDialog::Accepted) {
                out = chooser->selectedFiles();
                *sel = chooser->selectedNameFilter();
            }
            EndDialog(d, r == QDialog::Accepted ? IDOK : IDCANCEL);
        });
        const bool ownerEnabled = f.m_owner && IsWindowEnabled(f.m_owner);
        if (ownerEnabled) EnableWindow(f.m_owner, FALSE);
        ShowWindow(d, SW_SHOW);
        chooser->show();
        chooser->setFocus();
        app::RunModalLoop(d, s->ended);
        if (ownerEnabled) EnableWindow(f.m_owner, TRUE);
    }
    if (d && IsWindow(d)) DestroyWindow(d);
    if (f.m_owner && IsWindow(f.m_owner)) SetActiveWindow(f.m_owner);
    // Popped after DestroyWindow, so that the hook still receives the messages of the window's
    // destruction.
    g_hooked.pop_back();
    return out;
}

}  // namespace

// Meant to be called from within the modal hook: FileDialog::DoModal clears the flag just before
// it calls the hook, so an earlier answer is dropped.
void AnswerFileDialog(const char* path) {
    g_fileAnswer = path ? path : "";
    g_fileAnswered = true;
}

FileDialog::FileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags, const char* filter, HWND owner)
    : m_bOpen(open), m_fileName(fileName ? fileName : ""), m_defExt(defExt ? defExt : ""), m_flags(flags),
      m_owner(owner) {
    // The bars are changed after the copy, because assigning from a C string stops at the first
    // NUL. "Text|*.txt|" is kept as two strings, each with its own NUL.
    if (filter) {
        // "name|pattern|..." as the class library's callers write it.
        m_filter = filter;
        for (char& c : m_filter)
            if (c == '|') c = '\0';
    }
}

// The index of the name after the last separator: 5 for "/tmp/a.txt", 0 when there is no folder.
int FileDialog::GetFileOffset() const {
    const size_t p = m_fileName.find_last_of("/\\");
    return p == std::string::npos ? 0 : int(p + 1);
}

std::vector<std::string> FileDialog::GetPathNames() const {
    // The paths chosen in Qt's dialog are kept whole. The text form is taken apart only when there
    // are none, as after an answer from the hook.
    if (!m_paths.empty()) return m_paths;
    if (m_fileName.empty()) return {};
    if (!(m_flags & OFN_ALLOWMULTISELECT)) return {m_fileName};
    // The text form is a folder followed by names, divided by NULs if it contains one and by
    // blanks otherwise. "/d a.x b.x" splits into the folder "/d" and two names, which are joined
    // to it below.
    const char sep = m_fileName.find('\0') != std::string::npos ? '\0' : ' ';
    std::vector<std::string> parts;
    for (size_t i = 0; i <= m_fileName.size();) {
        // A search without a hit returns npos, which min turns into the end of the text. `i` then
        // steps past the end and the loop stops. Empty pieces between separators are dropped.
        const size_t e = std::min(m_fileName.find(sep, i), m_fileName.size());
        if (e > i) parts.push_back(m_fileName.substr(i, e - i));
        i = e + 1;
    }
    // A single piece is already the path, with no folder to put before it.
    if (parts.size() < 2) return parts;
    std::vector<std::string> out;
    for (size_t k = 1; k < parts.size(); ++k)
        out.push_back(parts[k].find_first_of(":/\\") != std::string::npos ? parts[k] : PathJoin(parts[0], parts[k]));
    return out;
}

std::intptr_t FileDialog::DoModal() {
    // Paths from an earlier run would otherwise win in GetPathNames over a name set in this one.
    m_paths.clear();
    ModalRequest req;
    req.kind = ModalRequest::FileDialog;
    req.owner = m_owner;
    req.text = m_fileName;
    req.caption = m_title;
    g_fileAnswered = false;
    const int a = CallModalHook(req);
    // An answer other than -1 settles the dialog without showing it. IDOK without a path from
    // AnswerFileDialog counts as cancelled.
    if (a != -1) {
        if (a == IDOK && g_fileAnswered && !g_fileAnswer.empty()) {
            m_fileName = g_fileAnswer;
            g_fileAnswered = false;
            return IDOK;
        }
        g_fileAnswered = false;
        return IDCANCEL;
    }
    if (!MayShowModal(req, IDCANCEL)) return IDCANCEL;
    // "name\0pattern\0" pairs become Qt's "name (pattern);;" list.
    QStringList filters;
    // Reads a name and its pattern per round, so "Text|*.txt;*.log|" gives "Text (*.txt *.log)". A
    // name without a pattern after it ends the list, and the last pattern may lack its closing
    // NUL.
    for (size_t i = 0; i < m_filter.size();) {
        const size_t a1 = m_filter.find('\0', i);
        if (a1 == std::string::npos) break;
        const size_t b1 = m_filter.find('\0', a1 + 1);
        const std::string name = m_filter.substr(i, a1 - i);
        const std::string pat = m_filter.substr(a1 + 1, (b1 == std::string::npos ? m_filter.size() : b1) - a1 - 1);
        // Qt separates the patterns of one filter with blanks. They are converted before the
        // comparison below, which looks for the pattern in this form at the end of the name.
        std::string qp = pat;
        for (char& c : qp)
            if (c == ';') c = ' ';
        // Names such as "Project Files (*.ssp)" show their pattern already.
        const bool shown = name.size() >= qp.size() + 2 &&
                           name.compare(name.size() - qp.size() - 2, std::string::npos, "(" + qp + ")") == 0;
        filters << QString::fromStdString(shown ? name : name + " (" + qp + ")");
        if (b1 == std::string::npos) break;
        i = b1 + 1;
    }
    const QString start =
        QString::fromStdString(m_initialDir.empty() ? m_fileName : PathJoin(m_initialDir, m_fileName));
    const QString caption = QString::fromStdString(m_title);
    // The dialog starts on the caller's filter (index 1 the first) and tells which one was used.
    QString sel = filters.value(m_filterIndex > 0 ? m_filterIndex - 1 : 0);
    QWidget* parent = DialogParent(m_owner);
    // Choosing a folder uses neither the filters nor the caller's hook.
    if (m_flags & OFN_PICKFOLDERS) {
        const QString dir = QFileDialog::getExistingDirectory(
            parent, caption, QString::fromStdString(m_initialDir.empty() ? m_fileName : m_initialDir));
        if (dir.isEmpty()) return IDCANCEL;
        m_fileName = dir.toStdString();
        return IDOK;
    }
    // Multiple selection applies to opening; a save dialog ignores the flag and returns one name.
    const bool multiple = m_bOpen && (m_flags & OFN_ALLOWMULTISELECT);
    QStringList files;
    if ((m_flags & OFN_ENABLEHOOK) && m_hook) {
        files = RunHookedFileDialog(*this, filters, start, &sel);
    } else if (multiple) {
        files = QFileDialog::getOpenFileNames(parent, caption, start, filters.join(";;"), &sel);
    } else {
        const QString chosen = m_bOpen ? QFileDialog::getOpenFileName(parent, caption, start, filters.join(";;"), &sel)
                                       : QFileDialog::getSaveFileName(parent, caption, start, filters.join(";;"), &sel);
        if (!chosen.isEmpty()) files << chosen;
    }
    // An empty list means cancelled, and m_fileName and m_filterIndex keep their values.
    if (files.isEmpty()) return IDCANCEL;
    // Back to the caller's numbering from 1. If the filter is not in the list, the old index
    // stays.
    if (const qsizetype used = filters.indexOf(sel); used >= 0) m_filterIndex = int(used) + 1;
    if (!multiple) {
        m_fileName = files[0].toStdString();
        return IDOK;
    }
    for (const QString& f : files) m_paths.push_back(f.toStdString());
    // The Windows form as well: one path, or the folder and the names.
    m_fileName = m_paths.size() == 1 ? m_paths[0] : PathDirectory(m_paths[0]);
    // Adds the bare names after the folder when there are several paths. Names that contain blanks
    // could not be told apart in this form, which is why GetPathNames prefers m_paths.
    for (size_t i = 0; m_paths.size() > 1 && i < m_paths.size(); ++i)
        m_fileName += " " + m_paths[i].substr(m_paths[i].find_last_of('/') + 1);
    return IDOK;
}

}  // namespace plat
