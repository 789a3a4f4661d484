/*
 * Gives a millisecond tick count, taken from an installed source if there is one and otherwise
 * from the steady clock cut to a DWORD; sleeping ignores that source.
 */
#include "plat/clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {
// The function-local static is built on first use, so a source can be set during static
// initialisation.
std::function<DWORD()>& source() {
    static std::function<DWORD()> s;
    return s;
}
}  // namespace

DWORD GetTickCount() {
    if (auto& s = source()) return s();
    using namespace std::chrono;
    return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickSource(std::function<DWORD()> s) { source() = std::move(s); }

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace plat
