// The real file system: the guarantees the door relies on across nodes and crashes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "door/platform/posix_platform.h"
#include "tests/support/emulator.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  PosixFilesTest() { fs_ = MakePosixFileSystem(); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }
  std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename());
    return names;
  }

  test_support::ScratchFolder scratch_{"splbay-files"};
  std::string dir_ = scratch_.str();
  std::unique_ptr<FileSystem> fs_;
};

TEST_F(PosixFilesTest, AtomicRewriteKeepsPermissionsAndLeavesNoTemporaryFile) {
  ASSERT_EQ(fs_->WriteAtomic(Path("DOOR.SYS"), "old\r\n"), 0);
  chmod(Path("DOOR.SYS").c_str(), 0640);
  ASSERT_EQ(fs_->WriteAtomic(Path("DOOR.SYS"), "new\r\n"), 0);
  EXPECT_EQ(Read("DOOR.SYS"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat(Path("DOOR.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(PosixFilesTest, FailedRewriteLeavesTheOriginalAlone) {
  ASSERT_EQ(fs_->WriteAtomic(Path("DOOR.SYS"), "old\r\n"), 0);
  // A directory that cannot take the temporary file: the original stays as it was.
  if (geteuid() == 0) {
    // root writes anywhere; use a path whose directory is a file instead
    EXPECT_NE(fs_->WriteAtomic(Path("DOOR.SYS/X"), "new"), 0);
  } else {
    // A read-only folder alone would see the file rewritten in place: protect the file too.
    chmod(Path("DOOR.SYS").c_str(), 0400);
    chmod(dir_.c_str(), 0500);
    EXPECT_EQ(fs_->WriteAtomic(Path("DOOR.SYS"), "new"), EACCES);
    chmod(dir_.c_str(), 0700);
  }
  EXPECT_EQ(Read("DOOR.SYS"), "old\r\n");
}

// Under qemu-user the O_EXCL and O_APPEND calls go to the build machine's own kernel, so the two
// tests below would prove nothing about the target there, and their threads are what qemu-user
// 7.2 can hang on.
constexpr const char* kThreadsUnderEmulator =
    "starts threads, which qemu-user 7.2 can leave in a futex wait for ever; the guarantee "
    "checked is the host kernel's under the emulator";

TEST_F(PosixFilesTest, ExclusiveCreateLetsExactlyOneWriterWin) {
  SPLBAY_SKIP_UNDER_EMULATOR(kThreadsUnderEmulator);
  constexpr int kNodes = 8;
  std::vector<int> results(kNodes);
  std::vector<std::thread> nodes;
  for (int i = 0; i < kNodes; ++i)
    nodes.emplace_back([&, i] { results[i] = fs_->CreateExclusive(Path("LOCKED"), "node\r\n"); });
  for (auto& t : nodes) t.join();
  int winners = 0, refused = 0;
  for (int r : results) {
    if (r == 0) ++winners;
    if (r == EEXIST) ++refused;
  }
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(refused, kNodes - 1);
}

TEST_F(PosixFilesTest, AppendsFromManyWritersNeverInterleave) {
  SPLBAY_SKIP_UNDER_EMULATOR(kThreadsUnderEmulator);
  constexpr int kNodes = 4, kLines = 200;
  std::vector<std::thread> nodes;
  for (int i = 0; i < kNodes; ++i)
    nodes.emplace_back([&, i] {
      std::string line = std::string(300, static_cast<char>('A' + i)) + "\r\n";
      for (int n = 0; n < kLines; ++n) fs_->Append(Path("RESTORE.DAT"), line);
    });
  for (auto& t : nodes) t.join();
  std::string all = Read("RESTORE.DAT");
  ASSERT_EQ(all.size(), static_cast<size_t>(kNodes * kLines * 302));
  for (size_t at = 0; at < all.size(); at += 302) {
    EXPECT_EQ(all.substr(at, 300), std::string(300, all[at])) << at;
    EXPECT_EQ(all.substr(at + 300, 2), "\r\n");
  }
}

TEST_F(PosixFilesTest, RecordsInPlaceAndSizes) {
  ASSERT_EQ(fs_->WriteAtomic(Path("USERS"), std::string(800, 'x')), 0);
  ASSERT_EQ(fs_->WriteAt(Path("USERS"), 400, "RECORD2"), 0);
  std::string bytes;
  ASSERT_EQ(fs_->ReadAt(Path("USERS"), 398, 10, bytes), 0);
  EXPECT_EQ(bytes, "xxRECORD2x");
  int64_t size = 0;
  ASSERT_EQ(fs_->Size(Path("USERS"), size), 0);
  EXPECT_EQ(size, 800);
  EXPECT_EQ(fs_->WriteAt(Path("NOFILE"), 0, "x"), ENOENT);  // never creates the shared file
}

TEST_F(PosixFilesTest, LinesStreamAndDirectoriesAreNotFiles) {
  ASSERT_EQ(fs_->WriteAtomic(Path("T.LST"), "a\r\nb\nc"), 0);
  int err = 0;
  auto lines = fs_->OpenLines(Path("T.LST"), err);
  ASSERT_TRUE(lines);
  std::string l, got;
  while (lines->NextLine(l)) got += l + "|";
  EXPECT_EQ(got, "a|b|c|");
  EXPECT_FALSE(fs_->CanOpenForReading(dir_));
  EXPECT_TRUE(fs_->Exists(dir_));
  EXPECT_FALSE(fs_->OpenLines(dir_, err));
  EXPECT_EQ(err, EISDIR);
  int64_t free_bytes = 0;
  EXPECT_EQ(fs_->FreeBytes(dir_, free_bytes), 0);
  EXPECT_GT(free_bytes, 0);
}

}  // namespace
}  // namespace splbay
