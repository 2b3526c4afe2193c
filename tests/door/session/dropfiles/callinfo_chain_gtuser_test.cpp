// CALLINFO.BBS, USERINFO.DAT (with its DOOR.SYS), CHAIN.TXT and GTUSER.BBS.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/door/session/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

// A full CALLINFO.BBS of 36 lines, the last one empty. Later cases change a line by its index,
// which is the line number less one: lines[1] is the speed code and lines[28] the port.
std::vector<std::string> ExampleCallinfo() {
  return {
      "JOHN DOE",
      "3",
      "DALLAS, TX",
      "110",
      "45",
      "COLOR",
      "SECRET",
      "2",
      "5",
      "1195",
      "19:55 12/10/93",
      "A,B,C",
      "2",
      "1024",
      "120",
      "05",
      "214-555-0199",
      "12/09/93 18:20",
      "N",
      "Z",
      "12/01/93",
      "142",
      "23",
      "0",
      "7",
      "31",
      "8 N 1",
      "REMOTE",
      "COM2",
      "04/01/65",
      "38400",
      "ARQ/V42BIS",
      "MNP/ARQ",
      "Y",
      "3",
      "",
  };
}

class DropCallinfo : public DropFileTest {
 protected:
  // Sets the drop-file path in Windows form so that DropFormatOf picks the reader the same way
  // start-up does. The fake file system keeps the file under c/BBS.
  void Read(const std::vector<std::string>& lines) {
    g_session = SessionRecord{};  // each read starts a fresh session
    files.files["c/BBS/CALLINFO.BBS"] = JoinLines(lines);
    g_session.drop_file_path = "C:\\BBS\\CALLINFO.BBS";
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
  // The writer puts its output back at the path it read from, so this is the rewritten file.
  std::string Written() { return files.files["c/BBS/CALLINFO.BBS"]; }
};

TEST_F(DropCallinfo, ReadsEveryUsedLine) {
  Read(ExampleCallinfo());
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "4"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"baud_text", TEXT_OF(g_session.baud_text), "9600"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX"},
      {"security_level", NUMBER_OF(g_session.security_level), "110"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"graphics_text", TEXT_OF(g_session.graphics_text), "COLOR"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"password", TEXT_OF(g_session.password), "SECRET"},
      {"user_record", NUMBER_OF(g_session.user_record), "2"},
      {"minutes_used", NUMBER_OF(g_session.minutes_used), "5"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:55"},
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1195"},
      {"conferences", TEXT_OF(g_session.conferences), "A,B,C"},
      {"files_today", NUMBER_OF(g_session.files_today), "2"},
      {"daily_k_limit", NUMBER_OF(g_session.daily_k_limit), "1024"},
      {"daily_k_used", NUMBER_OF(g_session.daily_k_used), "120"},
      {"home_phone", TEXT_OF(g_session.home_phone), "214-555-0199"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "12-09-93"},
      {"expert_mode", TEXT_OF(g_session.expert_mode), "N"},
      {"protocol", TEXT_OF(g_session.protocol), "Z"},
      {"last_scan_date", TEXT_OF(g_session.last_scan_date), "12/01/93"},
      {"times_on", NUMBER_OF(g_session.times_on), "142"},
      {"page_length", NUMBER_OF(g_session.page_length), "23"},
      {"uploads", NUMBER_OF(g_session.uploads), "7"},
      {"downloads", NUMBER_OF(g_session.downloads), "31"},
      {"com_port_text", TEXT_OF(g_session.com_port_text), "COM2"},
      {"com_port", NUMBER_OF(g_session.com_port), "2"},
      {"local_mode", NUMBER_OF(g_session.local_mode), "0"},
      {"birth_date", TEXT_OF(g_session.birth_date), "04/01/65"},
      {"dte_rate", TEXT_OF(g_session.dte_rate), "38400"},
      {"error_corrected", NUMBER_OF(g_session.error_corrected), "-1"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
  });
}

TEST_F(DropCallinfo, RoundTrip) {
  Read(ExampleCallinfo());
  // Only the level, the minutes left and the minutes used change, so every other line must come
  // back as read.
  g_session.minutes_left = 25;
  g_session.minutes_used = 10;
  g_session.security_level = 120;
  WriteDropFile();
  std::vector<std::string> want = ExampleCallinfo();
  want[3] = "120";
  want[4] = "25";
  want[8] = "10";
  want[15] = "5";  // a carried number goes back as the number it stands for
  EXPECT_EQ(Written(), JoinLines(want));
}

TEST_F(DropCallinfo, SpeedCodes) {
  struct SpeedCase {
    const char* line2;
    const char* baud;
    const char* written;
  };
  const SpeedCase cases[] = {
      {"1", "300", "1"},   {"2", "1200", "2"},    {"0", "2400", "0"}, {"3", "9600", "3"},
      {"4", "19200", "4"}, {"5", "LOCAL", "5"},   {"7", "7", "7"},    {"38400", "38400", "38400"},
      {"", "", ""},        {"9600", "9600", "3"},
  };
  for (const SpeedCase& c : cases) {
    std::vector<std::string> lines = ExampleCallinfo();
    lines[1] = c.line2;
    Read(lines);
    EXPECT_EQ(g_session.baud_text, c.baud) << c.line2;
    // Only the LOCAL code makes the session local; an empty or unknown speed does not.
    EXPECT_EQ(g_session.local_mode, std::string(c.baud) == "LOCAL" ? 1 : 0) << c.line2;
    WriteCallinfoBbs();
    std::string written = Written();
    size_t start = written.find("\r\n") + 2;
    EXPECT_EQ(written.substr(start, written.find("\r\n", start) - start), c.written) << c.line2;
    // The written file has 36 lines for each speed tried.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 36) << c.line2;
  }
}

TEST_F(DropCallinfo, PortNodeAndLocalLines) {
  struct LineCase {
    size_t line;
    const char* text;
    int port;
    int node;
    bool local;
  };
  const LineCase cases[] = {
      {29, "COM3", 3, 3, false}, {29, "COM3:", 3, 3, false}, {29, "COM5", 0, 3, true},
      {29, "", 0, 3, true},      {28, "local", 2, 3, true},  {35, "", 2, 1, false},
      {35, "0", 2, 1, false},    {35, "-2", 2, 1, false},    {35, "4", 2, 4, false},
  };
  for (const LineCase& c : cases) {
    std::vector<std::string> lines = ExampleCallinfo();
    // Table lines count from 1 and the vector from 0.
    lines[c.line - 1] = c.text;
    Read(lines);
    EXPECT_EQ(g_session.com_port, c.port) << c.line << " " << c.text;
    EXPECT_EQ(g_session.node, c.node) << c.line << " " << c.text;
    EXPECT_EQ(g_session.local_mode, c.local ? 1 : 0) << c.line << " " << c.text;
  }
}

TEST_F(DropCallinfo, ShortFileIsWrittenWithAllItsLines) {
  // Only two lines are given, so everything after them reads as empty. The node falls back to 1,
  // error correction to 0, and with no port line the session is local.
  Read({"JOHN DOE", "0"});
  EXPECT_EQ(g_session.node, 1);
  EXPECT_EQ(g_session.error_corrected, 0);
  EXPECT_EQ(g_session.dte_rate, "");
  EXPECT_EQ(g_session.local_mode, 1) << "no port line";
  // The write still puts out all 36 lines.
  WriteCallinfoBbs();
  std::string written = Written();
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 36);
  EXPECT_EQ(written.substr(0, 13), "JOHN DOE\r\n5\r\n") << "the session became local";
}

// ---- USERINFO.DAT with the DOOR.SYS of its directory ----

std::vector<std::string> ExampleUserinfo() {
  return {"JOHN Q. DOE", "14400", "N",    "Y", "Y", "19:50 12/10/93", "0", "44",      "TAPE BBS",
          "3",           " 07",   "NONE", "0", "X", "TAPEFAN",        "N", "1048576", "7340032",
          "  12/01/93"};
}

class DropUserinfo : public DropFileTest {
 protected:
  void SetUp() override {
    // DOOR.SYS is padded with empty lines to 52. Its port line COM0: alone would make the session
    // local, yet local_mode ends at 0 once USERINFO.DAT is read.
    std::vector<std::string> door = {"COM0:", "2400", "8", "3",        "38400",     "Y",
                                     "N",     "Y",    "Y", "JOHN DOE", "DALLAS, TX"};
    door.resize(52);
    door_sys = JoinLines(door);
    files.files["c/BBS/DOOR.SYS"] = door_sys;
    files.files["c/BBS/USERINFO.DAT"] = JoinLines(ExampleUserinfo());
    // What start-up does for USERINFO.DAT: the DOOR.SYS of the directory first.
    g_session.drop_file_path = "C:\\BBS\\DOOR.SYS";
    ReadDoorSys();
    // USERINFO.DAT is read second, so its lines overwrite what DOOR.SYS set, while fields it lacks
    // keep their DOOR.SYS values.
    g_session.drop_file_path = "C:\\BBS\\USERINFO.DAT";
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
  // The DOOR.SYS bytes as installed, kept to show that writing back leaves that file untouched.
  std::string door_sys;
};

TEST_F(DropUserinfo, ItsLinesOverwriteTheDoorSysValues) {
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "8"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN Q. DOE"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"local_mode", NUMBER_OF(g_session.local_mode), "0"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX"},  // only in DOOR.SYS
      {"node", NUMBER_OF(g_session.node), "3"},
      {"ansi_ng_text", TEXT_OF(g_session.ansi_ng_text), "Y"},
      {"error_corrected", NUMBER_OF(g_session.error_corrected), "1"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:50"},
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1190"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "44"},
      {"last_conference", NUMBER_OF(g_session.last_conference), "3"},
      {"alias", TEXT_OF(g_session.alias), "TAPEFAN"},
      {"last_scan_date", TEXT_OF(g_session.last_scan_date), "12/01/93"},
  });
}

TEST_F(DropUserinfo, RoundTripWithAndWithoutGoodbye) {
  g_session.minutes_left = 30;
  std::vector<std::string> want = ExampleUserinfo();
  want[7] = "30";
  want[10] = "7";
  want[18] = "12/01/93";
  for (int goodbye : {0, 1}) {
    g_session.logoff_requested = static_cast<int16_t>(goodbye);
    WriteDropFile();
    want[15] = goodbye ? "Y" : "N";
    EXPECT_EQ(files.files["c/BBS/USERINFO.DAT"], JoinLines(want)) << "goodbye " << goodbye;
    EXPECT_EQ(files.files["c/BBS/DOOR.SYS"], door_sys) << "DOOR.SYS is only read";
  }
}

// ---- CHAIN.TXT ----

std::vector<std::string> ExampleChain() {
  return {"1",
          "TAPEFAN",
          "JOHN DOE",
          "",
          "28",
          "M",
          "1234.00",
          "12/09/93",
          "80",
          "25",
          "110",
          "0",
          "0",
          "1",
          "1",
          "2699.50",
          "C:\\WWIV\\GFILES\\",
          "C:\\WWIV\\DATA\\",
          "NET.LOG",
          "14400",
          "2",
          "TAPE BBS",
          "ROBERT SYSOP",
          "71700",
          "300",
          "2048",
          "7",
          "8192",
          "31",
          "8N1"};
}

class DropChainTxt : public DropFileTest {
 protected:
  void Read(const std::vector<std::string>& lines) {
    g_session = SessionRecord{};  // each read starts a fresh session
    files.files["c/WWIV/CHAIN.TXT"] = JoinLines(lines);
    g_session.drop_file_path = "C:\\WWIV\\CHAIN.TXT";
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
};

TEST_F(DropChainTxt, ReadsTheLinesItUses) {
  Read(ExampleChain());
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "5"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"first_name", TEXT_OF(g_session.first_name), "JOHN"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "12/09/93"},
      {"security_level", NUMBER_OF(g_session.security_level), "110"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},  // 2700 s
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"com_port", NUMBER_OF(g_session.com_port), "2"},
      {"minutes_used", NUMBER_OF(g_session.minutes_used), "5"},
      {"uploads", NUMBER_OF(g_session.uploads), "7"},
      {"downloads", NUMBER_OF(g_session.downloads), "31"},
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
      {"node", NUMBER_OF(g_session.node), "1"},
      {"times_on", NUMBER_OF(g_session.times_on), "0"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:55"},  // 71700 s after midnight
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1195"},
  });
}

TEST_F(DropChainTxt, EdgeLines) {
  std::vector<std::string> lines = ExampleChain();
  // Colour off, 3599 s left, a speed that is not a plain number, and a logon that is not a number.
  lines[13] = "0";
  lines[15] = "3599";
  lines[19] = "64KB";
  lines[23] = "abc";
  Read(lines);
  EXPECT_EQ(g_session.colour, 0);
  // 3599 s gives 59 because the part minute is dropped, whereas 2699.50 counted as a full 2700 s.
  EXPECT_EQ(g_session.minutes_at_start, 59);
  // A speed line of 64KB leaves the session local.
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(g_session.logon_time, "20:00") << "no usable logon: now";
  // An empty logon, one of a whole day (86400 s) and a negative one each fall back to the clock:
  // minute 1200, that is 20 × 60.
  for (const char* logon : {"", "86400", "-5"}) {
    lines[23] = logon;
    Read(lines);
    EXPECT_EQ(g_session.logon_minute, 1200) << logon;
  }
  // 3661 s is 1 h 1 min 1 s, shown as 01:01.
  lines[23] = "3661";
  Read(lines);
  EXPECT_EQ(g_session.logon_time, "01:01");
  lines[15] = "2000000";  // 33333 minutes do not fit the field: taken at its limit, with a warning
  Read(lines);
  EXPECT_EQ(g_session.minutes_at_start, 32767);
  EXPECT_NE(files.files["SPLBAY.ERR"].find("WARNING in Line 130 "), std::string::npos)
      << files.files["SPLBAY.ERR"];
}

// ---- GTUSER.BBS ----

class DropGtuser : public DropFileTest {
 protected:
  // GTUSER.BBS is one line of items separated by blanks, stored here with its CRLF.
  void Read(const std::string& line) {
    g_session = SessionRecord{};  // each read starts a fresh session
    files.files["c/GT/GTUSER.BBS"] = line + "\r\n";
    g_session.drop_file_path = "C:\\GT\\GTUSER.BBS";
    ReadDropFile(DropFormatOf(g_session.drop_file_path));
  }
};

TEST_F(DropGtuser, ReadsTheItemsOfItsLine) {
  // The clock reads 20:05, ten minutes after the 19:55 logon given on the line.
  clock.Set(20, 5);
  Read("B JOHN DOE 5 38400,14400 ANSI 12-09-93 60 45 19:55");
  // The items come in order: security code, first and last name, a number, the DTE and caller
  // speeds joined by a comma, the emulation, the last call date, two minute limits and the logon
  // time. minutes_at_start is the smaller limit, 45, less the 10 minutes since logon.
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "9"},
      {"security_level", NUMBER_OF(g_session.security_level), "51"},
      {"first_name", TEXT_OF(g_session.first_name), "JOHN"},
      {"last_name", TEXT_OF(g_session.last_name), "DOE"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"dte_rate", TEXT_OF(g_session.dte_rate), "38400"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "12-09-93"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:55"},
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1195"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "35"},  // 45 less 10 used
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
      {"times_on", NUMBER_OF(g_session.times_on), "0"},
  });
}

TEST_F(DropGtuser, SecurityCodes) {
  // Digits count down from 62 for '0', A to Z from 52, a to z from 26, and any other character
  // gives 63. So B is 51 and z is 1.
  const std::pair<char, int> codes[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'B', 51}, {'Z', 27},
                                        {'a', 26}, {'z', 1},  {'%', 63}, {'~', 63}};
  for (auto [code, level] : codes) {
    Read(std::string(1, code) + " JOHN DOE 5 2400 TTY 12-09-93 60 45 19:55");
    EXPECT_EQ(g_session.security_level, level) << code;
    // The emulation TTY leaves colour off.
    EXPECT_EQ(g_session.colour, 0);
  }
}

TEST_F(DropGtuser, LocalCallerAndBlankLastName) {
  // A semicolon as last name stands for none: the last name becomes one blank, and the caller name
  // is the first name, a blank and that blank. The fixture clock's 20:00 is five minutes after
  // 19:55, so the smaller limit 120 gives 115.
  Read("A SYSOP ; 1 LOCAL ANSI 12-09-93 999 120 19:55");
  EXPECT_EQ(g_session.last_name, " ");
  EXPECT_EQ(g_session.caller_name, "SYSOP  ");
  EXPECT_EQ(g_session.baud_text, "LOCAL");
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(g_session.minutes_at_start, 115) << "the smaller limit, less 5 minutes on";
}

TEST_F(DropGtuser, TooFewItemsIsAnError) {
  // A line missing its last two items, an empty line and a line with no blanks each fail the same
  // way.
  for (const char* line : {"B JOHN DOE 5 2400 ANSI 12-09-93 60", "", "BJOHN"}) {
    files.files["c/GT/GTUSER.BBS"] = std::string(line) + "\r\n";
    g_session.drop_file_path = "C:\\GT\\GTUSER.BBS";
    // Calls the reader directly and takes the DoorError it raises.
    DoorError e = ErrorOf(ReadGtuserBbs);
    EXPECT_EQ(e.number, 5) << line;
    EXPECT_EQ(e.location, 45) << line;
  }
}

// ---- formats the BBS takes nothing back from ----

TEST_F(DropChainTxt, NotWrittenBack) {
  Read(ExampleChain());
  std::string before = files.files["c/WWIV/CHAIN.TXT"];
  g_session.minutes_left = 1;
  g_session.logoff_requested = 1;
  WriteDropFile();
  EXPECT_EQ(files.files["c/WWIV/CHAIN.TXT"], before);
  // No other file appears in the fake file system, so nothing else was written, SPLBAY.ERR
  // included.
  EXPECT_EQ(files.files.size(), 1u);
}

TEST_F(DropGtuser, NotWrittenBack) {
  Read("B JOHN DOE 5 2400 ANSI 12-09-93 60 45 19:55");
  std::string before = files.files["c/GT/GTUSER.BBS"];
  g_session.minutes_left = 1;
  // Even with the minutes left changed, GTUSER.BBS goes back untouched.
  WriteDropFile();
  EXPECT_EQ(files.files["c/GT/GTUSER.BBS"], before);
  EXPECT_EQ(files.files.size(), 1u);
}

}  // namespace
}  // namespace splbay::testing
