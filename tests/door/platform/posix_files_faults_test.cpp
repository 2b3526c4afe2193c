// The write-back against what a BBS machine really holds: linked drop files, read-only node
// folders, write-protected files and the copies a killed door leaves behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/platform/posix_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

namespace fs = std::filesystem;

class PosixFileFaultsTest : public ::testing::Test {
 protected:
  PosixFileFaultsTest() { files_ = MakePosixFileSystem(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Path(sub))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  mode_t Mode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(stat(Path(name).c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  test_support::ScratchFolder scratch_{"splbay-faults"};
  std::string dir_ = scratch_.str();
  std::unique_ptr<FileSystem> files_;
};

TEST_F(PosixFileFaultsTest, LinkedDropFileIsWrittenThroughToItsTarget) {
  // Relative and absolute links, and a link to a link: each time the file at the end of the
  // chain gets the new content (its replacement made beside it), and every link stays a link.
  fs::create_directories(Path("shared"));
  fs::create_directories(Path("node1"));
  Put("shared/DOOR.SYS", "old\r\n");
  chmod(Path("shared/DOOR.SYS").c_str(), 0640);
  fs::create_symlink("../shared/DOOR.SYS", Path("node1/DOOR.SYS"));
  fs::create_symlink(Path("node1/DOOR.SYS"), Path("node1/CHAIN.LNK"));
  for (const char* via : {"node1/DOOR.SYS", "node1/CHAIN.LNK"}) {
    SCOPED_TRACE(via);
    std::string content = std::string("new via ") + via + "\r\n";
    ASSERT_EQ(files_->WriteAtomic(Path(via), content), 0);
    EXPECT_TRUE(fs::is_symlink(Path("node1/DOOR.SYS")));
    EXPECT_TRUE(fs::is_symlink(Path("node1/CHAIN.LNK")));
    EXPECT_EQ(Get("shared/DOOR.SYS"), content);
    EXPECT_EQ(Mode("shared/DOOR.SYS"), 0640u);
    EXPECT_EQ(Names("shared"), std::vector<std::string>{"DOOR.SYS"});
    EXPECT_EQ(Names("node1"), (std::vector<std::string>{"CHAIN.LNK", "DOOR.SYS"}));
  }
}

TEST_F(PosixFileFaultsTest, ReadOnlyFolderGetsTheFileRewrittenInPlace) {
  fs::create_directories(Path("node"));
  Put("node/DOOR.SYS", std::string(300, 'o'));
  struct stat before {};
  ASSERT_EQ(stat(Path("node/DOOR.SYS").c_str(), &before), 0);
  const ino_t inode = before.st_ino;
  chmod(Path("node").c_str(), 0555);
  ASSERT_EQ(files_->WriteAtomic(Path("node/DOOR.SYS"), "shorter\r\n"), 0);
  EXPECT_EQ(Get("node/DOOR.SYS"), "shorter\r\n");
  struct stat after {};
  ASSERT_EQ(stat(Path("node/DOOR.SYS").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, inode) << "the same file, rewritten";
  EXPECT_EQ(Names("node"), std::vector<std::string>{"DOOR.SYS"});
  // A file that is not there cannot be made in a read-only folder.
  EXPECT_EQ(files_->WriteAtomic(Path("node/RESTORE.BAT"), "x"), EACCES);
}

TEST_F(PosixFileFaultsTest, FileMountedInPlaceIsRewrittenInPlace) {
  // A drop file handed in as a bind mount (a container's node file) cannot be renamed over.
  Put("BBS.SYS", std::string(200, 'o'));
  Put("DOOR.SYS", "placeholder");
  if (mount(Path("BBS.SYS").c_str(), Path("DOOR.SYS").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no bind mounts here";
  int err = files_->WriteAtomic(Path("DOOR.SYS"), "new\r\n");
  umount2(Path("DOOR.SYS").c_str(), MNT_DETACH);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Get("BBS.SYS"), "new\r\n");
  EXPECT_EQ(Get("DOOR.SYS"), "placeholder");
  EXPECT_EQ(Names(""), (std::vector<std::string>{"BBS.SYS", "DOOR.SYS"}));
}

TEST_F(PosixFileFaultsTest, WriteProtectedFileIsLeftAlone) {
  struct Case {
    const char* label;
    bool linked;
  };
  for (const Case& c : {Case{"plain", false}, Case{"behind a link", true}}) {
    SCOPED_TRACE(c.label);
    Put("PCBOARD.SYS", "as the BBS wrote it");
    chmod(Path("PCBOARD.SYS").c_str(), 0444);
    std::string via = "PCBOARD.SYS";
    if (c.linked) {
      fs::remove(Path("LINK.SYS"));
      fs::create_symlink(Path("PCBOARD.SYS"), Path("LINK.SYS"));
      via = "LINK.SYS";
    }
    EXPECT_EQ(files_->WriteAtomic(Path(via), "replaced"), EACCES);
    EXPECT_EQ(files_->WriteAt(Path(via), 0, "XX"), EACCES);
    EXPECT_EQ(Get("PCBOARD.SYS"), "as the BBS wrote it");
    EXPECT_EQ(Mode("PCBOARD.SYS"), 0444u);
    chmod(Path("PCBOARD.SYS").c_str(), 0644);
  }
}

TEST_F(PosixFileFaultsTest, StaleCopiesOfTheFileAreRemovedAndNothingElse) {
  fs::create_directories(Path("node"));
  Put("node/DOOR.SYS", "drop\r\n");
  Put("node/.DOOR.SYS.splbay-a1B2c3", "JOHN SMITH\r\nSECRET\r\n");  // a killed write-back
  Put("node/.DOOR.SYS.splbay-Zz9Yy8", "");
  const std::vector<std::string> others = {
      ".DOOR.SYS.splbay-toolong7",  // not a name the door makes
      ".DOOR.SYS.splbay-a.b-cd",    // nor this: the six are letters and digits
      ".DOOR.SYS.abcdef",           // someone else's temporary file
      ".USERS.SYS.splbay-a1B2c3",   // another drop file's copy
      "DOOR.SYS.splbay-a1B2c3",
  };
  for (const std::string& name : others) Put("node/" + name, "keep");
  fs::create_directories(Path("node/.DOOR.SYS.splbay-dir123"));  // a folder is never ours
  ASSERT_EQ(files_->RemoveStaleCopies(Path("node/DOOR.SYS")), 0);
  std::vector<std::string> want = others;
  want.push_back("DOOR.SYS");
  want.push_back(".DOOR.SYS.splbay-dir123");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names("node"), want);

  // Behind a link, the copies lie beside the target.
  fs::create_directories(Path("shared"));
  Put("shared/DOOR.SYS", "drop\r\n");
  Put("shared/.DOOR.SYS.splbay-q1w2e3", "JOHN SMITH\r\n");
  fs::create_symlink("../shared/DOOR.SYS", Path("node/LINKED.SYS"));
  ASSERT_EQ(files_->RemoveStaleCopies(Path("node/LINKED.SYS")), 0);
  EXPECT_EQ(Names("shared"), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(PosixFileFaultsTest, FailedRenameLeavesNoCopyBehind) {
  // A rewrite whose rename fails (the target turned into a folder) cleans up after itself.
  fs::create_directories(Path("node/DOOR.SYS"));
  EXPECT_NE(files_->WriteAtomic(Path("node/DOOR.SYS"), "x"), 0);
  EXPECT_EQ(Names("node"), std::vector<std::string>{"DOOR.SYS"});
}

}  // namespace
}  // namespace splbay
