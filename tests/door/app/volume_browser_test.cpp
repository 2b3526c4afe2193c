/*
 * Tests the volume listing and the F command's volume prompt against catalogues built by
 * CatalogueTest. Each test scripts the caller's answers with WhenShown, runs the command, then
 * checks what the caller saw through Seen() or the raw bytes in line.sent. Unanswered() must be
 * zero, so every scripted answer was actually asked for. ListVolume sets the global volume state
 * and calls IsVolumeLockedOut before ViewVolume, so the number and lock flag are set before the
 * listing reads them.
 */
#include "door/app/volume_browser.h"

#include <gtest/gtest.h>

#include "door/app/catalogue_commands.h"
#include "door/platform/door_error.h"
#include "tests/door/app/catalogue_fixture.h"

namespace splbay::testing {
namespace {

// Pads to four digits, so Numbered(7) gives "F0007.TXT" and every name has the same width; 16
// bytes hold the 9 characters and the terminator.
std::string Numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d.TXT", i);
  return name;
}

class VolumeBrowserTest : public CatalogueTest {
 protected:
  // A catalogue with volume 1 (3 files), volume `number` with `count` files, volume 9 (2 files).
  void CatalogueWithVolume(const std::string& number, int count) {
    // Volumes 1 and 9 bracket the one under test, so a listing that ran past its own volume's end
    // would show ONE.TXT or NINE.TXT.
    std::vector<std::string> lines = {Header("1"), SizeLine("3,000"), FileLine("ONE.TXT", "1,000"),
                                      FileLine("TWO.TXT", "1,000"), FileLine("SIX.TXT", "1,000")};
    lines.push_back(Header(number));
    lines.push_back(SizeLine("99,000"));
    for (int i = 1; i <= count; ++i) lines.push_back(FileLine(Numbered(i), "1,000"));
    lines.push_back(Header("9"));
    lines.push_back(SizeLine("2,000"));
    lines.push_back(FileLine("NINE.TXT", "1,000"));
    SetCatalogue(lines);
  }
  // The value is reset to 0 here because IsVolumeLockedOut fills it in from the text (see the end
  // of the next test), and ViewVolume then reads both.
  void ListVolume(const std::string& number) {
    g_app.volume_text = number;
    g_app.volume_value = 0;
    IsVolumeLockedOut();
    ViewVolume();
  }
};

// Both sides are compared as numbers when both parse, e.g. "012" and "1.2E1" both match 12.
// Otherwise they are compared as upper-cased text, so "9a" locks "9A" while "12A" locks nothing.
// An empty list locks nothing.
TEST_F(VolumeBrowserTest, LockedVolumesCompareByNumberOrAsUpperCaseText) {
  struct Case {
    std::string locked_volumes;
    std::string volume_text;
    bool locked;
  } cases[] = {
      {"5 12", "12", true},    {"5 12", "012", true},  {"5 12", "12.0", true},
      {"5 12", "1.2E1", true}, {"5 012", "12", true},  {"5 12", "5", true},
      {"5 12", "1", false},    {"5 12", "120", false}, {"5 12", "12A", false},
      {"5 12", "1 2", false},  {"", "12", false},      {"  9a  7", "9A", true},
      {"12", "12  ", true},  // trailing blanks of the answer do not count
  };
  for (const auto& c : cases) {
    g_app.settings.locked_volumes = c.locked_volumes;
    g_app.volume_text = c.volume_text;
    g_app.locked = false;
    IsVolumeLockedOut();
    EXPECT_EQ(g_app.locked, c.locked) << c.locked_volumes << " / " << c.volume_text;
  }
  // With nothing locked, the check still turns the text "12" into the value 12.0.
  g_app.settings.locked_volumes = "";
  g_app.volume_text = "12";
  IsVolumeLockedOut();
  EXPECT_EQ(g_app.volume_value, 12.0f);
}

TEST_F(VolumeBrowserTest, PlainVolumeTokens) {
  // Only letters, digits, '-' and '.' appear in the accepted tokens; blanks, quotes, redirection,
  // pipe, '&', '%', path separators and a drive colon are all rejected, as is the empty string.
  for (std::string ok : {"3", "012", "A-1", "2.5", "VOL7"})
    EXPECT_TRUE(IsPlainVolumeToken(ok)) << ok;
  for (std::string bad :
       {"", "3>X", "3<X", "3|X", "3&X", "3%X", "3\"X", "3 X", "1\\..", "1/..", "C:1", "3'"})
    EXPECT_FALSE(IsPlainVolumeToken(bad)) << bad;
}

// The whole line is matched byte for byte: the cursor goes home, each field is sent in its own
// colour with a reset between, and the volume number is taken from the header.
TEST_F(VolumeBrowserTest, ListingLineReachesTheCallerInColour) {
  SetCatalogue({Header("3"), SizeLine("12,345"), FileLine("AUTOEXEC.BAT", "12,345", "12-10-93")});
  WhenShown(kRestorePromptEnd, "\r");
  ListVolume("3");
  const std::string yellow = "\x1b[1;33;40m", green = "\x1b[1;32;40m", magenta = "\x1b[1;35;40m",
                    cyan = "\x1b[1;36;40m", off = "\x1b[0m";
  const std::string expected = "\x1b[1;1f" + yellow + "AUTOEXEC.BAT" + off + green +
                               "      12,345 " + off + yellow + " " + off + magenta +
                               "  12-10-93   " + off + yellow + "   " + off + cyan + " VOLUME# " +
                               off + yellow + "3" + off + "\r\n";
  EXPECT_NE(line.sent.find(expected), std::string::npos) << line.sent;
  EXPECT_EQ(Unanswered(), 0u);
}

TEST_F(VolumeBrowserTest, ListingPausesAfterLines22And44) {
  CatalogueWithVolume("3", 45);
  WhenShown(kListingPause, "\r");
  WhenShown(kListingPause, "\r");
  WhenShown(kRestorePromptEnd, "\r");
  ListVolume("3");
  std::string seen = Seen();
  EXPECT_EQ(CountOf(seen, kListingPause), 2u);
  size_t first = seen.find(kListingPause), second = seen.find(kListingPause, first + 1);
  EXPECT_LT(seen.find(Numbered(22)), first);
  EXPECT_GT(seen.find(Numbered(23)), first);
  EXPECT_LT(seen.find(Numbered(44)), second);
  EXPECT_GT(seen.find(Numbered(45)), second);
  EXPECT_EQ(seen.find("ONE.TXT"), std::string::npos);  // other volumes are not listed
  EXPECT_EQ(seen.find("NINE.TXT"), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

TEST_F(VolumeBrowserTest, ExactlyTwentyTwoLinesPauseOnce) {
  CatalogueWithVolume("3", 22);
  WhenShown(kListingPause, "\r");
  WhenShown(kRestorePromptEnd, "\r");
  ListVolume("3");
  EXPECT_EQ(CountOf(Seen(), kListingPause), 1u);
  EXPECT_EQ(Unanswered(), 0u);
}

// Answering "n" at the first pause lists the remaining 48 lines without asking again.
TEST_F(VolumeBrowserTest, NonStopAfterTheFirstPause) {
  CatalogueWithVolume("3", 70);
  WhenShown(kListingPause, "n");
  WhenShown(kRestorePromptEnd, "\r");
  ListVolume("3");
  std::string seen = Seen();
  EXPECT_EQ(CountOf(seen, kListingPause), 1u);
  EXPECT_NE(seen.find(Numbered(70)), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

TEST_F(VolumeBrowserTest, StopGoesBackToTheMenu) {
  CatalogueWithVolume("3", 30);
  WhenShown(kListingPause, "S");
  ListVolume("3");
  std::string seen = Seen();
  EXPECT_EQ(seen.find(Numbered(23)), std::string::npos);
  EXPECT_EQ(seen.find(kRestorePromptEnd), std::string::npos);
}

// "r" drops the rest of the listing and goes straight to the restore prompt, which must come after
// the pause.
TEST_F(VolumeBrowserTest, RestoreAtThePauseEndsTheListingAndAsksForTheFile) {
  CatalogueWithVolume("3", 30);
  WhenShown(kListingPause, "r");
  WhenShown(kRestorePromptEnd, "\r");
  ListVolume("3");
  std::string seen = Seen();
  EXPECT_EQ(seen.find(Numbered(23)), std::string::npos);
  EXPECT_GT(seen.find(kRestorePromptEnd), seen.find(kListingPause));
  EXPECT_EQ(Unanswered(), 0u);
}

// Volume 3 has two headers; the files under both are listed, and the files of volume 4 between
// them are not.
TEST_F(VolumeBrowserTest, EveryVolumeWithTheNumberIsListed) {
  SetCatalogue({Header("3"), SizeLine("1"), FileLine("FIRST.TXT", "1"), Header("4"), SizeLine("1"),
                FileLine("OTHER.TXT", "1"), Header("3"), SizeLine("1"),
                FileLine("SECOND.TXT", "1")});
  WhenShown(kRestorePromptEnd, "\r");
  ListVolume("3");
  std::string seen = Seen();
  EXPECT_NE(seen.find("FIRST.TXT"), std::string::npos);
  EXPECT_NE(seen.find("SECOND.TXT"), std::string::npos);
  EXPECT_EQ(seen.find("OTHER.TXT"), std::string::npos);
}

// 7 is no greater than the highest volume but has no header, so nothing is listed and the restore
// prompt still follows.
TEST_F(VolumeBrowserTest, UnknownVolumeInRangeListsNothingThenRestorePrompt) {
  CatalogueWithVolume("3", 2);
  WhenShown(kRestorePromptEnd, "\r");
  ListVolume("7");
  EXPECT_EQ(Seen().find(".TXT"), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

// The volume prompt as the F command reaches it.
struct PromptCase {
  // Typed at the volume prompt; the test appends the carriage return.
  std::string answer;
  bool notice;             // a framed notice and its pause
  bool restore_prompt;     // the listing (if any) ends in the restore prompt
  std::string expected;    // a text the caller must see
  std::string unexpected;  // a text the caller must not see
};

class VolumePromptTest : public VolumeBrowserTest,
                         public ::testing::WithParamInterface<PromptCase> {};

// Answers are scripted only for the screens the case expects, so an extra notice or restore prompt
// leaves Unanswered() above zero. The lock flag must be clear afterwards even for a locked-out
// answer.
TEST_P(VolumePromptTest, AnswerLeadsToTheRightScreen) {
  CatalogueWithVolume("3", 2);
  g_app.settings.locked_volumes = "9";
  const PromptCase& c = GetParam();
  WhenShown(kVolumePrompt, c.answer + "\r");
  if (c.notice) WhenShown(kPressEnter, "\r");
  if (c.restore_prompt) WhenShown(kRestorePromptEnd, "\r");
  VolumePrompt();
  std::string seen = Seen();
  // An empty expected text is skipped, since find("") would match any screen.
  if (!c.expected.empty()) {
    EXPECT_NE(seen.find(c.expected), std::string::npos) << seen;
  }
  EXPECT_EQ(seen.find(c.unexpected), std::string::npos) << seen;
  EXPECT_EQ(Unanswered(), 0u);
  EXPECT_FALSE(g_app.locked);
}

// The notice text shared by every answer that names no usable volume.
const char kBadVolume[] = "Bad volume number or volume does not exist?";

INSTANTIATE_TEST_SUITE_P(
    Answers, VolumePromptTest,
    ::testing::Values(
        PromptCase{"0", true, false, kBadVolume, "F0001"},
        PromptCase{"ABC", true, false, kBadVolume, "F0001"},
        PromptCase{"11", true, false, kBadVolume, "F0001"},  // above highest_volume
        PromptCase{"9", true, false, "That Volume Has Been Locked Out By The SysOp.", "NINE.TXT"},
        PromptCase{"3", false, true, "F0002.TXT", "Bad volume"},
        // Another spelling of a closed volume is closed; of an open one, lists it
        // as its header names it.
        PromptCase{"09", true, false, "That Volume Has Been Locked Out By The SysOp.", "NINE.TXT"},
        PromptCase{"9.0", true, false, "That Volume Has Been Locked Out By The SysOp.", "NINE.TXT"},
        PromptCase{"003", false, true, "VOLUME# 3F0002.TXT", "VOLUME# 003"},
        PromptCase{"9X", true, false, kBadVolume, "NINE.TXT"},
        PromptCase{"-3", false, true, "Enter File Name", ".TXT"},  // lists nothing
        PromptCase{"", false, false, "", "Enter File Name"}));

// A text file stored under the volume's name is shown in place of the catalogue listing. Its ~ and
// { marks are not shown but change the colour, with ~ giving bright blue.
TEST_F(VolumeBrowserTest, PerVolumeFileIsShownWithTheSysopsColours) {
  CatalogueWithVolume("3", 2);
  files.files["3"] = "~Tape three~ holds {games{\r\nSECOND LINE\r\n";
  WhenShown(kVolumePrompt, "3\r");
  WhenShown(kRestorePromptEnd, "\r");
  VolumePrompt();
  std::string seen = Seen();
  EXPECT_NE(seen.find("Tape three holds games"), std::string::npos);
  EXPECT_NE(seen.find("SECOND LINE"), std::string::npos);
  EXPECT_EQ(seen.find("F0001.TXT"), std::string::npos);
  EXPECT_NE(line.sent.find("\x1b[1;34;40mTape three"), std::string::npos);  // ~ is bright blue
  EXPECT_EQ(Unanswered(), 0u);
}

// The volume's file pauses after 22 lines like the catalogue listing does, and "R" there leads to
// the restore prompt.
TEST_F(VolumeBrowserTest, PerVolumeFilePausesLikeTheCatalogueListing) {
  CatalogueWithVolume("3", 2);
  std::string text;
  for (int i = 1; i <= 30; ++i) text += Numbered(i) + "\r\n";
  files.files["3"] = text;
  WhenShown(kVolumePrompt, "3\r");
  WhenShown(kListingPause, "R");
  WhenShown(kRestorePromptEnd, "\r");
  VolumePrompt();
  std::string seen = Seen();
  EXPECT_NE(seen.find(Numbered(22)), std::string::npos);
  EXPECT_EQ(seen.find(Numbered(23)), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

// In restore mode "V" the answer skips the listing and asks to restore the whole volume; "N"
// declines, so no restore prompt follows.
TEST_F(VolumeBrowserTest, InVolumeModeTheAnswerGoesStraightToAWholeVolumeRestore) {
  CatalogueWithVolume("3", 2);
  g_app.settings.restore_mode = "V";
  WhenShown(kVolumePrompt, "3\r");
  WhenShown(kConfirmQuestion, "N");
  VolumePrompt();
  std::string seen = Seen();
  EXPECT_NE(seen.find("Restore *.* Of Volume #3 (Y/N) >"), std::string::npos);
  EXPECT_EQ(seen.find("F0001.TXT"), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

}  // namespace
}  // namespace splbay::testing
