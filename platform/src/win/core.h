#pragma once
// State and helpers shared by the files of the window core (src/win). Not exported.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "plat/menu.h"
#include "window_internal.h"

namespace plat::core {

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
    std::uint64_t seq = 0;  // creation order, for ties
};

struct State {
    std::unordered_set<HWND> live;
    HWND recentLive = nullptr;   // the window Live last found, asked again for each drawing operation
    std::vector<HWND> topLevel;  // z-order, front first (creation order until activation)
    std::vector<std::unique_ptr<ClassObj>> classes;
    WindowObj* desktop = nullptr;
    HWND focus = nullptr, active = nullptr, capture = nullptr;
    WindowBackend* backend = nullptr;
    // Queue.
    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
    // Timers.
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
    std::uint64_t timerSeq = 0;
    // Idle.
    IdleHandler idle;
    long idleCount = 0;
    bool idleWanted = true;
    // Keys: 0x8000 down, 0x0001 toggled.
    unsigned short keys[256] = {};       // as of the message being handled (GetKeyState)
    unsigned short asyncKeys[256] = {};  // as of now (GetAsyncKeyState)
};

State& S();

// Text compared without case (ASCII letters), as Windows compares class and property names.
bool EqualNoCase(std::string_view a, std::string_view b);
// A name that may be an atom (a small integer in place of the pointer) as text.
std::string NameOf(const char* name);

inline bool Live(HWND w) {
    State& s = S();
    if (w && w == s.recentLive) return true;
    if (!w || !s.live.count(w)) return false;
    s.recentLive = w;
    return true;
}
// True when `a` is w or one of w's ancestors.
bool IsSelfOrAncestor(HWND a, HWND w);
std::vector<HWND>& Siblings(HWND w);

// Frees the memory of a destroyed window. The memory goes back to the system only after many
// later destructions, so that a new window does not soon get the handle of a destroyed one
// (IsWindow on a stale handle keeps answering 0).
void ReleaseWindowMemory(HWND w);

// Keeps a window's memory while its procedure runs.
struct CallGuard {
    HWND w;
    explicit CallGuard(HWND w);
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
};

// Geometry and state changes (window.cpp).
BOOL SetPosInternal(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags, bool fromBackend);
void ActivateInternal(HWND w, WPARAM how);
void ActivateOther(HWND leaving);
void SyncStyle(HWND w);
RECT MaximisedRect(HWND w);  // where a window goes when it is maximised

// Queue and timers (message.cpp).
void DropWindowMessages(HWND w);  // posted messages and timers of a destroyed window
void Wake();
void InvalidateWhole(HWND w, bool erase, bool children);
void ClipUpdateToClient(HWND w);
void ResetQueueForTests();

// Menus (menu.cpp).
void WindowGone(HWND w);  // forgets the system menu of a destroyed window
void ResetMenusForTests();

}  // namespace plat::core
