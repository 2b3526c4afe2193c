#!/usr/bin/env bash
# Builds the door and starts it in local mode on a scratch copy of the sample tape library.
# Extra arguments replace "/LOCAL" (for example: SPLBAY.DOR to try a DOOR.SYS session).
# Building the programs needs a C++ compiler, CMake and Ninja (and libarchive for the tape tool,
# which is left out without it); no test library. As root the missing Debian packages are
# installed; anyone else is told which ones to install.
# SPLBAY_BUILD names the build folder (default: build beside the sources).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SPLBAY_BUILD:-$root/build}

need=()
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
libarchive_missing=false
[ -f /usr/include/archive.h ] || libarchive_missing=true
if [ ${#need[@]} -gt 0 ] || $libarchive_missing; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    $libarchive_missing && need+=(libarchive-dev)
    echo "run-local.sh: installing ${need[*]} (what building the door needs)" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}" >/dev/null
  elif [ ${#need[@]} -gt 0 ]; then
    $libarchive_missing && need+=(libarchive-dev)
    echo "run-local.sh: building the door needs these packages: ${need[*]}" >&2
    echo "install them as root with:  apt-get install ${need[*]}" >&2
    exit 1
  else
    echo "run-local.sh: libarchive-dev is not installed: the tape tool (splbay-tape) is left out" \
      "of the build; the door runs without it (as root: apt-get install libarchive-dev)" >&2
  fi
fi

# A build folder that already holds a test build (scripts/test.sh) is used as it is; otherwise
# the programs are configured alone, without any test library.
if grep -q '^BUILD_TESTING:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null &&
  [ -f "$build/build.ninja" ]; then
  :
elif [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DBUILD_TESTING=OFF >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    >/dev/null
fi
cmake --build "$build" --target splbay | grep -v -E '^\[|^ninja: ' || true
[ -x "$build/splbay" ] || { echo "run-local.sh: $build/splbay was not built" >&2; exit 1; }

scratch=${SPLBAY_SCRATCH:-$root/scratch/library}
rm -rf "$scratch"
mkdir -p "$scratch/RESTORE"
cp -R "$root/sample/library/." "$scratch/"
if [ -d "$root/sample/dropfiles" ]; then cp -R "$root/sample/dropfiles/." "$scratch/"; fi
cd "$scratch"
export SPLBAY_DRIVE_C="$scratch"
if [ $# -eq 0 ]; then set -- /LOCAL; fi
set +e
"$build/splbay" "$@"
code=$?
echo "splbay ended with exit code $code (scratch library: $scratch)"
exit $code
