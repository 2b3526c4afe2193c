// A fatal error names what failed on standard error, beside its screen and its SPLBAY.ERR line,
// and still does when SPLBAY.ERR cannot be written.
#include <cerrno>
#include <string>

#include "door/app/door_settings.h"
#include "door/app/reset_state.h"
#include "door/io/error_report.h"
#include "door/platform/door_error.h"
#include "door/platform/error_codes.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

class ErrorStderrTest : public testing::DoorTest {
 protected:
  // Runs ReportError and returns what it wrote to standard error.
  std::string Report(int number, int location, const std::string& detail) {
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(ReportError(number, location, detail), ProgramEnd);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(ErrorStderrTest, OneLineWithNumberMessageLocationAndDetail) {
  struct Case {
    int number, location;
    std::string detail, line;
  } cases[] = {
      {53, 30, FileFailure("TAPELIST.LST", ENOENT),
       "splbay: error 53 (File not found) at location 30: TAPELIST.LST: No such file or "
       "directory\n"},
      {62, 100, "", "splbay: error 62 (Input Past End) at location 100\n"},
      {8, -5, "x", "splbay: error 8 (Undefined error) at location -5: x\n"},
  };
  for (const Case& c : cases) {
    files.files.erase("SPLBAY.ERR");
    EXPECT_EQ(Report(c.number, c.location, c.detail), c.line);
    // The log line keeps its fields and names what failed after them, as standard error does.
    const std::string log = files.files["SPLBAY.ERR"];
    EXPECT_EQ(log.substr(0, 19), "RERIV-OVO: ERROR # ");
    const std::string tail = c.detail.empty() ? "\r\n" : ": " + c.detail + "\r\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    EXPECT_EQ(log.find(" AT "), log.size() - tail.size() - 12) << log;
    EXPECT_NE(LocalRowText(20).find(ErrorMessage(c.number) + "  Aborting"), std::string::npos);
  }
  EXPECT_EQ(line.sent, "") << "the caller sees nothing of it";
}

TEST_F(ErrorStderrTest, AFullDiskLosesTheLogLineButNotTheStderrLine) {
  files.fail_writes["SPLBAY.ERR"] = ENOSPC;
  std::string said = Report(57, 12, FileFailure("RESTORE.DAT", ENOSPC));
  EXPECT_EQ(said,
            "splbay: error 57 (Device I/O Error) at location 12: RESTORE.DAT: No space left on "
            "device [SPLBAY.ERR not written: No space left on device]\n");
  EXPECT_EQ(files.files.count("SPLBAY.ERR"), 0u);
}

TEST_F(ErrorStderrTest, FileErrorsCarryTheNameAndTheReason) {
  DoorError e = FileError(EACCES, 44, "RESTORE.BAT");
  EXPECT_EQ(e.number, 70);
  EXPECT_EQ(e.location, 44);
  EXPECT_EQ(e.detail, "RESTORE.BAT: Permission denied");
}

// A configuration written without the unused line 5 runs out one line early: the error says
// which line it lacks.
TEST_F(ErrorStderrTest, ShortLocalConfigurationNamesTheMissingLine) {
  std::string cfg;
  for (int n = 1; n <= 17; ++n) cfg += "x\r\n";
  files.files["SPLBAY.CFG"] = cfg;
  try {
    ReadLocalConfig();
    FAIL() << "a 17-line SPLBAY.CFG was taken";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 62);
    EXPECT_EQ(e.detail,
              "SPLBAY.CFG: line 18 missing (the file needs lines 1 to 18; line 5 is read past)");
  }
}

// The same from the BBS's configuration file, after the kit's four lines (six for GTUSER.BBS).
TEST_F(ErrorStderrTest, ShortConfigurationFileNamesTheMissingLine) {
  struct Case {
    int kit_lines, total_lines;
    std::string detail;
  } cases[] = {
      {4, 17,
       "configuration file: line 18 missing (the file needs lines 1 to 18; line 5 is read past)"},
      {4, 10,
       "configuration file: line 11 missing (the file needs lines 1 to 18; line 5 is read past)"},
      {6, 19,
       "configuration file: line 20 missing (the file needs lines 1 to 20; line 7 is read past)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    std::string cfg;
    for (int n = 1; n <= c.total_lines; ++n) cfg += "x\r\n";
    files.files["SPLBAY.DOR"] = cfg;
    Configuration config =
        ReadConfiguration("SPLBAY.DOR", "SPLBAY.DOR", "configuration file", kLocStartDoor);
    ASSERT_EQ(config.lines.size(), static_cast<size_t>(c.total_lines));
    config.kit_lines = c.kit_lines;
    try {
      ReadDoorSettings(config);
      FAIL() << "a short configuration was taken";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 62);
      EXPECT_EQ(e.detail, c.detail);
    }
  }
}

}  // namespace
}  // namespace splbay
