#!/usr/bin/env bash
# Writes engine/core/tests/data/pass_by_pass.txt and sweep_file.txt (the size and digest of a
# results file written a sample at a time, and of a sweep's) from the code as it stands: run once,
# on the code before a change that must leave the files as they were, byte for byte.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/default}
cmake --build "$build" --target engine_core_sigstore_test -j"${BRV_JOBS:-4}"
"$build/bin/engine_core_sigstore_test" --gtest_also_run_disabled_tests --gtest_filter='PassByPass.DISABLED_WriteFixture:SweepFile.DISABLED_WriteFixture'
