#!/usr/bin/env bash
# Cross-builds the door, BAYMEND and SHELL for 64-bit Windows with mingw-w64 into build-windows/
# (splbay.exe, baymend.exe, splbay-shell.exe, statically linked). With --test it also runs the
# door's unit tests under wine, in a wine prefix of its own (build-windows/wineprefix).
#   scripts/build-windows.sh [--test] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run_tests=0
if [ "${1:-}" = "--test" ]; then
  run_tests=1
  shift
fi
build=${1:-$root/build-windows}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
nice ninja -C "$build" -j"$(nproc)"

[ "$run_tests" = 1 ] || exit 0
# Wine's own services must not inherit this script's output, or whoever reads it waits for them
# for ever: the prefix is made once with every standard stream redirected, and the wine server
# is ended at the close.
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
fi
wineserver -p </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" </dev/null
