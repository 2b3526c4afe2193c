#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace splbay::e2e {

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
    int stderr_fd = -1;            // standard error on this descriptor instead of stderr_path
    bool controlling_tty = false;  // make stdin (a pty slave) the door's controlling terminal
    int controlling_fd = -1;       // or make this pty slave the controlling terminal instead
    int inherit_fd = -1;  // a descriptor (3 or above) the door inherits under its own number
    std::string program;  // what runs instead of the door itself (the door script); empty: splbay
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

}  // namespace splbay::e2e
