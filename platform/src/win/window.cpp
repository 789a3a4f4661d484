// Window classes, window objects, creation and destruction, the window tree, extra values,
// properties, text, enumeration and search.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include "os/os_util.h"
#include "plat/paths.h"
#include "win/core.h"

namespace plat {

// Null until some other part sets it; Finalize tests both this and g_windowGone before calling.
void (*g_destroySurface)(PaintSurface* s) = nullptr;
void (*g_windowGone)(HWND w) = nullptr;

namespace {

// A class whose procedure was in a library that has left the process (it, or a library only it
// needed, was freed) names code that is not there any more: it goes, so that the library
// loaded again registers its class anew rather than find the old one.
void ForgetClassesOfGoneCode() {
    core::State& s = core::S();
    std::erase_if(s.classes, [&](const std::unique_ptr<ClassObj>& c) {
        Dl_info info;
        // dladdr returns nonzero while the address lies in a loaded module, so such a class is
        // kept.
        if (!c->wc.lpfnWndProc || ::dladdr(reinterpret_cast<void*>(c->wc.lpfnWndProc), &info)) return false;
        // A window still pointing at the class keeps it alive, as erasing it would leave w->cls
        // dangling.
        for (HWND w : s.live)
            if (w->cls == c.get()) return false;
        return true;
    });
}

// The initializer does the work: it installs the hook when the program starts. The bool exists
// just to have something to initialize.
[[maybe_unused]] const bool g_forgetsClassesOfGoneCode = [] {
    os::g_libraryGone = ForgetClassesOfGoneCode;
    return true;
}();

}  // namespace
LRESULT (*g_defEraseBackground)(HWND w, HDC dc) = nullptr;
void (*g_defPaint)(HWND w) = nullptr;
LRESULT (*g_defWindowProcExt)(HWND w, UINT msg, WPARAM wp, LPARAM lp, bool* handled) = nullptr;
void (*g_messageBeep)(UINT type) = nullptr;

namespace core {

// Made on first use, so code that runs during static initialization can call it in any order.
State& S() {
    static State* s = new State;  // never destroyed: windows may go away during exit
    return *s;
}

// Folds ASCII letters alone and ignores the locale. Bytes of 0x80 and above must match exactly, so
// accented letters in UTF-8 that differ in case are different names.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A name below 0x10000 is a number passed in place of a pointer and must not be read as text. It
// becomes "#" and the decimal value, so 50 gives "#50" and matches a class or property registered
// either way. Null gives an empty string.
std::string NameOf(const char* name) {
    if (!name) return {};
    const auto v = reinterpret_cast<std::uintptr_t>(name);
    if (v < 0x10000) return "#" + std::to_string(v);
    return name;
}

// Follows parent links alone; an owner does not count as an ancestor.
bool IsSelfOrAncestor(HWND a, HWND w) {
    for (HWND p = w; p; p = p->parent)
        if (p == a) return true;
    return false;
}

// The list that holds w: its parent's children, or the top-level windows. It depends on w->parent,
// so unlink a window before changing its parent, as SetParent does.
std::vector<HWND>& Siblings(HWND w) { return w->parent ? w->parent->children : S().topLevel; }

// Takes a window that is already out of the tree and the live set. The object itself stays
// allocated until 1024 later ones have followed it, so a handle used shortly after destruction
// still points at memory whose magic is 0 and not at a new window.
void ReleaseWindowMemory(HWND w) {
    static auto& quarantine = *new std::deque<HWND>;  // never destroyed, so never a leak
    constexpr size_t kKept = 1024;
    // What the window held goes now; the object itself later.
    w->children = {};
    w->props = {};
    w->extra = {};
    w->title = {};
    quarantine.push_back(w);
    while (quarantine.size() > kKept) {
        delete quarantine.front();
        quarantine.pop_front();
    }
}

// Counts the calls running on w. Whoever sends a message that may destroy the window holds one of
// these, and the object outlives the outermost.
CallGuard::CallGuard(HWND w) : w(w) { ++w->callDepth; }

CallGuard::~CallGuard() {
    // If the window was finalized during the call, Finalize left the memory alone, and the last
    // guard to go releases it.
    if (--w->callDepth == 0 && w->dead) ReleaseWindowMemory(w);
}

// The four flags are the truth and these style bits a copy of them. Call this after changing a
// flag, or GetWindowLong reports a stale style.
void SyncStyle(HWND w) {
    w->style &= ~DWORD(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
    if (w->visible) w->style |= WS_VISIBLE;
    if (!w->enabled) w->style |= WS_DISABLED;
    if (w->minimized) w->style |= WS_MINIMIZE;
    if (w->maximized) w->style |= WS_MAXIMIZE;
}

}  // namespace core

using namespace core;

namespace {

// Its value is not used; its address serves as a unique, non-null instance handle for the program.
int g_programInstanceTag = 0;

// Built once and kept outside S().classes, so neither UnregisterClass nor ResetWindowsForTests can
// remove it from under the desktop window.
ClassObj& DesktopClass() {
    static ClassObj* c = [] {
        auto* k = new ClassObj;
        k->name = "#32769";
        k->wc.lpfnWndProc = &DefWindowProc;
        k->wc.lpszClassName = k->name.c_str();
        return k;
    }();
    return *c;
}

// An exact instance wins, then the first class registered without an instance, then the first of
// that name from anywhere. So a lookup with the wrong instance still finds a class.
ClassObj* FindClass(const char* name, HINSTANCE inst) {
    const std::string n = NameOf(name);
    if (n.empty()) return nullptr;
    ClassObj *nullInst = nullptr, *any = nullptr;
    for (auto& c : S().classes) {
        if (!EqualNoCase(c->name, n)) continue;
        if (c->wc.hInstance == inst) return c.get();
        if (!c->wc.hInstance && !nullInst) nullInst = c.get();
        if (!any) any = c.get();
    }
    return nullInst ? nullInst : any;
}

void Unlink(HWND w) {
    auto& sib = Siblings(w);
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
}

// Reads 8 bytes, or 4 with the sign extended. With 12 bytes of storage, offset 4 with n 8 ends at
// 12 and is valid, while offset 8 with n 8 would end at 16 and fails. memcpy is used because the
// offset need not be aligned.
std::intptr_t ReadBytes(const std::vector<unsigned char>& bytes, int offset, size_t n, bool* ok) {
    if (offset < 0 || size_t(offset) + n > bytes.size()) {
        *ok = false;
        return 0;
    }
    *ok = true;
    if (n == 8) {
        std::int64_t v;
        std::memcpy(&v, bytes.data() + offset, 8);
        return std::intptr_t(v);
    }
    std::int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

std::intptr_t WriteBytes(std::vector<unsigned char>& bytes, int offset, size_t n, std::intptr_t value) {
    bool ok;
    const std::intptr_t old = ReadBytes(bytes, offset, n, &ok);
    // Outside the storage nothing is written and 0 comes back, which a caller cannot tell from an
    // old value of 0.
    if (!ok) return 0;
    if (n == 8) {
        const std::int64_t v = value;
        std::memcpy(bytes.data() + offset, &v, 8);
    } else {
        const std::int32_t v = std::int32_t(value);
        std::memcpy(bytes.data() + offset, &v, 4);
    }
    return old;
}

// The last step of destruction: children first, then WM_NCDESTROY, then the window leaves.
void Finalize(HWND w) {
    State& s = S();
    // A copy, because each child unlinks itself from w->children as it goes. The parent is checked
    // again in case a handler moved the child elsewhere.
    const std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        if (Live(k) && k->parent == w) Finalize(k);
    if (!Live(w)) return;
    SendMessage(w, WM_NCDESTROY, 0, 0);
    // The handler of WM_NCDESTROY may itself have brought about the end of w; going on would take
    // it apart twice.
    if (!Live(w)) return;
    // Children made during WM_NCDESTROY go too.
    while (!w->children.empty()) {
        HWND k = w->children.front();
        if (Live(k))
            Finalize(k);
        else
            Unlink(k);
    }
    // From here on the window gets no more messages from this function; what follows removes the
    // references to it, before the handle stops being live.
    DropWindowMessages(w);
    w->props.clear();
    if (s.focus == w) s.focus = nullptr;
    if (s.active == w) s.active = nullptr;
    if (s.capture == w) {
        s.capture = nullptr;
        if (s.backend) s.backend->captureChanged(w);
    }
    // Only a top-level window owns its menu. The field is cleared first, so that nothing run by
    // DestroyMenu finds it through the window.
    if (!w->parent && w->menu) {
        HMENU m = w->menu;
        w->menu = nullptr;
        if (IsMenu(m)) DestroyMenu(m);
    }
    WindowGone(w);
    // Windows it owned that are still there lose their owner, so no dangling pointer stays behind.
    for (HWND o : s.topLevel)
        if (o->owner == w) o->owner = nullptr;
    if (w->surface) {
        PaintSurface* surf = w->surface;
        w->surface = nullptr;
        if (g_destroySurface) g_destroySurface(surf);
    }
    if (s.backend) s.backend->destroyed(w);
    if (g_windowGone) g_windowGone(w);
    // Needs w->parent to find the right list, and comes after the hooks above, which still see the
    // window in its place.
    Unlink(w);
    s.live.erase(w);
    // This remembered handle must go together with the entry in live, or it would go on naming a
    // dead window.
    if (s.recentLive == w) s.recentLive = nullptr;
    w->magic = 0;
    w->dead = true;
    // With calls still running on w, the last CallGuard does this instead.
    if (w->callDepth == 0) ReleaseWindowMemory(w);
}

// WM_DESTROY to the window, then to its children, parent first.
void SendDestroy(HWND w) {
    if (!Live(w)) return;
    State& s = S();
    if (s.capture == w) ReleaseCapture();
    SendMessage(w, WM_DESTROY, 0, 0);
    if (!Live(w)) return;
    const std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        if (Live(k) && k->parent == w) {
            // Marked before the message, so that a DestroyWindow for this child from a handler
            // returns 0 and does not start a second destruction.
            k->destroying = true;
            SendDestroy(k);
        }
}

// Cuts the text to fit and always ends it: "Window" with size 5 gives "Wind" and returns 4, the
// length without the terminator.
int CopyText(const std::string& text, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const int n = std::min<int>(int(text.size()), size - 1);
    std::memcpy(buf, text.data(), size_t(n));
    buf[n] = 0;
    return n;
}

// A null class or title matches anything; comparison ignores ASCII case.
bool TitleMatches(HWND w, const char* cls, const char* title) {
    if (cls && !EqualNoCase(w->cls ? w->cls->name : std::string(), NameOf(cls))) return false;
    if (title && !EqualNoCase(w->title, title)) return false;
    return true;
}

// Adds each child directly followed by its own descendants.
void Descendants(HWND w, std::vector<HWND>& out) {
    for (HWND k : w->children) {
        out.push_back(k);
        Descendants(k, out);
    }
}

}  // namespace

// ---- for the backend and the painting code ----

WindowBackend* Backend() { return S().backend; }
void SetBackend(WindowBackend* b) { S().backend = b; }

// Finalize sets magic to 0, so a finalized window fails here too.
bool IsLiveWindow(HWND w) { return Live(w) && w->magic == 0x57494E44; }

// The top-level windows come first, then the descendants of each. The desktop window is not among
// them.
std::vector<HWND> AllWindows() {
    std::vector<HWND> out = S().topLevel;
    for (HWND t : S().topLevel) Descendants(t, out);
    return out;
}

namespace {

// Bit 0x8000 says the key is down, bit 0x0001 flips with each press. From 0, a press gives 0x8001,
// the release 0x0001, the next press 0x8000 and its release 0. A repeated press while the key is
// down changes nothing.
void SetKeyIn(unsigned short (&keys)[256], int vk, bool down) {
    auto set = [&](int k, bool d) {
        k &= 0xFF;
        if (d) {
            if (!(keys[k] & 0x8000)) keys[k] ^= 0x0001;  // toggled on each press
            keys[k] |= 0x8000;
        } else {
            keys[k] &= ~0x8000;
        }
    };
    set(vk, down);
    // The generic keys follow their left and right keys.
    auto pair = [&](int generic, int left, int right) {
        // The generic key is down while either side is. With both Shift keys held, letting go of
        // one leaves VK_SHIFT down.
        if (vk == left || vk == right) set(generic, (keys[left] & 0x8000) || (keys[right] & 0x8000));
    };
    pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    pair(VK_MENU, VK_LMENU, VK_RMENU);
}

}  // namespace

// Changes both tables at once. SetAsyncKeyDown with KeyMessageTaken is the split way: the async
// table moves straight away, the other when the key message is taken from the queue.
void SetKeyDown(int vk, bool down) {
    SetKeyIn(S().keys, vk, down);
    SetKeyIn(S().asyncKeys, vk, down);
}

void SetAsyncKeyDown(int vk, bool down) { SetKeyIn(S().asyncKeys, vk, down); }

void KeyMessageTaken(const MSG& m) {
    // Just messages marked as real key input move the table; a WM_KEYDOWN posted by the program
    // itself does not.
    if (m.lPrivate != kUserKeyInput) return;
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
        SetKeyIn(S().keys, int(m.wParam), true);
    else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
        SetKeyIn(S().keys, int(m.wParam), false);
}

HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(&g_programInstanceTag); }

// ---- classes ----

BOOL RegisterClass(const WNDCLASS& wc) {
    const std::string name = NameOf(wc.lpszClassName);
    // The extra sizes become vector sizes, so negative ones are refused here.
    if (name.empty() || !wc.lpfnWndProc || wc.cbWndExtra < 0 || wc.cbClsExtra < 0) return 0;
    for (auto& c : S().classes)
        if (EqualNoCase(c->name, name) && c->wc.hInstance == wc.hInstance) return 0;
    auto c = std::make_unique<ClassObj>();
    c->wc = wc;
    c->name = name;
    // The stored WNDCLASS points at the object's own copies, so the caller's strings may go after
    // the call. The object sits behind a unique_ptr, so these pointers and each window's cls hold
    // when the list grows.
    c->wc.lpszClassName = c->name.c_str();
    if (wc.lpszMenuName && reinterpret_cast<std::uintptr_t>(wc.lpszMenuName) >= 0x10000) {
        c->menuName = wc.lpszMenuName;
        c->wc.lpszMenuName = c->menuName.c_str();
    }
    c->extra.assign(size_t(wc.cbClsExtra), 0);
    c->background = wc.hbrBackground;
    S().classes.push_back(std::move(c));
    return 1;
}

BOOL UnregisterClass(const char* name, HINSTANCE inst) {
    const std::string n = NameOf(name);
    auto& classes = S().classes;
    auto it = std::find_if(classes.begin(), classes.end(),
                           [&](auto& c) { return EqualNoCase(c->name, n) && c->wc.hInstance == inst; });
    // Without an instance, the first class of that name is taken, whoever registered it.
    if (it == classes.end() && !inst)
        it = std::find_if(classes.begin(), classes.end(), [&](auto& c) { return EqualNoCase(c->name, n); });
    if (it == classes.end()) return 0;
    for (HWND w : S().live)
        if (w->cls == it->get()) return 0;  // windows of the class still exist
    classes.erase(it);
    return 1;
}

BOOL GetClassInfo(HINSTANCE inst, const char* name, WNDCLASS* out) {
    ClassObj* c = FindClass(name, inst);
    if (!c) return 0;
    if (out) *out = c->wc;
    return 1;
}

int GetClassName(HWND w, char* buf, int size) {
    if (!IsLiveWindow(w) || !w->cls) return 0;
    return CopyText(w->cls->name, buf, size);
}

std::uintptr_t GetClassLongPtr(HWND w, int index) {
    if (!IsLiveWindow(w) || !w->cls) return 0;
    ClassObj* c = w->cls;
    switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<std::uintptr_t>(c->wc.lpszMenuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<std::uintptr_t>(c->background);
    case GCLP_HCURSOR: return reinterpret_cast<std::uintptr_t>(c->wc.hCursor);
    case GCLP_HICON: return reinterpret_cast<std::uintptr_t>(c->wc.hIcon);
    case GCLP_HMODULE: return reinterpret_cast<std::uintptr_t>(c->wc.hInstance);
    case GCL_CBWNDEXTRA: return std::uintptr_t(c->wc.cbWndExtra);
    case GCL_CBCLSEXTRA: return std::uintptr_t(c->wc.cbClsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<std::uintptr_t>(c->wc.lpfnWndProc);
    case GCL_STYLE: return c->wc.style;
    default: {
        bool ok;
        // An index that is none of the known ones is an offset into the class's extra bytes; out
        // of range it reads as 0.
        return std::uintptr_t(ReadBytes(c->extra, index, 8, &ok));
    }
    }
}

std::uintptr_t SetClassLongPtr(HWND w, int index, std::uintptr_t v) {
    if (!IsLiveWindow(w) || !w->cls) return 0;
    ClassObj* c = w->cls;
    const std::uintptr_t old = GetClassLongPtr(w, index);
    switch (index) {
    case GCLP_MENUNAME:
        // From 0x10000 up the value is a string and is copied; below that it is a resource number
        // and is kept as it is.
        if (v >= 0x10000) {
            c->menuName = reinterpret_cast<const char*>(v);
            c->wc.lpszMenuName = c->menuName.c_str();
        } else {
            c->menuName.clear();
            c->wc.lpszMenuName = reinterpret_cast<const char*>(v);
        }
        break;
    case GCLP_HBRBACKGROUND:
        c->background = reinterpret_cast<HBRUSH>(v);
        c->wc.hbrBackground = c->background;
        break;
    case GCLP_HCURSOR: c->wc.hCursor = reinterpret_cast<HCURSOR>(v); break;
    case GCLP_HICON: c->wc.hIcon = reinterpret_cast<HICON>(v); break;
    case GCLP_HMODULE: c->wc.hInstance = reinterpret_cast<HINSTANCE>(v); break;
    case GCL_CBWNDEXTRA: c->wc.cbWndExtra = int(v); break;  // windows made later get the new size
    // The extra bytes are allocated at registration and their number cannot change.
    case GCL_CBCLSEXTRA: return 0;
    // Windows that exist keep their procedure, since CreateWindowEx copied it; this affects later
    // ones.
    case GCLP_WNDPROC: c->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(v); break;
    case GCL_STYLE: c->wc.style = UINT(v); break;
    default: return std::uintptr_t(WriteBytes(c->extra, index, 8, std::intptr_t(v)));
    }
    return old;
}

HINSTANCE GetModuleHandle(const char* name) {
    if (!name) return ProgramInstance();
    // The running program by its own name; modules loaded by name are known to the loader.
    std::string prog = PathFileName(ProgramPath().c_str());
    std::string want = PathFileName(name);
    // "App.exe" is compared as "App", as the program's own file may have no such ending. The name
    // must be longer than 4, so a bare ".exe" is not cut to nothing.
    for (const char* ext : {".exe", ".EXE", ".Exe"})
        if (want.size() > 4 && want.compare(want.size() - 4, 4, ext) == 0) want.resize(want.size() - 4);
    if (!prog.empty() && EqualNoCase(prog, want)) return ProgramInstance();
    return nullptr;
}

// ---- the desktop ----

HWND GetDesktopWindow() {
    State& s = S();
    // Made at the first request. It is in live but not in topLevel, so enumeration and
    // ResetWindowsForTests pass it by.
    if (!s.desktop) {
        auto* d = new WindowObj;
        d->cls = &DesktopClass();
        d->proc = &DefWindowProc;
        d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        d->visible = true;
        d->desktop = true;
        s.desktop = d;
        s.live.insert(d);
    }
    // The size is read anew at each call, so it follows a change of the screen.
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    s.desktop->rect = RECT{0, 0, cx, cy};
    return s.desktop;
}

// ---- creation and destruction ----

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE inst, void* createParam) {
    State& s = S();
    ClassObj* cls = FindClass(className, inst);
    if (!cls) return nullptr;
    HWND const givenParent = parent;
    // The desktop as parent means top-level. The given handle is kept in givenParent, because
    // CREATESTRUCT reports what the caller passed.
    const bool onDesktop = parent && parent == s.desktop;
    if (onDesktop) parent = nullptr;
    if (parent && !IsLiveWindow(parent)) return nullptr;
    // A child window needs a parent (the desktop as parent makes it a top-level window).
    if ((style & WS_CHILD) && !parent && !onDesktop) return nullptr;
    const bool child = (style & WS_CHILD) && parent;

    auto* w = new WindowObj;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    // These three states are taken off and applied at the end: the window is created hidden and in
    // normal state, and its procedure sees WM_CREATE before it is shown.
    w->style = style & ~DWORD(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->instance = inst;
    w->extra.assign(size_t(std::max(0, cls->wc.cbWndExtra)), 0);
    w->enabled = !(style & WS_DISABLED);
    if (child) {
        w->parent = parent;
        // The menu argument has two meanings: for a child it is the id, for other windows a menu
        // handle.
        w->id = std::intptr_t(reinterpret_cast<std::uintptr_t>(menuOrId));
    } else {
        // An owner is a top-level window, so a child given as parent is replaced by the one at the
        // top of its tree.
        w->owner = parent ? GetAncestorTopLevel(parent) : nullptr;
        w->menu = IsMenu(menuOrId) ? menuOrId : nullptr;
        if (!(style & (WS_POPUP | WS_CHILD))) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
    }
    // Default position and size: overlapped windows cascade over the screen; others get 0.
    const bool overlapped = !(style & (WS_POPUP | WS_CHILD));
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            // With 10 top-level windows k is 2 and the position 52, 52; after eight steps the
            // cascade starts again. A default x replaces y too.
            const int k = int(s.topLevel.size() % 8);
            x = y = 26 * k;
        } else {
            x = y = 0;
        }
    }
    if (cx == CW_USEDEFAULT) {
        if (overlapped) {
            // Three quarters of the screen: 1920 by 1080 gives 1440 by 810. A default width
            // replaces the height as well.
            cx = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
            cy = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
        } else {
            cx = cy = 0;
        }
    }
    cx = std::max(0, cx);
    cy = std::max(0, cy);
    w->rect = RECT{x, y, x + cx, y + cy};
    w->normalRect = w->rect;
    SyncStyle(w);

    if (child)
        parent->children.push_back(w);
    else
        s.topLevel.push_back(w);
    s.live.insert(w);
    // The window is now in the tree, and the messages below may destroy it. The guard keeps the
    // object valid, so the IsLiveWindow test after each step can be made and the creation given up
    // with null.
    CallGuard guard(w);
    if (s.backend) s.backend->created(w);

    CREATESTRUCT cs;
    cs.lpCreateParams = createParam;
    cs.hInstance = inst;
    cs.hMenu = menuOrId;
    cs.hwndParent = givenParent;
    // Position and size are the final ones, defaults replaced, while style is what the caller
    // asked for, with the bits that were held back.
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = style;
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // A refusal here ends the window without WM_DESTROY, since it has not seen WM_CREATE; it does
    // get WM_NCDESTROY from Finalize.
    if (!SendMessage(w, WM_NCCREATE, 0, LPARAM(&cs))) {
        if (IsLiveWindow(w)) {
            w->destroying = true;
            Finalize(w);
        }
        return nullptr;
    }
    if (!IsLiveWindow(w)) return nullptr;
    if (SendMessage(w, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        // After WM_CREATE the full destruction applies, WM_DESTROY included.
        if (IsLiveWindow(w)) DestroyWindow(w);
        return nullptr;
    }
    if (!IsLiveWindow(w)) return nullptr;
    {
        RECT rc;
        GetClientRect(w, &rc);
        SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
        if (!IsLiveWindow(w)) return nullptr;
        SendMessage(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
        if (!IsLiveWindow(w)) return nullptr;
    }
    if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        // The state first, still hidden; shown below when asked for.
        RECT r = w->rect;
        w->normalRect = r;
        // With both bits given, minimized wins. The normal rectangle is saved first, so that the
        // window has a size to be restored to.
        if (style & WS_MINIMIZE) {
            w->minimized = true;
        } else {
            w->maximized = true;
            r = MaximisedRect(w);
        }
        SyncStyle(w);
        SetPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_STATECHANGED, false);
        if (!IsLiveWindow(w)) return nullptr;
    }
    if (style & WS_VISIBLE) {
        int cmd = SW_SHOW;
        if (w->parent)
            cmd = SW_SHOWNA;  // children are not activated
        else if (w->minimized)
            cmd = SW_SHOWMINNOACTIVE;
        ShowWindow(w, cmd);
        if (!IsLiveWindow(w)) return nullptr;
    }
    return w;
}

BOOL DestroyWindow(HWND w) {
    State& s = S();
    // The destroying flag makes a second call from a handler return 0 while the first is still at
    // work.
    if (!IsLiveWindow(w) || w == s.desktop || w->destroying) return 0;
    CallGuard guard(w);
    w->destroying = true;
    // Hidden first: focus and activation move on.
    if (w->visible) {
        SetPosInternal(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE,
                       false);
        if (!IsLiveWindow(w)) return 1;
    } else if (s.active == w) {
        ActivateOther(w);
    }
    // Focus anywhere in the branch moves to the parent, unless that is being destroyed as well, in
    // which case it goes to none.
    if (s.focus && IsSelfOrAncestor(w, s.focus)) SetFocus(w->parent && !w->parent->destroying ? w->parent : nullptr);
    // Owned top-level windows go before their owner.
    if (!w->parent) {
        // Each destruction changes s.topLevel and may take others with it, so a copy is walked and
        // each handle tested first.
        const std::vector<HWND> tops = s.topLevel;
        for (HWND o : tops)
            if (Live(o) && o->owner == w && !o->destroying) DestroyWindow(o);
    }
    if (!IsLiveWindow(w)) return 1;
    // The order from here is WM_DESTROY down the tree from the parent, then Finalize up from the
    // children, so a parent's WM_DESTROY handler can still use its children.
    SendDestroy(w);
    if (!IsLiveWindow(w)) return 1;
    // A WM_DESTROY handler may have activated or focused the window again, so both are checked
    // once more.
    if (s.active == w) ActivateOther(w);
    if (s.focus && IsSelfOrAncestor(w, s.focus)) s.focus = nullptr;
    Finalize(w);
    return 1;
}

BOOL IsWindow(HWND w) { return IsLiveWindow(w) ? 1 : 0; }

// A window is not its own child, and owned windows do not count.
BOOL IsChild(HWND parent, HWND w) {
    if (!IsLiveWindow(parent) || !IsLiveWindow(w)) return 0;
    for (HWND p = w->parent; p; p = p->parent)
        if (p == parent) return 1;
    return 0;
}

HWND GetParent(HWND w) {
    if (!IsLiveWindow(w)) return nullptr;
    // A top-level window answers with its owner, which may be null.
    return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND w, HWND parent) {
    State& s = S();
    if (!IsLiveWindow(w) || w == s.desktop) return nullptr;
    if (parent == s.desktop) parent = nullptr;
    // Putting a window below itself or a descendant would make a loop that the walks up the parent
    // links could not leave.
    if (parent && (!IsLiveWindow(parent) || IsSelfOrAncestor(w, parent))) return nullptr;
    HWND old = w->parent ? w->parent : GetDesktopWindow();
    if (w->parent == parent) return old;
    // Unlink finds the list through the old parent, so it must come before the assignment below.
    Unlink(w);
    w->parent = parent;
    if (parent) {
        // A window has a parent or an owner, not both. As a child it can no longer be the active
        // window either.
        w->owner = nullptr;
        parent->children.insert(parent->children.begin(), w);
        if (s.active == w) ActivateOther(w);
    } else {
        s.topLevel.insert(s.topLevel.begin(), w);
    }
    if (s.backend) s.backend->parentChanged(w);
    return old;
}

HWND GetWindow(HWND w, UINT rel) {
    if (!IsLiveWindow(w)) return nullptr;
    if (w == S().desktop) {
        if (rel == GW_CHILD) return S().topLevel.empty() ? nullptr : S().topLevel.front();
        return nullptr;
    }
    auto& sib = Siblings(w);
    // First, last, next and previous are meant in the order of this list, whose front is the
    // first.
    auto it = std::find(sib.begin(), sib.end(), w);
    switch (rel) {
    case GW_HWNDFIRST: return sib.empty() ? nullptr : sib.front();
    case GW_HWNDLAST: return sib.empty() ? nullptr : sib.back();
    case GW_HWNDNEXT:
        if (it == sib.end() || it + 1 == sib.end()) return nullptr;
        return *(it + 1);
    case GW_HWNDPREV:
        if (it == sib.end() || it == sib.begin()) return nullptr;
        return *(it - 1);
    case GW_OWNER: return w->parent ? nullptr : w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    default: return nullptr;
    }
}

HWND GetDlgItem(HWND parent, int id) {
    if (!IsLiveWindow(parent)) return nullptr;
    // Looks at direct children; of several with the same id the first wins.
    for (HWND k : parent->children)
        if (int(k->id) == id) return k;
    return nullptr;
}

int GetDlgCtrlID(HWND w) {
    if (!IsLiveWindow(w) || !w->parent) return 0;
    return int(w->id);
}

HWND GetAncestorTopLevel(HWND w) {
    if (!IsLiveWindow(w)) return nullptr;
    while (w->parent) w = w->parent;
    return w;
}

// ---- extra values and window words ----

std::intptr_t GetWindowLongPtr(HWND w, int index) {
    if (!IsLiveWindow(w)) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<std::intptr_t>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<std::intptr_t>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<std::intptr_t>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->parent ? w->id : reinterpret_cast<std::intptr_t>(w->menu);
    case GWL_STYLE: return std::intptr_t(w->style);
    case GWL_EXSTYLE: return std::intptr_t(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: {
        bool ok;
        // Other indexes are offsets into the window's extra bytes, and 0 comes back when 8 bytes
        // do not fit there.
        return ReadBytes(w->extra, index, 8, &ok);
    }
    }
}

std::intptr_t SetWindowLongPtr(HWND w, int index, std::intptr_t v) {
    if (!IsLiveWindow(w)) return 0;
    State& s = S();
    const std::intptr_t old = GetWindowLongPtr(w, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(v); break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(v); break;
    case GWLP_HWNDPARENT: {
        HWND p = reinterpret_cast<HWND>(v);
        if (w->parent) {
            SetParent(w, p);
        } else {
            w->owner = IsLiveWindow(p) && p != s.desktop ? GetAncestorTopLevel(p) : nullptr;
            // A window given one of its own descendants ends up as its own owner after the lookup,
            // which is undone here.
            if (w->owner == w) w->owner = nullptr;
            if (s.backend) s.backend->parentChanged(w);  // the owner is shown as the toolkit's
        }
        break;
    }
    case GWLP_ID:
        // A top-level window has no id; its menu is left alone.
        if (w->parent) w->id = v;
        break;
    case GWL_STYLE: {
        const bool vis = w->visible, en = w->enabled;
        w->style = DWORD(v);
        ++w->geometrySerial;
        // The flags are taken from the new style, the reverse of SyncStyle, and the backend hears
        // of visibility and enabling if they changed. No message is sent to the window.
        w->visible = (w->style & WS_VISIBLE) != 0;
        w->enabled = !(w->style & WS_DISABLED);
        w->minimized = (w->style & WS_MINIMIZE) != 0;
        w->maximized = (w->style & WS_MAXIMIZE) != 0;
        if (s.backend && vis != w->visible) s.backend->visibilityChanged(w);
        if (s.backend && en != w->enabled) s.backend->enabledChanged(w);
        break;
    }
    case GWL_EXSTYLE: w->exStyle = DWORD(v); break;
    case GWLP_USERDATA: w->userData = v; break;
    default: return WriteBytes(w->extra, index, 8, v);
    }
    return old;
}

LONG GetWindowLong(HWND w, int index) {
    if (!IsLiveWindow(w)) return 0;
    // Offsets into the extra bytes are read as 4 bytes, so adjacent LONGs at 0 and 4 stay
    // separate. Negative indexes go through the wide version and are cut to 32 bits.
    if (index >= 0) {
        bool ok;
        return LONG(ReadBytes(w->extra, index, 4, &ok));
    }
    return LONG(GetWindowLongPtr(w, index));
}

LONG SetWindowLong(HWND w, int index, LONG v) {
    if (!IsLiveWindow(w)) return 0;
    if (index >= 0) return LONG(WriteBytes(w->extra, index, 4, v));
    // WS_POPUP is the top bit and makes the LONG negative. The cast to DWORD fills the upper half
    // of the wider value with zeros, not ones.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) return LONG(SetWindowLongPtr(w, index, std::intptr_t(DWORD(v))));
    return LONG(SetWindowLongPtr(w, index, v));
}

WNDPROC GetWindowProc(HWND w) { return IsLiveWindow(w) ? w->proc : nullptr; }

WNDPROC SetWindowProc(HWND w, WNDPROC proc) {
    if (!IsLiveWindow(w)) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

// ---- properties ----

BOOL SetProp(HWND w, const char* name, HANDLE value) {
    if (!IsLiveWindow(w) || !name) return 0;
    const std::string n = NameOf(name);
    // Replaced in place, so a name, compared without case, occurs once in the list.
    for (auto& p : w->props)
        if (EqualNoCase(p.first, n)) {
            p.second = value;
            return 1;
        }
    w->props.emplace_back(n, value);
    return 1;
}

HANDLE GetProp(HWND w, const char* name) {
    if (!IsLiveWindow(w) || !name) return nullptr;
    const std::string n = NameOf(name);
    for (auto& p : w->props)
        if (EqualNoCase(p.first, n)) return p.second;
    return nullptr;
}

HANDLE RemoveProp(HWND w, const char* name) {
    if (!IsLiveWindow(w) || !name) return nullptr;
    const std::string n = NameOf(name);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (EqualNoCase(it->first, n)) {
            HANDLE v = it->second;
            // The entry goes; the value is handed back and is the caller's to release.
            w->props.erase(it);
            return v;
        }
    return nullptr;
}

int EnumProps(HWND w, PROPENUMPROC proc, LPARAM lp) {
    // -1 says that nothing was enumerated; otherwise the result is that of the last call, 0 if the
    // callback stopped it.
    if (!IsLiveWindow(w) || !proc || w->props.empty()) return -1;
    // A copy, so that the callback may remove properties.
    const auto props = w->props;
    int last = -1;
    for (const auto& p : props) {
        if (!IsLiveWindow(w)) break;
        last = proc(w, p.first.c_str(), p.second, lp);
        if (!last) break;
    }
    return last;
}

// ---- enumeration and search ----

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp) {
    if (!proc) return 0;
    // The callback may create or destroy windows. With a copy, new ones are not visited, and the
    // live test skips those that have gone.
    const std::vector<HWND> tops = S().topLevel;
    for (HWND t : tops)
        if (IsLiveWindow(t) && !proc(t, lp)) return 0;
    return 1;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
    if (!proc) return 0;
    if (!parent) return EnumWindows(proc, lp);  // as Windows defines it
    std::vector<HWND> all;
    if (parent == S().desktop) {
        all = AllWindows();  // every top-level window and its descendants
    } else {
        if (!IsLiveWindow(parent)) return 0;
        Descendants(parent, all);
    }
    for (HWND w : all)
        if (IsLiveWindow(w) && !proc(w, lp)) return 0;
    return 1;
}

HWND FindWindowEx(HWND parent, HWND after, const char* className, const char* title) {
    State& s = S();
    if (parent == s.desktop) parent = nullptr;
    if (parent && !IsLiveWindow(parent)) return nullptr;
    const std::vector<HWND>& list = parent ? parent->children : s.topLevel;
    size_t start = 0;
    // The search starts behind this window, so passing the last hit finds the next one. It must be
    // in the list searched, that is, a direct child of parent or a top-level window.
    if (after) {
        auto it = std::find(list.begin(), list.end(), after);
        if (it == list.end()) return nullptr;
        start = size_t(it - list.begin()) + 1;
    }
    for (size_t i = start; i < list.size(); ++i)
        if (TitleMatches(list[i], className, title)) return list[i];
    return nullptr;
}

HWND FindWindow(const char* className, const char* title) { return FindWindowEx(nullptr, nullptr, className, title); }

// ---- text ----

BOOL SetWindowText(HWND w, const char* text) {
    if (!IsLiveWindow(w)) return 0;
    // Goes through the window procedure, which may keep the text elsewhere or refuse it; a null
    // text is sent as an empty one.
    return SendMessage(w, WM_SETTEXT, 0, LPARAM(text ? text : "")) ? 1 : 0;
}

int GetWindowText(HWND w, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    // The buffer holds a valid empty string even if the window is dead or its procedure writes
    // nothing.
    buf[0] = 0;
    if (!IsLiveWindow(w)) return 0;
    return int(SendMessage(w, WM_GETTEXT, WPARAM(size), LPARAM(buf)));
}

int GetWindowTextLength(HWND w) {
    if (!IsLiveWindow(w)) return 0;
    return int(SendMessage(w, WM_GETTEXTLENGTH, 0, 0));
}

std::string GetWindowTextString(HWND w) {
    if (!IsLiveWindow(w)) return {};
    const int n = GetWindowTextLength(w);
    if (n <= 0) return {};
    std::string buf(size_t(n) + 1, '\0');
    const int got = GetWindowText(w, buf.data(), n + 1);
    // The length asked for beforehand is an upper guess, so the string is cut to what was really
    // copied; this also drops the place of the terminator.
    buf.resize(size_t(std::max(0, got)));
    return buf;
}

// ---- test support ----

void ResetWindowsForTests() {
    State& s = S();
    // Handlers may create windows while others go, so the orderly way is tried up to four times
    // before the rest is forced out below.
    for (int round = 0; round < 4 && !s.topLevel.empty(); ++round) {
        const std::vector<HWND> tops = s.topLevel;
        for (HWND t : tops)
            if (IsLiveWindow(t)) DestroyWindow(t);
    }
    // Whatever refused to go (a window already being destroyed further up the stack).
    while (!s.topLevel.empty()) {
        HWND t = s.topLevel.front();
        if (IsLiveWindow(t)) {
            // DestroyWindow would return 0 for a window already marked, so Finalize is called
            // directly; WM_DESTROY is not sent here.
            t->destroying = true;
            Finalize(t);
        } else {
            Unlink(t);
        }
    }
    s.focus = s.active = s.capture = nullptr;
    // After the windows, because they point at their classes.
    s.classes.clear();
    ResetQueueForTests();
    ResetMenusForTests();
    s.idle = nullptr;
    s.idleCount = 0;
    s.idleWanted = true;
    std::fill(std::begin(s.keys), std::end(s.keys), 0);
    std::fill(std::begin(s.asyncKeys), std::end(s.asyncKeys), 0);
}

}  // namespace plat
