#include "door/app/catalogue.h"

#include <gtest/gtest.h>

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
  for (const auto& c : cases) EXPECT_EQ(IsVolumeHeader(c.line), c.header) << '"' << c.line << '"';
}

TEST(CatalogueLines, VolumeNumberIsTheTrimmedRestOfTheHeader) {
  EXPECT_EQ(VolumeNumberOf("************Volume #  7  "), "7");
  EXPECT_EQ(VolumeNumberOf("************Volume #012"), "012");
  EXPECT_EQ(VolumeNumberOf("************Volume #"), "");
  EXPECT_EQ(VolumeNumberOf("************Volume #A 1"), "A 1");
}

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

TEST(CatalogueLines, ColumnsOfShortLinesAreWhatIsThere) {
  EXPECT_EQ(Columns("AUTOEXEC.BAT", 1, 12), "AUTOEXEC.BAT");
  EXPECT_EQ(Columns("AUTOEXEC.BAT", 10, 12), "BAT");
  EXPECT_EQ(Columns("AUTOEXEC.BAT", 13, 14), "");
  EXPECT_EQ(ColumnsFrom(std::string(49, 'x'), 50), "");
  EXPECT_EQ(ColumnsFrom(std::string(49, 'x') + "\\DOS\\", 50), "\\DOS\\");
}

class CatalogueScanTest : public CatalogueTest {};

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

TEST_F(CatalogueScanTest, CatalogueIsFoundInDataDir) {
  g_app.settings.data_dir = "LIB\\";
  files.files["LIB/TAPELIST.LST"] = DosText({Header("4")});
  CatalogueScan scan;
  OpenCatalogue(scan, 1);
  ASSERT_TRUE(NextCatalogueLine(scan));
  EXPECT_EQ(scan.line, Header("4"));
}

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
