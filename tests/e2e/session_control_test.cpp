// The session kit's controls seen from both ends: the time limit, a caller lost mid-output, and
// the sysop's keys on the console (chat, throw-out, time changes).
#include <chrono>
#include <thread>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

// Keys as the sysop's terminal sends them.
constexpr char kF8[] = "\x1b[19~";
constexpr char kF10[] = "\x1b[21~";
constexpr char kUp[] = "\x1b[A";
constexpr char kDown[] = "\x1b[B";

void Pause(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The sysop's Esc on its own: the door waits a moment for the rest of a key sequence first.
void TypeLoneEscape(Terminal& console) {
  // The pause after Esc gives the door time to decide it is a lone key and not the start of a
  // sequence.
  Pause(0.2);
  console.Type("\x1b");
  Pause(0.3);
}

TEST(SessionControl, OneMinuteLeftEndsAtTheFirstPrompt) {
  std::vector<std::string> door_sys = StandardDoorSys();
  // This line of the DOOR.SYS file gives the single minute that the test's name refers to.
  door_sys[18] = "1";
  DoorSession s(DoorSysSetup(door_sys));
  std::string said;
  ASSERT_TRUE(s.caller().ReadUntil("Sorry, but your time has expired!\x1b[0m\x07\r\n", 10, &said));
  // Centred (column 23 for 33 characters), bright red, with the bell, right after the title.
  EXPECT_NE(said.find(";23f\x1b[1;31;40mSorry, but your time has expired!"), std::string::npos)
      << Escaped(said);
  // The title is already sent before the expiry notice.
  EXPECT_NE(said.find("Spool Bay Version 4.3-CMS"), std::string::npos);
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0) << "the time limit sets no exit code";
  s.caller().Settle(0.2, 2);
  std::string rest = s.caller().TakeAll();
  EXPECT_NE(rest.find("Thank you for using "), std::string::npos) << Escaped(rest);
  EXPECT_EQ(rest.find("Menu Command?"), std::string::npos) << "the menu never came";
  EXPECT_EQ(said.find("Menu Command?"), std::string::npos) << "the menu never came";
  // The file is written back with 0 minutes left out of 1.
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys, 0, 1);
}

TEST(SessionControl, CallerHangingUpDuringALongScreenFileEndsTheDoorPromptly) {
  std::vector<std::string> door_sys = StandardDoorSys();
  SessionSetup setup = DoorSysSetup(door_sys);
  std::string big;
  // At about 60 bytes a line, this takes several thousand lines, enough to outlast the terminal's
  // buffer once reading stops.
  for (int i = 0; big.size() < 400000; ++i)
    big += "Volume " + std::to_string(i) + " holds the nightly backup of the file area.\r\n";
  setup.files["MainG"] = big + "\x1a";
  int start_minute = MinuteOfDay();
  DoorSession s(setup);
  ASSERT_TRUE(s.caller().ReadUntil(" to Continue "));
  // A stalled line: the door's output backs up while it sends the long menu screen.
  s.caller().PauseReading(true);
  s.caller().Type("\r");
  Pause(1.5);
  // A running door shows that it is blocked mid-send when the hang-up comes.
  ASSERT_TRUE(s.door().Running()) << "the door should still be sending";
  // Overwriting DOOR.SYS shows that the door writes it again on the hang-up path, rather than
  // leaving the old file.
  s.dir().Write("DOOR.SYS", "stale");
  s.caller().HangUp();
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.seconds, 2.0) << "a hang-up in the middle of output must end the door at once";
  EXPECT_EQ(s.caller().All().find("Menu Command?"), std::string::npos)
      << "the screen file should not have finished";
  // Minutes left are 60 minus the minutes the session took, taken from the clock at start and at
  // the end.
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys,
                           60 - MinutesBetween(start_minute, MinuteOfDay()), 60);
}

TEST(SessionControl, SysopChatBothSidesTypeAndEscEndsIt) {
  if (!VtScreen::Available()) GTEST_SKIP() << "built without libvterm";
  WaitForSteadyMinute(12);  // the minutes figures below are exact
  std::vector<std::string> door_sys = StandardDoorSys();
  int start_minute = MinuteOfDay();
  DoorSession s(DoorSysSetup(door_sys));
  Terminal& caller = s.caller();
  Terminal& console = s.console();
  ASSERT_TRUE(ReachMainMenu(s));
  caller.Settle(0.3);

  console.Type(kF10);
  std::string opened;
  ASSERT_TRUE(caller.ReadUntil("Sysop CHAT active at ", 10, &opened));
  // The chat header is checked only after a clear screen has been sent.
  EXPECT_NE(opened.find("\x1b[2J"), std::string::npos) << "the chat starts on a clear screen";
  ASSERT_TRUE(caller.ReadUntil("\r\n"));

  caller.Type("hello");
  // The 'o' of "hello" is its fifth character, so it echoes at row 3, column 5, in bright green.
  ASSERT_TRUE(caller.ReadUntil("\x1b[3;5f\x1b[1;32;40mo\x1b[0m")) << "the caller's echo";
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("\r\n"));
  console.Type("hi there");
  // The 'e' of "hi there" is its eighth character, at row 4, column 8, in the same colour as the
  // caller's text.
  ASSERT_TRUE(caller.ReadUntil("\x1b[4;8f\x1b[1;32;40me\x1b[0m")) << "the sysop's words";
  console.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("\r\n"));
  caller.Settle(0.3);
  console.Settle(0.3);

  VtScreen remote;
  remote.Feed(caller.All());
  std::string header = remote.Row(1);
  EXPECT_EQ(header.substr(0, 21), "Sysop CHAT active at ") << remote.Dump();
  // 26 characters: the 21 of the label plus five more after it.
  EXPECT_EQ(header.size(), 26u) << remote.Dump();
  EXPECT_EQ(remote.Row(3), "hello") << remote.Dump();
  EXPECT_EQ(remote.Row(4), "hi there") << remote.Dump();
  EXPECT_EQ(remote.At(3, 1).fg, 10);
  EXPECT_EQ(remote.At(4, 1).fg, 10);
  // The console is rendered as UTF-8 on 80x25, the same size as the caller's screen.
  VtScreen local(25, 80, true);
  local.Feed(console.All());
  EXPECT_EQ(local.Row(3), "hello") << local.Dump();
  EXPECT_EQ(local.Row(4), "hi there") << local.Dump();
  EXPECT_NE(local.Row(24).find("John Smith"), std::string::npos) << "status line stays";

  // A lone Esc ends the chat, while any longer Esc sequence is treated as a key.
  TypeLoneEscape(console);
  ASSERT_TRUE(caller.ReadUntil("Sysop CHAT ended at "));
  ASSERT_TRUE(caller.ReadUntil(") to Continue "));
  caller.Type("\r");
  // The screen from before the chat comes back and the menu prompt takes keys again.
  ASSERT_TRUE(caller.ReadUntil("Menu Command?"));
  caller.Settle(0.5);
  VtScreen back;
  back.Feed(caller.All());
  EXPECT_EQ(back.Row(1), "TAPE VAULT MAIN MENU") << back.Dump();
  EXPECT_EQ(back.Row(23), "( 60 min. left ) > Menu Command?") << back.Dump();
  // An empty row 3 shows that the chat text is gone from the restored screen.
  EXPECT_EQ(back.Row(3), "") << back.Dump();

  caller.Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  // Q ends the door with 254, unlike the 0 of a time-out or a throw-out.
  EXPECT_EQ(end.code, 254);
  // The chat did not cost the caller any time.
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys,
                           60 - MinutesBetween(start_minute, MinuteOfDay()), 60);
}

TEST(SessionControl, F8SendsTheCallerBackToTheBbsWithTheGoodbyeTexts) {
  std::vector<std::string> door_sys = StandardDoorSys();
  int start_minute = MinuteOfDay();
  DoorSession s(DoorSysSetup(door_sys));
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Settle(0.3);
  s.console().Type(kF8);
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0) << "the sysop's throw-out sets no exit code";
  s.caller().Settle(0.2, 2);
  std::string said = s.caller().TakeAll();
  EXPECT_NE(said.find("\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40mSpool Bay 4.3-CMS"),
            std::string::npos)
      << Escaped(said);
  EXPECT_NE(said.find("Please wait while \x1b[0m\x1b[1;35;40mTape Vault BBS"), std::string::npos)
      << Escaped(said);
  // The modem hang-up command never appears in the caller's stream.
  EXPECT_EQ(said.find("ATH1"), std::string::npos) << "no hang-up: the caller goes back to the BBS";
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys,
                           60 - MinutesBetween(start_minute, MinuteOfDay()), 60);
}

TEST(SessionControl, ArrowKeysChangeTheMinutesLeftEverywhere) {
  WaitForSteadyMinute(12);  // the minutes figures below are exact
  std::vector<std::string> door_sys = StandardDoorSys();
  int start_minute = MinuteOfDay();
  DoorSession s(DoorSysSetup(door_sys));
  Terminal& caller = s.caller();
  Terminal& console = s.console();
  ASSERT_TRUE(ReachMainMenu(s));
  caller.Settle(0.3);
  console.Settle(0.3);
  std::string before = caller.All();

  // Up twice gives ten minutes, Down takes five back.
  for (const char* key : {kUp, kUp, kDown}) {
    console.Type(key);
    Pause(0.3);
  }
  console.Settle(0.3);
  if (VtScreen::Available()) {
    VtScreen local(25, 80, true);
    local.Feed(console.All());
    // substr(70, 3) is columns 71 to 73 of the status row, where the minutes figure sits.
    EXPECT_EQ(local.Row(25).substr(70, 3), " 65") << local.Dump();
  }
  caller.Settle(0.3);
  // The caller's stream must be unchanged byte for byte after the sysop's keys.
  EXPECT_EQ(caller.All(), before) << "the sysop's keys show nothing to the caller";

  // The next menu shows the new figure.
  caller.Type("x");
  ASSERT_TRUE(caller.ReadUntil("Invalid Entry John, Please try again."));
  ASSERT_TRUE(caller.ReadUntil(") to Continue "));
  caller.Type("\r");
  std::string menu;
  ASSERT_TRUE(caller.ReadUntil("Menu Command? ", 10, &menu));
  EXPECT_NE(menu.find("\x1b[1;31;40m 65\x1b[0m\x1b[1;33;40m min. left ) > Menu Command? "),
            std::string::npos)
      << Escaped(menu);
  caller.Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
  // Both the limit and the minutes left are 65 now, less the minutes the session took.
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys,
                           65 - MinutesBetween(start_minute, MinuteOfDay()), 65);
}

}  // namespace
}  // namespace splbay::e2e
