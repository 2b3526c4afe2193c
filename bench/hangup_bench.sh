#!/usr/bin/env bash
# How fast the door notices a Telnet caller's hang-up (slowest of five at the menu, at a pause and
# while a long screen file goes out) and the CPU it uses idle at the menu. Builds the door and the
# end-to-end tests in build/, then runs the measuring tests, which print the figures.
#   bench/hangup_bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  nice ninja -C "$build" -j2 splbay e2e_tests; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
nice "$build/tests/e2e_tests" --gtest_filter='HangUpTiming.*' | grep -E '^\[ (hang-up|idle CPU) |FAILED|PASSED'
