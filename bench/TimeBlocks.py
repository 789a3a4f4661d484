#!/usr/bin/python3
# numpy doing the work of bench_TimeBlocks' blocks on arrays made beforehand (no source, no
# sink): the real-to-complex conversion, block convolutions by transforms of the next power of
# two, and a Hamming window over blocks of 1024. Prints "label samples_per_second" for each case,
# the median of RUNS runs (argument 1, default 5).
import statistics
import sys
import time
import numpy as np


def rate(n, work, runs):
    rates = []
    for _ in range(runs):
        t0 = time.perf_counter()
        work()
        rates.append(n / (time.perf_counter() - t0))
    return statistics.median(rates)


def rtoc(n, runs):
    x = np.full(n, 0.5)
    return rate(n, lambda: x * np.exp(1j * np.pi / 6), runs)


def conv(n, b, runs):
    a, c = np.full(n, 0.5), np.full(n, 0.25)
    size = 1
    while size < 2 * b - 1:
        size *= 2

    def work():
        fa = np.fft.rfft(a.reshape(-1, b), size, axis=1)
        fc = np.fft.rfft(c.reshape(-1, b), size, axis=1)
        return np.fft.irfft(fa * fc, size, axis=1)[:, :2 * b - 1].ravel()
    return rate(n, work, runs)


def window(n, runs):
    x = np.full(n, 0.5)
    w = np.hamming(1024)
    return rate(n, lambda: (x.reshape(-1, 1024) * w).ravel(), runs)


runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
print("rtoc %.0f" % rtoc(2000000, runs))
for b in (16, 128, 1024, 4096):
    print("conv_%d %.0f" % (b, conv(1000000 // b * b, b, runs)))
print("window_hamming_1024 %.0f" % window(2048000, runs))
