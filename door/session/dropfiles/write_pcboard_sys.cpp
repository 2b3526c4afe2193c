// PUTSYS (the drop-file writers), PCBoard part. The users file is PCBoard's own and shared with
// every node: only the caller's 400-byte record is rewritten, in place. PCBOARD.SYS and USERS.SYS
// belong to this node and are replaced whole. Every new record is built before the first byte is
// written, so a value that does not fit stops the write-back with all files as they were.
#include <cerrno>
#include <string>

#include "door/io/door_title.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_io.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session/start_door.h"
#include "door/session_record.h"

namespace splbay {

namespace {

// A value going into a one-byte field.
uint8_t ByteValue(int32_t value, int location) {
  if (value < 0 || value > 255)
    throw DoorError{kErrIllegalFunctionCall, location, "value does not fit a byte"};
  return static_cast<uint8_t>(value);
}

// MM-DD-YY back to the users file's YYMMDD. Anything but a whole date goes back as blanks, so
// PCBoard never finds a half date in the record (a blank field reads as "--").
std::string SessionDateToUsers(const std::string& date) {
  std::string yymmdd = Left(Right(date, 2) + Left(date, 2) + Mid(date, 4, 2), 6);
  bool whole = yymmdd.size() == 6;
  for (char c : yymmdd)
    if (c < '0' || c > '9') whole = false;
  return whole ? yymmdd : std::string(6, ' ');
}

std::string NewUsersRecord(int location) {
  const SessionRecord& s = g_session;
  std::string u = g_drop_records.users_record;
  u.resize(kUsersRecordSize, ' ');
  PutText(u, 25, 24, s.city);
  PutText(u, 61, 13, s.data_phone);
  PutText(u, 74, 13, s.home_phone);
  PutText(u, 87, 6, SessionDateToUsers(s.last_call_date));
  PutText(u, 98, 1, s.expert_mode);
  PutText(u, 99, 1, s.protocol);
  PutText(u, 101, 6, s.last_scan_date);
  PutByte(u, 107, ByteValue(s.security_level, location));
  PutInt16(u, 108, s.times_on);
  PutByte(u, 110, ByteValue(s.page_length, location));
  PutInt16(u, 111, static_cast<int16_t>(s.uploads));
  PutInt16(u, 113, static_cast<int16_t>(s.downloads));
  PutText(u, 123, 30, s.comment);
  PutText(u, 185, 6, s.expiration_date);
  return u;
}

void WriteUsersRecord(const std::string& record, int location) {
  if (g_session.user_record < 1)
    throw DoorError{kErrBadRecordNumber, location, "user record number"};
  std::string path = ResolveDosPath(g_drop_records.users_file_path);
  int64_t offset = (static_cast<int64_t>(g_session.user_record) - 1) * kUsersRecordSize;
  int err = g_platform.files->WriteAt(path, offset, record);
  if (err) throw FileError(err, location, path);
}

std::string NewPcboardSysRecord(bool with_language) {
  const SessionRecord& s = g_session;
  std::string r;
  if (s.logoff_requested == 1) {
    // Goodbye: PCBoard expects the node record blanked but for the toggles and the sysop flag.
    r.assign(kPcboardSysSize, ' ');
  } else {
    r = g_drop_records.pcboard_sys;
    r.resize(kPcboardSysSize, ' ');
  }
  PutText(r, 0, 2, PcbFlagText(s.screen_display));
  PutText(r, 2, 2, PcbFlagText(s.printer));
  PutText(r, 4, 2, PcbFlagText(s.page_bell));
  PutText(r, 6, 2, PcbFlagText(s.caller_alarm));
  PutText(r, 8, 1, s.sysop_flag);
  if (s.logoff_requested == 1) return r;
  PutText(r, 11, 1, s.graphics_text);
  PutText(r, 12, 1, s.node_chat);
  PutInt16(r, 54, s.minutes_used);
  PutInt16(r, 63, static_cast<int16_t>(s.download_bytes_allowed / 1024));
  if (with_language) PutText(r, 80, 4, Trim(s.language));
  PutInt16(r, 109, s.minutes_left);
  return r;
}

// Replaces the first record of a node file, keeping whatever the BBS keeps after it.
void WriteFirstRecord(const std::string& dos_path, const std::string& record, int location) {
  std::string path = ResolveDosPath(dos_path);
  std::string bytes;
  int err = g_platform.files->ReadAll(path, bytes);
  if (err && err != ENOENT) throw FileError(err, location, path);
  if (bytes.size() < record.size()) bytes.resize(record.size());
  bytes.replace(0, record.size(), record);
  WriteWholeFile(path, bytes, location);
}

std::string CallerLogRecord(const std::string& text) {
  std::string record = text.substr(0, kCallerLogRecordSize - 2);
  record.resize(kCallerLogRecordSize - 2, ' ');
  return record + "\r\n";
}

}  // namespace

void WritePcboardSys() {
  std::string users = NewUsersRecord(kLocWritePcboard);
  std::string pcboard = NewPcboardSysRecord(true);
  WriteUsersRecord(users, kLocWritePcboard);
  WriteFirstRecord(g_session.drop_file_path, pcboard, kLocWritePcboard);
  if (g_session.logoff_requested == 1) AppendCallerLog();
}

void WriteUsersSys() {
  const SessionRecord& s = g_session;
  std::string users = NewUsersRecord(kLocWriteUsersSys);
  std::string pcboard = NewPcboardSysRecord(false);

  std::string u = g_drop_records.users_sys;
  u.resize(kUsersSysSize, '\0');
  LocalTime now = g_platform.clock->Now();
  PutByte(u, 39, 1);
  if (s.logoff_requested == 1) PutInt16(u, 132, PcbDayNumber(now.year, now.month, now.day));
  PutText(u, 134, 6, TimeHHMM(now));
  PutText(u, 141, 1, s.protocol);
  PutInt16(u, 145, static_cast<int16_t>(s.security_level));
  PutByte(u, 149, ByteValue(s.page_length, kLocWriteUsersSys));
  PutInt16(u, 150, static_cast<int16_t>(s.uploads));
  PutInt16(u, 152, static_cast<int16_t>(s.downloads));
  PutInt32(u, 154, s.daily_download_bytes);
  int32_t used_today = s.minutes_used_today + s.sysop_time_adjust;
  if (s.logoff_requested == 1) used_today += s.minutes_used;
  if (used_today < -32768 || used_today > 32767)
    throw DoorError{kErrOverflow, kLocWriteUsersSys, "minutes used today"};
  PutInt16(u, 220, static_cast<int16_t>(used_today));
  const std::string& exp = s.expiration_date;
  int exp_year = 1900 + NumberToInt16(Left(exp, 2), kLocWriteUsersSys);
  int exp_month = NumberToInt16(Mid(exp, 3, 2), kLocWriteUsersSys);
  int exp_day = NumberToInt16(Mid(exp, 5, 2), kLocWriteUsersSys);
  PutInt16(u, 222, PcbDayNumber(exp_year, exp_month, exp_day));
  PutInt16(u, 226, s.last_conference);
  PutInt32(u, 228, s.total_download_bytes);
  PutInt32(u, 232, s.total_upload_bytes);
  PutByte(u, 236, ByteValue(s.delete_flag, kLocWriteUsersSys));
  PutInt32(u, 250, s.messages_read);
  PutInt32(u, 254, s.messages_left);

  WriteUsersRecord(users, kLocWriteUsersSys);
  WriteFirstRecord(SiblingPcboardSysPath(), pcboard, kLocWriteUsersSys);
  if (s.logoff_requested == 1 && s.local_mode == 0) AppendCallerLog();
  WriteFirstRecord(s.drop_file_path, u, kLocWriteUsersSys);
}

void AppendCallerLog() {
  const SessionRecord& s = g_session;
  std::string name = g_drop_records.caller_log_path;
  if (s.node > 0) name += std::to_string(s.node);
  std::string path = ResolveDosPath(name);
  LocalTime now = g_platform.clock->Now();
  const std::string texts[4] = {
      "      Logged off from (" + g_door_title + ")",
      "      Minutes Used:" + NumberString(s.minutes_used),
      DateMMDDYY(now) + " (" + TimeHHMM(now) + ") (" + std::to_string(s.node) + ") " +
          Trim(s.caller_name) + " Off Normally",
      std::string(kCallerLogRecordSize - 2, '*'),
  };
  for (const std::string& text : texts) {
    // Each record goes after the last whole record: a torn record left by a crash is
    // overwritten, never a whole one.
    int64_t size = 0;
    int err = g_platform.files->Size(path, size);
    if (err && err != ENOENT) throw FileError(err, kLocCallerLog, path);
    std::string record = CallerLogRecord(text);
    if (err == ENOENT || size % kCallerLogRecordSize == 0) {
      err = g_platform.files->Append(path, record);
    } else {
      int64_t offset = size / kCallerLogRecordSize * kCallerLogRecordSize;
      err = g_platform.files->WriteAt(path, offset, record);
    }
    if (err) throw FileError(err, kLocCallerLog, path);
  }
}

int16_t PcbDayNumber(int year, int month, int day) {
  static const int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int64_t n = (static_cast<int64_t>(year) * 36525 - 69397500) / 100;
  n += day;
  if (month >= 1 && month <= 12) n += kDaysBefore[month];
  // PCBoard keeps day numbers in 16-bit words (read unsigned): the bits are what counts.
  return static_cast<int16_t>(static_cast<uint16_t>(n & 0xFFFF));
}

}  // namespace splbay
