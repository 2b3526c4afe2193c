// The sysop's console shows what the caller sees: at every prompt of a session, rows 1 to 23 of
// both screens, rendered by a terminal emulator, are the same.
#include <sys/ioctl.h>

#include <cstdio>

#include "tests/e2e/door_harness.h"
#include "tests/e2e/screen_mirror.h"

namespace splbay::e2e {
namespace {

// The sysop's F10 as a terminal sends it in the CSI ~ form; typed on the console below, it opens
// the chat.
constexpr char kF10[] = "\x1b[21~";

// Builds a catalogue line: the name padded or cut to 12 columns, the size right-aligned in 14,
// then a fixed date and time and the folder; "README.TXT" with "1,234" gives the name, two spaces,
// nine spaces and "1,234".
std::string CatalogueLine(const std::string& name, const std::string& size,
                          const std::string& dir) {
  std::string line = (name + std::string(12, ' ')).substr(0, 12);
  // The min keeps the pad count from wrapping below zero: "999,999,999,999" is 15 characters, so
  // it gets no padding and its line runs one column longer.
  line += std::string(14 - std::min<size_t>(14, size.size()), ' ') + size;
  return line + "  03-14-93   12:00a    " + dir;
}

// A library whose volume 4 needs a listing pause and whose HUGE.DAT can never fit the disk;
// screens drawn with the PC's box characters.
SessionSetup MirrorSetup() {
  SessionSetup setup = DoorSysSetup();
  // Volume 1 holds README.TXT and the HUGE.DAT no disk can take; volume 4 gets the thirty lines
  // added below.
  std::vector<std::string> lines = {"************Volume # 1",
                                    "************ 1,234",
                                    CatalogueLine("README.TXT", "1,234", "\\DOCS\\"),
                                    CatalogueLine("HUGE.DAT", "999,999,999,999", "\\BIG\\"),
                                    "************Volume # 4",
                                    "************ 40,000"};
  // V4F001.DAT to V4F030.DAT, sizes 1001 to 1030: more lines than a screen, so the Find listing of
  // volume 4 stops at its pause prompt.
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    // The 16-byte buffer holds the 10-character name and its terminator.
    std::snprintf(name, sizeof name, "V4F%03d.DAT", i);
    lines.push_back(CatalogueLine(name, std::to_string(1000 + i), "\\DATA\\"));
  }
  setup.files["TAPELIST.LST"] = JoinLines(lines);
  // Top and bottom edges are 42 bytes, matching the middle rows: a side byte, 40 columns, a side
  // byte.
  const std::string top = "\xC9" + std::string(40, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(40, '\xCD') + "\xBC";
  // " TAPE VAULT MAIN MENU" is 21 characters, plus 19 spaces makes the 40 inner columns; HELPG
  // below does the same with 18 plus 22.
  setup.files["MainG"] = "\x1b[1;1f\x1b[1;36m" + top + "\r\n\xBA TAPE VAULT MAIN MENU" +
                         std::string(19, ' ') + "\xBA\r\n" + bottom +
                         "\r\n\x1b[0m(F)ind (L)ocate (O)ther (H)elp (R)estore (Q)uit\r\n\x1a";
  setup.files["HELPG"] = "\x1b[1;1f\x1b[1;33m" + top + "\r\n\xBA HELP: F L O R G Q" +
                         std::string(22, ' ') + "\xBA\r\n" + bottom + "\x1b[0m\r\n\x1a";
  // Unlike the other screens, this help page starts with a full clear.
  setup.files["HELPFG"] = "\x1b[2J\x1b[1;1fFind lists one volume.\r\n\x1a";
  setup.files["VOLUMEG"] = "\x1b[1;1fVOLUMES 1 TO 10 ON LINE\r\n\x1a";
  std::string cms;
  // Thirty lines, more than the caller's 23 rows, so O shows a page ending at " to Stop " and then
  // a second one.
  for (int i = 1; i <= 30; ++i) cms += "Other line " + std::to_string(i) + " \xB0\xB1\xB2\r\n";
  setup.files["CMSG"] = cms;
  return setup;
}

TEST(SysopMirror, ConsoleRowsOneTo23AreTheCallersScreenAtEveryPrompt) {
  if (!VtScreen::Available()) GTEST_SKIP() << "built without libvterm";
  DoorSession s(MirrorSetup());
  Terminal& caller = s.caller();

  ASSERT_TRUE(caller.ReadUntil(" to Continue "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "title"));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "menu"));

  // Z is not on the menu; the door answers with a notice that waits for Enter, and the mirror is
  // checked there too.
  caller.Type("Z");
  ASSERT_TRUE(caller.ReadUntil(" to Continue "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "wrong key"));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "menu after a wrong key"));

  caller.Type("H");
  ASSERT_TRUE(caller.ReadUntil("<Enter> to quit > "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "help"));
  caller.Type("F");
  ASSERT_TRUE(caller.ReadUntil(" to Continue "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "help page"));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "menu after help"));

  caller.Type("O");
  ASSERT_TRUE(caller.ReadUntil(" to Stop "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "first O page"));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil(" to Continue "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "second O page"));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));

  caller.Type("F");
  ASSERT_TRUE(caller.ReadUntil("to Quit) "));
  caller.Type("4\r");
  ASSERT_TRUE(caller.ReadUntil("on Stop ) "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "listing pause"));
  // Lower-case s at the listing pause stops the listing and returns to the menu.
  caller.Type("s");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "menu after a listing"));

  caller.Type("R");
  ASSERT_TRUE(caller.ReadUntil(" to Quit ) > "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "restore prompt"));
  // HUGE.DAT is too large to restore, so the caller is told to tell the sysop; this notice is
  // compared as well.
  caller.Type("HUGE.DAT\r");
  ASSERT_TRUE(caller.ReadUntil("Please Tell The Sysop"));
  ASSERT_TRUE(caller.ReadUntil(" to Continue "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "restore notice"));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));

  s.console().Type(kF10);
  // The caller sees the chat announced before the caller and the sysop each type a line.
  ASSERT_TRUE(caller.ReadUntil("Sysop CHAT active at "));
  caller.Type("hello\r");
  ASSERT_TRUE(caller.ReadUntil("\r\n"));
  s.console().Type("hi there\r");
  caller.Settle(0.5);
  EXPECT_TRUE(SysopSeesCallersScreen(s, "chat"));
  // Escape from the sysop ends the chat; the notice that follows gets 15 seconds.
  s.console().Type("\x1b");
  ASSERT_TRUE(caller.ReadUntil(" to Continue ", 15));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "menu after the chat"));

  caller.Type("Q");
  // Q at the menu ends the session with exit code 254.
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

// The time runs out at the first prompt: the goodbye texts go out with two line ends each on
// row 23, which the caller gets doubled.
TEST(SysopMirror, TimeRunningOutScrollsBothScreensAlike) {
  if (!VtScreen::Available()) GTEST_SKIP() << "built without libvterm";
  std::vector<std::string> door_sys = StandardDoorSys();
  // Index 18 is the DOOR.SYS line this test sets to the minutes left.
  door_sys[18] = "1";  // one minute left
  DoorSession s(DoorSysSetup(door_sys));
  ASSERT_TRUE(s.caller().ReadUntil("Sorry, but your time has expired!"));
  // Waiting for the exit lets both screens receive every goodbye line before they are compared.
  s.WaitExit(15);
  EXPECT_TRUE(SysopSeesCallersScreen(s, "time expired"));
}

}  // namespace
}  // namespace splbay::e2e

namespace splbay::e2e {
namespace {

// Sets the sysop's pty to the given height, always 80 columns wide; an ioctl failure ends the
// calling test.
void Resize(DoorSession& s, int rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = 80;
  ASSERT_EQ(ioctl(s.console_pty().slave, TIOCSWINSZ, &size), 0);
}

// What the console gets when the door re-lays it after a resize: a full repaint.
std::string RepaintAfterResize(DoorSession& s, int rows) {
  // Settling and then taking everything drops the bytes that came before the resize, so only the
  // repaint is returned.
  s.console().Settle(0.3);
  s.console().TakeAll();
  Resize(s, rows);
  // A clear screen marks the start of the repaint; the settle afterwards collects the rest of it.
  EXPECT_TRUE(s.console().WaitFor("\x1b[2J", 5)) << "no repaint after the resize to " << rows;
  s.console().Settle(0.3);
  return s.console().TakeAll();
}

// The sysop's terminal says CP437 through SPLBAY_CHARSET although the locale says UTF-8, and is
// resized from 24 rows to 30 while the caller sits at the menu.
TEST(SysopMirror, AnyTerminalHeightAndTheNamedCharacterSet) {
  if (!VtScreen::Available()) GTEST_SKIP() << "built without libvterm";
  SessionSetup setup = MirrorSetup();
  setup.env.push_back("SPLBAY_CHARSET=CP437");
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  s.console().Settle(0.3);
  const std::string before = s.console().All();
  // SPLBAY_CHARSET overrides the UTF-8 locale, so the box art goes out in CP437 bytes and never in
  // its UTF-8 form.
  EXPECT_NE(before.find("\xC9\xCD\xCD\xCD"), std::string::npos) << "box art as CP437 bytes";
  EXPECT_EQ(before.find("\xE2\x95\x94"), std::string::npos) << "no UTF-8 box art";

  std::string repaint = RepaintAfterResize(s, 24);
  {
    VtScreen console(24, 80, true);
    console.Feed(CallerBytesAsUtf8(repaint));
    // At 24 rows, row 24 carries the status line with the caller's name and no row shows the
    // HOME=Help line.
    EXPECT_NE(console.Row(24).find("John Smith"), std::string::npos) << console.Dump();
    EXPECT_EQ(console.Dump().find("HOME=Help"), std::string::npos) << console.Dump();
    EXPECT_TRUE(SameTextArea(s.caller().All(), CallerBytesAsUtf8(repaint), true, "24 rows"));
  }
  repaint = RepaintAfterResize(s, 30);
  {
    VtScreen console(30, 80, true);
    console.Feed(CallerBytesAsUtf8(repaint));
    // At 30 rows the name moves to row 29 and the help line to row 30; rows 24 to 28 stay blank
    // between the caller's 23 rows and the status rows.
    EXPECT_NE(console.Row(29).find("John Smith"), std::string::npos) << console.Dump();
    EXPECT_NE(console.Row(30).find("HOME=Help"), std::string::npos) << console.Dump();
    for (int row = 24; row <= 28; ++row) EXPECT_EQ(console.Row(row), "") << console.Dump();
    EXPECT_TRUE(SameTextArea(s.caller().All(), CallerBytesAsUtf8(repaint), true, "30 rows"));
  }
  // The menu still answers, and the caller's screen keeps to its 23 rows.
  s.caller().Type("Z");
  ASSERT_TRUE(s.caller().ReadUntil(" to Continue "));
  s.console().Settle(0.3);
  // After two repaints the whole histories of both screens must still show the same text in rows 1
  // to 23.
  EXPECT_TRUE(SameTextArea(s.caller().All(), CallerBytesAsUtf8(s.console().All()), true,
                           "wrong key after the resizes"));
  s.caller().Type("\r");
  ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? "));
  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

// A menu screen that begins with a full clear, as most ANSI screens do: on the sysop's terminal
// the clear takes the status rows with it, and they must be back at once, on 25 rows and on 24.
TEST(SysopMirror, StatusRowsComeBackAfterAScreenFileClears) {
  if (!VtScreen::Available()) GTEST_SKIP() << "built without libvterm";
  for (int rows : {25, 24}) {
    SessionSetup setup = DoorSysSetup();
    setup.files["MainG"] = "\x1b[2J\x1b[1;1fTAPE VAULT MAIN MENU\r\n(F)ind (L)ocate (Q)uit\x1a";
    DoorSession s(setup);
    ASSERT_TRUE(s.caller().ReadUntil(" to Continue ")) << rows;
    std::string console_bytes;
    // The console starts at 25 rows, so that case takes everything sent so far; the 24-row case
    // starts from the repaint after the resize.
    if (rows == 25) {
      s.console().Settle(0.3);
      console_bytes = s.console().TakeAll();
    } else {
      console_bytes = RepaintAfterResize(s, rows);
    }
    s.caller().Type("\r");
    ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? ")) << rows;
    s.console().Settle(0.3);
    const std::string at_menu = s.console().TakeAll();
    // Without the screen file's clear on the console, this test would not check that the status
    // rows come back.
    ASSERT_NE(at_menu.find("\x1b[2J"), std::string::npos) << "the screen file's clear reached "
                                                             "the console";
    console_bytes += at_menu;
    VtScreen console(rows, 80, true);
    console.Feed(console_bytes);
    EXPECT_NE(console.Row(1).find("TAPE VAULT MAIN MENU"), std::string::npos) << console.Dump();
    EXPECT_NE(console.Row(24).find("John Smith"), std::string::npos) << rows << " rows\n"
                                                                     << console.Dump();
    // Only a 25-row console has a row for the help line; at 24 rows the name sits on the last row.
    if (rows == 25) {
      EXPECT_NE(console.Row(25).find("HOME=Help"), std::string::npos) << console.Dump();
    }
    EXPECT_TRUE(SameTextArea(s.caller().All(), s.console().All(), true, "menu")) << rows;
    s.caller().Type("Q");
    EXPECT_EQ(s.WaitExit(10).code, 254);
  }
}

}  // namespace
}  // namespace splbay::e2e
