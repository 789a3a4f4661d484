// Per-stage and cascaded budget quantities of a solved RF system, read from the state the
// network solution left at the current frequency.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rfmodel.h"
#include "sysmsg.h"
#include "rfnet.h"
#include "twoport.h"

namespace {

// Answers budget questions about stages named by node numbers, working on copies of the solved
// admittance and noise matrices. A cascade query finds its end pins with rf_stage_pin, lets
// rf_cascade_twoport reduce the network to two ports, and converts the result to scattering
// parameters or a noise factor. Where the output is an inner node, the last stage's pin is split
// off to an extra node first. Impedance queries use the same split and solve for a unit current.
// The element and matrix state must be current, hence the rf_sync calls before reading it.
constexpr Cd kZero{0, 0};

std::vector<Cd> refs(int n) { return std::vector<Cd>(n, Cd{rf_var(EQ_RN), 0}); }

// An element's admittance (or noise) port matrix, made contiguous.
std::vector<Cd> flat_matrix(ElementRecord* e, bool noise) {
    rf_sync_elements();
    const int n = e->nodes;
    std::vector<Cd> m(n * n, kZero);
    // A nested system keeps its port matrix in separate rows, a plain element in one block. If
    // there is no source matrix the result stays zero.
    if (rf_is_nested(e)) {
        RfSystem* rs = rf_sys(rf_nested(e));
        const ComplexMatrix* src = noise ? rs->Nred : rs->Yred;
        for (int i = 0; i < n && src && i < src->rows; ++i) std::memcpy(&m[i * n], src->crow(i), sizeof(Cd) * n);
    } else if (const Cd* src = noise ? e->noise : e->response) {
        std::memcpy(m.data(), src, sizeof(Cd) * n * n);
    }
    return m;
}

int pin_of(ElementRecord* e, const RfPin* pin) {
    for (int k = 0; k < e->nodes; ++k)
        if (rf_pin(e, k) == pin) return k;
    return -1;
}

ElementRecord* owner(SystemRecord* s, const RfPin* pin, int* k) {
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        // Elements without ports are skipped, and k is written only when an owner is found.
        if (!e->ports) continue;
        const int at = pin_of(e, pin);
        if (at >= 0) {
            *k = at;
            return e;
        }
    }
    return nullptr;
}

ComplexMatrix* copy_square(const ComplexMatrix* m, int size) {
    // size may exceed the source: the callers ask for one extra row and column and add onto them
    // unset, so they count on ma_mat_new returning zeros. The caller frees the copy.
    ComplexMatrix* c = ma_mat_new(size, size);
    for (int i = 0; i < m->rows; ++i) std::memcpy(c->crow(i), m->crow(i), sizeof(Cd) * m->cols);
    return c;
}

void add_terminations(SystemRecord* s, ComplexMatrix* y, ComplexMatrix* n, const Cd* z, int skip_a, int skip_b) {
    const double kt = 4 * rf_kboltz() * rf_var(EQ_TEMP) * rf_var(EQ_NBW);
    for (int i = 0; i < rf_sys(s)->p; ++i) {
        if (i == skip_a || i == skip_b) continue;
        // A zero impedance stands for no termination, not for a short circuit. Ports skip_a and
        // skip_b stay open because they become the two-port's ends; −1 skips nothing.
        if (z[i].re == 0 && z[i].im == 0) continue;
        Cd r;
        CRECIP(&z[i], &r);
        y->crow(i)[i] = y->crow(i)[i] + r;
        // Thermal noise of the termination, proportional to its conductance, so the noise matrix
        // matches the admittances just added.
        if (n) n->crow(i)[i].re += kt * r.re;
    }
}

// Moves the stamps of pin k of element e (port matrix p) from its node to the extra node x.
void detach_pin(SystemRecord* s, ComplexMatrix* m, ElementRecord* e, int k, const std::vector<Cd>& p, int x) {
    const int mm = e->nodes;
    const int idx = rf_node_index(s, rf_pin_node(e, k));
    for (int j = 0; j < mm; ++j) {
        if (j == k) continue;
        const int jdx = rf_node_index(s, rf_pin_node(e, j));
        // A negative index means the node has no row in the matrix, so there is nothing to move.
        if (jdx < 0) continue;
        const Cd kj = p[k * mm + j], jk = p[j * mm + k];
        if (jdx != idx) {
            // What leaves row and column idx returns in row and column x, so joining the two nodes
            // again would restore the original matrix.
            m->crow(idx)[jdx] = m->crow(idx)[jdx] - kj;
            m->crow(jdx)[idx] = m->crow(jdx)[idx] - jk;
            m->crow(x)[jdx] = m->crow(x)[jdx] + kj;
            m->crow(jdx)[x] = m->crow(jdx)[x] + jk;
        } else {
            m->crow(x)[idx] = m->crow(x)[idx] + kj;
            m->crow(idx)[x] = m->crow(idx)[x] + jk;
        }
    }
    m->crow(idx)[idx] = m->crow(idx)[idx] - p[k * mm + k];
    m->crow(x)[x] = m->crow(x)[x] + p[k * mm + k];
}

void to_front(ComplexMatrix* a, ComplexMatrix* b, int from0, int from1) {
    auto exchange = [&](int u, int v) {
        for (ComplexMatrix* m : {a, b}) {
            if (!m) continue;
            ma_swap_rows(m, u, v);
            ma_swap_cols(m, u, v);
        }
    };
    // Rows and columns swap together, in both matrices, to keep each port's entries matched. For
    // ports 2 and 0, the first swap puts A at 0 and B at 2, and the second brings B to 1.
    exchange(from0, 0);
    if (from1 == 0) from1 = from0;  // port B stood where port A came from
    if (from1 != 1) exchange(from1, 1);
}

void reduce_to_two(ComplexMatrix* y, ComplexMatrix* n, Cd* y2, Cd* n2) {
    ComplexMatrix* ry = y;
    ComplexMatrix* rn = n;
    ComplexMatrix* x = nullptr;
    if (y->rows > 2) {
        ry = ma_mat_new(2, 2);
        x = ma_mat_new(2, y->rows - 2);
        // Fills x, which ma_reduce_noise needs to carry the noise of the removed nodes to the two
        // ports, so this call has to come first.
        ma_reduce_ports(y, ry, x);
        if (n) {
            rn = ma_mat_new(2, 2);
            ma_reduce_noise(n, rn, x);
        }
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            y2[2 * r + c] = ry->crow(r)[c];
            if (n && n2) n2[2 * r + c] = rn->crow(r)[c];
        }
    // Without a reduction ry and rn are the caller's own matrices and must not be freed here.
    if (x) {
        ma_mat_free(x);
        ma_mat_free(ry);
        if (n) ma_mat_free(rn);
    }
}

Cd impedance_into(SystemRecord* s, ElementRecord* e, int k) {
    RfPin* pin = rf_pin(e, k);
    // A pin may already carry its stored impedances; the matrix solution is run only when the flag
    // is not set.
    if (pin->flags & RFP_STORED_Z) return pin->z_element;
    return rf_pin_impedance(s, e, k, 0, 0, 1);
}

Cd impedance_presented(SystemRecord* s, ElementRecord* e, int k) {
    RfPin* pin = rf_pin(e, k);
    if (pin->flags & RFP_STORED_Z) return pin->z_network;
    return rf_pin_impedance(s, e, k, 0, 0, 0);
}

// The pin of e on node number b (its last one there).
int pin_on(ElementRecord* e, int number) {
    int at = -1;
    for (int k = 0; k < e->nodes; ++k) {
        NodeRecord* n = rf_pin_node(e, k);
        if (n && n->number == number) at = k;
    }
    return at;
}

// The load impedance of a cascade ending at stage (a2, b2).
Cd load_of(SystemRecord* s, int a2, int b2) {
    ElementRecord* e = rf_find_stage(s, a2, b2);
    if (!e) return Cd{rf_var(EQ_RN), 0};
    const int k = pin_on(e, b2);
    return k < 0 ? Cd{rf_var(EQ_RN), 0} : impedance_presented(s, e, k);
}

}  // namespace

Cd* rf_totals_matrix(ElementRecord* e) {
    const int n = e->nodes;
    // The caller owns the returned block and releases it with free; null means no memory or a
    // refused conversion.
    auto* m = static_cast<Cd*>(eng_calloc(n * n, sizeof(Cd)));
    if (!m) return nullptr;
    const std::vector<Cd> y = flat_matrix(e, false);
    std::memcpy(m, y.data(), sizeof(Cd) * n * n);
    const std::vector<Cd> z = refs(n);
    if (ma_convert(n, NPK_Y, NPK_S, m, m, z.data())) return m;
    std::free(m);  // the refusal was reported
    return nullptr;
}

double rf_totals_noise(ElementRecord* e, int i, int j) {
    const int n = e->nodes;
    const std::vector<Cd> y = flat_matrix(e, false), c = flat_matrix(e, true), z = refs(n);
    // i and j count ports from 1, the library call from 0.
    return ma_noise_factor(y.data(), c.data(), z.data(), i - 1, j - 1, n);
}

ElementRecord* rf_find_stage(SystemRecord* s, int a, int b) {
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        int count = 0;
        for (int k = 0; k < e->nodes; ++k) {
            NodeRecord* n = rf_pin_node(e, k);
            if (n && (n->number == a || n->number == b)) ++count;
        }
        // Needs exactly two pins on the named nodes, so an element with three there is passed
        // over. rf_stage_pin asks instead for at least one pin on each node.
        if (count == 2) return e;
    }
    return nullptr;
}

RfPin* rf_stage_pin(SystemRecord* s, int a, int b, int first) {
    if (a == b) return nullptr;
    for (int i = 0; i < s->nrf; ++i) {
        ElementRecord* e = s->rf[i];
        int pa = -1, pb = -1;
        for (int k = 0; k < e->nodes; ++k) {
            NodeRecord* n = rf_pin_node(e, k);
            if (!n) continue;
            if (n->number == a && pa < 0) pa = k;
            if (n->number == b && pb < 0) pb = k;
        }
        if (pa >= 0 && pb >= 0) return rf_pin(e, first ? pa : pb);
    }
    return nullptr;
}

Cd rf_pin_impedance(SystemRecord* s, ElementRecord* e, int k, int, int, int side) {
    RfSystem* rs = rf_sys(s);
    NodeRecord* node = rf_pin_node(e, k);
    if (!node) return kZero;
    // With nothing else connected to a load node, the network seen from the pin is just the
    // termination, and no solution is needed.
    if (rf_is_load(node) && node->nconn == 1 && side == 0) return rf_terminal(node)->termination;
    const int n = s->nnodes, idx = rf_node_index(s, node);
    rf_sync_matrices(s);
    ComplexMatrix* m = copy_square(rs->Y, n + 1);
    // Splits the pin from its node: index idx keeps the rest of the network and index n holds the
    // element's side. side picks which of the two is measured.
    detach_pin(s, m, e, k, flat_matrix(e, false), n);
    for (int i = 0; i < rs->p; ++i) {
        const Cd z = rf_terminal(s->node_records[i])->termination;
        if (z.re == 0 && z.im == 0) continue;
        Cd r;
        CRECIP(&z, &r);
        m->crow(i)[i] = m->crow(i)[i] + r;
    }
    const int at = side == 0 ? idx : n;
    ComplexVector* j = ma_vec_new(n + 1);
    // A unit current into the chosen node makes the voltage solved there equal to the impedance.
    j->c()[at] = {1, 0};
    IndexVector* perm = ma_ivec_new(n + 1);
    ma_lu_decompose(m, perm);
    ComplexVector* v = ma_lu_solve(m, perm, j);
    const Cd z = v->c()[at];
    ma_vec_free(v);
    ma_vec_free(perm);
    ma_vec_free(j);
    ma_mat_free(m);
    return z;
}

void rf_cascade_twoport(SystemRecord* s, RfPin* in, RfPin* out, Cd* y2, Cd* n2, int, int, int noise, const Cd* z) {
    // Every path leaves a defined result.
    for (int i = 0; i < 4; ++i) {
        y2[i] = kZero;
        if (n2) n2[i] = kZero;
    }
    int kin = -1, kout = -1;
    ElementRecord* ein = in ? owner(s, in, &kin) : nullptr;
    ElementRecord* eout = out ? owner(s, out, &kout) : nullptr;
    // Leaves the zeros set above, so a pin that is null or has no owner shows up as an all-zero
    // matrix.
    if (!ein || !eout) return;
    NodeRecord* a = in->node;
    NodeRecord* b = out->node;
    if (!a || !b || !rf_is_port(a)) return;
    RfSystem* rs = rf_sys(s);
    const int ia = rf_node_index(s, a), ib = rf_node_index(s, b);
    noise = noise && n2;
    // Both ends are ports, so the matrix already reduced to ports will do; the other ports only
    // need their terminations.
    if (rf_is_port(b)) {
        const int p = rs->p;
        ComplexMatrix* y = copy_square(rs->Yred, p);
        ComplexMatrix* n = noise ? copy_square(rs->Nred, p) : nullptr;
        add_terminations(s, y, n, z, ia, ib);
        to_front(y, n, ia, ib);
        reduce_to_two(y, n, y2, n2);
        ma_mat_free(y);
        if (n) ma_mat_free(n);
        return;
    }
    const int nn = s->nnodes;
    rf_sync_matrices(s);
    ComplexMatrix* y = copy_square(rs->Y, nn + 1);
    ComplexMatrix* n = noise ? copy_square(rs->Nn, nn + 1) : nullptr;
    add_terminations(s, y, n, z, ia, -1);
    // Cuts the output pin loose, so that what follows the last stage no longer loads it. The noise
    // matrix needs the same cut with the element's own noise stamps.
    detach_pin(s, y, eout, kout, flat_matrix(eout, false), nn);
    if (n) detach_pin(s, n, eout, kout, flat_matrix(eout, true), nn);
    // Has to follow the terminations and the split, which address rows by their original node
    // index.
    to_front(y, n, ia, nn);
    reduce_to_two(y, n, y2, n2);
    ma_mat_free(y);
    if (n) ma_mat_free(n);
}

Cd* rf_cascade_sparams(SystemRecord* s, int a1, int b1, int a2, int b2) {
    auto* out = static_cast<Cd*>(eng_calloc(4, sizeof(Cd)));
    if (!out) return nullptr;
    const double rsrc = rf_var(EQ_RS);
    // The cascade ends where it starts, so only the mismatch between the source and the first
    // stage is left. A stage input of 100 ohms on a 50 ohm source gives g = 50/150 = 0.33; without
    // a stage z equals the source and g is 0.
    if (a1 == b2) {
        ElementRecord* e = rf_find_stage(s, a1, b1);
        const int k = e ? pin_on(e, a1) : -1;
        const Cd z = k >= 0 ? impedance_into(s, e, k) : Cd{rsrc, 0};
        const Cd num = z - Cd{rsrc, 0}, den = z + Cd{rsrc, 0};
        Cd g;
        CDIVX(&num, &den, &g);
        out[0] = g;
        out[1] = out[2] = {1, 0};
        out[3] = -g;
        return out;
    }
    RfPin* in = rf_stage_pin(s, a1, b1, 1);
    RfPin* outp = rf_stage_pin(s, a2, b2, 0);
    const std::vector<Cd> z = refs(rf_sys(s)->p);
    rf_cascade_twoport(s, in, outp, out, nullptr, 0, 0, 0, z.data());
    // The input is referred to the source resistance, the output to the load the last stage really
    // sees.
    const Cd zr[2] = {{rsrc, 0}, load_of(s, a2, b2)};
    if (ma_convert(2, NPK_Y, NPK_S, out, out, zr)) return out;
    std::free(out);  // the refusal was reported
    return nullptr;
}

double rf_cascade_noise_factor(SystemRecord* s, int a1, int b1, int a2, int b2) {
    // An empty cascade adds no noise; the factor is linear, not in decibels.
    if (a1 == b2) return 1.0;
    Cd y2[4], n2[4];
    const std::vector<Cd> z = refs(rf_sys(s)->p);
    rf_cascade_twoport(s, rf_stage_pin(s, a1, b1, 1), rf_stage_pin(s, a2, b2, 0), y2, n2, 0, 0, 1, z.data());
    const Cd zr[2] = {{rf_var(EQ_RS), 0}, load_of(s, a2, b2)};
    return ma_noise_factor(y2, n2, zr, 0, 1, 2);
}

double rf_stage_power(SystemRecord* s, int a1, int b1, int a2, int b2) {
    NodeRecord* node = nullptr;
    Cd z = kZero;
    // An empty cascade reports the power entering the first stage, any other the power its last
    // stage delivers. 2e38 marks a result that cannot be computed.
    if (a1 == b2) {
        ElementRecord* e = rf_find_stage(s, a1, b1);
        if (!e) return 2e38;
        const int k = vh_node_position(e, a1);
        node = rf_pin_node(e, k);
        z = impedance_into(s, e, k);
    } else {
        ElementRecord* e = rf_find_stage(s, a2, b2);
        const int k = e ? pin_on(e, b2) : -1;
        if (k < 0) return 2e38;
        node = rf_pin_node(e, k);
        z = impedance_presented(s, e, k);
    }
    // Also keeps a zero impedance out of the division below. With |V|^2 = 1 and Z = 50 the result
    // is 50/2500 = 0.02.
    if (!node || z.re <= 0) return 2e38;
    // The power into Z from the voltage across it: |V|^2 Re(Z) / |Z|^2.
    return cabsq(rf_terminal(node)->voltage) * z.re / cabsq(z);
}
