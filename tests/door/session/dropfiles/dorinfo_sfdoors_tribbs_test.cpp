// DORINFOx.DEF, SFDOORS.DAT and TRIBBS.SYS, and the write-back without a known drop file.
#include <string>
#include <vector>

#include "door/console/local_screen.h"
#include "tests/door/session/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

// ---- DORINFOx.DEF ----

std::vector<std::string> ExampleDorinfo() {
  return {"TAPE BBS", "ROBERT", "SYSOP", "COM2",       "14400 BAUD,N,8,1",
          "0",        "JOHN",   "DOE",   "DALLAS, TX", "1",
          "110",      "45",     "3"};
}

// Each read stores the text under host_path, a slash path in the folder "c", while the session
// gets the DOS path under C:. The fixture maps drive C: to that folder, so both name one file.
class DropDorinfo : public DropFileTest {
 protected:
  // Every call replaces the session and the file text, then picks the reader from the file name
  // alone through DropFormatOf. So one test can read several variants in a row without state from
  // the last read leaking in.
  void Read(const std::vector<std::string>& lines, const std::string& name = "DORINFO1.DEF") {
    g_session = SessionRecord{};  // each read starts a fresh session
    host_path = "c/RBBS/" + name;
    files.files[host_path] = JoinLines(lines);
    g_session.drop_file_path = "C:\\RBBS\\" + name;
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
  // Kept after Read so a test can look up what WriteDropFile or WriteDorinfoDef left in the same
  // file.
  std::string host_path;
};

// The clock is set before the read because the logon time comes from it. 19:55 gives "19:55" and
// logon_minute 19*60+55 = 1195. The graphics line "1" becomes colour -1, and caller_name joins the
// first and last name lines with one blank. times_on and last_call_date are not lines of the file
// and come out as 1 and "01-01-80".
TEST_F(DropDorinfo, ReadsEveryLine) {
  clock.Set(19, 55);
  Read(ExampleDorinfo(), "DORINFO3.DEF");
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "6"},
      {"drop_bbs_name", TEXT_OF(g_session.drop_bbs_name), "TAPE BBS"},
      {"bbs_sysop_first_name", TEXT_OF(g_session.bbs_sysop_first_name), "ROBERT"},
      {"bbs_sysop_last_name", TEXT_OF(g_session.bbs_sysop_last_name), "SYSOP"},
      {"com_port_text", TEXT_OF(g_session.com_port_text), "COM2"},
      {"com_port", NUMBER_OF(g_session.com_port), "2"},
      {"baud_spec", TEXT_OF(g_session.baud_spec), "14400 BAUD,N,8,1"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"dte_rate", TEXT_OF(g_session.dte_rate), "14400"},
      {"local_mode", NUMBER_OF(g_session.local_mode), "0"},
      {"record_locking", TEXT_OF(g_session.record_locking), "0"},
      {"first_name", TEXT_OF(g_session.first_name), "JOHN"},
      {"last_name", TEXT_OF(g_session.last_name), "DOE"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX"},
      {"graphics_text", TEXT_OF(g_session.graphics_text), "1"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"security_level", NUMBER_OF(g_session.security_level), "110"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"optional_last_line", TEXT_OF(g_session.optional_last_line), "3"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:55"},
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1195"},
      {"times_on", NUMBER_OF(g_session.times_on), "1"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "01-01-80"},
  });
}

// The BBS name is read with its outer blanks and still goes back as "TAPE BBS". Only the security
// and minutes lines change, and the minutes line is written from minutes_left, not from the 45
// that was read.
TEST_F(DropDorinfo, RoundTrip) {
  std::vector<std::string> lines = ExampleDorinfo();
  lines[0] = "  TAPE BBS  ";
  Read(lines);
  g_session.minutes_left = 25;
  g_session.security_level = 100;
  WriteDropFile();
  std::vector<std::string> want = ExampleDorinfo();
  want[10] = " 100";  // numbers go back with their sign position
  want[11] = " 25";
  EXPECT_EQ(files.files[host_path], JoinLines(want));

  lines.resize(12);  // no thirteenth line: none is written
  Read(lines);
  g_session.minutes_left = 25;
  g_session.security_level = 100;
  WriteDropFile();
  want.resize(12);
  EXPECT_EQ(files.files[host_path], JoinLines(want));
}

// The node comes from the digit after "DORINFO" in the file name, and 1 to 9 are taken as they
// stand. A missing digit, "0" or a letter gives node 1, even though the last line of the example
// says "3".
TEST_F(DropDorinfo, NodeFromTheFileName) {
  const std::pair<const char*, int> names[] = {{"DORINFO1.DEF", 1}, {"DORINFO3.DEF", 3},
                                               {"DORINFO9.DEF", 9}, {"DORINFO.DEF", 1},
                                               {"DORINFO0.DEF", 1}, {"DORINFOA.DEF", 1}};
  for (auto [name, node] : names) {
    Read(ExampleDorinfo(), name);
    EXPECT_EQ(g_session.node, node) << name;
  }
}

// Each case reads the example with new port and speed lines. It then writes with WriteDorinfoDef
// directly and compares the whole file. The port line always goes back exactly as read.
TEST_F(DropDorinfo, PortAndSpeedLines) {
  struct PortCase {
    const char* line4;
    const char* line5;
    int port;
    const char* baud;
    const char* written4;
  };
  // "COM0" and "COM9" both end on port 1, but only "COM0" also turns the speed into LOCAL. A speed
  // line of "0" gives LOCAL as well, while "2400" with no blank gives an empty speed.
  const PortCase cases[] = {
      {"COM0", "14400 BAUD,N,8,1", 1, "LOCAL", "COM0"},
      {"COM9", "14400 BAUD,N,8,1", 1, "14400", "COM9"},
      {"COM4", "2400", 4, "", "COM4"},  // no blank in the speed line: no speed at all
      {"COM0", "0", 1, "LOCAL", "COM0"},
  };
  for (const PortCase& c : cases) {
    std::vector<std::string> lines = ExampleDorinfo();
    lines[3] = c.line4;
    lines[4] = c.line5;
    Read(lines);
    EXPECT_EQ(g_session.com_port, c.port) << c.line4;
    EXPECT_EQ(g_session.baud_text, c.baud) << c.line4;
    // local_mode is 1 exactly in the cases whose speed text became LOCAL, and 0 otherwise.
    EXPECT_EQ(g_session.local_mode, std::string(c.baud) == "LOCAL" ? 1 : 0) << c.line4;
    WriteDorinfoDef();
    std::vector<std::string> written = lines;
    written[3] = c.written4;
    // Numbers go back with a blank in front for the sign. minutes_left is never set after this
    // read, so the minutes line goes back as " 0" instead of the 45 that was read.
    written[10] = " 110";
    written[11] = " 0";
    EXPECT_EQ(files.files[host_path], JoinLines(written)) << c.line4;
  }
}

// ---- SFDOORS.DAT ----

std::vector<std::string> ExampleSfdoors() {
  return {"2",
          "JOHN DOE",
          "SECRET",
          "JOHN",
          "14400",
          "2",
          "45",
          "1200",
          "C:\\SF\\",
          "TRUE",
          "110",
          "7",
          "31",
          "60",
          "71700",
          "71400",
          "FALSE",
          "FALSE",
          "FALSE",
          "FALSE",
          "TRUE",
          "TRUE",
          "",
          "3",
          "0",
          "2",
          "1024",
          "120",
          "2048",
          "8192",
          "214-555-0199",
          "DALLAS, TX",
          "Y"};
}

class DropSfdoors : public DropFileTest {
 protected:
  void Read(const std::vector<std::string>& lines) {
    g_session = SessionRecord{};  // each read starts a fresh session
    files.files["c/SF/SFDOORS.DAT"] = JoinLines(lines);
    g_session.drop_file_path = "C:\\SF\\SFDOORS.DAT";
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
};

// logon_time comes from the seconds line (19:55), while logon_minute comes from the clock at
// 19:56. last_call_date takes the fixture's date, 1993-12-10, as "12-10-93", where DORINFO gave
// "01-01-80". "TRUE" on the graphics line sets both ansi and colour to -1.
TEST_F(DropSfdoors, ReadsEveryUsedLine) {
  clock.Set(19, 56);
  Read(ExampleSfdoors());
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "7"},
      {"user_record", NUMBER_OF(g_session.user_record), "2"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"password", TEXT_OF(g_session.password), "SECRET"},
      {"first_name", TEXT_OF(g_session.first_name), "JOHN"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"com_port", NUMBER_OF(g_session.com_port), "2"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"ansi", NUMBER_OF(g_session.ansi), "-1"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"security_level", NUMBER_OF(g_session.security_level), "110"},
      {"uploads", NUMBER_OF(g_session.uploads), "7"},
      {"downloads", NUMBER_OF(g_session.downloads), "31"},
      {"minutes_allowed_today", NUMBER_OF(g_session.minutes_allowed_today), "60"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:55"},
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1196"},  // the minute the door read it
      {"error_corrected", NUMBER_OF(g_session.error_corrected), "1"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"files_today", NUMBER_OF(g_session.files_today), "2"},
      {"daily_k_limit", NUMBER_OF(g_session.daily_k_limit), "1024"},
      {"daily_k_used", NUMBER_OF(g_session.daily_k_used), "120"},
      {"k_uploaded", NUMBER_OF(g_session.k_uploaded), "2048"},
      {"k_downloaded", NUMBER_OF(g_session.k_downloaded), "8192"},
      {"home_phone", TEXT_OF(g_session.home_phone), "214-555-0199"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX"},
      {"optional_last_line", TEXT_OF(g_session.optional_last_line), "Y"},
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "12-10-93"},
      {"times_on", NUMBER_OF(g_session.times_on), "1"},
  });
}

// Only the minutes and security lines change, and here numbers go back with no sign blank, unlike
// DORINFO.
TEST_F(DropSfdoors, RoundTrip) {
  Read(ExampleSfdoors());
  g_session.minutes_left = 25;
  g_session.security_level = 120;
  WriteDropFile();
  std::vector<std::string> want = ExampleSfdoors();
  want[6] = "25";
  want[10] = "120";
  EXPECT_EQ(files.files["c/SF/SFDOORS.DAT"], JoinLines(want));
}

// A speed of "0" means local, and lower-case "false" clears ansi. 36300 seconds is 10 hours plus
// 300 seconds, shown as "10:5" with the minutes unpadded. "no" on the error-correction line clears
// it and goes back as "FALSE". With the optional last line cut off, the write keeps 32 lines, and
// the graphics and seconds lines are echoed as read.
TEST_F(DropSfdoors, EdgeLines) {
  std::vector<std::string> lines = ExampleSfdoors();
  lines[4] = "0";
  lines[9] = "false";
  lines[14] = "36300";
  lines[20] = "no";
  lines.resize(32);
  Read(lines);
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(g_session.ansi, 0);
  EXPECT_EQ(g_session.logon_time, "10:5");
  EXPECT_EQ(g_session.error_corrected, 0);
  WriteSfdoorsDat();
  std::vector<std::string> want = lines;
  want[6] = "0";
  want[20] = "FALSE";
  EXPECT_EQ(files.files["c/SF/SFDOORS.DAT"], JoinLines(want))
      << "32 lines, speed 0, seconds as read";

  // A second read with a real speed shows that the speed line written after the first name follows
  // the value just read.
  lines[4] = "19200";
  Read(lines);
  WriteSfdoorsDat();
  EXPECT_NE(files.files["c/SF/SFDOORS.DAT"].find("\r\nJOHN\r\n19200\r\n"), std::string::npos);
}

// ---- TRIBBS.SYS ----

std::vector<std::string> ExampleTribbs() {
  // Eighteen lines. Some have blanks around them (" N ", "DALLAS, TX  ", " ROBERT SYSOP ") to show
  // which fields the reader trims and which it keeps as read.
  return {"2", "JOHN DOE", "SECRET",        "110",          " N ",
          "Y", "45",       "214-555-0199",  "DALLAS, TX  ", "04/01/65",
          "3", "2",        "14400",         "38400",        "Y",
          "Y", "TAPE BBS", " ROBERT SYSOP "};
}

// The configured sysop names are set before each read, so a test can see whether the file's sysop
// line replaced them.
class DropTribbs : public DropFileTest {
 protected:
  void Read(const std::vector<std::string>& lines) {
    g_session = SessionRecord{};  // each read starts a fresh session
    files.files["c/TRI/TRIBBS.SYS"] = JoinLines(lines);
    g_session.drop_file_path = "C:\\TRI\\TRIBBS.SYS";
    g_session.sysop_name = "CONFIG SYSOP";
    g_session.sysop_first_name = "CONFIG";
    g_session.sysop_last_name = "SYSOP";
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
};

// The city keeps its trailing blanks, but the expert-mode and sysop lines are trimmed. The sysop
// line is then split at its blank into first and last names. With no clock setting here,
// logon_time is the fixture's 20:00.
TEST_F(DropTribbs, ReadsEveryLineUntrimmed) {
  Read(ExampleTribbs());
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "10"},
      {"user_record", NUMBER_OF(g_session.user_record), "2"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"first_name", TEXT_OF(g_session.first_name), "JOHN"},
      {"password", TEXT_OF(g_session.password), "SECRET"},
      {"security_level", NUMBER_OF(g_session.security_level), "110"},
      {"expert_mode", TEXT_OF(g_session.expert_mode), "N"},
      {"ansi", NUMBER_OF(g_session.ansi), "-1"},
      {"colour", NUMBER_OF(g_session.colour), "0"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"home_phone", TEXT_OF(g_session.home_phone), "214-555-0199"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX  "},
      {"birth_date", TEXT_OF(g_session.birth_date), "04/01/65"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"com_port", NUMBER_OF(g_session.com_port), "2"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"dte_rate", TEXT_OF(g_session.dte_rate), "38400"},
      {"error_corrected", NUMBER_OF(g_session.error_corrected), "-1"},
      {"drop_bbs_name", TEXT_OF(g_session.drop_bbs_name), "TAPE BBS"},
      {"sysop_name", TEXT_OF(g_session.sysop_name), "ROBERT SYSOP"},
      {"sysop_first_name", TEXT_OF(g_session.sysop_first_name), "ROBERT"},
      {"sysop_last_name", TEXT_OF(g_session.sysop_last_name), "SYSOP"},
      {"times_on", NUMBER_OF(g_session.times_on), "1"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "01-01-80"},
      {"logon_time", TEXT_OF(g_session.logon_time), "20:00"},
  });
}

// Beyond the changed minutes and security, the trimmed expert mode and sysop name are what go
// back. error_corrected 0 goes back as "N" on the line that was "Y".
TEST_F(DropTribbs, RoundTrip) {
  Read(ExampleTribbs());
  g_session.minutes_left = 25;
  g_session.security_level = 120;
  g_session.error_corrected = 0;
  WriteDropFile();
  std::vector<std::string> want = ExampleTribbs();
  want[3] = "120";
  want[4] = "N";
  want[6] = "25";
  want[15] = "N";
  want[17] = "ROBERT SYSOP";
  EXPECT_EQ(files.files["c/TRI/TRIBBS.SYS"], JoinLines(want));
}

// A caller name that starts with a blank leaves first_name empty, and the write keeps that leading
// blank. Speeds of "0" read as LOCAL and set local_mode, yet they are written back as "0" between
// the port line "2" and the next "Y". A one-word sysop name replaces only sysop_name.
TEST_F(DropTribbs, LocalSpeedsAndNames) {
  std::vector<std::string> lines = ExampleTribbs();
  lines[1] = " JOHN DOE";
  lines[12] = "0";
  lines[13] = "0";
  lines[17] = "ROBERT";
  Read(lines);
  EXPECT_EQ(g_session.first_name, "");
  EXPECT_EQ(g_session.baud_text, "LOCAL");
  EXPECT_EQ(g_session.dte_rate, "LOCAL");
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(g_session.sysop_name, "ROBERT");
  EXPECT_EQ(g_session.sysop_first_name, "CONFIG") << "one word keeps the configured names";
  EXPECT_EQ(g_session.sysop_last_name, "SYSOP");
  WriteTribbsSys();
  std::string written = files.files["c/TRI/TRIBBS.SYS"];
  EXPECT_NE(written.find("\r\n JOHN DOE\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n2\r\n0\r\n0\r\nY\r\n"), std::string::npos);
}

// ---- no drop file known at exit ----

TEST_F(DropFileTest, WriteBackWithoutAReaderShowsTheErrorAndGoesOn) {
  // With no format known, the write-back writes no file. It shows the write error on the local
  // screen and still returns, after the clock has slept 4.
  g_session.drop_kind = DropFormat::kNone;
  WriteDropFile();
  EXPECT_EQ(LocalRowText(20).substr(19, 27), "Error writing System File!!");
  EXPECT_NE(LocalRowText(8).find('#'), std::string::npos) << "the big ERROR! banner";
  EXPECT_EQ(clock.slept, 4);
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace splbay::testing
