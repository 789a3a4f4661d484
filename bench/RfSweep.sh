#!/usr/bin/env bash
# Runs bench_RfSweep beside its peers: installs Debian's scikit-rf and ngspice when missing, times
# them on the same networks (bench/RfSweep.py) and hands their figures to the benchmark. Both
# write into BRV_BENCH_DIR when it is set, else into the temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/peers.sh"
install_peers python3-scikit-rf python3-scipy ngspice
bin=${BENCH_BIN:-$root/build/default/bin/bench_RfSweep}
peers=$(mktemp)
trap 'rm -f "$peers"' EXIT
/usr/bin/python3 "$here/RfSweep.py" > "$peers"
"$bin" "$peers"
