#!/bin/sh
# The door as a BBS package starts it on Linux: runs splbay with the BBS's arguments and, when a
# restore was requested (exit code 255), carries the request out: RESTORE.BAT with /bin/sh and
# splbay-tape reachable as TAPE. Every other exit code goes back to the BBS as it came; after a
# restore the exit status says whether the file or volume is in the restore folder (splbay-door(1)).

# Where the script really is, through any links to it: the programs are installed beside it. A
# copy elsewhere finds them on the PATH.
self=$(readlink -f -- "$0" 2>/dev/null) || self=$0
here=$(CDPATH= cd -- "$(dirname -- "$self")" && pwd)

# The program named $1: beside the script, else on the PATH. Fails when neither has it.
find_program() {
  if [ -f "$here/$1" ] && [ -x "$here/$1" ]; then
    echo "$here/$1"
  else
    command -v -- "$1"
  fi
}

door=${SPLBAY_PROGRAM:-$(find_program splbay)} || {
  echo "splbay-door: splbay is neither beside $self nor on the PATH ($PATH)" >&2
  exit 127
}

"$door" "$@"
code=$?
[ "$code" -eq 255 ] || exit "$code"

# From here on the request is carried out, or refused with the reason and exit status 3. A caller
# who hangs up does not stop it (SIGHUP, and a broken pipe on the caller's line, are ignored by the
# script, the batch and the tape command alike); SIGTERM and SIGINT still end it, giving the lock
# back on the way out.
trap '' HUP PIPE
not_restored=3
case $1 in
  [/-][Ll][Oo][Cc][Aa][Ll]) config=$(pwd)/SPLBAY.CFG ;;
  *) config=$1 ;;
esac

# The lock the door took for this request, told apart from one another node takes later.
lock_identity() {
  stat -c '%d:%i:%y' LOCKED 2>/dev/null
}
lock_id=$(lock_identity)
give_lock_back() {
  [ -n "$lock_id" ] && [ "$(lock_identity)" = "$lock_id" ] && rm -f LOCKED
}
run=
# What the script says goes to the BBS's log and, when the caller is relayed to, to the caller.
say() {
  printf 'splbay-door: %s\n' "$*" >&2
  [ -n "$relay" ] && printf 'splbay-door: %s\n' "$*" >&8
}
# The end of the request: the lock given back, the caller's relay drained, the scratch folder gone.
finish() {
  give_lock_back
  if [ -n "$relay" ]; then
    exec 8>&-
    wait "$relay_pid"
    relay=
  fi
  [ -n "$run" ] && rm -rf "$run"
  exit "$1"
}
refuse() {
  say "$@"
  finish "$not_restored"
}
relay=
trap 'say "ended by a signal: the restore was not done"; finish "$not_restored"' TERM INT

[ -f RESTORE.BAT ] ||
  refuse "the door asked for a restore but there is no RESTORE.BAT in $(pwd)"
if grep -q "$(printf '\r')" RESTORE.BAT; then
  refuse "RESTORE.BAT in $(pwd) is a DOS batch file: the configuration $config ends its lines" \
    "in CR LF. /bin/sh cannot run it, so the restore was not done. Write $config with LF line" \
    "ends (sed -i 's/\\r\$//' $config) and shell commands in lines 13 to 18 (rm -f LOCKED," \
    "not DEL LOCKED); see splbay.cfg(5)."
fi
tape=${SPLBAY_TAPE_PROGRAM:-$(find_program splbay-tape)} ||
  refuse "splbay-tape is neither beside $self nor on the PATH ($PATH): the restore was not done"

run=$(mktemp -d "${TMPDIR:-/tmp}/splbay-door.XXXXXX") || {
  run=
  refuse "no scratch folder for the restore in ${TMPDIR:-/tmp}"
}
ln -s "$tape" "$run/TAPE" || refuse "cannot link TAPE in $run"

# With configuration line 7 Y and a caller on a descriptor the BBS handed over, the door ends the
# restore command with "| TAPE RELAY N" (TELNET for a Telnet connection). Then everything the batch
# and this script say goes to the caller through one relay, which ends lines in CR LF and, when the
# caller has gone, reads on so that nothing in the batch meets a broken pipe.
relay_words=$(sed -n '3s/^TAPE RESTORE .* 2>&1 | TAPE RELAY \([0-9][0-9]*\( TELNET\)\{0,1\}\)$/\1/p' \
  RESTORE.BAT)
if [ -n "$relay_words" ] && mkfifo "$run/caller"; then
  # shellcheck disable=SC2086 # the descriptor and TELNET are separate words
  "$tape" RELAY $relay_words <"$run/caller" &
  relay_pid=$!
  exec 8>"$run/caller"
  relay=yes
fi

# splbay-tape appends what it printed and its exit status to the report.
if [ -n "$relay" ]; then
  SPLBAY_RELAYED=1 SPLBAY_TAPE_REPORT="$run/report" PATH="$run:$PATH" /bin/sh ./RESTORE.BAT >&8 2>&1
else
  SPLBAY_TAPE_REPORT="$run/report" PATH="$run:$PATH" /bin/sh ./RESTORE.BAT
fi
batch=$?

# The lock guarded the drive while the batch ran; whatever the batch did, it goes now.
give_lock_back

[ -s "$run/report" ] ||
  refuse "RESTORE.BAT in $(pwd) ended (status $batch) without running its restore command" \
    "(TAPE RESTORE): the restore was not done"
status=$(sed -n 's/^exit \([0-9][0-9]*\)$/\1/p' "$run/report" | tail -n 1)
if [ "$status" != 0 ]; then
  say "the restore was not done (splbay-tape: ${status:-did not finish}):"
  grep -E '^(splbay-tape:|  (not restored|refused) )' "$run/report" | tr -d '\r' |
    head -n 20 >"$run/why"
  cat "$run/why" >&2
  [ -n "$relay" ] && cat "$run/why" >&8
  finish "$not_restored"
fi
finish "$batch"
