#include "door/platform/helpers.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/app/reset_state.h"
#include "door/platform/dos_path.h"
#include "door/platform/exit_code.h"
#include "door/platform/text_lines.h"
#include "door/session/exit_door.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

class HelpersTest : public DoorTest {};

TEST_F(HelpersTest, Words) {
  const std::string s = "  ALPHA   BETA ";
  EXPECT_EQ(NthWord(s, 1), "ALPHA");
  EXPECT_EQ(NthWord(s, 2), "BETA");
  EXPECT_EQ(NthWord(s, 3), "");
  EXPECT_EQ(NthWord(s, 0), "");
  EXPECT_EQ(NthWord("", 1), "");
  EXPECT_EQ(NthWord("ONE", 1), "ONE");
  EXPECT_EQ(NthWord("a\tb c", 1), "a\tb");  // only the blank separates words
  EXPECT_EQ(WordCount(s), 2);
  EXPECT_EQ(WordCount("   "), 0);
  EXPECT_EQ(WordCount(""), 0);
}

TEST_F(HelpersTest, WrapWordsBreaksBeforeTheWordThatWouldPassTheWidth) {
  EXPECT_EQ(WrapWords("aa bb cc", 5), (std::vector<std::string>{"aa bb", "cc"}));
  EXPECT_EQ(WrapWords("aa bb cc", 4), (std::vector<std::string>{"aa", "bb", "cc"}));
  EXPECT_EQ(WrapWords("toolongword x", 4), (std::vector<std::string>{"toolongword", "x"}));
  EXPECT_EQ(WrapWords("", 10), std::vector<std::string>{});
}

TEST_F(HelpersTest, NumbersAsText) {
  EXPECT_EQ(NumberItem(53), " 53 ");
  EXPECT_EQ(NumberItem(-5), "-5 ");
  EXPECT_EQ(NumberString(45), " 45");
  EXPECT_EQ(NumberString(-3), "-3");
  EXPECT_EQ(BlankString(3), "   ");
  EXPECT_EQ(BlankString(-1), "");
}

TEST_F(HelpersTest, DecimalNumbers) {
  struct {
    std::string text;
    double value;
  } cases[] = {{"25 volumes", 25}, {"2 5", 25},           {"none", 0},           {"", 0},
               {"  -7", -7},       {"1.5e3x", 1500},      {"12345bytes", 12345}, {"+4", 4},
               {".5", 0.5},        {"1 234 567", 1234567}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadDecimalNumber(c.text), c.value) << c.text;
}

TEST_F(HelpersTest, ExitCodeLastWinsLowEightBits) {
  SetExitCode(62);
  SetExitCode(255);
  EXPECT_EQ(g_exit.exit_code, 255);
  SetExitCode(300);
  EXPECT_EQ(g_exit.exit_code, 44);
}

TEST_F(HelpersTest, DelayUsesTheClock) {
  DelaySeconds(0);
  EXPECT_EQ(clock.slept, 0);
  DelaySeconds(2);
  EXPECT_EQ(clock.slept, 2);
}

// A pause is cut short by a hang-up or by the BBS asking for the node back, at the moment it
// happens; keys the caller types during it do not shorten it.
TEST_F(HelpersTest, DelayEndsAtAHangUpOrAStopButNotAtAKey) {
  struct Case {
    const char* what;
    std::function<void()> event;  // happens 0.5 s into a 3 s pause
    double expected;
  } cases[] = {
      {"carrier lost", [this] { line.carrier = false; }, 0.5},
      {"stop requested", [this] { processes.terminate = true; }, 0.5},
      {"caller types", [this] { line.Type("xyz"); }, 3.0},
  };
  for (const Case& c : cases) {
    line.carrier = true;
    processes.terminate = false;
    RemoteSession();
    line.FlushInput();
    bool fired = false;
    double start = clock.Monotonic();
    clock.on_advance = [&](double now) {
      if (!fired && now - start >= 0.5 - 1e-9) {
        fired = true;
        c.event();
      }
    };
    clock.slept = 0;
    DelaySeconds(3);
    clock.on_advance = nullptr;
    EXPECT_NEAR(clock.slept, c.expected, 0.011) << c.what;
    EXPECT_NEAR(clock.Monotonic() - start, c.expected, 0.011) << c.what;
  }
  // Already gone: no wait at all.
  line.carrier = false;
  clock.slept = 0;
  DelaySeconds(2);
  EXPECT_EQ(clock.slept, 0);
}

TEST_F(HelpersTest, DelayWithoutACallerLineIgnoresTheLineButNotAStop) {
  LocalSession();
  line.carrier = false;  // no line is open: its carrier means nothing
  DelaySeconds(2);
  EXPECT_EQ(clock.slept, 2);
  EXPECT_FALSE(clock.waited_for_line);
  clock.on_advance = [this](double) { processes.terminate = true; };
  clock.slept = 0;
  DelaySeconds(5);
  EXPECT_LT(clock.slept, 0.1);
}

TEST_F(HelpersTest, DosVersionComesFromThePlatform) {
  EXPECT_EQ(GetDosVersion().major, 7);
  processes.env["SPLBAY_DOS_VERSION"] = "2.11";
  EXPECT_EQ(GetDosVersion().major, 2);
  EXPECT_EQ(GetDosVersion().minor, 11);
}

TEST_F(HelpersTest, FileTests) {
  files.files["dir/FILE.TXT"] = "x";
  files.unreadable.insert("dir/LOCKED.TXT");
  files.files["dir/LOCKED.TXT"] = "x";
  EXPECT_EQ(FileMissing(""), -1);
  EXPECT_EQ(FileMissing("dir\\file.txt"), 0);
  EXPECT_EQ(FileMissing("DIR"), 0);  // directories count as present
  EXPECT_EQ(FileMissing("dir\\none.txt"), -1);
  EXPECT_FALSE(FileCanOpen(""));
  EXPECT_TRUE(FileCanOpen("DIR/FILE.TXT"));
  EXPECT_FALSE(FileCanOpen("dir/locked.txt"));
}

TEST_F(HelpersTest, DiskFreeBytesIs64BitAndMinusOneOnError) {
  processes.env["SPLBAY_DRIVE_C"] = "/srv/c";
  files.free_bytes = int64_t{5} << 40;  // 5 TB: far past what 32 bits can hold
  EXPECT_EQ(DiskFreeBytes("C"), int64_t{5} << 40);
  EXPECT_EQ(DiskFreeBytes("c:\\restore\\"), int64_t{5} << 40);
  EXPECT_EQ(DiskFreeBytes("Q"), -1);  // a drive with no mapping
  files.free_bytes_error = 5;
  EXPECT_EQ(DiskFreeBytes(""), -1);
}

TEST_F(HelpersTest, DosPaths) {
  processes.env["SPLBAY_DRIVE_C"] = "/bbs/c/";
  files.files["pcb/Door.Sys"] = "";
  files.files["MainG"] = "";
  struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"C:\\PCB\\DOOR.SYS", "/bbs/c/PCB/DOOR.SYS"},  // not there: kept as written
      {"pcb\\DOOR.SYS", "pcb/Door.Sys"},             // found without regard to case
      {"PCB/door.sys", "pcb/Door.Sys"},
      {"MAING", "MainG"},
      {"LOCKED.", "LOCKED"},  // DOS's way of writing "no extension"
      {"D:\\X", ""},          // no mapping for drive D
      {"TAPELIST.LST", "TAPELIST.LST"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveDosPath(c.dos), c.host) << c.dos;
}

// On Windows a name is taken as written: its drive letter is the drive, unless the sysop maps
// that letter to a folder; no lookup in any letter case (the file system does that itself).
TEST_F(HelpersTest, WindowsPathsAsWritten) {
  files.style = PathStyle::kWindows;
  processes.env["SPLBAY_DRIVE_R"] = "D:\\Restores\\";
  processes.env["SPLBAY_DRIVE_S"] = "E:/share";
  processes.env["SPLBAY_DRIVE_T"] = "F:\\";
  files.files["pcb/Door.Sys"] = "";
  struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"C:\\PCB\\DOOR.SYS", "C:\\PCB\\DOOR.SYS"},  // no mapping: the drive itself
      {"c:/pcb/door.sys", "c:\\pcb\\door.sys"},
      {"pcb\\DOOR.SYS", "pcb\\DOOR.SYS"},  // not looked up: Windows finds any case itself
      {"C:\\", "C:\\"},
      {"C:DOOR.SYS", "C:DOOR.SYS"},  // relative to drive C's current folder
      {"\\BBS\\NODE1\\", "\\BBS\\NODE1"},
      {"\\\\server\\bbs\\DOOR.SYS", "\\\\server\\bbs\\DOOR.SYS"},
      {"LOCKED.", "LOCKED"},
      {"C:\\NODE\\.\\LOCKED.", "C:\\NODE\\LOCKED"},
      {"..\\TAPES\\TAPELIST.LST", "..\\TAPES\\TAPELIST.LST"},
      {"R:\\FILE.ZIP", "D:\\Restores\\FILE.ZIP"},  // SPLBAY_DRIVE_R overrides the drive
      {"r:", "D:\\Restores\\"},
      {"S:\\X\\Y", "E:\\share\\X\\Y"},
      {"T:\\X", "F:\\X"},
      {"", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveDosPath(c.dos), c.host) << c.dos;
}

// The restore folder's drive is read for free space on Windows, whether or not a mapping names
// it; a folder without a drive letter is read itself.
TEST_F(HelpersTest, WindowsFreeSpaceOfTheDrive) {
  files.style = PathStyle::kWindows;
  processes.env["SPLBAY_DRIVE_R"] = "D:\\Restores";
  files.free_bytes = int64_t{5} << 40;
  EXPECT_EQ(DiskFreeBytes("Q"), int64_t{5} << 40);  // unmapped: the real drive Q:
  EXPECT_EQ(DiskFreeBytes("c:"), int64_t{5} << 40);
  EXPECT_EQ(DiskFreeBytes("R"), int64_t{5} << 40);
  EXPECT_EQ(DiskFreeBytes("restore\\"), int64_t{5} << 40);
  EXPECT_EQ(files.free_bytes_asked,
            (std::vector<std::string>{"Q:\\", "c:\\", "D:\\Restores\\", "restore"}));
  files.free_bytes_error = 13;
  EXPECT_EQ(DiskFreeBytes("C"), -1);
}

TEST(TextLines, LineEndsAndEndOfFileMark) {
  struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"\x1a"
       "SAUCE",
       {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto src = MakeStringLineSource(c.text);
    std::vector<std::string> got;
    std::string line;
    while (src->NextLine(line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST(TextLines, LongFileStreamsThroughSmallBlocks) {
  std::string big;
  for (int i = 0; i < 30000; ++i) big += "LINE " + std::to_string(i) + "\r\n";
  auto src = MakeStringLineSource(big);
  std::string line;
  int n = 0;
  while (src->NextLine(line)) {
    ASSERT_EQ(line, "LINE " + std::to_string(n));
    ++n;
  }
  EXPECT_EQ(n, 30000);
}

}  // namespace
}  // namespace splbay
