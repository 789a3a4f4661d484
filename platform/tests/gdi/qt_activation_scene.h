#pragma once
// A main window whose edit has the focus, as a frame gives it back to its view whenever it is
// activated, and the modeless dialogs it opens one after another, each with a button that takes
// the focus: the scene of a script that analyses one circuit and then another.
#include "plat/app/controls.h"
#include "qt_test_util.h"

namespace qt_test {

struct OwnerWithDialogs {
    HWND main = nullptr, edit = nullptr;

    explicit OwnerWithDialogs(const char* title) {
        StartGui();
        RegisterStandardControls();
        main = CreateWindowEx(0, kRecClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 420, 260, nullptr,
                              nullptr, nullptr, nullptr);
        edit = CreateWindowEx(0, kEditClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 300, 26, main, nullptr,
                              nullptr, nullptr);
        Hook() = [m = main, e = edit](HWND w, UINT msg, WPARAM wp, LPARAM) {
            if (w != m || msg != WM_ACTIVATE || LOWORD(wp) == WA_INACTIVE) return false;
            SetFocus(e);
            return true;
        };
        SetFocus(edit);
    }
    ~OwnerWithDialogs() {
        Hook() = nullptr;
        if (IsWindow(main)) DestroyWindow(main);
    }
    OwnerWithDialogs(const OwnerWithDialogs&) = delete;
    OwnerWithDialogs& operator=(const OwnerWithDialogs&) = delete;

    // Shown and activated at once, its button given the focus.
    HWND OpenDialog(const char* title) const {
        HWND d = CreateWindowEx(0, kRecClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 180, 260,
                                120, main, nullptr, nullptr, nullptr);
        SetFocus(CreateWindowEx(0, kButtonClass, "Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 80, 26, d,
                                nullptr, nullptr, nullptr));
        return d;
    }
    // The dialog gone, the activation back in the main window and its edit; then the next
    // dialog, before the toolkit has caught up with either.
    HWND ReplaceDialog(HWND old, const char* title) const {
        DestroyWindow(old);
        return OpenDialog(title);
    }
    // The window that has the core's focus lies in w.
    static bool FocusIn(HWND w) {
        HWND f = GetFocus();
        while (f && f != w) f = GetParent(f);
        return f == w;
    }
};

}  // namespace qt_test
