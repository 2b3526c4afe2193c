#include "tests/e2e/door_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/screen_mirror.h"

#ifdef SPLBAY_HAVE_VTERM
#include <vterm.h>
#endif

namespace splbay::e2e {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string DoorBinary() {
  return std::string(SPLBAY_BINARY_DIR) + "/splbay";
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

bool SplitCrLf(std::string_view text, std::vector<std::string>& lines) {
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return false;
    }
    lines.emplace_back(text.substr(start, end - start));
    if (text.compare(end, 2, "\r\n") != 0) return false;
    start = end + 2;
  }
  return true;
}

std::vector<std::string> StandardDoorSys() {
  return {
      "COM1:",         // 1 port
      "38400",         // 2 connect speed
      "8",             // 3 data bits
      "2",             // 4 node
      "38400",         // 5 DTE rate
      "Y",             // 6 screen display
      "N",             // 7 printer
      "N",             // 8 page bell
      "N",             // 9 caller alarm
      "John Smith",    // 10 caller
      "Springfield",   // 11 city
      "555-0100",      // 12 home phone
      "555-0199",      // 13 data phone
      "PASSWORD",      // 14 password
      "100",           // 15 security
      "5",             // 16 times on
      "03/14/93",      // 17 last call
      "3600",          // 18 seconds left
      "60",            // 19 minutes left
      "GR",            // 20 graphics
      "23",            // 21 page length
      "N",             // 22 expert
      "1,2,3",         // 23 conferences
      "1",             // 24 conference
      "12/31/99",      // 25 expiration
      "17",            // 26 user record
      "Z",             // 27 protocol
      "4",             // 28 uploads
      "9",             // 29 downloads
      "100",           // 30 K downloaded today
      "2000",          // 31 daily K limit
      "01/02/70",      // 32 birth date
      "C:\\BBS",       // 33 main dir
      "C:\\BBS\\GEN",  // 34 gen dir
      "Ada Keeper",    // 35 sysop
      "Jonny",         // 36 alias
      "00:00",         // 37 event time
      "Y",             // 38 error corrected
      "Y",             // 39 ANSI NG
      "Y",             // 40 record locking
      "7",             // 41 default colour
      "0",             // 42 time credits
      "03/01/93",      // 43 last scan
      "10:00",         // 44 time of call
      "09:00",         // 45 last call time
      "99",            // 46 max daily files
      "0",             // 47 files today
      "123",           // 48 K uploaded
      "456",           // 49 K downloaded
      "likes tapes",   // 50 comment
      "3",             // 51 doors opened
      "11",            // 52 messages left
  };
}

std::string DoorConfig::Text() const {
  std::vector<std::string> lines = {drop_file,   board_name,   sysop_first,    sysop_last,
                                    "",          restore_mode, redirect,       user_bytes,
                                    restore_dir, data_dir,     highest_volume, locked_volumes};
  for (const std::string& b : batch_lines) lines.push_back(b);
  return JoinCrLf(lines);
}

std::string MinimalCatalogue() {
  return "************Volume # 1\r\n************ 1,000\r\n"
         "README.TXT        1,000  01-01-93  12:00a   \\\r\n";
}

// ---- ScratchDir ---------------------------------------------------------------------------------

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/splbay-e2e-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  root_ = buf.data();
  dir_ = root_ + "/node";
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  if (root_.empty()) return;
  if (const char* keep = std::getenv("SPLBAY_E2E_KEEP"); keep && *keep) {
    std::fprintf(stderr, "kept %s\n", root_.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void ScratchDir::Write(const std::string& name, std::string_view bytes) const {
  std::filesystem::path p = Path(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << p;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ScratchDir::Exists(const std::string& name) const {
  return std::filesystem::exists(Path(name));
}

void ScratchDir::MakeDir(const std::string& name) const {
  std::filesystem::create_directories(Path(name));
}

// ---- Terminal -----------------------------------------------------------------------------------

Terminal::Terminal(int read_fd, int write_fd, std::string name)
    : read_fd_(read_fd), write_fd_(write_fd), name_(std::move(name)) {
  reader_ = std::thread([this] { ReaderLoop(); });
}

Terminal::~Terminal() {
  HangUp();
}

void Terminal::ReaderLoop() {
  char buf[4096];
  while (!stop_) {
    if (paused_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    pollfd p{read_fd_, POLLIN, 0};
    int r = poll(&p, 1, 20);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = read(read_fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    std::unique_lock<std::mutex> lock(mu_);
    if (n <= 0) {
      at_end_ = true;
      cv_.notify_all();
      return;
    }
    buffer_.append(buf, static_cast<size_t>(n));
    if (answer_probe_) {
      for (;;) {
        size_t at = buffer_.find("\x1b[6n", probe_scan_);
        if (at == std::string::npos) break;
        probe_scan_ = at + 4;
        if (write_fd_ >= 0) WriteAll(write_fd_, "\x1b[24;80R");
        ++probes_answered_;
      }
    }
    probe_scan_ = std::max(probe_scan_, buffer_.size() >= 3 ? buffer_.size() - 3 : 0);
    cv_.notify_all();
  }
}

std::string Terminal::All() const {
  std::lock_guard<std::mutex> lock(mu_);
  return buffer_;
}

std::string Terminal::Pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return buffer_.substr(cursor_);
}

testing::AssertionResult Terminal::ReadUntil(std::string_view text, double timeout_s,
                                             std::string* consumed) {
  std::unique_lock<std::mutex> lock(mu_);
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    size_t at = buffer_.find(text, cursor_);
    if (at != std::string::npos) {
      size_t end = at + text.size();
      if (consumed) *consumed = buffer_.substr(cursor_, end - cursor_);
      cursor_ = end;
      if (after_match) {
        lock.unlock();
        after_match(text);
      }
      return testing::AssertionSuccess();
    }
    if (at_end_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (buffer_.find(text, cursor_) != std::string::npos) continue;
      std::string tail = buffer_.substr(cursor_);
      if (tail.size() > 3000) tail = "..." + tail.substr(tail.size() - 3000);
      return testing::AssertionFailure()
             << name_ << ": \"" << Escaped(text) << "\" did not arrive within " << timeout_s << " s"
             << (at_end_ ? " (line closed)" : "") << "; unconsumed bytes: \"" << Escaped(tail)
             << "\"";
    }
  }
}

bool Terminal::WaitFor(std::string_view text, double timeout_s) {
  std::unique_lock<std::mutex> lock(mu_);
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  return cv_.wait_until(lock, deadline, [&] {
    return at_end_ || buffer_.find(text, cursor_) != std::string::npos;
  }) && buffer_.find(text, cursor_) != std::string::npos;
}

void Terminal::Settle(double quiet_s, double limit_s) {
  auto start = Clock::now();
  size_t seen = 0;
  auto last_change = Clock::now();
  while (SecondsSince(start) < limit_s) {
    size_t now_size;
    {
      std::lock_guard<std::mutex> lock(mu_);
      now_size = buffer_.size();
      if (at_end_) return;
    }
    if (now_size != seen) {
      seen = now_size;
      last_change = Clock::now();
    } else if (SecondsSince(last_change) >= quiet_s) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Terminal::TakeAll() {
  std::lock_guard<std::mutex> lock(mu_);
  std::string out = buffer_.substr(cursor_);
  cursor_ = buffer_.size();
  return out;
}

void Terminal::Type(std::string_view keys) {
  if (write_fd_ < 0) {
    ADD_FAILURE() << name_ << ": typing on a closed line";
    return;
  }
  WriteAll(write_fd_, keys);
}

void Terminal::HangUp() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  std::lock_guard<std::mutex> lock(mu_);
  if (write_fd_ >= 0 && write_fd_ != read_fd_) close(write_fd_);
  if (read_fd_ >= 0) close(read_fd_);
  read_fd_ = write_fd_ = -1;
  at_end_ = true;
  cv_.notify_all();
}

// ---- Pty ----------------------------------------------------------------------------------------

Pty Pty::Open(bool raw) {
  Pty pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
    ADD_FAILURE() << "posix_openpt: " << std::strerror(errno);
    return pty;
  }
  char name[128];
  if (ptsname_r(pty.master, name, sizeof name) != 0) {
    ADD_FAILURE() << "ptsname: " << std::strerror(errno);
    return pty;
  }
  pty.slave_name = name;
  pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave < 0) {
    ADD_FAILURE() << "open " << name << ": " << std::strerror(errno);
    return pty;
  }
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(pty.slave, TIOCSWINSZ, &ws);
  termios t{};
  tcgetattr(pty.slave, &t);
  if (raw) {
    cfmakeraw(&t);
  } else {
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
  }
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  tcsetattr(pty.slave, TCSANOW, &t);
  return pty;
}

void Pty::CloseSlave() {
  if (slave >= 0) close(slave);
  slave = -1;
}

void Pty::CloseAll() {
  CloseSlave();
  if (master >= 0) close(master);
  master = -1;
}

// ---- DoorProcess --------------------------------------------------------------------------------

DoorProcess::~DoorProcess() {
  if (pid_ > 0 && !result_) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
}

void DoorProcess::Start(const Options& o) {
  std::string binary = DoorBinary();
  std::vector<std::string> args = {binary};
  args.insert(args.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = o.env;
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string cwd = o.cwd;
  std::string err_path = o.stderr_path.empty() ? "/dev/null" : o.stderr_path;

  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    if (o.controlling_fd >= 0) ioctl(o.controlling_fd, TIOCSCTTY, 0);
    if (o.stdin_fd >= 0) {
      if (o.controlling_tty) ioctl(o.stdin_fd, TIOCSCTTY, 0);
      dup2(o.stdin_fd, 0);
    } else {
      int null_fd = open("/dev/null", O_RDONLY);
      dup2(null_fd, 0);
    }
    if (o.stdout_fd >= 0) {
      dup2(o.stdout_fd, 1);
    } else {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
    }
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err_fd >= 0) dup2(err_fd, 2);
    if (o.inherit_fd >= 3) {
      fcntl(o.inherit_fd, F_SETFD, 0);
      if (o.inherit_fd > 3) close_range(3, static_cast<unsigned>(o.inherit_fd) - 1, 0);
      close_range(static_cast<unsigned>(o.inherit_fd) + 1, ~0U, 0);
    } else {
      close_range(3, ~0U, 0);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGHUP, SIGTERM, SIGINT}) signal(sig, SIG_DFL);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

bool DoorProcess::Running() {
  if (pid_ <= 0 || result_) return false;
  int status;
  rusage ru{};
  pid_t r = wait4(pid_, &status, WNOHANG, &ru);
  if (r == pid_) {
    ExitResult res;
    res.exited = WIFEXITED(status);
    res.code = res.exited ? WEXITSTATUS(status) : -1;
    res.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    res.usage = ru;
    result_ = res;
    return false;
  }
  return true;
}

ExitResult DoorProcess::WaitExit(double timeout_s) {
  auto start = Clock::now();
  if (pid_ <= 0) {
    ADD_FAILURE() << "the door was never started";
    return {};
  }
  while (!result_) {
    if (!Running()) break;
    if (SecondsSince(start) > timeout_s) {
      kill(pid_, SIGKILL);
      int status;
      rusage ru{};
      wait4(pid_, &status, 0, &ru);
      ExitResult res;
      res.timed_out = true;
      res.signal = SIGKILL;
      res.usage = ru;
      result_ = res;
      ADD_FAILURE() << "the door did not end within " << timeout_s << " s; killed";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ExitResult res = *result_;
  res.seconds = SecondsSince(start);
  return res;
}

void DoorProcess::Signal(int sig) {
  if (pid_ > 0 && !result_) kill(pid_, sig);
}

double DoorProcess::CpuMillis() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// ---- DoorSession --------------------------------------------------------------------------------

DoorSession::DoorSession(const SessionSetup& setup) {
  door_dir_ = setup.shared_dir.empty() ? dir_.dir() : setup.shared_dir;
  for (const auto& [name, content] : setup.files) {
    std::filesystem::path p = door_dir_ + "/" + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) ADD_FAILURE() << "cannot write " << p;
  }
  std::string drive_c = dir_.root() + "/drive_c";
  std::filesystem::create_directories(drive_c + "/RESTORE");

  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir_.root(),
                                  "LANG=C.UTF-8",       "TERM=xterm",
                                  "SHELL=/bin/sh",      "SPLBAY_DRIVE_C=" + drive_c};
  // Sanitizer settings pass through so that a report lands in the door's log.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);

  if (setup.caller_line) {
    caller_pty_ = Pty::Open(true);
    if (!setup.fd_mode)
      env.push_back("SPLBAY_COM" + std::to_string(setup.com_port) + "=" + caller_pty_.slave_name);
    caller_ = std::make_unique<Terminal>(caller_pty_.master, caller_pty_.master, "caller");
    caller_pty_.master = -1;  // the terminal owns it now
    caller_->AnswerProbe(setup.answer_probe);
  }
  for (const std::string& e : setup.env) env.push_back(e);

  DoorProcess::Options o;
  o.args = setup.args;
  o.cwd = door_dir_;
  o.env = env;
  o.stderr_path = dir_.StderrLog();
  int child_in = -1, child_out = -1;
  if (setup.console == SessionSetup::Console::kPty) {
    console_pty_ = Pty::Open(false);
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
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    child_in = in_pipe[0];
    child_out = out_pipe[1];
    o.stdin_fd = child_in;
    o.stdout_fd = child_out;
    console_ = std::make_unique<Terminal>(out_pipe[0], in_pipe[1], "console");
    console_->AnswerProbe(false);
  }
  door_.Start(o);
  if (child_in >= 0) close(child_in);
  if (child_out >= 0) close(child_out);
  if (setup.console == SessionSetup::Console::kPty) RecordMirrorAtPrompts(*this);
}

DoorSession::~DoorSession() {
  if (door_.Running()) {
    door_.Signal(SIGKILL);
    door_.WaitExit(5);
  }
  if (caller_) caller_->HangUp();
  if (console_) console_->HangUp();
  caller_pty_.CloseAll();
  console_pty_.CloseAll();
  std::string err = Stderr();
  if (!err.empty()) std::fprintf(stderr, "door stderr:\n%s\n", err.c_str());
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
  std::ifstream in(dir_.StderrLog(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string MainScreenFile() {
  return "\x1b[1;1fTAPE VAULT MAIN MENU\r\n(F)ind (L)ocate (Q)uit\x1a";
}

std::string MainScreenSent() {
  std::string file = MainScreenFile();
  return file.substr(0, file.size() - 1);
}

SessionSetup DoorSysSetup(const std::vector<std::string>& door_sys, const DoorConfig& config) {
  SessionSetup setup;
  setup.files["MainG"] = MainScreenFile();
  setup.files["SPLBAY.DOR"] = config.Text();
  setup.files["DOOR.SYS"] = JoinCrLf(door_sys);
  setup.files["TAPELIST.LST"] = MinimalCatalogue();
  return setup;
}

testing::AssertionResult ReachMainMenu(DoorSession& s) {
  if (auto r = s.caller().ReadUntil(" to Continue "); !r) return r;
  s.caller().Type("\r");
  return s.caller().ReadUntil("> Menu Command? ");
}

int MinuteOfDay() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour * 60 + tm.tm_min;
}

std::string HhMm(int minute_of_day) {
  minute_of_day = (minute_of_day % 1440 + 1440) % 1440;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minute_of_day / 60, minute_of_day % 60);
  return buf;
}

void WaitForSteadyMinute(double seconds_needed) {
  auto now = std::chrono::system_clock::now();
  double into_minute =
      std::chrono::duration<double>(now.time_since_epoch()).count() -
      60.0 * std::floor(std::chrono::duration<double>(now.time_since_epoch()).count() / 60.0);
  double left = 60.0 - into_minute;
  if (left < seconds_needed)
    std::this_thread::sleep_for(std::chrono::duration<double>(left + 0.05));
}

int MinutesBetween(int start_minute, int end_minute) {
  return (end_minute - start_minute + 1440) % 1440;
}

void ExpectDoorSysWrittenBack(const std::string& written,
                              const std::vector<std::string>& started_with, int low, int high) {
  std::vector<std::string> got;
  EXPECT_TRUE(SplitCrLf(written, got)) << "not a CR LF text: " << Escaped(written);
  ASSERT_EQ(got.size(), 52u) << Escaped(written);
  int left = std::atoi(got[18].c_str());
  EXPECT_GE(left, low) << "line 19: " << got[18];
  EXPECT_LE(left, high) << "line 19: " << got[18];
  EXPECT_EQ(got[18], std::to_string(left)) << "line 19 is a plain number";
  std::vector<std::string> want = started_with;
  for (std::string& line : want) {
    size_t b = line.find_first_not_of(' ');
    size_t e = line.find_last_not_of(' ');
    line = b == std::string::npos ? "" : line.substr(b, e - b + 1);
  }
  const std::string date = want[16];
  if (date.size() >= 8)
    want[16] = date.substr(0, 2) + "-" + date.substr(3, 2) + "-" + date.substr(date.size() - 2);
  want[18] = got[18];
  for (size_t i = 0; i < 52; ++i) EXPECT_EQ(got[i], want[i]) << "DOOR.SYS line " << i + 1;
}

// ---- VtScreen -----------------------------------------------------------------------------------

#ifdef SPLBAY_HAVE_VTERM
struct VtScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
};

namespace {
void DiscardOutput(const char*, size_t, void*) {}

// ANSI colour index (0 black, 1 red, ..., 6 cyan) to the PC colour number (1 blue, 4 red, ...).
int PcColour(const VTermColor& c, bool bold, bool is_fg) {
  static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int base;
  if (is_fg && VTERM_COLOR_IS_DEFAULT_FG(&c)) {
    base = 7;
  } else if (!is_fg && VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    base = 0;
  } else if (VTERM_COLOR_IS_INDEXED(&c)) {
    int idx = c.indexed.idx;
    if (idx < 8) {
      base = kAnsiToPc[idx];
    } else if (idx < 16) {
      base = kAnsiToPc[idx - 8] + 8;
    } else {
      base = -1;
    }
  } else {
    base = -1;  // an RGB colour: not something the door sends
  }
  if (is_fg && bold && base >= 0 && base < 8) base += 8;
  return base;
}
}  // namespace

VtScreen::VtScreen(int rows, int cols, bool utf8)
    : impl_(std::make_unique<Impl>()), rows_(rows), cols_(cols) {
  impl_->vt = vterm_new(rows, cols);
  vterm_set_utf8(impl_->vt, utf8 ? 1 : 0);
  vterm_output_set_callback(impl_->vt, DiscardOutput, nullptr);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  vterm_screen_reset(impl_->screen, 1);
}

VtScreen::~VtScreen() {
  if (impl_ && impl_->vt) vterm_free(impl_->vt);
}

bool VtScreen::Available() {
  return true;
}

void VtScreen::Feed(std::string_view bytes) {
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl_->screen);
}

VtScreen::Cell VtScreen::At(int row, int col) const {
  Cell out;
  VTermScreenCell cell{};
  VTermPos pos{row - 1, col - 1};
  if (!vterm_screen_get_cell(impl_->screen, pos, &cell)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
    out.text += static_cast<char32_t>(cell.chars[i]);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.fg = PcColour(cell.fg, out.bold, true);
  out.bg = PcColour(cell.bg, false, false);
  return out;
}

std::string VtScreen::Row(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) {
    Cell c = At(row, col);
    if (c.text.empty()) {
      out += ' ';
    } else {
      for (char32_t ch : c.text) AppendUtf8(out, ch);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
#else
struct VtScreen::Impl {};
VtScreen::VtScreen(int rows, int cols, bool) : rows_(rows), cols_(cols) {}
VtScreen::~VtScreen() = default;
bool VtScreen::Available() {
  return false;
}
void VtScreen::Feed(std::string_view) {}
VtScreen::Cell VtScreen::At(int, int) const {
  return {};
}
std::string VtScreen::Row(int) const {
  return {};
}
#endif

std::string VtScreen::Dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d|", r);
    out += num + Row(r) + "\n";
  }
  return out;
}

}  // namespace splbay::e2e
