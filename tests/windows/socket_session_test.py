#!/usr/bin/env python3
"""A caller on Linux, the door on Windows (under wine): bbs_node.exe accepts the caller on
127.0.0.1, writes DOOR32.SYS with the socket's handle and starts splbay.exe with handles
inherited. The caller sees the Telnet offer, the title and the main menu, says goodbye (G), and
the connection closes; the door ends with 62 (logged off) and DOOR32.SYS is left as it was.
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

work = tempfile.mkdtemp(prefix="splbay-wine-")
try:
    shutil.copytree(sample, work, dirs_exist_ok=True)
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
    seen = b""

    def read_until(text, seconds):
        global seen
        end = time.time() + seconds
        while text not in seen and time.time() < end:
            try:
                data = caller.recv(4096)
            except socket.timeout:
                continue
            if not data:
                return False
            seen += data
        return text in seen

    check(read_until(b"\xff\xfb\x01", 20), "Telnet offer (IAC WILL ECHO)")
    check(read_until(b"Spool Bay Version 4.3-CMS", 20), "title")
    caller.sendall(b"\r")
    check(read_until(b"Menu Command?", 20), "main menu")
    caller.sendall(b"G\r")
    check(read_until(b"Thanks for calling", 20), "goodbye text")
    said_goodbye = time.time()
    closed = False
    while time.time() - said_goodbye < 10:
        try:
            if caller.recv(4096) == b"":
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
    node_log.close()
    with open(os.path.join(work, "node.log"), "rb") as f:
        print(f.read().decode("cp437")[-200:])
    check(node.returncode == 62, "door exit code 62 (got %s)" % node.returncode)
    with open(os.path.join(work, "DOOR32.SYS"), "rb") as f:
        lines = f.read().split(b"\r\n")
    check(lines[0] == b"2" and lines[5] == b"Al Bo", "DOOR32.SYS left as the node wrote it")
    print("passed")
finally:
    shutil.rmtree(work, ignore_errors=True)
