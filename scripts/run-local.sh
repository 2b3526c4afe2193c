#!/usr/bin/env bash
# Builds the door and starts it in local mode on a scratch copy of the sample tape library.
# Extra arguments replace "/LOCAL" (for example: SPLBAY.DOR to try a DOOR.SYS session).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$root/build/splbay" ] || [ -n "$(find "$root/door" -newer "$root/build/splbay" -name '*.cpp' -o -newer "$root/build/splbay" -name '*.h' | head -n 1)" ]; then
  if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
    echo "cmake and g++ are needed: run scripts/test.sh once as root, or apt-get install cmake g++" >&2
    exit 1
  fi
  if [ -f "$root/build/build.ninja" ] || command -v ninja >/dev/null; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  else
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$root/build" --target splbay -j"$(nproc)" | grep -v -E '^\[|^ninja: ' || true
  [ -x "$root/build/splbay" ]
fi
scratch=${SPLBAY_SCRATCH:-$root/scratch/library}
rm -rf "$scratch"
mkdir -p "$scratch/RESTORE"
cp -R "$root/sample/library/." "$scratch/"
if [ -d "$root/sample/dropfiles" ]; then cp -R "$root/sample/dropfiles/." "$scratch/"; fi
cd "$scratch"
export SPLBAY_DRIVE_C="$scratch"
if [ $# -eq 0 ]; then set -- /LOCAL; fi
set +e
"$root/build/splbay" "$@"
code=$?
echo "splbay ended with exit code $code (scratch library: $scratch)"
exit $code
