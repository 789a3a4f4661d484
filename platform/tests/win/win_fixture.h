#pragma once
// Shared by the tests of the window core: a class whose procedure records every message and
// lets a test take over any message, for all windows or for one.
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "plat/clock.h"
#include "plat/menu.h"
#include "plat/window.h"
#include "window_internal.h"

namespace wintest {

using namespace plat;

struct Rec {
    HWND w;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::vector<Rec>& Log() {
    static std::vector<Rec> log;
    return log;
}
inline Handler& AnyHandler() {
    static Handler h;
    return h;
}
inline std::unordered_map<HWND, Handler>& Handlers() {
    static std::unordered_map<HWND, Handler> m;
    return m;
}

inline LRESULT RecProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    Log().push_back(Rec{w, msg, wp, lp});
    auto it = Handlers().find(w);
    if (it != Handlers().end() && it->second) {
        Handler h = it->second;  // the handler may remove itself
        if (auto r = h(w, msg, wp, lp)) return *r;
    }
    if (AnyHandler()) {
        Handler h = AnyHandler();
        if (auto r = h(w, msg, wp, lp)) return *r;
    }
    return DefWindowProc(w, msg, wp, lp);
}

// The messages of the log (optionally of one window) that are among `only` (all when empty).
inline std::vector<UINT> Msgs(HWND w = nullptr, std::vector<UINT> only = {}) {
    std::vector<UINT> out;
    for (const Rec& r : Log()) {
        if (w && r.w != w) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), r.msg) == only.end()) continue;
        out.push_back(r.msg);
    }
    return out;
}

// (window, message) pairs of the log among `only`.
inline std::vector<std::pair<HWND, UINT>> Pairs(std::vector<UINT> only) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Rec& r : Log())
        if (std::find(only.begin(), only.end(), r.msg) != only.end()) out.emplace_back(r.w, r.msg);
    return out;
}

inline int Count(HWND w, UINT msg) {
    int n = 0;
    for (const Rec& r : Log())
        if (r.w == w && r.msg == msg) ++n;
    return n;
}

class WinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowsForTests();
        Log().clear();
        Handlers().clear();
        AnyHandler() = nullptr;
        WNDCLASS wc;
        wc.lpfnWndProc = &RecProc;
        wc.lpszClassName = "RecClass";
        wc.cbWndExtra = 32;
        ASSERT_TRUE(RegisterClass(wc));
    }
    void TearDown() override {
        ResetWindowsForTests();
        Handlers().clear();
        AnyHandler() = nullptr;
        Log().clear();
    }
    HWND Top(const char* title = "top", DWORD style = WS_OVERLAPPEDWINDOW, HWND owner = nullptr) {
        return CreateWindowEx(0, "RecClass", title, style, 10, 20, 300, 200, owner, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, int id, const char* title = "child", DWORD style = WS_CHILD | WS_VISIBLE) {
        return CreateWindowEx(0, "RecClass", title, style, 5, 6, 50, 40, parent,
                              reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
    }
};

}  // namespace wintest
