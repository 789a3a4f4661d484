#pragma once
// The order in which the network solution eliminates the internal nodes of a system, and the
// order in which a point takes those steps, both worked out on sparse structures once per
// analysis set-up: the cost follows the nodes and their connections, not the square of the nodes.
#include <cstdint>
#include <vector>

// One step eliminates node k, whose remaining neighbours are nbr[first, first + count) of the
// order, in ascending node order.
struct RfOrderStep {
    int k, first, count;
};

struct RfOrder {
    std::vector<RfOrderStep> steps;
    std::vector<int> nbr;
    int nconst = 0;  // the first nconst steps eliminate constant nodes
};

// Minimum-degree order of the internal nodes p .. n-1 of a graph given by its edges (pairs of
// distinct node indices, repeats allowed), on the elimination graph: each step takes a node of
// least degree and joins its neighbours. Constant nodes go first while one of them joins at most
// two others (along a chain, adding no fill the later steps carry), the lowest index of least
// degree; after them, of the nodes of least degree the lowest index that is apart from the
// previous step's neighbours (neither one of them nor next to one), else the lowest index.
RfOrder rf_min_degree_order(int n, int p, const std::vector<std::pair<int, int>>& edges,
                            const std::vector<char>& constant);

// A schedule of steps 0 .. count-1 that keeps each step after every earlier step it depends on.
// touches[t] lists the entries step t reads (each at most once), writes[t] says of each whether
// the step writes it. Two steps depend on one another when one writes an entry the other reads
// or writes. Of the steps ready to go, the one heading the longest run of dependent steps is
// taken, the lowest index among equals, preferring one that does not depend on the step just
// placed so that independent branches alternate.
std::vector<int> rf_interleave_order(const std::vector<std::vector<int>>& touches,
                                     const std::vector<std::vector<char>>& writes, int entries);
