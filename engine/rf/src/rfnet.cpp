// The network solution at one frequency and the element routines it runs on.
//
// Storage follows the nodal form: Y (n x n) with the p port nodes first, reduced to Yred by
// eliminating the internal nodes. The reduction eliminates one internal node at a time in a
// fill-reducing order fixed when the storage is made, touching only the entries the stamps and
// their fill-in can reach; in exact arithmetic this is the Schur complement A - B D^-1 G of the
// dense form, and the same steps carry the noise correlation ([I, -B D^-1] N [I, -B D^-1]^H) and
// give the internal voltages. A point whose pivots are too small for diagonal elimination takes
// the dense reduction with its pivoting LU instead.
#include "rfnet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cpack.h"
#include "datblock.h"
#include "eltdesc.h"
#include "elmlib.h"
#include "eqn.h"
#include "nportfe.h"
#include "rfmodel.h"
#include "rforder.h"
#include "sysmsg.h"
#include "twoport.h"

struct RfPlan {
    int n = 0, p = 0;
    std::vector<int> pin_offset;  // per element: first entry in pin_index
    std::vector<int> pin_index;   // per element pin: node index, -1 for ground
    struct At {
        int i, j;
    };
    std::vector<At> stamps;  // entries that element stamps reach
    std::vector<Cd*> ydst;   // per stamp: its entry of Y
    std::vector<Cd*> ndst;   // per stamp: its entry of Nn
    // Per element, its port-matrix entries (a, b) and the stamp each one adds to.
    struct Entry {
        int a, b, at, stamp;  // at = a * pins + b
    };
    std::vector<int> entry_offset;
    std::vector<Entry> entries;
    // The stamps and their fill-in are kept in one compact array, a slot per entry: first the
    // entries that touch a node of the constant steps, then the others (the rest).
    std::vector<At> pattern;      // per slot
    std::vector<int> stamp_slot;  // per stamp
    std::vector<int> port_slot;   // p x p: the slots of the port block, -1 where nothing reaches
    int nearly = 0;               // slots [0, nearly) touch a node of the constant steps
    int rest_fixed = 0;           // of the rest, the first ones are no varying stamps
    // One step eliminates node k; its operands are slots (as byte offsets into w or wn, which share
    // the layout), laid out in ops from `ops`: the pivot,
    // the column (i, k) and the row (k, j) of each remaining neighbour, then the updates (i, j).
    struct Step {
        int k, first, count, ops;  // neighbours nbr[first, first + count)
    };
    std::vector<Step> steps;
    std::vector<int> nbr;
    std::vector<int> ops;
    std::vector<Cd> w, wn;  // per slot: the working copies of Y and Nn
    std::vector<Cd> inv;    // per step, 1 / pivot
    std::vector<Cd> l;      // multipliers of one step
    std::vector<Cd> v;      // node voltages of the last solution
    // The stamps of the elements that later points do not evaluate, summed once on the first point
    // of a sweep (at the stamp positions); later points add only the other elements to them.
    std::vector<Cd> base;
    std::vector<char> varying;  // per element
    std::vector<int> vstamps;   // the stamps that varying elements reach
    // Per such stamp, kept together for later points: its entry of Y and slot of w, the constant
    // elements' sum there and what the constant steps subtract there.
    struct VStamp {
        Cd* y;
        int slot;
    };
    std::vector<VStamp> vs;
    std::vector<Cd> vbase, vdelta;
    bool base_valid = false;
    // Per such stamp, the entries of the varying elements' matrices (responses and noise) that
    // add to it, in the order of the assembly: a later point sums each stamp at once and writes
    // it to Y and w together. Made after the first point of a sweep, which leaves every element's
    // matrices where they stay for the analysis.
    // The stamps go in runs of as many entries each (a fixed number of sums per run, no branch
    // per stamp): run r holds stamps vsum_stamp[run_first[r], run_first[r + 1]), each of
    // run_count[r] entries, consecutive in vsum and vnsum.
    std::vector<int> vsum_stamp;                       // per stamp in run order, its index in vs
    std::vector<int> run_first, run_count, run_entry;  // run_entry: its first entry in vsum
    std::vector<const Cd*> vsum, vnsum;
    std::vector<Cd*> vy, vny;       // per stamp, row by row: its entry of Y and of Nn
    std::vector<int> vrow;          // per stamp, row by row: its place in run order
    std::vector<int> vslot;         // per stamp in run order: its slot of w and wn
    std::vector<Cd> vsums, vnsums;  // per stamp in run order: this point's sums of Y and of Nn
    std::vector<Cd> v_bd, vn_bd;    // per stamp in run order: vbase and vdelta (nvbase, nvdelta)
    bool sums_valid = false;
    // A later point that takes its entries into w and wn at once leaves them out of Y and Nn,
    // whose rows lie pages apart, until something reads those whole (sync_dense).
    bool y_stale = false, n_stale = false;
    bool w_ready = false;  // the rest of w holds this point's entries before the steps
    // Internal nodes that only frequency-independent elements touch are eliminated first; their
    // steps change the rest of the matrix by the same amount at every point, kept in delta.
    int nconst = 0;           // the first nconst steps eliminate such nodes
    std::vector<Cd> delta;    // per rest slot: what the constant steps subtract
    std::vector<Cd> settled;  // per rest slot: its value at a later point before the varying stamps
    bool delta_valid = false;
    // The same for the noise: the constant elements' noise at the stamps, at the varying stamps,
    // what the constant steps subtract there and the rest before the varying stamps. Valid after
    // a first point whose noise was solved, until the next point that takes every step.
    std::vector<Cd> nbase, nvbase, nvdelta, ndelta, nsettled;
    bool noise_valid = false;
    bool reduced = false;    // w holds this point's elimination
    bool dense = false;      // this point took the dense reduction
    std::vector<int> vlist;  // the varying elements, in evaluation order
    // The nested systems and the mixers, in element order: of the elements, the only ones that the
    // noise step and the voltages visit (the rest lie pages apart in a large system).
    std::vector<int> nested_or_mixer;
    // A sweep whose first point found every element at the one frequency of the point, none of
    // them able to move it or depending on power, and every other element already in its final
    // form is steady: its later points give every node the point's frequency at once and evaluate
    // only the varying elements (settle_sweep). The lists cover the system and its nested systems.
    bool steady = false;
    int steady_noise = 0;
    // Per varying element (vlist order): the model a steady point runs it by directly, or none
    // where it takes the whole element evaluation (nested systems, noise asked, user models).
    std::vector<EltRfModel> vmodel;
    std::vector<char> vpure;     // see settle_walk
    std::vector<char> vlumped;   // a lumped element of the library (vh_is_library_lumped)
    std::vector<double> vscale;  // per varying element, the scale of its noise (vh_noise_scale)
    // The lumped elements of the library whose values no variable sets: a steady point makes them
    // first, from what the sweep's first point left, touching nothing but their matrices.
    // They are kept in compact form (vh_library_lumped_eval_all), which the sums read; their own
    // matrices take it only when something reads those (sync_lumped).
    std::vector<LumpedValue> lumped;
    std::vector<ElementRecord*> lumped_elements;
    std::vector<Cd> lumped_y, lumped_n;
    std::vector<int> lumped_at;  // per element of the system, its place in lumped or -1
    // The last of them are resistors, whose values do not depend on the frequency: a steady point
    // makes those only when the compact form does not hold them as this point's sign of the
    // frequency asks (fixed_made: 0 none, 1 for positive, 2 for negative frequencies).
    size_t lumped_fixed = 0;
    int fixed_made = 0;
    bool lumped_sums = false;   // the sums read the compact form
    bool lumped_stale = false;  // the elements' matrices are behind it (listed in stale_plans)
    bool lumped_noise = false;  // it holds the noise too
    bool steady_now = false;    // this point is a steady one (steady_eval), which makes the compact form
    // A passive network at one temperature: its noise is scale (Y + Y^H) of its admittance, the
    // reduced one's too, and no elimination of the noise is needed. thermal_scale: this point's
    // noise was made so (0: by the elimination); Nn's stamps are then left until something reads
    // Nn. The constant elements are looked at once after each whole evaluation, the compact
    // lumped elements once per sweep (their scales stay as the first point found them).
    double thermal_scale = 0;
    bool n_unassembled = false;
    bool consts_checked = false;
    double consts_scale = 0;   // the constant elements' common scale, 0 for none
    double compact_scale = 0;  // the compact lumped elements' common scale, 0 for none
    static std::vector<RfPlan*>& stale_plans() {
        static std::vector<RfPlan*> v;
        return v;
    }
    std::vector<char> vcached;             // per varying element: one of them
    std::vector<int> vwork;                // the varying elements (vlist positions) not among them
    std::vector<char> vstep;               // per varying element, how far a steady point took it (steady_model)
    unsigned steady_epoch = 0;             // of the analysis it was found in
    std::vector<RfTerminal*> tree_terms;   // the nodes a point does not reach (every node, while settling)
    std::vector<RfTerminal*> tree_marked;  // the nodes a point reaches
    // Work space of the terminated solution (rf_solve_system), kept from point to point.
    ComplexVector* excitation = nullptr;  // n
    ComplexMatrix* lu = nullptr;          // m x m, m the ports or all nodes
    IndexVector* perm = nullptr;          // m
    ComplexVector* x = nullptr;           // m
    std::vector<double> scale;            // m

    RfPlan() = default;
    RfPlan(const RfPlan&) = delete;
    RfPlan& operator=(const RfPlan&) = delete;
    ~RfPlan() {
        std::erase(stale_plans(), this);
        for (MaVector* v :
             {static_cast<MaVector*>(excitation), static_cast<MaVector*>(perm), static_cast<MaVector*>(x)})
            if (v) ma_vec_free(v);
        if (lu) ma_mat_free(lu);
    }
};

namespace {

constexpr Cd kZero{0.0, 0.0};

// The entry at a byte offset of a step's operand list.
inline Cd& at(Cd* base, int off) { return *reinterpret_cast<Cd*>(reinterpret_cast<char*>(base) + off); }
inline const Cd& at(const Cd* base, int off) {
    return *reinterpret_cast<const Cd*>(reinterpret_cast<const char*>(base) + off);
}

void free_matrix(ComplexMatrix*& m) {
    if (m) ma_mat_free(m);
    m = nullptr;
}

Cd recip(Cd z) {
    Cd r;
    CRECIP(&z, &r);
    return r;
}

ComplexMatrix* remake(ComplexMatrix*& m, int rows, int cols) {
    free_matrix(m);
    m = ma_mat_new(rows, cols);
    return m;
}

// The port matrix of an element in admittance form: its own, or a nested system's Yred.
struct PortMatrix {
    const Cd* flat = nullptr;
    const ComplexMatrix* rows = nullptr;
    Cd at(int a, int b, int m) const { return rows ? rows->crow(a)[b] : flat[a * m + b]; }
};

PortMatrix port_matrix(ElementRecord* e, bool noise) {
    PortMatrix pm;
    if (rf_is_nested(e)) {
        RfSystem* rs = rf_sys(rf_nested(e));
        pm.rows = noise ? rs->Nred : rs->Yred;
    } else {
        pm.flat = noise ? e->noise : e->response;
    }
    return pm;
}

// Reorders the steps of every point (after the constant ones) so that steps of independent
// branches alternate: each step waits on the division of the one it follows in a branch, and
// two branches in turn keep the processor busy. A step keeps its place after every step whose
// entries it reads or writes, or that reads what it writes, so every entry sees the same
// operations in the same order and the results do not change.
void interleave_steps(RfPlan& pl) {
    const size_t first = pl.nconst, count = pl.steps.size() - first;
    if (count < 3) return;
    std::vector<std::vector<int>> touches(count);
    std::vector<std::vector<char>> writes(count);
    for (size_t t = 0; t < count; ++t) {
        const RfPlan::Step& st = pl.steps[first + t];
        const int* op = pl.ops.data() + st.ops;
        const int c = st.count, reads = 1 + 2 * c + c * c;
        for (int x = 0; x < reads; ++x) touches[t].push_back(op[x] / static_cast<int>(sizeof(Cd)));
        writes[t].assign(reads, 0);
        std::fill(writes[t].begin() + 1 + 2 * c, writes[t].end(), 1);
    }
    const std::vector<int> order = rf_interleave_order(touches, writes, static_cast<int>(pl.pattern.size()));
    std::vector<RfPlan::Step> steps;
    for (int t : order) steps.push_back(pl.steps[first + t]);
    std::copy(steps.begin(), steps.end(), pl.steps.begin() + first);
}

// Minimum-degree elimination order of the internal nodes over the stamp pattern, the nodes marked
// constant first (rf_min_degree_order); then the compact slots of the pattern and the operands of
// every step. Along a chain the order eats it from both ends, so that the two halves' steps
// alternate (interleave_steps).
void plan_elimination(RfPlan& pl, const std::vector<char>& constant, const std::vector<char>& varying_stamp) {
    const int n = pl.n, p = pl.p;
    std::vector<std::pair<int, int>> edges;
    for (const RfPlan::At& a : pl.stamps)
        if (a.i != a.j) edges.push_back({a.i, a.j});
    RfOrder order = rf_min_degree_order(n, p, edges, constant);
    pl.nconst = order.nconst;
    pl.nbr = std::move(order.nbr);
    for (const RfOrderStep& st : order.steps) pl.steps.push_back({st.k, st.first, st.count, 0});
    // The pattern, row by row: the stamps, the diagonal and every step's fill-in.
    auto key = [n](int i, int j) { return static_cast<int64_t>(i) * n + j; };
    std::vector<int64_t> keys;
    for (const RfPlan::At& a : pl.stamps) keys.push_back(key(a.i, a.j));
    for (int i = 0; i < n; ++i) keys.push_back(key(i, i));
    for (const RfPlan::Step& st : pl.steps)
        for (int a = st.first; a < st.first + st.count; ++a)
            for (int b = st.first; b < st.first + st.count; ++b) keys.push_back(key(pl.nbr[a], pl.nbr[b]));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<char> early(n, 0);
    for (int s = 0; s < pl.nconst; ++s) early[pl.steps[s].k] = 1;
    // The rest in two parts, the varying stamps last: a later point writes those itself and
    // takes only the others from what the constant steps settled (rest_fixed).
    std::vector<char> varies(keys.size(), 0);
    for (size_t k = 0; k < pl.stamps.size(); ++k)
        if (varying_stamp[k])
            varies[std::lower_bound(keys.begin(), keys.end(), key(pl.stamps[k].i, pl.stamps[k].j)) - keys.begin()] = 1;
    std::vector<int> slot(keys.size(), -1);
    for (int phase = 0; phase < 3; ++phase) {
        for (size_t x = 0; x < keys.size(); ++x) {
            const int i = static_cast<int>(keys[x] / n), j = static_cast<int>(keys[x] % n);
            const int in = early[i] || early[j] ? 0 : varies[x] ? 2 : 1;
            if (in != phase) continue;
            slot[x] = static_cast<int>(pl.pattern.size());
            pl.pattern.push_back({i, j});
        }
        if (phase == 0) pl.nearly = static_cast<int>(pl.pattern.size());
        if (phase == 1) pl.rest_fixed = static_cast<int>(pl.pattern.size()) - pl.nearly;
    }
    auto slot_of = [&](int i, int j) {
        const auto it = std::lower_bound(keys.begin(), keys.end(), key(i, j));
        return it != keys.end() && *it == key(i, j) ? slot[it - keys.begin()] : -1;
    };
    for (RfPlan::Step& st : pl.steps) {
        st.ops = static_cast<int>(pl.ops.size());
        const int k = st.k, c = st.count;
        const int* nb = pl.nbr.data() + st.first;
        auto push = [&](int i, int j) { pl.ops.push_back(slot_of(i, j) * static_cast<int>(sizeof(Cd))); };
        push(k, k);
        for (int a = 0; a < c; ++a) push(nb[a], k);
        for (int b = 0; b < c; ++b) push(k, nb[b]);
        for (int a = 0; a < c; ++a)
            for (int b = 0; b < c; ++b) push(nb[a], nb[b]);
    }
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) pl.port_slot.push_back(slot_of(i, j));
    for (const RfPlan::At& a : pl.stamps) pl.stamp_slot.push_back(slot_of(a.i, a.j));
    interleave_steps(pl);
}

// Whether an element's response can change after the first point of a sweep.
bool varies(const ElementRecord* e) { return rf_is_nested(e) || (e->family & 1); }

void build_plan(SystemRecord* s) {
    RfSystem* rs = rf_sys(s);
    delete rs->plan;
    auto* pl = rs->plan = new RfPlan;
    pl->n = s->nnodes;
    pl->p = rs->p;
    std::unordered_map<const NodeRecord*, int> index_of;
    for (int i = 0; i < s->nnodes; ++i) index_of.emplace(s->node_records[i], i);
    std::unordered_map<int64_t, int> stamp_of;
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        pl->pin_offset.push_back(static_cast<int>(pl->pin_index.size()));
        pl->entry_offset.push_back(static_cast<int>(pl->entries.size()));
        for (int k = 0; k < e->nodes; ++k) {
            const auto it = index_of.find(rf_pin_node(e, k));
            pl->pin_index.push_back(it == index_of.end() ? -1 : it->second);
        }
        const int* idx = pl->pin_index.data() + pl->pin_offset.back();
        for (int a = 0; a < e->nodes; ++a)
            for (int b = 0; b < e->nodes; ++b) {
                if (idx[a] < 0 || idx[b] < 0) continue;
                const auto [it, made] = stamp_of.emplace(static_cast<int64_t>(idx[a]) * pl->n + idx[b],
                                                         static_cast<int>(pl->stamps.size()));
                const int at = it->second;
                if (made) pl->stamps.push_back({idx[a], idx[b]});
                pl->entries.push_back({a, b, a * e->nodes + b, at});
            }
    }
    pl->pin_offset.push_back(static_cast<int>(pl->pin_index.size()));
    pl->entry_offset.push_back(static_cast<int>(pl->entries.size()));
    for (const RfPlan::At& a : pl->stamps) {
        pl->ydst.push_back(rs->Y->crow(a.i) + a.j);
        pl->ndst.push_back(rs->Nn->crow(a.i) + a.j);
    }
    for (int i = 0; i < s->nrf; ++i) {
        pl->varying.push_back(varies(s->rf[i]) ? 1 : 0);
        if (pl->varying.back()) pl->vlist.push_back(i);
        if (rf_is_nested(s->rf[i]) || s->rf[i]->id == ELT_MIXER) pl->nested_or_mixer.push_back(i);
    }
    std::vector<char> constant(pl->n, 1), reached(pl->stamps.size(), 0);
    for (int k = 0; k < pl->p; ++k) constant[k] = 0;
    for (int i = 0; i < s->nrf; ++i) {
        if (!pl->varying[i]) continue;
        for (int k = pl->pin_offset[i]; k < pl->pin_offset[i + 1]; ++k)
            if (pl->pin_index[k] >= 0) constant[pl->pin_index[k]] = 0;
        for (int k = pl->entry_offset[i]; k < pl->entry_offset[i + 1]; ++k) reached[pl->entries[k].stamp] = 1;
    }
    for (size_t k = 0; k < pl->stamps.size(); ++k)
        if (reached[k]) pl->vstamps.push_back(static_cast<int>(k));
    plan_elimination(*pl, constant, reached);
    const size_t slots = pl->pattern.size(), rest = slots - pl->nearly;
    pl->w.assign(slots, kZero);
    pl->wn.assign(slots, kZero);
    pl->inv.assign(pl->steps.size(), kZero);
    pl->l.assign(pl->n, kZero);
    pl->v.assign(pl->n, kZero);
    pl->base.assign(pl->stamps.size(), kZero);
    for (int k : pl->vstamps) pl->vs.push_back({pl->ydst[k], pl->stamp_slot[k]});
    pl->vbase.assign(pl->vstamps.size(), kZero);
    pl->vdelta.assign(pl->vstamps.size(), kZero);
    pl->delta.assign(rest, kZero);
    pl->settled.assign(rest, kZero);
    pl->nbase.assign(pl->stamps.size(), kZero);
    pl->nvbase.assign(pl->vstamps.size(), kZero);
    pl->nvdelta.assign(pl->vstamps.size(), kZero);
    pl->ndelta.assign(rest, kZero);
    pl->nsettled.assign(rest, kZero);
}

// The lumped elements' matrices from their compact form, where a steady point left only that.
void sync_lumped(RfPlan& pl) {
    if (!pl.lumped_stale) return;
    for (size_t k = 0; k < pl.lumped_elements.size(); ++k) {
        ElementRecord* e = pl.lumped_elements[k];
        for (int m = 0; m < (pl.lumped_noise ? 2 : 1); ++m) {
            const Cd* c = (m ? pl.lumped_n : pl.lumped_y).data() + 2 * k;
            Cd* to = m ? e->noise : e->response;
            if (!to) continue;
            to[0] = to[3] = c[0];
            to[1] = to[2] = c[1];
        }
    }
    pl.lumped_stale = false;
}

void sync_stale_lumped() {
    std::vector<RfPlan*>& stale = RfPlan::stale_plans();
    for (RfPlan* pl : stale) sync_lumped(*pl);
    stale.clear();
}

// Adds the port matrices of the elements (all, or only the varying or only the constant ones)
// into Y or Nn.
void stamp_elements(SystemRecord* s, bool noise, int only) {
    RfPlan* pl = rf_sys(s)->plan;
    sync_lumped(*pl);  // these read the elements' own matrices
    ComplexMatrix* into = noise ? rf_sys(s)->Nn : nullptr;
    for (int i = 0; i < s->nrf; ++i) {
        if (only >= 0 && pl->varying[i] != only) continue;
        ElementRecord* e = s->rf[i];
        const PortMatrix pm = port_matrix(e, noise);
        if (!pm.flat && !pm.rows) continue;
        const int m = e->nodes;
        for (int k = pl->entry_offset[i]; k < pl->entry_offset[i + 1]; ++k) {
            const RfPlan::Entry& en = pl->entries[k];
            Cd* to = into ? into->crow(pl->stamps[en.stamp].i) + pl->stamps[en.stamp].j : pl->ydst[en.stamp];
            *to = *to + pm.at(en.a, en.b, m);
        }
    }
}

// The varying elements' port matrices into Y, or their noise into Nn.
void stamp_varying(SystemRecord* s, bool noise = false) {
    RfPlan* pl = rf_sys(s)->plan;
    sync_lumped(*pl);  // these read the elements' own matrices
    Cd* const* y = noise ? pl->ndst.data() : pl->ydst.data();
    for (int i : pl->vlist) {
        ElementRecord* e = s->rf[i];
        const RfPlan::Entry* en = pl->entries.data() + pl->entry_offset[i];
        const RfPlan::Entry* end = pl->entries.data() + pl->entry_offset[i + 1];
        if (rf_is_nested(e)) {
            const ComplexMatrix* m = noise ? rf_sys(rf_nested(e))->Nred : rf_sys(rf_nested(e))->Yred;
            if (m)
                for (; en < end; ++en) *y[en->stamp] = *y[en->stamp] + m->crow(en->a)[en->b];
        } else if (const Cd* r = noise ? e->noise : e->response) {
            for (; en < end; ++en) pk_store(*y[en->stamp], pk_load(*y[en->stamp]) + pk_load(r[en->at]));
        }
    }
}

// The sums of the last later point into Y and Nn, row by row, where sum_varying left them out.
void sync_dense(RfPlan& pl) {
    for (const bool noise : {false, true}) {
        bool& stale = noise ? pl.n_stale : pl.y_stale;
        if (!stale) continue;
        Cd* const* y = (noise ? pl.vny : pl.vy).data();
        const Cd* sums = (noise ? pl.vnsums : pl.vsums).data();
        for (size_t x = 0; x < pl.vrow.size(); ++x) pk_store(*y[x], pk_load(sums[pl.vrow[x]]));
        stale = false;
    }
}

// The varying elements' entries of each varying stamp, in the order stamp_varying adds them (a
// lumped element of a steady sweep's, in its compact form); false (and no sums) when an element
// has no matrices to read.
bool collect_sums(SystemRecord* s) {
    RfPlan* pl = rf_sys(s)->plan;
    sync_dense(*pl);
    pl->sums_valid = false;
    pl->lumped_sums = !pl->lumped.empty();
    std::vector<std::vector<std::pair<const Cd*, const Cd*>>> at(pl->stamps.size());
    for (int i : pl->vlist) {
        ElementRecord* e = s->rf[i];
        const ComplexMatrix *m = nullptr, *nm = nullptr;
        if (rf_is_nested(e)) {
            m = rf_sys(rf_nested(e))->Yred;
            nm = rf_sys(rf_nested(e))->Nred;
            if (!m || !nm) return false;
        } else if (!e->response || !e->noise) {
            return false;
        }
        const int lumped = pl->lumped_at[i];
        for (int k = pl->entry_offset[i]; k < pl->entry_offset[i + 1]; ++k) {
            const RfPlan::Entry& en = pl->entries[k];
            const int c = 2 * lumped + (en.a != en.b);
            at[en.stamp].push_back(m             ? std::make_pair(m->crow(en.a) + en.b, nm->crow(en.a) + en.b)
                                   : lumped >= 0 ? std::make_pair(&pl->lumped_y[c], &pl->lumped_n[c])
                                                 : std::make_pair(e->response + en.at, e->noise + en.at));
        }
    }
    // The stamps by their number of entries.
    std::vector<int> order(pl->vs.size());
    for (size_t v = 0; v < order.size(); ++v) order[v] = static_cast<int>(v);
    auto count = [&](int v) { return static_cast<int>(at[pl->vstamps[v]].size()); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count(a) < count(b); });
    for (std::vector<int>* v : {&pl->vsum_stamp, &pl->run_first, &pl->run_count, &pl->run_entry, &pl->vslot})
        v->clear();
    pl->vsum.clear(), pl->vnsum.clear(), pl->vy.clear(), pl->vny.clear();
    for (size_t x = 0; x < order.size(); ++x) {
        const int v = order[x], k = pl->vstamps[v];
        if (x == 0 || count(v) != count(order[x - 1])) {
            pl->run_first.push_back(static_cast<int>(x));
            pl->run_count.push_back(count(v));
            pl->run_entry.push_back(static_cast<int>(pl->vsum.size()));
        }
        pl->vsum_stamp.push_back(v);
        for (const auto& [y, n] : at[k]) pl->vsum.push_back(y), pl->vnsum.push_back(n);
        pl->vslot.push_back(pl->vs[v].slot);
    }
    pl->run_first.push_back(static_cast<int>(order.size()));
    // Y and Nn take the sums row by row: a large system's rows lie pages apart.
    pl->vrow.resize(order.size());
    for (size_t x = 0; x < order.size(); ++x) pl->vrow[x] = static_cast<int>(x);
    auto entry = [&](int x) { return pl->stamps[pl->vstamps[pl->vsum_stamp[x]]]; };
    std::sort(pl->vrow.begin(), pl->vrow.end(), [&](int a, int b) {
        return entry(a).i != entry(b).i ? entry(a).i < entry(b).i : entry(a).j < entry(b).j;
    });
    for (int x : pl->vrow) {
        const int k = pl->vstamps[pl->vsum_stamp[x]];
        pl->vy.push_back(pl->ydst[k]);
        pl->vny.push_back(pl->ndst[k]);
    }
    pl->vsums.assign(order.size(), kZero);
    pl->vnsums.assign(order.size(), kZero);
    // The constant elements' sums and the constant steps' shares in run order, as a pair per stamp.
    // They change only at a sweep's first point, which lets the sums go until they are made again.
    for (int noise = 0; noise < 2; ++noise) {
        std::vector<Cd>& bd = noise ? pl->vn_bd : pl->v_bd;
        bd.clear();
        for (int v : pl->vsum_stamp)
            bd.insert(bd.end(), {(noise ? pl->nvbase : pl->vbase)[v], (noise ? pl->nvdelta : pl->vdelta)[v]});
    }
    pl->sums_valid = true;
    return true;
}

// The operands of one sum of later points (sum_varying).
struct SumArgs {
    const Cd* const* from;  // the run's entries
    const Cd* bd;           // per stamp in run order: the constant elements' sum and steps' share
    Cd* sums;
    Cd* w;
    const int* slot;
    bool into_w;
};

// C entries added to each of a run's stamps, and when asked, less the constant steps' share, to
// w (or wn).
template <int C>
[[gnu::always_inline]] inline void sum_run(const SumArgs& a, int first, int end, int c) {
    if (C > 0) c = C;
    const Cd* const* from = a.from;
    for (int x = first; x < end; ++x, from += c) {
        Pk sum = pk_load(a.bd[2 * x]);
        for (int k = 0; k < c; ++k) sum = sum + pk_load(*from[k]);
        pk_store(a.sums[x], sum);
        if (a.into_w) pk_store(a.w[a.slot[x]], sum - pk_load(a.bd[2 * x + 1]));
    }
}

// A later point's varying stamps of Y, or of the noise into Nn: the constant elements' sum and
// the varying elements' entries. When the constant steps' share is known, the rest of w (or wn)
// takes this point's entries at once, as rf_reduce_system (or rf_noise_system) would copy them.
void sum_varying(RfPlan& pl, bool noise = false) {
    SumArgs a{};
    a.into_w = pl.delta_valid && (noise || pl.base_valid);
    a.w = noise ? pl.wn.data() : pl.w.data();
    // Every varying stamp of the rest is written below.
    if (a.into_w) std::memcpy(a.w + pl.nearly, (noise ? pl.nsettled : pl.settled).data(), sizeof(Cd) * pl.rest_fixed);
    a.bd = (noise ? pl.vn_bd : pl.v_bd).data();
    a.sums = (noise ? pl.vnsums : pl.vsums).data();
    a.slot = pl.vslot.data();
    for (size_t r = 0; r + 1 < pl.run_first.size(); ++r) {
        const int first = pl.run_first[r], end = pl.run_first[r + 1], c = pl.run_count[r];
        a.from = (noise ? pl.vnsum : pl.vsum).data() + pl.run_entry[r];
        switch (c) {
        case 1: sum_run<1>(a, first, end, c); break;
        case 2: sum_run<2>(a, first, end, c); break;
        case 3: sum_run<3>(a, first, end, c); break;
        default: sum_run<-1>(a, first, end, c); break;
        }
    }
    (noise ? pl.n_stale : pl.y_stale) = true;
    if (!a.into_w) sync_dense(pl);
    if (!noise) pl.w_ready = a.into_w;
}

void clear_stamps(SystemRecord* s, bool noise) {
    RfSystem* rs = rf_sys(s);
    for (const RfPlan::At& a : rs->plan->stamps) (noise ? rs->Nn : rs->Y)->crow(a.i)[a.j] = kZero;
}

void stamp(SystemRecord* s, bool noise) {
    RfPlan* pl = rf_sys(s)->plan;
    // Every way below writes the stamps whole, or leaves them to sync_dense again.
    (noise ? pl->n_stale : pl->y_stale) = false;
    const bool first = rf_run.eval_mask & 0x80000000u;
    const bool later = rf_run.eval_mask == 1u;
    if (noise || (!first && !(later && pl->base_valid))) {
        clear_stamps(s, noise);
        stamp_elements(s, noise, -1);
        return;
    }
    if (first) {
        // The constant elements' sums are made again, which the sums of later points hold copies
        // of: those wait for the sweep to settle (collect_sums).
        pl->sums_valid = false;
        clear_stamps(s, false);
        stamp_elements(s, false, 0);
        for (size_t k = 0; k < pl->stamps.size(); ++k) pl->base[k] = *pl->ydst[k];
        for (size_t v = 0; v < pl->vs.size(); ++v) pl->vbase[v] = pl->base[pl->vstamps[v]];
        pl->base_valid = true;
    } else if (pl->sums_valid && (pl->steady_now || !pl->lumped_sums)) {
        sum_varying(*pl);
        return;
    } else {
        // Only the entries that varying elements reach differ from the sum of the constant ones.
        const Cd* vbase = pl->vbase.data();
        for (const RfPlan::VStamp& v : pl->vs) pk_store(*v.y, pk_load(*vbase++));
    }
    stamp_varying(s);
}

void copy_pattern(const RfPlan& pl, const ComplexMatrix* from, std::vector<Cd>& to) {
    for (size_t k = 0; k < pl.pattern.size(); ++k) {
        const RfPlan::At& a = pl.pattern[k];
        to[k] = a.i < from->rows && a.j < from->cols ? from->crow(a.i)[a.j] : kZero;
    }
}

// Diagonal elimination of the internal nodes of w; false when a pivot is too small for it.
PK_HOT_CLONES bool eliminate(RfPlan& pl, size_t from, size_t to) {
    Cd* w = pl.w.data();
    for (size_t s = from; s < to; ++s) {
        const RfPlan::Step& st = pl.steps[s];
        const int* op = pl.ops.data() + st.ops;
        const int c = st.count;
        const int *col = op + 1, *row = col + c, *upd = row + c;
        const Cd piv = at(w, op[0]);
        const double mp = cabsq(piv);
        if (!(mp > 1e-300)) return false;
        const Cd inv = conj(piv) * (1.0 / mp);
        pl.inv[s] = inv;
        const Pk pinv = pk_load(inv);
        // Growth beyond what pivoting would allow leaves the point to the dense form.
        if (c == 2) {
            // A node between two others, as along a chain: the two-by-two update written out.
            const Pk l0 = pk_load(at(w, col[0])) * pinv, l1 = pk_load(at(w, col[1])) * pinv;
            if (pk_abs2(l0) > 1e12 || pk_abs2(l1) > 1e12) return false;
            const Pk k0 = pk_load(at(w, row[0])), k1 = pk_load(at(w, row[1]));
            pk_store(at(w, upd[0]), pk_load(at(w, upd[0])) - l0 * k0);
            pk_store(at(w, upd[1]), pk_load(at(w, upd[1])) - l0 * k1);
            pk_store(at(w, upd[2]), pk_load(at(w, upd[2])) - l1 * k0);
            pk_store(at(w, upd[3]), pk_load(at(w, upd[3])) - l1 * k1);
            continue;
        }
        if (c == 3) {
            // A node where three branches meet, as at a splitter.
            const Pk l[3] = {pk_load(at(w, col[0])) * pinv, pk_load(at(w, col[1])) * pinv,
                             pk_load(at(w, col[2])) * pinv};
            if (pk_abs2(l[0]) > 1e12 || pk_abs2(l[1]) > 1e12 || pk_abs2(l[2]) > 1e12) return false;
            const Pk k0 = pk_load(at(w, row[0])), k1 = pk_load(at(w, row[1])), k2 = pk_load(at(w, row[2]));
            for (int a = 0; a < 3; ++a) {
                const int* u = upd + 3 * a;
                pk_store(at(w, u[0]), pk_load(at(w, u[0])) - l[a] * k0);
                pk_store(at(w, u[1]), pk_load(at(w, u[1])) - l[a] * k1);
                pk_store(at(w, u[2]), pk_load(at(w, u[2])) - l[a] * k2);
            }
            continue;
        }
        for (int a = 0; a < c; ++a) {
            const Pk lik = pk_load(at(w, col[a])) * pinv;
            if (pk_abs2(lik) > 1e12) return false;
            pk_store(pl.l[a], lik);
        }
        for (int a = 0; a < c; ++a) {
            const Pk li = pk_load(pl.l[a]);
            if (pk_is_zero(li)) continue;
            const int* u = upd + a * c;
            for (int b = 0; b < c; ++b) pk_store(at(w, u[b]), pk_load(at(w, u[b])) - li * pk_load(at(w, row[b])));
        }
    }
    return true;
}

// The noise of the elements (all, or only the varying or only the constant ones) in element
// order, as into Nn, straight into its compact copy wn.
void stamp_noise(SystemRecord* s, int only) {
    RfPlan* pl = rf_sys(s)->plan;
    sync_lumped(*pl);  // these read the elements' own matrices
    Cd* wn = pl->wn.data();
    const int* slot = pl->stamp_slot.data();
    for (int i = 0; i < s->nrf; ++i) {
        if (only >= 0 && pl->varying[i] != only) continue;
        ElementRecord* e = s->rf[i];
        const RfPlan::Entry* en = pl->entries.data() + pl->entry_offset[i];
        const RfPlan::Entry* end = pl->entries.data() + pl->entry_offset[i + 1];
        if (rf_is_nested(e)) {
            if (const ComplexMatrix* m = rf_sys(rf_nested(e))->Nred)
                for (; en < end; ++en) wn[slot[en->stamp]] = wn[slot[en->stamp]] + m->crow(en->a)[en->b];
        } else if (const Cd* r = e->noise) {
            for (; en < end; ++en) pk_store(wn[slot[en->stamp]], pk_load(wn[slot[en->stamp]]) + pk_load(r[en->at]));
        }
    }
}

// One step of the noise elimination with C neighbours (C < 0: cnt of them):
// c(i, j) -= l_i c(k, j) + c(i, k) l_j* - l_i c(k, k) l_j*, l the step's multipliers.
template <int C>
[[gnu::always_inline]] inline void noise_step(const Cd* w, Cd* c, const int* op, int cnt, Cd inv, Pk* l) {
    if (C > 0) cnt = C;
    const int *col = op + 1, *row = col + cnt, *upd = row + cnt;
    const Pk pinv = pk_load(inv);
    for (int a = 0; a < cnt; ++a) l[a] = pk_load(at(w, col[a])) * pinv;
    const Pk ckk = pk_load(at(c, op[0]));
    for (int a = 0; a < cnt; ++a) {
        const Pk li = l[a], cik = pk_load(at(c, col[a])), t = li * ckk;
        const int* u = upd + a * cnt;
        for (int b = 0; b < cnt; ++b) {
            const Pk lj = pk_conj(l[b]);
            pk_store(at(c, u[b]), pk_load(at(c, u[b])) - li * pk_load(at(c, row[b])) - cik * lj + t * lj);
        }
    }
}

// The same steps applied to the noise: N <- E N E^H, E the step's row operation.
PK_HOT_CLONES void eliminate_noise(RfPlan& pl, size_t from, size_t to) {
    const Cd* w = pl.w.data();
    Cd* c = pl.wn.data();
    Pk l3[3];
    std::vector<Pk> lw;
    for (size_t s = from; s < to; ++s) {
        const RfPlan::Step& st = pl.steps[s];
        const int* op = pl.ops.data() + st.ops;
        switch (st.count) {
        case 1: noise_step<1>(w, c, op, 1, pl.inv[s], l3); break;
        case 2: noise_step<2>(w, c, op, 2, pl.inv[s], l3); break;
        case 3: noise_step<3>(w, c, op, 3, pl.inv[s], l3); break;
        default:
            if (lw.size() < static_cast<size_t>(st.count)) lw.resize(st.count);
            noise_step<-1>(w, c, op, st.count, pl.inv[s], lw.data());
        }
    }
}

// Internal voltages from the port voltages held in pl.v[0, p), by the eliminated rows of w.
void back_substitute(RfPlan& pl) {
    const Cd* w = pl.w.data();
    for (size_t s = pl.steps.size(); s-- > 0;) {
        const RfPlan::Step& st = pl.steps[s];
        const int* row = pl.ops.data() + st.ops + 1 + st.count;
        const int* nb = pl.nbr.data() + st.first;
        Cd sum = kZero;
        for (int a = 0; a < st.count; ++a) sum = sum + at(w, row[a]) * pl.v[nb[a]];
        pl.v[st.k] = -(sum * pl.inv[s]);
    }
}

// The port block of a compact matrix.
void port_block(const RfPlan& pl, const std::vector<Cd>& from, ComplexMatrix* to) {
    for (int i = 0; i < pl.p; ++i)
        for (int j = 0; j < pl.p; ++j) {
            const int at = pl.port_slot[i * pl.p + j];
            to->crow(i)[j] = at < 0 ? kZero : from[at];
        }
}

// The dense internal voltages of the reduction: Vi = -D^-1 G Vp.
void dense_internal(const ComplexMatrix* y, int p, std::vector<Cd>& v) {
    const int n = y->rows, q = n - p;
    if (q <= 0) return;
    ComplexMatrix* g = ma_mat_new(q, p);
    ComplexMatrix* d = ma_mat_new(q, q);
    for (int i = 0; i < q; ++i) {
        for (int j = 0; j < p; ++j) g->crow(i)[j] = y->crow(p + i)[j];
        for (int j = 0; j < q; ++j) d->crow(i)[j] = y->crow(p + i)[p + j];
    }
    ComplexMatrix* di = ma_mat_inverse(d);
    ComplexVector* vp = ma_vec_new(p);
    ComplexVector* gv = ma_vec_new(q);
    ComplexVector* vi = ma_vec_new(q);
    for (int j = 0; j < p; ++j) vp->c()[j] = v[j];
    ma_cmat_vec(g, vp, gv);
    ma_cmat_vec(di, gv, vi);
    ma_cvec_scale(vi->c(), Cd{-1, 0}, vi->c(), q);
    for (int i = 0; i < q; ++i) v[p + i] = vi->c()[i];
    for (MaVector* x : {static_cast<MaVector*>(vp), static_cast<MaVector*>(gv), static_cast<MaVector*>(vi)})
        ma_vec_free(x);
    ma_mat_free(g);
    ma_mat_free(d);
    ma_mat_free(di);
}

// The voltages v[first, end) into their nodes' records.
void store_voltages(SystemRecord* s, const std::vector<Cd>& v, int first, int end) {
    for (int i = first; i < end; ++i) rf_terminal(s->node_records[i])->voltage = v[i];
}

}  // namespace

// --- Records -------------------------------------------------------------------------------

RfSystem* rf_sys(SystemRecord* s) {
    if (!s->analysis) s->analysis = new RfSystem;
    return static_cast<RfSystem*>(s->analysis);
}

int rf_port_count(SystemRecord* s) { return rf_sys(s)->p; }

void rf_sync_matrices(SystemRecord* s) {
    if (RfPlan* pl = rf_sys(s)->plan) {
        sync_dense(*pl);
        // Noise made from the admittance left Nn's stamps behind: the elements' noise, summed.
        if (pl->n_unassembled) {
            clear_stamps(s, true);
            stamp_elements(s, true, -1);
            pl->n_unassembled = false;
        }
    }
    sync_stale_lumped();
}

void rf_sync_elements() { sync_stale_lumped(); }

int rf_node_index(SystemRecord* s, const NodeRecord* n) {
    if (!n) return -1;
    for (int i = 0; i < s->nnodes; ++i)
        if (s->node_records[i] == n) return i;
    return -1;
}

void rf_release_system(SystemRecord* s) {
    if (!s || !s->analysis) return;
    RfSystem* rs = rf_sys(s);
    for (ComplexMatrix** m : {&rs->Y, &rs->Yred, &rs->X, &rs->Nn, &rs->Nred}) free_matrix(*m);
    for (int i = 0; i < rs->nchannels; ++i) {
        SystemRecord* c = rs->channels[i];
        rf_release_system(c);
        std::free(c->rf);
        std::free(c->rf_labels);
        std::free(c->node_records);
        std::free(c);
    }
    std::free(rs->channels);
    delete rs->plan;
    delete rs;
    s->analysis = nullptr;
}

// --- Element routines ----------------------------------------------------------------------

namespace {
// The frequency marks of one element's unreached nodes.
void mark_nodes(ElementRecord* e, double f) {
    for (int k = 0; k < e->nodes; ++k) {
        NodeRecord* n = rf_pin_node(e, k);
        if (!n) continue;
        RfTerminal* t = rf_terminal(n);
        if (t->flags & RFT_REACHED) continue;
        t->freq = f;
        t->flags |= RFT_REACHED;
    }
}
}  // namespace


void vh_alloc_matrices(ElementRecord* e, int, int mode) {
    if (mode == 4 || mode == 8 || mode == 64) return;
    const int m = e->nodes > 0 ? e->nodes : 1;
    for (Cd** field : {&e->response, &e->noise}) {
        if (!*field) {
            *field = static_cast<Cd*>(eng_calloc(m * m, sizeof(Cd)));
        } else if (auto* grown = static_cast<Cd*>(eng_realloc(*field, m * m * static_cast<ptrdiff_t>(sizeof(Cd))))) {
            *field = grown;
        }
    }
}

void vh_free_matrices(ElementRecord* e, int) {
    std::free(e->response);
    std::free(e->noise);
    e->response = e->noise = nullptr;
}

double vh_input_frequency(ElementRecord* e, int mode, int) {
    NodeRecord* from = nullptr;
    for (int k = 0; k < e->nodes && !from; ++k) {
        NodeRecord* n = rf_pin_node(e, k);
        if (n && (rf_terminal(n)->flags & RFT_REACHED)) from = n;
    }
    if (!from && e->nodes > 0) from = rf_pin_node(e, e->nodes - 1);
    // No pin reached and the last on ground: nothing to read but the current frequency.
    if (!from || mode == 2) return rf_var(EQ_FREQ);
    const double f = rf_terminal(from)->freq;
    if ((e->state & 4) && e->id != 183) {
        for (int k = 0; k < e->nodes; ++k) {
            NodeRecord* n = rf_pin_node(e, k);
            if (!n || !(rf_terminal(n)->flags & RFT_REACHED) || eng_fequal(f, rf_terminal(n)->freq)) continue;
            char a[16], b[16];
            std::snprintf(a, sizeof a, "%d", from->number);
            std::snprintf(b, sizeof b, "%d", n->number);
            SysReportMessage(EM_TWO_FREQUENCIES, e->line, SYSMSG_KIND_ERROR, a, b, nullptr);
            e->state |= ES_ERROR;
        }
    }
    return f;
}

void vh_propagate_frequency(ElementRecord* e, int, int) { mark_nodes(e, rf_var(EQ_FREQ)); }

void vh_load_powers(ElementRecord* e) {
    rf_set_var(EQ_P1, e->nodes > 0 && e->ports ? rf_pin(e, 0)->power : 0.0);
    rf_set_var(EQ_P2, e->nodes > 1 && e->ports ? rf_pin(e, 1)->power : 0.0);
}

ElementRecord* vh_copy_element(const ElementRecord* e) {
    ElementRecord* c = elt_copy(e);
    if (c && e->nparams > 0) eq_copy_sweep_refs(const_cast<ElementRecord*>(e), c);
    return c;
}

int vh_node_position(const ElementRecord* e, int number) {
    const int32_t* nd = elt_nodes(e);
    for (int k = 0; k < e->nodes; ++k)
        if (nd[k] == number) return k;
    return 0;
}

void rf_set_frequency(double f) {
    rf_set_var(EQ_FREQ, f);
    sys_set_model_freq(f);
}

// --- Network solution ----------------------------------------------------------------------

void rf_alloc_analysis(SystemRecord* s, int count, int mode) {
    RfSystem* rs = rf_sys(s);
    const int n = s->nnodes, p = rs->p;
    remake(rs->Y, n, n);
    remake(rs->Yred, p, p);
    free_matrix(rs->X);
    if (n - p != 0) rs->X = ma_mat_new(p, n - p);
    remake(rs->Nn, n, n);
    remake(rs->Nred, p, p);
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (rf_is_nested(e)) {
            rf_alloc_analysis(rf_nested(e), count, mode);
            if (elt_run_error) return;
        }
        vh_alloc_matrices(e, count, mode);
    }
    build_plan(s);
}

void rf_reset_flags(SystemRecord* s) {
    for (int i = 0; i < s->nnodes; ++i) rf_terminal(s->node_records[i])->flags &= ~RFT_REACHED;
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if (e->ports)
            for (int k = 0; k < e->nodes; ++k) {
                if (k < 2) rf_pin(e, k)->power = 0;
                rf_pin(e, k)->flags &= ~RFP_STORED_Z;
            }
        if (rf_is_nested(e)) rf_reset_flags(rf_nested(e));
    }
}

void rf_eval_system(SystemRecord* s, int reduce, int mode, int channel) {
    // The elements are evaluated afresh: what a steady point left in compact form goes first.
    sync_stale_lumped();
    if (RfPlan* pl = rf_sys(s)->plan) pl->steady_now = pl->consts_checked = false;
    const int noise = rf_run.noise_switch;
    const uint32_t mask = rf_run.eval_mask;
    double freq = rf_var(EQ_FREQ);
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        const double f = vh_input_frequency(e, mode, channel);
        if (f != freq || f != sys_model_freq()) {
            rf_set_frequency(f);
            freq = f;
        }
        if (e->state & ES_ERROR) {
            elt_run_error = 1;
            return;
        }
        if (rf_is_nested(e)) {
            rf_eval_system(rf_nested(e), 1, mode, channel);
            if (elt_run_error) return;
            freq = rf_var(EQ_FREQ);
        } else {
            // A power-dependent element reads its own port powers as P1 and P2; the run's source
            // powers come back after it, or every later point would be driven by them.
            const bool powered = e->family & 0xC;
            const double p1 = rf_var(EQ_P1), p2 = rf_var(EQ_P2);
            if (powered) vh_load_powers(e);
            // An element that is not evaluated at this point and already holds its admittance form
            // (and its noise, when asked) would leave the evaluation unchanged.
            const bool kept = !(e->family & mask) && rf_repr_kind(e->repr) == NPK_Y &&
                              (!noise || rf_repr_noise(e->repr) == NPK_Y) && e->response;
            if (!kept) vh_eval(e, NPK_Y, mask, mode, noise);
            if (powered) {
                rf_set_var(EQ_P1, p1);
                rf_set_var(EQ_P2, p2);
            }
            if (!kept) {
                if (e->state & ES_ERROR) {
                    elt_run_error = 1;
                    return;
                }
                freq = rf_var(EQ_FREQ);  // a mixer hands on the frequency it makes
            }
        }
        mark_nodes(e, freq);
        e->state &= ~0xCu;
    }
    rf_assemble_admittance(s, mode, channel);
    if (reduce) rf_reduce_system(s, mode, channel);
    rf_sys(s)->state = RF_STATE_EVALUATED;
}

void rf_assemble_admittance(SystemRecord* s, int, int) {
    stamp(s, false);
    rf_sys(s)->plan->reduced = false;
}

void rf_assemble_noise(SystemRecord* s) { stamp(s, true); }

void rf_reduce_system(SystemRecord* s, int, int) {
    RfSystem* rs = rf_sys(s);
    RfPlan* pl = rs->plan;
    const size_t nc = pl->nconst, all = pl->steps.size(), rest = pl->delta.size();
    Cd* w = pl->w.data();
    Cd* wr = w + pl->nearly;
    const bool first = rf_run.eval_mask & 0x80000000u;
    if (rf_run.eval_mask == 1u && pl->delta_valid && pl->base_valid) {
        // The constant steps' effect is known: only the other nodes are eliminated, and of their
        // entries only those that varying elements reach differ from one point to the next.
        if (!pl->w_ready) {
            sync_dense(*pl);
            std::memcpy(wr, pl->settled.data(), sizeof(Cd) * rest);
            const Cd* vdelta = pl->vdelta.data();
            for (const RfPlan::VStamp& v : pl->vs) pk_store(w[v.slot], pk_load(*v.y) - pk_load(*vdelta++));
        }
        pl->w_ready = false;
        pl->dense = !eliminate(*pl, nc, all);
    } else {
        pl->w_ready = false;
        sync_dense(*pl);
        copy_pattern(*pl, rs->Y, pl->w);
        for (size_t k = 0; k < rest; ++k) pl->delta[k] = wr[k];
        pl->dense = !eliminate(*pl, 0, nc);
        for (size_t k = 0; k < rest; ++k) pl->delta[k] = pl->delta[k] - wr[k];
        pl->delta_valid = first && !pl->dense;
        if (pl->delta_valid) {
            // What a later point's rest holds before its varying stamps: the constant stamps (zero
            // where only fill-in reaches) less the constant steps' share.
            for (size_t k = 0; k < rest; ++k) pl->settled[k] = kZero - pl->delta[k];
            for (size_t k = 0; k < pl->stamps.size(); ++k) {
                const int at = pl->stamp_slot[k] - pl->nearly;
                if (at >= 0) pl->settled[at] = pl->base[k] - pl->delta[at];
            }
            for (size_t v = 0; v < pl->vs.size(); ++v) pl->vdelta[v] = pl->delta[pl->vs[v].slot - pl->nearly];
        }
        if (!pl->dense) pl->dense = !eliminate(*pl, nc, all);
        pl->noise_valid = false;
    }
    if (pl->dense) {
        sync_dense(*pl);
        ma_reduce_ports(rs->Y, rs->Yred, rs->X);
    } else {
        port_block(*pl, pl->w, rs->Yred);
    }
    pl->reduced = true;
}

namespace {

// Whether an element's noise, in admittance form, is scale (Y + Y^H) of its admittance as the
// passive noise makes it (the same bits).
bool passive_at(const ElementRecord* e, double scale) {
    if (!e->response || !e->noise || e->repr != rf_repr(NPK_Y, NPK_Y)) return false;
    const int n = e->nodes;
    const Cd *y = e->response, *k = e->noise;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Cd want = ma_noise_passive_entry(y[i * n + j], y[j * n + i]) * scale;
            if (!(k[i * n + j].re == want.re && k[i * n + j].im == want.im)) return false;
        }
    return true;
}

bool g_noise_from_admittance = true;

// Whether every element's noise at this point is scale (Y + Y^H) of its admittance: then so is
// the reduced network's (T (Y + Y^H) T^H = Yred + Yred^H for the reduction T).
bool thermal_noise(SystemRecord* s, double scale) {
    RfPlan* pl = rf_sys(s)->plan;
    if (scale == 0 || !g_noise_from_admittance) return false;
    auto inner = [&](const ElementRecord* e) {
        const RfPlan* n = rf_sys(rf_nested(e))->plan;
        return n && n->thermal_scale == scale;
    };
    // The constant elements, once after each whole evaluation: a steady point leaves them.
    if (!pl->steady_now || !pl->consts_checked) {
        pl->consts_checked = true;
        pl->consts_scale = scale;
        for (int i = 0; i < s->nrf && pl->consts_scale != 0; ++i)
            if (!pl->varying[i] && !rf_is_nested(s->rf[i]) && !passive_at(s->rf[i], scale)) pl->consts_scale = 0;
    }
    if (pl->consts_scale != scale) return false;
    for (int i : pl->nested_or_mixer)
        if (rf_is_nested(s->rf[i]) && !inner(s->rf[i])) return false;
    if (!pl->steady_now) {
        for (int i = 0; i < s->nrf; ++i)
            if (pl->varying[i] && !rf_is_nested(s->rf[i]) && !passive_at(s->rf[i], scale)) return false;
        return true;
    }
    // A steady point: the lumped elements in compact form took the scales the first point found,
    // the others were evaluated again.
    if (pl->lumped_stale && !pl->lumped.empty() && (!pl->lumped_noise || pl->compact_scale != scale)) return false;
    for (int v : pl->vwork) {
        const ElementRecord* e = s->rf[pl->vlist[v]];
        if (!rf_is_nested(e) && !passive_at(e, scale)) return false;
    }
    return true;
}

}  // namespace

void rf_set_noise_from_admittance(bool on) { g_noise_from_admittance = on; }

void rf_noise_system(SystemRecord* s, int selector) {
    RfSystem* rs = rf_sys(s);
    RfPlan* pl = rs->plan;
    for (int i : pl->nested_or_mixer) {
        ElementRecord* e = s->rf[i];
        if (rf_is_nested(e))
            rf_noise_system(rf_nested(e), selector);
        else if (selector == 0 && e->id == ELT_MIXER)
            vh_mixer_lo_noise(e);
    }
    if (pl->reduced) {
        const double scale = vh_thermal_noise_scale();
        if (thermal_noise(s, scale)) {
            const int p = rs->p;
            for (int i = 0; i < p; ++i)
                for (int j = 0; j < p; ++j)
                    rs->Nred->crow(i)[j] = ma_noise_passive_entry(rs->Yred->crow(i)[j], rs->Yred->crow(j)[i]) * scale;
            pl->thermal_scale = scale;
            pl->noise_valid = false;  // a later point by the elimination starts afresh
            pl->n_stale = false;
            pl->n_unassembled = true;
            return;
        }
    }
    pl->thermal_scale = 0;
    pl->n_unassembled = false;
    // Each way below writes the stamps of Nn whole, or leaves them to sync_dense again.
    pl->n_stale = false;
    if (!pl->reduced || pl->dense) {
        sync_dense(*pl);
        rf_assemble_noise(s);
        if (!pl->reduced) ma_reduce_ports(rs->Y, rs->Yred, rs->X);
        ma_reduce_noise(rs->Nn, rs->Nred, rs->X);
        return;
    }
    const size_t nc = pl->nconst, all = pl->steps.size(), rest = pl->ndelta.size();
    Cd* wn = pl->wn.data();
    Cd* wr = wn + pl->nearly;
    const bool first = rf_run.eval_mask & 0x80000000u;
    if (rf_run.eval_mask == 1u && pl->noise_valid && pl->delta_valid && selector == 2) {
        // As for the admittance: the constant steps' share is known, the varying noise is added.
        if (pl->sums_valid && (pl->steady_now || !pl->lumped_sums)) {
            sum_varying(*pl, true);
        } else {
            const Cd* nvbase = pl->nvbase.data();
            for (int k : pl->vstamps) *pl->ndst[k] = *nvbase++;
            stamp_varying(s, true);
            std::memcpy(wr, pl->nsettled.data(), sizeof(Cd) * rest);
            const Cd* nvdelta = pl->nvdelta.data();
            for (size_t v = 0; v < pl->vs.size(); ++v)
                pk_store(wn[pl->vs[v].slot], pk_load(*pl->ndst[pl->vstamps[v]]) - pk_load(*nvdelta++));
        }
        eliminate_noise(*pl, nc, all);
        port_block(*pl, pl->wn, rs->Nred);
        return;
    }
    std::fill(pl->wn.begin(), pl->wn.end(), kZero);
    const bool keep = first && pl->delta_valid && selector == 2;
    if (keep) {
        stamp_noise(s, 0);
        for (size_t k = 0; k < pl->stamps.size(); ++k) pl->nbase[k] = wn[pl->stamp_slot[k]];
        for (size_t v = 0; v < pl->vs.size(); ++v) pl->nvbase[v] = pl->nbase[pl->vstamps[v]];
        stamp_noise(s, 1);
    } else {
        stamp_noise(s, -1);
    }
    // The stamped entries of Nn, which the budget reads.
    for (size_t k = 0; k < pl->stamps.size(); ++k) *pl->ndst[k] = wn[pl->stamp_slot[k]];
    std::copy(wr, wr + rest, pl->ndelta.begin());
    eliminate_noise(*pl, 0, nc);
    for (size_t k = 0; k < rest; ++k) pl->ndelta[k] = pl->ndelta[k] - wr[k];
    pl->noise_valid = keep;
    if (keep) {
        for (size_t k = 0; k < rest; ++k) pl->nsettled[k] = kZero - pl->ndelta[k];
        for (size_t k = 0; k < pl->stamps.size(); ++k) {
            const int at = pl->stamp_slot[k] - pl->nearly;
            if (at >= 0) pl->nsettled[at] = pl->nbase[k] - pl->ndelta[at];
        }
        for (size_t v = 0; v < pl->vs.size(); ++v) pl->nvdelta[v] = pl->ndelta[pl->vs[v].slot - pl->nearly];
    }
    eliminate_noise(*pl, nc, all);
    port_block(*pl, pl->wn, rs->Nred);
}

void rf_fill_excitation(ComplexVector* j, SystemRecord* s, int, int) {
    for (int i = 0; i < rf_sys(s)->p && i < s->nnodes; ++i) {
        NodeRecord* n = s->node_records[i];
        if (rf_is_source(n)) j->c()[i] = rf_terminal(n)->excitation;
    }
}

namespace {

// The terminated solution; with internal false, a reduced network's internal nodes keep their
// voltages until rf_propagate_voltages (a sweep that reads only its ports skips them).
void solve_terminated(SystemRecord* s, int mode, int channel, bool internal) {
    RfSystem* rs = rf_sys(s);
    RfPlan* pl = rs->plan;
    const int n = s->nnodes, p = rs->p;
    if (!pl->excitation || pl->excitation->length != n) {
        if (pl->excitation) ma_vec_free(pl->excitation);
        pl->excitation = ma_vec_new(n);
    }
    ComplexVector* j = pl->excitation;
    ma_cvec_zero(j->c(), n);
    rf_fill_excitation(j, s, mode, channel);
    bool excited = false;
    for (int i = 0; i < n && !excited; ++i) excited = cabsq(j->c()[i]) > 1e-30;
    std::vector<Cd>& v = pl->v;
    v.assign(n, kZero);
    if (excited) {
        // Sparse path: the terminated port system, then the internal nodes by back substitution.
        const bool sparse = pl->reduced && !pl->dense;
        const int m = sparse ? p : n;
        if (!pl->lu || pl->lu->rows != m) {
            for (MaVector** v : {reinterpret_cast<MaVector**>(&pl->perm), reinterpret_cast<MaVector**>(&pl->x)})
                if (*v) ma_vec_free(*v);
            if (pl->lu) ma_mat_free(pl->lu);
            pl->lu = ma_mat_new(m, m);
            pl->perm = ma_ivec_new(m);
            pl->x = ma_vec_new(m);
            pl->scale.assign(m, 0.0);
        }
        ComplexMatrix* w = pl->lu;
        if (!sparse) sync_dense(*pl);
        const ComplexMatrix* from = sparse ? rs->Yred : rs->Y;
        for (int r = 0; r < m; ++r) std::memcpy(w->crow(r), from->crow(r), sizeof(Cd) * m);
        for (int i = 0; i < p; ++i) {
            const Cd z = rf_terminal(s->node_records[i])->termination;
            if (z.re != 0 || z.im != 0) w->crow(i)[i] = w->crow(i)[i] + recip(z);
        }
        IndexVector* perm = pl->perm;
        ComplexVector* x = pl->x;
        ma_lu_decompose_scaled(w, perm, pl->scale.data());
        // The LU solution in place: the excitation permuted, then both substitutions.
        for (int i = 0; i < m; ++i) x->c()[i] = j->c()[perm->i()[i]];
        ma_forward_subst(w, x, x, 1.0);
        ma_back_subst(w, x, x, 0.0);
        for (int i = 0; i < m; ++i) v[i] = x->c()[i];
        if (sparse && !internal && pl->nested_or_mixer.empty()) {
            store_voltages(s, v, 0, p);
            return;
        }
        if (sparse) back_substitute(*pl);
    }
    store_voltages(s, v, 0, n);
    for (int i : pl->nested_or_mixer) {
        ElementRecord* e = s->rf[i];
        if (!rf_is_nested(e)) continue;
        SystemRecord* sub = rf_nested(e);
        if ((sub->family & 0xC) || (sub->flags & 0x200)) rf_propagate_voltages(sub, mode, channel);
    }
}

}  // namespace

void rf_solve_system(SystemRecord* s, int mode, int channel) { solve_terminated(s, mode, channel, true); }

void rf_solve_ports(SystemRecord* s) { solve_terminated(s, 0, 0, false); }

void rf_propagate_voltages(SystemRecord* s, int mode, int channel) {
    RfSystem* rs = rf_sys(s);
    RfPlan* pl = rs->plan;
    const int n = s->nnodes, p = rs->p;
    if (n - p == 0) return;
    std::vector<Cd>& v = pl->v;
    v.assign(n, kZero);
    for (int i = 0; i < p; ++i) v[i] = rf_terminal(s->node_records[i])->voltage;
    if (pl->reduced && !pl->dense) {
        back_substitute(*pl);
    } else {
        sync_dense(*pl);
        dense_internal(rs->Y, p, v);
    }
    store_voltages(s, v, p, n);
    for (int i : pl->nested_or_mixer)
        if (rf_is_nested(s->rf[i])) rf_propagate_voltages(rf_nested(s->rf[i]), mode, channel);
}

void ma_reduce_ports(const ComplexMatrix* m, ComplexMatrix* r, ComplexMatrix* x) {
    const int p = r->rows, q = m->rows - p;
    ma_cmat_zero(r);
    if (q == 0) {
        ma_mat_copy(r, m);
        return;
    }
    ComplexMatrix* a = ma_mat_new(p, p);
    ComplexMatrix* b = ma_mat_new(p, q);
    ComplexMatrix* g = ma_mat_new(q, p);
    ComplexMatrix* d = ma_mat_new(q, q);
    for (int i = 0; i < m->rows; ++i)
        for (int j = 0; j < m->cols; ++j) {
            const Cd v = m->crow(i)[j];
            if (i < p && j < p)
                a->crow(i)[j] = v;
            else if (i < p)
                b->crow(i)[j - p] = v;
            else if (j < p)
                g->crow(i - p)[j] = v;
            else
                d->crow(i - p)[j - p] = v;
        }
    ComplexMatrix* di = ma_mat_inverse(d);
    ComplexMatrix* t = ma_cmat_mul(b, di, ma_mat_new(p, q));
    ComplexMatrix* tg = ma_cmat_mul(t, g, ma_mat_new(p, p));
    ma_cmat_sub(a, tg, r);
    if (x) ma_mat_copy(x, t);
    for (ComplexMatrix* z : {a, b, g, d, di, t, tg}) ma_mat_free(z);
}

void ma_reduce_noise(const ComplexMatrix* n, ComplexMatrix* r, ComplexMatrix* x) {
    const int p = r->rows, q = n->rows - p;
    ma_cmat_zero(r);
    if (q == 0) {
        ma_mat_copy(r, n);
        return;
    }
    ma_cmat_scale(x, Cd{-1, 0}, x);
    ComplexMatrix* id = ma_mat_identity(p);
    ComplexMatrix* w = ma_mat_new(p, p + q);
    ma_mat_concat(id, x, w);
    ComplexMatrix* wh = ma_mat_adjoint(w, ma_mat_new(p + q, p));
    ComplexMatrix* wn = ma_cmat_mul(w, n, ma_mat_new(p, p + q));
    ComplexMatrix* res = ma_cmat_mul(wn, wh, ma_mat_new(p, p));
    ma_mat_copy(r, res);
    ma_cmat_scale(x, Cd{-1, 0}, x);
    for (ComplexMatrix* z : {id, w, wh, wn, res}) ma_mat_free(z);
}

// --- Whole points ----------------------------------------------------------------------------

namespace {
// Counts the analyses begun: a steady sweep ends with the analysis it was found in.
unsigned g_analysis_epoch = 0;
}  // namespace

void rf_begin_analysis(SystemRecord* s) {
    ++g_analysis_epoch;
    for (int i = 0; i < s->nrf; ++i) {
        s->rf[i]->state |= 4;
        if (rf_is_nested(s->rf[i])) rf_begin_analysis(rf_nested(s->rf[i]));
    }
}

bool rf_prepare_system(SystemRecord* s) {
    sys_prepare_instances(s);
    sys_share_port_records(s);
    rf_check_multichannel(s);
    if (rf_order_flags(s) & RFO_FAILED) return false;
    rf_alloc_analysis(s, 0, 0);
    rf_begin_analysis(s);
    rf_begin_sweep();
    return !elt_run_error;
}

// The first point evaluates every element; later points only the frequency-dependent ones.
void rf_begin_sweep() { rf_run.eval_mask = 0x80000001u; }

namespace {

bool moves_frequency(const ElementRecord* e) {
    return e->id == ELT_MIXER || e->id == ELT_FMULT || e->id == ELT_MIXER3P ||
           (e->model_kind & (MK_COMPILED | MK_MATLAB));
}

// The model of a varying element that a steady point may run directly (steady_element).
EltRfModel direct_model(const ElementRecord* e) {
    if (rf_is_nested(e) || (e->model_kind & (MK_COMPILED | MK_MATLAB)) || e->nodes < 1 || e->nodes > 20 ||
        !(e->family & 1))
        return nullptr;
    const ElementDescriptor* d = elt_descriptor(e->id);
    return d ? d->routines.rf_model : nullptr;
}

// What vh_eval(e, NPK_Y, 1, 0, noise) does for a varying element of a steady sweep at frequency
// f, with what the first point settled taken as known: its model, 1 to 20 pins, a
// frequency-dependent family; the model frequency the point has set (no model of a steady sweep
// moves it). In two parts, the model and then the conversion with the noise; kFailed when the
// element failed, kWhole when the whole evaluation was taken.
enum class Step : char { kFailed, kModel, kWhole };
Step steady_model(ElementRecord* e, EltRfModel model, double f, int noise) {
    if (!e->response || !e->noise) {
        vh_eval(e, NPK_Y, 1, 0, noise);  // leaves the admittance form, or the error
        return e->state & ES_ERROR ? Step::kFailed : Step::kWhole;
    }
    model(e);
    if (e->state & ES_ERROR) return Step::kFailed;
    const int n = e->nodes;
    if (f < 0)
        for (int i = 0; i < n * n; ++i) e->response[i] = conj(e->response[i]);
    return Step::kModel;
}

bool steady_convert(ElementRecord* e, double rn, int noise) {
    const int rep = rf_repr_kind(e->repr), n = e->nodes;
    if (rep == NPK_Y && !noise) return true;
    Cd zref[20];
    for (int i = 0; i < n; ++i) zref[i] = {rn, 0};
    if (n == 2 && (rep == NPK_SIMPLE_Z || rep == NPK_SIMPLE_Y)) {
        // What ma_convert makes of a series element, without its general way.
        ma_simple_to_y(rep, e->response[0], e->response);
        const int nrep = rf_repr_noise(e->repr);
        e->repr = rf_repr(NPK_Y, noise ? vh_element_noise(e, nrep, NPK_Y, zref) : nrep);
        return true;
    }
    if (rep != NPK_Y && !(n == 2 && ma_convert_two_port(rep, NPK_Y, e->response, e->response, rn)) &&
        !ma_convert(n, rep, NPK_Y, e->response, e->response, zref)) {
        // The whole evaluation again, which reports the failure.
        vh_eval(e, NPK_Y, 1, 0, noise);
        return !(e->state & ES_ERROR);
    }
    const int nrep = rf_repr_noise(e->repr);
    e->repr = rf_repr(NPK_Y, noise ? vh_element_noise(e, nrep, NPK_Y, zref) : nrep);
    return true;
}

// The nodes a walk has reached, in the order it reached them.
struct Reached {
    std::vector<RfTerminal*> list;
    std::unordered_set<const RfTerminal*> set;
    std::unordered_set<const void*> referenced;  // the records whose values a variable sets
    bool has(const RfTerminal* t) const { return set.count(t) != 0; }
    void add(RfTerminal* t) {
        if (set.insert(t).second) list.push_back(t);
    }
};

// Walks a system as its evaluation does, from the nodes reached so far: false when an element
// could reach a point at another frequency or in another form than the first point left it.
bool settle_walk(SystemRecord* s, RfPlan& top, Reached& reached, int noise) {
    RfPlan* pl = rf_sys(s)->plan;
    pl->vmodel.clear();
    pl->vlumped.clear();
    pl->vscale.clear();
    sync_lumped(*pl);
    std::erase(RfPlan::stale_plans(), pl);
    pl->lumped.clear();
    pl->lumped_elements.clear();
    pl->lumped_at.assign(s->nrf, -1);
    pl->lumped_sums = false;
    pl->vcached.clear();
    pl->vwork.clear();
    pl->vpure.clear();
    pl->vstep.clear();
    for (int i = 0; i < s->nnodes; ++i) top.tree_terms.push_back(rf_terminal(s->node_records[i]));
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        if ((e->state & (ES_ERROR | 0xCu)) || (e->family & 0xC) || moves_frequency(e)) return false;
        bool pinned = false, from_reached = false;
        for (int k = 0; k < e->nodes; ++k)
            if (NodeRecord* n = rf_pin_node(e, k))
                pinned = true, from_reached = from_reached || reached.has(rf_terminal(n));
        // An element met before any of its nodes is reached reads a frequency of an earlier point.
        if (pinned && !from_reached) return false;
        if (pl->varying[i]) {
            pl->vmodel.push_back(direct_model(e));
            pl->vlumped.push_back(pl->vmodel.back() && vh_is_library_lumped(e));
            // Temperature and bandwidth stay as the first point found them, as every constant
            // element's noise does.
            pl->vscale.push_back(vh_noise_scale(e));
            const bool cached = pl->vlumped.back() && !reached.referenced.count(e) &&
                                e->repr == rf_repr(NPK_Y, noise ? NPK_Y : 0) && e->noise;
            pl->vcached.push_back(cached);
            if (!cached) pl->vwork.push_back(static_cast<int>(pl->vcached.size()) - 1);
            if (cached) {
                LumpedValue l{e->reserved, e->library_set, {}, pl->vscale.back()};
                vh_library_lumped_params(e, l.par);
                vh_lumped_mark(l);
                pl->lumped_at[i] = static_cast<int>(pl->lumped.size());
                pl->lumped.push_back(l);
                pl->lumped_elements.push_back(e);
            }
            // Behavioural models that take no data report nothing and touch nothing but their own
            // element, as lumped elements of the library do by vh_library_lumped: a run of them
            // is evaluated model by model, then conversion by conversion.
            pl->vpure.push_back(pl->vmodel.back() &&
                                ((!rf_data_block(e) && e->id != ELT_ID_LIBRARY) || pl->vlumped.back()));
            pl->vstep.push_back(0);
        }
        if (rf_is_nested(e)) {
            if (!settle_walk(rf_nested(e), top, reached, noise)) return false;
        } else if (!pl->varying[i] &&
                   !(rf_repr_kind(e->repr) == NPK_Y && (!noise || rf_repr_noise(e->repr) == NPK_Y) && e->response)) {
            return false;
        }
        for (int k = 0; k < e->nodes; ++k)
            if (NodeRecord* n = rf_pin_node(e, k)) reached.add(rf_terminal(n));
        // The reset leaves every pin without a stored impedance or a port power, and nothing of a
        // steady sweep sets them (no element depends on power): later points need not reset them.
        if (e->ports)
            for (int k = 0; k < e->nodes; ++k)
                if ((rf_pin(e, k)->flags & RFP_STORED_Z) || (k < 2 && rf_pin(e, k)->power != 0)) return false;
    }
    // Impedances, admittances, then resistors (vh_lumped_group), each in their order.
    std::vector<size_t> order(pl->lumped.size());
    std::vector<int> element_of(order.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    for (int i = 0; i < s->nrf; ++i)
        if (pl->lumped_at[i] >= 0) element_of[pl->lumped_at[i]] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return vh_lumped_group(pl->lumped[a]) < vh_lumped_group(pl->lumped[b]);
    });
    std::vector<LumpedValue> values;
    std::vector<ElementRecord*> elements;
    for (size_t k : order) {
        pl->lumped_at[element_of[k]] = static_cast<int>(values.size());
        values.push_back(pl->lumped[k]);
        elements.push_back(pl->lumped_elements[k]);
    }
    pl->lumped.swap(values);
    pl->compact_scale = pl->lumped.empty() ? 0 : pl->lumped[0].scale;
    for (const LumpedValue& l : pl->lumped)
        if (l.scale != pl->compact_scale) pl->compact_scale = 0;
    pl->lumped_elements.swap(elements);
    pl->lumped_fixed = static_cast<size_t>(
        std::count_if(pl->lumped.begin(), pl->lumped.end(), [](const LumpedValue& l) { return vh_lumped_fixed(l); }));
    pl->fixed_made = 0;
    // The sums point into the compact form: its room is made once here.
    pl->lumped_y.assign(2 * pl->lumped.size(), kZero);
    pl->lumped_n.assign(2 * pl->lumped.size(), kZero);
    pl->lumped_noise = noise;
    collect_sums(s);
    return true;
}

// After the first point of a sweep at f: whether its later points are steady.
bool settle_sweep(SystemRecord* s, double f, int noise) {
    RfPlan& pl = *rf_sys(s)->plan;
    pl.tree_terms.clear();
    Reached walk;
    eq_for_each_reference(true, [&](void*, const VariableReference& r) { walk.referenced.insert(r.target); });
    for (int i = 0; i < s->nnodes; ++i)
        if (rf_is_source(s->node_records[i])) walk.add(rf_terminal(s->node_records[i]));
    if (!settle_walk(s, pl, walk, noise) || rf_var(EQ_FREQ) != f) return false;
    std::vector<RfTerminal*>& reached = walk.list;
    for (RfTerminal* t : reached)
        if (!(t->flags & RFT_REACHED) || t->freq != f) return false;
    std::sort(pl.tree_terms.begin(), pl.tree_terms.end());
    pl.tree_terms.erase(std::unique(pl.tree_terms.begin(), pl.tree_terms.end()), pl.tree_terms.end());
    std::sort(reached.begin(), reached.end());
    std::vector<RfTerminal*> unreached;
    std::set_difference(pl.tree_terms.begin(), pl.tree_terms.end(), reached.begin(), reached.end(),
                        std::back_inserter(unreached));
    pl.tree_terms = std::move(unreached);
    pl.tree_marked = reached;
    pl.steady_noise = noise;
    pl.steady_epoch = g_analysis_epoch;
    return true;
}

enum class Fast { kDone, kFailed, kRedo };

// The varying elements of a steady system and its assembly (and reduction, nested).
Fast steady_eval(SystemRecord* s, double f, double rn, int noise, bool nested) {
    RfPlan* pl = rf_sys(s)->plan;
    auto failed = [] {
        elt_run_error = 1;
        return Fast::kFailed;
    };
    // The model angular frequency of the library's elements, as SETOMG makes it.
    const double model_f = sys_model_freq();
    SETOMG(&model_f);
    const float omega = model.omega;
    pl->steady_now = true;
    if (!pl->lumped.empty()) {
        const size_t n = pl->lumped.size(), moving = n - pl->lumped_fixed;
        Cd* const nz = noise ? pl->lumped_n.data() : nullptr;
        vh_library_lumped_eval_all(pl->lumped.data(), moving, omega, f < 0, pl->lumped_y.data(), nz);
        if (const int made = f < 0 ? 2 : 1; pl->fixed_made != made) {
            vh_library_lumped_eval_all(pl->lumped.data() + moving, n - moving, omega, f < 0,
                                       pl->lumped_y.data() + 2 * moving, nz ? nz + 2 * moving : nullptr);
            pl->fixed_made = made;
        }
        if (!pl->lumped_stale) RfPlan::stale_plans().push_back(pl);
        pl->lumped_stale = true;
    }
    // The varying elements that the compact form leaves, in their order.
    const std::vector<int>& work = pl->vwork;
    const size_t nw = work.size();
    for (size_t w = 0; w < nw;) {
        const size_t v = work[w];
        ElementRecord* e = s->rf[pl->vlist[v]];
        if (pl->vpure[v]) {
            // The run's models one after the other, then their conversions: consecutive
            // evaluations do not wait on one another.
            size_t end = w;
            while (end < nw && pl->vpure[work[end]]) ++end;
            auto* done = reinterpret_cast<Step*>(pl->vstep.data());
            for (size_t x = w; x < end; ++x) {
                const size_t u = work[x];
                if (pl->vlumped[u]) {
                    vh_library_lumped(s->rf[pl->vlist[u]], omega, f < 0, noise, pl->vscale[u]);
                    done[u] = Step::kWhole;
                } else if ((done[u] = steady_model(s->rf[pl->vlist[u]], pl->vmodel[u], f, noise)) == Step::kFailed) {
                    for (size_t t = w; t < x; ++t)
                        if (done[work[t]] == Step::kModel) steady_convert(s->rf[pl->vlist[work[t]]], rn, noise);
                    return failed();
                }
            }
            for (; w < end; ++w)
                if (done[work[w]] == Step::kModel && !steady_convert(s->rf[pl->vlist[work[w]]], rn, noise))
                    return failed();
            continue;
        }
        if (rf_is_nested(e)) {
            const Fast r = steady_eval(rf_nested(e), f, rn, noise, true);
            if (r != Fast::kDone) return r;
        } else {
            if (pl->vmodel[v]) {
                if (steady_model(e, pl->vmodel[v], f, noise) == Step::kModel) steady_convert(e, rn, noise);
            } else {
                vh_eval(e, NPK_Y, rf_run.eval_mask, 0, noise);
            }
            if (e->state & ES_ERROR) return failed();
        }
        ++w;
    }
    rf_assemble_admittance(s, 0, 0);
    if (nested) rf_reduce_system(s, 0, 0);
    rf_sys(s)->state = RF_STATE_EVALUATED;
    return Fast::kDone;
}

// A later point of a steady sweep: the state the reset, the source set-up and the evaluation's
// node marks would leave, then the varying elements. kRedo when the point must take the whole
// sequence after all (the frequency moved).
Fast steady_point(SystemRecord* s, double f, int noise) {
    RfPlan& pl = *rf_sys(s)->plan;
    for (RfTerminal* t : pl.tree_terms) t->flags &= ~RFT_REACHED;
    rf_set_frequency(f);
    for (RfTerminal* t : pl.tree_marked) {
        t->freq = f;
        t->flags |= RFT_REACHED;
    }
    // The model frequency that the element evaluation sets for each element, once for them all.
    const double af = std::fabs(f), model_f = af < 1.0 ? 1.0 : af;
    sys_set_model_freq(model_f);
    const Fast r = steady_eval(s, f, rf_var(EQ_RN), noise, false);
    // None of the elements moves either frequency; should one have done so all the same, the
    // point is made again the whole way.
    return r == Fast::kDone && (rf_var(EQ_FREQ) != f || sys_model_freq() != model_f) ? Fast::kRedo : r;
}

}  // namespace

bool rf_solve_point(SystemRecord* s, double f, int noise) {
    RfPlan* pl = rf_sys(s)->plan;
    const int saved = rf_run.noise_switch;
    rf_run.noise_switch = noise;
    const bool first = rf_run.eval_mask & 0x80000000u;
    Fast fast = Fast::kRedo;
    if (rf_run.eval_mask == 1u && pl->steady && noise == pl->steady_noise && pl->steady_epoch == g_analysis_epoch)
        fast = steady_point(s, f, noise);
    // An element that failed stays in error: its next points take the whole sequence, which stops
    // at it.
    if (fast == Fast::kFailed) pl->steady = false;
    if (fast == Fast::kRedo) {
        pl->steady = false;
        rf_reset_flags(s);
        rf_set_frequency(f);
        rf_source_setup(s, nullptr, 2, 0);
        rf_eval_system(s, 0, 0, 0);
    }
    if (!elt_run_error) {
        rf_reduce_system(s, 0, 0);
        if (noise) rf_noise_system(s, 2);
        if (first && fast == Fast::kRedo) pl->steady = settle_sweep(s, f, noise);
        rf_run.eval_mask = 1;
    }
    rf_run.noise_switch = saved;
    return !elt_run_error;
}

bool rf_port_sparams(SystemRecord* s, Cd* out) {
    RfSystem* rs = rf_sys(s);
    const int p = rs->p;
    if (p > 20) return false;
    Cd zref[20];
    const double rn = rf_var(EQ_RN);
    for (int i = 0; i < p; ++i) zref[i] = {rn, 0};
    for (int i = 0; i < p; ++i) {
        const Cd* row = rs->Yred->crow(i);
        for (int j = 0; j < p; ++j) out[i * p + j] = row[j];
    }
    return ma_convert(p, NPK_Y, NPK_S, out, out, zref) == 1;
}
