// The front end's module-wide state.
#include "plat/plat.h"
#include "jqstate.h"

namespace jq {

FrontEndState& S() {
    static FrontEndState s;
    return s;
}

void ResetFrontEndState() { S() = FrontEndState{}; }

}  // namespace jq
