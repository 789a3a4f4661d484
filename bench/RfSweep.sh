#!/usr/bin/env bash
# Runs bench_RfSweep beside ngspice: installs Debian's ngspice when missing, times it on the
# benchmark's networks (bench/RfSweep.py) and hands its figures to the benchmark, one network at
# a time, so that the machine's swings weigh on both sides of a ratio alike. Both sides run pinned
# to one core, BRV_BENCH_CORE or else the last one; both write into BRV_BENCH_DIR when it is set,
# else into the temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/peers.sh"
install_peers ngspice
bin=${BENCH_BIN:-$root/build/default/bin/bench_RfSweep}
core=${BRV_BENCH_CORE:-$(($(nproc) - 1))}
peers=$(mktemp)
decks=$(mktemp -d)
trap 'rm -rf "$peers" "$decks"' EXIT
first=1
for name in $("$bin" --decks "$decks" | cut -d' ' -f1); do
    taskset -c "$core" /usr/bin/python3 "$here/RfSweep.py" "$bin" "$name" > "$peers"
    # The heading once, above the first network.
    taskset -c "$core" "$bin" "$peers" "$name" | tail -n +$((first ? 1 : 3))
    first=0
done
