// The front end's module-wide state.
#include "plat/plat.h"
#include "jqstate.h"

#include <vector>

namespace jq {

// Holds the front end's single shared state, made on first use, and resets it before running the
// resets that modules registered for their own.
FrontEndState& S() {
    static FrontEndState s;
    return s;
}

namespace {
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}
}  // namespace

void AddStateReset(void (*reset)()) { Resets().push_back(reset); }

void ResetFrontEndState() {
    S() = FrontEndState{};
    for (void (*reset)() : Resets()) reset();
}

}  // namespace jq
