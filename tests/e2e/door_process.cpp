/*
 * Runs the door as a child process with its own arguments, environment, working folder, standard
 * streams and controlling terminal, and follows it to its end. Start forks and execs. Running
 * polls with wait4 without blocking and stores the first exit it sees in result_. WaitExit, Signal
 * and the destructor check result_ before they signal or reap, so a reaped pid is not touched
 * again. WaitExit polls every 5 ms and kills the door on time-out. CpuMillis reads the kernel's
 * accounting from /proc while the process still exists.
 */
#include "tests/e2e/door_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps time-outs unaffected by changes to the wall clock.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

DoorProcess::~DoorProcess() {
  // A door that was started but never reaped is killed and reaped here, so it is not left behind
  // as a zombie.
  if (pid_ > 0 && !result_) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
}

void DoorProcess::Start(const Options& o) {
  std::string binary = o.program.empty() ? DoorBinary() : o.program;
  std::vector<std::string> args = {binary};
  args.insert(args.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  // argv and envp point into copies made before fork. After fork the child must not allocate, so
  // everything it needs is built here.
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
    // If opening the path fails, descriptor 2 stays whatever was inherited.
    int err_fd = o.stderr_fd >= 0 ? o.stderr_fd
                                  : open(err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err_fd >= 0) dup2(err_fd, 2);
    // Only inherit_fd survives above 2, with close-on-exec cleared. For example, inherit_fd 5
    // closes 3-4 and 6 upward, so the test's pty masters and pipe ends do not leak into the door.
    if (o.inherit_fd >= 3) {
      fcntl(o.inherit_fd, F_SETFD, 0);
      if (o.inherit_fd > 3) close_range(3, static_cast<unsigned>(o.inherit_fd) - 1, 0);
      close_range(static_cast<unsigned>(o.inherit_fd) + 1, ~0U, 0);
    } else {
      close_range(3, ~0U, 0);
    }
    // The signal mask and ignored signals carry across exec, so both are reset here and the door
    // starts with default handling.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGHUP, SIGTERM, SIGINT}) signal(sig, SIG_DFL);
    // Exit code 126 means the folder could not be entered, and 127 means exec failed.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

bool DoorProcess::Running() {
  if (pid_ <= 0 || result_) return false;
  int status;
  rusage ru{};
  // wait4 also returns the resource usage kept in ExitResult.
  pid_t r = wait4(pid_, &status, WNOHANG, &ru);
  if (r == pid_) {
    ExitResult res;
    res.exited = WIFEXITED(status);
    // A door ended by a signal reports code -1.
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
      // After SIGKILL, a blocking wait reaps the child and collects its usage.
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
  // Seconds count from this call, so a second WaitExit on a door that has already ended reports
  // about 0.
  res.seconds = SecondsSince(start);
  return res;
}

void DoorProcess::Signal(int sig) {
  if (pid_ > 0 && !result_) kill(pid_, sig);
}

double DoorProcess::CpuMillis() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 2 (the command name in parentheses) may hold spaces or ')'. Searching for the last ')'
  // skips it, and the fields that follow begin at field 3.
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  // utime and stime are fields 14 and 15, counted in clock ticks. For example, 250 ticks at 100
  // ticks per second is 2500 ms.
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace splbay::e2e
