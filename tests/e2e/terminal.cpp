/*
 * Wraps one side of a caller's line: a background thread reads every byte into a buffer and either
 * feeds a VtScreen emulator, whose replies go back on the line, or answers cursor-position probes
 * itself. Tests consume that buffer through a cursor: ReadUntil and TakeAll move it forward, while
 * All, Pending, WaitFor and Settle only look. HangUp stops and joins the reader before closing the
 * descriptors, so the thread never reads a closed descriptor. The destructor calls HangUp, and a
 * second call finds nothing left to do.
 */
#include "tests/e2e/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "tests/e2e/door_harness.h"
#include "tests/e2e/vt_screen.h"

namespace splbay::e2e {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// On EAGAIN it waits up to 100 ms for room and retries, so a full non-blocking line slows the test
// instead of dropping keys. Any other error ends the write silently.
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

}  // namespace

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
    // The 20 ms poll timeout bounds how long HangUp waits for stop_ to be seen.
    int r = poll(&p, 1, 20);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = read(read_fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    std::unique_lock<std::mutex> lock(mu_);
    // A zero-byte read, or a failed read that is not EINTR or EAGAIN, marks the line ended and
    // wakes waiters. ReadUntil then reports "line closed" at once instead of waiting out its
    // deadline.
    if (n <= 0) {
      at_end_ = true;
      cv_.notify_all();
      return;
    }
    buffer_.append(buf, static_cast<size_t>(n));
    if (emulator_) {
      emulator_->Feed(std::string_view(buf, static_cast<size_t>(n)));
      std::string replies = emulator_->TakeReplies();
      // Each "R" in the emulator's replies counts as one answered probe, since a cursor report
      // such as "\x1b[24;80R" ends in R.
      for (size_t at = replies.find("R"); at != std::string::npos; at = replies.find("R", at + 1))
        ++probes_answered_;
      if (write_fd_ >= 0 && !replies.empty()) WriteAll(write_fd_, replies);
    } else if (answer_probe_) {
      for (;;) {
        size_t at = buffer_.find("\x1b[6n", probe_scan_);
        if (at == std::string::npos) break;
        // Scanning resumes past this probe, so each probe is answered once.
        probe_scan_ = at + 4;
        if (write_fd_ >= 0) WriteAll(write_fd_, "\x1b[24;80R");
        ++probes_answered_;
      }
    }
    // The last three bytes stay in scan range, so a four-byte probe split across two reads is
    // still found. For example, a buffer of 10 bytes sets probe_scan_ to 7, unless a probe already
    // moved it further.
    probe_scan_ = std::max(probe_scan_, buffer_.size() >= 3 ? buffer_.size() - 3 : 0);
    cv_.notify_all();
  }
}

void Terminal::Emulate(int rows, bool utf8) {
  std::lock_guard<std::mutex> lock(mu_);
  emulator_ = std::make_unique<VtScreen>(rows, 80, utf8);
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
      // The callback runs with the lock released, so it may call methods that take mu_, such as
      // All.
      if (after_match) {
        lock.unlock();
        after_match(text);
      }
      return testing::AssertionSuccess();
    }
    if (at_end_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // Takes one last look, so a match that arrived just as the deadline passed or the line ended
      // still counts.
      if (buffer_.find(text, cursor_) != std::string::npos) continue;
      std::string tail = buffer_.substr(cursor_);
      // Only the last 3000 unconsumed bytes go into the failure message.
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
  // The cursor is never moved here. The find after the wait tells a real match apart from a line
  // that merely ended.
  return cv_.wait_until(lock, deadline, [&] {
    return at_end_ || buffer_.find(text, cursor_) != std::string::npos;
  }) && buffer_.find(text, cursor_) != std::string::npos;
}

// Returns once the buffer size has stayed the same for quiet_s, once the line has ended, or after
// limit_s. The size is sampled every 20 ms.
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
  // When one descriptor serves both directions, it is closed only once.
  if (write_fd_ >= 0 && write_fd_ != read_fd_) close(write_fd_);
  if (read_fd_ >= 0) close(read_fd_);
  read_fd_ = write_fd_ = -1;
  at_end_ = true;
  cv_.notify_all();
}

}  // namespace splbay::e2e
