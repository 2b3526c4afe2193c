#!/bin/sh
# Makes the Debian package from the build (cpack -G DEB into a scratch folder) and checks it the
# way Debian does: the files a sysop reads in /usr/share/doc/splbay, man pages compressed, and
# lintian without an error.
set -u
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/splbay-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/test.sh installs it)"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$scratch"/splbay_*.deb) || fail "no package made"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/files"

for f in /usr/share/doc/splbay/copyright /usr/share/doc/splbay/README.md \
         /usr/share/doc/splbay/changelog.gz /usr/share/doc/splbay/examples/door.sh \
         /usr/share/doc/splbay/examples/splbay.xinetd /usr/share/doc/splbay/examples/splbay.socket \
         /usr/share/doc/splbay/examples/splbay@.service /usr/share/doc/splbay/examples/node1/SPLBAY.DOR \
         /usr/share/man/man1/splbay.1.gz /usr/share/man/man1/splbay-door.1.gz \
         /usr/share/man/man1/splbay-tape.1.gz /usr/share/man/man1/baymend.1.gz \
         /usr/share/man/man1/splbay-shell.1.gz /usr/share/man/man5/splbay.cfg.5.gz \
         /usr/share/splbay/dropfiles/DOOR32.SYS /usr/bin/splbay /usr/bin/splbay-door; do
  grep -qx "$f" "$scratch/files" || fail "$f is not in the package"
done
grep '^/usr/share/man/.*[^/]$' "$scratch/files" | grep -v '\.gz$' &&
  fail "man pages above are not compressed"

# The door script the package carries starts splbay-door, which carries a restore out.
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x"
grep -q '^splbay-door SPLBAY.DOR FD' "$scratch/root/usr/share/doc/splbay/examples/door.sh" ||
  fail "the network door script does not start splbay-door"

lintian --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1
cat "$scratch/lintian"
grep -q '^E: ' "$scratch/lintian" && fail "lintian reports errors"
echo "package: $(basename "$deb"), $(wc -l <"$scratch/files") entries, no lintian error"
exit 0
