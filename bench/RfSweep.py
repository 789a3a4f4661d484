#!/usr/bin/python3
"""Peers of bench/RfSweep.cpp: ngspice on the benchmark's own networks (bench_RfSweep --decks DIR
writes them as ngspice circuits and lists them), six ways: its AC analysis alone and its AC
analysis followed by its noise analysis (output at the load, input at the source), each with every
node's vector kept in memory (batch mode with a control block), with the output node's alone kept
(save v(out), as ours keeps the outputs), and with every vector also written to a binary raw
file. Each way is timed as the median of five runs, with start-up and parsing measured on a
one-point run of the same circuit and taken off. Only the networks named after the benchmark's
path are run, when any are. Prints "MODE_NAME POINTS_PER_SECOND" lines for
the benchmark, each followed by "load_MODE_NAME LOAD" with the load as its timing began, and "s21_NAME" with |S21| at the last frequency (2 |V(out)| behind 50 ohms) so that
the benchmark can show that both sides solved the same network. Run through bench/RfSweep.sh,
which installs ngspice and pins this script and the benchmark to one core."""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5


def control(points, f0, f1, out, mode, raw, save=False):
    lines = ([f"save v({out})"] if save else []) + [f"ac lin {points} {f0} {f1}"]
    if raw:
        lines.append(f"write {raw}_ac.raw")
    if mode == "acnoise":
        lines.append(f"noise v({out}) Vs lin {points} {f0} {f1}")
        if raw:
            # The noise spectra, the plot the noise analysis makes first.
            lines += ["setplot noise1", f"write {raw}_noise.raw"]
    return ".control\n" + "\n".join(lines) + "\n.endc\n.end\n"


def run_once(path):
    t0 = time.perf_counter()
    done = subprocess.run(["ngspice", "-b", path], capture_output=True, text=True)
    elapsed = time.perf_counter() - t0
    return elapsed, done


def timed(circuit, work, name, points, f0, f1, out, mode, raw, save):
    def seconds(n):
        deck = os.path.join(work, f"{name}_{mode}_{n}.cir")
        rawbase = os.path.join(work, f"{name}_{mode}_{n}") if raw else None
        with open(deck, "w") as f:
            f.write(circuit + control(n, f0, f1, out, mode, rawbase, save))
        times = []
        for _ in range(RUNS):
            t, done = run_once(deck)
            # Batch mode ends a control block without a status of its own: the analysis's row
            # count tells that it ran.
            if f"No. of Data Rows : {n}" not in done.stdout or (
                    rawbase and not os.path.getsize(rawbase + "_ac.raw")):
                raise RuntimeError(f"ngspice did not sweep {deck}:\n" + done.stdout + done.stderr)
            times.append(t)
        return statistics.median(times)

    return (points - 1) / max(seconds(points) - seconds(1), 1e-9)


def s21(circuit, work, name, points, f0, f1, out):
    deck = os.path.join(work, f"{name}_s21.cir")
    with open(deck, "w") as f:
        f.write(circuit + f".control\nac lin {points} {f0} {f1}\n"
                f"let s21 = 2 * vm({out})\nprint s21[{points - 1}]\n.endc\n.end\n")
    _, done = run_once(deck)
    m = re.search(r"s21\[\d+\]\s*=\s*([-+0-9.eE]+)", done.stdout)
    return float(m.group(1)) if m else None


def main():
    bench, only = sys.argv[1], set(sys.argv[2:])
    out = sys.stdout
    with tempfile.TemporaryDirectory(dir=os.environ.get("BRV_BENCH_DIR")) as work:
        listing = subprocess.run([bench, "--decks", work], capture_output=True, text=True, check=True).stdout
        for line in listing.split("\n"):
            if not line.strip():
                continue
            name, points, f0, f1, node = line.split()
            if only and name not in only:
                continue
            points, node = int(points), int(node)
            with open(os.path.join(work, name + ".cir")) as f:
                circuit = f.read()
            for mode in ("ac", "acnoise"):
                for way in ("", "_save", "_raw"):
                    load = os.getloadavg()[0]
                    rate = timed(circuit, work, name, points, f0, f1, node, mode, way == "_raw", way == "_save")
                    key = f"{mode}{way}_{name}"
                    out.write(f"{key} {rate:.1f}\nload_{key} {load:.1f}\n")
                    out.flush()
            value = s21(circuit, work, name, points, f0, f1, node)
            if value is not None:
                out.write(f"s21_{name} {value:.9g}\n")


if __name__ == "__main__":
    main()
