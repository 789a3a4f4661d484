#pragma once
// Window objects of the class library: a C++ object attached to a window, whose messages
// reach its virtual handlers and its message map.
#include <string>
#include "plat/app/cmdtarget.h"
#include "plat/app/ids.h"
#include "plat/window.h"

namespace plat {

class FrameWnd;

// The window procedure of every class-library window (class names below, or any class
// registered with it): it finds the window's object and calls its WindowProc.
PLAT_API LRESULT ClassLibraryWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// Window classes the class library registers (once, on first use).
inline constexpr const char* kWndClass = "PlatWnd";
inline constexpr const char* kFrameClass = "PlatFrame";
inline constexpr const char* kMDIFrameClass = "PlatMDIFrame";
inline constexpr const char* kViewClass = "PlatView";
inline constexpr const char* kControlBarClass = "PlatControlBar";
inline constexpr const char* kMDIClientClass = "MDIClient";
PLAT_API void RegisterClassLibraryClasses();

class PLAT_API Wnd : public CmdTarget {
public:
    HWND m_hWnd = nullptr;

    Wnd();
    ~Wnd() override;  // destroys a window still attached

    static Wnd* FromHandle(HWND w);  // the attached object, or null
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    BOOL Attach(HWND w);
    HWND Detach();
    // Attaches to a window of another class, taking over its window procedure.
    BOOL SubclassWindow(HWND w);

    [[nodiscard]] virtual BOOL CreateEx(DWORD exStyle, const char* cls, const char* title, DWORD style, const RECT& rc,
                                        HWND parent, UINT_PTR idOrMenu, void* param = nullptr);
    [[nodiscard]] BOOL Create(const char* cls, const char* title, DWORD style, const RECT& rc, Wnd* parent, UINT id);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // After the last message of the window; frames and views delete themselves here.
    virtual void PostNcDestroy();

    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default();  // the default handling of the message being handled
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* m);

    // Handlers of common messages; the default handling unless overridden.
    virtual int OnCreate(CREATESTRUCT* cs);
    virtual void OnDestroy();
    virtual void OnClose();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnPaint();
    virtual void OnTimer(UINT_PTR id);
    virtual void OnSetFocus(HWND old);
    virtual int OnMouseActivate(HWND top, UINT hit, UINT msg);
    virtual void OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu);
    virtual void OnMenuSelect(UINT item, UINT flags, HMENU menu);

    // Wrappers.
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    BOOL ShowWindow(int cmd) const;
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL on = TRUE) const;
    void SetWindowText(const char* text) const;
    std::string GetWindowText() const;
    void GetClientRect(RECT* r) const;
    void GetWindowRect(RECT* r) const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) const;
    void MoveWindow(const RECT& r, BOOL repaint = TRUE) const;
    void Invalidate(BOOL erase = TRUE) const;
    void UpdateWindow() const;
    int GetDlgCtrlID() const;
    HWND GetDlgItem(int id) const;
    Wnd* GetParent() const;  // the attached object of the parent, or null
    HMENU GetMenu() const;
    BOOL SetMenu(HMENU m) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    void ModifyStyle(DWORD remove, DWORD add) const;
    FrameWnd* GetParentFrame() const;  // the nearest frame above
    FrameWnd* GetTopLevelFrame() const;
    void SendMessageToDescendants(UINT msg, WPARAM wp, LPARAM lp, BOOL deep = TRUE) const;
    BOOL UpdateDialogControls(CmdTarget* target, BOOL disableIfNoHandler);

    // WindowProc with the message as the one Default() hands on.
    LRESULT WindowProcAsCurrent(HWND w, UINT msg, WPARAM wp, LPARAM lp);

protected:
    WNDPROC m_oldProc = nullptr;  // of a subclassed window
    const MSG* m_current = nullptr;
    friend LRESULT ClassLibraryWndProc(HWND, UINT, WPARAM, LPARAM);
};

}  // namespace plat
