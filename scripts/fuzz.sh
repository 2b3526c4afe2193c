#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 60), two at a time at low priority, then merges
# the inputs that reached new code into tests/fuzz/corpus/<target>/ (-merge=1 keeps only those, so
# the corpora stay small). Prints per target the runs, the coverage reached (cov: edges, ft:
# features) and the crashes; a crashing input is kept in build-fuzz/fuzz-out/. Exits 1 on a crash.
#   scripts/fuzz.sh 600            # ten minutes per target
#   FUZZ_JOBS=1 scripts/fuzz.sh 30 # one at a time
#   scripts/fuzz.sh 600 door_telnet tape_catalogue   # only the targets named
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-2}
build=${FUZZ_BUILD:-build-fuzz}

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLBAY_FUZZ=ON \
  >/dev/null || exit 2
nice -n 19 ninja -C "$build" -j"$jobs" fuzzers >/dev/null || exit 2

out=$build/fuzz-out
rm -rf "$out"
mkdir -p "$out"

run_target() {
  local bin=$1 name corpus work
  name=$(basename "$bin" _fuzz)
  corpus=tests/fuzz/corpus/$name
  work=$out/$name.new
  mkdir -p "$corpus" "$work"
  nice -n 19 "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$work" "$corpus" >"$out/$name.log" 2>&1
  echo $? >"$out/$name.rc"
  # Only inputs that reach code the corpus does not yet reach go into it.
  nice -n 19 "$bin" -merge=1 "$corpus" "$work" >"$out/$name.merge.log" 2>&1
  rm -rf "$work"
}

targets=("$build"/tests/fuzz/*_fuzz)
if [ $# -gt 0 ]; then
  targets=()
  for name in "$@"; do targets+=("$build/tests/fuzz/${name}_fuzz"); done
fi
echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time"
running=0
for bin in "${targets[@]}"; do
  [ -x "$bin" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_target "$bin" &
  running=$((running + 1))
done
wait

status=0
printf '%-18s %12s %8s %8s %7s %8s\n' target runs cov ft corpus crashes
for bin in "${targets[@]}"; do
  name=$(basename "$bin" _fuzz)
  log=$out/$name.log
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  files=$(find "tests/fuzz/corpus/$name" -type f | wc -l)
  crashes=$(find "$out" -maxdepth 1 -name "$name-*" -type f | wc -l)
  printf '%-18s %12s %8s %8s %7s %8s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$files" "$crashes"
  if [ "$crashes" -gt 0 ] || [ "$(cat "$out/$name.rc")" != 0 ]; then
    status=1
    find "$out" -maxdepth 1 -name "$name-*" -type f -printf '  %p\n'
    grep -m3 -E 'ERROR|round trip|SUMMARY' "$log" | sed 's/^/  /'
  fi
done
exit $status
