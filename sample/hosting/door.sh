#!/bin/sh
# /srv/bbs/door.sh: what xinetd, telnetd or systemd starts for each caller of a door offered
# straight to the network. The caller is a guest described by the fixed drop file GUEST.SYS; the
# door writes its drop file back at the end (minutes used), so each caller gets a copy of its own
# and GUEST.SYS stays as it is. splbay-door carries out a restore request (exit code 255): it
# runs RESTORE.BAT with splbay-tape as TAPE and gives the lock back.
node=/srv/bbs/node1
cd "$node" || exit 1
drop=$(mktemp -d) || exit 1
trap 'rm -rf "$drop"' EXIT
cp GUEST.SYS "$drop/DOOR.SYS" || exit 1
splbay-door SPLBAY.DOR FD -D "$drop/DOOR.SYS"
