#!/usr/bin/env bash
# Fails when a door source includes a header from a layer above its own. The layers, from the
# operating system up: platform, the shared session record, the caller's line, the sysop's
# console, input and output, the session, the application.
set -euo pipefail
door=${1:?usage: check_layers.sh <door folder>}

rank_of() {
  case "$1" in
    platform/*) echo 0 ;;
    line/*) echo 2 ;;
    console/*) echo 3 ;;
    io/*) echo 4 ;;
    session/*) echo 5 ;;
    app/*) echo 6 ;;
    */*) echo "unknown folder: $1" >&2; exit 2 ;;
    *) echo 1 ;;  # door/*.h: the records every layer shares
  esac
}

faults=0
while IFS= read -r file; do
  relative=${file#"$door"/}
  own=$(rank_of "$relative")
  while IFS= read -r included; do
    target=${included#door/}
    if [ "$(rank_of "$target")" -gt "$own" ]; then
      echo "door/$relative includes $included, a layer above its own" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^#include "\(door\/[^"]*\)".*/\1/p' "$file")
done < <(find "$door" -name '*.h' -o -name '*.cpp' -o -name '*.h.in' | sort)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) point up a layer" >&2
  exit 1
fi
echo "every include points down"
