#include <fcntl.h>
#include <paths.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "door/platform/helpers.h"
#include "door/platform/posix_platform.h"

namespace splbay {
namespace {

volatile sig_atomic_t termination_requested = 0;

extern "C" void OnTerminationSignal(int) {
  termination_requested = 1;
  PosixWakeFromSignal();
}

// Two descriptors on one file: the same socket or pipe, or the same terminal device however it
// was opened.
bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// The shell's status. A stop asked for by the BBS does not wait for the sysop to leave the
// shell: the shell is hung up, and killed when it has not gone within a second.
int AwaitShell(pid_t pid) {
  int status = -1;
  bool hung_up = false;
  double hung_up_at = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, hung_up ? WNOHANG : 0);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (termination_requested == 0) continue;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    if (!hung_up) {
      kill(pid, SIGHUP);
      hung_up = true;
      hung_up_at = seconds;
    } else if (seconds - hung_up_at > 1) {
      kill(pid, SIGKILL);
    }
    if (done == 0) usleep(10000);
  }
}

// Whether a system logger takes messages: syslog(3) drops them without a word when nothing
// listens on its socket (a container or a small board machine without a syslog daemon).
bool SyslogListening() {
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", _PATH_LOG);
    const bool listening = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (listening) return true;
  }
  return false;
}

// SPLBAY.LOG beside SPLBAY.ERR: the sysop's diagnostics when neither standard error nor a system
// logger can take them. Never through a link, which could point anywhere.
void AppendToDoorLog(const std::string& text) {
  int fd = open(kDiagnosticLogName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr)
    std::strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S ", &local);
  const std::string line = stamp + text + "\n";
  // One write, so that nodes sharing the folder never interleave within a line.
  [[maybe_unused]] ssize_t written = write(fd, line.data(), line.size());
  close(fd);
}

class PosixProcesses : public Processes {
 public:
  explicit PosixProcesses(Console* console) : console_(console) {}

  std::optional<std::string> Getenv(const std::string& name) override {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  }

  int RunInteractiveShell() override {
    if (console_ == nullptr || !console_->Present()) return -1;
    const char* shell = std::getenv("SHELL");
    std::string program = shell && *shell ? shell : "/bin/sh";
    console_->Suspend();
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    pid_t pid = fork();
    int status = -1;
    if (pid == 0) {
      signal(SIGINT, SIG_DFL);
      signal(SIGQUIT, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      int fd = PosixTerminalFd(console_);
      if (fd >= 0 && fd != 0) {
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid > 0) status = AwaitShell(pid);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    console_->Resume();
    return status;
  }

  bool TerminationRequested() override { return termination_requested != 0; }

  void WriteDiagnostic(const std::string& raw_text) override {
    // Every diagnostic may quote a drop file, a path or an answer: the sysop's terminal, the
    // system log and SPLBAY.LOG get it as printable text.
    const std::string text = PrintableText(raw_text);
    if (StderrIsCallersLine()) {
      if (!SyslogListening()) {
        AppendToDoorLog(text);
        return;
      }
      openlog("splbay", LOG_PID, LOG_USER);
      syslog(LOG_ERR, "%s", text.c_str());
      closelog();
      return;
    }
    std::fputs((text + "\n").c_str(), stderr);
    std::fflush(stderr);
  }

 private:
  // The caller's line is the open line, or standard input and output whenever they are not the
  // sysop's console (FD mode: the BBS hands the caller over on them, even before the door has
  // opened the line).
  bool StderrIsCallersLine() const {
    if (g_platform.line && SameFile(2, g_platform.line->PollSource().fd)) return true;
    if (PosixTerminalFd(console_) == 0) return false;
    return SameFile(2, 0) || SameFile(2, 1);
  }

  Console* console_;
};

}  // namespace

bool PosixTerminationRequested() {
  return termination_requested != 0;
}

void InstallPosixSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

std::unique_ptr<Processes> MakePosixProcesses(Console* console) {
  return std::make_unique<PosixProcesses>(console);
}

}  // namespace splbay
