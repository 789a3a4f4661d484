// Noise factor between two ports of a multi-port and the noise a solved system delivers into a
// load port.
#include <cmath>
#include <cstring>
#include <vector>

#include "rfmodel.h"
#include "rfnet.h"
#include "twoport.h"

namespace {
// Copies row by row through crow, so nothing is assumed about how the matrix lays out its rows;
// the caller frees the result.
ComplexMatrix* from_flat(const Cd* v, int n) {
    ComplexMatrix* m = ma_mat_new(n, n);
    for (int i = 0; i < n; ++i) std::memcpy(m->crow(i), v + i * n, sizeof(Cd) * n);
    return m;
}

// Noise-current correlation per siemens, 4kTB; multiply by a conductance to get its thermal noise.
double thermal() { return 4 * rf_kboltz() * rf_var(EQ_TEMP) * rf_var(EQ_NBW); }

// Port nodes are numbered first, so for i below p this is also the node of row i of Yred and Nred.
NodeRecord* node_at(SystemRecord* s, int i) { return s->node_records[i]; }
}  // namespace

void ma_swap_rows(ComplexMatrix* m, int a, int b) {
    if (a == b) return;
    for (int j = 0; j < m->cols; ++j) std::swap(m->crow(a)[j], m->crow(b)[j]);
}

void ma_swap_cols(ComplexMatrix* m, int a, int b) {
    if (a == b) return;
    for (int i = 0; i < m->rows; ++i) std::swap(m->crow(i)[a], m->crow(i)[b]);
}

// Reduces the network to a two-port from i to j, then refers its noise currents to the input. The
// termination of port j does not enter the result.
double ma_noise_factor(const Cd* y, const Cd* n, const Cd* z, int i, int j, int ports) {
    if (ports < 2) return 1.0;
    Cd y2[4], n2[4];
    // Ports already in order need no work; a two-port read backwards (i = 1, j = 0) takes the
    // general path for its exchange.
    if (ports == 2 && i <= j) {
        std::memcpy(y2, y, sizeof y2);
        std::memcpy(n2, n, sizeof n2);
    } else {
        ComplexMatrix* a = from_flat(y, ports);
        ComplexMatrix* b = from_flat(n, ports);
        for (int k = 0; k < ports; ++k) {
            if (k == i || k == j) continue;
            // The remaining ports are loaded, and their terminations' thermal noise added, before
            // the reduction eliminates them.
            a->crow(k)[k].re += 1.0 / z[k].re;
            b->crow(k)[k].re += thermal() / z[k].re;
        }
        // Port i first, port j second.
        std::vector<int> at(ports);
        for (int k = 0; k < ports; ++k) at[k] = k;
        auto exchange = [&](int u, int v) {
            ma_swap_rows(a, u, v);
            ma_swap_cols(a, u, v);
            ma_swap_rows(b, u, v);
            ma_swap_cols(b, u, v);
            std::swap(at[u], at[v]);
        };
        exchange(i, 0);
        // The first exchange may have moved port j, so it is looked up again. With three ports, i
        // = 2 and j = 0, at becomes {2, 1, 0}, pj is 2, and the second exchange gives {2, 0, 1}.
        int pj = 0;
        for (int k = 0; k < ports; ++k)
            if (at[k] == j) pj = k;
        if (pj != 1) exchange(pj, 1);
        ComplexMatrix* ra = a;
        ComplexMatrix* rb = b;
        if (ports > 2) {
            ra = ma_mat_new(2, 2);
            rb = ma_mat_new(2, 2);
            ComplexMatrix* x = ma_mat_new(2, ports - 2);
            // This must precede the noise reduction, which takes the x filled here.
            ma_reduce_ports(a, ra, x);
            ma_reduce_noise(b, rb, x);
            ma_mat_free(x);
        }
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                y2[2 * r + c] = ra->crow(r)[c];
                n2[2 * r + c] = rb->crow(r)[c];
            }
        // With two ports ra and rb alias a and b, and freeing both pairs would free them twice.
        if (ra != a) ma_mat_free(ra), ma_mat_free(rb);
        ma_mat_free(a);
        ma_mat_free(b);
    }
    const Cd zs = z[i];
    if (zs.re == 0 && zs.im == 0) return 1e30;
    Cd ys;
    CRECIP(&zs, &ys);
    // Without transfer from i to j no finite factor exists, and the division below would fail.
    if (y2[2].re == 0 && y2[2].im == 0) return 1e30;
    const Cd num = y2[0] + ys;
    Cd q;
    CDIVX(&num, &y2[2], &q);
    const Cd qn = q * n2[2];
    // q carries the output noise current back to the input. With y11 = 0, ys = 0.02, y21 = 0.1, q
    // is 0.2; output noise of thermal() * 0.01 alone then gives 1 + 0.04 * 0.01 / 0.02 = 1.02.
    double f = 1 + (n2[0].re + cabsq(q) * n2[3].re - 2 * qn.re) / (thermal() * ys.re);
    return f < 1.0 ? 1.0 : f;
}

// Both nodes must be ports of s, since their indices address vectors of length p.
double rf_transducer_gain(NodeRecord* source, NodeRecord* load, SystemRecord* s) {
    RfSystem* rs = rf_sys(s);
    const int p = rs->p;
    const int si = rf_node_index(s, source), li = rf_node_index(s, load);
    ComplexVector* j = ma_vec_new(p);
    // This current makes the source's available power 1, so |V|^2 / R at the load is the gain
    // itself: for 50 ohms, 0.08 * 50 / 4 = 1.
    j->c()[si] = {std::sqrt(4.0 / rf_terminal(source)->termination.re), 0};
    ComplexMatrix* w = ma_mat_new(p, p);
    // The termination loading and the decomposition work on a copy, leaving Yred intact for later
    // calls.
    ma_mat_copy(w, rs->Yred);
    for (int i = 0; i < p; ++i) {
        const Cd z = rf_terminal(node_at(s, i))->termination;
        // A zero termination adds no admittance, so that port stays open.
        if (z.re == 0 && z.im == 0) continue;
        Cd r;
        CRECIP(&z, &r);
        w->crow(i)[i] = w->crow(i)[i] + r;
    }
    IndexVector* perm = ma_ivec_new(p);
    ma_lu_decompose(w, perm);
    ComplexVector* v = ma_lu_solve(w, perm, j);
    double g = cabsq(v->c()[li]) / rf_terminal(load)->termination.re;
    if (g > 1e20) g = 1.0;
    ma_vec_free(v);
    ma_vec_free(perm);
    ma_vec_free(j);
    ma_mat_free(w);
    return g;
}

// Sums F * G * kT over the source ports; Yred, Nred and the terminations must belong to the same
// solved point.
double rf_output_noise(NodeRecord* load, SystemRecord* s) {
    RfSystem* rs = rf_sys(s);
    const int p = rs->p;
    std::vector<Cd> y(p * p), n(p * p), z(p);
    for (int i = 0; i < p; ++i) {
        std::memcpy(&y[i * p], rs->Yred->crow(i), sizeof(Cd) * p);
        std::memcpy(&n[i * p], rs->Nred->crow(i), sizeof(Cd) * p);
        z[i] = rf_terminal(node_at(s, i))->termination;
    }
    const int li = rf_node_index(s, load);
    const bool all_marked = [&] {
        for (int i = 0; i < s->nrf; ++i)
            if (!(s->rf[i]->flags & EF_PROBE)) return false;
        return true;
    }();
    double sum = 0;
    for (int i = 0; i < p; ++i) {
        NodeRecord* src = node_at(s, i);
        if (!rf_is_source(src)) continue;
        const double g = rf_transducer_gain(src, load, s);
        double f = ma_noise_factor(y.data(), n.data(), z.data(), i, li, p);
        const ElementRecord* first = src->nconn > 0 ? src->conn[0].element : nullptr;
        // Subtracting 1 drops the source's own thermal noise and keeps the network's contribution.
        if ((first && first->id == 1004) || all_marked) f -= 1;
        double term = f * g * rf_kboltz() * rf_var(EQ_TEMP);
        if (load->flags & RFN_CHANNEL_LOAD) {
            const Cd zo = z[li];
            const double rs_ = rf_var(EQ_RS);
            const Cd num = zo + Cd{rs_, 0};
            Cd r;
            CDIVX(&num, &zo, &r);
            // Undoes the divider between RS and zo and restates the noise as power available from
            // RS. With zo = RS = 50 the factor is 4 * 50 / 200 = 1.
            term *= cabsq(r) * zo.re / (4 * rs_);
        }
        sum += term;
    }
    return sum;
}

// Takes a as the voltage across z, recovers the open-circuit voltage behind zs and returns its
// available power; a = 1 with both at 50 ohms gives 4 / 200 = 0.02.
double ma_noise_ratio(Cd a, Cd zs, Cd z) {
    Cd p = a * (zs + z);
    if (z.re == 0 && z.im == 0) return 1e30;
    Cd q;
    CDIVX(&p, &z, &q);
    if (zs.re == 0) return 1e30;
    return cabsq(q) / (4 * zs.re);
}
