#!/usr/bin/python3
# GNU Radio on the benchmark's chain: random bits made in the flowgraph, QPSK (two bits a symbol,
# one on each axis), a 33-tap root-raised-cosine filter, white Gaussian noise, the matched filter,
# the decision back to bits and a bit comparison with the source. The time covers building the
# flowgraph and running it, as the engine's covers reading the netlist and running it. GNU Radio's
# own defaults (one thread per block, its buffer sizes) are its fastest settings on one core.
# Prints "bits bits_per_second" for each length, the median of RUNS runs (argument 1, default 5).
import sys
import time
import numpy as np
from gnuradio import gr, blocks, digital, filter, analog


def rrc_taps():
    # The same design as the engine's RRCF: FC 250 kHz, roll-off 0.35, 33 taps at 1 MHz.
    return filter.firdes.root_raised_cosine(1.0, 1.0, 0.5, 0.35, 33)


def run(bits):
    t0 = time.perf_counter()
    tb = gr.top_block()
    src = analog.random_uniform_source_b(0, 2, 1)
    head = blocks.head(gr.sizeof_char, bits)
    pack = blocks.pack_k_bits_bb(2)
    const = digital.constellation_calcdist([-1 - 1j, 1 - 1j, -1 + 1j, 1 + 1j], [0, 1, 2, 3], 4, 1).base()
    mod = digital.chunks_to_symbols_bc(const.points())
    tx = filter.fir_filter_ccf(1, rrc_taps())
    noise = analog.noise_source_c(analog.GR_GAUSSIAN, np.sqrt(2 * 0.1), 2)
    add = blocks.add_cc()
    rx = filter.fir_filter_ccf(1, rrc_taps())
    dec = digital.constellation_decoder_cb(const)
    unpack = blocks.unpack_k_bits_bb(2)
    cmp = blocks.xor_bb()
    sink = blocks.null_sink(gr.sizeof_char)
    tb.connect(src, head, pack, mod, tx, (add, 0))
    tb.connect(noise, (add, 1))
    tb.connect(add, rx, dec, unpack, (cmp, 0))
    tb.connect(head, (cmp, 1))
    tb.connect(cmp, sink)
    tb.run()
    return bits / (time.perf_counter() - t0)


runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
for n in (10000, 100000, 1000000, 10000000):
    rates = sorted(run(n) for _ in range(runs))
    print(n, "%.0f" % rates[len(rates) // 2], flush=True)
