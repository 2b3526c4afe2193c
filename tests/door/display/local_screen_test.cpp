/*
 * Exercises the local shadow screen through its public calls. LocalWrite feeds ANSI text to an
 * interpreter that updates a grid of cells, each cell holding the character in its low byte and
 * the attribute above it. The cells are read back through LocalCell and LocalRowText. The same
 * grid serves scroll windows, backspacing, big-letter banners, saved screens and the fatal-error
 * report, which writes a log file and ends the program by throwing ProgramEnd.
 */
#include "door/display/local_screen.h"

#include <gtest/gtest.h>

#include "door/display/error_report.h"
#include "door/display/sys/door_error.h"
#include "door/dropfiles/session_record.h"
#include "door/session/exit_door.h"
#include "door/state.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

class LocalScreenTest : public DoorTest {
 protected:
  // Display is set to -1 here, while the display-off test sets it to 0.
  LocalScreenTest() { g_session.screen_display = -1; }
  int Attr(int row, int col) { return LocalCell(row, col) >> 8; }
  char Char(int row, int col) { return static_cast<char>(LocalCell(row, col) & 0xFF); }
};

TEST_F(LocalScreenTest, InterpretsWhatAnsiSysUnderstands) {
  // Traced: AB lands in columns 10-11, C in 12 as bright red on blue, the cursor is saved at 13
  // and D written there, E goes three columns on at 17, then the restore puts F over D.
  LocalWrite("\x1b[2J\x1b[5;10fAB\x1b[1;31;44mC\x1b[0m\x1b[sD\x1b[3CE\x1b[uF");
  EXPECT_EQ(LocalRowText(5).substr(9, 10), "ABCF   E  ");
  EXPECT_EQ(Attr(5, 12), MakeAttribute(12, 1));
  EXPECT_EQ(Attr(5, 10), 7);
  // Erasing from column 12 to the end of the line leaves only AB.
  LocalWrite("\x1b[5;12H\x1b[K");
  EXPECT_EQ(LocalRowText(5).substr(9, 10), "AB        ");
  // The tab moves from column 2 to 9. The carriage return, and then a backspace at column 1, leave
  // the cursor at column 1, so Z overwrites X. The 5 in the colour sequence adds 16 to the
  // foreground.
  LocalWrite("\x1b[5;1H\x1b[5;33mX\tY\r\bZ");
  EXPECT_EQ(Char(5, 1), 'Z');
  EXPECT_EQ(Char(5, 9), 'Y');
  EXPECT_EQ(Attr(5, 1), MakeAttribute(6 + 16, 0));
}

// Row 24 lies outside the 1-23 window, so the line feed after BOTTOM scrolls rows 1-23 up by one
// and leaves STATUS in place.
TEST_F(LocalScreenTest, TextWindowScrollsWithoutTouchingTheStatusRows) {
  LocalSetWindow(1, 23);
  LocalPutText(24, 1, "STATUS", 0, 7);
  LocalWrite("\x1b[1;1HTOP\x1b[23;1HBOTTOM\r\n");
  EXPECT_EQ(LocalRowText(22).substr(0, 6), "BOTTOM");
  EXPECT_EQ(LocalRowText(1).substr(0, 3), "   ");
  EXPECT_EQ(LocalRowText(24).substr(0, 6), "STATUS");
}

// The interpreter keeps a half-read escape sequence between calls.
TEST_F(LocalScreenTest, EscapeSequenceSplitAcrossWrites) {
  LocalWrite("\x1b[3;");
  LocalWrite("4HQ");
  EXPECT_EQ(Char(3, 4), 'Q');
}

// On a UTF-8 terminal each byte goes out as its Unicode counterpart, while the shadow cell keeps
// the original byte. With UTF-8 off, the byte goes out unchanged.
TEST_F(LocalScreenTest, Cp437IsShownThroughUnicodeOnUtf8Terminals) {
  console.utf8 = true;
  LocalWrite("\x1b[1;1H\xe9\x18\xdb");
  EXPECT_NE(console.output.find("\u0398\u2191\u2588"), std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(Char(1, 1)), 0xE9);
  console.utf8 = false;
  console.output.clear();
  LocalWrite("\xe9");
  EXPECT_EQ(console.output, "\xe9");
}

TEST_F(LocalScreenTest, DisplayOffKeepsTheShadowButWritesNothing) {
  g_session.screen_display = 0;
  LocalWrite("\x1b[2;2HX");
  EXPECT_EQ(console.output, "");
  EXPECT_EQ(Char(2, 2), 'X');
}

TEST_F(LocalScreenTest, Attributes) {
  // 207 is 128 + 4*16 + 15, so a foreground above 15 sets the 128 bit. A background of 9 carries
  // into that same bit, so splitting 151 gives back fg 23 and bg 1 rather than 7 and 9.
  EXPECT_EQ(MakeAttribute(31, 4), 207);
  EXPECT_EQ(MakeAttribute(28, 0), 140);
  EXPECT_EQ(SplitAttribute(140).fg, 28);
  EXPECT_EQ(SplitAttribute(140).bg, 0);
  EXPECT_EQ(MakeAttribute(7, 9), 151);
  EXPECT_EQ(SplitAttribute(151).fg, 23);
  EXPECT_EQ(SplitAttribute(151).bg, 1);
}

TEST_F(LocalScreenTest, Backspace) {
  LocalGotoXY(1, 1);
  // At row 1, column 1 there is nothing to back over, so the position stays put.
  CellPosition p = LocalBackspace();
  EXPECT_EQ(p.row, 1);
  EXPECT_EQ(p.col, 1);
  LocalWrite("\x1b[4;80HZ\x1b[5;1H");
  // From row 5, column 1 the backspace wraps to column 80 of row 4 and blanks that cell.
  p = LocalBackspace();
  EXPECT_EQ(p.row, 4);
  EXPECT_EQ(p.col, 80);
  EXPECT_EQ(Char(4, 80), ' ');
}

TEST_F(LocalScreenTest, BigText) {
  DrawBigText("ERROR!", "#", 8, 20, 207);
  // The block covers rows 8-15 and columns 20-67; the E's top bar is filled.
  std::string row8 = LocalRowText(8);
  EXPECT_EQ(row8.find('#'), 20u);  // column 21: the font leaves one blank column on the left
  EXPECT_LT(row8.rfind('#'), 67u);
  EXPECT_EQ(Attr(8, 21), 207);
  for (int r = 16; r <= 25; ++r) EXPECT_EQ(LocalRowText(r).find('#'), std::string::npos);

  // An empty fill string falls back to byte 0xDB, and only the first character of a longer fill is
  // used.
  ResetLocalScreen();
  DrawBigText(" ", "#", 1, 1, 7);
  DrawBigText("I", "", 1, 1, 7);
  DrawBigText("I", "XY", 10, 1, 7);
  EXPECT_NE(LocalRowText(1).find('\xdb'), std::string::npos);
  EXPECT_NE(LocalRowText(10).find('X'), std::string::npos);
  EXPECT_EQ(LocalRowText(10).find('Y'), std::string::npos);
}

TEST_F(LocalScreenTest, SavedScreenHoldsCharactersAndAttributes) {
  LocalWrite("\x1b[1;1H\x1b[1;5;31;42mA");
  SavedScreen saved;
  SaveTextScreen(saved, 0, 1);
  EXPECT_EQ(saved[0] & 0xFF, 'A');
  // Bold red is 12 and blink adds 16, on green 2.
  EXPECT_EQ(saved[0] >> 8, MakeAttribute(12 + 16, 2));
}

TEST_F(LocalScreenTest, ErrorReportLogsAndEnds) {
  g_exit.exit_code = 254;
  LocalTime when{1993, 12, 10, 20, 5, 1};
  // The prefix before ERROR is 11 characters. A non-negative location is printed with a leading
  // space, a negative one with its minus sign and no space.
  EXPECT_EQ(ErrorLogLine(53, 30, when),
            "RERIV-OVO: ERROR #  53  in Line 30  ON 12-10-1993 AT 20:05:01");
  EXPECT_EQ(ErrorLogLine(8, -5, when),
            "RERIV-OVO: ERROR #  8  in Line-5  ON 12-10-1993 AT 20:05:01");
  EXPECT_EQ(ErrorMessage(8), "Undefined error");
  EXPECT_EQ(ErrorMessage(76), "Path not found");

  g_session.screen_display = 0;  // the report shows even with the session's display off
  try {
    ReportError(53, 30);
    FAIL() << "ReportError returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 254);
  }
  try {
    ReportError(61, 7);
  } catch (const ProgramEnd&) {
  }
  const std::string& log = files.files["SPLBAY.ERR"];
  // 11 means the first entry begins at byte 0. The second entry follows a CRLF, so entries are
  // appended, not overwritten.
  EXPECT_EQ(log.find("ERROR #  53  in Line 30 "), 11u);
  EXPECT_NE(log.find("\r\nRERIV-OVO: ERROR #  61  in Line 7  ON"), std::string::npos);
  EXPECT_NE(LocalRowText(20).find("Disk Full  Aborting......."), std::string::npos);
  EXPECT_NE(console.output.find("Disk Full"), std::string::npos);
  EXPECT_EQ(line.sent, "");  // the caller sees nothing of it
}

TEST_F(LocalScreenTest, ErrorReportWaitEndsOnAKey) {
  console.Type("x");
  EXPECT_THROW(ReportError(5, 1), ProgramEnd);
  // The fake clock shows that the key typed beforehand ended the wait in under half a second.
  EXPECT_LT(clock.Monotonic(), 0.5);
}

}  // namespace
}  // namespace splbay
