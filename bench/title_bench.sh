#!/usr/bin/env bash
# How long a caller waits for the title: door start to the title on the caller's screen, median of
# five runs, with a terminal that answers the ANSI probe at once (serial line and Telnet socket)
# and with a silent one. Builds the door and the end-to-end tests (in build/, or in the folder
# BUILD_DIR names), then runs the measuring tests, which print the figures.
#   bench/title_bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  nice ninja -C "$build" -j2 splbay e2e_tests; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
nice "$build/tests/e2e_tests" --gtest_filter='StartTiming.*' | grep -E '^\[ title |FAILED|PASSED'
