#include "plat/msgbox.h"

#include <cstdio>

#include "plat/messages.h"
#include "window_internal.h"

namespace plat {

int (*g_showMessageBox)(HWND owner, const char* text, const char* caption, UINT type) = nullptr;

namespace {
ModalHook& Hook() {
    static ModalHook h;
    return h;
}
}  // namespace

ModalHook SetModalHook(ModalHook hook) {
    ModalHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

int CallModalHook(const ModalRequest& req) {
    // Copied, so a hook may replace itself while it answers.
    ModalHook h = Hook();
    if (!h) return -1;
    try {
        return h(req);
    } catch (...) { return -1; }
}

int DefaultMessageBoxAnswer(UINT type) {
    // A default button the box does not have falls back to its first.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDOK},        // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES},          // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY},  // MB_RETRYCANCEL
    };
    UINT kind = type & MB_TYPEMASK;
    if (kind > 5) kind = 0;
    UINT def = (type & MB_DEFMASK) >> 8;
    if (def > 2) def = 0;
    return buttons[kind][def];
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    ModalRequest req;
    req.kind = ModalRequest::MessageBox;
    req.owner = owner;
    req.text = text ? text : "";
    req.caption = caption ? caption : "Error";
    req.type = type;
    int answer = CallModalHook(req);
    if (answer != -1) return answer;
    if (g_showMessageBox) return g_showMessageBox(owner, req.text.c_str(), req.caption.c_str(), type);
    std::fprintf(stderr, "[%s] %s\n", req.caption.c_str(), req.text.c_str());
    std::fflush(stderr);
    return DefaultMessageBoxAnswer(type);
}

}  // namespace plat
