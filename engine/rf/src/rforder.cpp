#include "rforder.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// The elimination graph: every node's remaining neighbours, sorted, and the internal nodes by
// degree, so that a step finds a node of least degree without looking at the others.
class EliminationGraph {
public:
    EliminationGraph(int n, int p, const std::vector<std::pair<int, int>>& edges, const std::vector<char>& constant)
        : p_(p), adj_(n), by_degree_(n + 1), constant_(constant) {
        for (const auto& [a, b] : edges)
            if (a != b) {
                adj_[a].push_back(b);
                adj_[b].push_back(a);
            }
        for (std::vector<int>& v : adj_) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
        }
        for (int k = p; k < n; ++k) file(k);
    }

    // The constant node of least degree (at most 2), the lowest index; -1 when none is left.
    int least_constant() const {
        for (const std::set<int>& c : constant_by_degree_)
            if (!c.empty()) return *c.begin();
        return -1;
    }

    // Of the nodes of least degree, the lowest index apart from the marked nodes, else the lowest.
    int least(const std::vector<char>& marked) const {
        size_t d = 0;
        while (by_degree_[d].empty()) ++d;
        for (int k : by_degree_[d]) {
            bool apart = !marked[k];
            for (size_t j = 0; apart && j < adj_[k].size(); ++j) apart = !marked[adj_[k][j]];
            if (apart) return k;
        }
        return *by_degree_[d].begin();
    }

    const std::vector<int>& neighbours(int k) const { return adj_[k]; }

    // Takes node k out and joins its neighbours to one another.
    void eliminate(int k) {
        unfile(k);
        const std::vector<int> nb = std::move(adj_[k]);
        adj_[k].clear();
        std::vector<int> joined;
        for (int j : nb) {
            if (j >= p_) unfile(j);
            std::vector<int>& a = adj_[j];
            a.erase(std::lower_bound(a.begin(), a.end(), k));
            joined.clear();
            std::set_union(a.begin(), a.end(), nb.begin(), nb.end(), std::back_inserter(joined));
            joined.erase(std::lower_bound(joined.begin(), joined.end(), j));
            a.swap(joined);
            if (j >= p_) file(j);
        }
    }

private:
    bool candidate(int k) const { return constant_[k] && adj_[k].size() <= 2; }
    void file(int k) {
        by_degree_[adj_[k].size()].insert(k);
        if (candidate(k)) constant_by_degree_[adj_[k].size()].insert(k);
    }
    void unfile(int k) {
        by_degree_[adj_[k].size()].erase(k);
        if (candidate(k)) constant_by_degree_[adj_[k].size()].erase(k);
    }

    int p_;
    std::vector<std::vector<int>> adj_;
    std::vector<std::set<int>> by_degree_;  // the internal nodes left
    std::set<int> constant_by_degree_[3];
    const std::vector<char>& constant_;
};

}  // namespace

RfOrder rf_min_degree_order(int n, int p, const std::vector<std::pair<int, int>>& edges,
                            const std::vector<char>& constant) {
    EliminationGraph g(n, p, edges, constant);
    RfOrder out;
    bool constant_phase = true;
    std::vector<char> last_nb(n, 0);
    std::vector<int> marked;
    for (int s = p; s < n; ++s) {
        int best = constant_phase ? g.least_constant() : -1;
        if (best < 0) {
            constant_phase = false;
            best = g.least(last_nb);
        } else {
            ++out.nconst;
        }
        for (int j : marked) last_nb[j] = 0;
        marked.clear();
        const std::vector<int>& nb = g.neighbours(best);
        out.steps.push_back({best, static_cast<int>(out.nbr.size()), static_cast<int>(nb.size())});
        out.nbr.insert(out.nbr.end(), nb.begin(), nb.end());
        // Only the steps of every point look for a node apart from the last one's neighbours.
        if (!constant_phase)
            for (int j : nb) last_nb[j] = 1, marked.push_back(j);
        g.eliminate(best);
    }
    return out;
}

std::vector<int> rf_interleave_order(const std::vector<std::vector<int>>& touches,
                                     const std::vector<std::vector<char>>& writes, int entries) {
    const int count = static_cast<int>(touches.size());
    // The dependences, without those that others imply: per entry, each step after the last step
    // that wrote it, and a step that writes it after every step that read it since.
    std::vector<std::vector<int>> after(count);
    std::vector<int> last_writer(entries, -1);
    std::vector<std::vector<int>> readers(entries);
    for (int t = 0; t < count; ++t)
        for (size_t x = 0; x < touches[t].size(); ++x) {
            const int e = touches[t][x];
            if (last_writer[e] >= 0) after[last_writer[e]].push_back(t);
            if (writes[t][x]) {
                for (int r : readers[e]) after[r].push_back(t);
                readers[e].clear();
                last_writer[e] = t;
            } else {
                readers[e].push_back(t);
            }
        }
    std::vector<int> waiting(count, 0), depth(count, 1);
    for (std::vector<int>& a : after) {
        std::sort(a.begin(), a.end());
        a.erase(std::unique(a.begin(), a.end()), a.end());
        for (int b : a) ++waiting[b];
    }
    for (int a = count; a-- > 0;)
        for (int b : after[a]) depth[a] = std::max(depth[a], depth[b] + 1);
    // The ready steps, the longest run first, then by index.
    std::set<std::pair<int, int>> ready;
    for (int t = 0; t < count; ++t)
        if (!waiting[t]) ready.insert({-depth[t], t});
    std::vector<int> order;
    int last = -1;
    while (!ready.empty()) {
        int pick = ready.begin()->second;
        if (last >= 0)
            for (const auto& r : ready)
                if (!std::binary_search(after[last].begin(), after[last].end(), r.second)) {
                    pick = r.second;
                    break;
                }
        ready.erase({-depth[pick], pick});
        order.push_back(pick);
        for (int b : after[pick])
            if (--waiting[b] == 0) ready.insert({-depth[b], b});
        last = pick;
    }
    return order;
}
