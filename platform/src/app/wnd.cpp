// Window objects: attachment of C++ objects to windows and the class library's window procedure.
#include <unordered_map>
#include "app/app_internal.h"
#include "window_internal.h"
#include "plat/gdi.h"

namespace plat {

namespace {

// Ties C++ window objects to window handles through one map, and routes window messages to them.
// CreateEx leaves the object in g_creating, ClassLibraryWndProc binds it to the window at
// WM_NCCREATE, and from then on messages go through WindowProcAsCurrent to WindowProc, which tries
// the message map, then the virtual handlers, then the default handling. Windows whose class has
// another procedure are taken over afterwards by SubclassWindow, which keeps that procedure for
// the default handling. The entry goes at WM_NCDESTROY, just before PostNcDestroy, or earlier when
// the object is detached or deleted.
std::unordered_map<HWND, Wnd*>& Objects() {
    static std::unordered_map<HWND, Wnd*> m;
    return m;
}
Wnd* g_creating = nullptr;  // the object whose window is being created

// A window gone without its WM_NCDESTROY reaching the class library (a replaced procedure kept
// it) leaves no entry: its handle, made again for another window later, would find an object
// that may be long deleted. The object itself is not touched.
[[maybe_unused]] const bool g_forgetsGoneWindows = [] {
    g_windowGone = [](HWND w) { Objects().erase(w); };
    return true;
}();

void RegisterOne(const char* name, UINT style, WNDPROC proc, HBRUSH bg) {
    WNDCLASS wc;
    // A class already registered is left as it is, which is what lets the registration run again
    // before each window.
    if (GetClassInfo(nullptr, name, &wc)) return;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = bg;
    wc.lpszClassName = name;
    RegisterClass(wc);
}

}  // namespace

LRESULT MDIClientProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);  // mdi.cpp

void RegisterClassLibraryClasses() {
    // Called again for every window and after a reset of the classes: the brushes are made once.
    static HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
    static HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    static HBRUSH workspace = CreateSolidBrush(RGB(128, 128, 128));
    RegisterOne(kWndClass, CS_DBLCLKS, ClassLibraryWndProc, nullptr);
    RegisterOne(kFrameClass, CS_DBLCLKS, ClassLibraryWndProc, face);
    RegisterOne(kMDIFrameClass, CS_DBLCLKS, ClassLibraryWndProc, face);
    // The two redraw styles repaint a view whole when its size changes, as its picture may depend
    // on the size.
    RegisterOne(kViewClass, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ClassLibraryWndProc, white);
    RegisterOne(kControlBarClass, CS_DBLCLKS, ClassLibraryWndProc, face);
    RegisterOne(kMDIClientClass, 0, MDIClientProc, workspace);
}

LRESULT ClassLibraryWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto& objs = Objects();
    auto it = objs.find(w);
    Wnd* obj = it == objs.end() ? nullptr : it->second;
    if (obj && obj->m_hWnd != w) {
        // An entry its object no longer stands for: the window outlived it.
        objs.erase(it);
        obj = nullptr;
    }
    if (!obj) {
        // The object being made takes only its own window, whose first message is
        // WM_NCCREATE. Any other window without an object (its object deleted before the
        // window, or the window dying while focus moves) gets the default handling.
        if (!g_creating || msg != WM_NCCREATE) return ::plat::DefWindowProc(w, msg, wp, lp);
        obj = g_creating;
        // Cleared before the message is handled, so that a window created by the handler cannot
        // claim the same object.
        g_creating = nullptr;
        obj->m_hWnd = w;
        objs[w] = obj;
    }
    const LRESULT r = obj->WindowProcAsCurrent(w, msg, wp, lp);
    // The handler may have deleted or detached the object. Only the pointer in the map is
    // compared, so obj is not followed until it is known to be there still.
    auto again = objs.find(w);
    if (again == objs.end() || again->second != obj) return r;  // gone meanwhile
    if (msg == WM_NCDESTROY) {
        // The entry and the handle go first, because an override of PostNcDestroy may delete the
        // object; nothing of it is touched afterwards.
        objs.erase(w);
        obj->m_hWnd = nullptr;
        obj->PostNcDestroy();
    }
    return r;
}

Wnd::Wnd() = default;

Wnd::~Wnd() {
    if (m_hWnd) {
        HWND h = m_hWnd;
        // The object lets go of the window before destroying it. Messages sent during the
        // destruction then find no object and do not reach one whose derived parts are already
        // gone.
        Objects().erase(h);
        m_hWnd = nullptr;
        if (IsWindow(h)) {
            // A subclassed window gets its own procedure back, so that it can clean up after
            // itself.
            if (m_oldProc) SetWindowProc(h, m_oldProc);
            ::plat::DestroyWindow(h);
        }
    }
    // An object that dies before its window came must not be bound to the next window that is
    // created.
    if (g_creating == this) g_creating = nullptr;
}

// Remembers the message being handled so that Default can pass it on unchanged. The record lives
// on the stack and the former one is put back afterwards, so a message sent from within a handler
// does not disturb the outer one.
LRESULT Wnd::WindowProcAsCurrent(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    MSG cur{};
    cur.hwnd = w;
    cur.message = msg;
    cur.wParam = wp;
    cur.lParam = lp;
    const MSG* prev = m_current;
    m_current = &cur;
    const LRESULT r = WindowProc(msg, wp, lp);
    if (FromHandle(w) == this) m_current = prev;  // not when the object went meanwhile
    return r;
}

// Gives null for a window without a C++ object; no temporary object is made for it.
Wnd* Wnd::FromHandle(HWND w) {
    auto it = Objects().find(w);
    return it == Objects().end() ? nullptr : it->second;
}

BOOL Wnd::Attach(HWND w) {
    // Keeps the pairing one to one: refuses a null handle, an object that already has a window and
    // a window that already has an object.
    if (!w || m_hWnd || FromHandle(w)) return FALSE;
    m_hWnd = w;
    Objects()[w] = this;
    return TRUE;
}

// The window lives on, and the destructor will no longer destroy it.
HWND Wnd::Detach() {
    HWND h = m_hWnd;
    if (h) Objects().erase(h);
    m_hWnd = nullptr;
    return h;
}

BOOL Wnd::SubclassWindow(HWND w) {
    if (!Attach(w)) return FALSE;
    WNDPROC old = GetWindowProc(w);
    // A window that already runs ClassLibraryWndProc keeps it. Stored as m_oldProc it would be
    // called by DefWindowProc and lead straight back here, without end.
    if (old != ClassLibraryWndProc) {
        m_oldProc = old;
        SetWindowProc(w, ClassLibraryWndProc);
    }
    return TRUE;
}

BOOL Wnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL Wnd::CreateEx(DWORD exStyle, const char* cls, const char* title, DWORD style, const RECT& rc, HWND parent,
                   UINT_PTR idOrMenu, void* param) {
    RegisterClassLibraryClasses();
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = cls;
    cs.lpszName = title;
    cs.style = style;
    cs.x = rc.left;
    cs.y = rc.top;
    cs.cx = rc.right - rc.left;
    cs.cy = rc.bottom - rc.top;
    // With both edges at CW_USEDEFAULT the subtraction above gives a width of 0, so the default is
    // passed on instead.
    if (rc.left == CW_USEDEFAULT) cs.cx = rc.right == CW_USEDEFAULT ? CW_USEDEFAULT : cs.cx;
    cs.hwndParent = parent;
    cs.hMenu = reinterpret_cast<HMENU>(idOrMenu);
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs)) {
        // A refused creation ends like a destroyed window, so an object that deletes itself in
        // PostNcDestroy does so here too. The caller must not count on the object after a FALSE.
        PostNcDestroy();
        return FALSE;
    }
    // Creations can nest, so an outer object still waiting for its window is set aside and put
    // back afterwards.
    Wnd* outer = g_creating;
    g_creating = this;
    HWND h = CreateWindowEx(cs.dwExStyle, cs.lpszClass ? cs.lpszClass : kWndClass, cs.lpszName, cs.style, cs.x, cs.y,
                            cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still waiting means that no window of the class library's own procedure came, as with a
    // class that brings its own. The object is then attached now and has not seen WM_NCCREATE or
    // WM_CREATE.
    const bool attachedLate = g_creating == this;
    g_creating = outer;
    // Leaves without reading a member, since a creation that failed half way may have gone through
    // PostNcDestroy and deleted the object.
    if (!h) return FALSE;
    if (attachedLate) SubclassWindow(h);
    return m_hWnd == h;
}

BOOL Wnd::Create(const char* cls, const char* title, DWORD style, const RECT& rc, Wnd* parent, UINT id) {
    return CreateEx(0, cls, title, style | WS_CHILD, rc, parent ? parent->m_hWnd : nullptr, id);
}

BOOL Wnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::plat::DestroyWindow(m_hWnd);
}

void Wnd::PostNcDestroy() {}

LRESULT Wnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A subclassed window's default is the procedure it had before, so a control keeps its own
    // behaviour for what the object does not handle.
    if (m_oldProc) return CallWindowProc(m_oldProc, m_hWnd, msg, wp, lp);
    return ::plat::DefWindowProc(m_hWnd, msg, wp, lp);
}

LRESULT Wnd::Default() {
    // Outside a message there is nothing to pass on.
    if (!m_current) return 0;
    return DefWindowProc(m_current->message, m_current->wParam, m_current->lParam);
}

LRESULT Wnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    // The message map comes first, so an entry there takes the message before the virtual handlers
    // below see it.
    if (DispatchMapMessage(msg, wp, lp, &r)) return r;
    switch (msg) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCT*>(lp));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_SIZE: OnSize(UINT(wp), LOWORD(std::uintptr_t(lp)), HIWORD(std::uintptr_t(lp))); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_TIMER: OnTimer(wp); return 0;
    case WM_SETFOCUS: OnSetFocus(reinterpret_cast<HWND>(wp)); return 0;
    case WM_MOUSEACTIVATE:
        return OnMouseActivate(reinterpret_cast<HWND>(wp), LOWORD(std::uintptr_t(lp)), HIWORD(std::uintptr_t(lp)));
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<HMENU>(wp), LOWORD(std::uintptr_t(lp)), HIWORD(std::uintptr_t(lp)));
        return 0;
    case WM_MENUSELECT: OnMenuSelect(LOWORD(wp), HIWORD(wp), reinterpret_cast<HMENU>(lp)); return 0;
    case WM_COMMAND:
        // A command nobody takes leaves the switch and gets the default handling, as does a
        // notification below.
        if (OnCommand(wp, lp)) return 0;
        break;
    case WM_NOTIFY:
        if (OnNotify(wp, lp, &r)) return r;
        break;
    default: break;
    }
    return DefWindowProc(msg, wp, lp);
}

BOOL Wnd::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // An accelerator comes with a high word of 1 and no control in lp; without this test the 1
    // would pass for a notification code.
    const int code = lp ? int(HIWORD(wp)) : CN_COMMAND;  // menus and accelerators are commands
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL Wnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
BOOL Wnd::PreTranslateMessage(MSG*) { return FALSE; }
// This and the handlers below call Default, which uses the parameters of the message as it
// arrived. An override that passes changed arguments to its base does not change what the default
// handling sees.
int Wnd::OnCreate(CREATESTRUCT*) { return int(Default()); }
void Wnd::OnDestroy() { Default(); }
void Wnd::OnClose() { Default(); }
void Wnd::OnSize(UINT, int, int) { Default(); }
void Wnd::OnPaint() { Default(); }
void Wnd::OnTimer(UINT_PTR) { Default(); }
void Wnd::OnSetFocus(HWND) { Default(); }
int Wnd::OnMouseActivate(HWND, UINT, UINT) { return int(Default()); }
void Wnd::OnInitMenuPopup(HMENU, UINT, BOOL) { Default(); }
void Wnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }

// The members hide the free functions of the same names, so the calls need the ::plat:: in front
// or they would find the members.
LRESULT Wnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) const { return ::plat::SendMessage(m_hWnd, msg, wp, lp); }
BOOL Wnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) const { return ::plat::PostMessage(m_hWnd, msg, wp, lp); }
BOOL Wnd::ShowWindow(int cmd) const { return ::plat::ShowWindow(m_hWnd, cmd); }
BOOL Wnd::IsWindowVisible() const { return ::plat::IsWindowVisible(m_hWnd); }
BOOL Wnd::EnableWindow(BOOL on) const { return ::plat::EnableWindow(m_hWnd, on); }
void Wnd::SetWindowText(const char* text) const { ::plat::SetWindowText(m_hWnd, text); }
std::string Wnd::GetWindowText() const { return GetWindowTextString(m_hWnd); }
void Wnd::GetClientRect(RECT* r) const { ::plat::GetClientRect(m_hWnd, r); }
void Wnd::GetWindowRect(RECT* r) const { ::plat::GetWindowRect(m_hWnd, r); }
void Wnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) const {
    ::plat::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
}
void Wnd::MoveWindow(const RECT& r, BOOL repaint) const { MoveWindow(r.left, r.top, r.width(), r.height(), repaint); }
void Wnd::Invalidate(BOOL erase) const { InvalidateRect(m_hWnd, nullptr, erase); }
void Wnd::UpdateWindow() const { ::plat::UpdateWindow(m_hWnd); }
int Wnd::GetDlgCtrlID() const { return ::plat::GetDlgCtrlID(m_hWnd); }
HWND Wnd::GetDlgItem(int id) const { return ::plat::GetDlgItem(m_hWnd, id); }
// Null also when the parent window exists but has no C++ object.
Wnd* Wnd::GetParent() const { return FromHandle(::plat::GetParent(m_hWnd)); }
HMENU Wnd::GetMenu() const { return ::plat::GetMenu(m_hWnd); }
BOOL Wnd::SetMenu(HMENU m) const { return ::plat::SetMenu(m_hWnd, m); }
DWORD Wnd::GetStyle() const { return DWORD(GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
DWORD Wnd::GetExStyle() const { return DWORD(GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
void Wnd::ModifyStyle(DWORD remove, DWORD add) const {
    // Removes before adding, so a bit named in both ends up set: style 2 with remove 3 and add 1
    // gives 1.
    SetWindowLongPtr(m_hWnd, GWL_STYLE, std::intptr_t((GetStyle() & ~remove) | add));
}

FrameWnd* Wnd::GetParentFrame() const {
    if (!m_hWnd) return nullptr;
    // Starts at the parent, so a frame is not its own parent frame, and climbs past windows that
    // have no object.
    for (HWND h = ::plat::GetParent(m_hWnd); h; h = ::plat::GetParent(h))
        if (auto* f = dynamic_cast<FrameWnd*>(FromHandle(h))) return f;
    return nullptr;
}

FrameWnd* Wnd::GetTopLevelFrame() const {
    FrameWnd* f = dynamic_cast<FrameWnd*>(const_cast<Wnd*>(this));
    if (!f) f = GetParentFrame();
    // Climbs from frame to frame until one has no frame above it.
    while (f) {
        FrameWnd* up = f->GetParentFrame();
        if (!up) break;
        f = up;
    }
    return f;
}

void Wnd::SendMessageToDescendants(UINT msg, WPARAM wp, LPARAM lp, BOOL deep) const {
    for (HWND c = GetWindow(m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        ::plat::SendMessage(c, msg, wp, lp);
        // The message may have made the child destroy itself.
        if (deep && IsWindow(c)) {
            // A stand-alone object lends the child's handle to the recursion without entering the
            // map, so it works for children without an object and does not displace one that
            // exists.
            Wnd tmp;
            tmp.m_hWnd = c;
            tmp.SendMessageToDescendants(msg, wp, lp, TRUE);
            // Without this the destructor of tmp would destroy the child window.
            tmp.m_hWnd = nullptr;
        }
    }
}

BOOL Wnd::UpdateDialogControls(CmdTarget* target, BOOL disableIfNoHandler) {
    for (HWND c = GetWindow(m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        CmdUI ui;
        // The control's own id serves as the command id, so a button is enabled or disabled by the
        // same update handler as a menu item with that id.
        ui.m_nID = UINT(::plat::GetDlgCtrlID(c));
        ui.m_pOther = c;
        ui.DoUpdate(target, disableIfNoHandler);
    }
    return TRUE;
}

}  // namespace plat
