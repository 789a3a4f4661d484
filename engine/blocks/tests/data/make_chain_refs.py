#!/usr/bin/python3
# Reference values of two dataflow chains (dataflow_test.cpp), worked from the definitions of
# their blocks and of the loop, independently of the engine:
#   the generator: the runtime's 15-bit linear congruential generator (seed * 214013 + 2531011,
#   bits 16 to 30), uniform deviates through a shuffle table, Gaussian deviates by the polar
#   method keeping the second of each pair; a block with a SEED reseeds it (and drops the kept
#   value) at its first output sample of the run;
#   the loop: one call of every element per pass, in calling order; BSRC makes one bit a call,
#   QAMMOD (M = 4) one symbol of two bits, least significant first, as 2u - 1 and 2v - 1;
#   filters: taps by frequency sampling (N = 2P, P the power of two not below the length, a delay
#   of L / 2), the inverse transform summed directly, y[n] = sum h[k] x[n - k] from rest;
#   AWGN adds sqrt(PIN / SNR) times one Gaussian deviate a sample; QAMDEM the nearest level.
# Run with Debian's python3; writes chains.txt here: one line per probe, its name then its values.
import cmath
import math
import os

here = os.path.dirname(os.path.abspath(__file__))


class Generator:
    def __init__(self):
        self.seed(1)

    def seed(self, s):
        self.state = s & 0xFFFFFFFF
        self.table = None
        self.kept = None

    def rand(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def uniform(self):
        if self.table is None:
            self.table = [self.rand() for _ in range(98)]
            self.y = self.rand()
        j = self.y * 97 // 32767
        self.y = self.table[j]
        self.table[j] = self.rand()
        return self.y * 3.051850947599719e-05

    def gauss(self):
        if self.kept is not None:
            g, self.kept = self.kept, None
            return g
        while True:
            a = 2.0 * self.uniform() - 1.0
            b = 2.0 * self.uniform() - 1.0
            r = a * a + b * b
            if r < 1.0:
                break
        f = math.sqrt(-2.0 * math.log(r) / r)
        self.kept = a * f
        return b * f


def taps(length, fs, response):
    p = 1
    while p < length:
        p *= 2
    n, d = 2 * p, length // 2
    x = [0j] * n
    for i in range(n // 2 + 1):
        x[i] = response(i * fs / n) * cmath.exp(-2j * math.pi * d * i / n) / n
    for i in range(n // 2 + 1, n):
        x[i] = x[n - i].conjugate()
    return [sum(x[i] * cmath.exp(2j * math.pi * i * k / n) for i in range(n)).real for k in range(length)]


def rrc(fc, beta):
    def h(f):
        if f <= (1 - beta) * fc:
            return 1.0
        if f <= (1 + beta) * fc:
            return math.sqrt(0.5 * (1 - math.sin(math.pi * (f - fc) / (2 * beta * fc))))
        return 0.0

    return h


def gaussian(fb):
    return lambda f: math.exp(-(math.log(2) / 2) * (f / fb) ** 2)


class Fir:
    def __init__(self, h):
        self.h, self.line = h, [0.0] * len(h)

    def step(self, x):
        self.line = self.line[1:] + [x]
        n = len(self.h)
        y = 0.0
        for k in range(n):
            y += self.h[k] * self.line[n - 1 - k]
        return y


def chain(noise):
    # B: BSRC 1 NB=400 BR=1KHZ SEED=1, M: QAMMOD 1 2 3 M=4, then the filters (symbols at 500 Hz),
    # with noise: N1 SEED=2 and N2 SEED=3 at SNR 1 after them, matched filters and QAMDEM.
    g = Generator()
    fs = 500.0
    rrc33 = taps(33, fs, rrc(250, 0.35))
    t1 = Fir(rrc33)
    t2 = Fir(taps(17, fs, gaussian(300)) if noise else rrc33)
    r1, r2 = Fir(rrc33), Fir(rrc33)
    out = {k: [] for k in ("TI", "TQ", "RI", "RQ", "D")}
    bits = []
    for n in range(400):
        if n == 0:
            g.seed(1)
        bits.append(1.0 if g.uniform() > 0.5 else 0.0)
        if len(bits) < 2:
            continue
        u, v = int(bits[0]), int(bits[1])
        bits = []
        i, q = t1.step(2 * u - 1.0), t2.step(2 * v - 1.0)
        if not noise:
            out["TI"].append(i)
            out["TQ"].append(q)
            continue
        first = not out["RI"]
        if first:
            g.seed(2)
        i += math.sqrt(1.0 / 1.0) * g.gauss()
        if first:
            g.seed(3)
        q += math.sqrt(1.0 / 1.0) * g.gauss()
        i, q = r1.step(i), r2.step(q)
        out["RI"].append(i)
        out["RQ"].append(q)
        # The nearer of the levels -1 and 1 on each axis, -1 on a tie.
        out["D"] += [0.0 if abs(i + 1) <= abs(i - 1) else 1.0, 0.0 if abs(q + 1) <= abs(q - 1) else 1.0]
    return out


with open(os.path.join(here, "chains.txt"), "w") as f:
    for noise in (False, True):
        for name, values in chain(noise).items():
            if values:
                f.write(name + " " + " ".join("%.17g" % v for v in values) + "\n")
