#!/usr/bin/env bash
# Installs what is missing (Debian packages, as root), builds everything and runs every test:
# the normal build, then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v clang++ >/dev/null || need+=(clang)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/vterm.h ] || need+=(libvterm-dev)
[ -x /usr/bin/telnet ] || need+=(inetutils-telnet)
[ -x /usr/sbin/telnetd ] || need+=(inetutils-telnetd)
command -v groff >/dev/null || need+=(groff)
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
[ -f /usr/include/archive.h ] || need+=(libarchive-dev)
command -v bsdtar >/dev/null || need+=(libarchive-tools)
command -v cpio >/dev/null || need+=(cpio)
command -v zip >/dev/null || need+=(zip)
command -v strace >/dev/null || need+=(strace)
# The Debian package is checked against Debian's policy.
command -v lintian >/dev/null || need+=(lintian)
# Python's zipfile makes a zip whose member lies about its size (the restore tests).
command -v python3 >/dev/null || need+=(python3)
# The Windows build: mingw-w64 and GoogleTest's sources to cross-build, wine to run the tests.
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v wine >/dev/null || need+=(wine wine64)
# The Raspberry Pi builds: Debian's ARM cross compilers, qemu-user to run the tests (GoogleTest's
# sources as above).
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
command -v arm-linux-gnueabihf-g++ >/dev/null || need+=(g++-arm-linux-gnueabihf)
{ command -v qemu-aarch64 || command -v qemu-aarch64-static; } >/dev/null || need+=(qemu-user)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (run this script as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
ninja -C build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The programs alone, the way scripts/run-local.sh builds them on a machine without the test
# libraries, and the door it starts.
./scripts/programs-only-test.sh
# The door, BAYMEND and SHELL cross-built for Windows; the door's unit tests and the end-to-end
# cases under wine; the Windows zip made with cpack and looked into (ctest -R windows_zip).
scripts/build-windows.sh --test build-windows
# The door, BAYMEND and SHELL cross-built for a Raspberry Pi (64- and 32-bit ARM), and their unit
# tests under qemu-user.
scripts/build-arm.sh --test aarch64 build-aarch64
scripts/build-arm.sh --test armhf build-armhf

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPLBAY_SANITIZE=ON >/dev/null
ninja -C build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

if command -v clang++ >/dev/null; then
  # Every libFuzzer target (tests/fuzz) for 10 seconds over its corpus; scripts/fuzz.sh runs the
  # long campaigns and merges what they find.
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLBAY_FUZZ=ON >/dev/null
  ninja -C build-fuzz -j"$jobs" fuzzers
  for f in build-fuzz/tests/fuzz/*_fuzz; do
    name=$(basename "$f" _fuzz)
    corpus=tests/fuzz/corpus/$name
    [ -d "$corpus" ] || continue
    echo "fuzzing $name for 10 seconds"
    work=$(mktemp -d)
    "$f" -max_total_time=10 -timeout=10 -artifact_prefix="build-fuzz/$name-" "$work" "$corpus" \
      >/dev/null 2>"build-fuzz/$name.log" || { cat "build-fuzz/$name.log"; exit 1; }
    rm -rf "$work"
  done
fi
echo "all tests passed"
