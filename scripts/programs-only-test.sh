#!/usr/bin/env bash
# The path scripts/run-local.sh takes on a machine without the test libraries: the programs are
# configured and built in a scratch build folder with GoogleTest hidden from CMake and the tests
# off, then run-local.sh starts the built door on the sample library with piped keys (Enter at
# the title, Q at the menu), which must end with exit code 254.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-programs
scratch=$(mktemp -d "${TMPDIR:-/tmp}/splbay-programs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON \
  ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} \
  >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; fail "configure"; }
# Nothing of the tests was looked for: no GoogleTest, no libvterm in the cache.
! grep -q -E '^(GTest_DIR|GTEST_[A-Z_]*|VTERM_LIBRARY)[:=]' "$build/CMakeCache.txt" ||
  fail "the programs' build looked for a test library: $(grep -E 'GTest|GTEST|VTERM' "$build/CMakeCache.txt")"
ninja -C "$build" -j"$(nproc)" splbay baymend shell splbay-tape >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; fail "build"; }
! grep -q -E '(door|e2e|shell|baymend|tape)_tests' "$build/build.ninja" || fail "test targets in the build"

( sleep 3; printf '\r'; sleep 3; printf 'Q'; sleep 5 ) |
  SPLBAY_BUILD="$build" SPLBAY_SCRATCH="$scratch/library" "$root/scripts/run-local.sh" \
    >"$scratch/out" 2>"$scratch/err"
code=$?
grep -q 'Menu Command?' "$scratch/out" || fail "no main menu: $(head -c 400 "$scratch/out")"
[ "$code" -eq 254 ] || fail "run-local.sh ended with $code, not 254: $(cat "$scratch/err")"
echo "programs-only build and run-local.sh: exit code 254"
