#!/usr/bin/env bash
# Runs bench_NportConvert against reference LAPACK and against OpenBLAS (single-threaded), each
# reached through LD_LIBRARY_PATH, pinned to one core (BRV_BENCH_CORE or else the last one). The
# machine's choice of LAPACK is left alone: reference LAPACK is installed when missing, and
# OpenBLAS is unpacked from its Debian package into a folder of its own (under BRV_BENCH_DIR when
# it is set, else the temporary folder), which no other program sees.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/peers.sh"
install_peers liblapack3 libblas3
bin=${BENCH_BIN:-$root/build/default/bin/bench_NportConvert}
core=${BRV_BENCH_CORE:-$(($(nproc) - 1))}
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
work=$(mktemp -d "${BRV_BENCH_DIR:-${TMPDIR:-/tmp}}/nportconvert.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq libopenblas0-serial 2>/dev/null)
dpkg-deb -x "$work"/libopenblas0-serial_*.deb "$work/openblas"
echo "== reference LAPACK"
LD_LIBRARY_PATH="/usr/lib/$arch/lapack:/usr/lib/$arch/blas" taskset -c "$core" "$bin"
echo "== OpenBLAS, one thread"
OPENBLAS_NUM_THREADS=1 LD_LIBRARY_PATH="$work/openblas/usr/lib/$arch/openblas-serial" taskset -c "$core" "$bin"
