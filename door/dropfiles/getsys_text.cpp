// GETSYS, text formats: DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, CHAIN.TXT, GTUSER.BBS,
// DORINFOx.DEF, SFDOORS.DAT and TRIBBS.SYS. Each reader keeps the lines it read so the writer
// can put the lines the door only carries back where they were.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "door/display/sys/door_error.h"
#include "door/display/sys/helpers.h"
#include "door/dropfiles/drop_files.h"
#include "door/dropfiles/drop_io.h"
#include "door/dropfiles/drop_records.h"
#include "door/state.h"

namespace splbay {

namespace {

// Reads the drop file's lines into the kept lines and hands back an accessor by line number.
class DropLines {
 public:
  DropLines(size_t count, bool trim, int location) : location_(location) {
    drop_records.lines = ReadDropLines(session.drop_file_path, count, trim, location);
  }
  const std::string& operator[](size_t n) const { return drop_records.lines.at(n - 1); }
  int16_t Int16(size_t n) const { return NumberToInt16((*this)[n], location_); }
  int32_t Int32(size_t n) const { return NumberToInt32((*this)[n], location_); }
  // A line the door only carries, kept as the number it stands for.
  void KeepNumber16(size_t n) const { drop_records.lines.at(n - 1) = NumberText(Int16(n)); }
  void KeepNumber32(size_t n) const { drop_records.lines.at(n - 1) = NumberText(Int32(n)); }

 private:
  int location_;
};

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// "COMn" (or "COMn:" where the colon is allowed) for n from 1 to 4; 0 for anything else.
int16_t PortNumber(const std::string& text, bool colon_required, bool colon_allowed) {
  for (int n = 1; n <= 4; ++n) {
    std::string bare = "COM" + std::to_string(n);
    if (!colon_required && text == bare) return static_cast<int16_t>(n);
    if ((colon_required || colon_allowed) && text == bare + ":") return static_cast<int16_t>(n);
  }
  return 0;
}

// A count of seconds as whole minutes for a 16-bit field.
int16_t SecondsToMinutes(int32_t seconds, int location) {
  int32_t minutes = seconds / 60;
  if (minutes < -32768 || minutes > 32767) throw DoorError{6, location, "minutes out of range"};
  return static_cast<int16_t>(minutes);
}

std::string TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

void ReadDoorSys() {
  session.drop_kind = kDropDoorSys;
  CheckDropFile(session.drop_file_path, kLocDoorSys);
  DropLines l(52, true, kLocDoorSys);
  session.com_port_text = l[1];
  session.door_baud_text = l[2];
  session.baud_text = l[2];
  session.com_port = PortNumber(l[1], true, true);
  if (session.com_port == 0) session.baud_text = "LOCAL";
  session.parity = l.Int16(3);
  session.node = l.Int16(4);
  session.dte_rate = l[5];
  session.screen_display = YesNoFlag(l[6]);
  session.printer = YesNoFlag(l[7]);
  session.page_bell = YesNoFlag(l[8]);
  session.caller_alarm = YesNoFlag(l[9]);
  session.caller_name = l[10];
  session.city = l[11];
  session.home_phone = l[12];
  session.data_phone = l[13];
  session.password = l[14];
  session.security_level = l.Int32(15);
  session.times_on = l.Int16(16);
  session.last_call_date = Mid(l[17], 1, 2) + "-" + Mid(l[17], 4, 2) + "-" + Right(l[17], 2);
  session.seconds_left_text = l[18];
  session.minutes_at_start = l.Int16(19);
  session.graphics_text = l[20];
  session.colour = l[20] == "GR" ? -1 : 0;
  session.page_length = l.Int16(21);
  session.expert_mode = l[22];
  session.conferences = l[23];
  session.conference = l[24];
  session.expiration_date = l[25];
  session.user_record = l.Int16(26);
  session.protocol = l[27];
  session.uploads = l.Int32(28);
  session.downloads = l.Int32(29);
  session.daily_k_used = l.Int32(30);
  session.daily_k_limit = l.Int32(31);
  session.birth_date = l[32];
  session.main_dir = l[33];
  session.gen_dir = l[34];
  session.bbs_sysop_name = l[35];
  session.alias = l[36];
  session.event_time = l[37];
  session.error_corrected = l[38] == "Y" ? 1 : 0;
  session.ansi_ng_text = l[39];
  session.record_locking = l[40];
  session.default_colour = l.Int16(41);
  session.time_credit = l.Int16(42);
  session.last_scan_date = l[43];
  session.logon_time = l[44];
  session.logon_minute = MinuteOfDay(l[44]);
  session.last_call_time = l[45];
  session.max_daily_files = l.Int16(46);
  session.files_today = l.Int32(47);
  session.k_uploaded = l.Int32(48);
  session.k_downloaded = l.Int32(49);
  session.comment = l[50];
  session.doors_opened = l.Int16(51);
  session.messages_left = l.Int16(52);
  if (session.logon_time.empty()) SetLogonToNow();
}

void ReadCallinfoBbs() {
  session.drop_kind = kDropCallinfoBbs;
  CheckDropFile(session.drop_file_path, kLocCallinfo);
  DropLines l(36, true, kLocCallinfo);
  session.caller_name = l[1];
  static const std::array<const char*, 6> kSpeeds = {"2400", "300",   "1200",
                                                     "9600", "19200", "LOCAL"};
  session.baud_text = l[2];
  if (l[2].size() == 1 && l[2][0] >= '0' && l[2][0] <= '5')
    session.baud_text = kSpeeds[l[2][0] - '0'];
  session.city = l[3];
  session.security_level = l.Int32(4);
  session.minutes_at_start = l.Int16(5);
  session.graphics_text = l[6];
  session.colour = l[6] == "COLOR" ? -1 : 0;
  session.password = l[7];
  session.user_record = l.Int16(8);
  session.minutes_used = l.Int16(9);
  session.logon_time = Trim(Left(l[11], 5));
  session.logon_minute = MinuteOfDay(session.logon_time);
  session.conferences = l[12];
  session.files_today = l.Int32(13);
  session.daily_k_limit = l.Int32(14);
  session.daily_k_used = l.Int32(15);
  l.KeepNumber32(16);
  session.home_phone = l[17];
  session.last_call_date = Left(l[18], 8);
  std::replace(session.last_call_date.begin(), session.last_call_date.end(), '/', '-');
  session.expert_mode = l[19];
  session.protocol = l[20];
  session.last_scan_date = l[21];
  session.times_on = l.Int16(22);
  session.page_length = l.Int16(23);
  session.uploads = l.Int32(25);
  session.downloads = l.Int32(26);
  if (UpperCase(l[28]) == "LOCAL") session.baud_text = "LOCAL";
  session.com_port_text = l[29];
  session.com_port = PortNumber(l[29], false, true);
  if (session.com_port == 0) session.baud_text = "LOCAL";
  session.birth_date = l[30];
  session.node = 1;
  if (!l[31].empty()) session.dte_rate = l[31];
  if (Contains(l[33], "MNP")) session.error_corrected = -1;
  if (!l[35].empty()) {
    session.node = l.Int16(35);
    if (session.node <= 0) session.node = 1;
  }
  session.screen_display = -1;
}

void ReadUserinfoDat() {
  session.drop_kind = kDropUserinfoDat;
  CheckDropFile(session.drop_file_path, kLocUserinfo);
  DropLines l(19, true, kLocUserinfo);
  session.caller_name = l[1];
  session.baud_text = l[2];
  session.ansi_ng_text = l[4];
  session.error_corrected = l[5] == "Y" ? 1 : 0;
  session.logon_time = Trim(Left(l[6], 5));
  session.logon_minute = MinuteOfDay(session.logon_time);
  session.minutes_at_start = l.Int16(8);
  session.last_conference = l.Int16(10);
  l.KeepNumber16(11);
  l.KeepNumber16(13);
  session.alias = l[15];
  l.KeepNumber32(17);
  l.KeepNumber32(18);
  session.last_scan_date = l[19];
}

void ReadChainTxt() {
  session.drop_kind = kDropChainTxt;
  CheckDropFile(session.drop_file_path, kLocChain);
  DropLines l(29, true, kLocChain);
  session.caller_name = l[3];
  session.last_call_date = l[8];
  session.security_level = l.Int32(11);
  session.colour = Contains(l[14], "1") ? -1 : 0;
  session.minutes_at_start = SecondsToMinutes(l.Int32(16), kLocChain);
  session.baud_text = Contains(l[20], "KB") ? "LOCAL" : l[20];
  session.com_port = l.Int16(21);
  session.minutes_used = SecondsToMinutes(l.Int32(25), kLocChain);
  session.uploads = l.Int32(27);
  session.downloads = l.Int32(29);
  session.screen_display = -1;
  session.node = 1;
  // Line 24 holds the logon as seconds after midnight; without a usable one the logon is now,
  // as for the other formats that give none.
  double logon_seconds = LeadingNumber(l[24]);
  if (HasLeadingNumber(l[24]) && logon_seconds >= 0 && logon_seconds < 86400) {
    int seconds = static_cast<int>(logon_seconds);
    session.logon_time = TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds % 3600 / 60);
    session.logon_minute = static_cast<int16_t>(seconds / 60);
  } else {
    SetLogonToNow();
  }
}

void ReadGtuserBbs() {
  session.drop_kind = kDropGtuserBbs;
  CheckDropFile(session.drop_file_path, kLocGtuser);
  DropLines l(1, true, kLocGtuser);
  const std::string& line = l[1];
  // Blank positions in order; the seventh is looked for one character further on.
  std::array<size_t, 10> blank{};
  for (int k = 1; k <= 9; ++k) {
    size_t from = k == 1 ? 0 : blank[k - 1] + (k == 7 ? 2 : 1);
    blank[k] = line.find(' ', from);
    if (blank[k] == std::string::npos) throw DoorError{5, kLocGtuser, "GTUSER.BBS items"};
  }
  auto item = [&](int k) {
    return Trim(line.substr(blank[k - 1] + 1, blank[k] - blank[k - 1] - 1));
  };

  unsigned char code = static_cast<unsigned char>(line[0]);
  if (code >= '0' && code <= '9') {
    session.security_level = 110 - code;
  } else if (code >= 'A' && code <= 'Z') {
    session.security_level = 117 - code;
  } else if (code >= 'a' && code <= 'z') {
    session.security_level = 123 - code;
  } else {
    session.security_level = 63;
  }
  session.first_name = item(2);
  session.last_name = item(3) == ";" ? " " : item(3);
  session.caller_name = session.first_name + " " + session.last_name;
  std::string speed = item(5);
  size_t comma = speed.find(',');
  if (comma != std::string::npos) {
    session.dte_rate = TrimLeft(speed.substr(0, comma));
    session.baud_text = TrimRight(speed.substr(comma + 1));
  } else {
    session.baud_text = speed;
  }
  if (Contains(speed, "LOCAL")) session.baud_text = "LOCAL";
  if (item(6) == "ANSI") session.colour = -1;
  session.last_call_date = item(7);
  int limit = std::min(NumberToInt16(item(8), kLocGtuser), NumberToInt16(item(9), kLocGtuser));
  session.logon_time = Right(line, 5);
  session.logon_minute = MinuteOfDay(session.logon_time);
  LocalTime now = platform.clock->Now();
  int left = limit - (now.hour * 60 + now.minute - session.logon_minute);
  if (left < -32768 || left > 32767) throw DoorError{6, kLocGtuser, "minutes out of range"};
  session.minutes_at_start = static_cast<int16_t>(left);
  session.screen_display = -1;
}

void ReadDorinfoDef() {
  session.drop_kind = kDropDorinfoDef;
  CheckDropFile(session.drop_file_path, kLocDorinfo);
  DropLines l(13, true, kLocDorinfo);
  session.drop_bbs_name = l[1];
  session.bbs_sysop_first_name = l[2];
  session.bbs_sysop_last_name = l[3];
  // The speed line goes first, so that COM0 has the last word on a local session.
  session.baud_spec = l[5];
  size_t blank = l[5].find(' ');
  if (blank != std::string::npos) session.baud_text = l[5].substr(0, blank);
  session.com_port_text = l[4];
  if (l[4] == "COM0") {
    session.baud_text = "LOCAL";
    session.com_port = 1;
  } else {
    session.com_port = PortNumber(l[4], false, false);
    if (session.com_port == 0) session.com_port = 1;
  }
  session.record_locking = l[6];
  session.first_name = l[7];
  session.last_name = l[8];
  session.city = l[9];
  session.graphics_text = l[10];
  session.colour = l[10] == "0" ? 0 : -1;
  session.security_level = l.Int32(11);
  session.minutes_at_start = l.Int16(12);
  session.optional_last_line = l[13];

  session.caller_name = session.first_name + " " + session.last_name;
  session.node = NumberToInt16(Mid(Right(session.drop_file_path, 12), 8, 1), kLocDorinfo);
  if (session.node <= 0) session.node = 1;
  session.screen_display = -1;
  session.dte_rate = session.baud_text;
  SetLogonToNow();
  session.times_on = 1;
  session.last_call_date = "01-01-80";
}

void ReadSfdoorsDat() {
  session.drop_kind = kDropSfdoorsDat;
  session.screen_display = -1;
  session.last_call_date = DateMMDDYY(platform.clock->Now());
  SetLogonToNow();
  session.times_on = 1;
  CheckDropFile(session.drop_file_path, kLocSfdoors);
  DropLines l(33, true, kLocSfdoors);
  session.user_record = l.Int16(1);
  session.caller_name = l[2];
  session.password = l[3];
  session.first_name = l[4];
  session.baud_text = LeadingNumber(l[5]) == 0 ? "LOCAL" : l[5];
  session.com_port = l.Int16(6);
  session.minutes_at_start = l.Int16(7);
  l.KeepNumber32(8);
  if (UpperCase(l[10]) == "TRUE") {
    session.ansi = -1;
    session.colour = -1;
  }
  session.security_level = l.Int32(11);
  session.uploads = l.Int32(12);
  session.downloads = l.Int32(13);
  session.minutes_allowed_today = l.Int16(14);
  l.KeepNumber32(15);
  int32_t logon_seconds = NumberToInt32(l[15], kLocSfdoors);
  session.logon_time =
      std::to_string(logon_seconds / 3600) + ":" + std::to_string(logon_seconds % 3600 / 60);
  l.KeepNumber32(16);
  if (UpperCase(l[21]) == "TRUE") session.error_corrected = 1;
  session.node = l.Int16(24);
  l.KeepNumber32(25);
  session.files_today = l.Int32(26);
  session.daily_k_limit = l.Int32(27);
  session.daily_k_used = l.Int32(28);
  session.k_uploaded = l.Int32(29);
  session.k_downloaded = l.Int32(30);
  session.home_phone = l[31];
  session.city = l[32];
  if (!l[33].empty()) session.optional_last_line = l[33];
}

void ReadTribbsSys() {
  session.drop_kind = kDropTribbsSys;
  CheckDropFile(session.drop_file_path, kLocTribbs);
  DropLines l(18, false, kLocTribbs);
  session.user_record = l.Int16(1);
  session.caller_name = l[2];
  size_t blank = l[2].find(' ');
  if (blank != std::string::npos) session.first_name = l[2].substr(0, blank);
  session.password = l[3];
  session.security_level = l.Int32(4);
  session.expert_mode = Trim(l[5]);
  session.ansi = Trim(l[6]) == "Y" ? -1 : 0;
  session.minutes_at_start = l.Int16(7);
  session.home_phone = l[8];
  session.city = l[9];
  session.birth_date = l[10];
  session.node = l.Int16(11);
  session.com_port = l.Int16(12);
  session.baud_text = l[13] == "0" ? "LOCAL" : l[13];
  session.dte_rate = l[14] == "0" ? session.baud_text : l[14];
  session.error_corrected = Trim(l[16]) == "Y" ? -1 : 0;
  session.drop_bbs_name = l[17];
  session.sysop_name = Trim(l[18]);
  blank = session.sysop_name.find(' ');
  if (blank != std::string::npos) {
    session.sysop_first_name = session.sysop_name.substr(0, blank);
    session.sysop_last_name = session.sysop_name.substr(blank + 1);
  }
  session.screen_display = -1;
  SetLogonToNow();
  session.times_on = 1;
  session.last_call_date = "01-01-80";
}

}  // namespace splbay
