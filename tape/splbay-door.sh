#!/bin/sh
# The door as a BBS package starts it on Linux: runs splbay with the BBS's arguments and, when a
# restore was requested (exit code 255), carries the request out: RESTORE.BAT with /bin/sh and
# splbay-tape reachable as TAPE. Every other exit code goes back to the BBS as it came; after a
# restore the exit status says whether the file or volume is in the restore folder (splbay-door(1)).

# The script's own usage: a BBS never passes these, so they are the sysop's questions.
case ${1-} in
  --help | -h)
    cat <<'USAGE'
Usage: splbay-door SPLBAY-ARGUMENTS...
       splbay-door --help | --version

What a BBS on Linux starts instead of splbay: runs splbay with the same arguments (splbay --help
lists them) and, when it ends with 255 (a restore was requested), runs RESTORE.BAT with /bin/sh
and splbay-tape as TAPE, then gives back the lock LOCKED. Exit status: splbay's own, except after
a request: 0 when the file or volume is in the restore folder, 3 (with the reason on standard
error) when it is not. splbay is found beside this script, else on the PATH; splbay-door(1).
USAGE
    exit 0 ;;
  --version)
    echo "splbay-door (Spool Bay) @SPLBAY_VERSION_TEXT@"
    exit 0 ;;
esac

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

# From here on the request is carried out, or refused with the reason and exit status 3.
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
refuse() {
  printf 'splbay-door: %s\n' "$*" >&2
  give_lock_back
  exit "$not_restored"
}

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

run=$(mktemp -d "${TMPDIR:-/tmp}/splbay-door.XXXXXX") ||
  refuse "no scratch folder for the restore in ${TMPDIR:-/tmp}"
trap 'rm -rf "$run"' EXIT
ln -s "$tape" "$run/TAPE" || refuse "cannot link TAPE in $run"
# splbay-tape appends what it printed and its exit status to the report.
SPLBAY_TAPE_REPORT="$run/report" PATH="$run:$PATH" /bin/sh ./RESTORE.BAT
batch=$?

# The lock guarded the drive while the batch ran; whatever the batch did, it goes now.
give_lock_back

[ -s "$run/report" ] ||
  refuse "RESTORE.BAT in $(pwd) ended (status $batch) without running its restore command" \
    "(TAPE RESTORE): the restore was not done"
status=$(sed -n 's/^exit \([0-9][0-9]*\)$/\1/p' "$run/report" | tail -n 1)
if [ "$status" != 0 ]; then
  echo "splbay-door: the restore was not done (splbay-tape: ${status:-did not finish}):" >&2
  grep -E '^(splbay-tape:|  (not restored|refused) )' "$run/report" | tr -d '\r' |
    head -n 20 >&2
  exit "$not_restored"
fi
exit "$batch"
