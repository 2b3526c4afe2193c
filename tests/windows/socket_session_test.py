#!/usr/bin/env python3
"""A caller on Linux, the door on Windows (under wine): bbs_node.exe accepts the caller on
127.0.0.1, writes DOOR32.SYS with the socket's handle and starts splbay.exe with handles
inherited. The caller sees the Telnet offer, the title and the main menu, says goodbye (G), and
the connection closes; the door ends with 62 (logged off) and DOOR32.SYS is left as it was. A
second caller finds no catalogue and hangs up during the door's pause.
    socket_session_test.py EMULATOR... -- BBS_NODE SPLBAY SAMPLE_LIBRARY"""
import os, shutil, socket, subprocess, sys, tempfile, time

args = sys.argv[1:]
split = args.index("--")
emulator, (bbs_node, splbay, sample) = args[:split], args[split + 1:]

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)

def start_session(work):
    """Starts the node in `work` and connects a caller; returns the node, its log and the caller."""
    port = free_port()
    # The node's output goes to a file, not a pipe: a wine helper that inherits a pipe keeps it
    # open until wine's server ends, and a reader would wait for that.
    node_log = open(os.path.join(work, "node.log"), "wb")
    node = subprocess.Popen(emulator + [bbs_node, str(port), splbay, "SPLBAY.DOR"], cwd=work,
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

for scenario in (menu_and_goodbye, hang_up_in_pause):
    work = tempfile.mkdtemp(prefix="splbay-wine-")
    try:
        shutil.copytree(sample, work, dirs_exist_ok=True)
        scenario(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
print("passed")
