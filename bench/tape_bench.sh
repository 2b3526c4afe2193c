#!/usr/bin/env bash
# splbay-tape on big volumes:
#  1. catalogue of a tar volume of 100,000 members (100 folders of 1,000 files with long names):
#     wall time and peak resident memory;
#  2. restore of the last member of a 1 GB tar volume against `tar -xf` of the same member: best
#     wall time of three runs each, from a warm page cache.
# The volumes are made in a scratch folder (under TMPDIR, else /tmp) and deleted at the end.
#   nice -n 19 bench/tape_bench.sh [PATH/TO/splbay-tape]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tape=$(readlink -f "${1:-$root/build/splbay-tape}")
[ -x "$tape" ] || { echo "no $tape: build it first (ninja -C build splbay-tape)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tape_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/volumes" "$work/src"

# Wall seconds (to the microsecond) and peak resident KiB (GNU time) of one command.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time")"
}

echo "making a tar volume of 100,000 members ..."
for d in $(seq -w 0 99); do
  mkdir "$work/src/folder with a long name $d"
  (cd "$work/src/folder with a long name $d" && for f in $(seq -w 0 999); do
    printf 'member %s/%s\n' "$d" "$f" >"a long member name $f.text"
  done)
done
tar -cf "$work/volumes/1.tar" -C "$work/src" .
rm -rf "$work/src"
members=$(tar -tf "$work/volumes/1.tar" | grep -vc '/$')
cat "$work/volumes/1.tar" >/dev/null
read -r secs kib < <(cd "$work" && measure "$tape" catalogue --output "$work/TAPELIST.LST" "$work/volumes")
lines=$(wc -l <"$work/TAPELIST.LST")
echo "catalogue: $members members, $lines catalogue lines, ${secs} s, peak ${kib} KiB"
rm -f "$work/volumes/1.tar"

echo "making a 1 GB tar volume whose last member is the one restored ..."
mkdir -p "$work/big"
head -c 1073741824 /dev/zero >"$work/big/filler.bin"
head -c 1048576 /dev/urandom >"$work/big/last.bin"
tar -cf "$work/volumes/2.tar" -C "$work/big" filler.bin last.bin
rm -f "$work/big/filler.bin"
gzip -1 -c "$work/volumes/2.tar" >"$work/volumes/3.tar.gz"
cat "$work/volumes/2.tar" "$work/volumes/3.tar.gz" >/dev/null

# Best of three runs of one volume: splbay-tape against tar.
compare() {
  local volume=$1 file=$2
  best_tape=999999
  best_tar=999999
  for run in 1 2 3; do
    rm -rf "$work/out_tape" "$work/out_tar"
    mkdir "$work/out_tape" "$work/out_tar"
    read -r secs kib < <(measure "$tape" --volumes "$work/volumes" RESTORE '\LAST.BIN' "$work/out_tape/" /V=$volume)
    cmp -s "$work/out_tape/last.bin" "$work/big/last.bin" || { echo "splbay-tape restored a different file" >&2; exit 1; }
    best_tape=$(echo "$secs $best_tape" | awk '{print ($1 < $2) ? $1 : $2}')
    tape_kib=$kib
    read -r secs kib < <(cd "$work/out_tar" && measure tar -xf "$work/volumes/$file" last.bin)
    cmp -s "$work/out_tar/last.bin" "$work/big/last.bin" || { echo "tar restored a different file" >&2; exit 1; }
    best_tar=$(echo "$secs $best_tar" | awk '{print ($1 < $2) ? $1 : $2}')
    tar_kib=$kib
  done
  echo "restore of the last member of $file ($(stat -c %s "$work/volumes/$file") bytes):" \
    "splbay-tape ${best_tape} s (peak ${tape_kib} KiB), tar -xf ${best_tar} s (peak ${tar_kib} KiB)"
}
compare 2 2.tar
compare 3 3.tar.gz
