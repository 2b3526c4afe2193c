// How fast the door notices a caller's hang-up on a Telnet socket, and what it costs while it
// waits: the slowest of five hang-ups at the menu, at a pause and while a long screen file goes
// out, and the CPU used by a door idle at the menu. The figures are printed for the record.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

constexpr int kRuns = 5;
constexpr double kBarSeconds = 0.2;

enum class Where { kMenu, kPause, kScreenFile };

// A long menu screen: far more than the connection's buffers hold, so the door is still sending
// it when the caller goes.
std::string LongMenu() {
  std::string text = "\x1b[1;1f";
  for (int i = 0; i < 40000; ++i)
    text += "TAPE VAULT MAIN MENU, A LINE OF THE LONG SCREEN FILE\r\n";
  return text + "\x1a";
}

// Seconds from the caller's hang-up to the door's end.
double HangUpSeconds(Where where) {
  BbsNode node;
  std::unique_ptr<Terminal> caller = ConnectRaw(node.port());
  if (!caller) return 99;
  int fd = node.Accept();
  for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) node.dir().Write(name, text);
  if (where == Where::kScreenFile) node.dir().Write("MainG", LongMenu());
  node.dir().Write("DOOR32.SYS", Door32Sys(2, fd, 1));
  node.StartDoor({"SPLBAY.DOR"}, fd);
  EXPECT_TRUE(caller->ReadUntil(") to Continue "));
  if (where != Where::kPause) {
    if (where == Where::kScreenFile) {
      caller->Type("\r");
      EXPECT_TRUE(caller->WaitFor("A LINE OF THE LONG SCREEN FILE", 10));
      caller->PauseReading(true);  // the door's output backs up behind the caller
    } else {
      caller->Type("\r");
      EXPECT_TRUE(caller->ReadUntil("> Menu Command? "));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(node.door().Running());
  auto start = std::chrono::steady_clock::now();
  caller->HangUp();
  ExitResult end = node.door().WaitExit(10);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  return seconds;
}

TEST(HangUpTiming, SlowestOfFiveStaysUnderTheBar) {
  const struct {
    Where where;
    const char* name;
  } places[] = {{Where::kMenu, "at the menu"},
                {Where::kPause, "at a pause"},
                {Where::kScreenFile, "during a screen file"}};
  for (const auto& p : places) {
    double slowest = 0;
    for (int i = 0; i < kRuns; ++i) slowest = std::max(slowest, HangUpSeconds(p.where));
    std::printf("[ hang-up  ] %-22s slowest of %d: %.3f s\n", p.name, kRuns, slowest);
    RecordProperty(std::string("hangup_ms_") + (p.where == Where::kMenu    ? "menu"
                                                : p.where == Where::kPause ? "pause"
                                                                           : "screen_file"),
                   static_cast<int>(slowest * 1000));
    EXPECT_LT(slowest, kBarSeconds) << p.name;
  }
}

TEST(HangUpTiming, SerialLineAndStdioChannelAtTheMenu) {
  for (bool fd_mode : {false, true}) {
    double slowest = 0;
    for (int i = 0; i < kRuns; ++i) {
      SessionSetup setup = DoorSysSetup();
      if (fd_mode) {
        setup.args = {"SPLBAY.DOR", "FD"};
        setup.fd_mode = true;
      }
      DoorSession s(setup);
      EXPECT_TRUE(ReachMainMenu(s));
      s.caller().Settle(0.3);
      auto start = std::chrono::steady_clock::now();
      s.caller().HangUp();
      ExitResult end = s.door().WaitExit(10);
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_TRUE(end.exited);
      slowest = std::max(slowest, seconds);
    }
    const char* name = fd_mode ? "FD channel (pty) menu" : "serial line (pty) menu";
    std::printf("[ hang-up  ] %-22s slowest of %d: %.3f s\n", name, kRuns, slowest);
    EXPECT_LT(slowest, kBarSeconds) << name;
  }
}

TEST(HangUpTiming, IdleSocketCallerAtTheMenuUsesAlmostNoCpu) {
  BbsNode node;
  std::unique_ptr<Terminal> caller = ConnectRaw(node.port());
  ASSERT_TRUE(caller);
  int fd = node.Accept();
  for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) node.dir().Write(name, text);
  node.dir().Write("DOOR32.SYS", Door32Sys(2, fd, 1));
  node.StartDoor({"SPLBAY.DOR"}, fd);
  ASSERT_TRUE(caller->ReadUntil(") to Continue "));
  caller->Type("\r");
  ASSERT_TRUE(caller->ReadUntil("> Menu Command? "));
  caller->Settle(0.3);
  double before = node.door().CpuMillis();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double used = node.door().CpuMillis() - before;
  std::printf("[ idle CPU ] %.0f ms over 5 s at the menu on a socket (%.2f%% of a core)\n", used,
              used / 50.0);
  RecordProperty("idle_cpu_ms_socket", static_cast<int>(used));
  EXPECT_LT(used, 50.0) << "1% of a core over 5 s";
  caller->Type("q");
  EXPECT_EQ(node.WaitExit(10).code, 254);
}

}  // namespace
}  // namespace splbay::e2e
