#!/usr/bin/env bash
# The door's catalogue search against grep on a catalogue of 1,000,000 file lines in 5,000
# volumes: wall time of the best of five runs of each program, their ratio, and peak resident
# memory.
#   bench/search_bench.sh [WORK_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build-bench/data}
build=$root/build-bench
text=NOSUCHNAME.X   # matches no line
repeats=5

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  ninja -C "$build" -j2 search_bench; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
bench=$build/search_bench

mkdir -p "$work"
catalogue=$work/TAPELIST.LST
if [ ! -s "$catalogue" ]; then
  "$bench" generate "$catalogue" 5000 200
fi
lines=$(wc -l <"$catalogue")
bytes=$(stat -c %s "$catalogue")
cat "$catalogue" >/dev/null  # both start from a warm page cache

# Best wall time of $repeats runs of a whole process, measured the same way for both.
best_of() {
  local best=1e9 start end
  for _ in $(seq "$repeats"); do
    start=$(date +%s.%N)
    "$@" >/dev/null || true
    end=$(date +%s.%N)
    best=$(awk -v b="$best" -v s="$start" -v e="$end" 'BEGIN{t=e-s; print (t<b)?t:b}')
  done
  echo "$best"
}
door_s=$(best_of "$bench" search "$work" "$text")
grep_s=$(best_of grep -c -F -- "$text" "$catalogue")

rss_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/{gsub(/ /,"",$2); print $2}'; }
door_rss=$(rss_kb "$bench" search "$work" "$text" 1)
grep_rss=$(rss_kb sh -c "grep -c -F -- '$text' '$catalogue' || true")

echo "catalogue: $lines lines, $bytes bytes ($catalogue)"
printf 'door search: %.3f s, peak RSS %d KB\n' "$door_s" "$door_rss"
printf 'grep -c:     %.3f s, peak RSS %d KB\n' "$grep_s" "$grep_rss"
awk -v d="$door_s" -v g="$grep_s" 'BEGIN{printf "ratio door/grep: %.2f\n", d/g}'
