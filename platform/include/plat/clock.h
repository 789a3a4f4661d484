#pragma once
// One tick clock for the whole program, in milliseconds. Tests replace it to drive timers
// and idle delays without waiting.
#include <functional>
#include "plat/types.h"

namespace plat {

PLAT_API DWORD GetTickCount();
// nullptr restores the real monotonic clock.
PLAT_API void SetTickSource(std::function<DWORD()> source);
PLAT_API void Sleep(DWORD ms);

// A clock for tests: starts at `start`, moves only when told.
class ManualClock {
public:
    explicit ManualClock(DWORD start = 1000) : now_(start) {
        SetTickSource([this] { return now_; });
    }
    ~ManualClock() { SetTickSource(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void advance(DWORD ms) { now_ += ms; }
    DWORD now() const { return now_; }

private:
    DWORD now_;
};

}  // namespace plat
