#!/bin/sh
# Installs the build into a scratch DESTDIR under the default prefix, checks the tree, then runs
# the installed door on a copy of the installed sample library: a scripted /LOCAL session whose
# sysop presses Enter at the title and Q at the menu, which must end with exit code 254.
set -u
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/splbay-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr/local >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
root="$scratch/root/usr/local"
for f in bin/splbay bin/baymend bin/splbay-shell bin/splbay-tape bin/TAPE bin/splbay-door; do
  [ -x "$root/$f" ] || fail "$f is not an installed program"
done
for f in share/man/man1/splbay.1 share/man/man1/baymend.1 share/man/man1/splbay-shell.1 \
         share/man/man1/splbay-tape.1 share/man/man1/splbay-door.1 share/splbay/library/DOS/SPLBAY.DOR \
         share/man/man5/splbay.cfg.5 share/splbay/library/TAPELIST.LST \
         share/splbay/library/SPLBAY.CFG share/splbay/library/MainG \
         share/splbay/dropfiles/DOOR.SYS share/splbay/dropfiles/PCBOARD.SYS; do
  [ -f "$root/$f" ] || fail "$f is missing"
done
[ ! -e "$root/bin/shell" ] || fail "the launcher must not be installed as 'shell'"
# The sysop's keys, from the door's own table, in the installed page and from the installed door.
grep -q '^\\fBAlt\\-X\\fR' "$root/share/man/man1/splbay.1" || fail "splbay.1 lacks the sysop keys"
"$root/bin/splbay" --keys | grep -q '^  Sent as    ESC O R (SS3)' || fail "splbay --keys lacks F3"

# The door's current folder is a copy of the sample: the installed one stays untouched.
cp -R "$root/share/splbay/library" "$scratch/node"
cd "$scratch/node" || fail "no node folder"
( sleep 3; printf '\r'; sleep 3; printf 'Q'; sleep 5 ) |
  env -i PATH=/usr/bin:/bin HOME="$scratch" LANG=C "$root/bin/splbay" /LOCAL \
    >"$scratch/out" 2>"$scratch/err"
code=$?
grep -q 'Menu Command?' "$scratch/out" || fail "no main menu: $(head -c 400 "$scratch/out")"
[ "$code" -eq 254 ] || fail "the session ended with $code, not 254: $(cat "$scratch/err")"
[ ! -e SPLBAY.ERR ] || fail "an error was logged: $(cat SPLBAY.ERR)"
# The installed sample is a working Linux configuration: a local restore of a file in its
# catalogue, through the installed door script and tape command, with a clean environment.
mkdir -p "$scratch/volumes" "$scratch/v1" RESTORE
printf 'REM from the tape\r\n' >"$scratch/v1/AUTOEXEC.BAT"
tar -C "$scratch/v1" -cf "$scratch/volumes/1.tar" . || fail "tar"
printf 'volumes = %s\n' "$scratch/volumes" >"$scratch/tape.conf"
( sleep 3; printf '\r'; sleep 3; printf 'R'; sleep 2; printf 'AUTOEXEC.BAT\r'; sleep 3
  printf 'Y'; sleep 2; printf '\r'; sleep 6 ) |
  env -i PATH=/usr/bin:/bin HOME="$scratch" LANG=C SPLBAY_TAPE_CONFIG="$scratch/tape.conf" \
    "$root/bin/splbay-door" /LOCAL >"$scratch/out2" 2>"$scratch/err2"
code=$?
[ "$code" -eq 0 ] || fail "the sample's restore ended with $code, not 0: $(cat "$scratch/err2")"
cmp -s RESTORE/AUTOEXEC.BAT "$scratch/v1/AUTOEXEC.BAT" || fail "AUTOEXEC.BAT was not restored"
[ ! -e LOCKED ] || fail "the lock stayed after the restore"
grep -q "$(printf '\r')" RESTORE.BAT && fail "the sample made a DOS RESTORE.BAT"

echo "installed tree:"
(cd "$scratch/root" && find . -type f | sort)
exit 0
