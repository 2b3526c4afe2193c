// The listing conversion on its own, over listings held in memory.
#include "convert.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "repair_test_support.h"

namespace {

using baymend::ConvertListing;
using baymend::RepairError;
using baymend_test::JoinLines;
using baymend_test::Padded;

// The 12 lines of a single box. Its inner lines are chosen to look like
// everything the conversion would otherwise act on (a double corner, a
// directory entry, a blank, a file line): they are counted, not read.
const std::string kSingleBox = JoinLines({
    "\xDA\xC4\xC4 Colorado Backup \xC4\xC4\xBF",
    "\xB3 page 1",
    "\xC9\xCD\xCD inner double corner",
    Padded("INNER", 19) + "<DIR>",
    "",
    "INNER.TXT          12  01-01-92",
    "\xB3 7",
    "\xB3 8",
    "\xB3 9",
    "\xB3 10",
    "\xB3 11",
    "\xC0\xC4\xC4\xD9",
});

// The 10 lines of a double box, the volume line not included.
const std::string kDoubleBox = JoinLines({
    "\xC9\xCD\xCD\xCD\xCD\xBB",
    "\xBA 2",
    "\xBA 3",
    "\xDA single corner inside",
    "\xBA 5",
    "",
    "\xBA 7",
    "\xBA 8",
    "\xBA 9",
    "\xC8\xCD\xCD\xCD\xCD\xBC",
});

// The three lines after a volume line, dropped unseen whatever they hold.
const std::string kVolumeTrailer = JoinLines({"\xDA not a frame", "LOST.TXT", ""});

// The screen shows the box lines with LF line ends.
std::string Shown(const std::string& box) {
  // Drops every CR byte, whether alone or before an LF, so A CR LF B CR LF becomes A LF B LF; the
  // expected screen text is built this way from the same box lines the listing holds.
  std::string shown;
  for (char c : box)
    if (c != '\r') shown += c;
  return shown;
}

// Holds both outputs and the error number from one run; the outputs are kept even when the run
// stopped on an error.
struct Conversion {
  std::string catalogue;
  std::string screen;
  int error = 0;  // 0 when the listing converted to its end
};

// The streams are read after the try block, so whatever ConvertListing wrote before throwing a
// RepairError is still returned together with that error's number; any other exception passes
// through and fails the test.
Conversion Convert(const std::string& listing) {
  std::ostringstream catalogue;
  std::ostringstream screen;
  Conversion result;
  try {
    ConvertListing(listing, catalogue, screen);
  } catch (const RepairError& error) {
    result.error = error.number;
  }
  result.catalogue = catalogue.str();
  result.screen = screen.str();
  return result;
}

struct LineCase {
  const char* name;
  std::string listing;
  std::string catalogue;
  std::string screen;
};

// Googletest finds this overload for the parameter type and uses it in failure messages, so a case
// shows as its name rather than as raw listing bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class LineKinds : public ::testing::TestWithParam<LineCase> {};

// Every line case must convert to its end without error and match both outputs byte for byte.
TEST_P(LineKinds, ConvertsAsExpected) {
  const LineCase& c = GetParam();
  Conversion result = Convert(c.listing);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.catalogue, c.catalogue);
  EXPECT_EQ(result.screen, c.screen);
}

// The expected outputs set the rules. A line is dropped only when a complete upper-case "<DIR>"
// starts at index 19. One blank line vanishes, while two or three leave one, and a blank before a
// box vanishes. A box's lines go only to the screen. Only CR LF and LF end a line, so a lone CR
// stays. Bytes above 0x7F pass unchanged, and an empty listing gives empty outputs with no error.
// The lambda names each test after its case, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Listing, LineKinds,
    ::testing::Values(
        LineCase{"PlainLinesCopied", JoinLines({"A.TXT    1,234", "  indented  "}),
                 JoinLines({"A.TXT    1,234", "  indented  "}), ""},
        LineCase{"DirMarkOnlyAtColumn20",
                 JoinLines({Padded("DOS", 19) + "<DIR>     01-01-92", Padded("AT18", 18) + "<DIR>",
                            Padded("AT21", 20) + "<DIR>", Padded("CUT", 19) + "<DIR",
                            Padded("dos", 19) + "<dir>"}),
                 JoinLines({Padded("AT18", 18) + "<DIR>", Padded("AT21", 20) + "<DIR>",
                            Padded("CUT", 19) + "<DIR", Padded("dos", 19) + "<dir>"}),
                 ""},
        LineCase{"OneBlankSkippedTwoLeaveOne",
                 JoinLines({"A", "", "B", "", "", "C", "", "", "", "D"}),
                 JoinLines({"A", "B", "", "C", "", "D"}), ""},
        LineCase{"LineAfterBlankStillExamined",
                 JoinLines({"A", "", Padded("DOS", 19) + "<DIR>", "B"}) + JoinLines({""}) +
                     kSingleBox + JoinLines({"C"}),
                 JoinLines({"A", "B", "C"}), Shown(kSingleBox)},
        LineCase{"SingleBoxCountedNotRead", JoinLines({"A"}) + kSingleBox + JoinLines({"B"}),
                 JoinLines({"A", "B"}), Shown(kSingleBox)},
        LineCase{"DoubleBoxMakesVolumeHeader",
                 JoinLines({"A"}) + kDoubleBox +
                     JoinLines({Padded("Volume # 12", 59) + "12,345,678"}) + kVolumeTrailer +
                     JoinLines({"B"}),
                 JoinLines({"A", "************Volume # 12", "************12,345,678", "B"}),
                 Shown(kDoubleBox) + "Volume # 12    \n"},
        LineCase{"BlankBlankCornerLeavesBlankThenBox", JoinLines({"A", "", ""}) + kSingleBox,
                 JoinLines({"A", ""}), Shown(kSingleBox)},
        LineCase{"LfOnlyAndMixedLineEnds", "A\nB\r\n\nC\r\n\r\nD", JoinLines({"A", "B", "C", "D"}),
                 ""},
        LineCase{"LoneCrStaysInLine", "A\rB\r\r\n", "A\rB\r\r\n", ""},
        LineCase{"CodePageBytesUntouched", JoinLines({"\x80\x81\xE1\xFF.TXT"}),
                 JoinLines({"\x80\x81\xE1\xFF.TXT"}), ""},
        LineCase{"EmptyListing", "", "", ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// One volume line, with the two catalogue lines and the 15-character screen field it should give.
struct VolumeCase {
  const char* name;
  std::string volume_line;
  std::string header;
  std::string size;
  std::string shown;
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
  *os << c.name;
}

class VolumeLines : public ::testing::TestWithParam<VolumeCase> {};

// The volume line is wrapped in a full double box and its three-line trailer, so only its own text
// varies between cases.
TEST_P(VolumeLines, GiveHeaderAndSizeLines) {
  const VolumeCase& c = GetParam();
  Conversion result = Convert(kDoubleBox + JoinLines({c.volume_line}) + kVolumeTrailer);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.catalogue, JoinLines({c.header, c.size}));
  EXPECT_EQ(result.screen, Shown(kDoubleBox) + c.shown + "\n");
}

// The size is the text from index 59 on, trimmed, so a 58- or 59-character line has an empty size
// and the character at index 58 is ignored. The name is the first 15 characters, shown on screen
// as they stand and written to the catalogue trimmed: "   Volume # 123456789" shows "   Volume #
// 123" and gives "Volume # 123". The name's text is not checked, and both catalogue lines start
// with twelve asterisks even when empty.
INSTANTIATE_TEST_SUITE_P(
    Listing, VolumeLines,
    ::testing::Values(VolumeCase{"Exactly58", Padded("Volume # 3", 58), "************Volume # 3",
                                 "************", "Volume # 3     "},
                      VolumeCase{"Exactly59", Padded("Volume # 3", 59), "************Volume # 3",
                                 "************", "Volume # 3     "},
                      VolumeCase{"Exactly60", Padded("Volume # 3", 59) + "7",
                                 "************Volume # 3", "************7", "Volume # 3     "},
                      VolumeCase{"Column59IsNotSize", Padded("Volume # 3", 58) + "9" + " 1,024  ",
                                 "************Volume # 3", "************1,024", "Volume # 3     "},
                      VolumeCase{"NameTrimmedAndCut", Padded("   Volume # 123456789", 62) + "1",
                                 "************Volume # 123", "************1", "   Volume # 123"},
                      VolumeCase{"NameNotChecked", Padded("NOT A VOLUME", 60) + "5",
                                 "************NOT A VOLUME", "************5", "NOT A VOLUME   "},
                      VolumeCase{"BlankNameAndSize", std::string(80, ' '), "************",
                                 "************", std::string(15, ' ')}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) { return info.param.name; });

// A listing that stops with an error, the catalogue written before the stop, and the expected
// error number.
struct ErrorCase {
  const char* name;
  std::string listing;
  std::string catalogue;  // what was converted before the error
  int error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ListingErrors : public ::testing::TestWithParam<ErrorCase> {};

// Only the error number and the catalogue are checked here; the screen output is not compared.
TEST_P(ListingErrors, StopWithTheirNumber) {
  const ErrorCase& c = GetParam();
  Conversion result = Convert(c.listing);
  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(result.catalogue, c.catalogue);
}

// A single box cut after its corner and two lines.
const std::string kCutSingleBox = kSingleBox.substr(0, kSingleBox.find("\xC9"));

// A listing that ends where more lines are needed gives number 62 and keeps what was converted:
// inside a box, before a volume line, inside its trailer, or right after a blank line with either
// line end. A volume line shorter than 58 characters gives number 5 after its header line but
// before its size line. VolumeLine45 shows that nothing after it is converted, not even AFTER.TXT.
INSTANTIATE_TEST_SUITE_P(
    Listing, ListingErrors,
    ::testing::Values(
        ErrorCase{"EndsInsideSingleBox", JoinLines({"A"}) + kCutSingleBox, JoinLines({"A"}), 62},
        ErrorCase{"EndsBeforeVolumeLine", JoinLines({"A"}) + kDoubleBox, JoinLines({"A"}), 62},
        ErrorCase{"EndsInsideTrailer",
                  JoinLines({"A"}) + kDoubleBox + JoinLines({Padded("Volume # 1", 59) + "10", "x"}),
                  JoinLines({"A", "************Volume # 1", "************10"}), 62},
        ErrorCase{"EndsAfterBlankLastLine", JoinLines({"A", ""}), JoinLines({"A"}), 62},
        ErrorCase{"EndsAfterBlankLfOnly", "A\n\n", JoinLines({"A"}), 62},
        ErrorCase{"VolumeLine57",
                  JoinLines({"A"}) + kDoubleBox + JoinLines({Padded("Volume # 1", 57)}),
                  JoinLines({"A", "************Volume # 1"}), 5},
        ErrorCase{"VolumeLine45",
                  kDoubleBox + JoinLines({Padded("Volume # 2", 45)}) + kVolumeTrailer +
                      JoinLines({"AFTER.TXT"}),
                  JoinLines({"************Volume # 2"}), 5},
        ErrorCase{"VolumeLineEmpty", kDoubleBox + JoinLines({""}) + kVolumeTrailer,
                  JoinLines({"************"}), 5}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
