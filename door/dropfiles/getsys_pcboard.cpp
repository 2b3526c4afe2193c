// GETSYS, PCBoard part: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the caller's record of the
// PCBoard users file. Every record is kept byte for byte so the write-back changes only what the
// door changed.
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "door/display/local_screen.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/dos_path.h"
#include "door/display/sys/helpers.h"
#include "door/dropfiles/drop_files.h"
#include "door/dropfiles/drop_io.h"
#include "door/dropfiles/drop_records.h"
#include "door/state.h"

namespace splbay {

namespace {

constexpr int kPcboardDatLines = 119;

// Reads `size` bytes at `offset`; a file that ends before them is a short record (error 62).
std::string ReadRecord(const std::string& host_path, int64_t offset, size_t size, int location) {
  std::string bytes;
  int err = platform.files->ReadAt(host_path, offset, size, bytes);
  if (err) throw FileError(err, location, host_path);
  // ReadAt returns fewer bytes at end of file instead of failing, so the length is checked here.
  if (bytes.size() < size)
    throw DoorError{kErrInputPastEnd, location, host_path + ": record cut short"};
  return bytes;
}

// The speeds come first: a PCBOARD.SYS without a connect speed means PCBoard has no caller for
// us, and the door leaves without a word.
void TakeSpeeds(const std::string& r) {
  session.dte_rate = Trim(GetText(r, 13, 5));
  session.baud_text = UpperCase(Trim(GetText(r, 18, 5)));
  // Ends the program with the kit's configured exit code, not an error.
  if (session.baud_text.empty()) throw ProgramEnd{kit.exit.exit_code};
}

// The PCBOARD.SYS fields both PCBoard kinds take.
void TakePcboardSysCommon(const std::string& r) {
  session.screen_display = PcbFlag(GetText(r, 0, 2));
  session.printer = PcbFlag(GetText(r, 2, 2));
  session.page_bell = PcbFlag(GetText(r, 4, 2));
  session.caller_alarm = PcbFlag(GetText(r, 6, 2));
  session.sysop_flag = Trim(GetText(r, 8, 1));
  // "-1" in this two-byte field means error-corrected, and it is stored as 1.
  session.error_corrected = GetText(r, 9, 2) == "-1" ? 1 : 0;
  if (GetText(r, 11, 1) == "Y") {
    session.graphics_text = "Y";
    session.colour = -1;
  } else {
    session.graphics_text = "N";
    session.colour = 0;
  }
  session.node_chat = GetText(r, 12, 1);
  session.user_record = GetInt16(r, 23);
  session.first_name = Trim(GetText(r, 25, 15));
  session.logon_minute = GetInt16(r, 52);
  session.logon_time = GetText(r, 56, 5);
  session.minutes_allowed_today = GetInt16(r, 61);
  // Widened to 32 bits before the multiply, so a limit of 32767 K gives 33,553,408 bytes instead
  // of overflowing 16 bits.
  session.download_bytes_allowed = static_cast<int32_t>(GetInt16(r, 63)) * 1024;
  session.conference = GetText(r, 65, 1);
  session.minutes_at_start = GetInt16(r, 109);
  session.node = GetByte(r, 111);
  // Unlike the binary fields around it, the port is one character of text read as a number.
  session.com_port = NumberToInt16(GetText(r, 125, 1), kLocPcboardSys);
}

// YYMMDD of the users file to MM-DD-YY.
std::string UsersDateToSession(const std::string& field) {
  // Blanks are trimmed first so a padded field still splits at the right places.
  std::string d = Trim(field);
  return Mid(d, 3, 2) + "-" + Right(d, 2) + "-" + Left(d, 2);
}

void ReadUsersRecord() {
  // Record numbers start at 1; 0 or a negative number is refused before any offset is computed.
  if (session.user_record < 1)
    throw DoorError{kErrBadRecordNumber, kLocUsersFile, "user record number"};
  // Record n starts n-1 records in, so record 3 starts at 2 × kUsersRecordSize. The 64-bit product
  // cannot overflow.
  int64_t offset = (static_cast<int64_t>(session.user_record) - 1) * kUsersRecordSize;
  drop_records.users_record = ReadRecord(ResolveDosPath(drop_records.users_file_path), offset,
                                         kUsersRecordSize, kLocUsersFile);
}

// The dates a kind-2 session still takes from the users file.
void TakeUsersFileDates(const std::string& u) {
  session.last_call_date = UsersDateToSession(GetText(u, 87, 6));
  session.last_scan_date = GetText(u, 101, 6);
  session.expiration_date = GetText(u, 185, 6);
}

}  // namespace

std::string SiblingPcboardSysPath() {
  const std::string& p = session.drop_file_path;
  // Replaces the drop file's last 9 characters (a name such as USERS.SYS) with PCBOARD.SYS, so
  // both files come from the same directory.
  return Left(p, static_cast<int>(p.size()) - 9) + "PCBOARD.SYS";
}

void ReadPcboardSys() {
  session.drop_kind = kDropPcboardSys;
  CheckDropFile(session.drop_file_path, kLocPcboardSys);
  drop_records.pcboard_sys =
      ReadRecord(ResolveDosPath(session.drop_file_path), 0, kPcboardSysSize, kLocPcboardSys);
  const std::string& r = drop_records.pcboard_sys;
  // The speeds are taken first, so a PCBOARD.SYS without a connect speed ends the program before
  // any other field is read.
  TakeSpeeds(r);
  TakePcboardSysCommon(r);
  session.password = Trim(GetText(r, 40, 12));
  session.minutes_used = GetInt16(r, 54);
  session.language = GetText(r, 80, 4);
  session.caller_name = Trim(GetText(r, 84, 25));

  // Order matters. ReadPcboardDat sets the users-file path that ReadUsersRecord reads, and
  // ReadUsersRecord needs the user_record that TakePcboardSysCommon stored.
  ReadPcboardDat();
  ReadUsersRecord();
  const std::string& u = drop_records.users_record;
  session.city = Trim(GetText(u, 25, 24));
  session.data_phone = Trim(GetText(u, 61, 13));
  session.home_phone = Trim(GetText(u, 74, 13));
  TakeUsersFileDates(u);
  session.expert_mode = GetText(u, 98, 1);
  session.protocol = GetText(u, 99, 1);
  session.security_level = GetByte(u, 107);
  session.times_on = GetInt16(u, 108);
  session.page_length = GetByte(u, 110);
  session.uploads = GetInt16(u, 111);
  session.downloads = GetInt16(u, 113);
  session.comment = Trim(GetText(u, 123, 30));
}

void ReadUsersSys() {
  session.drop_kind = kDropUsersSys;
  // For USERS.SYS, the PCBOARD.SYS beside it supplies the speeds and common fields.
  std::string pcboard_sys = ResolveDosPath(SiblingPcboardSysPath());
  int64_t size = 0;
  int err = platform.files->Size(pcboard_sys, size);
  if (err) throw FileError(err, kLocUsersSys, pcboard_sys);
  // A PCBOARD.SYS shorter than one record ends the door with a local message and the fatal exit
  // code. ReadRecord's short-record error is not raised.
  if (size < static_cast<int64_t>(kPcboardSysSize)) {
    LocalBeep();
    LocalWrite("Error reading PCBOARD.SYS\r\n", true);
    DelaySeconds(4);
    throw ProgramEnd{kExitFatalError};
  }
  drop_records.pcboard_sys = ReadRecord(pcboard_sys, 0, kPcboardSysSize, kLocUsersSys);
  TakeSpeeds(drop_records.pcboard_sys);
  TakePcboardSysCommon(drop_records.pcboard_sys);

  ReadPcboardDat();
  ReadUsersRecord();
  TakeUsersFileDates(drop_records.users_record);

  drop_records.users_sys =
      ReadRecord(ResolveDosPath(session.drop_file_path), 0, kUsersSysSize, kLocUsersSys);
  const std::string& s = drop_records.users_sys;
  // NUL bytes in these fixed fields become blanks before trimming.
  session.caller_name = Trim(NulToBlank(GetText(s, 40, 26)));
  session.city = Trim(NulToBlank(GetText(s, 66, 25)));
  session.password = Trim(NulToBlank(GetText(s, 91, 13)));
  session.data_phone = Trim(GetText(s, 104, 14));
  session.home_phone = Trim(GetText(s, 118, 14));
  // Here expert mode is a binary byte (1 for yes), turned into the "Y"/"N" text that the
  // PCBOARD.SYS reader stores.
  session.expert_mode = GetByte(s, 140) == 1 ? "Y" : "N";
  session.protocol = GetText(s, 141, 1);
  session.security_level = GetInt16(s, 145);
  session.times_on = GetInt16(s, 147);
  session.page_length = GetByte(s, 149);
  session.uploads = GetInt16(s, 150);
  session.downloads = GetInt16(s, 152);
  session.daily_download_bytes = GetInt32(s, 154);
  session.comment = Trim(NulToBlank(GetText(s, 158, 31)));
  session.minutes_used_today = GetInt16(s, 220);
  session.last_conference = GetInt16(s, 226);
  session.total_download_bytes = GetInt32(s, 228);
  session.total_upload_bytes = GetInt32(s, 232);
  session.delete_flag = GetByte(s, 236);
  // The cast cuts these 32-bit counts to 16 bits.
  session.messages_read = static_cast<int16_t>(GetInt32(s, 250));
  session.messages_left = static_cast<int16_t>(GetInt32(s, 254));
}

void ReadPcboardDat() {
  std::string path;
  // A non-empty PCBDAT variable overrides any path derived from the drop file.
  std::optional<std::string> env = platform.processes->Getenv("PCBDAT");
  if (env && !env->empty()) {
    path = *env;
  } else if (session.drop_kind == kDropUsersSys) {
    const std::string& p = session.drop_file_path;
    path = Left(p, static_cast<int>(p.size()) - 9) + "PCBOARD.DAT";
  } else {
    std::string p = Trim(session.drop_file_path);
    // The drop file's last three characters become "DAT", so PCBOARD.SYS gives PCBOARD.DAT.
    // Trimming first keeps trailing blanks from moving the cut.
    path = Left(p, static_cast<int>(p.size()) - 3) + "DAT";
  }
  int err = 0;
  std::unique_ptr<LineSource> source = platform.files->OpenLines(ResolveDosPath(path), err);
  // An open failure without an errno is reported as file not found.
  if (!source) throw FileError(err ? err : ENOENT, kLocPcboardDat, path);
  std::string line;
  for (int n = 1; n <= kPcboardDatLines; ++n) {
    if (!source->NextLine(line))
      throw DoorError{kErrInputPastEnd, kLocPcboardDat, path + ": fewer than 119 lines"};
    if (n == 29) drop_records.users_file_path = line;
    if (n == 30) drop_records.caller_log_path = line;
  }
}

}  // namespace splbay
