#!/usr/bin/env bash
# kill -9 during the drop-file write-back, many times: each trial kills the door at a random moment
# after the caller's Q and checks that DOOR.SYS is either the BBS's file or the whole write-back,
# and that the next session on the node removes any copy left behind.
#   scripts/kill-trials.sh 500
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
trials=${1:-200}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice ninja -C build -j2 e2e_tests splbay >/dev/null
SPLBAY_KILL_TRIALS=$trials build/tests/e2e_tests \
  --gtest_filter='DropFileFaults.KillDuringWriteBackNeverTearsTheDropFile' | grep -E 'kills|OK|FAILED|Failure'
