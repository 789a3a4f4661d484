// Memory blocks, message boxes, strings and complex values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/msgbox.h"
#include "tools_internal.h"

namespace {

// Plain C entry points over the standard allocator, the platform message box and C string and math
// calls. The error, warning and advisory boxes end in one helper that builds the caption, and a
// failed GetMem reports through it too. The string functions edit the caller's buffer in place and
// accept null. The vector functions run the scalar conversions element by element.
struct GlobalBlock {
    void* block;
    std::int32_t inUse;
    std::int32_t extra;
};
GlobalBlock g_globalBlocks[25000];

int ShowBox(const char* text, const char* suffix, plat::UINT type) {
    std::string caption = GetProgramLogo();
    if (suffix) caption += suffix;
    plat::MessageBox(nullptr, text ? text : "", caption.c_str(), type);
    return 0;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Memory comes back zero-filled. A size of 0 gives null silently, while a failed allocation shows
// a box and then gives null, so callers must test the result.
BRV_C_API void* GetMem(unsigned int size) {
    if (size == 0) return nullptr;
    void* p = std::calloc(1, size);
    if (!p) ErrorBox("Getmem Allocation Failure");
    return p;
}

BRV_C_API int FreeMem(void* block) {
    if (ValidPointer(block)) std::free(block);
    return 0;
}

// Bytes gained by growing are not zeroed, unlike those from GetMem. When realloc fails the result
// is null and the old block still belongs to the caller, who needs its old pointer.
BRV_C_API void* ExtendMem(void* block, unsigned int size) { return std::realloc(block, size); }

// Linux has no probe that tells a readable address from another; callers test for a missing
// record, which is the null pointer.
BRV_C_API int ValidPointer(const void* p) { return p != nullptr; }

BRV_C_API int InitGlobalMem(void) {
    for (GlobalBlock& b : g_globalBlocks) {
        b.block = nullptr;
        b.inUse = 0;
    }
    return 0;
}

BRV_C_API int FreeGlobalMem(void) {
    for (GlobalBlock& b : g_globalBlocks)
        if (b.inUse) FreeMem(b.block);
    return 0;
}

BRV_C_API int ErrorBox(const char* text) {
    return ShowBox(text, " - ERROR", plat::MB_OK | plat::MB_ICONERROR | plat::MB_TASKMODAL);
}

BRV_C_API int WarningBox(const char* text) {
    return ShowBox(text, " - WARNING", plat::MB_OK | plat::MB_ICONWARNING | plat::MB_TASKMODAL);
}

BRV_C_API int AdvisoryBox(const char* text) { return WarningBox(text); }

BRV_C_API int SorryBox(void) {
    return ShowBox("We're Sorry But This Feature Is Not Implemented Yet", nullptr,
                   plat::MB_OK | plat::MB_ICONINFORMATION);
}

// The process goes on running, and the standard streams belong to every library in it:
// they are flushed, none is closed.
BRV_C_API int WinExit(void) {
    ToolsSLprintf("Premature Exit");
    ErrorBox("Analysis Ended Prematurely With Exit Code");
    std::fflush(nullptr);
    return 0;
}

BRV_C_API int StripLeadingBlanks(char* text) {
    if (!text) return 0;
    size_t skip = 0;
    while (text[skip] && IsWhite(text[skip])) ++skip;
    // The two ranges overlap, so memmove is needed rather than memcpy; the extra 1 carries the
    // terminating zero along.
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return 0;
}

BRV_C_API char* StripTrailingBlanks(char* text) {
    if (!text) return text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = 0;
    return text;
}

BRV_C_API int StripLeadingAndTrailingBlanks(char* text) {
    StripLeadingBlanks(text);
    StripTrailingBlanks(text);
    return 0;
}

// Text without a point is left alone and answers 0; otherwise the new length is returned. "2.500"
// becomes "2.5" with 3, and "3.000" shrinks to "3." and then gets one zero back, giving "3.0".
BRV_C_API int RemoveTrailingZeros(char* number) {
    if (!number || !*number || !std::strchr(number, '.')) return 0;
    size_t n = std::strlen(number);
    while (n > 1 && number[n - 1] == '0') --n;
    if (number[n - 1] == '.') number[n++] = '0';  // the caller's buffer holds one more
    number[n] = 0;
    return int(n);
}

// A filter on characters, not on their order: "1e-3" passes, and so does "+-". Blanks around the
// text are ignored, and blank text answers 0.
BRV_C_API int bIsFloatString(const char* text) {
    if (!text) return 0;
    const char* b = text;
    while (*b == ' ' || *b == '\t') ++b;
    const char* e = b + std::strlen(b);
    while (e > b && IsWhite(e[-1])) --e;
    if (e == b) return 0;
    for (const char* p = b; p < e; ++p)
        if (!((*p >= '0' && *p <= '9') || std::strchr("+-.Ee", *p))) return 0;
    return 1;
}

BRV_C_API int EQUAL_float(float a, float b, float tolerance) { return std::fabs(a - b) < std::fabs(tolerance) ? 1 : 0; }

BRV_C_API int EQUAL_double(double a, double b, double tolerance) {
    return std::fabs(a - b) < std::fabs(tolerance) ? 1 : 0;
}

BRV_C_API double ComplexToMagnitude(double re, double im) { return std::sqrt(re * re + im * im); }

// Degrees from -180 to 180: (0, 1) gives 90. Zero input is answered as 0 before atan2 is reached.
BRV_C_API double ComplexToPhase(double re, double im) {
    if (re == 0.0 && im == 0.0) return 0.0;
    return std::atan2(im, re) * 180.0 / std::acos(-1.0);
}

namespace {
// A null re or im array counts as zeros, so a purely real vector needs no second array.
template <class F>
int ForEachComplex(const double* re, const double* im, int count, double* out, F f) {
    if (!out) return 0;
    for (int i = 0; i < count; ++i) out[i] = f(re ? re[i] : 0.0, im ? im[i] : 0.0);
    return 0;
}
}  // namespace

BRV_C_API int ComplexToMagnitudeVector(const double* re, const double* im, int count, double* out) {
    return ForEachComplex(re, im, count, out, ComplexToMagnitude);
}

BRV_C_API int ComplexToPhaseVector(const double* re, const double* im, int count, double* out) {
    return ForEachComplex(re, im, count, out, ComplexToPhase);
}
