// Floating-point flags and the fault guard. A guarded fault jumps back to its guard from the
// signal handler, as a structured exception unwinds to its handler; the work it interrupted is
// abandoned, which is why the front end then offers only to save and close.
#include "plat/plat.h"
#include "runguard.h"

#include <csetjmp>
#include <csignal>
#include <cfenv>
#include <exception>
#include <vector>

namespace jq {

namespace {

constexpr int kFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

struct Guard {
    sigjmp_buf jump;
    volatile unsigned code = 0;
};
std::vector<Guard*> g_guards;
struct sigaction g_previous[3];
const int kSignals[3] = {SIGSEGV, SIGBUS, SIGFPE};

unsigned CodeOf(int sig, const siginfo_t* info) {
    if (sig != SIGFPE) return kAccessViolation;
    switch (info ? info->si_code : 0) {
    case FPE_INTDIV: return kIntegerDivideByZero;
    case FPE_INTOVF: return kIntegerOverflow;
    case FPE_FLTDIV: return kFloatDivideByZero;
    case FPE_FLTOVF: return kFloatOverflow;
    case FPE_FLTUND: return kFloatUnderflow;
    default: return kFloatInvalid;
    }
}

void OnFault(int sig, siginfo_t* info, void*) {
    if (g_guards.empty()) {
        // Outside every guard the fault is the program's end, as it would have been.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    Guard* g = g_guards.back();
    g->code = CodeOf(sig, info);
    siglongjmp(g->jump, 1);
}

void Install() {
    static bool stack = false;
    if (!stack) {
        // Room to run the handler when the fault is a stack overflow.
        static std::vector<char> room(64 * 1024);
        stack_t ss{};
        ss.ss_sp = room.data();
        ss.ss_size = room.size();
        sigaltstack(&ss, nullptr);
        stack = true;
    }
    struct sigaction sa {};
    sa.sa_sigaction = OnFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &g_previous[i]);
}

void Uninstall() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

void MaskAnalysisFpExceptions() { std::feclearexcept(kFlags); }
bool FpErrorOccurred() { return std::fetestexcept(kFlags) != 0; }
void RestoreFpExceptions() { std::feclearexcept(kFlags); }

unsigned RunGuarded(const std::function<void()>& work) {
    Guard g;
    if (g_guards.empty()) Install();
    g_guards.push_back(&g);
    unsigned code = 0;
    if (sigsetjmp(g.jump, 1) == 0) {
        try {
            work();
        } catch (...) { code = kSoftwareException; }
    } else {
        code = g.code;
        std::feclearexcept(FE_ALL_EXCEPT);
    }
    g_guards.pop_back();
    if (g_guards.empty()) Uninstall();
    return code;
}

const char* ExceptionText(unsigned code) {
    switch (code) {
    case kAccessViolation: return "A Memory Access Violation has Occurred.";
    case kFloatDivideByZero: return "A Floating Point Division by Zero has Occurred.";
    case kFloatInvalid: return "An Invalid Floating Point Operation has Occurred.";
    case kFloatOverflow: return "A Floating Point Overflow has Occurred.";
    case kFloatStack: return "A Floating Point Stack Error has Occurred.";
    case kFloatUnderflow: return "A Floating Point Underflow has Occurred.";
    case kIntegerDivideByZero: return "An Integer Division by Zero has Occurred.";
    case kIntegerOverflow: return "An Integer Overflow has Occurred.";
    default: return "An Error has Occurred.";
    }
}

}  // namespace jq
