// The door's own records (RESTORE.BAT, RESTORE.DAT, SPLBAY.ERR) on the real file system: in a
// folder another account may write to, nothing planted under their names is written through or
// into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "door/platform/posix_platform.h"
#include "tests/support/scratch_folder.h"

namespace splbay {
namespace {

// Each test gets a fresh scratch folder and the real POSIX file layer, and checks the results with
// plain standard-library reads that bypass the layer under test.
class PosixOwnFilesTest : public ::testing::Test {
 protected:
  PosixOwnFilesTest() { fs_ = MakePosixFileSystem(); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }
  std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Setup writes go through std::ofstream rather than the door's layer, so the victim file and the
  // planted record can be made without the door's checks.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // Sorted so the expected name lists can be compared regardless of the order the directory yields
  // entries in.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declaration order matters here: dir_ is initialised from scratch_, so scratch_ must be
  // declared first.
  test_support::ScratchFolder scratch_{"splbay-own-files"};
  std::string dir_ = scratch_.str();
  std::unique_ptr<FileSystem> fs_;
};

// The second replace must keep the 0640 mode set after the first, and append must create the file
// and then extend it; the final name list shows no temporary copy survives either call.
TEST_F(PosixOwnFilesTest, OwnFilesAreCreatedReplacedAndAppendedTo) {
  ASSERT_EQ(fs_->ReplaceOwnFile(Path("RESTORE.BAT"), "one\r\n"), 0);
  chmod(Path("RESTORE.BAT").c_str(), 0640);
  ASSERT_EQ(fs_->ReplaceOwnFile(Path("RESTORE.BAT"), "two\r\n"), 0);
  EXPECT_EQ(Read("RESTORE.BAT"), "two\r\n");
  struct stat st {};
  ASSERT_EQ(stat(Path("RESTORE.BAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(fs_->AppendOwnFile(Path("RESTORE.DAT"), "a\r\n"), 0);
  ASSERT_EQ(fs_->AppendOwnFile(Path("RESTORE.DAT"), "b\r\n"), 0);
  EXPECT_EQ(Read("RESTORE.DAT"), "a\r\nb\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"RESTORE.BAT", "RESTORE.DAT"}));
}

// Each plant under the record's name, and the errno both writes answer it with.
TEST_F(PosixOwnFilesTest, PlantedNamesAreRefusedAndLeftAsTheyWere) {
  const std::string victim = Path("victim");
  struct Plant {
    const char* label;
    std::function<void(const std::string& at)> make;
    int replace_err;
    int append_err;  // a FIFO is not opened for writing without a reader; a directory not at all
  } plants[] = {
      {"link to the door's own file",
       [&](const std::string& at) { ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0); }, ELOOP,
       ELOOP},
      {"dangling link",
       [&](const std::string& at) {
         ASSERT_EQ(symlink(Path("created-through-link").c_str(), at.c_str()), 0);
       },
       ELOOP, ELOOP},
      {"second name of the door's own file",
       [&](const std::string& at) { ASSERT_EQ(link(victim.c_str(), at.c_str()), 0); }, EPERM,
       EPERM},
      {"FIFO", [&](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }, EPERM,
       ENXIO},
      {"directory", [&](const std::string& at) { ASSERT_EQ(mkdir(at.c_str(), 0777), 0); }, EPERM,
       EISDIR},
  };
  // Every plant is tried against both calls, so each plant type runs twice with a clean RECORD and
  // a freshly written victim.
  for (const Plant& p : plants) {
    for (bool append : {false, true}) {
      SCOPED_TRACE(std::string(p.label) + (append ? ", appended to" : ", replaced"));
      // remove_all because RECORD may be a directory left by the previous plant; for a link it
      // removes the link itself, not its target.
      std::filesystem::remove_all(Path("RECORD"));
      Write("victim", "the door account's own file\n");
      p.make(Path("RECORD"));
      int err = append ? fs_->AppendOwnFile(Path("RECORD"), "request\r\n")
                       : fs_->ReplaceOwnFile(Path("RECORD"), "request\r\n");
      EXPECT_EQ(err, append ? p.append_err : p.replace_err);
      EXPECT_EQ(Read("victim"), "the door account's own file\n");
      // The dangling link's target must never come into being by being written through.
      EXPECT_FALSE(std::filesystem::exists(Path("created-through-link")));
      // The plant itself stays under its name, and nothing else appears beside it.
      EXPECT_EQ(Names(), (std::vector<std::string>{"RECORD", "victim"})) << "no copy left";
    }
  }
}

TEST_F(PosixOwnFilesTest, AnotherAccountsFileIsRefused) {
  // Giving a file to another uid with chown needs root, so other accounts skip the test.
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
  for (bool append : {false, true}) {
    Write("RECORD", "planted\r\n");
    ASSERT_EQ(chown(Path("RECORD").c_str(), 65534, 65534), 0);
    int err = append ? fs_->AppendOwnFile(Path("RECORD"), "request\r\n")
                     : fs_->ReplaceOwnFile(Path("RECORD"), "request\r\n");
    // Both calls must refuse a file owned by another uid with EPERM and leave its bytes as
    // planted.
    EXPECT_EQ(err, EPERM) << append;
    EXPECT_EQ(Read("RECORD"), "planted\r\n");
  }
}

}  // namespace
}  // namespace splbay
