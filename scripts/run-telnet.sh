#!/usr/bin/env bash
# Tries a remote session on this machine: a one-caller BBS node on 127.0.0.1 that hands the
# caller's Telnet connection to the door the way today's BBS packages do (DOOR32.SYS, comm type 2,
# the socket's descriptor on line 2). Connect from another terminal with
#   telnet 127.0.0.1 2323        (or the port given as the first argument)
# The door's sysop screen is this terminal. Needs socat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-2323}
command -v socat >/dev/null || { echo "socat is needed: apt-get install socat" >&2; exit 1; }
if [ ! -x "$root/build/splbay" ] || [ -n "$(find "$root/door" -newer "$root/build/splbay" \( -name '*.cpp' -o -name '*.h' \) | head -n 1)" ]; then
  if [ -f "$root/build/build.ninja" ] || command -v ninja >/dev/null; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  else
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$root/build" --target splbay -j"$(nproc)" | grep -v -E '^\[|^ninja: ' || true
fi
scratch=${SPLBAY_SCRATCH:-$root/scratch/telnet}
rm -rf "$scratch"
mkdir -p "$scratch/RESTORE"
cp -R "$root/sample/library/." "$scratch/"
export SPLBAY_DRIVE_C="$scratch" SPLBAY_BIN="$root/build/splbay"

# What the BBS does for each caller: the connection arrives as standard input and output; it is
# moved to descriptor 3, named in DOOR32.SYS, and the door starts with the sysop's terminal back
# on standard input and output.
cat >"$scratch/node.sh" <<'NODE'
#!/usr/bin/env bash
exec 3<&0 </dev/tty >/dev/tty
printf '2\r\n3\r\n38400\r\nLoopback BBS\r\n1\r\nJane Caller\r\nJane\r\n20\r\n60\r\n1\r\n1\r\n' >DOOR32.SYS
"$SPLBAY_BIN" SPLBAY.DOR -D DOOR32.SYS
code=$?
echo "splbay ended with exit code $code" >&2
exit $code
NODE
chmod +x "$scratch/node.sh"
cd "$scratch"
echo "Waiting for a caller: telnet 127.0.0.1 $port" >&2
exec socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" "EXEC:$scratch/node.sh,nofork"
