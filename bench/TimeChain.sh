#!/usr/bin/env bash
# Runs bench_TimeChain beside GNU Radio: installs Debian's gnuradio when missing, times it on the
# same chain and lengths (bench/TimeChain.py) pinned to one core and to four, then the engine
# (which pins itself the same way for its one-thread and four-thread runs), and hands GNU Radio's
# figures over.
#   TimeChain.sh [CORE [RUNS]]  one core: CORE; four cores: CORE to CORE+3 (default: core 0, not
#                               pinned when CORE is "-"); the median of RUNS runs of each length
#                               (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/peers.sh"
install_peers gnuradio python3-numpy
bin=${BENCH_BIN:-$root/build/default/bin/bench_TimeChain}
core=${1:-0}
runs=${2:-5}
one=(); four=(); first=-1
if [[ $core != - ]]; then
  one=(taskset -c "$core")
  four=(taskset -c "$core-$((core + 3))")
  first=$core
fi
peers1=$(mktemp)
peers4=$(mktemp)
trap 'rm -f "$peers1" "$peers4"' EXIT
"${one[@]}" /usr/bin/python3 "$here/TimeChain.py" "$runs" > "$peers1"
"${four[@]}" /usr/bin/python3 "$here/TimeChain.py" "$runs" > "$peers4"
"$bin" "$peers1" "$peers4" "$runs" "$first"
