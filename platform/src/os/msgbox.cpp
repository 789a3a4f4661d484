#include "plat/msgbox.h"

#include <cstdio>

#include "plat/messages.h"
#include "plat/unattended.h"
#include "window_internal.h"

namespace plat {

int (*g_showMessageBox)(HWND owner, const char* text, const char* caption, UINT type) = nullptr;

namespace {
ModalHook& Hook() {
    static ModalHook h;
    return h;
}

bool g_unattended = false;
int g_failures = 0;
UnattendedLog& Log() {
    static UnattendedLog log;
    return log;
}

const char* AnswerName(int answer) {
    switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return nullptr;
    }
}

// A box with one button that does not merely inform tells of something that went wrong; a
// dialog does when it had to be cancelled.
bool TellsOfFailure(const ModalRequest& req, int answer) {
    if (req.kind != ModalRequest::MessageBox) return answer == IDCANCEL;
    return (req.type & MB_TYPEMASK) == MB_OK && (req.type & MB_ICONMASK) != MB_ICONASTERISK;
}

// A request nobody answers: on standard error always, in the run's log and counted when the run
// is unattended.
void Say(const ModalRequest& req, int answer) {
    const std::string text = UnansweredText(req, answer);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (!g_unattended) return;
    if (TellsOfFailure(req, answer)) ++g_failures;
    // Copied, so that the log may write boxes of its own without running into itself.
    if (UnattendedLog log = Log()) {
        static bool logging = false;
        if (logging) return;
        logging = true;
        try {
            log(text);
        } catch (...) {}
        logging = false;
    }
}
}  // namespace

void SetUnattended(bool on) { g_unattended = on; }
bool Unattended() { return g_unattended; }
void SetUnattendedLog(UnattendedLog log) { Log() = std::move(log); }
int UnattendedFailures() { return g_failures; }
void ResetUnattendedFailures() { g_failures = 0; }

std::string UnansweredText(const ModalRequest& req, int answer) {
    std::string text = req.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::string what;
    switch (req.kind) {
    case ModalRequest::MessageBox: what = text; break;
    case ModalRequest::FileDialog: what = "(file dialog, not shown)"; break;
    default:
        what =
            "(dialog " + (req.templateName.empty() ? std::string("without a name") : req.templateName) + ", not shown)";
        break;
    }
    const std::string caption =
        req.caption.empty() && req.kind != ModalRequest::MessageBox ? req.templateName : req.caption;
    const char* name = AnswerName(answer);
    return "[" + caption + "] " + what + " => " + (name ? name : "button " + std::to_string(answer));
}

void ReportUnanswered(const ModalRequest& req, int answer) {
    if (g_unattended) Say(req, answer);
}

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
    if (g_showMessageBox && !g_unattended) return g_showMessageBox(owner, req.text.c_str(), req.caption.c_str(), type);
    const int def = DefaultMessageBoxAnswer(type);
    Say(req, def);
    return def;
}

}  // namespace plat
