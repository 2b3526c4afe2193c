// GETSYS (the drop-file readers), PCBoard part: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the
// caller's record of the PCBoard users file. Every record is kept byte for byte so the write-back
// changes only what the door changed.
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "door/console/local_screen.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_io.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session/exit_door.h"
#include "door/session_record.h"

namespace splbay {

namespace {

constexpr int kPcboardDatLines = 119;

// Reads `size` bytes at `offset`; a file that ends before them is a short record (error 62).
std::string ReadRecord(const std::string& host_path, int64_t offset, size_t size, int location) {
  std::string bytes;
  int err = g_platform.files->ReadAt(host_path, offset, size, bytes);
  if (err) throw FileError(err, location, host_path);
  // ReadAt may succeed with fewer bytes than asked for, so the length is checked separately.
  if (bytes.size() < size)
    throw DoorError{kErrInputPastEnd, location, host_path + ": record cut short"};
  return bytes;
}

// The speeds come first: a PCBOARD.SYS without a connect speed means PCBoard has no caller for
// us, and the door leaves without a word.
void TakeSpeeds(const std::string& r) {
  g_session.dte_rate = Trim(GetText(r, 13, 5));
  // Upper-casing turns "local" into "LOCAL", which ReadDropFile compares to set local_mode. Blanks
  // only also count as empty after Trim.
  g_session.baud_text = UpperCase(Trim(GetText(r, 18, 5)));
  if (g_session.baud_text.empty()) throw ProgramEnd{g_exit.exit_code};
}

// The PCBOARD.SYS fields both PCBoard kinds take.
void TakePcboardSysCommon(const std::string& r) {
  g_session.screen_display = PcbFlag(GetText(r, 0, 2));
  g_session.printer = PcbFlag(GetText(r, 2, 2));
  g_session.page_bell = PcbFlag(GetText(r, 4, 2));
  g_session.caller_alarm = PcbFlag(GetText(r, 6, 2));
  g_session.sysop_flag = Trim(GetText(r, 8, 1));
  // Uses the PCBOARD.SYS row's yes value (1) even when called from ReadUsersSys.
  g_session.error_corrected =
      GetText(r, 9, 2) == "-1" ? DropFormatRowOf(DropFormat::kPcboardSys).error_corrected_yes : 0;
  if (GetText(r, 11, 1) == "Y") {
    g_session.graphics_text = "Y";
    g_session.colour = -1;
  } else {
    g_session.graphics_text = "N";
    g_session.colour = 0;
  }
  g_session.node_chat = GetText(r, 12, 1);
  g_session.user_record = GetInt16(r, 23);
  g_session.first_name = Trim(GetText(r, 25, 15));
  g_session.logon_minute = GetInt16(r, 52);
  g_session.logon_time = GetText(r, 56, 5);
  g_session.minutes_allowed_today = GetInt16(r, 61);
  // The kilobyte count is widened before multiplying so it cannot overflow 16 bits. Example: 100
  // becomes 102400 bytes.
  g_session.download_bytes_allowed = static_cast<int32_t>(GetInt16(r, 63)) * 1024;
  g_session.conference = GetText(r, 65, 1);
  g_session.minutes_at_start = GetInt16(r, 109);
  // A single byte, so the node is 0 to 255.
  g_session.node = GetByte(r, 111);
  // A one-character port. "1" gives 1, and a character that starts no number gives 0.
  g_session.com_port = NumberToInt16(GetText(r, 125, 1), kLocPcboardSys);
}

// YYMMDD of the users file to MM-DD-YY.
std::string UsersDateToSession(const std::string& field) {
  // Left gives the year and Right the day. Example: "941231" becomes "12-31-94".
  std::string d = Trim(field);
  return Mid(d, 3, 2) + "-" + Right(d, 2) + "-" + Left(d, 2);
}

// Needs user_record from PCBOARD.SYS and users_file_path from ReadPcboardDat, so it must run after
// both. Records count from 1: record 3 starts at byte 800.
void ReadUsersRecord() {
  if (g_session.user_record < 1)
    throw DoorError{kErrBadRecordNumber, kLocUsersFile, "user record number"};
  int64_t offset = (static_cast<int64_t>(g_session.user_record) - 1) * kUsersRecordSize;
  g_drop_records.users_record = ReadRecord(ResolveDosPath(g_drop_records.users_file_path), offset,
                                           kUsersRecordSize, kLocUsersFile);
}

// The dates a kind-2 session still takes from the users file.
void TakeUsersFileDates(const std::string& u) {
  // Only the last call date is reordered; the scan and expiration dates stay in the file's YYMMDD
  // form.
  g_session.last_call_date = UsersDateToSession(GetText(u, 87, 6));
  g_session.last_scan_date = GetText(u, 101, 6);
  g_session.expiration_date = GetText(u, 185, 6);
}

}  // namespace

// Drops the last 9 characters ("USERS.SYS"): "C:\PCB\USERS.SYS" becomes "C:\PCB\PCBOARD.SYS".
std::string SiblingPcboardSysPath() {
  const std::string& p = g_session.drop_file_path;
  return Left(p, static_cast<int>(p.size()) - 9) + "PCBOARD.SYS";
}

// The order matters. Speeds are checked before anything else, and PCBOARD.DAT must name the users
// file before the caller's record there can be read.
void ReadPcboardSys() {
  CheckDropFile(g_session.drop_file_path, kLocPcboardSys);
  g_drop_records.pcboard_sys =
      ReadRecord(ResolveDosPath(g_session.drop_file_path), 0, kPcboardSysSize, kLocPcboardSys);
  const std::string& r = g_drop_records.pcboard_sys;
  TakeSpeeds(r);
  TakePcboardSysCommon(r);
  g_session.password = Trim(GetText(r, 40, 12));
  g_session.minutes_used = GetInt16(r, 54);
  g_session.language = GetText(r, 80, 4);
  g_session.caller_name = Trim(GetText(r, 84, 25));

  ReadPcboardDat(DropFormat::kPcboardSys);
  ReadUsersRecord();
  const std::string& u = g_drop_records.users_record;
  g_session.city = Trim(GetText(u, 25, 24));
  g_session.data_phone = Trim(GetText(u, 61, 13));
  g_session.home_phone = Trim(GetText(u, 74, 13));
  TakeUsersFileDates(u);
  g_session.expert_mode = GetText(u, 98, 1);
  g_session.protocol = GetText(u, 99, 1);
  g_session.security_level = GetByte(u, 107);
  g_session.times_on = GetInt16(u, 108);
  g_session.page_length = GetByte(u, 110);
  g_session.uploads = GetInt16(u, 111);
  g_session.downloads = GetInt16(u, 113);
  g_session.comment = Trim(GetText(u, 123, 30));
}

void ReadUsersSys() {
  std::string pcboard_sys = ResolveDosPath(SiblingPcboardSysPath());
  int64_t size = 0;
  int err = g_platform.files->Size(pcboard_sys, size);
  if (err) throw FileError(err, kLocUsersSys, pcboard_sys);
  // Checking the size first makes a short PCBOARD.SYS end with a beep and kExitFatalError instead
  // of error 62.
  if (size < static_cast<int64_t>(kPcboardSysSize)) {
    LocalBeep();
    LocalWrite("Error reading PCBOARD.SYS\r\n", true);
    DelaySeconds(4);
    throw ProgramEnd{kExitFatalError};
  }
  g_drop_records.pcboard_sys = ReadRecord(pcboard_sys, 0, kPcboardSysSize, kLocUsersSys);
  TakeSpeeds(g_drop_records.pcboard_sys);
  TakePcboardSysCommon(g_drop_records.pcboard_sys);

  // Fields read from USERS.SYS below overwrite what PCBOARD.SYS set, for example the caller name
  // and security level; only the dates still come from the users file.
  ReadPcboardDat(DropFormat::kUsersSys);
  ReadUsersRecord();
  TakeUsersFileDates(g_drop_records.users_record);

  g_drop_records.users_sys =
      ReadRecord(ResolveDosPath(g_session.drop_file_path), 0, kUsersSysSize, kLocUsersSys);
  const std::string& s = g_drop_records.users_sys;
  // NUL padding is turned into blanks before Trim, so padded fields come out empty-ended.
  g_session.caller_name = Trim(NulToBlank(GetText(s, 40, 26)));
  g_session.city = Trim(NulToBlank(GetText(s, 66, 25)));
  g_session.password = Trim(NulToBlank(GetText(s, 91, 13)));
  g_session.data_phone = Trim(GetText(s, 104, 14));
  g_session.home_phone = Trim(GetText(s, 118, 14));
  g_session.expert_mode = GetByte(s, 140) == 1 ? "Y" : "N";
  g_session.protocol = GetText(s, 141, 1);
  g_session.security_level = GetInt16(s, 145);
  g_session.times_on = GetInt16(s, 147);
  g_session.page_length = GetByte(s, 149);
  g_session.uploads = GetInt16(s, 150);
  g_session.downloads = GetInt16(s, 152);
  g_session.daily_download_bytes = GetInt32(s, 154);
  g_session.comment = Trim(NulToBlank(GetText(s, 158, 31)));
  g_session.minutes_used_today = GetInt16(s, 220);
  g_session.last_conference = GetInt16(s, 226);
  g_session.total_download_bytes = GetInt32(s, 228);
  g_session.total_upload_bytes = GetInt32(s, 232);
  g_session.delete_flag = GetByte(s, 236);
  // The 32-bit counts are cut to 16 bits: 70000 becomes 4464.
  g_session.messages_read = static_cast<int16_t>(GetInt32(s, 250));
  g_session.messages_left = static_cast<int16_t>(GetInt32(s, 254));
}

// A non-empty PCBDAT wins. Otherwise, with USERS.SYS, the last 9 characters are replaced.
// Otherwise, after trimming, the last three characters become "DAT": "C:\PCB\PCBOARD.SYS" gives
// "C:\PCB\PCBOARD.DAT".
void ReadPcboardDat(DropFormat format) {
  std::string path;
  std::optional<std::string> env = g_platform.processes->Getenv("PCBDAT");
  if (env && !env->empty()) {
    path = *env;
  } else if (format == DropFormat::kUsersSys) {
    const std::string& p = g_session.drop_file_path;
    path = Left(p, static_cast<int>(p.size()) - 9) + "PCBOARD.DAT";
  } else {
    std::string p = Trim(g_session.drop_file_path);
    path = Left(p, static_cast<int>(p.size()) - 3) + "DAT";
  }
  int err = 0;
  std::unique_ptr<LineSource> source = g_platform.files->OpenLines(ResolveDosPath(path), err);
  if (!source) throw FileError(err ? err : ENOENT, kLocPcboardDat, path);
  std::string line;
  for (int n = 1; n <= kPcboardDatLines; ++n) {
    if (!source->NextLine(line))
      throw DoorError{kErrInputPastEnd, kLocPcboardDat, path + ": fewer than 119 lines"};
    if (n == 29) g_drop_records.users_file_path = line;
    if (n == 30) g_drop_records.caller_log_path = line;
  }
}

}  // namespace splbay
