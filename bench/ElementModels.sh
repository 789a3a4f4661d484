#!/usr/bin/env bash
# Runs bench_ElementModels beside its peer: scikit-rf's MLine computing the same microstrip
# line's impedance and propagation constant over the same 10 001 frequencies. Installs the peer;
# builds the benchmark with as many compile jobs as the set-up of ./run and ./test uses (every
# core, or BRV_JOBS).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/peers.sh"
install_peers python3-scikit-rf
peer=$(/usr/bin/python3 - 2>/dev/null <<'PY' | tail -1
import time, warnings
import numpy as np
warnings.filterwarnings("ignore")
for a, t in (("complex", complex), ("float", float), ("int", int)):
    if not hasattr(np, a):
        setattr(np, a, t)
import skrf
from skrf.media import MLine
f = np.linspace(1e6, 20e9, 10001)
fr = skrf.Frequency.from_f(f, unit="hz")
best = 0
for _ in range(5):
    t0 = time.perf_counter()
    m = MLine(fr, w=0.6e-3, h=0.635e-3, t=17e-6, ep_r=9.8, tand=0.001, rho=1.72e-8, rough=0,
              diel="frequencyinvariant", disp="kirschningjansen", z0=50)
    z, g = m.Z0_f, m.gamma
    best = max(best, len(f) / (time.perf_counter() - t0))
print(f"{best:.0f}")
PY
)
echo "scikit-rf MLine: $peer evaluations/s"
cmake --build "$root/build/default" --parallel "${BRV_JOBS:-$(nproc)}" --target bench_ElementModels >&2
"$root/build/default/bin/bench_ElementModels" "$peer"
