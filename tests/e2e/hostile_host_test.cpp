// Hosting mistakes and callers who misbehave, end to end: a DOOR32.SYS that names no line, the
// BBS's own terminal taken as the sysop's console, a caller who stops reading, and escape
// sequences in the caller's name on their way to the sysop's terminal.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a caller types to try the sysop's shell key from the BBS's terminal, and what a shell
// would print for it (the text typed holds no "42", so only a shell can make it).
constexpr char kShellKey[] = "\x1b[15~";
constexpr char kShellProbe[] = "echo SHELL_IS_$((6*7))\r";
constexpr char kShellAnswer[] = "SHELL_IS_42";

// A session whose DOOR32.SYS is what a BBS that runs its doors on a pseudo-terminal writes: comm
// type 2 and handle -1.
SessionSetup Door32WithoutSocketSetup() {
  SessionSetup setup = DoorSysSetup();
  DoorConfig config;
  config.drop_file = "DOOR32.SYS";
  setup.files.erase("DOOR.SYS");
  setup.files["SPLBAY.DOR"] = config.Text();
  setup.files["DOOR32.SYS"] = Door32Sys(2, -1, 1);
  return setup;
}

// A BBS that runs native doors on a pseudo-terminal writes DOOR32.SYS with comm type 2 and
// handle -1. Started without FD, the door must refuse, naming the file and line, and must neither
// open a serial port nor take the BBS's terminal (the caller) as the sysop's console.
TEST(HostingMistakes, Door32WithoutASocketIsRefusedAndOpensNoPort) {
  SessionSetup setup = Door32WithoutSocketSetup();
  setup.env.push_back("SHELL=/bin/sh");
  DoorSession s(setup);  // the caller's pty is COM1; the console pty plays the BBS's terminal
  s.console().Type(kShellKey);
  s.console().Type(kShellProbe);
  ExitResult end = s.WaitExit(15);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 2);
  EXPECT_EQ(s.caller().All(), "") << "the door wrote to a serial port the drop file never named";
  EXPECT_EQ(s.console().All().find(kShellAnswer), std::string::npos);
  const std::string err = ReadFile(s.door_dir() + "/SPLBAY.ERR");
  EXPECT_NE(err.find("ERROR #  68 "), std::string::npos) << err;
  EXPECT_NE(s.Stderr().find("DOOR32.SYS line 2: \"-1\""), std::string::npos) << s.Stderr();
}

// The same BBS with FD: the caller is on standard input and output, as the BBS meant.
TEST(HostingMistakes, Door32WithoutASocketRunsWithFd) {
  SessionSetup setup = Door32WithoutSocketSetup();
  setup.fd_mode = true;
  setup.args = {"SPLBAY.DOR", "FD"};
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
}

// A BBS that runs doors on its pseudo-terminal but writes a DOOR.SYS naming COM1, with a door
// entry that leaves out FD: the door takes the port as the caller's line and the BBS's terminal,
// which is the caller's, as the sysop's console. The shell key must not give that caller a shell
// unless the sysop asked for the key.
TEST(HostingMistakes, ShellKeyOnTheConsoleNeedsTheSysopsSwitch) {
  for (const bool asked : {false, true}) {
    SessionSetup setup = DoorSysSetup();
    if (asked) setup.args.push_back("--sysop-shell");
    setup.env.push_back("SHELL=/bin/sh");
    DoorSession s(setup);
    ASSERT_TRUE(ReachMainMenu(s)) << asked;
    s.console().Type(kShellKey);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.console().Type(kShellProbe);
    const bool shell = s.console().WaitFor(kShellAnswer, asked ? 10 : 2);
    EXPECT_EQ(shell, asked) << (asked ? "the sysop's switch gave no shell" : "a shell without it");
    if (!asked) {
      EXPECT_NE(s.console().All().find("--sysop-shell"), std::string::npos)
          << "the sysop is not told why the key does nothing";
    } else {
      s.console().Type("exit\r");
    }
    s.caller().HangUp();
    ExitResult end = s.WaitExit(10);
    EXPECT_TRUE(end.exited) << asked;
  }
}

// A long screen to a caller who keeps the connection open but reads nothing: the door blocks on
// the caller, and the BBS's SIGTERM (or SIGHUP) must still end it within a second.
TEST(StalledCaller, StopFromTheBbsEndsTheDoorWithinASecond) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    BbsNode node;
    std::unique_ptr<Terminal> caller = ConnectRaw(node.port());
    ASSERT_TRUE(caller);
    int fd = node.Accept();
    for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) node.dir().Write(name, text);
    std::string menu = "\x1b[1;1f";
    for (int i = 0; i < 200000; ++i)
      menu += "TAPE VAULT MAIN MENU, A LINE OF A LONG SCREEN FILE\r\n";
    node.dir().Write("MainG", menu + "\x1a");
    node.dir().Write("DOOR32.SYS", Door32Sys(2, fd, 1));
    node.StartDoor({"SPLBAY.DOR"}, fd);
    ASSERT_TRUE(caller->ReadUntil(") to Continue "));
    caller->Type("\r");
    EXPECT_TRUE(caller->WaitFor("A LINE OF A LONG SCREEN FILE", 10));
    caller->PauseReading(true);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the door's sends back up
    ASSERT_TRUE(node.door().Running());
    const auto start = std::chrono::steady_clock::now();
    node.door().Signal(sig);
    ExitResult end = node.door().WaitExit(5);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ stalled  ] signal %d to exit: %.3f s\n", sig, took);
    EXPECT_TRUE(end.exited) << "signal " << sig;
    EXPECT_LT(took, 1.0) << "signal " << sig;
  }
}

// A caller name holding a window-title request (OSC 0), a clipboard write (OSC 52), a device
// request (DCS) and an 8-bit CSI reaches the sysop's terminal as text only.
TEST(HostileText, CallerNameReachesTheSysopsTerminalAsTextOnly) {
  std::vector<std::string> door_sys = StandardDoorSys();
  door_sys[9] =
      "EVIL\x1b]0;PWNED\x07\x1b]52;c;ZWNobyBoaQ==\x07\x1bP$q\x1b\\\x9b"
      "6nNAME SMITH";
  SessionSetup setup = DoorSysSetup(door_sys);
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("Z");  // no command: "Invalid Entry <first name>, Please try again."
  ASSERT_TRUE(s.caller().ReadUntil("Please try again."));
  s.caller().Type("\r");
  ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? "));
  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  const std::string local = s.console().All();
  for (const char* request : {"\x1b]", "\x1bP", "\x9b"})
    EXPECT_EQ(local.find(request), std::string::npos)
        << Escaped(request) << " reached the sysop's terminal: " << Escaped(local);
  EXPECT_NE(local.find("NAME"), std::string::npos) << "the name is not shown at all";
}

// A BBS that hands over the socket and sends the door's standard output to its log: the sysop's
// screen is drawn on a terminal only, so the log gets none of it.
TEST(HostingMistakes, StandardOutputToALogGetsNoSysopScreen) {
  BbsNode node;
  std::unique_ptr<Terminal> caller = ConnectRaw(node.port());
  ASSERT_TRUE(caller);
  const int fd = node.Accept();
  for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) node.dir().Write(name, text);
  node.dir().Write("DOOR32.SYS", Door32Sys(2, fd, 1));
  const std::string log = node.dir().Path("bbs.log");
  node.stdout_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(node.stdout_fd, 0);
  node.StartDoor({"SPLBAY.DOR"}, fd);
  ASSERT_TRUE(caller->ReadUntil(") to Continue "));
  caller->Type("\r");
  ASSERT_TRUE(caller->ReadUntil("> Menu Command? "));
  caller->Type("Q");
  ExitResult end = node.WaitExit(10);
  close(node.stdout_fd);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  EXPECT_EQ(ReadFile(log), "") << "the sysop's screen went to the BBS's log";
}

}  // namespace
}  // namespace splbay::e2e
