// Runs the real door binary on pseudo-terminals: a scratch directory with the BBS's files, the
// caller's line (a pty whose slave the door opens as COM n), the sysop's console (a second pty or
// a pipe on the door's standard input and output), and an 80x25 terminal emulator to look at what
// either side would see.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace splbay::e2e {

// Path of the door program under test.
std::string DoorBinary();

// Bytes made readable in a failure message: ESC as \e, CR as \r, other controls as \xNN.
std::string Escaped(std::string_view bytes);

// Lines joined with CR LF after each one (the BBS's text-file shape).
std::string JoinCrLf(const std::vector<std::string>& lines);
// The inverse: a CR LF text split into its lines; false (with `lines` partly filled) when a line
// end is a bare LF or CR or the text does not end with CR LF.
bool SplitCrLf(std::string_view text, std::vector<std::string>& lines);

// A 52-line DOOR.SYS for a caller "John Smith" on COM1 with 60 minutes left and colour on.
// Index i holds line i+1.
std::vector<std::string> StandardDoorSys();

// The door's configuration file: lines 1-4 for the session, line 5 unused, lines 6-18 the door's
// own settings.
struct DoorConfig {
  std::string drop_file = "DOOR.SYS";
  std::string board_name = "Tape Vault BBS";
  std::string sysop_first = "Ada";
  std::string sysop_last = "Keeper";
  std::string restore_mode = "F";
  std::string redirect = "N";
  std::string user_bytes = "N";
  std::string restore_dir = "C:\\RESTORE\\";
  std::string data_dir;
  std::string highest_volume = "10";
  std::string locked_volumes = "9";
  std::vector<std::string> batch_lines = {"@ECHO OFF",
                                          "REM tape restore for the BBS",
                                          "REM (restore command)",
                                          "DEL LOCKED",
                                          "CALL BBS.BAT",
                                          "REM end"};
  std::string Text() const;
};

// A small catalogue: volume 1 with README.TXT.
std::string MinimalCatalogue();

// A temporary directory that the door runs in. The door's files live in `dir()`; its standard
// error goes to a log beside it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& root() const { return root_; }
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name) const;
  std::string StderrLog() const { return root_ + "/stderr.log"; }

 private:
  std::string root_;
  std::string dir_;
};

// One end of a conversation with the door: bytes read in the background into a buffer, keys
// written straight through. For a pty both directions use the master; for a pipe console they are
// the two pipe ends.
class Terminal {
 public:
  Terminal(int read_fd, int write_fd, std::string name);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Answer every cursor-position request (ESC [6n) as an 80x24 ANSI terminal would.
  void AnswerProbe(bool on) { answer_probe_ = on; }
  int ProbesAnswered() const { return probes_answered_; }

  // Everything received so far, and the part not yet consumed by ReadUntil.
  std::string All() const;
  std::string Pending() const;
  size_t Cursor() const { return cursor_; }

  // Waits until `text` appears after the cursor, then consumes everything up to the end of it
  // (returned in `consumed`). Fails with the unconsumed bytes shown when it does not come.
  testing::AssertionResult ReadUntil(std::string_view text, double timeout_s = 10,
                                     std::string* consumed = nullptr);
  // True when `text` appears after the cursor within the time (nothing consumed).
  bool WaitFor(std::string_view text, double timeout_s);
  // Waits until nothing new has arrived for `quiet_s` (at most `limit_s` in all).
  void Settle(double quiet_s = 0.5, double limit_s = 10);
  // Consumes everything received so far.
  std::string TakeAll();

  void Type(std::string_view keys);
  // While paused nothing is read, so the door's output backs up as on a stalled modem line.
  void PauseReading(bool paused) { paused_ = paused; }
  // Closes both ends: for a pty master this hangs the line up.
  void HangUp();
  bool Closed() const { return write_fd_ < 0; }
  // Called after every successful ReadUntil with the text that arrived (screen comparisons).
  std::function<void(std::string_view)> after_match;

 private:
  void ReaderLoop();

  int read_fd_;
  int write_fd_;
  std::string name_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string buffer_;
  size_t cursor_ = 0;
  size_t probe_scan_ = 0;
  bool at_end_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> answer_probe_{true};
  std::atomic<int> probes_answered_{0};
  std::thread reader_;
};

// A pseudo-terminal pair owned by the test: the master is the far side, the slave is what the
// door opens (by name) or inherits.
struct Pty {
  int master = -1;
  int slave = -1;  // kept open by the test so reads of the master never lose the door's last bytes
  std::string slave_name;
  // `raw`: the slave starts without echo or line editing (a serial line); otherwise it keeps a
  // terminal's usual cooked modes (the sysop's console before the door takes it over).
  static Pty Open(bool raw);
  void CloseSlave();
  void CloseAll();
};

struct ExitResult {
  bool exited = false;     // ended by itself (not by a signal, not killed on time-out)
  int code = -1;           // its exit code when `exited`
  int signal = 0;          // the signal that ended it otherwise
  bool timed_out = false;  // the harness had to kill it
  double seconds = 0;      // from the start of the wait to the end
  rusage usage{};          // resources used by the door (and any children it waited for)
};

// The door process.
class DoorProcess {
 public:
  struct Options {
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::string> env;  // "NAME=value"; nothing is inherited from the test
    int stdin_fd = -1;
    int stdout_fd = -1;
    std::string stderr_path;
    bool controlling_tty = false;  // make stdin (a pty slave) the door's controlling terminal
    int controlling_fd = -1;       // or make this pty slave the controlling terminal instead
    int inherit_fd = -1;  // a descriptor (3 or above) the door inherits under its own number
  };

  DoorProcess() = default;
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  void Start(const Options& options);
  pid_t pid() const { return pid_; }
  bool Running();
  // Waits for the end; kills the door and records a failure when it has not ended in time.
  ExitResult WaitExit(double timeout_s = 10);
  void Signal(int sig);
  // User plus system CPU time so far, in milliseconds (clock-tick resolution).
  double CpuMillis() const;

 private:
  pid_t pid_ = -1;
  std::optional<ExitResult> result_;
};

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
  std::vector<std::string> env;  // more "NAME=value" entries
  // Run in this existing directory instead of a fresh one (several nodes sharing one directory);
  // `files` are then written there.
  std::string shared_dir;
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

// A main menu screen file (MainG), so the menu does not stop for the not-found notice, and the
// bytes of it that go out (all but its end-of-file mark).
std::string MainScreenFile();
std::string MainScreenSent();

// Files for a plain DOOR.SYS session: the configuration SPLBAY.DOR, DOOR.SYS, TAPELIST.LST and
// the main menu screen.
SessionSetup DoorSysSetup(const std::vector<std::string>& door_sys = StandardDoorSys(),
                          const DoorConfig& config = DoorConfig{});

// Drives a fresh session through the ANSI probe and the title to the main menu prompt.
testing::AssertionResult ReachMainMenu(DoorSession& s);

// The minute of the day on the wall clock, and one as HH:MM.
int MinuteOfDay();
std::string HhMm(int minute_of_day);
// The door counts minutes by the wall clock's minute of the day. A test that checks an exact
// minutes figure calls this first: it waits for the next minute when fewer than `seconds_needed`
// seconds are left of the current one.
void WaitForSteadyMinute(double seconds_needed);
// Whole minutes between two readings of MinuteOfDay (across midnight too).
int MinutesBetween(int start_minute, int end_minute);

// Checks a DOOR.SYS that the door wrote back against the one it started with: 52 CR LF lines,
// text items as read (trimmed), line 17 with dashes, line 19 (minutes left) within [low, high].
void ExpectDoorSysWrittenBack(const std::string& written,
                              const std::vector<std::string>& started_with, int low, int high);

// A terminal emulator that renders what a side received.
class VtScreen {
 public:
  struct Cell {
    std::u32string text;  // the cell's characters (one, usually)
    int fg = 7;           // PC colour number 0-15 (bold lifts 0-7 to 8-15)
    int bg = 0;           // PC colour number 0-7
    bool blink = false;
    bool bold = false;
  };

  VtScreen(int rows = 25, int cols = 80, bool utf8 = false);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  static bool Available();
  void Feed(std::string_view bytes);
  // A row (1-based) as UTF-8 text, trailing blanks removed.
  std::string Row(int row) const;
  Cell At(int row, int col) const;  // 1-based
  std::string Dump() const;         // all rows, for failure messages
  int rows() const { return rows_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int rows_;
  int cols_;
};

}  // namespace splbay::e2e
