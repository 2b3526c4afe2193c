#!/usr/bin/env python3
"""A caller on Linux, the door on Windows (under wine): bbs_node.exe accepts the caller on
127.0.0.1, writes DOOR32.SYS with the socket's handle and starts splbay.exe with handles
inherited. The caller sees the Telnet offer, the title and the main menu, says goodbye (G), and
the connection closes; the door ends with 62 (logged off) and DOOR32.SYS is left as it was. A
second caller finds no catalogue and hangs up during the door's pause.
Further cases, each its own ctest entry (named after the "--" arguments):
  restore     a restore request on Windows paths (Z:\\ under wine) ends in 255 with a DOS-form
              RESTORE.BAT (CR LF), LOCKED and RESTORE.DAT; a file larger than the drive's free
              space is refused first
  hangup      a caller who hangs up at the main menu: the door ends within 0.2 s
  door_sys    DOOR.SYS named by the configuration, the socket by -H: written back at the end
  local       splbay /LOCAL with the sysop's keys on a pipe
  com         a COM port that wine maps to a pseudo-terminal, the caller on its other end
  console_keys  the sysop's keys through the Windows console: /LOCAL on a pseudo-terminal, which
              wine's console turns into the key events ReadConsoleInput reports
    socket_session_test.py EMULATOR... -- BBS_NODE SPLBAY SAMPLE_LIBRARY [CASE...]"""
import os, pty, re, select, shutil, socket, subprocess, sys, tempfile, termios, time, tty

args = sys.argv[1:]
split = args.index("--")
emulator, (bbs_node, splbay, sample), cases = args[:split], args[split + 1:split + 4], args[split + 4:]

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)

def start_session(work, config="SPLBAY.DOR", by_switch=False):
    """Starts the node in `work` and connects a caller; returns the node, its log and the caller."""
    port = free_port()
    # The node's output goes to a file, not a pipe: a wine helper that inherits a pipe keeps it
    # open until wine's server ends, and a reader would wait for that.
    node_log = open(os.path.join(work, "node.log"), "wb")
    node = subprocess.Popen(emulator + [bbs_node, str(port), splbay, config] +
                            (["-H"] if by_switch else []), cwd=work,
                            stdin=subprocess.DEVNULL, stdout=node_log, stderr=subprocess.STDOUT)
    deadline = time.time() + 60
    while True:
        try:
            caller = socket.create_connection(("127.0.0.1", port), timeout=1)
            break
        except OSError:
            check(time.time() < deadline and node.poll() is None, "the node accepts a caller")
            time.sleep(0.1)
    caller.settimeout(0.2)
    return node, node_log, caller

def node_output(work, node_log):
    node_log.close()
    with open(os.path.join(work, "node.log"), "rb") as f:
        return f.read().decode("cp437")

class Caller:
    def __init__(self, sock):
        self.sock, self.seen = sock, b""

    def read_until(self, text, seconds):
        end = time.time() + seconds
        while text not in self.seen and time.time() < end:
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                continue
            if not data:
                return False
            self.seen += data
        return text in self.seen

def menu_and_goodbye(work):
    node, node_log, sock = start_session(work)
    caller = Caller(sock)
    check(caller.read_until(b"\xff\xfb\x01", 20), "Telnet offer (IAC WILL ECHO)")
    check(b"\xff\xfd\x1f" in caller.seen, "Telnet offer asks for the window size (IAC DO NAWS)")
    check(caller.read_until(b"Spool Bay Version 4.3-CMS", 20), "title")
    sock.sendall(b"\r")
    check(caller.read_until(b"Menu Command?", 20), "main menu")
    sock.sendall(b"G\r")
    check(caller.read_until(b"Thanks for calling", 20), "goodbye text")
    said_goodbye = time.time()
    closed = False
    while time.time() - said_goodbye < 10:
        try:
            if sock.recv(4096) == b"":
                closed = True
                break
        except socket.timeout:
            pass
        except ConnectionResetError:
            closed = True
            break
    check(closed, "the door closes the connection after the goodbye")
    print("connection closed %.3f s after the goodbye text" % (time.time() - said_goodbye))
    node.wait(timeout=60)
    print(node_output(work, node_log)[-200:])
    check(node.returncode == 62, "door exit code 62 (got %s)" % node.returncode)
    with open(os.path.join(work, "DOOR32.SYS"), "rb") as f:
        lines = f.read().split(b"\r\n")
    check(lines[0] == b"2" and lines[5] == b"Al Bo", "DOOR32.SYS left as the node wrote it")

# Without a catalogue the door tells the caller, names the catalogue's full path to the sysop on
# standard error (the node's log, not the caller's socket) and pauses five seconds before it
# ends; a caller who hangs up ends the pause at once.
def hang_up_in_pause(work):
    os.remove(os.path.join(work, "TAPELIST.LST"))
    node, node_log, sock = start_session(work)
    caller = Caller(sock)
    check(caller.read_until(b"MISSING TAPELIST", 30), "the missing catalogue's notice")
    # The whole notice first (half a second without output): the door is in its pause then.
    quiet_since = time.time()
    while time.time() - quiet_since < 0.5:
        try:
            data = sock.recv(4096)
            check(data != b"", "the door keeps the line during its pause")
            caller.seen += data
            quiet_since = time.time()
        except socket.timeout:
            pass
    sock.close()
    hung_up = time.time()
    node.wait(timeout=60)
    ended = time.time() - hung_up
    log = node_output(work, node_log)
    print("door ended %.3f s after the hang-up in a 5 s pause" % ended)
    print(log[-300:])
    check(ended < 0.3, "the pause ends at the hang-up (took %.3f s)" % ended)
    check(b"splbay: error" not in caller.seen, "the sysop's diagnostic stays off the caller's line")
    diagnostic = [l[l.index("splbay: error"):] for l in log.splitlines() if "splbay: error" in l]
    check(diagnostic and ":\\" in diagnostic[0] and "TAPELIST.LST" in diagnostic[0],
          "standard error names the catalogue's full Windows path (got %r)" % diagnostic)
    print("standard error:", diagnostic[0])


# ---- the further cases ---------------------------------------------------------------------

def windows_path(path):
    """The name wine gives a Linux path: drive Z: is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")

DOS_BATCH = ["@ECHO OFF", "REM Restore requested by the door", "(restore command)", "DEL LOCKED",
             "CALL BBS.BAT", "REM end"]

def write_dos_config(path, drop_file, restore_dir, data_dir, first_lines=None):
    """A configuration in the DOS form (CR LF), the way a Windows board writes it."""
    lines = first_lines or [drop_file, "Wine Test BBS", "Sam", "Sysop", ""]
    lines += ["F", "N", "N", restore_dir, data_dir, "10", "9"] + DOS_BATCH
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp437"))

def read(path):
    with open(path, "rb") as f:
        return f.read()

def quiet(caller, seconds=0.5):
    """Reads until the door has sent nothing for `seconds`: it waits at a prompt or pause."""
    quiet_since = time.time()
    while time.time() - quiet_since < seconds:
        try:
            data = caller.sock.recv(4096)
            check(data != b"", "the door keeps the line")
            caller.seen += data
            quiet_since = time.time()
        except socket.timeout:
            pass

def wait_for(process, seconds=60, caller=None):
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        check(False, "the door ends within %d s (the caller saw last: %r)" %
              (seconds, caller.seen[-400:] if caller else b""))

def door_end_time(log):
    """When the door's process ended, as the node saw it (seconds since 1970)."""
    found = re.search(r"door ended at ([0-9.]+)", log)
    check(found, "the node reports when the door ended (log: %r)" % log[-300:])
    return float(found.group(1))

def restore(work):
    """A restore on Windows paths, no drive mapping: Z:\\...\\RESTORE\\ and Z:\\...\\TAPES\\."""
    tapes = os.path.join(work, "TAPES")
    os.mkdir(tapes)
    os.mkdir(os.path.join(work, "RESTORE"))
    for name in os.listdir(work):
        if name not in ("TAPES", "RESTORE", "DOS") and os.path.isfile(os.path.join(work, name)):
            shutil.move(os.path.join(work, name), tapes)
    # A file larger than any disk here: the drive's free space must be read to refuse it.
    with open(os.path.join(tapes, "TAPELIST.LST"), "ab") as f:
        f.write(b"HUGE.DAT    99999999999999  01-01-94   12:00a    \\BIG\\\r\n")
    restore_dir = windows_path(os.path.join(work, "RESTORE")) + "\\"
    write_dos_config(os.path.join(work, "SPLBAY.DOR"), "DOOR32.SYS", restore_dir,
                     windows_path(tapes) + "\\")
    node, node_log, sock = start_session(work)
    caller = Caller(sock)
    check(caller.read_until(b"Spool Bay Version 4.3-CMS", 30), "title")
    sock.sendall(b"\r")
    check(caller.read_until(b"Menu Command?", 20), "main menu")
    sock.sendall(b"R")
    check(caller.read_until(b" to Quit ) > ", 20), "restore prompt")
    sock.sendall(b"HUGE.DAT\r")
    check(caller.read_until(b"Not enough Hard Disk bytes left to restore HUGE.DAT", 20),
          "a file larger than the drive's free space is refused")
    check(caller.read_until(b" to Continue ", 20), "the refusal's pause")
    caller.seen = b""  # what follows is looked for in what comes from here on
    sock.sendall(b"\r")
    check(caller.read_until(b"Menu Command?", 20), "back at the main menu")
    sock.sendall(b"R")
    check(caller.read_until(b" to Quit ) > ", 20), "restore prompt again")
    sock.sendall(b"LIST.COM\r")
    check(caller.read_until(b"(Y/N) >", 20), "the restore's confirmation")
    check(b"Not enough Hard Disk" not in caller.seen, "LIST.COM fits on drive Z:")
    sock.sendall(b"Y")
    # The board's POST screen follows the confirmation, with its pauses.
    pauses = 0
    ends = time.time() + 30
    while node.poll() is None and time.time() < ends:
        caller.seen = b""
        if caller.read_until(b" to Continue ", 1):
            pauses += 1
            sock.sendall(b"\r")
    check(pauses >= 1, "the POST screen's pause")
    wait_for(node, caller=caller)
    log = node_output(work, node_log)
    check(node.returncode == 255, "door exit code 255 (got %s): %s" % (node.returncode, log[-300:]))
    batch = read(os.path.join(work, "RESTORE.BAT"))
    expected = DOS_BATCH[:2] + ["TAPE RESTORE \\UTIL\\LIST.COM %s /V=3" % restore_dir] + DOS_BATCH[3:]
    check(batch == ("\r\n".join(expected) + "\r\n").encode(),
          "RESTORE.BAT in the DOS form with CR LF (got %r)" % batch)
    # LOCKED. is the DOS name without an extension: the file LOCKED.
    check(os.path.exists(os.path.join(work, "LOCKED")), "the node lock LOCKED is taken")
    dat = read(os.path.join(work, "RESTORE.DAT"))
    check(dat.endswith((" LIST.COM \\UTIL\\LIST.COM 3 %s\r\n" % restore_dir).encode()),
          "RESTORE.DAT records the request (got %r)" % dat)
    check(not os.path.exists(os.path.join(work, "SPLBAY.ERR")), "no error logged")
    print("RESTORE.BAT:", batch)

def hangup(work):
    """The caller hangs up at the main menu; the door's process ends within 0.2 s."""
    node, node_log, sock = start_session(work)
    caller = Caller(sock)
    check(caller.read_until(b"Spool Bay Version 4.3-CMS", 30), "title")
    sock.sendall(b"\r")
    check(caller.read_until(b"Menu Command?", 20), "main menu")
    quiet(caller)
    sock.close()
    hung_up = time.time()
    wait_for(node)
    node_gone = time.time() - hung_up
    log = node_output(work, node_log)
    noticed = door_end_time(log) - hung_up
    print("door ended %.3f s after the hang-up at the main menu (the node %.3f s after it)" %
          (noticed, node_gone))
    # The door's end as the node saw it lies between the hang-up and the node's own end.
    check(-0.01 < noticed < node_gone + 0.01, "a door end time that fits (%.3f s)" % noticed)
    check(noticed < 0.2, "the door ends within 0.2 s of the hang-up (took %.3f s)" % noticed)
    check(b"Thanks for calling" not in caller.seen, "no goodbye for a caller who is gone")

def door_sys(work):
    """DOOR.SYS named by the configuration, the caller's socket by -H: written back."""
    # Level 020: the door reads it as 20 and writes it back so.
    lines = read(os.path.join(work, "..", "dropfiles", "DOOR.SYS")).split(b"\r\n")
    check(lines[14] == b"20", "the sample's security level (line 15) is 20")
    lines[14] = b"020"
    original = b"\r\n".join(lines)
    with open(os.path.join(work, "DOOR.SYS"), "wb") as f:
        f.write(original)
    write_dos_config(os.path.join(work, "SPLBAY.DOR"), windows_path(os.path.join(work, "DOOR.SYS")),
                     windows_path(work) + "\\", "")
    node, node_log, sock = start_session(work, by_switch=True)
    caller = Caller(sock)
    check(caller.read_until(b"\xff\xfb\x01", 30), "Telnet offer on the socket named by -H")
    check(caller.read_until(b"Spool Bay Version 4.3-CMS", 30), "title")
    sock.sendall(b"\r")
    check(caller.read_until(b"Menu Command?", 20), "main menu")
    sock.sendall(b"Q")
    wait_for(node)
    log = node_output(work, node_log)
    check(node.returncode == 254, "door exit code 254 (got %s): %s" % (node.returncode, log[-300:]))
    written = read(os.path.join(work, "DOOR.SYS"))
    check(written != original, "DOOR.SYS was written back")
    check(written.endswith(b"\r\n") and b"\n" not in written.replace(b"\r\n", b""),
          "every line of DOOR.SYS ends in CR LF")
    old, new = original.split(b"\r\n"), written.split(b"\r\n")
    check(len(new) == len(old), "DOOR.SYS keeps its %d lines (got %d)" % (len(old), len(new)))
    check(new[0] == b"COM1:", "the port is written back as it was (got %r)" % new[0])
    check(new[9] == b"JOHN DOE" and new[14] == b"20", "caller and level (got %r, %r)" %
          (new[9], new[14]))
    minutes = int(new[18])
    check(44 <= minutes <= 45, "minutes left written back (got %r)" % new[18])
    leftovers = [n for n in os.listdir(work) if n.upper().startswith("DOOR.SYS") and n != "DOOR.SYS"]
    check(not leftovers, "no copies of DOOR.SYS left behind (%s)" % leftovers)
    print("DOOR.SYS lines 15-19 written back:", new[14:19])

def local(work):
    """splbay /LOCAL: SPLBAY.CFG in the current folder, the sysop's keys on a pipe."""
    write_dos_config(os.path.join(work, "SPLBAY.CFG"), "", windows_path(work) + "\\", "",
                     first_lines=["local", "Wine Test BBS", "Sam", "Sysop", ""])
    screen_path = os.path.join(work, "screen.out")
    def screen():
        return read(screen_path)
    def wait_screen(text, count, seconds=30):
        """Until `text` is on the sysop's screen `count` times (a key typed ahead would skip the
        screen files, as it does for a caller)."""
        end = time.time() + seconds
        while screen().count(text) < count and time.time() < end and door.poll() is None:
            time.sleep(0.05)
        return screen().count(text) >= count
    with open(screen_path, "wb") as out:
        door = subprocess.Popen(emulator + [splbay, "/LOCAL"], cwd=work, stdin=subprocess.PIPE,
                                stdout=out, stderr=subprocess.STDOUT)
    try:
        check(wait_screen(b"Spool Bay Version 4.3-CMS", 1), "the title on the sysop's screen")
        check(wait_screen(b" to Continue ", 1), "the title's pause")
        door.stdin.write(b"\r")
        door.stdin.flush()
        check(wait_screen(b"Menu Command?", 1), "the main menu (%r)" % screen()[-300:])
        check(b"SPOOL BAY - Tape Library" in screen(), "the main menu's screen file")
        door.stdin.write(b"Q")
        door.stdin.flush()
        wait_for(door, 30)
    finally:
        if door.poll() is None:
            door.kill()
        door.stdin.close()
    shown = screen()
    check(b"Returning you to DOS" in shown, "the local session's end (%r)" % shown[-300:])
    check(door.returncode == 254, "door exit code 254 (got %s)" % door.returncode)
    print("local session: %d bytes to the screen, exit %d" % (len(shown), door.returncode))

def wine_env():
    """WINEPREFIX as the emulator script sets it: its first argument."""
    env = dict(os.environ)
    if len(emulator) >= 2:
        env["WINEPREFIX"] = emulator[1]
    return env

def com(work):
    """COM2 mapped by wine to a pseudo-terminal; the caller on the pseudo-terminal's master."""
    master, slave = pty.openpty()
    tty.setraw(master)
    device = os.ttyname(slave)
    port = "COM2"
    env = wine_env()
    # Wine reads HKLM\Software\Wine\Ports when it starts: the server is ended so the next wine
    # run maps the port.
    subprocess.run(emulator + ["reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", port, "/t",
                               "REG_SZ", "/d", device, "/f"], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    drop = read(os.path.join(work, "..", "dropfiles", "DOOR.SYS")).split(b"\r\n")
    drop[0] = b"COM2:"
    with open(os.path.join(work, "DOOR.SYS"), "wb") as f:
        f.write(b"\r\n".join(drop))
    write_dos_config(os.path.join(work, "SPLBAY.DOR"), "DOOR.SYS", windows_path(work) + "\\", "")
    log_path = os.path.join(work, "door.log")
    with open(log_path, "wb") as log:
        door = subprocess.Popen(emulator + [splbay, "SPLBAY.DOR"], cwd=work,
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    seen = b""
    def read_until(text, seconds):
        nonlocal seen
        end = time.time() + seconds
        while text not in seen and time.time() < end:
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    seen += os.read(master, 4096)
                except OSError:
                    return False
        return text in seen
    try:
        ok = read_until(b"Spool Bay Version 4.3-CMS", 60)
        check(ok, "the title on the COM port (door log: %r, seen: %r)" %
              (read(log_path)[-400:], seen[-200:]))
        os.write(master, b"\r")
        check(read_until(b"Menu Command?", 20), "main menu on the COM port")
        os.write(master, b"G")
        check(read_until(b"Thanks for calling", 20), "goodbye on the COM port")
        # A modem line ends with the hang-up command.
        check(read_until(b"ATH", 20), "the modem's hang-up command after the goodbye")
        wait_for(door)
    finally:
        if door.poll() is None:
            door.kill()
        os.close(master)
        os.close(slave)
        # The pseudo-terminal is gone: the next start of wine's server maps COM2 as before.
        subprocess.run(emulator + ["reg", "delete", "HKLM\\Software\\Wine\\Ports", "/v", port,
                                   "/f"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    check(door.returncode == 62, "door exit code 62 (got %s): %r" % (door.returncode,
                                                                      read(log_path)[-300:]))
    check(read(os.path.join(work, "DOOR.SYS")).split(b"\r\n")[0] == b"COM2:",
          "DOOR.SYS written back with its port")
    print("COM2 on %s: title, menu, goodbye, hang-up command" % device)

def console_keys(work):
    """Home, F10 and Esc as a terminal sends them; wine's console hands the door key events."""
    write_dos_config(os.path.join(work, "SPLBAY.CFG"), "", windows_path(work) + "\\", "",
                     first_lines=["local", "Wine Test BBS", "Sam", "Sysop", ""])
    master, slave = pty.openpty()
    termios.tcsetwinsize(slave, (25, 80))
    env = dict(os.environ, TERM="xterm")
    door = subprocess.Popen(emulator + [splbay, "/LOCAL"], cwd=work, stdin=slave, stdout=slave,
                            stderr=slave, env=env, start_new_session=True)
    seen = b""
    def read_until(text, seconds=20):
        """Waits for `text` in what came since the last call; wine's console breaks long lines
        for the terminal with CR CR LF, which is taken out before looking."""
        nonlocal seen
        seen = b""
        end = time.time() + seconds
        while text not in seen.replace(b"\r\r\n", b"") and time.time() < end:
            if select.select([master], [], [], 0.1)[0]:
                try:
                    seen += os.read(master, 65536)
                except OSError:
                    break
        found = text in seen.replace(b"\r\r\n", b"")
        # Then until the door has been quiet a moment: it waits for a key, and one sent while it
        # still draws could be flushed as typed ahead.
        quiet_since = time.time()
        while found and time.time() - quiet_since < 0.3:
            if select.select([master], [], [], 0.05)[0]:
                try:
                    seen += os.read(master, 65536)
                except OSError:
                    break
                quiet_since = time.time()
        return found
    try:
        check(read_until(b" to Continue ", 60), "the title's pause on the console")
        os.write(master, b"\r")
        check(read_until(b"Menu Command?"), "the main menu on the console")
        os.write(master, b"\x1b[H")  # Home
        check(read_until(b"F10=Chat"), "Home shows the key help in the status rows")
        os.write(master, b"\x1b[H")
        check(read_until(b"HOME=Help"), "Home again brings the status line back")
        os.write(master, b"\x1b[21~")  # F10
        check(read_until(b"Sysop CHAT active at"), "F10 opens the chat")
        os.write(master, b"\x1b")  # Esc
        check(read_until(b" to Continue ") and b"Sysop CHAT ended at" in seen.replace(b"\r\r\n", b""),
              "Esc ends the chat")
        os.write(master, b"\r")
        check(read_until(b"Menu Command?"), "back at the main menu")
        os.write(master, b"Q")
        wait_for(door, 30)
    finally:
        if door.poll() is None:
            door.kill()
        os.close(master)
        os.close(slave)
    check(door.returncode == 254, "door exit code 254 (got %s)" % door.returncode)
    print("console keys: Home, Home, F10, Esc as key events; exit %d" % door.returncode)

scenarios = {"console_keys": console_keys, "restore": restore, "hangup": hangup, "door_sys": door_sys, "local": local,
             "com": com}
chosen = [scenarios[c] for c in cases] if cases else [menu_and_goodbye, hang_up_in_pause]
for scenario in chosen:
    base = tempfile.mkdtemp(prefix="splbay-wine-")
    work = os.path.join(base, "node")
    try:
        shutil.copytree(sample, work, dirs_exist_ok=True)
        shutil.copytree(os.path.join(sample, "..", "dropfiles"), os.path.join(base, "dropfiles"))
        started = time.time()
        scenario(work)
        print("%s: passed in %.1f s" % (scenario.__name__, time.time() - started))
    finally:
        shutil.rmtree(base, ignore_errors=True)
print("passed")
