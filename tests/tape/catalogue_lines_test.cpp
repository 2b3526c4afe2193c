// The catalogue lines splbay-tape writes, column for column as the door reads them.
#include "catalogue_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/tape/catalogue_text.h"

namespace splbay::tape {
namespace {

// Every test here runs with TZ set to UTC, so the local dates the catalogue lines show agree with
// the instants Utc builds.
class CatalogueLines : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// Seconds since the epoch for a UTC wall time: timegm ignores TZ, and tm counts years from 1900
// and months from 0, so Utc(1993, 12, 10, 4, 23) sets tm_year 93 and tm_mon 11.
int64_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return static_cast<int64_t>(timegm(&tm));
}

TEST_F(CatalogueLines, FileLineHasTheSampleCataloguesShape) {
  // Lines as in the sample library's TAPELIST.LST.
  EXPECT_EQ(FileLine({"\\", "AUTOEXEC.BAT"}, 412, Utc(1993, 12, 10, 4, 23)),
            "AUTOEXEC.BAT           412  12-10-93    4:23a    \\\r\n");
  // The clock is 12-hour with a or p: 18:29 shows as 6:29p, and the size gets a comma.
  EXPECT_EQ(FileLine({"\\DOS\\", "HIMEM.SYS"}, 11304, Utc(1993, 9, 30, 18, 29)),
            "HIMEM.SYS           11,304  09-30-93    6:29p    \\DOS\\\r\n");
  EXPECT_EQ(FileLine({"\\PCB\\MAIN\\", "USERS"}, 262144, Utc(1994, 1, 15, 2, 17)),
            "USERS              262,144  01-15-94    2:17a    \\PCB\\MAIN\\\r\n");
  // Midnight shows as 12:05a, and the year keeps only two digits, so 2026 becomes 26.
  EXPECT_EQ(FileLine({"\\", "X"}, 0, Utc(2026, 12, 12, 0, 5)),
            "X                        0  12-12-26   12:05a    \\\r\n");
  // Name and size fill the first 26 columns, and date and time the next 19; noon shows as 12:00p.
  EXPECT_EQ(FileLine({"\\", "X"}, 5, Utc(2000, 1, 1, 12, 0)).substr(26, 19), "  01-01-00   12:00p");
}

TEST_F(CatalogueLines, SizesKeepTheirColumns) {
  struct Case {
    int64_t size;
    const char* text;
  };
  // Commas go in while the text fits the width of 14, bare digits when only they fit, and 14 nines
  // when not even they do; a negative size shows as 0.
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {99999999999, "99,999,999,999"},  // 14 characters: the field's width
      {100000000000, "100000000000"},   // the digits alone still fit
      {INT64_MAX, "99999999999999"},    // nothing fits: the field's largest number
      {-5, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeText(c.size, 14), c.text) << c.size;
    // Whatever the size text is, the folder column still starts at 49.
    std::string line = FileLine({"\\", "A"}, c.size, 0);
    EXPECT_EQ(line.substr(49), "\\\r\n") << c.size;
  }
}

TEST_F(CatalogueLines, VolumeTextHasHeaderSizeAndLinesInOrder) {
  const std::vector<ListedMember> listing = {
      {"dos/", 0, 0, false},     {"dos/himem.sys", 11304, Utc(1993, 9, 30, 18, 29), true},
      {"../../x", 7, 0, true},   {"/etc/passwd", 9, 0, true},
      {"dos/link", 0, 0, false}, {"Readme first.txt", 1000, Utc(1993, 9, 30, 18, 29), true},
  };
  // The total counts only members that get a line, 11,304 + 1,000 = 12,304: the two whose paths
  // lead outside and the two marked false in their last field add nothing.
  EXPECT_EQ(CatalogueText("12", listing),
            "************Volume #12\r\n"
            "************12,304\r\n"
            "HIMEM.SYS           11,304  09-30-93    6:29p    \\DOS\\\r\n"
            "README~1.TXT         1,000  09-30-93    6:29p    \\\r\n");
  // An empty listing still gives both header lines, with a total of 0.
  EXPECT_EQ(CatalogueText("3", {}), "************Volume #3\r\n************0\r\n");
}

}  // namespace
}  // namespace splbay::tape
