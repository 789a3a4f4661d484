// The elimination order and the step schedule of the network solution against the plain dense
// forms of the same rules (a full adjacency matrix scanned at every step, every pair of steps
// compared), on chains, stars and random graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rforder.h"

namespace {

using Edges = std::vector<std::pair<int, int>>;

// The rules of rf_min_degree_order on a dense adjacency matrix.
RfOrder dense_order(int n, int p, const Edges& edges, const std::vector<char>& constant) {
    // Entries are only ever added to this matrix: an eliminated node keeps its row and column, so
    // each later scan has to skip nodes marked gone. Self-loops are dropped and repeated edges
    // collapse into one entry.
    std::vector<std::vector<char>> adj(n, std::vector<char>(n, 0));
    for (const auto& [a, b] : edges)
        if (a != b) adj[a][b] = adj[b][a] = 1;
    std::vector<char> gone(n, 0), last_nb(n, 0);
    RfOrder out;
    bool constant_phase = true;
    // Nodes 0 to p-1 are the ports; they count as neighbours but are never candidates, so n - p
    // steps come out.
    for (int s = p; s < n; ++s) {
        int best = -1, best_deg = 0;
        bool best_apart = false;
        // Pass 0 admits only constant nodes with at most two remaining neighbours; pass 1 admits
        // any internal node and runs when pass 0 found none.
        for (int pass = constant_phase ? 0 : 1; pass < 2 && best < 0; ++pass) {
            for (int k = p; k < n; ++k) {
                if (gone[k] || (pass == 0 && !constant[k])) continue;
                int deg = 0;
                // A node is apart when it is neither a neighbour of the node eliminated last nor
                // joined to one.
                bool apart = !last_nb[k];
                for (int j = 0; j < n; ++j)
                    if (adj[k][j] && !gone[j]) ++deg, apart = apart && !last_nb[j];
                if (pass == 0 && deg > 2) continue;
                if (pass == 0) apart = false;
                // The comparisons are strict, so a full tie stays with the lowest index; only
                // being apart lets a later node win at equal degree.
                if (best < 0 || deg < best_deg || (deg == best_deg && apart && !best_apart))
                    best = k, best_deg = deg, best_apart = apart;
            }
            // The phase ends for good here, even if a later elimination brings a constant node
            // back down to two neighbours.
            if (pass == 0 && best < 0) constant_phase = false;
        }
        if (constant_phase) ++out.nconst;
        RfOrderStep st{best, static_cast<int>(out.nbr.size()), 0};
        std::fill(last_nb.begin(), last_nb.end(), 0);
        // Neighbours are collected in ascending order. Marks are set only after the constant
        // phase, so the first step beyond it sees none.
        for (int j = 0; j < n; ++j)
            if (adj[best][j] && !gone[j]) out.nbr.push_back(j), ++st.count, last_nb[j] = !constant_phase;
        // Eliminating a node joins its remaining neighbours pairwise; this fill raises the degrees
        // that later steps see.
        for (int a = st.first; a < st.first + st.count; ++a)
            for (int b = st.first; b < st.first + st.count; ++b)
                if (a != b) adj[out.nbr[a]][out.nbr[b]] = 1;
        gone[best] = 1;
        out.steps.push_back(st);
    }
    return out;
}

void expect_same(const RfOrder& got, const RfOrder& want) {
    EXPECT_EQ(got.nconst, want.nconst);
    // The sizes must match before the loop indexes both step lists; likewise each count before the
    // neighbours are read.
    ASSERT_EQ(got.steps.size(), want.steps.size());
    for (size_t s = 0; s < got.steps.size(); ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(got.steps[s].k, want.steps[s].k);
        ASSERT_EQ(got.steps[s].count, want.steps[s].count);
        for (int a = 0; a < got.steps[s].count; ++a)
            EXPECT_EQ(got.nbr[got.steps[s].first + a], want.nbr[want.steps[s].first + a]);
    }
}

TEST(EliminationOrder, AgreesWithTheDenseRules) {
    std::mt19937 rng(11);
    struct Case {
        const char* what;
        int n, p;
        Edges edges;
        std::vector<char> constant;
    };
    std::vector<Case> cases;
    {
        // A chain between ports 0 and 1 through nodes 2..11, half of them constant.
        Case c{"chain", 12, 2, {{0, 2}, {11, 1}}, std::vector<char>(12, 0)};
        for (int k = 2; k < 11; ++k) c.edges.push_back({k, k + 1});
        for (int k = 2; k < 12; k += 2) c.constant[k] = 1;
        cases.push_back(c);
    }
    {
        // A star: one hub joined to every other node, and the ports on the rim.
        Case c{"star", 9, 2, {}, std::vector<char>(9, 1)};
        // Every node here is constant, but the hub starts with degree 8 and must wait. Once the
        // six internal rim nodes are gone it has only ports 0 and 1 left, so it qualifies and all
        // seven steps count as constant.
        for (int k = 0; k < 9; ++k)
            if (k != 4) c.edges.push_back({4, k});
        cases.push_back(c);
    }
    for (int r = 0; r < 40; ++r) {
        // n is 4 to 43 and p is 1 to 3, so at least one internal node remains.
        const int n = 4 + static_cast<int>(rng() % 40), p = 1 + static_cast<int>(rng() % 3);
        Case c{"random", n, p, {}, std::vector<char>(n, 0)};
        // The backbone keeps the graph connected; the extra edges may repeat it or be self-loops,
        // which the order must ignore.
        for (int k = 1; k < n; ++k) c.edges.push_back({k - 1, k});
        const int extra = static_cast<int>(rng() % (n + 1));
        for (int e = 0; e < extra; ++e) c.edges.push_back({static_cast<int>(rng() % n), static_cast<int>(rng() % n)});
        for (int k = 0; k < n; ++k) c.constant[k] = rng() % 3 == 0;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + std::to_string(c.n));
        expect_same(rf_min_degree_order(c.n, c.p, c.edges, c.constant), dense_order(c.n, c.p, c.edges, c.constant));
    }
}

TEST(EliminationOrder, ALongChainTakesNoFill) {
    // 2 000 internal nodes in a row between two ports, none constant: eaten from both ends, every
    // step joins the two neighbours the node had.
    const int n = 2002;
    Edges edges{{0, 2}, {n - 1, 1}};
    for (int k = 2; k < n - 1; ++k) edges.push_back({k, k + 1});
    const RfOrder order = rf_min_degree_order(n, 2, edges, std::vector<char>(n, 0));
    ASSERT_EQ(order.steps.size(), static_cast<size_t>(n - 2));
    // Removing a chain node joins its two neighbours, so each loses one link and gains one. The
    // degree stays 2 down to the last node, which sits between the ports.
    for (const RfOrderStep& st : order.steps) ASSERT_EQ(st.count, 2);
    // All degrees tie at 2, so the lowest index goes first. That marks 0 and 3; node 4 touches 3,
    // which leaves 5 as the first node apart.
    EXPECT_EQ(order.steps[0].k, 2);
    EXPECT_EQ(order.steps[1].k, 5);  // neither node 3, the first step's neighbour, nor next to it
}

// The schedule rules on every pair of steps.
std::vector<int> dense_schedule(const std::vector<std::vector<int>>& touches,
                                const std::vector<std::vector<char>>& writes) {
    const size_t count = touches.size();
    // Two steps conflict when they share an entry that at least one of them writes; two readers
    // may go in either order.
    auto depends = [&](size_t a, size_t b) {
        for (size_t x = 0; x < touches[a].size(); ++x)
            for (size_t y = 0; y < touches[b].size(); ++y)
                if (touches[a][x] == touches[b][y] && (writes[a][x] || writes[b][y])) return true;
        return false;
    };
    std::vector<std::vector<int>> after(count);
    // waiting counts the unplaced steps a step depends on; depth is the length of the longest
    // dependent chain starting at it, itself included.
    std::vector<int> waiting(count, 0), depth(count, 1);
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a + 1; b < count; ++b)
            if (depends(a, b)) after[a].push_back(static_cast<int>(b)), ++waiting[b];
    // Dependences run from lower to higher index, so going backwards finds every successor's depth
    // already final.
    for (size_t a = count; a-- > 0;)
        for (int b : after[a]) depth[a] = std::max(depth[a], depth[b] + 1);
    std::vector<int> order;
    std::vector<char> done(count, 0);
    int last = -1;
    for (size_t placed = 0; placed < count; ++placed) {
        int pick = -1;
        // Pass 0 avoids steps that depend directly on the one just placed; pass 1 takes any ready
        // step. If step 1 reads what step 0 writes and step 2 is independent, the depths are 2, 1,
        // 1 and the order is 0, 2, 1.
        for (int pass = 0; pass < 2 && pick < 0; ++pass)
            for (size_t t = 0; t < count; ++t) {
                if (done[t] || waiting[t]) continue;
                const bool follows = last >= 0 && std::count(after[last].begin(), after[last].end(), t);
                if (pass == 0 && follows) continue;
                // The deepest ready step wins, the lowest index on a tie. Some step is always
                // ready, since the lowest unplaced one has no unplaced predecessor.
                if (pick < 0 || depth[t] > depth[pick]) pick = static_cast<int>(t);
            }
        done[pick] = 1;
        for (int b : after[pick]) --waiting[b];
        order.push_back(pick);
        last = pick;
    }
    return order;
}

TEST(StepSchedule, AgreesWithTheRulesOnEveryPairOfSteps) {
    std::mt19937 rng(5);
    for (int r = 0; r < 60; ++r) {
        SCOPED_TRACE(r);
        const int count = 1 + static_cast<int>(rng() % 30), entries = 2 + static_cast<int>(rng() % 40);
        std::vector<std::vector<int>> touches(count);
        std::vector<std::vector<char>> writes(count);
        for (int t = 0; t < count; ++t) {
            std::vector<int> all(entries);
            for (int e = 0; e < entries; ++e) all[e] = e;
            std::shuffle(all.begin(), all.end(), rng);
            // Taking the front of a shuffled list gives each step one to nine distinct entries, so
            // none appears twice within a step.
            const int k = 1 + static_cast<int>(rng() % std::min(entries, 9));
            touches[t].assign(all.begin(), all.begin() + k);
            for (int x = 0; x < k; ++x) writes[t].push_back(rng() % 2);
        }
        // The rules settle every tie, so the whole order is compared, not just whether it respects
        // the dependences.
        EXPECT_EQ(rf_interleave_order(touches, writes, entries), dense_schedule(touches, writes));
    }
}

}  // namespace
