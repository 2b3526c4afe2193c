// Callers handed over the way today's BBS packages do it: a TCP socket named in DOOR32.SYS or on
// the command line (-H), reached with Debian's telnet client or a bare connection, and the BBS's
// own standard input and output (FD) with drop files that name no port.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

constexpr char kIac = '\xff';
const std::string kOpening = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The node's files, the caller connected, the door started on the accepted socket.
struct SocketSession {
  BbsNode node;
  int handle = -1;
  void Start(const std::string& drop_file, const std::string& drop_text,
             std::vector<std::string> extra_args = {}) {
    for (const auto& [name, text] : NodeFiles(drop_file)) node.dir().Write(name, text);
    node.dir().Write(drop_file, drop_text);
    std::vector<std::string> args = {"SPLBAY.DOR"};
    for (std::string& a : extra_args) args.push_back(a == "$fd" ? std::to_string(handle) : a);
    node.StartDoor(args, handle);
  }
};

testing::AssertionResult ToMenu(Terminal& caller) {
  if (auto r = caller.ReadUntil(") to Continue "); !r) return r;
  caller.Type("\r");
  return caller.ReadUntil("> Menu Command? ");
}

TEST(TelnetSession, RealTelnetClientGetsMenuSingleKeysAnsiAndOneFf) {
  if (!TelnetClient::Available() || !VtScreen::Available())
    GTEST_SKIP() << "needs /usr/bin/telnet and libvterm";
  SocketSession s;
  TelnetClient client(s.node.port());
  s.handle = s.node.Accept();
  ASSERT_GE(s.handle, 3);
  const std::string door32 = Door32Sys(2, s.handle, 0);  // the BBS believes in plain ASCII
  s.Start("DOOR32.SYS", door32);
  Terminal& screen = client.screen();

  std::string title;
  ASSERT_TRUE(screen.ReadUntil(") to Continue ", 10, &title));
  // The probe's answer went back without an Enter, so the door speaks ANSI after all.
  EXPECT_GE(screen.ProbesAnswered(), 1);
  EXPECT_NE(title.find("\x1b[23;"), std::string::npos) << Escaped(title);
  {
    VtScreen vt;
    client.Render(vt);
    std::string dump = vt.Dump();
    EXPECT_NE(dump.find("Spool Bay Version 4.3-CMS"), std::string::npos) << dump;
  }

  screen.Type("\r");
  std::string menu;
  ASSERT_TRUE(screen.ReadUntil("> Menu Command? ", 10, &menu));
  screen.Settle(0.3);
  // A UTF-8 terminal shows the lone 0xFF as one replacement character; a doubled one would be
  // two.
  VtScreen vt(25, 80, true);
  client.Render(vt);
  EXPECT_EQ(vt.Row(1), "TAPE VAULT MAIN MENU") << vt.Dump();
  EXPECT_EQ(vt.Row(2), "(F)ind (L)ocate (Q)uit \xef\xbf\xbd") << vt.Dump();
  // Doubled on the wire, one byte again on the caller's side.
  EXPECT_EQ(Count(screen.All(), std::string(1, kIac)), 1u) << Escaped(screen.All());
  EXPECT_EQ(vt.Row(23), "( 45 min. left ) > Menu Command?") << vt.Dump();

  screen.Type("q");  // one key, no Enter
  ExitResult end = s.node.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  screen.Settle(0.2, 2);
  EXPECT_NE(screen.All().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(s.node.dir().Read("DOOR32.SYS"), door32) << "DOOR32.SYS is never written back";
  EXPECT_FALSE(s.node.dir().Exists("SPLBAY.ERR"));
}

TEST(TelnetSession, ClosingTheTelnetClientEndsTheDoorAtOnce) {
  if (!TelnetClient::Available()) GTEST_SKIP() << "needs /usr/bin/telnet";
  SocketSession s;
  TelnetClient client(s.node.port());
  s.handle = s.node.Accept();
  ASSERT_GE(s.handle, 3);
  s.Start("DOOR32.SYS", Door32Sys(2, s.handle, 1));
  ASSERT_TRUE(ToMenu(client.screen()));
  client.Kill();
  ExitResult end = s.node.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0) << "a hang-up sets no exit code";
  EXPECT_LT(end.seconds, 0.2) << "the hang-up must be noticed at once";
  EXPECT_TRUE(s.node.console().WaitFor("Carrier lost ...", 2)) << Escaped(s.node.console().All());
}

TEST(TelnetSession, NegotiationIsOfferedOnceAndCommandsNeverReachTheMenu) {
  SocketSession s;
  std::unique_ptr<Terminal> caller = ConnectRaw(s.node.port());
  ASSERT_TRUE(caller);
  s.handle = s.node.Accept();
  ASSERT_GE(s.handle, 3);
  s.Start("DOOR32.SYS", Door32Sys(2, s.handle, 1));
  std::string first;
  ASSERT_TRUE(caller->ReadUntil(kOpening, 10, &first));
  EXPECT_EQ(first, kOpening) << "the offer comes before anything else";
  // The client agrees to the window size the door asked for, offers its terminal type, and agrees
  // to what the door offered.
  caller->Type(
      std::string("\xff\xfb\x1f\xff\xfb\x18\xff\xfd\x01\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 18));
  // The answer may come before or after the title (the door reads the client's bytes when it next
  // looks at the line), so it is waited for without consuming what the title needs.
  ASSERT_TRUE(caller->WaitFor("\xff\xfe\x18", 10)) << Escaped(caller->All());  // DONT TTYPE
  EXPECT_EQ(caller->All().find("\xff\xfe\x1f"), std::string::npos)
      << "NAWS was the door's own request";
  ASSERT_TRUE(ToMenu(*caller));
  std::string menu_part = caller->All();
  EXPECT_EQ(Count(menu_part, kOpening), 1u);
  EXPECT_NE(menu_part.find(MenuLine() + "\xff"), std::string::npos)
      << "0xFF goes out doubled: " << Escaped(menu_part);
  // A window-size report, a terminal type, a repeated offer, CR NUL: none of it is a key.
  caller->Type(std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9));
  caller->Type(
      std::string("\xff\xfa\x18\x00"
                  "ANSI\xff\xf0",
                  10));
  caller->Type("\xff\xfb\x1f\xff\xf1");
  caller->Settle(0.5);
  std::string after = caller->TakeAll();
  EXPECT_EQ(after.find("Invalid Entry"), std::string::npos) << Escaped(after);
  EXPECT_EQ(after.find("\xff\xfe"), std::string::npos) << "nothing refused again";
  EXPECT_TRUE(s.node.door().Running());
  caller->Type("q");
  EXPECT_EQ(s.node.WaitExit(10).code, 254);
}

TEST(TelnetSession, HandleOnTheCommandLineWithDoorSysThatNamesNoPort) {
  SocketSession s;
  std::unique_ptr<Terminal> caller = ConnectRaw(s.node.port());
  ASSERT_TRUE(caller);
  s.handle = s.node.Accept();
  ASSERT_GE(s.handle, 3);
  std::vector<std::string> door_sys = StandardDoorSys();
  door_sys[0] = "COM0:";  // a local session as far as the drop file goes
  s.Start("DOOR.SYS", JoinLines(door_sys), {"-H", "$fd"});
  ASSERT_TRUE(caller->ReadUntil(kOpening));
  ASSERT_TRUE(ToMenu(*caller));
  caller->Type("g");  // goodbye: the connection is closed, no modem strings
  ExitResult end = s.node.WaitExit(10);
  EXPECT_EQ(end.code, 62);
  EXPECT_LT(end.seconds, 2.0) << "no DTR waits on a socket";
  caller->Settle(0.2, 2);
  std::string all = caller->All();
  EXPECT_NE(all.find("Thanks for calling, John!"), std::string::npos) << Escaped(all);
  EXPECT_EQ(all.find("ATH"), std::string::npos) << Escaped(all);
  std::vector<std::string> written;
  ASSERT_TRUE(SplitCrLf(s.node.dir().Read("DOOR.SYS"), written));
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[0], "COM0:") << "the port stays what the drop file said";
}

TEST(TelnetSession, FdModeOnASocketSpeaksTelnet) {
  BbsNode node;
  std::unique_ptr<Terminal> caller = ConnectRaw(node.port());
  ASSERT_TRUE(caller);
  int fd = node.Accept();
  ASSERT_GE(fd, 0);
  for (const auto& [name, text] : NodeFiles("DOOR.SYS")) node.dir().Write(name, text);
  std::vector<std::string> door_sys = StandardDoorSys();
  door_sys[0] = "COM0:";
  node.dir().Write("DOOR.SYS", JoinLines(door_sys));
  node.StartDoorOnStdio({"SPLBAY.DOR", "FD"}, fd);
  std::string first;
  ASSERT_TRUE(caller->ReadUntil(kOpening, 10, &first));
  EXPECT_EQ(first, kOpening);
  ASSERT_TRUE(ToMenu(*caller));
  EXPECT_NE(caller->All().find(MenuLine() + "\xff"), std::string::npos) << Escaped(caller->All());
  caller->Type("q");
  EXPECT_EQ(node.WaitExit(10).code, 254);
}

TEST(TelnetSession, Door32HandleThatIsNoSocketIsAClearError) {
  SocketSession s;
  for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) s.node.dir().Write(name, text);
  s.node.dir().Write("DOOR32.SYS", Door32Sys(2, 0, 1));  // standard input: a terminal here
  s.node.StartDoor({"SPLBAY.DOR"}, -1);
  ExitResult end = s.node.WaitExit(15);
  EXPECT_TRUE(end.exited);
  ASSERT_TRUE(s.node.dir().Exists("SPLBAY.ERR"));
  EXPECT_NE(s.node.dir().Read("SPLBAY.ERR").find("68"), std::string::npos)
      << s.node.dir().Read("SPLBAY.ERR");
}

// FD mode: the BBS's standard input and output, with drop files written for a door without a
// port. The session is remote all the same.
struct FdCase {
  const char* name;
  const char* drop_file;
  std::string drop_text;
  const char* first_name;
};

class FdModeDropFiles : public ::testing::TestWithParam<FdCase> {};

std::string DorinfoWithPort(const std::string& port) {
  return JoinLines({"TAPE VAULT BBS", "ADA", "KEEPER", port, "38400 BAUD,N,8,1", " 0", "JANE",
                    "DOE", "SPRINGFIELD", "1", "20", "45"});
}

std::string DoorSysCom0() {
  std::vector<std::string> lines = StandardDoorSys();
  lines[0] = "COM0:";
  return JoinLines(lines);
}

// The caller on the door's standard input and output, described by the case's drop file.
SessionSetup FdSetup(const FdCase& c) {
  DoorConfig config;
  config.drop_file = c.drop_file;
  SessionSetup setup = DoorSysSetup(StandardDoorSys(), config);
  setup.files.erase("DOOR.SYS");
  setup.files[c.drop_file] = c.drop_text;
  setup.args = {"SPLBAY.DOR", "FD"};
  setup.fd_mode = true;
  return setup;
}

TEST_P(FdModeDropFiles, CallerOnStandardInputAndOutputIsRemote) {
  DoorSession s(FdSetup(GetParam()));
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_EQ(end.code, 254);
  EXPECT_NE(s.caller().All().find("Thank you for using"), std::string::npos);
}

TEST_P(FdModeDropFiles, HangUpOnStandardInputEndsAtOnce) {
  DoorSession s(FdSetup(GetParam()));
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().HangUp();
  s.caller_pty().CloseSlave();
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.seconds, 0.2) << "the hang-up must be noticed at once";
}

INSTANTIATE_TEST_SUITE_P(
    NoPort, FdModeDropFiles,
    ::testing::Values(FdCase{"DoorSysCom0", "DOOR.SYS", DoorSysCom0(), "John"},
                      FdCase{"DorinfoPort0", "DORINFO1.DEF", DorinfoWithPort("0"), "JANE"},
                      FdCase{"DorinfoCom0", "DORINFO1.DEF", DorinfoWithPort("COM0"), "JANE"}),
    [](const ::testing::TestParamInfo<FdCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace splbay::e2e
