// GETSYS (the drop-file readers), text formats: DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, CHAIN.TXT,
// GTUSER.BBS, DORINFOx.DEF, SFDOORS.DAT and TRIBBS.SYS. Each reader keeps the lines it read so the
// writer can put the lines the door only carries back where they were.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "door/platform/door_error.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session/dropfiles/drop_io.h"
#include "door/session/dropfiles/drop_records.h"
#include "door/session_record.h"

namespace splbay {

namespace {

// Line n (from 1) of the drop file as the reader kept it.
// The value error_corrected holds for "yes" in the format's row.
int16_t Yes(DropFormat format) {
  return DropFormatRowOf(format).error_corrected_yes;
}

const std::string& Line(size_t n) {
  return CarriedLine(n);
}
constexpr NumberUse kUsed = NumberUse::kUsed;
int16_t LineInt16(size_t n, int location, NumberUse use = NumberUse::kCarried) {
  return DropLineInt16(n, location, use);
}
int32_t LineInt32(size_t n, int location, NumberUse use = NumberUse::kCarried) {
  return DropLineInt32(n, location, use);
}
// A line the door only carries, kept as the number it stands for; a number beyond the field
// stays as the BBS wrote it.
int16_t KeepLineNumber16(size_t n, int location, NumberUse use = NumberUse::kCarried) {
  // The kept_numbers count is taken before the read so the read can be checked afterwards. If the
  // read added no entry, the value fit the field and the line is rewritten as NumberText of the
  // value. If it added one, the line is left as the BBS wrote it, so the writer can return it
  // unchanged.
  const size_t kept = g_drop_records.kept_numbers.size();
  const int16_t v = LineInt16(n, location, use);
  if (g_drop_records.kept_numbers.size() == kept) SetCarriedLine(n, NumberText(v));
  return v;
}
int32_t KeepLineNumber32(size_t n, int location, NumberUse use = NumberUse::kCarried) {
  // Same check as KeepLineNumber16 for a 32-bit field: the line is rewritten only when the read
  // added nothing to kept_numbers.
  const size_t kept = g_drop_records.kept_numbers.size();
  const int32_t v = LineInt32(n, location, use);
  if (g_drop_records.kept_numbers.size() == kept) SetCarriedLine(n, NumberText(v));
  return v;
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// "COMn" (or "COMn:" where the colon is allowed) for n from 1 to 4; 0 for anything else.
int16_t PortNumber(const std::string& text, bool colon_required, bool colon_allowed) {
  // The match is exact and case-sensitive. "COM2" gives 2 unless colon_required is set; "COM2:"
  // gives 2 only when colon_required or colon_allowed is set; "COM5", "com2" and "" give 0.
  for (int n = 1; n <= 4; ++n) {
    std::string bare = "COM" + std::to_string(n);
    if (!colon_required && text == bare) return static_cast<int16_t>(n);
    if ((colon_required || colon_allowed) && text == bare + ":") return static_cast<int16_t>(n);
  }
  return 0;
}

// A count of seconds as whole minutes for a 16-bit field (line n holds the seconds).
int16_t SecondsToMinutes(int32_t seconds, size_t n, int location) {
  // Division truncates toward zero, so 5399 seconds gives 89 minutes. The result goes through
  // DropItemInt16 as text, so a count too large for 16 bits is handled there under the label
  // naming line n.
  return DropItemInt16(std::to_string(seconds / 60), location,
                       "line " + std::to_string(n) + " in minutes");
}

std::string TwoDigits(int n) {
  // Pads a single digit to two, for example 7 becomes "07" and 14 stays "14".
  return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

namespace {

// Lines 1 to 9: the port, the speeds and the BBS's switches for this call.
void ReadDoorSysLineSettings(int loc) {
  g_session.com_port_text = Line(1);
  g_session.door_baud_text = Line(2);
  g_session.baud_text = Line(2);
  // Anything but COM1 to COM4, with or without a colon, gives port 0, and port 0 turns the
  // session's speed into LOCAL.
  g_session.com_port = PortNumber(Line(1), true, true);
  if (g_session.com_port == 0) g_session.baud_text = "LOCAL";
  g_session.parity = LineInt16(3, loc);
  g_session.node = LineInt16(4, loc, kUsed);
  g_session.dte_rate = Line(5);
  g_session.screen_display = YesNoFlag(Line(6));
  g_session.printer = YesNoFlag(Line(7));
  g_session.page_bell = YesNoFlag(Line(8));
  g_session.caller_alarm = YesNoFlag(Line(9));
}

// Lines 10 to 32: the caller's record, what every DOOR.SYS carries.
void ReadDoorSysCaller(int loc) {
  g_session.caller_name = Line(10);
  g_session.city = Line(11);
  g_session.home_phone = Line(12);
  g_session.data_phone = Line(13);
  g_session.password = Line(14);
  g_session.security_level = LineInt32(15, loc, kUsed);
  g_session.times_on = LineInt16(16, loc);
  // Rebuilds the date from fixed positions, so "12/31/99" becomes "12-31-99" whatever separator
  // the BBS used.
  g_session.last_call_date =
      Mid(Line(17), 1, 2) + "-" + Mid(Line(17), 4, 2) + "-" + Right(Line(17), 2);
  g_session.seconds_left_text = Line(18);
  g_session.minutes_at_start = LineInt16(19, loc, kUsed);
  g_session.graphics_text = Line(20);
  // Colour is on only for exactly "GR"; graphics_text keeps the original word for the writer.
  g_session.colour = Line(20) == "GR" ? -1 : 0;
  g_session.page_length = LineInt16(21, loc);
  g_session.expert_mode = Line(22);
  g_session.conferences = Line(23);
  g_session.conference = Line(24);
  g_session.expiration_date = Line(25);
  g_session.user_record = LineInt16(26, loc);
  g_session.protocol = Line(27);
  g_session.uploads = LineInt32(28, loc);
  g_session.downloads = LineInt32(29, loc);
  g_session.daily_k_used = LineInt32(30, loc, kUsed);
  g_session.daily_k_limit = LineInt32(31, loc, kUsed);
  g_session.birth_date = Line(32);
}

// Lines 33 to 52: what only the 52-line DOOR.SYS carries; empty lines of a shorter file read as
// empty texts and zeros.
void ReadDoorSysExtended(int loc) {
  g_session.main_dir = Line(33);
  g_session.gen_dir = Line(34);
  g_session.bbs_sysop_name = Line(35);
  g_session.alias = Line(36);
  g_session.event_time = Line(37);
  // Only exactly "Y" counts, and it stores the value that DOOR.SYS's format row uses for yes.
  g_session.error_corrected = Line(38) == "Y" ? Yes(DropFormat::kDoorSys) : 0;
  g_session.ansi_ng_text = Line(39);
  g_session.record_locking = Line(40);
  g_session.default_colour = LineInt16(41, loc);
  g_session.time_credit = LineInt16(42, loc);
  g_session.last_scan_date = Line(43);
  g_session.logon_time = Line(44);
  // logon_minute is derived from the same text as logon_time, so the two always agree.
  g_session.logon_minute = MinuteOfDay(Line(44));
  g_session.last_call_time = Line(45);
  g_session.max_daily_files = LineInt16(46, loc);
  g_session.files_today = LineInt32(47, loc);
  g_session.k_uploaded = LineInt32(48, loc);
  g_session.k_downloaded = LineInt32(49, loc);
  g_session.comment = Line(50);
  g_session.doors_opened = LineInt16(51, loc);
  g_session.messages_left = LineInt16(52, loc);
}

}  // namespace

void ReadDoorSys() {
  CheckDropFile(g_session.drop_file_path, kLocDoorSys);
  constexpr int loc = kLocDoorSys;
  // The whole file is read and kept before any field is taken. Every Line(n) below reads from that
  // kept copy, and lines past the end of a short file read as empty.
  ReadCarriedLines(g_session.drop_file_path, 52, true, loc);
  ReadDoorSysLineSettings(loc);
  ReadDoorSysCaller(loc);
  ReadDoorSysExtended(loc);
  if (g_session.logon_time.empty()) SetLogonToNow();
}

void ReadCallinfoBbs() {
  CheckDropFile(g_session.drop_file_path, kLocCallinfo);
  constexpr int loc = kLocCallinfo;
  ReadCarriedLines(g_session.drop_file_path, 36, true, loc);
  g_session.caller_name = Line(1);
  static const std::array<const char*, 6> kSpeeds = {"2400", "300",   "1200",
                                                     "9600", "19200", "LOCAL"};
  g_session.baud_text = Line(2);
  // A single digit from 0 to 5 is a speed code that indexes kSpeeds: "3" gives "9600" and "5"
  // gives "LOCAL". Any other text, such as "14400", stays as written.
  if (Line(2).size() == 1 && Line(2)[0] >= '0' && Line(2)[0] <= '5')
    g_session.baud_text = kSpeeds[Line(2)[0] - '0'];
  g_session.city = Line(3);
  g_session.security_level = LineInt32(4, loc, kUsed);
  g_session.minutes_at_start = LineInt16(5, loc, kUsed);
  g_session.graphics_text = Line(6);
  g_session.colour = Line(6) == "COLOR" ? -1 : 0;
  g_session.password = Line(7);
  g_session.user_record = LineInt16(8, loc);
  g_session.minutes_used = LineInt16(9, loc);
  g_session.logon_time = Trim(Left(Line(11), 5));
  g_session.logon_minute = MinuteOfDay(g_session.logon_time);
  g_session.conferences = Line(12);
  g_session.files_today = LineInt32(13, loc);
  g_session.daily_k_limit = LineInt32(14, loc, kUsed);
  g_session.daily_k_used = LineInt32(15, loc, kUsed);
  KeepLineNumber32(16, loc);
  g_session.home_phone = Line(17);
  g_session.last_call_date = Left(Line(18), 8);
  // "03/15/94" becomes "03-15-94"; characters after the eighth were already dropped by Left.
  std::replace(g_session.last_call_date.begin(), g_session.last_call_date.end(), '/', '-');
  g_session.expert_mode = Line(19);
  g_session.protocol = Line(20);
  g_session.last_scan_date = Line(21);
  g_session.times_on = LineInt16(22, loc);
  g_session.page_length = LineInt16(23, loc);
  g_session.uploads = LineInt32(25, loc);
  g_session.downloads = LineInt32(26, loc);
  if (UpperCase(Line(28)) == "LOCAL") g_session.baud_text = "LOCAL";
  g_session.com_port_text = Line(29);
  g_session.com_port = PortNumber(Line(29), false, true);
  if (g_session.com_port == 0) g_session.baud_text = "LOCAL";
  g_session.birth_date = Line(30);
  g_session.node = 1;
  if (!Line(31).empty()) g_session.dte_rate = Line(31);
  if (Contains(Line(33), "MNP")) g_session.error_corrected = Yes(DropFormat::kCallinfoBbs);
  if (!Line(35).empty()) {
    g_session.node = LineInt16(35, loc, kUsed);
    if (g_session.node <= 0) g_session.node = 1;
  }
  g_session.screen_display = -1;
}

void ReadUserinfoDat() {
  CheckDropFile(g_session.drop_file_path, kLocUserinfo);
  constexpr int loc = kLocUserinfo;
  ReadCarriedLines(g_session.drop_file_path, 19, true, loc);
  g_session.caller_name = Line(1);
  g_session.baud_text = Line(2);
  g_session.ansi_ng_text = Line(4);
  g_session.error_corrected = Line(5) == "Y" ? Yes(DropFormat::kUserinfoDat) : 0;
  g_session.logon_time = Trim(Left(Line(6), 5));
  g_session.logon_minute = MinuteOfDay(g_session.logon_time);
  g_session.minutes_at_start = LineInt16(8, loc, kUsed);
  g_session.last_conference = LineInt16(10, loc);
  KeepLineNumber16(11, loc);
  KeepLineNumber16(13, loc);
  g_session.alias = Line(15);
  KeepLineNumber32(17, loc);
  KeepLineNumber32(18, loc);
  g_session.last_scan_date = Line(19);
}

void ReadChainTxt() {
  CheckDropFile(g_session.drop_file_path, kLocChain);
  constexpr int loc = kLocChain;
  ReadCarriedLines(g_session.drop_file_path, 29, true, loc);
  g_session.caller_name = Line(3);
  g_session.last_call_date = Line(8);
  g_session.security_level = LineInt32(11, loc, kUsed);
  g_session.colour = Contains(Line(14), "1") ? -1 : 0;
  g_session.minutes_at_start = SecondsToMinutes(LineInt32(16, loc, kUsed), 16, loc);
  // A speed line containing "KB" marks a local session.
  g_session.baud_text = Contains(Line(20), "KB") ? "LOCAL" : Line(20);
  g_session.com_port = LineInt16(21, loc, kUsed);
  g_session.minutes_used = SecondsToMinutes(LineInt32(25, loc), 25, loc);
  g_session.uploads = LineInt32(27, loc);
  g_session.downloads = LineInt32(29, loc);
  g_session.screen_display = -1;
  g_session.node = 1;
  // Line 24 holds the logon as seconds after midnight; without a usable one the logon is now,
  // as for the other formats that give none.
  double logon_seconds = LeadingNumber(Line(24));
  // Only 0 to 86399 is a time of day. For 3725.0 the seconds are 3725, the logon is "01:02" and
  // logon_minute is 62.
  if (HasLeadingNumber(Line(24)) && logon_seconds >= 0 && logon_seconds < 86400) {
    int seconds = static_cast<int>(logon_seconds);
    g_session.logon_time = TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds % 3600 / 60);
    g_session.logon_minute = static_cast<int16_t>(seconds / 60);
  } else {
    SetLogonToNow();
  }
}

void ReadGtuserBbs() {
  CheckDropFile(g_session.drop_file_path, kLocGtuser);
  constexpr int loc = kLocGtuser;
  // GTUSER.BBS is a single line of blank-separated items.
  ReadCarriedLines(g_session.drop_file_path, 1, true, loc);
  const std::string& line = Line(1);
  // Blank positions in order; the seventh is looked for one character further on.
  std::array<size_t, 10> blank{};
  for (int k = 1; k <= 9; ++k) {
    // Searches start one character past the previous blank. The seventh search starts two past the
    // sixth blank, so a character right after that blank cannot end item 6. Any missing blank
    // throws before a field is set.
    size_t from = k == 1 ? 0 : blank[k - 1] + (k == 7 ? 2 : 1);
    blank[k] = line.find(' ', from);
    if (blank[k] == std::string::npos)
      throw DoorError{kErrIllegalFunctionCall, loc, "GTUSER.BBS items"};
  }
  auto item = [&](int k) {
    // Item k is the trimmed text between blanks k-1 and k. The lambda is only called for items 2
    // to 9, whose bounds are all found above.
    return Trim(line.substr(blank[k - 1] + 1, blank[k] - blank[k - 1] - 1));
  };

  // The first character of the line is a level code. Digits give 62 ('0') down to 53 ('9'),
  // capitals give 52 ('A') down to 27 ('Z'), and lower case gives 26 ('a') down to 1 ('z'). Any
  // other character gives 63.
  unsigned char code = static_cast<unsigned char>(line[0]);
  if (code >= '0' && code <= '9') {
    g_session.security_level = 110 - code;
  } else if (code >= 'A' && code <= 'Z') {
    g_session.security_level = 117 - code;
  } else if (code >= 'a' && code <= 'z') {
    g_session.security_level = 123 - code;
  } else {
    g_session.security_level = 63;
  }
  g_session.first_name = item(2);
  // A last name of ";" becomes a single blank, so caller_name ends in two blanks.
  g_session.last_name = item(3) == ";" ? " " : item(3);
  g_session.caller_name = g_session.first_name + " " + g_session.last_name;
  std::string speed = item(5);
  // For "19200,14400" the text before the comma goes to dte_rate ("19200") and the text after it
  // to baud_text ("14400").
  size_t comma = speed.find(',');
  if (comma != std::string::npos) {
    g_session.dte_rate = TrimLeft(speed.substr(0, comma));
    g_session.baud_text = TrimRight(speed.substr(comma + 1));
  } else {
    g_session.baud_text = speed;
  }
  if (Contains(speed, "LOCAL")) g_session.baud_text = "LOCAL";
  if (item(6) == "ANSI") g_session.colour = -1;
  g_session.last_call_date = item(7);
  // The smaller of items 8 and 9 is the number of minutes the call may last.
  int limit =
      std::min(DropItemInt16(item(8), loc, "item 8"), DropItemInt16(item(9), loc, "item 9"));
  // The logon time is the last five characters of the line, not an item.
  g_session.logon_time = Right(line, 5);
  g_session.logon_minute = MinuteOfDay(g_session.logon_time);
  LocalTime now = g_platform.clock->Now();
  // Minutes left is the limit minus the minutes since logon. With a limit of 60, logon 14:00 (840)
  // and now 14:25 (865), 35 minutes are left.
  int left = limit - (now.hour * 60 + now.minute - g_session.logon_minute);
  g_session.minutes_at_start = DropItemInt16(std::to_string(left), loc, "minutes left");
  g_session.screen_display = -1;
}

void ReadDorinfoDef() {
  CheckDropFile(g_session.drop_file_path, kLocDorinfo);
  constexpr int loc = kLocDorinfo;
  ReadCarriedLines(g_session.drop_file_path, 13, true, loc);
  g_session.drop_bbs_name = Line(1);
  g_session.bbs_sysop_first_name = Line(2);
  g_session.bbs_sysop_last_name = Line(3);
  // The speed line goes first, so that COM0 has the last word on a local session.
  g_session.baud_spec = Line(5);
  // "19200 BAUD,N,8,1" gives a speed of "19200". baud_spec keeps the whole line for the writer.
  size_t blank = Line(5).find(' ');
  if (blank != std::string::npos) g_session.baud_text = Line(5).substr(0, blank);
  g_session.com_port_text = Line(4);
  // COM0 marks a local session, but the port number is still set to 1, as it is for any port text
  // PortNumber does not accept.
  if (Line(4) == "COM0") {
    g_session.baud_text = "LOCAL";
    g_session.com_port = 1;
  } else {
    g_session.com_port = PortNumber(Line(4), false, false);
    if (g_session.com_port == 0) g_session.com_port = 1;
  }
  g_session.record_locking = Line(6);
  g_session.first_name = Line(7);
  g_session.last_name = Line(8);
  g_session.city = Line(9);
  g_session.graphics_text = Line(10);
  // Any graphics value but exactly "0" turns colour on.
  g_session.colour = Line(10) == "0" ? 0 : -1;
  g_session.security_level = LineInt32(11, loc, kUsed);
  g_session.minutes_at_start = LineInt16(12, loc, kUsed);
  g_session.optional_last_line = Line(13);

  g_session.caller_name = g_session.first_name + " " + g_session.last_name;
  // The node is the eighth of the path's last twelve characters, so "C:\BBS\DORINFO3.DEF" gives
  // "DORINFO3.DEF" and node 3. Zero or a negative value falls back to node 1.
  g_session.node = NumberToInt16(Mid(Right(g_session.drop_file_path, 12), 8, 1), loc);
  if (g_session.node <= 0) g_session.node = 1;
  g_session.screen_display = -1;
  // DORINFOx.DEF has no separate DTE rate, so the caller's speed, or LOCAL, stands in.
  g_session.dte_rate = g_session.baud_text;
  SetLogonToNow();
  g_session.times_on = 1;
  g_session.last_call_date = "01-01-80";
}

void ReadSfdoorsDat() {
  g_session.screen_display = -1;
  g_session.last_call_date = DateMMDDYY(g_platform.clock->Now());
  SetLogonToNow();
  g_session.times_on = 1;
  CheckDropFile(g_session.drop_file_path, kLocSfdoors);
  constexpr int loc = kLocSfdoors;
  ReadCarriedLines(g_session.drop_file_path, 33, true, loc);
  g_session.user_record = LineInt16(1, loc);
  g_session.caller_name = Line(2);
  g_session.password = Line(3);
  g_session.first_name = Line(4);
  // A speed with no leading number, or one that starts with zero such as "0", marks a local
  // session.
  g_session.baud_text = LeadingNumber(Line(5)) == 0 ? "LOCAL" : Line(5);
  g_session.com_port = LineInt16(6, loc, kUsed);
  g_session.minutes_at_start = LineInt16(7, loc, kUsed);
  KeepLineNumber32(8, loc);
  if (UpperCase(Line(10)) == "TRUE") {
    g_session.ansi = -1;
    g_session.colour = -1;
  }
  g_session.security_level = LineInt32(11, loc, kUsed);
  g_session.uploads = LineInt32(12, loc);
  g_session.downloads = LineInt32(13, loc);
  g_session.minutes_allowed_today = LineInt16(14, loc);
  const int32_t logon_seconds = KeepLineNumber32(15, loc, kUsed);
  g_session.logon_time =
      std::to_string(logon_seconds / 3600) + ":" + std::to_string(logon_seconds % 3600 / 60);
  KeepLineNumber32(16, loc);
  if (UpperCase(Line(21)) == "TRUE") g_session.error_corrected = Yes(DropFormat::kSfdoorsDat);
  g_session.node = LineInt16(24, loc, kUsed);
  KeepLineNumber32(25, loc);
  g_session.files_today = LineInt32(26, loc);
  g_session.daily_k_limit = LineInt32(27, loc, kUsed);
  g_session.daily_k_used = LineInt32(28, loc, kUsed);
  g_session.k_uploaded = LineInt32(29, loc);
  g_session.k_downloaded = LineInt32(30, loc);
  g_session.home_phone = Line(31);
  g_session.city = Line(32);
  if (!Line(33).empty()) g_session.optional_last_line = Line(33);
}

void ReadTribbsSys() {
  CheckDropFile(g_session.drop_file_path, kLocTribbs);
  constexpr int loc = kLocTribbs;
  ReadCarriedLines(g_session.drop_file_path, 18, false, loc);
  g_session.user_record = LineInt16(1, loc);
  g_session.caller_name = Line(2);
  size_t blank = Line(2).find(' ');
  // The first name is the text before the first blank of the full name; a name without a blank
  // leaves first_name as it was.
  if (blank != std::string::npos) g_session.first_name = Line(2).substr(0, blank);
  g_session.password = Line(3);
  g_session.security_level = LineInt32(4, loc, kUsed);
  g_session.expert_mode = Trim(Line(5));
  g_session.ansi = Trim(Line(6)) == "Y" ? -1 : 0;
  g_session.minutes_at_start = LineInt16(7, loc, kUsed);
  g_session.home_phone = Line(8);
  g_session.city = Line(9);
  g_session.birth_date = Line(10);
  g_session.node = LineInt16(11, loc, kUsed);
  g_session.com_port = LineInt16(12, loc, kUsed);
  // A speed of "0" marks a local session. A DTE rate of "0" then takes the caller's speed, LOCAL
  // included.
  g_session.baud_text = Line(13) == "0" ? "LOCAL" : Line(13);
  g_session.dte_rate = Line(14) == "0" ? g_session.baud_text : Line(14);
  g_session.error_corrected = Trim(Line(16)) == "Y" ? Yes(DropFormat::kTribbsSys) : 0;
  g_session.drop_bbs_name = Line(17);
  g_session.sysop_name = Trim(Line(18));
  // The sysop name is split at its first blank, so any further words all go to the last name.
  blank = g_session.sysop_name.find(' ');
  if (blank != std::string::npos) {
    g_session.sysop_first_name = g_session.sysop_name.substr(0, blank);
    g_session.sysop_last_name = g_session.sysop_name.substr(blank + 1);
  }
  g_session.screen_display = -1;
  SetLogonToNow();
  g_session.times_on = 1;
  g_session.last_call_date = "01-01-80";
}

}  // namespace splbay
