#!/usr/bin/python3
"""Peers of bench/RfSweep.cpp: the same two networks swept over 10 001 points with scikit-rf (its
results stay in memory), and equivalent lumped circuits with ngspice's AC analysis, once with
its vectors kept in memory (its batch mode's default with a control block) and once with them
also written to a binary raw file, as the engine writes its results file. Prints "skrf_chain N"
lines (points per second) for the benchmark to read. Run through bench/RfSweep.sh, which
installs the peers."""
import os
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

warnings.filterwarnings("ignore")
# Debian's scikit-rf 0.15 still uses aliases that numpy 1.24 removed.
for _alias, _type in (("complex", complex), ("float", float), ("int", int)):
    if not hasattr(np, _alias):
        setattr(np, _alias, _type)
import skrf  # noqa: E402

POINTS, F0, F1 = 10001, 0.1e9, 3.0e9
Z0 = 50.0


def two_port(freq, s11, s21, s22, s12=None):
    n = len(freq.f)
    s = np.zeros((n, 2, 2), complex)
    s[:, 0, 0], s[:, 1, 0], s[:, 1, 1] = s11, s21, s22
    s[:, 0, 1] = s21 if s12 is None else s12
    return skrf.Network(frequency=freq, s=s, z0=Z0)


def rho(v):
    return (v - 1) / (v + 1)


def lowpass(freq, n=3, fc=5e9):
    # The doubly terminated Butterworth ladder (3 dB edge), shunt element first, as a chain matrix.
    att = 10 ** 0.3
    scale = (att - 1) ** (1 / (2 * n))
    x = freq.f / fc
    a = np.ones(len(x), complex)
    b = np.zeros(len(x), complex)
    c = np.zeros(len(x), complex)
    d = np.ones(len(x), complex)
    for k in range(1, n + 1):
        g = 2 * np.sin((2 * k - 1) * np.pi / (2 * n)) * scale
        v = 1j * x * g * (Z0 if k % 2 == 0 else 1 / Z0)
        if k % 2:  # shunt admittance
            a, b, c, d = a + b * v, b, c + d * v, d
        else:  # series impedance
            a, b, c, d = a, a * v + b, c, c * v + d
    den = a + b / Z0 + c * Z0 + d
    s11 = (a + b / Z0 - c * Z0 - d) / den
    s21 = 2 / den
    s22 = (-a + b / Z0 - c * Z0 + d) / den
    return two_port(freq, s11, s21, s22, 2 * (a * d - b * c) / den)


def stage(freq, k):
    kind = k % 5
    if kind == 0:
        return two_port(freq, rho(1.2), np.sqrt(10 ** -0.1), 0)
    if kind == 1:
        return two_port(freq, 0, np.exp(-2j * np.pi * freq.f * 0.1e-9), 0)
    if kind == 2:
        return lowpass(freq)
    if kind == 3:
        return two_port(freq, 0, np.exp(1j * np.radians(10)), 0)
    return two_port(freq, 0, np.sqrt(10 ** -0.05), rho(1.1))


H = 0.70794579


def three_port(freq, s):
    return skrf.Network(frequency=freq, s=np.repeat(np.asarray(s, complex)[None], len(freq.f), 0), z0=Z0)


def skrf_chain():
    freq = skrf.Frequency(F0, F1, POINTS, unit="hz")
    net = stage(freq, 0)
    for k in range(1, 20):
        net = net ** stage(freq, k)
    return net


def skrf_branched():
    freq = skrf.Frequency(F0, F1, POINTS, unit="hz")
    k = 0
    branches = []
    for _ in range(8):
        b = stage(freq, k)
        k += 1
        for _ in range(10):
            b = b ** stage(freq, k)
            k += 1
        branches.append(b)
    split = three_port(freq, [[0, H, H], [H, 0, 0], [H, 0, 0]])
    comb = three_port(freq, [[0, 0, H], [0, 0, H], [H, H, 0]])
    # Each branch between a split and a combine output: pairs of branches join into two-ports.
    level = []
    for i in range(0, 8, 2):
        n = skrf.connect(split, 1, branches[i], 0)      # ports: in, split out 2, branch out
        n = skrf.connect(n, 1, branches[i + 1], 0)      # ports: in, branch a out, branch b out
        n = skrf.connect(n, 1, comb, 0)                 # ports: in, b out, comb in 2, comb out
        n = skrf.innerconnect(n, 1, 2)
        level.append(n)
    while len(level) > 1:
        nxt = []
        for i in range(0, len(level), 2):
            n = skrf.connect(split, 1, level[i], 0)
            n = skrf.connect(n, 1, level[i + 1], 0)
            n = skrf.connect(n, 1, comb, 0)
            n = skrf.innerconnect(n, 1, 2)
            nxt.append(n)
        level = nxt
    return level[0]


def timed(fn, repeat=3):
    best = 1e30
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return POINTS / best


# ngspice: the lumped equivalents, a section per two-port.
def spice_stage(k, a, b, nid):
    kind = k % 5
    m = f"m{nid}"
    if kind in (0, 4):  # resistive pi pad
        return f"Ra{nid} {a} 0 870\nRb{nid} {a} {b} 5.8\nRc{nid} {b} 0 870\n"
    if kind == 1:  # delay as an LC T section
        return f"La{nid} {a} {m} 2.5n\nCa{nid} {m} 0 2p\nLb{nid} {m} {b} 2.5n\n"
    if kind == 2:  # third-order low-pass
        return f"Ca{nid} {a} 0 0.64p\nLa{nid} {a} {b} 3.2n\nCb{nid} {b} 0 0.64p\n"
    return f"Ca{nid} {a} {m} 10p\nLa{nid} {m} {b} 0.8n\n"


def analysis(points, raw=None):
    # Run from a control block, so that batch mode sweeps without printing the vectors; with
    # raw, every vector of the sweep then goes to that file (binary, ngspice's default).
    write = f"write {raw}\n" if raw else ""
    return f".control\nac lin {points} {F0} {F1}\n{write}.endc\n.end\n"


def spice_chain(points, raw=None):
    t = "chain\nVs in 0 AC 1\nRs in 1 50\n"
    for k in range(20):
        t += spice_stage(k, k + 1, k + 2, k)
    return t + "Rl 21 0 50\n" + analysis(points, raw)


def spice_branched(points, raw=None):
    t = ["branched\nVs in 0 AC 1\nRs in 1 50\n"]
    nxt, nid = [2], [0]

    def new():
        nxt[0] += 1
        return nxt[0] - 1

    def splitter(a):
        s, o1, o2 = new(), new(), new()
        nid[0] += 1
        t.append(f"Rs{nid[0]}a {a} {s} 16.7\nRs{nid[0]}b {s} {o1} 16.7\nRs{nid[0]}c {s} {o2} 16.7\n")
        return o1, o2

    level = [1]
    for _ in range(3):
        level = [o for n in level for o in splitter(n)]
    ends, k = [], 0
    for n in level:
        a = n
        for _ in range(11):
            b = new()
            t.append(spice_stage(k, a, b, f"s{k}"))
            a, k = b, k + 1
        ends.append(a)
    while len(ends) > 1:
        out = []
        for i in range(0, len(ends), 2):
            s, o = new(), new()
            nid[0] += 1
            t.append(f"Rc{nid[0]}a {ends[i]} {s} 16.7\nRc{nid[0]}b {ends[i+1]} {s} 16.7\nRc{nid[0]}c {s} {o} 16.7\n")
            out.append(o)
        ends = out
    t.append(f"Rl {ends[0]} 0 50\n" + analysis(points, raw))
    return "".join(t)


def ngspice_rate(make, raw=False):
    with tempfile.TemporaryDirectory(dir=os.environ.get("BRV_BENCH_DIR")) as d:
        def run(points):
            p = os.path.join(d, f"c{points}.cir")
            out = os.path.join(d, f"c{points}.raw") if raw else None
            with open(p, "w") as f:
                f.write(make(points, out))
            best = 1e30
            for _ in range(3):
                t0 = time.perf_counter()
                done = subprocess.run(["ngspice", "-b", p], capture_output=True, text=True)
                # Batch mode ends a control block without a status of its own: the analysis's
                # row count tells that it ran.
                if f"No. of Data Rows : {points}" not in done.stdout or (out and not os.path.getsize(out)):
                    raise RuntimeError("ngspice did not sweep:\n" + done.stdout + done.stderr)
                best = min(best, time.perf_counter() - t0)
            return best
        # The analysis alone: start-up and parsing measured on a one-point run and taken off.
        return (POINTS - 1) / max(run(POINTS) - run(1), 1e-9)


def main():
    out = sys.stdout
    out.write(f"skrf_chain {timed(skrf_chain):.1f}\n")
    out.write(f"skrf_branched {timed(skrf_branched):.1f}\n")
    out.write(f"ngspice_chain {ngspice_rate(spice_chain):.1f}\n")
    out.write(f"ngspice_branched {ngspice_rate(spice_branched):.1f}\n")
    out.write(f"ngspice_raw_chain {ngspice_rate(spice_chain, True):.1f}\n")
    out.write(f"ngspice_raw_branched {ngspice_rate(spice_branched, True):.1f}\n")


if __name__ == "__main__":
    main()
