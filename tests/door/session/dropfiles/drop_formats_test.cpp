// The table of drop-file formats: every format is found by its name and has its row, and the
// lists the sysop reads are the ones the door has always printed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "door/drop_format.h"
#include "door/platform/helpers.h"
#include "door/session/dropfiles/drop_files.h"

namespace splbay::testing {
namespace {

// A path a BBS could write for the format: lower case, in a folder, the node digit filled in.
std::string PathFor(const DropFormatRow& row) {
  std::string name = row.name;
  if (size_t x = name.find('x'); x != std::string::npos) name[x] = '3';
  return "c:\\bbs\\node3\\" + LowerCase(name);
}

TEST(DropFormatTable, EveryFormatRoundTripsFromItsNameToItsRow) {
  std::set<DropFormat> seen;
  for (const DropFormatRow& row : DropFormats()) {
    SCOPED_TRACE(row.name);
    const DropFormat format = DropFormatOf(PathFor(row));
    EXPECT_EQ(format, row.format);
    EXPECT_EQ(&DropFormatRowOf(format), &row);
    EXPECT_NE(row.read, nullptr);
    EXPECT_NE(row.write, nullptr);
    // A format that is written back names where its write errors are reported.
    EXPECT_EQ(row.write == WriteNothing, row.write_location == 0);
    EXPECT_NE(row.read_location, 0);
    EXPECT_TRUE(seen.insert(format).second);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kDropFormatCount));
}

TEST(DropFormatTable, OtherNamesAreNoFormatAndTheirWriteBackIsTheWriteError) {
  for (const char* path : {"C:\\BBS\\CALLER.TXT", "", "DOOR.SYS.BAK", "C:\\DORINFO\\X.TXT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(DropFormatOf(path), DropFormat::kNone);
  }
  EXPECT_EQ(DropFormatRowOf(DropFormat::kNone).write, ShowWriteError);
  EXPECT_FALSE(DropFormatRowOf(DropFormat::kNone).pcboard);
  EXPECT_EQ(DropFormatRowOf(DropFormat::kNone).allowance, Allowance::kNone);
}

TEST(DropFormatTable, NamesThatContainAnotherFormatsNameGoToTheirOwn) {
  EXPECT_EQ(DropFormatOf("C:\\BBS\\DOOR32.SYS"), DropFormat::kDoor32Sys);
  EXPECT_EQ(DropFormatOf("C:\\PCB\\USERS.SYS"), DropFormat::kUsersSys);
  EXPECT_EQ(DropFormatOf("C:\\BBS\\DORINFO.DEF"), DropFormat::kDorinfoDef);
  EXPECT_EQ(DropFormatOf("C:\\BBS\\USERINFO.DAT"), DropFormat::kUserinfoDat);
}

TEST(DropFormatTable, OnlyThePcboardFormatsArePcboardSessions) {
  for (const DropFormatRow& row : DropFormats()) {
    const bool pcboard =
        row.format == DropFormat::kPcboardSys || row.format == DropFormat::kUsersSys;
    EXPECT_EQ(row.pcboard, pcboard) << row.name;
  }
}

TEST(DropFormatTable, TheListsInTheMessagesAreTheOnesTheSysopKnows) {
  EXPECT_EQ(DropFormatNames(),
            "PCBOARD.SYS, USERS.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS, CHAIN.TXT, DORINFOx.DEF, "
            "SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS or TRIBBS.SYS");
  // The start-up refusal on the sysop's 80-column screen.
  EXPECT_EQ(WrapWords(DropFormatNamesForRefusal(), 78),
            (std::vector<std::string>{
                "DOOR32.SYS, DOOR.SYS, USERS.SYS, PCBOARD.SYS, CALLINFO.BBS, USERINFO.DAT,",
                "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS or TRIBBS.SYS"}));
  EXPECT_EQ(AllowanceFormatNames(" and ", false),
            "PCBOARD.SYS, USERS.SYS, DOOR.SYS and CALLINFO.BBS");
  EXPECT_EQ(AllowanceFormatNames(" OR A ", true),
            "PCBOARD.SYS, USERS.SYS, DOOR.SYS <52 LINE> OR A CALLINFO.BBS");
}

}  // namespace
}  // namespace splbay::testing
