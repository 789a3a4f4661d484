#include "edhooks.h"

#include <cstdarg>
#include <cstdio>

EdHooks& ed_hooks() {
    static EdHooks hooks;
    return hooks;
}

void ed_hooks_reset() { ed_hooks() = EdHooks{}; }

void message_out(const char* text) {
    if (text && ed_hooks().message) ed_hooks().message(text);
}

void message_out_errlog(const char* text) {
    if (text && ed_hooks().message_errlog) ed_hooks().message_errlog(text);
}

void message_outf(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    message_out(buf);
}

void status_out(int pane, const char* text) {
    if (ed_hooks().status) ed_hooks().status(pane, text);
}

bool ed_locked() { return ed_hooks().locked && ed_hooks().locked(); }
bool ed_busy() { return ed_hooks().busy && ed_hooks().busy(); }

int ed_message_box(const char* text, unsigned type) {
    if (ed_hooks().message_box) return ed_hooks().message_box(text, type);
    unsigned buttons = type & 0xF;
    if (buttons == 1 || buttons == 5) return ED_ID_CANCEL;  // OK/Cancel, Retry/Cancel
    if (buttons == 3 || buttons == 4) return ED_ID_NO;      // Yes/No(/Cancel)
    return ED_ID_OK;
}
