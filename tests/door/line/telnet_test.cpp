/*
 * Checks the door's telnet layer. TelnetOpening writes the door's first offers and records them in
 * TelnetState. TelnetFilter then strips commands from caller bytes into data and writes any
 * negotiation answers into reply. Between calls it keeps unfinished commands, CR handling and
 * window-size reports in the same state. TelnetEscape doubles 0xFF on the way out, and the
 * LineInput functions queue filtered bytes for the door. Every filter test calls TelnetOpening
 * first, because what the door already offered decides which requests need an answer.
 */
#include "door/line/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace splbay {
namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  // Each int is cast to char, so 255 becomes the byte 0xFF.
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

constexpr int IAC = 255, WILL = 251, WONT = 252, DO = 253, DONT = 254, SB = 250, SE = 240;
constexpr int ECHO_ = 1, SGA = 3, BIN = 0, NAWS = 31, TTYPE = 24;

// The byte order of the offers is fixed: WILL for echo, go-ahead suppression and binary, then DO
// for binary and the window size.
TEST(TelnetFilter, OpeningOffersEchoGoAheadsBinaryBothWaysAndAsksForTheWindowSize) {
  TelnetState s;
  EXPECT_EQ(TelnetOpening(s),
            B({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, WILL, BIN, IAC, DO, BIN, IAC, DO, NAWS}));
}

// CR NUL and CR LF both become one CR, while a lone CR or LF stays. In CR CR LF only the second CR
// takes the LF. A request already agreed in the opening gets no answer. Each refusal goes out once
// per option, and a WONT or DONT for something never asked gets no answer at all.
TEST(TelnetFilter, CommandsLeaveOnlyTheCallersBytes) {
  struct Case {
    const char* name;
    std::string in;
    std::string data;
    std::string reply;
  } cases[] = {
      {"plain bytes", "abc", "abc", ""},
      {"IAC IAC is one 0xFF", B({'a', IAC, IAC, 'b'}), B({'a', 255, 'b'}), ""},
      {"CR NUL is one CR", B({'a', 13, 0, 'b'}), B({'a', 13, 'b'}), ""},
      {"CR LF is one CR", "a\r\nb", "a\rb", ""},
      {"CR alone stays", "a\rb", "a\rb", ""},
      {"CR CR keeps both", "\r\r\n", "\r\r", ""},
      {"LF alone stays", "a\nb", "a\nb", ""},
      {"window size report", B({'x', IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'y'}), "xy", ""},
      {"window size holding 255", B({IAC, SB, NAWS, 0, IAC, IAC, 0, 24, IAC, SE, 'q'}), "q", ""},
      {"terminal type", B({IAC, SB, TTYPE, 0, 'A', 'N', 'S', 'I', IAC, SE}), "", ""},
      {"NOP, GA, AYT dropped", B({IAC, 241, 'a', IAC, 249, IAC, 246, 'b'}), "ab", ""},
      {"accepted offers answer nothing",
       B({IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BIN, IAC, WILL, BIN}), "", ""},
      {"client's go-ahead suppression accepted", B({IAC, WILL, SGA}), "", B({IAC, DO, SGA})},
      {"NAWS agreed as asked, TTYPE offer refused", B({IAC, WILL, NAWS, IAC, WILL, TTYPE}), "",
       B({IAC, DONT, TTYPE})},
      {"a request to do another option refused", B({IAC, DO, 5}), "", B({IAC, WONT, 5})},
      {"refusal never repeated", B({IAC, WILL, TTYPE, IAC, WILL, TTYPE, IAC, DO, 5, IAC, DO, 5}),
       "", B({IAC, DONT, TTYPE, IAC, WONT, 5})},
      {"client without window size refuses once", B({IAC, WONT, NAWS, IAC, WONT, NAWS}), "",
       B({IAC, DONT, NAWS})},
      {"DONT ECHO switches echo off once", B({IAC, DONT, ECHO_, IAC, DONT, ECHO_}), "",
       B({IAC, WONT, ECHO_})},
      {"WONT BINARY stops asking", B({IAC, WONT, BIN, IAC, WONT, BIN}), "", B({IAC, DONT, BIN})},
      {"a lone WONT for what was never asked", B({IAC, WONT, TTYPE, IAC, DONT, NAWS}), "", ""},
  };
  for (const Case& c : cases) {
    TelnetState s;
    // Its output is dropped, but the state now holds what the door offered.
    TelnetOpening(s);
    std::string data, reply;
    TelnetFilter(s, c.in, data, reply);
    EXPECT_EQ(data, c.data) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
  }
}

TEST(TelnetFilter, CommandsSplitAcrossReadsAreStillTakenOut) {
  const std::string in =
      B({'a', 13, 0, IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, IAC, IAC, 'z', IAC, WILL, TTYPE});
  // All 19 cut points of an 18-byte input. A CR NUL, a window report, a doubled IAC or a WILL
  // split between reads must still be taken out whole.
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    TelnetState s;
    TelnetOpening(s);
    std::string data, reply;
    TelnetFilter(s, in.substr(0, cut), data, reply);
    TelnetFilter(s, in.substr(cut), data, reply);
    // 'a', then CR from CR NUL, then 0xFF from IAC IAC, then 'z'.
    EXPECT_EQ(data, B({'a', 13, 255, 'z'})) << "cut at " << cut;
    EXPECT_EQ(reply, B({IAC, DONT, TTYPE})) << "cut at " << cut;
  }
}

// The window report's payload is width then height, each two bytes with the high byte first, so
// 1,44 gives 1×256+44 = 300 columns. A doubled 0xFF counts as one payload byte. A payload that is
// not exactly four bytes, or data for another option, leaves the sizes at 0. A report takes effect
// only at IAC SE.
TEST(TelnetFilter, WindowSizeReportsGiveTheCallersScreen) {
  struct Case {
    const char* name;
    std::string in;
    int cols, rows;
  } cases[] = {
      {"80 by 24", B({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE}), 80, 24},
      {"132 by 50 after keys", B({'a', IAC, SB, NAWS, 0, 132, 0, 50, IAC, SE}), 132, 50},
      {"255 rows doubled", B({IAC, SB, NAWS, 0, 80, 0, IAC, IAC, IAC, SE}), 80, 255},
      {"300 columns", B({IAC, SB, NAWS, 1, 44, 0, 25, IAC, SE}), 300, 25},
      {"a later report wins",
       B({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, IAC, SB, NAWS, 0, 80, 0, 40, IAC, SE}), 80, 40},
      {"too short: none", B({IAC, SB, NAWS, 0, 80, 0, IAC, SE}), 0, 0},
      {"too long: none", B({IAC, SB, NAWS, 0, 80, 0, 24, 0, IAC, SE}), 0, 0},
      {"another option's data: none", B({IAC, SB, TTYPE, 0, 80, 0, 24, IAC, SE}), 0, 0},
      {"unfinished: none yet", B({IAC, SB, NAWS, 0, 80, 0, 24}), 0, 0},
  };
  for (const Case& c : cases) {
    TelnetState s;
    TelnetOpening(s);
    std::string data, reply;
    TelnetFilter(s, c.in, data, reply);
    EXPECT_EQ(s.window_cols, c.cols) << c.name;
    EXPECT_EQ(s.window_rows, c.rows) << c.name;
    // Window reports are never answered.
    EXPECT_EQ(reply, "") << c.name;
  }
}

TEST(TelnetFilter, WindowSizeReportSplitAcrossReads) {
  const std::string in = B({'x', IAC, SB, NAWS, 0, 80, 0, IAC, IAC, IAC, SE, 'y'});
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    TelnetState s;
    TelnetOpening(s);
    std::string data, reply;
    TelnetFilter(s, in.substr(0, cut), data, reply);
    TelnetFilter(s, in.substr(cut), data, reply);
    EXPECT_EQ(data, "xy") << "cut at " << cut;
    // The doubled 0xFF and the closing IAC SE still give 255 rows wherever the cut falls.
    EXPECT_EQ(s.window_rows, 255) << "cut at " << cut;
  }
}

TEST(TelnetFilter, EveryFfGoesOutDoubled) {
  // Each 0xFF is doubled so the caller reads it as data, and every other byte passes unchanged.
  EXPECT_EQ(TelnetEscape(B({'a', 255, 255, 'b', 255})),
            B({'a', 255, 255, 255, 255, 'b', 255, 255}));
  EXPECT_EQ(TelnetEscape("plain\r\n"), "plain\r\n");
}

// What both systems' lines keep of their input: bytes handed out one at a time, new reads added
// only once the last ones are taken, commands out and answered on a network line alone, and a
// flush that still answers the negotiation it throws away.
TEST(LineInput, KeepsWhatTheDoorHasNotTakenAndAnswersNegotiation) {
  LineInput input;
  EXPECT_FALSE(InputWaiting(input));
  // An empty input returns -1 instead of a byte.
  EXPECT_EQ(TakeInputByte(input), -1);
  // A network line: IAC DO ECHO is answered, "ab" is kept, IAC IAC is one 0xFF.
  EXPECT_EQ(ReceiveInput(input, B({'a', kTelnetIac, kTelnetDo, kOptionEcho, 'b', 255, 255}), true),
            B({kTelnetIac, kTelnetWill, kOptionEcho}));
  EXPECT_EQ(TakeInputByte(input), 'a');
  EXPECT_EQ(TakeInputByte(input), 'b');
  EXPECT_TRUE(InputWaiting(input));
  EXPECT_EQ(TakeInputByte(input), 255);
  EXPECT_FALSE(InputWaiting(input));
  // Only commands: nothing to take, and the answer once (the option is on already).
  EXPECT_EQ(ReceiveInput(input, B({kTelnetIac, kTelnetDo, kOptionEcho}), true), "");
  EXPECT_FALSE(InputWaiting(input));
  // A serial line passes every byte, IAC included.
  EXPECT_EQ(ReceiveInput(input, B({'x', 255, 'y'}), false), "");
  EXPECT_EQ(TakeInputByte(input), 'x');
  // What was not taken stays ahead of what comes next.
  EXPECT_EQ(ReceiveInput(input, "z", false), "");
  EXPECT_EQ(TakeInputByte(input), 255);
  EXPECT_EQ(TakeInputByte(input), 'y');
  EXPECT_EQ(TakeInputByte(input), 'z');
  // A flush forgets the bytes but answers what the caller asked in them.
  ReceiveInput(input, "q", true);
  // The untaken "q" is dropped. DiscardInput then filters and answers, but keeps none of the data,
  // so 'w' is lost as well.
  ClearInput(input);
  EXPECT_EQ(DiscardInput(input, B({'w', kTelnetIac, kTelnetDo, kOptionSuppressGoAhead}), true),
            B({kTelnetIac, kTelnetWill, kOptionSuppressGoAhead}));
  // On a serial line nothing is read as a command, so nothing is answered.
  EXPECT_EQ(DiscardInput(input, B({kTelnetIac, kTelnetDo, 99}), false), "");
  EXPECT_FALSE(InputWaiting(input));
}

}  // namespace
}  // namespace splbay
