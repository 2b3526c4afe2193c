// The sample drop files shipped in sample/dropfiles (used by scripts/run-local.sh and the
// end-to-end tests) must read as the session they describe, and survive the write-back.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/door/session/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

class DropSamples : public DropFileTest {
 protected:
  void SetUp() override {
    // From the source tree, not from __FILE__: a compiler cache may make that a relative path.
    std::filesystem::path dir = std::filesystem::path(SPLBAY_SOURCE_DIR) / "sample/dropfiles";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files.files["c/" + entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // The drop file read the way start-up reads it: the reader its name calls for.
  void Read(const std::string& name) {
    g_session = SessionRecord{};
    g_session.drop_file_path = "C:\\" + name;
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
};

// The sample with line n (from 1) of a DOS text file replaced.
std::string WithLine(const std::string& text, size_t n, const std::string& line) {
  size_t begin = 0;
  for (size_t i = 1; i < n; ++i) begin = text.find("\r\n", begin) + 2;
  size_t end = text.find("\r\n", begin);
  return text.substr(0, begin) + line + text.substr(end);
}

// The sample with bytes replaced from an offset on.
std::string WithBytes(std::string record, size_t offset, const std::string& bytes) {
  record.replace(offset, bytes.size(), bytes);
  return record;
}

TEST_F(DropSamples, EveryFormatDescribesTheSameRemoteCallerAndWritesBackWhatTheBbsReads) {
  struct SampleCase {
    const char* name;
    int kind;
    int minutes;
    // The drop file as the door leaves it when nothing changed in the session.
    std::function<std::string(const std::string& sample)> written;
  };
  auto same = [](const std::string& sample) { return sample; };
  const SampleCase cases[] = {
      {"PCBOARD.SYS", 1, 45, same},
      // The record-updated byte is set and the time last on is the time of the write.
      {"USERS.SYS", 2, 45,
       [](const std::string& sample) {
         return WithBytes(WithBytes(sample, 39, std::string(1, '\x01')), 134, "20:00 ");
       }},
      // The last call date goes back in the form the door keeps every date in.
      {"DOOR.SYS", 3, 45,
       [](const std::string& sample) { return WithLine(sample, 17, "12-09-93"); }},
      {"CALLINFO.BBS", 4, 45, same},
      {"CHAIN.TXT", 5, 45, same},  // the BBS takes nothing back
      // Security level and minutes left go back with the blank of the sign position.
      {"DORINFO1.DEF", 6, 45,
       [](const std::string& sample) { return WithLine(WithLine(sample, 11, " 20"), 12, " 45"); }},
      {"SFDOORS.DAT", 7, 45, same},
      {"GTUSER.BBS", 9, 40, same},  // the BBS takes nothing back
      {"TRIBBS.SYS", 10, 45, same},
  };
  for (const SampleCase& c : cases) {
    const std::string key = std::string("c/") + c.name;
    const std::string sample = files.files[key];
    Read(c.name);
    EXPECT_EQ(static_cast<int>(g_session.drop_kind), c.kind) << c.name;
    EXPECT_EQ(g_session.caller_name, "JOHN DOE") << c.name;
    EXPECT_EQ(g_session.first_name, "JOHN") << c.name;
    EXPECT_EQ(g_session.local_mode, 0) << c.name;
    EXPECT_EQ(g_session.minutes_at_start, c.minutes) << c.name;
    EXPECT_GT(g_session.security_level, 0) << c.name;
    g_session.minutes_left = g_session.minutes_at_start;
    WriteDropFile();
    EXPECT_EQ(files.files[key], c.written(sample)) << c.name;
  }
}

TEST_F(DropSamples, UserinfoWithItsDoorSys) {
  Read("USERINFO.DAT");
  EXPECT_EQ(g_session.drop_kind, DropFormat::kUserinfoDat);
  EXPECT_EQ(g_session.caller_name, "JOHN DOE");
  EXPECT_EQ(g_session.city, "DALLAS, TX");
  EXPECT_EQ(g_session.local_mode, 0);
  std::string before = files.files["c/USERINFO.DAT"];
  g_session.minutes_left = g_session.minutes_at_start;
  WriteDropFile();
  EXPECT_EQ(files.files["c/USERINFO.DAT"], before) << "nothing changed, nothing moves";
}

TEST_F(DropSamples, PcboardSampleKeepsEveryByteWhenNothingChanged) {
  std::string pcboard = files.files["c/PCBOARD.SYS"];
  std::string users = files.files["c/USERS"];
  Read("PCBOARD.SYS");
  EXPECT_EQ(g_drop_records.users_file_path, "C:\\USERS");
  EXPECT_EQ(g_session.city, "DALLAS, TX");
  EXPECT_EQ(g_session.com_port, 1);
  g_session.minutes_left = g_session.minutes_at_start;
  g_session.minutes_used = 5;
  WriteDropFile();
  EXPECT_EQ(files.files["c/PCBOARD.SYS"], pcboard);
  EXPECT_EQ(files.files["c/USERS"], users);
}

}  // namespace
}  // namespace splbay::testing
