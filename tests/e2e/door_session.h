#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/door_process.h"
#include "tests/e2e/pty.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/terminal.h"

namespace splbay::e2e {

// What a session needs before the door starts.
struct SessionSetup {
  std::map<std::string, std::string> files;  // name in the door's directory -> content
  std::vector<std::string> args = {"SPLBAY.DOR"};
  bool caller_line = true;  // a pty as the caller's COM port
  // The BBS's own channel: the caller's pty on standard input and output, the console pty as the
  // controlling terminal (the door reaches it as /dev/tty). Needs caller_line and a pty console.
  bool fd_mode = false;
  int com_port = 1;
  enum class Console { kPty, kPipe } console = Console::kPty;
  bool answer_probe = true;
  // The caller's terminal as an emulator of `caller_rows` rows that answers cursor-position
  // requests truthfully and shows UTF-8 or single bytes (instead of the fixed answer above).
  enum class CallerTerminal {
    kFixedAnswer,
    kUtf8,
    kSingleByte
  } caller_terminal = CallerTerminal::kFixedAnswer;
  int caller_rows = 25;  // also the height of the caller's pty
  std::vector<std::string> env;  // more "NAME=value" entries
  // Run in this existing directory instead of a fresh one (several nodes sharing one directory);
  // `files` are then written there.
  std::string shared_dir;
  std::string program;  // what the BBS starts instead of splbay (the door script)
};

// A door run with both of its far ends. Starting it creates the directory, the ptys and the
// process; destroying it hangs up and kills whatever is left.
class DoorSession {
 public:
  explicit DoorSession(const SessionSetup& setup);
  ~DoorSession();

  ScratchDir& dir() { return dir_; }
  // The door's current directory: the scratch directory's, or the shared one.
  const std::string& door_dir() const { return door_dir_; }
  Terminal& caller() { return *caller_; }
  Terminal& console() { return *console_; }
  DoorProcess& door() { return door_; }
  Pty& console_pty() { return console_pty_; }
  Pty& caller_pty() { return caller_pty_; }
  bool has_caller() const { return caller_ != nullptr; }

  // Waits for the door's end, then until both far ends have received everything it sent.
  ExitResult WaitExit(double timeout_s = 10);
  // The door's standard error so far (sanitizer reports, crash messages).
  std::string Stderr() const;

 private:
  ScratchDir dir_;
  std::string door_dir_;
  Pty caller_pty_;
  Pty console_pty_;
  int pipe_in_write_ = -1;
  int pipe_out_read_ = -1;
  std::unique_ptr<Terminal> caller_;
  std::unique_ptr<Terminal> console_;
  DoorProcess door_;
};

}  // namespace splbay::e2e
