#!/usr/bin/python3
"""Reference values for the RF numerics tests, made with independent peers.

Run with Debian's python3 (python3-scikit-rf, python3-scipy, python3-numpy):
    /usr/bin/python3 engine/numerics/tests/make_fixtures.py
The files land in engine/numerics/tests/data/ and are committed, so the tests need no peer.

Format: one record per line, "<tag> <values...>"; complex values as re im pairs,
matrices row-major.
"""
import os
import warnings

import numpy as np
from scipy import special

warnings.filterwarnings("ignore")
# Debian's scikit-rf 0.15 still uses aliases that numpy 1.24 removed.
for _alias, _type in (("complex", complex), ("float", float), ("int", int)):
    if not hasattr(np, _alias):
        setattr(np, _alias, _type)
import skrf.network as rn  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
rng = np.random.default_rng(20240611)


def cplx(values):
    v = np.asarray(values, dtype=complex).ravel()
    return " ".join(f"{x.real:.17g} {x.imag:.17g}" for x in v)


def real(values):
    return " ".join(f"{x:.17g}" for x in np.asarray(values, dtype=float).ravel())


def random_s(n):
    # A passive-looking random S matrix: spectral norm kept below 1.
    a = rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))
    return 0.8 * a / np.linalg.norm(a, 2)


def references(n, kind):
    if kind == "r50":
        return np.full(n, 50.0 + 0j)
    if kind == "real":
        return rng.uniform(20.0, 90.0, n) + 0j
    return rng.uniform(20.0, 90.0, n) + 1j * rng.uniform(-40.0, 40.0, n)


def nport_cases():
    lines = []
    for n in (1, 2, 3, 4, 20):
        for kind in ("r50", "real", "complex"):
            z0 = references(n, kind)
            s = random_s(n)
            z = rn.s2z(s[None], z0, s_def="power")[0]
            y = rn.s2y(s[None], z0, s_def="power")[0]
            lines.append(f"case {n} {kind}")
            lines.append("z0 " + cplx(z0))
            lines.append("S " + cplx(s))
            lines.append("Y " + cplx(y))
            lines.append("Z " + cplx(z))
            if n == 2:
                abcd = rn.z2a(z[None])[0]
                h = rn.z2h(z[None])[0]
                lines.append("A " + cplx(abcd))
                lines.append("H " + cplx(h))
                lines.append("G " + cplx(np.linalg.inv(h)))
            lines.append("end")
    return lines


def renorm_cases():
    lines = []
    for n in (1, 2, 3, 5):
        z_new = rng.uniform(20.0, 90.0, n) + 1j * rng.uniform(-40.0, 40.0, n)
        s = random_s(n)
        s_new = rn.renormalize_s(s[None], np.full(n, 50.0), z_new, s_def="power")[0]
        lines += [f"case {n} renorm", "z0 " + cplx(z_new), "S " + cplx(s), "R " + cplx(s_new), "end"]
    return lines


def fft_cases():
    lines = []
    for n in (1, 2, 4, 8, 64, 1024):
        x = rng.normal(size=n) + 1j * rng.normal(size=n)
        lines += [f"fft {n}", "x " + cplx(x), "F " + cplx(np.fft.fft(x)),
                  "I " + cplx(np.fft.ifft(x) * n), "end"]
    return lines


def lu_cases():
    lines = []
    for n in (1, 2, 3, 5, 8, 20):
        a = rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))
        b = rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))
        lines += [f"lu {n}", "A " + cplx(a), "B " + cplx(b), "X " + cplx(np.linalg.solve(a, b)),
                  "V " + cplx(np.linalg.inv(a)), "end"]
    return lines


def stability_cases():
    lines = []
    for _ in range(12):
        s = (rng.normal(size=(2, 2)) + 1j * rng.normal(size=(2, 2))) * 0.6
        s11, s12, s21, s22 = s.ravel()
        d = s11 * s22 - s12 * s21
        k = (1 - abs(s11) ** 2 - abs(s22) ** 2 + abs(d) ** 2) / (2 * abs(s12 * s21))
        lines.append("stabk " + cplx(s) + " " + real([k]))
    for _ in range(8):
        g = complex(rng.normal() * 0.5, rng.normal() * 0.5)
        lines.append("vswr " + cplx([g]) + " " + real([(1 + abs(g)) / (1 - abs(g))]))
    return lines


def elliptic_cases():
    lines = []
    for k in (0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 0.999, 0.9999, 0.99999, 0.999995):
        kf = float(np.float32(k))
        lines.append("ellipk " + real([kf, special.ellipk(kf * kf)]))
    for u in (-2.0, -0.3, 0.0, 0.4, 1.0, 2.5, 7.0):
        for k in (0.0, 0.2, 0.6, 0.9, 0.999, 1.0):
            uf, kf = float(np.float32(u)), float(np.float32(k))
            sn = special.ellipj(uf, kf * kf)[0]
            lines.append("jacsn " + real([uf, kf, sn]))
    return lines


def write(name, lines):
    with open(os.path.join(OUT, name), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("nport_cases.txt", nport_cases())
    write("renorm_cases.txt", renorm_cases())
    write("fft_cases.txt", fft_cases())
    write("lu_cases.txt", lu_cases())
    write("scalar_cases.txt", stability_cases() + elliptic_cases())
