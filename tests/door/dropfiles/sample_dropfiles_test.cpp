// The sample drop files shipped in sample/dropfiles (used by scripts/run-local.sh and the
// end-to-end tests) must read as the session they describe, and survive the write-back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/door/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

class DropSamples : public DropFileTest {
 protected:
  void SetUp() override {
    std::filesystem::path dir =
        std::filesystem::path(__FILE__).parent_path() / "../../../sample/dropfiles";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files.files["c/" + entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // Clears the session first so that no field carries over from the previous case's reader.
  void Read(const std::string& name, void (*reader)()) {
    session = SessionRecord{};
    session.drop_file_path = "C:\\" + name;
    reader();
    FinishStartUp();
  }
};

TEST_F(DropSamples, EveryFormatDescribesTheSameRemoteCaller) {
  struct SampleCase {
    const char* name;
    void (*reader)();
    int kind;
    int minutes;
  };
  // Kind 8 is absent here because USERINFO.DAT is read on top of DOOR.SYS, in its own test below.
  // The GTUSER.BBS sample gives 40 minutes and every other sample gives 45.
  const SampleCase cases[] = {
      {"PCBOARD.SYS", ReadPcboardSys, 1, 45}, {"USERS.SYS", ReadUsersSys, 2, 45},
      {"DOOR.SYS", ReadDoorSys, 3, 45},       {"CALLINFO.BBS", ReadCallinfoBbs, 4, 45},
      {"CHAIN.TXT", ReadChainTxt, 5, 45},     {"DORINFO1.DEF", ReadDorinfoDef, 6, 45},
      {"SFDOORS.DAT", ReadSfdoorsDat, 7, 45}, {"GTUSER.BBS", ReadGtuserBbs, 9, 40},
      {"TRIBBS.SYS", ReadTribbsSys, 10, 45},
  };
  for (const SampleCase& c : cases) {
    Read(c.name, c.reader);
    EXPECT_EQ(session.drop_kind, c.kind) << c.name;
    EXPECT_EQ(session.caller_name, "JOHN DOE") << c.name;
    EXPECT_EQ(session.first_name, "JOHN") << c.name;
    EXPECT_EQ(session.local_mode, 0) << c.name;
    EXPECT_EQ(session.minutes_at_start, c.minutes) << c.name;
    EXPECT_GT(session.security_level, 0) << c.name;
    // Write-back needs minutes_left, which only the door sets after start-up.
    session.minutes_left = session.minutes_at_start;
    EXPECT_NO_THROW(WriteDropFile()) << c.name;
  }
}

// USERINFO.DAT is read after DOOR.SYS and takes over as drop kind 8, with its own city.
TEST_F(DropSamples, UserinfoWithItsDoorSys) {
  Read("DOOR.SYS", ReadDoorSys);
  session.drop_file_path = "C:\\USERINFO.DAT";
  ReadUserinfoDat();
  FinishStartUp();
  EXPECT_EQ(session.drop_kind, 8);
  EXPECT_EQ(session.caller_name, "JOHN DOE");
  EXPECT_EQ(session.city, "DALLAS, TX");
  EXPECT_EQ(session.local_mode, 0);
  std::string before = files.files["c/USERINFO.DAT"];
  session.minutes_left = session.minutes_at_start;
  WriteDropFile();
  // An unchanged session must write USERINFO.DAT back byte for byte.
  EXPECT_EQ(files.files["c/USERINFO.DAT"], before) << "nothing changed, nothing moves";
}

// Even with 5 minutes used, both PCBOARD.SYS and the separate USERS file must come back byte for
// byte.
TEST_F(DropSamples, PcboardSampleKeepsEveryByteWhenNothingChanged) {
  std::string pcboard = files.files["c/PCBOARD.SYS"];
  std::string users = files.files["c/USERS"];
  Read("PCBOARD.SYS", ReadPcboardSys);
  // The reader records where the USERS file lives, which is the second file the write-back
  // touches.
  EXPECT_EQ(drop_records.users_file_path, "C:\\USERS");
  EXPECT_EQ(session.city, "DALLAS, TX");
  EXPECT_EQ(session.com_port, 1);
  session.minutes_left = session.minutes_at_start;
  session.minutes_used = 5;
  WriteDropFile();
  EXPECT_EQ(files.files["c/PCBOARD.SYS"], pcboard);
  EXPECT_EQ(files.files["c/USERS"], users);
}

}  // namespace
}  // namespace splbay::testing
