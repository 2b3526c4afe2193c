// DOOR32.SYS: eleven lines that also say how the caller is handed over; never written back.
#include <string>
#include <vector>

#include "door/platform/error_codes.h"
#include "tests/door/session/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

class Door32SysTest : public DropFileTest {
 protected:
  // Unlike the other drop-file fixtures, Read keeps g_session as it is. Cases that read more than
  // once call ResetState first.
  void Read(const std::string& text) {
    files.files["c/NODE3/DOOR32.SYS"] = text;
    g_session.drop_file_path = "C:\\NODE3\\DOOR32.SYS";
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
};

const std::vector<std::string> kFull = {
    "2", "7", "38400", "Tape Vault BBS 2.0", "17", "Jane Doe", "Jd", "20", "45", "1", "3"};

TEST_F(Door32SysTest, FullFileFillsTheRecordAndTheLine) {
  Read(JoinLines(kFull));
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "11"},
      {"comm_type", NUMBER_OF(g_line.comm_type), "2"},
      {"handle", NUMBER_OF(g_line.handle), "7"},
      {"baud_text", TEXT_OF(g_session.baud_text), "38400"},
      {"drop_bbs_name", TEXT_OF(g_session.drop_bbs_name), "Tape Vault BBS 2.0"},
      {"user_record", NUMBER_OF(g_session.user_record), "17"},
      {"caller_name", TEXT_OF(g_session.caller_name), "Jane Doe"},
      {"first_name", TEXT_OF(g_session.first_name), "Jane"},
      {"alias", TEXT_OF(g_session.alias), "Jd"},
      {"security_level", NUMBER_OF(g_session.security_level), "20"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"ansi", NUMBER_OF(g_session.ansi), "-1"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"local_mode", NUMBER_OF(g_session.local_mode), "0"},
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
      {"logon_time", TEXT_OF(g_session.logon_time), "20:00"},
  });
}

TEST_F(Door32SysTest, LineShapesAndCommTypes) {
  struct Case {
    const char* name;
    std::string text;
    int comm_type, handle, local_mode, ansi, node;
    std::string caller;
  } cases[] = {
      {"LF line ends", "2\n7\n38400\nBBS\n1\nJane Doe\nJd\n20\n45\n1\n3\n", 2, 7, 0, -1, 3,
       "Jane Doe"},
      {"a 12th line is ignored",
       JoinLines({"2", "9", "0", "BBS", "1", "Al Bo", "", "5", "30", "1", "2", "extra"}), 2, 9, 0,
       -1, 2, "Al Bo"},
      {"short file: the missing lines are empty",
       JoinLines({"2", "4", "19200", "BBS", "1", "Al Bo"}), 2, 4, 0, 0, 1, "Al Bo"},
      {"local", JoinLines({"0", "0", "0", "BBS", "1", "Sy Op", "", "100", "60", "1", "1"}), 0, -1,
       1, -1, 1, "Sy Op"},
      {"serial with a handle",
       JoinLines({"1", "5", "2400", "BBS", "1", "Al Bo", "", "5", "30", "0", "1"}), 1, 5, 0, 0, 1,
       "Al Bo"},
      {"serial without a handle",
       JoinLines({"1", "0", "2400", "BBS", "1", "Al Bo", "", "5", "30", "4", "1"}), 1, -1, 0, -1, 1,
       "Al Bo"},
      {"blanks trimmed, node 0",
       JoinLines({" 2 ", " 6 ", "9600", "BBS", "1", "  Al Bo  ", "", "5", "30", "3", "0"}), 2, 6, 0,
       -1, 1, "Al Bo"},
  };
  for (const Case& c : cases) {
    // Read keeps earlier state, so each case starts from a reset.
    ResetState();
    Read(c.text);
    EXPECT_EQ(g_line.comm_type, c.comm_type) << c.name;
    EXPECT_EQ(g_line.handle, c.handle) << c.name;
    EXPECT_EQ(g_session.local_mode, c.local_mode) << c.name;
    EXPECT_EQ(g_session.ansi, c.ansi) << c.name;
    EXPECT_EQ(g_session.node, c.node) << c.name;
    EXPECT_EQ(g_session.caller_name, c.caller) << c.name;
  }
}

// Line 2 holds a descriptor on POSIX and a HANDLE or SOCKET value on Windows, which is 64 bits
// wide: a value past 32 bits is a handle there and an overflow here.
TEST_F(Door32SysTest, HandleTakesTheSystemsRange) {
  struct Case {
    const char* value;
    bool fits;
    LineHandle handle;
  };
  const Case cases[] = {
      {"2147483647", true, 2147483647},
#ifdef _WIN32
      {"4294967300", true, 4294967300LL},
      {"9007199254740992", true, 9007199254740992LL},
      {"9007199254740994", false, 0},  // past 2^53
#else
      {"2147483648", false, 0},
      {"4294967300", false, 0},
#endif
  };
  for (const Case& c : cases) {
    ResetState();
    const std::string text =
        JoinLines({"2", c.value, "38400", "BBS", "1", "Al Bo", "", "5", "30", "1", "3"});
    // A value that fits is read like any other. One that does not is read through ReadDoor32Sys
    // directly, which raises kErrOverflow.
    if (c.fits) {
      Read(text);
      EXPECT_EQ(g_line.handle, c.handle) << c.value;
    } else {
      files.files["c/NODE3/DOOR32.SYS"] = text;
      g_session.drop_file_path = "C:\\NODE3\\DOOR32.SYS";
      DoorError e = ErrorOf([] { ReadDoor32Sys(); });
      EXPECT_EQ(e.number, kErrOverflow) << c.value;
    }
  }
}

TEST_F(Door32SysTest, NeverWrittenBack) {
  const std::string text = JoinLines(kFull);
  Read(text);
  g_session.minutes_left = 3;
  g_session.logoff_requested = 1;
  WriteDropFile();
  EXPECT_EQ(files.files["c/NODE3/DOOR32.SYS"], text);
  // No write error is shown on the console.
  EXPECT_EQ(console.output.find("Error writing"), std::string::npos);
}

TEST_F(Door32SysTest, MissingFileIsReportedWithItsOwnLocation) {
  g_session.drop_file_path = "C:\\NODE3\\DOOR32.SYS";
  DoorError e = ErrorOf([] { ReadDoor32Sys(); });
  // A missing DOOR32.SYS has an error number and location of its own, 53 and 35.
  EXPECT_EQ(e.number, 53);
  EXPECT_EQ(e.location, 35);
}

}  // namespace
}  // namespace splbay::testing
