#!/usr/bin/env bash
# Runs bench_TimeBlocks beside its peers: installs Debian's numpy and liquid-dsp when missing,
# builds the liquid-dsp program (bench/TimeBlocks_liquid.c), times both peers on the same work
# (bench/TimeBlocks.py for numpy), then the engine, and hands the peers' figures over.
#   TimeBlocks.sh [CORE [RUNS]]  pins each side in turn to CORE (default: no pinning) and takes the
#                                median of RUNS runs of each case (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/peers.sh"
install_peers python3-numpy libliquid-dev gcc
bin=${BENCH_BIN:-$root/build/default/bin/bench_TimeBlocks}
core=${1:-}
runs=${2:-5}
pin=()
[[ -z $core ]] || pin=(taskset -c "$core")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -Wno-deprecated-declarations -o "$work/liquid" "$here/TimeBlocks_liquid.c" -lliquid -lm
{
  "${pin[@]}" /usr/bin/python3 "$here/TimeBlocks.py" "$runs"
  "${pin[@]}" "$work/liquid" "$runs"
} > "$work/peers"
echo "pinned to: ${core:-no core}"
"${pin[@]}" "$bin" "$work/peers" "$runs"
