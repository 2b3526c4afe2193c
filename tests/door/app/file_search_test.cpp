/*
 * Drives LocateFiles, the catalogue search, through scripted caller replies. Each test sets up a
 * catalogue, queues the keys typed at the search prompt and at the hits pause, and checks the
 * screen text the caller saw. Together the tests cover locked volumes, letter case, colour, no
 * hits, an empty answer, headers matched by asterisks, paging and the way into restore.
 */
#include "door/app/file_search.h"

#include <gtest/gtest.h>

#include "door/app/catalogue_commands.h"
#include "tests/door/app/catalogue_fixture.h"

namespace splbay::testing {
namespace {

class FileSearchTest : public CatalogueTest {
 protected:
  // Three volumes each hold an AUTOEXEC.BAT of a different size, so every hit line can be told
  // apart by its size and volume number.
  void ThreeVolumes() {
    SetCatalogue({Header("1"), SizeLine("30,000"), FileLine("AUTOEXEC.BAT", "1,024"),
                  FileLine("BATCH.TXT", "2,048"), FileLine("README.DOC", "512"), Header("2"),
                  SizeLine("10,000"), FileLine("AUTOEXEC.BAT", "999"), Header("3"),
                  SizeLine("20,000"), FileLine("CONFIG.SYS", "100"),
                  FileLine("AUTOEXEC.BAT", "2,000", "01-02-94")});
  }
};

// The copy on volume 2, size 999, must be absent because locked_volumes names 2, and the search
// must not leave the door locked.
TEST_F(FileSearchTest, HitsAcrossVolumesLeaveOutLockedOnes) {
  ThreeVolumes();
  g_app.settings.locked_volumes = "2";
  WhenShown(kSearchPrompt, "exec\r");  // typed in lower case
  WhenShown(kHitsPrompt, "\r");
  LocateFiles();
  std::string seen = Seen();
  EXPECT_EQ(CountOf(seen, "AUTOEXEC.BAT"), 2u) << seen;
  EXPECT_NE(seen.find("AUTOEXEC.BAT       1,024  12-10-93    VOLUME# 1"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("AUTOEXEC.BAT       2,000  01-02-94    VOLUME# 3"), std::string::npos);
  EXPECT_EQ(seen.find("999"), std::string::npos);
  EXPECT_EQ(seen.find("Enter File Name"), std::string::npos);  // Enter: back to the menu
  EXPECT_EQ(Unanswered(), 0u);
  EXPECT_FALSE(g_app.locked);
}

// Compares the raw bytes sent, so the colour and padding of each field, including the spaces
// around the size, are fixed exactly.
TEST_F(FileSearchTest, ResultLineReachesTheCallerInColour) {
  SetCatalogue({Header("3"), SizeLine("12,345"), FileLine("AUTOEXEC.BAT", "12,345", "12-10-93")});
  WhenShown(kSearchPrompt, "AUTO\r");
  WhenShown(kHitsPrompt, "\r");
  LocateFiles();
  const std::string yellow = "\x1b[1;33;40m", green = "\x1b[1;32;40m", magenta = "\x1b[1;35;40m",
                    cyan = "\x1b[1;36;40m", off = "\x1b[0m";
  const std::string result = yellow + "AUTOEXEC.BAT" + off + green + "      12,345 " + off +
                             yellow + " " + off + magenta + "12-10-93   " + off + yellow + off +
                             cyan + " VOLUME# " + off + yellow + "3" + off + "\r\n";
  EXPECT_NE(line.sent.find(result), std::string::npos) << line.sent;
}

// Matching is on any part of the name, so BAT finds AUTOEXEC.BAT in all three volumes and
// BATCH.TXT, but not README.DOC.
TEST_F(FileSearchTest, PartOfANameFindsEveryNameHoldingIt) {
  ThreeVolumes();
  WhenShown(kSearchPrompt, "BAT\r");
  WhenShown(kHitsPrompt, "\r");
  LocateFiles();
  std::string seen = Seen();
  EXPECT_EQ(CountOf(seen, "AUTOEXEC.BAT"), 3u);
  EXPECT_EQ(CountOf(seen, "BATCH.TXT"), 1u);
  EXPECT_EQ(seen.find("README.DOC"), std::string::npos);
}

// The message repeats the search text in upper case, and no hits pause is shown.
TEST_F(FileSearchTest, NothingFoundSaysSoAndGoesBack) {
  ThreeVolumes();
  WhenShown(kSearchPrompt, "zzz\r");
  WhenShown("Not Found", "\r");
  LocateFiles();
  std::string seen = Seen();
  EXPECT_NE(seen.find("(Sorry Text ( ZZZ ) Not Found <ENTER> continue) "), std::string::npos)
      << seen;
  EXPECT_EQ(seen.find(kHitsPrompt), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

// An empty answer returns before any catalogue line is shown.
TEST_F(FileSearchTest, EmptyAnswerGoesBackAtOnce) {
  ThreeVolumes();
  WhenShown(kSearchPrompt, "\r");
  LocateFiles();
  EXPECT_EQ(Seen().find("AUTOEXEC"), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

TEST_F(FileSearchTest, AsterisksMatchTheVolumeHeaders) {
  ThreeVolumes();
  WhenShown(kSearchPrompt, "****\r");
  WhenShown(kHitsPrompt, "\r");
  LocateFiles();
  std::string seen = Seen();
  // Columns 15 to 27 of a header hold the rest of "Volume #" and the number.
  EXPECT_EQ(CountOf(seen, "lume #"), 3u) << seen;
  EXPECT_NE(seen.find("lume #2"), std::string::npos);
}

// Twenty-two hits fill one page, so the hits prompt appears once as the page pause and once more
// as the closing prompt after the last hit.
TEST_F(FileSearchTest, TwentyTwoHitsPauseAndThenTheClosingPrompt) {
  std::vector<std::string> lines = {Header("1"), SizeLine("1")};
  for (int i = 1; i <= 22; ++i) lines.push_back(FileLine("HIT" + std::to_string(i) + ".TXT", "1"));
  SetCatalogue(lines);
  WhenShown(kSearchPrompt, "HIT\r");
  WhenShown(kHitsPrompt, "\r");
  WhenShown(kHitsPrompt, "\r");
  LocateFiles();
  EXPECT_EQ(CountOf(Seen(), kHitsPrompt), 2u);
  EXPECT_EQ(Unanswered(), 0u);
}

// A stop key at the first pause ends the listing, so the 22 hits of the first page are shown and
// the 23rd never is.
TEST_F(FileSearchTest, StopAtThePauseEndsTheSearch) {
  std::vector<std::string> lines = {Header("1"), SizeLine("1")};
  for (int i = 1; i <= 30; ++i) lines.push_back(FileLine("HIT" + std::to_string(i) + ".TXT", "1"));
  SetCatalogue(lines);
  WhenShown(kSearchPrompt, "HIT\r");
  WhenShown(kHitsPrompt, "s");
  LocateFiles();
  std::string seen = Seen();
  EXPECT_NE(seen.find("HIT22.TXT"), std::string::npos);
  EXPECT_EQ(seen.find("HIT23.TXT"), std::string::npos);
  EXPECT_EQ(CountOf(seen, kHitsPrompt), 1u);
}

// In restore mode F the R key leads to the file name prompt, and in mode V to the volume prompt;
// the sent bytes and the catalogue are reset on each pass.
TEST_F(FileSearchTest, RestoreLeadsToTheFilePromptOrTheVolumePrompt) {
  for (std::string mode : {"F", "V"}) {
    line.sent.clear();
    ThreeVolumes();
    g_app.settings.restore_mode = mode;
    WhenShown(kSearchPrompt, "CONFIG\r");
    WhenShown(kHitsPrompt, "R");
    WhenShown(mode == "F" ? kRestorePromptEnd : kVolumePrompt, "\r");
    LocateFiles();
    EXPECT_EQ(Unanswered(), 0u) << mode;
  }
}

}  // namespace
}  // namespace splbay::testing
