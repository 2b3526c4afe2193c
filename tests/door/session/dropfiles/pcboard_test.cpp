// PCBOARD.SYS and USERS.SYS with PCBOARD.DAT, the PCBoard users file and the caller log.
#include <cerrno>
#include <string>
#include <vector>

#include "door/console/local_screen.h"
#include "door/io/door_title.h"
#include "door/platform/exit_code.h"
#include "tests/door/session/dropfiles/drop_fixture.h"

namespace splbay::testing {
namespace {

// The tests pair a DOS path such as C:\PCB\PCBOARD.SYS with a store key under c/ such as
// c/PCB/PCBOARD.SYS; these three keys are the ones the write-back checks read.
const char kUsersPath[] = "c/PCB/USERS";
const char kPcboardSysPath[] = "c/PCB/PCBOARD.SYS";
const char kUsersSysPath[] = "c/PCB/USERS.SYS";

// A node record the way PCBoard 14.5 leaves it for a door: caller JOHN DOE on node 3, COM2.
std::string ExamplePcboardSys() {
  // The record is 128 bytes, and every byte not set below keeps the filler pattern, so a
  // write-back that touches a field it should leave alone shows as a byte mismatch.
  std::string r = Patterned(128, 1);
  PutAt(r, 0, "-1");  // display
  PutAt(r, 2, " 0");  // printer
  PutAt(r, 4, "-1");  // page bell
  PutAt(r, 6, " 0");  // caller alarm
  PutAt(r, 8, " ");   // sysop flag
  PutAt(r, 9, "-1");  // error corrected
  PutAt(r, 11, "Y");
  PutAt(r, 12, "U");
  PutAt(r, 13, "38400");
  PutAt(r, 18, "14400");
  // User record number 2; it selects the second 400-byte record of the users file.
  PutAt(r, 23, Le16(2));
  PutAt(r, 25, Padded("JOHN", 15));
  PutAt(r, 40, Padded("SECRET", 12));
  // Logon time in minutes after midnight: 19 * 60 + 55 = 1195, the logon_minute the read test
  // expects, with the text form at offset 56.
  PutAt(r, 52, Le16(19 * 60 + 55));
  PutAt(r, 54, Le16(5));
  PutAt(r, 56, "19:55");
  PutAt(r, 61, Le16(60));
  // Read back as download_bytes_allowed 40960, that is 40 * 1024.
  PutAt(r, 63, Le16(40));
  PutAt(r, 65, "\x03");
  PutAt(r, 80, " FR ");
  PutAt(r, 84, Padded("JOHN DOE", 25));
  // Minutes at start, 45; the write-back stores minutes_left in this slot, so a round trip with
  // minutes_left 30 expects Le16(30) here.
  PutAt(r, 109, Le16(45));
  PutAt(r, 111, "\x03");
  PutAt(r, 125, "2");
  return r;
}

std::string ExampleUsersRecord() {
  // A 400-byte users record; the fixture places it second in the users file, between two records
  // with other filler.
  std::string u = Patterned(400, 2);
  PutAt(u, 0, Padded("JOHN DOE", 25));
  PutAt(u, 25, Padded("DALLAS, TX", 24));
  PutAt(u, 61, Padded("214-555-0101", 13));
  PutAt(u, 74, Padded("214-555-0199", 13));
  // Last call date as YYMMDD text, which the session holds as 12-09-93; six blanks read as -- and
  // go back blank.
  PutAt(u, 87, "931209");
  PutAt(u, 98, "N");
  PutAt(u, 99, "Z");
  PutAt(u, 101, "931201");
  PutAt(u, 107, "\x14");  // security 20
  PutAt(u, 108, Le16(142));
  PutAt(u, 110, "\x17");  // 23 lines
  PutAt(u, 111, Le16(7));
  PutAt(u, 113, Le16(31));
  PutAt(u, 123, Padded("Likes old tapes", 30));
  PutAt(u, 185, "951231");
  return u;
}

std::string ExampleUsersSys() {
  // A 258-byte record whose text fields are NUL-padded; the reader drops the NULs from the
  // password but keeps them in the phone numbers.
  std::string s = Patterned(258, 3);
  // Byte 39 starts at 0, and the write-back sets it to 1.
  PutAt(s, 39, std::string(1, '\0'));
  PutAt(s, 40, Padded("JOHN DOE", 26, '\0'));
  PutAt(s, 66, Padded("DALLAS, TX", 25, '\0'));
  PutAt(s, 91, Padded("SECRET", 13, '\0'));
  PutAt(s, 104, Padded("214-555-0101", 14, '\0'));
  PutAt(s, 118, Padded("214-555-0199", 14, '\0'));
  // Last call date as a day number: 34311 is one less than 34312, which the day-number test gives
  // for 10 Dec 1993, so it reads as 12-09-93; a goodbye replaces it with today's number.
  PutAt(s, 132, Le16(34311));
  PutAt(s, 134, Padded("19:55", 6, '\0'));
  PutAt(s, 140, "\x01");
  PutAt(s, 141, "Z");
  // A security level of 110 here wins over the users file's byte of 20 when this kind is read.
  PutAt(s, 145, Le16(110));
  PutAt(s, 147, Le16(142));
  PutAt(s, 149, "\x17");
  PutAt(s, 150, Le16(7));
  PutAt(s, 152, Le16(31));
  PutAt(s, 154, Le32(40960));
  PutAt(s, 158, Padded("Likes old tapes", 31, '\0'));
  // Minutes used earlier today; a write adds the sysop adjustment, and a goodbye also adds the
  // minutes used.
  PutAt(s, 220, Le16(20));
  PutAt(s, 222, Le16(0));
  PutAt(s, 226, Le16(3));
  PutAt(s, 228, Le32(7340032));
  PutAt(s, 232, Le32(1048576));
  PutAt(s, 236, std::string(1, '\0'));
  PutAt(s, 250, Le32(12));
  PutAt(s, 254, Le32(5));
  return s;
}

std::string PcboardDat(const std::string& users, const std::string& caller_log) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 119; ++n) lines.push_back("line " + std::to_string(n));
  lines[0] = "*** PCBoard Version 14.5 data file ***";
  lines[28] = users;
  lines[29] = caller_log;
  return JoinLines(lines);
}

class DropPcboardSys : public DropFileTest {
 protected:
  // SetUp is also called again inside a test to restore these files after a case has broken one.
  void SetUp() override {
    files.files[kPcboardSysPath] = ExamplePcboardSys();
    files.files["c/PCB/PCBOARD.DAT"] = PcboardDat("C:\\PCB\\USERS", "C:\\PCB\\CALLER");
    // User record 2 starts at (2 - 1) * 400 = 400, which UsersRecord2 and the offsets 400 + n in
    // the tests rely on.
    files.files[kUsersPath] = Patterned(400, 9) + ExampleUsersRecord() + Patterned(400, 11);
    // This path decides both the reader, through DropFormatOf, and the directory where PCBOARD.DAT
    // is looked for.
    g_session.drop_file_path = "C:\\PCB\\PCBOARD.SYS";
    g_door_title = "Spool Bay 4.3-CMS";
  }
  std::string UsersRecord2() { return files.files[kUsersPath].substr(400, 400); }
};

TEST_F(DropPcboardSys, ReadsNodeRecordAndUsersRecord) {
  ReadDropFile(DropFormat::kPcboardSys);
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "1"},
      {"screen_display", NUMBER_OF(g_session.screen_display), "-1"},
      {"printer", NUMBER_OF(g_session.printer), "0"},
      {"page_bell", NUMBER_OF(g_session.page_bell), "-1"},
      {"caller_alarm", NUMBER_OF(g_session.caller_alarm), "0"},
      {"sysop_flag", TEXT_OF(g_session.sysop_flag), ""},
      {"error_corrected", NUMBER_OF(g_session.error_corrected), "1"},
      {"graphics_text", TEXT_OF(g_session.graphics_text), "Y"},
      {"colour", NUMBER_OF(g_session.colour), "-1"},
      {"node_chat", TEXT_OF(g_session.node_chat), "U"},
      {"dte_rate", TEXT_OF(g_session.dte_rate), "38400"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"user_record", NUMBER_OF(g_session.user_record), "2"},
      {"first_name", TEXT_OF(g_session.first_name), "JOHN"},
      {"password", TEXT_OF(g_session.password), "SECRET"},
      {"logon_minute", NUMBER_OF(g_session.logon_minute), "1195"},
      {"minutes_used", NUMBER_OF(g_session.minutes_used), "5"},
      {"logon_time", TEXT_OF(g_session.logon_time), "19:55"},
      {"minutes_allowed_today", NUMBER_OF(g_session.minutes_allowed_today), "60"},
      {"download_bytes_allowed", NUMBER_OF(g_session.download_bytes_allowed), "40960"},
      {"conference", TEXT_OF(g_session.conference), "\x03"},
      {"language", TEXT_OF(g_session.language), " FR "},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"com_port", NUMBER_OF(g_session.com_port), "2"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX"},
      {"data_phone", TEXT_OF(g_session.data_phone), "214-555-0101"},
      {"home_phone", TEXT_OF(g_session.home_phone), "214-555-0199"},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "12-09-93"},
      {"expert_mode", TEXT_OF(g_session.expert_mode), "N"},
      {"protocol", TEXT_OF(g_session.protocol), "Z"},
      {"last_scan_date", TEXT_OF(g_session.last_scan_date), "931201"},
      {"security_level", NUMBER_OF(g_session.security_level), "20"},
      {"times_on", NUMBER_OF(g_session.times_on), "142"},
      {"page_length", NUMBER_OF(g_session.page_length), "23"},
      {"uploads", NUMBER_OF(g_session.uploads), "7"},
      {"downloads", NUMBER_OF(g_session.downloads), "31"},
      {"comment", TEXT_OF(g_session.comment), "Likes old tapes"},
      {"expiration_date", TEXT_OF(g_session.expiration_date), "951231"},
  });
  // The paths are kept as written in the data file, in DOS form.
  EXPECT_EQ(g_drop_records.users_file_path, "C:\\PCB\\USERS");
  EXPECT_EQ(g_drop_records.caller_log_path, "C:\\PCB\\CALLER");
}

TEST_F(DropPcboardSys, RoundTripChangesOnlyWhatTheSessionChanged) {
  const std::string users_before = files.files[kUsersPath];
  ReadDropFile(DropFormatOf(g_session.drop_file_path));
  g_session.minutes_left = 30;
  g_session.minutes_used = 15;
  g_session.security_level = 25;
  g_session.sysop_flag = "X";
  g_session.printer = -1;
  g_session.logoff_requested = 0;
  // No goodbye is requested, so only the node record and the users record are rewritten.
  WriteDropFile();

  std::string want = ExamplePcboardSys();
  PutAt(want, 2, "-1");
  PutAt(want, 8, "X");
  PutAt(want, 54, Le16(15));
  PutAt(want, 80, "FR  ");  // the language goes back trimmed
  PutAt(want, 109, Le16(30));
  EXPECT_EQ(files.files[kPcboardSysPath], want);

  std::string want_users = users_before;
  // Security level 25 goes to byte 107 of record 2, at offset 400 + 107 of the file.
  want_users[400 + 107] = 25;
  EXPECT_EQ(files.files[kUsersPath], want_users) << "only the level byte of record 2 changes";
  EXPECT_EQ(files.files.count("c/PCB/CALLER3"), 0u) << "no caller log without goodbye";
}

TEST_F(DropPcboardSys, OddValuesGoBackInTheirFieldShape) {
  std::string r = ExamplePcboardSys();
  // An unknown graphics value reads as colour 0 and is written back as N.
  PutAt(r, 11, "7");      // graphics neither Y nor N
  PutAt(r, 18, "Local");  // connect speed of a console caller
  files.files[kPcboardSysPath] = r;
  std::string u = ExampleUsersRecord();
  PutAt(u, 87, "      ");  // never called before
  // With only two records, the user record is still number 2.
  files.files[kUsersPath] = Patterned(400, 9) + u;
  ReadDropFile(DropFormatOf(g_session.drop_file_path));
  EXPECT_EQ(g_session.baud_text, "LOCAL");
  EXPECT_EQ(g_session.local_mode, 1);
  EXPECT_EQ(g_session.colour, 0);
  EXPECT_EQ(g_session.last_call_date, "--");
  // Setting minutes_left to minutes_at_start leaves the slot at 109 as it was read.
  g_session.minutes_left = g_session.minutes_at_start;
  WriteDropFile();
  EXPECT_EQ(files.files[kPcboardSysPath].substr(11, 1), "N");
  EXPECT_EQ(files.files[kPcboardSysPath].substr(18, 5), "Local") << "speed is never rewritten";
  EXPECT_EQ(UsersRecord2().substr(87, 6), "      ") << "a blank date stays blank";
}

TEST_F(DropPcboardSys, GoodbyeBlanksTheNodeRecordAndLogsTheCall) {
  ReadDropFile(DropFormatOf(g_session.drop_file_path));
  g_session.minutes_used = 12;
  g_session.sysop_flag = "N";
  g_session.logoff_requested = 1;
  // The caller log entry takes this clock time, 20:07.
  clock.Set(20, 7);
  WriteDropFile();

  // After goodbye the 128-byte node record keeps only its first nine bytes, display through sysop
  // flag with the session's N, and the rest becomes 119 blanks.
  EXPECT_EQ(files.files[kPcboardSysPath], "-1 0-1 0N" + std::string(119, ' '));
  // Four lines of 62 characters plus CR LF, 64 bytes each, written to the caller log path with
  // node 3 appended.
  std::string want_log = Padded("      Logged off from (Spool Bay 4.3-CMS)", 62) + "\r\n" +
                         Padded("      Minutes Used: 12", 62) + "\r\n" +
                         Padded("12-10-93 (20:07) (3) JOHN DOE Off Normally", 62) + "\r\n" +
                         std::string(62, '*') + "\r\n";
  EXPECT_EQ(files.files["c/PCB/CALLER3"], want_log);
}

TEST_F(DropPcboardSys, CallerLogNameAndPlacement) {
  ReadDropFile(DropFormat::kPcboardSys);
  g_session.logoff_requested = 1;
  // Node 0 appends no digit, so the entry goes to CALLER itself.
  g_session.node = 0;
  g_session.caller_name = "A CALLER WITH A NAME SO LONG THAT THE THIRD RECORD RUNS PAST ITS END";
  // A record torn by a crash of another node: the entry starts over it, after the whole one.
  files.files["c/PCB/CALLER"] = std::string(64, 'w') + "torn";
  // The 68-byte file holds one whole 64-byte record, so the four new records start at 64 and
  // overwrite the torn tail: 64 + 4 * 64 = 320 bytes.
  AppendCallerLog();
  const std::string& log = files.files["c/PCB/CALLER"];
  ASSERT_EQ(log.size(), 64u * 5);
  EXPECT_EQ(log.substr(0, 64), std::string(64, 'w'));
  // Record 3 is the dated line: date, time and the node in brackets, then the name, cut so that
  // the line still ends at byte 62.
  std::string third = log.substr(64 * 3, 64);
  EXPECT_EQ(third.substr(0, 21), "12-10-93 (20:00) (0) ");
  EXPECT_EQ(third.substr(62), "\r\n") << "cut to 62 characters, line end kept";
  for (size_t rec = 1; rec < 5; ++rec) EXPECT_EQ(log.substr(rec * 64 + 62, 2), "\r\n") << rec;
}

TEST_F(DropPcboardSys, PcbdatEnvironmentOverridesTheSiblingFile) {
  files.files["c/OTHER/PCB.DAT"] = PcboardDat("C:\\OTHER\\USERS", "C:\\OTHER\\CALLER");
  std::string u = ExampleUsersRecord();
  PutAt(u, 25, Padded("AUSTIN, TX", 24));
  files.files["c/OTHER/USERS"] = Patterned(400, 9) + u;
  // PCBDAT names the data file to use instead of the one beside the drop file, so the city and
  // caller log path come from the other directory.
  processes.env["PCBDAT"] = "C:\\OTHER\\PCB.DAT";
  ReadDropFile(DropFormat::kPcboardSys);
  EXPECT_EQ(g_session.city, "AUSTIN, TX");
  EXPECT_EQ(g_drop_records.caller_log_path, "C:\\OTHER\\CALLER");
}

TEST_F(DropPcboardSys, FailuresOfTheReadEndTheProgram) {
  // No connect speed: the door leaves at once, without a word and without writing.
  std::string r = ExamplePcboardSys();
  PutAt(r, 18, "     ");
  files.files[kPcboardSysPath] = r;
  // The ProgramEnd carries the exit code already set, 7.
  g_exit.exit_code = 7;
  try {
    ReadDropFile(DropFormat::kPcboardSys);
    ADD_FAILURE() << "no program end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 7);
  }
  // No pause here, while the short node record of kind 2 pauses for 4.
  EXPECT_EQ(clock.slept, 0);

  files.files[kPcboardSysPath] = ExamplePcboardSys();
  struct Failure {
    std::function<void()> arrange;
    int number;
    int location;
  };
  // Each case breaks one file; number and location are those of the DoorError that ReadPcboardSys
  // raises, and the location follows the file: 50 for the node record, 51 for the data file, 52
  // for the users file.
  const Failure failures[] = {
      {[&] {
         files.files["c/PCB/PCBOARD.DAT"] = JoinLines({"only", "three", "lines"});
       },
       62, 51},
      {[&] { files.files.erase("c/PCB/PCBOARD.DAT"); }, 53, 51},
      {[&] { files.files.erase(kUsersPath); }, 53, 52},
      {[&] { files.files[kUsersPath] = Patterned(400, 9); }, 62, 52},  // record 2 beyond the end
      {[&] {
         std::string p = ExamplePcboardSys();
         PutAt(p, 23, Le16(0));
         files.files[kPcboardSysPath] = p;
       },
       63, 52},
      {[&] { files.files[kPcboardSysPath] = ExamplePcboardSys().substr(0, 100); }, 62, 50},
  };
  for (const Failure& f : failures) {
    // SetUp rewrites the fixture files, undoing the previous case's change before this one is
    // arranged.
    SetUp();
    f.arrange();
    DoorError e = ErrorOf(ReadPcboardSys);
    EXPECT_EQ(e.number, f.number);
    EXPECT_EQ(e.location, f.location);
  }
}

TEST_F(DropPcboardSys, LevelBeyondAByteStopsTheWriteBackBeforeAnyFileChanges) {
  ReadDropFile(DropFormat::kPcboardSys);
  g_session.security_level = 256;
  g_session.logoff_requested = 1;
  // Comparing the whole store shows that nothing was written, the caller log included, despite the
  // goodbye.
  auto before = files.files;
  DoorError e = ErrorOf(WriteDropFile);
  EXPECT_EQ(e.number, 5);
  EXPECT_EQ(files.files, before);
}

TEST_F(DropPcboardSys, WriteErrorsBecomeDoorErrors) {
  ReadDropFile(DropFormat::kPcboardSys);
  // The fake store fails writes to PCBOARD.SYS with ENOSPC.
  files.fail_writes[kPcboardSysPath] = ENOSPC;
  DoorError e = ErrorOf(WriteDropFile);
  EXPECT_EQ(e.number, ErrorNumberForErrno(ENOSPC));
  // The errno is mapped through ErrorNumberForErrno, and location 150 marks this write.
  EXPECT_EQ(e.location, 150);
}

// Keeps the kind-1 files, because this kind also reads and rewrites the PCBOARD.SYS beside it.
class DropUsersSys : public DropPcboardSys {
 protected:
  void SetUp() override {
    DropPcboardSys::SetUp();
    files.files[kUsersSysPath] = ExampleUsersSys();
    g_session.drop_file_path = "C:\\PCB\\USERS.SYS";
  }
};

TEST_F(DropUsersSys, ReadsSiblingPcboardSysDatesAndUsersSys) {
  ReadDropFile(DropFormat::kUsersSys);
  ExpectFields({
      {"drop_kind", NUMBER_OF(g_session.drop_kind), "2"},
      {"baud_text", TEXT_OF(g_session.baud_text), "14400"},
      {"minutes_at_start", NUMBER_OF(g_session.minutes_at_start), "45"},
      {"node", NUMBER_OF(g_session.node), "3"},
      {"password", TEXT_OF(g_session.password), "SECRET"},       // from USERS.SYS, NULs gone
      {"minutes_used", NUMBER_OF(g_session.minutes_used), "0"},  // not taken in this kind
      {"language", TEXT_OF(g_session.language), ""},
      {"last_call_date", TEXT_OF(g_session.last_call_date), "12-09-93"},
      {"last_scan_date", TEXT_OF(g_session.last_scan_date), "931201"},
      {"expiration_date", TEXT_OF(g_session.expiration_date), "951231"},
      {"caller_name", TEXT_OF(g_session.caller_name), "JOHN DOE"},
      {"city", TEXT_OF(g_session.city), "DALLAS, TX"},
      {"data_phone", TEXT_OF(g_session.data_phone), std::string("214-555-0101\0\0", 14)},
      {"expert_mode", TEXT_OF(g_session.expert_mode), "Y"},
      {"protocol", TEXT_OF(g_session.protocol), "Z"},
      {"security_level", NUMBER_OF(g_session.security_level), "110"},
      {"times_on", NUMBER_OF(g_session.times_on), "142"},
      {"page_length", NUMBER_OF(g_session.page_length), "23"},
      {"daily_download_bytes", NUMBER_OF(g_session.daily_download_bytes), "40960"},
      {"comment", TEXT_OF(g_session.comment), "Likes old tapes"},
      {"minutes_used_today", NUMBER_OF(g_session.minutes_used_today), "20"},
      {"last_conference", NUMBER_OF(g_session.last_conference), "3"},
      {"total_download_bytes", NUMBER_OF(g_session.total_download_bytes), "7340032"},
      {"total_upload_bytes", NUMBER_OF(g_session.total_upload_bytes), "1048576"},
      {"messages_read", NUMBER_OF(g_session.messages_read), "12"},
      {"messages_left", NUMBER_OF(g_session.messages_left), "5"},
  });
}

TEST_F(DropUsersSys, RoundTripWritesUsersFilePcboardSysAndUsersSys) {
  const std::string users_before = files.files[kUsersPath];
  ReadDropFile(DropFormatOf(g_session.drop_file_path));
  g_session.minutes_left = 33;
  g_session.minutes_used = 9;
  g_session.sysop_time_adjust = -5;
  g_session.security_level = 120;
  g_session.screen_display = 0;
  WriteDropFile();

  std::string want_pcb = ExamplePcboardSys();
  PutAt(want_pcb, 0, " 0");
  PutAt(want_pcb, 54, Le16(9));
  PutAt(want_pcb, 109, Le16(33));  // the language stays as read in this kind
  EXPECT_EQ(files.files[kPcboardSysPath], want_pcb);

  std::string want_users_sys = ExampleUsersSys();
  want_users_sys[39] = 1;
  // The time last on becomes the write time, 20:00, padded to six bytes.
  PutAt(want_users_sys, 134, "20:00 ");
  PutAt(want_users_sys, 145, Le16(120));
  PutAt(want_users_sys, 220, Le16(15));     // 20 earlier today, 5 given by the sysop
  PutAt(want_users_sys, 222, Le16(35063));  // 31 Dec 1995
  EXPECT_EQ(files.files[kUsersSysPath], want_users_sys);

  // The users file takes over the USERS.SYS values; the phones carry USERS.SYS's NULs.
  std::string want_users = users_before;
  want_users[400 + 98] = 'Y';
  want_users[400 + 107] = 120;
  PutAt(want_users, 400 + 61, std::string("214-555-0101\0", 13));
  PutAt(want_users, 400 + 74, std::string("214-555-0199\0", 13));
  EXPECT_EQ(files.files[kUsersPath], want_users);
}

TEST_F(DropUsersSys, GoodbyeAddsTodayAndTheMinutesUsed) {
  ReadDropFile(DropFormat::kUsersSys);
  g_session.minutes_used = 9;
  g_session.logoff_requested = 1;
  // A remote session, so the goodbye also writes a caller log.
  g_session.local_mode = 0;
  WriteDropFile();
  const std::string& s = files.files[kUsersSysPath];
  EXPECT_EQ(s.substr(132, 2), Le16(34312)) << "10 Dec 1993";
  // 20 minutes earlier today plus the 9 used: 29.
  EXPECT_EQ(s.substr(220, 2), Le16(29));
  EXPECT_EQ(files.files[kPcboardSysPath].substr(9), std::string(119, ' '));
  // Four 64-byte caller log records.
  EXPECT_EQ(files.files["c/PCB/CALLER3"].size(), 256u);

  // The same goodbye from the BBS console leaves the caller log alone.
  files.files.erase("c/PCB/CALLER3");
  g_session.local_mode = 1;
  WriteDropFile();
  EXPECT_EQ(files.files.count("c/PCB/CALLER3"), 0u);
}

TEST_F(DropUsersSys, ShortPcboardSysEndsTheDoorWithItsMessage) {
  // One byte short of the 128-byte node record.
  files.files[kPcboardSysPath] = ExamplePcboardSys().substr(0, 127);
  EXPECT_THROW(ReadDropFile(DropFormat::kUsersSys), ProgramEnd);
  EXPECT_NE(console.output.find("Error reading PCBOARD.SYS"), std::string::npos);
  EXPECT_EQ(clock.slept, 4);

  files.files.erase(kPcboardSysPath);
  EXPECT_EQ(ErrorOf(ReadUsersSys).number, 53);
}

TEST_F(DropUsersSys, PcboardDatIsLookedForBesideUsersSys) {
  // The kind-1 rule would give USERS.DAT; this kind takes the PCBOARD.DAT of the directory.
  files.files["c/PCB/USERS.DAT"] = PcboardDat("C:\\WRONG\\USERS", "C:\\WRONG\\CALLER");
  ReadDropFile(DropFormat::kUsersSys);
  EXPECT_EQ(g_drop_records.users_file_path, "C:\\PCB\\USERS");
  processes.env["PCBDAT"] = "C:\\NONE\\PCBOARD.DAT";
  // A PCBDAT path to a file that does not exist gives error 53, so the variable applies to this
  // kind too.
  EXPECT_EQ(ErrorOf(ReadUsersSys).number, 53);
}

TEST(DropPcbDayNumber, KnownDates) {
  // Day numbers of the nineties already pass 32767: PCBoard reads the word unsigned.
  auto day = [](int y, int m, int d) { return static_cast<uint16_t>(PcbDayNumber(y, m, d)); };
  EXPECT_EQ(day(1995, 12, 31), 35063);
  // From 1 Jan to 10 Dec 1993 is 343 days: 33969 + 343 = 34312.
  EXPECT_EQ(day(1993, 12, 10), 34312);
  EXPECT_EQ(day(1993, 1, 1), 33969);
  EXPECT_EQ(day(2000, 3, 1), 36585);  // no leap-day correction
  EXPECT_EQ(day(1900, 0, 0), 0);      // a blank date
  // With the month adding nothing, only the day counts: 33968 + 5 = 33973.
  EXPECT_EQ(day(1993, 13, 5), 33973) << "a month outside 1..12 adds nothing";
  // 65746 wraps to 210.
  EXPECT_EQ(day(2080, 1, 1), (65745 + 1) & 0xFFFF) << "kept in 16 bits";
}

}  // namespace
}  // namespace splbay::testing
