#!/usr/bin/python3
# GNU Radio on the benchmark's chain: random bits made in the flowgraph, QPSK (two bits a symbol,
# one on each axis), a 33-tap root-raised-cosine filter, white Gaussian noise, the matched filter,
# the decision back to bits, and the errors counted against the source's bits delayed by the two
# filters (16 symbols each, 64 bits). The time covers building the flowgraph and running it, as the
# engine's covers reading the netlist and running it. GNU Radio's own defaults (one thread per
# block, its buffer sizes) are its fastest settings; the cores it may use are those it is pinned to.
# Prints "bits bits_per_second ber theory" for each length: the median rate of RUNS runs
# (argument 1, default 5), the error rate of the last run and the rate theory gives this chain
# (each axis a decision on one symbol's level with the other symbols' overlap through the two
# filters, in Gaussian noise).
import math
import sys
import time
import numpy as np
from gnuradio import gr, blocks, digital, filter, analog

NOISE = 0.1  # variance of each axis of the noise
DELAY = 64   # bits: 2 x 16 symbols of 2 bits


def rrc_taps():
    # As the engine's RRCF of the chain: one sample a symbol (its FC of 250 kHz is half the rate of
    # 500 000 symbols a second), roll-off 0.35, 33 taps.
    return filter.firdes.root_raised_cosine(1.0, 1.0, 1.0, 0.35, 33)


def theory():
    h = np.array(rrc_taps())
    c = np.convolve(h, h)
    centre = int(np.argmax(np.abs(c)))
    sigma = math.sqrt(NOISE * float(np.sum(h * h)))
    # The overlap of the other symbols (each +-c[k], equally likely) as a distribution on a grid.
    step = 1e-4
    others = np.delete(c, centre)
    reach = float(np.sum(np.abs(others)))
    bins = int(math.ceil(reach / step)) + 1
    p = np.zeros(2 * bins + 1)
    p[bins] = 1.0
    for ck in others:
        s = int(round(ck / step))
        if s == 0:
            continue
        p = 0.5 * (np.roll(p, s) + np.roll(p, -s))
    x = (np.arange(2 * bins + 1) - bins) * step
    q = 0.5 * np.array([math.erfc((c[centre] + v) / (sigma * math.sqrt(2))) for v in x])
    return float(np.sum(p * q))


def run(bits):
    t0 = time.perf_counter()
    tb = gr.top_block()
    src = analog.random_uniform_source_b(0, 2, 1)
    head = blocks.head(gr.sizeof_char, bits)
    pack = blocks.pack_k_bits_bb(2)
    points = [-1 - 1j, 1 - 1j, -1 + 1j, 1 + 1j]  # levels of +-1 on each axis, as the engine's QAMMOD
    const = digital.constellation_calcdist(points, [0, 1, 2, 3], 4, 1).base()
    mod = digital.chunks_to_symbols_bc(points)  # the constellation's own points are scaled to unit power
    tx = filter.fir_filter_ccf(1, rrc_taps())
    noise = analog.noise_source_c(analog.GR_GAUSSIAN, math.sqrt(2 * NOISE), 2)
    add = blocks.add_cc()
    rx = filter.fir_filter_ccf(1, rrc_taps())
    dec = digital.constellation_decoder_cb(const)
    unpack = blocks.unpack_k_bits_bb(2)
    late = blocks.delay(gr.sizeof_char, DELAY)
    cmp = blocks.xor_bb()
    errors = blocks.vector_sink_b()
    tb.connect(src, head, pack, mod, tx, (add, 0))
    tb.connect(noise, (add, 1))
    tb.connect(add, rx, dec, unpack, (cmp, 0))
    tb.connect(head, late, (cmp, 1))
    tb.connect(cmp, errors)
    tb.run()
    ber = float(np.count_nonzero(np.array(errors.data(), dtype=np.uint8))) / bits
    return bits / (time.perf_counter() - t0), ber


runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
p = theory()
for n in (10000, 100000, 1000000, 10000000):
    results = [run(n) for _ in range(runs)]
    rates = sorted(r for r, _ in results)
    print(n, "%.0f" % rates[len(rates) // 2], "%.6g" % results[-1][1], "%.6g" % p, flush=True)
