/*
 * Builds one end-to-end door run and tears it down. The constructor writes the setup's files into
 * the door's directory and assembles a small fixed environment. It then opens the caller pty, if
 * there is one, and either a console pty or a pair of pipes, and starts the door on them. Each
 * Terminal takes over a pty master, so the Pty's own copy is set to -1 and is not closed twice.
 * The destructor kills a door that is still running, hangs up and closes every end, echoes the
 * door's standard error, and fails the test if that output holds a sanitizer report.
 */
#include "tests/e2e/door_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/screen_mirror.h"

namespace splbay::e2e {

DoorSession::DoorSession(const SessionSetup& setup) {
  // An empty shared_dir means the scratch directory. Every file below is written relative to
  // door_dir_, whichever directory that is.
  door_dir_ = setup.shared_dir.empty() ? dir_.dir() : setup.shared_dir;
  for (const auto& [name, content] : setup.files) {
    // A name may include folders: "tapes/TAPELIST.LST" creates tapes/ first. An existing file is
    // truncated.
    std::filesystem::path p = door_dir_ + "/" + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed write is recorded as a non-fatal test failure, and construction carries on.
    if (!out) ADD_FAILURE() << "cannot write " << p;
  }
  // drive_c always sits under the scratch root, even with a shared directory, so each session gets
  // its own RESTORE folder.
  std::string drive_c = dir_.root() + "/drive_c";
  std::filesystem::create_directories(drive_c + "/RESTORE");

  // The host's environment is not inherited. Only these entries, the sanitizer options below and
  // setup.env reach the door.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir_.root(),
                                  "LANG=C.UTF-8",       "TERM=xterm",
                                  "SHELL=/bin/sh",      "SPLBAY_DRIVE_C=" + drive_c};
  // Sanitizer settings pass through so that a report lands in the door's log.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);

  // Without a caller line, caller_ stays null: caller() must not be used then, and has_caller()
  // reports this.
  if (setup.caller_line) {
    caller_pty_ = Pty::Open(true);
    // The caller pty's height is caller_rows and its width is fixed at 80. The ioctl result is not
    // checked.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(setup.caller_rows);
    size.ws_col = 80;
    ioctl(caller_pty_.slave, TIOCSWINSZ, &size);
    // In fd mode the caller pty is the door's standard input and output, so no COM variable is
    // set. Otherwise com_port 1 gives "SPLBAY_COM1=<slave path>".
    if (!setup.fd_mode)
      env.push_back("SPLBAY_COM" + std::to_string(setup.com_port) + "=" + caller_pty_.slave_name);
    caller_ = std::make_unique<Terminal>(caller_pty_.master, caller_pty_.master, "caller");
    caller_pty_.master = -1;  // the terminal owns it now
    caller_->AnswerProbe(setup.answer_probe);
    // With kFixedAnswer only AnswerProbe's canned reply is used. The other kinds make the terminal
    // emulate a screen of caller_rows rows.
    if (setup.caller_terminal != SessionSetup::CallerTerminal::kFixedAnswer)
      caller_->Emulate(setup.caller_rows,
                       setup.caller_terminal == SessionSetup::CallerTerminal::kUtf8);
  }
  // An entry of the setup replaces the default of the same name (PATH, say).
  for (const std::string& e : setup.env) {
    // The name keeps its '=', so "PATH=/x" matches the default "PATH=..." but would not match
    // "PATHX=...".
    const std::string name = e.substr(0, e.find('=') + 1);
    // Only the first matching entry is replaced. An appended entry can itself be replaced by a
    // later one of the same name, so the last entry wins.
    auto same = std::find_if(env.begin(), env.end(),
                             [&](const std::string& d) { return d.rfind(name, 0) == 0; });
    if (same != env.end()) {
      *same = e;
    } else {
      env.push_back(e);
    }
  }

  DoorProcess::Options o;
  o.args = setup.args;
  o.cwd = door_dir_;
  o.env = env;
  o.stderr_path = dir_.StderrLog();
  o.program = setup.program;
  int child_in = -1, child_out = -1;
  if (setup.console == SessionSetup::Console::kPty) {
    console_pty_ = Pty::Open(false);
    // In fd mode the caller pty carries the door's standard input and output, and the console pty
    // is handed over only as its controlling terminal.
    if (setup.fd_mode) {
      o.stdin_fd = o.stdout_fd = caller_pty_.slave;
      o.controlling_fd = console_pty_.slave;
    } else {
      o.stdin_fd = o.stdout_fd = console_pty_.slave;
      o.controlling_tty = true;
    }
    console_ = std::make_unique<Terminal>(console_pty_.master, console_pty_.master, "console");
    console_pty_.master = -1;
    console_->AnswerProbe(false);
  } else {
    // The pipes are used when the console is not a pty. O_CLOEXEC is set on all four ends.
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      // On failure the door is never started and console_ stays null.
      return;
    }
    child_in = in_pipe[0];
    child_out = out_pipe[1];
    o.stdin_fd = child_in;
    o.stdout_fd = child_out;
    // The console terminal reads the door's output from out_pipe[0] and types into in_pipe[1].
    console_ = std::make_unique<Terminal>(out_pipe[0], in_pipe[1], "console");
    console_->AnswerProbe(false);
  }
  door_.Start(o);
  // Closing the child's pipe ends here is what lets the console terminal see end-of-file once the
  // door exits. A pipe reader only gets EOF when every write end is closed.
  if (child_in >= 0) close(child_in);
  if (child_out >= 0) close(child_out);
  // Only a pty console is mirrored.
  if (setup.console == SessionSetup::Console::kPty) RecordMirrorAtPrompts(*this);
}

DoorSession::~DoorSession() {
  if (door_.Running()) {
    // The kill and the wait of up to five seconds come before the ptys are closed below.
    door_.Signal(SIGKILL);
    door_.WaitExit(5);
  }
  if (caller_) caller_->HangUp();
  if (console_) console_->HangUp();
  caller_pty_.CloseAll();
  console_pty_.CloseAll();
  // Stderr is read only after the door is gone, so the log holds everything the door wrote.
  std::string err = Stderr();
  if (!err.empty()) std::fprintf(stderr, "door stderr:\n%s\n", err.c_str());
  // Either marker fails the test, even when the door otherwise exited normally.
  for (const char* report : {"Sanitizer", "runtime error:"})
    if (err.find(report) != std::string::npos) ADD_FAILURE() << "the door reported: " << err;
}

ExitResult DoorSession::WaitExit(double timeout_s) {
  ExitResult end = door_.WaitExit(timeout_s);
  // The door's last bytes may still be on their way through the ptys.
  if (caller_) caller_->Settle(0.15, 2);
  if (console_) console_->Settle(0.15, 2);
  return end;
}

std::string DoorSession::Stderr() const {
  // The log is reread on every call. If it cannot be opened, the result is an empty string.
  std::ifstream in(dir_.StderrLog(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace splbay::e2e
