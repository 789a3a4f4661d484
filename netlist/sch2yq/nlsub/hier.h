#pragma once
// Hierarchy levels of the nets of a design, the order in which sub-circuits are written.
#include <vector>

#include "pnl/pnl.h"

struct NlHierarchy {
    std::vector<int> level;  // per net of the list: the longest chain of uses from the top
    int highest = 0;
    std::vector<int> recursive;  // nets that use themselves, through any chain, in list order
};

// Walks the uses depth first from `top` with on-stack marks: a use that leads back to a net
// still being walked closes a cycle; it adds no level and its nets are listed as recursive.
// The top and the nets not used below it have level 0.
NlHierarchy nl_hierarchy(PnlHandle top, const PnlHandle* nets, int count);
