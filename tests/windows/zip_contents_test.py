#!/usr/bin/env python3
"""The zip a Windows sysop unpacks: cpack makes it from the Windows build, and it must hold the
three programs (64-bit, no DLL of the compiler beside them), the man pages as plain text and the
README with CR LF, the sample library and drop files byte for byte, and nothing else.
    zip_contents_test.py CPACK CPACK_CONFIG OUT_DIR SOURCE_DIR VERSION"""
import os, struct, subprocess, sys, zipfile

cpack, config, out_dir, source, version = sys.argv[1:]

def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)

os.makedirs(out_dir, exist_ok=True)
made = subprocess.run([cpack, "-G", "ZIP", "--config", config, "-B", out_dir],
                      capture_output=True, text=True)
check(made.returncode == 0, "cpack -G ZIP: %s %s" % (made.stdout, made.stderr))
top = "splbay-%s-win64/" % version
path = os.path.join(out_dir, top[:-1] + ".zip")
check(os.path.isfile(path), "the zip %s" % path)
archive = zipfile.ZipFile(path)
names = {n for n in archive.namelist() if not n.endswith("/")}
check(all(n.startswith(top) for n in names), "everything in one folder %s" % top)
inside = {n[len(top):] for n in names}

samples = set()
for folder, target in (("sample/library", "library"), ("sample/dropfiles", "dropfiles"),
                       ("sample/listings", "listings"), ("sample/tape-listing", "tape-listing")):
    for root, _, files in os.walk(os.path.join(source, folder)):
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), os.path.join(source, folder))
            samples.add((os.path.join(source, folder, rel), target + "/" + rel.replace(os.sep, "/")))
programs = {"splbay.exe", "baymend.exe", "splbay-shell.exe"}
pages = {"doc/splbay.txt", "doc/baymend.txt", "doc/splbay-shell.txt", "doc/splbay.cfg.txt"}
expected = programs | pages | {"README.txt"} | {name for _, name in samples}
check(inside == expected, "the zip's files: missing %s, unexpected %s" %
      (sorted(expected - inside), sorted(inside - expected)))

for program in sorted(programs):
    data = archive.read(top + program)
    check(data[:2] == b"MZ", "%s is a Windows program" % program)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", "%s has a PE header" % program)
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    check(machine == 0x8664, "%s is for x86-64 (machine %#x)" % (program, machine))
    for dll in (b"libstdc++-6.dll", b"libgcc_s_seh-1.dll", b"libwinpthread-1.dll"):
        check(dll.lower() not in data.lower(), "%s needs no %s beside it" % (program, dll.decode()))
    print("%-17s %8d bytes" % (program, len(data)))

def crlf_text(name):
    data = archive.read(top + name)
    check(data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b""),
          "%s ends every line in CR LF" % name)
    check(not any(c in data for c in (b"\x08", b"\x1b")), "%s is plain text" % name)
    return data.decode("ascii" if name.startswith("doc/") else "utf-8")

for page, heading in (("doc/splbay.txt", "SYSOP KEYS"), ("doc/baymend.txt", "NAME"),
                      ("doc/splbay-shell.txt", "NAME"), ("doc/splbay.cfg.txt", "NAME")):
    text = crlf_text(page)
    check(heading in text and "\\f" not in text and not text.lstrip().startswith("."),
          "%s is the rendered page (%r)" % (page, text[:200]))
    check(version.rsplit(".", 1)[0] in text, "%s carries the version" % page)
# README.txt and the pages speak Windows: a Windows sysop's words, none of Linux's.
readme = crlf_text("README.txt")
check(all(ord(c) < 128 for c in readme), "README.txt is plain ASCII (no BOM question)")
long_lines = [l for l in readme.split("\r\n") if len(l) > 79]
check(not long_lines, "README.txt lines fit Notepad's 80 columns: %r" % long_lines[:3])
for word in ("Windows 10 version 1511", "DOOR32.SYS", "splbay.exe SPLBAY.DOR -D", "%COMSPEC%",
             "IF ERRORLEVEL 255 CALL RESTORE.BAT", "C:\\RESTORE\\", "SPLBAY.ERR", "SPLBAY.LOG",
             "event log", "library\\DOS\\SPLBAY.DOR"):
    check(word in readme, "README.txt names %s" % word)
linux_words = ("/usr/share", "/dev/tty", "$SHELL", "/bin/sh", "/etc/", "splbay-door", "apt-get")
for name in ["README.txt"] + sorted(pages):
    text = crlf_text(name)
    for word in linux_words:
        check(word not in text, "%s says %s" % (name, word))
# groff fills and breaks lines: the words are looked for with the spacing undone.
splbay_txt = " ".join(crlf_text("doc/splbay.txt").split())
for word in ("%COMSPEC%, else cmd.exe", "COMSPEC", "drive letter", "library\\DOS\\"):
    check(word in splbay_txt, "doc/splbay.txt names %s" % word)

for source_file, name in sorted(samples):
    with open(source_file, "rb") as f:
        check(archive.read(top + name) == f.read(), "%s is the sample as it is" % name)
print("%s: %d files, %d bytes" % (os.path.basename(path), len(names), os.path.getsize(path)))
print("passed")
