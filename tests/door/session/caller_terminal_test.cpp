// The caller's terminal as DetectAnsi finds it: the wait that ends with the cursor report, the
// UTF-8 probe on channels, the sysop's choice; and the line's translation both ways.
#include <gtest/gtest.h>

#include <string>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/session/start_door.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

const std::string kProbe = "\r\xe2\xa3\xbf\x1b[6n";

// A terminal on the fake line: it keeps its cursor column from what the door sends (a UTF-8
// terminal counts a character, a single-byte one every byte) and answers cursor-position requests
// with it, the first `answers` of them.
struct ScriptedTerminal {
  bool utf8 = true;
  int answers = 2;
  int row = 5, col = 10;
  void Sent(std::string_view bytes, testing::FakeCallerLine& line) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (bytes.substr(i, 4) == "\x1b[6n") {
        if (answers-- > 0)
          line.Type("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R");
        i += 3;
      } else if (c == '\r') {
        col = 1;
      } else if (c >= 0x20 && (!utf8 || (c & 0xC0) != 0x80)) {
        ++col;  // a UTF-8 continuation byte is part of its character
      }
    }
  }
};

class CallerTerminalTest : public DoorTest {
 protected:
  CallerTerminalTest() {
    RemoteSession();
    g_session.ansi = 0;
    line.on_send = [this](std::string_view sent) { terminal.Sent(sent, line); };
  }
  ScriptedTerminal terminal;
};

TEST_F(CallerTerminalTest, ProbesAndFindings) {
  struct Case {
    const char* name;
    bool network;
    int16_t fd_mode;
    bool utf8_terminal;
    int answers;
    const char* env;      // SPLBAY_CALLER_CHARSET, if set
    const char* switch_;  // -C, if given
    bool utf8;
    std::string sent;
  } cases[] = {
      {"socket, UTF-8 terminal", true, 0, true, 2, nullptr, nullptr, true,
       " \x1b[6n" + kProbe + "\r \r"},
      {"socket, single-byte terminal", true, 0, false, 2, nullptr, nullptr, false,
       " \x1b[6n" + kProbe + "\r   \r"},
      {"FD channel, UTF-8 terminal", false, 1, true, 2, nullptr, nullptr, true,
       " \x1b[6n" + kProbe + "\r \r"},
      {"socket, no second answer", true, 0, true, 1, nullptr, nullptr, false,
       " \x1b[6n" + kProbe + "\r   \r"},
      {"socket, no answer at all", true, 0, true, 0, nullptr, nullptr, false, " \x1b[6n"},
      {"serial line, UTF-8 terminal", false, 0, true, 2, nullptr, nullptr, false, " \x1b[6n"},
      {"serial line, forced UTF-8", false, 0, false, 2, "UTF-8", nullptr, true, " \x1b[6n"},
      {"socket, forced code page 437", true, 0, true, 2, "cp437", nullptr, false, " \x1b[6n"},
      {"the switch over the variable", true, 0, true, 2, "utf-8", "437", false, " \x1b[6n"},
      {"auto by the switch", true, 0, true, 2, "cp437", "auto", true,
       " \x1b[6n" + kProbe + "\r \r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.network = c.network;
    g_line.fossil_mode = c.fd_mode;
    g_line.caller_utf8 = false;
    g_session.ansi = 0;
    terminal = ScriptedTerminal{c.utf8_terminal, c.answers};
    processes.env.erase("SPLBAY_CALLER_CHARSET");
    if (c.env) processes.env["SPLBAY_CALLER_CHARSET"] = c.env;
    g_start.command_line.caller_charset = c.switch_ ? c.switch_ : "";
    line.sent.clear();
    DetectAnsi();
    EXPECT_EQ(g_line.caller_utf8, c.utf8);
    EXPECT_EQ(g_session.ansi, c.answers > 0 ? -1 : 0);
    // The probe went out as raw bytes; only what follows it is translated.
    EXPECT_EQ(line.sent, c.sent);
    EXPECT_EQ(line.Pending(), 0u) << "the answers are consumed";
  }
}

TEST_F(CallerTerminalTest, TheWaitEndsWithTheWholeReport) {
  struct Case {
    const char* name;
    int answers;
    bool split;  // the report comes in two pieces, the second after 0.4 s
    double low, high;
  } cases[] = {
      {"answer at once", 1, false, 0, 0.05},
      {"answer in two pieces", 1, true, 0.4, 0.5},
      {"no answer", 0, false, 2, 2.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = ScriptedTerminal{false, c.split ? 0 : c.answers};
    g_session.ansi = 0;
    bool rest_sent = false;
    const double start = clock.Monotonic();
    if (c.split) {
      line.on_send = [this](std::string_view sent) {
        if (sent == "\x1b[6n") line.Type("\x1b[5;");
      };
      clock.on_advance = [&](double) {
        if (!rest_sent && clock.Monotonic() - start >= 0.4) {
          line.Type("11R");
          rest_sent = true;
        }
      };
    }
    DetectAnsi();
    const double waited = clock.Monotonic() - start;
    EXPECT_GE(waited, c.low);
    EXPECT_LE(waited, c.high);
    EXPECT_EQ(g_session.ansi, c.answers > 0 ? -1 : 0);
    EXPECT_EQ(line.Pending(), 0u);
    clock.on_advance = nullptr;
    line.on_send = [this](std::string_view sent) { terminal.Sent(sent, line); };
  }
}

TEST_F(CallerTerminalTest, KeysAndTextOfAUtf8Caller) {
  g_line.caller_utf8 = true;
  SerialSend("\xC9\xCD\xBB \x1b[1;37;40m\x1b[2J");
  EXPECT_EQ(line.sent, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \x1b[1;37;40m\x1b[2J\x1b[H");
  ClearScreen(0);
  EXPECT_NE(line.sent.find("\x1b[2J\x1b[H"), std::string::npos);

  line.Type(
      "\xc3\x9c"
      "a\xe2\x82\xac\xe2\x95");
  std::string keys;
  while (SerialWaiting()) keys += static_cast<char>(SerialRead());
  EXPECT_EQ(keys,
            "\x9a"
            "a?")
      << "the half character waits";
  line.Type("\x94");
  EXPECT_EQ(SerialWaiting(), 1);
  EXPECT_EQ(SerialRead(), 0xC9);

  line.Type("\xe2\x95");
  SerialFlush();
  line.Type("b");
  EXPECT_EQ(SerialRead(), 'b') << "a flush drops a half character too";
}

TEST_F(CallerTerminalTest, SingleByteCallerGetsAndSendsTheBytesAsTheyAre) {
  const std::string bytes = "\xC9\xCD\xBB\x1b[2J\xff";
  SerialSend(bytes);
  EXPECT_EQ(line.sent, bytes);
  line.Type("\xc3\x9c");
  EXPECT_EQ(SerialRead(), 0xC3);
  EXPECT_EQ(SerialRead(), 0x9C);
}

TEST_F(CallerTerminalTest, UnknownNamesAreRunTimeErrors) {
  processes.env["SPLBAY_CALLER_CHARSET"] = "latin1";
  terminal = ScriptedTerminal{true, 1};
  try {
    DetectAnsi();
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 5);
    EXPECT_NE(e.detail.find("latin1"), std::string::npos);
  }
}

// The sysop's 23-row window scrolls when the caller's screen does: line ends on row 23 move the
// caller's cursor down to its last row first.
TEST_F(CallerTerminalTest, SysopWindowScrollsWithTheCallersScreen) {
  struct Case {
    int reported_rows;  // the Telnet client's window size; 0 none (25 rows)
    int scrolls[4];     // after each of four line ends from row 23
  } cases[] = {
      // No height: 25 rows, as a DOS terminal. A known height above 24 scrolls as 24 rows do,
      // within the caller's scroll region.
      {0, {0, 2, 2, 2}},  {25, {1, 2, 2, 2}}, {24, {1, 2, 2, 2}},
      {30, {1, 2, 2, 2}}, {20, {2, 2, 2, 2}},  // too small for the text area: counts as 23
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported_rows);
    ResetLocalScreen();
    g_output = OutputState{};
    LocalSetWindow(1, 23);  // the sysop's text window, as at the door's start
    line.screen_rows = c.reported_rows;
    g_session.ansi = -1;
    for (int row = 1; row <= 23; ++row)
      DisplayText("ROW" + std::to_string(row), {.fg = 7, .row = row, .col = 1});
    line.sent.clear();
    int top = 1;  // the text row now on row 1 of the sysop's window
    for (int scrolls : c.scrolls) {
      SendNewLines(1);
      top += scrolls;
      EXPECT_EQ(LocalRowText(1).substr(0, 5), ("ROW" + std::to_string(top) + "  ").substr(0, 5));
    }
    EXPECT_EQ(line.sent, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n")
        << "the caller's bytes whatever the height";
    EXPECT_EQ(g_output.screen_row, 23);
  }
}

// A caller taller than 24 rows gets its scrolling kept to rows 1 to 24, set just before the
// cursor is next placed and given back at the end; every other caller gets the bytes as before.
TEST_F(CallerTerminalTest, TallCallersScrollWithinTwentyFourRows) {
  // The door's screens of a listing: a clear, a line at row 23 and its line end, a pause prompt.
  const std::string today =
      "\x1b[1;37;40m\x1b[2J"
      "\x1b[23;1f\x1b[1;33;40mLINE\x1b[0m\r\n\r\n"
      "\x1b[23;1f\x1b[1;31;40mPAUSE\x1b[0m";
  struct Case {
    int rows;
    bool ansi;
    std::string want;
  } cases[] = {
      {0, true, today},
      {24, true, today},
      {23, true, today},
      {40, false, "\fLINE\r\n\r\nPAUSE"},  // plain text: no sequences at all
      {25, true, "\x1b[1;24r" + today + "\x1b[r\x1b[23;6H"},
      {40, true, "\x1b[1;24r" + today + "\x1b[r\x1b[23;6H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.ansi ? " rows, ANSI" : " rows, plain"));
    g_output = OutputState{};
    g_session.ansi = c.ansi ? -1 : 0;
    line.screen_rows = c.rows;
    line.sent.clear();
    ClearScreen(0);
    DisplayText("LINE", {.fg = 14, .row = 23, .col = 1, .newline = true});
    DisplayText("PAUSE", {.fg = 12, .row = 23, .col = 1});
    ReleaseCallerScrollArea();
    EXPECT_EQ(line.sent, c.want);
    line.sent.clear();
    DisplayText("X", {.fg = 7, .row = 1, .col = 1});
    EXPECT_EQ(line.sent.find("\x1b[1;24r"), std::string::npos) << "released for good";
  }
}

// The caller's window changes height during the session: the region follows it.
TEST_F(CallerTerminalTest, ScrollRegionFollowsTheCallersWindow) {
  g_session.ansi = -1;
  struct Step {
    int rows;
    const char* sent_before_position;
  } steps[] = {{24, ""}, {40, "\x1b[1;24r"}, {40, ""}, {30, "\x1b[1;24r"}, {24, "\x1b[r"},
               {0, ""},  {25, "\x1b[1;24r"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.rows);
    line.screen_rows = step.rows;
    line.sent.clear();
    DisplayText("A", {.fg = 7, .row = 5, .col = 1});
    EXPECT_EQ(line.sent.substr(0, line.sent.find("\x1b[5;1f")), step.sent_before_position);
  }
}

// A code page 437 caller on a channel gets ESC[H after every full clear, however the sends cut
// the sequence; a serial caller gets the bytes as they are.
TEST_F(CallerTerminalTest, ChannelCallersGetHomeAfterEveryClear) {
  for (bool channel : {false, true}) {
    SCOPED_TRACE(channel ? "channel" : "serial");
    line.network = channel;
    line.sent.clear();
    for (const char* piece : {"A\x1b[2J", "B\x1b[", "2J", "C\x1b[2K\x1b[1;2JD\x1b[0J"})
      SerialSend(piece);
    const std::string as_made = "A\x1b[2JB\x1b[2JC\x1b[2K\x1b[1;2JD\x1b[0J";
    EXPECT_EQ(line.sent,
              channel ? "A\x1b[2J\x1b[HB\x1b[2J\x1b[HC\x1b[2K\x1b[1;2JD\x1b[0J" : as_made);
  }
  g_line.fossil_mode = 1;  // FD mode: the BBS's own channel, a pseudo-terminal or a pipe
  line.network = false;
  g_session.ansi = -1;
  line.sent.clear();
  ClearScreen(0);
  EXPECT_EQ(line.sent, "\x1b[1;37;40m\x1b[2J\x1b[H");
}

}  // namespace
}  // namespace splbay
