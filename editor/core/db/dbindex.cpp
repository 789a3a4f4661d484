#include "dbindex.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

// A query point within sqrt(best) of a pin, or of the nearest point of a segment (which lies in
// the segment's box), lies within kMargin of that pin or box.
const long long kMaxBest = 16;
const int kMargin = 5;
const int kCellShift = 6;         // cells of 64 units
const long long kMaxCells = 256;  // past this an object is looked at by every query

// A few queries walk the design; the index is built for the one that follows them.
const int kWalkedQueries = 8;

struct Index {
    bool active = false;
    bool built = false;
    int queries = 0;
    DesignObject** head = nullptr;
    const DesignObject* known_head = nullptr;
    long long next_front = -1;                                // ranks of objects pushed on the head, going down
    std::unordered_map<const DesignObject*, long long> rank;  // list order of the live objects
    std::unordered_map<std::uint64_t, std::vector<DesignObject*>> cells;
    std::vector<DesignObject*> wide;     // boxes too large for the cells
    std::vector<DesignObject*> touched;  // changed since they were placed in the cells
};

Index g_index;

int cell_of(int v) { return v >> kCellShift; }
std::uint64_t key(int cx, int cy) { return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy); }

bool is_target(const DesignObject* o) { return o->type == OBJ_INSTANCE || is_wire_or_bus(o); }

void add_to_cells(DesignObject* o, long long x1, long long y1, long long x2, long long y2) {
    const int cx1 = cell_of(int(std::max<long long>(x1 - kMargin, INT32_MIN)));
    const int cy1 = cell_of(int(std::max<long long>(y1 - kMargin, INT32_MIN)));
    const int cx2 = cell_of(int(std::min<long long>(x2 + kMargin, INT32_MAX)));
    const int cy2 = cell_of(int(std::min<long long>(y2 + kMargin, INT32_MAX)));
    if ((static_cast<long long>(cx2) - cx1 + 1) * (static_cast<long long>(cy2) - cy1 + 1) > kMaxCells) {
        if (std::find(g_index.wide.begin(), g_index.wide.end(), o) == g_index.wide.end()) g_index.wide.push_back(o);
        return;
    }
    for (int cx = cx1;; ++cx) {
        for (int cy = cy1;; ++cy) {
            std::vector<DesignObject*>& v = g_index.cells[key(cx, cy)];
            if (std::find(v.begin(), v.end(), o) == v.end()) v.push_back(o);
            if (cy == cy2) break;
        }
        if (cx == cx2) break;
    }
}

// Files an object under the cells near its pins or its route as they are now. Entries from
// where it was before stay: every candidate is measured again by the caller.
void place(DesignObject* o) {
    if (o->type == OBJ_INSTANCE) {
        for (const PinRecord* p = o->pins; p; p = p->next) add_to_cells(o, p->x, p->y, p->x, p->y);
        return;
    }
    const PointNode* p = o->points;
    if (!p) return;
    long long x1 = p->x, y1 = p->y, x2 = p->x, y2 = p->y;
    for (; p; p = p->next) {
        x1 = std::min<long long>(x1, p->x);
        y1 = std::min<long long>(y1, p->y);
        x2 = std::max<long long>(x2, p->x);
        y2 = std::max<long long>(y2, p->y);
    }
    add_to_cells(o, x1, y1, x2, y2);
}

// Objects pushed on the head of the list since the last query come before all the others.
void take_new_heads() {
    DesignObject* h = *g_index.head;
    if (h == g_index.known_head) return;
    std::vector<DesignObject*> fresh;
    for (DesignObject* o = h; o && !g_index.rank.count(o); o = o->next) fresh.push_back(o);
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
        g_index.rank[*it] = g_index.next_front--;
        if (is_target(*it)) place(*it);
    }
    g_index.known_head = h;
}

void place_touched() {
    std::vector<DesignObject*> touched;
    touched.swap(g_index.touched);
    for (DesignObject* o : touched)
        if (g_index.rank.count(o)) place(o);
}

void build() {
    g_index.built = true;
    g_index.known_head = *g_index.head;
    // Sized once: a move builds it for tens of thousands of objects.
    size_t n = 0;
    for (const DesignObject* o = *g_index.head; o; o = o->next) ++n;
    g_index.rank.reserve(n);
    g_index.cells.reserve(n);
    long long r = 0;
    for (DesignObject* o = *g_index.head; o; o = o->next) {
        g_index.rank[o] = r++;
        if (is_target(o)) place(o);
    }
}

}  // namespace

ConnectIndexScope::ConnectIndexScope(DesignObject** head) : owner_(!g_index.active) {
    if (!owner_) return;
    g_index = Index{};
    g_index.active = true;
    g_index.head = head;
}

ConnectIndexScope::~ConnectIndexScope() {
    if (owner_) g_index = Index{};
}

void db_index_touch(const DesignObject* obj) {
    if (!g_index.active || !obj || !g_index.rank.count(obj)) return;
    g_index.touched.push_back(const_cast<DesignObject*>(obj));
}

void db_index_forget(const DesignObject* obj) {
    if (!g_index.active || !obj) return;
    g_index.rank.erase(obj);
    if (g_index.known_head == obj) g_index.known_head = nullptr;
}

bool db_index_near(int px, int py, long long best, const DesignObject* list, std::vector<DesignObject*>* out) {
    if (!g_index.active || best > kMaxBest || list != *g_index.head) return false;
    if (!g_index.built) {
        if (++g_index.queries <= kWalkedQueries) return false;
        build();
    }
    take_new_heads();
    place_touched();
    // Kept from query to query: a move asks once for every free wire end.
    static std::vector<std::pair<long long, DesignObject*>> found;
    found.clear();
    auto take = [&](DesignObject* o) {
        auto it = g_index.rank.find(o);
        if (it != g_index.rank.end()) found.emplace_back(it->second, o);
    };
    if (auto it = g_index.cells.find(key(cell_of(px), cell_of(py))); it != g_index.cells.end())
        for (DesignObject* o : it->second) take(o);
    for (DesignObject* o : g_index.wide) take(o);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out->clear();
    for (auto& f : found) out->push_back(f.second);
    return true;
}
