/*
 * Tests DrawStatusLine and DrawSysopKeyHelp on rows 24 and 25 of the local screen. The fixture
 * makes a remote session at 20:05 that logged on at 19:50 and started the door at 20:00, so 15
 * minutes are used; the minute cases show a start allowance of 60 giving 55 left. At reads text
 * from a row and Attr its colour, while Row builds an expected row from pieces placed at their
 * columns. The tests check layout and colours, that nothing is sent to the caller, that the time
 * accounting runs even with the display off, and that DrawSysopKeyHelp switches the key help on
 * and off.
 */
#include "door/io/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/door_title.h"
#include "door/io/get_input.h"
#include "door/session/start_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

constexpr int kBar = 0x70;  // black on white

class StatusLineTest : public testing::DoorTest {
 protected:
  StatusLineTest() {
    RemoteSession();
    clock.Set(20, 5);
    g_session.door_start_minute = 20 * 60;
    g_session.logon_minute = 19 * 60 + 50;
    g_session.logon_time = "19:50";
    g_session.last_call_date = "12-01-93";
    g_session.security_level = 20;
    g_session.times_on = 5;
    g_session.uploads = 3;
    g_session.downloads = 4;
    g_session.drop_kind = DropFormat::kDoorSys;
  }

  // Columns `col`.. of a row, as many characters as `expected` has.
  static std::string At(int row, int col, const std::string& expected) {
    // Columns are counted from 1, as on the screen, so the string index is one less.
    return LocalRowText(row).substr(static_cast<size_t>(col - 1), expected.size());
  }
  // Each cell holds its attribute in the high byte, above the character.
  static int Attr(int row, int col) { return LocalCell(row, col) >> 8; }
};

// A row as the status line lays it out: pieces written at their columns over 80 blanks.
std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  // Each piece overwrites blanks from its column; a later piece overwrites an earlier one where
  // they meet.
  for (const auto& [col, text] : pieces) {
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  }
  return row;
}

TEST_F(StatusLineTest, DrawsBothRowsOfATypicalRemoteSession) {
  DrawStatusLine();

  EXPECT_EQ(
      LocalRowText(24),
      Row({{1, "1 (19200) JOHN DOE"}, {31, "Spool Bay 4.3-CMS"}, {71, " 15"}, {75, "19:50"}}));
  EXPECT_EQ(LocalRowText(25), Row({{1, "G"},
                                   {3, "(12-01-93)  "},
                                   {15, "Sec(0)=20"},
                                   {27, "Times On= 5   Up:Dn=3:4"},
                                   {60, "HOME=Help"},
                                   {71, " 55"},
                                   {75, "20:05"}}));
  EXPECT_EQ(Attr(24, 1), 0x4E);  // node: yellow on red
  EXPECT_EQ(Attr(24, 2), 0x4E);
  for (int col : {3, 40, 80}) EXPECT_EQ(Attr(24, col), kBar) << col;
  for (int col : {1, 40, 80}) EXPECT_EQ(Attr(25, col), kBar) << col;
  // Both rows are drawn on the local screen only; the caller's line gets no bytes.
  EXPECT_EQ(line.sent, "");
}

TEST_F(StatusLineTest, AccountingIsUpdatedEvenWithTheDisplayOff) {
  g_session.screen_display = 0;
  g_session.minutes_left = 999;
  DrawStatusLine();

  // Minutes left are worked out afresh (999 becomes 55) and minutes used become 15, though neither
  // row is drawn.
  EXPECT_EQ(g_session.minutes_left, 55);
  EXPECT_EQ(g_session.minutes_used, 15);
  EXPECT_EQ(LocalRowText(24), std::string(80, ' '));
  EXPECT_EQ(LocalRowText(25), std::string(80, ' '));
  // 0x07 is the blank screen's attribute, so not even the bar colour was written.
  EXPECT_EQ(Attr(24, 1), 0x07);
  EXPECT_EQ(console.output, "");
  EXPECT_EQ(line.sent, "");
}

TEST_F(StatusLineTest, NodeFieldIsTwoColumnsWide) {
  struct Case {
    int16_t node;
    std::string shown;
  };
  // A one-digit node is followed by a blank before "("; a two-digit node fills both columns. The
  // red node colour covers column 2 either way.
  for (const Case& c : {Case{7, "7 ("}, Case{12, "12("}}) {
    g_session.node = c.node;
    DrawStatusLine();
    EXPECT_EQ(At(24, 1, c.shown), c.shown);
    EXPECT_EQ(Attr(24, 2), 0x4E) << c.node;
    EXPECT_EQ(Attr(24, 3), kBar) << c.node;
  }
}

TEST_F(StatusLineTest, TimesOnFormats) {
  struct Case {
    int16_t times_on;
    std::string shown;  // right after "Times On="
  };
  // Counts from 1,000 get thousands commas; the blanks before "Up:Dn=" narrow as the number
  // widens: three after a one-digit count and two after two or more digits.
  const Case cases[] = {{5, " 5   Up:Dn="},        {0, " 0   Up:Dn="},      {42, "42  Up:Dn="},
                        {123, "123  Up:Dn="},      {1234, "1,234  Up:Dn="}, {9999, "9,999  Up:Dn="},
                        {12345, "12,345  Up:Dn="}, {-3, "-3   Up:Dn="}};
  for (const Case& c : cases) {
    g_session.times_on = c.times_on;
    DrawStatusLine();
    // "Times On=" starts in column 27, so its value starts in column 36.
    EXPECT_EQ(At(25, 36, c.shown), c.shown) << c.times_on;
  }
}

TEST_F(StatusLineTest, MinuteFieldsEndInColumn73) {
  struct Case {
    int16_t at_start;
    std::string left;  // columns 70-74
  };
  // 55 left; four positions once above 999; wider than four: printed whole after "%" (and the
  // time of day then overwrites its tail).
  const Case cases[] = {{60, "  55 "}, {1004, " 999 "}, {1005, "1000 "}, {10005, "%1000"}};
  for (const Case& c : cases) {
    g_session.minutes_at_start = c.at_start;
    DrawStatusLine();
    EXPECT_EQ(At(25, 70, c.left), c.left) << c.at_start;
    // The time of day is drawn last at column 75 in every case.
    EXPECT_EQ(At(25, 75, "20:05"), "20:05");
  }
}

TEST_F(StatusLineTest, TitleMovesRightOfALongName) {
  struct Case {
    std::string name;
    int title_col;
  };
  // "1 (19200) " takes columns 1-10: a 20-letter name ends in column 30, one letter more passes
  // the centre column 31 of the 17-letter title.
  const Case cases[] = {{"JOHN DOE", 31},
                        {std::string(20, 'N'), 31},
                        {std::string(21, 'N'), 34},
                        {std::string(30, 'N'), 43}};
  for (const Case& c : cases) {
    // Cleared for each case, since a longer name or moved title from the case before would
    // otherwise remain on the row.
    ResetLocalScreen();
    g_session.caller_name = c.name;
    DrawStatusLine();
    EXPECT_EQ(At(24, 11, c.name), c.name);
    EXPECT_EQ(At(24, c.title_col, "Spool Bay"), "Spool Bay") << c.name;
  }
}

TEST_F(StatusLineTest, LongerTitleIsCentredToo) {
  g_door_title = "Spool Bay 4.3-CMS (NODE)";
  DrawStatusLine();
  // 24 letters: (79 - 24) / 2 = 27
  EXPECT_EQ(At(24, 27, "Spool Bay 4.3-CMS (NODE)"), "Spool Bay 4.3-CMS (NODE)");
}

TEST_F(StatusLineTest, ErrorCorrectionMarkOnlyForARemoteErrorCorrectedLine) {
  struct Case {
    int16_t local_mode;
    int16_t error_corrected;
    std::string shown;
  };
  // The "E" after the speed needs both a remote session (local_mode 0) and error_corrected -1; a
  // local session hides it even with the flag set.
  const Case cases[] = {{0, -1, "(19200E) JOHN"}, {0, 0, "(19200) JOHN"}, {1, -1, "(19200) JOHN"}};
  for (const Case& c : cases) {
    g_session.local_mode = c.local_mode;
    g_session.error_corrected = c.error_corrected;
    DrawStatusLine();
    EXPECT_EQ(At(24, 3, c.shown), c.shown);
  }
}

TEST_F(StatusLineTest, BlinkingSysopFlagOnlyForPcboardKinds) {
  g_session.sysop_flag = "X";
  struct Case {
    DropFormat kind;
    std::string shown;
    int attr;
  };
  // PCBoard and USERS.SYS drop files show the sysop flag in column 74 as 0xF0, black on white with
  // the blink bit; other kinds leave a blank in bar colour.
  const Case cases[] = {{DropFormat::kPcboardSys, "X", 0xF0},
                        {DropFormat::kUsersSys, "X", 0xF0},
                        {DropFormat::kDoorSys, " ", kBar},
                        {DropFormat::kNone, " ", kBar}};
  for (const Case& c : cases) {
    ResetLocalScreen();
    g_session.drop_kind = c.kind;
    DrawStatusLine();
    EXPECT_EQ(At(24, 74, c.shown), c.shown) << static_cast<int>(c.kind);
    EXPECT_EQ(Attr(24, 74), c.attr) << static_cast<int>(c.kind);
    // Column 75, where the logon time starts, keeps the plain bar colour.
    EXPECT_EQ(Attr(24, 75), kBar) << static_cast<int>(c.kind);
  }
}

TEST_F(StatusLineTest, LocalAnsiLessCallerShowsA) {
  g_session.ansi = 0;
  DrawStatusLine();
  // With ANSI off, row 25 starts with "A", where the typical remote session shows "G".
  EXPECT_EQ(At(25, 1, "A"), "A");
}

TEST_F(StatusLineTest, LeavesRowsOneToTwentyThreeAsTheTextWindow) {
  g_output.screen_row = 12;
  g_output.screen_col = 7;
  DrawStatusLine();
  // The cursor is put back where the text window left it, and left visible.
  EXPECT_EQ(LocalCursorRow(), 12);
  EXPECT_EQ(LocalCursorCol(), 7);
  EXPECT_TRUE(g_local_screen.cursor_visible);

  // Thirty lines of output scroll rows 1-23 only.
  for (int i = 0; i < 30; ++i) DisplayText("LINE " + std::to_string(i), {.fg = 7, .newline = true});
  EXPECT_EQ(At(24, 1, "1 (19200) JOHN DOE"), "1 (19200) JOHN DOE");
  EXPECT_EQ(At(25, 60, "HOME=Help"), "HOME=Help");
  EXPECT_EQ(line.sent.find("HOME=Help"), std::string::npos);
  EXPECT_EQ(line.sent.find("JOHN DOE"), std::string::npos);
}

TEST_F(StatusLineTest, KeyHelpListsTheKeysAndFlags) {
  // A value of -1 shows as [Y] in the key help and 0 as [N].
  g_session.printer = -1;
  g_session.page_bell = 0;
  g_session.caller_alarm = -1;
  DrawSysopKeyHelp();

  EXPECT_TRUE(g_input.key_help_shown);
  EXPECT_EQ(LocalRowText(24),
            "1  \x18 = Add Time     \x19 = Subtract Time     \x1A = Add Level     "
            "\x1B = Subtract Level  ");
  EXPECT_EQ(LocalRowText(25),
            "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat"
            " ");
  EXPECT_EQ(Attr(24, 1), 0x4E);
  EXPECT_EQ(Attr(24, 3), kBar);
  EXPECT_EQ(line.sent, "");

  // Home again: the status line comes back.
  DrawSysopKeyHelp();
  EXPECT_FALSE(g_input.key_help_shown);
  EXPECT_EQ(At(25, 60, "HOME=Help"), "HOME=Help");
}

TEST_F(StatusLineTest, PcboardKeyHelpNamesTheSysopFlags) {
  g_session.drop_kind = DropFormat::kPcboardSys;
  g_session.node = 12;
  DrawSysopKeyHelp();
  // PCBoard kinds put ALT-N and ALT-X first and shorten the arrow texts; node 12 fills the first
  // two columns.
  EXPECT_EQ(LocalRowText(24),
            "12ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   "
            "\x1A = Level+   \x1B = Level- ");
}

// Each flag lands between its own key's brackets, whatever the others hold.
TEST_F(StatusLineTest, KeyHelpFlagsFollowTheirOwnKeys) {
  struct Case {
    int16_t printer, page_bell, caller_alarm;
    const char* row;
  };
  const Case cases[] = {
      {0, -1, 0,
       "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat "},
      {-1, 0, 0,
       "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat "},
      {0, 0, -1,
       "  F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat "},
  };
  for (const Case& c : cases) {
    for (DropFormat kind : {DropFormat::kDoorSys, DropFormat::kPcboardSys}) {
      g_session.drop_kind = kind;
      g_session.printer = c.printer;
      g_session.page_bell = c.page_bell;
      g_session.caller_alarm = c.caller_alarm;
      DrawSysopKeyHelp();
      EXPECT_EQ(LocalRowText(25), c.row);
      // Switches the help off again, so the next DrawSysopKeyHelp in the loop draws it once more.
      DrawSysopKeyHelp();
    }
  }
}

TEST_F(StatusLineTest, KeyHelpWithTheDisplayOffOnlyTogglesTheFlag) {
  g_session.screen_display = 0;
  // With the display off the flag still switches each time, but row 25 stays blank.
  DrawSysopKeyHelp();
  EXPECT_TRUE(g_input.key_help_shown);
  EXPECT_EQ(LocalRowText(25), std::string(80, ' '));
  DrawSysopKeyHelp();
  EXPECT_FALSE(g_input.key_help_shown);
  EXPECT_EQ(LocalRowText(25), std::string(80, ' '));
}

TEST_F(StatusLineTest, PeriodicRedrawReplacesTheKeyHelp) {
  DrawSysopKeyHelp();
  // Drawing the status line clears `key_help_shown`, so a periodic redraw replaces the key help
  // rather than drawing under it.
  DrawStatusLine();
  EXPECT_FALSE(g_input.key_help_shown);
  EXPECT_EQ(At(25, 60, "HOME=Help"), "HOME=Help");
}

}  // namespace
}  // namespace splbay
