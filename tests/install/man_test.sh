#!/bin/sh
# Every man page renders without a single groff warning, and its header names the version the
# build was configured with (no placeholder left).
groff=$1
shift
status=0
for page in "$@"; do
  # Also as the Windows zip renders it (register W), whose wording differs in places.
  out=$("$groff" -ww -man -z "$page" 2>&1; "$groff" -ww -man -z -rW1 "$page" 2>&1)
  if [ -n "$out" ] || ! "$groff" -ww -man -z "$page" >/dev/null 2>&1; then
    echo "$page: $out"
    status=1
  fi
  if grep -q '@[A-Z_]*@' "$page" || ! head -n 1 "$page" | grep -q '"SPLBAY [0-9][0-9.]*"'; then
    echo "$page: header without the version: $(head -n 1 "$page")"
    status=1
  fi
done
[ $# -gt 0 ] || { echo "no man pages given"; status=1; }
exit $status
