/*
 * Checks the conversion between a caller's UTF-8 and the door's CP437 bytes in both directions,
 * the search for cursor position reports in caller input, and the parsing of charset names. Key
 * decoding takes one byte per call and carries an unfinished character in a Utf8KeyState.
 * Translated output keeps any escape sequence cut off at the end of a send in Utf8OutputState's
 * escape field, so the next send can finish it. Both states must live as long as the line, not
 * just one read or send.
 */
#include "door/line/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "door/line/cp437.h"

namespace splbay {
namespace {

// Every byte of `in` through a fresh decoder; what came out.
std::string Keys(const std::string& in) {
  // One state for the whole string, so a character spread over several bytes comes out as it would
  // from a live read.
  Utf8KeyState s;
  std::string keys;
  // The cast hands bytes 0x80 and up to the decoder as 128–255 rather than as negative values.
  for (char c : in) DecodeUtf8Key(s, static_cast<unsigned char>(c), keys);
  return keys;
}

// A bad lead byte gives one '?' by itself, so the overlong slash gives two: 0xC0 is refused, then
// 0xAF is a stray continuation. A complete but invalid or unmappable sequence gives a single '?'.
// Glyphs that CP437 draws on control bytes or DEL are refused, so a typed glyph can never act as a
// key such as Enter.
TEST(CallerUtf8Keys, DecodeTable) {
  struct Case {
    const char* name;
    std::string in;
    std::string keys;
  } cases[] = {
      {"ASCII and controls pass", "aZ9 \r\b\x1b[A\x7f", "aZ9 \r\b\x1b[A\x7f"},
      {"two-byte letter", "\xc3\xa9", "\x82"},                 // é
      {"three-byte box character", "\xe2\x95\x94", "\xc9"},    // ╔
      {"shade", "\xe2\x96\x91", "\xb0"},                       // ░
      {"no-break space", "\xc2\xa0", "\xff"},                  // the last byte of the table
      {"Greek beta is not CP437's sharp s", "\xce\xb2", "?"},  // β
      {"euro sign is missing", "\xe2\x82\xac", "?"},
      {"four-byte emoji is missing", "\xf0\x9f\x98\x80", "?"},
      {"smiley glyph would be a control", "\xe2\x98\xba", "?"},  // ☺ shows 0x01
      {"house glyph would be DEL", "\xe2\x8c\x82", "?"},         // ⌂ shows 0x7F
      {"music note glyph would be Enter", "\xe2\x99\xaa", "?"},  // ♪ shows 0x0D
      {"stray continuation byte",
       "a\x80"
       "b",
       "a?b"},
      {"bytes UTF-8 never uses", "\xc0\xc1\xf5\xff", "????"},
      {"overlong slash", "\xc0\xaf", "??"},
      {"overlong three-byte", "\xe0\x80\xaf", "?"},
      {"surrogate", "\xed\xa0\x80", "?"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "?"},
      {"cut off by an ASCII key",
       "\xe2\x95"
       "q",
       "?q"},
      {"cut off by a new character", "\xc3\xe2\x95\x94", "?\xc9"},
      {"Enter after a letter", "\xc3\xbc\r", "\x81\r"},  // ü
  };
  // The case name goes with each failure so the failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(Keys(c.in), c.keys) << c.name;
}

// Round trip over all 128 upper-half bytes: the table's UTF-8 for each byte must decode back to
// that same byte.
TEST(CallerUtf8Keys, EveryCharacterOfTheUpperHalfComesBackAsItsByte) {
  for (int b = 0x80; b <= 0xFF; ++b)
    EXPECT_EQ(Keys(Cp437Utf8(static_cast<unsigned char>(b))), std::string(1, static_cast<char>(b)))
        << "byte " << b;
}

TEST(CallerUtf8Keys, ACharacterSplitAcrossReadsWaitsForItsLastByte) {
  Utf8KeyState s;
  std::string keys;
  DecodeUtf8Key(s, 0xE2, keys);
  DecodeUtf8Key(s, 0x95, keys);
  // The two lead bytes sit in s, and nothing is emitted until the third byte completes the
  // character.
  EXPECT_EQ(keys, "") << "nothing before the character is whole";
  DecodeUtf8Key(s, 0x9D, keys);
  EXPECT_EQ(keys, "\xbc");  // ╝
}

// Text bytes become UTF-8. The listed controls and escape sequences pass unchanged, while other
// low bytes are sent as their glyphs. After a full clear, ESC[H is added so the cursor also goes
// home, and other clear forms get nothing added.
TEST(CallerUtf8Output, TranslationTable) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII unchanged", "Menu Command? ", "Menu Command? "},
      {"box art", "\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
      {"controls the door uses", std::string("\0\a\b\t\r\n\f", 7),
       std::string("\0\a\b\t\r\n\f", 7)},
      {"other low bytes show their glyphs", "\x01\x10", "\xe2\x98\xba\xe2\x96\xba"},
      {"colour and position pass", "\x1b[1;37;40m\x1b[23;26fA", "\x1b[1;37;40m\x1b[23;26fA"},
      {"a full clear homes the cursor", "\x1b[1;37;40m\x1b[2J", "\x1b[1;37;40m\x1b[2J\x1b[H"},
      {"other clears do not", "\x1b[0J\x1b[K", "\x1b[0J\x1b[K"},
      {"a two-byte escape",
       "\x1b"
       "7\xb0\x1b"
       "8",
       "\x1b"
       "7\xe2\x96\x91\x1b"
       "8"},
      {"byte 0xFF", "\xff", "\xc2\xa0"},
  };
  for (const Case& c : cases) {
    Utf8OutputState s;
    EXPECT_EQ(CallerUtf8Bytes(s, c.in), c.out) << c.name;
    // After a whole input, no escape sequence may be left pending in the state.
    EXPECT_TRUE(s.escape.empty()) << c.name;
  }
}

TEST(CallerUtf8Output, EscapeSequenceCutBetweenSendsStaysOneSequence) {
  const std::string in = "\xb2\x1b[2J\x1b[5;10f\xdb";
  const std::string want = "\xe2\x96\x93\x1b[2J\x1b[H\x1b[5;10f\xe2\x96\x88";
  // All 14 cut points, from an empty first send to an empty second one. Each split must give the
  // same output as one send, including the added ESC[H, so a sequence cut in two is never
  // translated as text.
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    Utf8OutputState s;
    std::string out = CallerUtf8Bytes(s, in.substr(0, cut));
    out += CallerUtf8Bytes(s, in.substr(cut));
    EXPECT_EQ(out, want) << "cut at " << cut;
  }
}

TEST(CallerUtf8Output, RunawaySequenceEndsAndTextIsTranslatedAgain) {
  Utf8OutputState s;
  // Sixty parameter digits never reach a final byte. The state must give up on the sequence, so
  // the trailing 0xB0 comes out translated, as the three UTF-8 bytes checked below.
  std::string in = "\x1b[" + std::string(60, '1') + "\xb0";
  std::string out = CallerUtf8Bytes(s, in);
  EXPECT_EQ(out.substr(out.size() - 3), "\xe2\x96\x91");
  EXPECT_TRUE(s.escape.empty());
}

// Only the first complete ESC [ row ; col R counts, and keys or other sequences before it are
// skipped. A missing number, another final byte, or a missing ESC gives no report.
TEST(CursorReports, FoundOnlyWhenWhole) {
  struct Case {
    const char* name;
    std::string in;
    bool found;
    int row, col;
  } cases[] = {
      {"plain", "\x1b[24;80R", true, 24, 80},
      {"after typed keys", "ab\x1b[3;12R", true, 3, 12},
      {"after another sequence", "\x1b[A\x1b[1;2R", true, 1, 2},
      {"two reports: the first", "\x1b[5;1R\x1b[5;4R", true, 5, 1},
      {"cut before R", "\x1b[24;80", false, 0, 0},
      {"cut after ESC [", "\x1b[", false, 0, 0},
      {"no column", "\x1b[24R", false, 0, 0},
      {"no row", "\x1b[;80R", false, 0, 0},
      {"other final byte", "\x1b[24;80H", false, 0, 0},
      {"bracket alone", "[24;80R", false, 0, 0},
      {"nothing", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<CursorReport> r = FindCursorReport(c.in);
    // ASSERT ends the test at the first case whose presence differs, and the continue keeps an
    // empty result from being read.
    ASSERT_EQ(r.has_value(), c.found) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->row, c.row) << c.name;
    EXPECT_EQ(r->col, c.col) << c.name;
  }
}

// The spellings shown here are accepted regardless of letter case, with or without '-' or '_'. An
// unknown or empty name gives nullopt.
TEST(CallerCharsetNames, SysopSpellings) {
  EXPECT_EQ(ParseCallerCharset("utf-8"), CallerCharset::kUtf8);
  EXPECT_EQ(ParseCallerCharset("UTF8"), CallerCharset::kUtf8);
  EXPECT_EQ(ParseCallerCharset("utf_8"), CallerCharset::kUtf8);
  EXPECT_EQ(ParseCallerCharset("CP437"), CallerCharset::kCp437);
  EXPECT_EQ(ParseCallerCharset("ibm437"), CallerCharset::kCp437);
  EXPECT_EQ(ParseCallerCharset("437"), CallerCharset::kCp437);
  EXPECT_EQ(ParseCallerCharset("Auto"), CallerCharset::kDetect);
  EXPECT_EQ(ParseCallerCharset("latin1"), std::nullopt);
  EXPECT_EQ(ParseCallerCharset(""), std::nullopt);
}

}  // namespace
}  // namespace splbay
