/*
 * Tests SendScreenFile and ShowTextFile against the fake file store, caller line and console. The
 * fixture records each write to the caller's line as its own entry in `sends`, so block sizes can
 * be checked, and can run `after_first_send` once the first block is out, while sending is still
 * under way. The SendScreenFile tests cover 256-byte blocks that stop at the 0x1A end mark, stop
 * keys from either side, name lookup and the missing-file notice. TextFileTest answers each pause
 * from a key script to check paging and how cursor-moving files are sent.
 */
#include "door/io/screen_files.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "door/app/reset_state.h"
#include "door/session_record.h"
#include "tests/door/app/catalogue_fixture.h"

namespace splbay::testing {
namespace {

// Letters cycling from `first` through the alphabet, so blocks differ in content; e.g. Bytes(28)
// ends in "ab".
std::string Bytes(size_t n, char first = 'a') {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

class ScreenFileTest : public DoorTest {
 protected:
  ScreenFileTest() {
    RemoteSession();
    g_session.minutes_left = 60;  // the fake clock starts at 20:00, when the door started
    g_session.door_start_minute = 20 * 60;
    g_session.logon_minute = 20 * 60;
    // Each write to the caller's line is recorded whole. The hook runs only when exactly one write
    // has been seen, so a key typed there is waiting when the second block is due.
    line.on_send = [this](std::string_view bytes) {
      sends.emplace_back(bytes);
      if (after_first_send && sends.size() == 1) after_first_send();
    };
  }
  std::vector<std::string> sends;
  std::function<void()> after_first_send;
};

// Expected block sizes: 300 bytes give 256 then 44; with the mark as byte 300 the first 299 give
// 256 then 43.
TEST_F(ScreenFileTest, FileIsSentInBlocksOf256UpToItsEnd) {
  struct Case {
    std::string content;
    std::vector<size_t> blocks;
  } cases[] = {
      {Bytes(300), {256, 44}},  // no end mark: all of it
      {Bytes(256), {256}},
      {Bytes(299) + "\x1a", {256, 43}},              // the end mark is not sent
      {Bytes(10) + "\x1a" + "SAUCE00 title", {10}},  // nor what follows it
      {Bytes(256) + "\x1a" + Bytes(100), {256}},
      {"", {}},
      {"\x1a", {}},
  };
  for (const auto& c : cases) {
    // The fixture is shared by all cases, so the record of the previous case's writes is cleared
    // first.
    sends.clear();
    files.files["MAING"] = c.content;
    SendScreenFile("MAING", 0);
    std::vector<size_t> sizes;
    for (const auto& s : sends) sizes.push_back(s.size());
    EXPECT_EQ(sizes, c.blocks) << c.content.size();
    std::string sent;
    for (const auto& s : sends) sent += s;
    // find gives npos when there is no end mark, and substr(0, npos) then expects the whole
    // content.
    EXPECT_EQ(sent, c.content.substr(0, c.content.find('\x1a')));
  }
}

TEST_F(ScreenFileTest, LocalCopyMirrorsTheCaller) {
  files.files["MAIN"] = "Spool Bay menu\r\n\x1a";
  SendScreenFile("MAIN", 0);
  EXPECT_NE(console.output.find("Spool Bay menu"), std::string::npos);
  EXPECT_EQ(line.sent, "Spool Bay menu\r\n");
}

// The key is typed after the first of four blocks, so exactly one block goes out, and the stop key
// is used up rather than left pending.
TEST_F(ScreenFileTest, CallerStopKeysEndTheFileAtTheNextBlock) {
  for (char key : {'q', 'Q', 'x', 'X', ' '}) {
    sends.clear();
    files.files["LONG"] = Bytes(1000);
    after_first_send = [this, key] { line.Type(std::string(1, key)); };
    SendScreenFile("LONG", 0);
    EXPECT_EQ(sends.size(), 1u) << key;
    EXPECT_EQ(line.Pending(), 0u) << key;  // the key does not reach the next prompt
  }
}

// 1000 bytes make four blocks (256, 256, 256, 232); the typed "a" is read and dropped, and all
// four still go out.
TEST_F(ScreenFileTest, OtherCallerKeysAreSwallowedWithoutStopping) {
  files.files["LONG"] = Bytes(1000);
  after_first_send = [this] { line.Type("a"); };
  SendScreenFile("LONG", 0);
  EXPECT_EQ(sends.size(), 4u);
  EXPECT_EQ(line.Pending(), 0u);
}

// The console key is waiting before the first block, so nothing reaches the caller.
TEST_F(ScreenFileTest, AnyLocalKeyStops) {
  files.files["LONG"] = Bytes(1000);
  console.Type("z");
  SendScreenFile("LONG", 0);
  EXPECT_TRUE(sends.empty());
}

// With a local session the caller's "q" is never read and stays pending, nothing is written to the
// line, and the whole file still reaches the console.
TEST_F(ScreenFileTest, LocalSessionReadsNoCallerKeys) {
  LocalSession();
  line.Type("q");
  files.files["LONG"] = Bytes(1000);
  SendScreenFile("LONG", 0);
  EXPECT_EQ(line.Pending(), 1u);
  EXPECT_TRUE(sends.empty());
  std::string local = console.output;  // the console wraps at column 80
  // Removes the line ends the console adds at each wrap, so the 1000 letters can be found as one
  // unbroken run.
  for (size_t at = local.find("\r\n"); at != std::string::npos; at = local.find("\r\n"))
    local.erase(at, 2);
  EXPECT_NE(local.find(Bytes(1000)), std::string::npos);
}

TEST_F(ScreenFileTest, NamesAreTrimmedAndFoundWithoutRegardToCase) {
  files.files["MainG"] = "menu";
  SendScreenFile("  MAING  ", 0);
  EXPECT_EQ(line.sent, "menu");
}

TEST_F(ScreenFileTest, MissingFileGivesTheNotice) {
  // A missing file gives a bell, the notice and a wait of at least two seconds.
  SendScreenFile("NOSUCH", 1);  // no pause after the notice either
  EXPECT_NE(ScreenText(line.sent).find("File not found!"), std::string::npos);
  EXPECT_NE(line.sent.find('\a'), std::string::npos);
  EXPECT_GE(clock.slept, 2.0);
  EXPECT_EQ(ScreenText(line.sent).find(kPressEnter), std::string::npos);

  line.sent.clear();
  ShowTextFile("NOSUCH");
  EXPECT_NE(ScreenText(line.sent).find("File not found!"), std::string::npos);
}

TEST_F(ScreenFileTest, PauseOneWaitsForEnter) {
  files.files["HELPRG"] = "help";
  // This hook replaces the fixture's, so `sends` stays empty here; it answers the pause prompt
  // with Enter as soon as it is sent.
  line.on_send = [this](std::string_view bytes) {
    if (bytes.find(kPressEnter) != std::string_view::npos) line.Type("\r");
  };
  SendScreenFile("HELPRG", 1);
  EXPECT_NE(ScreenText(line.sent).find(kPressEnter), std::string::npos);
  EXPECT_EQ(line.Pending(), 0u);
}

class TextFileTest : public ScreenFileTest {
 protected:
  TextFileTest() {
    // Every pause prompt is answered with the next key of `pause_keys`, or Enter once they run
    // out, and counted in `pauses`.
    line.on_send = [this](std::string_view bytes) {
      sends.emplace_back(bytes);
      if (bytes.find(kPressEnter) != std::string_view::npos) {
        line.Type(pause_keys.empty() ? "\r" : pause_keys.substr(0, 1));
        if (!pause_keys.empty()) pause_keys.erase(0, 1);
        ++pauses;
      }
    };
  }
  std::string pause_keys;  // keys for the pauses in order; Enter when none left
  int pauses = 0;
};

std::string Lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "LINE " + std::to_string(100 + i) + "\r\n";
  return text;
}

TEST_F(TextFileTest, FiftyLinesArePagedTwentyOneAtATime) {
  files.files["CMSG"] = Lines(50);
  ShowTextFile("CMSG");
  std::string seen = ScreenText(line.sent);
  EXPECT_EQ(pauses, 3);  // two page pauses and the final one
  EXPECT_EQ(CountOf(seen, " to Continue or "), 2u);
  size_t first = seen.find(" to Continue or "), second = seen.find(" to Continue or ", first + 1);
  EXPECT_LT(seen.find("LINE 121"), first);
  EXPECT_GT(seen.find("LINE 122"), first);
  EXPECT_LT(seen.find("LINE 142"), second);
  EXPECT_GT(seen.find("LINE 143"), second);
  EXPECT_NE(seen.find("LINE 150"), std::string::npos);
  // The expected bytes have each line followed by a NUL before its CRLF.
  EXPECT_NE(line.sent.find(std::string("LINE 101\0\r\n", 11)), std::string::npos);
}

TEST_F(TextFileTest, EAtTheFirstPauseStopsAfterTwentyOneLines) {
  files.files["CMSG"] = Lines(50);
  // "e" at the first pause ends the listing; the final pause still counts.
  pause_keys = "e";
  ShowTextFile("CMSG");
  std::string seen = ScreenText(line.sent);
  EXPECT_NE(seen.find("LINE 121"), std::string::npos);
  EXPECT_EQ(seen.find("LINE 122"), std::string::npos);
  EXPECT_EQ(pauses, 2);  // the final pause still follows
}

TEST_F(TextFileTest, CursorMovementMakesAnAnimationSentInOnePiece) {
  for (std::string code : {"\x1b[s", "\x1b[A", "\x1b[C", "\x1b[d"}) {
    line.sent.clear();
    files.files["CMSG"] = "AB" + code + "\r\nCD\r\nEF\r\n";
    ShowTextFile("CMSG");
    // Any of these cursor codes makes the file go out as one piece: line ends dropped, lines
    // joined, and a single NUL at the end.
    EXPECT_NE(line.sent.find("AB" + code + "CDEF" + std::string(1, '\0')), std::string::npos)
        << code.substr(1);
  }
}

TEST_F(TextFileTest, ClearScreenAloneIsShownLineByLine) {
  files.files["CMSG"] = "\x1b[2JTITLE\r\nBODY\r\n";
  ShowTextFile("CMSG");
  // A clear-screen code alone does not join the lines; each still gets its NUL and CRLF.
  EXPECT_NE(line.sent.find(std::string("\x1b[2JTITLE\0\r\nBODY\0\r\n", 19)), std::string::npos);
}

TEST_F(TextFileTest, AnimationOfAnySizeIsShown) {
  std::string text = "\x1b[s";
  // Twenty thousand frames, checked below to come out joined as one piece like a short animation.
  for (int i = 0; i < 20000; ++i) text += "frame " + std::to_string(i) + "\r\n";
  files.files["CMSG"] = text;
  ShowTextFile("CMSG");
  std::string joined = "\x1b[s";
  for (int i = 0; i < 20000; ++i) joined += "frame " + std::to_string(i);
  EXPECT_NE(line.sent.find(joined + std::string(1, '\0')), std::string::npos);
}

}  // namespace
}  // namespace splbay::testing
