// How long a caller waits for the title: from the door's start to the title's text on the
// caller's screen, median of five runs, for a terminal that answers the ANSI probe at once (on a
// serial line and on a Telnet socket) and for one that never answers. The figures are printed for
// the record (bench/title_bench.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

constexpr int kRuns = 5;
constexpr char kTitle[] = "Spool Bay Version 4.3-CMS";

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Door start to title on a serial line (a pty) whose terminal answers or stays silent.
double SerialLineSeconds(bool answers) {
  SessionSetup setup = DoorSysSetup();
  setup.answer_probe = answers;
  auto start = SteadyClock::now();
  DoorSession s(setup);
  EXPECT_TRUE(s.caller().ReadUntil(kTitle));
  double seconds = SecondsSince(start);
  s.caller().Type("\r");
  EXPECT_TRUE(s.caller().ReadUntil("> Menu Command? "));
  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
  return seconds;
}

// The same on a Telnet socket named in DOOR32.SYS, the caller a bare connection that answers.
double SocketSeconds() {
  BbsNode node;
  std::unique_ptr<Terminal> caller = ConnectRaw(node.port());
  if (!caller) return 99;
  int fd = node.Accept();
  for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) node.dir().Write(name, text);
  node.dir().Write("DOOR32.SYS", Door32Sys(2, fd, 1));
  auto start = SteadyClock::now();
  node.StartDoor({"SPLBAY.DOR"}, fd);
  EXPECT_TRUE(caller->ReadUntil(kTitle));
  double seconds = SecondsSince(start);
  caller->Type("\r");
  EXPECT_TRUE(caller->ReadUntil("> Menu Command? "));
  caller->Type("q");
  EXPECT_EQ(node.WaitExit(10).code, 254);
  return seconds;
}

void Report(const char* name, const std::vector<double>& runs) {
  std::printf("[ title    ] %-34s median of %d: %.3f s (runs:", name, kRuns, Median(runs));
  for (double r : runs) std::printf(" %.3f", r);
  std::printf(")\n");
}

TEST(StartTiming, TitleComesAsSoonAsTheTerminalAnswers) {
  std::vector<double> serial, socket;
  for (int i = 0; i < kRuns; ++i) serial.push_back(SerialLineSeconds(true));
  for (int i = 0; i < kRuns; ++i) socket.push_back(SocketSeconds());
  Report("serial line, answering terminal", serial);
  Report("Telnet socket, answering terminal", socket);
  RecordProperty("title_ms_serial", static_cast<int>(Median(serial) * 1000));
  RecordProperty("title_ms_socket", static_cast<int>(Median(socket) * 1000));
  // Far below the two seconds a silent terminal is given, with room for a loaded machine.
  EXPECT_LT(Median(serial), 0.5);
  EXPECT_LT(Median(socket), 0.5);
}

TEST(StartTiming, SilentTerminalStillGetsItsTwoSeconds) {
  double seconds = SerialLineSeconds(false);
  std::printf("[ title    ] %-34s %.3f s\n", "serial line, silent terminal", seconds);
  EXPECT_GE(seconds, 2.0);
  EXPECT_LT(seconds, 4.0);
}

}  // namespace
}  // namespace splbay::e2e
