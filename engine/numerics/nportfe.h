#pragma once
// Front door for changes of representation of element port and noise matrices. Port matrices
// are contiguous row-major n x n arrays; reference impedances one per port.
#include "cnum.h"
#include "twoport.h"

enum NportKind : int {
    NPK_S = 1,
    NPK_Y = 2,
    NPK_Z = 3,
    NPK_ABCD = 4,
    NPK_SIMPLE_Z = 5,  // one series impedance in, 2x2 out
    NPK_SIMPLE_Y = 6,  // one series admittance in, 2x2 out
};

// 1 converted, 0 refused or failed (the refusals report a "ma:" message).
[[nodiscard]] int ma_convert(int n, int from, int to, const Cd* in, Cd* out, const Cd* zref);
// The two-port conversions ma_convert makes in closed form: S to Y and Y to S against one real
// reference z0 > 0 at both ports, and ABCD to Y (z0 unused). 1 when made; 0 for another pair or
// where the closed form does not apply, which ma_convert takes the general way. Reports nothing.
[[nodiscard]] int ma_convert_two_port(int from, int to, const Cd* in, Cd* out, double z0);
// The two-port admittance of a series impedance (NPK_SIMPLE_Z) or admittance (NPK_SIMPLE_Y) v, as
// ma_convert makes it.
inline void ma_simple_to_y(int from, Cd v, Cd* out) {
    const Cd y = from == NPK_SIMPLE_Z ? crecip(v) : v;
    out[0] = out[3] = y;
    out[1] = out[2] = -y;
}
[[nodiscard]] int ma_convert_abcd_y(int n, int from, int to, const Cd* y, const Cd* kin, Cd* kout);
// Noise correlation of a passive element; the S and ABCD targets write the packed
// four-double form {C11, Re C12, Im C12, C22} at the start of k.
[[nodiscard]] int ma_passive_noise(int n, int from, int to, const Cd* p, Cd* k, const Cd* zref);
// Entry (i, j) of Y + Y^H from y(i, j) and y(j, i).
inline Cd ma_noise_passive_entry(Cd yij, Cd yji) { return yij + conj(yji); }
// Y + Y^H, a pair of entries at a time so that k may be y itself; no work matrices, since every
// element of a noisy sweep comes here at every point.
inline void ma_noise_passive_y(int n, const Cd* y, Cd* k) {
    for (int i = 0; i < n; ++i) {
        k[i * n + i] = ma_noise_passive_entry(y[i * n + i], y[i * n + i]);
        for (int j = i + 1; j < n; ++j) {
            const Cd a = y[i * n + j], b = y[j * n + i];
            k[i * n + j] = ma_noise_passive_entry(a, b);
            k[j * n + i] = ma_noise_passive_entry(b, a);
        }
    }
}
// direction 1: work (column-major, leading dimension ld) from a (row-major); 0: the reverse.
void ma_copy_colmajor(Cd* a, Cd* work, int n, int ld, int direction);
