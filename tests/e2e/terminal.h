#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace splbay::e2e {

class VtScreen;

// One end of a conversation with the door: bytes read in the background into a buffer, keys
// written straight through. For a pty both directions use the master; for a pipe console they are
// the two pipe ends.
class Terminal {
 public:
  Terminal(int read_fd, int write_fd, std::string name);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Answer every cursor-position request (ESC [6n) as an 80x24 ANSI terminal would.
  void AnswerProbe(bool on) { answer_probe_ = on; }
  int ProbesAnswered() const { return probes_answered_; }
  // From now on everything received goes through a terminal emulator of `rows` by 80 that shows
  // UTF-8 or single bytes, and cursor-position requests get its true answer (instead of the fixed
  // one of AnswerProbe). Call it before the door starts.
  void Emulate(int rows, bool utf8);

  // Everything received so far, and the part not yet consumed by ReadUntil.
  std::string All() const;
  std::string Pending() const;
  size_t Cursor() const { return cursor_; }

  // Waits until `text` appears after the cursor, then consumes everything up to the end of it
  // (returned in `consumed`). Fails with the unconsumed bytes shown when it does not come.
  testing::AssertionResult ReadUntil(std::string_view text, double timeout_s = 10,
                                     std::string* consumed = nullptr);
  // True when `text` appears after the cursor within the time (nothing consumed).
  bool WaitFor(std::string_view text, double timeout_s);
  // Waits until nothing new has arrived for `quiet_s` (at most `limit_s` in all).
  void Settle(double quiet_s = 0.5, double limit_s = 10);
  // Consumes everything received so far.
  std::string TakeAll();

  void Type(std::string_view keys);
  // While paused nothing is read, so the door's output backs up as on a stalled modem line.
  void PauseReading(bool paused) { paused_ = paused; }
  // Closes both ends: for a pty master this hangs the line up.
  void HangUp();
  bool Closed() const { return write_fd_ < 0; }
  // Called after every successful ReadUntil with the text that arrived (screen comparisons).
  std::function<void(std::string_view)> after_match;

 private:
  void ReaderLoop();

  int read_fd_;
  int write_fd_;
  std::string name_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string buffer_;
  size_t cursor_ = 0;
  size_t probe_scan_ = 0;
  bool at_end_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> answer_probe_{true};
  std::atomic<int> probes_answered_{0};
  std::unique_ptr<VtScreen> emulator_;  // guarded by mu_
  std::thread reader_;
};

}  // namespace splbay::e2e
