#!/usr/bin/env bash
# Cross-builds the door, BAYMEND and SHELL for 64-bit Windows with mingw-w64 into build-windows/
# (splbay.exe, baymend.exe, splbay-shell.exe, statically linked). With --test it also runs the
# door's unit tests and the end-to-end cases under wine, in a wine prefix of the build folder's
# own (BUILD_DIR/wineprefix), and makes and checks the zip for Windows sysops (cpack -G ZIP).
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
[ -n "${SPLBAY_CCACHE:-}" ] && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
nice ninja -C "$build" -j"$(nproc)"

[ "$run_tests" = 1 ] || exit 0
# ctest runs each test through cmake/wine-run.sh, which makes the build's wine prefix on first use
# and starts wine's server away from the tests' output; the server is ended here.
trap 'WINEPREFIX="$build/wineprefix" wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" </dev/null
