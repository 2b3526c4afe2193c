#include "door/console/local_screen.h"

#include <gtest/gtest.h>

#include "door/app/reset_state.h"
#include "door/io/error_report.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/session/exit_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

class LocalScreenTest : public DoorTest {
 protected:
  LocalScreenTest() { g_session.screen_display = -1; }
  int Attr(int row, int col) { return LocalCell(row, col) >> 8; }
  char Char(int row, int col) { return static_cast<char>(LocalCell(row, col) & 0xFF); }
};

TEST_F(LocalScreenTest, InterpretsWhatAnsiSysUnderstands) {
  LocalWrite("\x1b[2J\x1b[5;10fAB\x1b[1;31;44mC\x1b[0m\x1b[sD\x1b[3CE\x1b[uF");
  EXPECT_EQ(LocalRowText(5).substr(9, 10), "ABCF   E  ");
  EXPECT_EQ(Attr(5, 12), MakeAttribute(12, 1));
  EXPECT_EQ(Attr(5, 10), 7);
  LocalWrite("\x1b[5;12H\x1b[K");
  EXPECT_EQ(LocalRowText(5).substr(9, 10), "AB        ");
  LocalWrite("\x1b[5;1H\x1b[5;33mX\tY\r\bZ");
  EXPECT_EQ(Char(5, 1), 'Z');
  EXPECT_EQ(Char(5, 9), 'Y');
  EXPECT_EQ(Attr(5, 1), MakeAttribute(6 + 16, 0));
}

TEST_F(LocalScreenTest, TextWindowScrollsWithoutTouchingTheStatusRows) {
  LocalSetWindow(1, 23);
  LocalPutText(24, 1, "STATUS", 0, 7);
  LocalWrite("\x1b[1;1HTOP\x1b[23;1HBOTTOM\r\n");
  EXPECT_EQ(LocalRowText(22).substr(0, 6), "BOTTOM");
  EXPECT_EQ(LocalRowText(1).substr(0, 3), "   ");
  EXPECT_EQ(LocalRowText(24).substr(0, 6), "STATUS");
}

// Escape characters made readable in a failure message.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return out;
}

// Whatever in the session's output clears or writes over rows 24 and 25 (a full clear, a form
// feed, an erase to the end of the screen, a screen file placing text there), the status rows
// stay: in the shadow, and on the terminal, which gets them again after the write.
TEST_F(LocalScreenTest, StatusRowsSurviveAnythingTheSessionWrites) {
  for (const char* bytes :
       {"\x1b[2J", "\f", "\x1b[1;1H\x1b[J", "\x1b[1;1H\x1b[0J", "\x1b[25;1HSTRAY TEXT"}) {
    ResetLocalScreen();
    LocalSetWindow(1, 23);
    LocalPutText(24, 1, "STATUS ONE", 0, 7);
    LocalPutText(25, 3, "STATUS TWO", 14, 4);
    LocalWrite("\x1b[5;1Hbody");
    console.output.clear();
    LocalWrite(bytes);
    EXPECT_EQ(LocalRowText(24).substr(0, 10), "STATUS ONE") << Escaped(bytes);
    EXPECT_EQ(LocalRowText(25).substr(2, 10), "STATUS TWO") << Escaped(bytes);
    EXPECT_EQ(Attr(25, 3), MakeAttribute(14, 4)) << Escaped(bytes);
    const std::string& out = console.output;
    size_t row24 = out.find("\x1b[24;1H");
    ASSERT_NE(row24, std::string::npos) << Escaped(out);
    EXPECT_NE(out.find("STATUS ONE", row24), std::string::npos) << Escaped(out);
    EXPECT_NE(out.find("\x1b[25;1H", row24), std::string::npos) << Escaped(out);
    EXPECT_NE(out.find("STATUS TWO", row24), std::string::npos) << Escaped(out);
    // The session's output goes on at the cursor the write left.
    EXPECT_EQ(out.substr(out.size() - 2),
              "\x1b"
              "8")
        << Escaped(out);
  }
  // Output that stays in the text window sends no status rows.
  console.output.clear();
  LocalWrite("\x1b[1;1H\x1b[K\x1b[3;1Hmore\r\n");
  EXPECT_EQ(console.output.find("\x1b[24;1H"), std::string::npos) << Escaped(console.output);
}

TEST_F(LocalScreenTest, EscapeSequenceSplitAcrossWrites) {
  LocalWrite("\x1b[3;");
  LocalWrite("4HQ");
  EXPECT_EQ(Char(3, 4), 'Q');
}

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
  CellPosition p = LocalBackspace();
  EXPECT_EQ(p.row, 1);
  EXPECT_EQ(p.col, 1);
  LocalWrite("\x1b[4;80HZ\x1b[5;1H");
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
  EXPECT_EQ(saved[0] >> 8, MakeAttribute(12 + 16, 2));
}

TEST_F(LocalScreenTest, ErrorReportLogsAndEnds) {
  g_exit.exit_code = 254;
  LocalTime when{1993, 12, 10, 20, 5, 1};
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
    // Not the code of a caller who left: the BBS must tell a failure from a normal end.
    EXPECT_EQ(end.exit_code, kExitFatalError);
  }
  try {
    ReportError(61, 7);
  } catch (const ProgramEnd&) {
  }
  const std::string& log = files.files["SPLBAY.ERR"];
  EXPECT_EQ(log.find("ERROR #  53  in Line 30 "), 11u);
  EXPECT_NE(log.find("\r\nRERIV-OVO: ERROR #  61  in Line 7  ON"), std::string::npos);
  EXPECT_NE(LocalRowText(20).find("Disk Full  Aborting......."), std::string::npos);
  EXPECT_NE(console.output.find("Disk Full"), std::string::npos);
  EXPECT_EQ(line.sent, "");  // the caller sees nothing of it
}

TEST_F(LocalScreenTest, ErrorReportEndsWithTheFatalCodeUnlessARequestIsComplete) {
  // Every code set before the error, normal ends and none; only a request whose RESTORE.BAT is
  // written keeps 255, so that it is still carried out.
  const int cases[][2] = {{0, kExitFatalError},
                          {kExitLeftDoor, kExitFatalError},
                          {kExitCallEnded, kExitFatalError},
                          {kExitCallEndedShort, kExitFatalError},
                          {kExitRestoreRequested, kExitRestoreRequested}};
  for (const auto& c : cases) {
    g_exit.exit_code = c[0];
    try {
      ReportError(57, 1);
      FAIL() << "ReportError returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, c[1]) << "set before: " << c[0];
    }
  }
  for (int normal : {0, kExitLeftDoor, kExitRestoreRequested, kExitCallEnded, kExitCallEndedShort})
    EXPECT_NE(kExitFatalError, normal);
}

TEST_F(LocalScreenTest, ErrorReportWaitEndsOnAKey) {
  console.Type("x");
  EXPECT_THROW(ReportError(5, 1), ProgramEnd);
  EXPECT_LT(clock.Monotonic(), 0.5);
}

}  // namespace
}  // namespace splbay
