// PUTSYS (the drop-file writers): the write-back at exit. WriteDropFile calls the writer of the
// format's row; the text writers rebuild their file from the session and the carried lines and
// replace it in one step, so the BBS never finds a half-written drop file.
#include <algorithm>
#include <string>
#include <vector>

#include "door/console/colours.h"
#include "door/console/local_screen.h"
#include "door/platform/dos_path.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_io.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session_record.h"

namespace splbay {

void ShowWriteError() {
  LocalBeep();
  LocalSetColour(kWhite, kBlack);
  LocalClearWindow();
  DrawBigText("ERROR!", "#", 8, 20, 207);
  LocalPutText(20, 20, "Error writing System File!!", kWhite, kBlack);
  DelaySeconds(4);
}

namespace {

std::string N(int64_t n) {
  return NumberText(n);
}

// Number line n of the file being written: the value in decimal, or the line as the BBS wrote it
// when its number lay beyond the field and the door kept the value it took instead.
std::string Num(size_t n, int64_t value) {
  return NumberLineText(n, value, N(value));
}

// error_corrected as the format writes it: "Y" for the value the format's reader stores for yes.
std::string ErrorCorrectedText(DropFormat format) {
  return YesNoText(g_session.error_corrected, DropFormatRowOf(format).error_corrected_yes);
}

}  // namespace

void WriteDropFile() {
  DropFormatRowOf(g_session.drop_kind).write();
}

void WriteNothing() {}

void RemoveStaleDropCopies() {
  if (g_session.drop_file_path.empty()) return;
  // A copy that cannot be removed now stays for the next session of this node to try again;
  // it never stands in for the drop file.
  g_platform.files->RemoveStaleCopies(ResolveDosPath(g_session.drop_file_path));
  if (g_session.drop_kind == DropFormat::kUsersSys)
    g_platform.files->RemoveStaleCopies(ResolveDosPath(SiblingPcboardSysPath()));
}

namespace {

// Lines 1 to 32: what every DOOR.SYS carries.
std::vector<std::string> DoorSysBasicLines(const SessionRecord& s) {
  return {
      s.com_port_text,
      s.door_baud_text,
      Num(3, s.parity),
      Num(4, s.node),
      s.dte_rate,
      YesNoText(s.screen_display, -1),
      YesNoText(s.printer, -1),
      YesNoText(s.page_bell, -1),
      YesNoText(s.caller_alarm, -1),
      s.caller_name,
      s.city,
      s.home_phone,
      s.data_phone,
      s.password,
      Num(15, s.security_level),
      Num(16, s.times_on),
      s.last_call_date,
      s.seconds_left_text,
      N(s.minutes_left),
      s.graphics_text,
      Num(21, s.page_length),
      s.expert_mode,
      s.conferences,
      TrimLeft(s.conference),
      s.expiration_date,
      Num(26, s.user_record),
      s.protocol,
      Num(28, s.uploads),
      Num(29, s.downloads),
      Num(30, s.daily_k_used),
      Num(31, s.daily_k_limit),
      s.birth_date,
  };
}

// Lines 34 to 52 of the 52-line DOOR.SYS (line 33 is main_dir).
std::vector<std::string> DoorSysExtendedLines(const SessionRecord& s) {
  return {
      s.gen_dir,
      s.bbs_sysop_name,
      s.alias,
      s.event_time,
      ErrorCorrectedText(DropFormat::kDoorSys),
      s.ansi_ng_text,
      s.record_locking,
      Num(41, s.default_colour),
      Num(42, s.time_credit),
      s.last_scan_date,
      s.logon_time,
      s.last_call_time,
      Num(46, s.max_daily_files),
      Num(47, s.files_today),
      Num(48, s.k_uploaded),
      Num(49, s.k_downloaded),
      s.comment,
      Num(51, s.doors_opened),
      Num(52, s.messages_left),
  };
}

}  // namespace

void WriteDoorSys() {
  const SessionRecord& s = g_session;
  std::vector<std::string> lines = DoorSysBasicLines(s);
  lines.push_back(s.main_dir);
  std::vector<std::string> rest = DoorSysExtendedLines(s);
  lines.insert(lines.end(), rest.begin(), rest.end());
  // A short DOOR.SYS stays short (the BBS that wrote 32 or 33 lines reads no more), but never
  // shorter than the BBS wrote it: an empty line 33 does not end a 52-line file.
  size_t count = s.main_dir.empty() ? 32 : s.gen_dir.empty() ? 33 : lines.size();
  count = std::max(count, std::min(lines.size(), g_drop_records.lines_read));
  lines.resize(count);
  AppendBbsLines(lines);
  WriteDropLines(s.drop_file_path, lines, kLocWriteDoorSys);
}

void WriteCallinfoBbs() {
  const SessionRecord& s = g_session;
  // The speed goes back as its code; a speed the code table does not know goes back as it came.
  std::string speed_code = CarriedLine(2);
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};
  for (int code = 0; code < 6; ++code)
    if (s.baud_text == kSpeeds[code]) speed_code = std::to_string(code);
  std::vector<std::string> lines = {
      s.caller_name,
      speed_code,
      s.city,
      Num(4, s.security_level),
      N(s.minutes_left),
      s.graphics_text,
      s.password,
      Num(8, s.user_record),
      Num(9, s.minutes_used),
      CarriedLine(10),
      CarriedLine(11),
      s.conferences,
      Num(13, s.files_today),
      Num(14, s.daily_k_limit),
      Num(15, s.daily_k_used),
      CarriedLine(16),
      s.home_phone,
      CarriedLine(18),
      s.expert_mode,
      s.protocol,
      s.last_scan_date,
      Num(22, s.times_on),
      Num(23, s.page_length),
      CarriedLine(24),
      Num(25, s.uploads),
      Num(26, s.downloads),
      CarriedLine(27),
      CarriedLine(28),
      s.com_port_text,
      s.birth_date,
      s.dte_rate,
      CarriedLine(32),
      CarriedLine(33),
      CarriedLine(34),
      Num(35, s.node),
      CarriedLine(36),
  };
  AppendBbsLines(lines);
  WriteDropLines(s.drop_file_path, lines, kLocWriteCallinfo);
}

void WriteUserinfoDat() {
  // The caller's goodbye: line 16 tells the BBS the caller has logged off.
  if (g_session.logoff_requested == 1) SetCarriedLine(16, "Y");
  const SessionRecord& s = g_session;
  std::vector<std::string> lines = {
      s.caller_name,
      s.baud_text,
      CarriedLine(3),
      s.ansi_ng_text,
      ErrorCorrectedText(DropFormat::kUserinfoDat),
      CarriedLine(6),
      CarriedLine(7),
      N(s.minutes_left),
      CarriedLine(9),
      Num(10, s.last_conference),
      CarriedLine(11),
      CarriedLine(12),
      CarriedLine(13),
      CarriedLine(14),
      s.alias,
      CarriedLine(16),
      CarriedLine(17),
      CarriedLine(18),
      Trim(s.last_scan_date),
  };
  AppendBbsLines(lines);
  WriteDropLines(s.drop_file_path, lines, kLocWriteUserinfo);
}

void WriteDorinfoDef() {
  const SessionRecord& s = g_session;
  std::vector<std::string> lines = {
      Trim(s.drop_bbs_name),
      s.bbs_sysop_first_name,
      s.bbs_sysop_last_name,
      s.local_mode == 1 ? "COM0" : s.com_port_text,
      s.baud_spec,
      s.record_locking,
      s.first_name,
      s.last_name,
      s.city,
      s.graphics_text,
      NumberLineText(11, s.security_level, NumberString(s.security_level)),
      NumberString(s.minutes_left),
  };
  if (!s.optional_last_line.empty()) lines.push_back(s.optional_last_line);
  AppendBbsLines(lines);
  WriteDropLines(s.drop_file_path, lines, kLocWriteDorinfo);
}

void WriteSfdoorsDat() {
  const SessionRecord& s = g_session;
  std::vector<std::string> lines = {
      Num(1, s.user_record),
      s.caller_name,
      s.password,
      s.first_name,
      s.baud_text == "LOCAL" ? "0" : s.baud_text,
      Num(6, s.com_port),
      N(s.minutes_left),
      CarriedLine(8),
      CarriedLine(9),
      CarriedLine(10),
      Num(11, s.security_level),
      Num(12, s.uploads),
      Num(13, s.downloads),
      Num(14, s.minutes_allowed_today),
      CarriedLine(15),
      CarriedLine(16),
      CarriedLine(17),
      CarriedLine(18),
      CarriedLine(19),
      CarriedLine(20),
      s.error_corrected == DropFormatRowOf(DropFormat::kSfdoorsDat).error_corrected_yes ? "TRUE"
                                                                                        : "FALSE",
      CarriedLine(22),
      CarriedLine(23),
      Num(24, s.node),
      CarriedLine(25),
      Num(26, s.files_today),
      Num(27, s.daily_k_limit),
      Num(28, s.daily_k_used),
      Num(29, s.k_uploaded),
      Num(30, s.k_downloaded),
      s.home_phone,
      s.city,
  };
  if (!s.optional_last_line.empty()) lines.push_back(s.optional_last_line);
  AppendBbsLines(lines);
  WriteDropLines(s.drop_file_path, lines, kLocWriteSfdoors);
}

void WriteTribbsSys() {
  const SessionRecord& s = g_session;
  std::vector<std::string> lines = {
      Num(1, s.user_record),
      s.caller_name,
      s.password,
      Num(4, s.security_level),
      s.expert_mode,
      YesNoText(s.ansi, -1),
      N(s.minutes_left),
      s.home_phone,
      s.city,
      s.birth_date,
      Num(11, s.node),
      Num(12, s.com_port),
      s.baud_text == "LOCAL" ? "0" : s.baud_text,
      s.dte_rate == "LOCAL" ? "0" : s.dte_rate,
      CarriedLine(15),
      ErrorCorrectedText(DropFormat::kTribbsSys),
      s.drop_bbs_name,
      s.sysop_name,
  };
  AppendBbsLines(lines);
  WriteDropLines(s.drop_file_path, lines, kLocWriteTribbs);
}

}  // namespace splbay
