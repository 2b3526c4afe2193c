/*
 * Implements the scripted platform doubles and the DoorTest fixture. Time is a fixed base date and
 * time plus elapsed seconds. Those seconds move only through Advance and the two waits, which poll
 * the wake and hang_up predicates every kWaitStepMs. Files live in a map from path string to
 * bytes, with directories implied by path prefixes. DoorTest installs all five doubles in
 * g_platform, wires the predicates to them and resets door state, and its destructor puts the
 * previous platform back.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/door_title.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/platform.h"
#include "door/platform/text_lines.h"
#include "door/session/start_door.h"
#include "door/session_record.h"

namespace splbay::testing {

// ---- clock ----
LocalTime FakeClock::Now() {
  // Whole elapsed seconds go into the seconds field and the fraction is dropped. timegm (or
  // _mkgmtime) treats the fields as UTC, so normalising adds no daylight-saving shift; base
  // 20:00:00 with 3725.6 s elapsed gives tm_sec 3725, normalised to 21:02:05.
  std::tm tm{};
  tm.tm_year = base_.year - 1900;
  tm.tm_mon = base_.month - 1;
  tm.tm_mday = base_.day;
  tm.tm_hour = base_.hour;
  tm.tm_min = base_.minute;
  tm.tm_sec = base_.second + static_cast<int>(std::floor(elapsed_));
#ifdef _WIN32
  _mkgmtime(&tm);  // normalises the fields
#else
  timegm(&tm);  // normalises the fields
#endif
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// With 2.25 s elapsed this gives 1000 - 250 = 750 ms, and on an exact second it gives 1000; it
// never returns less than 1.
int FakeClock::MillisToNextSecond() {
  int ms = 1000 - static_cast<int>((elapsed_ - std::floor(elapsed_)) * 1000.0);
  return ms < 1 ? 1 : ms;
}

void FakeClock::WaitForInput(bool caller_line, bool keyboard, int timeout_ms) {
  ++waits;
  waited_for_line = caller_line;
  waited_for_keyboard = keyboard;
  // Without a wake predicate the whole time-out passes at once.
  if (!wake) {
    Advance(timeout_ms / 1000.0);
    return;
  }
  // wake is tested before each step, so one that is already true passes no time. The last step is
  // cut to what is left, so 25 ms goes as 10, 10 and 5; this time is not added to slept.
  for (int left = timeout_ms; left > 0 && !wake(caller_line, keyboard); left -= kWaitStepMs)
    Advance(std::min(left, kWaitStepMs) / 1000.0);
}

bool FakeClock::WaitForHangUp(bool caller_line, int timeout_ms) {
  ++waits;
  waited_for_line = caller_line;
  waited_for_keyboard = false;
  // The time is set from whole milliseconds rather than added up in steps, so that a pause of
  // whole seconds ends on a whole second.
  const double start = elapsed_;
  int waited = 0;
  bool ended = false;
  while (waited < timeout_ms) {
    if (hang_up && hang_up(caller_line)) {
      ended = true;
      break;
    }
    waited += std::min(timeout_ms - waited, kWaitStepMs);
    elapsed_ = start + waited / 1000.0;
    if (on_advance) on_advance(elapsed_);
  }
  slept += waited / 1000.0;
  // Asked once more after the loop, so a hang-up that on_advance brought about in the last step is
  // still reported.
  return ended || (hang_up && hang_up(caller_line));
}

// Now() is read first, so a date the elapsed time already rolled over carries into the new base.
// Only the fraction of elapsed_ is kept, so Monotonic() drops too. For example, 90000.3 s after
// the default base, Set(9, 0) gives 1993-12-11 09:00:00 with 0.3 s elapsed.
void FakeClock::Set(int hour, int minute, int second) {
  LocalTime now = Now();
  base_ = now;
  base_.hour = hour;
  base_.minute = minute;
  base_.second = second;
  // keep the fractional part of the elapsed time so second boundaries stay where they were
  elapsed_ -= std::floor(elapsed_);
}

// Changes only the base date; the elapsed time still counts on top, so Now() can roll past it.
void FakeClock::SetDate(int year, int month, int day) {
  base_.year = year;
  base_.month = month;
  base_.day = day;
}

void FakeClock::Advance(double seconds) {
  elapsed_ += seconds;
  if (on_advance) on_advance(elapsed_);
}

// ---- files ----
bool FakeFileSystem::Exists(const std::string& path) {
  // A path also exists as a directory implied by a file below it: "d" matches "d/x" but not "dx".
  if (files.count(path) || dirs.count(path)) return true;
  std::string prefix = path + "/";
  for (const auto& [name, _] : files)
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

bool FakeFileSystem::CanOpenForReading(const std::string& path) {
  return files.count(path) && !unreadable.count(path);
}

int FakeFileSystem::ReadAll(const std::string& path, std::string& bytes) {
  auto it = files.find(path);
  if (it == files.end()) return ENOENT;
  if (unreadable.count(path)) return EACCES;
  bytes = it->second;
  return 0;
}

std::unique_ptr<LineSource> FakeFileSystem::OpenLines(const std::string& path, int& err) {
  std::string bytes;
  err = ReadAll(path, bytes);
  if (err) return nullptr;
  return MakeStringLineSource(std::move(bytes));
}

// An offset at or past the end reads nothing and succeeds; substr cuts a length that runs past the
// end. unreadable is not consulted here.
int FakeFileSystem::ReadAt(const std::string& path, int64_t offset, size_t length,
                           std::string& bytes) {
  auto it = files.find(path);
  if (it == files.end()) return ENOENT;
  if (offset >= static_cast<int64_t>(it->second.size())) {
    bytes.clear();
    return 0;
  }
  bytes = it->second.substr(static_cast<size_t>(offset), length);
  return 0;
}

// A scripted failure is returned before the file is looked up. Writing 2 bytes at offset 6 of a
// 4-byte file makes it 8 bytes, with bytes 4 and 5 zero.
int FakeFileSystem::WriteAt(const std::string& path, int64_t offset, std::string_view bytes) {
  if (fail_writes.count(path)) return fail_writes[path];
  auto it = files.find(path);
  if (it == files.end()) return ENOENT;
  std::string& f = it->second;
  if (f.size() < offset + bytes.size()) f.resize(offset + bytes.size(), '\0');
  f.replace(static_cast<size_t>(offset), bytes.size(), bytes);
  return 0;
}

int FakeFileSystem::Size(const std::string& path, int64_t& size) {
  auto it = files.find(path);
  if (it == files.end()) return ENOENT;
  size = static_cast<int64_t>(it->second.size());
  return 0;
}

int FakeFileSystem::WriteAtomic(const std::string& path, std::string_view bytes) {
  if (fail_writes.count(path)) return fail_writes[path];
  files[path] = std::string(bytes);
  return 0;
}

int FakeFileSystem::RemoveStaleCopies(const std::string& path) {
  stale_copies_removed.push_back(path);
  return 0;
}

// files[path] creates a missing file, so Append never returns ENOENT.
int FakeFileSystem::Append(const std::string& path, std::string_view bytes) {
  if (fail_writes.count(path)) return fail_writes[path];
  files[path].append(bytes);
  return 0;
}

// planted is checked before fail_writes, and only by the own-file writes.
int FakeFileSystem::ReplaceOwnFile(const std::string& path, std::string_view bytes) {
  if (planted.count(path)) return planted[path];
  return WriteAtomic(path, bytes);
}

int FakeFileSystem::AppendOwnFile(const std::string& path, std::string_view bytes) {
  if (planted.count(path)) return planted[path];
  return Append(path, bytes);
}

// Exists counts implied directories, so a name with files below it gives EEXIST.
int FakeFileSystem::CreateExclusive(const std::string& path, std::string_view bytes) {
  if (fail_writes.count(path)) return fail_writes[path];
  if (Exists(path)) return EEXIST;
  files[path] = std::string(bytes);
  return 0;
}

int FakeFileSystem::Remove(const std::string& path) {
  return files.erase(path) ? 0 : ENOENT;
}

// Lists the names one level below path, taking "." as the top. Listed from "d", the file "d/sub/x"
// gives "sub" as a directory. The first entry added for a name wins, and files are added before
// dirs.
int FakeFileSystem::ListDir(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  std::set<std::string> seen;
  auto add = [&](const std::string& full, bool is_dir_hint) {
    std::string rest;
    if (path == ".") {
      rest = full;
    } else {
      std::string prefix = path + "/";
      if (full.compare(0, prefix.size(), prefix) != 0) return;
      rest = full.substr(prefix.size());
    }
    size_t slash = rest.find('/');
    bool is_dir = is_dir_hint || slash != std::string::npos;
    std::string name = rest.substr(0, slash);
    if (!name.empty() && seen.insert(name).second) entries.push_back({name, is_dir});
  };
  for (const auto& [name, _] : files) add(name, false);
  for (const auto& d : dirs) add(d, true);
  // An existing path with nothing below it lists as empty and succeeds; "." never fails.
  if (entries.empty() && path != "." && !Exists(path)) return ENOENT;
  return 0;
}

int FakeFileSystem::FreeBytes(const std::string& path, int64_t& bytes) {
  free_bytes_asked.push_back(path);
  if (free_bytes_error) return free_bytes_error;
  bytes = free_bytes;
  return 0;
}

// Relative paths are joined to current_folder without normalising, so "../x" gives
// "/bbs/node/../x".
std::string FakeFileSystem::FullPath(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : current_folder + "/" + path;
}

// ---- processes ----
std::optional<std::string> FakeProcesses::Getenv(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

void FakeProcesses::WriteDiagnostic(const std::string& text) {
  diagnostics.push_back(text);
  std::fputs((text + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// during_shell runs inside the call, so a test can act during the shell; the result is always 0.
int FakeProcesses::RunInteractiveShell() {
  ++shells_run;
  if (during_shell) during_shell();
  return 0;
}

// ---- console ----
int FakeConsole::ReadByte(int) {
  if (keys_.empty()) return -1;
  int c = keys_.front();
  keys_.pop_front();
  return c;
}

// ---- caller line ----
int FakeCallerLine::Open(const LineSettings& settings) {
  ++opens;
  last_settings = settings;
  if (open_error) return open_error;
  open_ = true;
  return 0;
}

void FakeCallerLine::Close() {
  ++closes;
  open_ = false;
}

// With no carrier nothing is recorded and on_send is not called.
bool FakeCallerLine::Send(std::string_view bytes) {
  if (!carrier) return false;
  sent.append(bytes);
  if (on_send) on_send(bytes);
  return true;
}

int FakeCallerLine::ReadByte() {
  if (input_.empty()) return -1;
  int c = input_.front();
  input_.pop_front();
  return c;
}

// ---- fixture ----
DoorTest::DoorTest() : saved_(g_platform) {
  g_platform = Platform{&clock, &files, &processes, &console, &line};
  clock.hang_up = [this](bool caller_line) {
    return processes.terminate || (caller_line && line.IsOpen() && !line.carrier);
  };
  clock.wake = [this](bool caller_line, bool keyboard) {
    if (processes.terminate) return true;
    if (caller_line && line.IsOpen() && (line.Pending() > 0 || !line.carrier)) return true;
    return keyboard && console.Pending() > 0;
  };
  ResetState();
  ResetLocalScreen();
}

DoorTest::~DoorTest() {
  g_platform = saved_;
}

void DoorTest::RemoteSession() {
  g_session.local_mode = 0;
  g_session.ansi = -1;
  g_session.colour = -1;
  g_session.screen_display = -1;
  g_session.com_port = 1;
  g_session.node = 1;
  g_session.baud_text = "19200";
  g_session.caller_name = "JOHN DOE";
  g_session.first_name = "JOHN";
  g_session.minutes_at_start = 60;
  g_session.minutes_left = 60;
  // Opening through Open makes opens count it, as a door-opened line would.
  line.Open(LineSettings{});
  g_line.port_opened = true;
  g_line.carrier_armed = true;
  g_door_title = "Spool Bay 4.3-CMS";
  g_input.idle_limit = 240;
}

void DoorTest::LocalSession() {
  g_session.local_mode = 1;
  g_session.ansi = -1;
  g_session.colour = -1;
  g_session.screen_display = -1;
  g_session.caller_name = "SysOp";
  g_session.first_name = "SysOp";
  g_session.minutes_at_start = 999;
  g_session.minutes_left = 999;
  g_start.command_line.local_start = true;
  g_door_title = "Spool Bay 4.3-CMS";
  g_input.idle_limit = 240;
}

}  // namespace splbay::testing
