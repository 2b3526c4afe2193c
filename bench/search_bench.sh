#!/usr/bin/env bash
# The door's catalogue search against grep on a catalogue of 1,000,000 file lines in 5,000
# volumes: the median wall time of whole runs of each program, started in turn by the bench
# itself (no shell or clock program in the figures), their ratio, the door's scan alone inside its
# process, and peak resident memory.
#   bench/search_bench.sh [WORK_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build-bench/data}
build=$root/build-bench
text=NOSUCHNAME.X   # matches no line
runs=21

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
# Both read the catalogue from the page cache as a catalogue read from disk lies there: the file's
# cached pages are dropped and read back once. (Pages left by writing the file can take the
# kernel twice as long to copy out, for grep and the door alike.)
dd if="$catalogue" iflag=nocache count=0 status=none
cat "$catalogue" >/dev/null

# The two programs in turn, $runs times each: "first|second median S min S".
times=$("$bench" compare "$runs" -- "$bench" search "$work" "$text" \
  -- grep -c -F -- "$text" "$catalogue")
read -r _ _ door_s _ door_min <<<"$(sed -n 1p <<<"$times")"
read -r _ _ grep_s _ grep_min <<<"$(sed -n 2p <<<"$times")"
scan_s=$("$bench" search "$work" "$text" "$runs" | awk '{print $4}')

rss_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/{gsub(/ /,"",$2); print $2}'; }
door_rss=$(rss_kb "$bench" search "$work" "$text" 1)
grep_rss=$(rss_kb sh -c "grep -c -F -- '$text' '$catalogue' || true")

echo "catalogue: $lines lines, $bytes bytes ($catalogue)"
printf 'door search process: median %.4f s (least %.4f), peak RSS %d KB\n' "$door_s" "$door_min" "$door_rss"
printf 'grep -c process:     median %.4f s (least %.4f), peak RSS %d KB\n' "$grep_s" "$grep_min" "$grep_rss"
printf 'door scan alone:     median %.4f s (inside the process, %d scans)\n' "$scan_s" "$runs"
awk -v d="$door_s" -v g="$grep_s" -v s="$scan_s" 'BEGIN{
  printf "ratio door/grep: %.2f (whole processes)\n", d/g
  printf "ratio door scan/grep: %.2f (the scan a caller waits for, against grep -c run)\n", s/g}'
