// The conversions every drop-file reader shares, and the missing-file check.
#include <cerrno>
#include <string>

#include "door/console/local_screen.h"
#include "tests/door/session/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

// One input text and the value NumberToInt16 must give for it.
struct NumberCase {
  const char* text;
  int want;
};

// Blanks, tabs and newlines are skipped even inside a number, so "1 2" gives 12 and "2 400 BAUD"
// gives 2400. A fraction of exactly one half rounds to the even neighbour: 2.5 to 2, 3.5 to 4,
// -2.5 to -2. "&H" and "&O" start hex and octal, "E" is not an exponent, and text with no leading
// number gives 0.
TEST(DropNumberRule, LeadingNumberRoundedToInt16) {
  const NumberCase cases[] = {
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"0.5", 0},
      {"1.5", 2},
      {"1 2", 12},
      {" \t4\n2 ", 42},
      {"&H10", 16},
      {"&h1f", 31},
      {"&O17", 15},
      {"&Hxyz", 0},
      {"&", 0},
      {"-7", -7},
      {"+7", 7},
      {" - 7", -7},
      {".", 0},
      {"1.2.3", 1},
      {"1E3", 1},
      {"32767", 32767},
      {"-32768", -32768},
      {"32767.4", 32767},
      {"-", 0},
      {"007", 7},
      {"COM2", 0},
      {"2 400 BAUD", 2400},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(NumberToInt16(c.text, 30), c.want) << "text \"" << c.text << "\"";
  }
}

// Overflow is error 6, carrying the location the caller passed in. "32767.5" overflows because it
// rounds to the even 32768, and "&H8000" (32768) does not wrap to a negative number.
TEST(DropNumberRule, ValueBeyondTheFieldIsOverflowAtTheGivenLocation) {
  for (const char* text : {"32768", "-32769", "32767.5", "&H8000", "99999999999"}) {
    try {
      NumberToInt16(text, 30);
      ADD_FAILURE() << "no overflow for " << text;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 6) << text;
      EXPECT_EQ(e.location, 30) << text;
    }
  }
  EXPECT_EQ(NumberToInt32("2147483647", 20), 2147483647);
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int before it is
  // negated.
  EXPECT_EQ(NumberToInt32("-2147483648", 20), -2147483647 - 1);
  EXPECT_EQ(NumberToInt32("40000", 20), 40000);
  std::string huge(400, '9');  // beyond what a double holds
  for (const std::string& text : {std::string("2147483648"), std::string("-2147483649"), huge}) {
    try {
      NumberToInt32(text, 20);
      ADD_FAILURE() << "no overflow for " << text.substr(0, 12);
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 6);
      EXPECT_EQ(e.location, 20);
    }
  }
}

// Any digit counts as a number, even zero or ".5". A bare sign or a bare "&H" does not.
// LeadingNumber keeps the fraction as a double.
TEST(DropNumberRule, HasLeadingNumberTellsZeroFromNothing) {
  EXPECT_TRUE(HasLeadingNumber("0"));
  EXPECT_TRUE(HasLeadingNumber(" 37230"));
  EXPECT_TRUE(HasLeadingNumber(".5"));
  EXPECT_TRUE(HasLeadingNumber("&H0"));
  EXPECT_FALSE(HasLeadingNumber(""));
  EXPECT_FALSE(HasLeadingNumber("abc"));
  EXPECT_FALSE(HasLeadingNumber("-"));
  EXPECT_FALSE(HasLeadingNumber("&H"));
  EXPECT_DOUBLE_EQ(LeadingNumber("3599.75x"), 3599.75);
}

// Only the exact texts "Y" and "-1" are true, so case, extra letters and blanks all read false.
// PcbFlagText pads false to " 0", two characters like "-1". MinuteOfDay is hours*60 plus minutes,
// so "10:15" gives 615, and empty text gives 0.
TEST(DropNumberRule, FlagsAndTimes) {
  EXPECT_EQ(YesNoFlag("Y"), -1);
  EXPECT_EQ(YesNoFlag("y"), 0);
  EXPECT_EQ(YesNoFlag("YES"), 0);
  EXPECT_EQ(YesNoFlag(""), 0);
  EXPECT_EQ(PcbFlag("-1"), -1);
  EXPECT_EQ(PcbFlag(" 0"), 0);
  EXPECT_EQ(PcbFlag("1 "), 0);
  EXPECT_EQ(PcbFlag("-1 "), 0);
  EXPECT_EQ(PcbFlagText(-1), "-1");
  EXPECT_EQ(PcbFlagText(0), " 0");
  EXPECT_EQ(MinuteOfDay("10:15"), 615);
  EXPECT_EQ(MinuteOfDay("23:59"), 1439);
  EXPECT_EQ(MinuteOfDay("00:00"), 0);
  EXPECT_EQ(MinuteOfDay("9:05"), 545);  // "9:" reads 9, "05" reads 5
  EXPECT_EQ(MinuteOfDay(""), 0);
}

class DropCheckDropFile : public DropFileTest {};

// When the file can be read, nothing is slept and no error text appears on the row that holds the
// message.
TEST_F(DropCheckDropFile, PresentFileReturnsQuietly) {
  files.files["c/BBS/DOOR.SYS"] = "COM1:\r\n";
  CheckDropFile("C:\\BBS\\DOOR.SYS", 30);
  EXPECT_EQ(clock.slept, 0);
  EXPECT_EQ(LocalRowText(19).find("Error"), std::string::npos);
}

// A missing file, an unreadable one and a path on unmapped drive D: all give error 53 with the
// caller's location. They also show the light-red message on row 19 and sleep 4.
TEST_F(DropCheckDropFile, MissingOrUnreadableFileShowsTheErrorAndReports53) {
  files.files["c/BBS/LOCKED.SYS"] = "x";
  files.unreadable.insert("c/BBS/LOCKED.SYS");
  for (const char* path : {"C:\\BBS\\DOOR.SYS", "C:\\BBS\\LOCKED.SYS", "D:\\UNMAPPED.SYS"}) {
    // The screen and the sleep count are reset each time, so every path is checked on its own
    // output.
    ResetLocalScreen();
    clock.slept = 0;
    DoorError e = ErrorOf([&] { CheckDropFile(path, 73); });
    EXPECT_EQ(e.number, 53) << path;
    EXPECT_EQ(e.location, 73) << path;
    EXPECT_EQ(LocalRowText(19).substr(19, 27), "Error reading System File!!") << path;
    EXPECT_EQ(LocalCell(19, 20) >> 8, 12) << "light red on black";
    EXPECT_EQ(clock.slept, 4) << path;
  }
}

// Every reader names itself in the error log when its drop file is missing.
TEST_F(DropCheckDropFile, EachReaderReportsItsOwnLocation) {
  struct ReaderCase {
    const char* path;
    void (*reader)();
    int location;
  };
  // Each reader passes its own fixed location, from 20 for CALLINFO.BBS to 130 for CHAIN.TXT, so
  // the error log tells which reader found its file missing.
  const ReaderCase cases[] = {
      {"C:\\BBS\\CALLINFO.BBS", ReadCallinfoBbs, 20}, {"C:\\BBS\\DOOR.SYS", ReadDoorSys, 30},
      {"C:\\BBS\\DORINFO1.DEF", ReadDorinfoDef, 40},  {"C:\\BBS\\GTUSER.BBS", ReadGtuserBbs, 45},
      {"C:\\BBS\\PCBOARD.SYS", ReadPcboardSys, 50},   {"C:\\BBS\\TRIBBS.SYS", ReadTribbsSys, 73},
      {"C:\\BBS\\USERINFO.DAT", ReadUserinfoDat, 75}, {"C:\\BBS\\SFDOORS.DAT", ReadSfdoorsDat, 120},
      {"C:\\BBS\\CHAIN.TXT", ReadChainTxt, 130},
  };
  for (const ReaderCase& c : cases) {
    g_session.drop_file_path = c.path;
    DoorError e = ErrorOf(c.reader);
    EXPECT_EQ(e.number, 53) << c.path;
    EXPECT_EQ(e.location, c.location) << c.path;
  }
  EXPECT_TRUE(files.files.empty()) << "nothing is created by a failed read";
}

}  // namespace
}  // namespace splbay::testing
