// A board laid out the Linux way: every path in the configuration and the drop files is a native
// one, absolute or relative to the door's folder, in lower case where Linux BBS packages write
// lower case. No drive letter, no SPLBAY_DRIVE_X.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/door_harness.h"
#include "tests/support/scratch_folder.h"

namespace splbay::e2e {
namespace {

namespace fs = std::filesystem;

// A board folder of its own: /etc-like configuration, a node folder for the drop file, the tape
// catalogue, the restore folder and the door's working folder.
class Board {
 public:
  Board() {
    for (const char* d : {"etc", "bbs/node1", "bbs/door", "tapes", "restore"})
      fs::create_directories(base_ + "/" + d);
  }
  const std::string& base() const { return base_; }
  std::string Path(const std::string& rel) const { return base_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& bytes) const {
    std::ofstream out(Path(rel), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  test_support::ScratchFolder folder_{"splbay-native"};
  std::string base_ = folder_.str();
};

// Name in columns 1-12, size ending in column 26, the tape folder from column 50.
std::string CatalogueLine(const std::string& name, const std::string& size) {
  std::string line = (name + std::string(12, ' ')).substr(0, 12);
  line += std::string(14 - size.size(), ' ') + size;
  return line + "  01-01-93   12:00a    \\DOCS\\";
}

std::string Catalogue() {
  return JoinLines({"************Volume # 1", "************ 2,000",
                    CatalogueLine("README.TXT", "1,000"), CatalogueLine("NOTES.TXT", "1,000")});
}

TEST(NativePaths, WholeRestoreWithLinuxPathsOnly) {
  Board board;
  DoorConfig config;
  config.drop_file = board.Path("bbs/node1/door.sys");  // absolute, lower case
  config.restore_dir = board.Path("restore") + "/";     // absolute
  config.data_dir = "../../tapes/";                     // relative to the door's folder
  board.Write("etc/splbay.dor", config.Text());
  board.Write("bbs/node1/door.sys", JoinLines(StandardDoorSys()));
  board.Write("tapes/TAPELIST.LST", Catalogue());
  board.Write("tapes/MainG", MainScreenFile());
  board.Write("tapes/VOLUMEG", "\x1b[1;1fVOLUMES ON LINE\r\n\x1a");
  // The sysop's own listing of volume 1, shown instead of the catalogue's lines.
  board.Write("tapes/1", "SYSOP LISTING OF VOLUME ONE\r\n");

  SessionSetup setup;
  setup.args = {board.Path("etc/splbay.dor")};
  setup.shared_dir = board.Path("bbs/door");
  DoorSession s(setup);
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));

  caller.Type("F");
  ASSERT_TRUE(caller.ReadUntil("to Quit) "));
  caller.Type("1\r");
  ASSERT_TRUE(caller.ReadUntil("SYSOP LISTING OF VOLUME ONE"));
  ASSERT_TRUE(caller.ReadUntil(" to Quit ) > "));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));

  caller.Type("R");
  ASSERT_TRUE(caller.ReadUntil(" to Quit ) > "));
  caller.Type("README.TXT\r");
  std::string said;
  ASSERT_TRUE(caller.ReadUntil("(Y/N) >", 10, &said));
  EXPECT_EQ(said.find("Not enough Hard Disk bytes"), std::string::npos) << Escaped(said);
  caller.Type("Y");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 255) << s.Stderr();

  // The request files sit in the door's current folder; the restore names the native folder.
  EXPECT_EQ(board.Read("bbs/door/RESTORE.DAT"),
            "1 README.TXT \\DOCS\\README.TXT 1 " + board.Path("restore") + "/\r\n");
  EXPECT_TRUE(fs::exists(board.Path("bbs/door/LOCKED")));
  EXPECT_NE(board.Read("bbs/door/RESTORE.BAT")
                .find("TAPE RESTORE \\DOCS\\README.TXT " + board.Path("restore") + "/ /V=1"),
            std::string::npos)
      << Escaped(board.Read("bbs/door/RESTORE.BAT"));
  EXPECT_FALSE(fs::exists(board.Path("bbs/door/SPLBAY.ERR")));
  // The drop file is written back where it was read, under its own lower-case name.
  std::vector<std::string> written;
  EXPECT_TRUE(SplitCrLf(board.Read("bbs/node1/door.sys"), written));
  EXPECT_EQ(written.size(), 52u);
  EXPECT_FALSE(fs::exists(board.Path("bbs/node1/DOOR.SYS")));
}

TEST(NativePaths, RelativeRestoreFolderAndPcboardUsersFileByNativePath) {
  Board board;
  const std::string sample = std::string(SPLBAY_SOURCE_DIR) + "/sample/dropfiles/";
  auto sample_file = [&](const std::string& name) {
    std::ifstream in(sample + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::vector<std::string> dat;
  ASSERT_TRUE(SplitCrLf(sample_file("PCBOARD.DAT"), dat));
  ASSERT_GE(dat.size(), 30u);
  fs::create_directories(board.Path("pcb/main"));
  dat[28] = board.Path("pcb/main/users");  // line 29: the users file, native and absolute
  dat[29] = board.Path("pcb/main/caller");
  board.Write("bbs/node1/pcboard.sys", sample_file("PCBOARD.SYS"));
  board.Write("bbs/node1/pcboard.dat", JoinLines(dat));
  const std::string users = sample_file("USERS");
  board.Write("pcb/main/users", users);

  DoorConfig config;
  config.drop_file = "../node1/pcboard.sys";  // relative to the door's folder
  config.restore_dir = "restore/";            // relative, missing: no free space there
  config.data_dir = board.Path("tapes") + "/";
  board.Write("bbs/door/splbay.dor", config.Text());
  board.Write("tapes/TAPELIST.LST", Catalogue());
  board.Write("tapes/MainG", MainScreenFile());

  SessionSetup setup;
  setup.args = {"splbay.dor"};
  setup.shared_dir = board.Path("bbs/door");
  DoorSession s(setup);
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s)) << s.Stderr();
  // A restore folder that does not exist has no free space: the caller is told, nothing is
  // requested.
  caller.Type("R");
  ASSERT_TRUE(caller.ReadUntil(" to Quit ) > "));
  caller.Type("NOTES.TXT\r");
  ASSERT_TRUE(caller.ReadUntil("Not enough Hard Disk bytes left to restore NOTES.TXT"));
  ASSERT_TRUE(caller.ReadUntil(" to Continue "));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  // Once the folder is there, the same request goes through.
  fs::create_directories(board.Path("bbs/door/restore"));
  caller.Type("R");
  ASSERT_TRUE(caller.ReadUntil(" to Quit ) > "));
  caller.Type("NOTES.TXT\r");
  std::string said;
  ASSERT_TRUE(caller.ReadUntil("(Y/N) >", 10, &said));
  EXPECT_EQ(said.find("Not enough Hard Disk bytes"), std::string::npos) << Escaped(said);
  caller.Type("Y");
  ExitResult end = s.WaitExit(10);
  EXPECT_EQ(end.code, 255) << s.Stderr();
  EXPECT_EQ(board.Read("bbs/door/RESTORE.DAT"), "1 NOTES.TXT \\DOCS\\NOTES.TXT 1 restore/\r\n");
  // The users file was found by its native path and written back there: same size, no copy
  // anywhere else.
  EXPECT_EQ(board.Read("pcb/main/users").size(), users.size());
  EXPECT_FALSE(fs::exists(board.Path("bbs/door/users")));
  // The refusal while the folder was missing is the one record: it names line 9 and the folder.
  const std::string log = board.Read("bbs/door/SPLBAY.ERR");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("splbay.dor line 9: the restore folder restore/ (" +
                     board.Path("bbs/door/restore") + ") does not exist"),
            std::string::npos)
      << log;
}

// A configuration written without the unused line 5 (the door's lines moved up by one) ends
// with error 62, and standard error names the line that is missing.
TEST(NativePaths, ConfigurationWithoutLineFiveSaysWhichLineIsMissing) {
  Board board;
  DoorConfig config;
  config.drop_file = board.Path("bbs/node1/door.sys");
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(config.Text(), lines));
  lines.erase(lines.begin() + 4);
  board.Write("bbs/door/splbay.dor", JoinLines(lines));
  board.Write("bbs/node1/door.sys", JoinLines(StandardDoorSys()));
  SessionSetup setup;
  setup.args = {"splbay.dor"};
  setup.shared_dir = board.Path("bbs/door");
  DoorSession s(setup);
  ExitResult end = s.WaitExit(15);
  EXPECT_TRUE(end.exited);
  EXPECT_NE(s.Stderr().find("splbay: error 62 (Input Past End) at location 100: splbay.dor: "
                            "line 18 missing (the file needs lines 1 to 18; line 5 is read "
                            "past)\n"),
            std::string::npos)
      << s.Stderr();
  EXPECT_EQ(board.Read("bbs/door/SPLBAY.ERR").substr(0, 33), "RERIV-OVO: ERROR #  62  in Line 1");
}

// A drop file of a kind the door does not read is logged like an error: standard error and
// SPLBAY.ERR, not only the sysop's screen.
TEST(NativePaths, UnknownDropFileKindIsLogged) {
  Board board;
  DoorConfig config;
  config.drop_file = board.Path("bbs/node1/caller.txt");
  board.Write("bbs/door/splbay.dor", config.Text());
  board.Write("bbs/node1/caller.txt", "John Smith\r\n");
  SessionSetup setup;
  setup.args = {"splbay.dor"};
  setup.shared_dir = board.Path("bbs/door");
  DoorSession s(setup);
  s.WaitExit(15);
  EXPECT_NE(s.Stderr().find("splbay: error 64 (Bad file name) at location "), std::string::npos)
      << s.Stderr();
  EXPECT_NE(s.Stderr().find(board.Path("bbs/node1/caller.txt") +
                            " (line 1 of splbay.dor): not a drop file the door reads; expected a "
                            "path ending in DOOR32.SYS, DOOR.SYS, "),
            std::string::npos)
      << s.Stderr();
  EXPECT_EQ(board.Read("bbs/door/SPLBAY.ERR").substr(0, 24), "RERIV-OVO: ERROR #  64  ");
}

}  // namespace
}  // namespace splbay::e2e
