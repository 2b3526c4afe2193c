// The POSIX caller line's sends against a caller who stops reading: a socket and a pipe whose far
// end nobody drains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <functional>
#include <memory>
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

// A caller line open on one end of a socket pair or pipe, the caller holding the other end.
struct OpenChannel {
  OpenChannel(bool socket, double stall_limit_seconds) {
    int fds[2];
    if (socket) {
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
      door_end = fds[0];
      caller_end = fds[1];
    } else {
      EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
      door_end = fds[1];
      caller_end = fds[0];
    }
    line = MakePosixCallerLine(&processes);
    LineSettings settings;
    settings.handle = door_end;
    settings.stall_limit_seconds = stall_limit_seconds;
    opened = line->Open(settings);
  }
  ~OpenChannel() {
    line->Close();
    close(door_end);
    if (caller_end >= 0) close(caller_end);
  }
  StopSwitch processes;
  int door_end = -1;
  int caller_end = -1;
  std::unique_ptr<CallerLine> line;
  int opened = -1;
};

double SecondsOf(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::string kScreenful(1 << 20, 'x');  // far beyond a socket pair's or pipe's buffer

TEST(PosixCallerLineTest, ACallerWhoReadsNothingIsGoneAfterTheStallLimit) {
  for (const Channel& c : kChannels) {
    OpenChannel channel(c.socket, 0.5);
    ASSERT_EQ(channel.opened, 0) << c.name;
    bool sent = true;
    const double took = SecondsOf([&] { sent = channel.line->Send(kScreenful); });
    EXPECT_FALSE(sent) << c.name;
    EXPECT_GE(took, 0.5) << c.name;
    EXPECT_LT(took, 3.0) << c.name;  // sanitizer builds on a busy machine take their time
    EXPECT_FALSE(channel.line->CarrierPresent()) << c.name << ": the line counts as hung up";
  }
}

TEST(PosixCallerLineTest, AStopEndsASendThatWaitsForTheCaller) {
  for (const Channel& c : kChannels) {
    OpenChannel channel(c.socket, 600);
    ASSERT_EQ(channel.opened, 0) << c.name;
    std::thread bbs([&channel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      channel.processes.stop = true;
    });
    bool sent = true;
    const double took = SecondsOf([&] { sent = channel.line->Send(kScreenful); });
    bbs.join();
    EXPECT_FALSE(sent) << c.name;
    EXPECT_LT(took, 1.5) << c.name << ": a stop must not wait for the caller";
  }
}

// A line whose far end is gone (EPIPE on a pipe, ECONNRESET or EPIPE on a socket) is a lost
// carrier at the first send, never a loop of failing writes.
TEST(PosixCallerLineTest, AFailedWriteIsALostCarrierAtOnce) {
  signal(SIGPIPE, SIG_IGN);  // as the door runs (InstallPosixSignalHandlers)
  for (const Channel& c : kChannels) {
    OpenChannel channel(c.socket, 600);
    ASSERT_EQ(channel.opened, 0) << c.name;
    close(channel.caller_end);
    channel.caller_end = -1;
    bool sent = true;
    const double took = SecondsOf([&] { sent = channel.line->Send("hello\r\n"); });
    EXPECT_FALSE(sent) << c.name;
    EXPECT_LT(took, 0.5) << c.name;
    EXPECT_FALSE(channel.line->CarrierPresent()) << c.name;
  }
}

// A caller who reads slowly but steadily is no stalled caller: each byte that goes resets the
// limit.
TEST(PosixCallerLineTest, ASlowReaderGetsEverything) {
  OpenChannel channel(true, 0.4);
  ASSERT_EQ(channel.opened, 0);
  const std::string text(2 << 20, 'y');
  size_t received = 0;
  std::thread caller([&] {
    char buf[65536];
    while (received < text.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ssize_t n = read(channel.caller_end, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == 'y') ++received;
    }
  });
  EXPECT_TRUE(channel.line->Send(text));
  shutdown(channel.door_end, SHUT_RDWR);  // a short send must not leave the reader waiting
  caller.join();
  EXPECT_EQ(received, text.size());
}

}  // namespace
}  // namespace splbay
