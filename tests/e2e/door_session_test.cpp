// Whole door sessions over real pseudo-terminals: the caller on a pty as COM1, the sysop's console
// on a second pty (or a pipe for a scripted local session).
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

// Lets a test take the default drop file with no arguments, or pass its own edited copy.
SessionSetup StandardSetup(const std::vector<std::string>& door_sys = StandardDoorSys()) {
  return DoorSysSetup(door_sys);
}

TEST(DoorSession, DoorSysCallerSeesTitleAndMenuThenQuitsWith254) {
  WaitForSteadyMinute(10);  // the minutes figures below are exact
  std::vector<std::string> door_sys = StandardDoorSys();
  door_sys[10] = "  Springfield  ";  // read trimmed, written back trimmed
  // The start minute is read before the session exists, so elapsed covers the whole run.
  int start_minute = MinuteOfDay();
  DoorSession s(StandardSetup(door_sys));
  Terminal& caller = s.caller();

  // The ANSI probe opens the conversation: a blank and the cursor-position request.
  ASSERT_TRUE(caller.ReadUntil("\x1b[6n"));
  // The first five bytes are a blank and the cursor-position request, before anything else is
  // sent.
  EXPECT_EQ(caller.All().substr(0, 5), " \x1b[6n");

  std::string title;
  // title collects everything up to the end of the pause prompt.
  ASSERT_TRUE(caller.ReadUntil(") to Continue \x1b[0m", 10, &title));
  // answer_probe defaults to true, so exactly one reply was sent.
  EXPECT_EQ(caller.ProbesAnswered(), 1);
  const std::string title_line =
      "\x1b[7;27f\x1b[1;31;40mSpool Bay Version 4.3-CMS\x1b[0m\r\n"
      "\x1b[8;20f\x1b[1;37;40mFor Colorado Memory Systems Tape Drives\x1b[0m\r\n";
  const std::string pause =
      "\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
      "\x1b[1;31;40m) to Continue \x1b[0m";
  size_t clear_at = title.find("\x1b[1;37;40m\x1b[2J");
  size_t title_at = title.find(title_line);
  EXPECT_NE(clear_at, std::string::npos) << Escaped(title);
  ASSERT_NE(title_at, std::string::npos) << Escaped(title);
  // The screen clear must come before the title lines.
  EXPECT_LT(clear_at, title_at);
  // The pause prompt must be the last thing in the title output.
  EXPECT_EQ(title.substr(title.size() - pause.size()), pause) << Escaped(title);

  caller.Type("\r");
  std::string menu;
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? \x1b[0m", 10, &menu));
  EXPECT_NE(menu.find(MainScreenSent()), std::string::npos) << Escaped(menu);
  // The \x1a that ends a screen file must be stripped, not sent.
  EXPECT_EQ(menu.find("\x1a"), std::string::npos) << "the end-of-file mark went out";
  const std::string prompt =
      "\x1b[23;1f\x1b[1;33;40m(\x1b[0m\x1b[1;31;40m 60\x1b[0m"
      "\x1b[1;33;40m min. left ) > Menu Command? \x1b[0m";
  EXPECT_EQ(menu.substr(menu.size() - prompt.size()), prompt) << Escaped(menu);
  // The cursor then waits on row 22, right after where the prompt's text ended.
  ASSERT_TRUE(caller.WaitFor("\x1b[22;34f\x1b[0;30;40m\x1b[0m", 10));
  // After the two cursor placements, the settle window shows nothing more arriving while the door
  // waits.
  caller.Settle(0.3);
  EXPECT_EQ(caller.TakeAll(), "\x1b[22;34f\x1b[1;31;40m\x1b[0m\x1b[22;34f\x1b[0;30;40m\x1b[0m");

  // These checks render the whole transcript; they are skipped when no emulator is built in.
  if (VtScreen::Available()) {
    VtScreen screen;
    screen.Feed(caller.All());
    EXPECT_EQ(screen.Row(23), "( 60 min. left ) > Menu Command?") << screen.Dump();
    EXPECT_EQ(screen.Row(1), "TAPE VAULT MAIN MENU") << screen.Dump();
    EXPECT_EQ(screen.Row(2), "(F)ind (L)ocate (Q)uit") << screen.Dump();
    EXPECT_EQ(screen.Row(24), "");
    EXPECT_EQ(screen.Row(25), "");
    // Column 18 is '>': "( 60 min. left ) " takes 17 cells.
    EXPECT_EQ(screen.At(23, 1).fg, 14);   // "(" yellow
    EXPECT_EQ(screen.At(23, 3).fg, 12);   // "60" bright red
    EXPECT_EQ(screen.At(23, 18).fg, 14);  // ">" yellow
    EXPECT_EQ(screen.At(23, 18).bg, 0);
  }

  caller.Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  // Read after the exit, so the elapsed minutes cover the whole session.
  int end_minute = MinuteOfDay();
  caller.Settle(0.2, 2);
  std::string goodbye = caller.TakeAll();
  EXPECT_NE(goodbye.find("\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40mSpool Bay 4.3-CMS"),
            std::string::npos)
      << Escaped(goodbye);
  EXPECT_NE(goodbye.find("\x1b[1;36;40mPlease wait while \x1b[0m\x1b[1;35;40mTape Vault BBS\x1b[0m"
                         "\x1b[1;36;40m reloads.\x1b[0m"),
            std::string::npos)
      << Escaped(goodbye);
  EXPECT_EQ(goodbye.find("ATH1"), std::string::npos) << "Q must not hang the modem up";
  termios console_modes{};
  // The console pty's line modes are read after the door ends: canonical input and echo must both
  // be on again.
  ASSERT_EQ(tcgetattr(s.console_pty().slave, &console_modes), 0);
  EXPECT_EQ(console_modes.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO))
      << "the sysop's terminal must get its modes back";

  // For example, a start at minute 600 and an end at minute 601 give elapsed 1, so 59 minutes left
  // is expected in DOOR.SYS.
  int elapsed = MinutesBetween(start_minute, end_minute);
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys, 60 - elapsed, 60);
}

TEST(DoorSession, GoodbyeEndsTheCallWith62AndHangsTheModemUp) {
  std::vector<std::string> door_sys = StandardDoorSys();
  // The logon time goes into entry 43 as hours and minutes, seven minutes before now.
  int logon = MinuteOfDay() - 7;  // the caller logged on seven minutes ago
  door_sys[43] = HhMm(logon);
  int start_minute = MinuteOfDay();
  DoorSession s(StandardSetup(door_sys));
  ASSERT_TRUE(ReachMainMenu(s));
  // Timing starts at the key press, so total below includes every delay until the door exits.
  auto pressed = std::chrono::steady_clock::now();
  s.caller().Type("g");
  std::string said;
  ASSERT_TRUE(s.caller().ReadUntil("Thanks for calling, John!\x1b[0m\r\n", 10, &said));
  auto thanked = std::chrono::steady_clock::now();
  EXPECT_EQ(said.find("Thank you for using"), std::string::npos) << "G says no door goodbye";
  // Either 7 or 8 passes, because a minute boundary may fall between logon and the goodbye.
  EXPECT_TRUE(said.find("\x1b[1;36;40mMinutes Used: 7\x1b[0m\r\n") != std::string::npos ||
              said.find("\x1b[1;36;40mMinutes Used: 8\x1b[0m\r\n") != std::string::npos)
      << Escaped(said);
  EXPECT_NE(said.find("\x1b[1;32;40mThanks for calling, John!"), std::string::npos);

  std::string rest;
  ASSERT_TRUE(s.caller().ReadUntil("ATH1\r\n", 12, &rest));
  double to_ath = std::chrono::duration<double>(std::chrono::steady_clock::now() - thanked).count();
  // rest must hold exactly the modem command line, with nothing between it and the thanks.
  EXPECT_EQ(rest, "ATH1\r\n") << "nothing else between the thanks and the modem command";
  // Two seconds before dropping DTR, two with it down, two after raising it again.
  EXPECT_GE(to_ath, 5.5);
  ExitResult end = s.WaitExit(10);
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 62);
  // The whole G sequence must take at least 7.5 seconds and less than 15.
  EXPECT_GE(total, 7.5);
  EXPECT_LT(total, 15);
  s.caller().Settle(0.2, 1);
  EXPECT_EQ(s.caller().TakeAll(), "") << "nothing after the modem command";
  int elapsed = MinutesBetween(start_minute, MinuteOfDay());
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys, 60 - elapsed, 60);
}

TEST(DoorSession, CallerWithoutAnsiGetsPlainTextOnly) {
  WaitForSteadyMinute(10);  // the minutes figure below is exact
  std::vector<std::string> door_sys = StandardDoorSys();
  door_sys[19] = "NG";  // no colour either
  SessionSetup setup = DoorSysSetup(door_sys);
  // The plain screen "Main" stands in for "MainG" and still ends with \x1a.
  setup.files.erase("MainG");
  setup.files["Main"] = "TAPE VAULT MAIN MENU\r\n\x1a";
  // No probe reply, together with the drop file's "NG", must leave the probe as the only escape
  // sequence sent.
  setup.answer_probe = false;
  DoorSession s(setup);
  Terminal& caller = s.caller();
  std::string title;
  ASSERT_TRUE(caller.ReadUntil(" Press (ENTER) to Continue \r\n", 10, &title));
  EXPECT_EQ(title.substr(0, 5), " \x1b[6n");
  // The search starts after the probe, so any ESC later in the title fails.
  EXPECT_EQ(title.find('\x1b', 5), std::string::npos) << Escaped(title);
  // No cursor positioning: the pause line is indented by hand.
  EXPECT_NE(title.find("Spool Bay Version 4.3-CMS\r\nFor Colorado Memory Systems Tape Drives\r\n" +
                       std::string(27, ' ') + " Press (ENTER) to Continue \r\n"),
            std::string::npos)
      << Escaped(title);
  caller.Type("\r");
  std::string menu;
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? ", 10, &menu));
  EXPECT_EQ(menu.find('\x1b'), std::string::npos) << Escaped(menu);
  // The form feed stands in for the escape sequence that clears the screen.
  EXPECT_NE(menu.find("\x0c"), std::string::npos) << "a form feed clears the screen";
  EXPECT_NE(menu.find("TAPE VAULT MAIN MENU\r\n( 60 min. left ) > Menu Command? "),
            std::string::npos)
      << Escaped(menu);
  caller.Type("q");
  ExitResult end = s.WaitExit(10);
  EXPECT_EQ(end.code, 254);
  std::string goodbye = caller.TakeAll();
  EXPECT_EQ(goodbye.find('\x1b'), std::string::npos) << Escaped(goodbye);
  // Centred by hand: (80 - 37) / 2 = 21.5 and (80 - 41) / 2 = 19.5, halves to the even side.
  EXPECT_NE(
      goodbye.find("\r\n" + std::string(22, ' ') + "Thank you for using Spool Bay 4.3-CMS\r\n"),
      std::string::npos)
      << Escaped(goodbye);
  EXPECT_NE(goodbye.find("\r\n" + std::string(20, ' ') +
                         "Please wait while Tape Vault BBS reloads. \r\n"),
            std::string::npos)
      << Escaped(goodbye);
}

TEST(DoorSession, ScriptedLocalSessionReadsSplbayCfgAndReturnsToDos) {
  WaitForSteadyMinute(5);  // the minutes figures below are exact
  SessionSetup setup;
  // There is no caller line; the door reads the console from a pipe and writes back to it.
  setup.caller_line = false;
  setup.console = SessionSetup::Console::kPipe;
  setup.args = {"/LOCAL"};
  DoorConfig config;
  // Any text will do here, because a local session never opens the drop file.
  config.drop_file = "(not read in a local session)";
  setup.files["SPLBAY.CFG"] = config.Text();
  setup.files["TAPELIST.LST"] = MinimalCatalogue();
  setup.files["MainG"] = MainScreenFile();
  DoorSession s(setup);
  Terminal& console = s.console();
  ASSERT_TRUE(console.ReadUntil("Spool Bay Version 4.3-CMS"));
  ASSERT_TRUE(console.ReadUntil("to Continue "));
  // A pipe has no line discipline, so the door receives exactly "\n", where a pty caller sends
  // "\r".
  console.Type("\n");
  std::string menu;
  ASSERT_TRUE(console.ReadUntil("Menu Command? ", 10, &menu));
  EXPECT_NE(menu.find("TAPE VAULT MAIN MENU"), std::string::npos) << Escaped(menu);
  // The local session's minutes figure replaces the drop file's 60.
  EXPECT_NE(menu.find(" 999"), std::string::npos) << "a local session has 999 minutes";
  console.Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  console.Settle(0.2, 2);
  std::string out = console.TakeAll();
  EXPECT_NE(out.find("Returning you to DOS"), std::string::npos) << Escaped(out);
  EXPECT_EQ(out.find("Thank you for using"), std::string::npos) << Escaped(out);
  EXPECT_FALSE(s.dir().Exists("DOOR.SYS")) << "a local session writes no drop file";
}

// CONFIG LOCAL: the sysop tries a board's own configuration at the keyboard. The drop file it
// names is not there (no caller ever came), there is no SPLBAY.CFG, and the catalogue lives in
// the folder that CONFIG's line 10 names: only CONFIG's door lines can have found it.
TEST(DoorSession, ConfigLocalIsALocalSessionOnTheConfigurationsDoorLines) {
  SessionSetup setup;
  setup.caller_line = false;
  setup.console = SessionSetup::Console::kPipe;
  // No SPLBAY.CFG is written: the second argument makes the door read its settings from
  // SPLBAY.DOR.
  setup.args = {"SPLBAY.DOR", "LOCAL"};
  DoorConfig config;
  // The catalogue and the screen are placed only under tapes/, so finding them proves data_dir was
  // used.
  config.data_dir = "tapes/";
  setup.files["SPLBAY.DOR"] = config.Text();
  setup.files["tapes/TAPELIST.LST"] = MinimalCatalogue();
  setup.files["tapes/MainG"] = MainScreenFile();
  DoorSession s(setup);
  Terminal& console = s.console();
  ASSERT_TRUE(console.ReadUntil("Spool Bay Version 4.3-CMS"));
  ASSERT_TRUE(console.ReadUntil("to Continue "));
  console.Type("\n");
  std::string menu;
  ASSERT_TRUE(console.ReadUntil("Menu Command? ", 10, &menu));
  EXPECT_NE(menu.find("TAPE VAULT MAIN MENU"), std::string::npos) << Escaped(menu);
  EXPECT_NE(menu.find(" 999"), std::string::npos) << "a local session has 999 minutes";
  console.Type("L");
  ASSERT_TRUE(console.ReadUntil("to Quit) "));
  // The search for "readme" has to find README.TXT in the catalogue written under tapes/.
  console.Type("readme\n");
  std::string hits;
  ASSERT_TRUE(console.ReadUntil("Restore) ", 10, &hits));
  EXPECT_NE(hits.find("README.TXT"), std::string::npos) << Escaped(hits);
  console.Type("\n");
  ASSERT_TRUE(console.ReadUntil("Menu Command? "));
  console.Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  console.Settle(0.2, 2);
  EXPECT_NE(console.All().find("Returning you to DOS"), std::string::npos);
  EXPECT_FALSE(s.dir().Exists("DOOR.SYS")) << "a local session writes no drop file";
  // An error file fails the test, and the door's standard error is printed with the failure.
  EXPECT_FALSE(s.dir().Exists("SPLBAY.ERR")) << s.Stderr();
}

TEST(DoorSession, MissingCatalogueEndsAtOnceWith254) {
  SessionSetup setup = StandardSetup();
  // Only the catalogue is removed; every other file from the standard setup is still there.
  setup.files.erase("TAPELIST.LST");
  DoorSession s(setup);
  std::string notice;
  ASSERT_TRUE(s.caller().ReadUntil("Tell SysOp", 10, &notice));
  EXPECT_NE(notice.find("ERROR: MISSING TAPELIST.LST, RERIVOVO EXITING"), std::string::npos);
  ExitResult end = s.WaitExit(12);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 254);
  // The goodbye is still sent, but the title never is.
  EXPECT_NE(s.caller().All().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(s.caller().All().find("Spool Bay Version"), std::string::npos) << "no title";
}

TEST(DoorSession, CallerHangingUpAtTheMenuEndsTheDoorWithTheDropFileWritten) {
  std::vector<std::string> door_sys = StandardDoorSys();
  int start_minute = MinuteOfDay();
  DoorSession s(StandardSetup(door_sys));
  ASSERT_TRUE(ReachMainMenu(s));
  // Overwriting with "stale" means the check below passes only if the door rewrote the drop file
  // itself.
  s.dir().Write("DOOR.SYS", "stale");  // only a write-back can bring the content back
  s.caller().HangUp();
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0) << "a lost carrier sets no exit code";
  // The exit time must stay under two seconds after the hang-up.
  EXPECT_LT(end.seconds, 2.0) << "the door must notice the hang-up within two seconds";
  int elapsed = MinutesBetween(start_minute, MinuteOfDay());
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys, 60 - elapsed, 60);
  // The sysop is told on the local screen.
  EXPECT_TRUE(s.console().WaitFor("Carrier lost ...", 2)) << Escaped(s.console().Pending());
}

TEST(DoorSession, IdleDoorAtTheMenuUsesAlmostNoCpu) {
  DoorSession s(StandardSetup());
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Settle(0.3);
  // Start the window three seconds before a half minute, so the status line's periodic redraw
  // falls inside it.
  for (;;) {
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    if (tm.tm_sec % 30 == 27) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  double before = s.door().CpuMillis();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double after = s.door().CpuMillis();
  ASSERT_GE(before, 0);
  double used = after - before;
  std::printf("[ idle CPU ] %.0f ms over 5 s at the main menu\n", used);
  // Stores the figure as a property in gtest's XML report, as well as in the printed line.
  RecordProperty("idle_cpu_ms", static_cast<int>(used));
  EXPECT_LT(used, 50.0) << "a door waiting for a key must sleep, not spin";
  // The door must still be waiting at the menu after the five seconds.
  EXPECT_TRUE(s.door().Running());
  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

TEST(DoorSession, TerminationSignalEndsLikeALostCarrierAndRestoresTheConsole) {
  std::vector<std::string> door_sys = StandardDoorSys();
  int start_minute = MinuteOfDay();
  DoorSession s(StandardSetup(door_sys));
  ASSERT_TRUE(ReachMainMenu(s));
  // The door has the sysop's terminal in raw mode while it runs.
  termios during{};
  // While the door runs, canonical input and echo are both off on the console pty.
  ASSERT_EQ(tcgetattr(s.console_pty().slave, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  s.dir().Write("DOOR.SYS", "stale");
  // SIGTERM must lead to a normal exit with code 0 and a written-back drop file, just as a hang-up
  // does.
  s.door().Signal(SIGTERM);
  ExitResult end = s.WaitExit(10);
  // If the door was killed instead of exiting, the signal number is shown.
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.seconds, 2.0);
  int elapsed = MinutesBetween(start_minute, MinuteOfDay());
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys, 60 - elapsed, 60);
  termios after{};
  ASSERT_EQ(tcgetattr(s.console_pty().slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO))
      << "the sysop's terminal is left in raw mode";
  // Output post-processing must also be back on.
  EXPECT_NE(after.c_oflag & OPOST, 0u);
}

TEST(DoorSession, StatusLineShowsOnTheConsoleOnlyNeverToTheCaller) {
  // Every check here depends on the screen emulator.
  if (!VtScreen::Available()) GTEST_SKIP() << "built without libvterm";
  WaitForSteadyMinute(10);  // the minutes figures below are exact
  DoorSession s(StandardSetup());
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Settle(0.3);
  s.console().Settle(0.3);

  VtScreen local(25, 80, true);
  local.Feed(s.console().All());
  std::string row24 = local.Row(24);
  std::string row25 = local.Row(25);
  EXPECT_EQ(row24.substr(0, 20), "2 (38400E) John Smit") << local.Dump();
  // The name starts at index 11, which is column 12; that is the cell whose colours are checked
  // below.
  EXPECT_EQ(row24.find("John Smith"), 11u) << local.Dump();
  EXPECT_EQ(row24.find("Spool Bay 4.3-CMS"), 30u) << local.Dump();  // column 31
  EXPECT_EQ(row25.substr(0, 24), "G (03-14-93)  Sec(0)=100") << local.Dump();
  EXPECT_EQ(row25.find("HOME=Help"), 59u) << local.Dump();
  // Columns 71 to 73 hold the minutes left.
  EXPECT_EQ(row25.substr(70, 3), " 60") << local.Dump();
  VtScreen::Cell node = local.At(24, 1);
  EXPECT_EQ(node.fg, 14);
  EXPECT_EQ(node.bg, 4);
  VtScreen::Cell name = local.At(24, 12);
  EXPECT_EQ(name.fg, 0);
  EXPECT_EQ(name.bg, 7);
  // The text area mirrors the caller's screen.
  EXPECT_EQ(local.Row(23), "( 60 min. left ) > Menu Command?") << local.Dump();

  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
  s.caller().Settle(0.2, 2);
  std::string all = s.caller().All();
  // None of the status line's text may reach the caller.
  for (const char* local_only : {"John Smith", "HOME=Help", "Sec(", "Times On=", "Up:Dn="})
    EXPECT_EQ(all.find(local_only), std::string::npos) << local_only << " reached the caller";
  // Neither may any cursor move to rows 24 or 25, nor a scroll region ending at row 25.
  for (const char* row : {"\x1b[24;", "\x1b[25;", "\x1b[24H", "\x1b[25H", "\x1b[1;25r"})
    EXPECT_EQ(all.find(row), std::string::npos) << Escaped(row) << " reached the caller";
  VtScreen remote;
  remote.Feed(all);
  // Rendered, the caller's rows 24 and 25 are blank.
  EXPECT_EQ(remote.Row(24), "") << remote.Dump();
  EXPECT_EQ(remote.Row(25), "") << remote.Dump();
}

TEST(DoorSession, FdModeTalksToTheCallerOnStandardInputAndOutput) {
  SessionSetup setup = DoorSysSetup();
  setup.args = {"SPLBAY.DOR", "FD"};
  // fd mode relies on the default caller line and the default pty console.
  setup.fd_mode = true;
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  // The sysop's screen is the controlling terminal, with the caller's name on the status line.
  EXPECT_TRUE(s.console().WaitFor("John Smith", 10));
  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_EQ(end.code, 254);
  EXPECT_NE(s.caller().All().find("Thank you for using"), std::string::npos);
  // The status line's help text must not reach the caller even though the caller is on standard
  // output.
  EXPECT_EQ(s.caller().All().find("HOME=Help"), std::string::npos);
}

}  // namespace
}  // namespace splbay::e2e
