/*
 * Implements the Clock interface on POSIX: local wall-clock time, a monotonic seconds counter, the
 * wait until the next real-time second, sleeping, and waiting for input on several descriptors.
 */
#include <poll.h>
#include <time.h>

#include <cerrno>
#include <vector>

#include "door/display/sys/posix_platform.h"

namespace splbay {
namespace {

class PosixClock : public Clock {
 public:
  LocalTime Now() override {
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    // struct tm counts years from 1900 and months from 0, so both are shifted to calendar values.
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
    // For example, 250 ms into a second gives 750.
    int ms = 1000 - static_cast<int>(ts.tv_nsec / 1000000);
    return ms < 1 ? 1 : ms;
  }

  void Sleep(double seconds) override {
    double until = Monotonic() + seconds;
    // nanosleep can return early on a signal, so the loop sleeps again for whatever is left until
    // the monotonic deadline passes.
    for (;;) {
      double left = until - Monotonic();
      if (left <= 0) return;
      struct timespec ts {};
      ts.tv_sec = static_cast<time_t>(left);
      ts.tv_nsec = static_cast<long>((left - static_cast<double>(ts.tv_sec)) * 1e9);
      nanosleep(&ts, nullptr);
    }
  }

  void WaitForInput(const std::vector<int>& fds, int timeout_ms) override {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
    // Only waits: which descriptor became ready, and any poll error, are discarded.
    poll(p.data(), p.size(), timeout_ms);
  }
};

}  // namespace

std::unique_ptr<Clock> MakePosixClock() {
  return std::make_unique<PosixClock>();
}

}  // namespace splbay
