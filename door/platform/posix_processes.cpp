#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

  void WriteDiagnostic(const std::string& text) override {
    if (StderrIsCallersLine()) {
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
    if (SameFile(2, PosixLineWaitSource(g_platform.line).fd)) return true;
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
