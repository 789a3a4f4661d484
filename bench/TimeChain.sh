#!/usr/bin/env bash
# Runs bench_TimeChain beside GNU Radio: installs Debian's gnuradio when missing, times it on the
# same chain and lengths (bench/TimeChain.py), then the engine, and hands GNU Radio's figures over.
#   TimeChain.sh [CORE [RUNS]]  pins each side in turn to CORE (default: no pinning) and takes the
#                               median of RUNS runs of each length (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/peers.sh"
install_peers gnuradio python3-numpy
bin=${BENCH_BIN:-$root/build/default/bin/bench_TimeChain}
core=${1:-}
runs=${2:-5}
pin=()
[[ -z $core ]] || pin=(taskset -c "$core")
peers=$(mktemp)
trap 'rm -f "$peers"' EXIT
"${pin[@]}" /usr/bin/python3 "$here/TimeChain.py" "$runs" > "$peers"
"${pin[@]}" "$bin" "$peers" "$runs"
