// Message reporting: one log stream, a severity label per line, a running count and the
// chain of library routines in which a message arose.
#include <cstdarg>
#include <cstdlib>
#include <ctime>

#include "internal.h"

// Formats messages and writes them to one log stream, keeping a stack of routine names beside it.
// A message passes from xxmessage to xxvmessage, which composes the call chain, file position and
// text in one buffer, then through xxerror to vwrite, which counts, labels and flushes it. The
// name stack is filled by xxenter and emptied by xxpoproutine, so pushes and pops must balance for
// the chain to be right. The buffer and the stack are plain shared statics without locking.
// xxresetmsg clears them between runs.
FILE* xxlog = nullptr;
int xxmsgcount = 0;
int xxPathDebug, xxDebug, xxDsnDebug, xxMemDebug, xxVerbose, xxNoFatal, xxTrace, xxBegin, xxNoBrackets, xxReadVerbose;
char* xxprefix = nullptr;

namespace {
const int kStackSize = 100;
// Holds pointers, not copies, so a name must stay valid while it is on the stack.
const char* routineStack[kStackSize];
// Index of the innermost routine; -1 means the stack is empty.
int routineDepth = -1;
XXText composed;  // grows with the message, so long file names and records fit whole
long lastTick = 0;

FILE* logStream() { return xxlog ? xxlog : stderr; }
}  // namespace

// The host's exit routine when the host supplies none: the run goes on.
__attribute__((weak)) int NetlistExit(int code) { return code; }

// Capacity starts at 256 and doubles until the text and its closing zero fit: with n = 250 and len
// = 10, 261 bytes are needed, so 256 becomes 512.
void XXText::add(const char* t, size_t len) {
    if (n + len + 1 > cap) {
        size_t nc = cap ? cap : 256;
        while (nc < n + len + 1) nc *= 2;
        char* p = static_cast<char*>(realloc(s, nc));
        if (!p) return;  // keep what fits; the caller's text is only shortened
        s = p;
        cap = nc;
    }
    memcpy(s + n, t, len);
    n += len;
    s[n] = 0;
}

// Formats twice: once with no buffer to learn the length, then into the grown buffer. If memory
// runs out, the text already held stays as it was.
void XXText::addf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring call uses up ap, so the writing call needs its own copy.
    va_copy(ap2, ap);
    int len = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (len > 0) {
        size_t need = n + size_t(len) + 1;
        if (need > cap) {
            size_t nc = cap ? cap : 256;
            while (nc < need) nc *= 2;
            char* p = static_cast<char*>(realloc(s, nc));
            if (!p) {
                va_end(ap2);
                return;
            }
            s = p;
            cap = nc;
        }
        vsnprintf(s + n, size_t(len) + 1, fmt, ap2);
        n += size_t(len);
    }
    va_end(ap2);
}

void XXText::release() {
    free(s);
    s = nullptr;
    n = cap = 0;
}

static void vwrite(int type, const char* format, va_list ap) {
    xxmsgcount += 1;
    FILE* f = logStream();
    if (xxprefix && *xxprefix) fprintf(f, "%s: ", xxprefix);
    if (!xxisletter(type)) {
        fputs("xxerror: invalid error message type\n", f);
        fflush(f);
        return;
    }
    switch (type) {
    case 'd': fputs("debug: ", f); break;
    case 'e': fputs("error: ", f); break;
    case 'f': fputs("fatal error: ", f); break;
    case 'i': fputs("internal error: ", f); break;
    case 'w': fputs("warning: ", f); break;
    default: break;
    }
    vfprintf(f, format, ap);
    fputc('\n', f);
    if (type == 'i') fputs("This is a PNL error: Please save the input and report to Tolvex Corporation.\n", f);
    // Flush before the exit hook runs, as the hook may end the process. If it returns instead,
    // callers carry on after a fatal message.
    fflush(f);
    if ((type == 'f' || type == 'i') && !xxNoFatal) NetlistExit(-1);
}

void xxerror(int type, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vwrite(type, format, ap);
    va_end(ap);
}

static void writeText(int type, const char* text) { xxerror(type, "%s", text); }

void xxvmessage(const char* cls, const char* format, va_list ap) {
    composed.clear();
    if (!cls) cls = "";
    if (strchr(cls, 'd') && !xxDebug && !xxBegin) return;
    int type = 'm';
    // The order is the precedence: "we" is reported as an error, and with none of these letters
    // the type stays 'm', which prints no label.
    for (char t : {'f', 'i', 'e', 'w', 'd'})
        if (strchr(cls, t)) {
            type = t;
            break;
        }
    if (strchr(cls, 'r') || strchr(cls, 'i')) {
        composed.add("(in ");
        // Innermost routine first, cut off after five names.
        for (int i = routineDepth, k = 0; i >= 0 && k < 5; --i, ++k) {
            if (k) composed.add(" called from ");
            composed.add(routineStack[i]);
        }
        composed.add(") ");
    }
    if (xxcurfile && xxcurfile->open) {
        bool any = false;
        if (strchr(cls, 'n')) {
            composed.addf("file %s ", xxcurfile->name ? xxcurfile->name : "");
            any = true;
        }
        if (strchr(cls, 'l')) {
            composed.addf("line %d ", xxcurfile->line);
            any = true;
        }
        if (any) composed.add(": ");
    }
    va_list ap2;
    va_copy(ap2, ap);
    int len = vsnprintf(nullptr, 0, format, ap2);
    va_end(ap2);
    if (len > 0) {
        char* tmp = static_cast<char*>(malloc(size_t(len) + 1));
        if (tmp) {
            vsnprintf(tmp, size_t(len) + 1, format, ap);
            composed.add(tmp, size_t(len));
            free(tmp);
        }
    }
    if (strchr(cls, 'p')) composed.add(" (see patt)");
    // The composed text is written verbatim: a "%" in a file name is not read again.
    writeText(type, composed.c_str());
}

void xxmessage(const char* cls, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    xxvmessage(cls, format, ap);
    va_end(ap);
}

// Returns false, with the name not pushed, once 100 names are held.
bool xxenter(const char* name, bool trace) {
    if (routineDepth >= kStackSize - 1) {
        xxmessage("i", "Routine stack overflow in %s", name);
        return false;
    }
    routineStack[++routineDepth] = name;
    // "%*s" with an empty string pads by twice the depth: depth 3 indents six blanks. xxBegin
    // without xxTrace shows just the outermost routine.
    if (trace && (xxTrace || (xxBegin && routineDepth == 0))) xxerror('m', "%*s%s", 2 * routineDepth, "", name);
    return true;
}

void xxpushroutine(const char* name) { xxenter(name, true); }
void xxpushcheck(const char* name) { xxenter(name, false); }
void xxpoproutine() {
    if (routineDepth >= 0) --routineDepth;
}

const char* xxinnermost() { return routineDepth >= 0 ? routineStack[routineDepth] : ""; }

void xxassertfail(const char* module, int line) {
    xxmessage("i", "Assertion failed: file %s, routine %s, line %d", module, xxinnermost(), line);
}

// Seconds since the previous call; the first call, or the first after xxresetmsg, gives 0.
long ElapsedSeconds() {
    long now = long(time(nullptr));
    long d = lastTick ? now - lastTick : 0;
    lastTick = now;
    return d;
}

void xxlogf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(logStream(), format, ap);
    va_end(ap);
}

void xxresetmsg() {
    routineDepth = -1;
    composed.release();
    // The prefix is released with free, so whoever sets it must hand over a heap string.
    free(xxprefix);
    xxprefix = nullptr;
    lastTick = 0;
}
