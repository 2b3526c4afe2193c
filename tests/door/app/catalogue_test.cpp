/*
 * Tests the catalogue line helpers and the catalogue scan: which lines count as volume headers,
 * how a header's number and a size text are read, how columns are cut, and how a scan walks
 * TAPELIST.LST on the fake file system. SizeOf gets the closest checks: words are joined, decimal
 * fractions and exponents are rounded exactly with halves going to the even neighbour, and values
 * past 64 bits raise DoorError 6.
 */
#include "door/app/catalogue.h"

#include <gtest/gtest.h>

#include <optional>

#include "door/platform/door_error.h"
#include "tests/door/app/catalogue_fixture.h"

namespace splbay::testing {
namespace {

TEST(CatalogueLines, VolumeHeaderIsTwelveAsterisksThenVolumeMark) {
  struct Case {
    std::string line;
    bool header;
  } cases[] = {
      {"************Volume #7", true},
      {"************Volume #", true},  // empty number, still a header
      {"************Volume #  7  ", true},
      {"*************Volume #7", false},  // thirteen asterisks: a file line
      {"***********Volume #7", false},    // eleven
      {"************volume #7", false},   // case matters
      {"************Volume 7", false},
      {"************", false},  // a size line
      {"", false},
      {"AUTOEXEC.BAT        12,345", false},
  };
  // The line is printed in quotes so a failure shows which case it was, trailing spaces included.
  for (const auto& c : cases) EXPECT_EQ(IsVolumeHeader(c.line), c.header) << '"' << c.line << '"';
}

// The number is everything after "Volume #" with the outer spaces trimmed; inner spaces and
// leading zeros are kept, and an empty rest gives an empty number.
TEST(CatalogueLines, VolumeNumberIsTheTrimmedRestOfTheHeader) {
  EXPECT_EQ(VolumeNumberOf("************Volume #  7  "), "7");
  EXPECT_EQ(VolumeNumberOf("************Volume #012"), "012");
  EXPECT_EQ(VolumeNumberOf("************Volume #"), "");
  EXPECT_EQ(VolumeNumberOf("************Volume #A 1"), "A 1");
}

// Spaces are deleted first and then the longest leading number is read, so "1 234" becomes 1234
// and "12a3" stops at 12; a text with no number gives 0.
TEST(CatalogueLines, SizeOfJoinsTheWordsAndReadsTheLeadingNumber) {
  struct Case {
    std::string text;
    int64_t bytes;
  } cases[] = {
      {"     1,234,567", 1234567},
      {"12,345 bytes", 12345},  // joined: 12345bytes
      {"", 0},
      {"     ", 0},
      {"bytes", 0},
      {"1 234", 1234},
      {"12a3", 12},
      {"-250", -250},
      {"+7", 7},
      {"2.5", 2},  // halves go to the even neighbour
      {"3.5", 4},
      {"1E3", 1000},
      {"1D2", 100},
      {"1E", 1},                      // an exponent letter without digits ends the number
      {"4,294,967,296", 4294967296},  // past 32 bits
      {"9,223,372,036,854,775,807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"000000000000000000000042", 42},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeOf(c.text), c.bytes) << '"' << c.text << '"';
}

// Every text must throw: a normal return is a failure, and the thrown error must carry number 6.
TEST(CatalogueLines, SizeBeyondSixtyFourBitsIsAnOverflowError) {
  for (std::string text : {"9223372036854775808", "1E19", "-9223372036854775809"}) {
    try {
      SizeOf(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 6) << text;
    }
  }
}

TEST(CatalogueLines, SizeOfRoundsOnTheDigitsNearTheLimits) {
  // Fractions and exponents round to the nearest whole byte, halves to the even neighbour, on the
  // exact decimal value: through long double these came out differently on x86-64 (80 bits),
  // aarch64 (128) and armhf (64), most of all near the 64-bit limits.
  struct Case {
    std::string text;
    // Worked cases: "12.345E2" is 1234.5, a half, so it goes to the even 1234;
    // "9223372036854775807.5" would round to the even neighbour one past INT64_MAX, so it
    // overflows.
    std::optional<int64_t> bytes;  // none: an overflow error
  } cases[] = {
      {"1234.5", 1234},
      {"0.5", 0},
      {"1.5", 2},
      {"-2.5", -2},
      {"-0.5", 0},
      {".5", 0},
      {"0.49999999999999999999", 0},
      {"2.50000000000000000001", 3},  // just past a half: up, however many digits follow
      {"1.5E3", 1500},
      {"12.345E2", 1234},  // 1234.5
      {"12.3456E2", 1235},
      {"0.0000000000000000000000015E24", 2},
      {"1e-1", 0},
      {"1E-400", 0},
      {"1E-99999999999999999999", 0},
      {"0E99999999999999999999", 0},
      {"1E400", std::nullopt},
      {"1E99999999999999999999", std::nullopt},
      {"2147483647.5", 2147483648},
      {"4294967295.5", 4294967296},
      {"4294967296.5", 4294967296},
      {"9007199254740993.5", 9007199254740994},  // past a double's whole numbers
      {"123456789012345678.5", 123456789012345678},
      {"123456789012345679.5", 123456789012345680},
      {"9223372036854775806.5", INT64_MAX - 1},
      {"9.2233720368547758065E18", INT64_MAX - 1},
      {"9223372036854775807.4", INT64_MAX},
      {"9223372036854775807.49999", INT64_MAX},
      {"922337203685477580.74E1", INT64_MAX},
      {"9223372036854775807.5", std::nullopt},
      {"9.2233720368547758075E18", std::nullopt},
      {"-9223372036854775808.4", INT64_MIN},
      {"-9223372036854775808.5", INT64_MIN},  // the even neighbour is the limit itself
      {"-9223372036854775808.6", std::nullopt},
      {"-9223372036854775809.5", std::nullopt},
      {"0.00000000000000000000000000000000009223372036854775807E53", INT64_MAX},
  };
  // A returned value must equal the expected one, and a DoorError is accepted only where no value
  // is expected; a value returned for an overflow case fails the comparison with the empty
  // optional.
  for (const auto& c : cases) {
    try {
      const int64_t bytes = SizeOf(c.text);
      EXPECT_EQ(std::optional<int64_t>(bytes), c.bytes) << '"' << c.text << '"';
    } catch (const DoorError& e) {
      EXPECT_FALSE(c.bytes) << '"' << c.text << "\" overflowed";
      EXPECT_EQ(e.number, 6) << c.text;
    }
  }
}

// Columns are numbered from 1 and both ends are inclusive; a range past the end of the line gives
// only what is there, which may be nothing.
TEST(CatalogueLines, ColumnsOfShortLinesAreWhatIsThere) {
  EXPECT_EQ(Columns("AUTOEXEC.BAT", 1, 12), "AUTOEXEC.BAT");
  EXPECT_EQ(Columns("AUTOEXEC.BAT", 10, 12), "BAT");
  EXPECT_EQ(Columns("AUTOEXEC.BAT", 13, 14), "");
  EXPECT_EQ(ColumnsFrom(std::string(49, 'x'), 50), "");
  EXPECT_EQ(ColumnsFrom(std::string(49, 'x') + "\\DOS\\", 50), "\\DOS\\");
}

// Runs the scan tests inside the catalogue door session, so OpenCatalogue reads from the fake
// files.
class CatalogueScanTest : public CatalogueTest {};

// SkipCatalogueLine stores the line it passes over in `skipped` and leaves `line` as it was; once
// the lines run out, both reading and skipping return false.
TEST_F(CatalogueScanTest, ScanReadsEveryLineAndSkipsTheSizeLineOnRequest) {
  SetCatalogue({Header("1"), SizeLine("100"), FileLine("A.TXT", "100")});
  CatalogueScan scan;
  OpenCatalogue(scan, 1);
  ASSERT_TRUE(NextCatalogueLine(scan));
  EXPECT_TRUE(IsVolumeHeader(scan.line));
  ASSERT_TRUE(SkipCatalogueLine(scan));
  EXPECT_EQ(scan.skipped, SizeLine("100"));
  EXPECT_EQ(scan.line, Header("1"));  // the header stays for the file-line test
  ASSERT_TRUE(NextCatalogueLine(scan));
  EXPECT_EQ(Columns(scan.line, 1, 12), "A.TXT       ");
  EXPECT_FALSE(NextCatalogueLine(scan));
  EXPECT_FALSE(SkipCatalogueLine(scan));
  CloseCatalogue(scan);
}

// The data folder, given in DOS form as LIB\, is looked up on the fake file system as
// LIB/TAPELIST.LST.
TEST_F(CatalogueScanTest, CatalogueIsFoundInDataDir) {
  g_app.settings.data_dir = "LIB\\";
  files.files["LIB/TAPELIST.LST"] = DosText({Header("4")});
  CatalogueScan scan;
  OpenCatalogue(scan, 1);
  ASSERT_TRUE(NextCatalogueLine(scan));
  EXPECT_EQ(scan.line, Header("4"));
}

// With no TAPELIST.LST, opening throws DoorError 53, whose location is the number passed to
// OpenCatalogue.
TEST_F(CatalogueScanTest, MissingCatalogueIsFileNotFound) {
  CatalogueScan scan;
  try {
    OpenCatalogue(scan, 77);
    FAIL() << "opened a missing catalogue";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_EQ(e.location, 77);
  }
}

}  // namespace
}  // namespace splbay::testing
