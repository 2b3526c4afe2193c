#!/bin/sh
# The door as a BBS package starts it on Linux: runs splbay with the BBS's arguments and, when a
# restore was requested (exit code 255), runs RESTORE.BAT with /bin/sh and splbay-tape reachable
# as TAPE. Every other exit code goes back to the BBS as it came.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
door=${SPLBAY_PROGRAM:-$here/splbay}
tape=${SPLBAY_TAPE_PROGRAM:-$here/splbay-tape}

"$door" "$@"
code=$?
[ "$code" -eq 255 ] || exit "$code"

if [ ! -f RESTORE.BAT ]; then
  echo "splbay-door: the door asked for a restore but there is no RESTORE.BAT in $(pwd)" >&2
  exit "$code"
fi
links=$(mktemp -d "${TMPDIR:-/tmp}/splbay-door.XXXXXX") || exit "$code"
trap 'rm -rf "$links"' EXIT
ln -s "$tape" "$links/TAPE" || exit "$code"
PATH="$links:$PATH" /bin/sh ./RESTORE.BAT
