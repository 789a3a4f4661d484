#include "hier.h"

#include <algorithm>
#include <unordered_map>

NlHierarchy nl_hierarchy(PnlHandle top, const PnlHandle* nets, int count) {
    NlHierarchy h;
    h.level.assign(size_t(count), 0);
    std::unordered_map<PnlHandle, int> index;
    for (int i = 0; i < count; ++i) index[nets[i]] = i;
    auto found = index.find(top);
    if (found == index.end()) return h;

    // The sub-circuits each net uses, in instance order.
    std::vector<std::vector<int>> uses(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PnlHandle* syms = nullptr;
        int n = xxsymtbl(nets[i], &syms, nullptr, 0);
        for (int k = 0; k < n; ++k)
            if (PnlHandle d = xxsymnetdescr(syms[k])) {
                auto it = index.find(d);
                if (it != index.end()) uses[size_t(i)].push_back(it->second);
            }
        xxfree(syms);
    }

    enum { White, Grey, Black };
    std::vector<int> colour(size_t(count), White), post(size_t(count), -1), order;
    std::vector<bool> recursive(size_t(count), false);
    std::vector<std::pair<int, size_t>> stack{{found->second, 0}};
    colour[size_t(found->second)] = Grey;
    while (!stack.empty()) {
        auto& [u, next] = stack.back();
        if (next < uses[size_t(u)].size()) {
            int v = uses[size_t(u)][next++];
            if (colour[size_t(v)] == White) {
                colour[size_t(v)] = Grey;
                stack.push_back({v, 0});
            } else if (colour[size_t(v)] == Grey) {
                // Every net from v down to u lies on the cycle.
                for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                    recursive[size_t(it->first)] = true;
                    if (it->first == v) break;
                }
            }
            continue;
        }
        colour[size_t(u)] = Black;
        post[size_t(u)] = int(order.size());
        order.push_back(u);
        stack.pop_back();
    }
    // Longest chains over the uses that close no cycle, in topological order.
    std::reverse(order.begin(), order.end());
    for (int u : order)
        for (int v : uses[size_t(u)])
            if (post[size_t(v)] < post[size_t(u)])
                h.level[size_t(v)] = std::max(h.level[size_t(v)], h.level[size_t(u)] + 1);
    for (int i = 0; i < count; ++i) {
        h.highest = std::max(h.highest, h.level[size_t(i)]);
        if (recursive[size_t(i)]) h.recursive.push_back(i);
    }
    return h;
}
