// The caller's terminal as today's callers have it: a UTF-8 terminal (telnet in a UTF-8 terminal
// window) or a single-byte one (a BBS terminal showing code page 437), each played by a terminal
// emulator that answers the door's cursor-position requests truthfully, and the height of the
// caller's screen from the Telnet client's window-size report.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"
#include "tests/e2e/screen_mirror.h"

namespace splbay::e2e {
namespace {

using CallerTerminal = SessionSetup::CallerTerminal;

const std::string kBoxTop = "\xC9" + std::string(40, '\xCD') + "\xBB";
const std::string kBoxTopUtf8 = [] {
  std::string s = "\xe2\x95\x94";
  for (int i = 0; i < 40; ++i) s += "\xe2\x95\x90";
  return s + "\xe2\x95\x97";
}();
// What the door's UTF-8 probe draws, and a full clear as a UTF-8 caller gets it.
const std::string kProbe = "\r\xe2\xa3\xbf\x1b[6n";
const std::string kClearAndHome = "\x1b[2J\x1b[H";

// A main menu drawn with the PC's box characters.
std::string BoxMenu() {
  const std::string bottom = "\xC8" + std::string(40, '\xCD') + "\xBC";
  return "\x1b[1;1f\x1b[1;36m" + kBoxTop + "\r\n\xBA TAPE VAULT MAIN MENU" + std::string(19, ' ') +
         "\xBA\r\n" + bottom + "\r\n\x1b[0m(F)ind (L)ocate (Q)uit \xB0\xB1\xB2\xFF\r\n\x1a";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// With SPLBAY_E2E_SHOW_SCREEN set, a test prints what the caller's screen shows (for the record).
void ShowScreen(const char* what, const VtScreen& screen) {
  if (std::getenv("SPLBAY_E2E_SHOW_SCREEN") == nullptr) return;
  std::printf("[ screen   ] %s\n%s", what, screen.Dump().c_str());
}

// ---- the real telnet client ------------------------------------------------------------------

struct TelnetCall {
  BbsNode node;
  std::unique_ptr<TelnetClient> client;
  // Connects the client (a terminal of `rows` showing UTF-8 or single bytes) and starts the door
  // on the accepted socket, named in DOOR32.SYS.
  bool Start(int rows, bool utf8) {
    client = std::make_unique<TelnetClient>(node.port(), rows);
    client->screen().Emulate(rows, utf8);
    int fd = node.Accept();
    if (fd < 0) return false;
    for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) node.dir().Write(name, text);
    node.dir().Write("MainG", BoxMenu());
    node.dir().Write("DOOR32.SYS", Door32Sys(2, fd, 1));
    node.StartDoor({"SPLBAY.DOR"}, fd);
    return true;
  }
  Terminal& screen() { return client->screen(); }
};

TEST(CallerTerminal, TelnetInAUtf8TerminalGetsUnicodeAndTypesInIt) {
  if (!TelnetClient::Available() || !VtScreen::Available())
    GTEST_SKIP() << "needs /usr/bin/telnet and libvterm";
  TelnetCall call;
  ASSERT_TRUE(call.Start(25, true));
  Terminal& screen = call.screen();
  std::string title;
  ASSERT_TRUE(screen.ReadUntil(") to Continue ", 10, &title));
  EXPECT_EQ(screen.ProbesAnswered(), 2) << "the ANSI probe and the UTF-8 probe";
  // The probe is drawn in column 1 and blanked again, one column, as the terminal showed it.
  EXPECT_TRUE(Has(title, kProbe + "\r \r")) << Escaped(title);
  EXPECT_TRUE(Has(title, kClearAndHome)) << Escaped(title);

  screen.Type("\r");
  ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));
  screen.Settle(0.3);
  const std::string menu = screen.All();
  EXPECT_TRUE(Has(menu, kBoxTopUtf8)) << Escaped(menu);
  EXPECT_FALSE(Has(menu, kBoxTop)) << "no code page 437 byte reaches a UTF-8 terminal";
  EXPECT_FALSE(Has(menu, "\xff")) << Escaped(menu);
  {
    VtScreen vt(25, 80, true);
    vt.Feed(menu);
    EXPECT_EQ(vt.Row(1), kBoxTopUtf8) << vt.Dump();
    EXPECT_EQ(vt.Row(2),
              "\xe2\x95\x91 TAPE VAULT MAIN MENU" + std::string(19, ' ') + "\xe2\x95\x91")
        << vt.Dump();
    // The menu line's shades, and its last byte (0xFF) as the PC shows it: a no-break space.
    EXPECT_EQ(vt.Row(4), "(F)ind (L)ocate (Q)uit \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xc2\xa0")
        << vt.Dump();
    EXPECT_EQ(vt.Row(23), "( 45 min. left ) > Menu Command?") << vt.Dump();
    EXPECT_FALSE(Has(vt.Dump(), "\xe2\xa3\xbf")) << "the probe's character is gone";
    ShowScreen("UTF-8 caller at the menu (telnet in an 80x25 UTF-8 terminal)", vt);
    VtScreen console(25, 80, true);
    console.Feed(call.node.console().All());
    EXPECT_TRUE(SameTextArea(vt, console, "UTF-8 caller at the menu"));
  }

  // Keys typed in UTF-8 arrive as code page 437, one key per character: U with diaeresis is
  // 0x9A, which a prompt ignores like every code above 127, and the euro sign, which code page 437
  // lacks, a question mark, which the restore prompt takes and then refuses as a wild card.
  screen.Type("R");
  ASSERT_TRUE(screen.ReadUntil(" to Quit ) > "));
  screen.Type("\xc3\x9c\xe2\x82\xac");
  std::string echo;
  ASSERT_TRUE(screen.ReadUntil("?\x1b[0m", 10, &echo));
  screen.Settle(0.3);
  {
    VtScreen vt(25, 80, true);
    vt.Feed(screen.All());
    const std::string prompt = vt.Row(23);
    EXPECT_EQ(prompt.substr(prompt.size() - 5), ") > ?") << vt.Dump();
  }
  screen.Type("\r");
  ASSERT_TRUE(screen.ReadUntil("wild card"));
  ASSERT_TRUE(screen.ReadUntil(") to Continue "));
  screen.Type("\r");
  ASSERT_TRUE(screen.ReadUntil(" to Quit ) > "));
  screen.Type("\r");
  ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));
  screen.Type("q");
  EXPECT_EQ(call.node.WaitExit(10).code, 254);
}

TEST(CallerTerminal, TelnetInASingleByteTerminalGetsCodePage437) {
  if (!TelnetClient::Available() || !VtScreen::Available())
    GTEST_SKIP() << "needs /usr/bin/telnet and libvterm";
  TelnetCall call;
  ASSERT_TRUE(call.Start(25, false));
  Terminal& screen = call.screen();
  std::string title;
  ASSERT_TRUE(screen.ReadUntil(") to Continue ", 10, &title));
  EXPECT_EQ(screen.ProbesAnswered(), 2);
  // Three bytes drew three characters: three blanks take them away.
  EXPECT_TRUE(Has(title, kProbe + "\r   \r")) << Escaped(title);
  // Code page 437 on a socket: the terminal is still one that leaves the cursor on a clear.
  EXPECT_TRUE(Has(title, kClearAndHome)) << Escaped(title);
  screen.Type("\r");
  ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));
  screen.Settle(0.3);
  const std::string menu = screen.All();
  EXPECT_TRUE(Has(menu, kBoxTop)) << Escaped(menu);
  EXPECT_FALSE(Has(menu, kBoxTopUtf8));
  screen.Type("q");
  EXPECT_EQ(call.node.WaitExit(10).code, 254);
}

// ---- the BBS's channel and the serial line ---------------------------------------------------

struct LineCase {
  const char* name;
  bool fd_channel;
  CallerTerminal terminal;
  std::vector<std::string> env;
  std::vector<std::string> more_args;
  bool utf8_expected;
  int probes;  // cursor-position requests the terminal answered
};

class CallerCharsetOnLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CallerCharsetOnLines, MenuInTheCharsetTheCallerNeeds) {
  if (!VtScreen::Available()) GTEST_SKIP() << "needs libvterm";
  const LineCase& c = GetParam();
  SessionSetup setup = DoorSysSetup();
  setup.files["MainG"] = BoxMenu();
  if (c.fd_channel) {
    setup.args = {"SPLBAY.DOR", "FD"};
    setup.fd_mode = true;
  }
  for (const std::string& a : c.more_args) setup.args.push_back(a);
  setup.env = c.env;
  setup.caller_terminal = c.terminal;
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Settle(0.3);
  const std::string all = s.caller().All();
  EXPECT_EQ(s.caller().ProbesAnswered(), c.probes);
  EXPECT_EQ(Has(all, kProbe), c.probes == 2) << Escaped(all);
  EXPECT_EQ(Has(all, kBoxTopUtf8), c.utf8_expected) << Escaped(all);
  EXPECT_EQ(Has(all, kBoxTop), !c.utf8_expected) << Escaped(all);
  EXPECT_EQ(Has(all, kClearAndHome), c.utf8_expected || c.fd_channel) << Escaped(all);
  VtScreen vt(25, 80, c.terminal == CallerTerminal::kUtf8);
  vt.Feed(all);
  EXPECT_NE(vt.Row(23).find("> Menu Command?"), std::string::npos) << vt.Dump();
  if (c.utf8_expected) {
    EXPECT_EQ(vt.Row(1), kBoxTopUtf8) << vt.Dump();
    s.console().Settle(0.3);
    VtScreen console(25, 80, true);
    console.Feed(s.console().All());
    EXPECT_TRUE(SameTextArea(vt, console, "menu"));
  } else {
    EXPECT_TRUE(SysopSeesCallersScreen(s, "menu"));
  }
  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CallerCharsetOnLines,
    ::testing::Values(
        LineCase{"FdChannelUtf8", true, CallerTerminal::kUtf8, {}, {}, true, 2},
        LineCase{"FdChannelSingleByte", true, CallerTerminal::kSingleByte, {}, {}, false, 2},
        // A BBS's serial line carries code page 437 as it always did: no second probe.
        LineCase{"SerialLineUtf8Terminal", false, CallerTerminal::kUtf8, {}, {}, false, 1},
        LineCase{"SerialLineSingleByte", false, CallerTerminal::kSingleByte, {}, {}, false, 1},
        // The sysop's word counts, without a probe.
        LineCase{"SerialLineForcedUtf8",
                 false,
                 CallerTerminal::kUtf8,
                 {"SPLBAY_CALLER_CHARSET=utf-8"},
                 {},
                 true,
                 1},
        LineCase{"FdChannelForcedCp437BySwitch",
                 true,
                 CallerTerminal::kUtf8,
                 {"SPLBAY_CALLER_CHARSET=utf-8"},
                 {"-C", "cp437"},
                 false,
                 1},
        LineCase{"FdChannelAutoBySwitch",
                 true,
                 CallerTerminal::kUtf8,
                 {"SPLBAY_CALLER_CHARSET=cp437"},
                 {"-C", "auto"},
                 true,
                 2}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(CallerTerminal, UnknownCharsetNamesStopTheDoorWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* named;
  } cases[] = {
      {{"SPLBAY.DOR", "-C", "latin1"}, {}, "-C needs cp437, utf-8 or auto: latin1"},
      {{"SPLBAY.DOR"}, {"SPLBAY_CALLER_CHARSET=ebcdic"}, "SPLBAY_CALLER_CHARSET"},
  };
  for (const Case& c : cases) {
    SessionSetup setup = DoorSysSetup();
    setup.args = c.args;
    setup.env = c.env;
    DoorSession s(setup);
    ExitResult end = s.WaitExit(10);
    EXPECT_TRUE(end.exited);
    ASSERT_TRUE(s.dir().Exists("SPLBAY.ERR")) << c.named;
    EXPECT_TRUE(Has(s.dir().Read("SPLBAY.ERR"), "ERROR #  5")) << s.dir().Read("SPLBAY.ERR");
    EXPECT_TRUE(Has(s.Stderr(), c.named)) << s.Stderr();
    EXPECT_FALSE(Has(s.caller().All(), "Menu Command")) << c.named;
  }
}

// ---- the caller's height ---------------------------------------------------------------------

// The invalid-key notice on row 23 and its two line ends scroll the caller's screen by one row
// whatever its height (a taller one scrolls within rows 1 to 24); the sysop's rows 1 to 23 follow.
TEST(CallerTerminal, SysopWindowScrollsOnlyWithTheCallersScreen) {
  if (!TelnetClient::Available() || !VtScreen::Available())
    GTEST_SKIP() << "needs /usr/bin/telnet and libvterm";
  for (int rows : {24, 25, 40}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    TelnetCall call;
    ASSERT_TRUE(call.Start(rows, true));
    Terminal& screen = call.screen();
    ASSERT_TRUE(screen.ReadUntil(") to Continue "));
    screen.Type("\r");
    ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));
    screen.Type("Z");
    ASSERT_TRUE(screen.ReadUntil(") to Continue "));
    screen.Settle(0.3);
    call.node.console().Settle(0.3);
    VtScreen caller(rows, 80, true);
    caller.Feed(screen.All());
    VtScreen console(25, 80, true);
    console.Feed(call.node.console().All());
    EXPECT_TRUE(SameTextArea(caller, console, "invalid-key notice"));
    // The menu's first line has scrolled away; the notice is on row 22, the pause below it.
    EXPECT_NE(caller.Row(1), kBoxTopUtf8) << caller.Dump();
    EXPECT_NE(caller.Row(23).find("Press (ENTER) to Continue"), std::string::npos) << caller.Dump();
    EXPECT_NE(caller.Row(22).find("Invalid Entry Jane, Please try again."), std::string::npos)
        << caller.Dump();
    screen.Type("\r");
    ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));
    screen.Settle(0.3);
    call.node.console().Settle(0.3);
    VtScreen caller_after(rows, 80, true);
    caller_after.Feed(screen.All());
    VtScreen console_after(25, 80, true);
    console_after.Feed(call.node.console().All());
    EXPECT_TRUE(SameTextArea(caller_after, console_after, "menu after the notice"));
    screen.Type("q");
    EXPECT_EQ(call.node.WaitExit(10).code, 254);
  }
}

// In FD mode on a pseudo-terminal (a BBS's or telnetd's) the terminal's size is the caller's.
TEST(CallerTerminal, FdChannelTakesTheHeightOfItsTerminal) {
  if (!VtScreen::Available()) GTEST_SKIP() << "needs libvterm";
  for (int rows : {24, 25, 40}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    SessionSetup setup = DoorSysSetup();
    setup.files["MainG"] = BoxMenu();
    setup.args = {"SPLBAY.DOR", "FD"};
    setup.fd_mode = true;
    setup.caller_terminal = CallerTerminal::kUtf8;
    setup.caller_rows = rows;
    DoorSession s(setup);
    ASSERT_TRUE(ReachMainMenu(s));
    s.caller().Type("Z");
    ASSERT_TRUE(s.caller().ReadUntil(") to Continue "));
    s.caller().Settle(0.3);
    s.console().Settle(0.3);
    VtScreen caller(rows, 80, true);
    caller.Feed(s.caller().All());
    VtScreen console(25, 80, true);
    console.Feed(s.console().All());
    EXPECT_TRUE(SameTextArea(caller, console, "invalid-key notice"));
    // As on 24 rows: the notice's line ends scrolled the menu's first line away.
    EXPECT_NE(caller.Row(1), kBoxTopUtf8) << caller.Dump();
    EXPECT_NE(caller.Row(22).find("Please try again."), std::string::npos) << caller.Dump();
    s.caller().Type("\r");
    ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? "));
    s.caller().Type("Q");
    EXPECT_EQ(s.WaitExit(10).code, 254);
  }
}

// A serial line reports no height: the caller counts as 25 rows, where the notice scrolls nothing.
TEST(CallerTerminal, SerialCallerWithoutAHeightCountsAs25Rows) {
  if (!VtScreen::Available()) GTEST_SKIP() << "needs libvterm";
  SessionSetup setup = DoorSysSetup();
  setup.files["MainG"] = BoxMenu();
  setup.caller_terminal = CallerTerminal::kSingleByte;
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("Z");
  ASSERT_TRUE(s.caller().ReadUntil(") to Continue "));
  EXPECT_TRUE(SysopSeesCallersScreen(s, "invalid-key notice on 25 rows", true, 25));
  VtScreen caller(25, 80, true);
  caller.Feed(CallerBytesAsUtf8(s.caller().All()));
  EXPECT_EQ(caller.Row(1), kBoxTopUtf8) << caller.Dump();
  s.caller().Type("\r");
  ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? "));
  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

}  // namespace
}  // namespace splbay::e2e
