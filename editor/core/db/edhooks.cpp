/*
 * Keeps one table of callbacks for the whole core and forwards output, state queries and message
 * boxes to it. A wrapper tests its slot before calling, so an empty one gives silence or false. A
 * captioned box without its own slot falls back to the plain message box, and that one to a fixed
 * answer chosen by its buttons.
 */
#include "edhooks.h"

#include "edio.h"

#include <string>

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
    // Sized to the text: a long file name must not cut off the reason that follows it.
    va_list ap, again;
    va_start(ap, format);
    // Measuring uses up the first argument list, so the second pass needs a copy taken beforehand.
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string buf(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(buf.data(), buf.size() + 1, format, again);
    va_end(again);
    message_out(buf.c_str());
}

void status_out(int pane, const char* text) {
    if (ed_hooks().status) ed_hooks().status(pane, text);
}

bool ed_locked() { return ed_hooks().locked && ed_hooks().locked(); }
bool ed_busy() { return ed_hooks().busy && ed_hooks().busy(); }

int ed_message_box(const char* text, unsigned type) {
    if (ed_hooks().message_box) return ed_hooks().message_box(text, type);
    // Only the low four bits choose the buttons: 0x24 gives 4, answered No.
    unsigned buttons = type & 0xF;
    if (buttons == 1 || buttons == 5) return ED_ID_CANCEL;  // OK/Cancel, Retry/Cancel
    if (buttons == 3 || buttons == 4) return ED_ID_NO;      // Yes/No(/Cancel)
    return ED_ID_OK;
}

int ed_captioned_box(const char* caption, const char* text, unsigned type) {
    if (ed_hooks().captioned_box) return ed_hooks().captioned_box(caption, text, type);
    return ed_message_box(text ? text : io_printer_reason(), type);
}
