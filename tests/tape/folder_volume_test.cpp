// A volume folder read member by member: links are members, never followed, and data comes only
// from the very file that was listed, whole.
#include "tape/folder_volume.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tape/member_data.h"
#include "tests/support/scratch_folder.h"

namespace splbay::tape {
namespace {

namespace fs = std::filesystem;

class FolderVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    volume_ = scratch_.str() + "/7";
    outside_ = scratch_.str() + "/outside";
    fs::create_directories(volume_ + "/sub");
    fs::create_directories(outside_);
    std::ofstream(outside_ + "/secret.txt") << "SECRET";
    std::ofstream(volume_ + "/a.txt") << "0123456789";
    std::ofstream(volume_ + "/sub/b.txt") << "b";
    fs::create_symlink(outside_ + "/secret.txt", volume_ + "/secret.txt");
    fs::create_symlink(outside_, volume_ + "/linked");
  }
  test_support::ScratchFolder scratch_{"folder_volume"};
  std::string volume_, outside_;
};

TEST_F(FolderVolumeTest, ListsInNameOrderWithLinksAsLinkMembers) {
  FolderVolume v;
  ASSERT_TRUE(v.Open(volume_)) << v.error();
  std::vector<std::string> seen;
  VolumeMember m;
  while (v.Next(m)) {
    std::string kind = m.kind == MemberKind::kSymlink  ? "link->" + m.symlink
                       : m.kind == MemberKind::kFolder ? "folder"
                                                       : std::to_string(m.size);
    seen.push_back(m.name + " " + kind + (m.regular ? " data" : ""));
    // Whatever a link points to, it brings no data.
    DataBlock block;
    if (!m.regular) {
      EXPECT_EQ(v.ReadBlock(block), BlockRead::kEnd) << m.name;
    }
  }
  EXPECT_EQ(v.error(), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"a.txt 10 data", "linked link->" + outside_,
                                            "secret.txt link->" + outside_ + "/secret.txt",
                                            "sub folder", "sub/b.txt 1 data"}));
}

// Between listing and reading, or while it is read, the file changes: each change is a failure,
// never other bytes, never bytes past the size listed.
TEST_F(FolderVolumeTest, DataOnlyFromTheFileListedAndNeverPastItsSize) {
  const std::string a = volume_ + "/a.txt";
  const std::string listed(100000, 'x');
  struct Case {
    const char* what;
    bool while_read;  // after the first block
    std::function<void()> change;
    bool too_big;  // refused by the size bound rather than failed by the source
  };
  const Case cases[] = {
      {"replaced by a link to a file outside", false,
       [&] {
         fs::remove(a);
         fs::create_symlink(outside_ + "/secret.txt", a);
       },
       false},
      {"replaced by another file", false,
       [&] {
         fs::remove(a);
         std::ofstream(a) << listed;
       },
       false},
      {"cut shorter", true, [&] { fs::resize_file(a, 70000); }, false},
      {"grown longer", true, [&] { std::ofstream(a, std::ios::app) << "SECRET"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(a);
    std::ofstream(a) << listed;
    FolderVolume v;
    ASSERT_TRUE(v.Open(volume_));
    VolumeMember m;
    ASSERT_TRUE(v.Next(m));
    ASSERT_EQ(m.name, "a.txt");
    const std::string out = scratch_.str() + "/out.bin";
    fs::remove(out);
    int fd = open(out.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (c.while_read) {
      DataBlock first;
      ASSERT_EQ(v.ReadBlock(first), BlockRead::kBlock);
      ASSERT_EQ(pwrite(fd, first.data, first.length, first.offset),
                static_cast<ssize_t>(first.length));
    }
    c.change();
    bool too_big = false;
    const std::string failure = WriteMemberData(v, fd, m.size, m.mtime, nullptr, too_big);
    close(fd);
    EXPECT_NE(failure, "");
    EXPECT_EQ(too_big, c.too_big) << failure;
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got.find("SECRET"), std::string::npos);
    EXPECT_LE(got.size(), listed.size());
  }
}

}  // namespace
}  // namespace splbay::tape
