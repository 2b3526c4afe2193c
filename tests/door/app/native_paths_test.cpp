// Folders written the Linux way in the configuration: the free space of a native restore folder,
// absolute or relative, is that of the file system holding it; a drive letter still maps through
// SPLBAY_DRIVE_<X>.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/app/app_state.h"
#include "door/app/door_settings.h"
#include "door/app/reset_state.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/platform/posix_platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

int64_t StatvfsFree(const std::string& path) {
  struct statvfs vfs {};
  if (statvfs(path.c_str(), &vfs) != 0) return -2;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

// The real file system in a scratch folder that is also the current directory (the door's).
class NativePathsTest : public testing::DoorTest {
 protected:
  NativePathsTest() {
    std::filesystem::create_directories(dir_ + "/restore");
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    real_files_ = MakePosixFileSystem();
    g_platform.files = real_files_.get();
  }
  ~NativePathsTest() override { std::filesystem::current_path(old_cwd_); }

  // SPLBAY.CFG for a /LOCAL start with `restore_dir` on line 9.
  void WriteLocalConfig(const std::string& restore_dir) {
    std::ofstream out(dir_ + "/SPLBAY.CFG", std::ios::binary);
    for (int n = 1; n <= 18; ++n) out << (n == 9 ? restore_dir : n == 6 ? "F" : "") << "\r\n";
  }

  test_support::ScratchFolder scratch_{"splbay-native"};
  std::string dir_ = scratch_.str();
  std::filesystem::path old_cwd_;
  std::unique_ptr<FileSystem> real_files_;
};

// Free space moves while the test runs (other programs write to the same disk); a figure from
// another file system, or the -1 of a failed query, lies far outside this margin.
constexpr int64_t kDrift = 64LL << 20;

TEST_F(NativePathsTest, RestoreFolderFreeSpaceIsThatOfItsFileSystem) {
  processes.env["SPLBAY_DRIVE_R"] = dir_;
  struct Case {
    std::string line9;
    std::string drive;  // restore_drive as read
    std::string where;  // the folder whose file system counts
  } cases[] = {
      {dir_ + "/restore/", dir_ + "/restore/", dir_ + "/restore"},
      {"restore/", "restore/", dir_ + "/restore"},
      {"./restore", "./restore", dir_ + "/restore"},
      {"R:\\RESTORE\\", "R", dir_},
      {"r:\\restore\\", "r", dir_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line9);
    WriteLocalConfig(c.line9);
    g_app.settings = ReadLocalConfig();
    EXPECT_EQ(g_app.settings.restore_dir, c.line9);
    EXPECT_EQ(g_app.settings.restore_drive, c.drive);
    int64_t want = StatvfsFree(c.where);
    int64_t got = DiskFreeBytes(g_app.settings.restore_drive);
    ASSERT_GT(want, 0);
    EXPECT_GT(got, 0);
    EXPECT_LT(std::llabs(got - want), kDrift) << got << " against statvfs " << want;
  }
}

TEST_F(NativePathsTest, AFolderOnAnotherFileSystemGetsThatFileSystemsFigure) {
  // /dev/shm is a memory file system on Linux: its free space is nothing like the disk's.
  const std::string shm = "/dev/shm";
  if (!std::filesystem::is_directory(shm)) GTEST_SKIP() << "no /dev/shm";
  int64_t shm_free = StatvfsFree(shm), here_free = StatvfsFree(dir_);
  if (std::llabs(shm_free - here_free) < 4 * kDrift) GTEST_SKIP() << "the two look alike";
  WriteLocalConfig(shm + "/");
  g_app.settings = ReadLocalConfig();
  EXPECT_LT(std::llabs(DiskFreeBytes(g_app.settings.restore_drive) - shm_free), kDrift);
}

TEST_F(NativePathsTest, MissingFoldersAndUnmappedDrivesHaveNoFreeSpace) {
  // A folder that is not there cannot take a restore; the caller is told to tell the sysop.
  for (const std::string& line9 :
       {dir_ + "/nowhere/", std::string("nowhere/"), std::string("Q:\\RESTORE\\")}) {
    SCOPED_TRACE(line9);
    WriteLocalConfig(line9);
    g_app.settings = ReadLocalConfig();
    EXPECT_EQ(DiskFreeBytes(g_app.settings.restore_drive), -1);
  }
  WriteLocalConfig("");
  g_app.settings = ReadLocalConfig();
  EXPECT_EQ(g_app.settings.restore_drive, "");
  EXPECT_LT(std::llabs(DiskFreeBytes("") - StatvfsFree(dir_)), kDrift) << "the current folder";
}

}  // namespace
}  // namespace splbay
