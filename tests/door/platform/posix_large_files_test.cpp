// Files past the 32-bit limits, through the door's file layer: a catalogue or volume over 4 GB and
// a file dated after 2038. On a 32-bit system (armhf) these fail with EOVERFLOW unless the build
// uses 64-bit offsets and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "door/platform/posix_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

constexpr int64_t kFourGigabytes = int64_t{1} << 32;
// 2040-01-01 00:00:00 UTC: past the end of a 32-bit time_t (2038-01-19).
constexpr int64_t kIn2040 = 2208988800;

class PosixLargeFilesTest : public ::testing::Test {
 protected:
  PosixLargeFilesTest() { fs_ = MakePosixFileSystem(); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }

  test_support::ScratchFolder scratch_{"splbay-large"};
  std::string dir_ = scratch_.str();
  std::unique_ptr<FileSystem> fs_;
};

TEST_F(PosixLargeFilesTest, SparseFileOverFourGigabytesReadsAndWritesPastTheLimit) {
  const std::string path = Path("TAPELIST.LST");
  ASSERT_EQ(fs_->WriteAtomic(path, "************Volume #1\r\n************ 5,000,000,000\r\n"), 0);
  // Sparse: the file system keeps no blocks for the hole, so the test costs no disk space.
  const int64_t size = kFourGigabytes + 4096;
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << std::strerror(errno);

  int64_t got_size = 0;
  ASSERT_EQ(fs_->Size(path, got_size), 0);
  EXPECT_EQ(got_size, size);
  EXPECT_TRUE(fs_->Exists(path));
  EXPECT_TRUE(fs_->CanOpenForReading(path));

  const int64_t tail = kFourGigabytes + 100;  // past 32 bits, where a wrapped offset lands at 100
  ASSERT_EQ(fs_->WriteAt(path, tail, "TAIL"), 0);
  std::string bytes;
  ASSERT_EQ(fs_->ReadAt(path, tail - 2, 8, bytes), 0);
  EXPECT_EQ(bytes, std::string("\0\0TAIL\0\0", 8));
  ASSERT_EQ(fs_->ReadAt(path, 96, 8, bytes), 0);
  EXPECT_EQ(bytes, std::string(8, '\0')) << "the write past 4 GB wrapped round to offset 100";
  ASSERT_EQ(fs_->Size(path, got_size), 0);
  EXPECT_EQ(got_size, size);

  // A scan opens the whole catalogue and reads it from the first line.
  int err = 0;
  auto lines = fs_->OpenLines(path, err);
  ASSERT_TRUE(lines) << std::strerror(err);
  std::string line;
  ASSERT_TRUE(lines->NextLine(line));
  EXPECT_EQ(line, "************Volume #1");
  ASSERT_TRUE(lines->NextLine(line));
  EXPECT_EQ(line, "************ 5,000,000,000");

  std::vector<DirEntry> entries;
  ASSERT_EQ(fs_->ListDir(dir_, entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "TAPELIST.LST");
  EXPECT_FALSE(entries[0].is_dir);
  ASSERT_EQ(fs_->Remove(path), 0);
  EXPECT_FALSE(fs_->Exists(path));
}

TEST_F(PosixLargeFilesTest, FilesDatedAfter2038AreOrdinaryFiles) {
  ASSERT_EQ(fs_->WriteAtomic(Path("DOOR.SYS"), "COM1:\r\n"), 0);
  ASSERT_EQ(mkdir(Path("RESTORE").c_str(), 0700), 0);
  for (const std::string name : {"DOOR.SYS", "RESTORE"}) {
    const timespec times[2] = {{static_cast<time_t>(kIn2040), 0},
                               {static_cast<time_t>(kIn2040), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0) << std::strerror(errno);
    struct stat st {};
    ASSERT_EQ(stat(Path(name).c_str(), &st), 0) << std::strerror(errno);
    ASSERT_EQ(static_cast<int64_t>(st.st_mtime), kIn2040) << name;
  }
  const std::string path = Path("DOOR.SYS");
  EXPECT_TRUE(fs_->Exists(path));
  EXPECT_TRUE(fs_->Exists(Path("RESTORE")));
  EXPECT_TRUE(fs_->CanOpenForReading(path));
  int64_t size = 0;
  ASSERT_EQ(fs_->Size(path, size), 0);
  EXPECT_EQ(size, 7);
  std::string bytes;
  ASSERT_EQ(fs_->ReadAll(path, bytes), 0);
  EXPECT_EQ(bytes, "COM1:\r\n");
  int err = 0;
  auto lines = fs_->OpenLines(path, err);
  ASSERT_TRUE(lines) << std::strerror(err);
  std::string line;
  ASSERT_TRUE(lines->NextLine(line));
  EXPECT_EQ(line, "COM1:");

  std::vector<DirEntry> entries;
  ASSERT_EQ(fs_->ListDir(dir_, entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  for (const DirEntry& e : entries) EXPECT_EQ(e.is_dir, e.name == "RESTORE") << e.name;

  // The write-back of a drop file dated 2040 replaces it, and the next session's clean-up finds
  // nothing left over.
  ASSERT_EQ(fs_->WriteAtomic(path, "COM2:\r\n"), 0);
  ASSERT_EQ(fs_->ReadAll(path, bytes), 0);
  EXPECT_EQ(bytes, "COM2:\r\n");
  EXPECT_EQ(fs_->RemoveStaleCopies(path), 0);
  ASSERT_EQ(fs_->WriteAt(path, 3, "3"), 0);
  ASSERT_EQ(fs_->ReadAll(path, bytes), 0);
  EXPECT_EQ(bytes, "COM3:\r\n");
}

}  // namespace
}  // namespace splbay
