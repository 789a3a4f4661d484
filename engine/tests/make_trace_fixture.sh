#!/usr/bin/env bash
# Writes engine/tests/data/long_trace.txt and sweep_responses.txt from the code as it stands: run
# once, on the code before a change that must leave every value of the sweeps' traces as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cmake --build "$build" --target engine_host_traces_test -j"${BRV_JOBS:-4}"
"$build/bin/engine_host_traces_test" --gtest_also_run_disabled_tests \
    --gtest_filter='LongTraces.DISABLED_WriteFixture:SweepResponses.DISABLED_WriteFixture'
