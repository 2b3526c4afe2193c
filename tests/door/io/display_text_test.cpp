/*
 * Checks the caller-output layer: DisplayText positions, colours and clamps a string, RenderMarkup
 * turns the marker characters into ANSI spans, and ClearScreen, ClearToEol and SendNewLines send
 * their sequences. Each case compares the bytes sent on the caller's line with the counters
 * g_output.screen_row and screen_col, which later calls rely on. The local console gets the same
 * bytes through the shadow screen. ANSI off, colour off and local mode each cut down what is sent.
 */
#include "door/io/display_text.h"

#include <gtest/gtest.h>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

// The escape byte that starts every ANSI sequence in the expected strings.
const std::string E = "\x1b";

class DisplayTextTest : public DoorTest {
 protected:
  DisplayTextTest() { RemoteSession(); }
};

// The marker-free text is 27 characters, so centring puts it at (80 - 27) / 2 = 26 and leaves the
// column counter at 26 + 27 = 53. %} opens a blinking bright-white span, and base fg 12 is sent as
// 1;31.
TEST_F(DisplayTextTest, PressEnterWorkedExample) {
  DisplayText(" Press (%}ENTER}) to Continue ",
              {.fg = 12, .row = 23, .centre = true, .markup = true});
  EXPECT_EQ(line.sent, E + "[23;26f" + E + "[1;31;40m Press (" + E + "[0m" + E + "[1;37;40m" + E +
                           "[5;37;40mENTER" + E + "[0m" + E + "[1;31;40m) to Continue " + E +
                           "[0m");
  EXPECT_EQ(g_output.screen_col, 53);
  EXPECT_EQ(g_output.screen_row, 23);
}

TEST_F(DisplayTextTest, PlainCallerGetsMarkupFreeTextOnly) {
  g_session.ansi = 0;
  DisplayText(" Press (%}ENTER}) to Continue ",
              {.fg = 12, .beep = true, .row = 23, .centre = true, .markup = true});
  EXPECT_EQ(line.sent, " Press (ENTER) to Continue \a");
}

TEST_F(DisplayTextTest, ColourOffSendsPositionTextAndReset) {
  g_session.colour = 0;
  // With colour off, the text is sent with its markers removed, between a position and a reset.
  DisplayText("a {b{ c", {.fg = 12, .row = 5, .col = 10, .markup = true});
  EXPECT_EQ(line.sent, E + "[5;10fa b c" + E + "[0m");
}

struct MarkupCase {
  const char* name;
  std::string text;
  int fg;
  int blink;
  std::string coloured;  // after the base sequence is known
  std::string plain;
};

TEST_F(DisplayTextTest, MarkupTable) {
  const std::string base = E + "[0;37;40m";  // fg 7 on 0
  // Marker rules traced here: a marker with no partner stays literal. @ opens cyan; a * before it
  // makes it normal intensity, a % makes it blink, and both orders of %* mean the same. ^ is
  // bright red. The same marker reopens after closing. A span closed inside another returns to the
  // base colour, not the outer span.
  const MarkupCase cases[] = {
      {"lone marker stays", "a~b", 7, 0, base + "a~b", "a~b"},
      {"lone percent stays", "50% off", 7, 0, base + "50% off", "50% off"},
      {"normal cyan", "x*@y@z", 7, 0,
       base + "x" + E + "[0m" + E + "[0;36;40my" + E + "[0m" + base + "z", "xyz"},
      {"blinking bright cyan", "%@y@", 7, 0,
       base + E + "[0m" + E + "[1;36;40m" + E + "[5;36;40my" + E + "[0m" + base, "y"},
      {"normal blinking cyan (%*)", "%*@y@", 7, 0,
       base + E + "[0m" + E + "[5;36;40my" + E + "[0m" + base, "y"},
      {"normal blinking cyan (*%)", "*%@y@", 7, 0,
       base + E + "[0m" + E + "[5;36;40my" + E + "[0m" + base, "y"},
      {"two spans same marker", "^a^b^c^", 7, 0,
       base + E + "[0m" + E + "[1;31;40ma" + E + "[0m" + base + "b" + E + "[0m" + E + "[1;31;40mc" +
           E + "[0m" + base,
       "abc"},
      {"nested span returns to base", "{a|b|c{", 7, 0,
       base + E + "[0m" + E + "[1;33;40ma" + E + "[0m" + E + "[1;35;40mb" + E + "[0m" + base + "c" +
           E + "[0m" + base,
       "abc"},
      {"blinking bright base", "hi", 14, 1, E + "[1;33;40m" + E + "[5;33;40mhi", "hi"},
      {"blinking normal base", "hi", 2, 1, E + "[5;32;40mhi", "hi"},
  };
  for (const MarkupCase& c : cases) {
    // fg is 12 or above for bright, so 14 is sent as 1;33 and then 5;33 for blink, while fg 2 is
    // sent with 5 alone.
    RenderedText r = RenderMarkup(c.text, c.fg, 0, c.blink, 1, false);
    EXPECT_EQ(r.coloured, c.coloured) << c.name;
    EXPECT_EQ(r.plain, c.plain) << c.name;
  }
}

// echo_raw is one-shot: it sends the markers untouched and DisplayText clears it afterwards.
TEST_F(DisplayTextTest, EchoRawLeavesMarkersAndIsClearedAfterwards) {
  g_output.echo_raw = true;
  DisplayText("~", {.fg = 14, .row = 1, .col = 1});
  EXPECT_NE(line.sent.find("~"), std::string::npos);
  EXPECT_FALSE(g_output.echo_raw);
}

// Rows clamp to 1-23 and columns to 1-80. Centring uses (80 - length) / 2, raised to 1. At 81
// characters centring is dropped and the given column 5 is kept. The column counter after the text
// never passes 80.
TEST_F(DisplayTextTest, ClampsAndCentres) {
  struct {
    int row, col, centre;
    std::string text;
    int want_row, want_col, want_after;
  } cases[] = {
      {30, 95, 0, "", 23, 80, 80},
      {0, 0, 0, "", 1, 1, 1},
      {0, 0, 1, "", 1, 40, 40},
      {1, 1, 1, std::string(10, 'x'), 1, 35, 45},
      {1, 1, 1, std::string(79, 'x'), 1, 1, 80},
      {1, 1, 1, std::string(80, 'x'), 1, 1, 80},
      {1, 5, 1, std::string(81, 'x'), 1, 5, 80},
      {1, 20, 0, std::string(70, 'x'), 1, 20, 80},
  };
  for (const auto& c : cases) {
    g_output.screen_row = 0;
    g_output.screen_col = 0;
    line.sent.clear();
    DisplayText(c.text, {.fg = 7, .row = c.row, .col = c.col, .centre = c.centre != 0});
    EXPECT_EQ(line.sent.substr(0, line.sent.find('f') + 1),
              E + "[" + std::to_string(c.want_row) + ";" + std::to_string(c.want_col) + "f")
        << c.text.size();
    EXPECT_EQ(g_output.screen_col, c.want_after) << c.text.size();
  }
}

// The bell goes only to the caller's line, never to the local console.
TEST_F(DisplayTextTest, BeepGoesToCallerNeverLocally) {
  DisplayText("x", {.fg = 7, .beep = true, .row = 1, .col = 1});
  EXPECT_EQ(line.sent.back(), '\a');
  EXPECT_EQ(console.output.find('\a'), std::string::npos);
}

TEST_F(DisplayTextTest, LocalModeSendsNothingAtAll) {
  g_session.local_mode = 1;
  // Every option is on, yet nothing reaches the caller. letter_case 1 still upper-cases the local
  // copy to X.
  DisplayText("x", {.fg = 7,
                    .blink = true,
                    .beep = true,
                    .row = 1,
                    .col = 1,
                    .newline = true,
                    .centre = true,
                    .letter_case = 1,
                    .markup = true});
  ClearScreen(0);
  ClearToEol(5, 1, 0);
  SendNewLines(3);
  EXPECT_EQ(line.sent, "");
  EXPECT_NE(console.output.find("X"), std::string::npos);
}

TEST_F(DisplayTextTest, LocalCopyMatchesCallerBytesAndLandsOnShadowScreen) {
  DisplayText("HELLO", {.fg = 14, .bg = 1, .row = 3, .col = 10});
  // The console output contains the exact bytes the caller was sent.
  EXPECT_NE(console.output.find(line.sent), std::string::npos);
  EXPECT_EQ(LocalRowText(3).substr(9, 5), "HELLO");
  EXPECT_EQ(LocalCell(3, 10) >> 8, MakeAttribute(14, 1));
}

// From row 22, three line ends reach row 25, two past 23, so two more CRLFs are sent (five in
// all). The row counter stops at 23.
TEST_F(DisplayTextTest, SendNewLinesAddsExtraLineEndsPastRow23) {
  g_output.screen_row = 22;
  g_output.screen_col = 17;
  SendNewLines(3);
  EXPECT_EQ(line.sent, "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(g_output.screen_row, 23);
  EXPECT_EQ(g_output.screen_col, 1);
  line.sent.clear();
  SendNewLines(0);
  EXPECT_EQ(line.sent, "");
}

TEST_F(DisplayTextTest, ClearScreenBackgroundsAndPlainCaller) {
  // Background 12 is sent as 41 (red) and 40 as 40 (black). Without ANSI a form feed is sent and
  // the counters return to 1,1.
  ClearScreen(12);
  EXPECT_EQ(line.sent, E + "[1;37;41m" + E + "[2J");
  line.sent.clear();
  ClearScreen(40);
  EXPECT_EQ(line.sent, E + "[1;37;40m" + E + "[2J");
  g_session.ansi = 0;
  line.sent.clear();
  ClearScreen(0);
  EXPECT_EQ(line.sent, "\f");
  EXPECT_EQ(g_output.screen_row, 1);
  EXPECT_EQ(g_output.screen_col, 1);
}

TEST_F(DisplayTextTest, ClearToEolWireBytesAndRangeChecks) {
  g_output.screen_row = 4;
  g_output.screen_col = 9;
  // Row 24 and column 0 are out of range, so nothing is sent and the counters stay at 4,9.
  ClearToEol(24, 1, 0);
  ClearToEol(5, 0, 0);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(g_output.screen_row, 4);
  EXPECT_EQ(g_output.screen_col, 9);
  ClearToEol(23, 1, 0);
  // The row is positioned, set to black, reset, set to white and erased, then the cursor is put
  // back, so the counters end at 23,1.
  const std::string pos = E + "[23;1f" + E + "[0;30;40m" + E + "[0m";
  EXPECT_EQ(line.sent, pos + E + "[1;37;40m" + E + "[0K" + pos);
  EXPECT_EQ(g_output.screen_row, 23);
  EXPECT_EQ(g_output.screen_col, 1);
}

// In local mode the shadow row is blanked, but the caller-side counters stay at 4,9.
TEST_F(DisplayTextTest, ClearToEolInLocalModeKeepsCounters) {
  g_session.local_mode = 1;
  g_output.screen_row = 4;
  g_output.screen_col = 9;
  LocalWrite("\x1b[23;1H" + std::string(10, 'Z'));
  ClearToEol(23, 1, 0);
  EXPECT_EQ(g_output.screen_row, 4);
  EXPECT_EQ(g_output.screen_col, 9);
  EXPECT_EQ(LocalRowText(23), std::string(80, ' '));
}

}  // namespace
}  // namespace splbay
