// Sessions started from the other BBS drop files: the door reads each one, runs on the caller's
// line and writes the file back in its own format when the caller quits.
#include <chrono>
#include <cstdint>
#include <regex>
#include <thread>

#include "tests/e2e/door_harness.h"
#include "tests/e2e/pcboard_files.h"

namespace splbay::e2e {
namespace {

SessionSetup SetupFor(const std::string& drop_file) {
  DoorConfig config;
  config.drop_file = drop_file;
  SessionSetup setup = DoorSysSetup(StandardDoorSys(), config);
  setup.files.erase("DOOR.SYS");
  return setup;
}

// Runs a session from the title to Q; returns what the caller saw at the menu.
std::string QuitFromTheMenu(DoorSession& s) {
  std::string menu;
  EXPECT_TRUE(s.caller().ReadUntil(" to Continue "));
  s.caller().Type("\r");
  EXPECT_TRUE(s.caller().ReadUntil("> Menu Command? ", 10, &menu));
  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  return menu;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  EXPECT_TRUE(SplitCrLf(text, lines)) << Escaped(text);
  return lines;
}

// A BBS of today writes numbers no 16-bit field holds and leaves line 33 empty in a 52-line
// DOOR.SYS. The session runs, and every line comes back as the BBS wrote it but the door's own.
TEST(DropFileSession, DoorSysNumbersBeyondTheirFieldsAndAnEmptyLine33) {
  struct Case {
    const char* what;
    size_t line;        // from 1
    const char* value;  // beyond its field
    bool warned;        // the door works with it: a warning in SPLBAY.ERR
  } cases[] = {
      {"line 33 empty, every number in range", 46, "99", false},
      {"maximum daily files (carried)", 46, "32768", false},
      {"uploads (carried)", 28, "99999999999", false},
      {"daily kilobyte limit (used)", 31, "3000000000", true},
      {"security level (used)", 15, "-2147483649", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> door_sys = StandardDoorSys();
    door_sys[32] = "";  // main directory
    door_sys[c.line - 1] = c.value;
    DoorSession s(DoorSysSetup(door_sys));
    QuitFromTheMenu(s);
    std::vector<std::string> got = Lines(s.dir().Read("DOOR.SYS"));
    ASSERT_EQ(got.size(), 52u) << "lines 34 to 52 stay";
    EXPECT_EQ(got[c.line - 1], c.value);
    for (size_t i = 32; i < 52; ++i) EXPECT_EQ(got[i], door_sys[i]) << "DOOR.SYS line " << i + 1;
    const bool err = s.dir().Exists("SPLBAY.ERR");
    EXPECT_EQ(err, c.warned);
    if (err) {
      const std::string log = s.dir().Read("SPLBAY.ERR");
      EXPECT_NE(log.find("WARNING"), std::string::npos) << log;
      EXPECT_NE(log.find(std::string("line ") + std::to_string(c.line) + ": \"" + c.value),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    }
  }
}

TEST(DropFileSession, DorinfoDefIsReadAndWrittenBack) {
  WaitForSteadyMinute(10);  // the minutes figures below are exact
  std::vector<std::string> dorinfo = {"  Tape Vault BBS  ",
                                      "Ada",
                                      "Keeper",
                                      "COM1",
                                      "38400 BAUD,N,8,1",
                                      "0",
                                      "MARY",
                                      "JONES",
                                      "Shelbyville",
                                      "1",
                                      "50",
                                      "45",
                                      "-1"};
  SessionSetup setup = SetupFor("DORINFO1.DEF");
  setup.files["DORINFO1.DEF"] = JoinLines(dorinfo);
  int start_minute = MinuteOfDay();
  DoorSession s(setup);
  std::string menu = QuitFromTheMenu(s);
  EXPECT_NE(menu.find("\x1b[1;31;40m 45\x1b[0m"), std::string::npos) << Escaped(menu);
  int elapsed = MinutesBetween(start_minute, MinuteOfDay());

  std::vector<std::string> got = Lines(s.dir().Read("DORINFO1.DEF"));
  ASSERT_EQ(got.size(), 13u);
  std::vector<std::string> want = dorinfo;
  want[0] = "Tape Vault BBS";
  want[10] = " 50";  // numbers with their sign position
  want[11] = " " + std::to_string(45 - elapsed);
  EXPECT_EQ(got, want);
}

TEST(DropFileSession, CallinfoBbsIsReadAndWrittenBack) {
  WaitForSteadyMinute(10);  // the minutes figures below are exact
  int now = MinuteOfDay();
  std::vector<std::string> callinfo = {
      "Bob Brown",                  // 1 name
      "3",                          // 2 speed code: 9600
      "Capital City",               // 3
      "80",                         // 4 security
      "30",                         // 5 minutes left
      "COLOR",                      // 6
      "SECRET",                     // 7 password
      "12",                         // 8 user record
      "0",                          // 9 minutes used
      "carried ten",                // 10
      HhMm(now - 5) + " 12-12-93",  // 11 logon time and more
      "1,2",                        // 12 conferences
      "2",                          // 13 files today
      "1000",                       // 14 daily K limit
      "10",                         // 15 daily K used
      "0",                          // 16
      "555-1234",                   // 17
      "12/25/93 10:15",             // 18 last call
      "N",                          // 19 expert
      "Z",                          // 20 protocol
      "12-01-93",                   // 21 last scan
      "42",                         // 22 times on
      "24",                         // 23 page length
      "carried 24",                 // 24
      "7",                          // 25 uploads
      "8",                          // 26 downloads
      "carried 27",                 // 27
      "REMOTE",                     // 28
      "COM1",                       // 29
      "01-01-60",                   // 30 birth date
      "38400",                      // 31 DTE rate
      "carried 32",                 // 32
      "MNP5",                       // 33 error correction
      "carried 34",                 // 34
      "3",                          // 35 node
      "carried 36",                 // 36
  };
  SessionSetup setup = SetupFor("CALLINFO.BBS");
  setup.files["CALLINFO.BBS"] = JoinLines(callinfo);
  int start_minute = MinuteOfDay();
  DoorSession s(setup);
  std::string menu = QuitFromTheMenu(s);
  EXPECT_NE(menu.find("\x1b[1;31;40m 30\x1b[0m"), std::string::npos) << Escaped(menu);
  int elapsed = MinutesBetween(start_minute, MinuteOfDay());

  std::vector<std::string> got = Lines(s.dir().Read("CALLINFO.BBS"));
  ASSERT_EQ(got.size(), 36u);
  std::vector<std::string> want = callinfo;
  // Minutes left and minutes used are the door's figures at the end.
  int left = std::atoi(got[4].c_str());
  EXPECT_GE(left, 30 - elapsed);
  EXPECT_LE(left, 30);
  want[4] = std::to_string(left);
  int used = std::atoi(got[8].c_str());
  EXPECT_GE(used, 5);
  EXPECT_LE(used, 5 + elapsed + 1);
  want[8] = std::to_string(used);
  EXPECT_EQ(got, want);
}

// ---- PCBoard ------------------------------------------------------------------------------------

TEST(DropFileSession, PcboardSysAndUsersFileAreReadAndWrittenBack) {
  WaitForSteadyMinute(10);  // the minutes figures below are exact
  int logon = MinuteOfDay() - 3;
  PcboardFiles files = MakePcboardFiles(((logon % 1440) + 1440) % 1440);
  SessionSetup setup = SetupFor("PCBOARD.SYS");
  setup.files["PCBOARD.SYS"] = files.pcboard_sys;
  setup.files["PCBOARD.DAT"] = files.pcboard_dat;
  setup.files["USERS"] = files.users;
  int start_minute = MinuteOfDay();
  DoorSession s(setup);
  ASSERT_TRUE(s.caller().ReadUntil(" to Continue "));
  s.caller().Type("\r");
  std::string menu;
  ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? ", 10, &menu));
  EXPECT_NE(menu.find("\x1b[1;31;40m 50\x1b[0m"), std::string::npos) << Escaped(menu);
  // The sysop raises the caller's level by one (Right arrow); the users file must get it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  s.console().Type("\x1b[C");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  s.caller().Type("x");
  ASSERT_TRUE(s.caller().ReadUntil("Invalid Entry CAROL, Please try again."));
  ASSERT_TRUE(s.caller().ReadUntil(" to Continue "));
  s.caller().Type("\r");
  ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? "));
  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  int elapsed = MinutesBetween(start_minute, MinuteOfDay());

  std::string sys = s.dir().Read("PCBOARD.SYS");
  ASSERT_EQ(sys.size(), 128u);
  int used = ReadInt16(sys, 54);
  int left = ReadInt16(sys, 109);
  EXPECT_GE(used, 3);
  EXPECT_LE(used, 4 + elapsed);
  EXPECT_GE(left, 50 - elapsed);
  EXPECT_LE(left, 50);
  std::string want_sys = files.pcboard_sys;
  Put(want_sys, 54, Int16(used));
  Put(want_sys, 109, Int16(left));
  EXPECT_EQ(Escaped(sys), Escaped(want_sys)) << "only the minutes may change";

  std::string users = s.dir().Read("USERS");
  std::string want_users = files.users;
  want_users[400 + 107] = '\x3d';  // level 61
  EXPECT_EQ(Escaped(users), Escaped(want_users)) << "only the level may change";
  EXPECT_FALSE(s.dir().Exists("CALLER2")) << "no caller log entry unless the call ends";
}

TEST(DropFileSession, PcboardGoodbyeBlanksTheNodeRecordAndLogsTheCall) {
  int logon = ((MinuteOfDay() - 3) % 1440 + 1440) % 1440;
  PcboardFiles files = MakePcboardFiles(logon);
  SessionSetup setup = SetupFor("PCBOARD.SYS");
  setup.files["PCBOARD.SYS"] = files.pcboard_sys;
  setup.files["PCBOARD.DAT"] = files.pcboard_dat;
  setup.files["USERS"] = files.users;
  setup.files["CALLER2"] = std::string(62, '=') + "\r\n";  // one earlier record
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("G");
  ASSERT_TRUE(s.caller().ReadUntil("Thanks for calling, CAROL!"));
  ASSERT_TRUE(s.caller().ReadUntil("ATH1\r\n", 12));
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 62);

  std::string want_sys = "-1 0 0 0 " + std::string(119, ' ');
  EXPECT_EQ(Escaped(s.dir().Read("PCBOARD.SYS")), Escaped(want_sys));
  EXPECT_EQ(Escaped(s.dir().Read("USERS")), Escaped(files.users)) << "nothing changed for the user";

  std::string log = s.dir().Read("CALLER2");
  ASSERT_EQ(log.size(), 5u * 64) << Escaped(log);
  std::vector<std::string> records;
  for (size_t at = 0; at < log.size(); at += 64) {
    EXPECT_EQ(log.substr(at + 62, 2), "\r\n");
    records.push_back(log.substr(at, 62));
  }
  EXPECT_EQ(records[0], std::string(62, '='));
  EXPECT_EQ(records[1], Pad("      Logged off from (Spool Bay 4.3-CMS)", 62));
  EXPECT_TRUE(records[2] == Pad("      Minutes Used: 3", 62) ||
              records[2] == Pad("      Minutes Used: 4", 62))
      << records[2];
  std::smatch m;
  EXPECT_TRUE(std::regex_match(records[3], m,
                               std::regex("\\d\\d-\\d\\d-\\d\\d \\(\\d\\d:\\d\\d\\) \\(2\\) "
                                          "CAROL DANVERS Off Normally *")))
      << records[3];
  EXPECT_EQ(records[4], std::string(62, '*'));
}

}  // namespace
}  // namespace splbay::e2e
