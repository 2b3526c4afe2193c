#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "door/platform/posix_platform.h"

namespace splbay {
namespace {

// A stop request from the BBS (SIGHUP, SIGTERM) must end a wait at once: the signal handler
// writes a byte here and every wait watches the reading end. Nothing ever reads the byte, since
// the door is on its way out from then on.
int wake_pipe[2] = {-1, -1};

// Carrier detect on a modem line is not something poll() sees, so a wait on such a line looks
// at it this often; every other hang-up wakes the wait by itself.
constexpr int kModemLineCheckMs = 50;

LinePollSource CallerPollSource() {
  return g_platform.line ? g_platform.line->PollSource() : LinePollSource{};
}

class PosixClock : public Clock {
 public:
  LocalTime Now() override {
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }

  double Monotonic() override {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
  }

  int MillisToNextSecond() override {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    int ms = 1000 - static_cast<int>(ts.tv_nsec / 1000000);
    return ms < 1 ? 1 : ms;
  }

  void WaitForInput(bool caller_line, bool keyboard, int timeout_ms) override {
    pollfd fds[3];
    nfds_t n = 0;
    if (wake_pipe[0] >= 0) fds[n++] = pollfd{wake_pipe[0], POLLIN, 0};
    if (caller_line) {
      const LinePollSource line = CallerPollSource();
      if (line.ready) return;
      if (line.fd >= 0) fds[n++] = pollfd{line.fd, POLLIN | POLLRDHUP, 0};
      if (line.modem_lines && timeout_ms > kModemLineCheckMs) timeout_ms = kModemLineCheckMs;
    }
    if (keyboard) {
      PosixWaitSource keys = PosixKeyboardWaitSource(g_platform.console);
      if (keys.ready) return;
      if (keys.fd >= 0) fds[n++] = pollfd{keys.fd, POLLIN, 0};
    }
    poll(fds, n, timeout_ms);  // EINTR is a wake-up like any other
  }

  bool WaitForHangUp(bool caller_line, int timeout_ms) override {
    pollfd fds[2];
    nfds_t n = 0;
    if (wake_pipe[0] >= 0) fds[n++] = pollfd{wake_pipe[0], POLLIN, 0};
    bool modem_lines = false;
    if (caller_line) {
      const LinePollSource line = CallerPollSource();
      // Asking for no input events: bytes the caller types must not end the pause.
      if (line.fd >= 0) fds[n++] = pollfd{line.fd, POLLRDHUP, 0};
      modem_lines = line.modem_lines;
      if (modem_lines && timeout_ms > kModemLineCheckMs) timeout_ms = kModemLineCheckMs;
    }
    if (poll(fds, n, timeout_ms) > 0) {
      for (nfds_t i = 0; i < n; ++i)
        if (fds[i].revents != 0) return true;
    }
    if (caller_line && modem_lines && !g_platform.line->CarrierPresent()) return true;
    return g_platform.processes && g_platform.processes->TerminationRequested();
  }
};

}  // namespace

void PosixWakeFromSignal() {
  if (wake_pipe[1] < 0) return;
  int saved = errno;
  ssize_t ignored = write(wake_pipe[1], "!", 1);  // a full pipe is already awake
  (void)ignored;
  errno = saved;
}

std::unique_ptr<Clock> MakePosixClock() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;  // waits then end by their time-out only
  }
  return std::make_unique<PosixClock>();
}

}  // namespace splbay
