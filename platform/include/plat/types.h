#pragma once
// Basic types of the platform layer. Handles are opaque and pointer-sized; message
// parameters are pointer-sized so that addresses travel in them on 64-bit builds.
#include <cstdint>
#include <cstddef>
#include "plat/export.h"

namespace plat {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00bbggrr as Windows packs it

struct WindowObj;
using HWND = WindowObj*;
struct MenuObj;
using HMENU = MenuObj*;
struct ModuleObj;
using HMODULE = ModuleObj*;
using HINSTANCE = HMODULE;
struct GdiObj;
using HGDIOBJ = GdiObj*;
using HPEN = GdiObj*;
using HBRUSH = GdiObj*;
using HFONT = GdiObj*;
using HBITMAP = GdiObj*;
using HRGN = GdiObj*;
struct DcObj;
using HDC = DcObj*;
struct IconObj;
using HICON = IconObj*;
using HCURSOR = IconObj*;
struct AccelObj;
using HACCEL = AccelObj*;
using HANDLE = void*;

struct POINT {
    LONG x = 0, y = 0;
};
struct SIZE {
    LONG cx = 0, cy = 0;
};
struct RECT {
    LONG left = 0, top = 0, right = 0, bottom = 0;
    LONG width() const { return right - left; }
    LONG height() const { return bottom - top; }
};

constexpr COLORREF RGB(int r, int g, int b) { return COLORREF((r & 255) | ((g & 255) << 8) | ((b & 255) << 16)); }
constexpr int GetRValue(COLORREF c) { return int(c & 255); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 255); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 255); }

constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xffff); }
constexpr WORD HIWORD(std::uintptr_t v) { return WORD((v >> 16) & 0xffff); }
constexpr std::uint32_t MAKELONG(unsigned lo, unsigned hi) { return (lo & 0xffff) | ((hi & 0xffff) << 16); }
// Client coordinates packed into lParam as the window procedures read them (signed 16 bits each).
constexpr LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(MAKELONG(unsigned(lo), unsigned(hi))); }
constexpr int GET_X_LPARAM(LPARAM lp) { return int(std::int16_t(LOWORD(std::uintptr_t(lp)))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return int(std::int16_t(HIWORD(std::uintptr_t(lp)))); }

// a * b / c on 64 bits, rounded half away from zero; -1 when c is 0 or the result overflows.
constexpr int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long n = static_cast<long long>(a) * b;
    const bool negative = (n < 0) != (c < 0);
    const unsigned long long an = static_cast<unsigned long long>(n < 0 ? -n : n);
    const unsigned long long ac = static_cast<unsigned long long>(c < 0 ? -static_cast<long long>(c) : c);
    const unsigned long long q = (an + ac / 2) / ac;
    if (q > 0x7fffffffull) return -1;
    return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

}  // namespace plat
