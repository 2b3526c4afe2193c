// DOOR.SYS: the 52-line drop file, read at start-up and rewritten at exit.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/door/session/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

// The fake file system's key for the path C:\BBS\DOOR.SYS that Install sets.
const char kPath[] = "c/BBS/DOOR.SYS";

std::vector<std::string> ExampleDoorSys() {
  return {
      "COM2:",
      "14400",
      "8",
      "3",
      "38400",
      "Y",
      "N",
      "Y",
      "Y",
      "JOHN DOE   ",
      "DALLAS, TX",
      "214-555-0199",
      "214-555-0101",
      "SECRET",
      "110",
      "142",
      "12/09/93",
      "2700",
      "45",
      "GR",
      "23",
      "N",
      "1,2,3,4",
      "  3",
      "12/31/95",
      "2",
      "Z",
      "7",
      "31",
      "120",
      "1024",
      "04/01/65",
      "C:\\PCB\\MAIN",
      "C:\\PCB\\GEN",
      "ROBERT SYSOP",
      "TAPEFAN",
      "02:00",
      "Y",
      "Y",
      "Y",
      "7",
      "0",
      "12/01/93",
      "19:55",
      "18:20",
      "9999",
      "2",
      "2048",
      "8192",
      "Likes old tapes",
      "4",
      "17",
  };
}

class DropDoorSys : public DropFileTest {
 protected:
  // Installs the bytes without touching g_session; Read clears the session first.
  void Install(const std::string& bytes) {
    files.files[kPath] = bytes;
    g_session.drop_file_path = "C:\\BBS\\DOOR.SYS";
  }
  void Read(const std::vector<std::string>& lines) {
    g_session = SessionRecord{};  // each read starts a fresh session
    Install(JoinLines(lines));
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
};

TEST_F(DropDoorSys, ReadsEveryLine) {
  Read(ExampleDoorSys());
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "3"},
      {"com_port_text", TEXT_OF(g_session.com_port_text), "COM2:"},
      {"com_port", NUMBER_OF(g_session.com_port), "2"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"door_baud_text", TEXT_OF(g_session.door_baud_text), "14400"},
      {"local_mode", NUMBER_OF(g_session.local_mode), "0"},
      {"parity", NUMBER_OF(g_session.parity), "8"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"dte_rate", TEXT_OF(g_session.dte_rate), "38400"},
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
      {"printer", NUMBER_OF(g_session.printer), "0"},
      {"page_bell", NUMBER_OF(g_session.page_bell), "-1"},
      {"caller_alarm", NUMBER_OF(g_session.caller_alarm), "-1"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"first_name", TEXT_OF(g_session.first_name), "JOHN"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX"},
      {"home_phone", TEXT_OF(g_session.home_phone), "214-555-0199"},
      {"data_phone", TEXT_OF(g_session.data_phone), "214-555-0101"},
      {"password", TEXT_OF(g_session.password), "SECRET"},
      {"security_level", NUMBER_OF(g_session.security_level), "110"},
      {"times_on", NUMBER_OF(g_session.times_on), "142"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "12-09-93"},
      {"seconds_left_text", TEXT_OF(g_session.seconds_left_text), "2700"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"graphics_text", TEXT_OF(g_session.graphics_text), "GR"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"page_length", NUMBER_OF(g_session.page_length), "23"},
      {"expert_mode", TEXT_OF(g_session.expert_mode), "N"},
      {"conferences", TEXT_OF(g_session.conferences), "1,2,3,4"},
      {"conference", TEXT_OF(g_session.conference), "3"},
      {"expiration_date", TEXT_OF(g_session.expiration_date), "12/31/95"},
      {"user_record", NUMBER_OF(g_session.user_record), "2"},
      {"protocol", TEXT_OF(g_session.protocol), "Z"},
      {"uploads", NUMBER_OF(g_session.uploads), "7"},
      {"downloads", NUMBER_OF(g_session.downloads), "31"},
      {"daily_k_used", NUMBER_OF(g_session.daily_k_used), "120"},
      {"daily_k_limit", NUMBER_OF(g_session.daily_k_limit), "1024"},
      {"birth_date", TEXT_OF(g_session.birth_date), "04/01/65"},
      {"main_dir", TEXT_OF(g_session.main_dir), "C:\\PCB\\MAIN"},
      {"gen_dir", TEXT_OF(g_session.gen_dir), "C:\\PCB\\GEN"},
      {"bbs_sysop_name", TEXT_OF(g_session.bbs_sysop_name), "ROBERT SYSOP"},
      {"alias", TEXT_OF(g_session.alias), "TAPEFAN"},
      {"event_time", TEXT_OF(g_session.event_time), "02:00"},
      {"error_corrected", NUMBER_OF(g_session.error_corrected), "1"},
      {"ansi_ng_text", TEXT_OF(g_session.ansi_ng_text), "Y"},
      {"record_locking", TEXT_OF(g_session.record_locking), "Y"},
      {"default_colour", NUMBER_OF(g_session.default_colour), "7"},
      {"time_credit", NUMBER_OF(g_session.time_credit), "0"},
      {"last_scan_date", TEXT_OF(g_session.last_scan_date), "12/01/93"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:55"},
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1195"},
      {"last_call_time", TEXT_OF(g_session.last_call_time), "18:20"},
      {"max_daily_files", NUMBER_OF(g_session.max_daily_files), "9999"},
      {"files_today", NUMBER_OF(g_session.files_today), "2"},
      {"k_uploaded", NUMBER_OF(g_session.k_uploaded), "2048"},
      {"k_downloaded", NUMBER_OF(g_session.k_downloaded), "8192"},
      {"comment", TEXT_OF(g_session.comment), "Likes old tapes"},
      {"doors_opened", NUMBER_OF(g_session.doors_opened), "4"},
      {"messages_left", NUMBER_OF(g_session.messages_left), "17"},
  });
}

TEST_F(DropDoorSys, RoundTripWritesTheTableBackByteForByte) {
  Read(ExampleDoorSys());
  g_session.minutes_left = 25;
  g_session.security_level = 120;
  g_session.screen_display = 0;
  g_session.printer = -1;
  g_session.logoff_requested = 1;  // nothing in DOOR.SYS tells a goodbye
  WriteDropFile();

  std::vector<std::string> want = ExampleDoorSys();
  want[5] = "N";          // display switched off by the sysop
  want[6] = "Y";          // printer switched on
  want[9] = "JOHN DOE";   // read trimmed
  want[14] = "120";       // the sysop's new level
  want[16] = "12-09-93";  // the date goes back with dashes
  want[18] = "25";        // minutes left now; line 18 stays as read
  want[23] = "3";
  // Every other line, the CRLF ends and the line count match the bytes read.
  EXPECT_EQ(files.files[kPath], JoinLines(want));
}

TEST_F(DropDoorSys, PortLineDecidesLocalSessions) {
  struct PortCase {
    const char* line1;
    int port;
    bool local;
  };
  // Among the forms tried, only COM1: and COM4: count as ports. No colon, COM0:, lower case and
  // COM5: each give port 0, a local session and LOCAL as the speed.
  const PortCase cases[] = {
      {"COM1:", 1, false}, {"COM4:", 4, false}, {"COM1", 0, true},
      {"COM0:", 0, true},  {"com2:", 0, true},  {"COM5:", 0, true},
  };
  for (const PortCase& c : cases) {
    std::vector<std::string> lines = ExampleDoorSys();
    lines[0] = c.line1;
    Read(lines);
    EXPECT_EQ(g_session.com_port, c.port) << c.line1;
    EXPECT_EQ(g_session.local_mode, c.local ? 1 : 0) << c.line1;
    EXPECT_EQ(g_session.baud_text, c.local ? "LOCAL" : "14400") << c.line1;
    WriteDoorSys();
    std::string written = files.files[kPath];
    EXPECT_EQ(written.substr(0, written.find("\r\n")), c.line1) << "port line goes back as read";
    EXPECT_EQ(written.substr(written.find("\r\n") + 2, 7), "14400\r\n") << c.line1;
  }
}

TEST_F(DropDoorSys, ItemConversions) {
  std::vector<std::string> lines = ExampleDoorSys();
  // A four-digit year, a lower-case gr, a lower-case y for error correction and no logon time.
  lines[16] = "12/25/1993";
  lines[19] = "gr";
  lines[37] = "y";
  lines[43] = "";
  Read(lines);
  EXPECT_EQ(g_session.last_call_date, "12-25-93");
  EXPECT_EQ(g_session.colour, 0);
  EXPECT_EQ(g_session.error_corrected, 0);
  EXPECT_EQ(g_session.logon_time, "20:00") << "no logon time: now";
  EXPECT_EQ(g_session.logon_minute, 1200);
  WriteDoorSys();
  std::vector<std::string> want = ExampleDoorSys();
  want[9] = "JOHN DOE";
  want[16] = "12-25-93";
  want[18] = "0";  // minutes_left not computed in this test
  want[19] = "gr";
  want[23] = "3";
  want[37] = "N";
  want[43] = "20:00";
  EXPECT_EQ(files.files[kPath], JoinLines(want));
}

TEST_F(DropDoorSys, ShortFilesStayShort) {
  struct LengthCase {
    size_t lines_in_file;
    size_t lines_written;
  };
  // 31 lines: line 32 is missing, yet always written (empty). 33 with a main directory but no
  // general one: 33. Lines a BBS writes after line 52 go back as they were.
  const LengthCase cases[] = {{31, 32}, {32, 32}, {33, 33}, {52, 52}, {55, 55}};
  for (const LengthCase& c : cases) {
    std::vector<std::string> lines = ExampleDoorSys();
    lines.resize(c.lines_in_file);
    // The leading blank shows that lines past 52 go back without trimming.
    for (size_t i = 52; i < lines.size(); ++i) lines[i] = " EXTRA " + std::to_string(i + 1);
    Read(lines);
    WriteDoorSys();
    std::vector<std::string> want = lines;
    want.resize(c.lines_written);
    want[9] = "JOHN DOE";
    want[16] = "12-09-93";
    want[18] = "0";
    want[23] = "3";
    if (c.lines_written > 43 && want[43].empty()) want[43] = "20:00";
    EXPECT_EQ(files.files[kPath], JoinLines(want)) << c.lines_in_file << " lines";
  }
  // A full file with an empty directory line is still a full file: the BBS reads all 52 back.
  for (size_t empty : {32u, 33u}) {
    std::vector<std::string> lines = ExampleDoorSys();
    lines[empty] = "";
    Read(lines);
    WriteDoorSys();
    std::vector<std::string> want = lines;
    want[9] = "JOHN DOE";
    want[16] = "12-09-93";
    want[18] = "0";
    want[23] = "3";
    EXPECT_EQ(files.files[kPath], JoinLines(want)) << "line " << empty + 1 << " empty";
  }
}

TEST_F(DropDoorSys, MessyFilesAreRead) {
  // LF-only line ends, blank lines where numbers belong, extra lines and a ^Z at the end.
  std::vector<std::string> lines = ExampleDoorSys();
  lines[2] = "";
  // A line of blanks only, where the level belongs.
  lines[14] = "   ";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  text += "extra line 53\nextra line 54\n\x1a";
  Install(text);
  ReadDropFile(DropFormat::kDoorSys);
  EXPECT_EQ(g_session.parity, 0);
  EXPECT_EQ(g_session.security_level, 0);
  EXPECT_EQ(g_session.messages_left, 17);
  EXPECT_EQ(g_session.caller_name, "JOHN DOE");

  Install("");
  ReadDropFile(DropFormatOf(g_session.drop_file_path));
  EXPECT_EQ(g_session.com_port, 0);
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(g_session.last_call_date, "--");
}

// A number beyond its field never ends the session. One the door only carries goes back as the
// BBS wrote it; one it works with is taken at the field's limit with a warning in SPLBAY.ERR, and
// goes back as written unless the door changed it.
TEST_F(DropDoorSys, NumbersBeyondTheirFieldsAreKeptOrClamped) {
  struct Case {
    size_t line;  // from 1
    const char* value;
    std::function<int64_t()> field;
    int64_t taken;
    bool warned;
  } cases[] = {
      {46, "32768", [] { return int64_t{g_session.max_daily_files}; }, 32767, false},
      {16, "-40000", [] { return int64_t{g_session.times_on}; }, -32768, false},
      {49, "&H80000000", [] { return int64_t{g_session.k_downloaded}; }, 2147483647, false},
      {4, "70000", [] { return int64_t{g_session.node}; }, 32767, true},
      {15, "99999999999", [] { return int64_t{g_session.security_level}; }, 2147483647, true},
      {30, "-3000000000", [] { return int64_t{g_session.daily_k_used}; }, -2147483648LL, true},
      {31, "3000000000", [] { return int64_t{g_session.daily_k_limit}; }, 2147483647, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Erased so that each case sees only its own warnings.
    files.files.erase("SPLBAY.ERR");
    std::vector<std::string> lines = ExampleDoorSys();
    lines[c.line - 1] = c.value;
    Read(lines);
    // Each value is clamped to its field's range: 32767 or -32768 for the 16-bit fields and
    // 2147483647 or -2147483648 for the 32-bit ones. The &H value is taken as 2147483647.
    EXPECT_EQ(c.field(), c.taken);
    const std::string log = files.files.count("SPLBAY.ERR") ? files.files["SPLBAY.ERR"] : "";
    if (c.warned) {
      // A warning starts the log with a fixed header carrying the clock's date and time. It then
      // names the line, the value as written and the value taken.
      EXPECT_EQ(log.rfind("RERIV-OVO: WARNING in Line 30  ON 12-10-1993 AT 20:00:00: ", 0), 0u)
          << log;
      EXPECT_NE(log.find("line " + std::to_string(c.line) + ": \"" + c.value +
                         "\" is beyond its field, taken as " + std::to_string(c.taken) + "\r\n"),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log, "");
    }
    g_session.minutes_left = 45;
    WriteDoorSys();
    std::vector<std::string> want = lines;
    want[9] = "JOHN DOE";
    want[16] = "12-09-93";
    want[23] = "3";
    EXPECT_EQ(files.files[kPath], JoinLines(want));
  }
  // The minutes left are the door's own line: taken at the limit, written as they now are.
  std::vector<std::string> lines = ExampleDoorSys();
  lines[18] = "99999";
  Read(lines);
  EXPECT_EQ(g_session.minutes_at_start, 32767);
  // A level the sysop changed goes back as changed.
  lines[14] = "99999999999";
  Read(lines);
  g_session.security_level = 120;
  g_session.minutes_left = 45;
  WriteDoorSys();
  const std::string text = files.files[kPath];
  EXPECT_NE(text.find("\r\n120\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n45\r\nGR\r\n"), std::string::npos);
}

TEST_F(DropDoorSys, WriteErrorsBecomeDoorErrors) {
  Read(ExampleDoorSys());
  // Every write to DOOR.SYS now fails with EACCES. That errno becomes a door error number,
  // reported at its own location.
  files.fail_writes[kPath] = EACCES;
  DoorError e = ErrorOf(WriteDropFile);
  EXPECT_EQ(e.number, ErrorNumberForErrno(EACCES));
  EXPECT_EQ(e.location, 160);
}

}  // namespace
}  // namespace splbay::testing
