#!/bin/sh
# The emulator through which ctest (and the build) run the Windows programs: wine, in the build
# folder's own wine prefix (given first), made on first use.
#   wine-run.sh PREFIX PROGRAM [ARG...]
# Wine's server and services must never start with a test's output as theirs, or whoever reads
# that output waits for them for ever: they are started here with every standard stream
# redirected, and the server stays for a minute after its last program ends.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"
(
  flock 9
  # The lock is not handed on: the server and services it starts outlive this block.
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
