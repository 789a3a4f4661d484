#pragma once
// Message boxes and the one hook through which tests, batch runs and command mode answer
// every modal box and dialog.
#include <functional>
#include <string>
#include <vector>
#include "plat/types.h"

namespace plat {

enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};

// What a modal request asks. `kind` is MessageBox for boxes; dialogs of the class library
// pass Dialog with their template name or id.
struct ModalRequest {
    enum Kind { MessageBox, Dialog, FileDialog, OtherDialog } kind = MessageBox;
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;             // MB_* flags of a message box
    std::string templateName;  // dialog template name, or the id in decimal
};

// The hook answers with the result the box or dialog would return (IDOK, IDYES, ...), or -1
// to let the real box show. Without a hook and without a display, a box answers its default
// button and its text goes to the standard error stream.
using ModalHook = std::function<int(const ModalRequest&)>;
PLAT_API ModalHook SetModalHook(ModalHook hook);      // returns the previous hook
PLAT_API int CallModalHook(const ModalRequest& req);  // -1 when no hook or it passed

PLAT_API int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The default button's answer of a box type (IDOK for MB_OK, IDYES for MB_YESNO, ...).
PLAT_API int DefaultMessageBoxAnswer(UINT type);

// Records every request and answers from a script; for tests.
class ModalRecorder {
public:
    ModalRecorder() {
        previous_ = SetModalHook([this](const ModalRequest& r) { return answer(r); });
    }
    ~ModalRecorder() { SetModalHook(previous_); }
    ModalRecorder(const ModalRecorder&) = delete;
    ModalRecorder& operator=(const ModalRecorder&) = delete;
    std::vector<ModalRequest> requests;
    std::vector<int> answers;  // consumed in order; when empty, the default button
private:
    int answer(const ModalRequest& r) {
        requests.push_back(r);
        if (!answers.empty()) {
            int a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return r.kind == ModalRequest::MessageBox ? DefaultMessageBoxAnswer(r.type) : IDCANCEL_;
    }
    static constexpr int IDCANCEL_ = 2;
    ModalHook previous_;
};

}  // namespace plat
