#!/usr/bin/env bash
# splbay-tape catalogue after one volume is added to a library of 50 volumes of 50 MB tar.gz
# (incompressible data, so each volume is read at the speed of gzip): the run that reads only the
# new volume against a catalogue of that volume alone, and against a run that reads them all
# (--full). Best wall time of three runs each, from a warm page cache. The goal: the run after
# the addition takes no more than 1.2 times the one volume alone.
# The library is made in a scratch folder (under TMPDIR, else /tmp; 2.6 GB) and deleted at the end.
#   nice -n 19 bench/catalogue_bench.sh [PATH/TO/splbay-tape]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tape=$(readlink -f "${1:-$root/build/splbay-tape}")
[ -x "$tape" ] || { echo "no $tape: build it first (ninja -C build splbay-tape)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/catalogue_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/volumes" "$work/alone" "$work/src"

seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
least() { awk '{print ($1 < $2) ? $1 : $2}' <<<"$1 $2"; }

echo "making 51 volumes of 50 MB tar.gz ..."
head -c 52428800 /dev/urandom >"$work/src/data.bin"
tar -cf - -C "$work/src" data.bin | gzip -1 >"$work/one.tar.gz"
rm -rf "$work/src"
for n in $(seq 1 50); do cp "$work/one.tar.gz" "$work/volumes/$n.tar.gz"; done
cp "$work/one.tar.gz" "$work/alone/51.tar.gz"
cat "$work"/volumes/* "$work/alone/51.tar.gz" >/dev/null

catalogue() { "$tape" catalogue --output "$work/TAPELIST.LST" "$@" "$work/volumes"; }

full=999999 alone=999999 added=999999
for run in 1 2 3; do
  alone=$(least "$(seconds "$tape" catalogue --full --output "$work/ALONE.LST" "$work/alone")" "$alone")
  # The library of 50 catalogued, then the 51st added as a new file.
  rm -f "$work/volumes/51.tar.gz"
  catalogue >/dev/null 2>&1
  cp "$work/alone/51.tar.gz" "$work/volumes/51.tar.gz"
  added=$(least "$(seconds catalogue)" "$added")
  cp "$work/TAPELIST.LST" "$work/ADDED.LST"
  full=$(least "$(seconds catalogue --full)" "$full")
  cmp -s "$work/TAPELIST.LST" "$work/ADDED.LST" || { echo "the catalogues differ" >&2; exit 1; }
done
ratio=$(awk -v a="$added" -v b="$alone" 'BEGIN { printf "%.2f", a / b }')
echo "one volume alone:                 ${alone} s"
echo "51 volumes after adding one:      ${added} s (${ratio} x the volume alone; goal <= 1.2)"
echo "51 volumes, every one read:       ${full} s (--full)"
