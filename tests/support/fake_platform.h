// Scripted doubles of the platform interfaces, and a fixture that installs them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "door/app/app_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/platform.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session/exit_door.h"
#include "door/session/start_door.h"
#include "door/session_record.h"

namespace splbay::testing {

class FakeClock : public Clock {
 public:
  LocalTime Now() override;
  double Monotonic() override { return elapsed_; }
  int MillisToNextSecond() override;
  // Passes the time in steps of kWaitStepMs until `wake` (set by DoorTest: caller or keyboard
  // input, hang-up, end of input, stop request) holds or the time-out has passed.
  void WaitForInput(bool caller_line, bool keyboard, int timeout_ms) override;
  // Passes the time in steps of kWaitStepMs until `hang_up` (set by DoorTest: the line lost, a
  // stop request) holds or the time-out has passed; the time passed counts as `slept`.
  bool WaitForHangUp(bool caller_line, int timeout_ms) override;
  static constexpr int kWaitStepMs = 10;

  void Set(int hour, int minute, int second = 0);
  void SetDate(int year, int month, int day);
  void Advance(double seconds);
  double slept = 0;  // seconds spent in WaitForHangUp (the door's pauses)
  int waits = 0;     // calls of WaitForInput
  bool waited_for_line = false, waited_for_keyboard = false;  // what the last wait watched
  std::function<bool(bool caller_line, bool keyboard)> wake;
  std::function<bool(bool caller_line)> hang_up;
  // Called at every Sleep/WaitForInput with the elapsed seconds, so a test can script events
  // ("the caller types X after 3 seconds").
  std::function<void(double)> on_advance;

 private:
  LocalTime base_{1993, 12, 10, 20, 0, 0};
  double elapsed_ = 0;
};

class FakeFileSystem : public FileSystem {
 public:
  PathStyle Style() const override { return style; }
  bool Exists(const std::string& path) override;
  bool CanOpenForReading(const std::string& path) override;
  int ReadAll(const std::string& path, std::string& bytes) override;
  std::unique_ptr<LineSource> OpenLines(const std::string& path, int& err) override;
  int ReadAt(const std::string& path, int64_t offset, size_t length, std::string& bytes) override;
  int WriteAt(const std::string& path, int64_t offset, std::string_view bytes) override;
  int Size(const std::string& path, int64_t& size) override;
  int WriteAtomic(const std::string& path, std::string_view bytes) override;
  int RemoveStaleCopies(const std::string& path) override;
  int Append(const std::string& path, std::string_view bytes) override;
  int ReplaceOwnFile(const std::string& path, std::string_view bytes) override;
  int AppendOwnFile(const std::string& path, std::string_view bytes) override;
  int CreateExclusive(const std::string& path, std::string_view bytes) override;
  int Remove(const std::string& path) override;
  int ListDir(const std::string& path, std::vector<DirEntry>& entries) override;
  int FreeBytes(const std::string& path, int64_t& bytes) override;
  std::string FullPath(const std::string& path) override;

  // Files by host path ("dir/NAME"); directories are implied by files and may be added.
  std::map<std::string, std::string> files;
  std::set<std::string> dirs;
  int64_t free_bytes = 1'000'000'000;
  int free_bytes_error = 0;
  std::vector<std::string> free_bytes_asked;  // the paths FreeBytes was asked about
  std::map<std::string, int> fail_writes;     // path -> errno for any write to it
  // Names planted by someone else: path -> what the door's own-file writes find there (ELOOP a
  // link, EPERM another account's file). The ordinary writes go through them as before.
  std::map<std::string, int> planted;
  std::set<std::string> unreadable;               // exist, but cannot be opened for reading
  std::vector<std::string> stale_copies_removed;  // paths given to RemoveStaleCopies
  std::string current_folder = "/bbs/node";       // what relative paths are taken from
  PathStyle style = PathStyle::kPosix;  // kWindows: the door takes drive letters as written
};

class FakeProcesses : public Processes {
 public:
  std::optional<std::string> Getenv(const std::string& name) override;
  int RunInteractiveShell() override;
  bool TerminationRequested() override { return terminate; }
  // Recorded, and written to standard error as the door's own would be.
  void WriteDiagnostic(const std::string& text) override;
  bool terminate = false;
  std::vector<std::string> diagnostics;
  std::map<std::string, std::string> env;
  int shells_run = 0;
  std::function<void()> during_shell;
};

class FakeConsole : public Console {
 public:
  bool Present() const override { return present; }
  bool IsTerminal() const override { return terminal; }
  bool Utf8() const override { return utf8; }
  int Rows() override { return rows; }
  void Write(std::string_view bytes) override { output.append(bytes); }
  int ReadByte(int timeout_ms) override;
  bool InputEnded() const override { return input_ended && keys_.empty(); }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  void Release() override { present = false; }

  void Type(const std::string& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  size_t Pending() const { return keys_.size(); }
  bool present = true;
  bool terminal = true;
  bool utf8 = false;
  bool input_ended = false;  // the keys typed so far are all there will be
  int rows = 25;
  std::string output;
  int suspends = 0, resumes = 0;

 private:
  std::deque<unsigned char> keys_;
};

class FakeCallerLine : public CallerLine {
 public:
  int Open(const LineSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool CarrierPresent() override { return carrier; }
  void SetDtr(bool on) override { dtr_log.push_back(on); }
  void FlushInput() override { input_.clear(); }
  bool IsNetwork() const override { return network; }
  int ScreenRows() const override { return screen_rows; }

  void Type(const std::string& bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }
  size_t Pending() const { return input_.size(); }
  std::string sent;
  bool carrier = true;
  bool network = false;
  int screen_rows = 0;  // what a Telnet client's window-size report said; 0: none
  int open_error = 0;
  int opens = 0, closes = 0;
  LineSettings last_settings;
  std::vector<bool> dtr_log;
  // Called with what was sent, so a test can answer (the terminal's reply to the ANSI probe).
  std::function<void(std::string_view)> on_send;

 private:
  bool open_ = false;
  std::deque<unsigned char> input_;
};

// Installs fresh doubles and fresh door state for each test.
class DoorTest : public ::testing::Test {
 protected:
  DoorTest();
  ~DoorTest() override;

  // A remote ANSI colour session on COM1 as most tests want it.
  void RemoteSession();
  // A local session (no caller line).
  void LocalSession();

  FakeClock clock;
  FakeFileSystem files;
  FakeProcesses processes;
  FakeConsole console;
  FakeCallerLine line;

 private:
  Platform saved_;
};

}  // namespace splbay::testing
