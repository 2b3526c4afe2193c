#!/bin/sh
# The emulator through which ctest (and GoogleTest's test discovery) run the ARM cross builds'
# programs: qemu user-mode emulation, with the target's dynamic loader and libraries from the
# cross sysroot.
#   qemu-run.sh QEMU SYSROOT PROGRAM [ARG...]
# SPLBAY_EMULATOR (tests/support/emulator.h) names the emulator to the tests: they start the
# build's programs through it, and the few that qemu-user cannot run skip themselves, saying why.
qemu=$1
export QEMU_LD_PREFIX="$2"
shift 2
export SPLBAY_EMULATOR="$qemu"
exec "$qemu" "$@"
