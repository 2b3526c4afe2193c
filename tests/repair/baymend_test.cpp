// The repair utility as the sysop runs it: a folder with TAPELIST.LST, the
// files it leaves behind and what it shows.
#include "baymend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "repair_test_support.h"

namespace {

namespace fs = std::filesystem;
using baymend::RunBaymend;
using baymend_test::JoinLines;
using baymend_test::Padded;
using baymend_test::ReadFile;
using baymend_test::TempDir;
using baymend_test::WriteFile;

// RunBaymend writes this each time it clears the screen when clear_screen is true; tests count how
// many copies come before the output.
const std::string kClear = "\x1b[2J\x1b[H";

// Shown when the listing runs out while lines are still expected, inside a box or a volume trailer
// or after a blank last line; the run still saves what it converted. Joined with LF like all
// screen text.
const std::string kEndOfListingMessage = JoinLines(
    {
        "Closing All Work Files and saving RERIVOVO.LST",
        "This error do to a line error in rerivovo.lst ",
        "make sure you have read the doc's and remove any",
        "unwanted text from RERIVOVO.LST. in most cases",
        "there is nothing wrong with the file!, just ran",
        "out of Lines to read!.",
    },
    "\n");

// Shown when a volume line is too short; the run then stops without renaming TAPELIST.LST or
// TAPELIST.OLD.
const std::string kUnprintableMessage = JoinLines(
    {
        "Unprintable error, RUN!!! dont walk! RUN!!!!!",
        "BEATS ME WHAT HAPPEND, I'D SAY TO START OVER",
        "DELETE OR FIX RERIVOVO.LST",
    },
    "\n");

// A page box of the tape software's listing: 12 lines.
const std::vector<std::string> kPageBox = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3 Tape Directory \xB3",
    "\xB3 Page 1         \xB3",
    "\xB3                \xB3",
    "\xB3                \xB3",
    "\xB3                \xB3",
    "\xB3                \xB3",
    "\xB3                \xB3",
    "\xB3                \xB3",
    "\xB3                \xB3",
    "\xB3                \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};

// A volume box: 10 lines, then the volume line.
const std::vector<std::string> kVolumeBox = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA Volume         \xBA",
    "\xBA                \xBA",
    "\xBA                \xBA",
    "\xBA                \xBA",
    "\xBA                \xBA",
    "\xBA                \xBA",
    "\xBA                \xBA",
    "\xBA                \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

// The label is padded to 59 characters and then the size follows. It becomes "************Volume #
// 7" and "************21,474,836" in the catalogue, and the screen shows its first 15 characters,
// "  Volume # 7   ".
const std::string kVolumeLine = Padded("  Volume # 7     Backup of C:", 59) + "  21,474,836  ";
const std::string kFileCommand = "COMMAND.COM        47,845  04-09-91  05:00a     \\";
const std::string kFileSys = "IO.SYS             33,430  04-09-91  05:00a     \\";
// <DIR> entries such as this and kDirUtil never reach the catalogue; only the file lines are kept.
const std::string kDirDos = "DOS                <DIR>     01-12-92  10:00a   \\";
const std::string kFileEdit = "EDIT.COM            413  04-09-91  05:00a     \\DOS\\";
const std::string kDirUtil = "UTIL               <DIR>     01-12-92  10:00a   \\DOS\\";
const std::string kFileMore = "MORE.COM          2,618  04-09-91  05:00a     \\DOS\\";

// A listing as the tape software writes it: a page box, a volume box with
// its volume line and three header lines, files with directory entries and
// blank lines, and a second page box in the middle of the files.
std::string ToolListing(std::string_view line_end) {
  // line_end lets the same listing be built with CR LF or LF only, and both must give the same CR
  // LF catalogue.
  return JoinLines(kPageBox, line_end) + JoinLines(kVolumeBox, line_end) +
         JoinLines({kVolumeLine, "", "Name         Size          Date", "------------ -----"},
                   line_end) +
         JoinLines({kFileCommand, kDirDos, "", kFileSys, "", "", kFileEdit}, line_end) +
         JoinLines(kPageBox, line_end) + JoinLines({kDirUtil, "", kDirUtil, kFileMore}, line_end);
}

// Boxes and <DIR> lines are gone, and the volume line with its three following lines becomes the
// two header lines. The lone blank after kDirDos is dropped, while the pair before kFileEdit
// leaves one blank.
const std::string kToolCatalogue = JoinLines({
    "************Volume # 7",
    "************21,474,836",
    kFileCommand,
    kFileSys,
    "",
    kFileEdit,
    kFileMore,
});

// The screen shows each box as read, with LF endings, and the volume line cut to 15 characters;
// file lines are not shown.
const std::string kToolScreen = JoinLines(kPageBox, "\n") + JoinLines(kVolumeBox, "\n") +
                                "  Volume # 7   \n" + JoinLines(kPageBox, "\n");

// Runs the in-process entry point and returns only what it showed, ignoring its return value.
std::string RunIn(const TempDir& dir, bool clear_screen = false) {
  std::ostringstream screen;
  RunBaymend(dir.path(), screen, clear_screen);
  return screen.str();
}

// The catalogue takes the listing's name, the listing is kept byte for byte as TAPELIST.OLD, and
// the work file TAPELIST.$$$ does not remain.
TEST(BaymendRun, ConvertsToolListingAndKeepsOldOne) {
  TempDir dir;
  const std::string listing = ToolListing("\r\n");
  WriteFile(dir / "TAPELIST.LST", listing);

  EXPECT_EQ(RunIn(dir), kToolScreen);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.LST"), kToolCatalogue);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.OLD"), listing);
  EXPECT_FALSE(fs::exists(dir / "TAPELIST.$$$"));
}

// TAPELIST.OLD keeps the LF-only bytes, while the catalogue is written with CR LF.
TEST(BaymendRun, LfOnlyListingGivesSameCrLfCatalogue) {
  TempDir dir;
  WriteFile(dir / "TAPELIST.LST", ToolListing("\n"));

  EXPECT_EQ(RunIn(dir), kToolScreen);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.LST"), kToolCatalogue);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.OLD"), ToolListing("\n"));
}

// The first run replaces the older TAPELIST.OLD. The catalogue holds no boxes, so the second run
// shows nothing, moves the catalogue to TAPELIST.OLD and writes it again without its lone blank
// line.
TEST(BaymendRun, SecondRunCopiesCatalogueAndReplacesOldListing) {
  TempDir dir;
  WriteFile(dir / "TAPELIST.OLD", "an older listing\r\n");
  WriteFile(dir / "TAPELIST.LST", ToolListing("\r\n"));
  RunIn(dir);
  const std::string second_screen = RunIn(dir);

  EXPECT_EQ(second_screen, "");
  EXPECT_EQ(ReadFile(dir / "TAPELIST.OLD"), kToolCatalogue);
  // Nothing in a catalogue is a box; only its single blank line goes.
  EXPECT_EQ(ReadFile(dir / "TAPELIST.LST"), JoinLines({
                                                "************Volume # 7",
                                                "************21,474,836",
                                                kFileCommand,
                                                kFileSys,
                                                kFileEdit,
                                                kFileMore,
                                            }));
}

TEST(BaymendRun, ShortVolumeLineStopsWithoutRenaming) {
  TempDir dir;
  // Padded to 45, the line has nothing where kVolumeLine carries its size after column 59.
  const std::string listing = JoinLines({"FIRST.TXT"}) + JoinLines(kVolumeBox, "\r\n") +
                              JoinLines({Padded("Volume # 9", 45), "a", "b", "c", "LAST.TXT"});
  WriteFile(dir / "TAPELIST.LST", listing);
  WriteFile(dir / "TAPELIST.OLD", "an older listing\r\n");

  // The screen shows the volume line's first 15 characters, "Volume # 9     ", then the message.
  EXPECT_EQ(RunIn(dir), JoinLines(kVolumeBox, "\n") + "Volume # 9     \n" + kUnprintableMessage);
  // Unlike the early-end cases, neither name is replaced, and TAPELIST.$$$ stays behind holding
  // what was converted before the stop.
  EXPECT_EQ(ReadFile(dir / "TAPELIST.LST"), listing);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.OLD"), "an older listing\r\n");
  // The work file keeps what was converted up to the error.
  EXPECT_EQ(ReadFile(dir / "TAPELIST.$$$"), JoinLines({"FIRST.TXT", "************Volume # 9"}));
}

struct EarlyEndCase {
  const char* name;
  std::string listing;
  std::string catalogue;
  std::string shown;  // before the message
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) {
  *os << c.name;
}

class BaymendEarlyEnd : public ::testing::TestWithParam<EarlyEndCase> {};

// Running out of listing still finishes: the catalogue is renamed into place, the listing replaces
// the older TAPELIST.OLD, and no work file remains.
TEST_P(BaymendEarlyEnd, ShowsMessageThenSavesWhatWasConverted) {
  const EarlyEndCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "TAPELIST.LST", c.listing);
  WriteFile(dir / "TAPELIST.OLD", "an older listing\r\n");

  EXPECT_EQ(RunIn(dir), c.shown + kEndOfListingMessage);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.LST"), c.catalogue);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.OLD"), c.listing);
  EXPECT_FALSE(fs::exists(dir / "TAPELIST.$$$"));
}

// The first 5 of the page box's 12 lines, so the listing ends inside a box.
const std::vector<std::string> kCutPageBox(kPageBox.begin(), kPageBox.begin() + 5);

// InsidePageBox also drops the <DIR> line between the files. InsideVolumeTrailer already has both
// catalogue header lines after only one of the three trailer lines. AfterBlankLastLine drops the
// trailing blank.
INSTANTIATE_TEST_SUITE_P(
    Listing, BaymendEarlyEnd,
    ::testing::Values(
        EarlyEndCase{"InsidePageBox",
                     JoinLines({kFileCommand, kDirDos, kFileSys}) + JoinLines(kCutPageBox, "\r\n"),
                     JoinLines({kFileCommand, kFileSys}), JoinLines(kCutPageBox, "\n")},
        EarlyEndCase{"InsideVolumeTrailer",
                     JoinLines(kVolumeBox, "\r\n") + JoinLines({kVolumeLine, "header"}),
                     JoinLines({"************Volume # 7", "************21,474,836"}),
                     JoinLines(kVolumeBox, "\n") + "  Volume # 7   \n"},
        EarlyEndCase{"AfterBlankLastLine", JoinLines({kFileCommand, ""}), JoinLines({kFileCommand}),
                     ""}),
    [](const ::testing::TestParamInfo<EarlyEndCase>& info) { return info.param.name; });

TEST(BaymendRun, MissingListingTouchesNothing) {
  TempDir dir;
  WriteFile(dir / "TAPELIST.OLD", "old\r\n");
  WriteFile(dir / "TAPELIST.$$$", "work\r\n");

  std::ostringstream screen;
  // The return value 53 is the one the program exits with when the listing is missing; a stale
  // work file and TAPELIST.OLD are left as they were.
  EXPECT_EQ(RunBaymend(dir.path(), screen, false), 53);
  EXPECT_EQ(screen.str(), "TAPELIST.LST not found: " + (dir / "TAPELIST.LST").string() +
                              " is not there; run baymend in the folder that holds the tape "
                              "software's listing\n");
  EXPECT_FALSE(fs::exists(dir / "TAPELIST.LST"));
  EXPECT_EQ(ReadFile(dir / "TAPELIST.OLD"), "old\r\n");
  EXPECT_EQ(ReadFile(dir / "TAPELIST.$$$"), "work\r\n");
  // On a terminal the screen is cleared once before the listing is looked for.
  EXPECT_EQ(RunIn(dir, true).substr(0, kClear.size() + 22), kClear + "TAPELIST.LST not found");
}

TEST(BaymendRun, TerminalIsClearedBeforeAndAfterOpening) {
  TempDir dir;
  WriteFile(dir / "TAPELIST.LST", ToolListing("\r\n"));
  // Three copies of kClear come before anything else is shown.
  EXPECT_EQ(RunIn(dir, true), kClear + kClear + kClear + kToolScreen);
}

// prepare runs after the listing is written and sets up the folder so that one file operation
// fails.
struct SystemErrorCase {
  const char* name;
  void (*prepare)(const TempDir& dir);
  std::string message;
  bool work_file_complete;  // TAPELIST.$$$ holds the whole catalogue
};

void PrintTo(const SystemErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class BaymendSystemErrors : public ::testing::TestWithParam<SystemErrorCase> {};

TEST_P(BaymendSystemErrors, ShowMessageAndLeaveListingInPlace) {
  const SystemErrorCase& c = GetParam();
  TempDir dir;
  const std::string listing = ToolListing("\r\n");
  WriteFile(dir / "TAPELIST.LST", listing);
  c.prepare(dir);

  // Only the end of the screen is compared, because the boxes shown before the failure depend on
  // how far the conversion got.
  const std::string screen = RunIn(dir);
  ASSERT_GE(screen.size(), c.message.size());
  EXPECT_EQ(screen.substr(screen.size() - c.message.size()), c.message);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.LST"), listing);
  if (c.work_file_complete) {
    EXPECT_EQ(ReadFile(dir / "TAPELIST.$$$"), kToolCatalogue);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BaymendSystemErrors,
    ::testing::Values(SystemErrorCase{"WorkFileOnFullDisk",
                                      [](const TempDir& dir) {
                                        // Writes to /dev/full fail for lack of space, so writing
                                        // the work file fails.
                                        fs::create_symlink("/dev/full", dir / "TAPELIST.$$$");
                                      },
                                      "Disk full\n", false},
                      SystemErrorCase{
                          "WorkFileIsFolder",
                          [](const TempDir& dir) { fs::create_directory(dir / "TAPELIST.$$$"); },
                          "Path/File access error\n", false},
                      SystemErrorCase{"OldListingCannotGo",
                                      [](const TempDir& dir) {
                                        // A folder with something inside cannot give way to the
                                        // listing, so the failure comes only after the work file
                                        // is complete.
                                        fs::create_directories(dir / "TAPELIST.OLD" / "busy");
                                      },
                                      "Path/File access error\n", true}),
    [](const ::testing::TestParamInfo<SystemErrorCase>& info) { return info.param.name; });

TEST(BaymendRun, UnreadableListingIsAccessError) {
  TempDir dir;
  // A folder where the listing should be cannot be read; it stays in place and no TAPELIST.OLD is
  // made.
  fs::create_directory(dir / "TAPELIST.LST");
  EXPECT_EQ(RunIn(dir), "Path/File access error\n");
  EXPECT_TRUE(fs::is_directory(dir / "TAPELIST.LST"));
  EXPECT_FALSE(fs::exists(dir / "TAPELIST.OLD"));
}

TEST(BaymendRun, CatalogueNeverMissingWhileFinishing) {
  // A door starting on another node at any moment must find a catalogue.
  // Each run here converts the catalogue again, so every run ends with the
  // same finish; a reader polls the name the whole time.
  SPLBAY_SKIP_UNDER_EMULATOR(
      "300 runs forked beside a polling thread: qemu-user 7.2 can leave a child forked while "
      "another thread runs waiting on a futex for ever");
  TempDir dir;
  WriteFile(dir / "TAPELIST.LST", ToolListing("\r\n"));
  const std::string listing_path = (dir / "TAPELIST.LST").string();
  std::atomic<bool> running{true};
  std::atomic<int> misses{0};
  // The reader counts only ENOENT, so other open failures are not misses.
  std::thread reader([&] {
    while (running) {
      int fd = ::open(listing_path.c_str(), O_RDONLY);
      if (fd >= 0) {
        ::close(fd);
      } else if (errno == ENOENT) {
        ++misses;
      }
    }
  });
  // Each run after the first converts the previous catalogue, so all 300 runs go through the same
  // finish while the reader polls.
  for (int run = 0; run < 300; ++run) RunIn(dir);
  running = false;
  reader.join();
  EXPECT_EQ(misses, 0);
  EXPECT_TRUE(fs::exists(dir / "TAPELIST.OLD"));
}

struct ProgramCase {
  const char* name;
  std::string listing;
  std::string output;
  int exit_code;  // 0 when the catalogue was written, else the error that stopped it
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

// Printed by the program itself after a conversion; RunBaymend in-process shows only kToolScreen.
const std::string kOneVolumeConverted =
    "baymend: 1 volume converted: TAPELIST.LST is the catalogue, TAPELIST.OLD the listing as it "
    "was\n";
// Printed when the listing held no volume frames, which includes a listing that ends inside a page
// box.
const std::string kNothingToConvert =
    "baymend: nothing to convert: TAPELIST.LST holds no volume frames (it is already a "
    "catalogue); copied without its <DIR> lines and single blank lines, the file as it was is "
    "TAPELIST.OLD\n";

class BaymendProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(BaymendProgram, RunsInCurrentFolderAndExitsWithWhatStoppedIt) {
  const ProgramCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "TAPELIST.LST", c.listing);
  // The temporary folder is the working directory, so the program finds TAPELIST.LST there without
  // being given a path.
  baymend_test::ProgramRun run = baymend_test::RunProgramIn(BAYMEND_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(run.output, c.output);
}

// ShortVolumeLine exits 5. EndsInsideBox shows the end-of-listing message, still writes the
// catalogue and exits 0.
INSTANTIATE_TEST_SUITE_P(
    Program, BaymendProgram,
    ::testing::Values(
        ProgramCase{"Converts", ToolListing("\r\n"), kToolScreen + kOneVolumeConverted, 0},
        ProgramCase{"ShortVolumeLine", JoinLines(kVolumeBox, "\r\n") + JoinLines({"Volume # 1"}),
                    JoinLines(kVolumeBox, "\n") + "Volume # 1\n" + kUnprintableMessage, 5},
        // Running out of listing still writes the catalogue: not a failure.
        ProgramCase{"EndsInsideBox", JoinLines(kCutPageBox, "\r\n"),
                    JoinLines(kCutPageBox, "\n") + kEndOfListingMessage + kNothingToConvert, 0}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

TEST(BaymendProgramRun, MissingListingIsReportedAndFails) {
  TempDir dir;
  baymend_test::ProgramRun run = baymend_test::RunProgramIn(BAYMEND_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_code, 53);
  EXPECT_NE(run.output.find("TAPELIST.LST not found: " + (dir / "TAPELIST.LST").string()),
            std::string::npos)
      << run.output;
  // An empty folder afterwards means neither a work file nor TAPELIST.OLD was created.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The sample listing a sysop tries baymend on: two volumes, in the shape the door reads; a second
// run has nothing left to convert and says so.
TEST(BaymendProgramRun, TheSampleListingConvertsAndASecondRunSaysNothingToConvert) {
  TempDir dir;
  WriteFile(dir / "TAPELIST.LST",
            ReadFile(std::string(SPLBAY_SOURCE_DIR) + "/sample/tape-listing/TAPELIST.LST"));
  baymend_test::ProgramRun run = baymend_test::RunProgramIn(BAYMEND_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("baymend: 2 volumes converted"), std::string::npos) << run.output;
  const std::string catalogue = ReadFile(dir / "TAPELIST.LST");
  // 44 characters hold exactly the two header lines: 12 asterisks, "Volume #1" and CR LF make 23,
  // and 12 asterisks, "510,929" and CR LF make 21.
  EXPECT_EQ(catalogue.substr(0, 44), "************Volume #1\r\n************510,929\r\n");
  EXPECT_NE(catalogue.find("\r\n************Volume #2\r\n************85,439\r\nPKZIP.EXE "),
            std::string::npos)
      << catalogue;
  EXPECT_EQ(catalogue.find("<DIR>"), std::string::npos) << catalogue;
  // The catalogue has no volume frames, <DIR> lines or lone blank lines, so the second run writes
  // it back byte for byte.
  run = baymend_test::RunProgramIn(BAYMEND_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kNothingToConvert);
  EXPECT_EQ(ReadFile(dir / "TAPELIST.LST"), catalogue);
}

}  // namespace
