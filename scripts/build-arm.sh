#!/usr/bin/env bash
# Cross-builds the door, BAYMEND and SHELL (and the unit tests) for a Raspberry Pi with Debian's
# cross compilers: ARCH aarch64 (a 64-bit system) or armhf (a 32-bit one). With --test it also
# runs the unit tests under qemu user-mode emulation (cmake/qemu-run.sh); the end-to-end tests,
# the fuzz targets and the installed tree stay with the build machine's own build.
#   scripts/build-arm.sh [--test] ARCH [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run_tests=0
if [ "${1:-}" = "--test" ]; then
  run_tests=1
  shift
fi
arch=${1:-}
case "$arch" in
  aarch64) toolchain=aarch64-linux-gnu ;;
  armhf) toolchain=arm-linux-gnueabihf ;;
  *)
    echo "usage: scripts/build-arm.sh [--test] aarch64|armhf [BUILD_DIR]" >&2
    exit 2
    ;;
esac
build=${2:-$root/build-$arch}
launcher=()
[ -n "${SPLBAY_CCACHE:-}" ] && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" >/dev/null
nice ninja -C "$build" -j"$(nproc)"

[ "$run_tests" = 1 ] || exit 0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" </dev/null
