// The POSIX caller line's sends against a caller who stops reading: a socket and a pipe whose far
// end nobody drains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "door/platform/posix_platform.h"

namespace splbay {
namespace {

class StopSwitch : public Processes {
 public:
  std::optional<std::string> Getenv(const std::string&) override { return std::nullopt; }
  int RunInteractiveShell() override { return -1; }
  bool TerminationRequested() override { return stop; }
  void WriteDiagnostic(const std::string&) override {}
  std::atomic<bool> stop{false};
};

struct Channel {
  const char* name;
  bool socket;
};
constexpr Channel kChannels[] = {{"socket", true}, {"pipe", false}};

// Descriptors of a channel: the door's end first, the caller's second.
std::pair<int, int> MakeChannel(bool socket) {
  int fds[2];
  if (socket) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {fds[0], fds[1]};
  }
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  return {fds[1], fds[0]};
}

double SecondsOf(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::string kScreenful(8 << 20, 'x');  // far beyond any socket's or pipe's buffer

TEST(PosixCallerLineTest, ACallerWhoReadsNothingIsGoneAfterTheStallLimit) {
  for (const Channel& c : kChannels) {
    StopSwitch processes;
    auto [door_end, caller_end] = MakeChannel(c.socket);
    auto line = MakePosixCallerLine(&processes);
    LineSettings settings;
    settings.handle = door_end;
    settings.stall_limit_seconds = 0.5;
    ASSERT_EQ(line->Open(settings), 0) << c.name;
    bool sent = true;
    const double took = SecondsOf([&] { sent = line->Send(kScreenful); });
    EXPECT_FALSE(sent) << c.name;
    EXPECT_GE(took, 0.5) << c.name;
    EXPECT_LT(took, 2.0) << c.name;
    EXPECT_FALSE(line->CarrierPresent()) << c.name << ": the line counts as hung up";
    line->Close();
    close(door_end);
    close(caller_end);
  }
}

TEST(PosixCallerLineTest, AStopEndsASendThatWaitsForTheCaller) {
  for (const Channel& c : kChannels) {
    StopSwitch processes;
    auto [door_end, caller_end] = MakeChannel(c.socket);
    auto line = MakePosixCallerLine(&processes);
    LineSettings settings;
    settings.handle = door_end;
    settings.stall_limit_seconds = 600;
    ASSERT_EQ(line->Open(settings), 0) << c.name;
    std::thread bbs([&processes] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      processes.stop = true;
    });
    bool sent = true;
    const double took = SecondsOf([&] { sent = line->Send(kScreenful); });
    bbs.join();
    EXPECT_FALSE(sent) << c.name;
    EXPECT_LT(took, 1.0) << c.name << ": a stop must not wait for the caller";
    line->Close();
    close(door_end);
    close(caller_end);
  }
}

// A caller who reads slowly but steadily is no stalled caller: each byte that goes resets the
// limit.
TEST(PosixCallerLineTest, ASlowReaderGetsEverything) {
  StopSwitch processes;
  auto [door_end, caller_end] = MakeChannel(true);
  auto line = MakePosixCallerLine(&processes);
  LineSettings settings;
  settings.handle = door_end;
  settings.stall_limit_seconds = 0.4;
  ASSERT_EQ(line->Open(settings), 0);
  const std::string text(2 << 20, 'y');
  size_t received = 0;
  std::thread caller([&] {
    char buf[65536];
    while (received < text.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ssize_t n = read(caller_end, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == 'y') ++received;
    }
  });
  EXPECT_TRUE(line->Send(text));
  line->Close();
  close(door_end);
  caller.join();
  EXPECT_EQ(received, text.size());
  close(caller_end);
}

}  // namespace
}  // namespace splbay
