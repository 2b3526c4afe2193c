/*
 * Tests the sysop's local function keys through HandleSysopKey against a fake platform, checking
 * session fields, the local screen cells and what is sent to the caller. The fixture builds a
 * remote session on a chain-file drop, puts the clock ten minutes after door start and draws the
 * status line. Its clock callback replays keys scheduled with TypeLocalAt whenever the clock
 * passes their time, so keys reach the door while it waits inside a shell, chat or pause. Helpers
 * read back the local screen by one-based row and column.
 */
#include "door/session/sysop_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/io/status_line.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "door/session/exit_door.h"
#include "door/session/session_clock.h"
#include "door/session/start_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

// Named key codes handed to HandleSysopKey as the console delivers them; kEsc is the plain
// character value.
constexpr int kUp = 18432, kDown = 20480, kLeft = 19200, kRight = 19712, kHome = 18176;
constexpr int kF3 = 15616, kF4 = 15872, kF5 = 16128, kF7 = 16640, kF8 = 16896, kF9 = 17152,
              kF10 = 17408, kAltX = 11520, kAltN = 12544, kEsc = 27;

class SysopKeysTest : public testing::DoorTest {
 protected:
  SysopKeysTest() {
    RemoteSession();
    g_session.drop_kind = DropFormat::kChainTxt;  // nothing to write back at the end
    g_start.board_name = "The Tape Vault";
    // 20:10 against a door start of 20:00 with 60 minutes at start is why every test begins with
    // 50 minutes left.
    clock.Set(20, 10);
    g_session.door_start_minute = 20 * 60;
    g_session.logon_minute = 20 * 60;
    g_session.minutes_at_start = 60;
    g_session.security_level = 20;
    DrawStatusLine();
    // Runs on every clock advance: the map is ordered by time, so it types and drops each scripted
    // entry whose time has been reached, earliest first, and stops at the first one still in the
    // future.
    clock.on_advance = [this](double elapsed) {
      elapsed_ = elapsed;
      while (!script_.empty() && script_.begin()->first <= elapsed) {
        console.Type(script_.begin()->second);
        script_.erase(script_.begin());
      }
    };
  }

  // Reads n characters of the local screen from one-based row and column, so At(25, 71, 3) covers
  // columns 71 to 73.
  static std::string At(int row, int col, size_t n) {
    return LocalRowText(row).substr(static_cast<size_t>(col - 1), n);
  }

  // Types `keys` on the local keyboard once the clock has run `seconds` further; scripted keys
  // reach the door while it waits for input.
  void TypeLocalAt(double seconds, const std::string& keys) { script_[elapsed_ + seconds] += keys; }

  // Keyed by absolute elapsed seconds; two TypeLocalAt calls that land on the same time append
  // their keys to one entry.
  std::map<double, std::string> script_;
  double elapsed_ = 0;
};

// Each Up or Down moves the time by five minutes and each Left or Right moves the level by one,
// with the status line redrawn each time.
TEST_F(SysopKeysTest, ArrowsGiveAndTakeTimeAndLevel) {
  ASSERT_EQ(g_session.minutes_left, 50);
  HandleSysopKey(kUp);
  EXPECT_EQ(g_session.minutes_left, 55);
  HandleSysopKey(kUp);
  HandleSysopKey(kDown);
  // The adjustment is subtracted from the time left: Up, Up, Down is a net gain of 5 minutes
  // stored as -5, and 50 - (-5) = 55.
  EXPECT_EQ(g_session.sysop_time_adjust, -5);
  EXPECT_EQ(g_session.minutes_left, 55);
  EXPECT_EQ(At(25, 71, 3), " 55");

  HandleSysopKey(kLeft);
  EXPECT_EQ(g_session.security_level, 19);
  EXPECT_EQ(At(25, 15, 9), "Sec(0)=19");
  HandleSysopKey(kRight);
  HandleSysopKey(kRight);
  EXPECT_EQ(g_session.security_level, 21);
  EXPECT_EQ(At(25, 15, 9), "Sec(0)=21");

  // Taking more than is left shows 0, never less.
  for (int i = 0; i < 12; ++i) HandleSysopKey(kDown);
  EXPECT_EQ(g_session.minutes_left, 0);
  // Time and level changes are local only; the caller is sent nothing.
  EXPECT_EQ(line.sent, "");
}

// Alt-X and Alt-N each set their letter when it is not already showing and clear it to a space
// when it is; Alt-N over an X replaces it, as the steps table walks through.
TEST_F(SysopKeysTest, SysopFlagKeysOnlyInPcboardSessions) {
  struct Step {
    int key;
    const char* flag;
  };
  const Step steps[] = {{kAltX, "X"}, {kAltX, " "}, {kAltX, "X"}, {kAltN, "N"},
                        {kAltN, " "}, {kAltN, "N"}, {kAltX, "X"}};
  for (DropFormat kind : {DropFormat::kPcboardSys, DropFormat::kUsersSys}) {
    SCOPED_TRACE(static_cast<int>(kind));
    g_session.drop_kind = kind;
    g_session.sysop_flag = " ";
    for (const Step& s : steps) {
      HandleSysopKey(s.key);
      EXPECT_EQ(g_session.sysop_flag, s.flag);
      // The flag sits at row 24, column 74 of the local status line; the high byte of the cell is
      // its colour.
      EXPECT_EQ(At(24, 74, 1), s.flag);  // redrawn at once
      EXPECT_EQ(LocalCell(24, 74) >> 8, 0xF0);
    }
  }
  // With any other drop format both keys leave the flag untouched, here kept empty.
  for (DropFormat kind :
       {DropFormat::kNone, DropFormat::kDoorSys, DropFormat::kChainTxt, DropFormat::kTribbsSys}) {
    g_session.drop_kind = kind;
    g_session.sysop_flag = "";
    HandleSysopKey(kAltX);
    HandleSysopKey(kAltN);
    EXPECT_EQ(g_session.sysop_flag, "") << static_cast<int>(kind);
  }
}

// The flag still changes with the local display off, but row 24 stays blank.
TEST_F(SysopKeysTest, SysopFlagWithTheDisplayOffIsNotDrawn) {
  g_session.drop_kind = DropFormat::kPcboardSys;
  g_session.sysop_flag = " ";
  g_session.screen_display = 0;
  ResetLocalScreen();
  HandleSysopKey(kAltN);
  EXPECT_EQ(g_session.sysop_flag, "N");
  EXPECT_EQ(LocalRowText(24), std::string(80, ' '));
}

// F3, F4 and F7 each flip one field between 0 and -1, and every press leaves the key-help line up
// with Y or N marks for the three fields.
TEST_F(SysopKeysTest, FlagKeysToggleAndShowTheKeyHelp) {
  struct Step {
    int key;
    int16_t printer, page_bell, caller_alarm;
    const char* marks;  // columns 12, 24, 47 of row 25
  };
  const Step steps[] = {{kF3, -1, 0, 0, "YNN"},  {kF4, -1, -1, 0, "YYN"}, {kF7, -1, -1, -1, "YYY"},
                        {kF3, 0, -1, -1, "NYY"}, {kF4, 0, 0, -1, "NNY"},  {kF7, 0, 0, 0, "NNN"}};
  for (const Step& s : steps) {
    HandleSysopKey(s.key);
    EXPECT_EQ(g_session.printer, s.printer);
    EXPECT_EQ(g_session.page_bell, s.page_bell);
    EXPECT_EQ(g_session.caller_alarm, s.caller_alarm);
    EXPECT_TRUE(g_input.key_help_shown);
    std::string marks = At(25, 12, 1) + At(25, 24, 1) + At(25, 47, 1);
    EXPECT_EQ(marks, s.marks);
    EXPECT_EQ(At(25, 3, 8), "F3=Print");
  }
  EXPECT_EQ(line.sent, "");
}

// The status line is already up from the fixture, so the first Home shows the key help and the
// next brings the status line back.
TEST_F(SysopKeysTest, HomeTogglesBetweenStatusLineAndKeyHelp) {
  HandleSysopKey(kHome);
  EXPECT_EQ(At(25, 3, 8), "F3=Print");
  HandleSysopKey(kHome);
  EXPECT_EQ(At(25, 60, 9), "HOME=Help");
  HandleSysopKey(kHome);
  EXPECT_EQ(At(25, 3, 8), "F3=Print");
}

// Esc only matters in a chat; the other codes are plain keys or function keys with no sysop
// meaning, and none may adjust time, send output or run a shell.
TEST_F(SysopKeysTest, UnknownKeysAndEscOutsideAChatDoNothing) {
  for (int key : {kEsc, int{'A'}, 13, 0, 15104 /* F1 */, 17920 /* End */})
    EXPECT_EQ(HandleSysopKey(key), SysopKeyEffect::kNone) << key;
  EXPECT_EQ(g_session.sysop_time_adjust, 0);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(processes.shells_run, 0);
}

TEST_F(SysopKeysTest, EscDuringAChatEndsTheCurrentInput) {
  g_input.chat_active = 1;
  EXPECT_EQ(HandleSysopKey(kEsc), SysopKeyEffect::kEndsChat);
}

// A second chat is refused: the whole screen must be unchanged and chat_active stays set.
TEST_F(SysopKeysTest, F10WhileAChatRunsDoesNothing) {
  g_input.chat_active = 1;
  SavedScreen before;
  SaveTextScreen(before, 0, 1);
  HandleSysopKey(kF10);
  SavedScreen after;
  SaveTextScreen(after, 0, 1);
  EXPECT_EQ(before, after);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(g_input.chat_active, 1);
}

// F8 ends the program by throwing ProgramEnd with the stored exit code, after the goodbye texts
// are sent and the caller's line is closed.
TEST_F(SysopKeysTest, F8SendsTheCallerBackWithTheGoodbyeTexts) {
  g_exit.exit_code = 0;
  try {
    HandleSysopKey(kF8);
    FAIL() << "F8 returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_NE(line.sent.find("Thank you for using "), std::string::npos);
  EXPECT_NE(line.sent.find("Spool Bay 4.3-CMS"), std::string::npos);
  EXPECT_NE(line.sent.find("The Tape Vault"), std::string::npos);
  EXPECT_NE(line.sent.find(" reloads."), std::string::npos);
  EXPECT_FALSE(line.IsOpen());
}

// F9 clears the local screen and suppresses local output, status line included, while the caller
// still gets all text.
TEST_F(SysopKeysTest, F9TurnsTheLocalCopyOffAndOn) {
  DisplayText("BEFORE", {.fg = 7, .row = 5, .col = 1});
  HandleSysopKey(kF9);
  EXPECT_EQ(g_session.screen_display, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(LocalRowText(row), std::string(80, ' ')) << row;

  console.output.clear();
  DisplayText("HIDDEN", {.fg = 7, .row = 6, .col = 1});
  DrawStatusLine();
  EXPECT_EQ(console.output.find("HIDDEN"), std::string::npos);
  EXPECT_EQ(console.output.find("HOME=Help"), std::string::npos);
  EXPECT_NE(line.sent.find("HIDDEN"), std::string::npos);  // the caller still gets everything

  // Back on, the local screen shows the status lines again and the local cursor is put back on the
  // row the door is writing to.
  HandleSysopKey(kF9);
  EXPECT_EQ(g_session.screen_display, -1);
  EXPECT_EQ(At(24, 1, 10), "1 (19200) ");
  EXPECT_EQ(At(25, 60, 9), "HOME=Help");
  EXPECT_EQ(LocalCursorRow(), g_output.screen_row);
  DisplayText("SHOWN", {.fg = 7, .row = 7, .col = 1});
  EXPECT_NE(console.output.find("SHOWN"), std::string::npos);
  EXPECT_EQ(At(7, 1, 5), "SHOWN");
}

// ---- shell ----------------------------------------------------------------------------------

TEST_F(SysopKeysTest, ShellComesBackToTheInterruptedPrompt) {
  // Shells are allowed only when this command-line switch is set.
  g_start.command_line.sysop_shell = true;
  DisplayText("VOLUME 12", {.fg = 14, .bg = 1, .row = 5, .col = 10});
  g_output.screen_row = 7;
  g_output.screen_col = 20;
  std::string sent_before_shell;
  // Runs while the shell process would run: it records what was sent before the shell, spends ten
  // minutes and schedules the Enter that answers the pause after the sysop returns.
  processes.during_shell = [&] {
    sent_before_shell = line.sent;
    clock.Advance(600);  // the sysop stays away ten minutes
    TypeLocalAt(5, "\r");
  };

  HandleSysopKey(kF5);

  EXPECT_EQ(processes.shells_run, 1);
  EXPECT_NE(sent_before_shell.find("Sysop has exited to DOS ..."), std::string::npos);
  size_t back = line.sent.find("I'm back. Thanks for waiting!");
  ASSERT_NE(back, std::string::npos);
  // The return message must come after the shell, not before it.
  EXPECT_GT(back, sent_before_shell.size());
  EXPECT_NE(line.sent.find("ENTER", back), std::string::npos);  // the pause

  // The screen and the position are back (GetInputTest keeps the answer typed so far).
  EXPECT_EQ(At(5, 10, 9), "VOLUME 12");
  // The high byte of the cell keeps the colour the text was drawn in (foreground 14 on background
  // 1), so the replay restored colour as well as text.
  EXPECT_EQ(LocalCell(5, 10) >> 8, 0x1E);
  EXPECT_EQ(g_output.screen_row, 7);
  EXPECT_EQ(g_output.screen_col, 20);
  EXPECT_EQ(LocalCursorRow(), 7);
  EXPECT_EQ(LocalCursorCol(), 20);
  // The caller's clock ran on through the shell.
  EXPECT_EQ(g_session.minutes_left, 40);
  EXPECT_EQ(At(25, 60, 9), "HOME=Help");
}

// ---- chat -----------------------------------------------------------------------------------

TEST_F(SysopKeysTest, ChatGivesItsMinutesBack) {
  // Keeps the idle limit above the seven-minute chat so an idle timeout does not end it first.
  g_input.idle_limit = 900;  // nobody types for the whole chat
  DisplayText("MAIN MENU", {.fg = 15, .row = 3, .col = 1});
  g_output.screen_row = 23;
  g_output.screen_col = 30;
  int16_t lowest_left = g_session.minutes_left;
  // Records the lowest time left seen at any send, to prove the minutes counted down during the
  // chat.
  line.on_send = [&](std::string_view) {
    lowest_left = std::min(lowest_left, g_session.minutes_left);
  };
  // Esc ends the chat at seven minutes; the Enter two seconds later answers the closing pause.
  TypeLocalAt(7 * 60, "\x1b");
  TypeLocalAt(7 * 60 + 2, "\r");

  HandleSysopKey(kF10);

  EXPECT_NE(line.sent.find("Sysop CHAT active at 20:10"), std::string::npos);
  EXPECT_NE(line.sent.find("Sysop CHAT ended at 20:17"), std::string::npos);
  EXPECT_LE(lowest_left, 44);  // the chat's minutes were counted while it ran ...
  // The chat's seven minutes are stored as -7 and subtracted from the used time: 50 - 7 + 7 = 50.
  EXPECT_EQ(g_session.sysop_time_adjust, -7);
  EXPECT_EQ(g_session.minutes_left, 50);  // ... and came back at its end
  EXPECT_EQ(g_input.chat_active, 0);
  EXPECT_EQ(At(3, 1, 9), "MAIN MENU");
  EXPECT_EQ(g_output.screen_row, 23);
  EXPECT_EQ(g_output.screen_col, 30);
}

// Both the sysop's and the caller's lines are echoed to the caller in the same colour sequence.
TEST_F(SysopKeysTest, ChatLinesFromBothSidesAreEchoedInGreen) {
  g_input.idle_limit = 900;
  TypeLocalAt(1, "HI");
  TypeLocalAt(2, "\r");
  TypeLocalAt(3, "\x1b");
  TypeLocalAt(4, "\r");
  line.Type("YO\r");

  HandleSysopKey(kF10);

  EXPECT_NE(line.sent.find("\x1b[1;32;40mH"), std::string::npos);
  EXPECT_NE(line.sent.find("\x1b[1;32;40mY"), std::string::npos);
  // The chat lasts a few seconds, under a whole minute, so no time is given back.
  EXPECT_EQ(g_session.sysop_time_adjust, 0);
}

// Start at 23:50, clock at 23:58: 8 minutes used, 52 left. The chat runs five minutes past
// midnight to 00:03 and must still count 5, not a negative span, so 52 is left at its end.
TEST_F(SysopKeysTest, ChatAcrossMidnight) {
  g_input.idle_limit = 900;
  clock.Set(23, 58);
  g_session.door_start_minute = 23 * 60 + 50;
  g_session.logon_minute = 23 * 60 + 50;
  TypeLocalAt(5 * 60, "\x1b");
  TypeLocalAt(5 * 60 + 2, "\r");
  HandleSysopKey(kF10);
  EXPECT_NE(line.sent.find("Sysop CHAT ended at 00:03"), std::string::npos);
  EXPECT_EQ(g_session.sysop_time_adjust, -5);
  EXPECT_EQ(g_session.minutes_left, 60 - 8);
}

TEST_F(SysopKeysTest, F9DuringAChatLastsOnlyForTheChat) {
  g_input.idle_limit = 900;
  // This escape sequence is typed on the local console and taken as F9.
  TypeLocalAt(1, "\x1b[20~");  // F9: the local copy off
  TypeLocalAt(3, "\x1b");
  TypeLocalAt(5, "\r");
  HandleSysopKey(kF10);
  // The F9 given inside the chat is undone when it ends: the display is on again with the status
  // line drawn.
  EXPECT_EQ(g_session.screen_display, -1);
  EXPECT_EQ(At(25, 60, 9), "HOME=Help");
}

// A chat forces the local display on while it runs, then restores the off state before its closing
// pause.
TEST_F(SysopKeysTest, ChatWithTheDisplayOffIsShownLocallyWhileItRuns) {
  g_input.idle_limit = 900;
  HandleSysopKey(kF9);
  ASSERT_EQ(g_session.screen_display, 0);
  console.output.clear();
  TypeLocalAt(2, "\x1b");
  TypeLocalAt(4, "\r");

  HandleSysopKey(kF10);

  EXPECT_NE(console.output.find("Sysop CHAT active"), std::string::npos);
  EXPECT_NE(console.output.find("Sysop CHAT ended"), std::string::npos);
  // Off again before the closing pause: the sysop sees neither it nor the replay.
  EXPECT_EQ(console.output.find("Continue"), std::string::npos);
  EXPECT_NE(line.sent.find("Continue"), std::string::npos);
  EXPECT_EQ(g_session.screen_display, 0);
  EXPECT_EQ(LocalRowText(1).find("Sysop CHAT"), std::string::npos);
}

// ---- screen replay --------------------------------------------------------------------------

TEST_F(SysopKeysTest, BlinkingCellWithCharacterZeroIsReplayedAsIs) {
  SavedScreen saved;
  saved.fill(0x0720);
  // Attribute from MakeAttribute(28, 0) in the high byte, character 0 in the low byte; every other
  // cell is the blank value the test compares against.
  saved[0] = static_cast<uint16_t>(MakeAttribute(28, 0) << 8 | 0);  // blinking bright red
  line.sent.clear();

  RestoreSavedScreen(saved);

  // Built with an explicit length because the sequence holds a NUL byte, which a plain C string
  // literal would end at.
  const std::string blink_red_zero("\x1b[1;31;40m\x1b[5;31;40m\0\x1b[0m", 22);
  EXPECT_NE(line.sent.find("\x1b[1;1f" + blink_red_zero), std::string::npos) << line.sent;
  // The replay writes the same cell back to the local screen, character 0 included.
  EXPECT_EQ(LocalCell(1, 1), MakeAttribute(28, 0) << 8 | 0);
  EXPECT_EQ(LocalCell(1, 2), 0x0720);
}

// Text is placed at the corners, the middle and the last columns, with colour changes inside a
// row, to check the replay cell by cell on rows 1 to 23.
TEST_F(SysopKeysTest, ReplayRedrawsRowsOneToTwentyThree) {
  LocalPutText(1, 1, "TOP LEFT", 15, 1);
  LocalPutText(12, 30, "MIDDLE", 28, 4);
  LocalPutText(12, 36, "X", 2, 0);
  LocalPutText(17, 75, "RIGHT", 14, 0);  // up to column 79
  LocalPutText(22, 80, "Z", 10, 0);      // the last column of a row that gets a line end
  LocalPutText(23, 73, "BOTTOM!", 11, 5);
  SavedScreen saved;
  SaveTextScreen(saved, 0, 1);

  ResetLocalScreen();
  line.sent.clear();
  RestoreSavedScreen(saved);

  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(LocalCell(row, col), saved[(row - 1) * 80 + (col - 1)])
          << "row " << row << " col " << col;
    }
  }
  EXPECT_EQ(At(25, 60, 9), "HOME=Help");  // rows 24-25 stay the sysop's
  // A colour change shows its first character on its own, the rest goes with the next run.
  EXPECT_NE(line.sent.find("\x1b[23;73f\x1b[1;36;45mB\x1b[0m"
                           "\x1b[23;74f\x1b[1;36;45mOTTOM!\x1b[0m"
                           "\x1b[23;80f\x1b[0;37;40m \x1b[0m"),
            std::string::npos);
  // Rows 24 and 25 are never sent to the caller.
  EXPECT_EQ(line.sent.find("HOME=Help"), std::string::npos);
}

}  // namespace
}  // namespace splbay
