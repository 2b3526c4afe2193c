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
for f in share/man/man1/splbay.1.gz share/man/man1/baymend.1.gz share/man/man1/splbay-shell.1.gz \
         share/man/man1/splbay-tape.1.gz share/man/man1/splbay-door.1.gz share/splbay/library/DOS/SPLBAY.DOR \
         share/man/man5/splbay.cfg.5.gz share/splbay/library/TAPELIST.LST \
         share/splbay/library/SPLBAY.CFG share/splbay/library/MainG \
         share/splbay/dropfiles/DOOR.SYS share/splbay/dropfiles/DOOR32.SYS share/splbay/dropfiles/PCBOARD.SYS \
         share/splbay/listings/3 share/splbay/tape-listing/TAPELIST.LST \
         share/doc/splbay/copyright share/doc/splbay/README.md share/doc/splbay/changelog.gz \
         share/doc/splbay/examples/door.sh share/doc/splbay/examples/splbay.xinetd \
         share/doc/splbay/examples/splbay.socket share/doc/splbay/examples/splbay@.service \
         share/doc/splbay/examples/node1/SPLBAY.DOR; do
  [ -f "$root/$f" ] || fail "$f is missing"
done
# The per-volume listing example stays out of the library a sysop copies into a catalogue folder.
[ ! -e "$root/share/splbay/library/3" ] || fail "the sample library brings a listing for volume 3"
for f in $(cd "$root/share/man" && find . -type f); do
  case $f in *.gz) ;; *) fail "man page $f is not compressed" ;; esac
done

# --help and --version of every program print its own usage and do nothing else: an empty
# folder stays empty, a folder with a tape listing keeps it as it was (baymend converts nothing).
for program in splbay splbay-door splbay-tape baymend splbay-shell; do
  for switch in --help --version; do
    for start in empty listing; do
      rm -rf "$scratch/help" && mkdir "$scratch/help" || fail "mkdir"
      [ "$start" = listing ] && cp "$root/share/splbay/tape-listing/TAPELIST.LST" "$scratch/help/"
      before=$(cd "$scratch/help" && ls -A | tr '\n' ' ')
      out=$(cd "$scratch/help" && env -i PATH="$root/bin:/usr/bin:/bin" HOME="$scratch" \
        "$root/bin/$program" $switch </dev/null 2>&1)
      code=$?
      [ "$code" -eq 0 ] || fail "$program $switch ended with $code: $out"
      case $switch in
        --help) expected="Usage: $program" ;;
        *) expected="$program (Spool Bay) " ;;
      esac
      case $out in
        "$expected"*) ;;
        *) fail "$program $switch printed, not its own ${switch#--}: $out" ;;
      esac
      after=$(cd "$scratch/help" && ls -A | tr '\n' ' ')
      [ "$after" = "$before" ] || fail "$program $switch left [$after] in a folder of [$before]"
      if [ "$start" = listing ]; then
        cmp -s "$scratch/help/TAPELIST.LST" "$root/share/splbay/tape-listing/TAPELIST.LST" ||
          fail "$program $switch changed TAPELIST.LST"
      fi
    done
  done
done
[ ! -e "$root/bin/shell" ] || fail "the launcher must not be installed as 'shell'"
# The sysop's keys, from the door's own table, in the installed page and from the installed door.
gzip -dc "$root/share/man/man1/splbay.1.gz" | grep -q '^\\fBAlt\\-X\\fR' || fail "splbay.1 lacks the sysop keys"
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
